// The communication-module commands of the SPODES handler. The script runs in the association of the module's
// own client (80 + module number), so every object is the module's; the reference data says where each lies,
// group B of a per-channel object being the channel or SIM number. The read stops at the first request that
// fails; the write records each step in its own result and goes on after a refusal.

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "protocol/zr_metpr_spodes.h"
#include "protocol/zr_metpr_spodes_xdrmake.h"
#include "script/zr_scmd_cm.h"
#include "reference/zr_supportsys.h"

namespace Korvel::Elmeter {

using Korvel::System::E_XDRTag;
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

// The module's script table: script 1 restarts the module.
const wchar_t* const C_Obis_RestartScript = L"0.0.10.254.255.255";
// Method number used on the script table; its parameter is the number of the script to run.
constexpr unsigned C_Method_Execute = 1;
// Sent as a long-unsigned parameter of the execute method when the command asks for a restart.
constexpr uint16_t C_Script_Restart = 1;
// Module firmware whose preferred network is fixed by the hardware.
const wchar_t* const C_FixedNetFirmware = L"Q7105";
// Sizes every per-SIM array here; a SIM's index, 0 or 1, is what goes to the reference lookup as
// its channel.
constexpr unsigned C_SimCount = 2;

using T_Parts = std::vector<std::pair<T_MeterValueBase*, uint8_t>>;

// Pairs each auto-connect field with its attribute number, 2 to 6; ReadAutoConnect walks the list
// in this order, and the write sends the same numbers.
T_Parts AutoConnectParts(T_ScriptCmd_CM_GetSettings& pCmd)
{
    return {{&pCmd.AC_Mode, 2},
            {&pCmd.AC_Attempts, 3},
            {&pCmd.AC_RepetitionDelay, 4},
            {&pCmd.AC_CommWin, 5},
            {&pCmd.AC_AddrList, 6}};
}

// Attributes 2 to 6 of one TCP-UDP setup channel; the write side sends only the port (2) and the
// inactivity time-out (6).
T_Parts TCPUDPParts(T_MeterValue_TCPUDPSSetup& pSetup)
{
    return {{&pSetup.Port, 2}, {&pSetup.ObisIP, 3}, {&pSetup.MSS, 4}, {&pSetup.MaxConn, 5}, {&pSetup.IATimeOut, 6}};
}

// Attributes 2 to 8 of one SIM's extended GSM setup, with the same numbers the write uses.
T_Parts ExtGSMParts(T_MeterValue_ExtGSMSettings& pGsm)
{
    return {{&pGsm.APN_Login, 2},        {&pGsm.APN_Password, 3}, {&pGsm.PreferredNet, 4}, {&pGsm.PreferredSIM, 5},
            {&pGsm.TimeOutChangeSIM, 6}, {&pGsm.TimeOutCheck, 7}, {&pGsm.TimeOutDISC, 8}};
}

// Attributes 2 to 8 of one SIM's GSM diagnostic object, which is only read.
T_Parts GSMDiagnosticParts(T_MeterValue_GSMDiagnostic& pDiag)
{
    return {{&pDiag.Operator, 2}, {&pDiag.Status, 3},       {&pDiag.CSD_Status, 4}, {&pDiag.PDT_Status, 5},
            {&pDiag.CellInfo, 6}, {&pDiag.AdjcentCells, 7}, {&pDiag.CaptureTime, 8}};
}

// Attributes 2 to 8 of one SIM's extended GSM diagnostic object, which is only read.
T_Parts ExtGSMDiagnosticParts(T_MeterValue_ExtGSMDiagnostic& pDiag)
{
    return {{&pDiag.NetType, 2}, {&pDiag.ActiveSIM, 3}, {&pDiag.MSISDN, 4}, {&pDiag.ICCID, 5},
            {&pDiag.IMSI, 6},    {&pDiag.IMEI, 7},      {&pDiag.WareVer, 8}};
}

// Attribute 5 is not in the list, so the read skips it; of these, only the DNS servers (9 and 10)
// are written.
T_Parts IP4Parts(T_MeterValue_IP4Settings& pIP4)
{
    return {{&pIP4.PPP_Settings, 2}, {&pIP4.Address, 3},  {&pIP4.MulticastIP, 4}, {&pIP4.SubNetMask, 6},
            {&pIP4.GatewayIP, 7},    {&pIP4.DHCP_Use, 8}, {&pIP4.DNS_Primary, 9}, {&pIP4.DNS_Secondary, 10}};
}

// The push attributes the read takes, in order.
constexpr uint8_t C_PushReadAttributes[] = {3, 5, 6, 7, 11};
// The HDLC setup attributes read in one request; 7 and 8 (the time-outs) are not.
constexpr uint8_t C_HDLCReadAttributes[] = {2, 3, 4, 5, 6, 9};

// Takes the descriptor by value, so the caller's object keeps its own attribute number; only the
// copy that is returned gets pAttribute.
T_DLMS_AttrMetDescriptorWS WithAttribute(T_DLMS_AttrMetDescriptorWS pObject, uint8_t pAttribute)
{
    pObject.AttrMetNo = pAttribute;
    return pObject;
}

// Bundles the handler with the error that every read writes into; each method returns false once a
// lookup or load fails, leaving the cause in that error, and the callers chain them so the first
// false ends the whole read.
class T_ModuleReader {
public:
    T_ModuleReader(T_MetPr_Spodes& pSelf, TError& pErr) : pvSelf(pSelf), pvErr(pErr) {}

