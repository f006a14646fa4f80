// The tariff calendar commands of the SPODES handler: the activity calendar (class 20, 0.0.13.0.0.255) and
// the special days table (class 11, 0.0.11.0.0.255), read in one with-list request. The write sends only the
// passive calendar, its activation time and the special days, and can activate the passive calendar at once;
// each of these steps keeps its own outcome, and a passive calendar the meter did not take whole is never
// activated.

#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "protocol/zr_metpr_spodes.h"
#include "script/zr_scmd_clock.h"

namespace Korvel::Elmeter {

using Korvel::System::TDateTime;
using Korvel::System::TError;
using Korvel::System::TXDR_Array;
using Korvel::System::TXDR_OctetString;
using Korvel::System::TXDR_Structure;

namespace {

const wchar_t* const C_Obis_Calendar = L"0.0.13.0.0.255";
const wchar_t* const C_Obis_SpecialDays = L"0.0.11.0.0.255";
constexpr uint8_t C_Attr_ActiveName = 2;
constexpr uint8_t C_Attr_PassiveName = 6;
constexpr uint8_t C_Attr_PassiveSeasons = 7;
constexpr uint8_t C_Attr_PassiveWeeks = 8;
constexpr uint8_t C_Attr_PassiveDays = 9;
constexpr uint8_t C_Attr_ActivationTime = 10;
constexpr uint8_t C_Attr_SpecialDays = 2;
constexpr uint8_t C_CalendarAttrCount = 4;
constexpr unsigned C_Method_ActivatePassive = 1;

// One part of the read: the attributes of one field, in request order.
struct S_ReadPart {
    T_MeterValueBase* Value;
    uint16_t ClassID;
    const wchar_t* Obis;
    uint8_t FirstAttr;
    uint8_t AttrCount;
    // The log line of a part that does not parse; the attribute number follows when WithAttrNo.
    const wchar_t* ParseFailure;
    bool WithAttrNo;
};

std::vector<S_ReadPart> ReadParts(T_ScriptCmd_GetCalendar& pCmd)
{
    return {
        {&pCmd.CalendarActive, C_ICID_ActivityCalendar, C_Obis_Calendar, C_Attr_ActiveName, C_CalendarAttrCount,
         L"Ошибка парсинга активного календаря (Аттр ", true},
        {&pCmd.CalendarPassive, C_ICID_ActivityCalendar, C_Obis_Calendar, C_Attr_PassiveName, C_CalendarAttrCount,
         L"Ошибка парсинга пассивного календаря (Аттр ", true},
        {&pCmd.ActivationTime, C_ICID_ActivityCalendar, C_Obis_Calendar, C_Attr_ActivationTime, 1,
         L"Ошибка парсинга времени активации календаря. ", false},
        {&pCmd.SpecialDays, C_ICID_SpecialDaysTable, C_Obis_SpecialDays, C_Attr_SpecialDays, 1, L"", false},
    };
}

std::vector<T_DLMS_AttrMetDescriptorWS> ObjectsOf(const std::vector<S_ReadPart>& pParts)
{
    std::vector<T_DLMS_AttrMetDescriptorWS> objects;
    for (const S_ReadPart& part : pParts)
        for (uint8_t i = 0; i < part.AttrCount; ++i)
            objects.emplace_back(TObis(part.Obis), part.ClassID, static_cast<uint8_t>(part.FirstAttr + i));
    return objects;
}

// The activation time is asked when given, or, with the reset mode, whatever it holds.
bool IsActivationAsked(const T_ScriptCmd_SetCalendar& pCmd)
{
    const T_MeterValue_DateTime& time = pCmd.ActivationTime;
    if (time.WriteMode == T_ScriptCmd_SetCalendar::C_WriteMode_ResetActivation)
        return time.AccessMode_Write && time.AccessMode_Present;
    return time.IsWriteNeeded();
}

void AppendError(TError& pTarget, const TError& pSource)
{
    pTarget.Items.insert(pTarget.Items.end(), pSource.Items.begin(), pSource.Items.end());
}

} // namespace

// ================= read =================

bool T_MetPr_Spodes::ExecCMD_GetCalendar(TError& pErr, T_ScriptCmd_GetCalendar* pCmd)
{
    static const wchar_t* const C_Method = L"T_MetPr_Spodes::ExecCMD_GetCalendar";
    bool ok = false;
    try {
        std::vector<S_ReadPart> parts;
        for (const S_ReadPart& part : ReadParts(*pCmd))
            if (part.Value->IsReadNeeded())
                parts.push_back(part);
        const std::vector<T_DLMS_AttrMetDescriptorWS> objects = ObjectsOf(parts);
        std::vector<T_DLMS_DataResult> results;
        ok = objects.empty() || GetRequestWithList(pErr, objects, results);
        LogRes(L"Получение списка атрибутов календаря", ok, pErr);
        if (ok && results.size() != objects.size())
            ok = SetError_ParseWithListQnt(pErr);
        std::size_t next = 0;
        for (std::size_t p = 0; ok && p < parts.size(); ++p) {
            const S_ReadPart& part = parts[p];
            part.Value->SetEmpty();
            part.Value->SourceCosemObject = objects[next];
            for (uint8_t i = 0; i < part.AttrCount; ++i) {
                T_DLMS_DataResult& result = results[next++];
                const uint8_t attr = static_cast<uint8_t>(part.FirstAttr + i);
                if (!result.IsData()) {
                    // The meter's refusal of a part stays in that part; the other parts are still read.
                    part.Value->SetBad(result.GetErrorCode());
                    next += part.AttrCount - i - 1;
                    break;
                }
                if (!part.Value->ParseFromResult(pErr, result, attr)) {
                    ok = false;
                    break;
                }
                if (part.Value->IsBad()) {
                    const std::wstring where = part.WithAttrNo
                                                   ? std::wstring(part.ParseFailure) + std::to_wstring(attr) + L")"
                                                   : part.ParseFailure;
                    pErr.Set_Parse(where, TError::GetErrText(part.Value->BadReason));
                    LogErr(where + L" " + pErr.GetFrStr());
                    ok = false;
                    break;
                }
            }
        }
    } catch (const std::exception& e) {
        pErr.Set_Exception(e, C_Method);
        ok = false;
    } catch (...) {
        pErr.Set_CoderFool(L"Необрабатываемое исключение", C_Method);
        ok = false;
    }
    LogRes(C_Method, ok, pErr);
    pCmd->SetResultSummary(ok, pErr, false);
    return ok;
}

// ================= write =================

bool T_MetPr_Spodes::ExecCMD_SetCalendar(TError& pErr, T_ScriptCmd_SetCalendar* pCmd)
{
    struct S_Step {
        bool Asked;
        T_ScriptCmdResult* Result;
        bool (T_MetPr_Spodes::*Run)(TError&, T_ScriptCmd_SetCalendar*);
        // The step would put into force a passive calendar that was not written whole.
        bool ActivatesPassive;
    };
    const bool datedActivation = pCmd->ActivationTime.WriteMode == 1;
    const S_Step steps[] = {
        {pCmd->CalendarPassive.IsWriteNeeded(), &pCmd->SetRes_CalendarPassive,
         &T_MetPr_Spodes::ECMD_SetCalendar_Passive, false},
        {IsActivationAsked(*pCmd), &pCmd->SetRes_ActivationTime, &T_MetPr_Spodes::ECMD_SetCalendar_ActTime,
         datedActivation},
        {pCmd->SpecialDays.IsWriteNeeded(), &pCmd->SetRes_SpecialDays, &T_MetPr_Spodes::ECMD_SetCalendar_SpecDays,
         false},
        {pCmd->ActivateCalendar, &pCmd->SetRes_ActivateCalendar, &T_MetPr_Spodes::ECMD_SetCalendar_Activate, true},
    };
    pCmd->PassiveStoppedAt = 0;
    for (const S_Step& step : steps) {
        step.Result->Clear();
        if (step.Asked)
            step.Result->Set_NotStarted();
    }

    // Each step runs whatever the steps before it gave, but for an activation (at once or dated) after a
    // passive calendar that failed: it stays not started. Only a lost link (a time-out, a cancel) stops the
    // walk, and the steps after it stay not started.
    bool last = true;
    TError lastErr;
    for (const S_Step& step : steps) {
        if (!step.Asked)
            continue;
        if (step.ActivatesPassive && pCmd->SetRes_CalendarPassive.IsError()) {
            LogWrn(L"Пассивный календарь записан не полностью: активация не выполняется");
            continue;
        }
        TError stepErr;
        last = (this->*step.Run)(stepErr, pCmd);
        step.Result->Set(last, stepErr);
        lastErr = stepErr;
        if (!last && !ClearErrIfPossible(stepErr))
            break;
    }
    if (!last)
        AppendError(pErr, lastErr);
    return last;
}

bool T_MetPr_Spodes::SetPassiveCalendarPart(TError& pErr, unsigned pAttribute, const Korvel::System::TXDR_Base& pValue,
                                            const wchar_t* pWhat)
{
    if (SetRequest(pErr, TObis(C_Obis_Calendar), C_ICID_ActivityCalendar, pAttribute, pValue))
        return true;
    // The step's outcome tells which part of the passive calendar the meter did not take.
    pErr.SetLastDetails(L"Пассивный календарь: не записан атрибут " + std::to_wstring(pAttribute) + L" (" + pWhat +
                        L")");
    return false;
}

bool T_MetPr_Spodes::ECMD_SetCalendar_Passive(TError& pErr, T_ScriptCmd_SetCalendar* pCmd)
{
    const T_MeterValue_Calendar& calendar = pCmd->CalendarPassive;
    // The attributes are written in order; the first one not taken ends the step.
    const auto stopped = [pCmd](uint8_t pAttribute) {
        pCmd->PassiveStoppedAt = pAttribute;
        return false;
    };

    TXDR_OctetString name;
    name.Value.Put_StrAnsi(calendar.Name);
    if (!SetPassiveCalendarPart(pErr, C_Attr_PassiveName, name, L"имя календаря"))
        return stopped(C_Attr_PassiveName);

    LogMes(L"Буду записывать сезонные расписания. Кол-во: " + std::to_wstring(calendar.Seasons.size()));
    TXDR_Array seasons;
    for (const T_MeterValue_Calendar::T_Season& season : calendar.Seasons) {
        auto* item = static_cast<TXDR_Structure*>(seasons.AddItem(Korvel::System::ZRC_XDRT_Structure));
        TDateTime start = season.Start;
        item->AddItemValue_OSFromAnsiStr(season.Name);
        item->AddItemValue_OSAsDateTime(start);
        item->AddItemValue_OSFromAnsiStr(season.WeekName);
    }
    bool ok = SetPassiveCalendarPart(pErr, C_Attr_PassiveSeasons, seasons, L"сезонные профили");
    LogRes(L"Запись сезонных профилей", ok, pErr);
    if (!ok)
        return stopped(C_Attr_PassiveSeasons);

    LogMes(L"Буду записывать недельные расписания. Кол-во: " + std::to_wstring(calendar.Weeks.size()));
    TXDR_Array weeks;
    for (const T_MeterValue_Calendar::T_Week& week : calendar.Weeks) {
        auto* item = static_cast<TXDR_Structure*>(weeks.AddItem(Korvel::System::ZRC_XDRT_Structure));
        item->AddItemValue_OSFromAnsiStr(week.Name);
        for (const uint8_t day : week.Days)
            item->AddItemValue_UInt8(day);
    }
    ok = SetPassiveCalendarPart(pErr, C_Attr_PassiveWeeks, weeks, L"недельные профили");
    LogRes(L"Запись недельных профилей", ok, pErr);
    if (!ok)
        return stopped(C_Attr_PassiveWeeks);

    LogMes(L"Буду записывать дневные расписания. Кол-во: " + std::to_wstring(calendar.Days.size()));
    TXDR_Array days;
    for (const T_MeterValue_Calendar::T_Sutras& day : calendar.Days) {
        auto* item = static_cast<TXDR_Structure*>(days.AddItem(Korvel::System::ZRC_XDRT_Structure));
        item->AddItemValue_UInt8(day.ID);
        auto* switches = static_cast<TXDR_Array*>(item->AddItem(Korvel::System::ZRC_XDRT_Array));
        for (const T_MeterValue_Calendar::T_DaySwitch& action : day.Switchs) {
            auto* entry = static_cast<TXDR_Structure*>(switches->AddItem(Korvel::System::ZRC_XDRT_Structure));
            TDateTime start = action.Start;
            entry->AddItemValue_OSAsTime(start);
            entry->AddItemValue_OSAsObis(action.LN.IntVal);
            entry->AddItemValue_UInt16(action.Tarif);
        }
    }
    ok = SetPassiveCalendarPart(pErr, C_Attr_PassiveDays, days, L"дневные профили");
    LogRes(L"Запись дневных профилей", ok, pErr);
    return ok || stopped(C_Attr_PassiveDays);
}

bool T_MetPr_Spodes::ECMD_SetCalendar_ActTime(TError& pErr, T_ScriptCmd_SetCalendar* pCmd)
{
    // Any mode but 1 clears the activation: every field "not specified".
    TDateTime time;
    if (pCmd->ActivationTime.WriteMode == 1)
        time = pCmd->ActivationTime.Value;
    else
        time.SetAllAny();
    TXDR_OctetString value;
    value.DLMS_SetDateTime(time);
    const bool ok = SetRequest(pErr, TObis(C_Obis_Calendar), C_ICID_ActivityCalendar, C_Attr_ActivationTime, value);
    LogRes(L"Установка даты активации", ok, pErr);
    return ok;
}

bool T_MetPr_Spodes::ECMD_SetCalendar_SpecDays(TError& pErr, T_ScriptCmd_SetCalendar* pCmd)
{
    TXDR_Array entries;
    for (const T_MeterValue_SpecialDays::T_SpDay& day : pCmd->SpecialDays.Items) {
        auto* item = static_cast<TXDR_Structure*>(entries.AddItem(Korvel::System::ZRC_XDRT_Structure));
        TDateTime date = day.Date;
        item->AddItemValue_UInt16(day.Index);
        item->AddItemValue_OSAsDate(date);
        item->AddItemValue_UInt8(day.DayID);
    }
    const bool ok = SetRequest(pErr, TObis(C_Obis_SpecialDays), C_ICID_SpecialDaysTable, C_Attr_SpecialDays, entries);
    LogRes(L"Запись списка спецдней", ok, pErr);
    return ok;
}

bool T_MetPr_Spodes::ECMD_SetCalendar_Activate(TError& pErr, T_ScriptCmd_SetCalendar*)
{
    const bool ok = ActionRequest(pErr, TObis(C_Obis_Calendar), C_ICID_ActivityCalendar, C_Method_ActivatePassive);
    LogRes(L"Немемдленная активация", ok, pErr);
    return ok;
}

} // namespace Korvel::Elmeter
