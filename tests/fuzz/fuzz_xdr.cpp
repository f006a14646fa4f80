// libFuzzer entry point for the A-XDR reader: any bytes must parse or fail cleanly, and whatever parses
// must encode and read back. No assertions beyond that; the sanitizers do the checking.

#include <cstddef>
#include <cstdint>

#include "zr_xdr.h"

using namespace Korvel::System;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t pSize)
{
    TSmartBuffer in;
    in.Put_Buffer(pData, static_cast<unsigned int>(pSize), false);
    TError err;
    TXDR_Variant var;
    if (!var.Parse(err, in))
        return 0;
    var.GetFrStr_TypeAndValue();
    TSmartBuffer out;
    if (var.Encode(err, out)) {
        TXDR_Variant again;
        again.Parse(err, out);
    }
    return 0;
}
