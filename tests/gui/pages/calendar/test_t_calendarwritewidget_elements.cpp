/*
 * Exercises the calendar write page's editing of day schedules, switches, week profiles, seasons
 * and special days by clicking its buttons and answering the dialogs and message boxes that open,
 * in order, through ModalSteps. The meter fixture parks a known calendar in the page's buffer,
 * reads the meter's own calendars into the store over it, and shows the buffer through the
 * read-mode combo. Each case is checked three ways: by the recorded box texts, by a compact
 * rendering of all four lists, and by the current rows. A reset then goes back to the buffer, so
 * every case starts from the same baseline. A second test writes an edited calendar to the meter
 * and checks that every reference resolves, and a page-only fixture checks what must exist before
 * anything can be added.
 */
#include "calendar_dialog_fixtures.h"
#include "calendar_fixtures.h"

#include "pages/calendar/t_calendarkeeper.h"
#include "pages/calendar/t_calendarwritewidget.h"
#include "test_paths.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTest>

#include <algorithm>

using namespace Korvel::GUI;
using gui_test::button;
using gui_test::child;
using gui_test::edit_dialog;
using gui_test::ModalSteps;
using Korvel::Elmeter::T_MeterScript;
using Korvel::Elmeter::T_MeterValue_Calendar;
using Korvel::Elmeter::T_MeterValue_SpecialDays;
using Step = ModalSteps::Step;

