/*
 * Checks the MOST parameter commands in read and write form. Fill sets every registered field
 * good, gives three settings known values and adds two servers; FillWrite adds both write flags
 * and four write results with mixed outcomes. Clearing the read form empties values and servers,
 * clearing the write form resets only its four results, copying a script keeps all of it, and the
 * write summary is derived from those four results.
 */
#include <gtest/gtest.h>

#include "script/zr_scmd_base.h"
#include "script/zr_scmd_most.h"

using namespace Korvel::Elmeter;
using namespace Korvel::System;

namespace {

using S_ServerInfo = T_ScriptCmd_CM_GetMOSTParams::S_ServerInfo;

// Builds a DNS-addressed server entry on port 8080 with the given number, address and write mode.
S_ServerInfo Server(uint8_t pNumber, const wchar_t* pAddr, S_ServerInfo::E_WriteMode pMode)
{
    S_ServerInfo server;
    server.Number = pNumber;
    server.Port = 8080;
    server.TypeAddr = S_ServerInfo::Type_DNS;
    server.Addr = pAddr;
    server.WriteMode = pMode;
    return server;
}

// Every registered value good, two servers, both flags and every result set: what a page hands the engine
// for a write, or what the engine hands back after a read.
void Fill(T_ScriptCmd_CM_GetMOSTParams& pCmd)
{
    // Walks the registered fields through the field table, so any field added to the table is
    // covered without changing this helper.
    for (unsigned i = 0; i < pCmd.GetCount_Fields(); ++i)
        pCmd.GetFieldOnIndex(i).Ptr->SetGood();
    pCmd.MainPeriod.SetGood(60);
    pCmd.IncomingPort.SetGood(4059);
    pCmd.PreferedNetwork.SetGood(T_ScriptCmd_CM_GetMOSTParams::NBIoT);
    // One server to write and one, with an empty address, to clear.
    pCmd.Servers = {Server(0, L"srv.example.org", S_ServerInfo::WM_Write), Server(2, L"", S_ServerInfo::WM_Clear)};
}

void FillWrite(T_ScriptCmd_CM_SetMOSTParams& pCmd)
{
    Fill(pCmd);
    pCmd.WriteNeeded_CommonParams = true;
    pCmd.WriteNeeded_Servers = true;
    TError err;
    // A timeout error for the servers result, so its code can be checked after copying.
    err.Set_TimeOut(L"Нет ответа", L"");
    // The four results end up as two successes, one error and one not started.
    pCmd.ResultWrite_CommonParams.Set(true, TError());
    pCmd.ResultWrite_Servers.Set(false, err);
    pCmd.ResultWrite_IncommingPort.Set_NotStarted();
    pCmd.ResultWrite_PreferedNetwork.Set(true, TError());
}

} // namespace

TEST(ScmdMost, ClearingAReadEmptiesValuesAndServers)
{
    T_ScriptCmd_CM_GetMOSTParams cmd;
    Fill(cmd);
    cmd.ClearResult();
    for (unsigned i = 0; i < cmd.GetCount_Fields(); ++i)
        EXPECT_TRUE(cmd.GetFieldOnIndex(i).Ptr->IsEmpty()) << i;
    EXPECT_TRUE(cmd.IncomingPort.IsEmpty());
    EXPECT_TRUE(cmd.PreferedNetwork.IsEmpty());
    EXPECT_TRUE(cmd.Servers.empty());
    // The dictionary keeps its four entries after clearing.
    EXPECT_EQ(cmd.PreferedNetwork.Dict.size(), 4u) << "the dictionary is no read value";
}

TEST(ScmdMost, ClearingAWriteResetsOnlyItsFourResults)
{
    T_ScriptCmd_CM_SetMOSTParams cmd;
    FillWrite(cmd);
    cmd.ClearResult();
    for (const T_ScriptCmdResult* result : {&cmd.ResultWrite_CommonParams, &cmd.ResultWrite_Servers,
                                            &cmd.ResultWrite_IncommingPort, &cmd.ResultWrite_PreferedNetwork}) {
        EXPECT_EQ(result->Result, C_ResSum_NotNeeded);
        EXPECT_FALSE(result->Error.IsError());
    }
    // The registered values and servers remain, as they are what the write sends.
    for (unsigned i = 0; i < cmd.GetCount_Fields(); ++i)
        EXPECT_TRUE(cmd.GetFieldOnIndex(i).Ptr->IsGood()) << i;
    EXPECT_EQ(cmd.MainPeriod.Value, 60u);
    EXPECT_EQ(cmd.IncomingPort.Value, 4059u);
    // 3 is the stored value of NBIoT, which Fill set.
    EXPECT_EQ(cmd.PreferedNetwork.Value, 3);
    ASSERT_EQ(cmd.Servers.size(), 2u);
    EXPECT_TRUE(cmd.WriteNeeded_CommonParams);
    EXPECT_TRUE(cmd.WriteNeeded_Servers);
}

