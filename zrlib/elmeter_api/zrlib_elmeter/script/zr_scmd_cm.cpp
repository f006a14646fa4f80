/*
 * Builds the read and write commands for a communication module's settings. The read constructor
 * registers every value as a named field, sets access and write modes, and fills the name
 * dictionaries, in that order. It then sets the accepted auto-connect modes and the limits of the
 * two numeric auto-connect values. The write constructor adds one result per write step, grouped
 * channel by channel for the per-channel steps, with the restart result last. Both VM_Assign
 * methods let the parent copy the fields first and then copy the members that are not registered
 * fields.
 */
#include "script/zr_scmd_cm.h"

namespace Korvel::Elmeter {

namespace {

// Nothing here checks the default against the range, so each caller keeps pMin <= pDef <= pMax.
// Both calls below do: 1 <= 3 <= 6 and 60 <= 1200 <= 72000.
void SetLimits(T_MeterValue_UInt& pValue, uint64_t pMin, uint64_t pMax, uint64_t pDef)
{
    pValue.MinValue = pMin;
    pValue.MaxValue = pMax;
    pValue.DefValue = pDef;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------
// Read

T_ScriptCmd_CM_GetSettings::T_ScriptCmd_CM_GetSettings(E_ScriptCmdTag pTag) : T_ScriptCmdBase(pTag)
{
    RegisterFields();
    SetAccessModes();
    SetDictionaries();
    // A new command accepts only the any-time auto-connect mode. VM_Assign replaces this with
    // whatever list the source holds.
    PossibleACModes = {C_ACM_AnyTime};
    SetLimits(AC_Attempts, 1, 6, 3);
    // The delay is in seconds, so it ranges from one minute to 72000 s, which is 20 hours, with a
    // default of 1200 s, which is 20 minutes.
    SetLimits(AC_RepetitionDelay, 60, 72000, 1200);
}

// The pages walk the fields by index: the TCP/UDP and IPv4 setups of one channel stand together.
void T_ScriptCmd_CM_GetSettings::RegisterFields()
{
    // Each table has one entry per channel and is sized by C_ChannelCount. A change to the channel
    // count needs a matching change in all three tables.
    static const wchar_t* const C_TCPUDPNames[C_ChannelCount] = {
        L"TCP/UDP настройки, канал 0", L"TCP/UDP настройки, канал 1", L"TCP/UDP настройки, канал 2",
        L"TCP/UDP настройки, канал 3"};
    static const wchar_t* const C_IP4Names[C_ChannelCount] = {L"IP4 настройки, канал 0", L"IP4 настройки, канал 1",
                                                               L"IP4 настройки, канал 2", L"IP4 настройки, канал 3"};
    static const wchar_t* const C_PushNames[C_ChannelCount] = {L"Настройки PUSH, канал 0", L"Настройки PUSH, канал 1",
                                                                L"Настройки PUSH, канал 2", L"Настройки PUSH, канал 3"};

    AddField(L"Серийный номер", &Serial);
    AddField(L"Модель", &Model);
    AddField(L"Версия прошивки", &Ware);
    AddField(L"Производитель", &Manufacture);
    AddField(L"Версия протокола", &ProtocolVer);
    AddField(L"Дата производства", &MnfDate);
    AddField(L"Режим работы", &AC_Mode);
    AddField(L"Количество попыток связи с сервером", &AC_Attempts);
    AddField(L"Задержка перед следующей попыткой", &AC_RepetitionDelay);
    AddField(L"Список окон передачи", &AC_CommWin);
    AddField(L"Список адресатов", &AC_AddrList);
    // The fields are registered as channel 0's TCP/UDP setup, then its IPv4 setup, then channel
    // 1's pair, and so on. That places eight fields between the address list and the GPRS
    // settings.
    for (unsigned c = 0; c < C_ChannelCount; ++c) {
        AddField(C_TCPUDPNames[c], &TCPUDPSetup[c]);
        AddField(C_IP4Names[c], &IP4Settings[c]);
    }
    AddField(L"Настройки GPRS SIM1", &GPRS_SIM1);
    AddField(L"Настройки GPRS SIM2", &GPRS_SIM2);
    AddField(L"Расширенные настройки GSM SIM1", &ExtGSM_SIM1);
    AddField(L"Расширенные настройки GSM SIM2", &ExtGSM_SIM2);
    AddField(L"Диагностика GSM SIM1", &GSMDiagnostic_SIM1);
    AddField(L"Диагностика GSM SIM2", &GSMDiagnostic_SIM2);
    AddField(L"Расширенная диагностика GSM SIM1", &ExtGSMDiagnostic_SIM1);
    AddField(L"Расширенная диагностика GSM SIM2", &ExtGSMDiagnostic_SIM2);
    for (unsigned c = 0; c < C_ChannelCount; ++c)
        AddField(C_PushNames[c], &PushSettings[c]);
    AddField(L"Настройки HDLC", &HDLCSettings);
}

// A module has one channel and one SIM card until a page learns otherwise; identification and
// diagnostics are the module's own and read only.
void T_ScriptCmd_CM_GetSettings::SetAccessModes()
{
    // Only the write mode of the serial number and the manufacture date is set, to 0. Their access
    // mode stays as the value type gives it.
    Serial.WriteMode = 0;
    Model.SetAccessMode_RO();
    Ware.SetAccessMode_RO();
    Manufacture.SetAccessMode_RO();
    ProtocolVer.SetAccessMode_RO();
    MnfDate.WriteMode = 0;
    AC_Mode.SetAccessMode_RO();
    AC_Mode.WriteMode = 0;
    AC_Attempts.SetAccessMode_RW();
    AC_RepetitionDelay.SetAccessMode_RW();
    // The calling-window list is marked not present, while the address list stays read-write.
    AC_CommWin.SetAccessMode_NP();
    AC_AddrList.SetAccessMode_RW();

    for (unsigned c = 0; c < C_ChannelCount; ++c) {
        T_MeterValue_TCPUDPSSetup& tcp = TCPUDPSetup[c];
        tcp.Port.SetAccessMode_RW();
        tcp.IATimeOut.SetAccessMode_RW();
        tcp.ObisIP.SetAccessMode_RO();
        tcp.MSS.SetAccessMode_RO();
        tcp.MaxConn.SetAccessMode_RO();
        // The gateway and DHCP parts are not present on every channel, channel 0 included.
        IP4Settings[c].GatewayIP.SetAccessMode_NP();
        IP4Settings[c].DHCP_Use.SetAccessMode_NP();
        // Channels 1 to 3 first get the same part modes as channel 0. Their TCP/UDP, IPv4 and push
        // values are then marked not present as whole values, so only channel 0 stays in use.
        if (c != 0) {
            tcp.SetAccessMode_NP();
            IP4Settings[c].SetAccessMode_NP();
            PushSettings[c].SetAccessMode_NP();
        }
    }

    // Both SIM cards get the same part modes for their settings.
    for (T_MeterValue_GPRSSettings* gprs : {&GPRS_SIM1, &GPRS_SIM2}) {
        gprs->APN.SetAccessMode_RW();
        gprs->PIN.SetAccessMode_RW();
    }
    for (T_MeterValue_ExtGSMSettings* gsm : {&ExtGSM_SIM1, &ExtGSM_SIM2}) {
        gsm->APN_Login.SetAccessMode_RW();
        gsm->APN_Password.SetAccessMode_RW();
        gsm->PreferredNet.SetAccessMode_RO();
        gsm->PreferredSIM.SetAccessMode_RO();
        gsm->TimeOutChangeSIM.SetAccessMode_RO();
        gsm->TimeOutCheck.SetAccessMode_RO();
        gsm->TimeOutDISC.SetAccessMode_RO();
    }
    for (T_MeterValue_GSMDiagnostic* diag : {&GSMDiagnostic_SIM1, &GSMDiagnostic_SIM2}) {
        diag->AdjcentCells.SetAccessMode_NP();
        diag->Operator.SetAccessMode_RO();
        diag->Status.SetAccessMode_RO();
        diag->CSD_Status.SetAccessMode_RO();
        diag->PDT_Status.SetAccessMode_RO();
        diag->CellInfo.SetAccessMode_RO();
        diag->CaptureTime.SetAccessMode_RO();
    }
    for (T_MeterValue_ExtGSMDiagnostic* diag : {&ExtGSMDiagnostic_SIM1, &ExtGSMDiagnostic_SIM2}) {
        diag->NetType.SetAccessMode_RO();
        diag->ActiveSIM.SetAccessMode_RO();
        diag->MSISDN.SetAccessMode_RO();
        diag->ICCID.SetAccessMode_RO();
        diag->IMSI.SetAccessMode_RO();
        diag->IMEI.SetAccessMode_RO();
        diag->WareVer.SetAccessMode_RO();
    }
    // The SIM2 diagnostics are switched off as whole values after their parts got modes, so only
    // the SIM1 diagnostics are read. The SIM2 GPRS and extended GSM settings keep the modes set
    // above.
    GSMDiagnostic_SIM2.SetAccessMode_NP();
    ExtGSMDiagnostic_SIM2.SetAccessMode_NP();

    // Only the communication speed of the module's port is ever written.
    HDLCSettings.SetAccessMode_RW();
    // The HDLC setup and its speed are read-write but start with write mode 0. The window sizes,
    // field sizes and address are read only, and the two timeouts are not present.
    HDLCSettings.WriteMode = 0;
    HDLCSettings.SerialSpeed.SetAccessMode_RW();
    HDLCSettings.SerialSpeed.WriteMode = 0;
    for (T_MeterValue_UInt* part : {&HDLCSettings.WinSize_Transmit, &HDLCSettings.WinSize_Receive,
                                    &HDLCSettings.MaxInfoFieldSize_Transmit, &HDLCSettings.MaxInfoFieldSize_Receive,
                                    &HDLCSettings.DeviceAddress})
        part->SetAccessMode_RO();
    HDLCSettings.TimeOut_InterOctet_MS.SetAccessMode_NP();
    HDLCSettings.TimeOut_Inactivity_Sec.SetAccessMode_NP();
}

// Each dictionary entry is keyed by the enum value and holds that value's name. The network-type
// dictionary is filled here only for SIM1's preferred network.
void T_ScriptCmd_CM_GetSettings::SetDictionaries()
{
    for (E_AutoConnectMode mode :
         {C_ACM_NoAutoConnect, C_ACM_AnyTime, C_ACM_InWindow, C_ACM_InWindowAndEmrg, C_ACM_SMSviaPublic,
          C_ACM_SMSviaPSTN, C_ACM_Email, C_ACM_Perm, C_ACM_PermWin, C_ACM_PermWinEmrg, C_ACM_Emrg})
        AC_Mode.Dict[mode] = GetName_E_AutoConnectMode(mode);
    for (E_GSM_NetworkType type :
         {C_GSMNWT_NotSpecified, C_GSMNWT_2G, C_GSMNWT_3G, C_GSMNWT_4G, C_GSMNWT_5G, C_GSMNWT_NBIOT})
        ExtGSM_SIM1.PreferredNet.Dict[type] = GetName_E_GSM_NetworkType(type);
}

bool T_ScriptCmd_CM_GetSettings::VM_Assign(const T_ScriptCmdBase& pSrc)
{
    // Nothing is copied when SourceAs gives null. The base copies the registered fields, and
    // PossibleACModes, which is not a field, is copied after it.
    const auto* src = SourceAs<T_ScriptCmd_CM_GetSettings>(pSrc);
    if (src == nullptr || !T_ScriptCmdBase::VM_Assign(pSrc))
        return false;
    PossibleACModes = src->PossibleACModes;
    return true;
}

// ---------------------------------------------------------------------------------------------------------
// Write

T_ScriptCmd_CM_SetSettings::T_ScriptCmd_CM_SetSettings() : T_ScriptCmd_CM_GetSettings(C_SCTag_CM_Set)
{
    // This list registers 25 results. With 16 TCP/UDP and DNS results, the HDLC speed, 24 push
    // results and the restart, the command holds 67 results in this order.
    for (T_ScriptCmdResult* result :
         {&Result_Serial, &Result_MnfDate, &Result_AC_Mode, &Result_AC_Attempts, &Result_AC_RepetitionDelay,
          &Result_AC_CommWin, &Result_AC_AddrList, &Result_GPRS_SIM1_APN, &Result_GPRS_SIM2_APN,
          &Result_GPRS_SIM1_PIN, &Result_GPRS_SIM2_PIN, &Result_EGSM_SIM1_APNLogin, &Result_EGSM_SIM1_APNPassword,
          &Result_EGSM_SIM1_PrefNet, &Result_EGSM_SIM1_PrefSim, &Result_EGSM_SIM1_TOChangeSim,
          &Result_EGSM_SIM1_TOCheck, &Result_EGSM_SIM1_TODisc, &Result_EGSM_SIM2_APNLogin,
          &Result_EGSM_SIM2_APNPassword, &Result_EGSM_SIM2_PrefNet, &Result_EGSM_SIM2_PrefSim,
          &Result_EGSM_SIM2_TOChangeSim, &Result_EGSM_SIM2_TOCheck, &Result_EGSM_SIM2_TODisc})
        AddSetResult(result);
    // The four results of one channel stand together: port, inactivity timeout, DNS1 and DNS2 for
    // channel 0, then the same four for channel 1.
    for (unsigned c = 0; c < C_ChannelCount; ++c) {
        AddSetResult(&Result_TCPUDP_Port[c]);
        AddSetResult(&Result_TCPUDP_IATimeOut[c]);
        AddSetResult(&Result_IP4_DNS1[c]);
        AddSetResult(&Result_IP4_DNS2[c]);
    }
    AddSetResult(&Result_HDLC_Speed);
    // The six push results are grouped by channel in attribute order 3, 4, 5, 6, 7, 11.
    for (unsigned c = 0; c < C_ChannelCount; ++c) {
        AddSetResult(&Result_Push_03_Dest[c]);
        AddSetResult(&Result_Push_04_CommWin[c]);
        AddSetResult(&Result_Push_05_RandInt[c]);
        AddSetResult(&Result_Push_06_RepQnt[c]);
        AddSetResult(&Result_Push_07_RepDel[c]);
        AddSetResult(&Result_Push_11_Method[c]);
    }
    AddSetResult(&Result_Restart);
}

bool T_ScriptCmd_CM_SetSettings::VM_Assign(const T_ScriptCmdBase& pSrc)
{
    // The parent's VM_Assign is reached only when the source is a write-settings command.
    const auto* src = SourceAs<T_ScriptCmd_CM_SetSettings>(pSrc);
    if (src == nullptr || !T_ScriptCmd_CM_GetSettings::VM_Assign(pSrc))
        return false;
    // The per-channel push write modes and the restart flag are not registered fields, so they are
    // copied here by hand.
    WriteMode_PushSetting_Dest = src->WriteMode_PushSetting_Dest;
    WriteMode_PushSetting_CommWin = src->WriteMode_PushSetting_CommWin;
    WriteMode_PushSetting_RandInt = src->WriteMode_PushSetting_RandInt;
    WriteMode_PushSetting_RepQnt = src->WriteMode_PushSetting_RepQnt;
    WriteMode_PushSetting_RepDel = src->WriteMode_PushSetting_RepDel;
    WriteMode_PushSetting_Method = src->WriteMode_PushSetting_Method;
    RestartCmd = src->RestartCmd;
    return true;
}

} // namespace Korvel::Elmeter
