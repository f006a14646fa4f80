/*
 * Checks T_WeekEditDialog, which edits a week's name and the day schedule of each of its seven
 * days. OK is enabled only while the name is not empty, and the name takes at most eight typed
 * letters. An add fills every day with the first schedule, while an edit keeps the ids given. Any
 * id missing from the schedules is replaced by the first one. With no schedules at all, every day
 * returns 0.
 */
#include "calendar_dialog_fixtures.h"
#include "calendar_fixtures.h"

#include "pages/calendar/t_weekeditdialog.h"

#include <QFormLayout>
#include <QLabel>

namespace {

using gui_test::Edits;
using Korvel::Elmeter::T_MeterValue_Calendar;
using Korvel::GUI::T_WeekEditDialog;

// Builds a week from its name and its seven day ids.
T_MeterValue_Calendar::T_Week week(const std::string& name, T_MeterValue_Calendar::TWeekDays days)
{
    T_MeterValue_Calendar::T_Week result;
    result.Name = name;
    result.Days = days;
    return result;
}

// The name and the seven day ids, Monday first.
QString describe_week(const T_MeterValue_Calendar::T_Week& w)
{
    QStringList parts{QString::fromStdString(w.Name)};
    for (uint8_t id : w.Days)
        parts << QString::number(id);
    return parts.join(' ');
}

TEST(WeekEditDialog, AddAndEdit)
{
    struct Case {
        const char* what;
        T_MeterValue_Calendar::T_Week start;
        bool edit;
        Edits edits;
        QString returned; // empty when OK stayed off
    };
    const T_MeterValue_Calendar::T_Week none;
    // Schedule 3 for Monday to Friday, schedule 7 for Saturday and Sunday.
    const T_MeterValue_Calendar::T_Week workdays = week("Будни", {3, 3, 3, 3, 3, 7, 7});
    // Combo index 1 is schedule 7, as in "edit Tuesday". "add ignores the days given" keeps the
    // start name but resets all seven days to 3. The 12-letter name read in "a long name kept
    // whole" is not cut to eight.
    const Case cases[] = {
        {"add: OK only after typing", none, false, {}, ""},
        {"add: the first schedule every day", none, false, {{"name_edit", "Раб"}}, "Раб 3 3 3 3 3 3 3"},
        {"add with a Sunday", none, false, {{"name_edit", "Раб"}, {"sun_combo_box", "1"}}, "Раб 3 3 3 3 3 3 7"},
        {"add: eight letters at most", none, false, {{"name_edit", "Понедельник"}}, "Понедель 3 3 3 3 3 3 3"},
        {"edit untouched", workdays, true, {}, "Будни 3 3 3 3 3 7 7"},
        {"edit Tuesday", workdays, true, {{"tue_combo_box", "1"}}, "Будни 3 7 3 3 3 7 7"},
        {"add ignores the days given", workdays, false, {}, "Будни 3 3 3 3 3 3 3"},
        {"an unknown id gives the first", week("Н", {9, 7, 7, 7, 7, 7, 7}), true, {}, "Н 3 7 7 7 7 7 7"},
        {"a long name kept whole", week("ДвенадцатьБк", {3, 3, 3, 3, 3, 7, 7}), true, {},
         "ДвенадцатьБк 3 3 3 3 3 7 7"},
        {"clearing the name turns OK off", workdays, true, {{"name_edit", ""}}, ""},
        {"typing again turns it on", workdays, true, {{"name_edit", ""}, {"name_edit", "В"}}, "В 3 3 3 3 3 7 7"},
    };
    const T_MeterValue_Calendar cal = gui_test::small_calendar();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        T_WeekEditDialog dialog(nullptr, c.start, cal.Days, c.edit);
        QString shown;
        // Whether OK could be pressed. An empty returned field means the case expects it to stay
        // off.
        const bool accepted = gui_test::run_dialog(dialog, c.edits, {}, shown);
        EXPECT_EQ(accepted, !c.returned.isEmpty());
        if (accepted) {
            EXPECT_EQ(describe_week(dialog.get_week()), c.returned);
            // get_name must agree with the name inside get_week.
            EXPECT_EQ(dialog.get_name(), QString::fromStdString(dialog.get_week().Name));
        }
    }
}

// Seven rows, Monday first, each offering every schedule; a name read longer than eight letters still takes
// no more typing.
TEST(WeekEditDialog, Form)
{
    const T_MeterValue_Calendar cal = gui_test::small_calendar();
    // The start week has a 12-letter name and default day ids.
    T_WeekEditDialog dialog(nullptr, week("ДвенадцатьБк", {}), cal.Days, true);
    EXPECT_TRUE(dialog.windowTitle().isEmpty());
    EXPECT_TRUE(dialog.isModal());
    auto* days = gui_test::child<QWidget>(&dialog, "days_group_box");
    // The days group must use a form layout with one row per day; qobject_cast gives null
    // otherwise.
    auto* rows = qobject_cast<QFormLayout*>(days->layout());
    ASSERT_NE(rows, nullptr);
    QStringList labels;
    for (int row = 0; row < rows->rowCount(); ++row) {
        labels << qobject_cast<QLabel*>(rows->itemAt(row, QFormLayout::LabelRole)->widget())->text();
        auto* combo = qobject_cast<QComboBox*>(rows->itemAt(row, QFormLayout::FieldRole)->widget());
        ASSERT_NE(combo, nullptr);
        EXPECT_EQ(combo->count(), 2);
        // Each item shows a schedule's id, its number of switches, and each switch as time-tariff.
        EXPECT_EQ(combo->itemText(0), "3. Переключений (3 шт.): 00:00-T1, 07:30-T3, 23:00-T2");
        EXPECT_EQ(combo->itemText(1), "7. Переключений (0 шт.): ");
    }
    EXPECT_EQ(labels, QStringList({"Понедельник", "Вторник", "Среда", "Четверг", "Пятница", "Суббота", "Воскресенье"}));
    auto* name = gui_test::child<QLineEdit>(&dialog, "name_edit");
    // Places the cursor after the last letter without selecting. The typed x would then append,
    // and the unchanged text shows it was refused.
    name->end(false);
    QTest::keyClicks(name, "x");
    EXPECT_EQ(name->text(), "ДвенадцатьБк");
}

TEST(WeekEditDialog, NoDaySchedule)
{
    // The day ids given are all lost, because no schedule exists to match them against.
    T_WeekEditDialog dialog(nullptr, week("Будни", {3, 3, 3, 3, 3, 7, 7}), {}, true);
    EXPECT_EQ(describe_week(dialog.get_week()), "Будни 0 0 0 0 0 0 0");
}

} // namespace
