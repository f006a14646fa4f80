#pragma once

// The engine's client of a MOST modem that listens as a TCP server: it connects, switches the modem from
// its transparent mode into MOST (FF FF FF FF FF FF 00 00 00 00), confirms the session with the modem's
// verification index, reads and writes modem objects with server commands and closes. It runs on the
// engine's worker thread only, without locks or threads of its own.
//
// Input: received bytes wait in InputBuffer until they frame. The walk over them takes a size byte below 2
// as a format error and never holds more than C_MOST_MaxInputBytes, so a bad byte fails the receive
// instead of stalling it; a PDU that came with the one before it is taken by the next receive.
//
// The session ends by closing the TCP connection; no BreakSession is sent.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "values/zr_connectparams.h"
#include "zr_elmeter_limits.h"
#include "zr_error.h"
#include "zr_log.h"
#include "modem/zr_most_deviceinfo.h"
#include "modem/zr_most_pdu.h"
#include "zr_smartbuffer.h"
#include "zr_strings.h"
#include "transport/zr_trprwrapper.h"

namespace Korvel::Elmeter {

class T_MeterExchangeStatistic;
class TSupportSys;

class ZR4_MOST_Protocol {
public:
    // Read and write jobs.
    enum T_ModemObjectTags : int32_t {
        mo_ObjectList = 0,
        mo_Constants = 1,
        mo_Settings = 2,
        mo_SettingsModel = 3,
        mo_HostData_Base = 4,
        mo_HostData_User = 5,
        mo_HostModel_Base = 6,
        mo_HostModel_User = 7,
        mo_Status = 8,
        mo_SrvMode_Def = 9,
        mo_SrvMode_Cur = 10,
        mo_Identifiers = 11,
        mo_Priority = 12,
        mo_SerialNumber = 13,
    };
    using T_Jobs = std::vector<T_ModemObjectTags>;

    struct S_InitParams {
        // The modem listens and we connect; the other way round is not supported.
        bool ModemIsServer = true;
        Korvel::System::TLog* ParentLog = nullptr;
        // Counts the traffic and answers the cancel question; may be null.
        T_MeterExchangeStatistic* StatObject = nullptr;
        // The engine's reference data; kept, not used.
        TSupportSys* Informer = nullptr;
    };

    struct S_ConnectParams {
        // IP address or host name.
        Korvel::System::AnsiString Addr;
        // As wide as the connection record's: the TCP client refuses a number above 65535.
        uint32_t Port = 0;
        uint32_t TimeOutRead = C_MOST_DefTimeOutMs;
        uint32_t TimeOutConnect = C_MOST_DefTimeOutMs;
    };

    // One step over the received bytes.
    enum E_InputStep : int32_t {
        // The first PDU was taken out.
        C_Input_PDU = 0,
        // More bytes are needed.
        C_Input_NeedMore = 1,
        // The bytes cannot frame (or the first PDU does not parse): the input was emptied.
        C_Input_Failed = 2,
    };

    // Everything known about the modem; the command executors read it and fill its new values.
    ZR4_MOST_DeviceInfo DevInfo;
    // The outcome of every user record the last write of the user servers sent, by record index (an
    // empty error: written). A record it did not reach is not here.
    std::map<int, Korvel::System::TError> UserHostWriteResults;

    ZR4_MOST_Protocol();
    ~ZR4_MOST_Protocol();
    ZR4_MOST_Protocol(const ZR4_MOST_Protocol&) = delete;
    ZR4_MOST_Protocol& operator=(const ZR4_MOST_Protocol&) = delete;

    // Once per handler.
    bool Init(Korvel::System::TError& pErr, const S_InitParams& pParams);
    // TCP connect, the switch to MOST, the confirmed session. New edits of the user servers are dropped:
    // one modem's never reach another. A failed open closes the connection.
    bool OpenConnect(Korvel::System::TError& pErr, const S_ConnectParams& pParams);
    // Runs the read jobs in order into DevInfo; a job whose object the modem lacks is skipped. The first
    // failure ends the reading. Without pKeepConnect the connection is closed afterwards.
    bool ReadInfo(Korvel::System::TError& pErr, const T_Jobs& pJobs, bool pKeepConnect);
    // Runs the write jobs in order from the new values in DevInfo; a job whose object the modem lacks fails
    // as not supported. The user-server job sends every edited record and then drops them all.
    bool Write(Korvel::System::TError& pErr, const T_Jobs& pJobs, bool pKeepConnect);
    // Closes the connection and resets the state.
    bool CloseConnect(Korvel::System::TError& pErr);

    bool IsSocketOpened() const { return FlagSocketOpenned; }
    bool IsMostModeEnabled() const { return FlagMostModeEnabled; }
    bool IsSessionOpen() const { return FlagSessionOpen; }
    // The verification index of the last InitSession.
    uint8_t GetCurVerIdx() const { return CurVerIdx; }

