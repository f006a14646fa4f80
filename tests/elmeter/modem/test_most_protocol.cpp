// The MOST session on its own: the walk over received bytes, and the session against the test modem on
// 127.0.0.1 where the engine's scripts cannot show it (writes the modem cannot take, edits that must not
// outlive a write or a session, the refused modem-client mode, the edit copies of server entries).

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "most_modem_emulator.h"
#include "most_test_util.h"
#include "transport/trpr_test_util.h"
#include "engine/zr_modem_exec.h"
#include "modem/zr_most_protocol.h"

using namespace Korvel::Elmeter;
using namespace Korvel::System;
using namespace Korvel::Test;

namespace most_test {

namespace {

using P = ZR4_MOST_Protocol;
using M = T_MostModemEmulator;
using TServer = T_ScriptCmd_CM_GetMOSTParams::S_ServerInfo;

struct S_WalkCase {
    const char* Name;
    TByteVector Input;
    P::E_InputStep Step;
    // What stays in the input after the step.
    std::size_t Left;
    ZRE_MOST_PduTags Tag;
    // Of a failure.
    E_ErrorCode Code = C_ERC_NoError;
};

std::string WalkName(const ::testing::TestParamInfo<S_WalkCase>& pInfo)
{
    return pInfo.param.Name;
}

void PrintTo(const S_WalkCase& pCase, std::ostream* pOut)
{
    *pOut << pCase.Name;
}

// Whole PDUs of 255 bytes up to 4080, then the start of one more: the input is full and still needs more.
TByteVector FullAndStillShort()
{
    TByteVector bytes;
    for (int i = 0; i < 16; ++i) {
        bytes.push_back(0xFF);
        bytes.push_back(0x09);
        bytes.resize(bytes.size() + 253, 0x00);
    }
    bytes.push_back(0xFF);
    bytes.resize(C_MOST_MaxInputBytes, 0x00);
    return bytes;
}

const S_WalkCase C_WalkCases[] = {
    {"Empty", {}, P::C_Input_NeedMore, 0, ZRC_MOST_PduTag_Unknown},
    {"OneWhole", Hex(L"02 02"), P::C_Input_PDU, 0, ZRC_MOST_PduTag_HoldSession},
    {"TwoWholeTheSecondStays", Hex(L"02 02 06 04 03 05 02 02"), P::C_Input_PDU, 6, ZRC_MOST_PduTag_HoldSession},
    {"WholeThenShort", Hex(L"02 02 09 04 00"), P::C_Input_NeedMore, 5, ZRC_MOST_PduTag_Unknown},
    {"BusyAlone", {'B', 'U', 'S', 'Y'}, P::C_Input_PDU, 0, ZRC_MOST_PduTag_BUSY_TEXT},
    {"SizeByteZero", Hex(L"00 04 00 00"), P::C_Input_Failed, 0, ZRC_MOST_PduTag_Unknown, C_ERC_InvalidData},
    {"SizeByteOneAfterAWholePdu", Hex(L"02 02 01"), P::C_Input_Failed, 0, ZRC_MOST_PduTag_Unknown, C_ERC_InvalidData},
    // A server command too short for its header: the parser's own error, and nothing more to wait for.
    {"WholeFrameThatDoesNotParse", Hex(L"05 04 00 00 01"), P::C_Input_Failed, 0, ZRC_MOST_PduTag_Unknown,
     C_ERC_NoData},
    {"FullAndStillShort", FullAndStillShort(), P::C_Input_Failed, 0, ZRC_MOST_PduTag_Unknown, C_ERC_InvalidData},
};

class MostInputWalk : public ::testing::TestWithParam<S_WalkCase> {};

// A test modem on a loopback port and a session handler; the settings are the modem's until Start.
struct T_MostBench {
    M::S_Settings Settings = M::FullModem();
    std::unique_ptr<M> Modem;
    std::unique_ptr<T_TcpPeer> Peer;
    T_CancelSwitch Stat;
    P Handler;
    P::S_ConnectParams Params;
    TError Err;

