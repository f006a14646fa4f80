/*
 * Tests the schedule-text helpers and the single-field editor. The free functions and static
 * members split a schedule into fields, expand one field into its set of values and render a whole
 * schedule as readable text; they are checked against tables of inputs and expected outputs. The
 * editor loads one field into radio buttons, spin boxes, combo boxes and a list edit, and composes
 * the field again through get_cron_str. Its cases build it from a field, read its controls by
 * object name, click them and compare the composed text. Two cases save pictures into the shot
 * directory.
 */
#include "gui_fixtures.h"
#include "common/t_iconkeeper.h"
#include "pages/interfaces/t_cronformatwidget.h"
#include "test_paths.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

using Korvel::GUI::E_CronElement;
using Korvel::GUI::T_CronFormatWidget;
using namespace Korvel::GUI;
using gui_test::child;

namespace {

// get_sch cuts on blanks; the list form lets results compare directly with a QStringList.
QStringList schedule_fields(const QString& schedule)
{
    return T_CronFormatWidget::get_sch(schedule).toList();
}

// The expanded values in ascending numeric order; "none" when the field is not expanded.
QString expanded(const QString& field, E_CronElement element)
{
    // get_vector cuts the field at commas and get_set expands the items for the element. An empty
    // optional means the field could not be expanded, as with a range past the element's bounds, a
    // zero or huge period, or a non-numeric end.
    const std::optional<QSet<QString>> values = get_set(get_vector(field), element);
    if (!values)
        return "none";
    QStringList list = values->values();
    // QSet order is unspecified, so the values are sorted numerically to give a fixed string.
    // toInt ranks "08" as 8 while the item keeps its written spelling, so {"08,5", Hours} gives "5
    // 08".
    std::sort(list.begin(), list.end(), [](const QString& a, const QString& b) { return a.toInt() < b.toInt(); });
    return list.join(' ');
}

} // namespace

// Blanks and commas cut fields and items; empty ones are kept, an empty text has none.
TEST(CronScheduleText, SplittingKeepsEmptyFields)
{
    EXPECT_EQ(schedule_fields("30 8 * *"), (QStringList{"30", "8", "*", "*"}));
    // Each blank ends a field, so there is one more field than there are blanks. A doubled blank
    // gives an empty field between them, and " 30 8 " has three blanks and so four fields, the
    // first and last empty.
    EXPECT_EQ(schedule_fields("30  8 * *"), (QStringList{"30", "", "8", "*", "*"}));
    EXPECT_EQ(schedule_fields(" 30 8 "), (QStringList{"", "30", "8", ""}));
    // An empty text gives no fields at all rather than one empty field; get_vector behaves the
    // same way below.
    EXPECT_TRUE(schedule_fields("").isEmpty());
    EXPECT_EQ(get_vector("8,,12").toList(), (QStringList{"8", "", "12"}));
    EXPECT_EQ(get_vector("8,").toList(), (QStringList{"8", ""}));
    EXPECT_TRUE(get_vector("").isEmpty());
}

// One schedule paired with the text that both get_hr_string and get_hr_string_simply must produce
// for it.
struct S_Readable {
    const char* schedule;
    const char* text;
};

