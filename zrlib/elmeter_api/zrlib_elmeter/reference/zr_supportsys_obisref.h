#pragma once

// The name references of the reference data: names of OBIS codes and of their integer and bit values
// from "obisref.dat" (built once from an older "langdict.dat" when missing), and names of journal event
// codes from "eventref.dat". Both files are outside input: a bad line never crashes a reader.

#include <array>
#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

#include "zr_error.h"
#include "values/zr_meterenums.h"
#include "values/zr_meterstructs.h"
#include "values/zr_obis.h"
#include "zr_paramtree.h"
#include "zr_stringlist.h"
#include "zr_strings.h"

namespace Korvel::Elmeter {

class TSPS_ObisReference {
public:
    struct S_InitParams {
        Korvel::System::UnicodeString LocalPath; // the reference folder, with a trailing separator
    };
    struct S_SetType {
        T_ObisInfo::E_SetType Value;
        const wchar_t* Name;
    };
    struct S_Flag {
        T_ObisInfo::E_Applicable Value;
        const wchar_t* Name;
    };
    struct S_Cat {
        T_ObisInfo::E_Category Value;
        const wchar_t* Name;
    };

    // The names of the sets, flags and categories in the file.
    static const std::array<S_SetType, 13> Sets;
    static const std::array<S_Flag, 6> Flags;
    static const std::array<S_Cat, 3> Categories;

    E_InternationalLanguageCode CurLanguage = C_LangCode_Russian;
    // Keyed by GetKey: ordered by set, then by OBIS code.
    std::map<uint64_t, T_ObisInfo> Items;
    S_InitParams InitParams;
    bool FlagInit = false;

    // Loads "obisref.dat" of the folder, or imports "langdict.dat" and writes "obisref.dat" from it.
    // True; what the load reported stays in pErr.
    bool Init(Korvel::System::TError& pErr, const S_InitParams& pParams);
    // A missing or empty file gives an empty table and true.
    bool LoadFromFile(Korvel::System::TError& pErr, const Korvel::System::UnicodeString& pFileName);
    bool SaveToFile(Korvel::System::TError& pErr, const Korvel::System::UnicodeString& pFileName);
    // The lines of "obisref.dat"; items read before a failure stay.
    bool ParseObisRef(Korvel::System::TError& pErr, const Korvel::System::TStringList& pLines);
    bool InportFromLangDict(Korvel::System::TError& pErr);
    // The lines of "langdict.dat"; items read before a failure stay.
    bool ParseLangDict(Korvel::System::TError& pErr, const Korvel::System::TStringList& pLines);
    void Clear();

    void SetDefaultSet(T_ObisInfo::E_SetType pSet);
    T_ObisInfo::E_SetType GetDefaultSet();
    // A copy of the item of the set, or of the nearest older set that has one.
    bool GetItem(T_ObisInfo::E_SetType pSet, TObis pObis, T_ObisInfo& pResult);

    // Names in the current language or in Russian, from the default set; the OBIS text when the code is
    // unknown, empty when the item has no names in that language.
    Korvel::System::UnicodeString GetObisName_Full(TObis pObis);
    Korvel::System::UnicodeString GetObisName_Short(TObis pObis);
    Korvel::System::UnicodeString GetObisName_RU_Full(TObis pObis);
    Korvel::System::UnicodeString GetObisName_RU_Short(TObis pObis);
    // The full name of an integer value of the object; empty when there is none.
    Korvel::System::UnicodeString GetIntValueName(TObis pObis, long long pValue);

    static Korvel::System::UnicodeString GetSetTypeName(T_ObisInfo::E_SetType pSet);
    // Without regard to case; C_Set_Unknown for an unknown name.
    static T_ObisInfo::E_SetType GetSetTypeByName(const Korvel::System::UnicodeString& pName);
    static Korvel::System::UnicodeString GetLangName(E_InternationalLanguageCode pLang);
    // The set that a lookup falls back to; C_Set_Unknown for none.
    static T_ObisInfo::E_SetType GetFallbackSet(T_ObisInfo::E_SetType pSet);

    static uint64_t GetKey(T_ObisInfo::E_SetType pSet, TObis pObis);
    static T_ObisInfo::E_SetType GetSet(uint64_t pKey);
    static TObis GetObis(uint64_t pKey);

private:
    std::recursive_mutex MainMutex;
    T_ObisInfo::E_SetType DefaultSet = T_ObisInfo::C_Set_Spodes4;

    enum E_NameKind { C_Name_Full, C_Name_Short };
    Korvel::System::UnicodeString pvGetName(TObis pObis, E_InternationalLanguageCode pLang, E_NameKind pKind);
};

// Names of the event codes of the journals, per event-code object.
class TSPS_EventCodeReference {
public:
    struct S_RefItem {
        TObis Obis;
        int32_t Code = 0; // never 0 in a stored item
        Korvel::System::UnicodeString FullName;
        Korvel::System::UnicodeString ShortName;
    };

    std::map<uint64_t, std::map<int32_t, S_RefItem>> Items;

    // Rebuilds the table from pFilePath + "eventref.dat"; false (and an empty table) when the file cannot
    // be read or does not parse.
    bool Init(const Korvel::System::UnicodeString& pFilePath);
    // Adds the codes of a parsed file; a later code under the same object replaces an earlier one.
    void AddFromTree(const Korvel::System::T_TreeParam& pTree);
    // The stored item, or the default item.
    S_RefItem FindItem(TObis pObis, int pCode) const;
    bool IsObisExist(TObis pObis) const;
};

} // namespace Korvel::Elmeter
