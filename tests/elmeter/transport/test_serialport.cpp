#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "pty_pair.h"
#include "trpr_test_util.h"
#include "transport/zr_serialport.h"
#include "transport/zr_trprwrapper.h"

using namespace Korvel::Elmeter;
using namespace Korvel::System;
using namespace Korvel::Test;

namespace {

// A serial chain on the slave side of a pty; the test talks on the master side.
class SerialPort : public ::testing::Test {
protected:
    T_PtyPair Pty;
    T_ConnectParams Params;
    T_CancelSwitch Stat;
    T_TrPrWrapper Holder;
    TError Err;

    void SetUp() override
    {
        Params.SerialPortName = Pty.SlaveName();
        Params.TimeOutRead = C_WideTimeOutMs;
        Params.TransportChain = {C_TrPr_Ident_SerialPort};
        ASSERT_TRUE(Holder.Init(Err, {nullptr, &Stat.Stat}));
        ASSERT_TRUE(Holder.SetConnectParams(Err, &Params)) << Err.GetFrStr();
    }
    void Open() { ASSERT_TRUE(Holder.OpenConnect(Err)) << Err.GetFrStr(); }
    T_SerialPort& Port() { return static_cast<T_SerialPort&>(*Holder.GetCur()); }
    // Receives on the transport itself, which reports how many bytes it appended.
    bool Receive(TSmartBuffer& pTarget, unsigned pCount, unsigned& pGot)
    {
        return Port().ReceiveBytes(Err, pTarget, pCount, &pGot);
    }
};

} // namespace

// A pty keeps the rate, the stop bits, the flow control and the odd-parity bit; it reports eight data bits
// without parity whatever was set and refuses seven, so the character size and the parity enable cannot
// be seen here.
TEST_F(SerialPort, OpensWithTheRateOneStopBitAndNoFlowControl)
{
    struct S_Case {
        T_ConnectParams::E_BitInByte Bits;
        T_ConnectParams::E_Parity Parity;
        uint32_t Rate;
        speed_t Speed;
        tcflag_t OddFlag;
    };
    const S_Case cases[] = {
        {T_ConnectParams::C_BitInByte_8, T_ConnectParams::C_ParNone, 9600, B9600, 0},
        {T_ConnectParams::C_BitInByte_8, T_ConnectParams::C_ParEven, 19200, B19200, 0},
        {T_ConnectParams::C_BitInByte_8, T_ConnectParams::C_ParOdd, 115200, B115200, PARODD},
    };
    for (const S_Case& c : cases) {
        SCOPED_TRACE(c.Rate);
        // Leave what an earlier user of the line might have set behind.
        termios dirty = Pty.SlaveSettings();
        dirty.c_cflag |= CSTOPB | CRTSCTS;
        dirty.c_iflag |= IXON | IXOFF;
        ASSERT_EQ(::tcsetattr(Pty.MasterFd(), TCSANOW, &dirty), 0);
        Params.SerialPortBits = c.Bits;
        Params.SerialPortEven = c.Parity;
        Params.SerialPortRate = c.Rate;
        Open();
        const termios line = Pty.SlaveSettings();
        EXPECT_EQ(::cfgetospeed(&line), c.Speed);
        EXPECT_EQ(line.c_cflag & PARODD, c.OddFlag);
        EXPECT_EQ(line.c_cflag & (CSTOPB | CRTSCTS), 0u);
        EXPECT_EQ(line.c_iflag & (IXON | IXOFF), 0u);
    }
}

