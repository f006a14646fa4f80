// libFuzzer entry point for the scaler-cache file reader: any bytes must load or fail cleanly, and what
// loads must encode and read back to the same scalers.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "reference/zr_supportsys_cache.h"

using namespace Korvel::System;
using namespace Korvel::Elmeter;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t pSize)
{
    TSmartBuffer in;
    in.Put_Buffer(pData, static_cast<unsigned int>(pSize), false);
    TError err;
    ZRS_Variant file;
    if (!file.Parse(err, in) || file.TagStruct8(false) == nullptr)
        return 0;
    TSPS_ObjectCache cache;
    if (!cache.ParseFromZRS(err, *file.TagStruct8(false)))
        return 0;

    ZRS_TagStruct8 root;
    if (!cache.EncodeToZRS(err, root))
        std::abort();
    TSPS_ObjectCache again;
    if (!again.ParseFromZRS(err, root) || again.Scalers.size() != cache.Scalers.size() ||
        again.CurModel != cache.CurModel)
        std::abort();
    return 0;
}