    void Start(bool pModemIsServer = true)
    {
        Modem = std::make_unique<M>(Settings);
        Peer = Modem->Listen();
        P::S_InitParams init;
        init.ModemIsServer = pModemIsServer;
        init.StatObject = &Stat.Stat;
        ASSERT_TRUE(Handler.Init(Err, init)) << StrConvert_WStrToUtf8(Err.GetFrStr());
        Params.Addr = "127.0.0.1";
        Params.Port = Peer->Port();
        Params.TimeOutConnect = C_WideTimeOutMs;
        Params.TimeOutRead = C_WideTimeOutMs;
    }
    bool Open() { return Handler.OpenConnect(Err, Params); }
    bool Read(const P::T_Jobs& pJobs) { return Handler.ReadInfo(Err, pJobs, true); }
    // A user record edited as the executor edits one.
    void Edit(int pIndex, uint16_t pPort)
    {
        auto edit = std::make_shared<ZR4_MOST_DeviceInfo::TS_HostSettings>();
        edit->IsEditRec = true;
        edit->Port = pPort;
        edit->Selector = ZR4_MOST_DeviceInfo::TS_HostSettings::C_Selector_IP4;
        edit->Addr = "10.0.0.7";
        Handler.DevInfo.NewUserHostSettings[pIndex] = edit;
    }
    std::size_t UserHostWrites() const { return Modem->ServerCmds(3, ZRC_MOST_CmdType_is_WriteData).size(); }
};

} // namespace

TEST_P(MostInputWalk, TakesWholePdusAndNeverWaitsOnBytesThatCannotFrame)
{
    const S_WalkCase& c = GetParam();
    TSmartBuffer input;
    input.Put_Buffer(c.Input, false);
    ZR4_MOST_PDUVariant pdu;
    TError err;
    EXPECT_EQ(P::TakeInputPDU(err, input, pdu), c.Step);
    EXPECT_EQ(input.size(), c.Left);
    EXPECT_EQ(input.GetIndex(), 0u);
    EXPECT_EQ(pdu.GetTag(), c.Tag);
    EXPECT_EQ(err.GetLastCode(), c.Code);
    EXPECT_EQ(err.GetLastCtxCode(), 0) << "no receive can mend it";
}

INSTANTIATE_TEST_SUITE_P(Most, MostInputWalk, ::testing::ValuesIn(C_WalkCases), WalkName);

TEST(MostSession, ModemClientModeIsRefusedWithoutTraffic)
{
    T_MostBench bench;
    bench.Start(false);
    EXPECT_FALSE(bench.Open());
    EXPECT_EQ(bench.Err.GetLastCode(), C_ERC_NoSupportedMode);
    EXPECT_EQ(bench.Err.GetLastItem()->MesMain, L"MOST в режиме модем-клиент не поддерживается");
    bench.Err.Clear();
    EXPECT_FALSE(bench.Read({P::mo_ObjectList}));
    EXPECT_EQ(bench.Err.GetLastItem()->MesMain, L"MOST в режиме модем-клиент не поддерживается");
    EXPECT_TRUE(bench.Modem->Requests().empty());
}

// A modem that sends its answer a byte at a time, each within the read time-out: the read ends by its
// deadline of a few read time-outs, not when the last byte trickles in.
TEST(MostSession, AnAnswerThatTricklesInEndsByItsDeadline)
{
    T_MostBench bench;
    bench.Settings.BytePause = TMs(250);
    bench.Start();
    bench.Params.TimeOutRead = 300;
    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(bench.Open());
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(4));
    EXPECT_EQ(bench.Err.GetLastCode(), C_ERC_TimeOut);
    EXPECT_TRUE(std::any_of(bench.Err.Items.begin(), bench.Err.Items.end(), [](const TError::Item& pItem) {
        return pItem.MesMain == L"Время ожидания ответа модема истекло";
    })) << StrConvert_WStrToUtf8(bench.Err.GetFrStr());
}

