/*
 * Implements the tagged value. The tag decides which union member is live. For the date-time,
 * text, byte-string and A-XDR value tags, that member is a heap object the variant owns. SetTag is
 * the one place such objects are made and Reset the one place they are freed. Copies and setters
 * go through SetTag, while the move operations hand the pointer over and leave the source NULL.
 * GetFrStr and GetFrStr_TagName turn the current tag and value into display text.
 */
#include "zr_variant.h"

#include <utility>

namespace Korvel::System {

namespace {

// Shown for the NULL tag, and in place of a missing object or element pointer.
constexpr wchar_t C_NullText[] = L"<NULL>";
// Shown in place of the unprintable bytes of a byte string that is otherwise text.
constexpr wchar_t C_Bullet = 0x2022;

} // namespace

// The member defaults start this variant as Tag_NULL, so the assignment makes a fresh owned object
// of the source's tag and frees nothing.
TVariant::TVariant(const TVariant& pSrc)
{
    *this = pSrc;
}

TVariant::TVariant(TVariant&& pSrc) noexcept
    : DoublePrecision(pSrc.DoublePrecision), Value(pSrc.Value), Details(std::move(pSrc.Details)), pvTag(pSrc.pvTag)
{
    // The source gives up its tag and pointer, so its destructor's Reset frees nothing the new
    // variant now owns.
    pSrc.pvTag = Tag_NULL;
    pSrc.Value.UInt = 0;
}

TVariant& TVariant::operator=(const TVariant& pSrc)
{
    if (this == &pSrc)
        return *this;
    // SetTag makes an empty object of the source's tag, or keeps the current one when the tags
    // match, and the switch copies the content into it. Plain tags and the XDRBase reference copy
    // their eight bytes, so two variants then refer to the same element.
    SetTag(pSrc.pvTag);
    switch (pvTag) {
    case Tag_DT: *Value.DT = *pSrc.Value.DT; break;
    case Tag_AStr: *Value.AStr = *pSrc.Value.AStr; break;
    case Tag_WStr: *Value.WStr = *pSrc.Value.WStr; break;
    case Tag_XDRVariant: *Value.XDRVariant = *pSrc.Value.XDRVariant; break;
    case Tag_Bytes: *Value.Bytes = *pSrc.Value.Bytes; break;
    default: Value = pSrc.Value; break;
    }
    Details = pSrc.Details;
    DoublePrecision = pSrc.DoublePrecision;
    return *this;
}

TVariant& TVariant::operator=(TVariant&& pSrc) noexcept
{
    if (this != &pSrc) {
        // Our own object is freed first; the source is left NULL with a zero value, as after the
        // move constructor.
        Reset();
        pvTag = std::exchange(pSrc.pvTag, Tag_NULL);
        Value = pSrc.Value;
        pSrc.Value.UInt = 0;
        Details = std::move(pSrc.Details);
        DoublePrecision = pSrc.DoublePrecision;
    }
    return *this;
}

void TVariant::Reset() noexcept
{
    switch (pvTag) {
    case Tag_DT: delete Value.DT; break;
    case Tag_AStr: delete Value.AStr; break;
    case Tag_WStr: delete Value.WStr; break;
    case Tag_XDRVariant: delete Value.XDRVariant; break;
    case Tag_Bytes: delete Value.Bytes; break;
    // Plain tags own nothing and keep their bytes. An owned pointer is zeroed after the delete so
    // no freed address stays in the union.
    default: return;
    }
    Value.UInt = 0;
}

void TVariant::SetTag(E_Tag pTag)
{
    if (pTag == pvTag)
        return;
    Reset();
    // Marked NULL before the allocation, so a throwing new leaves an empty variant rather than an
    // owned tag with a freed pointer.
    pvTag = Tag_NULL;
    // The new object is owned by this variant from here on; Reset frees it by the tag.
    switch (pTag) {
    case Tag_DT: Value.DT = new TDateTime(); break;
    case Tag_AStr: Value.AStr = new AnsiString(); break;
    case Tag_WStr: Value.WStr = new UnicodeString(); break;
    case Tag_XDRVariant: Value.XDRVariant = new TXDR_Variant(); break;
    case Tag_Bytes: Value.Bytes = new TByteVector(); break;
    default: break;
    }
    pvTag = pTag;
}

void TVariant::Set_SInt(int64_t pValue)
{
    SetTag(Tag_SInt);
    Value.SInt = pValue;
}

void TVariant::Set_UInt(uint64_t pValue)
{
    SetTag(Tag_UInt);
    Value.UInt = pValue;
}

void TVariant::Set_Bool(bool pValue)
{
    SetTag(Tag_Bool);
    Value.Bool = pValue;
}

void TVariant::Set_Double(double pValue, int pDoublePrecision)
{
    SetTag(Tag_Double);
    Value.Double = pValue;
    // Kept beside the value for GetFrStr's formatting.
    DoublePrecision = pDoublePrecision;
}

void TVariant::Set_DT(const TDateTime& pValue)
{
    SetTag(Tag_DT);
    *Value.DT = pValue;
}

void TVariant::Set_AStr(const AnsiString& pValue)
{
    SetTag(Tag_AStr);
    *Value.AStr = pValue;
}

void TVariant::Set_WStr(const UnicodeString& pValue)
{
    SetTag(Tag_WStr);
    *Value.WStr = pValue;
}

void TVariant::Set_XDRVariant(const TXDR_Variant& pValue)
{
    SetTag(Tag_XDRVariant);
    *Value.XDRVariant = pValue;
}

void TVariant::Set_Bytes(const TByteVector& pValue)
{
    SetTag(Tag_Bytes);
    *Value.Bytes = pValue;
}

void TVariant::Set_XDRBase(TXDR_Base* pValue)
{
    SetTag(Tag_XDRBase);
    // Only the pointer is stored. SetTag makes no object for this tag, so Reset leaves the element
    // alone.
    Value.XDRBase = pValue;
}

UnicodeString TVariant::GetFrStr() const
{
    switch (pvTag) {
    case Tag_NULL: return C_NullText;
    case Tag_Unknown: return L"?";
    case Tag_SInt: return Str_ToString_SInt(Value.SInt);
    case Tag_UInt: return Str_ToString_UInt(Value.UInt);
    case Tag_Bool: return Value.Bool ? L"Да" : L"Нет";
    case Tag_Double: return Str_ConvertToString(Value.Double, DoublePrecision);
    case Tag_DT: return Value.DT != nullptr ? Value.DT->GetFrStr_DateTime() : C_NullText;
    case Tag_AStr: return Str_ConvertToString(*Value.AStr);
    case Tag_WStr: return *Value.WStr;
    case Tag_XDRVariant: return Value.XDRVariant != nullptr ? Value.XDRVariant->GetFrStr_Value() : C_NullText;
    case Tag_XDRBase: return Value.XDRBase != nullptr ? Value.XDRBase->GetFrStr_Value() : C_NullText;
    case Tag_Bytes:
        // Bytes that pass the ASCII test are shown as text; anything else is shown as hex bytes
        // separated by spaces.
        if (Str_BytesIsAsciiString(*Value.Bytes))
            return Str_BytesToAscii(*Value.Bytes, C_Bullet);
        return Str_BytesToHex(*Value.Bytes, L' ');
    }
    // Reached only by a tag value outside the enumeration, and gives an empty string.
    return UnicodeString();
}

UnicodeString TVariant::GetFrStr_TagName() const
{
    switch (pvTag) {
    case Tag_NULL: return L"NULL";
    case Tag_Unknown: return L"Unknown";
    case Tag_SInt: return L"SINT";
    case Tag_UInt: return L"UINT";
    case Tag_Bool: return L"BOOL";
    case Tag_Double: return L"DOUBLE";
    case Tag_DT: return L"DATETIME";
    case Tag_AStr: return L"AnsiString";
    case Tag_WStr: return L"UnicodeString";
    case Tag_XDRVariant: return L"XDR_VARIANT";
    case Tag_XDRBase: return L"XDR_BASE";
    case Tag_Bytes: return L"Bytes (OctetString)";
    }
    return UnicodeString();
}

} // namespace Korvel::System
