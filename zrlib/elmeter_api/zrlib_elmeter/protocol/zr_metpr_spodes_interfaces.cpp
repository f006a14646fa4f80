// The interface commands of the SPODES handler: the IEC HDLC setup (class 23) of up to four ports, the
// port-profile object (one bit per port: HDLC or TCP/UDP), the radio transmitter power and the master mode
// (bit 2 of a bit string). Which of them the model has comes from the reference data.

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "protocol/zr_metpr_spodes.h"
#include "script/zr_scmd_push.h"
#include "reference/zr_supportsys.h"

namespace Korvel::Elmeter {

using Korvel::System::TError;
using Korvel::System::UnicodeString;

namespace {

constexpr unsigned C_PortCount = T_ScriptCmd_GetInterfaces::C_PortCount;
constexpr uint8_t C_Attr_FirstHDLC = 2;
constexpr uint8_t C_Attr_LastHDLC = 9;
// The bit of the master-mode bit string that switches it; the string needs at least this many bits.
constexpr unsigned C_MasterModeBit = 2;
constexpr unsigned C_MasterModeBits = C_MasterModeBit + 1;

const wchar_t* const C_PortProfileType = L"Для объекта PortProfile ожидался целочисленный беззнаковый тип";
const wchar_t* const C_RFPowerType = L"Для объекта мощности RF-передатчика ожидался целочисленный тип";
const wchar_t* const C_MasterModeType = L"Для объекта MasterMode ожидался объект 'Битовая строка'";

std::array<T_MeterValue_HDLCSetup*, C_PortCount> PortsOf(T_ScriptCmd_GetInterfaces& pCmd)
{
    return {&pCmd.P1_IRPort, &pCmd.P2_RS485_1, &pCmd.P3_HDLC, &pCmd.P4_RS485_2};
}

std::array<T_ScriptCmdResult*, C_PortCount> PortResultsOf(T_ScriptCmd_SetInterfaces& pCmd)
{
    return {&pCmd.ResWrite_P1_IRH, &pCmd.ResWrite_P2_RS485_1, &pCmd.ResWrite_P3_HDLC, &pCmd.ResWrite_P4_RS485_2};
}

// The parts of a setup in attribute order, 2 to 9.
std::array<T_MeterValue_UInt*, C_Attr_LastHDLC - C_Attr_FirstHDLC + 1> HDLCFieldsOf(T_MeterValue_HDLCSetup& pPort)
{
    return {&pPort.SerialSpeed,
            &pPort.WinSize_Transmit,
            &pPort.WinSize_Receive,
            &pPort.MaxInfoFieldSize_Transmit,
            &pPort.MaxInfoFieldSize_Receive,
            &pPort.TimeOut_InterOctet_MS,
            &pPort.TimeOut_Inactivity_Sec,
            &pPort.DeviceAddress};
}

// What a port write sends, in this order; the window sizes never.
struct S_HDLCWrite {
    T_MeterValue_UInt T_MeterValue_HDLCSetup::*Field;
    uint8_t Attribute;
    bool IsEnum;
    const wchar_t* Name;
};

const S_HDLCWrite C_HDLCWrites[] = {
    {&T_MeterValue_HDLCSetup::SerialSpeed, 2, true, L"comm_speed"},
    {&T_MeterValue_HDLCSetup::MaxInfoFieldSize_Transmit, 5, false, L"max_info_field_length_transmit"},
    {&T_MeterValue_HDLCSetup::MaxInfoFieldSize_Receive, 6, false, L"max_info_field_length_receive"},
    {&T_MeterValue_HDLCSetup::TimeOut_InterOctet_MS, 7, false, L"inter_octet_time_out"},
    {&T_MeterValue_HDLCSetup::TimeOut_Inactivity_Sec, 8, false, L"inactivity_time_out"},
    {&T_MeterValue_HDLCSetup::DeviceAddress, 9, false, L"device_address"},
};

bool HasHDLCWrites(const T_MeterValue_HDLCSetup& pPort)
{
    for (const S_HDLCWrite& write : C_HDLCWrites)
        if ((pPort.*write.Field).IsWriteNeeded())
            return true;
    return false;
}

// A port whose write was asked and that the model has.
bool IsPortAsked(const T_ScriptCmd_GetInterfaces& pCmd, unsigned pIdx, const T_MeterValue_HDLCSetup& pPort)
{
    return pCmd.Info.HDLC_Supported[pIdx] && pPort.WriteMode != 0;
}

bool IsAsked(const T_MeterValueBase& pValue)
{
    return pValue.IsGood() && pValue.WriteMode != 0;
}

// A number for an A-XDR field narrower than the value: refused, never cut. pWhat names the field.
bool FitsField(TError& pErr, uint64_t pValue, uint64_t pMax, const wchar_t* pWhat)
{
    if (pValue <= pMax)
        return true;
    pErr.Set_InvalidData(L"Значение вне допустимого диапазона", UnicodeString(pWhat) + L": " + std::to_wstring(pValue) +
                                                                    L" (0.." + std::to_wstring(pMax) + L")");
    return false;
}

// An item that was asked but cannot be written because an earlier one failed.
void SetSkipped(T_ScriptCmdResult& pResult, const TError& pCause)
{
    TError err;
    err.Set_BadState(L"Запись не выполнена: прервана ошибкой предыдущей записи", pCause.GetFrStr());
    pResult.Set(false, err);
}

} // namespace

// ================= shared reads =================

bool T_MetPr_Spodes::ReadUIntObject(TError& pErr, const T_DLMS_AttrMetDescriptor& pObject, bool pSigned,
                                    const wchar_t* pTypeError, T_MeterValue_UInt& pTarget)
{
    T_MeterValue_Variant read;
    read.Object = pObject;
    if (!LoadMeterValueVariant(pErr, read)) {
        pTarget.SetBad(pErr);
        return false;
    }
    const T_MeterValueBase* held = read.Get();
    if (held != nullptr && !held->IsGood()) {
        // The meter's refusal stays in the value; it fails nothing else.
        pTarget.Clear();
        pTarget.SetStatus(held->GetStatus());
        pTarget.BadReason = held->BadReason;
        return true;
    }
    if (const T_MeterValue_UInt* number = read.Get_UInt()) {
        pTarget.SetGood(number->Value);
        return true;
    }
    const T_MeterValue_SInt* number = pSigned ? read.Get_SInt() : nullptr;
    if (number != nullptr && number->Value >= 0) {
        pTarget.SetGood(static_cast<uint64_t>(number->Value));
        return true;
    }
    pErr.Set_Parse(pTypeError, held != nullptr ? held->GetFrStr_Value(false) : UnicodeString());
    pTarget.SetBad(pErr);
    return false;
}

bool T_MetPr_Spodes::ReadMasterModeBits(TError& pErr, const T_DLMS_AttrMetDescriptor& pObject,
                                        T_MeterValue_BitString& pBits)
{
    T_MeterValue_Variant read;
    read.Object = pObject;
    if (!LoadMeterValueVariant(pErr, read))
        return false;
    const T_MeterValueBase* held = read.Get();
    if (held != nullptr && !held->IsGood()) {
        // The meter's refusal: the caller finds it in the status of pBits.
        pBits.Clear();
        pBits.SetStatus(held->GetStatus());
        pBits.BadReason = held->BadReason;
        return true;
    }
    const T_MeterValue_BitString* bits = read.Get_BitString();
    if (bits == nullptr) {
        pErr.Set_Parse(C_MasterModeType, held != nullptr ? held->GetFrStr_Value(false) : UnicodeString());
        return false;
    }
    pBits = *bits;
    return true;
}

// ================= read =================

bool T_MetPr_Spodes::ExecCMD_GetInterfaces(TError& pErr, T_ScriptCmd_GetInterfaces* pCmd)
{
    if (!Check_CfgOrReader(pErr, false) || !Informer().Get_Info_Interfaces(pErr, pCmd->Info))
        return false;
    pCmd->ApplyInfo();
    const T_InterfacesInfo& info = pCmd->Info;

    bool ok = true;
    if (info.PortSetSupported && pCmd->PortProfiles.IsReadNeeded())
        ok = ReadUIntObject(pErr, info.PortSet, false, C_PortProfileType, pCmd->PortProfiles);
    const auto ports = PortsOf(*pCmd);
    for (T_MeterValue_HDLCSetup* port : ports)
        ok = ok && ECMD_GetInterfaces_HDLC(pErr, pCmd, *port);
    for (unsigned i = 0; i < C_PortCount; ++i)
        ports[i]->SetPortProfile(i, pCmd->PortProfiles);

    // The radio power and the master mode show why they were not read when an earlier part failed.
    if (info.RFTransmitSupport && pCmd->RFPower.IsReadNeeded()) {
        if (ok)
            ok = ReadUIntObject(pErr, info.RFTransmit, true, C_RFPowerType, pCmd->RFPower);
        else
            pCmd->RFPower.SetBad(pErr);
    }
    T_MeterValue_Bool& master = pCmd->MasterModeEnable;
    if (info.MasterModeSupported && master.IsReadNeeded()) {
        T_MeterValue_BitString bits;
        bool bit = false;
        ok = ok && ReadMasterModeBits(pErr, info.MasterModeObject, bits);
        if (ok && bits.IsGood() && !bits.GetBit_NoThrow(C_MasterModeBit, bit)) {
            pErr.Set_InvalidData(L"Неправильное количество бит в битовой строке конфигурации",
                                 std::to_wstring(bits.Value.size()));
            ok = false;
        }
        if (!ok) {
            master.SetBad(pErr);
        } else if (bits.IsGood()) {
            master.SetGood(bit);
        } else {
            master.Clear();
            master.SetStatus(bits.GetStatus());
            master.BadReason = bits.BadReason;
        }
    }
    return ok;
}

bool T_MetPr_Spodes::ECMD_GetInterfaces_HDLC(TError& pErr, T_ScriptCmd_GetInterfaces*, T_MeterValue_HDLCSetup& pPort)
{
    if (pPort.ReadMode == 0 || pPort.IsNotSup())
        return true;
    const auto fields = HDLCFieldsOf(pPort);
    std::vector<T_DLMS_AttrMetDescriptorWS> objects;
    for (uint8_t attr = C_Attr_FirstHDLC; attr <= C_Attr_LastHDLC; ++attr)
        objects.emplace_back(pPort.SourceCosemObject.Obis, C_ICID_IEC_HDLC_Setup, attr);
    for (std::size_t i = 0; i < fields.size(); ++i) {
        fields[i]->Clear();
        fields[i]->SourceCosemObject = objects[i];
    }
    std::vector<T_DLMS_DataResult> results;
    bool ok = GetRequestWithList(pErr, objects, results);
    if (ok && results.size() != objects.size())
        ok = SetError_ParseWithListQnt(pErr);
    if (!ok) {
        pPort.SetBad(pErr);
        return false;
    }
    // A part that does not parse stays unset; the port counts while any part parsed.
    bool anyGood = false;
    bool anyData = false;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        TError fieldErr;
        T_MeterValue_HDLCSetup::Parse_Uint(fieldErr, results[i], *fields[i]);
        anyGood = anyGood || fields[i]->IsGood();
        anyData = anyData || results[i].IsData();
    }
    if (anyGood) {
        pPort.SetGood();
        return true;
    }
    if (!anyData) {
        // Every attribute refused: the meter's answer, no fault of the exchange.
        pPort.SetBad(fields.front()->BadReason);
        return true;
    }
    pErr.Set_Parse(L"Не удалось разобрать ни одного атрибута класса HDLC Setup",
                   pPort.SourceCosemObject.Obis.GetAsDecString());
    pPort.SetBad(pErr);
    return false;
}

