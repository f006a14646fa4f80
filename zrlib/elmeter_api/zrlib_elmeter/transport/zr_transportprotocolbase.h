#pragma once

// A link layer of the transport chain. Transports are stacked: each owns the holder (T_TrPrWrapper)
// of the layer below it, and the meter protocol owns the top holder. A physical transport owns an
// operating-system channel and is the bottom of its chain; a logical one speaks through the layer below.
//
// The public operations wrap the virtual ones with what every layer shares: result lines in the log,
// traffic counting, the progress call-back and the cancel check. Bytes on the wire are logged by the
// holders, not here, so every layer's traffic is logged once and secrets are masked in one place.
//
// Receive contract of every transport: a receive of N bytes appends exactly N bytes or fails.

#include <cstddef>
#include <functional>
#include <memory>

#include "values/zr_connectparams.h"
#include "zr_error.h"
#include "zr_log.h"
#include "values/zr_meterenums.h"
#include "zr_smartbuffer.h"

namespace Korvel::Elmeter {

class T_MeterExchangeStatistic;
class T_TransportProtocolBase;
class T_TrPrWrapper;

// Where a holder gets the transport an identifier names: TrPr_Create, unless a caller puts transports of
// its own into the chain (a byte source standing in for a line).
using TTransportFactory =
    std::function<std::unique_ptr<T_TransportProtocolBase>(Korvel::System::TError&, E_TransportProtocolIdent)>;

// Byte ranges of a send that hold a secret (a password, a key): the holder logs them masked. The
// caller marks them; a layer that frames the bytes passes them down moved to where they lie in the
// frame (TrPr_ShiftSecrets).
using Korvel::System::S_SecretRange;
using Korvel::System::TSecretRanges;

// The parts of pSecrets inside the source bytes [pStart, pStart + pCount), moved so that pStart lies at
// pTargetOffset: a header of n bytes in front of the whole source is (pSecrets, 0, size, n); one segment
// of a split send is (pSecrets, segment start, segment size, header size of its frame).
TSecretRanges TrPr_ShiftSecrets(const TSecretRanges& pSecrets, std::size_t pStart, std::size_t pCount,
                                std::size_t pTargetOffset);

// The ranges that hold a secret in a receive buffer as it grows, found from the whole buffer: a receive
// dumps each new piece as it arrives, before anything is parsed.
using TSecretRangesOf = std::function<TSecretRanges(const Korvel::System::TSmartBuffer& pReceived)>;

class T_TransportProtocolBase {
public:
    enum E_TranspProtType : int32_t {
        C_TrPr_Type_Unknown = 0,
        C_TrPr_Type_Logical = 1,
        C_TrPr_Type_Phisical = 2,
    };

    struct T_InitParams {
        // Parent of the transport's own log; null: no log.
        Korvel::System::TLog* MainLog = nullptr;
        // Null: no traffic counting, no progress call-back, no cancel check.
        T_MeterExchangeStatistic* StatObject = nullptr;
    };

    // Result of the last open; a logical layer decides by it whether a close must end a session.
    bool Connected = false;

    T_TransportProtocolBase(const T_TransportProtocolBase&) = delete;
    T_TransportProtocolBase& operator=(const T_TransportProtocolBase&) = delete;
    virtual ~T_TransportProtocolBase();

    bool Init(Korvel::System::TError& pErr, const T_InitParams& pInitParams);
    // Consumes this layer's identifier from pParams->TransportChain and passes the rest down. The record
    // is read again at every open, send and receive: it must outlive the chain.
    bool SetConnectParams(Korvel::System::TError& pErr, T_ConnectParams* pParams);
    // The channel first: a logical layer opens the layer below before itself.
    bool OpenConnect(Korvel::System::TError& pErr);
    bool SendBytes(Korvel::System::TError& pErr, Korvel::System::TSmartBuffer& pSource,
                   const TSecretRanges& pSecrets = {});
    // Appends exactly pCount bytes to pTarget or fails; pResultCount, when given, gets the bytes appended.
    bool ReceiveBytes(Korvel::System::TError& pErr, Korvel::System::TSmartBuffer& pTarget, unsigned pCount,
                      unsigned* pResultCount = nullptr);
    // The answer to the last request has come whole and every byte of it was handed out: a further
    // receive can only fail. False for a layer that cannot know where an answer ends.
    virtual bool AnswerEnded() const { return false; }
    // Without pClosePhisical the sessions of the logical layers end and the channel stays open.
    bool CloseConnect(Korvel::System::TError& pErr, bool pClosePhisical);
    // Drops what has arrived and was not asked for, so an answer that came too late cannot pass for the
    // answer to the next request.
    bool ClearInputBuffer(Korvel::System::TError& pErr);
    // The answer to the next request holds a secret (a PIN, a password, an HLS proof): a layer that frames
    // the answer masks its data in the wire log below it. Stays until set again.
    void SetAnswerSecret(bool pSecret) { pvAnswerSecret = pSecret; }
    // The holder below this layer creates its transports with pFactory (see T_TrPrWrapper).
    void SetTransportFactoryBelow(const TTransportFactory& pFactory);

