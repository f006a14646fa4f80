// The engine's worker on its own, against the DLMS test meter over TCP on 127.0.0.1: which failed commands
// end a script, and that an idle worker sleeps. The command step is the one place the test replaces, so that a
// command fails in a chosen way while the open, the other commands and the close run for real.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <stdexcept>
#include <thread>

#include "engine_test_util.h"
#include "engine/zr_elmeterthread.h"
#include "script/zr_scmd_clock.h"
#include "script/zr_scmd_profile.h"

using namespace engine_test;

namespace {

// A command whose ContextID is positive fails with that error code, one whose ContextID is -1 throws; the
// others run through the meter protocol. The worker's loop passes are counted, and where the rows of the last
// profile command lie once read is noted.
class T_FailingWorker : public T_ElmeterThread {
public:
    using T_ElmeterThread::T_ElmeterThread;
    ~T_FailingWorker() override { StopAndWait(); }

    std::atomic<unsigned> LoopPasses{0};
    std::atomic<const void*> RowsRead{nullptr};

protected:
    void VM_OnLoopPass() override { ++LoopPasses; }

    bool VM_ExecMeterCmd(TError& pErr, T_ScriptCmdBase* pCmd) override
    {
        if (pCmd->ContextID == 0) {
            const bool ok = T_ElmeterThread::VM_ExecMeterCmd(pErr, pCmd);
            if (const auto* profile = dynamic_cast<const T_ScriptCmd_GetProfile*>(pCmd))
                RowsRead = profile->Rows.Items.data();
            return ok;
        }
        if (pCmd->ContextID < 0)
            throw std::runtime_error("сбой обработчика");
        pErr.Set(static_cast<E_ErrorCode>(pCmd->ContextID), L"Сбой по заказу теста", L"");
        pCmd->ResultSummary = C_ResSum_CompleteError;
        return false;
    }
};

// The pieces a worker needs, as the engine's facade gives them.
class T_WorkerRig {
public:
    T_LiveLog Log;
    Korvel::System::Test::TTempFolder Folder;
    T_EngineHarness Harness;
    T_MeterExchangeStatistic Stat;
    TSupportSys Informer;
    T_ConnectParams Record;
    // Last: it goes first, before anything it uses.
    std::unique_ptr<T_FailingWorker> Worker;
    TError Err;

    T_WorkerRig()
    {
        Stat.SetBackFun(&T_EngineHarness::BackFun, &Harness, nullptr);
        TSupportSys::T_InitParams init;
        init.PathToLocalDB = Folder.W() + L"/";
        init.MainLog = &Log.Master;
        Informer.Init(Err, init);
        Worker = std::make_unique<T_FailingWorker>(T_ElmeterThread::S_InitParams{&Log.Master, &Stat, &Informer});
        Worker->Start(&Err);
    }
    bool Run(T_MeterScript& pScript)
    {
        return Worker->StartScript(Err, pScript) && Harness.AwaitEndScript(C_RunWait) &&
               Worker->GetScriptResult(Err, pScript);
    }
};

} // namespace

