/*
 * Tests the Ethernet read and write commands. The first test covers the 30 fields the write
 * command registers, with the IP4 and IP6 groups appearing as a whole before each of their
 * members. It also covers the fixed ServerType of each server member, an empty Srv_All list on a
 * new command, and the 17 set results. A second test copies each command through a script. It
 * checks that Srv_All in the copy points only at the copy's own server members, in the source's
 * order, and that TCP/UDP settings and results are copied too.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "script/scmd_test_util.h"
#include "script/zr_scmd_base.h"
#include "script/zr_scmd_ethernet.h"

using namespace Korvel::Elmeter;
using namespace Korvel::System;

TEST(ScmdEthernet, FieldsServersAndResults)
{
    T_ScriptCmd_Ethernet_Set cmd;
    // References keep the expected list short; the group addresses are compared as well as their
    // members' addresses.
    const T_MeterValue_IP4Settings& ip4 = cmd.IP4_Settings;
    const T_MeterValue_IP6Settings& ip6 = cmd.IP6_Settings;
    const std::vector<std::pair<std::wstring, const T_MeterValueBase*>> expected = {
        {L"Режим работы", &cmd.EthernetMode},
        {L"Порт", &cmd.TCPUDPSettings.Port},
        {L"Объект IP адреса", &cmd.TCPUDPSettings.ObisIP},
        {L"Максимальный размер сегмента", &cmd.TCPUDPSettings.MSS},
        {L"Максимальное количество подключений", &cmd.TCPUDPSettings.MaxConn},
        {L"Таймаут неактивности", &cmd.TCPUDPSettings.IATimeOut},
        {L"Настройки IP4", &ip4},
        {L"Настройки PPP", &ip4.PPP_Settings},
        {L"Адрес IP4", &ip4.Address},
        {L"Multicast IP адреса", &ip4.MulticastIP},
        {L"Маска подсети", &ip4.SubNetMask},
        {L"Адрес шлюза", &ip4.GatewayIP},
        {L"Использовать DHCP", &ip4.DHCP_Use},
        {L"Адрес первичного DNS", &ip4.DNS_Primary},
        {L"Адрес вторичного DNS", &ip4.DNS_Secondary},
        {L"Настройки IP6", &ip6},
        {L"IP6: DL_Reference", &ip6.DL_Reference},
        {L"IP6: Режим получения адреса", &ip6.AddrCfgMode},
        {L"IP6: Адреса Multicast", &ip6.MulticastAddr},
        {L"IP6: Адреса Unicast", &ip6.UnicastAddr},
        {L"IP6: Адреса шлюзов", &ip6.GatesAddr},
        {L"IP6: Первичный DNS", &ip6.DNS_Primary},
        {L"IP6: Вторичный DNS", &ip6.DNS_Secondary},
        {L"IP6: Класс трафика", &ip6.TrafficClass},
        {L"IP6: Настройки NDP", &ip6.NDP_Setup},
        {L"MAC адрес устройства", &cmd.MacAddress},
        {L"Сервер АСКУЭ-1", &cmd.Srv_A1},
        {L"Сервер АСКУЭ-2", &cmd.Srv_A2},
        {L"Базовый сервер", &cmd.Srv_Base},
        {L"Технологический сервер", &cmd.Srv_Techno},
    };
    ASSERT_EQ(cmd.GetCount_Fields(), expected.size());
    for (unsigned i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(cmd.GetFieldOnIndex(i).Name, expected[i].first) << i;
        EXPECT_EQ(cmd.GetFieldOnIndex(i).Ptr, expected[i].second) << i;
    }

    // Srv_All starts empty, so a new command lists no servers. Each server member's ServerType is
    // fixed when the command is constructed.
    EXPECT_TRUE(cmd.Srv_All.empty());
    EXPECT_EQ(cmd.Srv_A1.ServerType, T_MeterValue_EthernetServer::C_SrvType_ASKUE_1);
    EXPECT_EQ(cmd.Srv_A2.ServerType, T_MeterValue_EthernetServer::C_SrvType_ASKUE_2);
    EXPECT_EQ(cmd.Srv_Base.ServerType, T_MeterValue_EthernetServer::C_SrvType_Base);
    EXPECT_EQ(cmd.Srv_Techno.ServerType, T_MeterValue_EthernetServer::C_SrvType_Techno);

    // Seventeen results are passed to ScmdTest::ExpectSetResults in this order.
    ScmdTest::ExpectSetResults(
        cmd, {&cmd.Result_EthernetMode, &cmd.Result_TCPUDP_Port, &cmd.Result_TCPUDP_MSS, &cmd.Result_TCPUDP_MaxConn,
              &cmd.Result_TCPUDP_IATimeOut, &cmd.Result_TCPUDP_IPType, &cmd.Result_IP4_Address,
              &cmd.Result_IP4_GateWayIP, &cmd.Result_IP4_SubNetMask, &cmd.Result_IP4_DHCP_Use,
              &cmd.Result_IP4_DNS_Primary, &cmd.Result_IP4_DNS_Secondary, &cmd.Result_MACAddress, &cmd.Result_SrvA1,
              &cmd.Result_SrvA2, &cmd.Result_SrvBase, &cmd.Result_SrvTech});
}

// The copy's list names the copy's own servers in the source's order; the source is gone by then, so a
// reference left pointing into it would be caught by the sanitizers.
TEST(ScmdEthernet, CopiesRebindTheServerList)
{
    // stranger lives outside any script. Its Srv_A2 is put into the list to check what a copy does
    // with a server that is not the command's own.
    T_ScriptCmd_Ethernet_Get stranger;
    auto script = std::make_unique<T_MeterScript>();
    auto* cmd = ScmdTest::AddTo<T_ScriptCmd_Ethernet_Get>(*script, C_SCTag_Ethernet_Get);
    ASSERT_NE(cmd, nullptr);
    cmd->Srv_Base.Regular.IPAddr = L"10.1.1.1";
    cmd->Srv_Base.SetGood();
    cmd->Srv_A1.Regular.IPAddr = L"10.2.2.2";
    cmd->Srv_A1.SetGood();
    // The source order is Base, the foreign A2, then A1. The copy must keep Base then A1 and drop
    // the foreign entry.
    cmd->Srv_All = {&cmd->Srv_Base, &stranger.Srv_A2, &cmd->Srv_A1};
    cmd->TCPUDPSettings.ObjectName_Full = L"Настройки TCP-UDP";
    // ReadMode 0 and an explicit full object name are set to check that the group's own settings
    // travel with the copy, not only its values.
    cmd->TCPUDPSettings.ReadMode = 0;
    cmd->TCPUDPSettings.Port.SetGood(uint64_t{4059});

    T_MeterScript back;
    auto* copy = ScmdTest::RoundTrip<T_ScriptCmd_Ethernet_Get>(std::move(script), back);
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->Srv_All.size(), 2u) << "a server of another command is dropped";
    EXPECT_EQ(copy->Srv_All[0], &copy->Srv_Base);
    EXPECT_EQ(copy->Srv_All[1], &copy->Srv_A1);
    EXPECT_EQ(copy->Srv_All[0]->Regular.IPAddr, L"10.1.1.1");
    EXPECT_EQ(copy->Srv_All[1]->Regular.IPAddr, L"10.2.2.2");
    EXPECT_EQ(copy->Srv_All[0]->ServerType, T_MeterValue_EthernetServer::C_SrvType_Base);
    EXPECT_EQ(copy->TCPUDPSettings.ObjectName_Full, L"Настройки TCP-UDP");
    EXPECT_EQ(copy->TCPUDPSettings.ReadMode, 0);
    EXPECT_EQ(copy->TCPUDPSettings.Port.Value, 4059u);

    T_MeterScript writeBack;
    auto write = std::make_unique<T_MeterScript>();
    auto* set = ScmdTest::AddTo<T_ScriptCmd_Ethernet_Set>(*write, C_SCTag_Ethernet_Set);
    ASSERT_NE(set, nullptr);
    // The write command is checked the same way, with a single own server and a successful result.
    set->Srv_All = {&set->Srv_Techno};
    set->Result_SrvTech.Set(true, TError());
    auto* setCopy = ScmdTest::RoundTrip<T_ScriptCmd_Ethernet_Set>(std::move(write), writeBack);
    ASSERT_NE(setCopy, nullptr);
    EXPECT_EQ(setCopy->Srv_All, std::vector<T_MeterValue_EthernetServer*>{&setCopy->Srv_Techno});
    EXPECT_EQ(setCopy->Result_SrvTech.Result, C_ResSum_CompleteSuccess);
}
