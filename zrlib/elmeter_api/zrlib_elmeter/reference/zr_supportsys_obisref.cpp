/*
 * Loads, saves and answers questions about a reference of OBIS-code names, kept in Items under a
 * key built from the set type and the code. Init reads "obisref.dat" from the local path. If that
 * file is absent, Init imports the older "langdict.dat" and writes the result out as
 * "obisref.dat". Each format has its own line parser, which fills Items through a reference.
 * Lookups walk a chain of fallback sets until one holds the code, then choose names by language.
 * Every member takes the recursive MainMutex, so members can call each other while holding it. A
 * separate class reads event-code captions from "eventref.dat".
 */
#include "reference/zr_supportsys_obisref.h"

#include <algorithm>

#include "zr_elmeter_limits.h"
#include "zr_files.h"
#include "reference/zr_supportsys_comdefs.h"

using namespace Korvel::System;

namespace Korvel::Elmeter {

namespace {

using TLock = std::lock_guard<std::recursive_mutex>;
using E_SetType = T_ObisInfo::E_SetType;

// Both names are appended directly to InitParams.LocalPath, so that path has to end with its
// separator.
const wchar_t* const C_ObisRefFile = L"obisref.dat";
const wchar_t* const C_LangDictFile = L"langdict.dat";

bool IsBlank(wchar_t pC) { return pC == L' ' || pC == L'\t'; }

std::size_t SkipBlanks(const UnicodeString& pLine, std::size_t pPos)
{
    while (pPos < pLine.size() && IsBlank(pLine[pPos]))
        ++pPos;
    return pPos;
}

// The position of the first of pStops at or after pPos, or the line's end.
std::size_t FindStop(const UnicodeString& pLine, std::size_t pPos, const wchar_t* pStops)
{
    const std::size_t stop = pPos < pLine.size() ? pLine.find_first_of(pStops, pPos) : UnicodeString::npos;
    return stop == UnicodeString::npos ? pLine.size() : stop;
}

UnicodeString Quoted(const UnicodeString& pText) { return L"\"" + pText + L"\""; }

UnicodeString LineError(unsigned pLineNo, const wchar_t* pMes)
{
    return L"Строка № " + Str_ToString_UInt(pLineNo) + L": " + pMes;
}

// One pass over the lines of "obisref.dat", with the current set, OBIS code and language.
class TObisRefParser {
public:
    // Holds references to the caller's error object and item map, so it must not outlive them.
    // ParseObisRef keeps it on its own stack.
    TObisRefParser(TError& pErr, std::map<uint64_t, T_ObisInfo>& pItems) : pvErr(pErr), pvItems(pItems) {}

    // Leading blanks are skipped. Blank lines, and lines starting with anything other than "[" or
    // "%" (such as the "#" lines of the written header), are accepted and ignored.
    bool Line(const UnicodeString& pLine, unsigned pLineNo)
    {
        const std::size_t start = SkipBlanks(pLine, 0);
        if (start >= pLine.size())
            return true;
        // Parsing works on the trimmed copy, but error messages quote the raw line.
        const UnicodeString line = pLine.substr(start);
        if (line[0] == L'[') {
            if (Header(line))
                return true;
            pvErr.Set_Parse(LineError(pLineNo, L"Не смог разобрать ОБИС-код (или его тип)"), pLine);
            return false;
        }
        if (line[0] == L'%')
            return Parameter(line, pLine, pLineNo);
        return true;
    }

private:
    TError& pvErr;
    std::map<uint64_t, T_ObisInfo>& pvItems;
    E_SetType pvSet = T_ObisInfo::C_Set_Unknown;
    TObis pvObis;
    // Not reset by a new header. A section's values therefore go to the language last named by
    // "%Lang", even when that was in an earlier section.
    E_InternationalLanguageCode pvLang = C_LangCode_None;

