#pragma once

// The relay-server client. The relay server is an outside service to which modems keep a connection; a
// client names a modem by its IMEI and the server passes meter bytes to it and back. The transport runs
// over a TCP client connected to the server, and the HDLC layer runs over it: each HDLC frame travels in
// one meter command, each answer in the acknowledgement of a command or in answer messages of its own.
//
// The relay protocol is plain TCP: the server is not authenticated and nothing is encrypted. That is the
// protocol the servers speak; a client cannot change it.
//
// One connection: the client sends FF F7 7F FF and Hello; the server asks for logins (LoginRequest,
// answered by LoginResponse) until it says Ready, OK or GoodBye; the client opens a session for the IMEI,
// sends meter bytes in meter commands and closes the session. Every meter command carries the next packet
// number of the transport.

#include <cstddef>
#include <cstdint>

#include "zr_elmeter_limits.h"
#include "transport/zr_transportprotocolbase.h"
#include "zr_zrs.h"

namespace Korvel::Elmeter {

// Why the relay server refused a connection (the code in the Result of GoodBye).
enum E_ZRS_Server_Error : int64_t {
    C_ERC_ZRSSRV_NoError = 0,
    C_ERC_ZRSSRV_Internal = 1,
    C_ERC_ZRSSRV_AccessRight = 2,
    C_ERC_ZRSSRV_CmdUnknown = 4,
    C_ERC_ZRSSRV_OperAbort = 5,
    C_ERC_ZRSSRV_BadSession = 6,
    C_ERC_ZRSSRV_BadAuth = 7,
    C_ERC_ZRSSRV_ConLimExc = 8,
    C_ERC_ZRSSRV_Busy = 9,
    C_ERC_ZRSSRV_NoData = 10,
    C_ERC_ZRSSRV_DevNotFound = 11,
    C_ERC_ZRSSRV_DevNotSupport = 12,
    C_ERC_ZRSSRV_DevBusy = 13,
    C_ERC_ZRSSRV_BadDataFormat = 14,
    C_ERC_ZRSSRV_BadParams = 15,
    C_ERC_ZRSSRV_DevNotReady = 16,
    C_ERC_ZRSSRV_LinkBroken = 17,
    C_ERC_ZRSSRV_ProtocolNotSup = 18,
    C_ERC_ZRSSRV_SubSysNotResp = 19,
    C_ERC_ZRSSRV_BadState = 20,
    C_ERC_ZRSSRV_QuotaExc = 21,
    C_ERC_ZRSSRV_BufferExc = 22,
    C_ERC_ZRSSRV_DB_Uni = 23,
    C_ERC_ZRSSRV_DB_Write = 24,
    C_ERC_ZRSSRV_DB_Read = 25,
    C_ERC_ZRSSRV_MeterNotRes = 26,
    C_ERC_ZRSSRV_ModemBroken = 27,
    C_ERC_ZRSSRV_ModemBadData = 28,
    C_ERC_ZRSSRV_MeterBusy = 29,
    C_ERC_ZRSSRV_DevNotResp = 30,
    C_ERC_ZRSSRV_TrashData = 31,
    C_ERC_ZRSSRV_UnknownError = 65535,
};
// "Ошибка # <number>" for a value without a text.
Korvel::System::UnicodeString GetName_E_ZRS_Server_Error(E_ZRS_Server_Error pValue);

// The command of a meter command (field 1); this client sends open, close and send.
enum E_ZRS_ZRMeterCMD : int32_t {
    C_ZRS_ZRMCMD_Unknow = 0,
    C_ZRS_ZRMCMD_OpenSession_IMEI = 1,
    C_ZRS_ZRMCMD_CloseSession_IMEI = 2,
    C_ZRS_ZRMCMD_SendToMeter_IMEI = 3,
    C_ZRS_ZRMCMD_MeterAnswer_IMEI = 4,
    C_ZRS_ZRMCMD_CloseSession_ID = 5,
    C_ZRS_ZRMCMD_SendToMeter_ID = 6,
    C_ZRS_ZRMCMD_GetModemParams = 7,
    C_ZRS_ZRMCMD_AnswModemParams = 8,
    C_ZRS_ZRMCMD_SetModemParams = 9,
    C_ZRS_ZRMCMD_SetModemParamsRes = 10,
    C_ZRS_ZRMCMD_GetConnectDevices = 11,
};

// The result of a meter command (field 2 of the server's answer).
enum E_ZRS_MeterCmdResult : int64_t {
    C_ZRS_CMDRes_Success = 0,
    C_ZRS_CMDRes_IMEINotFound = 1,
    C_ZRS_CMDRes_DeviceBusy = 2,
    C_ZRS_CMDRes_SessionNotFound = 3,
    C_ZRS_CMDRes_ModemError = 4,
    C_ZRS_CMDRes_DeviceDisconnect = 5,
    C_ZRS_CMDRes_InputDataError = 6,
    C_ZRS_CMDRes_UnknownCmd = 7,
    C_ZRS_CMDRes_NoData = 8,
    C_ZRS_CMDRes_Internal = 9,
    C_ZRS_CMDRes_ModemDeferSet = 10,
    C_ZRS_CMDRes_ModemSetFail = 11,
    C_ZRS_CMDRes_ModemSetPart = 12,
    C_ZRS_CMDRes_ModemBusy = 13,
    C_ZRS_CMDRes_BadState = 14,
    C_ZRS_CMDRes_BadParam = 15,
    C_ZRS_CMDRes_ModemNotReady = 16,
};
// "Код возврата # <number>" for a value without a text.
Korvel::System::UnicodeString GetName_E_ZRS_MeterCmdResult(E_ZRS_MeterCmdResult pValue);

// Field 2 of a meter command from the server; -1 when the message is no meter command or has no integer
// result.
long long ZRS_GetMeterCmdResult(const Korvel::System::ZRS_Variant& pMessage);
// The details of a GoodBye: the text of its Result, the code's display text in brackets behind it (the
// display text alone without a text). False: the GoodBye carries no Result.
bool ZRS_GetGoodByeDetails(Korvel::System::ZRS_TagStruct8* pGoodBye, Korvel::System::UnicodeString& pDetails);

// Collects one message of the relay server from the byte stream. It asks for no more bytes than the
// message still lacks, so the next message stays in the channel, and it refuses a message that would grow
// past its cap before those bytes are read: its buffer never holds more than the cap.
class T_ZRS_MessageReader {
public:
    enum E_Step {
        C_ZRSRead_More,      // GetNeed says how many bytes to receive next
        C_ZRSRead_Message,   // the message is complete; the reader starts over
        C_ZRSRead_TooLarge,  // refused by the cap; the reader starts over
        C_ZRSRead_Malformed, // no ZRS element; the reader starts over
    };

