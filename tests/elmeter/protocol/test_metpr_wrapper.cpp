// The protocol wrapper, the handler base and the dispatcher where no line is needed: the transport chain, the
// choice of handler, the command routing and the error policy; the secret conversion, the GMAC counter store
// and the block collector.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "metpr_test_util.h"

using namespace metpr_test;

namespace {

// The program side without a meter: the wrapper on its reference data, with a log in a file.
class T_Program {
public:
    // The wrapper logs into this file. Tests search its text for fixed phrases.
    T_FileLog Log;
    Korvel::System::Test::TTempFolder Folder;
    TSupportSys Informer;
    // The exchange statistic also holds the back function that the progress test installs.
    T_MeterExchangeStatistic Stat;
    T_ConnectParams Params;
    T_MetPrWrapper Wrapper;
    TError Err;

    // Informer is initialised before the wrapper is given its address. Its errors go to scratch,
    // so Err starts empty.
    T_Program()
    {
        TError scratch;
        TSupportSys::T_InitParams init;
        init.PathToLocalDB = Folder.W() + L"/";
        Informer.Init(scratch, init);
        Wrapper.Init(Err, {&Log.Master, &Stat, &Informer});
        Params.ConnectType = C_ConnectType_TCP;
        Params.MeterAddress = L"17";
        Params.IPAddr = "127.0.0.1";
        Params.IPPort = 1;
        Params.DLMS_ClientType = C_DLMSCln_Public;
    }
    T_MetPr_Spodes& Spodes() { return static_cast<T_MetPr_Spodes&>(*Wrapper.GetCur()); }
};

// A command of a tag that has no command class.
class T_BareCmd : public T_ScriptCmdBase {
public:
    // Lets a test build a command of any tag, to reach the dispatcher paths where no handler
    // exists.
    explicit T_BareCmd(E_ScriptCmdTag pTag) : T_ScriptCmdBase(pTag) {}
};

// Returns false only for the progress-script reason, which stops a running command. Every other
// callback reason lets it continue.
bool RefuseProgress(E_BackFunReason pReason, void*, void*)
{
    return pReason != C_BFReason_ProgressScript;
}

} // namespace

// 255 means what the connection type implies, 5 no layer; the chain goes from the meter to the line.
TEST(MetPrWrapper, BuildsTheTransportChainFromTheRecord)
{
    struct S_Case {
        const char* Name;
        E_ConnectType Type;
        E_TransportProtocolIdent Meter;
        E_TransportProtocolIdent Modem;
        E_TransportProtocolIdent Connect;
        const wchar_t* Chain; // null: refused
    };
    // Automatic transports resolve per connection type. All-transparent layers collapse to one
    // "Transparent" link. RS-485 with automatic layers cannot be resolved and is refused.
    const S_Case cases[] = {
        {"optical probe", C_ConnectType_IRH, C_TrPr_Ident_Automatic, C_TrPr_Ident_Automatic, C_TrPr_Ident_Automatic,
         L"HDLC.SerialPort"},
        {"TCP", C_ConnectType_TCP, C_TrPr_Ident_Automatic, C_TrPr_Ident_Automatic, C_TrPr_Ident_Automatic,
         L"HDLC.TCPClient"},
        {"relay server", C_ConnectType_ZRS, C_TrPr_Ident_Automatic, C_TrPr_Ident_Automatic, C_TrPr_Ident_Automatic,
         L"HDLC.ZRS.TCPClient"},
        {"radio adapter", C_ConnectType_RF, C_TrPr_Ident_Automatic, C_TrPr_Ident_Automatic, C_TrPr_Ident_Automatic,
         L"HDLC.RF_AD.SerialPort"},
        {"transparent modem and line, meter transport 5", C_ConnectType_TCP, C_TrPr_Ident_Transparent,
         C_TrPr_Ident_Transparent, C_TrPr_Ident_Transparent, L"Transparent"},
        {"RS-485", C_ConnectType_RS485, C_TrPr_Ident_Automatic, C_TrPr_Ident_Automatic, C_TrPr_Ident_Automatic,
         nullptr},
    };
    // A new program per case, so the log holds only this case's lines.
    for (const S_Case& c : cases) {
        SCOPED_TRACE(c.Name);
        T_Program program;
        program.Params.ConnectType = c.Type;
        program.Params.MeterTransport = c.Meter;
        program.Params.ModemTransport = c.Modem;
        program.Params.ConnectTransport = c.Connect;
        const bool ok = program.Wrapper.SetConnectParams(program.Err, &program.Params);
        const std::wstring log = program.Log.Text();
        // Success is checked through the logged chain line. A refusal logs no chain at all.
        if (c.Chain == nullptr) {
            EXPECT_FALSE(ok);
            EXPECT_EQ(program.Err.GetLastItem()->MesMain,
                      L"Не смог автоматически определить транспортный протокол модема/соединения");
            EXPECT_EQ(log.find(L"Создана цепочка транспорта"), std::wstring::npos);
        } else {
            EXPECT_NE(log.find(std::wstring(L"Создана цепочка транспорта: ") + c.Chain), std::wstring::npos)
                << program.Err.GetFrStr();
        }
    }
}

