/*
 * Tests the script command base and the script container. Covered are the result record of one
 * step and the summary a script derives from its commands. Commands derive their summaries from
 * counts, from their write records or from the values they read. Tests build T_MeterScript
 * objects, add commands by tag with AddNewItem, set Result, ResultSummary and ResultError by hand,
 * then call the step under test. The copy tests check that a copied command owns its values and
 * that its field registry points at those values rather than the source's.
 */
#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "script/zr_scmd_base.h"
#include "script/zr_scmd_clock.h"
#include "script/zr_scmd_passport.h"

using namespace Korvel::Elmeter;
using namespace Korvel::System;

// Only CompleteError and PartialSuccess count as errors; a default-constructed record is
// NotNeeded.
TEST(ScriptCmdResult, ErrorOnlyForFailedOrPartial)
{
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
    // Set(false, err) makes the record a complete error holding err. Its text joins the summary
    // name and the error text with ', Err: '.
    rec.Set(false, err);
    EXPECT_EQ(rec.Result, C_ResSum_CompleteError);
    EXPECT_EQ(rec.GetFrStr(), GetName_E_ResultSummary(C_ResSum_CompleteError) + L", Err: " + err.GetFrStr());

    // Clearing the copy's error and marking it NotStarted must leave the original record
    // untouched.
    T_ScriptCmdResult copy(rec);
    copy.Error.Clear();
    copy.Set_NotStarted();
    EXPECT_TRUE(rec.Error.IsError());
    EXPECT_EQ(rec.Result, C_ResSum_CompleteError);

    T_ScriptCmdResult moved(std::move(copy));
    EXPECT_EQ(moved.Result, C_ResSum_NotStarted);

    // Set_NotSupported replaces the earlier timeout with a single NoSupportedMode item.
    rec.Set_NotSupported();
    EXPECT_EQ(rec.Result, C_ResSum_CompleteError);
    ASSERT_EQ(rec.Error.Items.size(), 1u);
    EXPECT_EQ(rec.Error.GetLastCode(), C_ERC_NoSupportedMode);
    EXPECT_EQ(rec.Error.GetLastItem()->MesMain, L"Режим/команда не поддерживается");

    // Clear returns the record to NotNeeded with no error, and its text is then the summary name
    // alone.
    rec.Clear();
    EXPECT_EQ(rec.Result, C_ResSum_NotNeeded);
    EXPECT_FALSE(rec.Error.IsError());
    EXPECT_EQ(rec.GetFrStr(), GetName_E_ResultSummary(C_ResSum_NotNeeded));
}

// ---------------------------------------------------------------------------------------------------------
// Script summary

namespace {

// The summaries of a script's commands, in order, and the script summary they must give.
struct SummaryCase {
    const char* Name;
    std::vector<E_ResultSummary> Commands;
    E_ResultSummary Expected;
};

// Names each instance after its case.
std::string CaseName(const ::testing::TestParamInfo<SummaryCase>& pInfo)
{
    return pInfo.param.Name;
}

class ScriptSummary : public ::testing::TestWithParam<SummaryCase> {};

} // namespace

TEST_P(ScriptSummary, FromTheCommandsSummaries)
{
    T_MeterScript script;
    for (E_ResultSummary summary : GetParam().Commands)
        script.AddNewItem(C_SCTag_Test)->ResultSummary = summary;
    // Result starts false so the test can show that CalculateSummary leaves it alone.
    script.Result = false;

    script.CalculateSummary();

    EXPECT_EQ(script.ResultSummary, GetParam().Expected);
    EXPECT_FALSE(script.Result) << "the summary leaves the result flag alone";
    EXPECT_EQ(script.GetFrStr_ResultSummary(), GetName_E_ResultSummary(GetParam().Expected));
}

