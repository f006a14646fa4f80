// The clock, status and relay commands run through the wrapper against the test meter on both lines.

#include <gtest/gtest.h>

#include "metpr_test_util.h"
#include "script/zr_scmd_clock.h"
#include "script/zr_scmd_limiter.h"

using namespace metpr_test;

namespace {

// The clock and relay logical names, used to build the expected exchange lines and to look up
// meter values.
const std::string C_Clock = "0.0.1.0.0.255";
const std::string C_Relay = "0.0.96.3.10.255";

// Builds an exchange line from the operation, class 8, the clock's name and an attribute or method
// number; ClockOp("SET", 3) gives "SET 8 0.0.1.0.0.255 3".
std::string ClockOp(const char* pOp, int pNumber)
{
    return std::string(pOp) + " 8 " + C_Clock + " " + std::to_string(pNumber);
}

// The same for class 70 and the relay object; RelayOp("ACTION", 1) gives "ACTION 70
// 0.0.96.3.10.255 1".
std::string RelayOp(const char* pOp, int pNumber)
{
    return std::string(pOp) + " 70 " + C_Relay + " " + std::to_string(pNumber);
}

// Decodes an encoded octet string holding a 12-byte date-time.
TDateTime DateTimeOf(const TByteVector& pOctetString)
{
    TSmartBuffer bytes(pOctetString);
    // Index 2 skips the octet string's type and length bytes, so decoding starts on the date-time
    // itself. A failed decode fails the expectation and returns an unset TDateTime.
    bytes.SetIndex(2);
    TDateTime result;
    EXPECT_TRUE(bytes.DLMS_GetDateTime(result, 12));
    return result;
}

class MetPrCommands : public ::testing::TestWithParam<E_Line> {
protected:
    T_MeterRig Rig;

    // Opened (without the start information unless asked) with the meter's exchange record emptied.
    void Open(bool pStartInfo = false)
    {
        ASSERT_TRUE(Rig.Open(pStartInfo)) << Rig.Err.GetFrStr();
        Rig.Meter.ClearExchange();
    }
};

} // namespace

// ================= clock =================

// A public client may read the time alone: one Get, everything else access denied.
TEST_P(MetPrCommands, ThePublicClientReadsTheTimeAlone)
{
    // No client is chosen with an As call, so the rig opens as the public client.
    TestMeter_AddClock(Rig.Meter);
    Rig.Start(GetParam());
    Open();
    T_ScriptCmd_GetClock cmd;
    ASSERT_TRUE(Rig.Run(cmd)) << Rig.Err.GetFrStr();
    EXPECT_EQ(Rig.Meter.Exchange(), std::vector<std::string>{ClockOp("GET", 2)});
    EXPECT_EQ(cmd.ResultSummary, C_ResSum_CompleteSuccess);
    ASSERT_TRUE(cmd.MeterClock.IsGood());
    EXPECT_EQ(cmd.MeterClock.Value.Hours, 12);
    // Every clock field other than the time reports AccessDenied rather than staying unread.
    for (const T_MeterValueBase* field :
         std::initializer_list<const T_MeterValueBase*>{&cmd.UTC, &cmd.Status, &cmd.DST_Begin, &cmd.DST_End,
                                                        &cmd.DST_Deviation, &cmd.DST_Enabled, &cmd.ClockBase,
                                                        &cmd.St_ValueInvalid, &cmd.St_DayLightSaved})
        EXPECT_EQ(field->GetStatus(), C_MVS_AccessDenied);
    // The test meter's clock stands in 2024: far behind the computer's.
    ASSERT_TRUE(cmd.DeltaSystem.IsGood());
    EXPECT_LT(cmd.DeltaSystem.Value, 0);
}

