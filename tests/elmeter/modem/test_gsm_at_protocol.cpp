/*
 * Runs the GSM AT-command handler against an in-process modem emulator on a loopback port,
 * checking both the exact bytes on the wire and the errors the handler reports. T_AtBench builds
 * the emulator from its Settings and initialises the handler with zero pauses and the cancel
 * switch's statistics object. It then fills the connect parameters with the emulator's port. Tests
 * call Open and the handler's commands, then inspect the emulator's received lines, packets, state
 * and stored file. The parser tests call the handler's static split and parse functions directly,
 * with no connection at all. Settings must be arranged before Start, because Start builds the
 * emulator from them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../../std_system/log_test_support.h"
#include "at_modem_emulator.h"
#include "transport/trpr_test_util.h"
#include "zr_crypto.h"
#include "modem/zr_gsm_at_protocol.h"

using namespace Korvel::Elmeter;
using namespace Korvel::System;
using namespace Korvel::Test;

namespace {

using T_Protocol = T_GSM_AT_Protocol;

// With the default emulator, opening with this password succeeds and a one-character change fails
// with C_ERC_Password. C_Login is the exact login line the handler must send for it, so the wire
// transcripts can be compared literally.
const std::wstring C_Password = L"Zq9#Lm";
const char* const C_Login = "AT+PASS=\"Zq9#Lm\"";

// A handler against the emulator on a loopback port. The settings are the emulator's until Start.
struct T_AtBench {
    T_AtModemEmulator::S_Settings Settings;
    std::unique_ptr<T_AtModemEmulator> Modem;
    std::unique_ptr<T_TcpPeer> Peer;
    // Its Stat member is handed to the handler as the statistics object. Its Cancel flag is set
    // from another thread to stop a wait, in ACancelEndsTheWaitAsACancel.
    T_CancelSwitch Stat;
    // Holds the firmware files that File generates for the upload tests.
    Korvel::System::Test::TTempFolder Dir;
    T_Protocol Handler;
    T_Protocol::S_ConnectParams Params;
    // Collects the errors of every call. GetLastCode reads the last item, so tests Clear it
    // between expected failures.
    TError Err;

    // Short read time-outs such as 300 ms keep the time-out cases fast; the wide default is for
    // exchanges that should succeed.
    void Start(uint32_t pTimeOutRead = C_WideTimeOutMs, Korvel::System::TLog* pLog = nullptr)
    {
        Modem = std::make_unique<T_AtModemEmulator>(Settings);
        Peer = Modem->Listen();
        T_Protocol::S_InitParams init;
        init.ParentLog = pLog;
        init.StatObject = &Stat.Stat;
        // Both pauses are zeroed so that closing and the reconnect after an upload add no waiting
        // to the tests.
        init.PauseAfterEOTMs = 0;
        init.PauseBeforeReopenMs = 0;
        ASSERT_TRUE(Handler.Init(Err, init)) << Err.GetFrStr();
        Params.Addr = "127.0.0.1";
        // The port reported by the emulator's listener, so the handler reaches this bench's
        // emulator.
        Params.Port = Peer->Port();
        Params.TimeOutConnect = C_WideTimeOutMs;
        Params.TimeOutRead = pTimeOutRead;
        Params.Password = C_Password;
    }
    bool Open() { return Handler.OpenConnect(Err, Params); }
    // The lines the module received from the first one that equals pFrom on.
    std::vector<std::string> LinesFrom(const std::string& pFrom) const
    {
        const std::vector<std::string> lines = Modem->Lines();
        const auto first = std::find(lines.begin(), lines.end(), pFrom);
        return std::vector<std::string>(first, lines.end());
    }
    // Writes pSize bytes of a fixed pattern and returns the wide path. The i / 256 term shifts the
    // pattern in each 256-byte run: i = 1 gives 7, i = 256 gives (1792 + 1) & 0xFF = 1, and i =
    // 257 gives 8. Blocks with the same offset therefore differ, so a misplaced block shows.
    std::wstring File(std::size_t pSize, const char* pName = "fw.bin")
    {
        std::string bytes(pSize, '\0');
        for (std::size_t i = 0; i < pSize; ++i)
            bytes[i] = static_cast<char>((i * 7 + i / 256) & 0xFF);
        std::ofstream(Dir.Path() / pName, std::ios::binary) << bytes;
        return Dir.W(pName);
    }
    // Reads the file back through TSmartBuffer, giving the bytes that are compared with what the
    // emulator stored.
    static TByteVector Bytes(const std::wstring& pFileName)
    {
        TSmartBuffer buffer;
        TError err;
        buffer.LoadFromFile(err, pFileName);
        return TByteVector(buffer.begin(), buffer.end());
    }
};

// The fixture inherits the bench so tests use its members directly. Table-driven tests instead
// build their own T_AtBench per case, to get a fresh emulator with that case's settings.
class GsmAt : public ::testing::Test, protected T_AtBench {};

using T_Lines = std::vector<std::string>;

} // namespace

// ---- opening ----

TEST_F(GsmAt, OpenTakesIMEIAndUpTimeFromTheSessionLine)
{
    // Opening sends the escape, the login and the version query, in that order. The emulator's
    // session line supplies IMEI and uptime, and the AT+CRSV? answer supplies WareVersion.
    // Received() also checks that each line ends in CR LF.
    Start();
    ASSERT_TRUE(Open()) << Err.GetFrStr();
    EXPECT_EQ(Handler.CurrentIMEI, L"861234567890123");
    EXPECT_EQ(Handler.UpTime, 42u);
    EXPECT_EQ(Handler.WareVersion, L"ZR-GSM 2.4.1");
    EXPECT_TRUE(Handler.IsSessionOpened());
    EXPECT_EQ(Modem->Lines(), (T_Lines{"+++", C_Login, "AT+CRSV?"}));
    EXPECT_EQ(Modem->Received(), std::string("+++\r\n") + C_Login + "\r\nAT+CRSV?\r\n");
}

TEST_F(GsmAt, ASilentEscapeFallsBackToAT)
{
    // The emulator ignores "+++", so the handler waits one 300 ms read and then tries plain AT. No
    // session line arrives on that path, so IMEI stays empty and UpTime stays 0.
    Settings.AnswerEscape = false;
    Start(300);
    ASSERT_TRUE(Open()) << Err.GetFrStr();
    EXPECT_TRUE(Handler.IsSessionOpened());
    EXPECT_TRUE(Handler.CurrentIMEI.empty());
    EXPECT_EQ(Handler.UpTime, 0u);
    EXPECT_EQ(Modem->Lines(), (T_Lines{"+++", "AT", C_Login, "AT+CRSV?"}));
}

// A module silent on the escape and on AT: the failure names the whole wait, two reads long, not one read.
TEST_F(GsmAt, ASilentModuleNamesTheWholeWait)
{
    // Empty answers make the emulator silent on both lines, so the open fails only after two
    // reads.
    Settings.Answers["+++"] = "";
    Settings.Answers["AT"] = "";
    Start(300);
    EXPECT_FALSE(Open());
    EXPECT_EQ(Err.GetLastCode(), C_ERC_TimeOut);
    const Korvel::System::TError::Item* last = Err.GetLastItem();
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->MesMain, L"Модем не отвечает");
    // The details are this prefix followed by the seconds with a decimal comma and " с". For
    // example, "0,6 с" gives tenths = 0 * 10 + 6 = 6, which meets the two-read minimum. Only the
    // first digit after the comma is used.
    const std::wstring prefix = L"нет ответа ни на переход в командный режим, ни на команду AT за ";
    ASSERT_EQ(last->MesDetails.rfind(prefix, 0), 0u) << Str_ConvertToASCIIStr(last->MesDetails);
    const std::wstring seconds = last->MesDetails.substr(prefix.size());
    ASSERT_GE(seconds.size(), 5u);
    EXPECT_EQ(seconds.substr(seconds.size() - 2), L" с");
    const std::size_t comma = seconds.find(L',');
    ASSERT_NE(comma, std::wstring::npos);
    const unsigned tenths = std::stoul(seconds.substr(0, comma)) * 10 + std::stoul(seconds.substr(comma + 1, 1));
    EXPECT_GE(tenths, 6u) << "two reads of 300 ms were waited";
    EXPECT_EQ(Modem->Lines(), (T_Lines{"+++", "AT"}));
}

// A failed open closes the connection and keeps the first failure.
TEST(GsmAtOpen, AFailedOpenClosesTheConnection)
{
    // Each case arranges the emulator and picks a password, then names the expected code. A null
    // Text means only the code is compared, because the time-out text carries a measured duration.
    struct S_Case {
        const char* Name;
        std::function<void(T_AtModemEmulator::S_Settings&)> Arrange;
        const wchar_t* Password;
        E_ErrorCode Code;
        const wchar_t* Text;
    };
    const auto nothing = [](T_AtModemEmulator::S_Settings&) {};
    const S_Case cases[] = {
        {"WrongPassword", nothing, L"Zq9#Lx", C_ERC_Password, L"Ошибка авторизации"},
        {"EscapeAnsweredOtherwise", [](T_AtModemEmulator::S_Settings& s) { s.Answers["+++"] = "\r\nREADY\r\nOK\r\n"; },
         C_Password.c_str(), C_ERC_InvalidData, L"Модем вернул нопонятный ответ на открытие сессии (..READY..OK.)"},
        {"VersionNeverAnswered", [](T_AtModemEmulator::S_Settings& s) { s.Answers["AT+CRSV?"] = ""; },
         C_Password.c_str(), C_ERC_TimeOut, nullptr},
    };
    for (const S_Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // A fresh bench per case, because each case needs its own emulator settings and a handler
        // refuses a second Init.
        T_AtBench t;
        c.Arrange(t.Settings);
        t.Start(300);
        t.Params.Password = c.Password;
        EXPECT_FALSE(t.Open());
        EXPECT_EQ(t.Err.GetLastCode(), c.Code);
        if (c.Text != nullptr) {
            EXPECT_EQ(t.Err.GetFrStr(), c.Text);
        }
        EXPECT_FALSE(t.Handler.IsSocketOpened());
        EXPECT_FALSE(t.Handler.IsSessionOpened());
        // Checks from the emulator's side that the failed open also closed the TCP connection, not
        // just the handler's flags.
        EXPECT_TRUE(t.Modem->WaitEnded(1)) << "the module saw the connection end";
    }
}

// ---- the handler's own refusals, before anything reaches the wire ----

TEST(GsmAtRefusals, StateAndPasswordErrors)
{
    // Init says whether the handler is initialised before Call. Every case must fail with the
    // given code and text and leave no socket open.
    struct S_Case {
        const char* Name;
        bool Init;
        std::function<bool(T_Protocol&, TError&)> Call;
        E_ErrorCode Code;
        const wchar_t* Text;
    };
    // Builds an OpenConnect call with the given password and port. The default port 1 is never
    // dialled, because each case using it fails earlier, on the missing Init or on the password.
    const auto openWith = [](const std::wstring& pPassword, uint32_t pPort = 1) {
        return [pPassword, pPort](T_Protocol& pHandler, TError& pErr) {
            T_Protocol::S_ConnectParams params;
            params.Addr = "127.0.0.1";
            params.Port = pPort;
            params.Password = pPassword;
            return pHandler.OpenConnect(pErr, params);
        };
    };
    const auto notInit = L"Обработчик AT-команд не инициализирован";
    // restart and pref outlive the table, so the lambdas that capture them by reference stay valid
    // inside the loop.
    T_Protocol::S_RestartParams restart;
    T_Protocol::S_PrefNet pref;
    const S_Case cases[] = {
        {"OpenBeforeInit", false, openWith(C_Password), C_ERC_ObjectState, notInit},
        {"CloseBeforeInit", false, [](T_Protocol& h, TError& e) { return h.CloseConnect(e); }, C_ERC_ObjectState,
         notInit},
        {"GetRestartBeforeInit", false, [&](T_Protocol& h, TError& e) { return h.GetRestartParams(e, restart); },
         C_ERC_ObjectState, notInit},
        {"SetRestartBeforeInit", false, [](T_Protocol& h, TError& e) { return h.SetRestartParams(e, 600, 0); },
         C_ERC_ObjectState, notInit},
        {"GetPrefNetBeforeInit", false, [&](T_Protocol& h, TError& e) { return h.GetPrefNetParams(e, pref); },
         C_ERC_ObjectState, notInit},
        {"SetPrefNetBeforeInit", false, [](T_Protocol& h, TError& e) { return h.SetPrefNet(e, 1, 0); },
         C_ERC_ObjectState, notInit},
        {"SaveBeforeInit", false, [](T_Protocol& h, TError& e) { return h.FixSavedParams(e); }, C_ERC_ObjectState,
         notInit},
        {"RestartBeforeInit", false, [](T_Protocol& h, TError& e) { return h.RestartModem(e); }, C_ERC_ObjectState,
         notInit},
        {"UploadBeforeInit", false, [](T_Protocol& h, TError& e) { return h.UpdateFirmWare(e, L"fw.bin"); },
         C_ERC_ObjectState, notInit},
        {"SecondInit", true, [](T_Protocol& h, TError& e) { return h.Init(e, {}); }, C_ERC_ObjectState,
         L"Повторная инициализация обработчика AT-команд"},
        {"CommandWithoutConnection", true, [](T_Protocol& h, TError& e) { return h.SetRestartParams(e, 600, 0); },
         C_ERC_ObjectState, L"Соединение с модемом не открыто (AT+MRP)"},
        {"EmptyPassword", true, openWith(L""), C_ERC_Password, L"Не задан пароль модема"},
        {"ControlCharacter", true, openWith(L"ab\x01"), C_ERC_Password,
         L"Недопустимый пароль модема (допустимы латинские буквы, цифры и знаки ASCII, кроме кавычки)"},
        {"Quote", true, openWith(L"a\"b"), C_ERC_Password,
         L"Недопустимый пароль модема (допустимы латинские буквы, цифры и знаки ASCII, кроме кавычки)"},
        {"NotAscii", true, openWith(L"пароль"), C_ERC_Password,
         L"Недопустимый пароль модема (допустимы латинские буквы, цифры и знаки ASCII, кроме кавычки)"},
        {"PortOutOfRange", true, openWith(C_Password, 70000), C_ERC_CommonOpen,
         L"Ошибка при разборе адреса '127.0.0.1:70000' (Номер порта больше 65535)"},
    };
    // A new handler per case, so the not-initialised cases and SecondInit's first Init do not
    // affect each other.
    for (const S_Case& c : cases) {
        SCOPED_TRACE(c.Name);
        T_Protocol handler;
        TError err;
        if (c.Init) {
            ASSERT_TRUE(handler.Init(err, {}));
        }
        EXPECT_FALSE(c.Call(handler, err));
        EXPECT_EQ(err.GetLastCode(), c.Code);
        EXPECT_EQ(err.GetFrStr(), c.Text);
        EXPECT_FALSE(handler.IsSocketOpened());
    }
}

// A password that cannot be sent is refused before a connection is made.
TEST_F(GsmAt, ABadPasswordConnectsNowhere)
{
    // The quote is refused before dialling, so the emulator's first received line comes from the
    // later successful open. This also shows the handler can be used again after the refusal.
    Start();
    Params.Password = L"a\"b";
    EXPECT_FALSE(Open());
    EXPECT_EQ(Err.GetLastCode(), C_ERC_Password);
    Params.Password = C_Password;
    Err.Clear();
    ASSERT_TRUE(Open()) << Err.GetFrStr();
    EXPECT_EQ(Modem->Lines().front(), "+++") << "the first connection was the good one";
}

// ---- answers ----

TEST(GsmAtParsers, AnswersAsTheModuleSendsThem)
{
    // Each case's raw bytes go through SplitAnswer and then the parser of its kind. Second is long
    // long so it can hold -1, the PrefMode reported when no strength follows the network.
    enum E_Kind { C_Restart, C_PrefNet };
    struct S_Case {
        const char* Name;
        E_Kind Kind;
        std::string Bytes;
        bool Ok;
        int First;
        long long Second;
        const wchar_t* Error;
    };
    const S_Case cases[] = {
        {"Restart", C_Restart, "\r\n+MRP=1,600\r\n\r\nOK\r\n", true, 1, 600, nullptr},
        {"RestartWithoutOK", C_Restart, "+MRP=0,30\r\n", true, 0, 30, nullptr},
        {"RestartModeOutOfRange", C_Restart, "+MRP=2,600\r\nOK\r\n", false, 0, 0,
         L"Не смог разобрать значения параметров (2,600)"},
        {"RestartDelayNotANumber", C_Restart, "+MRP=1,x\r\n", false, 0, 0,
         L"Не смог разобрать значения параметров (1,x)"},
        {"RestartOnePart", C_Restart, "+MRP=1\r\nOK\r\n", false, 0, 0, L"Не смог разбить ответ на части (1)"},
        {"RestartNoSign", C_Restart, "\r\nOK\r\n", false, 0, 0, L"Не смог найти сигнатуру +MRP"},
        {"RestartLineNotEnded", C_Restart, "+MRP=1,600", false, 0, 0, L"Не смог найти сигнатуру +MRP"},
        {"PrefNetAlone", C_PrefNet, "+NTPR=2\r\nOK\r\n", true, 2, -1, nullptr},
        {"PrefNetWithStrength", C_PrefNet, "+NTPR=1,1\r\nOK\r\n", true, 1, 1, nullptr},
        {"PrefNetOutOfRange", C_PrefNet, "+NTPR=4,0\r\nOK\r\n", false, 0, 0,
         L"Не смог разобрать значения параметров (4,0)"},
        {"PrefStrengthOutOfRange", C_PrefNet, "+NTPR=1,2\r\n", false, 0, 0,
         L"Не смог разобрать значения параметров (1,2)"},
        {"PrefNetEmpty", C_PrefNet, "+NTPR=\r\n", false, 0, 0, L"Не смог разобрать значения параметров"},
        {"PrefNetNoSign", C_PrefNet, "ERROR\r\n", false, 0, 0, L"Не смог найти сигнатуру +NTPR"},
    };
    for (const S_Case& c : cases) {
        SCOPED_TRACE(c.Name);
        T_Protocol::S_Answer answer;
        T_Protocol::SplitAnswer(reinterpret_cast<const uint8_t*>(c.Bytes.data()), c.Bytes.size(), answer);
        TError err;
        // Pre-filled with 7, so the test can tell that a failed parse wrote nothing into either
        // target.
        T_Protocol::S_RestartParams restart{7, 7};
        T_Protocol::S_PrefNet pref{7, 7};
        const bool ok = c.Kind == C_Restart ? T_Protocol::ParseAnswer_RestartParams(err, answer, restart)
                                            : T_Protocol::ParseAnswer_PrefNetParams(err, answer, pref);
        ASSERT_EQ(ok, c.Ok) << err.GetFrStr();
        if (!c.Ok) {
            EXPECT_EQ(err.GetLastCode(), C_ERC_InvalidData);
            EXPECT_EQ(err.GetFrStr(), c.Error);
            EXPECT_EQ(restart.RestartMode, 7) << "a failed parse leaves the target";
            EXPECT_EQ(pref.PrefNet, 7);
        } else if (c.Kind == C_Restart) {
            EXPECT_EQ(restart.RestartMode, c.First);
            EXPECT_EQ(restart.RestartDelay, c.Second);
        } else {
            EXPECT_EQ(pref.PrefNet, c.First);
            EXPECT_EQ(pref.PrefMode, c.Second);
        }
    }
}

// Any control byte ends a line, and empty lines are dropped. Text after the last control byte is
// dropped too, which is why a bare "OK" sets nothing. A line equal to OK or ERROR sets a flag
// instead of becoming a row. "OK " with a trailing blank is neither, so it stays as a row.
TEST(GsmAtParsers, LinesEndAtAnyControlByteAndOnlyThere)
{
    struct S_Case {
        const char* Name;
        std::string Bytes;
        bool Ok;
        bool Error;
        std::vector<std::string> Rows;
    };
    const S_Case cases[] = {
        {"BareOK", "OK", false, false, {}},
        {"OK", "OK\r\n", true, false, {}},
        {"ErrorAfterLines", "\r\nA\nB\x01OK \r\nERROR\r", false, true, {"A", "B", "OK "}},
        {"TextAfterTheLastEnd", "+CRSV=1\r\nrest", false, false, {"+CRSV=1"}},
    };
    for (const S_Case& c : cases) {
        SCOPED_TRACE(c.Name);
        T_Protocol::S_Answer answer;
        T_Protocol::SplitAnswer(reinterpret_cast<const uint8_t*>(c.Bytes.data()), c.Bytes.size(), answer);
        EXPECT_EQ(answer.IsPresent_OK, c.Ok);
        EXPECT_EQ(answer.IsPresent_Err, c.Error);
        EXPECT_EQ(answer.Rows, c.Rows);
    }
}

TEST(GsmAtParsers, SessionLineAndVersion)
{
    struct S_Case {
        const char* Line;
        const wchar_t* IMEI;
        uint64_t UpTime;
    };
    // The keys may come in any order and without commas. An IMEI that is not all digits ("x1")
    // gives an empty IMEI. An uptime is accepted up to the uint64_t maximum, and one that
    // overflows or has no digits gives 0.
    const S_Case cases[] = {
        {"session started, IMEI: 861234567890123, uptime: 42", L"861234567890123", 42},
        {"session started uptime: 7 IMEI: 35", L"35", 7},
        {"session started, uptime: 18446744073709551615", L"", 18446744073709551615ull},
        {"session started, IMEI: x1, uptime: abc", L"", 0},
        {"session started, uptime: 99999999999999999999", L"", 0},
    };
    for (const S_Case& c : cases) {
        SCOPED_TRACE(c.Line);
        // Start values that differ from every expected result, showing that the parser overwrites
        // both outputs even when it finds nothing.
        std::wstring imei = L"old";
        uint64_t upTime = 5;
        T_Protocol::ParseAnswer_IMEI_UpTime(c.Line, imei, upTime);
        EXPECT_EQ(imei, c.IMEI);
        EXPECT_EQ(upTime, c.UpTime);
    }
    T_Protocol::S_Answer answer;
    // The first row starting with "+CRSV=" wins, and the rest of that row, blank included, is the
    // version. With no rows the result is empty.
    answer.Rows = {"x", "+CRSV=Q7105_01 b", "+CRSV=2"};
    EXPECT_EQ(T_Protocol::ParseAnswer_WareVersion(answer), L"Q7105_01 b");
    EXPECT_EQ(T_Protocol::ParseAnswer_WareVersion(T_Protocol::S_Answer()), L"");
}

// ---- commands ----

TEST_F(GsmAt, CommandsGoOutAsExactLines)
{
    Start();
    ASSERT_TRUE(Open()) << Err.GetFrStr();
    // SetRestartParams takes the delay first and the mode second, but the wire puts the mode
    // first. So (600, 0) goes out as AT+MRP=0,600. CloseConnect ends the session with AT#QUIT.
    ASSERT_TRUE(Handler.SetRestartParams(Err, 600, 0)) << Err.GetFrStr();
    ASSERT_TRUE(Handler.SetPrefNet(Err, 1, 0)) << Err.GetFrStr();
    ASSERT_TRUE(Handler.FixSavedParams(Err)) << Err.GetFrStr();
    ASSERT_TRUE(Handler.CloseConnect(Err)) << Err.GetFrStr();
    ASSERT_TRUE(Modem->WaitEnded(1));
    EXPECT_NE(Modem->Received().find("AT+MRP=0,600\r\nAT+NTPR=1,0\r\nAT#PSAV\r\nAT#QUIT\r\n"), std::string::npos);
    const T_AtModemEmulator::S_State state = Modem->State();
    EXPECT_EQ(state.RestartMode, 0);
    EXPECT_EQ(state.RestartDelay, 600u);
    EXPECT_EQ(state.PrefNet, 1);
    EXPECT_EQ(state.PrefStrength, 0);
    EXPECT_TRUE(state.Saved);
    EXPECT_FALSE(Handler.IsSocketOpened());
}

TEST_F(GsmAt, FirmwareWithTheMarkTakesTheNetworkAlone)
{
    // With this firmware string, SetPrefNet sends only the network ("AT+NTPR=1"), and the
    // read-back reports PrefMode -1.
    Settings.Firmware = "Q7105_2.0";
    Start();
    ASSERT_TRUE(Open()) << Err.GetFrStr();
    ASSERT_TRUE(Handler.SetPrefNet(Err, 1, 0)) << Err.GetFrStr();
    T_Protocol::S_PrefNet pref;
    ASSERT_TRUE(Handler.GetPrefNetParams(Err, pref)) << Err.GetFrStr();
    EXPECT_EQ(pref.PrefNet, 1);
    EXPECT_EQ(pref.PrefMode, -1);
    EXPECT_NE(Modem->Received().find("AT+NTPR=1\r\n"), std::string::npos);
}

TEST_F(GsmAt, QuitOnlyWithASessionOpen)
{
    Start();
    ASSERT_TRUE(Open()) << Err.GetFrStr();
    // The restart ends the session, so the following close sends no AT#QUIT. AT#RESTART is
    // therefore the last line the module receives.
    ASSERT_TRUE(Handler.RestartModem(Err)) << Err.GetFrStr();
    EXPECT_FALSE(Handler.IsSessionOpened());
    ASSERT_TRUE(Handler.CloseConnect(Err)) << Err.GetFrStr();
    ASSERT_TRUE(Handler.CloseConnect(Err)) << "a second close is harmless";
    ASSERT_TRUE(Modem->WaitEnded(1));
    EXPECT_EQ(LinesFrom("AT#RESTART"), T_Lines{"AT#RESTART"});
    EXPECT_EQ(Modem->State().Restarts, 1u);
}

// Every answer in two writes: each command still reads its own.
TEST_F(GsmAt, AnswersSplitAcrossWrites)
{
    // The emulator sends each answer in two writes. The final GetRestartParams shows that no
    // leftover part of an earlier answer is taken as the reply to a later command.
    Settings.SplitAnswers = true;
    Start();
    ASSERT_TRUE(Open()) << Err.GetFrStr();
    EXPECT_EQ(Handler.CurrentIMEI, L"861234567890123");
    EXPECT_EQ(Handler.UpTime, 42u);
    EXPECT_EQ(Handler.WareVersion, L"ZR-GSM 2.4.1");
    T_Protocol::S_RestartParams restart;
    ASSERT_TRUE(Handler.GetRestartParams(Err, restart)) << Err.GetFrStr();
    EXPECT_EQ(restart.RestartMode, 1);
    EXPECT_EQ(restart.RestartDelay, 600u);
    ASSERT_TRUE(Handler.SetRestartParams(Err, 900, 0)) << Err.GetFrStr();
    T_Protocol::S_PrefNet pref;
    ASSERT_TRUE(Handler.GetPrefNetParams(Err, pref)) << Err.GetFrStr();
    EXPECT_EQ(pref.PrefNet, 2);
    EXPECT_EQ(pref.PrefMode, 1);
    ASSERT_TRUE(Handler.GetRestartParams(Err, restart)) << Err.GetFrStr();
    EXPECT_EQ(restart.RestartMode, 0);
    EXPECT_EQ(restart.RestartDelay, 900u);
}

TEST_F(GsmAt, AnswersThatDoNotEndAsExpected)
{
    // No OK follows the value line, and the handler must still accept the value once that line has
    // arrived.
    Settings.Answers["AT+MRP?"] = "\r\n+MRP=0,300\r\n";
    Settings.Answers["AT+NTPR?"] = "";
    // A second OK that arrives with the first must not confirm the next command.
    Settings.Answers["AT+MRP=0,600"] = "\r\nOK\r\n\r\nOK\r\n";
    // AT#PSAV gets no answer, so it can succeed only if the extra OK left over from AT+MRP=0,600
    // were wrongly taken as its reply.
    Settings.Answers["AT#PSAV"] = "";
    Start(300);
    ASSERT_TRUE(Open()) << Err.GetFrStr();

    T_Protocol::S_RestartParams restart;
    ASSERT_TRUE(Handler.GetRestartParams(Err, restart)) << "the value line counts without its OK";
    EXPECT_EQ(restart.RestartDelay, 300u);

    T_Protocol::S_PrefNet pref;
    EXPECT_FALSE(Handler.GetPrefNetParams(Err, pref));
    EXPECT_EQ(Err.GetLastCode(), C_ERC_TimeOut);

    Err.Clear();
    ASSERT_TRUE(Handler.SetRestartParams(Err, 600, 0)) << Err.GetFrStr();
    EXPECT_FALSE(Handler.FixSavedParams(Err));
    EXPECT_EQ(Err.GetLastCode(), C_ERC_TimeOut);

    Err.Clear();
    // A restart mode of 5 makes the emulator answer ERROR. This comes back as C_ERC_Exchange with
    // the command named in the text.
    EXPECT_FALSE(Handler.SetRestartParams(Err, 600, 5));
    EXPECT_EQ(Err.GetLastCode(), C_ERC_Exchange);
    EXPECT_EQ(Err.GetFrStr(), L"Модем ответил ERROR на команду (AT+MRP=5,600)");
}

TEST_F(GsmAt, AnAnswerIsCappedAtFourKiB)
{
    // 5000 bytes with neither OK nor ERROR. The handler stops at 4096 bytes and reports an
    // exchange error rather than a time-out.
    Settings.Answers["AT+MRP?"] = std::string(5000, 'A');
    Start();
    ASSERT_TRUE(Open()) << Err.GetFrStr();
    T_Protocol::S_RestartParams restart;
    EXPECT_FALSE(Handler.GetRestartParams(Err, restart));
    EXPECT_EQ(Err.GetLastCode(), C_ERC_Exchange);
    EXPECT_EQ(Err.GetFrStr(), L"Слишком длинный ответ модема (нет OK или ERROR в 4096 байтах)");
}

// A module that sends "RING" every 400 ms and never the answer: the read ends by its deadline of a few
// read time-outs, not after minutes of lines.
TEST_F(GsmAt, UnsolicitedRingLinesEndTheReadByItsDeadline)
{
    // Each RING arrives within the 500 ms read time-out and would restart a per-read wait. Only an
    // overall deadline can end the read, and the test bounds it at 5 s.
    Settings.RingInsteadOf = "AT+MRP?";
    Start(500);
    ASSERT_TRUE(Open()) << Err.GetFrStr();
    const auto started = std::chrono::steady_clock::now();
    T_Protocol::S_RestartParams restart;
    EXPECT_FALSE(Handler.GetRestartParams(Err, restart));
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    EXPECT_EQ(Err.GetLastCode(), C_ERC_TimeOut);
    EXPECT_EQ(Err.GetLastItem()->MesMain, L"Время ожидания ответа модема истекло");
}

TEST_F(GsmAt, ACancelEndsTheWaitAsACancel)
{
    Settings.Answers["AT+MRP?"] = "";
    Start();
    ASSERT_TRUE(Open()) << Err.GetFrStr();
    // Sets Cancel 100 ms into a wait that would otherwise last the wide time-out. The thread is
    // joined before the error is checked.
    std::thread canceller([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        Stat.Cancel = true;
    });
    T_Protocol::S_RestartParams restart;
    EXPECT_FALSE(Handler.GetRestartParams(Err, restart));
    canceller.join();
    EXPECT_EQ(Err.GetLastCode(), C_ERC_UserCancel);
}

// ---- firmware upload ----

TEST_F(GsmAt, UploadOf1025BytesThenReopenAndRestart)
{
    // 1025 bytes need a header packet, two 1024-byte data blocks and an end marker: four packets
    // in all.
    Start();
    ASSERT_TRUE(Open()) << Err.GetFrStr();
    const std::wstring file = File(1025);
    ASSERT_TRUE(Handler.UpdateFirmWare(Err, file)) << Err.GetFrStr();

    const std::vector<T_AtModemEmulator::S_Packet> packets = Modem->Packets();
    ASSERT_EQ(packets.size(), 4u);
    for (const T_AtModemEmulator::S_Packet& packet : packets)
        EXPECT_TRUE(packet.Sound) << "numbers, complements and CRCs (high byte first)";
    const TByteVector& header = packets[0].Bytes;
    // The header packet is 133 bytes. It holds start byte 0x01, number 0 and its complement 0xFF,
    // then 128 data bytes carrying the name "update" and the size "1025", zero-padded. Two CRC
    // bytes follow, high byte first.
    ASSERT_EQ(header.size(), 133u);
    EXPECT_EQ(TByteVector(header.begin(), header.begin() + 3), (TByteVector{0x01, 0x00, 0xFF}));
    EXPECT_EQ(std::string(header.begin() + 3, header.begin() + 3 + 13), std::string("update\0\0" "1025\0", 13));
    EXPECT_TRUE(std::all_of(header.begin() + 16, header.end() - 2, [](unsigned char b) { return b == 0; }));
    const uint16_t crc = Crypto_GetCRC16_XMODEM(header.data() + 3, 128);
    EXPECT_EQ(header[131], crc >> 8);
    EXPECT_EQ(header[132], crc & 0xFF);

    const TByteVector content = Bytes(file);
    // Each data packet is 1029 bytes: 3 header bytes, 1024 data bytes and 2 CRC bytes. Packet
    // numbers are 1 and 2, complemented as 0xFE and 0xFD.
    ASSERT_EQ(packets[1].Bytes.size(), 1029u);
    ASSERT_EQ(packets[2].Bytes.size(), 1029u);
    EXPECT_EQ(TByteVector(packets[1].Bytes.begin(), packets[1].Bytes.begin() + 3), (TByteVector{0x02, 0x01, 0xFE}));
    EXPECT_EQ(TByteVector(packets[2].Bytes.begin(), packets[2].Bytes.begin() + 3), (TByteVector{0x02, 0x02, 0xFD}));
    // The second block holds the file's last byte, 1025 - 1024 = 1, and pads the remaining 1023
    // bytes with 0x1A.
    EXPECT_EQ(packets[2].Bytes[3], content[1024]);
    EXPECT_TRUE(std::all_of(packets[2].Bytes.begin() + 4, packets[2].Bytes.end() - 2,
                            [](unsigned char b) { return b == 0x1A; }));
    EXPECT_EQ(packets[3].Bytes, TByteVector{0x04});
    EXPECT_EQ(Modem->File(), content);

    ASSERT_TRUE(Modem->WaitEnded(2));
    // After the upload the handler reconnects, goes through escape, login and version again, and
    // then restarts the module. That is why two connections must end.
    EXPECT_EQ(LinesFrom("AT#UPFILE"), (T_Lines{"AT#UPFILE", "+++", C_Login, "AT+CRSV?", "AT#RESTART"}));
    EXPECT_EQ(Modem->State().Restarts, 1u);
}

TEST_F(GsmAt, TheLargestFileGoesIn293BlocksNumberedRoundThe255)
{
    Start();
    ASSERT_TRUE(Open()) << Err.GetFrStr();
    // The size limit of 300000 bytes needs ceil(300000 / 1024) = 293 blocks. Block numbers wrap
    // modulo 256, so block 256 carries 0 and block 293 carries 293 - 256 = 37.
    const std::wstring file = File(300000);
    ASSERT_TRUE(Handler.UpdateFirmWare(Err, file)) << Err.GetFrStr();
    const std::vector<T_AtModemEmulator::S_Packet> packets = Modem->Packets();
    ASSERT_EQ(packets.size(), 1u + 293u + 1u);
    for (std::size_t i = 1; i <= 293; ++i) {
        ASSERT_TRUE(packets[i].Sound) << i;
        ASSERT_EQ(packets[i].Bytes[1], static_cast<unsigned char>(i & 0xFF)) << i;
    }
    EXPECT_EQ(packets[255].Bytes[1], 255);
    EXPECT_EQ(packets[256].Bytes[1], 0);
    EXPECT_EQ(packets[293].Bytes[1], 37);
    EXPECT_EQ(Modem->File(), Bytes(file));
}

TEST_F(GsmAt, ARefusedPacketIsSentAgain)
{
    // The emulator refuses each packet twice and accepts the third send. So header, single data
    // block and end marker are each sent three times.
    Settings.NakEachPacket = 2;
    Start();
    ASSERT_TRUE(Open()) << Err.GetFrStr();
    const std::wstring file = File(100);
    ASSERT_TRUE(Handler.UpdateFirmWare(Err, file)) << Err.GetFrStr();
    EXPECT_EQ(Modem->Packets().size(), 3u * 3u) << "header, block and end, each three times";
    EXPECT_EQ(Modem->File(), Bytes(file));
}

TEST_F(GsmAt, UploadFailures)
{
    struct S_Case {
        const char* Name;
        std::size_t FileSize;
        unsigned Naks;
        int AbortAt;
        E_ErrorCode Code;
        const wchar_t* Text;
        std::size_t Packets;
    };
    // TooLarge and Empty are refused before AT#UPFILE, so no packets are sent. ThreeNaks gives up
    // after three refused sends of the header. Abort stops after the header and the first block,
    // which is two packets.
    const S_Case cases[] = {
        {"TooLarge", 300001, 0, -1, C_ERC_InvalidData, L"Файл слишком большой (300001 байт, допустимо не больше 300000)",
         0},
        {"Empty", 0, 0, -1, C_ERC_InvalidData, nullptr, 0},
        {"ThreeNaks", 10, 3, -1, C_ERC_Exchange, L"Ошибка передачи (Модем не принимает пакеты (ошибка CRC))", 3},
        {"Abort", 2000, 0, 1, C_ERC_Exchange, L"Модем прервал приём файла", 2},
    };
    for (const S_Case& c : cases) {
        SCOPED_TRACE(c.Name);
        T_AtBench t;
        t.Settings.NakEachPacket = c.Naks;
        t.Settings.AbortAtPacket = c.AbortAt;
        t.Start();
        ASSERT_TRUE(t.Open()) << t.Err.GetFrStr();
        const std::wstring file = t.File(c.FileSize);
        EXPECT_FALSE(t.Handler.UpdateFirmWare(t.Err, file));
        EXPECT_EQ(t.Err.GetLastCode(), c.Code);
        // The empty-file text includes the full path, so it is built here from the generated file
        // name.
        EXPECT_EQ(t.Err.GetFrStr(), c.Text != nullptr ? std::wstring(c.Text) : L"Файл не содержит данных (" + file + L")");
        EXPECT_EQ(t.Modem->Packets().size(), c.Packets);
        const T_Lines lines = t.Modem->Lines();
        // AT#UPFILE is sent once exactly when packets follow, so the file checks happen before the
        // command.
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "AT#UPFILE"), c.Packets == 0 ? 0 : 1);
    }
}

TEST_F(GsmAt, AMissingFileIsTheLoadError)
{
    Start();
    ASSERT_TRUE(Open()) << Err.GetFrStr();
    // The load fails with C_ERC_CommonOpen before any command is sent, so the emulator sees only
    // the opening lines.
    EXPECT_FALSE(Handler.UpdateFirmWare(Err, Dir.W("none.bin")));
    EXPECT_EQ(Err.GetLastCode(), C_ERC_CommonOpen);
    EXPECT_EQ(Modem->Lines(), (T_Lines{"+++", C_Login, "AT+CRSV?"}));
}

// The password in no text line, no wire dump and no error of a whole session.
TEST_F(GsmAt, AWholeSessionLogsThePasswordMaskedOnly)
{
    // Logs a whole session, ending with a failed open that uses a second password. Neither
    // password may appear in the text, nor the first one's bytes in the hex wire dump.
    T_FileLog log;
    ASSERT_TRUE(log.Ready());
    Start(C_WideTimeOutMs, &log.Master);
    ASSERT_TRUE(Open()) << Err.GetFrStr();
    T_Protocol::S_RestartParams restart;
    ASSERT_TRUE(Handler.GetRestartParams(Err, restart)) << Err.GetFrStr();
    ASSERT_TRUE(Handler.SetPrefNet(Err, 2, 1)) << Err.GetFrStr();
    ASSERT_TRUE(Handler.UpdateFirmWare(Err, File(3000))) << Err.GetFrStr();
    ASSERT_TRUE(Handler.CloseConnect(Err)) << Err.GetFrStr();
    Params.Password = L"Zq9#Lx";
    EXPECT_FALSE(Open());
    EXPECT_EQ(Err.GetFrStr().find(L"Zq9"), std::wstring::npos);

    const std::wstring text = log.Text();
    EXPECT_EQ(text.find(C_Password), std::wstring::npos);
    EXPECT_EQ(text.find(L"Zq9#Lx"), std::wstring::npos);
    EXPECT_EQ(text.find(L"5A 71 39 23 4C"), std::wstring::npos);
    // The text line always shows eight asterisks, while the wire dump masks byte for byte. So the
    // dump keeps the length of the six-character password.
    EXPECT_NE(text.find(L"Тест.GSM_AT: SendData_NT: AT+PASS=\"********\""), std::wstring::npos);
    // The login in the wire dump: AT+PASS=" then six masked bytes and the closing quote.
    EXPECT_NE(text.find(L"41 54 2B 50 41 53 53 3D 22 2A 2A 2A 2A 2A 2A 22"), std::wstring::npos);
    EXPECT_NE(text.find(L"T_GSM_AT_Protocol: обработчик AT-команд инициализирован"), std::wstring::npos);
}
