/*
 * ZRS_Variant owns at most one ZRS element through Cur, made by tag with ZRS_CreateInstance, and
 * passes encoding, parsing, copying and file load or save on to that element. Parse, Assign and
 * LoadFromFile clear Cur first and install a new element only once it has fully succeeded, so
 * after a failure the variant is empty. The typed accessors check the current tag before their
 * dynamic_cast and return null on a mismatch. The free helpers count elements recursively, read
 * fields of tagged structures by field tag with fallback defaults, and write integer and octet
 * fields, creating missing ones.
 */
#include "zr_zrs.h"

namespace Korvel::System {

namespace {

// Both bounds are inclusive.
bool IsMessageTag(unsigned pTag) { return pTag >= C_ZRSTAG_FirstMessage && pTag <= C_ZRSTAG_LastMessage; }

} // namespace

// ================= ZRS_Variant =================

E_ZRSTags ZRS_Variant::GetCurTag() const { return Cur ? Cur->GetTag() : C_ZRSTAG_NULL; }

// The previous element is dropped even when creation fails, leaving Cur null; the code treats a
// null result as an unknown tag. The returned pointer stays owned by the variant.
ZRS_Base* ZRS_Variant::SetCurTag(E_ZRSTags pTag)
{
    Cur = ZRS_CreateInstance(pTag);
    return Cur.get();
}

// With an empty variant the current tag is C_ZRSTAG_NULL, so asking for that tag still yields
// null.
ZRS_Base* ZRS_Variant::GetByTag(E_ZRSTags pTag) const { return GetCurTag() == pTag ? Cur.get() : nullptr; }

ZRS_ArrayBase* ZRS_Variant::ArrayBase() const
{
    const E_ZRSTags tag = GetCurTag();
    // Only the three array tags qualify; the cast can still yield null if the element's class does
    // not derive from ZRS_ArrayBase.
    if (tag != C_ZRSTAG_Array8 && tag != C_ZRSTAG_Array16 && tag != C_ZRSTAG_Array32) return nullptr;
    return dynamic_cast<ZRS_ArrayBase*>(Cur.get());
}

ZRS_StructureContext* ZRS_Variant::StructureContext() const
{
    return dynamic_cast<ZRS_StructureContext*>(GetByTag(C_ZRSTAG_StructureContext));
}

ZRS_TagStruct8* ZRS_Variant::TagStruct8(bool pWithKorvel) const
{
    const E_ZRSTags tag = GetCurTag();
    // pWithKorvel widens the accepted tags from the plain tagged structure to the whole inclusive
    // message range.
    if (tag != C_ZRSTAG_TaggedStructure8 && !(pWithKorvel && IsMessageTag(tag))) return nullptr;
    return dynamic_cast<ZRS_TagStruct8*>(Cur.get());
}

ZRS_TagStruct8* ZRS_Variant::SetTag_TagStruct8()
{
    // Replaces whatever element was held with a fresh, empty tagged structure.
    return dynamic_cast<ZRS_TagStruct8*>(SetCurTag(C_ZRSTAG_TaggedStructure8));
}

// Yields the element only when its tag equals pTag and its class derives from ZRS_TagStruct8.
ZRS_TagStruct8* ZRS_Variant::pvMessage(E_ZRSTags pTag) const { return dynamic_cast<ZRS_TagStruct8*>(GetByTag(pTag)); }

bool ZRS_Variant::Encode(TError& pErr, TSmartBuffer& pBuffer)
{
    try {
        if (!Cur) {
            // An empty variant is an error rather than an empty output.
            pErr.Set_NoData(L"Нет данных для кодирования", L"ZRS_Variant::Encode");
            return false;
        }
        // Encoding passes true here, while parsing passes false after the variant has consumed the
        // tag byte itself.
        return Cur->Encode(pErr, pBuffer, true);
    } catch (const std::exception& e) {
        pErr.Set_Exception(e, L"ZRS_Variant::Encode");
        return false;
    }
}

bool ZRS_Variant::pvParse(TError& pErr, TSmartBuffer& pBuffer)
{
    // At least one byte must remain for the tag.
    if (!pBuffer.CheckLeft(pErr, 1, L"ZRS_Variant::Parse")) return false;
    const unsigned char tag = pBuffer.Get_Byte();
    if (SetCurTag(static_cast<E_ZRSTags>(tag)) == nullptr) {
        // The error text carries the rejected tag in decimal.
        pErr.Set_Parse(L"Неизвестный тэг типа данных ZRS: " + Str_ConvertToString(static_cast<int>(tag)), L"");
        return false;
    }
    return Cur->Parse(pErr, pBuffer, false);
}

bool ZRS_Variant::Parse(TError& pErr, TSmartBuffer& pBuffer)
{
    Cur.reset();
    // Saved so a failed parse can rewind the buffer to this index.
    const unsigned int start = pBuffer.GetIndex();
    bool ok = false;
    try {
        // An exception leaves ok false and is recorded in pErr, so it takes the same cleanup path
        // as a reported failure.
        ok = pvParse(pErr, pBuffer);
    } catch (const std::exception& e) {
        pErr.Set_Exception(e, L"ZRS_Variant::Parse");
    }
    if (!ok) {
        // No partial tree, and the index back where it was, so a stream reader can append and retry.
        Cur.reset();
        pBuffer.SetIndex(start);
    }
    return ok;
}

bool ZRS_Variant::Assign(TError& pErr, ZRS_Base& pSrc)
{
    // Cleared before copying, so any failure below leaves the variant empty.
    Cur.reset();
    try {
        // The copy is a new instance of the source's tag, filled by that element's own Assign; Cur
        // takes it only after Assign succeeds.
        ZRS_BasePtr copy = ZRS_CreateInstance(pSrc.GetTag());
        if (!copy) {
            pErr.Set(C_ERC_CreateObject, L"ZRS_Variant::Assign",
                     L"Tag=" + Str_ConvertToString(static_cast<int>(pSrc.GetTag())));
            return false;
        }
        if (!copy->Assign(pErr, pSrc)) return false;
        Cur = std::move(copy);
        return true;
    } catch (const std::exception& e) {
        pErr.Set_Exception(e, L"ZRS_Variant::Assign");
        return false;
    }
}

bool ZRS_Variant::LoadFromFile(TError& pErr, const std::wstring& pFileName)
{
    Cur.reset();
    try {
        TSmartBuffer buffer;
        if (!buffer.LoadFromFile(pErr, pFileName)) return false;
        // An empty file is a success that leaves the variant empty.
        if (buffer.GetSize() == 0) return true;
        // The first byte is the root tag, read the same way pvParse reads it.
        const auto tag = static_cast<E_ZRSTags>(buffer.Get_Byte());
        ZRS_BasePtr root = ZRS_CreateInstance(tag);
        if (!root) {
            pErr.Set_DataFormat(L"Неправильный формат файла", pFileName);
            return false;
        }
        // Bytes after the element are ignored.
        if (!root->Parse(pErr, buffer, false)) return false;
        Cur = std::move(root);
        return true;
    } catch (const std::exception& e) {
        pErr.Set_Exception(e, L"ZRS_Variant::LoadFromFile");
        return false;
    }
}

bool ZRS_Variant::SaveToFile(TError& pErr, const std::wstring& pFileName)
{
    try {
        TSmartBuffer buffer;
        // An empty variant fails here with the no-data error and no file is written.
        if (!Encode(pErr, buffer)) return false;
        return buffer.SaveToFile(pErr, pFileName);
    } catch (const std::exception& e) {
        pErr.Set_Exception(e, L"ZRS_Variant::SaveToFile");
        return false;
    }
}

// An empty variant gives an empty string.
UnicodeString ZRS_Variant::GetFrStr_Value() const { return Cur ? Cur->GetFrStr_Value() : UnicodeString(); }

// An empty variant counts 0.
unsigned ZRS_Variant::GetTotalCount() const { return ZRS_GetItemsCount(Cur.get()); }

// ================= free helpers =================

namespace {

bool CountsAsScalar(unsigned pTag)
{
    // The listed raw tag values and C_ZRSTAG_Numeric18 each count as one item.
    return pTag == 0 || (pTag >= 3 && pTag <= 10) || (pTag >= 12 && pTag <= 18) || (pTag >= 20 && pTag <= 29) ||
           pTag == C_ZRSTAG_Numeric18;
}

// Containers whose elements are counted; an unnamed message counts nothing.
bool CountsAsContainer(unsigned pTag)
{
    switch (pTag) {
    case C_ZRSTAG_Array8:
    case C_ZRSTAG_Array16:
    case C_ZRSTAG_Array32:
    case C_ZRSTAG_Structure8:
    case C_ZRSTAG_Sequence:
    case C_ZRSTAG_StructureContext:
    case C_ZRSTAG_TaggedStructure8:
    case C_ZRSTAG_ZRMeterCmd:
    case C_ZRSTAG_Ovra4Request:
    case C_ZRSTAG_Ovra4Response:
    case C_ZRSTAG_MeterData:
    case C_ZRSTAG_ActConnInfo:
    case C_ZRSTAG_PollerCmd: return true;
    // Besides the listed tags, the inclusive range C_ZRSTAG_Hello to C_ZRSTAG_Result also counts
    // as containers.
    default: return pTag >= C_ZRSTAG_Hello && pTag <= C_ZRSTAG_Result;
    }
}

} // namespace

unsigned ZRS_GetItemsCount(ZRS_Base* pObj)
{
    if (pObj == nullptr) return 0;
    const unsigned tag = pObj->GetTag();
    // The scalar test comes first, so a tag in both sets counts 1.
    if (CountsAsScalar(tag)) return 1;
    // Tags in neither set, and null, count 0, together with anything below them.
    if (!CountsAsContainer(tag)) return 0;
    std::vector<ZRS_Base*> items;
    pObj->VM_GetSubItems(items);
    // The container counts itself plus everything nested: an array holding two scalars gives 1 + 1
    // + 1 = 3.
    unsigned total = 1;
    for (ZRS_Base* item : items) total += ZRS_GetItemsCount(item);
    return total;
}

ZRS_Base* ZRS_GetFieldOnTag_AsBase(ZRS_TagStructBase* pS, int pFieldTag, E_ZRSTags pTagNeeded)
{
    if (pS == nullptr) return nullptr;
    ZRS_Base* item = pS->GetItemOnFieldTag(static_cast<unsigned>(pFieldTag));
    if (item == nullptr) return nullptr;
    // C_ZRSTAG_Unknown works as a wildcard; any other pTagNeeded must match the field's tag
    // exactly.
    return pTagNeeded == C_ZRSTAG_Unknown || item->GetTag() == pTagNeeded ? item : nullptr;
}

UnicodeString ZRS_GetFieldOnTag_AsStr(ZRS_TagStructBase* pS, int pFieldTag, const UnicodeString& pDefaultValue)
{
    UnicodeString result;
    // The field is taken with any tag and the conversion decides; when the field is absent the
    // converter receives null, and pDefaultValue is returned whenever it reports false.
    return ZRS_ConvertToWStr(ZRS_GetFieldOnTag_AsBase(pS, pFieldTag, C_ZRSTAG_Unknown), result) ? result
                                                                                               : pDefaultValue;
}

unsigned long long ZRS_GetFieldOnTag_AsUInt(ZRS_TagStructBase* pS, int pFieldTag, unsigned long long pDefaultValue)
{
    unsigned long long result = 0;
    // Same pattern as the string reader: pDefaultValue is returned unless the conversion reports
    // success.
    return ZRS_ConvertToUInt(ZRS_GetFieldOnTag_AsBase(pS, pFieldTag, C_ZRSTAG_Unknown), result) ? result
                                                                                               : pDefaultValue;
}

long long ZRS_GetFieldOnTag_AsSInt(ZRS_TagStructBase* pS, int pFieldTag, long long pDefaultValue)
{
    long long result = 0;
    // Same pattern as the string reader: pDefaultValue is returned unless the conversion reports
    // success.
    return ZRS_ConvertToSInt(ZRS_GetFieldOnTag_AsBase(pS, pFieldTag, C_ZRSTAG_Unknown), result) ? result
                                                                                               : pDefaultValue;
}

bool ZRS_GetFieldOnTag_AsOS(ZRS_TagStructBase* pS, int pFieldTag, TSmartBuffer& pResult)
{
    ZRS_Base* item = ZRS_GetFieldOnTag_AsBase(pS, pFieldTag, C_ZRSTAG_Unknown);
    if (item == nullptr) return false;
    const E_ZRSTags tag = item->GetTag();
    // Only the three octet string widths are accepted; other field types return false and leave
    // pResult untouched.
    if (tag != C_ZRSTAG_OctetString8 && tag != C_ZRSTAG_OctetString16 && tag != C_ZRSTAG_OctetString32) return false;
    const auto* octets = dynamic_cast<ZRS_OctetStringBase*>(item);
    if (octets == nullptr) return false;
    // The octets reach pResult through Put_Buffer.
    pResult.Put_Buffer(octets->Value, false);
    return true;
}

ZRS_Base* ZRS_GetOrCreateField(ZRS_TagStructBase* pStruct, unsigned pFieldTag, E_ZRSTags pTag)
{
    if (pStruct == nullptr) return nullptr;
    ZRS_Base* item = pStruct->GetItemOnFieldTag(pFieldTag);
    // A missing field is added with the requested tag.
    if (item == nullptr) return pStruct->AddNewItem(pFieldTag, pTag);
    // An existing field of another type is not replaced, and the call yields null.
    return item->GetTag() == pTag ? item : nullptr;
}

namespace {

bool SetUnsignedField(ZRS_TagStructBase* pStruct, unsigned pFieldTag, E_ZRSTags pTag, uint64_t pValue)
{
    // Fails when the field cannot be created, already holds another tag, or is not a ZRS_IntBase.
    auto* field = dynamic_cast<ZRS_IntBase*>(ZRS_GetOrCreateField(pStruct, pFieldTag, pTag));
    if (field == nullptr) return false;
    // The value is stored in the unsigned member of Val with no range check.
    field->Val.Unsigned = pValue;
    return true;
}

bool SetSignedField(ZRS_TagStructBase* pStruct, unsigned pFieldTag, E_ZRSTags pTag, int64_t pValue)
{
    auto* field = dynamic_cast<ZRS_IntBase*>(ZRS_GetOrCreateField(pStruct, pFieldTag, pTag));
    if (field == nullptr) return false;
    // The narrower argument types are sign-extended on conversion, so SInt8 -1 is stored as int64
    // -1.
    field->Val.Signed = pValue;
    return true;
}

bool SetOctetField(ZRS_TagStructBase* pStruct, unsigned pFieldTag, E_ZRSTags pTag, const TByteVector& pValue)
{
    auto* field = dynamic_cast<ZRS_OctetStringBase*>(ZRS_GetOrCreateField(pStruct, pFieldTag, pTag));
    if (field == nullptr) return false;
    // The held octets are replaced by a copy of pValue.
    field->Value = pValue;
    return true;
}

} // namespace

bool ZRS_SetFieldValue_Enum8(ZRS_TagStructBase* pStruct, unsigned pFieldTag, unsigned Value)
{
    // Only the low byte survives: 0x1234 is stored as 0x34.
    return SetUnsignedField(pStruct, pFieldTag, C_ZRSTAG_Enum8, Value & 0xFF);
}

bool ZRS_SetFieldValue_OS8(ZRS_TagStructBase* pStruct, unsigned pFieldTag, const std::string& pValue)
{
    // Each char of the string becomes one octet; no terminator is added.
    return SetOctetField(pStruct, pFieldTag, C_ZRSTAG_OctetString8, TByteVector(pValue.begin(), pValue.end()));
}

bool ZRS_SetFieldValue_OS8(ZRS_TagStructBase* pStruct, unsigned pFieldTag, const TByteVector& pValue)
{
    return SetOctetField(pStruct, pFieldTag, C_ZRSTAG_OctetString8, pValue);
}

bool ZRS_SetFieldValue_OS16(ZRS_TagStructBase* pStruct, unsigned pFieldTag, const TByteVector& pValue)
{
    return SetOctetField(pStruct, pFieldTag, C_ZRSTAG_OctetString16, pValue);
}

bool ZRS_SetFieldValue_OS32(ZRS_TagStructBase* pStruct, unsigned pFieldTag, const TByteVector& pValue)
{
    return SetOctetField(pStruct, pFieldTag, C_ZRSTAG_OctetString32, pValue);
}

bool ZRS_SetFieldValue_UInt8(ZRS_TagStructBase* pStruct, unsigned pFieldTag, unsigned char pValue)
{
    return SetUnsignedField(pStruct, pFieldTag, C_ZRSTAG_UInt8, pValue);
}

bool ZRS_SetFieldValue_UInt16(ZRS_TagStructBase* pStruct, unsigned pFieldTag, unsigned short pValue)
{
    return SetUnsignedField(pStruct, pFieldTag, C_ZRSTAG_UInt16, pValue);
}

bool ZRS_SetFieldValue_UInt32(ZRS_TagStructBase* pStruct, unsigned pFieldTag, unsigned pValue)
{
    return SetUnsignedField(pStruct, pFieldTag, C_ZRSTAG_UInt32, pValue);
}

bool ZRS_SetFieldValue_UInt64(ZRS_TagStructBase* pStruct, unsigned pFieldTag, unsigned long long pValue)
{
    return SetUnsignedField(pStruct, pFieldTag, C_ZRSTAG_UInt64, pValue);
}

bool ZRS_SetFieldValue_SInt8(ZRS_TagStructBase* pStruct, unsigned pFieldTag, signed char pValue)
{
    return SetSignedField(pStruct, pFieldTag, C_ZRSTAG_SInt8, pValue);
}

bool ZRS_SetFieldValue_SInt16(ZRS_TagStructBase* pStruct, unsigned pFieldTag, short pValue)
{
    return SetSignedField(pStruct, pFieldTag, C_ZRSTAG_SInt16, pValue);
}

bool ZRS_SetFieldValue_SInt32(ZRS_TagStructBase* pStruct, unsigned pFieldTag, int pValue)
{
    return SetSignedField(pStruct, pFieldTag, C_ZRSTAG_SInt32, pValue);
}

bool ZRS_SetFieldValue_SInt64(ZRS_TagStructBase* pStruct, unsigned pFieldTag, long long pValue)
{
    return SetSignedField(pStruct, pFieldTag, C_ZRSTAG_SInt64, pValue);
}

} // namespace Korvel::System
