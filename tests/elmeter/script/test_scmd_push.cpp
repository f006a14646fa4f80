/*
 * Checks the push, interface and security script commands. For each one it checks the field table
 * order, the write results registered with the command, and the write or read flags a new command
 * starts with. It checks what ClearResult keeps and what it drops, and that a copy made by a
 * script round trip keeps requests, results and model info. For interfaces it checks that
 * ApplyInfo binds only the ports and objects the model reports as supported. For security it
 * checks that passwords and the cipher key reach the copy intact but show only as *** in the full
 * info text, the log and the value text.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "script/scmd_test_util.h"
#include "zr_log.h"
#include "script/zr_scmd_base.h"
#include "script/zr_scmd_push.h"

using namespace Korvel::Elmeter;
using namespace Korvel::System;

namespace {

// Shared check of a command's field table against expected names and member addresses. The ASSERT
// inside this void helper only leaves the helper, so the calling test goes on after a count
// mismatch.
void ExpectFields(const T_ScriptCmdBase& pCmd, const std::vector<std::pair<std::wstring, const T_MeterValueBase*>>& pExp)
{
    ASSERT_EQ(pCmd.GetCount_Fields(), pExp.size());
    for (unsigned i = 0; i < pExp.size(); ++i) {
        EXPECT_EQ(pCmd.GetFieldOnIndex(i).Name, pExp[i].first) << i;
        EXPECT_EQ(pCmd.GetFieldOnIndex(i).Ptr, pExp[i].second) << i;
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------------------
// Push

TEST(ScmdPush, FieldsResultsAndWriteRequests)
{
    // Three push setups, a state, a filter and a flag set make up the six fields, in this order.
    T_ScriptCmd_SetPushSettings cmd;
    ExpectFields(cmd, {{L"Информация о PUSH 0", &cmd.Push[0]},
                       {L"Информация о PUSH 1", &cmd.Push[1]},
                       {L"Информация о PUSH 2", &cmd.Push[2]},
                       {L"Состояние", &cmd.PushState},
                       {L"Фильтр", &cmd.PushFilter},
                       {L"Флаги", &cmd.PushFlags}});

    std::vector<const T_ScriptCmdResult*> results;
    // Collects ten results per push setup, in the order the command is expected to register them,
    // then adds the filter and flag results at the end.
    for (const auto& p : cmd.WriteParam) {
        results.insert(results.end(), {&p.ResWrite_Reason, &p.ResWrite_Objects, &p.ResWrite_Destination,
                                       &p.ResWrite_CommWindows, &p.ResWrite_RandStart, &p.ResWrite_NumberOfRetries,
                                       &p.ResWrite_RepetitionDelay, &p.ResWrite_PortReference, &p.ResCall_PushGo,
                                       &p.ResCall_PushReset});
    }
    results.insert(results.end(), {&cmd.Result_PushFilter, &cmd.Result_PushFlags});
    ScmdTest::ExpectSetResults(cmd, results);

    // This order puts PushReset before PushGo, unlike the result list above, so each position must
    // be matched by name.
    const auto flags = [](const T_ScriptCmd_SetPushSettings::S_WritePushParam& p) {
        return std::vector<bool>{p.WriteNeeded_Reason,          p.WriteNeeded_Objects,
                                 p.WriteNeeded_Destination,     p.WriteNeeded_CommWindows,
                                 p.WriteNeeded_RandStart,       p.WriteNeeded_NumberOfRetries,
                                 p.WriteNeeded_RepetitionDelay, p.WriteNeeded_PortReference,
                                 p.CallNeeded_PushReset,        p.CallNeeded_PushGo};
    };
    // By default every push setup asks for all eight parameter writes and for neither call.
    const std::vector<bool> byDefault = {true, true, true, true, true, true, true, true, false, false};
    for (const auto& p : cmd.WriteParam)
        EXPECT_EQ(flags(p), byDefault);

    // A call flag is turned on first, so the test shows that DisableWriteAll also clears calls,
    // not only writes.
    cmd.WriteParam[1].CallNeeded_PushGo = true;
    // DisableWriteAll returns the command for chaining and zeroes the write mode of the state,
    // filter and flag fields too.
    EXPECT_EQ(&cmd.DisableWriteAll(), &cmd);
    for (const auto& p : cmd.WriteParam)
        EXPECT_EQ(flags(p), std::vector<bool>(10, false));
    EXPECT_EQ(cmd.PushState.WriteMode, 0);
    EXPECT_EQ(cmd.PushFilter.WriteMode, 0);
    EXPECT_EQ(cmd.PushFlags.WriteMode, 0);
}

TEST(ScmdPush, ClearingAndCopies)
{
    // The read clears the push setups only: the flag sets keep what they hold.
    T_ScriptCmd_GetPushSettings read;
    // Reason is set away from its default so the clear can be seen to reset it to
    // C_PushReason_Disable.
    read.Push[0].Reason = C_PushReason_Emergency;
    read.Push[0].SetGood();
    read.PushFlags.SetAll_Good(true);
    read.PushFlags.SetGood();
    // Push[0] is emptied but PushFlags stays good with CaseOpen still true.
    read.ClearResult();
    EXPECT_TRUE(read.Push[0].IsEmpty());
    EXPECT_EQ(read.Push[0].Reason, C_PushReason_Disable);
    EXPECT_TRUE(read.PushFlags.IsGood());
    EXPECT_TRUE(read.PushFlags.CaseOpen.Value);

    // The write's clearing changes nothing; copies carry the requests, the results and the reference.
    auto script = std::make_unique<T_MeterScript>();
    auto* cmd = ScmdTest::AddTo<T_ScriptCmd_SetPushSettings>(*script, C_SCTag_SetPushSettings);
    ASSERT_NE(cmd, nullptr);
    // Everything is switched off first, so after the copy only the destination write and the
    // PushGo call of setup 2 are pending, and setup 0's Reason flag reads false.
    cmd->DisableWriteAll();
    cmd->WriteParam[2].WriteNeeded_Destination = true;
    cmd->WriteParam[2].CallNeeded_PushGo = true;
    cmd->WriteParam[2].ResWrite_Destination.Set(false, ScmdTest::TimeOut());
    cmd->Result_PushFlags.Set(true, TError());
    cmd->Push[2].Destination.Dest = L"10.0.0.1:4059";
    cmd->Push[2].SetGood();
    cmd->PushFlags.MagneticField.SetGood(true);
    // WriteMode 1 on the flag set, with one good bit, is what the copy later reports as a
    // bit-field write.
    cmd->PushFlags.WriteMode = 1;
    cmd->PushInfo.PushSupport = C_PushSupport_Spodes4;
    cmd->PushInfo.FlagsVerison = 2;
    // The last argument is what the copy reports as IsMandatory.
    cmd->PushInfo.Info[1].PossibleObjects.emplace_back(TObis(L"0.0.1.0.0.255"), 8, 2, true);
    // On the write command ClearResult leaves the stored results alone, so the time-out result
    // stays CompleteError.
    cmd->ClearResult();
    EXPECT_EQ(cmd->WriteParam[2].ResWrite_Destination.Result, C_ResSum_CompleteError);

    T_MeterScript back;
    auto* copy = ScmdTest::RoundTrip<T_ScriptCmd_SetPushSettings>(std::move(script), back);
    ASSERT_NE(copy, nullptr);
    EXPECT_FALSE(copy->WriteParam[0].WriteNeeded_Reason);
    EXPECT_TRUE(copy->WriteParam[2].WriteNeeded_Destination);
    EXPECT_TRUE(copy->WriteParam[2].CallNeeded_PushGo);
    EXPECT_EQ(copy->WriteParam[2].ResWrite_Destination.Error.GetLastCode(), C_ERC_TimeOut);
    EXPECT_EQ(copy->Result_PushFlags.Result, C_ResSum_CompleteSuccess);
    EXPECT_EQ(copy->Push[2].Destination.Dest, L"10.0.0.1:4059");
    EXPECT_TRUE(copy->PushFlags.MagneticField.Value);
    EXPECT_TRUE(copy->PushFlags.BitFields_IsWriteNeeded());
    EXPECT_EQ(copy->PushInfo.PushSupport, C_PushSupport_Spodes4);
    EXPECT_EQ(copy->PushInfo.FlagsVerison, 2u);
    ASSERT_EQ(copy->PushInfo.Info[1].PossibleObjects.size(), 1u);
    EXPECT_TRUE(copy->PushInfo.Info[1].PossibleObjects[0].IsMandatory);
}

// ---------------------------------------------------------------------------------------------------------
// Interfaces

TEST(ScmdInterfaces, FieldsResultsAndWritableParts)
{
    T_ScriptCmd_SetInterfaces cmd;
    // Four HDLC ports, master mode, RF power and port profiles, in this order.
    ExpectFields(cmd, {{L"Настройки HDLC Опто-порта", &cmd.P1_IRPort},
                       {L"Настройки RS-485", &cmd.P2_RS485_1},
                       {L"Настройки порта модема", &cmd.P3_HDLC},
                       {L"Настройки RS-485 № 2", &cmd.P4_RS485_2},
                       {L"Режим мастера", &cmd.MasterModeEnable},
                       {L"Мощность RF-передатчика", &cmd.RFPower},
                       {L"Профили порта", &cmd.PortProfiles}});
    ScmdTest::ExpectSetResults(cmd, {&cmd.ResWrite_P1_IRH, &cmd.ResWrite_P2_RS485_1, &cmd.ResWrite_P3_HDLC,
                                     &cmd.ResWrite_P4_RS485_2, &cmd.ResWrite_PortProfiles, &cmd.ResWrite_MasterMode,
                                     &cmd.ResWrite_RFPower});
    T_ScriptCmd_GetInterfaces read;
    for (unsigned i = 0; i < cmd.GetCount_Fields(); ++i) {
        // The write command starts with every field unmarked, while the read command starts with
        // every field marked to read.
        EXPECT_EQ(cmd.GetFieldOnIndex(i).Ptr->WriteMode, 0) << "the write marks what it writes: " << i;
        EXPECT_EQ(read.GetFieldOnIndex(i).Ptr->WriteMode, 1) << i;
    }

    // Writable parts per port, in the order speed, window tx/rx, info field tx/rx, inter-octet and
    // inactivity time-outs, device address.
    struct Port {
        const char* Name;
        const T_MeterValue_HDLCSetup* Setup;
        std::vector<bool> Writable;
    };
    // Each vector follows the order in the comment above. For example, the modem port allows speed
    // and the last five values but not the window sizes, and the optical port allows none.
    const Port ports[] = {
        {"optical", &cmd.P1_IRPort, {false, false, false, false, false, false, false, false}},
        {"RS-485", &cmd.P2_RS485_1, {true, false, false, false, false, false, false, false}},
        {"modem", &cmd.P3_HDLC, {true, false, false, true, true, true, true, true}},
        {"RS-485 #2", &cmd.P4_RS485_2, {true, false, false, false, false, false, false, false}},
    };
    for (const Port& p : ports) {
        const T_MeterValue_HDLCSetup& s = *p.Setup;
        const std::vector<bool> writable = {s.SerialSpeed.AccessMode_Write,
                                            s.WinSize_Transmit.AccessMode_Write,
                                            s.WinSize_Receive.AccessMode_Write,
                                            s.MaxInfoFieldSize_Transmit.AccessMode_Write,
                                            s.MaxInfoFieldSize_Receive.AccessMode_Write,
                                            s.TimeOut_InterOctet_MS.AccessMode_Write,
                                            s.TimeOut_Inactivity_Sec.AccessMode_Write,
                                            s.DeviceAddress.AccessMode_Write};
        EXPECT_EQ(writable, p.Writable) << p.Name;
    }
}

TEST(ScmdInterfaces, ApplyInfoBindsWhatTheModelHas)
{
    T_ScriptCmd_SetInterfaces cmd;
    // Every field is marked for writing first, so ApplyInfo's reset of the unsupported ones shows.
    cmd.Fields_SetAllWriteMode(1);
    // Only ports 0 and 2 are reported as present, each with its own code.
    cmd.Info.HDLC_Supported[0] = true;
    cmd.Info.HDLC_Codes[0] = TObis(L"0.0.22.0.0.255");
    cmd.Info.HDLC_Supported[2] = true;
    cmd.Info.HDLC_Codes[2] = TObis(L"0.2.22.0.0.255");
    cmd.Info.RFTransmitSupport = true;
    cmd.Info.RFTransmit.SetRW(TObis(L"0.0.96.12.128.255"), C_ICID_Data, 2);
    cmd.Info.MasterModeSupported = false;
    cmd.Info.PortSetSupported = true;
    cmd.Info.PortSet.SetRW(TObis(L"0.0.96.12.129.255"), C_ICID_Data, 2);

    // ApplyInfo binds each supported port to an HDLC setup object with its code and sets read and
    // write mode 1. Ports 1 and 3, and master mode (reported as unsupported), become not supported
    // with both modes at 0.
    cmd.ApplyInfo();

    for (const T_MeterValue_HDLCSetup* port : {&cmd.P1_IRPort, &cmd.P3_HDLC}) {
        EXPECT_EQ(port->SourceCosemObject.ClassID, C_ICID_IEC_HDLC_Setup);
        EXPECT_FALSE(port->IsNotSup());
        EXPECT_EQ(port->ReadMode, 1);
        EXPECT_EQ(port->WriteMode, 1);
    }
    EXPECT_EQ(cmd.P1_IRPort.SourceCosemObject.Obis, TObis(L"0.0.22.0.0.255"));
    EXPECT_EQ(cmd.P3_HDLC.SourceCosemObject.Obis, TObis(L"0.2.22.0.0.255"));
    const T_MeterValueBase* missing[] = {&cmd.P2_RS485_1, &cmd.P4_RS485_2, &cmd.MasterModeEnable};
    for (const T_MeterValueBase* value : missing) {
        EXPECT_TRUE(value->IsNotSup());
        EXPECT_EQ(value->ReadMode, 0);
        EXPECT_EQ(value->WriteMode, 0);
    }
    // RF power takes the object and attribute 2 given to SetRW for RFTransmit.
    EXPECT_EQ(cmd.RFPower.SourceCosemObject.Obis, TObis(L"0.0.96.12.128.255"));
    EXPECT_EQ(cmd.RFPower.SourceCosemObject.AttrMetNo, 2);
    EXPECT_EQ(cmd.PortProfiles.SourceCosemObject.Obis, TObis(L"0.0.96.12.129.255"));
    // Port profiles take the object given by SetRW for PortSet, and their write mode stays 1.
    EXPECT_EQ(cmd.PortProfiles.WriteMode, 1);
}

TEST(ScmdInterfaces, CopiesKeepResultsInfoAndThePortProfileRequest)
{
    auto script = std::make_unique<T_MeterScript>();
    auto* cmd = ScmdTest::AddTo<T_ScriptCmd_SetInterfaces>(*script, C_SCTag_SetInterfaces);
    ASSERT_NE(cmd, nullptr);
    cmd->Info.HDLC_Supported[2] = true;
    cmd->P3_HDLC.WriteMode = 1;
    cmd->P3_HDLC.DeviceAddress.SetGood(uint64_t{17});
    cmd->P3_HDLC.PortProfile = T_MeterValue_HDLCSetup::C_TCPUDP;
    // A per-port request that is not a field's write mode, so the round trip must carry it on its
    // own.
    cmd->P3_HDLC.WritePortProfile = true;
    cmd->ResWrite_P1_IRH.Set(false, ScmdTest::TimeOut());
    cmd->ResWrite_RFPower.Set(true, TError());

    T_MeterScript back;
    auto* copy = ScmdTest::RoundTrip<T_ScriptCmd_SetInterfaces>(std::move(script), back);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->ResWrite_P1_IRH.Result, C_ResSum_CompleteError);
    EXPECT_EQ(copy->ResWrite_P1_IRH.Error.GetLastCode(), C_ERC_TimeOut);
    EXPECT_EQ(copy->ResWrite_RFPower.Result, C_ResSum_CompleteSuccess);
    EXPECT_TRUE(copy->Info.HDLC_Supported[2]);
    EXPECT_EQ(copy->P3_HDLC.WriteMode, 1);
    EXPECT_EQ(copy->P3_HDLC.DeviceAddress.Value, 17u);
    EXPECT_EQ(copy->P3_HDLC.PortProfile, T_MeterValue_HDLCSetup::C_TCPUDP);
    EXPECT_TRUE(copy->P3_HDLC.WritePortProfile) << "the engine's copy must still ask for the profile write";
    // Only the port that asked for it carries the request in the copy.
    EXPECT_FALSE(copy->P1_IRPort.WritePortProfile);
}

// ---------------------------------------------------------------------------------------------------------
// Security

TEST(ScmdSecurity, FieldsAccessAndWriteModes)
{
    T_ScriptCmd_SetSecurity cmd;
    // Eight fields in this order; only the two passwords and the cipher key have write results.
    ExpectFields(cmd, {{L"Пароль для чтения", &cmd.PasswordRDR},
                       {L"Пароль для записи", &cmd.PasswordCFG},
                       {L"Ключ шифрования", &cmd.CipherKey},
                       {L"Политика безопасности", &cmd.SecurityPolice},
                       {L"Набор безопасности", &cmd.SecuritySite},
                       {L"Заголовок системы клиента", &cmd.ClientSystemT},
                       {L"Заголовок системы сервера", &cmd.ServerSystemT},
                       {L"Счётчик запросов", &cmd.InvocationCounter}});
    ScmdTest::ExpectSetResults(cmd, {&cmd.Result_PswRDR, &cmd.Result_PswCfg, &cmd.Result_Chiper});

    struct Row {
        const char* Name;
        const T_MeterValueBase* Value;
        bool Read, Write;
        uint16_t WriteMode;
    };
    // Read and Write are the expected access flags. The rows whose Write flag is false expect
    // WriteMode 1, and the writable rows expect WriteMode 0.
    const Row rows[] = {
        {"reader password", &cmd.PasswordRDR, true, true, 0},
        {"configurator password", &cmd.PasswordCFG, false, true, 0},
        {"cipher key", &cmd.CipherKey, false, true, 0},
        {"security policy", &cmd.SecurityPolice, true, true, 0},
        {"security suite", &cmd.SecuritySite, true, false, 1},
        {"client system title", &cmd.ClientSystemT, true, true, 0},
        {"server system title", &cmd.ServerSystemT, true, false, 1},
        {"invocation counter", &cmd.InvocationCounter, true, false, 1},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(r.Value->AccessMode_Read, r.Read) << r.Name;
        EXPECT_EQ(r.Value->AccessMode_Write, r.Write) << r.Name;
        EXPECT_TRUE(r.Value->AccessMode_Present) << r.Name;
        EXPECT_EQ(r.Value->WriteMode, r.WriteMode) << r.Name;
    }
    EXPECT_TRUE(cmd.ClientSystemT.IsHex);
    EXPECT_TRUE(cmd.ServerSystemT.IsHex);
}

TEST(ScmdSecurity, ClearingKeepsTheTitlesHexadecimal)
{
    T_ScriptCmd_GetSecurity read;
    read.ClientSystemT.SetGood(L"4B5A4D0000000001");
    // The hex flags are switched off first, so the test shows that ClearResult sets them back to
    // true while emptying the titles and the counter.
    read.ClientSystemT.IsHex = false;
    read.ServerSystemT.IsHex = false;
    read.InvocationCounter.SetGood(uint64_t{12});
    read.ClearResult();
    EXPECT_TRUE(read.ClientSystemT.IsEmpty());
    EXPECT_TRUE(read.ServerSystemT.IsEmpty());
    EXPECT_TRUE(read.InvocationCounter.IsEmpty());
    EXPECT_TRUE(read.ClientSystemT.IsHex);
    EXPECT_TRUE(read.ServerSystemT.IsHex);

    T_ScriptCmd_SetSecurity write;
    write.PasswordCFG.SetGood(L"12345678");
    write.Result_PswCfg.Set(false, ScmdTest::TimeOut());
    // On the write command ClearResult resets the result to NotNeeded with no error but keeps the
    // password to write.
    write.ClearResult();
    EXPECT_EQ(write.Result_PswCfg.Result, C_ResSum_NotNeeded);
    EXPECT_FALSE(write.Result_PswCfg.Error.IsError());
    EXPECT_EQ(write.PasswordCFG.Value, L"12345678") << "the value to write stays";
}

// A secret reaches the meter through the copies, and nothing a person or a log reads ever shows it.
TEST(ScmdSecurity, SecretsNeverShown)
{
    // Three distinct strings, so a search for each one finds any leak of any of them.
    const std::wstring secrets[] = {L"ReaderPw_7391", L"ConfigPw_5820", L"00112233445566778899AABBCCDDEEFF"};
    auto script = std::make_unique<T_MeterScript>();
    auto* cmd = ScmdTest::AddTo<T_ScriptCmd_SetSecurity>(*script, C_SCTag_SetSecurity);
    ASSERT_NE(cmd, nullptr);
    T_MeterValue_String* values[] = {&cmd->PasswordRDR, &cmd->PasswordCFG, &cmd->CipherKey};
    for (int i = 0; i < 3; ++i) {
        values[i]->SetGood(secrets[i]);
        // WriteMode 1 marks each secret for writing, which the copy must keep.
        values[i]->WriteMode = 1;
    }
    cmd->SecurityPolice.SetGood(uint64_t{3});
    cmd->Result_PswRDR.Set(true, TError());

    T_MeterScript back;
    auto* copy = ScmdTest::RoundTrip<T_ScriptCmd_SetSecurity>(std::move(script), back);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->PasswordRDR.Value, secrets[0]);
    EXPECT_EQ(copy->PasswordCFG.Value, secrets[1]);
    EXPECT_EQ(copy->CipherKey.Value, secrets[2]);
    EXPECT_TRUE(copy->PasswordRDR.IsWriteNeeded());

    // The full info text masks the secret fields as *** but shows the policy value 3 as written.
    const std::wstring fullInfo = copy->GetFrStr_FullInfo();
    EXPECT_NE(fullInfo.find(L"{Пароль для чтения: ***}"), std::wstring::npos) << fullInfo;
    EXPECT_NE(fullInfo.find(L"{Ключ шифрования: ***}"), std::wstring::npos);
    EXPECT_NE(fullInfo.find(L"{Политика безопасности: 3}"), std::wstring::npos);

    TLog log(64, L"Соединение со счётчиком");
    // The log gets the tag name, the full info, the result summary and each field's name and
    // value, which covers every text path checked here.
    log.Mes(L"Команда " + copy->GetFrStr_TagName() + L": " + fullInfo, true);
    log.Mes(copy->GetFrStr_ResultSummary(), true);
    for (unsigned i = 0; i < copy->GetCount_Fields(); ++i)
        log.Mes(copy->GetFieldOnIndex(i).Ptr->GetFrStr_NameAndValue(true, true), true);
    std::wstring logged;
    // The logged lines are gathered into one string so they can be searched like the full info
    // text.
    ASSERT_TRUE(log.GetConsole(logged, true));

    // Both the full info and the log text are searched for every secret.
    for (const std::wstring& text : {fullInfo, logged}) {
        for (const std::wstring& secret : secrets)
            EXPECT_EQ(text.find(secret), std::wstring::npos) << "a secret shown";
    }
    // Each secret field's own value text is the mask alone.
    for (const T_MeterValue_String* value : {&copy->PasswordRDR, &copy->PasswordCFG, &copy->CipherKey})
        EXPECT_EQ(value->GetFrStr_Value(true), L"***");
}
