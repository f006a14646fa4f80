// The push commands of the SPODES handler, push as SPODES version 4 defines it: three channels, each with a
// reason object and a push setup object (class 40), and the shared push state, filter and flag bit strings.
// Which objects these are comes from the model's push reference.

#include <cstdint>
#include <string>
#include <vector>

#include "protocol/zr_metpr_spodes.h"
#include "script/zr_scmd_push.h"
#include "reference/zr_supportsys.h"

namespace Korvel::Elmeter {

using Korvel::System::TDateTime;
using Korvel::System::TError;
using Korvel::System::TXDR_Array;
using Korvel::System::TXDR_Structure;

namespace {

const wchar_t* const C_NoPush4 = L"Данное устройство не поддерживает PUSH версии СПОДЭС-4";
// The reason is attribute 2 of the reason object; the push object list is attribute 2 of the push
// setup object.
constexpr uint8_t C_Attr_Reason = 2;
constexpr uint8_t C_Attr_PushObjects = 2;
constexpr uint8_t C_Attr_Destination = 3;
constexpr uint8_t C_Attr_CommWindows = 4;
constexpr uint8_t C_Attr_RandStart = 5;
constexpr uint8_t C_Attr_NumRetries = 6;
constexpr uint8_t C_Attr_RepDelay = 7;
constexpr uint8_t C_Attr_Port = 8;
// Setup reads ask for every attribute from 2 up to this one, in one list request per channel.
constexpr uint8_t C_Attr_LastSetup = T_MeterValue_PushSettings::C_LastSetupAttr;
constexpr unsigned C_Method_Push = 1;
constexpr unsigned C_Method_PushReset = 2;

using T_WriteParam = T_ScriptCmd_SetPushSettings::S_WritePushParam;

// One write step of a channel: its request flag, its result and its member, in write order.
struct S_PushStep {
    // Pointers to members, so one table serves the WriteParam of each channel.
    bool T_WriteParam::*Asked;
    T_ScriptCmdResult T_WriteParam::*Result;
    // Each runner receives the channel index, which selects both Push and PushInfo.Info.
    bool (T_MetPr_Spodes::*Run)(TError&, T_ScriptCmd_SetPushSettings*, int);
};

// The reference's object for a flag set, or not present when the model has none.
void ApplyFlagObject(T_MeterValue_PushFlags& pValue, const T_DLMS_AttrMetDescriptorWS& pObject, bool pReadOnly,
                     unsigned pLayoutVersion)
{
    // An empty or unavailable reference entry makes the flag set not present, and its source
    // object is left as it was.
    if (pObject.IsEmpty() || !pObject.IsAvailable()) {
        pValue.SetAccessMode_NP();
    } else {
        pValue.SourceCosemObject = pObject;
        if (pReadOnly)
            pValue.SetAccessMode_RO();
        else
            pValue.SetAccessMode_RW();
    }
    // The layout version is set whether or not the object is present.
    pValue.SetVersion(pLayoutVersion);
}

// The current bits with the flags the user marked put in. A marked flag the meter's string has no bit for
// is refused: it would be lost.
bool MergeMarkedFlags(TError& pErr, T_MeterValue_PushFlags& pValue, const T_MeterValue_PushFlags& pCurrent)
{
    // Starts from the meter's bits, so every unmarked bit keeps the meter's value and only marked
    // flags are overlaid.
    pValue.Value = pCurrent.Value;
    for (const T_MeterValue_Bool* flag : pValue.BitFields) {
        if (!flag->IsWriteNeeded() || pValue.SetBit_NoThrow(flag->BitNo, flag->Value))
            continue;
        pErr.Set_InvalidData(L"Флага нет в битовой строке счётчика",
                             flag->ObjectName_Full + L" (бит " + std::to_wstring(flag->BitNo) + L")");
        return false;
    }
    return true;
}

// A number for an A-XDR field narrower than its source: refused, never cut.
bool FitsField(TError& pErr, int64_t pValue, int64_t pMin, int64_t pMax, const wchar_t* pField)
{
    // For example, an attribute number of 200 checked against -128..127 fails with "Номер
    // атрибута: 200 (-128..127)".
    if (pValue >= pMin && pValue <= pMax)
        return true;
    pErr.Set_InvalidData(L"Значение вне допустимого диапазона", std::wstring(pField) + L": " + std::to_wstring(pValue) +
                                                                    L" (" + std::to_wstring(pMin) + L".." +
                                                                    std::to_wstring(pMax) + L")");
    return false;
}

} // namespace

bool T_MetPr_Spodes::LoadPushReference(TError& pErr, TSPS_PushSettingsReference& pResult)
{
    // Reset first so that a failed lookup leaves no reference data from an earlier command.
    pResult = TSPS_PushSettingsReference();
    return Informer().Get_ObjectList_GetPushSettings(pErr, pResult);
}

// ================= read =================

bool T_MetPr_Spodes::ExecCMD_GetPushSettings(TError& pErr, T_ScriptCmd_GetPushSettings* pCmd)
{
    if (!Check_CfgOrReader(pErr, false) || !LoadPushReference(pErr, pCmd->PushInfo))
        return false;
    const TSPS_PushSettingsReference& info = pCmd->PushInfo;
    // Reading accepts any support level above SPODES-3. Writing, below, requires exactly the
    // SPODES-4 level.
    if (info.PushSupport <= C_PushSupport_Spodes3) {
        pErr.Set_NotSupported(C_NoPush4, L"");
        return false;
    }
    // The state is read-only. The filter and the flags get read-write access when present.
    ApplyFlagObject(pCmd->PushState, info.PushState, true, info.FlagsVerison);
    ApplyFlagObject(pCmd->PushFilter, info.PushFilter, false, info.FlagsVerison);
    ApplyFlagObject(pCmd->PushFlags, info.PushFlags, false, info.FlagsVerison);

    // Each part goes on after a failure the meter caused; a lost link ends the read.
    return (ReadPushReasons(pErr, *pCmd) || ClearErrIfPossible(pErr)) &&
           (ReadPushSetups(pErr, *pCmd) || ClearErrIfPossible(pErr)) && ReadPushFlags(pErr, *pCmd);
}

bool T_MetPr_Spodes::ReadPushReasons(TError& pErr, T_ScriptCmd_GetPushSettings& pCmd)
{
    std::vector<unsigned> channels;
    std::vector<T_DLMS_AttrMetDescriptorWS> objects;
    // Channels with ReadMode 0 are skipped, and their values are neither cleared nor read.
    for (unsigned ch = 0; ch < T_ScriptCmd_GetPushSettings::C_PushCount; ++ch) {
        T_MeterValue_PushSettings& push = pCmd.Push[ch];
        if (push.ReadMode == 0)
            continue;
        push.Clear();
        push.ClearRefusals();
        push.ReasonObject = pCmd.PushInfo.Info[ch].Reason;
        channels.push_back(ch);
        // All channels' reason objects go in one list request. The channels vector maps each
        // result index back to its channel.
        objects.emplace_back(push.ReasonObject.Obis, push.ReasonObject.ClassID, C_Attr_Reason);
    }
    if (objects.empty())
        return true;
    std::vector<T_DLMS_DataResult> results;
    if (!GetRequestWithList(pErr, objects, results))
        return false;
    // A reply with a different number of results fails the whole reasons part.
    if (results.size() != objects.size())
        return SetError_ParseWithListQnt(pErr);
    bool ok = true;
    for (std::size_t i = 0; i < results.size(); ++i) {
        T_MeterValue_PushSettings& push = pCmd.Push[channels[i]];
        uint64_t code = 0;
        TError codeErr;
        if (!results[i].IsData()) {
            // Kept with the channel: the page names what the meter refused and shows no reason for it.
            push.ReasonRefusal = results[i].GetErrorCode();
            LogErr(L"Причина PUSH " + objects[i].Obis.GetAsDecString() + L": " +
                   TError::GetErrText(push.ReasonRefusal));
        } else if (!results[i].Data.GetAsAnyUInt(codeErr, code) ||
                   code > static_cast<uint64_t>(C_PushReason_LongDown)) {
            pErr.Set_Parse(L"Неподдерживаемый код причины Push", objects[i].Obis.GetAsDecString());
            LogErr(pErr.GetFrStr());
            ok = false;
        } else {
            push.Reason = static_cast<E_PushReason>(code);
        }
    }
    return ok;
}

bool T_MetPr_Spodes::ReadPushSetups(TError& pErr, T_ScriptCmd_GetPushSettings& pCmd)
{
    bool ok = true;
    for (unsigned ch = 0; ch < T_ScriptCmd_GetPushSettings::C_PushCount; ++ch) {
        T_MeterValue_PushSettings& push = pCmd.Push[ch];
        if (push.ReadMode == 0)
            continue;
        const T_DLMS_AttrMetDescriptorWS& setup = pCmd.PushInfo.Info[ch].PushSetups;
        std::vector<T_DLMS_AttrMetDescriptorWS> objects;
        // One descriptor is built for each attribute from 2 through C_Attr_LastSetup of this
        // channel's setup object.
        for (uint8_t attr = C_Attr_PushObjects; attr <= C_Attr_LastSetup; ++attr)
            objects.emplace_back(setup.Obis, setup.ClassID, attr);
        std::vector<T_DLMS_DataResult> results;
        bool channelOk = GetRequestWithList(pErr, objects, results);
        // A reply with the wrong count fails only this channel; the loop below is then skipped.
        if (channelOk && results.size() != objects.size())
            channelOk = SetError_ParseWithListQnt(pErr);
        const T_DLMS_DataResult* refusal = nullptr;
        bool anyData = false;
        for (std::size_t i = 0; channelOk && i < results.size(); ++i) {
            if (!results[i].IsData()) {
                // A refused attribute leaves its part unset and says so; the meter's other answers still count.
                push.SetupRefusals[objects[i].AttrMetNo] = results[i].GetErrorCode();
                LogErr(L"PUSH " + objects[i].GetFrStr() + L": " + TError::GetErrText(results[i].GetErrorCode()));
                // Only the first refusal is kept, for use below.
                refusal = refusal != nullptr ? refusal : &results[i];
                continue;
            }
            anyData = true;
            if (!push.ParseFromResult(pErr, results[i], objects[i].AttrMetNo))
                channelOk = false;
            else if (push.IsBad())
                break;
        }
        // If every attribute was refused, the channel is marked bad with the first refusal's code.
        // If any attribute gave data, the channel keeps what was parsed.
        if (channelOk && !anyData && refusal != nullptr)
            push.SetBad(refusal->GetErrorCode());
        LogRes(L"Чтение настроек PUSH " + setup.Obis.GetAsDecString(), channelOk, pErr);
        ok = ok && channelOk;
        // Only a lost link keeps the next channels from being asked.
        TError probe(pErr);
        if (!channelOk && !ClearErrIfPossible(probe))
            return false;
    }
    return ok;
}

bool T_MetPr_Spodes::ReadPushFlags(TError& pErr, T_ScriptCmd_GetPushSettings& pCmd)
{
    // State, filter and flags are read in that order. A set whose read is not asked for is
    // skipped.
    for (T_MeterValue_PushFlags* flags : {&pCmd.PushState, &pCmd.PushFilter, &pCmd.PushFlags}) {
        if (!flags->IsReadNeeded())
            continue;
        const bool ok = LoadMeterValue(pErr, *flags, true);
        flags->SetNotSupported();
        // A failure that can be cleared moves on to the next set; otherwise the read stops.
        if (!ok && !ClearErrIfPossible(pErr))
            return false;
    }
    return true;
}

// ================= write =================

bool T_MetPr_Spodes::ExecCMD_SetPushSettings(TError& pErr, T_ScriptCmd_SetPushSettings* pCmd)
{
    // The table order is the order of steps within a channel: attributes first, then the reset
    // method, then the push method.
    static const S_PushStep C_PushSteps[] = {
        {&T_WriteParam::WriteNeeded_Reason, &T_WriteParam::ResWrite_Reason, &T_MetPr_Spodes::ECMD_SetPush_Reason},
        {&T_WriteParam::WriteNeeded_Objects, &T_WriteParam::ResWrite_Objects, &T_MetPr_Spodes::ECMD_SetPush_Objects},
        {&T_WriteParam::WriteNeeded_Destination, &T_WriteParam::ResWrite_Destination,
         &T_MetPr_Spodes::ECMD_SetPush_Dest},
        {&T_WriteParam::WriteNeeded_CommWindows, &T_WriteParam::ResWrite_CommWindows,
         &T_MetPr_Spodes::ECMD_SetPush_CommWin},
        {&T_WriteParam::WriteNeeded_RandStart, &T_WriteParam::ResWrite_RandStart,
         &T_MetPr_Spodes::ECMD_SetPush_RandStart},
        {&T_WriteParam::WriteNeeded_NumberOfRetries, &T_WriteParam::ResWrite_NumberOfRetries,
         &T_MetPr_Spodes::ECMD_SetPush_NumRet},
        {&T_WriteParam::WriteNeeded_RepetitionDelay, &T_WriteParam::ResWrite_RepetitionDelay,
         &T_MetPr_Spodes::ECMD_SetPush_RepDel},
        {&T_WriteParam::WriteNeeded_PortReference, &T_WriteParam::ResWrite_PortReference,
         &T_MetPr_Spodes::ECMD_SetPush_Port},
        {&T_WriteParam::CallNeeded_PushReset, &T_WriteParam::ResCall_PushReset, &T_MetPr_Spodes::ECMD_SetPush_Reset},
        {&T_WriteParam::CallNeeded_PushGo, &T_WriteParam::ResCall_PushGo, &T_MetPr_Spodes::ECMD_SetPush_Go},
    };
    // The command's own clearing keeps its results: they are reset here, before anything can fail.
    for (T_WriteParam& param : pCmd->WriteParam)
        for (const S_PushStep& step : C_PushSteps)
            (param.*step.Result).Clear();
    pCmd->Result_PushFilter.Clear();
    pCmd->Result_PushFlags.Clear();

    // Nothing is written if the check or the reference load fails. The results cleared above then
    // stay clear.
    if (!Check_CfgOrReader(pErr, true) || !LoadPushReference(pErr, pCmd->PushInfo))
        return false;
    const TSPS_PushSettingsReference& info = pCmd->PushInfo;
    // Support levels other than SPODES-4 are refused for writing, including higher ones.
    if (info.PushSupport != C_PushSupport_Spodes4) {
        pErr.Set_NotSupported(C_NoPush4, L"");
        return false;
    }

    // The first failing step stops everything after it; what was asked and never sent stays not started.
    bool failed = false;
    // Channels run in index order. A failure in one channel marks every later asked step, in every
    // later channel, as not started.
    for (int ch = 0; ch < static_cast<int>(T_ScriptCmd_SetPushSettings::C_PushCount); ++ch) {
        T_WriteParam& param = pCmd->WriteParam[ch];
        for (const S_PushStep& step : C_PushSteps) {
            if (!(param.*step.Asked))
                continue;
            T_ScriptCmdResult& result = param.*step.Result;
            if (failed) {
                result.Set_NotStarted();
                continue;
            }
            // Called through a pointer to member. The channel index goes to the runner as
            // pPushIdx.
            const bool ok = (this->*step.Run)(pErr, pCmd, ch);
            result.Set(ok, pErr);
            failed = !ok;
        }
    }

    // Filter and flags use the reference's objects. They are written after all channel steps.
    ApplyFlagObject(pCmd->PushFilter, info.PushFilter, false, info.FlagsVerison);
    ApplyFlagObject(pCmd->PushFlags, info.PushFlags, false, info.FlagsVerison);
    const std::pair<T_MeterValue_PushFlags*, T_ScriptCmdResult*> flagSets[] = {
        {&pCmd->PushFilter, &pCmd->Result_PushFilter}, {&pCmd->PushFlags, &pCmd->Result_PushFlags}};
    for (const auto& [flags, result] : flagSets) {
        if (failed) {
            if (flags->BitFields_IsWriteNeeded())
                result->Set_NotStarted();
            continue;
        }
        // ECMD_SetPush_Flags returns true after an error that can be cleared, so the flags set is
        // still attempted even when the filter failed that way.
        failed = !ECMD_SetPush_Flags(pErr, pCmd, *flags, result);
    }
    return !failed;
}

bool T_MetPr_Spodes::SetPushSetupAttribute(TError& pErr, T_ScriptCmd_SetPushSettings& pCmd, int pPushIdx,
                                           unsigned pAttribute, const Korvel::System::TXDR_Base& pValue,
                                           const wchar_t* pText)
{
    // The class id comes from the reference and is cast to the interface enum without a check.
    const T_DLMS_AttrMetDescriptorWS& setup = pCmd.PushInfo.Info[pPushIdx].PushSetups;
    const bool ok = SetRequest(pErr, setup.Obis, static_cast<E_COSEM_ICID>(setup.ClassID), pAttribute, pValue);
    LogRes(pText + setup.Obis.GetAsDecString(), ok, pErr);
    return ok;
}

bool T_MetPr_Spodes::CallPushSetupMethod(TError& pErr, T_ScriptCmd_SetPushSettings& pCmd, int pPushIdx,
                                         unsigned pMethod, const wchar_t* pText)
{
    const T_DLMS_AttrMetDescriptorWS& setup = pCmd.PushInfo.Info[pPushIdx].PushSetups;
    const bool ok = ActionRequest(pErr, setup.Obis, static_cast<E_COSEM_ICID>(setup.ClassID), pMethod);
    LogRes(pText + setup.Obis.GetAsDecString(), ok, pErr);
    return ok;
}

bool T_MetPr_Spodes::ECMD_SetPush_Reason(TError& pErr, T_ScriptCmd_SetPushSettings* pCmd, int pPushIdx)
{
    const T_DLMS_AttrMetDescriptorWS& object = pCmd->PushInfo.Info[pPushIdx].Reason;
    const T_MeterValue_PushSettings& push = pCmd->Push[pPushIdx];
    Korvel::System::TXDR_Enum value;
    // The reason goes out as an enum holding the E_PushReason value.
    value.SetValue(static_cast<uint8_t>(push.Reason));
    const bool ok = SetRequest(pErr, object.Obis, static_cast<E_COSEM_ICID>(object.ClassID), C_Attr_Reason, value);
    LogRes(L"Изменение причины PUSH " + object.Obis.GetAsDecString() + L" на " + push.GetFrStr_Reason(), ok, pErr);
    return ok;
}

bool T_MetPr_Spodes::ECMD_SetPush_Objects(TError& pErr, T_ScriptCmd_SetPushSettings* pCmd, int pPushIdx)
{
    TXDR_Array list;
    for (const T_MeterValue_PushSettings::S_PushObjectDef& def : pCmd->Push[pPushIdx].PushObjects) {
        const T_DLMS_CaptureObjectDefinition& object = def.Object;
        // The attribute number must fit -128..127 and the data index 0..65535. The first refused
        // object stops the step before any request.
        if (!FitsField(pErr, object.AttrNo, INT8_MIN, INT8_MAX, L"Номер атрибута") ||
            !FitsField(pErr, object.DataIdx, 0, UINT16_MAX, L"Индекс данных"))
            return false;
        auto* item = static_cast<TXDR_Structure*>(list.AddItem(Korvel::System::ZRC_XDRT_Structure));
        item->AddItemValue_UInt16(static_cast<uint16_t>(object.ICID));
        item->AddItemValue_OSAsObis(object.LN.IntVal);
        item->AddItemValue_Int8(static_cast<int8_t>(object.AttrNo));
        item->AddItemValue_UInt16(static_cast<uint16_t>(object.DataIdx));
        // No restriction and no columns: a push carries the objects whole.
        auto* restriction = static_cast<TXDR_Structure*>(item->AddItem(Korvel::System::ZRC_XDRT_Structure));
        // Restriction type 0 with a null value, then an empty column array: a push carries the
        // objects whole.
        restriction->AddItemValue_Enum(0);
        restriction->AddItemValue_NULL();
        item->AddItem(Korvel::System::ZRC_XDRT_Array);
    }
    // An empty PushObjects list is written as an empty array.
    return SetPushSetupAttribute(pErr, *pCmd, pPushIdx, C_Attr_PushObjects, list, L"Запись объектов PUSH ");
}

bool T_MetPr_Spodes::ECMD_SetPush_Dest(TError& pErr, T_ScriptCmd_SetPushSettings* pCmd, int pPushIdx)
{
    const T_MeterValue_PushSettings::S_Destination& dest = pCmd->Push[pPushIdx].Destination;
    TXDR_Structure value;
    // The transport service type and the message type are both sent as enums, around the
    // destination octet string.
    value.AddItemValue_Enum(static_cast<int8_t>(dest.TrnServiceType));
    // IsHex selects whether Dest is parsed as hex digits or taken as raw characters.
    if (dest.IsHex)
        value.AddItemValue_OSFromHexString(dest.Dest);
    else
        value.AddItemValue_OSFromAnsiStr(dest.Dest);
    value.AddItemValue_Enum(static_cast<int8_t>(dest.MessageType));
    return SetPushSetupAttribute(pErr, *pCmd, pPushIdx, C_Attr_Destination, value, L"Запись адресата назначения PUSH ");
}

bool T_MetPr_Spodes::ECMD_SetPush_CommWin(TError& pErr, T_ScriptCmd_SetPushSettings* pCmd, int pPushIdx)
{
    TXDR_Array windows;
    for (const T_MeterValue_PushSettings::S_CommWin& window : pCmd->Push[pPushIdx].CommWindows) {
        auto* item = static_cast<TXDR_Structure*>(windows.AddItem(Korvel::System::ZRC_XDRT_Structure));
        TDateTime start = window.StartTime;
        TDateTime end = window.EndTime;
        // Each window is a structure of two date-time octet strings: the start, then the end.
        item->AddItemValue_OSAsDateTime(start);
        item->AddItemValue_OSAsDateTime(end);
    }
    return SetPushSetupAttribute(pErr, *pCmd, pPushIdx, C_Attr_CommWindows, windows, L"Запись окон выхода на связь ");
}

bool T_MetPr_Spodes::ECMD_SetPush_RandStart(TError& pErr, T_ScriptCmd_SetPushSettings* pCmd, int pPushIdx)
{
    Korvel::System::TXDR_UInt16 value;
    value.SetValue(pCmd->Push[pPushIdx].StartRandom);
    return SetPushSetupAttribute(pErr, *pCmd, pPushIdx, C_Attr_RandStart, value, L"Запись значения разбежки ");
}

bool T_MetPr_Spodes::ECMD_SetPush_NumRet(TError& pErr, T_ScriptCmd_SetPushSettings* pCmd, int pPushIdx)
{
    Korvel::System::TXDR_UInt8 value;
    value.SetValue(pCmd->Push[pPushIdx].NumberRetries);
    return SetPushSetupAttribute(pErr, *pCmd, pPushIdx, C_Attr_NumRetries, value, L"Запись кол-ва повторов PUSH ");
}

bool T_MetPr_Spodes::ECMD_SetPush_RepDel(TError& pErr, T_ScriptCmd_SetPushSettings* pCmd, int pPushIdx)
{
    const T_MeterValue_PushSettings::S_RepetitionDelay& delay = pCmd->Push[pPushIdx].RepetitionDelay;
    TXDR_Structure value;
    // The delay structure is written in the order minimum, exponent, maximum.
    value.AddItemValue_UInt16(delay.Delay_Min);
    value.AddItemValue_UInt16(delay.Delay_Exp);
    value.AddItemValue_UInt16(delay.Delay_Max);
    return SetPushSetupAttribute(pErr, *pCmd, pPushIdx, C_Attr_RepDelay, value, L"Запись задержки повтора PUSH ");
}

bool T_MetPr_Spodes::ECMD_SetPush_Port(TError& pErr, T_ScriptCmd_SetPushSettings* pCmd, int pPushIdx)
{
    Korvel::System::TXDR_OctetString value;
    // The port reference is sent as the six-byte logical name of the port object.
    value.DLMS_SetOBISUint64(pCmd->Push[pPushIdx].Port.IntVal);
    return SetPushSetupAttribute(pErr, *pCmd, pPushIdx, C_Attr_Port, value, L"Запись порта назначения ");
}

bool T_MetPr_Spodes::ECMD_SetPush_Reset(TError& pErr, T_ScriptCmd_SetPushSettings* pCmd, int pPushIdx)
{
    return CallPushSetupMethod(pErr, *pCmd, pPushIdx, C_Method_PushReset, L"Сброс PUSH ");
}

bool T_MetPr_Spodes::ECMD_SetPush_Go(TError& pErr, T_ScriptCmd_SetPushSettings* pCmd, int pPushIdx)
{
    return CallPushSetupMethod(pErr, *pCmd, pPushIdx, C_Method_Push, L"Инициация PUSH ");
}

// The meter's present bits are read first, so that only the flags the user marked change.
bool T_MetPr_Spodes::ECMD_SetPush_Flags(TError& pErr, T_ScriptCmd_SetPushSettings*, T_MeterValue_PushFlags& pValue,
                                        T_ScriptCmdResult* pResult)
{
    // No marked flag means no read and no write, and the result stays cleared.
    if (!pValue.BitFields_IsWriteNeeded())
        return true;
    // WriteMode is forced on so that WriteMeterValue below writes this value.
    if (pValue.WriteMode == 0)
        pValue.WriteMode = 1;
    if (pValue.IsEmpty())
        pValue.SetGood();
    if (pResult != nullptr)
        pResult->Set_NotStarted();

    // Only the source object is copied, so the read targets the same object as the write.
    T_MeterValue_PushFlags current;
    current.SourceCosemObject = pValue.SourceCosemObject;
    bool ok = LoadMeterValue(pErr, current, false);
    if (ok && !current.IsGood()) {
        // Without the present bits every unmarked flag would be overwritten.
        pErr.Set_BadState(L"Не прочитано текущее значение флагов PUSH", TError::GetErrText(current.BadReason));
        ok = false;
    }
    if (ok && MergeMarkedFlags(pErr, pValue, current)) {
        // The written string takes the meter's own type tag.
        pValue.XDRTag = current.XDRTag;
        ok = WriteMeterValue(pErr, pValue);
    } else {
        ok = false;
    }
    LogRes(L"Запись флагов PUSH " + pValue.SourceCosemObject.Obis.GetAsDecString(), ok, pErr);
    if (pResult != nullptr)
        pResult->Set(ok, pErr);
    // The result is recorded before clearing, so a meter refusal still shows while the command
    // goes on.
    return ok || ClearErrIfPossible(pErr);
}

} // namespace Korvel::Elmeter