// An empty script, or one with only NotNeeded or NotStarted commands, is NotStarted. Success
// alongside NotNeeded stays success, but success alongside NotStarted or an error is partial. An
// error alongside only NotStarted or NotNeeded is a complete error.
INSTANTIATE_TEST_SUITE_P(
    All, ScriptSummary,
    ::testing::Values(
        SummaryCase{"Empty", {}, C_ResSum_NotStarted},
        SummaryCase{"SuccessAndNotNeeded", {C_ResSum_CompleteSuccess, C_ResSum_NotNeeded}, C_ResSum_CompleteSuccess},
        SummaryCase{"SuccessAndNotStarted", {C_ResSum_CompleteSuccess, C_ResSum_NotStarted}, C_ResSum_PartialSuccess},
        SummaryCase{"ErrorAndNotStarted", {C_ResSum_CompleteError, C_ResSum_NotStarted}, C_ResSum_CompleteError},
        SummaryCase{"ErrorAndNotNeeded", {C_ResSum_NotNeeded, C_ResSum_CompleteError}, C_ResSum_CompleteError},
        SummaryCase{"ErrorAndSuccess", {C_ResSum_CompleteError, C_ResSum_CompleteSuccess}, C_ResSum_PartialSuccess},
        SummaryCase{"PartialAlone", {C_ResSum_PartialSuccess}, C_ResSum_PartialSuccess},
        SummaryCase{"AllNotNeeded", {C_ResSum_NotNeeded, C_ResSum_NotNeeded}, C_ResSum_NotStarted},
        SummaryCase{"AllNotStarted", {C_ResSum_NotStarted, C_ResSum_NotStarted}, C_ResSum_NotStarted}),
    CaseName);

TEST(Script, PrepareResetsTheOutcomeAndEveryCommand)
{
    // The 3 passed in is kept as CM_Number through the reset.
    T_MeterScript script(3);
    T_ScriptCmdBase* cmd = script.AddNewItem(C_SCTag_GetStatus);
    cmd->Result = false;
    cmd->ResultSummary = C_ResSum_CompleteError;
    cmd->ResultError.Set_TimeOut(L"Нет ответа", L"");
    script.Result = false;
    script.ResultSummary = C_ResSum_CompleteError;
    script.ResultError.Set_TimeOut(L"Нет ответа", L"");
    script.DurationTimeSec = 40;

    // Sets Result true, NotStarted and no error on the script and on each command, zeroes the
    // duration, and sets start and end to one current time.
    script.PrepareBeforeStart();

    EXPECT_TRUE(script.Result);
    EXPECT_EQ(script.ResultSummary, C_ResSum_NotStarted);
    EXPECT_FALSE(script.ResultError.IsError());
    EXPECT_EQ(script.DurationTimeSec, 0u);
    EXPECT_EQ(script.StartTime, script.EndTime);
    EXPECT_NE(script.StartTime.Year, 0);
    EXPECT_TRUE(cmd->Result);
    EXPECT_EQ(cmd->ResultSummary, C_ResSum_NotStarted);
    EXPECT_FALSE(cmd->ResultError.IsError());
    EXPECT_EQ(script.CM_Number, 3);
}

// ---------------------------------------------------------------------------------------------------------
// Command summaries

TEST(CmdSummary, FromCounts)
{
    struct Case {
        unsigned Asked, Success, Errors;
        E_ResultSummary Expected;
    };
    // Each case is Asked, Success, Errors. Nothing asked gives NotStarted whatever the other
    // counts, and nothing succeeded gives a complete error even with no errors counted. Some
    // success gives partial, unless everything asked succeeded: 3/2/1 is partial, 2/2/0 is
    // success.
    const Case cases[] = {
        {0, 0, 0, C_ResSum_NotStarted},     {0, 2, 1, C_ResSum_NotStarted},      {3, 0, 3, C_ResSum_CompleteError},
        {2, 0, 0, C_ResSum_CompleteError},  {3, 2, 1, C_ResSum_PartialSuccess}, {2, 2, 0, C_ResSum_CompleteSuccess},
    };
    for (const Case& c : cases) {
        T_ScriptCmd_Test cmd;
        cmd.SetResultSummary(c.Asked, c.Success, c.Errors);
        EXPECT_EQ(cmd.ResultSummary, c.Expected) << c.Asked << "/" << c.Success << "/" << c.Errors;
    }
}

