/*
 * Builds the Ethernet read and write commands. The read constructor tags each of the four server
 * values with its server type and registers the fields the pages walk, whole values and their
 * parts alike. The write constructor adds 17 results. Copying a read command takes over the
 * TCP/UDP setup and rebuilds the list of present servers so that it points at the copy's own
 * server members.
 */
#include "script/zr_scmd_ethernet.h"

#include <cstddef>
#include <iterator>
#include <utility>

namespace Korvel::Elmeter {

// ---------------------------------------------------------------------------------------------------------
// Read

// The IPv6 multicast addresses stand before the unicast ones, as the pages walk them.
T_ScriptCmd_Ethernet_Get::T_ScriptCmd_Ethernet_Get(E_ScriptCmdTag pTag) : T_ScriptCmdBase(pTag)
{
    // Each server value gets its type once, here, before any field is registered.
    Srv_A1.ServerType = T_MeterValue_EthernetServer::C_SrvType_ASKUE_1;
    Srv_A2.ServerType = T_MeterValue_EthernetServer::C_SrvType_ASKUE_2;
    Srv_Base.ServerType = T_MeterValue_EthernetServer::C_SrvType_Base;
    Srv_Techno.ServerType = T_MeterValue_EthernetServer::C_SrvType_Techno;

    AddField(L"Режим работы", &EthernetMode);
    // The TCP/UDP parts are registered one by one while the setup itself is not a field. The IPv4
    // and IPv6 setups are registered both whole and by parts.
    AddField(L"Порт", &TCPUDPSettings.Port);
    AddField(L"Объект IP адреса", &TCPUDPSettings.ObisIP);
    AddField(L"Максимальный размер сегмента", &TCPUDPSettings.MSS);
    AddField(L"Максимальное количество подключений", &TCPUDPSettings.MaxConn);
    AddField(L"Таймаут неактивности", &TCPUDPSettings.IATimeOut);
    AddField(L"Настройки IP4", &IP4_Settings);
    AddField(L"Настройки PPP", &IP4_Settings.PPP_Settings);
    AddField(L"Адрес IP4", &IP4_Settings.Address);
    AddField(L"Multicast IP адреса", &IP4_Settings.MulticastIP);
    AddField(L"Маска подсети", &IP4_Settings.SubNetMask);
    AddField(L"Адрес шлюза", &IP4_Settings.GatewayIP);
    AddField(L"Использовать DHCP", &IP4_Settings.DHCP_Use);
    AddField(L"Адрес первичного DNS", &IP4_Settings.DNS_Primary);
    AddField(L"Адрес вторичного DNS", &IP4_Settings.DNS_Secondary);
    AddField(L"Настройки IP6", &IP6_Settings);
    AddField(L"IP6: DL_Reference", &IP6_Settings.DL_Reference);
    AddField(L"IP6: Режим получения адреса", &IP6_Settings.AddrCfgMode);
    AddField(L"IP6: Адреса Multicast", &IP6_Settings.MulticastAddr);
    AddField(L"IP6: Адреса Unicast", &IP6_Settings.UnicastAddr);
    AddField(L"IP6: Адреса шлюзов", &IP6_Settings.GatesAddr);
    AddField(L"IP6: Первичный DNS", &IP6_Settings.DNS_Primary);
    AddField(L"IP6: Вторичный DNS", &IP6_Settings.DNS_Secondary);
    AddField(L"IP6: Класс трафика", &IP6_Settings.TrafficClass);
    AddField(L"IP6: Настройки NDP", &IP6_Settings.NDP_Setup);
    AddField(L"MAC адрес устройства", &MacAddress);
    AddField(L"Сервер АСКУЭ-1", &Srv_A1);
    AddField(L"Сервер АСКУЭ-2", &Srv_A2);
    AddField(L"Базовый сервер", &Srv_Base);
    AddField(L"Технологический сервер", &Srv_Techno);
}

bool T_ScriptCmd_Ethernet_Get::VM_Assign(const T_ScriptCmdBase& pSrc)
{
    const auto* src = SourceAs<T_ScriptCmd_Ethernet_Get>(pSrc);
    // A null source fails before anything is changed.
    if (src == nullptr)
        return false;
    // The setup as a whole is no field, but the engine names it and the pages keep it.
    TCPUDPSettings = src->TCPUDPSettings;
    // The TCP/UDP setup is copied before the base call, so a base failure still leaves the setup
    // taken from the source.
    if (!T_ScriptCmdBase::VM_Assign(pSrc))
        return false;

    // A reference that names none of the source's own servers is dropped: the copy must never point into
    // another command.
    const T_MeterValue_EthernetServer* const srcServers[] = {&src->Srv_A1, &src->Srv_A2, &src->Srv_Base,
                                                             &src->Srv_Techno};
    T_MeterValue_EthernetServer* const ownServers[] = {&Srv_A1, &Srv_A2, &Srv_Base, &Srv_Techno};
    std::vector<T_MeterValue_EthernetServer*> all;
    // Each source pointer is matched to the index of the same source member, and this command's
    // member at that index is taken. For example, a source list of Srv_Base then Srv_A1 becomes
    // this command's Srv_Base then Srv_A1, in the same order, and a duplicate stays a duplicate.
    for (const T_MeterValue_EthernetServer* server : src->Srv_All) {
        for (std::size_t i = 0; i < std::size(srcServers); ++i) {
            if (server == srcServers[i]) {
                all.push_back(ownServers[i]);
                break;
            }
        }
    }
    // The list is replaced only after the loop, so Srv_All is never seen half-built.
    Srv_All = std::move(all);
    return true;
}

// ---------------------------------------------------------------------------------------------------------
// Write

T_ScriptCmd_Ethernet_Set::T_ScriptCmd_Ethernet_Set() : T_ScriptCmd_Ethernet_Get(C_SCTag_Ethernet_Set)
{
    // The 17 results are registered in the order listed: mode, TCP/UDP, IPv4, MAC address, then
    // the four servers.
    for (T_ScriptCmdResult* result :
         {&Result_EthernetMode, &Result_TCPUDP_Port, &Result_TCPUDP_MSS, &Result_TCPUDP_MaxConn,
          &Result_TCPUDP_IATimeOut, &Result_TCPUDP_IPType, &Result_IP4_Address, &Result_IP4_GateWayIP,
          &Result_IP4_SubNetMask, &Result_IP4_DHCP_Use, &Result_IP4_DNS_Primary, &Result_IP4_DNS_Secondary,
          &Result_MACAddress, &Result_SrvA1, &Result_SrvA2, &Result_SrvBase, &Result_SrvTech})
        AddSetResult(result);
}

} // namespace Korvel::Elmeter