TEST(MetPrWrapper, KeepsTheHandlerOfAnUnchangedProtocolAndSwitchesOtherwise)
{
    T_Program program;
    ASSERT_TRUE(program.Wrapper.SetConnectParams(program.Err, &program.Params)) << program.Err.GetFrStr();
    // A second call with the same record must keep the same handler object, compared by pointer.
    const T_MetPr_Base* first = program.Wrapper.GetCur();
    ASSERT_TRUE(program.Wrapper.SetConnectParams(program.Err, &program.Params));
    EXPECT_EQ(program.Wrapper.GetCur(), first);
    EXPECT_EQ(program.Wrapper.GetCurProtocolIdent(), C_MetPr_SPODES);
    EXPECT_EQ(program.Wrapper.GetFrStr_ConnectString(), L"Spodes.HDLC.TCPClient.<NULL>");

    // Changing the protocol replaces the handler and logs that the old one was removed.
    program.Params.MeterProtocol = C_MetPr_SPODUS;
    ASSERT_TRUE(program.Wrapper.SetConnectParams(program.Err, &program.Params)) << program.Err.GetFrStr();
    EXPECT_EQ(program.Wrapper.GetCurProtocolIdent(), C_MetPr_SPODUS);
    EXPECT_NE(program.Log.Text().find(L"Текущий обработчик протокола счётчика удалён"), std::wstring::npos);

    // An unsupported protocol leaves no handler, and the connect string falls back to "-".
    program.Params.MeterProtocol = C_MetPr_61107;
    EXPECT_FALSE(program.Wrapper.SetConnectParams(program.Err, &program.Params));
    EXPECT_EQ(program.Err.GetLastItem()->MesMain, L"Протокол ГОСТ 61107 не поддерживается");
    EXPECT_EQ(program.Wrapper.GetCur(), nullptr);
    EXPECT_EQ(program.Wrapper.GetFrStr_ConnectString(), L"-");
}

TEST(MetPrWrapper, NeedsReferenceDataAndOpensNothingForAModemOnly)
{
    T_MetPrWrapper wrapper;
    TError err;
    // With all three references null, the refusal names Informer.
    EXPECT_FALSE(wrapper.Init(err, {nullptr, nullptr, nullptr}));
    EXPECT_EQ(err.GetLastItem()->MesMain, L"T_MetPrWrapper::Init. Отсутствует ссылка наобъект Informer");

    // A record for a modem alone leaves no handler; open and close then have nothing to do.
    T_Program program;
    program.Params.MeterProtocol = C_MetPr_61107;
    // A modem-only record still fails SetConnectParams, but open and close then succeed with
    // nothing to do and add no error.
    program.Params.IsMOSTOnly = true;
    EXPECT_FALSE(program.Wrapper.SetConnectParams(program.Err, &program.Params));
    program.Err.Clear();
    EXPECT_TRUE(program.Wrapper.OpenConnect(program.Err, true, true));
    EXPECT_TRUE(program.Wrapper.CloseConnect(program.Err, true));
    EXPECT_FALSE(program.Err.IsError());
}

