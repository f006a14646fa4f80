#include <gtest/gtest.h>

#include <string>

#include "adapter_peers.h"
#include "pty_pair.h"
#include "test_hdlc_meter.h"
#include "trpr_test_util.h"
#include "transport/zr_trpr_rf.h"
#include "transport/zr_trprwrapper.h"

using namespace Korvel::Elmeter;
using namespace Korvel::System;
using namespace Korvel::Test;

namespace {

TByteVector Text(const std::string& pText)
{
    return TByteVector(pText.begin(), pText.end());
}

const std::vector<E_TransportProtocolIdent> C_HdlcChain{C_TrPr_Ident_HDLC, C_TrPr_Ident_RF_AD,
                                                        C_TrPr_Ident_SerialPort};
const std::vector<E_TransportProtocolIdent> C_BareChain{C_TrPr_Ident_RF_AD, C_TrPr_Ident_SerialPort};

// The radio adapter on a pty in front of the test meter. The members go in the order they must be
// destroyed in reverse: the chain first, the adapter's thread, the pty, then the meter.
class T_RadioRig {
public:
    T_HdlcTestMeter Meter;
    T_RadioAdapterPeer Adapter{Meter};
    T_PtyPair Pty;
    std::unique_ptr<T_PeerThread> Peer;
    T_FileLog Log;
    T_ConnectParams Params;
    T_TrPrWrapper Holder;
    TError Err;

    explicit T_RadioRig(uint8_t pAttempts = 1)
    {
        Peer = Pty.RunPeer([this](T_FdChannel& pChannel) { Adapter.Serve(pChannel); });
        Params.SerialPortName = Pty.SlaveName();
        Params.RF_SerialNum_Meter = 1;
        Params.RF_SerialNum_Disp = 2;
        Params.HDLC_AttemptsCount = pAttempts;
        Params.TimeOutRead = 300;
        Params.MeterAddress = L"17";
        Params.DLMS_HiAddress = 1;
        Params.DLMS_ClientType = C_DLMSCln_Public;
        Holder.Init(Err, {&Log.Master, nullptr});
    }
    bool Open(const std::vector<E_TransportProtocolIdent>& pChain)
    {
        Params.TransportChain = pChain;
        return Holder.SetConnectParams(Err, &Params) && Holder.OpenConnect(Err);
    }
    // A send through the chain; it fails with "Порт не открыт" once the port has been closed.
    bool Send(const TByteVector& pBytes)
    {
        TSmartBuffer buffer;
        buffer.Put_Buffer(pBytes, false);
        return Holder.SendBytes(Err, buffer);
    }
};

// "OK" and CR LF, arriving in three pieces.
std::vector<S_Piece> OkInPieces()
{
    return {{TMs{0}, Text("O")}, {TMs{30}, Text("K\r")}, {TMs{30}, Text("\n")}};
}

} // namespace

// The wake-up request goes out byte for byte as the adapter expects it; an answer line that arrives in
// pieces opens the channel and HDLC starts behind it.
TEST(RadioAdapter, WakesTheChannelWithTheGoldenRequestThenHdlcPasses)
{
    struct S_Case {
        uint32_t Meter;
        uint32_t Adapter;
        const wchar_t* Golden;
    };
    const S_Case cases[] = {
        {1, 2, L"2F3F 00000001 0000F000 00000002 00 61 21 0D0A"},
        {0x12345678, 0xCAFEBABE, L"2F3F 12345678 0000F000 CAFEBABE 00 B2 21 0D0A"},
    };
    for (const S_Case& c : cases) {
        SCOPED_TRACE(c.Meter);
        T_RadioRig rig;
        rig.Params.RF_SerialNum_Meter = c.Meter;
        rig.Params.RF_SerialNum_Disp = c.Adapter;
        rig.Adapter.QueueAnswer(OkInPieces());
        const TByteVector request{0xC0, 0x01, 0x07};
        rig.Meter.AddApduExchange(request, {0xC4, 0x01, 0x07, 0x00});
        ASSERT_TRUE(rig.Open(C_HdlcChain)) << rig.Err.GetFrStr();
        EXPECT_EQ(rig.Holder.GetFrStr_ConnectString(), L"HDLC.RF_AD.SerialPort.<NULL>");
        EXPECT_EQ(rig.Adapter.Requests(), std::vector<TByteVector>{Hex(c.Golden)});
        EXPECT_EQ(RF_AD_WakeUpRequest(c.Meter, c.Adapter), Hex(c.Golden));
        EXPECT_EQ(rig.Meter.TraceText(), ">DISC <DM >SNRM:23 <UA:21");

        TByteVector apdu{0xE6, 0xE6, 0x00};
        apdu.insert(apdu.end(), request.begin(), request.end());
        ASSERT_TRUE(rig.Send(apdu)) << rig.Err.GetFrStr();
        TSmartBuffer answer;
        ASSERT_TRUE(rig.Holder.ReceiveBytes(rig.Err, answer, 7)) << rig.Err.GetFrStr();
        EXPECT_EQ(static_cast<const TByteVector&>(answer), Hex(L"E6E700 C4010700"));
        EXPECT_TRUE(rig.Holder.CloseConnect(rig.Err, true)) << rig.Err.GetFrStr();
    }
}