// A clock with a wildcard or an impossible value from the year to the second gives no difference from the
// computer's clock, as a clock not read (month 13 and hour 24 the decoder refuses already; the 30th of
// February it takes); hundredths, weekday, deviation and status left open still give one.
TEST_P(MetPrCommands, AnIndefiniteClockGivesNoDifference)
{
    // Each case holds a name for the trace, the twelve date-time bytes, and whether DeltaSystem
    // must come out good.
    struct Case {
        const char* name;
        TByteVector time;
        bool definite;
    };
    const Case cases[] = {
        {"every field open", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x80, 0x00, 0xFF}, false},
        {"the year open", {0xFF, 0xFF, 0x05, 0x14, 0x01, 0x0C, 0x1E, 0x0F, 0x00, 0xFF, 0x4C, 0x00}, false},
        {"the day open", {0x07, 0xE8, 0x05, 0xFF, 0x01, 0x0C, 0x1E, 0x0F, 0x00, 0xFF, 0x4C, 0x00}, false},
        {"the hour open", {0x07, 0xE8, 0x05, 0x14, 0x01, 0xFF, 0x1E, 0x0F, 0x00, 0xFF, 0x4C, 0x00}, false},
        {"the minute open", {0x07, 0xE8, 0x05, 0x14, 0x01, 0x0C, 0xFF, 0x0F, 0x00, 0xFF, 0x4C, 0x00}, false},
        {"the second open", {0x07, 0xE8, 0x05, 0x14, 0x01, 0x0C, 0x1E, 0xFF, 0x00, 0xFF, 0x4C, 0x00}, false},
        {"month 13", {0x07, 0xE8, 0x0D, 0x14, 0xFF, 0x0C, 0x1E, 0x0F, 0x00, 0xFF, 0x4C, 0x00}, false},
        {"the 30th of February", {0x07, 0xE8, 0x02, 0x1E, 0xFF, 0x0C, 0x1E, 0x0F, 0x00, 0xFF, 0x4C, 0x00}, false},
        {"hour 24", {0x07, 0xE8, 0x05, 0x14, 0x01, 0x18, 0x00, 0x00, 0x00, 0xFF, 0x4C, 0x00}, false},
        {"the rest open", {0x07, 0xE8, 0x05, 0x14, 0xFF, 0x0C, 0x1E, 0x0F, 0xFF, 0x80, 0x00, 0xFF}, true},
        {"a plain clock", {0x07, 0xE8, 0x05, 0x14, 0x01, 0x0C, 0x1E, 0x0F, 0x00, 0xFF, 0x4C, 0x00}, true},
    };
    TestMeter_AddClock(Rig.Meter);
    Rig.Start(GetParam());
    // A reader is used because, as the previous test shows, the public client may read only the
    // time.
    Rig.AsReader();
    Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Adding attribute 2 again replaces the clock value before each case, so every case reads
        // its own bytes over the same open association.
        Rig.Meter.AddObject(8, "0.0.1.0.0.255", 2, T_AxdrWriter().OctetString(c.time).Bytes());
        T_ScriptCmd_GetClock cmd;
        ASSERT_TRUE(Rig.Run(cmd)) << Rig.Err.GetFrStr();
        EXPECT_EQ(cmd.DeltaSystem.IsGood(), c.definite);
        // An indefinite clock leaves the difference in NULL status, the same as a clock that was
        // never read, not in a bad state.
        if (!c.definite) {
            EXPECT_EQ(cmd.DeltaSystem.GetStatus(), C_MVS_NULL);
        }
    }
}

// A reader gets all eight attributes in one request; the status 0x81 shows as its flags.
TEST_P(MetPrCommands, AReaderReadsTheWholeClockInOneRequest)
{
    TestMeter_AddClock(Rig.Meter);
    Rig.Start(GetParam());
    Rig.AsReader();
    Open();
    T_ScriptCmd_GetClock cmd;
    ASSERT_TRUE(Rig.Run(cmd)) << Rig.Err.GetFrStr();
    // A reader's whole clock read is a single "GET-LIST 8" entry.
    EXPECT_EQ(Rig.Meter.Exchange(), std::vector<std::string>{"GET-LIST 8"});
    EXPECT_EQ(cmd.ResultSummary, C_ResSum_CompleteSuccess);
    EXPECT_EQ(cmd.UTC.Value, 180);
    EXPECT_EQ(cmd.Status.Value, 0x81u);
    EXPECT_EQ(cmd.DST_Begin.Value.Month, 3);
    EXPECT_EQ(cmd.DST_End.Value.Month, 10);
    EXPECT_EQ(cmd.DST_Deviation.Value, 60);
    EXPECT_TRUE(cmd.DST_Enabled.IsGood());
    EXPECT_FALSE(cmd.DST_Enabled.Value);
    EXPECT_EQ(cmd.ClockBase.Value, 1);
    // 0x81 has two bits set, and exactly two flags are expected true: value invalid and daylight
    // saving.
    const std::pair<const T_MeterValue_Bool*, bool> flags[] = {
        {&cmd.St_ValueInvalid, true}, {&cmd.St_ValueNotGuaranteed, false}, {&cmd.St_DifferentBase, false},
        {&cmd.St_Invalid, false},     {&cmd.St_DayLightSaved, true},
    };
    for (const auto& [flag, set] : flags) {
        ASSERT_TRUE(flag->IsGood());
        EXPECT_EQ(flag->Value, set);
    }

    // The status refused to this client: the flags share its status, the other attributes are still read.
    Rig.Meter.AddObject(8, C_Clock, 4, T_AxdrWriter().Unsigned(0x81).Bytes(), {{C_Configurator}, {}});
    ASSERT_TRUE(Rig.Run(cmd)) << Rig.Err.GetFrStr();
    // The status flags take on the status word's bad state and access-denied reason, while UTC,
    // read in the same request, stays good.
    EXPECT_EQ(cmd.Status.BadReason, C_ERC_DLMS_AccesDenied);
    EXPECT_EQ(cmd.St_DayLightSaved.GetStatus(), C_MVS_Bad);
    EXPECT_EQ(cmd.St_DayLightSaved.BadReason, C_ERC_DLMS_AccesDenied);
    EXPECT_TRUE(cmd.UTC.IsGood());
}

