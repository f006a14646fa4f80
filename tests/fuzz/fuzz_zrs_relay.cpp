// libFuzzer entry point for the relay client's reading of server messages: any bytes collected the way
// the transport collects them (never more than the reader asks for, never past its cap), and every
// message read as the transport reads it: the result, the meter's answer bytes, a GoodBye's details, a
// login request's modes. No assertions: the sanitizers do the checking.

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "transport/zr_trpr_zrssrv.h"

using namespace Korvel::Elmeter;
using namespace Korvel::System;

namespace {

void ReadLikeTheTransport(ZRS_Variant& pMessage)
{
    const long long result = ZRS_GetMeterCmdResult(pMessage);
    GetName_E_ZRS_MeterCmdResult(static_cast<E_ZRS_MeterCmdResult>(result));
    TSmartBuffer answer;
    ZRS_GetFieldOnTag_AsOS(pMessage.ZRMeterCmd(), 5, answer);
    UnicodeString details;
    ZRS_GetGoodByeDetails(pMessage.GoodBye(), details);
    ZRS_GetFieldOnTag_AsUInt(pMessage.LoginRequest(), 1, ~0ULL);
    ZRS_GetFieldOnTag_AsUInt(pMessage.LoginRequest(), 2, ~0ULL);
    pMessage.GetFrStr_TypeName();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t pSize)
{
    T_ZRS_MessageReader reader;
    std::size_t at = 0;
    while (at < pSize) {
        const std::size_t take = std::min<std::size_t>(reader.GetNeed(), pSize - at);
        TError err;
        if (!reader.Append(err, TByteVector(pData + at, pData + at + take)))
            return 0;
        at += take;
        ZRS_Variant message;
        // A refused message leaves the reader empty: the rest is read as the next message.
        if (reader.Parse(err, message) == T_ZRS_MessageReader::C_ZRSRead_Message)
            ReadLikeTheTransport(message);
    }
    return 0;
}