namespace {

// Expected message texts, compared exactly, embedded line breaks included.
const QString referenced = QStringLiteral("На профиль ссылаются другие данные");
const QString clash = QStringLiteral("Расписание с таким идентификатором\nуже существует\nизменения не сохранены");
const QString switch_clash = QStringLiteral("Переключатель уже существует\nизменения не сохранены");
const QString no_day_selected = QStringLiteral("Для добавления переключателя\nнеобходимо выбрать суточное расписание.");
const QString zero_added = QStringLiteral("Переключатель с нулевыми значениями\nне может быть добавлен.");
const QString zero_edited = QStringLiteral("Переключатель с нулевыми значениями\nне может быть изменен.");
const QString zero_removed = QStringLiteral("Переключатель с нулевыми значениями\nне может быть удален.");
const QString need_read = QStringLiteral("Требуется сначала прочитать данные из устройства.");
const QString need_day = QStringLiteral("Требуется создать хотя бы одно суточное расписание.");
const QString need_week = QStringLiteral("Требуется создать хотя бы одно недельное расписание.");

// Titled boxes are recorded as title, ": ", text, so this is the text of a box titled "Удаление"
// asking about the given noun.
QString removal(const QString& noun)
{
    return "Удаление: Вы действительно хотите удалить\n" + noun;
}

// Message boxes: the text, a titled one's title first and a box of 400 × 300 tagged; the button given pressed.
Step box(QStringList& seen, QMessageBox::StandardButton press)
{
    // The list is captured by reference, so it must outlive every modal the step answers; each
    // test keeps it alive for its whole body.
    return [&seen, press](QDialog* open) {
        auto* b = qobject_cast<QMessageBox*>(open);
        // A dialog that is not a message box is rejected rather than left open, so the click that
        // opened it can return and the test goes on.
        if (!b) {
            ADD_FAILURE() << "not a message box";
            open->reject();
            return;
        }
        // An untitled box is recorded by its text alone.
        QString line = b->windowTitle().isEmpty() ? b->text() : b->windowTitle() + ": " + b->text();
        // The size tag lets an expectation tell a box shown at exactly 400 × 300 from one of any
        // other size.
        if (b->size() == QSize(400, 300))
            line += " (400×300)";
        seen << line;
        b->button(press)->click();
    };
}

QListWidget* list(QWidget* page, const char* name)
{
    return child<QListWidget>(page, name);
}

// Makes the row carrying the key current; none for an invalid key.
void select_row(QWidget* page, const char* name, const QVariant& key)
{
    // Clearing the current row first means an invalid key leaves nothing selected, rather than the
    // row selected before.
    QListWidget* l = list(page, name);
    l->setCurrentRow(-1);
    // Keys are compared as strings, so an int key such as 3 matches a row whose data is "3"; if
    // several rows match, the last one stays current.
    for (int i = 0; key.isValid() && i < l->count(); ++i)
        if (l->item(i)->data(Qt::UserRole).toString() == key.toString())
            l->setCurrentRow(i);
    // The check requires a row to be current exactly when the key is valid, so a key missing from
    // the list fails here; as an ASSERT it ends the calling function.
    ASSERT_EQ(l->currentRow() >= 0, key.isValid()) << name << " " << key.toString().toStdString();
}

// Applies f to every row in list order and returns the results.
QStringList mapped(const QListWidget* l, const std::function<QString(const QListWidgetItem*)>& f)
{
    QStringList out;
    for (int i = 0; i < l->count(); ++i)
        out << f(l->item(i));
    return out;
}

// The row's identifier in Qt::UserRole, which select_row matches against.
QString key(const QListWidgetItem* item)
{
    return item->data(Qt::UserRole).toString();
}

// What the rows show, in short: day schedules with their switches | week profiles with their seven day ids |
// seasons with their week profile | special days with their day schedule.
QString elements_shown(QWidget* page)
{
    // A day row becomes its key with the text after the first ": " in brackets, for example
    // "3[00:00-T1, 07:30-T3, 23:00-T2]".
    const QStringList days = mapped(list(page, "daily_list"), [](const QListWidgetItem* item) {
        return key(item) + "[" + item->text().section(": ", 1) + "]";
    });
    const QStringList weeks = mapped(list(page, "week_list"), [](const QListWidgetItem* item) {
        QString ids;
        // Digits after each ":" in the text past the first double space are joined with no
        // separator, so seven one-digit day ids give "3333377".
        auto it = QRegularExpression(":(\\d+)").globalMatch(item->text().section("  ", 1));
        while (it.hasNext())
            ids += it.next().captured(1);
        return key(item) + "(" + ids + ")";
    });
    // Seasons and special days show as key>text following "профиль: ".
    const auto named = [](const QListWidgetItem* item) { return key(item) + ">" + item->text().section("профиль: ", 1); };
    // The four groups are joined with " | "; an empty list leaves an empty group, as in
    // "1[00:00-T3] |  |  | ".
    return QStringList{days.join(' '), weeks.join(' '), mapped(list(page, "season_list"), named).join(' '),
                       mapped(list(page, "spec_days_list"), named).join(' ')}
        .join(" | ");
}

// The current rows of the day schedules, week profiles, seasons and special days, then the day schedule the
// switch list belongs to and its switches.
QString current_rows(QWidget* page)
{
    // Each list's current row, with -1 for none.
    QStringList rows;
    for (const char* name : {"daily_list", "week_list", "season_list", "spec_days_list"})
        rows << QString::number(list(page, name)->currentRow());
    // Adds the day id read from the switch label (text after ": ") and the switch list's texts
    // joined by ", ".
    return rows.join(' ') + " | " + child<QLabel>(page, "switch_label")->text().section(": ", 1) + ": "
           + gui_test::texts(*list(page, "switch_list")).join(", ");
}

// The page's data source: the tests use index 0 to leave the buffer, 1 after a write, and 2 to
// show the buffer.
QComboBox* source_combo(QWidget* page)
{
    return child<QComboBox>(page, "read_mode_combo_box");
}

// The calendar of the store fixture with a second week profile and a special day on day schedule 3.
T_MeterScript fixture_read()
{
    // Starts from the store fixture's read script; item 0 is taken to be its calendar command.
    T_MeterScript script = gui_test::small_read();
    auto* cmd = static_cast<Korvel::Elmeter::T_ScriptCmd_GetCalendar*>(script.GetItemOnIndex(0));
    // A second week profile: five days on schedule 7 and two on schedule 3, rendered as "7777733".
    cmd->CalendarActive.AddWeek("Будни 2", 7, 7, 7, 7, 7, 3, 3);
    // Copies the first special day, keeping its other fields, and changes index, date and day
    // schedule, so there are two special days: 5 on schedule 7 and 6 on schedule 3.
    T_MeterValue_SpecialDays::T_SpDay may = cmd->SpecialDays.Items.front();
    may.Index = 6;
    may.Date.Month = 5;
    may.Date.Day = 1;
    may.DayID = 3;
    cmd->SpecialDays.Items.push_back(may);
    return script;
}

// What elements_shown gives for the fixture's calendar; each case must return to it after its
// reset.
const QString baseline =
    "3[00:00-T1, 07:30-T3, 23:00-T2] 7[] | Будни(3333377) Будни 2(7777733) | Зима>Будни Зима 1>Будни | 5>7 6>3";
// Row 1 (schedule 7) is current in the day list and nothing in the others; schedule 7 has no
// switches, so the list after ": " is empty.
const QString baseline_rows = "1 -1 -1 -1 | 7: ";

// One click on the page: the rows selected first (list, key), the dialogs and boxes it opens answered in turn.
struct Op {
    // Rows to make current before the click, applied in order, so a switch is selected only after
    // its day schedule has filled the switch list.
    std::vector<std::pair<const char*, QVariant>> select;
    // Object name of the button clicked.
    const char* button;
    // One answer per modal that opens, consumed in order.
    std::vector<Step> steps;
};

// Packs hours into the low byte and minutes above it, the key switch rows are matched by: 7:30
// gives 7 | 30 << 8 = 7687.
unsigned switch_key(unsigned hours, unsigned minutes)
{
    return hours | minutes << 8;
}

// The editor in the program's window on the test meter: the fixture parked in its buffer and shown from there,
// the meter's own calendars read into the store over it.
class CalendarElementsOnMeter : public gui_test::CalendarWindow {
protected:
    // The window is set up and the editor shown before the store is touched, since later steps
    // click the editor's buttons.
    void SetUp() override
    {
        gui_test::CalendarWindow::SetUp();
        show_editor(unit);
        T_MeterScript fixture = fixture_read();
        // The fixture goes into the store as a finished read result and is saved into the buffer
        // before the meter is read.
        store().script_has_result(unit, fixture, nullptr);
        button(page(), "save_buffer")->click();
        // Reading the meter replaces the store's calendars; the check below confirms the active
        // one now carries the meter's name "ACT", while the buffer still holds the fixture.
        run(button(page(), "update_button"), unit);
        ASSERT_EQ(store().get_calendar(unit, C_CalKind_Active).Name, "ACT");
        // Shows the buffer, which must render as the baseline.
        source_combo(page())->setCurrentIndex(2);
        ASSERT_EQ(elements_shown(page()), baseline);
    }

