// The clock commands of the SPODES handler: the clock object (class 8, 0.0.1.0.0.255) read in one with-list
// request, and written item by item, each refusal kept in the item's own error.

#include <cstdint>
#include <functional>
#include <vector>

#include "protocol/zr_metpr_spodes.h"
#include "script/zr_scmd_clock.h"

namespace Korvel::Elmeter {

using Korvel::System::TDateTime;
using Korvel::System::TError;
using Korvel::System::TXDR_Variant;

namespace {

const wchar_t* const C_Obis_Clock = L"0.0.1.0.0.255";
constexpr unsigned C_Attr_Time = 2;
constexpr unsigned C_Attr_TimeZone = 3;
constexpr unsigned C_Attr_DST_Begin = 5;
constexpr unsigned C_Attr_DST_End = 6;
constexpr unsigned C_Attr_DST_Deviation = 7;
constexpr unsigned C_Attr_DST_Enabled = 8;
constexpr unsigned C_Method_ShiftTime = 6;
// The clock status bits the command shows; bits 4 to 6 are reserved.
constexpr unsigned C_StatusBit_Invalid = 0;
constexpr unsigned C_StatusBit_NotGuaranteed = 1;
constexpr unsigned C_StatusBit_DifferentBase = 2;
constexpr unsigned C_StatusBit_InvalidStatus = 3;
constexpr unsigned C_StatusBit_DaylightSaving = 7;

// The attributes 2 to 9 in request order.
std::vector<T_MeterValueBase*> ClockAttributes(T_ScriptCmd_GetClock& pCmd)
{
    return {&pCmd.MeterClock, &pCmd.UTC,           &pCmd.Status,      &pCmd.DST_Begin,
            &pCmd.DST_End,    &pCmd.DST_Deviation, &pCmd.DST_Enabled, &pCmd.ClockBase};
}

// The status flags, each with its bit.
std::vector<std::pair<T_MeterValue_Bool*, unsigned>> StatusFlags(T_ScriptCmd_GetClock& pCmd)
{
    return {{&pCmd.St_ValueInvalid, C_StatusBit_Invalid},
            {&pCmd.St_ValueNotGuaranteed, C_StatusBit_NotGuaranteed},
            {&pCmd.St_DifferentBase, C_StatusBit_DifferentBase},
            {&pCmd.St_Invalid, C_StatusBit_InvalidStatus},
            {&pCmd.St_DayLightSaved, C_StatusBit_DaylightSaving}};
}

// The flags take the bits of a good status, or the status itself (bad, not supported, access denied ...).
void FillStatusFlags(T_ScriptCmd_GetClock& pCmd)
{
    for (const auto& [flag, bit] : StatusFlags(pCmd)) {
        if (pCmd.Status.IsGood()) {
            flag->SetGood(((pCmd.Status.Value >> bit) & 1U) != 0);
        } else {
            flag->Clear();
            flag->SetStatus(pCmd.Status.GetStatus());
            flag->BadReason = pCmd.Status.BadReason;
        }
    }
}

bool ReadAllAttributes(T_MetPr_Spodes& pSelf, TError& pErr, T_ScriptCmd_GetClock& pCmd)
{
    const std::vector<T_MeterValueBase*> fields = ClockAttributes(pCmd);
    std::vector<T_DLMS_AttrMetDescriptorWS> objects;
    for (std::size_t i = 0; i < fields.size(); ++i)
        objects.emplace_back(TObis(C_Obis_Clock), C_ICID_Clock, static_cast<uint8_t>(C_Attr_Time + i));
    std::vector<T_DLMS_DataResult> results;
    if (!pSelf.GetRequestWithList(pErr, objects, results))
        return false;
    if (results.size() != objects.size())
        return T_MetPr_Spodes::SetError_ParseWithListQnt(pErr);
    for (std::size_t i = 0; i < fields.size(); ++i) {
        fields[i]->SourceCosemObject = objects[i];
        TError parseErr;
        if (!fields[i]->ParseFromResult(parseErr, results[i], objects[i].AttrMetNo))
            fields[i]->SetBad(parseErr);
    }
    FillStatusFlags(pCmd);
    return true;
}

// A clock a difference can be taken from: every field from the year to the second given and possible. A
// wildcard or an impossible value there leaves the meter's time unknown; the hundredths, weekday, deviation
// and status do not.
bool IsDefiniteTime(const TDateTime& pTime)
{
    return pTime.Year != TDateTime::C_AnyYear && TDateTime::CheckDate(pTime.Year, pTime.Month, pTime.Day, false) &&
           TDateTime::CheckTime(pTime.Hours, pTime.Minutes, pTime.Seconds, 0, false);
}

// A number that an item sends in a narrower type: refused into the item's error, never cut.
bool FitsItem(TError& pItemErr, int64_t pValue, int64_t pMin, int64_t pMax)
{
    if (pValue >= pMin && pValue <= pMax)
        return true;
    pItemErr.Set_InvalidData(L"Значение вне допустимого диапазона",
                             std::to_wstring(pValue) + L" (" + std::to_wstring(pMin) + L".." + std::to_wstring(pMax) +
                                 L")");
    return false;
}

} // namespace

// ================= read =================

bool T_MetPr_Spodes::ExecCMD_GetClock(TError& pErr, T_ScriptCmd_GetClock* pCmd)
{
    const bool isPublic = CurConnectParams != nullptr && CurConnectParams->DLMS_ClientType == C_DLMSCln_Public;
    if (!isPublic) {
        if (!ReadAllAttributes(*this, pErr, *pCmd))
            return false;
    } else {
        // A public client may read the time alone.
        if (!Load_DateTime(pErr, pCmd->MeterClock))
            return false;
        const std::vector<T_MeterValueBase*> fields = ClockAttributes(*pCmd);
        for (std::size_t i = 1; i < fields.size(); ++i)
            fields[i]->SetAccDen();
        for (const auto& flag : StatusFlags(*pCmd))
            flag.first->SetAccDen();
    }
    if (pCmd->MeterClock.IsGood() && IsDefiniteTime(pCmd->MeterClock.Value))
        pCmd->DeltaSystem.SetGood(pCmd->MeterClock.Value.MillisecondsBeetween(TDateTime::Now(), true));
    else
        pCmd->DeltaSystem.SetNull();
    pCmd->Result = true;
    pCmd->ResultError.Clear();
    pCmd->ResultSummary = C_ResSum_CompleteSuccess;
    return true;
}

// ================= write =================

bool T_MetPr_Spodes::ExecCMD_SetClock(TError& pErr, T_ScriptCmd_SetClock* pCmd)
{
    struct S_Item {
        bool Asked;
        TError* Error;
        std::function<bool(TError&)> Send;
    };
    const bool setTime = pCmd->SetDateTimeMode == T_ScriptCmd_SetClock::C_SystemWithShift ||
                         pCmd->SetDateTimeMode == T_ScriptCmd_SetClock::C_Specified;
    const S_Item items[] = {
        {setTime, &pCmd->Error_Clock, [&](TError& e) { return ECMD_SetClock_Clock(e, pCmd); }},
        {pCmd->UTC.IsGood(), &pCmd->Error_UTC, [&](TError& e) { return ECMD_SetClock_TimeZone(e, pCmd); }},
        {pCmd->DST_Begin.IsGood(), &pCmd->Error_DST_Begin,
         [&](TError& e) { return ECMD_SetClock_DST_BeginEnd(e, pCmd, C_Attr_DST_Begin, pCmd->DST_Begin); }},
        {pCmd->DST_End.IsGood(), &pCmd->Error_DST_End,
         [&](TError& e) { return ECMD_SetClock_DST_BeginEnd(e, pCmd, C_Attr_DST_End, pCmd->DST_End); }},
        {pCmd->DST_Deviation.IsGood(), &pCmd->Error_DST_Deviation,
         [&](TError& e) { return ECMD_SetClock_DST_Deviation(e, pCmd); }},
        {pCmd->DST_Enabled.IsGood(), &pCmd->Error_DST_Enabled,
         [&](TError& e) { return ECMD_SetClock_DST_Enabled(e, pCmd); }},
        {pCmd->TimeCorr.IsGood(), &pCmd->Error_TimeCorrection,
         [&](TError& e) { return ECMD_SetClock_CorrTime(e, pCmd); }},
    };
    for (const S_Item& item : items)
        item.Error->Clear();

    if (CurConnectParams == nullptr || !CurConnectParams->IsClientType_Config()) {
        // The script goes on: the refusal belongs to this command only.
        pCmd->Result = false;
        pCmd->ResultError.Clear();
        pCmd->ResultError.Set_BadState(L"Выполнять команду SetClock можно только в режиме конфигуратора", L"");
        pCmd->ResultSummary = C_ResSum_CompleteError;
        return true;
    }

    unsigned asked = 0;
    unsigned succeeded = 0;
    unsigned failed = 0;
    bool stopped = false;
    for (const S_Item& item : items) {
        if (!item.Asked)
            continue;
        ++asked;
        if (stopped)
            continue;
        // The meter's refusal of one item stays in that item and the walk goes on; our own faults (a
        // time-out, a cancel ...) stop it.
        if (!item.Send(pErr))
            stopped = !T_ScriptCmdBase::ClearDevErr(pErr, *item.Error);
        if (item.Error->IsError())
            ++failed;
        else
            ++succeeded;
    }
    pCmd->SetResultSummary(asked, succeeded, failed);
    pCmd->Result = !stopped;
    if (stopped)
        pCmd->ResultError = pErr;
    return !stopped;
}

bool T_MetPr_Spodes::ECMD_SetClock_Clock(TError& pErr, T_ScriptCmd_SetClock* pCmd)
{
    TDateTime time;
    if (pCmd->SetDateTimeMode == T_ScriptCmd_SetClock::C_SystemWithShift) {
        time.SetNow();
        time.IncMinutes(pCmd->TimeShift_Min);
    } else if (pCmd->MeterClock.IsGood()) {
        time = pCmd->MeterClock.Value;
    } else {
        LogErr(L"Команда SetClock: задано поставить указанную дату, но параметр MeterClock не в статусе 'GOOD'");
        pCmd->Error_Clock.Set_InvalidData(L"Не указано значение даты и времени", L"");
        return true;
    }
    LogMes(L"Время счётчика ставлю на " + time.GetFrStr_DateTime());
    Korvel::System::TXDR_OctetString value;
    value.DLMS_SetDateTime(time);
    return SetRequest(pErr, TObis(C_Obis_Clock), C_ICID_Clock, C_Attr_Time, value);
}

bool T_MetPr_Spodes::ECMD_SetClock_TimeZone(TError& pErr, T_ScriptCmd_SetClock* pCmd)
{
    LogMes(L"UTC счётчика ставлю на " + pCmd->UTC.GetFrStr_Value(false));
    // The meters of this family take the time zone only as long-unsigned carrying the two's-complement bits
    // of the minutes (a long is refused), so -180 travels as 65356.
    Korvel::System::TXDR_UInt16 value;
    value.SetValue(static_cast<uint16_t>(pCmd->UTC.Value));
    return SetRequest(pErr, TObis(C_Obis_Clock), C_ICID_Clock, C_Attr_TimeZone, value);
}

bool T_MetPr_Spodes::ECMD_SetClock_DST_BeginEnd(TError& pErr, T_ScriptCmd_SetClock*, unsigned pAttribute,
                                                const T_MeterValue_DateTime& pValue)
{
    TDateTime time = pValue.Value;
    LogMes((pAttribute == C_Attr_DST_Begin ? L"DST Begin ставлю на " : L"DST End ставлю на ") +
           time.GetFrStr_DateTime());
    Korvel::System::TXDR_OctetString value;
    value.DLMS_SetDateTime(time);
    return SetRequest(pErr, TObis(C_Obis_Clock), C_ICID_Clock, pAttribute, value);
}

bool T_MetPr_Spodes::ECMD_SetClock_DST_Deviation(TError& pErr, T_ScriptCmd_SetClock* pCmd)
{
    const int64_t minutes = pCmd->DST_Deviation.Value;
    LogMes(L"DST Deviation ставлю на " + std::to_wstring(minutes));
    if (!FitsItem(pCmd->Error_DST_Deviation, minutes, INT8_MIN, INT8_MAX))
        return true;
    Korvel::System::TXDR_SInt8 value;
    value.SetValue(static_cast<int8_t>(minutes));
    return SetRequest(pErr, TObis(C_Obis_Clock), C_ICID_Clock, C_Attr_DST_Deviation, value);
}

bool T_MetPr_Spodes::ECMD_SetClock_DST_Enabled(TError& pErr, T_ScriptCmd_SetClock* pCmd)
{
    LogMes(L"DST enable ставлю на " + pCmd->DST_Enabled.GetFrStr_Value(false));
    Korvel::System::TXDR_Bool value;
    value.SetValue(pCmd->DST_Enabled.Value);
    return SetRequest(pErr, TObis(C_Obis_Clock), C_ICID_Clock, C_Attr_DST_Enabled, value);
}

bool T_MetPr_Spodes::ECMD_SetClock_CorrTime(TError& pErr, T_ScriptCmd_SetClock* pCmd)
{
    const int64_t seconds = pCmd->TimeCorr.Value;
    LogMes(L"Коррекция времени (на)секунд): " + std::to_wstring(seconds));
    if (!FitsItem(pCmd->Error_TimeCorrection, seconds, INT16_MIN, INT16_MAX))
        return true;
    TXDR_Variant params;
    if (params.SetTag(pErr, Korvel::System::ZRC_XDRT_Int16) == nullptr)
        return false;
    params.SInt16()->SetValue(static_cast<int16_t>(seconds));
    TXDR_Variant result;
    return ActionRequest(pErr, TObis(C_Obis_Clock), C_ICID_Clock, C_Method_ShiftTime, params, result);
}

} // namespace Korvel::Elmeter
