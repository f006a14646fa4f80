// libFuzzer entry point for what the meter protocol decodes from the identification it reads right after an
// open: a Get result (data or the meter's refusal) taken as the SPODES version text, as the logical device
// name with the model sign made of it, and as a register's scaler. No assertions: the sanitizers do the
// checking.

#include <cstddef>
#include <cstdint>

#include "values/zr_meterstartinfo.h"
#include "protocol/zr_metpr_spodes.h"

using namespace Korvel::Elmeter;
using namespace Korvel::System;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, std::size_t pSize)
{
    TSmartBuffer data(TByteVector(pData, pData + pSize));
    T_DLMS_DataResult result;
    TError err;
    if (!result.Parse(err, data))
        return 0;
    T_MeterStartInfo info;
    T_MetPr_Spodes::DecodeSpodesVersion(result, info);
    T_MetPr_Spodes::DecodeLDN(result, info);
    info.GetModelSign();
    T_DLMS_Scaler scaler;
    scaler.Parse(err, result);
    return 0;
}
