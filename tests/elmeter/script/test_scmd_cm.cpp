/*
 * Tests the communication module settings commands. The read command registers 32 fields in a
 * fixed order, with per-channel entries interleaved by channel. A new read command has only
 * channel 0 and the SIM1 parts present, and it carries per-field access flags, write modes, value
 * ranges and dictionaries that show names beside raw values. The write command exposes 67 set
 * results, keeps per-channel push write modes and a restart request, and copies them through a
 * script round trip. PrepareBeforeStart resets its results while its requests and values stay.
 * Commands are created through the ScmdTest helpers in a script each test owns.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "script/scmd_test_util.h"
#include "script/zr_scmd_base.h"
#include "script/zr_scmd_cm.h"

using namespace Korvel::Elmeter;
using namespace Korvel::System;

TEST(ScmdCM, FieldsInTheOrderThePagesWalk)
{
    T_ScriptCmd_CM_GetSettings cmd;
    // Not const, because the per-channel and trailing entries are appended below.
    std::vector<std::pair<std::wstring, const T_MeterValueBase*>> expected = {
        {L"Серийный номер", &cmd.Serial},
        {L"Модель", &cmd.Model},
        {L"Версия прошивки", &cmd.Ware},
        {L"Производитель", &cmd.Manufacture},
        {L"Версия протокола", &cmd.ProtocolVer},
        {L"Дата производства", &cmd.MnfDate},
        {L"Режим работы", &cmd.AC_Mode},
        {L"Количество попыток связи с сервером", &cmd.AC_Attempts},
        {L"Задержка перед следующей попыткой", &cmd.AC_RepetitionDelay},
        {L"Список окон передачи", &cmd.AC_CommWin},
        {L"Список адресатов", &cmd.AC_AddrList},
    };
    // Channels interleave: channel 0 TCP/UDP, channel 0 IP4, channel 1 TCP/UDP, and so on. The
    // eight entries therefore alternate rather than being grouped by kind.
    for (unsigned c = 0; c < 4; ++c) {
        expected.push_back({L"TCP/UDP настройки, канал " + std::to_wstring(c), &cmd.TCPUDPSetup[c]});
        expected.push_back({L"IP4 настройки, канал " + std::to_wstring(c), &cmd.IP4Settings[c]});
    }
    expected.insert(expected.end(), {{L"Настройки GPRS SIM1", &cmd.GPRS_SIM1},
                                     {L"Настройки GPRS SIM2", &cmd.GPRS_SIM2},
                                     {L"Расширенные настройки GSM SIM1", &cmd.ExtGSM_SIM1},
                                     {L"Расширенные настройки GSM SIM2", &cmd.ExtGSM_SIM2},
                                     {L"Диагностика GSM SIM1", &cmd.GSMDiagnostic_SIM1},
                                     {L"Диагностика GSM SIM2", &cmd.GSMDiagnostic_SIM2},
                                     {L"Расширенная диагностика GSM SIM1", &cmd.ExtGSMDiagnostic_SIM1},
                                     {L"Расширенная диагностика GSM SIM2", &cmd.ExtGSMDiagnostic_SIM2}});
    for (unsigned c = 0; c < 4; ++c)
        expected.push_back({L"Настройки PUSH, канал " + std::to_wstring(c), &cmd.PushSettings[c]});
    expected.push_back({L"Настройки HDLC", &cmd.HDLCSettings});

    // 11 fixed + 8 channel entries + 8 GSM entries + 4 push channels + HDLC = 32. Checking the
    // list's own size first separates a mistake in the list from a mistake in the command.
    ASSERT_EQ(expected.size(), 32u);
    ASSERT_EQ(cmd.GetCount_Fields(), expected.size());
    for (unsigned i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(cmd.GetFieldOnIndex(i).Name, expected[i].first) << i;
        EXPECT_EQ(cmd.GetFieldOnIndex(i).Ptr, expected[i].second) << i;
    }
}

TEST(ScmdCM, ANewModuleHasOneChannelAndOneSim)
{
    T_ScriptCmd_CM_GetSettings cmd;
    for (unsigned c = 0; c < 4; ++c) {
        // Only index 0 is expected present, so channels 1 to 3 are absent in a new command even
        // though they exist as members.
        const bool present = c == 0;
        EXPECT_EQ(cmd.TCPUDPSetup[c].AccessMode_Present, present) << c;
        EXPECT_EQ(cmd.IP4Settings[c].AccessMode_Present, present) << c;
        EXPECT_EQ(cmd.PushSettings[c].AccessMode_Present, present) << c;
        // GatewayIP and DHCP_Use are absent even in channel 0, which shows that a present group
        // can hold absent members.
        EXPECT_FALSE(cmd.IP4Settings[c].GatewayIP.AccessMode_Present) << c;
        EXPECT_FALSE(cmd.IP4Settings[c].DHCP_Use.AccessMode_Present) << c;
    }
    EXPECT_TRUE(cmd.GSMDiagnostic_SIM1.AccessMode_Present);
    EXPECT_TRUE(cmd.ExtGSMDiagnostic_SIM1.AccessMode_Present);
    EXPECT_FALSE(cmd.GSMDiagnostic_SIM2.AccessMode_Present);
    EXPECT_FALSE(cmd.ExtGSMDiagnostic_SIM2.AccessMode_Present);
    EXPECT_FALSE(cmd.AC_CommWin.AccessMode_Present);
    EXPECT_FALSE(cmd.GSMDiagnostic_SIM1.AdjcentCells.AccessMode_Present);

    // What a page may change: (readable, writable, present, write mode).
    struct Row {
        const char* Name;
        const T_MeterValueBase* Value;
        bool Read, Write, Present;
        uint16_t WriteMode;
    };
    // Model, MSS, preferred SIM, IMEI and HDLC address are readable but not writable. The HDLC
    // inactivity timeout is neither readable, writable nor present. WriteMode is 0 for serial,
    // manufacturing date, auto-connect mode and the HDLC port and speed, and 1 for the rest.
    const Row rows[] = {
        {"serial", &cmd.Serial, true, true, true, 0},
        {"model", &cmd.Model, true, false, true, 1},
        {"manufacturing date", &cmd.MnfDate, true, true, true, 0},
        {"auto-connect mode", &cmd.AC_Mode, true, false, true, 0},
        {"attempts", &cmd.AC_Attempts, true, true, true, 1},
        {"address list", &cmd.AC_AddrList, true, true, true, 1},
        {"TCP/UDP port", &cmd.TCPUDPSetup[0].Port, true, true, true, 1},
        {"TCP/UDP MSS", &cmd.TCPUDPSetup[0].MSS, true, false, true, 1},
        {"GPRS PIN of SIM2", &cmd.GPRS_SIM2.PIN, true, true, true, 1},
        {"APN password of SIM1", &cmd.ExtGSM_SIM1.APN_Password, true, true, true, 1},
        {"preferred SIM", &cmd.ExtGSM_SIM1.PreferredSIM, true, false, true, 1},
        {"IMEI", &cmd.ExtGSMDiagnostic_SIM1.IMEI, true, false, true, 1},
        {"HDLC port", &cmd.HDLCSettings, true, true, true, 0},
        {"HDLC speed", &cmd.HDLCSettings.SerialSpeed, true, true, true, 0},
        {"HDLC address", &cmd.HDLCSettings.DeviceAddress, true, false, true, 1},
        {"HDLC inactivity", &cmd.HDLCSettings.TimeOut_Inactivity_Sec, false, false, false, 1},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(r.Value->AccessMode_Read, r.Read) << r.Name;
        EXPECT_EQ(r.Value->AccessMode_Write, r.Write) << r.Name;
        EXPECT_EQ(r.Value->AccessMode_Present, r.Present) << r.Name;
        EXPECT_EQ(r.Value->WriteMode, r.WriteMode) << r.Name;
    }

    // Only C_ACM_AnyTime is offered by default, although AC_Mode's dictionary holds 11 entries.
    EXPECT_EQ(cmd.PossibleACModes, std::vector<E_AutoConnectMode>{C_ACM_AnyTime});
    // Attempts range from 1 to 6 with default 3. The repetition delay ranges from 60 to 72000 with
    // default 1200.
    EXPECT_EQ(cmd.AC_Attempts.MinValue, 1u);
    EXPECT_EQ(cmd.AC_Attempts.MaxValue, 6u);
    EXPECT_EQ(cmd.AC_Attempts.DefValue, 3u);
    EXPECT_EQ(cmd.AC_RepetitionDelay.MinValue, 60u);
    EXPECT_EQ(cmd.AC_RepetitionDelay.MaxValue, 72000u);
    EXPECT_EQ(cmd.AC_RepetitionDelay.DefValue, 1200u);
}

TEST(ScmdCM, DictionariesShowTheNames)
{
    T_ScriptCmd_CM_GetSettings cmd;
    EXPECT_EQ(cmd.AC_Mode.Dict.size(), 11u);
    // 101 is a dictionary key, so the text is its name followed by the raw number in parentheses.
    // 7 is not a key, so only the number prints.
    cmd.AC_Mode.SetGood(101);
    EXPECT_EQ(cmd.AC_Mode.GetFrStr_Value(false), GetName_E_AutoConnectMode(C_ACM_Perm) + L" (101)");
    cmd.AC_Mode.SetGood(7);
    EXPECT_EQ(cmd.AC_Mode.GetFrStr_Value(false), L"7");

    EXPECT_EQ(cmd.ExtGSM_SIM1.PreferredNet.Dict.size(), 6u);
    // Key 3 of the six network types maps to the 4G name and is formatted the same way.
    cmd.ExtGSM_SIM1.PreferredNet.SetGood(3);
    EXPECT_EQ(cmd.ExtGSM_SIM1.PreferredNet.GetFrStr_Value(false), GetName_E_GSM_NetworkType(C_GSMNWT_4G) + L" (3)");
}

TEST(ScmdCM, WriteCommandResultsRequestsAndCopies)
{
    // The script is built with 0, and the copy's CM_Number is later expected to be 0 as well.
    auto script = std::make_unique<T_MeterScript>(0);
    auto* cmd = ScmdTest::AddTo<T_ScriptCmd_CM_SetSettings>(*script, C_SCTag_CM_Set);
    ASSERT_NE(cmd, nullptr);

    // The list is handed to ScmdTest::ExpectSetResults in this order. It holds 25 fixed results,
    // four per channel (16), HDLC speed, six per push channel (24) and restart, for 67 in all.
    std::vector<const T_ScriptCmdResult*> results = {
        &cmd->Result_Serial,
        &cmd->Result_MnfDate,
        &cmd->Result_AC_Mode,
        &cmd->Result_AC_Attempts,
        &cmd->Result_AC_RepetitionDelay,
        &cmd->Result_AC_CommWin,
        &cmd->Result_AC_AddrList,
        &cmd->Result_GPRS_SIM1_APN,
        &cmd->Result_GPRS_SIM2_APN,
        &cmd->Result_GPRS_SIM1_PIN,
        &cmd->Result_GPRS_SIM2_PIN,
        &cmd->Result_EGSM_SIM1_APNLogin,
        &cmd->Result_EGSM_SIM1_APNPassword,
        &cmd->Result_EGSM_SIM1_PrefNet,
        &cmd->Result_EGSM_SIM1_PrefSim,
        &cmd->Result_EGSM_SIM1_TOChangeSim,
        &cmd->Result_EGSM_SIM1_TOCheck,
        &cmd->Result_EGSM_SIM1_TODisc,
        &cmd->Result_EGSM_SIM2_APNLogin,
        &cmd->Result_EGSM_SIM2_APNPassword,
        &cmd->Result_EGSM_SIM2_PrefNet,
        &cmd->Result_EGSM_SIM2_PrefSim,
        &cmd->Result_EGSM_SIM2_TOChangeSim,
        &cmd->Result_EGSM_SIM2_TOCheck,
        &cmd->Result_EGSM_SIM2_TODisc,
    };
    for (unsigned c = 0; c < 4; ++c) {
        results.insert(results.end(), {&cmd->Result_TCPUDP_Port[c], &cmd->Result_TCPUDP_IATimeOut[c],
                                       &cmd->Result_IP4_DNS1[c], &cmd->Result_IP4_DNS2[c]});
    }
    results.push_back(&cmd->Result_HDLC_Speed);
    for (unsigned c = 0; c < 4; ++c) {
        results.insert(results.end(), {&cmd->Result_Push_03_Dest[c], &cmd->Result_Push_04_CommWin[c],
                                       &cmd->Result_Push_05_RandInt[c], &cmd->Result_Push_06_RepQnt[c],
                                       &cmd->Result_Push_07_RepDel[c], &cmd->Result_Push_11_Method[c]});
    }
    results.push_back(&cmd->Result_Restart);
    ASSERT_EQ(results.size(), 67u);
    ScmdTest::ExpectSetResults(*cmd, results);

    // Every per-channel push write mode starts as four zeros, and no restart is requested.
    for (const auto* modes : {&cmd->WriteMode_PushSetting_Dest, &cmd->WriteMode_PushSetting_CommWin,
                              &cmd->WriteMode_PushSetting_RandInt, &cmd->WriteMode_PushSetting_RepQnt,
                              &cmd->WriteMode_PushSetting_RepDel, &cmd->WriteMode_PushSetting_Method})
        EXPECT_EQ(*modes, (T_ScriptCmd_CM_SetSettings::T_ChannelWriteModes{0, 0, 0, 0}));
    EXPECT_FALSE(cmd->RestartCmd);

    // Only channel 2 is touched, so the copy must keep each per-channel entry at its own index,
    // not just keep the count.
    cmd->PushSettings[2].SetAccessMode_RW();
    cmd->WriteMode_PushSetting_Dest[2] = 1;
    cmd->WriteMode_PushSetting_Method[2] = 1;
    cmd->RestartCmd = true;
    cmd->PossibleACModes = {C_ACM_AnyTime, C_ACM_Perm};
    cmd->ExtGSM_SIM2.APN_Password.SetGood(L"gprs-secret");
    // Set(true, TError()) records CompleteSuccess and Set_NotStarted records C_ResSum_NotStarted;
    // both are checked on the copy.
    cmd->Result_Push_03_Dest[2].Set(true, TError());
    cmd->Result_Restart.Set_NotStarted();

    T_MeterScript back;
    // The source script is moved into the helper, so afterwards the copy is reached only through
    // back.
    auto* copy = ScmdTest::RoundTrip<T_ScriptCmd_CM_SetSettings>(std::move(script), back);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(back.CM_Number, 0);
    EXPECT_EQ(copy->WriteMode_PushSetting_Dest, (T_ScriptCmd_CM_SetSettings::T_ChannelWriteModes{0, 0, 1, 0}));
    EXPECT_EQ(copy->WriteMode_PushSetting_Method, (T_ScriptCmd_CM_SetSettings::T_ChannelWriteModes{0, 0, 1, 0}));
    EXPECT_EQ(copy->WriteMode_PushSetting_RepDel, (T_ScriptCmd_CM_SetSettings::T_ChannelWriteModes{0, 0, 0, 0}));
    EXPECT_TRUE(copy->RestartCmd);
    EXPECT_TRUE(copy->PushSettings[2].AccessMode_Present);
    EXPECT_EQ(copy->PossibleACModes.size(), 2u);
    EXPECT_EQ(copy->ExtGSM_SIM2.APN_Password.Value, L"gprs-secret");
    EXPECT_EQ(copy->Result_Push_03_Dest[2].Result, C_ResSum_CompleteSuccess);
    EXPECT_EQ(copy->Result_Restart.Result, C_ResSum_NotStarted);

    // PrepareBeforeStart resets every set result of the copy to NotNeeded, including the success
    // and not-started ones just checked. The restart request and the APN_Password value remain.
    back.PrepareBeforeStart();
    for (unsigned i = 0; i < copy->GetCount_SetResults(); ++i)
        EXPECT_EQ(copy->GetSetResultOnIndex(i)->Result, C_ResSum_NotNeeded) << i;
    EXPECT_TRUE(copy->RestartCmd) << "the requests stay";
    EXPECT_EQ(copy->ExtGSM_SIM2.APN_Password.Value, L"gprs-secret");
}