// The readable text and the values behind it; a range or period beyond its field is shown as written and
// costs nothing, however large.
TEST(CronScheduleText, ReadableTextAndExpandedValues)
{
    // The clock spans the whole table so the final bound catches any case that expands a huge
    // range or period one value at a time.
    QElapsedTimer clock;
    clock.start();
    // Traced rows: "*\\02" reads as period 2, like "*\\2". The wrapped range 22-2 counts only its
    // two ends, giving 02:00, 05:00, 22:00. A doubled blank shifts the fields and gives empty
    // text. An hour range up to 2000000000 cannot be expanded, so it is shown as written.
    // 99999999999 does not fit an int and is dropped while 1 stays. Weekday 0 is dropped from
    // "0,3".
    const S_Readable readable[] = {
        {"30 8 * *", "Каждый день в 08:30"},
        {"5 14 *\\2 *", "По четным числам в 14:05"},
        {"5 14 *\\02 *", "По четным числам в 14:05"},
        {"0 7 *\\3 *", "07:00 с периодичностью 3 дней"},
        {"30 8 * 1", "08:30, по  ПН"},
        {"0 8,20 * *", "Каждый день в 08:00, 20:00"},
        {"0 20,8,12 * *", "Каждый день в 08:00, 12:00, 20:00"},
        {"30 8 1,15 *", "1,15 08:30"},
        {"30 8 15 *", "08:30"},
        {"30 8", "08:30"},
        {"30", ""},
        {"* * * *", ""},
        {"", ""},
        {"* * * * ", "Каждый день в "},
        {"0 *\\2 * *", "Каждый день в "},
        {"0 8-20 * *", "Каждый день в "},
        {"30 08 * *", "Каждый день в 08:30"},
        {"05 8 * *", "Каждый день в 08:05"},
        {"0 8,8 * *", "Каждый день в 08:00"},
        {"0 8,08 * *", "Каждый день в 08:00"},
        {"0 8-10,20 * *", "Каждый день в 08:00, 09:00, 10:00, 20:00"},
        {"0 22-2,5 * *", "Каждый день в 02:00, 05:00, 22:00"},
        {"30 8 *\\2 1-5", "08:30, по  ПН, ВТ, СР, ЧТ, ПТ"},
        {"30 8 * 7,1,3", "08:30, по  ПН, СР, ВС"},
        {"30 8 * 1-7\\3", "08:30, по  ПН, ЧТ, ВС"},
        {"30 8 1,15 2", "1,15 08:30"},
        {"0 * * 6-7", "СБ, ВС"},
        {"30 8 * 0,3", "08:30, по  СР"},
        {"30  8 * *", ""},
        {"0 0-2000000000,5 * *", "Каждый день в 0-2000000000,5:00"},
        {"30 8 * 1-2000000000", "08:30, по  1-2000000000"},
        {"30 8 * 1,3\\2000000000", "08:30, по  1,3\\2000000000"},
        {"0 -5,1 * *", "Каждый день в -5,1:00"},
        {"0 99999999999,1 * *", "Каждый день в 01:00"},
        {"0 , * *", "Каждый день в "},
        {"30 8 * \\", "08:30, по  \\"},
        {"-", ""},
    };
    // Each row is checked against both renderings, so the simple and the full path must agree on
    // every schedule.
    for (const S_Readable& c : readable) {
        EXPECT_EQ(T_CronFormatWidget::get_hr_string_simply(c.schedule), QString(c.text)) << c.schedule;
        EXPECT_EQ(T_CronFormatWidget::get_hr_string(c.schedule), QString(c.text)) << c.schedule;
    }

    // Expansion rules by example: a range whose start exceeds its end, as in 22-2, yields only its
    // two ends. *\\N gives the multiples of N inside the element's range, so days with step 10
    // give 10 20 30. A start with a period, 50\\5, runs to the field's end. Day 0, weekday 8,
    // period 0 and a non-numeric end all give none.
    const struct {
        const char* field;
        E_CronElement element;
        const char* values;
    } sets[] = {
        {"8-11", C_CronElement_Hours, "8 9 10 11"},
        {"22-2", C_CronElement_Hours, "2 22"},
        {"8-8", C_CronElement_Hours, "8"},
        {"08,5", C_CronElement_Hours, "5 08"},
        {"1-5,7", C_CronElement_WeekDays, "1 2 3 4 5 7"},
        {"*\\15", C_CronElement_Minutes, "0 15 30 45"},
        {"*\\6", C_CronElement_Hours, "0 6 12 18"},
        {"*\\10", C_CronElement_Days, "10 20 30"},
        {"1-7\\2", C_CronElement_WeekDays, "1 3 5 7"},
        {"50\\5", C_CronElement_Minutes, "50 55"},
        {"0-2000000000", C_CronElement_Hours, "none"},
        {"0-2000000000", C_CronElement_Minutes, "none"},
        {"0-5", C_CronElement_Days, "none"},
        {"5-8", C_CronElement_WeekDays, "none"},
        {"*\\0", C_CronElement_Minutes, "none"},
        {"*\\2000000000", C_CronElement_Hours, "none"},
        {"1-x", C_CronElement_Hours, "none"},
    };
    for (const auto& c : sets)
        EXPECT_EQ(expanded(c.field, c.element), QString(c.values)) << c.field << " as " << c.element;
    // The full minute range expands completely, to 60 values.
    EXPECT_EQ(expanded("0-59", C_CronElement_Minutes).split(' ').size(), 60);
    // Expanding two billion values would take minutes and gigabytes.
    EXPECT_LT(clock.elapsed(), 5000);
}