    QWidget* page() const { return &editor(); }

    // Selects the rows, installs the answers before the click because the click blocks while a
    // modal is open, and expects every answer to have been used.
    void perform(const Op& op)
    {
        for (const auto& [name, key] : op.select)
            select_row(page(), name, key);
        ModalSteps steps(op.steps);
        button(page(), op.button)->click();
        EXPECT_EQ(steps.answered(), op.steps.size()) << op.button;
    }

    // Back to the buffer's data. Edits are asked about first and dropped; without edits no question may come.
    void reset(bool edited)
    {
        // Answers the discard question, if any, with false, dropping the edits.
        gui_test::QuestionAnswer drop(false);
        source_combo(page())->setCurrentIndex(0);
        if (edited) {
            EXPECT_TRUE(drop.wait()) << "the edits not asked about";
        } else {
            // Gives a question that should not come 50 ms to appear before checking that none did.
            QTest::qWait(50);
            EXPECT_TRUE(drop.title.isEmpty()) << "asked about edits never made";
        }
        // Coming back to index 2 reloads the buffer's unedited data.
        source_combo(page())->setCurrentIndex(2);
    }
};

// Each operation from the fixture: the boxes it showed, the calendar and the current rows after it. A changed
// calendar counts as an edit a refresh asks about; a refused or declined one does not.
TEST_F(CalendarElementsOnMeter, OperationsKeepKeysUniqueAndReferencesWhole)
{
    // Shared by the three steps below and cleared before each case.
    QStringList boxes;
    const Step ok = box(boxes, QMessageBox::Ok);
    const Step yes = box(boxes, QMessageBox::Yes);
    const Step no = box(boxes, QMessageBox::No);
    const QVariant none;
    // Schedule 3 current at row 0, with its three switches in the switch list.
    const QString day3_rows = "0 -1 -1 -1 | 3: 00:00-T1, 07:30-T3, 23:00-T2";
    // A case is one or more operations, then the boxes they showed, the calendar rendering and the
    // current rows expected afterwards.
    struct Case {
        const char* name;
        std::vector<Op> ops;
        QStringList boxes;
        QString calendar;
        QString rows;
    };
    // Ids and names that clash, referenced elements and 00:00 switches are refused with a box and
    // leave the baseline. A new day id is one past the largest: 8 after 3 and 7, 0 after 255, and
    // two adds give 8 and 9. Renaming schedule 3 to 4 is carried into the weeks and special day 6,
    // and renaming a week into its seasons.
    const Case cases[] = {
        // day schedules
        {"removing a referenced day schedule", {{{{"daily_list", 3}}, "rm_daily_button", {ok}}}, {referenced}, baseline,
         day3_rows},
        {"a new day schedule with an id in use", {{{}, "add_daily_button", {edit_dialog({{"name_spin_box", "3"}}), ok}}},
         {clash}, baseline, baseline_rows},
        {"a day schedule's id changed to another's",
         {{{{"daily_list", 3}}, "edit_daily_button", {edit_dialog({{"name_spin_box", "7"}}), ok}}}, {clash}, baseline,
         day3_rows},
        {"the id proposed after 3 and 7", {{{}, "add_daily_button", {edit_dialog({})}}}, {},
         "3[00:00-T1, 07:30-T3, 23:00-T2] 7[] 8[00:00-T1] | Будни(3333377) Будни 2(7777733) | Зима>Будни Зима 1>Будни "
         "| 5>7 6>3",
         "2 -1 -1 -1 | 8: 00:00-T1"},
        {"the id proposed after 255",
         {{{}, "add_daily_button", {edit_dialog({{"name_spin_box", "255"}, {"tariff_combo_box", "1"}})}},
          {{}, "add_daily_button", {edit_dialog({})}}},
         {},
         "3[00:00-T1, 07:30-T3, 23:00-T2] 7[] 255[00:00-T2] 0[00:00-T1] | Будни(3333377) Будни 2(7777733) | "
         "Зима>Будни Зима 1>Будни | 5>7 6>3",
         "3 -1 -1 -1 | 0: 00:00-T1"},
        {"only the tariff of a day schedule",
         {{{{"daily_list", 3}}, "edit_daily_button", {edit_dialog({{"tariff_combo_box", "3"}})}}}, {},
         "3[00:00-T4, 07:30-T3, 23:00-T2] 7[] | Будни(3333377) Будни 2(7777733) | Зима>Будни Зима 1>Будни | 5>7 6>3",
         "0 -1 -1 -1 | 3: 00:00-T4, 07:30-T3, 23:00-T2"},
        {"renaming schedule 3 to 4", {{{{"daily_list", 3}}, "edit_daily_button", {edit_dialog({{"name_spin_box", "4"}})}}},
         {},
         "4[00:00-T1, 07:30-T3, 23:00-T2] 7[] | Будни(4444477) Будни 2(7777744) | Зима>Будни Зима 1>Будни | 5>7 6>4",
         "0 -1 -1 -1 | 4: 00:00-T1, 07:30-T3, 23:00-T2"},
        {"a day schedule no one names, removed",
         {{{}, "add_daily_button", {edit_dialog({})}},
          {{}, "add_daily_button", {edit_dialog({})}},
          {{{"daily_list", 8}}, "rm_daily_button", {yes}}},
         {removal("текущее суточное расписание") + " (400×300)"},
         "3[00:00-T1, 07:30-T3, 23:00-T2] 7[] 9[00:00-T1] | Будни(3333377) Будни 2(7777733) | Зима>Будни Зима 1>Будни "
         "| 5>7 6>3",
         "2 -1 -1 -1 | 9: 00:00-T1"},
        // switches
        {"adding a switch with no day schedule selected", {{{{"daily_list", none}}, "add_switch_button", {ok}}},
         {no_day_selected}, baseline, "-1 -1 -1 -1 | 7: "},
        {"adding an existing switch",
         {{{{"daily_list", 3}}, "add_switch_button",
           {edit_dialog({{"hours_spin_box", "7"}, {"minutes_spin_box", "30"}}), ok}}},
         {switch_clash}, baseline, day3_rows},
        {"adding a switch at 00:00",
         {{{{"daily_list", 3}}, "add_switch_button", {edit_dialog({{"hours_spin_box", "0"}}), ok}}}, {zero_added},
         baseline, day3_rows},
        {"adding a switch",
         {{{{"daily_list", 3}}, "add_switch_button",
           {edit_dialog({{"hours_spin_box", "12"}, {"minutes_spin_box", "15"}, {"tariff_combo_box", "1"}})}}},
         {},
         "3[00:00-T1, 07:30-T3, 12:15-T2, 23:00-T2] 7[] | Будни(3333377) Будни 2(7777733) | Зима>Будни Зима 1>Будни | "
         "5>7 6>3",
         "0 -1 -1 -1 | 3: 00:00-T1, 07:30-T3, 12:15-T2, 23:00-T2"},
        {"a switch moved, with another tariff",
         {{{{"daily_list", 3}, {"switch_list", switch_key(7, 30)}}, "edit_switch_button",
           {edit_dialog({{"hours_spin_box", "8"}, {"minutes_spin_box", "0"}, {"tariff_combo_box", "3"}})}}},
         {},
         "3[00:00-T1, 08:00-T4, 23:00-T2] 7[] | Будни(3333377) Будни 2(7777733) | Зима>Будни Зима 1>Будни | 5>7 6>3",
         "0 -1 -1 -1 | 3: 00:00-T1, 08:00-T4, 23:00-T2"},
        {"a switch moved onto another",
         {{{{"daily_list", 3}, {"switch_list", switch_key(7, 30)}}, "edit_switch_button",
           {edit_dialog({{"hours_spin_box", "23"}, {"minutes_spin_box", "0"}}), ok}}},
         {switch_clash}, baseline, day3_rows},
        {"a switch moved to 00:00",
         {{{{"daily_list", 3}, {"switch_list", switch_key(7, 30)}}, "edit_switch_button",
           {edit_dialog({{"hours_spin_box", "0"}, {"minutes_spin_box", "0"}}), ok}}},
         {zero_added}, baseline, day3_rows},
        {"editing the 00:00 switch",
         {{{{"daily_list", 3}, {"switch_list", switch_key(0, 0)}}, "edit_switch_button", {ok}}}, {zero_edited},
         baseline, day3_rows},
        {"removing the 00:00 switch",
         {{{{"daily_list", 3}, {"switch_list", switch_key(0, 0)}}, "rm_switch_button", {ok}}}, {zero_removed},
         baseline, day3_rows},
        {"removing a switch: the last day schedule's switches show",
         {{{}, "add_daily_button", {edit_dialog({})}},
          {{{"daily_list", 3}, {"switch_list", switch_key(23, 0)}}, "rm_switch_button", {yes}}},
         {removal("текущее переключение")},
         "3[00:00-T1, 07:30-T3] 7[] 8[00:00-T1] | Будни(3333377) Будни 2(7777733) | Зима>Будни Зима 1>Будни | 5>7 6>3",
         "2 -1 -1 -1 | 8: 00:00-T1"},
        // week profiles
        {"a new week profile with a name in use",
         {{{}, "add_week_button", {edit_dialog({{"name_edit", "Будни"}}), ok}}}, {clash}, baseline, baseline_rows},
        {"editing the week \"Будни 2\"",
         {{{{"week_list", "Будни 2"}}, "edit_week_button",
           {edit_dialog({{"name_edit", "Выходные"}, {"sat_combo_box", "1"}})}}},
         {},
         "3[00:00-T1, 07:30-T3, 23:00-T2] 7[] | Будни(3333377) Выходные(7777773) | Зима>Будни Зима 1>Будни | 5>7 6>3",
         "1 1 -1 -1 | 7: "},
        {"renaming a week", {{{{"week_list", "Будни"}}, "edit_week_button", {edit_dialog({{"name_edit", "Рабочие"}})}}},
         {},
         "3[00:00-T1, 07:30-T3, 23:00-T2] 7[] | Рабочие(3333377) Будни 2(7777733) | Зима>Рабочие Зима 1>Рабочие | "
         "5>7 6>3",
         "1 0 -1 -1 | 7: "},
        {"removing a week a season names", {{{{"week_list", "Будни"}}, "rm_week_button", {ok}}}, {referenced},
         baseline, "1 0 -1 -1 | 7: "},
        {"removing a week no season names", {{{{"week_list", "Будни 2"}}, "rm_week_button", {yes}}},
         {removal("текущее недельное расписание")},
         "3[00:00-T1, 07:30-T3, 23:00-T2] 7[] | Будни(3333377) | Зима>Будни Зима 1>Будни | 5>7 6>3", "1 0 -1 -1 | 7: "},
        // seasons
        {"a new season with a name in use", {{{}, "add_season_button", {edit_dialog({{"name_edit", "Зима"}}), ok}}},
         {clash}, baseline, baseline_rows},
        {"editing the season \"Зима 1\"",
         {{{{"season_list", "Зима 1"}}, "edit_season_button",
           {edit_dialog({{"name_edit", "Весна"}, {"week_combo_box", "1"}})}}},
         {},
         "3[00:00-T1, 07:30-T3, 23:00-T2] 7[] | Будни(3333377) Будни 2(7777733) | Зима>Будни Весна>Будни 2 | 5>7 6>3",
         "1 -1 1 -1 | 7: "},
        {"removing \"Зима 1\"", {{{{"season_list", "Зима 1"}}, "rm_season_button", {yes}}},
         {removal("текущее сезонное расписание")},
         "3[00:00-T1, 07:30-T3, 23:00-T2] 7[] | Будни(3333377) Будни 2(7777733) | Зима>Будни | 5>7 6>3",
         "1 -1 0 -1 | 7: "},
        {"a removal declined", {{{{"season_list", "Зима"}}, "rm_season_button", {no}}},
         {removal("текущее сезонное расписание")}, baseline, "1 -1 0 -1 | 7: "},
        // special days
        {"a new special day at the index proposed", {{{}, "add_spec_days_button", {edit_dialog({})}}}, {},
         "3[00:00-T1, 07:30-T3, 23:00-T2] 7[] | Будни(3333377) Будни 2(7777733) | Зима>Будни Зима 1>Будни | 5>7 6>3 "
         "7>3",
         "1 -1 -1 2 | 7: "},
        {"a special day's index changed to another's",
         {{{{"spec_days_list", 6}}, "edit_spec_days_button", {edit_dialog({{"name_spin_box", "5"}}), ok}}}, {clash},
         baseline, "1 -1 -1 1 | 7: "},
        {"a special day's schedule changed",
         {{{{"spec_days_list", 5}}, "edit_spec_days_button", {edit_dialog({{"daily_combo_box", "0"}})}}}, {},
         "3[00:00-T1, 07:30-T3, 23:00-T2] 7[] | Будни(3333377) Будни 2(7777733) | Зима>Будни Зима 1>Будни | 5>3 6>3",
         "1 -1 -1 0 | 7: "},
        {"removing a special day", {{{{"spec_days_list", 5}}, "rm_spec_days_button", {yes}}},
         {removal("специальный день")},
         "3[00:00-T1, 07:30-T3, 23:00-T2] 7[] | Будни(3333377) Будни 2(7777733) | Зима>Будни Зима 1>Будни | 6>3",
         "1 -1 -1 0 | 7: "},
    };
    // SCOPED_TRACE tags each failure with the case name.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        for (const Op& op : c.ops)
            perform(op);
        EXPECT_EQ(boxes, c.boxes);
        EXPECT_EQ(elements_shown(page()), c.calendar);
        EXPECT_EQ(current_rows(page()), c.rows);
        // A question is expected only when the rendering differs from the baseline, so a refused
        // or declined operation must leave nothing counted as an edit.
        reset(c.calendar != baseline);
        // An ASSERT stops the loop if the reset did not restore the baseline, so later cases never
        // start from other data.
        ASSERT_EQ(elements_shown(page()), baseline);
    }
    // At the end the window fixture's dialogs.seen must be empty.
    EXPECT_TRUE(dialogs.seen.empty());
}

