/*
 * Tests TSPS_DefSet parsing of the default-set text format. A bracketed header names a list type
 * followed by two numbers that pick a key, and the code lines after it fill that list; any words
 * after a code are kept as its flags. Parse builds a set from lines in memory, and Describe
 * flattens a list into "code:flags" strings for comparison. The cases cover ignored lines,
 * repeated codes and headers, headers that close the open list without opening one, and failed
 * file loads that leave no lists.
 */
#include <gtest/gtest.h>

#include "reference_test_support.h"
#include "zr_elmeter_limits.h"
#include "reference/zr_supportsys_defsets.h"

using namespace Korvel::Elmeter;
using namespace Korvel::Elmeter::Test;
using namespace Korvel::System;

namespace {

TSPS_DefSet Parse(std::initializer_list<const wchar_t*> pLines)
{
    TStringList lines;
    for (const wchar_t* line : pLines)
        lines.Add(line);
    TSPS_DefSet sets;
    TError err;
    // Every case expects ParseTextFile to succeed, even when lines are rejected.
    EXPECT_TRUE(sets.ParseTextFile(err, lines));
    return sets;
}

// The codes of a list with their flags joined by "|", as "code:flag|flag".
std::vector<std::wstring> Describe(const std::shared_ptr<TSPS_DefSet::TSetList>& pList)
{
    std::vector<std::wstring> result;
    // A missing list compares equal to an empty V.
    if (!pList)
        return result;
    for (const auto& item : *pList) {
        std::wstring text = item->Object.Obis.GetAsDecString() + L":";
        for (std::size_t i = 0; i < item->RawFlags.size(); ++i)
            text += (i == 0 ? L"" : L"|") + item->RawFlags[i];
        result.push_back(text);
    }
    return result;
}

using V = std::vector<std::wstring>;

TEST(DefSets, ItemLinesFillTheOpenListAndRepeatedCodesAccumulateFlags)
{
    const TSPS_DefSet sets = Parse({
        L"0.0.96.2.0.255 before any header: ignored",
        L"# comment",
        L"  [GetCurReadings_Counters]\t4   3   # three-phase, SPODES 4",
        L"0.0.96.2.0.255",
        L"\t0.0.96.2.1.255   DateTime # date of the last change",
        L"not-a-code DateTime",
        L"0.0.0.0.0.0 Zero",
        L"0.0.96.2.0.255 A  B",
        L"0.0.96.2.0.255 A",
        L"[GetCurReadings_OtherData] 1 1",
        L"0.0.96.5.1.255",
        L"[GetCurReadings_Counters] 4 3",
        L"0.0.96.15.0.255 # the same header again continues its list",
    });
    // 772 here and 259 below both match the second header number times 256 plus the first: 3·256+4
    // = 772.
    const auto counters = sets.GetList(TSPS_DefSet::C_GetCurReadings_Counters, 772);
    // The line before any header, "not-a-code" and the all-zero code are dropped. Repeated codes
    // collect their flags in order, duplicates included. Trailing comments are cut off, and
    // repeating the header appends to its list.
    EXPECT_EQ(Describe(counters), (V{L"0.0.96.2.0.255:A|B|A", L"0.0.96.2.1.255:DateTime", L"0.0.96.15.0.255:"}));
    ASSERT_TRUE(counters);
    // Items get class C_ICID_Data and attribute 2, although the file never names either.
    EXPECT_EQ(counters->front()->Object.ClassID, C_ICID_Data);
    EXPECT_EQ(counters->front()->Object.AttrMetNo, 2u);
    EXPECT_EQ(Describe(sets.GetList(TSPS_DefSet::C_GetCurReadings_OtherData, TSPS_DefSet::GetKey(1, 1))),
              V{L"0.0.96.5.1.255:"});
}

struct S_ClosingHeaderCase {
    const char* Name;
    const wchar_t* Header;
};

class DefSetsClosingHeader : public ::testing::TestWithParam<S_ClosingHeaderCase> {};

TEST_P(DefSetsClosingHeader, ClosesTheOpenListAndOpensNone)
{
    // The bad header closes the OtherData list, so the code after it goes nowhere and only one
    // list exists in total.
    const TSPS_DefSet sets = Parse({L"[GetCurReadings_OtherData] 3 1", L"0.0.96.5.1.255", GetParam().Header,
                                    L"0.0.96.5.4.255 after the bad header"});
    EXPECT_EQ(Describe(sets.GetList(TSPS_DefSet::C_GetCurReadings_OtherData, 259)), V{L"0.0.96.5.1.255:"});
    std::size_t lists = 0;
    for (const auto& type : sets.AllSets)
        lists += type.second->size();
    EXPECT_EQ(lists, 1u);
}

// Names are case-sensitive and must be alone inside the brackets. The versions 7 and 0 and the
// meter type 2 are refused, as are a word in place of a number and a missing second number.
INSTANTIATE_TEST_SUITE_P(
    Headers, DefSetsClosingHeader,
    ::testing::Values(S_ClosingHeaderCase{"NumbersInsideTheBrackets", L"[GetCurReadings_Counters 4 3]"},
                      S_ClosingHeaderCase{"NameInOtherCase", L"[getcurreadings_counters] 4 3"},
                      S_ClosingHeaderCase{"UnknownName", L"[Counters] 4 3"},
                      S_ClosingHeaderCase{"VersionSeven", L"[GetCurReadings_Counters] 7 3"},
                      S_ClosingHeaderCase{"VersionZero", L"[GetCurReadings_Counters] 0 1"},
                      S_ClosingHeaderCase{"MeterTypeTwo", L"[GetCurReadings_Counters] 4 2"},
                      S_ClosingHeaderCase{"NotANumber", L"[GetCurReadings_Counters] four 3"},
                      S_ClosingHeaderCase{"OneNumber", L"[GetCurReadings_Counters] 4"}),
    [](const ::testing::TestParamInfo<S_ClosingHeaderCase>& pInfo) { return std::string(pInfo.param.Name); });

TEST(DefSets, AFileThatCannotBeReadLeavesNoLists)
{
    TTempDir dir;
    WriteBytes(dir.Path() / "cmddefset.dat", "[GetCurReadings_Counters] 4 3\n0.0.96.2.0.255\n");
    TSPS_DefSet sets;
    TError err;
    ASSERT_TRUE(sets.LoadFromTextFile(err, dir.W("cmddefset.dat")));
    EXPECT_EQ(Describe(sets.GetList(TSPS_DefSet::C_GetCurReadings_Counters, 772)), V{L"0.0.96.2.0.255:"});

    // A failed load clears the lists from the earlier successful load and reports
    // C_ERC_CommonOpen.
    EXPECT_FALSE(sets.LoadFromTextFile(err, dir.W("missing.dat")));
    EXPECT_TRUE(sets.AllSets.empty());
    EXPECT_EQ(err.GetLastCode(), C_ERC_CommonOpen);

    // resize_file pads the file to one byte over C_SPS_RefFileMaxSize, and the size check rejects
    // it with C_ERC_LimitExceeded, again leaving no lists.
    std::filesystem::resize_file(dir.Path() / "cmddefset.dat", C_SPS_RefFileMaxSize + 1);
    err.Clear();
    EXPECT_FALSE(sets.LoadFromTextFile(err, dir.W("cmddefset.dat")));
    EXPECT_EQ(err.GetLastCode(), C_ERC_LimitExceeded);
    EXPECT_TRUE(sets.AllSets.empty());
}

} // namespace
