#pragma once

// Common definitions of the reference data: detection statuses, record identifiers, the records of
// manufacturers, signatures, models and information models, and the model summary for the GUI.

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "zr_error.h"
#include "values/zr_meterenums.h"
#include "values/zr_meterstructs.h"
#include "reference/zr_supportsys_curreading.h"
#include "values/zr_obis.h"
#include "zr_strings.h"
#include "zr_zrs.h"

namespace Korvel::Elmeter {

// SPODES major versions the reference data tells apart.
constexpr uint32_t C_Spodes2 = 2;
constexpr uint32_t C_Spodes3 = 3;

// Outcome of model detection; a model is set when the status is above C_SPS_NotSupported.
enum ESPS_ModelDetectStatus : int32_t {
    C_SPS_Failure = -1,
    C_SPS_NotSet = 0,
    C_SPS_NotSupported = 1,
    C_SPS_Detected = 2,
    C_SPS_Alias = 3,
    C_SPS_Typical = 4,
};
Korvel::System::UnicodeString GetName_ESPS_ModelDetectStatus(ESPS_ModelDetectStatus pValue);

// The built-in default models.
enum ESPS_DefaultModelTags : int32_t {
    C_SPS_Def_NotFound = 0,
    C_SPS_Def_Spodes_1 = 1,
    C_SPS_Def_Spodes_3 = 2,
    C_SPS_DefZR_Spodes_1 = 3,
    C_SPS_DefZR_Spodes_3D = 4,
    C_SPS_DefZR_Spodes_3T = 5,
    C_SPS_DefZR_AUSPD_1 = 6,
};

// Identifier of a loaded record; the upper 32 bits are the local id.
class TSPS_ID {
public:
    uint64_t FullID = 1;

    TSPS_ID() = default;
    explicit TSPS_ID(uint64_t pValue) : FullID(pValue) {}

    uint32_t GetLocalID() const { return static_cast<uint32_t>(FullID >> 32); }
    // The id after this one; this id does not change.
    TSPS_ID GetNextLocal() const { return TSPS_ID((static_cast<uint64_t>(GetLocalID()) + 1) << 32); }
    bool operator==(const TSPS_ID& pOther) const { return FullID == pOther.FullID; }
    // Signed decimal, as the error texts show it.
    Korvel::System::UnicodeString GetFrStr() const;
};

class TSPS_Manufacture {
public:
    TSPS_ID Id{0};
    Korvel::System::UnicodeString Echo; // the code by which a meter names its maker
    Korvel::System::UnicodeString ShortName;
    Korvel::System::UnicodeString FullName;
    Korvel::System::UnicodeString Site;

    // One manufacturer of a support set; the id is the next one of pCurIDGenerator, which advances.
    bool ParseFromZRS(Korvel::System::TError& pErr, Korvel::System::ZRS_TagStruct8* pItem, TSPS_ID& pCurIDGenerator);
};

class TSPS_Signature {
public:
    TSPS_ID Id{0};
    Korvel::System::UnicodeString EchoMnf; // manufacturer code
    Korvel::System::UnicodeString EchoMet; // model sign
    TSPS_ID ModelId;                       // the model this signature stands for

    // One signature of a support set; the id is the next one of pCurIDGenerator, which advances.
    bool ParseFromZRS(Korvel::System::TError& pErr, Korvel::System::ZRS_TagStruct8* pItem, TSPS_ID& pCurIDGenerator);
};

class TSPS_Model {
public:
    TSPS_ID Id{0};
    TSPS_ID ManufactureId{0};
    TSPS_ID InfoModelId{0};
    Korvel::System::UnicodeString Name;
    Korvel::System::UnicodeString Site;
    E_ElmeterPashes TypePhases = C_Elmeter_Unknown;
    uint32_t TarifNum = 4;
    // The model's own current-reading rows; the built-in models have none, the lists are built in code.
    std::vector<TSPS_CurReading_Row> CurReadingList;
};

class TSPS_CosemAttrMetInfo {
public:
    uint16_t AttrNo = 0;
    E_AccessMode AccessMode = C_AAD_NotAvailable;
    std::vector<int32_t> Selectors;
};

class TSPS_InfoModelItem {
public:
    TSPS_ID Id{0};
    TObis LN;
    E_COSEM_ICID ICID = C_ICID_NoDLMSClass;
    uint16_t Version = 0;
    std::vector<TSPS_CosemAttrMetInfo> AttrList;
    std::vector<TSPS_CosemAttrMetInfo> MetList;
};

// The object model of a meter model; the built-in models carry none yet.
class TSPS_InfoModel {
public:
    TSPS_ID Id{0};
    std::map<int32_t, std::vector<std::shared_ptr<TSPS_InfoModelItem>>> Models;
};

// What the GUI shows of the current model.
class TSPS_MeterMainInfo {
public:
    E_ElmeterPashes TypePhases = C_Elmeter_Unknown;
    uint32_t SpodesVersion = 0;
    ESPS_ModelDetectStatus DetectStatus = C_SPS_NotSet;
    Korvel::System::UnicodeString ManufactureName_Full;
    Korvel::System::UnicodeString ManufactureName_Short;
    Korvel::System::UnicodeString ManufactureSite;
    Korvel::System::UnicodeString ModelName;
    Korvel::System::UnicodeString ModelSite;

    Korvel::System::UnicodeString GetFrStr_TypePhases() const { return GetName_E_ElmeterPashes(TypePhases); }
    Korvel::System::UnicodeString GetFrStr_DetectStatus() const { return GetName_ESPS_ModelDetectStatus(DetectStatus); }
    uint32_t PhasesNum() const { return GetNumber_E_ElmeterPashes(TypePhases); }
};

// A reference file is outside input: one larger than pMaxSize is refused whole, before it is read.
// A missing file or one whose size cannot be read passes; its reader reports that itself.
bool SPS_CheckFileSize(Korvel::System::TError& pErr, const Korvel::System::UnicodeString& pFileName,
                       uint64_t pMaxSize);

} // namespace Korvel::Elmeter
