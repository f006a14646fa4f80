// The Ethernet commands of the SPODES handler: the adapter's operating mode, its TCP-UDP setup (class 41), its
// IPv4 setup (class 42), its MAC address (class 43) and the four servers its client channels reach, each with a
// regular and a reserve channel. Which objects a model has comes from the reference data's description of its
// interfaces. The IPv6 setup is never read or written here: it only names what the TCP-UDP setup may refer to.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "protocol/zr_metpr_spodes.h"
#include "protocol/zr_metpr_spodes_xdrmake.h"
#include "script/zr_scmd_ethernet.h"
#include "reference/zr_supportsys.h"

namespace Korvel::Elmeter {

using Korvel::System::TError;
using Korvel::System::TXDR_Array;
using Korvel::System::TXDR_OctetString;
using Korvel::System::TXDR_Structure;
using Korvel::System::TXDR_Variant;
using Korvel::System::UnicodeString;
using Korvel::System::ZRC_XDRT_Enum;
using Korvel::System::ZRC_XDRT_Structure;
using Korvel::System::ZRC_XDRT_UInt16;
using Korvel::System::ZRC_XDRT_UInt32;
using Korvel::System::ZRC_XDRT_UInt8;

namespace {

// The meter takes the MAC address as the 12 characters of its hexadecimal text, one byte each, not as the six
// bytes they spell: that is what the adapter's own configuration tool writes and what it reads back.
constexpr std::size_t C_MacTextLength = 12;

void SetNames(TSupportSys& pInformer, T_MeterValueBase& pValue)
{
    pValue.ObjectName_Full = pInformer.GetObisName_Full(pValue.SourceCosemObject.Obis);
    pValue.ObjectName_Short = pInformer.GetObisName_Short(pValue.SourceCosemObject.Obis);
}

void SetLimits(T_MeterValue_UInt& pValue, uint64_t pMin, uint64_t pMax, uint64_t pDef)
{
    pValue.MinValue = pMin;
    pValue.MaxValue = pMax;
    pValue.DefValue = pDef;
}

std::vector<T_MeterValueBase*> ReadOrder(T_ScriptCmd_Ethernet_Get& pCmd)
{
    T_MeterValue_TCPUDPSSetup& tcp = pCmd.TCPUDPSettings;
    T_MeterValue_IP4Settings& ip4 = pCmd.IP4_Settings;
    return {&pCmd.EthernetMode, &tcp.Port,         &tcp.ObisIP,      &tcp.MSS,           &tcp.MaxConn,
            &tcp.IATimeOut,     &ip4.PPP_Settings, &ip4.Address,     &ip4.MulticastIP,   &ip4.SubNetMask,
            &ip4.GatewayIP,     &ip4.DHCP_Use,     &ip4.DNS_Primary, &ip4.DNS_Secondary, &pCmd.MacAddress};
}

std::vector<T_MeterValue_EthernetServer*> Servers(T_ScriptCmd_Ethernet_Get& pCmd)
{
    return {&pCmd.Srv_A1, &pCmd.Srv_A2, &pCmd.Srv_Base, &pCmd.Srv_Techno};
}

// The text as one byte per character, refused when a character does not fit in 7 bits.
bool AddText(TError& pErr, TXDR_Structure& pTarget, const UnicodeString& pText)
{
    // Converts into a separate buffer first, so a text that fails the 7-bit check appends nothing.
    // Items already added to the structure stay, and the error is left in pErr.
    std::string bytes;
    if (!XDR_AsciiBytes(pErr, pText, bytes))
        return false;
    pTarget.AddItemValue_OSFromAnsiStr(bytes);
    return true;
}

} // namespace

// ================= the model's objects =================

bool T_MetPr_Spodes::ECMD_Ethernet_SetInfo(TError& pErr, T_ScriptCmd_Ethernet_Get* pCmd)
{
    // Shared by the read and the write commands. It fills every value's COSEM object and names
    // from the reference data before anything is sent to the meter.
    T_InterfacesInfo info;
    if (!Informer().Get_Info_Interfaces(pErr, info))
        return false;
    // An unsupported model ends the command here, before any object is read or written.
    if (!info.EthernetSupported) {
        pErr.Set_NotSupported(L"Данная модель не поддерживает Ethernet", L"");
        return false;
    }
    TSupportSys& informer = Informer();
    pCmd->EthernetMode.SourceCosemObject = info.EthernetObject_OperMode;

    T_MeterValue_TCPUDPSSetup& tcp = pCmd->TCPUDPSettings;
    // The setup as a whole takes its names from the reference data. Its five parts then get the
    // fixed names below instead.
    tcp.SetSourceCosemObject(info.EthernetObject_Main);
    SetNames(informer, tcp);
    const std::pair<T_MeterValueBase*, const wchar_t*> tcpNames[] = {{&tcp.Port, L"Порт"},
                                                                     {&tcp.ObisIP, L"Объект IP адреса"},
                                                                     {&tcp.MSS, L"Максимальный размер сегмента"},
                                                                     {&tcp.MaxConn, L"Максимальное кол-во подключений"},
                                                                     {&tcp.IATimeOut, L"Таймаут неактивности"}};
    for (const auto& [part, name] : tcpNames)
        part->ObjectName_Full = name;
    // Range and default for each editable number. For example, a segment size may be 128 to 65535
    // with 576 by default, connections 1 to 8 with 8 by default, and the idle timeout 10 to 65535
    // with 180 by default.
    SetLimits(tcp.MSS, 128, 65535, 576);
    SetLimits(tcp.MaxConn, 1, 8, 8);
    SetLimits(tcp.IATimeOut, 10, 65535, 180);

    T_MeterValue_IP4Settings& ip4 = pCmd->IP4_Settings;
    ip4.SetSourceCosemObject(info.EthernetObject_IP4);
    const std::pair<T_MeterValueBase*, const wchar_t*> ip4Names[] = {{&ip4.PPP_Settings, L"Настройки PPP"},
                                                                     {&ip4.Address, L"Адрес IP4"},
                                                                     {&ip4.MulticastIP, L"Список Multicast адресов"},
                                                                     {&ip4.SubNetMask, L"Маска подсети"},
                                                                     {&ip4.GatewayIP, L"Адрес шлюза"},
                                                                     {&ip4.DHCP_Use, L"Использовать DHCP"},
                                                                     {&ip4.DNS_Primary, L"Первичный DNS"},
                                                                     {&ip4.DNS_Secondary, L"Резервный DNS"}};
    for (const auto& [part, name] : ip4Names)
        part->ObjectName_Full = name;
    // Both are read-only. The write command has no row for either of them.
    ip4.PPP_Settings.SetAccessMode_RO();
    ip4.MulticastIP.SetAccessMode_RO();

    // IPv6 gets only its object, so that its OBIS can be compared with the IP reference after
    // reading. It is not in ReadOrder, so it is never asked.
    pCmd->IP6_Settings.SetSourceCosemObject(info.EthernetObject_IP6);
    pCmd->IP6_Settings.SetAccessMode_NP();
    pCmd->MacAddress.SourceCosemObject = info.EthernetObject_MAC;

    const std::pair<T_MeterValue_EthernetServer*, const T_DLMS_AttrMetDescriptorWS*> servers[] = {
        {&pCmd->Srv_A1, &info.EthernetObject_Server1},
        {&pCmd->Srv_A2, &info.EthernetObject_Server2},
        {&pCmd->Srv_Base, &info.EthernetObject_ServerBase},
        {&pCmd->Srv_Techno, &info.EthernetObject_ServerFact}};
    for (const auto& [server, object] : servers) {
        // Each server copies its descriptor from the interface info and then takes its names by
        // that descriptor's OBIS.
        server->SourceCosemObject = *object;
        SetNames(informer, *server);
    }
    return true;
}

// ================= read =================

bool T_MetPr_Spodes::ExecCMD_Ethernet_Get(TError& pErr, T_ScriptCmd_Ethernet_Get* pCmd)
{
    // On a failed check, pErr goes into the summary before returning, so the caller still sees a
    // result.
    if (!Check_CfgOrReader(pErr, false) || !ECMD_Ethernet_SetInfo(pErr, pCmd)) {
        pCmd->SetResultSummary(false, pErr, false);
        return false;
    }
    // The IP reference tells which IP setup is in use, whatever the caller asked.
    pCmd->TCPUDPSettings.ObisIP.ReadMode = 1;

    // A failed object shows in the summary and the later objects are still asked; only a cancel stops the
    // reading, and it ends the script as a cancel must.
    TError readErr;
    // Records whether any object failed, so the summary can report it. The reading goes on
    // regardless.
    bool readOk = true;
    // Returns false only on a cancel. In that case the read error is copied into pErr so the
    // script ends with it; any other failure just clears readOk.
    auto read = [&](T_MeterValueBase& pValue) {
        if (LoadMeterValue(readErr, pValue, false))
            return true;
        readOk = false;
        if (!readErr.IsCancel())
            return true;
        pErr = readErr;
        return false;
    };
    for (T_MeterValueBase* value : ReadOrder(*pCmd))
        if (!read(*value))
            return false;
    // Emptied first, so running the command again does not list the same servers twice.
    pCmd->Srv_All.clear();
    for (T_MeterValue_EthernetServer* server : Servers(*pCmd))
        if (!read(*server))
            return false;
    // A second pass after all four are read. Only servers found present are listed, in the same
    // fixed order.
    for (T_MeterValue_EthernetServer* server : Servers(*pCmd))
        if (server->AccessMode_Present)
            pCmd->Srv_All.push_back(server);

    // The setup whose OBIS equals the reference just read is marked good; this is how IPv6, which
    // is never read, shows as the one in use. If the reference failed, neither setup is marked.
    // The write command checks the same marks to choose what the reference should point to.
    const T_MeterValue_Obis& reference = pCmd->TCPUDPSettings.ObisIP;
    if (reference.IsGood()) {
        if (reference.Value == pCmd->IP4_Settings.SourceCosemObject.Obis)
            pCmd->IP4_Settings.SetGood();
        if (reference.Value == pCmd->IP6_Settings.SourceCosemObject.Obis)
            pCmd->IP6_Settings.SetGood();
    }
    // Returns true even when objects failed, since those failures live only in the summary.
    pCmd->SetResultSummary(readOk, readErr, false);
    return true;
}

// ================= write =================

bool T_MetPr_Spodes::ECMD_EthernetSet_Server(TError& pErr, T_MeterValue_EthernetServer::S_Info& pInfo,
                                             TXDR_Structure* pTarget)
{
    // Each channel is eight items in this fixed order: name, enum, IP text, port, enum, shift
    // time, schedule and message. Both enums are narrowed to int8_t.
    if (!AddText(pErr, *pTarget, pInfo.Name))
        return false;
    pTarget->AddItemValue_Enum(static_cast<int8_t>(pInfo.H_Prot));
    if (!AddText(pErr, *pTarget, pInfo.IPAddr))
        return false;
    pTarget->AddItemValue_UInt16(pInfo.Port);
    pTarget->AddItemValue_Enum(static_cast<int8_t>(pInfo.T_Prot));
    pTarget->AddItemValue_UInt16(pInfo.ShiftTime);
    return AddText(pErr, *pTarget, pInfo.Schedule) && AddText(pErr, *pTarget, pInfo.Message);
}

bool T_MetPr_Spodes::ECMD_EthernetSet_Server(TError& pErr, T_MeterValue_EthernetServer& pServer)
{
    // Two structures, the regular channel first and then the reserve. If either fails to build,
    // nothing is sent for this server.
    TXDR_Array channels;
    for (T_MeterValue_EthernetServer::S_Info* channel : {&pServer.Regular, &pServer.Reserv})
        if (!ECMD_EthernetSet_Server(pErr, *channel,
                                     static_cast<TXDR_Structure*>(channels.AddItem(ZRC_XDRT_Structure))))
            return false;
    // The whole server, both channels, goes in a single request.
    return SetRequest(pErr, pServer.SourceCosemObject, channels, nullptr);
}

bool T_MetPr_Spodes::ExecCMD_Ethernet_Set(TError& pErr, T_ScriptCmd_Ethernet_Set* pCmd)
{
    T_ScriptCmd_Ethernet_Set& cmd = *pCmd;
    // When a check fails, running starts false and every row is skipped. The summary then shows
    // nothing asked, pErr keeps the check error, and the command returns false.
    bool running = Check_CfgOrReader(pErr, true) && ECMD_Ethernet_SetInfo(pErr, pCmd);
    unsigned asked = 0;
    unsigned succeeded = 0;
    unsigned failed = 0;
    auto count = [&](bool pOk) {
        ++asked;
        ++(pOk ? succeeded : failed);
    };
    // One row: sent while running and the value needs writing; the meter's refusal is recorded and forgotten.
    auto row = [&](const T_MeterValueBase& pValue, const T_MakeXDR& pMake, T_ScriptCmdResult& pResult) {
        // Rows not needing a write are neither sent nor counted.
        if (!running || !pValue.IsWriteNeeded())
            return;
        TXDR_Variant value;
        // The request is sent only if the value was built. Either way, the row's result takes pErr
        // as it stands.
        const bool ok = pMake(pErr, value) && SetRequest(pErr, pValue.SourceCosemObject, *value.Cur, nullptr);
        pResult.Set(ok, pErr);
        count(ok);
        // ClearErrIfPossible decides whether the next rows still run. If it gives false, every
        // later row and server is skipped and the command returns false.
        if (!ok)
            running = ClearErrIfPossible(pErr);
    };
    // The value is captured at the moment the row is set up, so the built request carries what the
    // field held then.
    auto number = [](uint64_t pValue, Korvel::System::E_XDRTag pTag) -> T_MakeXDR {
        return
            [pValue, pTag](TError& pE, TXDR_Variant& pResult) { return XDR_MakeUnsigned(pE, pValue, pTag, pResult); };
    };

    T_MeterValue_TCPUDPSSetup& tcp = cmd.TCPUDPSettings;
    T_MeterValue_IP4Settings& ip4 = cmd.IP4_Settings;
    row(
        cmd.EthernetMode,
        [&cmd](TError& pE, TXDR_Variant& pResult) {
            return XDR_MakeUnsigned(pE, cmd.EthernetMode.Value, ZRC_XDRT_Enum, pResult);
        },
        cmd.Result_EthernetMode);
    row(tcp.Port, number(tcp.Port.Value, ZRC_XDRT_UInt16), cmd.Result_TCPUDP_Port);

    if (running) {
        // With neither setup marked, no reference is written and nothing is counted.
        const bool ip4Chosen = ip4.IsGood();
        const bool ip6Chosen = cmd.IP6_Settings.IsGood();
        if (ip4Chosen && ip6Chosen) {
            // Recorded only: the rows after it still run.
            TError both;
            both.Set_InvalidData(L"Одновременная установка IPv4 и IPv6", L"");
            cmd.Result_TCPUDP_IPType.Set(false, both);
            count(false);
        } else if (ip4Chosen || ip6Chosen) {
            const TObis chosen = (ip4Chosen ? ip4.SourceCosemObject : cmd.IP6_Settings.SourceCosemObject).Obis;
            // A temporary value pairs the reference's own object with the chosen OBIS, so row
            // sends the OBIS to the TCP-UDP setup's reference attribute.
            T_MeterValue_Obis reference;
            reference.SourceCosemObject = tcp.ObisIP.SourceCosemObject;
            reference.SetGood(chosen);
            row(
                reference,
                [chosen](TError&, TXDR_Variant& pResult) {
                    // The OBIS is packed into an octet string from its integer form. The packing
                    // call's result decides whether the request is sent.
                    return XDR_Hold<TXDR_OctetString>(pResult)->DLMS_SetOBISUint64(chosen.IntVal);
                },
                cmd.Result_TCPUDP_IPType);
        }
    }

    row(tcp.MSS, number(tcp.MSS.Value, ZRC_XDRT_UInt16), cmd.Result_TCPUDP_MSS);
    row(tcp.MaxConn, number(tcp.MaxConn.Value, ZRC_XDRT_UInt8), cmd.Result_TCPUDP_MaxConn);
    row(tcp.IATimeOut, number(tcp.IATimeOut.Value, ZRC_XDRT_UInt16), cmd.Result_TCPUDP_IATimeOut);
    row(ip4.Address, number(ip4.Address.Value, ZRC_XDRT_UInt32), cmd.Result_IP4_Address);
    row(ip4.SubNetMask, number(ip4.SubNetMask.Value, ZRC_XDRT_UInt32), cmd.Result_IP4_SubNetMask);
    row(ip4.GatewayIP, number(ip4.GatewayIP.Value, ZRC_XDRT_UInt32), cmd.Result_IP4_GateWayIP);
    row(
        ip4.DHCP_Use,
        [&ip4](TError&, TXDR_Variant& pResult) {
            XDR_Hold<Korvel::System::TXDR_Bool>(pResult)->SetValue(ip4.DHCP_Use.Value);
            return true;
        },
        cmd.Result_IP4_DHCP_Use);
    row(ip4.DNS_Primary, number(ip4.DNS_Primary.Value, ZRC_XDRT_UInt32), cmd.Result_IP4_DNS_Primary);
    row(ip4.DNS_Secondary, number(ip4.DNS_Secondary.Value, ZRC_XDRT_UInt32), cmd.Result_IP4_DNS_Secondary);
    row(
        cmd.MacAddress,
        [&cmd](TError& pE, TXDR_Variant& pResult) {
            std::string text;
            // Checked before any request is built. For example, "001A2B3C4D5E" (12 characters)
            // passes, while "00:1A:2B:3C:4D:5E" (17 characters) is refused here and counted as a
            // failed row.
            if (cmd.MacAddress.Value.size() != C_MacTextLength) {
                pE.Set_InvalidData(L"MAC адрес должен быть длиной 12 символов", L"");
                return false;
            }
            if (!XDR_AsciiBytes(pE, cmd.MacAddress.Value, text))
                return false;
            XDR_Hold<TXDR_OctetString>(pResult)->Value.SetFromAsciiStr(text);
            return true;
        },
        cmd.Result_MACAddress);

    const std::pair<T_MeterValue_EthernetServer*, T_ScriptCmdResult*> servers[] = {
        {&cmd.Srv_A1, &cmd.Result_SrvA1},
        {&cmd.Srv_A2, &cmd.Result_SrvA2},
        {&cmd.Srv_Base, &cmd.Result_SrvBase},
        {&cmd.Srv_Techno, &cmd.Result_SrvTech}};
    // Servers follow the same rules as rows: each is skipped unless running and needing a write,
    // and a failure may stop the rest.
    for (const auto& [server, result] : servers) {
        if (!running || !server->IsWriteNeeded())
            continue;
        const bool ok = ECMD_EthernetSet_Server(pErr, *server);
        result->Set(ok, pErr);
        count(ok);
        if (!ok)
            running = ClearErrIfPossible(pErr);
    }

    // For example, three rows sent with one refused gives 3, 2 and 1. An IPv4-plus-IPv6 conflict
    // counts as asked and failed even though nothing was sent.
    pCmd->SetResultSummary(asked, succeeded, failed);
    // Refusals that were cleared leave running true. So false means only a failed check or an
    // error that could not be cleared.
    return running;
}

} // namespace Korvel::Elmeter
