// Modem sessions where threads meet: an engine destroyed while its MOST session waits on a silent modem, and
// a MOST and an AT-command engine working side by side. These also run under ThreadSanitizer.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "at_modem_emulator.h"
#include "engine_test_util.h"
#include "most_modem_emulator.h"

using namespace engine_test;

namespace {

T_ConnectParams ModemParams(uint16_t pPort, uint32_t pTimeOutRead)
{
    T_ConnectParams params;
    params.IsMOSTOnly = true;
    params.MOST_IPAddr = "127.0.0.1";
    params.MOST_IPPort = pPort;
    params.TimeOutRead = pTimeOutRead;
    params.TimeOutConnect = C_WideTimeOutMs;
    params.AutPassword = L"Zq9#Lm";
    return params;
}

// One engine on the test's log with its own call-back.
struct T_ModemEngine {
    Korvel::System::Test::TTempFolder Folder;
    T_EngineHarness Harness;
    std::unique_ptr<TElmeter> Engine = std::make_unique<TElmeter>();
    TError Err;

    bool Start(TLog& pLog, const T_ConnectParams& pParams, const T_MeterScript& pScript)
    {
        return Engine->Init(Err, EngineParams(pLog, Folder, Harness)) && Engine->SetConnectParams(Err, pParams) &&
               Engine->StartScript(Err, pScript);
    }
};

T_MeterScript ScriptOf(int32_t pNumber, E_ScriptCmdTag pTag)
{
    T_MeterScript script(pNumber);
    script.AddNewItem(pTag);
    return script;
}

} // namespace

// The destructor does not wait out the modem's silence: the read ends at the next cancel poll, the session
// is closed and the handler deleted with the worker.
TEST(ModemConcurrency, DestroyingAnEngineMidMostReadClosesAndDeletesTheHandler)
{
    T_MostModemEmulator::S_Settings settings = T_MostModemEmulator::FullModem();
    settings.SilentFrom = 0;
    T_MostModemEmulator modem(settings);
    const std::unique_ptr<T_TcpPeer> peer = modem.Listen();
    T_LiveLog log;
    T_ModemEngine rig;
    const T_ConnectParams params = ModemParams(peer->Port(), 10000);
    ASSERT_TRUE(rig.Start(log.Master, params, ScriptOf(T_MeterScript::C_CM_MOST, C_SCTag_MOST_Get)));
    // The switch, the session's confirmation and the first server command came; its answer never will.
    const auto until = std::chrono::steady_clock::now() + C_RunWait;
    while (modem.Requests().size() < 3 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(TMs(5));
    ASSERT_EQ(modem.Requests().size(), 3u);

    const auto start = std::chrono::steady_clock::now();
    rig.Engine.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, TMs(params.TimeOutRead / 2));
    EXPECT_TRUE(modem.WaitEnded(1)) << "the session was closed";
    EXPECT_EQ(log.LinesWith(L"Thr: Объект MOST удалён").size(), 1u);
}

TEST(ModemConcurrency, AMostAndAnAtEngineWorkSideBySide)
{
    T_MostModemEmulator most(T_MostModemEmulator::FullModem());
    const std::unique_ptr<T_TcpPeer> mostPeer = most.Listen();
    T_AtModemEmulator at({});
    const std::unique_ptr<T_TcpPeer> atPeer = at.Listen();
    T_LiveLog log;
    T_ModemEngine first;
    T_ModemEngine second;
    ASSERT_TRUE(first.Start(log.Master, ModemParams(mostPeer->Port(), C_WideTimeOutMs),
                            ScriptOf(T_MeterScript::C_CM_MOST, C_SCTag_MOST_Get)));
    ASSERT_TRUE(second.Start(log.Master, ModemParams(atPeer->Port(), C_WideTimeOutMs),
                             ScriptOf(T_MeterScript::C_CM_AT, C_SCTag_GSM_AT_Get)));
    for (T_ModemEngine* rig : {&first, &second}) {
        ASSERT_TRUE(rig->Harness.AwaitEndScript(C_RunWait));
        T_MeterScript result;
        ASSERT_TRUE(rig->Engine->GetScriptResult(rig->Err, result));
        EXPECT_TRUE(result.Result) << StrConvert_WStrToUtf8(result.ResultError.GetFrStr());
        EXPECT_EQ(result.ResultSummary, C_ResSum_CompleteSuccess);
    }
}
