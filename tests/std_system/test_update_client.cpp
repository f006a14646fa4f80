/*
 * Runs the update client's commands (test connect, ware list, check) against an update server
 * emulator over loopback TCP. Each test checks the results, error codes and Russian texts, the
 * server and ware states, the requests the emulator recorded and the log. T_UpdClnRig ties one
 * emulator behaviour, one TCP peer and the client's settings together; Serve gives Params its
 * port, so it comes before Run. T_UpdClnCalls records every call-back with its thread under a
 * mutex and can refuse one reason, which the client treats as a user's cancel. Faults in the
 * emulator's numbered answers, 0 being the greeting, drive the failure cases.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "log_test_support.h"
#include "tcp_peer.h"
#include "update_server_emulator.h"
#include "zr_log.h"
#include "zr_update_client.h"

// The update client against the update server emulator on 127.0.0.1. The emulator speaks through the
// test peers' own ZRS codec, so every exchange here also compares that codec with the library's.
namespace UpdClnTest {

using namespace Korvel::System;
using namespace Korvel::Test;
using TUpdClock = std::chrono::steady_clock;
using TUpdBehaviour = T_UpdateServerEmulator::S_Behaviour;
using TUpdAnswer = T_UpdateServerEmulator::E_Answer;

// The password the emulator expects by default; the log test also checks that it never appears in
// the log.
const char* const C_UpdClnPassword = "Pa55-word";
// Eight-byte hello signature shared by the client settings and the emulator behaviour; the log
// test forbids it as well.
const T_UPD_HelloSign C_UpdClnSign = {'T', 'E', 'S', 'T', 'S', 'I', 'G', 'N'};

// Milliseconds elapsed on the steady clock, used to bound how long a command took.
long long UpdClnMsSince(TUpdClock::time_point pStart)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(TUpdClock::now() - pStart).count();
}

// Everything the client called back, with the thread it called on; answers as told.
class T_UpdClnCalls {
public:
    // One call-back: its reason, its value and the thread it ran on, which tests compare with
    // their own thread.
    struct S_Call {
        int Reason = 0;
        int Value = 0;
        std::thread::id Thread;
    };

    // Answers false to this reason; with RefuseAfterLogin only once Progress 1 has come.
    int RefusedReason = -1;
    // Read on the worker thread without a lock, so tests set it before they start a command.
    bool RefuseAfterLogin = false;

    // Plain function pointer handed to the client, with this object passed as pSelf; it forwards
    // to On.
    static bool Fun(void* pSelf, int pReason, int pValue)
    {
        return static_cast<T_UpdClnCalls*>(pSelf)->On(pReason, pValue);
    }

    // Returns a copy taken under the mutex, so callers can walk it while the worker keeps
    // appending.
    std::vector<S_Call> Calls() const
    {
        const std::lock_guard<std::mutex> lock(pvMutex);
        return pvCalls;
    }

    // Counts over a fresh copy on each call, so it can be polled while calls are still arriving.
    unsigned Count(int pReason) const
    {
        unsigned count = 0;
        for (const S_Call& call : Calls())
            count += call.Reason == pReason ? 1 : 0;
        return count;
    }

    // Waits until pReason has come pTimes times; false after the peers' longest wait.
    bool AwaitCount(int pReason, unsigned pTimes) const
    {
        // Polls every millisecond. The deadline is checked only while the count is short, so a
        // count that has already been reached returns true at once.
        const auto deadline = TUpdClock::now() + C_PeerMaxWait;
        while (Count(pReason) < pTimes) {
            if (TUpdClock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

private:
    // Guards pvCalls; it is mutable so the const readers can lock it.
    mutable std::mutex pvMutex;
    std::vector<S_Call> pvCalls;
    // Set once Progress 1 is seen; it is atomic because On runs on the worker thread.
    std::atomic<bool> pvLoggedIn{false};

    // Records the call first, then marks the login, then answers. With RefusedReason set to
    // Progress and RefuseAfterLogin set, the Progress 1 call sets pvLoggedIn before the answer is
    // worked out, so that call itself gets false: Progress != Progress is false, and (true &&
    // !true) is false.
    bool On(int pReason, int pValue)
    {
        {
            const std::lock_guard<std::mutex> lock(pvMutex);
            pvCalls.push_back({pReason, pValue, std::this_thread::get_id()});
        }
        if (pReason == C_UPD_BFReason_Progress && pValue == 1)
            pvLoggedIn = true;
        return pReason != RefusedReason || (RefuseAfterLogin && !pvLoggedIn);
    }
};

// Waits until the command has ended and fetches its outcome; every earlier ask is answered busy.
T_UPD_Result UpdClnAwait(T_UPD_Client& pClient)
{
    // Bounded by the peers' longest wait. On time-out it records a failure and returns whatever
    // the result holds, so the test goes on rather than hanging.
    const auto deadline = TUpdClock::now() + C_PeerMaxWait;
    T_UPD_Result result;
    TError err;
    while (!pClient.GetResult(err, result)) {
        // Each fetch that fails must be the busy answer with its fixed text. The error is cleared
        // so that the next check sees only the new code.
        EXPECT_EQ(err.GetLastCode(), C_ERC_Busy);
        EXPECT_EQ(err.GetFrStr(), L"Команда ещё не завершена");
        err.Clear();
        if (TUpdClock::now() > deadline) {
            ADD_FAILURE() << "the command did not end";
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return result;
}

// The client's settings for the emulator, and the emulator on a port of its own.
class T_UpdClnRig {
public:
    // Members are destroyed in reverse order, so Peer goes before the Emulator that its serving
    // lambda refers to.
    T_UpdateServerEmulator Emulator;
    std::unique_ptr<T_TcpPeer> Peer;
    T_UPD_InitParams Params;
    T_UpdClnCalls Calls;

    // Defaults that match Behaviour(): the same login, password and signature, the program on
    // Win32, wide time-outs and log level 4. Port stays unset until Serve.
    T_UpdClnRig()
    {
        Params.Address = "127.0.0.1";
        Params.TO_Connect = C_WideTimeOutMs;
        Params.TO_Read = C_WideTimeOutMs;
        Params.LogLevel = 4;
        Params.Login = "engineer";
        Params.Password = C_UpdClnPassword;
        Params.HelloSign = C_UpdClnSign;
        Params.Ware_ID = C_SoftWare_OvraMeter;
        Params.Ware_OS = C_UPD_OS_Win32;
    }

    // An emulator behaviour that accepts these settings; each case changes one field of it to
    // provoke one answer.
    static TUpdBehaviour Behaviour()
    {
        TUpdBehaviour behaviour;
        behaviour.Signature.assign(C_UpdClnSign.begin(), C_UpdClnSign.end());
        behaviour.Login = "engineer";
        behaviour.Password = C_UpdClnPassword;
        return behaviour;
    }

    // Sets the behaviour before the peer starts serving, so the first connection already sees it,
    // then points Params at the peer's port.
    void Serve(const TUpdBehaviour& pBehaviour)
    {
        Emulator.SetBehaviour(pBehaviour);
        Peer = T_TcpPeer::Serving([this](T_FdChannel& pChannel) { Emulator.Serve(pChannel); });
        Params.Port = Peer->Port();
    }

    // Runs one command on a new client and returns its outcome once the emulator, if there is one, has
    // seen the connection end, so that it has recorded every request.
    T_UPD_Result Run(const std::function<bool(T_UPD_Client&, TError&)>& pStart)
    {
        // A new client for each command, so no state carries over between runs on one rig.
        T_UPD_Client client;
        TError err;
        EXPECT_TRUE(client.Init(err, Params)) << err.GetFrStr();
        EXPECT_TRUE(pStart(client, err)) << err.GetFrStr();
        const T_UPD_Result result = UpdClnAwait(client);
        // With no peer, as in the connection failures, there is no session to wait for.
        if (Peer) {
            // pvSessions counts the commands sent to this emulator. Waiting until that many
            // sessions have ended means RequestTags and Requests are complete before the test
            // reads them.
            ++pvSessions;
            const auto deadline = TUpdClock::now() + C_PeerMaxWait;
            while (Emulator.SessionsEnded() < pvSessions && TUpdClock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            EXPECT_EQ(Emulator.SessionsEnded(), pvSessions);
        }
        return result;
    }

    T_UPD_Result TestConnect()
    {
        return Run([this](T_UPD_Client& pClient, TError& pErr) { return pClient.TestConnect(pErr, &T_UpdClnCalls::Fun, &Calls); });
    }

    T_UPD_Result GetWareList()
    {
        return Run([this](T_UPD_Client& pClient, TError& pErr) { return pClient.GetWareList(pErr, &T_UpdClnCalls::Fun, &Calls); });
    }

private:
    // Commands run against the emulator.
    unsigned pvSessions = 0;
};

std::wstring UpdClnLastText(const T_UPD_Result& pResult)
{
    return pResult.CmdError.GetFrStr();
}

// Checks the four parts that every failure case compares: the success flag, the last error code,
// the full error text and the server state left behind.
void UpdClnExpect(const T_UPD_Result& pResult, bool pOk, E_ErrorCode pCode, const std::wstring& pText,
                  E_UPD_ServerState pState)
{
    EXPECT_EQ(pResult.CmdResult, pOk);
    EXPECT_EQ(pResult.CmdError.GetLastCode(), pCode);
    EXPECT_EQ(UpdClnLastText(pResult), pText);
    EXPECT_EQ(pResult.ServerState, pState);
}

// The test codec's encoding of a unit. It is used both to build faulty answers and to rebuild the
// bytes the client should have sent.
TByteVector UpdClnBytes(const S_TestZrs& pUnit)
{
    return TestZrs_Encode(pUnit);
}

// The fixture catalogue: two wares, the program on two systems with a folder, a file in the root and a
// file in a Cyrillic folder, the updater on any system with no files.
S_TestZrs UpdClnCatalogue()
{
    // Each file is {ID, folder, name, size, edit time, is directory}, as the ware-list test reads
    // them back. The extreme values (a size past 32 bits, the largest 32-bit time, -1) check that
    // no field is narrowed on the way.
    return TestUpd_Catalogue(TestZrs_DateTime(2024, 5, 6, 7, 8, 9, 10),
                             {{18, 1, 5, L"Петров", true,
                               {{1, L"", L"Ovra-Setup3", 0, 1700000000, true},
                                {2, L"", L"Ovra-Setup3.exe", 4096, 1700000100, false},
                                {3, L"Справка/разделы", L"Начало.html", 77, -1, false}}},
                              {18, 17, 1, L"", true, {{9, L"bin", L"ovra", 123456789012ULL, 2147483647, false}}},
                              {2, 254, 0, L"", false, {}}});
}

// ---------------- login ----------------

TEST(UpdateSessionConcurrency, TheHelloIsAnsweredByReadyBusyGoodByeOrSomethingElse)
{
    // One greeting case: how to change the behaviour or the settings, and the outcome the client
    // must report.
    struct S_Case {
        const char* Name;
        std::function<void(TUpdBehaviour&, T_UPD_InitParams&)> Set;
        bool Ok;
        E_ErrorCode Code;
        const wchar_t* Text;
        E_UPD_ServerState State;
    };
    // Every refusal leaves the state GoodBye. A greeting that is neither Ready, Busy nor GoodBye
    // is reported as InvalidData.
    const S_Case cases[] = {
        {"ready", [](TUpdBehaviour&, T_UPD_InitParams&) {}, true, C_ERC_NoError, L"", C_ServSt_Running},
        {"busy", [](TUpdBehaviour& b, T_UPD_InitParams&) { b.Greeting = TUpdAnswer::Busy; }, false, C_ERC_Busy,
         L"Сервер занят", C_ServSt_GoodBye},
        {"busy for maintenance by a user",
         [](TUpdBehaviour& b, T_UPD_InitParams&) {
             // A busy reason and a user's name do not change the error text; both busy cases
             // expect the same text.
             b.Greeting = TUpdAnswer::Busy;
             b.BusyReason = 2;
             b.BusyUser = L"Сидоров";
         },
         false, C_ERC_Busy, L"Сервер занят", C_ServSt_GoodBye},
        {"goodbye", [](TUpdBehaviour& b, T_UPD_InitParams&) { b.Greeting = TUpdAnswer::GoodBye; }, false,
         C_ERC_Password, L"Пара логин/пароль не распознана", C_ServSt_GoodBye},
        {"goodbye for an internal reason",
         [](TUpdBehaviour& b, T_UPD_InitParams&) {
             // An internal GoodBye reason at the greeting still reads as a rejected login/password
             // pair.
             b.Greeting = TUpdAnswer::GoodBye;
             b.GoodByeReason = 7;
         },
         false, C_ERC_Password, L"Пара логин/пароль не распознана", C_ServSt_GoodBye},
        {"another signature", [](TUpdBehaviour&, T_UPD_InitParams& p) { p.HelloSign = C_UPD_DefHelloSign; }, false,
         C_ERC_Password, L"Пара логин/пароль не распознана", C_ServSt_GoodBye},
        {"another password", [](TUpdBehaviour&, T_UPD_InitParams& p) { p.Password = "guess"; }, false,
         C_ERC_Password, L"Пара логин/пароль не распознана", C_ServSt_GoodBye},
        {"a request instead", [](TUpdBehaviour& b, T_UPD_InitParams&) { b.Greeting = TUpdAnswer::Other; }, false,
         C_ERC_InvalidData, L"Неожиданный ответ сервера", C_ServSt_GoodBye},
    };
    // A new rig for each case, so each case has its own emulator, port and records.
    for (const S_Case& c : cases) {
        SCOPED_TRACE(c.Name);
        T_UpdClnRig rig;
        TUpdBehaviour behaviour = T_UpdClnRig::Behaviour();
        c.Set(behaviour, rig.Params);
        rig.Serve(behaviour);
        UpdClnExpect(rig.TestConnect(), c.Ok, c.Code, c.Text, c.State);
        // A refused login ends after the Hello, with nothing more sent. A successful test sends
        // the Hello, the test request and its own GoodBye.
        const std::vector<uint16_t> expected =
            c.Ok ? std::vector<uint16_t>{TestUpdTag::Hello, TestUpdTag::TestRequest, TestUpdTag::GoodBye}
                 : std::vector<uint16_t>{TestUpdTag::Hello};
        EXPECT_EQ(rig.Emulator.RequestTags(), expected);
    }
}

// The Hello carries the settings' login, password, signature and own software; the test request the
// software asked about, none by default. The bytes on the wire are exactly the three units, in order.
TEST(UpdateSessionConcurrency, TheHelloCarriesTheSettingsAndTheTestRequestTheSoftwareAskedAbout)
{
    T_UpdClnRig rig;
    rig.Serve(T_UpdClnRig::Behaviour());
    // Two sessions: first the default test, which asks about no software, then one about reference
    // files on Win64.
    EXPECT_TRUE(rig.TestConnect().CmdResult);
    EXPECT_TRUE(rig.Run([&rig](T_UPD_Client& pClient, TError& pErr) {
                       return pClient.TestConnect(pErr, C_SoftWare_ReferenceFiles, C_UPD_OS_Win64,
                                                  &T_UpdClnCalls::Fun, &rig.Calls);
                   }).CmdResult);

    const std::vector<S_TestZrs> requests = rig.Emulator.Requests();
    // Three units per session: Hello, TestRequest and GoodBye.
    ASSERT_EQ(requests.size(), 6u);
    // Hello fields 1 to 3 are the signature, login and password as raw bytes; fields 4 and 5 are
    // the settings' own software and system.
    const S_TestZrs hello = TestUpd_BodyOf(requests[0]);
    EXPECT_EQ(hello.BytesOf(1), TByteVector(C_UpdClnSign.begin(), C_UpdClnSign.end()));
    EXPECT_EQ(hello.BytesOf(2), TByteVector({'e', 'n', 'g', 'i', 'n', 'e', 'e', 'r'}));
    EXPECT_EQ(hello.BytesOf(3), TByteVector({'P', 'a', '5', '5', '-', 'w', 'o', 'r', 'd'}));
    EXPECT_EQ(hello.NumberOf(4, 0), 18u);
    EXPECT_EQ(hello.NumberOf(5, 0), 1u);
    EXPECT_EQ(hello.NumberOf(6, 99), 0u);
    EXPECT_EQ(hello.NumberOf(7, 0), 1u);
    // When no software was asked about, the first test request carries zeros for both software and
    // system.
    const S_TestZrs unknown = TestUpd_BodyOf(requests[1]);
    EXPECT_EQ(unknown.NumberOf(1, 99), 0u);
    EXPECT_EQ(unknown.NumberOf(2, 99), 0u);
    EXPECT_EQ(TestUpd_BodyOf(requests[2]).NumberOf(1, 0), 1u); // GoodBye, Normal
    // requests[3] is the second session's Hello and requests[4] its test request, carrying the
    // asked software and Win64 as the numbers 13 and 2.
    EXPECT_EQ(TestUpd_BodyOf(requests[3]).NumberOf(4, 0), 18u);
    EXPECT_EQ(TestUpd_BodyOf(requests[4]).NumberOf(1, 0), 13u);
    EXPECT_EQ(TestUpd_BodyOf(requests[4]).NumberOf(2, 0), 2u);

    // Re-encoding every recorded unit and joining the results must give exactly the bytes the
    // client sent. So the client's encoder agrees with the test codec byte for byte and sends
    // nothing between or after the units.
    TByteVector wire;
    for (const S_TestZrs& unit : requests) {
        const TByteVector bytes = UpdClnBytes(unit);
        wire.insert(wire.end(), bytes.begin(), bytes.end());
    }
    EXPECT_EQ(rig.Emulator.ClientBytes(), wire);
    EXPECT_EQ(rig.Emulator.SessionsEnded(), 2u);
}

// ---------------- the two commands ----------------

TEST(UpdateSessionConcurrency, TheTestRequestIsAnsweredByAResponseBusyGoodByeOrSomethingElse)
{
    // The behaviour makes the emulator report a Busy server and a NoWareOS ware whenever it
    // answers properly.
    struct S_Case {
        const char* Name;
        TUpdAnswer Answer;
        bool Ok;
        E_UPD_ServerState ServerState;
        E_UPD_WareState WareState;
        bool ClientSaysGoodBye;
    };
    // Busy and GoodBye answers still count as success, and only the states differ. Busy leaves the
    // ware state Unknown. GoodBye leaves the server in GoodBye, and the client then sends no
    // GoodBye of its own. Any other unit fails the command, with the server left Running.
    const S_Case cases[] = {
        {"response", TUpdAnswer::Proper, true, C_ServSt_Busy, C_WareSt_NoWareOS, true},
        {"busy", TUpdAnswer::Busy, true, C_ServSt_Busy, C_WareSt_Unknown, true},
        {"goodbye", TUpdAnswer::GoodBye, true, C_ServSt_GoodBye, C_WareSt_Unknown, false},
        {"something else", TUpdAnswer::Other, false, C_ServSt_Running, C_WareSt_Unknown, false},
    };
    for (const S_Case& c : cases) {
        SCOPED_TRACE(c.Name);
        T_UpdClnRig rig;
        TUpdBehaviour behaviour = T_UpdClnRig::Behaviour();
        behaviour.TestAnswer = c.Answer;
        behaviour.ServerState = C_ServSt_Busy;
        behaviour.WareState = C_WareSt_NoWareOS;
        rig.Serve(behaviour);
        const T_UPD_Result result = rig.TestConnect();
        EXPECT_EQ(result.CmdResult, c.Ok);
        EXPECT_EQ(result.ServerState, c.ServerState);
        EXPECT_EQ(result.WareState, c.WareState);
        if (!c.Ok) {
            EXPECT_EQ(result.CmdError.GetLastCode(), C_ERC_Internal);
            EXPECT_EQ(UpdClnLastText(result), L"Неправильный ответ на запрос TestConnect (GetWaresRequest)");
        }
        std::vector<uint16_t> expected{TestUpdTag::Hello, TestUpdTag::TestRequest};
        if (c.ClientSaysGoodBye)
            expected.push_back(TestUpdTag::GoodBye);
        EXPECT_EQ(rig.Emulator.RequestTags(), expected);
    }
}

// The catalogue arrives whole, a byte per write, or with another unit behind it in the same write; the
// flat list and the full copy hold what the emulator's own codec wrote.
TEST(UpdateSessionConcurrency, TheWareListIsTheServersCatalogueHoweverItArrives)
{
    struct S_Case {
        const char* Name;
        std::function<void(TUpdBehaviour&)> Set;
    };
    // Three deliveries of the same catalogue: in one write; one byte per write with a 1 ms pause;
    // and with a GoodBye unit appended behind the catalogue in the same write. Faults[1] is the
    // emulator's second answer, the one to the ware request.
    const S_Case cases[] = {
        {"whole", [](TUpdBehaviour&) {}},
        {"a byte per write",
         [](TUpdBehaviour& b) {
             b.WriteChunk = 1;
             b.ChunkPause = std::chrono::milliseconds(1);
         }},
        {"two units in one write", [](TUpdBehaviour& b) { b.Faults[1].Appended = UpdClnBytes(TestUpd_GoodBye(7)); }},
    };
    for (const S_Case& c : cases) {
        SCOPED_TRACE(c.Name);
        T_UpdClnRig rig;
        TUpdBehaviour behaviour = T_UpdClnRig::Behaviour();
        behaviour.Catalogue = UpdClnCatalogue();
        c.Set(behaviour);
        rig.Serve(behaviour);
        const T_UPD_Result result = rig.GetWareList();
        ASSERT_TRUE(result.CmdResult) << UpdClnLastText(result);
        EXPECT_EQ(result.ServerState, C_ServSt_Running);
        EXPECT_EQ(result.GetWaresResult.LastChange.GetFrStr_YYMMDDhhmmss(true), L"2024-05-06 07:08:09.100");
        EXPECT_EQ(result.GetWaresResult_RawSys.GetCount(), 2u);

        // The list comes out with the updater ahead of the program, not in the catalogue's order,
        // while the program's two systems keep theirs.
        const auto& wares = result.GetWaresResult.Wares;
        ASSERT_EQ(wares.size(), 2u);
        EXPECT_EQ(wares[0].WareID, C_SoftWare_Updater);
        ASSERT_EQ(wares[0].WareOSItems.size(), 1u);
        EXPECT_EQ(wares[0].WareOSItems[0].OperationSystem, C_UPD_OS_Any);
        EXPECT_TRUE(wares[0].WareOSItems[0].Files.empty());
        EXPECT_EQ(wares[1].WareID, C_SoftWare_OvraMeter);
        ASSERT_EQ(wares[1].WareOSItems.size(), 2u);
        EXPECT_EQ(wares[1].WareOSItems[0].OperationSystem, C_UPD_OS_Win32);
        EXPECT_EQ(wares[1].WareOSItems[1].OperationSystem, C_UPD_OS_LinuxAstra);

        const std::vector<T_UPD_FileInfo>& files = wares[1].WareOSItems[0].Files;
        // Files keep the catalogue's order: the directory, then the root file, then the file in
        // nested folders.
        ASSERT_EQ(files.size(), 3u);
        EXPECT_TRUE(files[0].IsDirectory);
        // A file in the root has no folder part, so its relative name is the bare name.
        EXPECT_EQ(files[0].GetTargetFullRelName(), L"Ovra-Setup3");
        EXPECT_EQ(files[1].ID, 2u);
        EXPECT_EQ(files[1].Size, 4096u);
        EXPECT_EQ(files[1].TimeEdit, 1700000100);
        EXPECT_EQ(files[1].DT_Edit.GetFrStr_YYMMDDhhmmss(false), L"2023-11-14 22:15:00");
        // The folder and the name are joined with a forward slash.
        EXPECT_EQ(files[2].GetTargetFullRelName(), L"Справка/разделы/Начало.html");
        EXPECT_EQ(files[2].GenericPath, L"/srv/ware/Справка/разделы/Начало.html");
        EXPECT_EQ(files[2].TimeEdit, -1);
        // at(0) throws rather than reading past the end if the list is empty.
        const T_UPD_FileInfo& big = wares[1].WareOSItems[1].Files.at(0);
        EXPECT_EQ(big.Size, 123456789012ULL);
        EXPECT_EQ(big.TimeEdit, 2147483647);

        // The client ends the session with its own GoodBye, even when the server appended one to
        // its answer.
        EXPECT_EQ(rig.Emulator.RequestTags(),
                  (std::vector<uint16_t>{TestUpdTag::Hello, TestUpdTag::GetWaresRequest, TestUpdTag::GoodBye}));
    }
}

TEST(UpdateSessionConcurrency, AWareListRequestAnsweredOtherwiseFailsWithItsReason)
{
    struct S_Case {
        const char* Name;
        TUpdAnswer Answer;
        uint8_t Reason;
        bool Ok;
        E_ErrorCode Code;
        const wchar_t* Text;
        E_UPD_ServerState State;
    };
    // GoodBye reasons 2 to 7 each map to an error code and text of their own. Reasons 0 and 1 and
    // the unknown 9 fall back to Internal, with the reason's name in brackets. A Busy answer is no
    // error: the command succeeds with the state Busy.
    const S_Case cases[] = {
        {"busy", TUpdAnswer::Busy, 0, true, C_ERC_NoError, L"", C_ServSt_Busy},
        {"goodbye, none", TUpdAnswer::GoodBye, 0, false, C_ERC_Internal,
         L"Сервер завершил сеанс, не ответив на запрос (GoodBye: None)", C_ServSt_GoodBye},
        {"goodbye, normal", TUpdAnswer::GoodBye, 1, false, C_ERC_Internal,
         L"Сервер завершил сеанс, не ответив на запрос (GoodBye: Normal)", C_ServSt_GoodBye},
        {"goodbye, access", TUpdAnswer::GoodBye, 2, false, C_ERC_AccessRight, L"Недостаточно прав доступа",
         C_ServSt_GoodBye},
        {"goodbye, dialogue", TUpdAnswer::GoodBye, 3, false, C_ERC_Internal, L"Ошибка диалога обмена",
         C_ServSt_GoodBye},
        {"goodbye, too many errors", TUpdAnswer::GoodBye, 4, false, C_ERC_ObjectState,
         L"Слишком много ошибок в сеансе обмена.", C_ServSt_GoodBye},
        {"goodbye, unknown command", TUpdAnswer::GoodBye, 5, false, C_ERC_NoSupportedMode, L"Неизвестная команда",
         C_ServSt_GoodBye},
        {"goodbye, invalid data", TUpdAnswer::GoodBye, 6, false, C_ERC_InvalidData,
         L"Неправильное значение параметров команды", C_ServSt_GoodBye},
        {"goodbye, internal", TUpdAnswer::GoodBye, 7, false, C_ERC_Internal, L"Внутренняя ошибка сервера",
         C_ServSt_GoodBye},
        {"goodbye, reason 9", TUpdAnswer::GoodBye, 9, false, C_ERC_Internal,
         L"Сервер завершил сеанс, не ответив на запрос (GoodBye: Reason # 9)", C_ServSt_GoodBye},
        {"something else", TUpdAnswer::Other, 0, false, C_ERC_Internal,
         L"Неправильный ответ на запрос GetWareList (GetWaresRequest)", C_ServSt_Running},
    };
    for (const S_Case& c : cases) {
        SCOPED_TRACE(c.Name);
        T_UpdClnRig rig;
        TUpdBehaviour behaviour = T_UpdClnRig::Behaviour();
        behaviour.WaresAnswer = c.Answer;
        behaviour.GoodByeReason = c.Reason;
        rig.Serve(behaviour);
        const T_UPD_Result result = rig.GetWareList();
        UpdClnExpect(result, c.Ok, c.Code, c.Text, c.State);
        // No case leaves a ware list behind, the successful busy case included.
        EXPECT_TRUE(result.GetWaresResult.Wares.empty());
        // Only the busy case is followed by the client's own GoodBye; after any other answer the
        // last request is the ware request.
        EXPECT_EQ(rig.Emulator.RequestTags().back(), c.Ok ? TestUpdTag::GoodBye : TestUpdTag::GetWaresRequest);
    }
}

// ---------------- connection failures ----------------

// A refused connection is told in Russian with one "Ошибка"; the system's own English text goes to the log.
TEST(UpdateSessionConcurrency, AConnectionThatCannotBeOpenedSaysWhy)
{
    T_UpdClnRig rig;
    // A port on which connections are refused, so the connect fails at once with ECONNREFUSED.
    const std::unique_ptr<T_TcpPeer> refusing = T_TcpPeer::Refusing();
    rig.Params.Port = refusing->Port();
    Korvel::System::Test::TTempFolder folder;
    T_UPD_Result result;
    {
        TLog log;
        TError err;
        ASSERT_TRUE(log.Init(err, TLog::AppLogParams(folder.W()))) << err.GetFrStr();
        rig.Params.Log = &log;
        result = rig.TestConnect();
        rig.Params.Log = nullptr;
    }
    const std::wstring refused = L"127.0.0.1:" + std::to_wstring(refusing->Port());
    const std::wstring told = L"Ошибка открытия соединения с " + refused +
                              L" (На указанном порту сервер не ответил. Выключен или неправильный порт.)";
    // The user's text is in Russian; the English system message shows up only in the log.
    UpdClnExpect(result, false, C_ERC_CommonOpen, told, C_ServSt_NoRunning);
    EXPECT_EQ(result.CmdError.GetLastSubCode(), C_ERC_IP_NoPortAnswer);
    EXPECT_EQ(result.SystemErrorCode, ECONNREFUSED);
    // std::system_category gives the platform's text for the errno, which the client is expected
    // to write into its log line.
    const std::string system = std::system_category().message(ECONNREFUSED);
    std::string logged;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.Path()))
        if (entry.is_regular_file())
            logged += Korvel::System::Test::ReadBytes(entry.path());
    EXPECT_NE(logged.find("Соединение с " + StrConvert_WStrToUtf8(refused) + " не открыто: " + system + " (# " +
                          std::to_string(ECONNREFUSED) + ")"),
              std::string::npos)
        << logged;

    // A port that never accepts, so the client waits out a TO_Connect of 300 ms. The command must
    // take at least that long and clearly less than 5 s.
    const std::unique_ptr<T_TcpPeer> notAccepting = T_TcpPeer::NotAccepting();
    rig.Params.Port = notAccepting->Port();
    rig.Params.TO_Connect = 300;
    const auto start = TUpdClock::now();
    result = rig.TestConnect();
    EXPECT_GE(UpdClnMsSince(start), 300);
    EXPECT_LT(UpdClnMsSince(start), 5000);
    UpdClnExpect(result, false, C_ERC_CommonOpen,
                 L"Ошибка открытия соединения с 127.0.0.1:" + std::to_wstring(notAccepting->Port()) +
                     L". Сервер не ответил.",
                 C_ServSt_NoRunning);
    EXPECT_EQ(result.CmdError.Items.size(), 1u) << "the time-out is replaced, not kept under it";

    // None of these addresses is a numeric IPv4 or IPv6 address, the empty one included; port 81
    // only appears in the message.
    for (const char* address : {"localhost", "127.0.0.1.5", ""}) {
        rig.Params.Address = address;
        rig.Params.Port = 81;
        result = rig.TestConnect();
        EXPECT_FALSE(result.CmdResult);
        EXPECT_EQ(result.CmdError.GetLastCode(), C_ERC_CommonOpen);
        EXPECT_EQ(result.CmdError.GetFrStr(), L"Ошибка при разборе адреса '" + StrConvert_Utf8ToWStr(address) +
                                                  L":81' (нужен числовой IPv4- или IPv6-адрес)");
        EXPECT_EQ(result.ServerState, C_ServSt_NoRunning);
    }
}

// The time-out of a wait counts from its start; an elapsed time equal to it is still in time. The clock
// here moves one millisecond per look, so the connect wait asks for cancel once per millisecond.
class T_UpdClnCountingWorker : public T_UPD_ClnThread {
public:
    using T_UPD_ClnThread::T_UPD_ClnThread;
    // Stops the worker before pvTick is destroyed, since the worker's thread calls VM_TickMs.
    ~T_UpdClnCountingWorker() override { StopAndWait(); }

protected:
    // Each look returns one more than the last, starting from 1001.
    uint64_t VM_TickMs() const override { return ++pvTick; }

private:
    mutable std::atomic<uint64_t> pvTick{1000};
};

TEST(UpdateSessionConcurrency, AWaitAsLongAsItsTimeOutIsInTimeOneMillisecondMoreIsNot)
{
    const std::unique_ptr<T_TcpPeer> notAccepting = T_TcpPeer::NotAccepting();
    T_UpdClnRig rig;
    rig.Params.Port = notAccepting->Port();
    // A TO_Connect of 5 with a clock that moves 1 ms per look: elapsed times of 1 to 5 ms go on
    // and ask CheckCancel, and 6 ms exceeds the limit, so there are exactly five polls.
    rig.Params.TO_Connect = 5;
    T_UpdClnCountingWorker worker(rig.Params);
    TError err;
    ASSERT_TRUE(worker.GetWareList(err, &T_UpdClnCalls::Fun, &rig.Calls)) << err.GetFrStr();
    worker.WaitFor();
    EXPECT_EQ(rig.Calls.Count(C_UPD_BFReason_CheckCancel), 5u) << "elapsed 1 to 5 ms wait on, 6 ms ends";
    EXPECT_EQ(UpdClnLastText(worker.GetResult()),
              L"Ошибка открытия соединения с 127.0.0.1:" + std::to_wstring(notAccepting->Port()) +
                  L". Сервер не ответил.");
}

// A worker started without a command connects, logs in, closes and succeeds.
TEST(UpdateSessionConcurrency, AWorkerWithoutACommandLogsInAndCloses)
{
    T_UpdClnRig rig;
    rig.Serve(T_UpdClnRig::Behaviour());
    T_UPD_ClnThread worker(rig.Params);
    TError err;
    // Start with no command: the worker only connects and logs in, so the emulator records a lone
    // Hello.
    ASSERT_TRUE(worker.Start(&err)) << err.GetFrStr();
    worker.WaitFor();
    EXPECT_TRUE(worker.GetResult().CmdResult) << UpdClnLastText(worker.GetResult());
    EXPECT_EQ(worker.GetResult().ServerState, C_ServSt_Running);
    EXPECT_EQ(rig.Emulator.RequestTags(), std::vector<uint16_t>{TestUpdTag::Hello});
}

// ---------------- faults of the answer ----------------

TEST(UpdateSessionConcurrency, ALateBrokenOrForeignAnswerEndsTheCommandWithItsCause)
{
    struct S_Case {
        const char* Name;
        unsigned Answer;
        T_UpdateServerEmulator::S_AnswerFault Fault;
        E_ErrorCode Code;
        const wchar_t* Text;
        E_UPD_ServerState State;
    };
    // Each fault applies to one numbered answer: 1 is the answer to the ware request, 0 the
    // greeting.
    T_UpdateServerEmulator::S_AnswerFault late;
    late.Delay = std::chrono::milliseconds(1500);
    T_UpdateServerEmulator::S_AnswerFault silent;
    silent.Silent = true;
    T_UpdateServerEmulator::S_AnswerFault cut;
    cut.CloseMidUnit = true;
    T_UpdateServerEmulator::S_AnswerFault tag14;
    // A unit with tag 14, which the client does not support.
    tag14.Instead = UpdClnBytes(TestUpd_Unit(14));
    T_UpdateServerEmulator::S_AnswerFault context7E;
    // A Ready unit's fields under context 0x7E rather than the 0x7F the client expects.
    context7E.Instead = UpdClnBytes(TestZrs_Context(0x7E, TestUpd_Unit(TestUpdTag::Ready).Fields));
    T_UpdateServerEmulator::S_AnswerFault halfThenSilent;
    const TByteVector greeting = UpdClnBytes(TestUpd_Unit(TestUpdTag::Ready));
    // The first half of a valid greeting's bytes, after which nothing more arrives until the read
    // time-out.
    halfThenSilent.Instead = TByteVector(greeting.begin(), greeting.begin() + greeting.size() / 2);
    // The 300 ms in this text is the TO_Read set for every case below.
    const wchar_t* const timeOut = L"Таймаут операции (Время ожидания данных от сервера истекло (300 мс))";
    const S_Case cases[] = {
        {"answer later than the read time-out", 1, late, C_ERC_TimeOut, timeOut, C_ServSt_Running},
        {"no greeting", 0, silent, C_ERC_TimeOut, timeOut, C_ServSt_GoodBye},
        {"half a greeting, then silence", 0, halfThenSilent, C_ERC_TimeOut, timeOut, C_ServSt_GoodBye},
        {"closed in the middle of a unit", 1, cut, C_ERC_Recieve, L"Ошибка чтения данных от сервера ",
         C_ServSt_Running},
        {"unknown tag 14", 1, tag14, C_ERC_InvalidData, L"Неподдерживаемый тэг команды (14)", C_ServSt_Running},
        {"context 7E", 0, context7E, C_ERC_InvalidData, L"Ожидался контекстный номер 7F", C_ServSt_GoodBye},
    };
    for (const S_Case& c : cases) {
        SCOPED_TRACE(c.Name);
        T_UpdClnRig rig;
        // Each case must end before the 1500 ms at which the late answer would arrive, so the 300
        // ms read time-out ends it, not the answer. A fault at the greeting leaves the state
        // GoodBye; a fault after the login leaves it Running.
        rig.Params.TO_Read = 300;
        TUpdBehaviour behaviour = T_UpdClnRig::Behaviour();
        behaviour.Faults[c.Answer] = c.Fault;
        rig.Serve(behaviour);
        const auto start = TUpdClock::now();
        UpdClnExpect(rig.GetWareList(), false, c.Code, c.Text, c.State);
        EXPECT_LT(UpdClnMsSince(start), 1500);
    }
}

// An answer past the cap is refused as soon as its declared lengths say so; its bytes are never all
// read: the client holds at most the cap and one read.
TEST(UpdateSessionConcurrency, AnAnswerPastTheCapIsRefusedBeforeItIsReadOn)
{
    const uint64_t cap = C_UPD_MaxAnswerBytes;
    struct S_Case {
        const char* Name;
        std::function<TByteVector()> Answer;
        uint64_t AtLeast;
        uint64_t AtMost;
    };
    const S_Case cases[] = {
        // A FileTransfer whose body (field 6, an OctetString32) declares 9 MiB; 128 KiB of it are sent.
        {"one length past the cap",
         [] {
             TByteVector unit{0x1E, 0x00, 0x7F, 0x02, 0x01, 0x12, 0x00, 0x0D, 0x02, 0x21, 0x01,
                              0x06, 0x08, 0x00, 0x90, 0x00, 0x00};
             // 128 KiB of filler after the header; the client must stop after holding at most one
             // read of it.
             unit.resize(unit.size() + 128 * 1024, 0x5A);
             return unit;
         },
         1, C_UPD_ReadChunk},
        // A large part whose length is within the cap, then small parts that pass it: only their ends tell.
        {"small parts past the cap",
         [] {
             // 128 parts of 4096 bytes add 512 KiB after a first field of cap minus 256 KiB. The
             // answer passes the cap by about 256 KiB plus headers, while no single declared
             // length does.
             std::vector<S_TestZrs> parts;
             for (int i = 0; i < 128; ++i)
                 parts.push_back(TestZrs_Bytes(TestZrsTag::OctetString32, TByteVector(4096, static_cast<uint8_t>(i))));
             return UpdClnBytes(TestUpd_Unit(
                 TestUpdTag::GetWaresResponse,
                 {{1, TestZrs_Bytes(TestZrsTag::OctetString32, TByteVector(C_UPD_MaxAnswerBytes - 256 * 1024, 0x33))},
                  {2, TestZrs_Array(TestZrsTag::Array32, TestZrsTag::OctetString32, std::move(parts))}}));
         },
         cap - 8192, cap + C_UPD_ReadChunk},
    };
    for (const S_Case& c : cases) {
        SCOPED_TRACE(c.Name);
        T_UpdClnRig rig;
        TUpdBehaviour behaviour = T_UpdClnRig::Behaviour();
        behaviour.Faults[1].Instead = c.Answer();
        rig.Serve(behaviour);
        const T_UPD_Result result = rig.GetWareList();
        EXPECT_FALSE(result.CmdResult);
        ASSERT_EQ(result.CmdError.GetLastCode(), C_ERC_Protocol) << UpdClnLastText(result);
        const TError::Item& item = *result.CmdError.GetLastItem();
        EXPECT_EQ(item.MesMain, L"Ответ сервера длиннее допустимого");
        // MesDetails starts with "принято " followed by the number of bytes held, which wcstoull
        // reads.
        const uint64_t held = std::wcstoull(item.MesDetails.c_str() + std::wcslen(L"принято "), nullptr, 10);
        EXPECT_GE(held, c.AtLeast) << item.MesDetails;
        EXPECT_LE(held, c.AtMost) << item.MesDetails;
        EXPECT_NE(item.MesDetails.find(L"допустимо не более 8388608"), std::wstring::npos);
    }
}

// pBytes with pCount copies of pEntry inserted right after the element tag of the first Array32 of tagged
// structures that declares no element (its count patched): an answer of any length without a tree of it here.
TByteVector UpdClnWithRecords(TByteVector pBytes, uint32_t pCount, const TByteVector& pEntry)
{
    // An Array32 header with a zero element count followed by the TagStruct element tag, which is
    // how an empty list of tagged structures is encoded.
    const TByteVector header{TestZrsTag::Array32, 0, 0, 0, 0, TestZrsTag::TagStruct};
    const auto at = std::search(pBytes.begin(), pBytes.end(), header.begin(), header.end());
    EXPECT_NE(at, pBytes.end());
    // Index of the first of the four count bytes, just past the Array32 tag.
    const std::size_t count = static_cast<std::size_t>(at - pBytes.begin()) + 1;
    // Writes pCount big-endian: for 600000, which is 0x000927C0, the bytes are 00 09 27 C0.
    for (int i = 0; i < 4; ++i)
        pBytes[count + i] = static_cast<uint8_t>(pCount >> (24 - 8 * i));
    TByteVector records;
    records.reserve(std::size_t{pCount} * pEntry.size());
    for (uint32_t i = 0; i < pCount; ++i)
        records.insert(records.end(), pEntry.begin(), pEntry.end());
    // count + 4 is the element tag, so the records go right after it, at count + 5.
    pBytes.insert(pBytes.begin() + static_cast<std::ptrdiff_t>(count + 5), records.begin(), records.end());
    return pBytes;
}

// An UpdInfoResponse whose file list holds pCount records pEntry.
TByteVector UpdClnFileList(uint32_t pCount, const TByteVector& pEntry)
{
    // Ten fields holding zero or empty values; the last is an empty Array32 of tagged structures
    // for UpdClnWithRecords to fill.
    const S_TestZrs saved = TestZrs_DateTime(2024, 1, 2, 3, 4, 5, 0);
    return UpdClnWithRecords(UpdClnBytes(TestUpd_Unit(TestUpdTag::UpdInfoResponse,
                                                      {{1, TestZrs_Int(TestZrsTag::UInt8, 1)},
                                                       {2, TestZrs_Int(TestZrsTag::UInt32, 0)},
                                                       {3, TestZrs_Int(TestZrsTag::UInt16, 0)},
                                                       {4, TestZrs_Int(TestZrsTag::UInt16, 0)},
                                                       {5, TestZrs_Int(TestZrsTag::UInt32, 0)},
                                                       {6, TestZrs_Utf16(L"")},
                                                       {7, TestZrs_Utf16(L"")},
                                                       {8, saved},
                                                       {9, saved},
                                                       {10, TestZrs_Array(TestZrsTag::Array32, TestZrsTag::TagStruct)}})),
                              pCount, pEntry);
}

uint64_t UpdClnStatusKiB(const char* pKey)
{
    // Reads a line of the process status file, such as VmRSS or VmHWM, where the figure in KiB
    // follows the key. Returns 0 when the file or the key is not there.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(pKey, 0) == 0)
            return std::strtoull(line.c_str() + std::strlen(pKey), nullptr, 10);
    return 0;
}

// An answer whose few bytes would parse into millions of records (an empty record takes one byte) is refused
// at the count it declares, naming the limit, before a record is made: by the check (8 MiB of empty records)
// and by the ware list (600 000 in one package). The time and the growth of the peak memory are printed; the
// bound is the refusal.
TEST(UpdateSessionConcurrency, AnAnswerOfMillionsOfEmptyRecordsIsRefusedAtItsCount)
{
    struct S_Case {
        const char* Name;
        std::function<TByteVector()> Answer;
        bool Check;
        uint32_t Records;
    };
    // The empty list's own size is taken off 8 MiB, so with one byte per empty record the whole
    // answer is exactly 8 MiB.
    const uint32_t perList = static_cast<uint32_t>(8 * 1024 * 1024 - UpdClnFileList(0, {}).size());
    const S_Case cases[] = {
        {"8 MiB of empty records", [perList] { return UpdClnFileList(perList, {0x00}); }, true, perList},
        {"a ware list of 600 000",
         [] {
             const S_TestZrs catalogue =
                 TestUpd_Catalogue(TestZrs_DateTime(2024, 5, 6, 7, 8, 9, 10), {{18, 17, 1, L"", true, {}}});
             return UpdClnWithRecords(UpdClnBytes(TestUpd_Unit(TestUpdTag::GetWaresResponse, catalogue.Fields)),
                                      600000, {0x00});
         },
         false, 600000},
    };
    for (const S_Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Korvel::System::Test::TTempFolder folder;
        T_UpdClnRig rig;
        rig.Params.LogLevel = 2;
        // CheckUpdates makes these folders, so each one points into the case's own temporary
        // folder.
        rig.Params.WareFolder = folder.W("ware");
        rig.Params.NewFolder = folder.W("new");
        rig.Params.UpdWorkFolder = folder.W("work");
        TUpdBehaviour behaviour = T_UpdClnRig::Behaviour();
        behaviour.Faults[1].Instead = c.Answer();
        rig.Serve(behaviour);
        // The resident size before the command, which the peak after it is compared with.
        const uint64_t before = UpdClnStatusKiB("VmRSS:");
        const auto start = TUpdClock::now();
        const T_UPD_Result result =
            c.Check ? rig.Run([&rig](T_UPD_Client& pClient, TError& pErr) {
                return pClient.CheckUpdates(pErr, false, &T_UpdClnCalls::Fun, &rig.Calls);
            })
                    : rig.GetWareList();
        std::printf("[ figures  ] %s: %lld ms, peak memory +%llu KiB\n", c.Name, UpdClnMsSince(start),
                    static_cast<unsigned long long>(UpdClnStatusKiB("VmHWM:") - std::min(before, UpdClnStatusKiB("VmHWM:"))));
        EXPECT_FALSE(result.CmdResult);
        // The declared count is refused as above C_UPD_MaxListEntries, and the message names both
        // figures.
        EXPECT_EQ(result.CmdError.GetLastCode(), C_ERC_MaxQuantExc);
        EXPECT_EQ(UpdClnLastText(result), L"Массив длиннее допустимого (элементов " + std::to_wstring(c.Records) +
                                              L", допустимо не более " + std::to_wstring(C_UPD_MaxListEntries) + L")");
        EXPECT_EQ(result.NewFilesQuantity, 0u);
    }
}

// An answer trickling in is parsed a number of times logarithmic in its bytes and in the read's time-out,
// however its writes come out in reads: again once its bytes have doubled since the last parse, or after the
// server's silence, which doubles after each such parse. The log has a line for every read and for every parse
// that wanted more. The answers are ware lists of records of four bytes: 60 000 records in writes of 1460 bytes
// 10 ms apart, and 800 records in half of them at once, then 16 writes 1.1 s apart (longer than the silence
// after which the answer is parsed at first).
TEST(UpdateSessionConcurrency, ATrickledAnswerIsParsedALogarithmicNumberOfTimes)
{
    struct S_Case {
        const char* Name;
        uint32_t Records;
        uint32_t ReadTimeOutMs;
        std::size_t Pieces; // after the first, which holds half the answer where this is set
        std::size_t Chunk;
        TMs Pause;
    };
    const S_Case cases[] = {
        {"many small writes", 60000, 10000, 0, 1460, TMs(10)},
        {"writes after long silences", 800, 4000, 16, 0, TMs(1100)},
    };
    const S_TestZrs catalogue =
        TestUpd_Catalogue(TestZrs_DateTime(2024, 5, 6, 7, 8, 9, 10), {{18, 17, 1, L"", true, {}}});
    for (const S_Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Korvel::System::Test::TTempFolder folder;
        T_UpdClnRig rig;
        rig.Params.TO_Read = c.ReadTimeOutMs;
        TUpdBehaviour behaviour = T_UpdClnRig::Behaviour();
        // 60 000 records of four bytes make an answer of about 240 000 bytes, which in writes of
        // 1460 bytes arrives in roughly 165 writes.
        const TByteVector answer = UpdClnWithRecords(
            UpdClnBytes(TestUpd_Unit(TestUpdTag::GetWaresResponse, catalogue.Fields)), c.Records, {0x01, 0x05, 0x03, 0x00});
        behaviour.Faults[1].Instead = answer;
        behaviour.WriteChunk = c.Chunk;
        // With Pieces set, half the answer goes in the first write and the rest in Pieces writes,
        // rounded up. For example, an answer of 3 400 bytes sends 1 700 bytes, then writes of 107.
        if (c.Pieces != 0) {
            behaviour.FirstChunk = answer.size() / 2;
            behaviour.WriteChunk = (answer.size() - behaviour.FirstChunk + c.Pieces - 1) / c.Pieces;
        }
        behaviour.ChunkPause = c.Pause;
        rig.Serve(behaviour);
        {
            TLog log;
            TError err;
            ASSERT_TRUE(log.Init(err, TLog::AppLogParams(folder.W("log")))) << err.GetFrStr();
            rig.Params.Log = &log;
            const T_UPD_Result result = rig.GetWareList();
            ASSERT_TRUE(result.CmdResult) << UpdClnLastText(result);
            ASSERT_EQ(result.GetWaresResult.Wares.size(), 1u);
            EXPECT_EQ(result.GetWaresResult.Wares[0].WareOSItems.at(0).Files.size(), c.Records);
        }
        std::string text;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.Path() / "log"))
            if (entry.is_regular_file())
                text += Korvel::System::Test::ReadBytes(entry.path());
        // The lines of the answer's receive follow the request.
        const std::size_t requestAt = text.find("Отправил PDU GetWaresRequest");
        ASSERT_NE(requestAt, std::string::npos);
        // Counts occurrences from the request onward, so lines from earlier in the log are not
        // counted.
        const auto count = [&text, requestAt](const std::string& pLine) {
            std::size_t found = 0;
            for (std::size_t at = text.find(pLine, requestAt); at != std::string::npos; at = text.find(pLine, at + 1))
                ++found;
            return found;
        };
        const std::string readLine = "Приняты байты. Итого: ";
        const std::size_t reads = count(readLine);
        const std::size_t parses = count("Маловато будет");
        const std::size_t firstAt = text.find(readLine, requestAt);
        ASSERT_NE(firstAt, std::string::npos);
        // The bytes of the first read, which the doublings start from.
        const uint64_t first = std::strtoull(text.c_str() + firstAt + readLine.size(), nullptr, 10);
        ASSERT_GT(first, 0u);
        // The first parse, one for each doubling of the bytes after it, one for each silence shorter than the
        // read's time-out and one at it.
        std::size_t bound = 1;
        for (uint64_t bytes = 2 * first; bytes <= answer.size(); bytes *= 2)
            ++bound;
        // Each doubling of the silence from C_UPD_ParsePauseMs that stays below the read time-out
        // adds one; the final +1 is the parse at the time-out itself.
        for (uint64_t silence = C_UPD_ParsePauseMs; silence < c.ReadTimeOutMs; silence *= 2)
            ++bound;
        ++bound;
        std::printf("[ figures  ] %s: %zu reads, %zu parses that wanted more (at most %zu)\n", c.Name, reads, parses,
                    bound);
        EXPECT_LE(parses, bound);
    }
}

// ---------------- a long ware list ----------------

// The call-backs of a worker that takes a ware list: its take has begun once the worker's catalogue holds the
// answer's wares. They come on the worker's thread, so the worker's result is read in step with it.
class T_UpdClnTakeCalls {
public:
    // Answers no to the question numbered pRefuseAt since the take began (0: to none).
    T_UpdClnTakeCalls(const T_UPD_ClnThread& pWorker, unsigned pRefuseAt) : pvWorker(pWorker), pvRefuseAt(pRefuseAt) {}

    // The value is ignored; only the reason matters.
    static bool Fun(void* pSelf, int pReason, int /*pValue*/)
    {
        return static_cast<T_UpdClnTakeCalls*>(pSelf)->On(pReason);
    }

    // The questions whether to go on since the take began.
    unsigned Polls() const { return pvPolls; }

