/*
 * A dialog that edits one season of a tariff calendar: its name, its start day and month, each
 * either a number or a wildcard set through a check box, and the week profile it follows, chosen
 * by name from the weeks passed in. The constructor loads the controls from the season and only
 * then connects the slots, so set_info runs once by hand for the initial week rather than through
 * the combo's signal. get_season and get_seasons_schdls read the same controls back, the first as
 * stored bytes and the second as display text. The year and the weekday have no editor and come
 * back as they were loaded, the weekday only while the date is untouched.
 */
#include "pages/calendar/t_seasoneditdialog.h"

#include "ui_t_seasoneditdialog.h"

#include "common/t_commonfcns.h"
#include "pages/calendar/t_calendartexts.h"

#include <QPushButton>

namespace Korvel::GUI {

using Korvel::Elmeter::T_MeterValue_Calendar;
using Korvel::System::TDateTime;

namespace {
const QString list_label = QStringLiteral("Информация о недельном профиле");
const QString season_edit_dlg_title = QString();

QString two_digits_or_any(bool any, int value)
{
    return any ? QStringLiteral("**") : QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}
} // namespace

T_SeasonEditDialog::T_SeasonEditDialog(QWidget* parent, T_MeterValue_Calendar::T_Season season,
                                       std::vector<T_MeterValue_Calendar::T_Week> weeks,
                                       std::vector<T_MeterValue_Calendar::T_Sutras> days, bool edit)
    : QDialog(parent),
      ui(calendar_items::built_form<Ui::T_SeasonEditDialog>(this)),
      name(calendar_items::name_text(season.Name)),
      weeks(std::move(weeks)),
      days(std::move(days)),
      day(ui->day_spin_box, ui->all_day_check_box, TDateTime::C_AnyByte),
      month(ui->month_spin_box, ui->all_month_check_box, TDateTime::C_AnyByte)
{
    setWindowTitle(season_edit_dlg_title);
    ui->day_spin_box->setValue(1);
    ui->month_spin_box->setValue(1);

    // Selects the last week whose name equals the season's week name; with no match the first week
    // is chosen, and with no weeks the combo is left empty at index -1.
    int current = 0;
    for (std::size_t i = 0; i < this->weeks.size(); ++i) {
        ui->week_combo_box->addItem(calendar_items::name_text(this->weeks[i].Name));
        if (this->weeks[i].Name == season.WeekName)
            current = static_cast<int>(i);
    }
    ui->week_combo_box->setCurrentIndex(this->weeks.empty() ? -1 : current);
    set_info(current);

    ui->name_edit->setText(name);
    // A season cannot be confirmed without a name, so a new season with an empty name starts with
    // Ok disabled.
    ui->button_box->button(QDialogButtonBox::Ok)->setEnabled(!name.isEmpty());
    if (edit)
        show_start(season.Start);

    connect(ui->name_edit, &QLineEdit::textEdited, this, &T_SeasonEditDialog::name_edit_edited);
    connect(ui->week_combo_box, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &T_SeasonEditDialog::set_info);
    connect(ui->all_day_check_box, &QCheckBox::toggled, this, &T_SeasonEditDialog::all_day_check_box_clicked);
    connect(ui->all_month_check_box, &QCheckBox::toggled, this, &T_SeasonEditDialog::all_month_check_box_clicked);
    day.watch(this);
    month.watch(this);
    // Runs after show_start, so an edited season shows its own year.
    show_year();
}

T_SeasonEditDialog::~T_SeasonEditDialog() = default;

// The year has no editor of its own: a wildcard shows as "Любой год", a stored year as itself, and either goes
// back as it came.
void T_SeasonEditDialog::show_year()
{
    const bool any = year == TDateTime::C_AnyYear;
    ui->all_year_check_box->setChecked(any);
    ui->year_spin_box->setVisible(!any);
    ui->year_label->setVisible(!any);
    ui->year_spin_box->setEnabled(false);
    if (!any) {
        // The range stops below C_AnyYear, so the wildcard value can never be shown as a number.
        ui->year_spin_box->setRange(0, TDateTime::C_AnyYear - 1);
        ui->year_spin_box->setValue(year);
    }
}

void T_SeasonEditDialog::show_start(const TDateTime& start)
{
    day.show(start.Day);
    month.show(start.Month);
    year = start.Year;
    day_of_week = start.DayOfWeek;
}

QString T_SeasonEditDialog::get_name() const
{
    return ui->name_edit->text();
}

T_MeterValue_Calendar::T_Season T_SeasonEditDialog::get_season() const
{
    T_MeterValue_Calendar::T_Season season;
    season.Name = calendar_items::name_bytes(ui->name_edit->text());
    season.Start.Day = static_cast<uint8_t>(day.value());
    season.Start.Month = static_cast<uint8_t>(month.value());
    season.Start.Year = year;
    // A weekday belongs to the date it came with.
    season.Start.DayOfWeek = day.touched() || month.touched() ? TDateTime::C_AnyByte : day_of_week;
    season.WeekName = calendar_items::name_bytes(ui->week_combo_box->currentText());
    return season;
}

QVector<QString> T_SeasonEditDialog::get_seasons_schdls() const
{
    // For day 5, month 3 and week W1 this gives "05.03.****,*.*.*.*,W1"; with any day checked it
    // gives "**.03.****,*.*.*.*,W1". The year part is always written as the wildcard here.
    return {two_digits_or_any(ui->all_day_check_box->isChecked(), ui->day_spin_box->value()) + QLatin1Char('.')
            + two_digits_or_any(ui->all_month_check_box->isChecked(), ui->month_spin_box->value())
            + QStringLiteral(".****,*.*.*.*,") + ui->week_combo_box->currentText()};
}

QString T_SeasonEditDialog::truncate_after(QString text, QString separator)
{
    // The separator is kept: ("a.b.c", ".") gives ".c".
    const int at = text.lastIndexOf(separator);
    return at < 0 ? text : text.mid(at);
}

void T_SeasonEditDialog::name_edit_edited(const QString& text)
{
    ui->button_box->button(QDialogButtonBox::Ok)->setEnabled(!text.isEmpty() && !ui->name_edit->text().isEmpty());
}

const T_MeterValue_Calendar::T_Week* T_SeasonEditDialog::chosen_week() const
{
    if (weeks.empty())
        return nullptr;
    const QString chosen = ui->week_combo_box->currentText();
    // The last week with a matching name wins, as in the constructor; if none matches, the first
    // week stands in.
    const T_MeterValue_Calendar::T_Week* found = &weeks.front();
    for (const T_MeterValue_Calendar::T_Week& week : weeks)
        if (calendar_items::name_text(week.Name) == chosen)
            found = &week;
    return found;
}

void T_SeasonEditDialog::set_info(int)
{
    ui->list->clear();
    ui->list->addItem(list_label + QLatin1Char(' ') + ui->week_combo_box->currentText() + QLatin1Char(':'));
    const T_MeterValue_Calendar::T_Week* week = chosen_week();
    if (!week)
        return;
    // weekday is the position in Days and id the schedule it names; each schedule with that ID
    // adds a line, so an ID with no schedule adds nothing and a repeated ID adds one line per
    // copy.
    for (unsigned weekday = 0; weekday < week->Days.size(); ++weekday) {
        const unsigned id = week->Days[weekday];
        for (const T_MeterValue_Calendar::T_Sutras& schedule : days)
            if (schedule.ID == id)
                ui->list->addItem(
                    T_CommonFcns::get_day_of_week_id(weekday, id) + QLatin1Char(' ')
                    + T_CommonFcns::get_txt_cnt(ck_switches_txt, static_cast<unsigned>(schedule.Switchs.size()))
                    + QLatin1Char(' ') + T_CommonFcns::get_switches(schedule, ck_switch_separator, true));
    }
}

void T_SeasonEditDialog::all_day_check_box_clicked(bool checked)
{
    // Only hides the spin box; get_seasons_schdls decides on the wildcard from the check box, not
    // from the spin box's visibility.
    ui->day_spin_box->setVisible(!checked);
}

void T_SeasonEditDialog::all_month_check_box_clicked(bool checked)
{
    ui->month_spin_box->setVisible(!checked);
}

void T_SeasonEditDialog::all_year_check_box_clicked(bool)
{
}

} // namespace Korvel::GUI