TEST(CmdSummary, ByWriteResults)
{
    struct Case {
        const char* Name;
        E_ResultSummary Records[4];
        E_ResultSummary Expected;
    };
    // Short names keep the table of four records per case on one line.
    const E_ResultSummary NS = C_ResSum_NotStarted, ER = C_ResSum_CompleteError, OK = C_ResSum_CompleteSuccess,
                          PA = C_ResSum_PartialSuccess, NN = C_ResSum_NotNeeded;
    // All NotStarted counts as failure and all NotNeeded as nothing to do. NotStarted next to a
    // success is ignored, while a failure next to a success gives partial. PartialSuccess records
    // count as neither success nor failure.
    const Case cases[] = {
        {"all planned, none run", {NS, NS, NS, NS}, C_ResSum_CompleteError},
        {"nothing needed", {NN, NN, NN, NN}, C_ResSum_NotStarted},
        {"one written, rest not needed", {OK, NN, NN, NN}, C_ResSum_CompleteSuccess},
        {"one written, one never run", {OK, NS, NN, NN}, C_ResSum_CompleteSuccess},
        {"one written, one failed", {OK, ER, NN, NN}, C_ResSum_PartialSuccess},
        {"partial records are not counted", {PA, PA, NN, NN}, C_ResSum_NotStarted},
    };
    for (const Case& c : cases) {
        T_ScriptCmd_SetCalendar cmd;
        // The four write records of a calendar command, in the order Records fills them.
        T_ScriptCmdResult* records[] = {&cmd.SetRes_CalendarPassive, &cmd.SetRes_ActivationTime,
                                        &cmd.SetRes_SpecialDays, &cmd.SetRes_ActivateCalendar};
        for (int i = 0; i < 4; ++i)
            records[i]->Result = c.Records[i];
        cmd.SetResultSummary_BySetResults();
        EXPECT_EQ(cmd.ResultSummary, c.Expected) << c.Name;
    }
}

TEST(CmdSummary, AfterARead)
{
    struct Case {
        const char* Name;
        E_MeterValueStatus Clock, Utc;
        E_ResultSummary Expected;
    };
    // Good counts as read and Bad as failed. Empty, NotSupported and AccessDenied count as
    // neither, so a clock and UTC that both lack a value give NotStarted.
    const Case cases[] = {
        {"good only", C_MVS_Good, C_MVS_Empty, C_ResSum_CompleteSuccess},
        {"good and bad", C_MVS_Good, C_MVS_Bad, C_ResSum_PartialSuccess},
        {"bad only", C_MVS_NotSupported, C_MVS_Bad, C_ResSum_CompleteError},
        {"neither", C_MVS_NotSupported, C_MVS_AccessDenied, C_ResSum_NotStarted},
    };
    for (const Case& c : cases) {
        T_ScriptCmd_GetClock cmd;
        // An earlier error is set so the test can show that the summary call clears it.
        cmd.ResultError.Set_TimeOut(L"старая", L"");
        cmd.MeterClock.SetStatus(c.Clock);
        cmd.UTC.SetStatus(c.Utc);
        // A call with true and an empty error must keep Result true, clear the old error and take
        // the summary from the values.
        cmd.SetResultSummary(true, TError(), true);
        EXPECT_EQ(cmd.ResultSummary, c.Expected) << c.Name;
        EXPECT_TRUE(cmd.Result) << c.Name;
        EXPECT_FALSE(cmd.ResultError.IsError()) << c.Name;
    }

    T_ScriptCmd_GetClock failed;
    failed.MeterClock.SetGood(TDateTime(2024, 5, 6));
    TError err;
    err.Set_TimeOut(L"Нет ответа", L"");
    // With false and a timeout the summary is a complete error even though the clock is good. The
    // text joins the summary name and the error with ': '.
    failed.SetResultSummary(false, err, false);
    EXPECT_FALSE(failed.Result);
    EXPECT_EQ(failed.ResultSummary, C_ResSum_CompleteError) << "a failed read is an error whatever the values";
    EXPECT_EQ(failed.ResultError.GetLastCode(), C_ERC_TimeOut);
    EXPECT_EQ(failed.GetFrStr_ResultSummary(), GetName_E_ResultSummary(C_ResSum_CompleteError) + L": " + err.GetFrStr());
}

