/*
 * Drives the calendar edit dialogs with data read from the test meter through the store. The
 * fixture shows the reader and presses its update button so the store fills from the meter. It
 * then copies the active calendar and the special days, checks that each part is non-empty, and
 * shows the editor that becomes every dialog's parent. One test checks that the schedule combos
 * list exactly the rows the store's daily fill builds; the other saves a picture of each dialog
 * under the styles.
 */
#include "calendar_dialog_fixtures.h"
#include "calendar_fixtures.h"

#include "common/t_visualmanager.h"
#include "pages/calendar/t_calendarkeeper.h"
#include "pages/calendar/t_calendarreadwidget.h"
#include "pages/calendar/t_calendarwritewidget.h"
#include "pages/calendar/t_dailyeditdilog.h"
#include "pages/calendar/t_seasoneditdialog.h"
#include "pages/calendar/t_specdayseditdialog.h"
#include "pages/calendar/t_switcheditdialog.h"
#include "pages/calendar/t_weekeditdialog.h"
#include "test_paths.h"

#include <QDir>
#include <QListWidget>

namespace {

using Korvel::Elmeter::T_MeterValue_Calendar;
using Korvel::Elmeter::T_MeterValue_SpecialDays;
using namespace Korvel::GUI;

// Collects the item texts in index order, so a comparison checks both the content and the order of
// the combo's entries.
QStringList items(const QComboBox& combo)
{
    QStringList texts;
    for (int i = 0; i < combo.count(); ++i)
        texts << combo.itemText(i);
    return texts;
}

// The dialogs built from the calendar of the test meter as the store read it, in the light design.
class CalendarDialogsOnMeter : public gui_test::CalendarWindow {
protected:
    CalendarDialogsOnMeter() { design = "light"; }

    void SetUp() override
    {
        gui_test::CalendarWindow::SetUp();
        show_reader(unit);
        run(gui_test::button(&reader(), "update_button"), unit);
        calendar = store().get_calendar(unit, C_CalKind_Active);
        special_days = store().get_specdays(unit);
        // These asserts guard the front() and back() calls made in the tests, which would be
        // undefined on an empty part.
        ASSERT_FALSE(calendar.Days.empty());
        ASSERT_FALSE(calendar.Weeks.empty());
        ASSERT_FALSE(calendar.Seasons.empty());
        ASSERT_FALSE(calendar.Days.front().Switchs.empty());
        ASSERT_FALSE(special_days.Items.empty());
        show_editor(unit);
    }

    // Shows the dialog over the editor and saves its picture.
    static void picture(QDialog& dialog, const QString& name)
    {
        dialog.show();
        // Processing events before the grab lets the shown dialog lay out and paint, so the
        // picture is not blank.
        QCoreApplication::processEvents();
        EXPECT_TRUE(dialog.grab().save(QDir(TestPath_ShotDir()).filePath(name)));
        dialog.hide();
    }

    T_MeterValue_Calendar calendar;
    T_MeterValue_SpecialDays special_days;
};

// Each schedule combo offers exactly the store's day-schedule rows.
TEST_F(CalendarDialogsOnMeter, ScheduleItemsAreTheStoresRows)
{
    QListWidget rows;
    // The reference rows come from the store's own daily fill, so the test follows any change in
    // the row format rather than fixing texts.
    T_CalendarKeeper::fill_daily(calendar, &rows, true, true);
    const QStringList store_rows = gui_test::texts(rows);
    ASSERT_FALSE(store_rows.isEmpty());

    T_WeekEditDialog week(&editor(), calendar.Weeks.front(), calendar.Days, true);
    for (const char* day : {"mon_combo_box", "tue_combo_box", "wed_combo_box", "thu_combo_box", "fri_combo_box",
                            "sat_combo_box", "sun_combo_box"})
        EXPECT_EQ(items(*gui_test::child<QComboBox>(&week, day)), store_rows) << day;
    T_SpecDaysEditDialog spec_day(&editor(), special_days.Items.front(), calendar.Days, special_days.Items.front().Index,
                                  true);
    EXPECT_EQ(items(*gui_test::child<QComboBox>(&spec_day, "daily_combo_box")), store_rows);
}

TEST_F(CalendarDialogsOnMeter, Pictures)
{
    T_VisualManager styles(qApp, window.get());
    const T_MeterValue_Calendar::T_Sutras& day = calendar.Days.front();
    const T_MeterValue_Calendar::T_DaySwitch& a_switch = day.Switchs.back();

    T_SeasonEditDialog season(&editor(), calendar.Seasons.front(), calendar.Weeks, calendar.Days, true);
    picture(season, "ovra-calendar-season-dialog.png");
    T_WeekEditDialog week(&editor(), calendar.Weeks.front(), calendar.Days, true);
    picture(week, "ovra-calendar-week-dialog.png");
    T_SpecDaysEditDialog spec_day(&editor(), special_days.Items.front(), calendar.Days, special_days.Items.front().Index,
                                  true);
    picture(spec_day, "ovra-calendar-specday-dialog.png");
    // A default special day with index 2 and false as the last argument; its picture is saved as
    // the new-item form.
    T_SpecDaysEditDialog new_spec_day(&editor(), {}, calendar.Days, 2, false);
    picture(new_spec_day, "ovra-calendar-specday-new-dialog.png");
    T_SwitchEditDialog switch_dialog(&editor(), a_switch.Start.Hours, a_switch.Start.Minutes, a_switch.Tarif);
    picture(switch_dialog, "ovra-calendar-switch-dialog.png");
    // A fixed switch at 12:00 with tariff 6, not taken from the meter, so the picture shows that
    // tariff whatever the meter holds.
    T_SwitchEditDialog switch_t6(&editor(), 12, 0, 6);
    picture(switch_t6, "ovra-calendar-switch-t6-dialog.png");
    T_DailyEditDilog daily(&editor(), day.ID, static_cast<unsigned char>(day.Switchs.front().Tarif), true);
    picture(daily, "ovra-calendar-daily-dialog.png");
    // Clearing the application style sheet afterwards keeps the styles from reaching later tests
    // in the same process.
    qApp->setStyleSheet(QString());
}

} // namespace
