#pragma once

// The parameters of a MOST modem reached directly (scripts numbered 100): what the modem reports, its common
// settings, its user servers, its incoming-connection port and its preferred network.

#include <cstdint>
#include <vector>

#include "zr_error.h"
#include "values/zr_metervalue.h"
#include "values/zr_metervalue_simple.h"
#include "script/zr_scmd_base.h"
#include "values/zr_scmd_result.h"
#include "zr_strings.h"

namespace Korvel::Elmeter {

class T_ScriptCmd_CM_GetMOSTParams : public T_ScriptCmdBase {
public:
    // The values of the modem's network preference.
    enum E_PreferedNetwork : int32_t {
        None = 0,
        Equal = 1,
        GSM = 2,
        NBIoT = 3,
    };

    // One user server record as the pages see it.
    struct S_ServerInfo {
        enum E_TypeAddr : int32_t {
            Type_IP4 = 0,
            Type_IP6 = 1,
            Type_DNS = 2,
        };
        enum E_WriteMode : int32_t {
            WM_None = 0,
            WM_Write = 1,
            WM_Clear = 2,
        };

        // The record's index in the modem's user server object.
        uint8_t Number = 0;
        uint16_t Port = 0;
        E_TypeAddr TypeAddr = Type_IP4;
        // Address or server name.
        Korvel::System::UnicodeString Addr;
        E_WriteMode WriteMode = WM_None;
        // Kept for the pages; the write reports in the group result ResultWrite_Servers.
        bool WriteResult = true;
        Korvel::System::TError WriteErr;
    };

    // ---- what the modem reports (read-only) ----
    T_MeterValue_UInt ProtocolVersion;
    T_MeterValue_UInt ProtocolEdition;
    T_MeterValue_String FWSign;
    T_MeterValue_String IMEI;
    T_MeterValue_String ICCID;
    T_MeterValue_String IMSI;
    T_MeterValue_String InterfaceProtocol;
    T_MeterValue_Bool TransparentMode;
    T_MeterValue_String SignalLevel;
    T_MeterValue_String NetworkPriorityName;
    T_MeterValue_String NetworkType;
    // The information values a page lists together (all but the IMEI); not owning.
    std::vector<T_MeterValueBase*> CommonInfoFields;

    // ---- common settings (read-write) ----
    // Minutes.
    T_MeterValue_UInt MainPeriod;
    // Seconds.
    T_MeterValue_UInt TimeOutServer;
    T_MeterValue_UInt Attempts;
    // Seconds.
    T_MeterValue_UInt SessionTime;
    // Units of 250 ms.
    T_MeterValue_UInt TimeOutMeter;
    // Hours.
    T_MeterValue_UInt TechnoPeriod;
    // Minutes.
    T_MeterValue_UInt MaxTimeSession;
    // Seconds.
    T_MeterValue_UInt StepContinue;
    // Units of 250 ms.
    T_MeterValue_UInt MeterDataWait;
    // Units of 5 s.
    T_MeterValue_UInt MaxTimeSessionND;

    std::vector<S_ServerInfo> Servers;
    T_MeterValue_UInt IncomingPort;
    T_MeterValue_SIntWithDict PreferedNetwork;

    T_ScriptCmd_CM_GetMOSTParams() : T_ScriptCmd_CM_GetMOSTParams(C_SCTag_MOST_Get) {}

    bool VM_Assign(const T_ScriptCmdBase& pSrc) override;
    // Every value becomes empty and the server list is emptied.
    void VM_ClearResult() override;

protected:
    explicit T_ScriptCmd_CM_GetMOSTParams(E_ScriptCmdTag pTag);
};

class T_ScriptCmd_CM_SetMOSTParams : public T_ScriptCmd_CM_GetMOSTParams {
public:
    bool WriteNeeded_CommonParams = false;
    T_ScriptCmdResult ResultWrite_CommonParams;
    bool WriteNeeded_Servers = false;
    T_ScriptCmdResult ResultWrite_Servers;
    T_ScriptCmdResult ResultWrite_IncommingPort;
    T_ScriptCmdResult ResultWrite_PreferedNetwork;

    T_ScriptCmd_CM_SetMOSTParams();

    bool VM_Assign(const T_ScriptCmdBase& pSrc) override;
    // Only the four results: the values, the server list and the two flags are what is to be written.
    void VM_ClearResult() override;
};

} // namespace Korvel::Elmeter
