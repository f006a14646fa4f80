/*
 * Checks the test meter's support code against fixed bytes and then over a live link. The A-XDR
 * writer is checked against encodings from the A-XDR rules, and the HDLC codec against the CRC
 * check value and a standard SNRM, including reading frames back. In the served case, the meter
 * runs behind a pseudo-terminal pair or a TCP peer. The library's transport wrapper opens a
 * serial-port or TCP-client chain to it, sends a request with a noise byte in front, and reads
 * back an answer that the meter sends in two timed pieces.
 */
#include <gtest/gtest.h>

#include <string>

#include "pty_pair.h"
#include "tcp_peer.h"
#include "test_axdr.h"
#include "test_hdlc.h"
#include "test_meter.h"
#include "transport/trpr_test_util.h"
#include "transport/zr_trprwrapper.h"

using namespace Korvel::Elmeter;
using namespace Korvel::System;
using namespace Korvel::Test;

namespace {

} // namespace

// Byte forms from the A-XDR rules of IEC 62056-5-3 (the scaler-unit structure as in the Blue Book).
TEST(TestMeterAxdr, EncodesTheGoldenBytes)
{
    struct S_Case {
        const char* Name;
        TByteVector Encoded;
        const wchar_t* Golden;
    };
    // In the bit-string row the length byte counts bits (0A is 10), and the bits are packed from
    // the top of each byte with zero padding: 10000001 01000000 gives 81 40. The float row is IEEE
    // 754 single precision, high byte first.
    const S_Case cases[] = {
        {"null", T_AxdrWriter().Null().Bytes(), L"00"},
        {"boolean", T_AxdrWriter().Boolean(true).Boolean(false).Bytes(), L"03FF0300"},
        {"integers", T_AxdrWriter().Integer(-1).Long(-2).Unsigned(5).LongUnsigned(1000).Bytes(),
         L"0FFF10FFFE11051203E8"},
        {"double longs", T_AxdrWriter().DoubleLong(-1000).DoubleLongUnsigned(0x12345678).Bytes(),
         L"05FFFFFC180612345678"},
        {"long64-unsigned", T_AxdrWriter().Long64Unsigned(1).Bytes(), L"150000000000000001"},
        {"scaler-unit", T_AxdrWriter().Structure(2).Integer(-3).Enum(30).Bytes(), L"02020FFD161E"},
        {"octet-string", T_AxdrWriter().OctetString({'A', 'B', 'C'}).Bytes(), L"0903414243"},
        {"empty array", T_AxdrWriter().Array(0).Bytes(), L"0100"},
        {"bit-string of 10 bits", T_AxdrWriter().BitString("1000000101").Bytes(), L"040A8140"},
        {"float32", T_AxdrWriter().Float32(1.5F).Bytes(), L"173FC00000"},
    };
    for (const S_Case& c : cases)
        EXPECT_EQ(c.Encoded, Hex(c.Golden)) << c.Name;
}

TEST(TestMeterAxdr, LongLengthsTakeTheirByteCountFirst)
{
    // A length of 128 no longer fits in seven bits, so it is written as 81 (one length byte
    // follows) and then 80. A length of 300 takes 82 and the two bytes 012C, while 127 still fits
    // in the single byte 7F.
    const TByteVector text = T_AxdrWriter().VisibleString(std::string(128, 'x')).Bytes();
    EXPECT_EQ(TByteVector(text.begin(), text.begin() + 3), Hex(L"0A8180"));
    EXPECT_EQ(text.size(), 3u + 128u);
    const TByteVector octets = T_AxdrWriter().OctetString(TByteVector(300, 0)).Bytes();
    EXPECT_EQ(TByteVector(octets.begin(), octets.begin() + 4), Hex(L"0982012C"));
    EXPECT_EQ(T_AxdrWriter().Array(127).Bytes(), Hex(L"017F"));
}

