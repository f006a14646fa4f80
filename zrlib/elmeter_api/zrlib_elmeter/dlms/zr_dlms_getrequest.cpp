/*
 * Builds and reads DLMS Get-Request APDUs with the normal, next-block and with-list choices.
 * VM_Encode and VM_Parse both handle the choice byte first, then the IAP, then a body for that
 * choice. In a normal request, selective access travels as SelectorRaw. When a request is parsed,
 * SelectorRaw is rebuilt from the selector byte and the SelectorXDR parameters, so the same bytes
 * can be encoded again. With-list items are parsed into a local vector and installed only when
 * every item succeeds.
 */
#include "dlms/zr_dlms_getrequest.h"

using namespace Korvel::System;

namespace Korvel::Elmeter {

T_DLMS_GetRequest::T_DLMS_GetRequest(TLog* pLog) : T_DLMS_PDUBase(ZRC_DLMS_apduID_GetRequest, L"GetRequest", pLog) {}

// Accepts only 1..3 (normal, next, with list), and any other value is reported with its number.
bool T_DLMS_GetRequest::SetChoice(TError& pErr, unsigned pChoice)
{
    if (pChoice < C_Normal || pChoice > C_WithList) {
        pErr.Set_InvalidData(L"Некорректное значение CHOICE", Str_ConvertToString(pChoice));
        return false;
    }
    Choice = static_cast<E_CHOICE>(pChoice);
    return true;
}

bool T_DLMS_GetRequest::VM_Encode(TError& pErr, TSmartBuffer& pBuf)
{
    pBuf.Put_Byte(static_cast<unsigned char>(Choice));
    EncodeIAP(pBuf);
    switch (Choice) {
    case C_Normal:
        EncodeObject(pBuf);
        // SelectorRaw already starts with the selector byte, so a non-empty buffer follows flag 1
        // unchanged. An empty buffer is written as flag 0, meaning no selective access.
        if (SelectorRaw.GetSize() == 0) {
            pBuf.Put_Byte(0);
        } else {
            pBuf.Put_Byte(1);
            pBuf.Put_Buffer(SelectorRaw);
        }
        return true;
    case C_Next: pBuf.Put_UInt32(BlockNumber, true); return true;
    case C_WithList: return Encode_WithList(pErr, pBuf);
    }
    pErr.Set_CoderFool(L"BadChoice", GetErrName(L"VM_Encode"));
    return false;
}

bool T_DLMS_GetRequest::Encode_WithList(TError& pErr, TSmartBuffer& pBuf)
{
    if (!pBuf.XDR_PutSize(pErr, ListItems.size()))
        return false;
    for (const T_DLMS_AttrMetDescriptorWS& item : ListItems)
        if (!item.Encode(pErr, pBuf, L"PDU_GetRequest.VM_Encode"))
            return false;
    return true;
}

// Two bytes cover the choice and the first IAP byte. A bad choice keeps the SetChoice error and
// gains this method's name as details.
bool T_DLMS_GetRequest::VM_Parse(TError& pErr, TSmartBuffer& pBuf)
{
    if (!NeedBytes(pErr, pBuf, 2, L"VM_Parse"))
        return false;
    if (!SetChoice(pErr, pBuf.Get_Byte())) {
        pErr.SetLastDetails(GetErrName(L"VM_Parse"));
        return false;
    }
    if (!ParseIAP(pErr, pBuf))
        return false;
    switch (Choice) {
    case C_Normal: return Parse_Normal(pErr, pBuf);
    case C_Next: return Parse_Next(pErr, pBuf);
    case C_WithList: return Parse_WithList(pErr, pBuf);
    }
    return false;
}

bool T_DLMS_GetRequest::Parse_Normal(TError& pErr, TSmartBuffer& pBuf)
{
    if (!ParseObject(pErr, pBuf, L"PDU_GetRequest.Parse_Normal") || !NeedBytes(pErr, pBuf, 1, L"Parse_Normal"))
        return false;
    // Flag 0 means no access selection, and selector byte 0 is also accepted without parameters.
    // In both cases SelectorRaw and SelectorXDR keep whatever they held before.
    if (pBuf.Get_Byte() == 0)
        return true;
    if (!NeedBytes(pErr, pBuf, 1, L"Parse_Normal"))
        return false;
    const unsigned char selector = pBuf.Get_Byte();
    if (selector == 0)
        return true;
    if (!SelectorXDR.Parse(pErr, pBuf)) {
        pErr.SetLastDetails(GetErrName(L"Parse_Normal"));
        return false;
    }
    // SelectorRaw is rebuilt as the selector byte followed by the re-encoded parameters, which is
    // the form VM_Encode writes after flag 1.
    SelectorRaw.Clear();
    SelectorRaw.Put_Byte(selector);
    return SelectorXDR.Encode(pErr, SelectorRaw);
}

bool T_DLMS_GetRequest::Parse_Next(TError& pErr, TSmartBuffer& pBuf)
{
    if (!NeedBytes(pErr, pBuf, 4, L"Parse_Next"))
        return false;
    BlockNumber = pBuf.Get_UInt32(true);
    return true;
}

bool T_DLMS_GetRequest::Parse_WithList(TError& pErr, TSmartBuffer& pBuf)
{
    unsigned count = 0;
    // The product is taken in 64 bits so a large count cannot wrap. Because items are parsed into
    // a local vector, ListItems keeps its old contents if any item fails.
    if (!ParseLength(pErr, pBuf, count, L"ListItems") ||
        !NeedDeclared(pErr, pBuf, static_cast<uint64_t>(count) * C_DLMS_MinListItemSize, L"ListItems"))
        return false;
    std::vector<T_DLMS_AttrMetDescriptorWS> items(count);
    for (T_DLMS_AttrMetDescriptorWS& item : items)
        if (!item.Parse(pErr, pBuf, L"PDU_GetRequest.Parse_WithList"))
            return false;
    ListItems = std::move(items);
    return true;
}

UnicodeString T_DLMS_GetRequest::VM_GetFrStr() const
{
    switch (Choice) {
    case C_Normal: return L"GetRequest " + Object.GetFrStr();
    case C_Next: return L"GetRequestNext [" + Str_ConvertToString(BlockNumber) + L"]";
    case C_WithList: {
        UnicodeString text = L"GetRequestList ";
        for (size_t i = 0; i < ListItems.size(); ++i)
            text += (i == 0 ? L"[" : L", [") + ListItems[i].GetFrStr() + L"]";
        return text;
    }
    }
    return L"Choice # " + Str_ConvertToString(static_cast<int>(Choice)) + L"?";
}

// Clears the selector, the block number and the list. Choice keeps its value.
void T_DLMS_GetRequest::VM_Clear()
{
    SelectorXDR.Reset();
    SelectorRaw.Clear();
    BlockNumber = 0;
    ListItems.clear();
}

} // namespace Korvel::Elmeter
