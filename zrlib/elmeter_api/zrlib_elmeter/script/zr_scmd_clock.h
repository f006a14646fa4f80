#pragma once

// The meter clock (time, time zone, daylight saving, clock status) and the tariff calendars (active,
// passive, activation time, special days): read commands and their write commands.

#include <cstdint>

#include "zr_error.h"
#include "values/zr_metervalue_profile.h"
#include "values/zr_metervalue_simple.h"
#include "script/zr_scmd_base.h"
#include "values/zr_scmd_result.h"
#include "zr_strings.h"

namespace Korvel::Elmeter {

class T_ScriptCmd_GetClock : public T_ScriptCmdBase {
public:
    T_MeterValue_DateTime MeterClock;
    // Minutes.
    T_MeterValue_SInt DST_Deviation;
    T_MeterValue_DateTime DST_Begin;
    T_MeterValue_DateTime DST_End;
    T_MeterValue_Bool DST_Enabled;
    // Meter clock minus the computer's clock at the moment of reading, in milliseconds; null when the clock
    // was not read.
    T_MeterValue_SInt DeltaSystem;
    // The clock's deviation from UTC in minutes.
    T_MeterValue_SInt UTC;
    // Bits 0, 1, 2, 3 and 7 of the clock status.
    T_MeterValue_Bool St_ValueInvalid;
    T_MeterValue_Bool St_ValueNotGuaranteed;
    T_MeterValue_Bool St_DifferentBase;
    T_MeterValue_Bool St_Invalid;
    T_MeterValue_Bool St_DayLightSaved;
    // The clock status byte as read.
    T_MeterValue_UInt Status;
    T_MeterValue_SInt ClockBase;

    T_ScriptCmd_GetClock() : T_ScriptCmd_GetClock(C_SCTag_GetClock) {}

protected:
    explicit T_ScriptCmd_GetClock(E_ScriptCmdTag pTag);
};

class T_ScriptCmd_SetClock : public T_ScriptCmd_GetClock {
public:
    enum E_SetDateTimeMode : int32_t {
        C_NoChange = 0,
        // The computer's time shifted by TimeShift_Min.
        C_SystemWithShift = 1,
        // The time in MeterClock.
        C_Specified = 2,
    };

    E_SetDateTimeMode SetDateTimeMode = C_NoChange;
    int32_t TimeShift_Min = 0;
    // Seconds, through the clock's shift-time method; written when good.
    T_MeterValue_SInt TimeCorr;
    // The error of each write step; empty when it succeeded or was not written.
    Korvel::System::TError Error_Clock;
    Korvel::System::TError Error_UTC;
    Korvel::System::TError Error_DST_Deviation;
    Korvel::System::TError Error_DST_Begin;
    Korvel::System::TError Error_DST_End;
    Korvel::System::TError Error_DST_Enabled;
    Korvel::System::TError Error_TimeCorrection;

    T_ScriptCmd_SetClock() : T_ScriptCmd_GetClock(C_SCTag_SetClock) {}

    // Only the clock mode and the zone and daylight-saving values; the time correction is not shown.
    Korvel::System::UnicodeString GetFrStr_FullInfo() const override;
    bool VM_Assign(const T_ScriptCmdBase& pSrc) override;
    // Only the seven errors: the fields hold the values to write.
    void VM_ClearResult() override;
};

class T_ScriptCmd_GetCalendar : public T_ScriptCmdBase {
public:
    T_MeterValue_Calendar CalendarActive;
    T_MeterValue_Calendar CalendarPassive;
    // When the passive calendar becomes active.
    T_MeterValue_DateTime ActivationTime;
    T_MeterValue_SpecialDays SpecialDays;

    T_ScriptCmd_GetCalendar() : T_ScriptCmd_GetCalendar(C_SCTag_GetCalendar) {}

protected:
    explicit T_ScriptCmd_GetCalendar(E_ScriptCmdTag pTag);
};

// Writes the passive calendar, the activation time (write mode 1 sets it, 2 resets it), the special days
// and, with ActivateCalendar, activates the passive calendar at once. A passive calendar not written whole
// is neither activated nor given an activation date: those steps stay not started.
class T_ScriptCmd_SetCalendar : public T_ScriptCmd_GetCalendar {
public:
    static constexpr uint16_t C_WriteMode_ResetActivation = 2;

    bool ActivateCalendar = false;
    // The attribute of the passive calendar its write stopped at (6 name, 7 seasons, 8 weeks, 9 day
    // profiles): those before it were written, those after it not sent; 0 when none stopped it.
    uint8_t PassiveStoppedAt = 0;
    T_ScriptCmdResult SetRes_CalendarPassive;
    T_ScriptCmdResult SetRes_ActivationTime;
    T_ScriptCmdResult SetRes_SpecialDays;
    T_ScriptCmdResult SetRes_ActivateCalendar;

    T_ScriptCmd_SetCalendar();

    Korvel::System::UnicodeString GetFrStr_FullInfo() const override;
    bool VM_Assign(const T_ScriptCmdBase& pSrc) override;
};

} // namespace Korvel::Elmeter
