#include "reference/zr_supportsys_pushref.h"

#include <iterator>
#include <vector>

#include "reference/zr_supportsys.h"

using namespace Korvel::System;

namespace Korvel::Elmeter {

namespace {

// Push with three channels came with this SPODES version; older meters are reported as version 2.
constexpr uint32_t C_PushChannelsFromVersion = 4;

struct S_PossibleRow {
    const wchar_t* Obis; // group B is the channel where OfChannel is set
    bool OfChannel;
    uint16_t ClassID;
    uint8_t AttrNo;
    bool IsMandatory;
};

// What a push of any channel may carry; the first four rows are in every push.
const S_PossibleRow C_PossibleObjects[] = {
    {L"0.0.25.9.0.255", true, C_ICID_PushSetup, 2, true},
    {L"0.0.96.5.134.255", true, C_ICID_Data, 2, true},
    {L"0.0.42.0.0.255", false, C_ICID_Data, 2, true},
    {L"0.0.96.1.0.255", false, C_ICID_Data, 2, true},
    {L"1.0.1.8.0.255", false, C_ICID_Register, 2, false},
    {L"1.0.1.8.0.255", false, C_ICID_Register, 3, false},
    {L"1.0.2.8.0.255", false, C_ICID_Register, 2, false},
    {L"1.0.2.8.0.255", false, C_ICID_Register, 3, false},
    {L"1.0.3.8.0.255", false, C_ICID_Register, 2, false},
    {L"1.0.3.8.0.255", false, C_ICID_Register, 3, false},
    {L"1.0.4.8.0.255", false, C_ICID_Register, 2, false},
    {L"1.0.4.8.0.255", false, C_ICID_Register, 3, false},
    {L"0.0.97.98.0.255", false, C_ICID_Data, 2, false},
    {L"0.0.97.98.10.255", false, C_ICID_Data, 2, false},
    {L"0.0.96.50.26.255", false, C_ICID_Data, 2, false},
    {L"0.0.96.50.27.255", false, C_ICID_Data, 2, false},
    {L"0.0.96.50.31.255", false, C_ICID_Data, 2, false},
    {L"0.0.96.5.135.255", false, C_ICID_Data, 2, false},
};
constexpr unsigned C_MandatoryRows = 4;

// Each channel's own defaults after the mandatory rows, as row indices of C_PossibleObjects: channel 0
// the state, the filter and row 18; channel 1 the energies; channel 2 the state, the filter and rows 15
// to 17.
const std::vector<unsigned> C_ChannelDefaults[TSPS_PushSettingsReference::C_ChannelCount] = {
    {12, 13, 17},
    {4, 5, 6, 7, 8, 9, 10, 11},
    {12, 13, 14, 15, 16},
};

TObis OfChannel(const wchar_t* pObis, unsigned pChannel)
{
    TObis obis(pObis);
    obis.Set_B(static_cast<uint8_t>(pChannel));
    return obis;
}

TSPS_PushSettingsReference::S_PossibleObject PossibleObject(unsigned pRow, unsigned pChannel)
{
    const S_PossibleRow& row = C_PossibleObjects[pRow];
    const TObis obis = row.OfChannel ? OfChannel(row.Obis, pChannel) : TObis(row.Obis);
    return TSPS_PushSettingsReference::S_PossibleObject(obis, row.ClassID, row.AttrNo, row.IsMandatory);
}

} // namespace

bool TSupportSys::Get_ObjectList_GetPushSettings(TError&, TSPS_PushSettingsReference& pResult)
{
    S_CurModel model;
    if (!Get_CurModel(model))
        return false;
    const uint32_t version = model.Get_SpodesVer();
    if (version < C_PushChannelsFromVersion) {
        pResult.PushSupport = C_PushSupport_Spodes2;
        return true;
    }
    pResult.PushSupport = static_cast<E_PushSupport>(version);
    for (unsigned channel = 0; channel < TSPS_PushSettingsReference::C_ChannelCount; ++channel) {
        TSPS_PushSettingsReference::S_Obis& info = pResult.Info[channel];
        // Their access modes stay what the caller's record held.
        info.Reason.Set(OfChannel(L"0.0.96.5.134.255", channel), C_ICID_Data, 2, info.Reason.AccessMode);
        info.PushSetups.Set(OfChannel(L"0.0.25.9.0.255", channel), C_ICID_PushSetup, 0, info.PushSetups.AccessMode);
        for (unsigned row = 0; row < std::size(C_PossibleObjects); ++row)
            info.PossibleObjects.push_back(PossibleObject(row, channel));
        for (unsigned row = 0; row < C_MandatoryRows; ++row)
            info.DefaultSet.push_back(PossibleObject(row, channel));
        for (const unsigned row : C_ChannelDefaults[channel])
            info.DefaultSet.push_back(PossibleObject(row, channel));
        for (auto* objects : {&info.PossibleObjects, &info.DefaultSet})
            for (TSPS_PushSettingsReference::S_PossibleObject& object : *objects) {
                object.FullName = GetObisName_Full(object.ObjectDef.Obis);
                object.ShortName = GetObisName_Short(object.ObjectDef.Obis);
            }
    }
    pResult.PushState.Set(TObis(L"0.0.97.98.0.255"), C_ICID_Data, 2, C_AAD_ReadWrite);
    pResult.PushFilter.Set(TObis(L"0.0.97.98.10.255"), C_ICID_Data, 2, C_AAD_ReadWrite);
    pResult.PushFlags.Set(TObis(L"0.0.97.98.20.255"), C_ICID_Data, 2, C_AAD_ReadWrite);
    return true;
}

} // namespace Korvel::Elmeter
