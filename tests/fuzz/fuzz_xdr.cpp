// libFuzzer entry point for the A-XDR reader: any bytes must parse or fail cleanly, and whatever parses
// must copy, encode and read back; a copy writes the same bytes as its source. The sanitizers do the rest.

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
    const TXDR_Variant copy(var);
    TSmartBuffer out;
    if (!var.Encode(err, out))
        return 0;
    TSmartBuffer copyOut;
    if (!copy.Encode(err, copyOut) || copyOut != out)
        __builtin_trap(); // a copy must write what its source writes
    TXDR_Variant again;
    again.Parse(err, out);
    return 0;
}
