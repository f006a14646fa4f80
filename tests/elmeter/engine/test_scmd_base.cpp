/*
 * Checks T_ScriptCmdResult on its own: which summaries count as errors, the default summary, how
 * Set, Set_NotSupported and Clear fill the result and error, and that a copy can be changed
 * without touching its source.
 */
#include <gtest/gtest.h>

#include <utility>

#include "zr_scmd_result.h"

using namespace Korvel::Elmeter;
using namespace Korvel::System;

TEST(ScriptCmdResult, ErrorOnlyForFailedOrPartial)
{
    // Only CompleteError and PartialSuccess report IsError.
    const std::pair<E_ResultSummary, bool> cases[] = {
        {C_ResSum_NotStarted, false},    {C_ResSum_CompleteError, true}, {C_ResSum_PartialSuccess, true},
        {C_ResSum_CompleteSuccess, false}, {C_ResSum_NotNeeded, false},
    };
    for (const auto& [result, isError] : cases) {
        T_ScriptCmdResult rec;
        rec.Result = result;
        EXPECT_EQ(rec.IsError(), isError) << result;
    }
    EXPECT_EQ(T_ScriptCmdResult().Result, C_ResSum_NotNeeded) << "a step never attempted is not needed";
}

TEST(ScriptCmdResult, SetCopiesErrorAndCopiesAreIndependent)
{
    TError err;
    err.Set_TimeOut(L"Нет ответа", L"");
    T_ScriptCmdResult rec;
    // Set with false gives CompleteError and keeps the given error for GetFrStr.
    rec.Set(false, err);
    EXPECT_EQ(rec.Result, C_ResSum_CompleteError);
    EXPECT_EQ(rec.GetFrStr(), GetName_E_ResultSummary(C_ResSum_CompleteError) + L", Err: " + err.GetFrStr());

    // Clearing and resetting the copy must leave rec's error and summary as they were.
    T_ScriptCmdResult copy(rec);
    copy.Error.Clear();
    copy.Set_NotStarted();
    EXPECT_TRUE(rec.Error.IsError());
    EXPECT_EQ(rec.Result, C_ResSum_CompleteError);

    T_ScriptCmdResult moved(std::move(copy));
    EXPECT_EQ(moved.Result, C_ResSum_NotStarted);

    // Set_NotSupported replaces the earlier error with a single NoSupportedMode item.
    rec.Set_NotSupported();
    EXPECT_EQ(rec.Result, C_ResSum_CompleteError);
    ASSERT_EQ(rec.Error.Items.size(), 1u);
    EXPECT_EQ(rec.Error.GetLastCode(), C_ERC_NoSupportedMode);
    EXPECT_EQ(rec.Error.GetLastItem()->MesMain, L"Режим/команда не поддерживается");

    // Clear restores the default NotNeeded summary with no error, and GetFrStr then shows only the
    // summary name.
    rec.Clear();
    EXPECT_EQ(rec.Result, C_ResSum_NotNeeded);
    EXPECT_FALSE(rec.Error.IsError());
    EXPECT_EQ(rec.GetFrStr(), GetName_E_ResultSummary(C_ResSum_NotNeeded));
}
