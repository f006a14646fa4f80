#pragma once

// The meter's Ethernet adapter: operating mode, TCP/UDP setup, IPv4 and IPv6 setup, MAC address and the
// servers its client channels connect to (two metering-system servers, the base and the service server).

#include <vector>

#include "values/zr_metervalue_net.h"
#include "values/zr_metervalue_simple.h"
#include "script/zr_scmd_base.h"
#include "values/zr_scmd_result.h"

namespace Korvel::Elmeter {

// The fields are partly whole values and partly the parts inside them: the pages walk the parts.
class T_ScriptCmd_Ethernet_Get : public T_ScriptCmdBase {
public:
    T_MeterValue_SIntWithDict EthernetMode;
    T_MeterValue_TCPUDPSSetup TCPUDPSettings;
    T_MeterValue_IP4Settings IP4_Settings;
    T_MeterValue_IP6Settings IP6_Settings;
    T_MeterValue_String MacAddress;
    T_MeterValue_EthernetServer Srv_A1;
    T_MeterValue_EthernetServer Srv_A2;
    T_MeterValue_EthernetServer Srv_Base;
    T_MeterValue_EthernetServer Srv_Techno;
    // The servers the meter has, in the order A1, A2, base, service; the meter protocol fills it after a
    // read. Only ever this command's own servers, never owned.
    std::vector<T_MeterValue_EthernetServer*> Srv_All;

    T_ScriptCmd_Ethernet_Get() : T_ScriptCmd_Ethernet_Get(C_SCTag_Ethernet_Get) {}

    // The fields (and the TCP/UDP setup as a whole), then Srv_All naming this command's own servers in
    // the source's order.
    bool VM_Assign(const T_ScriptCmdBase& pSrc) override;

protected:
    explicit T_ScriptCmd_Ethernet_Get(E_ScriptCmdTag pTag);
};

class T_ScriptCmd_Ethernet_Set : public T_ScriptCmd_Ethernet_Get {
public:
    T_ScriptCmdResult Result_EthernetMode;
    T_ScriptCmdResult Result_TCPUDP_Port;
    T_ScriptCmdResult Result_TCPUDP_MSS;
    T_ScriptCmdResult Result_TCPUDP_MaxConn;
    T_ScriptCmdResult Result_TCPUDP_IATimeOut;
    // The IP reference of the TCP/UDP setup.
    T_ScriptCmdResult Result_TCPUDP_IPType;
    T_ScriptCmdResult Result_IP4_Address;
    T_ScriptCmdResult Result_IP4_GateWayIP;
    T_ScriptCmdResult Result_IP4_SubNetMask;
    T_ScriptCmdResult Result_IP4_DHCP_Use;
    T_ScriptCmdResult Result_IP4_DNS_Primary;
    T_ScriptCmdResult Result_IP4_DNS_Secondary;
    T_ScriptCmdResult Result_MACAddress;
    T_ScriptCmdResult Result_SrvA1;
    T_ScriptCmdResult Result_SrvA2;
    T_ScriptCmdResult Result_SrvBase;
    T_ScriptCmdResult Result_SrvTech;

    T_ScriptCmd_Ethernet_Set();
};

} // namespace Korvel::Elmeter