    explicit T_ZRS_MessageReader(unsigned pMaxBytes = C_TrPr_ZRS_MaxMessageBytes) : pvMaxBytes(pMaxBytes) {}

    // At least 1.
    unsigned GetNeed() const { return pvNeed; }
    // Keeps received bytes, also those of a receive that failed half-way, so the stream stays in step.
    // False when they would pass the cap (they are not kept).
    bool Append(Korvel::System::TError& pErr, const Korvel::System::TByteVector& pBytes);
    // Parses what was collected; pErr says why a message was refused.
    E_Step Parse(Korvel::System::TError& pErr, Korvel::System::ZRS_Variant& pMessage);
    void Reset();

    std::size_t GetCollected() const { return pvBytes.size(); }
    std::size_t GetCapacity() const { return pvBytes.capacity(); }

private:
    const unsigned pvMaxBytes;
    Korvel::System::TSmartBuffer pvBytes;
    unsigned pvNeed = 1;

    Korvel::System::UnicodeString TooLargeText() const;
};

class T_TrPr_ZRS_Server : public T_TransportProtocolBase {
public:
    // The client's identity in Hello: its system, version (both halves 1.1) and protocol.
    static constexpr uint16_t C_SystemID = 7;
    static constexpr uint64_t C_Version = 0x0001000100010001ULL;
    static constexpr uint8_t C_Protocol = 4;

    T_TrPr_ZRS_Server();

    bool IsSessionOpen() const { return FlagSessionOpen; }

protected:
    bool VM_Init(Korvel::System::TError& pErr) override;
    bool VM_SetConnectParams(Korvel::System::TError& pErr, T_ConnectParams* pParams) override;
    bool VM_OpenConnect(Korvel::System::TError& pErr) override;
    // One meter command with the bytes; the meter's answer that comes with the acknowledgement is kept
    // for the next receive.
    bool VM_SendBytes(Korvel::System::TError& pErr, Korvel::System::TSmartBuffer& pSource,
                      const TSecretRanges& pSecrets) override;
    bool VM_ReceiveBytes(Korvel::System::TError& pErr, Korvel::System::TSmartBuffer& pTarget, unsigned pCount,
                         unsigned* pResultCount) override;
    bool VM_CloseConnect(Korvel::System::TError& pErr, bool pClosePhisical) override;
    // Drops the meter bytes not handed out yet: the layer above calls it before each send, so an answer
    // that came too late cannot pass for the next one. Never called after an acknowledgement.
    bool VM_ClearInputBuffer(Korvel::System::TError& pErr) override;

    bool SendHello(Korvel::System::TError& pErr);
    // Takes the server's greeting, answering its login requests on the way.
    bool ReceiveHello(Korvel::System::TError& pErr);
    bool Process_Login(Korvel::System::TError& pErr, Korvel::System::ZRS_TagStruct8* pLoginRequest);
    void Process_Goodbye(Korvel::System::TError& pErr, Korvel::System::ZRS_TagStruct8* pGoodByeStruct);
    bool OpenSession(Korvel::System::TError& pErr);
    bool SendZrsVariant(Korvel::System::TError& pErr, Korvel::System::ZRS_Variant& pMessage,
                        const TSecretRanges& pSecrets = {});
    bool ReceiveZrsVariant(Korvel::System::TError& pErr, Korvel::System::ZRS_Variant& pMessage);

private:
    // Meter bytes received and not yet handed out; its read index marks the next byte to hand out.
    Korvel::System::TSmartBuffer ReadBytes;
    uint32_t PacketID = 0;
    bool FlagSessionOpen = false;
    T_ZRS_MessageReader pvReader;

    // A meter command with its command, the IMEI and the next packet number; null with pErr set when it
    // cannot be built.
    Korvel::System::ZRS_TagStruct8* NewMeterCmd(Korvel::System::TError& pErr, Korvel::System::ZRS_Variant& pCmd,
                                                E_ZRS_ZRMeterCMD pCommand, const wchar_t* pMethod);
    // Open and close carry the soft password, marked secret for the wire dump.
    bool SendSessionCmd(Korvel::System::TError& pErr, E_ZRS_ZRMeterCMD pCommand, const wchar_t* pMethod,
                        Korvel::System::ZRS_Variant& pAnswer);
    // The server's answer to an open (pOpen) or a close.
    bool CheckSessionAnswer(Korvel::System::TError& pErr, const Korvel::System::ZRS_Variant& pAnswer, bool pOpen);
    // One answer message of the server into ReadBytes.
    bool ReceiveAnswer(Korvel::System::TError& pErr);
    // After a message the transport cannot take the stream is lost: the channel is closed.
    void DropConnection();
};

} // namespace Korvel::Elmeter
