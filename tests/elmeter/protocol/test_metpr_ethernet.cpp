// The Ethernet commands against a test meter with an Ethernet adapter, and the data collector's list of
// meters: the IP setup the TCP-UDP setup refers to, the server descriptions, the writes with their refusals.

#include <gtest/gtest.h>

#include "metpr_own_meter.h"
#include "script/zr_scmd_base.h"
#include "script/zr_scmd_ethernet.h"

using namespace metpr_test;

namespace {

// A one-phase meter of the series that has an Ethernet adapter.
const char* const C_LDN_Ethernet = "ZRCOVRA1120044123456";
// The TCP-UDP setup object. A write of the IP4 setup stores the IP reference here in attribute 3,
// as the octet string of the setup's own logical name: 0.3.25.1.0.255 goes as 00 03 19 01 00 FF.
const std::string C_Obis_TCPUDP = "0.3.25.0.0.255";
// The IPv4 setup object. Its attribute 3 holds the address, written as a double-long-unsigned.
const std::string C_Obis_IP4 = "0.3.25.1.0.255";

// The identity matters: a meter given only the Ethernet objects and no identity has its commands
// refused before any request.
void AddEthernetMeter(T_DlmsTestMeter& pMeter, const S_TestEthernet& pEthernet)
{
    S_TestIdentity identity;
    identity.LDN = Ascii(C_LDN_Ethernet);
    TestMeter_AddIdentity(pMeter, identity);
    TestMeter_AddEthernet(pMeter, pEthernet);
}

// The HLS-AES client is the configurator, the only client allowed to write. Clearing the exchange
// leaves later Exchange() checks with only the command's own requests.
void OpenConfigurator(T_MeterRig& pRig)
{
    pRig.AsHlsAes();
    ASSERT_TRUE(pRig.Open()) << pRig.Err.GetFrStr();
    pRig.Meter.ClearExchange();
}

// Only the name, address and port vary. Both protocol constants come out as 1 in the expected
// server description, next to shift time 900, the schedule and the message.
T_MeterValue_EthernetServer::S_Info Channel(const wchar_t* pName, const wchar_t* pAddress, uint16_t pPort)
{
    T_MeterValue_EthernetServer::S_Info info;
    info.Name = pName;
    info.H_Prot = T_MeterValue_EthernetServer::C_SrvProtHL_MOST;
    info.IPAddr = pAddress;
    info.Port = pPort;
    info.T_Prot = T_MeterValue_EthernetServer::C_SrvProtTL_TCP;
    info.ShiftTime = 900;
    info.Schedule = L"*/15 * * * *";
    info.Message = L"hi";
    return info;
}

} // namespace