    // "[" name "]" OBIS; an unknown name skips the section without failing.
    bool Header(const UnicodeString& pLine)
    {
        // Trace for "[Spodes1] 1.2.3.4.5.6": the name runs from 1 to the "]" at 8, and the code is
        // read from 10 up to the next blank or the end of the line.
        const std::size_t nameStart = SkipBlanks(pLine, 1);
        if (nameStart >= pLine.size())
            return false;
        const std::size_t close = pLine.find(L']', nameStart);
        // A header with nothing after "]" fails, even when the set name would be unknown.
        if (close == UnicodeString::npos || close + 1 >= pLine.size())
            return false;
        const UnicodeString name = pLine.substr(nameStart, close - nameStart);
        if (name.empty())
            return false;
        const E_SetType set = TSPS_ObisReference::GetSetTypeByName(name);
        if (set == T_ObisInfo::C_Set_Unknown) {
            // Clearing the section leaves CurItem null, so the following "%" lines are parsed but
            // stored nowhere.
            pvSet = T_ObisInfo::C_Set_Unknown;
            pvObis.Clear();
            return true;
        }
        const std::size_t obisStart = SkipBlanks(pLine, close + 1);
        const std::size_t obisEnd = FindStop(pLine, obisStart, L" \t");
        TObis obis;
        // Text after the code and a blank, such as a "#" comment, is ignored. A code whose value
        // is zero is rejected.
        if (!obis.SetFromDecString(pLine.substr(obisStart, obisEnd - obisStart)) || obis.IntVal == 0)
            return false;
        pvSet = set;
        pvObis = obis;
        // A repeated header for the same set and code replaces the earlier entry, so its earlier
        // names are lost.
        pvItems[TSPS_ObisReference::GetKey(set, obis)] = T_ObisInfo(obis, set);
        return true;
    }

    T_ObisInfo* CurItem()
    {
        // Null outside a valid section, which makes every store method skip its write.
        if (pvSet == T_ObisInfo::C_Set_Unknown || pvObis.IntVal == 0)
            return nullptr;
        const auto it = pvItems.find(TSPS_ObisReference::GetKey(pvSet, pvObis));
        return it == pvItems.end() ? nullptr : &it->second;
    }

    // The item that values go to: needs a current language too.
    T_ObisInfo* ValueTarget() { return pvLang == C_LangCode_None ? nullptr : CurItem(); }

    bool Parameter(const UnicodeString& pLine, const UnicodeString& pRawLine, unsigned pLineNo)
    {
        // The parameter name runs from index 1 up to the first blank, "=" or ":".
        const std::size_t nameEnd = FindStop(pLine, 1, L" \t=:");
        // Fails when "%" is followed directly by a delimiter or ends the line.
        if (nameEnd == 1) {
            pvErr.Set_Parse(LineError(pLineNo, L"Не смог разобрать название параметра"), pRawLine);
            return false;
        }
        // Upper-cased, so "%full" and "%FULL" are the same parameter.
        const UnicodeString name = Str_ToUpperCopy(pLine.substr(1, nameEnd - 1));
        if (name == L"LANG")
            return Lang(pLine, nameEnd);
        // One delimiter after the name; the value follows.
        const std::size_t valueStart = nameEnd + 1;
        if (name == L"FULL" || name == L"SHORT" || name == L"DETAILS")
            return NameValue(pLine, valueStart, name);
        if (name == L"INT" || name == L"BITLR" || name == L"BITRL")
            return NumberedName(pLine, valueStart, name);
        // Any other parameter name is passed over without error.
        return true;
    }

    bool Lang(const UnicodeString& pLine, std::size_t pPos)
    {
        const std::size_t wordStart = SkipBlanks(pLine, pPos);
        // Example: "%Lang ru # note" reads "RU". Any word other than RU, EN or ZH sets no
        // language, so values are dropped until the next valid "%Lang".
        const std::size_t wordEnd = FindStop(pLine, wordStart, L" \t=:;,.(){}");
        const UnicodeString word = Str_ToUpperCopy(pLine.substr(wordStart, wordEnd - wordStart));
        pvLang = word == L"RU" ? C_LangCode_Russian
                 : word == L"EN" ? C_LangCode_English
                 : word == L"ZH" ? C_LangCode_Chinese
                                 : C_LangCode_None;
        // This creates the Name entry for the language before any "%Full" is read, so a language
        // with no name lines still has empty names.
        if (T_ObisInfo* item = ValueTarget())
            item->Name[pvLang].LangCode = pvLang;
        return true;
    }

    // The value lies between the first quote at or after pPos and the next quote. There is no
    // escaping, so a name cannot contain a quote.
    bool NameValue(const UnicodeString& pLine, std::size_t pPos, const UnicodeString& pName)
    {
        const std::size_t open = pPos < pLine.size() ? pLine.find(L'"', pPos) : UnicodeString::npos;
        // A missing quote returns false without setting pvErr, and the parse still stops at this
        // line.
        if (open == UnicodeString::npos || open + 1 >= pLine.size())
            return false;
        const std::size_t close = pLine.find(L'"', open + 1);
        if (close == UnicodeString::npos)
            return false;
        // The line is validated even when there is no target, so a malformed line fails inside a
        // skipped section too.
        if (T_ObisInfo* item = ValueTarget()) {
            T_ObisInfoNames& names = item->Name[pvLang];
            const UnicodeString value = pLine.substr(open + 1, close - open - 1);
            if (pName == L"FULL")
                names.FullName = value;
            else if (pName == L"SHORT")
                names.ShortName = value;
            else
                names.Description = value;
        }
        return true;
    }

