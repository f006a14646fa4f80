#pragma once

// The identification read right after a connection opens: of a meter (T_MeterStartInfo) and of a
// communication module behind a meter (T_CMStartInfo). The reference data detects the model from it, the
// engine hands copies to the GUI.

#include "zr_datetime.h"
#include "values/zr_meterenums.h"
#include "values/zr_metervalue_simple.h"
#include "zr_strings.h"

namespace Korvel::Elmeter {

class T_MeterStartInfo {
public:
    E_MeterProtocolIdent Protocol = C_MetPr_Unknown;
    uint32_t ClientAddr = 0;
    T_MeterValue_String Serial;           // 0.0.96.1.0.255
    T_MeterValue_String DeviceType;       // 0.0.96.1.1.255
    T_MeterValue_String FWVersion;        // 0.0.96.1.8.255
    T_MeterValue_String SpodesVersionTxt; // 0.0.96.1.6.255
    T_MeterValue_UInt SpodesVersionHi;
    T_MeterValue_UInt SpodesVersionLo;
    T_MeterValue_String LDN; // 0.0.42.0.0.255 as the meter protocol renders it
    // The name begins with the maker's code and the series mark; LDN holds the whole name.
    bool IsLDNContainSign = false;
    // The name begins with the maker's code without the series mark, is ASCII and holds a "*".
    bool IsLDNContainStar = false;
    T_MeterValue_DateTime LocalDateTime;
    T_MeterValue_String ManufactureName;
    T_MeterValue_String ManufactureSign; // the first three characters of the logical device name
    Korvel::System::TDateTime LastRefresh;

    T_MeterStartInfo() = default;
    explicit T_MeterStartInfo(E_MeterProtocolIdent pProtocol) : Protocol(pProtocol) {}

    // Empties the nine read values and LastRefresh. Protocol, ClientAddr, the two flags and
    // ManufactureSign stay: model detection reads them after a partial re-read.
    void Clear();
    bool IsEmpty() const;
    // The key under which the reference data looks the model up.
    Korvel::System::UnicodeString GetModelSign() const;
    Korvel::System::UnicodeString GetSerial() const { return Serial.Value; }
    Korvel::System::UnicodeString GetManufactureName() const { return ManufactureName.Value; }
};

class T_CMStartInfo {
public:
    E_MeterProtocolIdent Protocol = C_MetPr_SPODES;
    T_MeterValue_String Serial;
    T_MeterValue_String Model;
    T_MeterValue_String FWVersion;
    T_MeterValue_String ProtocolVersion;
    T_MeterValue_String Manufacture;
    T_MeterValue_DateTime ManufactureDate;
    Korvel::System::TDateTime LastRefresh;

    // Protocol stays.
    void Clear();
    bool IsEmpty() const;
    Korvel::System::UnicodeString GetFrStr_MnfAndModel() const;
    // The six values by status and payload; Protocol and LastRefresh do not tell modules apart.
    bool operator==(const T_CMStartInfo& pOther) const;
    bool operator!=(const T_CMStartInfo& pOther) const { return !(*this == pOther); }
};

} // namespace Korvel::Elmeter