// Each tag goes to its handler; a tag without one fails in the command only, so the script goes on.
TEST(MetPrDispatcher, RoutesByTagAndSettlesTheCommand)
{
    struct S_Case {
        const char* Name;
        std::unique_ptr<T_ScriptCmdBase> Cmd;
        bool Result;
        E_ResultSummary Summary;
        const wchar_t* Error; // null: none
    };
    // An unknown tag and a known tag without a handler fail with different messages. A MOST
    // command has no handler in a meter script.
    S_Case cases[] = {
        {"connection test", std::make_unique<T_ScriptCmd_Test>(), true, C_ResSum_CompleteSuccess, nullptr},
        {"unknown tag", std::make_unique<T_BareCmd>(C_SCTag_Unknown), false, C_ResSum_CompleteError,
         L"Команда с таким тэгом не может быть выполнена"},
        {"set area", std::make_unique<T_BareCmd>(C_SCTag_SetArea), false, C_ResSum_CompleteError,
         L"Не найден обработчик команды"},
        {"MOST in a meter script", std::make_unique<T_BareCmd>(C_SCTag_MOST_Get), false, C_ResSum_CompleteError,
         L"Не найден обработчик команды"},
    };
    T_Program program;
    ASSERT_TRUE(program.Wrapper.SetConnectParams(program.Err, &program.Params));
    for (S_Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // ExecScriptCmd returns true and program.Err stays empty even when the command fails. The
        // failure stays in the command's Result, ResultSummary and ResultError, with the tag name
        // as details.
        EXPECT_TRUE(program.Wrapper.ExecScriptCmd(program.Err, c.Cmd.get()));
        EXPECT_FALSE(program.Err.IsError());
        EXPECT_EQ(c.Cmd->Result, c.Result);
        EXPECT_EQ(c.Cmd->ResultSummary, c.Summary);
        if (c.Error != nullptr) {
            ASSERT_TRUE(c.Cmd->ResultError.IsError());
            EXPECT_EQ(c.Cmd->ResultError.GetLastItem()->MesMain, c.Error);
            EXPECT_EQ(c.Cmd->ResultError.GetLastItem()->MesDetails, c.Cmd->GetFrStr_TagName());
        } else {
            EXPECT_FALSE(c.Cmd->ResultError.IsError());
        }
    }
}

TEST(MetPrDispatcher, AStopFromTheProgressCallBackIsAUserCancel)
{
    T_Program program;
    // A refused progress call makes ExecScriptCmd return false with a cancel in Err, while the
    // command's summary stays complete success.
    program.Stat.SetBackFun(&RefuseProgress, nullptr, nullptr);
    ASSERT_TRUE(program.Wrapper.SetConnectParams(program.Err, &program.Params));
    T_ScriptCmd_Test cmd;
    EXPECT_FALSE(program.Wrapper.ExecScriptCmd(program.Err, &cmd));
    EXPECT_TRUE(program.Err.IsCancel());
    EXPECT_EQ(cmd.ResultSummary, C_ResSum_CompleteSuccess);

    // Without SetConnectParams there is no handler. The command itself records that no device
    // protocol is set.
    T_Program bare;
    T_ScriptCmd_Test orphan;
    EXPECT_FALSE(bare.Wrapper.ExecScriptCmd(bare.Err, &orphan));
    EXPECT_FALSE(orphan.Result);
    EXPECT_EQ(orphan.ResultSummary, C_ResSum_CompleteError);
    EXPECT_EQ(orphan.ResultError.GetLastItem()->MesMain, L"Не установлен протокол устройства");
}

TEST(MetPrDispatcher, ClearsOnlyErrorsAfterWhichTheNextObjectMayBeTried)
{
    struct S_Case {
        const char* Name;
        E_ErrorCode Last; // C_ERC_NoError: an empty stack
        bool Cleared;
    };
    // The four cleared codes are device refusal, parse error and an empty stack. Time-out, cancel,
    // refused open and link or line loss stay.
    const S_Case cases[] = {
        {"no error", C_ERC_NoError, true},        {"device refusal", C_ERC_ExtDevice, true},
        {"parse error", C_ERC_Parse, true},       {"time-out", C_ERC_TimeOut, false},
        {"user cancel", C_ERC_UserCancel, false}, {"refused open", C_ERC_CommonOpen, false},
        {"link failure", C_ERC_Exchange, false},  {"lost line", C_ERC_CommonRead, false},
    };
    for (const S_Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TError err;
        if (c.Last != C_ERC_NoError) {
            // Every stack has the same lower item, so only the last code decides the outcome.
            err.Set_Send(L"ниже", L"");
            err.Set(c.Last, L"последняя", L"");
        }
        EXPECT_EQ(T_MetPr_Spodes::ClearErrIfPossible(err), c.Cleared);
        // A cleared stack is empty afterwards; an uncleared one keeps its error.
        EXPECT_EQ(err.IsError(), !c.Cleared);
    }
}

