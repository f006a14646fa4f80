/*
 * Tests the clock page, first on its own with a PC time the test sets and hand-made script
 * results, then inside the frame against a test meter reached over TCP. Helpers read what the page
 * shows by widget object name, build write results, and record each script request as a line
 * "unit|tag" or "unit|set choices". Page tests must call fill before or after informing a result,
 * because results are kept per unit and only the shown unit's row is displayed. Meter tests click
 * the page's buttons and wait until the unit is idle and "update" is enabled again before checking
 * anything.
 */
#include "engine_fixtures.h"

#include "common/t_unidialog.h"
#include "pages/readings/t_clockwidget.h"
#include "pages/readings/t_informationwidget.h"
#include "shell/t_unirwwidget.h"
#include "script/zr_scmd_clock.h"
#include "test_meter_objects.h"
#include "test_paths.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTextEdit>

#include <functional>
#include <memory>
#include <optional>

using namespace Korvel::GUI;
using gui_test::clock_result;
using gui_test::MessageAnswer;
using Korvel::Elmeter::T_MeterScript;
using Korvel::Elmeter::T_ScriptCmd_GetClock;
using Korvel::Elmeter::T_ScriptCmd_SetClock;
using gui_test::button;
using gui_test::child;

namespace {

// The page's text for a value that was not read or cannot be derived; the shown-row, status, base
// and zone cases all compare against it.
const QString no_data = QStringLiteral("Не определено");
// Matches the page's date-time text: day and month zero-padded, hour not, so half a second before
// ten shows as "01.06.2024 9:59:58".
const QString time_format = QStringLiteral("dd.MM.yyyy H:mm:ss");
// The PC's time the pages are given: 1 June 2024, 10:00:00.
const QDateTime fixed_now(QDate(2024, 6, 1), QTime(10, 0));

// A write as the engine hands it back.
T_MeterScript clock_write(const std::function<void(T_ScriptCmd_SetClock&)>& set)
{
    // The SetClock command starts marked successful and the script successful, and the caller's
    // setter runs after that, so a case can still set cmd.Result to false to mimic a part that did
    // not go through.
    T_MeterScript script;
    // The static_cast relies on AddNewItem creating a SetClock command for C_SCTag_SetClock.
    auto* cmd = static_cast<T_ScriptCmd_SetClock*>(script.AddNewItem(Korvel::Elmeter::C_SCTag_SetClock));
    cmd->Result = true;
    set(*cmd);
    script.Result = true;
    return script;
}

// Reads the text by the widget's kind: a line edit's text, a text edit's plain text, or a
// date-time edit's display text in its own format.
QString shown_text(QWidget* page, const char* name)
{
    QWidget* widget = child<QWidget>(page, name);
    if (auto* line = qobject_cast<QLineEdit*>(widget))
        return line->text();
    if (auto* text = qobject_cast<QTextEdit*>(widget))
        return text->toPlainText();
    if (auto* time = qobject_cast<QDateTimeEdit*>(widget))
        return time->text();
    // Any other widget kind yields this marker, which equals no expected value, so the assertion
    // fails and prints the marker instead of a blank.
    return QStringLiteral("<no text widget>");
}

// The eight texts of a row as the page shows them: difference, switching, deviation, summer and winter start,
// zone, status, source.
QStringList shown_row(QWidget* page)
{
    // The order sets the indexes later tests use: 0 difference, 1 switching, 2 to 4 deviation and
    // the two starts, 5 zone, 6 status, 7 source.
    QStringList texts;
    for (const char* name : {"system_offset_edit", "auto_jump_edit", "offset_edit", "summer_start_edit",
                             "winter_start_edit", "time_zone_edit", "status_edit", "base_edit"})
        texts << shown_text(page, name);
    return texts;
}

// Eight empty texts: what the page shows before any read of the shown unit, and again after that
// unit is removed and filled anew.
const QStringList nothing_shown{"", "", "", "", "", "", "", ""};

QString meter_time_shown(QWidget* page)
{
    return shown_text(page, "current_time_edit");
}

QString pc_time(QWidget* page)
{
    return shown_text(page, "current_system_edit");
}

// Enabled buttons, "write cancel update" as 0 and 1.
QString enabled_buttons(QWidget* page)
{
    // Each bool goes through QString::arg's integer overload and prints as "1" or "0", giving
    // strings such as "1 0 1".
    return QString("%1 %2 %3")
        .arg(button(page, "write_button")->isEnabled())
        .arg(button(page, "cancel_button")->isEnabled())
        .arg(button(page, "update_button")->isEnabled());
}

// The choices of a SetClock command, one word each.
QString fields_of(const T_ScriptCmd_SetClock& cmd)
{
    // Parts come out in a fixed order of time, dst, corr, utc, whatever order the boxes were
    // checked in, so shift 2 with correction 30 reads "time 1 shift 2 corr 30". With no part set
    // the result is empty and the request line ends as "U|set ".
    QStringList words;
    if (cmd.SetDateTimeMode != T_ScriptCmd_SetClock::C_NoChange)
        words << QString("time %1 shift %2").arg(cmd.SetDateTimeMode).arg(cmd.TimeShift_Min);
    if (cmd.DST_Enabled.IsGood())
        words << QString("dst %1").arg(cmd.DST_Enabled.Value);
    if (cmd.TimeCorr.IsGood())
        words << QString("corr %1").arg(cmd.TimeCorr.Value);
    if (cmd.UTC.IsGood())
        words << QString("utc %1").arg(cmd.UTC.Value);
    return words.join(' ');
}

// Every request of the page: the unit, then the tags, or the choices of a clock write.
class ClockRequests {
public:
    // Records each request the page emits, so a test can compare the full sequence of requests
    // with one list.
    explicit ClockRequests(T_ClockWidget& page)
    {
        // The page must name itself as the waiter and pass no extra info; results are handed back
        // the same way by inform.
        QObject::connect(&page, &T_ClockWidget::has_script_request,
                         [this, &page](const QString& unit, T_MeterScript* script, QWidget* waiter, QVariant info) {
                             QStringList line{unit};
                             EXPECT_EQ(waiter, &page);
                             EXPECT_FALSE(info.isValid());
                             // The condition declares cmd, so the loop stops at the first index
                             // where GetItemOnIndex gives null. A single read thus yields "U|1".
                             for (unsigned i = 0; const auto* cmd = script->GetItemOnIndex(i); ++i) {
                                 // A SetClock command is written out by its choices; any other
                                 // command by its tag number alone.
                                 const auto* set = dynamic_cast<const T_ScriptCmd_SetClock*>(cmd);
                                 line << (set ? "set " + fields_of(*set) : QString::number(cmd->GetTag()));
                             }
                             lines << line.join('|');
                         });
    }

