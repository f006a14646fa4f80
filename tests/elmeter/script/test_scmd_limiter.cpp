/*
 * Checks the limiter and relay script commands. For limiters, ClearResult empties the read
 * limiters but leaves the quality set, the quality set is searched by threshold type, and on the
 * write command ClearResult resets all six kinds of result while the values to write and an
 * already made copy stay. For the relay, its value and parts are bound to one COSEM object,
 * whether the control mode is written and a method executed follows from status, mark and method,
 * and results survive a script copy and are reset by ClearResult.
 */
#include <gtest/gtest.h>

#include <vector>

#include "script/scmd_test_util.h"
#include "script/zr_scmd_base.h"
#include "script/zr_scmd_limiter.h"

using namespace Korvel::Elmeter;
using namespace Korvel::System;

namespace {

// Builds a quality set item of the given type with a good minimum, and marks the item itself good
// so it counts as holding data.
T_MeterValue_QualitySet Quality(E_ThresoldObjectType pType, double pMin)
{
    T_MeterValue_QualitySet item;
    item.Type = pType;
    item.MinValue.SetGood(pMin);
    item.SetGood();
    return item;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------
// Limiters

TEST(ScmdLimiters, ClearEmptiesTheLimitersAndLeavesTheQualitySet)
{
    T_ScriptCmd_GetLimiters cmd;
    // A new read command is in C_OnlyLimiters mode with no limiters and no quality set items.
    EXPECT_EQ(cmd.WorkMode, T_ScriptCmd_GetLimiters::C_OnlyLimiters);
    EXPECT_TRUE(cmd.Limiters.empty() && cmd.QualitySet.empty());

    cmd.Limiters.emplace_back();
    cmd.Limiters[0].Type = T_MeterValue_Limiter::C_LimType_Over;
    cmd.Limiters[0].SetGood();
    cmd.QualitySet.push_back(Quality(C_Type_Voltage, 207.0));

    cmd.ClearResult();

    // The limiter entry stays in the list but is emptied; the quality set entry keeps its status,
    // type and minimum.
    EXPECT_TRUE(cmd.Limiters[0].IsEmpty());
    ASSERT_EQ(cmd.QualitySet.size(), 1u);
    EXPECT_TRUE(cmd.QualitySet[0].IsGood());
    EXPECT_EQ(cmd.QualitySet[0].Type, C_Type_Voltage);
    EXPECT_DOUBLE_EQ(cmd.QualitySet[0].MinValue.Value, 207.0);
}

TEST(ScmdLimiters, QualityIndexByType)
{
    T_ScriptCmd_SetLimiters cmd;
    // An empty set gives -1.
    EXPECT_EQ(cmd.GetIndexQuality_ByType(C_Type_Voltage), -1);
    // Two items share the voltage type, 207 first and 190 second.
    cmd.QualitySet = {Quality(C_Type_Freq1, 49.0), Quality(C_Type_Voltage, 207.0), Quality(C_Type_Voltage, 190.0)};
    // The first match wins: voltage is found at index 1, ahead of the duplicate at 2.
    EXPECT_EQ(cmd.GetIndexQuality_ByType(C_Type_Voltage), 1);
    EXPECT_EQ(cmd.GetIndexQuality_ByType(C_Type_Freq1), 0);
    EXPECT_EQ(cmd.GetIndexQuality_ByType(C_Type_Temp), -1);
}

TEST(ScmdLimiters, WriteClearResetsEveryResultAndKeepsTheValues)
{
    T_ScriptCmd_SetLimiters cmd;
    cmd.WorkMode = T_ScriptCmd_GetLimiters::C_Both;
    cmd.Limiters.emplace_back();
    cmd.Limiters[0].Thresold.SetGood(6000.0);
    // Each result slot gets an outcome, error, success or not started, so the copy and the clear
    // below have something to carry and to change.
    cmd.Limiters[0].WriteResult.Set(false, ScmdTest::TimeOut());
    cmd.QualitySet.push_back(Quality(C_Type_Voltage, 207.0));
    cmd.QualitySet[0].WriteResult_MinValue.Set(false, ScmdTest::TimeOut());
    cmd.QualitySet[0].WriteResult_MaxValue.Set(true, TError());
    cmd.QualitySet[0].WriteResult_TimeValue.Set_NotStarted();
    cmd.WriteResult_Limiters.Set(false, ScmdTest::TimeOut());
    cmd.WriteResult_QualitySet.Set(true, TError());

    T_MeterScript script;
    // AddNewItem builds the command for the tag; the static_cast relies on C_SCTag_SetLimiters
    // producing a set-limiters command.
    auto* copy = static_cast<T_ScriptCmd_SetLimiters*>(script.AddNewItem(C_SCTag_SetLimiters));
    // Assign copies mode, values and every result, including the timeout code inside the nested
    // limiter result.
    ASSERT_TRUE(copy->Assign(cmd));
    EXPECT_EQ(copy->WorkMode, T_ScriptCmd_GetLimiters::C_Both);
    EXPECT_EQ(copy->WriteResult_Limiters.Result, C_ResSum_CompleteError);
    EXPECT_EQ(copy->WriteResult_QualitySet.Result, C_ResSum_CompleteSuccess);
    ASSERT_EQ(copy->Limiters.size(), 1u);
    EXPECT_EQ(copy->Limiters[0].WriteResult.Error.GetLastCode(), C_ERC_TimeOut);
    EXPECT_EQ(copy->QualitySet[0].WriteResult_MinValue.Result, C_ResSum_CompleteError);

    // Cleared after copying, so the copy must keep its own results.
    cmd.ClearResult();

    for (const T_ScriptCmdResult* res :
         {&cmd.WriteResult_Limiters, &cmd.WriteResult_QualitySet, &cmd.Limiters[0].WriteResult,
          &cmd.QualitySet[0].WriteResult_MinValue, &cmd.QualitySet[0].WriteResult_MaxValue,
          &cmd.QualitySet[0].WriteResult_TimeValue}) {
        // Each result returns to C_ResSum_NotNeeded with its error cleared.
        EXPECT_EQ(res->Result, C_ResSum_NotNeeded);
        EXPECT_FALSE(res->Error.IsError());
    }
    EXPECT_TRUE(cmd.Limiters[0].Thresold.IsGood()) << "the values to write stay";
    EXPECT_TRUE(cmd.QualitySet[0].MinValue.IsGood());
    EXPECT_EQ(copy->WriteResult_Limiters.Result, C_ResSum_CompleteError) << "the copy is its own";
}

// ---------------------------------------------------------------------------------------------------------
// Relay

TEST(ScmdRelay, BoundToTheDisconnectControl)
{
    T_ScriptCmd_SetRelay cmd;
    // The relay command has a single field; its parts are reached through RelayData rather than
    // through the field table.
    ASSERT_EQ(cmd.GetCount_Fields(), 1u);
    EXPECT_EQ(cmd.GetFieldOnIndex(0).Name, L"Данные реле");
    EXPECT_EQ(cmd.GetFieldOnIndex(0).Ptr, &cmd.RelayData);
    // The whole value is bound to attribute 0 and its parts to attributes 2, 3 and 4, all on one
    // object with class 70 and read-write access.
    const std::pair<const T_MeterValueBase*, int> parts[] = {
        {&cmd.RelayData, 0}, {&cmd.RelayData.OutputState, 2}, {&cmd.RelayData.ControlState, 3},
        {&cmd.RelayData.ControlMode, 4}};
    for (const auto& [value, attr] : parts) {
        EXPECT_EQ(value->SourceCosemObject.Obis, TObis(L"0.0.96.3.10.255")) << attr;
        EXPECT_EQ(value->SourceCosemObject.ClassID, 70) << attr;
        EXPECT_EQ(value->SourceCosemObject.AttrMetNo, attr);
        EXPECT_EQ(value->SourceCosemObject.AccessMode, C_AAD_ReadWrite) << attr;
    }
    // By default no method runs, reload after execution is on, and the reload delay is 2000.
    EXPECT_EQ(cmd.RelayData.ExecMethod, T_MeterValue_Relay::C_Method_0_NoExecute);
    EXPECT_TRUE(cmd.RelayData.ReloadAfterExecute);
    EXPECT_EQ(cmd.RelayData.DelayReload, 2000);
}

TEST(ScmdRelay, WriteSelection)
{
    struct Case {
        const char* Name;
        E_MeterValueStatus ModeStatus;
        uint16_t WriteMode;
        T_MeterValue_Relay::E_MethodExecute Method;
        bool WriteMode_, Execute;
    };
    // The control mode is written only when its status is good and WriteMode is nonzero; a method
    // is executed whenever ExecMethod is not C_Method_0_NoExecute, whatever the mode's status,
    // e.g. an empty mode with C_Method_1_Disconnect still executes.
    const Case cases[] = {
        {"new command writes nothing", C_MVS_Empty, 1, T_MeterValue_Relay::C_Method_0_NoExecute, false, false},
        {"an empty mode is never written", C_MVS_Empty, 1, T_MeterValue_Relay::C_Method_1_Disconnect, false, true},
        {"a good, marked mode", C_MVS_Good, 1, T_MeterValue_Relay::C_Method_0_NoExecute, true, false},
        {"a good mode left alone", C_MVS_Good, 0, T_MeterValue_Relay::C_Method_2_Reconnect, false, true},
        {"a mode that failed to read", C_MVS_Bad, 1, T_MeterValue_Relay::C_Method_0_NoExecute, false, false},
    };
    for (const Case& c : cases) {
        T_ScriptCmd_SetRelay cmd;
        cmd.RelayData.ControlMode.SetStatus(c.ModeStatus);
        cmd.RelayData.ControlMode.WriteMode = c.WriteMode;
        cmd.RelayData.ExecMethod = c.Method;
        EXPECT_EQ(cmd.IsWriteNeeded_ControlMode(), c.WriteMode_) << c.Name;
        EXPECT_EQ(cmd.IsExecuteNeeded(), c.Execute) << c.Name;
    }
}

TEST(ScmdRelay, ResultsTravelAndClear)
{
    T_MeterScript script;
    auto* cmd = static_cast<T_ScriptCmd_SetRelay*>(script.AddNewItem(C_SCTag_SetRelay));
    cmd->RelayData.ControlMode.SetGood(uint64_t{4});
    cmd->RelayData.ExecMethod = T_MeterValue_Relay::C_Method_1_Disconnect;
    cmd->ResultWrite_ControlMode.Set(false, ScmdTest::TimeOut());
    cmd->ResultWrite_ExecuteMethod.Set(true, TError());

    // The copy constructor copies items with their results, including the timeout code.
    T_MeterScript copy(script);
    auto* copied = static_cast<T_ScriptCmd_SetRelay*>(copy.GetItemOnIndex(0));
    EXPECT_EQ(copied->ResultWrite_ControlMode.Result, C_ResSum_CompleteError);
    EXPECT_EQ(copied->ResultWrite_ControlMode.Error.GetLastCode(), C_ERC_TimeOut);
    EXPECT_EQ(copied->ResultWrite_ExecuteMethod.Result, C_ResSum_CompleteSuccess);
    EXPECT_EQ(copied->RelayData.ControlMode.Value, 4u);
    EXPECT_EQ(copied->RelayData.ExecMethod, T_MeterValue_Relay::C_Method_1_Disconnect);

    // ClearResult on the write command resets both results and keeps the mode and method to send.
    copied->ClearResult();
    EXPECT_EQ(copied->ResultWrite_ControlMode.Result, C_ResSum_NotNeeded);
    EXPECT_FALSE(copied->ResultWrite_ControlMode.Error.IsError());
    EXPECT_EQ(copied->ResultWrite_ExecuteMethod.Result, C_ResSum_NotNeeded);
    EXPECT_TRUE(copied->RelayData.ControlMode.IsGood()) << "the values to write stay";
    EXPECT_EQ(copied->RelayData.ExecMethod, T_MeterValue_Relay::C_Method_1_Disconnect);

    T_ScriptCmd_GetRelay read;
    read.RelayData.OutputState.SetGood(true);
    read.RelayData.SetGood();
    // The read command's ClearResult empties the value and its parts but not their COSEM binding.
    read.ClearResult();
    EXPECT_TRUE(read.RelayData.IsEmpty());
    EXPECT_TRUE(read.RelayData.OutputState.IsEmpty());
    EXPECT_EQ(read.RelayData.OutputState.SourceCosemObject.AttrMetNo, 2) << "the binding stays";
}