// A silent adapter fails the first open with the port's time-out after every attempt, and the port is
// closed.
TEST(RadioAdapter, ASilentAdapterFailsTheOpenAfterEveryAttempt)
{
    T_RadioRig rig(3);
    EXPECT_FALSE(rig.Open(C_BareChain));
    EXPECT_TRUE(rig.Err.IsTimeOut()) << rig.Err.GetFrStr();
    EXPECT_EQ(rig.Adapter.Requests().size(), 3u);
    rig.Err.Clear();
    EXPECT_FALSE(rig.Send({0x7E}));
    EXPECT_EQ(rig.Err.GetLastItem()->MesMain, L"Порт не открыт");
}

// While the cooling window after the adapter's last answer lasts, a silent adapter does not stop the open
// and HDLC starts at once; once it has passed, the silence fails the open.
TEST(RadioAdapter, TrustsTheChannelWithinTheCoolingWindowOnly)
{
    T_RadioRig rig;
    EXPECT_EQ(rig.Params.RF_TimeCooling, 180000u);
    rig.Adapter.QueueAnswer(OkInPieces());
    ASSERT_TRUE(rig.Open(C_HdlcChain)) << rig.Err.GetFrStr();
    ASSERT_TRUE(rig.Holder.CloseConnect(rig.Err, true)) << rig.Err.GetFrStr();
    rig.Meter.ClearTrace();

    ASSERT_TRUE(rig.Open(C_HdlcChain)) << rig.Err.GetFrStr();
    EXPECT_EQ(rig.Meter.TraceText(), ">DISC <DM >SNRM:23 <UA:21");
    EXPECT_NE(rig.Log.Text().find(L"Ошибка таймаута проигнорирована - т.к. не прошло время охлаждения канала "),
              std::wstring::npos);
    ASSERT_TRUE(rig.Holder.CloseConnect(rig.Err, true)) << rig.Err.GetFrStr();

    // At least the time-out of the last open has passed since the adapter answered.
    rig.Params.RF_TimeCooling = 250;
    EXPECT_FALSE(rig.Open(C_HdlcChain));
    EXPECT_TRUE(rig.Err.IsTimeOut()) << rig.Err.GetFrStr();
    EXPECT_EQ(rig.Adapter.Requests().size(), 3u);
}

// The answer line ends within 256 bytes or is refused at once, without another attempt, and the port is
// closed.
TEST(RadioAdapter, RefusesAnAnswerLineOverTheCap)
{
    struct S_Case {
        const char* Name;
        std::size_t Filler;
        bool Opens;
    };
    for (const S_Case& c : {S_Case{"256 bytes with CR LF", 254, true}, S_Case{"257 bytes with CR LF", 255, false}}) {
        SCOPED_TRACE(c.Name);
        T_RadioRig rig(3);
        TByteVector line(c.Filler, 'x');
        line.push_back('\r');
        line.push_back('\n');
        rig.Adapter.QueueAnswer({{TMs{0}, line}});
        EXPECT_EQ(rig.Open(C_BareChain), c.Opens) << rig.Err.GetFrStr();
        EXPECT_EQ(rig.Adapter.Requests().size(), 1u);
        if (c.Opens)
            continue;
        EXPECT_EQ(rig.Err.GetLastCode(), C_ERC_Recieve);
        EXPECT_EQ(rig.Err.GetLastItem()->MesMain, L"Ответ радиоадаптера длиннее 256 байт");
        rig.Err.Clear();
        EXPECT_FALSE(rig.Send({0x7E}));
        EXPECT_EQ(rig.Err.GetLastItem()->MesMain, L"Порт не открыт");
    }
}
