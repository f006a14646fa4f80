/*
 * Table-driven gtest cases for the simple meter values. Each case builds a DLMS Get-Data-Result
 * from hex, binds a value to an OBIS code and parses the result into it, then checks status, bad
 * reason and display text. The OBIS code picks special texts, so the same bytes can read
 * differently under different codes. Further cases cover conversion from TVariant, bit strings
 * whose registered bit fields are child Bool values fed on every read, scaled values with their
 * scaler and raw integer, and copies of values that keep pointers to their own members.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "values/zr_metervalue_simple.h"

using namespace Korvel::Elmeter;
using namespace Korvel::System;

namespace {

// The bad reason expected when the meter answers with data-access result 3 (read-write denied)
// instead of data; every "01 03" row expects it.
const E_ErrorCode C_Denied = GetErrorCode_E_DLMS_DataAccessResult(C_DLMS_DARes_RWDenied);
// A code with no special text: the UInt row "00 11 03" gives plain "3" under it but a deviation
// text under C_Deviation.
const wchar_t* const C_Other = L"1.0.1.8.0.255";
// Under this code, unsigned and bit-string values show as deviation texts instead of numbers.
const wchar_t* const C_Deviation = L"0.0.96.5.1.255";
// Under this code, a 12-byte octet string shows as a date-time, and any other length as spaced
// hex.
const wchar_t* const C_ClockEvent = L"0.0.96.2.1.255";
// 2024-03-15 10:30:00 as a 12-byte DLMS date-time.
const wchar_t* const C_DTBytes = L"07E8030F050A1E00008000FF";

// A Get-Data-Result: "00" and the A-XDR data, or "01" and a data-access result.
T_DLMS_DataResult ResultFromHex(const std::wstring& pHex)
{
    TSmartBuffer buf;
    // The rows space out their byte groups, and parsing still succeeds, so the spaces are skipped.
    buf.SetFromHexString(pHex);
    T_DLMS_DataResult result;
    TError err;
    // EXPECT, not ASSERT: bad hex fails the test with the hex in the message, but the partly
    // filled result is still returned to the caller.
    EXPECT_TRUE(result.Parse(err, buf)) << std::string(pHex.begin(), pHex.end());
    return result;
}

// One parse row: OBIS code, result bytes in hex, expected status. Reason is compared only for bad
// rows and Text only for good ones, so the other field is filler.
struct S_ParseRow {
    const wchar_t* Obis;
    std::wstring Hex;
    E_MeterValueStatus Status;
    // Checked for bad rows.
    E_ErrorCode Reason;
    // Checked for good rows.
    std::wstring Text;
};

// Parses every row into a fresh value prepared by pSetup; pCheck looks at the fields of good rows.
template <class T>
void RunParseTable(const std::vector<S_ParseRow>& pRows, const std::function<void(T&)>& pSetup = {},
                   const std::function<void(const T&, std::size_t)>& pCheck = {})
{
    for (std::size_t i = 0; i < pRows.size(); ++i) {
        const S_ParseRow& row = pRows[i];
        SCOPED_TRACE(testing::Message() << "row " << i);
        T value;
        // The OBIS code must be set before parsing, because it picks the text the value shows.
        value.SetObis_RO(TObis(row.Obis), 1, 2);
        // pSetup runs between binding and parsing, so options such as IsHex, a scaler or bit-order
        // flags shape how the bytes are read.
        if (pSetup)
            pSetup(value);
        T_DLMS_DataResult result = ResultFromHex(row.Hex);
        TError err;
        // In these tables ParseFromResult returns true even for bad rows. A refused or
        // unconvertible answer goes into Status and BadReason, not into err, which must stay
        // clean.
        ASSERT_TRUE(value.ParseFromResult(err, result, 2));
        EXPECT_FALSE(err.IsError());
        EXPECT_EQ(value.Status, row.Status);
        if (row.Status == C_MVS_Bad) {
            EXPECT_EQ(value.BadReason, row.Reason);
        }
        if (row.Status == C_MVS_Good) {
            // pCheck also gets the row index, so a lambda can look up per-row expectations such as
            // raw integers.
            EXPECT_EQ(value.GetFrStr_Value(false), row.Text);
            if (pCheck)
                pCheck(value, i);
        }
    }
}

// The value that the sample bytes should parse to. DayOfWeek is set by hand so the expected text
// carries the same weekday as the parsed value.
TDateTime SampleDateTime()
{
    TDateTime when(2024, 3, 15, 10, 30, 0, 0);
    when.DayOfWeek = 5;
    return when;
}

} // namespace

TEST(MvSimpleParse, DateTime)
{
    // The expected text comes from the same formatter the value uses, so the test compares values,
    // not one formatting.
    const std::wstring text = SampleDateTime().GetFrStr_DateTime();
    // The date-time tag 0x19 and a 12-byte octet string (09 0C) give the same value. A 3-byte
    // octet string and an unsigned8 (0x11) are conversion failures.
    RunParseTable<T_MeterValue_DateTime>(
        {
            {C_Other, std::wstring(L"00 19 ") + C_DTBytes, C_MVS_Good, C_ERC_NoError, text},
            {C_Other, std::wstring(L"00 09 0C ") + C_DTBytes, C_MVS_Good, C_ERC_NoError, text},
            {C_Other, L"00 09 03 010203", C_MVS_Bad, C_ERC_Convert, L""},
            {C_Other, L"00 11 05", C_MVS_Bad, C_ERC_Convert, L""},
            {C_Other, L"01 03", C_MVS_Bad, C_Denied, L""},
        },
        {},
        [](const T_MeterValue_DateTime& pValue, std::size_t) {
            // Beyond the text, the parsed fields themselves are checked.
            EXPECT_EQ(pValue.Value.Year, 2024);
            EXPECT_EQ(pValue.Value.Minutes, 30);
        });
}

TEST(MvSimpleParse, SInt)
{
    // Signed input of several widths: integer 0x0F FB is -5, boolean 03 01 is 1, enum 16 07 is 7,
    // and long64 0x14 with only the top bit set is INT64_MIN.
    RunParseTable<T_MeterValue_SInt>({
        {C_Other, L"00 0F FB", C_MVS_Good, C_ERC_NoError, L"-5"},
        {C_Other, L"00 03 01", C_MVS_Good, C_ERC_NoError, L"1"},
        {C_Other, L"00 16 07", C_MVS_Good, C_ERC_NoError, L"7"},
        {C_Other, L"00 14 8000000000000000", C_MVS_Good, C_ERC_NoError, L"-9223372036854775808"},
        // Above the signed range: refused, not wrapped to a negative number.
        {C_Other, L"00 15 FFFFFFFFFFFFFFFF", C_MVS_Bad, C_ERC_Convert, L""},
        {C_Other, L"00 09 01 00", C_MVS_Bad, C_ERC_Convert, L""},
        {C_Other, L"01 03", C_MVS_Bad, C_Denied, L""},
    });
}

TEST(MvSimpleParse, SIntWithDict)
{
    struct S_Row {
        int64_t Value;
        bool PrintValue;
        std::wstring Text;
    };
    // With PrintValue the dictionary name is followed by the number in brackets. Without it only
    // the name shows. A value missing from Dict (2) shows just its number.
    for (const S_Row& row : std::vector<S_Row>{{1, true, L"Один (1)"}, {1, false, L"Один"}, {2, true, L"2"}}) {
        T_MeterValue_SIntWithDict value;
        value.Dict[1] = L"Один";
        value.PrintValue = row.PrintValue;
        // SetGood with an int64_t; Dict and PrintValue are read when the text is built, not when
        // the value is set.
        value.SetGood(row.Value);
        EXPECT_EQ(value.GetFrStr_Value(false), row.Text);
    }
}

TEST(MvSimpleParse, UInt)
{
    // Under C_Deviation, 0, 1, 3 and 6 have texts while 4 falls back to its number. Under
    // 0.0.96.4.3.255, long-unsigned 0002 and 0000 give the two lock texts. The largest
    // long64-unsigned keeps all its digits.
    RunParseTable<T_MeterValue_UInt>({
        {C_Deviation, L"00 11 04", C_MVS_Good, C_ERC_NoError, L"4"},
        {C_Deviation, L"00 11 00", C_MVS_Good, C_ERC_NoError, L"Отклонения напряжения и частоты нет"},
        {C_Deviation, L"00 11 01", C_MVS_Good, C_ERC_NoError, L"Напряжение отклонилось от номинала более чем на 10%"},
        {C_Deviation, L"00 11 06", C_MVS_Good, C_ERC_NoError, L"Частота отклонилась от номинала более чем на 0.4 Гц"},
        {C_Deviation, L"00 11 03", C_MVS_Good, C_ERC_NoError,
         L"Отклонение от номинала: Напряжение больше 10%, частота больше 0.4 Гц"},
        {C_Other, L"00 11 03", C_MVS_Good, C_ERC_NoError, L"3"},
        {L"0.0.96.4.3.255", L"00 12 0002", C_MVS_Good, C_ERC_NoError, L"Блокировка включена"},
        {L"0.0.96.4.3.255", L"00 12 0000", C_MVS_Good, C_ERC_NoError, L"Блокировка отключена"},
        {C_Other, L"00 15 FFFFFFFFFFFFFFFF", C_MVS_Good, C_ERC_NoError, L"18446744073709551615"},
        // A negative number is refused, not wrapped to a huge one.
        {C_Other, L"00 0F FB", C_MVS_Bad, C_ERC_Convert, L""},
        {C_Other, L"00 0A 01 41", C_MVS_Bad, C_ERC_Convert, L""},
        {C_Other, L"01 03", C_MVS_Bad, C_Denied, L""},
    });
}

TEST(MvSimpleParse, Bool)
{
    // Boolean 01 and unsigned8 00 both convert, so integers count as truth values. An octet string
    // is refused.
    RunParseTable<T_MeterValue_Bool>({
        {C_Other, L"00 03 01", C_MVS_Good, C_ERC_NoError, L"Да"},
        {C_Other, L"00 11 00", C_MVS_Good, C_ERC_NoError, L"Нет"},
        {C_Other, L"00 09 01 01", C_MVS_Bad, C_ERC_Convert, L""},
    });
}

TEST(MvSimpleParse, String)
{
    // Visible string 0x0A, octet string 0x09 and UTF-8 string 0x0C all become text; D0AF and D0B1
    // are two 2-byte UTF-8 characters. A zero-length structure (02 00) is refused. The second
    // table sets IsHex: octet strings then show as spaced hex, while a visible string still shows
    // as text.
    RunParseTable<T_MeterValue_String>({
        {C_Other, L"00 0A 03 414243", C_MVS_Good, C_ERC_NoError, L"ABC"},
        {C_Other, L"00 09 02 4142", C_MVS_Good, C_ERC_NoError, L"AB"},
        {C_Other, L"00 0C 04 D0AFD0B1", C_MVS_Good, C_ERC_NoError, L"Яб"},
        {C_Other, L"00 02 00", C_MVS_Bad, C_ERC_Convert, L""},
        {C_Other, L"01 03", C_MVS_Bad, C_Denied, L""},
    });
    // A text that stands for bytes: an octet string in hexadecimal, zero bytes included.
    RunParseTable<T_MeterValue_String>(
        {
            {C_Other, L"00 09 08 5A5243000000002A", C_MVS_Good, C_ERC_NoError, L"5A 52 43 00 00 00 00 2A"},
            {C_Other, L"00 09 03 414243", C_MVS_Good, C_ERC_NoError, L"41 42 43"},
            {C_Other, L"00 09 00", C_MVS_Good, C_ERC_NoError, L""},
            {C_Other, L"00 0A 03 414243", C_MVS_Good, C_ERC_NoError, L"ABC"},
            {C_Other, L"01 03", C_MVS_Bad, C_Denied, L""},
        },
        [](T_MeterValue_String& value) { value.IsHex = true; });
}

TEST(MvSimpleParse, NullObisOctetString)
{
    // T_MeterValue_NULL takes any data, even null-data "00 00", and shows NULL. Only a refused
    // access makes it bad.
    RunParseTable<T_MeterValue_NULL>({
        {C_Other, L"00 11 05", C_MVS_Good, C_ERC_NoError, L"NULL"},
        {C_Other, L"00 00", C_MVS_Good, C_ERC_NoError, L"NULL"},
        {C_Other, L"01 03", C_MVS_Bad, C_Denied, L""},
    });
    // An OBIS value needs at least six octets. Eight octets are read by their first six, while
    // five octets or a non-octet element are parse errors (C_ERC_Parse, not C_ERC_Convert).
    RunParseTable<T_MeterValue_Obis>({
        {C_Other, L"00 09 06 0000600501FF", C_MVS_Good, C_ERC_NoError, L"0.0.96.5.1.255"},
        {C_Other, L"00 09 08 0100010800FF0102", C_MVS_Good, C_ERC_NoError, L"1.0.1.8.0.255"},
        {C_Other, L"00 09 05 0000600501", C_MVS_Bad, C_ERC_Parse, L""},
        {C_Other, L"00 11 05", C_MVS_Bad, C_ERC_Parse, L""},
    });
    const std::wstring text = SampleDateTime().GetFrStr_DateTime();
    // The raw octet-string value also depends on the code. C_ClockEvent turns exactly 12 bytes
    // into a date-time and shows 5 bytes as hex, 0.0.96.4.128.255 shows the bytes as text, and
    // other codes show spaced hex. An empty string is a good empty text.
    RunParseTable<T_MeterValue_OctetString>({
        {C_ClockEvent, std::wstring(L"00 09 0C ") + C_DTBytes, C_MVS_Good, C_ERC_NoError, text},
        {C_Other, std::wstring(L"00 09 0C ") + C_DTBytes, C_MVS_Good, C_ERC_NoError,
         L"07 E8 03 0F 05 0A 1E 00 00 80 00 FF"},
        {C_ClockEvent, L"00 09 05 07E8030F05", C_MVS_Good, C_ERC_NoError, L"07 E8 03 0F 05"},
        {L"0.0.96.4.128.255", L"00 09 03 414243", C_MVS_Good, C_ERC_NoError, L"ABC"},
        {C_Other, L"00 09 00", C_MVS_Good, C_ERC_NoError, L""},
        {C_Other, L"00 11 05", C_MVS_Bad, C_ERC_Parse, L""},
    });
}

// A second parse into the same object must reset its state: a bad read followed by good bytes ends
// good, with the new text.
TEST(MvSimpleParse, ReparseOfBadValueEndsGood)
{
    T_MeterValue_Obis value;
    T_DLMS_DataResult bad = ResultFromHex(L"00 11 05");
    T_DLMS_DataResult good = ResultFromHex(L"00 09 06 0000600501FF");
    TError err;
    // ParseFromResult without the third argument, unlike the table runner.
    value.ParseFromResult(err, bad);
    ASSERT_TRUE(value.IsBad());
    value.ParseFromResult(err, good);
    EXPECT_TRUE(value.IsGood());
    EXPECT_EQ(value.GetFrStr_Value(false), L"0.0.96.5.1.255");
}

TEST(MvSimpleBool, GoodStatusByMode)
{
    using B = T_MeterValue_Bool;
    struct S_Row {
        B::E_WrnErrMode Mode;
        bool Value;
        bool Warning;
    };
    // WrnErrMode sets which value is normal. BothNormal warns on neither, FalseNormal warns on
    // true, TrueNormal warns on false. No row is a failure, and IsNormal is always the opposite of
    // IsWarning here.
    for (const S_Row& row : std::vector<S_Row>{{B::C_BothNormal, false, false},
                                               {B::C_BothNormal, true, false},
                                               {B::C_FalseNormal, false, false},
                                               {B::C_FalseNormal, true, true},
                                               {B::C_TrueNormal, true, false},
                                               {B::C_TrueNormal, false, true}}) {
        SCOPED_TRACE(testing::Message() << row.Mode << " " << row.Value);
        B value;
        value.WrnErrMode = row.Mode;
        value.SetGood(row.Value);
        EXPECT_EQ(value.IsWarning(), row.Warning);
        EXPECT_EQ(value.IsNormal(), !row.Warning);
        EXPECT_FALSE(value.IsFailure());
    }
}

// SetFromVariant converts each input kind a value knows. In every row an input it cannot use
// leaves the value bad with C_ERC_Convert, never with another reason.
TEST(MvSimpleVariant, ScalarConversions)
{
    using Factory = std::function<std::unique_ptr<T_MeterValueBase>()>;
    const Factory sint = [] { return std::make_unique<T_MeterValue_SInt>(); };
    const Factory uint = [] { return std::make_unique<T_MeterValue_UInt>(); };
    const Factory boolean = [] { return std::make_unique<T_MeterValue_Bool>(); };
    const Factory text = [] { return std::make_unique<T_MeterValue_String>(); };
    const Factory dt = [] { return std::make_unique<T_MeterValue_DateTime>(); };
    // Scaler -2 makes texts carry two decimals, as in 1.50, -7.00 and 0.00.
    const Factory scaled = [] {
        auto value = std::make_unique<T_MeterValue_Scaled>();
        value->Scaler.Scaler = -2;
        return value;
    };
    const Factory null = [] { return std::make_unique<T_MeterValue_NULL>(); };

    // Elements that several rows share. The row lambdas capture them by reference and run while
    // the table is built, so they must be declared first.
    TXDR_NULL nullElement;
    TXDR_Float64 halfElement;
    halfElement.SetValue(0.5);
    TXDR_SInt8 minusOne;
    minusOne.SetValue(-1);
    TXDR_DateTime dtElement;
    dtElement.Value = SampleDateTime();
    TXDR_Variant xdrInt;
    xdrInt.SetTag_SInt8()->SetValue(-7);

    // Hands a fresh TVariant to a filler and returns it, so each row can call any setter inline.
    auto v = [](const std::function<void(TVariant&)>& pFill) {
        TVariant variant;
        pFill(variant);
        return variant;
    };
    struct S_Row {
        const char* Name;
        Factory Make;
        TVariant Input;
        E_MeterValueStatus Status;
        std::wstring Text;
    };
    // Doubles become integers by rounding down: 2.7 gives 2 and -2.5 gives -3. Values beyond
    // range, negatives for UInt, bytes and text are refused. A null element reads as 0 for SInt
    // but is refused by DateTime and Scaled, while a null pointer gives a scaled 0.00. Real 0.5 is
    // true. A double turns into text with the digits it was given (1.5 with 3 is 1.500). ANSI byte
    // 0xC0 becomes U+00C0.
    const std::vector<S_Row> rows = {
        {"sint double", sint, v([](TVariant& p) { p.Set_Double(2.7, 1); }), C_MVS_Good, L"2"},
        {"sint negative double", sint, v([](TVariant& p) { p.Set_Double(-2.5, 1); }), C_MVS_Good, L"-3"},
        {"sint huge double", sint, v([](TVariant& p) { p.Set_Double(1e30, 1); }), C_MVS_Bad, L""},
        {"sint null element", sint, v([&](TVariant& p) { p.Set_XDRBase(&nullElement); }), C_MVS_Good, L"0"},
        {"sint xdr int", sint, v([&](TVariant& p) { p.Set_XDRVariant(xdrInt); }), C_MVS_Good, L"-7"},
        {"sint bytes", sint, v([](TVariant& p) { p.Set_Bytes({1}); }), C_MVS_Bad, L""},
        {"uint double", uint, v([](TVariant& p) { p.Set_Double(2.7, 1); }), C_MVS_Good, L"2"},
        {"uint negative double", uint, v([](TVariant& p) { p.Set_Double(-0.5, 1); }), C_MVS_Bad, L""},
        {"uint huge double", uint, v([](TVariant& p) { p.Set_Double(1e20, 1); }), C_MVS_Bad, L""},
        {"uint negative int", uint, v([](TVariant& p) { p.Set_SInt(-1); }), C_MVS_Bad, L""},
        {"uint negative element", uint, v([&](TVariant& p) { p.Set_XDRBase(&minusOne); }), C_MVS_Bad, L""},
        {"uint bool", uint, v([](TVariant& p) { p.Set_Bool(true); }), C_MVS_Good, L"1"},
        {"uint bytes", uint, v([](TVariant& p) { p.Set_Bytes({1}); }), C_MVS_Bad, L""},
        {"bool real element", boolean, v([&](TVariant& p) { p.Set_XDRBase(&halfElement); }), C_MVS_Good, L"Да"},
        {"bool int", boolean, v([](TVariant& p) { p.Set_SInt(0); }), C_MVS_Good, L"Нет"},
        {"bool text", boolean, v([](TVariant& p) { p.Set_WStr(L"1"); }), C_MVS_Bad, L""},
        {"bool bytes", boolean, v([](TVariant& p) { p.Set_Bytes({1}); }), C_MVS_Bad, L""},
        {"string bool", text, v([](TVariant& p) { p.Set_Bool(true); }), C_MVS_Good, L"Да"},
        {"string double", text, v([](TVariant& p) { p.Set_Double(1.5, 3); }), C_MVS_Good, L"1.500"},
        {"string ansi", text, v([](TVariant& p) { p.Set_AStr(std::string("A\xC0", 2)); }), C_MVS_Good,
         L"A\u00C0"},
        {"string bytes", text, v([](TVariant& p) { p.Set_Bytes({1}); }), C_MVS_Bad, L""},
        {"datetime", dt, v([](TVariant& p) { p.Set_DT(SampleDateTime()); }), C_MVS_Good,
         SampleDateTime().GetFrStr_DateTime()},
        {"datetime element", dt, v([&](TVariant& p) { p.Set_XDRBase(&dtElement); }), C_MVS_Good,
         SampleDateTime().GetFrStr_DateTime()},
        {"datetime int element", dt, v([&](TVariant& p) { p.Set_XDRBase(&minusOne); }), C_MVS_Bad, L""},
        {"datetime null element", dt, v([&](TVariant& p) { p.Set_XDRBase(&nullElement); }), C_MVS_Bad, L""},
        {"datetime text", dt, v([](TVariant& p) { p.Set_WStr(L"x"); }), C_MVS_Bad, L""},
        {"scaled double", scaled, v([](TVariant& p) { p.Set_Double(1.5, 1); }), C_MVS_Good, L"1.50"},
        {"scaled xdr int", scaled, v([&](TVariant& p) { p.Set_XDRVariant(xdrInt); }), C_MVS_Good, L"-7.00"},
        {"scaled null pointer", scaled, v([](TVariant& p) { p.Set_XDRBase(nullptr); }), C_MVS_Good, L"0.00"},
        {"scaled null element", scaled, v([&](TVariant& p) { p.Set_XDRBase(&nullElement); }), C_MVS_Bad, L""},
        {"scaled text", scaled, v([](TVariant& p) { p.Set_WStr(L"1"); }), C_MVS_Bad, L""},
        {"null anything", null, v([](TVariant& p) { p.Set_WStr(L"1"); }), C_MVS_Good, L"NULL"},
    };
    for (const S_Row& row : rows) {
        SCOPED_TRACE(row.Name);
        auto value = row.Make();
        // No error object: success or failure shows only in Status and BadReason.
        value->SetFromVariant(row.Input);
        EXPECT_EQ(value->Status, row.Status);
        if (row.Status == C_MVS_Bad) {
            EXPECT_EQ(value->BadReason, C_ERC_Convert);
        } else {
            EXPECT_EQ(value->GetFrStr_Value(false), row.Text);
        }
    }
}

TEST(MvSimpleString, AnsiFromOctetString)
{
    struct S_Row {
        std::wstring Hex;
        std::wstring Text;
    };
    // Printable bytes and a line feed become one character each, while a control byte such as 01
    // makes the whole string show as spaced hex. An empty buffer gives a good empty text.
    for (const S_Row& row : std::vector<S_Row>{{L"41 42 0A", L"AB\n"}, {L"41 01", L"41 01"}, {L"", L""}}) {
        TXDR_OctetString os;
        os.Value.SetFromHexString(row.Hex);
        T_MeterValue_String value;
        value.SetAsAnsi_FromXDR(&os);
        EXPECT_TRUE(value.IsGood());
        EXPECT_EQ(value.Value, row.Text);
    }
    T_MeterValue_String value;
    value.SetGood(L"old");
    // A null element empties the value, status Empty rather than Bad, and drops the old text.
    value.SetAsAnsi_FromXDR(nullptr);
    EXPECT_TRUE(value.IsEmpty());
    EXPECT_EQ(value.Value, L"");
}

TEST(MvSimpleString, WriteAsOctetString)
{
    struct S_Row {
        std::wstring Value;
        bool IsHex;
        bool Ok;
        std::wstring Bytes;
    };
    // Plain text is written one byte per character, space included. IsHex text is read as hex
    // pairs, lower case accepted, and written in upper case.
    const std::vector<S_Row> rows = {
        {L"AB 1", false, true, L"41 42 20 31"},
        {L"0A ff", true, true, L"0A FF"},
        {L"", false, true, L""},
        // Characters above 0x7F cannot travel in 8 bits: refused, not cut to their low byte.
        {L"APN-Я", false, false, L"EE"},
        // The text may be a password: the error names the position, never the character.
        {L"pass\u00E9word", false, false, L"EE"},
        {L"caf\u00E9", false, false, L"EE"},
    };
    for (const S_Row& row : rows) {
        T_MeterValue_String value;
        value.IsHex = row.IsHex;
        value.SetGood(row.Value);
        TXDR_OctetString os;
        // The buffer is pre-filled with EE, so a refused write shows that the old bytes stay in
        // place.
        os.Value.SetFromHexString(L"EE");
        TError err;
        EXPECT_EQ(value.SetXDROctetStringA(err, os), row.Ok);
        EXPECT_EQ(err.IsError(), !row.Ok);
        if (!row.Ok) {
            EXPECT_EQ(err.GetLastCode(), C_ERC_Convert);
            // 233 is the decimal code of é, so this checks that the message does not give the
            // character away as a number.
            EXPECT_EQ(err.GetFrStr().find(L"233"), std::wstring::npos);
        }
        EXPECT_EQ(os.Value.GetAsHexString(100), row.Bytes);
    }
}

// ---------------------------------------------------------------- bit string

namespace {

// A flag set with two bit fields, registered the way every derived value does it.
class T_TestFlags : public T_MeterValue_BitString {
public:
    // Child values fed from bit 0 and bit 10 of every read once registered.
    T_MeterValue_Bool Flag0;
    T_MeterValue_Bool Flag10;

    // Registration stores pointers to this object's own members, so each constructor must register
    // again rather than inherit the source's pointers.
    T_TestFlags() : T_MeterValue_BitString(C_MVT_Status) { RegisterMembers(); }
    // Copies the base and both flags, then registers again so BitFields point into this copy;
    // CopiesOwnTheirBitFields checks it.
    T_TestFlags(const T_TestFlags& pSrc) : T_MeterValue_BitString(pSrc), Flag0(pSrc.Flag0), Flag10(pSrc.Flag10)
    {
        RegisterMembers();
    }
    // The test below expects the target's BitFields to still point at its own members after this
    // assignment.
    T_TestFlags& operator=(const T_TestFlags&) = default;

private:
    void RegisterMembers()
    {
        // Flag0 keeps the default texts, while Flag10 gets its own true and false texts, checked
        // after a 16-bit read.
        AddBitField(&Flag0, 0, L"Бит 0");
        AddBitField(&Flag10, 10, L"Бит 10", L"Есть", L"Нет");
    }
};

// '1' gives true and any other character false, read left to right as stored order.
std::vector<bool> Bits(const std::string& pText)
{
    std::vector<bool> bits;
    for (const char c : pText)
        bits.push_back(c == '1');
    return bits;
}

} // namespace

TEST(MvSimpleBitString, ParseTable)
{
    struct S_Flags {
        bool BE;
        bool RTL;
    };
    // One pair of bit-order flags per table row, consumed in order by the setup lambda.
    const std::vector<S_Flags> flags = {{false, false}, {true, false}, {false, true}, {false, false},
                                        {false, false}, {false, false}, {false, false}, {false, false}};
    // Unsigned 5 is stored as 10100000 by default and as 00000101 with BE or RTL. Bit string 04 09
    // AA80 keeps its 9 bits as sent, and long-unsigned 8001 gives 16 bits. The 2-bit string 00
    // under C_Deviation shows its text. Enum and octet string are parse errors.
    RunParseTable<T_MeterValue_BitString>(
        {
            {C_Other, L"00 11 05", C_MVS_Good, C_ERC_NoError, L"10100000"},
            {C_Other, L"00 11 05", C_MVS_Good, C_ERC_NoError, L"00000101"},
            {C_Other, L"00 11 05", C_MVS_Good, C_ERC_NoError, L"00000101"},
            {C_Other, L"00 04 09 AA80", C_MVS_Good, C_ERC_NoError, L"10101010 1"},
            {C_Other, L"00 12 8001", C_MVS_Good, C_ERC_NoError, L"10000000 00000001"},
            {C_Deviation, L"00 04 02 00", C_MVS_Good, C_ERC_NoError, L"Отклонения напряжения и частоты нет"},
            {C_Other, L"00 16 01", C_MVS_Bad, C_ERC_Parse, L""},
            {C_Other, L"00 09 01 00", C_MVS_Bad, C_ERC_Parse, L""},
        },
        [&flags, row = std::size_t{0}](T_MeterValue_BitString& pValue) mutable {
            pValue.ConvertFromInt_BE = flags[row].BE;
            pValue.DirectRightToLeft = flags[row].RTL;
            ++row;
        });
}

TEST(MvSimpleBitString, IntegerRoundTripByFlags)
{
    struct S_Row {
        bool BE;
        bool RTL;
        std::string Bits;
    };
    // Either flag alone reverses the default order, and both together cancel out, giving the
    // default order again.
    for (const S_Row& row : std::vector<S_Row>{{false, false, "10100000"},
                                               {true, false, "00000101"},
                                               {false, true, "00000101"},
                                               {true, true, "10100000"}}) {
        SCOPED_TRACE(row.Bits);
        T_MeterValue_BitString value;
        value.ConvertFromInt_BE = row.BE;
        value.DirectRightToLeft = row.RTL;
        ASSERT_TRUE(value.SetValueFromInt(8, 0x05));
        EXPECT_EQ(value.Value, Bits(row.Bits));
        // Reading back needs the width that was written: 8 bits give 5, while 12 or 16, more than
        // are held, give 0.
        EXPECT_EQ(value.GetIntValue(8), 0x05u);
        EXPECT_EQ(value.GetIntValue(12), 0u);
        EXPECT_EQ(value.GetIntValue(16), 0u);
        // Bit numbers name the integer's bits: from the least significant, or the most with BE.
        EXPECT_TRUE(value.GetBit(row.BE ? 7 : 0));
        EXPECT_FALSE(value.GetBit(row.BE ? 6 : 1));
        EXPECT_TRUE(value.GetBit(row.BE ? 5 : 2));
    }
    // With RTL, bit 0 is the last stored element, so "00000001" has bit 0 set.
    T_MeterValue_BitString value;
    value.DirectRightToLeft = true;
    value.SetGood(Bits("00000001"));
    EXPECT_TRUE(value.GetBit(0));
    // Index 8 of 8 bits is out of range: GetBit throws std::out_of_range, and the _NoThrow forms
    // return false instead.
    EXPECT_THROW(value.GetBit(8), std::out_of_range);
    bool bit = false;
    EXPECT_FALSE(value.GetBit_NoThrow(8, bit));
    EXPECT_FALSE(value.SetBit_NoThrow(8, true));
    // Widths 0 and 65, outside 1..64, are refused and leave Value as it was.
    EXPECT_FALSE(value.SetValueFromInt(0, 1));
    EXPECT_FALSE(value.SetValueFromInt(65, 1));
    EXPECT_EQ(value.Value, Bits("00000001"));
    // The full 64-bit width round-trips UINT64_MAX without loss.
    ASSERT_TRUE(value.SetValueFromInt(64, UINT64_MAX));
    EXPECT_EQ(value.GetIntValue(64), UINT64_MAX);
}

TEST(MvSimpleBitString, BitFieldsFollowReadsAndFailures)
{
    T_TestFlags flags;
    TError err;
    T_DLMS_DataResult five = ResultFromHex(L"00 11 05");
    // Unsigned 5 sets Flag0 good and true. Bit 10 lies past the 8 bits read, so Flag10 stays Empty
    // rather than false.
    ASSERT_TRUE(flags.ParseFromResult(err, five));
    EXPECT_TRUE(flags.Flag0.IsGood());
    EXPECT_TRUE(flags.Flag0.Value);
    EXPECT_TRUE(flags.Flag10.IsEmpty()) << "bit 10 of an 8-bit value";

    // 0x0400 is 1024, only bit 10 set in 16 bits, so Flag10 shows its own true text and carries
    // its registered name.
    T_DLMS_DataResult wide = ResultFromHex(L"00 12 0400");
    ASSERT_TRUE(flags.ParseFromResult(err, wide));
    EXPECT_TRUE(flags.Flag10.IsGood());
    EXPECT_EQ(flags.Flag10.GetFrStr_Value(false), L"Есть");
    EXPECT_EQ(flags.Flag10.ObjectName_Full, L"Бит 10");

    T_DLMS_DataResult wrong = ResultFromHex(L"00 09 01 00");
    // A parse error still returns true but leaves the value bad, clears Value and empties every
    // field.
    ASSERT_TRUE(flags.ParseFromResult(err, wrong));
    EXPECT_TRUE(flags.IsBad());
    EXPECT_TRUE(flags.Value.empty());
    EXPECT_TRUE(flags.Flag0.IsEmpty());
    EXPECT_TRUE(flags.Flag10.IsEmpty());
}

TEST(MvSimpleBitString, SetFromBitFields)
{
    T_TestFlags current;
    // The bits of the current meter value that the edit starts from.
    current.SetGood(Bits("01100000"));
    T_TestFlags edited;
    edited.Flag0.SetGood(true);
    edited.Flag10.SetGood(true); // outside the 8 bits: ignored
    TError err;
    // Bits named by good fields overwrite current's bits: bit 0 set on 01100000 gives 11100000,
    // and bit 10, past 8 bits, changes nothing.
    ASSERT_TRUE(edited.SetFromBitFields(err, current));
    EXPECT_EQ(edited.Value, Bits("11100000"));
    EXPECT_TRUE(edited.IsEmpty()) << "the status is not changed";
    EXPECT_TRUE(edited.BitFields_IsWriteNeeded());

    T_MeterValue_BitString bare;
    // A plain bit string has no fields to build from, so it refuses with C_ERC_CoderFool and
    // reports no write needed.
    EXPECT_FALSE(bare.SetFromBitFields(err, current));
    EXPECT_EQ(err.GetLastCode(), C_ERC_CoderFool);
    EXPECT_FALSE(bare.BitFields_IsWriteNeeded());
}

TEST(MvSimpleBitString, CopiesOwnTheirBitFields)
{
    T_TestFlags original;
    TError err;
    T_DLMS_DataResult five = ResultFromHex(L"00 11 05");
    original.ParseFromResult(err, five);

    // The copy's BitFields must hold the addresses of its own members, and its Value must be its
    // own vector.
    T_TestFlags copy(original);
    ASSERT_EQ(copy.BitFields.size(), 2u);
    EXPECT_EQ(copy.BitFields[0], &copy.Flag0);
    EXPECT_EQ(copy.BitFields[1], &copy.Flag10);
    copy.Flag0.SetGood(false);
    copy.Value[0] = false;
    EXPECT_TRUE(original.Flag0.Value);
    EXPECT_TRUE(original.Value[0]);

    T_TestFlags assigned;
    assigned = original;
    EXPECT_EQ(assigned.BitFields[0], &assigned.Flag0);
    EXPECT_TRUE(assigned.Flag0.Value);

    T_TestFlags viaAssign;
    // Assign copies each field's state too: Flag0 good and false, Flag10 still Empty as in the
    // source.
    viaAssign.Assign(&copy);
    EXPECT_EQ(viaAssign.BitFields[0], &viaAssign.Flag0);
    EXPECT_TRUE(viaAssign.Flag0.IsGood());
    EXPECT_FALSE(viaAssign.Flag0.Value);
    EXPECT_TRUE(viaAssign.Flag10.IsEmpty());
    EXPECT_EQ(viaAssign.Value, copy.Value);

    // Clear empties the fields of this object only.
    viaAssign.Clear();
    EXPECT_TRUE(viaAssign.Flag0.IsEmpty());
    EXPECT_TRUE(copy.Flag0.IsGood());
}

// ---------------------------------------------------------------- scaled and raw A-XDR

TEST(MvSimpleScaled, ParseTable)
{
    // One scaler per row, taken in order by the setup lambda. raws holds the expected raw integer
    // of the five good rows, looked up by pCheck's index.
    const std::vector<int8_t> scalers = {-2, 3, 0, -1, 0, 0, 0};
    const std::vector<int64_t> raws = {12345, 7, -10, 25, INT64_MAX};
    // 0x3039 is 12345, times 10^-2 gives 123.45. Unsigned 7 at scaler 3 gives 7000, and FFF6 is
    // -10. Float32 41C80000 is 25.0, so at scaler -1 it reads 2.5 with raw 25. The largest
    // long64-unsigned passes through a double, so it shows ...616.
    RunParseTable<T_MeterValue_Scaled>(
        {
            {C_Other, L"00 12 3039", C_MVS_Good, C_ERC_NoError, L"123.45"},
            {C_Other, L"00 11 07", C_MVS_Good, C_ERC_NoError, L"7000"},
            {C_Other, L"00 10 FFF6", C_MVS_Good, C_ERC_NoError, L"-10"},
            {C_Other, L"00 17 41C80000", C_MVS_Good, C_ERC_NoError, L"2.5"},
            // Unsigned 64-bit keeps its sign; its raw form saturates (the checked form refuses it).
            {C_Other, L"00 15 FFFFFFFFFFFFFFFF", C_MVS_Good, C_ERC_NoError, L"18446744073709551616"},
            {C_Other, L"00 09 01 00", C_MVS_Bad, C_ERC_Convert, L""},
            {C_Other, L"01 03", C_MVS_Bad, C_Denied, L""},
        },
        [&scalers, row = std::size_t{0}](T_MeterValue_Scaled& pValue) mutable {
            pValue.Scaler.Scaler = scalers[row++];
        },
        [&raws](const T_MeterValue_Scaled& pValue, std::size_t pRow) {
            EXPECT_EQ(pValue.GetRAWInt(), raws[pRow]);
            TError err;
            int64_t raw = 0;
            // Row 4's raw value saturates at INT64_MAX, so only the checked form refuses it.
            EXPECT_EQ(pValue.GetRAWInt(err, raw), pRow != 4);
        });
}

TEST(MvSimpleScaled, SettersAndRounding)
{
    struct S_Row {
        int8_t Scaler;
        double Value;
        int64_t Raw;
    };
    // SetGood keeps the double and derives the raw integer by dividing by 10^scaler, rounding
    // halves away from zero: 2.5 gives 3, -0.5 gives -1, 1.25 at scaler -1 is 12.5, giving 13, and
    // 250 at scaler 2 is 2.5, giving 3.
    for (const S_Row& row : std::vector<S_Row>{
             {0, 2.5, 3}, {0, -2.5, -3}, {0, 0.5, 1}, {0, -0.5, -1}, {-1, 1.25, 13}, {-1, -1.25, -13}, {2, 250, 3}}) {
        SCOPED_TRACE(row.Value);
        T_MeterValue_Scaled value;
        value.Scaler.Scaler = row.Scaler;
        value.SetGood(row.Value);
        EXPECT_EQ(value.Value, row.Value);
        EXPECT_EQ(value.GetRAWInt(), row.Raw);
    }
    T_MeterValue_Scaled value;
    value.Scaler.Scaler = -1;
    // The other direction: raw 25 at scaler -1 is 2.5.
    value.SetGoodRaw(25);
    EXPECT_DOUBLE_EQ(value.Value, 2.5);
    EXPECT_EQ(value.GetFrStr_Value(false), L"2.5");
    value.MinValue = 1;
    // Clear zeroes Value but keeps Scaler and MinValue.
    value.Clear();
    EXPECT_EQ(value.Value, 0);
    EXPECT_EQ(value.Scaler.Scaler, -1);
    EXPECT_EQ(value.MinValue, 1);
}

TEST(MvSimpleXDR, ObisSpecificTexts)
{
    // An array of two structures, (6, 9) and (0x12, 0x17) = (18, 23), shown as named periods only
    // under 0.0.128.2.0.255.
    const std::wstring periods = L"00 01 02 02 02 11 06 11 09 02 02 11 12 11 17";
    struct S_Row {
        const wchar_t* Obis;
        std::wstring Hex;
        std::wstring Text; // empty: the generic A-XDR text
    };
    // A two-item structure of unsigned8 6 and 9 gives "6 - 9". Three items, or a long-unsigned
    // item, fall back to the generic text, and so does an 11-byte string under C_ClockEvent.
    const std::vector<S_Row> rows = {
        {L"0.0.128.1.0.255", L"00 02 02 11 06 11 09", L"6 - 9"},
        {L"0.0.128.1.0.255", L"00 02 03 11 06 11 09 11 01", L""},
        {L"0.0.128.1.0.255", L"00 02 02 12 0006 11 09", L""},
        {L"0.0.128.2.0.255", periods, L"Утро: 6 - 9, Вечер: 18 - 23"},
        {C_Other, periods, L""},
        {C_ClockEvent, std::wstring(L"00 09 0C ") + C_DTBytes, SampleDateTime().GetFrStr_DateTime()},
        {L"0.0.96.20.129.255", std::wstring(L"00 09 0C ") + C_DTBytes, SampleDateTime().GetFrStr_DateTime()},
        {C_ClockEvent, L"00 09 0B 07E8030F050A1E00008000", L""},
        {C_ClockEvent, L"00 11 05", L""},
    };
    for (const S_Row& row : rows) {
        SCOPED_TRACE(std::string(row.Hex.begin(), row.Hex.end()));
        T_MeterValue_XDR value;
        value.SetObis_RO(TObis(row.Obis), 1, 2);
        T_DLMS_DataResult result = ResultFromHex(row.Hex);
        TError err;
        ASSERT_TRUE(value.ParseFromResult(err, result));
        ASSERT_TRUE(value.IsGood());
        // An empty Text means the element's own GetFrStr_Value is expected, so only the special
        // cases fix a literal.
        const std::wstring expected = row.Text.empty() ? result.Data.GetFrStr_Value() : row.Text;
        EXPECT_EQ(value.GetFrStr_Value(false), expected);
    }
}

TEST(MvSimpleXDR, CopyIsDeepAndRefusalIsBad)
{
    T_MeterValue_XDR original;
    T_DLMS_DataResult result = ResultFromHex(L"00 02 02 11 06 11 09");
    TError err;
    original.ParseFromResult(err, result);
    // Emptying the copy's structure must leave the original's two items: the element tree is
    // duplicated, not shared.
    T_MeterValue_XDR copy(original);
    copy.Value.Structure()->Items.clear();
    EXPECT_EQ(original.Value.Structure()->Items.size(), 2u);

    T_DLMS_DataResult refused = ResultFromHex(L"01 03");
    // A refused read marks the value bad and drops its element (Cur is null).
    original.ParseFromResult(err, refused);
    EXPECT_TRUE(original.IsBad());
    EXPECT_EQ(original.Value.Cur, nullptr);
    // An XDR value refuses SetFromVariant with reason C_ERC_NoVirtual.
    EXPECT_FALSE(original.SetFromVariant(TVariant()));
    EXPECT_EQ(original.BadReason, C_ERC_NoVirtual);
}
