/*
 * Loads the default reading sets from a text file into AllSets, which maps a set type to a map
 * from key (SPODES version + phase count × 256) to a list of shared items. LoadFromTextFile
 * empties AllSets, checks the file size, loads the lines and hands them to ParseTextFile, and
 * empties AllSets again on any failure. ParseTextFile walks the lines keeping one open list: a
 * valid header opens the list of its type and key, creating it if needed, and each later item line
 * adds an OBIS code and its flag words to that list. Item lines before the first valid header, or
 * after a header that does not parse, are dropped.
 */
#include "reference/zr_supportsys_defsets.h"

#include "zr_elmeter_limits.h"
#include "reference/zr_supportsys_comdefs.h"

using namespace Korvel::System;

namespace Korvel::Elmeter {

namespace {

// The words of a line: runs of spaces and tabs are one separator, the ends are trimmed.
std::vector<UnicodeString> Words(UnicodeString pLine)
{
    // After the trim a single space separates words; an empty line yields no words without calling
    // the split.
    Str_TrimExtraSpaces(pLine);
    std::vector<UnicodeString> words;
    if (!pLine.empty())
        Str_Split(pLine, L" ", words);
    return words;
}

// On an unknown name pType is left unchanged and false is returned; the name must match exactly as
// written.
bool SetTypeOfName(const UnicodeString& pName, TSPS_DefSet::E_SetType& pType)
{
    if (pName == L"GetCurReadings_OtherData")
        pType = TSPS_DefSet::C_GetCurReadings_OtherData;
    else if (pName == L"GetCurReadings_Counters")
        pType = TSPS_DefSet::C_GetCurReadings_Counters;
    else
        return false;
    return true;
}

} // namespace

bool TSPS_DefSet::LoadFromTextFile(TError& pErr, const UnicodeString& pFileName)
{
    AllSets.clear();
    bool result = false;
    try {
        TStringList lines;
        // Short-circuit order: the size is checked before loading, and the parse runs only on
        // loaded lines.
        result = SPS_CheckFileSize(pErr, pFileName, C_SPS_RefFileMaxSize) && lines.LoadFromFile(pErr, pFileName) &&
                 ParseTextFile(pErr, lines);
    } catch (const std::exception& e) {
        pErr.Set_Exception(e, L"TSPS_DefSet::LoadFromTextFile");
    }
    // An exception in the middle of parsing can leave some sets filled; this drops them, so a
    // failed load always leaves AllSets empty.
    if (!result)
        AllSets.clear();
    return result;
}

bool TSPS_DefSet::ParseTextFile(TError&, const TStringList& pLines)
{
    // Null before the first valid header and after an invalid one, so item lines there are
    // ignored.
    std::shared_ptr<TSetList> open;
    for (UnicodeString line : pLines.Lines) {
        Str_TrimLeft(line);
        if (line.empty() || line[0] == L'#')
            continue;
        if (line[0] == L'[') {
            // Reset before the header is checked, so the items of a bad section cannot land in the
            // previous section's list.
            open.reset();
            E_SetType type = C_GetCurReadings_OtherData;
            int version = 0;
            int meterType = 0;
            // For the header "[GetCurReadings_Counters] 3 1", the words are the bracketed name,
            // "3" and "1", giving version 3, phase count 1 and key 3 + 1 × 256 = 259.
            if (!SetTypeOfName(Str_INI_GetSectionName(line), type) ||
                !ParseTextFile_GetSVAndMT(line, version, meterType))
                continue;
            auto& sets = AllSets[type];
            if (!sets)
                sets = std::make_shared<TSetsOfType>();
            // Two sections with the same type and key share one list, so the second continues the
            // first.
            auto& list = (*sets)[GetKey(version, meterType)];
            if (!list)
                list = std::make_shared<TSetList>();
            open = list;
            continue;
        }
        if (!open)
            continue;
        Str_TrimAfterFirst(line, L'#');
        const std::vector<UnicodeString> words = Words(line);
        TObis obis;
        // A line whose first word is no OBIS code, or reads as zero, is skipped with its flags.
        if (words.empty() || !obis.SetFromDecString(words[0]) || obis.IntVal == 0)
            continue;
        // A repeated OBIS code within one list does not add a second item; its flags are appended
        // to the first one found.
        std::shared_ptr<S_SetItem> item = FindObis(open, obis);
        if (!item) {
            item = std::make_shared<S_SetItem>();
            item->Object = T_DLMS_AttrMetDescriptor(obis, C_ICID_Data, 2);
            open->push_back(item);
        }
        item->RawFlags.insert(item->RawFlags.end(), words.begin() + 1, words.end());
    }
    return true;
}

bool TSPS_DefSet::ParseTextFile_GetSVAndMT(const UnicodeString& pLine, int& pSpodesVersion, int& pMeterType)
{
    const std::vector<UnicodeString> words = Words(pLine);
    pSpodesVersion = 0;
    pMeterType = 0;
    if (words.size() < 3)
        return false;
    // A non-numeric word reads as 0 and so fails the range check below.
    const int version = Str_ConvertToIntDef(words[1], 0);
    const int meterType = Str_ConvertToIntDef(words[2], 0);
    if (version < 1 || version > 6 || (meterType != 1 && meterType != 3))
        return false;
    pSpodesVersion = version;
    pMeterType = meterType;
    return true;
}

std::shared_ptr<TSPS_DefSet::S_SetItem> TSPS_DefSet::FindObis(const std::shared_ptr<TSetList>& pList, TObis pObis)
{
    if (pList)
        for (const auto& item : *pList)
            if (item && item->Object.Obis == pObis)
                return item;
    return nullptr;
}

std::shared_ptr<TSPS_DefSet::TSetList> TSPS_DefSet::GetList(E_SetType pType, int pKey) const
{
    // Null when the type is absent, its map pointer is null, or the key is absent.
    const auto sets = AllSets.find(pType);
    if (sets == AllSets.end() || !sets->second)
        return nullptr;
    const auto list = sets->second->find(pKey);
    return list == sets->second->end() ? nullptr : list->second;
}

} // namespace Korvel::Elmeter