// Edited through the operations, parked and written in mode 0: the meter's passive calendar and special days
// read back as the edited ones, every reference naming an element that exists.
TEST_F(CalendarElementsOnMeter, AnEditedCalendarReachesTheMeterWhole)
{
    QStringList boxes;
    // The edits are 3 renamed to 4, "Будни" renamed, a 12:15 switch added to 4, a new day schedule
    // with tariff index 2 (taking id 8, T3), a special day on daily combo index 2 (schedule 8, at
    // index 7), and "Зима 1" removed.
    const Op edits[] = {
        {{{"daily_list", 3}}, "edit_daily_button", {edit_dialog({{"name_spin_box", "4"}})}},
        {{{"week_list", "Будни"}}, "edit_week_button", {edit_dialog({{"name_edit", "Рабочие"}})}},
        {{{"daily_list", 4}}, "add_switch_button",
         {edit_dialog({{"hours_spin_box", "12"}, {"minutes_spin_box", "15"}, {"tariff_combo_box", "1"}})}},
        {{}, "add_daily_button", {edit_dialog({{"tariff_combo_box", "2"}})}},
        {{}, "add_spec_days_button", {edit_dialog({{"daily_combo_box", "2"}})}},
        {{{"season_list", "Зима 1"}}, "rm_season_button", {box(boxes, QMessageBox::Yes)}},
    };
    for (const Op& op : edits)
        perform(op);
    const QString edited = elements_shown(page());
    // The edits must be in effect before writing, or the comparison after the write proves
    // nothing.
    ASSERT_EQ(edited, "4[00:00-T1, 07:30-T3, 12:15-T2, 23:00-T2] 7[] 8[00:00-T3] | Рабочие(4444477) Будни 2(7777744) | "
                      "Зима>Рабочие | 5>7 6>4 7>8");
    // Texts of all four lists plus the name edit, compared in full beyond the compact rendering.
    const auto all_rows = [this] {
        QStringList rows;
        for (const char* name : {"daily_list", "week_list", "season_list", "spec_days_list"})
            rows << gui_test::texts(*list(page(), name));
        return rows << child<QLineEdit>(page(), "name_edit")->text();
    };
    const QStringList edited_rows = all_rows();

    // The edits are saved to the buffer before the write; the write runs in C_CalWrite_Write mode,
    // and source 1 is then shown.
    button(page(), "save_buffer")->click();
    child<QComboBox>(page(), "mode_combo_box")->setCurrentIndex(C_CalWrite_Write);
    run(button(page(), "write_button"), unit);
    source_combo(page())->setCurrentIndex(1);
    EXPECT_EQ(elements_shown(page()), edited);
    EXPECT_EQ(all_rows(), edited_rows);

    // Every day id in a passive week and every special day's schedule must resolve through
    // get_sutras, and every season's week through get_week.
    T_MeterValue_Calendar passive = store().get_calendar(unit, C_CalKind_Passive);
    T_MeterValue_SpecialDays spec_days = store().get_specdays(unit);
    const auto day_exists = [&passive](uint8_t id) { return T_CalendarKeeper::get_sutras(&passive, id) != nullptr; };
    for (const auto& week : passive.Weeks)
        EXPECT_TRUE(std::all_of(week.Days.begin(), week.Days.end(), day_exists)) << week.Name;
    for (const auto& day : spec_days.Items)
        EXPECT_TRUE(day_exists(day.DayID)) << day.Index;
    for (const auto& season : passive.Seasons)
        EXPECT_NE(T_CalendarKeeper::get_week(&passive, QString::fromStdString(season.WeekName)), nullptr) << season.Name;
    EXPECT_TRUE(dialogs.seen.empty());
}