TEST(CmdSummary, ClearDevErrKeepsTheScriptGoingOnlyAfterADeviceError)
{
    TError devErr;
    // A device error, even one carrying C_ERC_NoError, moves to dest as C_ERC_ExtDevice and is
    // removed from the source; the call returns true so the script can go on.
    devErr.Set_DevError(C_ERC_NoError, 3, L"Отказ устройства", L"");
    TError dest;
    EXPECT_TRUE(T_ScriptCmdBase::ClearDevErr(devErr, dest));
    EXPECT_FALSE(devErr.IsError()) << "the device error is taken out of the run's error";
    EXPECT_EQ(dest.GetLastCode(), C_ERC_ExtDevice);

    TError timeOut;
    timeOut.Set_TimeOut(L"Нет ответа", L"");
    TError dest2;
    // Any other error is copied to dest and stays in the source, and the call returns false.
    EXPECT_FALSE(T_ScriptCmdBase::ClearDevErr(timeOut, dest2));
    EXPECT_EQ(timeOut.GetLastCode(), C_ERC_TimeOut) << "any other error stays and ends the command";
    EXPECT_EQ(dest2.GetLastCode(), C_ERC_TimeOut);

    TError none;
    // No error returns true and leaves dest as it was.
    EXPECT_TRUE(T_ScriptCmdBase::ClearDevErr(none, dest2));
    EXPECT_EQ(dest2.GetLastCode(), C_ERC_TimeOut) << "without an error the destination stays";
}

// ---------------------------------------------------------------------------------------------------------
// Copying

TEST(ScriptCopy, TheCopyOwnsItsOwnCommandsAndCarriesTheContext)
{
    // A local whose address must reach the copy unchanged through ContextParams.
    int context = 7;
    T_MeterScript src(101);
    src.CheckDeviceChanged = false;
    src.ResultSummary = C_ResSum_PartialSuccess;
    src.ResultError.Set_TimeOut(L"Нет ответа", L"");
    auto* clock = static_cast<T_ScriptCmd_SetClock*>(src.AddNewItem(C_SCTag_SetClock));
    clock->ContextID = 42;
    clock->ContextParams = &context;
    clock->UTC.SetGood(180);
    clock->SetDateTimeMode = T_ScriptCmd_SetClock::C_Specified;
    clock->ResultSummary = C_ResSum_CompleteError;

    T_MeterScript copy;
    // The target already holds a different command, which the assignment must replace.
    copy.AddNewItem(C_SCTag_GetStatus);
    copy = src;

    ASSERT_EQ(copy.GetCount(), 1u);
    auto* copied = dynamic_cast<T_ScriptCmd_SetClock*>(copy.GetItemOnIndex(0));
    ASSERT_NE(copied, nullptr);
    EXPECT_NE(copied, clock);
    EXPECT_EQ(copied->ContextID, 42);
    EXPECT_EQ(copied->ContextParams, &context);
    EXPECT_EQ(copied->ResultSummary, C_ResSum_CompleteError);
    EXPECT_EQ(copied->SetDateTimeMode, T_ScriptCmd_SetClock::C_Specified);
    EXPECT_EQ(copy.CM_Number, 101);
    EXPECT_FALSE(copy.CheckDeviceChanged);
    EXPECT_EQ(copy.ResultSummary, C_ResSum_PartialSuccess);
    EXPECT_EQ(copy.ResultError.GetLastCode(), C_ERC_TimeOut);

    // The copy's field registry points at the copy's own values.
    for (unsigned i = 0; i < copied->GetCount_Fields(); ++i)
        EXPECT_NE(copied->GetFieldOnIndex(i).Ptr, clock->GetFieldOnIndex(i).Ptr) << i;
    // Writes through the copy's field registry; the check on copied->UTC below shows that index 6
    // is UTC.
    static_cast<T_MeterValue_SInt*>(copied->GetFieldOnIndex(6).Ptr)->SetGood(-60);
    copied->SetDateTimeMode = T_ScriptCmd_SetClock::C_NoChange;
    EXPECT_EQ(clock->UTC.Value, 180) << "changing the copy leaves the source";
    EXPECT_EQ(clock->SetDateTimeMode, T_ScriptCmd_SetClock::C_Specified);
    EXPECT_EQ(copied->UTC.Value, -60);

    // Self-assignment through a const reference must keep the one command rather than drop it.
    T_MeterScript self(src);
    const T_MeterScript& same = self;
    self = same;
    EXPECT_EQ(self.GetCount(), 1u) << "assigning a script to itself keeps its commands";
}