// The check value of CRC-16/X.25 from the CRC catalogue, and the SNRM of IEC 62056-46 from client 16 to the
// one-byte server address 1 as it is printed in the standard's examples.
TEST(TestMeterHdlc, BuildsTheGoldenFramesAndReadsThemBack)
{
    const TByteVector check{'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    EXPECT_EQ(TestHdlc_Fcs(check, 0, check.size()), 0x906E);

    S_HdlcFrame snrm;
    snrm.Dest = TestHdlc_ServerAddress(0, 1, 1);
    snrm.Source = TestHdlc_ClientAddress(16);
    snrm.Control = TestHdlcCtl::SNRM;
    // Length 07 covers the format field (2), destination 03, source 21, control 93 and the
    // two-byte FCS; with no info field there is no separate header check.
    EXPECT_EQ(TestHdlc_Build(snrm), Hex(L"7EA0070321930F017E"));

    S_HdlcFrame answer;
    answer.Dest = TestHdlc_ClientAddress(16);
    answer.Source = TestHdlc_ServerAddress(1, 200, 4);
    answer.Control = TestHdlcCtl::I(7, 2);
    answer.Segmented = true;
    answer.Info = {0xE6, 0xE7, 0x00, 0xC4};
    const TByteVector bytes = TestHdlc_Build(answer);
    // Only the header up to its check sequence is compared. Length 0x10 is format 2 + destination
    // 1 + four-byte source 4 + control 1 + HCS 2 + info 4 + FCS 2 = 16. Control 5E is I(7,2) with
    // the poll bit: 2<<5 | 0x10 | 7<<1.
    EXPECT_EQ(TByteVector(bytes.begin(), bytes.begin() + 11), Hex(L"7EA81021000202915EEFD0"));

    // Read back whole, asked for more while short, and refused when a check sequence is broken.
    S_HdlcFrame read;
    std::size_t used = 0;
    ASSERT_EQ(TestHdlc_Read(bytes, read, used), E_HdlcRead::Frame);
    EXPECT_EQ(used, bytes.size());
    EXPECT_EQ(TestHdlc_Describe(read), "I[7,2]+:4");
    EXPECT_EQ(read.Source, answer.Source);
    EXPECT_EQ(TestHdlc_Read(TByteVector(bytes.begin(), bytes.end() - 1), read, used), E_HdlcRead::NeedMore);
    TByteVector broken = bytes;
    // Flips a bit of the last FCS byte; the broken frame is still consumed whole, as used shows.
    broken[broken.size() - 2] ^= 0x01;
    EXPECT_EQ(TestHdlc_Read(broken, read, used), E_HdlcRead::Broken);
    EXPECT_EQ(used, bytes.size());
}

namespace {

// The test meter behind a real channel, reached through the library's transport chain.
class TestMeterServes : public ::testing::TestWithParam<E_Line> {
protected:
    T_TestMeter Meter;
    std::unique_ptr<T_PtyPair> Pty;
    std::unique_ptr<T_PeerThread> PtyPeer;
    std::unique_ptr<T_TcpPeer> Tcp;
    T_ConnectParams Params;
    T_TrPrWrapper Holder;
    TError Err;

    // Stops both peers here, while Meter, Holder and the pseudo-terminal pair still exist; the
    // pair itself lives until the fixture is destroyed.
    void TearDown() override
    {
        PtyPeer.reset();
        Tcp.reset();
    }
    // Starts a peer that runs Meter.Serve on its channel, then opens the library link to it.
    // Exchanges are added before this call, because from here on the peer thread serves from the
    // meter. A failed ASSERT here returns from Open only.
    void Open()
    {
        // The read timeout has to outlast the 50 ms gap between the two answer pieces.
        Params.TimeOutRead = C_WideTimeOutMs;
        if (GetParam() == E_Line::Pty) {
            Pty = std::make_unique<T_PtyPair>();
            PtyPeer = Pty->RunPeer([this](T_FdChannel& pChannel) { Meter.Serve(pChannel); });
            Params.SerialPortName = Pty->SlaveName();
            Params.TransportChain = {C_TrPr_Ident_SerialPort};
        } else {
            Tcp = T_TcpPeer::Serving([this](T_FdChannel& pChannel) { Meter.Serve(pChannel); });
            Params.IPAddr = "127.0.0.1";
            Params.IPPort = Tcp->Port();
            Params.TransportChain = {C_TrPr_Ident_TCPClient};
        }
        ASSERT_TRUE(Holder.SetConnectParams(Err, &Params)) << Err.GetFrStr();
        ASSERT_TRUE(Holder.OpenConnect(Err)) << Err.GetFrStr();
    }
};

} // namespace

TEST_P(TestMeterServes, AnswersAKnownRequestInTimedPiecesAndDropsNoise)
{
    const TByteVector value = T_AxdrWriter().Structure(2).Integer(-3).Enum(30).Bytes();
    // The six-byte value goes out as its first two bytes at once, then the other four after 50 ms.
    Meter.AddExchange({0xC0, 0x01}, {{TMs(0), TByteVector(value.begin(), value.begin() + 2)},
                                     {TMs(50), TByteVector(value.begin() + 2, value.end())}});
    Open();
    TSmartBuffer request;
    // The leading FF matches no exchange and is dropped, which DroppedBytes counts; C0 01 is what
    // the meter records as the request.
    request.Put_Buffer(TByteVector{0xFF, 0xC0, 0x01}, false);
    ASSERT_TRUE(Holder.SendBytes(Err, request)) << Err.GetFrStr();
    TSmartBuffer answer;
    // Asks for the full length, so the read has to gather both timed pieces.
    ASSERT_TRUE(Holder.ReceiveBytes(Err, answer, static_cast<unsigned>(value.size()))) << Err.GetFrStr();
    EXPECT_EQ(static_cast<TByteVector&>(answer), value);
    EXPECT_EQ(Meter.Requests(), std::vector<TByteVector>{TByteVector({0xC0, 0x01})});
    EXPECT_EQ(Meter.DroppedBytes(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Lines, TestMeterServes, ::testing::Values(E_Line::Pty, E_Line::Tcp),
                         [](const ::testing::TestParamInfo<E_Line>& pInfo) {
                             return pInfo.param == E_Line::Pty ? "Pty" : "Tcp";
                         });
