/*
 * A communication module's diagnostics tab, holding one T_CMDiagnosticWidget per SIM tab. fill and
 * unit_has_state record each unit's state in units_states, and the stored state of the current
 * unit drives the update and cancel buttons. A page's request passes through script_requested,
 * which wraps the page's own record in a T_WaiterWidget naming this container and the current tab,
 * then re-emits it. script_has_result unwraps that record, hands the script to the page that asked
 * and redraws the view when the result concerns what is on show.
 */
#include "pages/modules/t_cmdiagnosticcommonwidget.h"

#include "pages/modules/t_cm_settings.h"
#include "pages/modules/t_cmdiagnosticwidget.h"
#include "ui_t_cmdiagnosticcommonwidget.h"

#include <QDebug>
#include <QLayout>

namespace Korvel::GUI {

using Korvel::Elmeter::T_MeterScript;

namespace {

const std::wstring cm_diag_common_log_pref = L"GSM_Diagnostic";

} // namespace

T_CMDiagnosticCommonWidget::T_CMDiagnosticCommonWidget(QWidget* parent, Korvel::System::TLog* parent_log)
    : QWidget(parent)
    , ui(std::make_unique<Ui::T_CMDiagnosticCommonWidget>())
    , log(std::make_shared<Korvel::System::TLog>(parent_log, cm_diag_common_log_pref))
{
    ui->setupUi(this);
    // The pages get the parent's log, not this widget's own log; their numbers 1 and 2 choose
    // which SIM's fields each page reads.
    sim_1_page = new T_CMDiagnosticWidget(ui->sim_1_tab, parent_log, 1);
    ui->sim_1_tab->layout()->addWidget(sim_1_page);
    sim_2_page = new T_CMDiagnosticWidget(ui->sim_2_tab, parent_log, 2);
    ui->sim_2_tab->layout()->addWidget(sim_2_page);
    // Only SIM 1 is offered.
    ui->diagnostic_tab_widget->setTabVisible(1, false);
    connect(ui->diagnostic_tab_widget, &QTabWidget::currentChanged, this,
            &T_CMDiagnosticCommonWidget::current_tab_changed);
    connect(ui->update_button, &QPushButton::clicked, this, &T_CMDiagnosticCommonWidget::update_button_clicked);
    connect(ui->cancel_button, &QPushButton::clicked, this, &T_CMDiagnosticCommonWidget::cancel_button_clicked);
    // Every page request is routed through script_requested so that it leaves this widget wrapped
    // in this widget's record.
    for (T_CMDiagnosticWidget* page : {sim_1_page, sim_2_page})
        connect(page, &T_CMDiagnosticWidget::has_script_request, this, &T_CMDiagnosticCommonWidget::script_requested);
    // The parent's unit state reports keep units_states and the buttons up to date between fills.
    connect_parent_signal(parent, SIGNAL(unit_has_state(QString, Korvel::GUI::E_UnitState)), this,
                          SLOT(unit_has_state(QString, Korvel::GUI::E_UnitState)));
}

T_CMDiagnosticCommonWidget::~T_CMDiagnosticCommonWidget() = default;

T_CMDiagnosticWidget* T_CMDiagnosticCommonWidget::page_of(int index) const
{
    // The indices follow the tab order: 0 is SIM 1 and 1 is SIM 2; -1, when no tab is current,
    // gives null.
    switch (index) {
    case 0: return sim_1_page;
    case 1: return sim_2_page;
    default: return nullptr;
    }
}

// ================= units =================

void T_CMDiagnosticCommonWidget::fill(const QString& unit, E_UnitState state)
{
    // Stored before the unit check, so a repeated fill for the same unit still updates the
    // buttons.
    units_states.insert(unit, state);
    qDebug() << "T_CMDiagnosticCommonWidget размер контейнера состяоний " << units_states.size();
    // The pages are told of a unit only when it changes; their add_unit keeps any record they
    // already hold.
    if (unit != cur_unit) {
        cur_unit = unit;
        add_unit(unit);
    }
    fill_current_widget();
}

void T_CMDiagnosticCommonWidget::add_unit(const QString& unit)
{
    sim_1_page->add_unit(unit);
    sim_2_page->add_unit(unit);
}

// The states and the current unit stay: the frame still reports the unit.
void T_CMDiagnosticCommonWidget::rm_unit(const QString& unit)
{
    sim_1_page->rm_unit(unit);
    sim_2_page->rm_unit(unit);
}

// A unit whose state was never reported may be read.
void T_CMDiagnosticCommonWidget::fill_current_widget()
{
    if (T_CMDiagnosticWidget* page = page_of(ui->diagnostic_tab_widget->currentIndex()))
        page->fill(cur_unit);
    // With C_UnitState_Script the update button is disabled and cancel is enabled; any other state
    // does the opposite.
    set_doing_script_buttons_mode(units_states.value(cur_unit, C_UnitState_None) == C_UnitState_Script);
}

void T_CMDiagnosticCommonWidget::set_doing_script_buttons_mode(bool is_doing)
{
    ui->cancel_button->setEnabled(is_doing);
    ui->update_button->setEnabled(!is_doing);
}

void T_CMDiagnosticCommonWidget::unit_has_state(QString name, E_UnitState state)
{
    units_states.insert(name, state);
    // States of other units are only stored, to be applied when one of them becomes current.
    if (name == cur_unit)
        set_doing_script_buttons_mode(state == C_UnitState_Script);
}

void T_CMDiagnosticCommonWidget::current_tab_changed(int)
{
    fill_current_widget();
}

// ================= buttons =================

void T_CMDiagnosticCommonWidget::update_button_clicked()
{
    // When no tab is current, page_of gives null and nothing is read.
    if (T_CMDiagnosticWidget* page = page_of(ui->diagnostic_tab_widget->currentIndex()))
        page->update();
}

void T_CMDiagnosticCommonWidget::update()
{
    update_button_clicked();
}

void T_CMDiagnosticCommonWidget::cancel_button_clicked()
{
    // Only the request leaves here; the page data is untouched.
    emit cancel_has_state(cur_unit, true, this);
}

// ================= scripts =================

void T_CMDiagnosticCommonWidget::script_requested(const QString& name, T_MeterScript* script, QWidget* waiter,
                                                  QVariant type)
{
    // A request without a waiter is dropped and never leaves this widget.
    if (!waiter)
        return;
    // The page's own record travels as add_info, and the tab index is kept so the result can later
    // be matched to the tab on show; a request from the SIM 1 tab carries index 0.
    const T_WaiterWidget outer{this, type, static_cast<uint8_t>(ui->diagnostic_tab_widget->currentIndex())};
    emit has_script_request(name, script, this, QVariant::fromValue(outer));
}

// The page that asked stores the result; it is shown when it is for the unit and tab on show.
void T_CMDiagnosticCommonWidget::script_has_result(const QString& unit, T_MeterScript& script, QWidget*,
                                                   QVariant waiter)
{
    const std::optional<T_WaiterWidget> outer = cm_sim_container_record(script, waiter);
    if (!outer)
        return;
    // qobject_cast gives null for a widget that is not a diagnostics page, and the result is then
    // handed to no page.
    if (auto* page = qobject_cast<T_CMDiagnosticWidget*>(outer->add_info.value<T_WaiterWidget>().widget))
        page->script_has_result(unit, script, page);
    // index is stored as uint8_t and read as int8_t to be compared with currentIndex(); for
    // example 1 matches the SIM 2 tab.
    if (unit == cur_unit && static_cast<int8_t>(outer->index) == ui->diagnostic_tab_widget->currentIndex())
        fill_current_widget();
}

void T_CMDiagnosticCommonWidget::cancel_has_result(const QString&, bool) {}

} // namespace Korvel::GUI
