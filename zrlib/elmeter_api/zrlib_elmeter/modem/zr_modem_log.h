#pragma once

// The log lines both modem sessions write for a finished step.

#include <cstdint>

#include "zr_error.h"
#include "zr_log.h"
#include "zr_strings.h"

namespace Korvel::Elmeter {

// "<method>: OK" as a message, or "<method> ERR <error>" as an error; nothing without a log.
void ModemLog_Result(Korvel::System::TLog* pLog, const Korvel::System::UnicodeString& pMethod, bool pResult,
                     const Korvel::System::TError& pErr);
// The same with the time the step took, always as a message.
void ModemLog_Result(Korvel::System::TLog* pLog, const Korvel::System::UnicodeString& pMethod, bool pResult,
                     const Korvel::System::TError& pErr, uint64_t pMs);

} // namespace Korvel::Elmeter
