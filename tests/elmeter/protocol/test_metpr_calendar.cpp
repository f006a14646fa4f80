// The tariff calendar read and write against the test meter on both lines.

#include <gtest/gtest.h>

#include "metpr_test_util.h"
#include "script/zr_scmd_clock.h"

using namespace metpr_test;

namespace {

const std::string C_Calendar = "0.0.13.0.0.255";
const std::string C_SpecialDays = "0.0.11.0.0.255";

std::string CalendarAttr(int pAttribute)
{
    return "20 " + C_Calendar + " " + std::to_string(pAttribute);
}

std::string CalendarOp(const char* pOp, int pAttribute)
{
    return std::string(pOp) + " " + CalendarAttr(pAttribute);
}

const std::string C_SetSpecialDays = "SET 11 " + C_SpecialDays + " 2";

// A COSEM date-time at midnight, day of week, deviation and status not given.
TByteVector Midnight(uint16_t pYear, uint8_t pMonth, uint8_t pDay)
{
    return {
        static_cast<uint8_t>(pYear >> 8), static_cast<uint8_t>(pYear), pMonth, pDay, 0xFF, 0, 0, 0, 0, 0x80, 0, 0xFF};
}

// A passive calendar of one season, one week and one day profile with two switches.
void FillPassive(T_ScriptCmd_SetCalendar& pCmd)
{
    T_MeterValue_Calendar& calendar = pCmd.CalendarPassive;
    calendar.Name = "NEW";
    calendar.AddSeason("S1", 2025, 4, 1, "W1");
    calendar.AddWeek("W1", 1, 1, 1, 1, 1, 2, 2);
    T_MeterValue_Calendar::T_Sutras& day = calendar.AddSutras(1);
    day.AddSwitch(7, 0, 1);
    day.AddSwitch(23, 30, 2);
    calendar.SetGood();
}

class MetPrCalendar : public ::testing::TestWithParam<E_Line> {
protected:
    T_MeterRig Rig;

    void Open()
    {
        ASSERT_TRUE(Rig.Open(false)) << Rig.Err.GetFrStr();
        Rig.Meter.ClearExchange();
    }
};

} // namespace

// Every part asked: one request of ten descriptors in the order active, passive, activation, special days.
// Only the special days asked: one descriptor.
TEST_P(MetPrCalendar, TheReadAsksEveryPartInOneRequest)
{
    TestMeter_AddCalendar(Rig.Meter);
    Rig.Start(GetParam());
    Rig.AsReader();
    Open();

    T_ScriptCmd_GetCalendar all;
    ASSERT_TRUE(Rig.Run(all)) << Rig.Err.GetFrStr();
    EXPECT_EQ(Rig.Meter.Exchange(), std::vector<std::string>{"GET-LIST 10"});
    EXPECT_EQ(Rig.Meter.ListGets().back(),
              (std::vector<std::string>{CalendarAttr(2), CalendarAttr(3), CalendarAttr(4), CalendarAttr(5),
                                        CalendarAttr(6), CalendarAttr(7), CalendarAttr(8), CalendarAttr(9),
                                        CalendarAttr(10), "11 " + C_SpecialDays + " 2"}));
    EXPECT_EQ(all.ResultSummary, C_ResSum_CompleteSuccess);
    EXPECT_EQ(all.CalendarActive.Name, "ACT");
    ASSERT_EQ(all.CalendarActive.Days.size(), 2u);
    EXPECT_EQ(all.CalendarActive.Days[0].Switchs.size(), 2u);
    EXPECT_EQ(all.CalendarPassive.Name, "PAS");
    ASSERT_EQ(all.CalendarPassive.Seasons.size(), 1u);
    EXPECT_EQ(all.CalendarPassive.Seasons[0].WeekName, "PAS-W1");
    EXPECT_EQ(all.CalendarPassive.Weeks[0].Days[6], 2);
    EXPECT_EQ(all.ActivationTime.Value.Year, 2025);
    ASSERT_EQ(all.SpecialDays.Items.size(), 1u);
    EXPECT_EQ(all.SpecialDays.Items[0].Date.Day, 8);
    EXPECT_EQ(all.SpecialDays.Items[0].DayID, 2);

    T_ScriptCmd_GetCalendar special;
    for (T_MeterValueBase* part : std::initializer_list<T_MeterValueBase*>{
             &special.CalendarActive, &special.CalendarPassive, &special.ActivationTime})
        part->ReadMode = 0;
    ASSERT_TRUE(Rig.Run(special)) << Rig.Err.GetFrStr();
    EXPECT_EQ(Rig.Meter.ListGets().back(), std::vector<std::string>{"11 " + C_SpecialDays + " 2"});
    EXPECT_TRUE(special.SpecialDays.IsGood());
    EXPECT_TRUE(special.CalendarActive.IsEmpty());
}