private:
    // Read inside the call-back on the worker's thread, in step with the worker's own writes.
    const T_UPD_ClnThread& pvWorker;
    const unsigned pvRefuseAt;
    std::atomic<unsigned> pvPolls{0};

    bool On(int pReason)
    {
        // Calls before the take has begun, and every reason other than CheckCancel, are answered
        // yes without being counted.
        if (pReason != C_UPD_BFReason_CheckCancel || pvWorker.GetResult().GetWaresResult_RawSys.GetCount() == 0)
            return true;
        // Counts the poll and refuses only the pvRefuseAt-th; with 0 the count, which starts at 1,
        // does not reach it in these runs.
        return ++pvPolls != pvRefuseAt;
    }
};

// A ware list is taken in one walk over its wares, however many: 65 535 wares, the most one answer may list, pass
// 65 535 (a look-up of each ware by its index from the first would pass 2 147 450 880), and whether to go on is
// asked between wares. A cancel in the middle of the take ends the command as any cancel does: no GoodBye, and
// neither list is kept.
TEST(UpdateSessionConcurrency, AWareListIsTakenInOneWalkThatCanBeCancelled)
{
    struct S_Case {
        const char* Name;
        unsigned Wares;
        unsigned RefuseAt;
    };
    const S_Case cases[] = {
        {"4096 wares", 4096, 0},
        {"65535 wares", 65535, 0},
        {"4096 wares, cancelled at the 1000th question", 4096, 1000},
    };
    for (const S_Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Wares without packages, ten bytes each: the answer of 65 535 is 655 KB.
        std::vector<S_TestZrs> wares;
        // IDs run from 1 to the count, so the last ware's ID equals the number of wares.
        for (unsigned ware = 1; ware <= c.Wares; ++ware)
            wares.push_back(TestZrs_Struct(TestZrsTag::TagStruct,
                                           {{1, TestZrs_Int(TestZrsTag::UInt16, ware)},
                                            {2, TestZrs_Array(TestZrsTag::Array16, TestZrsTag::TagStruct)}}));
        const S_TestZrs saved = TestZrs_DateTime(2024, 5, 6, 7, 8, 9, 10);
        // Catalogue fields 1 and 3 are the time stamps, and field 2 holds the wares as an Array16,
        // whose 16-bit count makes 65 535 the most it can hold.
        const S_TestZrs catalogue = TestZrs_Struct(
            TestZrsTag::TagStruct,
            {{1, saved}, {2, TestZrs_Array(TestZrsTag::Array16, TestZrsTag::TagStruct, std::move(wares))}, {3, saved}});
        T_UpdClnRig rig;
        // A machine busy elsewhere may read the answer slowly; the read's time-out is not under test.
        rig.Params.TO_Read = 60000;
        TUpdBehaviour behaviour = T_UpdClnRig::Behaviour();
        behaviour.Faults[1].Instead = UpdClnBytes(TestUpd_Unit(TestUpdTag::GetWaresResponse, catalogue.Fields));
        rig.Serve(behaviour);
        // The worker is driven directly rather than through rig.Run, so the take's call-backs can
        // read its result.
        T_UPD_ClnThread worker(rig.Params);
        T_UpdClnTakeCalls calls(worker, c.RefuseAt);
        TError err;
        ASSERT_TRUE(worker.GetWareList(err, &T_UpdClnTakeCalls::Fun, &calls)) << err.GetFrStr();
        worker.WaitFor();
        const T_UPD_Result& result = worker.GetResult();
        // The walk visits each ware at most once, in the finished and the cancelled cases alike.
        ASSERT_LE(result.GetWaresResult_RawSys.Get_WaresWalked(), c.Wares);
        if (c.RefuseAt == 0) {
            ASSERT_TRUE(result.CmdResult) << UpdClnLastText(result);
            EXPECT_EQ(result.GetWaresResult_RawSys.GetCount(), c.Wares);
            ASSERT_EQ(result.GetWaresResult.Wares.size(), c.Wares);
            EXPECT_EQ(result.GetWaresResult.Wares.back().WareID, static_cast<E_UPD_SoftWareID>(c.Wares));
            // At least one poll per ware once the take has begun.
            EXPECT_GE(calls.Polls(), c.Wares) << "asked between wares";
            EXPECT_EQ(result.GetWaresResult.LastChange.GetFrStr_YYMMDDhhmmss(true), L"2024-05-06 07:08:09.100");
            continue;
        }
        EXPECT_FALSE(result.CmdResult);
        EXPECT_EQ(result.CmdError.GetLastCode(), C_ERC_UserCancel);
        EXPECT_EQ(result.GetFrStr_ComResult(), L"Ошибка: Операция прервана пользователем");
        // The poll numbered RefuseAt was refused, and no poll followed it.
        EXPECT_EQ(calls.Polls(), c.RefuseAt) << "nothing asked after the cancel";
        // Nothing of the list taken so far stays, its time stamps neither.
        EXPECT_TRUE(result.GetWaresResult.Wares.empty());
        EXPECT_EQ(result.GetWaresResult_RawSys.GetCount(), 0u);
        const T_UPD_SystemList fresh;
        const auto shown = [](const TDateTime& pTime) { return pTime.GetFrStr_YYMMDDhhmmss(true); };
        EXPECT_EQ(shown(result.GetWaresResult.LastChange), shown(T_UPD_Result::S_Result_GetWares().LastChange));
        EXPECT_EQ(shown(result.GetWaresResult_RawSys.Get_LastFileSaved()), shown(fresh.Get_LastFileSaved()));
        EXPECT_EQ(shown(result.GetWaresResult_RawSys.Get_LastUpload()), shown(fresh.Get_LastUpload()));
        // Without rig.Run nothing waits for the emulator's session to end, so the test waits
        // itself before reading its records.
        const auto deadline = TUpdClock::now() + std::chrono::seconds(30);
        while (rig.Emulator.SessionsEnded() < 1 && TUpdClock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // A cancel sends no GoodBye.
        EXPECT_EQ(rig.Emulator.RequestTags(), (std::vector<uint16_t>{TestUpdTag::Hello, TestUpdTag::GetWaresRequest}));
    }
}

// ---------------- the log ----------------

// The log holds the session's lines at the level asked for, never the password or the signature, and
// the bytes received only at level 4; sent units are never dumped.
TEST(UpdateSessionConcurrency, TheLogHoldsNeitherPasswordNorSignature)
{
    // At level 2 the log must leave out the dump of received bytes that level 4 writes.
    for (const uint32_t level : {2u, 4u}) {
        SCOPED_TRACE(level);
        Korvel::System::Test::TTempFolder folder;
        {
            TLog log;
            TError err;
            ASSERT_TRUE(log.Init(err, TLog::AppLogParams(folder.W()))) << err.GetFrStr();
            T_UpdClnRig rig;
            rig.Params.Log = &log;
            rig.Params.LogLevel = level;
            TUpdBehaviour behaviour = T_UpdClnRig::Behaviour();
            behaviour.Catalogue = UpdClnCatalogue();
            rig.Serve(behaviour);
            EXPECT_TRUE(rig.TestConnect().CmdResult);
            EXPECT_TRUE(rig.GetWareList().CmdResult);
            // The last command fails its login, which puts "guess" on the wire and a connection
            // failure line in the log.
            rig.Params.Password = "guess";
            EXPECT_FALSE(rig.TestConnect().CmdResult);
        }
        std::string text;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.Path()))
            if (entry.is_regular_file())
                text += Korvel::System::Test::ReadBytes(entry.path());
        EXPECT_NE(text.find("Соединение установлено 127.0.0.1:"), std::string::npos);
        EXPECT_NE(text.find("Отправил PDU Hello (Hello OvraMeter "), std::string::npos);
        EXPECT_NE(text.find("Не удалось установить соединение"), std::string::npos);
        // The dump of an 11-byte unit appears exactly when the level is 4.
        EXPECT_EQ(text.find("Принято байт 11: 1E 00 7F 02 01 12 00 02 02 21 00") != std::string::npos, level == 4);
        // None of these strings may appear in any log file, at either level.
        for (const char* secret : {C_UpdClnPassword, "guess", "TESTSIGN", "54 45 53 54 53 49 47 4E",
                                   "54455354", "50 61 35 35", "50613535"})
            EXPECT_EQ(text.find(secret), std::string::npos) << secret;
    }
}