// ================= write =================

// The ports in order, then the port profiles, the radio power and the master mode. Every item asked is either
// written or marked failed with the reason: none is dropped.
bool T_MetPr_Spodes::ExecCMD_SetInterfaces(TError& pErr, T_ScriptCmd_SetInterfaces* pCmd)
{
    const auto portResults = PortResultsOf(*pCmd);
    for (T_ScriptCmdResult* result : portResults)
        result->Clear();
    for (T_ScriptCmdResult* result :
         {&pCmd->ResWrite_PortProfiles, &pCmd->ResWrite_RFPower, &pCmd->ResWrite_MasterMode})
        result->Clear();
    if (!Check_CfgOrReader(pErr, true) || !Informer().Get_Info_Interfaces(pErr, pCmd->Info)) {
        LogErr(L"Команда ExecCMD_SetInterfaces не отработала - ошибка информера");
        return false;
    }
    pCmd->ApplyInfo();
    LogMes(L"Настройка интерфейсов - основные параметры");

    const auto ports = PortsOf(*pCmd);
    // The first failure: the ports after it, and the items that need all before them written, are not sent.
    TError failure;
    bool last = true;
    TError lastErr;
    bool profileAsked = false;
    for (unsigned i = 0; i < C_PortCount; ++i) {
        T_MeterValue_HDLCSetup& port = *ports[i];
        T_ScriptCmdResult& result = *portResults[i];
        if (!IsPortAsked(*pCmd, i, port)) {
            LogMes(L"Настройка интерфейсов - основные параметры P" + std::to_wstring(i + 1) +
                   L" - запись не требуется");
            continue;
        }
        profileAsked = profileAsked || port.WritePortProfile;
        if (failure.IsError()) {
            SetSkipped(result, failure);
            continue;
        }
        if (!HasHDLCWrites(port))
            continue;
        TError portErr;
        last = ECMD_SetInterfaces_HDLC(portErr, pCmd, port);
        result.Set(last, portErr);
        lastErr = portErr;
        if (!last)
            failure = portErr;
    }

    struct S_Item {
        bool Asked;
        T_ScriptCmdResult* Result;
        bool (T_MetPr_Spodes::*Write)(TError&, T_ScriptCmd_SetInterfaces&);
        // Written also after a failure the meter caused; only a lost link stops it.
        bool AfterRefusal;
    };
    const S_Item items[] = {
        {profileAsked, &pCmd->ResWrite_PortProfiles, &T_MetPr_Spodes::WritePortProfiles, false},
        {IsAsked(pCmd->RFPower), &pCmd->ResWrite_RFPower, &T_MetPr_Spodes::WriteRFPower, true},
        {IsAsked(pCmd->MasterModeEnable), &pCmd->ResWrite_MasterMode, &T_MetPr_Spodes::WriteMasterMode, false},
    };
    for (const S_Item& item : items) {
        if (!item.Asked)
            continue;
        TError probe(failure);
        const bool linkLost = !ClearErrIfPossible(probe);
        if (failure.IsError() && (linkLost || !item.AfterRefusal)) {
            SetSkipped(*item.Result, failure);
            continue;
        }
        TError itemErr;
        item.Result->Set_NotStarted();
        last = (this->*item.Write)(itemErr, *pCmd);
        // A write that found nothing to change has said so itself.
        if (item.Result->Result == C_ResSum_NotStarted)
            item.Result->Set(last, itemErr);
        lastErr = itemErr;
        if (!last && !failure.IsError())
            failure = itemErr;
    }
    if (!last)
        pErr.Items.insert(pErr.Items.end(), lastErr.Items.begin(), lastErr.Items.end());
    return last;
}

