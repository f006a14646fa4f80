/*
 * Tests a TCP client transport, built through the wrapper, against loopback peers. The peers
 * refuse the connection, answer in timed pieces, close, stay silent or run a scripted exchange.
 * Each fixture test fills Params and lets Connect hand them to the wrapper and open the chain. It
 * then sends and receives through the wrapper, or directly through the client taken from GetCur.
 * The wrapper gets Params by address, so a change to TimeOutRead after the open is expected to
 * reach later receives. The cancel switch supplies the statistic and a Cancel flag that ends
 * pending waits.
 */
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "tcp_peer.h"
#include "trpr_test_util.h"
#include "transport/zr_trpr_ipclient.h"
#include "transport/zr_trprwrapper.h"

using namespace Korvel::Elmeter;
using namespace Korvel::System;
using namespace Korvel::Test;

namespace {

// A TCP chain to a loopback peer.
class TcpClient : public ::testing::Test {
protected:
    // Held for the whole test so the peer keeps listening and Addr can still read its port after
    // Connect.
    std::unique_ptr<T_TcpPeer> Peer;
    T_ConnectParams Params;
    T_CancelSwitch Stat;
    T_TrPrWrapper Holder;
    TError Err;

    // No log is passed, only the switch's statistic, so exchange counts land in Stat.Stat and its
    // Cancel flag can stop waits.
    void SetUp() override { ASSERT_TRUE(Holder.Init(Err, {nullptr, &Stat.Stat})); }
    // Builds the chain to pPeer; false when the open fails (the error is in Err).
    bool Connect(std::unique_ptr<T_TcpPeer> pPeer, unsigned pTimeOutRead = C_WideTimeOutMs)
    {
        Peer = std::move(pPeer);
        Params.IPAddr = "127.0.0.1";
        Params.IPPort = Peer->Port();
        Params.TimeOutConnect = C_WideTimeOutMs;
        Params.TimeOutRead = pTimeOutRead;
        Params.TransportChain = {C_TrPr_Ident_TCPClient};
        // OpenConnect runs only if SetConnectParams succeeded, so a false result may come from
        // either step, and Err tells which.
        return Holder.SetConnectParams(Err, &Params) && Holder.OpenConnect(Err);
    }
    // Unchecked cast, valid only while the current layer is the TCP client, as it is with the
    // one-layer chain Connect builds.
    T_TrPr_IPClient& Client() { return static_cast<T_TrPr_IPClient&>(*Holder.GetCur()); }
    // The peer as the error texts write it, host and port joined by a colon with no space.
    UnicodeString Addr() const { return L"127.0.0.1:" + Str_ToString_UInt(Peer->Port()); }
    bool Send(const TByteVector& pBytes)
    {
        TSmartBuffer buffer;
        buffer.Put_Buffer(pBytes, false);
        return Holder.SendBytes(Err, buffer);
    }
};

} // namespace

TEST_F(TcpClient, ARefusedConnectionIsTheNoAnswerError)
{
    // Nothing accepts on the refusing peer's port, so the open fails at connect with the no-answer
    // subcode.
    EXPECT_FALSE(Connect(T_TcpPeer::Refusing()));
    EXPECT_EQ(Err.GetLastCode(), C_ERC_CommonOpen);
    EXPECT_EQ(Err.GetLastSubCode(), C_ERC_IP_NoPortAnswer);
    EXPECT_EQ(Err.GetLastItem()->MesMain, L"Не получилось подключиться к " + Addr());
    EXPECT_EQ(Err.GetLastItem()->MesDetails, TError::GetErrText(C_ERC_IP_NoPortAnswer));
    EXPECT_FALSE(Holder.GetCur()->Connected);
    Err.Clear();
    // After the failed open the send does not retry the connection; it reports the connection as
    // closed.
    EXPECT_FALSE(Send({1}));
    EXPECT_EQ(Err.GetLastItem()->MesMain, L"Соединение закрыто");
}

TEST_F(TcpClient, AnAddressOrPortThatCannotBeUsedIsRefusedBeforeConnecting)
{
    struct S_Case {
        const char* Addr;
        uint32_t Port;
        const wchar_t* Text;
        const wchar_t* Details;
    };
    // Both cases fail while the address is parsed, before any connect: a host name is not taken
    // here, and 70000 is above the 16-bit port range, which only the second case explains in its
    // details.
    const S_Case cases[] = {
        {"localhost", 4059, L"Ошибка при разборе адреса 'localhost:4059'", L""},
        {"127.0.0.1", 70000, L"Ошибка при разборе адреса '127.0.0.1:70000'", L"Номер порта больше 65535"},
    };
    for (const S_Case& c : cases) {
        SCOPED_TRACE(c.Addr);
        T_ConnectParams params;
        params.IPAddr = c.Addr;
        params.IPPort = c.Port;
        params.TransportChain = {C_TrPr_Ident_TCPClient};
        TError err;
        ASSERT_TRUE(Holder.SetConnectParams(err, &params));
        EXPECT_FALSE(Holder.OpenConnect(err));
        EXPECT_EQ(err.GetLastCode(), C_ERC_CommonOpen);
        EXPECT_EQ(err.GetLastItem()->MesMain, c.Text);
        EXPECT_EQ(err.GetLastItem()->MesDetails, c.Details);
    }
}