// The configurator's write walks the asked items in order; the meter refuses the time zone, which is kept in
// its own error while the walk goes on. Allowed, the zone -180 travels as long-unsigned 65356.
TEST_P(MetPrCommands, ASetWalkReportsARefusedItemAndGoesOn)
{
    TestMeter_AddClock(Rig.Meter);
    // Attribute 3 can be read by anyone but has an empty second access list, so the meter refuses
    // the zone write below.
    Rig.Meter.AddObject(8, C_Clock, 3, T_AxdrWriter().Long(180).Bytes(), {{C_DlmsAnyone}, {}});
    Rig.Start(GetParam());
    Rig.AsHlsAes();
    Open();
    T_ScriptCmd_SetClock cmd;
    // C_SystemWithShift sends the computer's time moved by TimeShift_Min, here 60 minutes.
    cmd.SetDateTimeMode = T_ScriptCmd_SetClock::C_SystemWithShift;
    cmd.TimeShift_Min = 60;
    cmd.UTC.SetGood(-180);
    // DST begin starts from the test clock's default value with only the day changed to 30, so
    // that attribute 5 can be checked by its day.
    TDateTime begin = DateTimeOf(T_AxdrWriter().OctetString(S_TestClock().DstBegin).Bytes());
    begin.Day = 30;
    cmd.DST_Begin.SetGood(begin);
    cmd.DST_Deviation.SetGood(30);
    cmd.DST_Enabled.SetGood(true);
    cmd.TimeCorr.SetGood(-25);
    ASSERT_TRUE(Rig.Run(cmd)) << Rig.Err.GetFrStr();
    EXPECT_FALSE(Rig.Err.IsError());
    // The walk order is time, zone, DST begin, deviation, enabled, and then the time correction
    // action. The refused zone is still sent. No attribute 6 is written because DST end was never
    // given.
    EXPECT_EQ(Rig.Meter.Exchange(), (std::vector<std::string>{ClockOp("SET", 2), ClockOp("SET", 3), ClockOp("SET", 5),
                                                              ClockOp("SET", 7), ClockOp("SET", 8),
                                                              ClockOp("ACTION", 6)}));
    EXPECT_EQ(cmd.ResultSummary, C_ResSum_PartialSuccess);
    // Only the zone's own error is set, carrying the meter's read-write-denied result; all the
    // other items stay free of errors.
    EXPECT_TRUE(cmd.Error_UTC.IsDevError());
    EXPECT_EQ(cmd.Error_UTC.GetLastCtxCode(), C_DLMS_DARes_RWDenied);
    for (const TError* error : {&cmd.Error_Clock, &cmd.Error_DST_Begin, &cmd.Error_DST_Deviation,
                                &cmd.Error_DST_Enabled, &cmd.Error_TimeCorrection, &cmd.Error_DST_End})
        EXPECT_FALSE(error->IsError());
    // The written time must lie within 10000 ms of now plus 60 minutes, which allows for the run's
    // own duration.
    TDateTime expected = TDateTime::Now();
    expected.IncMinutes(60);
    EXPECT_LT(DateTimeOf(Rig.Meter.Value(8, C_Clock, 2)).MillisecondsBeetween(expected, false), 10000);
    EXPECT_EQ(DateTimeOf(Rig.Meter.Value(8, C_Clock, 5)).Day, 30);
    EXPECT_EQ(Rig.Meter.Value(8, C_Clock, 7), T_AxdrWriter().Integer(30).Bytes());
    // A-XDR takes any byte but 0 for true.
    const TByteVector enabled = Rig.Meter.Value(8, C_Clock, 8);
    ASSERT_EQ(enabled.size(), 2u);
    EXPECT_EQ(enabled[0], ZRC_XDRT_Bool);
    EXPECT_NE(enabled[1], 0);
    // The time correction of -25 travels as the argument of method 6, encoded as a long.
    EXPECT_EQ(Rig.Meter.Calls(8, C_Clock, 6), std::vector<TByteVector>{T_AxdrWriter().Long(-25).Bytes()});

    // The second access list now names the configurator, so the same zone write goes through.
    Rig.Meter.AddObject(8, C_Clock, 3, T_AxdrWriter().Long(180).Bytes(), {{C_DlmsAnyone}, {C_Configurator}});
    Rig.Meter.ClearExchange();
    T_ScriptCmd_SetClock zone;
    zone.UTC.SetGood(-180);
    ASSERT_TRUE(Rig.Run(zone)) << Rig.Err.GetFrStr();
    EXPECT_EQ(zone.ResultSummary, C_ResSum_CompleteSuccess);
    EXPECT_EQ(Rig.Meter.Exchange(), std::vector<std::string>{ClockOp("SET", 3)});
    // -180 taken as 16 bits unsigned is 65536 - 180 = 65356.
    EXPECT_EQ(Rig.Meter.Value(8, C_Clock, 3), T_AxdrWriter().LongUnsigned(65356).Bytes());
}

