/*
 * Test helpers for the calendar pages: they build ready-made calendar read scripts, record the
 * script requests the calendar keeper emits, answer question boxes, and drive a main window
 * connected to a test meter that has a calendar. `CalendarWindow::SetUp` writes the look settings,
 * opens the window, adds the calendar to the meter and only then connects through the tree. Later
 * calls use the unit name it keeps to find tree nodes, pages and the keeper's state.
 */
#include "calendar_fixtures.h"
#include "host_fixtures.h"

#include "pages/calendar/t_calendarreadwidget.h"
#include "pages/calendar/t_calendarwritewidget.h"
#include "shell/t_commonframe.h"
#include "shell/t_framewidget.h"
#include "shell/t_unirwwidget.h"
#include "test_meter_objects.h"

#include <QListWidget>
#include <QMessageBox>
#include <QAction>
#include <QPushButton>
#include <QSettings>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace gui_test {

using Korvel::Elmeter::T_MeterScript;
using Korvel::Elmeter::T_MeterValue_Calendar;
using Korvel::Elmeter::T_MeterValue_SpecialDays;
using Korvel::Elmeter::T_ScriptCmd_GetCalendar;
using Korvel::Elmeter::T_ScriptCmd_SetCalendar;
using Korvel::GUI::T_CalendarKeeper;
using Korvel::System::TDateTime;

// Builds a successful read with one get-calendar item whose four parts are all marked good, with
// the activation time keeping its default value. The caller's `set` runs last, so it can replace
// any part; an empty function leaves the defaults.
T_MeterScript calendar_read(const std::function<void(T_ScriptCmd_GetCalendar&)>& set)
{
    T_MeterScript script;
    auto* cmd = static_cast<T_ScriptCmd_GetCalendar*>(script.AddNewItem(Korvel::Elmeter::C_SCTag_GetCalendar));
    cmd->CalendarActive.SetGood();
    cmd->CalendarPassive.SetGood();
    cmd->ActivationTime.SetGood(cmd->ActivationTime.Value);
    cmd->SpecialDays.SetGood();
    if (set)
        set(*cmd);
    script.Result = true;
    return script;
}

// Hands the default read to the keeper as a finished script for `unit`, with no waiter. The result
// tells whether the active calendar is now held for that unit.
bool keep_calendar(Korvel::GUI::T_CalendarKeeper& store, const QString& unit)
{
    T_MeterScript script = calendar_read();
    store.script_has_result(unit, script, nullptr);
    return store.has_data(unit, Korvel::GUI::C_CalKind_Active);
}

// Day profile 3 gets three switches given out of time order (23:00, 0:00, 7:30), and profile 7
// gets none. The week uses profile 3 five times and profile 7 twice. Two seasons refer to that
// week: one from 1 December of any year, one from 15 January 2025.
T_MeterValue_Calendar small_calendar()
{
    T_MeterValue_Calendar calendar;
    calendar.Name = "Тест";
    T_MeterValue_Calendar::T_Sutras& day = calendar.AddSutras(3);
    day.AddSwitch(23, 0, 2);
    day.AddSwitch(0, 0, 1);
    day.AddSwitch(7, 30, 3);
    calendar.AddSutras(7);
    calendar.AddWeek("Будни", 3, 3, 3, 3, 3, 7, 7);
    calendar.AddSeason("Зима", TDateTime::C_AnyYear, 12, 1, "Будни");
    calendar.AddSeason("Зима 1", 2025, 1, 15, "Будни");
    calendar.SetGood();
    return calendar;
}

// One special day, 8 March of any year and any weekday, with index 5 and day id 7.
T_MeterValue_SpecialDays small_special_days()
{
    T_MeterValue_SpecialDays days;
    T_MeterValue_SpecialDays::T_SpDay day;
    day.Index = 5;
    day.Date.Year = TDateTime::C_AnyYear;
    day.Date.Month = 3;
    day.Date.Day = 8;
    day.Date.DayOfWeek = TDateTime::C_AnyByte;
    day.DayID = 7;
    days.Items.push_back(day);
    days.SetGood();
    return days;
}

// Seconds are not set here; milliseconds are.
TDateTime date_time(uint16_t year, uint8_t month, uint8_t day, uint8_t hours, uint8_t minutes, uint16_t msec)
{
    TDateTime t;
    t.Year = year;
    t.Month = month;
    t.Day = day;
    t.Hours = hours;
    t.Minutes = minutes;
    t.mSeconds = msec;
    return t;
}

T_MeterScript small_read(const TDateTime& activation)
{
    return calendar_read([&activation](T_ScriptCmd_GetCalendar& cmd) {
        cmd.CalendarActive = small_calendar();
        cmd.SpecialDays = small_special_days();
        cmd.ActivationTime.SetGood(activation);
    });
}

QStringList texts(const QListWidget& list)
{
    QStringList rows;
    for (int i = 0; i < list.count(); ++i)
        rows << list.item(i)->text();
    return rows;
}

