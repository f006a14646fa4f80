#include "engine_fixtures.h"

#include "bridge/t_scriptprogresswidget.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

using Korvel::GUI::T_ElmeterManager;
using Korvel::GUI::T_ScriptProgressWidget;
using namespace Korvel::Elmeter;
using gui_test::EngineOwnerTest;
using gui_test::TMs;
using gui_test::T_MeterOnTcp;
using gui_test::T_RecordingReceiver;
using gui_test::await_engine_state;
using gui_test::test_script;
using gui_test::wait_until;

namespace {

// What the strip's cancel button said.
struct CancelRecorder {
    std::vector<QString> names;

    void watch(T_ScriptProgressWidget& strip)
    {
        QObject::connect(&strip, &T_ScriptProgressWidget::cancel_has_state,
                         [this, &strip](const QString& name, bool state, QWidget* widget) {
                             EXPECT_TRUE(state);
                             EXPECT_EQ(widget, &strip);
                             names.push_back(name);
                         });
    }
};

QPushButton* cancel_button(T_ScriptProgressWidget& strip)
{
    return strip.findChild<QPushButton*>("cancel_button");
}

QProgressBar* bar(T_ScriptProgressWidget& strip)
{
    return strip.findChild<QProgressBar*>("progress_bar");
}

QString label(T_ScriptProgressWidget& strip)
{
    return strip.findChild<QLabel*>("progress_label")->text();
}

TEST(ScriptProgressWidget, HiddenUntilStartedAndANullOwnerChangesNothing)
{
    T_ScriptProgressWidget strip(nullptr);
    CancelRecorder recorder;
    recorder.watch(strip);
    EXPECT_TRUE(strip.isHidden());
    strip.start(nullptr);
    EXPECT_TRUE(strip.isHidden());

    T_ElmeterManager owner(nullptr, nullptr, "Устройство 1");
    strip.start(&owner);
    EXPECT_TRUE(strip.isVisible());
    EXPECT_EQ(bar(strip)->maximum(), 200);
    strip.start(nullptr);
    EXPECT_TRUE(strip.isVisible());
    strip.finish();
    EXPECT_TRUE(strip.isHidden());
    cancel_button(strip)->click();
    EXPECT_EQ(recorder.names, (std::vector<QString>{"Устройство 1"}));
}

class ScriptProgressStrip : public EngineOwnerTest {
protected:
    // The owner's engine busy on a read the meter holds back.
    void start_held_run(T_ElmeterManager& owner)
    {
        meter.meter.HoldClockReads();
        std::wstring err;
        T_MeterScript script = test_script();
        ASSERT_TRUE(owner.do_script(err, &script, &page)) << QString::fromStdWString(err).toStdString();
        ASSERT_TRUE(meter.meter.AwaitHeld());
    }

