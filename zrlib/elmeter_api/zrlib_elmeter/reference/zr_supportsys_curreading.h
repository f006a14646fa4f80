#pragma once

// The current readings as the reference data lists them for the current-readings command: one attribute
// to read, and one displayed row made of an attribute per tariff or per phase.

#include <cstdint>
#include <vector>

#include "values/zr_meterstructs.h"
#include "values/zr_obis.h"
#include "zr_strings.h"

namespace Korvel::Elmeter {

class TSPS_CurReading_Item {
public:
    // Tariff (0 the total, 1..n) in a by-tariff row, phase (1..3) in a by-phase row, -1 in a flat list.
    int32_t TarifOrPhase = -1;
    // Class, logical name and attribute; the access mode stays C_AAD_NotAvailable.
    T_DLMS_AttrMetDescriptor Object;
    // The flag words of a default reading set's item; empty in the built-in lists.
    std::vector<Korvel::System::UnicodeString> RawFlags;

    TSPS_CurReading_Item(TObis pObis, uint16_t pClassID, uint8_t pAttrNo) : Object(pObis, pClassID, pAttrNo) {}
    TSPS_CurReading_Item(int32_t pTarifOrPhase, TObis pObis, uint16_t pClassID, uint8_t pAttrNo)
        : TarifOrPhase(pTarifOrPhase), Object(pObis, pClassID, pAttrNo)
    {
    }

    // An empty flag is never present.
    bool IsFlagPresent(const Korvel::System::UnicodeString& pFlag, bool pIgnoreCase) const;
};

class TSPS_CurReading_Row {
public:
    // The key under which the OBIS reference names the row (15.160.176.0.0.n).
    TObis FictObis;
    // Tariffs 0..n, or phases 1..3, in this order.
    std::vector<TSPS_CurReading_Item> Object;

    // The registers of tariffs 0..pTarifCount: pTarif0 with group E replaced by the tariff. An OBIS group
    // holds no tariff above 255.
    void SetTarif(TObis pFictObis, TObis pTarif0, int pTarifCount);
};

} // namespace Korvel::Elmeter
