// libFuzzer entry point for the reader of "cmddefset.dat": any text must parse without a crash.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "reference/zr_supportsys_defsets.h"

using namespace Korvel::System;
using namespace Korvel::Elmeter;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t pSize)
{
    const TByteVector bytes(pData, pData + pSize);
    TStringList lines;
    TError err;
    lines.Parse(err, bytes);
    TSPS_DefSet sets;
    if (!sets.ParseTextFile(err, lines))
        std::abort(); // bad lines are skipped, never a failure
    for (const auto& [type, lists] : sets.AllSets)
        for (const auto& [key, list] : *lists)
            for (const auto& item : *list)
                if (item->Object.Obis.IntVal == 0)
                    std::abort();
    return 0;
}