// Three commands, the second failing: an error of the ending kind (time-out) leaves the third unexecuted
// and fails the script; any other (not supported) is recorded in the command only and the third runs.
TEST(ElmeterThread, AFailedCommandEndsTheScriptOnlyForTheEndingErrors)
{
    struct S_Case {
        const char* Name;
        int32_t Failure; // the second command's ContextID
        bool ThirdRuns;
        E_ErrorCode ScriptError; // C_ERC_NoError: the script's Result is true with no error
    };
    const S_Case cases[] = {
        {"not supported", Korvel::System::C_ERC_NoSupportedMode, true, Korvel::System::C_ERC_NoError},
        {"time-out", Korvel::System::C_ERC_TimeOut, false, Korvel::System::C_ERC_TimeOut},
        {"exception", -1, false, Korvel::System::C_ERC_Exception},
    };
    for (const S_Case& c : cases) {
        SCOPED_TRACE(c.Name);
        T_TcpMeter meter;
        T_WorkerRig rig;
        ASSERT_TRUE(rig.Worker->SetConnectParams(rig.Err, &rig.Record, meter.Params()));
        T_MeterScript script = TestScript(3);
        script.GetItemOnIndex(1)->ContextID = c.Failure;
        ASSERT_TRUE(rig.Run(script)) << StrConvert_WStrToUtf8(rig.Err.GetFrStr());

        const bool scriptOk = c.ScriptError == Korvel::System::C_ERC_NoError;
        EXPECT_EQ(script.Result, scriptOk);
        EXPECT_EQ(script.ResultError.GetLastCode(), c.ScriptError);
        EXPECT_EQ(script.ResultSummary, C_ResSum_PartialSuccess);
        EXPECT_EQ(script.GetItemOnIndex(0)->ResultSummary, C_ResSum_CompleteSuccess);
        const T_ScriptCmdBase& second = *script.GetItemOnIndex(1);
        if (c.Failure > 0) {
            EXPECT_FALSE(second.Result);
            EXPECT_EQ(second.ResultError.GetLastCode(), static_cast<E_ErrorCode>(c.Failure));
        }
        EXPECT_EQ(script.GetItemOnIndex(2)->ResultSummary,
                  c.ThirdRuns ? C_ResSum_CompleteSuccess : C_ResSum_NotStarted);
        // The session is closed and the run summarised whatever happened.
        EXPECT_EQ(meter.Meter.Exchange().back(), "DISC");
        EXPECT_EQ(rig.Harness.Count(C_BFReason_Finishing), 1u);
    }
}

// A profile's rows reach the caller whole and where the worker read them: the result is handed over, not
// copied. The worker runs the next script as before.
TEST(ElmeterThread, AResultReachesTheCallerWholeWithoutACopyOfItsRows)
{
    constexpr unsigned rows = 500;
    T_TcpMeter meter;
    TestMeter_AddProfile(meter.Meter, C_LoadProfile, TestMeter_LoadProfile(rows, TestDateTime(2024, 5, 20, 0, 0)));
    T_WorkerRig rig;
    ASSERT_TRUE(rig.Worker->SetConnectParams(rig.Err, &rig.Record, meter.Params()));
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        T_MeterScript script(T_MeterScript::C_CM_Meter);
        auto* request = static_cast<T_ScriptCmd_GetProfile*>(script.AddNewItem(C_SCTag_GetProfile));
        request->LN = TObis(Str_ConvertToString(C_LoadProfile));
        ASSERT_TRUE(rig.Run(script)) << StrConvert_WStrToUtf8(rig.Err.GetFrStr());
        ASSERT_TRUE(script.Result) << StrConvert_WStrToUtf8(script.ResultError.GetFrStr());

        const auto& result = dynamic_cast<const T_ScriptCmd_GetProfile&>(*script.GetItemOnIndex(0));
        EXPECT_EQ(result.ResultSummary, C_ResSum_CompleteSuccess);
        ASSERT_EQ(result.Rows.GetCount(), rows);
        EXPECT_EQ(static_cast<const void*>(result.Rows.Items.data()), rig.Worker->RowsRead.load());
        for (unsigned r = 0; r < rows; ++r) {
            const T_MeterValue_ProfileRows::TRow& row = result.Rows.Items[r];
            ASSERT_EQ(row.Cells.size(), 5u) << r;
            EXPECT_TRUE(row.TimeStamp.IsGood()) << r;
            EXPECT_EQ(row.TimeStamp.Value.Hours, r / 2 % 24) << r;
            EXPECT_DOUBLE_EQ(row.Cells[4].Value.Double, (4 * r + 1) * 0.001) << r;
        }
    }
}

namespace {

// A script of clock reads, each one Get of the public client.
T_MeterScript ClockScript(unsigned pCount)
{
    T_MeterScript script(T_MeterScript::C_CM_Meter);
    for (unsigned i = 0; i < pCount; ++i)
        script.AddNewItem(C_SCTag_GetClock);
    return script;
}

} // namespace

