#pragma once

#include "common/t_basewidget.h"
#include "pages/modems/t_modemclientdialog.h"
#include "pages/modems/t_modemsessionroad.h"

#include "script/zr_scmd_base.h"
#include "script/zr_scmd_most.h"
#include "values/zr_metervalue_simple.h"
#include "zr_log.h"

#include <QMap>
#include <QPair>
#include <QString>
#include <QVector>
#include <QWidget>

#include <array>
#include <cstdint>
#include <memory>
#include <string>

class QComboBox;
class QEvent;
class QLineEdit;
class QSpinBox;
class QTableWidget;
class QTableWidgetItem;

namespace Ui {
class T_ModemWriteWidget;
}

namespace Korvel::GUI {

class T_BackFcnManager;
class T_ElmeterManager;
class T_HelpHandler;

// The page of a MOST modem reached directly at a typed address and port, over its own engine owner: a read
// shows the modem's general information, its main session settings, the servers it contacts in client mode,
// and the port it listens on with the preferred network; a write sends the group of the current tab and reads
// the modem again in the same script.
//
// What the page writes is what the user changed: an editor left as the last read showed it gives back the
// value read, even where it cannot hold that value. A write goes only to the modem whose read the page shows.
class T_ModemWriteWidget : public QWidget {
    Q_OBJECT

public:
    using T_ServerPair = QPair<T_ModemClientDialog::T_MOST_ClientSettings, T_ModemClientDialog::T_MOST_ClientSettings>;
    static constexpr int main_settings_count = 10;

    T_ModemWriteWidget(QWidget* parent, Korvel::System::TLog* log, T_BackFcnManager* queue, T_HelpHandler* help);
    ~T_ModemWriteWidget() override;

    // The form cleared and filled again from what the last read brought; the name is not used.
    void fill(const QString& unit);
    // A modem is no unit of the tree: nothing to forget.
    void rm_unit(const QString&) {}

    // "address:port" of the typed modem: the key of the engine owner and the name in the signals.
    QString get_modem_name() const;

    // A finished script into the caches (a read's commands, when the script and the read succeeded), and its
    // write failures in a posted message.
    void get_script_to_container(const QString& unit, Korvel::Elmeter::T_MeterScript& script);
    void set_script_to_container(const QString& unit, Korvel::Elmeter::T_MeterScript& script);
    // The parts of the write that failed, one a line; empty when every part asked for was written.
    QString get_err_str(const Korvel::Elmeter::T_ScriptCmd_CM_SetMOSTParams* cmd) const;
    // The caches into the form, without clearing it first.
    void fill_widget();

    // The page's engine owner, a Qt child; null until a read names a modem. The main window reads it.
    T_ElmeterManager* elmeter_manager = nullptr;

signals:
    void script_started(const QString& name, uint8_t mode);
    void script_stopped(const QString& name, uint8_t mode);

public slots:
    // The owner's end of a run: the result is taken, shown, and the page is idle again.
    void script_has_result();
    void set_doing_script_buttons_mode(bool running);
    void unit_has_state(QString name, Korvel::GUI::E_UnitState state);
    void help();

private slots:
    // The queue's report of a stopped script of an owner.
    void script_stopped(void* owner);
    void info_table_item_clicked(QTableWidgetItem* item);
    void ch_button_clicked();
    void rm_button_clicked();
    void cncl_button_clicked();
    void update_button_clicked();
    void write_button_clicked();
    void cancel_button_clicked();
    void new_cnct_button_clicked();

protected:
    void changeEvent(QEvent* event) override;

private:
    // A new-value editor of tab 0: a spin box, or a list of the modem's range in steps; a list too long
    // for a person gives way to a spin box with the same step. shown is what it showed after the last fill.
    struct S_SettingEditor {
        // The value it holds in the modem's units.
        int64_t units() const;

        QLineEdit* current = nullptr;
        QSpinBox* spin = nullptr;
        QComboBox* list = nullptr;
        unsigned step = 1;
        bool listed = true;
        int64_t shown = -1;
    };

    bool try_connect();
    void update();
    void write();
    bool start(Korvel::Elmeter::T_MeterScript& script);
    void connection_failed(std::wstring state, std::wstring error);

    void cmd_to_main_info(Korvel::Elmeter::T_ScriptCmd_CM_GetMOSTParams* cmd);
    void cmd_to_main_settings(Korvel::Elmeter::T_ScriptCmd_CM_GetMOSTParams* cmd);
    void cmd_to_most_client_settings(Korvel::Elmeter::T_ScriptCmd_CM_GetMOSTParams* cmd);
    void cmd_to_most_server_settings(Korvel::Elmeter::T_ScriptCmd_CM_GetMOSTParams* cmd);

    void fill_main_info_table();
    void fill_main_settings();
    void fill_servers_table();
    void fill_network_settings();
    void fill_setting_editor(S_SettingEditor& editor, const Korvel::Elmeter::T_MeterValue_UInt& value);

    void fill_main_settings(Korvel::Elmeter::T_ScriptCmd_CM_SetMOSTParams* cmd) const;
    void fill_most_client_settings(Korvel::Elmeter::T_ScriptCmd_CM_SetMOSTParams* cmd) const;
    void fill_most_server_settings(Korvel::Elmeter::T_ScriptCmd_CM_SetMOSTParams* cmd) const;

    void clear();
    void clear_table(QTableWidget* table);
    void make_setting_editors();
    void fit_page();
    // The server of the current row of the servers table; false without one.
    bool selected_server(unsigned char& number) const;

    std::unique_ptr<Ui::T_ModemWriteWidget> form;
    std::shared_ptr<Korvel::System::TLog> log;
    T_HelpHandler* help_handler = nullptr;
    T_ModemSessionRoad road;
    int unit_state = C_UnitState_None;

    // What the last good read brought, and from which modem.
    QString read_modem;
    QVector<QString> main_info;
    std::array<Korvel::Elmeter::T_MeterValue_UInt, main_settings_count> main_settings;
    bool main_settings_absent = true;
    // By server number: the server as read with the user's not-used mark, and the pending new setting.
    QMap<unsigned char, T_ServerPair> servers;
    Korvel::Elmeter::T_MeterValue_UInt incoming_port;
    Korvel::Elmeter::T_MeterValue_SIntWithDict preferred_network;
    bool network_settings_absent = true;

    std::array<S_SettingEditor, main_settings_count> setting_editors;
    int shown_port = -1;
    int shown_network = -1;
};

} // namespace Korvel::GUI