TEST(ScmdMost, AWriteCopyKeepsEverything)
{
    T_MeterScript script(T_MeterScript::C_CM_MOST);
    auto* src = dynamic_cast<T_ScriptCmd_CM_SetMOSTParams*>(script.AddNewItem(C_SCTag_MOST_Set));
    ASSERT_NE(src, nullptr);
    FillWrite(*src);

    T_MeterScript copy;
    // Copy assignment rather than construction is exercised here; dst is found by dynamic_cast so
    // a wrong item type fails the test instead of being misread.
    copy = script;
    const auto* dst = dynamic_cast<const T_ScriptCmd_CM_SetMOSTParams*>(copy.GetItemOnIndex(0));
    ASSERT_NE(dst, nullptr);
    EXPECT_TRUE(dst->MainPeriod.IsGood());
    EXPECT_EQ(dst->MainPeriod.Value, 60u);
    EXPECT_EQ(dst->IncomingPort.Value, 4059u);
    EXPECT_EQ(dst->PreferedNetwork.Value, 3);
    ASSERT_EQ(dst->Servers.size(), 2u);
    EXPECT_EQ(dst->Servers[0].Addr, L"srv.example.org");
    EXPECT_EQ(dst->Servers[0].TypeAddr, S_ServerInfo::Type_DNS);
    EXPECT_EQ(dst->Servers[1].WriteMode, S_ServerInfo::WM_Clear);
    EXPECT_TRUE(dst->WriteNeeded_CommonParams);
    EXPECT_TRUE(dst->WriteNeeded_Servers);
    EXPECT_EQ(dst->ResultWrite_CommonParams.Result, C_ResSum_CompleteSuccess);
    EXPECT_EQ(dst->ResultWrite_Servers.Result, C_ResSum_CompleteError);
    EXPECT_EQ(dst->ResultWrite_Servers.Error.GetLastCode(), C_ERC_TimeOut);
    EXPECT_EQ(dst->ResultWrite_IncommingPort.Result, C_ResSum_NotStarted);
    EXPECT_EQ(dst->ResultWrite_PreferedNetwork.Result, C_ResSum_CompleteSuccess);
}

TEST(ScmdMost, WriteSummaryComesFromItsFourResults)
{
    T_ScriptCmd_CM_SetMOSTParams cmd;
    FillWrite(cmd);
    // With two successes, one error and one not started, the summary comes out as
    // C_ResSum_PartialSuccess.
    cmd.SetResultSummary_BySetResults();
    EXPECT_EQ(cmd.ResultSummary, C_ResSum_PartialSuccess);
}

TEST(ScmdMost, PreferedNetworkShowsItsName)
{
    T_ScriptCmd_CM_GetMOSTParams cmd;
    cmd.PreferedNetwork.SetGood(T_ScriptCmd_CM_GetMOSTParams::None);
    EXPECT_EQ(cmd.PreferedNetwork.GetFrStr_Value(false), L"Нет");
    cmd.PreferedNetwork.SetGood(T_ScriptCmd_CM_GetMOSTParams::NBIoT);
    EXPECT_EQ(cmd.PreferedNetwork.GetFrStr_Value(false), L"NBIoT");
}

TEST(ScmdMost, InformationIsReadOnlyAndSettingsAreWritable)
{
    T_ScriptCmd_CM_GetMOSTParams cmd;
    EXPECT_EQ(cmd.GetFieldOnIndex(0).Name, L"Версия протокола");
    EXPECT_EQ(cmd.GetFieldOnIndex(2).Ptr->ObjectName_Full, L"Версия прошивки");
    // None of the ten common info fields is IMEI.
    EXPECT_EQ(cmd.CommonInfoFields.size(), 10u);
    for (const T_MeterValueBase* value : cmd.CommonInfoFields)
        EXPECT_NE(value, &cmd.IMEI);
    // IMEI and network type are read only; period, port and preferred network are both writable
    // and present.
    const T_MeterValueBase* readOnly[] = {&cmd.IMEI, &cmd.NetworkType};
    for (const T_MeterValueBase* value : readOnly)
        EXPECT_FALSE(value->AccessMode_Write);
    const T_MeterValueBase* writable[] = {&cmd.MainPeriod, &cmd.IncomingPort, &cmd.PreferedNetwork};
    for (const T_MeterValueBase* value : writable)
        EXPECT_TRUE(value->AccessMode_Write && value->AccessMode_Present);

    cmd.TransparentMode.SetGood(true);
    // A boolean value prints as text rather than as a number.
    EXPECT_EQ(cmd.TransparentMode.GetFrStr_Value(false), L"Включен");
}