// A part the meter refuses stays in that part and the rest is read; a part that does not parse ends the read
// with the parse error, and the parts after it are not taken.
TEST_P(MetPrCalendar, ARefusalStaysInItsPartAMalformedPartEndsTheRead)
{
    TestMeter_AddCalendar(Rig.Meter);
    Rig.Meter.AddObject(20, C_Calendar, 7, T_AxdrWriter().Array(0).Bytes(), {{C_Configurator}, {}});
    Rig.Start(GetParam());
    Rig.AsReader();
    Open();
    T_ScriptCmd_GetCalendar refused;
    ASSERT_TRUE(Rig.Run(refused)) << Rig.Err.GetFrStr();
    EXPECT_EQ(refused.CalendarPassive.BadReason, C_ERC_DLMS_AccesDenied);
    EXPECT_TRUE(refused.CalendarActive.IsGood());
    EXPECT_TRUE(refused.SpecialDays.IsGood());
    EXPECT_EQ(refused.ResultSummary, C_ResSum_PartialSuccess);

    // Seasons of the active calendar as a structure instead of an array.
    Rig.Meter.AddObject(20, C_Calendar, 3, T_AxdrWriter().Structure(0).Bytes(), {{C_Reader}, {}});
    T_ScriptCmd_GetCalendar malformed;
    EXPECT_FALSE(Rig.Run(malformed));
    EXPECT_TRUE(Rig.Err.IsParse());
    EXPECT_EQ(Rig.Err.GetLastItem()->MesMain, L"Ошибка парсинга активного календаря (Аттр 3)");
    EXPECT_TRUE(malformed.CalendarActive.IsBad());
    EXPECT_TRUE(malformed.SpecialDays.IsEmpty());
    EXPECT_EQ(malformed.ResultSummary, C_ResSum_CompleteError);
}

// Everything asked: the passive name, seasons, weeks and day profiles, the activation time, the special days,
// then the activation, each in the form the meter keeps.
TEST_P(MetPrCalendar, TheWriteSendsEveryStepInOrder)
{
    TestMeter_AddCalendar(Rig.Meter);
    Rig.Start(GetParam());
    Rig.AsHlsAes();
    Open();
    T_ScriptCmd_SetCalendar cmd;
    FillPassive(cmd);
    TDateTime activation;
    activation.Year = 2025;
    activation.Month = 4;
    activation.Day = 1;
    activation.DayOfWeek = 0xFF;
    cmd.ActivationTime.SetGood(activation);
    cmd.SpecialDays.AddDay(9, 5, 2);
    cmd.SpecialDays.SetGood();
    cmd.ActivateCalendar = true;
    ASSERT_TRUE(Rig.Run(cmd)) << Rig.Err.GetFrStr();

    EXPECT_EQ(Rig.Meter.Exchange(),
              (std::vector<std::string>{CalendarOp("SET", 6), CalendarOp("SET", 7), CalendarOp("SET", 8),
                                        CalendarOp("SET", 9), CalendarOp("SET", 10), C_SetSpecialDays,
                                        CalendarOp("ACTION", 1)}));
    for (const T_ScriptCmdResult* result : {&cmd.SetRes_CalendarPassive, &cmd.SetRes_ActivationTime,
                                            &cmd.SetRes_SpecialDays, &cmd.SetRes_ActivateCalendar})
        EXPECT_EQ(result->Result, C_ResSum_CompleteSuccess);
    EXPECT_EQ(cmd.ResultSummary, C_ResSum_CompleteSuccess);

    EXPECT_EQ(Rig.Meter.Value(20, C_Calendar, 6), T_AxdrWriter().OctetString(TestAscii("NEW")).Bytes());
    T_AxdrWriter seasons;
    seasons.Array(1)
        .Structure(3)
        .OctetString(TestAscii("S1"))
        .OctetString(Midnight(2025, 4, 1))
        .OctetString(TestAscii("W1"));
    EXPECT_EQ(Rig.Meter.Value(20, C_Calendar, 7), seasons.Bytes());
    T_AxdrWriter weeks;
    weeks.Array(1).Structure(8).OctetString(TestAscii("W1"));
    for (const uint8_t day : {1, 1, 1, 1, 1, 2, 2})
        weeks.Unsigned(day);
    EXPECT_EQ(Rig.Meter.Value(20, C_Calendar, 8), weeks.Bytes());
    const TByteVector script{0, 0, 10, 0, 100, 255};
    T_AxdrWriter days;
    days.Array(1).Structure(2).Unsigned(1).Array(2);
    days.Structure(3).OctetString({7, 0, 0, 0}).OctetString(script).LongUnsigned(1);
    days.Structure(3).OctetString({23, 30, 0, 0}).OctetString(script).LongUnsigned(2);
    EXPECT_EQ(Rig.Meter.Value(20, C_Calendar, 9), days.Bytes());
    EXPECT_EQ(Rig.Meter.Value(20, C_Calendar, 10), T_AxdrWriter().OctetString(Midnight(2025, 4, 1)).Bytes());
    T_AxdrWriter special;
    special.Array(1).Structure(3).LongUnsigned(1).OctetString({0xFF, 0xFF, 5, 9, 0xFF}).Unsigned(2);
    EXPECT_EQ(Rig.Meter.Value(11, C_SpecialDays, 2), special.Bytes());
    EXPECT_EQ(Rig.Meter.Calls(20, C_Calendar, 1).size(), 1u);
}

