// The meter engine's facade: what each state refuses and with which text, and whole runs against the DLMS
// test meter over TCP on 127.0.0.1 (the call-back's reasons, a refused start, failed opens, two devices
// in turn on one engine).

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "engine_test_util.h"

using namespace engine_test;

namespace {

class Elmeter : public ::testing::Test {
protected:
    T_LiveLog Log;
    Korvel::System::Test::TTempFolder Folder;
    T_EngineHarness Harness;
    std::unique_ptr<TElmeter> Engine = std::make_unique<TElmeter>();
    TError Err;

    void Init()
    {
        ASSERT_TRUE(Engine->Init(Err, EngineParams(Log.Master, Folder, Harness)))
            << StrConvert_WStrToUtf8(Err.GetFrStr());
    }
    void Connect(const T_ConnectParams& pParams)
    {
        ASSERT_TRUE(Engine->SetConnectParams(Err, pParams)) << StrConvert_WStrToUtf8(Err.GetFrStr());
    }
    // Runs pScript to its end and fetches the executed copy into it.
    void Run(T_MeterScript& pScript)
    {
        ASSERT_TRUE(Engine->StartScript(Err, pScript)) << StrConvert_WStrToUtf8(Err.GetFrStr());
        ASSERT_TRUE(Harness.AwaitEndScript(C_RunWait));
        ASSERT_TRUE(Engine->GetScriptResult(Err, pScript)) << StrConvert_WStrToUtf8(Err.GetFrStr());
    }
};

// The call was refused with an error of this code, text and details; the error is cleared for the next call.
::testing::AssertionResult Refused(bool pOk, TError& pErr, E_ErrorCode pCode, const std::wstring& pText,
                                   const std::wstring& pDetails = L"")
{
    const TError err = pErr;
    pErr.Clear();
    if (pOk)
        return ::testing::AssertionFailure() << "accepted";
    ::testing::AssertionResult same = ErrorIs(err, pCode, pText);
    if (!same)
        return same;
    if (err.GetLastItem()->MesDetails != pDetails)
        return ::testing::AssertionFailure() << "details '" << StrConvert_WStrToUtf8(err.GetLastItem()->MesDetails)
                                             << "'";
    return ::testing::AssertionSuccess();
}

std::size_t Position(const std::vector<E_BackFunReason>& pReasons, E_BackFunReason pReason, std::size_t pFrom = 0)
{
    const auto it = std::find(pReasons.begin() + static_cast<std::ptrdiff_t>(std::min(pFrom, pReasons.size())),
                              pReasons.end(), pReason);
    return static_cast<std::size_t>(it - pReasons.begin());
}

} // namespace