    // Kept public so tests can clear the list between cases and append their own lines, such as
    // the cancel signal, to check the order of events.
    QStringList lines;
};

// ================= the page alone =================

class ClockPage : public gui_test::WorkFolderTest {
protected:
    void SetUp() override
    {
        WorkFolderTest::SetUp();
        // The page gets no parent, this fixture's log, and a null third argument.
        page = std::make_unique<T_ClockWidget>(nullptr, &log, nullptr);
        // The lambda captures this, so the page reads the current value of now; a test moves the
        // PC's time by assigning to now.
        page->set_now_source([this] { return now; });
        // Only a page on show runs its clocks.
        page->show();
    }

    void TearDown() override
    {
        // The page goes before the base class tears down its work folder.
        page.reset();
        WorkFolderTest::TearDown();
    }

    // Hands over a result as if it answered this page's request, with the same waiter and empty
    // info that ClockRequests expects on requests.
    void inform(const QString& unit, T_MeterScript script) { page->script_has_result(unit, script, page.get(), {}); }

    // A read of a unit with its clock 1.5 s ahead, in Moscow's zone.
    void read(const QString& unit)
    {
        // DeltaSystem is in milliseconds: 1500 shows the difference as "1" and, at fixed_now, the
        // meter's time as "01.06.2024 10:00:01"; UTC 180 shows as "180"; DST_Enabled false shows
        // as "Выключен".
        inform(unit, clock_result([](auto& c) {
                   c.DeltaSystem.SetGood(1500);
                   c.UTC.SetGood(180);
                   c.DST_Enabled.SetGood(false);
               }));
    }

    // The log the page is constructed with.
    Korvel::System::TLog log{64, L"Приложение"};
    std::unique_ptr<T_ClockWidget> page;
    // Every test starts at fixed_now; tests then move it forward or set it invalid.
    QDateTime now = fixed_now;
};

// Before a read every value field is empty and the meter time shows nothing; the PC clock runs.
TEST_F(ClockPage, BeforeAnyReadTheFieldsAreEmptyAndThePcClockRuns)
{
    // Shows unit U as idle for a configurator, with no result stored for it.
    page->fill("U", C_UnitState_Idle, C_TOC_Configurator);
    EXPECT_EQ(shown_row(page.get()), nothing_shown);
    EXPECT_EQ(meter_time_shown(page.get()).trimmed(), "");
    // The PC time is shown at once from the now source, without waiting for a timer tick.
    EXPECT_EQ(pc_time(page.get()), "01.06.2024 10:00:00");

    // The new time only shows on the page timer's next tick, so the check polls for up to 3 s.
    now = now.addSecs(5);
    EXPECT_TRUE(gui_test::wait_until([&] { return pc_time(page.get()) == "01.06.2024 10:00:05"; }, 3000))
        << pc_time(page.get()).toStdString();
    // With no difference stored, the meter's field stays blank even while the PC clock runs.
    EXPECT_EQ(meter_time_shown(page.get()).trimmed(), "");
    EXPECT_EQ(shown_row(page.get()), nothing_shown);
}

// The difference in whole seconds, truncated toward zero, and the meter's time from the PC's; a difference
// that was not read, or a PC time that is not valid, is told as unknown.
TEST_F(ClockPage, TheStoredDifferenceGivesTheShownDifferenceAndMeterTime)
{
    struct Case {
        const char* name;
        std::optional<qint64> stored; // none: not read
        QDateTime pc;
        QString difference;
        QString meter;
    };
    // The difference text truncates toward zero while the meter time uses the full milliseconds:
    // -1500 shows "-1", and 10:00:00 minus 1.5 s is 9:59:58.5, shown as 9:59:58. 2592000000 ms is
    // 2592000 s, thirty days, carrying 1 June to 1 July. A missing difference or an invalid PC
    // time gives no_data and the marker time "01.01.1950 0:00:00".
    const Case cases[] = {
        {"1.5 s ahead", 1500, fixed_now, "1", "01.06.2024 10:00:01"},
        {"1.5 s behind", -1500, fixed_now, "-1", "01.06.2024 9:59:58"},
        {"thirty days ahead", 2592000000LL, fixed_now, "2592000", "01.07.2024 10:00:00"},
        {"not read", std::nullopt, fixed_now, no_data, "01.01.1950 0:00:00"},
        {"PC time not valid", 1500, QDateTime(), no_data, "01.01.1950 0:00:00"},
    };
    page->fill("U", C_UnitState_Idle, C_TOC_Configurator);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        now = c.pc;
        inform("U", clock_result([&](auto& cmd) {
                   if (c.stored)
                       cmd.DeltaSystem.SetGood(*c.stored);
               }));
        EXPECT_EQ(shown_text(page.get(), "system_offset_edit"), c.difference);
        EXPECT_EQ(meter_time_shown(page.get()), c.meter);
        // An invalid PC time also shows the marker time in the PC field.
        EXPECT_EQ(pc_time(page.get()), c.pc.isValid() ? c.pc.toString(time_format) : "01.01.1950 0:00:00");
    }

