// libFuzzer entry point for the reader of "eventref.dat": any text must parse or fail cleanly, and no
// stored event has the code 0.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "zr_paramtree.h"
#include "reference/zr_supportsys_obisref.h"

using namespace Korvel::System;
using namespace Korvel::Elmeter;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t pSize)
{
    TByteVector bytes(pData, pData + pSize);
    T_TreeParam tree;
    TError err;
    if (!tree.Parse(err, bytes))
        return 0;
    TSPS_EventCodeReference ref;
    ref.AddFromTree(tree);
    for (const auto& [obis, codes] : ref.Items)
        for (const auto& [code, item] : codes)
            if (code == 0 || item.Code != code || ref.FindItem(TObis(obis), code).Code != code)
                std::abort();
    return 0;
}
