/*
 * Tests the HDLC layer of the transport chain from end to end against a scripted test meter, over
 * a pseudo-terminal pair and a loopback TCP peer. T_HdlcRig wires these together. Start sets the
 * meter's behaviour, starts its serving thread on the chosen line and initialises the wrapper.
 * Open hands over the connect parameters and opens the chain, and Send, Receive and Exchange move
 * APDUs through it. Parameterised suites run each case on both lines and check the meter's frame
 * trace, the error stack and the log text, while the chain tests check how the wrapper builds,
 * keeps and refuses the HDLC layer. Start must come before Open, and every reopen needs
 * TransportChain filled again because SetConnectParams empties it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <tuple>

#include "pty_pair.h"
#include "tcp_peer.h"
#include "test_hdlc_meter.h"
#include "trpr_test_util.h"
#include "transport/zr_hdlc.h"
#include "transport/zr_trprwrapper.h"

using namespace Korvel::Elmeter;
using namespace Korvel::System;
using namespace Korvel::Test;

namespace {

// Prefixed to every request by WithLlc. Exchange reads exactly these three header bytes of each
// answer before the APDU body.
const TByteVector C_Llc{0xE6, 0xE6, 0x00};
// The header every answer is expected to start with. Results are compared against
// WithLlc(C_LlcAnswer, answer).
const TByteVector C_LlcAnswer{0xE6, 0xE7, 0x00};

// Returns pLlc followed by pApdu. For example, C_Llc with {0xC0, 0x01} gives five bytes, which is
// the ":5" info size seen in the traces.
TByteVector WithLlc(const TByteVector& pLlc, const TByteVector& pApdu)
{
    TByteVector bytes = pLlc;
    bytes.insert(bytes.end(), pApdu.begin(), pApdu.end());
    return bytes;
}

// The test meter behind a real line, reached through the chain [HDLC, serial port or TCP client]. The
// members go in the order they must be destroyed in reverse: the chain first, the line, then the meter.
class T_HdlcRig {
public:
    T_HdlcTestMeter Meter;
    // Exactly one of Pty and Tcp is created by Start, depending on the line.
    std::unique_ptr<T_PtyPair> Pty;
    std::unique_ptr<T_PeerThread> PtyPeer;
    std::unique_ptr<T_TcpPeer> Tcp;
    // Collects the wrapper's log text that tests search for negotiation, retry and masking lines.
    T_FileLog Log;
    T_ConnectParams Params;
    T_TrPrWrapper Holder;
    // Items pile up across calls, so tests call Clear before reusing the rig for a second Open.
    TError Err;

    // Starts the meter with pBehaviour on pLine and builds the chain to it.
    void Start(E_Line pLine, const T_HdlcTestMeter::S_Behaviour& pBehaviour, unsigned pTimeOutRead = C_WideTimeOutMs)
    {
        // Set before the line starts so that the meter's very first answer follows it. Later
        // changes must go through SetBehaviour again.
        Meter.SetBehaviour(pBehaviour);
        // Lower address 17 and upper address 1 make the server address 1.17 that the trace and log
        // show. The public client type appears there as client 16.
        Params.MeterAddress = L"17";
        Params.DLMS_HiAddress = 1;
        Params.DLMS_ClientType = C_DLMSCln_Public;
        Params.TimeOutRead = pTimeOutRead;
        Params.TimeOutConnect = C_WideTimeOutMs;
        if (pLine == E_Line::Pty) {
            Pty = std::make_unique<T_PtyPair>();
            // The peer runs Meter.Serve on its own thread against its end of the pair, and the
            // chain opens the other end by SlaveName.
            PtyPeer = Pty->RunPeer([this](T_FdChannel& pChannel) { Meter.Serve(pChannel); });
            Params.SerialPortName = Pty->SlaveName();
            Params.TransportChain = {C_TrPr_Ident_HDLC, C_TrPr_Ident_SerialPort};
        } else {
            // Same serving function as the pty branch, so both lines see an identical meter. The
            // chain connects to the peer's port on loopback.
            Tcp = T_TcpPeer::Serving([this](T_FdChannel& pChannel) { Meter.Serve(pChannel); });
            Params.IPAddr = "127.0.0.1";
            Params.IPPort = Tcp->Port();
            Params.TransportChain = {C_TrPr_Ident_HDLC, C_TrPr_Ident_TCPClient};
        }
        // The log's Master is the wrapper's log target. The second slot is left null here, and the
        // cancel test re-initialises with a status object in it.
        ASSERT_TRUE(Holder.Init(Err, {&Log.Master, nullptr}));
    }
    bool Open() { return Holder.SetConnectParams(Err, &Params) && Holder.OpenConnect(Err); }
    // Assumes the wrapper's current layer is the HDLC one. This holds because every chain used
    // here starts with C_TrPr_Ident_HDLC.
    T_HDLC& Hdlc() { return static_cast<T_HDLC&>(*Holder.GetCur()); }
    // pSecrets are ranges of pBytes that must appear masked in the log. In the secrets test, {5,
    // 6} covers a six-byte password.
    bool Send(const TByteVector& pBytes, const TSecretRanges& pSecrets = {})
    {
        TSmartBuffer buffer;
        buffer.Put_Buffer(pBytes, false);
        return Holder.SendBytes(Err, buffer, pSecrets);
    }
    // Appends instead of replacing, so Exchange gathers header and body in one vector. A failed
    // read leaves pTarget untouched.
    bool Receive(TByteVector& pTarget, unsigned pCount)
    {
        TSmartBuffer buffer;
        if (!Holder.ReceiveBytes(Err, buffer, pCount))
            return false;
        pTarget.insert(pTarget.end(), buffer.begin(), buffer.end());
        return true;
    }
    // One request and its whole answer, read the way the protocol reads: the LLC header, then the rest.
    bool Exchange(const TByteVector& pApdu, std::size_t pAnswerSize, TByteVector& pAnswer)
    {
        // The two reads mirror the protocol's header-then-body parsing. For a two-byte APDU
        // answer, the vector ends at 3 + 2 = 5 bytes.
        return Send(WithLlc(C_Llc, pApdu)) && Receive(pAnswer, 3) &&
               Receive(pAnswer, static_cast<unsigned>(pAnswerSize));
    }
    // Any item of the error stack has this main text.
    bool ErrorHas(const std::wstring& pText) const
    {
        // Searches the whole stack and not only the last item, because the link puts its own error
        // on top of the lower cause.
        for (const TError::Item& item : Err.Items)
            if (item.MesMain == pText)
                return true;
        return false;
    }
};

// Behaviour starts at its defaults. Tests change it before Start, or after Start together with
// Meter.SetBehaviour.
class HdlcLink : public ::testing::TestWithParam<E_Line> {
protected:
    T_HdlcRig Rig;
    T_HdlcTestMeter::S_Behaviour Behaviour;
};

} // namespace

TEST_P(HdlcLink, OpensWithDiscAndSnrmAndClosesWithDisc)
{
    Rig.Start(GetParam(), Behaviour);
    ASSERT_TRUE(Rig.Open()) << Rig.Err.GetFrStr();
    EXPECT_EQ(Rig.Holder.GetFrStr_ConnectString(),
              GetParam() == E_Line::Pty ? L"HDLC.SerialPort.<NULL>" : L"HDLC.TCPClient.<NULL>");
    // The chain record was consumed by SetConnectParams while it built the layers.
    EXPECT_TRUE(Rig.Params.TransportChain.empty());
    // A meter in disconnected mode answers DISC with DM, which is fine.
    EXPECT_EQ(Rig.Meter.TraceText(), ">DISC <DM >SNRM:23 <UA:21");
    // The SNRM from client 16 to server 1.17 proposes 2030 bytes each way and windows of one.
    EXPECT_EQ(Rig.Meter.Trace()[2].Bytes,
              Hex(L"7EA021022321934855818014050207EE060207EE070400000001080400000001B5D47E"));
    // The default UA carries 128 each way, which lowers the 2030 proposal.
    EXPECT_EQ(Rig.Hdlc().GetCurMaxSend(), 128u);
    EXPECT_EQ(Rig.Hdlc().GetCurMaxReceive(), 128u);

    // Cleared so that the close trace holds only its own frames.
    Rig.Meter.ClearTrace();
    ASSERT_TRUE(Rig.Holder.CloseConnect(Rig.Err, false)) << Rig.Err.GetFrStr();
    EXPECT_EQ(Rig.Meter.TraceText(), ">DISC <UA");
    // Closing resets the negotiated sizes to zero.
    EXPECT_EQ(Rig.Hdlc().GetCurMaxSend(), 0u);
    const std::wstring log = Rig.Log.Text();
    EXPECT_NE(log.find(L"Предлагаемые параметры HDLC: размер инфо-поля на передачу: 2030, на приём: 2030"),
              std::wstring::npos);
    EXPECT_NE(log.find(L"Параметры HDLC согласованы: размер инфо-поля на передачу: 128, на приём: 128"),
              std::wstring::npos);
    EXPECT_NE(log.find(L"Send 16->1.17 SNRM Info[23] - OK"), std::wstring::npos);
}

TEST_P(HdlcLink, SegmentsARequestAndCollectsASegmentedAnswer)
{
    // 297 APDU bytes plus the 3-byte LLC header make exactly 300, which gives the segment split
    // checked below.
    const TByteVector request = Pattern(297, 1);
    const TByteVector answer = Pattern(300, 9);
    // Exchanges are registered before Start so that the serving thread already knows them.
    Rig.Meter.AddApduExchange(request, answer);
    Rig.Start(GetParam(), Behaviour);
    ASSERT_TRUE(Rig.Open()) << Rig.Err.GetFrStr();
    // Drops the DISC and SNRM frames so that the trace holds only the exchange.
    Rig.Meter.ClearTrace();

    TByteVector got;
    ASSERT_TRUE(Rig.Exchange(request, answer.size(), got)) << Rig.Err.GetFrStr();
    EXPECT_EQ(got, WithLlc(C_LlcAnswer, answer));
    // 300 bytes with the LLC header go out as 128 + 128 + 44 with RR between; the 303-byte answer comes as
    // 128 + 128 + 47 on two RR polls, each asking for the next frame.
    EXPECT_EQ(Rig.Meter.TraceText(), ">I[0,0]+:128 <RR[1] >I[1,0]+:128 <RR[2] >I[2,0]:44 "
                                     "<I[0,3]+:128 >RR[1] <I[1,3]+:128 >RR[2] <I[2,3]:47");
    // The meter reassembled the three segments into exactly one APDU.
    EXPECT_EQ(Rig.Meter.Apdus(), std::vector<TByteVector>{request});
}

TEST_P(HdlcLink, SequenceNumbersWrapFromSevenToZero)
{
    // Nine exchanges use N(S) 0 through 7 and then wrap back to 0.
    for (uint8_t i = 0; i < 9; ++i)
        Rig.Meter.AddApduExchange({0xC0, i}, {0xC4, i});
    Rig.Start(GetParam(), Behaviour);
    ASSERT_TRUE(Rig.Open()) << Rig.Err.GetFrStr();
    Rig.Meter.ClearTrace();
    for (uint8_t i = 0; i < 9; ++i) {
        TByteVector got;
        ASSERT_TRUE(Rig.Exchange({0xC0, i}, 2, got)) << int(i) << ": " << Rig.Err.GetFrStr();
        EXPECT_EQ(got, WithLlc(C_LlcAnswer, {0xC4, i}));
    }
    const std::string trace = Rig.Meter.TraceText();
    // On the eighth exchange (i = 7) the client sends N(S) 7 with N(R) 7, and the meter answers
    // N(S) 7 with N(R) 0. The ninth request starts again at N(S) 0 with N(R) 0.
    EXPECT_NE(trace.find(">I[7,7]:5 <I[7,0]:5 >I[0,0]:5 <I[0,1]:5"), std::string::npos) << trace;
}

TEST_P(HdlcLink, ReadingPastTheLastSegmentFailsAtOnce)
{
    Rig.Meter.AddApduExchange({0xC0, 0x01}, Pattern(10, 3));
    Rig.Start(GetParam(), Behaviour);
    ASSERT_TRUE(Rig.Open()) << Rig.Err.GetFrStr();
    TByteVector got;
    // Consumes 3 + 10 = 13 bytes, the whole answer, so no data is left.
    ASSERT_TRUE(Rig.Exchange({0xC0, 0x01}, 10, got)) << Rig.Err.GetFrStr();
    Rig.Meter.ClearTrace();
    // One more byte makes 14 requested against the 13 in the answer. The link refuses from what it
    // already holds, without polling, as the empty trace confirms.
    EXPECT_FALSE(Rig.Receive(got, 1));
    EXPECT_EQ(Rig.Err.GetLastCode(), C_ERC_InvalidData);
    EXPECT_EQ(Rig.Err.GetLastItem()->MesMain, L"Ответ устройства короче, чем требуется для разбора");
    EXPECT_EQ(Rig.Err.GetLastItem()->MesDetails, L"Запрошено байт: 14, в ответе байт: 13");
    EXPECT_EQ(Rig.Meter.TraceText(), "") << "the meter was polled for an answer it had finished";
}

TEST_P(HdlcLink, AReceiveThatStopsPollingShortFails)
{
    // A request the meter only acknowledges.
    Rig.Start(GetParam(), Behaviour);
    ASSERT_TRUE(Rig.Open()) << Rig.Err.GetFrStr();
    Rig.Meter.ClearTrace();
    ASSERT_TRUE(Rig.Send(WithLlc(C_Llc, {0xC0, 0x01}))) << Rig.Err.GetFrStr();
    TByteVector got;
    EXPECT_FALSE(Rig.Receive(got, 3));
    EXPECT_EQ(Rig.Err.GetLastCode(), C_ERC_Recieve);
    EXPECT_EQ(Rig.Err.GetLastItem()->MesMain, L"Неполный ответ устройства");
    EXPECT_EQ(Rig.Err.GetLastItem()->MesDetails, L"Запрошено байт: 3, получено байт: 0");
    EXPECT_EQ(Rig.Meter.TraceText(), ">I[0,0]:5 <RR[1] >RR[0] <RR[1] >RR[0] <RR[1]");
}

TEST_P(HdlcLink, DiscAnsweredByFrmrOrNotAtAllFailsTheOpen)
{
    Behaviour.DiscAnswer = T_HdlcTestMeter::E_DiscAnswer::FRMR;
    Rig.Start(GetParam(), Behaviour);
    // A FRMR answer to DISC stops the open before SNRM is sent.
    EXPECT_FALSE(Rig.Open());
    EXPECT_EQ(Rig.Err.GetLastCode(), C_ERC_InvalidData);
    EXPECT_EQ(Rig.Err.GetLastItem()->MesMain, L"На команду DISC ожидался ответ UA или DM");
    EXPECT_EQ(Rig.Err.GetLastItem()->MesDetails, L"Пришёл ответ: FRMR");
    EXPECT_FALSE(Rig.Hdlc().Connected);

    // Now the meter does not answer DISC at all. The short 300 ms read limit keeps the wait brief,
    // and the chain is refilled because the first Open consumed it.
    Behaviour.DiscAnswer = T_HdlcTestMeter::E_DiscAnswer::None;
    Rig.Meter.SetBehaviour(Behaviour);
    Rig.Params.TimeOutRead = 300;
    Rig.Params.TransportChain = {C_TrPr_Ident_HDLC,
                                 GetParam() == E_Line::Pty ? C_TrPr_Ident_SerialPort : C_TrPr_Ident_TCPClient};
    // Cleared so that the last code reflects only the second open.
    Rig.Err.Clear();
    EXPECT_FALSE(Rig.Open());
    EXPECT_EQ(Rig.Err.GetLastCode(), C_ERC_TimeOut);
}

// The UA's parameters as meters send them: parameter 5 is the meter's largest sent field, 6 its largest
// taken one; the proposal of 2030 is only ever lowered.
TEST_P(HdlcLink, NegotiationTakesTheUaParametersWithTheirDefaults)
{
    struct S_Case {
        const char* Name;
        const wchar_t* UaInfo;
        unsigned MaxSend, MaxReceive;
        const wchar_t* Details; // the format error's details, or null
    };
    const S_Case cases[] = {
        {"128 in one byte each way", L"818012050180060180070400000001080400000001", 128, 128, nullptr},
        {"two-byte values", L"818014050200FF06020800070400000001080400000001", 2030, 255, nullptr},
        {"no parameters", L"", 128, 128, nullptr},
        {"an unknown parameter skipped, the rest defaulted", L"8180090A0301020306020100", 256, 128, nullptr},
        {"windows of one byte", L"81800C050180060180070101080101", 0, 0, L"Размер параметра 7 недопустим"},
        {"window of two", L"818012050180060180070400000002080400000001", 0, 0, L"Ошибка значения параметров"},
        {"a value past the field", L"818005050207", 0, 0, L"Значение параметра 5 выходит за границу блока"},
        {"no opening sign", L"0102", 0, 0, L"Не найдена сигнатура начала блока согласования"},
    };
    // One Start serves every case. Each Open reopens the link against the UA info set for that
    // case.
    Rig.Start(GetParam(), Behaviour);
    for (const S_Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // The case's hex text becomes the info bytes of the meter's UA.
        Behaviour.UaInfo = Hex(c.UaInfo);
        Rig.Meter.SetBehaviour(Behaviour);
        // Refilled on every pass because each SetConnectParams empties it.
        Rig.Params.TransportChain = {C_TrPr_Ident_HDLC,
                                     GetParam() == E_Line::Pty ? C_TrPr_Ident_SerialPort : C_TrPr_Ident_TCPClient};
        Rig.Err.Clear();
        const bool opened = Rig.Open();
        if (c.Details == nullptr) {
            ASSERT_TRUE(opened) << Rig.Err.GetFrStr();
            // Missing parameters fall back to 128. For example, "an unknown parameter skipped, the
            // rest defaulted" expects 256 to send and the default 128 to receive.
            EXPECT_EQ(Rig.Hdlc().GetCurMaxSend(), c.MaxSend);
            EXPECT_EQ(Rig.Hdlc().GetCurMaxReceive(), c.MaxReceive);
        } else {
            EXPECT_FALSE(opened);
            EXPECT_EQ(Rig.Err.GetLastCode(), C_ERC_InvalidData);
            EXPECT_EQ(Rig.Err.GetLastItem()->MesMain, L"Ошибка формата блока согласования HDLC");
            // Each bad parameter adds its own item.
            EXPECT_TRUE(std::any_of(Rig.Err.Items.begin(), Rig.Err.Items.end(),
                                    [&c](const TError::Item& pItem) { return pItem.MesDetails == c.Details; }));
            // A rejected negotiation leaves the sizes at zero.
            EXPECT_EQ(Rig.Hdlc().GetCurMaxSend(), 0u);
        }
    }
}

TEST_P(HdlcLink, AStationIsAdoptedOnlyWhenTheAllStationAddressWasCalled)
{
    // Called by the all-station lower address, the meter answers from 1.17, which the link then uses.
    Rig.Start(GetParam(), Behaviour);
    // 16383 is the all-station lower address. It is one below the 16384 that the address test
    // refuses.
    Rig.Params.MeterAddress = L"16383";
    ASSERT_TRUE(Rig.Open()) << Rig.Err.GetFrStr();
    EXPECT_EQ(Rig.Hdlc().GetCurAddr_DA().GetFrStr_DLMS(), L"1.17");
    const auto trace = Rig.Meter.Trace();
    // The four frames are DISC, its answer, SNRM and UA.
    ASSERT_EQ(trace.size(), 4u);
    // The first frame goes to the all-station destination, and the third goes to the adopted 1.17.
    EXPECT_EQ(trace[0].Frame.Dest, Hex(L"0002FEFF"));
    EXPECT_EQ(trace[2].Frame.Dest, Hex(L"0223"));

    // Called by its own address, an answer from another station is somebody else's.
    Behaviour.AnswerFromOtherAddress = true;
    Rig.Meter.SetBehaviour(Behaviour);
    Rig.Params.MeterAddress = L"17";
    Rig.Params.TimeOutRead = 300;
    // Refilled because the first Open consumed it.
    Rig.Params.TransportChain = {C_TrPr_Ident_HDLC,
                                 GetParam() == E_Line::Pty ? C_TrPr_Ident_SerialPort : C_TrPr_Ident_TCPClient};
    Rig.Err.Clear();
    EXPECT_FALSE(Rig.Open());
    EXPECT_EQ(Rig.Err.GetLastCode(), C_ERC_TimeOut);
    EXPECT_NE(Rig.Log.Text().find(L"Отброшен пакет из-за несоответствия адреса источника 1.18"), std::wstring::npos);
}

TEST_P(HdlcLink, AnAnswerLongerThanTheLargestApduIsRefused)
{
    // The meter's send limit of 2030 is what the client's receive size negotiates to, as checked
    // below.
    Behaviour.MaxInfoTransmit = 2030;
    // One byte more than C_DLMS_MaxApduSize.
    Rig.Meter.AddApduExchange({0xC0, 0x01}, TByteVector(C_DLMS_MaxApduSize + 1, 0x55));
    Rig.Start(GetParam(), Behaviour);
    ASSERT_TRUE(Rig.Open()) << Rig.Err.GetFrStr();
    EXPECT_EQ(Rig.Hdlc().GetCurMaxReceive(), 2030u);
    // The refusal comes out of Send, so the link already collects the answer while sending the
    // request.
    EXPECT_FALSE(Rig.Send(WithLlc(C_Llc, {0xC0, 0x01})));
    EXPECT_EQ(Rig.Err.GetLastCode(), C_ERC_InvalidData);
    EXPECT_EQ(Rig.Err.GetLastItem()->MesMain, L"Ответ устройства длиннее допустимого");
}

TEST_P(HdlcLink, AFrameLeftUnansweredIsSentAgainUpToTheAttemptCount)
{
    Behaviour.SilentToRequest = true;
    // A 200 ms read limit keeps three time-outs short.
    Rig.Start(GetParam(), Behaviour, 200);
    Rig.Params.HDLC_AttemptsCount = 3;
    ASSERT_TRUE(Rig.Open()) << Rig.Err.GetFrStr();
    Rig.Meter.ClearTrace();
    EXPECT_FALSE(Rig.Send(WithLlc(C_Llc, {0xC0, 0x01})));
    EXPECT_EQ(Rig.Err.GetLastCode(), C_ERC_TimeOut);
    // Three attempts give three identical copies of the frame with unchanged numbers. The log
    // records the retry attempts.
    EXPECT_EQ(Rig.Meter.TraceText(), ">I[0,0]:5 >I[0,0]:5 >I[0,0]:5");
    EXPECT_NE(Rig.Log.Text().find(L"Повторная попытка 2"), std::wstring::npos);
}

INSTANTIATE_TEST_SUITE_P(Lines, HdlcLink, ::testing::Values(E_Line::Pty, E_Line::Tcp), LineParamName);

namespace {

// One request of RequestSize bytes and a 200-byte answer against a meter with one fault or variant.
struct S_LinkCase {
    const char* Name;
    // Captureless lambdas in the table convert to this pointer and adjust a default behaviour.
    void (*Setup)(T_HdlcTestMeter::S_Behaviour&);
    // 10 bytes fit in one segment. 200 plus the LLC header is 203 bytes, which spans a 128-byte
    // segment and a 75-byte one.
    std::size_t RequestSize;
    // C_ERC_NoError: the exchange succeeds.
    E_ErrorCode Code;
    // The main text of the last error, and of an error below it.
    const wchar_t* Text;
    // Checked with ErrorHas anywhere in the stack, since the link wraps it.
    const wchar_t* Cause;
    // What the trace shows on success.
    const char* TraceHas;
};

// In the BadHcs and BadFcs rows the first answer copy is broken. The client polls with RR[0],
// keeping N(R), and gets the copy again; RR[1] then asks for the next segment. RnrThreeTimes
// succeeds, while RnrFourTimes fails with its own error.
const S_LinkCase C_LinkCases[] = {
    {"RnrThreeTimes", [](auto& b) { b.RnrBeforeAck = 3; }, 10, C_ERC_NoError, nullptr, nullptr,
     "<RNR[0] >I[0,0]:13 <RNR[0] >I[0,0]:13 <RNR[0] >I[0,0]:13 <I[0,1]+:128"},
    {"AnswerOnNextPoll", [](auto& b) { b.AnswerOnNextPoll = true; }, 10, C_ERC_NoError, nullptr, nullptr,
     ">I[0,0]:13 <RR[1] >RR[0] <I[0,1]+:128"},
    {"UaWithoutParameters", [](auto& b) { b.UaInfo = TByteVector(); }, 200, C_ERC_NoError, nullptr, nullptr,
     "<UA >I[0,0]+:128"},
    {"ForeignFrameFirst", [](auto& b) { b.ForeignFrameFirst = true; }, 10, C_ERC_NoError, nullptr, nullptr,
     "<I[0,1]+:128 <I[0,1]+:128 >RR[1]"},
    {"BadHcs", [](auto& b) { b.BadHcs = true; }, 10, C_ERC_NoError, nullptr, nullptr,
     ">I[0,0]:13 <I[0,1]+:128 >RR[0] <I[0,1]+:128 >RR[1]"},
    {"BadFcs", [](auto& b) { b.BadFcs = true; }, 10, C_ERC_NoError, nullptr, nullptr,
     ">I[0,0]:13 <I[0,1]+:128 >RR[0] <I[0,1]+:128 >RR[1]"},
    {"RnrFourTimes", [](auto& b) { b.RnrBeforeAck = 4; }, 10, C_ERC_Exchange, L"Не удалось передать кадр HDLC",
     nullptr, nullptr},
    {"WrongNrOfASegment", [](auto& b) { b.WrongNrOnSegmentAck = true; }, 200, C_ERC_Exchange,
     L"Сбой нумерации последовательности кадров", nullptr, nullptr},
    {"BrokenEveryTime", [](auto& b) { b.LateFault = T_HdlcTestMeter::E_LateFault::Broken; }, 10, C_ERC_Exchange,
     L"Ошибка HDLC, возможно сбой в канале связи", L"Ошибка парсинга пакета HDLC", nullptr},
    {"Frmr", [](auto& b) { b.FrmrToRequest = true; }, 10, C_ERC_Exchange, L"Ошибка обмена по протоколу HDLC",
     nullptr, nullptr},
    {"Silence", [](auto& b) { b.SilentToRequest = true; }, 10, C_ERC_TimeOut, nullptr, nullptr, nullptr},
    {"ForeignFrameOnly", [](auto& b) { b.ForeignFrameOnly = true; }, 10, C_ERC_TimeOut, nullptr, nullptr, nullptr},
};

// Each case runs once per line through Combine.
class HdlcLinkCases : public ::testing::TestWithParam<std::tuple<E_Line, S_LinkCase>> {
protected:
    T_HdlcRig Rig;
};

} // namespace

// Each fault ends in its own clear error and each variant succeeds, the same over the pty and TCP.
TEST_P(HdlcLinkCases, FaultsFailWithTheirOwnErrorAndVariantsSucceed)
{
    const S_LinkCase& c = std::get<1>(GetParam());
    T_HdlcTestMeter::S_Behaviour behaviour;
    // Starts from a default behaviour, so each case differs from the plain meter in one setting
    // only.
    c.Setup(behaviour);
    const TByteVector request = Pattern(c.RequestSize, 5);
    const TByteVector answer = Pattern(200, 11);
    Rig.Meter.AddApduExchange(request, answer);
    // Only the cases that end in a time-out wait for one.
    Rig.Start(std::get<0>(GetParam()), behaviour, c.Code == C_ERC_TimeOut ? 300 : C_WideTimeOutMs);
    ASSERT_TRUE(Rig.Open()) << Rig.Err.GetFrStr();
    TByteVector got;
    // The answer is 200 bytes, or 203 bytes with the LLC header. Success cases therefore see a
    // first segment marked "+:128".
    const bool ok = Rig.Exchange(request, answer.size(), got);
    if (c.Code == C_ERC_NoError) {
        ASSERT_TRUE(ok) << Rig.Err.GetFrStr();
        EXPECT_EQ(got, WithLlc(C_LlcAnswer, answer));
        const std::string trace = Rig.Meter.TraceText();
        EXPECT_NE(trace.find(c.TraceHas), std::string::npos) << trace;
        // Success cases stop here. The error fields are null for them.
        return;
    }
    EXPECT_FALSE(ok);
    EXPECT_EQ(Rig.Err.GetLastCode(), c.Code) << Rig.Err.GetFrStr();
    if (c.Text != nullptr) {
        // Only some rows name a main text. For the others the code alone is checked.
        EXPECT_EQ(Rig.Err.GetLastItem()->MesMain, c.Text);
    }
    if (c.Cause != nullptr) {
        EXPECT_TRUE(Rig.ErrorHas(c.Cause)) << Rig.Err.GetFrStr();
    }
}

INSTANTIATE_TEST_SUITE_P(Lines, HdlcLinkCases,
                         ::testing::Combine(::testing::Values(E_Line::Pty, E_Line::Tcp),
                                            ::testing::ValuesIn(C_LinkCases)),
                         [](const ::testing::TestParamInfo<std::tuple<E_Line, S_LinkCase>>& pInfo) {
                             // Test names join the line name and the case Name. Gtest needs these
                             // names to be unique and made of letters, digits and underscores,
                             // which the table's Names are.
                             return LineName(std::get<0>(pInfo.param)) + "_" + std::get<1>(pInfo.param).Name;
                         });

// Every answer's first copy comes broken. The poll with N(R) unchanged brings it again, so each request
// gets its own answer and the next one goes under a new N(S): a meter that keeps sequence discipline
// would take a repeated N(S) for a repeat and send its last answer again, today's test meter FRMR.
TEST(HdlcSequence, ABrokenAnswerIsRecoveredByThePollAndTheNextRequestIsNew)
{
    struct S_Case {
        const char* Name;
        bool Discipline;
        bool BadHcs;
    };
    const S_Case cases[] = {
        {"discipline, bad FCS", true, false},
        {"discipline, bad HCS", true, true},
        {"FRMR on repeats, bad FCS", false, false},
    };
    const TByteVector getA{0xC0, 0x01, 0xC1, 0x00, 0x01};
    const TByteVector getB{0xC0, 0x01, 0xC1, 0x00, 0x02};
    const TByteVector set{0xC1, 0x01, 0xC1, 0x00, 0x03, 0x09, 0x01, 0x55};
    for (const S_Case& c : cases) {
        SCOPED_TRACE(c.Name);
        T_HdlcRig rig;
        T_HdlcTestMeter::S_Behaviour behaviour;
        // Each case breaks the first copy of every answer, either in the HCS or in the FCS, never
        // both.
        behaviour.SequenceDiscipline = c.Discipline;
        behaviour.BadHcs = c.BadHcs;
        behaviour.BadFcs = !c.BadHcs;
        rig.Meter.AddApduExchange(getA, {0xC4, 0x01, 0xC1, 0x00, 0x11, 0xAA});
        rig.Meter.AddApduExchange(getB, {0xC4, 0x01, 0xC1, 0x00, 0x11, 0xBB});
        rig.Meter.AddApduExchange(set, {0xC5, 0x01, 0xC1, 0x00});
        // Runs over TCP only.
        rig.Start(E_Line::Tcp, behaviour);
        ASSERT_TRUE(rig.Open()) << rig.Err.GetFrStr();
        TByteVector got;
        ASSERT_TRUE(rig.Exchange(getA, 6, got)) << rig.Err.GetFrStr();
        EXPECT_EQ(got, WithLlc(C_LlcAnswer, {0xC4, 0x01, 0xC1, 0x00, 0x11, 0xAA}));
        got.clear();
        ASSERT_TRUE(rig.Exchange(getB, 6, got)) << rig.Err.GetFrStr();
        EXPECT_EQ(got, WithLlc(C_LlcAnswer, {0xC4, 0x01, 0xC1, 0x00, 0x11, 0xBB}));
        got.clear();
        ASSERT_TRUE(rig.Exchange(set, 4, got)) << rig.Err.GetFrStr();
        EXPECT_EQ(got, WithLlc(C_LlcAnswer, {0xC5, 0x01, 0xC1, 0x00}));
        // Each APDU reached the meter once, so no recovered answer caused a repeated request.
        EXPECT_EQ(rig.Meter.Apdus(), (std::vector<TByteVector>{getA, getB, set}));
        // The third request is the 8-byte set plus the LLC header, sent under N(S) 2 as 11 bytes.
        // Its 7-byte answer (4 + 3) comes once broken and once again after the RR[2] poll.
        EXPECT_NE(rig.Meter.TraceText().find(">I[2,2]:11 <I[2,3]:7 >RR[2] <I[2,3]:7"), std::string::npos)
            << rig.Meter.TraceText();
    }
}

// A meter busy for a moment answers RNR; the frame goes again after pauses of 100, 200 and 400 ms.
TEST(HdlcSequence, AMeterBusyForAMomentTakesTheFrameAfterPauses)
{
    T_HdlcRig rig;
    T_HdlcTestMeter::S_Behaviour behaviour;
    // The meter answers RNR for 300 ms before taking the frame.
    behaviour.RnrForMs = 300;
    const TByteVector request{0xC1, 0x01, 0xC1, 0x00, 0x03};
    rig.Meter.AddApduExchange(request, {0xC5, 0x01, 0xC1, 0x00});
    rig.Start(E_Line::Tcp, behaviour);
    ASSERT_TRUE(rig.Open()) << rig.Err.GetFrStr();
    const auto started = std::chrono::steady_clock::now();
    TByteVector got;
    ASSERT_TRUE(rig.Exchange(request, 4, got)) << rig.Err.GetFrStr();
    // The pauses add up to less than this bound. The Apdus check then shows that the frame was
    // taken once.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    EXPECT_EQ(rig.Meter.Apdus(), std::vector<TByteVector>{request});
}

TEST(HdlcChain, HdlcOverTcpIsBuiltFromTheRecordAndKeptWhenTheLineChanges)
{
    T_TrPrWrapper holder;
    TError err;
    // No log and no status object are needed, since no line is opened.
    ASSERT_TRUE(holder.Init(err, {}));
    T_ConnectParams tcp;
    tcp.MeterAddress = L"17";
    tcp.DLMS_ClientType = C_DLMSCln_Public;
    // No error here shows that SetConnectParams opens nothing. The missing port name passes, both
    // under TCP and under the serial chain below.
    tcp.SerialPortName = "/dev/zr-no-such-port";
    tcp.TransportChain = {C_TrPr_Ident_HDLC, C_TrPr_Ident_TCPClient};
    ASSERT_TRUE(holder.SetConnectParams(err, &tcp)) << err.GetFrStr();
    // The chain record has been consumed.
    EXPECT_TRUE(tcp.TransportChain.empty());
    T_TransportProtocolBase* hdlc = holder.GetCur();
    ASSERT_NE(hdlc, nullptr);
    EXPECT_EQ(hdlc->GetIdent(), C_TrPr_Ident_HDLC);
    EXPECT_EQ(hdlc->GetType(), T_TransportProtocolBase::C_TrPr_Type_Logical);
    EXPECT_EQ(holder.GetFrStr_ConnectString(), L"HDLC.TCPClient.<NULL>");

    // The copy carries the consumed, empty chain, so it is filled again.
    T_ConnectParams serial = tcp;
    serial.TransportChain = {C_TrPr_Ident_HDLC, C_TrPr_Ident_SerialPort};
    ASSERT_TRUE(holder.SetConnectParams(err, &serial)) << err.GetFrStr();
    // Changing only the line below keeps the same HDLC object.
    EXPECT_EQ(holder.GetCur(), hdlc);
    EXPECT_EQ(holder.GetFrStr_ConnectString(), L"HDLC.SerialPort.<NULL>");
}

TEST(HdlcChain, AnOpenFailureBelowStopsTheLink)
{
    // A TCP peer whose port the connect fails on, giving C_ERC_CommonOpen below.
    auto peer = T_TcpPeer::Refusing();
    T_FileLog log;
    T_TrPrWrapper holder;
    TError err;
    ASSERT_TRUE(holder.Init(err, {&log.Master, nullptr}));
    T_ConnectParams params;
    params.MeterAddress = L"17";
    params.DLMS_ClientType = C_DLMSCln_Public;
    params.IPAddr = "127.0.0.1";
    params.IPPort = peer->Port();
    params.TimeOutConnect = 2000;
    params.TransportChain = {C_TrPr_Ident_HDLC, C_TrPr_Ident_TCPClient};
    ASSERT_TRUE(holder.SetConnectParams(err, &params)) << err.GetFrStr();
    EXPECT_FALSE(holder.OpenConnect(err));
    EXPECT_EQ(err.GetLastCode(), C_ERC_CommonOpen);
    EXPECT_FALSE(holder.GetCur()->Connected);
    // The link sent no DISC, because the layer below never opened.
    EXPECT_EQ(log.Text().find(L"DISC"), std::wstring::npos) << "the link spoke over a line that never opened";

    // Closing what never opened sends nothing.
    EXPECT_TRUE(holder.CloseConnect(err, true));
    EXPECT_NE(log.Text().find(L"Диалог закрытия пропускаю - т.к. не было открытия соединения"), std::wstring::npos);
}

TEST(HdlcChain, AddressesThatCannotReachTheMeterAreRefused)
{
    struct S_Case {
        const wchar_t* Meter;
        T_ConnectParams::E_DLMSAddrSize Size;
        uint32_t Upper;
        E_DLMSClientType Client;
        const wchar_t* Text;
    };
    // Each row fails in SetConnectParams, before any line exists: an empty meter address, a
    // non-numeric one, 16384 (one past the all-station 16383), 200 under a two-byte address size,
    // an upper address of 200, and an unknown client type.
    const S_Case cases[] = {
        {L"", T_ConnectParams::C_DLMSAddrSize_Auto, 1, C_DLMSCln_Public, L"Неправильный адрес счётчика ''"},
        {L"abc", T_ConnectParams::C_DLMSAddrSize_Auto, 1, C_DLMSCln_Public, L"Неправильный адрес счётчика 'abc'"},
        {L"16384", T_ConnectParams::C_DLMSAddrSize_Auto, 1, C_DLMSCln_Public, L"Неправильный адрес счётчика '16384'"},
        {L"200", T_ConnectParams::C_DLMSAddrSize_Two, 1, C_DLMSCln_Public, L"Неправильный адрес счётчика '200'"},
        {L"17", T_ConnectParams::C_DLMSAddrSize_Auto, 200, C_DLMSCln_Public, L"Неправильный верхний адрес HDLC '200'"},
        {L"17", T_ConnectParams::C_DLMSAddrSize_Auto, 1, C_DLMSCln_Unknown, L"Не задан адрес клиента DLMS"},
    };
    for (const S_Case& c : cases) {
        SCOPED_TRACE(c.Text);
        T_TrPrWrapper holder;
        TError err;
        T_ConnectParams params;
        params.MeterAddress = c.Meter;
        params.DLMS_AddrSize = c.Size;
        params.DLMS_HiAddress = c.Upper;
        params.DLMS_ClientType = c.Client;
        params.TransportChain = {C_TrPr_Ident_HDLC, C_TrPr_Ident_TCPClient};
        EXPECT_FALSE(holder.SetConnectParams(err, &params));
        EXPECT_EQ(err.GetLastCode(), C_ERC_InvalidData);
        EXPECT_EQ(err.GetLastItem()->MesMain, c.Text);
    }
}

// A password given to the link is masked in the wire log of the line below it, inside the frame.
TEST(HdlcChain, SecretsStayMaskedInTheFramesBelow)
{
    T_HdlcRig rig;
    // Default behaviour, so the meter plainly accepts the APDU.
    rig.Start(E_Line::Tcp, {});
    ASSERT_TRUE(rig.Open()) << rig.Err.GetFrStr();
    const TByteVector apdu{0x60, 0x0A, 'S', 'e', 'c', 'r', 'e', 't', 0x01, 0x02};
    // The range {5, 6} covers six bytes from offset 5. The three LLC bytes plus 0x60 and 0x0A put
    // 'S' at offset 5, so the range spans "Secret".
    ASSERT_TRUE(rig.Send(WithLlc(C_Llc, apdu), {{5, 6}})) << rig.Err.GetFrStr();
    // Flushed so that the buffered wire log reaches the text being searched.
    rig.Hdlc().FlushBinLog();
    const std::wstring log = rig.Log.Text();
    // The hex of the password's first three bytes must appear nowhere in the log.
    EXPECT_EQ(log.find(L"53 65 63"), std::wstring::npos) << "the password reached the log";
    // The FCS, computed over the real bytes, would let the password be tested offline: it is masked too.
    EXPECT_NE(log.find(L"7E A0 17 02 23 21 10 92 0C E6 E6 00 60 0A 2A 2A 2A 2A 2A 2A 01 02 2A 2A 7E"), std::wstring::npos);
    EXPECT_EQ(log.find(L"1B BB 7E"), std::wstring::npos);
    // Masking affects only the log, and the meter still received the real bytes.
    EXPECT_EQ(rig.Meter.Apdus(), std::vector<TByteVector>{apdu});
}

// The user's cancel is asked for after every frame: a request in three parts stops after the first.
TEST(HdlcChain, ACancelStopsTheRequestAfterTheFrameInFlight)
{
    T_CancelSwitch stat;
    T_HdlcRig rig;
    rig.Start(E_Line::Tcp, {});
    // Initialising again installs the status object next to the log. The Init in Start passed
    // none.
    ASSERT_TRUE(rig.Holder.Init(rig.Err, {&rig.Log.Master, &stat.Stat}));
    ASSERT_TRUE(rig.Open()) << rig.Err.GetFrStr();
    rig.Meter.ClearTrace();
    // Set before Send, so the check after the first frame already stops the request.
    stat.Cancel = true;
    // 300 bytes split into 128 + 128 + 44, so only the first of three segments should go out.
    EXPECT_FALSE(rig.Send(Pattern(300, 1)));
    EXPECT_EQ(rig.Err.GetLastCode(), C_ERC_UserCancel);
    // The client stopped without waiting for the meter, which reads the frame on its own thread.
    for (int i = 0; i < 200 && rig.Meter.TraceText().empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The trace starts with the first segment, I[0,0], marked as having more to come.
    EXPECT_EQ(rig.Meter.TraceText().rfind(">I[0,0]+:128", 0), 0u);
    // No segment with N(S) 1 followed the cancel.
    EXPECT_EQ(rig.Meter.TraceText().find(">I[1,"), std::string::npos);
}