    now = fixed_now;
    // A 60000 ms difference puts the meter at 10:01:00; once now moves 2 s the next tick must show
    // 10:01:02, so the meter time is recomputed from the PC time on each tick.
    inform("U", clock_result([](auto& cmd) { cmd.DeltaSystem.SetGood(60000); }));
    now = fixed_now.addSecs(2);
    EXPECT_TRUE(gui_test::wait_until([&] { return meter_time_shown(page.get()) == "01.06.2024 10:01:02"; }, 3000))
        << "the meter's clock runs with the PC's: " << meter_time_shown(page.get()).toStdString();
}

// Each field's text; a field that was not read reads "Не определено".
TEST_F(ClockPage, TextsOfTheRead)
{
    struct Case {
        const char* name;
        std::function<void(T_ScriptCmd_GetClock&)> set;
        const char* widget;
        QString text;
    };
    // Each case sets only some fields of a fresh result; the status text joins one sentence per
    // known flag, each ending in a space, and a source number with no text of its own, such as 9,
    // gives no_data.
    const Case cases[] = {
        {"normal and winter time",
         [](auto& c) {
             c.St_ValueInvalid.SetGood(false);
             c.St_DayLightSaved.SetGood(false);
         },
         "status_edit", "Норма. Зимнее время. "},
        {"invalid and not guaranteed in summer",
         [](auto& c) {
             c.St_ValueInvalid.SetGood(true);
             c.St_ValueNotGuaranteed.SetGood(true);
             c.St_DayLightSaved.SetGood(true);
         },
         "status_edit", "Инцидент. Время не может быть восстановлено. Значение не гарантировано. Летнее время. "},
        {"status that may be invalid", [](auto& c) { c.St_Invalid.SetGood(true); }, "status_edit",
         "Информация о статусе часов может быть частично недействительна. "},
        {"no status read", [](auto&) {}, "status_edit", no_data},
        {"GPS", [](auto& c) { c.ClockBase.SetGood(4); }, "base_edit", " GPS (global positioning system)"},
        {"base 9", [](auto& c) { c.ClockBase.SetGood(9); }, "base_edit", no_data},
        {"base not read", [](auto&) {}, "base_edit", no_data},
        {"switching on", [](auto& c) { c.DST_Enabled.SetGood(true); }, "auto_jump_edit", "Включен"},
        {"switching off", [](auto& c) { c.DST_Enabled.SetGood(false); }, "auto_jump_edit", "Выключен"},
        {"deviation", [](auto& c) { c.DST_Deviation.SetGood(-60); }, "offset_edit", "-60"},
        {"zone", [](auto& c) { c.UTC.SetGood(-180); }, "time_zone_edit", "-180"},
        {"zone not read", [](auto&) {}, "time_zone_edit", no_data},
    };
    // One fill is enough here: every result is for U, which stays shown.
    page->fill("U", C_UnitState_Idle, C_TOC_Configurator);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        inform("U", clock_result(c.set));
        EXPECT_EQ(shown_text(page.get(), c.widget), c.text);
    }
}

// A hidden page's clocks stand still, and catch up as it is shown again.
TEST_F(ClockPage, AHiddenPageSetsNoFieldUntilShown)
{
    // After read, U's meter time is 10:00:01.5 at fixed_now.
    page->fill("U", C_UnitState_Idle, C_TOC_Configurator);
    read("U");
    page->hide();
    now = fixed_now.addSecs(30);
    // Counts value changes on both date-time fields while the page is hidden.
    int changes = 0;
    for (const char* name : {"current_system_edit", "current_time_edit"})
        QObject::connect(child<QDateTimeEdit>(page.get(), name), &QDateTimeEdit::dateTimeChanged,
                         [&changes] { ++changes; });
    // Past a tick of the page's timer.
    gui_test::wait_until([] { return false; }, 1300);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(pc_time(page.get()), "01.06.2024 10:00:00");

    // Showing the page updates both fields at once: PC 10:00:30, and the meter 10:00:30 plus 1.5
    // s, shown as 10:00:31.
    page->show();
    EXPECT_EQ(pc_time(page.get()), "01.06.2024 10:00:30");
    EXPECT_EQ(meter_time_shown(page.get()), "01.06.2024 10:00:31");
}

// A result for a unit not shown waits for its fill; a removed unit's meter clock stops and its texts go at
// the next fill; a failed script changes nothing.
TEST_F(ClockPage, ResultsArePerUnitAndARemovedUnitStops)
{
    page->fill("A", C_UnitState_Idle, C_TOC_Configurator);
    // A result for B while A is shown is kept but not displayed.
    read("B");
    EXPECT_EQ(shown_row(page.get()), nothing_shown);
    EXPECT_EQ(meter_time_shown(page.get()).trimmed(), "");

    // Filling B displays what was stored for it earlier.
    page->fill("B", C_UnitState_Idle, C_TOC_Configurator);
    EXPECT_EQ(shown_text(page.get(), "time_zone_edit"), "180");
    EXPECT_EQ(meter_time_shown(page.get()), "01.06.2024 10:00:01");

    T_MeterScript failed = clock_result([](auto& c) { c.UTC.SetGood(300); });
    // A failed script leaves B's stored zone of 180 instead of taking 300.
    failed.Result = false;
    inform("B", failed);
    EXPECT_EQ(shown_text(page.get(), "time_zone_edit"), "180");

    // After removal, the PC clock keeps ticking while the meter field freezes at its last value.
    page->rm_unit("B");
    now = fixed_now.addSecs(10);
    ASSERT_TRUE(gui_test::wait_until([&] { return pc_time(page.get()) == "01.06.2024 10:00:10"; }, 3000));
    EXPECT_EQ(meter_time_shown(page.get()), "01.06.2024 10:00:01") << "stopped";
    page->fill("B", C_UnitState_Idle, C_TOC_Configurator);
    // The removed unit's texts are dropped at this fill.
    EXPECT_EQ(shown_row(page.get()), nothing_shown);
}

