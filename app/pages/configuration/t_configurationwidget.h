#pragma once

#include "common/t_basewidget.h"
#include "zr_log.h"
#include "script/zr_scmd_base.h"

#include <QMap>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <cstdint>
#include <memory>

namespace Ui {
class T_ConfigurationWidget;
}

namespace Korvel::GUI {

class T_CommonInterfacesWidget;
class T_EthernetWidget;
class T_HelpHandler;
class T_InterfacesKeeper;
class T_LimitWidget;
class T_LoadWriteWidget;
class T_OtherWriteWidget;
class T_ProfileKeeper;
class T_ProfileWriteWidget;

// The meter configuration page: a tab per configuration page and one row of buttons that act on the page
// shown. It relays the pages' script requests to the frame under its own record and hands each result back to
// the page that asked, whichever tab is shown by then; its buttons follow the state of the unit shown.
class T_ConfigurationWidget : public QWidget {
    Q_OBJECT

public:
    // Its tabs, in tab order.
    enum E_ConfigTab : int32_t {
        C_CfgTab_Load = 0,
        C_CfgTab_Limit = 1,
        C_CfgTab_Profiles = 2,
        C_CfgTab_Interfaces = 3,
        C_CfgTab_Ethernet = 4,
        C_CfgTab_Other = 5,
    };

    // The parent should offer unit_has_state(QString, E_UnitState); the stores and the help handler are not
    // owned, the help handler may be null.
    T_ConfigurationWidget(QWidget* parent, Korvel::System::TLog* log, T_ProfileKeeper* keeper,
                          T_InterfacesKeeper* interfaces_keeper, T_HelpHandler* help_handler);
    ~T_ConfigurationWidget() override;

    // The unit's protocol is taken when the unit becomes the shown one; the client kind and phase are not used.
    void fill(const QString& unit, E_UnitState state, E_Type_of_Clients client_kind, E_Protocols protocol,
              E_MeterPhase phase);
    void add_unit(const QString& unit);
    void rm_unit(const QString& unit);
    void script_has_result(const QString& unit, Korvel::Elmeter::T_MeterScript& script, QWidget* waiter,
                           QVariant add_info);
    void cancel_has_result(const QString& unit, bool state);
    void set_current_profile(const QString& unit, const QString& profile, E_ConfigTab tab);
    void set_current_tab(E_ConfigTab tab);

    T_LoadWriteWidget* load_page() const { return load; }
    T_LimitWidget* limit_page() const { return limit; }
    T_ProfileWriteWidget* profile_page() const { return profiles; }
    T_CommonInterfacesWidget* interfaces_page() const { return interfaces; }
    T_EthernetWidget* ethernet_page() const { return ethernet; }

signals:
    void has_script_request(const QString& name, Korvel::Elmeter::T_MeterScript* script, QWidget* waiter,
                            QVariant add_info);
    void cancel_has_state(const QString& name, bool cancel_state, QWidget* widget);
    void need_connection(const QString& name, uint16_t new_addr);

public slots:
    void help();
    // A page's request, passed on under this page's record.
    void script_requested(const QString& unit, Korvel::Elmeter::T_MeterScript* script, QWidget* waiter,
                          QVariant add_info);

private slots:
    void update_button_clicked();
    void cancel_button_clicked();
    void write_button_clicked();
    void current_tab_changed(int index);
    void set_doing_script_buttons_mode(bool is_doing);
    void unit_has_state(QString name, Korvel::GUI::E_UnitState state);

private:
    void place_pages(Korvel::System::TLog* log, T_ProfileKeeper* keeper, T_InterfacesKeeper* interfaces_keeper);
    void connect_signals(QWidget* parent);
    void fill_current_page();
    E_UnitState state_of(const QString& unit) const;
    // Calls the action with the page of the tab, when the tab holds a page that takes part.
    template <class F>
    void with_page(int index, F&& action);
    // Calls the action with every page that takes part, in the order the pages hear of units.
    template <class F>
    void for_each_page(F&& action);

    std::unique_ptr<Ui::T_ConfigurationWidget> ui;
    T_HelpHandler* help_handler;
    // The pages are children of their tabs.
    T_LoadWriteWidget* load = nullptr;
    T_LimitWidget* limit = nullptr;
    T_ProfileWriteWidget* profiles = nullptr;
    T_CommonInterfacesWidget* interfaces = nullptr;
    T_EthernetWidget* ethernet = nullptr;
    // Its tab stays disabled and it asks for nothing.
    T_OtherWriteWidget* other = nullptr;
    QString current_unit;
    E_Protocols current_protocol = C_Prot_Unknown;
    // Entries of removed units stay: a state is only ever overwritten.
    QMap<QString, E_UnitState> unit_states;
};

} // namespace Korvel::GUI
