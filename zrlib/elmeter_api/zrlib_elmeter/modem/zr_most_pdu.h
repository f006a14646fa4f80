#pragma once

// One PDU of MOST, the binary dialogue with a modem in its server mode: its layout in both directions, the
// codes it carries with their texts, the one-byte time code of durations and the verification bytes.
//
// Every PDU starts with a size byte (the PDU's whole length, this byte included) and a tag byte; numbers are
// big-endian. A busy modem answers with the bare text "BUSY" instead of a PDU.

#include <array>
#include <cstddef>
#include <cstdint>

#include "zr_error.h"
#include "zr_smartbuffer.h"
#include "zr_strings.h"

namespace Korvel::Elmeter {

enum ZRE_MOST_PduTags : uint32_t {
    ZRC_MOST_PduTag_Unknown = 0,
    ZRC_MOST_PduTag_BreakSession = 1,
    ZRC_MOST_PduTag_HoldSession = 2,
    // Tags 3 and 5..8 are named only: their bodies are neither built nor parsed.
    ZRC_MOST_PduTag_TransparentData = 3,
    ZRC_MOST_PduTag_ServerCmd = 4,
    ZRC_MOST_PduTag_ModemObjNotify = 5,
    ZRC_MOST_PduTag_LargeTransparentData = 6,
    ZRC_MOST_PduTag_ServerMsgProcessingPrefix = 7,
    ZRC_MOST_PduTag_SwitchToRawState = 8,
    ZRC_MOST_PduTag_InitSession = 255,
    // Not a wire tag: the bare "BUSY" text.
    ZRC_MOST_PduTag_BUSY_TEXT = 0xFF01,
};

enum ZRE_MOST_CmdTypes : uint8_t {
    ZRC_MOST_CmdType_is_ReadData = 1,
    ZRC_MOST_CmdType_is_WriteData = 2,
    ZRC_MOST_CmdType_is_ReadObjModel = 3,
};

enum ZRE_MOST_CmdResultCodes : uint8_t {
    ZRC_MOST_CmdResultCode_is_NoErr = 0,
    ZRC_MOST_CmdResultCode_is_ObjErr = 1,
    ZRC_MOST_CmdResultCode_is_ObjIndexErr = 2,
    ZRC_MOST_CmdResultCode_is_CmdTypeErr = 3,
    ZRC_MOST_CmdResultCode_is_ObjCmdTypeErr = 4,
    ZRC_MOST_CmdResultCode_is_ParamErr = 5,
    ZRC_MOST_CmdResultCode_is_HardErr = 6,
    ZRC_MOST_CmdResultCode_is_AccessErr = 7,
};

// Why the modem opened the session; bits 32 and 64 have no name.
enum ZRE_MOST_WhyConnectBits : uint8_t {
    ZRC_MOST_WhyConnect_Unknown = 0,
    ZRC_MOST_WhyConnect_PowerUP = 1,
    ZRC_MOST_WhyConnect_Manual = 2,
    ZRC_MOST_WhyConnect_Event = 4,
    ZRC_MOST_WhyConnect_HardDefect = 8,
    ZRC_MOST_WhyConnect_IntRestart = 16,
    ZRC_MOST_WhyConnect_Reconnect = 128,
};

enum ZRE_MOST_InformerBits : uint32_t {
    ZRC_MOST_Informer_ConnectToBase = 1,
    ZRC_MOST_Informer_RawTransferReady = 2,
    ZRC_MOST_Informer_ViaTCPServer = 4,
    ZRC_MOST_Informer_GSMTehnology = 8,
    ZRC_MOST_Informer_UserHostWarning = 16,
    // The InitSession carried no informer byte.
    ZRC_MOST_Informer_NoPresent = 0x8000,
};

enum ZRE_MOST_ModelHeader : uint8_t {
    ZRC_MOST_MHB_HasDescField = 1,
    ZRC_MOST_MHB_HasCmdType_ReadData = 2,
    ZRC_MOST_MHB_HasCmdType_WriteData = 4,
    ZRC_MOST_MHB_HasNotifyMsg = 8,
};

enum ZRE_MOST_Modem_BreakSession_AccessPriority_Reqs : uint8_t {
    ZRC_MOST_MBSAP_None = 0,
    ZRC_MOST_MBSAP_ReqNewRegistration = 1,
    ZRC_MOST_MBSAP_ReqNewRegistrationGSM = 2,
    ZRC_MOST_MBSAP_ReqNewRegistrationNBIoT = 3,
    ZRC_MOST_MBSAP_ImmNewRegistration = 4,
    ZRC_MOST_MBSAP_ImmNewRegistrationGSM = 5,
    ZRC_MOST_MBSAP_ImmNewRegistrationNBIoT = 6,
};

enum ZRE_MOST_Modem_BreakSession_TimeOut_Modes : uint8_t {
    ZRC_MOST_MBSTO_NextCurrentTypeInterval_mode = 0,
    ZRC_MOST_MBSTO_NextUserHostInerval_mode = 1,
    ZRC_MOST_MBSTO_NextDirectBaseHostInerval_mode = 2,
};

// The objects a modem may hold. These are names: the number under which a modem keeps an object comes
// from its object list.
enum ZRE_MOST_ObjectNames : uint32_t {
    ZRC_MOST_ModemObj_ObjectList = 0,
    ZRC_MOST_ModemObj_ModelsList = 1,
    ZRC_MOST_ModemObj_BaseHostSet = 2,
    ZRC_MOST_ModemObj_UserHostSet = 3,
    ZRC_MOST_ModemObj_Settings = 4,
    ZRC_MOST_ModemObj_PasswordW = 5,
    ZRC_MOST_ModemObj_SerialNum = 6,
    ZRC_MOST_ModemObj_CommonData = 7,
    ZRC_MOST_ModemObj_TimeFlow = 8,
    ZRC_MOST_ModemObj_EventsMng = 9,
    ZRC_MOST_ModemObj_ConstantList = 10,
    ZRC_MOST_ModemObj_TranspDataMng = 11,
    ZRC_MOST_ModemObj_MnfSign = 12,
    ZRC_MOST_ModemObj_Status = 13,
    ZRC_MOST_ModemObj_ServerSet = 14,
    ZRC_MOST_ModemObj_Idents = 15,
    ZRC_MOST_ModemObj_PreferSet = 16,
    // The result of a failed look-up, not a modem object.
    ZRC_MOST_ModemObj_NotFound = 32768,
};

// ---- texts ----
// "PDUTag # n" for a tag without a name.
Korvel::System::UnicodeString ZRF_MOST_GetFrStr_PDUTagShort(ZRE_MOST_PduTags pTag);
// The names of the set bits joined by ", "; "Unknown" when no bit is set.
Korvel::System::UnicodeString ZRF_MOST_GetFrStr_ReasonConnectShort(uint8_t pReason);
Korvel::System::UnicodeString ZRF_MOST_GetFrStr_ObjectNameShort(ZRE_MOST_ObjectNames pName);
Korvel::System::UnicodeString ZRF_MOST_GetFrStr_ServerCmdType(ZRE_MOST_CmdTypes pType);

// ---- the one-byte time code of durations ----
// Strictly increasing over all 256 codes: 0 → 1 s, 64 → 255 s, 157 → 14400 s, 255 → 73200 s.
uint32_t ZRF_MOST_CodeTimeToSeconds(uint8_t pCode);
// The code of a duration; one between two code points goes to a neighbouring code, one past the last to 255.
uint8_t ZRF_MOST_SecondsToCodeTime(uint32_t pSeconds);

// ---- verification bytes ----
// The two bytes that follow a verification index in the long HoldSession and every BreakSession: the
// CRC-16/MCRF4XX (reflected 0x1021, start FFFF) of the index byte, low byte first. The fixed rule of the
// modems we speak to; the test modem calls this very function. It is no authentication: anyone can compute
// the bytes. MOST has none, and the modem is trusted by its address.
void ZRF_MOST_CalcVerification(uint8_t pIndex, uint8_t& pFirst, uint8_t& pSecond);

class ZR4_MOST_PDUVariant {
public:
    // Sent by the modem when it switches to MOST.
    struct TS_InitSession {
        // The body after the tag: version 1, sign 8, firmware name 5, target 1, index 1, protocol 1,
        // IMEI 9 (packed BCD), verification index 1; an informer byte may follow.
        static constexpr unsigned C_BodySize = 27;
        // How many bytes of its PDU the InitSession's size byte leaves out: 0 here, for it counts the whole
        // PDU as every other size byte does. In the other reading a modem sends 28 for the same 29 bytes,
        // leaving itself out; 1 here would accept that and refuse ours.
        static constexpr unsigned C_SizeUncounted = 0;
        // The size byte of a PDU without and with the informer byte.
        static constexpr unsigned Size_Initial = 2 + C_BodySize - C_SizeUncounted;
        static constexpr unsigned Size_Informer = Size_Initial + 1;
        static constexpr unsigned C_IMEIBytes = 9;
        static constexpr unsigned C_IMEIChars = 2 * C_IMEIBytes;