// ---------------- cancel and the call-back ----------------

TEST(UpdateClientConcurrency, TheCallBackStartsOnTheCallersThreadAndEndsWithCompleteOnTheWorker)
{
    T_UpdClnRig rig;
    rig.Serve(T_UpdClnRig::Behaviour());
    ASSERT_TRUE(rig.TestConnect().CmdResult);
    const std::vector<T_UpdClnCalls::S_Call> calls = rig.Calls.Calls();
    // At least Start, Progress 1, Progress 100 and Complete.
    ASSERT_GE(calls.size(), 4u);
    EXPECT_EQ(calls.front().Reason, C_UPD_BFReason_Start);
    EXPECT_EQ(calls.front().Value, 1);
    // Start is called on the caller's thread, before the worker runs.
    EXPECT_EQ(calls.front().Thread, std::this_thread::get_id());
    std::vector<std::pair<int, int>> progress;
    for (std::size_t i = 1; i < calls.size(); ++i) {
        EXPECT_NE(calls[i].Thread, std::this_thread::get_id());
        // Every later call comes from one thread, the worker's.
        EXPECT_EQ(calls[i].Thread, calls[1].Thread);
        if (calls[i].Reason != C_UPD_BFReason_CheckCancel)
            progress.emplace_back(calls[i].Reason, calls[i].Value);
        else
            EXPECT_EQ(calls[i].Value, 0);
    }
    // Leaving out the polls, exactly this sequence comes.
    EXPECT_EQ(progress, (std::vector<std::pair<int, int>>{{C_UPD_BFReason_Progress, 1},
                                                         {C_UPD_BFReason_Progress, 100},
                                                         {C_UPD_BFReason_Complete, 100}}));
}

