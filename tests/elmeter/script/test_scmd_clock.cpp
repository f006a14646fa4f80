/*
 * Tests the clock and calendar script commands: the names and order in which GetClock registers
 * its fields, the summary text that SetClock and SetCalendar build from their mode and values,
 * what ClearResult resets and what it keeps, and whether mode, values, errors and write results
 * survive copying a script. Copies go through RoundTrip. It assigns a source script into an engine
 * script, assigns that into a second script, then takes the first command back by dynamic cast, so
 * a wrong class yields null. Each test builds its own commands, and no state is shared between
 * tests.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script/zr_scmd_base.h"
#include "script/zr_scmd_clock.h"

using namespace Korvel::Elmeter;
using namespace Korvel::System;

namespace {

// Copies through two scripts, as a run does: into the engine and back.
template <class T>
T* RoundTrip(T_MeterScript& pSrc, T_MeterScript& pBack)
{
    // The engine script lives only inside this helper, so the returned pointer refers to an item
    // of pBack, which the caller owns and must keep alive while using it.
    T_MeterScript engine;
    engine = pSrc;
    pBack = engine;
    // dynamic_cast yields null when the first item is not a T, and the callers catch that with
    // ASSERT_NE before dereferencing.
    return dynamic_cast<T*>(pBack.GetItemOnIndex(0));
}

} // namespace

// ---------------------------------------------------------------------------------------------------------
// Clock

TEST(ScmdClock, FieldsInTheOrderThePagesWalk)
{
    T_ScriptCmd_GetClock cmd;
    // Each pair holds a display name and the address of the member the field must point at.
    // Comparing addresses proves that the registration refers to this object's own members and not
    // to copies.
    const std::vector<std::pair<std::wstring, T_MeterValueBase*>> expected = {
        {L"Дата/время", &cmd.MeterClock},
        {L"Отклонение установки зима/лето", &cmd.DST_Deviation},
        {L"Начало летнего времени", &cmd.DST_Begin},
        {L"Окончание детнего времени", &cmd.DST_End},
        {L"Переход зима.лето включен", &cmd.DST_Enabled},
        {L"Сдвиг от системного", &cmd.DeltaSystem},
        {L"UTC", &cmd.UTC},
        {L"Значение времени неверное", &cmd.St_ValueInvalid},
        {L"Значение времени не гарантировано", &cmd.St_ValueNotGuaranteed},
        {L"Время взято не из стандартного источника", &cmd.St_DifferentBase},
        {L"Биты статуса неправильные", &cmd.St_Invalid},
        {L"Активно летнее время", &cmd.St_DayLightSaved},
        {L"Источник сигнала времени", &cmd.ClockBase},
        {L"Статус часов (RAW значение)", &cmd.Status},
    };
    // This is an assertion rather than an expectation, so the loop below never indexes past the
    // end of either list.
    ASSERT_EQ(cmd.GetCount_Fields(), expected.size());
    for (unsigned i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(cmd.GetFieldOnIndex(i).Name, expected[i].first) << i;
        EXPECT_EQ(cmd.GetFieldOnIndex(i).Ptr, expected[i].second) << i;
    }

    // SetClock registers the same 14 fields. Index 12 is ClockBase in the list above (0
    // MeterClock, 6 UTC, 12 ClockBase, 13 Status), so its pointer must be the write command's own
    // ClockBase.
    T_ScriptCmd_SetClock set;
    ASSERT_EQ(set.GetCount_Fields(), expected.size());
    EXPECT_EQ(set.GetFieldOnIndex(12).Ptr, &set.ClockBase) << "the write command registers its own members";
}

TEST(ScmdClock, SetClockText)
{
    // Mode is a plain int so that a value outside the enum, such as 5, can be cast in.
    struct Case {
        const char* Name;
        int Mode;
        bool WithZone;
        std::wstring Expected;
    };
    // Mode 0 gives the no-change wording and mode 1 prints TimeShift_Min (-30). A mode outside
    // 0..2 leaves the text after the label empty. UTC, DST_Deviation and DST_Enabled are appended
    // only when they hold good values.
    const std::vector<Case> cases = {
        {"no change", 0, false, L"{ Часы счётчика: Не менять}"},
        {"mode outside 0..2", 5, false, L"{ Часы счётчика: }"},
        {"system with shift", 1, false, L"{ Часы счётчика: Установить системное со сдвигом -30 минут}"},
        {"no change with zone and daylight saving", 0, true,
         L"{ Часы счётчика: Не менять}, установить UTC 180, установить DST_Deviation 60, установить DST_Enabled Да"},
    };
    for (const Case& c : cases) {
        T_ScriptCmd_SetClock cmd;
        // static_cast lets the out-of-range 5 through unchanged, which is how the empty-label case
        // is reached.
        cmd.SetDateTimeMode = static_cast<T_ScriptCmd_SetClock::E_SetDateTimeMode>(c.Mode);
        cmd.TimeShift_Min = -30;
        // TimeCorr and a bad DST_Begin are set in every case, yet no expected text mentions them,
        // so the summary leaves both out.
        cmd.TimeCorr.SetGood(15);
        cmd.DST_Begin.SetBad(C_ERC_TimeOut);
        if (c.WithZone) {
            cmd.UTC.SetGood(180);
            cmd.DST_Deviation.SetGood(60);
            cmd.DST_Enabled.SetGood(true);
        }
        EXPECT_EQ(cmd.GetFrStr_FullInfo(), c.Expected) << c.Name;
    }

    // For C_Specified the expected string is built from the clock value's own formatter, so the
    // check does not depend on how dates print.
    T_ScriptCmd_SetClock specified;
    specified.SetDateTimeMode = T_ScriptCmd_SetClock::C_Specified;
    specified.MeterClock.SetGood(TDateTime(2024, 3, 1, 12, 30, 0, 0));
    EXPECT_EQ(specified.GetFrStr_FullInfo(),
              L"{ Часы счётчика: Установить на " + specified.MeterClock.GetFrStr_Value(false) + L"}");
}

TEST(ScmdClock, SetClockClearKeepsTheValuesToWrite)
{
    T_ScriptCmd_SetClock cmd;
    cmd.MeterClock.SetGood(TDateTime(2024, 3, 1));
    cmd.UTC.SetGood(180);
    cmd.TimeCorr.SetGood(-5);
    cmd.SetDateTimeMode = T_ScriptCmd_SetClock::C_Specified;
    // Pointers to all seven error slots let one loop fill them with a timeout and another check
    // that ClearResult cleared each one.
    TError* errors[] = {&cmd.Error_Clock,   &cmd.Error_UTC,         &cmd.Error_DST_Deviation,  &cmd.Error_DST_Begin,
                        &cmd.Error_DST_End, &cmd.Error_DST_Enabled, &cmd.Error_TimeCorrection};
    for (TError* err : errors)
        err->Set_TimeOut(L"Нет ответа", L"");

    cmd.ClearResult();

    for (TError* err : errors)
        EXPECT_FALSE(err->IsError());
    // The clock value, UTC, correction and mode are inputs of the write, so clearing results must
    // leave them exactly as set.
    EXPECT_TRUE(cmd.MeterClock.IsGood());
    EXPECT_EQ(cmd.UTC.Value, 180);
    EXPECT_TRUE(cmd.TimeCorr.IsGood());
    EXPECT_EQ(cmd.SetDateTimeMode, T_ScriptCmd_SetClock::C_Specified);
}

TEST(ScmdClock, SetClockCopyCarriesModeCorrectionAndErrors)
{
    T_MeterScript script;
    // static_cast relies on AddNewItem making a SetClock for this tag, which the factory tests
    // check tag by tag.
    auto* cmd = static_cast<T_ScriptCmd_SetClock*>(script.AddNewItem(C_SCTag_SetClock));
    cmd->SetDateTimeMode = T_ScriptCmd_SetClock::C_SystemWithShift;
    cmd->TimeShift_Min = 90;
    cmd->TimeCorr.SetGood(-7);
    // The device error is later compared by its formatted text and the timeout by its last code,
    // so both ways of reading an error are covered after the copy.
    cmd->Error_Clock.Set_DevError(C_ERC_NoError, 3, L"Запись времени отклонена", L"");
    cmd->Error_TimeCorrection.Set_TimeOut(L"Нет ответа", L"");
    cmd->UTC.SetGood(180);

    T_MeterScript back;
    auto* copy = RoundTrip<T_ScriptCmd_SetClock>(script, back);

    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->SetDateTimeMode, T_ScriptCmd_SetClock::C_SystemWithShift);
    EXPECT_EQ(copy->TimeShift_Min, 90);
    EXPECT_EQ(copy->TimeCorr.Value, -7);
    EXPECT_EQ(copy->Error_Clock.GetFrStr(), cmd->Error_Clock.GetFrStr());
    EXPECT_EQ(copy->Error_TimeCorrection.GetLastCode(), C_ERC_TimeOut);
    EXPECT_EQ(copy->UTC.Value, 180);
}

// ---------------------------------------------------------------------------------------------------------
// Calendar

TEST(ScmdCalendar, SetCalendarText)
{
    // This is the text the command gives when nothing is marked for writing.
    const std::wstring nothing = L"Команда SetCalendar не содержит ни одного параметра, требующего запись";
    struct Case {
        const char* Name;
        // Fill is a plain function pointer, and the capture-less lambdas below convert to it.
        void (*Fill)(T_ScriptCmd_SetCalendar&);
        std::wstring Expected;
    };
    // WriteMode decides what is listed. ActivationTime with WriteMode 2 shows the reset even with
    // no value. Good passive calendar and special days with WriteMode 0 give the nothing text. The
    // same values with their constructed WriteMode are listed in that order.
    const std::vector<Case> cases = {
        {"new command", [](T_ScriptCmd_SetCalendar&) {}, nothing},
        {"reset activation whatever its status",
         [](T_ScriptCmd_SetCalendar& c) { c.ActivationTime.WriteMode = 2; },
         L"Установить календарь: {Сбросить время активации}"},
        {"good values not marked",
         [](T_ScriptCmd_SetCalendar& c) {
             c.CalendarPassive.SetGood();
             c.CalendarPassive.WriteMode = 0;
             c.SpecialDays.SetGood();
             c.SpecialDays.WriteMode = 0;
         },
         nothing},
        {"passive and special days",
         [](T_ScriptCmd_SetCalendar& c) {
             c.CalendarPassive.SetGood();
             c.SpecialDays.SetGood();
         },
         L"Установить календарь: {Новый пассивный}{Список спецдней}"},
        {"activate only", [](T_ScriptCmd_SetCalendar& c) { c.ActivateCalendar = true; },
         L"Установить календарь: Активировать пассивный календарь немедленно"},
    };
    for (const Case& c : cases) {
        T_ScriptCmd_SetCalendar cmd;
        c.Fill(cmd);
        EXPECT_EQ(cmd.GetFrStr_FullInfo(), c.Expected) << c.Name;
    }

    // A good ActivationTime alone produces the timed activation text, formatted by the value
    // itself.
    T_ScriptCmd_SetCalendar timed;
    timed.ActivationTime.SetGood(TDateTime(2025, 1, 1));
    EXPECT_EQ(timed.GetFrStr_FullInfo(),
              L"Установить календарь: {Время активации на " + timed.ActivationTime.GetFrStr_Value(false) + L"}");
}

TEST(ScmdCalendar, WriteResultsReturnToNotNeededAndTheValuesStay)
{
    T_ScriptCmd_SetCalendar cmd;
    cmd.CalendarPassive.Name = "Лето";
    cmd.CalendarPassive.SetGood();
    TError err;
    err.Set_TimeOut(L"Нет ответа", L"");
    // Set(false, err) records a failed write, which the round-trip test below reads as
    // CompleteError. After clearing, all four results read NotNeeded with no error, including the
    // ActivationTime result that was never touched.
    cmd.SetRes_CalendarPassive.Set(false, err);
    cmd.SetRes_SpecialDays.Set_NotStarted();
    cmd.SetRes_ActivateCalendar.Set(true, TError());

    cmd.ClearResult();

    for (const T_ScriptCmdResult* res :
         {&cmd.SetRes_CalendarPassive, &cmd.SetRes_ActivationTime, &cmd.SetRes_SpecialDays, &cmd.SetRes_ActivateCalendar}) {
        EXPECT_EQ(res->Result, C_ResSum_NotNeeded);
        EXPECT_FALSE(res->Error.IsError());
    }
    EXPECT_TRUE(cmd.CalendarPassive.IsGood());
    EXPECT_EQ(cmd.CalendarPassive.Name, "Лето");

    // Unlike the write command, the read command's ClearResult empties its read value.
    T_ScriptCmd_GetCalendar read;
    read.CalendarActive.SetGood();
    read.ClearResult();
    EXPECT_TRUE(read.CalendarActive.IsEmpty());
}

TEST(ScmdCalendar, ActivationAndResultsSurviveTheRoundTrip)
{
    T_MeterScript script;
    auto* cmd = static_cast<T_ScriptCmd_SetCalendar*>(script.AddNewItem(C_SCTag_SetCalendar));
    cmd->ActivateCalendar = true;
    // One special day is added so that the copy's list can be checked to hold exactly 1 item.
    cmd->SpecialDays.AddDay(1, 5, 2);
    cmd->SpecialDays.SetGood();
    TError err;
    err.Set_TimeOut(L"Нет ответа", L"");
    cmd->SetRes_SpecialDays.Set(false, err);

    T_MeterScript back;
    auto* copy = RoundTrip<T_ScriptCmd_SetCalendar>(script, back);

    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->ActivateCalendar);
    EXPECT_EQ(copy->SpecialDays.Items.size(), 1u);
    EXPECT_EQ(copy->SetRes_SpecialDays.Result, C_ResSum_CompleteError);
    EXPECT_EQ(copy->SetRes_SpecialDays.Error.GetLastCode(), C_ERC_TimeOut);
    // Comparing the full summary text covers the remaining fields without listing each one.
    EXPECT_EQ(copy->GetFrStr_FullInfo(), cmd->GetFrStr_FullInfo());
}
