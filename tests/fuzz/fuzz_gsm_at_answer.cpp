// libFuzzer entry point for what an AT-command module answers: the bytes (as many as one answer may hold)
// split into lines the way the receive splits them, then every parser over the answer: the session line
// of every line, the firmware version, the restart and the network-preference parameters. No assertions
// beyond a failed parse leaving its target alone: the sanitizers do the checking.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "modem/zr_gsm_at_protocol.h"

using namespace Korvel::Elmeter;
using namespace Korvel::System;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t pSize)
{
    using T_Protocol = T_GSM_AT_Protocol;
    T_Protocol::S_Answer answer;
    T_Protocol::SplitAnswer(pData, std::min<size_t>(pSize, C_GSM_AT_MaxAnswerBytes), answer);
    for (const AnsiString& row : answer.Rows) {
        UnicodeString imei;
        uint64_t upTime = 0;
        T_Protocol::ParseAnswer_IMEI_UpTime(row, imei, upTime);
    }
    T_Protocol::ParseAnswer_WareVersion(answer);

    TError err;
    T_Protocol::S_RestartParams restart{7, 7};
    if (!T_Protocol::ParseAnswer_RestartParams(err, answer, restart) &&
        (restart.RestartMode != 7 || restart.RestartDelay != 7 || err.GetFrStr().empty()))
        std::abort();
    err.Clear();
    T_Protocol::S_PrefNet pref{7, 7};
    if (!T_Protocol::ParseAnswer_PrefNetParams(err, answer, pref) &&
        (pref.PrefNet != 7 || pref.PrefMode != 7 || err.GetFrStr().empty()))
        std::abort();
    return 0;
}
