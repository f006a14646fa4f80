#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "relay_emulator.h"
#include "tcp_peer.h"
#include "test_hdlc_meter.h"
#include "test_meter.h"
#include "test_zrs.h"
#include "trpr_test_util.h"
#include "transport/zr_trpr_zrssrv.h"
#include "transport/zr_trprwrapper.h"

using namespace Korvel::Elmeter;
using namespace Korvel::System;
using namespace Korvel::Test;

namespace {

const std::string C_Imei = "356938035643809";
const TByteVector C_SoftPassword{'s', 'o', 'f', 't', '-', 'p', 'w'};

template <typename T_Predicate>
bool WaitFor(T_Predicate pPredicate)
{
    const auto deadline = std::chrono::steady_clock::now() + C_PeerMaxWait;
    while (!pPredicate()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// The test meter behind the relay emulator on 127.0.0.1, reached through a chain that ends in
// [ZRS, TCPClient]. The meter is the test's own and must outlive the rig.
class T_RelayRig {
public:
    T_RelayEmulator Relay;
    std::unique_ptr<T_TcpPeer> Server;
    T_FileLog Log;
    T_ConnectParams Params;
    T_TrPrWrapper Holder;
    TError Err;

    explicit T_RelayRig(T_TestMeter& pMeter) : Relay(pMeter) {}

    void Start(const T_RelayEmulator::S_Behaviour& pBehaviour, std::vector<E_TransportProtocolIdent> pChain)
    {
        Relay.SetBehaviour(pBehaviour);
        Server = T_TcpPeer::Serving([this](T_FdChannel& pChannel) { Relay.Serve(pChannel); });
        Params.IPAddr = "127.0.0.1";
        Params.IPPort = Server->Port();
        Params.IMEI = C_Imei;
        Params.ZRS_SoftPassword = C_SoftPassword;
        Params.TimeOutRead = C_WideTimeOutMs;
        Params.TimeOutConnect = C_WideTimeOutMs;
        Params.MeterAddress = L"17";
        Params.DLMS_HiAddress = 1;
        Params.DLMS_ClientType = C_DLMSCln_Public;
        Params.TransportChain = std::move(pChain);
        ASSERT_TRUE(Holder.Init(Err, {&Log.Master, nullptr}));
    }
    bool Open() { return Holder.SetConnectParams(Err, &Params) && Holder.OpenConnect(Err); }
    bool Send(const TByteVector& pBytes)
    {
        TSmartBuffer buffer;
        buffer.Put_Buffer(pBytes, false);
        return Holder.SendBytes(Err, buffer);
    }
    bool Receive(TByteVector& pTarget, unsigned pCount)
    {
        TSmartBuffer buffer;
        if (!Holder.ReceiveBytes(Err, buffer, pCount))
            return false;
        pTarget.insert(pTarget.end(), buffer.begin(), buffer.end());
        return true;
    }
    // The meter commands the relay got, as "<command>:<packet>".
    std::vector<std::string> Commands() const
    {
        std::vector<std::string> commands;
        for (const S_TestZrs& message : Relay.Messages())
            if (message.Tag == TestZrsTag::ZRMeterCmd)
                commands.push_back(std::to_string(message.NumberOf(1, 0)) + ":" +
                                   std::to_string(message.NumberOf(7, 999)));
        return commands;
    }
};

bool LogHas(const std::wstring& pLog, const std::wstring& pText)
{
    return pLog.find(pText) != std::wstring::npos;
}

const std::vector<E_TransportProtocolIdent> C_ZrsChain{C_TrPr_Ident_ZRS, C_TrPr_Ident_TCPClient};

} // namespace

// One session over a raw meter: the signature and Hello as the format gives them, open, send and close
// with the packet numbers 0, 1, 2, the answer taken from the acknowledgement, the soft password masked in
// the wire dump. A second connection of the same transport starts with the signature again and goes on
// counting packets.
TEST(RelayClient, OpensSendsAndClosesASessionWithPacketNumbers)
{
    T_TestMeter meter;
    meter.AddExchange({0x01, 0x02, 0x03}, {{TMs{0}, {0xA1, 0xA2, 0xA3, 0xA4}}});
    T_RelayRig rig(meter);
    rig.Start({}, C_ZrsChain);
    ASSERT_TRUE(rig.Open()) << rig.Err.GetFrStr();
    EXPECT_EQ(rig.Holder.GetFrStr_ConnectString(), L"ZRS.TCPClient.<NULL>");
    ASSERT_TRUE(rig.Send({0x01, 0x02, 0x03})) << rig.Err.GetFrStr();
    TByteVector answer;
    ASSERT_TRUE(rig.Receive(answer, 4)) << rig.Err.GetFrStr();
    EXPECT_EQ(answer, (TByteVector{0xA1, 0xA2, 0xA3, 0xA4}));
    ASSERT_TRUE(rig.Holder.CloseConnect(rig.Err, false)) << rig.Err.GetFrStr();

    const TByteVector hello = Hex(L"FFF77FFF 3006 01120007 02150001000100010001 031604"
                                  L"040A0F333536393338303335363433383039 050E00000000 060E00000000");
    const TByteVector wire = rig.Relay.ClientBytes();
    ASSERT_GE(wire.size(), hello.size());
    EXPECT_EQ(TByteVector(wire.begin(), wire.begin() + static_cast<std::ptrdiff_t>(hello.size())), hello);
    EXPECT_EQ(rig.Relay.Signatures(), 1u);
    EXPECT_EQ(rig.Relay.SignaturesFirst(), 1u);
    EXPECT_EQ(rig.Commands(), (std::vector<std::string>{"1:0", "3:1", "2:2"}));
    const std::vector<S_TestZrs> messages = rig.Relay.Messages();
    ASSERT_EQ(messages.size(), 4u);
    const S_TestZrs& open = messages[1];
    const S_TestZrs& send = messages[2];
    const S_TestZrs& close = messages[3];
    const TByteVector imei(C_Imei.begin(), C_Imei.end());
    for (const S_TestZrs* command : {&open, &send, &close}) {
        EXPECT_EQ(command->BytesOf(3), imei);
        EXPECT_EQ(command->Fields.at(7).Tag, TestZrsTag::UInt32);
    }
    EXPECT_EQ(open.BytesOf(9), C_SoftPassword);
    EXPECT_EQ(close.BytesOf(9), C_SoftPassword);
    EXPECT_FALSE(send.Has(9));
    EXPECT_EQ(send.Fields.at(4).Tag, TestZrsTag::OctetString32);
    EXPECT_EQ(send.BytesOf(4), (TByteVector{0x01, 0x02, 0x03}));
    EXPECT_EQ(send.NumberOf(13, 0), 1u);
    EXPECT_EQ(rig.Relay.AnswersInAck(), 1u);
    EXPECT_EQ(rig.Relay.AnswerMessages(), 0u);

    const std::wstring log = rig.Log.Text();
    EXPECT_TRUE(LogHas(log, L"Send Hello. SystemID=7 IMEI=356938035643809 - OK"));
    EXPECT_TRUE(LogHas(log, L"Подключение к серверу ZRS выполнено"));
    EXPECT_TRUE(LogHas(log, L"Результат открытия сессии: Операция успешно завершена"));
    EXPECT_TRUE(LogHas(log, L"Результат закрытия сессии: Операция успешно завершена"));
    EXPECT_TRUE(LogHas(log, L"Принят PDU 'ZRMeterCmd'"));
    EXPECT_FALSE(LogHas(log, L"73 6F 66 74 2D 70 77")) << "the soft password reached the log";
    EXPECT_TRUE(LogHas(log, L"09 09 07 2A 2A 2A 2A 2A 2A 2A"));

    // The next connection: the channel is opened anew under the relay client.
    ASSERT_TRUE(rig.Holder.CloseConnect(rig.Err, true)) << rig.Err.GetFrStr();
    rig.Params.TransportChain = C_ZrsChain;
    ASSERT_TRUE(rig.Open()) << rig.Err.GetFrStr();
    ASSERT_TRUE(rig.Holder.CloseConnect(rig.Err, true)) << rig.Err.GetFrStr();
    EXPECT_EQ(rig.Relay.Signatures(), 2u);
    EXPECT_EQ(rig.Relay.SignaturesFirst(), 2u);
    EXPECT_EQ(rig.Commands(), (std::vector<std::string>{"1:0", "3:1", "2:2", "1:3", "2:4"}));
}

// The server may ask for a login any number of times; each is answered with three empty strings.
TEST(RelayClient, AnswersEveryLoginRequestBeforeTheGreeting)
{
    T_TestMeter meter;
    T_RelayRig rig(meter);
    T_RelayEmulator::S_Behaviour behaviour;
    behaviour.LoginRounds = 3;
    behaviour.Greeting = T_RelayEmulator::E_Greeting::OK;
    rig.Start(behaviour, C_ZrsChain);
    ASSERT_TRUE(rig.Open()) << rig.Err.GetFrStr();
    const std::vector<S_TestZrs> messages = rig.Relay.Messages();
    ASSERT_EQ(messages.size(), 5u);
    EXPECT_EQ(messages[0].Tag, TestZrsTag::Hello);
    for (std::size_t i = 1; i <= 3; ++i) {
        EXPECT_EQ(messages[i].Tag, TestZrsTag::LoginResponse);
        ASSERT_EQ(messages[i].Fields.size(), 3u);
        for (uint8_t field = 4; field <= 6; ++field) {
            EXPECT_EQ(messages[i].Fields.at(field).Tag, TestZrsTag::Unicode16);
            EXPECT_TRUE(messages[i].BytesOf(field).empty());
        }
    }
    EXPECT_EQ(rig.Commands(), (std::vector<std::string>{"1:0"}));
    EXPECT_TRUE(LogHas(rig.Log.Text(), L"LRQ: AT=0, CT=0"));
}

namespace {

struct S_Refusal {
    const char* Name;
    void (*Setup)(T_RelayEmulator::S_Behaviour&);
    E_ErrorCode Code;
    const wchar_t* Text;
    const wchar_t* Details;
};

class RelayRefusal : public ::testing::TestWithParam<S_Refusal> {};

std::string RefusalName(const ::testing::TestParamInfo<S_Refusal>& pInfo)
{
    return pInfo.param.Name;
}

using T_B = T_RelayEmulator::S_Behaviour;

const S_Refusal C_Refusals[] = {
    {"LoginWithAuthorisation", [](T_B& b) { b.LoginRounds = 1; b.AuthMode = 1; }, C_ERC_NoSupportedMode,
     L"Режим авторизации пользователя не поддерживается", L""},
    {"LoginWithEncryption", [](T_B& b) { b.LoginRounds = 1; b.CryptMode = 1; }, C_ERC_NoSupportedMode,
     L"Режим ширфрования не поддерживается", L""},
    {"LoginWithoutEncryptionMode", [](T_B& b) { b.LoginRounds = 1; b.CryptMode.reset(); }, C_ERC_DataFormat,
     L"Сервер не указал режим авторизации и/или шифрования", L""},
    {"GoodByeWithoutText", [](T_B& b) { b.Greeting = T_RelayEmulator::E_Greeting::GoodBye; }, C_ERC_CommonOpen,
     L"Сервер отклонил соединение", L"Устройство не найдено"},
    {"GoodByeWithText",
     [](T_B& b) { b.Greeting = T_RelayEmulator::E_Greeting::GoodBye; b.GoodByeText = L"Модем не в сети"; },
     C_ERC_CommonOpen, L"Сервер отклонил соединение", L"Модем не в сети (Устройство не найдено)"},
    {"GoodByeWithAnUnknownCode",
     [](T_B& b) { b.Greeting = T_RelayEmulator::E_Greeting::GoodBye; b.GoodByeCode = 99; }, C_ERC_CommonOpen,
     L"Сервер отклонил соединение", L"Ошибка # 99"},
    {"GoodByeWithoutResult",
     [](T_B& b) { b.Greeting = T_RelayEmulator::E_Greeting::GoodBye; b.GoodByeWithResult = false; },
     C_ERC_CommonOpen, L"Сервер отклонил соединение, ответ не содержит данных", L""},
    {"OpenForAnImeiNotConnected", [](T_B& b) { b.OpenResult = 1; }, C_ERC_CommonOpen,
     L"Ошибка открытия сессии для IMEI '356938035643809'", L"Устройство с указаным IMEI не подключено"},
    {"OpenWithAnUnknownResult", [](T_B& b) { b.OpenResult = 40; }, C_ERC_CommonOpen,
     L"Ошибка открытия сессии для IMEI '356938035643809'", L"Код возврата # 40"},
    {"OpenAnsweredWithGoodBye", [](T_B& b) { b.OpenGoodBye = true; }, C_ERC_CommonOpen, L"Сервер отклонил команду",
     L""},
};

} // namespace

// Every refusal of the server ends the open with its own error, and the connection to the server is
// closed.
TEST_P(RelayRefusal, EndsTheOpenAndClosesTheConnection)
{
    T_TestMeter meter;
    T_RelayRig rig(meter);
    T_RelayEmulator::S_Behaviour behaviour;
    GetParam().Setup(behaviour);
    rig.Start(behaviour, C_ZrsChain);
    EXPECT_FALSE(rig.Open());
    bool found = false;
    for (const TError::Item& item : rig.Err.Items)
        if (item.MainCode == GetParam().Code && item.MesMain == GetParam().Text) {
            found = true;
            EXPECT_EQ(item.MesDetails, GetParam().Details);
        }
    EXPECT_TRUE(found) << rig.Err.GetFrStr();
    EXPECT_TRUE(WaitFor([&] { return rig.Relay.SessionsEnded() == 1; }));
    const auto* relay = dynamic_cast<const T_TrPr_ZRS_Server*>(rig.Holder.GetCur());
    ASSERT_NE(relay, nullptr);
    EXPECT_FALSE(relay->IsSessionOpen());
}

INSTANTIATE_TEST_SUITE_P(Server, RelayRefusal, ::testing::ValuesIn(C_Refusals), RefusalName);

// Ready in place of the open's and the close's meter command is taken, with a notice for the open.
TEST(RelayClient, TakesReadyForTheOpenAndTheClose)
{
    T_TestMeter meter;
    T_RelayRig rig(meter);
    T_RelayEmulator::S_Behaviour behaviour;
    behaviour.OpenResult.reset();
    behaviour.CloseResult.reset();
    rig.Start(behaviour, C_ZrsChain);
    ASSERT_TRUE(rig.Open()) << rig.Err.GetFrStr();
    ASSERT_TRUE(rig.Holder.CloseConnect(rig.Err, true)) << rig.Err.GetFrStr();
    EXPECT_TRUE(LogHas(rig.Log.Text(), L"По протоколу положен PDU ZRMeterCmd, но эта оставлена допустимой"));
}

// Answers that come in messages of their own: a receive takes what one holds and reads the next for
// the rest.
TEST(RelayClient, CollectsAnAnswerFromSeveralAnswerMessages)
{
    T_TestMeter meter;
    meter.AddExchange({0x10}, {{TMs{0}, Pattern(9, 5)}});
    T_RelayRig rig(meter);
    T_RelayEmulator::S_Behaviour behaviour;
    behaviour.AnswerInAck = false;
    behaviour.AnswerPieces = 3;
    rig.Start(behaviour, C_ZrsChain);
    ASSERT_TRUE(rig.Open()) << rig.Err.GetFrStr();
    ASSERT_TRUE(rig.Send({0x10})) << rig.Err.GetFrStr();
    TByteVector answer;
    ASSERT_TRUE(rig.Receive(answer, 2)) << rig.Err.GetFrStr();
    ASSERT_TRUE(rig.Receive(answer, 7)) << rig.Err.GetFrStr();
    EXPECT_EQ(answer, Pattern(9, 5));
    EXPECT_EQ(rig.Relay.AnswerMessages(), 3u);
    EXPECT_EQ(rig.Relay.AnswersInAck(), 0u);
}

// The meter bytes of an acknowledgement serve the next read; what is left of them is dropped only when
// the layer above clears before its next send, never by the send's own acknowledgement.
TEST(RelayClient, KeepsTheAcknowledgedAnswerUntilTheNextClear)
{
    T_TestMeter meter;
    meter.AddExchange({0x20}, {{TMs{0}, {0xB1, 0xB2, 0xB3, 0xB4}}});
    meter.AddExchange({0x21}, {{TMs{0}, {0xC1, 0xC2}}});
    T_RelayRig rig(meter);
    rig.Start({}, C_ZrsChain);
    ASSERT_TRUE(rig.Open()) << rig.Err.GetFrStr();
    ASSERT_TRUE(rig.Send({0x20})) << rig.Err.GetFrStr();
    TByteVector answer;
    ASSERT_TRUE(rig.Receive(answer, 1)) << rig.Err.GetFrStr();
    EXPECT_EQ(answer, (TByteVector{0xB1}));
    ASSERT_TRUE(rig.Holder.ClearInputBuffer(rig.Err));
    ASSERT_TRUE(rig.Send({0x21})) << rig.Err.GetFrStr();
    answer.clear();
    ASSERT_TRUE(rig.Receive(answer, 2)) << rig.Err.GetFrStr();
    EXPECT_EQ(answer, (TByteVector{0xC1, 0xC2}));
    EXPECT_EQ(rig.Relay.AnswersInAck(), 2u);
    EXPECT_EQ(rig.Relay.AnswerMessages(), 0u);
}

// A send the server does not acknowledge fails with the server's result.
TEST(RelayClient, ASendWithoutAcknowledgementFails)
{
    T_TestMeter meter;
    T_RelayRig rig(meter);
    T_RelayEmulator::S_Behaviour behaviour;
    behaviour.SendResult = 2;
    rig.Start(behaviour, C_ZrsChain);
    ASSERT_TRUE(rig.Open()) << rig.Err.GetFrStr();
    EXPECT_FALSE(rig.Send({0x30}));
    EXPECT_EQ(rig.Err.GetLastCode(), C_ERC_Send);
    EXPECT_EQ(rig.Err.GetLastItem()->MesMain, L"Ошибка отправки данных");
    EXPECT_EQ(rig.Err.GetLastItem()->MesDetails,
              L"От сервера не получено подтверждение. Устройство занято в другом сеансе опроса");
}

namespace {

// A meter command whose answer field declares 1 MiB, followed by 70 000 bytes of it.
TByteVector DeclaredTooLarge()
{
    TByteVector bytes = Hex(L"4002 020500000000 050800100000");
    bytes.resize(bytes.size() + 70000, 0x55);
    return bytes;
}

// 255 fields of 300 bytes: no length passes the cap, their sum does.
TByteVector ManyFieldsTooLarge()
{
    S_TestZrs message = TestZrs_Struct(TestZrsTag::ZRMeterCmd);
    for (unsigned field = 1; field <= 255; ++field)
        message.Fields[static_cast<uint8_t>(field)] = TestZrs_Bytes(TestZrsTag::OctetString16, Pattern(300, 1));
    return TestZrs_Encode(message);
}

struct S_Oversize {
    const char* Name;
    TByteVector (*Message)();
};

class RelayOversize : public ::testing::TestWithParam<S_Oversize> {};

std::string OversizeName(const ::testing::TestParamInfo<S_Oversize>& pInfo)
{
    return pInfo.param.Name;
}

const S_Oversize C_Oversizes[] = {
    {"DeclaredLength", DeclaredTooLarge},
    {"ManyFields", ManyFieldsTooLarge},
};

} // namespace

// A message from the server larger than the cap is refused, and the connection closed.
TEST_P(RelayOversize, IsRefusedAndTheConnectionClosed)
{
    T_TestMeter meter;
    T_RelayRig rig(meter);
    T_RelayEmulator::S_Behaviour behaviour;
    behaviour.InsteadOfAck = GetParam().Message();
    rig.Start(behaviour, C_ZrsChain);
    ASSERT_TRUE(rig.Open()) << rig.Err.GetFrStr();
    EXPECT_FALSE(rig.Send({0x40}));
    bool found = false;
    for (const TError::Item& item : rig.Err.Items)
        found = found || (item.MainCode == C_ERC_Recieve && item.MesMain == L"Сообщение сервера ZRS больше 65536 байт");
    EXPECT_TRUE(found) << rig.Err.GetFrStr();
    EXPECT_TRUE(WaitFor([&] { return rig.Relay.SessionsEnded() == 1; }));
    rig.Err.Clear();
    EXPECT_FALSE(rig.Send({0x41}));
    EXPECT_EQ(rig.Err.GetLastItem()->MesMain, L"Соединение закрыто");
    EXPECT_TRUE(LogHas(rig.Log.Text(), L"Соединение с сервером ZRS закрыто"));
}

INSTANTIATE_TEST_SUITE_P(Server, RelayOversize, ::testing::ValuesIn(C_Oversizes), OversizeName);

namespace {

// Feeds pBytes to the reader as the transport does, never more than it asks for; the largest capacity
// its buffer reached goes to pCapacity.
T_ZRS_MessageReader::E_Step FeedReader(const TByteVector& pBytes, ZRS_Variant& pMessage, TError& pErr,
                                       std::size_t& pCapacity)
{
    T_ZRS_MessageReader reader;
    std::size_t at = 0;
    pCapacity = 0;
    for (;;) {
        const std::size_t take = std::min<std::size_t>(reader.GetNeed(), pBytes.size() - at);
        if (take == 0)
            return T_ZRS_MessageReader::C_ZRSRead_More;
        EXPECT_TRUE(reader.Append(pErr, TByteVector(pBytes.begin() + static_cast<std::ptrdiff_t>(at),
                                                    pBytes.begin() + static_cast<std::ptrdiff_t>(at + take))));
        at += take;
        pCapacity = std::max(pCapacity, reader.GetCapacity());
        const T_ZRS_MessageReader::E_Step step = reader.Parse(pErr, pMessage);
        if (step != T_ZRS_MessageReader::C_ZRSRead_More) {
            EXPECT_EQ(reader.GetCollected(), 0u);
            // A whole message has taken exactly its bytes.
            if (step == T_ZRS_MessageReader::C_ZRSRead_Message) {
                EXPECT_EQ(at, pBytes.size());
            }
            return step;
        }
    }
}

TByteVector AnswerOfSize(std::size_t pMessageSize)
{
    // Tag, count, the result field (6 bytes) and the answer field (6 bytes before its value).
    return TestZrs_Encode(TestZrs_Struct(
        TestZrsTag::ZRMeterCmd, {{2, TestZrs_Int(TestZrsTag::SInt32, 0)},
                                 {5, TestZrs_Bytes(TestZrsTag::OctetString32, Pattern(pMessageSize - 14, 3))}}));
}

} // namespace

// The reader asks for no byte past the message and never holds more than the cap, whether a length
// declares too much or the message only grows too long.
TEST(RelayMessageReader, TakesAMessageUpToTheCapAndRefusesOneBeyondIt)
{
    struct S_Case {
        const char* Name;
        TByteVector Bytes;
        T_ZRS_MessageReader::E_Step Step;
    };
    TByteVector twoMessages = AnswerOfSize(100);
    const TByteVector ready = Hex(L"3100");
    twoMessages.insert(twoMessages.end(), ready.begin(), ready.end());
    const S_Case cases[] = {
        {"exactly the cap", AnswerOfSize(C_TrPr_ZRS_MaxMessageBytes), T_ZRS_MessageReader::C_ZRSRead_Message},
        {"one byte over the cap", AnswerOfSize(C_TrPr_ZRS_MaxMessageBytes + 1),
         T_ZRS_MessageReader::C_ZRSRead_TooLarge},
        {"declared length over the cap", DeclaredTooLarge(), T_ZRS_MessageReader::C_ZRSRead_TooLarge},
        {"many fields over the cap", ManyFieldsTooLarge(), T_ZRS_MessageReader::C_ZRSRead_TooLarge},
        {"unknown element", Hex(L"FA00"), T_ZRS_MessageReader::C_ZRSRead_Malformed},
    };
    for (const S_Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ZRS_Variant message;
        TError err;
        std::size_t capacity = 0;
        EXPECT_EQ(FeedReader(c.Bytes, message, err, capacity), c.Step) << err.GetFrStr();
        EXPECT_LE(capacity, C_TrPr_ZRS_MaxMessageBytes);
        EXPECT_EQ(message.GetCurTag() == C_ZRSTAG_ZRMeterCmd, c.Step == T_ZRS_MessageReader::C_ZRSRead_Message);
        if (c.Step == T_ZRS_MessageReader::C_ZRSRead_TooLarge) {
            EXPECT_EQ(err.GetLastItem()->MesMain, L"Сообщение сервера ZRS больше 65536 байт");
        }
    }
    // Two messages back to back: the reader stops at the end of the first.
    T_ZRS_MessageReader reader;
    ZRS_Variant message;
    TError err;
    std::size_t at = 0;
    T_ZRS_MessageReader::E_Step step = T_ZRS_MessageReader::C_ZRSRead_More;
    while (step == T_ZRS_MessageReader::C_ZRSRead_More) {
        const TByteVector chunk(twoMessages.begin() + static_cast<std::ptrdiff_t>(at),
                                twoMessages.begin() + static_cast<std::ptrdiff_t>(at + reader.GetNeed()));
        at += chunk.size();
        ASSERT_TRUE(reader.Append(err, chunk));
        step = reader.Parse(err, message);
    }
    EXPECT_EQ(step, T_ZRS_MessageReader::C_ZRSRead_Message);
    EXPECT_EQ(at, twoMessages.size() - ready.size());
}

// HDLC through the relay: the chain is built from the record, the link opens with DISC and SNRM/UA, a
// request and its segmented answer pass, the link and the session close; every answer rides in an
// acknowledgement.
TEST(RelayClient, CarriesAnHdlcLinkToTheMeterBehindTheRelay)
{
    T_HdlcTestMeter meter;
    const TByteVector request{0xC0, 0x01, 0xC1, 0x00, 0x08, 0x00, 0x00, 0x01, 0x00, 0x00, 0xFF, 0x02, 0x00};
    const TByteVector answerApdu = Pattern(200, 9);
    meter.AddApduExchange(request, answerApdu);
    T_RelayRig rig(meter);
    rig.Start({}, {C_TrPr_Ident_HDLC, C_TrPr_Ident_ZRS, C_TrPr_Ident_TCPClient});
    ASSERT_TRUE(rig.Open()) << rig.Err.GetFrStr();
    EXPECT_EQ(rig.Holder.GetFrStr_ConnectString(), L"HDLC.ZRS.TCPClient.<NULL>");
    EXPECT_TRUE(rig.Params.TransportChain.empty());
    EXPECT_EQ(meter.TraceText(), ">DISC <DM >SNRM:23 <UA:21");
    meter.ClearTrace();

    TByteVector apdu{0xE6, 0xE6, 0x00};
    apdu.insert(apdu.end(), request.begin(), request.end());
    ASSERT_TRUE(rig.Send(apdu)) << rig.Err.GetFrStr();
    TByteVector answer;
    ASSERT_TRUE(rig.Receive(answer, 3)) << rig.Err.GetFrStr();
    ASSERT_TRUE(rig.Receive(answer, static_cast<unsigned>(answerApdu.size()))) << rig.Err.GetFrStr();
    TByteVector expected{0xE6, 0xE7, 0x00};
    expected.insert(expected.end(), answerApdu.begin(), answerApdu.end());
    EXPECT_EQ(answer, expected);
    EXPECT_EQ(meter.TraceText(), ">I[0,0]:16 <I[0,1]+:128 >RR[1] <I[1,1]:75");
    meter.ClearTrace();

    ASSERT_TRUE(rig.Holder.CloseConnect(rig.Err, false)) << rig.Err.GetFrStr();
    EXPECT_EQ(meter.TraceText(), ">DISC <UA");
    EXPECT_EQ(rig.Commands(), (std::vector<std::string>{"1:0", "3:1", "3:2", "3:3", "3:4", "3:5", "2:6"}));
    EXPECT_EQ(rig.Relay.AnswersInAck(), 5u);
    EXPECT_EQ(rig.Relay.AnswerMessages(), 0u);
}