    // Needs a number and then a quoted full name. The short name is optional, and its parse result
    // is not checked.
    bool NumberedName(const UnicodeString& pLine, std::size_t pPos, const UnicodeString& pName)
    {
        unsigned pos = static_cast<unsigned>(std::min(pPos, pLine.size()));
        int64_t number = 0;
        T_ObisInfoNames names;
        if (!Str_ParseNumber(pLine, pos, number) || !Str_ParseStringInQuotes(pLine, pos, names.FullName))
            return false;
        Str_ParseStringInQuotes(pLine, pos, names.ShortName);
        if (T_ObisInfo* item = ValueTarget()) {
            T_ValueInfoNames& values = item->ValueName[pvLang];
            if (pName == L"INT")
                values.IntNames[number] = names;
            else if (pName == L"BITLR")
                values.BitLRNames[static_cast<uint16_t>(number)] = names;
            else
                values.BitRLNames[static_cast<uint16_t>(number)] = names;
        }
        return true;
    }
};

// One pass over the lines of the older "langdict.dat".
class TLangDictParser {
public:
    // Same ownership as TObisRefParser; ParseLangDict keeps it on its own stack.
    TLangDictParser(TError& pErr, std::map<uint64_t, T_ObisInfo>& pItems) : pvErr(pErr), pvItems(pItems) {}

    // Lines starting with "#" are comments, "*" starts a code and ":" gives a Russian name. Every
    // other line is tried as an English name and never fails.
    bool Line(const UnicodeString& pLine, unsigned pLineNo)
    {
        const std::size_t start = SkipBlanks(pLine, 0);
        if (start >= pLine.size() || pLine[start] == L'#')
            return true;
        const wchar_t* failure = nullptr;
        if (pLine[start] == L'*')
            failure = ObisLine(pLine, start + 1);
        else if (pLine[start] == L':')
            failure = RussianName(pLine, start + 1);
        else
            EnglishName(pLine, start);
        if (failure == nullptr)
            return true;
        pvErr.Set_Parse(LineError(pLineNo, failure), pLine);
        return false;
    }

private:
    TError& pvErr;
    std::map<uint64_t, T_ObisInfo>& pvItems;
    E_SetType pvSet = T_ObisInfo::C_Set_Unknown;
    TObis pvObis;
    // Set by the first Russian name of the current code. EnglishName needs it, and a second ":"
    // line uses it to end the code.
    bool pvNameAdded = false;

    // The set's mark after "*" ("*" SPODES 3, "@" SPODUS 1, none SPODES 1), then the code.
    const wchar_t* ObisLine(const UnicodeString& pLine, std::size_t pPos)
    {
        if (pPos >= pLine.size())
            return L"Строка начинается с '*', но дальше нет кода ОБИС";
        // Example: "*@1.2.3.4.5.6" gives Spodus1, "**1.2.3.4.5.6" gives Spodes3, and
        // "*1.2.3.4.5.6" gives Spodes1.
        E_SetType set = T_ObisInfo::C_Set_Spodes1;
        if (pLine[pPos] == L'*') {
            set = T_ObisInfo::C_Set_Spodes3;
            ++pPos;
        } else if (pLine[pPos] == L'@') {
            set = T_ObisInfo::C_Set_Spodus1;
            ++pPos;
        }
        const std::size_t end = FindStop(pLine, pPos, L" \t#");
        const UnicodeString code = pLine.substr(pPos, end - pPos);
        TObis obis;
        // Codes of 10 characters or fewer are rejected before parsing. "1.2.3.4.5.6" has 11
        // characters and passes.
        if (code.size() <= 10 || !obis.SetFromDecString(code) || obis.IntVal == 0)
            return L"Не смог разобрать код ОБИС";
        pvSet = set;
        pvObis = obis;
        // Replaces any entry with the same key, and resets pvNameAdded so the new code takes a
        // name.
        pvItems[TSPS_ObisReference::GetKey(set, obis)] = T_ObisInfo(obis, set);
        pvNameAdded = false;
        return nullptr;
    }

    // A name in double quotes, or the rest of the line; "?" when empty.
    static bool ReadName(const UnicodeString& pLine, std::size_t pPos, UnicodeString& pName)
    {
        // Leading blanks are skipped. An unquoted name keeps the rest of the line, trailing blanks
        // included.
        pPos = SkipBlanks(pLine, pPos);
        if (pPos >= pLine.size())
            return false;
        if (pLine[pPos] == L'"') {
            const std::size_t close = pLine.find(L'"', pPos + 1);
            if (close == UnicodeString::npos)
                return false;
            pName = pLine.substr(pPos + 1, close - pPos - 1);
        } else {
            pName = pLine.substr(pPos);
        }
        if (pName.empty())
            pName = L"?";
        return true;
    }