TEST(MetPrDispatcher, ClientTypeGuards)
{
    struct S_Case {
        E_DLMSClientType Type;
        bool NeedCfg;
        const wchar_t* Refusal; // null: passes
    };
    // NeedCfg true admits only the configurator. False admits reader or configurator. Public and
    // custom clients are refused either way.
    const S_Case cases[] = {
        {C_DLMSCln_Configurator, true, nullptr},
        {C_DLMSCln_Reader, false, nullptr},
        {C_DLMSCln_Reader, true, L"Эта команда работает только в режиме клиента 'Конфигуратор'"},
        {C_DLMSCln_Public, false, L"Эта команда работает только в режиме клиента 'Считыватель' или 'Конфигуратор'"},
        {C_DLMSCln_Custom, false, L"Эта команда работает только в режиме клиента 'Считыватель' или 'Конфигуратор'"},
    };
    T_Program program;
    ASSERT_TRUE(program.Wrapper.SetConnectParams(program.Err, &program.Params));
    for (const S_Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.Type));
        program.Params.DLMS_ClientType = c.Type;
        TError err;
        EXPECT_EQ(program.Spodes().Check_CfgOrReader(err, c.NeedCfg), c.Refusal == nullptr);
        if (c.Refusal != nullptr) {
            EXPECT_EQ(err.GetLastItem()->MesMain, c.Refusal);
        }
    }
    // On the SPODES handler Check_SPODUS fails. Check_CM fails until the client type is CM.
    TError err;
    EXPECT_FALSE(program.Spodes().Check_SPODUS(err));
    EXPECT_FALSE(program.Spodes().Check_CM(err));
    program.Params.DLMS_ClientType = C_DLMSCln_CM;
    EXPECT_TRUE(program.Spodes().Check_CM(err));
}

// Without an accepted association the meter's PDU size is 0: a Set fails before anything is sent.
TEST(MetPrServices, ASetWithoutANegotiatedPduSizeFailsBeforeSending)
{
    // A handler built alone has no accepted association, so its PDU size is 0.
    T_MetPr_Spodes spodes;
    TError err;
    Korvel::System::TXDR_UInt8 value;
    EXPECT_FALSE(spodes.SetRequest(err, TObis(L"0.0.96.1.10.255"), C_ICID_Data, 2, value));
    EXPECT_EQ(err.GetLastItem()->MesMain, L"Не получилось поместить данные в согласованный размер PDU");
}