    // "HDLC.TCPClient.<NULL>".
    Korvel::System::UnicodeString GetFrStr_ConnectString() const;
    const Korvel::System::UnicodeString& GetFrStr_ShortName() const { return pvShortName; }
    E_TransportProtocolIdent GetIdent() const { return pvIdent; }
    E_TranspProtType GetType() const { return pvType; }
    // The other end as wire log lines name it (a port name, an address); empty while there is none.
    virtual Korvel::System::UnicodeString GetFrStr_Peer() const { return {}; }
    void FlushBinLog();

protected:
    T_TransportProtocolBase(E_TranspProtType pType, E_TransportProtocolIdent pIdent);

    virtual bool VM_Init(Korvel::System::TError& pErr) = 0;
    virtual bool VM_SetConnectParams(Korvel::System::TError& pErr, T_ConnectParams* pParams) = 0;
    virtual bool VM_OpenConnect(Korvel::System::TError& pErr) = 0;
    // Sends all bytes of pSource; a layer that frames them hands pSecrets down shifted.
    virtual bool VM_SendBytes(Korvel::System::TError& pErr, Korvel::System::TSmartBuffer& pSource,
                              const TSecretRanges& pSecrets) = 0;
    virtual bool VM_ReceiveBytes(Korvel::System::TError& pErr, Korvel::System::TSmartBuffer& pTarget,
                                 unsigned pCount, unsigned* pResultCount) = 0;
    virtual bool VM_CloseConnect(Korvel::System::TError& pErr, bool pClosePhisical) = 0;
    virtual bool VM_ClearInputBuffer(Korvel::System::TError& pErr) = 0;

    // The record of the last SetConnectParams; not owned.
    T_ConnectParams* pvCurConnectParams = nullptr;

    // The holder of the layer below; empty under a physical transport.
    T_TrPrWrapper& NextProtoWrapper() { return *pvNextProtoWrapper; }

    bool IsAnswerSecret() const { return pvAnswerSecret; }

    // Each does nothing while the transport has no log; a line composed only for the log is built only
    // while IsLogging.
    bool IsLogging() const { return pvLog != nullptr; }
    void LogMes(const Korvel::System::UnicodeString& pStr);
    void LogWrn(const Korvel::System::UnicodeString& pStr);
    void LogErr(const Korvel::System::UnicodeString& pStr);
    void LogErr(const Korvel::System::UnicodeString& pStr, const Korvel::System::TError& pErr);
    void LogErr(const Korvel::System::TError& pErr);
    // "<text> - OK" as a notice, or "<text>: <error>" as an error line.
    void LogRes(const Korvel::System::UnicodeString& pStr, bool pResult, const Korvel::System::TError& pErr);

    // Count the bytes under this layer's identifier and report progress; false: the call-back said stop.
    bool RefreshStat_TrafficSend(Korvel::System::TError& pErr, unsigned pBytes);
    bool RefreshStat_TrafficReceive(Korvel::System::TError& pErr, unsigned pBytes);
    // False with C_ERC_UserCancel in pErr when the user cancelled.
    bool RefreshStat_CheckCancel(Korvel::System::TError& pErr);

private:
    const E_TranspProtType pvType;
    const E_TransportProtocolIdent pvIdent;
    const Korvel::System::UnicodeString pvShortName;
    bool pvAnswerSecret = false;
    T_InitParams pvInitParams;
    // Declared before the holder below: that holder's log is a child of this one.
    std::unique_ptr<Korvel::System::TLog> pvLog;
    std::unique_ptr<T_TrPrWrapper> pvNextProtoWrapper;

    bool RefreshStat_Traffic(Korvel::System::TError& pErr, unsigned pBytes, bool pSend);
    Korvel::System::UnicodeString Label(const wchar_t* pOperation) const;
};

} // namespace Korvel::Elmeter