// The reference is read whatever the caller asked; it marks the IP setup in use; a server the model lacks is
// neither asked nor listed.
TEST(MetPrEthernet, ReadsTheSettingsAndTheServers)
{
    T_MeterRig rig;
    S_TestEthernet ethernet;
    // Built without the base server, which the command must then skip.
    ethernet.WithBaseServer = false;
    AddEthernetMeter(rig.Meter, ethernet);
    rig.Start(E_Line::Tcp);
    // A reader client, not the configurator, is enough for the whole read.
    rig.AsReader();
    ASSERT_TRUE(rig.Open()) << rig.Err.GetFrStr();

    T_ScriptCmd_Ethernet_Get cmd;
    // ReadMode 0 would skip the reference, yet the reference is still read, because it picks which
    // IP setup follows.
    cmd.TCPUDPSettings.ObisIP.ReadMode = 0;
    // Marks the base server absent, so its object is never requested and Srv_All holds only A1, A2
    // and Techno.
    cmd.Srv_Base.AccessMode_Present = false;
    ASSERT_TRUE(rig.Run(cmd)) << rig.Err.GetFrStr();
    EXPECT_EQ(cmd.ResultSummary, C_ResSum_CompleteSuccess) << cmd.ResultError.GetFrStr();

    EXPECT_EQ(cmd.EthernetMode.Value, 1);
    EXPECT_EQ(cmd.TCPUDPSettings.Port.Value, 4059u);
    EXPECT_EQ(cmd.TCPUDPSettings.Port.ObjectName_Full, L"Порт");
    EXPECT_EQ(cmd.TCPUDPSettings.MaxConn.MaxValue, 8u);
    EXPECT_EQ(cmd.TCPUDPSettings.ObisIP.Value, TObis(L"0.3.25.1.0.255"));
    EXPECT_TRUE(cmd.IP4_Settings.IsGood());
    // The reference names the IPv4 setup, so the IPv6 setup is neither read nor good.
    EXPECT_FALSE(cmd.IP6_Settings.IsGood());
    EXPECT_EQ(cmd.IP4_Settings.Address.Value, 0xC0A80A05u);
    // A reader may not write the PPP settings.
    EXPECT_FALSE(cmd.IP4_Settings.PPP_Settings.AccessMode_Write);
    EXPECT_EQ(cmd.MacAddress.Value, L"0012A4C5F6E7");
    EXPECT_EQ(cmd.Srv_All, (std::vector<T_MeterValue_EthernetServer*>{&cmd.Srv_A1, &cmd.Srv_A2, &cmd.Srv_Techno}));
    // No request reaches the base server's object.
    EXPECT_EQ(rig.Meter.Reads(1, "0.0.2.1.255.255", 2), 0u);
    EXPECT_EQ(cmd.Srv_A2.Regular.Name, L"ASKUE-2");
    EXPECT_EQ(cmd.Srv_A2.Reserv.Name, L"ASKUE-2-R");
    EXPECT_EQ(cmd.Srv_A2.Reserv.Port, 4060u);
    // The reserve channel keeps its own transport protocol and is not copied from the regular one.
    EXPECT_EQ(cmd.Srv_A2.Reserv.T_Prot, T_MeterValue_EthernetServer::C_SrvProtTL_UDP);
    EXPECT_EQ(cmd.Srv_Techno.Regular.Schedule, L"0 8 * *");
    // 0.3.25.7.0.255 is the IPv6 setup, the object that a reference to it turns good in the next
    // test.
    EXPECT_EQ(rig.Meter.Reads(48, "0.3.25.7.0.255", 2), 0u);
}

TEST(MetPrEthernet, TheIpReferenceChoosesTheIpSetup)
{
    struct S_Case {
        const char* Reference;
        bool IP4;
        bool IP6;
    };
    // Three references: to the IPv4 setup, to the IPv6 setup, and to an object that is neither,
    // which leaves both bad.
    for (const S_Case& c : {S_Case{"0.3.25.1.0.255", true, false}, S_Case{"0.3.25.7.0.255", false, true},
                            S_Case{"0.0.25.1.0.255", false, false}}) {
        SCOPED_TRACE(c.Reference);
        // Each case gets a fresh rig and meter, so no read from an earlier case carries over.
        T_MeterRig rig;
        S_TestEthernet ethernet;
        ethernet.IpReference = c.Reference;
        AddEthernetMeter(rig.Meter, ethernet);
        rig.Start(E_Line::Tcp);
        OpenConfigurator(rig);
        T_ScriptCmd_Ethernet_Get cmd;
        ASSERT_TRUE(rig.Run(cmd)) << rig.Err.GetFrStr();
        EXPECT_EQ(cmd.IP4_Settings.IsGood(), c.IP4);
        EXPECT_EQ(cmd.IP6_Settings.IsGood(), c.IP6);
    }
}