// Every state of the engine and what it refuses, in the order a GUI meets them.
TEST_F(Elmeter, RefusesWhatItsStateDoesNotAllowWithTheTextOfThatState)
{
    const E_ErrorCode state = Korvel::System::C_ERC_ObjectState;
    T_TcpMeter meterA;
    T_TcpMeter meterB;
    T_MeterScript script = TestScript();
    T_MeterScript result;

    // Constructed.
    EXPECT_EQ(Engine->GetState(), C_MetState_NoInit);
    EXPECT_EQ(Engine->GetFrStr_StateName(), L"Не инициализирован");
    EXPECT_TRUE(Refused(Engine->StartScript(Err, script), Err, state, L"Объект TElmeter не инициализирован",
                        L"TElmeter::ExecScript"));
    EXPECT_TRUE(Refused(Engine->GetScriptResult(Err, result), Err, state, L"Объект TElmeter не инициализирован",
                        L"TElmeter::GetScriptResult"));
    EXPECT_TRUE(Refused(Engine->SetConnectParams(Err, meterA.Params()), Err, state,
                        L"Объект TElmeter не инициализирован", L"TElmeter::SetConnectParams "));
    EXPECT_EQ(Engine->Informer(), nullptr);
    TSPS_MeterMainInfo main;
    EXPECT_TRUE(Refused(Engine->GetInfo_CurMeterMain(Err, main), Err, state,
                        L"Объект либо не инициализирован либо находится в стадии уничтожения", L"Elmeter"));

    // A log of the parent's without a parent; then the right parameters; then once more.
    TElmeter::S_InitParams params = EngineParams(Log.Master, Folder, Harness);
    params.ParentLog = nullptr;
    EXPECT_TRUE(Refused(Engine->Init(Err, params), Err, Korvel::System::C_ERC_CoderFool,
                        L"Для указанного режима ЛОГа требуется родительский объект", L"TElmeter::InitLog"));
    EXPECT_EQ(Engine->GetState(), C_MetState_NoInit);
    Init();
    EXPECT_EQ(Engine->GetState(), C_MetState_Idle);
    EXPECT_EQ(Engine->GetFrStr_StateName(), L"Ожидает команды");
    EXPECT_NE(Engine->Informer(), nullptr);
    EXPECT_TRUE(Refused(Engine->Init(Err, EngineParams(Log.Master, Folder, Harness)), Err, state, L""));

    // Idle: nothing to fetch.
    EXPECT_TRUE(Refused(Engine->GetScriptResult(Err, result), Err, state, L"Задание ещё выполняется"));

    // Busy: the worker is held in its first call-back.
    Connect(meterA.Params());
    Harness.BlockOn(C_BFReason_StartScript, C_RunWait);
    ASSERT_TRUE(Engine->StartScript(Err, script));
    ASSERT_TRUE(Harness.AwaitBlocked(C_RunWait));
    EXPECT_EQ(Engine->GetState(), C_MetState_Busy);
    EXPECT_EQ(Engine->GetFrStr_StateName(), L"Занят выполнением сценария");
    EXPECT_TRUE(Refused(Engine->StartScript(Err, script), Err, state, L"Объект счётчика занят выполнением скрипта",
                        L"TElmeter::ExecScript"));
    EXPECT_TRUE(Refused(Engine->GetScriptResult(Err, result), Err, state,
                        L"Объект счётчика занят выполнением скрипта", L"TElmeter::GetScriptResult"));
    EXPECT_TRUE(Refused(Engine->SetConnectParams(Err, meterB.Params()), Err, state,
                        L"Объект счётчика занят выполнением скрипта", L"TElmeter::SetConnectParams "));
    T_MeterStartInfo info;
    EXPECT_FALSE(Engine->GetStartInfo(info));
    Harness.Release();

    // The result waits.
    ASSERT_TRUE(Harness.AwaitEndScript(C_RunWait));
    EXPECT_EQ(Engine->GetState(), C_MetState_ResultComplette);
    EXPECT_EQ(Engine->GetFrStr_StateName(), L"Результаты скрипта готовы");
    EXPECT_TRUE(Refused(Engine->StartScript(Err, script), Err, state,
                        L"Поток счётчика находится в недопустимом состоянии для выполнения задания"));
    EXPECT_TRUE(Refused(Engine->SetConnectParams(Err, meterB.Params()), Err, state,
                        L"Поток работы с устройством занят"));

    // Fetched once, then nothing is left.
    ASSERT_TRUE(Engine->GetScriptResult(Err, result));
    EXPECT_TRUE(result.Result);
    EXPECT_EQ(Engine->GetState(), C_MetState_Idle);
    EXPECT_TRUE(Refused(Engine->GetScriptResult(Err, result), Err, state, L"Задание ещё выполняется"));

    // The refused parameters changed nothing: the next run goes to the first meter again.
    Run(script);
    EXPECT_TRUE(script.Result) << StrConvert_WStrToUtf8(script.ResultError.GetFrStr());
    EXPECT_TRUE(meterB.Meter.Exchange().empty());
    const std::vector<std::string> exchange = meterA.Meter.Exchange();
    EXPECT_EQ(std::count(exchange.begin(), exchange.end(), "AARQ"), 2);
}

