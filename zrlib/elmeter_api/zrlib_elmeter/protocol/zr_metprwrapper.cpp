/*
 * Holds one meter-protocol handler, Cur, chosen from the connect parameters, and forwards
 * connection, start-info and script calls to it. Init stores the informer, statistics object and
 * log. SetConnectParams then selects or keeps the handler through ChangeCur. OpenConnect opens the
 * link, can load start info and have the informer check the model, and closes the link again if a
 * later step fails. The enabled flag and the handler share the recursive MainMutex, and most entry
 * points return false once the wrapper is disabled.
 */
#include "protocol/zr_metprwrapper.h"

#include <exception>

#include "zr_elmeter_limits.h"
#include "transport/zr_exchstatistic.h"
#include "protocol/zr_metpr_spodes.h"
#include "script/zr_scmd_base.h"
#include "reference/zr_supportsys.h"

namespace Korvel::Elmeter {

using Korvel::System::TError;
using Korvel::System::TLog;
using Korvel::System::UnicodeString;

using TLock = std::lock_guard<std::recursive_mutex>;

T_MetPrWrapper::T_MetPrWrapper()
{
    SetEnabled(true);
}

T_MetPrWrapper::~T_MetPrWrapper()
{
    // Disabling first makes every method that checks GetEnabled refuse work while the handler is
    // removed.
    SetEnabled(false);
    DropCur();
    // Waits for a thread still inside a locked operation.
    { const TLock lock(MainMutex); }
    LogMes(L"T_MetPrWrapper::~T_MetPrWrapper");
    // The log goes last so the messages above still reach it.
    Log.reset();
}

bool T_MetPrWrapper::GetEnabled()
{
    // The mutex is recursive, so this is also called from methods that already hold MainMutex,
    // e.g. SetConnectParams through ChangeCur.
    const TLock lock(MainMutex);
    return pvEnabled;
}

void T_MetPrWrapper::SetEnabled(bool pEnabled)
{
    const TLock lock(MainMutex);
    pvEnabled = pEnabled;
}

bool T_MetPrWrapper::Init(TError& pErr, const S_InitParams& pParams)
{
    // A disabled wrapper returns false without filling pErr.
    if (!GetEnabled())
        return false;
    if (pParams.Informer == nullptr) {
        pErr.Set_CoderFool(L"T_MetPrWrapper::Init. Отсутствует ссылка наобъект Informer", L"");
        return false;
    }
    InitParams = pParams;
    // The log is made only once; a later Init with another ParentLog keeps the first one.
    if (InitParams.ParentLog != nullptr && !Log)
        Log = std::make_unique<TLog>(InitParams.ParentLog, L"MPW");
    LogRes(L"T_MetPrWrapper::Init", true, pErr);
    return true;
}

bool T_MetPrWrapper::SetConnectParams(TError& pErr, T_ConnectParams* pParams)
{
    if (!GetEnabled())
        return false;
    const TLock lock(MainMutex);
    try {
        if (pParams == nullptr) {
            pErr.Set_CoderFool(L"Не заданы параметры соединения", L"T_MetPrWrapper::SetConnectParams");
            return false;
        }
        // Cleared so GetStartInfo returns false until OpenConnect loads new start info.
        StartInfo.Clear();
        StartInfo.Protocol = pParams->MeterProtocol;
        // Only the pointer is kept, so the caller's object must stay alive while OpenConnect and
        // CloseConnect read it.
        CurrentConnectParams = pParams;
        // The handler gets the parameters only if ChangeCur succeeded.
        return ChangeCur(pErr, pParams->MeterProtocol) && Cur->SetConnectParams(pErr, pParams);
    } catch (const std::exception& e) {
        pErr.Set_Exception(e, L"T_MetPrWrapper::SetConnectParams");
        return false;
    }
}

bool T_MetPrWrapper::ChangeCur(TError& pErr, E_MeterProtocolIdent pIdent)
{
    if (!GetEnabled())
        return false;
    bool ok = true;
    // The call goes on after this error. With no handler, Unknown equals the current ident, so
    // nothing changes and false is returned. With a SPODES handler, the idents differ, so the
    // handler is dropped and the unknown-type branch sets pErr again.
    if (pIdent == C_MetPr_Unknown) {
        pErr.Set_InvalidData(L"Не указан протокол счётчика", L"");
        ok = false;
    }
    // The same protocol keeps the existing handler and its state.
    if (pIdent != GetCurProtocolIdent()) {
        // The old handler goes before the new one is built, so a failed change leaves no handler.
        DropCur();
        std::unique_ptr<T_MetPr_Base> handler;
        UnicodeString name;
        if (pIdent == C_MetPr_61107) {
            pErr.Set_NotSupported(L"Протокол ГОСТ 61107 не поддерживается", L"");
            ok = false;
        } else if (pIdent == C_MetPr_SPODUS) {
            handler = std::make_unique<T_MetPr_Spodus>();
            name = L"SPODUS";
        } else if (pIdent == C_MetPr_SPODES) {
            handler = std::make_unique<T_MetPr_Spodes>();
            name = L"SPODES";
        } else {
            pErr.Set_CoderFool(L"Неизвестный тип протокола счётчика", std::to_wstring(static_cast<int>(pIdent)));
            ok = false;
        }
        if (handler) {
            Cur = std::move(handler);
            // The handler stays in place even if its Init fails; the failure only turns ok false.
            ok = Cur->Init(pErr, {Log.get(), name, InitParams.StatObject, InitParams.Informer}) && ok;
            Cur->SetTransportFactory(TransportFactory);
        }
    }
    LogRes(L"Установка обработчика протокола счётчика", ok, pErr);
    return ok;
}

bool T_MetPrWrapper::CheckCur(TError& pErr, const wchar_t* pMethod)
{
    if (!GetEnabled())
        return false;
    if (Cur)
        return true;
    pErr.Set_CoderFool(L"Не установлен обработчик протокола счётчика", pMethod);
    return false;
}

void T_MetPrWrapper::DropCur()
{
    const TLock lock(MainMutex);
    if (!Cur)
        return;
    LogMes(L"Текущий обработчик протокола счётчика удалён");
    Cur.reset();
}

bool T_MetPrWrapper::OpenConnect(TError& pErr, bool pLoadStartInfo, bool pErrorIfModelChanged)
{
    if (!GetEnabled())
        return false;
    // No handler and no parameters, or MOST-only parameters, leave nothing to open, so this counts
    // as success. CloseConnect uses the same rule.
    if (!Cur && (CurrentConnectParams == nullptr || CurrentConnectParams->IsMOSTOnly))
        return true;
    bool ok = false;
    bool opened = false;
    {
        const TLock lock(MainMutex);
        try {
            ok = CheckCur(pErr, L"T_MetPrWrapper::OpenConnect") && Cur->OpenConnect(pErr);
            // Records that the link is open, so a later start-info failure still closes it.
            opened = ok;
            if (ok && pLoadStartInfo) {
                const T_ConnectParams& params = *CurrentConnectParams;
                // A client type that is both meter and CM loads module info only after the meter
                // info succeeded.
                if (params.IsClientType_Meter() || params.IsClientType_SPODUS())
                    ok = LoadMeterStartInfo(pErr, pErrorIfModelChanged);
                if (ok && params.IsClientType_CM())
                    ok = LoadModuleStartInfo(pErr);
            }
        } catch (const std::exception& e) {
            pErr.Set_Exception(e, L"T_MetPrWrapper::OpenConnect");
            ok = false;
        }
    }
    if (!ok && opened) {
        // The first failure stays the caller's.
        TError scratch;
        // The close runs after MainMutex is released and always closes the physical link.
        CloseConnect(scratch, true);
    }
    LogRes(L"T_MetPrWrapper::OpenConnect", ok, pErr);
    return ok;
}

bool T_MetPrWrapper::LoadMeterStartInfo(TError& pErr, bool pErrorIfModelChanged)
{
    if (!Cur->LoadStartInfo(pErr, StartInfo))
        return false;
    ESPS_ModelDetectStatus status = C_SPS_NotSet;
    bool modelChanged = false;
    if (!InitParams.Informer->SetModel(pErr, StartInfo, status, modelChanged))
        return false;
    if (status == C_SPS_NotSupported) {
        pErr.Set_NotSupported(L"Модель не поддерживается", L"Сигнатура: " + StartInfo.GetModelSign());
        return false;
    }
    LogMes(L"Статус поддержки модели информером: " + GetName_ESPS_ModelDetectStatus(status));
    // Without this flag the model-change check is skipped and success is returned.
    if (!pErrorIfModelChanged) {
        LogMes(L"Проверка изменения модели не задана");
        return true;
    }
    const bool same = InitParams.Informer->CheckDeviceChanged(pErr, CurModelHandle);
    LogMes(UnicodeString(L"Проверка модели на изменение. ") +
           (modelChanged ? L"Флаг установлен. " : L"Флаг не установлен. ") +
           (same ? L"Проверка прошла. " : L"Проверка не прошла. "));
    // Only CheckDeviceChanged decides the result; the modelChanged flag is just logged.
    return same;
}

bool T_MetPrWrapper::LoadModuleStartInfo(TError& pErr)
{
    if (!Cur->LoadStartInfo_CM(pErr, CM_StartInfo))
        return false;
    ESPS_ModelDetectStatus status = C_SPS_NotSet;
    bool modelChanged = false;
    const unsigned module = static_cast<unsigned>(CurrentConnectParams->CM_Number);
    if (!InitParams.Informer->SetModel_CM(pErr, module, CM_StartInfo, status, modelChanged))
        return false;
    if (status == C_SPS_NotSupported) {
        pErr.Set_NotSupported(L"Модель коммуникационного модуля не ",
                              L"Сигнатура: " + CM_StartInfo.GetFrStr_MnfAndModel());
        return false;
    }
    LogMes(L"Статус поддержки модели информером: " + GetName_ESPS_ModelDetectStatus(status));
    return true;
}

bool T_MetPrWrapper::CloseConnect(TError& pErr, bool pClosePhisical)
{
    if (!Cur && (CurrentConnectParams == nullptr || CurrentConnectParams->IsMOSTOnly))
        return true;
    bool ok = false;
    try {
        ok = CheckCur(pErr, L"T_MetPrWrapper::CloseConnect") && Cur->CloseConnect(pErr, pClosePhisical);
    } catch (const std::exception& e) {
        pErr.Set_Exception(e, L"T_MetPrWrapper::CloseConnect");
        ok = false;
    }
    LogRes(L"T_MetPrWrapper::CloseConnect", ok, pErr);
    return ok;
}

bool T_MetPrWrapper::ExecScriptCmd(TError& pErr, T_ScriptCmdBase* pCmd)
{
    if (pCmd == nullptr) {
        pErr.Set_CoderFool(L"Не задана команда скрипта", L"T_MetPrWrapper::ExecScriptCmd");
        return false;
    }
    bool ok = false;
    try {
        // An exception from the handler skips FinishExecute and goes to the catch below.
        if (Cur) {
            pCmd->StartExecute();
            ok = Cur->ExecScriptCmd(pErr, pCmd);
            pCmd->FinishExecute();
        } else {
            pErr.Set_CoderFool(L"Не установлен протокол устройства", L"T_MetPrWrapper::ExecScriptCmd");
        }
        // A false return from the progress callback turns a successful command into a failed call.
        if (ok && InitParams.StatObject != nullptr) {
            // The watchdog entry exists only when there is a log; it is dropped once the callback
            // returns.
            const uint64_t watchdog = Log ? Log->ErrDelay(L"Зависание обратной функции", C_TrPr_CallBackWatchdogMs) : 0;
            ok = InitParams.StatObject->CallBackFun(pErr, C_BFReason_ProgressScript);
            if (Log)
                Log->ErrDelayDrop(watchdog);
        }
    } catch (const std::exception& e) {
        pErr.Set_Exception(e, L"Исключение при выполнении команды скрипта " + pCmd->GetFrStr_TagName());
        ok = false;
    }
    // A command that failed before anything set its summary is marked as a completed error with a
    // copy of pErr. A command whose summary was already set keeps its own result.
    if (!ok && pCmd->ResultSummary == C_ResSum_NotStarted) {
        pCmd->ResultSummary = C_ResSum_CompleteError;
        pCmd->Result = false;
        pCmd->ResultError = pErr;
    }
    return ok;
}

bool T_MetPrWrapper::GetStartInfo(T_MeterStartInfo& pResult)
{
    const TLock lock(MainMutex);
    // Empty start info leaves pResult untouched.
    if (StartInfo.IsEmpty())
        return false;
    pResult = StartInfo;
    return true;
}

UnicodeString T_MetPrWrapper::GetFrStr_ConnectString()
{
    if (!GetEnabled())
        return UnicodeString();
    const TLock lock(MainMutex);
    try {
        // "-" stands for no handler, and exception text is returned as the string.
        return Cur ? Cur->GetFrStr_ConnectString() : UnicodeString(L"-");
    } catch (const std::exception& e) {
        return Korvel::System::Str_ConvertToString(e.what());
    }
}

E_MeterProtocolIdent T_MetPrWrapper::GetCurProtocolIdent()
{
    const TLock lock(MainMutex);
    // A disabled wrapper reports Unknown even while a handler is still held.
    return pvEnabled && Cur ? Cur->GetIdent() : C_MetPr_Unknown;
}

void T_MetPrWrapper::LogMes(const UnicodeString& pStr) const
{
    if (Log)
        Log->Mes(pStr);
}

void T_MetPrWrapper::LogRes(const UnicodeString& pStr, bool pResult, const TError& pErr) const
{
    // Without a log, both results are silently dropped.
    if (!Log)
        return;
    if (pResult)
        Log->Mes(pStr + L" - OK");
    else
        Log->Err(pStr + L" - Ошибка " + pErr.GetFrStr());
}

} // namespace Korvel::Elmeter
