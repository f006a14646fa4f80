#pragma once

#include "common/t_basewidget.h"
#include "pages/modems/t_modemsessionroad.h"

#include "script/zr_scmd_base.h"
#include "script/zr_scmd_gsm_at.h"
#include "values/zr_metervalue_simple.h"
#include "zr_log.h"

#include <QString>
#include <QVector>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <string>

class QEvent;
class QTableWidget;
class QTableWidgetItem;

namespace Ui {
class T_CommModuleWrite;
}

namespace Korvel::GUI {

class T_BackFcnManager;
class T_ElmeterManager;
class T_HelpHandler;

// The page of a cellular communication module that takes AT commands, reached directly at a typed address and
// port over its own engine owner: a read shows the module's identity, firmware, restart period and network
// preference; the current tab decides what a write does: upload a firmware file, write the restart period (and
// read again), or write the network preference (and read again). A restart button restarts the module at once.
//
// The module's service password is a setting (config.cfg, "at_modem/AutPassword"), read at each connect; the
// page never writes it. A write goes only to the module whose read the page shows.
class T_CommModuleWrite : public QWidget {
    Q_OBJECT

public:
    // The module's network preference as the last good result brought it.
    struct T_CM_Settings {
        Korvel::Elmeter::T_MeterValue_SIntWithDict pref_net;
        Korvel::Elmeter::T_MeterValue_SIntWithDict pref_net_strong;
    };

    T_CommModuleWrite(QWidget* parent, Korvel::System::TLog* log, T_BackFcnManager* queue, T_HelpHandler* help);
    ~T_CommModuleWrite() override;

    // The form cleared and filled again from the last good result; the name is not used.
    void fill(const QString& unit);
    // A module is no unit of the tree: nothing to forget.
    void rm_unit(const QString&) {}

    // "address:port" of the typed module: the key of the engine owner and the name in the signals.
    QString get_modem_name() const;

    // The messages of a finished script's writes, posted.
    void set_script_to_container(const QString& unit, Korvel::Elmeter::T_MeterScript& script);
    // A good script's commands into the caches, in script order, so that a re-read has the last word.
    void get_script_to_container(const QString& unit, Korvel::Elmeter::T_MeterScript& script);
    // The parts asked for that were not done, one a line with the reason where there is one; empty when all were.
    QString get_err_str(const Korvel::Elmeter::T_ScriptCmd_SetGSM_AT_Params* cmd) const;
    // The caches into the form, without clearing it first.
    void fill_widget();

    // The page's engine owner, a Qt child; null until a read names a module. The main window reads it.
    T_ElmeterManager* elmeter_manager = nullptr;

signals:
    void script_started(const QString& name, uint8_t mode);
    void script_stopped(const QString& name, uint8_t mode);

public slots:
    // The owner's end of a run: the result is taken, shown, and the page is idle again.
    void script_has_result();
    void help();

private slots:
    // The queue's report of a stopped script of an owner.
    void script_stopped(void* owner);
    void update_button_clicked();
    void write_button_clicked();
    void write_restart_time_button_clicked();
    void write_fw_button_clicked();
    void restart_button_clicked();
    void cancel_button_clicked();
    void file_button_clicked();
    void new_cnct_button_clicked();
    void info_table_item_clicked(QTableWidgetItem* item);
    void set_doing_script_buttons_mode(bool is_doing);
    void unit_has_state(QString name, Korvel::GUI::E_UnitState state);

protected:
    void changeEvent(QEvent* event) override;

private:
    bool try_connect();
    void update();
    void write();
    void restart();
    void do_script(Korvel::Elmeter::T_MeterScript* script);
    void connection_failed(std::wstring state, std::wstring error);
    // True when the typed module is the one whose read the page shows; otherwise the user is told to read.
    bool may_write() const;
    // The restart tab's time into the write command; false, with the user told, when the box was left untouched
    // over a time the module did not give.
    bool fill_restart_write(Korvel::Elmeter::T_ScriptCmd_SetGSM_AT_Params& cmd);
    // The network tab's values into the write command; false, with the user told, when a value to be written
    // has no item chosen.
    bool fill_network_write(Korvel::Elmeter::T_ScriptCmd_SetGSM_AT_Params& cmd);

    void cmd_to_main_info(Korvel::Elmeter::T_ScriptCmd_GetGSM_AT_Params* cmd);
    void cmd_to_network_settings(Korvel::Elmeter::T_ScriptCmd_GetGSM_AT_Params* cmd);
    void cmd_to_fw_settings(Korvel::Elmeter::T_ScriptCmd_GetGSM_AT_Params* cmd);
    void cmd_to_restart_settings(Korvel::Elmeter::T_ScriptCmd_GetGSM_AT_Params* cmd);

    void fill_main_info_table();
    void fill_network_settings();
    void fill_restart_settings();
    void set_file_info();
    void clear();
    void clear_table(QTableWidget* table);
    void fit_page();
    void fit_info_table();

    std::unique_ptr<Ui::T_CommModuleWrite> form;
    std::shared_ptr<Korvel::System::TLog> log;
    T_HelpHandler* help_handler = nullptr;
    T_ModemSessionRoad road;
    int unit_state = C_UnitState_None;
    // The connection column's width in the form, which the information may widen.
    int cnct_group_width = 0;

    // What the last good result brought, and from which module.
    QString read_modem;
    QVector<QString> main_info;
    // Beside each information value: why the module did not give it, or empty.
    QVector<QString> main_info_reasons;
    QString fw_version;
    QString fw_file;
    Korvel::Elmeter::T_MeterValue_UInt restart_time;
    bool restart_unread = true;
    T_CM_Settings network;
    bool network_unread = true;
    // The user changed the restart-time box since it last showed the cache.
    bool restart_time_touched = false;
};

} // namespace Korvel::GUI