    // pChannel picks the instance of a per-channel or per-SIM object; single objects pass 0.
    bool Object(E_MeterObjectID pID, int pChannel, T_DLMS_AttrMetDescriptorWS& pObject)
    {
        return pvSelf.Informer().Get_Info_MeterObect(pvErr, pID, pObject, pChannel);
    }

    // Read when marked for reading, readable and present.
    bool Part(T_MeterValueBase& pValue, const T_DLMS_AttrMetDescriptorWS& pObject, uint8_t pAttribute)
    {
        // Sends the object's OBIS and class with the given attribute number, not the attribute
        // held in the descriptor.
        return pvSelf.LoadMeterValue(pvErr, pObject.Obis, pObject.ClassID, pAttribute, pValue, false);
    }

    bool Parts(const T_Parts& pParts, const T_DLMS_AttrMetDescriptorWS& pObject)
    {
        // Stops at the first part that fails; the parts before it keep what they read.
        for (const auto& [value, attribute] : pParts)
            if (!Part(*value, pObject, attribute))
                return false;
        return true;
    }

    // The module's identification was read when the association opened: a good value is taken from there.
    template <class TValue> bool Identification(TValue& pTarget, const TValue& pKnown, E_MeterObjectID pID, bool pNames)
    {
        // ReadMode 0 means the value was not asked for: it is left as it is and the chain goes on.
        if (pTarget.ReadMode == 0)
            return true;
        // A good value from the start information is copied with its source object, with no
        // request to the module.
        if (pKnown.IsGood()) {
            pTarget.SourceCosemObject = pKnown.SourceCosemObject;
            pTarget.SetGood(pKnown.Value);
            return true;
        }
        // Otherwise the object is looked up at instance 0 and read in full; pNames is handed on
        // unchanged.
        T_DLMS_AttrMetDescriptorWS object;
        if (!Object(pID, 0, object))
            return false;
        pTarget.SourceCosemObject = object;
        return pvSelf.LoadMeterValue(pvErr, pTarget, pNames);
    }

