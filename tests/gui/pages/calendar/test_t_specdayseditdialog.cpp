/*
 * Checks T_SpecDaysEditDialog against a table of start days. Each case builds a special day, opens
 * the dialog with the small calendar's day schedules, applies the edits through run_dialog and
 * presses OK. It then compares which date boxes were visible and what the dialog returns: index,
 * date, weekday and schedule. Two further tests cover the form's fixed texts and a dialog given no
 * day schedules.
 */
#include "calendar_dialog_fixtures.h"
#include "calendar_fixtures.h"

#include "pages/calendar/t_specdayseditdialog.h"

#include <QLabel>

namespace {

using gui_test::Edits;
using Korvel::Elmeter::T_MeterValue_Calendar;
using Korvel::Elmeter::T_MeterValue_SpecialDays;
using Korvel::GUI::T_SpecDaysEditDialog;
using Korvel::System::TDateTime;

using gui_test::any;

// Builds a special day from its parts. The weekday defaults to the wildcard `any`, which the
// returned strings show as 255.
T_MeterValue_SpecialDays::T_SpDay spec_day(uint16_t index, uint16_t year, uint8_t month, uint8_t day, uint8_t id,
                                           uint8_t day_of_week = any)
{
    T_MeterValue_SpecialDays::T_SpDay result;
    result.Index = index;
    result.Date.Year = year;
    result.Date.Month = month;
    result.Date.Day = day;
    result.Date.DayOfWeek = day_of_week;
    result.DayID = id;
    return result;
}

// The boxes whose visibility run_dialog reports. The expected shown strings list the visible ones
// in this order, followed by OK.
const QStringList special_day_watched = {"day_spin_box", "month_spin_box", "year_spin_box"};

TEST(SpecDaysEditDialog, AddAndEdit)
{
    struct Case {
        const char* what;
        T_MeterValue_SpecialDays::T_SpDay start;
        int index;
        bool edit;
        Edits edits;
        QString shown;
        QString returned; // index day.month.year weekday schedule
    };
    // A default special day, used as the start for the add cases.
    const T_MeterValue_SpecialDays::T_SpDay none;
    // Index 5, every year, 8 March, schedule 7. Left untouched in "edit untouched", it returns "5
    // 8.3.65535 255 7", so the every-year value prints as 65535.
    const T_MeterValue_SpecialDays::T_SpDay march = spec_day(5, TDateTime::C_AnyYear, 3, 8, 7);
    // Unchecking a wildcard shows its box and takes the box's default, for example 1.1.1950 in the
    // second case. Day values 0xFE and 0xFD, and a month of 0xFE, survive an edit that leaves
    // their box alone. Editing the box replaces them, as with 28 in place of 254. An unknown
    // schedule 9 comes back as 3, the first schedule.
    const Case cases[] = {
        {"add: any date, first schedule", none, 1, false, {}, "OK", "1 255.255.65535 255 3"},
        {"add: wildcards cleared show their boxes", none, 2, false,
         {{"all_day_check_box", ""}, {"all_month_check_box", ""}, {"all_year_check_box", ""}, {"daily_combo_box", "1"}},
         "day_spin_box month_spin_box year_spin_box OK", "2 1.1.1950 255 7"},
        {"add a date", none, 2, false,
         {{"all_day_check_box", ""}, {"day_spin_box", "9"}, {"all_month_check_box", ""}, {"month_spin_box", "5"}},
         "day_spin_box month_spin_box OK", "2 9.5.65535 255 3"},
        {"edit untouched", march, 5, true, {}, "day_spin_box month_spin_box OK", "5 8.3.65535 255 7"},
        {"edit the schedule and index", march, 5, true, {{"daily_combo_box", "0"}, {"name_spin_box", "6"}},
         "day_spin_box month_spin_box OK", "6 8.3.65535 255 3"},
        {"every year off", march, 5, true, {{"all_year_check_box", ""}}, "day_spin_box month_spin_box year_spin_box OK",
         "5 8.3.1950 255 7"},
        {"every year on keeps the old year in its box", spec_day(5, 2026, 3, 8, 7), 5, true,
         {{"all_year_check_box", ""}}, "day_spin_box month_spin_box OK", "5 8.3.65535 255 7"},
        {"any day hides the box", march, 5, true, {{"all_day_check_box", ""}}, "month_spin_box OK",
         "5 255.3.65535 255 7"},
        {"index 1000 stays", spec_day(1000, 2026, 1, 7, 3), 1000, true, {}, "day_spin_box month_spin_box year_spin_box OK",
         "1000 7.1.2026 255 3"},
        {"the last day kept", spec_day(3, TDateTime::C_AnyYear, 2, 0xFE, 3), 3, true, {},
         "day_spin_box month_spin_box OK", "3 254.2.65535 255 3"},
        {"the second-last day kept", spec_day(4, TDateTime::C_AnyYear, 2, 0xFD, 3), 4, true, {},
         "day_spin_box month_spin_box OK", "4 253.2.65535 255 3"},
        {"a touched last day takes the box", spec_day(3, TDateTime::C_AnyYear, 2, 0xFE, 3), 3, true,
         {{"day_spin_box", "28"}}, "day_spin_box month_spin_box OK", "3 28.2.65535 255 3"},
        {"a year out of range kept", spec_day(3, 1900, 0xFE, 1, 3), 3, true, {},
         "day_spin_box month_spin_box year_spin_box OK", "3 1.254.1900 255 3"},
        {"a weekday kept while the date is", spec_day(3, 2026, 1, 7, 3, 3), 3, true, {{"name_spin_box", "65535"}},
         "day_spin_box month_spin_box year_spin_box OK", "65535 7.1.2026 3 3"},
        {"an unknown schedule gives the first", spec_day(3, 2026, 1, 7, 9), 3, true, {},
         "day_spin_box month_spin_box year_spin_box OK", "3 7.1.2026 255 3"},
    };
    // Its day schedules are 3 and 7. The daily combo box lists them at indices 0 and 1, so
    // "daily_combo_box" 1 gives schedule 7.
    const T_MeterValue_Calendar cal = gui_test::small_calendar();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Arguments are the parent, the start day, the day schedules, the index shown, and whether
        // this is an edit rather than an add.
        T_SpecDaysEditDialog dialog(nullptr, c.start, cal.Days, c.index, c.edit);
        QString shown;
        // Every case here must end accepted. Otherwise the returned values would not be
        // meaningful.
        ASSERT_TRUE(gui_test::run_dialog(dialog, c.edits, special_day_watched, shown));
        EXPECT_EQ(shown, c.shown);
        // The getters are read after the dialog has closed, in the same format as the case's
        // returned field.
        const TDateTime date = dialog.get_datetime();
        EXPECT_EQ(QStringLiteral("%1 %2.%3.%4 %5 %6")
                      .arg(dialog.get_name())
                      .arg(date.Day)
                      .arg(date.Month)
                      .arg(date.Year)
                      .arg(date.DayOfWeek)
                      .arg(dialog.get_sutras()),
                  c.returned);
    }
}

