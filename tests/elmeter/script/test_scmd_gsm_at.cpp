/*
 * Checks the GSM AT parameter commands: the write command exposes seven fields in a fixed order
 * under its own tag, dictionary values print a name and number, and a script copy carries the
 * write command's values, flags, file name and four write results. Those results are fields of the
 * command itself rather than registered set results, so they survive both copying and ClearResult.
 * The read command's ClearResult, by contrast, empties its values, and Assign refuses a read
 * command as source for a write command.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "script/scmd_test_util.h"
#include "script/zr_scmd_base.h"
#include "script/zr_scmd_gsm_at.h"

using namespace Korvel::Elmeter;
using namespace Korvel::System;

TEST(ScmdGsmAt, FieldsInTheirOrderAndANewWriteCommand)
{
    T_ScriptCmd_SetGSM_AT_Params cmd;
    // Expected name and value pointer at each index; GetFieldOnIndex must return them in this
    // order.
    const std::vector<std::pair<std::wstring, const T_MeterValueBase*>> expected = {
        {L"IMEI", &cmd.IMEI},
        {L"Текущее время работы (сек)", &cmd.UpTime},
        {L"Период перезапуска", &cmd.RestartTime},
        {L"Режим перезапуска", &cmd.RestartMode},
        {L"Предпочитаемый тип сети", &cmd.PrefNet},
        {L"Тип предпочтения", &cmd.PrefNetStrong},
        {L"Версия прошивки", &cmd.FWVersion},
    };
    ASSERT_EQ(cmd.GetCount_Fields(), expected.size());
    for (unsigned i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(cmd.GetFieldOnIndex(i).Name, expected[i].first) << i;
        EXPECT_EQ(cmd.GetFieldOnIndex(i).Ptr, expected[i].second) << i;
    }
    EXPECT_EQ(cmd.GetTag(), C_SCTag_GSM_AT_Set);
    EXPECT_EQ(T_ScriptCmd_GetGSM_AT_Params().GetTag(), C_SCTag_GSM_AT_Get);
    EXPECT_FALSE(cmd.RestartNeeded);
    EXPECT_FALSE(cmd.UpgradeNeeded);
    EXPECT_TRUE(cmd.FWFileName.empty());
    // The four write results are the command's own, outside the registered ones.
    EXPECT_EQ(cmd.GetCount_SetResults(), 0u);
    for (const T_ScriptCmdResult* result :
         {&cmd.ResWrite_RestartDelay, &cmd.ResWrite_RestartCmd, &cmd.ResWrite_PrefNet, &cmd.ResWrite_UpLoadFW})
        EXPECT_EQ(result->Result, C_ResSum_NotNeeded);
}

TEST(ScmdGsmAt, DictionariesShowTheNames)
{
    T_ScriptCmd_GetGSM_AT_Params cmd;
    struct S_Case {
        T_MeterValue_SIntWithDict* Value;
        int64_t Number;
        const wchar_t* Text;
    };
    // Every dictionary maps -1 to its unknown entry; each text is checked as the name, a space and
    // the number in parentheses.
    const S_Case cases[] = {
        {&cmd.RestartMode, -1, L"Неизвестно"},
        {&cmd.RestartMode, 0, L"Когда нет обмена"},
        {&cmd.RestartMode, 1, L"Сразу по сигналу"},
        {&cmd.PrefNet, -1, L"Неизвестно"},
        {&cmd.PrefNet, 0, L"NBIOT"},
        {&cmd.PrefNet, 1, L"GSM"},
        {&cmd.PrefNet, 2, L"Равноприоритетны"},
        {&cmd.PrefNet, 3, L"Безразличный"},
        {&cmd.PrefNetStrong, -1, L"Неизвестно"},
        {&cmd.PrefNetStrong, 0, L"Строгое предпочтение"},
        {&cmd.PrefNetStrong, 1, L"Предпочтение по возможности"},
    };
    for (const S_Case& c : cases) {
        c.Value->SetGood(c.Number);
        EXPECT_EQ(c.Value->GetFrStr_Value(false), std::wstring(c.Text) + L" (" + std::to_wstring(c.Number) + L")");
    }
    EXPECT_EQ(cmd.RestartMode.Dict.size(), 3u);
    EXPECT_EQ(cmd.PrefNet.Dict.size(), 5u);
    EXPECT_EQ(cmd.PrefNetStrong.Dict.size(), 3u);
    // A number missing from the dictionary prints as the bare number, e.g. 4 gives "4".
    cmd.PrefNet.SetGood(int64_t{4});
    EXPECT_EQ(cmd.PrefNet.GetFrStr_Value(false), L"4");
}

// A run copies the command twice; the write command's results, flags and file name come back with it.
TEST(ScmdGsmAt, AWriteCommandsCopyKeepsResultsFlagsAndFileName)
{
    // Ownership of the script moves into RoundTrip, which returns the command as found in back.
    auto script = std::make_unique<T_MeterScript>(T_MeterScript::C_CM_AT);
    auto* cmd = ScmdTest::AddTo<T_ScriptCmd_SetGSM_AT_Params>(*script, C_SCTag_GSM_AT_Set);
    ASSERT_NE(cmd, nullptr);
    cmd->RestartTime.SetGood(uint64_t{600});
    cmd->PrefNet.SetGood(int64_t{T_ScriptCmd_GetGSM_AT_Params::C_Equal});
    cmd->IMEI.SetGood(std::wstring(L"861234567890123"));
    cmd->RestartNeeded = true;
    cmd->UpgradeNeeded = true;
    cmd->FWFileName = L"/tmp/прошивка.bin";
    // An exchange error recorded with Set(false, ...) must come back with its text intact.
    TError refused;
    refused.Set_ExchangeError(L"Ошибка передачи", L"");
    cmd->ResWrite_RestartDelay.Set(true, TError());
    cmd->ResWrite_RestartCmd.Set_NotStarted();
    cmd->ResWrite_PrefNet.Set(false, refused);
    // Set_NotSupported reads back as C_ResSum_CompleteError, as the checks on the copy show.
    cmd->ResWrite_UpLoadFW.Set_NotSupported();

    T_MeterScript back;
    auto* copy = ScmdTest::RoundTrip<T_ScriptCmd_SetGSM_AT_Params>(std::move(script), back);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->RestartTime.Value, 600u);
    EXPECT_EQ(copy->PrefNet.Value, T_ScriptCmd_GetGSM_AT_Params::C_Equal);
    // The copy rebuilds the dictionary too, so the copied value still prints names.
    EXPECT_EQ(copy->PrefNet.Dict.size(), 5u);
    EXPECT_EQ(copy->IMEI.Value, L"861234567890123");
    EXPECT_TRUE(copy->RestartNeeded);
    EXPECT_TRUE(copy->UpgradeNeeded);
    EXPECT_EQ(copy->FWFileName, L"/tmp/прошивка.bin");
    EXPECT_EQ(copy->ResWrite_RestartDelay.Result, C_ResSum_CompleteSuccess);
    EXPECT_EQ(copy->ResWrite_RestartCmd.Result, C_ResSum_NotStarted);
    EXPECT_EQ(copy->ResWrite_PrefNet.Result, C_ResSum_CompleteError);
    EXPECT_EQ(copy->ResWrite_PrefNet.Error.GetFrStr(), L"Ошибка передачи");
    EXPECT_EQ(copy->ResWrite_UpLoadFW.Result, C_ResSum_CompleteError);

    // Clearing before a run: the write command keeps its values and, unregistered, its results.
    copy->ClearResult();
    EXPECT_TRUE(copy->RestartTime.IsGood());
    EXPECT_EQ(copy->ResWrite_PrefNet.Result, C_ResSum_CompleteError);

    T_ScriptCmd_GetGSM_AT_Params read;
    read.IMEI.SetGood(std::wstring(L"1"));
    // The read command's ClearResult empties its values, unlike the write command's.
    read.ClearResult();
    EXPECT_TRUE(read.IMEI.IsEmpty());
    T_ScriptCmd_SetGSM_AT_Params other;
    // Assign returns false when the source is a read command, so a write command cannot be filled
    // from one.
    EXPECT_FALSE(other.Assign(read)) << "a read command is not a write command";
}
