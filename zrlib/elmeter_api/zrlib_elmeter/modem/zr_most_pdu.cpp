/*
 * Reads and writes single MOST PDUs held in ZR4_MOST_PDUVariant, along with the texts, time-code
 * conversions and verification bytes that go with them. InspectFrame decides from the first bytes
 * whether a whole PDU, or the bare BUSY text, is present. ParseFromBuff relies on it for the frame
 * length, sets tag and size, then hands the body to the InitSession or ServerCmd parser; each
 * fills a local record and copies it into the member only on success. EncodeToBuf builds a
 * HoldSession, BreakSession or ServerCmd request into a scratch buffer and appends it only when
 * complete. Parse and encode failures, thrown exceptions included, are reported through the
 * caller's TError instead of escaping.
 */
#include "modem/zr_most_pdu.h"

#include <algorithm>
#include <exception>

#include "zr_crypto.h"

namespace Korvel::Elmeter {

using Korvel::System::AnsiString;
using Korvel::System::Str_ToString_UInt;
using Korvel::System::TByteVector;
using Korvel::System::TError;
using Korvel::System::TSmartBuffer;
using Korvel::System::UnicodeString;

namespace {

// Method names attached to each reported error, so a log shows which parser or encoder failed.
const wchar_t* const C_ClassParse = L"ZR4_MOST_PDUVariant::ParseFromBuff";
const wchar_t* const C_ClassParseInit = L"ZR4_MOST_PDUVariant::ParseFromBuff_InitSession";
const wchar_t* const C_ClassParseCmd = L"ZR4_MOST_PDUVariant::ParseFromBuff_ServerCmd";
const wchar_t* const C_ClassEncode = L"ZR4_MOST_PDUVariant::EncodeToBuf";
const wchar_t* const C_NoDataText = L"Недостаточно данных для разбора PDU";

// The size and tag bytes; also the smallest valid size byte, since the size counts both.
constexpr std::size_t C_HeaderSize = 2;
constexpr std::size_t C_BusySize = 4;
// High bit of the first model-description length byte; when set, the length takes two bytes.
constexpr uint8_t C_ModelLength_LongFlag = 0x80;

// pMissing is how many more bytes would complete the PDU; 0 when more bytes cannot help.
void SetNoData(TError& pErr, std::size_t pMissing, const wchar_t* pClassMethod)
{
    // Marks the error as missing data and puts the byte count in CtxCode, where a caller can read
    // how many more bytes to wait for.
    TError::Item* item = pErr.Set_NoData(C_NoDataText, UnicodeString());
    item->CtxCode = static_cast<int32_t>(pMissing);
    item->ClassMethod = pClassMethod;
}

// True only when exactly four bytes are given and they spell BUSY in any letter case; a longer
// buffer starting with the same letters is not taken for the text, and its first letter then
// serves as a size byte.
bool IsBusyText(const uint8_t* pData, std::size_t pCount)
{
    static const char C_Busy[] = "BUSY";
    if (pCount != C_BusySize)
        return false;
    for (std::size_t i = 0; i < C_BusySize; ++i) {
        // Only a..z are folded to upper case; every other byte is compared unchanged.
        const bool lower = pData[i] >= 'a' && pData[i] <= 'z';
        const uint8_t upper = lower ? static_cast<uint8_t>(pData[i] - 'a' + 'A') : pData[i];
        if (upper != static_cast<uint8_t>(C_Busy[i]))
            return false;
    }
    return true;
}

// The bytes a PDU spans: its size byte counts them all, except for the part an InitSession's may leave out.
std::size_t FrameLength(uint8_t pSizeByte, uint8_t pTagByte)
{
    // With C_SizeUncounted at 0 this is the size byte itself for every tag, e.g. 29 for an
    // InitSession without an informer byte.
    const bool initSession = pTagByte == ZRC_MOST_PduTag_InitSession;
    return pSizeByte + (initSession ? ZR4_MOST_PDUVariant::TS_InitSession::C_SizeUncounted : 0u);
}

// Reads pCount bytes at pPos of a body; false, nothing read, when they would run past it.
class T_BodyReader {
public:
    T_BodyReader(const uint8_t* pData, std::size_t pSize) : pvData(pData), pvSize(pSize) {}

