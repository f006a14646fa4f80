/*
 * Reads and writes the Set-Response body that follows the tag byte: a choice byte (1 to 5), the
 * base's invoke-id block (ParseIAP/EncodeIAP), then, by choice, a single data-access-result, a
 * block number, or both, where the list choices put an A-XDR-counted run of one-byte results in
 * place of the single one. VM_Parse and VM_Encode use the same field order for each choice, so an
 * encoded response parses back to the same fields. The GetFrStr_ methods build the log text from
 * those fields and do not touch the buffer.
 */
#include "dlms/zr_dlms_setresponse.h"

using namespace Korvel::System;

namespace Korvel::Elmeter {

namespace {

constexpr const wchar_t* C_ParseMethod = L"T_DLMS_SetResponse::VM_Parse";

// Example: 7 gives "Block № 7".
UnicodeString BlockText(uint32_t pNumber)
{
    return L"Block № " + Str_ConvertToString(pNumber);
}

} // namespace

T_DLMS_SetResponse::T_DLMS_SetResponse(TLog* pLog) : T_DLMS_PDUBase(ZRC_DLMS_apduID_SetResponse, L"SetResponse", pLog)
{
}

bool T_DLMS_SetResponse::Set_Choice(TError& pErr, unsigned pChoice, const wchar_t* pMethod)
{
    // Only the five values of E_Choice pass; 0 or 6 leaves Choice unchanged and fails with the
    // caller's method name.
    if (pChoice < C_Normal || pChoice > C_WithList) {
        pErr.Set_InvalidData(L"SetResponse: неправильный Choice '" + Str_ConvertToString(pChoice) + L"'", pMethod);
        return false;
    }
    Choice = static_cast<E_Choice>(pChoice);
    return true;
}

bool T_DLMS_SetResponse::VM_Parse(TError& pErr, TSmartBuffer& pBuf)
{
    // Two bytes are the least any choice needs: the choice byte and one more. The three checks
    // short-circuit, so the invoke-id block is read only after a valid choice.
    if (!pBuf.CheckLeft(pErr, 2, C_ParseMethod) || !Set_Choice(pErr, pBuf.Get_Byte(), C_ParseMethod) ||
        !ParseIAP(pErr, pBuf))
        return false;
    switch (Choice) {
    // Choice 2 carries only a block number, while 3 and 4 carry results and then the block number.
    case C_Normal: return Parse_DAR(pErr, pBuf, C_ParseMethod);
    case C_DataBlock: return Parse_Block(pErr, pBuf, C_ParseMethod);
    case C_LastDataBlock: return Parse_DAR(pErr, pBuf, C_ParseMethod) && Parse_Block(pErr, pBuf, C_ParseMethod);
    case C_LastDataBlockWithList:
        return Parse_DAR_List(pErr, pBuf, C_ParseMethod) && Parse_Block(pErr, pBuf, C_ParseMethod);
    case C_WithList: return Parse_DAR_List(pErr, pBuf, C_ParseMethod);
    }
    // Not reached for a Choice that Set_Choice accepted; kept for the compiler.
    return false;
}

bool T_DLMS_SetResponse::Parse_DAR(TError& pErr, TSmartBuffer& pBuf, const wchar_t* pMethod)
{
    if (!pBuf.CheckLeft(pErr, 1, pMethod))
        return false;
    // Any byte is stored as it stands, with no range check; GetName_E_DLMS_DataAccessResult
    // decides how it is shown.
    DataAccessResult = static_cast<E_DLMS_DataAccessResult>(pBuf.Get_Byte());
    return true;
}

bool T_DLMS_SetResponse::Parse_Block(TError& pErr, TSmartBuffer& pBuf, const wchar_t* pMethod)
{
    if (!pBuf.CheckLeft(pErr, 4, pMethod))
        return false;
    // Read with the same flag that VM_Encode passes to Put_UInt32, so both directions agree on the
    // byte order.
    BlockNumber = pBuf.Get_UInt32(true);
    return true;
}

bool T_DLMS_SetResponse::Parse_DAR_List(TError& pErr, TSmartBuffer& pBuf, const wchar_t* pMethod)
{
    unsigned count = 0;
    if (!pBuf.XDR_GetSize(pErr, count)) {
        pErr.SetLastDetails(pMethod);
        return false;
    }
    // The loop below reads one byte per entry with no check of its own. It relies on NeedDeclared
    // having judged the declared count against the buffer.
    if (!NeedDeclared(pErr, pBuf, count, L"DAR_List"))
        return false;
    // Cleared only after the count was accepted: a failed parse keeps the previous list, and a
    // successful one replaces it instead of appending.
    DAR_List.clear();
    DAR_List.reserve(count);
    for (unsigned i = 0; i < count; ++i)
        DAR_List.push_back(static_cast<E_DLMS_DataAccessResult>(pBuf.Get_Byte()));
    return true;
}

bool T_DLMS_SetResponse::VM_Encode(TError& pErr, TSmartBuffer& pBuf)
{
    static const wchar_t* const C_Method = L"T_DLMS_SetResponse::VM_Encode";
    pBuf.Put_Byte(static_cast<unsigned char>(Choice));
    EncodeIAP(pBuf);
    // Taken once for the two choices that write a single result. The list choices write DAR_List
    // instead and ignore DataAccessResult.
    const auto result = static_cast<unsigned char>(DataAccessResult);
    switch (Choice) {
    case C_Normal: pBuf.Put_Byte(result); return true;
    case C_DataBlock: pBuf.Put_UInt32(BlockNumber, true); return true;
    case C_LastDataBlock:
        pBuf.Put_Byte(result);
        pBuf.Put_UInt32(BlockNumber, true);
        return true;
    case C_LastDataBlockWithList:
        if (!Encode_DAR_List(pErr, pBuf, C_Method))
            return false;
        pBuf.Put_UInt32(BlockNumber, true);
        return true;
    case C_WithList: return Encode_DAR_List(pErr, pBuf, C_Method);
    }
    pErr.Set_CoderFool(L"Неправильный Choice", C_Method);
    return false;
}

bool T_DLMS_SetResponse::Encode_DAR_List(TError& pErr, TSmartBuffer& pBuf, const wchar_t* pMethod)
{
    // The count is written in A-XDR size form before the bytes, which is the form Parse_DAR_List
    // reads. An empty list writes just the count.
    if (!pBuf.XDR_PutSize(pErr, DAR_List.size())) {
        pErr.SetLastDetails(pMethod);
        return false;
    }
    for (E_DLMS_DataAccessResult result : DAR_List)
        pBuf.Put_Byte(static_cast<unsigned char>(result));
    return true;
}

UnicodeString T_DLMS_SetResponse::GetFrStr_ChoiceName() const
{
    switch (Choice) {
    case C_Normal: return L"Normal";
    case C_DataBlock: return L"DataBlock";
    case C_LastDataBlock: return L"LastDataBlock";
    case C_LastDataBlockWithList: return L"LastDataBlockWithList";
    case C_WithList: return L"WithList";
    }
    // Shown for a Choice outside the enum, for example 9 gives "Choice #9".
    return L"Choice #" + Str_ConvertToString(static_cast<int>(Choice));
}

UnicodeString T_DLMS_SetResponse::GetFrStr_DAR() const
{
    return GetName_E_DLMS_DataAccessResult(DataAccessResult);
}

UnicodeString T_DLMS_SetResponse::GetFrStr_DAR_List() const
{
    UnicodeString text;
    for (size_t i = 0; i < DAR_List.size(); ++i)
        text += (i == 0 ? L"{" : L", {") + GetName_E_DLMS_DataAccessResult(DAR_List[i]) + L"}";
    return text;
}

UnicodeString T_DLMS_SetResponse::VM_GetFrStr() const
{
    const UnicodeString text = L"SetResponse[" + GetFrStr_ChoiceName() + L"] ";
    switch (Choice) {
    case C_Normal: return text + GetFrStr_DAR();
    case C_DataBlock: return text + BlockText(BlockNumber);
    case C_LastDataBlock: return text + GetFrStr_DAR() + L", " + BlockText(BlockNumber);
    case C_LastDataBlockWithList: return text + GetFrStr_DAR_List() + L", " + BlockText(BlockNumber);
    case C_WithList: return text + GetFrStr_DAR_List() + L", ";
    }
    return text + L"Неправильный Choice";
}

void T_DLMS_SetResponse::VM_Clear()
{
    Choice = C_Normal;
    // Back to the defaults of the field initialisers, so a cleared object encodes as choice 1 with
    // the not-present result.
    DataAccessResult = C_DLMS_DARes_NotPresent;
    DAR_List.clear();
    BlockNumber = 0;
}

} // namespace Korvel::Elmeter
