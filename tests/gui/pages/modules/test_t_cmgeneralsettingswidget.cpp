// The general settings tab of a module: the modem's restart through the frame on the test meter's module,
// held by the module's general-settings group, and the tab's handling of results the meter cannot produce.

#include "pages/modules/module_fixtures.h"
#include "pages/modules/t_cmgeneralsettingswidget.h"
#include "store_fixtures.h"

#include "script/zr_scmd_cm.h"
#include "test_axdr.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <memory>
#include <string>

using namespace Korvel::GUI;
using Korvel::Elmeter::T_MeterScript;
using Korvel::Elmeter::T_ScriptCmd_CM_SetSettings;

namespace {

const std::string restart_script = "0.0.10.254.255.255";
constexpr uint16_t script_table_class = 9;
const QString restart_failed_box = "Сообщение|Не удалось записать или выполнить: \nПерезагрузку модема";

// The values the command asks to write, by name (a value the module may lack is left out by its presence);
// a push item asked for counts as one.
QStringList general_writes(const T_ScriptCmd_CM_SetSettings& cmd)
{
    QStringList names;
    for (unsigned i = 0; i < cmd.GetCount_Fields(); ++i) {
        const auto* value = cmd.GetFieldOnIndex(i).Ptr;
        if (value && value->WriteMode != 0 && value->AccessMode_Present)
            names << QString::fromStdWString(cmd.GetFieldOnIndex(i).Name);
    }
    for (const auto* modes : {&cmd.WriteMode_PushSetting_Dest, &cmd.WriteMode_PushSetting_CommWin,
                              &cmd.WriteMode_PushSetting_RandInt, &cmd.WriteMode_PushSetting_RepQnt,
                              &cmd.WriteMode_PushSetting_RepDel, &cmd.WriteMode_PushSetting_Method})
        for (int32_t mode : *modes)
            if (mode > 0)
                names << "push";
    return names;
}

class GeneralSettingsOnModule : public gui_test::ModuleTabOnMeter<T_CMGeneralSettingsWidget> {
protected:
    void open_general()
    {
        open_tab(C_CMTab_General);
    }

    void restart()
    {
        meter.meter.ClearExchange();
        run(unit, [&] { gui_test::button(tab, "reset_button")->click(); });
    }
};

// One command that writes nothing and asks for the restart; the module's session calls the restart script's
// method 1 with 1, sets nothing, and the module's general-settings item is marked; nothing is reported.
TEST_F(GeneralSettingsOnModule, RestartsTheModem)
{
    connect_module();
    open_general();
    gui_test::MessageBoxCatcher boxes;
    restart();

    ASSERT_EQ(requests->requests.size(), 1u);
    const auto& asked = requests->last();
    EXPECT_EQ(asked.unit, unit);
    EXPECT_EQ(asked.waiter, tab);
    const auto own = asked.info.value<T_WaiterWidget>();
    EXPECT_EQ(own.widget, tab);
    EXPECT_FALSE(own.add_info.isValid());
    EXPECT_EQ(own.index, T_WaiterWidget::own_record_index);
    EXPECT_EQ(asked.script.CM_Number, gui_test::module_number) << "the module's tab set stamps its slot";
    ASSERT_EQ(asked.script.GetCount(), 1u);
    const auto* cmd = dynamic_cast<const T_ScriptCmd_CM_SetSettings*>(asked.script.GetItemOnIndex(0));
    ASSERT_NE(cmd, nullptr);
    EXPECT_TRUE(cmd->RestartCmd);
    EXPECT_EQ(general_writes(*cmd), QStringList());

    EXPECT_EQ(meter.meter.Calls(script_table_class, restart_script, 1),
              (std::vector<Korvel::System::TByteVector>{Korvel::Test::T_AxdrWriter().LongUnsigned(1).Bytes()}));
    for (const std::string& line : meter.meter.Exchange())
        EXPECT_NE(line.rfind("SET", 0), 0u) << line;
    EXPECT_EQ(signals_.of("started"), QStringList{"started|" + unit + "|4|1|0"});
    QTest::qWait(100);
    EXPECT_EQ(boxes.seen, QStringList());
    EXPECT_TRUE(dialogs.seen.empty());
}

// The module refuses the restart: once the frame has handed the result over, the tab names what failed.
TEST_F(GeneralSettingsOnModule, ARefusedRestartIsReported)
{
    connect_module([](Korvel::Test::T_DlmsTestMeter& m) {
        m.AddMethod(script_table_class, restart_script, 1, {}, {Korvel::Test::C_TestClient_Configurator});
    });
    open_general();
    gui_test::MessageBoxCatcher boxes;
    restart();
    EXPECT_TRUE(meter.meter.Calls(script_table_class, restart_script, 1).empty());
    EXPECT_TRUE(gui_test::wait_until([&] { return !boxes.seen.isEmpty(); }));
    EXPECT_EQ(boxes.seen, QStringList{restart_failed_box});
    EXPECT_TRUE(dialogs.seen.empty()) << "the script as a whole did not fail";
}

// A restart that never ran is reported as one that failed; a failed script only leaves the trace line (the
// frame reports it); a result for no unit is not looked at.
TEST(GeneralSettingsResults, WhatIsReported)
{
    T_CMGeneralSettingsWidget tab(nullptr, nullptr);
    gui_test::PageRequests requests(&tab);
    gui_test::button(&tab, "reset_button")->click();
    tab.fill("Счётчик", C_UnitState_Idle);
    gui_test::button(&tab, "reset_button")->click();
    ASSERT_EQ(requests.requests.size(), 2u);
    EXPECT_EQ(requests.requests[0].unit, "") << "asked before any unit was shown";
    const auto not_restarted = [](T_MeterScript& script) {
        static_cast<T_ScriptCmd_CM_SetSettings*>(script.GetItemOnIndex(0))->Result_Restart.Result =
            Korvel::Elmeter::C_ResSum_NotNeeded;
    };

    gui_test::MessageBoxCatcher boxes;
    gui_test::DebugLines trace;
    gui_test::inject_result(&tab, requests.requests[0], not_restarted);
    gui_test::inject_result(&tab, requests.requests[1], [&](T_MeterScript& script) {
        not_restarted(script);
        script.Result = false;
    });
    QTest::qWait(100);
    EXPECT_EQ(boxes.seen, QStringList());
    EXPECT_EQ(trace.with("Результаты скрипта не вывожу - т.к. он завершился полным обломом").size(), 1);

    gui_test::inject_result(&tab, requests.requests[1], not_restarted);
    EXPECT_TRUE(gui_test::wait_until([&] { return !boxes.seen.isEmpty(); }));
    EXPECT_EQ(boxes.seen, QStringList{restart_failed_box});

    tab.cancel_has_result("Счётчик", true);
    EXPECT_EQ(trace.with("Скрипт был отменен у Главных настроек КМ").size(), 1);
}

TEST(GeneralSettingsForm, Captions)
{
    T_CMGeneralSettingsWidget tab(nullptr, nullptr);
    EXPECT_EQ(gui_test::child<QLabel>(&tab, "reset_label")->text(), "Перезагрузить модем");
    EXPECT_EQ(gui_test::button(&tab, "reset_button")->text(), "Перезагрузить");
    EXPECT_TRUE(gui_test::button(&tab, "reset_button")->isEnabled());
    gui_test::shoot(&tab, "ovra-cm-general-settings.png", QSize(520, 200));
}

} // namespace