// The meter refuses the seasons: the weeks and day profiles are not sent, the passive result says which
// attribute failed, the special days are still written, and the calendar not written whole gets no activation
// date: that step stays not started.
TEST_P(MetPrCalendar, ARefusedPassivePartStopsThePassiveWritesOnly)
{
    TestMeter_AddCalendar(Rig.Meter);
    Rig.Meter.AddObject(20, C_Calendar, 7, T_AxdrWriter().Array(0).Bytes(), {{C_DlmsAnyone}, {}});
    Rig.Start(GetParam());
    Rig.AsHlsAes();
    Open();
    T_ScriptCmd_SetCalendar cmd;
    FillPassive(cmd);
    cmd.ActivationTime.SetGood(TDateTime::Now());
    cmd.SpecialDays.AddDay(1, 1, 2);
    cmd.SpecialDays.SetGood();
    EXPECT_TRUE(Rig.Run(cmd));

    EXPECT_EQ(Rig.Meter.Exchange(),
              (std::vector<std::string>{CalendarOp("SET", 6), CalendarOp("SET", 7), C_SetSpecialDays}));
    const TError& passive = cmd.SetRes_CalendarPassive.Error;
    EXPECT_EQ(cmd.SetRes_CalendarPassive.Result, C_ResSum_CompleteError);
    ASSERT_TRUE(passive.IsDevError());
    EXPECT_EQ(passive.GetLastCtxCode(), C_DLMS_DARes_RWDenied);
    EXPECT_EQ(passive.GetLastItem()->MesDetails, L"Пассивный календарь: не записан атрибут 7 (сезонные профили)");
    EXPECT_EQ(cmd.PassiveStoppedAt, 7);
    EXPECT_EQ(cmd.SetRes_ActivationTime.Result, C_ResSum_NotStarted);
    EXPECT_EQ(cmd.SetRes_SpecialDays.Result, C_ResSum_CompleteSuccess);
    EXPECT_EQ(cmd.SetRes_ActivateCalendar.Result, C_ResSum_NotNeeded);
    EXPECT_EQ(cmd.ResultSummary, C_ResSum_PartialSuccess);
}

