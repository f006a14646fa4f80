#pragma once

// The commands of a script for a modem reached directly: number 100 a MOST modem, 101 an AT-command
// module. They never go through the meter protocol: the dispatcher hands each command to its executor,
// which carries it out against the worker's session object and maps the device's data into the command's
// value fields and back. A command the session does not take is refused with an invalid-data error, and
// the script goes on.
//
// A command stops early, failing with that error, only when the link is lost or the user cancelled
// (ModemExec_IsLinkLost): the worker then ends the script. Any other failure of one step is recorded in
// that step's value or write result, and the command goes on.

#include <cstdint>
#include <memory>

#include "zr_error.h"
#include "zr_log.h"
#include "modem/zr_most_deviceinfo.h"
#include "script/zr_scmd_base.h"
#include "script/zr_scmd_gsm_at.h"
#include "script/zr_scmd_most.h"

namespace Korvel::Elmeter {

class ZR4_MOST_Protocol;
class T_GSM_AT_Protocol;

// One command of a script numbered pNumber (100 or 101) on the session that number opens; the session
// objects are the worker's, null where it has none. Stamps the command's times; a failed command that
// its executor left not started becomes an error.
bool ModemExec_ScriptCmd(Korvel::System::TError& pErr, int32_t pNumber, ZR4_MOST_Protocol* pMost,
                         T_GSM_AT_Protocol* pAT, T_ScriptCmdBase* pCmd, Korvel::System::TLog* pLog);

// The failures after which a modem command goes no further: a time-out, a cancel, a connection that broke.
bool ModemExec_IsLinkLost(Korvel::System::E_ErrorCode pCode);

// ---- MOST ----
// Reads every object and fills the command: identification, common settings with their limits, user
// servers, incoming port, preferred network. A value whose object the modem lacks is not supported.
// The summary follows the values.
bool MOST_ExecCmd_Get(Korvel::System::TError& pErr, ZR4_MOST_Protocol* pMost, T_ScriptCmd_CM_GetMOSTParams& pCmd);
// Reads every object, then writes in turn what the command asks for: the common settings, the user
// servers, the incoming port, the preferred network; each part in its write result, each server entry in
// its own WriteResult and WriteErr. The summary follows the four write results.
bool MOST_ExecCmd_Set(Korvel::System::TError& pErr, ZR4_MOST_Protocol* pMost, T_ScriptCmd_CM_SetMOSTParams& pCmd,
                      Korvel::System::TLog* pLog);
// The edit copy of server entry pServer in pInfo.NewUserHostSettings, made from the record the modem
// reported and changed as the entry asks. Null, with the reason in pServer's WriteResult and WriteErr,
// when the modem has no such record or the new address or name cannot be written; nothing is edited then.
std::shared_ptr<ZR4_MOST_DeviceInfo::TS_HostSettings>
MOST_EditUserHost(ZR4_MOST_DeviceInfo& pInfo, T_ScriptCmd_CM_GetMOSTParams::S_ServerInfo& pServer,
                  Korvel::System::TLog* pLog);

// ---- AT commands ----
// The identity the session learnt, the restart parameters and the network preference; the summary counts
// the three steps.
bool GSM_AT_ExecCmd_Get(Korvel::System::TError& pErr, T_GSM_AT_Protocol* pAT, T_ScriptCmd_GetGSM_AT_Params& pCmd);
// The restart period (always with mode 0) and the network preference as marked, saved when either was
// written; then a restart, or a firmware upload (which restarts the module itself). The summary follows
// the four write results.
bool GSM_AT_ExecCmd_Set(Korvel::System::TError& pErr, T_GSM_AT_Protocol* pAT, T_ScriptCmd_SetGSM_AT_Params& pCmd);

} // namespace Korvel::Elmeter
