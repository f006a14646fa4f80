// libFuzzer entry point for the readers of "obisref.dat" and of the older "langdict.dat": any text must
// parse or fail cleanly, and the names of whatever was read must be retrievable.

#include <cstddef>
#include <cstdint>

#include "reference/zr_supportsys_obisref.h"

using namespace Korvel::System;
using namespace Korvel::Elmeter;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t pSize)
{
    const TByteVector bytes(pData, pData + pSize);
    TStringList lines;
    TError err;
    lines.Parse(err, bytes);

    TSPS_ObisReference ref;
    ref.ParseObisRef(err, lines);
    for (const auto& [key, item] : ref.Items) {
        ref.GetObisName_RU_Full(item.Obis);
        ref.GetObisName_Short(item.Obis);
        ref.GetIntValueName(item.Obis, 0);
    }
    TSPS_ObisReference dict;
    dict.ParseLangDict(err, lines);
    return 0;
}
