// Profile configuration and the display lists against the test meter: capture lists (a reset first, except
// for a display list), capture periods by the algorithm the model's description, the period object's type
// and the SPODES version select, frozen symbols, the display configuration and button delay, the refusals
// that send nothing, and the display part of the profile read.

#include <gtest/gtest.h>

#include <functional>

#include "metpr_reference_util.h"
#include "script/zr_scmd_profile.h"

using namespace metpr_test;

namespace {

// The logical names below are compared with the meter's exchange log and stored values as text,
// and are converted to TObis where a command needs them.
const std::string C_DisplayMain = "0.0.21.0.1.255";
const std::string C_PeriodObject = "1.0.0.8.4.255";
const std::string C_FrozenState = "0.0.21.0.129.255";
const std::string C_FrozenFilter = "0.0.21.0.130.255";
const std::string C_DisplayConfig = "0.0.96.4.1.255";
const std::string C_ButtonDelay = "0.0.96.5.133.255";
// The first set of clients may read and the second may write. The configurator writes the period
// object, so a reader could fetch it but could not change it.
const S_DlmsAccess C_ConfigWrites{{C_DlmsAnyone}, {C_TestClient_Configurator}};

TByteVector CaptureDefinition(uint16_t pClass, const TByteVector& pObis)
{
    // Builds one capture-object definition in the form the meter stores: a four-element structure
    // of class id, logical name, attribute 2 and data index 0. For example, CaptureDefinition(3,
    // {1, 0, 1, 29, 0, 255}) is a register's attribute 2 as a whole.
    return T_AxdrWriter().Structure(4).LongUnsigned(pClass).OctetString(pObis).Integer(2).LongUnsigned(0).Bytes();
}

// The meter of the display tests: a load profile, the display objects, and the period object of the load
// profile holding pPeriod.
void AddConfigurableObjects(T_MeterRig& pRig, const TByteVector& pPeriod, const S_TestDisplay& pDisplay = {})
{
    // The load profile gives the reset case a buffer whose row count can be checked after the
    // clearing action.
    TestMeter_AddProfile(pRig.Meter, C_LoadProfile, TestMeter_LoadProfile(3, TestDateTime(2024, 5, 20, 0, 0)));
    TestMeter_AddDisplay(pRig.Meter, pDisplay);
    // The value's A-XDR type is what the period algorithm inspects, so pPeriod's type (unsigned,
    // long-unsigned or double-long-unsigned) decides how the capture period is encoded.
    pRig.Meter.AddObject(1, C_PeriodObject, 2, pPeriod, C_ConfigWrites);
}

class MetPrProfileConfig : public ::testing::Test {
protected:
    T_MeterRig Rig;
};

// A new capture list of a load profile clears its buffer first; a display list has no buffer to clear.
TEST_F(MetPrProfileConfig, ACaptureListWriteIsPrecededByAResetExceptForADisplayList)
{
    struct S_Case {
        std::string Profile;
        bool Reset;
    };
    // The expected capture list is an array header of 3 followed by the three definitions. The
    // true flag on the last AddCaptureObject does not change its encoded form.
    TByteVector expected = T_AxdrWriter().Array(3).Bytes();
    for (const TByteVector& column : {CaptureDefinition(8, {0, 0, 1, 0, 0, 255}),
                                      CaptureDefinition(3, {1, 0, 1, 29, 0, 255}),
                                      CaptureDefinition(3, {1, 0, 2, 29, 0, 255})})
        expected.insert(expected.end(), column.begin(), column.end());
    // Both profile kinds run in a fresh rig, so neither one's exchange log or stored list leaks
    // into the other.
    for (const S_Case& c : {S_Case{C_LoadProfile, true}, S_Case{C_DisplayMain, false}}) {
        SCOPED_TRACE(c.Profile);
        T_MeterRig rig;
        AddConfigurableObjects(rig, T_AxdrWriter().Unsigned(30).Bytes());
        rig.AsHlsAes();
        // StartDetected without a model or version uses its default model and version.
        ASSERT_NO_FATAL_FAILURE(StartDetected(rig));
        T_ScriptCmd_SetProfile cmd;
        cmd.LN = TObis(Str_ConvertToString(c.Profile));
        cmd.AddCaptureObject(TObis(L"0.0.1.0.0.255"), 8, 2, false)
            .AddCaptureObject(TObis(L"1.0.1.29.0.255"), 3, 2, false)
            .AddCaptureObject(TObis(L"1.0.2.29.0.255"), 3, 2, true);
        ASSERT_TRUE(rig.Run(cmd)) << rig.Err.GetFrStr();
        EXPECT_EQ(cmd.ResultSummary, C_ResSum_CompleteSuccess);
        // The reset is the profile's method 1, and it must come before the SET of attribute 3, so
        // it is inserted at the front.
        std::vector<std::string> exchange{Op("SET", 7, c.Profile, 3)};
        if (c.Reset)
            exchange.insert(exchange.begin(), Op("ACTION", 7, c.Profile, 1));
        EXPECT_EQ(rig.Meter.Exchange(), exchange);
        EXPECT_EQ(rig.Meter.Value(7, c.Profile, 3), expected);
        EXPECT_EQ(cmd.WriteResult_CaptureObjects.Result, C_ResSum_CompleteSuccess);
        // A display list reports its clearing as not needed rather than skipped with an error.
        EXPECT_EQ(cmd.WriteResult_ClearProfile.Result, c.Reset ? C_ResSum_CompleteSuccess : C_ResSum_NotNeeded);
        if (c.Reset) {
            EXPECT_EQ(rig.Meter.ProfileRows(c.Profile), 0u);
        }
    }
}

// The capture period goes directly into a display list, and for a load profile into its period object in
// the object's own unit: minutes in an unsigned, seconds in a long-unsigned, and in a double-long-unsigned
// minutes up to SPODES 3 and seconds after it. A period the object cannot hold exactly is refused.
TEST_F(MetPrProfileConfig, ThePeriodIsWrittenByTheAlgorithmTheVersionAndTypeSelect)
{
    struct S_Case {
        const char* Name;
        std::string Version;
        std::string Profile;
        TByteVector Held;
        uint32_t Seconds;
        TByteVector Written; // empty: refused
    };
    // Worked cases: 1800 s is 30 minutes in an unsigned, 1800 in a long-unsigned, and in a
    // double-long-unsigned 30 under SPODES 3.1 but 1800 under 4.0. 86400 s is 1440 minutes, which
    // exceeds an unsigned's 255. 90 s is 1.5 minutes, which is not whole, so both are refused.
    const S_Case cases[] = {
        {"unsigned in minutes", "3.1", C_LoadProfile, T_AxdrWriter().Unsigned(15).Bytes(), 1800,
         T_AxdrWriter().Unsigned(30).Bytes()},
        {"long-unsigned in seconds", "3.1", C_LoadProfile, T_AxdrWriter().LongUnsigned(900).Bytes(), 1800,
         T_AxdrWriter().LongUnsigned(1800).Bytes()},
        {"double-long-unsigned of SPODES 3 in minutes", "3.1", C_LoadProfile,
         T_AxdrWriter().DoubleLongUnsigned(15).Bytes(), 1800, T_AxdrWriter().DoubleLongUnsigned(30).Bytes()},
        {"double-long-unsigned of SPODES 4 in seconds", "4.0", C_LoadProfile,
         T_AxdrWriter().DoubleLongUnsigned(900).Bytes(), 1800, T_AxdrWriter().DoubleLongUnsigned(1800).Bytes()},
        {"display list directly", "3.1", C_DisplayMain, T_AxdrWriter().Unsigned(15).Bytes(), 7,
         T_AxdrWriter().DoubleLongUnsigned(7).Bytes()},
        {"a day does not fit an unsigned", "3.1", C_LoadProfile, T_AxdrWriter().Unsigned(15).Bytes(), 86400, {}},
        {"90 s are no whole minute", "3.1", C_LoadProfile, T_AxdrWriter().Unsigned(15).Bytes(), 90, {}},
    };
    for (const S_Case& c : cases) {
        SCOPED_TRACE(c.Name);
        T_MeterRig rig;
        AddConfigurableObjects(rig, c.Held);
        rig.AsHlsAes();
        ASSERT_NO_FATAL_FAILURE(StartDetected(rig, C_Ldn_OvraA, c.Version));
        T_ScriptCmd_SetProfile cmd;
        cmd.LN = TObis(Str_ConvertToString(c.Profile));
        // The capture period is given in seconds. The command converts it to the target object's
        // unit only after it learns that object's type.
        cmd.SetCapturePeriod(c.Seconds);
        // A display list takes the period as its own attribute 4, so its held period object is
        // never consulted.
        const bool direct = c.Profile == C_DisplayMain;
        // Run succeeds exactly when a value was written; a refused period fails the whole command.
        EXPECT_EQ(rig.Run(cmd), !c.Written.empty()) << rig.Err.GetFrStr();
        EXPECT_EQ(cmd.WriteResult_CapturePeriod.Result,
                  c.Written.empty() ? C_ResSum_CompleteError : C_ResSum_CompleteSuccess);
        if (direct) {
            // The display list is written without a prior read, always as a double-long-unsigned
            // of seconds, whatever type the period object holds.
            EXPECT_EQ(rig.Meter.Exchange(), std::vector<std::string>{Op("SET", 7, c.Profile, 4)});
            EXPECT_EQ(rig.Meter.Value(7, c.Profile, 4), c.Written);
        } else if (!c.Written.empty()) {
            // A load profile's period object is read first so that its type can pick the unit, and
            // is then written.
            EXPECT_EQ(rig.Meter.Exchange(),
                      (std::vector<std::string>{Op("GET", 1, C_PeriodObject, 2), Op("SET", 1, C_PeriodObject, 2)}));
            EXPECT_EQ(rig.Meter.Value(1, C_PeriodObject, 2), c.Written);
        } else {
            // On refusal only the read happened, the held value is left untouched, and the error
            // is InvalidData.
            EXPECT_EQ(rig.Meter.Exchange(), std::vector<std::string>{Op("GET", 1, C_PeriodObject, 2)});
            EXPECT_EQ(rig.Meter.Value(1, C_PeriodObject, 2), c.Held);
            EXPECT_EQ(cmd.ResultError.GetLastCode(), C_ERC_InvalidData);
        }
    }
}

// What the model's description does not allow is refused before anything goes to the meter.
TEST_F(MetPrProfileConfig, RefusalsSendNothing)
{
    struct S_Case {
        const char* Name;
        TByteVector Ldn;
        std::string Profile;
        std::function<void(T_ScriptCmd_SetProfile&)> Ask;
        std::wstring Text;
    };
    // Each case's Ask enables one write that the selected model or the default SPODES version does
    // not allow. Text is the expected message of the last error item.
    const S_Case cases[] = {
        {"clearing a journal SPODES 3 keeps", C_Ldn_OvraA, "0.0.99.98.3.255",
         [](T_ScriptCmd_SetProfile& pCmd) { pCmd.EnableWrite_ClearProfile(); },
         L"Профиль 0.0.99.98.3.255 не поддерживает очистку"},
        {"an empty capture list", C_Ldn_OvraA, C_DisplayMain,
         [](T_ScriptCmd_SetProfile& pCmd) { pCmd.EnableWrite_CaptureObject(); },
         L"Профиль 0.0.21.0.1.255. Попытка записать пустой список захвата"},
        {"the period of a journal", C_Ldn_OvraA, "0.0.99.98.0.255",
         [](T_ScriptCmd_SetProfile& pCmd) { pCmd.SetCapturePeriod(60); },
         L"Профиль 0.0.99.98.0.255 не поддерживает установку периода захвата"},
        {"a cover-removal symbol OvraD lacks", C_Ldn_OvraD, C_DisplayMain,
         [](T_ScriptCmd_SetProfile& pCmd) {
             // Enabling the frozen-symbol write and asking for one symbol to be cleared is enough
             // to trigger the model check.
             pCmd.EnableWrite_FrosenSynbols();
             pCmd.LCD_FS_CoverRem.SetGood(false);
         },
         L"LCD профиль 0.0.21.0.1.255 не поддерживает замороженный символ 'Снята защитная крышка'"},
        {"the backlight no model offers", C_Ldn_OvraD, C_DisplayMain,
         [](T_ScriptCmd_SetProfile& pCmd) {
             // Setting WriteMode to 1 marks the value for writing; without it a good value is not
             // sent.
             pCmd.LCD_LightMode.SetGood(int64_t{1});
             pCmd.LCD_LightMode.WriteMode = 1;
         },
         L"Управление подсветкой LCD не поддерживается"},
        {"the button action OvraA lacks", C_Ldn_OvraA, C_DisplayMain,
         [](T_ScriptCmd_SetProfile& pCmd) {
             pCmd.LCD_ButtonAction.SetGood(int64_t{C_BLP_AutoScroll});
             pCmd.LCD_ButtonAction.WriteMode = 1;
         },
         L"Управление кнопкой LCD не поддерживается"},
        {"the button delay of SPODES 3", C_Ldn_OvraA, C_DisplayMain,
         [](T_ScriptCmd_SetProfile& pCmd) {
             pCmd.LCD_ButtonDelaySec.SetGood(uint64_t{5});
             pCmd.LCD_ButtonDelaySec.WriteMode = 1;
         },
         L"Настройка макисмальной паузы между нажатиями кнопки не поддерживается"},
    };
    for (const S_Case& c : cases) {
        SCOPED_TRACE(c.Name);
        T_MeterRig rig;
        // Every case builds the same meter, so only the model id in c.Ldn and the requested
        // setting decide the refusal.
        AddConfigurableObjects(rig, T_AxdrWriter().Unsigned(30).Bytes());
        rig.AsHlsAes();
        ASSERT_NO_FATAL_FAILURE(StartDetected(rig, c.Ldn));
        T_ScriptCmd_SetProfile cmd;
        cmd.LN = TObis(Str_ConvertToString(c.Profile));
        c.Ask(cmd);
        EXPECT_FALSE(rig.Run(cmd));
        EXPECT_EQ(cmd.ResultSummary, C_ResSum_CompleteError);
        ASSERT_TRUE(cmd.ResultError.IsError());
        EXPECT_EQ(cmd.ResultError.Items.back().MesMain, c.Text);
        // An empty exchange shows the refusal was decided from the model description alone, before
        // any request.
        EXPECT_TRUE(rig.Meter.Exchange().empty());
    }
}

// Clearing the case symbol: one with-list read of state and filter, the filter enables bit 6, the state
// clears it.
TEST_F(MetPrProfileConfig, AFrozenSymbolIsClearedThroughFilterAndState)
{
    S_TestDisplay display;
    // Counting bits from the left starting at 0, the state has bits 6 and 7 set and the filter has
    // bit 6 clear.
    display.FrozenState = "00000011";
    display.FrozenFilter = "00001101";
    AddConfigurableObjects(Rig, T_AxdrWriter().Unsigned(30).Bytes(), display);
    Rig.AsHlsAes();
    ASSERT_NO_FATAL_FAILURE(StartDetected(Rig));
    T_ScriptCmd_SetProfile cmd;
    cmd.LN = TObis(Str_ConvertToString(C_DisplayMain));
    cmd.EnableWrite_FrosenSynbols();
    // Writing false for the case symbol clears it. That needs the filter to enable bit 6 and the
    // state to drop it.
    cmd.LCD_FS_CaseCover.SetGood(false);
    ASSERT_TRUE(Rig.Run(cmd)) << Rig.Err.GetFrStr();
    // State and filter arrive in one two-item list read. The filter is written before the state.
    EXPECT_EQ(Rig.Meter.Exchange(), (std::vector<std::string>{"GET-LIST 2", Op("SET", 1, C_FrozenFilter, 2),
                                                              Op("SET", 1, C_FrozenState, 2)}));
    // "00001101" with bit 6 set becomes "00001111".
    EXPECT_EQ(Rig.Meter.Value(1, C_FrozenFilter, 2), T_AxdrWriter().BitString("00001111").Bytes());
    // "00000011" with bit 6 cleared becomes "00000001".
    EXPECT_EQ(Rig.Meter.Value(1, C_FrozenState, 2), T_AxdrWriter().BitString("00000001").Bytes());
    EXPECT_EQ(cmd.WriteResult_LCD_ClearFS.Result, C_ResSum_CompleteSuccess);
}

// OvraD of SPODES 4 keeps its display flags in an unsigned: auto-scroll turns 0x05 into 0x06, and the
// button delay is written; in a bit-string configuration the button action cannot be written and says so.
TEST_F(MetPrProfileConfig, TheDisplayConfigurationAndButtonDelayAreWritten)
{
    struct S_Case {
        const char* Name;
        TByteVector Config;
        TByteVector Written; // empty: refused after the read
    };
    // In flag form, auto-scroll turns 0x05 into 0x06. In bit-string form the command refuses once
    // it has read the configuration, and neither the configuration nor the delay is written.
    const S_Case cases[] = {
        {"flags", T_AxdrWriter().Unsigned(0x05).Bytes(), T_AxdrWriter().Unsigned(0x06).Bytes()},
        {"bit string", T_AxdrWriter().BitString("0000000000000010").Bytes(), {}},
    };
    for (const S_Case& c : cases) {
        SCOPED_TRACE(c.Name);
        T_MeterRig rig;
        S_TestDisplay display;
        display.Config = c.Config;
        AddConfigurableObjects(rig, T_AxdrWriter().Unsigned(30).Bytes(), display);
        rig.AsHlsAes();
        // Only OvraD under SPODES 4 allows both the button action and the delay, as the refusal
        // test shows.
        ASSERT_NO_FATAL_FAILURE(StartDetected(rig, C_Ldn_OvraD, "4.0"));
        T_ScriptCmd_SetProfile cmd;
        cmd.LN = TObis(Str_ConvertToString(C_DisplayMain));
        cmd.LCD_ButtonAction.SetGood(int64_t{C_BLP_AutoScroll});
        cmd.LCD_ButtonAction.WriteMode = 1;
        cmd.LCD_ButtonDelaySec.SetGood(uint64_t{7});
        cmd.LCD_ButtonDelaySec.WriteMode = 1;
        const bool written = !c.Written.empty();
        EXPECT_EQ(rig.Run(cmd), written) << rig.Err.GetFrStr();
        // The configuration is always read first, because its type decides whether the button
        // action can be merged into it.
        std::vector<std::string> exchange{Op("GET", 1, C_DisplayConfig, 2)};
        if (written) {
            exchange.push_back(Op("SET", 1, C_DisplayConfig, 2));
            exchange.push_back(Op("SET", 1, C_ButtonDelay, 2));
        }
        EXPECT_EQ(rig.Meter.Exchange(), exchange);
        // On refusal the stored configuration keeps its bit-string value.
        EXPECT_EQ(rig.Meter.Value(1, C_DisplayConfig, 2), written ? c.Written : c.Config);
        const E_ResultSummary outcome = written ? C_ResSum_CompleteSuccess : C_ResSum_CompleteError;
        EXPECT_EQ(cmd.WriteResult_LCD_ButtonActions.Result, outcome);
        // The light-mode result is expected to follow the button-action result in both forms,
        // though only the button action was asked for.
        EXPECT_EQ(cmd.WriteResult_LCD_LightMode.Result, outcome);
        if (written) {
            // The delay of 7 seconds is stored as an unsigned.
            EXPECT_EQ(rig.Meter.Value(1, C_ButtonDelay, 2), T_AxdrWriter().Unsigned(7).Bytes());
            EXPECT_EQ(cmd.WriteResult_LCD_ButtonDelay.Result, C_ResSum_CompleteSuccess);
        }
    }
}

// Reading a display list brings its frozen symbols (those the model has), its backlight and button action
// from the configuration in either form, and its button delay where the model has one.
TEST_F(MetPrProfileConfig, TheDisplayListReadTakesItsSettings)
{
    struct S_Case {
        const char* Name;
        TByteVector Ldn;
        std::string Version;
        TByteVector Config;
        E_MeterValueStatus CoverRem;
        int64_t Light;
        E_MeterValueStatus Action;
        int64_t ActionValue;
        E_MeterValueStatus Delay;
    };
    // Per model: OvraA has the cover-removal symbol but no button delay, and OvraD under 4.0 has a
    // delay but lacks the cover-removal symbol. The button action is empty for OvraA flags and not
    // supported for the OvraA bit string.
    const S_Case cases[] = {
        {"OvraA flags 0x07", C_Ldn_OvraA, "3.1", T_AxdrWriter().Unsigned(0x07).Bytes(), C_MVS_Good, 1, C_MVS_Empty, 0,
         C_MVS_NotSupported},
        {"OvraD flags 0x06", C_Ldn_OvraD, "4.0", T_AxdrWriter().Unsigned(0x06).Bytes(), C_MVS_NotSupported, 1,
         C_MVS_Good, C_BLP_AutoScroll, C_MVS_Good},
        {"OvraA bit string", C_Ldn_OvraA, "3.1", T_AxdrWriter().BitString("0000000000000010").Bytes(), C_MVS_Good, 1,
         C_MVS_NotSupported, 0, C_MVS_NotSupported},
    };
    for (const S_Case& c : cases) {
        SCOPED_TRACE(c.Name);
        T_MeterRig rig;
        S_TestDisplay display;
        display.Config = c.Config;
        AddConfigurableObjects(rig, T_AxdrWriter().Unsigned(30).Bytes(), display);
        // Reading needs only the reader client; no write access is involved.
        rig.AsReader();
        ASSERT_NO_FATAL_FAILURE(StartDetected(rig, c.Ldn, c.Version));
        T_ScriptCmd_GetProfile cmd;
        cmd.LN = TObis(Str_ConvertToString(C_DisplayMain));
        // LCD read mode makes the command fetch the display settings alongside the profile and
        // mark its edit type as the main LCD list.
        cmd.SetReadMode_AsLCD();
        ASSERT_TRUE(rig.Run(cmd)) << rig.Err.GetFrStr();
        EXPECT_EQ(cmd.EditParam.Type, TSPS_EditableProfileItem::C_LCD_Main);
        ASSERT_TRUE(cmd.Period.IsGood());
        // The period of 5 and the delay of 3 checked below come from the default S_TestDisplay,
        // since only its Config is changed here.
        EXPECT_EQ(cmd.Period.Value, 5u);
        // State "00000011": bits 6 (case) and 7 (terminal cover) set.
        EXPECT_TRUE(cmd.LCD_FS_TermCover.IsGood() && cmd.LCD_FS_TermCover.Value);
        EXPECT_TRUE(cmd.LCD_FS_CaseCover.IsGood() && cmd.LCD_FS_CaseCover.Value);
        EXPECT_TRUE(cmd.LCD_FS_Magnetic.IsGood() && !cmd.LCD_FS_Magnetic.Value);
        EXPECT_EQ(cmd.LCD_FS_CoverRem.GetStatus(), c.CoverRem);
        ASSERT_TRUE(cmd.LCD_LightMode.IsGood());
        // The backlight is good with value 1 in all three cases, from both the flag and the
        // bit-string configuration.
        EXPECT_EQ(cmd.LCD_LightMode.Value, c.Light);
        EXPECT_EQ(cmd.LCD_ButtonAction.GetStatus(), c.Action);
        if (c.Action == C_MVS_Good) {
            EXPECT_EQ(cmd.LCD_ButtonAction.Value, c.ActionValue);
        }
        EXPECT_EQ(cmd.LCD_ButtonDelaySec.GetStatus(), c.Delay);
        if (c.Delay == C_MVS_Good) {
            // A delay is checked only where the model has one; elsewhere only its status is
            // compared.
            EXPECT_EQ(cmd.LCD_ButtonDelaySec.Value, 3u);
        }
    }
}

} // namespace