// Reading asks for one clock read; the buttons follow the shown unit's state, and only a configurator may
// write, also once a script has ended.
TEST_F(ClockPage, ButtonsFollowTheStateAndOnlyAConfiguratorWrites)
{
    ClockRequests requests(*page);
    // With no unit filled, all three buttons are disabled.
    EXPECT_EQ(enabled_buttons(page.get()), "0 0 0") << "no unit shown";

    page->fill("U", C_UnitState_Idle, C_TOC_Configurator);
    // Idle configurator: write and update enabled, cancel not.
    EXPECT_EQ(enabled_buttons(page.get()), "1 0 1");
    EXPECT_TRUE(child<QCheckBox>(page.get(), "set_time_zone_check_box")->isEnabled());
    button(page.get(), "update_button")->click();
    // While U runs a script only cancel is enabled.
    page->unit_has_state("U", C_UnitState_Script);
    EXPECT_EQ(enabled_buttons(page.get()), "0 1 0");
    // A state change of a unit that is not shown leaves the buttons as they are.
    page->unit_has_state("V", C_UnitState_Idle);
    EXPECT_EQ(enabled_buttons(page.get()), "0 1 0") << "another unit's state";
    // Appended to the same list as the requests, so the final check also proves the read came
    // before the cancel.
    QObject::connect(page.get(), &T_ClockWidget::cancel_has_state,
                     [&](const QString& unit, bool cancel, QWidget* widget) {
                         requests.lines << QString("cancel|%1|%2|%3").arg(unit).arg(cancel).arg(widget == page.get());
                     });
    button(page.get(), "cancel_button")->click();
    page->unit_has_state("U", C_UnitState_Idle);
    EXPECT_EQ(enabled_buttons(page.get()), "1 0 1");
    EXPECT_EQ(requests.lines, (QStringList{"U|1", "cancel|U|1|1"}));

    // A reader never gets write: it stays disabled after a read and after a script, along with the
    // zone box and the read label.
    page->fill("R", C_UnitState_Idle, C_TOC_Reader);
    read("R");
    EXPECT_EQ(enabled_buttons(page.get()), "0 0 1") << "a reader after a read";
    EXPECT_FALSE(child<QCheckBox>(page.get(), "set_time_zone_check_box")->isEnabled());
    EXPECT_FALSE(child<QLabel>(page.get(), "read_label")->isEnabled());
    page->unit_has_state("R", C_UnitState_Script);
    page->unit_has_state("R", C_UnitState_Idle);
    EXPECT_EQ(enabled_buttons(page.get()), "0 0 1") << "a reader after a script";
    // The state passed to fill sets the buttons at once, with no state change needed.
    page->fill("V", C_UnitState_Script, C_TOC_Configurator);
    EXPECT_EQ(enabled_buttons(page.get()), "0 1 0") << "the state the unit is shown with";
}

// A unit never read gets the read-first question and nothing is sent.
TEST_F(ClockPage, WritingBeforeAReadAsksForTheReadFirst)
{
    ClockRequests requests(*page);
    page->fill("U", C_UnitState_Idle, C_TOC_Configurator);
    QString title;
    // Called with each dialog opened; only a T_UniDialog has its title label read.
    MessageAnswer answer([&](QDialog* dialog) {
        if (qobject_cast<T_UniDialog*>(dialog))
            title = dialog->findChild<QLabel*>("title_label")->text();
    });
    button(page.get(), "write_button")->click();
    EXPECT_TRUE(answer.answered());
    EXPECT_EQ(title, "Требуется сначала прочитать данные из устройства.");
    // The refusal happens before any request is emitted.
    EXPECT_TRUE(requests.lines.isEmpty());
}

// The boxes give the command's choices; with no box checked the command carries none. The zone list keeps
// its sign; the manual zone comes from its spin box.
TEST_F(ClockPage, TheBoxesGiveTheCommandsChoices)
{
    struct Case {
        const char* name;
        std::function<void(QWidget*)> set;
        QString fields;
    };
    // Zone list entry 11 maps to 720 minutes and keeps its sign; entry 0 is the manual one, taking
    // its value from the spin box, here 840.
    const Case cases[] = {
        {"nothing", [](QWidget*) {}, ""},
        {"system time shifted",
         [](QWidget* p) {
             child<QCheckBox>(p, "set_system_date_check_box")->setChecked(true);
             child<QSpinBox>(p, "system_offset_spin_box")->setValue(-720);
         },
         "time 1 shift -720"},
        {"switching on",
         [](QWidget* p) {
             child<QCheckBox>(p, "set_auto_jump_enabled_check_box")->setChecked(true);
             child<QComboBox>(p, "auto_jump_combo_box")->setCurrentIndex(1);
         },
         "dst 1"},
        {"switching off",
         [](QWidget* p) {
             child<QCheckBox>(p, "set_auto_jump_enabled_check_box")->setChecked(true);
             child<QComboBox>(p, "auto_jump_combo_box")->setCurrentIndex(0);
         },
         "dst 0"},
        {"correction",
         [](QWidget* p) {
             child<QCheckBox>(p, "set_offset_check_box")->setChecked(true);
             child<QSpinBox>(p, "offset_spin_box")->setValue(-900);
         },
         "corr -900"},
        {"Kamchatka",
         [](QWidget* p) {
             child<QCheckBox>(p, "set_time_zone_check_box")->setChecked(true);
             child<QComboBox>(p, "time_zone_combo_box")->setCurrentIndex(11);
         },
         "utc 720"},
        {"manual zone",
         [](QWidget* p) {
             child<QCheckBox>(p, "set_time_zone_check_box")->setChecked(true);
             child<QComboBox>(p, "time_zone_combo_box")->setCurrentIndex(0);
             child<QSpinBox>(p, "time_zone_offset_spin_box")->setValue(840);
         },
         "utc 840"},
    };
    ClockRequests requests(*page);
    page->fill("U", C_UnitState_Idle, C_TOC_Configurator);
    // A read first, so the write is not stopped by the read-first question.
    read("U");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Filling again unchecks every box, as the next test shows, so each case starts from no
        // choices.
        page->fill("U", C_UnitState_Idle, C_TOC_Configurator);
        c.set(page.get());
        // Cleared after the fill, so only this case's write request is compared.
        requests.lines.clear();
        button(page.get(), "write_button")->click();
        EXPECT_EQ(requests.lines, QStringList{"U|set " + c.fields});
    }
}