    // One object per SIM card (group B the SIM's index); a SIM value not present is skipped.
    template <class TValue>
    bool PerSim(E_MeterObjectID pID, const std::array<TValue*, C_SimCount>& pSims, T_Parts (*pPartsOf)(TValue&))
    {
        // s is the SIM's index and also the instance passed to the lookup, so SIM1 is instance 0
        // and SIM2 instance 1.
        for (unsigned s = 0; s < C_SimCount; ++s) {
            TValue& sim = *pSims[s];
            // A SIM that is absent or not asked for is neither looked up nor changed.
            if (!sim.AccessMode_Present || sim.ReadMode == 0)
                continue;
            T_DLMS_AttrMetDescriptorWS object;
            if (!Object(pID, static_cast<int>(s), object))
                return false;
            // The source is set before the parts are read, so it is in place even when a part
            // fails and the read stops.
            sim.SourceCosemObject = object;
            if (!Parts(pPartsOf(sim), object))
                return false;
            // The whole SIM value is marked good once every part load has returned true.
            sim.SetGood();
        }
        return true;
    }

private:
    // Both are references: the reader must not outlive the handler or the error it was built with.
    T_MetPr_Spodes& pvSelf;
    TError& pvErr;
};

// The && chain stops at the first item whose lookup or load fails; only the serial number is
// loaded with pNames true.
bool ReadIdentification(T_ModuleReader& pRead, T_ScriptCmd_CM_GetSettings& pCmd, const T_CMStartInfo& pKnown)
{
    return pRead.Identification(pCmd.Serial, pKnown.Serial, C_MeterObject_CM_Serial, true) &&
           pRead.Identification(pCmd.Model, pKnown.Model, C_MeterObject_CM_Model, false) &&
           pRead.Identification(pCmd.Ware, pKnown.FWVersion, C_MeterObject_CM_WareVer, false) &&
           pRead.Identification(pCmd.Manufacture, pKnown.Manufacture, C_MeterObject_CM_Manufacture, false) &&
           pRead.Identification(pCmd.MnfDate, pKnown.ManufactureDate, C_MeterObject_CM_DateMnf, false) &&
           pRead.Identification(pCmd.ProtocolVer, pKnown.ProtocolVersion, C_MeterObject_CM_ProtocolVer, false);
}

// The object is looked up even when no part is asked for, so a missing reference entry fails the
// read.
bool ReadAutoConnect(T_ModuleReader& pRead, T_ScriptCmd_CM_GetSettings& pCmd)
{
    T_DLMS_AttrMetDescriptorWS object;
    if (!pRead.Object(C_MeterObject_CM_AutoConnect, 0, object))
        return false;
    // An asked part gets its own source with its attribute number and is read; a part not asked
    // and not present becomes not supported; a part not asked but present is left untouched.
    for (const auto& [value, attribute] : AutoConnectParts(pCmd)) {
        if (value->ReadMode != 0) {
            value->SourceCosemObject = WithAttribute(object, attribute);
            if (!pRead.Part(*value, object, attribute))
                return false;
        } else if (!value->AccessMode_Present) {
            value->SetNotSup();
        }
    }
    return true;
}

// Unlike the other groups, the lookup comes before the presence check, so each channel, even one
// not present, needs a reference entry and gets its source object set.
bool ReadTCPUDP(T_ModuleReader& pRead, T_ScriptCmd_CM_GetSettings& pCmd)
{
    for (unsigned c = 0; c < T_ScriptCmd_CM_GetSettings::C_ChannelCount; ++c) {
        T_MeterValue_TCPUDPSSetup& setup = pCmd.TCPUDPSetup[c];
        T_DLMS_AttrMetDescriptorWS object;
        if (!pRead.Object(C_MeterObject_CM_TCPUDPSetup, static_cast<int>(c), object))
            return false;
        setup.SetSourceCosemObject(object);
        // An absent channel is marked not supported and the loop moves to the next one.
        if (!setup.AccessMode_Present) {
            setup.SetNotSup();
            continue;
        }
        // A present channel that is not asked for keeps its previous state.
        if (setup.ReadMode == 0)
            continue;
        if (!pRead.Parts(TCPUDPParts(setup), object))
            return false;
        setup.SetGood();
    }
    return true;
}

// The lambda captures nothing, so it converts to the plain function pointer PerSim expects; APN is
// attribute 2 and PIN attribute 3.
bool ReadGPRS(T_ModuleReader& pRead, T_ScriptCmd_CM_GetSettings& pCmd)
{
    const std::array<T_MeterValue_GPRSSettings*, C_SimCount> sims{&pCmd.GPRS_SIM1, &pCmd.GPRS_SIM2};
    return pRead.PerSim<T_MeterValue_GPRSSettings>(C_MeterObject_CM_GPRSSetup, sims,
                                                   [](T_MeterValue_GPRSSettings& pSim) {
                                                       return T_Parts{{&pSim.APN, 2}, {&pSim.PIN, 3}};
                                                   });
}

bool ReadIP4(T_ModuleReader& pRead, T_ScriptCmd_CM_GetSettings& pCmd)
{
    for (unsigned c = 0; c < T_ScriptCmd_CM_GetSettings::C_ChannelCount; ++c) {
        T_MeterValue_IP4Settings& ip4 = pCmd.IP4Settings[c];
        // The checks come before the lookup, so a channel that is skipped needs no reference
        // entry.
        if (!ip4.AccessMode_Present || ip4.ReadMode == 0)
            continue;
        T_DLMS_AttrMetDescriptorWS object;
        if (!pRead.Object(C_MeterObject_CM_IP4Settings, static_cast<int>(c), object))
            return false;
        ip4.SetSourceCosemObject(object);
        if (!pRead.Parts(IP4Parts(ip4), object))
            return false;
        ip4.SetGood();
    }
    return true;
}

// Each answer goes into the channel value itself, which takes it by its attribute number.
bool ReadPush(T_ModuleReader& pRead, T_ScriptCmd_CM_GetSettings& pCmd)
{
    for (unsigned c = 0; c < T_ScriptCmd_CM_GetSettings::C_ChannelCount; ++c) {
        T_MeterValue_PushSettings& push = pCmd.PushSettings[c];
        // IsReadNeeded decides for the channel as a whole; a channel that is not needed keeps its
        // earlier content.
        if (!push.IsReadNeeded())
            continue;
        T_DLMS_AttrMetDescriptorWS object;
        if (!pRead.Object(C_MeterObject_CM_PushSettings, static_cast<int>(c), object))
            return false;
        // Cleared before the five loads, so nothing from an earlier read remains in the channel.
        push.Clear();
        for (uint8_t attribute : C_PushReadAttributes)
            if (!pRead.Part(push, object, attribute))
                return false;
        // A refused attribute has made the channel bad; the others are in it as read.
        if (!push.IsBad())
            push.SetGood();
        // The source is set after the loads and keeps the attribute number the lookup gave.
        push.SourceCosemObject = object;
    }
    return true;
}

} // namespace

// ================= read =================

