#pragma once

// The display page of a meter's configuration: the two frame lists of its display, each in its own editor,
// and the display settings read and written with the main list's profile: the four frozen tamper icons,
// the backlight, and the action and the wait after the last button press.

#include "common/t_basewidget.h"
#include "zr_log.h"
#include "values/zr_metervalue_simple.h"
#include "script/zr_scmd_base.h"

#include <QMap>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <memory>
#include <optional>

namespace Ui {
class T_DisplayWidget;
}

namespace Korvel::Elmeter {
class T_ScriptCmd_GetProfile;
class T_ScriptCmd_SetProfile;
} // namespace Korvel::Elmeter

namespace Korvel::GUI {

class T_DisplayCadreWidget;
class T_HelpHandler;
class T_ProfileKeeper;

// The text of a frozen icon's state.
QString get_icon_str(bool lit);
// The setting groups a write command was asked to write and did not, one line each; empty for no command.
QString get_err_str(const Korvel::Elmeter::T_ScriptCmd_SetProfile* cmd);

class T_DisplayWidget : public QWidget {
    Q_OBJECT

public:
    // Its tabs, in tab order.
    enum E_DisplayTab : int32_t {
        C_DispTab_MainList = 0,
        C_DispTab_ButtonList = 1,
        C_DispTab_Settings = 2,
    };

    // The display settings of a unit as the meter gave them, each value with its status and access flags.
    struct T_DisplaySD {
        enum E_DataState : int32_t {
            C_Data_Taken = 0,
            C_Data_None = 2, // no result taken for the unit yet
        };

        T_DisplaySD();

        Korvel::Elmeter::T_MeterValue_SInt button_action;
        Korvel::Elmeter::T_MeterValue_SInt light_mode;
        Korvel::Elmeter::T_MeterValue_UInt button_delay_sec;
        Korvel::Elmeter::T_MeterValue_Bool term_cover_icon;
        Korvel::Elmeter::T_MeterValue_Bool case_cover_icon;
        Korvel::Elmeter::T_MeterValue_Bool magnetic_icon;
        Korvel::Elmeter::T_MeterValue_Bool cover_rem_icon;
        int data_state = C_Data_None;
    };

    // The parent should offer unit_has_state(QString, E_UnitState); the store and the help handler are not
    // owned and may be null.
    T_DisplayWidget(QWidget* parent, Korvel::System::TLog* log, T_ProfileKeeper* keeper, T_HelpHandler* help_handler);
    ~T_DisplayWidget() override;

    // The protocol and the list names are taken when another unit is shown; client kind and phase are not used.
    void fill(const QString& unit, E_UnitState state, E_Type_of_Clients client_kind, E_Protocols protocol,
              E_MeterPhase phase);
    void add_unit(const QString& unit);
    void rm_unit(const QString& unit);
    void script_has_result(const QString& unit, Korvel::Elmeter::T_MeterScript& script, QWidget* widget,
                           QVariant waiter);
    void cancel_has_result(const QString& unit, bool state);
    // A read of a display list by a list tab: the display settings the meter gave with it are taken as a read
    // of the settings tab takes them.
    void list_has_result(const QString& unit, const Korvel::Elmeter::T_MeterScript& script);

    // The display settings of the unit shown.
    void update();
    void write();

    std::optional<T_DisplaySD> settings_of(const QString& unit) const;
    const QString& current_unit() const { return cur_unit; }
    T_DisplayCadreWidget* main_list_page() const { return main_list_editor; }
    T_DisplayCadreWidget* button_list_page() const { return button_list_editor; }

signals:
    void has_script_request(const QString& name, Korvel::Elmeter::T_MeterScript* script, QWidget* field,
                            QVariant waiter);
    void cancel_has_state(const QString& name, bool cancel_state, QWidget* widget);

public slots:
    void help();
    void update_button_clicked();
    void cancel_button_clicked();
    void write_button_clicked();
    void current_tab_changed(int index);
    void script_started(QString unit);
    void script_finished(QString unit);
    void set_doing_script_buttons_mode(bool is_doing);
    void unit_has_state(QString name, Korvel::GUI::E_UnitState state);

private slots:
    void button_delay_edited();

private:
    void place_editors(Korvel::System::TLog* log, T_ProfileKeeper* keeper);
    void fill_current_tab();
    // The current values of the unit shown, and the editors of the new ones set from them.
    void show_settings();
    void show_current(const T_DisplaySD& record);
    void reset_editors(const T_DisplaySD* record);
    // The editors the meter model offers; nothing changes without its reference item.
    void show_supported();
    // The record of a read, or the record after a write: what the meter took replaces what it had.
    T_DisplaySD taken(const QString& unit, const Korvel::Elmeter::T_ScriptCmd_GetProfile& command) const;
    bool fill_write_command(Korvel::Elmeter::T_ScriptCmd_SetProfile& command, const T_DisplaySD& record);
    void send(Korvel::Elmeter::T_MeterScript& script);

    std::unique_ptr<Ui::T_DisplayWidget> ui;
    std::shared_ptr<Korvel::System::TLog> child_log;
    T_ProfileKeeper* profile_keeper;
    T_HelpHandler* help_handler;
    QString cur_unit;
    E_Protocols cur_protocol = C_Prot_Unknown;
    QString lcd_log_name;
    QString lcd_mlog_name;
    // Children of their tabs.
    T_DisplayCadreWidget* main_list_editor = nullptr;
    T_DisplayCadreWidget* button_list_editor = nullptr;
    QMap<QString, T_DisplaySD> unit_settings;
    QMap<QString, E_UnitState> unit_states;
    // The user changed the wait since the editors were last set.
    bool delay_edited = false;
};

} // namespace Korvel::GUI