// get_index_val maps 1 to 7 onto weekday names and returns empty text outside that range. get_h_m
// zero-pads hour and minute and returns empty text for a wildcard, negative or empty hour.
TEST(CronScheduleText, WeekDayNames)
{
    EXPECT_EQ(T_CronFormatWidget::get_index_val(1), "ПН");
    EXPECT_EQ(T_CronFormatWidget::get_index_val(7), "ВС");
    EXPECT_EQ(T_CronFormatWidget::get_index_val(0), "");
    EXPECT_EQ(T_CronFormatWidget::get_index_val(8), "");
    EXPECT_EQ(get_h_m("8", "5"), "08:05");
    EXPECT_EQ(get_h_m("12", "30"), "12:30");
    EXPECT_EQ(get_h_m("08", "05"), "08:05");
    EXPECT_EQ(get_h_m("*", "5"), "");
    EXPECT_EQ(get_h_m("-8", "5"), "");
    EXPECT_EQ(get_h_m("", "5"), "");
}

// ================= the field editor =================

namespace {

// Reports the first checked mode button by object name, or "none" when no mode is checked.
QString checked_mode(QWidget* editor)
{
    for (const char* mode : {"concrete_button", "all_button", "range_button", "list_button"})
        if (child<QRadioButton>(editor, mode)->isChecked())
            return mode;
    return "none";
}

// What the editor shows: the mode, the values it offers, the list, the period.
QString shows(T_CronFormatWidget& editor, E_CronElement element)
{
    QStringList parts{checked_mode(&editor)};
    // Weekday fields show names in combo boxes, while other elements show numbers in spin boxes,
    // so each value is read from the control the element uses.
    const bool week_days = element == C_CronElement_WeekDays;
    const char* first = week_days ? "concrete_combo_box" : "concrete_spin_box";
    const char* second = week_days ? "add_concrete_combo_box" : "add_concrete_spin_box";
    const auto value = [&](const char* name) {
        if (week_days)
            return child<QComboBox>(&editor, name)->currentText();
        return QString::number(child<QSpinBox>(&editor, name)->value());
    };
    // Only concrete and range modes show a first value, only range a second, and only list mode
    // the list edit. The period is appended in any mode whenever its box is checked.
    if (parts[0] == "concrete_button" || parts[0] == "range_button")
        parts << value(first);
    if (parts[0] == "range_button")
        parts << value(second);
    if (parts[0] == "list_button")
        parts << child<QLineEdit>(&editor, "list_edit")->text();
    if (child<QCheckBox>(&editor, "period_check_box")->isChecked())
        parts << "period " + QString::number(child<QSpinBox>(&editor, "period_spin_box")->value());
    return parts.join('|');
}

} // namespace

// A field loads into the controls and the controls compose it again.
TEST(CronFormatWidget, FieldsRoundTrip)
{
    // An empty field loads as a concrete value at the element's lowest value, 0 for minutes and 1
    // for days. A mixed list like 8-10,20 opens in list mode with its items expanded and composes
    // as 8,9,10,20. A loaded weekday list is shown and composed in ascending order, so 7,1 becomes
    // 1,7.
    const struct {
        E_CronElement element;
        const char* field;
        const char* shown;
        const char* composed;
    } cases[] = {
        {C_CronElement_Minutes, "*\\5", "all_button|period 5", "*\\5"},
        {C_CronElement_Minutes, "30", "concrete_button|30", "30"},
        {C_CronElement_Minutes, "", "concrete_button|0", "0"},
        {C_CronElement_Hours, "8-20", "range_button|8|20", "8-20"},
        {C_CronElement_Hours, "8,12", "list_button|8,12", "8,12"},
        {C_CronElement_Hours, "8-10,20", "list_button|8,9,10,20", "8,9,10,20"},
        {C_CronElement_Days, "", "concrete_button|1", "1"},
        {C_CronElement_Days, "*\\2", "all_button|period 2", "*\\2"},
        {C_CronElement_WeekDays, "1-5", "range_button|ПН|ПТ", "1-5"},
        {C_CronElement_WeekDays, "1,3", "list_button|ПН,СР", "1,3"},
        {C_CronElement_WeekDays, "7,1", "list_button|ПН,ВС", "1,7"},
        {C_CronElement_WeekDays, "*", "all_button", "*"},
    };
    for (const auto& c : cases) {
        // The last argument is the simplify flag; it is off here, and the simplified layouts are
        // covered in SimplifiedModes.
        T_CronFormatWidget editor(nullptr, c.field, "Поле", c.element, false);
        EXPECT_EQ(shows(editor, c.element), QString(c.shown)) << c.field;
        EXPECT_EQ(editor.get_cron_str(), QString(c.composed)) << c.field;
    }
}

