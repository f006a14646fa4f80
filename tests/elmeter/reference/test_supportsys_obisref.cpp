/*
 * Tests the OBIS reference table. Covered are the section format (bracketed set headers followed
 * by %-parameter lines), the older star-prefixed dictionary, saving and loading the file, lookup
 * that falls back through older sets, and Init building the file from the dictionary. Each test
 * builds a fresh TSPS_ObisReference and a TError and feeds text through Lines or through files in
 * a temp directory. It then checks Items, addressed by Key(set, code), together with the last
 * error item. The parse is expected to stop at a malformed line while keeping the items already
 * read, and a header with an unknown set name skips its whole section without an error.
 */
#include <gtest/gtest.h>

#include "reference_test_support.h"
#include "zr_elmeter_limits.h"
#include "reference/zr_supportsys_obisref.h"

using namespace Korvel::Elmeter;
using namespace Korvel::Elmeter::Test;
using namespace Korvel::System;

namespace {

// Builds a TStringList from literal lines so each case can state its input inline; the line
// numbers in expected error messages count from one in this order.
TStringList Lines(std::initializer_list<const wchar_t*> pLines)
{
    TStringList list;
    for (const wchar_t* line : pLines)
        list.Add(line);
    return list;
}

// Builds the map key the same way the class does, so tests can address Items without knowing how
// the set and the code are packed into the 64-bit value.
uint64_t Key(T_ObisInfo::E_SetType pSet, const wchar_t* pObis) { return TSPS_ObisReference::GetKey(pSet, TObis(pObis)); }

// One header line case: whether the parse should succeed, and which set and code the single
// resulting item must have.
struct S_HeaderCase {
    const char* Name;
    const wchar_t* Line;
    bool Ok;
    T_ObisInfo::E_SetType Set; // C_Set_Unknown: no item made
    const wchar_t* Obis;
};

class ObisRefHeader : public ::testing::TestWithParam<S_HeaderCase> {};

TEST_P(ObisRefHeader, MakesAnItemSkipsTheSectionOrFails)
{
    const S_HeaderCase& c = GetParam();
    TSPS_ObisReference ref;
    TError err;
    EXPECT_EQ(ref.ParseObisRef(err, Lines({L"# comment", c.Line})), c.Ok);
    if (!c.Ok) {
        ASSERT_TRUE(err.IsError());
        EXPECT_EQ(err.GetLastCode(), C_ERC_Parse);
        EXPECT_EQ(err.GetLastItem()->MesMain, L"Строка № 2: Не смог разобрать ОБИС-код (или его тип)");
        // MesDetails carries the whole offending line as given, leading blanks included.
        EXPECT_EQ(err.GetLastItem()->MesDetails, c.Line);
    }
    // Skipped sections (Ok true) and failed lines (Ok false) must both leave the table empty; only
    // a recognised set with a valid code adds an item.
    if (c.Set == T_ObisInfo::C_Set_Unknown) {
        EXPECT_TRUE(ref.Items.empty());
        return;
    }
    ASSERT_EQ(ref.Items.size(), 1u);
    EXPECT_EQ(ref.Items.begin()->first, Key(c.Set, c.Obis));
    // The key and the stored SetType must agree; for example [SpodusM1] must land in
    // C_Set_SpodusKM1.
    EXPECT_EQ(ref.Items.begin()->second.SetType, c.Set);
}

// Leading blanks, a tab after the bracket, a lower-case set name and a trailing # comment are
// accepted. An unknown name is skipped even when its code is unreadable. A known name with a bad,
// missing or all-zero code fails, as do empty brackets and a missing closing bracket.
INSTANTIATE_TEST_SUITE_P(
    Lines, ObisRefHeader,
    ::testing::Values(
        S_HeaderCase{"NameInAnyCaseWithComment", L"  [spodes3] 0.0.96.1.0.255 # serial", true, T_ObisInfo::C_Set_Spodes3,
                     L"0.0.96.1.0.255"},
        S_HeaderCase{"DataCollectorModuleName", L"[SpodusM1]\t0.0.1.0.0.255", true, T_ObisInfo::C_Set_SpodusKM1,
                     L"0.0.1.0.0.255"},
        S_HeaderCase{"UnknownNameSkipped", L"[Spodes9] 1.0.1.8.0.255", true, T_ObisInfo::C_Set_Unknown, L""},
        S_HeaderCase{"UnknownNameWithBadCodeSkipped", L"[Other] x", true, T_ObisInfo::C_Set_Unknown, L""},
        S_HeaderCase{"EmptyBrackets", L"[] 1.0.1.8.0.255", false, T_ObisInfo::C_Set_Unknown, L""},
        S_HeaderCase{"OnlyBlanksAfterBracket", L"[   ", false, T_ObisInfo::C_Set_Unknown, L""},
        S_HeaderCase{"NoClosingBracket", L"[Spodes1 1.0.1.8.0.255", false, T_ObisInfo::C_Set_Unknown, L""},
        S_HeaderCase{"NothingAfterBracket", L"[Spodes1]", false, T_ObisInfo::C_Set_Unknown, L""},
        S_HeaderCase{"ZeroCode", L"[Spodes1] 0.0.0.0.0.0", false, T_ObisInfo::C_Set_Unknown, L""},
        S_HeaderCase{"BadCode", L"[Spodes1] 1.0.x.8.0.255", false, T_ObisInfo::C_Set_Unknown, L""}),
    [](const ::testing::TestParamInfo<S_HeaderCase>& pInfo) { return std::string(pInfo.param.Name); });

// Parameters go to the item of the latest header and to the language of the latest %Lang line. Key
// casing and '=', ':' or blank delimiters are interchangeable. %Int keeps only the magnitude of
// -3, %Flags is accepted but not stored, and a section under an unknown set swallows its
// parameters. The language carries from one item to the next, so the Spodes2 item gets an English
// name; after '%Lang=ru' the following %Full is dropped rather than written to either language.
TEST(ObisRefParse, ParametersFillTheCurrentLanguageOfTheCurrentItem)
{
    TSPS_ObisReference ref;
    TError err;
    ASSERT_TRUE(ref.ParseObisRef(err, Lines({
                                          L"[Spodes1] 1.0.12.7.0.255",
                                          L"%Lang ru",
                                          L"%Full = \"Напряжение фазы\" # comment",
                                          L"%short:   \"U\"",
                                          L"%DETAILS\"\"",
                                          L"%Int -3 \"Три\" \"3\"",
                                          L"%BitLR 3 \"Бит три\" \"б3\"",
                                          L"%BitRL 0 \"Бит ноль\"",
                                          L"%Flags 1PhOnly",
                                          L"%Lang EN",
                                          L"%Full \"Voltage\"",
                                          L"[Spodes9] 1.0.13.7.0.255",
                                          L"%Full \"ignored\"",
                                          L"[Spodes2] 1.0.14.7.0.255",
                                          L"%Full \"Frequency, language carried over\"",
                                          L"%Lang=ru",
                                          L"%Full \"no language: ignored\"",
                                      })))
        << err.GetFrStr();
    // Only two items: the Spodes9 section made none.
    ASSERT_EQ(ref.Items.size(), 2u);
    const T_ObisInfo& u = ref.Items.at(Key(T_ObisInfo::C_Set_Spodes1, L"1.0.12.7.0.255"));
    const T_ObisInfoNames& ru = u.Name.at(C_LangCode_Russian);
    EXPECT_EQ(ru.FullName, L"Напряжение фазы");
    EXPECT_EQ(ru.ShortName, L"U");
    // '%DETAILS""' with no delimiter still parses, storing an empty description.
    EXPECT_EQ(ru.Description, L"");
    EXPECT_EQ(u.Name.at(C_LangCode_English).FullName, L"Voltage");
    // The language code is also stored inside each names record, not only as the map key.
    EXPECT_EQ(u.Name.at(C_LangCode_English).LangCode, C_LangCode_English);
    const T_ValueInfoNames& values = u.ValueName.at(C_LangCode_Russian);
    EXPECT_EQ(values.IntNames.at(3).FullName, L"Три"); // the sign is not read
    EXPECT_EQ(values.BitLRNames.at(3).ShortName, L"б3");
    EXPECT_EQ(values.BitRLNames.at(0).FullName, L"Бит ноль");
    EXPECT_TRUE(u.Applicability.empty()); // flags are not read
    const T_ObisInfo& f = ref.Items.at(Key(T_ObisInfo::C_Set_Spodes2, L"1.0.14.7.0.255"));
    EXPECT_EQ(f.Name.at(C_LangCode_English).FullName, L"Frequency, language carried over");
    // Nothing Russian reaches the second item, because the language carried over from the first
    // item was English.
    EXPECT_EQ(f.Name.count(C_LangCode_Russian), 0u);
}

// Every delimiter form and a lower-case key must give the same Russian full name; a failing line
// is printed as UTF-8.
TEST(ObisRefParse, FullDelimitersAllReadTheSameName)
{
    for (const wchar_t* line : {L"%Full = \"Имя\"", L"%Full \"Имя\"", L"%Full:    \"Имя\"", L"%full=\"Имя\""}) {
        TSPS_ObisReference ref;
        TError err;
        ASSERT_TRUE(ref.ParseObisRef(err, Lines({L"[Spodes1] 1.0.1.8.0.255", L"%Lang ru", line})));
        EXPECT_EQ(ref.GetObisName_RU_Full(TObis(L"1.0.1.8.0.255")), L"Имя") << StrConvert_WStrToUtf8(line);
    }
}

// A value line that must stop the parse; Error, when set, is the expected main message.
struct S_ValueFailCase {
    const char* Name;
    const wchar_t* Line;
    const wchar_t* Error; // null: false without an error item
};

class ObisRefValueFail : public ::testing::TestWithParam<S_ValueFailCase> {};

TEST_P(ObisRefValueFail, EndsTheParseAndKeepsWhatWasRead)
{
    const S_ValueFailCase& c = GetParam();
    TSPS_ObisReference ref;
    TError err;
    EXPECT_FALSE(ref.ParseObisRef(err, Lines({L"[Spodes1] 1.0.1.8.0.255", L"%Lang ru", L"%Full \"Имя\"", c.Line,
                                              L"[Spodes1] 1.0.2.8.0.255"})));
    // Malformed values end the parse with false yet add no error item; only an empty parameter
    // name after % reports one.
    if (c.Error == nullptr)
        EXPECT_FALSE(err.IsError());
    else
        EXPECT_EQ(err.GetLastItem()->MesMain, c.Error);
    // What was read before the bad line stays: the first item and its Russian name.
    EXPECT_EQ(ref.Items.size(), 1u);
    EXPECT_EQ(ref.GetObisName_RU_Full(TObis(L"1.0.1.8.0.255")), L"Имя");
}

// Cases: missing quotes, a missing closing quote, a lone quote, a key with no value, %Int with no
// number or no name, and a number too large to read.
INSTANTIATE_TEST_SUITE_P(
    Lines, ObisRefValueFail,
    ::testing::Values(S_ValueFailCase{"FullWithoutQuotes", L"%Full Имя", nullptr},
                      S_ValueFailCase{"FullWithoutClosingQuote", L"%Full \"Имя", nullptr},
                      S_ValueFailCase{"QuoteAtTheEnd", L"%Short \"", nullptr},
                      S_ValueFailCase{"FullNameOnly", L"%Full", nullptr},
                      S_ValueFailCase{"IntWithoutNumber", L"%Int \"Имя\"", nullptr},
                      S_ValueFailCase{"IntWithoutName", L"%Int 5", nullptr},
                      S_ValueFailCase{"IntWithAHugeNumber", L"%Int 99999999999999999999 \"x\"", nullptr},
                      S_ValueFailCase{"EmptyParameterName", L"% Full \"x\"",
                                      L"Строка № 4: Не смог разобрать название параметра"}),
    [](const ::testing::TestParamInfo<S_ValueFailCase>& pInfo) { return std::string(pInfo.param.Name); });

// The explanation every written file starts with.
const char* const C_ExpectedHeader[] = {
    "# файл справочника ОБИС-кодов",
    "# Секция описания обис кода начинается с название его версии в квадратных скобках, после закрывающей скобки через "
    "пробел(ы) указывается сам обис-код. После обис-кода (через пробелы) можно поместить комментарий. Пример:",
    "# [Spodes1] 1.2.3.4.5.6  # Это обис-код",
    "# Версии ОБИС-кода на данный момент поддерживаются такие (регистр не важен):",
    "# SpodesX, где X от 1 до 6",
    "# SpodesKMX, где X от 1 до 3",
    "# SpodusX, где X от 1 до 3",
    "# SpodusKMX, где X от 1 до 3",
    "# Далее идут строчки параметров, начинающиеся с символа %",
    "# Имена параметров поддерживаются такие:",
    "# %Flags - Флаги применимости (и какие-то может быть другие) данного кода. Сейчас допустимы следующие названия "
    "флагов:",
    "# 1PhOnly 3PhOnly SplitOnly TransOnly AUSPDOnly KMOnly",
    "# Флаги могут задаваться по нескольку в строке, разделение запятыми, в конце строки может быть комментарий, а могут "
    "задаваться разными строчками. Причём если есть несколько строчек с флагами каждый флаг добавляется к уже "
    "существующему списку, дубликаты перезаписываются.",
    "# Например:",
    "# %Flags 1PhOnly SplitOnly \t\t\t# Это только для однофазных счётчиков",
    "# %Lang xx - Начинает секцию языка (по сути переключает текущий язык в данном ОБИС-коде) Допускается только один "
    "код языка!",
    "# RU - Русский",
    "# EN - Английский",
    "# ZH - Китайский (в принципе можно)",
    "# Например:",
    "# %Lang ru",
    "# Основное (полное название) начинается с параметра %Full",
    "# После него (через разделитель) в кавычках помещается само название. Вложенные кавычки не допускаются. Пример:",
    "# %Full \"Это полное название ОБИС-кода\"",
    "# После закрывающей кавычки допускается комментарий",
    "# В качестве разделителя может выступать пробел, знак равно, двоеточие. Допустимые варианты:",
    "# %Full=\"Это полное название ОБИС-кода\"",
    "# %Full:\"Это полное название ОБИС-кода\"",
    "# %Full:    \"Это полное название ОБИС-кода\"",
    "# Дргуие названия:",
    "# %Short - \"сокращённое наименование\"",
    "# %Details: \"произвольное описание\"",
    "# Парсинг параметров обис-кода идёт до конца файла или до начала следующей секции (обис-кода или другой секции в "
    "квадратных скобках, если таковые в будущем появятся).",
};

// Items are written in the table's key order, so the set-less item comes first, then Spodes1, then
// Spodes2.
TEST(ObisRefFile, WrittenFileIsHeaderAndItemBlocksAndReadsBack)
{
    TTempDir dir;
    TSPS_ObisReference ref;
    TError err;
    ASSERT_TRUE(ref.ParseObisRef(err, Lines({L"[Spodes2] 1.0.32.7.0.255", L"%Lang ru", L"%Full \"Напряжение\"",
                                             L"%BitLR 3 \"Бит\" \"б\"", L"%Int 2 \"Два\"", L"%Lang en",
                                             L"%Short \"U\"", L"[Spodes1] 0.0.96.3.10.255"})));
    // Items.begin() is the Spodes1 item, as the expected file shows, so the 3PhOnly flag is
    // written under that header.
    ref.Items.begin()->second.Applicability.insert(T_ObisInfo::C_App_3PhOnly);
    // An item with no set is written only as a commented error line, so it is not read back.
    ref.Items[Key(T_ObisInfo::C_Set_Unknown, L"1.2.3.4.5.6")] = T_ObisInfo(TObis(L"1.2.3.4.5.6"), T_ObisInfo::C_Set_Unknown);
    ASSERT_TRUE(ref.SaveToFile(err, dir.W("obisref.dat"))) << err.GetFrStr();

    // The file starts with the UTF-8 byte-order mark, then the header comments, with every line
    // ending in CRLF.
    std::string expected = "\xEF\xBB\xBF";
    for (const char* line : C_ExpectedHeader)
        expected += std::string(line) + "\r\n";
    // Each item block starts with an empty line. A known item writes its header, its flags or a
    // commented %Flags when there are none, then a commented %Categories. Next come the language
    // blocks, en before ru, each with all three names quoted even when empty. The value names
    // follow the last language block, and their empty short names are quoted too.
    for (const char* line : {"", "# [ Ошибка: тип набора не задан ] 1.2.3.4.5.6", "", "[Spodes1] 0.0.96.3.10.255",
                             "%Flags 3PhOnly", "# %Categories", "", "[Spodes2] 1.0.32.7.0.255", "# %Flags",
                             "# %Categories", "", "%Lang en", "%Full = \"\"", "%Short = \"U\"", "%Details = \"\"", "",
                             "%Lang ru", "%Full = \"Напряжение\"", "%Short = \"\"", "%Details = \"\"", "",
                             "%Int 2 \"Два\" \"\"", "%BitLR 3 \"Бит\" \"б\""})
        expected += std::string(line) + "\r\n";
    EXPECT_EQ(ReadBytes(dir.Path() / "obisref.dat"), expected);

    TSPS_ObisReference back;
    // Reading the file back drops the set-less item and keeps the names and value names.
    ASSERT_TRUE(back.LoadFromFile(err, dir.W("obisref.dat"))) << err.GetFrStr();
    ASSERT_EQ(back.Items.size(), 2u);
    const T_ObisInfo& u = back.Items.at(Key(T_ObisInfo::C_Set_Spodes2, L"1.0.32.7.0.255"));
    EXPECT_EQ(u.Name.at(C_LangCode_Russian).FullName, L"Напряжение");
    EXPECT_EQ(u.Name.at(C_LangCode_English).ShortName, L"U");
    EXPECT_EQ(u.ValueName.at(C_LangCode_Russian).IntNames.at(2).FullName, L"Два");
    EXPECT_EQ(u.ValueName.at(C_LangCode_Russian).BitLRNames.at(3).FullName, L"Бит");
    // The written %Flags line comes back empty, since the parser does not store flags.
    EXPECT_TRUE(back.Items.at(Key(T_ObisInfo::C_Set_Spodes1, L"0.0.96.3.10.255")).Applicability.empty());
}

TEST(ObisRefFile, MissingOrEmptyFileGivesAnEmptyTableAndAnOversizedOneIsRefused)
{
    TTempDir dir;
    TSPS_ObisReference ref;
    TError err;
    // A file that does not exist loads as success.
    EXPECT_TRUE(ref.LoadFromFile(err, dir.W("none.dat")));
    WriteBytes(dir.Path() / "empty.dat", "");
    // An empty file also loads as success and adds no error item.
    EXPECT_TRUE(ref.LoadFromFile(err, dir.W("empty.dat")));
    EXPECT_FALSE(err.IsError());

    WriteBytes(dir.Path() / "big.dat", "[Spodes1] 1.0.1.8.0.255\n");
    // One byte past C_SPS_RefFileMaxSize makes the load refuse the file with C_ERC_LimitExceeded
    // and leaves the table empty.
    std::filesystem::resize_file(dir.Path() / "big.dat", C_SPS_RefFileMaxSize + 1);
    EXPECT_FALSE(ref.LoadFromFile(err, dir.W("big.dat")));
    EXPECT_EQ(err.GetLastCode(), C_ERC_LimitExceeded);
    EXPECT_TRUE(ref.Items.empty());
}

TEST(ObisRefLookup, FallsBackThroughOlderSets)
{
    using S = T_ObisInfo;
    // Each SpodusKM and Spodus set falls back to the next older one, ending at Spodes1, which has
    // no fallback.
    const std::vector<S::E_SetType> chain = {S::C_Set_SpodusKM2, S::C_Set_SpodusKM1, S::C_Set_Spodus3,
                                             S::C_Set_Spodus2,   S::C_Set_Spodus1,   S::C_Set_Spodes1};
    for (std::size_t i = 0; i + 1 < chain.size(); ++i)
        EXPECT_EQ(TSPS_ObisReference::GetFallbackSet(chain[i]), chain[i + 1]);
    EXPECT_EQ(TSPS_ObisReference::GetFallbackSet(S::C_Set_Spodes1), S::C_Set_Unknown);
    // The SpodesKM line joins the Spodes line at Spodes5, and Spodes6 also falls back to Spodes5.
    EXPECT_EQ(TSPS_ObisReference::GetFallbackSet(S::C_Set_SpodesKM2), S::C_Set_SpodesKM1);
    EXPECT_EQ(TSPS_ObisReference::GetFallbackSet(S::C_Set_SpodesKM1), S::C_Set_Spodes5);
    EXPECT_EQ(TSPS_ObisReference::GetFallbackSet(S::C_Set_Spodes6), S::C_Set_Spodes5);

    TSPS_ObisReference ref;
    TError err;
    ASSERT_TRUE(ref.ParseObisRef(err, Lines({L"[Spodes2] 1.0.1.8.0.255", L"%Lang ru", L"%Full \"Из второго\"",
                                             L"%Short \"A+\"", L"%Int 1 \"Один\"", L"[Spodes1] 1.0.2.8.0.255",
                                             L"%Lang en", L"%Full \"English only\""})));
    // A fresh table defaults to Spodes4, and lookups from there reach the Spodes2 item by falling
    // back.
    EXPECT_EQ(ref.GetDefaultSet(), S::C_Set_Spodes4);
    EXPECT_EQ(ref.GetObisName_RU_Full(TObis(L"1.0.1.8.0.255")), L"Из второго");
    EXPECT_EQ(ref.GetObisName_Short(TObis(L"1.0.1.8.0.255")), L"A+");
    EXPECT_EQ(ref.GetIntValueName(TObis(L"1.0.1.8.0.255"), 1), L"Один");
    // A value with no name gives an empty string.
    EXPECT_EQ(ref.GetIntValueName(TObis(L"1.0.1.8.0.255"), 2), L"");
    EXPECT_EQ(ref.GetObisName_RU_Full(TObis(L"1.0.2.8.0.255")), L""); // known code, no Russian names
    // A code in no set gives back its own text.
    EXPECT_EQ(ref.GetObisName_RU_Full(TObis(L"1.0.3.8.0.255")), L"1.0.3.8.0.255");
    // From Spodes1 the Spodes2 item is out of reach, since fallback only goes toward older sets.
    ref.SetDefaultSet(S::C_Set_Spodes1);
    EXPECT_EQ(ref.GetObisName_RU_Full(TObis(L"1.0.1.8.0.255")), L"1.0.1.8.0.255");
    // The SpodusKM2 chain reaches the Spodes1 item, yet GetObisName_Full still gives an empty
    // string for it.
    ref.SetDefaultSet(S::C_Set_SpodusKM2);
    EXPECT_EQ(ref.GetObisName_Full(TObis(L"1.0.2.8.0.255")), L"");
}

TEST(ObisRefLangDict, ImportsCodesOfEachSetWithTheirNames)
{
    TSPS_ObisReference ref;
    TError err;
    // '*@' before a code gives Spodus1, '**' gives Spodes3 and a single '*' gives Spodes1. A ':'
    // line holds the Russian name, quoted or not, and an 'en =' line holds the English one. A
    // second ':' line ends the names of that code, so the EN line after it is ignored.
    ASSERT_TRUE(ref.ParseLangDict(err, Lines({
                                           L"# old dictionary",
                                           L"*@1.0.1.8.0.255 # collector",
                                           L":\"Активная энергия\"",
                                           L"  en = \"Active energy\"",
                                           L"**1.0.2.8.0.255",
                                           L": Экспорт без кавычек",
                                           L":second name ends the names of this code",
                                           L"EN = ignored",
                                           L"*1.0.3.8.0.255",
                                           L":\"\"",
                                       })))
        << err.GetFrStr();
    ASSERT_EQ(ref.Items.size(), 3u);
    const T_ObisInfo& a = ref.Items.at(Key(T_ObisInfo::C_Set_Spodus1, L"1.0.1.8.0.255"));
    EXPECT_EQ(a.Name.at(C_LangCode_Russian).FullName, L"Активная энергия");
    EXPECT_EQ(a.Name.at(C_LangCode_English).FullName, L"Active energy");
    EXPECT_EQ(a.Name.at(C_LangCode_English).LangCode, C_LangCode_English);
    const T_ObisInfo& b = ref.Items.at(Key(T_ObisInfo::C_Set_Spodes3, L"1.0.2.8.0.255"));
    EXPECT_EQ(b.Name.at(C_LangCode_Russian).FullName, L"Экспорт без кавычек");
    EXPECT_EQ(b.Name.count(C_LangCode_English), 0u);
    // An empty quoted name is stored as '?'.
    EXPECT_EQ(ref.Items.at(Key(T_ObisInfo::C_Set_Spodes1, L"1.0.3.8.0.255")).Name.at(C_LangCode_Russian).FullName,
              L"?");
}

struct S_LangDictFailCase {
    const char* Name;
    const wchar_t* Line;
    const wchar_t* Error;
};

class ObisRefLangDictFail : public ::testing::TestWithParam<S_LangDictFailCase> {};

TEST_P(ObisRefLangDictFail, NamesTheLine)
{
    TSPS_ObisReference ref;
    TError err;
    EXPECT_FALSE(ref.ParseLangDict(err, Lines({L"*1.0.1.8.0.255", GetParam().Line})));
    EXPECT_EQ(err.GetLastItem()->MesMain, GetParam().Error);
    EXPECT_EQ(ref.Items.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ObisRefLangDictFail,
    ::testing::Values(
        S_LangDictFailCase{"StarOnly", L"*", L"Строка № 2: Строка начинается с '*', но дальше нет кода ОБИС"},
        S_LangDictFailCase{"ShortCode", L"*1.0.1.8", L"Строка № 2: Не смог разобрать код ОБИС"},
        S_LangDictFailCase{"StarStarOnly", L"**", L"Строка № 2: Не смог разобрать код ОБИС"},
        S_LangDictFailCase{"BadCode", L"*@1.0.x.8.0.255", L"Строка № 2: Не смог разобрать код ОБИС"},
        S_LangDictFailCase{"NameWithoutClosingQuote", L":\"Имя", L"Строка № 2: Не смог разобрать название ОБИС"},
        S_LangDictFailCase{"NothingAfterColon", L":   ", L"Строка № 2: Не смог разобрать название ОБИС"}),
    [](const ::testing::TestParamInfo<S_LangDictFailCase>& pInfo) { return std::string(pInfo.param.Name); });

TEST(ObisRefInit, MissingReferenceIsBuiltFromTheOldDictionaryOnce)
{
    TTempDir dir;
    // Only the old dictionary is present, written as UTF-8.
    WriteBytes(dir.Path() / "langdict.dat", U8(L"*1.0.1.8.0.255\n:\"Активная энергия\"\n"));
    TSPS_ObisReference ref;
    TError err;
    // Init with no obisref.dat builds the table from langdict.dat and writes obisref.dat into the
    // same folder.
    ASSERT_TRUE(ref.Init(err, {dir.Folder()}));
    EXPECT_EQ(ref.GetObisName_RU_Full(TObis(L"1.0.1.8.0.255")), L"Активная энергия");
    ASSERT_TRUE(std::filesystem::exists(dir.Path() / "obisref.dat"));

    // The written file is what a second start reads.
    std::filesystem::remove(dir.Path() / "langdict.dat");
    // With the dictionary gone the name can only come from obisref.dat, and no error item is left.
    ASSERT_TRUE(ref.Init(err, {dir.Folder()}));
    EXPECT_EQ(ref.GetObisName_RU_Full(TObis(L"1.0.1.8.0.255")), L"Активная энергия");
    EXPECT_FALSE(err.IsError());
}

} // namespace
