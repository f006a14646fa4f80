// libFuzzer entry point for the HDLC decoders: any bytes read the way the link reads a frame (one byte,
// then as many more as the parser asks for), and the same bytes as the parameter group of a UA. A frame
// that parses must show its summaries and encode, and its encoding must parse again. No assertions: the
// sanitizers do the checking.

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "transport/zr_hdlc.h"

using namespace Korvel::Elmeter;
using namespace Korvel::System;

namespace {

void ReadLikeTheLink(const TSmartBuffer& pInput)
{
    TSmartBuffer received;
    unsigned need = 1;
    T_HDLC::T_Packet packet;
    for (;;) {
        if (received.GetSize() + need > pInput.GetSize())
            return;
        received.AddBuf(&pInput, received.GetSize(), need);
        received.SetIndex(0);
        TError err;
        if (packet.Parse(err, received))
            break;
        if (!err.IsNoData())
            return;
        need = static_cast<unsigned>(std::max(1, err.GetLastCtxCode()));
    }
    packet.GetFrStr_SendSummary();
    packet.GetFrStr_ReceiveSummary();
    packet.SetSizeFromFields();
    TSmartBuffer encoded;
    TError err;
    if (!packet.Encode(err, encoded))
        return;
    T_HDLC::T_Packet again;
    again.Parse(err, encoded);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t pSize)
{
    TSmartBuffer input;
    input.Put_Buffer(pData, static_cast<unsigned int>(pSize), false);
    ReadLikeTheLink(input);
    T_HDLC link;
    TSmartBuffer info(input);
    TError err;
    link.SNRM_ParseInfo(err, info);
    return 0;
}
