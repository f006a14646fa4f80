/*
 * Encodes and parses a tagged binary field format in a TSmartBuffer, with one class for each kind
 * of field and free helpers for tag names and conversions. A caller goes through ZRS_Base::Encode,
 * which can write the tag byte and then the virtual VM_Encode body, or through ZRS_Base::Parse,
 * which checks the tag and builds one parse budget before it descends through VM_ParseAtDepth from
 * depth 1. Leaf kinds ignore depth and budget and fall back to their plain VM_Encode/VM_Parse.
 * Each leaf parser checks the bytes left before it reads, so a short buffer gives an error in
 * TError and not a partial value. NumberOf funnels the numeric kinds into one 64-bit or double
 * value for the conversion functions.
 */
#include "zr_zrs.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "zr_limits.h"
#include "zr_strings.h"
#include "zr_zrs_internal.h"

namespace Korvel::System {

using ZRS_Internal::Dec;
using ZRS_Internal::NeedBytes;
using ZRS_Internal::UnsignedText;

// ================= shared helpers =================

namespace ZRS_Internal {

// Checks a byte count read from the data, which may need up to 64 bits. If enough bytes remain it
// passes at once. This function reports a shortfall above C_ZRS_MaxMissingBytes, or a need above
// unsigned int range, itself as a parse error with Need and Left, because CheckLeft takes an
// unsigned int. Any smaller shortfall goes to CheckLeft to report.
bool NeedBytes(TError& pErr, const TSmartBuffer& pBuffer, uint64_t pNeeded, TErrText pMethod)
{
    const uint64_t left = pBuffer.GetSizeLeft();
    if (pNeeded <= left) return true;
    // pNeeded - left cannot wrap here, since the line above returned whenever pNeeded <= left.
    if (pNeeded - left > C_ZRS_MaxMissingBytes || pNeeded > std::numeric_limits<unsigned int>::max()) {
        pErr.Set_Parse(pMethod.Str(), L"Need=" + Str_ConvertToString(static_cast<unsigned long long>(pNeeded)) +
                                          L", Left=" + Str_ConvertToString(static_cast<unsigned long long>(left)));
        return false;
    }
    // The narrowing cast keeps the value because the branch above rejected anything above unsigned
    // int max.
    return pBuffer.CheckLeft(pErr, static_cast<unsigned int>(pNeeded), pMethod.Str());
}

// Gives the smallest body, in bytes after the tag, for a tag, and 0 for unlisted tags. The fixed
// sizes add up from the field layouts below: Date 5 = year(2)+month+day+UTC, Time 4 =
// hour+min+sec+dmSec, DateTime 9 = 4+4+UTC, Numeric18 9 = precision+8, Header 13 = flags+3×4.
unsigned MinBodySize(E_ZRSTags pTag)
{
    const unsigned tag = pTag;
    // Every tag in the message range takes one byte, so the range test comes before the switch and
    // saves a case per message tag.
    if (tag >= C_ZRSTAG_FirstMessage && tag <= C_ZRSTAG_LastMessage) return 1;
    switch (pTag) {
    case C_ZRSTAG_Array8: return 2;
    case C_ZRSTAG_Array16: return 3;
    case C_ZRSTAG_Array32: return 5;
    case C_ZRSTAG_Structure8:
    case C_ZRSTAG_TaggedStructure8:
    case C_ZRSTAG_Bool:
    case C_ZRSTAG_BitString:
    case C_ZRSTAG_OctetString8:
    case C_ZRSTAG_VisibleString8:
    case C_ZRSTAG_SInt8:
    case C_ZRSTAG_UInt8:
    case C_ZRSTAG_Enum8: return 1;
    case C_ZRSTAG_OctetString16:
    case C_ZRSTAG_UTF8Short:
    case C_ZRSTAG_SInt16:
    case C_ZRSTAG_UInt16: return 2;
    case C_ZRSTAG_StructureContext: return 3;
    case C_ZRSTAG_SInt32:
    case C_ZRSTAG_UInt32:
    case C_ZRSTAG_OctetString32:
    case C_ZRSTAG_UTF8Long:
    case C_ZRSTAG_Unicode16:
    case C_ZRSTAG_Sequence:
    case C_ZRSTAG_Float32:
    case C_ZRSTAG_Time: return 4;
    case C_ZRSTAG_Date: return 5;
    case C_ZRSTAG_SInt64:
    case C_ZRSTAG_UInt64:
    case C_ZRSTAG_Float64: return 8;
    case C_ZRSTAG_DateTime:
    case C_ZRSTAG_Numeric18: return 9;
    case C_ZRSTAG_Header: return 13;
    case C_ZRSTAG_GUID: return 16;
    default: return 0;
    }
}

// Largest count that a length prefix of pWidth bytes can hold, e.g. width 2 gives 65535. Any width
// other than 1, 2 or 4 gives 0, which callers treat as an unusable width.
uint64_t MaxCountOfWidth(unsigned pWidth)
{
    switch (pWidth) {
    case 1: return 0xFF;
    case 2: return 0xFFFF;
    case 4: return 0xFFFFFFFF;
    default: return 0;
    }
}

// Zero-pads a decimal to at least pWidth digits: Dec(7,2) gives "07", and width 0 gives no
// padding. 32 wide chars hold any long long. A negative swprintf result gives empty text.
UnicodeString Dec(long long pValue, int pWidth)
{
    wchar_t buffer[32];
    const int n = std::swprintf(buffer, sizeof(buffer) / sizeof(buffer[0]), L"%0*lld", pWidth, pValue);
    return n > 0 ? UnicodeString(buffer, static_cast<size_t>(n)) : UnicodeString();
}

UnicodeString UnsignedText(unsigned long long pValue) { return Str_ConvertToString(pValue); }

} // namespace ZRS_Internal

namespace {

// Enum8 counts as an integer, so ZRS_IntBase encode, parse and the numeric conversions all handle
// it.
bool IsIntegerTag(E_ZRSTags pTag)
{
    switch (pTag) {
    case C_ZRSTAG_SInt8:
    case C_ZRSTAG_SInt16:
    case C_ZRSTAG_SInt32:
    case C_ZRSTAG_SInt64:
    case C_ZRSTAG_UInt8:
    case C_ZRSTAG_UInt16:
    case C_ZRSTAG_UInt32:
    case C_ZRSTAG_UInt64:
    case C_ZRSTAG_Enum8: return true;
    default: return false;
    }
}

// Enum8 and the UInt tags are unsigned here, so parsing reads them through GetUInt64Size.
bool IsSignedTag(E_ZRSTags pTag)
{
    return pTag == C_ZRSTAG_SInt8 || pTag == C_ZRSTAG_SInt16 || pTag == C_ZRSTAG_SInt32 || pTag == C_ZRSTAG_SInt64;
}

// Width on the wire in bytes. The default of 8 also catches non-integer tags, so callers test
// IsIntegerTag first.
unsigned IntWidth(E_ZRSTags pTag)
{
    switch (pTag) {
    case C_ZRSTAG_SInt8:
    case C_ZRSTAG_UInt8:
    case C_ZRSTAG_Enum8: return 1;
    case C_ZRSTAG_SInt16:
    case C_ZRSTAG_UInt16: return 2;
    case C_ZRSTAG_SInt32:
    case C_ZRSTAG_UInt32: return 4;
    default: return 8;
    }
}

// Error text shared by the integer encoder and parser.
const wchar_t* const C_NotInteger = L"Тэг данных не целочисленный";

} // namespace

// Display name of a tag. Some names differ from the constants: Unicode16 shows as "UTF16String",
// GUID as "UUID" and Enum8 as "Enum". An unknown value falls back to its number, e.g. "Tag# 200".
UnicodeString ZRS_GetFrStr_TagName(E_ZRSTags pTag)
{
    switch (pTag) {
    case C_ZRSTAG_NULL: return L"NULL";
    case C_ZRSTAG_Array8: return L"Array8";
    case C_ZRSTAG_Structure8: return L"Structure8";
    case C_ZRSTAG_Bool: return L"Bool";
    case C_ZRSTAG_BitString: return L"BitString";
    case C_ZRSTAG_SInt32: return L"SInt32";
    case C_ZRSTAG_UInt32: return L"UInt32";
    case C_ZRSTAG_OctetString16: return L"OctetString16";
    case C_ZRSTAG_OctetString32: return L"OctetString32";
    case C_ZRSTAG_OctetString8: return L"OctetString8";
    case C_ZRSTAG_VisibleString8: return L"VisibleString8";
    case C_ZRSTAG_Array16: return L"Array16";
    case C_ZRSTAG_UTF8Short: return L"UTF8Short";
    case C_ZRSTAG_UTF8Long: return L"UTF8Long";
    case C_ZRSTAG_Unicode16: return L"UTF16String";
    case C_ZRSTAG_SInt8: return L"SInt8";
    case C_ZRSTAG_SInt16: return L"SInt16";
    case C_ZRSTAG_UInt8: return L"UInt8";
    case C_ZRSTAG_UInt16: return L"UInt16";
    case C_ZRSTAG_Sequence: return L"Sequence";
    case C_ZRSTAG_SInt64: return L"SInt64";
    case C_ZRSTAG_UInt64: return L"UInt64";
    case C_ZRSTAG_Enum8: return L"Enum";
    case C_ZRSTAG_Float32: return L"Float32";
    case C_ZRSTAG_Float64: return L"Float64";
    case C_ZRSTAG_DateTime: return L"DateTime";
    case C_ZRSTAG_Date: return L"Date";
    case C_ZRSTAG_Time: return L"Time";
    case C_ZRSTAG_GUID: return L"UUID";
    case C_ZRSTAG_Header: return L"Header";
    case C_ZRSTAG_StructureContext: return L"StructureContext";
    case C_ZRSTAG_Array32: return L"Array32";
    case C_ZRSTAG_TaggedStructure8: return L"TagStruct8";
    case C_ZRSTAG_Numeric18: return L"Num18";
    case C_ZRSTAG_Hello: return L"Hello";
    case C_ZRSTAG_Ready: return L"Ready";
    case C_ZRSTAG_OK: return L"OK";
    case C_ZRSTAG_GoodBye: return L"GoodBye";
    case C_ZRSTAG_LoginRequest: return L"LoginRequest";
    case C_ZRSTAG_LoginResponse: return L"LoginResponse";
    case C_ZRSTAG_Result: return L"Result";
    case C_ZRSTAG_ZRMeterCmd: return L"ZRMeterCmd";
    case C_ZRSTAG_Ovra4Request: return L"Ovra4Request";
    case C_ZRSTAG_Ovra4Response: return L"Ovra4Response";
    case C_ZRSTAG_MeterData: return L"MeterData";
    case C_ZRSTAG_ActConnInfo: return L"ActConnInfo";
    case C_ZRSTAG_PollerCmd: return L"PollerCmd";
    case C_ZRSTAG_Unknown: return L"Unknown";
    default: return L"Tag# " + Str_ConvertToString(static_cast<int>(pTag));
    }
}

// ================= ZRS_Base =================

bool ZRS_Base::VM_GetSubItems(std::vector<ZRS_Base*>&)
{
    // The base kind reports no sub-items, returns false and leaves the vector as it is.
    return false;
}

bool ZRS_Base::VM_EncodeAtDepth(TError& pErr, TSmartBuffer& pBuffer, unsigned)
{
    // The depth is not used here; a leaf has nothing nested to count.
    return VM_Encode(pErr, pBuffer);
}

bool ZRS_Base::VM_ParseAtDepth(TError& pErr, TSmartBuffer& pBuffer, unsigned, S_ZRS_ParseBudget&)
{
    // Neither depth nor budget is used; a leaf body is parsed as a plain VM_Parse.
    return VM_Parse(pErr, pBuffer);
}

// Writes the child's tag when asked, then its body at pDepth. Unlike Encode it catches no
// exception and rolls nothing back, so the outermost Encode call handles both.
bool ZRS_Base::EncodeChild(TError& pErr, ZRS_Base& pChild, TSmartBuffer& pBuffer, bool pWithTag, unsigned pDepth)
{
    if (pWithTag) pBuffer.Put_Byte(pChild.Tag);
    return pChild.VM_EncodeAtDepth(pErr, pBuffer, pDepth);
}

// Reads no tag; the caller deals with it. The same budget object is handed down by reference, so
// every child of one Parse call draws on it.
bool ZRS_Base::ParseChild(TError& pErr, ZRS_Base& pChild, TSmartBuffer& pBuffer, unsigned pDepth,
                          S_ZRS_ParseBudget& pBudget)
{
    return pChild.VM_ParseAtDepth(pErr, pBuffer, pDepth, pBudget);
}

bool ZRS_Base::Encode(TError& pErr, TSmartBuffer& pDest, bool pWithTag)
{
    // The size is taken before the tag byte, so the rollback below also removes the tag.
    const size_t sizeBefore = pDest.size();
    bool ok = false;
    try {
        if (pWithTag) pDest.Put_Byte(Tag);
        ok = VM_Encode(pErr, pDest);
    } catch (const std::exception& e) {
        // An exception is recorded in pErr and counts as failure, so the rollback below still
        // runs.
        pErr.Set_Exception(e, L"ZRS_Base::Encode");
    }
    // Half an element is worse than none: the caller's buffer gets all or nothing.
    if (!ok) pDest.resize(sizeBefore);
    return ok;
}

bool ZRS_Base::Parse(TError& pErr, TSmartBuffer& pSource, bool pWithTag)
{
    // Parses with default-built limits.
    return Parse(pErr, pSource, pWithTag, S_ZRS_ParseLimits{});
}

// When pWithTag is set, the tag byte is consumed even if it does not match, so after a mismatch
// the buffer position has moved by one. Exceptions from the body become errors and give false.
bool ZRS_Base::Parse(TError& pErr, TSmartBuffer& pSource, bool pWithTag, const S_ZRS_ParseLimits& pLimits)
{
    const auto mainMes = [this] { return L"ZRS_Base::Parse " + GetFrStr_Type(); };
    try {
        if (pWithTag) {
            if (pSource.GetSizeLeft() < 1) {
                pErr.Set_NoData(mainMes(), L"Нет тэга")->CtxCode = 1;
                return false;
            }
            if (pSource.Get_Byte() != Tag) {
                pErr.Set_InvalidData(mainMes(), L"Тэг в буфере отличается от тэга объекта");
                return false;
            }
        }
        // A fresh budget is built on each call, so separate Parse calls never share their counts.
        S_ZRS_ParseBudget budget{pLimits};
        return VM_ParseAtDepth(pErr, pSource, 1, budget);
    } catch (const std::exception& e) {
        pErr.Set_Exception(e, mainMes());
        return false;
    }
}

bool ZRS_Base::Assign(TError& pErr, ZRS_Base& pSrc)
{
    try {
        // Wraps VM_Assign so that an exception becomes an error and a false return.
        return VM_Assign(pErr, pSrc);
    } catch (const std::exception& e) {
        pErr.Set_Exception(e, L"ZRS_Base::Assign" + GetFrStr_Type());
        return false;
    }
}

// Copies by a round trip: the source body is encoded without a tag into a local buffer, this
// object is cleared, and the body is parsed back. Tags must be equal. If the source fails to
// encode, this object is unchanged. If the parse fails, it is left cleared.
bool ZRS_Base::VM_Assign(TError& pErr, ZRS_Base& pSrc)
{
    if (pSrc.Tag != Tag) {
        pErr.Set_InvalidData(L"Нет варианта метода Assign " + GetFrStr_Type() + L"=" + pSrc.GetFrStr_Type(), L"");
        return false;
    }
    TSmartBuffer body;
    if (!pSrc.VM_Encode(pErr, body)) return false;
    // A copy replaces: without the Clear a container would append to what it held.
    Clear();
    return VM_Parse(pErr, body);
}

// ================= integers =================

bool ZRS_IntBase::VM_Encode(TError& pErr, TSmartBuffer& pBuffer)
{
    // Refuses an integer object built with a non-integer tag, which IntWidth alone would encode as
    // 8 bytes.
    if (!IsIntegerTag(Tag)) {
        pErr.Set_InvalidData(L"ZRS_IntBase::VM_Encode", C_NotInteger);
        return false;
    }
    // Writes Val.Unsigned in IntWidth(Tag) bytes, e.g. 2 for UInt16 and 1 for Enum8.
    pBuffer.PutUInt64Size(Val.Unsigned, IntWidth(Tag), true);
    return true;
}

bool ZRS_IntBase::VM_Parse(TError& pErr, TSmartBuffer& pBuffer)
{
    if (!IsIntegerTag(Tag)) {
        pErr.Set_InvalidData(L"ZRS_IntBase::VM_Parse", C_NotInteger);
        return false;
    }
    const unsigned width = IntWidth(Tag);
    // The width is checked before either read, so a short buffer leaves Val unchanged.
    if (!pBuffer.CheckLeft(pErr, width, L"ZRS_IntBase::VM_Parse")) return false;
    if (IsSignedTag(Tag))
        Val.Signed = pBuffer.GetSInt64Size(width, true);
    else
        Val.Unsigned = pBuffer.GetUInt64Size(width, true);
    return true;
}

// Signed tags print as signed, and the rest, Enum8 included, print as unsigned.
UnicodeString ZRS_IntBase::VM_GetFrStr_Value()
{
    if (IsSignedTag(Tag)) return Str_ConvertToString(static_cast<long long>(Val.Signed));
    return UnsignedText(Val.Unsigned);
}

UnicodeString ZRS_Enum8::GetFrStr_Dict() const
{
    // Dictionary keys are 32-bit, so a larger value cannot match and gives empty text, as a
    // missing key does.
    if (Val.Unsigned > std::numeric_limits<uint32_t>::max()) return UnicodeString();
    const auto it = Dictionary.find(static_cast<uint32_t>(Val.Unsigned));
    return it == Dictionary.end() ? UnicodeString() : it->second;
}

// Appends the dictionary text when there is any: value 3 with entry "Off" gives "3 (Off)", and
// without an entry it gives "3".
UnicodeString ZRS_Enum8::VM_GetFrStr_Value()
{
    UnicodeString result = UnsignedText(Val.Unsigned);
    const UnicodeString dict = GetFrStr_Dict();
    if (!dict.empty()) result += L" (" + dict + L")";
    return result;
}

// ================= Num18 =================

namespace {

// At most 18 decimal places.
constexpr unsigned char C_Num18_MaxPrecision = 18;

// Repeated multiplication, e.g. 3 gives 1000.0. Callers pass the clamped precision, so pExp is at
// most 18.
double PowerOfTen(unsigned pExp)
{
    double result = 1.0;
    for (unsigned i = 0; i < pExp; ++i) result *= 10.0;
    return result;
}

} // namespace

bool ZRS_Num18::VM_Encode(TError&, TSmartBuffer& pBuffer)
{
    // A precision byte then an 8-byte signed value, 9 bytes, which matches MinBodySize for
    // Numeric18.
    pBuffer.Put_Byte(Precision);
    pBuffer.Put_SInt64(Val.Signed, true);
    return true;
}

bool ZRS_Num18::VM_Parse(TError& pErr, TSmartBuffer& pBuffer)
{
    // One 9-byte check covers both reads. The precision byte is stored as read, and GetPrecision
    // clamps it later.
    if (!pBuffer.CheckLeft(pErr, 9, L"ZRS_Num18::VM_Parse")) return false;
    Precision = pBuffer.Get_Byte();
    Val.Signed = pBuffer.Get_SInt64(true);
    return true;
}

// Precision 0 prints the integer exactly. Otherwise the scaled double prints with that many
// decimals, e.g. Val 12345 with precision 2 gives 123.45.
UnicodeString ZRS_Num18::VM_GetFrStr_Value()
{
    const unsigned char precision = GetPrecision();
    if (precision == 0) return Str_ConvertToString(static_cast<long long>(Val.Signed));
    return Str_ConvertToString(GetValue(), precision);
}

// Clamps the stored Precision in place to 18, so even a read can change the field. That is why it
// and its callers are not const.
unsigned char ZRS_Num18::GetPrecision()
{
    if (Precision > C_Num18_MaxPrecision) Precision = C_Num18_MaxPrecision;
    return Precision;
}

void ZRS_Num18::SetPrecision(unsigned char pValue) { Precision = std::min(pValue, C_Num18_MaxPrecision); }

// Divides the stored integer by 10^precision, e.g. 12345 at precision 2 gives 123.45. Integers
// beyond 2^53 lose low digits in the double.
double ZRS_Num18::GetValue()
{
    const unsigned char precision = GetPrecision();
    const auto value = static_cast<double>(Val.Signed);
    return precision == 0 ? value : value / PowerOfTen(precision);
}

// Scales by 10^precision and rounds to the nearest integer, halves away from zero: 1.25 at
// precision 1 scales to 12.5 and stores 13. Infinities fall into the saturating branches.
void ZRS_Num18::SetValue(double pValue)
{
    const unsigned char precision = GetPrecision();
    const double scaled = precision == 0 ? pValue : pValue * PowerOfTen(precision);
    // 2^63 is exact in a double; anything at or beyond it saturates.
    constexpr double C_Limit = 9223372036854775808.0;
    // NaN is tested first because every comparison with it is false and llround gives no defined
    // result for it.
    if (std::isnan(scaled))
        Val.Signed = 0;
    else if (scaled >= C_Limit)
        Val.Signed = std::numeric_limits<int64_t>::max();
    else if (scaled <= -C_Limit)
        Val.Signed = std::numeric_limits<int64_t>::min();
    else
        Val.Signed = std::llround(scaled);
}

// ================= Bool =================

bool ZRS_Bool::VM_Encode(TError&, TSmartBuffer& pBuffer)
{
    // Three states in one byte: 0xFF for default, 1 for true, 0 for false.
    pBuffer.Put_Byte(IsDefault ? 0xFF : (Value ? 0x01 : 0x00));
    return true;
}

bool ZRS_Bool::VM_Parse(TError& pErr, TSmartBuffer& pBuffer)
{
    if (!pBuffer.CheckLeft(pErr, 1, L"ZRS_Bool::VM_Parse")) return false;
    // Any nonzero byte reads as true, e.g. 0x02 gives Value true and not default. 0xFF sets both
    // Value and IsDefault.
    const unsigned char byte = pBuffer.Get_Byte();
    Value = byte != 0;
    IsDefault = byte == 0xFF;
    return true;
}

UnicodeString ZRS_Bool::VM_GetFrStr_Value()
{
    // The default state wins over Value when text is built.
    if (IsDefault) return sDefault;
    return Value ? sTrue : sFalse;
}

void ZRS_Bool::Clear()
{
    Value = false;
    IsDefault = false;
}

// ================= BitString8 =================

bool ZRS_BitString8::VM_Encode(TError& pErr, TSmartBuffer& pBuffer)
{
    // The count goes in one byte, hence the 255 limit.
    if (Value.size() > 0xFF) {
        pErr.Set_MaxQuantity(L"ZRS_BitString8::VM_Encode", L"Count=" + UnsignedText(Value.size()) + L" > 255");
        return false;
    }
    // A count byte, then the bits packed from the high bit down, eight to a byte, with the last
    // byte zero-padded: bits 1,0,1 give count 3 and then 0xA0.
    pBuffer.Put_Byte(static_cast<unsigned char>(Value.size()));
    unsigned char byte = 0;
    for (size_t i = 0; i < Value.size(); ++i) {
        if (Value[i]) byte |= static_cast<unsigned char>(0x80 >> (i % 8));
        // Flushes after every eighth bit and after the last one, so a partial group is still
        // written.
        if (i % 8 == 7 || i + 1 == Value.size()) {
            pBuffer.Put_Byte(byte);
            byte = 0;
        }
    }
    return true;
}

bool ZRS_BitString8::VM_Parse(TError& pErr, TSmartBuffer& pBuffer)
{
    const wchar_t* const method = L"ZRS_BitString8::VM_Parse";
    if (!pBuffer.CheckLeft(pErr, 1, method)) return false;
    const unsigned count = pBuffer.Get_Byte();
    // The data needs (count+7)/8 bytes, e.g. 10 bits need 2 and a count of 0 needs none.
    if (!pBuffer.CheckLeft(pErr, (count + 7) / 8, method)) return false;
    // The bits are built in a local vector and swapped in at the end, so a failed check leaves
    // Value as it was.
    std::vector<bool> bits(count);
    unsigned char byte = 0;
    for (unsigned i = 0; i < count; ++i) {
        // A new byte is loaded at the start of each group of eight bits.
        if (i % 8 == 0) byte = pBuffer.Get_Byte();
        bits[i] = (byte & (0x80 >> (i % 8))) != 0;
    }
    Value.swap(bits);
    return true;
}

// Groups of eight are followed by a space, so 9 bits print as "10100000 1".
UnicodeString ZRS_BitString8::VM_GetFrStr_Value()
{
    UnicodeString result;
    for (size_t i = 0; i < Value.size(); ++i) {
        result += Value[i] ? L'1' : L'0';
        if (i % 8 == 7) result += L' ';
    }
    return result;
}

// Keeps the current length and sets every bit to pValue.
void ZRS_BitString8::SetAll(bool pValue) { Value.assign(Value.size(), pValue); }

void ZRS_BitString8::AddDictionary(unsigned pIndex, const UnicodeString& pTrueStr, const UnicodeString& pFalseStr)
{
    // Maps a bit index to its texts for true and false. A second call for the same index replaces
    // the entry.
    Dictionary[pIndex] = S_DictItem{pTrueStr, pFalseStr};
}

UnicodeString ZRS_BitString8::GetFrStr_Dictionary(unsigned pIndex) const
{
    // Empty text for an index past the current bits or with no dictionary entry.
    if (pIndex >= Value.size()) return UnicodeString();
    const auto it = Dictionary.find(pIndex);
    if (it == Dictionary.end()) return UnicodeString();
    return Value[pIndex] ? it->second.TrueString : it->second.FalseString;
}

// ================= floats =================

bool ZRS_Float32::VM_Encode(TError&, TSmartBuffer& pBuffer)
{
    // The buffer's own result is returned as the encode result.
    return pBuffer.Put_Float32(Value, true);
}

bool ZRS_Float32::VM_Parse(TError& pErr, TSmartBuffer& pBuffer)
{
    // A 4-byte check before the read leaves Value unchanged on a short buffer.
    if (!pBuffer.CheckLeft(pErr, 4, L"ZRS_Float32::VM_Parse")) return false;
    Value = pBuffer.Get_Float32(true);
    return true;
}

UnicodeString ZRS_Float32::VM_GetFrStr_Value() { return Str_ConvertToString(static_cast<double>(Value), -1); }

bool ZRS_Float64::VM_Encode(TError&, TSmartBuffer& pBuffer)
{
    return pBuffer.Put_Float64(Value, true);
}

bool ZRS_Float64::VM_Parse(TError& pErr, TSmartBuffer& pBuffer)
{
    // Same pattern as Float32, with 8 bytes.
    if (!pBuffer.CheckLeft(pErr, 8, L"ZRS_Float64::VM_Parse")) return false;
    Value = pBuffer.Get_Float64(true);
    return true;
}

UnicodeString ZRS_Float64::VM_GetFrStr_Value() { return Str_ConvertToString(Value, -1); }

// ================= date-time family =================

bool ZRS_DateTime::VM_Encode(TError&, TSmartBuffer& pBuffer)
{
    // One class serves three tags: Date writes year(2), month, day and UTC. Time writes hour, min,
    // sec and dmSec with no UTC. DateTime writes the date part, the time part and then a single
    // UTC byte at the end.
    if (Tag != C_ZRSTAG_Time) {
        pBuffer.Put_SInt16(Year, true);
        pBuffer.Put_Byte(Month);
        pBuffer.Put_Byte(Day);
        if (Tag == C_ZRSTAG_Date) pBuffer.Put_Byte(UTC);
    }
    if (Tag != C_ZRSTAG_Date) {
        pBuffer.Put_Byte(Hour);
        pBuffer.Put_Byte(Min);
        pBuffer.Put_Byte(Sec);
        pBuffer.Put_Byte(dmSec);
        if (Tag == C_ZRSTAG_DateTime) pBuffer.Put_Byte(UTC);
    }
    return true;
}

bool ZRS_DateTime::VM_Parse(TError& pErr, TSmartBuffer& pBuffer)
{
    // One check for the whole fixed body: nothing is taken from a short one.
    if (!pBuffer.CheckLeft(pErr, ZRS_Internal::MinBodySize(Tag), L"ZRS_DateTime::VM_Parse")) return false;
    // The read order must match the encoder byte for byte, including where UTC sits for Date and
    // for DateTime.
    if (Tag != C_ZRSTAG_Time) {
        Year = pBuffer.Get_SInt16(true);
        Month = pBuffer.Get_Byte();
        Day = pBuffer.Get_Byte();
        if (Tag == C_ZRSTAG_Date) UTC = pBuffer.Get_Byte();
    }
    if (Tag != C_ZRSTAG_Date) {
        Hour = pBuffer.Get_Byte();
        Min = pBuffer.Get_Byte();
        Sec = pBuffer.Get_Byte();
        dmSec = pBuffer.Get_Byte();
        if (Tag == C_ZRSTAG_DateTime) UTC = pBuffer.Get_Byte();
    }
    return true;
}

UnicodeString ZRS_DateTime::VM_GetFrStr_Value()
{
    // Fields are zero-padded by Dec, e.g. Hour 9, Min 5, Sec 0, dmSec 42 give "09:05:00.042".
    const UnicodeString date = Dec(Day, 2) + L"-" + Dec(Month, 2) + L"-" + Dec(Year, 4);
    // dmSec counts hundredths but has always been shown with three digits.
    const UnicodeString time = Dec(Hour, 2) + L":" + Dec(Min, 2) + L":" + Dec(Sec, 2) + L"." + Dec(dmSec, 3);
    // UTC is shown unpadded and left out when it equals C_NoUTC. Time text never carries it.
    const UnicodeString utc = UTC == C_NoUTC ? UnicodeString() : L" UTC:" + Dec(UTC, 0);
    if (Tag == C_ZRSTAG_Date) return date + utc;
    if (Tag == C_ZRSTAG_Time) return time;
    return date + L" " + time + utc;
}

void ZRS_DateTime::Clear()
{
    Year = 0;
    // Month and Day reset to 1, not 0.
    Month = 1;
    Day = 1;
    Hour = 0;
    Min = 0;
    Sec = 0;
    dmSec = 0;
    UTC = 3;
}

// ================= UUID and header =================

bool ZRS_UUID::VM_Encode(TError&, TSmartBuffer& pBuffer)
{
    // Writes the bytes of Value with no length prefix, so the size comes only from Value's fixed
    // size on both sides.
    pBuffer.Put_Buffer(Value.data(), static_cast<unsigned int>(Value.size()), false);
    return true;
}

bool ZRS_UUID::VM_Parse(TError& pErr, TSmartBuffer& pBuffer)
{
    // Checked before the byte loop, so Value is never partly overwritten.
    if (!pBuffer.CheckLeft(pErr, static_cast<unsigned int>(Value.size()), L"ZRS_UUID::VM_Parse")) return false;
    for (auto& byte : Value) byte = pBuffer.Get_Byte();
    return true;
}

UnicodeString ZRS_UUID::VM_GetFrStr_Value()
{
    const unsigned char* p = Value.data();
    // Splits the bytes in stored order into 4-2-2-2-6 groups, i.e. 8-4-4-4-12 hex digits with
    // dashes.
    return Str_BytesToHex(p, 4, 0) + L"-" + Str_BytesToHex(p + 4, 2, 0) + L"-" + Str_BytesToHex(p + 6, 2, 0) + L"-" +
           Str_BytesToHex(p + 8, 2, 0) + L"-" + Str_BytesToHex(p + 10, 6, 0);
}

bool ZRS_Header::VM_Encode(TError&, TSmartBuffer& pBuffer)
{
    // A flags byte and three 4-byte fields, 13 bytes, which matches the parse check below.
    pBuffer.Put_Byte(Flags);
    pBuffer.Put_UInt32(Size, true);
    pBuffer.Put_UInt32(BlockNo, true);
    pBuffer.Put_UInt32(TotalBlocks, true);
    return true;
}

bool ZRS_Header::VM_Parse(TError& pErr, TSmartBuffer& pBuffer)
{
    if (!pBuffer.CheckLeft(pErr, 13, L"ZRS_Header::VM_Parse")) return false;
    Flags = pBuffer.Get_Byte();
    Size = pBuffer.Get_UInt32(true);
    BlockNo = pBuffer.Get_UInt32(true);
    TotalBlocks = pBuffer.Get_UInt32(true);
    return true;
}

UnicodeString ZRS_Header::VM_GetFrStr_Value()
{
    // Flags appear as binary digits; size and block appear as "B: n/total".
    return L"F:" + Str_ByteToBIN(Flags) + L" S: " + UnsignedText(Size) + L", B: " + UnsignedText(BlockNo) + L"/" + UnsignedText(TotalBlocks);
}

void ZRS_Header::Clear()
{
    // Flags reset to 1, not 0.
    Flags = 1;
    Size = 0;
    BlockNo = 0;
    TotalBlocks = 0;
}

// ================= UTF-16 string =================

bool ZRS_UTF16String::VM_Encode(TError& pErr, TSmartBuffer& pBuffer)
{
    U16String units;
    // Text that cannot be expressed in UTF-16 fails the encode as a conversion error.
    if (!StrConvert_WStrToU16(Value, units)) {
        pErr.Set_Convert(L"ZRS_UTF16String::VM_Encode", L"Символ вне диапазона Unicode");
        return false;
    }
    if (units.size() > std::numeric_limits<uint32_t>::max()) {
        pErr.Set_MaxQuantity(L"ZRS_UTF16String::VM_Encode", L"Count=" + UnsignedText(units.size()));
        return false;
    }
    // The prefix counts 16-bit units, not characters, so a character outside the Basic
    // Multilingual Plane takes 2 units and 4 bytes.
    pBuffer.Put_UInt32(static_cast<uint32_t>(units.size()), true);
    for (const char16_t unit : units) pBuffer.Put_UInt16(unit, true);
    return true;
}

bool ZRS_UTF16String::VM_Parse(TError& pErr, TSmartBuffer& pBuffer)
{
    const wchar_t* const method = L"ZRS_UTF16String::VM_Parse";
    if (!pBuffer.CheckLeft(pErr, 4, method)) return false;
    const uint32_t count = pBuffer.Get_UInt32(true);
    // The byte need is computed in 64 bits, so a count of 0xFFFFFFFF gives 8589934590 without
    // wrapping. It is rejected before reserve can allocate for it.
    if (!NeedBytes(pErr, pBuffer, 2ULL * count, method)) return false;
    U16String units;
    units.reserve(count);
    for (uint32_t i = 0; i < count; ++i) units.push_back(pBuffer.Get_UInt16(true));
    UnicodeString text;
    // A lone surrogate stays as it came: a check of a name can refuse it, and the text encodes back the same.
    StrConvert_U16ToWStrExact(units, text);
    // Value is replaced only after the whole body was read.
    Value.swap(text);
    return true;
}

// ================= octet strings and 8-bit strings =================

bool ZRS_OctetStringBase::VM_Encode(TError& pErr, TSmartBuffer& pBuffer)
{
    const wchar_t* const method = L"ZRS_OctetStringBase::VM_Encode";
    // Dimension is the width in bytes of the length prefix. Only 1, 2 or 4 give a nonzero limit.
    const uint64_t maxLen = ZRS_Internal::MaxCountOfWidth(Dimension);
    if (maxLen == 0) {
        pErr.Set_CoderFool(method, L"");
        return false;
    }
    if (Value.size() > maxLen) {
        pErr.Set_MaxQuantity(method, L"Length=" + UnsignedText(Value.size()) + L" > " + UnsignedText(maxLen));
        return false;
    }
    // The prefix then the raw bytes, e.g. 3 bytes with Dimension 1 encode as 0x03 followed by the
    // 3 bytes.
    pBuffer.PutUInt64Size(Value.size(), Dimension, true);
    pBuffer.Put_Buffer(Value, false);
    return true;
}

bool ZRS_OctetStringBase::VM_Parse(TError& pErr, TSmartBuffer& pBuffer)
{
    const wchar_t* const method = L"ZRS_OctetStringBase::VM_Parse";
    // An unusable width is refused before any byte is read.
    if (ZRS_Internal::MaxCountOfWidth(Dimension) == 0) {
        pErr.Set_CoderFool(method, L"");
        return false;
    }
    if (!pBuffer.CheckLeft(pErr, Dimension, method)) return false;
    const uint64_t length = pBuffer.GetUInt64Size(Dimension, true);
    // The length is checked against the bytes left before anything is allocated for it.
    if (!NeedBytes(pErr, pBuffer, length, method)) return false;
    TByteVector bytes;
    // The cast keeps the value, since NeedBytes rejected any length above unsigned int range.
    if (!pBuffer.Get_Bytes(bytes, static_cast<unsigned int>(length))) {
        pErr.Set_Parse(method, L"");
        return false;
    }
    Value.swap(bytes);
    return true;
}

// Shows only the length, e.g. "Bytes[3]".
UnicodeString ZRS_OctetStringBase::VM_GetFrStr_Value() { return L"Bytes[" + UnsignedText(Value.size()) + L"]"; }

// Copies each char as one byte.
void ZRS_OctetStringBase::SetValue(const std::string& pSrc) { Value.assign(pSrc.begin(), pSrc.end()); }

UnicodeString ZRS_VisibleString8::VM_GetFrStr_Value()
{
    UnicodeString result;
    GetString(result);
    return result;
}

void ZRS_VisibleString8::GetString(std::string& pResult) const { pResult.assign(Value.begin(), Value.end()); }

// Widens each byte to one wide character, so 0xE9 becomes U+00E9.
void ZRS_VisibleString8::GetString(UnicodeString& pResult) const
{
    pResult.clear();
    pResult.reserve(Value.size());
    for (const unsigned char byte : Value) pResult.push_back(static_cast<wchar_t>(byte));
}

void ZRS_VisibleString8::SetString(const std::string& pValue) { SetValue(pValue); }

// Keeps code points up to 0xFF as single bytes and writes 0xFF for anything higher, e.g. L"A€"
// gives 0x41, 0xFF.
void ZRS_VisibleString8::SetString(const UnicodeString& pValue)
{
    Value.clear();
    Value.reserve(pValue.size());
    for (const wchar_t ch : pValue) {
        const auto code = static_cast<uint32_t>(ch);
        Value.push_back(code <= 0xFF ? static_cast<unsigned char>(code) : 0xFF);
    }
}

UnicodeString ZRS_UTF8Base::VM_GetFrStr_Value()
{
    UnicodeString result;
    GetString(result);
    return result;
}

void ZRS_UTF8Base::GetString(UnicodeString& pResult) const { StrConvert_Utf8ToWStr(Value, pResult); }

void ZRS_UTF8Base::SetString(const UnicodeString& pValue) { StrConvert_WStrToUtf8(pValue, Value, false); }

// ================= conversions =================

bool ZRS_ConvertToWStr(ZRS_Base* pField, UnicodeString& pResult)
{
    // Gives false for a null field, for tags outside the listed ranges other than Numeric18, and
    // when building the text throws. In those cases pResult is left untouched.
    if (pField == nullptr) return false;
    const unsigned tag = pField->GetTag();
    const bool hasText = (tag >= 3 && tag <= 10) || (tag >= 12 && tag <= 18) || (tag >= 20 && tag <= 28) ||
                         tag == C_ZRSTAG_Numeric18;
    if (!hasText) return false;
    try {
        pResult = pField->GetFrStr_Value();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

namespace {

// Tells the callers which output of NumberOf holds the value.
enum class E_NumKind { None, Integer, Real };

// Bool and integers give their 64-bit pattern, the real kinds a double.
E_NumKind NumberOf(ZRS_Base* pField, uint64_t& pBits, double& pReal)
{
    if (pField == nullptr) return E_NumKind::None;
    const E_ZRSTags tag = pField->GetTag();
    // Each dynamic_cast returns None when a field's tag does not match its class. For Bool, Value
    // gives 1 or 0, so a default byte of 0xFF, which parsed as true, gives 1.
    if (tag == C_ZRSTAG_Bool) {
        const auto* b = dynamic_cast<ZRS_Bool*>(pField);
        if (b == nullptr) return E_NumKind::None;
        pBits = b->Value ? 1 : 0;
        return E_NumKind::Integer;
    }
    if (IsIntegerTag(tag)) {
        const auto* i = dynamic_cast<ZRS_IntBase*>(pField);
        if (i == nullptr) return E_NumKind::None;
        pBits = i->Val.Unsigned;
        return E_NumKind::Integer;
    }
    if (tag == C_ZRSTAG_Float32) {
        const auto* f = dynamic_cast<ZRS_Float32*>(pField);
        if (f == nullptr) return E_NumKind::None;
        pReal = f->Value;
        return E_NumKind::Real;
    }
    if (tag == C_ZRSTAG_Float64) {
        const auto* f = dynamic_cast<ZRS_Float64*>(pField);
        if (f == nullptr) return E_NumKind::None;
        pReal = f->Value;
        return E_NumKind::Real;
    }
    if (tag == C_ZRSTAG_Numeric18) {
        auto* n = dynamic_cast<ZRS_Num18*>(pField);
        if (n == nullptr) return E_NumKind::None;
        // Numeric18 passes its scaled double, e.g. 12345 at precision 2 gives 123.45.
        pReal = n->GetValue();
        return E_NumKind::Real;
    }
    return E_NumKind::None;
}

} // namespace

// Integer kinds and Bool copy their 64-bit pattern unchanged. Real kinds are cut to their whole
// part, e.g. 42.9 gives 42.
bool ZRS_ConvertToUInt(ZRS_Base* pField, unsigned long long& pResult)
{
    uint64_t bits = 0;
    double real = 0.0;
    switch (NumberOf(pField, bits, real)) {
    case E_NumKind::Integer: pResult = bits; return true;
    case E_NumKind::Real: {
        // A value that no 64-bit number holds (NaN, infinity, huge) does not convert.
        const double magnitude = std::trunc(std::fabs(real));
        // Written as a negated less-than so that a NaN, for which every comparison is false, also
        // fails. 2^64 is exact in a double.
        if (!(magnitude < 18446744073709551616.0)) return false;
        pResult = static_cast<unsigned long long>(magnitude);
        return true;
    }
    default: return false;
    }
}

// Real kinds are truncated toward zero, e.g. -2.7 gives -2, and must land in [-2^63, 2^63).
bool ZRS_ConvertToSInt(ZRS_Base* pField, long long& pResult)
{
    uint64_t bits = 0;
    double real = 0.0;
    switch (NumberOf(pField, bits, real)) {
    case E_NumKind::Integer: pResult = static_cast<long long>(bits); return true;
    case E_NumKind::Real: {
        const double whole = std::trunc(real);
        // The negated range test also rejects NaN and both infinities, whose comparisons fail or
        // fall outside.
        if (!(whole >= -9223372036854775808.0 && whole < 9223372036854775808.0)) return false;
        pResult = static_cast<long long>(whole);
        return true;
    }
    default: return false;
    }
}

} // namespace Korvel::System