// The session confirms with the modem's index and its verification bytes; the object list maps names to
// the modem's own numbers, and a job whose object is missing sends nothing.
TEST(MostSession, ReadsByTheModemsNumbersAndSkipsWhatItLacks)
{
    T_MostBench bench;
    bench.Settings.Objects.pop_back(); // no network preference
    bench.Start();
    ASSERT_TRUE(bench.Open()) << StrConvert_WStrToUtf8(bench.Err.GetFrStr());
    EXPECT_EQ(bench.Handler.GetCurVerIdx(), 0x5A);
    EXPECT_TRUE(bench.Handler.IsSessionOpen());
    bench.Handler.DevInfo.PreferSet.All = 3;
    ASSERT_TRUE(bench.Read({P::mo_ObjectList, P::mo_Settings, P::mo_Priority, P::mo_SrvMode_Cur}))
        << StrConvert_WStrToUtf8(bench.Err.GetFrStr());
    const std::vector<TByteVector> requests = bench.Modem->Requests();
    ASSERT_EQ(requests.size(), 5u);
    EXPECT_EQ(WideHexOf(requests[0]), L"FF FF FF FF FF FF 00 00 00 00");
    EXPECT_EQ(WideHexOf(requests[1]), L"05 02 5A 58 F2");
    EXPECT_EQ(WideHexOf(requests[2]), L"05 04 00 00 01");
    EXPECT_EQ(WideHexOf(requests[3]), L"05 04 01 00 01") << "the settings are object number 1 of this modem";
    EXPECT_EQ(WideHexOf(requests[4]), L"07 04 07 00 01 00 01") << "the current port, with its data byte";
    EXPECT_EQ(bench.Handler.DevInfo.PreferSet.All, 3) << "not read, so not renewed";
    EXPECT_EQ(bench.Handler.DevInfo.ServerSet.Port, 5001);
    EXPECT_EQ(bench.Handler.DevInfo.Settings_Cur.Reserved_A, 0xA5);
}

// A write of an object the modem lacks is an error, not a silent success; an answer to a write that is no
// server command is a dialogue error.
TEST(MostSession, AWriteTheModemCannotTakeIsAnError)
{
    T_MostBench bench;
    bench.Settings.Objects.pop_back(); // no network preference
    bench.Settings.WriteAnsweredWrongTag = true;
    bench.Start();
    ASSERT_TRUE(bench.Open());
    ASSERT_TRUE(bench.Read({P::mo_ObjectList}));
    bench.Handler.DevInfo.PreferSet.New_PreferSet = 2;
    EXPECT_FALSE(bench.Handler.Write(bench.Err, {P::mo_Priority}, true));
    EXPECT_EQ(bench.Err.GetLastCode(), C_ERC_NoSupportedMode);
    EXPECT_EQ(bench.Err.GetLastItem()->MesMain, L"Модем не поддерживает объект 'Предпочтения'");
    EXPECT_EQ(bench.Modem->Requests().size(), 3u) << "nothing was sent";

    bench.Err.Clear();
    bench.Handler.DevInfo.ServerSet.NewPort = 6000;
    EXPECT_FALSE(bench.Handler.Write(bench.Err, {P::mo_SrvMode_Cur}, true));
    EXPECT_EQ(bench.Err.GetLastCode(), C_ERC_InvalidData);
    EXPECT_EQ(bench.Err.GetLastItem()->MesMain, L"Ошибка диалога: принят PDU 2 (HoldSession), ожидался 4 (ServerCmd)");
}

