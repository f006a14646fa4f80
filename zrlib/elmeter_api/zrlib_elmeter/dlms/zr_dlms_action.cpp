/*
 * Encodes and parses DLMS Action-Request and Action-Response APDUs held in a TSmartBuffer. Each
 * direction starts from a VM_ method that reads or writes the choice byte, handles the IAP field
 * and then passes control to one Encode_/Parse_ method per choice. The request side writes the
 * normal and next-block bodies, and the response side reads all four of its choices. The other
 * bodies fail with a no-release error naming the member. Parsed results go into the public fields,
 * which VM_Clear resets between answers.
 */
#include "dlms/zr_dlms_action.h"

using namespace Korvel::System;

namespace Korvel::Elmeter {

namespace {

// Bytes shown from the choice byte after a bad choice.
constexpr unsigned C_ChoiceDumpBytes = 10;
// An Action-Response-With-Optional-Data takes at least its result and its data flag.
constexpr unsigned C_MinResponseDataSize = 2;

// Fills pErr with a hex dump that starts at the choice byte rather than after it, because the
// caller saves the position before reading. The function always returns false so that a parser can
// return its result directly.
bool BadChoice(TError& pErr, const TSmartBuffer& pBuf, unsigned pChoicePos)
{
    pErr.Set_InvalidData(L"Неправильное значение Choice",
                         pBuf.GetAsHexString(pChoicePos, static_cast<int>(C_ChoiceDumpBytes)));
    return false;
}

// Sets a no-release error naming pMember and returns false, so that each stub body is a single
// return statement.
bool NotReleased(TError& pErr, const wchar_t* pMember)
{
    pErr.Set_NoRelease(pMember);
    return false;
}

} // namespace

// ---------------------------------------------------------------- request

T_DLMS_ActionRequest::T_DLMS_ActionRequest(TLog* pLog)
    : T_DLMS_PDUBase(ZRC_DLMS_apduID_ActionRequest, L"ActionRequest", pLog)
{
}

// The choice byte comes first and the IAP field second, for every choice. The choice then selects
// the body. C_LastItem, or any value outside the enum, leaves the choice and IAP bytes in the
// buffer and fails with a coder error.
bool T_DLMS_ActionRequest::VM_Encode(TError& pErr, TSmartBuffer& pBuf)
{
    pBuf.Put_Byte(static_cast<unsigned char>(Choice));
    EncodeIAP(pBuf);
    switch (Choice) {
    case C_Normal: return Encode_Normal(pErr, pBuf);
    case C_NextBlock: return Encode_NextBlock(pErr, pBuf);
    case C_WithList: return Encode_WithList(pErr, pBuf);
    case C_WithFirstBlock: return Encode_WithFB(pErr, pBuf);
    case C_WithListAndFirstBlock: return Encode_WithListFB(pErr, pBuf);
    case C_WithBlock: return Encode_WithBlock(pErr, pBuf);
    case C_LastItem: break;
    }
    pErr.Set_CoderFool(L"ActionRequest: неправильный Choice " + Str_ConvertToString(static_cast<int>(Choice)),
                       UnicodeString());
    return false;
}

// Writes the object descriptor, a one-byte flag saying whether method parameters follow, and then
// the parameters. A null Data.Cur writes flag 0 and nothing more.
bool T_DLMS_ActionRequest::Encode_Normal(TError& pErr, TSmartBuffer& pBuf)
{
    EncodeObject(pBuf);
    if (!Data.Cur) {
        pBuf.Put_Byte(0);
        return true;
    }
    pBuf.Put_Byte(1);
    // The offset is taken after the flag, so the secret range covers only the parameter bytes. For
    // example, if the size is 12 here and 20 after encoding, the range is (12, 8).
    const unsigned parametersStart = pBuf.GetSize();
    if (!Data.Encode(pErr, pBuf))
        return false;
    if (DLMS_IsSecretMethod(Object))
        AddSecretRange(parametersStart, pBuf.GetSize() - parametersStart);
    return true;
}

// The next-block body is only the 4-byte block number, and no IAP-dependent data follows it.
bool T_DLMS_ActionRequest::Encode_NextBlock(TError&, TSmartBuffer& pBuf)
{
    pBuf.Put_UInt32(BlockNumber, true);
    return true;
}

bool T_DLMS_ActionRequest::Encode_WithList(TError& pErr, TSmartBuffer&)
{
    return NotReleased(pErr, L"T_DLMS_ActionRequest::Encode_WithList");
}

bool T_DLMS_ActionRequest::Encode_WithFB(TError& pErr, TSmartBuffer&)
{
    return NotReleased(pErr, L"T_DLMS_ActionRequest::Encode_WithFB");
}

bool T_DLMS_ActionRequest::Encode_WithListFB(TError& pErr, TSmartBuffer&)
{
    return NotReleased(pErr, L"T_DLMS_ActionRequest::Encode_WithListFB");
}

bool T_DLMS_ActionRequest::Encode_WithBlock(TError& pErr, TSmartBuffer&)
{
    return NotReleased(pErr, L"T_DLMS_ActionRequest::Encode_WithBlock");
}

// The choice position is taken before the read, so a bad choice is dumped starting with that byte.
// Values outside 1..6 are rejected, which includes C_LastItem (7), so the switch never reaches its
// break.
bool T_DLMS_ActionRequest::VM_Parse(TError& pErr, TSmartBuffer& pBuf)
{
    if (!pBuf.CheckLeft(pErr, 1, L"T_DLMS_ActionRequest::VM_Parse"))
        return false;
    const unsigned choicePos = pBuf.GetIndex();
    const unsigned char choice = pBuf.Get_Byte();
    if (choice < C_Normal || choice > C_WithBlock)
        return BadChoice(pErr, pBuf, choicePos);
    Choice = static_cast<T_Choice>(choice);
    switch (Choice) {
    case C_Normal: return Parse_Normal(pErr, pBuf);
    case C_NextBlock: return Parse_NextBlock(pErr, pBuf);
    case C_WithList: return Parse_WithList(pErr, pBuf);
    case C_WithFirstBlock: return Parse_WithFB(pErr, pBuf);
    case C_WithListAndFirstBlock: return Parse_WithListFB(pErr, pBuf);
    case C_WithBlock: return Parse_WithBlock(pErr, pBuf);
    case C_LastItem: break;
    }
    return false;
}

bool T_DLMS_ActionRequest::Parse_Normal(TError& pErr, TSmartBuffer&)
{
    return NotReleased(pErr, L"T_DLMS_ActionRequest::Parse_Normal");
}

bool T_DLMS_ActionRequest::Parse_NextBlock(TError& pErr, TSmartBuffer&)
{
    return NotReleased(pErr, L"T_DLMS_ActionRequest::Parse_NextBlock");
}

bool T_DLMS_ActionRequest::Parse_WithList(TError& pErr, TSmartBuffer&)
{
    return NotReleased(pErr, L"T_DLMS_ActionRequest::Parse_WithList");
}

bool T_DLMS_ActionRequest::Parse_WithFB(TError& pErr, TSmartBuffer&)
{
    return NotReleased(pErr, L"T_DLMS_ActionRequest::Parse_WithFB");
}

bool T_DLMS_ActionRequest::Parse_WithListFB(TError& pErr, TSmartBuffer&)
{
    return NotReleased(pErr, L"T_DLMS_ActionRequest::Parse_WithListFB");
}

bool T_DLMS_ActionRequest::Parse_WithBlock(TError& pErr, TSmartBuffer&)
{
    return NotReleased(pErr, L"T_DLMS_ActionRequest::Parse_WithBlock");
}

// Builds a trace label from Name and the choice. Only the normal choice adds the object
// description. Any other value prints the raw choice number.
UnicodeString T_DLMS_ActionRequest::VM_GetFrStr() const
{
    switch (Choice) {
    case C_Normal: return Name + L"_Normal " + Object.GetFrStr();
    case C_NextBlock: return Name + L"_NextBlock";
    case C_WithList: return Name + L"_WithList";
    case C_WithFirstBlock: return Name + L"_WithFirstBlock";
    case C_WithListAndFirstBlock: return Name + L"_WithListAndFirstBlock";
    case C_WithBlock: return Name + L"_WithBlock";
    case C_LastItem: break;
    }
    return Name + L"Choice#" + Str_ConvertToString(static_cast<int>(Choice));
}

void T_DLMS_ActionRequest::VM_Clear() {}

// ---------------------------------------------------------------- response

T_DLMS_ActionResponse::T_DLMS_ActionResponse(TLog* pLog)
    : T_DLMS_PDUBase(ZRC_DLMS_apduID_ActionResponse, L"ActionResponse", pLog)
{
}

// Two bytes are required up front, covering the choice byte and at least one byte after it.
// Choices outside 1..4 are rejected before ParseIAP runs, and the IAP is read before any body.
bool T_DLMS_ActionResponse::VM_Parse(TError& pErr, TSmartBuffer& pBuf)
{
    if (!pBuf.CheckLeft(pErr, 2, L"T_DLMS_ActionResponse::VM_Parse"))
        return false;
    const unsigned choicePos = pBuf.GetIndex();
    const unsigned char choice = pBuf.Get_Byte();
    if (choice < C_Normal || choice > C_NextBlock)
        return BadChoice(pErr, pBuf, choicePos);
    Choice = static_cast<T_Choice>(choice);
    if (!ParseIAP(pErr, pBuf))
        return false;
    switch (Choice) {
    case C_Normal: return Parse_Normal(pErr, pBuf);
    case C_WithBlock: return Parse_WithBlock(pErr, pBuf);
    case C_WithList: return Parse_WithList(pErr, pBuf);
    case C_NextBlock: return Parse_NextBlock(pErr, pBuf);
    case C_LastItem: break;
    }
    return false;
}

// Reads one Action-Response-With-Optional-Data: a result byte, then a flag byte, and only if the
// flag is nonzero a Get-Data-Result. When the flag is 0, pResult.DataResult is returned untouched,
// so the caller's value decides what it holds.
bool T_DLMS_ActionResponse::Parse_ResponseData(TError& pErr, TSmartBuffer& pBuf, T_DLMS_ActRespWichOptData& pResult)
{
    static const wchar_t* const C_Method = L"T_DLMS_ActionResponse::Parse_ResponseData";
    if (!pBuf.CheckLeft(pErr, 2, C_Method))
        return false;
    pResult.ActionResult = static_cast<E_DLMS_ActionResult>(pBuf.Get_Byte());
    if (pBuf.Get_Byte() == 0)
        return true;
    if (!pBuf.CheckLeft(pErr, 1, C_Method))
        return false;
    // In the Get-Data-Result, choice 0 is followed by data and choice 1 by a data-access-result
    // byte. Any larger value fails. The following CheckLeft makes sure one byte of either body is
    // present.
    const unsigned char choice = pBuf.Get_Byte();
    if (choice > 1) {
        pErr.Set_InvalidData(L"Неправильный тип Choice в поле GetDataResult",
                             Str_ConvertToString(static_cast<unsigned>(choice)));
        return false;
    }
    if (!pBuf.CheckLeft(pErr, 1, C_Method))
        return false;
    if (choice == 1) {
        pResult.DataResult.DataAccessResult = static_cast<E_DLMS_DataAccessResult>(pBuf.Get_Byte());
        return true;
    }
    // Parsed data is marked as a success so that a holder of the result can tell it apart from a
    // returned data-access-result.
    pResult.DataResult.DataAccessResult = C_DLMS_DARes_Success;
    return pResult.DataResult.Data.Parse(pErr, pBuf);
}

// Some servers end the answer right after the result, leaving out the byte that says no data follows: read
// as the result without return data once the APDU is known to be whole. The result is asked for alone, so a
// reader asks for no byte past such an answer's end.
bool T_DLMS_ActionResponse::Parse_Normal(TError& pErr, TSmartBuffer& pBuf)
{
    if (!pBuf.CheckLeft(pErr, 1, L"T_DLMS_ActionResponse::Parse_Normal"))
        return false;
    // The single-byte branch applies only to a whole APDU. For example, a whole APDU with exactly
    // 1 byte left is read as the result alone, while 2 or more bytes left go through
    // Parse_ResponseData and its flag byte.
    if (IsWhole() && pBuf.GetSizeLeft() == 1) {
        ResponseSingle.ActionResult = static_cast<E_DLMS_ActionResult>(pBuf.Get_Byte());
        return true;
    }
    return Parse_ResponseData(pErr, pBuf, ResponseSingle);
}

bool T_DLMS_ActionResponse::Parse_WithBlock(TError& pErr, TSmartBuffer& pBuf)
{
    // Six bytes cover the last-block flag, the 4-byte block number and at least one byte of the
    // length prefix.
    if (!pBuf.CheckLeft(pErr, 6, L"T_DLMS_ActionResponse::Parse_WithBlock"))
        return false;
    LastBlock = pBuf.Get_Byte() != 0;
    BlockNumber = pBuf.Get_UInt32(true);
    unsigned length = 0;
    // The declared length is checked against the bytes remaining before anything is copied, so a
    // length that is too large fails instead of copying past the end.
    if (!ParseLength(pErr, pBuf, length, L"RawData") || !NeedDeclared(pErr, pBuf, length, L"RawData"))
        return false;
    return pBuf.Get_Bytes(RawData, length);
}

bool T_DLMS_ActionResponse::Parse_WithList(TError& pErr, TSmartBuffer& pBuf)
{
    unsigned count = 0;
    // The minimum size is computed in 64 bits so that a large count cannot wrap. For example,
    // 0x80000000 items of 2 bytes need 2^32 bytes, which would be 0 in 32 bits. The check comes
    // before the reserve, so a false count cannot make the reserve ask for a huge amount of
    // memory.
    if (!ParseLength(pErr, pBuf, count, L"ResponseList") ||
        !NeedDeclared(pErr, pBuf, static_cast<uint64_t>(count) * C_MinResponseDataSize, L"ResponseList"))
        return false;
    ResponseList.reserve(count);
    // Items are appended to ResponseList, which VM_Clear empties. If an item fails partway
    // through, the items parsed before it stay in the list.
    for (unsigned i = 0; i < count; ++i) {
        T_DLMS_ActRespWichOptData item;
        if (!Parse_ResponseData(pErr, pBuf, item))
            return false;
        ResponseList.push_back(std::move(item));
    }
    return true;
}

bool T_DLMS_ActionResponse::Parse_NextBlock(TError& pErr, TSmartBuffer& pBuf)
{
    // The body is only the 4-byte block number, read with the same flag that the block parser
    // uses.
    if (!pBuf.CheckLeft(pErr, 4, L"T_DLMS_ActionResponse::Parse_NextBlock"))
        return false;
    BlockNumber = pBuf.Get_UInt32(true);
    return true;
}

bool T_DLMS_ActionResponse::VM_Encode(TError& pErr, TSmartBuffer& pBuf)
{
    // Dispatches on Choice without first writing a choice byte. C_LastItem, or any value outside
    // the enum, fails with a coder error.
    switch (Choice) {
    case C_Normal: return Encode_Normal(pErr, pBuf);
    case C_WithBlock: return Encode_WithBlock(pErr, pBuf);
    case C_WithList: return Encode_WithList(pErr, pBuf);
    case C_NextBlock: return Encode_NextBlock(pErr, pBuf);
    case C_LastItem: break;
    }
    pErr.Set_CoderFool(L"ActionResponse: неправильный Choice " + Str_ConvertToString(static_cast<int>(Choice)),
                       UnicodeString());
    return false;
}

bool T_DLMS_ActionResponse::Encode_Normal(TError& pErr, TSmartBuffer&)
{
    return NotReleased(pErr, L"T_DLMS_ActionResponse::Encode_Normal");
}

bool T_DLMS_ActionResponse::Encode_WithBlock(TError& pErr, TSmartBuffer&)
{
    return NotReleased(pErr, L"T_DLMS_ActionResponse::Encode_WithBlock");
}

bool T_DLMS_ActionResponse::Encode_WithList(TError& pErr, TSmartBuffer&)
{
    return NotReleased(pErr, L"T_DLMS_ActionResponse::Encode_WithList");
}

bool T_DLMS_ActionResponse::Encode_NextBlock(TError& pErr, TSmartBuffer&)
{
    return NotReleased(pErr, L"T_DLMS_ActionResponse::Encode_NextBlock");
}

// For the normal choice, the action result and data-access result are printed as numbers. The
// data's type and value are appended when IsData() holds, and NoData is printed otherwise.
UnicodeString T_DLMS_ActionResponse::VM_GetFrStr() const
{
    switch (Choice) {
    case C_Normal: {
        const T_DLMS_DataResult& result = ResponseSingle.DataResult;
        return Name + L"_Normal" + L", ActRes: " + Str_ConvertToString(static_cast<int>(ResponseSingle.ActionResult)) +
               L", DataRes: " + Str_ConvertToString(static_cast<int>(result.DataAccessResult)) +
               (result.IsData() ? L", Data: " + result.Data.GetFrStr_TypeAndValue() : UnicodeString(L", NoData: "));
    }
    case C_WithBlock: return Name + L"_WithBlock";
    case C_WithList: return Name + L"_WithList";
    case C_NextBlock: return Name + L"_NextBlock";
    case C_LastItem: break;
    }
    return Name + L"Choice#" + Str_ConvertToString(static_cast<int>(Choice));
}

// Every field back to its construction value, so that nothing of an earlier answer survives a new parse.
void T_DLMS_ActionResponse::VM_Clear()
{
    Choice = C_Normal;
    ResponseSingle = T_DLMS_ActRespWichOptData();
    LastBlock = true;
    BlockNumber = 0;
    RawData.clear();
    ResponseList.clear();
}

} // namespace Korvel::Elmeter