// Controls a mode does not use are hidden; the label names the field.
TEST(CronFormatWidget, ModesShowTheirControls)
{
    T_CronFormatWidget editor(nullptr, "8-20", "Часы", C_CronElement_Hours, false);
    EXPECT_EQ(child<QLabel>(&editor, "label")->text(), "Часы:");
    // Hours limit the value spin box to 23. Range mode shows the second value box and hides the
    // list edit.
    EXPECT_EQ(child<QSpinBox>(&editor, "concrete_spin_box")->maximum(), 23);
    EXPECT_FALSE(child<QSpinBox>(&editor, "add_concrete_spin_box")->isHidden());
    EXPECT_TRUE(child<QLineEdit>(&editor, "list_edit")->isHidden());
    child<QRadioButton>(&editor, "list_button")->click();
    EXPECT_TRUE(child<QSpinBox>(&editor, "add_concrete_spin_box")->isHidden());
    EXPECT_FALSE(child<QLineEdit>(&editor, "list_edit")->isHidden());
    child<QRadioButton>(&editor, "all_button")->click();
    // The all mode hides the value tabs. Checking the period then shows its spin box and disables
    // the concrete button.
    EXPECT_TRUE(child<QWidget>(&editor, "cron_tab_widget")->isHidden());
    child<QCheckBox>(&editor, "period_check_box")->click();
    EXPECT_FALSE(child<QSpinBox>(&editor, "period_spin_box")->isHidden());
    EXPECT_FALSE(child<QRadioButton>(&editor, "concrete_button")->isEnabled());
    child<QSpinBox>(&editor, "period_spin_box")->setValue(3);
    // All with a period of 3 composes as *\\3.
    EXPECT_EQ(editor.get_cron_str(), "*\\3");
}

// Items go into the list without a leading comma; removing the only one clears it.
TEST(CronFormatWidget, ListItemsAddedAndRemoved)
{
    // Weekday list items are added by name and composed as numbers in the order added: index 2
    // then 0 gives СР,ПН and 3,1, unlike the ascending order a loaded list gets.
    T_CronFormatWidget week(nullptr, "", "День недели", C_CronElement_WeekDays, false);
    child<QRadioButton>(&week, "list_button")->click();
    auto* list = child<QLineEdit>(&week, "list_edit");
    child<QComboBox>(&week, "concrete_combo_box")->setCurrentIndex(2);
    child<QPushButton>(&week, "add_list_button")->click();
    EXPECT_EQ(list->text(), "СР");
    child<QComboBox>(&week, "concrete_combo_box")->setCurrentIndex(0);
    child<QPushButton>(&week, "add_list_button")->click();
    EXPECT_EQ(list->text(), "СР,ПН");
    EXPECT_EQ(week.get_cron_str(), "3,1");
    // Each remove drops the last item; removing the only one leaves the list empty.
    child<QPushButton>(&week, "rm_list_button")->click();
    EXPECT_EQ(list->text(), "СР");
    child<QPushButton>(&week, "rm_list_button")->click();
    EXPECT_EQ(list->text(), "");

    // For numeric elements the spin box value is added, and the first item goes in without a
    // leading comma.
    T_CronFormatWidget minutes(nullptr, "", "Минуты", C_CronElement_Minutes, false);
    child<QRadioButton>(&minutes, "list_button")->click();
    child<QSpinBox>(&minutes, "concrete_spin_box")->setValue(45);
    child<QPushButton>(&minutes, "add_list_button")->click();
    EXPECT_EQ(minutes.get_cron_str(), "45");
}