TEST(ScriptCopy, AssignBetweenDifferentTagsCopiesNothing)
{
    T_ScriptCmd_GetClock get;
    get.UTC.SetGood(180);
    get.ResultSummary = C_ResSum_CompleteSuccess;
    get.ContextID = 5;
    T_ScriptCmd_SetClock set;

    // Assign between commands of different tags returns false and leaves the target's values,
    // summary and context untouched.
    EXPECT_FALSE(set.Assign(get));
    EXPECT_TRUE(set.UTC.IsEmpty());
    EXPECT_EQ(set.ResultSummary, C_ResSum_NotStarted);
    EXPECT_EQ(set.ContextID, 0);
    EXPECT_FALSE(get.Assign(set));
}

// Commands can be neither copy-constructed nor copy-assigned; the copies above go through the
// script's assignment and Assign.
TEST(ScriptCopy, CommandsAreNeverCopiedByValue)
{
    static_assert(!std::is_copy_constructible_v<T_ScriptCmdBase>);
    static_assert(!std::is_copy_assignable_v<T_ScriptCmdBase>);
    static_assert(!std::is_copy_constructible_v<T_ScriptCmd_SetCalendar>);
    static_assert(!std::is_copy_assignable_v<T_ScriptCmd_GetCurReading>);
}

// ---------------------------------------------------------------------------------------------------------
// Script container

TEST(Script, AddNewItemRefusesTagsWithoutAClass)
{
    // A default script uses C_CM_Meter and has CheckDeviceChanged set.
    T_MeterScript script;
    EXPECT_EQ(script.CM_Number, T_MeterScript::C_CM_Meter);
    EXPECT_TRUE(script.CheckDeviceChanged);
    // Unknown, SetArea and a raw tag value give no command and add nothing.
    for (E_ScriptCmdTag tag : {C_SCTag_Unknown, C_SCTag_SetArea, static_cast<E_ScriptCmdTag>(19)})
        EXPECT_EQ(script.AddNewItem(tag), nullptr) << tag;
    EXPECT_EQ(script.GetCount(), 0u);

    T_ScriptCmdBase* test = script.AddNewItem(C_SCTag_Test);
    ASSERT_NE(test, nullptr);
    EXPECT_EQ(script.GetItemOnIndex(0), test);
    // An index past the end gives null.
    EXPECT_EQ(script.GetItemOnIndex(1), nullptr);
}

TEST(Script, ClearDropsTheCommandsAndKeepsTheSettings)
{
    T_MeterScript script(100);
    script.AddNewItem(C_SCTag_GetClock);
    script.CheckDeviceChanged = false;
    script.Result = false;
    script.ResultSummary = C_ResSum_CompleteError;
    script.ResultError.Set_TimeOut(L"Нет ответа", L"");
    script.DurationTimeSec = 12;

    // Drops the commands and resets Result, summary and error, but keeps the duration,
    // CheckDeviceChanged and CM_Number.
    script.Clear();

    EXPECT_EQ(script.GetCount(), 0u);
    EXPECT_TRUE(script.Result);
    EXPECT_EQ(script.ResultSummary, C_ResSum_NotStarted);
    EXPECT_FALSE(script.ResultError.IsError());
    EXPECT_EQ(script.DurationTimeSec, 12u);
    EXPECT_FALSE(script.CheckDeviceChanged);
    EXPECT_EQ(script.CM_Number, 100);
}

// ---------------------------------------------------------------------------------------------------------
// Command base

