/*
 * Tests a ZigBee gateway layer over TCP, with a gateway peer on a loopback server in front of a
 * test meter. The rig serves connections through the gateway and fills Params with the loopback
 * port, IMEI, wide time-outs and DLMS addressing. It initialises the wrapper with the file log;
 * Open then sets the params and opens the given chain. One test carries HDLC through the gateway,
 * and the other drives the gateway layer alone with a raw exchange.
 */
#include <gtest/gtest.h>

#include <string>

#include "adapter_peers.h"
#include "tcp_peer.h"
#include "test_hdlc_meter.h"
#include "test_meter.h"
#include "trpr_test_util.h"
#include "transport/zr_trprwrapper.h"

using namespace Korvel::Elmeter;
using namespace Korvel::System;
using namespace Korvel::Test;

namespace {

// The gateway on 127.0.0.1 in front of a test meter that must outlive the rig.
class T_GateRig {
public:
    // Declared before Server, so it exists when the server's lambda, which captures this, first
    // serves, and it is destroyed after Server.
    T_ZigBeeGatePeer Gate;
    std::unique_ptr<T_TcpPeer> Server;
    T_FileLog Log;
    T_ConnectParams Params;
    T_TrPrWrapper Holder;
    TError Err;

    T_GateRig(T_TestMeter& pMeter, const std::string& pImei, std::vector<E_TransportProtocolIdent> pChain)
        : Gate(pMeter)
    {
        Server = T_TcpPeer::Serving([this](T_FdChannel& pChannel) { Gate.Serve(pChannel); });
        Params.IPAddr = "127.0.0.1";
        Params.IPPort = Server->Port();
        Params.IMEI = pImei;
        Params.TimeOutRead = C_WideTimeOutMs;
        Params.TimeOutConnect = C_WideTimeOutMs;
        Params.MeterAddress = L"17";
        Params.DLMS_HiAddress = 1;
        Params.DLMS_ClientType = C_DLMSCln_Public;
        Params.TransportChain = std::move(pChain);
        Holder.Init(Err, {&Log.Master, nullptr});
    }
    bool Open() { return Holder.SetConnectParams(Err, &Params) && Holder.OpenConnect(Err); }
};

} // namespace

// The gateway learns the device from the IMEI text in front of HDLC; an empty IMEI sends nothing first.
TEST(ZigBeeGate, SendsTheImeiTextThenHdlcPasses)
{
    for (const std::string imei : {"", "356938035643809"}) {
        SCOPED_TRACE(imei);
        T_HdlcTestMeter meter;
        const TByteVector request{0xC0, 0x01, 0x07};
        meter.AddApduExchange(request, {0xC4, 0x01, 0x07, 0x00});
        T_GateRig rig(meter, imei, {C_TrPr_Ident_HDLC, C_TrPr_Ident_ZigBeeGate, C_TrPr_Ident_TCPClient});
        ASSERT_TRUE(rig.Open()) << rig.Err.GetFrStr();
        EXPECT_EQ(rig.Holder.GetFrStr_ConnectString(), L"HDLC.ZigBeeGate.TCPClient.<NULL>");
        EXPECT_EQ(meter.TraceText(), ">DISC <DM >SNRM:23 <UA:21");
        // Gate.Imeis records the text seen before HDLC; with the empty IMEI it holds one empty
        // entry.
        EXPECT_EQ(rig.Gate.Imeis(), std::vector<std::string>{imei});

        TSmartBuffer apdu;
        apdu.Put_Buffer(TByteVector{0xE6, 0xE6, 0x00, 0xC0, 0x01, 0x07}, false);
        ASSERT_TRUE(rig.Holder.SendBytes(rig.Err, apdu)) << rig.Err.GetFrStr();
        TSmartBuffer answer;
        ASSERT_TRUE(rig.Holder.ReceiveBytes(rig.Err, answer, 7)) << rig.Err.GetFrStr();
        EXPECT_EQ(static_cast<const TByteVector&>(answer), (TByteVector{0xE6, 0xE7, 0x00, 0xC4, 0x01, 0x07, 0x00}));
        EXPECT_TRUE(rig.Holder.CloseConnect(rig.Err, true)) << rig.Err.GetFrStr();
    }
}

// A receive with a result counter gets the count it asked for.
TEST(ZigBeeGate, AReceiveFillsTheResultCounter)
{
    T_TestMeter meter;
    // The gateway passes on from the first HDLC flag.
    meter.AddExchange({0x7E, 0x01}, {{TMs{0}, TByteVector(10, 0x33)}});
    // With no HDLC layer the gateway sits directly on TCP, so 7E 01 reaches the meter as sent.
    T_GateRig rig(meter, "1", {C_TrPr_Ident_ZigBeeGate, C_TrPr_Ident_TCPClient});
    ASSERT_TRUE(rig.Open()) << rig.Err.GetFrStr();
    TSmartBuffer request;
    request.Put_Byte(0x7E);
    request.Put_Byte(0x01);
    ASSERT_TRUE(rig.Holder.SendBytes(rig.Err, request)) << rig.Err.GetFrStr();
    TSmartBuffer answer;
    unsigned count = 0;
    // The count pointer is given to the current layer's ReceiveBytes, which must set it to all 10
    // bytes asked for.
    ASSERT_TRUE(rig.Holder.GetCur()->ReceiveBytes(rig.Err, answer, 10, &count)) << rig.Err.GetFrStr();
    EXPECT_EQ(count, 10u);
    EXPECT_EQ(static_cast<const TByteVector&>(answer), TByteVector(10, 0x33));
}