bool T_MetPr_Spodes::ECMD_SetInterfaces_HDLC(TError& pErr, T_ScriptCmd_SetInterfaces*, T_MeterValue_HDLCSetup& pPort)
{
    const TObis obis = pPort.SourceCosemObject.Obis;
    bool ok = true;
    for (const S_HDLCWrite& write : C_HDLCWrites) {
        const T_MeterValue_UInt& field = pPort.*write.Field;
        if (!field.IsWriteNeeded())
            continue;
        if (write.IsEnum) {
            Korvel::System::TXDR_Enum value;
            ok = FitsField(pErr, field.Value, UINT8_MAX, write.Name);
            value.SetValue(static_cast<uint8_t>(field.Value));
            ok = ok && SetRequest(pErr, obis, C_ICID_IEC_HDLC_Setup, write.Attribute, value);
        } else {
            Korvel::System::TXDR_UInt16 value;
            ok = FitsField(pErr, field.Value, UINT16_MAX, write.Name);
            value.SetValue(static_cast<uint16_t>(field.Value));
            ok = ok && SetRequest(pErr, obis, C_ICID_IEC_HDLC_Setup, write.Attribute, value);
        }
        if (!ok)
            break;
    }
    LogRes(L"Запись настроек порта " + obis.GetAsDecString(), ok, pErr);
    return ok;
}