TEST(MetPrServices, BlocksMustFollowEachOtherAndStayUnderTheCap)
{
    TError err;
    // Cap of 10 bytes, blocks numbered from 1. Trace: block 1 adds 4 bytes. A repeated 1 is
    // refused. Block 2 adds 6, making 10. Block 3 would make 11, so it fails with
    // C_ERC_LimitExceeded and Data stays as it was.
    T_DLMS_BlockCollector blocks(10);
    EXPECT_FALSE(blocks.Append(err, 2, {1}, L"Test"));
    EXPECT_EQ(err.GetLastItem()->MesMain, L"Test - неправильный номер блока");
    EXPECT_EQ(err.GetLastItem()->MesDetails, L"пришёл 2, ожидался 1");
    err.Clear();
    EXPECT_TRUE(blocks.Append(err, 1, {1, 2, 3, 4}, L"Test"));
    EXPECT_FALSE(blocks.Append(err, 1, {5}, L"Test"));
    EXPECT_TRUE(blocks.Append(err, 2, {5, 6, 7, 8, 9, 10}, L"Test"));
    EXPECT_FALSE(blocks.Append(err, 3, {11}, L"Test"));
    EXPECT_EQ(err.GetLastCode(), C_ERC_LimitExceeded);
    EXPECT_EQ(blocks.Data, (TByteVector{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
}

// The results of a with-list answer collected from blocks; what ends early is malformed, not short.
TEST(MetPrServices, ParsesCollectedWithListResults)
{
    struct S_Case {
        const char* Name;
        const wchar_t* Bytes;
        bool Ok;
        std::size_t Count;
    };
    // The first byte is the result count. Each result starts with a choice: 00 for data (11 07),
    // 01 for an access result (04). For "count beyond the bytes", three are declared, the one
    // parsed stays in results, and the call fails. Choice 05 is refused. Empty input fails with an
    // error other than C_ERC_NoData.
    const S_Case cases[] = {
        {"two results", L"02 00 11 07 01 04", true, 2},
        {"none", L"00", true, 0},
        {"count beyond the bytes", L"03 00 11 07", false, 1},
        {"bad choice", L"01 05 11", false, 0},
        {"empty", L"", false, 0},
    };
    for (const S_Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TSmartBuffer data(Hex(c.Bytes));
        std::vector<T_DLMS_DataResult> results;
        TError err;
        EXPECT_EQ(T_MetPr_Spodes::GetWithList_ParseResponses(err, data, results), c.Ok);
        EXPECT_EQ(results.size(), c.Count);
        if (!c.Ok) {
            EXPECT_NE(err.GetLastCode(), C_ERC_NoData);
        }
    }
}

// One encoding both ways: the login and a later password write send the same bytes.
TEST(MetPrSecrets, ConvertsPasswordsAndKeysOneWay)
{
    struct S_Case {
        const char* Name;
        const wchar_t* Text;
        bool IsHex;
        bool Ok;
        const wchar_t* Bytes;
    };
    // Text becomes its UTF-8 bytes. Hex ignores blanks and letter case. An odd digit count,
    // non-hex characters or a separator fail in both functions alike.
    const S_Case cases[] = {
        {"empty", L"", false, true, L""},
        {"ASCII", L"12345678", false, true, L"3132333435363738"},
        {"Cyrillic as UTF-8", L"Пароль", false, true, L"D09FD0B0D180D0BED0BBD18C"},
        {"hex with blanks", L"0a 1B ff", true, true, L"0A1BFF"},
        {"empty hex", L"", true, true, L""},
        {"odd hex", L"0A1", true, false, L""},
        {"not hex", L"ZZ", true, false, L""},
        {"hex with a separator", L"0A-1B", true, false, L""},
    };
    for (const S_Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Starts with 0x55 so the check shows the vector replaced on success and emptied on
        // failure.
        std::vector<unsigned char> bytes{0x55};
        EXPECT_EQ(SetUcharVectorFromStr(bytes, c.Text, c.IsHex), c.Ok);
        EXPECT_EQ(bytes, Hex(c.Bytes));
        TError err;
        TByteVector secret;
        EXPECT_EQ(DLMS_SecretFromStr(err, c.Text, c.IsHex, secret), c.Ok);
        if (!c.Ok) {
            EXPECT_EQ(err.GetLastItem()->MesMain, L"Неправильный HEX-формат пароля/ключа");
        }
    }
}

TEST(MetPrGmacCounters, CountFromOnePerTitleAndRefuseWhatTheyCannotTrust)
{
    Korvel::System::Test::TTempFolder folder;
    // One file per title, hls_gmac_<title hex>.ic, holds the last counter handed out. The first
    // draw for a title gives 1.
    const T_HLS_InvocationCounters counters(folder.W() + L"/");
    const TByteVector meterA = Hex(L"5A5243000000002A");
    const TByteVector meterB = Hex(L"5A5243000000002B");
    TError err;
    uint32_t counter = 0;
    ASSERT_TRUE(counters.Next(err, meterA, counter)) << err.GetFrStr();
    EXPECT_EQ(counter, 1u);
    ASSERT_TRUE(counters.Next(err, meterA, counter));
    EXPECT_EQ(counter, 2u);
    ASSERT_TRUE(counters.Next(err, meterB, counter));
    EXPECT_EQ(counter, 1u);
    EXPECT_EQ(Korvel::System::Test::ReadBytes(folder.Path() / "hls_gmac_5A5243000000002A.ic"), "2\n");

    // A file that does not read stays as it is and nothing is handed out.
    const auto file = folder.Path() / "hls_gmac_5A5243000000002B.ic";
    // An unreadable file is left as it is, and no counter is handed out.
    Korvel::System::Test::WriteBytes(file, "12x\n");
    EXPECT_FALSE(counters.Next(err, meterB, counter));
    EXPECT_EQ(err.GetLastItem()->MesMain,
              L"Счётчик вызовов GMAC не читается: значение повторять нельзя, файл нужно проверить");
    EXPECT_EQ(Korvel::System::Test::ReadBytes(file), "12x\n");
    // A spent counter.
    Korvel::System::Test::WriteBytes(file, "4294967295\n");
    EXPECT_FALSE(counters.Next(err, meterB, counter));
    EXPECT_EQ(err.GetLastCode(), C_ERC_Crypto);
    // No title, and a folder that is not there.
    EXPECT_FALSE(counters.Next(err, {}, counter));
    EXPECT_FALSE(T_HLS_InvocationCounters(folder.W() + L"/missing/").Next(err, meterA, counter));
    EXPECT_EQ(err.GetLastCode(), C_ERC_CommonOpen);
}

// Two instances of the program on one work folder: processes drawing counters of one title at once never
// get the same one, and none fails.
TEST(MetPrGmacCounters, ProcessesDrawingAtOnceNeverShareACounter)
{
    // 4 processes × 40 draws = 160 counters. After sorting they must number 160, be distinct and
    // end at 160.
    constexpr int C_Processes = 4;
    constexpr int C_Draws = 40;
    Korvel::System::Test::TTempFolder folder;
    const TByteVector title = Hex(L"5A5243000000002A");
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    std::vector<pid_t> children;
    for (int i = 0; i < C_Processes; ++i) {
        // Each child draws on its own store object on the shared folder and leaves by _exit, which
        // skips the exit handlers of the copied test process. A failed draw or a short write exits
        // with 1.
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(fds[0]);
            const T_HLS_InvocationCounters counters(folder.W() + L"/");
            for (int draw = 0; draw < C_Draws; ++draw) {
                TError err;
                uint32_t counter = 0;
                if (!counters.Next(err, title, counter) || ::write(fds[1], &counter, sizeof counter) != sizeof counter)
                    ::_exit(1);
            }
            ::_exit(0);
        }
        children.push_back(pid);
    }
    ::close(fds[1]);
    std::vector<uint32_t> drawn;
    uint32_t counter = 0;
    // Each write is 4 bytes, far below PIPE_BUF, so values from different children never
    // interleave inside the pipe.
    while (::read(fds[0], &counter, sizeof counter) == sizeof counter)
        drawn.push_back(counter);
    ::close(fds[0]);
    for (const pid_t pid : children) {
        int status = 0;
        // Every child is reaped, and each must have exited with status 0.
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a process failed to draw";
    }
    std::sort(drawn.begin(), drawn.end());
    ASSERT_EQ(drawn.size(), static_cast<std::size_t>(C_Processes * C_Draws));
    EXPECT_EQ(std::adjacent_find(drawn.begin(), drawn.end()), drawn.end()) << "a counter was drawn twice";
    EXPECT_EQ(drawn.back(), static_cast<uint32_t>(C_Processes * C_Draws));
}

TEST(MetPrGmacCounters, ReadsOnlyTheStoredForm)
{
    struct S_Case {
        const char* Text;
        bool Ok;
        uint32_t Value;
    };
    // Accepted forms are decimal digits with an optional \n or \r\n, and "0" alone. Rejected:
    // empty text, a bare newline, values above 32 bits, a sign and a leading blank.
    const S_Case cases[] = {
        {"1\n", true, 1},          {"4294967295\r\n", true, 4294967295u}, {"0", true, 0},
        {"", false, 0},            {"\n", false, 0},                      {"4294967296\n", false, 0},
        {"-1\n", false, 0},        {" 7\n", false, 0},                    {"12345678901\n", false, 0},
    };
    for (const S_Case& c : cases) {
        SCOPED_TRACE(c.Text);
        // The value 77 shows that value stays untouched whenever parsing fails.
        uint32_t value = 77;
        EXPECT_EQ(T_HLS_InvocationCounters::ParseText(c.Text, value), c.Ok);
        EXPECT_EQ(value, c.Ok ? c.Value : 77u);
    }
}
