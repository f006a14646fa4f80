/*
 * Tests the composite meter values: firmware version text, image-to-activate list, activation
 * schedule with its script and time sub-values, power-quality threshold set and data-collector
 * meter list. Each is fed Get-Data-Results built from hex. The wrapper ParseFromResult is expected
 * to return true without touching the caller's error stack, so failures show as a bad status and,
 * through DirectParseError, as the messages VM_ParseFromResult pushed. Other tests check display
 * text, deep copies, Assign, Clear and, where a class has none, the variant fallback to
 * C_ERC_NoVirtual.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "values/zr_metervalue_misc.h"

using namespace Korvel::Elmeter;
using namespace Korvel::System;

namespace {

// Sets the attribute number after parsing, 0 by default; the routing tests for schedule and
// threshold set rely on it.
T_DLMS_DataResult ResultOf(const std::wstring& pHex, int32_t pAttrNo = 0)
{
    TSmartBuffer buf;
    buf.SetFromHexString(pHex);
    TError err;
    T_DLMS_DataResult res;
    EXPECT_TRUE(res.Parse(err, buf)) << err.GetFrStr();
    res.AttrMetNo = pAttrNo;
    return res;
}

// Two upper-case hex digits of the low byte: 10 gives "0A", 0x41 gives "41".
std::wstring HexByte(std::size_t pValue)
{
    const wchar_t* digits = L"0123456789ABCDEF";
    return {digits[(pValue >> 4) & 0xF], digits[pValue & 0xF]};
}

// Get-Data-Result "data" with a visible-string.
std::wstring VisibleStr(const std::string& pText)
{
    // Tag bytes, a one-byte length, then each character with no separator: "01" becomes "00 0A
    // 023031".
    std::wstring hex = L"00 0A " + HexByte(pText.size());
    for (char c : pText)
        hex += HexByte(static_cast<unsigned char>(c));
    return hex;
}

// What a failed parse pushed, read through the payload parser itself (the wrapper keeps only the code).
TError DirectParseError(T_MeterValueBase& pValue, T_DLMS_DataResult pResult)
{
    // Expects the direct call to fail and hands back its error stack for message checks.
    TError err;
    EXPECT_FALSE(pValue.VM_ParseFromResult(err, pResult));
    return err;
}

TVariant TextVariant(const wchar_t* pText)
{
    TVariant v;
    v.Set_WStr(pText);
    return v;
}

TVariant IntVariant(int64_t pValue)
{
    TVariant v;
    v.Set_SInt(pValue);
    return v;
}

// A refusal of the device: Get-Data-Result choice 1, read-write denied.
const wchar_t* const C_Refused = L"01 03";

} // namespace

// ---------------------------------------------------------------- firmware version

struct S_VersionCase {
    const char* Name;
    const char* Text;
    bool Good;
    // HHLL is HH times 100 plus LL: 1 and 5 give 105, 99 and 99 give 9999.
    uint32_t HH, LL, HHLL;
    const wchar_t* DetailsSuffix; // for failures
};

class MvFirmwareVersion : public ::testing::TestWithParam<S_VersionCase> {};

TEST_P(MvFirmwareVersion, ParsesOrRefusesTheText)
{
    const S_VersionCase& c = GetParam();
    T_MeterValue_WareVersion v;
    TError err;
    T_DLMS_DataResult res = ResultOf(VisibleStr(c.Text));
    // The wrapper succeeds for every row, good or bad, and pushes nothing.
    ASSERT_TRUE(v.ParseFromResult(err, res));
    EXPECT_FALSE(err.IsError());
    if (c.Good) {
        ASSERT_TRUE(v.IsGood()) << c.Text;
        EXPECT_EQ(v.VerHH, c.HH);
        EXPECT_EQ(v.VerLL, c.LL);
        EXPECT_EQ(v.VerHHLL, c.HHLL);
        // Every accepted row shares the date 17.09.2021, and Value keeps the whole text as
        // received.
        EXPECT_EQ(v.VerDate.Year, 2021);
        EXPECT_EQ(v.VerDate.Month, 9);
        EXPECT_EQ(v.VerDate.Day, 17);
        EXPECT_EQ(v.Value, Str_ConvertToString(c.Text));
        return;
    }
    // Becoming bad drops the text and the numbers.
    EXPECT_TRUE(v.IsBad()) << c.Text;
    EXPECT_EQ(v.BadReason, C_ERC_Parse);
    EXPECT_TRUE(v.Value.empty());
    EXPECT_EQ(v.VerHHLL, 0u);
    // A fresh object for the direct parse; v kept only BadReason, not the pushed messages.
    T_MeterValue_WareVersion direct;
    const TError pushed = DirectParseError(direct, ResultOf(VisibleStr(c.Text)));
    ASSERT_EQ(pushed.Items.size(), 1u);
    EXPECT_EQ(pushed.Items[0].MesMain, L"Формат версии прошивки не распознан");
    // Details are the received text followed by the row's suffix, which names the step that
    // rejected it.
    EXPECT_EQ(pushed.Items[0].MesDetails, Str_ConvertToString(c.Text) + c.DetailsSuffix);
}

// Accepted forms: two-digit groups joined by a point, or a prefix, a point and four digits.
// Rejections are grouped by suffix: a number that does not read, fields in the wrong order or
// size, no point or dash, and a date that does not read.
INSTANTIATE_TEST_SUITE_P(
    Table, MvFirmwareVersion,
    ::testing::Values(
        S_VersionCase{"TwoDigitGroups", "01.05-17.09.2021", true, 1, 5, 105, L""},
        S_VersionCase{"PrefixedFourDigits", "MTR.0105-17.09.2021", true, 1, 5, 105, L""},
        S_VersionCase{"Largest", "99.99-17.09.2021", true, 99, 99, 9999, L""},
        S_VersionCase{"ZeroHigh", "00.05-17.09.2021", false, 0, 0, 0, L": Не удалось распознать номер версии"},
        S_VersionCase{"OneLetterPrefix", "A.0099-17.09.2021", false, 0, 0, 0, L": Не удалось распознать номер версии"},
        S_VersionCase{"LettersInNumber", "01.xx-17.09.2021", false, 0, 0, 0, L": Не удалось распознать номер версии"},
        S_VersionCase{"ThreeDigitHigh", "100.5-17.09.2021", false, 0, 0, 0, L": Порядок полей или их размеры не подходят"},
        S_VersionCase{"OneDigitHigh", "1.5-17.09.2021", false, 0, 0, 0, L": Порядок полей или их размеры не подходят"},
        S_VersionCase{"TwoDigitYear", "01.05-17.09.21", false, 0, 0, 0, L": Порядок полей или их размеры не подходят"},
        S_VersionCase{"DashBeforePoint", "01-05.17.09.2021", false, 0, 0, 0, L": Порядок полей или их размеры не подходят"},
        S_VersionCase{"NoDate", "01.05", false, 0, 0, 0, L": Не найдена точка или тире"},
        S_VersionCase{"Empty", "", false, 0, 0, 0, L": Не найдена точка или тире"},
        S_VersionCase{"BadDate", "01.05-99.99.2021", false, 0, 0, 0, L": Не удалось распознать дату"}),
    [](const ::testing::TestParamInfo<S_VersionCase>& pInfo) { return std::string(pInfo.param.Name); });

TEST(MvFirmwareVersionText, ShowsNumberAndDateAndCopiesDeeply)
{
    T_MeterValue_WareVersion v;
    TError err;
    T_DLMS_DataResult res = ResultOf(VisibleStr("MTR.0105-17.09.2021"));
    ASSERT_TRUE(v.ParseFromResult(err, res));
    // Short text is HH.LL, then HHLL in brackets, then the date.
    EXPECT_EQ(v.GetFrStr_Value(false), L"1.5 (105) от " + v.VerDate.GetFrStr_Date());
    EXPECT_NE(v.VerDate.GetFrStr_Date().find(L"2021"), std::wstring::npos);

    // The copy owns its text, numbers and date: changing all three leaves v as parsed.
    T_MeterValue_WareVersion copy(v);
    copy.VerHH = 7;
    copy.Value = L"x";
    copy.VerDate.Day = 1;
    EXPECT_EQ(v.VerHH, 1u);
    EXPECT_EQ(v.Value, L"MTR.0105-17.09.2021");
    EXPECT_EQ(v.VerDate.Day, 17);

    T_MeterValue_WareVersion assigned;
    // Assign carries the parsed numbers, not just the text, so both display the same.
    assigned.Assign(&v);
    EXPECT_EQ(assigned.VerHHLL, 105u);
    EXPECT_EQ(assigned.GetFrStr_Value(false), v.GetFrStr_Value(false));
}

TEST(MvFirmwareVersionText, WrongKindRefusalAndVariant)
{
    T_MeterValue_WareVersion v;
    TError err;
    // Data of the wrong kind, here a structure, and a refusal both leave the value bad with the
    // short error word.
    T_DLMS_DataResult structure = ResultOf(L"00 02 00");
    ASSERT_TRUE(v.ParseFromResult(err, structure));
    EXPECT_TRUE(v.IsBad());

    T_DLMS_DataResult refused = ResultOf(C_Refused);
    ASSERT_TRUE(v.ParseFromResult(err, refused));
    EXPECT_TRUE(v.IsBad());
    EXPECT_EQ(v.GetFrStr_Value(false), L"ОШИБКА");

    // A variant sets the text alone.
    ASSERT_TRUE(v.SetFromVariant(TextVariant(L"01.05-17.09.2021")));
    EXPECT_TRUE(v.IsGood());
    EXPECT_EQ(v.Value, L"01.05-17.09.2021");
    // SetFromVariant does not parse the text, so the numbers stay 0.
    EXPECT_EQ(v.VerHHLL, 0u);
}

// ---------------------------------------------------------------- image to activate

struct S_ImageCase {
    const char* Name;
    const wchar_t* Hex;
    std::size_t Items; // after the wrapper
    bool Good;
    const wchar_t* Text;
    const wchar_t* Message; // of a failure, empty when the XDR helper's own
};

class MvFirmwareImage : public ::testing::TestWithParam<S_ImageCase> {};

TEST_P(MvFirmwareImage, ParsesTheImageList)
{
    const S_ImageCase& c = GetParam();
    T_MeterValue_ImageTrInfo v;
    TError err;
    T_DLMS_DataResult res = ResultOf(c.Hex);
    // The wrapper succeeds for each row; only IsGood and the item count tell success from failure.
    ASSERT_TRUE(v.ParseFromResult(err, res));
    EXPECT_EQ(v.IsGood(), c.Good);
    EXPECT_EQ(v.Items.size(), c.Items);
    // A whole-object value shows its own text whatever the status.
    EXPECT_EQ(v.GetFrStr_Value(true), c.Text);
    if (!c.Good) {
        T_MeterValue_ImageTrInfo direct;
        const TError pushed = DirectParseError(direct, ResultOf(c.Hex));
        ASSERT_TRUE(pushed.IsError());
        // An empty message means the XDR helper pushed its own text, so only the presence of an
        // error is checked.
        if (*c.Message != 0) {
            EXPECT_EQ(pushed.GetLastItem()->MesMain, c.Message);
        }
    }
}

// Text is "Images[n]" then each item as size, identification and signature; failing rows show
// "Images[0]" because failure leaves no items.
INSTANTIATE_TEST_SUITE_P(
    Table, MvFirmwareImage,
    ::testing::Values(
        S_ImageCase{"TwoImages", L"00 01 02  02 03 06 00000064 09 02 4142 09 01 53   02 03 06 00010000 09 00 09 02 5859", 2, true,
                    L"Images[2] {Size: 100, Ident: 'AB', Sign: 'S'} {Size: 65536, Ident: '', Sign: 'XY'}", L""},
        S_ImageCase{"NoImages", L"00 01 00", 0, true, L"Images[0]", L""},
        S_ImageCase{"StructureInsteadOfArray", L"00 02 00", 0, false, L"Images[0]",
                    L"Поле image_to_activate_info (класс 18). Ожидался тип XDR Array"},
        S_ImageCase{"ArrayInsteadOfStructure", L"00 01 02  02 03 06 00000064 09 00 09 00  01 00", 0, false, L"Images[0]",
                    L"Поле image_to_activate_info (класс 18). Ожидался тип элемента - структура"},
        // Size as a long-unsigned, and a structure one item short.
        S_ImageCase{"SizeAsLongUnsigned", L"00 01 01  02 03 12 0064 09 00 09 00", 0, false, L"Images[0]", L""},
        S_ImageCase{"StructureOneItemShort", L"00 01 01  02 02 06 00000064 09 00", 0, false, L"Images[0]", L""}),
    [](const ::testing::TestParamInfo<S_ImageCase>& pInfo) { return std::string(pInfo.param.Name); });

TEST(MvFirmwareImageText, LongIdentificationIsCutAndAbsentObjectSaysSo)
{
    T_MeterValue_ImageTrInfo v;
    T_MeterValue_ImageTrInfo::S_Item item;
    // Identifications over 512 characters are shown as their first 512 followed by "...".
    item.Ident.assign(600, 'a');
    v.Items.push_back(item);
    EXPECT_EQ(v.GetFrStr_Value(false),
              L"Images[1] {Size: 0, Ident: '" + std::wstring(512, L'a') + L"...', Sign: ''}");
    // The copy's items are its own: changing the copy's identification leaves v's.
    T_MeterValue_ImageTrInfo copy(v);
    copy.Items[0].Ident[0] = 'b';
    EXPECT_EQ(v.Items[0].Ident[0], 'a');
    // Once the object is absent, the not-supported text replaces the list.
    v.SetAccessMode_NP();
    EXPECT_EQ(v.GetFrStr_Value(false), L"Не поддерживается");
}

// ---------------------------------------------------------------- activation schedule

namespace {

// {time 12:00:00, date 01.01.2024} as the octet-strings a meter sends.
const wchar_t* const C_OneTime = L"00 01 01 02 02 09 04 0C000000 09 05 07E80101FF";
// Attribute 2 data; the test expects it to give OBIS 0.0.10.0.107.255 and script ID 1.
const wchar_t* const C_Script = L"00 02 02 09 06 00000A006BFF 12 0001";

} // namespace

TEST(MvFirmwareSchedule, RoutesAttributesAndShowsTheWhole)
{
    T_MeterValue_ActionSchedule v;
    // With no execution times the schedule shows the disabled text.
    EXPECT_EQ(v.GetFrStr_Value(false), L"Отключен");
    TError err;
    T_DLMS_DataResult script = ResultOf(C_Script);
    T_DLMS_DataResult type = ResultOf(L"00 16 01");
    T_DLMS_DataResult times = ResultOf(C_OneTime);
    // ParseFromResult routes by attribute number: 2 fills Script, 3 Type and 4 Times, and the
    // whole is good after all three.
    ASSERT_TRUE(v.ParseFromResult(err, script, 2));
    ASSERT_TRUE(v.ParseFromResult(err, type, 3));
    ASSERT_TRUE(v.ParseFromResult(err, times, 4));
    EXPECT_TRUE(v.IsGood());
    EXPECT_EQ(v.Script.ScriptObis, TObis(L"0.0.10.0.107.255"));
    EXPECT_EQ(v.Script.ScriptID, 1);
    EXPECT_EQ(v.Type.Value, 1);
    ASSERT_EQ(v.Times.Values.size(), 1u);
    const TDateTime& at = v.Times.Values[0];
    EXPECT_EQ(at.Year, 2024);
    EXPECT_EQ(at.Month, 1);
    EXPECT_EQ(at.Day, 1);
    EXPECT_EQ(at.Hours, 12);
    EXPECT_EQ(at.Minutes, 0);

    // The whole text nests the times text, the script OBIS and ID, and the type's name with its
    // number.
    const std::wstring timesText = L"{ Items[1] :{" + at.GetFrStr_DateTime() + L"}}";
    EXPECT_EQ(v.Times.GetFrStr_Value(false), timesText);
    EXPECT_EQ(v.GetFrStr_Value(false), L"{ at " + timesText + L" exec script 0.0.10.0.107.255, ID=1, Type = " +
                                           L"Одно значение. Маска разрешена  (1)}");

    // A copy, changed, leaves the original alone.
    T_MeterValue_ActionSchedule copy(v);
    copy.Times.Values.clear();
    copy.Script.ScriptID = 9;
    // Clearing the copy's times disables the copy alone, so times and script are copied deeply.
    EXPECT_EQ(copy.GetFrStr_Value(false), L"Отключен");
    EXPECT_EQ(v.Times.Values.size(), 1u);
    EXPECT_EQ(v.Script.ScriptID, 1);

    // An unknown attribute fails and takes all three fields with it.
    ASSERT_TRUE(v.ParseFromResult(err, script, 5));
    EXPECT_FALSE(err.IsError());
    EXPECT_TRUE(v.IsBad());
    EXPECT_EQ(v.BadReason, C_ERC_NoSupportedMode);
    EXPECT_TRUE(v.Times.Values.empty());
    EXPECT_TRUE(v.Script.IsEmpty());
    EXPECT_TRUE(v.Type.IsEmpty());
    // The direct parse pushes a single item whose details are the attribute number.
    const TError pushed = DirectParseError(v, ResultOf(C_Script, 5));
    ASSERT_EQ(pushed.Items.size(), 1u);
    EXPECT_EQ(pushed.Items[0].MesMain, L"Атрибут класса 22 не поддерживается");
    EXPECT_EQ(pushed.Items[0].MesDetails, L"5");
}

struct S_DisabledCase {
    std::vector<TDateTime> Values;
    bool Disabled;
};

// The table expects a disabled schedule when empty or when no entry has both a year and a day, and
// an enabled one as soon as one entry has both; C_AnyYear counts as a year.
TEST(MvFirmwareSchedule, DisabledUnlessOneEntryHasAFullDate)
{
    TDateTime noYear(2024, 1, 1);
    noYear.Year = 0;
    TDateTime noDay(2024, 1, 1);
    noDay.Day = 0;
    TDateTime anyYear(2024, 1, 1);
    anyYear.Year = TDateTime::C_AnyYear;
    const std::vector<S_DisabledCase> table = {
        {{}, true},
        {{noYear, noDay}, true},
        {{noYear, TDateTime(2024, 3, 5)}, false},
        {{anyYear}, false},
    };
    for (const S_DisabledCase& c : table) {
        T_MeterValue_ActionSchedule v;
        v.Times.Values = c.Values;
        EXPECT_EQ(v.Times.IsDisabled(), c.Disabled) << c.Values.size();
        // The short text agrees with IsDisabled in every row.
        EXPECT_EQ(v.GetFrStr_Value(false) == L"Отключен", c.Disabled);
    }
}

struct S_SubCase {
    const wchar_t* Hex;
    bool ScriptPart; // else the execution times
    const wchar_t* Message;
};

TEST(MvFirmwareSchedule, SubValuesRefuseMalformedData)
{
    // Null messages mark rows where a lower-level helper pushes the error, so its text is not
    // checked.
    const std::vector<S_SubCase> table = {
        {L"00 01 00", true, L"Атрибут 2 класса 22: ожидался тип данных стируктура XDR"},
        {L"00 02 02 09 03 000000 12 0001", true, nullptr},   // OBIS code too short
        {L"00 02 02 09 06 00000A006BFF 11 01", true, nullptr}, // selector not long-unsigned
        {L"00 02 00", false, L"Атрибут 4 класса 22 (ExecutionTime). Ожидался тип данных XDR Array"},
        {L"00 01 01 01 00", false, L"Элемент массива для атрибута 4 класса 22 ожидался типа XDR Structure"},
        {L"00 01 02 02 02 09 04 0C000000 09 05 07E80101FF 02 01 09 04 0C000000", false, nullptr},
    };
    for (const S_SubCase& c : table) {
        T_MeterValue_ExecScript script;
        T_MeterValue_ExecTime times;
        // Only one sub-value is parsed per row; the other stays untouched, so the checks on both
        // payloads hold either way.
        T_MeterValueBase& v = c.ScriptPart ? static_cast<T_MeterValueBase&>(script) : times;
        TError err;
        T_DLMS_DataResult res = ResultOf(c.Hex);
        ASSERT_TRUE(v.ParseFromResult(err, res));
        EXPECT_TRUE(v.IsBad()) << c.Hex;
        // Failure shows the short error word and leaves the payload empty.
        EXPECT_EQ(v.GetFrStr_Value(false), L"ОШИБКА");
        EXPECT_TRUE(times.Values.empty());
        EXPECT_EQ(script.ScriptID, 0);
        const TError pushed = DirectParseError(v, ResultOf(c.Hex));
        ASSERT_TRUE(pushed.IsError()) << c.Hex;
        if (c.Message != nullptr) {
            EXPECT_EQ(pushed.GetLastItem()->MesMain, c.Message);
        }
    }
}

// ---------------------------------------------------------------- power-quality threshold set

namespace {

T_MeterValue_QualitySet VoltageSetWithUnits()
{
    // Units on all three registers, so the text tests have units to print.
    T_MeterValue_QualitySet s;
    s.Type = C_Type_Voltage;
    s.MinValue.Scaler.Edizm = C_COSEM_Unit_Voltage;
    s.MaxValue.Scaler.Edizm = C_COSEM_Unit_Voltage;
    s.TimeValue.Scaler.Edizm = C_COSEM_Unit_Second;
    return s;
}

} // namespace

TEST(MvQualitySet, RoutesByIndex)
{
    // AttrMetNo picks the register that Val returns for the same index; 5 and -1 reach none of the
    // three, yet the set itself turns good.
    for (int32_t idx : {0, 1, 2, 5, -1}) {
        T_MeterValue_QualitySet s = VoltageSetWithUnits();
        TError err;
        T_DLMS_DataResult res = ResultOf(L"00 12 00E6", idx);
        ASSERT_TRUE(s.ParseFromResult(err, res));
        EXPECT_TRUE(s.IsGood());
        for (unsigned reg = 0; reg < 3; ++reg) {
            const bool hit = static_cast<int32_t>(reg) == idx;
            EXPECT_EQ(s.Val(reg).IsGood(), hit) << idx << " " << reg;
            // Only the hit register holds the value, 230 for these bytes; the others stay 0.
            EXPECT_EQ(s.Val(reg).Value, hit ? 230.0 : 0.0);
        }
    }
}

TEST(MvQualitySet, TextShowsEachRegisterWithItsUnit)
{
    T_MeterValue_QualitySet s = VoltageSetWithUnits();
    const std::wstring v = s.MinValue.GetFrStr_Edizm();
    const std::wstring sec = s.TimeValue.GetFrStr_Edizm();
    ASSERT_FALSE(v.empty());
    // Empty registers print "-"; the layout is min with unit, max with unit, then the time with
    // its unit in brackets.
    EXPECT_EQ(s.GetFrStr_Value(false), L"- " + v + L" - - " + v + L" (- " + sec + L")");
    s.MinValue.SetGood(207.0);
    s.MaxValue.SetGood(253.0);
    s.TimeValue.SetGood(10.0);
    EXPECT_EQ(s.GetFrStr_Value(false), L"207 " + v + L" - 253 " + v + L" (10 " + sec + L")");
    EXPECT_EQ(s.GetFrStr_TypeName(), GetName_E_ThresoldObjectType(C_Type_Voltage));
    EXPECT_EQ(&s.Val(7), &s.TimeValue);
}

TEST(MvQualitySet, ModesWriteNeedsAndResults)
{
    T_MeterValue_QualitySet s = VoltageSetWithUnits();
    s.MaxValue.SetAccessMode_NP();
    s.MaxValue.ReadMode = 1;
    // Bulk mode setters skip the absent register: SetReadMode_All(0) leaves MaxValue's ReadMode at
    // 1, and after SetWiteMode_All(0) its WriteMode reads 1.
    s.SetReadMode_All(0);
    EXPECT_EQ(s.MinValue.ReadMode, 0);
    EXPECT_EQ(s.MaxValue.ReadMode, 1);
    EXPECT_EQ(s.TimeValue.ReadMode, 0);
    s.SetWiteMode_All(0);
    EXPECT_EQ(s.MaxValue.WriteMode, 1);
    EXPECT_EQ(s.TimeValue.WriteMode, 0);

    EXPECT_FALSE(s.IsWriteNeeded());
    // The set needs writing as soon as one register is set for write.
    s.TimeValue.SetForWrite(1);
    EXPECT_TRUE(s.IsWriteNeeded());

    struct S_ResultCase {
        E_ResultSummary Result;
        bool Error;
    };
    // In this table IsErrorOccurs is true only for partial success or complete error of a write
    // result.
    const std::vector<S_ResultCase> table = {
        {C_ResSum_NotNeeded, false},     {C_ResSum_NotStarted, false},  {C_ResSum_CompleteSuccess, false},
        {C_ResSum_PartialSuccess, true}, {C_ResSum_CompleteError, true},
    };
    for (const S_ResultCase& c : table) {
        T_MeterValue_QualitySet r;
        EXPECT_FALSE(r.IsErrorOccurs());
        r.WriteResult_MaxValue.Result = c.Result;
        EXPECT_EQ(r.IsErrorOccurs(), c.Error) << c.Result;
    }
}

TEST(MvQualitySet, ClearKeepsSetupAndCopiesAreDeep)
{
    T_MeterValue_QualitySet s = VoltageSetWithUnits();
    // MinVal and DefTime are setup fields; Clear below keeps them, Type and the write results,
    // while the registers are emptied.
    s.MinVal = 100;
    s.DefTime = 5;
    s.MinValue.SetGood(207.0);
    TError fail;
    fail.Set_Parse(L"x", L"");
    s.WriteResult_MinValue.Set(false, fail);

    // The copy's registers and write errors are its own.
    T_MeterValue_QualitySet copy(s);
    copy.MinValue.SetGood(1.0);
    copy.WriteResult_MinValue.Error.Clear();
    EXPECT_EQ(s.MinValue.Value, 207.0);
    EXPECT_TRUE(s.WriteResult_MinValue.Error.IsError());

    T_MeterValue_QualitySet assigned;
    assigned.Assign(&s);
    EXPECT_EQ(assigned.Type, C_Type_Voltage);
    EXPECT_EQ(assigned.MinVal, 100);
    EXPECT_EQ(assigned.DefTime, 5);
    EXPECT_EQ(assigned.MinValue.Value, 207.0);
    EXPECT_TRUE(assigned.IsErrorOccurs());

    s.Clear();
    EXPECT_TRUE(s.MinValue.IsEmpty());
    EXPECT_EQ(s.Type, C_Type_Voltage);
    EXPECT_EQ(s.MinVal, 100);
    EXPECT_TRUE(s.IsErrorOccurs());

    // No variant conversion: SetFromVariant fails with C_ERC_NoVirtual.
    EXPECT_FALSE(s.SetFromVariant(IntVariant(1)));
    EXPECT_EQ(s.BadReason, C_ERC_NoVirtual);
}

// ---------------------------------------------------------------- data-collector meter list

namespace {

// {id "ID", model "M1", channels}
std::wstring Description(const std::wstring& pChannels) { return L"02 03 09 02 4944 09 02 4D31 " + pChannels; }

} // namespace

struct S_ListCase {
    const char* Name;
    std::wstring Hex;
    bool Good;
    std::size_t Meters;
    const wchar_t* Message; // failures: main text, null for the XDR helper's own
    // Expected details of that message; empty for the two top-level checks.
    const wchar_t* Details;
};

class MvDcList : public ::testing::TestWithParam<S_ListCase> {};

TEST_P(MvDcList, ParsesOrFailsEmpty)
{
    const S_ListCase& c = GetParam();
    T_MeterValue_AUSPD_MeterList v;
    TError err;
    T_DLMS_DataResult res = ResultOf(c.Hex);
    ASSERT_TRUE(v.ParseFromResult(err, res));
    EXPECT_EQ(v.IsGood(), c.Good);
    // Failure leaves the list empty, even when an earlier description parsed, as in the
    // second-channel row.
    EXPECT_EQ(v.Meters.size(), c.Meters);
    if (c.Good) {
        // A good list shows the meter count.
        EXPECT_EQ(v.GetFrStr_Value(false), L"Счётчиков: " + std::to_wstring(c.Meters));
        return;
    }
    EXPECT_EQ(v.GetFrStr_Value(false), L"ОШИБКА");
    T_MeterValue_AUSPD_MeterList direct;
    const TError pushed = DirectParseError(direct, ResultOf(c.Hex));
    ASSERT_TRUE(pushed.IsError());
    if (c.Message != nullptr) {
        EXPECT_EQ(pushed.GetLastItem()->MesMain, c.Message);
        EXPECT_EQ(pushed.GetLastItem()->MesDetails, c.Details);
    }
}

// Rows cover wrong container kinds at each level and wrong element types; rows with null messages
// leave the text to the XDR helper.
INSTANTIATE_TEST_SUITE_P(
    Table, MvDcList,
    ::testing::Values(
        S_ListCase{"Empty", L"00 01 00", true, 0, nullptr, nullptr},
        S_ListCase{"OneMeterNoChannels", L"00 01 01 " + Description(L"01 00"), true, 1, nullptr, nullptr},
        S_ListCase{"TwoMeters", L"00 01 02 " + Description(L"01 01 02 02 11 01 09 01 AA") + Description(L"01 00"), true, 2,
                   nullptr, nullptr},
        S_ListCase{"StructureInsteadOfArray", L"00 02 00", false, 0, L"Для device_description ожидался тип XDR array", L""},
        S_ListCase{"ArrayInsteadOfDescription", L"00 01 01 01 00", false, 0, L"Для device_description ожидался тип XDR structure", L""},
        S_ListCase{"InterfacesNotArray", L"00 01 01 " + Description(L"02 00"), false, 0, L"Для описания интерфейса ожидался тип XDR array",
                   L"T_MeterValue_AUSPD_MeterList::ParseItemInterfaces"},
        S_ListCase{"ChannelNotStructure", L"00 01 01 " + Description(L"01 01 11 01"), false, 0, L"Для channel ожидался тип XDR structure",
                   L"T_MeterValue_AUSPD_MeterList::ParseItemInterfaces"},
        // The second description's channel number is a long-unsigned.
        S_ListCase{"SecondChannelLongUnsigned", L"00 01 02 " + Description(L"01 00") + Description(L"01 01 02 02 12 0001 09 00"), false, 0,
                   nullptr, nullptr},
        // Identifier as a visible-string; a description two items short.
        S_ListCase{"IdentifierVisibleString", L"00 01 01 02 03 0A 02 4944 09 00 01 00", false, 0, nullptr, nullptr},
        S_ListCase{"DescriptionTwoItemsShort", L"00 01 01 02 01 09 00", false, 0, nullptr, nullptr}),
    [](const ::testing::TestParamInfo<S_ListCase>& pInfo) { return std::string(pInfo.param.Name); });

TEST(MvDcListItems, ChannelsInOrderAppendAndDeepCopy)
{
    T_MeterValue_AUSPD_MeterList v;
    TError err;
    // Three channels listed out of order stay in that order, and an empty address is accepted.
    T_DLMS_DataResult res = ResultOf(
        L"00 01 01 " + Description(L"01 03 02 02 11 03 09 01 AA 02 02 11 01 09 02 BBCC 02 02 11 02 09 00"));
    ASSERT_TRUE(v.ParseFromResult(err, res));
    ASSERT_EQ(v.Meters.size(), 1u);
    const T_AUSPD_MeterItem& m = v.Meters[0];
    EXPECT_EQ(m.MeterID, (TByteVector{'I', 'D'}));
    EXPECT_EQ(m.MeterModel, (TByteVector{'M', '1'}));
    ASSERT_EQ(m.Channels.size(), 3u);
    EXPECT_EQ(m.Channels[0].Id, 3);
    EXPECT_EQ(m.Channels[1].Id, 1);
    EXPECT_EQ(m.Channels[1].Address, (TByteVector{0xBB, 0xCC}));
    EXPECT_EQ(m.Channels[2].Id, 2);
    EXPECT_TRUE(m.Channels[2].Address.empty());

    // The copy's meters and channels are its own.
    T_MeterValue_AUSPD_MeterList copy(v);
    copy.Meters[0].Channels.clear();
    EXPECT_EQ(v.Meters[0].Channels.size(), 3u);

    // A second read appends; Clear empties.
    T_DLMS_DataResult again = ResultOf(L"00 01 01 " + Description(L"01 00"));
    // A second read appends to Meters instead of replacing them; only Clear empties the list,
    // after which the text is "-".
    ASSERT_TRUE(v.ParseFromResult(err, again));
    EXPECT_EQ(v.Meters.size(), 2u);
    v.Clear();
    EXPECT_TRUE(v.Meters.empty());
    EXPECT_EQ(v.GetFrStr_Value(false), L"-");

    // Null elements and results without data are refused, not followed.
    TError nullErr;
    // ParseItem refuses a null element with its own message rather than following it.
    EXPECT_FALSE(v.ParseItem(nullErr, nullptr));
    EXPECT_EQ(nullErr.GetLastItem()->MesMain, L"device_description не может быть NULL");
    EXPECT_EQ(nullErr.GetLastItem()->MesDetails, L"T_MeterValue_AUSPD_MeterList::ParseItem");
    T_DLMS_DataResult refused = ResultOf(C_Refused);
    // A refusal carries no data, so the direct parse reports C_ERC_CoderFool.
    const TError noData = DirectParseError(v, refused);
    EXPECT_EQ(noData.GetLastCode(), C_ERC_CoderFool);
    EXPECT_FALSE(v.SetFromVariant(IntVariant(1)));
    EXPECT_EQ(v.BadReason, C_ERC_NoVirtual);
}