    T_ObisInfo* CurItem()
    {
        if (pvSet == T_ObisInfo::C_Set_Unknown || pvObis.IntVal == 0)
            return nullptr;
        const auto it = pvItems.find(TSPS_ObisReference::GetKey(pvSet, pvObis));
        return it == pvItems.end() ? nullptr : &it->second;
    }

    // Only the first name line of a code counts; a second one ends the names of that code.
    const wchar_t* RussianName(const UnicodeString& pLine, std::size_t pPos)
    {
        T_ObisInfo* item = CurItem();
        if (item == nullptr)
            return nullptr;
        if (pvNameAdded) {
            // Clearing the code makes CurItem null, so every name line up to the next "*" line is
            // ignored.
            pvObis.Clear();
            pvNameAdded = false;
            return nullptr;
        }
        UnicodeString name;
        if (!ReadName(pLine, pPos, name))
            return L"Не смог разобрать название ОБИС";
        T_ObisInfoNames& names = item->Name[C_LangCode_Russian];
        names.FullName = name;
        names.LangCode = C_LangCode_Russian;
        pvNameAdded = true;
        return nullptr;
    }

    // "EN ... = name" after a Russian name; a line that does not read is passed over.
    void EnglishName(const UnicodeString& pLine, std::size_t pPos)
    {
        T_ObisInfo* item = CurItem();
        // Only the first two characters are compared, so any line starting with "en" in any case
        // and containing "=" qualifies.
        if (item == nullptr || !pvNameAdded || pLine.size() < pPos + 2 ||
            Str_ToUpperCopy(pLine.substr(pPos, 2)) != L"EN")
            return;
        const std::size_t equals = pLine.find(L'=', pPos);
        UnicodeString name;
        if (equals == UnicodeString::npos || !ReadName(pLine, equals + 1, name))
            return;
        T_ObisInfoNames& names = item->Name[C_LangCode_English];
        names.FullName = name;
        names.LangCode = C_LangCode_English;
    }
};

// The explanation at the top of every written "obisref.dat".
const wchar_t* const C_ObisRefHeader[] = {
    L"# файл справочника ОБИС-кодов",
    L"# Секция описания обис кода начинается с название его версии в квадратных скобках, после закрывающей скобки "
    L"через пробел(ы) указывается сам обис-код. После обис-кода (через пробелы) можно поместить комментарий. Пример:",
    L"# [Spodes1] 1.2.3.4.5.6  # Это обис-код",
    L"# Версии ОБИС-кода на данный момент поддерживаются такие (регистр не важен):",
    L"# SpodesX, где X от 1 до 6",
    L"# SpodesKMX, где X от 1 до 3",
    L"# SpodusX, где X от 1 до 3",
    L"# SpodusKMX, где X от 1 до 3",
    L"# Далее идут строчки параметров, начинающиеся с символа %",
    L"# Имена параметров поддерживаются такие:",
    L"# %Flags - Флаги применимости (и какие-то может быть другие) данного кода. Сейчас допустимы следующие названия "
    L"флагов:",
    L"# 1PhOnly 3PhOnly SplitOnly TransOnly AUSPDOnly KMOnly",
    L"# Флаги могут задаваться по нескольку в строке, разделение запятыми, в конце строки может быть комментарий, а "
    L"могут задаваться разными строчками. Причём если есть несколько строчек с флагами каждый флаг добавляется к уже "
    L"существующему списку, дубликаты перезаписываются.",
    L"# Например:",
    L"# %Flags 1PhOnly SplitOnly \t\t\t# Это только для однофазных счётчиков",
    L"# %Lang xx - Начинает секцию языка (по сути переключает текущий язык в данном ОБИС-коде) Допускается только один "
    L"код языка!",
    L"# RU - Русский",
    L"# EN - Английский",
    L"# ZH - Китайский (в принципе можно)",
    L"# Например:",
    L"# %Lang ru",
    L"# Основное (полное название) начинается с параметра %Full",
    L"# После него (через разделитель) в кавычках помещается само название. Вложенные кавычки не допускаются. Пример:",
    L"# %Full \"Это полное название ОБИС-кода\"",
    L"# После закрывающей кавычки допускается комментарий",
    L"# В качестве разделителя может выступать пробел, знак равно, двоеточие. Допустимые варианты:",
    L"# %Full=\"Это полное название ОБИС-кода\"",
    L"# %Full:\"Это полное название ОБИС-кода\"",
    L"# %Full:    \"Это полное название ОБИС-кода\"",
    L"# Дргуие названия:",
    L"# %Short - \"сокращённое наименование\"",
    L"# %Details: \"произвольное описание\"",
    L"# Парсинг параметров обис-кода идёт до конца файла или до начала следующей секции (обис-кода или другой секции в "
    L"квадратных скобках, если таковые в будущем появятся).",
};

// Writes one line per entry in the map's key order, for example %Int 5 "full" "short". The parser
// reads this back because the name ends at the blank.
template <class TNames>
void AddNumberedNames(TStringList& pLines, const wchar_t* pTag, const TNames& pNames)
{
    for (const auto& [number, names] : pNames)
        pLines.Add(UnicodeString(pTag) + Str_ToString_SInt(static_cast<int64_t>(number)) + L" " +
                   Quoted(names.FullName) + L" " + Quoted(names.ShortName));
}

void AddItemBlock(TStringList& pLines, const T_ObisInfo& pItem)
{
    pLines.Add(L"");
    const UnicodeString setName = TSPS_ObisReference::GetSetTypeName(pItem.SetType);
    const UnicodeString obisText = pItem.Obis.GetAsDecString();
    // A set without a name is written as a "#" line. Both parsers skip such lines on reload, so
    // the entry is dropped.
    if (setName.empty()) {
        pLines.Add(L"# [ Ошибка: тип набора не задан ] " + obisText);
        return;
    }
    pLines.Add(L"[" + setName + L"] " + obisText);
    UnicodeString flags = L"%Flags";
    for (const auto& flag : TSPS_ObisReference::Flags)
        if (pItem.IsApplPresent(flag.Value))
            flags += UnicodeString(L" ") + flag.Name;
    // The "%Flags" line is written commented out when the item has no applicability at all.
    pLines.Add(pItem.Applicability.empty() ? UnicodeString(L"# %Flags") : flags);
    UnicodeString categories = L"%Categories";
    for (const auto& cat : TSPS_ObisReference::Categories)
        if (pItem.IsCatPresent(cat.Value))
            categories += UnicodeString(L" ") + cat.Name;
    pLines.Add(pItem.Category.empty() ? UnicodeString(L"# %Categories") : categories);
    for (const auto& [lang, names] : pItem.Name) {
        // The language comes from names.LangCode, not from the map key. Entries whose LangCode has
        // no name are skipped along with their value names.
        const UnicodeString langName = TSPS_ObisReference::GetLangName(names.LangCode);
        if (langName.empty())
            continue;
        pLines.Add(L"");
        pLines.Add(L"%Lang " + langName);
        // "%Full = " parses back: the name stops at the blank, one delimiter is skipped, and the
        // value starts at the first quote after it.
        pLines.Add(L"%Full = " + Quoted(names.FullName));
        pLines.Add(L"%Short = " + Quoted(names.ShortName));
        pLines.Add(L"%Details = " + Quoted(names.Description));
        const auto values = pItem.ValueName.find(lang);
        if (values == pItem.ValueName.end())
            continue;
        const T_ValueInfoNames& v = values->second;
        // The blank separator line and the numbered names are written only when at least one of
        // the three maps has entries.
        if (v.IntNames.empty() && v.BitLRNames.empty() && v.BitRLNames.empty())
            continue;
        pLines.Add(L"");
        AddNumberedNames(pLines, L"%Int ", v.IntNames);
        AddNumberedNames(pLines, L"%BitLR ", v.BitLRNames);
        AddNumberedNames(pLines, L"%BitRL ", v.BitRLNames);
    }
}

// Reads the lines of a reference text file that exists and is not empty; false when it is too large or
// unreadable. pPresent tells whether there was anything to read.
bool LoadRefLines(TError& pErr, const UnicodeString& pFileName, TStringList& pLines, bool& pPresent)
{
    // A missing or zero-size file leaves pPresent false and returns true, so callers treat it as
    // an empty reference.
    uint64_t size = 0;
    pPresent = File_IsExists(pFileName) && File_GetSize(pFileName, size) && size > 0;
    if (!pPresent)
        return true;
    return SPS_CheckFileSize(pErr, pFileName, C_SPS_RefFileMaxSize) && pLines.LoadFromFile(pErr, pFileName);
}

} // namespace

// Used in both directions: GetSetTypeName writes these names, and GetSetTypeByName matches them in
// any case when reading.
const std::array<TSPS_ObisReference::S_SetType, 13> TSPS_ObisReference::Sets = {{
    {T_ObisInfo::C_Set_Spodes1, L"Spodes1"},
    {T_ObisInfo::C_Set_Spodes2, L"Spodes2"},
    {T_ObisInfo::C_Set_Spodes3, L"Spodes3"},
    {T_ObisInfo::C_Set_Spodes4, L"Spodes4"},
    {T_ObisInfo::C_Set_Spodes5, L"Spodes5"},
    {T_ObisInfo::C_Set_Spodes6, L"Spodes6"},
    {T_ObisInfo::C_Set_SpodesKM1, L"SpodesKM1"},
    {T_ObisInfo::C_Set_SpodesKM2, L"SpodesKM2"},
    {T_ObisInfo::C_Set_Spodus1, L"Spodus1"},
    {T_ObisInfo::C_Set_Spodus2, L"Spodus2"},
    {T_ObisInfo::C_Set_Spodus3, L"Spodus3"},
    {T_ObisInfo::C_Set_SpodusKM1, L"SpodusM1"},
    {T_ObisInfo::C_Set_SpodusKM2, L"SpodusM2"},
}};

// Flags are written in this array's order, whatever order they had in the item.
const std::array<TSPS_ObisReference::S_Flag, 6> TSPS_ObisReference::Flags = {{
    {T_ObisInfo::C_App_SpodusOnly, L"AUSPDOnly"},
    {T_ObisInfo::C_App_1PhOnly, L"1PhOnly"},
    {T_ObisInfo::C_App_3PhOnly, L"3PhOnly"},
    {T_ObisInfo::C_App_SplitOnly, L"SplitOnly"},
    {T_ObisInfo::C_App_TransOnly, L"TransOnly"},
    {T_ObisInfo::C_App_KMOnly, L"KMOnly"},
}};

const std::array<TSPS_ObisReference::S_Cat, 3> TSPS_ObisReference::Categories = {{
    {T_ObisInfo::C_Cat_EventCode, L"Event"},
    {T_ObisInfo::C_Cat_Clock, L"Clock"},
    {T_ObisInfo::C_Cat_TOP, L"Top"},
}};

// Example: with neither file present, the import succeeds with empty Items, so a "obisref.dat"
// holding only the header is written. The next Init loads that file. This method returns true in
// every case; failures are reported only in pErr.
bool TSPS_ObisReference::Init(TError& pErr, const S_InitParams& pParams)
{
    // The lock is recursive because LoadFromFile, InportFromLangDict, SaveToFile and Clear take it
    // again on the same thread.
    TLock lock(MainMutex);
    if (FlagInit) {
        Clear();
        FlagInit = false;
    }
    try {
        InitParams = pParams;
        const UnicodeString fileName = InitParams.LocalPath + C_ObisRefFile;
        if (File_IsExists(fileName))
            LoadFromFile(pErr, fileName);
        else if (InportFromLangDict(pErr))
            SaveToFile(pErr, fileName);
    } catch (const std::exception& e) {
        pErr.Set_Exception(e, L"TSPS_ObisReference::Init");
    }
    // Set after the try block, so FlagInit ends true even when loading or saving failed.
    FlagInit = true;
    return true;
}

bool TSPS_ObisReference::LoadFromFile(TError& pErr, const UnicodeString& pFileName)
{
    TLock lock(MainMutex);
    try {
        // Items are cleared before reading, so a failure leaves them empty or filled up to the
        // failing line.
        Clear();
        TStringList lines;
        bool present = false;
        if (!LoadRefLines(pErr, pFileName, lines, present))
            return false;
        // For a missing or empty file, FlagInit is left as it was.
        if (!present)
            return true;
        FlagInit = ParseObisRef(pErr, lines);
        return FlagInit;
    } catch (const std::exception& e) {
        pErr.Set_Exception(e, L"TSPS_ObisReference::LoadFromFile");
        return false;
    }
}

bool TSPS_ObisReference::ParseObisRef(TError& pErr, const TStringList& pLines)
{
    TLock lock(MainMutex);
    TObisRefParser parser(pErr, Items);
    unsigned lineNo = 0;
    // Stops at the first line the parser rejects, and keeps whatever items were added before it.
    for (const UnicodeString& line : pLines.Lines)
        if (!parser.Line(line, ++lineNo))
            return false;
    return true;
}

bool TSPS_ObisReference::SaveToFile(TError& pErr, const UnicodeString& pFileName)
{
    TLock lock(MainMutex);
    try {
        TStringList lines;
        for (const wchar_t* line : C_ObisRefHeader)
            lines.Add(line);
        // Items are written in key order. The set occupies the high bits of the key, so entries
        // are grouped by set and then ordered by code.
        for (const auto& [key, item] : Items)
            AddItemBlock(lines, item);
        FlagInit = lines.SaveToFile(pErr, pFileName);
        return FlagInit;
    } catch (const std::exception& e) {
        pErr.Set_Exception(e, L"TSPS_ObisReference::SaveToFile");
        return false;
    }
}

bool TSPS_ObisReference::InportFromLangDict(TError& pErr)
{
    TLock lock(MainMutex);
    // Clears even when no "langdict.dat" exists, so Items end up empty in that case and the method
    // returns true.
    Clear();
    TStringList lines;
    bool present = false;
    if (!LoadRefLines(pErr, InitParams.LocalPath + C_LangDictFile, lines, present))
        return false;
    return !present || ParseLangDict(pErr, lines);
}

bool TSPS_ObisReference::ParseLangDict(TError& pErr, const TStringList& pLines)
{
    TLock lock(MainMutex);
    TLangDictParser parser(pErr, Items);
    unsigned lineNo = 0;
    for (const UnicodeString& line : pLines.Lines)
        if (!parser.Line(line, ++lineNo))
            return false;
    return true;
}

void TSPS_ObisReference::Clear()
{
    TLock lock(MainMutex);
    Items.clear();
}

void TSPS_ObisReference::SetDefaultSet(T_ObisInfo::E_SetType pSet)
{
    TLock lock(MainMutex);
    DefaultSet = pSet;
}

T_ObisInfo::E_SetType TSPS_ObisReference::GetDefaultSet()
{
    TLock lock(MainMutex);
    return DefaultSet;
}

// Example: a Spodus1 request with no Spodus1 entry tries Spodes1 next and stops when
// GetFallbackSet returns Unknown. A SpodesKM2 request tries SpodesKM1, then Spodes5, then the set
// one below.
bool TSPS_ObisReference::GetItem(T_ObisInfo::E_SetType pSet, TObis pObis, T_ObisInfo& pResult)
{
    TLock lock(MainMutex);
    for (E_SetType set = pSet; set != T_ObisInfo::C_Set_Unknown; set = GetFallbackSet(set)) {
        const auto it = Items.find(GetKey(set, pObis));
        if (it != Items.end()) {
            pResult = it->second;
            return true;
        }
    }
    return false;
}

// An unknown code returns the code itself as decimal text. A known code with no names in pLang
// returns an empty string.
UnicodeString TSPS_ObisReference::pvGetName(TObis pObis, E_InternationalLanguageCode pLang, E_NameKind pKind)
{
    TLock lock(MainMutex);
    T_ObisInfo item;
    if (!GetItem(DefaultSet, pObis, item))
        return pObis.GetAsDecString();
    const auto names = item.Name.find(pLang);
    if (names == item.Name.end())
        return UnicodeString();
    // Any kind other than C_Name_Full gives the short name.
    return pKind == C_Name_Full ? names->second.FullName : names->second.ShortName;
}

UnicodeString TSPS_ObisReference::GetObisName_Full(TObis pObis) { return pvGetName(pObis, CurLanguage, C_Name_Full); }
UnicodeString TSPS_ObisReference::GetObisName_Short(TObis pObis) { return pvGetName(pObis, CurLanguage, C_Name_Short); }
UnicodeString TSPS_ObisReference::GetObisName_RU_Full(TObis pObis)
{
    return pvGetName(pObis, C_LangCode_Russian, C_Name_Full);
}
UnicodeString TSPS_ObisReference::GetObisName_RU_Short(TObis pObis)
{
    return pvGetName(pObis, C_LangCode_Russian, C_Name_Short);
}

// Uses CurLanguage only. It returns an empty string when the code, the language or the value is
// missing.
UnicodeString TSPS_ObisReference::GetIntValueName(TObis pObis, long long pValue)
{
    TLock lock(MainMutex);
    T_ObisInfo item;
    if (!GetItem(DefaultSet, pObis, item))
        return UnicodeString();
    const auto values = item.ValueName.find(CurLanguage);
    if (values == item.ValueName.end())
        return UnicodeString();
    const auto name = values->second.IntNames.find(pValue);
    return name == values->second.IntNames.end() ? UnicodeString() : name->second.FullName;
}

UnicodeString TSPS_ObisReference::GetSetTypeName(T_ObisInfo::E_SetType pSet)
{
    for (const auto& set : Sets)
        if (set.Value == pSet)
            return set.Name;
    return UnicodeString();
}

T_ObisInfo::E_SetType TSPS_ObisReference::GetSetTypeByName(const UnicodeString& pName)
{
    // Both sides are upper-cased, so "spodes3" and "SPODES3" find the same set.
    const UnicodeString upper = Str_ToUpperCopy(pName);
    for (const auto& set : Sets)
        if (Str_ToUpperCopy(set.Name) == upper)
            return set.Value;
    return T_ObisInfo::C_Set_Unknown;
}

UnicodeString TSPS_ObisReference::GetLangName(E_InternationalLanguageCode pLang)
{
    // The lower-case names are written after "%Lang". The parser upper-cases them, so they read
    // back as the same codes.
    switch (pLang) {
    case C_LangCode_Russian:
        return L"ru";
    case C_LangCode_English:
        return L"en";
    case C_LangCode_Chinese:
        return L"zh";
    default:
        return UnicodeString();
    }
}

// Returns the next set to try in GetItem. Every set not listed, Spodes1 among them, maps to
// Unknown, which ends the search.
T_ObisInfo::E_SetType TSPS_ObisReference::GetFallbackSet(T_ObisInfo::E_SetType pSet)
{
    switch (pSet) {
    case T_ObisInfo::C_Set_Spodes2:
    case T_ObisInfo::C_Set_Spodes3:
    case T_ObisInfo::C_Set_Spodes4:
    case T_ObisInfo::C_Set_Spodes5:
    case T_ObisInfo::C_Set_Spodes6:
    case T_ObisInfo::C_Set_Spodus2:
    case T_ObisInfo::C_Set_Spodus3:
        // Steps to the enumerator one below the given one.
        return static_cast<E_SetType>(pSet - 1);
    case T_ObisInfo::C_Set_SpodesKM2:
        return T_ObisInfo::C_Set_SpodesKM1;
    case T_ObisInfo::C_Set_SpodesKM1:
        return T_ObisInfo::C_Set_Spodes5;
    case T_ObisInfo::C_Set_Spodus1:
        return T_ObisInfo::C_Set_Spodes1;
    case T_ObisInfo::C_Set_SpodusKM2:
        return T_ObisInfo::C_Set_SpodusKM1;
    case T_ObisInfo::C_Set_SpodusKM1:
        return T_ObisInfo::C_Set_Spodus3;
    default:
        return T_ObisInfo::C_Set_Unknown;
    }
}

uint64_t TSPS_ObisReference::GetKey(T_ObisInfo::E_SetType pSet, TObis pObis)
{
    // Example: a set whose value is 1 and a code whose IntVal is V give (1 << 48) | V. Any bits of
    // IntVal above 48 are dropped. GetSet and GetObis reverse this.
    return (static_cast<uint64_t>(static_cast<uint32_t>(pSet)) << 48) | (pObis.IntVal & 0xFFFFFFFFFFFFull);
}

T_ObisInfo::E_SetType TSPS_ObisReference::GetSet(uint64_t pKey) { return static_cast<E_SetType>(pKey >> 48); }

TObis TSPS_ObisReference::GetObis(uint64_t pKey) { return TObis(pKey & 0xFFFFFFFFFFFFull); }

// ================= event codes =================

bool TSPS_EventCodeReference::Init(const UnicodeString& pFilePath)
{
    // Cleared first, so a failed load leaves no codes. The error details stay in the local err and
    // are not passed to the caller.
    Items.clear();
    const UnicodeString fileName = pFilePath + L"eventref.dat";
    TError err;
    T_TreeParam tree;
    if (!SPS_CheckFileSize(err, fileName, C_SPS_RefFileMaxSize) || !tree.LoadFromFile(err, fileName))
        return false;
    AddFromTree(tree);
    return true;
}

void TSPS_EventCodeReference::AddFromTree(const T_TreeParam& pTree)
{
    for (const auto& node : pTree.Items) {
        TObis obis;
        // Only object nodes whose value parses to a non-zero OBIS code are read. Other nodes are
        // skipped silently.
        if (node->Type != T_TreeParamObject::C_Object || !obis.SetFromDecString(node->Value) || obis.IntVal == 0)
            continue;
        for (const auto& child : node->SubItems) {
            if (child->Tag != L"Code")
                continue;
            const int code = Str_ConvertToIntDef(child->Value, 0);
            // A code that converts to 0 is skipped, so 0 never appears as an event code.
            if (code == 0)
                continue;
            S_RefItem item;
            item.Obis = obis;
            item.Code = code;
            for (const auto& param : child->SubItems) {
                if (param->Tag == L"FullName")
                    item.FullName = param->Value;
                else if (param->Tag == L"ShortName")
                    item.ShortName = param->Value;
            }
            // A repeated OBIS and code pair replaces the earlier entry.
            Items[obis.IntVal][code] = std::move(item);
        }
    }
}

// Returns a default-constructed item when either the code or the event code is absent.
TSPS_EventCodeReference::S_RefItem TSPS_EventCodeReference::FindItem(TObis pObis, int pCode) const
{
    const auto codes = Items.find(pObis.IntVal);
    if (codes == Items.end())
        return S_RefItem();
    const auto item = codes->second.find(pCode);
    return item == codes->second.end() ? S_RefItem() : item->second;
}

bool TSPS_EventCodeReference::IsObisExist(TObis pObis) const
{
    const auto codes = Items.find(pObis.IntVal);
    // An OBIS code counts only when at least one event code was stored under it.
    return codes != Items.end() && !codes->second.empty();
}

} // namespace Korvel::Elmeter
