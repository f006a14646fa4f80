// The request services of the SPODES handler: one APDU exchange, Get (normal, with list, in blocks), Set
// (normal, in blocks sized by the meter's maximum PDU) and Action (normal, answered in blocks).

#include <algorithm>
#include <cstdint>

#include "protocol/zr_metpr_spodes.h"

namespace Korvel::Elmeter {

using Korvel::System::C_ERC_LimitExceeded;
using Korvel::System::TByteVector;
using Korvel::System::TError;
using Korvel::System::TSmartBuffer;
using Korvel::System::TXDR_Base;
using Korvel::System::TXDR_Variant;
using Korvel::System::UnicodeString;

namespace {

// The fixed bytes in front of the data of a Set request with the first data block: the LLC header (3), tag,
// choice and invoke-id (3), class id (2), logical name (6), attribute (1), access-selection flag (1),
// last-block flag (1) and block number (4); then the data's length field.
constexpr int64_t C_SetFirstBlockOverhead = 21;
// The same for a later data block: LLC header, tag, choice and invoke-id, last-block flag, block number.
constexpr int64_t C_SetNextBlockOverhead = 11;

// The most data bytes a Set block can carry in a PDU of pMaxPdu bytes with pOverhead fixed bytes; negative
// when not even the fixed bytes fit.
int64_t SetBlockRoom(uint32_t pMaxPdu, int64_t pOverhead)
{
    // The room is the PDU size less the fixed bytes, less the length field that a data field of
    // that whole room would take. With a PDU of 512 and the first block's 21 fixed bytes, 491
    // bytes remain, and the block carries 491 minus the size of a length field for 491. A room
    // below zero becomes -1, so callers only test the sign.
    const int64_t room = static_cast<int64_t>(pMaxPdu) - pOverhead;
    return room < 0 ? -1 : room - static_cast<int64_t>(Korvel::System::XDR_GetLengthSize(static_cast<uint64_t>(room)));
}

// Collected data that ends too early can never be completed: it is malformed, not short.
bool FailCollectedParse(TError& pErr, const wchar_t* pWhat)
{
    // Only a NoData error, meaning the parser ran out of bytes, is rewritten as a parse error
    // naming pWhat. Any other error is left as it stands. The result is always false, so callers
    // can return it directly.
    if (pErr.IsNoData())
        pErr.Set_Parse(UnicodeString(L"Данные ответа в блоках оборваны: ") + pWhat, L"");
    return false;
}

// Turns the meter's data-access result into a device error that carries both its code and its
// name. The result is always false.
bool DeviceRefusal(TError& pErr, E_DLMS_DataAccessResult pResult)
{
    pErr.Set_DevError(GetErrorCode_E_DLMS_DataAccessResult(pResult), pResult, GetName_E_DLMS_DataAccessResult(pResult),
                      L"");
    return false;
}

// Of an answer with a secret, the wire log keeps the LLC header and the PDU's tag, choice and invoke-id.
constexpr std::size_t C_SecretAnswerShown = 6;

// Everything past the first six bytes is marked secret. A 20-byte answer gets the one range {6,
// 14}. An answer of six bytes or fewer gets no range, because it holds nothing behind the header.
TSecretRanges SecretAnswerRanges(const TSmartBuffer& pAnswer)
{
    if (pAnswer.size() <= C_SecretAnswerShown)
        return {};
    return {{C_SecretAnswerShown, pAnswer.size() - C_SecretAnswerShown}};
}

// Success and NotPresent do not stop a block transfer. Any other result is the meter's reason for
// stopping it.
bool IsRefusal(E_DLMS_DataAccessResult pResult)
{
    return pResult != C_DLMS_DARes_Success && pResult != C_DLMS_DARes_NotPresent;
}

} // namespace

// ================= block collector =================

bool T_DLMS_BlockCollector::Append(TError& pErr, uint32_t pNumber, const TByteVector& pRaw, const wchar_t* pWhat)
{
    // Block numbers must follow the last accepted one without a gap. A repeated block or a skipped
    // number fails before anything is stored.
    if (pNumber != pvLast + 1) {
        pErr.Set_InvalidData(UnicodeString(pWhat) + L" - неправильный номер блока",
                             L"пришёл " + std::to_wstring(pNumber) + L", ожидался " + std::to_wstring(pvLast + 1));
        return false;
    }
    // The free space is computed as max minus min(max, size), so it cannot wrap around even if
    // Data already holds more than the maximum. With a maximum of 1000 and 900 bytes held, a
    // 100-byte block is accepted and a 101-byte block fails.
    if (pRaw.size() > pvMaxSize - std::min<std::size_t>(pvMaxSize, Data.size())) {
        pErr.Set(C_ERC_LimitExceeded, UnicodeString(L"Ответ в блоках больше допустимого: ") + pWhat,
                 L"больше " + std::to_wstring(pvMaxSize) + L" байт");
        return false;
    }
    // Counts the empty blocks received in a row, and a block with data resets the count to zero.
    // Once the run passes C_DLMS_MaxEmptyBlocksInRow, the transfer stops, since a meter sending
    // only empty blocks would never finish it.
    pvEmptyRun = pRaw.empty() ? pvEmptyRun + 1 : 0;
    if (pvEmptyRun > C_DLMS_MaxEmptyBlocksInRow) {
        pErr.Set_InvalidData(UnicodeString(pWhat) + L" - устройство передаёт пустые блоки",
                             L"пустых блоков подряд: " + std::to_wstring(pvEmptyRun));
        return false;
    }
    // Data and the last block number change only after the block has passed every check above.
    Data.Put_Buffer(pRaw, false);
    pvLast = pNumber;
    return true;
}

// ================= one APDU exchange =================

bool T_MetPr_Spodes::SendReceivePDU(TError& pErr, T_DLMS_PDUBase& pSndPDU, bool pSendLLC, T_DLMS_PDUVariant& pRcvPDU)
{
    // The link layer keeps its sequence numbers after such a failure: a request would go out under an N(S)
    // the meter may hold already and wait for an answer that never comes.
    if (pvLinkFailed) {
        // The stored item of the first link failure is added to pErr, so every refused request
        // reports the original cause rather than a new one.
        LogErr(L"Связь со счётчиком нарушена - запрос не передаю");
        pErr.Items.push_back(pvLinkError);
        return false;
    }
    TSmartBuffer send;
    if (pSendLLC)
        send.AddLLC(false);
    // The LLC header size is recorded before encoding. The PDU's own secret ranges are relative to
    // its bytes, and they are shifted by this size to point into the whole send buffer.
    const std::size_t header = send.size();
    if (IsLogging()) {
        LogMes(L"             send pdu ------->>>>");
        LogMes(L"Send PDU " + pSndPDU.GetFrStr());
    }
    if (!pSndPDU.Encode(pErr, send, true))
        return false;
    const TSecretRanges secrets = TrPr_ShiftSecrets(pSndPDU.GetSecretRanges(), 0, send.size() - header, header);
    // Set before sending, so the transport knows during this exchange whether the answer to come
    // carries a secret.
    Transport().SetAnswerSecret(pvAnswerSecret);
    if (!Transport().SendBytes(pErr, send, secrets)) {
        // A send that fails on the link sets the failure flag, and every later request of this
        // handler is refused before it is sent.
        NoteLinkFailure(pErr);
        return false;
    }
    TSmartBuffer answer;
    const bool ok = ReceivePDU(pErr, answer, pRcvPDU);
    if (!ok)
        NoteLinkFailure(pErr);
    if (IsLogging()) {
        LogMes(L"             receive pdu <<<<-------");
        // For a secret answer, only the PDU's tag name and a mask are logged, never its decoded
        // text.
        if (ok && pvAnswerSecret)
            LogMes(L"Receive PDU " + GetName_E_DLMS_PDU_TAG(pRcvPDU.GetTag()) + L" ***");
        else if (ok)
            LogMes(L"Receive PDU " + pRcvPDU.GetFrStr());
        else
            LogRes(L"SendReceive PDU", false, pErr);
    }
    return ok;
}

void T_MetPr_Spodes::NoteLinkFailure(const TError& pErr)
{
    // Only the first link failure is kept. Later failures, and errors that are not link failures,
    // leave the stored error unchanged, and nothing shown here clears the flag.
    if (pvLinkFailed || !IsLinkFailure(pErr))
        return;
    pvLinkFailed = true;
    pvLinkError = *pErr.GetLastItem();
}

// The answer is read in the pieces the parser asks for, so the layer below is never asked for a byte the
// answer does not hold.
bool T_MetPr_Spodes::ReceivePDU(TError& pErr, TSmartBuffer& pAnswer, T_DLMS_PDUVariant& pRcvPDU)
{
    // Answer bytes are masked in the wire log only while a secret scope is active.
    const TSecretRangesOf secrets = pvAnswerSecret ? TSecretRangesOf(SecretAnswerRanges) : TSecretRangesOf();
    // The first read asks for exactly the LLC header, the least that any answer holds.
    if (!Transport().ReceiveBytes(pErr, pAnswer, C_HDLC_LLCSize, secrets))
        return false;
    // While false, a parse that runs short asks for more bytes. It turns true once the transport
    // reports that the answer has ended.
    bool whole = false;
    for (;;) {
        // Each pass parses the whole buffer gathered so far from its start, not just the newly
        // received bytes.
        pAnswer.SetIndex(0);
        if (pRcvPDU.Parse(pErr, pAnswer, whole))
            return true;
        // Any error other than NoData means the bytes received are malformed, so reading more
        // cannot help. The dump is masked for a secret answer, and the hex context around the
        // failure point is shown only when the answer is not secret.
        if (!pErr.IsNoData()) {
            LogErr(L"Буфер парсинга: '" + DataDump(pAnswer, C_MetPr_ParseDumpBytes) + L"'");
            if (!pvAnswerSecret)
                LogErr(L"Спотыкач парсинга: '" + pAnswer.GetHexStrAroundIndex(15, true) + L"'");
            return false;
        }
        // The NoData item's context code tells how many more bytes the parser needs. The item is
        // removed, so it does not linger in pErr once those bytes arrive and the parse succeeds.
        const int32_t missing = pErr.GetLastCtxCode();
        pErr.Items.pop_back();
        // The meter's answer has ended: parsed once more as the whole APDU, a short form it may use is taken;
        // anything else still missing is the transport's to report.
        if (!whole && Transport().AnswerEnded()) {
            whole = true;
            continue;
        }
        // A missing count of zero or less still reads one byte, so the loop always makes progress.
        const uint32_t more = missing > 0 ? static_cast<uint32_t>(missing) : 1;
        // Caps the whole answer at C_HDLC_MaxAnswerSize, written so the subtraction cannot wrap.
        // If the buffer already holds max-10 bytes and the parser asks for 11 more, the answer
        // fails.
        if (more > C_HDLC_MaxAnswerSize - std::min<uint32_t>(C_HDLC_MaxAnswerSize, pAnswer.GetSize())) {
            pErr.Set_InvalidData(L"Ответ устройства длиннее наибольшего APDU",
                                 L"нужно ещё " + std::to_wstring(more) + L" байт");
            return false;
        }
        if (!Transport().ReceiveBytes(pErr, pAnswer, more, secrets))
            return false;
    }
}

UnicodeString T_MetPr_Spodes::DataDump(const TSmartBuffer& pData, unsigned pMaxBytes) const
{
    // While the answer is secret, the dump is replaced whole by the log's mask, whatever pMaxBytes
    // is.
    if (pvAnswerSecret)
        return Korvel::System::TLog::C_SecretMask;
    return pData.GetAsHexString(pMaxBytes);
}

// ================= Get =================

bool T_MetPr_Spodes::GetRequest(TError& pErr, TObis pObis, E_COSEM_ICID pClassID, unsigned pAttribute,
                                const TSmartBuffer& pSelectorRaw, T_DLMS_DataResult& pResult)
{
    pResult.Clear();
    T_DLMS_GetRequest request(GetLog());
    request.SetChoice_Normal();
    request.SetObject(pObis, pClassID, pAttribute);
    request.SelectorRaw = pSelectorRaw;
    // Built before the exchange and kept until return, so every exchange of this call, block
    // follow-ups included, takes place inside the scope.
    const T_SecretAnswerScope secret(*this, DLMS_IsSecretAttribute(request.Object));
    T_DLMS_PDUVariant answer(GetLog());
    if (!SendReceivePDU(pErr, request, true, answer))
        return false;
    T_DLMS_GetResponse* response = answer.GetResponse();
    if (response == nullptr) {
        pErr.Set_InvalidData(L"На GetRequest ожидался ответ GetResponse", L"");
        return false;
    }
    // A normal answer is copied as it is. A data-block answer is collected block by block. A
    // with-list answer cannot answer a normal request.
    if (response->Is_Normal()) {
        pResult = response->Result;
        return true;
    }
    if (response->Is_WithDataBlock())
        return CollectGetBlocks(pErr, *response, pResult);
    pErr.Set_InvalidData(L"Ответ GetResponseWithList на GetRequestNormal", L"");
    return false;
}

bool T_MetPr_Spodes::GetRequest(TError& pErr, TObis pObis, E_COSEM_ICID pClassID, unsigned pAttribute,
                                T_DLMS_DataResult& pResult)
{
    // The plain form sends no selective access, passing an empty selector.
    return GetRequest(pErr, pObis, pClassID, pAttribute, TSmartBuffer(), pResult);
}

bool T_MetPr_Spodes::GetRequest(TError& pErr, const T_DLMS_AttrMetDescriptorWS& pObject, T_DLMS_DataResult& pResult)
{
    TSmartBuffer selector;
    // A selector type of zero means no selective access, and the selector stays empty. Otherwise
    // the selector is the type byte followed by its encoded parameters.
    if (pObject.SelectorType != 0) {
        selector.Put_Byte(static_cast<unsigned char>(pObject.SelectorType));
        if (!pObject.SelectorXDR.Encode(pErr, selector))
            return false;
    }
    return GetRequest(pErr, pObject.Obis, static_cast<E_COSEM_ICID>(pObject.ClassID), pObject.AttrMetNo, selector,
                      pResult);
}

bool T_MetPr_Spodes::GetRequest(TError& pErr, const T_DLMS_AttrMetDescriptor& pObject, T_DLMS_DataResult& pResult)
{
    // The descriptor without a selector has nothing to encode, so it goes straight to the plain
    // form.
    return GetRequest(pErr, pObject.Obis, static_cast<E_COSEM_ICID>(pObject.ClassID), pObject.AttrMetNo, pResult);
}

// The blocks of a normal Get carry the A-XDR data of the value; behind the "data" choice of Get-Data-Result
// they read as the result of a one-PDU answer.
bool T_MetPr_Spodes::CollectGetBlocks(TError& pErr, T_DLMS_GetResponse& pFirstResponse, T_DLMS_DataResult& pResult)
{
    TSmartBuffer data;
    // The size logged below counts this leading byte as well as the collected data.
    data.Put_Byte(0x00);
    // The sum is logged even when collection fails, so the blocks received up to the failure show
    // in the log.
    const bool ok = ReceiveGetResponseBlocks(pErr, pFirstResponse, data);
    LogMes(L"Приняты суммарные данные (" + std::to_wstring(data.size()) +
           L"): " + DataDump(data, C_MetPr_BlocksDumpBytes));
    if (!ok)
        return false;
    data.SetIndex(0);
    // A result that ends inside the collected data becomes a parse error rather than a NoData
    // error.
    if (!pResult.Parse(pErr, data)) {
        FailCollectedParse(pErr, L"GetResponse");
        LogErr(L"T_MetPr_Spodes::GetRequest. Parse pResult. " + pErr.GetFrStr());
        return false;
    }
    return true;
}

bool T_MetPr_Spodes::ReceiveGetResponseBlocks(TError& pErr, T_DLMS_GetResponse& pFirstResponse,
                                              TSmartBuffer& pResultData)
{
    static const wchar_t* const C_What = L"GetResponseWithDataBlock";
    T_DLMS_BlockCollector blocks;
    T_DLMS_PDUVariant next(GetLog());
    T_DLMS_GetResponse* response = &pFirstResponse;
    for (;;) {
        // A block that carries a data-access result in place of data ends the transfer as a device
        // error, with nothing stored.
        if (response->DataBlockChoice == T_DLMS_GetResponse::C_BlockResult_Result) {
            const E_DLMS_DataAccessResult result = response->Result.DataAccessResult;
            pErr.Set_DevError(GetErrorCode_E_DLMS_DataAccessResult(result), result, L"Получение многоблочного ответа",
                              L"");
            return false;
        }
        if (!blocks.Append(pErr, response->DataBlock, response->RawBlockData, C_What))
            return false;
        if (response->LastBlock)
            break;
        T_DLMS_GetRequest request(GetLog());
        request.SetChoice_Next();
        // Each Next request acknowledges the last block number accepted, asking the meter for the
        // following block.
        request.BlockNumber = blocks.GetLastNumber();
        if (!SendReceivePDU(pErr, request, true, next))
            return false;
        response = next.GetResponse();
        // Once the transfer has begun, only further data-block answers are accepted.
        if (response == nullptr || !response->Is_WithDataBlock()) {
            pErr.Set_InvalidData(L"На GetRequest[Next] ожидался ответ GetResponse[WDB]", L"");
            return false;
        }
    }
    // Data reaches pResultData only after the last block has arrived; a failed transfer leaves
    // pResultData untouched.
    pResultData.Put_Buffer(blocks.Data);
    return true;
}

bool T_MetPr_Spodes::GetRequestWithList(TError& pErr, const std::vector<T_DLMS_AttrMetDescriptorWS>& pObjects,
                                        std::vector<T_DLMS_DataResult>& pResults)
{
    pResults.clear();
    T_DLMS_GetRequest request(GetLog());
    request.SetChoice_WithList();
    request.ListItems = pObjects;
    // The answer is treated as secret if any one item of the list is a secret attribute.
    const T_SecretAnswerScope secret(
        *this, std::any_of(pObjects.begin(), pObjects.end(),
                           [](const T_DLMS_AttrMetDescriptorWS& pObject) { return DLMS_IsSecretAttribute(pObject); }));
    T_DLMS_PDUVariant answer(GetLog());
    if (!SendReceivePDU(pErr, request, true, answer))
        return false;
    T_DLMS_GetResponse* response = answer.GetResponse();
    if (response == nullptr) {
        pErr.Set_InvalidData(L"На GetRequest ожидался ответ GetResponse", L"");
        return false;
    }
    if (response->Is_WithList()) {
        pResults = response->ListItems;
        return true;
    }
    if (response->Is_Normal()) {
        pErr.Set_InvalidData(L"Ответ GetResponseNormal на GetRequestWithList", L"");
        return false;
    }
    // A block answer here has no prefix byte, because the collected list data opens with its own
    // count of results.
    TSmartBuffer data;
    if (!ReceiveGetResponseBlocks(pErr, *response, data))
        return false;
    LogRes(L"Получен суммарный блок данных: " + DataDump(data, C_MetPr_BlocksDumpBytes), true, pErr);
    data.SetIndex(0);
    const bool ok = GetWithList_ParseResponses(pErr, data, pResults);
    LogRes(L"Распарсено ответов: " + std::to_wstring(pResults.size()), ok, pErr);
    return ok;
}

bool T_MetPr_Spodes::GetWithList_ParseResponses(TError& pErr, TSmartBuffer& pData,
                                                std::vector<T_DLMS_DataResult>& pResults)
{
    // The collected data opens with the count of results, followed by that many results. Running
    // out of bytes anywhere is reported as a parse error. Results are appended to pResults, which
    // GetRequestWithList clears before it starts.
    unsigned count = 0;
    if (!pData.XDR_GetSize(pErr, count))
        return FailCollectedParse(pErr, L"GetResponseWithList");
    for (unsigned i = 0; i < count; ++i) {
        T_DLMS_DataResult result;
        if (!result.Parse(pErr, pData))
            return FailCollectedParse(pErr, L"GetResponseWithList");
        pResults.push_back(std::move(result));
    }
    return true;
}

bool T_MetPr_Spodes::SetError_ParseWithListQnt(TError& pErr)
{
    // Sets the error for a count mismatch between answers and requests. The result is always
    // false.
    pErr.Set_Parse(L"Количество ответов на GetRequestWithList не совпадает с количеством запросов", L"");
    return false;
}

// ================= Set =================

bool T_MetPr_Spodes::SetRequest(TError& pErr, TObis pObis, E_COSEM_ICID pClassID, unsigned pAttribute,
                                const TXDR_Base& pValue, bool pSecret)
{
    T_DLMS_SetRequest request(GetLog());
    request.SetChoice_Normal();
    request.SetObject(pObis, pClassID, pAttribute);
    // The value is treated as secret if the caller says so or if the attribute itself is a secret
    // one.
    request.SecretValue = pSecret || DLMS_IsSecretAttribute(request.Object);
    request.Data.Cur = pValue.Clone();
    TSmartBuffer scratch;
    scratch.AddLLC(false);
    // The request is encoded with its LLC header into a scratch buffer only to measure it; this
    // buffer is never sent.
    if (!request.Encode(pErr, scratch, true))
        return false;

    // A request larger than the meter's maximum PDU goes in blocks.
    const bool inBlocks = scratch.GetSize() > DLMS_MaxPDUSize;
    T_DLMS_PDUVariant answer(GetLog());
    if (inBlocks ? !SetRequestInBlocks(pErr, request, answer) : !SendReceivePDU(pErr, request, true, answer))
        return false;
    T_DLMS_SetResponse* response = answer.SetResponse();
    if (response == nullptr) {
        pErr.Set_InvalidData(L"На SetRequest ожидался ответ SetResponse", L"");
        return false;
    }
    // A single request expects a normal response, and a block transfer expects the response to its
    // last data block.
    if (!inBlocks && !response->IsNormal()) {
        pErr.Set_InvalidData(L"На SetRequest[Normal] ожидался ответ SetResponse[Normal]", L"");
        return false;
    }
    if (inBlocks && !response->IsLastDataBlock()) {
        pErr.Set_InvalidData(L"На SetRequest[LastBlock] ожидался ответ SetResponse[LastBlock]", L"");
        return false;
    }
    // Only Success passes here. Every other result, NotPresent included, becomes a device error.
    if (response->DataAccessResult != C_DLMS_DARes_Success)
        return DeviceRefusal(pErr, response->DataAccessResult);
    return true;
}

bool T_MetPr_Spodes::SetRequest(TError& pErr, TObis pObis, E_COSEM_ICID pClassID, unsigned pAttribute,
                                const TXDR_Variant& pValue, bool pSecret)
{
    // The variant must hold a value before it can be sent.
    if (!pValue.CheckCur(pErr))
        return false;
    return SetRequest(pErr, pObis, pClassID, pAttribute, *pValue.Cur, pSecret);
}

bool T_MetPr_Spodes::SetRequest(TError& pErr, const T_DLMS_AttrMetDescriptorWS& pObject, const TXDR_Base& pValue,
                                T_ScriptCmdResult* pResult, bool pSecret)
{
    const bool ok =
        SetRequest(pErr, pObject.Obis, static_cast<E_COSEM_ICID>(pObject.ClassID), pObject.AttrMetNo, pValue, pSecret);
    // When a result record is given, it gets the same outcome and error as the return value.
    if (pResult != nullptr)
        pResult->Set(ok, pErr);
    return ok;
}

// The value's A-XDR bytes in blocks that each fill the meter's maximum PDU; the last answer is left in
// pAnswer for the caller.
bool T_MetPr_Spodes::SetRequestInBlocks(TError& pErr, T_DLMS_SetRequest& pRequest, T_DLMS_PDUVariant& pAnswer)
{
    TSmartBuffer data;
    if (!pRequest.Data.Encode(pErr, data))
        return false;
    // Later blocks carry fewer fixed bytes and so get at least as much room as the first. Checking
    // only the first block's room therefore covers both.
    const int64_t firstRoom = SetBlockRoom(DLMS_MaxPDUSize, C_SetFirstBlockOverhead);
    const int64_t nextRoom = SetBlockRoom(DLMS_MaxPDUSize, C_SetNextBlockOverhead);
    if (firstRoom < 0) {
        pErr.Set_InvalidData(L"Не получилось поместить данные в согласованный размер PDU",
                             L"PDU устройства: " + std::to_wstring(DLMS_MaxPDUSize));
        return false;
    }
    std::size_t sent = 0;
    // Each call takes up to pRoom bytes from where the last block ended, and marks the block last
    // once every byte is taken. With a first room of 488 and a next room of 498, 1000 bytes go as
    // blocks of 488, 498 and 14.
    auto takeBlock = [&](int64_t pRoom) {
        const std::size_t size = std::min<std::size_t>(data.size() - sent, static_cast<std::size_t>(pRoom));
        pRequest.BlockRawData.SetFromBuffer(data, static_cast<unsigned>(sent), static_cast<unsigned>(size));
        sent += size;
        pRequest.LastBlock = sent == data.size();
    };
    pRequest.SetChoice_WithFirstDataBlock();
    pRequest.BlockNum = 1;
    takeBlock(firstRoom);
    for (;;) {
        if (!SendReceivePDU(pErr, pRequest, true, pAnswer))
            return false;
        // The answer to the last block is not checked here; SetRequest checks it.
        if (pRequest.LastBlock)
            return true;
        const T_DLMS_SetResponse* response = pAnswer.SetResponse();
        if (response == nullptr) {
            pErr.Set_InvalidData(L"На SetRequest ожидался ответ SetResponse", L"");
            return false;
        }
        // An intermediate answer must acknowledge a data block, or else give the meter's refusal.
        if (!response->IsDataBlock()) {
            // A meter that stops the transfer says why in its result; that is the error the user needs.
            if (IsRefusal(response->DataAccessResult))
                return DeviceRefusal(pErr, response->DataAccessResult);
            pErr.Set_InvalidData(L"На SetRequest[Normal] ожидался ответ SetResponse[DataBlock]", L"");
            return false;
        }
        // The meter must acknowledge exactly the block just sent before the next one goes.
        if (response->BlockNumber != pRequest.BlockNum) {
            pErr.Set_InvalidData(L"Ошибка нумерации блоков (пришёл " + std::to_wstring(response->BlockNumber) +
                                     L", ожидался " + std::to_wstring(pRequest.BlockNum) + L")",
                                 L"");
            return false;
        }
        // Every block after the first uses the with-data-block choice, numbered one higher than
        // the block before.
        pRequest.SetChoice_WithDataBlock();
        ++pRequest.BlockNum;
        takeBlock(nextRoom);
    }
}

// ================= Action =================

bool T_MetPr_Spodes::ActionRequest(TError& pErr, TObis pObis, E_COSEM_ICID pClassID, unsigned pMethod,
                                   const TXDR_Variant& pParams, TXDR_Variant& pResult)
{
    pResult.Reset();
    T_DLMS_ActionRequest request(GetLog());
    request.Choice = T_DLMS_ActionRequest::C_Normal;
    request.SetObject(pObis, pClassID, pMethod);
    // With no value in pParams, the request is sent without method data.
    if (pParams.Cur)
        request.Data = pParams;
    // The answer to the HLS reply is the meter's proof.
    const T_SecretAnswerScope secret(*this, DLMS_IsSecretMethod(request.Object));
    T_DLMS_PDUVariant answer(GetLog());
    if (!SendReceivePDU(pErr, request, true, answer))
        return false;
    T_DLMS_ActionResponse* response = answer.ActionResponse();
    if (response != nullptr && response->Choice == T_DLMS_ActionResponse::C_Normal) {
        const E_DLMS_ActionResult result = response->ResponseSingle.ActionResult;
        // Any result other than Success becomes a device error naming the action result. On
        // success, the data result is copied to pResult.
        if (result != C_DLMS_ActRes_Success) {
            pErr.Set_DevError(GetErrorCode_E_DLMS_ActionResult(result), result, GetName_E_DLMS_ActionResult(result),
                              L"");
            return false;
        }
        pResult = response->ResponseSingle.DataResult.Data;
        return true;
    }
    // An answer in blocks is collected. Any other response, or none, is an error.
    if (response != nullptr && response->Choice == T_DLMS_ActionResponse::C_WithBlock)
        return CollectActionBlocks(pErr, *response, pResult);
    pErr.Set_InvalidData(L"На ActionRequest ожидался ответ ActionResponse", L"");
    return false;
}

bool T_MetPr_Spodes::ActionRequest(TError& pErr, TObis pObis, E_COSEM_ICID pClassID, unsigned pMethod)
{
    TXDR_Variant result;
    // The form without parameters sends no method data and discards the method's result.
    return ActionRequest(pErr, pObis, pClassID, pMethod, TXDR_Variant(), result);
}

bool T_MetPr_Spodes::CollectActionBlocks(TError& pErr, T_DLMS_ActionResponse& pFirstResponse, TXDR_Variant& pResult)
{
    static const wchar_t* const C_What = L"ActionResponseWithPblock";
    T_DLMS_BlockCollector blocks;
    T_DLMS_PDUVariant next(GetLog());
    T_DLMS_ActionResponse* response = &pFirstResponse;
    for (;;) {
        // Each block is checked and appended before the collector decides whether to ask for the
        // next one.
        if (!blocks.Append(pErr, response->BlockNumber, response->RawData, C_What))
            return false;
        if (response->LastBlock)
            break;
        T_DLMS_ActionRequest request(GetLog());
        request.Choice = T_DLMS_ActionRequest::C_NextBlock;
        // The Next request echoes the number of the block just received.
        request.BlockNumber = response->BlockNumber;
        if (!SendReceivePDU(pErr, request, true, next))
            return false;
        response = next.ActionResponse();
        if (response == nullptr) {
            pErr.Set_InvalidData(L"На ActionRequest ожидался ответ ActionResponse", L"");
            return false;
        }
        // Once a block transfer has begun, only further with-block answers are accepted.
        if (response->Choice != T_DLMS_ActionResponse::C_WithBlock) {
            pErr.Set_InvalidData(L"На ActionRequestNext ожидалась PDU ActionResponseWithBlock", L"");
            return false;
        }
    }
    LogMes(L"Приняты суммарные данные (" + std::to_wstring(blocks.Data.size()) +
           L"): " + DataDump(blocks.Data, C_MetPr_BlocksDumpBytes));
    blocks.Data.SetIndex(0);
    TXDR_Variant value;
    // The collected bytes are parsed as one A-XDR value. pResult, reset at the start, takes the
    // value only if this parse succeeds.
    if (!value.Parse(pErr, blocks.Data))
        return FailCollectedParse(pErr, C_What);
    pResult = std::move(value);
    return true;
}

} // namespace Korvel::Elmeter
