#pragma once

#include "common/t_settingsfiles.h"
#include "pages/connection/t_comportsettingsdialog.h"
#include "pages/connection/t_guiconnectparams.h"
#include "pages/connection/t_serialportenumeration.h"
#include "zr_log.h"

#include <QString>
#include <QVector>
#include <QWidget>

#include <memory>
#include <optional>
#include <string>

namespace Ui {
class T_ComPortListWidget;
}

namespace Korvel::GUI {

// The serial ports a connection can use, their settings kept in config/com_port_list.cfg. Every list of the
// program shows the one shared record vector, and all of them rebuild their rows when it changes. The system's
// ports are listed once per change and that listing is handed to every list: walking them is slow.
class T_ComPortListWidget : public QWidget {
    Q_OBJECT

public:
    T_ComPortListWidget(QWidget* parent, Korvel::System::TLog* log);
    ~T_ComPortListWidget() override;

    // Reads the file into the records; the rows' descriptions come from the listing the lists already have.
    void load();
    // Rewrites the file; a failure is logged and told.
    void save() const;
    // Rebuilds this list's rows from the records and the system's ports as last listed.
    void update_list();
    void set_browsing_mode(bool browsing);
    void set_port(const QString& text);
    // Refreshes, then chooses the port a unit was connected through: by its remembered name, or else by the
    // device the connection opened.
    void fill(const T_GuiConnectParams& params);

    T_COM_Port get_com_port() const;
    std::string get_com_port_name() const;
    // The character device to open; empty when the chosen port is not present on this system.
    std::string get_com_port_native_name() const;
    // The chosen port's positions in the rate and parity lists; the argument is not used.
    int get_rate(const QString&) const;
    int get_parity(const QString&) const;

    // One record per port, in row order, shared by every list.
    static QVector<T_COM_Port> com_ports;

public slots:
    // Merges the system's ports into the records: known ports keep their settings, new ones get the
    // defaults, vanished ones go.
    void update();
    void create_sett_dialog();
    void clearing();

private:
    // Every list shows the records anew after they changed, with the ports the system listed; each keeps its
    // chosen port while it is listed.
    static void records_changed(const QVector<T_SerialPortInfo>& listed);
    // The system's ports as the lists last listed them; listed anew only while no list has done so.
    static QVector<T_SerialPortInfo> listed_ports();
    const T_COM_Port* chosen() const;
    int row_of(const QString& name) const;
    void write_file(T_SettingsFiles::E_SaveMoment moment) const;

    std::unique_ptr<Ui::T_ComPortListWidget> form;
    std::shared_ptr<Korvel::System::TLog> log;
    // None until the records were first shown.
    std::optional<QVector<T_SerialPortInfo>> listing;

    static QVector<T_ComPortListWidget*> lists;
};

} // namespace Korvel::GUI