// A port that never answers fails the read in its summary. The reads go on, but the link is lost for this
// connection: the objects after it fail at once with its time-out, none of them asked of the meter.
TEST(MetPrEthernet, AReadThatTimesOutFailsTheObjectsAfterItAtOnce)
{
    T_HangingMeter meter;
    // The meter never answers this request, so the read of the TCP-UDP setup's attribute 2 times
    // out.
    meter.HangOn = "GET 41 0.3.25.0.0.255 2";
    T_MeterRig rig;
    // A 300 ms time-out keeps the hang short.
    rig.Params.TimeOutRead = 300;
    StartOwnMeter(rig, meter, E_Line::Tcp);
    AddEthernetMeter(meter, {});
    rig.AsHlsAes();
    ASSERT_TRUE(rig.Open()) << rig.Err.GetFrStr();

    T_ScriptCmd_Ethernet_Get cmd;
    // Run still returns true: the command finishes, and the failure lands in ResultSummary and
    // ResultError.
    EXPECT_TRUE(rig.Run(cmd)) << rig.Err.GetFrStr();
    EXPECT_EQ(cmd.ResultSummary, C_ResSum_CompleteError);
    EXPECT_TRUE(cmd.ResultError.IsTimeOut()) << cmd.ResultError.GetFrStr();
    EXPECT_FALSE(cmd.TCPUDPSettings.Port.IsGood());
    EXPECT_FALSE(cmd.Srv_Techno.IsGood());
    // The Techno server was never read, so its channel keeps an empty name.
    EXPECT_EQ(cmd.Srv_Techno.Regular.Name, L"");
    // The hung request is the last one in the exchange: nothing after it was sent.
    EXPECT_EQ(meter.Exchange().back(), meter.HangOn);
}

// Both address families at once are refused and the rows after it still go; a MAC that is not 12 characters
// is refused; a server description is one array of both channels, the regular one first.
TEST(MetPrEthernet, WritesWithTheirRefusals)
{
    T_MeterRig rig;
    AddEthernetMeter(rig.Meter, {});
    rig.Start(E_Line::Tcp);
    OpenConfigurator(rig);

    T_ScriptCmd_Ethernet_Set cmd;
    cmd.IP4_Settings.SetGood();
    // Both families marked at once: this row is refused, and the rows after it are still written.
    cmd.IP6_Settings.SetGood();
    cmd.IP4_Settings.Address.SetGood(uint64_t{0xC0A80A06});
    // With colons the MAC has 17 characters, not 12, so it is refused without a request.
    cmd.MacAddress.SetGood(L"00:12:A4:C5:F6:E7");
    const T_MeterValue_EthernetServer::S_Info regular = Channel(L"Main", L"10.20.30.40", 5000);
    const T_MeterValue_EthernetServer::S_Info reserve = Channel(L"Spare", L"10.20.30.41", 5001);
    cmd.Srv_A2.Regular = regular;
    cmd.Srv_A2.Reserv = reserve;
    // Only A2 is marked, so A1 ends NotNeeded.
    cmd.Srv_A2.SetGood();
    ASSERT_TRUE(rig.Run(cmd)) << rig.Err.GetFrStr();

    // Some rows were refused and others written, so the summary is partial success.
    EXPECT_EQ(cmd.ResultSummary, C_ResSum_PartialSuccess);
    EXPECT_EQ(cmd.Result_TCPUDP_IPType.Result, C_ResSum_CompleteError);
    EXPECT_EQ(cmd.Result_TCPUDP_IPType.Error.GetLastItem()->MesMain, L"Одновременная установка IPv4 и IPv6");
    EXPECT_EQ(cmd.Result_MACAddress.Result, C_ResSum_CompleteError);
    EXPECT_EQ(cmd.Result_MACAddress.Error.GetLastItem()->MesMain, L"MAC адрес должен быть длиной 12 символов");
    EXPECT_EQ(cmd.Result_IP4_Address.Result, C_ResSum_CompleteSuccess);
    EXPECT_EQ(cmd.Result_SrvA2.Result, C_ResSum_CompleteSuccess);
    EXPECT_EQ(cmd.Result_SrvA1.Result, C_ResSum_NotNeeded);
    // Just two requests went out: the IPv4 address and A2's description. The refused IP type and
    // MAC sent nothing.
    EXPECT_EQ(rig.Meter.Exchange(), (std::vector<std::string>{"SET 42 0.3.25.1.0.255 3", "SET 1 0.0.2.1.129.255 2"}));
    EXPECT_EQ(rig.Meter.Value(42, C_Obis_IP4, 3), T_AxdrWriter().DoubleLongUnsigned(0xC0A80A06).Bytes());
    // One array carries both channels, regular then reserve, in the field order the channel is
    // built with.
    EXPECT_EQ(rig.Meter.Value(1, "0.0.2.1.129.255", 2),
              TestServerDescription({"Main", 1, "10.20.30.40", 5000, 1, 900, "*/15 * * * *", "hi"},
                                    {"Spare", 1, "10.20.30.41", 5001, 1, 900, "*/15 * * * *", "hi"}));

    rig.Meter.ClearExchange();
    // A second command marking only IPv4 writes the reference to the IPv4 setup. A 12-character
    // MAC is accepted and written as ASCII.
    T_ScriptCmd_Ethernet_Set again;
    again.IP4_Settings.SetGood();
    again.MacAddress.SetGood(L"0012A4C5F6E8");
    ASSERT_TRUE(rig.Run(again)) << rig.Err.GetFrStr();
    EXPECT_EQ(again.ResultSummary, C_ResSum_CompleteSuccess);
    EXPECT_EQ(rig.Meter.Value(41, C_Obis_TCPUDP, 3),
              T_AxdrWriter().OctetString({0x00, 0x03, 0x19, 0x01, 0x00, 0xFF}).Bytes());
    EXPECT_EQ(rig.Meter.Value(43, "0.3.25.2.0.255", 2), T_AxdrWriter().OctetString(Ascii("0012A4C5F6E8")).Bytes());
}