// One run: the start on the caller, then from the worker StartScript, OpenConnect, progress, Finishing and
// EndScript last; the script comes back executed and the meter saw the whole session.
TEST_F(Elmeter, RunsAScriptAgainstTheTestMeterReportingEachStep)
{
    T_TcpMeter meter;
    Init();
    Connect(meter.Params());
    T_MeterScript script = TestScript(2);
    script.GetItemOnIndex(1)->ContextID = 42;
    Run(script);

    EXPECT_TRUE(script.Result) << StrConvert_WStrToUtf8(script.ResultError.GetFrStr());
    EXPECT_FALSE(script.ResultError.IsError());
    EXPECT_EQ(script.ResultSummary, C_ResSum_CompleteSuccess);
    ASSERT_EQ(script.GetCount(), 2u);
    EXPECT_EQ(script.GetItemOnIndex(1)->ContextID, 42);
    for (unsigned i = 0; i < script.GetCount(); ++i)
        EXPECT_EQ(script.GetItemOnIndex(i)->ResultSummary, C_ResSum_CompleteSuccess);

    const std::vector<T_EngineHarness::S_Call> calls = Harness.Calls();
    ASSERT_FALSE(calls.empty());
    // Only the start's step name is reported on the caller.
    EXPECT_EQ(calls.front().Reason, C_BFReason_ProgressScript);
    EXPECT_EQ(calls.front().Thread, std::this_thread::get_id());
    for (std::size_t i = 1; i < calls.size(); ++i)
        EXPECT_NE(calls[i].Thread, std::this_thread::get_id()) << "call " << i;

    std::vector<E_BackFunReason> reasons = Harness.ScriptReasons();
    reasons.erase(reasons.begin());
    ASSERT_GE(reasons.size(), 5u);
    EXPECT_EQ(reasons[0], C_BFReason_StartScript);
    EXPECT_EQ(reasons[1], C_BFReason_OpenConnect);
    const std::size_t progress = Position(reasons, C_BFReason_ProgressScript, 2);
    const std::size_t finishing = Position(reasons, C_BFReason_Finishing, progress);
    EXPECT_LT(finishing, reasons.size());
    EXPECT_EQ(reasons.back(), C_BFReason_EndScript);
    for (const E_BackFunReason once : {C_BFReason_StartScript, C_BFReason_OpenConnect, C_BFReason_Finishing,
                                       C_BFReason_EndScript})
        EXPECT_EQ(Harness.Count(once), 1u) << once;
    EXPECT_GT(Harness.Count(C_BFReason_ProgressTransport), 0u);
    EXPECT_GT(Harness.Count(C_BFReason_CheckCancel), 0u);

    const std::vector<std::string> exchange = meter.Meter.Exchange();
    ASSERT_GE(exchange.size(), 3u);
    EXPECT_EQ(exchange[2], "AARQ");
    EXPECT_EQ(exchange.back(), "DISC");
    T_MeterStartInfo info;
    ASSERT_TRUE(Engine->GetStartInfo(info));
    EXPECT_EQ(info.Serial.Value, L"0044123456");
    EXPECT_FALSE(Engine->GetFrStr_ConnectString().empty());
    T_MeterExchangeStatistic::T_StatElementCommon common;
    ASSERT_TRUE(Engine->CurStat.GetCurStatCommon(common));
    EXPECT_GT(common.BytesReceiveCurrent, 0u);
    EXPECT_TRUE(common.CurOper.empty());
}

// A "stop" to the first call-back: nothing is opened, the close step still runs, no Finishing, and the
// script comes back failed with the cancel.
TEST_F(Elmeter, AStopToTheStartEndsTheRunWithoutOpening)
{
    T_TcpMeter meter;
    Init();
    Connect(meter.Params());
    Harness.AnswerFalseTo(C_BFReason_StartScript);
    T_MeterScript script = TestScript();
    Run(script);

    EXPECT_FALSE(script.Result);
    EXPECT_EQ(script.ResultError.GetLastCode(), Korvel::System::C_ERC_UserCancel);
    EXPECT_EQ(script.ResultSummary, C_ResSum_CompleteError);
    EXPECT_EQ(script.GetItemOnIndex(0)->ResultSummary, C_ResSum_NotStarted);
    EXPECT_EQ(Harness.Count(C_BFReason_OpenConnect), 0u);
    EXPECT_EQ(Harness.Count(C_BFReason_Finishing), 0u);
    EXPECT_EQ(Harness.ScriptReasons().back(), C_BFReason_EndScript);
    EXPECT_TRUE(meter.Meter.Exchange().empty());
    EXPECT_EQ(Log.LinesWith(L"Thr: Закрытие соединения").size(), 1u);
}

