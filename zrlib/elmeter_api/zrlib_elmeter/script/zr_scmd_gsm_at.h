#pragma once

// The parameters of a cellular communication module reached by the AT-command dialogue: its identity and
// firmware as the session reports them, the restart period and mode, and the preferred network. The write
// command also restarts the module or uploads new firmware. Both run only in scripts of an AT-command
// modem (communication-module number 101).

#include <cstdint>

#include "values/zr_metervalue_simple.h"
#include "script/zr_scmd_base.h"
#include "values/zr_scmd_result.h"
#include "zr_strings.h"

namespace Korvel::Elmeter {

class T_ScriptCmd_GetGSM_AT_Params : public T_ScriptCmdBase {
public:
    // The values of the module's AT+MRP and AT+NTPR parameters.
    enum E_RestartMode : int32_t { C_Unknown = -1, C_WaitIdle = 0, C_Imediate = 1 };
    enum E_PreferredNet : int32_t { C_PN_Unknown = -1, C_NBIOT = 0, C_GSM = 1, C_Equal = 2, C_None = 3 };
    enum E_PrefNetStrong : int32_t { C_PNS_Unknown = -1, C_PNS_Strong = 0, C_PNS_Soft = 1 };

    T_MeterValue_String IMEI;
    // Seconds since the module started.
    T_MeterValue_UInt UpTime;
    // Seconds.
    T_MeterValue_UInt RestartTime;
    T_MeterValue_SIntWithDict RestartMode;
    T_MeterValue_SIntWithDict PrefNet;
    T_MeterValue_SIntWithDict PrefNetStrong;
    T_MeterValue_String FWVersion;

    T_ScriptCmd_GetGSM_AT_Params() : T_ScriptCmd_GetGSM_AT_Params(C_SCTag_GSM_AT_Get) {}

protected:
    explicit T_ScriptCmd_GetGSM_AT_Params(E_ScriptCmdTag pTag);
};

class T_ScriptCmd_SetGSM_AT_Params : public T_ScriptCmd_GetGSM_AT_Params {
public:
    // Not registered as write results: clearing a result leaves them as they are.
    T_ScriptCmdResult ResWrite_RestartDelay;
    T_ScriptCmdResult ResWrite_RestartCmd;
    T_ScriptCmdResult ResWrite_PrefNet;
    T_ScriptCmdResult ResWrite_UpLoadFW;
    // Restart the module after writing (not when firmware is uploaded: the upload restarts it).
    bool RestartNeeded = false;
    // Upload the file FWFileName.
    bool UpgradeNeeded = false;
    Korvel::System::UnicodeString FWFileName;

    T_ScriptCmd_SetGSM_AT_Params();

    // The fields, then the four write results, both flags and the file name.
    bool VM_Assign(const T_ScriptCmdBase& pSrc) override;
};

} // namespace Korvel::Elmeter
