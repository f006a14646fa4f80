// libFuzzer entry point for the radio adapter's answer-line reader: any bytes taken one at a time, as the
// adapter's open takes them; a complete or refused line starts the next. No assertions: the sanitizers
// do the checking.

#include <cstddef>
#include <cstdint>

#include "transport/zr_trpr_rf.h"

using namespace Korvel::Elmeter;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t pSize)
{
    T_RF_AnswerLine line;
    for (std::size_t i = 0; i < pSize; ++i)
        if (line.Add(pData[i]) != T_RF_AnswerLine::C_RFLine_More)
            line.Clear();
    return 0;
}
