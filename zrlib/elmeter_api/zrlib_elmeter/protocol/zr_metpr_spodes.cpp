/*
 * SPODES and SPODUS handlers: SPODUS is the same class with another ident. A script command
 * reaches VM_ExecScriptCmd, which clears its result error and routes it by tag through a static
 * table. Each row's Route template casts the command to its class and calls the member handler.
 * SettleSummary then fills in the summary a handler left unset, even after an exception. The
 * guards check the client type or protocol in the connection record. ClearErrIfPossible lets a
 * handler continue past a data-level error but never past a link failure.
 */
#include "protocol/zr_metpr_spodes.h"

#include <exception>

#include "script/zr_scmd_base.h"
#include "script/zr_scmd_clock.h"
#include "script/zr_scmd_cm.h"
#include "script/zr_scmd_ethernet.h"
#include "script/zr_scmd_fwupgrade.h"
#include "script/zr_scmd_limiter.h"
#include "script/zr_scmd_passport.h"
#include "script/zr_scmd_profile.h"
#include "script/zr_scmd_push.h"

namespace Korvel::Elmeter {

using Korvel::System::TError;
using Korvel::System::UnicodeString;

T_MetPr_Spodes::T_MetPr_Spodes() : T_MetPr_Spodes(C_MetPr_SPODES) {}

T_MetPr_Spodes::T_MetPr_Spodes(E_MeterProtocolIdent pIdent) : T_MetPr_Base(pIdent) {}

T_MetPr_Spodes::~T_MetPr_Spodes() = default;

// SPODUS reuses every SPODES handler; Check_SPODUS tells them apart by the record's MeterProtocol,
// not by this ident.
T_MetPr_Spodus::T_MetPr_Spodus() : T_MetPr_Spodes(C_MetPr_SPODUS) {}

T_MetPr_Spodus::~T_MetPr_Spodus() = default;

// The base does the work of both; they stay for handlers that need a step of their own.
bool T_MetPr_Spodes::VM_Init(TError&, S_InitParams&)
{
    return true;
}

bool T_MetPr_Spodes::VM_SetConnectParams(TError&, T_ConnectParams*)
{
    return true;
}

// ================= client-type guards =================

bool T_MetPr_Spodes::Check_CfgOrReader(TError& pErr, bool pNeededCfg) const
{
    // Without a record the type is Unknown, which fails both checks.
    const E_DLMSClientType type = CurConnectParams ? CurConnectParams->DLMS_ClientType : C_DLMSCln_Unknown;
    // With pNeededCfg true only Configurator passes; with false, Reader passes too, e.g. a Reader
    // client may read but not configure.
    if (type == C_DLMSCln_Configurator || (!pNeededCfg && type == C_DLMSCln_Reader))
        return true;
    pErr.Set_NotSupported(pNeededCfg ? L"Эта команда работает только в режиме клиента 'Конфигуратор'"
                                     : L"Эта команда работает только в режиме клиента 'Считыватель' или 'Конфигуратор'",
                          L"");
    return false;
}

bool T_MetPr_Spodes::Check_SPODUS(TError& pErr) const
{
    if (CurConnectParams && CurConnectParams->MeterProtocol == C_MetPr_SPODUS)
        return true;
    pErr.Set_NotSupported(L"Эта команда работает только по протоколу СПОДУС", L"");
    return false;
}

bool T_MetPr_Spodes::Check_CM(TError& pErr) const
{
    if (CurConnectParams && CurConnectParams->DLMS_ClientType == C_DLMSCln_CM)
        return true;
    pErr.Set_NotSupported(L"Эта команда работает только в скрипте с устанвленным признаком 'коммуникационный модуль'",
                          L"");
    return false;
}

bool T_MetPr_Spodes::IsLinkFailure(const TError& pErr)
{
    // These codes mean the link itself failed; any other code is taken as a fault of the data.
    switch (pErr.GetLastCode()) {
    case Korvel::System::C_ERC_TimeOut:
    case Korvel::System::C_ERC_UserCancel:
    case Korvel::System::C_ERC_CommonOpen:
    case Korvel::System::C_ERC_CommonRead:
    case Korvel::System::C_ERC_CommonWrite:
    case Korvel::System::C_ERC_Connect:
    case Korvel::System::C_ERC_Send:
    case Korvel::System::C_ERC_Recieve:
    case Korvel::System::C_ERC_Exchange:
        return true;
    default:
        return false;
    }
}

// No error gives true; a link failure gives false and keeps pErr; any other error is cleared and
// gives true.
bool T_MetPr_Spodes::ClearErrIfPossible(TError& pErr)
{
    if (!pErr.IsError())
        return true;
    // The next value would only be asked over a link that has failed.
    if (IsLinkFailure(pErr))
        return false;
    pErr.Clear();
    return true;
}

// ================= the dispatcher =================

template <class TCmd, bool (T_MetPr_Spodes::*Handler)(TError&, TCmd*)>
bool T_MetPr_Spodes::Route(T_MetPr_Spodes& pSelf, TError& pErr, T_ScriptCmdBase* pCmd)
{
    // The cast catches a command whose class disagrees with its tag; the error names the tag.
    auto* cmd = dynamic_cast<TCmd*>(pCmd);
    if (cmd == nullptr) {
        pErr.Set_CoderFool(L"Класс команды не соответствует её тэгу", pCmd->GetFrStr_TagName());
        return false;
    }
    return (pSelf.*Handler)(pErr, cmd);
}

const T_MetPr_Spodes::S_Route* T_MetPr_Spodes::FindRoute(E_ScriptCmdTag pTag)
{
    // One row per command handler: the tag, the command class and the member that carries it out.
    static const S_Route C_Routes[] = {
        {C_SCTag_Test, &Route<T_ScriptCmd_Test, &T_MetPr_Spodes::ExecCMD_Test>},
        {C_SCTag_GetClock, &Route<T_ScriptCmd_GetClock, &T_MetPr_Spodes::ExecCMD_GetClock>},
        {C_SCTag_SetClock, &Route<T_ScriptCmd_SetClock, &T_MetPr_Spodes::ExecCMD_SetClock>},
        {C_SCTag_GetStatus, &Route<T_ScriptCmd_GetStatus, &T_MetPr_Spodes::ExecCMD_GetStatus>},
        {C_SCTag_GetRelay, &Route<T_ScriptCmd_GetRelay, &T_MetPr_Spodes::ExecCMD_GetRelay>},
        {C_SCTag_SetRelay, &Route<T_ScriptCmd_SetRelay, &T_MetPr_Spodes::ExecCMD_SetRelay>},
        {C_SCTag_GetPasport, &Route<T_ScriptCmd_GetPassport, &T_MetPr_Spodes::ExecCMD_GetPassport>},
        {C_SCTag_GetProfile, &Route<T_ScriptCmd_GetProfile, &T_MetPr_Spodes::ExecCMD_GetProfile>},
        {C_SCTag_GetCurReadings, &Route<T_ScriptCmd_GetCurReading, &T_MetPr_Spodes::ExecCMD_GetCurReadings>},
        {C_SCTag_SetProfile, &Route<T_ScriptCmd_SetProfile, &T_MetPr_Spodes::ExecCMD_SetProfile>},
        {C_SCTag_GetCalendar, &Route<T_ScriptCmd_GetCalendar, &T_MetPr_Spodes::ExecCMD_GetCalendar>},
        {C_SCTag_SetCalendar, &Route<T_ScriptCmd_SetCalendar, &T_MetPr_Spodes::ExecCMD_SetCalendar>},
        {C_SCTag_GetPushSettings, &Route<T_ScriptCmd_GetPushSettings, &T_MetPr_Spodes::ExecCMD_GetPushSettings>},
        {C_SCTag_SetPushSettings, &Route<T_ScriptCmd_SetPushSettings, &T_MetPr_Spodes::ExecCMD_SetPushSettings>},
        {C_SCTag_GetInterfaces, &Route<T_ScriptCmd_GetInterfaces, &T_MetPr_Spodes::ExecCMD_GetInterfaces>},
        {C_SCTag_SetInterfaces, &Route<T_ScriptCmd_SetInterfaces, &T_MetPr_Spodes::ExecCMD_SetInterfaces>},
        {C_SCTag_GetLimiters, &Route<T_ScriptCmd_GetLimiters, &T_MetPr_Spodes::ExecCMD_GetLimiters>},
        {C_SCTag_SetLimiters, &Route<T_ScriptCmd_SetLimiters, &T_MetPr_Spodes::ExecCMD_SetLimiters>},
        {C_SCTag_CM_Get, &Route<T_ScriptCmd_CM_GetSettings, &T_MetPr_Spodes::ExecCMD_CM_Get>},
        {C_SCTag_CM_Set, &Route<T_ScriptCmd_CM_SetSettings, &T_MetPr_Spodes::ExecCMD_CM_Set>},
        {C_SCTag_GetSecurity, &Route<T_ScriptCmd_GetSecurity, &T_MetPr_Spodes::ExecCMD_GetSecurity>},
        {C_SCTag_SetSecurity, &Route<T_ScriptCmd_SetSecurity, &T_MetPr_Spodes::ExecCMD_SetSecurity>},
        {C_SCTag_Ethernet_Get, &Route<T_ScriptCmd_Ethernet_Get, &T_MetPr_Spodes::ExecCMD_Ethernet_Get>},
        {C_SCTag_Ethernet_Set, &Route<T_ScriptCmd_Ethernet_Set, &T_MetPr_Spodes::ExecCMD_Ethernet_Set>},
        {C_SCTag_AUSPD_GetMeters, &Route<T_ScriptCmd_AUSPD_GetMeters, &T_MetPr_Spodes::ExecCMD_AUSPD_GetMeters>},
        {C_SCTag_FWUprgadeGet, &Route<T_ScriptCmd_GetFWUpgrade, &T_MetPr_Spodes::ExecCMD_GetFWUpgrade>},
        {C_SCTag_FWUprgadeSet, &Route<T_ScriptCmd_SetFWUpgrade, &T_MetPr_Spodes::ExecCMD_SetFWUpgrade>},
    };
    // The search is linear and the first matching row wins; the returned pointer stays valid
    // because the table is static.
    for (const S_Route& route : C_Routes)
        if (route.Tag == pTag)
            return &route;
    return nullptr;
}

bool T_MetPr_Spodes::VM_ExecScriptCmd(TError& pErr, T_ScriptCmdBase* pCmd)
{
    // A null command is refused before its result fields are touched.
    if (pCmd == nullptr) {
        pErr.Set_CoderFool(L"Не задана команда скрипта", L"T_MetPr_Spodes::VM_ExecScriptCmd");
        return false;
    }
    // Clearing first keeps a rerun command from carrying its previous error.
    pCmd->ResultError.Clear();
    bool result = false;
    try {
        result = RunCommand(pErr, pCmd);
    } catch (const std::exception& e) {
        pErr.Set_Exception(e, L"T_MetPr_Spodes::VM_ExecScriptCmd");
        result = false;
    }
    // This runs after the catch, so a command that threw still gets a summary.
    SettleSummary(pErr, *pCmd, result);
    return result;
}

// A tag that no handler carries fails in the command only: the script goes on with the next command.
bool T_MetPr_Spodes::RunCommand(TError& pErr, T_ScriptCmdBase* pCmd)
{
    // An unknown or unrouted tag returns true: the error is stored in the command, not in pErr, so
    // the script goes on.
    if (pCmd->GetTag() == C_SCTag_Unknown) {
        RefuseCommand(*pCmd, L"Команда с таким тэгом не может быть выполнена");
        return true;
    }
    const S_Route* route = FindRoute(pCmd->GetTag());
    if (route == nullptr) {
        RefuseCommand(*pCmd, L"Не найден обработчик команды");
        return true;
    }
    return route->Run(*this, pErr, pCmd);
}

void T_MetPr_Spodes::RefuseCommand(T_ScriptCmdBase& pCmd, const wchar_t* pText)
{
    pCmd.Result = false;
    pCmd.ResultError.Set_InvalidData(pText, pCmd.GetFrStr_TagName());
    pCmd.ResultSummary = C_ResSum_CompleteError;
}

void T_MetPr_Spodes::SettleSummary(TError& pErr, T_ScriptCmdBase& pCmd, bool pResult) const
{
    // A summary is settled only when the handler left NotStarted. A write command takes it from
    // its per-item set results, and on failure the call's error is copied into it. A read command
    // takes it from the call's outcome and pErr.
    if (pCmd.ResultSummary == C_ResSum_NotStarted) {
        if (pCmd.IsWriteCmd()) {
            pCmd.SetResultSummary_BySetResults();
            if (!pResult) {
                pCmd.ResultError = pErr;
                pCmd.Result = false;
            }
        } else {
            pCmd.SetResultSummary(pResult, pErr, true);
        }
    }
    // If a successful call still left NotStarted, it counts as complete success.
    if (pCmd.ResultSummary == C_ResSum_NotStarted && pResult)
        pCmd.ResultSummary = C_ResSum_CompleteSuccess;
}

// ================= command handlers =================

// The connection test: the open already proved the connection; nothing goes to the meter.
bool T_MetPr_Spodes::ExecCMD_Test(TError&, T_ScriptCmd_Test* pCmd)
{
    // All three result fields are set here, so SettleSummary leaves them alone.
    pCmd->Result = true;
    pCmd->ResultError.Clear();
    pCmd->ResultSummary = C_ResSum_CompleteSuccess;
    return true;
}

} // namespace Korvel::Elmeter
