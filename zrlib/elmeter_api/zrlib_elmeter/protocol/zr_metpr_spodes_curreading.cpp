// The current-readings command of the SPODES handler: six groups of present values, each listed by the
// reference data for the detected model — energies by tariff and quantities by phase (rows of one quantity
// sharing one scaler), network and other registers (each with its own scaler), other data and counters
// (of whatever type the meter answers).

#include <string>
#include <utility>
#include <vector>

#include "zr_datetime.h"
#include "protocol/zr_metpr_spodes.h"
#include "script/zr_scmd_passport.h"
#include "reference/zr_supportsys.h"

namespace Korvel::Elmeter {

using Korvel::System::TError;
using Korvel::System::UnicodeString;
using TPHValue = T_ScriptCmd_GetCurReading::S_TPH_Value;

namespace {

// An other-data or counter entry whose value is a date and time, whatever type the meter sends it as.
const wchar_t* const C_Flag_DateTime = L"DateTime";

// One register. The meter's refusal of the value or of its scaler stays in the value and the group goes on;
// anything else (an exchange, a cancel) ends the group with its error.
bool ReadRegister(T_MetPr_Spodes& pSelf, TError& pErr, T_MeterValue_Scaled& pValue, const T_DLMS_Scaler* pScaler)
{
    TError readErr;
    if (pSelf.LoadMeterValueScaled(readErr, pValue, pScaler) || readErr.IsDevError())
        return true;
    pErr.Items.insert(pErr.Items.end(), readErr.Items.begin(), readErr.Items.end());
    return false;
}

// Rows of one quantity per tariff or per phase. The first value read well gives the row its scaler, which
// every later value of the row is read with: one scaler read per row. After a failure the current row gets
// its remaining values named but not read, and no further row is added.
bool ReadRows(T_MetPr_Spodes& pSelf, TError& pErr, const std::vector<TSPS_CurReading_Row>& pRows, bool pByTarif,
              std::vector<TPHValue>& pTarget)
{
    TSupportSys& reference = pSelf.Informer();
    pTarget.reserve(pTarget.size() + pRows.size());
    bool ok = true;
    for (const TSPS_CurReading_Row& source : pRows) {
        if (!ok)
            break;
        pTarget.emplace_back(source.FictObis);
        TPHValue& row = pTarget.back();
        row.FictObis_NameRU_Full = reference.GetObisName_RU_Full(source.FictObis);
        row.FictObis_NameRU_Short = reference.GetObisName_RU_Short(source.FictObis);
        row.Value.reserve(source.Object.size());
        bool rowScaled = false;
        for (const TSPS_CurReading_Item& item : source.Object) {
            row.Value.emplace_back();
            T_MeterValue_Scaled& value = row.Value.back();
            (pByTarif ? value.Tarif : value.Phase) = item.TarifOrPhase;
            value.SourceCosemObject = item.Object;
            value.ObjectName_Full = reference.GetObisName_RU_Full(item.Object.Obis);
            value.ObjectName_Short = (pByTarif ? L"T" : L"L") + std::to_wstring(item.TarifOrPhase);
            if (!ok)
                continue;
            // A value the meter refused has no scaler to give: the next one reads its own.
            ok = ReadRegister(pSelf, pErr, value, rowScaled ? &row.Scaler : nullptr);
            if (!rowScaled && value.IsGood()) {
                row.Scaler = value.Scaler;
                rowScaled = true;
            }
        }
    }
    return ok;
}

// Registers each read with its own scaler.
bool ReadRegisters(T_MetPr_Spodes& pSelf, TError& pErr, const std::vector<TSPS_CurReading_Item>& pItems,
                   std::vector<T_MeterValue_Scaled>& pTarget)
{
    TSupportSys& reference = pSelf.Informer();
    pTarget.reserve(pTarget.size() + pItems.size());
    for (const TSPS_CurReading_Item& item : pItems) {
        pTarget.emplace_back();
        T_MeterValue_Scaled& value = pTarget.back();
        value.Phase = -1;
        value.SourceCosemObject = item.Object;
        value.ObjectName_Full = reference.GetObisName_RU_Full(item.Object.Obis);
        value.ObjectName_Short = reference.GetObisName_RU_Short(item.Object.Obis);
        if (!ReadRegister(pSelf, pErr, value, nullptr))
            return false;
    }
    return true;
}

// Values of a type the meter decides; an entry flagged as a date shows as one even when it comes as a raw
// A-XDR value.
bool ReadVariants(T_MetPr_Spodes& pSelf, TError& pErr, const std::vector<TSPS_CurReading_Item>& pItems,
                  std::vector<T_MeterValue_Variant>& pTarget)
{
    TSupportSys& reference = pSelf.Informer();
    // A holder's move leaves its Object behind: the list must not grow under the values it holds.
    pTarget.reserve(pTarget.size() + pItems.size());
    for (const TSPS_CurReading_Item& item : pItems) {
        pTarget.emplace_back();
        T_MeterValue_Variant& value = pTarget.back();
        value.Object = item.Object;
        if (!pSelf.LoadMeterValueVariant(pErr, value))
            return false;
        T_MeterValueBase* held = value.Get();
        if (held == nullptr)
            continue;
        held->ObjectName_Full = reference.GetObisName_RU_Full(item.Object.Obis);
        held->ObjectName_Short = reference.GetObisName_RU_Short(item.Object.Obis);
        Korvel::System::TDateTime time;
        if (item.IsFlagPresent(C_Flag_DateTime, true) && value.GetAsAny_DateTime(time))
            held->CustomFrStrValue_Good = time.GetFrStr_DateTime();
    }
    return true;
}

} // namespace

bool T_MetPr_Spodes::ExecCMD_GetCurReadings(TError& pErr, T_ScriptCmd_GetCurReading* pCmd)
{
    using TGroup = bool (T_MetPr_Spodes::*)(TError&, T_ScriptCmd_GetCurReading*);
    const std::pair<uint32_t, TGroup> groups[] = {
        {pCmd->ReadMode_ByTarif, &T_MetPr_Spodes::ECMD_GetCurReadings_ByTarif},
        {pCmd->ReadMode_ByPhases, &T_MetPr_Spodes::ECMD_GetCurReadings_ByPhases},
        {pCmd->ReadMode_ElNet, &T_MetPr_Spodes::ECMD_GetCurReadings_ElNet},
        {pCmd->ReadMode_Other, &T_MetPr_Spodes::ECMD_GetCurReadings_Other},
        {pCmd->ReadMode_OtherData, &T_MetPr_Spodes::ECMD_GetCurReadings_OtherData},
        {pCmd->ReadMode_Counters, &T_MetPr_Spodes::ECMD_GetCurReadings_Counters},
    };
    for (const auto& [mode, read] : groups)
        if (mode != 0 && !(this->*read)(pErr, pCmd))
            return false;
    return true;
}

bool T_MetPr_Spodes::ECMD_GetCurReadings_ByTarif(TError& pErr, T_ScriptCmd_GetCurReading* pCmd)
{
    std::vector<TSPS_CurReading_Row> rows;
    return Informer().Get_ObjectList_CurReadings_ByTarif(pErr, rows) &&
           ReadRows(*this, pErr, rows, true, pCmd->TarifValues);
}

bool T_MetPr_Spodes::ECMD_GetCurReadings_ByPhases(TError& pErr, T_ScriptCmd_GetCurReading* pCmd)
{
    std::vector<TSPS_CurReading_Row> rows;
    return Informer().Get_ObjectList_CurReadings_ByPhases(pErr, rows) &&
           ReadRows(*this, pErr, rows, false, pCmd->PhasesValues);
}

bool T_MetPr_Spodes::ECMD_GetCurReadings_ElNet(TError& pErr, T_ScriptCmd_GetCurReading* pCmd)
{
    std::vector<TSPS_CurReading_Item> items;
    return Informer().Get_ObjectList_CurReadings_ElNet(pErr, items) &&
           ReadRegisters(*this, pErr, items, pCmd->ElNetValues);
}

bool T_MetPr_Spodes::ECMD_GetCurReadings_Other(TError& pErr, T_ScriptCmd_GetCurReading* pCmd)
{
    std::vector<TSPS_CurReading_Item> items;
    return Informer().Get_ObjectList_CurReadings_OtherRegisters(pErr, items) &&
           ReadRegisters(*this, pErr, items, pCmd->OtherValues);
}

bool T_MetPr_Spodes::ECMD_GetCurReadings_OtherData(TError& pErr, T_ScriptCmd_GetCurReading* pCmd)
{
    std::vector<TSPS_CurReading_Item> items;
    return Informer().Get_ObjectList_CurReadings_OtherData(pErr, items) &&
           ReadVariants(*this, pErr, items, pCmd->OtherData);
}

bool T_MetPr_Spodes::ECMD_GetCurReadings_Counters(TError& pErr, T_ScriptCmd_GetCurReading* pCmd)
{
    std::vector<TSPS_CurReading_Item> items;
    return Informer().Get_ObjectList_CurReadings_Counters(pErr, items) &&
           ReadVariants(*this, pErr, items, pCmd->Counters);
}

} // namespace Korvel::Elmeter