        uint8_t Version = 0;
        std::array<uint8_t, 8> Sign{};
        // Firmware name, ASCII, ends at the first zero byte.
        std::array<uint8_t, 5> FWName{};
        uint8_t TargetID = 0;
        uint8_t Index = 0;
        // ZRE_MOST_UARTProtocols.
        uint8_t Protocol_ID = 0;
        // Decimal digit characters; the first zero ends the number.
        std::array<char, C_IMEIChars> IMEI{};
        // ZRE_MOST_WhyConnectBits; not carried on the wire, always 0 after a parse.
        uint8_t WhyConnect = 0;
        // The modem's verification index, to be sent back in the confirming HoldSession.
        uint8_t VerIdx = 0;
        // ZRE_MOST_InformerBits; ZRC_MOST_Informer_NoPresent when the modem sent none.
        uint32_t Informer = ZRC_MOST_Informer_NoPresent;

        Korvel::System::UnicodeString GetFrStr_FWName() const;
        Korvel::System::UnicodeString GetFrStr_ReasonName() const;
        // The IMEI characters up to the first zero.
        Korvel::System::AnsiString GetIMEIText() const;
    };

    struct TS_ServerCmd {
        // The most data a request can carry: its size byte counts six header bytes besides them.
        static constexpr std::size_t C_MaxRequestData = 255 - 6;

