// A transport chain whose line is in memory under the real HDLC layer: a session recorded against the test
// meter on a real TCP line plays again from the meter's bytes alone, and a line that runs dry ends at once.

#include <gtest/gtest.h>

#include <chrono>

#include "memory_transport.h"
#include "metpr_test_util.h"

using namespace metpr_test;

namespace {

const TByteVector C_Profile = Pattern(600, 3);

// An LLS session with the start information and a profile read in blocks of the meter's maximum PDU.
bool RunSession(T_MeterRig& pRig, T_DLMS_DataResult& pProfile)
{
    return pRig.Open(true) &&
           pRig.Spodes().GetRequest(pRig.Err, T_DLMS_AttrMetDescriptor(TObis(L"1.0.99.1.0.255"), 7, 2), pProfile) &&
           pRig.Close();
}

struct S_Recorded {
    TByteVector FromMeter;
    TByteVector FromClient;
};

S_Recorded RecordOnTcp()
{
    T_MeterRig rig;
    T_DlmsTestMeter::S_DlmsBehaviour dlms;
    dlms.MaxPdu = 128;
    rig.Meter.AddObject(7, "1.0.99.1.0.255", 2, T_AxdrWriter().OctetString(C_Profile).Bytes());
    rig.AsReader();
    rig.Start(E_Line::Tcp, dlms);
    T_DLMS_DataResult profile;
    EXPECT_TRUE(RunSession(rig, profile)) << rig.Err.GetFrStr();
    S_Recorded recorded;
    for (const T_HdlcTestMeter::S_TraceItem& item : rig.Meter.Trace()) {
        TByteVector& side = item.FromClient ? recorded.FromClient : recorded.FromMeter;
        side.insert(side.end(), item.Bytes.begin(), item.Bytes.end());
    }
    return recorded;
}

// The program side of a rig with its line in memory.
struct S_MemoryRig {
    S_MemoryLine Line;
    T_MeterRig Rig;

    explicit S_MemoryRig(TByteVector pFromMeter)
    {
        Line.Input = std::move(pFromMeter);
        Rig.AsReader();
        Rig.Params.ConnectType = C_ConnectType_TCP;
        Rig.Params.IPAddr = "127.0.0.1";
        Rig.Params.IPPort = 1;
        Rig.StartProgram();
        Rig.Wrapper->SetTransportFactory(MemoryLineFactory(Line));
    }
};

} // namespace

TEST(MetPrMemoryLine, ARecordedSessionPlaysAgainFromTheMetersBytes)
{
    const S_Recorded recorded = RecordOnTcp();
    ASSERT_FALSE(recorded.FromMeter.empty());

    S_MemoryRig memory(recorded.FromMeter);
    T_DLMS_DataResult profile;
    ASSERT_TRUE(RunSession(memory.Rig, profile)) << memory.Rig.Err.GetFrStr();
    ASSERT_NE(profile.Data.OctetString(), nullptr);
    EXPECT_EQ(TByteVector(profile.Data.OctetString()->Value), C_Profile);
    EXPECT_EQ(memory.Line.Sent, recorded.FromClient);
    EXPECT_TRUE(memory.Line.Exhausted());
    EXPECT_EQ(memory.Rig.Wrapper->GetFrStr_ConnectString(), L"Spodes.HDLC.TCPClient.<NULL>");
}

// A line that runs dry part-way fails the step it was in with a time-out, and nothing waits for one.
TEST(MetPrMemoryLine, ALineThatRunsDryEndsTheSessionAtOnce)
{
    const S_Recorded recorded = RecordOnTcp();
    for (const std::size_t keep : {std::size_t{0}, recorded.FromMeter.size() / 2}) {
        SCOPED_TRACE(keep);
        S_MemoryRig memory(TByteVector(recorded.FromMeter.begin(), recorded.FromMeter.begin() + keep));
        const auto started = std::chrono::steady_clock::now();
        T_DLMS_DataResult profile;
        EXPECT_FALSE(RunSession(memory.Rig, profile));
        EXPECT_TRUE(memory.Rig.ErrorHas(L"Время ожидания данных истекло"))
            << memory.Rig.Err.GetFrStr();
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    }
}