bool T_MetPr_Spodes::ExecCMD_CM_Get(TError& pErr, T_ScriptCmd_CM_GetSettings* pCmd)
{
    // Check_CM must pass before the module number in the connection parameters is used below.
    if (!Check_CM(pErr))
        return false;
    T_CMStartInfo known;
    // The start information, read when the association opened, serves the identification values
    // and the firmware test that follows.
    if (!Informer().Get_ModemStartInfo(pErr, static_cast<unsigned>(CurConnectParams->CM_Number), known))
        return false;
    for (T_MeterValue_ExtGSMSettings* gsm : {&pCmd->ExtGSM_SIM1, &pCmd->ExtGSM_SIM2}) {
        // For both SIMs, the preferred network turns read-only when the module firmware text
        // contains C_FixedNetFirmware anywhere, and read-write otherwise; this is set before any
        // read.
        if (known.FWVersion.Value.find(C_FixedNetFirmware) != UnicodeString::npos)
            gsm->PreferredNet.SetAccessMode_RO();
        else
            gsm->PreferredNet.SetAccessMode_RW();
    }

    // The reader writes into pErr, so any failure in the chain below comes back to the caller in
    // it.
    T_ModuleReader read(*this, pErr);
    const std::array<T_MeterValue_ExtGSMSettings*, C_SimCount> extGsm{&pCmd->ExtGSM_SIM1, &pCmd->ExtGSM_SIM2};
    const std::array<T_MeterValue_GSMDiagnostic*, C_SimCount> diag{&pCmd->GSMDiagnostic_SIM1,
                                                                   &pCmd->GSMDiagnostic_SIM2};
    const std::array<T_MeterValue_ExtGSMDiagnostic*, C_SimCount> extDiag{&pCmd->ExtGSMDiagnostic_SIM1,
                                                                         &pCmd->ExtGSMDiagnostic_SIM2};
    // Groups are read in this order; at the first group that returns false the rest are skipped
    // and keep their earlier state, and the command fails.
    if (!ReadIdentification(read, *pCmd, known) || !ReadAutoConnect(read, *pCmd) || !ReadTCPUDP(read, *pCmd) ||
        !ReadGPRS(read, *pCmd) || !read.PerSim(C_MeterObject_CM_ExtGSMSetup, extGsm, &ExtGSMParts) ||
        !read.PerSim(C_MeterObject_CM_GSMDiagnostic, diag, &GSMDiagnosticParts) ||
        !read.PerSim(C_MeterObject_CM_ExtGSMDiagnostic, extDiag, &ExtGSMDiagnosticParts) || !ReadIP4(read, *pCmd) ||
        !ReadPush(read, *pCmd))
        return false;

    T_MeterValue_HDLCSetup& hdlc = pCmd->HDLCSettings;
    // HDLC is the last group, so when it is not needed the read is complete.
    if (!hdlc.IsReadNeeded())
        return true;
    T_DLMS_AttrMetDescriptorWS object;
    if (!read.Object(C_MeterObject_CM_HDLCSettings, 0, object))
        return false;
    hdlc.SourceCosemObject = object;
    std::vector<T_DLMS_AttrMetDescriptorWS> objects;
    // Six descriptors, one per attribute in C_HDLCReadAttributes; they are matched to fields
    // purely by index.
    for (uint8_t attribute : C_HDLCReadAttributes)
        objects.push_back(WithAttribute(object, attribute));
    std::vector<T_DLMS_DataResult> results;
    // A single with-list request; if it fails, the command fails with nothing parsed.
    if (!GetRequestWithList(pErr, objects, results))
        return false;
    // With six results guaranteed here, the loop below cannot run past the fields array.
    if (results.size() != objects.size())
        return SetError_ParseWithListQnt(pErr);
    // Must stay in step with C_HDLCReadAttributes: 2 speed, 3 and 4 window sizes, 5 and 6
    // information field sizes, 9 device address.
    T_MeterValue_UInt* const fields[] = {&hdlc.SerialSpeed,
                                         &hdlc.WinSize_Transmit,
                                         &hdlc.WinSize_Receive,
                                         &hdlc.MaxInfoFieldSize_Transmit,
                                         &hdlc.MaxInfoFieldSize_Receive,
                                         &hdlc.DeviceAddress};
    unsigned parsed = 0;
    for (std::size_t i = 0; i < results.size(); ++i) {
        // Emptied first, so a field the parse does not fill is not counted as good from an earlier
        // read.
        fields[i]->SetEmpty();
        TError parseErr;
        // The parse error is dropped: the composite places the result by attribute number, and
        // success is judged only by the field's state.
        hdlc.ParseFromResult(parseErr, results[i], objects[i].AttrMetNo);
        if (fields[i]->IsGood())
            ++parsed;
    }
    // Only when all six fail does the command fail; with even one of six good the read goes on.
    if (parsed == 0) {
        pErr.Set_Parse(L"Не удалось разобрать ни одного атрибута класса HDLC Setup", L"");
        return false;
    }
    // The composite is marked good even when some of its fields are not.
    hdlc.SetGood();
    return true;
}

// ================= write =================

void T_MetPr_Spodes::CM_WriteStep(TError& pErr, bool& pRunning, const UnicodeString& pCaption,
                                  const T_MeterValueBase& pValue, const T_DLMS_AttrMetDescriptorWS& pObject,
                                  uint8_t pAttribute, const T_MakeXDR& pMake, T_ScriptCmdResult& pResult)
{
    // Logged before the checks, so steps skipped after a stop or not asked still show in the log.
    LogMes_WriteValueNeeded(pCaption, pValue);
    // A skipped step leaves its result untouched.
    if (!pRunning || !pValue.IsWriteNeeded())
        return;
    TXDR_Variant value;
    // The request goes out only when the maker succeeds; either failure leaves its cause in pErr,
    // which the result then records.
    const bool sent = pMake(pErr, value) && SetRequest(pErr, WithAttribute(pObject, pAttribute), *value.Cur, nullptr);
    pResult.Set(sent, pErr);
    // When ClearErrIfPossible returns false, running becomes false and every later step of the
    // command is only logged.
    pRunning = ClearErrIfPossible(pErr);
}