// Items the program itself cannot send fail alone: a specified time without a value, a shift beyond a long.
TEST_P(MetPrCommands, ItemsWithoutASendableValueFailAlone)
{
    TestMeter_AddClock(Rig.Meter);
    Rig.Start(GetParam());
    Rig.AsHlsAes();
    Open();
    T_ScriptCmd_SetClock cmd;
    // C_Specified with no date-time value set means the clock item cannot be sent. 40000 is beyond
    // a long's upper limit of 32767, so the time correction cannot be sent either.
    cmd.SetDateTimeMode = T_ScriptCmd_SetClock::C_Specified;
    cmd.TimeCorr.SetGood(40000);
    cmd.DST_Enabled.SetGood(true);
    ASSERT_TRUE(Rig.Run(cmd)) << Rig.Err.GetFrStr();
    // Only DST enabled, the one sendable item, reaches the meter, and the run as a whole still
    // succeeds.
    EXPECT_EQ(Rig.Meter.Exchange(), std::vector<std::string>{ClockOp("SET", 8)});
    EXPECT_EQ(cmd.Error_Clock.GetLastItem()->MesMain, L"Не указано значение даты и времени");
    EXPECT_EQ(cmd.Error_TimeCorrection.GetLastCode(), C_ERC_InvalidData);
    EXPECT_EQ(cmd.ResultSummary, C_ResSum_PartialSuccess);
}

// Only the configurator sets the clock: for any other client nothing is sent, the command fails alone and
// the script goes on.
TEST_P(MetPrCommands, OnlyTheConfiguratorSetsTheClock)
{
    TestMeter_AddClock(Rig.Meter);
    Rig.Start(GetParam());
    Rig.AsReader();
    Open();
    T_ScriptCmd_SetClock cmd;
    cmd.SetDateTimeMode = T_ScriptCmd_SetClock::C_SystemWithShift;
    cmd.UTC.SetGood(180);
    // Run succeeds and Err stays clean, so a script would go on. The refusal lives only in the
    // command's own result, with an object-state error.
    EXPECT_TRUE(Rig.Run(cmd));
    EXPECT_FALSE(Rig.Err.IsError());
    EXPECT_FALSE(cmd.Result);
    EXPECT_EQ(cmd.ResultSummary, C_ResSum_CompleteError);
    EXPECT_EQ(cmd.ResultError.GetLastCode(), C_ERC_ObjectState);
    EXPECT_EQ(cmd.ResultError.GetLastItem()->MesMain,
              L"Выполнять команду SetClock можно только в режиме конфигуратора");
    EXPECT_TRUE(Rig.Meter.Exchange().empty());
}