// An open that fails leaves every command unexecuted and the script an error ("Ошибка"), after Finishing.
TEST_F(Elmeter, AFailedOpenMakesTheScriptAnError)
{
    struct S_Case {
        const char* Name;
        int32_t Number;
        bool Refusing; // the peer refuses the connection; else the test meter serves
        bool NoParams; // no connection parameters were ever given
        E_ErrorCode Code;    // C_ERC_NoError: any error
        const wchar_t* Text; // null: any text
    };
    const S_Case cases[] = {
        {"module number 16", 16, false, false, Korvel::System::C_ERC_InvalidData,
         L"Неправильный номер коммуникационного модуля"},
        {"refused connection", T_MeterScript::C_CM_Meter, true, false, Korvel::System::C_ERC_NoError, nullptr},
        {"modem without an address", T_MeterScript::C_CM_MOST, false, false, Korvel::System::C_ERC_NoError, nullptr},
        {"no connection parameters", T_MeterScript::C_CM_Meter, false, true, Korvel::System::C_ERC_ObjectState,
         L"Не заданы параметры соединения"},
    };
    for (const S_Case& c : cases) {
        SCOPED_TRACE(c.Name);
        T_TcpMeter meter;
        std::unique_ptr<T_TcpPeer> refusing = c.Refusing ? T_TcpPeer::Refusing() : nullptr;
        Engine = std::make_unique<TElmeter>();
        Harness.Clear();
        Init();
        if (!c.NoParams)
            Connect(refusing ? T_TcpMeter::TcpParams(refusing->Port()) : meter.Params());
        T_MeterScript script = TestScript(1, c.Number);
        Run(script);

        EXPECT_FALSE(script.Result);
        EXPECT_EQ(script.ResultSummary, C_ResSum_CompleteError);
        EXPECT_EQ(script.GetFrStr_ResultSummary(), L"Ошибка");
        EXPECT_EQ(script.GetItemOnIndex(0)->ResultSummary, C_ResSum_NotStarted);
        EXPECT_EQ(Harness.Count(C_BFReason_Finishing), 1u);
        if (c.Text != nullptr)
            EXPECT_TRUE(ErrorIs(script.ResultError, c.Code, c.Text));
        else
            EXPECT_TRUE(script.ResultError.IsError());
        EXPECT_TRUE(meter.Meter.Exchange().empty());
    }
}

// One engine, two devices in turn: the start information and the model follow the device now connected;
// the device check of a script notices the change once.
TEST_F(Elmeter, TwoMetersInTurnEachGetTheirOwnModelSignature)
{
    const std::string ldnB = "ZRCOVRA3010044777777";
    T_TcpMeter meterA;
    T_TcpMeter meterB(IdentificationOf("0044777777", ldnB));
    Init();

    Connect(meterA.Params());
    T_MeterScript script = TestScript();
    Run(script);
    ASSERT_TRUE(script.Result) << StrConvert_WStrToUtf8(script.ResultError.GetFrStr());
    T_MeterStartInfo infoA;
    ASSERT_TRUE(Engine->GetStartInfo(infoA));

    Connect(meterB.Params());
    T_MeterStartInfo cleared;
    EXPECT_FALSE(Engine->GetStartInfo(cleared)); // new parameters forget the last device
    Run(script);
    EXPECT_FALSE(script.Result);
    EXPECT_EQ(script.ResultError.GetLastCode(), Korvel::System::C_ERC_DeviceChange);
    T_MeterStartInfo infoB;
    ASSERT_TRUE(Engine->GetStartInfo(infoB));
    EXPECT_EQ(infoB.Serial.Value, L"0044777777");
    EXPECT_NE(infoB.GetModelSign(), infoA.GetModelSign());
    EXPECT_NE(infoB.GetModelSign().find(StrConvert_Utf8ToWStr(ldnB.substr(3))), std::wstring::npos)
        << StrConvert_WStrToUtf8(infoB.GetModelSign());
    TSupportSys::S_CurModel model;
    ASSERT_TRUE(Engine->Informer()->Get_CurModel(model));
    EXPECT_EQ(model.Sign, infoB.GetModelSign());

    // The same device again passes the check.
    Run(script);
    EXPECT_TRUE(script.Result) << StrConvert_WStrToUtf8(script.ResultError.GetFrStr());
}

// Every log mode runs scripts; the engine's own file log gets the engine's lines.
TEST_F(Elmeter, RunsWithEveryLogMode)
{
    using E_LogMode = TElmeter::S_InitParams::E_LogMode;
    for (const E_LogMode mode : {TElmeter::S_InitParams::C_LM_LocalFile, TElmeter::S_InitParams::C_LM_LocalMemo,
                                 TElmeter::S_InitParams::C_LM_LogDisabled}) {
        SCOPED_TRACE(mode);
        Korvel::System::Test::TTempFolder logDir;
        TElmeter::S_InitParams params = EngineParams(Log.Master, Folder, Harness);
        params.LogMode = mode;
        params.ParentLog = nullptr;
        params.LogPath = logDir.W();
        params.LogPrefix.clear();
        Engine = std::make_unique<TElmeter>();
        Harness.Clear();
        ASSERT_TRUE(Engine->Init(Err, params)) << StrConvert_WStrToUtf8(Err.GetFrStr());
        T_MeterScript script = TestScript(1, 16);
        Run(script);
        EXPECT_FALSE(script.Result);
        Engine.reset();
        const bool hasFiles =
            std::filesystem::directory_iterator(logDir.Path()) != std::filesystem::directory_iterator();
        EXPECT_EQ(hasFiles, mode == TElmeter::S_InitParams::C_LM_LocalFile);
    }
}
