#pragma once

// The meter's identification and rated values (the passport) and its current readings in six groups.
// Both are read-only.

#include <cstdint>
#include <vector>

#include "values/zr_meterenums.h"
#include "values/zr_meterstructs.h"
#include "values/zr_metervalue_simple.h"
#include "values/zr_metervalue_variant.h"
#include "values/zr_obis.h"
#include "script/zr_scmd_base.h"
#include "zr_strings.h"

namespace Korvel::Elmeter {

class T_ScriptCmd_GetPassport : public T_ScriptCmdBase {
public:
    T_MeterValue_UInt SerialNumber;
    T_MeterValue_String DeviceType;
    T_MeterValue_UInt FWVersion;
    T_MeterValue_String ManufactureName;
    T_MeterValue_UInt SerialNumberRemote;
    T_MeterValue_UInt ManufactureYear;
    T_MeterValue_String SpodesVersion;
    T_MeterValue_String FWIdent;
    T_MeterValue_UInt Assembly;
    T_MeterValue_String PlacePoint;
    T_MeterValue_UInt ConstantActive;
    T_MeterValue_UInt ConstantReactive;
    T_MeterValue_Scaled NominalVoltage;
    T_MeterValue_Scaled BaseCurrent;
    T_MeterValue_Scaled NominalFrequency;
    T_MeterValue_Scaled MaxCurrent;
    T_MeterValue_UInt KoeffTransCurr;
    T_MeterValue_UInt KoeffTransVolt;
    T_MeterValue_Scaled AgreedPowerVolt;
    // Of the current association.
    T_MeterValue_String PartnersID;
    T_MeterValue_String AppContextName;
    // The negotiated context of the association.
    T_MeterValue_UInt MaxPDUSize_Server;
    T_MeterValue_UInt MaxPDUSize_Client;
    T_MeterValue_UInt DLMSVer;
    T_MeterValue_UInt QOS;
    T_MeterValue_String CipherInfo;
    T_MeterValue_String AuthMechName;
    T_MeterValue_UInt Phases;
    T_MeterValue_String PhasesConnectType;
    // From the meter type; not a field.
    E_ElmeterPashes PhasesType = C_Elmeter_Unknown;

    T_ScriptCmd_GetPassport();

    // The fields, and PhasesType, which the engine sets and the page reads from the copy it gets back.
    bool VM_Assign(const T_ScriptCmdBase& pSrc) override;
    void VM_ClearResult() override;
};

class T_ScriptCmd_GetCurReading : public T_ScriptCmdBase {
public:
    // One quantity with one value per tariff or per phase.
    struct S_TPH_Value {
        // The name by which the reference data knows the quantity as a whole.
        TObis FictObis;
        Korvel::System::UnicodeString FictObis_NameRU_Full;
        Korvel::System::UnicodeString FictObis_NameRU_Short;
        // Shared by the values of the row.
        T_DLMS_Scaler Scaler;
        // Each with its tariff or phase number.
        std::vector<T_MeterValue_Scaled> Value;

        explicit S_TPH_Value(TObis pFictObis) : FictObis(pFictObis) {}
    };

    std::vector<S_TPH_Value> PhasesValues;
    std::vector<S_TPH_Value> TarifValues;
    std::vector<T_MeterValue_Scaled> ElNetValues;
    std::vector<T_MeterValue_Scaled> OtherValues;
    std::vector<T_MeterValue_Variant> OtherData;
    std::vector<T_MeterValue_Variant> Counters;
    // Non-zero: read the group.
    uint32_t ReadMode_ByTarif = 1;
    uint32_t ReadMode_ByPhases = 1;
    uint32_t ReadMode_ElNet = 1;
    uint32_t ReadMode_Other = 1;
    uint32_t ReadMode_OtherData = 1;
    uint32_t ReadMode_Counters = 1;

    T_ScriptCmd_GetCurReading() : T_ScriptCmdBase(C_SCTag_GetCurReadings) {}

    bool VM_Assign(const T_ScriptCmdBase& pSrc) override;
    // The six groups; the read modes stay.
    void VM_ClearResult() override;
};

} // namespace Korvel::Elmeter