    // ---- the input, as the receive walks it ----
    // The state of the received bytes: complete when all of them are whole PDUs (or exactly the text
    // "BUSY"), more needed while the last one is short, invalid at a size byte below 2.
    static ZR4_MOST_PDUVariant::E_FrameState InspectInputBuffer(const uint8_t* pData, std::size_t pCount);
    // One step of a receive: the first PDU parsed and removed, more needed, or a failure that empties
    // pInput (bytes that cannot frame, an input at C_MOST_MaxInputBytes that still needs more, a PDU that
    // does not parse).
    static E_InputStep TakeInputPDU(Korvel::System::TError& pErr, Korvel::System::TSmartBuffer& pInput,
                                    ZR4_MOST_PDUVariant& pPdu);

private:
    Korvel::System::TSmartBuffer InputBuffer;
    uint8_t CurVerIdx = 0;
    S_ConnectParams ConnectParams;
    S_InitParams InitParams;
    // Declared before the TCP client, whose log is its child and whose record it is.
    std::unique_ptr<Korvel::System::TLog> Log;
    T_ConnectParams IPClientConnectParams;
    // The TCP client in a transport holder of its own, which writes the wire dump.
    T_TrPrWrapper IPClient;
    bool FlagInit = false;
    bool FlagWaitKeyAnswer = false;
    bool FlagSocketOpenned = false;
    bool FlagMostModeEnabled = false;
    bool FlagSessionOpen = false;

    bool CheckInit(Korvel::System::TError& pErr, const wchar_t* pMethod) const;
    bool CheckModemIsServer(Korvel::System::TError& pErr) const;
    bool OpenConnect_NT(Korvel::System::TError& pErr);
    bool ChangeModeServerToClient_NT(Korvel::System::TError& pErr);
    bool ConfirmSession_NT(Korvel::System::TError& pErr);
    bool ReadInfo_NT(Korvel::System::TError& pErr, const T_Jobs& pJobs);
    bool ReadJob(Korvel::System::TError& pErr, T_ModemObjectTags pJob);
    bool Write_NT(Korvel::System::TError& pErr, const T_Jobs& pJobs);
    bool WriteJob(Korvel::System::TError& pErr, T_ModemObjectTags pJob);
    bool WriteUserHosts(Korvel::System::TError& pErr, uint8_t pObjNum);
    bool CloseConnect_NT(Korvel::System::TError& pErr);
    // The connection after a read or write: closed unless it is to be kept.
    void AfterJobs(bool pKeepConnect);

    // ---- exchange ----
    bool SendData_NT(Korvel::System::TError& pErr, Korvel::System::TSmartBuffer& pData);
    // At least one byte, then every byte already waiting, up to C_MOST_MaxInputBytes in the input.
    bool ReceiveData_NT(Korvel::System::TError& pErr);
    bool ReceivePDU_NT(Korvel::System::TError& pErr, ZR4_MOST_PDUVariant& pPdu);
    bool SendPDU(Korvel::System::TError& pErr, ZR4_MOST_PDUVariant& pPdu);
    bool SendAndReceivePDU(Korvel::System::TError& pErr, ZR4_MOST_PDUVariant& pRequest,
                           ZR4_MOST_PDUVariant& pAnswer);
    // A server command to object pObjNum: sent, answered by a server command, its result code checked.
    // pAnswerMustBeCmd false lets another PDU through (a read names the fault when it takes the data).
    bool ExchangeServerCmd(Korvel::System::TError& pErr, const ZR4_MOST_PDUVariant::TS_ServerCmd& pRequest,
                           ZR4_MOST_PDUVariant& pAnswer, bool pAnswerMustBeCmd);

    // ---- answers ----
    // "Ошибка диалога: принят PDU ..." when the answer's tag is not pExpected.
    static bool CheckPDUType(Korvel::System::TError& pErr, const ZR4_MOST_PDUVariant& pPdu,
                             ZRE_MOST_PduTags pExpected);
    static bool CheckPDUResult(Korvel::System::TError& pErr, const ZR4_MOST_PDUVariant::TS_ServerCmd& pAnswer);
    void GetPDUData_InitSession(const ZR4_MOST_PDUVariant& pPdu);
    // The answer's data into DevInfo, by the answer's object and command type.
    bool GetPDUData_Read(Korvel::System::TError& pErr, const ZR4_MOST_PDUVariant& pPdu);

    void LogMes(const Korvel::System::UnicodeString& pStr);
    void LogErr(const Korvel::System::UnicodeString& pStr);
    // "<method>: OK" as a notice, or "<method> ERR <error>" as an error line.
    void LogResult(const Korvel::System::UnicodeString& pMethod, bool pResult, const Korvel::System::TError& pErr);
    // "<method>: OK (<n> мс)" or "<method>: ERR (<n> мс) <error>", both notices.
    void LogResult(const Korvel::System::UnicodeString& pMethod, bool pResult, const Korvel::System::TError& pErr,
                   uint64_t pMs);
};

} // namespace Korvel::Elmeter
