#pragma once

#include "pages/modules/t_cm_settings.h"
#include "script/zr_scmd_base.h"
#include "values/zr_metervalue_net.h"
#include "zr_log.h"

#include <QMap>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <array>
#include <memory>
#include <optional>

class QLineEdit;
class QPushButton;

namespace Ui {
class T_CMSettingsWidget;
}

namespace Korvel::Elmeter {
class T_ScriptCmd_CM_GetSettings;
class T_ScriptCmd_CM_SetSettings;
} // namespace Korvel::Elmeter

namespace Korvel::GUI {

// The values of a SIM card the user can change, in the order a failed write names them.
enum E_CMSimParam : int {
    C_SimParam_APN,
    C_SimParam_PIN,
    C_SimParam_Login,
    C_SimParam_Password,
    C_SimParam_Count,
};

// The settings of one SIM card of a communication module: its APN address and PIN code, its APN login and
// password, the preferred network and SIM and three time-outs, per unit. The user enters a new APN address,
// login, password or PIN through the identification input dialogs; a write sends only what the user changed
// against what the module is known to hold, and an entry the module refused stays for the next write.
class T_CMSettingsWidget : public QWidget {
    Q_OBJECT

public:
    // sim: 1 or 2, the SIM card whose values the page reads and writes.
    T_CMSettingsWidget(QWidget* parent, Korvel::System::TLog* log, unsigned char sim);
    ~T_CMSettingsWidget() override;

    void fill(const QString& unit);
    // Asks for the SIM's two values alone; the module's tab set puts the module's number into the script.
    void update();
    void write();
    // A unit's values come with its first result.
    void add_unit(const QString& unit);
    // The fields on show stay.
    void rm_unit(const QString& unit);
    void clear();
    // Failed writes are reported once the call-back queue's drain has returned.
    void script_has_result(const QString& unit, Korvel::Elmeter::T_MeterScript& script, QWidget* widget);

signals:
    // The script lives on the page's stack while the signal runs: receivers copy it at once.
    void has_script_request(const QString& name, Korvel::Elmeter::T_MeterScript* script, QWidget* waiter,
                            QVariant field);

public slots:
    void apn_addr_button_clicked();
    void apn_log_button_clicked();
    void apn_password_button_clicked();
    void pin_button_clicked();

private:
    // The user's entries the module has not taken yet.
    using T_SimEdits = std::array<std::optional<QString>, C_SimParam_Count>;

    struct S_ParamWidgets {
        QLineEdit* edit;
        QPushButton* button;
    };

    S_ParamWidgets widgets_of(E_CMSimParam param) const;
    void fill_sett_widget();
    void show_not_read();
    // Needs the unit's two values.
    std::optional<QString> value_of(E_CMSimParam param) const;
    void show_param(E_CMSimParam param);
    void show_hidden_choices(const Korvel::Elmeter::T_MeterValue_ExtGSMSettings& ext_gsm);
    void edit_param(E_CMSimParam param);
    void fill_sett_write_script(Korvel::Elmeter::T_ScriptCmd_CM_SetSettings* cmd) const;
    void request(Korvel::Elmeter::T_MeterScript& script);
    void script_to_container(const QString& unit, const Korvel::Elmeter::T_ScriptCmd_CM_GetSettings& cmd);
    void write_to_container(const QString& unit, const Korvel::Elmeter::T_ScriptCmd_CM_SetSettings& cmd);
    // The summary made again from the unit's two values.
    void store_summary(const QString& unit);

    std::unique_ptr<Ui::T_CMSettingsWidget> ui;
    std::shared_ptr<Korvel::System::TLog> log;
    unsigned char sim;
    QString cur_unit;
    // A unit is read once it has a summary; its two values are what the module holds as far as known: read,
    // or written with success.
    QMap<QString, T_CMSettings> settings;
    QMap<QString, Korvel::Elmeter::T_MeterValue_GPRSSettings> gprs_settings;
    QMap<QString, Korvel::Elmeter::T_MeterValue_ExtGSMSettings> ext_gsm_settings;
    QMap<QString, T_SimEdits> edits;
};

} // namespace Korvel::GUI
