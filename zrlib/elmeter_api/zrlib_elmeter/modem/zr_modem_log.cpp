/*
 * Writes one log line for the result of a modem step: an OK message, or the error's text; the
 * second overload appends the elapsed milliseconds. Both overloads do nothing without a log.
 */
#include "modem/zr_modem_log.h"

namespace Korvel::Elmeter {

using Korvel::System::Str_ToString_UInt;
using Korvel::System::TError;
using Korvel::System::TLog;
using Korvel::System::UnicodeString;

void ModemLog_Result(TLog* pLog, const UnicodeString& pMethod, bool pResult, const TError& pErr)
{
    if (!pLog)
        return;
    if (pResult)
        pLog->Mes(pMethod + L": OK");
    else
        pLog->Err(pMethod + L" ERR " + pErr.GetFrStr());
}

void ModemLog_Result(TLog* pLog, const UnicodeString& pMethod, bool pResult, const TError& pErr, uint64_t pMs)
{
    if (!pLog)
        return;
    // For pMs = 250 the suffix is " (250 мс)".
    const UnicodeString time = L" (" + Str_ToString_UInt(pMs) + L" мс)";
    pLog->Mes(pResult ? pMethod + L": OK" + time : pMethod + L": ERR" + time + L" " + pErr.GetFrStr());
}

} // namespace Korvel::Elmeter