// Edits of the user servers go with one write and never again; a new session starts without any. Each
// record the write reached has its own outcome.
TEST(MostSession, ServerEditsAreSentOnceAndNeverReachAnotherSession)
{
    T_MostBench bench;
    bench.Settings.ResultCodes[{3, 2}] = 7;
    bench.Start();
    ASSERT_TRUE(bench.Open());
    ASSERT_TRUE(bench.Read({P::mo_ObjectList}));
    bench.Edit(0, 4000);
    bench.Edit(2, 4001);
    bench.Edit(3, 4002);
    EXPECT_FALSE(bench.Handler.Write(bench.Err, {P::mo_HostData_User}, true));
    EXPECT_EQ(bench.Err.GetLastItem()->MesMain, L"Ошибка доступа на команде 2 для объекта 3");
    EXPECT_EQ(bench.UserHostWrites(), 2u) << "the first failure ends the job";
    const auto& results = bench.Handler.UserHostWriteResults;
    ASSERT_EQ(results.size(), 2u);
    EXPECT_FALSE(results.at(0).IsError());
    EXPECT_EQ(results.at(2).GetLastCode(), C_ERC_AccessRight);
    EXPECT_TRUE(bench.Handler.DevInfo.NewUserHostSettings.empty());

    bench.Err.Clear();
    EXPECT_TRUE(bench.Handler.Write(bench.Err, {P::mo_HostData_User}, true));
    EXPECT_EQ(bench.UserHostWrites(), 2u) << "nothing is sent again";

    bench.Edit(1, 4003);
    ASSERT_TRUE(bench.Open()) << "a new session";
    ASSERT_TRUE(bench.Read({P::mo_ObjectList}));
    EXPECT_TRUE(bench.Handler.DevInfo.NewUserHostSettings.empty());
    EXPECT_TRUE(bench.Handler.Write(bench.Err, {P::mo_HostData_User}, true));
    EXPECT_EQ(bench.UserHostWrites(), 2u);
    EXPECT_TRUE(bench.Handler.CloseConnect(bench.Err));
    EXPECT_FALSE(bench.Handler.IsSocketOpened());
}

// The edit copy of a server entry: a name's first character is its selector, an empty name has 32; an
// entry the modem does not have, or an address that cannot be written, edits nothing and says why.
TEST(MostEditUserHost, SelectorsAndRefusals)
{
    ZR4_MOST_DeviceInfo info;
    for (int index : {0, 1}) {
        auto rec = std::make_shared<ZR4_MOST_DeviceInfo::TS_HostSettings>();
        rec->Port = 4059;
        rec->Selector = 1;
        rec->Addr = "192.168.1.10";
        info.UserHostSettings[index] = rec;
    }
    TServer named;
    named.Number = 0;
    named.TypeAddr = TServer::Type_DNS;
    named.Addr = L"mx.example";
    named.Port = 5000;
    named.WriteMode = TServer::WM_Write;
    const auto edit = MOST_EditUserHost(info, named, nullptr);
    ASSERT_TRUE(edit) << StrConvert_WStrToUtf8(named.WriteErr.GetFrStr());
    EXPECT_EQ(edit->Selector, 109);
    EXPECT_EQ(edit->Addr, "mx.example");
    EXPECT_TRUE(edit->IsEditRec);
    EXPECT_TRUE(named.WriteResult);

    TServer empty = named;
    empty.Number = 1;
    empty.Addr.clear();
    ASSERT_TRUE(MOST_EditUserHost(info, empty, nullptr));
    EXPECT_EQ(info.NewUserHostSettings.at(1)->Selector, 32);

    struct S_Refusal {
        const char* Name;
        uint8_t Number;
        TServer::E_TypeAddr Type;
        const wchar_t* Addr;
        E_ErrorCode Code;
    };
    const S_Refusal refusals[] = {
        {"not in the modem", 5, TServer::Type_IP4, L"10.0.0.1", C_ERC_NotFound},
        {"bad IPv4", 0, TServer::Type_IP4, L"10.0.0", C_ERC_InvalidData},
        {"Cyrillic name", 0, TServer::Type_DNS, L"сервер.рф", C_ERC_InvalidData},
        {"blank in a name", 0, TServer::Type_DNS, L"my host", C_ERC_InvalidData},
    };
    for (const S_Refusal& r : refusals) {
        SCOPED_TRACE(r.Name);
        ZR4_MOST_DeviceInfo copy = info;
        copy.NewUserHostSettings.clear();
        TServer server = named;
        server.Number = r.Number;
        server.TypeAddr = r.Type;
        server.Addr = r.Addr;
        EXPECT_FALSE(MOST_EditUserHost(copy, server, nullptr));
        EXPECT_FALSE(server.WriteResult);
        EXPECT_EQ(server.WriteErr.GetLastCode(), r.Code);
        EXPECT_TRUE(copy.NewUserHostSettings.empty());
    }
}

} // namespace most_test
