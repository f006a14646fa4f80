// The DLMS/COSEM encodings of the byte buffer: A-XDR lengths and tagged integers, OBIS bytes,
// DLMS date-time octets (IEC 62056-6-2), the LLC header (IEC 62056-46), CRC trailers, IP bytes.

#include "zr_smartbuffer.h"

#include <algorithm>
#include <climits>
#include <cwctype>

#include "zr_crypto.h"
#include "zr_limits.h"
#include "zr_xdr.h"

namespace Korvel::System {

namespace {

// DLMS data tags of the tagged integers and the octet string.
constexpr unsigned char C_Tag_Int32 = 5;
constexpr unsigned char C_Tag_UInt32 = 6;
constexpr unsigned char C_Tag_OctetString = 9;
constexpr unsigned char C_Tag_Int8 = 15;
constexpr unsigned char C_Tag_Int16 = 16;
constexpr unsigned char C_Tag_UInt8 = 17;
constexpr unsigned char C_Tag_UInt16 = 18;
constexpr unsigned char C_Tag_Int64 = 20;
constexpr unsigned char C_Tag_UInt64 = 21;

// AddLLC writes these as one three-byte header: E6, then E6 when sending or E7 for a response,
// then quality 0; SkipLLC accepts either second byte.
constexpr unsigned char C_LLC_LSAP = 0xE6;
constexpr unsigned char C_LLC_LSAP_Response = 0xE7;
constexpr unsigned char C_LLC_Quality = 0x00;

// Deviation of local time from UTC a DLMS clock may carry, in minutes.
constexpr int C_DeviationMin = -720;
constexpr int C_DeviationMax = 840;

// Hundredths byte for "not specified": DLMS_Put_Time writes it for any millisecond count above
// 999, and DLMS_GetDateTime turns it into TDateTime::C_AnyMSec.
constexpr unsigned char C_AnyHundredths = 0xFF;

// True for a value in pLow..pHigh inclusive or for TDateTime::C_AnyByte, so an unspecified field
// always passes the range checks.
bool IsByteInRangeOrAny(unsigned pValue, unsigned pLow, unsigned pHigh)
{
    return (pValue >= pLow && pValue <= pHigh) || pValue == TDateTime::C_AnyByte;
}

// Month and day bytes at or above TDateTime::C_DaySecondLast are accepted as special codes beside
// the plain ranges.
bool IsDateCodeOrAny(unsigned pValue) { return pValue >= TDateTime::C_DaySecondLast; }

// Holds the date fields as read, so DLMS_GetDateTime can validate all of them before writing any
// into the result.
struct S_DlmsDate {
    uint16_t Year;
    uint8_t Month;
    uint8_t Day;
    uint8_t DayOfWeek;

    // Day of week gets no zero mapping and no special codes: only 1..7 or C_AnyByte pass.
    bool Valid() const
    {
        return (IsByteInRangeOrAny(Month, 1, 12) || IsDateCodeOrAny(Month)) &&
               (IsByteInRangeOrAny(Day, 1, 31) || IsDateCodeOrAny(Day)) && IsByteInRangeOrAny(DayOfWeek, 1, 7);
    }
};

struct S_DlmsTime {
    uint8_t Hours;
    uint8_t Minutes;
    uint8_t Seconds;
    uint8_t Hundredths;

