/*
 * Runs T_SeasonEditDialog over a small calendar with two week profiles, "Будни" and "Выходные",
 * and checks which widgets are shown, whether the dialog is accepted and the season it returns.
 * Each case applies scripted edits through run_dialog, and describe_season reduces the result to
 * one comparable line. Further tests check the labels, the week information list and how it
 * follows the week combo, the handling of a stored year, and a calendar with no week profile.
 */
#include "calendar_dialog_fixtures.h"
#include "calendar_fixtures.h"

#include "pages/calendar/t_seasoneditdialog.h"

#include <QLabel>
#include <QListWidget>

namespace {

using gui_test::Edits;
using Korvel::Elmeter::T_MeterValue_Calendar;
using Korvel::GUI::T_SeasonEditDialog;
using Korvel::System::TDateTime;

using gui_test::any;

// The small calendar with a second week, "Выходные", of schedule 7 only.
T_MeterValue_Calendar calendar()
{
    // The weeks and days are handed to every dialog, so week combo index 1 is "Выходные".
    T_MeterValue_Calendar result = gui_test::small_calendar();
    result.AddWeek("Выходные", 7, 7, 7, 7, 7, 7, 7);
    return result;
}

// Builds a season whose start has only the date, weekday and week name set; the weekday defaults
// to any.
T_MeterValue_Calendar::T_Season season(const std::string& name, uint16_t year, uint8_t month, uint8_t day,
                                       const std::string& week, uint8_t day_of_week = any)
{
    T_MeterValue_Calendar::T_Season result;
    result.Name = name;
    result.Start.Year = year;
    result.Start.Month = month;
    result.Start.Day = day;
    result.Start.DayOfWeek = day_of_week;
    result.WeekName = week;
    return result;
}

// Name, day.month.year, weekday, week; the rest of the start when it is not the default's.
QString describe_season(const T_MeterValue_Calendar::T_Season& s)
{
    const TDateTime& t = s.Start;
    QString text = QStringLiteral("%1 %2.%3.%4 %5 %6")
                       .arg(QString::fromStdString(s.Name))
                       .arg(t.Day)
                       .arg(t.Month)
                       .arg(t.Year)
                       .arg(t.DayOfWeek)
                       .arg(QString::fromStdString(s.WeekName));
    // Every case starts at 06:00, yet no expected line ends in " time", so the returned start must
    // have its time zeroed.
    if (t.Hours || t.Minutes || t.Seconds || t.mSeconds)
        text += " time";
    return text;
}

// The shown string names which of these are visible, followed by OK where the case expects the OK
// button to be usable.
const QStringList season_watched = {"day_spin_box", "month_spin_box", "year_spin_box", "year_label"};

TEST(SeasonEditDialog, AddAndEdit)
{
    struct Case {
        const char* what;
        T_MeterValue_Calendar::T_Season start;
        bool edit;
        Edits edits;
        QString shown;
        QString returned; // empty when not accepted
    };
    const T_MeterValue_Calendar::T_Season none;
    const T_MeterValue_Calendar::T_Season winter = season("Зима", TDateTime::C_AnyYear, 12, 1, "Будни");
    // Any year returns as 65535 and any day, month or weekday as 255. A stored year shows the year
    // box and label. Stored 0xFE and 0xFD, with weekday 3, come back unchanged until the day is
    // touched, which also resets the weekday to 255. An unknown week falls back to the first.
    const Case cases[] = {
        {"add: OK only after typing", none, false, {}, "day_spin_box month_spin_box", ""},
        {"add as typed", none, false, {{"name_edit", "Лето"}, {"day_spin_box", "15"}, {"month_spin_box", "6"},
                                       {"week_combo_box", "1"}},
         "day_spin_box month_spin_box OK", "Лето 15.6.65535 255 Выходные"},
        {"add untouched", none, false, {{"name_edit", "Весна"}}, "day_spin_box month_spin_box OK",
         "Весна 1.1.65535 255 Будни"},
        {"any day hides its box", none, false, {{"name_edit", "X"}, {"all_day_check_box", ""}},
         "month_spin_box OK", "X 255.1.65535 255 Будни"},
        {"any month hides its box", none, false, {{"name_edit", "X"}, {"all_month_check_box", ""}},
         "day_spin_box OK", "X 1.255.65535 255 Будни"},
        {"edit untouched", winter, true, {}, "day_spin_box month_spin_box OK", "Зима 1.12.65535 255 Будни"},
        {"edit the week", winter, true, {{"week_combo_box", "1"}}, "day_spin_box month_spin_box OK",
         "Зима 1.12.65535 255 Выходные"},
        {"clearing the name turns OK off", winter, true, {{"name_edit", ""}}, "day_spin_box month_spin_box", ""},
        {"typing again turns it on", winter, true, {{"name_edit", ""}, {"name_edit", "З"}},
         "day_spin_box month_spin_box OK", "З 1.12.65535 255 Будни"},
        {"any day cleared shows 1", season("С", 2025, any, any, "Будни"), true,
         {{"all_day_check_box", ""}, {"all_month_check_box", ""}},
         "day_spin_box month_spin_box year_spin_box year_label OK", "С 1.1.2025 255 Будни"},
        {"last and second-last kept with the year", season("К", 2025, 0xFD, 0xFE, "Будни", 3), true, {},
         "day_spin_box month_spin_box year_spin_box year_label OK", "К 254.253.2025 3 Будни"},
        {"only the touched day changes", season("К", 2025, 0xFD, 0xFE, "Будни", 3), true,
         {{"day_spin_box", "10"}}, "day_spin_box month_spin_box year_spin_box year_label OK",
         "К 10.253.2025 255 Будни"},
        {"an unknown week gives the first", season("Н", 2025, 4, 2, "нет"), true, {},
         "day_spin_box month_spin_box year_spin_box year_label OK", "Н 2.4.2025 255 Будни"},
    };
    const T_MeterValue_Calendar cal = calendar();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        T_MeterValue_Calendar::T_Season start = c.start;
        // The non-zero hour is what the " time" check in describe_season would catch.
        start.Start.Hours = 6;
        T_SeasonEditDialog dialog(nullptr, start, cal.Weeks, cal.Days, c.edit);
        QString shown;
        const bool accepted = gui_test::run_dialog(dialog, c.edits, season_watched, shown);
        EXPECT_EQ(shown, c.shown);
        // A case expects acceptance exactly when it gives a returned line.
        EXPECT_EQ(accepted, !c.returned.isEmpty());
        if (accepted) {
            EXPECT_EQ(describe_season(dialog.get_season()), c.returned);
            // get_name must agree with the returned season's name.
            EXPECT_EQ(dialog.get_name(), QString::fromStdString(dialog.get_season().Name));
        }
    }
}