namespace {

// Captures the number by value, so the maker does not depend on the source field staying alive.
T_MetPr_Spodes::T_MakeXDR Unsigned(uint64_t pValue, E_XDRTag pTag)
{
    return
        [pValue, pTag](TError& pErr, TXDR_Variant& pResult) { return XDR_MakeUnsigned(pErr, pValue, pTag, pResult); };
}

// Same maker as Unsigned, but takes the signed values that the enum and mode fields hold.
T_MetPr_Spodes::T_MakeXDR SignedAsUnsigned(int64_t pValue, E_XDRTag pTag)
{
    return
        [pValue, pTag](TError& pErr, TXDR_Variant& pResult) { return XDR_MakeUnsigned(pErr, pValue, pTag, pResult); };
}

// Captures the text by reference, so it must outlive the maker; each caller here passes the maker
// straight to a write.
T_MetPr_Spodes::T_MakeXDR OctetStringOf(const T_MeterValue_String& pText)
{
    return [&pText](TError& pErr, TXDR_Variant& pResult) {
        return pText.SetXDROctetStringA(pErr, *XDR_Hold<TXDR_OctetString>(pResult));
    };
}

// A pair of 12-byte date-times per window.
void AddWindow(TXDR_Array& pArray, Korvel::System::TDateTime pStart, Korvel::System::TDateTime pEnd)
{
    // The structure is created inside the array, which holds it; the pointer is only used to fill
    // it.
    auto* window = static_cast<TXDR_Structure*>(pArray.AddItem(ZRC_XDRT_Structure));
    window->AddItemValue_OSAsDateTime(pStart);
    window->AddItemValue_OSAsDateTime(pEnd);
}

// Result slots for one SIM's seven extended GSM writes, in attribute order 2 to 8.
struct S_SimResults {
    T_ScriptCmdResult* APNLogin;
    T_ScriptCmdResult* APNPassword;
    T_ScriptCmdResult* PrefNet;
    T_ScriptCmdResult* PrefSim;
    T_ScriptCmdResult* TOChangeSim;
    T_ScriptCmdResult* TOCheck;
    T_ScriptCmdResult* TODisc;
};

} // namespace