// The meter's present profiles with the bits of the asked ports changed; nothing is sent when none changes.
bool T_MetPr_Spodes::WritePortProfiles(TError& pErr, T_ScriptCmd_SetInterfaces& pCmd)
{
    const T_InterfacesInfo& info = pCmd.Info;
    if (!info.PortSetSupported) {
        pErr.Set_NotSupported(L"Модель счётчика не поддерживает профили портов", L"");
        return false;
    }
    T_MeterValue_UInt& profiles = pCmd.PortProfiles;
    if (!ReadUIntObject(pErr, info.PortSet, false, C_PortProfileType, profiles))
        return false;
    if (!profiles.IsGood()) {
        pErr.Set_DevError(profiles.BadReason, 0, L"Профили портов не прочитаны",
                          TError::GetErrText(profiles.BadReason));
        return false;
    }
    uint64_t value = profiles.Value;
    const auto ports = PortsOf(pCmd);
    for (unsigned i = 0; i < C_PortCount; ++i) {
        const T_MeterValue_HDLCSetup& port = *ports[i];
        if (!IsPortAsked(pCmd, i, port) || !port.WritePortProfile)
            continue;
        const uint64_t mask = uint64_t{1} << i;
        if (port.PortProfile == T_MeterValue_HDLCSetup::C_HDLC)
            value &= ~mask;
        else if (port.PortProfile == T_MeterValue_HDLCSetup::C_TCPUDP)
            value |= mask;
    }
    if (value == profiles.Value) {
        pCmd.ResWrite_PortProfiles.Set_NotNeeded();
        return true;
    }
    const TObis obis = info.PortSet.Obis;
    Korvel::System::TXDR_UInt8 encoded;
    bool ok = FitsField(pErr, value, UINT8_MAX, L"Профили портов");
    encoded.SetValue(static_cast<uint8_t>(value));
    ok = ok && SetRequest(pErr, obis, static_cast<E_COSEM_ICID>(info.PortSet.ClassID), info.PortSet.AttrMetNo, encoded);
    LogRes(L"Запись профиля порта " + obis.GetAsDecString(), ok, pErr);
    if (ok)
        profiles.SetGood(value);
    return ok;
}

