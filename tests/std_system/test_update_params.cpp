/*
 * Tests the update command result and the connection settings. A fresh result reports success and
 * unknown states, Clear resets only the outcome, server state codes map to display texts with a
 * numeric fallback, and an upload result is looked up by ware and OS pair.
 */
#include <gtest/gtest.h>

#include "zr_update_params.h"

using namespace Korvel::System;

namespace {

TEST(UpdateResult, StartsSucceededAndClearsOnlyItsOutcome)
{
    T_UPD_Result result;
    EXPECT_TRUE(result.CmdResult);
    EXPECT_FALSE(result.CmdError.IsError());
    EXPECT_EQ(result.GetFrStr_ComResult(), L"Успешно");
    EXPECT_EQ(result.GetFrStr_ServerState(), L"Неизвестно");
    EXPECT_EQ(result.GetFrStr_WareState(), L"Unknown");

    result.CmdResult = false;
    result.CmdError.Set_Busy(L"Сервер занят", L"");
    result.SystemErrorCode = 111;
    result.ServerState = C_ServSt_NoRunning;
    result.WareState = C_WareSt_Supported;
    result.NewFilesQuantity = 4;
    result.GetWaresResult.Wares.resize(2);
    result.GetWaresResult_RawSys.AddWare(C_SoftWare_OvraMeter);
    // When CmdResult is false, the text is a fixed prefix followed by the error's own text.
    EXPECT_EQ(result.GetFrStr_ComResult(), L"Ошибка: " + result.CmdError.GetFrStr());
    EXPECT_EQ(result.GetFrStr_ServerState(), L"Не ответил (не запущен/неправильный адрес)");

    // A copy keeps the error and the raw ware list.
    const T_UPD_Result copy = result;
    EXPECT_EQ(copy.GetWaresResult_RawSys.GetCount(), 1u);
    EXPECT_EQ(copy.CmdError.GetFrStr(), result.CmdError.GetFrStr());

    // Clear resets CmdResult, CmdError, ServerState and WareState only; the error code, the new
    // file count and both ware lists keep their values.
    result.Clear();
    EXPECT_TRUE(result.CmdResult);
    EXPECT_FALSE(result.CmdError.IsError());
    EXPECT_EQ(result.ServerState, C_ServSt_Unknown);
    EXPECT_EQ(result.WareState, C_WareSt_Unknown);
    EXPECT_EQ(result.SystemErrorCode, 111);
    EXPECT_EQ(result.NewFilesQuantity, 4u);
    EXPECT_EQ(result.GetWaresResult.Wares.size(), 2u);
    EXPECT_EQ(result.GetWaresResult_RawSys.GetCount(), 1u);
}

TEST(UpdateResult, ServerStateTexts)
{
    // Codes 1, 2 and 4 have their own texts; an unmapped code such as 7 falls back to "State # "
    // followed by the number.
    const std::vector<std::pair<uint32_t, std::wstring>> cases = {
        {1, L"Запущен"}, {2, L"Заблокирован на обслуживание"}, {4, L"Разорвал соединение"}, {7, L"State # 7"}};
    for (const auto& [state, text] : cases) {
        T_UPD_Result result;
        result.ServerState = static_cast<E_UPD_ServerState>(state);
        EXPECT_EQ(result.GetFrStr_ServerState(), text);
    }
}

TEST(UpdateResult, TheUploadOfOneWareOnOneSystem)
{
    T_UPD_Result result;
    T_UPD_Result::S_Result_UploadOneWare failed;
    failed.Ware_ID = C_SoftWare_OvraMeter;
    failed.Ware_OS = C_UPD_OS_Win32;
    failed.UploadResult = false;
    failed.UploadError.Set_Busy(L"занято", L"");
    result.UploadWaresResult.Results.push_back(failed);

    TError err;
    // When ware and OS both match, the call returns false and passes on that entry's own error,
    // here Busy.
    EXPECT_FALSE(result.GetUploadResult(C_SoftWare_OvraMeter, C_UPD_OS_Win32, err));
    EXPECT_EQ(err.GetLastItem()->MainCode, C_ERC_Busy);

    err.Clear();
    // The same ware on another OS has no entry, so the lookup adds one NotFound item.
    EXPECT_FALSE(result.GetUploadResult(C_SoftWare_OvraMeter, C_UPD_OS_Win64, err));
    ASSERT_EQ(err.Items.size(), 1u);
    EXPECT_EQ(err.Items[0].MainCode, C_ERC_NotFound);
    EXPECT_EQ(err.Items[0].MesMain, L"Запрошенный софт не обновлялся в этом сеансе");
}

TEST(UpdateResult, SettingsDefaults)
{
    const T_UPD_InitParams params;
    EXPECT_EQ(params.Port, 0);
    EXPECT_EQ(params.TO_Connect, 5000u);
    EXPECT_EQ(params.TO_Read, 10000u);
    EXPECT_EQ(params.LogLevel, 2u);
    EXPECT_EQ(params.Log, nullptr);
    EXPECT_EQ(params.HelloSign, C_UPD_DefHelloSign);
    EXPECT_EQ(params.Ware_ID, C_SoftWare_Unknown);
}

} // namespace
