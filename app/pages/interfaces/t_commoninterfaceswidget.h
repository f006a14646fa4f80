#pragma once

#include "common/t_basewidget.h"
#include "script/zr_scmd_base.h"
#include "zr_log.h"

#include <QMap>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <array>
#include <cstdint>
#include <memory>

namespace Ui {
class T_CommonInterfacesWidget;
}

namespace Korvel::GUI {

class T_HelpHandler;
class T_InterfacesKeeper;
class T_InterfacesWidget;

// The meter's interfaces: a selector of the ports the shown meter has and one port settings page per meter
// port, of which the selected one is shown. Every request of a port page passes through here wrapped with the
// tab it came from, so that its result finds the asking page again whatever the user shows meanwhile.
class T_CommonInterfacesWidget : public QWidget {
    Q_OBJECT

public:
    // The help topic of the tab is opened by the configuration page; type goes to the port pages.
    T_CommonInterfacesWidget(QWidget* parent, Korvel::System::TLog* log, T_InterfacesKeeper* keeper,
                             T_HelpHandler* help, E_DeviceType type);
    ~T_CommonInterfacesWidget() override;

    void fill(const QString& unit, E_UnitState state);
    // The port page on the current tab; the start tab has none.
    void update();
    void write();
    bool has_unit_data() const;
    void add_unit(const QString& unit);
    void rm_unit(const QString& unit);
    void script_has_result(const QString& unit, Korvel::Elmeter::T_MeterScript& script, QWidget* widget,
                           QVariant waiter);
    void cancel_has_result(const QString& unit, bool state);

signals:
    // The script lives on the asking page's stack while the signal runs: receivers copy it at once.
    void has_script_request(const QString& name, Korvel::Elmeter::T_MeterScript* script, QWidget* waiter,
                            QVariant add_info = QVariant());
    void need_connection(const QString& unit, uint16_t address);

private slots:
    void script_requested(const QString& unit, Korvel::Elmeter::T_MeterScript* script, QWidget* widget,
                          QVariant waiter);
    void current_port_changed(int index);
    void current_tab_changed(int index);
    void update_ports_button_clicked();

private:
    static constexpr int port_count = 4;

    void fill_widget();
    void fill_current_widget();
    // The port page on the current tab; null on the start tab.
    T_InterfacesWidget* current_page() const;

    std::unique_ptr<Ui::T_CommonInterfacesWidget> ui;
    std::shared_ptr<Korvel::System::TLog> log;
    T_InterfacesKeeper* keeper;
    QString cur_unit;
    // Port k on tab k, owned by its tab.
    std::array<T_InterfacesWidget*, port_count> port_pages{};
    QMap<QString, E_UnitState> units_states;
};

} // namespace Korvel::GUI
