// The profile command of the SPODES handler: one profile generic object (class 7) — a load profile, an
// archive, an event journal or a display list — read part by part as the caller asks: the capture list with
// its scalers, the capture period, the sort and fill attributes, the buffer by the caller's range (or the
// data collector's filter), and for a display list its display settings.

#include <string>
#include <utility>

#include "protocol/zr_metpr_spodes.h"
#include "script/zr_scmd_profile.h"
#include "reference/zr_supportsys.h"

namespace Korvel::Elmeter {

using Korvel::System::TError;

namespace {

constexpr unsigned C_Attr_CapturePeriod = 4;
constexpr unsigned C_Attr_SortMethod = 5;
constexpr unsigned C_Attr_SortObject = 6;
constexpr unsigned C_Attr_EntriesInUse = 7;
constexpr unsigned C_Attr_ProfileEntries = 8;

} // namespace

bool T_MetPr_Spodes::ExecCMD_GetProfile(TError& pErr, T_ScriptCmd_GetProfile* pCmd)
{
    // A profile the reference does not describe is still read; only its display part needs the description.
    TError lookupErr;
    if (!Informer().Get_Info_EditableProfiles(lookupErr, pCmd->LN, pCmd->EditParam))
        pCmd->EditParam = TSPS_EditableProfileItem();
    if (pCmd->ProfileFullName.empty())
        pCmd->ProfileFullName = Informer().GetObisName_Full(pCmd->LN);
    if (pCmd->ProfileShortName.empty())
        pCmd->ProfileShortName = Informer().GetObisName_Short(pCmd->LN);

    T_MeterValue_ProfileColumns& columns = pCmd->Rows.ProfileColumns;
    bool ok = true;
    // A capture list read before is read again: the buffer's cells are named and scaled by it.
    if (columns.ReadMode != 0 || !columns.IsEmpty())
        ok = LoadProfileColumns(pErr, pCmd->LN, columns);
    if (ok)
        ok = LoadMeterValue(pErr, pCmd->LN, C_ICID_ProfileGeneric, C_Attr_CapturePeriod, pCmd->Period, false);
    if (ok)
        ok = ECMD_GetProfile_Header(pErr, pCmd);
    if (ok && pCmd->Rows.IsReadNeeded())
        ok = ECMD_GetProfile_Buffer(pErr, pCmd);
    if (ok && pCmd->EditParam.IsLCD())
        ok = ECMD_GetProfile_LCD(pErr, pCmd);
    pCmd->SetResultSummary(ok, pErr, false);
    return ok;
}

bool T_MetPr_Spodes::ECMD_GetProfile_Header(TError& pErr, T_ScriptCmd_GetProfile* pCmd)
{
    const std::pair<T_MeterValueBase*, unsigned> attributes[] = {
        {&pCmd->SortMethod, C_Attr_SortMethod},
        {&pCmd->SortObject, C_Attr_SortObject},
        {&pCmd->EntryUse, C_Attr_EntriesInUse},
        {&pCmd->EntryMax, C_Attr_ProfileEntries},
    };
    for (const auto& [value, attribute] : attributes) {
        if (!value->IsReadNeeded())
            continue;
        value->SourceCosemObject = T_DLMS_AttrMetDescriptorWS(pCmd->LN, C_ICID_ProfileGeneric,
                                                              static_cast<uint8_t>(attribute));
        T_DLMS_DataResult result;
        if (!GetRequest(pErr, pCmd->LN, C_ICID_ProfileGeneric, attribute, result) ||
            !value->ParseFromResult(pErr, result, static_cast<int>(attribute)))
            return false;
        // A header the field cannot take means the meter speaks of another profile than we think.
        if (result.IsData() && value->IsBad()) {
            pErr.Set_Parse(L"Не смог разобрать атрибут " + std::to_wstring(attribute) + L" профиля " +
                               pCmd->LN.GetAsDecString(),
                           value->GetFrStr_Value(true));
            return false;
        }
    }
    return true;
}

bool T_MetPr_Spodes::ECMD_GetProfile_Buffer(TError& pErr, T_ScriptCmd_GetProfile* pCmd)
{
    const bool spodus = CurConnectParams != nullptr && CurConnectParams->IsClientType_SPODUS();
    bool ok = true;
    if (!spodus || pCmd->Mechanism == T_ScriptCmd_GetProfile::C_Mechanism_SPODES)
        ok = LoadProfileBuffer(pErr, pCmd->LN, pCmd->Rows);
    else if (pCmd->Mechanism == T_ScriptCmd_GetProfile::C_Mechanism_SPODUS_8201)
        ok = LoadProfileBuffer_8201(pErr, pCmd->LN, pCmd->AUSPDFilter, pCmd->Rows);
    if (!ok)
        return false;
    // Rows that did not match the capture list were filled or cut to it; each says so, the log counts them.
    unsigned reshaped = 0;
    const T_MeterValue_ProfileRows::TRow* first = nullptr;
    for (const T_MeterValue_ProfileRows::TRow& row : pCmd->Rows.Items) {
        if (!row.IsReshaped())
            continue;
        ++reshaped;
        if (first == nullptr)
            first = &row;
    }
    if (first != nullptr)
        LogWrn(L"Профиль " + pCmd->LN.GetAsDecString() + L": строк, не совпавших со списком захвата, " +
               std::to_wstring(reshaped) + L". Первая: " + first->GetFrStr_Reshape());
    return true;
}

} // namespace Korvel::Elmeter