TEST(MetPrEthernet, AModelWithoutEthernetIsRefused)
{
    T_MeterRig rig;
    // Ethernet objects without the meter identity: the model check fails.
    TestMeter_AddEthernet(rig.Meter, {});
    rig.Start(E_Line::Tcp);
    OpenConfigurator(rig);
    T_ScriptCmd_Ethernet_Get read;
    // Unlike a refused row, a refused model makes Run itself fail.
    EXPECT_FALSE(rig.Run(read));
    EXPECT_EQ(read.ResultError.GetLastItem()->MesMain, L"Данная модель не поддерживает Ethernet");
    T_ScriptCmd_Ethernet_Set write;
    write.EthernetMode.SetGood(int64_t{2});
    EXPECT_FALSE(rig.Run(write));
    EXPECT_EQ(write.ResultError.GetLastItem()->MesMain, L"Данная модель не поддерживает Ethernet");
    // Neither the read nor the write sent anything.
    EXPECT_TRUE(rig.Meter.Exchange().empty());
}

// ================= data collector =================

namespace {

// One collector entry: a structure of id, model and an array of channels, each channel a structure
// of an unsigned id and an octet-string address.
TByteVector MeterItem(const std::string& pId, const std::string& pModel,
                      const std::vector<std::pair<uint8_t, std::string>>& pChannels)
{
    T_AxdrWriter writer;
    // The array header carries the channel count, so an empty list still writes a header of 0.
    writer.Structure(3).OctetString(Ascii(pId)).OctetString(Ascii(pModel)).Array(pChannels.size());
    for (const auto& [id, address] : pChannels)
        writer.Structure(2).Unsigned(id).OctetString(Ascii(address));
    return writer.Bytes();
}

// Writes the array header with the item count, then the items' raw bytes. The items are not
// checked, which lets a case put a bare unsigned where a meter belongs.
TByteVector ListOf(std::initializer_list<TByteVector> pItems)
{
    TByteVector list = T_AxdrWriter().Array(pItems.size()).Bytes();
    for (const TByteVector& item : pItems)
        list.insert(list.end(), item.begin(), item.end());
    return list;
}

} // namespace

