#pragma once

// The holder of one place in the transport chain: it creates the transport that the first identifier of
// the connection's TransportChain names, and it is the one place where the bytes crossing that place are
// logged, secrets masked. The meter protocol owns the top holder; every transport owns the one below it.
//
// Calling order: Init, SetConnectParams (builds the chain), OpenConnect, any number of SendBytes,
// ReceiveBytes and ClearInputBuffer, CloseConnect; SetConnectParams and OpenConnect again for the next
// connection. Used by one thread at a time.

#include <memory>
#include <utility>

#include "transport/zr_transportprotocolbase.h"

namespace Korvel::Elmeter {

// The transports a chain can hold, created by identifier: the one place a new transport is added.
// Null with "Не указан тип транспорта" for 0 and 255, with "Тип транспорта не поддерживается" and the
// identifier's name for any other identifier without a transport.
std::unique_ptr<T_TransportProtocolBase> TrPr_Create(Korvel::System::TError& pErr, E_TransportProtocolIdent pIdent);

class T_TrPrWrapper {
public:
    struct S_InitParams {
        Korvel::System::TLog* ParentLog = nullptr;
        T_MeterExchangeStatistic* StatObject = nullptr;
    };

    T_TrPrWrapper() = default;
    T_TrPrWrapper(const T_TrPrWrapper&) = delete;
    T_TrPrWrapper& operator=(const T_TrPrWrapper&) = delete;
    ~T_TrPrWrapper();

    bool Init(Korvel::System::TError& pErr, const S_InitParams& pParams);
    // The transports this place and every place below it create from now on come from pFactory; an empty
    // factory means TrPr_Create.
    void SetTransportFactory(TTransportFactory pFactory) { Factory = std::move(pFactory); }
    // Builds this place of the chain from pParams->TransportChain and consumes the chain: afterwards the
    // caller's TransportChain is empty and every layer points at pParams. A transport already here with
    // the same identifier stays, open channel included. An empty chain removes the transport.
    bool SetConnectParams(Korvel::System::TError& pErr, T_ConnectParams* pParams);
    bool OpenConnect(Korvel::System::TError& pErr);
    // Logs the bytes with pSecrets masked, then sends them all.
    bool SendBytes(Korvel::System::TError& pErr, Korvel::System::TSmartBuffer& pSource,
                   const TSecretRanges& pSecrets = {});
    // Appends exactly pLength bytes to pTarget or fails; logs what was appended, masking what pSecrets finds
    // in the whole of pTarget.
    bool ReceiveBytes(Korvel::System::TError& pErr, Korvel::System::TSmartBuffer& pTarget, unsigned pLength,
                      const TSecretRangesOf& pSecrets = {});
    // See T_TransportProtocolBase::AnswerEnded; false without a transport.
    bool AnswerEnded() const { return Cur && Cur->AnswerEnded(); }
    // See T_TransportProtocolBase::SetAnswerSecret.
    void SetAnswerSecret(bool pSecret);
    bool CloseConnect(Korvel::System::TError& pErr, bool pClosePhisical);
    bool ClearInputBuffer(Korvel::System::TError& pErr);
    // The chain from here down, "<NULL>" where it ends.
    Korvel::System::UnicodeString GetFrStr_ConnectString() const;
    void FlushBinLog();

    T_TransportProtocolBase* GetCur() const { return Cur.get(); }
    T_ConnectParams* GetCurConnectParams() const { return CurConnectParams; }

private:
    S_InitParams InitParams;
    TTransportFactory Factory;
    // Declared before the transport: its log is a child of this one.
    std::unique_ptr<Korvel::System::TLog> Log;
    std::unique_ptr<T_TransportProtocolBase> Cur;
    T_ConnectParams* CurConnectParams = nullptr;

    bool CheckCur(Korvel::System::TError& pErr, const wchar_t* sMet);
    void DeleteCur();
    Korvel::System::UnicodeString WireLabel(const wchar_t* pDirection) const;
    void LogMes(const Korvel::System::UnicodeString& pStr);
    void LogErr(const Korvel::System::UnicodeString& pStr);
    void LogRes(const Korvel::System::UnicodeString& pStr, bool pResult, const Korvel::System::TError& pErr);
};

} // namespace Korvel::Elmeter
