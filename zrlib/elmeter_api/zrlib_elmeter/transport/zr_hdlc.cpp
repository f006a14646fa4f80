/*
 * Frames and unframes HDLC packets and runs the link to one station over the next transport layer.
 * T_Format, T_Addr and T_Control each parse and encode one header field, and T_Packet joins them
 * with the check sequences and flags. T_HDLC opens a session with VM_OpenConnect, which sends DISC
 * and then an SNRM that negotiates frame sizes. VM_SendBytes cuts a request into I-frames;
 * IFrame_WaitAck gets each one acknowledged, and IFrame_CollectAnswer gathers the answer into
 * ReadBuffer, which VM_ReceiveBytes hands out, polling with RR for what is still missing. These
 * methods share S_Counter, R_Counter, CurMaxSend/CurMaxReceive, the current addresses and
 * pvLinkState; ResetStation zeroes them, and VM_SendBytes refuses to send until SNRM has set
 * CurMaxSend.
 */
#include "transport/zr_hdlc.h"

#include <algorithm>
#include <exception>

#include "zr_elmeter_limits.h"
#include "zr_system.h"
#include "transport/zr_trprwrapper.h"

namespace Korvel::Elmeter {

using Korvel::System::Str_ToString_UInt;
using Korvel::System::Str_UIntToHex;
using Korvel::System::TError;
using Korvel::System::TSmartBuffer;
using Korvel::System::UnicodeString;

namespace {

// Opens and closes every frame; ParseFrame requires it first and last, and FrameDataRanges masks
// nothing in a buffer that does not start with it.
constexpr uint8_t C_Flag = 0x7E;
// The largest address value that four address bytes carry (28 bits).
constexpr uint32_t C_MaxAddrValue = 0x0FFFFFFF;
// The all-station value of one address part for one- and two-byte addresses, and also the largest
// part AddrPartLimit lets such addresses carry: seven bits, 127.
constexpr uint16_t C_AllStation1 = 0x7F;
// The same for four-byte addresses, whose parts are 14 bits each (16383).
constexpr uint16_t C_AllStation4 = 0x3FFF;
// Control field, format field and header check sequence besides the addresses.
constexpr unsigned C_HeaderFixed = 1 + 2;
// The most a frame holds besides its information field: flags, the widest format field, two four-byte
// addresses, control field and both check sequences.
constexpr unsigned C_FrameOverhead = 2 + 3 + 2 * 4 + 1 + 2 + 2;

// The four supervisory commands; IFrame_CollectAnswer refuses such an answer where the next
// segment of data should come.
bool IsSCommand(ZRE_HDLC_Command pCmd)
{
    return pCmd == ZRC_hdlccmd_RR || pCmd == ZRC_hdlccmd_RNR || pCmd == ZRC_hdlccmd_REJ || pCmd == ZRC_hdlccmd_SREJ;
}

// Every unnumbered command; TypeOf uses this when a control field carries a command but no frame
// type.
bool IsUCommand(ZRE_HDLC_Command pCmd)
{
    switch (pCmd) {
    case ZRC_hdlccmd_UI:
    case ZRC_hdlccmd_SIM_OR_RIM:
    case ZRC_hdlccmd_SARM_OR_DM:
    case ZRC_hdlccmd_UP:
    case ZRC_hdlccmd_SABM:
    case ZRC_hdlccmd_DISC_OR_RD:
    case ZRC_hdlccmd_SARME:
    case ZRC_hdlccmd_UA:
    case ZRC_hdlccmd_SABME:
    case ZRC_hdlccmd_SNRM:
    case ZRC_hdlccmd_FRMR:
    case ZRC_hdlccmd_XID:
    case ZRC_hdlccmd_SM:
    case ZRC_hdlccmd_SNRME:
    case ZRC_hdlccmd_TEST:
    case ZRC_hdlccmd_UIH:
        return true;
    default:
        return false;
    }
}

// The frame type a control field stands for: its own when set, else the one its command belongs to.
ZRE_HDLC_TypeFrame TypeOf(const T_HDLC::T_Control& pControl)
{
    // A type set by Parse or by CommandFrame wins over the command, so Encode checks the command
    // against that type.
    if (pControl.TypeFrame != ZRC_hdlctf_Unknown)
        return pControl.TypeFrame;
    if (IsSCommand(pControl.Cmd))
        return ZRC_hdlctf_S;
    return IsUCommand(pControl.Cmd) ? ZRC_hdlctf_U : ZRC_hdlctf_Unknown;
}

// The byte at the read position plus pOffset; the caller has checked that it is there.
uint8_t Peek(const TSmartBuffer& pSource, unsigned pOffset)
{
    // No bounds check here: every caller first passes HasLeft for pOffset + 1 bytes.
    return pSource[pSource.GetIndex() + pOffset];
}

// TSmartBuffer::CheckLeft; with pMissing, a shortage is only counted there, with no error pushed.
bool HasLeft(TError& pErr, const TSmartBuffer& pSource, unsigned pNeeded, const wchar_t* pMethod, unsigned* pMissing)
{
    // Example: 1 byte left and 3 needed sets *pMissing to 2, so the receiver reads exactly two
    // more bytes before it parses again.
    const unsigned left = pSource.GetSizeLeft();
    if (left >= pNeeded)
        return true;
    // Without pMissing the shortage becomes an error pushed by CheckLeft; with it, nothing goes
    // into pErr and only the count is returned.
    if (pMissing == nullptr)
        return pSource.CheckLeft(pErr, pNeeded, pMethod);
    *pMissing = pNeeded - left;
    return false;
}

// The largest frame length the format field of pType can carry.
int MaxFrameLength(int pType)
{
    // Type 0 carries 7 bits of length, types 1 to 7 eleven (3 in the first byte, 8 in the second)
    // and type 8 twelve (4 plus 8), the widths Encode writes.
    if (pType == 0)
        return 0x7F;
    return pType == 8 ? 0xFFF : 0x7FF;
}

// The information field and the FCS of the frame a receive buffer holds, once its header is all there
// (before that no information byte can be in it): the parts of a frame with a secret answer that the wire
// log masks. The FCS goes too, as it would let a secret be guessed offline.
TSecretRanges FrameDataRanges(const TSmartBuffer& pFrame)
{
    // A buffer shorter than the flag and a two-byte format has no length to go by yet, so nothing
    // is masked.
    const std::size_t size = pFrame.size();
    if (size < 3 || pFrame[0] != C_Flag)
        return {};
    T_HDLC::T_Format format;
    // Parsing moves the read index, which the const pFrame cannot do, hence a second buffer
    // positioned just past the flag.
    TSmartBuffer scan(pFrame);
    scan.SetIndex(1);
    TError ignored;
    // A format not yet received in full gives no ranges; its error goes to a local that is
    // dropped.
    if (!format.Parse(ignored, scan))
        return {};
    std::size_t pos = 1 + format.GetLength();
    // Each address ends at the byte with bit 0 set; the scan stops at the buffer end if that byte
    // has not arrived.
    for (int address = 0; address < 2; ++address) {
        while (pos < size && (pFrame[pos] & 1) == 0)
            ++pos;
        ++pos;
    }
    const std::size_t dataAt = pos + 1 + 2; // past the control field and the HCS
    // Size counts from the format field through the FCS, so the closing flag sits at 1 + Size.
    // Example: a two-byte format, one-byte DA and SA and Size 32 give dataAt 8 and closing flag
    // 33, a range of 25 bytes: 23 information bytes and the 2-byte FCS.
    const std::size_t closingFlag = 1 + static_cast<std::size_t>(format.Size);
    // A frame without information ends at its HCS, so there is nothing to mask.
    if (dataAt >= closingFlag)
        return {};
    return {{dataAt, closingFlag - dataAt}};
}

UnicodeString CrcMismatch(uint16_t pComputed, uint16_t pReceived, unsigned pWidth)
{
    // pWidth goes to Str_UIntToHex unchanged; ParseFrame passes 0 for the HCS and 2 for the FCS.
    return L"Ожидалась " + Str_UIntToHex(pComputed, pWidth) + L" в пакете " + Str_UIntToHex(pReceived, pWidth);
}

} // namespace

// ---- format field ----

unsigned T_HDLC::T_Format::GetLength() const
{
    // One byte for type 0, three for type 8 and two for the rest; Parse advances by this once
    // TypeFrame is set.
    if (TypeFrame == 0)
        return 1;
    return TypeFrame == 8 ? 3 : 2;
}

bool T_HDLC::T_Format::Parse(TError& pErr, TSmartBuffer& pSource)
{
    return Parse(pErr, pSource, nullptr);
}

bool T_HDLC::T_Format::Parse(TError& pErr, TSmartBuffer& pSource, unsigned* pMissing)
{
    static const wchar_t* const sMet = L"T_HDLC::T_Format::Parse";
    if (!HasLeft(pErr, pSource, 1, sMet, pMissing))
        return false;
    const uint8_t b0 = Peek(pSource, 0);
    // A first byte with its upper four bits clear is a one-byte format of type 0 with no segment
    // bit.
    if ((b0 & 0xF0) == 0) {
        TypeFrame = 0;
        IsSegment = false;
        Size = b0 & 0x7F;
        pSource.IncIndex(1);
        return true;
    }
    // Bit 7 takes no part: a first byte 0x20 is a type-3 field like 0xA0.
    const int type = ((b0 >> 4) & 7) + 1;
    // Example: 0xA0 0x1E gives type 3 (bits 4-6 are 2, plus one), no segment and Size 30; 0xF0
    // starts a three-byte type-8 field.
    if (type < 8) {
        if (!HasLeft(pErr, pSource, 2, sMet, pMissing))
            return false;
        // Types 1 to 7 keep the segment bit in 0x08 of the first byte and the top three length
        // bits below it.
        IsSegment = (b0 & 0x08) != 0;
        Size = (b0 & 0x07) << 8 | Peek(pSource, 1);
    } else {
        if (!HasLeft(pErr, pSource, 3, sMet, pMissing))
            return false;
        const uint8_t b1 = Peek(pSource, 1);
        // Type 8 moves the segment bit to 0x10 of the second byte, leaving four length bits there.
        IsSegment = (b1 & 0x10) != 0;
        Size = (b1 & 0x0F) << 8 | Peek(pSource, 2);
    }
    // No member is changed and the index does not move until every byte of the field is known to
    // be present, so a short buffer leaves the field as it was.
    TypeFrame = type;
    pSource.IncIndex(GetLength());
    return true;
}

bool T_HDLC::T_Format::Encode(TError& pErr, TSmartBuffer& pDest) const
{
    // Only types 0 to 8 have a layout; MaxFrameLength and GetLength rely on this range.
    if (TypeFrame < 0 || TypeFrame > 8) {
        pErr.Set_CoderFool(L"Неизвестный тип формата кадра HDLC", Str_ToString_UInt(static_cast<unsigned>(TypeFrame)));
        return false;
    }
    // A length the field cannot hold would go out cut and make the frame unreadable.
    if (Size < 0 || Size > MaxFrameLength(TypeFrame)) {
        pErr.Set_CoderFool(L"Длина кадра HDLC не помещается в поле формата",
                           Str_ToString_UInt(static_cast<unsigned>(Size)));
        return false;
    }
    const unsigned size = static_cast<unsigned>(Size);
    if (TypeFrame == 0) {
        pDest.Put_Byte(static_cast<uint8_t>(size & 0x7F));
    } else if (TypeFrame < 8) {
        // Example: type 3, Size 30 and no segment give 0x80 | 0x20 = 0xA0, then 0x1E, the bytes
        // Parse reads back as the same field.
        pDest.Put_Byte(static_cast<uint8_t>(0x80 | (TypeFrame - 1) << 4 | (IsSegment ? 0x08 : 0) | (size >> 8 & 0x07)));
        pDest.Put_Byte(static_cast<uint8_t>(size & 0xFF));
    } else {
        // Type 8 always starts with 0xF0, which Parse maps back to type 8.
        pDest.Put_Byte(0xF0);
        pDest.Put_Byte(static_cast<uint8_t>((IsSegment ? 0x10 : 0) | (size >> 8 & 0x0F)));
        pDest.Put_Byte(static_cast<uint8_t>(size & 0xFF));
    }
    return true;
}

// ---- address ----

bool T_HDLC::T_Addr::Parse(TError& pErr, TSmartBuffer& pSource)
{
    return Parse(pErr, pSource, nullptr);
}

bool T_HDLC::T_Addr::Parse(TError& pErr, TSmartBuffer& pSource, unsigned* pMissing)
{
    static const wchar_t* const sMet = L"T_HDLC::T_Addr::Parse";
    if (!HasLeft(pErr, pSource, 1, sMet, pMissing))
        return false;
    const uint32_t b0 = Peek(pSource, 0);
    // Each address byte carries seven bits above bit 0, and bit 0 set marks the last byte; a
    // single byte therefore gives b0 >> 1, at most 127.
    if ((b0 & 1) != 0) {
        Value = b0 >> 1;
        pSource.IncIndex(1);
        return true;
    }
    if (!HasLeft(pErr, pSource, 2, sMet, pMissing))
        return false;
    const uint32_t b1 = Peek(pSource, 1);
    if ((b1 & 1) != 0) {
        // Example: 0x02 0x23 gives 0x80 | 0x11 = 145, the value Encode writes as those same two
        // bytes.
        Value = (b0 << 6 & 0x3F80) | (b1 >> 1 & 0x7F);
        pSource.IncIndex(2);
        return true;
    }
    // A three-byte address is refused before a fourth byte is asked for.
    if (!HasLeft(pErr, pSource, 3, sMet, pMissing))
        return false;
    const uint32_t b2 = Peek(pSource, 2);
    // Bit 0 set in the third byte means a three-byte address, which falls through to the error
    // below, as does a fourth byte without bit 0.
    if ((b2 & 1) == 0) {
        if (!HasLeft(pErr, pSource, 4, sMet, pMissing))
            return false;
        const uint32_t b3 = Peek(pSource, 3);
        if ((b3 & 1) != 0) {
            // Four bytes carry 28 bits with b0 highest, the same layout as Encode's shifts of 20,
            // 13 and 6.
            Value = b0 << 20 | b1 << 13 | b2 << 6 | b3 >> 1;
            pSource.IncIndex(4);
            return true;
        }
    }
    pErr.Set_InvalidData(L"HDLC поддерживает поле адреса только 1, 2 или 4 байта", sMet);
    return false;
}

bool T_HDLC::T_Addr::Encode(TError& pErr, TSmartBuffer& pDest) const
{
    // Above 28 bits the top bits would be lost in four bytes.
    if (Value > C_MaxAddrValue) {
        pErr.Set_CoderFool(L"Адрес HDLC не помещается в 4 байта", Str_ToString_UInt(Value));
        return false;
    }
    // The length comes from the value alone, so the wire size is the smallest that fits, whatever
    // size was given to SetAsDLMS.
    const unsigned length = GetLength();
    if (length == 4) {
        // Each byte takes seven value bits into bits 1-7; & 0xFE keeps bit 0 clear on every byte
        // but the last.
        pDest.Put_Byte(static_cast<uint8_t>(Value >> 20 & 0xFE));
        pDest.Put_Byte(static_cast<uint8_t>(Value >> 13 & 0xFE));
    }
    if (length >= 2)
        pDest.Put_Byte(static_cast<uint8_t>(Value >> 6 & 0xFE));
    // The last byte gets bit 0 set, which ends the address.
    pDest.Put_Byte(static_cast<uint8_t>((Value << 1 | 1) & 0xFF));
    return true;
}

void T_HDLC::T_Addr::SetAsDLMS(uint16_t pUpper, uint16_t pLower, uint8_t pSize)
{
    // Size 0 chooses two bytes for a lower address up to 127 and four above it, the same rule
    // VM_SetConnectParams applies.
    const uint8_t size = pSize != 0 ? pSize : (pLower <= 127 ? 2 : 4);
    switch (size) {
    case 1:
        // A one-byte address keeps only pLower; pUpper is dropped.
        Value = pLower;
        break;
    case 2:
        // Example: upper 1 and lower 17 give 1 << 7 | 17 = 145.
        Value = static_cast<uint32_t>(pUpper & 0x7F) << 7 | (pLower & 0x7F);
        break;
    case 4:
        // Fourteen bits per part; a part above 0x3FFF is cut.
        Value = static_cast<uint32_t>(pUpper & 0x3FFF) << 14 | (pLower & 0x3FFF);
        break;
    default:
        // Any other size leaves address 0.
        Value = 0;
        break;
    }
}

void T_HDLC::T_Addr::GetAsDLMS(uint16_t& pUpper, uint16_t& pLower, uint8_t& pSize) const
{
    // Parts and size are derived from the value's range, not from the size used to set it: upper 0
    // with lower 5 at size 2 reads back as size 1, and 145 gives upper 1, lower 17, size 2.
    if (Value < 128) {
        pUpper = 0;
        pLower = static_cast<uint16_t>(Value);
        pSize = 1;
    } else if (Value > 0x3FFF) {
        pUpper = static_cast<uint16_t>(Value >> 14 & 0x3FFF);
        pLower = static_cast<uint16_t>(Value & 0x3FFF);
        pSize = 4;
    } else {
        pUpper = static_cast<uint16_t>(Value >> 7 & 0x7F);
        pLower = static_cast<uint16_t>(Value & 0x7F);
        pSize = 2;
    }
}

unsigned T_HDLC::T_Addr::GetLength() const
{
    // Same ranges as GetAsDLMS, so the encoded length and the DLMS size agree for every value.
    if (Value <= 127)
        return 1;
    return Value <= 0x3FFF ? 2 : 4;
}

UnicodeString T_HDLC::T_Addr::GetFrStr_DLMS() const
{
    uint16_t upper = 0;
    uint16_t lower = 0;
    uint8_t size = 0;
    GetAsDLMS(upper, lower, size);
    // Example: value 145 prints as 1.17.
    return Str_ToString_UInt(upper) + L"." + Str_ToString_UInt(lower);
}

bool T_HDLC::T_Addr::IsAllStation() const
{
    uint16_t upper = 0;
    uint16_t lower = 0;
    uint8_t size = 0;
    GetAsDLMS(upper, lower, size);
    // Four-byte addresses compare with 0x3FFF and smaller ones with 0x7F; the upper part counts
    // only when there is one. Example: value 0x7F is size 1 with lower 127, an all-station
    // address.
    const uint16_t all = size == 4 ? C_AllStation4 : C_AllStation1;
    return lower == all || (size > 1 && upper == all);
}

// The int is taken bit for bit; a negative value becomes a large number that Encode refuses.
T_HDLC::T_Addr& T_HDLC::T_Addr::operator=(int pValue)
{
    Value = static_cast<uint32_t>(pValue);
    return *this;
}

// ---- control field ----

void T_HDLC::T_Control::Set_Modul(uint16_t pModul)
{
    // Any other modulus is ignored, and the earlier one stays.
    if (pModul == 1 || pModul == 2 || pModul == 4 || pModul == 8)
        pvModul = pModul;
}

bool T_HDLC::T_Control::CheckModul(TError& pErr, const wchar_t* pMethod) const
{
    // Only a one-byte control field (modulus 1) is handled; Parse and Encode both refuse the
    // others before touching the buffer.
    if (pvModul == 1)
        return true;
    pErr.Set_NotSupported(L"Поле управления HDLC шире одного байта не поддерживается", pMethod);
    return false;
}

bool T_HDLC::T_Control::Parse(TError& pErr, TSmartBuffer& pSource)
{
    return Parse(pErr, pSource, nullptr);
}

bool T_HDLC::T_Control::Parse(TError& pErr, TSmartBuffer& pSource, unsigned* pMissing)
{
    static const wchar_t* const sMet = L"T_HDLC::T_Control::Parse";
    if (!CheckModul(pErr, sMet) || !HasLeft(pErr, pSource, 1, sMet, pMissing))
        return false;
    const uint8_t k = Peek(pSource, 0);
    Data = {};
    Data[0] = k;
    // P/F is bit 4 in all three formats; a counter the frame type does not carry stays
    // C_NoCounter.
    PF = (k & 0x10) != 0;
    NS = C_NoCounter;
    NR = C_NoCounter;
    // Bit 0 clear is an I-frame, with N(R) in bits 5-7 and N(S) in bits 1-3. Example: 0x32 gives
    // N(R) 1, N(S) 1 and P/F set.
    if ((k & 1) == 0) {
        TypeFrame = ZRC_hdlctf_I;
        Cmd = ZRC_hdlccmd_IFrame;
        NR = k >> 5;
        NS = k >> 1 & 7;
    } else if ((k & 3) == 1) {
        TypeFrame = ZRC_hdlctf_S;
        Cmd = static_cast<ZRE_HDLC_Command>(k & 0x0F);
        NR = k >> 5;
    } else {
        // Otherwise bits 0-1 are 11, an unnumbered frame, and the command is the whole byte
        // without P/F: 0xF3 gives 0xE3.
        TypeFrame = ZRC_hdlctf_U;
        Cmd = static_cast<ZRE_HDLC_Command>(k & 0xEF);
    }
    pSource.IncIndex(1);
    return true;
}

bool T_HDLC::T_Control::Encode(TError& pErr, TSmartBuffer& pDest)
{
    if (!CheckModul(pErr, L"T_HDLC::T_Control::Encode"))
        return false;
    const unsigned pf = PF ? 0x10 : 0;
    const unsigned cmd = static_cast<unsigned>(Cmd);
    unsigned k = 0;
    // The frame type decides the layout, and the command's low two bits must agree with it: 01 for
    // S, 11 for U.
    switch (TypeOf(*this)) {
    case ZRC_hdlctf_S:
        if ((cmd & 3) != 1) {
            pErr.Set_CoderFool(L"Команда HDLC несовместима с типом кадра 'S'", UnicodeString());
            return false;
        }
        k = (NR & 7) << 5 | pf | (cmd & 0x0F);
        break;
    case ZRC_hdlctf_U:
        if ((cmd & 3) != 3) {
            pErr.Set_CoderFool(L"Команда HDLC несовместима с типом кадра 'U'", UnicodeString());
            return false;
        }
        k = (cmd & 0xEF) | pf;
        break;
    case ZRC_hdlctf_I:
        // Only three bits of each counter fit. Example: N(S) 1, N(R) 1 and P/F give 0x20 | 0x10 |
        // 0x02 = 0x32, the byte Parse reads back.
        k = (NR & 7) << 5 | pf | (NS << 1 & 0x0E);
        break;
    default:
        pErr.Set_CoderFool(L"Не установлен тип кадра HDLC", UnicodeString());
        return false;
    }
    // Data holds the byte actually sent, the same as Parse would store for it.
    Data = {};
    Data[0] = static_cast<uint8_t>(k);
    pDest.Put_Byte(Data[0]);
    return true;
}

// ---- frame ----

bool T_HDLC::T_Packet::Encode(TError& pErr, TSmartBuffer& pDest)
{
    // The frame is appended to pDest; start marks where it begins, so a failure can cut it off
    // again and the check sequences know where to start. Format.Size must already hold the frame
    // length, as SetSizeFromFields sets it.
    const unsigned start = pDest.GetSize();
    pDest.Put_Byte(C_Flag);
    // Each step runs only if the one before succeeded; the HCS covers everything after the opening
    // flag written so far, i.e. format, addresses and control field.
    bool ok = Format.Encode(pErr, pDest) && DA.Encode(pErr, pDest) && SA.Encode(pErr, pDest) &&
              Control.Encode(pErr, pDest) && pDest.AddCRC16_HDLC(start + 1, false);
    // A frame without information gets no FCS and ends after the HCS, which ParseFrame accepts
    // when nothing is left before the closing flag.
    if (ok && !Info.empty()) {
        pDest.Put_Buffer(Info);
        // The FCS covers the header check sequence too.
        ok = pDest.AddCRC16_HDLC(start + 1, false);
    }
    if (!ok) {
        // pDest is left as the caller gave it.
        pDest.resize(start);
        return false;
    }
    pDest.Put_Byte(C_Flag);
    return true;
}

void T_HDLC::T_Packet::SetSizeFromFields()
{
    // Size counts every byte between the flags. Example: a two-byte format, a two-byte DA, a
    // one-byte SA and no information give 2 + 2 + 1 + 3 = 8; ten information bytes add 12.
    // TypeFrame and both addresses must be set first, as the lengths depend on them.
    unsigned size = Format.GetLength() + DA.GetLength() + SA.GetLength() + C_HeaderFixed;
    if (!Info.empty())
        size += Info.GetSize() + 2;
    Format.Size = static_cast<int>(size);
}

bool T_HDLC::T_Packet::Parse(TError& pErr, TSmartBuffer& pSource)
{
    return ParseFrame(pErr, pSource, nullptr);
}

bool T_HDLC::T_Packet::Parse(TError& pErr, TSmartBuffer& pSource, unsigned& pMissing)
{
    // Starting at 0 lets the caller tell a short buffer (non-zero) from a malformed frame (zero)
    // when false comes back.
    pMissing = 0;
    return ParseFrame(pErr, pSource, &pMissing);
}

bool T_HDLC::T_Packet::ParseFrame(TError& pErr, TSmartBuffer& pSource, unsigned* pMissing)
{
    static const wchar_t* const sMet = L"T_HDLC::T_Packet::Parse";
    static const wchar_t* const sBadLength = L"Неверная длина пакета HDLC";
    // Every failure after the opening flag rewinds the read index to begin, so the caller can read
    // more bytes and parse the same buffer again from the start. *this is replaced only at the
    // end, so a failed parse leaves it as it was.
    const unsigned begin = pSource.GetIndex();
    auto failed = [&pSource, begin] {
        pSource.SetIndex(begin);
        return false;
    };
    if (!HasLeft(pErr, pSource, 1, sMet, pMissing))
        return false;
    const uint8_t opening = Peek(pSource, 0);
    // A byte other than the flag is malformed, never short; Receive_Packet turns this into a parse
    // error.
    if (opening != C_Flag) {
        pErr.Set_InvalidData(L"Ожидался стартовый байт HDLC 0x7E. Принят " + Str_ToString_UInt(opening), UnicodeString());
        return false;
    }
    pSource.IncIndex(1);
    T_Packet frame;
    if (!frame.Format.Parse(pErr, pSource, pMissing))
        return failed();
    // The declared length is checked against the smallest header before anything else is read.
    const unsigned first = begin + 1;
    const unsigned size = static_cast<unsigned>(frame.Format.Size);
    // The smallest header is the format, two one-byte addresses, the control field and the HCS:
    // with a two-byte format, a declared size below 7 is refused.
    if (size < frame.Format.GetLength() + 2 + C_HeaderFixed) {
        pErr.Set_InvalidData(sBadLength, L"Длина " + Str_ToString_UInt(size) + L" меньше заголовка");
        return failed();
    }
    // The header check sequence must begin here at the latest. A field that reaches past it runs out of
    // the frame: malformed, never a reason to wait for more bytes.
    const unsigned hcsLimit = first + size - 2;
    auto headerField = [&](auto& pField) {
        unsigned fieldMissing = 0;
        const bool parsed = pField.Parse(pErr, pSource, &fieldMissing);
        // A failure that is not a shortage, such as a three-byte address or an unsupported
        // modulus, is passed on as it is.
        if (!parsed && fieldMissing == 0)
            return false;
        // How far the field reaches: past its end when parsed, past the bytes it still lacks when short.
        const unsigned reach = parsed ? pSource.GetIndex() : pSource.GetSize() + fieldMissing;
        // A short field is measured with the bytes it still lacks added, so this test holds before
        // those bytes are read.
        if (reach > hcsLimit) {
            pErr.Set_InvalidData(sBadLength, L"Поля заголовка не помещаются в длину " + Str_ToString_UInt(size));
            return false;
        }
        if (parsed)
            return true;
        // With pMissing the shortage only becomes a count; the rewind is left to failed() in the
        // caller.
        if (pMissing != nullptr)
            *pMissing = fieldMissing;
        else
            pField.Parse(pErr, pSource); // the shortage, reported as the field itself reports it
        return false;
    };
    if (!headerField(frame.DA) || !headerField(frame.SA) || !headerField(frame.Control))
        return failed();

    if (!HasLeft(pErr, pSource, 2, sMet, pMissing))
        return failed();
    // The HCS is computed over every byte from the format field up to the read position, i.e. the
    // header just parsed.
    const uint16_t hcs = pSource.CalcCRC16_HDLC(static_cast<int>(first), static_cast<int>(pSource.GetIndex() - first));
    const uint16_t hcsReceived = pSource.Get_UInt16(false);
    if (hcs != hcsReceived) {
        pErr.Set_CRC(L"Ошибка контрольной суммы заголовка пакета HDLC", CrcMismatch(hcs, hcsReceived, 0));
        return failed();
    }
    // rest is what lies between the HCS and the closing flag: 0 for a frame without information,
    // otherwise the information field and its 2-byte FCS. The reach check above keeps the header
    // inside the declared size, so this subtraction cannot go below zero.
    const unsigned rest = first + size - pSource.GetIndex();
    // One byte cannot hold a 2-byte FCS.
    if (rest == 1) {
        pErr.Set_InvalidData(sBadLength, L"Нет места для контрольной суммы FCS");
        return failed();
    }
    if (rest > 0) {
        if (!HasLeft(pErr, pSource, rest, sMet, pMissing))
            return failed();
        // Example: rest 12 gives 10 information bytes; the FCS is then computed over everything
        // from the format field through the information.
        pSource.Get_Bytes(frame.Info, rest - 2);
        const uint16_t fcs = pSource.CalcCRC16_HDLC(static_cast<int>(first), static_cast<int>(pSource.GetIndex() - first));
        const uint16_t fcsReceived = pSource.Get_UInt16(false);
        if (fcs != fcsReceived) {
            pErr.Set_CRC(L"Ошибка контрольной суммы пакета HDLC. Размер Info поля " + Str_ToString_UInt(rest),
                         CrcMismatch(fcs, fcsReceived, 2));
            return failed();
        }
    }
    if (!HasLeft(pErr, pSource, 1, sMet, pMissing))
        return failed();
    if (pSource.Get_Byte() != C_Flag) {
        pErr.Set_InvalidData(L"Ожидался завершающий байт HDLC 0x7E", UnicodeString());
        return failed();
    }
    *this = std::move(frame);
    return true;
}

uint32_t T_HDLC::T_Packet::GetNS() const
{
    // Only an I-frame carries N(S); any other type reports C_NoCounter whatever Control.NS holds.
    return TypeOf(Control) == ZRC_hdlctf_I ? Control.NS : C_NoCounter;
}

uint32_t T_HDLC::T_Packet::GetNR() const
{
    // N(R) is carried by I- and S-frames only.
    const ZRE_HDLC_TypeFrame type = TypeOf(Control);
    return type == ZRC_hdlctf_I || type == ZRC_hdlctf_S ? Control.NR : C_NoCounter;
}

UnicodeString T_HDLC::T_Packet::GetFrStr_CmdName(bool pIsSend) const
{
    // Direction 1 picks a command's name and 2 its response name, by which way the frame went.
    return GetFrStr_CmdName(pIsSend ? 1 : 2, Control.Cmd);
}

UnicodeString T_HDLC::T_Packet::GetFrStr_CmdName(int pDirect, ZRE_HDLC_Command pCmd)
{
    // Commands that share a code with a response are named by direction.
    auto byDirection = [pDirect](const wchar_t* pSent, const wchar_t* pReceived, const wchar_t* pBoth) {
        // A direction other than 1 or 2 gets both names, e.g. DISC/RD.
        if (pDirect == 1)
            return pSent;
        return pDirect == 2 ? pReceived : pBoth;
    };
    switch (pCmd) {
    case ZRC_hdlccmd_Unknown: return L"Unknown";
    case ZRC_hdlccmd_RR: return L"RR";
    case ZRC_hdlccmd_RNR: return L"RNR";
    case ZRC_hdlccmd_REJ: return L"REJ";
    case ZRC_hdlccmd_SREJ: return L"SREJ";
    case ZRC_hdlccmd_UI: return L"UI";
    case ZRC_hdlccmd_SIM_OR_RIM: return byDirection(L"SIM", L"RIM", L"SIM/RIM");
    case ZRC_hdlccmd_SARM_OR_DM: return byDirection(L"SARM", L"DM", L"SARM/DM");
    case ZRC_hdlccmd_UP: return L"UP";
    case ZRC_hdlccmd_SABM: return L"SABM";
    case ZRC_hdlccmd_DISC_OR_RD: return byDirection(L"DISC", L"RD", L"DISC/RD");
    case ZRC_hdlccmd_SARME: return L"SARME";
    case ZRC_hdlccmd_UA: return L"UA";
    case ZRC_hdlccmd_SABME: return L"SABME";
    case ZRC_hdlccmd_SNRM: return L"SNRM";
    case ZRC_hdlccmd_FRMR: return L"FRMR";
    case ZRC_hdlccmd_XID: return L"XID";
    case ZRC_hdlccmd_SM: return L"SM";
    case ZRC_hdlccmd_SNRME: return L"SNRME";
    case ZRC_hdlccmd_TEST: return L"TEST";
    case ZRC_hdlccmd_UIH: return L"UIH";
    case ZRC_hdlccmd_IFrame: return L"I";
    }
    // A value outside the known commands is shown by its number.
    return L"Cmd # " + Str_ToString_UInt(static_cast<uint32_t>(pCmd));
}

UnicodeString T_HDLC::T_Packet::SummaryTail() const
{
    UnicodeString tail;
    // Example result for an I-frame: " Info[10] NR: 0 NS: 1".
    if (!Info.empty())
        tail += L" Info[" + Str_ToString_UInt(Info.size()) + L"]";
    if (IsNRPresent())
        tail += L" NR: " + Str_ToString_UInt(GetNR());
    if (IsNSPresent())
        tail += L" NS: " + Str_ToString_UInt(GetNS());
    return tail;
}

UnicodeString T_HDLC::T_Packet::GetFrStr_SendSummary() const
{
    // A sent frame goes from the client number to the station, shown as upper.lower, e.g. "3->1.17
    // SNRM".
    return Str_ToString_UInt(SA.Value) + L"->" + DA.GetFrStr_DLMS() + L" " + GetFrStr_CmdName(true) + SummaryTail();
}

UnicodeString T_HDLC::T_Packet::GetFrStr_ReceiveSummary() const
{
    // A received frame is shown the other way round: station first, client number last.
    return SA.GetFrStr_DLMS() + L"->" + Str_ToString_UInt(DA.Value) + L" " + GetFrStr_CmdName(false) + SummaryTail();
}

// ---- link ----

namespace {

// The frame a command of this side is sent in.
T_HDLC::T_Packet CommandFrame(ZRE_HDLC_Command pCmd, ZRE_HDLC_TypeFrame pType)
{
    // P/F is set on every command frame; addresses, format and size are filled in later by
    // Send_Packet.
    T_HDLC::T_Packet frame;
    frame.Control.Cmd = pCmd;
    frame.Control.TypeFrame = pType;
    frame.Control.PF = true;
    return frame;
}

void PutNegotiationParam(TSmartBuffer& pInfo, uint8_t pType, uint32_t pValue, unsigned pLength)
{
    // Type, length, then the value in pLength bytes; SNRM_ParseInfo reads such values most
    // significant byte first.
    pInfo.Put_Byte(pType);
    pInfo.Put_Byte(static_cast<uint8_t>(pLength));
    pInfo.PutUInt64Size(pValue, pLength, true);
}

// A proposal of 0 would leave no room to send; one above what a type-3 frame holds could never go out.
uint16_t ProposedSize(uint16_t pConfigured)
{
    // Example: 0 proposes C_HDLC_DefaultInfoSize; a value above C_HDLC_MaxInfoSize proposes that
    // maximum.
    if (pConfigured == 0)
        return C_HDLC_DefaultInfoSize;
    return std::min(pConfigured, C_HDLC_MaxInfoSize);
}

UnicodeString SizesText(uint16_t pSend, uint16_t pReceive)
{
    return L"размер инфо-поля на передачу: " + Str_ToString_UInt(pSend) + L", на приём: " + Str_ToString_UInt(pReceive);
}

// The width an address of pSize holds per part; 0 for a size that cannot be packed.
uint32_t AddrPartLimit(uint8_t pSize)
{
    // Two-byte addresses have 7-bit parts like one-byte ones; an unknown size gives 0, which makes
    // VM_SetConnectParams refuse every meter address.
    switch (pSize) {
    case 1:
    case 2:
        return C_AllStation1;
    case 4:
        return C_AllStation4;
    default:
        return 0;
    }
}

} // namespace

// Max_Counter bounds S_Counter and R_Counter through GetNextCounter.
T_HDLC::T_HDLC() : T_TransportProtocolBase(C_TrPr_Type_Logical, C_TrPr_Ident_HDLC), Max_Counter(C_HDLC_MaxCounter) {}

unsigned T_HDLC::GetNextCounter(const unsigned& pCounter) const
{
    // Counters wrap to 0 after Max_Counter: with a maximum of 7, 7 is followed by 0. The control
    // field carries only three bits of each.
    return pCounter + 1 > Max_Counter ? 0 : pCounter + 1;
}

void T_HDLC::IncCounter(uint32_t& pCounter) const
{
    pCounter = GetNextCounter(pCounter);
}

// Without connection parameters exactly one attempt is made.
unsigned T_HDLC::AttemptCount() const
{
    // No attempt at all would report an exchange that never happened as a success.
    return pvCurConnectParams != nullptr ? std::max<unsigned>(1, pvCurConnectParams->HDLC_AttemptsCount) : 1;
}

// Counters and addresses start at 0; the real addresses come from VM_SetConnectParams and Connect.
bool T_HDLC::VM_Init(TError&)
{
    S_Counter = 0;
    R_Counter = 0;
    CurAddr_SA = 0;
    CurAddr_DA = 0;
    return true;
}

bool T_HDLC::VM_SetConnectParams(TError& pErr, T_ConnectParams* pParams)
{
    // A meter address that is not a number becomes 0 and is refused below.
    const unsigned lower = Korvel::System::Str_ConvertToUIntDef(pParams->MeterAddress, 0);
    const uint8_t requested = static_cast<uint8_t>(pParams->DLMS_AddrSize);
    // Example: address "17" with no size asked gives size 2 and part limit 127; with
    // DLMS_HiAddress 1 the station address becomes 145.
    const uint8_t size = requested != 0 ? requested : (lower <= 127 ? 2 : 4);
    const uint32_t limit = AddrPartLimit(size);
    // An address cut to fit its field would reach another station on a shared line.
    if (lower == 0 || lower > limit) {
        pErr.Set_InvalidData(L"Неправильный адрес счётчика '" + pParams->MeterAddress + L"'", UnicodeString());
        return false;
    }
    // The upper part is checked against the same limit even for size 1, where SetAsDLMS drops it.
    if (pParams->DLMS_HiAddress > limit) {
        pErr.Set_InvalidData(L"Неправильный верхний адрес HDLC '" + Str_ToString_UInt(pParams->DLMS_HiAddress) + L"'",
                             UnicodeString());
        return false;
    }
    const uint32_t client = pParams->GetDLMSClientAddress();
    // A client address wider than 28 bits could not be encoded by T_Addr::Encode.
    if (client > C_MaxAddrValue) {
        pErr.Set_InvalidData(L"Не задан адрес клиента DLMS", Str_ToString_UInt(client));
        return false;
    }
    // SA is this side's address (the client) and DA the station's; Send_Packet puts both into
    // every frame, and IsForeign checks answers against them.
    CurAddr_SA = static_cast<int>(client);
    CurAddr_DA.SetAsDLMS(static_cast<uint16_t>(pParams->DLMS_HiAddress), static_cast<uint16_t>(lower), size);
    return true;
}

bool T_HDLC::VM_OpenConnect(TError& pErr)
{
    if (pvCurConnectParams == nullptr) {
        pErr.Set_BadState(L"Не заданы параметры соединения", L"T_HDLC::VM_OpenConnect");
        return false;
    }
    // A session the station may still hold is closed first; a failed DISC exchange stops the
    // connect, and SNRM goes out only after ResetStation has zeroed the counters.
    return Disconnect(pErr) && Connect(pErr);
}

bool T_HDLC::Connect(TError& pErr)
{
    try {
        CurAddr_SA = static_cast<int>(pvCurConnectParams->GetDLMSClientAddress());
        T_Packet answer;
        return Send_SNRM(pErr, &answer);
    } catch (const std::exception& e) {
        // Exceptions from the exchange become an error, so the layer above gets false rather than
        // a throw.
        pErr.Set_Exception(e, L"T_HDLC::Connect");
        return false;
    }
}

bool T_HDLC::Send_SNRM(TError& pErr, T_Packet* pAnswer)
{
    T_Packet localAnswer;
    T_Packet& answer = pAnswer != nullptr ? *pAnswer : localAnswer;
    // The proposals are stored before the exchange because SNRM_ParseInfo can only shrink them.
    CurMaxSend = ProposedSize(pvCurConnectParams->HDLC_MaxSendSize);
    CurMaxReceive = ProposedSize(pvCurConnectParams->HDLC_MaxReceiveSize);
    LogMes(L"Предлагаемые параметры HDLC: " + SizesText(CurMaxSend, CurMaxReceive));

    T_Packet snrm = CommandFrame(ZRC_hdlccmd_SNRM, ZRC_hdlctf_U);
    // The negotiation block: a start byte, a group byte and the group length 0x14 = 20, which is
    // the four parameters below at 2 + 2, 2 + 2, 2 + 4 and 2 + 4 bytes.
    snrm.Info.Put_Byte(0x81);
    snrm.Info.Put_Byte(0x80);
    snrm.Info.Put_Byte(0x14);
    PutNegotiationParam(snrm.Info, 0x05, CurMaxSend, 2);
    PutNegotiationParam(snrm.Info, 0x06, CurMaxReceive, 2);
    PutNegotiationParam(snrm.Info, 0x07, C_HDLC_DefaultWindow, 4);
    PutNegotiationParam(snrm.Info, 0x08, C_HDLC_DefaultWindow, 4);

    // SNRM is retried on time-outs like any command, up to AttemptCount times.
    bool ok = SendReceive(pErr, snrm, &answer, AttemptCount());
    // Only UA opens the link; any other answer's name goes into the error.
    if (ok && answer.GetCmd() != ZRC_hdlccmd_UA) {
        pErr.Set_OpenError(L"Не удалось установить соединение HDLC", L"Ответ счётчика " + answer.GetFrStr_CmdName(false));
        ok = false;
    }
    ok = ok && SNRM_ParseInfo(pErr, answer.Info);
    if (!ok) {
        // Nothing was negotiated: no I-frame may go out.
        CurMaxSend = 0;
        CurMaxReceive = 0;
        return false;
    }
    LogMes(L"Параметры HDLC согласованы: " + SizesText(CurMaxSend, CurMaxReceive));
    return true;
}

bool T_HDLC::SNRM_ParseInfo(TError& pErr, TSmartBuffer& pInfo)
{
    // Parameters left out take the standard's defaults; so does a UA without an information field.
    uint32_t maxTransmit = C_HDLC_DefaultInfoSize;
    uint32_t maxReceive = C_HDLC_DefaultInfoSize;
    uint32_t windowTransmit = C_HDLC_DefaultWindow;
    uint32_t windowReceive = C_HDLC_DefaultWindow;
    static const wchar_t* const sText = L"Ошибка формата блока согласования HDLC";
    bool ok = true;
    // bad records the error and clears ok; inside the parameter loop it does not stop the scan, so
    // a wrong length is reported once the block is read.
    auto bad = [&](const UnicodeString& pDetails) {
        pErr.Set_InvalidData(sText, pDetails);
        ok = false;
    };

    std::size_t pos = 0;
    const std::size_t size = pInfo.size();
    if (size > 0) {
        // skipPast moves just past the first pSign at or after pos and fails when there is none.
        auto skipPast = [&](uint8_t pSign) {
            while (pos < size && pInfo[pos] != pSign)
                ++pos;
            if (pos == size)
                return false;
            ++pos;
            return true;
        };
        if (!skipPast(0x81)) {
            bad(L"Не найдена сигнатура начала блока согласования");
            return false;
        }
        if (!skipPast(0x80)) {
            bad(L"Не найдена сигнатура группы параметров HDLC");
            return false;
        }
        if (pos == size) {
            bad(L"Нет длины группы параметров HDLC");
            return false;
        }
        ++pos; // the group length: the parameters are read as far as the field goes
        while (pos < size) {
            // A parameter needs at least its type and length bytes.
            if (size - pos < 2) {
                bad(L"Параметр обрезан на границе блока");
                break;
            }
            const uint8_t type = pInfo[pos];
            const uint8_t length = pInfo[pos + 1];
            pos += 2;
            if (size - pos < length) {
                bad(L"Значение параметра " + Str_ToString_UInt(type) + L" выходит за границу блока");
                break;
            }
            // Values are read most significant byte first; bytes beyond the fourth are skipped.
            uint32_t value = 0;
            for (uint8_t i = 0; i < length && i < 4; ++i)
                value = value << 8 | pInfo[pos + i];
            const bool isSize = type == 5 || type == 6;
            const bool isWindow = type == 7 || type == 8;
            // Sizes may be one or two bytes and windows exactly four; other types are passed over
            // by their length. A size has at most two bytes, so the uint16_t casts below cannot
            // cut it.
            if ((isSize && length != 1 && length != 2) || (isWindow && length != 4))
                bad(L"Размер параметра " + Str_ToString_UInt(type) + L" недопустим");
            else if (type == 5)
                maxTransmit = value;
            else if (type == 6)
                maxReceive = value;
            else if (type == 7)
                windowTransmit = value;
            else if (type == 8)
                windowReceive = value;
            pos += length;
        }
    }
    if (!ok)
        return false;
    // Zero sizes would leave nothing to send, and only a window of one frame is handled.
    if (maxTransmit == 0 || maxReceive == 0 || windowTransmit != 1 || windowReceive != 1) {
        bad(L"Ошибка значения параметров");
        return false;
    }
    // The negotiated lengths can only shrink the proposal.
    CurMaxSend = std::min(CurMaxSend, static_cast<uint16_t>(maxReceive));
    // The station's receive size bounds CurMaxSend and its transmit size CurMaxReceive. Example:
    // proposals 128/128 against a station's transmit 256 and receive 64 give CurMaxSend 64 and
    // CurMaxReceive 128.
    CurMaxReceive = std::min(CurMaxReceive, static_cast<uint16_t>(maxTransmit));
    return true;
}

bool T_HDLC::Disconnect(TError& pErr)
{
    T_Packet answer;
    // The station state is reset whether or not DISC was answered.
    const bool ok = Send_DISC(pErr, &answer);
    ResetStation();
    return ok;
}

void T_HDLC::ResetStation()
{
    // Back to a sound line, counters 0 and sizes 0; with CurMaxSend 0, VM_SendBytes refuses until
    // SNRM runs again. Unread answer bytes are dropped.
    pvLinkState = E_LinkState::Sound;
    S_Counter = 0;
    R_Counter = 0;
    CurMaxSend = 0;
    CurMaxReceive = 0;
    ReadBuffer.Clear();
    pvAnswerComplete = false;
}

bool T_HDLC::Send_DISC(TError& pErr, T_Packet* pAnswer)
{
    T_Packet localAnswer;
    T_Packet& answer = pAnswer != nullptr ? *pAnswer : localAnswer;
    // An I-frame still on its way from an earlier session is passed over once.
    for (int pass = 0; pass < 2; ++pass) {
        T_Packet disc = CommandFrame(ZRC_hdlccmd_DISC_OR_RD, ZRC_hdlctf_U);
        if (!SendReceive(pErr, disc, &answer, AttemptCount()))
            return false;
        const ZRE_HDLC_Command cmd = answer.GetCmd();
        // Either UA or DM ends the exchange with success.
        if (cmd == ZRC_hdlccmd_UA || cmd == ZRC_hdlccmd_SARM_OR_DM)
            return true;
        // An I-frame answer makes the loop send DISC once more; a second I-frame also ends the
        // loop, and the call still returns true.
        if (cmd != ZRC_hdlccmd_IFrame) {
            pErr.Set_InvalidData(L"На команду DISC ожидался ответ UA или DM",
                                 L"Пришёл ответ: " + answer.GetFrStr_CmdName(false));
            return false;
        }
        LogMes(L"Проигнорирован I-Frame");
    }
    return true;
}

bool T_HDLC::VM_CloseConnect(TError& pErr, bool)
{
    // Without an open connection no DISC is sent.
    if (!Connected) {
        LogMes(L"Диалог закрытия пропускаю - т.к. не было открытия соединения");
        return true;
    }
    bool ok = true;
    // How much closing is tried follows what NoteFailure recorded about the line: a full DISC
    // exchange, one short DISC, or none.
    switch (pvLinkState) {
    case E_LinkState::Sound:
        ok = Disconnect(pErr);
        break;
    case E_LinkState::Stale:
        ok = DisconnectStale(pErr);
        break;
    case E_LinkState::Gone:
        LogMes(L"Линия связи потеряна - DISC не передаю");
        ResetStation();
        break;
    }
    // The next layer's binary log is flushed in every case.
    NextProtoWrapper().FlushBinLog();
    return ok;
}

bool T_HDLC::DisconnectStale(TError& pErr)
{
    constexpr uint32_t C_ShortWaitMs = 1000;
    // One DISC with a wait of at most one second and no retry; the configured time-out is put back
    // before the reset.
    const uint32_t saved = pvCurConnectParams->TimeOutRead;
    pvCurConnectParams->TimeOutRead = std::min(saved, C_ShortWaitMs);
    T_Packet disc = CommandFrame(ZRC_hdlccmd_DISC_OR_RD, ZRC_hdlctf_U);
    T_Packet answer;
    const bool ok = SendReceive(pErr, disc, &answer, 1);
    pvCurConnectParams->TimeOutRead = saved;
    ResetStation();
    return ok;
}

void T_HDLC::NoteFailure(const TError& pErr)
{
    // Read, open and object-state errors mean the line itself is lost, so closing sends no DISC;
    // time-out, exchange, cancel and receive errors only turn a sound line stale. A line already
    // gone stays gone, and other codes change nothing.
    switch (pErr.GetLastCode()) {
    case Korvel::System::C_ERC_CommonRead:
    case Korvel::System::C_ERC_CommonOpen:
    case Korvel::System::C_ERC_ObjectState:
        pvLinkState = E_LinkState::Gone;
        break;
    case Korvel::System::C_ERC_TimeOut:
    case Korvel::System::C_ERC_Exchange:
    case Korvel::System::C_ERC_UserCancel:
    case Korvel::System::C_ERC_Recieve:
        if (pvLinkState == E_LinkState::Sound)
            pvLinkState = E_LinkState::Stale;
        break;
    default:
        break;
    }
}

bool T_HDLC::VM_ClearInputBuffer(TError&)
{
    // Nothing to do here: SendReceive clears the next layer's input before each frame, and
    // VM_SendBytes clears ReadBuffer.
    return true;
}

bool T_HDLC::Send_RR(TError& pErr, T_Packet& pAnswer)
{
    // An RR with N(R) unchanged makes the station send its last frame again: a broken answer is asked
    // for once more.
    for (unsigned poll = 1;; ++poll) {
        T_Packet rr = CommandFrame(ZRC_hdlccmd_RR, ZRC_hdlctf_S);
        // N(R) is the next frame expected from the station, so the same RR acknowledges what came
        // and asks for what follows.
        rr.Control.NR = R_Counter;
        // Each poll uses its own error, so a parse error that a later poll recovers from leaves
        // nothing in pErr.
        TError pollErr;
        if (SendReceive(pollErr, rr, &pAnswer, AttemptCount()))
            return true;
        // Only a parse error is worth another poll, and at most C_HDLC_MaxRecoveryPolls polls go
        // out; the last parse error is then reported as an exchange failure.
        if (!pollErr.IsParse() || poll >= C_HDLC_MaxRecoveryPolls) {
            pErr.Append(pollErr);
            if (pollErr.IsParse())
                pErr.Set_ExchangeError(L"Ошибка HDLC, возможно сбой в канале связи",
                                       L"Ответы станции приходят с ошибкой");
            return false;
        }
        LogWrn(L"Ответ станции пришёл с ошибкой - опрашиваю её снова");
    }
}

bool T_HDLC::SendReceive(TError& pErr, T_Packet& pSend, T_Packet* pAnswer, unsigned pAttemptCount,
                         const TSecretRanges& pSecrets)
{
    // Every attempt works on its own error, so the caller's earlier errors stay and only the failure
    // that ends the exchange is added.
    TError lastTimeOut;
    // At least one attempt is made. Only a time-out leads to another attempt, in which the same
    // frame is sent again, rebuilt by Send_Packet with the same counters.
    for (unsigned attempt = 0; attempt < std::max(1u, pAttemptCount); ++attempt) {
        TError attemptErr;
        if (attempt > 0)
            LogMes(L"Повторная попытка " + Str_ToString_UInt(attempt));
        // The answer is cleared so a failed attempt cannot leave an earlier frame in it.
        if (pAnswer != nullptr)
            pAnswer->Clear();
        if (!NextProtoWrapper().ClearInputBuffer(attemptErr)) {
            LogMes(L"Ошибка очистки приёмного буфера - продолжать нет смысла");
            pErr.Append(attemptErr);
            return false;
        }
        if (!Send_Packet(attemptErr, pSend, pSecrets)) {
            LogMes(L"Или ошибка при передаче или приём ответа не назначен");
            pErr.Append(attemptErr);
            return false;
        }
        // With no answer wanted, sending is all.
        if (pAnswer == nullptr)
            return true;
        if (Receive_Packet(attemptErr, *pAnswer))
            return true;
        // A parse error or any other failure that is not a time-out ends the exchange at once;
        // Send_RR and IFrame_WaitAck deal with parse errors themselves.
        if (!attemptErr.IsTimeOut()) {
            pErr.Append(attemptErr);
            return false;
        }
        // Only the last time-out is reported.
        lastTimeOut = attemptErr;
    }
    pErr.Append(lastTimeOut);
    return false;
}

bool T_HDLC::Send_Packet(TError& pErr, T_Packet& pPacket, const TSecretRanges& pSecrets)
{
    // Addresses, format type, size and modulus are set on every send, so a resend or a command
    // frame goes out with the current link settings.
    pPacket.SA = CurAddr_SA;
    pPacket.DA = CurAddr_DA;
    pPacket.Format.TypeFrame = static_cast<int>(CurFrameType);
    pPacket.SetSizeFromFields();
    pPacket.Control.Set_Modul(CurModul);
    TSmartBuffer frame;
    if (!pPacket.Encode(pErr, frame))
        return false;
    // The information field starts at the frame size less the information, the FCS and the closing
    // flag. Example: a 22-byte frame with 10 information bytes has them at 9 to 18, the FCS at
    // 19-20 and the flag at 21.
    const std::size_t infoSize = pPacket.Info.size();
    // The information field sits in front of the FCS and the closing flag. The FCS of a frame with a
    // masked byte is masked too: it would let the secret be guessed offline.
    TSecretRanges frameSecrets =
        infoSize == 0 ? TSecretRanges() : TrPr_ShiftSecrets(pSecrets, 0, infoSize, frame.size() - infoSize - 3);
    // The FCS range is added only when some information byte is masked.
    if (!frameSecrets.empty())
        frameSecrets.push_back({frame.size() - 3, 2});
    bool ok = NextProtoWrapper().SendBytes(pErr, frame, frameSecrets);
    // The APDU bytes are counted by the base; the frame adds its own overhead.
    if (ok)
        ok = RefreshStat_TrafficSend(pErr, static_cast<unsigned>(frame.size() - infoSize));
    if (IsLogging())
        LogRes(L"Send " + pPacket.GetFrStr_SendSummary(), ok, pErr);
    // The send counts as done only if RefreshStat_CheckCancel passes too.
    return ok && RefreshStat_CheckCancel(pErr);
}

bool T_HDLC::IsForeign(const T_Packet& pPacket)
{
    // An answer must be addressed to this client; anything else on a shared line is dropped.
    if (pPacket.DA != CurAddr_SA) {
        LogWrn(L"Отброшен пакет из-за несоответствия адреса назначения");
        return true;
    }
    if (pPacket.SA == CurAddr_DA)
        return false;
    // Only a station called by the all-station address may answer from its own; on a shared line any
    // other answer belongs to somebody else's session.
    if (CurAddr_DA.IsAllStation()) {
        LogMes(L"Ответила станция " + pPacket.SA.GetFrStr_DLMS() + L", дальше обмен с ней");
        // The answering station becomes the peer for every later frame of the session.
        CurAddr_DA = pPacket.SA;
        return false;
    }
    LogWrn(L"Отброшен пакет из-за несоответствия адреса источника " + pPacket.SA.GetFrStr_DLMS());
    return true;
}

bool T_HDLC::Receive_Packet(TError& pErr, T_Packet& pPacket)
{
    TSmartBuffer bytes;
    // A frame comes in a piece per field: room for the largest at once, not a new block for every piece.
    bytes.reserve(CurMaxReceive + C_FrameOverhead);
    // Reading starts with one byte; each parse that fails short tells exactly how many more bytes
    // the next read must bring. Example: the flag, then the first format byte, then its second,
    // then each address byte as it turns out to continue.
    unsigned need = 1;
    const uint64_t started = Korvel::System::GetTickCount_Milli();
    for (;;) {
        if (!NextProtoWrapper().ReceiveBytes(pErr, bytes, need,
                                             IsAnswerSecret() ? TSecretRangesOf(FrameDataRanges) : TSecretRangesOf()))
            return false;
        // Parsing starts over from the opening flag each time, on all bytes read so far.
        bytes.SetIndex(0);
        TError parseErr;
        unsigned missing = 0;
        if (!pPacket.Parse(parseErr, bytes, missing)) {
            if (missing != 0) {
                need = missing;
                continue;
            }
            // A malformed frame is marked as a parse error, which makes Send_RR and IFrame_WaitAck
            // poll the station rather than fail.
            pErr.Append(parseErr);
            pErr.Set_Parse(L"Ошибка парсинга пакета HDLC", UnicodeString());
            return false;
        }
        if (!IsForeign(pPacket))
            break;
        // The next frame is read from its flag on.
        pPacket.Clear();
        bytes.Clear();
        need = 1;
        // Each read waits its own time-out; a line busy with other stations' frames must end too.
        const uint32_t timeOut = pvCurConnectParams != nullptr ? pvCurConnectParams->TimeOutRead : C_Default_TimeOutRead;
        // Example: with TimeOutRead 3000, other stations' frames that keep arriving for 3 s end
        // the receive although no single read timed out.
        if (Korvel::System::GetTickCount_Milli() - started >= timeOut) {
            pErr.Set_TimeOut(L"Время ожидания ответа станции HDLC истекло (" + Str_ToString_UInt(timeOut) + L" мс)",
                             L"Приходили только кадры других станций");
            return false;
        }
    }
    // The next layer's binary log is flushed once per accepted frame.
    NextProtoWrapper().FlushBinLog();
    if (IsLogging())
        LogRes(L"Receive " + pPacket.GetFrStr_ReceiveSummary(), true, pErr);
    return true;
}

bool T_HDLC::VM_SendBytes(TError& pErr, TSmartBuffer& pSource, const TSecretRanges& pSecrets)
{
    try {
        // A new request ends the previous answer: what the caller left unread must not pass for the
        // start of the next one.
        ReadBuffer.Clear();
        pvAnswerComplete = false;
        // CurMaxSend is 0 until SNRM succeeds and after every reset.
        if (CurMaxSend == 0) {
            pErr.Set_BadState(L"Соединение HDLC не установлено", L"T_HDLC::VM_SendBytes");
            return false;
        }
        const unsigned total = pSource.GetSize();
        // Example: 300 bytes with CurMaxSend 128 go out as 128, 128 and 44 bytes, the first two
        // with the segment bit. An empty request sends no frame and returns true.
        for (unsigned start = 0; start < total; start += CurMaxSend) {
            const unsigned count = std::min<unsigned>(CurMaxSend, total - start);
            T_Packet frame;
            frame.Info.AddBuf(&pSource, start, count);
            frame.Format.IsSegment = start + count < total;
            T_Packet answer;
            if (!Send_IFrame(pErr, frame, answer, TrPr_ShiftSecrets(pSecrets, start, count, 0))) {
                // The failure code decides how VM_CloseConnect will close the line.
                NoteFailure(pErr);
                return false;
            }
        }
        return true;
    } catch (const std::exception& e) {
        pErr.Set_Exception(e, L"T_HDLC::VM_SendBytes");
        return false;
    }
}

bool T_HDLC::Send_IFrame(TError& pErr, T_Packet& pSend, T_Packet& pAnswer, const TSecretRanges& pSecrets)
{
    pSend.Control.TypeFrame = ZRC_hdlctf_I;
    pSend.Control.Cmd = ZRC_hdlccmd_IFrame;
    // N(S) is the current send counter and N(R) what has been received so far; both stay the same
    // on every resend inside IFrame_WaitAck.
    pSend.Control.NS = S_Counter;
    pSend.Control.NR = R_Counter;
    pSend.Control.PF = true;
    const bool ok = IFrame_WaitAck(pErr, pSend, pAnswer, pSecrets) && IFrame_CollectAnswer(pErr, pAnswer);
    // S_Counter moves on only when the frame was acknowledged and any answer collected.
    if (ok)
        IncCounter(S_Counter);
    LogRes(L"T_HDLC::Send_IFrame", ok, pErr);
    return ok;
}

bool T_HDLC::IFrame_WaitAck(TError& pErr, T_Packet& pSend, T_Packet& pAnswer, const TSecretRanges& pSecrets)
{
    // After a broken answer the station may or may not have taken the frame: new data never goes out
    // under an N(S) it may hold already, so it is asked with RR where it stands.
    bool polling = false;
    // transmissions counts every sending of the frame, the first included, and limits both RNR
    // pauses and resends after a poll to C_HDLC_MaxIFrameTransmissions.
    unsigned transmissions = 0;
    unsigned rnrPauseMs = C_HDLC_RnrFirstPauseMs;
    for (;;) {
        TError exchangeErr;
        bool received = false;
        if (polling) {
            received = Send_RR(exchangeErr, pAnswer);
        } else {
            ++transmissions;
            received = SendReceive(exchangeErr, pSend, &pAnswer, AttemptCount(), pSecrets);
        }
        if (!received) {
            // A broken answer to the I-frame itself switches to polling; a failure while polling,
            // or any other failure, ends the exchange.
            if (!polling && exchangeErr.IsParse()) {
                LogWrn(L"Ответ на I-кадр пришёл с ошибкой - опрашиваю станцию");
                polling = true;
                continue;
            }
            pErr.Append(exchangeErr);
            if (!exchangeErr.IsTimeOut() && !exchangeErr.IsCancel())
                LogMes(L"Send_IFrame - прерываю приём ответа");
            return false;
        }
        const bool wasPoll = polling;
        polling = false;
        switch (pAnswer.GetCmd()) {
        // Example: with S_Counter 3, a poll answered by RR with N(R) 3 means frame 3 was not taken
        // and it goes again; N(R) 4 acknowledges it.
        case ZRC_hdlccmd_RR:
            // The poll shows the frame was not taken: it goes again under the same N(S).
            if (wasPoll && pAnswer.GetNR() == S_Counter) {
                if (transmissions >= C_HDLC_MaxIFrameTransmissions) {
                    pErr.Set_ExchangeError(L"Не удалось передать кадр HDLC", L"Станция не подтверждает приём кадра");
                    return false;
                }
                continue;
            }
            // Outside that case N(R) must be exactly one past the frame sent, also for an RR that
            // answers the first sending.
            if (pAnswer.GetNR() != GetNextCounter(S_Counter)) {
                pErr.Set_ExchangeError(L"Сбой нумерации последовательности кадров",
                                       L"Отправленный кадр: " + Str_ToString_UInt(S_Counter) +
                                           L", Подтверждённый кадр: " + Str_ToString_UInt(pAnswer.GetNR()));
                return false;
            }
            return true;
        case ZRC_hdlccmd_RNR:
            if (transmissions >= C_HDLC_MaxIFrameTransmissions) {
                pErr.Set_ExchangeError(L"Не удалось передать кадр HDLC", L"Станция не подтверждает приём кадра");
                return false;
            }
            // The station is busy: the frame goes out again after a pause that starts at
            // C_HDLC_RnrFirstPauseMs and doubles each time.
            if (!PauseBeforeResend(pErr, rnrPauseMs))
                return false;
            rnrPauseMs *= 2;
            break;
        case ZRC_hdlccmd_IFrame:
            // An answer in place of an acknowledgement is one only to the last part of a request.
            if (pSend.IsSegmented()) {
                pErr.Set_ExchangeError(L"HDLC: Недопустимый ответ на I-кадр", UnicodeString());
                return false;
            }
            return true;
        default:
            pErr.Set_ExchangeError(L"Ошибка обмена по протоколу HDLC",
                                   L"Ответ станции: " + pAnswer.GetFrStr_CmdName(false));
            return false;
        }
    }
}

bool T_HDLC::PauseBeforeResend(TError& pErr, unsigned pPauseMs)
{
    constexpr unsigned C_StepMs = 20;
    // A short pause that still answers a cancel at once.
    for (unsigned waited = 0; waited < pPauseMs; waited += C_StepMs) {
        if (!RefreshStat_CheckCancel(pErr))
            return false;
        // Example: a 50 ms pause sleeps 20, 20 and 10 ms, checking for cancel before each and once
        // after.
        Korvel::System::Sleep(std::min(C_StepMs, pPauseMs - waited));
    }
    return RefreshStat_CheckCancel(pErr);
}

bool T_HDLC::IFrame_CollectAnswer(TError& pErr, T_Packet& pAnswer)
{
    unsigned idlePasses = 0;
    for (;;) {
        const unsigned before = ReadBuffer.GetSize();
        // The frame already received (the answer to the I-frame or to the last RR) is taken first;
        // a frame that is not an I-frame adds nothing.
        if (!TakeAnswerFrame(pErr, pAnswer))
            return false;
        if (!pAnswer.IsSegmented())
            return true;
        // A segmented answer that adds no bytes is counted, never reset for the whole answer, and
        // after C_HDLC_MaxIdlePasses the answer is taken as it stands.
        if (ReadBuffer.GetSize() == before && ++idlePasses >= C_HDLC_MaxIdlePasses)
            return true;
        T_Packet next;
        // RR acknowledges the segment just taken and asks for the next one.
        if (!Send_RR(pErr, next))
            return false;
        const ZRE_HDLC_Command cmd = next.GetCmd();
        // Only a data frame can carry the next segment; a supervisory or FRMR answer ends the
        // exchange.
        if (IsSCommand(cmd) || cmd == ZRC_hdlccmd_FRMR) {
            pErr.Set_ExchangeError(L"HDLC: Ошибка обмена. Сбой протокола HDLC", UnicodeString());
            return false;
        }
        pAnswer = std::move(next);
    }
}

bool T_HDLC::TakeAnswerFrame(TError& pErr, T_Packet& pAnswer)
{
    // Only I-frames carry answer data; anything else leaves the counters and ReadBuffer alone.
    if (pAnswer.GetCmd() != ZRC_hdlccmd_IFrame)
        return true;
    // A frame out of order is not kept: the station is asked for the expected one, and a second
    // wrong frame ends the exchange.
    if (pAnswer.GetNS() != R_Counter) {
        // RR with the frame expected asks the station to send that one again.
        T_Packet again;
        if (!Send_RR(pErr, again))
            return false;
        if (again.GetCmd() != ZRC_hdlccmd_IFrame || again.GetNS() != R_Counter) {
            const uint32_t got = again.IsNSPresent() ? again.GetNS() : pAnswer.GetNS();
            pErr.Set_ExchangeError(L"Сбой нумерации принятых кадров.", L"Текущий кадр приёма: " + Str_ToString_UInt(R_Counter) +
                                                                          L", Станция передала: " + Str_ToString_UInt(got));
            return false;
        }
        pAnswer = std::move(again);
    }
    // R_Counter advances before the size check, so a frame refused for length still counts as
    // received.
    IncCounter(R_Counter);
    // The limit applies to the whole answer gathered in ReadBuffer, not to one frame.
    if (ReadBuffer.size() + pAnswer.Info.size() > C_HDLC_MaxAnswerSize) {
        pErr.Set_InvalidData(L"Ответ устройства длиннее допустимого",
                             L"Больше " + Str_ToString_UInt(C_HDLC_MaxAnswerSize) + L" байт");
        return false;
    }
    ReadBuffer.Put_Buffer(pAnswer.Info);
    // The last segment marks the answer complete, which stops VM_ReceiveBytes from polling
    // further.
    if (!pAnswer.IsSegmented())
        pvAnswerComplete = true;
    return true;
}

bool T_HDLC::VM_ReceiveBytes(TError& pErr, TSmartBuffer& pTarget, unsigned pCount, unsigned*)
{
    try {
        auto askedText = [this, pCount] {
            // The count is measured from the answer's start: with 10 bytes already read and 20
            // asked, it shows 30.
            return L"Запрошено байт: " + Str_ToString_UInt(ReadBuffer.GetIndex() + pCount);
        };
        unsigned emptyAnswers = 0;
        // The answer is handed out from ReadBuffer; more is polled with RR only while too few
        // unread bytes remain.
        while (ReadBuffer.GetSizeLeft() < pCount) {
            // Polling a station that has said all would only wait for the time-out.
            if (pvAnswerComplete) {
                pErr.Set_InvalidData(L"Ответ устройства короче, чем требуется для разбора",
                                     askedText() + L", в ответе байт: " + Str_ToString_UInt(ReadBuffer.GetSize()));
                return false;
            }
            // Answers that add nothing are counted up to C_HDLC_MaxEmptyPolls, which ends the wait
            // for a station that keeps answering without data.
            if (emptyAnswers >= C_HDLC_MaxEmptyPolls) {
                pErr.Set_Receive(L"Неполный ответ устройства",
                                 askedText() + L", получено байт: " + Str_ToString_UInt(ReadBuffer.GetSize()));
                NoteFailure(pErr);
                return false;
            }
            T_Packet answer;
            const unsigned before = ReadBuffer.GetSize();
            // The polled frame goes through TakeAnswerFrame, so its N(S) is checked and its data
            // appended as in IFrame_CollectAnswer.
            if (!Send_RR(pErr, answer) || !TakeAnswerFrame(pErr, answer)) {
                NoteFailure(pErr);
                return false;
            }
            if (ReadBuffer.GetSize() == before)
                ++emptyAnswers;
        }
        // Get_Bytes moves ReadBuffer's read index, so the next call continues where this one
        // stopped.
        ReadBuffer.Get_Bytes(pTarget, pCount);
        return true;
    } catch (const std::exception& e) {
        pErr.Set_Exception(e, L"T_HDLC::VM_ReceiveBytes");
        return false;
    }
}

} // namespace Korvel::Elmeter
