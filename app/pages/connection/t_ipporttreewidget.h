#pragma once

#include "common/t_settingsfiles.h"
#include "common/t_tablewidget.h"
#include "pages/connection/t_guiconnectparams.h"
#include "pages/connection/t_ipportsettingsdialog.h"
#include "values/zr_meterenums.h"
#include "zr_error.h"
#include "zr_log.h"

#include <QString>
#include <QVector>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <string>

class QTableWidgetItem;

namespace Ui {
class T_IPPortTreeWidget;
}

namespace Korvel::GUI {

// The saved TCP/IP connections as a table: add, change or view, remove, a few cells edited in place.
// The list lives in config/ip_connections.cfg; the selected row is the connection the page connects through.
// Each row carries the index of its record, so a header-click sort never mixes rows and records up.
class T_IPPortTreeWidget : public QWidget {
    Q_OBJECT

public:
    T_IPPortTreeWidget(QWidget* parent, Korvel::System::TLog* log);
    ~T_IPPortTreeWidget() override;

    void set_browsing_mode(bool browsing);
    // Selects the connection the unit used; one the list lacks is added and selected.
    void fill(const T_GuiConnectParams& params);

    T_IP_Connection get_connection() const;
    QString get_name() const;
    std::string get_ip_addr() const;
    uint32_t get_port() const;
    Korvel::Elmeter::E_TransportProtocolIdent get_protocol() const;
    QString get_imei() const;
    uint32_t get_cnct_timeout() const;

    // Rewrites the settings file; false, a log line and a message when it could not be written.
    bool save() const;
    void load();
    // Adds the connections of the older list file to those of the settings file; true when there was an older
    // file and it was read.
    bool old_load();
    void fill_widget();

public slots:
    void create_add_dialog();
    void create_sett_dialog();
    void rm_connection();
    void item_double_clicked(QTableWidgetItem* item);
    void item_changed(QTableWidgetItem* item);
    void clearing();

private:
    // Reads the settings file into the list; the index of the record it marks, -1 for none.
    int read_settings();
    // The record index a row carries; -1 for a row that shows none.
    int record_of_row(int row) const;
    int current_record() const;
    void select_record(int index);
    QStringList names_except(int index) const;
    void fit_columns();
    bool write_file(T_SettingsFiles::E_SaveMoment moment) const;

    std::unique_ptr<Ui::T_IPPortTreeWidget> form;
    std::shared_ptr<Korvel::System::TLog> log;
    std::shared_ptr<Korvel::System::TError> error;
    bool filling = true;
    T_TableWidget* table = nullptr;
    T_TableWidget::T_NoEditDelegate* no_edit = nullptr;
    QVector<T_IP_Connection> connections;
    QString pre_edit_text;
};

} // namespace Korvel::GUI
