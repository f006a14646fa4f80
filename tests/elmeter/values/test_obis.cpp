#include <gtest/gtest.h>

#include "zr_obis.h"

using namespace Korvel::Elmeter;

namespace {

struct S_ObisParseCase {
    const wchar_t* Text;
    bool Ok;
    uint64_t Value;
};

void PrintTo(const S_ObisParseCase& pCase, std::ostream* pOut) {
    *pOut << '"';
    for (const wchar_t* tChar = pCase.Text; *tChar != L'\0'; ++tChar) {
        *pOut << static_cast<char>(*tChar);
    }
    *pOut << '"';
}

class ObisParse : public ::testing::TestWithParam<S_ObisParseCase> {};

TEST_P(ObisParse, ParsesOrLeavesZero) {
    const S_ObisParseCase& tCase = GetParam();
    TObis tObis(0x0102030405FFull);
    EXPECT_EQ(tObis.SetFromDecString(tCase.Text), tCase.Ok);
    EXPECT_EQ(tObis.IntVal, tCase.Value);
}

INSTANTIATE_TEST_SUITE_P(Obis, ObisParse,
                         ::testing::Values(S_ObisParseCase{L"1.0.1.8.0.255", true, 0x0100010800FFull},
                                           S_ObisParseCase{L"1.8.0.255", true, 0x0000010800FFull},
                                           S_ObisParseCase{L" 1.0.1.8.0.255abc", true, 0x0100010800FFull},
                                           S_ObisParseCase{L"0.0.0.0.0.0", true, 0},
                                           S_ObisParseCase{L"1.0.1.8.0", false, 0},
                                           S_ObisParseCase{L"1.0.1.8.0.255.1", false, 0},
                                           S_ObisParseCase{L"1.0.1.8.0.255.", false, 0},
                                           S_ObisParseCase{L"1.0..8.0.255", false, 0},
                                           S_ObisParseCase{L"1.0.1.8.0.256", false, 0},
                                           S_ObisParseCase{L"256.0.1.8.0.255", false, 0},
                                           S_ObisParseCase{L"1.0.-1.8.0.255", false, 0},
                                           S_ObisParseCase{L"1.0.x.8.0.255", false, 0},
                                           S_ObisParseCase{L"1.0.1.8.0.99999999999", false, 0},
                                           S_ObisParseCase{L"", false, 0}));

TEST(Obis, PrintsSixDecimalGroups) {
    EXPECT_EQ(TObis(0x0100010800FFull).GetAsDecString(), L"1.0.1.8.0.255");
    EXPECT_EQ(TObis().GetAsDecString(), L"0.0.0.0.0.0");
    EXPECT_EQ(TObis(L"0.0.96.3.10.255").GetAsDecString(), L"0.0.96.3.10.255");
}

TEST(Obis, GroupSetterKeepsOtherGroupsAndClearsHighBits) {
    TObis tObis(0xABCD0100010800FFull);
    tObis.Set_C(5);
    EXPECT_EQ(tObis.IntVal, 0x0100050800FFull);
    EXPECT_EQ(tObis.Get_A(), 1);
    EXPECT_EQ(tObis.Get_F(), 255);
}

TEST(Obis, TextAssignmentThatFailsLeavesZero) {
    TObis tObis(L"1.0.1.8.0.255");
    tObis = L"1.0.1";
    EXPECT_EQ(tObis.IntVal, 0u);
    tObis = static_cast<const wchar_t*>(nullptr);
    EXPECT_EQ(tObis.IntVal, 0u);
}

TEST(Obis, OrdersByGroupsAsInteger) {
    EXPECT_LT(static_cast<uint64_t>(TObis(L"0.255.255.255.255.255")), static_cast<uint64_t>(TObis(L"1.0.0.0.0.0")));
    EXPECT_TRUE(TObis(L"1.8.0.255") == TObis(L"0.0.1.8.0.255"));
}

} // namespace
