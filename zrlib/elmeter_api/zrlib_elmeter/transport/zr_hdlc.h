#pragma once

// The HDLC layer of the transport chain (IEC 62056-46): frame format type 3 with CRC-16/X.25 check
// sequences, the client side of normal response mode with a window of one frame each way. It sits
// between the meter protocol, which hands it whole APDUs behind their LLC header, and the transport
// below. It opens the link with DISC and SNRM/UA, cuts an APDU into I-frames of the negotiated size,
// collects the meter's (possibly segmented) answer and serves the protocol's reads from it, and closes
// the link with DISC.
//
// No byte stuffing: frames are delimited by the length in their format field, so the frame reader asks
// the layer below for exactly the bytes the frame still needs (C_ERC_NoData with the missing count).

#include <array>
#include <cstdint>

#include "transport/zr_transportprotocolbase.h"

namespace Korvel::Elmeter {

// The command of a frame: for S- and U-frames the control byte with the poll/final bit and the sequence
// numbers cleared; every I-frame carries the marker ZRC_hdlccmd_IFrame.
enum ZRE_HDLC_Command : int32_t {
    ZRC_hdlccmd_Unknown = 0,
    ZRC_hdlccmd_RR = 1,
    ZRC_hdlccmd_RNR = 5,
    ZRC_hdlccmd_REJ = 9,
    ZRC_hdlccmd_SREJ = 13,
    ZRC_hdlccmd_UI = 3,
    ZRC_hdlccmd_SIM_OR_RIM = 7,
    ZRC_hdlccmd_SARM_OR_DM = 15,
    ZRC_hdlccmd_SARM = 15,
    ZRC_hdlccmd_UP = 35,
    ZRC_hdlccmd_SABM = 47,
    ZRC_hdlccmd_DISC_OR_RD = 67,
    ZRC_hdlccmd_SARME = 79,
    ZRC_hdlccmd_UA = 99,
    ZRC_hdlccmd_SABME = 111,
    ZRC_hdlccmd_SNRM = 131,
    ZRC_hdlccmd_FRMR = 135,
    ZRC_hdlccmd_XID = 175,
    ZRC_hdlccmd_SM = 195,
    ZRC_hdlccmd_SNRME = 207,
    ZRC_hdlccmd_TEST = 227,
    ZRC_hdlccmd_UIH = 239,
    ZRC_hdlccmd_IFrame = 32767,
};

enum ZRE_HDLC_TypeFrame : int32_t {
    ZRC_hdlctf_Unknown = 0,
    ZRC_hdlctf_I = 1,
    ZRC_hdlctf_S = 2,
    ZRC_hdlctf_U = 3,
};

class T_HDLC : public T_TransportProtocolBase {
public:
    // A sequence number that is not there (N(S) of an S-frame, both of a U-frame).
    static constexpr uint32_t C_NoCounter = 0xFFFFFFFF;

    // The format field: frame type, segmentation bit and the frame length, which counts from the first
    // format byte through the last check sequence, flags excluded.
    class T_Format {
    public:
        int TypeFrame = 3;
        bool IsSegment = false;
        int Size = 0;

        // Reads the field at the read position; the position moves only on success.
        bool Parse(Korvel::System::TError& pErr, Korvel::System::TSmartBuffer& pSource);
        bool Encode(Korvel::System::TError& pErr, Korvel::System::TSmartBuffer& pDest) const;
        // Bytes of the field for TypeFrame: 1 for type 0, 3 for type 8, else 2.
        unsigned GetLength() const;
    };

    // One station address, packed by width: one byte 0..127; two bytes upper (7 bits) << 7 | lower
    // (7 bits); four bytes upper (14 bits) << 14 | lower (14 bits). The width on the wire follows from
    // the magnitude of Value.
    class T_Addr {
    public:
        uint32_t Value = 0;

        // The position moves only on success.
        bool Parse(Korvel::System::TError& pErr, Korvel::System::TSmartBuffer& pSource);
        bool Encode(Korvel::System::TError& pErr, Korvel::System::TSmartBuffer& pDest) const;
        // pSize 0 picks 2 for a lower address up to 127, else 4; 1, 2 and 4 force the width; any other
        // size packs 0.
        void SetAsDLMS(uint16_t pUpper, uint16_t pLower, uint8_t pSize);
        void GetAsDLMS(uint16_t& pUpper, uint16_t& pLower, uint8_t& pSize) const;
        unsigned GetLength() const;
        // "1.17".
        Korvel::System::UnicodeString GetFrStr_DLMS() const;
        // The upper or the lower address is the all-station address of its width: the caller does not
        // know which station will answer.
        bool IsAllStation() const;

