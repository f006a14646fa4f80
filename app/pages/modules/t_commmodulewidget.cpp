/*
 * Builds the tab set of one communication module and carries scripts between its tabs and the
 * frame above. The constructor makes each tab, puts it on its page and, through relay, lifts the
 * tab's script requests and cancel notices. script_request stamps the module slot into the script
 * and wraps the tab's record in a T_WaiterWidget naming this tab set and the shown page index.
 * script_has_result unwraps that record and routes the result by the class of the widget inside
 * it. Unit lists, cancels, states and channel data go down by direct calls or the unit_has_state
 * signal, and a change of page fills the new tab with the unit and state last recorded.
 */
#include "pages/modules/t_commmodulewidget.h"

#include "common/t_helphandler.h"
#include "pages/configuration/t_firmwarewidget.h"
#include "pages/identification/t_securitywidget.h"
#include "pages/interfaces/t_tcpudpcommonwidget.h"
#include "pages/modules/t_autoanswerwidget.h"
#include "pages/modules/t_autocnctwidget.h"
#include "pages/modules/t_cmdiagnosticcommonwidget.h"
#include "pages/modules/t_cmgeneralsettingswidget.h"
#include "pages/modules/t_cmnetworkcommwidget.h"
#include "pages/modules/t_commoncminterfaceswidget.h"
#include "pages/modules/t_ltewidget.h"
#include "pages/profiles/t_eventwidget.h"
#include "pages/push/t_pushcommonwidget.h"

#include "ui_t_commmodulewidget.h"

#include <QDebug>
#include <QLayout>
#include <QTabBar>

#include <iterator>
#include <optional>

