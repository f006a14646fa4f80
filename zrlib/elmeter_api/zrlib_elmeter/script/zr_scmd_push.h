#pragma once

// The meter's push setups with the push flag sets, its communication ports (HDLC setups, master mode,
// radio power, port profiles) and its security settings (passwords, cipher key, security setup).

#include <array>
#include <cstdint>

#include "values/zr_meterstructs.h"
#include "values/zr_metervalue_net.h"
#include "values/zr_metervalue_push.h"
#include "values/zr_metervalue_simple.h"
#include "script/zr_scmd_base.h"
#include "values/zr_scmd_result.h"
#include "reference/zr_supportsys_pushref.h"

namespace Korvel::Elmeter {

// ---------------------------------------------------------------------------------------------------------
// Push

class T_ScriptCmd_GetPushSettings : public T_ScriptCmdBase {
public:
    static constexpr unsigned C_PushCount = TSPS_PushSettingsReference::C_ChannelCount;

    std::array<T_MeterValue_PushSettings, C_PushCount> Push;
    // The model's push objects; the meter protocol fills it.
    TSPS_PushSettingsReference PushInfo;
    T_MeterValue_PushFlags PushState;
    T_MeterValue_PushFlags PushFilter;
    T_MeterValue_PushFlags PushFlags;

    T_ScriptCmd_GetPushSettings() : T_ScriptCmd_GetPushSettings(C_SCTag_GetPushSettings) {}

    void SetAccDen();

    bool VM_Assign(const T_ScriptCmdBase& pSrc) override;
    // Only the three push setups; the flag sets keep what they hold.
    void VM_ClearResult() override;

protected:
    explicit T_ScriptCmd_GetPushSettings(E_ScriptCmdTag pTag);
};

// What is written of each push setup is chosen by its S_WritePushParam (every attribute by default); the
// flag sets are written when their write mode is set.
class T_ScriptCmd_SetPushSettings : public T_ScriptCmd_GetPushSettings {
public:
    struct S_WritePushParam {
        bool WriteNeeded_Reason = true;
        bool WriteNeeded_Objects = true;
        bool WriteNeeded_Destination = true;
        bool WriteNeeded_CommWindows = true;
        bool WriteNeeded_RandStart = true;
        bool WriteNeeded_NumberOfRetries = true;
        bool WriteNeeded_RepetitionDelay = true;
        bool WriteNeeded_PortReference = true;
        bool CallNeeded_PushReset = false;
        // Send a push now.
        bool CallNeeded_PushGo = false;
        T_ScriptCmdResult ResWrite_Reason;
        T_ScriptCmdResult ResWrite_Objects;
        T_ScriptCmdResult ResWrite_Destination;
        T_ScriptCmdResult ResWrite_CommWindows;
        T_ScriptCmdResult ResWrite_RandStart;
        T_ScriptCmdResult ResWrite_NumberOfRetries;
        T_ScriptCmdResult ResWrite_RepetitionDelay;
        T_ScriptCmdResult ResWrite_PortReference;
        T_ScriptCmdResult ResCall_PushGo;
        T_ScriptCmdResult ResCall_PushReset;

        // Every flag false.
        S_WritePushParam& DisableAll();
    };

    std::array<S_WritePushParam, C_PushCount> WriteParam;
    T_ScriptCmdResult Result_PushFilter;
    T_ScriptCmdResult Result_PushFlags;

    T_ScriptCmd_SetPushSettings();

    // Nothing of the push setups and no flag set is written until the caller marks it.
    T_ScriptCmd_SetPushSettings& DisableWriteAll();

    bool VM_Assign(const T_ScriptCmdBase& pSrc) override;
    // Nothing: the meter protocol resets the results it is about to set.
    void VM_ClearResult() override {}
};

// ---------------------------------------------------------------------------------------------------------
// Interfaces

class T_ScriptCmd_GetInterfaces : public T_ScriptCmdBase {
public:
    static constexpr unsigned C_PortCount = 4;

