#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "metpr_test_util.h"
#include "relay_emulator.h"

using namespace metpr_test;

// A whole public session through the relay server: the chain the connection type implies
// (HDLC over the relay over TCP), the association, the start information, a clock read and the release,
// with every meter frame carried in relay messages.
TEST(MetPrThroughRelay, AssociatesReadsTheClockAndReleases)
{
    T_MeterRig rig;
    T_RelayEmulator relay(rig.Meter);
    rig.Meter.SetDlmsBehaviour({});
    rig.Meter.SetBehaviour(T_HdlcTestMeter::S_Behaviour{});
    const auto server = T_TcpPeer::Serving([&relay](T_FdChannel& pChannel) { relay.Serve(pChannel); });
    rig.Params.ConnectType = C_ConnectType_ZRS;
    rig.Params.IPAddr = "127.0.0.1";
    rig.Params.IPPort = server->Port();
    rig.Params.IMEI = "356938035643809";
    rig.Params.ZRS_SoftPassword = TByteVector{'s', 'o', 'f', 't'};
    rig.StartProgram();

    ASSERT_TRUE(rig.Open()) << rig.Err.GetFrStr();
    EXPECT_EQ(rig.Wrapper->GetFrStr_ConnectString(), L"Spodes.HDLC.ZRS.TCPClient.<NULL>");
    T_MeterValue_DateTime clock;
    ASSERT_TRUE(rig.Spodes().Load_DateTime(rig.Err, clock)) << rig.Err.GetFrStr();
    EXPECT_TRUE(clock.IsGood());
    EXPECT_EQ(clock.Value.Minutes, 30);
    ASSERT_TRUE(rig.Close()) << rig.Err.GetFrStr();

    EXPECT_EQ(rig.Meter.Exchange(),
              Joined({{"DISC", "SNRM", "AARQ"}, StartInfoGets(), {"GET 8 0.0.1.0.0.255 2", "RLRQ", "DISC"}}));
    EXPECT_EQ(relay.SignaturesFirst(), 1u);
    EXPECT_GT(relay.AnswersInAck(), 0u);
}
