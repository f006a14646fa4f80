/*
 * Edits one COSEM date-time that may hold wildcard codes. The date and the time each have two
 * views: a check box that switches to a plain date or time edit, or a group of combos where each
 * field is a number or a wildcard. In the year, month and day combos, row 0 marks a value taken
 * from that field's spin box. set_date and set_time load a value into both views. get_date_time
 * reads from whichever view each check box selects, and accept keeps the dialog open while the
 * combos name a day and month that cannot exist.
 */
#include "pages/push/t_pushintervaldialog.h"

#include "ui_t_pushintervaldialog.h"

#include "common/gui_constants.h"
#include "common/t_commonfcns.h"

#include <QPair>
#include <QVector>

#include <algorithm>

namespace Korvel::GUI {

using Korvel::System::TDateTime;

namespace {

// Combo rows: the text and the field value it stands for; "Указанный" takes the spin box's value.
using T_Rows = QVector<QPair<QString, int>>;
// The data of row 0 in the year, month and day combos; date_field swaps it for the spin box's
// value.
constexpr int concrete = -1;

const QString push_interval_dialog_title = QStringLiteral("Редактирование даты и времени");
const T_Rows year_content{{QStringLiteral("Указанный"), concrete}, {QStringLiteral("Любой"), TDateTime::C_AnyYear}};
const T_Rows month_content{{QStringLiteral("Указанный"), concrete},
                           {QStringLiteral("Начало летнего времени"), TDateTime::C_MonthDstBegin},
                           {QStringLiteral("Начало зимнего времени"), TDateTime::C_MonthDstEnd},
                           {QStringLiteral("Любой"), TDateTime::C_AnyByte}};
const T_Rows day_content{{QStringLiteral("Указанный"), concrete},
                         {QStringLiteral("Предпоследний день месяца"), TDateTime::C_DaySecondLast},
                         {QStringLiteral("Последний день месяца"), TDateTime::C_DayLast},
                         {QStringLiteral("Любой"), TDateTime::C_AnyByte}};
const T_Rows day_of_week_content{{QStringLiteral("Любой"), TDateTime::C_AnyByte},
                                 {QStringLiteral("Пн"), 1},
                                 {QStringLiteral("Вт"), 2},
                                 {QStringLiteral("Ср"), 3},
                                 {QStringLiteral("Чт"), 4},
                                 {QStringLiteral("Пт"), 5},
                                 {QStringLiteral("Сб"), 6},
                                 {QStringLiteral("Вс"), 7}};
const QString hour_content = QStringLiteral("Любой");
const QString minute_content = QStringLiteral("Любая");
const QString sec_content = QStringLiteral("Любая");
const QString msec_content = QStringLiteral("Любые");

// The years offered besides a value's own one.
constexpr int first_year = 2000;
// The year spin box's range, widened by set_date to take in a value's own year.
constexpr int last_year = 2099;
// Any leap year: a day and month that no year has are missing in it too.
constexpr int leap_year = 2000;

// Each row's item data is the field value it stands for, which findData and currentData use.
void add_rows(QComboBox* combo, const T_Rows& rows)
{
    for (const auto& [text, value] : rows)
        combo->addItem(text, value);
}

// The "any" row with value any, then the numbers from 0 to last, each standing for itself times scale.
void add_numbers(QComboBox* combo, const QString& any_text, int any, int last, int scale)
{
    // For the hundredths, the any row holds C_AnyMSec and rows 0 to 99 hold 0 to 990 ms, so row
    // "5" stands for 50 ms.
    combo->addItem(any_text, any);
    for (int number = 0; number <= last; ++number)
        combo->addItem(QString::number(number), number * scale);
}

// Selects the row of value; a value no row names is shown as "Указанный" with the value in the spin box.
void show_date_field(QComboBox* combo, QSpinBox* spin, int value)
{
    // Only row 0 holds -1, so any match is a row above 0. For example, month 3 matches no row and
    // is shown as row 0 with 3 in the spin box, while a wildcard month selects its own row.
    const int row = combo->findData(value);
    if (row > 0) {
        combo->setCurrentIndex(row);
        return;
    }
    combo->setCurrentIndex(0);
    spin->setValue(value);
}

int date_field(const QComboBox* combo, const QSpinBox* spin)
{
    const int value = combo->currentData().toInt();
    // Row 0 gives the spin box's number; any other row gives its own code.
    return value == concrete ? spin->value() : value;
}

// The row of value, else the first ("any") row.
void show_row(QComboBox* combo, int value)
{
    // A value no row holds, such as hour 25, is shown as the any row.
    combo->setCurrentIndex(std::max(combo->findData(value), 0));
}

bool is_any_msec(unsigned msec)
{
    // Either code counts as "any hundredths".
    return msec == TDateTime::C_AnyByte || msec == TDateTime::C_AnyMSec;
}

} // namespace

T_PushIntervalDialog::T_PushIntervalDialog(QWidget* parent, TDateTime value)
    : QDialog(parent), form(std::make_unique<Ui::T_PushIntervalDialog>())
{
    form->setupUi(this);
    setModal(true);
    setWindowTitle(push_interval_dialog_title);
    connect(form->concrete_date_check_box, &QCheckBox::toggled, this,
            &T_PushIntervalDialog::concrete_date_check_box_toggled);
    connect(form->concrete_time_check_box, &QCheckBox::toggled, this,
            &T_PushIntervalDialog::concrete_time_check_box_toggled);
    connect(form->year_combo_box, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &T_PushIntervalDialog::year_combo_box_current_changed);
    connect(form->month_combo_box, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &T_PushIntervalDialog::month_combo_box_current_changed);
    connect(form->day_combo_box, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &T_PushIntervalDialog::day_combo_box_current_changed);

    // The combo slots are already connected, so loading rows runs them; set_date later sets every
    // date combo and the spin boxes from the value.
    add_rows(form->year_combo_box, year_content);
    add_rows(form->month_combo_box, month_content);
    add_rows(form->day_combo_box, day_content);
    add_rows(form->day_of_week_combo_box, day_of_week_content);
    add_numbers(form->hour_combo_box, hour_content, TDateTime::C_AnyByte, 23, 1);
    add_numbers(form->minute_combo_box, minute_content, TDateTime::C_AnyByte, 59, 1);
    add_numbers(form->sec_combo_box, sec_content, TDateTime::C_AnyByte, 59, 1);
    add_numbers(form->msec_combo_box, msec_content, TDateTime::C_AnyMSec, 99, 10);

    // Both check boxes start cleared, so a value always opens in the combo view. Clearing an
    // already cleared box emits no toggled, so the date and time edits are hidden by hand.
    form->concrete_date_check_box->setChecked(false);
    form->date_edit->hide();
    set_date(value);
    form->concrete_time_check_box->setChecked(false);
    form->time_edit->hide();
    set_time(value);
    // The hundredths are not edited here, yet a value's hundredths pass through.
    form->msec_combo_box->hide();
    form->msec_label->hide();
}

T_PushIntervalDialog::~T_PushIntervalDialog() = default;

void T_PushIntervalDialog::set_date(const TDateTime& value)
{
    // A past year stays as it is; the empty value (year 0) carries no year and starts at this one.
    const int current_year = QDate::currentDate().year();
    // Only a real year widens the range: a value from year 1995 gives a range of 1995 to 2099.
    const bool own_year = value.Year != TDateTime::C_AnyYear && value.Year != 0;
    const int shown_year = own_year ? value.Year : first_year;
    form->year_spin_box->setRange(std::min(first_year, shown_year), std::max(last_year, shown_year));
    // The spin box starts at this year; show_date_field replaces it only when the year matches no
    // row.
    form->year_spin_box->setValue(current_year);
    show_date_field(form->year_combo_box, form->year_spin_box, value.Year == 0 ? current_year : value.Year);
    show_date_field(form->month_combo_box, form->month_spin_box, value.Month);
    show_date_field(form->day_combo_box, form->day_spin_box, value.Day);
    // After the three combos: the value's own day of week wins over the one their change may have set.
    show_row(form->day_of_week_combo_box, value.DayOfWeek);

    // The date edit shows today unless the value names a full date that exists.
    form->date_edit->setDate(QDate::currentDate());
    // 253 to 255 are the wildcard codes of month and day.
    if (value.Year != TDateTime::C_AnyYear && value.Month < TDateTime::C_MonthDstEnd
        && value.Day < TDateTime::C_DaySecondLast) {
        // An impossible day, such as 31 in month 4, leaves today in place.
        const QDate date(value.Year, value.Month, value.Day);
        if (date.isValid())
            form->date_edit->setDate(date);
    }
}

void T_PushIntervalDialog::set_time(const TDateTime& value)
{
    // The time edit is set only when all four parts are numbers that form a valid time; otherwise
    // it keeps its own default.
    if (value.Hours != TDateTime::C_AnyByte && value.Minutes != TDateTime::C_AnyByte
        && value.Seconds != TDateTime::C_AnyByte && !is_any_msec(value.mSeconds)
        && QTime::isValid(value.Hours, value.Minutes, value.Seconds, value.mSeconds))
        form->time_edit->setTime(QTime(value.Hours, value.Minutes, value.Seconds, value.mSeconds));
    show_row(form->hour_combo_box, value.Hours);
    show_row(form->minute_combo_box, value.Minutes);
    show_row(form->sec_combo_box, value.Seconds);
    // Hundredths are floored to a multiple of 10: 457 ms selects row "45", that is 450; 1000 ms or
    // more is shown as any.
    const bool hundredths = !is_any_msec(value.mSeconds) && value.mSeconds < 1000;
    show_row(form->msec_combo_box, hundredths ? value.mSeconds / 10 * 10 : TDateTime::C_AnyMSec);
}

TDateTime T_PushIntervalDialog::get_date_time() const
{
    TDateTime result;
    if (form->concrete_date_check_box->isChecked()) {
        const QDate date = form->date_edit->date();
        // The day of week comes from the calendar, not from the day-of-week combo.
        result.Year = static_cast<uint16_t>(date.year());
        result.Month = static_cast<uint8_t>(date.month());
        result.Day = static_cast<uint8_t>(date.day());
        result.DayOfWeek = static_cast<uint8_t>(date.dayOfWeek());
    } else {
        result.Year = static_cast<uint16_t>(date_field(form->year_combo_box, form->year_spin_box));
        result.Month = static_cast<uint8_t>(date_field(form->month_combo_box, form->month_spin_box));
        result.Day = static_cast<uint8_t>(date_field(form->day_combo_box, form->day_spin_box));
        const QDate date = get_spin_date();
        // When the year, month and day are all on row 0, the day of week is computed from the spin
        // boxes, and is any if that date does not exist; otherwise the combo's choice is used.
        result.DayOfWeek = static_cast<uint8_t>(check_concrete_date_boxis()
                                                    ? (date.isValid() ? date.dayOfWeek() : TDateTime::C_AnyByte)
                                                    : form->day_of_week_combo_box->currentData().toInt());
    }
    if (form->concrete_time_check_box->isChecked()) {
        const QTime time = form->time_edit->time();
        result.Hours = static_cast<uint8_t>(time.hour());
        result.Minutes = static_cast<uint8_t>(time.minute());
        result.Seconds = static_cast<uint8_t>(time.second());
        // The time edit's milliseconds are taken as they are, not rounded to hundredths.
        result.mSeconds = static_cast<uint16_t>(time.msec());
    } else {
        result.Hours = static_cast<uint8_t>(form->hour_combo_box->currentData().toInt());
        result.Minutes = static_cast<uint8_t>(form->minute_combo_box->currentData().toInt());
        result.Seconds = static_cast<uint8_t>(form->sec_combo_box->currentData().toInt());
        // A multiple of 10 up to 990, or C_AnyMSec.
        result.mSeconds = static_cast<uint16_t>(form->msec_combo_box->currentData().toInt());
    }
    return result;
}

void T_PushIntervalDialog::accept()
{
    // Without a valid date, the dialog stays open after the message.
    if (date_exists()) {
        QDialog::accept();
        return;
    }
    // Day 30 and month 2 give "30.02"; the year is added only when its combo is on row 0.
    QString date = QStringLiteral("%1.%2")
                       .arg(form->day_spin_box->value(), 2, 10, QLatin1Char('0'))
                       .arg(form->month_spin_box->value(), 2, 10, QLatin1Char('0'));
    if (form->year_combo_box->currentIndex() == 0)
        date += QLatin1Char('.') + QString::number(form->year_spin_box->value());
    T_CommonFcns::exec_msg(err_msg_title,
                           QStringLiteral("Даты %1 не существует. Исправьте день, месяц или год.").arg(date));
}

void T_PushIntervalDialog::concrete_date_check_box_toggled(bool checked)
{
    // The two views exclude each other: the edit shows while the combo group is disabled.
    form->date_edit->setVisible(checked);
    form->arbitrary_date_group->setEnabled(!checked);
}

void T_PushIntervalDialog::concrete_time_check_box_toggled(bool checked)
{
    form->time_edit->setVisible(checked);
    form->arbitrary_time_group->setEnabled(!checked);
}

void T_PushIntervalDialog::year_combo_box_current_changed(int index)
{
    date_combo_changed(form->year_spin_box, index);
}

void T_PushIntervalDialog::month_combo_box_current_changed(int index)
{
    date_combo_changed(form->month_spin_box, index);
}

void T_PushIntervalDialog::day_combo_box_current_changed(int index)
{
    date_combo_changed(form->day_spin_box, index);
}

void T_PushIntervalDialog::date_combo_changed(QSpinBox* spin, int index)
{
    // The spin box shows only for row 0, where its value is used.
    spin->setVisible(index == 0);
    if (!check_concrete_date_boxis())
        return;
    const QDate date = get_spin_date();
    // A day and month that cannot exist make the day of week any.
    show_row(form->day_of_week_combo_box, date.isValid() ? date.dayOfWeek() : TDateTime::C_AnyByte);
}

bool T_PushIntervalDialog::check_concrete_date_boxis() const
{
    return form->year_combo_box->currentIndex() == 0 && form->month_combo_box->currentIndex() == 0
        && form->day_combo_box->currentIndex() == 0;
}

QDate T_PushIntervalDialog::get_spin_date() const
{
    // Invalid when the three spin boxes name a date that does not exist.
    return QDate(form->year_spin_box->value(), form->month_spin_box->value(), form->day_spin_box->value());
}

bool T_PushIntervalDialog::date_exists() const
{
    // The date edit always holds a real date, and a wildcard month or day cannot be checked, so
    // these pass.
    if (form->concrete_date_check_box->isChecked() || form->month_combo_box->currentIndex() != 0
        || form->day_combo_box->currentIndex() != 0)
        return true;
    if (form->year_combo_box->currentIndex() != 0)
        return QDate::isValid(leap_year, form->month_spin_box->value(), form->day_spin_box->value());
    // All three are numbers, so the calendar decides: 29.02 fails in a non-leap year.
    return get_spin_date().isValid();
}

} // namespace Korvel::GUI