// Each value widget follows its box; the manual zone's spin box only while the box is checked and the list
// is on "Ручная настройка".
TEST_F(ClockPage, ValueWidgetsFollowTheirBoxes)
{
    page->fill("U", C_UnitState_Idle, C_TOC_Configurator);
    auto* zone_box = child<QCheckBox>(page.get(), "set_time_zone_check_box");
    auto* zones = child<QComboBox>(page.get(), "time_zone_combo_box");
    auto* manual = child<QSpinBox>(page.get(), "time_zone_offset_spin_box");
    // The zone list starts on Moscow and stays disabled until its box is checked.
    EXPECT_EQ(zones->currentText(), "UTC+3 (Москва)");
    EXPECT_FALSE(zones->isEnabled());
    // Entry 0 is the manual one; its spin box still stays disabled while the box is unchecked.
    zones->setCurrentIndex(0);
    EXPECT_FALSE(manual->isEnabled());
    zone_box->setChecked(true);
    EXPECT_TRUE(zones->isEnabled());
    EXPECT_TRUE(manual->isEnabled()) << "checked on the manual entry";
    zones->setCurrentIndex(1);
    EXPECT_FALSE(manual->isEnabled());
    zone_box->setChecked(false);
    EXPECT_FALSE(zones->isEnabled());

    const std::pair<const char*, const char*> pairs[] = {{"set_system_date_check_box", "system_offset_spin_box"},
                                                         {"set_auto_jump_enabled_check_box", "auto_jump_combo_box"},
                                                         {"set_offset_check_box", "offset_spin_box"}};
    for (const auto& [box, value] : pairs) {
        SCOPED_TRACE(box);
        EXPECT_FALSE(child<QWidget>(page.get(), value)->isEnabled());
        child<QCheckBox>(page.get(), box)->setChecked(true);
        EXPECT_TRUE(child<QWidget>(page.get(), value)->isEnabled());
    }
    // Filling again unchecks every box, which disables the value widgets again.
    page->fill("U", C_UnitState_Idle, C_TOC_Configurator);
    for (const auto& [box, value] : pairs) {
        EXPECT_FALSE(child<QCheckBox>(page.get(), box)->isChecked()) << box;
        EXPECT_FALSE(child<QWidget>(page.get(), value)->isEnabled()) << value;
    }
}

// A write command that did not finish (or was refused as a whole) leaves parts without an error that were
// never sent: none of them is taken as written, every part asked is named.
TEST_F(ClockPage, AnUnfinishedWriteTakesNothingAsWritten)
{
    page->fill("U", C_UnitState_Idle, C_TOC_Configurator);
    read("U");
    const QStringList before = shown_row(page.get());
    // Answers the message when it opens and records its title and text.
    MessageAnswer answer;
    // The command failed while the script succeeded; its time and UTC parts were asked for but
    // never went through.
    inform("U", clock_write([](T_ScriptCmd_SetClock& cmd) {
               cmd.Result = false;
               cmd.SetDateTimeMode = T_ScriptCmd_SetClock::C_SystemWithShift;
               cmd.UTC.SetGood(300);
           }));
    // The message is posted to the event loop, so it is still unopened when script_has_result
    // returns.
    EXPECT_FALSE(answer.answered()) << "posted, not opened inside the hand-off";
    ASSERT_TRUE(answer.wait());
    EXPECT_EQ(answer.title, "Информация по устройству: ");
    // The parts asked for are named in the message, time first and then UTC.
    EXPECT_EQ(answer.text, "Во время записи следующих полей возникла ошибка: \nДата и время счётчика, UTC счётчика");
    // UTC 300 was not taken, so the row, zone 180 included, is unchanged.
    EXPECT_EQ(shown_row(page.get()), before);
}

// Without a read the written parts start a row of their own; a difference that was never read stays unknown
// under a correction.
TEST_F(ClockPage, AWriteOfAUnitWithoutARowStartsOne)
{
    page->fill("U", C_UnitState_Idle, C_TOC_Configurator);
    // Removing U drops its row, so the write below has no read to build on.
    page->rm_unit("U");
    inform("U", clock_write([](T_ScriptCmd_SetClock& cmd) {
               cmd.TimeCorr.SetGood(30);
               cmd.UTC.SetGood(-60);
           }));
    // Only the zone comes from the write; a correction of 30 cannot be added to a difference never
    // read, so the difference stays no_data.
    EXPECT_EQ(shown_row(page.get()),
              (QStringList{no_data, no_data, no_data, no_data, no_data, "-60", no_data, no_data}));
    // With no difference the meter field shows the marker time.
    EXPECT_EQ(meter_time_shown(page.get()), "01.01.1950 0:00:00");
}