bool T_MetPr_Spodes::WriteRFPower(TError& pErr, T_ScriptCmd_SetInterfaces& pCmd)
{
    const T_DLMS_AttrMetDescriptorWS& object = pCmd.Info.RFTransmit;
    Korvel::System::TXDR_UInt8 value;
    // The transmitter takes one byte: a larger power is refused, not cut to its low bits.
    bool ok = FitsField(pErr, pCmd.RFPower.Value, UINT8_MAX, L"Мощность RF-передатчика");
    value.SetValue(static_cast<uint8_t>(pCmd.RFPower.Value));
    ok = ok && SetRequest(pErr, object.Obis, static_cast<E_COSEM_ICID>(object.ClassID), object.AttrMetNo, value);
    LogRes(L"Запись мощности RF " + object.Obis.GetAsDecString(), ok, pErr);
    return ok;
}

// The meter's present bit string with bit 2 set as asked, grown to three bits when it is shorter.
bool T_MetPr_Spodes::WriteMasterMode(TError& pErr, T_ScriptCmd_SetInterfaces& pCmd)
{
    const T_DLMS_AttrMetDescriptorWS& object = pCmd.Info.MasterModeObject;
    T_MeterValue_BitString bits;
    bool ok = ReadMasterModeBits(pErr, object, bits);
    if (ok && !bits.IsGood()) {
        pErr.Set_DevError(bits.BadReason, 0, L"Объект режима мастера не прочитан", TError::GetErrText(bits.BadReason));
        ok = false;
    }
    if (ok) {
        if (bits.Value.size() < C_MasterModeBits)
            bits.Value.resize(C_MasterModeBits, false);
        bits.SetBit(C_MasterModeBit, pCmd.MasterModeEnable.Value);
        bits.SourceCosemObject = object;
        bits.XDRTag = Korvel::System::ZRC_XDRT_BitString;
        ok = WriteMeterValue(pErr, bits);
    }
    LogRes(L"Запись режима мастера " + object.Obis.GetAsDecString(), ok, pErr);
    return ok;
}

} // namespace Korvel::Elmeter
