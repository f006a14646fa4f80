/*
 * Builds the clock and calendar commands. Each read constructor registers its value members as
 * fields in a fixed order. The write classes add members outside the registry: mode, shift and
 * error records for the clock, and the activate flag and stop time for the calendar. Their
 * VM_Assign copies those members before handing the registered part to the read class. They also
 * give their own write descriptions, and SetCalendar registers four write results for the base to
 * count.
 */
#include "script/zr_scmd_clock.h"

#include <string>
#include <utility>

namespace Korvel::Elmeter {

using Korvel::System::UnicodeString;

// ---------------------------------------------------------------------------------------------------------
// Clock

// The field order is the pages' walking order and differs from the member order: ClockBase before Status.
T_ScriptCmd_GetClock::T_ScriptCmd_GetClock(E_ScriptCmdTag pTag) : T_ScriptCmdBase(pTag)
{
    // The registration order sets the index seen by GetFieldOnIndex; inserting a field shifts
    // every later index.
    AddField(L"Дата/время", &MeterClock);
    AddField(L"Отклонение установки зима/лето", &DST_Deviation);
    AddField(L"Начало летнего времени", &DST_Begin);
    AddField(L"Окончание детнего времени", &DST_End);
    AddField(L"Переход зима.лето включен", &DST_Enabled);
    AddField(L"Сдвиг от системного", &DeltaSystem);
    AddField(L"UTC", &UTC);
    AddField(L"Значение времени неверное", &St_ValueInvalid);
    AddField(L"Значение времени не гарантировано", &St_ValueNotGuaranteed);
    AddField(L"Время взято не из стандартного источника", &St_DifferentBase);
    AddField(L"Биты статуса неправильные", &St_Invalid);
    AddField(L"Активно летнее время", &St_DayLightSaved);
    AddField(L"Источник сигнала времени", &ClockBase);
    AddField(L"Статус часов (RAW значение)", &Status);
}

UnicodeString T_ScriptCmd_SetClock::GetFrStr_FullInfo() const
{
    UnicodeString text = L"{ Часы счётчика: ";
    // An unknown mode adds nothing, leaving only the braces.
    switch (SetDateTimeMode) {
    case C_NoChange: text += L"Не менять"; break;
    case C_SystemWithShift:
        // TimeShift_Min of -5 gives "…сдвигом -5 минут".
        text += L"Установить системное со сдвигом " + std::to_wstring(TimeShift_Min) + L" минут";
        break;
    case C_Specified: text += L"Установить на " + MeterClock.GetFrStr_Value(false); break;
    default: break;
    }
    text += L"}";

    // Only values that are good are appended, in this fixed order, each after its label.
    const std::pair<const wchar_t*, const T_MeterValueBase*> items[] = {
        {L", установить UTC ", &UTC},
        {L", установить DST_Begin ", &DST_Begin},
        {L", установить DST_End ", &DST_End},
        {L", установить DST_Deviation ", &DST_Deviation},
        {L", установить DST_Enabled ", &DST_Enabled},
    };
    for (const auto& [label, value] : items) {
        if (value->IsGood())
            text += label + value->GetFrStr_Value(false);
    }
    return text;
}

bool T_ScriptCmd_SetClock::VM_Assign(const T_ScriptCmdBase& pSrc)
{
    const auto* src = SourceAs<T_ScriptCmd_SetClock>(pSrc);
    // Null comes back for any class other than SetClock, so the copy fails here.
    if (src == nullptr)
        return false;
    SetDateTimeMode = src->SetDateTimeMode;
    TimeShift_Min = src->TimeShift_Min;
    TimeCorr = src->TimeCorr;
    Error_Clock = src->Error_Clock;
    Error_UTC = src->Error_UTC;
    Error_DST_Deviation = src->Error_DST_Deviation;
    Error_DST_Begin = src->Error_DST_Begin;
    Error_DST_End = src->Error_DST_End;
    Error_DST_Enabled = src->Error_DST_Enabled;
    Error_TimeCorrection = src->Error_TimeCorrection;
    // The registered fields and results are copied last, by the base through the read class.
    return T_ScriptCmd_GetClock::VM_Assign(pSrc);
}

// The base is not called, so the registered fields keep the values to write; only the error
// records are reset.
void T_ScriptCmd_SetClock::VM_ClearResult()
{
    Error_Clock.Clear();
    Error_UTC.Clear();
    Error_DST_Deviation.Clear();
    Error_DST_Begin.Clear();
    Error_DST_End.Clear();
    Error_DST_Enabled.Clear();
    Error_TimeCorrection.Clear();
}

// ---------------------------------------------------------------------------------------------------------
// Calendar

T_ScriptCmd_GetCalendar::T_ScriptCmd_GetCalendar(E_ScriptCmdTag pTag) : T_ScriptCmdBase(pTag)
{
    AddField(L"Активный календарь", &CalendarActive);
    AddField(L"Пассивный календарь", &CalendarPassive);
    AddField(L"Время активации", &ActivationTime);
    AddField(L"Список специальных дней", &SpecialDays);
}

T_ScriptCmd_SetCalendar::T_ScriptCmd_SetCalendar() : T_ScriptCmd_GetCalendar(C_SCTag_SetCalendar)
{
    // AssignResults pairs these records by index, so this order must stay the same in every
    // instance.
    AddSetResult(&SetRes_CalendarPassive);
    AddSetResult(&SetRes_ActivationTime);
    AddSetResult(&SetRes_SpecialDays);
    AddSetResult(&SetRes_ActivateCalendar);
}

UnicodeString T_ScriptCmd_SetCalendar::GetFrStr_FullInfo() const
{
    UnicodeString items;
    // The passive calendar and the activation time are listed only when good and their write mode
    // equals 1.
    if (CalendarPassive.IsGood() && CalendarPassive.WriteMode == 1)
        items += L"{Новый пассивный}";
    if (ActivationTime.IsGood() && ActivationTime.WriteMode == 1)
        items += L"{Время активации на " + ActivationTime.GetFrStr_Value(false) + L"}";
    // The reset is listed whatever the value's state.
    if (ActivationTime.WriteMode == C_WriteMode_ResetActivation)
        items += L"{Сбросить время активации}";
    if (SpecialDays.IsGood() && SpecialDays.WriteMode == 1)
        items += L"{Список спецдней}";
    if (ActivateCalendar)
        items += L"Активировать пассивный календарь немедленно";
    // With nothing to write, a fixed message replaces the list.
    if (items.empty())
        return L"Команда SetCalendar не содержит ни одного параметра, требующего запись";
    return L"Установить календарь: " + items;
}

bool T_ScriptCmd_SetCalendar::VM_Assign(const T_ScriptCmdBase& pSrc)
{
    const auto* src = SourceAs<T_ScriptCmd_SetCalendar>(pSrc);
    if (src == nullptr)
        return false;
    // These members are not registered, so the base copy would not carry them.
    ActivateCalendar = src->ActivateCalendar;
    PassiveStoppedAt = src->PassiveStoppedAt;
    return T_ScriptCmd_GetCalendar::VM_Assign(pSrc);
}

} // namespace Korvel::Elmeter