    T_MeterOnTcp meter;
    T_RecordingReceiver page;
};

struct CountsCase {
    const char* name;
    uint64_t sent;
    uint64_t received;
    int bar;
    QString label;
};

// While the script runs the strip shows the engine's counts since the start: the received count as soon as
// there is one, else the sent count; the label stays when both are 0, and the bar stays for a count beyond
// its range. Once the script has ended the strip hides with the bar at 0.
TEST_F(ScriptProgressStrip, ShowsTheCountsOfTheRunningScript)
{
    std::unique_ptr<T_ElmeterManager> owner = connected_owner("Устройство 1", meter);
    start_held_run(*owner);
    T_ScriptProgressWidget strip(nullptr);
    strip.start(owner.get());
    strip.redraw();
    EXPECT_TRUE(strip.isVisible());
    T_MeterExchangeStatistic::T_StatElementCommon real;
    ASSERT_TRUE(owner->get_statistic(real));
    ASSERT_GT(real.BytesSendCurrent, 0u);
    ASSERT_GT(real.BytesReceiveCurrent, 0u);
    EXPECT_EQ(label(strip), "Принято байт: " + QString::number(real.BytesReceiveCurrent));

    const CountsCase cases[] = {
        {"nothing yet", 0, 0, 0, "Принято байт: " + QString::number(real.BytesReceiveCurrent)},
        {"first request out", 17, 0, 17, "Отправлено байт: 17"},
        {"only received", 0, 40, 40, "Отправлено байт: 0 Принято байт: 40"},
        {"both", 25, 60, 60, "Принято байт: 60"},
        {"both beyond the bar", 250, 260, 60, "Принято байт: 260"},
        {"nothing again", 0, 0, 0, "Принято байт: 260"},
    };
    for (const CountsCase& c : cases) {
        SCOPED_TRACE(c.name);
        TElmeter* engine = owner->get_elmeter();
        engine->CurStat.ClearCurrentTrafficAll();
        engine->CurStat.AddTraficBytesSend(C_TrPr_Ident_TCPClient, static_cast<unsigned>(c.sent));
        engine->CurStat.AddTraficBytesReceive(C_TrPr_Ident_TCPClient, static_cast<unsigned>(c.received));
        strip.redraw();
        EXPECT_EQ(bar(strip)->value(), c.bar);
        EXPECT_EQ(label(strip), c.label);
    }

    meter.meter.Release();
    ASSERT_TRUE(await_engine_state(*owner, C_MetState_ResultComplette));
    strip.redraw();
    EXPECT_TRUE(strip.isHidden());
    EXPECT_EQ(bar(strip)->value(), 0);
    ASSERT_TRUE(wait_until([&] { return !page.results.empty(); }));
}

// The button asks to cancel under the owner's name as it is now (the frame renames a unit once it has
// answered); the frame's cancel road ends the script with the user cancel, and the strip hides by itself.
TEST_F(ScriptProgressStrip, ItsCancelButtonCancelsTheScriptUnderTheOwnersCurrentName)
{
    std::unique_ptr<T_ElmeterManager> owner = connected_owner("Устройство 1", meter);
    start_held_run(*owner);
    T_ScriptProgressWidget strip(nullptr);
    strip.start(owner.get());
    owner->unit_name = "Счётчик, № 0044123456, Korvel";
    CancelRecorder recorder;
    recorder.watch(strip);
    QObject::connect(&strip, &T_ScriptProgressWidget::cancel_has_state, [&](const QString& name, bool, QWidget*) {
        if (owner->is_has_name(name))
            owner->set_cancel_request();
    });
    ASSERT_TRUE(wait_until([&] { return strip.isVisible(); }));

    cancel_button(strip)->click();
    meter.meter.Release();
    ASSERT_TRUE(wait_until([&] { return !page.results.empty(); }));
    EXPECT_EQ(recorder.names, (std::vector<QString>{"Счётчик, № 0044123456, Korvel"}));
    const T_MeterScript& result = page.results[0].script;
    EXPECT_EQ(result.ResultError.GetLastCode(), Korvel::System::C_ERC_UserCancel)
        << QString::fromStdWString(result.ResultError.GetFrStr()).toStdString();
    EXPECT_TRUE(wait_until([&] { return strip.isHidden(); }));
}

// The owner goes while the strip shows its script: the strip hides and stops, and its button still names
// the unit.
TEST_F(ScriptProgressStrip, AnOwnerDestroyedWhileShownStopsTheStrip)
{
    std::unique_ptr<T_ElmeterManager> owner = connected_owner("Устройство 1", meter);
    start_held_run(*owner);
    T_ScriptProgressWidget strip(nullptr);
    CancelRecorder recorder;
    recorder.watch(strip);
    strip.start(owner.get());
    strip.redraw();
    ASSERT_TRUE(strip.isVisible());

    owner.reset();
    EXPECT_TRUE(strip.isHidden());
    strip.redraw();
    EXPECT_TRUE(strip.isHidden());
    EXPECT_FALSE(wait_until([&] { return strip.isVisible(); }, 1200));
    cancel_button(strip)->click();
    EXPECT_EQ(recorder.names, (std::vector<QString>{"Устройство 1"}));
}

} // namespace