// ================= through the frame, on the test meter =================

class ClockPageOnMeter : public gui_test::FrameOnMeter {
protected:
    // The meter with its clock, reached as the configurator.
    void SetUp() override
    {
        // The base fixture sets up the frame and the test meter.
        FrameOnMeter::SetUp();
        // Adds a clock built by meter_clock, which subclasses override to change how the meter
        // answers writes.
        Korvel::Test::TestMeter_AddClock(meter.meter, meter_clock());
        // An empty unit name means the connection failed, so the remaining setup would be
        // pointless.
        unit = connect_unit(meter.configurator_params());
        ASSERT_FALSE(unit.isEmpty());
        // A fixed PC time keeps the difference to the meter's clock the same from read to read.
        page()->set_now_source([] { return fixed_now; });
        // Opens the clock tab for this unit as the configurator.
        frame->fill(unit, C_TabMode_Clock, 0, C_CMTab_None, C_TOC_Configurator);
    }

    virtual Korvel::Test::S_TestClock meter_clock() const { return {}; }

    T_ClockWidget* page() const { return &clock(); }

    // "Обновить", until the page shows the read.
    void update()
    {
        // The zone text is filled by every completed read, with a value or no_data, so a non-empty
        // text shows the read has reached the page.
        button(page(), "update_button")->click();
        ASSERT_TRUE(gui_test::wait_until([&] { return is_idle(); }));
        ASSERT_FALSE(shown_text(page(), "time_zone_edit").isEmpty());
    }

    bool is_idle() const
    {
        // Both must hold: the frame's state for the unit and the page's own update button, which
        // follows that state.
        return frame->get_unit_state(unit) == C_UnitState_Idle && button(page(), "update_button")->isEnabled();
    }

    void shoot(QWidget* widget, const QString& name) const
    {
        // Saves the widget's picture to the shot folder; a failed save fails the test.
        EXPECT_TRUE(widget->grab().save(QDir(TestPath_ShotDir()).filePath(name)));
    }

    gui_test::T_MeterOnTcp meter;
    QString unit;
};

// "Обновить" fills all eight texts from the meter's clock.
TEST_F(ClockPageOnMeter, UpdateFillsAllEightTexts)
{
    ClockRequests requests(*page());
    update();
    const QStringList row = shown_row(page());
    // The difference is compared in whole seconds: more than a million seconds behind fixed_now.
    EXPECT_LT(row[0].toLongLong(), -1000000) << "the meter's clock of May 2024 is behind: " << row[0].toStdString();
    EXPECT_EQ(row.mid(1), (QStringList{"Выключен", "60", "31 Марта. Год: 2024", "27 Октября. Год: 2024", "180",
                                        "Инцидент. Время не может быть восстановлено. Летнее время. ",
                                        "Внутренний кристалл"}));
    const QDateTime shown_meter = QDateTime::fromString(meter_time_shown(page()), time_format);
    // Allows one second because the shown difference is truncated while the meter time uses
    // milliseconds.
    EXPECT_LE(qAbs(shown_meter.secsTo(fixed_now.addSecs(row[0].toLongLong()))), 1)
        << "the meter's time is the PC's plus the difference";
    // One read request with one command.
    EXPECT_EQ(requests.lines, QStringList{unit + "|1"});
    EXPECT_EQ(enabled_buttons(page()), "1 0 1");
    // No frame dialog came up during the read.
    EXPECT_TRUE(dialogs.seen.empty());

    // The frame must be shown and exposed, with the clock tab visible, before grabbing the page
    // gives a real picture.
    frame->resize(900, 720);
    frame->show();
    frame->set_tab_visible(C_TabMode_Clock, true);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
    EXPECT_TRUE(page()->isVisible());
    shoot(page(), "ovra-clock-page.png");
    // These boxes enable the write controls for the second picture.
    child<QCheckBox>(page(), "set_time_zone_check_box")->setChecked(true);
    child<QComboBox>(page(), "time_zone_combo_box")->setCurrentIndex(0);
    child<QCheckBox>(page(), "set_offset_check_box")->setChecked(true);
    shoot(page(), "ovra-clock-page-write.png");
}

