// Scripts for modems reached directly, through the engine's facade and the recording call-back: number 100
// against the test MOST modem, number 101 against the test AT-command module, both on 127.0.0.1. What the
// modem heard is compared byte for byte (MOST) or line for line (AT).

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "at_modem_emulator.h"
#include "engine_test_util.h"
#include "modem/most_test_util.h"
#include "most_modem_emulator.h"
#include "modem/zr_most_pdu.h"
#include "script/zr_scmd_clock.h"
#include "script/zr_scmd_gsm_at.h"
#include "script/zr_scmd_most.h"

using namespace engine_test;

namespace {

using M = T_MostModemEmulator;
using TGetMost = T_ScriptCmd_CM_GetMOSTParams;
using TSetMost = T_ScriptCmd_CM_SetMOSTParams;
using TServer = TGetMost::S_ServerInfo;
using TGetAT = T_ScriptCmd_GetGSM_AT_Params;
using TSetAT = T_ScriptCmd_SetGSM_AT_Params;

// Default password for Connect; the AT tests that pass rely on the emulator accepting it, and
// AtPasswordFailuresEndTheScript shows other values are refused.
const std::wstring C_ATPassword = L"Zq9#Lm";

// Turns the engine's wide text into UTF-8 so gtest can print it in failure messages; every ASSERT
// on an engine call streams its error through this.
std::string Shown(const std::wstring& pText)
{
    return StrConvert_WStrToUtf8(pText);
}

// Creates a command of pTag in the script and casts it to TCmd; the result is nullptr when the
// created item is not a TCmd, which callers check with ASSERT_NE before use.
template <class TCmd>
TCmd* Add(T_MeterScript& pScript, E_ScriptCmdTag pTag)
{
    return dynamic_cast<TCmd*>(pScript.AddNewItem(pTag));
}

// Throws instead of returning null, so a wrong index or command type fails the test at once rather
// than dereferencing a null pointer.
template <class TCmd>
TCmd& Item(const T_MeterScript& pScript, unsigned pIdx)
{
    auto* cmd = dynamic_cast<TCmd*>(pScript.GetItemOnIndex(pIdx));
    if (cmd == nullptr)
        throw std::logic_error("no such command");
    return *cmd;
}

// Members are destroyed in reverse order, so Engine goes before Harness, Folder and Log; the
// engine can still log while it is torn down, which EachKindOfModemHasOneHandlerForTheEnginesLife
// depends on after Engine.reset().
class ModemScripts : public ::testing::Test {
protected:
    T_LiveLog Log;
    Korvel::System::Test::TTempFolder Folder;
    T_EngineHarness Harness;
    std::unique_ptr<TElmeter> Engine = std::make_unique<TElmeter>();
    // Shared by the fixture's engine calls; each failing call fills it and the ASSERT prints it.
    TError Err;

