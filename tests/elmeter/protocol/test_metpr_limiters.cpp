// The limiters and power-quality thresholds read and write against the test meter on both lines.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "metpr_test_util.h"
#include "script/zr_scmd_limiter.h"

using namespace metpr_test;

namespace {

// Each OBIS string here is written to the test meter and also matched against its recorded
// exchange, so it must keep the meter's dotted text form.
const std::string C_Limiter = "0.0.17.0.0.255";
const std::string C_SecondLimiter = "0.0.17.0.1.255";
const std::string C_VoltageLow = "1.0.12.31.0.255";
const std::string C_VoltageHigh = "1.0.12.35.0.255";
// Six-byte script name that the actions test writes as the relay-off action's script.
const TByteVector C_RelayOff{0, 0, 10, 0, 106, 255};

// Builds one line of the meter's exchange record for interface class 71; for example,
// LimiterOp("GET", C_Limiter, 3) gives "GET 71 0.0.17.0.0.255 3", the same form as the class-3
// lines "GET 3 1.0.1.7.0.255 2".
std::string LimiterOp(const char* pOp, const std::string& pObis, int pAttribute)
{
    return std::string(pOp) + " 71 " + pObis + " " + std::to_string(pAttribute);
}

// A limiter whose threshold (attribute 3 of its own object) is asked to be written.
T_MeterValue_Limiter ThresholdLimiter(const std::string& pObis, double pValue, int8_t pScaler, E_XDRTag pTag)
{
    T_MeterValue_Limiter limiter;
    limiter.SourceCosemObject.ClassID = C_ICID_Limiter;
    limiter.SourceCosemObject.Obis = TObis(Korvel::System::Str_ConvertToString(pObis));
    limiter.Type = T_MeterValue_Limiter::C_LimType_Over;
    // Attribute 3 of the limiter itself, which is the active threshold in the DLMS/COSEM limiter
    // class; it is readable and writable so that the set command may send it.
    limiter.Thresold.SourceCosemObject.Set(limiter.SourceCosemObject.Obis, C_ICID_Limiter, 3, C_AAD_ReadWrite);
    limiter.Thresold.Scaler.Scaler = pScaler;
    limiter.Thresold.SetGood(pValue);
    // The caller's tag is the type already known for the threshold; ZRC_XDRT_None leaves the type
    // unknown, and the threshold-type test then expects a probe GET before the SET.
    limiter.Thresold.XDRTag = pTag;
    // Keeps the actions attribute out of the write, so a caller that wants attribute 11 sent must
    // set this to true, as the actions test does.
    limiter.ActionWriteNeeded = false;
    return limiter;
}

// The voltage set with its lower and upper thresholds asked (207 V and 253 V, scaler -1, long-unsigned).
T_MeterValue_QualitySet VoltageSet()
{
    T_MeterValue_QualitySet set;
    set.Type = C_Type_Voltage;
    // Pairs each bound with its register so that one loop gives both the same source, scaler and
    // type.
    const std::pair<T_MeterValue_Scaled*, const std::string*> registers[] = {{&set.MinValue, &C_VoltageLow},
                                                                             {&set.MaxValue, &C_VoltageHigh}};
    for (const auto& [value, obis] : registers) {
        // Attribute 2 of a register (class 3) is its value, the only attribute written for a
        // threshold.
        value->SourceCosemObject.Set(TObis(Korvel::System::Str_ConvertToString(*obis)), C_ICID_Register, 2,
                                     C_AAD_ReadWrite);
        // With scaler -1 a bound travels as ten times its volts; for example, 210 V becomes 2100,
        // as the read-and-write test expects.
        value->Scaler.Scaler = -1;
        value->XDRTag = ZRC_XDRT_UInt16;
    }
    set.MinValue.SetGood(207.0);
    set.MaxValue.SetGood(253.0);
    // The time register is made not accessible, so only the two voltage registers can be written;
    // the summary test counts exactly two register SETs.
    set.TimeValue.SetAccessMode_NP();
    return set;
}

// Read rights go to anyone; write rights go to C_Configurator only when asked, so an empty list
// makes the meter refuse every SET on that object.
S_DlmsAccess Writable(bool pWritable)
{
    return {{C_DlmsAnyone}, pWritable ? std::vector<uint32_t>{C_Configurator} : std::vector<uint32_t>{}};
}

// Every test below runs once per line type given at the instantiation.
class MetPrLimiters : public ::testing::TestWithParam<E_Line> {
protected:
    T_MeterRig Rig;