// The week profiles refused in a write that also activates at once: the day profiles and the activation are
// never sent, while the reset of the activation time and the special days still go. A later write whose
// passive calendar is written whole activates again.
TEST_P(MetPrCalendar, APassiveCalendarNotWrittenWholeIsNotActivated)
{
    TestMeter_AddCalendar(Rig.Meter);
    const TByteVector weeks = Rig.Meter.Value(20, C_Calendar, 8);
    Rig.Meter.AddObject(20, C_Calendar, 8, weeks, {{C_DlmsAnyone}, {}});
    Rig.Start(GetParam());
    Rig.AsHlsAes();
    Open();
    T_ScriptCmd_SetCalendar cmd;
    FillPassive(cmd);
    cmd.ActivationTime.WriteMode = T_ScriptCmd_SetCalendar::C_WriteMode_ResetActivation;
    cmd.SpecialDays.AddDay(1, 1, 2);
    cmd.SpecialDays.SetGood();
    cmd.ActivateCalendar = true;
    EXPECT_TRUE(Rig.Run(cmd));
    EXPECT_EQ(Rig.Meter.Exchange(), (std::vector<std::string>{CalendarOp("SET", 6), CalendarOp("SET", 7),
                                                              CalendarOp("SET", 8), CalendarOp("SET", 10),
                                                              C_SetSpecialDays}));
    EXPECT_EQ(cmd.PassiveStoppedAt, 8);
    EXPECT_EQ(cmd.SetRes_CalendarPassive.Result, C_ResSum_CompleteError);
    EXPECT_EQ(cmd.SetRes_ActivationTime.Result, C_ResSum_CompleteSuccess);
    EXPECT_EQ(cmd.SetRes_SpecialDays.Result, C_ResSum_CompleteSuccess);
    EXPECT_EQ(cmd.SetRes_ActivateCalendar.Result, C_ResSum_NotStarted);
    EXPECT_TRUE(Rig.Meter.Calls(20, C_Calendar, 1).empty());
    EXPECT_EQ(Rig.Meter.Value(20, C_Calendar, 8), weeks);

    Rig.Meter.AddObject(20, C_Calendar, 8, weeks, {{C_DlmsAnyone}, {C_DlmsAnyone}});
    Rig.Meter.ClearExchange();
    T_ScriptCmd_SetCalendar whole;
    FillPassive(whole);
    whole.ActivateCalendar = true;
    EXPECT_TRUE(Rig.Run(whole)) << Rig.Err.GetFrStr();
    EXPECT_EQ(whole.PassiveStoppedAt, 0);
    EXPECT_EQ(whole.SetRes_ActivateCalendar.Result, C_ResSum_CompleteSuccess);
    EXPECT_EQ(Rig.Meter.Calls(20, C_Calendar, 1).size(), 1u);
}

// Write mode 2 clears the activation whatever the value holds: every field "not specified".
TEST_P(MetPrCalendar, ActivationModeTwoSendsNothingSpecified)
{
    TestMeter_AddCalendar(Rig.Meter);
    Rig.Start(GetParam());
    Rig.AsHlsAes();
    Open();
    T_ScriptCmd_SetCalendar cmd;
    cmd.ActivationTime.WriteMode = T_ScriptCmd_SetCalendar::C_WriteMode_ResetActivation;
    ASSERT_TRUE(Rig.Run(cmd)) << Rig.Err.GetFrStr();
    EXPECT_EQ(Rig.Meter.Exchange(), std::vector<std::string>{CalendarOp("SET", 10)});
    const TByteVector unspecified{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x80, 0x00, 0xFF};
    EXPECT_EQ(Rig.Meter.Value(20, C_Calendar, 10), T_AxdrWriter().OctetString(unspecified).Bytes());
    EXPECT_EQ(cmd.SetRes_ActivationTime.Result, C_ResSum_CompleteSuccess);
    EXPECT_EQ(cmd.SetRes_CalendarPassive.Result, C_ResSum_NotNeeded);
}

// A cancel during the first step: nothing more is sent and the later steps stay not started.
TEST_P(MetPrCalendar, ACancelLeavesTheLaterStepsNotStarted)
{
    TestMeter_AddCalendar(Rig.Meter);
    Rig.Start(GetParam());
    Rig.AsHlsAes();
    Open();
    T_ScriptCmd_SetCalendar cmd;
    FillPassive(cmd);
    cmd.SpecialDays.SetGood();
    cmd.ActivateCalendar = true;
    Rig.CancelWhen = [] { return true; };
    EXPECT_FALSE(Rig.Run(cmd));
    EXPECT_TRUE(Rig.Err.IsCancel());
    EXPECT_TRUE(cmd.SetRes_CalendarPassive.Error.IsCancel());
    EXPECT_EQ(cmd.SetRes_SpecialDays.Result, C_ResSum_NotStarted);
    EXPECT_EQ(cmd.SetRes_ActivateCalendar.Result, C_ResSum_NotStarted);
    EXPECT_LE(Rig.Meter.Exchange().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Lines, MetPrCalendar, ::testing::Values(E_Line::Pty, E_Line::Tcp), LineParamName);