// With simplify, the days offer any value and a list; choosing the list hides the period, leaving it
// shows the period again. The minutes offer a single value only.
TEST(CronFormatWidget, SimplifiedModes)
{
    // Simplified days hide the concrete and range buttons, leaving any value, with its period, and
    // the list.
    T_CronFormatWidget days(nullptr, "*\\2", "День", C_CronElement_Days, true);
    EXPECT_TRUE(child<QRadioButton>(&days, "concrete_button")->isHidden());
    EXPECT_TRUE(child<QRadioButton>(&days, "range_button")->isHidden());
    EXPECT_EQ(days.get_cron_str(), "*\\2");
    auto* period = child<QCheckBox>(&days, "period_check_box");
    // Choosing the list hides and unchecks the period, so returning to all composes a plain *
    // rather than the loaded *\\2.
    child<QRadioButton>(&days, "list_button")->click();
    EXPECT_TRUE(period->isHidden());
    EXPECT_FALSE(period->isChecked());
    child<QRadioButton>(&days, "all_button")->click();
    EXPECT_FALSE(period->isHidden());
    EXPECT_EQ(days.get_cron_str(), "*");

    // Simplified minutes hide every mode but a concrete value, so the loaded *\\5 opens in
    // concrete mode.
    T_CronFormatWidget minutes(nullptr, "*\\5", "Минуты", C_CronElement_Minutes, true);
    for (const char* hidden : {"all_button", "range_button", "list_button", "period_check_box"})
        EXPECT_TRUE(child<QWidget>(&minutes, hidden)->isHidden()) << hidden;
    EXPECT_EQ(checked_mode(&minutes), "concrete_button");

    // Simplified hours still keep a loaded list as written.
    T_CronFormatWidget hours(nullptr, "8,20", "Часы", C_CronElement_Hours, true);
    EXPECT_EQ(hours.get_cron_str(), "8,20");
}

namespace {

// Asks every field editor under construction for its text when its first child arrives.
class EarlyAsker : public QObject {
public:
    // Installed application-wide, the filter sees the editor's first ChildAdded while its
    // constructor is still building children, so get_cron_str runs before the controls exist.
    // Returning false lets every event pass.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::ChildAdded && !asked)
            if (auto* editor = qobject_cast<T_CronFormatWidget*>(watched)) {
                // Set once, so later ChildAdded events of the same editor do not overwrite the
                // early answer.
                asked = true;
                text = editor->get_cron_str();
            }
        return false;
    }

    bool asked = false;
    QString text = "not asked";
};

} // namespace

TEST(CronFormatWidget, NoTextBeforeItsControlsExist)
{
    EarlyAsker asker;
    // The filter covers only the construction. The early call must return empty text without
    // failing, and the finished editor must still compose 30.
    qApp->installEventFilter(&asker);
    T_CronFormatWidget editor(nullptr, "30", "Минуты", C_CronElement_Minutes, false);
    qApp->removeEventFilter(&asker);
    ASSERT_TRUE(asker.asked);
    EXPECT_EQ(asker.text, "");
    EXPECT_EQ(editor.get_cron_str(), "30");
}

TEST(CronFormatWidget, Picture)
{
    // The icon keeper is initialised before any editor is built and reset at the end, pairing each
    // init with a reset.
    T_IconKeeper::init();
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(new T_CronFormatWidget(&window, "8-20", "Часы", C_CronElement_Hours, false));
    layout->addWidget(new T_CronFormatWidget(&window, "1,3,5", "День недели", C_CronElement_WeekDays, false));
    layout->addWidget(new T_CronFormatWidget(&window, "*\\2", "День", C_CronElement_Days, false));
    window.show();
    // Processing events lets the shown window lay out and paint before it is grabbed.
    QCoreApplication::processEvents();
    EXPECT_TRUE(window.grab().save(QDir(TestPath_ShotDir()).filePath("ovra-cron-field-editor.png")));
    T_IconKeeper::reset();
}