TEST(UpdateClientConcurrency, ACallBackAnsweringFalseEndsTheCommandAsCancelledByTheUser)
{
    struct S_Case {
        const char* Name;
        int Reason;
        unsigned SlowAnswer;
        std::vector<uint16_t> Requests;
    };
    // In the first case the refusal hits Progress 1 itself (see On), so no request follows the
    // Hello. In the second, polls before the login are answered yes, and the first poll after it
    // is refused while the ware answer is held back for 20 s.
    const S_Case cases[] = {
        {"progress after the login", C_UPD_BFReason_Progress, 9, {TestUpdTag::Hello}},
        {"waiting for the ware list", C_UPD_BFReason_CheckCancel, 1, {TestUpdTag::Hello, TestUpdTag::GetWaresRequest}},
    };
    // Far later than a cancel takes on a loaded machine; the server stops waiting once the client has closed.
    const TMs slow(20000);
    for (const S_Case& c : cases) {
        SCOPED_TRACE(c.Name);
        T_UpdClnRig rig;
        rig.Calls.RefusedReason = c.Reason;
        rig.Calls.RefuseAfterLogin = true;
        TUpdBehaviour behaviour = T_UpdClnRig::Behaviour();
        // Answer 9 is never reached in the first case, which ends right after the greeting.
        behaviour.Faults[c.SlowAnswer].Delay = slow;
        rig.Serve(behaviour);
        const auto start = TUpdClock::now();
        const T_UPD_Result result = rig.GetWareList();
        EXPECT_LT(UpdClnMsSince(start), slow.count()) << "ended before the slow answer came";
        EXPECT_FALSE(result.CmdResult);
        EXPECT_EQ(result.CmdError.GetLastCode(), C_ERC_UserCancel);
        EXPECT_EQ(result.GetFrStr_ComResult(), L"Ошибка: Операция прервана пользователем");
        // Complete is still called after a cancel.
        EXPECT_EQ(rig.Calls.Calls().back().Reason, C_UPD_BFReason_Complete);
        EXPECT_EQ(rig.Emulator.RequestTags(), c.Requests);
    }
}

