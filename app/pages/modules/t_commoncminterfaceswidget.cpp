/*
 * Places one T_InterfacesWidget page, bound to port 2, in a tab of the communication module and
 * passes scripts, states and button presses between it and the module's tab set. The page's
 * requests are wrapped in a T_WaiterWidget naming this widget, the page's record and the shown tab
 * index. script_has_result unwraps results and gives them back to the page, then redraws the tab
 * when it still shows the same unit and tab. Unit states are kept in units_states, filled both by
 * fill and by the parent's unit_has_state, and they drive the update and cancel buttons.
 */
#include "pages/modules/t_commoncminterfaceswidget.h"

#include "pages/interfaces/t_interfaceswidget.h"
#include "ui_t_commoncminterfaceswidget.h"

#include <QDebug>
#include <QLayout>
#include <QTabBar>

namespace Korvel::GUI {

using Korvel::Elmeter::T_MeterScript;

namespace {

const std::wstring cm_interfaces_log_pref = L"Интерфейсы";
// The module's port settings live on its port 2.
constexpr uint8_t cm_interfaces_port = 2;

} // namespace

// The help handler is accepted but not kept.
T_CommonCMInterfacesWidget::T_CommonCMInterfacesWidget(QWidget* parent, Korvel::System::TLog* parent_log,
                                                       T_HelpHandler*)
    : QWidget(parent)
    , ui(std::make_unique<Ui::T_CommonCMInterfacesWidget>())
    , log(std::make_shared<Korvel::System::TLog>(parent_log, cm_interfaces_log_pref))
{
    ui->setupUi(this);
    interfaces_page = new T_InterfacesWidget(ui->interface_tab, nullptr, cm_interfaces_port, C_DevType_CM);
    // interface_tab must already have a layout for the page to be placed in it.
    ui->interface_tab->layout()->addWidget(interfaces_page);
    connect(ui->update_button, &QPushButton::clicked, this, &T_CommonCMInterfacesWidget::update_button_clicked);
    connect(ui->cancel_button, &QPushButton::clicked, this, &T_CommonCMInterfacesWidget::cancel_button_clicked);
    connect(ui->cm_interfaces_tab_widget, &QTabWidget::currentChanged, this,
            &T_CommonCMInterfacesWidget::current_tab_changed);
    // The page's requests pass through script_requested, so they are wrapped before they reach the
    // module's tab set.
    connect(interfaces_page, &T_InterfacesWidget::has_script_request, this,
            &T_CommonCMInterfacesWidget::script_requested);
    connect(interfaces_page, &T_InterfacesWidget::need_connection, this, &T_CommonCMInterfacesWidget::need_connection);
    connect_parent_signal(parent, SIGNAL(unit_has_state(QString, Korvel::GUI::E_UnitState)), this,
                          SLOT(unit_has_state(QString, Korvel::GUI::E_UnitState)));
    ui->cm_interfaces_tab_widget->tabBar()->hide();
    // Until a state arrives, the unit counts as idle: update is enabled and cancel is disabled.
    set_buttons(C_UnitState_None);
}

T_CommonCMInterfacesWidget::~T_CommonCMInterfacesWidget() = default;

// ================= units =================

void T_CommonCMInterfacesWidget::fill(const QString& unit, E_UnitState state)
{
    // The state is recorded before the unit switch, so fill_current_tab reads the new state.
    units_states.insert(unit, state);
    // add_unit of this widget does nothing, so a unit reaches the page only when it first becomes
    // current here.
    if (unit != cur_unit) {
        cur_unit = unit;
        interfaces_page->add_unit(unit);
    }
    fill_current_tab();
}

void T_CommonCMInterfacesWidget::add_unit(const QString&) {}

// The tab's own record of the unit's state stays: the frame still reports it.
void T_CommonCMInterfacesWidget::rm_unit(const QString& unit)
{
    interfaces_page->rm_unit(unit);
}

E_UnitState T_CommonCMInterfacesWidget::state_of(const QString& unit) const
{
    return units_states.value(unit, C_UnitState_None);
}

void T_CommonCMInterfacesWidget::fill_current_tab()
{
    const E_UnitState state = state_of(cur_unit);
    // Only the interfaces page has content to fill; on any other tab only the buttons change.
    if (ui->cm_interfaces_tab_widget->currentIndex() == interface_tab_index)
        interfaces_page->fill(cur_unit, state);
    set_buttons(state);
}

// Read while the unit is not busy, cancel while it is.
void T_CommonCMInterfacesWidget::set_buttons(E_UnitState state)
{
    ui->cancel_button->setEnabled(state == C_UnitState_Script);
    ui->update_button->setEnabled(state != C_UnitState_Script);
}

void T_CommonCMInterfacesWidget::unit_has_state(QString name, E_UnitState state)
{
    units_states.insert(name, state);
    // States of other units are stored and take effect when that unit is filled.
    if (name == cur_unit)
        set_buttons(state);
}

void T_CommonCMInterfacesWidget::current_tab_changed(int)
{
    fill_current_tab();
}

// ================= buttons =================

void T_CommonCMInterfacesWidget::update_button_clicked()
{
    // Update asks the page for a read only while its tab is shown.
    if (ui->cm_interfaces_tab_widget->currentIndex() == interface_tab_index)
        interfaces_page->update();
}

void T_CommonCMInterfacesWidget::cancel_button_clicked()
{
    // The cancel applies to cur_unit; the module's tab set forwards it upward through relay.
    emit cancel_has_state(cur_unit, true, this);
}

// ================= scripts =================

// The module's number is set by the module's tab set on the way.
void T_CommonCMInterfacesWidget::script_requested(const QString& name, T_MeterScript* script, QWidget* waiter,
                                                  QVariant type)
{
    // A request without a waiter is dropped.
    if (!waiter)
        return;
    // The page's own record is nested unchanged; the index is compared again when the result
    // arrives.
    const T_WaiterWidget outer{this, type, static_cast<uint8_t>(ui->cm_interfaces_tab_widget->currentIndex())};
    emit has_script_request(name, script, this, QVariant::fromValue(outer));
}

// The page that asked gets the result with its own record back; the tab is drawn again only when it still
// shows that unit and tab.
void T_CommonCMInterfacesWidget::script_has_result(const QString& unit, T_MeterScript& script, QWidget*,
                                                   QVariant waiter)
{
    // A failed script neither reaches the page nor redraws the tab.
    if (!script.Result) {
        qDebug() << "Результаты скрипта не вывожу - т.к. он завершился полным обломом";
        return;
    }
    // Only a variant holding exactly a T_WaiterWidget passes this test.
    if (waiter.userType() != qMetaTypeId<T_WaiterWidget>()) {
        qDebug() << "Не могу привести ожидающего к T_WaiterWidget";
        return;
    }
    const auto outer = waiter.value<T_WaiterWidget>();
    // add_info is the page's own record; when it names a T_InterfacesWidget, that page gets the
    // result together with the record.
    if (outer.add_info.userType() == qMetaTypeId<T_WaiterWidget>()) {
        if (auto* page = qobject_cast<T_InterfacesWidget*>(outer.add_info.value<T_WaiterWidget>().widget))
            page->script_has_result(unit, script, page, outer.add_info);
    }
    // Example: a result for unit A while unit B is shown still reaches the page, but the tab is
    // not redrawn.
    if (unit == cur_unit && outer.index == ui->cm_interfaces_tab_widget->currentIndex())
        fill_current_tab();
}

void T_CommonCMInterfacesWidget::cancel_has_result(const QString&, bool)
{
    // The outcome of the cancel is only logged; the buttons follow the next unit_has_state.
    qDebug() << "Скрипт был отменен у общего виджета интерфейсов";
}

} // namespace Korvel::GUI
