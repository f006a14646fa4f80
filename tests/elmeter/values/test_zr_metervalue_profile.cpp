/*
 * Tests the profile-related meter values with gtest: capture-object column lists, sort objects,
 * captured-buffer rows, access-selector encoding, activity calendars and special-day tables. The
 * helpers at the top build A-XDR hex text from tag bytes and nested items. ResultFromHex parses
 * that text into a T_DLMS_DataResult tagged with an attribute number, which each test then passes
 * to ParseFromResult or VM_ParseFromResult. The tests check that ParseFromResult returns true on
 * bad content and records the failure as the value's bad status, while VM_ParseFromResult returns
 * false and fills the TError. Row parsing depends on columns set up first by
 * MakeProfileWithColumns.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "values/zr_metervalue_profile.h"

using namespace Korvel::Elmeter;
using namespace Korvel::System;

namespace {

// ---- A-XDR hex builders ----

std::string Hex2(unsigned pValue)
{
    // Only the low byte is encoded, one hex digit per nibble, so Hex2(0x1AB) gives "AB" and larger
    // values are silently cut to 8 bits.
    static const char* const digits = "0123456789ABCDEF";
    return std::string{digits[(pValue >> 4) & 0xF], digits[pValue & 0xF]};
}

// Builds an A-XDR octet string (tag 09) whose length byte is counted from the hex text itself, so
// the caller may space the bytes or not.
std::string Os(const std::string& pHexBytes)
{
    // Counts hex digits, skipping blanks. For C_ClockLN, 12 digits give a length of 6 and the text
    // "09 06 0000010000FF ".
    unsigned count = 0;
    for (char ch : pHexBytes)
        count += ch != ' ' ? 1 : 0;
    // An odd digit count is rounded down by the division, so every byte passed in must have both
    // of its digits.
    return "09 " + Hex2(count / 2) + " " + pHexBytes + " ";
}

// Shared by array (tag 01) and structure (tag 02). The count goes out as one byte via Hex2, so it
// fits only the short length form, and lists over 255 items would wrap.
std::string Seq(const char* pTag, std::size_t pCount, const std::vector<std::string>& pItems)
{
    // pCount is taken as given and is not checked against pItems, although both callers pass
    // pItems.size().
    std::string text = std::string(pTag) + " " + Hex2(static_cast<unsigned>(pCount)) + " ";
    for (const auto& item : pItems)
        text += item;
    return text;
}

std::string ArrayOf(const std::vector<std::string>& pItems) { return Seq("01", pItems.size(), pItems); }
std::string StructOf(const std::vector<std::string>& pItems) { return Seq("02", pItems.size(), pItems); }
// Tag 11 is an unsigned byte. Tag 12 is a two-byte long-unsigned, high byte first, so
// LongUnsignedOf(0x0102) gives "12 0102 ".
std::string UnsignedOf(unsigned pValue) { return "11 " + Hex2(pValue) + " "; }
std::string LongUnsignedOf(unsigned pValue) { return "12 " + Hex2(pValue >> 8) + Hex2(pValue) + " "; }

// 2024-03-15 Friday 12:30:00, deviation not specified.
const std::string C_GoodDT = "07E8030F050C1E0000800000";
// Month 13.
const std::string C_BadDT = "07E80D0F050C1E0000800000";
// Clock logical name. The sort-object test reads it back as 0.0.1.0.0.255.
const std::string C_ClockLN = "0000010000FF";
// Script logical name used by tariff switches. The calendar tests read it back as
// 0.0.10.0.100.255.
const std::string C_TariffScriptLN = "00000A0064FF";

// The default attribute number 0 suits types whose tests ignore it. Calendar and special-day tests
// pass the attribute they mean.
T_DLMS_DataResult ResultFromHex(const std::string& pHex, int pAttrNo = 0)
{
    TSmartBuffer bytes;
    // The text keeps its blanks; the whole suite relies on SetFromHexString accepting the spaced
    // form produced by the builders.
    bytes.SetFromHexString(Str_ConvertToString(pHex));
    T_DLMS_DataResult result;
    TError err;
    // EXPECT rather than ASSERT because the helper returns a value. A malformed builder string is
    // reported with its hex, and the test goes on with whatever was parsed.
    EXPECT_TRUE(result.Data.Parse(err, bytes)) << pHex;
    result.AttrMetNo = pAttrNo;
    return result;
}

// A result with no data, only a read-write-denied access code, for the paths where the meter
// refuses an attribute.
T_DLMS_DataResult Refusal()
{
    T_DLMS_DataResult result;
    result.DataAccessResult = C_DLMS_DARes_RWDenied;
    return result;
}

// Prints every byte of the buffer, including any already in it before the code under test wrote,
// with no blanks, to compare against NoBlanks of an expected string.
std::string BufferHex(const TSmartBuffer& pBuf)
{
    std::string text;
    for (unsigned char b : pBuf)
        text += Hex2(b);
    return text;
}

std::string NoBlanks(std::string pText)
{
    pText.erase(std::remove(pText.begin(), pText.end(), ' '), pText.end());
    return pText;
}

// Only the date and time fields are checked. Day of week and deviation are not, so a cleared value
// may still carry wildcard markers there.
bool IsCleared(const TDateTime& pValue)
{
    return pValue.Year == 0 && pValue.Month == 0 && pValue.Day == 0 && pValue.Hours == 0 && pValue.Minutes == 0 &&
           pValue.Seconds == 0 && pValue.mSeconds == 0;
}

// One capture-object definition: class as long-unsigned, logical name as octet string, attribute
// as an integer (tag 0F) and data index 0.
std::string CaptureDef(unsigned pClass, const std::string& pLN, unsigned pAttr)
{
    return StructOf({LongUnsignedOf(pClass), Os(pLN), "0F " + Hex2(pAttr) + " ", LongUnsignedOf(0)});
}

// Clock time, an energy register and the operating-time counter.
T_MeterValue_ProfileRows MakeProfileWithColumns()
{
    // Columns are parsed as attribute 3. The buffer tests later parse attribute 2 against them.
    T_MeterValue_ProfileRows rows;
    T_DLMS_DataResult cols = ResultFromHex(ArrayOf({CaptureDef(8, C_ClockLN, 2), CaptureDef(3, "0100010800FF", 2),
                                                CaptureDef(1, "0000600800FF", 2)}));
    TError err;
    EXPECT_TRUE(rows.ProfileColumns.ParseFromResult(err, cols, 3));
    EXPECT_TRUE(rows.ProfileColumns.IsGood());
    // The capture list carries no scaler or unit, so column 1 gets Wh with scaler -3 by hand. An
    // incoming 1234567 then reads as 1234.567.
    rows.ProfileColumns.Items[1].Scaler.Edizm = C_COSEM_Unit_WattHour;
    rows.ProfileColumns.Items[1].Scaler.Scaler = -3;
    return rows;
}

// ================================================================================================
// Profile columns and sort object

TEST(MvProfileColumns, ParsesCaptureObjects)
{
    struct S_Case {
        const char* Name;
        std::string Hex;
        bool Good;
        unsigned Count;
        const wchar_t* Text;
    };
    // "attribute as long" uses tag 10 (two-byte long) where capture objects need tag 0F, and
    // "short logical name" has 2 bytes instead of 6. The last bad case shows one bad element
    // spoils a list whose first element is good.
    const std::vector<S_Case> cases = {
        {"empty", ArrayOf({}), true, 0, L"Колонки (0): "},
        {"two", ArrayOf({CaptureDef(8, C_ClockLN, 2), CaptureDef(3, "0100010800FF", 2)}), true, 2, nullptr},
        {"not an array", StructOf({}), false, 0, nullptr},
        {"element not a structure", ArrayOf({LongUnsignedOf(1)}), false, 0, nullptr},
        {"attribute as long", ArrayOf({StructOf({LongUnsignedOf(8), Os(C_ClockLN), "10 00 02 ", LongUnsignedOf(0)})}), false, 0, nullptr},
        {"short logical name", ArrayOf({StructOf({LongUnsignedOf(8), Os("0000"), "0F 02 ", LongUnsignedOf(0)})}), false, 0, nullptr},
        {"second element bad", ArrayOf({CaptureDef(8, C_ClockLN, 2), UnsignedOf(1)}), false, 0, nullptr},
    };
    for (const auto& c : cases) {
        T_MeterValue_ProfileColumns cols;
        // A column is added before each parse so that every case, bad or empty, must show the old
        // list replaced (count 0 or 2, never 3).
        cols.AddCaptureObject(TObis(L"1.0.1.8.0.255"), 3, 2);
        T_DLMS_DataResult res = ResultFromHex(c.Hex);
        TError err;
        // ParseFromResult returns true even for malformed content. The outcome is read from IsGood
        // and IsBad, which always disagree.
        EXPECT_TRUE(cols.ParseFromResult(err, res, 3)) << c.Name;
        EXPECT_EQ(cols.IsGood(), c.Good) << c.Name;
        EXPECT_EQ(cols.IsBad(), !c.Good) << c.Name;
        EXPECT_EQ(cols.GetCount(), c.Count) << c.Name;
        if (c.Text != nullptr) {
            EXPECT_EQ(cols.GetFrStr_Value(false), c.Text) << c.Name;
        }
    }
}

TEST(MvProfileColumns, LooksUpColumns)
{
    T_MeterValue_ProfileRows rows = MakeProfileWithColumns();
    const T_MeterValue_ProfileColumns& cols = rows.ProfileColumns;
    EXPECT_EQ(cols.GetColumnObis(1), TObis(L"1.0.1.8.0.255"));
    // Index 3 is one past the last of the three columns, so lookups give an empty TObis and a null
    // item rather than failing.
    EXPECT_EQ(cols.GetColumnObis(3), TObis());
    EXPECT_EQ(cols.GetItemOnIndex(3), nullptr);
    EXPECT_TRUE(cols.IsColumn_TS(0));
    // Column 2 is the operating-time counter, which IsColumn_TOP recognises.
    EXPECT_TRUE(cols.IsColumn_TOP(2));
    EXPECT_FALSE(cols.IsColumn_TS(3));
    EXPECT_TRUE(cols.Items[0].IsDateTime());

    T_DLMS_CaptureObjectDefinition def;
    def.ICID = C_ICID_Register;
    def.LN = TObis(L"1.0.1.8.0.255");
    def.AttrNo = 2;
    // The lookup still finds column 1 with Enabled false, so that flag plays no part in the match.
    // Changing AttrNo to 3 does break it.
    def.Enabled = false;
    EXPECT_EQ(cols.GetIndexOnColObject(def), 1);
    def.AttrNo = 3;
    EXPECT_EQ(cols.GetIndexOnColObject(def), -1);

    // The clock column is known by its name and attribute, whatever class the meter gives it.
    T_MeterValue_ProfileColumns other;
    other.AddCaptureObject(TObis(L"0.0.1.0.0.255"), 1, 2);
    EXPECT_TRUE(other.IsColumn_TS(0));
    EXPECT_FALSE(other.Items[0].IsDateTime());

    EXPECT_NE(cols.GetFrStr_Value(false).find(L"Колонки (3): {"), std::wstring::npos);
    // Scaler lookup goes through the rows object to its columns. Column 5 does not exist and
    // yields null.
    EXPECT_EQ(rows.GetScalerOnColumn(1)->Scaler, -3);
    EXPECT_EQ(rows.GetScalerOnColumn(5), nullptr);
}

TEST(MvProfileColumns, SortObjectTakesAnyInteger)
{
    struct S_Case {
        const char* Name;
        std::string Hex;
        bool Good;
        int32_t Attr;
    };
    const std::vector<S_Case> cases = {
        {"capture form", CaptureDef(8, C_ClockLN, 2), true, 2},
        {"attribute as long", StructOf({LongUnsignedOf(8), Os(C_ClockLN), "10 00 02 ", LongUnsignedOf(0)}), true, 2},
        {"not a structure", ArrayOf({}), false, 0},
        {"text as class", StructOf({Os("41"), Os(C_ClockLN), UnsignedOf(2), LongUnsignedOf(0)}), false, 0},
    };
    for (const auto& c : cases) {
        T_MeterValue_CaptObject sort;
        T_DLMS_DataResult res = ResultFromHex(c.Hex);
        TError err;
        // Attribute 5 is the sort-object attribute. A failed case still returns true and leaves
        // AttrNo at 0.
        EXPECT_TRUE(sort.ParseFromResult(err, res, 5)) << c.Name;
        EXPECT_EQ(sort.IsGood(), c.Good) << c.Name;
        EXPECT_EQ(sort.Value.AttrNo, c.Attr) << c.Name;
        if (c.Good) {
            EXPECT_EQ(sort.Value.LN, TObis(L"0.0.1.0.0.255")) << c.Name;
        }
    }
}

// ================================================================================================
// Profile rows

TEST(MvProfileRows, ParsesCapturedBuffer)
{
    T_MeterValue_ProfileRows rows = MakeProfileWithColumns();
    // Each row matches the three columns. 06 0012D687 is 1234567 and 06 00000064 is 100. The
    // second row carries a month-13 date-time and counter 101.
    const std::string buffer =
        ArrayOf({StructOf({Os(C_GoodDT), "06 0012D687 ", "06 00000064 "}), StructOf({Os(C_BadDT), "06 00000001 ", "06 00000065 "})});
    T_DLMS_DataResult res = ResultFromHex(buffer);
    TError err;
    // Parsed as attribute 2, the buffer, against the columns already set.
    ASSERT_TRUE(rows.ParseFromResult(err, res, 2));
    ASSERT_TRUE(rows.IsGood());
    ASSERT_EQ(rows.GetCount(), 2u);
    EXPECT_EQ(rows.GetFrStr_Value(false), L"Строки профиля (2 шт.)");

    const auto& good = *rows.GetItemOnIndex(0);
    ASSERT_EQ(good.GetCount(), 3u);
    ASSERT_EQ(good.Cells[0].GetTag(), TVariant::Tag_DT);
    // The clock cell becomes a date-time variant. The energy cell is scaled to a double with
    // precision 3 from scaler -3, and the counter stays an unsigned integer.
    EXPECT_EQ(good.Cells[0].Value.DT->Year, 2024);
    EXPECT_EQ(good.Cells[0].Value.DT->Minutes, 30);
    ASSERT_EQ(good.Cells[1].GetTag(), TVariant::Tag_Double);
    EXPECT_EQ(good.Cells[1].DoublePrecision, 3);
    EXPECT_EQ(good.Cells[1].GetFrStr(), L"1234.567");
    ASSERT_EQ(good.Cells[2].GetTag(), TVariant::Tag_UInt);
    // TimeStamp and TimeOper are filled from the cells of the clock and operating-time columns, so
    // the row's hour 12 and counter 100 show up there too.
    EXPECT_TRUE(good.TimeStamp.IsGood());
    EXPECT_EQ(good.TimeStamp.Value.Hours, 12);
    EXPECT_TRUE(good.TimeOper.IsGood());
    EXPECT_EQ(good.TimeOper.Value, 100u);

    // The bad clock cell stays in its place; the cells after it keep their columns.
    const auto& bad = *rows.GetItemOnIndex(1);
    ASSERT_EQ(bad.GetCount(), 3u);
    EXPECT_EQ(bad.Cells[0].GetTag(), TVariant::Tag_Unknown);
    EXPECT_FALSE(bad.Cells[0].Details.empty());
    // The energy value 1 with scaler -3 gives 0.001.
    EXPECT_EQ(bad.Cells[1].GetFrStr(), L"0.001");
    EXPECT_EQ(bad.Cells[2].Value.UInt, 101u);
    // With the clock cell unreadable the row has no time stamp, but its counter is still taken.
    EXPECT_TRUE(bad.TimeStamp.IsEmpty());
    EXPECT_EQ(bad.TimeOper.Value, 101u);

    // A copy is independent of its original.
    T_MeterValue_ProfileRows copy(rows);
    // Each change to the copy touches one of the three parts it holds (cells, columns, selector),
    // and the checks after it confirm the original kept its own.
    copy.Items[0].Cells[1].Set_UInt(7);
    copy.ProfileColumns.Items.clear();
    copy.Selector.SelectorType = T_MeterValue_ProfileRows::S_Selector::C_ByRows;
    EXPECT_EQ(rows.Items[0].Cells[1].GetFrStr(), L"1234.567");
    EXPECT_EQ(rows.ProfileColumns.GetCount(), 3u);
    EXPECT_EQ(rows.Selector.SelectorType, T_MeterValue_ProfileRows::S_Selector::C_None);
    T_MeterValue_ProfileRows assigned;
    assigned.Assign(&rows);
    EXPECT_EQ(assigned.GetCount(), 2u);
    EXPECT_EQ(assigned.ProfileColumns.GetCount(), 3u);

    // Clearing the rows keeps the columns for the next buffer read.
    rows.Clear();
    EXPECT_EQ(rows.GetCount(), 0u);
    EXPECT_EQ(rows.ProfileColumns.GetCount(), 3u);
    EXPECT_TRUE(rows.ProfileColumns.IsGood());
}

TEST(MvProfileRows, FailedBufferKeepsColumns)
{
    struct S_Case {
        const char* Name;
        T_DLMS_DataResult Result;
    };
    std::vector<S_Case> cases;
    cases.push_back({"not an array", ResultFromHex(StructOf({UnsignedOf(1)}))});
    // The first row is well formed; the second entry is a bare unsigned, so the whole buffer
    // fails, not just that entry.
    cases.push_back({"entry not a structure", ResultFromHex(ArrayOf({StructOf({Os(C_GoodDT), UnsignedOf(1), UnsignedOf(1)}), UnsignedOf(1)}))});
    cases.push_back({"refused", Refusal()});
    for (auto& c : cases) {
        T_MeterValue_ProfileRows rows = MakeProfileWithColumns();
        // A good first read leaves one row, so each bad case must show that the rows are dropped
        // rather than kept from the earlier read.
        T_DLMS_DataResult first = ResultFromHex(ArrayOf({StructOf({Os(C_GoodDT), UnsignedOf(1), UnsignedOf(1)})}));
        TError err;
        ASSERT_TRUE(rows.ParseFromResult(err, first, 2));
        ASSERT_EQ(rows.GetCount(), 1u);
        // ParseFromResult still returns true and leaves err clean. The failure shows only as IsBad
        // with zero rows, while the three columns stay.
        EXPECT_TRUE(rows.ParseFromResult(err, c.Result, 2)) << c.Name;
        EXPECT_TRUE(rows.IsBad()) << c.Name;
        EXPECT_EQ(rows.GetCount(), 0u) << c.Name;
        EXPECT_EQ(rows.ProfileColumns.GetCount(), 3u) << c.Name;
        EXPECT_FALSE(err.IsError()) << c.Name;
    }
    // The message names what was wrong.
    T_MeterValue_ProfileRows rows = MakeProfileWithColumns();
    T_DLMS_DataResult res = ResultFromHex(ArrayOf({UnsignedOf(1)}));
    TError err;
    // VM_ParseFromResult is the form that reports: it returns false and pushes a main message with
    // a detail naming the structure expected for a row.
    EXPECT_FALSE(rows.VM_ParseFromResult(err, res));
    EXPECT_EQ(err.GetLastItem()->MesMain, L"Ошибка при парсинге содержимого профиля");
    EXPECT_EQ(err.GetLastItem()->MesDetails, L"Для строки ожидался тип XDR.Struct");
}

TEST(MvProfileRows, ConvertsCellsByKindAndColumn)
{
    // C_Wh_m3 has unit Wh and scaler -3; C_Wh_0 has unit Wh and scaler 0; C_NoUnit_m3 has scaler
    // -3 but no unit; C_Clock is the clock column; C_NoColumn passes no column at all.
    enum E_Col { C_NoColumn, C_Wh_m3, C_Wh_0, C_NoUnit_m3, C_Clock };
    struct S_Case {
        const char* Name;
        E_Col Column;
        std::string Hex;
        TVariant::E_Tag Tag;
        const wchar_t* Text; // null: not compared
        int Precision;
    };
    // Scaling applies only with a unit and a non-zero scaler, so 1234567 becomes 1234.567 only for
    // C_Wh_m3. The largest 64-bit value times 0.001 prints as 18446744073709552.000 because a
    // double cannot hold 18446744073709551.615. Tag 10 FFFB is -5, giving -0.005. A float64 of
    // 100.0 scales to 0.100, and a float32 of 1.5 with scaler 0 keeps precision 0 and prints as 2.
    const std::vector<S_Case> cases = {
        {"uint scaled", C_Wh_m3, "06 0012D687", TVariant::Tag_Double, L"1234.567", 3},
        {"uint scaler 0", C_Wh_0, "06 0012D687", TVariant::Tag_UInt, L"1234567", -1},
        {"uint no unit", C_NoUnit_m3, "06 0012D687", TVariant::Tag_UInt, L"1234567", -1},
        {"uint64 max scaled", C_Wh_m3, "15 FFFFFFFFFFFFFFFF", TVariant::Tag_Double, L"18446744073709552.000", 3},
        {"long negative scaled", C_Wh_m3, "10 FFFB", TVariant::Tag_Double, L"-0.005", 3},
        {"enum", C_NoColumn, "16 07", TVariant::Tag_SInt, L"7", -1},
        {"int8 negative", C_NoColumn, "0F FE", TVariant::Tag_SInt, L"-2", -1},
        {"float64 scaled", C_Wh_m3, "18 4059000000000000", TVariant::Tag_Double, L"0.100", 3},
        {"float32 with unit", C_Wh_0, "17 3FC00000", TVariant::Tag_Double, L"2", 0},
        {"bool", C_NoColumn, "03 01", TVariant::Tag_Bool, L"Да", -1},
        {"null", C_Wh_m3, "00", TVariant::Tag_NULL, nullptr, -1},
        {"12-byte date-time by content", C_NoColumn, Os(C_GoodDT), TVariant::Tag_DT, nullptr, -1},
        {"5-byte date by content", C_Wh_m3, Os("07E8030F05"), TVariant::Tag_DT, nullptr, -1},
        {"4-byte time by content", C_NoUnit_m3, Os("0C1E0000"), TVariant::Tag_DT, nullptr, -1},
        {"bad date-time not in clock", C_NoColumn, Os(C_BadDT), TVariant::Tag_AStr,
         L"07 E8 0D 0F 05 0C 1E 00 00 80 00 00", -1},
        {"bad date-time in clock", C_Clock, Os(C_BadDT), TVariant::Tag_Unknown, nullptr, -1},
        {"printable text", C_NoColumn, Os("41 42 0D 0A 43"), TVariant::Tag_WStr, L"AB\r\nC", -1},
        {"control byte", C_NoColumn, Os("41 01"), TVariant::Tag_AStr, L"41 01", -1},
        {"visible string", C_NoColumn, "0A 02 41 42", TVariant::Tag_XDRVariant, L"AB", -1},
        {"structure", C_NoColumn, StructOf({UnsignedOf(1)}), TVariant::Tag_XDRVariant, nullptr, -1},
    };
    for (const auto& c : cases) {
        T_MeterValue_ProfileColumns::S_Item column;
        column.ColObject.ICID = C_ICID_Register;
        if (c.Column == C_Wh_m3 || c.Column == C_Wh_0)
            column.Scaler.Edizm = C_COSEM_Unit_WattHour;
        // The scaler is set for every kind, but with no unit only the scaler 0 case and the unit
        // case behave differently.
        column.Scaler.Scaler = c.Column == C_Wh_0 ? 0 : -3;
        if (c.Column == C_Clock) {
            column.ColObject.ICID = C_ICID_Clock;
            column.ColObject.LN = TObis(L"0.0.1.0.0.255");
            column.ColObject.AttrNo = 2;
        }
        T_DLMS_DataResult res = ResultFromHex(c.Hex);
        T_MeterValue_ProfileRows::TRow row;
        TError err;
        // The raw parsed item is passed with no A-XDR wrapper around it, and the column pointer is
        // null for C_NoColumn.
        const bool ok = row.AddItemFromXDR(err, res.Data.Cur.get(), c.Column == C_NoColumn ? nullptr : &column);
        ASSERT_EQ(row.GetCount(), 1u) << c.Name;
        const TVariant& cell = row.Cells[0];
        // Success, a clean err and a known tag go together: a cell that could not be converted is
        // the only case that returns false.
        EXPECT_EQ(ok, c.Tag != TVariant::Tag_Unknown) << c.Name;
        EXPECT_EQ(err.IsError(), !ok) << c.Name;
        EXPECT_EQ(cell.GetTag(), c.Tag) << c.Name;
        if (c.Text != nullptr) {
            EXPECT_EQ(cell.GetFrStr(), c.Text) << c.Name;
        }
        if (c.Tag == TVariant::Tag_Double) {
            EXPECT_EQ(cell.DoublePrecision, c.Precision) << c.Name;
        }
    }
    T_MeterValue_ProfileRows::TRow row;
    TError err;
    // Even a null item adds one cell, so the row's cell count stays aligned with the columns, and
    // the call reports C_ERC_CoderFool.
    EXPECT_FALSE(row.AddItemFromXDR(err, nullptr, nullptr));
    EXPECT_EQ(row.GetCount(), 1u);
    EXPECT_EQ(err.GetLastCode(), C_ERC_CoderFool);
}

// With the columns known every row has one cell per column: a long row is cut, a short one filled with empty
// cells, and each says what was done. Without columns a row keeps what came.
TEST(MvProfileRows, RowsGetOneCellPerColumn)
{
    T_MeterValue_ProfileRows rows = MakeProfileWithColumns();
    const std::string full = StructOf({Os(C_GoodDT), "06 0012D687 ", "06 00000005 "});
    // The longer row sends five values and the shorter one sends one, against three columns.
    const std::string longer = StructOf({Os(C_GoodDT), "06 0012D687 ", "06 00000005 ", Os(C_GoodDT), UnsignedOf(1)});
    const std::string shorter = StructOf({Os(C_GoodDT)});
    T_DLMS_DataResult res = ResultFromHex(ArrayOf({full, longer, shorter}));
    TError err;
    ASSERT_TRUE(rows.ParseFromResult(err, res, 2));
    ASSERT_EQ(rows.GetCount(), 3u);
    // MeterCells keeps the count the meter sent, while GetCount reports the count after trimming
    // or padding.
    const unsigned meterCells[] = {3, 5, 1};
    for (unsigned r = 0; r < 3; ++r) {
        const auto& row = rows.Items[r];
        ASSERT_EQ(row.GetCount(), 3u) << r;
        EXPECT_EQ(row.MeterCells, meterCells[r]) << r;
        EXPECT_EQ(row.IsReshaped(), r != 0) << r;
        EXPECT_EQ(row.Cells[0].GetTag(), TVariant::Tag_DT) << r;
    }
    EXPECT_EQ(rows.Items[1].Cells[2].GetTag(), TVariant::Tag_UInt);
    // Padding cells are unknown, each with a detail saying the row was shorter than the capture
    // list.
    EXPECT_EQ(rows.Items[2].Cells[1].GetTag(), TVariant::Tag_Unknown);
    EXPECT_EQ(rows.Items[2].Cells[2].Details, L"Нет значения: строка короче списка захвата");
    // A row that needed no change has an empty reshape note.
    EXPECT_EQ(rows.Items[0].GetFrStr_Reshape(), L"");
    EXPECT_EQ(rows.Items[1].GetFrStr_Reshape(),
              L"В строке значений 5, столбцов в списке захвата 3: лишние значения отброшены");
    EXPECT_EQ(rows.Items[2].GetFrStr_Reshape(),
              L"В строке значений 1, столбцов в списке захвата 3: недостающие ячейки пусты");

    // With no columns there is nothing to reshape against, so the five values stay.
    T_MeterValue_ProfileRows bare;
    T_DLMS_DataResult again = ResultFromHex(ArrayOf({longer}));
    ASSERT_TRUE(bare.ParseFromResult(err, again, 2));
    EXPECT_EQ(bare.Items[0].GetCount(), 5u);
    EXPECT_FALSE(bare.Items[0].IsReshaped());
}

TEST(MvProfileRows, EncodesSelector)
{
    using S_Sel = T_MeterValue_ProfileRows::S_Selector;
    TDateTime from;
    from.Year = 2024;
    from.Month = 1;
    from.Day = 1;
    TDateTime to = from;
    to.Day = 31;
    to.Hours = 23;
    to.Minutes = 59;
    to.Seconds = 59;
    struct S_Case {
        const char* Name;
        S_Sel::E_SelectorType Type;
        uint32_t FromRow;
        uint32_t ToRow;
        std::string Hex;
    };
    // Row selector 02 sends a structure of four: from-row, to-row as double-long-unsigned, then
    // first column 1 and last column 0. The date selector 01 sends the clock object (class 8,
    // attribute 2), the two dates with day of week and status FF and deviation 8000, and an empty
    // column array.
    const std::vector<S_Case> cases = {
        {"none", S_Sel::C_None, 5, 6, ""},
        {"rows 1..10", S_Sel::C_ByRows, 1, 10, "02 02 04 06 00 00 00 01 06 00 00 00 0A 12 00 01 12 00 00"},
        {"rows max", S_Sel::C_ByRows, 0x01020304, 0xFFFFFFFF, "02 02 04 06 01 02 03 04 06 FF FF FF FF 12 00 01 12 00 00"},
        {"by date", S_Sel::C_ByDate, 0, 0,
         "01 02 04 02 04 12 00 08 09 06 00 00 01 00 00 FF 0F 02 12 00 00 "
         "09 0C 07 E8 01 01 FF 00 00 00 00 80 00 FF "
         "09 0C 07 E8 01 1F FF 17 3B 3B 00 80 00 FF 01 00"},
    };
    for (const auto& c : cases) {
        T_MeterValue_ProfileRows rows;
        rows.Selector.SelectorType = c.Type;
        rows.Selector.FromRow = c.FromRow;
        rows.Selector.ToRow = c.ToRow;
        rows.Selector.FromDate = from;
        rows.Selector.ToDate = to;
        TSmartBuffer out;
        // The 0x55 byte is placed first and must not appear in the expected text, so
        // EncodeSelector replaces what the buffer held instead of appending.
        out.Put_Byte(0x55);
        TError err;
        EXPECT_TRUE(rows.EncodeSelector(err, out)) << c.Name;
        EXPECT_EQ(BufferHex(out), NoBlanks(c.Hex)) << c.Name;
    }
    // 51 bytes are 1 selector, 2 structure header, 18 for the clock object, 14 for each date and 2
    // for the empty array. 19 bytes are 1 selector, 2 header, two 5-byte row numbers and two
    // 3-byte column numbers.
    EXPECT_EQ(NoBlanks(cases[3].Hex).size(), 51u * 2);
    EXPECT_EQ(NoBlanks(cases[1].Hex).size(), 19u * 2);
}

// ================================================================================================
// Calendar

std::string Season(const std::string& pName, const std::string& pStart, const std::string& pWeek)
{
    // A season is three octet strings: name, start date-time, week name.
    return StructOf({Os(pName), Os(pStart), Os(pWeek)});
}

std::string Week(const std::string& pName, unsigned pFirstDay)
{
    // Seven day ids follow the name, running up from pFirstDay, so Week("57", 1) gives ids 1 to 7.
    std::vector<std::string> items = {Os(pName)};
    for (unsigned d = 0; d < 7; ++d)
        items.push_back(UnsignedOf(pFirstDay + d));
    return StructOf(items);
}

std::string Action(const std::string& pTime, unsigned pTarif, const std::string& pScript = C_TariffScriptLN)
{
    // A switch is a start time, a script logical name and a long-unsigned tariff selector.
    return StructOf({Os(pTime), Os(pScript), LongUnsignedOf(pTarif)});
}

TEST(MvCalendar, ParsesAttributesActiveAndPassive)
{
    const std::string name = Os("57 49 4E"); // "WIN"
    const std::string seasons = ArrayOf({Season("53", "07E80101FF00000000800000", "57")});
    const std::string weeks = ArrayOf({Week("57", 1)});
    const std::string days = ArrayOf({StructOf({UnsignedOf(1), ArrayOf({Action("07000000", 1), Action("17000000", 2)})})});
    // The season start text is taken from AddSeason so the expected string uses the same date
    // format as the parsed value.
    const std::wstring expected =
        L"WIN Сезоны(1): {[S: " + T_MeterValue_Calendar().AddSeason("S", 2024, 1, 1, "W").Start.GetFrStr_DateTime() +
        L", W]} Недели(1): {[W: Пн: 1, Вт: 2, Ср: 3, Чт: 4, Пт: 5, Сб: 6, Вс: 7]} Сутки(1): {[1: 07:00:00-T1, "
        L"23:00:00-T2]}";
    // Attributes 2 to 5 and 6 to 9 carry the same four parts in the same order, so both sets must
    // give the same calendar. base++ moves to the next attribute after each read.
    for (int base : {2, 6}) {
        T_MeterValue_Calendar cal;
        TError err;
        for (const std::string& hex : {name, seasons, weeks, days}) {
            T_DLMS_DataResult res = ResultFromHex(hex);
            ASSERT_TRUE(cal.ParseFromResult(err, res, base++));
            ASSERT_TRUE(cal.IsGood()) << base;
        }
        EXPECT_EQ(cal.GetFrStr_Value(false), expected);
        EXPECT_EQ(cal.Days[0].Switchs[1].LN, TObis(L"0.0.10.0.100.255"));
        EXPECT_EQ(cal.Seasons[0].Start.Year, 2024);
    }
}

TEST(MvCalendar, RejectsMalformedAttributes)
{
    struct S_Case {
        const char* Name;
        int Attr;
        std::string Hex;
        const wchar_t* Error; // null: the attribute parses
    };
    const std::vector<S_Case> cases = {
        {"name not a string", 2, UnsignedOf(1), L"Парсинг Calendar.Name: Ожидался тип XDR.OctetString"},
        {"seasons not an array", 3, StructOf({}), L"Парсинг Calendar.season_profile: Ожидался тип XDR.Array"},
        {"season not a structure", 7, ArrayOf({Os("53")}),
         L"Парсинг Calendar.season_profile: Элемент массива ожидался типа XDR.Structure"},
        {"season of two fields", 3, ArrayOf({StructOf({Os("53"), Os(C_GoodDT)})}),
         L"Парсинг Calendar.season_profile: Элемент должен быть структурой из трёх полей"},
        {"season field not a string", 3, ArrayOf({StructOf({Os("53"), UnsignedOf(1), Os("57")})}),
         L"Парсинг Calendar.season_profile: Элемент должен быть структурой из трёх полей типа OctetString"},
        {"season with 5-byte start", 3, ArrayOf({Season("53", "07E8010101", "57")}), nullptr},
        {"weeks not an array", 4, UnsignedOf(1), L"Парсинг Calendar.week_profile: Ожидался тип XDR.Array"},
        {"week not a structure", 8, ArrayOf({UnsignedOf(1)}),
         L"Парсинг Calendar.week_profile: Элемент массива ожидался типа XDR.Structure"},
        {"week of seven fields", 4, ArrayOf({StructOf({Os("57"), UnsignedOf(1), UnsignedOf(1), UnsignedOf(1), UnsignedOf(1), UnsignedOf(1), UnsignedOf(1)})}),
         L"Парсинг Calendar.week_profile: Элемент должен быть структурой из 8 полей"},
        {"week Tuesday as long", 4, ArrayOf({StructOf({Os("57"), UnsignedOf(1), LongUnsignedOf(1), UnsignedOf(1), UnsignedOf(1), UnsignedOf(1), UnsignedOf(1), UnsignedOf(1)})}),
         L"Парсинг Calendar.week_profile: Элемент должен быть структурой из 8 полей типа {OS UInt8 x 7}"},
        {"week of nine fields", 4, ArrayOf({StructOf({Os("57"), UnsignedOf(1), UnsignedOf(1), UnsignedOf(1), UnsignedOf(1), UnsignedOf(1), UnsignedOf(1), UnsignedOf(1), UnsignedOf(9)})}),
         nullptr},
        {"days not an array", 5, StructOf({}), L"Парсинг Calendar.day_profile: Ожидался тип XDR.Array"},
        {"day id as long", 9, ArrayOf({StructOf({LongUnsignedOf(1), ArrayOf({})})}),
         L"Парсинг Calendar.day_profile: ожидалась структура {UINT8, Array}"},
        {"day with empty schedule", 5, ArrayOf({StructOf({UnsignedOf(1), ArrayOf({})})}), nullptr},
        {"action of two fields", 5, ArrayOf({StructOf({UnsignedOf(1), ArrayOf({StructOf({Os("07000000"), Os(C_TariffScriptLN)})})})}),
         L"Парсинг Calendar.day_profile_action: ожидалась структура {OS, OS, UInt16}"},
        {"action script of 5 bytes", 5, ArrayOf({StructOf({UnsignedOf(1), ArrayOf({Action("07000000", 1, "00000A0064")})})}),
         L"Парсинг Calendar.day_profile_action: ожидалась структура {OS, OS, UInt16}"},
        {"action at 25:00", 5, ArrayOf({StructOf({UnsignedOf(1), ArrayOf({Action("19000000", 1)})})}),
         L"Парсинг Calendar.day_profile. Ошибка времени в суточном расписании"},
        {"action time of 3 bytes", 5, ArrayOf({StructOf({UnsignedOf(1), ArrayOf({Action("070000", 1)})})}),
         L"Парсинг Calendar.day_profile. Ошибка времени в суточном расписании"},
        {"action time all wildcards", 5, ArrayOf({StructOf({UnsignedOf(1), ArrayOf({Action("FFFFFFFF", 1)})})}), nullptr},
        {"activation time attribute", 10, Os(C_GoodDT),
         L"В метод T_MeterValue_Calendar::VM_ParseFromResult передан неизвестный параметр pResult.AttrMetNo"},
    };
    for (const auto& c : cases) {
        T_MeterValue_Calendar cal;
        // One week, one day and one season go in first, so a failed attribute can be checked to
        // leave the three lists untouched.
        cal.AddWeek("OLD", 1, 1, 1, 1, 1, 1, 1);
        cal.AddSutras(9);
        cal.AddSeason("OLD", 2020, 1, 1, "OLD");
        T_DLMS_DataResult res = ResultFromHex(c.Hex, c.Attr);
        TError err;
        // The cases show which shapes pass: a 5-byte season start and a ninth week field are
        // accepted, an all-wildcard switch time passes, while hour 25, a 3-byte time or a 5-byte
        // script name fail. Attribute 10 is refused as unknown.
        EXPECT_EQ(cal.VM_ParseFromResult(err, res), c.Error == nullptr) << c.Name;
        if (c.Error != nullptr) {
            ASSERT_EQ(err.Items.size(), 1u) << c.Name;
            EXPECT_EQ(err.Items[0].MesMain, c.Error) << c.Name;
            EXPECT_TRUE(err.Items[0].MesDetails.empty()) << c.Name;
            // A failed attribute leaves its own list as it was.
            EXPECT_EQ(cal.Weeks.size() + cal.Days.size() + cal.Seasons.size(), 3u) << c.Name;
        }
    }

    T_MeterValue_Calendar cal;
    TError err;
    // A 5-byte season start is accepted but read as a cleared date-time.
    T_DLMS_DataResult res = ResultFromHex(ArrayOf({Season("53", "07E8010101", "57")}), 3);
    ASSERT_TRUE(cal.VM_ParseFromResult(err, res));
    EXPECT_TRUE(IsCleared(cal.Seasons[0].Start));
    // An all-FF switch time keeps 255 in the time fields and the any-millisecond marker, with no
    // date part.
    res = ResultFromHex(ArrayOf({StructOf({UnsignedOf(4), ArrayOf({Action("FFFFFFFF", 3)})})}), 5);
    ASSERT_TRUE(cal.VM_ParseFromResult(err, res));
    const TDateTime& start = cal.Days[0].Switchs[0].Start;
    EXPECT_EQ(start.Hours, 255);
    EXPECT_EQ(start.Seconds, 255);
    EXPECT_EQ(start.mSeconds, TDateTime::C_AnyMSec);
    EXPECT_EQ(start.Year, 0);
}

TEST(MvCalendar, FailedOrRefusedAttributeClearsTheCalendar)
{
    // Both a refusal and a wrongly typed season list are tried. Either one wipes the name and the
    // weeks read before it, unlike VM_ParseFromResult, which left them.
    for (bool refused : {true, false}) {
        T_MeterValue_Calendar cal;
        TError err;
        T_DLMS_DataResult name = ResultFromHex(Os("41"));
        T_DLMS_DataResult weeks = ResultFromHex(ArrayOf({Week("57", 1)}));
        ASSERT_TRUE(cal.ParseFromResult(err, name, 2));
        ASSERT_TRUE(cal.ParseFromResult(err, weeks, 4));
        ASSERT_EQ(cal.Weeks.size(), 1u);
        T_DLMS_DataResult bad = refused ? Refusal() : ResultFromHex(UnsignedOf(1));
        // Returns true with err clean; the failure shows only as IsBad.
        EXPECT_TRUE(cal.ParseFromResult(err, bad, 3));
        EXPECT_TRUE(cal.IsBad());
        EXPECT_TRUE(cal.Name.empty());
        EXPECT_TRUE(cal.Weeks.empty());
        EXPECT_FALSE(err.IsError());
    }
}

TEST(MvCalendar, BuildsAndShowsCalendar)
{
    T_MeterValue_Calendar cal;
    cal.Name = "TAR";
    EXPECT_EQ(cal.VM_GetFrStr_Value(), L"TAR Сезоны(0): {} Недели(0): {} Сутки(0): {}");

    // AddSwitch takes hour, minute and tariff. The day with no switches prints with an empty list.
    T_MeterValue_Calendar::T_Sutras& day = cal.AddSutras(3);
    day.AddSwitch(7, 30, 1);
    day.AddSwitch(23, 0, 2);
    cal.AddSutras(4);
    cal.AddWeek("W1", 3, 3, 3, 3, 3, 4, 4);
    // The second form of AddWeek takes the seven day ids as one TWeekDays value.
    cal.AddWeek("W2", T_MeterValue_Calendar::TWeekDays{1, 2, 3, 4, 5, 6, 7});
    const T_MeterValue_Calendar::T_Season& season = cal.AddSeason("SUMMER", 2024, 4, 1, "W1");

    EXPECT_EQ(cal.GetFrStr_Days(), L"[3: 07:30:00-T1, 23:00:00-T2], [4: ]");
    EXPECT_EQ(cal.GetFrStr_Weeks(), L"[W1: Пн: 3, Вт: 3, Ср: 3, Чт: 3, Пт: 3, Сб: 4, Вс: 4], "
                                    L"[W2: Пн: 1, Вт: 2, Ср: 3, Чт: 4, Пт: 5, Сб: 6, Вс: 7]");
    EXPECT_EQ(cal.GetFrStr_Seasons(), L"[SUMMER: " + season.Start.GetFrStr_DateTime() + L", W1]");
    // AddSeason sets the date at midnight, with day of week 0xFF and the any-deviation marker.
    EXPECT_EQ(season.Start.DayOfWeek, 0xFF);
    EXPECT_EQ(season.Start.Hours, 0);
    EXPECT_EQ(season.Start.Deviation, TDateTime::C_AnyDeviation);
    const auto& sw = cal.Days[0].Switchs[0];
    // Each switch gets the tariff script name and a time with no date part.
    EXPECT_EQ(sw.LN, TObis(L"0.0.10.0.100.255"));
    EXPECT_EQ(sw.Start.Year, 0);
    EXPECT_EQ(sw.Start.Minutes, 30);

    // A copy, changed, leaves the original alone.
    T_MeterValue_Calendar copy(cal);
    copy.Days[0].Switchs.clear();
    copy.Weeks[0].Days[0] = 9;
    copy.Name = "X";
    EXPECT_EQ(cal.Days[0].Switchs.size(), 2u);
    EXPECT_EQ(cal.Weeks[0].Days[0], 3);
    T_MeterValue_Calendar assigned;
    assigned.Assign(&cal);
    EXPECT_EQ(assigned.VM_GetFrStr_Value(), cal.VM_GetFrStr_Value());
}

// ================================================================================================
// Special days

TEST(MvCalendar, ParsesSpecialDays)
{
    // The first entry's date is 5 bytes with year FFFF, month 0C and day 19, read as 25 December
    // of any year. The second entry's date has only 4 bytes.
    const std::string entry1 = StructOf({LongUnsignedOf(3), Os("FFFF0C19FF"), UnsignedOf(2)});
    const std::string entry2 = StructOf({LongUnsignedOf(7), Os("07E80101"), UnsignedOf(5)});
    struct S_Case {
        const char* Name;
        std::string Hex;
        const wchar_t* Details; // null: parses
        std::size_t Count;
    };
    // A fourth structure field is ignored. The other bad shapes each fail with their own detail
    // text, and a bad second entry discards the good first one too.
    const std::vector<S_Case> cases = {
        {"two entries", ArrayOf({entry1, entry2}), nullptr, 2},
        {"empty", ArrayOf({}), nullptr, 0},
        {"fourth field ignored", ArrayOf({StructOf({LongUnsignedOf(3), Os("FFFF0C19FF"), UnsignedOf(2), UnsignedOf(9)})}), nullptr, 1},
        {"not an array", entry1, L"Ожидался тип XDR.Array", 0},
        {"not a structure", ArrayOf({UnsignedOf(1)}), L"Элемент массива ожидался 'XDR-структура'", 0},
        {"two fields", ArrayOf({StructOf({LongUnsignedOf(3), Os("FFFF0C19FF")})}), L"Размер структуры ожидася 3 элемента", 0},
        {"index as unsigned", ArrayOf({StructOf({UnsignedOf(3), Os("FFFF0C19FF"), UnsignedOf(2)})}), L"Поле Index: ожидался тип XDR UInt16", 0},
        {"date as number", ArrayOf({StructOf({LongUnsignedOf(3), UnsignedOf(1), UnsignedOf(2)})}), L"Поле SpecialDayDate: ожидался тип XDR OctetString",
         0},
        {"day id as long", ArrayOf({entry1, StructOf({LongUnsignedOf(3), Os("FFFF0C19FF"), LongUnsignedOf(2)})}),
         L"Поле DayID: ожидался тип XDR UInt8", 0},
    };
    for (const auto& c : cases) {
        T_MeterValue_SpecialDays days;
        // One day is added first, so every case shows the list replaced: 2, 0 or 1 item on success
        // and 0 after a failure.
        days.AddDay(1, 1, 1);
        T_DLMS_DataResult res = ResultFromHex(c.Hex, 2);
        TError err;
        EXPECT_EQ(days.VM_ParseFromResult(err, res), c.Details == nullptr) << c.Name;
        if (c.Details != nullptr) {
            ASSERT_EQ(err.Items.size(), 1u) << c.Name;
            EXPECT_EQ(err.Items[0].MesMain, L"Сбой парсинга таблицы специальных дней") << c.Name;
            EXPECT_EQ(err.Items[0].MesDetails, c.Details) << c.Name;
            // After VM_ParseFromResult fails, ParseFromResult is run on the same input to check
            // that it marks the table bad and empties it.
            days.ParseFromResult(err, res, 2);
            EXPECT_TRUE(days.IsBad()) << c.Name;
        } else {
            days.ParseFromResult(err, res, 2);
            EXPECT_TRUE(days.IsGood()) << c.Name;
        }
        EXPECT_EQ(days.Items.size(), c.Count) << c.Name;
    }

    T_MeterValue_SpecialDays days;
    T_DLMS_DataResult res = ResultFromHex(ArrayOf({entry1, entry2}), 2);
    TError err;
    ASSERT_TRUE(days.ParseFromResult(err, res));
    EXPECT_EQ(days.Items[0].Date.Month, 12);
    EXPECT_EQ(days.Items[0].Date.Day, 25);
    EXPECT_EQ(days.Items[0].Date.Year, TDateTime::C_AnyYear);
    EXPECT_TRUE(IsCleared(days.Items[1].Date)); // a 4-byte date does not read
    EXPECT_EQ(days.Items[1].DayID, 5);
    // The 4-byte date comes out as an empty TDateTime, so the text uses an empty date in its
    // place.
    EXPECT_EQ(days.GetFrStr_Value(false), L"Специальные дни (2 шт.): { 3. " + days.Items[0].Date.GetFrStr_Date() +
                                              L" Сутрас:2, { 7. " + TDateTime().GetFrStr_Date() + L" Сутрас:5");
}

TEST(MvCalendar, AddsSpecialDays)
{
    T_MeterValue_SpecialDays days;
    EXPECT_EQ(days.GetMaxIndex(), 0);
    EXPECT_EQ(days.VM_GetFrStr_Value(), L"Список специальных дней пуст");
    // AddDay takes day, month and day id, and returns the new index, which is one above the
    // highest index present; in an empty table that is 1.
    EXPECT_EQ(days.AddDay(8, 3, 2), 1);
    days.Items[0].Index = 7;
    // An entry with index 3 is added after index 7, so the next index, 8, comes from the highest
    // index, not from the last entry.
    days.Items.push_back({3, TDateTime(), 1});
    EXPECT_EQ(days.AddDay(9, 5, 4), 8);
    const auto& added = days.Items.back();
    EXPECT_EQ(added.Date.Month, 5);
    EXPECT_EQ(added.Date.Day, 9);
    EXPECT_EQ(added.Date.Year, TDateTime::C_AnyYear);
    EXPECT_EQ(added.Date.DayOfWeek, TDateTime::C_AnyByte);
    EXPECT_EQ(added.DayID, 4);

    // The copy owns its own list, so clearing it leaves the original's three entries.
    T_MeterValue_SpecialDays copy(days);
    copy.Items.clear();
    EXPECT_EQ(days.Items.size(), 3u);
}

} // namespace