TEST(UpdateClientConcurrency, DestroyingABusyClientReturnsWithinAPollAndNothingIsCalledBackAfter)
{
    T_UpdClnRig rig;
    TUpdBehaviour behaviour = T_UpdClnRig::Behaviour();
    // The answer to the ware request never comes, so the worker keeps polling.
    behaviour.Faults[1].Silent = true;
    rig.Serve(behaviour);
    auto client = std::make_unique<T_UPD_Client>();
    TError err;
    ASSERT_TRUE(client->Init(err, rig.Params));
    ASSERT_TRUE(client->GetWareList(err, &T_UpdClnCalls::Fun, &rig.Calls)) << err.GetFrStr();
    ASSERT_TRUE(rig.Calls.AwaitCount(C_UPD_BFReason_Progress, 1));
    const unsigned polls = rig.Calls.Count(C_UPD_BFReason_CheckCancel);
    // Twenty more polls show that the worker is waiting for the list when the client is destroyed.
    ASSERT_TRUE(rig.Calls.AwaitCount(C_UPD_BFReason_CheckCancel, polls + 20)) << "the worker waits for the list";
    const auto start = TUpdClock::now();
    client.reset();
    // The destructor must stop the worker within 500 ms.
    EXPECT_LT(UpdClnMsSince(start), 500);
    const std::size_t callsAfter = rig.Calls.Calls().size();
    // 50 ms more with no new call shows that nothing is called back after the destruction, not
    // even Complete.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(rig.Calls.Calls().size(), callsAfter);
    EXPECT_EQ(rig.Calls.Count(C_UPD_BFReason_Complete), 0u);
}