    void Open()
    {
        ASSERT_TRUE(Rig.Open()) << Rig.Err.GetFrStr();
        // Drops the association's own operations, so each test's exchange checks see only what the
        // command sent.
        Rig.Meter.ClearExchange();
    }
};

} // namespace

// The limiters come from the reference data when none are given; each is read as its object allows: the
// monitored value with its scaler, the threshold, duration and actions. An event limiter's monitored value is
// not read. The threshold sets are built even when only the limiters are asked.
TEST_P(MetPrLimiters, TheReadTakesTheModelsLimiters)
{
    // The model's default limiter, whose monitored register, threshold, duration and actions are
    // checked below.
    TestMeter_AddLimiter(Rig.Meter);
    S_TestLimiter event;
    // A second limiter with its own monitored object, used to show that its monitored value is
    // never fetched while its actions are.
    event.Obis = "0.0.17.0.3.255";
    event.Monitored = "1.0.31.7.0.255";
    TestMeter_AddLimiter(Rig.Meter, event);
    Rig.Start(GetParam());
    Rig.AsReader();
    Open();
    T_ScriptCmd_GetLimiters cmd;
    ASSERT_TRUE(Rig.Run(cmd)) << Rig.Err.GetFrStr();

    const std::vector<std::string> exchange = Rig.Meter.Exchange();
    // The expected order for the first limiter: monitored-value definition, then the register's
    // value and scaler, then threshold, minimum over-threshold duration and actions.
    const std::vector<std::string> first = {LimiterOp("GET", C_Limiter, 2), "GET 3 1.0.1.7.0.255 2",
                                            "GET 3 1.0.1.7.0.255 3",        LimiterOp("GET", C_Limiter, 3),
                                            LimiterOp("GET", C_Limiter, 6), LimiterOp("GET", C_Limiter, 11)};
    ASSERT_GE(exchange.size(), first.size());
    EXPECT_EQ(std::vector<std::string>(exchange.begin(), exchange.begin() + 6), first);
    // The event limiter's monitored register is never read, yet its actions attribute is read
    // exactly once.
    EXPECT_EQ(Rig.Meter.Reads(3, event.Monitored, 2), 0u);
    EXPECT_EQ(Rig.Meter.Reads(71, event.Obis, 11), 1u);

    ASSERT_EQ(cmd.Limiters.size(), 11u);
    const T_MeterValue_Limiter& limiter = cmd.Limiters[0];
    EXPECT_EQ(limiter.MonitoringObject.Obis, TObis(L"1.0.1.7.0.255"));
    ASSERT_TRUE(limiter.CurMonObjectValue.IsGood());
    // 12340 is the register value after its scaler has been applied.
    EXPECT_DOUBLE_EQ(limiter.CurMonObjectValue.Value, 12340);
    ASSERT_TRUE(limiter.Thresold.IsGood());
    EXPECT_DOUBLE_EQ(limiter.Thresold.Value, 5000);
    EXPECT_EQ(limiter.Duration.Value, 60u);
    // CurrentAction is an index into PossibleActions; entry 1 is the relay-off action.
    ASSERT_EQ(limiter.CurrentAction, 1);
    EXPECT_EQ(limiter.PossibleActions[1].Type, T_LimiterAction::C_LimAct_Relay_OFF);
    // A limiter the meter does not have: its parts carry the refusal.
    EXPECT_EQ(cmd.Limiters[1].CurMonObjectValue.BadReason, C_ERC_DLMS_ObjectUndefined);
    // The threshold sets are filled even though the command only asked for limiters.
    EXPECT_EQ(cmd.QualitySet.size(), 10u);
}