TEST(CmdBase, ClearResultEmptiesAReadCommandAndKeepsTheContext)
{
    int context = 0;
    T_ScriptCmd_GetClock cmd;
    cmd.MeterClock.SetGood(TDateTime(2024, 5, 6));
    cmd.St_DayLightSaved.SetGood(true);
    cmd.Result = false;
    cmd.ResultSummary = C_ResSum_CompleteError;
    cmd.ResultError.Set_TimeOut(L"Нет ответа", L"");
    // Start and finish set both times, so the test can show that ClearResult resets ExecuteTime
    // and keeps StartExecuteTime.
    cmd.StartExecute();
    cmd.FinishExecute();
    cmd.ContextID = 3;
    cmd.ContextParams = &context;
    const TDateTime started = cmd.StartExecuteTime;

    // Empties every registered field and resets result, summary, error and end time, keeping the
    // start time and the context.
    cmd.ClearResult();

    for (unsigned i = 0; i < cmd.GetCount_Fields(); ++i)
        EXPECT_TRUE(cmd.GetFieldOnIndex(i).Ptr->IsEmpty()) << i;
    EXPECT_TRUE(cmd.Result);
    EXPECT_EQ(cmd.ResultSummary, C_ResSum_NotStarted);
    EXPECT_FALSE(cmd.ResultError.IsError());
    EXPECT_EQ(cmd.ExecuteTime.Year, 0) << "no end time";
    EXPECT_EQ(cmd.ExecuteTime.Day, 0);
    EXPECT_EQ(cmd.StartExecuteTime, started);
    EXPECT_EQ(cmd.ContextID, 3);
    EXPECT_EQ(cmd.ContextParams, &context);
}

TEST(CmdBase, GetStatusText)
{
    T_ScriptCmd_GetStatus cmd;
    EXPECT_EQ(cmd.GetFrStr_FullInfo(), L"") << "an empty status gives no text";

    // A good status of 32 false bits must appear in braces with its value text.
    cmd.Status.SetGood(std::vector<bool>(32, false));
    ASSERT_TRUE(cmd.Status.IsGood());
    EXPECT_EQ(cmd.GetFrStr_FullInfo(), L"{Статус устройства: " + cmd.Status.GetFrStr_Value(false) + L"}");
}

TEST(CmdBase, FieldLookup)
{
    T_ScriptCmd_GetPassport cmd;
    // Two fields share this object code; the lookup returns the first, PartnersID.
    const S_FieldInfo* field = cmd.Fields_GetOnObis(TObis(L"0.0.40.0.0.255"));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->Ptr, &cmd.PartnersID) << "the first of two fields on one object";
    EXPECT_EQ(cmd.Fields_GetOnObis(TObis(L"1.0.99.1.0.255")), nullptr);
    EXPECT_EQ(cmd.Fields_GetOnObis(TObis()), nullptr) << "not the fields without an object";

    // An index equal to the count gives an empty S_FieldInfo with a null Ptr instead of failing.
    const S_FieldInfo outside = cmd.GetFieldOnIndex(cmd.GetCount_Fields());
    EXPECT_TRUE(outside.Name.empty());
    EXPECT_EQ(outside.Ptr, nullptr);

    // Write mode 0 must reach every registered field.
    cmd.Fields_SetAllWriteMode(0);
    for (unsigned i = 0; i < cmd.GetCount_Fields(); ++i)
        EXPECT_EQ(cmd.GetFieldOnIndex(i).Ptr->WriteMode, 0) << i;
}

TEST(CmdBase, ExecutionTimes)
{
    T_ScriptCmd_Test cmd;
    cmd.StartExecute();
    // StartExecute sets ExecuteTime equal to the start time.
    EXPECT_EQ(cmd.ExecuteTime, cmd.StartExecuteTime);
    // Moving the start back 250 ms makes FinishExecute report at least 250 ms.
    cmd.StartExecuteTime.IncMS(-250);
    cmd.FinishExecute();
    EXPECT_GE(cmd.DurationTimeMs, 250u);
    EXPECT_EQ(cmd.GetFrStr_TagName(), GetName_E_ScriptCmdTag(C_SCTag_Test));
}