        // Number in the modem's object list.
        uint8_t ObjNum = 0;
        // Record index inside the object.
        uint8_t ObjIndex = 0;
        // ZRE_MOST_CmdTypes.
        uint8_t CmdType = 0;
        // The byte after the command type: the page number in a request (sent only with data)...
        uint8_t PageNum = 0;
        // ...and the result code in an answer (ZRE_MOST_CmdResultCodes).
        uint8_t ResultCode = 0;
        Korvel::System::TByteVector Data;
        // ZRE_MOST_ModelHeader bits of a ReadObjModel answer.
        uint8_t ModelHeader = 0;
        Korvel::System::TByteVector ModelInfo;

        void Clear();
    };

    struct TS_HoldSession {
        // The short form carries no verification.
        bool IsShortMode = false;
    };

    struct TS_BreakSession {
        // 0..3: how many of the three option bytes follow the verification; any other is sent as 0.
        uint32_t Mode = 0;
        uint8_t TimeOut_Coded = 0;
        // ZRE_MOST_Modem_BreakSession_AccessPriority_Reqs.
        uint8_t AccessPriority = 0;
        // ZRE_MOST_Modem_BreakSession_TimeOut_Modes.
        uint8_t TimeOutMode = 0;
    };

    // What the first bytes of a stream hold; the session frames its input with this, so that it and the
    // parser agree on where a PDU ends.
    enum E_FrameState : int32_t {
        C_Frame_Complete = 0,
        C_Frame_NeedMore = 1,
        // A size byte below 2 cannot frame a PDU: no further byte will complete it.
        C_Frame_Invalid = 2,
    };