// The threshold travels as a raw integer in the meter's own type. A type never read is asked of the meter
// once; when the meter refuses, a negative threshold goes as double-long (30000 W with scaler 1 as -3000),
// another as double-long-unsigned. A number the type cannot hold is refused without a request.
TEST_P(MetPrLimiters, TheThresholdGoesInTheMetersType)
{
    struct S_Case {
        const char* Name;
        std::optional<TByteVector> Held; // what the meter answers to the probe; none: refused
        bool Negative;
        E_XDRTag Known;
        std::vector<std::string> Exchange;
        std::optional<TByteVector> Written; // none: not written
    };
    // The probe is a GET of the threshold attribute, made only to learn the type the meter holds
    // it in.
    const std::string probe = LimiterOp("GET", C_Limiter, 3);
    const std::string set = LimiterOp("SET", C_Limiter, 3);
    // 30000 W with scaler 1 is sent as the raw value 30000 / 10^1 = 3000. A negative threshold
    // goes as -3000 in double-long. A type the meter reports or that is already known is used as
    // it is. A negative value probed into double-long-unsigned is refused, so nothing is written.
    const S_Case cases[] = {
        {"refused probe, negative",
         std::nullopt,
         true,
         ZRC_XDRT_None,
         {probe, set},
         T_AxdrWriter().DoubleLong(-3000).Bytes()},
        {"refused probe",
         std::nullopt,
         false,
         ZRC_XDRT_None,
         {probe, set},
         T_AxdrWriter().DoubleLongUnsigned(3000).Bytes()},
        {"the probe's type",
         T_AxdrWriter().LongUnsigned(10).Bytes(),
         false,
         ZRC_XDRT_None,
         {probe, set},
         T_AxdrWriter().LongUnsigned(3000).Bytes()},
        {"a type already known",
         std::nullopt,
         false,
         ZRC_XDRT_UInt16,
         {set},
         T_AxdrWriter().LongUnsigned(3000).Bytes()},
        {"negative into an unsigned type",
         T_AxdrWriter().DoubleLongUnsigned(500).Bytes(),
         true,
         ZRC_XDRT_None,
         {probe},
         std::nullopt},
    };
    for (const S_Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // A fresh rig for each case keeps one case's probe and written value out of the next
        // case's checks.
        T_MeterRig rig;
        // With no held value the object still needs an initial value, and the unwritten case
        // compares against it.
        const TByteVector initial = c.Held.value_or(T_AxdrWriter().DoubleLongUnsigned(1).Bytes());
        rig.Meter.AddObject(
            71, C_Limiter, 3, initial,
            {c.Held ? std::vector<uint32_t>{C_DlmsAnyone} : std::vector<uint32_t>{C_Reader}, {C_Configurator}});
        rig.Start(GetParam());
        rig.AsHlsAes();
        ASSERT_TRUE(rig.Open()) << rig.Err.GetFrStr();
        rig.Meter.ClearExchange();

        T_ScriptCmd_SetLimiters cmd;
        cmd.Limiters.push_back(ThresholdLimiter(C_Limiter, 30000, 1, c.Known));
        cmd.Limiters[0].IsNegativeValue = c.Negative;
        EXPECT_TRUE(rig.Run(cmd));
        EXPECT_EQ(rig.Meter.Exchange(), c.Exchange);
        // When nothing is written, the meter's value must still be the initial one.
        EXPECT_EQ(rig.Meter.Value(71, C_Limiter, 3), c.Written.value_or(initial));
        const T_ScriptCmdResult& result = cmd.Limiters[0].WriteResult;
        if (c.Written) {
            EXPECT_EQ(result.Result, C_ResSum_CompleteSuccess);
            EXPECT_EQ(cmd.ResultSummary, C_ResSum_CompleteSuccess);
        } else {
            EXPECT_EQ(result.Result, C_ResSum_CompleteError);
            // Refusal happens before any request, so the error is invalid data and not a meter
            // refusal.
            EXPECT_EQ(result.Error.GetLastCode(), C_ERC_InvalidData);
            EXPECT_EQ(cmd.ResultSummary, C_ResSum_CompleteError);
            EXPECT_FALSE(cmd.Result);
        }
    }
}

