/*
 * Converts A-XDR data read from an electricity meter over DLMS/COSEM into typed meter values
 * (date-time, signed and unsigned integers, flags, text, OBIS codes, byte strings, bit strings,
 * scaled numbers and raw XDR) and renders them as display text. Each value type follows the same
 * pattern: SetGood stores a value and then marks it good through T_MeterValueBase,
 * VM_ParseFromResult reads a DLMS result, VM_SetFromVariant accepts a TVariant, VM_Assign copies
 * from a value of the same type and VM_Clear resets. Helpers in the anonymous namespace check XDR
 * tags, read numbers without silent wrap-around, and floor doubles within 64-bit range. For some
 * types the display text depends on the OBIS code of the source COSEM object, so a few listed
 * objects show decoded dates, flags or periods instead of raw numbers or bytes. A bit string keeps
 * pointers to Bool fields, each bound to one bit; these fields are filled after every parse and
 * can be merged back into the bit string before a write.
 */
#include "values/zr_metervalue_simple.h"

#include <cmath>
#include <exception>
#include <initializer_list>
#include <limits>
#include <stdexcept>

#include "zr_smartbuffer.h"

namespace Korvel::Elmeter {

using namespace Korvel::System;

namespace {

// Packs the six OBIS groups A to F into one integer, with A in bits 40..47 down to F in bits 0..7.
// This is the layout compared against SourceCosemObject.Obis.IntVal below. Each group must fit in
// 8 bits, or it spills into its neighbour. Example: (0,0,96,4,3,255) gives 0x0000600403FF.
constexpr uint64_t ObisOf(uint64_t pA, uint64_t pB, uint64_t pC, uint64_t pD, uint64_t pE, uint64_t pF)
{
    return (pA << 40) | (pB << 32) | (pC << 24) | (pD << 16) | (pE << 8) | pF;
}

// These codes change how a value is displayed. Each is matched exactly, so a code that differs in
// any group falls through to the generic text.
constexpr uint64_t C_Obis_Blocking = ObisOf(0, 0, 96, 4, 3, 255);
constexpr uint64_t C_Obis_Deviation = ObisOf(0, 0, 96, 5, 1, 255);
constexpr uint64_t C_Obis_AsciiBytes = ObisOf(0, 0, 96, 4, 128, 255);
constexpr uint64_t C_Obis_PeriodPair = ObisOf(0, 0, 128, 1, 0, 255);
constexpr uint64_t C_Obis_DayPeriods = ObisOf(0, 0, 128, 2, 0, 255);

// Objects whose 12-byte octet strings are DLMS date-times.
bool IsDateTimeObis(uint64_t pObis)
{
    // A linear search over a fixed list of ten codes; a miss returns false.
    for (const uint64_t obis :
         {ObisOf(0, 0, 96, 2, 1, 255), ObisOf(0, 0, 96, 2, 5, 255), ObisOf(0, 0, 96, 2, 7, 255),
          ObisOf(0, 0, 96, 2, 12, 255), ObisOf(0, 0, 96, 2, 13, 255), ObisOf(0, 0, 96, 20, 1, 255),
          ObisOf(0, 0, 96, 20, 6, 255), ObisOf(0, 0, 96, 20, 16, 255), ObisOf(0, 0, 96, 20, 129, 255),
          ObisOf(0, 0, 96, 51, 8, 255)})
        if (obis == pObis)
            return true;
    return false;
}

// The only length DecodeDateTimeOctets accepts and passes to DLMS_GetDateTime; any other length is
// not decoded.
constexpr size_t C_DateTimeOctets = 12;

// Bits 0 and 1 of the voltage and frequency deviation flags.
UnicodeString DeviationText(bool pVoltage, bool pFrequency)
{
    // When both flags are set, the combined text is returned. Otherwise voltage is checked before
    // frequency, and with neither set the no-deviation text is returned.
    if (pVoltage && pFrequency)
        return L"Отклонение от номинала: Напряжение больше 10%, частота больше 0.4 Гц";
    if (pVoltage)
        return L"Напряжение отклонилось от номинала более чем на 10%";
    if (pFrequency)
        return L"Частота отклонилась от номинала более чем на 0.4 Гц";
    return L"Отклонения напряжения и частоты нет";
}

bool IsSignedIntTag(E_XDRTag pTag)
{
    // Bool belongs to none of these tag sets, so ElementBits refuses it; ReadXdrSInt handles Bool
    // on its own before calling ElementBits.
    return pTag == ZRC_XDRT_Int8 || pTag == ZRC_XDRT_Int16 || pTag == ZRC_XDRT_Int32 || pTag == ZRC_XDRT_Int64;
}

bool IsUnsignedIntTag(E_XDRTag pTag)
{
    // Enum counts as unsigned, so an enum passes ReadXdrUInt and is range-checked as unsigned by
    // ReadXdrSInt.
    return pTag == ZRC_XDRT_UInt8 || pTag == ZRC_XDRT_UInt16 || pTag == ZRC_XDRT_UInt32 ||
           pTag == ZRC_XDRT_UInt64 || pTag == ZRC_XDRT_Enum;
}

bool IsFloatTag(E_XDRTag pTag)
{
    return pTag == ZRC_XDRT_Float32 || pTag == ZRC_XDRT_Float64;
}

// The raw 64 bits of an integer or enum element; a conversion error for any other element.
bool ElementBits(TError& pErr, const TXDR_Base* pSrc, uint64_t& pResult)
{
    // A null element and any non-integer tag (float, bool, string and so on) both set a conversion
    // error and fail. The error names the tag, or a placeholder when the element is null.
    if (pSrc == nullptr || !(IsSignedIntTag(pSrc->GetTag()) || IsUnsignedIntTag(pSrc->GetTag()))) {
        pErr.Set_Convert(L"Тип XDR не целочисленный",
                         pSrc == nullptr ? UnicodeString(L"<No XDR>") : pSrc->GetFrStr_TagName());
        return false;
    }
    // Every tag that gets here is an integer or an enum, so the cast to TXDR_IntBase holds.
    // GetUVal gives the raw 64 bits that both the signed and the unsigned reader interpret.
    pResult = static_cast<const TXDR_IntBase&>(*pSrc).GetUVal();
    return true;
}

// An integer or enum element (and a boolean with pWithBool) as a signed number; an unsigned number
// above the signed range is refused rather than wrapped.
bool ReadXdrSInt(TError& pErr, const TXDR_Base* pSrc, bool pWithBool, int64_t& pResult)
{
    // Bool is accepted only on request, and is checked before ElementBits, which would refuse it:
    // true gives 1, false gives 0.
    if (pWithBool && pSrc != nullptr && pSrc->GetTag() == ZRC_XDRT_Bool) {
        pResult = static_cast<const TXDR_Bool&>(*pSrc).GetValue() ? 1 : 0;
        return true;
    }
    uint64_t raw = 0;
    if (!ElementBits(pErr, pSrc, raw))
        return false;
    // Example: a UInt64 holding 2^63 is refused, while 2^63-1 passes. Signed tags need no check
    // here, since their bits are taken as int64 directly.
    if (IsUnsignedIntTag(pSrc->GetTag()) && raw > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
        pErr.Set_Convert(L"Число XDR вне диапазона знакового 64-битного целого", Str_ToString_UInt(raw));
        return false;
    }
    pResult = static_cast<int64_t>(raw);
    return true;
}

// An integer or enum element as an unsigned number; a negative one is refused rather than wrapped.
bool ReadXdrUInt(TError& pErr, const TXDR_Base* pSrc, uint64_t& pResult)
{
    uint64_t raw = 0;
    if (!ElementBits(pErr, pSrc, raw))
        return false;
    // Only signed tags can be negative. An unsigned element of 2^63 or more passes through
    // unchanged.
    if (IsSignedIntTag(pSrc->GetTag()) && static_cast<int64_t>(raw) < 0) {
        pErr.Set_Convert(L"Отрицательное число XDR для беззнакового значения",
                         Str_ToString_SInt(static_cast<int64_t>(raw)));
        return false;
    }
    pResult = raw;
    return true;
}

// Any number as a double; unsigned 64-bit numbers keep their sign.
bool ReadXdrDouble(TError& pErr, const TXDR_Base* pSrc, double& pResult)
{
    // Float elements are taken directly. Everything else goes through ElementBits, so a bool or
    // string element fails with its error.
    if (pSrc != nullptr && IsFloatTag(pSrc->GetTag())) {
        pResult = static_cast<const TXDR_FloatBase&>(*pSrc).Value;
        return true;
    }
    uint64_t raw = 0;
    if (!ElementBits(pErr, pSrc, raw))
        return false;
    // Example: UInt64 max gives about 1.8e19, not -1, because only signed tags are reinterpreted
    // as int64 first.
    pResult = IsSignedIntTag(pSrc->GetTag()) ? static_cast<double>(static_cast<int64_t>(raw))
                                             : static_cast<double>(raw);
    return true;
}

// 2^63 and 2^64 are exact as doubles; the integer limits themselves are not.
constexpr double C_TwoPow63 = 9223372036854775808.0;
constexpr double C_TwoPow64 = 18446744073709551616.0;

bool FloorToSInt(double pValue, int64_t& pResult)
{
    // Floors toward negative infinity: -2.5 gives -3 and 2.9 gives 2. The negated test also
    // rejects NaN, since every comparison with NaN is false. 2^63 itself is out of range.
    const double floored = std::floor(pValue);
    if (!(floored >= -C_TwoPow63 && floored < C_TwoPow63))
        return false;
    pResult = static_cast<int64_t>(floored);
    return true;
}

bool FloorToUInt(double pValue, uint64_t& pResult)
{
    // Example: 0.7 gives 0, while -0.1 floors to -1 and is refused; NaN is refused too.
    const double floored = std::floor(pValue);
    if (!(floored >= 0 && floored < C_TwoPow64))
        return false;
    pResult = static_cast<uint64_t>(floored);
    return true;
}

// The A-XDR element a variant holds (Tag_XDRVariant) or refers to (Tag_XDRBase), read in place: a copy
// would go through the wire form, where a date-time made in code turns into an octet string.
// Null for other kinds, an empty holder and a null reference.
const TXDR_Base* VariantElement(const TVariant& pValue)
{
    // The returned pointer refers to storage inside pValue (Cur.get() or the stored reference). It
    // is not owned by the caller and should not be kept past pValue.
    if (pValue.GetTag() == TVariant::Tag_XDRVariant)
        return pValue.Value.XDRVariant->Cur.get();
    if (pValue.GetTag() == TVariant::Tag_XDRBase)
        return pValue.Value.XDRBase;
    return nullptr;
}

// A Tag_XDRBase variant that refers to nothing or to null-data: converted as "nothing to store".
bool IsNullElementRef(const TVariant& pValue)
{
    // A Tag_XDRVariant holding null-data is not matched here. The readers see that element and
    // fail on its tag.
    return pValue.GetTag() == TVariant::Tag_XDRBase &&
           (pValue.Value.XDRBase == nullptr || pValue.Value.XDRBase->GetTag() == ZRC_XDRT_NULL);
}

bool IsXdrDateTimeTag(E_XDRTag pTag)
{
    return pTag == ZRC_XDRT_DateTime || pTag == ZRC_XDRT_Date || pTag == ZRC_XDRT_Time;
}

// The date-time of a 12-byte DLMS octet string; false when the bytes do not decode.
bool DecodeDateTimeOctets(const TByteVector& pBytes, TDateTime& pResult)
{
    // A wrong length returns false without touching pResult.
    if (pBytes.size() != C_DateTimeOctets)
        return false;
    TSmartBuffer bytes(pBytes);
    // The read index starts at 0, so DLMS_GetDateTime reads from the first octet.
    bytes.SetIndex(0);
    return bytes.DLMS_GetDateTime(pResult, C_DateTimeOctets);
}

// Two unsigned 8-bit items of a structure of exactly two.
bool ReadU8Pair(const TXDR_Base* pItem, unsigned& pFirst, unsigned& pSecond)
{
    // Anything other than a structure of exactly two UInt8 items fails, and the outputs stay
    // unchanged.
    if (pItem == nullptr || pItem->GetTag() != ZRC_XDRT_Structure)
        return false;
    const auto& items = static_cast<const TXDR_ArBase&>(*pItem).Items;
    if (items.size() != 2 || items[0]->GetTag() != ZRC_XDRT_UInt8 || items[1]->GetTag() != ZRC_XDRT_UInt8)
        return false;
    pFirst = static_cast<unsigned>(static_cast<const TXDR_IntBase&>(*items[0]).GetUVal());
    pSecond = static_cast<unsigned>(static_cast<const TXDR_IntBase&>(*items[1]).GetUVal());
    return true;
}

UnicodeString WidenBytes(const AnsiString& pText)
{
    // Each byte maps to the code point with the same number, so 0xE9 becomes U+00E9; no multibyte
    // decoding is done.
    UnicodeString result;
    result.reserve(pText.size());
    for (const char c : pText)
        result.push_back(static_cast<wchar_t>(static_cast<unsigned char>(c)));
    return result;
}

} // namespace

// ---------------------------------------------------------------- T_MeterValue_DateTime

void T_MeterValue_DateTime::SetGood(const TDateTime& pValue)
{
    // Value is stored first, and only then does the base class mark the value good.
    Value = pValue;
    T_MeterValueBase::SetGood();
}

void T_MeterValue_DateTime::SetGood(const TDateTime* pValue)
{
    // A null pointer makes the value null rather than bad.
    if (pValue == nullptr)
        SetNull();
    else
        SetGood(*pValue);
}

void T_MeterValue_DateTime::VM_Clear()
{
    Value.Clear();
}

void T_MeterValue_DateTime::VM_Assign(const T_MeterValueBase& pSrc)
{
    // Copies only when the source has the same type; otherwise the value stays unchanged.
    if (const auto* src = SourceAs<T_MeterValue_DateTime>(pSrc))
        Value = src->Value;
}

UnicodeString T_MeterValue_DateTime::VM_GetFrStr_Value() const
{
    return Value.GetFrStr_DateTime();
}

bool T_MeterValue_DateTime::VM_ParseFromResult(TError& pErr, T_DLMS_DataResult& pResult)
{
    TDateTime value;
    // Any date-time form that GetAsAnyDateTime accepts is taken. On failure pErr holds the reason
    // and the stored value is untouched.
    if (!pResult.Data.GetAsAnyDateTime(pErr, value, false))
        return false;
    SetGood(value);
    return true;
}

bool T_MeterValue_DateTime::VM_SetFromVariant(const TVariant& pValue)
{
    // A Tag_DT variant is copied directly; every other tag is resolved through VariantElement.
    if (pValue.GetTag() == TVariant::Tag_DT) {
        SetGood(*pValue.Value.DT);
        return true;
    }
    const TXDR_Base* element = VariantElement(pValue);
    // Only DateTime, Date and Time elements are read, and they are read in place. Other tags
    // return false without changing the value.
    if (element == nullptr || !IsXdrDateTimeTag(element->GetTag()))
        return false;
    SetGood(static_cast<const TXDR_DateTime&>(*element).Value);
    return true;
}

// ---------------------------------------------------------------- T_MeterValue_SInt

void T_MeterValue_SInt::SetGood(int64_t pValue)
{
    Value = pValue;
    T_MeterValueBase::SetGood();
}

void T_MeterValue_SInt::VM_Clear()
{
    Value = 0;
}

void T_MeterValue_SInt::VM_Assign(const T_MeterValueBase& pSrc)
{
    // Limits and default are copied along with the number, so the target takes over the source's
    // range.
    if (const auto* src = SourceAs<T_MeterValue_SInt>(pSrc)) {
        Value = src->Value;
        MinValue = src->MinValue;
        MaxValue = src->MaxValue;
        DefValue = src->DefValue;
    }
}

UnicodeString T_MeterValue_SInt::VM_GetFrStr_Value() const
{
    return Str_ToString_SInt(Value);
}

bool T_MeterValue_SInt::VM_ParseFromResult(TError& pErr, T_DLMS_DataResult& pResult)
{
    int64_t value = 0;
    // From a meter result a Bool element is accepted (true is 1), unlike from a variant element.
    if (!ReadXdrSInt(pErr, pResult.Data.Cur.get(), true, value))
        return false;
    SetGood(value);
    return true;
}

bool T_MeterValue_SInt::VM_SetFromVariant(const TVariant& pValue)
{
    int64_t value = 0;
    // Each case either fills value or returns false, leaving the stored value untouched. SetGood
    // is called only after the switch.
    switch (pValue.GetTag()) {
    case TVariant::Tag_SInt:
        value = pValue.Value.SInt;
        break;
    case TVariant::Tag_UInt:
        // A UInt above the int64 maximum is refused rather than wrapped to a negative number.
        if (pValue.Value.UInt > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
            return false;
        value = static_cast<int64_t>(pValue.Value.UInt);
        break;
    case TVariant::Tag_Bool:
        value = pValue.Value.Bool ? 1 : 0;
        break;
    case TVariant::Tag_Double:
        // A double is floored, so 3.9 gives 3 and -0.5 gives -1. NaN and out-of-range doubles are
        // refused.
        if (!FloorToSInt(pValue.Value.Double, value))
            return false;
        break;
    case TVariant::Tag_XDRVariant:
    case TVariant::Tag_XDRBase: {
        // A null reference reports success but stores nothing: both the value and its status stay
        // as they were.
        if (IsNullElementRef(pValue))
            return true;
        // The reader's error goes into a local TError and is dropped; callers only see false.
        TError local;
        if (!ReadXdrSInt(local, VariantElement(pValue), false, value))
            return false;
        break;
    }
    default:
        return false;
    }
    SetGood(value);
    return true;
}

// ---------------------------------------------------------------- T_MeterValue_SIntWithDict

void T_MeterValue_SIntWithDict::VM_Assign(const T_MeterValueBase& pSrc)
{
    // The SInt part is copied first. Dict and PrintValue are copied only when the source is also a
    // WithDict, so a plain SInt source leaves them as they were.
    T_MeterValue_SInt::VM_Assign(pSrc);
    if (const auto* src = SourceAs<T_MeterValue_SIntWithDict>(pSrc)) {
        Dict = src->Dict;
        PrintValue = src->PrintValue;
    }
}

UnicodeString T_MeterValue_SIntWithDict::VM_GetFrStr_Value() const
{
    // Example: with Dict {1:"A"} and Value 1 the text is "A", or "A (1)" when PrintValue is set;
    // Value 2 gives "2".
    const auto found = Dict.find(Value);
    if (found == Dict.end())
        return Str_ToString_SInt(Value);
    if (!PrintValue)
        return found->second;
    return found->second + L" (" + Str_ToString_SInt(Value) + L")";
}

// ---------------------------------------------------------------- T_MeterValue_UInt

T_MeterValue_UInt::T_MeterValue_UInt(uint64_t pValue) : T_MeterValueBase(C_MVT_UInt)
{
    // A value built with a number starts out good.
    SetGood(pValue);
}

void T_MeterValue_UInt::SetGood(uint64_t pValue)
{
    Value = pValue;
    T_MeterValueBase::SetGood();
}

void T_MeterValue_UInt::VM_Clear()
{
    Value = 0;
}

void T_MeterValue_UInt::VM_Assign(const T_MeterValueBase& pSrc)
{
    // As with the SInt value, limits and default are copied along with the number.
    if (const auto* src = SourceAs<T_MeterValue_UInt>(pSrc)) {
        Value = src->Value;
        MinValue = src->MinValue;
        MaxValue = src->MaxValue;
        DefValue = src->DefValue;
    }
}

UnicodeString T_MeterValue_UInt::VM_GetFrStr_Value() const
{
    // The display format is chosen by the OBIS code of the source object. For the blocking object,
    // any nonzero value shows the enabled text and zero the disabled text. For the deviation
    // object, 0 shows the no-deviation text, 3 the combined text, 5 the voltage text, and 4 shows
    // "4".
    const uint64_t obis = SourceCosemObject.Obis.IntVal;
    if (obis == C_Obis_Blocking)
        return Value != 0 ? L"Блокировка включена" : L"Блокировка отключена";
    // A value with other bits only is shown as a number.
    if (obis == C_Obis_Deviation && (Value == 0 || (Value & 3u) != 0))
        return DeviationText((Value & 1u) != 0, (Value & 2u) != 0);
    return Str_ToString_UInt(Value);
}

bool T_MeterValue_UInt::VM_ParseFromResult(TError& pErr, T_DLMS_DataResult& pResult)
{
    uint64_t value = 0;
    // A Bool element is refused here, and so is a negative signed element.
    if (!ReadXdrUInt(pErr, pResult.Data.Cur.get(), value))
        return false;
    SetGood(value);
    return true;
}

bool T_MeterValue_UInt::VM_SetFromVariant(const TVariant& pValue)
{
    uint64_t value = 0;
    switch (pValue.GetTag()) {
    case TVariant::Tag_SInt:
        // A negative number is refused rather than wrapped.
        if (pValue.Value.SInt < 0)
            return false;
        value = static_cast<uint64_t>(pValue.Value.SInt);
        break;
    case TVariant::Tag_UInt:
        value = pValue.Value.UInt;
        break;
    case TVariant::Tag_Bool:
        value = pValue.Value.Bool ? 1 : 0;
        break;
    case TVariant::Tag_Double:
        // Doubles are floored, with negative values, NaN and values of 2^64 or more refused.
        if (!FloorToUInt(pValue.Value.Double, value))
            return false;
        break;
    case TVariant::Tag_XDRVariant:
    case TVariant::Tag_XDRBase: {
        // A null reference reports success and stores nothing; reader errors are dropped into a
        // local TError.
        if (IsNullElementRef(pValue))
            return true;
        TError local;
        if (!ReadXdrUInt(local, VariantElement(pValue), value))
            return false;
        break;
    }
    default:
        return false;
    }
    SetGood(value);
    return true;
}

// ---------------------------------------------------------------- T_MeterValue_Bool

void T_MeterValue_Bool::SetGood(bool pValue)
{
    Value = pValue;
    T_MeterValueBase::SetGood();
}

void T_MeterValue_Bool::VM_Clear()
{
    Value = false;
}

void T_MeterValue_Bool::VM_Assign(const T_MeterValueBase& pSrc)
{
    // The bit number, the yes/no texts and the warning mode are copied along with the flag.
    if (const auto* src = SourceAs<T_MeterValue_Bool>(pSrc)) {
        Value = src->Value;
        BitNo = src->BitNo;
        YesStr = src->YesStr;
        NoStr = src->NoStr;
        WrnErrMode = src->WrnErrMode;
    }
}

UnicodeString T_MeterValue_Bool::VM_GetFrStr_Value() const
{
    return Value ? YesStr : NoStr;
}

bool T_MeterValue_Bool::VM_ParseFromResult(TError& pErr, T_DLMS_DataResult& pResult)
{
    bool value = false;
    // Which XDR forms count as a flag is decided by GetAsBool. On failure the value stays
    // untouched.
    if (!pResult.Data.GetAsBool(pErr, value))
        return false;
    SetGood(value);
    return true;
}

bool T_MeterValue_Bool::VM_SetFromVariant(const TVariant& pValue)
{
    bool value = false;
    // Numbers become true when nonzero, so -1 and 0.5 both give true.
    switch (pValue.GetTag()) {
    case TVariant::Tag_SInt:
        value = pValue.Value.SInt != 0;
        break;
    case TVariant::Tag_UInt:
        value = pValue.Value.UInt != 0;
        break;
    case TVariant::Tag_Bool:
        value = pValue.Value.Bool;
        break;
    case TVariant::Tag_Double:
        value = pValue.Value.Double != 0;
        break;
    case TVariant::Tag_XDRVariant:
    case TVariant::Tag_XDRBase: {
        // A null reference reports success and stores nothing.
        if (IsNullElementRef(pValue))
            return true;
        const TXDR_Base* element = VariantElement(pValue);
        // A Bool element is read directly, whichever of the two variant kinds holds it.
        if (element != nullptr && element->GetTag() == ZRC_XDRT_Bool) {
            value = static_cast<const TXDR_Bool&>(*element).GetValue();
            break;
        }
        // A real counts as a flag only when it comes as an element reference.
        if (pValue.GetTag() != TVariant::Tag_XDRBase || !IsFloatTag(element->GetTag()))
            return false;
        // A nonzero float gives true.
        value = static_cast<const TXDR_FloatBase&>(*element).Value != 0;
        break;
    }
    default:
        return false;
    }
    SetGood(value);
    return true;
}

E_MeterValueGoodStatus T_MeterValue_Bool::VM_GetGoodValStatus() const
{
    // C_TrueNormal, and any mode not listed, reach the final return, where false gives a warning.
    switch (WrnErrMode) {
    case C_BothNormal:
        return C_ValStatus_Normal;
    case C_FalseNormal:
        return Value ? C_ValStatus_Warning : C_ValStatus_Normal;
    case C_TrueNormal:
        break;
    }
    return Value ? C_ValStatus_Normal : C_ValStatus_Warning;
}

// ---------------------------------------------------------------- T_MeterValue_String

void T_MeterValue_String::SetGood(const UnicodeString& pValue)
{
    Value = pValue;
    T_MeterValueBase::SetGood();
}

void T_MeterValue_String::SetAsAnsi_FromXDR(const TXDR_OctetString* pSrc)
{
    // The value is cleared first, so a null source leaves a cleared value and a failed conversion
    // leaves only the bad status.
    Clear();
    if (pSrc == nullptr)
        return;
    try {
        const TSmartBuffer& bytes = *pSrc->GetRAW();
        // Bytes that pass IsContains_ASCIIStr become text; otherwise every byte is shown as hex.
        if (bytes.IsContains_ASCIIStr())
            SetGood(bytes.GetAsAsciiStrW(0, false));
        else
            SetGood(bytes.GetAsHexString(static_cast<unsigned int>(bytes.size())));
    } catch (const std::exception&) {
        // A std::exception from the buffer is turned into a bad status carrying the exception
        // code.
        SetBad(C_ERC_Exception);
    }
}

bool T_MeterValue_String::SetXDROctetStringA(TError& pErr, TXDR_OctetString& pDst) const
{
    TSmartBuffer bytes;
    if (IsHex) {
        if (!bytes.SetFromHexString(Value)) {
            // The text may be a password: the error names the problem, never the text.
            pErr.Set_Convert(L"Строка не является шестнадцатеричной записью байтов", UnicodeString());
            return false;
        }
    } else {
        // Otherwise each character must be at most 0x7F and is stored as one byte. The first
        // character that fails is reported by index, so "aé" fails at position 1.
        for (size_t i = 0; i < Value.size(); ++i) {
            if (static_cast<uint32_t>(Value[i]) > 0x7F) {
                pErr.Set_Convert(L"Символ строки не передаётся 8-битной строкой", L"Позиция " + Str_ToString_UInt(i));
                return false;
            }
            bytes.push_back(static_cast<unsigned char>(Value[i]));
        }
    }
    // pDst is replaced only after the whole text has converted, so a failure leaves it as it was.
    pDst.Value.Clear();
    pDst.Value.insert(pDst.Value.end(), bytes.begin(), bytes.end());
    return true;
}

void T_MeterValue_String::VM_Clear()
{
    Value.clear();
}

void T_MeterValue_String::VM_Assign(const T_MeterValueBase& pSrc)
{
    if (const auto* src = SourceAs<T_MeterValue_String>(pSrc)) {
        Value = src->Value;
        // The hex flag and the length limits are copied along with the text.
        IsHex = src->IsHex;
        MinLength = src->MinLength;
        MaxLength = src->MaxLength;
    }
}

UnicodeString T_MeterValue_String::VM_GetFrStr_Value() const
{
    return Value;
}

bool T_MeterValue_String::VM_ParseFromResult(TError& pErr, T_DLMS_DataResult& pResult)
{
    // A text that stands for bytes (a system title) shows every octet, printable or not.
    if (const TXDR_OctetString* octets = IsHex ? pResult.Data.OctetString() : nullptr) {
        const TSmartBuffer& bytes = *octets->GetRAW();
        SetGood(bytes.GetAsHexString(static_cast<unsigned int>(bytes.size())));
        return true;
    }
    UnicodeString value;
    // On failure the stored text stays untouched.
    if (!pResult.Data.GetAsAnyString(pErr, value))
        return false;
    SetGood(value);
    return true;
}

bool T_MeterValue_String::VM_SetFromVariant(const TVariant& pValue)
{
    UnicodeString value;
    // Every scalar kind converts to text: Bool gives fixed yes/no texts, and Double uses the
    // variant's own precision.
    switch (pValue.GetTag()) {
    case TVariant::Tag_SInt:
        value = Str_ToString_SInt(pValue.Value.SInt);
        break;
    case TVariant::Tag_UInt:
        value = Str_ToString_UInt(pValue.Value.UInt);
        break;
    case TVariant::Tag_Bool:
        value = pValue.Value.Bool ? L"Да" : L"Нет";
        break;
    case TVariant::Tag_Double:
        value = Str_ConvertToString(pValue.Value.Double, pValue.DoublePrecision);
        break;
    case TVariant::Tag_DT:
        value = pValue.Value.DT->GetFrStr_DateTime();
        break;
    case TVariant::Tag_AStr:
        // Narrow text is widened byte by byte through WidenBytes.
        value = WidenBytes(*pValue.Value.AStr);
        break;
    case TVariant::Tag_WStr:
        value = *pValue.Value.WStr;
        break;
    case TVariant::Tag_XDRVariant:
        value = pValue.Value.XDRVariant->GetFrStr_Value();
        break;
    case TVariant::Tag_XDRBase:
        // A null reference or a null-data element reports success and stores nothing. A
        // Tag_XDRVariant is not checked this way, so held null-data is stored as its own text.
        if (pValue.Value.XDRBase == nullptr || pValue.Value.XDRBase->GetTag() == ZRC_XDRT_NULL)
            return true;
        value = pValue.Value.XDRBase->GetFrStr_Value();
        break;
    default:
        return false;
    }
    SetGood(value);
    return true;
}

// ---------------------------------------------------------------- T_MeterValue_Obis

void T_MeterValue_Obis::SetGood(TObis pValue)
{
    Value = pValue;
    T_MeterValueBase::SetGood();
}

void T_MeterValue_Obis::VM_Clear()
{
    Value.Clear();
}

void T_MeterValue_Obis::VM_Assign(const T_MeterValueBase& pSrc)
{
    if (const auto* src = SourceAs<T_MeterValue_Obis>(pSrc))
        Value = src->Value;
}

UnicodeString T_MeterValue_Obis::VM_GetFrStr_Value() const
{
    return Value.GetAsDecString();
}

bool T_MeterValue_Obis::VM_ParseFromResult(TError& pErr, T_DLMS_DataResult& pResult)
{
    constexpr size_t C_ObisOctets = 6;
    // Data that is not an octet string is a parse error.
    const TXDR_OctetString* os = pResult.Data.OctetString();
    if (os == nullptr) {
        pErr.Set_Parse(L"ОБИС-код в формате DLMS: ожидался OctetString", L"");
        return false;
    }
    const TSmartBuffer& bytes = *os->GetRAW();
    // Fewer than six bytes fail; with more than six, only the first six are used.
    if (bytes.size() < C_ObisOctets) {
        pErr.Set_Parse(L"ОБИС-код в формате DLMS: ожидался OctetString[6]", L"");
        return false;
    }
    uint64_t value = 0;
    // Read big-endian, so the first byte becomes group A: bytes 1,0,1,8,0,255 give the same number
    // as ObisOf(1,0,1,8,0,255).
    for (size_t i = 0; i < C_ObisOctets; ++i)
        value = (value << 8) | bytes[i];
    SetGood(TObis(value));
    return true;
}

// ---------------------------------------------------------------- T_MeterValue_OctetString

void T_MeterValue_OctetString::SetGood(const TByteVector& pValue)
{
    Value = pValue;
    T_MeterValueBase::SetGood();
}

bool T_MeterValue_OctetString::ParseFromXDR(const TXDR_OctetString* pSrc)
{
    // A null source returns false with Value untouched. On success only Value changes; the good
    // status is not set here.
    if (pSrc == nullptr)
        return false;
    const TSmartBuffer& bytes = *pSrc->GetRAW();
    Value.assign(bytes.begin(), bytes.end());
    return true;
}

void T_MeterValue_OctetString::VM_Clear()
{
    Value.clear();
}

void T_MeterValue_OctetString::VM_Assign(const T_MeterValueBase& pSrc)
{
    if (const auto* src = SourceAs<T_MeterValue_OctetString>(pSrc))
        Value = src->Value;
}

UnicodeString T_MeterValue_OctetString::VM_GetFrStr_Value() const
{
    const uint64_t obis = SourceCosemObject.Obis.IntVal;
    // For the listed ASCII object the bytes are converted to text.
    if (obis == C_Obis_AsciiBytes)
        return Str_ConvertToString(Value);
    TDateTime when;
    // For a listed date-time object, 12 decodable bytes show as a date. Anything else falls back
    // to hex bytes separated by spaces.
    if (IsDateTimeObis(obis) && DecodeDateTimeOctets(Value, when))
        return when.GetFrStr_DateTime();
    return Str_BytesToHex(Value, L' ');
}

bool T_MeterValue_OctetString::VM_ParseFromResult(TError& pErr, T_DLMS_DataResult& pResult)
{
    // IsData is checked first, so a result without data gets the same error as a non-octet-string.
    const TXDR_OctetString* os = pResult.IsData() ? pResult.Data.OctetString() : nullptr;
    if (os == nullptr) {
        pErr.Set_Parse(L"Ожидался тип XDR OctetString", L"");
        return false;
    }
    const TSmartBuffer& bytes = *os->GetRAW();
    SetGood(TByteVector(bytes.begin(), bytes.end()));
    return true;
}

// ---------------------------------------------------------------- T_MeterValue_BitString

T_MeterValue_BitString::T_MeterValue_BitString(const T_MeterValue_BitString& pSrc)
    : T_MeterValueBase(pSrc), DirectRightToLeft(pSrc.DirectRightToLeft), ConvertFromInt_BE(pSrc.ConvertFromInt_BE),
      Value(pSrc.Value)
{
}

void T_MeterValue_BitString::SetGood(const std::vector<bool>& pValue)
{
    Value = pValue;
    T_MeterValueBase::SetGood();
}

std::size_t T_MeterValue_BitString::IndexOf(unsigned pBitNo) const
{
    // Throws for a bit beyond the value. The _NoThrow variants test the range beforehand and
    // return false instead.
    if (pBitNo >= Value.size())
        throw std::out_of_range("T_MeterValue_BitString: bit number outside the value");
    // With DirectRightToLeft, bit 0 is the last element: for 8 bits, bit 0 is index 7 and bit 7 is
    // index 0.
    return DirectRightToLeft ? Value.size() - 1 - pBitNo : pBitNo;
}

bool T_MeterValue_BitString::GetBit(unsigned pBitNo) const
{
    return Value[IndexOf(pBitNo)];
}

void T_MeterValue_BitString::SetBit(unsigned pBitNo, bool pValue)
{
    Value[IndexOf(pBitNo)] = pValue;
}

bool T_MeterValue_BitString::GetBit_NoThrow(unsigned pBitNo, bool& pResult) const
{
    if (pBitNo >= Value.size())
        return false;
    pResult = GetBit(pBitNo);
    return true;
}

bool T_MeterValue_BitString::SetBit_NoThrow(unsigned pBitNo, bool pValue)
{
    if (pBitNo >= Value.size())
        return false;
    SetBit(pBitNo, pValue);
    return true;
}

bool T_MeterValue_BitString::SetValueFromInt(unsigned pSize, uint64_t pValue)
{
    // A size of 0 or more than 64 is refused, leaving Value untouched.
    if (pSize == 0 || pSize > 64)
        return false;
    Value.assign(pSize, false);
    for (unsigned i = 0; i < pSize; ++i) {
        // With ConvertFromInt_BE, bit number 0 takes the highest of the pSize bits. Example, pSize
        // 8 and pValue 0x01: bit 7 is set with BE, bit 0 without. SetBit then maps the bit number
        // through DirectRightToLeft.
        const unsigned shift = ConvertFromInt_BE ? pSize - 1 - i : i;
        SetBit(i, ((pValue >> shift) & 1u) != 0);
    }
    return true;
}

uint64_t T_MeterValue_BitString::GetIntValue(unsigned pBitCount) const
{
    // Only widths 8, 16, 32 and 64 are accepted, and Value must hold at least that many bits.
    // Otherwise the result is 0, which looks the same as all bits clear.
    if ((pBitCount != 8 && pBitCount != 16 && pBitCount != 32 && pBitCount != 64) || Value.size() < pBitCount)
        return 0;
    uint64_t result = 0;
    for (unsigned i = 0; i < pBitCount; ++i) {
        if (!GetBit(i))
            continue;
        // This mirrors SetValueFromInt under the same flags, so an 8-bit 0x81 written with one
        // comes back unchanged from the other.
        const unsigned shift = ConvertFromInt_BE ? pBitCount - 1 - i : i;
        result |= uint64_t{1} << shift;
    }
    return result;
}

void T_MeterValue_BitString::FillBitFields()
{
    for (T_MeterValue_Bool* field : BitFields) {
        // Fields whose AccessMode_Present is false are skipped and keep their contents.
        if (!field->AccessMode_Present)
            continue;
        // A field whose bit lies beyond the value is cleared rather than left stale.
        if (field->BitNo < Value.size())
            field->SetGood(GetBit(field->BitNo));
        else
            field->Clear();
    }
}

void T_MeterValue_BitString::AddBitField(T_MeterValue_Bool* pField, uint16_t pBitNo, const UnicodeString& pName)
{
    if (pField == nullptr)
        return;
    // Only the pointer is stored. FillBitFields, VM_Clear, VM_Assign and SetFromBitFields
    // dereference it later.
    BitFields.Add(pField);
    pField->ObjectName_Full = pName;
    pField->BitNo = pBitNo;
}

void T_MeterValue_BitString::AddBitField(T_MeterValue_Bool* pField, uint16_t pBitNo, const UnicodeString& pName,
                                         const UnicodeString& pYesStr, const UnicodeString& pNoStr)
{
    if (pField == nullptr)
        return;
    // The name and bit number are set through the three-argument form; the texts are set after it.
    AddBitField(pField, pBitNo, pName);
    pField->YesStr = pYesStr;
    pField->NoStr = pNoStr;
}

bool T_MeterValue_BitString::BitFields_IsWriteNeeded() const
{
    // Without fields, the bit string's own flag decides. With fields, only the fields are asked,
    // and any one needing a write is enough.
    if (BitFields.empty())
        return IsWriteNeeded();
    for (const T_MeterValue_Bool* field : BitFields)
        if (field->IsWriteNeeded())
            return true;
    return false;
}

bool T_MeterValue_BitString::SetFromBitFields(TError& pErr, const T_MeterValue_BitString& pCurVal)
{
    if (BitFields.empty()) {
        pErr.Set_CoderFool(L"Массив битовых поле пуст", L"");
        return false;
    }
    // Starts from the meter's current bits, so bits without a good field keep the meter state.
    // Good fields then override their bits, and a field whose BitNo lies beyond the value is
    // skipped.
    Value = pCurVal.Value;
    for (const T_MeterValue_Bool* field : BitFields)
        if (field->IsGood())
            SetBit_NoThrow(field->BitNo, field->Value);
    return true;
}

void T_MeterValue_BitString::VM_Clear()
{
    Value.clear();
    // Only fields with AccessMode_Present are cleared, matching FillBitFields.
    for (T_MeterValue_Bool* field : BitFields)
        if (field->AccessMode_Present)
            field->Clear();
}

void T_MeterValue_BitString::VM_Assign(const T_MeterValueBase& pSrc)
{
    const auto* src = SourceAs<T_MeterValue_BitString>(pSrc);
    // Self-assignment returns early; otherwise clearing this value's own fields would wipe the
    // very source fields about to be copied.
    if (src == nullptr || src == this)
        return;
    Value = src->Value;
    DirectRightToLeft = src->DirectRightToLeft;
    // Each field is cleared and then copied from the first source field with the same BitNo. A
    // field with no match stays cleared.
    for (T_MeterValue_Bool* field : BitFields) {
        field->Clear();
        for (const T_MeterValue_Bool* srcField : src->BitFields) {
            if (srcField->BitNo == field->BitNo) {
                field->Assign(srcField);
                break;
            }
        }
    }
}

UnicodeString T_MeterValue_BitString::VM_GetFrStr_Value() const
{
    // Bit 0 gives the voltage flag and bit 1 the frequency flag. Both are read through GetBit, so
    // DirectRightToLeft applies.
    if (SourceCosemObject.Obis.IntVal == C_Obis_Deviation && Value.size() >= 2)
        return DeviationText(GetBit(0), GetBit(1));
    return Str_BoolsToBIN(Value, true);
}

bool T_MeterValue_BitString::VM_ParseFromResult(TError& pErr, T_DLMS_DataResult& pResult)
{
    // A result without data counts as a coding error.
    if (!pResult.IsData()) {
        pErr.Set_CoderFool(L"На парсинг поступил DataResult без данных", L"");
        return false;
    }
    unsigned width = 0;
    switch (pResult.Data.GetTag()) {
    // A BitString is taken as it is, without ConvertFromInt_BE or a width.
    case ZRC_XDRT_BitString:
        SetGood(pResult.Data.BitString()->Value);
        FillBitFields();
        return true;
    case ZRC_XDRT_Int8:
    case ZRC_XDRT_UInt8:
        width = 8;
        break;
    case ZRC_XDRT_Int16:
    case ZRC_XDRT_UInt16:
        width = 16;
        break;
    case ZRC_XDRT_Int32:
    case ZRC_XDRT_UInt32:
        width = 32;
        break;
    case ZRC_XDRT_Int64:
    case ZRC_XDRT_UInt64:
        width = 64;
        break;
    default:
        pErr.Set_Parse(L"Для поля типа битовой строки ожидался тип XDR BitString или целочисленный тип", L"");
        return false;
    }
    uint64_t number = 0;
    // The number is spread over the tag's width according to ConvertFromInt_BE, so an Int16 always
    // yields 16 bits.
    if (!pResult.Data.GetAsAnyUInt(pErr, number) || !SetValueFromInt(width, number))
        return false;
    // Value is already filled by SetValueFromInt, so only the base status is set here.
    T_MeterValueBase::SetGood();
    FillBitFields();
    return true;
}

// ---------------------------------------------------------------- T_MeterValue_Scaled

// Scaling by an exact power of ten (up to 1e22) rounds once: 12345 with scaler -2 gives exactly the
// double nearest 123.45, and 123.45 gives back 12345, which the inexact factor 0.01 would not.
void T_MeterValue_Scaled::SetRawValue(double pValue)
{
    // A positive scaler multiplies instead: scaler 3 turns raw 7 into 7000.
    const double power = std::pow(10.0, std::abs(Scaler.Scaler));
    Value = Scaler.Scaler < 0 ? pValue / power : pValue * power;
}

double T_MeterValue_Scaled::GetRaw() const
{
    const double power = std::pow(10.0, std::abs(Scaler.Scaler));
    // The result is rounded to the nearest whole raw number, with halves rounded away from zero.
    return std::round(Scaler.Scaler < 0 ? Value * power : Value / power);
}

void T_MeterValue_Scaled::SetGood(double pValue)
{
    Value = pValue;
    T_MeterValueBase::SetGood();
}

void T_MeterValue_Scaled::SetGoodRaw(double pValue)
{
    SetRawValue(pValue);
    T_MeterValueBase::SetGood();
}

int64_t T_MeterValue_Scaled::GetRAWInt() const
{
    const double raw = GetRaw();
    // NaN gives 0, and out-of-range values saturate: a raw 1e19 gives the int64 maximum.
    if (std::isnan(raw))
        return 0;
    if (raw >= C_TwoPow63)
        return std::numeric_limits<int64_t>::max();
    if (raw < -C_TwoPow63)
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(raw);
}

bool T_MeterValue_Scaled::GetRAWInt(TError& pErr, int64_t& pResult) const
{
    const double raw = GetRaw();
    // Unlike the overload above, NaN and out-of-range values fail with an error naming the
    // physical value.
    if (!(raw >= -C_TwoPow63 && raw < C_TwoPow63)) {
        pErr.Set_Convert(L"Значение с масштабом не помещается в 64-битное целое", Str_ConvertToString(Value, 6));
        return false;
    }
    pResult = static_cast<int64_t>(raw);
    return true;
}

void T_MeterValue_Scaled::VM_Clear()
{
    Value = 0;
}

void T_MeterValue_Scaled::VM_Assign(const T_MeterValueBase& pSrc)
{
    // Scaler, tariff and phase are copied along with the number.
    if (const auto* src = SourceAs<T_MeterValue_Scaled>(pSrc)) {
        Value = src->Value;
        Scaler = src->Scaler;
        Tarif = src->Tarif;
        Phase = src->Phase;
    }
}

UnicodeString T_MeterValue_Scaled::VM_GetFrStr_Value() const
{
    // A scaler of -3 gives three decimals; a zero or positive scaler gives none.
    return Str_ConvertToString(Value, Scaler.Scaler < 0 ? -Scaler.Scaler : 0);
}

bool T_MeterValue_Scaled::VM_ParseFromResult(TError& pErr, T_DLMS_DataResult& pResult)
{
    double raw = 0;
    // Only numeric data is accepted. The raw number is scaled through SetGoodRaw before being
    // stored.
    if (pResult.Data.IsData_FloatVal() && ReadXdrDouble(pErr, pResult.Data.Cur.get(), raw)) {
        SetGoodRaw(raw);
        return true;
    }
    // The specific error from ReadXdrDouble is kept; the generic error is set only when the data
    // was not numeric.
    if (!pErr.IsError())
        pErr.Set_Convert(L"Не смог преобразовать XDR-значение в тип 'Число с масштабом'",
                         L"Тип XDR: " + pResult.Data.GetFrStr_Type());
    return false;
}

bool T_MeterValue_Scaled::VM_SetFromVariant(const TVariant& pValue)
{
    switch (pValue.GetTag()) {
    // Variant numbers are physical values, so SetGood is used rather than SetGoodRaw.
    case TVariant::Tag_SInt:
        SetGood(static_cast<double>(pValue.Value.SInt));
        return true;
    case TVariant::Tag_UInt:
        SetGood(static_cast<double>(pValue.Value.UInt));
        return true;
    case TVariant::Tag_Double:
        SetGood(pValue.Value.Double);
        return true;
    case TVariant::Tag_XDRVariant:
    case TVariant::Tag_XDRBase: {
        // Nothing to store; the variant holds physical values, so the scaler is never applied.
        if (pValue.GetTag() == TVariant::Tag_XDRBase && pValue.Value.XDRBase == nullptr)
            return true;
        // A null-data element, held or referenced, reaches ReadXdrDouble and fails there.
        TError local;
        double value = 0;
        if (!ReadXdrDouble(local, VariantElement(pValue), value))
            return false;
        SetGood(value);
        return true;
    }
    default:
        return false;
    }
}

// ---------------------------------------------------------------- T_MeterValue_XDR

void T_MeterValue_XDR::SetGood(const TXDR_Variant& pSrc)
{
    Value = pSrc;
    T_MeterValueBase::SetGood();
}

void T_MeterValue_XDR::SetGood(const T_MeterValue_XDR& pSrc)
{
    // Only the XDR data is taken; this value is marked good whatever the status of pSrc.
    SetGood(pSrc.Value);
}

void T_MeterValue_XDR::VM_Clear()
{
    Value.Reset();
}

void T_MeterValue_XDR::VM_Assign(const T_MeterValueBase& pSrc)
{
    if (const auto* src = SourceAs<T_MeterValue_XDR>(pSrc))
        Value = src->Value;
}

UnicodeString T_MeterValue_XDR::VM_GetFrStr_Value() const
{
    const uint64_t obis = SourceCosemObject.Obis.IntVal;
    unsigned a = 0;
    unsigned b = 0;
    // For the period-pair object, a structure of two UInt8 values such as 7 and 22 shows as "7 -
    // 22".
    if (obis == C_Obis_PeriodPair && ReadU8Pair(Value.Cur.get(), a, b))
        return std::to_wstring(a) + L" - " + std::to_wstring(b);
    // For the day-periods object, an array of exactly two such structures shows morning and
    // evening ranges. Any other shape falls through to the checks below.
    if (obis == C_Obis_DayPeriods && Value.GetTag() == ZRC_XDRT_Array) {
        const auto& items = Value.Array()->Items;
        unsigned c = 0;
        unsigned d = 0;
        if (items.size() == 2 && ReadU8Pair(items[0].get(), a, b) && ReadU8Pair(items[1].get(), c, d))
            return L"Утро: " + std::to_wstring(a) + L" - " + std::to_wstring(b) + L", Вечер: " +
                   std::to_wstring(c) + L" - " + std::to_wstring(d);
    }
    TDateTime when;
    // For a listed date-time object, a 12-byte octet string that decodes shows as a date.
    if (IsDateTimeObis(obis) && Value.OctetString() != nullptr &&
        DecodeDateTimeOctets(*Value.OctetString()->GetRAW(), when))
        return when.GetFrStr_DateTime();
    // Everything else uses the generic text of the XDR value.
    return Value.GetFrStr_Value();
}

bool T_MeterValue_XDR::VM_ParseFromResult(TError&, T_DLMS_DataResult& pResult)
{
    // Any data is accepted as it is: this never fails and pErr is not used.
    SetGood(pResult.Data);
    return true;
}

} // namespace Korvel::Elmeter