TEST(SpecDaysEditDialog, FormTexts)
{
    const T_MeterValue_Calendar cal = gui_test::small_calendar();
    // The add mode opens with a default special day.
    T_SpecDaysEditDialog dialog(nullptr, {}, cal.Days, 1, false);
    EXPECT_TRUE(dialog.windowTitle().isEmpty());
    EXPECT_EQ(gui_test::child<QCheckBox>(&dialog, "all_year_check_box")->text(), "Ежегодно");
    EXPECT_EQ(gui_test::child<QCheckBox>(&dialog, "all_day_check_box")->text(), "Любой день");
    EXPECT_EQ(gui_test::child<QCheckBox>(&dialog, "all_month_check_box")->text(), "Любой месяц");
    EXPECT_EQ(gui_test::child<QLabel>(&dialog, "name_label")->text(), "Введите индекс особого дня");
    auto* combo = gui_test::child<QComboBox>(&dialog, "daily_combo_box");
    // Checked with ASSERT so that itemText(1) is never read from a shorter list.
    ASSERT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->itemText(1), "7. Переключений (0 шт.): ");
}

TEST(SpecDaysEditDialog, NoDaySchedule)
{
    // With an empty schedule list there is no first schedule, and get_sutras yields 0.
    T_SpecDaysEditDialog dialog(nullptr, {}, {}, 1, false);
    EXPECT_EQ(dialog.get_sutras(), 0);
}

} // namespace
