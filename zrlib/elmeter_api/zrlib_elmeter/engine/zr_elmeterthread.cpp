/*
 * Runs meter scripts on a worker thread for a facade that calls in from another thread.
 * StartScript copies a script in, posts an order under MainMutex and wakes the worker; Execute
 * picks the order up, DoExecScript runs it, and GetScriptResult moves the result out. The state
 * goes Idle, Busy, ResultComplette, then Idle again, and each entry point checks it under
 * MainMutex before it touches the script or the connection record. A run calls the application
 * back at fixed points, opens either the meter wrapper's connection or a modem session chosen by
 * the script's number, runs the commands in order and closes whatever it opened. The modem
 * handlers are created on first use and kept for later runs.
 */
#include "engine/zr_elmeterthread.h"

#include <exception>
#include <stdexcept>
#include <utility>

#include "zr_elmeter_limits.h"
#include "transport/zr_exchstatistic.h"
#include "modem/zr_gsm_at_protocol.h"
#include "engine/zr_modem_exec.h"
#include "modem/zr_most_protocol.h"
#include "reference/zr_supportsys.h"

namespace Korvel::Elmeter {

using Korvel::System::E_ErrorCode;
using Korvel::System::Str_ToString_UInt;
using Korvel::System::TError;
using Korvel::System::TLog;
using Korvel::System::UnicodeString;

T_ElmeterThread::T_ElmeterThread(const S_InitParams& pInitParams) : InitParams(pInitParams)
{
    pvThreadName = L"T_ElmeterThread";
    if (InitParams.Informer == nullptr)
        throw std::runtime_error("MeterThread Init Error: Informer object not specified.");
    // The log exists only when a parent log is given, so every log helper and the watchdog check
    // it before use.
    if (InitParams.ParentLog != nullptr)
        Log = std::make_unique<TLog>(InitParams.ParentLog, L"Thr");
    TError err;
    // The wrapper is handed the log pointer even when it is null.
    const bool ok = MeterProtocol.Init(err, {Log.get(), InitParams.StatObject, InitParams.Informer});
    LogRes(L"T_ElmeterThread::T_ElmeterThread", ok, err);
    if (!ok)
        throw std::runtime_error("Error MeterProtocolWrapper init");
    // The state becomes Idle only after the wrapper has initialised; on any throw above it stays
    // NoInit.
    CurState = C_MetState_Idle;
}

T_ElmeterThread::~T_ElmeterThread()
{
    // Execute uses the members: the thread ends before any of them goes.
    StopAndWait();
    // The handlers are reset here, before the members go, so that their deletion can still be
    // written to the log.
    if (MostProtocol) {
        MostProtocol.reset();
        LogMes(L"Объект MOST удалён");
    }
    if (GSM_AT_Protocol) {
        GSM_AT_Protocol.reset();
        LogMes(L"Объект GSM_AT удалён");
    }
    LogMes(L"T_ElmeterThread::~T_ElmeterThread");
}

// ================= the facade's entry points =================

bool T_ElmeterThread::StartScript(TError& pErr, const T_MeterScript& pScript)
{
    try {
        {
            const TLock lock(MainMutex);
            // Any state but Idle refuses, including ResultComplette: a result that has not been
            // fetched blocks the next start.
            if (CurState != C_MetState_Idle) {
                pErr.Set_BadState(L"Поток счётчика находится в недопустимом состоянии для выполнения задания", L"");
                return false;
            }
            // Copied before the state changes: a copy that throws leaves the worker idle.
            WorkScript = pScript;
            CurState = C_MetState_Busy;
            CurCmdMtx = C_Cmd_ExecScript;
        }
        LogMes(L"Команда запуска скрипта взведена");
        Wake();
        return true;
    } catch (const std::exception& e) {
        pErr.Set_Exception(e, L"T_ElmeterThread::ExecScript_NT");
        return false;
    }
}

bool T_ElmeterThread::GetScriptResult(TError& pErr, T_MeterScript& pResult)
{
    try {
        const TLock lock(MainMutex);
        // Refused both while a run is busy and while the worker is idle with nothing to hand out.
        if (CurState != C_MetState_ResultComplette) {
            pErr.Set_BadState(L"Задание ещё выполняется", L"");
            return false;
        }
        // Moved, not copied: a profile's rows are the bulk of a result and nothing here reads them again.
        pResult = std::move(WorkScript);
        // Clear gives the script a known empty state, whatever the move left in it, before the
        // next start copies over it.
        WorkScript.Clear();
        CurState = C_MetState_Idle;
        return true;
    } catch (const std::exception& e) {
        pErr.Set_Exception(e, L"T_ElmeterThread::GetScriptResult");
        return false;
    }
}

bool T_ElmeterThread::SetConnectParams(TError& pErr, T_ConnectParams* pRecord, const T_ConnectParams& pParams)
{
    LogMes(L"T_ElmeterThread::SetConnectParams");
    bool ok = false;
    try {
        const TLock lock(MainMutex);
        if (pRecord == nullptr) {
            // A null record is refused before the state is checked; both refusals leave
            // ConnectParams and the wrapper unchanged.
            pErr.Set_CoderFool(L"Не задана запись параметров соединения", L"T_ElmeterThread::SetConnectParams");
        } else if (CurState != C_MetState_Idle) {
            pErr.Set_BadState(L"Поток работы с устройством занят", L"");
        } else {
            *pRecord = pParams;
            ConnectParams = pRecord;
            // Short-circuit: a record for a modem alone is never passed to the wrapper, and ok is
            // then true.
            ok = pRecord->IsMOSTOnly || MeterProtocol.SetConnectParams(pErr, pRecord);
            // This refreshes the cached text in every accepted case, so GetFrStr_ConnectString has
            // a current value when the next run makes it busy.
            pvConnectString = MeterProtocol.GetFrStr_ConnectString();
        }
    } catch (const std::exception& e) {
        pErr.Set_Exception(e, L"T_ElmeterThread::SetConnectParams");
        ok = false;
    }
    LogRes(L"T_ElmeterThread::SetConnectParams", ok, pErr);
    return ok;
}

bool T_ElmeterThread::GetStartInfo(T_MeterStartInfo& pResult)
{
    const TLock lock(MainMutex);
    // Short-circuit: while busy, the wrapper is not touched at all and the answer is false.
    return CurState != C_MetState_Busy && MeterProtocol.GetStartInfo(pResult);
}

UnicodeString T_ElmeterThread::GetFrStr_ConnectString()
{
    try {
        const TLock lock(MainMutex);
        // A busy run may hold the wrapper for a whole open.
        if (CurState != C_MetState_Busy)
            pvConnectString = MeterProtocol.GetFrStr_ConnectString();
        return pvConnectString;
    } catch (const std::exception& e) {
        // When an exception is thrown, the caller gets the exception's text in place of the
        // connection string.
        return Korvel::System::Str_ConvertToString(e.what());
    }
}

T_ElmeterThread::E_CurCmd T_ElmeterThread::Get_CurCmd()
{
    const TLock lock(MainMutex);
    return CurCmdMtx;
}

// ================= the thread =================

void T_ElmeterThread::Wake()
{
    {
        const std::lock_guard<std::mutex> lock(pvWakeMutex);
        // The flag is set under the same mutex that WaitForWork waits on, so a notify that arrives
        // between its check and its sleep is not lost. A flag that is set while the worker is
        // running makes its next wait return at once.
        pvWakeUp = true;
    }
    pvWake.notify_one();
}

void T_ElmeterThread::VM_WakeUp()
{
    // This is the base thread's hook, so a stop request also sets the flag and the loop can see
    // IsTerminated.
    Wake();
}

void T_ElmeterThread::WaitForWork()
{
    std::unique_lock<std::mutex> lock(pvWakeMutex);
    pvWake.wait(lock, [this] { return pvWakeUp; });
    // The flag is consumed, so each wake lets one loop pass through and no more.
    pvWakeUp = false;
}

void T_ElmeterThread::Execute()
{
    LogMes(L"Thread started");
    try {
        // The order is checked before the wait: a start posted before the thread first waits still
        // runs on the first pass.
        while (!IsTerminated()) {
            VM_OnLoopPass();
            if (Get_CurCmd() == C_Cmd_ExecScript) {
                LogMes(L"DoExecScript...");
                DoExecScript();
                LogMes(L"DoExecScript - finished. CurState: " + GetName_E_MeterObjectState(CurState));
            }
            WaitForWork();
        }
        // Finished is set only when the loop ends normally; an escaping exception gives
        // FinishedError with its text instead.
        CurState = C_MetState_Finished;
    } catch (const std::exception& e) {
        CurState = C_MetState_FinishedError;
        FinishedError.Set_Exception(e, L"T_ElmeterThread::Execute");
    }
    LogRes(L"Execute finish", CurState == C_MetState_Finished, FinishedError);
}

// ================= one run =================

void T_ElmeterThread::DoExecScript()
{
    TError err;
    LogMes(L"Starting script");
    bool ok = false;
    try {
        // The _NT step catches its own exceptions; this catch is for anything thrown outside its
        // try, such as in PrepareBeforeStart or the call-backs' surroundings.
        ok = DoExecScript_NT(err);
    } catch (const std::exception& e) {
        err.Set_Exception(e, L"DoExecScript");
        // The script must not come back looking successful.
        WorkScript.Result = false;
        WorkScript.ResultError = err;
    }
    // Before the result is offered: a script started the moment it is fetched has its own step name.
    ClearStepName();
    {
        // The order is cleared in the same step: a start right after the fetch is never dropped.
        const TLock lock(MainMutex);
        // The state and the order change together under the lock, so the facade never sees a
        // finished result with the order still pending.
        CurState = C_MetState_ResultComplette;
        CurCmdMtx = C_Cmd_None;
    }
    TError endErr;
    // The end call-back gets its own error object: its failure does not change the script's
    // result, which is already stored.
    BackFun(C_BFReason_EndScript, endErr);
    LogRes(L"Finish scrript", ok, err);
}

bool T_ElmeterThread::DoExecScript_NT(TError& pErr)
{
    // A failed start call-back does not skip preparation or CloseStep; it only keeps OpenStep from
    // running, because ok is false.
    bool ok = BackFun(C_BFReason_StartScript, pErr);
    WorkScript.PrepareBeforeStart();
    const int32_t number = WorkScript.CM_Number;
    bool opened = false;
    try {
        opened = ok && OpenStep(pErr, number);
        ok = opened && RunCommands(pErr);
    } catch (const std::exception& e) {
        // The run fails, but the session is still closed and the script summarised.
        pErr.Set_Exception(e, L"DoExecScript");
        ok = false;
    }
    // For example, if the open fails with a connect error: opened stays false, the summary is
    // CompleteError, CloseStep still runs, the finishing call-back and CalculateSummary follow,
    // and the summary is then set back to CompleteError.
    if (!opened) {
        WorkScript.Result = false;
        WorkScript.ResultError = pErr;
        WorkScript.ResultSummary = C_ResSum_CompleteError;
    }
    // The close runs on every path, even after a failed open, since the open may have partly
    // succeeded.
    CloseStep(number);
    // On a user cancel the finishing call-back and the summary calculation are skipped; the script
    // keeps whatever summary it had.
    if (pErr.GetLastCode() != Korvel::System::C_ERC_UserCancel) {
        BackFun(C_BFReason_Finishing, pErr);
        WorkScript.CalculateSummary();
        // Commands that never ran would read as "not started": a failed open is an error.
        if (!opened)
            WorkScript.ResultSummary = C_ResSum_CompleteError;
    }
    WorkScript.Result = ok;
    WorkScript.ResultError = pErr;
    return ok;
}

bool T_ElmeterThread::OpenStep(TError& pErr, int32_t pNumber)
{
    // The order is call-back, connection record, module number, and only then a connection; an
    // earlier failure leaves pErr set and nothing opened.
    if (!BackFun(C_BFReason_OpenConnect, pErr))
        return false;
    if (ConnectParams == nullptr) {
        pErr.Set_BadState(L"Не заданы параметры соединения", L"T_ElmeterThread::DoExecScript");
        return false;
    }
    if (!ConnectParams->SetCMNumber(pErr, pNumber))
        return false;
    if (IsModemSession(pNumber))
        return OpenModemSession(pErr, pNumber);
    return MeterProtocol.OpenConnect(pErr, true, WorkScript.CheckDeviceChanged);
}

bool T_ElmeterThread::RunCommands(TError& pErr)
{
    const unsigned count = WorkScript.GetCount();
    LogMes(L"Открытие соединения успешно. буду выполнять команды скрипта (" + Str_ToString_UInt(count) + L" шт)");
    // A command that fails is already recorded in itself by DoExecScript_ExecCmd, so pErr can be
    // cleared for the next one. For example, a data error on command 2 of 5 lets commands 3 to 5
    // run, and the run returns true; a time-out on command 2 returns false and commands 3 to 5
    // never run.
    for (unsigned i = 0; i < count; ++i) {
        T_ScriptCmdBase* cmd = WorkScript.GetItemOnIndex(i);
        const UnicodeString index = Str_ToString_UInt(i);
        LogMes(L"Команда [" + index + L"]: " + cmd->GetFrStr_TagName());
        const bool ok = DoExecScript_ExecCmd(pErr, cmd);
        LogRes(L"Команда [" + index + L"] - Результат", ok, pErr);
        if (ok)
            continue;
        if (IsScriptEndingError(pErr.GetLastCode()))
            return false;
        pErr.Clear();
    }
    return true;
}

bool T_ElmeterThread::DoExecScript_ExecCmd(TError& pErr, T_ScriptCmdBase* pCmd)
{
    // The old result is cleared first, so a command that fails early does not show a value from an
    // earlier run.
    pCmd->ClearResult();
    const int32_t number = WorkScript.CM_Number;
    // This takes the same choice as OpenStep, so each command goes to the session that was opened
    // for it.
    const bool ok = IsModemSession(number)
                        ? ModemExec_ScriptCmd(pErr, number, MostProtocol.get(), GSM_AT_Protocol.get(), pCmd, Log.get())
                        : VM_ExecMeterCmd(pErr, pCmd);
    if (ok) {
        pCmd->ExecuteTime.SetNow();
    } else {
        pCmd->Result = false;
        pCmd->ResultError = pErr;
    }
    return ok;
}

bool T_ElmeterThread::VM_ExecMeterCmd(TError& pErr, T_ScriptCmdBase* pCmd)
{
    return MeterProtocol.ExecScriptCmd(pErr, pCmd);
}

void T_ElmeterThread::CloseStep(int32_t pNumber)
{
    // A modem number closes only that modem's handler, and the meter wrapper is never closed for
    // it.
    if (IsModemSession(pNumber)) {
        CloseModemSession(pNumber);
        return;
    }
    TError err;
    const bool ok = MeterProtocol.CloseConnect(err, true);
    LogRes(L"Закрытие соединения", ok, err);
}

void T_ElmeterThread::ClearStepName()
{
    // With no statistics object there is no step name to clear and no watchdog to arm.
    if (InitParams.StatObject == nullptr)
        return;
    TError err;
    const uint64_t watchdog = ArmWatchdog(C_BFReason_ProgressScript);
    InitParams.StatObject->ChangeStepName(err, UnicodeString());
    DropWatchdog(watchdog);
}

bool T_ElmeterThread::IsModemSession(int32_t pNumber)
{
    // Every other number, any number at all, goes through the meter wrapper.
    return pNumber == T_MeterScript::C_CM_MOST || pNumber == T_MeterScript::C_CM_AT;
}

bool T_ElmeterThread::OpenModemSession(TError& pErr, int32_t pNumber)
{
    if (pNumber == T_MeterScript::C_CM_MOST) {
        if (!MostProtocol && !CreateMostProtocol(pErr))
            return false;
        // Both handlers take the record's time-outs; only the AT handler is given the password.
        ZR4_MOST_Protocol::S_ConnectParams params;
        params.Addr = ConnectParams->MOST_IPAddr;
        params.Port = ConnectParams->MOST_IPPort;
        params.TimeOutRead = ConnectParams->TimeOutRead;
        params.TimeOutConnect = ConnectParams->TimeOutConnect;
        return MostProtocol->OpenConnect(pErr, params);
    }
    if (!GSM_AT_Protocol && !CreateGSM_AT_Protocol(pErr))
        return false;
    T_GSM_AT_Protocol::S_ConnectParams params;
    params.Addr = ConnectParams->MOST_IPAddr;
    params.Port = ConnectParams->MOST_IPPort;
    params.TimeOutRead = ConnectParams->TimeOutRead;
    params.TimeOutConnect = ConnectParams->TimeOutConnect;
    params.Password = ConnectParams->AutPassword;
    return GSM_AT_Protocol->OpenConnect(pErr, params);
}

// A handler that does not initialise is not kept: the next script of its number tries anew.
bool T_ElmeterThread::CreateMostProtocol(TError& pErr)
{
    try {
        // The handler is built in a local, so a failed Init or a throw leaves the member empty,
        // and the next modem run tries again.
        auto most = std::make_unique<ZR4_MOST_Protocol>();
        ZR4_MOST_Protocol::S_InitParams init;
        init.ModemIsServer = true;
        init.ParentLog = Log.get();
        init.StatObject = InitParams.StatObject;
        init.Informer = InitParams.Informer;
        if (!most->Init(pErr, init))
            return false;
        MostProtocol = std::move(most);
        return true;
    } catch (const std::exception& e) {
        pErr.Set_Exception(e, L"Исключение при создании объекта протокола MOST");
        return false;
    }
}

bool T_ElmeterThread::CreateGSM_AT_Protocol(TError& pErr)
{
    try {
        auto at = std::make_unique<T_GSM_AT_Protocol>();
        T_GSM_AT_Protocol::S_InitParams init;
        init.ParentLog = Log.get();
        init.StatObject = InitParams.StatObject;
        init.Informer = InitParams.Informer;
        if (!at->Init(pErr, init))
            return false;
        GSM_AT_Protocol = std::move(at);
        return true;
    } catch (const std::exception& e) {
        pErr.Set_Exception(e, L"Исключение при создании объекта протокола GSM_AT");
        return false;
    }
}

void T_ElmeterThread::CloseModemSession(int32_t pNumber)
{
    TError err;
    bool ok = true;
    // With no handler for the number, nothing was opened and nothing is logged.
    if (pNumber == T_MeterScript::C_CM_MOST && MostProtocol)
        ok = MostProtocol->CloseConnect(err);
    else if (pNumber == T_MeterScript::C_CM_AT && GSM_AT_Protocol)
        ok = GSM_AT_Protocol->CloseConnect(err);
    else
        return;
    LogRes(L"Закрытие соединения с модемом", ok, err);
}

bool T_ElmeterThread::IsScriptEndingError(E_ErrorCode pCode)
{
    using namespace Korvel::System;
    // A failed command with any of these codes ends the script; every other code lets the next
    // command run.
    switch (pCode) {
    case C_ERC_Password:
    case C_ERC_UserCancel:
    case C_ERC_DeviceChange:
    case C_ERC_Connect:
    case C_ERC_Send:
    case C_ERC_Recieve:
    case C_ERC_DeviceNotSupp:
    case C_ERC_UnknownDevice:
    case C_ERC_DeviceTypeWrong:
    case C_ERC_CommonRead:
    case C_ERC_CommonWrite:
    case C_ERC_CommonOpen:
    case C_ERC_TimeOut:
    case C_ERC_Exchange:
        return true;
    default:
        return false;
    }
}

// ================= call-backs =================

bool T_ElmeterThread::BackFun(E_BackFunReason pReason, TError& pErr)
{
    const uint64_t watchdog = ArmWatchdog(pReason);
    bool ok = true;
    // With no statistics object the call-back counts as a success and pErr is untouched.
    if (InitParams.StatObject != nullptr) {
        try {
            // An exception from the application is turned into a failed call-back, so it never
            // escapes into the run.
            ok = InitParams.StatObject->CallBackFun(pErr, pReason);
        } catch (const std::exception& e) {
            ok = false;
            pErr.Set_Exception(e, L"Исключение при вызове Back-функции");
            LogErr(L"Обработанное исключение на обратной функции!");
        }
    }
    DropWatchdog(watchdog);
    return ok;
}

// The cancel poll comes many times a second from the transports and is answered from a flag: no watchdog.
uint64_t T_ElmeterThread::ArmWatchdog(E_BackFunReason pReason)
{
    // 0 stands for no watchdog armed, which DropWatchdog then ignores; the same holds when there
    // is no log.
    if (!Log || pReason == C_BFReason_CheckCancel)
        return 0;
    // If the call-back has not returned within C_Engine_CallBackWatchdogMs, the log gets this
    // message.
    return Log->ErrDelay(L"Зависание обратной функции!", C_Engine_CallBackWatchdogMs);
}

void T_ElmeterThread::DropWatchdog(uint64_t pId)
{
    if (Log && pId != 0)
        Log->ErrDelayDrop(pId);
}

// ================= log =================

void T_ElmeterThread::LogMes(const UnicodeString& pStr) const
{
    if (Log)
        Log->Mes(pStr);
}

void T_ElmeterThread::LogErr(const UnicodeString& pStr) const
{
    if (Log)
        Log->Err(pStr);
}

void T_ElmeterThread::LogRes(const UnicodeString& pStr, bool pResult, const TError& pErr) const
{
    // The error text is formatted only on failure, so a success never reads pErr.
    if (!Log)
        return;
    if (pResult)
        Log->Mes(pStr + L" - OK");
    else
        Log->Err(pStr + L" - Ошибка '" + pErr.GetFrStr() + L"'");
}

} // namespace Korvel::Elmeter