// A stop asked during the first item ends the walk: the later items are counted but never sent.
TEST_P(MetPrCommands, ACancelStopsTheSetWalk)
{
    TestMeter_AddClock(Rig.Meter);
    Rig.Start(GetParam());
    Rig.AsHlsAes();
    Open();
    T_ScriptCmd_SetClock cmd;
    cmd.SetDateTimeMode = T_ScriptCmd_SetClock::C_SystemWithShift;
    cmd.UTC.SetGood(180);
    cmd.DST_Enabled.SetGood(true);
    // CancelWhen answers true at its first check, so the cancel lands during the clock item.
    Rig.CancelWhen = [] { return true; };
    EXPECT_FALSE(Rig.Run(cmd));
    EXPECT_TRUE(Rig.Err.IsCancel());
    EXPECT_TRUE(cmd.Error_Clock.IsCancel());
    // The zone item was never attempted, so its error stays empty while the clock item records the
    // cancel.
    EXPECT_FALSE(cmd.Error_UTC.IsError());
    EXPECT_FALSE(cmd.Result);
    EXPECT_EQ(cmd.ResultSummary, C_ResSum_CompleteError);
    const std::vector<std::string> exchange = Rig.Meter.Exchange();
    // At most one request, because the first item may or may not reach the meter before the cancel
    // is seen.
    EXPECT_LE(exchange.size(), 1u);
}

// ================= status =================

TEST_P(MetPrCommands, TheStatusWordWithThePhaseSequence)
{
    struct S_Case {
        const char* Name;
        std::string LDN;
        std::string Spodes;
        std::optional<uint8_t> PhaseSequence;
        std::vector<std::string> Exchange;
        bool AbnormalPresent;
        bool SequencePresent;
        const wchar_t* Sequence; // null: not read
    };
    // The status word read, with which every case's expected exchange begins.
    const std::string status = "GET 1 0.0.96.5.0.255 2";
    // The cases vary the LDN, the SPODES version and whether a phase sequence object exists.
    // Exchange lists the exact requests; a null Sequence means the field must not be read.
    const std::vector<S_Case> cases = {
        {"three-phase with the object", "ZRCOVRA3010044123456", "3.1", 1, {status, "GET 1 0.0.96.5.132.255 2"},
         false, true, L"Прямое (1)"},
        {"three-phase of SPODES 2", "ZRCOVRA3010044123456", "2.3", std::nullopt, {status}, true, true, nullptr},
        {"one-phase", "ZRCOVRA1010044123456", "3.1", std::nullopt, {status}, false, false, nullptr},
    };
    for (const S_Case& c : cases) {
        SCOPED_TRACE(c.Name);
        T_MeterRig rig;
        S_TestIdentity identity;
        identity.LDN = Ascii(c.LDN);
        identity.SpodesVersion = c.Spodes;
        TestMeter_AddIdentity(rig.Meter, identity);
        // c.PhaseSequence decides whether the meter has the phase sequence object; std::nullopt
        // leaves it out.
        TestMeter_AddStatus(rig.Meter, {5, 27}, c.PhaseSequence);
        rig.Start(GetParam());
        rig.AsReader();
        ASSERT_TRUE(rig.Open()) << rig.Err.GetFrStr();
        rig.Meter.ClearExchange();

        T_ScriptCmd_GetStatus cmd;
        ASSERT_TRUE(rig.Run(cmd)) << rig.Err.GetFrStr();
        EXPECT_EQ(rig.Meter.Exchange(), c.Exchange);
        ASSERT_TRUE(cmd.Status.IsGood());
        EXPECT_TRUE(cmd.Status.BodyIsOpen.Value);
        EXPECT_FALSE(cmd.Status.VoltageUnderLimit.Value);
        EXPECT_FALSE(cmd.Status.LoadConnected.Value);
        // AbnormalPhases is present only in the SPODES 2.3 case, and it is then expected true.
        EXPECT_EQ(cmd.Status.AbnormalPhases.AccessMode_Present, c.AbnormalPresent);
        if (c.AbnormalPresent) {
            EXPECT_TRUE(cmd.Status.AbnormalPhases.Value);
        }
        const T_MeterValue_SIntWithDict& sequence = cmd.Status.PhaseSequenceFld;
        EXPECT_EQ(sequence.AccessMode_Present, c.SequencePresent);
        if (c.Sequence != nullptr) {
            EXPECT_EQ(sequence.GetFrStr_Value(false), c.Sequence);
        } else {
            EXPECT_FALSE(sequence.IsGood());
            EXPECT_EQ(sequence.ObjectName_Full, L"Чередование фаз");
        }
        EXPECT_EQ(cmd.ResultSummary, C_ResSum_CompleteSuccess);
    }
}

