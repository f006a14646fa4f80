/*
 * Shows one unit's tariff calendars from the shared store on the read page and lets the user ask a
 * new read or cancel one. fill sets the current unit, shows or hides the change buttons for the
 * client kind, redraws the list and the activation date, and applies the unit's state. Afterwards
 * the store's device_updated redraws the page and the parent's unit state switches the buttons,
 * both only for the current unit. The change buttons and the cancel button only emit signals for
 * the current unit.
 */
#include "pages/calendar/t_calendarreadwidget.h"

#include "common/gui_constants.h"
#include "pages/calendar/t_calendarkeeper.h"
#include "ui_t_calendarreadwidget.h"

#include <QDate>
#include <QDebug>
#include <QIcon>
#include <QStringList>

namespace Korvel::GUI {

namespace {

const std::wstring calr_log_pref = L"Календарь чтения";
// The hidden plot's scales; the page keeps them for it.
const QStringList scales_labels{"1 минута", "2 минуты", "15 минут", "30 минут", "60 минут"};
// An index into scales_labels: 3 selects "30 минут".
constexpr int default_scale = 3;

} // namespace

T_CalendarReadWidget::T_CalendarReadWidget(QWidget* parent, Korvel::System::TLog* parent_log,
                                           T_CalendarKeeper* keeper)
    : QWidget(parent)
    , form(std::make_unique<Ui::T_CalendarWidget>())
    , log(std::make_shared<Korvel::System::TLog>(parent_log, calr_log_pref))
    , keeper(keeper)
{
    form->setupUi(this);
    form->date_edit->setDate(QDate::currentDate());
    form->scale_combo_box->addItems(scales_labels);
    form->scale_combo_box->setCurrentIndex(default_scale);
    const QIcon icon(settings_icon_path);
    form->ch_schedule_button->setIcon(icon);
    form->ch_date_button->setIcon(icon);

    connect(form->ch_date_button, &QPushButton::clicked, this, &T_CalendarReadWidget::whant_changed);
    connect(form->ch_schedule_button, &QPushButton::clicked, this, &T_CalendarReadWidget::whant_changed);
    connect(form->update_button, &QPushButton::clicked, this, &T_CalendarReadWidget::update_button_clicked);
    connect(form->cancel_button, &QPushButton::clicked, this, &T_CalendarReadWidget::cancel_button_clicked);
    // Without a store, update presses do nothing and no redraws arrive.
    if (keeper)
        connect(keeper, &T_CalendarKeeper::device_updated, this, &T_CalendarReadWidget::device_updated);
    // The parent's signal is connected by name and brings states of every unit; unit_has_state
    // drops those of other units.
    connect_parent_signal(parent, SIGNAL(unit_has_state(QString, Korvel::GUI::E_UnitState)), this,
                          SLOT(unit_has_state(QString, Korvel::GUI::E_UnitState)));
    form->save_button->hide();
    form->graph_settings_group_box->hide();
    // No unit to read or cancel for until the first fill.
    form->update_button->setEnabled(false);
    form->cancel_button->setEnabled(false);
}

T_CalendarReadWidget::~T_CalendarReadWidget()
{
    qDebug() << "in cal red dtror";
}

// The list is drawn from the store on every fill: the store may have dropped the unit's data meanwhile (a
// reconnection), and the client kind may have changed with it.
void T_CalendarReadWidget::fill(const QString& unit, E_UnitState state, E_Type_of_Clients client)
{
    current_unit = unit;
    set_configurator_widgets(client == C_TOC_Configurator);
    fill_widget(unit);
    // This must follow the assignment of current_unit, or unit_has_state would drop the state as
    // another unit's.
    unit_has_state(unit, state);
}

void T_CalendarReadWidget::fill_widget(const QString& unit)
{
    // An empty unit leaves the list and both dates as they were.
    if (unit.isEmpty())
        return;
    form->date_edit->setDate(QDate::currentDate());
    if (!keeper)
        return;
    // With clear the list is emptied before the rows are appended, so a redraw does not repeat
    // rows.
    keeper->fill_widget(unit, form->tariff_list, true);
    form->activate_date_edit->setText(keeper->get_act_date(unit, true));
}

void T_CalendarReadWidget::set_configurator_widgets(bool visible)
{
    form->ch_schedule_button->setVisible(visible);
    form->ch_date_button->setVisible(visible);
}

void T_CalendarReadWidget::device_updated(QString unit)
{
    // Data of other units is ignored; the page shows one unit at a time.
    if (unit == current_unit)
        fill_widget(unit);
}

void T_CalendarReadWidget::update_button_clicked()
{
    if (keeper)
        keeper->update(current_unit, this);
}

void T_CalendarReadWidget::cancel_button_clicked()
{
    // The cancel goes out for the current unit only; the page stops nothing itself.
    emit cancel_has_state(current_unit, true, this);
}

void T_CalendarReadWidget::whant_changed()
{
    emit whant_to_be_changed(current_unit);
}

void T_CalendarReadWidget::unit_has_state(QString unit, E_UnitState state)
{
    if (unit != current_unit)
        return;
    // While a script runs only cancel is enabled, otherwise only update, so no second read is
    // asked during one.
    form->cancel_button->setEnabled(state == C_UnitState_Script);
    form->update_button->setEnabled(state != C_UnitState_Script);
}

void T_CalendarReadWidget::cancel_has_result(const QString&, bool)
{
    // Only logs the cancel; the buttons change with the next unit state.
    qDebug() << "Скрипт был отменен у календаря чтения";
}

} // namespace Korvel::GUI