    // The size byte as received; 0 after Clear.
    uint32_t Size = 0;
    // The verification index this side sends in HoldSession and BreakSession.
    uint8_t VerifIndex = 0;
    TS_InitSession InitSession;
    TS_ServerCmd ServerCmd;
    TS_HoldSession HoldSession;
    TS_BreakSession BreakSession;
    // 0 when empty; set through Set_Tag.
    ZRE_MOST_PduTags CurTag = ZRC_MOST_PduTag_Unknown;

    // The state of pCount bytes at pData; for a complete PDU its length (the bare "BUSY" text included).
    // For more needed, pLength is the length the size byte announces (0 while even that is missing).
    static E_FrameState InspectFrame(const uint8_t* pData, std::size_t pCount, std::size_t& pLength);

    // One PDU from the read index. On success the index stands right after the PDU, whatever its body
    // used. On failure the PDU is cleared and the index stays at the PDU's start; "need N more bytes"
    // (no-data with the count) when the buffer ends inside the PDU.
    bool ParseFromBuff(Korvel::System::TError& pErr, Korvel::System::TSmartBuffer& pBuf);
    // Appends the PDU of the current tag (HoldSession, BreakSession, ServerCmd request); nothing is
    // appended on failure.
    bool EncodeToBuf(Korvel::System::TError& pErr, Korvel::System::TSmartBuffer& pBuf);

    // Tag and size 0; the records keep their contents.
    void Clear();
    // A different tag clears first; the same tag changes nothing.
    void Set_Tag(ZRE_MOST_PduTags pTag);
    ZRE_MOST_PduTags GetTag() const { return CurTag; }
    bool Is_BusyText() const { return CurTag == ZRC_MOST_PduTag_BUSY_TEXT; }
    bool Is_InitSession() const { return CurTag == ZRC_MOST_PduTag_InitSession; }

    static void CalcVerification(uint8_t pIndex, uint8_t& pFirst, uint8_t& pSecond)
    {
        ZRF_MOST_CalcVerification(pIndex, pFirst, pSecond);
    }
    void CalcVerification(uint8_t& pFirst, uint8_t& pSecond) const { CalcVerification(VerifIndex, pFirst, pSecond); }
    static void AddMOSTHeader(Korvel::System::TSmartBuffer& pBuf, uint8_t pSize, uint8_t pTag);
    void AddMOSTVerification(Korvel::System::TSmartBuffer& pBuf) const;

    Korvel::System::UnicodeString GetFrStr_CurrentTag() const;
    // One line for the session log: the tag and, for InitSession and ServerCmd, what they carry.
    Korvel::System::UnicodeString GetFrStr_Caption() const;

private:
    bool ParseFromBuff_InitSession(Korvel::System::TError& pErr, const uint8_t* pBody, std::size_t pBodySize);
    bool ParseFromBuff_ServerCmd(Korvel::System::TError& pErr, const uint8_t* pBody, std::size_t pBodySize);
    void EncodeToBufNT_HoldSession(Korvel::System::TSmartBuffer& pBuf) const;
    void EncodeToBufNT_BreakSession(Korvel::System::TSmartBuffer& pBuf);
    bool EncodeToBufNT_ServerCmd(Korvel::System::TError& pErr, Korvel::System::TSmartBuffer& pBuf) const;
};

} // namespace Korvel::Elmeter
