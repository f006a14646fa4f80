// The engine's threads: a result fetched and a script restarted the moment the result waits, an engine
// destroyed in the middle of a script, and the watchdog over the application's call-back. These also run
// under ThreadSanitizer.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine_test_util.h"

using namespace engine_test;

// A GUI that fetches each result the moment it waits and starts the next script at once: every script is
// run, and each result is its own.
TEST(ElmeterConcurrency, FetchingAndRestartingTheMomentAResultWaitsNeverLosesAScript)
{
    constexpr int C_Runs = 300;
    const std::unique_ptr<T_TcpPeer> peer = T_TcpPeer::Refusing();
    T_LiveLog log;
    Korvel::System::Test::TTempFolder folder;
    T_EngineHarness harness;
    TElmeter engine;
    TError err;
    ASSERT_TRUE(engine.Init(err, EngineParams(log.Master, folder, harness)));
    ASSERT_TRUE(engine.SetConnectParams(err, T_TcpMeter::TcpParams(peer->Port())));

    // Module number 16 fails the open before anything is sent: many short runs.
    T_MeterScript script = TestScript(1, 16);
    for (int i = 1; i <= C_Runs; ++i) {
        script.GetItemOnIndex(0)->ContextID = i;
        ASSERT_TRUE(engine.StartScript(err, script)) << "run " << i << ": " << StrConvert_WStrToUtf8(err.GetFrStr());
        ASSERT_TRUE(AwaitResult(engine)) << "run " << i << " lost";
        T_MeterScript result;
        ASSERT_TRUE(engine.GetScriptResult(err, result)) << "run " << i;
        ASSERT_EQ(result.GetItemOnIndex(0)->ContextID, i);
        ASSERT_TRUE(ErrorIs(result.ResultError, Korvel::System::C_ERC_InvalidData,
                            L"Неправильный номер коммуникационного модуля"));
    }
    for (int i = 1; i <= C_Runs; ++i)
        ASSERT_TRUE(harness.AwaitEndScript(C_RunWait)) << "end of run " << i;
    EXPECT_EQ(harness.Count(C_BFReason_StartScript), static_cast<std::size_t>(C_Runs));
}

// The destructor does not wait out the script: the run ends at its next cancel poll instead of at the end of
// the read time-out the silent peer costs, and the application hears nothing after the destructor.
TEST(ElmeterConcurrency, DestroyingAnEngineMidScriptReturnsWithinAReadTimeOut)
{
    const std::unique_ptr<T_TcpPeer> peer = T_TcpPeer::Silent();
    T_LiveLog log;
    Korvel::System::Test::TTempFolder folder;
    T_EngineHarness harness;
    auto engine = std::make_unique<TElmeter>();
    TError err;
    ASSERT_TRUE(engine->Init(err, EngineParams(log.Master, folder, harness)));
    T_ConnectParams params = T_TcpMeter::TcpParams(peer->Port());
    params.TimeOutRead = 10000;
    ASSERT_TRUE(engine->SetConnectParams(err, params));
    ASSERT_TRUE(engine->StartScript(err, TestScript()));
    // The worker waits for an answer that never comes.
    ASSERT_TRUE(harness.AwaitReason(C_BFReason_CheckCancel, C_RunWait));
    std::this_thread::sleep_for(TMs(50));

    const auto start = std::chrono::steady_clock::now();
    engine.reset();
    const auto returned = std::chrono::steady_clock::now();
    EXPECT_LT(returned - start, TMs(params.TimeOutRead / 2));

    const std::vector<T_EngineHarness::S_Call> calls = harness.Calls();
    for (const T_EngineHarness::S_Call& call : calls)
        EXPECT_LE(call.Time, returned) << call.Reason;
    EXPECT_EQ(harness.Count(C_BFReason_EndScript), 0u);
    std::this_thread::sleep_for(TMs(100));
    EXPECT_EQ(harness.Calls().size(), calls.size());
}

// A call-back that hangs over a second leaves one watchdog line in the log with the prefixes of the log that
// watched it: the engine's worker for a step of the script, a transport for its progress report; the cancel poll
// is not watched.
TEST(ElmeterConcurrency, ACallBackHangingOverASecondLeavesOneWatchdogLine)
{
    struct S_Case {
        E_BackFunReason Reason;
        std::size_t Lines;
        std::wstring Text; // the line's end
    };
    const std::wstring watched = L"!!! WD 1000 !!! " + C_EnginePrefix + L".Thr.";
    const S_Case cases[] = {{C_BFReason_OpenConnect, 1, watched + L"Зависание обратной функции!"},
                            {C_BFReason_ProgressTransport, 1, L".Зависание обратной функции"},
                            {C_BFReason_CheckCancel, 0, L""}};
    for (const S_Case& c : cases) {
        SCOPED_TRACE(c.Reason);
        T_TcpMeter meter;
        T_LiveLog log;
        Korvel::System::Test::TTempFolder folder;
        T_EngineHarness harness;
        TElmeter engine;
        TError err;
        ASSERT_TRUE(engine.Init(err, EngineParams(log.Master, folder, harness)));
        ASSERT_TRUE(engine.SetConnectParams(err, meter.Params()));
        // A watched call-back hangs until its watchdog line is in the log: the writer thread writes a due line on
        // its own time, which a loaded machine delays. The cancel poll hangs past the watchdog's time.
        const bool watchedCall = c.Lines != 0;
        harness.BlockOn(c.Reason, watchedCall ? C_RunWait : TMs(1200));
        T_MeterScript script = TestScript();
        ASSERT_TRUE(engine.StartScript(err, script));
        ASSERT_TRUE(harness.AwaitBlocked(C_RunWait));
        const auto deadline = std::chrono::steady_clock::now() + C_RunWait;
        while (watchedCall && log.LinesWith(L"!!! WD ").empty() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(TMs(10));
        if (watchedCall)
            harness.Release();
        ASSERT_TRUE(harness.AwaitEndScript(C_RunWait));
        ASSERT_TRUE(engine.GetScriptResult(err, script));
        EXPECT_TRUE(script.Result) << StrConvert_WStrToUtf8(script.ResultError.GetFrStr());

        const std::vector<std::wstring> lines = log.LinesWith(L"!!! WD ");
        ASSERT_EQ(lines.size(), c.Lines);
        if (c.Lines != 0) {
            const std::wstring& line = lines[0];
            EXPECT_EQ(line.rfind(L"[ERR]", 0), 0u) << StrConvert_WStrToUtf8(line);
            EXPECT_NE(line.find(watched), std::wstring::npos) << StrConvert_WStrToUtf8(line);
            ASSERT_GE(line.size(), c.Text.size());
            EXPECT_EQ(line.substr(line.size() - c.Text.size()), c.Text) << StrConvert_WStrToUtf8(line);
        }
    }
}