TEST_P(MetPrCommands, ThePublicClientGetsNoStatus)
{
    // The public client is refused the status command before anything is sent.
    TestMeter_AddStatus(Rig.Meter, {});
    Rig.Start(GetParam());
    Open();
    T_ScriptCmd_GetStatus cmd;
    EXPECT_FALSE(Rig.Run(cmd));
    EXPECT_EQ(cmd.ResultSummary, C_ResSum_CompleteError);
    EXPECT_EQ(cmd.ResultError.GetLastItem()->MesMain,
              L"Эта команда работает только в режиме клиента 'Считыватель' или 'Конфигуратор'");
    EXPECT_TRUE(Rig.Meter.Exchange().empty());
}

// ================= relay =================

// A reader disconnects the load; after the pause (0 here) the relay is read again and shows it.
TEST_P(MetPrCommands, ARelayDisconnectIsFollowedByARead)
{
    TestMeter_AddDisconnectControl(Rig.Meter);
    Rig.Start(GetParam());
    Rig.AsReader();
    Open();
    T_ScriptCmd_GetRelay read;
    ASSERT_TRUE(Rig.Run(read)) << Rig.Err.GetFrStr();
    EXPECT_TRUE(read.RelayData.OutputState.Value);
    EXPECT_EQ(read.RelayData.ControlState.Value, 1u);
    EXPECT_EQ(read.RelayData.ControlMode.Value, 4u);

    Rig.Meter.ClearExchange();
    T_ScriptCmd_SetRelay cmd;
    // DelayReload 0 makes the re-read follow the action at once.
    cmd.RelayData.ExecMethod = T_MeterValue_Relay::C_Method_1_Disconnect;
    cmd.RelayData.DelayReload = 0;
    ASSERT_TRUE(Rig.Run(cmd)) << Rig.Err.GetFrStr();
    // The disconnect is method 1, followed by reads of attributes 2, 3 and 4. ControlMode was not
    // given, so its write is NotNeeded.
    EXPECT_EQ(Rig.Meter.Exchange(), (std::vector<std::string>{RelayOp("ACTION", 1), RelayOp("GET", 2),
                                                              RelayOp("GET", 3), RelayOp("GET", 4)}));
    EXPECT_EQ(cmd.ResultWrite_ControlMode.Result, C_ResSum_NotNeeded);
    EXPECT_EQ(cmd.ResultWrite_ExecuteMethod.Result, C_ResSum_CompleteSuccess);
    ASSERT_TRUE(cmd.RelayData.OutputState.IsGood());
    EXPECT_FALSE(cmd.RelayData.OutputState.Value);
    EXPECT_EQ(cmd.RelayData.ControlState.Value, 0u);
    EXPECT_EQ(cmd.ResultSummary, C_ResSum_CompleteSuccess);

    // Without the re-read only the method goes.
    Rig.Meter.ClearExchange();
    T_ScriptCmd_SetRelay quick;
    quick.RelayData.ExecMethod = T_MeterValue_Relay::C_Method_2_Reconnect;
    // With ReloadAfterExecute off, only the reconnect action goes out. The meter's output state
    // shows that it took effect.
    quick.RelayData.ReloadAfterExecute = false;
    ASSERT_TRUE(Rig.Run(quick)) << Rig.Err.GetFrStr();
    EXPECT_EQ(Rig.Meter.Exchange(), std::vector<std::string>{RelayOp("ACTION", 2)});
    EXPECT_EQ(Rig.Meter.Value(70, C_Relay, 2), T_AxdrWriter().Boolean(true).Bytes());
}