    bool Valid() const
    {
        return IsByteInRangeOrAny(Hours, 0, 23) && IsByteInRangeOrAny(Minutes, 0, 59) &&
               IsByteInRangeOrAny(Seconds, 0, 59) && IsByteInRangeOrAny(Hundredths, 0, 99);
    }
};

// A month or day byte of 0 is how some meters say "not specified".
uint8_t ZeroAsAny(uint8_t pValue) { return pValue == 0 ? TDateTime::C_AnyByte : pValue; }

// Reads one run of decimal digits at pPos and advances pPos past it. It fails on a fourth digit or
// on a value above pMax, so "256" with pMax 255 fails at its third digit. Leading zeros are
// accepted ("007" reads as 7), an empty run fails, and pResult is written only on success.
bool ParseDecimalGroup(const std::wstring& pText, size_t& pPos, unsigned pMax, unsigned& pResult)
{
    size_t digits = 0;
    unsigned value = 0;
    while (pPos < pText.size() && pText[pPos] >= L'0' && pText[pPos] <= L'9') {
        value = value * 10 + static_cast<unsigned>(pText[pPos] - L'0');
        ++pPos;
        if (++digits > 3 || value > pMax)
            return false;
    }
    pResult = value;
    return digits != 0;
}

// Hex counterpart for IPv6 groups: at most four hex digits, so the value never exceeds 0xFFFF; a
// fifth digit or an empty group fails.
bool ParseHexGroup(const std::wstring& pText, size_t& pPos, unsigned& pResult)
{
    size_t digits = 0;
    unsigned value = 0;
    while (pPos < pText.size() && Str_HexSymbolToNum(pText[pPos]) >= 0) {
        value = value * 16 + static_cast<unsigned>(Str_HexSymbolToNum(pText[pPos]));
        ++pPos;
        if (++digits > 4)
            return false;
    }
    pResult = value;
    return digits != 0;
}

bool IsAsciiAlnum(wchar_t pSymb)
{
    return (pSymb >= L'0' && pSymb <= L'9') || (pSymb >= L'A' && pSymb <= L'Z') || (pSymb >= L'a' && pSymb <= L'z');
}

// Groups separated by pSeparator after optional leading blanks; text after the last group is ignored
// (a port, a blank) unless it continues the address: a mistyped address must not become a shorter one.
template <typename F>
bool ParseGroups(const std::wstring& pText, wchar_t pSeparator, size_t pCount, F pParseGroup, unsigned* pGroups)
{
    size_t pos = 0;
    while (pos < pText.size() && std::iswspace(pText[pos]))
        ++pos;
    for (size_t i = 0; i < pCount; ++i) {
        if (i != 0) {
            // Every group after the first must start after exactly one separator, so an empty
            // group such as the IPv6 "::" shorthand fails.
            if (pos >= pText.size() || pText[pos] != pSeparator)
                return false;
            ++pos;
        }
        if (!pParseGroup(pText, pos, pGroups[i]))
            return false;
    }
    return pos >= pText.size() || (pText[pos] != pSeparator && !IsAsciiAlnum(pText[pos]));
}

} // namespace

// ---- A-XDR ----

// The one A-XDR length codec: every layer writes and reads lengths and counts through these two.
// Written in the shortest valid form (0..127 one byte, then 81 nn, 82 nnnn, 83 nnnnnn, 84 nnnnnnnn);
// XDR_GetLengthSize gives the size of that form.
bool TSmartBuffer::XDR_PutSize(TError& pErr, uint64_t pSize)
{
    // Checked before anything is appended, so a refused length leaves the buffer as it was.
    if (pSize > 0xFFFFFFFFull) {
        pErr.Set_Encode(L"Длина A-XDR больше 4 байт не кодируется", std::to_wstring(pSize));
        return false;
    }
    if (pSize <= 127) {
        Put_Byte(static_cast<unsigned char>(pSize));
        return true;
    }
    // Example: 300 has the three-byte form 82 01 2C, so count is 2, the prefix is 0x82 and the
    // bytes 01 2C follow.
    const unsigned count = XDR_GetLengthSize(pSize) - 1;
    Put_Byte(static_cast<unsigned char>(0x80 + count));
    PutUInt64Size(pSize, count, true);
    return true;
}

// Up to four length bytes. A lone 0x80 is not a valid form; some devices send it for 128, so it reads as 128.
bool TSmartBuffer::XDR_GetSize(TError& pErr, unsigned int& pResult)
{
    if (!CheckLeft(pErr, 1, L""))
        return false;
    // Every failure below puts the index back to start, so the length prefix is never left half
    // consumed.
    const unsigned int start = GetIndex();
    const unsigned char first = Get_Byte();
    if (first <= 0x80) {
        pResult = first;
        return true;
    }
    // The low seven bits give the number of big-endian length bytes, so 82 01 2C gives count 2 and
    // length 300.
    const unsigned count = first & 0x7Fu;
    if (count > C_XDR_MaxLengthBytes) {
        SetIndex(start);
        pErr.Set_InvalidData(L"Данные больше 4Гбайт не поддерживаются", UnicodeString());
        return false;
    }
    if (!CheckLeft(pErr, count, L"")) {
        SetIndex(start);
        return false;
    }
    pResult = static_cast<unsigned int>(ReadUInt(count, true));
    return true;
}

bool TSmartBuffer::XDR_PutOctetString(TError& pErr, const TByteVector& pSrc)
{
    // mark is the size before the tag, so a refused length cuts the tag byte off again and nothing
    // of the octet string stays appended.
    const size_t mark = size();
    Put_Byte(C_Tag_OctetString);
    if (!XDR_PutSize(pErr, pSrc.size())) {
        resize(mark);
        return false;
    }
    Put_Buffer(pSrc, false);
    return true;
}

bool TSmartBuffer::XDR_GetOctetString(TError& pErr, TByteVector& pResult)
{
    unsigned int length = 0;
    // A length larger than the bytes left fails here with the length prefix already consumed; only
    // XDR_GetSize's own failures restore the index.
    if (!XDR_GetSize(pErr, length) || !CheckLeft(pErr, length, L""))
        return false;
    // The bytes are known to be present, so a false from Get_Bytes is reported as an internal
    // error, not as C_ERC_NoData.
    if (!Get_Bytes(pResult, length)) {
        pErr.Set_Internal(L"Нет памяти для строки октетов", std::to_wstring(length));
        return false;
    }
    return true;
}

// Each tagged put writes the DLMS tag byte and then the value big-endian: XDR_PutUInt16(0x1234)
// appends 12 12 34, since tag 18 is 0x12.
void TSmartBuffer::XDR_PutSInt8(int8_t pValue)
{
    Put_Byte(C_Tag_Int8);
    Put_Byte(static_cast<unsigned char>(pValue));
}

void TSmartBuffer::XDR_PutSInt16(int16_t pValue)
{
    Put_Byte(C_Tag_Int16);
    Put_SInt16(pValue, true);
}

void TSmartBuffer::XDR_PutSInt32(int32_t pValue)
{
    Put_Byte(C_Tag_Int32);
    Put_SInt32(pValue, true);
}

void TSmartBuffer::XDR_PutSInt64(int64_t pValue)
{
    Put_Byte(C_Tag_Int64);
    Put_SInt64(pValue, true);
}

void TSmartBuffer::XDR_PutUInt8(uint8_t pValue)
{
    Put_Byte(C_Tag_UInt8);
    Put_Byte(pValue);
}

void TSmartBuffer::XDR_PutUInt16(uint16_t pValue)
{
    Put_Byte(C_Tag_UInt16);
    Put_UInt16(pValue, true);
}

void TSmartBuffer::XDR_PutUInt32(uint32_t pValue)
{
    Put_Byte(C_Tag_UInt32);
    Put_UInt32(pValue, true);
}

void TSmartBuffer::XDR_PutUInt64(uint64_t pValue)
{
    Put_Byte(C_Tag_UInt64);
    Put_UInt64(pValue, true);
}

// ---- OBIS ----

void TSmartBuffer::DLMS_Put_Obis(int64_t pObisAsInt) { PutUInt64Size(static_cast<uint64_t>(pObisAsInt), 6, true); }

// Reads six bytes big-endian into the low 48 bits, so 01 00 01 08 00 FF gives 0x0100010800FF; with
// fewer than six bytes left it returns 0, as plain gets do.
uint64_t TSmartBuffer::DLMS_Get_Obis() { return GetUInt64Size(6, true); }

// ---- DLMS date and time ----

void TSmartBuffer::DLMS_Put_Date(const TDateTime& pVal)
{
    // Year as two big-endian bytes, then month, day and weekday as stored, so unspecified values
    // such as C_AnyByte pass through unchanged.
    Put_UInt16(pVal.Year, true);
    Put_Byte(pVal.Month);
    Put_Byte(pVal.Day);
    Put_Byte(pVal.DayOfWeek);
}

void TSmartBuffer::DLMS_Put_Time(const TDateTime& pVal)
{
    Put_Byte(pVal.Hours);
    Put_Byte(pVal.Minutes);
    Put_Byte(pVal.Seconds);
    // Milliseconds travel as hundredths; anything but a real millisecond count is "not specified".
    Put_Byte(pVal.mSeconds <= 999 ? static_cast<unsigned char>(pVal.mSeconds / 10) : C_AnyHundredths);
}

void TSmartBuffer::DLMS_Put_DateTime(const TDateTime& pVal)
{
    // Twelve octets: 5 of date, 4 of time, the deviation as signed big-endian 16 bits, then the
    // status byte.
    DLMS_Put_Date(pVal);
    DLMS_Put_Time(pVal);
    Put_SInt16(pVal.Deviation, true);
    Put_Byte(pVal.Status);
}

bool TSmartBuffer::DLMS_GetDateTime(TDateTime& pResult, unsigned int pCount)
{
    // Cleared first, so on any false the caller finds an empty TDateTime rather than fields of an
    // earlier value.
    pResult.Clear();
    // Count 0 takes the whole rest: 12 bytes left read a full date-time, while 0 or 7 bytes left
    // fail at once without reading.
    const unsigned int count = pCount == 0 ? GetSizeLeft() : pCount;
    if ((count != 4 && count != 5 && count != 12) || Left() < count)
        return false;
    // 4 bytes are time only, 5 are date only, and 12 are date, time, deviation and status.
    const bool hasDate = count != 4;
    const bool hasTime = count != 5;
    S_DlmsDate date{};
    S_DlmsTime time{};
    int16_t deviation = TDateTime::C_AnyDeviation;
    uint8_t status = TDateTime::C_AnyByte;
    // Every byte of the form is consumed, valid or not.
    if (hasDate) {
        date.Year = Get_UInt16(true);
        // A month or day of 0 becomes C_AnyByte before validation, so such a date is accepted as
        // unspecified.
        date.Month = ZeroAsAny(Get_Byte());
        date.Day = ZeroAsAny(Get_Byte());
        date.DayOfWeek = Get_Byte();
    }
    if (hasTime) {
        time.Hours = Get_Byte();
        time.Minutes = Get_Byte();
        time.Seconds = Get_Byte();
        time.Hundredths = Get_Byte();
    }
    if (count == 12) {
        deviation = Get_SInt16(true);
        status = Get_Byte();
    }
    if ((hasDate && !date.Valid()) || (hasTime && !time.Valid()))
        return false;
    // Deviation must lie in -720..840 minutes or be TDateTime::C_AnyDeviation: FD 44 reads as -700
    // and passes, while -780 fails.
    if (count == 12 && (deviation < C_DeviationMin || deviation > C_DeviationMax) &&
        deviation != TDateTime::C_AnyDeviation)
        return false;
    if (hasDate) {
        pResult.Year = date.Year;
        pResult.Month = date.Month;
        pResult.Day = date.Day;
        pResult.DayOfWeek = date.DayOfWeek;
    }
    if (hasTime) {
        pResult.Hours = time.Hours;
        pResult.Minutes = time.Minutes;
        pResult.Seconds = time.Seconds;
        // Hundredths become milliseconds by *10, so 42 gives 420, and 0xFF becomes C_AnyMSec.
        pResult.mSeconds = time.Hundredths == C_AnyHundredths ? TDateTime::C_AnyMSec
                                                               : static_cast<uint16_t>(time.Hundredths * 10);
    }
    if (count == 12) {
        pResult.Deviation = deviation;
        pResult.Status = status;
    }
    return true;
}

bool TSmartBuffer::DLMS_IsDateTimeTraits()
{
    // Probes the whole buffer from position 0 with count 0, so the result is true only when the
    // buffer is exactly 4, 5 or 12 bytes of a valid form; the index is restored either way.
    const uint32_t saved = pvIndex;
    pvIndex = 0;
    TDateTime probe;
    const bool result = DLMS_GetDateTime(probe, 0);
    pvIndex = saved;
    return result;
}

// ---- LLC ----

void TSmartBuffer::AddLLC(bool pIsReceive)
{
    Put_Byte(C_LLC_LSAP);
    Put_Byte(pIsReceive ? C_LLC_LSAP_Response : C_LLC_LSAP);
    Put_Byte(C_LLC_Quality);
}

void TSmartBuffer::SkipLLC()
{
    // Fewer than three bytes left, or any byte that does not match, leaves the index where it was,
    // so data without the header is read from the same place.
    if (Left() < 3)
        return;
    const unsigned char* p = data() + pvIndex;
    if (p[0] == C_LLC_LSAP && (p[1] == C_LLC_LSAP || p[1] == C_LLC_LSAP_Response) && p[2] == C_LLC_Quality)
        pvIndex += 3;
}

// ---- checksums ----

uint16_t TSmartBuffer::CalcCRC16(int pCRCType, unsigned int pStart, unsigned int pCount) const
{
    // A start at or past the end, a count past the end or an unknown type all return 0; AddCRC16
    // checks range and type itself, since 0 is also a possible CRC.
    if (pStart >= size())
        return 0;
    const size_t count = pCount == 0 ? size() - pStart : pCount;
    // The INT_MAX cap keeps the length within the int that the Crypto_GetCRC16_* functions take.
    if (count > size() - pStart || count > static_cast<size_t>(INT_MAX))
        return 0;
    const unsigned char* p = data() + pStart;
    const int n = static_cast<int>(count);
    switch (pCRCType) {
    case 0:
        return Crypto_GetCRC16_MODBUS(p, n);
    case 1:
        return Crypto_GetCRC16_HDLC(p, n);
    case 2:
        return Crypto_GetCRC16_ARC(p, n);
    case 3:
        return Crypto_GetCRC16_USB(p, n);
    default:
        return 0;
    }
}

uint16_t TSmartBuffer::CalcCRC16_HDLC(int pStartPos, int pCount) const
{
    // Negative arguments return 0 before the unsigned conversion; pCount 0 still means up to the
    // end.
    return pStartPos < 0 || pCount < 0 ? 0 : CalcCRC16(1, static_cast<unsigned>(pStartPos), static_cast<unsigned>(pCount));
}

uint16_t TSmartBuffer::CalcCRC16_MODBUS(int pStartPos, int pCount) const
{
    return pStartPos < 0 || pCount < 0 ? 0 : CalcCRC16(0, static_cast<unsigned>(pStartPos), static_cast<unsigned>(pCount));
}

uint16_t TSmartBuffer::CalcCRC16_USB(int pStartPos, int pCount) const
{
    return pStartPos < 0 || pCount < 0 ? 0 : CalcCRC16(3, static_cast<unsigned>(pStartPos), static_cast<unsigned>(pCount));
}

bool TSmartBuffer::AddCRC16(unsigned int pCRCType, unsigned int pStart, bool pSwapBytes)
{
    // A CRC value of 0 is as good as any other; only a range or type we cannot compute fails.
    if (pCRCType > 3 || pStart >= size())
        return false;
    // Computed over pStart..end before the two CRC bytes are appended. pSwapBytes is passed as the
    // big-endian flag, so CRC 0x1234 appends 34 12 by default and 12 34 when swapped.
    const uint16_t crc = CalcCRC16(static_cast<int>(pCRCType), pStart, 0);
    Put_UInt16(crc, pSwapBytes);
    return true;
}

bool TSmartBuffer::AddCRC16_HDLC(unsigned int pStart, bool pSwapBytes) { return AddCRC16(1, pStart, pSwapBytes); }

bool TSmartBuffer::AddCRC16_MODBUS(unsigned int pStart, bool pSwapBytes) { return AddCRC16(0, pStart, pSwapBytes); }

void TSmartBuffer::AddCRC8_Cumulative(unsigned int pStartPos)
{
    // Sum modulo 256 of pStartPos..end: bytes F0 20 append 10, and a start at or past the end
    // appends 00.
    unsigned sum = 0;
    for (size_t i = pStartPos; i < size(); ++i)
        sum += (*this)[i];
    Put_Byte(static_cast<unsigned char>(sum));
}

// ---- IP text to bytes ----

bool TSmartBuffer::Put_IP4StringAsBytes(const std::wstring& pIPv4Str)
{
    // The groups are appended only after the whole text has parsed, so a failure appends nothing.
    unsigned groups[4] = {};
    const auto parse = [](const std::wstring& pText, size_t& pPos, unsigned& pResult) {
        return ParseDecimalGroup(pText, pPos, 255, pResult);
    };
    if (pIPv4Str.size() < 7 || !ParseGroups(pIPv4Str, L'.', 4, parse, groups))
        return false;
    for (const unsigned g : groups)
        Put_Byte(static_cast<unsigned char>(g));
    return true;
}

bool TSmartBuffer::Put_IP6StringAsBytes(const std::wstring& pIPv6Str)
{
    unsigned groups[8] = {};
    // Fifteen characters is the shortest full form, 0:0:0:0:0:0:0:0; each group is written as two
    // big-endian bytes, so "fe80" gives FE 80.
    if (pIPv6Str.size() < 15 || !ParseGroups(pIPv6Str, L':', 8, ParseHexGroup, groups))
        return false;
    for (const unsigned g : groups)
        Put_UInt16(static_cast<uint16_t>(g), true);
    return true;
}

} // namespace Korvel::System
