/*
 * Builds, encodes and parses the ZRS container elements: arrays of one element kind, plain
 * structures, and structures whose fields are keyed by a one-byte field number. It also gives
 * typed get and set access to those numbered fields. ZRS_CreateInstance maps a tag to a fresh
 * element, and every parse makes its children through it. Encode and parse recurse through
 * EncodeChild and ParseChild with a depth that starts at 1, grows by one per level and is checked
 * against C_ZRS_MaxNestingDepth. A parse also passes one S_ZRS_ParseBudget down the whole tree, so
 * element counts are refused before anything is allocated, and children are merged into the object
 * only after all of them parsed, so a failed parse leaves Items as they were.
 */
#include <algorithm>
#include <iterator>
#include <type_traits>

#include "zr_limits.h"
#include "zr_zrs.h"
#include "zr_zrs_internal.h"

namespace Korvel::System {

using ZRS_Internal::NeedBytes;
using ZRS_Internal::UnsignedText;

namespace {

// Detail text for element errors, giving the element's position and its tag as a decimal number.
UnicodeString IndexAndTag(size_t pIndex, unsigned pTag)
{
    return L"ItemIndex = " + UnsignedText(pIndex) + L", Tag=" + Str_ConvertToString(static_cast<int>(pTag));
}

// Nesting past the cap: on parse it is malformed input, on encode a tree no reader would take.
bool DepthAllowed(TError& pErr, unsigned pDepth, const wchar_t* pMethod, bool pParse)
{
    // Depth equal to the cap still passes; with a cap of N, levels 1 through N are accepted and
    // level N+1 is refused.
    if (pDepth <= C_ZRS_MaxNestingDepth) return true;
    const UnicodeString details = L"Вложенность больше " + UnsignedText(C_ZRS_MaxNestingDepth);
    // The same excess gets a parse error for incoming bytes and a quantity error when encoding, so
    // callers can tell bad input from a tree they built too deep.
    if (pParse)
        pErr.Set_Parse(pMethod, details);
    else
        pErr.Set_MaxQuantity(pMethod, details);
    return false;
}

// pCount more elements, refused past the parse's limits before any of them is made.
bool TakeElements(TError& pErr, S_ZRS_ParseBudget& pBudget, uint64_t pCount, bool pArray)
{
    // pBudget is shared by every container of one parse, so Elements counts the elements of the
    // whole tree, not just this container.
    const S_ZRS_ParseLimits& limits = pBudget.Limits;
    // The per-array cap applies only when the caller says the count is an array length; structures
    // pass false and are held only by the total below.
    if (pArray && pCount > limits.MaxArrayCount) {
        pErr.Set_MaxQuantity(L"Массив длиннее допустимого", L"элементов " + UnsignedText(pCount) +
                                                                L", допустимо не более " +
                                                                UnsignedText(limits.MaxArrayCount));
        return false;
    }
    // Written as a subtraction so the check cannot overflow. The first test guarantees MaxElements
    // - pCount does not wrap. For example, with MaxElements 100, Elements 90 and pCount 20, 90 >
    // 80 refuses.
    if (pCount > limits.MaxElements || pBudget.Elements > limits.MaxElements - pCount) {
        // The total reported is a saturating sum, only for the message; in the example above it
        // reports 110.
        const uint64_t reached = pBudget.Elements > UINT64_MAX - pCount ? UINT64_MAX : pBudget.Elements + pCount;
        pErr.Set_MaxQuantity(L"Слишком много элементов в данных ZRS", L"элементов не менее " + UnsignedText(reached) +
                                                                        L", допустимо не более " +
                                                                        UnsignedText(limits.MaxElements));
        return false;
    }
    // The budget only grows on success, so a refused count leaves Elements unchanged.
    pBudget.Elements += pCount;
    return true;
}

// The budget of a parse that starts at a container's own VM_Parse: no limits.
S_ZRS_ParseBudget Unlimited()
{
    // The limits object is a function-local static built once and shared by every such call.
    static const S_ZRS_ParseLimits none;
    return S_ZRS_ParseBudget{none};
}

} // namespace

// ================= factory =================

ZRS_BasePtr ZRS_CreateInstance(E_ZRSTags pTag) noexcept
{
    // Every exception, including a failed allocation, is turned into nullptr, so the function
    // keeps its noexcept promise and callers see one failure signal.
    try {
        const unsigned tag = pTag;
        // Tags in the message range all map to a ZRS_TagStruct8 that keeps the given tag, so one
        // class serves every message kind.
        if (tag >= C_ZRSTAG_FirstMessage && tag <= C_ZRSTAG_LastMessage) return std::make_unique<ZRS_TagStruct8>(pTag);
        switch (pTag) {
        case C_ZRSTAG_Array8: return std::make_unique<ZRS_Array8>();
        case C_ZRSTAG_Structure8: return std::make_unique<ZRS_Structure8>();
        case C_ZRSTAG_Bool: return std::make_unique<ZRS_Bool>();
        case C_ZRSTAG_BitString: return std::make_unique<ZRS_BitString8>();
        case C_ZRSTAG_SInt32: return std::make_unique<ZRS_SInt32>();
        case C_ZRSTAG_UInt32: return std::make_unique<ZRS_UInt32>();
        case C_ZRSTAG_OctetString16: return std::make_unique<ZRS_OctetString16>();
        case C_ZRSTAG_OctetString32: return std::make_unique<ZRS_OctetString32>();
        case C_ZRSTAG_OctetString8: return std::make_unique<ZRS_OctetString8>();
        case C_ZRSTAG_VisibleString8: return std::make_unique<ZRS_VisibleString8>();
        case C_ZRSTAG_Array16: return std::make_unique<ZRS_Array16>();
        case C_ZRSTAG_UTF8Short: return std::make_unique<ZRS_UTF8Short>();
        case C_ZRSTAG_UTF8Long: return std::make_unique<ZRS_UTF8Long>();
        case C_ZRSTAG_Unicode16: return std::make_unique<ZRS_UTF16String>();
        case C_ZRSTAG_SInt8: return std::make_unique<ZRS_SInt8>();
        case C_ZRSTAG_SInt16: return std::make_unique<ZRS_SInt16>();
        case C_ZRSTAG_UInt8: return std::make_unique<ZRS_UInt8>();
        case C_ZRSTAG_UInt16: return std::make_unique<ZRS_UInt16>();
        case C_ZRSTAG_Sequence: return std::make_unique<ZRS_Sequence>();
        case C_ZRSTAG_SInt64: return std::make_unique<ZRS_SInt64>();
        case C_ZRSTAG_UInt64: return std::make_unique<ZRS_UInt64>();
        case C_ZRSTAG_Enum8: return std::make_unique<ZRS_Enum8>();
        case C_ZRSTAG_Float32: return std::make_unique<ZRS_Float32>();
        case C_ZRSTAG_Float64: return std::make_unique<ZRS_Float64>();
        case C_ZRSTAG_DateTime: return std::make_unique<ZRS_DateTime>();
        case C_ZRSTAG_Date: return std::make_unique<ZRS_Date>();
        case C_ZRSTAG_Time: return std::make_unique<ZRS_Time>();
        case C_ZRSTAG_GUID: return std::make_unique<ZRS_UUID>();
        case C_ZRSTAG_Header: return std::make_unique<ZRS_Header>();
        case C_ZRSTAG_StructureContext: return std::make_unique<ZRS_StructureContext>();
        case C_ZRSTAG_Array32: return std::make_unique<ZRS_Array32>();
        case C_ZRSTAG_TaggedStructure8: return std::make_unique<ZRS_TagStruct8>();
        case C_ZRSTAG_Numeric18: return std::make_unique<ZRS_Num18>();
        // An unknown tag yields nullptr, which the parsers report as an element they could not
        // create.
        default: return nullptr;
        }
    } catch (...) {
        return nullptr;
    }
}

// ================= arrays =================

bool ZRS_ArrayBase::VM_Encode(TError& pErr, TSmartBuffer& pBuffer) { return VM_EncodeAtDepth(pErr, pBuffer, 1); }

// The depth is 1 for a top-level encode and grows by one for each nested container.
bool ZRS_ArrayBase::VM_EncodeAtDepth(TError& pErr, TSmartBuffer& pBuffer, unsigned pDepth)
{
    const wchar_t* const method = L"ZRS_ArrayBase::VM_Encode";
    if (!DepthAllowed(pErr, pDepth, method, false)) return false;
    if (ItemsTag == C_ZRSTAG_Unknown) {
        pErr.Set_CoderFool(method, L"ItemsTag == C_ZRSTAG_Unknown");
        return false;
    }
    // 0 means Dimension is not one of the supported count widths, so no length field could be
    // written.
    const uint64_t maxCount = ZRS_Internal::MaxCountOfWidth(Dimension);
    if (maxCount == 0) {
        pErr.Set_CoderFool(method, L"");
        return false;
    }
    // The count must fit in Dimension bytes; for example, with a Dimension of 1 the count must fit
    // in one byte.
    if (Items.size() > maxCount) {
        pErr.Set_MaxQuantity(method, L"Count=" + UnsignedText(Items.size()) + L" > " + UnsignedText(maxCount));
        return false;
    }
    // The element tag is written once, so an element of another kind would be read back wrongly.
    for (size_t i = 0; i < Items.size(); ++i) {
        if (Items[i]->GetTag() != ItemsTag) {
            pErr.Set_CoderFool(method, IndexAndTag(i, Items[i]->GetTag()));
            return false;
        }
    }
    // Every check above runs before the first byte is put, so a refused array writes nothing. If a
    // child fails later, the bytes already put stay in the buffer.
    pBuffer.PutUInt64Size(Items.size(), Dimension, true);
    pBuffer.Put_Byte(ItemsTag);
    for (const auto& item : Items)
        if (!EncodeChild(pErr, *item, pBuffer, false, pDepth + 1)) return false;
    return true;
}

// Each top-level parse gets its own fresh budget; nested containers instead share their parent's
// budget through VM_ParseAtDepth.
bool ZRS_ArrayBase::VM_Parse(TError& pErr, TSmartBuffer& pBuffer)
{
    S_ZRS_ParseBudget budget = Unlimited();
    return VM_ParseAtDepth(pErr, pBuffer, 1, budget);
}

bool ZRS_ArrayBase::VM_ParseAtDepth(TError& pErr, TSmartBuffer& pBuffer, unsigned pDepth, S_ZRS_ParseBudget& pBudget)
{
    const wchar_t* const method = L"ZRS_ArrayBase::VM_Parse";
    if (!DepthAllowed(pErr, pDepth, method, true)) return false;
    if (ZRS_Internal::MaxCountOfWidth(Dimension) == 0) {
        pErr.Set_CoderFool(method, L"");
        return false;
    }
    // Each field is checked against the bytes left before it is read, so a truncated buffer fails
    // with an error instead of reading past its end.
    if (!pBuffer.CheckLeft(pErr, Dimension, method)) return false;
    const uint64_t count = pBuffer.GetUInt64Size(Dimension, true);
    if (!pBuffer.CheckLeft(pErr, 1, method)) return false;
    const auto itemsTag = static_cast<E_ZRSTags>(pBuffer.Get_Byte());

    const unsigned minSize = ZRS_Internal::MinBodySize(itemsTag);
    // An empty array with an unknown element tag is accepted and keeps that tag; only a nonzero
    // count needs a creatable element class.
    if (count > 0 && minSize == 0) {
        pErr.Set_Parse(L"Не смог создать элемент массива", L"Tag=" + Str_ConvertToString(static_cast<int>(itemsTag)));
        return false;
    }
    // Count first, allocate after: the declared elements must be allowed and fit in the bytes at hand.
    if (!TakeElements(pErr, pBudget, count, true)) return false;
    // Each element needs at least minSize bytes. For example, a count of 1000 with a minimum of 4
    // needs 4000 bytes left, checked before the reserve below so a forged count cannot force a
    // large allocation.
    if (!NeedBytes(pErr, pBuffer, count * minSize, method)) return false;

    std::vector<ZRS_BasePtr> parsed;
    // The cast is reached only after TakeElements and NeedBytes have bounded count.
    parsed.reserve(static_cast<size_t>(count));
    for (uint64_t i = 0; i < count; ++i) {
        ZRS_BasePtr item = ZRS_CreateInstance(itemsTag);
        if (!item) {
            pErr.Set_Parse(L"Не смог создать элемент массива", L"Tag=" + Str_ConvertToString(static_cast<int>(itemsTag)));
            return false;
        }
        // The shared budget goes to the child, so elements nested inside it are counted against
        // the same total.
        if (!ParseChild(pErr, *item, pBuffer, pDepth + 1, pBudget)) return false;
        parsed.push_back(std::move(item));
    }
    // The element tag and the new items are committed only after every element parsed; an early
    // return leaves ItemsTag and Items untouched.
    ItemsTag = itemsTag;
    // The parsed elements are appended after any items the array already held; they do not replace
    // them.
    std::move(parsed.begin(), parsed.end(), std::back_inserter(Items));
    return true;
}

// The pointers do not own anything and stay valid only while the array keeps those items.
bool ZRS_ArrayBase::VM_GetSubItems(std::vector<ZRS_Base*>& pResult)
{
    pResult.clear();
    for (const auto& item : Items) pResult.push_back(item.get());
    return true;
}

UnicodeString ZRS_ArrayBase::VM_GetFrStr_Value()
{
    // Display text such as "Array <tag name>[3]" for an array of three elements.
    return L"Array " + ZRS_GetFrStr_TagName(ItemsTag) + L"[" + UnsignedText(GetCount()) + L"]";
}

// An index past the end yields nullptr rather than an error.
ZRS_Base* ZRS_ArrayBase::GetItemOnIndex(unsigned pIdx) const { return pIdx < Items.size() ? Items[pIdx].get() : nullptr; }

ZRS_TagStruct8* ZRS_ArrayBase::GetItemAs_TagStruct8(unsigned pIdx) const
{
    ZRS_Base* item = GetItemOnIndex(pIdx);
    // The tag is checked before the dynamic_cast, so an element of another kind yields nullptr.
    if (item == nullptr || item->GetTag() != C_ZRSTAG_TaggedStructure8) return nullptr;
    return dynamic_cast<ZRS_TagStruct8*>(item);
}

// The new element takes the array's current ItemsTag; while that tag is unknown, creation fails
// and nothing is added.
ZRS_Base* ZRS_ArrayBase::AddNewItem()
{
    ZRS_BasePtr item = ZRS_CreateInstance(ItemsTag);
    if (!item) return nullptr;
    try {
        // Only std::exception is caught here; the element is owned by item until push_back
        // succeeds, so a failed push frees it.
        Items.push_back(std::move(item));
    } catch (const std::exception&) {
        return nullptr;
    }
    return Items.back().get();
}

void ZRS_ArrayBase::AddExistItem(ZRS_BasePtr pItem)
{
    // A null pointer is ignored. Its tag is not compared with ItemsTag here; VM_Encode refuses
    // such a mismatch later.
    if (pItem) Items.push_back(std::move(pItem));
}

// ================= structures =================

namespace {

// Count width of a plain structure; 0 for a tag that is not one.
unsigned StructCountWidth(E_ZRSTags pTag)
{
    // Structure8 counts its elements in 1 byte and Sequence in 4; any other tag cannot be encoded
    // or parsed as a plain structure.
    if (pTag == C_ZRSTAG_Structure8) return 1;
    if (pTag == C_ZRSTAG_Sequence) return 4;
    return 0;
}

} // namespace

bool ZRS_StructureBase::VM_Encode(TError& pErr, TSmartBuffer& pBuffer) { return VM_EncodeAtDepth(pErr, pBuffer, 1); }

bool ZRS_StructureBase::VM_EncodeAtDepth(TError& pErr, TSmartBuffer& pBuffer, unsigned pDepth)
{
    const wchar_t* const method = L"ZRS_StructureBase::VM_Encode";
    if (!DepthAllowed(pErr, pDepth, method, false)) return false;
    const unsigned width = StructCountWidth(Tag);
    if (width == 0) {
        pErr.Set_CoderFool(method, L"");
        return false;
    }
    const uint64_t maxCount = ZRS_Internal::MaxCountOfWidth(width);
    if (Items.size() > maxCount) {
        pErr.Set_MaxQuantity(method, L"Count=" + UnsignedText(Items.size()) + L" > " + UnsignedText(maxCount));
        return false;
    }
    // Unlike an array, there is no shared element tag, so each child writes its own tag, which
    // lets the elements be of different kinds.
    pBuffer.PutUInt64Size(Items.size(), width, true);
    for (const auto& item : Items)
        if (!EncodeChild(pErr, *item, pBuffer, true, pDepth + 1)) return false;
    return true;
}

bool ZRS_StructureBase::VM_Parse(TError& pErr, TSmartBuffer& pBuffer)
{
    S_ZRS_ParseBudget budget = Unlimited();
    return VM_ParseAtDepth(pErr, pBuffer, 1, budget);
}

bool ZRS_StructureBase::VM_ParseAtDepth(TError& pErr, TSmartBuffer& pBuffer, unsigned pDepth, S_ZRS_ParseBudget& pBudget)
{
    const wchar_t* const method = L"ZRS_StructureBase::VM_Parse";
    if (!DepthAllowed(pErr, pDepth, method, true)) return false;
    const unsigned width = StructCountWidth(Tag);
    if (width == 0) {
        pErr.Set_CoderFool(method, L"");
        return false;
    }
    if (!pBuffer.CheckLeft(pErr, width, method)) return false;
    const uint64_t count = pBuffer.GetUInt64Size(width, true);
    // Every element takes at least its tag byte and one body byte.
    if (!TakeElements(pErr, pBudget, count, false)) return false;
    // With TakeElements passed first, count * 2 bytes must remain before the reserve; for example,
    // 50 elements need at least 100 bytes.
    if (!NeedBytes(pErr, pBuffer, count * 2, method)) return false;

    std::vector<ZRS_BasePtr> parsed;
    parsed.reserve(static_cast<size_t>(count));
    for (uint64_t i = 0; i < count; ++i) {
        // The tag byte of every element is checked on its own, since the bytes checked in bulk are
        // only a lower bound.
        if (!pBuffer.CheckLeft(pErr, 1, method)) return false;
        const auto tag = static_cast<E_ZRSTags>(pBuffer.Get_Byte());
        ZRS_BasePtr item = ZRS_CreateInstance(tag);
        if (!item) {
            pErr.Set_Parse(L"Не смог создать элемент структуры", IndexAndTag(i, tag));
            return false;
        }
        if (!ParseChild(pErr, *item, pBuffer, pDepth + 1, pBudget)) return false;
        parsed.push_back(std::move(item));
    }
    // The parsed elements are appended after any items already held, and only once all of them
    // have parsed.
    std::move(parsed.begin(), parsed.end(), std::back_inserter(Items));
    return true;
}

bool ZRS_StructureBase::VM_GetSubItems(std::vector<ZRS_Base*>& pResult)
{
    pResult.clear();
    for (const auto& item : Items) pResult.push_back(item.get());
    return true;
}

UnicodeString ZRS_StructureBase::VM_GetFrStr_Value() { return L"Struct [" + UnsignedText(GetCount()) + L"]"; }

// An index past the end yields nullptr.
ZRS_Base* ZRS_StructureBase::GetItemOnIndex(unsigned pIdx) const
{
    return pIdx < Items.size() ? Items[pIdx].get() : nullptr;
}

// Any creatable tag is accepted, since a structure mixes element kinds; an unknown tag adds
// nothing and returns nullptr.
ZRS_Base* ZRS_StructureBase::AddNewItem(E_ZRSTags pTag)
{
    ZRS_BasePtr item = ZRS_CreateInstance(pTag);
    if (!item) return nullptr;
    try {
        Items.push_back(std::move(item));
    } catch (const std::exception&) {
        return nullptr;
    }
    return Items.back().get();
}

void ZRS_StructureBase::AddExistItem(ZRS_BasePtr pItem)
{
    if (pItem) Items.push_back(std::move(pItem));
}

// ================= tagged structures =================

bool ZRS_TagStructBase::VM_Encode(TError& pErr, TSmartBuffer& pBuffer) { return VM_EncodeAtDepth(pErr, pBuffer, 1); }

// Fields are written in ascending field-number order, the order of the Items map.
bool ZRS_TagStructBase::VM_EncodeAtDepth(TError& pErr, TSmartBuffer& pBuffer, unsigned pDepth)
{
    const wchar_t* const method = L"ZRS_TagStructBase::VM_Encode";
    if (!DepthAllowed(pErr, pDepth, method, false)) return false;
    // The field count is written as a single byte, so at most 255 fields can be encoded.
    if (Items.size() > 0xFF) {
        pErr.Set_MaxQuantity(method, L"Count=" + UnsignedText(Items.size()) + L" > 255");
        return false;
    }
    for (const auto& [key, item] : Items) {
        // Each key must fit the one-byte field number. All keys are checked before any byte is
        // written, so a bad key leaves the buffer untouched.
        if (key < 0 || key > 0xFF) {
            pErr.Set_MaxQuantity(method, L"FieldTag=" + Str_ConvertToString(key) + L" > 255");
            return false;
        }
    }
    // Only a StructureContext writes the 16-bit Context, and it goes ahead of the field count; the
    // parse reads it in the same order.
    if (Tag == C_ZRSTAG_StructureContext) pBuffer.Put_UInt16(Context, true);
    pBuffer.Put_Byte(static_cast<unsigned char>(Items.size()));
    for (const auto& [key, item] : Items) {
        pBuffer.Put_Byte(static_cast<unsigned char>(key));
        if (!EncodeChild(pErr, *item.Field, pBuffer, true, pDepth + 1)) return false;
    }
    return true;
}

bool ZRS_TagStructBase::VM_Parse(TError& pErr, TSmartBuffer& pBuffer)
{
    S_ZRS_ParseBudget budget = Unlimited();
    return VM_ParseAtDepth(pErr, pBuffer, 1, budget);
}

bool ZRS_TagStructBase::VM_ParseAtDepth(TError& pErr, TSmartBuffer& pBuffer, unsigned pDepth, S_ZRS_ParseBudget& pBudget)
{
    const wchar_t* const method = L"ZRS_TagStructBase::VM_Parse";
    if (!DepthAllowed(pErr, pDepth, method, true)) return false;
    // The context is read into a local and stored only after every field parsed, so a failed parse
    // keeps the old Context.
    uint16_t context = Context;
    if (Tag == C_ZRSTAG_StructureContext) {
        if (!pBuffer.CheckLeft(pErr, 2, method)) return false;
        context = pBuffer.Get_UInt16(true);
    }
    if (!pBuffer.CheckLeft(pErr, 1, method)) return false;
    // The count comes from one byte, so it is at most 255, and count * 3 below cannot overflow.
    const unsigned count = pBuffer.Get_Byte();
    // Field number, element tag and at least one body byte per field.
    if (!TakeElements(pErr, pBudget, count, false)) return false;
    if (!pBuffer.CheckLeft(pErr, count * 3, method)) return false;

    std::map<int32_t, S_Item> parsed;
    for (unsigned i = 0; i < count; ++i) {
        if (!pBuffer.CheckLeft(pErr, 2, method)) return false;
        const unsigned char fieldTag = pBuffer.Get_Byte();
        const auto tag = static_cast<E_ZRSTags>(pBuffer.Get_Byte());
        ZRS_BasePtr item = ZRS_CreateInstance(tag);
        if (!item) {
            pErr.Set_Parse(method, L"");
            return false;
        }
        // The shared budget goes to the child, so fields nested inside it count toward the same
        // total.
        if (!ParseChild(pErr, *item, pBuffer, pDepth + 1, pBudget)) return false;
        // A repeated field number: the last one wins.
        parsed[fieldTag] = S_Item{fieldTag, std::move(item)};
    }
    Context = context;
    // The parsed fields are merged into Items. A parsed number replaces an existing field with
    // that number, and fields with other numbers are kept.
    for (auto& [key, item] : parsed) Items[key] = std::move(item);
    return true;
}

bool ZRS_TagStructBase::VM_GetSubItems(std::vector<ZRS_Base*>& pResult)
{
    pResult.clear();
    for (const auto& [key, item] : Items) pResult.push_back(item.Field.get());
    return true;
}

// Display text such as "Struct context 7 [2]" for a StructureContext with Context 7 and two
// fields.
UnicodeString ZRS_TagStructBase::VM_GetFrStr_Value()
{
    if (Tag == C_ZRSTAG_StructureContext)
        return L"Struct context " + UnsignedText(Context) + L" [" + UnsignedText(GetCount()) + L"]";
    return L"Struct Korvel " + GetFrStr_Type() + L" [" + UnsignedText(GetCount()) + L"]";
}

ZRS_Base* ZRS_TagStructBase::GetItemOnFieldTag(unsigned pFieldTag) const
{
    const auto it = Items.find(static_cast<int32_t>(pFieldTag));
    return it == Items.end() ? nullptr : it->second.Field.get();
}

ZRS_Base* ZRS_TagStructBase::GetItemOnIndex(unsigned pIdx) const
{
    if (pIdx >= Items.size()) return nullptr;
    // The index counts fields in ascending field-number order, and std::next walks the map one
    // step at a time, so the cost grows with pIdx.
    return std::next(Items.begin(), pIdx)->second.Field.get();
}

ZRS_Base* ZRS_TagStructBase::AddNewItem(unsigned pFieldTag, E_ZRSTags pItemTag)
{
    const auto key = static_cast<int32_t>(pFieldTag);
    // The old field with this number is removed before the new one is made, so a failed creation
    // leaves the number with no field.
    Items.erase(key);
    ZRS_BasePtr item = ZRS_CreateInstance(pItemTag);
    if (!item) return nullptr;
    // The raw pointer is taken before the move, since item is empty once it is stored in Items.
    ZRS_Base* result = item.get();
    try {
        Items[key] = S_Item{static_cast<uint16_t>(pFieldTag), std::move(item)};
    } catch (const std::exception&) {
        return nullptr;
    }
    return result;
}

void ZRS_TagStructBase::AddExistItem(unsigned pFieldTag, ZRS_BasePtr pItem)
{
    if (!pItem) return;
    // A field already stored under this number is replaced and destroyed; a null pItem changes
    // nothing.
    Items[static_cast<int32_t>(pFieldTag)] = S_Item{static_cast<uint16_t>(pFieldTag), std::move(pItem)};
}

bool ZRS_TagStructBase::CheckFieldType(unsigned pFieldNum, E_ZRSTags pTag) const
{
    // Returns false both when the field is missing and when it holds another tag.
    const ZRS_Base* item = GetItemOnFieldTag(pFieldNum);
    return item != nullptr && item->GetTag() == pTag;
}

ZRS_Base* ZRS_TagStructBase::pvFieldOfTag(unsigned pFieldTag, E_ZRSTags pTag) const
{
    ZRS_Base* item = GetItemOnFieldTag(pFieldTag);
    // A field of another tag yields nullptr, just as a missing field does, so typed getters cannot
    // tell the two apart.
    return item != nullptr && item->GetTag() == pTag ? item : nullptr;
}

// Creates the field when the number is free. An existing field of another tag is not replaced and
// yields nullptr, so the setters never change a field's kind.
ZRS_Base* ZRS_TagStructBase::pvFieldForSet(unsigned pFieldTag, E_ZRSTags pTag)
{
    ZRS_Base* item = GetItemOnFieldTag(pFieldTag);
    if (item == nullptr) return AddNewItem(pFieldTag, pTag);
    return item->GetTag() == pTag ? item : nullptr;
}

ZRS_ArrayBase* ZRS_TagStructBase::pvAddArray(unsigned pFieldTag, E_ZRSTags pArrayTag, E_ZRSTags pItemTag)
{
    ZRS_Base* item = GetItemOnFieldTag(pFieldTag);
    // An existing array of the same array tag is returned as it is, keeping its own ItemsTag even
    // if pItemTag differs.
    if (item != nullptr) return item->GetTag() == pArrayTag ? dynamic_cast<ZRS_ArrayBase*>(item) : nullptr;
    auto* array = dynamic_cast<ZRS_ArrayBase*>(AddNewItem(pFieldTag, pArrayTag));
    // The element tag is set only on a newly made array; ItemsTag must be set before AddNewItem on
    // the array can create elements.
    if (array != nullptr) array->ItemsTag = pItemTag;
    return array;
}

ZRS_ArrayBase* ZRS_TagStructBase::AddFieldAs_Array8(unsigned pFieldTag, E_ZRSTags pItemTag)
{
    return pvAddArray(pFieldTag, C_ZRSTAG_Array8, pItemTag);
}
ZRS_ArrayBase* ZRS_TagStructBase::AddFieldAs_Array16(unsigned pFieldTag, E_ZRSTags pItemTag)
{
    return pvAddArray(pFieldTag, C_ZRSTAG_Array16, pItemTag);
}
ZRS_ArrayBase* ZRS_TagStructBase::AddFieldAs_Array32(unsigned pFieldTag, E_ZRSTags pItemTag)
{
    return pvAddArray(pFieldTag, C_ZRSTAG_Array32, pItemTag);
}
ZRS_ArrayBase* ZRS_TagStructBase::GetFieldAs_Array8(unsigned pFieldTag) const
{
    return dynamic_cast<ZRS_ArrayBase*>(pvFieldOfTag(pFieldTag, C_ZRSTAG_Array8));
}
ZRS_ArrayBase* ZRS_TagStructBase::GetFieldAs_Array16(unsigned pFieldTag) const
{
    return dynamic_cast<ZRS_ArrayBase*>(pvFieldOfTag(pFieldTag, C_ZRSTAG_Array16));
}
ZRS_ArrayBase* ZRS_TagStructBase::GetFieldAs_Array32(unsigned pFieldTag) const
{
    return dynamic_cast<ZRS_ArrayBase*>(pvFieldOfTag(pFieldTag, C_ZRSTAG_Array32));
}
ZRS_TagStruct8* ZRS_TagStructBase::GetFieldAs_TagStruct(unsigned pFieldNum) const
{
    return dynamic_cast<ZRS_TagStruct8*>(pvFieldOfTag(pFieldNum, C_ZRSTAG_TaggedStructure8));
}

UnicodeString ZRS_TagStructBase::GetFieldValueDef_WStr(unsigned pFieldTag, const UnicodeString& pDefVal) const
{
    UnicodeString result;
    // The default is returned whenever the conversion reports failure, including when no field has
    // this number.
    return ZRS_ConvertToWStr(GetItemOnFieldTag(pFieldTag), result) ? result : pDefVal;
}

// ---- typed accessors ----

namespace {

template <typename TElem>
TElem* As(ZRS_Base* pItem)
{
    // dynamic_cast of a null pointer yields null, so a failed lookup passes straight through as a
    // failed cast.
    return dynamic_cast<TElem*>(pItem);
}

} // namespace

namespace {

template <typename TValue>
bool SetInt(ZRS_Base* pItem, TValue pValue)
{
    auto* field = As<ZRS_IntBase>(pItem);
    if (field == nullptr) return false;
    // The value widens to the 64-bit member of matching signedness; for example, an SInt8 of -1 is
    // stored as Signed -1.
    if constexpr (std::is_signed_v<TValue>)
        field->Val.Signed = pValue;
    else
        field->Val.Unsigned = pValue;
    return true;
}

// The low bits of the held 64-bit value.
template <typename TValue>
bool GetInt(ZRS_Base* pItem, TValue& pResult)
{
    // The field's tag is checked by the caller; here the cast only checks that the element is an
    // integer class.
    const auto* field = As<ZRS_IntBase>(pItem);
    if (field == nullptr) return false;
    // Narrowing keeps the low bits; for example, a UInt8 field whose Unsigned holds 300 yields 44.
    if constexpr (std::is_signed_v<TValue>)
        pResult = static_cast<TValue>(field->Val.Signed);
    else
        pResult = static_cast<TValue>(field->Val.Unsigned);
    return true;
}

} // namespace

bool ZRS_TagStructBase::SetFieldAs_UInt8(unsigned pFieldTag, unsigned char pValue)
{
    return SetInt(pvFieldForSet(pFieldTag, C_ZRSTAG_UInt8), pValue);
}
bool ZRS_TagStructBase::GetFieldValue_UInt8(unsigned pFieldTag, unsigned char& pResult) const
{
    return GetInt(pvFieldOfTag(pFieldTag, C_ZRSTAG_UInt8), pResult);
}
// The default is returned when the field is missing or of another tag; the same holds for every
// _Def getter below.
unsigned char ZRS_TagStructBase::GetFieldValue_UInt8_Def(unsigned pFieldTag, unsigned char pDefValue) const
{
    unsigned char result = 0;
    return GetFieldValue_UInt8(pFieldTag, result) ? result : pDefValue;
}

bool ZRS_TagStructBase::SetFieldAs_UInt16(unsigned pFieldTag, unsigned short pValue)
{
    return SetInt(pvFieldForSet(pFieldTag, C_ZRSTAG_UInt16), pValue);
}
bool ZRS_TagStructBase::GetFieldValue_UInt16(unsigned pFieldTag, unsigned short& pResult) const
{
    return GetInt(pvFieldOfTag(pFieldTag, C_ZRSTAG_UInt16), pResult);
}
unsigned short ZRS_TagStructBase::GetFieldValue_UInt16_Def(unsigned pFieldTag, unsigned short pDefValue) const
{
    unsigned short result = 0;
    return GetFieldValue_UInt16(pFieldTag, result) ? result : pDefValue;
}

bool ZRS_TagStructBase::SetFieldAs_UInt32(unsigned pFieldTag, unsigned pValue)
{
    return SetInt(pvFieldForSet(pFieldTag, C_ZRSTAG_UInt32), pValue);
}
bool ZRS_TagStructBase::GetFieldValue_UInt32(unsigned pFieldTag, unsigned& pResult) const
{
    return GetInt(pvFieldOfTag(pFieldTag, C_ZRSTAG_UInt32), pResult);
}
unsigned ZRS_TagStructBase::GetFieldValue_UInt32_Def(unsigned pFieldTag, unsigned pDefValue) const
{
    unsigned result = 0;
    return GetFieldValue_UInt32(pFieldTag, result) ? result : pDefValue;
}

bool ZRS_TagStructBase::SetFieldAs_UInt64(unsigned pFieldTag, unsigned long long pValue)
{
    return SetInt(pvFieldForSet(pFieldTag, C_ZRSTAG_UInt64), pValue);
}
bool ZRS_TagStructBase::GetFieldValue_UInt64(unsigned pFieldTag, unsigned long long& pResult) const
{
    return GetInt(pvFieldOfTag(pFieldTag, C_ZRSTAG_UInt64), pResult);
}
unsigned long long ZRS_TagStructBase::GetFieldValue_UInt64_Def(unsigned pFieldTag, unsigned long long pDefValue) const
{
    unsigned long long result = 0;
    return GetFieldValue_UInt64(pFieldTag, result) ? result : pDefValue;
}

bool ZRS_TagStructBase::SetFieldAs_SInt8(unsigned pFieldTag, signed char pValue)
{
    return SetInt(pvFieldForSet(pFieldTag, C_ZRSTAG_SInt8), pValue);
}
bool ZRS_TagStructBase::GetFieldValue_SInt8(unsigned pFieldTag, signed char& pResult) const
{
    return GetInt(pvFieldOfTag(pFieldTag, C_ZRSTAG_SInt8), pResult);
}
signed char ZRS_TagStructBase::GetFieldValue_SInt8_Def(unsigned pFieldTag, signed char pDefValue) const
{
    signed char result = 0;
    return GetFieldValue_SInt8(pFieldTag, result) ? result : pDefValue;
}

bool ZRS_TagStructBase::SetFieldAs_SInt16(unsigned pFieldTag, short pValue)
{
    return SetInt(pvFieldForSet(pFieldTag, C_ZRSTAG_SInt16), pValue);
}
bool ZRS_TagStructBase::GetFieldValue_SInt16(unsigned pFieldTag, short& pResult) const
{
    return GetInt(pvFieldOfTag(pFieldTag, C_ZRSTAG_SInt16), pResult);
}
short ZRS_TagStructBase::GetFieldValue_SInt16_Def(unsigned pFieldTag, short pDefValue) const
{
    short result = 0;
    return GetFieldValue_SInt16(pFieldTag, result) ? result : pDefValue;
}

bool ZRS_TagStructBase::SetFieldAs_SInt32(unsigned pFieldTag, int pValue)
{
    return SetInt(pvFieldForSet(pFieldTag, C_ZRSTAG_SInt32), pValue);
}
bool ZRS_TagStructBase::GetFieldValue_SInt32(unsigned pFieldTag, int& pResult) const
{
    return GetInt(pvFieldOfTag(pFieldTag, C_ZRSTAG_SInt32), pResult);
}
int ZRS_TagStructBase::GetFieldValue_SInt32_Def(unsigned pFieldTag, int pDefValue) const
{
    int result = 0;
    return GetFieldValue_SInt32(pFieldTag, result) ? result : pDefValue;
}

bool ZRS_TagStructBase::SetFieldAs_SInt64(unsigned pFieldTag, long long pValue)
{
    return SetInt(pvFieldForSet(pFieldTag, C_ZRSTAG_SInt64), pValue);
}
bool ZRS_TagStructBase::GetFieldValue_SInt64(unsigned pFieldTag, long long& pResult) const
{
    return GetInt(pvFieldOfTag(pFieldTag, C_ZRSTAG_SInt64), pResult);
}
long long ZRS_TagStructBase::GetFieldValue_SInt64_Def(unsigned pFieldTag, long long pDefValue) const
{
    long long result = 0;
    return GetFieldValue_SInt64(pFieldTag, result) ? result : pDefValue;
}


bool ZRS_TagStructBase::SetFieldAs_Bool(unsigned pFieldTag, bool pValue)
{
    // The field's tag is checked through pvFieldForSet and its class through As; either failing
    // returns false without changing anything.
    auto* field = As<ZRS_Bool>(pvFieldForSet(pFieldTag, C_ZRSTAG_Bool));
    if (field == nullptr) return false;
    field->Value = pValue;
    return true;
}

bool ZRS_TagStructBase::GetFieldValue_Bool(unsigned pFieldTag, bool& pResult) const
{
    const auto* field = As<ZRS_Bool>(pvFieldOfTag(pFieldTag, C_ZRSTAG_Bool));
    if (field == nullptr) return false;
    pResult = field->Value;
    return true;
}

bool ZRS_TagStructBase::GetFieldValue_Bool_Def(unsigned pFieldTag, bool pDefValue) const
{
    bool result = false;
    return GetFieldValue_Bool(pFieldTag, result) ? result : pDefValue;
}

bool ZRS_TagStructBase::SetFieldAs_Utf16(unsigned pFieldTag, const UnicodeString& pValue)
{
    auto* field = As<ZRS_UTF16String>(pvFieldForSet(pFieldTag, C_ZRSTAG_Unicode16));
    if (field == nullptr) return false;
    field->Value = pValue;
    return true;
}

bool ZRS_TagStructBase::GetFieldValue_Utf16(unsigned pFieldTag, UnicodeString& pResult) const
{
    const auto* field = As<ZRS_UTF16String>(pvFieldOfTag(pFieldTag, C_ZRSTAG_Unicode16));
    if (field == nullptr) return false;
    pResult = field->Value;
    return true;
}

UnicodeString ZRS_TagStructBase::GetFieldValue_Utf16_Def(unsigned pFieldTag, const UnicodeString& pDefValue) const
{
    UnicodeString result;
    return GetFieldValue_Utf16(pFieldTag, result) ? result : pDefValue;
}

bool ZRS_TagStructBase::SetFieldAs_VisibleString8(unsigned pFieldTag, const std::string& pValue)
{
    auto* field = As<ZRS_VisibleString8>(pvFieldForSet(pFieldTag, C_ZRSTAG_VisibleString8));
    if (field == nullptr) return false;
    // The string goes through the element's SetString rather than Value directly.
    field->SetString(pValue);
    return true;
}

bool ZRS_TagStructBase::GetFieldValue_VisibleString8(unsigned pFieldTag, std::string& pResult) const
{
    const auto* field = As<ZRS_VisibleString8>(pvFieldOfTag(pFieldTag, C_ZRSTAG_VisibleString8));
    if (field == nullptr) return false;
    field->GetString(pResult);
    return true;
}

bool ZRS_TagStructBase::SetFieldAs_DateTime(unsigned pFieldTag, const TDateTime& pValue)
{
    auto* field = As<ZRS_DateTime>(pvFieldForSet(pFieldTag, C_ZRSTAG_DateTime));
    if (field == nullptr) return false;
    // The year is narrowed to 16 bits signed; the other parts are copied as they are.
    field->Year = static_cast<int16_t>(pValue.Year);
    field->Month = pValue.Month;
    field->Day = pValue.Day;
    field->Hour = pValue.Hours;
    field->Min = pValue.Minutes;
    field->Sec = pValue.Seconds;
    // An unspecified millisecond count (0xFFFF) saturates instead of wrapping to a plausible value.
    field->dmSec = static_cast<unsigned char>(std::min(pValue.mSeconds / 10, 0xFF));
    return true;
}

bool ZRS_TagStructBase::GetFieldValue_DateTime(unsigned pFieldTag, TDateTime& pResult) const
{
    const auto* field = As<ZRS_DateTime>(pvFieldOfTag(pFieldTag, C_ZRSTAG_DateTime));
    if (field == nullptr) return false;
    pResult.Year = static_cast<uint16_t>(field->Year);
    pResult.Month = field->Month;
    pResult.Day = field->Day;
    pResult.Hours = field->Hour;
    pResult.Minutes = field->Min;
    pResult.Seconds = field->Sec;
    // Any stored value of 100 or more, for example 255, comes back as 999 ms; 99 comes back as
    // 990, so the lowest decimal digit is lost both ways.
    pResult.mSeconds = field->dmSec >= 100 ? 999 : static_cast<uint16_t>(field->dmSec * 10);
    return true;
}

TDateTime ZRS_TagStructBase::GetFieldValue_DateTime_Def(unsigned pFieldTag, const TDateTime& pDefValue) const
{
    TDateTime result;
    // The default is also used when the field exists with another tag.
    if (!GetFieldValue_DateTime(pFieldTag, result)) result = pDefValue;
    return result;
}

bool ZRS_TagStructBase::pvSetOctets(unsigned pFieldTag, E_ZRSTags pTag, const void* pPtr, unsigned pSize)
{
    // A null pointer is allowed only with a zero size, which empties the field.
    if (pPtr == nullptr && pSize != 0) return false;
    auto* field = As<ZRS_OctetStringBase>(pvFieldForSet(pFieldTag, pTag));
    if (field == nullptr) return false;
    // Each public setter passes its size in a type matching the variant, so OctetString8 can be
    // given at most 255 bytes.
    const auto* bytes = static_cast<const unsigned char*>(pPtr);
    if (pSize == 0)
        field->Value.clear();
    else
        field->Value.assign(bytes, bytes + pSize);
    return true;
}

bool ZRS_TagStructBase::pvGetOctets(unsigned pFieldTag, E_ZRSTags pTag, TByteVector& pResult) const
{
    const auto* field = As<ZRS_OctetStringBase>(pvFieldOfTag(pFieldTag, pTag));
    if (field == nullptr) return false;
    // The caller receives a copy; the field keeps its bytes.
    pResult = field->Value;
    return true;
}

bool ZRS_TagStructBase::SetFieldAs_OctetString8(unsigned pFieldTag, const void* pPtr, unsigned char pSize)
{
    return pvSetOctets(pFieldTag, C_ZRSTAG_OctetString8, pPtr, pSize);
}
bool ZRS_TagStructBase::GetFieldValue_OctetString8(unsigned pFieldTag, TByteVector& pResult) const
{
    return pvGetOctets(pFieldTag, C_ZRSTAG_OctetString8, pResult);
}
bool ZRS_TagStructBase::SetFieldAs_OctetString16(unsigned pFieldTag, const void* pPtr, unsigned short pSize)
{
    return pvSetOctets(pFieldTag, C_ZRSTAG_OctetString16, pPtr, pSize);
}
bool ZRS_TagStructBase::GetFieldValue_OctetString16(unsigned pFieldTag, TByteVector& pResult) const
{
    return pvGetOctets(pFieldTag, C_ZRSTAG_OctetString16, pResult);
}
bool ZRS_TagStructBase::SetFieldAs_OctetString32(unsigned pFieldTag, const void* pPtr, unsigned pSize)
{
    return pvSetOctets(pFieldTag, C_ZRSTAG_OctetString32, pPtr, pSize);
}
bool ZRS_TagStructBase::GetFieldValue_OctetString32(unsigned pFieldTag, TByteVector& pResult) const
{
    return pvGetOctets(pFieldTag, C_ZRSTAG_OctetString32, pResult);
}

bool ZRS_TagStructBase::MoveFieldValue_OctetString32(unsigned pFieldTag, TByteVector& pValue)
{
    // Only an existing OctetString32 field is used; unlike the setters, this one never creates the
    // field.
    auto* field = As<ZRS_OctetStringBase>(pvFieldOfTag(pFieldTag, C_ZRSTAG_OctetString32));
    if (field == nullptr) return false;
    // A swap, so the field takes the caller's bytes and the caller gets the field's previous bytes
    // back in pValue, without copying.
    field->Value.swap(pValue);
    return true;
}

} // namespace Korvel::System
