/*
 * Tests TObis, which keeps six byte-sized groups A to F in IntVal with A highest, so
 * "1.0.1.8.0.255" is 0x0100010800FF. Text is accepted as six dotted groups, as four dotted groups
 * read as C.D.E.F with A and B zero, or as A-B:C.D.E.F where '*' may stand before F. Further tests
 * cover printing, setting one group and ordering by the integer.
 */
#include <gtest/gtest.h>

#include <string>

#include "values/zr_obis.h"

using namespace Korvel::Elmeter;

namespace {

struct S_ObisParseCase {
    const char* Name;
    const wchar_t* Text;
    bool Ok;
    uint64_t Value;
};

class ObisParse : public ::testing::TestWithParam<S_ObisParseCase> {};

TEST_P(ObisParse, ParsesOrLeavesZero) {
    const S_ObisParseCase& tCase = GetParam();
    // Starts non-zero so every rejected row proves SetFromDecString resets the value to 0 instead
    // of keeping the old one.
    TObis tObis(0x0102030405FFull);
    // Return value and stored integer are checked together, so a parse that reports failure must
    // also have zeroed IntVal.
    EXPECT_EQ(tObis.SetFromDecString(tCase.Text), tCase.Ok);
    EXPECT_EQ(tObis.IntVal, tCase.Value);
}

// Typed text must never become another address: anything outside the four forms fails.
INSTANTIATE_TEST_SUITE_P(
    Obis, ObisParse,
    ::testing::Values(S_ObisParseCase{"SixGroups", L"1.0.1.8.0.255", true, 0x0100010800FFull},
                      S_ObisParseCase{"FourGroupsAreCDEF", L"1.8.0.255", true, 0x0000010800FFull},
                      S_ObisParseCase{"StandardNotation", L"1-0:1.8.0.255", true, 0x0100010800FFull},
                      S_ObisParseCase{"StandardNotationStarBeforeF", L"1-0:1.8.0*255", true, 0x0100010800FFull},
                      S_ObisParseCase{"StandardNotationAbstract", L"0-0:96.1.0*255", true, 0x0000600100FFull},
                      S_ObisParseCase{"LeadingZeros", L"001.0.1.8.0.255", true, 0x0100010800FFull},
                      S_ObisParseCase{"AllZero", L"0.0.0.0.0.0", true, 0},
                      S_ObisParseCase{"LettersAfterLastGroup", L"1.0.1.8.0.255abc", false, 0},
                      S_ObisParseCase{"LetterAfterFirstGroup", L"1x.0.1.8.0.255", false, 0},
                      S_ObisParseCase{"LeadingBlank", L" 1.0.1.8.0.255", false, 0},
                      S_ObisParseCase{"TrailingBlank", L"1.0.1.8.0.255 ", false, 0},
                      S_ObisParseCase{"StarInDottedForm", L"1.0.1.8.0*255", false, 0},
                      S_ObisParseCase{"StarNotBeforeF", L"1-0:1.8*0.255", false, 0},
                      S_ObisParseCase{"StandardNotationFiveGroups", L"1-0:1.8.0", false, 0},
                      S_ObisParseCase{"StandardNotationSevenGroups", L"1-0:1.8.0.255.1", false, 0},
                      S_ObisParseCase{"DashWithoutColon", L"1-0.1.8.0.255", false, 0},
                      S_ObisParseCase{"ColonWithoutDash", L"1.0:1.8.0.255", false, 0},
                      S_ObisParseCase{"FiveGroups", L"1.0.1.8.0", false, 0},
                      S_ObisParseCase{"SevenGroups", L"1.0.1.8.0.255.1", false, 0},
                      S_ObisParseCase{"TrailingPoint", L"1.0.1.8.0.255.", false, 0},
                      S_ObisParseCase{"EmptyGroup", L"1.0..8.0.255", false, 0},
                      S_ObisParseCase{"GroupAbove255", L"1.0.1.8.0.256", false, 0},
                      S_ObisParseCase{"FirstGroupAbove255", L"256.0.1.8.0.255", false, 0},
                      S_ObisParseCase{"NegativeGroup", L"1.0.-1.8.0.255", false, 0},
                      S_ObisParseCase{"PlusSign", L"1.0.+1.8.0.255", false, 0},
                      S_ObisParseCase{"LetterGroup", L"1.0.x.8.0.255", false, 0},
                      S_ObisParseCase{"HugeGroup", L"1.0.1.8.0.99999999999", false, 0},
                      S_ObisParseCase{"FourDigitGroup", L"1.0.1.8.0.0255", false, 0},
                      S_ObisParseCase{"Empty", L"", false, 0}),
    [](const ::testing::TestParamInfo<S_ObisParseCase>& pInfo) { return std::string(pInfo.param.Name); });

TEST(Obis, PrintsSixDecimalGroups) {
    // Printing gives six decimal groups, even for a default TObis.
    EXPECT_EQ(TObis(0x0100010800FFull).GetAsDecString(), L"1.0.1.8.0.255");
    EXPECT_EQ(TObis().GetAsDecString(), L"0.0.0.0.0.0");
    EXPECT_EQ(TObis(L"0.0.96.3.10.255").GetAsDecString(), L"0.0.96.3.10.255");
}

TEST(Obis, GroupSetterKeepsOtherGroupsAndClearsHighBits) {
    // Set_C drops the bits above the six groups: 0xABCD0100010800FF with C set to 5 becomes
    // 0x0100050800FF, while A stays 1 and F 255.
    TObis tObis(0xABCD0100010800FFull);
    tObis.Set_C(5);
    EXPECT_EQ(tObis.IntVal, 0x0100050800FFull);
    EXPECT_EQ(tObis.Get_A(), 1);
    EXPECT_EQ(tObis.Get_F(), 255);
}

TEST(Obis, TextAssignmentThatFailsLeavesZero) {
    TObis tObis(L"1.0.1.8.0.255");
    // A rejected text, and a null pointer, leave 0 rather than the previous address.
    tObis = L"1.0.1";
    EXPECT_EQ(tObis.IntVal, 0u);
    tObis = static_cast<const wchar_t*>(nullptr);
    EXPECT_EQ(tObis.IntVal, 0u);
}

TEST(Obis, OrdersByGroupsAsInteger) {
    // Comparison follows the integer, so group A outweighs all lower groups, and the four-group
    // form equals the six-group one with A and B zero.
    EXPECT_LT(static_cast<uint64_t>(TObis(L"0.255.255.255.255.255")), static_cast<uint64_t>(TObis(L"1.0.0.0.0.0")));
    EXPECT_TRUE(TObis(L"1.8.0.255") == TObis(L"0.0.1.8.0.255"));
}

} // namespace
