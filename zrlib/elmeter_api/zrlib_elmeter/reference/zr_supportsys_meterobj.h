#pragma once

// The records of the smaller questions put to the reference data: one power-quality threshold of a model,
// and the status objects of a model.

#include <cstdint>

#include "values/zr_meterenums.h"
#include "values/zr_meterstructs.h"

namespace Korvel::Elmeter {

// One power-quality threshold: where its lower and upper thresholds and its time setting live, and the
// ranges the configuration page offers. An object the model lacks is left empty and not available.
class TSPS_QualityObjectDef {
public:
    // The key under which the OBIS reference names the threshold.
    T_DLMS_AttrMetDescriptorWS MainObject;
    T_DLMS_AttrMetDescriptorWS MinObject;
    T_DLMS_AttrMetDescriptorWS MaxObject;
    T_DLMS_AttrMetDescriptorWS TimeObject;
    double MinValue = 0;
    double MaxValue = 0;
    double DefMin = 0;
    double DefMax = 0;
    int32_t MinTime = 0;
    int32_t MaxTime = 0;
    int32_t DefTime = 0;
    E_ThresoldObjectType Type = C_Type_Unknown;
};

// The status objects of the current model.
class TSZRS_StatusObjectsInfo {
public:
    // The model is not a three-phase one.
    bool IsOnePhase = false;
    T_DLMS_AttrMetDescriptorWS MainObject;
    // Empty when the model has no phase-sequence status.
    T_DLMS_AttrMetDescriptorWS PhaseSequence;
};

} // namespace Korvel::Elmeter