StoreRequests::StoreRequests(T_CalendarKeeper& store)
{
    QObject::connect(&store, &T_CalendarKeeper::has_script_request, &receiver,
                     [this](const QString& unit, T_MeterScript* script, QWidget* waiter, QVariant info) {
                         EXPECT_FALSE(info.isValid());
                         QStringList line{unit};
                         // The loop stops at the first index for which `GetItemOnIndex` gives
                         // null. Each set-calendar item is written as its parts, and any other
                         // item as its tag number.
                         for (unsigned i = 0; const auto* cmd = script->GetItemOnIndex(i); ++i) {
                             const auto* set = dynamic_cast<const T_ScriptCmd_SetCalendar*>(cmd);
                             line << (set ? parts_of(*set) : QString::number(cmd->GetTag()));
                         }
                         lines << line.join('|');
                         waiters.push_back(waiter);
                     });
}

// The string gives write mode and status for the passive calendar, the activation time and the
// special days, then the activate flag. An example is "P 1/2 A 0/0 S 1/2 act 1".
QString StoreRequests::parts_of(const T_ScriptCmd_SetCalendar& cmd)
{
    return QString("P %1/%2 A %3/%4 S %5/%6 act %7")
        .arg(cmd.CalendarPassive.WriteMode)
        .arg(cmd.CalendarPassive.Status)
        .arg(cmd.ActivationTime.WriteMode)
        .arg(cmd.ActivationTime.Status)
        .arg(cmd.SpecialDays.WriteMode)
        .arg(cmd.SpecialDays.Status)
        .arg(cmd.ActivateCalendar);
}

// `on_open` sees the dialog before anything else. A dialog that is not a message box is rejected
// and the test fails. Otherwise the title and text are kept, and then Yes or No is clicked.
QuestionAnswer::QuestionAnswer(bool yes, std::function<void(QDialog*)> on_open)
    : answerer([this, yes, on_open = std::move(on_open)](QDialog* dialog) {
          if (on_open)
              on_open(dialog);
          auto* box = qobject_cast<QMessageBox*>(dialog);
          if (!box) {
              ADD_FAILURE() << "not a question box";
              dialog->reject();
              return;
          }
          title = box->windowTitle();
          text = box->text();
          box->button(yes ? QMessageBox::Yes : QMessageBox::No)->click();
      })
{
}

bool QuestionAnswer::wait() const
{
    return wait_until([this] { return answerer.answered(); });
}

void CalendarWindow::SetUp()
{
    MainWindowOnMeter::SetUp();
    // An empty `design` leaves the config file alone. "light" writes theme 1 and any other value
    // writes 0, all before `open()`.
    if (!design.isEmpty()) {
        QSettings settings(work_path("config/config.cfg"), QSettings::IniFormat);
        settings.beginGroup("Внешний вид");
        settings.setValue("family", 1);
        settings.setValue("theme", design == "light" ? 1 : 0);
    }
    open();
    Korvel::Test::TestMeter_AddCalendar(meter.meter);
    unit = connect_through_tree(meter.configurator_params());
    ASSERT_FALSE(unit.isEmpty());
}

QTreeWidgetItem* CalendarWindow::node(const QString& of_unit, const QString& mode, const QString& group) const
{
    // A null parent gives null, so a missing level anywhere on the path ends in null rather than a
    // crash. The expectation then reports the full path.
    const auto child_named = [](QTreeWidgetItem* parent, const QString& text) -> QTreeWidgetItem* {
        for (int i = 0; parent && i < parent->childCount(); ++i)
            if (parent->child(i)->text(0) == text)
                return parent->child(i);
        return nullptr;
    };
    QTreeWidgetItem* item = child_named(child_named(child_named(root(0), of_unit), mode), group);
    EXPECT_NE(item, nullptr) << (of_unit + "/" + mode + "/" + group).toStdString();
    return item;
}

void CalendarWindow::show_reader(const QString& of_unit)
{
    click(node(of_unit, "Чтение"));
}

void CalendarWindow::show_editor(const QString& of_unit)
{
    click(node(of_unit, "Конфигурирование"));
}

void CalendarWindow::remove_unit(const QString& of_unit)
{
    for (int i = 0; i < root(0)->childCount(); ++i)
        if (root(0)->child(i)->text(0) == of_unit)
            click(root(0)->child(i));
    window->findChild<QAction*>("rm_connection_button")->trigger();
}

Korvel::GUI::T_CalendarReadWidget& CalendarWindow::reader() const
{
    return *read().calendar_r_widget;
}

Korvel::GUI::T_CalendarWriteWidget& CalendarWindow::editor() const
{
    return *gui_test::with_pages(frame().get_write_widget()).calendar_w_widget;
}

T_CalendarKeeper& CalendarWindow::store() const
{
    return *frame().get_frame()->get_calendar_keeper();
}

void CalendarWindow::run(QPushButton* b, const QString& of_unit)
{
    bool finished = false;
    QObject listener;
    // `finished` is only ever set and never cleared, so another unit's finish cannot undo it.
    // Because `listener` is local, the connection ends when `run` returns, before the captured
    // reference goes away.
    QObject::connect(&store(), &T_CalendarKeeper::script_finished, &listener,
                     [&finished, of_unit](const QString& name) { finished = finished || name == of_unit; });
    b->click();
    // The wait needs both the finish signal and the unit back in the idle state.
    ASSERT_TRUE(wait_until(
        [&] { return finished && frame().get_frame()->get_unit_state(of_unit) == Korvel::GUI::C_UnitState_Idle; }));
}

Korvel::System::TByteVector CalendarWindow::meter_value(uint16_t class_id, const std::string& obis,
                                                        uint8_t attribute) const
{
    return meter.meter.Value(class_id, obis, attribute);
}

} // namespace gui_test