TEST(MetPrCollector, ReadsTheMeterList)
{
    // The first meter has two channels and the second none, so the empty-array branch of the parse
    // is used too.
    const TByteVector first = MeterItem("M-1", "OVRA101", {{1, "17"}, {2, "0044123456"}});
    const TByteVector second = MeterItem("M-2", "OVRA311", {});
    struct S_Case {
        const char* Name;
        TByteVector List;
        bool Good;
        std::size_t Meters;
    };
    const S_Case cases[] = {
        {"two meters", ListOf({first, second}), true, 2},
        {"empty", ListOf({}), true, 0},
        // A value that is not good shows nothing: the meter before the fault is not kept.
        {"second not a structure", ListOf({first, T_AxdrWriter().Unsigned(7).Bytes()}), false, 0},
    };
    for (const S_Case& c : cases) {
        SCOPED_TRACE(c.Name);
        T_MeterRig rig;
        TestMeter_AddCollectorList(rig.Meter, c.List);
        // The collector list is only served under SPODUS.
        rig.Params.MeterProtocol = C_MetPr_SPODUS;
        rig.Start(E_Line::Tcp);
        rig.AsHlsAes();
        ASSERT_TRUE(rig.Open()) << rig.Err.GetFrStr();
        rig.Meter.ClearExchange();

        T_ScriptCmd_AUSPD_GetMeters cmd;
        ASSERT_TRUE(rig.Run(cmd)) << rig.Err.GetFrStr();
        // The whole list comes in one GET of attribute 2.
        EXPECT_EQ(rig.Meter.Exchange(), std::vector<std::string>{"GET 1 0.0.94.7.128.255 2"});
        EXPECT_EQ(cmd.Value.IsGood(), c.Good);
        // On a parse failure the list is left empty, so Meters is 0 even though the first entry
        // was well formed.
        ASSERT_EQ(cmd.Value.Meters.size(), c.Meters);
        if (c.Good) {
            // A good value summarises itself as its meter count.
            EXPECT_EQ(cmd.Value.GetFrStr_Value(false), L"Счётчиков: " + std::to_wstring(c.Meters));
        } else {
            EXPECT_EQ(cmd.Value.BadReason, C_ERC_Parse);
        }
        if (c.Meters > 0) {
            const T_AUSPD_MeterItem& meter = cmd.Value.Meters[0];
            EXPECT_EQ(meter.GetFrStr_MeterID(), L"M-1");
            EXPECT_EQ(meter.GetFrStr_MetrModel(), L"OVRA101");
            ASSERT_EQ(meter.Channels.size(), 2u);
            // Channels keep their order, so index 1 is the channel with id 2.
            EXPECT_EQ(meter.Channels[1].Id, 2);
            EXPECT_EQ(meter.Channels[1].Address, Ascii("0044123456"));
        }
    }
}

TEST(MetPrCollector, RefusedOutsideSpodusAndTheConfigurator)
{
    struct S_Case {
        E_MeterProtocolIdent Protocol;
        bool Configurator;
        const wchar_t* Refusal;
    };
    // Each case breaks one condition: SPODES with the configurator, then SPODUS with a reader.
    // Each gets its own refusal text.
    for (const S_Case& c :
         {S_Case{C_MetPr_SPODES, true, L"Эта команда работает только по протоколу СПОДУС"},
          S_Case{C_MetPr_SPODUS, false, L"Эта команда работает только в режиме клиента 'Конфигуратор'"}}) {
        T_MeterRig rig;
        TestMeter_AddCollectorList(rig.Meter, ListOf({}));
        rig.Params.MeterProtocol = c.Protocol;
        rig.Start(E_Line::Tcp);
        if (c.Configurator)
            rig.AsHlsAes();
        else
            rig.AsReader();
        ASSERT_TRUE(rig.Open()) << rig.Err.GetFrStr();
        rig.Meter.ClearExchange();
        T_ScriptCmd_AUSPD_GetMeters cmd;
        EXPECT_FALSE(rig.Run(cmd));
        EXPECT_EQ(cmd.ResultError.GetLastItem()->MesMain, c.Refusal);
        // Both refusals come before any request reaches the meter.
        EXPECT_TRUE(rig.Meter.Exchange().empty());
    }
}
