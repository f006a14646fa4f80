#pragma once

#include "common/t_actions.h"
#include "common/t_basewidget.h"
#include "pages/connection/t_guiconnectparams.h"
#include "values/zr_connectparams.h"
#include "zr_log.h"
#include "script/zr_scmd_base.h"

#include <QMap>
#include <QString>
#include <QWidget>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

class QRadioButton;

namespace Ui {
class T_CnctWidget;
}

namespace Korvel::GUI {

class T_ComPortListWidget;
class T_CSDSettingsWidget;
class T_HelpHandler;
class T_IPPortTreeWidget;
class T_SettingsMenu;
class T_TypeClientWidget;
class T_TypeTransportWidget;

// The connection page: the first tab of the unit frame, showing whichever unit is current. The user picks how
// the device is reached, the port or saved TCP/IP connection, the meter's addresses, the client and the
// transport; "Подключение" turns them into one set of connection parameters and asks the frame to connect.
// Exactly one outcome ends each request (the test script's result, the frame's refusal or a cancel), and
// while a request is under way the page sends no other. Its parent must be the unit frame, whose clear() and
// connection_failed() it follows.
class T_CnctWidget : public QWidget {
    Q_OBJECT

public:
    T_CnctWidget(QWidget* parent, Korvel::System::TLog* log, T_SettingsMenu* settings_menu,
                 T_HelpHandler* help_handler);
    ~T_CnctWidget() override;

    // Makes the unit current; the buttons follow its state (0: a script runs on it). The client kind and
    // protocol are not used.
    void fill(const QString& unit, E_UnitState state, bool browsing, E_Type_of_Clients client_kind,
              E_Protocols protocol);
    // Browsing locks the method, the protocol, the logical address and the serial numbers; leaving it brings
    // the default meter address back.
    void set_browsing_mode(bool browsing);
    void rm_unit(QString unit);
    void set_log_edit(const QString& text);
    // new_name: the name the unit was registered under, empty when it was not.
    void script_has_result(const QString& old_name, const QString& new_name, Korvel::Elmeter::T_MeterScript& script,
                           QWidget* waiter);
    void cancel_has_result(const QString& unit, bool state);
    // Another page changed the meter's address: a serial-port connection of the current unit is made anew
    // with that address.
    void need_connection(const QString& unit, uint16_t new_addr);

    // The parameters the page's choices give; with use_addr the meter address is addr instead of the field's.
    Korvel::Elmeter::T_ConnectParams get_cnct_params(bool use_addr, uint16_t addr) const;
    // The method of the first checked method button; none when no button is checked.
    E_ConnectionMethod get_current_cnct_method() const;
    // The unit the page shows and connects.
    const QString& get_current_unit() const { return current_unit; }
    // What the unit was last asked to connect with; none when nothing is remembered for it.
    std::optional<T_GuiConnectParams> get_unit_params(const QString& unit) const;

    // Shows the current unit's remembered connection; without one the page stays as it is.
    void fill_widget();
    // The method, tab page and port or connection of a record, checked without choosing the method anew:
    // no transport or address defaults, no RF notice. A CSD record leaves them as they are.
    void fill_connection_method_widgets(const T_GuiConnectParams& params);
    // Addresses, time-out, serial numbers and the client and transport panels of a record.
    void fill_protocols_widgets(const T_GuiConnectParams& params);
    // The ports, client kind and method kept in config.cfg; choices only, never a password or key.
    void set_init_widgts();
    void save_widgts() const;

signals:
    void clear();
    void has_cnct_request(const QString& name, Korvel::Elmeter::T_ConnectParams cnct_params);
    void cancel_has_state(const QString& name, bool cancel_state, QWidget* widget);

public slots:
    void clearing();
    void help();
    void app_finishing();
    void protocol_item_active(int index);
    void cnct_type_button_clicked();
    void cnct_button_clicked();
    void cancel_button_clicked();
    void connection_failed(const QString& name, std::wstring cnct_rez, std::wstring add_info);
    void set_doing_script_buttons_mode(bool is_doing);
    void type_transport_info_hidden(bool is_hidden);
    void serial_meter_addr_edited();
    void set_def_settings(Korvel::GUI::E_SettMenuActionType act);

private:
    void build_port_widgets(Korvel::System::TLog* log);
    void connect_widgets(QWidget* parent);
    std::array<QRadioButton*, 5> method_buttons() const;
    // The serial-port methods' lists with their keys in config.cfg.
    std::array<std::pair<QString, T_ComPortListWidget*>, 4> port_lists() const;
    void show_remembered_method(E_ConnectionMethod method, const T_GuiConnectParams& params);
    // Checks the method's button without running the method choice.
    void check_quietly(E_ConnectionMethod method);
    // Shows the method's tab page and its serial-number fields.
    void show_method(E_ConnectionMethod method);
    void show_csd_settings();
    void show_rf_notice();
    bool rf_automatic() const;
    void set_default_meter_addr(E_ConnectionMethod method);

    // Sends the request; a serial port that is not there is reported on the page instead.
    void request(const Korvel::Elmeter::T_ConnectParams& params);
    void do_connect(const Korvel::Elmeter::T_ConnectParams& params);
    void end_request();
    // The text of a serial-port method's port that cannot be opened; empty when it can.
    QString missing_port_text() const;

    void set_dlms_params(Korvel::Elmeter::T_ConnectParams& params) const;
    // A client that authenticates with the panel's password.
    void set_dlms_password_client(Korvel::Elmeter::T_ConnectParams& params, Korvel::Elmeter::E_DLMSClientType type,
                                  uint32_t address) const;
    void set_dlms_configurator_params(Korvel::Elmeter::T_ConnectParams& params) const;
    void set_hdlc_params(Korvel::Elmeter::T_ConnectParams& params) const;
    void set_ipw_params(Korvel::Elmeter::T_ConnectParams& params) const;
    void set_com_params(Korvel::Elmeter::T_ConnectParams& params) const;
    void set_ip_params(Korvel::Elmeter::T_ConnectParams& params) const;
    void set_rf_params(Korvel::Elmeter::T_ConnectParams& params) const;
    // The serial port list of the current tab page; none on the TCP/IP page.
    T_ComPortListWidget* get_com_widget() const;

    std::unique_ptr<Ui::T_CnctWidget> form;
    std::unique_ptr<Korvel::System::TLog> log;
    T_SettingsMenu* const settings_menu;
    T_HelpHandler* const help_handler;

    bool connecting = false;
    // Whether the method button pressed last was already checked: its click then changes nothing and runs the
    // method choice itself, where a click that changes the method runs it through the button's toggle.
    bool pressed_checked = false;
    // Cleared for the rest of the run once the user asks not to see the RF notice again.
    bool rf_notice = true;
    E_ConnectionMethod current_method = C_CnctMethod_Optical;
    QString current_unit;

    // Owned as Qt children of the page's form.
    T_TypeClientWidget* type_client = nullptr;
    T_TypeTransportWidget* type_transport = nullptr;
    T_ComPortListWidget* optoport_widget = nullptr;
    T_ComPortListWidget* rs_widget = nullptr;
    T_IPPortTreeWidget* tcp_ip_widget = nullptr;
    T_ComPortListWidget* csd_widget = nullptr;
    T_ComPortListWidget* rf_widget = nullptr;
    // Made when the CSD method is first chosen.
    T_CSDSettingsWidget* csd_settings = nullptr;

    QMap<QString, T_GuiConnectParams> unit_params;
};

} // namespace Korvel::GUI