// A meter clock with a wildcard or an impossible value from the year to the second has no definite time: the
// clock page shows no difference and the marker of a time not known, the information page no difference and
// the fields as the meter gave them. Hundredths, weekday, deviation and status left open still give one.
TEST_F(ClockPageOnMeter, NoDifferenceFromAnIndefiniteClock)
{
    struct Case {
        const char* name;
        Korvel::Test::TByteVector time;
        bool definite;
        QString information; // the information page's meter date
    };
    const Case cases[] = {
        {"every field open", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x80, 0x00, 0xFF}, false,
         "**-**-**** **:**:**"},
        {"the hour open", {0x07, 0xE8, 0x05, 0x14, 0x01, 0xFF, 0x1E, 0x0F, 0x00, 0xFF, 0x4C, 0x00}, false,
         "20-5-2024 **:30:15"},
        {"the year open", {0xFF, 0xFF, 0x05, 0x14, 0x01, 0x0C, 0x1E, 0x0F, 0x00, 0xFF, 0x4C, 0x00}, false,
         "20-5-**** 12:30:15"},
        {"the 31st of April", {0x07, 0xE8, 0x04, 0x1F, 0xFF, 0x0C, 0x1E, 0x0F, 0x00, 0xFF, 0x4C, 0x00}, false,
         "31-4-2024 12:30:15"},
        {"hundredths, weekday, deviation and status open",
         {0x07, 0xE8, 0x05, 0x14, 0xFF, 0x0C, 0x1E, 0x0F, 0xFF, 0x80, 0x00, 0xFF}, true, "20-5-2024 12:30:15"},
    };
    // The information page from the fixture's read tab, used to compare its meter date and
    // difference with the clock page.
    T_InformationWidget* information = read().inf_widget;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Sets the meter's clock value to this case's bytes as an octet string, so the next read
        // returns them.
        meter.meter.AddObject(8, "0.0.1.0.0.255", 2, Korvel::Test::T_AxdrWriter().OctetString(c.time).Bytes());
        update();
        const QStringList row = shown_row(page());
        if (c.definite) {
            EXPECT_LT(row[0].toLongLong(), -1000000) << row[0].toStdString();
            EXPECT_NE(meter_time_shown(page()), "01.01.1950 0:00:00");
        } else {
            EXPECT_EQ(row[0], no_data);
            EXPECT_EQ(meter_time_shown(page()), "01.01.1950 0:00:00");
        }
        // Switches to the read tab and refreshes, waiting until the unit is idle and the main
        // category has data.
        frame->fill(unit, C_TabMode_Read, 0, C_TOC_Configurator, C_Prot_DLMS, C_MPh_Phases);
        information->findChild<QPushButton*>("update_button")->click();
        ASSERT_TRUE(gui_test::wait_until(
            [&] {
                return frame->get_unit_state(unit) == C_UnitState_Idle &&
                       information->get_data(unit).contains(C_InfCat_Main);
            }));
        // Labels are keyed by their caption text.
        const T_InformationWidget::T_Labels labels = information->get_data(unit).value(C_InfCat_Main);
        EXPECT_EQ(labels.value("Дата и время счётчика: "), c.information);
        const QString difference = labels.value("Разница с системным, с: ");
        if (c.definite) {
            EXPECT_LT(difference.toLongLong(), -1000000) << difference.toStdString();
        } else {
            EXPECT_EQ(difference, no_data);
        }
        // Back to the clock tab, so the next case's update uses the clock page.
        frame->fill(unit, C_TabMode_Clock, 0, C_CMTab_None, C_TOC_Configurator);
    }
    EXPECT_TRUE(dialogs.seen.empty());
}

// Each write as the configurator: the command's choices and the row afterwards. A time shift sets the
// difference, a correction adds to it, the zone alone keeps it; the meter's clock read again agrees.
TEST_F(ClockPageOnMeter, WritesAsConfigurator)
{
    struct Case {
        const char* name;
        std::function<void(QWidget*)> set;
        QString fields;
        // The difference afterwards in milliseconds: set to this, or (relative) the former one plus this.
        qint64 difference;
        bool relative;
        QString zone; // empty: unchanged
        QString auto_jump;
    };
    // Each helper returns a setter that checks one box and sets its value widget; helpers can be
    // combined in one case.
    const auto zone_at = [](int index) {
        return [index](QWidget* p) {
            child<QCheckBox>(p, "set_time_zone_check_box")->setChecked(true);
            child<QComboBox>(p, "time_zone_combo_box")->setCurrentIndex(index);
        };
    };
    const auto shift = [](int minutes) {
        return [minutes](QWidget* p) {
            child<QCheckBox>(p, "set_system_date_check_box")->setChecked(true);
            child<QSpinBox>(p, "system_offset_spin_box")->setValue(minutes);
        };
    };
    const auto correction = [](int seconds) {
        return [seconds](QWidget* p) {
            child<QCheckBox>(p, "set_offset_check_box")->setChecked(true);
            child<QSpinBox>(p, "offset_spin_box")->setValue(seconds);
        };
    };
    // Absolute cases count from fixed_now: shift 5 min is 300000 ms; shift 2 with correction 30 is
    // 120000 plus 30000, 150000 ms. Relative cases add to the meter time before the write:
    // correction 30 alone adds 30000, and a zone or switching change adds 0.
    const Case cases[] = {
        {"zone UTC+3 (Москва)", zone_at(2), "utc 180", 0, true, "180", "Выключен"},
        {"manual zone -60",
         [](QWidget* p) {
             child<QCheckBox>(p, "set_time_zone_check_box")->setChecked(true);
             child<QComboBox>(p, "time_zone_combo_box")->setCurrentIndex(0);
             child<QSpinBox>(p, "time_zone_offset_spin_box")->setValue(-60);
         },
         "utc -60", 0, true, "-60", "Выключен"},
        {"shift 5 min", shift(5), "time 1 shift 5", 300000, false, "", "Выключен"},
        {"shift 0", shift(0), "time 1 shift 0", 0, false, "", "Выключен"},
        {"zone alone", zone_at(4), "utc 300", 0, true, "300", "Выключен"},
        {"correction 30 s alone", correction(30), "corr 30", 30000, true, "", "Выключен"},
        {"shift 2 and correction 30 s",
         [&](QWidget* p) {
             shift(2)(p);
             correction(30)(p);
         },
         "time 1 shift 2 corr 30", 150000, false, "", "Выключен"},
        {"switching on",
         [](QWidget* p) {
             child<QCheckBox>(p, "set_auto_jump_enabled_check_box")->setChecked(true);
             child<QComboBox>(p, "auto_jump_combo_box")->setCurrentIndex(1);
         },
         "dst 1", 0, true, "", "Включен"},
    };
    ClockRequests requests(*page());
    // A read first, so writes are allowed and before holds real values.
    update();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList before = shown_row(page());
        // Parsed from the shown text, so it has whole seconds, as the text after the write does.
        const QDateTime meter_before = QDateTime::fromString(meter_time_shown(page()), time_format);
        c.set(page());
        requests.lines.clear();
        button(page(), "write_button")->click();
        ASSERT_TRUE(gui_test::wait_until([&] { return is_idle(); }));

        EXPECT_EQ(requests.lines, QStringList{unit + "|set " + c.fields});
        const QStringList after = shown_row(page());
        // Relative cases build on the meter time shown before; absolute cases on the fixed PC
        // time.
        const QDateTime expected_meter = c.relative ? meter_before.addMSecs(c.difference)
                                                    : fixed_now.addMSecs(c.difference);
        EXPECT_EQ(meter_time_shown(page()), expected_meter.toString(time_format));
        // Only an absolute case fixes the difference text: 300000 ms gives "300". A relative case
        // with 0 must leave it unchanged; a nonzero relative one is checked through the meter time
        // alone.
        if (!c.relative) {
            EXPECT_EQ(after[0], QString::number(c.difference / 1000));
        } else if (c.difference == 0) {
            EXPECT_EQ(after[0], before[0]);
        }
        // An empty zone in a case means the write left the zone unchanged.
        EXPECT_EQ(after[5], c.zone.isEmpty() ? before[5] : c.zone);
        EXPECT_EQ(after[1], c.auto_jump);
        // Deviation, both starts, status and source are not part of any write and must not move.
        EXPECT_EQ(after.mid(2, 3) + after.mid(6), before.mid(2, 3) + before.mid(6)) << "not written";
        // A completed write unchecks the time box, so the next case starts without a shift.
        EXPECT_FALSE(child<QCheckBox>(page(), "set_system_date_check_box")->isChecked());
    }
    EXPECT_TRUE(dialogs.seen.empty());

    // One more shift of 5 min, then a fresh read from the meter.
    shift(5)(page());
    button(page(), "write_button")->click();
    ASSERT_TRUE(gui_test::wait_until([&] { return is_idle(); }));
    update();
    const qint64 read_back = shown_text(page(), "system_offset_edit").toLongLong();
    // The read-back difference is accepted anywhere from 290 to 300 s.
    EXPECT_GE(read_back, 290);
    EXPECT_LE(read_back, 300);
    // Switching is on from the last case, and the zone is 300 from "zone alone"; no later case
    // changed either.
    EXPECT_EQ(shown_row(page()).mid(1, 1) + shown_row(page()).mid(5, 1), (QStringList{"Включен", "300"}))
        << "as written";
}

