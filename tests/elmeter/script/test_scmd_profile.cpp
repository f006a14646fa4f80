/*
 * Checks the profile read and write script commands. It looks at the order of their field tables,
 * the read presets, and the write flags a new command starts with. It checks how capture objects,
 * the capture period and the display symbols are turned on for writing. A command copied through a
 * script round trip must keep its values and results. PrepareBeforeStart must reset the write
 * results but keep the values to write, and the read command's ClearResult must empty the read
 * data but keep the request.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "script/scmd_test_util.h"
#include "script/zr_scmd_base.h"
#include "script/zr_scmd_profile.h"

using namespace Korvel::Elmeter;
using namespace Korvel::System;

TEST(ScmdProfile, FieldsAndReadPresets)
{
    T_ScriptCmd_GetProfile cmd;
    // Each pair holds a display name and the member that GetFieldOnIndex must return at that
    // index. The capture list nested inside Rows comes before Rows itself.
    const std::vector<std::pair<std::wstring, T_MeterValueBase*>> expected = {
        {L"Список захвата профиля", &cmd.Rows.ProfileColumns},
        {L"Строки профиля", &cmd.Rows},
        {L"Период захвата (секунды)", &cmd.Period},
        {L"Метод сортировки", &cmd.SortMethod},
        {L"Объект сортировки", &cmd.SortObject},
        {L"Строк заполнено", &cmd.EntryUse},
        {L"Строк максимум", &cmd.EntryMax},
    };
    // ASSERT rather than EXPECT, so a count mismatch stops the test before the loop indexes past
    // the end of either table.
    ASSERT_EQ(cmd.GetCount_Fields(), expected.size());
    for (unsigned i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(cmd.GetFieldOnIndex(i).Name, expected[i].first) << i;
        // Compares addresses, so each entry must point at the command's own member, not at a copy.
        EXPECT_EQ(cmd.GetFieldOnIndex(i).Ptr, expected[i].second) << i;
    }
    // A new read command defaults to the SPODES mechanism.
    EXPECT_EQ(cmd.Mechanism, T_ScriptCmd_GetProfile::C_Mechanism_SPODES);

    struct Preset {
        const char* Name;
        // Pointer to the preset member function. It is called on a fresh command so presets never
        // mix.
        T_ScriptCmd_GetProfile& (T_ScriptCmd_GetProfile::*Apply)();
        uint16_t Rows, CaptureList, Period;
    };
    // The numbers are the read modes expected for rows, capture list and period. For example, "as
    // display list" expects 0, 2 and 1.
    const Preset presets[] = {
        {"only capture list", &T_ScriptCmd_GetProfile::SetReadMode_OnlyCaptureList, 0, 2, 0},
        {"only buffer", &T_ScriptCmd_GetProfile::SetReadMode_OnlyBuffer, 1, 0, 0},
        {"as display list", &T_ScriptCmd_GetProfile::SetReadMode_AsLCD, 0, 2, 1},
    };
    for (const Preset& p : presets) {
        T_ScriptCmd_GetProfile read;
        // The preset must return the same object, so calls can be chained.
        EXPECT_EQ(&(read.*p.Apply)(), &read) << p.Name;
        EXPECT_EQ(read.Rows.ReadMode, p.Rows) << p.Name;
        EXPECT_EQ(read.Rows.ProfileColumns.ReadMode, p.CaptureList) << p.Name;
        EXPECT_EQ(read.Period.ReadMode, p.Period) << p.Name;
        // The sort fields and the row counters are never marked for reading by any of the three
        // presets.
        const T_MeterValueBase* notRead[] = {&read.SortMethod, &read.SortObject, &read.EntryUse, &read.EntryMax};
        for (const T_MeterValueBase* value : notRead)
            EXPECT_EQ(value->ReadMode, 0) << p.Name;
    }
}

TEST(ScmdProfile, NewWriteCommandWritesNothingUntilEnabled)
{
    T_ScriptCmd_SetProfile cmd;
    // A new write command marks no field in its table for writing.
    for (unsigned i = 0; i < cmd.GetCount_Fields(); ++i)
        EXPECT_EQ(cmd.GetFieldOnIndex(i).Ptr->WriteMode, 0) << i;
    // The display settings are checked apart from the field table loop, and they also start
    // unmarked.
    const T_MeterValueBase* display[] = {&cmd.LCD_ButtonAction, &cmd.LCD_LightMode, &cmd.LCD_ButtonDelaySec,
                                         &cmd.LCD_FS_TermCover, &cmd.LCD_FS_CaseCover, &cmd.LCD_FS_Magnetic,
                                         &cmd.LCD_FS_CoverRem};
    for (const T_MeterValueBase* value : display)
        EXPECT_EQ(value->WriteMode, 0);
    EXPECT_FALSE(cmd.ClearProfile);
    // The seven write results below are members the command reports itself, so none of them is
    // registered in the shared set-results list.
    EXPECT_EQ(cmd.GetCount_SetResults(), 0u) << "the seven results are the command's own";
    for (const T_ScriptCmdResult* res :
         {&cmd.WriteResult_CaptureObjects, &cmd.WriteResult_CapturePeriod, &cmd.WriteResult_ClearProfile,
          &cmd.WriteResult_LCD_ClearFS, &cmd.WriteResult_LCD_ButtonActions, &cmd.WriteResult_LCD_LightMode,
          &cmd.WriteResult_LCD_ButtonDelay})
        EXPECT_EQ(res->Result, C_ResSum_NotNeeded);

    // Adding a capture object fills the column list but does not by itself ask for a write.
    cmd.AddCaptureObject(TObis(L"0.0.1.0.0.255"), C_ICID_Clock, 2, false);
    ASSERT_EQ(cmd.Rows.ProfileColumns.GetCount(), 1u);
    EXPECT_EQ(cmd.Rows.ProfileColumns.GetColumnObis(0), TObis(L"0.0.1.0.0.255"));
    EXPECT_EQ(cmd.Rows.ProfileColumns.WriteMode, 0);
    EXPECT_FALSE(cmd.Rows.ProfileColumns.IsWriteNeeded());

    // Only this call sets WriteMode to 1, and then the list counts as good and in need of writing.
    cmd.EnableWrite_CaptureObject();
    EXPECT_EQ(cmd.Rows.ProfileColumns.WriteMode, 1);
    EXPECT_TRUE(cmd.Rows.ProfileColumns.IsGood());
    EXPECT_TRUE(cmd.Rows.ProfileColumns.IsWriteNeeded());

    // A second object added after enabling grows the list to two entries.
    cmd.AddCaptureObject(TObis(L"1.0.1.8.0.255"), C_ICID_Register, 2, true);
    EXPECT_EQ(cmd.Rows.ProfileColumns.GetCount(), 2u);

    EXPECT_FALSE(cmd.IsWriteNeeded_LCD_FS());
    // Setting a display symbol good is not enough: IsWriteNeeded_LCD_FS stays false until the
    // symbols' write is enabled.
    cmd.LCD_FS_Magnetic.SetGood(false);
    EXPECT_FALSE(cmd.IsWriteNeeded_LCD_FS()) << "a good symbol is not written until enabled";
    EXPECT_EQ(&cmd.EnableWrite_FrosenSynbols(), &cmd);
    EXPECT_TRUE(cmd.IsWriteNeeded_LCD_FS());

    // DisableWriteMode withdraws both the capture list write and the symbol write at once.
    cmd.DisableWriteMode();
    EXPECT_FALSE(cmd.Rows.ProfileColumns.IsWriteNeeded());
    EXPECT_FALSE(cmd.IsWriteNeeded_LCD_FS());
}

// A daily profile's period does not fit 16 bits.
TEST(ScmdProfile, CapturePeriodInSeconds)
{
    // 86400 is above 65535, the largest 16-bit value, so the period must be kept in a wider type
    // without truncation.
    for (uint32_t period : {900u, 1800u, 86400u}) {
        T_ScriptCmd_SetProfile cmd;
        // SetCapturePeriod stores the value as good and sets WriteMode to 1 in one call, and it
        // returns the command for chaining.
        EXPECT_EQ(&cmd.SetCapturePeriod(period), &cmd);
        EXPECT_TRUE(cmd.Period.IsGood()) << period;
        EXPECT_EQ(cmd.Period.Value, period);
        EXPECT_EQ(cmd.Period.WriteMode, 1) << period;
        EXPECT_TRUE(cmd.Period.IsWriteNeeded()) << period;
    }
}

TEST(ScmdProfile, CopiesCarryEverythingAndClearKeepsTheValuesToWrite)
{
    auto script = std::make_unique<T_MeterScript>();
    // The command is created inside the script under its tag, so the round trip below can find it
    // by type.
    auto* cmd = ScmdTest::AddTo<T_ScriptCmd_SetProfile>(*script, C_SCTag_SetProfile);
    ASSERT_NE(cmd, nullptr);
    cmd->LN = TObis(L"0.0.21.0.1.255");
    cmd->EditParam.Type = TSPS_EditableProfileItem::C_LCD_Main;
    cmd->EditParam.LCD_PossibleLightModes = {C_LCDLight_OFF, C_LCDLight_ON};
    cmd->AddCaptureObject(TObis(L"1.0.1.8.0.255"), C_ICID_Register, 2, true);
    cmd->SetCapturePeriod(86400);
    cmd->EnableWrite_ClearProfile();
    cmd->LCD_LightMode.SetGood(1);
    cmd->LCD_ButtonAction.SetGood(2);
    cmd->LCD_ButtonDelaySec.SetGood(uint64_t{5});
    cmd->LCD_FS_CaseCover.SetGood(true);
    cmd->ProfileShortName = L"Дисплей";
    cmd->ProfileFullName = L"Основной список дисплея";
    cmd->Mechanism = T_ScriptCmd_GetProfile::C_Mechanism_SPODUS_8201;
    cmd->AUSPDFilter.ProfileLN = TObis(L"1.0.99.1.0.255");
    TError err;
    err.Set_TimeOut(L"Нет ответа", L"");
    // Set with true and an empty error yields CompleteSuccess. Set with false and the time-out
    // error yields CompleteError and carries C_ERC_TimeOut, as the copy's checks show.
    cmd->WriteResult_CaptureObjects.Set(true, TError());
    cmd->WriteResult_CapturePeriod.Set(false, err);
    cmd->WriteResult_ClearProfile.Set_NotStarted();
    cmd->WriteResult_LCD_ClearFS.Set_NotSupported();
    cmd->WriteResult_LCD_ButtonActions.Set(true, TError());
    cmd->WriteResult_LCD_LightMode.Set(true, TError());
    cmd->WriteResult_LCD_ButtonDelay.Set(false, err);

    T_MeterScript back;
    // The script is moved away, so from here on only the copy read back into back is checked.
    auto* copy = ScmdTest::RoundTrip<T_ScriptCmd_SetProfile>(std::move(script), back);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->LN, TObis(L"0.0.21.0.1.255"));
    EXPECT_TRUE(copy->EditParam.IsLCD());
    EXPECT_EQ(copy->EditParam.LCD_PossibleLightModes.size(), 2u);
    EXPECT_EQ(copy->Rows.ProfileColumns.GetCount(), 1u);
    EXPECT_TRUE(copy->Rows.ProfileColumns.IsWriteNeeded());
    EXPECT_EQ(copy->Period.Value, 86400u);
    EXPECT_TRUE(copy->ClearProfile);
    EXPECT_EQ(copy->LCD_LightMode.Value, 1);
    EXPECT_EQ(copy->LCD_ButtonAction.Value, 2);
    EXPECT_EQ(copy->LCD_ButtonDelaySec.Value, 5u);
    EXPECT_TRUE(copy->LCD_FS_CaseCover.IsGood());
    EXPECT_EQ(copy->ProfileShortName, L"Дисплей");
    EXPECT_EQ(copy->ProfileFullName, L"Основной список дисплея");
    EXPECT_EQ(copy->Mechanism, T_ScriptCmd_GetProfile::C_Mechanism_SPODUS_8201);
    EXPECT_EQ(copy->AUSPDFilter.ProfileLN, TObis(L"1.0.99.1.0.255"));
    EXPECT_EQ(copy->WriteResult_CaptureObjects.Result, C_ResSum_CompleteSuccess);
    EXPECT_EQ(copy->WriteResult_CapturePeriod.Error.GetLastCode(), C_ERC_TimeOut);
    EXPECT_EQ(copy->WriteResult_ClearProfile.Result, C_ResSum_NotStarted);
    EXPECT_EQ(copy->WriteResult_LCD_ClearFS.Error.GetLastCode(), C_ERC_NoSupportedMode);
    EXPECT_EQ(copy->WriteResult_LCD_ButtonActions.Result, C_ResSum_CompleteSuccess);
    EXPECT_EQ(copy->WriteResult_LCD_LightMode.Result, C_ResSum_CompleteSuccess);
    EXPECT_EQ(copy->WriteResult_LCD_ButtonDelay.Result, C_ResSum_CompleteError);

    // PrepareBeforeStart resets every write result to NotNeeded with no error, but the capture
    // list, period and clear request stay pending.
    back.PrepareBeforeStart();
    for (const T_ScriptCmdResult* res :
         {&copy->WriteResult_CaptureObjects, &copy->WriteResult_CapturePeriod, &copy->WriteResult_ClearProfile,
          &copy->WriteResult_LCD_ClearFS, &copy->WriteResult_LCD_ButtonActions, &copy->WriteResult_LCD_LightMode,
          &copy->WriteResult_LCD_ButtonDelay}) {
        EXPECT_EQ(res->Result, C_ResSum_NotNeeded);
        EXPECT_FALSE(res->Error.IsError());
    }
    EXPECT_TRUE(copy->Rows.ProfileColumns.IsWriteNeeded()) << "the values to write stay";
    EXPECT_TRUE(copy->Period.IsWriteNeeded());
    EXPECT_TRUE(copy->ClearProfile);
}

TEST(ScmdProfile, ReadClearEmptiesTheFieldsAndKeepsTheRequest)
{
    T_ScriptCmd_GetProfile cmd;
    cmd.LN = TObis(L"1.0.99.1.0.255");
    // The capture list is filled and marked good so that ClearResult has read data to drop.
    cmd.Rows.ProfileColumns.AddCaptureObject(TObis(L"0.0.1.0.0.255"), C_ICID_Clock, 2);
    cmd.Rows.ProfileColumns.SetGood();
    cmd.Rows.Selector.SelectorType = T_MeterValue_ProfileRows::S_Selector::C_ByRows;
    cmd.Rows.Selector.FromRow = 3;
    cmd.Period.SetGood(uint64_t{1800});
    cmd.SetReadMode_AsLCD();

    // ClearResult drops the read data but not the request: the LN, the row selector and the read
    // modes survive.
    cmd.ClearResult();

    EXPECT_TRUE(cmd.Rows.ProfileColumns.IsEmpty());
    EXPECT_EQ(cmd.Rows.ProfileColumns.GetCount(), 0u);
    EXPECT_TRUE(cmd.Period.IsEmpty());
    EXPECT_EQ(cmd.LN, TObis(L"1.0.99.1.0.255"));
    EXPECT_EQ(cmd.Rows.Selector.SelectorType, T_MeterValue_ProfileRows::S_Selector::C_ByRows);
    EXPECT_EQ(cmd.Rows.Selector.FromRow, 3u);
    EXPECT_EQ(cmd.Rows.ProfileColumns.ReadMode, 2) << "what to read stays";
}
