/*
 * Encodes and parses a Set-Request in each of its five forms: one attribute with its value, a
 * first or a later data block, a list of attributes with their values, and a list with its first
 * data block. Both directions handle the choice byte and the invoke-id-and-priority byte first,
 * then dispatch on Choice to one helper per form; the helpers share the descriptor, selector,
 * data-block and list code. Encoding records the byte ranges of secret values so the wire log can
 * mask them. Parsing checks every declared length or count against the APDU limit before
 * allocating, and the text form hides secret values.
 */
#include "dlms/zr_dlms_setrequest.h"

#include <algorithm>

#include "dlms/zr_dlms_getrequest.h"

using namespace Korvel::System;

namespace Korvel::Elmeter {

namespace {

// The text shown in place of a secret value.
constexpr const wchar_t* C_SecretValueShown = L"***";
// A data block starts with the last-block flag and the block number.
constexpr unsigned C_DataBlockHead = 5;

} // namespace

T_DLMS_SetRequest::T_DLMS_SetRequest(TLog* pLog) : T_DLMS_PDUBase(ZRC_DLMS_apduID_SetRequest, L"SetRequest", pLog) {}

bool T_DLMS_SetRequest::IsAnyListItemSecret() const
{
    // SecretValue marks every value secret whatever the descriptor; otherwise one secret
    // descriptor in the list is enough.
    return SecretValue || std::any_of(ListItems.begin(), ListItems.end(), DLMS_IsSecretAttribute);
}

// ---- encode ----

bool T_DLMS_SetRequest::VM_Encode(TError& pErr, TSmartBuffer& pBuf)
{
    // The choice byte and IAP come first in every form, so VM_Parse can read both before
    // dispatching.
    pBuf.Put_Byte(static_cast<unsigned char>(Choice));
    EncodeIAP(pBuf);
    switch (Choice) {
    case C_Normal: return Encode_Normal(pErr, pBuf);
    case C_WithFirstDB: return Encode_WithFirstDB(pErr, pBuf);
    case C_WithDB: return Encode_WithDB(pErr, pBuf);
    case C_WithList: return Encode_WithList(pErr, pBuf);
    case C_WithList_FirstDB: return Encode_WithList_FDB(pErr, pBuf);
    }
    // Reached only when Choice holds a value outside the five forms.
    pErr.Set_CoderFool(L"T_DLMS_SetRequest::VM_Encode", UnicodeString());
    return false;
}

bool T_DLMS_SetRequest::Encode_Normal(TError& pErr, TSmartBuffer& pBuf)
{
    EncodeObject(pBuf);
    if (!Encode_Selector(pErr, pBuf))
        return false;
    // The range covers the whole encoded value, its type tag included, and nothing else: the
    // descriptor and selector stay visible.
    const unsigned valueStart = pBuf.GetSize();
    if (!Data.Encode(pErr, pBuf))
        return false;
    if (IsSecretObject())
        AddSecretRange(valueStart, pBuf.GetSize() - valueStart);
    return true;
}

bool T_DLMS_SetRequest::Encode_WithFirstDB(TError& pErr, TSmartBuffer& pBuf)
{
    EncodeObject(pBuf);
    return Encode_Selector(pErr, pBuf) && Encode_DataBlock(pErr, pBuf, L"T_DLMS_SetRequest::Encode_WithFirstDB");
}

bool T_DLMS_SetRequest::Encode_WithDB(TError& pErr, TSmartBuffer& pBuf)
{
    // A later block carries no descriptor or selector, only the block itself.
    return Encode_DataBlock(pErr, pBuf, L"T_DLMS_SetRequest::Encode_WithDB");
}

bool T_DLMS_SetRequest::Encode_WithList(TError& pErr, TSmartBuffer& pBuf)
{
    // Descriptors and values are paired by index, so a mismatch is refused before anything more is
    // written; Encode then removes the choice and IAP bytes already appended.
    if (ListData.size() != ListItems.size()) {
        pErr.Set_CoderFool(L"Количество записываемых параметров не совпадает с количеством блоков данных",
                           L"T_DLMS_SetRequest::Encode_WithList");
        return false;
    }
    if (!Encode_ListItems(pErr, pBuf, L"T_DLMS_SetRequest::Encode_WithList"))
        return false;
    // All descriptors come first, then the values in the same order. Each value is masked on its
    // own when SecretValue is set or its own descriptor is secret.
    for (size_t i = 0; i < ListData.size(); ++i) {
        const unsigned valueStart = pBuf.GetSize();
        if (!ListData[i].Encode(pErr, pBuf))
            return false;
        if (SecretValue || DLMS_IsSecretAttribute(ListItems[i]))
            AddSecretRange(valueStart, pBuf.GetSize() - valueStart);
    }
    return true;
}

bool T_DLMS_SetRequest::Encode_WithList_FDB(TError& pErr, TSmartBuffer& pBuf)
{
    return Encode_ListItems(pErr, pBuf, L"T_DLMS_SetRequest::Encode_WithList_FDB") &&
           Encode_DataBlock(pErr, pBuf, L"T_DLMS_SetRequest::Encode_WithList_FDB");
}

bool T_DLMS_SetRequest::Encode_Selector(TError& pErr, TSmartBuffer& pBuf)
{
    pBuf.Put_Byte(static_cast<unsigned char>(SelectorType));
    // Selector 0 has no parameters, so nothing follows the byte.
    if (static_cast<unsigned char>(SelectorType) == 0 || SelectorXDR.Encode(pErr, pBuf))
        return true;
    pErr.SetLastDetails(L"T_DLMS_SetRequest::Encode_Selector");
    return false;
}

bool T_DLMS_SetRequest::Encode_DataBlock(TError& pErr, TSmartBuffer& pBuf, const wchar_t* pMethod)
{
    pBuf.Put_Byte(LastBlock ? 1 : 0);
    // The block head is one flag byte and four block-number bytes, matching C_DataBlockHead on the
    // parse side.
    pBuf.Put_UInt32(BlockNum, true);
    if (!pBuf.XDR_PutSize(pErr, BlockRawData.GetSize())) {
        pErr.SetLastDetails(pMethod);
        return false;
    }
    const unsigned rawStart = pBuf.GetSize();
    pBuf.Put_Buffer(BlockRawData);
    // With a list, the block's secrecy follows any item of the list; otherwise it follows the
    // single descriptor. Only the raw bytes are masked, not the length before them.
    const bool secret = Choice == C_WithList_FirstDB ? IsAnyListItemSecret() : IsSecretObject();
    if (secret)
        AddSecretRange(rawStart, BlockRawData.GetSize());
    return true;
}

bool T_DLMS_SetRequest::Encode_ListItems(TError& pErr, TSmartBuffer& pBuf, const wchar_t* pMethod)
{
    if (!pBuf.XDR_PutSize(pErr, ListItems.size())) {
        pErr.SetLastDetails(pMethod);
        return false;
    }
    for (const T_DLMS_AttrMetDescriptorWS& item : ListItems)
        if (!item.Encode(pErr, pBuf, pMethod))
            return false;
    return true;
}

// ---- parse ----

bool T_DLMS_SetRequest::VM_Parse(TError& pErr, TSmartBuffer& pBuf)
{
    // The choice and IAP bytes are checked together, and the IAP is read before the choice is
    // validated.
    if (!pBuf.CheckLeft(pErr, 2, L"T_DLMS_SetRequest::VM_Parse"))
        return false;
    const unsigned char choice = pBuf.Get_Byte();
    if (!ParseIAP(pErr, pBuf))
        return false;
    // A choice outside C_Normal..C_WithList_FirstDB fails with a parse error that shows the byte.
    if (choice < C_Normal || choice > C_WithList_FirstDB) {
        pErr.Set_Parse(L"Структура SetRequest - ошибка парсинга. Неправильный Choice.",
                       Str_ConvertToString(static_cast<unsigned>(choice)));
        return false;
    }
    Choice = static_cast<E_CHOICE>(choice);
    switch (Choice) {
    case C_Normal: return Parse_Normal(pErr, pBuf);
    case C_WithFirstDB: return Parse_WithFirstDB(pErr, pBuf);
    case C_WithDB: return Parse_WithDB(pErr, pBuf);
    case C_WithList: return Parse_WithList(pErr, pBuf);
    case C_WithList_FirstDB: return Parse_WithList_FDB(pErr, pBuf);
    }
    return false;
}

bool T_DLMS_SetRequest::Parse_Normal(TError& pErr, TSmartBuffer& pBuf)
{
    static const wchar_t* const C_Method = L"T_DLMS_SetRequest::Parse_Normal";
    return ParseObject(pErr, pBuf, C_Method) && Parse_Selector(pErr, pBuf, C_Method) && Data.Parse(pErr, pBuf);
}

bool T_DLMS_SetRequest::Parse_WithFirstDB(TError& pErr, TSmartBuffer& pBuf)
{
    static const wchar_t* const C_Method = L"T_DLMS_SetRequest::Parse_WithFirstDB";
    return ParseObject(pErr, pBuf, C_Method) && Parse_Selector(pErr, pBuf, C_Method) &&
           Parse_DataBlock(pErr, pBuf, C_Method);
}

bool T_DLMS_SetRequest::Parse_WithDB(TError& pErr, TSmartBuffer& pBuf)
{
    return Parse_DataBlock(pErr, pBuf, L"T_DLMS_SetRequest::Parse_WithDB");
}

bool T_DLMS_SetRequest::Parse_WithList(TError& pErr, TSmartBuffer& pBuf)
{
    if (!Parse_ListItems(pErr, pBuf, L"T_DLMS_SetRequest::Parse_WithList"))
        return false;
    // One value per descriptor, each at least its tag byte.
    if (!NeedDeclared(pErr, pBuf, ListItems.size(), L"Parse_WithList"))
        return false;
    // The values go into a local vector and replace ListData only when all of them parse, so a
    // failure leaves the state Clear set.
    std::vector<TXDR_Variant> values(ListItems.size());
    for (TXDR_Variant& value : values)
        if (!value.Parse(pErr, pBuf))
            return false;
    ListData = std::move(values);
    return true;
}

bool T_DLMS_SetRequest::Parse_WithList_FDB(TError& pErr, TSmartBuffer& pBuf)
{
    static const wchar_t* const C_Method = L"T_DLMS_SetRequest::Parse_WithList_FDB";
    return Parse_ListItems(pErr, pBuf, C_Method) && Parse_DataBlock(pErr, pBuf, C_Method);
}

bool T_DLMS_SetRequest::Parse_Selector(TError& pErr, TSmartBuffer& pBuf, const wchar_t* pMethod)
{
    if (!pBuf.CheckLeft(pErr, 1, pMethod))
        return false;
    SelectorType = pBuf.Get_Byte();
    // SelectorType 0 means no selector parameter follows, and SelectorXDR keeps its cleared value.
    return SelectorType == 0 || SelectorXDR.Parse(pErr, pBuf);
}

bool T_DLMS_SetRequest::Parse_DataBlock(TError& pErr, TSmartBuffer& pBuf, const wchar_t* pMethod)
{
    if (!pBuf.CheckLeft(pErr, C_DataBlockHead, pMethod))
        return false;
    // The head values stay in locals and are stored only after the length passes both checks.
    const bool last = pBuf.Get_Byte() != 0;
    const uint32_t number = pBuf.Get_UInt32(true);
    unsigned length = 0;
    // Example: a length of 200 with 30 bytes read since the tag is refused when 230 exceeds
    // C_DLMS_MaxApduSize; otherwise all 200 bytes must already be in the buffer.
    if (!ParseLength(pErr, pBuf, length, L"DataBlock.RawData") ||
        !NeedDeclared(pErr, pBuf, length, L"DataBlock.RawData"))
        return false;
    LastBlock = last;
    BlockNum = number;
    BlockRawData.Clear();
    TakeBytes(pBuf, length, BlockRawData);
    return true;
}

bool T_DLMS_SetRequest::Parse_ListItems(TError& pErr, TSmartBuffer& pBuf, const wchar_t* pMethod)
{
    unsigned count = 0;
    // The count times C_DLMS_MinListItemSize is computed in 64 bits, so a huge count cannot wrap,
    // and it is checked before the vector of count items is allocated. Example: 4 items need at
    // least 4 × C_DLMS_MinListItemSize bytes.
    if (!ParseLength(pErr, pBuf, count, L"ListItems") ||
        !NeedDeclared(pErr, pBuf, static_cast<uint64_t>(count) * C_DLMS_MinListItemSize, L"ListItems"))
        return false;
    std::vector<T_DLMS_AttrMetDescriptorWS> items(count);
    for (T_DLMS_AttrMetDescriptorWS& item : items)
        if (!item.Parse(pErr, pBuf, pMethod))
            return false;
    ListItems = std::move(items);
    return true;
}

// ---- texts ----

UnicodeString T_DLMS_SetRequest::GetFrStr_ChoiceName() const
{
    switch (Choice) {
    case C_Normal: return L"Normal";
    case C_WithFirstDB: return L"WithFirstDB";
    case C_WithDB: return L"WithDataBlock";
    case C_WithList: return L"WithList";
    case C_WithList_FirstDB: return L"WithListAndFirstDB";
    }
    // A choice without a name is shown by its number.
    return L"№ " + Str_ConvertToString(static_cast<int>(Choice));
}

UnicodeString T_DLMS_SetRequest::GetFrStr_DataBlockInfo() const
{
    // Example: block 3, last, 120 bytes gives "DB № 3 (Last), Size=120"; the raw bytes themselves
    // are never shown.
    return L"DB № " + Str_ConvertToString(BlockNum) + (LastBlock ? L" (Last)" : L"") + L", Size=" +
           Str_ConvertToString(BlockRawData.GetSize());
}

UnicodeString T_DLMS_SetRequest::GetFrStr_ListItems() const
{
    UnicodeString text = L"Items (" + Str_ConvertToString(static_cast<uint64_t>(ListItems.size())) + L"):";
    for (size_t i = 0; i < ListItems.size(); ++i)
        text += (i == 0 ? L"[" : L",[") + ListItems[i].GetFrStr() + L"]";
    return text;
}

UnicodeString T_DLMS_SetRequest::VM_GetFrStr() const
{
    UnicodeString text = L"SetRequest[" + GetFrStr_ChoiceName() + L"] ";
    switch (Choice) {
    case C_Normal:
        // Only the normal form shows a value, masked when the descriptor is secret; the list forms
        // show the descriptors but never their values.
        return text + Object.GetFrStr() + L", Selector " + Str_ConvertToString(SelectorType) + L", " +
               (IsSecretObject() ? UnicodeString(C_SecretValueShown) : Data.GetFrStr_Value());
    case C_WithFirstDB:
    case C_WithDB: return text + GetFrStr_DataBlockInfo();
    case C_WithList: return text + GetFrStr_ListItems();
    case C_WithList_FirstDB: return text + GetFrStr_ListItems() + L", " + GetFrStr_DataBlockInfo();
    }
    return text + L" ERR. Choice=" + Str_ConvertToString(static_cast<int>(Choice));
}

void T_DLMS_SetRequest::VM_Clear()
{
    // Every field returns to its default, so a reused object, as after a NoData retry, keeps
    // nothing from the previous parse.
    Choice = C_Normal;
    SelectorType = 0;
    SelectorXDR.Reset();
    LastBlock = false;
    BlockNum = 0;
    BlockRawData.Clear();
    ListItems.clear();
    ListData.clear();
}

} // namespace Korvel::Elmeter