// The control mode goes only when given and marked; a refused one stops the switching.
TEST_P(MetPrCommands, TheRelayControlModeIsWrittenOnlyWhenMarked)
{
    TestMeter_AddDisconnectControl(Rig.Meter);
    Rig.Start(GetParam());
    Rig.AsHlsAes();
    Open();
    T_ScriptCmd_SetRelay cmd;
    // Only ControlMode is given and no ExecMethod, so the exchange is the single write of
    // attribute 4.
    cmd.RelayData.ControlMode.SetGood(2);
    ASSERT_TRUE(Rig.Run(cmd)) << Rig.Err.GetFrStr();
    EXPECT_EQ(Rig.Meter.Exchange(), std::vector<std::string>{RelayOp("SET", 4)});
    EXPECT_EQ(cmd.ResultWrite_ControlMode.Result, C_ResSum_CompleteSuccess);
    EXPECT_EQ(Rig.Meter.Value(70, C_Relay, 4), T_AxdrWriter().Enum(2).Bytes());

    // Given but not marked, or marked but empty: nothing goes.
    Rig.Meter.ClearExchange();
    T_ScriptCmd_SetRelay unmarked;
    unmarked.RelayData.ControlMode.SetGood(3);
    // WriteMode 0 keeps a given value from being written. The empty command below has nothing to
    // send at all.
    unmarked.RelayData.ControlMode.WriteMode = 0;
    ASSERT_TRUE(Rig.Run(unmarked)) << Rig.Err.GetFrStr();
    T_ScriptCmd_SetRelay empty;
    ASSERT_TRUE(Rig.Run(empty)) << Rig.Err.GetFrStr();
    EXPECT_TRUE(Rig.Meter.Exchange().empty());
    EXPECT_EQ(unmarked.ResultWrite_ControlMode.Result, C_ResSum_NotNeeded);

    // A reader may switch but not set the mode: the refusal is kept and nothing is switched.
    ASSERT_TRUE(Rig.Close()) << Rig.Err.GetFrStr();
    Rig.AsReader();
    Open();
    T_ScriptCmd_SetRelay refused;
    refused.RelayData.ControlMode.SetGood(1);
    refused.RelayData.ExecMethod = T_MeterValue_Relay::C_Method_1_Disconnect;
    // The refused mode write fails the run with a device error. The switching action after it is
    // never sent and stays NotNeeded.
    EXPECT_FALSE(Rig.Run(refused));
    EXPECT_TRUE(Rig.Err.IsDevError());
    EXPECT_EQ(refused.ResultWrite_ControlMode.Result, C_ResSum_CompleteError);
    EXPECT_EQ(refused.ResultWrite_ExecuteMethod.Result, C_ResSum_NotNeeded);
    EXPECT_EQ(Rig.Meter.Exchange(), std::vector<std::string>{RelayOp("SET", 4)});
}

// The pause before the re-read gives way to a cancel at once: nothing is read afterwards.
TEST_P(MetPrCommands, ACancelCutsTheRelayPauseShort)
{
    TestMeter_AddDisconnectControl(Rig.Meter);
    Rig.Start(GetParam());
    Rig.AsReader();
    Open();
    T_ScriptCmd_SetRelay cmd;
    cmd.RelayData.ExecMethod = T_MeterValue_Relay::C_Method_1_Disconnect;
    // A 60000 pause would hold up the test if the cancel did not cut it short.
    cmd.RelayData.DelayReload = 60000;
    // The cancel fires only once the action has succeeded, so it can only land in the pause before
    // the re-read.
    Rig.CancelWhen = [&cmd] { return cmd.ResultWrite_ExecuteMethod.Result == C_ResSum_CompleteSuccess; };
    EXPECT_FALSE(Rig.Run(cmd));
    EXPECT_TRUE(Rig.Err.IsCancel());
    // Only the action reached the meter; no read follows the cancel.
    EXPECT_EQ(Rig.Meter.Exchange(), std::vector<std::string>{RelayOp("ACTION", 1)});
    EXPECT_EQ(cmd.ResultWrite_ExecuteMethod.Result, C_ResSum_CompleteSuccess);
}

// Each MetPrCommands test runs once over the Pty line and once over the Tcp line.
INSTANTIATE_TEST_SUITE_P(Lines, MetPrCommands, ::testing::Values(E_Line::Pty, E_Line::Tcp), LineParamName);
