// libFuzzer entry point for the DLMS PDU parsers: any bytes as a received APDU (the first byte picks the
// PDU), read the way the receive loop reads them (as many more bytes as the parser asks for), and the same
// bytes as the body of every PDU class, the xDLMS Initiate PDUs included. Whatever parses must show its text
// and encode, and its encoding must parse again. No assertions: the sanitizers do the checking.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "dlms/zr_dlms_pduvariant.h"

using namespace Korvel::Elmeter;
using namespace Korvel::System;

namespace {

const E_DLMS_PDU_TAG C_Tags[] = {
    ZRC_DLMS_apduID_InitiateRequest,
    ZRC_DLMS_apduID_InitiateResponse,
    ZRC_DLMS_apduID_AARQ,
    ZRC_DLMS_apduID_AARE,
    ZRC_DLMS_apduID_RLRQ,
    ZRC_DLMS_apduID_RLRE,
    ZRC_DLMS_apduID_GetRequest,
    ZRC_DLMS_apduID_SetRequest,
    ZRC_DLMS_apduID_ActionRequest,
    ZRC_DLMS_apduID_GetResponse,
    ZRC_DLMS_apduID_SetResponse,
    ZRC_DLMS_apduID_ActionResponse,
};

std::unique_ptr<T_DLMS_PDUBase> MakePdu(E_DLMS_PDU_TAG pTag)
{
    if (pTag == ZRC_DLMS_apduID_InitiateRequest)
        return std::make_unique<T_DLMS_InitiateRequest>(nullptr);
    if (pTag == ZRC_DLMS_apduID_InitiateResponse)
        return std::make_unique<T_DLMS_InitiateResponse>(nullptr);
    TError err;
    return DLMS_CreatePdu(err, pTag, nullptr);
}

void RoundTrip(T_DLMS_PDUBase& pPdu)
{
    pPdu.GetFrStr();
    TError err;
    TSmartBuffer encoded;
    if (!pPdu.Encode(err, encoded, true))
        return;
    std::unique_ptr<T_DLMS_PDUBase> again = MakePdu(pPdu.Tag);
    again->Parse(err, encoded, true);
}

// The receive loop: start with one byte, then add what the parser says is missing; once the input has run
// out, parse it once more as the whole APDU, as the loop does when the transport saw the answer end.
void ReadLikeTheReceiver(const TSmartBuffer& pInput)
{
    T_DLMS_PDUVariant variant(nullptr);
    TSmartBuffer received;
    received.AddBuf(&pInput, 0, 1);
    TError err;
    while (!variant.Parse(err, received)) {
        if (!err.IsNoData())
            return;
        if (received.GetSize() >= pInput.GetSize()) {
            err.Clear();
            received.SetIndex(0);
            if (!variant.Parse(err, received, true))
                return;
            break;
        }
        const int missing = err.GetLastCtxCode();
        received.AddBuf(&pInput, received.GetSize(), missing > 0 ? static_cast<unsigned>(missing) : 1u);
        err.Clear();
    }
    RoundTrip(*variant.Cur);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t pSize)
{
    TSmartBuffer input;
    input.Put_Buffer(pData, static_cast<unsigned int>(pSize), false);
    ReadLikeTheReceiver(input);
    for (E_DLMS_PDU_TAG tag : C_Tags) {
        std::unique_ptr<T_DLMS_PDUBase> pdu = MakePdu(tag);
        TSmartBuffer body(input);
        TError err;
        if (pdu->Parse(err, body, false))
            RoundTrip(*pdu);
    }
    return 0;
}