TEST(SeasonEditDialog, FormAndWeekInformation)
{
    const T_MeterValue_Calendar cal = calendar();
    // With any year stored, "Любой год" is ticked and disabled.
    T_SeasonEditDialog dialog(nullptr, season("Зима", TDateTime::C_AnyYear, 12, 1, "Будни"), cal.Weeks, cal.Days, true);
    EXPECT_TRUE(dialog.windowTitle().isEmpty());
    auto* year = gui_test::child<QCheckBox>(&dialog, "all_year_check_box");
    EXPECT_EQ(year->text(), "Любой год");
    EXPECT_TRUE(year->isChecked());
    EXPECT_FALSE(year->isEnabled());
    EXPECT_EQ(gui_test::child<QCheckBox>(&dialog, "all_day_check_box")->text(), "Любой день");
    EXPECT_EQ(gui_test::child<QCheckBox>(&dialog, "all_month_check_box")->text(), "Любой месяц");
    EXPECT_EQ(gui_test::child<QLabel>(&dialog, "month_label")->text(), "Месяц: ");

    // A header line, then one line per weekday with its day id and that schedule's switch count
    // and switches.
    auto* list = gui_test::child<QListWidget>(&dialog, "list");
    const QString workday = " Переключений (3 шт.): 00:00-T1, 07:30-T3, 23:00-T2";
    const QString free_day = " Переключений (0 шт.): ";
    EXPECT_EQ(gui_test::texts(*list), QStringList({"Информация о недельном профиле Будни:", "Пн:3" + workday,
                                                   "Вт:3" + workday, "Ср:3" + workday, "Чт:3" + workday,
                                                   "Пт:3" + workday, "Сб:7" + free_day, "Вс:7" + free_day}));
    // Choosing another week rebuilds the list for it, still a header and seven weekday lines.
    gui_test::child<QComboBox>(&dialog, "week_combo_box")->setCurrentIndex(1);
    EXPECT_EQ(gui_test::texts(*list).first(), "Информация о недельном профиле Выходные:");
    EXPECT_EQ(gui_test::texts(*list).size(), 8);
}

// A stored year is shown, not to be edited, and "Любой год" is not ticked: the season goes back with it.
TEST(SeasonEditDialog, AStoredYearIsShown)
{
    const T_MeterValue_Calendar cal = calendar();
    T_SeasonEditDialog dialog(nullptr, season("Лето", 2025, 6, 1, "Будни"), cal.Weeks, cal.Days, true);
    auto* any_year = gui_test::child<QCheckBox>(&dialog, "all_year_check_box");
    auto* year = gui_test::child<QSpinBox>(&dialog, "year_spin_box");
    EXPECT_FALSE(any_year->isChecked());
    EXPECT_FALSE(any_year->isEnabled());
    EXPECT_TRUE(year->isVisibleTo(&dialog));
    EXPECT_FALSE(year->isEnabled());
    EXPECT_EQ(year->value(), 2025);
    EXPECT_TRUE(gui_test::child<QLabel>(&dialog, "year_label")->isVisibleTo(&dialog));
}

TEST(SeasonEditDialog, NoWeekProfile)
{
    // With no week profiles, the header names none and the returned season's week name is empty.
    T_SeasonEditDialog dialog(nullptr, season("Зима", TDateTime::C_AnyYear, 12, 1, "Будни"), {}, {}, true);
    EXPECT_EQ(gui_test::texts(*gui_test::child<QListWidget>(&dialog, "list")),
              QStringList("Информация о недельном профиле :"));
    EXPECT_EQ(dialog.get_season().WeekName, "");
}

} // namespace
