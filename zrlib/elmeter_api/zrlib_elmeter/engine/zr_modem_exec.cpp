/*
 * Executes one script command on a modem reached directly, over either the MOST handler or the
 * AT-command handler, chosen by the script's communication-module number. A MOST read asks the
 * modem for every object in one go and copies what it holds into the command's values; objects
 * that the modem lacks are marked not supported. A write is made of groups: common settings, user
 * servers, incoming port and preferred network for MOST, and restart delay, preferred network,
 * saving, restart and firmware for AT. Each group records its own result, and a failure goes no
 * further only when ModemExec_IsLinkLost says the link is gone. The groups' results then give the
 * command's summary.
 */
#include "engine/zr_modem_exec.h"

#include <algorithm>
#include <exception>
#include <initializer_list>
#include <stdexcept>
#include <vector>

#include "modem/zr_gsm_at_protocol.h"
#include "modem/zr_most_protocol.h"

namespace Korvel::Elmeter {

using Korvel::System::E_ErrorCode;
using Korvel::System::Str_ToString_UInt;
using Korvel::System::TError;
using Korvel::System::TLog;
using Korvel::System::UnicodeString;

namespace {

using TGet = T_ScriptCmd_CM_GetMOSTParams;
using TServer = T_ScriptCmd_CM_GetMOSTParams::S_ServerInfo;
using TS_Settings = ZR4_MOST_DeviceInfo::TS_Settings;
using TS_HostSettings = ZR4_MOST_DeviceInfo::TS_HostSettings;

// Every object, in the order a read asks for them (the serial number is not shown anywhere).
const ZR4_MOST_Protocol::T_Jobs C_MOST_ReadAll = {
    ZR4_MOST_Protocol::mo_ObjectList,     ZR4_MOST_Protocol::mo_Constants,     ZR4_MOST_Protocol::mo_Settings,
    ZR4_MOST_Protocol::mo_SettingsModel,  ZR4_MOST_Protocol::mo_HostData_Base, ZR4_MOST_Protocol::mo_HostData_User,
    ZR4_MOST_Protocol::mo_HostModel_Base, ZR4_MOST_Protocol::mo_HostModel_User, ZR4_MOST_Protocol::mo_Status,
    ZR4_MOST_Protocol::mo_SrvMode_Def,    ZR4_MOST_Protocol::mo_SrvMode_Cur,   ZR4_MOST_Protocol::mo_Identifiers,
    ZR4_MOST_Protocol::mo_Priority,
};

// How a common setting's byte becomes the command's value.
enum E_SettingUnit { C_Unit_Plain, C_Unit_CodeSeconds, C_Unit_CodeMinutes };

// A table row pairs a command field with a byte of the modem's settings block through member
// pointers, so reading and writing can walk the same table in opposite directions.
struct S_Setting {
    T_MeterValue_UInt TGet::*Value;
    uint8_t TS_Settings::*Byte;
    E_SettingUnit Unit;
};

// The ten common settings (the reserved byte is never shown or set).
const S_Setting C_Settings[] = {
    {&TGet::MainPeriod, &TS_Settings::MainPeriod_Coded, C_Unit_CodeMinutes},
    {&TGet::TimeOutServer, &TS_Settings::ConnectionWaitTime_1sec, C_Unit_Plain},
    {&TGet::Attempts, &TS_Settings::LimitForConnect_and_ReConnect, C_Unit_Plain},
    {&TGet::SessionTime, &TS_Settings::ConnectionHoldTime_1sec, C_Unit_Plain},
    {&TGet::TimeOutMeter, &TS_Settings::TransparentDataNoAnswerTimeOut_250mS, C_Unit_Plain},
    {&TGet::TechnoPeriod, &TS_Settings::BaseHostNoConnectionTime_1hour, C_Unit_Plain},
    {&TGet::MaxTimeSession, &TS_Settings::SessionDurationLimit_1min, C_Unit_Plain},
    {&TGet::StepContinue, &TS_Settings::ConnectionHoldTime_Add_Coded, C_Unit_CodeSeconds},
    {&TGet::MeterDataWait, &TS_Settings::TransparentDataAnswerDetectTimeOut_250mS, C_Unit_Plain},
    {&TGet::MaxTimeSessionND, &TS_Settings::InComingConnectionHoldTime_5sec, C_Unit_Plain},
};

// For minutes, the decoded seconds are divided as integers: a code that decodes to 90 seconds
// gives 1, and one that decodes to 59 gives 0.
uint64_t SettingFromDevice(uint8_t pByte, E_SettingUnit pUnit)
{
    switch (pUnit) {
    case C_Unit_CodeSeconds: return ZRF_MOST_CodeTimeToSeconds(pByte);
    case C_Unit_CodeMinutes: return ZRF_MOST_CodeTimeToSeconds(pByte) / 60;
    case C_Unit_Plain: break;
    }
    return pByte;
}

// False for a plain value that does not fit its byte: cutting it would write another value.
bool SettingToDevice(uint64_t pValue, E_SettingUnit pUnit, uint8_t& pByte)
{
    // The value is clamped to UINT32_MAX before it is narrowed, so a larger value does not wrap
    // round to a small time.
    const auto seconds = [](uint64_t pSeconds) {
        return ZRF_MOST_SecondsToCodeTime(static_cast<uint32_t>(std::min<uint64_t>(pSeconds, UINT32_MAX)));
    };
    switch (pUnit) {
    case C_Unit_CodeSeconds: pByte = seconds(pValue); return true;
    // The multiply is guarded: any value above UINT32_MAX / 60 becomes UINT32_MAX, and 5 minutes
    // becomes 300 seconds before it is encoded.
    case C_Unit_CodeMinutes: pByte = seconds(pValue > UINT32_MAX / 60 ? UINT32_MAX : pValue * 60); return true;
    case C_Unit_Plain: break;
    }
    // Plain values are bounded by their byte: 255 is written as it is, while 256 is refused and
    // leaves pByte unchanged.
    if (pValue > 0xFF)
        return false;
    pByte = static_cast<uint8_t>(pValue);
    return true;
}

// Searches the command's field list by address for an error text; a value that is not listed gives
// an empty name.
UnicodeString FieldName(const T_ScriptCmdBase& pCmd, const T_MeterValueBase* pValue)
{
    for (unsigned i = 0; i < pCmd.GetCount_Fields(); ++i) {
        const S_FieldInfo field = pCmd.GetFieldOnIndex(i);
        if (field.Ptr == pValue)
            return field.Name;
    }
    return UnicodeString();
}

void LogMes(TLog* pLog, const UnicodeString& pStr)
{
    if (pLog != nullptr)
        pLog->Mes(pStr);
}

// A write command's summary from its write results: a result not needed is no part of it, a partial one
// counts as a success and an error; nothing attempted at all is not needed.
void SummaryFromResults(T_ScriptCmdBase& pCmd, std::initializer_list<const T_ScriptCmdResult*> pResults)
{
    // For example, common settings CompleteSuccess, servers PartialSuccess and the other two
    // results with any other value: asked 2, good 2, bad 1. Any value not named in the switch is
    // left out.
    unsigned asked = 0;
    unsigned good = 0;
    unsigned bad = 0;
    for (const T_ScriptCmdResult* result : pResults) {
        switch (result->Result) {
        case C_ResSum_CompleteSuccess: ++asked, ++good; break;
        case C_ResSum_CompleteError: ++asked, ++bad; break;
        case C_ResSum_PartialSuccess: ++asked, ++good, ++bad; break;
        case C_ResSum_NotStarted: ++asked; break;
        default: break;
        }
    }
    if (asked == 0)
        pCmd.ResultSummary = C_ResSum_NotNeeded;
    else
        pCmd.SetResultSummary(asked, good, bad);
}

// False, with the step's error in pErr, when the step lost the link and the command must go no further.
bool Going(TError& pErr, bool pOk, const TError& pStepErr)
{
    // Any failure other than a link loss still returns true, so later groups run; its error stays
    // only in the step's own record and never reaches pErr.
    if (pOk || !ModemExec_IsLinkLost(pStepErr.GetLastCode()))
        return true;
    pErr.Append(pStepErr);
    return false;
}

// One step's outcome into its record; then as Going.
bool Record(TError& pErr, T_ScriptCmdResult& pResult, bool pOk, const TError& pStepErr)
{
    // The record is written first, so even a link loss leaves its error in the group's result.
    pResult.Set(pOk, pStepErr);
    return Going(pErr, pOk, pStepErr);
}

bool Refuse(TError& pErr, const wchar_t* pText)
{
    pErr.Set_InvalidData(pText, UnicodeString());
    return false;
}

// ---------------------------------------------------------------------------------------------------------
// MOST: reading into the command

bool Has(const ZR4_MOST_DeviceInfo& pInfo, ZRE_MOST_ObjectNames pName)
{
    // A negative number means that the modem's object list has no such object.
    return pInfo.GetObjNumOnObjName(pName) >= 0;
}

UnicodeString FirmwareName(const ZR4_MOST_DeviceInfo::TS_InitSession& pInit)
{
    // Each byte is widened as it is; the text ends at the first zero byte or at
    // C_MOST_MaxFWNameChars characters, whichever comes first.
    UnicodeString text;
    for (const uint8_t symbol : pInit.FWName) {
        if (symbol == 0 || text.size() >= C_MOST_MaxFWNameChars)
            break;
        text.push_back(static_cast<wchar_t>(symbol));
    }
    return text;
}

void FillIdentification(const ZR4_MOST_DeviceInfo& pInfo, TGet& pCmd)
{
    const ZR4_MOST_DeviceInfo::TS_InitSession& init = pInfo.InitSession;
    // With a zero version none of this group is set, so every identification value keeps its
    // previous state.
    if (init.Version == 0)
        return;
    pCmd.ProtocolVersion.SetGood(init.Version);
    pCmd.FWSign.SetGood(FirmwareName(init));
    pCmd.InterfaceProtocol.SetGood(pInfo.GetFrStr_UARTProtocolRus());
    // When the informer is C_Informer_None, TransparentMode is neither set nor marked.
    if (init.Informer != ZR4_MOST_DeviceInfo::TS_InitSession::C_Informer_None)
        pCmd.TransparentMode.SetGood((init.Informer & ZRC_MOST_Informer_RawTransferReady) != 0);
    // What the modem does not hold is not supported: what an earlier modem said is no answer for this one.
    if (Has(pInfo, ZRC_MOST_ModemObj_ConstantList))
        pCmd.ProtocolEdition.SetGood(pInfo.Constants.EdIndent);
    else
        pCmd.ProtocolEdition.SetNotSup();
    if (Has(pInfo, ZRC_MOST_ModemObj_Idents)) {
        pCmd.IMEI.SetGood(pInfo.Ident.IMEI);
        pCmd.ICCID.SetGood(pInfo.Ident.ICID);
        pCmd.IMSI.SetGood(pInfo.Ident.IMSI);
    } else {
        pCmd.IMEI.SetNotSup();
        pCmd.ICCID.SetNotSup();
        pCmd.IMSI.SetNotSup();
    }
    // When the status object is present but RSS is zero, SignalLevel keeps its previous state and
    // is not marked as unsupported.
    const bool status = Has(pInfo, ZRC_MOST_ModemObj_Status);
    if (!status)
        pCmd.SignalLevel.SetNotSup();
    else if (pInfo.Status.RSS != 0)
        pCmd.SignalLevel.SetGood(pInfo.Status.GetFrStr_SignalLevel());
    if (Has(pInfo, ZRC_MOST_ModemObj_PreferSet))
        pCmd.NetworkPriorityName.SetGood(pInfo.PreferSet.GetFrStr_PreferSet());
    else
        pCmd.NetworkPriorityName.SetNotSup();
    // The init session's network type comes first; the status object is asked only when that is
    // empty, and an empty result from both leaves NetworkType as it was.
    UnicodeString network = init.GetFrStr_NetType();
    if (network.empty() && status)
        network = pInfo.Status.GetFrStr_NetworkType();
    if (!network.empty())
        pCmd.NetworkType.SetGood(network);
}

void FillSettings(const ZR4_MOST_DeviceInfo& pInfo, TGet& pCmd)
{
    const bool present = Has(pInfo, ZRC_MOST_ModemObj_Settings);
    for (const S_Setting& setting : C_Settings) {
        // The member pointer picks this row's field out of the command.
        T_MeterValue_UInt& value = pCmd.*setting.Value;
        if (!present) {
            value.SetNotSup();
            continue;
        }
        value.SetGood(SettingFromDevice(pInfo.Settings_Cur.*setting.Byte, setting.Unit));
        // The limits go through the same conversion as the current value, so all three are in one
        // unit.
        value.MinValue = SettingFromDevice(pInfo.Settings_Min.*setting.Byte, setting.Unit);
        value.MaxValue = SettingFromDevice(pInfo.Settings_Max.*setting.Byte, setting.Unit);
    }
}

void FillServers(const ZR4_MOST_DeviceInfo& pInfo, TGet& pCmd)
{
    // An entry with an empty pointer is skipped; each entry that is kept is appended to Servers,
    // and its key is narrowed to a byte.
    for (const auto& entry : pInfo.UserHostSettings) {
        if (!entry.second)
            continue;
        const TS_HostSettings& host = *entry.second;
        TServer server;
        server.Number = static_cast<uint8_t>(entry.first);
        server.Port = host.Port;
        server.Addr = Korvel::System::Str_ConvertToString(host.Addr);
        // Any selector that is neither IP4 nor IP6 is shown as a DNS name.
        server.TypeAddr = host.Selector == TS_HostSettings::C_Selector_IP4   ? TServer::Type_IP4
                          : host.Selector == TS_HostSettings::C_Selector_IP6 ? TServer::Type_IP6
                                                                             : TServer::Type_DNS;
        pCmd.Servers.push_back(server);
    }
}

void FillFromDevice(const ZR4_MOST_DeviceInfo& pInfo, TGet& pCmd)
{
    FillIdentification(pInfo, pCmd);
    FillSettings(pInfo, pCmd);
    if (Has(pInfo, ZRC_MOST_ModemObj_UserHostSet))
        FillServers(pInfo, pCmd);
    if (Has(pInfo, ZRC_MOST_ModemObj_ServerSet))
        pCmd.IncomingPort.SetGood(pInfo.ServerSet.Port);
    else
        pCmd.IncomingPort.SetNotSup();
    if (Has(pInfo, ZRC_MOST_ModemObj_PreferSet))
        pCmd.PreferedNetwork.SetGood(pInfo.PreferSet.PreferSet());
    else
        pCmd.PreferedNetwork.SetNotSup();
}

// ---------------------------------------------------------------------------------------------------------
// MOST: the parts of a write

bool WriteCommonParams(TError& pErr, ZR4_MOST_Protocol& pMost, const T_ScriptCmd_CM_SetMOSTParams& pCmd,
                       TLog* pLog)
{
    LogMes(pLog, L"Записываю общие настройки MOST");
    // A single value that is not GOOD refuses the whole group before anything is encoded or sent.
    const bool allGood = std::all_of(std::begin(C_Settings), std::end(C_Settings),
                                     [&pCmd](const S_Setting& pSetting) { return (pCmd.*pSetting.Value).IsGood(); });
    if (!allGood)
        return Refuse(pErr, L"Все параметры группы 'Общие настройки' должны быть в состоянии GOOD");
    // The values are encoded into a copy, so a value refused halfway leaves Settings_New as it
    // was.
    TS_Settings settings = pMost.DevInfo.Settings_New;
    for (const S_Setting& setting : C_Settings) {
        const T_MeterValue_UInt& value = pCmd.*setting.Value;
        if (!SettingToDevice(value.Value, setting.Unit, settings.*setting.Byte)) {
            pErr.Set_InvalidData(L"Значение параметра '" + FieldName(pCmd, &value) + L"' больше 255",
                                 Str_ToString_UInt(value.Value));
            return false;
        }
    }
    pMost.DevInfo.Settings_New = settings;
    // Only the settings object is written, and only after every one of the ten values has been
    // encoded.
    return pMost.Write(pErr, {ZR4_MOST_Protocol::mo_Settings}, true);
}

uint8_t SelectorOf(const TServer& pServer, const Korvel::System::AnsiString& pAddr)
{
    switch (pServer.TypeAddr) {
    case TServer::Type_IP4: return TS_HostSettings::C_Selector_IP4;
    case TServer::Type_IP6: return TS_HostSettings::C_Selector_IP6;
    case TServer::Type_DNS: break;
    }
    // A name's first character is its selector.
    return pAddr.empty() ? TS_HostSettings::C_Selector_Name : static_cast<uint8_t>(pAddr[0]);
}

// The user-server part: the entries' edits, one write for all, each entry's outcome; the group's result is
// partial when some entries failed.
bool WriteServers(TError& pErr, ZR4_MOST_Protocol& pMost, T_ScriptCmd_CM_SetMOSTParams& pCmd,
                  T_ScriptCmdResult& pResult, TLog* pLog)
{
    LogMes(pLog, L"Записываю список серверов MOST");
    // Only entries with a write mode whose edit was accepted are followed; a rejected one keeps
    // the error MOST_EditUserHost gave it.
    std::vector<TServer*> edited;
    for (TServer& server : pCmd.Servers) {
        if (server.WriteMode != TServer::WM_None && MOST_EditUserHost(pMost.DevInfo, server, pLog))
            edited.push_back(&server);
    }
    // The write is sent even when no edit was accepted.
    const bool ok = pMost.Write(pErr, {ZR4_MOST_Protocol::mo_HostData_User}, true);
    for (TServer* server : edited) {
        // Outcomes are looked up by server number in the handler's per-record results.
        const auto outcome = pMost.UserHostWriteResults.find(server->Number);
        if (outcome != pMost.UserHostWriteResults.end()) {
            server->WriteErr = outcome->second;
        } else {
            // The write ended before it reached this record.
            server->WriteErr = pErr;
            if (!server->WriteErr.IsError())
                server->WriteErr.Set_InvalidData(L"Сервер не записан", UnicodeString());
        }
        server->WriteResult = !server->WriteErr.IsError();
    }
    // The group first takes the write's own outcome; when the write itself failed, it stays a
    // plain failure with pErr.
    pResult.Set(ok, pErr);
    unsigned written = 0;
    const TServer* failed = nullptr;
    for (const TServer& server : pCmd.Servers) {
        if (server.WriteMode == TServer::WM_None)
            continue;
        if (server.WriteResult)
            ++written;
        else if (failed == nullptr)
            failed = &server;
    }
    if (ok && failed != nullptr) {
        // For example, three servers to write, two written and one failed: PartialSuccess with the
        // error of the first failed server in list order. With none written it is CompleteError.
        pResult.Result = written > 0 ? C_ResSum_PartialSuccess : C_ResSum_CompleteError;
        pResult.Error = failed->WriteErr;
    }
    return ok;
}

bool WriteIncomingPort(TError& pErr, ZR4_MOST_Protocol& pMost, const T_MeterValue_UInt& pPort, TLog* pLog)
{
    // A port that does not fit 16 bits is refused before anything is changed or sent.
    if (pPort.Value > 0xFFFF) {
        pErr.Set_InvalidData(L"Недопустимый номер порта входящих соединений", Str_ToString_UInt(pPort.Value));
        return false;
    }
    pMost.DevInfo.ServerSet.NewPort = static_cast<uint16_t>(pPort.Value);
    LogMes(pLog, L"Записываю порт входящих соединений");
    return pMost.Write(pErr, {ZR4_MOST_Protocol::mo_SrvMode_Cur}, true);
}

bool WritePreferedNetwork(TError& pErr, ZR4_MOST_Protocol& pMost, const T_MeterValue_SIntWithDict& pNet,
                          TLog* pLog)
{
    // The range is TGet's None to NBIoT inclusive; the value is checked before it is narrowed to a
    // byte.
    if (pNet.Value < TGet::None || pNet.Value > TGet::NBIoT) {
        pErr.Set_InvalidData(L"Недопустимый тип предпочитаемой сети", Korvel::System::Str_ToString_SInt(pNet.Value));
        return false;
    }
    pMost.DevInfo.PreferSet.New_PreferSet = static_cast<uint8_t>(pNet.Value);
    LogMes(pLog, L"Записываю предпочитаемую сеть");
    return pMost.Write(pErr, {ZR4_MOST_Protocol::mo_Priority}, true);
}

// ---------------------------------------------------------------------------------------------------------
// AT commands

bool HasFirmwareMark(const T_GSM_AT_Protocol& pAT)
{
    // The mark is looked for anywhere in the version text, as a substring.
    return pAT.WareVersion.find(Korvel::System::Str_ConvertToString(T_GSM_AT_Protocol::C_FirmwareMark)) !=
           UnicodeString::npos;
}

void FillATIdentity(const T_GSM_AT_Protocol& pAT, T_ScriptCmd_GetGSM_AT_Params& pCmd)
{
    pCmd.IMEI.SetGood(pAT.CurrentIMEI);
    pCmd.UpTime.SetGood(pAT.UpTime);
    pCmd.FWVersion.SetGood(pAT.WareVersion);
    // That firmware takes the network alone: its strength is neither read nor written.
    if (HasFirmwareMark(pAT))
        pCmd.PrefNetStrong.SetAccessMode_NP();
    else
        pCmd.PrefNetStrong.SetAccessMode_RW();
}

bool CheckAT(TError& pErr, const T_GSM_AT_Protocol* pAT)
{
    if (pAT != nullptr)
        return true;
    // A missing handler is reported as an error in the program, not in the device.
    pErr.Set_CoderFool(L"Отсутствует объект T_GSM_AT_Protocol", UnicodeString());
    return false;
}

// ---------------------------------------------------------------------------------------------------------
// The dispatcher

template <class TCmd>
TCmd& CommandAs(T_ScriptCmdBase* pCmd)
{
    // A command whose class does not match its tag throws; ModemExec_ScriptCmd catches this and
    // turns it into the command's error.
    auto* cmd = dynamic_cast<TCmd*>(pCmd);
    if (cmd == nullptr)
        throw std::logic_error("the command's class does not match its tag");
    return *cmd;
}

bool DispatchMOST(TError& pErr, ZR4_MOST_Protocol* pMost, T_ScriptCmdBase* pCmd, TLog* pLog)
{
    // AT tags get a refusal that names the right script mode; every other tag gets the general
    // refusal. pMost is passed on unchecked and tested by each executor.
    switch (pCmd->GetTag()) {
    case C_SCTag_MOST_Get: return MOST_ExecCmd_Get(pErr, pMost, CommandAs<T_ScriptCmd_CM_GetMOSTParams>(pCmd));
    case C_SCTag_MOST_Set:
        return MOST_ExecCmd_Set(pErr, pMost, CommandAs<T_ScriptCmd_CM_SetMOSTParams>(pCmd), pLog);
    case C_SCTag_GSM_AT_Get:
    case C_SCTag_GSM_AT_Set: return Refuse(pErr, L"Эта команда работает только в режиме скрипта 'Модем GSM AT'");
    default: return Refuse(pErr, L"Эта команда не может быть выполнена в скрипте для протокола MOST");
    }
}

bool DispatchAT(TError& pErr, T_GSM_AT_Protocol* pAT, T_ScriptCmdBase* pCmd)
{
    // The mirror of DispatchMOST: MOST tags get the refusal that names the MOST script mode.
    switch (pCmd->GetTag()) {
    case C_SCTag_GSM_AT_Get: return GSM_AT_ExecCmd_Get(pErr, pAT, CommandAs<T_ScriptCmd_GetGSM_AT_Params>(pCmd));
    case C_SCTag_GSM_AT_Set: return GSM_AT_ExecCmd_Set(pErr, pAT, CommandAs<T_ScriptCmd_SetGSM_AT_Params>(pCmd));
    case C_SCTag_MOST_Get:
    case C_SCTag_MOST_Set: return Refuse(pErr, L"Эта команда работает только в режиме скрипта 'Модем GSM (MOST)'");
    default: return Refuse(pErr, L"Эта команда не может быть выполнена в скрипте для протокола GSM модема Q8");
    }
}

} // namespace

bool ModemExec_IsLinkLost(E_ErrorCode pCode)
{
    using namespace Korvel::System;
    // Used only to decide whether a modem command goes on after a failed step; it is not the list
    // that ends a script.
    switch (pCode) {
    case C_ERC_TimeOut:
    case C_ERC_UserCancel:
    case C_ERC_Connect:
    case C_ERC_Send:
    case C_ERC_Recieve:
    case C_ERC_CommonRead:
    case C_ERC_CommonWrite:
        return true;
    default:
        return false;
    }
}

bool ModemExec_ScriptCmd(TError& pErr, int32_t pNumber, ZR4_MOST_Protocol* pMost, T_GSM_AT_Protocol* pAT,
                         T_ScriptCmdBase* pCmd, TLog* pLog)
{
    // Start and finish bracket the dispatch on every path, including a thrown exception.
    pCmd->StartExecute();
    bool ok = false;
    try {
        ok = pNumber == T_MeterScript::C_CM_MOST ? DispatchMOST(pErr, pMost, pCmd, pLog) : DispatchAT(pErr, pAT, pCmd);
    } catch (const std::exception& e) {
        pErr.Set_Exception(e, L"ModemExec_ScriptCmd");
        ok = false;
    }
    pCmd->FinishExecute();
    // A failure that never set a summary is marked CompleteError, so it does not read as a command
    // that did not run.
    if (!ok && pCmd->ResultSummary == C_ResSum_NotStarted)
        pCmd->ResultSummary = C_ResSum_CompleteError;
    return ok;
}

// ---------------------------------------------------------------------------------------------------------
// MOST

bool MOST_ExecCmd_Get(TError& pErr, ZR4_MOST_Protocol* pMost, T_ScriptCmd_CM_GetMOSTParams& pCmd)
{
    if (pMost == nullptr) {
        pErr.Set_CoderFool(L"В методе MOST_ExecCmd_Get MostProtocol == NULL", UnicodeString());
        return false;
    }
    // Every object is read before anything is filled, so a failed read changes no value.
    if (!pMost->ReadInfo(pErr, C_MOST_ReadAll, true)) {
        pCmd.SetResultSummary(false, pErr, true);
        return false;
    }
    FillFromDevice(pMost->DevInfo, pCmd);
    pCmd.SetResultSummary(true, pErr, true);
    return true;
}

std::shared_ptr<TS_HostSettings> MOST_EditUserHost(ZR4_MOST_DeviceInfo& pInfo, TServer& pServer, TLog* pLog)
{
    const UnicodeString number = Str_ToString_UInt(pServer.Number);
    pServer.WriteResult = false;
    pServer.WriteErr.Clear();
    // A server number the modem does not list is refused with NotFound and is never sent.
    const auto current = pInfo.UserHostSettings.find(pServer.Number);
    if (current == pInfo.UserHostSettings.end() || !current->second) {
        LogMes(pLog, L"Сервер " + number + L" не найден в списке");
        pServer.WriteErr.Set_NotFound(L"Сервер " + number + L" не найден в списке серверов модема", UnicodeString());
        return nullptr;
    }
    // A wide character keeps only its low byte on the way to the modem: one outside ASCII would become
    // another character, never an error.
    const bool ascii =
        std::all_of(pServer.Addr.begin(), pServer.Addr.end(), [](wchar_t pChar) { return pChar < 0x80; });
    // Only a write checks the characters; a clear sends no address.
    if (pServer.WriteMode == TServer::WM_Write && !ascii) {
        pServer.WriteErr.Set_InvalidData(L"Недопустимый символ в адресе сервера " + number,
                                         L"допустимы только символы ASCII");
        return nullptr;
    }
    // The edit starts from a copy of the modem's record, so fields that are not set below keep
    // their current values, such as the selector on a clear.
    auto edit = std::make_shared<TS_HostSettings>(*current->second);
    edit->IsEditRec = true;
    if (pServer.WriteMode == TServer::WM_Clear) {
        LogMes(pLog, L"Сервер " + number + L" будет сброшен");
        edit->Addr.clear();
        edit->Port = 0;
    } else {
        LogMes(pLog, L"Сервер " + number + L" будет записан");
        edit->Addr = Korvel::System::Str_ConvertToASCIIStr(pServer.Addr);
        edit->Port = pServer.Port;
        // The selector is taken from the converted address, whose first byte names a DNS entry.
        edit->Selector = SelectorOf(pServer, edit->Addr);
    }
    // Refused here, it is never sent and holds back none of the others.
    Korvel::System::TByteVector data;
    uint8_t page = 0;
    // The record is encoded only as a check; the bytes and the page are dropped, and a failure
    // leaves WriteResult false with the encoder's error.
    if (!edit->Encode(pServer.WriteErr, data, page))
        return nullptr;
    pServer.WriteResult = true;
    // The key is the server number, so a later entry with the same number replaces the earlier
    // edit.
    pInfo.NewUserHostSettings[pServer.Number] = edit;
    return edit;
}

bool MOST_ExecCmd_Set(TError& pErr, ZR4_MOST_Protocol* pMost, T_ScriptCmd_CM_SetMOSTParams& pCmd, TLog* pLog)
{
    if (pMost == nullptr) {
        pErr.Set_CoderFool(L"В методе MOST_ExecCmd_Set MostProtocol == NULL", UnicodeString());
        return false;
    }
    // This read fills UserHostSettings, which the server edits copy from; when it fails no group
    // runs and no result is recorded.
    if (!pMost->ReadInfo(pErr, C_MOST_ReadAll, true))
        return false;
    // Groups run in a fixed order; after a link loss the later ones are skipped and their results
    // keep their previous state.
    bool going = true;
    if (pCmd.WriteNeeded_CommonParams) {
        TError stepErr;
        const bool ok = WriteCommonParams(stepErr, *pMost, pCmd, pLog);
        going = Record(pErr, pCmd.ResultWrite_CommonParams, ok, stepErr);
    }
    if (going && pCmd.WriteNeeded_Servers) {
        TError stepErr;
        const bool ok = WriteServers(stepErr, *pMost, pCmd, pCmd.ResultWrite_Servers, pLog);
        // Going is used here, not Record, because WriteServers has already set its group's result,
        // which may be partial.
        going = Going(pErr, ok, stepErr);
    }
    if (going && pCmd.IncomingPort.IsWriteNeeded()) {
        TError stepErr;
        const bool ok = WriteIncomingPort(stepErr, *pMost, pCmd.IncomingPort, pLog);
        going = Record(pErr, pCmd.ResultWrite_IncommingPort, ok, stepErr);
    }
    if (going && pCmd.PreferedNetwork.IsWriteNeeded()) {
        TError stepErr;
        const bool ok = WritePreferedNetwork(stepErr, *pMost, pCmd.PreferedNetwork, pLog);
        going = Record(pErr, pCmd.ResultWrite_PreferedNetwork, ok, stepErr);
    }
    // The summary is built on every path that reaches this point, including after a link loss.
    SummaryFromResults(pCmd, {&pCmd.ResultWrite_CommonParams, &pCmd.ResultWrite_Servers,
                              &pCmd.ResultWrite_IncommingPort, &pCmd.ResultWrite_PreferedNetwork});
    // A failure that was not a link loss still returns true, the summary holding it. For example,
    // common settings refused as invalid data: their result is an error, the servers still run,
    // and the command returns true.
    return going;
}

// ---------------------------------------------------------------------------------------------------------
// AT commands

bool GSM_AT_ExecCmd_Get(TError& pErr, T_GSM_AT_Protocol* pAT, T_ScriptCmd_GetGSM_AT_Params& pCmd)
{
    if (!CheckAT(pErr, pAT))
        return false;
    using TCmd = T_ScriptCmd_GetGSM_AT_Params;
    // The identity of the session is always there: one success.
    FillATIdentity(*pAT, pCmd);
    // For example, restart read, network read failing with a data error: good 2, bad 1, summary
    // (3, 2, 1), and the command returns true.
    unsigned good = 1;
    unsigned bad = 0;
    // Both fields of the step are marked bad with its error; only a link loss reaches pErr and
    // stops the command.
    const auto failed = [&](const TError& pStepErr, T_MeterValueBase& pFirst, T_MeterValueBase& pSecond) {
        pFirst.SetBad(pStepErr);
        pSecond.SetBad(pStepErr);
        ++bad;
        if (!ModemExec_IsLinkLost(pStepErr.GetLastCode()))
            return true;
        pErr.Append(pStepErr);
        return false;
    };

    TError restartErr;
    T_GSM_AT_Protocol::S_RestartParams restart;
    if (pAT->GetRestartParams(restartErr, restart)) {
        // Any restart mode other than the two known ones is shown as C_Unknown, while the delay is
        // shown as read.
        const bool known = restart.RestartMode == TCmd::C_WaitIdle || restart.RestartMode == TCmd::C_Imediate;
        pCmd.RestartMode.SetGood(known ? restart.RestartMode : TCmd::C_Unknown);
        pCmd.RestartTime.SetGood(restart.RestartDelay);
        ++good;
    } else if (!failed(restartErr, pCmd.RestartMode, pCmd.RestartTime)) {
        // On a link loss during the restart read, the summary is (2, 1, 1) and the network is
        // never read.
        pCmd.SetResultSummary(good + bad, good, bad);
        return false;
    }

    TError netErr;
    T_GSM_AT_Protocol::S_PrefNet net;
    if (pAT->GetPrefNetParams(netErr, net)) {
        // The range runs from C_NBIOT to C_None inclusive; anything outside it is shown as
        // C_PN_Unknown.
        pCmd.PrefNet.SetGood(net.PrefNet >= TCmd::C_NBIOT && net.PrefNet <= TCmd::C_None ? net.PrefNet
                                                                                          : TCmd::C_PN_Unknown);
        // -1: a firmware without that parameter; the value stays as it was.
        if (net.PrefMode != TCmd::C_PNS_Unknown)
            pCmd.PrefNetStrong.SetGood(net.PrefMode == TCmd::C_PNS_Strong || net.PrefMode == TCmd::C_PNS_Soft
                                           ? net.PrefMode
                                           : TCmd::C_PNS_Unknown);
        ++good;
    } else if (!failed(netErr, pCmd.PrefNet, pCmd.PrefNetStrong)) {
        pCmd.SetResultSummary(good + bad, good, bad);
        return false;
    }
    pCmd.SetResultSummary(good + bad, good, bad);
    return true;
}

bool GSM_AT_ExecCmd_Set(TError& pErr, T_GSM_AT_Protocol* pAT, T_ScriptCmd_SetGSM_AT_Params& pCmd)
{
    if (!CheckAT(pErr, pAT))
        return false;
    // Not registered as write results: a step not taken must not show an earlier run's outcome.
    for (T_ScriptCmdResult* result :
         {&pCmd.ResWrite_RestartDelay, &pCmd.ResWrite_RestartCmd, &pCmd.ResWrite_PrefNet, &pCmd.ResWrite_UpLoadFW})
        result->Clear();
    FillATIdentity(*pAT, pCmd);
    const auto summary = [&pCmd] {
        SummaryFromResults(pCmd, {&pCmd.ResWrite_RestartDelay, &pCmd.ResWrite_RestartCmd, &pCmd.ResWrite_PrefNet,
                                  &pCmd.ResWrite_UpLoadFW});
    };
    // On a link loss the summary is written before the early return, so the command still gets
    // one.
    const auto step = [&](T_ScriptCmdResult& pResult, bool pOk, const TError& pStepErr) {
        const bool going = Record(pErr, pResult, pOk, pStepErr);
        if (!going)
            summary();
        return going;
    };

    bool delayWritten = false;
    if (pCmd.RestartTime.IsWriteNeeded()) {
        TError stepErr;
        // A delay above UINT32_MAX is refused as data, and that refusal is recorded like a failed
        // write.
        const uint64_t seconds = pCmd.RestartTime.Value;
        // The mode is always 0: the module restarts when there is no exchange.
        delayWritten = seconds <= UINT32_MAX ? pAT->SetRestartParams(stepErr, static_cast<unsigned>(seconds), 0)
                                             : Refuse(stepErr, L"Недопустимый период перезапуска");
        if (!step(pCmd.ResWrite_RestartDelay, delayWritten, stepErr))
            return false;
    }
    bool netWritten = false;
    if (pCmd.PrefNet.IsWriteNeeded()) {
        TError stepErr;
        using TCmd = T_ScriptCmd_GetGSM_AT_Params;
        const int64_t netValue = pCmd.PrefNet.Value;
        // When the strength is not being written, Soft is sent along with the network.
        const int64_t strong =
            pCmd.PrefNetStrong.IsWriteNeeded() ? pCmd.PrefNetStrong.Value : int64_t{TCmd::C_PNS_Soft};
        // The network and the strength are both checked before anything is sent; a refusal is a
        // data error, so the later steps still run.
        if (netValue < TCmd::C_NBIOT || netValue > TCmd::C_None)
            netWritten = Refuse(stepErr, L"Недопустимый тип предпочитаемой сети");
        else if (strong != TCmd::C_PNS_Strong && strong != TCmd::C_PNS_Soft)
            netWritten = Refuse(stepErr, L"Недопустимый тип предпочтения сети");
        else
            netWritten = pAT->SetPrefNet(stepErr, static_cast<uint8_t>(netValue), static_cast<uint8_t>(strong));
        if (!step(pCmd.ResWrite_PrefNet, netWritten, stepErr))
            return false;
    }
    // The parameters are saved only if at least one write succeeded. For example, the delay
    // written and the save failing with a data error: ResWrite_RestartDelay turns into a failure
    // and the restart step still runs.
    if (delayWritten || netWritten) {
        TError saveErr;
        if (!pAT->FixSavedParams(saveErr)) {
            // Not saved, the new values are lost at the next restart: they were not written for good.
            const bool lost = ModemExec_IsLinkLost(saveErr.GetLastCode());
            if (delayWritten)
                pCmd.ResWrite_RestartDelay.Set(false, saveErr);
            if (netWritten)
                pCmd.ResWrite_PrefNet.Set(false, saveErr);
            if (lost) {
                pErr.Append(saveErr);
                summary();
                return false;
            }
        }
    }
    // A restart is skipped when a firmware upgrade is asked for as well.
    if (pCmd.RestartNeeded && !pCmd.UpgradeNeeded) {
        TError stepErr;
        const bool ok = pAT->RestartModem(stepErr);
        if (!step(pCmd.ResWrite_RestartCmd, ok, stepErr))
            return false;
    }
    // The firmware upload runs last, after any save, whatever became of the earlier steps that
    // were not a link loss.
    if (pCmd.UpgradeNeeded) {
        TError stepErr;
        const bool ok = pAT->UpdateFirmWare(stepErr, pCmd.FWFileName);
        if (!step(pCmd.ResWrite_UpLoadFW, ok, stepErr))
            return false;
    }
    // Steps that were not asked for were cleared above, so they are left out of this summary.
    summary();
    return true;
}

} // namespace Korvel::Elmeter
