// libFuzzer entry point for the ZRS reader: any bytes must parse or fail cleanly, and whatever parses
// and encodes must read back. The sanitizers do the rest of the checking.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "zr_zrs.h"

using namespace Korvel::System;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t pSize)
{
    TSmartBuffer in;
    in.Put_Buffer(pData, static_cast<unsigned int>(pSize), false);
    TError err;
    ZRS_Variant var;
    if (!var.Parse(err, in))
        return 0;
    var.GetFrStr_Value();
    var.GetTotalCount();
    TSmartBuffer out;
    // An empty array with element tag 255 parses but is refused on encode; that is not a fault.
    if (var.Encode(err, out)) {
        ZRS_Variant again;
        if (!again.Parse(err, out))
            std::abort();
    }
    return 0;
}
