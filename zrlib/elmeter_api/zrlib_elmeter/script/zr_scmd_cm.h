#pragma once

// All settings and diagnostics of one communication module of a meter, read and written through the
// meter: identification, auto-connect, TCP/UDP and IPv4 channels, GPRS and extended GSM settings and
// diagnostics of both SIM cards, push channels and the module's HDLC port. The script's
// communication-module number selects the module.

#include <array>
#include <cstdint>
#include <vector>

#include "values/zr_meterenums.h"
#include "values/zr_metervalue_net.h"
#include "values/zr_metervalue_push.h"
#include "values/zr_metervalue_simple.h"
#include "script/zr_scmd_base.h"
#include "values/zr_scmd_result.h"

namespace Korvel::Elmeter {

// The pages narrow what is read by the read modes and present flags of the values.
class T_ScriptCmd_CM_GetSettings : public T_ScriptCmdBase {
public:
    static constexpr unsigned C_ChannelCount = 4;

    T_MeterValue_String Serial;
    T_MeterValue_String Model;
    T_MeterValue_String Ware;
    T_MeterValue_String Manufacture;
    T_MeterValue_String ProtocolVer;
    T_MeterValue_DateTime MnfDate;
    // An E_AutoConnectMode number.
    T_MeterValue_SIntWithDict AC_Mode;
    // The modes the module accepts.
    std::vector<E_AutoConnectMode> PossibleACModes;
    T_MeterValue_UInt AC_Attempts;
    // Seconds.
    T_MeterValue_UInt AC_RepetitionDelay;
    T_MeterValue_CallingWin AC_CommWin;
    T_MeterValue_AddressList AC_AddrList;
    std::array<T_MeterValue_TCPUDPSSetup, C_ChannelCount> TCPUDPSetup;
    T_MeterValue_GPRSSettings GPRS_SIM1;
    T_MeterValue_GPRSSettings GPRS_SIM2;
    T_MeterValue_ExtGSMSettings ExtGSM_SIM1;
    T_MeterValue_ExtGSMSettings ExtGSM_SIM2;
    T_MeterValue_GSMDiagnostic GSMDiagnostic_SIM1;
    T_MeterValue_GSMDiagnostic GSMDiagnostic_SIM2;
    T_MeterValue_ExtGSMDiagnostic ExtGSMDiagnostic_SIM1;
    T_MeterValue_ExtGSMDiagnostic ExtGSMDiagnostic_SIM2;
    std::array<T_MeterValue_IP4Settings, C_ChannelCount> IP4Settings;
    std::array<T_MeterValue_PushSettings, C_ChannelCount> PushSettings;
    T_MeterValue_HDLCSetup HDLCSettings;

    T_ScriptCmd_CM_GetSettings() : T_ScriptCmd_CM_GetSettings(C_SCTag_CM_Get) {}

    bool VM_Assign(const T_ScriptCmdBase& pSrc) override;

protected:
    explicit T_ScriptCmd_CM_GetSettings(E_ScriptCmdTag pTag);

private:
    void RegisterFields();
    void SetAccessModes();
    void SetDictionaries();
};

// The pages narrow what is written by the write modes of the values; a push channel's items are asked
// one by one through the WriteMode_PushSetting_ arrays (an entry above 0 writes that item).
class T_ScriptCmd_CM_SetSettings : public T_ScriptCmd_CM_GetSettings {
public:
    using T_ChannelResults = std::array<T_ScriptCmdResult, C_ChannelCount>;
    using T_ChannelWriteModes = std::array<int32_t, C_ChannelCount>;

    T_ScriptCmdResult Result_Serial;
    T_ScriptCmdResult Result_MnfDate;
    T_ScriptCmdResult Result_AC_Mode;
    T_ScriptCmdResult Result_AC_Attempts;
    T_ScriptCmdResult Result_AC_RepetitionDelay;
    T_ScriptCmdResult Result_AC_CommWin;
    T_ScriptCmdResult Result_AC_AddrList;
    T_ScriptCmdResult Result_GPRS_SIM1_APN;
    T_ScriptCmdResult Result_GPRS_SIM2_APN;
    T_ScriptCmdResult Result_GPRS_SIM1_PIN;
    T_ScriptCmdResult Result_GPRS_SIM2_PIN;
    T_ScriptCmdResult Result_EGSM_SIM1_APNLogin;
    T_ScriptCmdResult Result_EGSM_SIM1_APNPassword;
    T_ScriptCmdResult Result_EGSM_SIM1_PrefNet;
    T_ScriptCmdResult Result_EGSM_SIM1_PrefSim;
    T_ScriptCmdResult Result_EGSM_SIM1_TOChangeSim;
    T_ScriptCmdResult Result_EGSM_SIM1_TOCheck;
    T_ScriptCmdResult Result_EGSM_SIM1_TODisc;
    T_ScriptCmdResult Result_EGSM_SIM2_APNLogin;
    T_ScriptCmdResult Result_EGSM_SIM2_APNPassword;
    T_ScriptCmdResult Result_EGSM_SIM2_PrefNet;
    T_ScriptCmdResult Result_EGSM_SIM2_PrefSim;
    T_ScriptCmdResult Result_EGSM_SIM2_TOChangeSim;
    T_ScriptCmdResult Result_EGSM_SIM2_TOCheck;
    T_ScriptCmdResult Result_EGSM_SIM2_TODisc;
    T_ChannelResults Result_TCPUDP_Port;
    T_ChannelResults Result_TCPUDP_IATimeOut;
    T_ChannelResults Result_IP4_DNS1;
    T_ChannelResults Result_IP4_DNS2;
    T_ScriptCmdResult Result_HDLC_Speed;
    // Named by the push setup attribute they write.
    T_ChannelResults Result_Push_03_Dest;
    T_ChannelResults Result_Push_04_CommWin;
    T_ChannelResults Result_Push_05_RandInt;
    T_ChannelResults Result_Push_06_RepQnt;
    T_ChannelResults Result_Push_07_RepDel;
    T_ChannelResults Result_Push_11_Method;
    T_ChannelWriteModes WriteMode_PushSetting_Dest{};
    T_ChannelWriteModes WriteMode_PushSetting_CommWin{};
    T_ChannelWriteModes WriteMode_PushSetting_RandInt{};
    T_ChannelWriteModes WriteMode_PushSetting_RepQnt{};
    T_ChannelWriteModes WriteMode_PushSetting_RepDel{};
    T_ChannelWriteModes WriteMode_PushSetting_Method{};
    // Restart the module after the writes.
    bool RestartCmd = false;
    T_ScriptCmdResult Result_Restart;

    T_ScriptCmd_CM_SetSettings();

    bool VM_Assign(const T_ScriptCmdBase& pSrc) override;
};

} // namespace Korvel::Elmeter