// ---------------- the facade ----------------

TEST(UpdateClientConcurrency, OneCommandAtATimeAndItsResultUntilTheNextOne)
{
    T_UpdClnRig rig;
    TUpdBehaviour behaviour = T_UpdClnRig::Behaviour();
    // The test request's answer waits until the test has asked while the command runs.
    const auto answer = std::make_shared<T_UpdAnswerGate>();
    // The gate holds answer 1, the test request's answer, until Open is called.
    behaviour.Faults[1].Hold = answer;
    behaviour.ServerState = C_ServSt_Running;
    behaviour.WareState = C_WareSt_Supported;
    rig.Serve(behaviour);
    T_UPD_Client client;
    TError err;
    ASSERT_TRUE(client.Init(err, rig.Params));
    ASSERT_TRUE(client.TestConnect(err, &T_UpdClnCalls::Fun, &rig.Calls)) << err.GetFrStr();

    T_UPD_Result result;
    // While the command runs, a fetch of its result is refused as busy.
    EXPECT_FALSE(client.GetResult(err, result));
    EXPECT_EQ(err.GetLastCode(), C_ERC_Busy);
    EXPECT_EQ(err.GetFrStr(), L"Команда ещё не завершена");
    err.Clear();

    T_UpdClnCalls second;
    // A second command is refused at once, and its call-back is never called.
    EXPECT_FALSE(client.GetWareList(err, &T_UpdClnCalls::Fun, &second));
    EXPECT_EQ(err.GetLastCode(), C_ERC_ObjectState);
    EXPECT_EQ(err.GetFrStr(), L"Объект T_UPD_Client занят выполнением предыдущей команды");
    EXPECT_TRUE(second.Calls().empty());
    err.Clear();
    answer->Open();

    // Ended but not fetched: still busy for a new command.
    ASSERT_TRUE(rig.Calls.AwaitCount(C_UPD_BFReason_Complete, 1));
    // Gives the worker time to finish after Complete; the result that has not been fetched still
    // blocks a new command.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(client.TestConnect(err, &T_UpdClnCalls::Fun, &second));
    EXPECT_TRUE(second.Calls().empty());
    err.Clear();

    result = UpdClnAwait(client);
    EXPECT_TRUE(result.CmdResult);
    EXPECT_EQ(result.WareState, C_WareSt_Supported);
    // A fetched result can be fetched again and gives the same values.
    T_UPD_Result again;
    ASSERT_TRUE(client.GetResult(err, again));
    EXPECT_EQ(again.WareState, C_WareSt_Supported);
    EXPECT_TRUE(again.CmdResult);

    // Once the result has been fetched, a new command is accepted.
    ASSERT_TRUE(client.TestConnect(err, &T_UpdClnCalls::Fun, &second)) << err.GetFrStr();
    EXPECT_TRUE(UpdClnAwait(client).CmdResult);
}