// Writes the asked attributes of one push channel; returns false only when the lookup fails or a
// step's error cannot be cleared, which stops the remaining channels.
bool T_MetPr_Spodes::CM_WritePush(TError& pErr, T_ScriptCmd_CM_SetSettings& pCmd, unsigned pChannel)
{
    const unsigned c = pChannel;
    const T_MeterValue_PushSettings& push = pCmd.PushSettings[c];
    LogMes(L"PushSettings " + std::to_wstring(c));
    // A channel not present or not to be written returns true without a lookup, so the walk goes
    // on.
    if (!push.AccessMode_Present || push.WriteMode == 0)
        return true;
    T_DLMS_AttrMetDescriptorWS object;
    if (!Informer().Get_Info_MeterObect(pErr, C_MeterObject_CM_PushSettings, object, static_cast<int>(c)))
        return false;

    // Builds the destination as a structure of service type (enum), address (octet string) and
    // message type (enum), in that order.
    const T_MakeXDR destination = [&push](TError& pE, TXDR_Variant& pResult) {
        T_MeterValue_String address;
        address.Value = push.Destination.Dest;
        address.IsHex = push.Destination.IsHex;
        TXDR_Variant service;
        TXDR_Variant bytes;
        TXDR_Variant type;
        // Each part is built in its own variant first, so a failure returns before pResult is
        // touched.
        if (!XDR_MakeUnsigned(pE, static_cast<int64_t>(push.Destination.TrnServiceType), ZRC_XDRT_Enum, service) ||
            !address.SetXDROctetStringA(pE, *XDR_Hold<TXDR_OctetString>(bytes)) ||
            !XDR_MakeUnsigned(pE, static_cast<int64_t>(push.Destination.MessageType), ZRC_XDRT_Enum, type))
            return false;
        auto* st = XDR_Hold<TXDR_Structure>(pResult);
        // The built items move into the structure, leaving the three temporaries empty.
        st->Items.push_back(std::move(service.Cur));
        st->Items.push_back(std::move(bytes.Cur));
        st->Items.push_back(std::move(type.Cur));
        return true;
    };
    // An empty window list is sent as an empty array.
    const T_MakeXDR windows = [&push](TError&, TXDR_Variant& pResult) {
        auto* array = XDR_Hold<TXDR_Array>(pResult);
        for (const auto& window : push.CommWindows)
            AddWindow(*array, window.StartTime, window.EndTime);
        return true;
    };
    // The three delay values go as long-unsigned in the order minimum, exponent, maximum.
    const T_MakeXDR delay = [&push](TError&, TXDR_Variant& pResult) {
        auto* st = XDR_Hold<TXDR_Structure>(pResult);
        st->AddItemValue_UInt16(push.RepetitionDelay.Delay_Min);
        st->AddItemValue_UInt16(push.RepetitionDelay.Delay_Exp);
        st->AddItemValue_UInt16(push.RepetitionDelay.Delay_Max);
        return true;
    };
    struct S_Item {
        // A per-channel write mode: only a value above zero asks for the attribute.
        int32_t Asked;
        uint8_t Attribute;
        T_MakeXDR Make;
        T_ScriptCmdResult& Result;
    };
    // Send order: attributes 3, 4, 5, 6, 7 and 11, each with its own result slot.
    const S_Item items[] = {
        {pCmd.WriteMode_PushSetting_Dest[c], 3, destination, pCmd.Result_Push_03_Dest[c]},
        {pCmd.WriteMode_PushSetting_CommWin[c], 4, windows, pCmd.Result_Push_04_CommWin[c]},
        {pCmd.WriteMode_PushSetting_RandInt[c], 5, Unsigned(push.StartRandom, ZRC_XDRT_UInt16),
         pCmd.Result_Push_05_RandInt[c]},
        {pCmd.WriteMode_PushSetting_RepQnt[c], 6, Unsigned(push.NumberRetries, ZRC_XDRT_UInt8),
         pCmd.Result_Push_06_RepQnt[c]},
        {pCmd.WriteMode_PushSetting_RepDel[c], 7, delay, pCmd.Result_Push_07_RepDel[c]},
        {pCmd.WriteMode_PushSetting_Method[c], 11,
         SignedAsUnsigned(static_cast<int64_t>(push.PushOperationMethod), ZRC_XDRT_Enum),
         pCmd.Result_Push_11_Method[c]},
    };
    for (const S_Item& item : items) {
        if (item.Asked <= 0)
            continue;
        TXDR_Variant value;
        const bool sent = item.Make(pErr, value) &&
                          SetRequest(pErr, WithAttribute(object, item.Attribute), *value.Cur, nullptr);
        item.Result.Set(sent, pErr);
        // Only the destination write is logged with its outcome, naming the object's OBIS.
        if (item.Attribute == 3)
            LogRes(L"Запись адресата назначения PUSH " + object.Obis.GetAsDecString(), sent, pErr);
        // An error that cannot be cleared ends this channel and reports false to the caller.
        if (!ClearErrIfPossible(pErr))
            return false;
    }
    return true;
}

