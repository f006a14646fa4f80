// libFuzzer entry point for the YMODEM answer loop of one packet, over a scripted byte source: the input
// is a script of receives, each a byte n and then n % 32 answer bytes (fewer where the script ends); 0xFF
// is a receive that times out, 0xFE one that fails otherwise; past the script every receive times out.
// Whatever the receiver says, a packet is sent one to three times, and the loop ends with success or
// with an error, never both.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "modem/zr_gsm_at_protocol.h"

using namespace Korvel::Elmeter;
using namespace Korvel::System;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t pSize)
{
    size_t pos = 0;
    unsigned sends = 0;
    const T_GSM_AT_Protocol::T_YMSend send = [&sends](TError&) {
        ++sends;
        return true;
    };
    const T_GSM_AT_Protocol::T_YMReceive receive = [&](TError& pErr, TSmartBuffer& pTarget) {
        const uint8_t step = pos < pSize ? pData[pos++] : 0xFF;
        if (step == 0xFF) {
            pErr.Set_TimeOut(L"Время ожидания данных истекло", UnicodeString());
            return false;
        }
        if (step == 0xFE) {
            pErr.Set_Receive(L"Ошибка чтения данных из соединения", UnicodeString());
            return false;
        }
        const size_t take = std::min<size_t>(step % 32, pSize - pos);
        pTarget.Put_Buffer(pData + pos, static_cast<unsigned>(take), false);
        pos += take;
        return true;
    };
    TError err;
    const bool ok = T_GSM_AT_Protocol::YM_PacketExchange(err, send, receive);
    if (sends < 1 || sends > 3 || ok == err.IsError())
        std::abort();
    return 0;
}
