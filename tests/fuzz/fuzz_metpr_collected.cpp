// libFuzzer entry point for what the meter protocol decodes itself: the results of a with-list answer
// collected from blocks, the data of a Get or Action answer collected from blocks, and the stored form of an
// HLS GMAC invocation counter. No assertions: the sanitizers do the checking.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "protocol/zr_metpr_spodes.h"
#include "protocol/zr_metpr_spodes_assoc.h"

using namespace Korvel::Elmeter;
using namespace Korvel::System;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, std::size_t pSize)
{
    const TByteVector bytes(pData, pData + pSize);
    {
        TSmartBuffer data(bytes);
        std::vector<T_DLMS_DataResult> results;
        TError err;
        T_MetPr_Spodes::GetWithList_ParseResponses(err, data, results);
        for (const T_DLMS_DataResult& result : results)
            result.GetFrStr();
    }
    {
        TSmartBuffer data;
        data.Put_Byte(0x00);
        data.Put_Buffer(bytes, false);
        T_DLMS_DataResult result;
        TError err;
        if (result.Parse(err, data))
            result.GetFrStr();
    }
    uint32_t counter = 0;
    T_HLS_InvocationCounters::ParseText(std::string(bytes.begin(), bytes.end()), counter);
    return 0;
}