TEST(UpdateClient, AClientIsInitialisedOnceAndRunsNothingBefore)
{
    T_UPD_Client client;
    TError err;
    T_UPD_Result result;
    // Before Init the result is a default success with unknown states.
    ASSERT_TRUE(client.GetResult(err, result));
    EXPECT_TRUE(result.CmdResult);
    EXPECT_EQ(result.ServerState, C_ServSt_Unknown);
    EXPECT_EQ(result.WareState, C_WareSt_Unknown);

    T_UpdClnCalls calls;
    EXPECT_FALSE(client.TestConnect(err, &T_UpdClnCalls::Fun, &calls));
    EXPECT_EQ(err.GetLastCode(), C_ERC_ObjectState);
    EXPECT_EQ(err.GetFrStr(), L"Объект T_UPD_Client не инициализирован");
    EXPECT_TRUE(calls.Calls().empty());
    err.Clear();

    T_UPD_InitParams params;
    // Default settings are enough for Init; only a second Init is refused.
    ASSERT_TRUE(client.Init(err, params));
    EXPECT_FALSE(client.Init(err, params));
    EXPECT_EQ(err.GetLastCode(), C_ERC_ObjectState);
    EXPECT_EQ(err.GetFrStr(), L"Повторная инциализация объекта T_UPD_Client");
}