// ================= the page alone =================

class CalendarElementsPage : public gui_test::WorkFolderTest {
protected:
    // Members are constructed in declaration order, so the keeper and log exist before the widget
    // is given their addresses.
    T_CalendarKeeper store{nullptr, nullptr};
    Korvel::System::TLog log{64, L"Приложение"};
    T_CalendarWriteWidget page{nullptr, &log, &store, nullptr};
};

// Data never read refuses a new day schedule with a message and shows nothing to edit; the empty buffer takes
// one at id 1 after refusing what would name a missing day schedule or week profile.
TEST_F(CalendarElementsPage, WhatMustExistFirst)
{
    QStringList boxes;
    const Step ok = box(boxes, QMessageBox::Ok);
    // Fills the page for unit "A" in the idle state without any data read.
    page.fill("A", C_UnitState_Idle);
    // Clicks one button with its answers and expects each answer to have been used.
    const auto click = [this](const char* name, std::vector<Step> steps) {
        ModalSteps answers(steps);
        button(&page, name)->click();
        EXPECT_EQ(answers.answered(), steps.size()) << name;
    };
    // Without read data, a new day schedule is refused with need_read, and a week profile is
    // refused with need_day.
    click("add_daily_button", {ok});
    click("add_week_button", {ok});
    EXPECT_EQ(boxes, (QStringList{need_read, need_day}));

    boxes.clear();
    // Index 2 shows the empty buffer: week, season and special day are each refused for want of a
    // day schedule.
    source_combo(&page)->setCurrentIndex(2);
    for (const char* name : {"add_week_button", "add_season_button", "add_spec_days_button"})
        click(name, {ok});
    // The first day schedule takes id 1; tariff index 2 shows as T3. A season is still refused for
    // want of a week profile.
    click("add_daily_button", {edit_dialog({{"tariff_combo_box", "2"}})});
    click("add_season_button", {ok});
    EXPECT_EQ(boxes, (QStringList{need_day, need_day, need_day, need_week}));
    EXPECT_EQ(elements_shown(&page), "1[00:00-T3] |  |  | ");
    EXPECT_EQ(current_rows(&page), "0 -1 -1 -1 | 1: 00:00-T3");

    // The removal question of a day schedule, for a person to look at; declined.
    click("rm_daily_button", {[](QDialog* open) {
              // Saves a picture of the removal question to the screenshot folder before answering
              // it.
              EXPECT_TRUE(open->grab().save(QDir(TestPath_ShotDir()).filePath("ovra-calendar-remove-daily.png")));
              // Declining must leave schedule 1 in place, which the next check confirms.
              qobject_cast<QMessageBox*>(open)->button(QMessageBox::No)->click();
          }});
    EXPECT_EQ(elements_shown(&page), "1[00:00-T3] |  |  | ");
}

} // namespace