TEST_F(TcpClient, AnAnswerInPiecesIsJoinedAndSurplusServesTheNextReceive)
{
    // After 2 request bytes the peer sends 2 bytes, then 6 more 100 ms later; asking for 5 needs
    // both pieces, so 3 surplus bytes stay held by the client.
    ASSERT_TRUE(Connect(T_TcpPeer::AnsweringInPieces(2, {{TMs(0), {1, 2}}, {TMs(100), {3, 4, 5, 6, 7, 8}}})))
        << Err.GetFrStr();
    ASSERT_TRUE(Send({0xA1, 0xA2})) << Err.GetFrStr();
    TSmartBuffer target;
    ASSERT_TRUE(Holder.ReceiveBytes(Err, target, 5)) << Err.GetFrStr();
    // IsSocketData is true while bytes from an earlier read wait unconsumed; the second receive
    // takes the last 3 and it turns false.
    EXPECT_TRUE(Client().IsSocketData());
    ASSERT_TRUE(Holder.ReceiveBytes(Err, target, 3)) << Err.GetFrStr();
    EXPECT_FALSE(Client().IsSocketData());
    EXPECT_EQ(static_cast<TByteVector&>(target), (TByteVector{1, 2, 3, 4, 5, 6, 7, 8}));

    std::vector<T_MeterExchangeStatistic::T_StatElement> items;
    T_MeterExchangeStatistic::T_StatElementCommon common;
    ASSERT_TRUE(Stat.Stat.GetCurStat(items, common));
    // A single statistic item, for the TCP layer, totals 2 sent and all 8 received bytes across
    // the two receives.
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].ProtocolID, C_TrPr_Ident_TCPClient);
    EXPECT_EQ(common.BytesSendTotal, 2u);
    EXPECT_EQ(common.BytesReceiveTotal, 8u);
}

TEST_F(TcpClient, ASilentPeerTimesOutWithWhatCameCountedAndTheConnectionOpen)
{
    ASSERT_TRUE(Connect(T_TcpPeer::AnsweringInPieces(1, {{TMs(0), {7, 7}}}), 200)) << Err.GetFrStr();
    ASSERT_TRUE(Send({0x10}));
    TSmartBuffer target;
    // Starts at 99 so the test sees the receive overwrite it with the 2 bytes taken before the 200
    // ms time-out.
    unsigned got = 99;
    EXPECT_FALSE(Client().ReceiveBytes(Err, target, 3, &got));
    EXPECT_EQ(Err.GetLastCode(), C_ERC_TimeOut);
    EXPECT_EQ(Err.GetLastItem()->MesMain, L"Время ожидания данных из " + Addr() + L" истекло (200 мс)");
    EXPECT_EQ(got, 2u);
    EXPECT_EQ(static_cast<TByteVector&>(target), (TByteVector{7, 7}));
    Err.Clear();
    // A time-out leaves the socket open, so a further send still succeeds.
    EXPECT_TRUE(Send({0x11})) << Err.GetFrStr();
}

TEST_F(TcpClient, APeerThatClosesIsAReadError)
{
    // Once the peer has closed, the waiting receive ends with a read error, not a time-out.
    ASSERT_TRUE(Connect(T_TcpPeer::ClosingAfter(3))) << Err.GetFrStr();
    ASSERT_TRUE(Send({1, 2, 3}));
    TSmartBuffer target;
    EXPECT_FALSE(Holder.ReceiveBytes(Err, target, 1));
    EXPECT_EQ(Err.GetLastCode(), C_ERC_CommonRead);
    EXPECT_EQ(Err.GetLastItem()->MesMain, L"Ошибка чтения данных из соединения");
}