// The check makes its folders first; one that cannot be made ends it before anything else happens.
TEST(UpdateClientConcurrency, TheCheckMakesItsFoldersFirstAndStopsAtOneItCannotMake)
{
    Korvel::System::Test::TTempFolder root;
    // A regular file named "file", so the ware folder below it cannot be made.
    std::ofstream(root.Path() / "file") << "x";
    T_UpdClnRig rig;
    rig.Params.UpdWorkFolder = root.W("work/a");
    rig.Params.WareFolder = root.W("file/ware");
    rig.Params.NewFolder = root.W("new");
    {
        T_UPD_Client client;
        TError err;
        ASSERT_TRUE(client.Init(err, rig.Params));
        // Folders are made in order: work, with its parent a, is made; ware then fails, so new is
        // never made. The failure comes from the call itself, before any call-back or worker.
        EXPECT_FALSE(client.CheckUpdates(err, true, &T_UpdClnCalls::Fun, &rig.Calls));
        EXPECT_EQ(err.GetLastCode(), C_ERC_InvalidData);
        EXPECT_EQ(err.GetFrStr(), L"Неполучилось доступится к папке '" + rig.Params.WareFolder + L"'");
        EXPECT_TRUE(rig.Calls.Calls().empty());
        T_UPD_Result result;
        EXPECT_TRUE(client.GetResult(err, result)) << "no worker was made";
        EXPECT_TRUE(std::filesystem::is_directory(root.Path() / "work/a"));
        EXPECT_FALSE(std::filesystem::exists(root.Path() / "new"));
    }

    // On the same rig, with a ware folder that can be made, the check runs against the emulator
    // and leaves every folder in place.
    rig.Serve(T_UpdClnRig::Behaviour());
    rig.Params.WareFolder = root.W("ware");
    const T_UPD_Result result = rig.Run([&rig](T_UPD_Client& pClient, TError& pErr) {
        return pClient.CheckUpdates(pErr, false, &T_UpdClnCalls::Fun, &rig.Calls);
    });
    EXPECT_TRUE(std::filesystem::is_directory(root.Path() / "ware"));
    EXPECT_TRUE(std::filesystem::is_directory(root.Path() / "new"));
    EXPECT_EQ(result.ServerState, C_ServSt_Running);
}

} // namespace UpdClnTest
