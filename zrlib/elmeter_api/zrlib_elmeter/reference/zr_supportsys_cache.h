#pragma once

// The scaler cache: the scaler and unit of each register of one meter model, kept in a small ZRS file
// "<model>.imc" in the reference folder, so that a scaler is read from a meter of that model only once.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

#include "zr_error.h"
#include "zr_log.h"
#include "values/zr_meterstructs.h"
#include "values/zr_obis.h"
#include "zr_strings.h"
#include "zr_zrs.h"

namespace Korvel::Elmeter {

class TSPS_ObjectCache {
public:
    Korvel::System::UnicodeString WorkFolder;  // with a trailing separator
    Korvel::System::UnicodeString CurFileName; // file of the current model
    uint16_t LogLevel = 2;
    Korvel::System::UnicodeString CurModel; // model sign of the current model
    // Keyed by logical name, class and attribute; the access mode takes no part.
    std::map<T_DLMS_AttrMetDescriptor, T_DLMS_Scaler> Scalers;

    TSPS_ObjectCache() = default;
    TSPS_ObjectCache(const TSPS_ObjectCache&) = delete;
    TSPS_ObjectCache& operator=(const TSPS_ObjectCache&) = delete;

    bool Init(Korvel::System::TError& pErr, const Korvel::System::UnicodeString& pFolder, Korvel::System::TLog* pLog,
              unsigned pLogLevel);
    // Switches to the model and loads its file; a file that cannot be read leaves the cache empty.
    bool SetModel(Korvel::System::TError& pErr, const Korvel::System::UnicodeString& pModelEcho);

    bool GetCache_Scaler(Korvel::System::TError& pErr, const T_DLMS_AttrMetDescriptor& pObject,
                         T_DLMS_Scaler& pResult);
    // Registers (attribute 3) and demand registers (attribute 4) only; false for any other class.
    bool GetCache_Scaler(Korvel::System::TError& pErr, TObis pObis, E_COSEM_ICID pClassID, T_DLMS_Scaler& pResult);
    // Stores and saves the whole cache; failures are logged, not reported.
    bool SetCache_Scaler(const T_DLMS_AttrMetDescriptor& pObject, const T_DLMS_Scaler& pScaler);
    bool SetCache_Scaler(TObis pObis, E_COSEM_ICID pClassID, const T_DLMS_Scaler& pScaler);

    // A missing file gives an empty cache and true.
    bool LoadFromFile(Korvel::System::TError& pErr, const Korvel::System::UnicodeString& pFileName);
    bool SaveToFile(Korvel::System::TError& pErr, const Korvel::System::UnicodeString& pFileName);
    bool EncodeToZRS(Korvel::System::TError& pErr, Korvel::System::ZRS_TagStruct8& pRoot);
    // Items read before a bad one stay.
    bool ParseFromZRS(Korvel::System::TError& pErr, Korvel::System::ZRS_TagStruct8& pRoot);
    void ClearCache();

    // The file name of a model sign: every character but ASCII letters, digits, "_" and "-" becomes "_"
    // (so "1.2.3" gives "1_2_3"), at most C_SPS_ImcNameMaxChars of them, then ".imc". The name never leaves
    // the folder; empty for an empty sign.
    static Korvel::System::UnicodeString GetFileNameOfModel(const Korvel::System::UnicodeString& pModelEcho);

    void LogMes(const Korvel::System::UnicodeString& pText, unsigned pLevel);
    void LogMes_Hi(const Korvel::System::UnicodeString& pText) { LogMes(pText, 4); }
    void LogMes_Me(const Korvel::System::UnicodeString& pText) { LogMes(pText, 3); }
    void LogErr(const Korvel::System::UnicodeString& pText);
    void LogWrn(const Korvel::System::UnicodeString& pText);

private:
    std::recursive_mutex MainMutex;
    std::unique_ptr<Korvel::System::TLog> Log;

    static void Encode_Scaler(Korvel::System::ZRS_TagStruct8& pItem, const T_DLMS_AttrMetDescriptor& pObject,
                              const T_DLMS_Scaler& pScaler);
    static void Parse_Scaler(Korvel::System::ZRS_TagStruct8& pItem, T_DLMS_AttrMetDescriptor& pObject,
                             T_DLMS_Scaler& pScaler);
};

} // namespace Korvel::Elmeter
