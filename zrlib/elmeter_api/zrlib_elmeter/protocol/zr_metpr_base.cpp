/*
 * Shared wrappers for every meter protocol handler. Init creates a child log and the transport
 * holder, and CheckInit treats the holder's existence as "initialized", so Init must come first.
 * SetConnectParams then resolves the transport chain into the engine's connection record and hands
 * that record to the holder. OpenConnect, LoadStartInfo, CloseConnect and ExecScriptCmd call the
 * derived VM_ operations, turn any std::exception into pErr, and (except ExecScriptCmd) write a
 * result line. Connected is set only by a successful OpenConnect and cleared by every
 * CloseConnect.
 */
#include "protocol/zr_metpr_base.h"

#include <exception>
#include <stdexcept>

#include "transport/zr_exchstatistic.h"
#include "values/zr_metervalue.h"

namespace Korvel::Elmeter {

using Korvel::System::TError;
using Korvel::System::TLog;
using Korvel::System::UnicodeString;

// LogPrefix is the protocol ident's name; it names the child log and starts the result lines built
// from GetFrStr_ShortName.
T_MetPr_Base::T_MetPr_Base(E_MeterProtocolIdent pIdent)
    : Ident(pIdent), LogPrefix(GetName_E_MeterProtocolIdent(pIdent))
{
}

T_MetPr_Base::~T_MetPr_Base()
{
    // The holder goes first because it was given Log.get() at Init and must not outlive the log it
    // writes to.
    MeterTransport.reset();
    Log.reset();
}

// A repeated Init replaces InitParams, but the log and the holder are each created only once.
bool T_MetPr_Base::Init(TError& pErr, const S_InitParams& pParams)
{
    bool ok = true;
    try {
        InitParams = pParams;
        // Without a parent log the handler runs silent: the holder gets a null log and every Log
        // helper returns early.
        if (InitParams.ParentLog != nullptr && !Log)
            Log = std::make_unique<TLog>(InitParams.ParentLog, LogPrefix);
        if (!MeterTransport) {
            MeterTransport = std::make_unique<T_TrPrWrapper>();
            ok = MeterTransport->Init(pErr, {Log.get(), InitParams.StatObject});
        }
    } catch (const std::exception& e) {
        pErr.Set_Exception(e, L"T_MetPr_Base::Init");
        ok = false;
    }
    LogRes(L"T_MetPr_Base::Init", ok, pErr);
    return ok;
}

void T_MetPr_Base::SetTransportFactory(const TTransportFactory& pFactory)
{
    if (MeterTransport)
        MeterTransport->SetTransportFactory(pFactory);
}

// Initialized means only that the transport holder exists.
bool T_MetPr_Base::CheckInit(TError& pErr, const wchar_t* pMethod) const
{
    if (MeterTransport)
        return true;
    pErr.Set_BadState(L"T_MetPr_Base: отсутствует инициализация", pMethod);
    return false;
}

bool T_MetPr_Base::SetConnectParams(TError& pErr, T_ConnectParams* pParams)
{
    bool ok = false;
    try {
        // The record is stored even when it is null, so GetCurConnectParams reflects the last call
        // whatever its outcome.
        CurConnectParams = pParams;
        if (pParams == nullptr)
            pErr.Set_CoderFool(L"Не заданы параметры соединения", L"T_MetPr_Base::SetConnectParams");
        else
            ok = CheckInit(pErr, L"T_MetPr_Base::SetConnectParams") && CreateTransportChain(pErr, *pParams) &&
                 SetTransport(pErr);
    } catch (const std::exception& e) {
        pErr.Set_Exception(e, L"T_MetPr_Base::SetConnectParams");
        ok = false;
    }
    LogRes(GetFrStr_ShortName() + L".SetConnectParams", ok, pErr);
    return ok;
}

namespace {

const wchar_t* const C_NoModemTransport = L"Не смог автоматически определить транспортный протокол модема/соединения";

} // namespace

// The chain lists the layer next to the meter first and the physical connection last; 255 in a place means
// "what the connection type implies", 5 (transparent) means "no layer here".
bool T_MetPr_Base::CreateTransportChain(TError& pErr, T_ConnectParams& pParams) const
{
    // The record's previous chain is discarded, so a repeated call rebuilds it from scratch.
    std::vector<E_TransportProtocolIdent>& chain = pParams.TransportChain;
    chain.clear();

    // Example: SPODES over ZRS with all three layers automatic gives HDLC, then ZRS, then the TCP
    // client.
    if (pParams.MeterTransport != C_TrPr_Ident_Automatic) {
        chain.push_back(pParams.MeterTransport);
    } else if (pParams.MeterProtocol == C_MetPr_SPODES || pParams.MeterProtocol == C_MetPr_SPODUS) {
        chain.push_back(C_TrPr_Ident_HDLC);
    } else if (pParams.MeterProtocol == C_MetPr_61107) {
        chain.push_back(C_TrPr_Ident_8N7E);
    } else {
        pErr.Set_NotSupported(L"Не смог автоматически определить транспортный протокол счётчика", L"");
        return false;
    }

    // A direct TCP or IRH connection needs no modem layer between the meter protocol and the
    // physical link.
    if (pParams.ModemTransport == C_TrPr_Ident_Automatic) {
        switch (pParams.ConnectType) {
        case C_ConnectType_IRH:
        case C_ConnectType_TCP:
            break;
        case C_ConnectType_ZRS:
            chain.push_back(C_TrPr_Ident_ZRS);
            break;
        case C_ConnectType_ZigBeeGate:
            chain.push_back(C_TrPr_Ident_ZigBeeGate);
            break;
        case C_ConnectType_RF:
            chain.push_back(C_TrPr_Ident_RF_AD);
            break;
        default:
            pErr.Set_NotSupported(C_NoModemTransport, L"");
            return false;
        }
    } else if (pParams.ModemTransport != C_TrPr_Ident_Transparent) {
        chain.push_back(pParams.ModemTransport);
    }

    // The physical layer is the serial port for IRH and RF, and the TCP client for TCP, ZRS and
    // ZigBee gates.
    if (pParams.ConnectTransport == C_TrPr_Ident_Automatic) {
        switch (pParams.ConnectType) {
        case C_ConnectType_IRH:
        case C_ConnectType_RF:
            chain.push_back(C_TrPr_Ident_SerialPort);
            break;
        case C_ConnectType_TCP:
        case C_ConnectType_ZRS:
        case C_ConnectType_ZigBeeGate:
            chain.push_back(C_TrPr_Ident_TCPClient);
            break;
        default:
            pErr.Set_NotSupported(C_NoModemTransport, L"");
            return false;
        }
    } else if (pParams.ConnectTransport != C_TrPr_Ident_Transparent) {
        chain.push_back(pParams.ConnectTransport);
    }

    UnicodeString names;
    for (const E_TransportProtocolIdent ident : chain)
        names += (names.empty() ? L"" : L".") + GetName_E_TransportProtocolIdent(ident);
    LogMes(L"Создана цепочка транспорта: " + names);
    return true;
}

bool T_MetPr_Base::SetTransport(TError& pErr)
{
    if (!MeterTransport) {
        pErr.Set_CoderFool(L"T_MetPr_Base::SetTransport - отсутствует объект MeterTransport", L"");
        return false;
    }
    // CurConnectParams is not null here, because SetConnectParams calls this only after its own
    // null check.
    if (CurConnectParams->TransportChain.empty()) {
        pErr.Set_NoData(L"Не смог найти информации о транспортном протоколе", L"");
        return false;
    }
    return MeterTransport->SetConnectParams(pErr, CurConnectParams);
}

bool T_MetPr_Base::OpenConnect(TError& pErr)
{
    bool ok = false;
    try {
        // The transports open first; the protocol's association runs only over an open chain, and
        // Connected mirrors its outcome.
        if (CheckInit(pErr, L"T_MetPr_Base::OpenConnect") && MeterTransport->OpenConnect(pErr)) {
            Connected = VM_OpenConnect(pErr);
            ok = Connected;
            if (!ok) {
                // The first failure stays the caller's; a failed clean-up is only logged.
                TError scratch;
                // The physical link is closed too, so a failed association does not leave the line
                // held.
                if (!MeterTransport->CloseConnect(scratch, true))
                    LogErr(scratch.GetFrStr());
            }
        }
    } catch (const std::exception& e) {
        pErr.Set_Exception(e, L"T_MetPr_Base::OpenConnect");
        ok = false;
    }
    LogRes(GetFrStr_ShortName() + L".OpenConnect", ok, pErr);
    return ok;
}

bool T_MetPr_Base::LoadStartInfo(TError& pErr, T_MeterStartInfo& pInfo)
{
    bool ok = false;
    try {
        ok = CheckInit(pErr, L"T_MetPr_Base::LoadStartInfo") && VM_LoadStartInfo(pErr, pInfo);
    } catch (const std::exception& e) {
        pErr.Set_Exception(e, L"T_MetPr_Base::LoadStartInfo");
        ok = false;
    }
    LogRes(GetFrStr_ShortName() + L".LoadStartInfo", ok, pErr);
    return ok;
}

bool T_MetPr_Base::LoadStartInfo_CM(TError& pErr, T_CMStartInfo& pInfo)
{
    bool ok = false;
    try {
        ok = CheckInit(pErr, L"T_MetPr_Base::LoadStartInfo_CM") && VM_LoadStartInfo_CM(pErr, pInfo);
    } catch (const std::exception& e) {
        pErr.Set_Exception(e, L"T_MetPr_Base::LoadStartInfo_CM");
        ok = false;
    }
    LogRes(GetFrStr_ShortName() + L".LoadStartInfo", ok, pErr);
    return ok;
}

bool T_MetPr_Base::VM_LoadStartInfo_CM(TError& pErr, T_CMStartInfo&)
{
    pErr.Set(Korvel::System::C_ERC_NoVirtual, Korvel::System::C_ERC_NoError, 0,
             L"Отсутствует виртуальный метод VM_LoadStartInfo_CM", L"", L"", L"");
    return false;
}

bool T_MetPr_Base::CloseConnect(TError& pErr, bool pClosePhisical)
{
    bool ok = false;
    try {
        if (CheckInit(pErr, L"T_MetPr_Base::CloseConnect")) {
            // The transports close whatever the release answered; its failure must not hide theirs.
            TError release;
            if (!VM_CloseConnect(release, pClosePhisical))
                LogErr(L"Завершение сессии - Ошибка " + release.GetFrStr());
            ok = MeterTransport->CloseConnect(pErr, pClosePhisical);
        }
    } catch (const std::exception& e) {
        pErr.Set_Exception(e, L"T_MetPr_Base::CloseConnect");
        ok = false;
    }
    // Connected is cleared even when the init check or the transport close fails.
    Connected = false;
    LogRes(L"T_MetPr_Base::CloseConnect", ok, pErr);
    return ok;
}

bool T_MetPr_Base::ExecScriptCmd(TError& pErr, T_ScriptCmdBase* pCmd)
{
    try {
        // No result line is written here; the call only turns an exception into pErr.
        return VM_ExecScriptCmd(pErr, pCmd);
    } catch (const std::exception& e) {
        pErr.Set_Exception(e, L"T_MetPr_Base::ExecScriptCmd");
        return false;
    }
}

UnicodeString T_MetPr_Base::GetFrStr_ConnectString() const
{
    try {
        return GetFrStr_ShortName() + L"." +
               (MeterTransport ? MeterTransport->GetFrStr_ConnectString() : UnicodeString(L"<NULL>"));
    } catch (const std::exception& e) {
        // On an exception, the exception's text is returned in place of the connect string.
        return Korvel::System::Str_ConvertToString(e.what());
    }
}

TSupportSys& T_MetPr_Base::Informer() const
{
    // Throwing prevents a reference bound to a null pointer.
    if (InitParams.Informer == nullptr)
        throw std::runtime_error("Informer needed");
    return *InitParams.Informer;
}

bool T_MetPr_Base::SetStat_StepInfo(TError& pErr, const UnicodeString& pStep)
{
    // Without a statistics object nothing is reported and the step counts as done.
    return InitParams.StatObject == nullptr || InitParams.StatObject->ChangeStepName(pErr, pStep);
}

void T_MetPr_Base::LogMes(const UnicodeString& pStr) const
{
    if (Log)
        Log->Mes(pStr);
}

void T_MetPr_Base::LogWrn(const UnicodeString& pStr) const
{
    if (Log)
        Log->Wrn(pStr);
}

void T_MetPr_Base::LogErr(const UnicodeString& pStr) const
{
    if (Log)
        Log->Err(pStr);
}

void T_MetPr_Base::LogRes(const UnicodeString& pStr, bool pResult, const TError& pErr) const
{
    if (!Log)
        return;
    if (pResult)
        Log->Mes(pStr + L" - OK");
    else
        Log->Err(pStr + L" - Ошибка " + pErr.GetFrStr());
}

void T_MetPr_Base::LogMes_WriteValueNeeded(const UnicodeString& pCaption, const T_MeterValueBase& pValue) const
{
    // The early return skips building the concatenated line, which would otherwise be built before
    // LogMes tested the log.
    if (!Log)
        return;
    LogMes(L"Запись " + pCaption + L":" + L" WriteMode:" + std::to_wstring(pValue.WriteMode) + L" Status: " +
           pValue.GetFrStr_Status() + L" Rights:" + pValue.GetFrStr_AccesMode(false));
}

} // namespace Korvel::Elmeter
