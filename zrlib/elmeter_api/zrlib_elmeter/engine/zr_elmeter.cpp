/*
 * Runs the engine's life cycle on the caller's thread. Init builds the log, then the reference
 * data, then the worker, and passes the worker raw pointers to the log, the statistics and the
 * reference data. The destructor clears IsNoDeleting, which makes RelayBackFun answer "stop",
 * joins the worker, and only then frees those objects. Every later call first checks IsNoDeleting,
 * FlagInit and the worker's busy state, and hands the real work to T_ElmeterThread. Each operation
 * catches std::exception into pErr and logs its outcome through LogRes.
 */
#include "engine/zr_elmeter.h"

#include <exception>

#include "zr_elmeter_limits.h"
#include "engine/zr_elmeterthread.h"

namespace Korvel::Elmeter {

using Korvel::System::TError;
using Korvel::System::TLog;
using Korvel::System::UnicodeString;

namespace {

// The size argument of a log kept in memory.
constexpr unsigned C_Elmeter_MemoLogSize = 2048;

} // namespace

// Created here so that Init can call pvInformer->Init without a null check. Informer() still hides
// it until FlagInit is set.
TElmeter::TElmeter() : pvInformer(std::make_unique<TSupportSys>()) {}

TElmeter::~TElmeter()
{
    // First: from here every call-back answers "stop", so a running script ends at its next cancel poll.
    IsNoDeleting = false;
    LogMes(L"TElmeter::~TElmeter");
    if (MeterThread) {
        // The pointer stays until the join: a call-back may still read the state through it.
        MeterThread->StopAndWait();
        LogMes(L"~TElmeter: delete thread");
        MeterThread.reset();
    }
    // Freed only after the join, because the worker was given raw pointers to the reference data
    // and the log in InitThread.
    pvInformer.reset();
    // The log goes last: the reference data was handed Log.get() as its main log, and LogMes above
    // still writes into it.
    Log.reset();
}

bool TElmeter::RelayBackFun(E_BackFunReason pReason, void* pSelf, void*)
{
    const TElmeter* self = static_cast<const TElmeter*>(pSelf);
    // pSelf is the this that Init registered. Once the destructor has started, every reason is
    // answered false, whatever the application would say.
    if (!self->IsNoDeleting)
        return false;
    const S_InitParams& params = self->InitParams;
    // With no application call-back every question is answered true, so a run is never cancelled.
    return params.BackFun == nullptr || params.BackFun(pReason, params.BackFunMainParam, params.BackFunExtParam);
}

// ================= initialisation =================

bool TElmeter::Init(TError& pErr, const S_InitParams& pInitParams)
{
    // After destruction has begun this refuses without touching pErr; the other entry points do
    // the same.
    if (!IsNoDeleting)
        return false;
    if (FlagInit) {
        pErr.Set(Korvel::System::C_ERC_ObjectState, UnicodeString(), UnicodeString());
        return false;
    }
    bool ok = false;
    try {
        // FlagInit is set only on full success, so a failed Init may be called again. The copy and
        // the prefix default are then repeated, while InitLog and InitThread reuse what already
        // exists.
        InitParams = pInitParams;
        if (InitParams.LogPrefix.empty())
            InitParams.LogPrefix = L"Meter";
        // Set before the worker exists: the statistics read their call-back without a lock afterwards.
        CurStat.SetBackFun(&TElmeter::RelayBackFun, this, nullptr);
        // The order matters: the reference data gets Log.get(), and the worker gets both the log
        // and the reference data.
        ok = InitLog(pErr);
        if (ok) {
            TSupportSys::T_InitParams informer;
            informer.FileName_SupportSetSP = InitParams.LocalSupportSetFileName;
            informer.PathToLocalDB = InitParams.InformerPath;
            informer.MainLog = Log.get();
            informer.LogSupportSetSP = InitParams.SupportSetSP_OutDebugLog;
            ok = pvInformer->Init(pErr, informer);
            LogRes(L"Инициализация информера", ok, pErr);
        }
        if (ok) {
            ok = InitThread(pErr);
            LogRes(L"Инициализация потока обработки", ok, pErr);
        }
    } catch (const std::exception& e) {
        pErr.Set_Exception(e, L"TElmeter::Init");
        ok = false;
    }
    // Set only here, at the end, so CheckInit refuses every operation until the whole chain has
    // succeeded.
    FlagInit = ok;
    LogRes(L"TElmeter::Init", ok, pErr);
    return ok;
}

bool TElmeter::InitLog(TError& pErr)
{
    // A retry after a failed Init keeps the log the reference data already writes into.
    if (Log)
        return true;
    switch (InitParams.LogMode) {
    case S_InitParams::C_LM_Parent:
        if (InitParams.ParentLog == nullptr) {
            pErr.Set_CoderFool(L"Для указанного режима ЛОГа требуется родительский объект", L"TElmeter::InitLog");
            return false;
        }
        Log = std::make_unique<TLog>(InitParams.ParentLog, InitParams.LogPrefix);
        return true;
    case S_InitParams::C_LM_LocalFile:
        // The prefix is passed twice: once as the file prefix and once as the message prefix.
        Log = std::make_unique<TLog>(InitParams.LogPath, InitParams.LogPrefix, InitParams.LogPrefix);
        return true;
    case S_InitParams::C_LM_LocalMemo:
        Log = std::make_unique<TLog>(C_Elmeter_MemoLogSize, InitParams.LogPrefix);
        return true;
    case S_InitParams::C_LM_LogDisabled:
        // Log stays null. LogMes and LogRes then do nothing, the reference data gets a null main
        // log, and ReportStart sets no watchdog.
        return true;
    }
    // Reached only for a LogMode value outside the four enumerators.
    pErr.Set_InvalidData(L"Неизвестный режим ЛОГа", L"TElmeter::InitLog");
    return false;
}

bool TElmeter::InitThread(TError& pErr)
{
    if (!MeterThread) {
        try {
            // The log pointer is null in C_LM_LogDisabled mode. All three objects must outlive the
            // worker, which the destructor's order ensures.
            MeterThread = std::make_unique<T_ElmeterThread>(
                T_ElmeterThread::S_InitParams{Log.get(), &CurStat, pvInformer.get()});
        } catch (const std::exception& e) {
            pErr.Set_Exception(e, L"TElmeter::Init");
            return false;
        }
    }
    return MeterThread->Start(&pErr);
}

// ================= connection and scripts =================

bool TElmeter::SetConnectParams(TError& pErr, const T_ConnectParams& pParams)
{
    if (!IsNoDeleting)
        return false;
    // The trailing space makes the log line read "TElmeter::SetConnectParams " followed by the
    // parameters' text.
    const UnicodeString method = L"TElmeter::SetConnectParams ";
    bool ok = false;
    try {
        // The worker replaces the engine's own record through &ConnectParams. A refusal by
        // CheckInit or CheckBusy stops the chain before anything is written.
        ok = CheckInit(pErr, method) && CheckBusy(pErr, method) &&
             MeterThread->SetConnectParams(pErr, &ConnectParams, pParams);
    } catch (const std::exception& e) {
        pErr.Set_Exception(e, method);
        ok = false;
    }
    LogRes(method + pParams.GetFrStr_All(), ok, pErr);
    if (ok)
        LogMes(GetFrStr_ConnectString());
    return ok;
}

bool TElmeter::StartScript(TError& pErr, const T_MeterScript& pScript)
{
    const wchar_t* const method = L"TElmeter::ExecScript";
    bool ok = false;
    try {
        // ReportStart comes first, so a "stop" from the call-back refuses the start before the
        // checks. The traffic counters are cleared only once all three checks have passed.
        ok = ReportStart(pErr) && CheckInit(pErr, method) && CheckBusy(pErr, method);
        if (ok) {
            CurStat.ClearCurrentTrafficAll();
            ok = ExecScript_NT(pErr, pScript);
        }
    } catch (const std::exception& e) {
        pErr.Set_Exception(e, method);
        ok = false;
    }
    LogRes(L"TElmeter::StartScript", ok, pErr);
    return ok;
}

// A changed step name is reported on this thread, under the same watchdog as the worker's call-backs; a
// "stop" refuses the start before anything changes.
bool TElmeter::ReportStart(TError& pErr)
{
    // A non-zero handle means a watchdog was set, and it is dropped as soon as ChangeStepName
    // returns. 0, which is also the value when there is no log, means there is nothing to drop.
    const uint64_t watchdog = Log ? Log->ErrDelay(L"Зависание обратной функции!", C_Engine_CallBackWatchdogMs) : 0;
    const bool ok = CurStat.ChangeStepName(pErr, L"Выполняю скрипт");
    if (watchdog != 0)
        Log->ErrDelayDrop(watchdog);
    return ok;
}

bool TElmeter::ExecScript_NT(TError& pErr, const T_MeterScript& pScript)
{
    // CheckInit has passed by this point; this guard covers a worker that is missing all the same.
    if (!MeterThread) {
        pErr.Set_CoderFool(L"MeterThread == NULL", L"TElmeter::ExecScript_NT");
        return false;
    }
    return MeterThread->StartScript(pErr, pScript);
}

bool TElmeter::GetScriptResult(TError& pErr, T_MeterScript& pResult)
{
    if (!IsNoDeleting)
        return false;
    const wchar_t* const method = L"TElmeter::GetScriptResult";
    bool ok = false;
    try {
        // CheckBusy also passes while a result waits, which is the only state in which the worker
        // can hand one over.
        ok = CheckInit(pErr, method) && CheckBusy(pErr, method) && MeterThread->GetScriptResult(pErr, pResult);
    } catch (const std::exception& e) {
        pErr.Set_Exception(e, method);
        ok = false;
    }
    LogRes(method, ok, pErr);
    return ok;
}

bool TElmeter::CheckInit(TError& pErr, const UnicodeString& pMethodName) const
{
    if (FlagInit)
        return true;
    pErr.Set_BadState(L"Объект TElmeter не инициализирован", pMethodName);
    return false;
}

bool TElmeter::CheckBusy(TError& pErr, const UnicodeString& pMethodName) const
{
    // No worker, as before Init, counts as not busy.
    if (!MeterThread || !MeterThread->IsBusy())
        return true;
    pErr.Set_BadState(L"Объект счётчика занят выполнением скрипта", pMethodName);
    return false;
}

// ================= state and information =================

E_MeterObjectState TElmeter::GetState() const
{
    // IsWorking requires a successful Init, no destruction under way, and a worker.
    return IsWorking() ? MeterThread->GetState() : C_MetState_NoInit;
}

bool TElmeter::GetStartInfo(T_MeterStartInfo& pResult)
{
    return IsWorking() && MeterThread->GetStartInfo(pResult);
}

UnicodeString TElmeter::GetFrStr_ConnectString()
{
    // Checks only for destruction and the worker, not FlagInit, so the string can also come from a
    // worker that a failed Init left behind.
    if (!IsNoDeleting || !MeterThread)
        return UnicodeString();
    return MeterThread->GetFrStr_ConnectString();
}

TSupportSys* TElmeter::Informer()
{
    return FlagInit && IsNoDeleting ? pvInformer.get() : nullptr;
}

bool TElmeter::GetInfo_CurMeterMain(TError& pErr, TSPS_MeterMainInfo& pResult)
{
    TSupportSys* informer = Informer();
    if (informer == nullptr) {
        // One message covers both cases, before Init and during destruction, since Informer()
        // gives null for either.
        pErr.Set_BadState(L"Объект либо не инициализирован либо находится в стадии уничтожения", L"Elmeter");
        return false;
    }
    return informer->Get_CurMeterMain(pErr, pResult);
}

// ================= log =================

void TElmeter::LogMes(const UnicodeString& pStr) const
{
    if (Log)
        Log->Mes(pStr);
}

void TElmeter::LogRes(const UnicodeString& pStr, bool pResult, const TError& pErr) const
{
    if (!Log)
        return;
    // Example: "TElmeter::Init - OK" on success; on failure the error's own text follows " -
    // Ошибка ".
    if (pResult)
        Log->Mes(pStr + L" - OK");
    else
        Log->Err(pStr + L" - Ошибка " + pErr.GetFrStr());
}

} // namespace Korvel::Elmeter
