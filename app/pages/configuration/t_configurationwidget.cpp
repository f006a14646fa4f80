/*
 * Hosts six configuration pages in a tab widget (load, limit, profiles, interfaces, Ethernet and
 * other objects) and sends work to them by tab index. with_page maps an index to its page object
 * and runs a generic action on it, so fill, update, write, add_unit, rm_unit and cancel calls
 * share one switch. Script requests from the pages arrive at script_requested, are wrapped in a
 * T_WaiterWidget naming this widget and the shown tab, and go up; script_has_result unwraps the
 * inner record to find the asking page. The update, write and cancel buttons follow the recorded
 * state of the shown unit.
 */
#include "pages/configuration/t_configurationwidget.h"

#include "common/t_commonfcns.h"
#include "common/t_helphandler.h"
#include "pages/configuration/t_limitwidget.h"
#include "pages/configuration/t_loadwritewidget.h"
#include "pages/configuration/t_otherwritewidget.h"
#include "pages/configuration/t_profilewritewidget.h"
#include "pages/interfaces/t_commoninterfaceswidget.h"
#include "pages/interfaces/t_ethernetwidget.h"
#include "ui_t_configurationwidget.h"

#include <QDebug>

#include <type_traits>

namespace Korvel::GUI {

using Korvel::Elmeter::T_MeterScript;

namespace {

const QString config_msg_title = QStringLiteral("Сообщение");
const QString config_no_unit_data_msg_txt = QStringLiteral("Требуется сначала обновить данные");
// By tab; the other-objects tab opens the help at its start.
const QString help_keys[] = {QStringLiteral("Load"),       QStringLiteral("Quality"),  QStringLiteral("Profile_write"),
                             QStringLiteral("Interfaces"), QStringLiteral("Ethernet"), QString()};
// Must equal the number of pages and of help keys: place_pages and help index those arrays up to
// this count.
constexpr int tab_count = 6;

} // namespace

T_ConfigurationWidget::T_ConfigurationWidget(QWidget* parent, Korvel::System::TLog* log, T_ProfileKeeper* keeper,
                                             T_InterfacesKeeper* interfaces_keeper, T_HelpHandler* help_handler)
    : QWidget(parent)
    , ui(std::make_unique<Ui::T_ConfigurationWidget>())
    , help_handler(help_handler)
{
    ui->setupUi(this);
    // The pages must exist before connect_signals, which connects to their signals.
    place_pages(log, keeper, interfaces_keeper);
    connect_signals(parent);
    // The other-objects tab starts disabled, and this widget never enables it again.
    ui->configuration_tab_widget->setTabEnabled(C_CfgTab_Other, false);
}

T_ConfigurationWidget::~T_ConfigurationWidget() = default;

void T_ConfigurationWidget::place_pages(Korvel::System::TLog* log, T_ProfileKeeper* keeper,
                                        T_InterfacesKeeper* interfaces_keeper)
{
    load = new T_LoadWriteWidget(this, help_handler);
    limit = new T_LimitWidget(this, help_handler);
    profiles = new T_ProfileWriteWidget(this, log, keeper, help_handler);
    interfaces = new T_CommonInterfacesWidget(this, log, interfaces_keeper, help_handler, C_DevType_Meter);
    ethernet = new T_EthernetWidget(this, help_handler, C_DevType_Meter);
    other = new T_OtherWriteWidget(this);
    // pages[i] goes into tab i, so this order must match the tab order and the C_CfgTab values
    // that with_page switches on.
    QWidget* const pages[] = {load, limit, profiles, interfaces, ethernet, other};
    for (int i = 0; i < tab_count; ++i)
        ui->configuration_tab_widget->widget(i)->layout()->addWidget(pages[i]);
}

void T_ConfigurationWidget::connect_signals(QWidget* parent)
{
    connect(ui->configuration_tab_widget, &QTabWidget::currentChanged, this,
            &T_ConfigurationWidget::current_tab_changed);
    connect(ui->update_button, &QPushButton::clicked, this, &T_ConfigurationWidget::update_button_clicked);
    connect(ui->write_button, &QPushButton::clicked, this, &T_ConfigurationWidget::write_button_clicked);
    connect(ui->cancel_button, &QPushButton::clicked, this, &T_ConfigurationWidget::cancel_button_clicked);
    // The profile-capture page asks through the profile store, not through here.
    connect(load, &T_LoadWriteWidget::has_script_request, this, &T_ConfigurationWidget::script_requested);
    connect(limit, &T_LimitWidget::has_script_request, this, &T_ConfigurationWidget::script_requested);
    connect(ethernet, &T_EthernetWidget::has_script_request, this, &T_ConfigurationWidget::script_requested);
    connect(interfaces, &T_CommonInterfacesWidget::has_script_request, this,
            &T_ConfigurationWidget::script_requested);
    connect(other, &T_OtherWriteWidget::has_script_request, this, &T_ConfigurationWidget::script_requested);
    connect_parent_signal(parent, SIGNAL(unit_has_state(QString, Korvel::GUI::E_UnitState)), this,
                          SLOT(unit_has_state(QString, Korvel::GUI::E_UnitState)));
    // need_connection is forwarded signal to signal.
    connect(interfaces, &T_CommonInterfacesWidget::need_connection, this, &T_ConfigurationWidget::need_connection);
}

template <class F>
void T_ConfigurationWidget::with_page(int index, F&& action)
{
    // An index with no case, such as -1 when the tab widget has no current tab, runs nothing.
    switch (index) {
    case C_CfgTab_Load:
        action(*load);
        break;
    case C_CfgTab_Limit:
        action(*limit);
        break;
    case C_CfgTab_Profiles:
        action(*profiles);
        break;
    case C_CfgTab_Interfaces:
        action(*interfaces);
        break;
    case C_CfgTab_Ethernet:
        action(*ethernet);
        break;
    case C_CfgTab_Other:
        action(*other);
        break;
    default:
        break;
    }
}

template <class F>
void T_ConfigurationWidget::for_each_page(F&& action)
{
    // Each of the six pages gets the action once; the order differs from the tab order only in
    // that profiles comes before limit.
    for (const int index : {C_CfgTab_Load, C_CfgTab_Profiles, C_CfgTab_Limit, C_CfgTab_Interfaces, C_CfgTab_Ethernet,
                            C_CfgTab_Other})
        with_page(index, action);
}

// ---------------------------------------------------------------------------------------------------------
// Units and their state

E_UnitState T_ConfigurationWidget::state_of(const QString& unit) const
{
    // A unit never reported counts as C_UnitState_None, the idle mode for the buttons.
    return unit_states.value(unit, C_UnitState_None);
}

void T_ConfigurationWidget::fill(const QString& unit, E_UnitState state, E_Type_of_Clients, E_Protocols protocol,
                                 E_MeterPhase)
{
    unit_states[unit] = state;
    // The protocol is taken only when the shown unit changes; a later fill for the same unit keeps
    // the protocol it had.
    if (unit != current_unit) {
        current_unit = unit;
        current_protocol = protocol;
    }
    fill_current_page();
}

void T_ConfigurationWidget::current_tab_changed(int)
{
    fill_current_page();
}

void T_ConfigurationWidget::fill_current_page()
{
    const int index = ui->configuration_tab_widget->currentIndex();
    // Guards the tab index before a page is looked up.
    if (index < 0 || index >= tab_count)
        return;
    const E_UnitState state = state_of(current_unit);
    with_page(index, [this, state](auto& page) {
        // with_page instantiates the lambda for each page type; only the profiles page takes the
        // protocol, chosen at compile time.
        if constexpr (std::is_same_v<std::decay_t<decltype(page)>, T_ProfileWriteWidget>)
            page.fill(current_unit, state, current_protocol);
        else
            page.fill(current_unit, state);
    });
    set_doing_script_buttons_mode(state == C_UnitState_Script);
}

void T_ConfigurationWidget::set_doing_script_buttons_mode(bool is_doing)
{
    ui->cancel_button->setEnabled(is_doing);
    ui->update_button->setEnabled(!is_doing);
    ui->write_button->setEnabled(!is_doing);
}

void T_ConfigurationWidget::unit_has_state(QString name, E_UnitState state)
{
    unit_states[name] = state;
    // States of other units are only recorded; the buttons follow the shown unit.
    if (name == current_unit)
        set_doing_script_buttons_mode(state == C_UnitState_Script);
}

void T_ConfigurationWidget::add_unit(const QString& unit)
{
    for_each_page([&unit](auto& page) { page.add_unit(unit); });
}

void T_ConfigurationWidget::rm_unit(const QString& unit)
{
    // Every page drops the unit, not only the one shown.
    for_each_page([&unit](auto& page) { page.rm_unit(unit); });
    qDebug() << "in config write rm unit";
}

// A cancel on another unit must not free the buttons of a unit whose script still runs: they follow the shown
// unit's recorded state.
void T_ConfigurationWidget::cancel_has_result(const QString& unit, bool state)
{
    qDebug() << "Скрипт был отменен у виджета конфигурации";
    set_doing_script_buttons_mode(state_of(current_unit) == C_UnitState_Script);
    // Every page hears the cancel, whichever page made the request.
    for_each_page([&unit, state](auto& page) { page.cancel_has_result(unit, state); });
}

// ---------------------------------------------------------------------------------------------------------
// Buttons

void T_ConfigurationWidget::update_button_clicked()
{
    // Update goes only to the page on the shown tab.
    with_page(ui->configuration_tab_widget->currentIndex(), [](auto& page) { page.update(); });
}

void T_ConfigurationWidget::write_button_clicked()
{
    with_page(ui->configuration_tab_widget->currentIndex(), [](auto& page) {
        // A page with no data yet, e.g. before its first update, is not written, and the user is
        // told to update first.
        if (page.has_unit_data())
            page.write();
        else
            T_CommonFcns::exec_msg(config_msg_title, config_no_unit_data_msg_txt);
    });
}

void T_ConfigurationWidget::cancel_button_clicked()
{
    emit cancel_has_state(current_unit, true, this);
}

// ---------------------------------------------------------------------------------------------------------
// Requests and results

// The page is named only inside its own record, which goes into this page's record with the tab shown.
void T_ConfigurationWidget::script_requested(const QString& unit, T_MeterScript* script, QWidget* waiter,
                                             QVariant add_info)
{
    // A request that names no asker is dropped.
    if (waiter == nullptr)
        return;
    // add_info holds the page's own record. A page that sends no T_WaiterWidget of its own gets no
    // result back, because script_has_result needs one nested inside.
    const T_WaiterWidget own{this, add_info, static_cast<uint8_t>(ui->configuration_tab_widget->currentIndex())};
    emit has_script_request(unit, script, this, QVariant::fromValue(own));
}

// The result goes to the page named in the inner record, whichever tab is shown.
void T_ConfigurationWidget::script_has_result(const QString& unit, T_MeterScript& script, QWidget*,
                                              QVariant add_info)
{
    // Both layers must be present: this widget's record, and the page's record inside it.
    if (!add_info.canConvert<T_WaiterWidget>()
        || !add_info.value<T_WaiterWidget>().add_info.canConvert<T_WaiterWidget>()) {
        qDebug() << "Не могу привести поле к T_WaiterWidget";
        return;
    }
    const QVariant page_info = add_info.value<T_WaiterWidget>().add_info;
    QWidget* asker = page_info.value<T_WaiterWidget>().widget;
    // Load, limit and other get only the script; interfaces and Ethernet also get their own record
    // back. A widget of any other type, the profiles page included, gets nothing.
    if (auto* page = qobject_cast<T_LoadWriteWidget*>(asker))
        page->script_has_result(unit, script, page);
    else if (auto* page = qobject_cast<T_LimitWidget*>(asker))
        page->script_has_result(unit, script, page);
    else if (auto* page = qobject_cast<T_CommonInterfacesWidget*>(asker))
        page->script_has_result(unit, script, page, page_info);
    else if (auto* page = qobject_cast<T_EthernetWidget*>(asker))
        page->script_has_result(unit, script, page, page_info);
    else if (auto* page = qobject_cast<T_OtherWriteWidget*>(asker))
        page->script_has_result(unit, script, page);
}

// ---------------------------------------------------------------------------------------------------------
// Tabs and help

void T_ConfigurationWidget::set_current_profile(const QString& unit, const QString& profile, E_ConfigTab tab)
{
    set_current_tab(tab);
    // The profile is set even when the tab is out of range and the shown tab stays as it was.
    profiles->set_current_profile(unit, profile);
}

void T_ConfigurationWidget::set_current_tab(E_ConfigTab tab)
{
    // Checked against the tab widget's own count, so an E_ConfigTab value with no tab changes
    // nothing.
    if (tab >= 0 && tab < ui->configuration_tab_widget->count())
        ui->configuration_tab_widget->setCurrentIndex(tab);
}

void T_ConfigurationWidget::help()
{
    if (help_handler == nullptr) {
        qDebug() << "Отсутствует менеджер help";
        return;
    }
    const int index = ui->configuration_tab_widget->currentIndex();
    // The index is checked against tab_count, the size of help_keys.
    if (index >= 0 && index < tab_count)
        help_handler->open(help_keys[index]);
}

} // namespace Korvel::GUI