// The chosen action over and under the threshold; an under-limiter has them the other way round, a disabled
// limiter sends the empty script, and an index outside the actions sends nothing.
TEST_P(MetPrLimiters, TheActionsSwapForAnUnderLimiter)
{
    struct S_Case {
        const char* Name;
        T_MeterValue_Limiter::E_LimiterType Type;
        int32_t Action;
        std::optional<TByteVector> Written;
    };
    // Builds the actions attribute: a structure of two actions, one for over and one for under the
    // threshold, each holding a script name and a selector.
    auto actions = [](const TByteVector& pScript, uint16_t pOver, uint16_t pUnder) {
        T_AxdrWriter value;
        value.Structure(2);
        value.Structure(2).OctetString(pScript).LongUnsigned(pOver);
        value.Structure(2).OctetString(pScript).LongUnsigned(pUnder);
        return value.Bytes();
    };
    // An all-zero script name is the empty script that a disabled limiter sends.
    const TByteVector none(6, 0);
    // An over-limiter with action 1 puts relay-off's selector 1 on the over side, and an
    // under-limiter puts it on the under side. Index 0 is the disable action and sends the empty
    // script on both sides. Index 5 lies beyond the two actions, so no SET goes out.
    const S_Case cases[] = {
        {"over", T_MeterValue_Limiter::C_LimType_Over, 1, actions(C_RelayOff, 1, 0)},
        {"under", T_MeterValue_Limiter::C_LimType_Under, 1, actions(C_RelayOff, 0, 1)},
        {"disabled", T_MeterValue_Limiter::C_LimType_Under, 0, actions(none, 0, 0)},
        {"no such action", T_MeterValue_Limiter::C_LimType_Over, 5, std::nullopt},
    };
    TestMeter_AddLimiter(Rig.Meter);
    Rig.Start(GetParam());
    Rig.AsHlsAes();
    Open();
    for (const S_Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // The rig and association are shared by all cases, so each case clears only the exchange
        // record.
        Rig.Meter.ClearExchange();
        T_ScriptCmd_SetLimiters cmd;
        T_MeterValue_Limiter limiter = ThresholdLimiter(C_Limiter, 0, 0, ZRC_XDRT_UInt32);
        // With the threshold's write mode at 0, the actions attribute is the only one sent.
        limiter.Thresold.WriteMode = 0;
        limiter.Type = c.Type;
        limiter.PossibleActions = {T_LimiterAction(T_LimiterAction::C_LimAct_Disable, 1),
                                   T_LimiterAction(T_LimiterAction::C_LimAct_Relay_OFF, 1)};
        limiter.CurrentAction = c.Action;
        limiter.ActionWriteNeeded = true;
        cmd.Limiters.push_back(limiter);
        ASSERT_TRUE(Rig.Run(cmd)) << Rig.Err.GetFrStr();
        // An action index out of range still counts as success; the only sign of it is the empty
        // exchange.
        EXPECT_EQ(cmd.Limiters[0].WriteResult.Result, C_ResSum_CompleteSuccess);
        if (c.Written) {
            EXPECT_EQ(Rig.Meter.Exchange(), std::vector<std::string>{LimiterOp("SET", C_Limiter, 11)});
            EXPECT_EQ(Rig.Meter.Value(71, C_Limiter, 11), *c.Written);
        } else {
            EXPECT_TRUE(Rig.Meter.Exchange().empty());
        }
    }
}

