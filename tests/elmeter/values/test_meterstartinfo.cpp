/*
 * Tests T_MeterStartInfo and T_CMStartInfo, the records of identity values read from a meter and
 * from its communication module. Values are stored with SetGood, so they count as read.
 * GetModelSign builds a model sign from LDN, device type and firmware under two LDN flags. Clear
 * empties the read values but keeps the fields that configure the reading. Module records compare
 * equal on their read values, regardless of refresh time and protocol.
 */
#include <gtest/gtest.h>

#include "values/zr_meterstartinfo.h"

using namespace Korvel::Elmeter;
using Korvel::System::TDateTime;

namespace {

// One model-sign case: the two LDN flags, the three read strings, and the sign expected.
struct S_SignCase {
    const char* Name;
    bool SignFlag;
    bool StarFlag;
    const wchar_t* LDN;
    const wchar_t* DeviceType;
    const wchar_t* FWVersion;
    const wchar_t* Expected;
};

class ModelSign : public ::testing::TestWithParam<S_SignCase> {};

TEST_P(ModelSign, IsBuiltFromNameTypeAndFirmware)
{
    const S_SignCase& c = GetParam();
    T_MeterStartInfo info(C_MetPr_SPODES);
    info.IsLDNContainSign = c.SignFlag;
    info.IsLDNContainStar = c.StarFlag;
    info.LDN.SetGood(c.LDN);
    info.DeviceType.SetGood(c.DeviceType);
    info.FWVersion.SetGood(c.FWVersion);
    EXPECT_EQ(info.GetModelSign(), c.Expected);
}

// With SignFlag the LDN is returned whole, even when the star flag is also set. With only the star
// flag, "ZRC12*000123" and type "AB-3" give "ZRC12.". "ZRC30*55" with type "A3B1C-7D9" gives
// "ZRC30.31", taking only the digits before the type's hyphen, in order. With no flag, the LDN
// from its fourth character is joined with type and firmware: "0001" + "OVRA101" + "1.2". A
// three-character LDN adds nothing, giving "TF".
INSTANTIATE_TEST_SUITE_P(
    StartInfo, ModelSign,
    ::testing::Values(
        S_SignCase{"SignFlagGivesWholeName", true, false, L"ZRCOVRA101-77", L"T-1", L"9.9", L"ZRCOVRA101-77"},
        S_SignCase{"SignFlagWinsOverStar", true, true, L"ZRC12*01", L"3-1", L"1", L"ZRC12*01"},
        S_SignCase{"StarAfterFiveNoDigitBeforeHyphen", false, true, L"ZRC12*000123", L"AB-3", L"1.0", L"ZRC12."},
        S_SignCase{"NoStarNoHyphen", false, true, L"ZRC77", L"OVRA", L"1.0", L"UM.UW"},
        S_SignCase{"OnlyDigitsBeforeHyphenInOrder", false, true, L"ZRC30*55", L"A3B1C-7D9", L"", L"ZRC30.31"},
        S_SignCase{"NoFlagNameFromFourthThenTypeThenFirmware", false, false, L"ZRC0001", L"OVRA101", L"1.2",
                   L"0001OVRA1011.2"},
        S_SignCase{"NoFlagShortNameAddsNothing", false, false, L"ZRC", L"T", L"F", L"TF"}),
    [](const ::testing::TestParamInfo<S_SignCase>& pInfo) { return std::string(pInfo.param.Name); });

// Clear must reset every read value and set LastRefresh to a zero date. Protocol, client address,
// both flags and the manufacture sign, still marked good, must survive it.
TEST(MeterStartInfo, ClearKeepsFlagsMarkProtocolAndClient)
{
    T_MeterStartInfo info(C_MetPr_SPODUS);
    info.ClientAddr = 48;
    info.IsLDNContainSign = true;
    info.IsLDNContainStar = true;
    info.ManufactureSign.SetGood(L"ZRC");
    info.Serial.SetGood(L"0001");
    info.SpodesVersionHi.SetGood(3);
    info.LDN.SetGood(L"ZRCOVRA");
    info.LocalDateTime.SetGood(TDateTime(2024, 3, 15, 10, 0, 0, 0));
    info.ManufactureName.SetGood(L"Корвел");
    info.LastRefresh = TDateTime(2024, 3, 15, 10, 0, 0, 0);
    EXPECT_FALSE(info.IsEmpty());

    info.Clear();
    EXPECT_TRUE(info.IsEmpty());
    EXPECT_EQ(info.GetSerial(), L"");
    EXPECT_EQ(info.LastRefresh.Year, 0u);
    EXPECT_EQ(info.LastRefresh.Day, 0u);
    EXPECT_EQ(info.Protocol, C_MetPr_SPODUS);
    EXPECT_EQ(info.ClientAddr, 48u);
    EXPECT_TRUE(info.IsLDNContainSign);
    EXPECT_TRUE(info.IsLDNContainStar);
    EXPECT_EQ(info.ManufactureSign.Value, L"ZRC");
    EXPECT_TRUE(info.ManufactureSign.IsGood());
}

// A default record has an unknown protocol, address 0 and both flags false, and counts as empty.
TEST(MeterStartInfo, NewRecordIsEmptyWithItsProtocol)
{
    const T_MeterStartInfo info;
    EXPECT_TRUE(info.IsEmpty());
    EXPECT_EQ(info.Protocol, C_MetPr_Unknown);
    EXPECT_EQ(info.ClientAddr, 0u);
    EXPECT_FALSE(info.IsLDNContainSign || info.IsLDNContainStar);
}

// Fills serial, model, maker and date as read values. Only the serial varies between callers.
T_CMStartInfo Module(const wchar_t* pSerial)
{
    T_CMStartInfo info;
    info.Serial.SetGood(pSerial);
    info.Model.SetGood(L"M-3");
    info.Manufacture.SetGood(L"Корвел");
    info.ManufactureDate.SetGood(TDateTime(2023, 1, 2));
    return info;
}

// LastRefresh and Protocol differ between a and b, yet they compare equal. A different serial or
// manufacture date breaks equality.
TEST(CMStartInfo, ComparesTheSixValuesOnly)
{
    T_CMStartInfo a = Module(L"100");
    T_CMStartInfo b = Module(L"100");
    b.LastRefresh = TDateTime(2024, 1, 1, 0, 0, 0, 0);
    b.Protocol = C_MetPr_SPODUS;
    EXPECT_TRUE(a == b);
    EXPECT_TRUE(T_CMStartInfo() == T_CMStartInfo()); // nothing read: the same
    EXPECT_FALSE(a == Module(L"101"));
    b.ManufactureDate.SetGood(TDateTime(2023, 1, 3));
    EXPECT_FALSE(a == b);
}

// Maker and model are joined by one space. Clear empties the values but keeps Protocol.
TEST(CMStartInfo, ClearEmptiesValuesKeepsProtocolAndShowsMakerAndModel)
{
    T_CMStartInfo info = Module(L"100");
    info.Protocol = C_MetPr_SPODUS;
    EXPECT_EQ(info.GetFrStr_MnfAndModel(), L"Корвел M-3");
    EXPECT_FALSE(info.IsEmpty());
    info.Clear();
    EXPECT_TRUE(info.IsEmpty());
    EXPECT_EQ(info.Protocol, C_MetPr_SPODUS);
}

} // namespace
