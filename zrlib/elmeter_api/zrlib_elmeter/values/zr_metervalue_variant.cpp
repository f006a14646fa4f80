/*
 * Keeps one meter value of any kind behind Cur, created by tag through CreateOfKind, and lets it
 * be read, replaced and copied without the caller knowing its type. NewHeld builds a value and
 * gives it the holder's Object when the value names no source object of its own, and CopyHeld
 * builds one of the source's kind and assigns the source into it. Set_FromXDR picks a kind with
 * KindOfXDR and fills a fresh value with StoreXDR. The fresh value replaces the held one only once
 * it is filled, and InstallBad marks the result bad on failure. The GetAsAny readers give a
 * payload only from a good value, converting between the integer kinds.
 */
#include "values/zr_metervalue_variant.h"

#include <exception>
#include <limits>
#include <utility>

#include "values/zr_metervalue_misc.h"
#include "values/zr_metervalue_profile.h"
#include "values/zr_metervalue_push.h"

namespace Korvel::Elmeter {

using namespace Korvel::System;

namespace {

// Gives a default value for each listed tag, with Unknown handled as NULL; any other tag gives
// nullptr, which NewHeld and CopyHeld pass on unchanged.
std::unique_ptr<T_MeterValueBase> CreateOfKind(E_MeterValueTypeTag pTag)
{
    switch (pTag) {
    case C_MVT_Unknown:
    case C_MVT_NULL: return std::make_unique<T_MeterValue_NULL>();
    case C_MVT_DateTime: return std::make_unique<T_MeterValue_DateTime>();
    case C_MVT_SInt: return std::make_unique<T_MeterValue_SInt>();
    // Tag 3 is shared with the IP address held as a number; the plain number is the kind read.
    case C_MVT_UInt: return std::make_unique<T_MeterValue_UInt>();
    case C_MVT_Bool: return std::make_unique<T_MeterValue_Bool>();
    case C_MVT_String: return std::make_unique<T_MeterValue_String>();
    case C_MVT_Scaled: return std::make_unique<T_MeterValue_Scaled>();
    case C_MVT_BitString: return std::make_unique<T_MeterValue_BitString>();
    case C_MVT_Obis: return std::make_unique<T_MeterValue_Obis>();
    case C_MVT_WareVer: return std::make_unique<T_MeterValue_WareVersion>();
    case C_MVT_OctetString: return std::make_unique<T_MeterValue_OctetString>();
    case C_MVT_Calendar: return std::make_unique<T_MeterValue_Calendar>();
    case C_MVT_SpecialDays: return std::make_unique<T_MeterValue_SpecialDays>();
    case C_MVT_ProfileColumns: return std::make_unique<T_MeterValue_ProfileColumns>();
    case C_MVT_ProfileRows: return std::make_unique<T_MeterValue_ProfileRows>();
    case C_MVT_CaptObject: return std::make_unique<T_MeterValue_CaptObject>();
    case C_MVT_XDR: return std::make_unique<T_MeterValue_XDR>();
    case C_MVT_PushSettings: return std::make_unique<T_MeterValue_PushSettings>();
    case C_MVT_HDLCSetup: return std::make_unique<T_MeterValue_HDLCSetup>();
    case C_MVT_Limiter: return std::make_unique<T_MeterValue_Limiter>();
    case C_MVT_Relay: return std::make_unique<T_MeterValue_Relay>();
    default: return nullptr;
    }
}

// The kind an A-XDR value is stored as; false for a tag the holder leaves alone.
bool KindOfXDR(E_XDRTag pTag, E_MeterValueTypeTag& pKind)
{
    // Arrays, structures, octet strings, compact arrays and None are kept whole as raw XDR, enums
    // join the signed integers, and floats and BCD become a Scaled value with no scaler. For
    // example, UInt16 gives C_MVT_UInt and Date gives C_MVT_DateTime.
    switch (pTag) {
    case ZRC_XDRT_NULL: pKind = C_MVT_NULL; return true;
    case ZRC_XDRT_Array:
    case ZRC_XDRT_Structure:
    case ZRC_XDRT_OctetString:
    case ZRC_XDRT_CompactArray:
    case ZRC_XDRT_None: pKind = C_MVT_XDR; return true;
    case ZRC_XDRT_Bool: pKind = C_MVT_Bool; return true;
    case ZRC_XDRT_BitString: pKind = C_MVT_BitString; return true;
    case ZRC_XDRT_Int32:
    case ZRC_XDRT_Int8:
    case ZRC_XDRT_Int16:
    case ZRC_XDRT_Int64:
    case ZRC_XDRT_Enum: pKind = C_MVT_SInt; return true;
    case ZRC_XDRT_UInt32:
    case ZRC_XDRT_UInt8:
    case ZRC_XDRT_UInt16:
    case ZRC_XDRT_UInt64: pKind = C_MVT_UInt; return true;
    case ZRC_XDRT_Float:
    case ZRC_XDRT_BCD:
    case ZRC_XDRT_Float32:
    case ZRC_XDRT_Float64: pKind = C_MVT_Scaled; return true;
    case ZRC_XDRT_VisibleString:
    case ZRC_XDRT_UTF8: pKind = C_MVT_String; return true;
    case ZRC_XDRT_TimeOld:
    case ZRC_XDRT_DateTime:
    case ZRC_XDRT_Date:
    case ZRC_XDRT_Time: pKind = C_MVT_DateTime; return true;
    default: return false;
    }
}

// Lets GetAsAny_Int send a raw unsigned XDR through the unsigned reader, so a UInt64 above
// INT64_MAX is refused rather than read as signed.
bool IsUnsignedXDR(E_XDRTag pTag)
{
    return pTag == ZRC_XDRT_UInt8 || pTag == ZRC_XDRT_UInt16 || pTag == ZRC_XDRT_UInt32 || pTag == ZRC_XDRT_UInt64;
}

// An unsigned number above INT64_MAX has no signed form: refused rather than wrapped to a negative one.
bool UnsignedToSigned(uint64_t pValue, int64_t& pRes)
{
    // For example, 2^63 - 1 passes unchanged, while 2^63 fails and leaves pRes untouched.
    if (pValue > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
        return false;
    pRes = static_cast<int64_t>(pValue);
    return true;
}

} // namespace

// A default holder owns a NULL value rather than nothing.
T_MeterValue_Variant::T_MeterValue_Variant() : T_MeterValue_Variant(C_MVT_NULL) {}

T_MeterValue_Variant::T_MeterValue_Variant(E_MeterValueTypeTag pTag) : Cur(NewHeld(pTag)) {}

// The copy is a new value of the source's kind with the source's contents assigned into it; the
// two holders never share a value.
T_MeterValue_Variant::T_MeterValue_Variant(const T_MeterValue_Variant& pSrc) : Cur(CopyHeld(pSrc)) {}

T_MeterValue_Variant& T_MeterValue_Variant::operator=(const T_MeterValue_Variant& pSrc)
{
    // Built before the old value goes, so assigning a holder to itself keeps its value.
    Cur = CopyHeld(pSrc);
    return *this;
}

// The source keeps a null Cur afterwards, which Get_Tag reports as C_MVT_NULL.
T_MeterValue_Variant::T_MeterValue_Variant(T_MeterValue_Variant&& pSrc) noexcept : Cur(std::move(pSrc.Cur)) {}

T_MeterValue_Variant::~T_MeterValue_Variant() = default;

std::unique_ptr<T_MeterValueBase> T_MeterValue_Variant::NewHeld(E_MeterValueTypeTag pTag) const
{
    std::unique_ptr<T_MeterValueBase> value = CreateOfKind(pTag);
    // The holder's object is given only to a value that names none, so a value that already has a
    // source object keeps it.
    if (value && value->SourceCosemObject.IsEmpty() && !Object.IsEmpty())
        value->SourceCosemObject = Object;
    return value;
}

std::unique_ptr<T_MeterValueBase> T_MeterValue_Variant::CopyHeld(const T_MeterValue_Variant& pSrc) const
{
    // A moved-from source reads as C_MVT_NULL, so its copy is a NULL value. A kind with no factory
    // gives nullptr, and Assign is skipped.
    std::unique_ptr<T_MeterValueBase> value = NewHeld(pSrc.Get_Tag());
    if (value)
        value->Assign(pSrc.Cur.get());
    return value;
}

E_MeterValueTypeTag T_MeterValue_Variant::Get_Tag() const
{
    return Cur ? Cur->GetTypeTag() : C_MVT_NULL;
}

void T_MeterValue_Variant::Set_Tag(E_MeterValueTypeTag pTag)
{
    // Changing the tag drops the held contents and leaves a default value of the new kind.
    Cur = NewHeld(pTag);
}

// The new value is filled before it replaces the held one: the source may live inside the held value.
bool T_MeterValue_Variant::Set_Scaled(bool pRet, TError& pErr, double pRawVal, const T_DLMS_Scaler& pScaler)
{
    // Declared outside the try so that the catch can still hand the half-built value to
    // InstallBad.
    std::unique_ptr<T_MeterValueBase> fresh;
    try {
        fresh = NewHeld(C_MVT_Scaled);
        T_MeterValue_Scaled& value = dynamic_cast<T_MeterValue_Scaled&>(*fresh);
        // With pRet false the holder ends with a Scaled value that is bad and carries pErr, rather
        // than keeping the old value.
        if (pRet) {
            value.Scaler = pScaler;
            value.SetGoodRaw(pRawVal);
        } else {
            value.SetBad(pErr);
        }
        Cur = std::move(fresh);
        // False whenever pRet was false, so the result mirrors what was installed.
        return Cur->IsGood();
    } catch (const std::exception& e) {
        pErr.Set_Exception(e, L"T_MeterValue_Variant::Set_ScaledGood");
        InstallBad(pErr, std::move(fresh));
        return false;
    }
}

bool T_MeterValue_Variant::Set_FromXDR(TError& pErr, const TXDR_Variant& pXDR)
{
    std::unique_ptr<T_MeterValueBase> fresh;
    try {
        E_MeterValueTypeTag kind = C_MVT_NULL;
        // A tag that KindOfXDR does not map leaves the held value as it is and counts as success.
        if (!KindOfXDR(pXDR.GetTag(), kind))
            return true;
        fresh = NewHeld(kind);
        // When StoreXDR refuses, control falls through to InstallBad with the fresh value, so the
        // holder ends bad but of the new kind.
        if (StoreXDR(pErr, pXDR, *fresh)) {
            Cur = std::move(fresh);
            return true;
        }
    } catch (const std::exception& e) {
        pErr.Set_Exception(e, L"T_MeterValue_Variant::Set_FromXDR");
    }
    InstallBad(pErr, std::move(fresh));
    return false;
}

void T_MeterValue_Variant::InstallBad(const TError& pErr, std::unique_ptr<T_MeterValueBase> pFresh)
{
    // Without a new value the old one is marked: a failed store never leaves a stale good value.
    if (pFresh)
        Cur = std::move(pFresh);
    // Cur is null only after a move; then there is nothing to mark.
    if (Cur)
        Cur->SetBad(pErr);
}

// pDst is fresh and of the kind KindOfXDR chose for pXDR's tag.
bool T_MeterValue_Variant::StoreXDR(TError& pErr, const TXDR_Variant& pXDR, T_MeterValueBase& pDst)
{
    // The NULL kind reaches the default case and needs no payload, so it succeeds as created.
    switch (pDst.GetTypeTag()) {
    case C_MVT_XDR: dynamic_cast<T_MeterValue_XDR&>(pDst).SetGood(pXDR); return true;
    // A bit string is copied bit for bit in A-XDR order and needs no conversion, unlike the
    // numeric cases below.
    case C_MVT_BitString: dynamic_cast<T_MeterValue_BitString&>(pDst).SetGood(pXDR.BitString()->Value); return true;
    case C_MVT_Bool: {
        bool value = false;
        if (!pXDR.GetAsBool(pErr, value))
            return false;
        dynamic_cast<T_MeterValue_Bool&>(pDst).SetGood(value);
        return true;
    }
    case C_MVT_SInt: {
        int64_t value = 0;
        if (!pXDR.GetAsAnySInt(pErr, value))
            return false;
        dynamic_cast<T_MeterValue_SInt&>(pDst).SetGood(value);
        return true;
    }
    case C_MVT_UInt: {
        uint64_t value = 0;
        if (!pXDR.GetAsAnyUInt(pErr, value))
            return false;
        dynamic_cast<T_MeterValue_UInt&>(pDst).SetGood(value);
        return true;
    }
    case C_MVT_Scaled: {
        // A number that came without a scaler is physical already: unit and scaler stay 0.
        double value = 0;
        if (!pXDR.GetAsAnyFloat(pErr, value))
            return false;
        dynamic_cast<T_MeterValue_Scaled&>(pDst).SetGood(value);
        return true;
    }
    case C_MVT_String: {
        UnicodeString value;
        if (!pXDR.GetAsAnyString(pErr, value))
            return false;
        dynamic_cast<T_MeterValue_String&>(pDst).SetGood(value);
        return true;
    }
    case C_MVT_DateTime: {
        TDateTime value;
        if (!pXDR.GetAsAnyDateTime(pErr, value, false))
            return false;
        dynamic_cast<T_MeterValue_DateTime&>(pDst).SetGood(value);
        return true;
    }
    default: return true;
    }
}

// Only a good value has a payload to give: a failed read never reads back as a number or a date.
bool T_MeterValue_Variant::GetAsAny_DateTime(TDateTime& pResult) const
{
    // Both the empty holder and a bad value answer false here, before any kind is looked at.
    if (!Cur || !Cur->IsGood())
        return false;
    if (const T_MeterValue_DateTime* value = Get_DateTime()) {
        pResult = value->Value;
        return true;
    }
    if (const T_MeterValue_XDR* value = Get_XDR()) {
        // The conversion error is only local: a raw XDR value that is not a date gives false and
        // nothing more.
        TError err;
        return value->Value.GetAsAnyDateTime(err, pResult, false);
    }
    return false;
}

bool T_MeterValue_Variant::GetAsAny_Int(int64_t& pRes) const
{
    if (!Cur || !Cur->IsGood())
        return false;
    // Scratch error for the conversions below; their failures surface only as a false result.
    TError err;
    if (const T_MeterValue_SInt* value = Get_SInt()) {
        pRes = value->Value;
        return true;
    }
    if (const T_MeterValue_UInt* value = Get_UInt())
        return UnsignedToSigned(value->Value, pRes);
    // A Scaled value gives its raw integer, not the physical number: 12.5 with scaler -1 gives
    // 125, and a raw number outside int64 fails.
    if (const T_MeterValue_Scaled* value = Get_Scaled())
        return value->GetRAWInt(err, pRes);
    if (const T_MeterValue_XDR* value = Get_XDR()) {
        const TXDR_Variant& xdr = value->Value;
        // Every tag that is not unsigned, floats and strings included, is left to the signed
        // reader to convert or refuse.
        if (!IsUnsignedXDR(xdr.GetTag()))
            return xdr.GetAsAnySInt(err, pRes);
        uint64_t unsignedValue = 0;
        return xdr.GetAsAnyUInt(err, unsignedValue) && UnsignedToSigned(unsignedValue, pRes);
    }
    return false;
}

} // namespace Korvel::Elmeter