    // Cannot wrap, because every read checks Left before advancing pvPos, so pvPos never passes
    // pvSize.
    std::size_t Left() const { return pvSize - pvPos; }
    bool Byte(uint8_t& pValue)
    {
        if (Left() < 1)
            return false;
        pValue = pvData[pvPos++];
        return true;
    }
    bool Bytes(std::size_t pCount, TByteVector& pValue)
    {
        if (Left() < pCount)
            return false;
        pValue.assign(pvData + pvPos, pvData + pvPos + pCount);
        pvPos += pCount;
        return true;
    }
    // For fixed-size records: copies exactly N bytes, and leaves the array untouched on a short
    // body.
    template <std::size_t N>
    bool Bytes(std::array<uint8_t, N>& pValue)
    {
        if (Left() < N)
            return false;
        std::copy(pvData + pvPos, pvData + pvPos + N, pValue.begin());
        pvPos += N;
        return true;
    }
    void Rest(TByteVector& pValue)
    {
        // Takes whatever remains, possibly nothing; afterwards Left is 0.
        pValue.assign(pvData + pvPos, pvData + pvSize);
        pvPos = pvSize;
    }

private:
    const uint8_t* pvData;
    std::size_t pvSize;
    // Bytes consumed so far; it only moves forward.
    std::size_t pvPos = 0;
};

} // namespace

// ---------------------------------------------------------------------------------------------------------
// Texts

UnicodeString ZRF_MOST_GetFrStr_PDUTagShort(ZRE_MOST_PduTags pTag)
{
    switch (pTag) {
    case ZRC_MOST_PduTag_Unknown: return L"Unknown";
    case ZRC_MOST_PduTag_BreakSession: return L"BreakSession";
    case ZRC_MOST_PduTag_HoldSession: return L"HoldSession";
    case ZRC_MOST_PduTag_TransparentData: return L"TransparentData";
    case ZRC_MOST_PduTag_ServerCmd: return L"ServerCmd";
    case ZRC_MOST_PduTag_ModemObjNotify: return L"ModemObjNotify";
    case ZRC_MOST_PduTag_LargeTransparentData: return L"LargeTransparentData";
    case ZRC_MOST_PduTag_ServerMsgProcessingPrefix: return L"ServerMsgProcessingPrefix";
    case ZRC_MOST_PduTag_SwitchToRawState: return L"SwitchToRawState";
    case ZRC_MOST_PduTag_InitSession: return L"InitSession";
    case ZRC_MOST_PduTag_BUSY_TEXT: return L"BUSY_TEXT";
    }
    // Any other value, such as a received tag byte of 9, is shown by number as "PDUTag # 9".
    return L"PDUTag # " + Str_ToString_UInt(pTag);
}

UnicodeString ZRF_MOST_GetFrStr_ReasonConnectShort(uint8_t pReason)
{
    // Checked first, so 0 reads as Unknown rather than as an empty text; a value with only the
    // unnamed bits 32 or 64 still gives an empty text.
    if (pReason == 0)
        return L"Unknown";
    static const struct {
        uint8_t Bit;
        const wchar_t* Name;
    } C_Bits[] = {
        {ZRC_MOST_WhyConnect_PowerUP, L"PowerUP"},       {ZRC_MOST_WhyConnect_Manual, L"Manual"},
        {ZRC_MOST_WhyConnect_Event, L"Event"},           {ZRC_MOST_WhyConnect_HardDefect, L"HardDefect"},
        {ZRC_MOST_WhyConnect_IntRestart, L"IntRestart"}, {ZRC_MOST_WhyConnect_Reconnect, L"Reconnect"},
    };
    UnicodeString text;
    // Bits are visited in ascending value, so 5 (PowerUP and Event) yields PowerUP before Event.
    for (const auto& bit : C_Bits) {
        if ((pReason & bit.Bit) != 0)
            Korvel::System::Str_SmartAddComma(text, bit.Name);
    }
    return text;
}

UnicodeString ZRF_MOST_GetFrStr_ObjectNameShort(ZRE_MOST_ObjectNames pName)
{
    switch (pName) {
    case ZRC_MOST_ModemObj_ObjectList: return L"Список объектов";
    case ZRC_MOST_ModemObj_ModelsList: return L"Список моделей объектов";
    case ZRC_MOST_ModemObj_BaseHostSet: return L"Базовые настройки";
    case ZRC_MOST_ModemObj_UserHostSet: return L"Настройки пользователя";
    case ZRC_MOST_ModemObj_Settings: return L"Настройки";
    case ZRC_MOST_ModemObj_PasswordW: return L"Пароль для записи";
    case ZRC_MOST_ModemObj_SerialNum: return L"Серийный номер изделия";
    case ZRC_MOST_ModemObj_CommonData: return L"Хранимые данные";
    case ZRC_MOST_ModemObj_TimeFlow: return L"Течение времени";
    case ZRC_MOST_ModemObj_EventsMng: return L"Обработка событий";
    case ZRC_MOST_ModemObj_ConstantList: return L"Список констант";
    case ZRC_MOST_ModemObj_TranspDataMng: return L"Управление прозрачной пересылкой данных";
    case ZRC_MOST_ModemObj_MnfSign: return L"Информация, заданная при производстве модема";
    case ZRC_MOST_ModemObj_Status: return L"Информация о текущем состоянии";
    // The modem's own server, which accepts incoming TCP connections.
    case ZRC_MOST_ModemObj_ServerSet: return L"Настройки TCP-сервера";
    case ZRC_MOST_ModemObj_Idents: return L"Идетификаторы (модема, SIM)";
    case ZRC_MOST_ModemObj_PreferSet: return L"Предпочтения";
    // NotFound has no text of its own and shares the unknown-object text, with its number 32768.
    case ZRC_MOST_ModemObj_NotFound: break;
    }
    return L"Неизвестный объект # " + Str_ToString_UInt(pName);
}

UnicodeString ZRF_MOST_GetFrStr_ServerCmdType(ZRE_MOST_CmdTypes pType)
{
    switch (pType) {
    case ZRC_MOST_CmdType_is_ReadData: return L"ReadData";
    case ZRC_MOST_CmdType_is_WriteData: return L"WriteData";
    case ZRC_MOST_CmdType_is_ReadObjModel: return L"ReadModel";
    }
    return L"Cmd type # " + Str_ToString_UInt(pType);
}

// ---------------------------------------------------------------------------------------------------------
// Time code: a small float. Codes 0..157 have a mantissa of 17..32 (the low nibble plus 17) and an exponent
// of the high nibble; 158..255 are whole steps of ten minutes.

namespace {

// From code 64 the unit is 15 s; 158 is the first ten-minute code and 133 its offset, and
// durations above 14639 s are coded in ten-minute steps.
constexpr uint8_t C_Code_FirstMinutes = 64;
constexpr uint8_t C_Code_FirstTenMinutes = 158;
constexpr uint32_t C_Code_TenMinutesBase = 133;
constexpr uint32_t C_Sec_TenMinutes = 600;
constexpr uint32_t C_Sec_LastFloat = 14639;

} // namespace

uint32_t ZRF_MOST_CodeTimeToSeconds(uint8_t pCode)
{
    // E.g. 158 gives 25 × 600 = 15000 s, and 255 gives 122 × 600 = 73200 s.
    if (pCode >= C_Code_FirstTenMinutes)
        return (pCode - C_Code_TenMinutesBase) * C_Sec_TenMinutes;
    const uint32_t mantissa = (pCode % 16u) + 17u;
    const uint32_t exponent = pCode / 16u;
    // Codes below 64 count seconds: code 0 gives 17 − 16 = 1 s, and code 63 (mantissa 32, exponent
    // 3) gives 256 − 16 = 240 s.
    if (pCode < C_Code_FirstMinutes)
        return (mantissa << exponent) - 16u;
    // Codes 64..157 count 15 s units with the exponent reduced by 4: 64 gives 15 × 17 = 255 s, and
    // 157 (mantissa 30, exponent 9) gives 15 × 960 = 14400 s.
    return 15u * (mantissa << (exponent - 4u));
}

uint8_t ZRF_MOST_SecondsToCodeTime(uint32_t pSeconds)
{
    if (pSeconds > C_Sec_LastFloat) {
        // Rounds to the nearest ten minutes in 64 bits, so the addition cannot overflow, then caps
        // at 255; e.g. 15000 gives 15300 / 600 = 25, so code 158.
        const uint64_t code = (uint64_t{pSeconds} + C_Sec_TenMinutes / 2) / C_Sec_TenMinutes + C_Code_TenMinutesBase;
        return static_cast<uint8_t>(std::min<uint64_t>(code, 255));
    }
    // Without this return, 0 would wrap in base + s − 1 below; 1 s also ends at code 0 through
    // that path.
    if (pSeconds == 0)
        return 0;
    uint32_t s = pSeconds;
    uint32_t base = 0;
    // Above 254 s the 15 s range is used: 300 gives 300 − 233 = 67, then 67 / 15 = 4 with base 64,
    // so code 67, which decodes to 15 × 20 = 300 s.
    if (s >= 255) {
        // From here on a step of the mantissa is 15 s times the power of two.
        s -= (s <= 480) ? 233u : 240u;
        s /= 15u;
        base = C_Code_FirstMinutes;
    }
    // In the first row of sixteen codes a step is one unit, so the code is the count minus 1; e.g.
    // 10 s gives code 9.
    if (s <= 16)
        return static_cast<uint8_t>(base + s - 1);
    base += 16;
    s -= 16;
    // Each pass halves the count and moves to the next row of sixteen codes, for at most four more
    // rows; e.g. 100 s gives 84, then 42, then 26 with base 32.
    for (int i = 0; i < 4 && s > 32; ++i) {
        s /= 2;
        base += 16;
        s -= 16;
    }
    // Within the final row a step is two units, so the count is halved rounding up: 100 s ends at
    // 32 + 13 − 1 = code 44, which decodes back to (29 << 2) − 16 = 100 s.
    return static_cast<uint8_t>(base + (s + 1) / 2 - 1);
}

void ZRF_MOST_CalcVerification(uint8_t pIndex, uint8_t& pFirst, uint8_t& pSecond)
{
    // The CRC covers only the single index byte, starting from FFFF; the low byte becomes the
    // first one sent.
    const uint16_t crc = Korvel::System::Crypto_GetCRC16_WARE(&pIndex, 1, 0xFFFF);
    pFirst = static_cast<uint8_t>(crc & 0xFF);
    pSecond = static_cast<uint8_t>(crc >> 8);
}

// ---------------------------------------------------------------------------------------------------------
// Records

UnicodeString ZR4_MOST_PDUVariant::TS_InitSession::GetFrStr_FWName() const
{
    UnicodeString text;
    // Widens each byte to one character and stops at the first zero, so a name filling all five
    // bytes yields five characters.
    for (const uint8_t symbol : FWName) {
        if (symbol == 0)
            break;
        text.push_back(static_cast<wchar_t>(symbol));
    }
    return text;
}

UnicodeString ZR4_MOST_PDUVariant::TS_InitSession::GetFrStr_ReasonName() const
{
    return ZRF_MOST_GetFrStr_ReasonConnectShort(WhyConnect);
}

AnsiString ZR4_MOST_PDUVariant::TS_InitSession::GetIMEIText() const
{
    // When no zero is present, all 18 characters are taken.
    const auto end = std::find(IMEI.begin(), IMEI.end(), '\0');
    return AnsiString(IMEI.begin(), end);
}

void ZR4_MOST_PDUVariant::TS_ServerCmd::Clear()
{
    ObjNum = 0;
    ObjIndex = 0;
    CmdType = 0;
    PageNum = 0;
    ResultCode = 0;
    ModelHeader = 0;
    Data.clear();
    ModelInfo.clear();
}

// ---------------------------------------------------------------------------------------------------------
// The PDU

void ZR4_MOST_PDUVariant::Clear()
{
    // Records keep their old contents, so readers must check the tag before using InitSession or
    // ServerCmd.
    CurTag = ZRC_MOST_PduTag_Unknown;
    Size = 0;
}

void ZR4_MOST_PDUVariant::Set_Tag(ZRE_MOST_PduTags pTag)
{
    // Setting the same tag again leaves Size as it was.
    if (pTag == CurTag)
        return;
    Clear();
    CurTag = pTag;
}

ZR4_MOST_PDUVariant::E_FrameState ZR4_MOST_PDUVariant::InspectFrame(const uint8_t* pData, std::size_t pCount,
                                                                  std::size_t& pLength)
{
    pLength = 0;
    // Checked before the length, so even a one-byte buffer is refused when its size byte is 0 or
    // 1; an empty buffer has no byte read.
    if (pCount > 0 && pData[0] < C_HeaderSize)
        return C_Frame_Invalid;
    // pLength stays 0 here; the caller then asks for the rest of the two-byte header.
    if (pCount < C_HeaderSize)
        return C_Frame_NeedMore;
    // Tested before the size byte is used, since the first letter would otherwise be read as a
    // size byte.
    if (IsBusyText(pData, pCount)) {
        pLength = C_BusySize;
        return C_Frame_Complete;
    }
    pLength = FrameLength(pData[0], pData[1]);
    // E.g. a size byte of 10 with 6 bytes present gives pLength 10 and a request for more.
    return pCount >= pLength ? C_Frame_Complete : C_Frame_NeedMore;
}

bool ZR4_MOST_PDUVariant::ParseFromBuff(TError& pErr, TSmartBuffer& pBuf)
{
    // Cleared up front, so a PDU that fails in any branch reports tag Unknown and size 0.
    Clear();
    try {
        const std::size_t start = pBuf.GetIndex();
        const std::size_t left = pBuf.GetSizeLeft();
        const uint8_t* data = pBuf.data() + start;
        std::size_t length = 0;
        switch (InspectFrame(data, left, length)) {
        case C_Frame_Invalid:
            pErr.Set_DataFormat(L"Неправильный размер PDU: " + Str_ToString_UInt(data[0]), UnicodeString())
                ->ClassMethod = C_ClassParse;
            return false;
        case C_Frame_NeedMore:
            // With the size byte present, asks for the rest of the announced length (10 announced,
            // 6 present: 4 more); with fewer than two bytes, asks for the rest of the header (1
            // present: 1 more).
            SetNoData(pErr, (length > left ? length : C_HeaderSize) - left, C_ClassParse);
            return false;
        case C_Frame_Complete:
            break;
        }
        // Repeats the BUSY test, because an ordinary PDU with size byte 4 also yields length 4.
        if (length == C_BusySize && IsBusyText(data, left)) {
            Set_Tag(ZRC_MOST_PduTag_BUSY_TEXT);
            pBuf.SetIndex(static_cast<unsigned>(start + length));
            return true;
        }
        // Any tag byte is accepted; tags without a body parser are consumed whole with only tag
        // and size set.
        Set_Tag(static_cast<ZRE_MOST_PduTags>(data[1]));
        Size = data[0];
        bool ok = true;
        // Body parsers get length − 2 bytes, the span the size byte announced, even when more data
        // follows in the buffer.
        if (CurTag == ZRC_MOST_PduTag_ServerCmd)
            ok = ParseFromBuff_ServerCmd(pErr, data + C_HeaderSize, length - C_HeaderSize);
        else if (CurTag == ZRC_MOST_PduTag_InitSession)
            ok = ParseFromBuff_InitSession(pErr, data + C_HeaderSize, length - C_HeaderSize);
        // After a body error the read index stays at the PDU's start.
        if (!ok) {
            Clear();
            return false;
        }
        // The index advances by the announced length, however many bytes the body parser read.
        pBuf.SetIndex(static_cast<unsigned>(start + length));
        return true;
    } catch (const std::exception& e) {
        Clear();
        pErr.Set_Exception(e, C_ClassParse);
        return false;
    }
}

bool ZR4_MOST_PDUVariant::ParseFromBuff_InitSession(TError& pErr, const uint8_t* pBody, std::size_t pBodySize)
{
    try {
        // A short size byte is final rather than a wait for more data, so the missing count is 0.
        if (Size < TS_InitSession::Size_Initial) {
            SetNoData(pErr, 0, C_ClassParseInit);
            return false;
        }
        T_BodyReader body(pBody, pBodySize);
        TS_InitSession init;
        // The IMEI arrives as 9 packed bytes and is decoded into 18 characters below.
        std::array<uint8_t, TS_InitSession::C_IMEIBytes> imei{};
        // Size_Initial guarantees the whole fixed body.
        body.Byte(init.Version);
        body.Bytes(init.Sign);
        body.Bytes(init.FWName);
        body.Byte(init.TargetID);
        body.Byte(init.Index);
        body.Byte(init.Protocol_ID);
        body.Bytes(imei);
        body.Byte(init.VerIdx);
        uint8_t informer = 0;
        // The informer byte is read only when the size byte exceeds 29 and a byte remains;
        // otherwise Informer keeps NoPresent.
        if (Size != TS_InitSession::Size_Initial && body.Byte(informer))
            init.Informer = informer;
        // Packed BCD, high nibble first; a nibble F ends the number and zeroes the rest.
        for (std::size_t i = 0; i < TS_InitSession::C_IMEIChars; ++i) {
            // Even positions take the high nibble of byte i/2 and odd ones the low nibble, so byte
            // 0x35 gives '3' then '5'.
            const uint8_t nibble = (i % 2 == 0) ? (imei[i / 2] >> 4) : (imei[i / 2] & 0x0F);
            if (nibble == 0x0F)
                break;
            init.IMEI[i] = static_cast<char>('0' + nibble);
        }
        // The member is replaced only here, so a failed parse leaves the previous InitSession as
        // it was.
        InitSession = init;
        return true;
    } catch (const std::exception& e) {
        pErr.Set_Exception(e, C_ClassParseInit);
        return false;
    }
}

bool ZR4_MOST_PDUVariant::ParseFromBuff_ServerCmd(TError& pErr, const uint8_t* pBody, std::size_t pBodySize)
{
    try {
        T_BodyReader body(pBody, pBodySize);
        // Starts from a fresh record that reaches ServerCmd only on success.
        TS_ServerCmd cmd;
        // The four leading bytes are required in every answer; a shorter body is final, with
        // missing count 0.
        if (!body.Byte(cmd.ObjNum) || !body.Byte(cmd.ObjIndex) || !body.Byte(cmd.CmdType) ||
            !body.Byte(cmd.ResultCode)) {
            SetNoData(pErr, 0, C_ClassParseCmd);
            return false;
        }
        // A modem that refuses a model request has no model to send.
        const bool refusedBare = cmd.ResultCode != ZRC_MOST_CmdResultCode_is_NoErr && body.Left() == 0;
        // A refused ReadObjModel answer that still carries bytes is parsed as a model; only an
        // error code with nothing after it skips the model header.
        if (cmd.CmdType == ZRC_MOST_CmdType_is_ReadObjModel && !refusedBare) {
            if (!body.Byte(cmd.ModelHeader)) {
                SetNoData(pErr, 0, C_ClassParseCmd);
                return false;
            }
            // Without this bit no length byte follows, and any remaining bytes go to Data.
            if ((cmd.ModelHeader & ZRC_MOST_MHB_HasDescField) != 0) {
                uint8_t first = 0;
                uint8_t second = 0;
                std::size_t length = 0;
                bool ok = body.Byte(first);
                if (ok && (first & C_ModelLength_LongFlag) != 0) {
                    // The long form keeps the flag bit: at least 32768, never inside a PDU.
                    ok = body.Byte(second);
                    length = (std::size_t{first} << 8) | second;
                } else {
                    // Short form: 0..127 bytes of model information.
                    length = first;
                }
                // A missing second length byte and a length running past the body both end in
                // final no-data.
                if (!ok || !body.Bytes(length, cmd.ModelInfo)) {
                    SetNoData(pErr, 0, C_ClassParseCmd);
                    return false;
                }
            }
        }
        // Whatever follows the header fields is data, possibly empty.
        body.Rest(cmd.Data);
        ServerCmd = std::move(cmd);
        return true;
    } catch (const std::exception& e) {
        pErr.Set_Exception(e, C_ClassParseCmd);
        return false;
    }
}

// ---- encoding ----

void ZR4_MOST_PDUVariant::AddMOSTHeader(TSmartBuffer& pBuf, uint8_t pSize, uint8_t pTag)
{
    pBuf.Put_Byte(pSize);
    pBuf.Put_Byte(pTag);
}

void ZR4_MOST_PDUVariant::AddMOSTVerification(TSmartBuffer& pBuf) const
{
    uint8_t first = 0;
    uint8_t second = 0;
    // Three bytes: this side's VerifIndex, then the CRC bytes, low then high.
    CalcVerification(first, second);
    pBuf.Put_Byte(VerifIndex);
    pBuf.Put_Byte(first);
    pBuf.Put_Byte(second);
}

bool ZR4_MOST_PDUVariant::EncodeToBuf(TError& pErr, TSmartBuffer& pBuf)
{
    try {
        // Built in a scratch buffer so pBuf receives nothing when encoding fails or throws.
        TSmartBuffer pdu;
        switch (CurTag) {
        case ZRC_MOST_PduTag_HoldSession:
            EncodeToBufNT_HoldSession(pdu);
            break;
        case ZRC_MOST_PduTag_BreakSession:
            EncodeToBufNT_BreakSession(pdu);
            break;
        case ZRC_MOST_PduTag_ServerCmd:
            if (!EncodeToBufNT_ServerCmd(pErr, pdu))
                return false;
            break;
        // Every other tag, Unknown and BUSY_TEXT included, is refused.
        default:
            pErr.Set_NoRelease(L"Кодирование командного тэга не реализовано " + Str_ToString_UInt(CurTag))
                ->ClassMethod = C_ClassEncode;
            return false;
        }
        pBuf.Put_Buffer(pdu);
        return true;
    } catch (const std::exception& e) {
        pErr.Set_Exception(e, C_ClassEncode);
        return false;
    }
}

void ZR4_MOST_PDUVariant::EncodeToBufNT_HoldSession(TSmartBuffer& pBuf) const
{
    // Short form: size 2, header only.
    if (HoldSession.IsShortMode) {
        AddMOSTHeader(pBuf, 2, ZRC_MOST_PduTag_HoldSession);
        return;
    }
    // Long form: size 5, made up of the 2-byte header and 3 verification bytes.
    AddMOSTHeader(pBuf, 5, ZRC_MOST_PduTag_HoldSession);
    AddMOSTVerification(pBuf);
}

void ZR4_MOST_PDUVariant::EncodeToBufNT_BreakSession(TSmartBuffer& pBuf)
{
    // Out-of-range modes are corrected in the record itself, so this encoder is not const.
    if (BreakSession.Mode > 3)
        BreakSession.Mode = 0;
    const uint32_t mode = BreakSession.Mode;
    // E.g. Mode 2 gives size 7: header, verification, then TimeOut_Coded and AccessPriority;
    // TimeOutMode is sent only in mode 3.
    AddMOSTHeader(pBuf, static_cast<uint8_t>(5 + mode), ZRC_MOST_PduTag_BreakSession);
    AddMOSTVerification(pBuf);
    const uint8_t options[] = {BreakSession.TimeOut_Coded, BreakSession.AccessPriority, BreakSession.TimeOutMode};
    for (uint32_t i = 0; i < mode; ++i)
        pBuf.Put_Byte(options[i]);
}

bool ZR4_MOST_PDUVariant::EncodeToBufNT_ServerCmd(TError& pErr, TSmartBuffer& pBuf) const
{
    const TByteVector& data = ServerCmd.Data;
    // 249 data bytes give the largest possible size byte, 6 + 249 = 255.
    if (data.size() > TS_ServerCmd::C_MaxRequestData) {
        pErr.Set_Encode(L"Слишком много данных для команды MOST: " + Str_ToString_UInt(data.size()) + L" байт",
                        L"не более " + Str_ToString_UInt(TS_ServerCmd::C_MaxRequestData))
            ->ClassMethod = C_ClassEncode;
        return false;
    }
    // A request without data is sent with size 5 and no page byte; with data, the page byte comes
    // first, so 10 bytes give size 16.
    const bool withData = !data.empty();
    AddMOSTHeader(pBuf, static_cast<uint8_t>(withData ? 6 + data.size() : 5), ZRC_MOST_PduTag_ServerCmd);
    pBuf.Put_Byte(ServerCmd.ObjNum);
    pBuf.Put_Byte(ServerCmd.ObjIndex);
    pBuf.Put_Byte(ServerCmd.CmdType);
    if (withData) {
        pBuf.Put_Byte(ServerCmd.PageNum);
        pBuf.Put_Buffer(data, false);
    }
    return true;
}

// ---- texts ----

UnicodeString ZR4_MOST_PDUVariant::GetFrStr_CurrentTag() const
{
    // HoldSession and BUSY_TEXT get their own texts; the other named tags reuse the short names,
    // and any other value is shown by number.
    switch (CurTag) {
    case ZRC_MOST_PduTag_HoldSession: return L"tag_HoldSession";
    case ZRC_MOST_PduTag_BUSY_TEXT: return L"BusyText";
    case ZRC_MOST_PduTag_Unknown:
    case ZRC_MOST_PduTag_BreakSession:
    case ZRC_MOST_PduTag_TransparentData:
    case ZRC_MOST_PduTag_ServerCmd:
    case ZRC_MOST_PduTag_ModemObjNotify:
    case ZRC_MOST_PduTag_LargeTransparentData:
    case ZRC_MOST_PduTag_ServerMsgProcessingPrefix:
    case ZRC_MOST_PduTag_SwitchToRawState:
    case ZRC_MOST_PduTag_InitSession: return ZRF_MOST_GetFrStr_PDUTagShort(CurTag);
    }
    return L"Tag # " + Str_ToString_UInt(CurTag);
}

UnicodeString ZR4_MOST_PDUVariant::GetFrStr_Caption() const
{
    UnicodeString text = GetFrStr_CurrentTag();
    if (CurTag == ZRC_MOST_PduTag_InitSession) {
        text += L"FW: " + InitSession.GetFrStr_FWName() + L", Reason: " + InitSession.GetFrStr_ReasonName();
    } else if (CurTag == ZRC_MOST_PduTag_ServerCmd) {
        // Shows only the sizes of Data and ModelInfo, never their contents.
        text += L", Obj: " + ZRF_MOST_GetFrStr_ObjectNameShort(static_cast<ZRE_MOST_ObjectNames>(ServerCmd.ObjNum)) +
                L"[" + Str_ToString_UInt(ServerCmd.ObjIndex) + L"] " +
                ZRF_MOST_GetFrStr_ServerCmdType(static_cast<ZRE_MOST_CmdTypes>(ServerCmd.CmdType)) +
                L", DataSize=" + Str_ToString_UInt(ServerCmd.Data.size()) +
                L", ModelInfoSize=" + Str_ToString_UInt(ServerCmd.ModelInfo.size());
    }
    return text;
}

} // namespace Korvel::Elmeter