    // The model's ports and objects; the meter protocol fills it, then calls ApplyInfo.
    T_InterfacesInfo Info;
    T_MeterValue_HDLCSetup P1_IRPort;
    T_MeterValue_HDLCSetup P2_RS485_1;
    T_MeterValue_HDLCSetup P3_HDLC;
    T_MeterValue_HDLCSetup P4_RS485_2;
    T_MeterValue_Bool MasterModeEnable;
    T_MeterValue_UInt RFPower;
    T_MeterValue_UInt PortProfiles;

    T_ScriptCmd_GetInterfaces() : T_ScriptCmd_GetInterfaces(C_SCTag_GetInterfaces) {}

    // Binds the values to the objects Info names; what the model lacks becomes not supported and is
    // neither read nor written.
    void ApplyInfo();
    void ApplyInfo_Class23(unsigned pIdx, T_MeterValue_HDLCSetup& pField);

    // The fields (with each port's request to write its port profile) and Info.
    bool VM_Assign(const T_ScriptCmdBase& pSrc) override;

protected:
    explicit T_ScriptCmd_GetInterfaces(E_ScriptCmdTag pTag);

private:
    std::array<T_MeterValue_HDLCSetup*, C_PortCount> Ports();
    static void ApplyObject(bool pSupported, const T_DLMS_AttrMetDescriptorWS& pObject, T_MeterValueBase& pField);
    // Not supported, neither read nor written.
    static void SetNotPresent(T_MeterValueBase& pField);
};

// A new command writes nothing: every write mode is 0 until the caller marks what it writes.
class T_ScriptCmd_SetInterfaces : public T_ScriptCmd_GetInterfaces {
public:
    T_ScriptCmdResult ResWrite_P1_IRH;
    T_ScriptCmdResult ResWrite_P2_RS485_1;
    T_ScriptCmdResult ResWrite_P3_HDLC;
    T_ScriptCmdResult ResWrite_P4_RS485_2;
    T_ScriptCmdResult ResWrite_PortProfiles;
    T_ScriptCmdResult ResWrite_MasterMode;
    T_ScriptCmdResult ResWrite_RFPower;

    T_ScriptCmd_SetInterfaces();
};

// ---------------------------------------------------------------------------------------------------------
// Security

// The passwords and the cipher key are secret values: every text of the command shows them masked.
class T_ScriptCmd_GetSecurity : public T_ScriptCmdBase {
public:
    // The model's security objects; the meter protocol fills it.
    T_SecurityInfo Info;
    T_MeterValue_SecretString PasswordRDR;
    // After a read: why a write of the reader password would go nowhere on this meter over this connection
    // (its write right is then off); empty when it would go to the meter.
    Korvel::System::UnicodeString PasswordRDR_Refusal;
    T_MeterValue_SecretString PasswordCFG;
    T_MeterValue_SecretString CipherKey;
    T_MeterValue_UInt SecurityPolice;
    T_MeterValue_UInt SecuritySite;
    // Shown in hexadecimal.
    T_MeterValue_String ClientSystemT;
    T_MeterValue_String ServerSystemT;
    T_MeterValue_UInt InvocationCounter;

    T_ScriptCmd_GetSecurity() : T_ScriptCmd_GetSecurity(C_SCTag_GetSecurity) {}

    bool VM_Assign(const T_ScriptCmdBase& pSrc) override;
    // The base's clearing; the system titles stay hexadecimal.
    void VM_ClearResult() override;

protected:
    explicit T_ScriptCmd_GetSecurity(E_ScriptCmdTag pTag);
};

class T_ScriptCmd_SetSecurity : public T_ScriptCmd_GetSecurity {
public:
    T_ScriptCmdResult Result_PswRDR;
    T_ScriptCmdResult Result_PswCfg;
    T_ScriptCmdResult Result_Chiper;

    T_ScriptCmd_SetSecurity();

    // Only the three results: the values are the data to write.
    void VM_ClearResult() override;
};

} // namespace Korvel::Elmeter
