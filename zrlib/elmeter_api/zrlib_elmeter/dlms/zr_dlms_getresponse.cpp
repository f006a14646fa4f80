/*
 * Parses and encodes DLMS Get-Response APDUs in the normal, with-data-block and with-list forms.
 * Both directions handle the choice byte and the IAP, then the body for that choice. A single
 * result is kept in Result, a block in DataBlock, LastBlock, DataBlockChoice and RawBlockData, and
 * a list in ListItems. Encode_GetDataResult is the writer for each Get-Data-Result, and
 * Parse_GetDataResult hands the read to T_DLMS_DataResult::Parse, adding the method name when that
 * fails.
 */
#include "dlms/zr_dlms_getresponse.h"

using namespace Korvel::System;

namespace Korvel::Elmeter {

namespace {

// Bytes shown on each side of the read position after a bad data-block choice.
constexpr unsigned C_AroundDumpBytes = 6;
// A Get-Data-Result takes at least its choice byte and one more (a data tag or a result).
constexpr unsigned C_MinDataResultSize = 2;

} // namespace

T_DLMS_GetResponse::T_DLMS_GetResponse(TLog* pLog) : T_DLMS_PDUBase(ZRC_DLMS_apduID_GetResponse, L"GetResponse", pLog)
{
}

// Rejects any choice outside C_Normal..C_WithList and puts the method's name in the message.
bool T_DLMS_GetResponse::SetChoice(TError& pErr, uint8_t pChoice, const wchar_t* pMethod)
{
    if (pChoice < C_Normal || pChoice > C_WithList) {
        pErr.Set_InvalidData(GetErrName(pMethod) + L": неправильный Choice",
                             Str_ConvertToString(static_cast<unsigned>(pChoice)));
        return false;
    }
    Choice = static_cast<E_CHOICE>(pChoice);
    return true;
}

bool T_DLMS_GetResponse::Parse_GetDataResult(TError& pErr, TSmartBuffer& pBuf, T_DLMS_DataResult& pResult,
                                             const wchar_t* pMethod)
{
    if (pResult.Parse(pErr, pBuf))
        return true;
    pErr.SetLastDetails(GetErrName(pMethod));
    return false;
}

// Any DataAccessResult other than C_DLMS_DARes_NotPresent is written as choice 1 followed by that
// result. Data is written, after choice 0, only when the result is C_DLMS_DARes_NotPresent.
bool T_DLMS_GetResponse::Encode_GetDataResult(TError& pErr, TSmartBuffer& pBuf, const T_DLMS_DataResult& pResult) const
{
    if (pResult.DataAccessResult != C_DLMS_DARes_NotPresent) {
        pBuf.Put_Byte(1);
        pBuf.Put_Byte(static_cast<unsigned char>(pResult.DataAccessResult));
        return true;
    }
    pBuf.Put_Byte(0);
    return pResult.Data.Encode(pErr, pBuf);
}

bool T_DLMS_GetResponse::VM_Parse(TError& pErr, TSmartBuffer& pBuf)
{
    // The short-circuit order matters: the two bytes are checked, then the choice is read and
    // validated, and only then is the IAP parsed.
    if (!NeedBytes(pErr, pBuf, 2, L"VM_Parse") || !SetChoice(pErr, pBuf.Get_Byte(), L"VM_Parse") ||
        !ParseIAP(pErr, pBuf))
        return false;
    switch (Choice) {
    case C_Normal: return Parse_GetDataResult(pErr, pBuf, Result, L"VM_Parse");
    case C_WithDataBlock: return Parse_WithDataBlock(pErr, pBuf);
    case C_WithList: return Parse_WithList(pErr, pBuf);
    }
    return false;
}

bool T_DLMS_GetResponse::Parse_WithDataBlock(TError& pErr, TSmartBuffer& pBuf)
{
    // Six bytes cover the last-block flag, the 4-byte block number and the block's choice byte.
    // RawBlockData is cleared before the reads, so a result-type block, or one that fails, leaves
    // it empty.
    if (!NeedBytes(pErr, pBuf, 6, L"VM_Parse"))
        return false;
    RawBlockData.Clear();
    LastBlock = pBuf.Get_Byte() != 0;
    DataBlock = pBuf.Get_UInt32(true);
    const unsigned char choice = pBuf.Get_Byte();
    if (choice == C_BlockResult_Data) {
        DataBlockChoice = C_BlockResult_Data;
        unsigned length = 0;
        // The declared length must fit in the bytes remaining before TakeBytes copies them into
        // RawBlockData.
        if (!ParseLength(pErr, pBuf, length, L"DataBlock.RawData") ||
            !NeedDeclared(pErr, pBuf, length, L"DataBlock.RawData"))
            return false;
        TakeBytes(pBuf, length, RawBlockData);
        return true;
    }
    if (choice == C_BlockResult_Result) {
        DataBlockChoice = C_BlockResult_Result;
        if (!NeedBytes(pErr, pBuf, 1, L"VM_Parse"))
            return false;
        Result.DataAccessResult = static_cast<E_DLMS_DataAccessResult>(pBuf.Get_Byte());
        return true;
    }
    // The dump shows six bytes on each side of the current index, which is just past the bad
    // choice byte.
    pErr.Set_Parse(L"Неправильный Choice в Get-Response-With-Datablock.DataBlock",
                   pBuf.GetHexStrAroundIndex(C_AroundDumpBytes, true));
    return false;
}

bool T_DLMS_GetResponse::Parse_WithList(TError& pErr, TSmartBuffer& pBuf)
{
    unsigned count = 0;
    // The 64-bit product keeps a large count from wrapping. Each result needs at least 2 bytes.
    // The local vector keeps ListItems unchanged if any result fails.
    if (!ParseLength(pErr, pBuf, count, L"ListItems") ||
        !NeedDeclared(pErr, pBuf, static_cast<uint64_t>(count) * C_MinDataResultSize, L"ListItems"))
        return false;
    std::vector<T_DLMS_DataResult> items(count);
    for (T_DLMS_DataResult& item : items)
        if (!Parse_GetDataResult(pErr, pBuf, item, L"VM_Parse"))
            return false;
    ListItems = std::move(items);
    return true;
}

bool T_DLMS_GetResponse::VM_Encode(TError& pErr, TSmartBuffer& pBuf)
{
    pBuf.Put_Byte(static_cast<unsigned char>(Choice));
    EncodeIAP(pBuf);
    switch (Choice) {
    case C_Normal: return Encode_GetDataResult(pErr, pBuf, Result);
    case C_WithDataBlock: return Encode_WithDataBlock(pErr, pBuf);
    case C_WithList: return Encode_WithList(pErr, pBuf);
    }
    pErr.Set_CoderFool(L"BadChoice", GetErrName(L"VM_Encode"));
    return false;
}

bool T_DLMS_GetResponse::Encode_WithDataBlock(TError& pErr, TSmartBuffer& pBuf) const
{
    pBuf.Put_Byte(LastBlock ? 1 : 0);
    pBuf.Put_UInt32(DataBlock, true);
    pBuf.Put_Byte(static_cast<unsigned char>(DataBlockChoice));
    // Only C_BlockResult_Result writes a single result byte. Any other DataBlockChoice writes a
    // length prefix and the raw block bytes.
    if (DataBlockChoice == C_BlockResult_Result) {
        pBuf.Put_Byte(static_cast<unsigned char>(Result.DataAccessResult));
        return true;
    }
    if (!pBuf.XDR_PutSize(pErr, RawBlockData.GetSize()))
        return false;
    pBuf.Put_Buffer(RawBlockData);
    return true;
}

bool T_DLMS_GetResponse::Encode_WithList(TError& pErr, TSmartBuffer& pBuf) const
{
    if (!pBuf.XDR_PutSize(pErr, ListItems.size()))
        return false;
    for (const T_DLMS_DataResult& item : ListItems)
        if (!Encode_GetDataResult(pErr, pBuf, item))
            return false;
    return true;
}

// A choice outside the three known ones gives an empty string.
UnicodeString T_DLMS_GetResponse::VM_GetFrStr() const
{
    switch (Choice) {
    case C_Normal: return L"GetResponse[Normal]. Result: " + Result.GetFrStr();
    case C_WithDataBlock: return L"GetResponse[WithDataBlock]. DataBlock: " + Str_ConvertToString(DataBlock);
    case C_WithList:
        return L"GetResponse[WithList]. ResultCount: " + Str_ConvertToString(static_cast<uint64_t>(ListItems.size()));
    }
    return UnicodeString();
}

// Resets the result, the block number, the list and the raw block. LastBlock and DataBlockChoice
// keep their values.
void T_DLMS_GetResponse::VM_Clear()
{
    Choice = C_Normal;
    Result.Clear();
    DataBlock = 0;
    ListItems.clear();
    RawBlockData.Clear();
}

} // namespace Korvel::Elmeter