namespace Korvel::GUI {

using Korvel::Elmeter::T_MeterScript;

namespace {

// The help topic of each tab by its group: none for the tabs that open no help, an empty one for the help file
// at its start.
const std::optional<QString> cm_module_help_topics[] = {
    QStringLiteral("CM_general"), QStringLiteral("Autoconnect"),   QStringLiteral("CM_TCP"),
    QStringLiteral("CM_diagnostic"), QStringLiteral("CM_Settings"), std::nullopt,
    QStringLiteral("CM_PUSH"),    std::nullopt,                     std::nullopt,
    QStringLiteral("CM_interfaces"), QString(),                     QString(),
};

// The tab object put into its page; it shows with the page.
template <class TTab>
TTab* cm_module_tab(QWidget* page, TTab* tab)
{
    // page->layout() must already exist; addWidget reparents the tab to the page, so deleting the
    // page deletes the tab, and the raw pointers the tab set keeps are never deleted by it.
    page->layout()->addWidget(tab);
    return tab;
}

// Hands the result to the tab when the asking widget is of its class.
template <class TTab>
bool cm_module_route(TTab* tab, QWidget* asker, const QString& unit, T_MeterScript& script, const QVariant& own)
{
    // qobject_cast also matches subclasses of TTab, so when one tab class derives from another,
    // the first matching tab in cm_module_route_to's argument order takes the result, because the
    // || fold stops at the first true.
    if (!qobject_cast<TTab*>(asker))
        return false;
    // own is the asker's own record, not the tab set's wrapper, so the tab gets back the same
    // add_info it sent.
    tab->script_has_result(unit, script, asker, own);
    return true;
}

// The first tab of the asker's class takes the result; a widget of another class gets nothing.
template <class... TTabs>
void cm_module_route_to(QWidget* asker, const QString& unit, T_MeterScript& script, const QVariant& own,
                        TTabs*... tabs)
{
    (void)(cm_module_route(tabs, asker, unit, script, own) || ...);
}

} // namespace

// Each tab logs under parent_log rather than under this tab set's "№ slot" log.
T_CommModuleWidget::T_CommModuleWidget(QWidget* parent, Korvel::System::TLog* parent_log, T_ProfileKeeper* profiles,
                                       T_PushKeeper* pushes, uint8_t slot, T_HelpHandler* help)
    : QWidget(parent)
    , ui(std::make_unique<Ui::T_CommModuleWidget>())
    , log(std::make_shared<Korvel::System::TLog>(parent_log, L"№ " + std::to_wstring(slot)))
    , help_handler(help)
    , slot(slot)
{
    // setupUi must run first: the tab pages and cm_tab_widget used below are created here.
    ui->setupUi(this);
    general_widget = cm_module_tab(ui->general_tab, new T_CMGeneralSettingsWidget(this, parent_log));
    autocnct_widget = cm_module_tab(ui->autoconnect_tab, new T_AutoCnctWidget(this, parent_log, C_DevType_CM));
    tcpudp_widget = cm_module_tab(ui->tcpudp_tab, new T_TCPUDPCommonWidget(this, parent_log, C_DevType_CM));
    event_widget = cm_module_tab(ui->event_tab, new T_EventWidget(this, parent_log, profiles, C_DevType_CM));
    push_widget = cm_module_tab(ui->push_tab, new T_PushCommonWidget(this, parent_log, pushes, help, C_DevType_CM));
    settings_widget = cm_module_tab(ui->settings_tab, new T_CMNetworkCommWidget(this, parent_log, help));
    diagnostic_widget = cm_module_tab(ui->diagnostic_tab, new T_CMDiagnosticCommonWidget(this, parent_log));
    lte_widget = cm_module_tab(ui->lte_tab, new T_LTEWidget(this, parent_log));
    security_widget = cm_module_tab(ui->security_tab, new T_SecurityWidget(this, parent_log, C_DevType_CM));
    interfaces_widget = cm_module_tab(ui->interfaces_tab, new T_CommonCMInterfacesWidget(this, parent_log, help));
    fw_upgrade_widget = cm_module_tab(ui->fw_upgrade_tab, new T_FirmwareWidget(this, parent_log, C_DevType_CM));
    auto_answer_widget = cm_module_tab(ui->auto_answer_tab, new T_AutoAnswerWidget(this, parent_log, C_DevType_CM));

    // Connected before any page is chosen from outside, so every later change of page fills the
    // newly shown tab.
    connect(ui->cm_tab_widget, &QTabWidget::currentChanged, this, &T_CommModuleWidget::current_tab_changed);
    relay(general_widget);
    relay(autocnct_widget);
    relay(tcpudp_widget);
    relay(diagnostic_widget);
    relay(settings_widget);
    relay(push_widget);
    relay(lte_widget);
    relay(interfaces_widget);
    relay(fw_upgrade_widget);
    relay(auto_answer_widget);
    connect(interfaces_widget, &T_CommonCMInterfacesWidget::need_connection, this,
            &T_CommModuleWidget::need_connection);
    // The parent's unit states come in through unit_has_new_state, are recorded in units_states
    // and go down again to the tabs through unit_has_state.
    connect_parent_signal(parent, SIGNAL(unit_has_state(QString, Korvel::GUI::E_UnitState)), this,
                          SLOT(unit_has_new_state(QString, Korvel::GUI::E_UnitState)));
    // With its bar hidden, the tab widget changes page only when set_current_tab is called.
    ui->cm_tab_widget->tabBar()->hide();
}

T_CommModuleWidget::~T_CommModuleWidget() = default;

template <class TTab>
void T_CommModuleWidget::relay(TTab* tab)
{
    // Every relayed tab class must declare has_script_request with a matching signature, or this
    // line does not compile.
    connect(tab, &TTab::has_script_request, this, &T_CommModuleWidget::script_request);
    // cancel_has_state is looked up at run time because not every tab class declares it; the
    // signature string must match the declaration in its normalized form, or the tab's cancels are
    // not forwarded.
    if (tab->metaObject()->indexOfSignal("cancel_has_state(QString,bool,QWidget*)") >= 0)
        connect(tab, SIGNAL(cancel_has_state(QString, bool, QWidget*)), this,
                SIGNAL(cancel_has_state(QString, bool, QWidget*)));
}

QWidget* T_CommModuleWidget::tab_of(E_CM_TabGroup group) const
{
    switch (group) {
    case C_CMTab_General: return general_widget;
    case C_CMTab_AutoConnect: return autocnct_widget;
    case C_CMTab_TCPUDP: return tcpudp_widget;
    case C_CMTab_Diagnostic: return diagnostic_widget;
    case C_CMTab_Settings: return settings_widget;
    case C_CMTab_Events: return event_widget;
    case C_CMTab_Push: return push_widget;
    case C_CMTab_LTE: return lte_widget;
    case C_CMTab_Security: return security_widget;
    case C_CMTab_Interfaces: return interfaces_widget;
    case C_CMTab_FWUpgrade: return fw_upgrade_widget;
    case C_CMTab_AutoAnswer: return auto_answer_widget;
    default: return nullptr;
    }
}

// ================= units =================

void T_CommModuleWidget::add_unit(const QString& unit)
{
    general_widget->add_unit(unit);
    autocnct_widget->add_unit(unit);
    tcpudp_widget->add_unit(unit);
    event_widget->add_unit(unit);
    push_widget->add_unit(unit);
    settings_widget->add_unit(unit);
    diagnostic_widget->add_unit(unit);
    lte_widget->add_unit(unit);
    interfaces_widget->add_unit(unit);
    fw_upgrade_widget->add_unit(unit);
}

void T_CommModuleWidget::rm_unit(const QString& unit)
{
    general_widget->rm_unit(unit);
    autocnct_widget->rm_unit(unit);
    tcpudp_widget->rm_unit(unit);
    event_widget->rm_unit(unit);
    push_widget->rm_unit(unit);
    settings_widget->rm_unit(unit);
    diagnostic_widget->rm_unit(unit);
    lte_widget->rm_unit(unit);
    interfaces_widget->rm_unit(unit);
    fw_upgrade_widget->rm_unit(unit);
    auto_answer_widget->rm_unit(unit);
}

// Every tab but the security tab hears the outcome of a cancel.
void T_CommModuleWidget::cancel_has_result(const QString& unit, bool cancelled)
{
    general_widget->cancel_has_result(unit, cancelled);
    autocnct_widget->cancel_has_result(unit, cancelled);
    tcpudp_widget->cancel_has_result(unit, cancelled);
    event_widget->cancel_has_result(unit, cancelled);
    push_widget->cancel_has_result(unit, cancelled);
    settings_widget->cancel_has_result(unit, cancelled);
    diagnostic_widget->cancel_has_result(unit, cancelled);
    lte_widget->cancel_has_result(unit, cancelled);
    interfaces_widget->cancel_has_result(unit, cancelled);
    fw_upgrade_widget->cancel_has_result(unit, cancelled);
    auto_answer_widget->cancel_has_result(unit, cancelled);
}

void T_CommModuleWidget::fill(const QString& unit, E_UnitState state, E_CM_TabGroup group, E_Type_of_Clients)
{
    // cur_unit is set before filling because fill_tab_widget reads it; the state given here is not
    // stored in units_states, so a later change of page uses the state last sent through
    // unit_has_new_state.
    cur_unit = unit;
    fill_tab_widget(group, state);
    // Tabs that listen on this signal, such as the interfaces tab, learn the state here.
    emit unit_has_state(unit, state);
}

// The journals list the module's journals as the configurator's on DLMS; the security tab is not filled.
void T_CommModuleWidget::fill_tab_widget(int group, E_UnitState state)
{
    // group is an int because current_tab_changed passes the page index straight in, so the page
    // order in the form must match the values of E_CM_TabGroup.
    switch (group) {
    case C_CMTab_General: general_widget->fill(cur_unit, state); break;
    case C_CMTab_AutoConnect: autocnct_widget->fill(cur_unit, state); break;
    case C_CMTab_TCPUDP: tcpudp_widget->fill(cur_unit, state); break;
    case C_CMTab_Diagnostic: diagnostic_widget->fill(cur_unit, state); break;
    case C_CMTab_Settings: settings_widget->fill(cur_unit, state); break;
    case C_CMTab_Events: event_widget->fill(cur_unit, state, C_TOC_Configurator, C_Prot_DLMS); break;
    case C_CMTab_Push: push_widget->fill(cur_unit, state); break;
    case C_CMTab_LTE: lte_widget->fill(cur_unit, state); break;
    case C_CMTab_Interfaces: interfaces_widget->fill(cur_unit, state); break;
    case C_CMTab_FWUpgrade: fw_upgrade_widget->fill(cur_unit, state); break;
    case C_CMTab_AutoAnswer: auto_answer_widget->fill(cur_unit, state); break;
    default: break;
    }
}

void T_CommModuleWidget::set_current_tab(E_CM_TabGroup group)
{
    // The range check against the page count drops any value without a page; setCurrentIndex emits
    // currentChanged only when the index changes, so choosing the page already shown does not fill
    // it again.
    if (group >= 0 && group < ui->cm_tab_widget->count())
        ui->cm_tab_widget->setCurrentIndex(group);
}

void T_CommModuleWidget::current_tab_changed(int index)
{
    // A unit with no recorded state is filled as C_UnitState_None.
    fill_tab_widget(index, units_states.value(cur_unit, C_UnitState_None));
}

void T_CommModuleWidget::unit_has_new_state(QString name, E_UnitState state)
{
    // insert replaces any earlier state of the same unit before the state is passed down.
    units_states.insert(name, state);
    emit unit_has_state(name, state);
}

void T_CommModuleWidget::tell_about_channels(QString unit, const Korvel::Elmeter::T_ScriptCmd_CM_GetSettings& channels)
{
    // Only the TCP/UDP and push tabs take channel data.
    tcpudp_widget->tell_about_channels(unit, channels.TCPUDPSetup, channels.IP4Settings);
    // The push channels go as a pointer to the first element and a count narrowed to int.
    push_widget->tell_about_channels(unit, channels.PushSettings.data(),
                                     static_cast<int>(channels.PushSettings.size()));
}

void T_CommModuleWidget::tell_about_passport(QString unit, const T_CMPassportData& passport)
{
    settings_widget->tell_about_passport(unit, passport);
}

// ================= scripts =================

void T_CommModuleWidget::script_request(const QString& name, T_MeterScript* script, QWidget*, QVariant add_info)
{
    // A null script is dropped and nothing is emitted.
    if (!script)
        return;
    // Every script leaving the tab set carries this module's slot, whichever tab made it.
    script->CM_Number = slot;
    // The tab's add_info is nested unchanged inside the tab set's record, together with the index
    // of the page shown when asking; script_has_result expects this record back as waiter.
    const T_WaiterWidget outer{this, add_info, static_cast<uint8_t>(ui->cm_tab_widget->currentIndex())};
    emit has_script_request(name, script, this, QVariant::fromValue(outer));
}

void T_CommModuleWidget::script_has_result(const QString& unit, T_MeterScript& script, QWidget*, QVariant waiter)
{
    // canConvert accepts any variant that QVariant can turn into a T_WaiterWidget, a looser test
    // than the exact userType check in the interfaces tab.
    if (!waiter.canConvert<T_WaiterWidget>()) {
        qDebug() << "Не могу привести ожидающего к T_WaiterWidget";
        return;
    }
    const QVariant own = waiter.value<T_WaiterWidget>().add_info;
    // A tab that put no T_WaiterWidget of its own into add_info cannot be routed, so its result is
    // dropped silently.
    if (!own.canConvert<T_WaiterWidget>())
        return;
    // A null widget in the inner record also ends the route. Example: the interfaces tab asks with
    // its record naming itself; on the result, qobject_cast to T_CommonCMInterfacesWidget matches
    // at the eighth tab in the list, and that tab receives own.
    if (QWidget* asker = own.value<T_WaiterWidget>().widget)
        cm_module_route_to(asker, unit, script, own, general_widget, autocnct_widget, tcpudp_widget, settings_widget,
                           diagnostic_widget, push_widget, lte_widget, interfaces_widget, fw_upgrade_widget,
                           auto_answer_widget);
}

// ================= help =================

void T_CommModuleWidget::help()
{
    if (!help_handler) {
        qDebug() << "Отсутствует менеджер help";
        return;
    }
    // The shown page index picks the topic directly, so the topic table must list the pages in the
    // form's order.
    const int current = ui->cm_tab_widget->currentIndex();
    // An index past the table's end, or -1 when no page is shown, opens nothing.
    if (current < 0 || current >= static_cast<int>(std::size(cm_module_help_topics)))
        return;
    // A nullopt entry opens nothing; an empty QString is still passed to open.
    if (const std::optional<QString>& topic = cm_module_help_topics[current])
        help_handler->open(*topic);
}

} // namespace Korvel::GUI