// The threshold sets read from the meter and written back: only the registers asked go, each in the type it
// was read in.
TEST_P(MetPrLimiters, QualitySetsAreReadAndWritten)
{
    TestMeter_AddQualityThresholds(Rig.Meter);
    Rig.Start(GetParam());
    Rig.AsHlsAes();
    Open();
    T_ScriptCmd_GetLimiters read;
    // Asks only for the threshold sets, so no limiter is read, as the empty limiter list confirms.
    read.WorkMode = T_ScriptCmd_GetLimiters::C_OnlyQualitySet;
    ASSERT_TRUE(Rig.Run(read)) << Rig.Err.GetFrStr();
    ASSERT_EQ(read.QualitySet.size(), 10u);
    const T_MeterValue_QualitySet& voltage = read.QualitySet[0];
    EXPECT_EQ(voltage.Type, C_Type_Voltage);
    EXPECT_DOUBLE_EQ(voltage.MinValue.Value, 207.0);
    EXPECT_DOUBLE_EQ(voltage.MaxValue.Value, 253.0);
    EXPECT_DOUBLE_EQ(voltage.TimeValue.Value, 60.0);
    EXPECT_DOUBLE_EQ(read.QualitySet[1].MaxValue.Value, 50.2);
    EXPECT_TRUE(read.Limiters.empty());

    Rig.Meter.ClearExchange();
    T_ScriptCmd_SetLimiters write;
    write.WorkMode = T_ScriptCmd_GetLimiters::C_OnlyQualitySet;
    write.QualitySet = read.QualitySet;
    // Clears every write mode first, so only the two bounds marked below are sent.
    for (T_MeterValue_QualitySet& set : write.QualitySet)
        set.SetWiteMode_All(0);
    T_MeterValue_QualitySet& asked = write.QualitySet[0];
    // The bounds keep the scaler and type they were read with: 210 V with scaler -1 goes as
    // long-unsigned 2100.
    asked.MinValue.SetGood(210.0);
    asked.MinValue.WriteMode = 1;
    asked.MaxValue.SetGood(250.0);
    asked.MaxValue.WriteMode = 1;
    ASSERT_TRUE(Rig.Run(write)) << Rig.Err.GetFrStr();
    EXPECT_EQ(Rig.Meter.Exchange(),
              (std::vector<std::string>{"SET 3 " + C_VoltageLow + " 2", "SET 3 " + C_VoltageHigh + " 2"}));
    EXPECT_EQ(Rig.Meter.Value(3, C_VoltageLow, 2), T_AxdrWriter().LongUnsigned(2100).Bytes());
    EXPECT_EQ(Rig.Meter.Value(3, C_VoltageHigh, 2), T_AxdrWriter().LongUnsigned(2500).Bytes());
    EXPECT_EQ(asked.WriteResult_MinValue.Result, C_ResSum_CompleteSuccess);
    EXPECT_EQ(asked.WriteResult_MaxValue.Result, C_ResSum_CompleteSuccess);
    // The time register was not asked for, so its result is NotNeeded rather than success.
    EXPECT_EQ(asked.WriteResult_TimeValue.Result, C_ResSum_NotNeeded);
    EXPECT_EQ(write.ResultSummary, C_ResSum_CompleteSuccess);
}