// The link breaks at the second command's request (every answer from then on arrives broken): the script
// ends there, failed with the link's own error; the first command keeps its value, the third is never sent,
// and the close sends no release under the stale sequence numbers.
TEST(ElmeterThread, ABrokenLinkEndsTheScriptKeepingWhatWasDone)
{
    // The requests of the open, learnt from a healthy run of one command (open, the Get, the release).
    std::size_t openRequests = 0;
    {
        T_TcpMeter meter;
        T_WorkerRig rig;
        ASSERT_TRUE(rig.Worker->SetConnectParams(rig.Err, &rig.Record, meter.Params()));
        T_MeterScript script = ClockScript(1);
        ASSERT_TRUE(rig.Run(script)) << StrConvert_WStrToUtf8(rig.Err.GetFrStr());
        ASSERT_TRUE(script.Result);
        openRequests = meter.Meter.Apdus().size() - 2;
    }
    T_TcpMeter meter;
    T_HdlcTestMeter::S_Behaviour link;
    link.LateFault = T_HdlcTestMeter::E_LateFault::Broken;
    link.LateFaultFrom = static_cast<unsigned>(openRequests + 2);
    meter.Meter.SetBehaviour(link);
    T_WorkerRig rig;
    ASSERT_TRUE(rig.Worker->SetConnectParams(rig.Err, &rig.Record, meter.Params()));
    T_MeterScript script = ClockScript(3);
    ASSERT_TRUE(rig.Run(script)) << StrConvert_WStrToUtf8(rig.Err.GetFrStr());

    EXPECT_FALSE(script.Result);
    EXPECT_EQ(script.ResultError.GetLastCode(), Korvel::System::C_ERC_Exchange);
    EXPECT_EQ(script.ResultError.GetLastItem()->MesMain, L"Ошибка HDLC, возможно сбой в канале связи");
    const auto& first = dynamic_cast<const T_ScriptCmd_GetClock&>(*script.GetItemOnIndex(0));
    EXPECT_EQ(first.ResultSummary, C_ResSum_CompleteSuccess);
    EXPECT_TRUE(first.MeterClock.IsGood());
    EXPECT_FALSE(script.GetItemOnIndex(1)->Result);
    EXPECT_EQ(script.GetItemOnIndex(2)->ResultSummary, C_ResSum_NotStarted);
    const std::vector<TByteVector> apdus = meter.Meter.Apdus();
    EXPECT_EQ(apdus.size(), openRequests + 2) << "a request went out after the link broke";
    const std::vector<std::string> exchange = meter.Meter.Exchange();
    EXPECT_EQ(std::count(exchange.begin(), exchange.end(), "RLRQ"), 0);
    EXPECT_EQ(exchange.back(), "DISC");
}

// An idle worker sleeps: it makes no pass of its loop for four seconds, and still serves a start, and its end, at
// once rather than at a poll: within a quarter of the time it was seen idle, a margin a loaded machine keeps.
TEST(ElmeterThreadConcurrency, AnIdleWorkerSleepsYetServesAStartAndItsEndAtOnce)
{
    using TClock = std::chrono::steady_clock;
    constexpr TMs C_Idle{4000};
    constexpr TMs C_AtOnce = C_Idle / 4;
    T_WorkerRig rig;
    const TClock::time_point made = TClock::now();
    while (rig.Worker->LoopPasses == 0 && TClock::now() - made < C_RunWait)
        std::this_thread::sleep_for(TMs(1));
    const unsigned passes = rig.Worker->LoopPasses;
    ASSERT_NE(passes, 0u) << "the loop's first pass";
    std::this_thread::sleep_for(C_Idle);
    EXPECT_EQ(rig.Worker->LoopPasses, passes);

    // Without connection parameters the run fails at the open, sending nothing.
    T_MeterScript script = TestScript();
    const TClock::time_point started = TClock::now();
    ASSERT_TRUE(rig.Worker->StartScript(rig.Err, script));
    ASSERT_TRUE(rig.Harness.AwaitReason(C_BFReason_StartScript, C_RunWait));
    const std::vector<T_EngineHarness::S_Call> calls = rig.Harness.Calls();
    const auto first = std::find_if(calls.begin(), calls.end(), [](const T_EngineHarness::S_Call& pCall) {
        return pCall.Reason == C_BFReason_StartScript;
    });
    ASSERT_NE(first, calls.end());
    EXPECT_LT(first->Time - started, C_AtOnce);
    ASSERT_TRUE(rig.Harness.AwaitEndScript(C_RunWait));
    ASSERT_TRUE(rig.Worker->GetScriptResult(rig.Err, script));
    EXPECT_FALSE(script.Result);

    const TClock::time_point stopping = TClock::now();
    rig.Worker.reset();
    EXPECT_LT(TClock::now() - stopping, C_AtOnce);
}