        T_Addr& operator=(int pValue);
        bool operator!=(const T_Addr& pOther) const { return Value != pOther.Value; }
        bool operator==(const T_Addr& pOther) const { return Value == pOther.Value; }
    };

    // The control field; the link uses the one-byte form (sequence numbers modulo 8) only.
    class T_Control {
    public:
        std::array<uint8_t, 8> Data{};
        ZRE_HDLC_Command Cmd = ZRC_hdlccmd_Unknown;
        uint32_t NR = C_NoCounter;
        uint32_t NS = C_NoCounter;
        bool PF = false;
        ZRE_HDLC_TypeFrame TypeFrame = ZRC_hdlctf_Unknown;

        // The position moves only on success.
        bool Parse(Korvel::System::TError& pErr, Korvel::System::TSmartBuffer& pSource);
        // An unset TypeFrame is taken from the command.
        bool Encode(Korvel::System::TError& pErr, Korvel::System::TSmartBuffer& pDest);
        // Accepts 1, 2, 4 or 8; any other width is ignored.
        void Set_Modul(uint16_t pModul);

    private:
        unsigned pvModul = 1;

        bool CheckModul(Korvel::System::TError& pErr, const wchar_t* pMethod) const;
    };

    // One frame.
    class T_Packet {
    public:
        T_Format Format;
        T_Addr DA;
        T_Addr SA;
        T_Control Control;
        Korvel::System::TSmartBuffer Info;

        // Appends the whole frame; Format.Size must already hold the frame length (SetSizeFromFields).
        bool Encode(Korvel::System::TError& pErr, Korvel::System::TSmartBuffer& pDest);
        // Reads one whole frame from the read position. A frame not yet complete asks for the bytes it
        // still needs (C_ERC_NoData, CtxCode = the missing count, never more than the frame holds); a
        // frame whose declared length cannot hold its fields is invalid data. On failure the packet and
        // the read position stay as they were.
        bool Parse(Korvel::System::TError& pErr, Korvel::System::TSmartBuffer& pSource);
        // Sets Format.Size from the addresses and the information field (a type-3 format field).
        void SetSizeFromFields();
        void Clear() { Info.Clear(); }

        ZRE_HDLC_Command GetCmd() const { return Control.Cmd; }
        bool IsSegmented() const { return Format.IsSegment; }
        uint32_t GetNS() const;
        uint32_t GetNR() const;
        bool IsNSPresent() const { return GetNS() != C_NoCounter; }
        bool IsNRPresent() const { return GetNR() != C_NoCounter; }

        // pIsSend: the name of a command this side sends; else of a response it receives.
        Korvel::System::UnicodeString GetFrStr_CmdName(bool pIsSend) const;
        // pDirect 1: a command sent, 2: a response received, other: both names.
        static Korvel::System::UnicodeString GetFrStr_CmdName(int pDirect, ZRE_HDLC_Command pCmd);
        // "16->1.17 SNRM Info[23]".
        Korvel::System::UnicodeString GetFrStr_SendSummary() const;
        // "1.17->16 I Info[40] NR: 1 NS: 0".
        Korvel::System::UnicodeString GetFrStr_ReceiveSummary() const;

    private:
        Korvel::System::UnicodeString SummaryTail() const;
    };

    T_HDLC();

    // Negotiated information-field lengths; 0 while the link is not open.
    uint16_t GetCurMaxSend() const { return CurMaxSend; }
    uint16_t GetCurMaxReceive() const { return CurMaxReceive; }
    const T_Addr& GetCurAddr_SA() const { return CurAddr_SA; }
    const T_Addr& GetCurAddr_DA() const { return CurAddr_DA; }
    // The counter + 1, or 0 past Max_Counter.
    unsigned GetNextCounter(const unsigned& pCounter) const;
    // Reads the UA's parameter group and lowers the proposed lengths to what the station offers. Parameters
    // left out take the standard's defaults, an empty field means all four defaults; an unknown parameter is
    // skipped by its length. Nothing is changed when a parameter is malformed or out of range.
    bool SNRM_ParseInfo(Korvel::System::TError& pErr, Korvel::System::TSmartBuffer& pInfo);