// A cancelled read comes back as a failed result with the frame's dialog: the texts stay, the buttons follow.
TEST_F(ClockPageOnMeter, ACancelledReadKeepsTheTexts)
{
    update();
    const QStringList before = shown_row(page());
    // The meter holds clock reads, so the script stays running until the cancel.
    meter.meter.HoldClockReads();
    button(page(), "update_button")->click();
    // Waits until the meter is actually holding, so the cancel lands while the script runs.
    ASSERT_TRUE(meter.meter.AwaitHeld());
    EXPECT_EQ(enabled_buttons(page()), "0 1 0");
    button(page(), "cancel_button")->click();
    // The frame's dialog for the cancelled script names the unit in its title.
    ASSERT_TRUE(gui_test::wait_until([&] { return !dialogs.seen.empty(); }));
    EXPECT_EQ(dialogs.seen[0].title, "Устройство: \n" + unit);
    EXPECT_EQ(shown_row(page()), before);
    EXPECT_EQ(enabled_buttons(page()), "1 0 1");
}

class ClockPageOnRefusingMeter : public ClockPageOnMeter {
protected:
    Korvel::Test::S_TestClock meter_clock() const override
    {
        Korvel::Test::S_TestClock clock;
        // With WriteBy empty, the meter refuses each write part, as the test below expects.
        clock.WriteBy = {};
        return clock;
    }
};

// A meter that refuses all four parts: the message names them, posted after the drain tick; the row stays.
TEST_F(ClockPageOnRefusingMeter, RefusedPartsAreNamedAndTheRowStays)
{
    // A read first, so the write is not stopped by the read-first question.
    update();
    const QStringList before = shown_row(page());
    const QString meter_before = meter_time_shown(page());
    // All four parts are asked for at once.
    for (const char* box : {"set_system_date_check_box", "set_auto_jump_enabled_check_box", "set_offset_check_box",
                            "set_time_zone_check_box"})
        child<QCheckBox>(page(), box)->setChecked(true);
    child<QComboBox>(page(), "auto_jump_combo_box")->setCurrentIndex(1);
    child<QSpinBox>(page(), "offset_spin_box")->setValue(30);

    // Empty until the dialog opens; then it holds whether the drain was still running at that
    // moment.
    std::optional<bool> opened_in_drain;
    MessageAnswer answer([&](QDialog* dialog) {
        opened_in_drain = draining;
        shoot(dialog, "ovra-clock-write-refused.png");
    });
    button(page(), "write_button")->click();
    // Drains the unit's script results by hand, so the test can tell whether the message opened
    // during the drain.
    drain_by_hand(unit);
    ASSERT_TRUE(answer.wait());
    // The message opens only after the drain has finished.
    EXPECT_EQ(opened_in_drain, false);
    EXPECT_EQ(answer.title, "Информация по устройству: ");
    // Names come in the order date and time, correction, switching, UTC, not in the order
    // fields_of prints them.
    EXPECT_TRUE(answer.text.endsWith("Дата и время счётчика, Коррекция времени счётчика, Возможность автоматического "
                                     "изменения времени, UTC счётчика"))
        << answer.text.toStdString();
    EXPECT_TRUE(answer.text.startsWith("Во время записи следующих полей возникла ошибка: \n"));
    EXPECT_EQ(shown_row(page()), before);
    EXPECT_EQ(meter_time_shown(page()), meter_before);
    // The script ended normally and only its parts were refused, so the frame showed no dialog of
    // its own.
    EXPECT_TRUE(dialogs.seen.empty()) << "the script itself ran";
}

} // namespace
