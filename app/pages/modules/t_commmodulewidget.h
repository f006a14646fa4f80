#pragma once

#include "common/t_basewidget.h"
#include "pages/modules/t_cmpassportdata.h"
#include "script/zr_scmd_cm.h"
#include "zr_log.h"

#include <QMap>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <cstdint>
#include <memory>

namespace Ui {
class T_CommModuleWidget;
}

namespace Korvel::GUI {

class T_AutoAnswerWidget;
class T_AutoCnctWidget;
class T_CMDiagnosticCommonWidget;
class T_CMGeneralSettingsWidget;
class T_CMNetworkCommWidget;
class T_CommonCMInterfacesWidget;
class T_EventWidget;
class T_FirmwareWidget;
class T_HelpHandler;
class T_LTEWidget;
class T_ProfileKeeper;
class T_PushCommonWidget;
class T_PushKeeper;
class T_SecurityWidget;
class T_TCPUDPCommonWidget;

// The twelve tabs of one communication module of a meter, by E_CM_TabGroup. It puts the module's slot into
// every script a tab asks for, wraps the tab's record in its own and hands each result back to the tab of the
// asking class; unit states, cancel notices, units and the passport fan-out go down to the tabs. The journals
// and security tabs have no road to the module: they ask for nothing and get no result.
class T_CommModuleWidget : public QWidget {
    Q_OBJECT

public:
    T_CommModuleWidget(QWidget* parent, Korvel::System::TLog* log, T_ProfileKeeper* profiles, T_PushKeeper* pushes,
                       uint8_t slot, T_HelpHandler* help);
    ~T_CommModuleWidget() override;

    void add_unit(const QString& unit);
    void rm_unit(const QString& unit);
    void cancel_has_result(const QString& unit, bool cancelled);
    // The shown tab stays; clients is not used.
    void fill(const QString& unit, E_UnitState state, E_CM_TabGroup group, E_Type_of_Clients clients);
    // C_CMTab_None keeps the shown tab.
    void set_current_tab(E_CM_TabGroup group);
    // The route is taken from waiter, the record this tab set put into the request.
    void script_has_result(const QString& unit, Korvel::Elmeter::T_MeterScript& script, QWidget* widget,
                           QVariant waiter);
    // The module's channels as its passport read left them: only their presence counts.
    void tell_about_channels(QString unit, const Korvel::Elmeter::T_ScriptCmd_CM_GetSettings& channels);
    void tell_about_passport(QString unit, const T_CMPassportData& passport);

    uint8_t get_slot() const { return slot; }
    QString get_current_unit() const { return cur_unit; }
    // The tab object of the group; null for C_CMTab_None.
    QWidget* tab_of(E_CM_TabGroup group) const;

signals:
    // The script lives on the asking tab's stack while the signal runs: receivers copy it at once.
    void has_script_request(const QString& name, Korvel::Elmeter::T_MeterScript* script, QWidget* waiter,
                            QVariant add_info);
    void cancel_has_state(const QString& name, bool cancel_state, QWidget* widget);
    void unit_has_state(QString name, Korvel::GUI::E_UnitState state);
    void need_connection(const QString& name, uint16_t new_addr);

public slots:
    void help();
    void current_tab_changed(int index);
    void script_request(const QString& name, Korvel::Elmeter::T_MeterScript* script, QWidget* waiter,
                        QVariant add_info);
    void unit_has_new_state(QString name, Korvel::GUI::E_UnitState state);

private:
    // The tab's requests and cancels go up through this tab set.
    template <class TTab>
    void relay(TTab* tab);
    void fill_tab_widget(int group, E_UnitState state);

    std::unique_ptr<Ui::T_CommModuleWidget> ui;
    std::shared_ptr<Korvel::System::TLog> log;
    T_HelpHandler* help_handler;
    uint8_t slot;
    QString cur_unit;
    QMap<QString, E_UnitState> units_states;
    // Owned through the tab pages.
    T_CMGeneralSettingsWidget* general_widget;
    T_AutoCnctWidget* autocnct_widget;
    T_TCPUDPCommonWidget* tcpudp_widget;
    T_EventWidget* event_widget;
    T_PushCommonWidget* push_widget;
    T_CMNetworkCommWidget* settings_widget;
    T_CMDiagnosticCommonWidget* diagnostic_widget;
    T_LTEWidget* lte_widget;
    T_SecurityWidget* security_widget;
    T_CommonCMInterfacesWidget* interfaces_widget;
    T_FirmwareWidget* fw_upgrade_widget;
    T_AutoAnswerWidget* auto_answer_widget;
};

} // namespace Korvel::GUI
