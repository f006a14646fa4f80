/*
 * Shows LTE diagnostics for the current unit, with a monitoring record per unit kept by add_unit
 * and rm_unit. fill makes a unit current and redraw clears every line edit; no script is built
 * here, so update and write request nothing and only cancel sends a signal.
 */
#include "pages/modules/t_ltewidget.h"

#include "ui_t_ltewidget.h"

#include <QDebug>
#include <QLineEdit>

#include <initializer_list>

namespace Korvel::GUI {

using Korvel::Elmeter::T_MeterScript;

namespace {

const std::wstring lte_log_pref = L"LTE диагностика";

} // namespace

T_LTEWidget::T_LTEWidget(QWidget* parent, Korvel::System::TLog* parent_log)
    : QWidget(parent)
    , ui(std::make_unique<Ui::T_LTEWidget>())
    , log(std::make_shared<Korvel::System::TLog>(parent_log, lte_log_pref))
{
    ui->setupUi(this);
    connect(ui->update_button, &QPushButton::clicked, this, &T_LTEWidget::update_button_clicked);
    connect(ui->cancel_button, &QPushButton::clicked, this, &T_LTEWidget::cancel_button_clicked);
    connect(ui->write_button, &QPushButton::clicked, this, &T_LTEWidget::write_button_clicked);
    // Nothing delivers these values yet.
    for (QWidget* row : std::initializer_list<QWidget*>{
             ui->rsrp_label, ui->rsrp_signal_quality_edit, ui->signal_to_noise_ratio_label,
             ui->signal_to_noise_ratio_edit, ui->coverage_enhancement_label, ui->coverage_enhancement_edit,
             ui->network_parameters_group, ui->rx_levels_group})
        row->hide();
}

T_LTEWidget::~T_LTEWidget() = default;

void T_LTEWidget::add_unit(const QString& unit)
{
    // A unit added twice keeps its first record.
    if (!units_monitorings.contains(unit))
        units_monitorings.insert(unit, T_LTEMonitorings{});
}

void T_LTEWidget::rm_unit(const QString& unit)
{
    units_monitorings.remove(unit);
}

void T_LTEWidget::fill(const QString& unit, E_UnitState)
{
    cur_unit = unit;
    // fill adds the unit itself, so a unit that was never added still gets a record.
    add_unit(unit);
    redraw();
}

void T_LTEWidget::script_has_result(const QString& unit, T_MeterScript& script, QWidget*, QVariant)
{
    // A failed script leaves the fields as they were.
    if (!script.Result) {
        qDebug() << "Результаты скрипта не вывожу - т.к. он завершился полным обломом";
        return;
    }
    if (unit == cur_unit)
        redraw();
}

void T_LTEWidget::cancel_has_result(const QString&, bool)
{
    qDebug() << "Скрипт был отменен у LTE диагностики";
}

// No value is delivered: every field stays empty.
void T_LTEWidget::redraw()
{
    // findChildren searches the whole tree, so the edits of the hidden rows are cleared as well.
    for (QLineEdit* field : ui->lte_scroll_contents->findChildren<QLineEdit*>())
        field->clear();
}

void T_LTEWidget::update_button_clicked()
{
    // It only logs; no script is requested.
    qDebug() << "Нажата кнопка обновить модули";
}

// Sends nothing: no command carries these values yet.
void T_LTEWidget::write_button_clicked() {}

void T_LTEWidget::cancel_button_clicked()
{
    // The cancel is sent for the current unit, which is empty before the first fill.
    emit cancel_has_state(cur_unit, true, this);
}

void T_LTEWidget::set_doing_script_buttons_mode(bool is_doing)
{
    // Only cancel is usable while a script runs; update and write are usable only when none runs.
    ui->cancel_button->setEnabled(is_doing);
    ui->update_button->setEnabled(!is_doing);
    ui->write_button->setEnabled(!is_doing);
}

} // namespace Korvel::GUI