bool T_MetPr_Spodes::ExecCMD_CM_Set(TError& pErr, T_ScriptCmd_CM_SetSettings* pCmd)
{
    T_ScriptCmd_CM_SetSettings& cmd = *pCmd;
    // Shared by every step: once false, no later lookup, write or restart is made.
    bool running = true;
    // Makes no lookup once running is false, and a lookup that fails sets running false, so both
    // end the rest of the command.
    auto object = [&](E_MeterObjectID pID, int pChannel, T_DLMS_AttrMetDescriptorWS& pObject) {
        running = running && Informer().Get_Info_MeterObect(pErr, pID, pObject, pChannel);
        return running;
    };

    T_DLMS_AttrMetDescriptorWS serial;
    T_DLMS_AttrMetDescriptorWS date;
    // Both objects are looked up before either write, so a missing date object also skips the
    // serial write.
    if (object(C_MeterObject_CM_Serial, 0, serial) && object(C_MeterObject_CM_DateMnf, 0, date)) {
        CM_WriteStep(
            pErr, running, L"Serial", cmd.Serial, serial, 2,
            [&cmd](TError& pE, TXDR_Variant& pResult) {
                std::string text;
                // A serial that cannot be converted to ASCII bytes fails only this step; the
                // message goes to pE and into the serial's result.
                if (!XDR_AsciiBytes(pE, cmd.Serial.Value, text))
                    return false;
                XDR_Hold<Korvel::System::TXDR_VisibleString>(pResult)->SetValue(text);
                return true;
            },
            cmd.Result_Serial);
        CM_WriteStep(
            pErr, running, L"MnfDate", cmd.MnfDate, date, 2,
            [&cmd](TError&, TXDR_Variant& pResult) {
                // The date value is copied into a date element.
                XDR_Hold<Korvel::System::TXDR_Date>(pResult)->Value = cmd.MnfDate.Value;
                return true;
            },
            cmd.Result_MnfDate);
    }

    T_DLMS_AttrMetDescriptorWS ac;
    if (object(C_MeterObject_CM_AutoConnect, 0, ac)) {
        // The same attribute numbers, 2 to 6, that the read uses.
        CM_WriteStep(pErr, running, L"AC_Mode", cmd.AC_Mode, ac, 2, SignedAsUnsigned(cmd.AC_Mode.Value, ZRC_XDRT_Enum),
                     cmd.Result_AC_Mode);
        CM_WriteStep(pErr, running, L"AC_Attempts", cmd.AC_Attempts, ac, 3,
                     Unsigned(cmd.AC_Attempts.Value, ZRC_XDRT_UInt8), cmd.Result_AC_Attempts);
        CM_WriteStep(pErr, running, L"AC_RepetitionDelay", cmd.AC_RepetitionDelay, ac, 4,
                     Unsigned(cmd.AC_RepetitionDelay.Value, ZRC_XDRT_UInt16), cmd.Result_AC_RepetitionDelay);
        CM_WriteStep(
            pErr, running, L"AC_CommWin", cmd.AC_CommWin, ac, 5,
            [&cmd](TError&, TXDR_Variant& pResult) {
                auto* array = XDR_Hold<TXDR_Array>(pResult);
                // One start and end pair per window; an empty list sends an empty array.
                for (const auto& window : cmd.AC_CommWin.Value)
                    AddWindow(*array, window.Start, window.End);
                return true;
            },
            cmd.Result_AC_CommWin);
        CM_WriteStep(
            pErr, running, L"AC_AddrList", cmd.AC_AddrList, ac, 6,
            [&cmd](TError& pE, TXDR_Variant& pResult) {
                auto* array = XDR_Hold<TXDR_Array>(pResult);
                // The first address that cannot be converted stops the array, and nothing is sent
                // for this step.
                for (const T_MeterValue_String& address : cmd.AC_AddrList.Value) {
                    TXDR_OctetString bytes;
                    if (!address.SetXDROctetStringA(pE, bytes))
                        return false;
                    array->Items.push_back(bytes.Clone());
                }
                return true;
            },
            cmd.Result_AC_AddrList);
    }

    for (unsigned c = 0; running && c < T_ScriptCmd_CM_GetSettings::C_ChannelCount; ++c) {
        T_MeterValue_TCPUDPSSetup& setup = cmd.TCPUDPSetup[c];
        T_DLMS_AttrMetDescriptorWS tcp;
        // running is already false here, so the break only leaves the loop early.
        if (!object(C_MeterObject_CM_TCPUDPSetup, static_cast<int>(c), tcp))
            break;
        // The source is set even for an absent channel, which is then skipped.
        setup.SetSourceCosemObject(tcp);
        if (!setup.AccessMode_Present)
            continue;
        CM_WriteStep(pErr, running, L"Port", setup.Port, tcp, 2, Unsigned(setup.Port.Value, ZRC_XDRT_UInt16),
                     cmd.Result_TCPUDP_Port[c]);
        CM_WriteStep(pErr, running, L"IATimeOut", setup.IATimeOut, tcp, 6,
                     Unsigned(setup.IATimeOut.Value, ZRC_XDRT_UInt16), cmd.Result_TCPUDP_IATimeOut[c]);
    }

    const std::array<T_MeterValue_GPRSSettings*, C_SimCount> gprs{&cmd.GPRS_SIM1, &cmd.GPRS_SIM2};
    const std::array<std::pair<T_ScriptCmdResult*, T_ScriptCmdResult*>, C_SimCount> gprsResults{
        {{&cmd.Result_GPRS_SIM1_APN, &cmd.Result_GPRS_SIM1_PIN},
         {&cmd.Result_GPRS_SIM2_APN, &cmd.Result_GPRS_SIM2_PIN}}};
    for (unsigned s = 0; running && s < C_SimCount; ++s) {
        const T_MeterValue_GPRSSettings& sim = *gprs[s];
        T_DLMS_AttrMetDescriptorWS setup;
        // An absent SIM is not looked up; a failed lookup sets running false, and the loop
        // condition then ends the loop.
        if (!sim.AccessMode_Present || !object(C_MeterObject_CM_GPRSSetup, static_cast<int>(s), setup))
            continue;
        CM_WriteStep(pErr, running, L"APN", sim.APN, setup, 2, OctetStringOf(sim.APN), *gprsResults[s].first);
        CM_WriteStep(pErr, running, L"PIN", sim.PIN, setup, 3, Unsigned(sim.PIN.Value, ZRC_XDRT_UInt16),
                     *gprsResults[s].second);
    }

    const std::array<T_MeterValue_ExtGSMSettings*, C_SimCount> gsm{&cmd.ExtGSM_SIM1, &cmd.ExtGSM_SIM2};
    // One row of result slots per SIM, indexed like gsm.
    const S_SimResults gsmResults[C_SimCount] = {
        {&cmd.Result_EGSM_SIM1_APNLogin, &cmd.Result_EGSM_SIM1_APNPassword, &cmd.Result_EGSM_SIM1_PrefNet,
         &cmd.Result_EGSM_SIM1_PrefSim, &cmd.Result_EGSM_SIM1_TOChangeSim, &cmd.Result_EGSM_SIM1_TOCheck,
         &cmd.Result_EGSM_SIM1_TODisc},
        {&cmd.Result_EGSM_SIM2_APNLogin, &cmd.Result_EGSM_SIM2_APNPassword, &cmd.Result_EGSM_SIM2_PrefNet,
         &cmd.Result_EGSM_SIM2_PrefSim, &cmd.Result_EGSM_SIM2_TOChangeSim, &cmd.Result_EGSM_SIM2_TOCheck,
         &cmd.Result_EGSM_SIM2_TODisc}};
    for (unsigned s = 0; running && s < C_SimCount; ++s) {
        const T_MeterValue_ExtGSMSettings& sim = *gsm[s];
        const S_SimResults& results = gsmResults[s];
        T_DLMS_AttrMetDescriptorWS setup;
        if (!sim.AccessMode_Present || !object(C_MeterObject_CM_ExtGSMSetup, static_cast<int>(s), setup))
            continue;
        CM_WriteStep(pErr, running, L"APN_Login", sim.APN_Login, setup, 2, OctetStringOf(sim.APN_Login),
                     *results.APNLogin);
        CM_WriteStep(pErr, running, L"APN_Password", sim.APN_Password, setup, 3, OctetStringOf(sim.APN_Password),
                     *results.APNPassword);
        CM_WriteStep(pErr, running, L"PreferredNet", sim.PreferredNet, setup, 4,
                     SignedAsUnsigned(sim.PreferredNet.Value, ZRC_XDRT_Enum), *results.PrefNet);
        CM_WriteStep(pErr, running, L"PreferredSIM", sim.PreferredSIM, setup, 5,
                     Unsigned(sim.PreferredSIM.Value, ZRC_XDRT_UInt8), *results.PrefSim);
        CM_WriteStep(pErr, running, L"TimeOutChangeSIM", sim.TimeOutChangeSIM, setup, 6,
                     Unsigned(sim.TimeOutChangeSIM.Value, ZRC_XDRT_UInt16), *results.TOChangeSim);
        CM_WriteStep(pErr, running, L"TimeOutCheck", sim.TimeOutCheck, setup, 7,
                     Unsigned(sim.TimeOutCheck.Value, ZRC_XDRT_UInt16), *results.TOCheck);
        CM_WriteStep(pErr, running, L"TimeOutDISC", sim.TimeOutDISC, setup, 8,
                     Unsigned(sim.TimeOutDISC.Value, ZRC_XDRT_UInt16), *results.TODisc);
    }

    // Only the DNS servers are written, as double-long-unsigned attributes 9 and 10.
    for (unsigned c = 0; running && c < T_ScriptCmd_CM_GetSettings::C_ChannelCount; ++c) {
        const T_MeterValue_IP4Settings& ip4 = cmd.IP4Settings[c];
        T_DLMS_AttrMetDescriptorWS setup;
        if (!ip4.AccessMode_Present || !object(C_MeterObject_CM_IP4Settings, static_cast<int>(c), setup))
            continue;
        CM_WriteStep(pErr, running, L"DNS_Primary", ip4.DNS_Primary, setup, 9,
                     Unsigned(ip4.DNS_Primary.Value, ZRC_XDRT_UInt32), cmd.Result_IP4_DNS1[c]);
        CM_WriteStep(pErr, running, L"DNS_Secondary", ip4.DNS_Secondary, setup, 10,
                     Unsigned(ip4.DNS_Secondary.Value, ZRC_XDRT_UInt32), cmd.Result_IP4_DNS2[c]);
    }

    // Only the communication speed of the module's port is ever written.
    LogMes_WriteValueNeeded(L"HDLCSettings", cmd.HDLCSettings);
    T_DLMS_AttrMetDescriptorWS hdlc;
    // The object is looked up only when the HDLC group is to be written; the speed goes as an enum
    // into attribute 2.
    if (running && cmd.HDLCSettings.IsWriteNeeded() && object(C_MeterObject_CM_HDLCSettings, 0, hdlc))
        CM_WriteStep(pErr, running, L"HDLCSettings.SerialSpeed", cmd.HDLCSettings.SerialSpeed, hdlc, 2,
                     Unsigned(cmd.HDLCSettings.SerialSpeed.Value, ZRC_XDRT_Enum), cmd.Result_HDLC_Speed);

    // Channels are written in order; the first that returns false stops the later channels and the
    // restart.
    for (unsigned c = 0; running && c < T_ScriptCmd_CM_GetSettings::C_ChannelCount; ++c)
        running = CM_WritePush(pErr, cmd, c);

    // The restart is sent only when nothing before has stopped the command, so it comes after all
    // the writes.
    if (running && cmd.RestartCmd) {
        TXDR_Variant script;
        TXDR_Variant answer;
        const bool restarted = XDR_MakeUnsigned(pErr, uint64_t{C_Script_Restart}, ZRC_XDRT_UInt16, script) &&
                               ActionRequest(pErr, TObis(C_Obis_RestartScript), C_ICID_ScriptTable, C_Method_Execute,
                                             script, answer);
        cmd.Result_Restart.Set(restarted, pErr);
        // A restart error that can be cleared stays in Result_Restart, and the command still
        // returns true.
        running = ClearErrIfPossible(pErr);
    }
    // False only when a lookup failed or some step left an error that could not be cleared.
    return running;
}

} // namespace Korvel::Elmeter
