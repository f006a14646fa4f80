/*
 * A dialog that edits one special day: its index, a date whose day, month and year can each be a
 * number or a wildcard, and the day schedule it switches to, picked from the schedules passed in.
 * A new special day starts with all three parts as wildcards; an edited one shows its stored date
 * and keeps its weekday while none of the parts is changed. get_datetime returns the date as
 * stored values and get_date returns the same choices as text.
 */
#include "pages/calendar/t_specdayseditdialog.h"

#include "ui_t_specdayseditdialog.h"

namespace Korvel::GUI {

using Korvel::Elmeter::T_MeterValue_Calendar;
using Korvel::Elmeter::T_MeterValue_SpecialDays;
using Korvel::System::TDateTime;

namespace {
const QString spec_days_edit_dlg_title = QString();

QString two_digits_or(bool any, const QString& wildcard, int value)
{
    return any ? wildcard : QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}
} // namespace

T_SpecDaysEditDialog::T_SpecDaysEditDialog(QWidget* parent, const T_MeterValue_SpecialDays::T_SpDay& spec_day,
                                           std::vector<T_MeterValue_Calendar::T_Sutras> days, int index, bool edit)
    : QDialog(parent),
      ui(calendar_items::built_form<Ui::T_SpecDaysEditDialog>(this)),
      day(ui->day_spin_box, ui->all_day_check_box, TDateTime::C_AnyByte),
      month(ui->month_spin_box, ui->all_month_check_box, TDateTime::C_AnyByte),
      year(ui->year_spin_box, ui->all_year_check_box, TDateTime::C_AnyYear)
{
    setWindowTitle(spec_days_edit_dlg_title);
    ui->daily_combo_box->addItems(calendar_items::sutras_texts(days));
    // Preselects the entry last_position finds for the special day's schedule id among the
    // schedules passed in.
    ui->daily_combo_box->setCurrentIndex(calendar_items::last_position(days, spec_day.DayID));
    ui->name_spin_box->setValue(index);

    if (edit) {
        day.show(spec_day.Date.Day);
        month.show(spec_day.Date.Month);
        year.show(spec_day.Date.Year);
        day_of_week = spec_day.Date.DayOfWeek;
    } else {
        day.show_wildcard();
        month.show_wildcard();
        year.show_wildcard();
    }

    connect(ui->all_day_check_box, &QCheckBox::toggled, this, &T_SpecDaysEditDialog::all_day_check_box_clicked);
    connect(ui->all_month_check_box, &QCheckBox::toggled, this, &T_SpecDaysEditDialog::all_month_check_box_clicked);
    connect(ui->all_year_check_box, &QCheckBox::toggled, this, &T_SpecDaysEditDialog::all_year_check_box_clicked);
    day.watch(this);
    month.watch(this);
    year.watch(this);
}

T_SpecDaysEditDialog::~T_SpecDaysEditDialog() = default;

int T_SpecDaysEditDialog::get_name() const
{
    return ui->name_spin_box->value();
}

TDateTime T_SpecDaysEditDialog::get_datetime() const
{
    // An edited date loaded with weekday 3 returns 3 until any of the three parts is touched;
    // after that the weekday is the wildcard.
    TDateTime date;
    date.Day = static_cast<uint8_t>(day.value());
    date.Month = static_cast<uint8_t>(month.value());
    date.Year = static_cast<uint16_t>(year.value());
    // A weekday belongs to the date it came with.
    date.DayOfWeek = day.touched() || month.touched() || year.touched() ? TDateTime::C_AnyByte : day_of_week;
    return date;
}

int T_SpecDaysEditDialog::get_sutras() const
{
    // The schedule id is the combo text cut at the "." by truncate_before and parsed as an
    // integer; QString::toInt gives 0 when that text is not a number.
    return truncate_before(ui->daily_combo_box->currentText(), QStringLiteral(".")).toInt();
}

QVector<QString> T_SpecDaysEditDialog::get_date() const
{
    // With day 7 and both month and year checked as any, this gives {"07", "**", "****", id}; the
    // year is padded to two digits only, like day and month.
    return {two_digits_or(ui->all_day_check_box->isChecked(), QStringLiteral("**"), ui->day_spin_box->value()),
            two_digits_or(ui->all_month_check_box->isChecked(), QStringLiteral("**"), ui->month_spin_box->value()),
            two_digits_or(ui->all_year_check_box->isChecked(), QStringLiteral("****"), ui->year_spin_box->value()),
            truncate_before(ui->daily_combo_box->currentText(), QStringLiteral("."))};
}

QString T_SpecDaysEditDialog::truncate_before(QString text, QString separator) const
{
    return calendar_items::truncate_before(text, separator);
}

void T_SpecDaysEditDialog::all_day_check_box_clicked(bool checked)
{
    ui->day_spin_box->setVisible(!checked);
}

void T_SpecDaysEditDialog::all_month_check_box_clicked(bool checked)
{
    ui->month_spin_box->setVisible(!checked);
}

void T_SpecDaysEditDialog::all_year_check_box_clicked(bool checked)
{
    ui->year_spin_box->setVisible(!checked);
}

} // namespace Korvel::GUI
