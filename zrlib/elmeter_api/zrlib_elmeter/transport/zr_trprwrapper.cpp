/*
 * Builds and drives the transport handler named first in a connection's transport chain.
 * SetConnectParams makes the handler, through the injected Factory when one is set and TrPr_Create
 * otherwise, then initialises and configures it; a handler whose identifier already matches is
 * kept and only gets the new parameters. The other calls pass through to that handler after
 * checking that it exists, turn thrown std::exception into pErr, and write sent and received bytes
 * to the wrapper's own log with secret ranges masked. OpenConnect, SendBytes and ReceiveBytes only
 * work after SetConnectParams has succeeded with a non-empty chain.
 */
#include "transport/zr_trprwrapper.h"

#include <exception>
#include <utility>

#include "transport/zr_hdlc.h"
#include "transport/zr_serialport.h"
#include "transport/zr_trpr_ipclient.h"
#include "transport/zr_trpr_rf.h"
#include "transport/zr_trpr_zigbeegate.h"
#include "transport/zr_trpr_zrssrv.h"

namespace Korvel::Elmeter {

using Korvel::System::TByteVector;
using Korvel::System::TError;
using Korvel::System::TLog;
using Korvel::System::TSmartBuffer;
using Korvel::System::UnicodeString;

// Unknown and Automatic name no concrete transport, so they count as a caller's mistake; any other
// unlisted value counts as unsupported. Both cases return null with pErr set.
std::unique_ptr<T_TransportProtocolBase> TrPr_Create(TError& pErr, E_TransportProtocolIdent pIdent)
{
    switch (pIdent) {
    case C_TrPr_Ident_HDLC:
        return std::make_unique<T_HDLC>();
    case C_TrPr_Ident_SerialPort:
        return std::make_unique<T_SerialPort>();
    case C_TrPr_Ident_TCPClient:
        return std::make_unique<T_TrPr_IPClient>();
    case C_TrPr_Ident_ZRS:
        return std::make_unique<T_TrPr_ZRS_Server>();
    case C_TrPr_Ident_ZigBeeGate:
        return std::make_unique<T_TrPr_ZigBeeGate>();
    case C_TrPr_Ident_RF_AD:
        return std::make_unique<T_TrPr_RF_AD>();
    case C_TrPr_Ident_Unknown:
    case C_TrPr_Ident_Automatic:
        pErr.Set_CoderFool(L"Не указан тип транспорта", UnicodeString());
        return nullptr;
    default:
        pErr.Set_NotSupported(L"Тип транспорта не поддерживается", GetName_E_TransportProtocolIdent(pIdent));
        return nullptr;
    }
}

T_TrPrWrapper::~T_TrPrWrapper()
{
    LogMes(L"T_TrPrWrapper::~T_TrPrWrapper");
    // Cur goes before Log because the handler was initialised with Log.get() as its main log, so
    // that pointer must stay valid while the handler is destroyed.
    Cur.reset();
    Log.reset();
}

bool T_TrPrWrapper::Init(TError& pErr, const S_InitParams& pParams)
{
    bool ok = true;
    try {
        InitParams = pParams;
        // The log is made only once, so a later Init with another ParentLog keeps the first log.
        if (InitParams.ParentLog != nullptr && !Log)
            Log = std::make_unique<TLog>(InitParams.ParentLog, L"TPW");
    } catch (const std::exception& e) {
        pErr.Set_Exception(e, L"T_TrPrWrapper::Init");
        ok = false;
    }
    LogRes(L"T_TrPrWrapper::Init", ok, pErr);
    return ok;
}

bool T_TrPrWrapper::SetConnectParams(TError& pErr, T_ConnectParams* pParams)
{
    if (pParams == nullptr) {
        pErr.Set_CoderFool(L"Не заданы параметры соединения", L"T_TrPrWrapper::SetConnectParams");
        LogRes(L"T_TrPrWrapper::SetConnectParams", false, pErr);
        return false;
    }
    // An empty chain drops the handler and forgets the parameters but still reports success. Every
    // call that goes through CheckCur then fails until a non-empty chain is set.
    if (pParams->TransportChain.empty()) {
        if (Cur) {
            LogMes(L"Неиспользуемый транспортный протокол удалён");
            Cur.reset();
        }
        CurConnectParams = nullptr;
        return true;
    }
    CurConnectParams = pParams;
    const E_TransportProtocolIdent ident = pParams->TransportChain.front();
    // A reused handler keeps its state, so only SetConnectParams below runs on it, not Init.
    bool ok = Cur && Cur->GetIdent() == ident;
    if (!ok) {
        DeleteCur();
        Cur = Factory ? Factory(pErr, ident) : TrPr_Create(pErr, ident);
        if (Cur) {
            // The new handler gets the same Factory, which may be empty, for whatever it builds
            // below itself.
            Cur->SetTransportFactoryBelow(Factory);
            T_TransportProtocolBase::T_InitParams init;
            init.MainLog = Log.get();
            init.StatObject = InitParams.StatObject;
            ok = Cur->Init(pErr, init);
        }
    }
    if (ok)
        ok = Cur->SetConnectParams(pErr, pParams);
    LogRes(L"T_TrPrWrapper::SetConnectParams", ok, pErr);
    return ok;
}

bool T_TrPrWrapper::CheckCur(TError& pErr, const wchar_t* sMet)
{
    if (Cur)
        return true;
    pErr.Set_CoderFool(L"Не установлен текущий обработчик транспортного протокола", sMet);
    return false;
}

bool T_TrPrWrapper::OpenConnect(TError& pErr)
{
    try {
        return CheckCur(pErr, L"T_TrPrWrapper::OpenConnect") && Cur->OpenConnect(pErr);
    } catch (const std::exception& e) {
        pErr.Set_Exception(e, L"T_TrPrWrapper::OpenConnect");
        return false;
    }
}

const UnicodeString& T_TrPrWrapper::WireLabel(bool pSent)
{
    // A handler with no peer text is labelled by its short name instead.
    UnicodeString peer = Cur->GetFrStr_Peer();
    if (peer.empty())
        peer = Cur->GetFrStr_ShortName();
    // Labels are rebuilt only when the peer text changes. The Sent.empty() test covers the first
    // call, where an empty peer would otherwise match the still-empty cached Peer. The returned
    // reference stays valid until a later call rebuilds the labels.
    if (pvWireLabels.Sent.empty() || peer != pvWireLabels.Peer) {
        pvWireLabels.Sent = L"Отправлено в " + peer;
        pvWireLabels.Received = L"Принято от " + peer;
        pvWireLabels.Peer = std::move(peer);
    }
    return pSent ? pvWireLabels.Sent : pvWireLabels.Received;
}

bool T_TrPrWrapper::SendBytes(TError& pErr, TSmartBuffer& pSource, const TSecretRanges& pSecrets)
{
    try {
        if (!CheckCur(pErr, L"T_TrPrWrapper::SendBytes"))
            return false;
        if (Log)
            Log->BinSend(WireLabel(true), pSource, pSecrets);
        return Cur->SendBytes(pErr, pSource, pSecrets);
    } catch (const std::exception& e) {
        pErr.Set_Exception(e, L"T_TrPrWrapper::SendBytes");
        return false;
    }
}

void T_TrPrWrapper::SetAnswerSecret(bool pSecret)
{
    if (Cur)
        Cur->SetAnswerSecret(pSecret);
}

bool T_TrPrWrapper::ReceiveBytes(TError& pErr, TSmartBuffer& pTarget, unsigned pLength,
                                 const TSecretRangesOf& pSecrets)
{
    try {
        if (!CheckCur(pErr, L"T_TrPrWrapper::ReceiveBytes"))
            return false;
        const std::size_t sizeBefore = pTarget.size();
        // No result count is requested; what arrived is measured from the growth of pTarget.
        const bool ok = Cur->ReceiveBytes(pErr, pTarget, pLength, nullptr);
        // Bytes of a receive that failed half-way are logged too: they are what the peer said.
        if (Log && pTarget.size() > sizeBefore) {
            const std::size_t added = pTarget.size() - sizeBefore;
            // pSecrets finds ranges over the whole target, and those ranges are moved onto the
            // logged slice. For example, if the target held 10 bytes and 6 arrived, the slice is
            // bytes 10 to 15, and only ranges within it matter to the log.
            const TSecretRanges secrets =
                pSecrets ? TrPr_ShiftSecrets(pSecrets(pTarget), sizeBefore, added, 0) : TSecretRanges();
            Log->BinReceive(WireLabel(false),
                            TByteVector(pTarget.begin() + static_cast<std::ptrdiff_t>(sizeBefore), pTarget.end()),
                            secrets);
        }
        return ok;
    } catch (const std::exception& e) {
        pErr.Set_Exception(e, L"T_TrPrWrapper::ReceiveBytes");
        return false;
    }
}

bool T_TrPrWrapper::CloseConnect(TError& pErr, bool pClosePhisical)
{
    try {
        // With no handler there is nothing to close, so this counts as success.
        return !Cur || Cur->CloseConnect(pErr, pClosePhisical);
    } catch (const std::exception& e) {
        pErr.Set_Exception(e, L"T_TrPrWrapper::CloseConnect");
        return false;
    }
}

bool T_TrPrWrapper::ClearInputBuffer(TError& pErr)
{
    // Unlike CloseConnect, a missing handler here is reported as a failure.
    if (!Cur) {
        pErr.Set_CoderFool(L"Не установлен обработчик транспортного протокола", UnicodeString());
        return false;
    }
    return Cur->ClearInputBuffer(pErr);
}

UnicodeString T_TrPrWrapper::GetFrStr_ConnectString() const
{
    try {
        return Cur ? Cur->GetFrStr_ConnectString() : UnicodeString(L"<NULL>");
    } catch (const std::exception& e) {
        // The exception text stands in for the connect string, so this display call returns text
        // instead of throwing.
        return Korvel::System::Str_ConvertToString(e.what());
    }
}

void T_TrPrWrapper::FlushBinLog()
{
    try {
        // The handler's binary log is flushed before the wrapper's own log.
        if (Cur)
            Cur->FlushBinLog();
        if (Log)
            Log->BinFlush();
    } catch (...) {
        // A log that cannot flush must not break the exchange.
    }
}

void T_TrPrWrapper::DeleteCur()
{
    if (!Cur)
        return;
    LogMes(L"Удаляю обработчик транспорта");
    Cur.reset();
}

void T_TrPrWrapper::LogMes(const UnicodeString& pStr)
{
    if (Log)
        Log->Mes(pStr);
}

void T_TrPrWrapper::LogErr(const UnicodeString& pStr)
{
    if (Log)
        Log->Err(pStr);
}

void T_TrPrWrapper::LogRes(const UnicodeString& pStr, bool pResult, const TError& pErr)
{
    // Writes lines such as "T_TrPrWrapper::Init - OK", or the method name followed by the error
    // text from pErr.
    if (pResult)
        LogMes(pStr + L" - OK");
    else
        LogErr(pStr + L" - Ошибка " + pErr.GetFrStr());
}

} // namespace Korvel::Elmeter