// The summary of a write from the outcomes of its two parts.
TEST_P(MetPrLimiters, TheWriteSummaryFollowsBothParts)
{
    using E_Mode = T_ScriptCmd_GetLimiters::E_WorkMode;
    struct S_Case {
        const char* Name;
        E_Mode Mode;
        // At most two entries, one for each OBIS in limiterObis below.
        std::vector<bool> Limiters;  // one limiter each: whether the meter takes its threshold
        std::vector<bool> Registers; // the voltage thresholds: whether the meter takes each; none: no list
        E_ResultSummary Summary;
        unsigned RegisterWrites;
        const wchar_t* Error; // null: none checked
        // When false, the limiters are built with write mode 0, so nothing is asked and the
        // summary is NotNeeded.
        bool LimiterAsked = true;
    };
    const S_Case cases[] = {
        {"both parts written",
         T_ScriptCmd_GetLimiters::C_Both,
         {true},
         {true, true},
         C_ResSum_CompleteSuccess,
         2,
         nullptr},
        {"limiters alone", T_ScriptCmd_GetLimiters::C_OnlyLimiters, {true}, {}, C_ResSum_CompleteSuccess, 0, nullptr},
        {"a refused limiter", T_ScriptCmd_GetLimiters::C_OnlyLimiters, {false}, {}, C_ResSum_CompleteError, 0, nullptr},
        {"one of two limiters refused",
         T_ScriptCmd_GetLimiters::C_OnlyLimiters,
         {true, false},
         {},
         C_ResSum_PartialSuccess,
         0,
         nullptr},
        {"a refused limiter keeps the thresholds back",
         T_ScriptCmd_GetLimiters::C_Both,
         {false},
         {true, true},
         C_ResSum_CompleteError,
         0,
         nullptr},
        {"thresholds partly refused",
         T_ScriptCmd_GetLimiters::C_Both,
         {true},
         {true, false},
         C_ResSum_PartialSuccess,
         2,
         nullptr},
        {"every threshold refused",
         T_ScriptCmd_GetLimiters::C_Both,
         {true},
         {false, false},
         C_ResSum_PartialSuccess,
         2,
         nullptr},
        {"no threshold list",
         T_ScriptCmd_GetLimiters::C_OnlyQualitySet,
         {},
         {},
         C_ResSum_CompleteError,
         0,
         L"Список порогов качества пуст. Нет данных для записи"},
        {"no limiter list",
         T_ScriptCmd_GetLimiters::C_OnlyLimiters,
         {},
         {},
         C_ResSum_CompleteError,
         0,
         L"Список ограничителей пуст. Нет данных для записи"},
        {"nothing asked", T_ScriptCmd_GetLimiters::C_OnlyLimiters, {true}, {}, C_ResSum_NotNeeded, 0, nullptr, false},
    };
    // The case vectors index these arrays, so neither may hold more than two entries.
    const std::string limiterObis[] = {C_Limiter, C_SecondLimiter};
    const std::string registerObis[] = {C_VoltageLow, C_VoltageHigh};
    for (const S_Case& c : cases) {
        SCOPED_TRACE(c.Name);
        T_MeterRig rig;
        // The meter has only the objects a case lists, each writable or not as its flag says.
        for (std::size_t i = 0; i < c.Limiters.size(); ++i)
            rig.Meter.AddObject(71, limiterObis[i], 3, T_AxdrWriter().DoubleLongUnsigned(0).Bytes(),
                                Writable(c.Limiters[i]));
        for (std::size_t i = 0; i < c.Registers.size(); ++i)
            rig.Meter.AddObject(3, registerObis[i], 2, T_AxdrWriter().LongUnsigned(0).Bytes(),
                                Writable(c.Registers[i]));
        rig.Start(GetParam());
        rig.AsHlsAes();
        ASSERT_TRUE(rig.Open()) << rig.Err.GetFrStr();
        rig.Meter.ClearExchange();

        T_ScriptCmd_SetLimiters cmd;
        cmd.WorkMode = c.Mode;
        for (std::size_t i = 0; i < c.Limiters.size(); ++i) {
            // Threshold 100 with scaler 0 and a known type goes straight to SET without a probe.
            cmd.Limiters.push_back(ThresholdLimiter(limiterObis[i], 100, 0, ZRC_XDRT_UInt32));
            cmd.Limiters.back().WriteMode = c.LimiterAsked ? 1 : 0;
        }
        // An empty Registers vector means no threshold list at all, not an empty set.
        if (!c.Registers.empty())
            cmd.QualitySet.push_back(VoltageSet());
        EXPECT_TRUE(rig.Run(cmd)) << rig.Err.GetFrStr();
        EXPECT_EQ(cmd.ResultSummary, c.Summary);
        // Result is true only for complete success or nothing needed; partial success counts as
        // false.
        EXPECT_EQ(cmd.Result, c.Summary == C_ResSum_CompleteSuccess || c.Summary == C_ResSum_NotNeeded);
        const std::vector<std::string> exchange = rig.Meter.Exchange();
        // Counts the register SETs. A refused limiter in the both-parts mode sends none, while
        // refused thresholds are still attempted, and with the limiter part written that gives
        // partial success.
        EXPECT_EQ(
            static_cast<unsigned>(std::count_if(exchange.begin(), exchange.end(),
                                                [](const std::string& pOp) { return pOp.rfind("SET 3 ", 0) == 0; })),
            c.RegisterWrites);
        // Only the empty-list cases name an error message; those cases check it against the last
        // error item.
        if (c.Error != nullptr) {
            ASSERT_TRUE(cmd.ResultError.IsError());
            EXPECT_EQ(cmd.ResultError.GetLastItem()->MesMain, c.Error);
        }
    }
}

// LineParamName names each instance after its line, Pty or Tcp.
INSTANTIATE_TEST_SUITE_P(Lines, MetPrLimiters, ::testing::Values(E_Line::Pty, E_Line::Tcp), LineParamName);
