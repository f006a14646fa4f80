// libFuzzer entry point for the HDLC decoders: any bytes read the way the link reads a frame (one byte,
// then as many more as the parser asks for), and the same bytes as the parameter group of a UA. A frame
// that parses must show its summaries and encode, and its encoding must parse again. The sanitizers do the
// checking, and one check here: the reader that only counts the missing bytes agrees with the one that
// reports them as an error.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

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
        TError counted;
        if (packet.Parse(counted, received, need))
            break;
        TError reported;
        const bool parsed = packet.Parse(reported, received);
        const bool agree = !parsed && (need == 0 ? reported.GetFrStr() == counted.GetFrStr()
                                                 : !counted.IsError() && reported.IsNoData() &&
                                                       reported.GetLastCtxCode() == static_cast<int>(need));
        if (!agree)
            std::abort();
        if (need == 0)
            return;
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

// The fuzzer cannot guess check sequences: a type-3 frame at the start of the input gets a right HCS and
// FCS before it is parsed, so the fuzzer reaches what lies behind them. An input whose last byte is a
// multiple of 16 stays as it is, so the checksum failures stay covered too.
TSmartBuffer WithCheckSequences(const uint8_t* pData, std::size_t pSize)
{
    TSmartBuffer input;
    input.Put_Buffer(pData, static_cast<unsigned int>(pSize), false);
    if (pSize < 3 || pData[0] != 0x7E || (pData[1] & 0xF0) != 0xA0 || pData[pSize - 1] % 16 == 0)
        return input;
    const std::size_t end = 1 + (static_cast<std::size_t>(pData[1] & 0x07) << 8 | pData[2]);
    std::size_t hcsAt = 3;
    for (int address = 0; address < 2; ++address) {
        while (hcsAt < pSize && (pData[hcsAt] & 1) == 0)
            ++hcsAt;
        ++hcsAt;
    }
    ++hcsAt; // the control field
    if (end > pSize || hcsAt + 2 > end || end - (hcsAt + 2) == 1)
        return input;
    TSmartBuffer fixed;
    fixed.Put_Buffer(pData, static_cast<unsigned int>(hcsAt), false);
    fixed.AddCRC16_HDLC(1, false);
    if (end > hcsAt + 2) {
        fixed.Put_Buffer(pData + hcsAt + 2, static_cast<unsigned int>(end - hcsAt - 4), false);
        fixed.AddCRC16_HDLC(1, false);
    }
    fixed.Put_Buffer(pData + end, static_cast<unsigned int>(pSize - end), false);
    return fixed;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t pSize)
{
    const TSmartBuffer input = WithCheckSequences(pData, pSize);
    ReadLikeTheLink(input);
    T_HDLC link;
    TSmartBuffer info(input);
    TError err;
    link.SNRM_ParseInfo(err, info);
    return 0;
}