    bool AnswerEnded() const override { return pvAnswerComplete && ReadBuffer.GetSizeLeft() == 0; }

protected:
    bool VM_Init(Korvel::System::TError& pErr) override;
    bool VM_SetConnectParams(Korvel::System::TError& pErr, T_ConnectParams* pParams) override;
    bool VM_OpenConnect(Korvel::System::TError& pErr) override;
    bool VM_SendBytes(Korvel::System::TError& pErr, Korvel::System::TSmartBuffer& pSource,
                      const TSecretRanges& pSecrets) override;
    bool VM_ReceiveBytes(Korvel::System::TError& pErr, Korvel::System::TSmartBuffer& pTarget, unsigned pCount,
                         unsigned* pResultCount) override;
    bool VM_CloseConnect(Korvel::System::TError& pErr, bool pClosePhisical) override;
    bool VM_ClearInputBuffer(Korvel::System::TError& pErr) override;

private:
    uint32_t S_Counter = 0;
    uint32_t R_Counter = 0;
    const uint32_t Max_Counter;
    T_Addr CurAddr_SA;
    T_Addr CurAddr_DA;
    uint32_t CurFrameType = 3;
    uint16_t CurModul = 1;
    uint16_t CurMaxSend = 0;
    uint16_t CurMaxReceive = 0;
    // The answer's information bytes not yet handed to the caller; its read index marks the next one.
    Korvel::System::TSmartBuffer ReadBuffer;
    // The answer's last frame (no segmentation bit) is in ReadBuffer: nothing more will come.
    bool pvAnswerComplete = false;
    // What the last failed exchange left behind: a link whose sequence numbers may be stale (a time-out,
    // a link failure, a cancel), or no line at all.
    enum class E_LinkState { Sound, Stale, Gone };
    E_LinkState pvLinkState = E_LinkState::Sound;

    bool Connect(Korvel::System::TError& pErr);
    bool Disconnect(Korvel::System::TError& pErr);
    // After a stale link: one DISC with a short wait, ending the association in a meter that did hear us.
    bool DisconnectStale(Korvel::System::TError& pErr);
    void NoteFailure(const Korvel::System::TError& pErr);
    void ResetStation();
    bool Send_SNRM(Korvel::System::TError& pErr, T_Packet* pAnswer);
    bool Send_DISC(Korvel::System::TError& pErr, T_Packet* pAnswer);
    bool Send_RR(Korvel::System::TError& pErr, T_Packet& pAnswer);
    bool Send_IFrame(Korvel::System::TError& pErr, T_Packet& pSend, T_Packet& pAnswer,
                     const TSecretRanges& pSecrets);
    // Sends the frame until the station takes it (RR) or the exchange fails. A broken answer is settled
    // by polling with RR; RNR sends the frame again after a growing pause. Link failures carry
    // C_ERC_Exchange.
    bool IFrame_WaitAck(Korvel::System::TError& pErr, T_Packet& pSend, T_Packet& pAnswer,
                        const TSecretRanges& pSecrets);
    // Waits pPauseMs before a frame goes again; false when the user cancels meanwhile.
    bool PauseBeforeResend(Korvel::System::TError& pErr, unsigned pPauseMs);
    bool IFrame_CollectAnswer(Korvel::System::TError& pErr, T_Packet& pAnswer);
    // Checks an answer's N(S), advances R_Counter and keeps its information bytes.
    bool TakeAnswerFrame(Korvel::System::TError& pErr, T_Packet& pAnswer);
    bool SendReceive(Korvel::System::TError& pErr, T_Packet& pSend, T_Packet* pAnswer, unsigned pAttemptCount,
                     const TSecretRanges& pSecrets = {});
    // pSecrets: ranges of the information field.
    bool Send_Packet(Korvel::System::TError& pErr, T_Packet& pPacket, const TSecretRanges& pSecrets = {});
    bool Receive_Packet(Korvel::System::TError& pErr, T_Packet& pPacket);
    // A frame that is not for this exchange: addressed to another client, or from another station than
    // the one called by name.
    bool IsForeign(const T_Packet& pPacket);
    void IncCounter(uint32_t& pCounter) const;
    unsigned AttemptCount() const;
};

} // namespace Korvel::Elmeter