// The peer answers the first request after the client has given up on it. Dropping what is left before
// the next request keeps the late answer from passing for the answer to the next one.
TEST_F(TcpClient, ATimeOutFollowedByANewRequestNeverMixesTheAnswers)
{
    std::promise<void> lateSent;
    // The peer holds its first answer 400 ms, past the 150 ms read time-out, and signals lateSent
    // only after writing it.
    ASSERT_TRUE(Connect(T_TcpPeer::Serving([&lateSent](T_FdChannel& pChannel) {
                            TByteVector request;
                            if (!pChannel.ReadExactly(request, 1) || !pChannel.Pause(TMs(400)) ||
                                !pChannel.WriteAll({0xA1, 0xA2}))
                                return;
                            lateSent.set_value();
                            if (pChannel.ReadExactly(request, 1) && pChannel.WriteAll({0xB1, 0xB2}))
                                pChannel.DrainUntilClosed();
                        }),
                        150))
        << Err.GetFrStr();
    ASSERT_TRUE(Send({1}));
    TSmartBuffer target;
    EXPECT_FALSE(Holder.ReceiveBytes(Err, target, 2));
    EXPECT_TRUE(Err.IsTimeOut());

    lateSent.get_future().wait();
    // Polls up to 200 times at 5 ms until the late bytes reach the client, so ClearInputBuffer has
    // them to drop; a clear before they arrive would let A1 A2 pass as the next answer.
    for (int i = 0; i < 200 && !Client().IsSocketData(); ++i)
        std::this_thread::sleep_for(TMs(5));
    Err.Clear();
    ASSERT_TRUE(Holder.ClearInputBuffer(Err));
    ASSERT_TRUE(Send({2}));
    Params.TimeOutRead = C_WideTimeOutMs;
    ASSERT_TRUE(Holder.ReceiveBytes(Err, target, 2)) << Err.GetFrStr();
    EXPECT_EQ(static_cast<TByteVector&>(target), (TByteVector{0xB1, 0xB2}));
}

TEST_F(TcpClient, ACancelEndsTheWaitAndTheReadGivenUpOnTakesNothing)
{
    ASSERT_TRUE(Connect(T_TcpPeer::AnsweringInPieces(1, {{TMs(300), {0x5A}}}))) << Err.GetFrStr();
    ASSERT_TRUE(Send({1}));
    // Cancel is set before the receive, so the wait ends at once with UserCancel and nothing is
    // appended to target.
    Stat.Cancel = true;
    TSmartBuffer target;
    EXPECT_FALSE(Holder.ReceiveBytes(Err, target, 1));
    EXPECT_EQ(Err.GetLastCode(), C_ERC_UserCancel);
    EXPECT_TRUE(target.empty());

    Stat.Cancel = false;
    Err.Clear();
    // The byte the peer sends at 300 ms was never taken by the cancelled read, so this receive
    // gets it.
    ASSERT_TRUE(Holder.ReceiveBytes(Err, target, 1)) << Err.GetFrStr();
    EXPECT_EQ(static_cast<TByteVector&>(target), TByteVector{0x5A});
}

TEST_F(TcpClient, ACloseThatIsNotPhysicalKeepsTheConnection)
{
    ASSERT_TRUE(Connect(T_TcpPeer::AnsweringInPieces(1, {{TMs(0), {4, 5}}}))) << Err.GetFrStr();
    ASSERT_TRUE(Send({1}));
    TSmartBuffer target;
    ASSERT_TRUE(Holder.ReceiveBytes(Err, target, 1));
    // A non-physical close keeps the socket: the second byte is still read and the peer string
    // still names the peer.
    ASSERT_TRUE(Holder.CloseConnect(Err, false));
    ASSERT_TRUE(Holder.ReceiveBytes(Err, target, 1)) << Err.GetFrStr();
    // This peer string has a space after the colon, unlike Addr.
    EXPECT_EQ(Client().GetFrStr_Peer(), L"127.0.0.1: " + Str_ToString_UInt(Peer->Port()));

    // A physical close clears the peer string; later sends fail with an object-state error.
    ASSERT_TRUE(Holder.CloseConnect(Err, true));
    EXPECT_EQ(Client().GetFrStr_Peer(), L"");
    EXPECT_FALSE(Send({2}));
    EXPECT_EQ(Err.GetLastCode(), C_ERC_ObjectState);
    EXPECT_EQ(Err.GetLastItem()->MesMain, L"Соединение закрыто");
}

// The user cancels from the GUI thread while the engine's worker waits for a silent peer.
TEST(TcpClientConcurrency, ACancelFromAnotherThreadEndsTheWait)
{
    auto peer = T_TcpPeer::Silent();
    T_CancelSwitch stat;
    T_ConnectParams params;
    params.IPAddr = "127.0.0.1";
    params.IPPort = peer->Port();
    params.TimeOutRead = C_WideTimeOutMs;
    params.TransportChain = {C_TrPr_Ident_TCPClient};
    T_TrPrWrapper holder;
    TError err;
    ASSERT_TRUE(holder.Init(err, {nullptr, &stat.Stat}));
    ASSERT_TRUE(holder.SetConnectParams(err, &params));
    ASSERT_TRUE(holder.OpenConnect(err)) << err.GetFrStr();

    // The receive runs on another thread; the 50 ms sleep lets it start waiting before Cancel is
    // set from this one.
    auto worker = std::async(std::launch::async, [&] {
        TSmartBuffer target;
        TError workerErr;
        holder.ReceiveBytes(workerErr, target, 1);
        return workerErr.GetLastCode();
    });
    std::this_thread::sleep_for(TMs(50));
    stat.Cancel = true;
    // C_PeerMaxWait bounds the wait, so a receive that ignores the cancel fails the test instead
    // of hanging it.
    ASSERT_EQ(worker.wait_for(C_PeerMaxWait), std::future_status::ready);
    EXPECT_EQ(worker.get(), C_ERC_UserCancel);
}