    void SetUp() override
    {
        // A failed init stops the test in SetUp, so no test body runs against an engine that did
        // not start.
        ASSERT_TRUE(Engine->Init(Err, EngineParams(Log.Master, Folder, Harness))) << Shown(Err.GetFrStr());
    }
    // The modem at pPort, as the modem pages record it.
    void Connect(uint16_t pPort, uint32_t pTimeOutRead = C_WideTimeOutMs, const std::wstring& pPassword = C_ATPassword)
    {
        // Both the MOST and the AT tests reach their emulator through the MOST address and port
        // with IsMOSTOnly set. Only the read time-out varies per call; the connect time-out stays
        // wide. A failing ASSERT here returns from Connect only, and the test goes on with the
        // failure recorded.
        T_ConnectParams params;
        params.IsMOSTOnly = true;
        params.MOST_IPAddr = "127.0.0.1";
        params.MOST_IPPort = pPort;
        params.TimeOutRead = pTimeOutRead;
        params.TimeOutConnect = C_WideTimeOutMs;
        params.AutPassword = pPassword;
        ASSERT_TRUE(Engine->SetConnectParams(Err, params)) << Shown(Err.GetFrStr());
    }
    // The order is needed: results are copied back into pScript only after the harness has seen
    // the script end within C_RunWait.
    void Run(T_MeterScript& pScript)
    {
        ASSERT_TRUE(Engine->StartScript(Err, pScript)) << Shown(Err.GetFrStr());
        ASSERT_TRUE(Harness.AwaitEndScript(C_RunWait));
        ASSERT_TRUE(Engine->GetScriptResult(Err, pScript)) << Shown(Err.GetFrStr());
    }
    // A MOST script of one read against a modem of pSettings; the modem stays for the test to look at.
    T_MeterScript RunMostRead(const M::S_Settings& pSettings, std::unique_ptr<M>& pModem,
                              uint32_t pTimeOutRead = C_WideTimeOutMs)
    {
        // The emulator is stored in the caller's pointer so its recorded requests and state can be
        // inspected after the script has finished.
        pModem = std::make_unique<M>(pSettings);
        const std::unique_ptr<T_TcpPeer> peer = pModem->Listen();
        Connect(peer->Port(), pTimeOutRead);
        // C_CM_MOST selects the MOST handler; the script holds one MOST_Get at index 0, which
        // callers read back with Item<TGetMost>(script, 0).
        T_MeterScript script(T_MeterScript::C_CM_MOST);
        script.AddNewItem(C_SCTag_MOST_Get);
        Run(script);
        return script;
    }
};

// The requests of a MOST write that follow its read: those from the first WriteData on.
std::vector<std::wstring> WritesOf(const M& pModem)
{
    // Keeps only requests of at least five bytes whose second byte is 4 and fifth byte is the
    // WriteData type, in the order the modem received them, as spaced hex. The size check guards
    // the indexing. For example, "05 04 03 00 02" is kept while the read "05 04 03 00 01" is
    // dropped.
    std::vector<std::wstring> writes;
    for (const TByteVector& request : pModem.Requests()) {
        if (request.size() >= 5 && request[1] == 4 && request[4] == ZRC_MOST_CmdType_is_WriteData)
            writes.push_back(most_test::WideHexOf(request));
    }
    return writes;
}

void FillCommonSettings(TSetMost& pCmd)
{
    // Sets every common setting to GOOD through a table of pointer/value pairs; the MOST write
    // tests expect exactly these numbers in the settings PDU, so changing one changes the expected
    // bytes.
    const std::pair<T_MeterValue_UInt*, uint64_t> values[] = {
        {&pCmd.MainPeriod, 60},    {&pCmd.TimeOutServer, 40},  {&pCmd.Attempts, 5},      {&pCmd.SessionTime, 90},
        {&pCmd.TimeOutMeter, 10},  {&pCmd.TechnoPeriod, 12},   {&pCmd.MaxTimeSession, 45}, {&pCmd.StepContinue, 120},
        {&pCmd.MeterDataWait, 6},  {&pCmd.MaxTimeSessionND, 20},
    };
    for (const auto& [value, number] : values)
        value->SetGood(number);
}

// Number is the modem-side server index the entry targets; an index the emulator lacks, such as 9,
// fails that entry with NotFound.
TServer Server(uint8_t pNumber, TServer::E_TypeAddr pType, const wchar_t* pAddr, uint16_t pPort,
               TServer::E_WriteMode pMode)
{
    TServer server;
    server.Number = pNumber;
    server.TypeAddr = pType;
    server.Addr = pAddr;
    server.Port = pPort;
    server.WriteMode = pMode;
    return server;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------
// MOST

TEST_F(ModemScripts, MostReadFillsIdentificationSettingsServersPortAndPreference)
{
    std::unique_ptr<M> modem;
    // The full emulator answers every object, so every value checked below comes from it.
    T_MeterScript script = RunMostRead(M::FullModem(), modem);
    ASSERT_TRUE(script.Result) << Shown(script.ResultError.GetFrStr());
    EXPECT_EQ(script.GetFrStr_ResultSummary(), L"Успешно");
    const TGetMost& cmd = Item<TGetMost>(script, 0);
    EXPECT_EQ(cmd.ResultSummary, C_ResSum_CompleteSuccess);

    EXPECT_EQ(cmd.ProtocolVersion.Value, 1u);
    EXPECT_EQ(cmd.ProtocolEdition.Value, 3u);
    EXPECT_EQ(cmd.FWSign.Value, L"MS2.1");
    EXPECT_EQ(cmd.IMEI.Value, L"861234567890123");
    EXPECT_EQ(cmd.ICCID.Value, L"89701012345678901234");
    EXPECT_EQ(cmd.IMSI.Value, L"250011234567890");
    EXPECT_EQ(cmd.InterfaceProtocol.Value, L"СПОДЭС HDLC (8N1)");
    EXPECT_TRUE(cmd.TransparentMode.IsGood());
    EXPECT_TRUE(cmd.TransparentMode.Value);
    EXPECT_EQ(cmd.SignalLevel.Value, L"18 (нормальный)");
    EXPECT_EQ(cmd.NetworkPriorityName.Value, L"GSM");
    EXPECT_EQ(cmd.NetworkType.Value, L"GSM");

    // The period in whole minutes with its limits; the step in seconds; the others as the modem keeps them.
    EXPECT_EQ(cmd.MainPeriod.Value, 8u);
    EXPECT_EQ(cmd.MainPeriod.MinValue, 1u);
    EXPECT_EQ(cmd.MainPeriod.MaxValue, 240u);
    EXPECT_EQ(cmd.StepContinue.Value, 60u);
    EXPECT_EQ(cmd.TimeOutServer.Value, 30u);
    EXPECT_EQ(cmd.TimeOutServer.MaxValue, 250u);
    EXPECT_EQ(cmd.MaxTimeSessionND.Value, 12u);

    // ASSERT rather than EXPECT, because the four entries are indexed directly below.
    ASSERT_EQ(cmd.Servers.size(), 4u);
    EXPECT_EQ(cmd.Servers[0].TypeAddr, TServer::Type_IP4);
    EXPECT_EQ(cmd.Servers[0].Addr, L"192.168.1.10");
    EXPECT_EQ(cmd.Servers[0].Port, 4059);
    EXPECT_EQ(cmd.Servers[1].TypeAddr, TServer::Type_DNS);
    EXPECT_EQ(cmd.Servers[1].Addr, L"most.example.org");
    EXPECT_EQ(cmd.Servers[2].TypeAddr, TServer::Type_IP6);
    EXPECT_EQ(cmd.Servers[2].Port, 4060);
    EXPECT_EQ(cmd.Servers[3].Port, 0);
    EXPECT_EQ(cmd.IncomingPort.Value, 5001u);
    EXPECT_EQ(cmd.PreferedNetwork.Value, TGetMost::GSM);

    // The session confirmed with the modem's index; four requests for the user servers up to index 3.
    const std::vector<TByteVector> requests = modem->Requests();
    // Guards the direct access to requests[1].
    ASSERT_GE(requests.size(), 2u);
    EXPECT_EQ(most_test::WideHexOf(requests[1]), L"05 02 5A 58 F2");
    // The emulator's recorded read requests for the first argument 3; exactly four are expected.
    const std::vector<TByteVector> users = modem->ServerCmds(3, ZRC_MOST_CmdType_is_ReadData);
    ASSERT_EQ(users.size(), 4u);
    for (uint8_t index = 0; index < 4; ++index)
        EXPECT_EQ(most_test::WideHexOf(users[index]), L"05 04 03 0" + std::to_wstring(index) + L" 01");
    EXPECT_EQ(most_test::WideHexOf(modem->ServerCmds(7, ZRC_MOST_CmdType_is_ReadData).at(0)), L"07 04 07 00 01 00 00");
    // Waits for the emulator to see the connection end.
    EXPECT_TRUE(modem->WaitEnded(1)) << "the session ends by closing TCP";
}

// An object the modem's list lacks is never asked for, and its values are not supported.
TEST_F(ModemScripts, MostReadNeverAsksForAMissingObject)
{
    // A baseline run on the full modem supplies the request count that the reduced modem is
    // compared against.
    std::unique_ptr<M> full;
    RunMostRead(M::FullModem(), full);
    M::S_Settings settings = M::FullModem();
    settings.Objects.erase(settings.Objects.begin() + 8); // the identifiers
    std::unique_ptr<M> modem;
    T_MeterScript script = RunMostRead(settings, modem);
    ASSERT_TRUE(script.Result) << Shown(script.ResultError.GetFrStr());
    const TGetMost& cmd = Item<TGetMost>(script, 0);
    EXPECT_EQ(cmd.IMEI.GetStatus(), C_MVS_NotSupported);
    EXPECT_EQ(cmd.ICCID.GetStatus(), C_MVS_NotSupported);
    EXPECT_TRUE(cmd.MainPeriod.IsGood());
    // Exactly one request fewer: only the missing object's read is dropped, and every other
    // request is still sent.
    EXPECT_EQ(modem->Requests().size(), full->Requests().size() - 1);
}

// A MOST write, byte for byte: the settings with the period 60 minutes as code 125 and the reserved byte 0,
// a server name, an empty name (its port, then 00), a cleared server, the port and the preference.
TEST_F(ModemScripts, MostWriteSendsExactlyWhatTheCommandAsks)
{
    // The emulator lives on the stack for the whole test; its listening peer supplies the port.
    M modem(M::FullModem());
    const std::unique_ptr<T_TcpPeer> peer = modem.Listen();
    Connect(peer->Port());
    T_MeterScript script(T_MeterScript::C_CM_MOST);
    TSetMost* cmd = Add<TSetMost>(script, C_SCTag_MOST_Set);
    ASSERT_NE(cmd, nullptr);
    cmd->WriteNeeded_CommonParams = true;
    FillCommonSettings(*cmd);
    cmd->WriteNeeded_Servers = true;
    // One entry per case: cleared, written with a DNS name, WM_None, and written with an empty
    // name. The WM_None entry at index 2 must send nothing, so no PDU for index 2 appears in the
    // expected writes.
    cmd->Servers = {Server(0, TServer::Type_IP4, L"", 0, TServer::WM_Clear),
                    Server(1, TServer::Type_DNS, L"mx.example", 5000, TServer::WM_Write),
                    Server(2, TServer::Type_IP6, L"::1", 1, TServer::WM_None),
                    Server(3, TServer::Type_DNS, L"", 4000, TServer::WM_Write)};
    cmd->IncomingPort.SetGood(uint64_t{6000});
    cmd->PreferedNetwork.SetGood(int64_t{TGetMost::NBIoT});
    Run(script);

    ASSERT_TRUE(script.Result) << Shown(script.ResultError.GetFrStr());
    EXPECT_EQ(script.GetFrStr_ResultSummary(), L"Успешно");
    const TSetMost& done = Item<TSetMost>(script, 0);
    // Each of the four parts must report complete success on its own.
    for (const T_ScriptCmdResult* result : {&done.ResultWrite_CommonParams, &done.ResultWrite_Servers,
                                            &done.ResultWrite_IncommingPort, &done.ResultWrite_PreferedNetwork})
        EXPECT_EQ(result->Result, C_ResSum_CompleteSuccess) << Shown(result->GetFrStr());
    // Every entry, including the WM_None one, reports WriteResult true.
    for (const TServer& server : done.Servers)
        EXPECT_TRUE(server.WriteResult) << Shown(server.WriteErr.GetFrStr());

    // Order matters: settings first, then server entries by index (0, 1, 3), then the port, then
    // the preference.
    const std::vector<std::wstring> expected = {
        L"11 04 01 00 02 00 7D 28 05 5A 00 0A 0C 2D 30 06 14",
        L"05 04 03 00 02",
        L"13 04 03 01 02 00 13 88 6D 78 2E 65 78 61 6D 70 6C 65 00",
        L"09 04 03 03 02 00 0F A0 00",
        L"09 04 07 00 02 00 01 17 70",
        L"07 04 09 00 02 00 03",
    };
    EXPECT_EQ(WritesOf(modem), expected);
    const M::S_State state = modem.State();
    // The stored settings equal the first write with its first six bytes removed, so the emulator
    // kept what it was sent.
    EXPECT_EQ(most_test::WideHexOf(state.Settings), L"7D 28 05 5A 00 0A 0C 2D 30 06 14");
    EXPECT_EQ(state.Port, 6000);
    // The cleared server 0 is left with no host.
    EXPECT_TRUE(state.UserHosts.at(0).empty());
}

// One empty common setting refuses that part alone; the servers and the port are still written.
TEST_F(ModemScripts, MostWriteWithAnEmptyCommonSettingStillWritesTheRest)
{
    M modem(M::FullModem());
    const std::unique_ptr<T_TcpPeer> peer = modem.Listen();
    Connect(peer->Port());
    T_MeterScript script(T_MeterScript::C_CM_MOST);
    TSetMost* cmd = Add<TSetMost>(script, C_SCTag_MOST_Set);
    ASSERT_NE(cmd, nullptr);
    cmd->WriteNeeded_CommonParams = true;
    FillCommonSettings(*cmd);
    // Emptied after FillCommonSettings, so only this one value breaks the all-GOOD rule for the
    // group.
    cmd->Attempts.SetEmpty();
    cmd->WriteNeeded_Servers = true;
    cmd->Servers = {Server(1, TServer::Type_IP4, L"10.1.2.3", 4100, TServer::WM_Write),
                    Server(9, TServer::Type_IP4, L"10.1.2.4", 4100, TServer::WM_Write)};
    cmd->IncomingPort.SetGood(uint64_t{6001});
    Run(script);

    ASSERT_TRUE(script.Result) << Shown(script.ResultError.GetFrStr());
    const TSetMost& done = Item<TSetMost>(script, 0);
    // The group is refused before sending, so no settings PDU appears in the expected writes
    // below.
    EXPECT_EQ(done.ResultWrite_CommonParams.Result, C_ResSum_CompleteError);
    EXPECT_TRUE(ErrorIs(done.ResultWrite_CommonParams.Error, Korvel::System::C_ERC_InvalidData,
                        L"Все параметры группы 'Общие настройки' должны быть в состоянии GOOD"));
    // Server 9 is not in the modem: that entry failed, the other was written.
    EXPECT_EQ(done.ResultWrite_Servers.Result, C_ResSum_PartialSuccess);
    EXPECT_TRUE(done.Servers[0].WriteResult);
    EXPECT_FALSE(done.Servers[1].WriteResult);
    EXPECT_EQ(done.Servers[1].WriteErr.GetLastCode(), Korvel::System::C_ERC_NotFound);
    EXPECT_EQ(done.ResultWrite_IncommingPort.Result, C_ResSum_CompleteSuccess);
    // PreferedNetwork was never set, so that part is not needed.
    EXPECT_EQ(done.ResultWrite_PreferedNetwork.Result, C_ResSum_NotNeeded);
    EXPECT_EQ(done.ResultSummary, C_ResSum_PartialSuccess);
    // Only server 1 and the port reach the modem; the refused group and the failed server 9 add
    // nothing.
    const std::vector<std::wstring> expected = {L"0D 04 03 01 02 00 10 04 01 0A 01 02 03",
                                                L"09 04 07 00 02 00 01 17 71"};
    EXPECT_EQ(WritesOf(modem), expected);
}

// What a modem does wrong, and where it ends: an open that fails ends the script before any command; a
// refused record fails its command only; a time-out ends the script.
TEST_F(ModemScripts, MostFailuresAndWhatTheyEnd)
{
    // Opened says whether the session opened, which decides whether the error sits on the first
    // command or on the script. ScriptResult is the expected script outcome. A null Text means
    // only the error code is checked.
    struct S_Case {
        const char* Name;
        void (*Switch)(M::S_Settings&);
        bool Opened;
        bool ScriptResult;
        E_ErrorCode Code;
        const wchar_t* Text;
    };
    // Each case edits a copy of FullModem's settings through a captureless lambda, which converts
    // to the function pointer Switch.
    const S_Case cases[] = {
        {"busy", [](M::S_Settings& s) { s.SwitchAnswer = M::C_SA_Busy; }, false, false,
         Korvel::System::C_ERC_ObjectState, L"Устройство занято"},
        {"garbage", [](M::S_Settings& s) { s.SwitchAnswer = M::C_SA_Garbage; }, false, false,
         Korvel::System::C_ERC_InvalidData, L"Неправильный ответ на SwitchToMOST"},
        {"hold answered by a server command", [](M::S_Settings& s) { s.HoldAnsweredByServerCmd = true; }, false,
         false, Korvel::System::C_ERC_InvalidData,
         L"Ошибка диалога: принят PDU 4 (ServerCmd), ожидался 2 (HoldSession)"},
        {"result code 2", [](M::S_Settings& s) {
             // Raising MaxIndex makes the engine ask for index 5, and ResultCodes gives result
             // code 2 for object 3 at index 5; the engine's text names that index and object.
             s.Objects[3].MaxIndex = 5;
             s.ResultCodes[{3, 5}] = 2;
         }, true, true, Korvel::System::C_ERC_NotFound, L"Недопустимый индекс 5 для объекта 3"},
        {"size byte 0", [](M::S_Settings& s) { s.ZeroSizeAt = 2; }, true, true, Korvel::System::C_ERC_InvalidData,
         L"Неправильный размер PDU в ответе модема"},
        {"read time-out", [](M::S_Settings& s) { s.SilentFrom = 4; }, true, false, Korvel::System::C_ERC_TimeOut,
         nullptr},
    };
    // Each case gets a cleared harness and a fresh emulator on its own port, so nothing carries
    // over from the previous case.
    for (const S_Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Harness.Clear();
        M::S_Settings settings = M::FullModem();
        c.Switch(settings);
        M modem(settings);
        const std::unique_ptr<T_TcpPeer> peer = modem.Listen();
        // Short only where the time-out is what the case shows.
        Connect(peer->Port(), c.Code == Korvel::System::C_ERC_TimeOut ? 500 : C_WideTimeOutMs);
        T_MeterScript script(T_MeterScript::C_CM_MOST);
        script.AddNewItem(C_SCTag_MOST_Get);
        script.AddNewItem(C_SCTag_GetClock);
        Run(script);

        EXPECT_EQ(script.Result, c.ScriptResult);
        const T_ScriptCmdBase& first = *script.GetItemOnIndex(0);
        // A failed open leaves its error on the script; a failure after the open leaves it on the
        // first command.
        const TError& err = c.Opened ? first.ResultError : script.ResultError;
        EXPECT_EQ(err.GetLastCode(), c.Code) << Shown(err.GetFrStr());
        if (c.Text != nullptr) {
            EXPECT_EQ(err.GetLastItem()->MesMain, c.Text);
        }
        // After a failed open the first command never starts.
        EXPECT_EQ(first.ResultSummary, c.Opened ? C_ResSum_CompleteError : C_ResSum_NotStarted);
        // The next command runs after a failure that ends no script (and fails: a clock has no place here).
        const bool nextRan = c.ScriptResult;
        EXPECT_EQ(script.GetItemOnIndex(1)->ResultSummary, nextRan ? C_ResSum_CompleteError : C_ResSum_NotStarted);
        // CompleteError in every case: either nothing ran, or the MOST read failed and the clock
        // command always fails in a MOST script.
        EXPECT_EQ(script.ResultSummary, C_ResSum_CompleteError);
        EXPECT_TRUE(modem.WaitEnded(1)) << "TCP closed";
    }
}

// A command of another kind fails with its reason and the next one runs.
TEST_F(ModemScripts, MostScriptRefusesOtherCommandsAndGoesOn)
{
    M modem(M::FullModem());
    const std::unique_ptr<T_TcpPeer> peer = modem.Listen();
    Connect(peer->Port());
    T_MeterScript script(T_MeterScript::C_CM_MOST);
    script.AddNewItem(C_SCTag_GetClock);
    script.AddNewItem(C_SCTag_GSM_AT_Get);
    script.AddNewItem(C_SCTag_MOST_Get);
    Run(script);

    // True although two of the three commands fail: a refused command does not end the script.
    EXPECT_TRUE(script.Result);
    // texts[i] matches the command at index i: the clock first, then the AT read.
    const wchar_t* const texts[] = {L"Эта команда не может быть выполнена в скрипте для протокола MOST",
                                    L"Эта команда работает только в режиме скрипта 'Модем GSM AT'"};
    for (unsigned i = 0; i < 2; ++i) {
        const T_ScriptCmdBase& cmd = *script.GetItemOnIndex(i);
        EXPECT_FALSE(cmd.Result);
        EXPECT_TRUE(ErrorIs(cmd.ResultError, Korvel::System::C_ERC_InvalidData, texts[i]));
        // Each refusal carries only its main message, with no details.
        EXPECT_TRUE(cmd.ResultError.GetLastItem()->MesDetails.empty());
        EXPECT_EQ(cmd.ResultSummary, C_ResSum_CompleteError);
    }
    EXPECT_EQ(script.GetItemOnIndex(2)->ResultSummary, C_ResSum_CompleteSuccess);
    // Two refusals and one success give a partial summary.
    EXPECT_EQ(script.ResultSummary, C_ResSum_PartialSuccess);
}

// However the modem's bytes come (with the greeting, in pieces, late), the read is the same.
TEST_F(ModemScripts, MostReadTakesPdusHoweverTheyArrive)
{
    struct S_Case {
        const char* Name;
        void (*Switch)(M::S_Settings&);
    };
    // The three ways the bytes can arrive; each must give the same read as the full modem.
    const S_Case cases[] = {
        {"InitSession and the next PDU in one segment", [](M::S_Settings& s) { s.InitWithHoldAnswer = true; }},
        {"every PDU split over two", [](M::S_Settings& s) { s.SplitAnswers = true; }},
        {"slow answers", [](M::S_Settings& s) { s.Delay = TMs(30); }},
    };
    for (const S_Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Harness.Clear();
        M::S_Settings settings = M::FullModem();
        c.Switch(settings);
        std::unique_ptr<M> modem;
        T_MeterScript script = RunMostRead(settings, modem);
        ASSERT_TRUE(script.Result) << Shown(script.ResultError.GetFrStr());
        const TGetMost& cmd = Item<TGetMost>(script, 0);
        EXPECT_EQ(cmd.ResultSummary, C_ResSum_CompleteSuccess) << Shown(cmd.ResultError.GetFrStr());
        EXPECT_EQ(cmd.Servers.size(), 4u);
        EXPECT_EQ(cmd.IncomingPort.Value, 5001u);
    }
}

// ---------------------------------------------------------------------------------------------------------
// AT commands

namespace {

// Modem is declared before Peer, so it is built first and Peer can take Modem.Listen() in the
// initializer list.
struct T_AtRig {
    T_AtModemEmulator Modem;
    std::unique_ptr<T_TcpPeer> Peer;

    explicit T_AtRig(T_AtModemEmulator::S_Settings pSettings = {})
        : Modem(std::move(pSettings)), Peer(Modem.Listen())
    {
    }

    // The lines after the open (escape, login, version) and before the close.
    std::vector<std::string> Work() const
    {
        // Slices the lines strictly after "AT+CRSV?" up to "AT#QUIT". It returns nothing when the
        // version query is missing; when the quit is missing, the slice runs to the end of the
        // lines.
        std::vector<std::string> lines = Modem.Lines();
        const auto first = std::find(lines.begin(), lines.end(), "AT+CRSV?");
        const auto last = std::find(lines.begin(), lines.end(), "AT#QUIT");
        return first == lines.end() ? std::vector<std::string>() : std::vector<std::string>(first + 1, last);
    }
};

} // namespace

TEST_F(ModemScripts, AtReadTakesIdentityRestartAndNetwork)
{
    T_AtRig rig;
    Connect(rig.Peer->Port());
    T_MeterScript script(T_MeterScript::C_CM_AT);
    script.AddNewItem(C_SCTag_GSM_AT_Get);
    Run(script);

    ASSERT_TRUE(script.Result) << Shown(script.ResultError.GetFrStr());
    EXPECT_EQ(script.GetFrStr_ResultSummary(), L"Успешно");
    const TGetAT& cmd = Item<TGetAT>(script, 0);
    EXPECT_EQ(cmd.IMEI.Value, L"861234567890123");
    // Value as the emulator reports it by default.
    EXPECT_EQ(cmd.UpTime.Value, 42u);
    EXPECT_EQ(cmd.FWVersion.Value, L"ZR-GSM 2.4.1");
    EXPECT_EQ(cmd.RestartMode.Value, TGetAT::C_Imediate);
    EXPECT_EQ(cmd.RestartTime.Value, 600u);
    EXPECT_EQ(cmd.PrefNet.Value, TGetAT::C_Equal);
    EXPECT_EQ(cmd.PrefNetStrong.Value, TGetAT::C_PNS_Soft);
    // The strength value is marked writable.
    EXPECT_TRUE(cmd.PrefNetStrong.AccessMode_Write);
    // The quit is sent without waiting for an answer: the modem has it once the connection has ended.
    ASSERT_TRUE(rig.Modem.WaitEnded(1));
    // Between the open and the quit, the read sends exactly these two queries.
    EXPECT_EQ(rig.Work(), (std::vector<std::string>{"AT+MRP?", "AT+NTPR?"}));
    EXPECT_EQ(rig.Modem.Lines().back(), "AT#QUIT");
}

// The restart period goes with mode 0 whatever the command holds; the network with its strength; then one
// save.
TEST_F(ModemScripts, AtWriteSendsExactlyTheParametersThenSaves)
{
    T_AtRig rig;
    Connect(rig.Peer->Port());
    T_MeterScript script(T_MeterScript::C_CM_AT);
    TSetAT* cmd = Add<TSetAT>(script, C_SCTag_GSM_AT_Set);
    ASSERT_NE(cmd, nullptr);
    cmd->RestartTime.SetGood(uint64_t{600});
    cmd->RestartMode.SetGood(int64_t{TGetAT::C_Imediate});
    cmd->PrefNet.SetGood(int64_t{TGetAT::C_GSM});
    cmd->PrefNetStrong.SetGood(int64_t{TGetAT::C_PNS_Strong});
    Run(script);

    ASSERT_TRUE(script.Result) << Shown(script.ResultError.GetFrStr());
    // Exactly these lines in this order: restart period, network, then one save.
    EXPECT_EQ(rig.Work(), (std::vector<std::string>{"AT+MRP=0,600", "AT+NTPR=1,0", "AT#PSAV"}));
    const TSetAT& done = Item<TSetAT>(script, 0);
    EXPECT_EQ(done.ResWrite_RestartDelay.Result, C_ResSum_CompleteSuccess);
    EXPECT_EQ(done.ResWrite_PrefNet.Result, C_ResSum_CompleteSuccess);
    // RestartNeeded and UpgradeNeeded are not set here, so both steps are not needed.
    EXPECT_EQ(done.ResWrite_RestartCmd.Result, C_ResSum_NotNeeded);
    EXPECT_EQ(done.ResWrite_UpLoadFW.Result, C_ResSum_NotNeeded);
    EXPECT_EQ(done.ResultSummary, C_ResSum_CompleteSuccess);
    // The emulator records that the save was received.
    EXPECT_TRUE(rig.Modem.State().Saved);
}

// A restart asked together with an upload: only the upload runs (it restarts the module itself).
TEST_F(ModemScripts, AtRestartWithUpgradeRunsOnlyTheUpload)
{
    T_AtRig rig;
    Connect(rig.Peer->Port());
    // 3000 bytes of i*13 truncated to char, a pattern that repeats every 256 bytes, so a dropped,
    // reordered or shifted chunk changes the uploaded file.
    std::string image(3000, '\0');
    for (std::size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<char>(i * 13);
    // The temporary stream is flushed and closed at the end of this statement, so the file is
    // complete before the script runs.
    std::ofstream(Folder.Path() / "fw.bin", std::ios::binary) << image;
    T_MeterScript script(T_MeterScript::C_CM_AT);
    TSetAT* cmd = Add<TSetAT>(script, C_SCTag_GSM_AT_Set);
    ASSERT_NE(cmd, nullptr);
    cmd->RestartNeeded = true;
    cmd->UpgradeNeeded = true;
    cmd->FWFileName = Folder.W("fw.bin");
    Run(script);

    ASSERT_TRUE(script.Result) << Shown(script.ResultError.GetFrStr());
    const TSetAT& done = Item<TSetAT>(script, 0);
    EXPECT_EQ(done.ResWrite_UpLoadFW.Result, C_ResSum_CompleteSuccess) << Shown(done.ResWrite_UpLoadFW.GetFrStr());
    EXPECT_EQ(done.ResWrite_RestartCmd.Result, C_ResSum_NotNeeded);
    // The module received exactly the bytes of the file.
    EXPECT_EQ(rig.Modem.File(), TByteVector(image.begin(), image.end()));
    const std::vector<std::string> lines = rig.Modem.Lines();
    const auto upload = std::find(lines.begin(), lines.end(), "AT#UPFILE");
    ASSERT_NE(upload, lines.end());
    // Only the lines before AT#UPFILE are counted; anything after the upload is not checked.
    EXPECT_EQ(std::count(lines.begin(), upload, "AT#RESTART"), 0) << "no restart of its own";
}

// A refused restart query leaves both restart values bad; the network is still read; the summary is partial.
TEST_F(ModemScripts, AtReadWithARefusedRestartQueryIsPartial)
{
    T_AtModemEmulator::S_Settings settings;
    // The emulator answers ERROR to the restart query only; every other query gets its normal
    // answer.
    settings.Answers["AT+MRP?"] = "\r\nERROR\r\n";
    T_AtRig rig(settings);
    Connect(rig.Peer->Port());
    T_MeterScript script(T_MeterScript::C_CM_AT);
    script.AddNewItem(C_SCTag_GSM_AT_Get);
    Run(script);

    ASSERT_TRUE(script.Result) << Shown(script.ResultError.GetFrStr());
    const TGetAT& cmd = Item<TGetAT>(script, 0);
    // Both values come from the one refused query, so both are bad.
    EXPECT_TRUE(cmd.RestartMode.IsBad());
    EXPECT_TRUE(cmd.RestartTime.IsBad());
    EXPECT_TRUE(cmd.PrefNet.IsGood());
    EXPECT_EQ(cmd.ResultSummary, C_ResSum_PartialSuccess);
    EXPECT_EQ(script.ResultSummary, C_ResSum_PartialSuccess);
}

TEST_F(ModemScripts, AtScriptRefusesMostCommandsAndGoesOn)
{
    T_AtRig rig;
    Connect(rig.Peer->Port());
    T_MeterScript script(T_MeterScript::C_CM_AT);
    script.AddNewItem(C_SCTag_MOST_Get);
    script.AddNewItem(C_SCTag_GetClock);
    script.AddNewItem(C_SCTag_GSM_AT_Get);
    Run(script);

    EXPECT_TRUE(script.Result);
    // Each refused command carries the text of its own kind, and the AT read after them still
    // succeeds.
    EXPECT_TRUE(ErrorIs(script.GetItemOnIndex(0)->ResultError, Korvel::System::C_ERC_InvalidData,
                        L"Эта команда работает только в режиме скрипта 'Модем GSM (MOST)'"));
    EXPECT_TRUE(ErrorIs(script.GetItemOnIndex(1)->ResultError, Korvel::System::C_ERC_InvalidData,
                        L"Эта команда не может быть выполнена в скрипте для протокола GSM модема Q8"));
    EXPECT_EQ(script.GetItemOnIndex(2)->ResultSummary, C_ResSum_CompleteSuccess);
}

// A wrong password ends the script at the open; an empty one ends it before anything reaches the module.
TEST_F(ModemScripts, AtPasswordFailuresEndTheScript)
{
    // Two cases: a wrong password, which the module refuses, and an empty one.
    for (const std::wstring& password : {std::wstring(L"wrong!"), std::wstring()}) {
        SCOPED_TRACE(Shown(password));
        Harness.Clear();
        T_AtRig rig;
        Connect(rig.Peer->Port(), C_WideTimeOutMs, password);
        T_MeterScript script(T_MeterScript::C_CM_AT);
        script.AddNewItem(C_SCTag_GSM_AT_Get);
        Run(script);

        EXPECT_FALSE(script.Result);
        EXPECT_EQ(script.ResultError.GetLastCode(), Korvel::System::C_ERC_Password);
        EXPECT_EQ(script.GetItemOnIndex(0)->ResultSummary, C_ResSum_NotStarted);
        // With an empty password nothing at all is sent to the module.
        if (password.empty()) {
            EXPECT_TRUE(rig.Modem.Received().empty());
        } else {
            EXPECT_EQ(script.ResultError.GetLastItem()->MesMain, L"Ошибка авторизации");
        }
    }
}

// One handler per kind for the engine's life: two AT scripts share one, a MOST script makes its own.
TEST_F(ModemScripts, EachKindOfModemHasOneHandlerForTheEnginesLife)
{
    // One AT emulator serves every AT run; Connect is called again before each script.
    T_AtRig at;
    for (int run = 0; run < 2; ++run) {
        Connect(at.Peer->Port());
        T_MeterScript script(T_MeterScript::C_CM_AT);
        script.AddNewItem(C_SCTag_GSM_AT_Get);
        Run(script);
        ASSERT_TRUE(script.Result) << Shown(script.ResultError.GetFrStr());
    }
    std::unique_ptr<M> most;
    // A MOST run between the AT runs must not create a second AT handler.
    ASSERT_TRUE(RunMostRead(M::FullModem(), most).Result);
    Connect(at.Peer->Port());
    T_MeterScript script(T_MeterScript::C_CM_AT);
    script.AddNewItem(C_SCTag_GSM_AT_Get);
    Run(script);
    ASSERT_TRUE(script.Result) << Shown(script.ResultError.GetFrStr());
    // The AT session must have ended before the engine is destroyed.
    EXPECT_TRUE(at.Modem.WaitEnded(3));

    // Destroying the engine writes its handlers' deletion lines to the log, which must happen
    // before the lines are counted.
    Engine.reset();
    // Across three AT scripts and one MOST script, exactly one init line and one deletion line are
    // expected per kind.
    EXPECT_EQ(Log.LinesWith(L"GSM_AT: T_GSM_AT_Protocol: обработчик AT-команд инициализирован").size(), 1u);
    EXPECT_EQ(Log.LinesWith(L"MOST: ZR4_MOST_Protocol: Протокол MOST инициализирован").size(), 1u);
    EXPECT_EQ(Log.LinesWith(L"Thr: Объект MOST удалён").size(), 1u);
    EXPECT_EQ(Log.LinesWith(L"Thr: Объект GSM_AT удалён").size(), 1u);
}
