/*
 * Holds the read and write commands for the push setups, the communication ports and the security
 * settings. Each read command's constructor registers its meter values as named fields and, for
 * ports and security, sets what each value allows. Each write command derives from its read
 * command and adds its result slots with AddSetResult. For the ports, the meter protocol fills
 * Info, and ApplyInfo then binds every value to the object Info names or marks it not supported.
 * Each VM_Assign runs the parent's copy first and then copies what lies outside the fields.
 */
#include "script/zr_scmd_push.h"

namespace Korvel::Elmeter {

// ---------------------------------------------------------------------------------------------------------
// Push

T_ScriptCmd_GetPushSettings::T_ScriptCmd_GetPushSettings(E_ScriptCmdTag pTag) : T_ScriptCmdBase(pTag)
{
    // One display label per push channel, registered in channel order ahead of the three flag
    // sets.
    static const wchar_t* const C_PushNames[C_PushCount] = {L"Информация о PUSH 0", L"Информация о PUSH 1",
                                                             L"Информация о PUSH 2"};
    for (unsigned i = 0; i < C_PushCount; ++i)
        AddField(C_PushNames[i], &Push[i]);
    AddField(L"Состояние", &PushState);
    AddField(L"Фильтр", &PushFilter);
    AddField(L"Флаги", &PushFlags);
}

// Applies to each push setup; the three flag sets are left untouched.
void T_ScriptCmd_GetPushSettings::SetAccDen()
{
    for (T_MeterValue_PushSettings& push : Push)
        push.SetAccDen();
}

bool T_ScriptCmd_GetPushSettings::VM_Assign(const T_ScriptCmdBase& pSrc)
{
    const auto* src = SourceAs<T_ScriptCmd_GetPushSettings>(pSrc);
    if (src == nullptr || !T_ScriptCmdBase::VM_Assign(pSrc))
        return false;
    // PushInfo is not a registered field, so the base copy leaves it out.
    PushInfo = src->PushInfo;
    return true;
}

void T_ScriptCmd_GetPushSettings::VM_ClearResult()
{
    // Each setup is emptied and its refusals are dropped; the base clearing is not called.
    for (T_MeterValue_PushSettings& push : Push) {
        push.SetEmpty();
        push.ClearRefusals();
    }
}

// All ten flags go false, the two calls included even though they already default to false. It
// returns *this so the caller can set single flags after it.
T_ScriptCmd_SetPushSettings::S_WritePushParam& T_ScriptCmd_SetPushSettings::S_WritePushParam::DisableAll()
{
    WriteNeeded_Reason = false;
    WriteNeeded_Objects = false;
    WriteNeeded_Destination = false;
    WriteNeeded_CommWindows = false;
    WriteNeeded_RandStart = false;
    WriteNeeded_NumberOfRetries = false;
    WriteNeeded_RepetitionDelay = false;
    WriteNeeded_PortReference = false;
    CallNeeded_PushReset = false;
    CallNeeded_PushGo = false;
    return *this;
}

T_ScriptCmd_SetPushSettings::T_ScriptCmd_SetPushSettings() : T_ScriptCmd_GetPushSettings(C_SCTag_SetPushSettings)
{
    // Ten results per push channel in a fixed order, then the two flag-set results, so the count
    // is ten times C_PushCount plus two.
    for (S_WritePushParam& param : WriteParam) {
        AddSetResult(&param.ResWrite_Reason);
        AddSetResult(&param.ResWrite_Objects);
        AddSetResult(&param.ResWrite_Destination);
        AddSetResult(&param.ResWrite_CommWindows);
        AddSetResult(&param.ResWrite_RandStart);
        AddSetResult(&param.ResWrite_NumberOfRetries);
        AddSetResult(&param.ResWrite_RepetitionDelay);
        AddSetResult(&param.ResWrite_PortReference);
        AddSetResult(&param.ResCall_PushGo);
        AddSetResult(&param.ResCall_PushReset);
    }
    AddSetResult(&Result_PushFilter);
    AddSetResult(&Result_PushFlags);
}

// Only WriteParam and the three flag-set write modes are reset; the push setups' own write modes
// are not touched, since WriteParam decides what they write.
T_ScriptCmd_SetPushSettings& T_ScriptCmd_SetPushSettings::DisableWriteAll()
{
    for (S_WritePushParam& param : WriteParam)
        param.DisableAll();
    PushState.WriteMode = 0;
    PushFilter.WriteMode = 0;
    PushFlags.WriteMode = 0;
    return *this;
}

bool T_ScriptCmd_SetPushSettings::VM_Assign(const T_ScriptCmdBase& pSrc)
{
    const auto* src = SourceAs<T_ScriptCmd_SetPushSettings>(pSrc);
    if (src == nullptr || !T_ScriptCmd_GetPushSettings::VM_Assign(pSrc))
        return false;
    // The whole struct array is copied, so the per-attribute flags and their results travel
    // together.
    WriteParam = src->WriteParam;
    Result_PushFilter = src->Result_PushFilter;
    Result_PushFlags = src->Result_PushFlags;
    return true;
}

// ---------------------------------------------------------------------------------------------------------
// Interfaces

T_ScriptCmd_GetInterfaces::T_ScriptCmd_GetInterfaces(E_ScriptCmdTag pTag) : T_ScriptCmdBase(pTag)
{
    AddField(L"Настройки HDLC Опто-порта", &P1_IRPort);
    AddField(L"Настройки RS-485", &P2_RS485_1);
    AddField(L"Настройки порта модема", &P3_HDLC);
    AddField(L"Настройки RS-485 № 2", &P4_RS485_2);
    AddField(L"Режим мастера", &MasterModeEnable);
    AddField(L"Мощность RF-передатчика", &RFPower);
    AddField(L"Профили порта", &PortProfiles);

    // What each port lets a user change; the window sizes never.
    for (T_MeterValue_HDLCSetup* port : Ports()) {
        // Every part of every port loses write access first; the lines after this restore only the
        // parts a user may change.
        for (T_MeterValue_UInt* part :
             {&port->SerialSpeed, &port->WinSize_Transmit, &port->WinSize_Receive, &port->MaxInfoFieldSize_Transmit,
              &port->MaxInfoFieldSize_Receive, &port->TimeOut_InterOctet_MS, &port->TimeOut_Inactivity_Sec,
              &port->DeviceAddress})
            part->AccessMode_Write = false;
    }
    // On both RS-485 ports only the speed can be changed.
    P2_RS485_1.SerialSpeed.AccessMode_Write = true;
    P4_RS485_2.SerialSpeed.AccessMode_Write = true;
    // The modem port may change everything except the two window sizes. The optical port keeps no
    // write access at all.
    for (T_MeterValue_UInt* part :
         {&P3_HDLC.SerialSpeed, &P3_HDLC.MaxInfoFieldSize_Transmit, &P3_HDLC.MaxInfoFieldSize_Receive,
          &P3_HDLC.TimeOut_InterOctet_MS, &P3_HDLC.TimeOut_Inactivity_Sec, &P3_HDLC.DeviceAddress})
        part->AccessMode_Write = true;
}

// The order is the index ApplyInfo_Class23 uses into Info.HDLC_Supported and Info.HDLC_Codes: 0
// optical, 1 first RS-485, 2 modem, 3 second RS-485.
std::array<T_MeterValue_HDLCSetup*, T_ScriptCmd_GetInterfaces::C_PortCount> T_ScriptCmd_GetInterfaces::Ports()
{
    return {&P1_IRPort, &P2_RS485_1, &P3_HDLC, &P4_RS485_2};
}

void T_ScriptCmd_GetInterfaces::ApplyInfo()
{
    const auto ports = Ports();
    for (unsigned i = 0; i < C_PortCount; ++i)
        ApplyInfo_Class23(i, *ports[i]);
    // Each of the three single objects is bound only if Info marks it supported.
    ApplyObject(Info.RFTransmitSupport, Info.RFTransmit, RFPower);
    ApplyObject(Info.MasterModeSupported, Info.MasterModeObject, MasterModeEnable);
    ApplyObject(Info.PortSetSupported, Info.PortSet, PortProfiles);
}

void T_ScriptCmd_GetInterfaces::ApplyInfo_Class23(unsigned pIdx, T_MeterValue_HDLCSetup& pField)
{
    // An index at or past C_HDLCPortCount counts as not supported, whatever the array would say.
    // Example: with a count of 3, the second RS-485 port at index 3 always becomes not present.
    if (pIdx < T_InterfacesInfo::C_HDLCPortCount && Info.HDLC_Supported[pIdx]) {
        // The class is fixed to the HDLC setup interface class; only the logical name comes from
        // Info.
        pField.SourceCosemObject.ClassID = C_ICID_IEC_HDLC_Setup;
        pField.SourceCosemObject.Obis = Info.HDLC_Codes[pIdx];
        return;
    }
    SetNotPresent(pField);
}

void T_ScriptCmd_GetInterfaces::ApplyObject(bool pSupported, const T_DLMS_AttrMetDescriptorWS& pObject,
                                            T_MeterValueBase& pField)
{
    // The whole descriptor from Info is copied into the value's source object.
    if (pSupported)
        pField.SourceCosemObject = pObject;
    else
        SetNotPresent(pField);
}

void T_ScriptCmd_GetInterfaces::SetNotPresent(T_MeterValueBase& pField)
{
    // Both modes go to 0 as well as the status, so the engine neither reads nor writes the value.
    pField.SetNotSup();
    pField.ReadMode = 0;
    pField.WriteMode = 0;
}

bool T_ScriptCmd_GetInterfaces::VM_Assign(const T_ScriptCmdBase& pSrc)
{
    const auto* src = SourceAs<T_ScriptCmd_GetInterfaces>(pSrc);
    if (src == nullptr || !T_ScriptCmdBase::VM_Assign(pSrc))
        return false;
    // Info is not a field and is copied on its own.
    Info = src->Info;
    // The value's copy leaves this page's request out; the meter protocol needs it on its own copy.
    P1_IRPort.WritePortProfile = src->P1_IRPort.WritePortProfile;
    P2_RS485_1.WritePortProfile = src->P2_RS485_1.WritePortProfile;
    P3_HDLC.WritePortProfile = src->P3_HDLC.WritePortProfile;
    P4_RS485_2.WritePortProfile = src->P4_RS485_2.WritePortProfile;
    return true;
}

T_ScriptCmd_SetInterfaces::T_ScriptCmd_SetInterfaces() : T_ScriptCmd_GetInterfaces(C_SCTag_SetInterfaces)
{
    // Seven results, one for each port and single object that can be written.
    AddSetResult(&ResWrite_P1_IRH);
    AddSetResult(&ResWrite_P2_RS485_1);
    AddSetResult(&ResWrite_P3_HDLC);
    AddSetResult(&ResWrite_P4_RS485_2);
    AddSetResult(&ResWrite_PortProfiles);
    AddSetResult(&ResWrite_MasterMode);
    AddSetResult(&ResWrite_RFPower);
    // Runs after the base constructor has registered the fields, so every one of them starts with
    // write mode 0.
    Fields_SetAllWriteMode(0);
}

// ---------------------------------------------------------------------------------------------------------
// Security

T_ScriptCmd_GetSecurity::T_ScriptCmd_GetSecurity(E_ScriptCmdTag pTag) : T_ScriptCmdBase(pTag)
{
    // The fields are registered first; their access modes are set below.
    AddField(L"Пароль для чтения", &PasswordRDR);
    AddField(L"Пароль для записи", &PasswordCFG);
    AddField(L"Ключ шифрования", &CipherKey);
    AddField(L"Политика безопасности", &SecurityPolice);
    AddField(L"Набор безопасности", &SecuritySite);
    AddField(L"Заголовок системы клиента", &ClientSystemT);
    AddField(L"Заголовок системы сервера", &ServerSystemT);
    AddField(L"Счётчик запросов", &InvocationCounter);

    PasswordRDR.SetAccessMode_RW();
    // The configuration password and the cipher key are write-only and so are not read back.
    PasswordCFG.SetAccessMode_WO();
    CipherKey.SetAccessMode_WO();
    SecurityPolice.SetAccessMode_RW();
    SecuritySite.SetAccessMode_RO();
    ClientSystemT.SetAccessMode_RW();
    ServerSystemT.SetAccessMode_RO();
    InvocationCounter.SetAccessMode_RO();
    // Nothing that changes the meter's security is written unless the page marks it.
    T_MeterValueBase* const guarded[] = {&PasswordRDR, &PasswordCFG, &CipherKey, &SecurityPolice, &ClientSystemT};
    for (T_MeterValueBase* value : guarded)
        value->WriteMode = 0;
    // Set at construction; VM_ClearResult sets it again after the base clearing.
    ClientSystemT.IsHex = true;
    ServerSystemT.IsHex = true;
}

bool T_ScriptCmd_GetSecurity::VM_Assign(const T_ScriptCmdBase& pSrc)
{
    const auto* src = SourceAs<T_ScriptCmd_GetSecurity>(pSrc);
    if (src == nullptr || !T_ScriptCmdBase::VM_Assign(pSrc))
        return false;
    // Neither member is a registered field.
    Info = src->Info;
    PasswordRDR_Refusal = src->PasswordRDR_Refusal;
    return true;
}

void T_ScriptCmd_GetSecurity::VM_ClearResult()
{
    // The base clearing runs first; the refusal text is emptied and the hex flags are set after
    // it, so they end true.
    T_ScriptCmdBase::VM_ClearResult();
    PasswordRDR_Refusal.clear();
    ClientSystemT.IsHex = true;
    ServerSystemT.IsHex = true;
}

T_ScriptCmd_SetSecurity::T_ScriptCmd_SetSecurity() : T_ScriptCmd_GetSecurity(C_SCTag_SetSecurity)
{
    AddSetResult(&Result_PswRDR);
    AddSetResult(&Result_PswCfg);
    AddSetResult(&Result_Chiper);
}

void T_ScriptCmd_SetSecurity::VM_ClearResult()
{
    // This calls the base class directly and skips the read command's override, so
    // PasswordRDR_Refusal is not emptied and the hex flags are not set again here.
    T_ScriptCmdBase::VM_ClearResult();
}

} // namespace Korvel::Elmeter
