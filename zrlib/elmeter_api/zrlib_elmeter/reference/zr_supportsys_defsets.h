#pragma once

// The default reading sets: the "other data" and "counters" lists of the current readings, per SPODES
// version and phase count, from the text file "cmddefset.dat".

#include <map>
#include <memory>
#include <vector>

#include "zr_error.h"
#include "values/zr_meterstructs.h"
#include "values/zr_obis.h"
#include "zr_stringlist.h"
#include "zr_strings.h"

namespace Korvel::Elmeter {

class TSPS_DefSet {
public:
    enum E_SetType : int32_t {
        C_GetCurReadings_OtherData = 1,
        C_GetCurReadings_Counters = 2,
    };

    struct S_SetItem {
        T_DLMS_AttrMetDescriptor Object; // class 1 (data), attribute 2
        std::vector<Korvel::System::UnicodeString> RawFlags; // the words after the code, in file order
    };
    using TSetList = std::vector<std::shared_ptr<S_SetItem>>;
    using TSetsOfType = std::map<int, std::shared_ptr<TSetList>>;

    std::map<E_SetType, std::shared_ptr<TSetsOfType>> AllSets;

    // Replaces the content by the file's; an unreadable or too large file leaves it empty.
    bool LoadFromTextFile(Korvel::System::TError& pErr, const Korvel::System::UnicodeString& pFileName);
    // Bad headers and item lines are skipped; always true.
    bool ParseTextFile(Korvel::System::TError& pErr, const Korvel::System::TStringList& pLines);
    // The SPODES version and phase count of a header; both 0 when they do not read or are out of range.
    static bool ParseTextFile_GetSVAndMT(const Korvel::System::UnicodeString& pLine, int& pSpodesVersion,
                                         int& pMeterType);
    static std::shared_ptr<S_SetItem> FindObis(const std::shared_ptr<TSetList>& pList, TObis pObis);
    static int GetKey(int pSpodesVersion, int pMeterType) { return pSpodesVersion + pMeterType * 256; }
    // The list of a set type and key, or null.
    std::shared_ptr<TSetList> GetList(E_SetType pType, int pKey) const;
};

} // namespace Korvel::Elmeter