TEST_F(SerialPort, ABurstIsServedInPiecesWithoutASecondRead)
{
    Open();
    auto peer = Pty.RunPeer([](T_FdChannel& pChannel) { pChannel.WriteAll({1, 2, 3, 4, 5, 6, 7, 8}); });
    TSmartBuffer target;
    target.Put_Byte(0xEE); // earlier content stays in front
    unsigned got = 0;
    ASSERT_TRUE(Receive(target, 5, got)) << Err.GetFrStr();
    EXPECT_EQ(got, 5u);
    // Nothing more comes from the line: the rest can only come from what the first read took.
    Params.TimeOutRead = 50;
    ASSERT_TRUE(Receive(target, 3, got)) << Err.GetFrStr();
    EXPECT_EQ(got, 3u);
    EXPECT_EQ(static_cast<TByteVector&>(target), (TByteVector{0xEE, 1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST_F(SerialPort, PiecesFurtherApartThanTheReadTimeOutFail)
{
    Params.TimeOutRead = 300;
    Open();
    // Within the time-out of each read the pieces join; further apart the receive times out.
    auto peer = Pty.RunPeer([](T_FdChannel& pChannel) {
        pChannel.SendPieces({{TMs(0), {1, 2}}, {TMs(150), {3}}, {TMs(150), {4}}, {TMs(900), {5, 6, 7}}});
    });
    TSmartBuffer target;
    unsigned got = 0;
    ASSERT_TRUE(Receive(target, 4, got)) << Err.GetFrStr();

    EXPECT_FALSE(Receive(target, 3, got));
    EXPECT_EQ(Err.GetLastCode(), C_ERC_TimeOut);
    EXPECT_EQ(Err.GetLastItem()->MesMain, L"Превышено время ожидания на порту " + Str_ConvertToString(Pty.SlaveName()) + L" ");
    EXPECT_EQ(Err.GetLastItem()->MesDetails, L"300 ms");
    EXPECT_EQ(got, 0u);

    // The read given up on took nothing: the late piece comes whole to the next receive.
    Err.Clear();
    Params.TimeOutRead = C_WideTimeOutMs;
    ASSERT_TRUE(Receive(target, 3, got)) << Err.GetFrStr();
    EXPECT_EQ(static_cast<TByteVector&>(target), (TByteVector{1, 2, 3, 4, 5, 6, 7}));
}

TEST_F(SerialPort, ATimeOutAfterAPartKeepsThePartAndCountsIt)
{
    Params.TimeOutRead = 200;
    Open();
    auto peer = Pty.RunPeer([](T_FdChannel& pChannel) { pChannel.WriteAll({9, 8}); });
    TSmartBuffer target;
    unsigned got = 0;
    EXPECT_FALSE(Receive(target, 3, got));
    EXPECT_TRUE(Err.IsTimeOut());
    EXPECT_EQ(got, 2u);
    EXPECT_EQ(static_cast<TByteVector&>(target), (TByteVector{9, 8}));
}

TEST_F(SerialPort, SentBytesReachTheLineAndAreCounted)
{
    Open();
    std::promise<TByteVector> line;
    auto peer = Pty.RunPeer([&line](T_FdChannel& pChannel) {
        TByteVector got;
        pChannel.ReadExactly(got, 4);
        line.set_value(got);
    });
    TSmartBuffer request;
    request.Put_Buffer(TByteVector{0x7E, 0xA0, 0x07, 0x7E}, false);
    ASSERT_TRUE(Holder.SendBytes(Err, request)) << Err.GetFrStr();
    EXPECT_EQ(line.get_future().get(), (TByteVector{0x7E, 0xA0, 0x07, 0x7E}));
    T_MeterExchangeStatistic::T_StatElementCommon common;
    ASSERT_TRUE(Stat.Stat.GetCurStatCommon(common));
    EXPECT_EQ(common.BytesSendTotal, 4u);
    EXPECT_EQ(Stat.ProgressCalls, 1);
}

TEST_F(SerialPort, ACloseThatIsNotPhysicalLeavesThePortOpenWithItsBytes)
{
    Open();
    auto peer = Pty.RunPeer([](T_FdChannel& pChannel) { pChannel.WriteAll({1, 2, 3, 4}); });
    TSmartBuffer target;
    ASSERT_TRUE(Holder.ReceiveBytes(Err, target, 1)) << Err.GetFrStr();
    ASSERT_TRUE(Holder.CloseConnect(Err, false));
    EXPECT_TRUE(Port().IsOpen());
    Params.TimeOutRead = 50;
    ASSERT_TRUE(Holder.ReceiveBytes(Err, target, 3)) << Err.GetFrStr();

    ASSERT_TRUE(Holder.CloseConnect(Err, true));
    EXPECT_FALSE(Port().IsOpen());
    EXPECT_FALSE(Holder.SendBytes(Err, target));
    EXPECT_EQ(Err.GetLastItem()->MesMain, L"Порт не открыт");
    EXPECT_EQ(Err.GetLastItem()->MesDetails, L"T_SerialPort::VM_SendBytes");
}

TEST_F(SerialPort, ClearingTheInputDropsStaleBytesHeldAndWaitingInTheSystem)
{
    Open();
    std::promise<void> staleSent;
    std::promise<void> cleared;
    auto peer = Pty.RunPeer([&](T_FdChannel& pChannel) {
        pChannel.WriteAll({0xA1, 0xA2});
        pChannel.Pause(TMs(100));
        pChannel.WriteAll({0xA3}); // stays in the system's buffer
        staleSent.set_value();
        cleared.get_future().wait();
        pChannel.WriteAll({0xB1});
    });
    TSmartBuffer target;
    ASSERT_TRUE(Holder.ReceiveBytes(Err, target, 1)) << Err.GetFrStr();
    staleSent.get_future().wait();
    std::this_thread::sleep_for(TMs(50)); // the pty hands the byte over asynchronously
    ASSERT_TRUE(Holder.ClearInputBuffer(Err));
    cleared.set_value();
    target.Clear();
    ASSERT_TRUE(Holder.ReceiveBytes(Err, target, 1)) << Err.GetFrStr();
    EXPECT_EQ(static_cast<TByteVector&>(target), TByteVector{0xB1});
}

TEST(SerialPortOpen, APortThatDoesNotExistIsAnOpenErrorWithTheSystemNumber)
{
    T_ConnectParams params;
    params.SerialPortName = "/dev/zr-no-such-port";
    params.TransportChain = {C_TrPr_Ident_SerialPort};
    T_TrPrWrapper holder;
    TError err;
    ASSERT_TRUE(holder.SetConnectParams(err, &params));
    EXPECT_FALSE(holder.OpenConnect(err));
    EXPECT_EQ(err.GetLastCode(), C_ERC_CommonOpen);
    EXPECT_EQ(err.GetLastItem()->MesMain, L" Не смог открыть /dev/zr-no-such-port");
    EXPECT_EQ(err.GetLastItem()->MesDetails.rfind(L"Ошибка # 2 ", 0), 0u) << err.GetFrStr();
    EXPECT_FALSE(holder.GetCur()->Connected);
}
