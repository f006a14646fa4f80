// The objects behind three groups of meter settings, by model: the communication interfaces, the security
// objects and the limiters.

#include <cstdint>
#include <vector>

#include "reference/zr_supportsys.h"

using namespace Korvel::System;

namespace Korvel::Elmeter {

namespace {

// SPODES version thresholds of the settings.

struct S_EthernetObject {
    // The member of T_InterfacesInfo that the row fills; Get_Info_Interfaces writes through it as
    // pResult.*object.Field, so a new row needs a matching descriptor member there.
    T_DLMS_AttrMetDescriptorWS T_InterfacesInfo::*Field;
    uint16_t ClassID;
    const wchar_t* Obis;
    uint8_t AttrNo;
};

// Written only for models D and E. Each row fills its own Field with SetObject, so a descriptor's
// access mode stays what the result held.
const S_EthernetObject C_EthernetObjects[] = {
    {&T_InterfacesInfo::EthernetObject_Main, C_ICID_TCP_UDP_Setup, L"0.3.25.0.0.255", 0},
    {&T_InterfacesInfo::EthernetObject_OperMode, C_ICID_Data, L"0.0.2.128.0.255", 2},
    {&T_InterfacesInfo::EthernetObject_IP4, C_ICID_IPv4_Setup, L"0.3.25.1.0.255", 0},
    {&T_InterfacesInfo::EthernetObject_IP6, C_ICID_IPv6_Setup, L"0.3.25.7.0.255", 0},
    {&T_InterfacesInfo::EthernetObject_MAC, C_ICID_MAC_AddressSetup, L"0.3.25.2.0.255", 2},
    {&T_InterfacesInfo::EthernetObject_ServerBase, C_ICID_Data, L"0.0.2.1.255.255", 2},
    {&T_InterfacesInfo::EthernetObject_ServerFact, C_ICID_Data, L"0.0.2.1.254.255", 2},
    {&T_InterfacesInfo::EthernetObject_Server1, C_ICID_Data, L"0.0.2.1.128.255", 2},
    {&T_InterfacesInfo::EthernetObject_Server2, C_ICID_Data, L"0.0.2.1.129.255", 2},
};

// Class, logical name and attribute; the descriptor keeps its access mode.
void SetObject(T_DLMS_AttrMetDescriptor& pTarget, TObis pObis, uint16_t pClassID, uint8_t pAttrNo)
{
    // Set takes all four parts, so the target's own AccessMode is passed back in to keep it.
    pTarget.Set(pObis, pClassID, pAttrNo, pTarget.AccessMode);
}

// The port number becomes group B of the HDLC setup name: port 2 gives 0.2.22.0.0.255. pPort
// indexes both HDLC_Supported and HDLC_Codes, so it must be within their size.
void SetHDLCPort(T_InterfacesInfo& pInfo, unsigned pPort)
{
    TObis obis(L"0.0.22.0.0.255");
    obis.Set_B(static_cast<uint8_t>(pPort));
    pInfo.HDLC_Supported[pPort] = true;
    pInfo.HDLC_Codes[pPort] = obis;
}

// Where a meter value's source lies: class 3, attribute 2, read-write.
void SetRegisterRW(T_MeterValueBase& pValue, const wchar_t* pObis)
{
    // Unlike SetObject, this overwrites the access mode with read-write; Get_Info_Limiters later
    // applies the row's own access over it.
    pValue.SourceCosemObject.Set(TObis(pObis), C_ICID_Register, 2, C_AAD_ReadWrite);
}

enum E_Access { C_NotPresent, C_ReadOnly, C_ReadWrite };

// There is no default branch, so a value outside the three cases leaves the access mode as it was.
void SetAccess(T_MeterValueBase& pValue, E_Access pAccess)
{
    switch (pAccess) {
    case C_NotPresent:
        pValue.SetAccessMode_NP();
        break;
    case C_ReadOnly:
        pValue.SetAccessMode_RO();
        break;
    case C_ReadWrite:
        pValue.SetAccessMode_RW();
        break;
    }
}

// One limiter of the model. The monitored and threshold objects count from SPODES version 3 on only where
// the row says so.
struct S_LimiterRow {
    const wchar_t* Obis;
    T_MeterValue_Limiter::E_LimiterType Type;
    double ThresoldMin;
    double ThresoldMax;
    double ThresoldDef;
    const wchar_t* Monitored;   // null: none
    const wchar_t* ThresoldFrom; // null: the limiter's own attribute 3
    bool ObjectsFromSpodes3;     // Monitored and ThresoldFrom only from version 3 on
    // Access of the threshold value, applied after any ThresoldFrom source is set.
    E_Access Thresold;
    bool ThresoldNormalFromSpodes3; // ThresoldNormal read-only from version 3 on, else not present
    // The limiter attribute that holds the duration; 0 where Duration is C_NotPresent.
    uint8_t DurationAttr;
    E_Access Duration;
};

// Short aliases so that each limiter row fits the table.
constexpr auto C_Over = T_MeterValue_Limiter::C_LimType_Over;
constexpr auto C_Under = T_MeterValue_Limiter::C_LimType_Under;
constexpr auto C_Event = T_MeterValue_Limiter::C_LimType_Event;
constexpr auto C_Energy = T_MeterValue_Limiter::C_LimType_Energy;

// The differential-current limiter; the only one that depends on the model.
const wchar_t* const C_DiffCurrentLimiter = L"0.0.17.0.4.255";

// Example, row 0.0.17.0.2.255: an over-limit with threshold 253 to 420, default 276. From SPODES 3
// on it monitors 1.0.0.6.0.255 and takes its threshold from 1.0.12.134.0.255. On an older meter
// the threshold stays the limiter's attribute 3, and ThresoldNormal is not present. Each row's
// default duration is 0.
const S_LimiterRow C_Limiters[] = {
    {L"0.0.17.0.0.255", C_Over, 0, 0, 0, nullptr, nullptr, false, C_ReadWrite, false, 6, C_ReadWrite},
    {L"0.0.17.0.1.255", C_Over, 0, 0, 105, L"1.0.0.6.3.255", L"1.0.11.134.0.255", true, C_ReadWrite, true, 6,
     C_ReadWrite},
    {L"0.0.17.0.2.255", C_Over, 253, 420, 276, L"1.0.0.6.0.255", L"1.0.12.134.0.255", true, C_ReadWrite, true, 6,
     C_ReadWrite},
    {L"0.0.17.0.3.255", C_Event, 0, 0, 0, nullptr, nullptr, false, C_NotPresent, false, 6, C_ReadWrite},
    {L"0.0.17.0.9.255", C_Under, 0, 0, 0, L"1.0.0.6.0.255", nullptr, false, C_ReadWrite, false, 7, C_ReadWrite},
    {C_DiffCurrentLimiter, C_Over, 0, 0, 3, nullptr, nullptr, false, C_ReadWrite, false, 6, C_ReadWrite},
    {L"0.0.17.0.6.255", C_Energy, 0, 0, 0, nullptr, nullptr, false, C_ReadWrite, false, 0, C_NotPresent},
    {L"0.0.17.0.8.255", C_Under, 0, 0, 0, nullptr, nullptr, false, C_ReadWrite, false, 7, C_ReadWrite},
    {L"0.0.17.0.5.255", C_Over, 0, 0, 0, nullptr, nullptr, false, C_ReadWrite, false, 6, C_ReadWrite},
    {L"0.0.17.0.10.255", C_Event, 0, 0, 0, nullptr, nullptr, false, C_NotPresent, false, 6, C_ReadWrite},
    {L"0.0.17.0.11.255", C_Under, 0, 0, 0, nullptr, nullptr, false, C_ReadWrite, false, 7, C_NotPresent},
};

// Older one-phase meters and every newer meter but OvraB measure the differential current.
bool HasDiffCurrentLimiter(const TSupportSys::S_CurModel& pModel)
{
    // A version at or below C_Spodes2, 0 included, decides by phases. A three-phase version-2
    // meter gets none, and an OvraB on a later version gets none. Any other later model gets the
    // limiter.
    const uint32_t version = pModel.Get_SpodesVer();
    return version <= C_Spodes2 ? pModel.Get_PhasesNum() == 1 : !pModel.IsModel_OvraB();
}

// A default duration in whole seconds: what is no count of seconds is 0, and it saturates at the largest.
uint64_t DurationSeconds(double pValue)
{
    constexpr double C_Largest = 18446744073709551615.0; // 2^64, the first value that does not fit
    // Written as a negation so that NaN, negatives and zero all give 0. Example: 2.9 gives 2 by
    // truncation, and 1e20 gives UINT64_MAX.
    if (!(pValue > 0))
        return 0;
    return pValue >= C_Largest ? UINT64_MAX : static_cast<uint64_t>(pValue);
}

} // namespace

// Example: an OvraD meter gets HDLC ports 0 to 3, master mode, and all Ethernet objects. A model
// that is neither C, D nor E gets only ports 0 and 2.
bool TSupportSys::Get_Info_Interfaces(TError& pErr, T_InterfacesInfo& pResult)
{
    S_CurModel model;
    // When the model cannot be read, this returns false without touching pErr or pResult; only
    // pvCheckModelSet is given pErr.
    if (!Get_CurModel(model) || !pvCheckModelSet(pErr, model))
        return false;
    // Cleared first, so flags and descriptors of a previous model do not survive the calls below.
    pResult.Clear();
    const bool ovraC = model.IsModel_OvraC();
    const bool ovraDE = model.IsModel_OvraD() || model.IsModel_OvraE();
    const uint32_t version = model.Get_SpodesVer();

    SetHDLCPort(pResult, 0);
    SetHDLCPort(pResult, 2);
    if (ovraC || ovraDE)
        SetHDLCPort(pResult, 1);
    if (ovraDE)
        SetHDLCPort(pResult, 3);

    pResult.PortSetSupported = true;
    SetObject(pResult.PortSet, TObis(L"0.0.135.210.0.255"), C_ICID_Data, 2);

    // The master-mode object name depends on the version: 0.0.96.4.1.255 up to C_Spodes2,
    // 0.0.96.4.128.255 after.
    pResult.MasterModeSupported = ovraC || ovraDE;
    if (pResult.MasterModeSupported)
        SetObject(pResult.MasterModeObject, TObis(version <= C_Spodes2 ? L"0.0.96.4.1.255" : L"0.0.96.4.128.255"),
                  C_ICID_Data, 2);
    else
        pResult.MasterModeObject.Clear();

    // Only for the F series on a version strictly above C_Spodes3.
    pResult.RFTransmitSupport = model.IsSeries_OvraF() && version > C_Spodes3;
    if (pResult.RFTransmitSupport)
        SetObject(pResult.RFTransmit, TObis(L"0.0.96.1.200.255"), C_ICID_Data, 2);
    else
        pResult.RFTransmit.Clear();

    pResult.EthernetSupported = ovraDE;
    if (ovraDE)
        for (const S_EthernetObject& object : C_EthernetObjects)
            SetObject(pResult.*object.Field, TObis(object.Obis), object.ClassID, object.AttrNo);
    return true;
}

// pResult is not cleared, but both branches below write the same eight descriptors.
bool TSupportSys::Get_Info_Security(TError& pErr, T_SecurityInfo& pResult)
{
    S_CurModel model;
    if (!Get_CurModel(model) || !pvCheckModelSet(pErr, model))
        return false;
    pResult.CipherKey.SetNotAvailable();
    pResult.PasswordRDR.SetRW(TObis(L"0.0.40.0.2.255"), C_ICID_AssociationLN, 7);
    pResult.PasswordCFG.SetRW(TObis(L"0.0.40.0.3.255"), C_ICID_AssociationLN, 7);
    // Before SPODES 3 there is no security setup. A meter that names no SPODES version (a server of another
    // make) is asked for the setup of the first instance: it says itself whether it has one.
    const uint32_t version = model.Get_SpodesVer();
    if (version != 0 && version <= C_Spodes2) {
        for (T_DLMS_AttrMetDescriptorWS* object : {&pResult.SecurityPolice, &pResult.SecuritySite,
                                                    &pResult.ServerSystemT, &pResult.ClientSystemT,
                                                    &pResult.InvocationCounter})
            object->SetNotAvailable();
        return true;
    }
    // A named version uses instance 2 of the security setup and invocation counter
    // (0.0.43.0.2.255, 0.0.43.1.2.255). Version 0 uses instance 0.
    const bool named = version != 0;
    const TObis securitySetup(named ? L"0.0.43.0.2.255" : L"0.0.43.0.0.255");
    pResult.SecurityPolice.SetReadOnly(securitySetup, C_ICID_SecurySetup, 2);
    pResult.SecuritySite.SetReadOnly(securitySetup, C_ICID_SecurySetup, 3);
    pResult.ClientSystemT.SetReadOnly(securitySetup, C_ICID_SecurySetup, 4);
    pResult.ServerSystemT.SetReadOnly(securitySetup, C_ICID_SecurySetup, 5);
    pResult.InvocationCounter.SetReadOnly(TObis(named ? L"0.0.43.1.2.255" : L"0.0.43.1.0.255"), C_ICID_Data, 2);
    return true;
}

// Threshold copies the limiter's descriptor and switches to attribute 3. Duration copies it
// unchanged, so the caller must set its attribute. The offered actions are disable and relay off.
void TSupportSys::GI_Limiters_Add_Std(std::vector<T_MeterValue_Limiter>& pList, TObis pLimiterObis,
                                      double pThresoldMin, double pThresoldMax, double pThresoldDef,
                                      double pDurationDef)
{
    // The new item is reached through back(), so the reference stays valid only until the next
    // append.
    pList.emplace_back();
    T_MeterValue_Limiter& limiter = pList.back();
    limiter.SourceCosemObject.ClassID = C_ICID_Limiter;
    limiter.SourceCosemObject.Obis = pLimiterObis;
    limiter.ObjectName_Full = GetObisName_Full(pLimiterObis);
    limiter.ObjectName_Short = GetObisName_Short(pLimiterObis);
    limiter.PossibleActions = {T_LimiterAction(T_LimiterAction::C_LimAct_Disable, 1),
                               T_LimiterAction(T_LimiterAction::C_LimAct_Relay_OFF, 1)};
    limiter.Thresold.SourceCosemObject = limiter.SourceCosemObject;
    limiter.Thresold.SourceCosemObject.AttrMetNo = 3;
    limiter.Thresold.MinValue = pThresoldMin;
    limiter.Thresold.MaxValue = pThresoldMax;
    limiter.Thresold.DefValue = pThresoldDef;
    limiter.Duration.SourceCosemObject = limiter.SourceCosemObject;
    // Get_Info_Limiters always passes 0 here, which gives a default of 0 seconds.
    limiter.Duration.DefValue = DurationSeconds(pDurationDef);
}

bool TSupportSys::Get_Info_Limiters(TError& pErr, std::vector<T_MeterValue_Limiter>& pResult)
{
    S_CurModel model;
    if (!Get_CurModel(model) || !pvCheckModelSet(pErr, model))
        return false;
    pResult.clear();
    // Version 0 counts as older here, so version-3 objects are not offered to an unnamed meter.
    const bool spodes3 = model.Get_SpodesVer() > C_Spodes2;
    const bool diffCurrent = HasDiffCurrentLimiter(model);
    for (const S_LimiterRow& row : C_Limiters) {
        // Compared as TObis values, so the skip matches the name however its text is written.
        if (!diffCurrent && TObis(row.Obis) == TObis(C_DiffCurrentLimiter))
            continue;
        GI_Limiters_Add_Std(pResult, TObis(row.Obis), row.ThresoldMin, row.ThresoldMax, row.ThresoldDef, 0);
        T_MeterValue_Limiter& limiter = pResult.back();
        limiter.Type = row.Type;
        const bool objects = !row.ObjectsFromSpodes3 || spodes3;
        // The objects only count where the row does not restrict them, or the meter is from SPODES
        // 3 on.
        if (row.Monitored != nullptr && objects)
            SetRegisterRW(limiter.CurMonObjectValue, row.Monitored);
        if (row.ThresoldFrom != nullptr && objects)
            SetRegisterRW(limiter.Thresold, row.ThresoldFrom);
        // Must follow SetRegisterRW: the row's access overrides the read-write it writes.
        SetAccess(limiter.Thresold, row.Thresold);
        SetAccess(limiter.ThresoldNormal, row.ThresoldNormalFromSpodes3 && spodes3 ? C_ReadOnly : C_NotPresent);
        // Set after GI_Limiters_Add_Std copied the descriptor, replacing the attribute that was
        // copied.
        limiter.Duration.SourceCosemObject.AttrMetNo = row.DurationAttr;
        SetAccess(limiter.Duration, row.Duration);
    }
    return true;
}

} // namespace Korvel::Elmeter
