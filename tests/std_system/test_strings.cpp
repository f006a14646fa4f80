/*
 * Tests the helpers of zr_strings.h: code-page, UTF-16 and UTF-8 conversion, number text, editing,
 * hex, binary and BCD text, dumps, and IP address text. Most tests are tables of rows run through
 * several overloads of one function, so wide and narrow inputs meet the same expectation. Output
 * arguments are pre-filled with marker values to show whether a call replaces them or leaves them
 * alone. TCommaLocale switches the global C++ locale to check that number text and case mapping
 * ignore it.
 */
#include <gtest/gtest.h>

#include <array>
#include <clocale>
#include <locale>
#include <optional>
#include <string>
#include <vector>

#include "zr_strings.h"

using namespace Korvel::System;

namespace {

// Builds text from integer byte values so zero bytes and bytes above 0x7F can be written without
// escapes.
AnsiString AnsiBytes(std::initializer_list<int> pBytes)
{
    AnsiString result;
    for (const int b : pBytes) result.push_back(static_cast<char>(b));
    return result;
}

// Same as AnsiBytes, but for a TByteVector.
TByteVector ByteVec(std::initializer_list<int> pBytes)
{
    TByteVector result;
    for (const int b : pBytes) result.push_back(static_cast<unsigned char>(b));
    return result;
}

// Values above 0xFFFF only fit when wchar_t is 32 bits, which rows such as 0x1F600 rely on.
UnicodeString Units(std::initializer_list<uint32_t> pUnits)
{
    UnicodeString result;
    for (const uint32_t u : pUnits) result.push_back(static_cast<wchar_t>(u));
    return result;
}

// Sets the first available non-C locale with a decimal comma for the lifetime of the object.
class TCommaLocale {
  public:
    TCommaLocale()
    {
        // Each name is tried in turn; std::locale throws runtime_error for a name the system
        // lacks. The first name that constructs becomes global, and the locale it replaced is
        // saved.
        for (const char* name : {"de_DE.UTF-8", "ru_RU.UTF-8", "de_DE.utf8", "ru_RU.utf8", "de_DE", "ru_RU"}) {
            try {
                pvPrevious = std::locale::global(std::locale(name));
                pvActive = true;
                return;
            } catch (const std::runtime_error&) {
            }
        }
    }
    ~TCommaLocale()
    {
        // Restores only if a switch happened, so a failed search leaves the global locale as it
        // was.
        if (pvActive) std::locale::global(pvPrevious);
    }
    // Copying is deleted so the saved locale is restored exactly once.
    TCommaLocale(const TCommaLocale&) = delete;
    TCommaLocale& operator=(const TCommaLocale&) = delete;
    bool Active() const { return pvActive; }

  private:
    std::locale pvPrevious;
    bool pvActive = false;
};

} // namespace

// ---- character-code conversions ----

TEST(StrCodePage, Win1251ToUnicode)
{
    struct Row {
        AnsiString bytes;
        UnicodeString expected;
    };
    // Rows cover both ends of the letter block, the letters outside it, a zero byte, control bytes
    // and empty input. The zero byte is dropped rather than ending the text, so 41 00 42 gives AB.
    // Byte 0x98 comes out as the same value.
    const std::vector<Row> rows = {
        {AnsiBytes({0xC0, 0xFF}), Units({0x0410, 0x044F})},
        {AnsiBytes({0x41, 0x00, 0x42}), L"AB"},
        {AnsiBytes({0xA8, 0xB8, 0xB9}), Units({0x0401, 0x0451, 0x2116})},
        {AnsiBytes({0x80, 0x88, 0x96, 0x98, 0xA0, 0xBF}), Units({0x0402, 0x20AC, 0x2013, 0x0098, 0x00A0, 0x0457})},
        {AnsiBytes({0x01, 0x7F}), Units({0x01, 0x7F})},
        {"", L""},
    };
    for (const auto& row : rows) EXPECT_EQ(Str_ConvertToStringWin1251(row.bytes), row.expected);
}

TEST(StrCodePage, Win1251RoundTripAndUnmapped)
{
    AnsiString all;
    // Bytes 1 to 255 each give one character and encode back to the same byte, so the mapping is
    // one-to-one; zero is left out because it is dropped.
    for (int b = 1; b < 256; ++b) all.push_back(static_cast<char>(b));
    const UnicodeString text = Str_ConvertToStringWin1251(all);
    ASSERT_EQ(text.size(), 255u);
    EXPECT_EQ(Str_ConvertToWin1251(text), all);
    // Characters with no byte in the code page become '?'; 0x041F maps to 0xCF.
    EXPECT_EQ(Str_ConvertToWin1251(Units({0x041F, 0x4E2D, 0x00E9, 0x1F600, 0x41})), AnsiBytes({0xCF, '?', '?', '?', 'A'}));
}

TEST(StrCodePage, ByteForByteForms)
{
    // These forms take each byte as its own code value, so 0xE0 becomes U+00E0, with no code-page
    // lookup.
    EXPECT_EQ(StrConvert_AnsiToWChar("\xE0"), Units({0xE0}));
    EXPECT_EQ(StrConvert_AnsiToWChar(nullptr), L"");
    // Null pointers give an empty string.
    EXPECT_EQ(Str_ConvertToString(static_cast<const char*>(nullptr)), L"");
    EXPECT_EQ(Str_ConvertToString(static_cast<const AnsiString*>(nullptr)), L"");
    const AnsiString withZero = AnsiBytes({0x41, 0x00, 0x42});
    // The AnsiString forms stop at the first zero byte, whereas the TByteVector form keeps both
    // 0x00 and 0xFF.
    EXPECT_EQ(Str_ConvertToString(withZero), L"A");
    EXPECT_EQ(Str_ConvertToString(&withZero), L"A");
    EXPECT_EQ(Str_ConvertToString(ByteVec({0x41, 0x00, 0xFF})), Units({0x41, 0x00, 0xFF}));
    // Only the low byte of each character is kept: 0x0410 becomes 0x10 and 0x1F600 becomes 0x00.
    EXPECT_EQ(Str_ConvertToASCIIStr(Units({0x41, 0x0410, 0x1F600})), AnsiBytes({0x41, 0x10, 0x00}));
    TByteVector bytes = {9, 9};
    // The vector is replaced, not appended to; the pre-filled 9, 9 is gone.
    StrConvert_AsciiToBytes(AnsiBytes({0x00, 0x80}), bytes);
    EXPECT_EQ(bytes, ByteVec({0x00, 0x80}));
}

TEST(StrCodePage, Utf16Boundaries)
{
    struct Row {
        UnicodeString wide;
        U16String units;
    };
    // In the third row, 0x1F600 becomes D83D DE00, 0x10FFFF becomes DBFF DFFF and 0x10000 becomes
    // D800 DC00.
    const std::vector<Row> roundTrips = {
        {L"", u""},
        {Units({0x41, 0x0410, 0xFFFF}), U16String({0x41, 0x0410, 0xFFFF})},
        {Units({0x1F600, 0x10FFFF, 0x10000}), U16String({0xD83D, 0xDE00, 0xDBFF, 0xDFFF, 0xD800, 0xDC00})},
    };
    for (const auto& row : roundTrips) {
        U16String units;
        EXPECT_TRUE(StrConvert_WStrToU16(row.wide, units));
        EXPECT_EQ(units, row.units);
        UnicodeString wide;
        EXPECT_TRUE(StrConvert_U16ToWStr(row.units, wide));
        EXPECT_EQ(wide, row.wide);
    }

    // A lone surrogate is replaced, or kept as it came by the exact form, which encodes back to the same units.
    struct BadRow {
        U16String units;
        UnicodeString expected;
        UnicodeString exact;
    };
    // Each row holds a lone high or low surrogate. The plain form returns false and puts 0x2426 in
    // its place. The Exact form also returns false but keeps the unit.
    const std::vector<BadRow> lone = {
        {U16String({0x41, 0xD83D}), Units({0x41, 0x2426}), Units({0x41, 0xD83D})},
        {U16String({0xD83D, 0x41}), Units({0x2426, 0x41}), Units({0xD83D, 0x41})},
        {U16String({0xDE00, 0xD83D, 0xDE00}), Units({0x2426, 0x1F600}), Units({0xDE00, 0x1F600})},
        {U16String({0xDBFF, 0xDBFF, 0xDFFF}), Units({0x2426, 0x10FFFF}), Units({0xDBFF, 0x10FFFF})},
    };
    for (const auto& row : lone) {
        UnicodeString wide;
        EXPECT_FALSE(StrConvert_U16ToWStr(row.units, wide));
        EXPECT_EQ(wide, row.expected);
        EXPECT_FALSE(StrConvert_U16ToWStrExact(row.units, wide));
        EXPECT_EQ(wide, row.exact);
        U16String back;
        // A lone surrogate in wide text passes through WStrToU16 unchanged and the call succeeds,
        // so the Exact result gives back the input units.
        EXPECT_TRUE(StrConvert_WStrToU16(wide, back));
        EXPECT_EQ(back, row.units);
    }
    for (const auto& row : roundTrips) {
        UnicodeString wide;
        EXPECT_TRUE(StrConvert_U16ToWStrExact(row.units, wide));
        EXPECT_EQ(wide, row.wide);
    }

    U16String units;
    // 0x110000 is above the Unicode range, so it becomes 0x2426 and the call returns false.
    EXPECT_FALSE(StrConvert_WStrToU16(Units({0x41, 0x110000}), units));
    EXPECT_EQ(units, U16String({0x41, 0x2426}));

    UnicodeString wide;
    // The byte overload reads big-endian pairs and ignores an odd last byte: 04 10 00 E9 05 gives
    // 0x0410 and 0xE9 and still succeeds.
    EXPECT_TRUE(StrConvert_U16ToWStr(AnsiBytes({0x04, 0x10, 0x00, 0xE9, 0x05}), wide));
    EXPECT_EQ(wide, Units({0x0410, 0xE9}));
    // A surrogate pair read from bytes joins into one character.
    EXPECT_TRUE(StrConvert_U16ToWStr(AnsiBytes({0xD8, 0x3D, 0xDE, 0x00}), wide));
    EXPECT_EQ(wide, Units({0x1F600}));
}

TEST(StrCodePage, IsUnicode16BE)
{
    // Odd lengths and empty input are refused. Of the even rows, 00 41 and 04 10 are accepted and
    // 41 00 and 41 04 42 00 are not.
    const std::vector<std::pair<AnsiString, bool>> rows = {
        {AnsiBytes({0x00, 0x41}), true},        {AnsiBytes({0x41, 0x00}), false},
        {AnsiBytes({0x00, 0x41, 0x00}), false}, {"", false},
        {AnsiBytes({0x04, 0x10}), true},        {AnsiBytes({0x41, 0x04, 0x42, 0x00}), false},
    };
    for (const auto& [bytes, expected] : rows) EXPECT_EQ(Str_IsUnicode16BE(bytes), expected);
}

TEST(StrUtf8, Encoder)
{
    struct Row {
        UnicodeString text;
        bool bom;
        TByteVector bytes;
        bool ok;
    };
    // A surrogate pair in wide text encodes like the joined value, so D83D DE00 matches 0x1F600. A
    // lone low surrogate gets a three-byte form and 0x110000 becomes '?', and both still succeed.
    // The last rows check the one- to four-byte boundaries, and that empty text with the mark
    // writes the mark alone.
    const std::vector<Row> rows = {
        {Units({0x41, 0x416, 0x20AC}), false, ByteVec({0x41, 0xD0, 0x96, 0xE2, 0x82, 0xAC}), true},
        {Units({0x41, 0x416, 0x20AC}), true, ByteVec({0xEF, 0xBB, 0xBF, 0x41, 0xD0, 0x96, 0xE2, 0x82, 0xAC}), true},
        {Units({0x1F600}), false, ByteVec({0xF0, 0x9F, 0x98, 0x80}), true},
        {Units({0xD83D, 0xDE00}), false, ByteVec({0xF0, 0x9F, 0x98, 0x80}), true},
        {Units({0x41, 0xD83D}), false, ByteVec({0x41}), false},
        {Units({0xD83D, 0x41, 0x42}), false, ByteVec({0x3F, 0x42}), true},
        {Units({0xDE00}), false, ByteVec({0xED, 0xB8, 0x80}), true},
        {Units({0x110000, 0x41}), false, ByteVec({0x3F, 0x41}), true},
        {Units({0x7FF, 0x800, 0xFFFF, 0x10FFFF}), false,
         ByteVec({0xDF, 0xBF, 0xE0, 0xA0, 0x80, 0xEF, 0xBF, 0xBF, 0xF4, 0x8F, 0xBF, 0xBF}), true},
        {L"", true, ByteVec({0xEF, 0xBB, 0xBF}), true},
    };
    for (const auto& row : rows) {
        TByteVector bytes = {1};
        // The pre-fill is always replaced. On failure the vector keeps the bytes written before
        // the bad unit, while the AnsiString overload is left empty.
        EXPECT_EQ(StrConvert_WStrToUtf8(row.text, bytes, row.bom), row.ok);
        EXPECT_EQ(bytes, row.bytes);
        AnsiString text = "x";
        EXPECT_EQ(StrConvert_WStrToUtf8(row.text, text, row.bom), row.ok);
        EXPECT_EQ(text, row.ok ? AnsiString(row.bytes.begin(), row.bytes.end()) : AnsiString());
    }
    // The returning form gives an empty string on failure.
    EXPECT_EQ(StrConvert_WStrToUtf8(Units({0x41, 0xD83D})), "");
    EXPECT_EQ(StrConvert_WStrToUtf8(L"Ж"), "\xD0\x96");
}

TEST(StrUtf8, Decoder)
{
    struct Row {
        TByteVector bytes;
        UnicodeString text;
        bool ok;
    };
    // A stray continuation byte, a cut-off sequence, 0xFF and a value above 0x10FFFF each become
    // 0x2426 and make the call return false. The two-byte zero form C0 80 and encoded surrogate
    // halves are accepted.
    const std::vector<Row> rows = {
        {ByteVec({0xF0, 0x9F, 0x98, 0x80}), Units({0x1F600}), true},
        {ByteVec({0x41, 0x7F, 0x42}), Units({0x41, 0x2426, 0x42}), false},
        {ByteVec({0x80, 0x41}), Units({0x2426, 0x41}), false},
        {ByteVec({0x41, 0xC3}), Units({0x41, 0x2426}), false},
        {ByteVec({0xE2, 0x82, 0x41, 0x42}), Units({0x2081, 0x42}), true},
        {ByteVec({0xE2, 0x82}), Units({0x2426}), false},
        {ByteVec({0xF4, 0x90, 0x80, 0x80, 0x41}), Units({0x2426, 0x41}), false},
        {ByteVec({0xFF, 0x41}), Units({0x2426, 0x41}), false},
        {ByteVec({0xC0, 0x80}), Units({0x00}), true},
        {ByteVec({0xED, 0xA0, 0xBD, 0xED, 0xB8, 0x80}), Units({0xD83D, 0xDE00}), true},
        {ByteVec({}), L"", true},
    };
    for (const auto& row : rows) {
        // The pre-filled x is replaced by both overloads, on failure too.
        UnicodeString text = L"x";
        EXPECT_EQ(StrConvert_Utf8ToWStr(row.bytes, text), row.ok);
        EXPECT_EQ(text, row.text);
        EXPECT_EQ(StrConvert_Utf8ToWStr(AnsiString(row.bytes.begin(), row.bytes.end()), text), row.ok);
        EXPECT_EQ(text, row.text);
    }
    // On invalid input the returning form falls back to one character per byte, so 41 E0 gives
    // 0x41, 0xE0.
    EXPECT_EQ(StrConvert_Utf8ToWStr(AnsiBytes({0x41, 0xE0})), Units({0x41, 0xE0}));
    EXPECT_EQ(StrConvert_Utf8ToWStr("\xD0\x96\xF0\x9F\x98\x80"), Units({0x416, 0x1F600}));
}

TEST(StrUtf8, RoundTripThroughAllForms)
{
    // Includes zero and the top of the range, so both the UTF-8 and UTF-16 paths must carry them.
    const UnicodeString text = Units({0x41, 0xE9, 0x416, 0x20AC, 0xFFFD, 0x1F600, 0x10FFFF, 0x0});
    const AnsiString utf8 = StrConvert_WStrToUtf8(text);
    UnicodeString back;
    ASSERT_TRUE(StrConvert_Utf8ToWStr(utf8, back));
    EXPECT_EQ(back, text);
    U16String units;
    ASSERT_TRUE(StrConvert_WStrToU16(text, units));
    ASSERT_TRUE(StrConvert_U16ToWStr(units, back));
    EXPECT_EQ(back, text);

    TByteVector bytes;
    // With true the text is read as hex pairs; with false it is encoded as UTF-8, so the letter
    // gives D0 96.
    EXPECT_TRUE(Str_CreateBytesArray(L"0a 1B", true, bytes));
    EXPECT_EQ(bytes, ByteVec({0x0A, 0x1B}));
    EXPECT_TRUE(Str_CreateBytesArray(L"Ж", false, bytes));
    EXPECT_EQ(bytes, ByteVec({0xD0, 0x96}));
}

// ---- numbers ----

TEST(StrNumbers, ToText)
{
    // The int64 minimum and uint64 maximum show that no sign or digit is lost at the limits.
    EXPECT_EQ(Str_ConvertToString(int64_t{-9223372036854775807LL - 1}), L"-9223372036854775808");
    EXPECT_EQ(Str_ConvertToString(uint64_t{18446744073709551615ULL}), L"18446744073709551615");
    EXPECT_EQ(Str_ConvertToString(-5), L"-5");
    EXPECT_EQ(Str_ConvertToString(4294967295u), L"4294967295");
    EXPECT_EQ(Str_ConvertToString(12LL), L"12");
    EXPECT_EQ(Str_ConvertToString(12ULL), L"12");
    EXPECT_EQ(Str_ToString_SInt(-1), L"-1");
    EXPECT_EQ(Str_ToString_UInt(0), L"0");

    struct Row {
        double value;
        int precision;
        UnicodeString text;
    };
    // A negative precision gives six decimals, and precision 0 rounds 3.7 to 4. Precision 1100
    // prints all 55 exact decimals of the double nearest 0.1, then 1045 zeros, so there is no cap.
    const std::vector<Row> rows = {
        {2.5, -1, L"2.500000"},
        {3.14159, 2, L"3.14"},
        {3.7, 0, L"4"},
        {-0.5, 1, L"-0.5"},
        {1e20, 0, L"100000000000000000000"},
        {0.1, 1100, L"0.1000000000000000055511151231257827021181583404541015625" + UnicodeString(1045, L'0')},
    };
    for (const auto& row : rows) EXPECT_EQ(Str_ConvertToString(row.value, row.precision), row.text);
}

TEST(StrNumbers, SignedParse)
{
    struct Row {
        UnicodeString text;
        std::optional<int> int32;
        std::optional<int64_t> int64;
    };
    // Leading whitespace and trailing text are allowed, and a single sign is read. Out-of-range
    // values, doubled signs, a space after the sign and non-ASCII digits all fail. 2147483648 fits
    // only the 64-bit forms.
    const std::vector<Row> rows = {
        {L" 12abc", 12, 12},
        {L"\t\n+7", 7, 7},
        {L"-2147483648", -2147483647 - 1, -2147483648LL},
        {L"2147483648", std::nullopt, 2147483648LL},
        {L"99999999999", std::nullopt, 99999999999LL},
        {L"-9223372036854775808", std::nullopt, -9223372036854775807LL - 1},
        {L"9223372036854775808", std::nullopt, std::nullopt},
        {L"abc", std::nullopt, std::nullopt},
        {L"", std::nullopt, std::nullopt},
        {L"+-7", std::nullopt, std::nullopt},
        {L"- 5", std::nullopt, std::nullopt},
        {L"\x0661"
         L"2",
         std::nullopt, std::nullopt},
    };
    for (const auto& row : rows) {
        // A narrow copy lets each row run through both the wide and narrow overloads.
        const AnsiString ansi = Str_ConvertToASCIIStr(row.text);
        // Output starts at 555 so each row shows a failure leaves it unchanged, and the Def forms
        // return the default.
        int i32 = 555;
        EXPECT_EQ(Str_ConvertToInt(row.text, i32), row.int32.has_value());
        EXPECT_EQ(i32, row.int32.value_or(555));
        EXPECT_EQ(Str_ConvertToIntDef(ansi, 555), row.int32.value_or(555));
        int64_t i64 = 555;
        EXPECT_EQ(Str_ConvertToInt64(ansi, i64), row.int64.has_value());
        EXPECT_EQ(i64, row.int64.value_or(555));
        EXPECT_EQ(Str_ConvertToInt64Def(row.text, 555), row.int64.value_or(555));
    }
}

TEST(StrNumbers, UnsignedParseRefusesMinus)
{
    struct Row {
        UnicodeString text;
        std::optional<unsigned int> uint32;
        std::optional<uint64_t> uint64;
    };
    // A minus sign fails even as -0. 4294967296 fails only the 32-bit forms, and one past the
    // 64-bit maximum fails all of them.
    const std::vector<Row> rows = {
        {L" 12abc", 12u, 12u},
        {L"+3", 3u, 3u},
        {L"-1", std::nullopt, std::nullopt},
        {L"-0", std::nullopt, std::nullopt},
        {L"4294967295", 4294967295u, 4294967295u},
        {L"4294967296", std::nullopt, 4294967296u},
        {L"18446744073709551615", std::nullopt, 18446744073709551615ULL},
        {L"18446744073709551616", std::nullopt, std::nullopt},
        {L"x1", std::nullopt, std::nullopt},
    };
    for (const auto& row : rows) {
        const AnsiString ansi = Str_ConvertToASCIIStr(row.text);
        unsigned int u32 = 7;
        EXPECT_EQ(Str_ConvertToUInt(ansi, u32), row.uint32.has_value());
        EXPECT_EQ(u32, row.uint32.value_or(7));
        EXPECT_EQ(Str_ConvertToUIntDef(row.text, 7), row.uint32.value_or(7));
        uint64_t u64 = 7;
        EXPECT_EQ(Str_ConvertToUInt64(row.text, u64), row.uint64.has_value());
        EXPECT_EQ(u64, row.uint64.value_or(7));
        EXPECT_EQ(Str_ConvertToUInt64Def(ansi, 7), row.uint64.value_or(7));
    }
}

TEST(StrNumbers, DoubleParse)
{
    // Only a dot is a decimal point, so 2,5 stops at the comma and gives 2. Overflow to infinity
    // and the text nan or inf fail.
    const std::vector<std::pair<UnicodeString, std::optional<double>>> rows = {
        {L"2.5", 2.5},          {L" 1e3x", 1000.0},     {L"2,5", 2.0},          {L"-0.25", -0.25},
        {L".5", 0.5},           {L"+4", 4.0},           {L"abc", std::nullopt}, {L"1e999", std::nullopt},
        {L"nan", std::nullopt}, {L"inf", std::nullopt}, {L"", std::nullopt},
    };
    for (const auto& [text, expected] : rows) {
        double value = -1.0;
        EXPECT_EQ(Str_ConvertToDouble(text, value), expected.has_value()) << std::string(text.begin(), text.end());
        EXPECT_EQ(value, expected.value_or(-1.0));
        EXPECT_EQ(Str_ConvertToDoubleDef(Str_ConvertToASCIIStr(text), -1.0), expected.value_or(-1.0));
    }
}

TEST(StrNumbers, IndependentOfGlobalLocale)
{
    TCommaLocale locale;
    // With no comma locale installed the test would prove nothing, so it is skipped.
    if (!locale.Active()) GTEST_SKIP() << "no de_DE or ru_RU locale installed";
    // Under a comma locale, output still uses a dot with no digit grouping, parsing still stops at
    // a comma, and case mapping is unchanged.
    EXPECT_EQ(Str_ConvertToString(2.5, 1), L"2.5");
    EXPECT_EQ(Str_ConvertToString(1234567.0, 0), L"1234567");
    EXPECT_EQ(Str_ConvertToDoubleDef(L"2.5", 0.0), 2.5);
    EXPECT_EQ(Str_ConvertToDoubleDef("2,5", 0.0), 2.0);
    EXPECT_EQ(Str_ToUpperCopy(L"привет ёé"), L"ПРИВЕТ ЁÉ");
}

TEST(StrNumbers, ParseNumberInText)
{
    unsigned int pos = 0;
    int64_t value = 0;
    // The scan skips ahead to the first digit, so the minus is not read and the value is 42. pos
    // ends at 6, on the ';' just after the digits.
    EXPECT_TRUE(Str_ParseNumber(L"id=-42;", pos, value));
    EXPECT_EQ(value, 42);
    EXPECT_EQ(pos, 6u);
    // A second call finds no more digits and leaves pos at the text length, 7.
    EXPECT_FALSE(Str_ParseNumber(L"id=-42;", pos, value));
    EXPECT_EQ(pos, 7u);

    std::vector<int64_t> all;
    pos = 0;
    while (Str_ParseNumber(L"1, 22,x333", pos, value)) all.push_back(value);
    EXPECT_EQ(all, (std::vector<int64_t>{1, 22, 333}));

    // A start past the end is clamped to the length, 2, and the call fails.
    pos = 100;
    EXPECT_FALSE(Str_ParseNumber(L"12", pos, value));
    EXPECT_EQ(pos, 2u);
    pos = 0;
    // Twenty digits overflow int64, so the call fails with pos at 21, the index of the 'b' after
    // the digits.
    EXPECT_FALSE(Str_ParseNumber(L"a99999999999999999999b", pos, value));
    EXPECT_EQ(pos, 21u);
}

// ---- editing ----

TEST(StrEdit, ParseStringInQuotes)
{
    struct Row {
        UnicodeString text;
        unsigned int start;
        bool ok;
        UnicodeString result;
        unsigned int pos;
    };
    // On success pos ends just past the closing quote. Without a closing quote, or with a start
    // past the end, the call fails with pos at the text length and an empty result.
    const std::vector<Row> rows = {
        {L"a \"bc\" d", 0, true, L"bc", 6}, {L"\"\"", 0, true, L"", 2},    {L"a \"bc", 0, false, L"", 5},
        {L"\"a\" \"b\"", 3, true, L"b", 7}, {L"\"a\"", 10, false, L"", 3},
    };
    for (const auto& row : rows) {
        unsigned int pos = row.start;
        UnicodeString result = L"old";
        EXPECT_EQ(Str_ParseStringInQuotes(row.text, pos, result), row.ok);
        EXPECT_EQ(result, row.result);
        EXPECT_EQ(pos, row.pos);
    }
}

TEST(StrEdit, Split)
{
    struct Row {
        UnicodeString text;
        UnicodeString delimiter;
        std::vector<UnicodeString> pieces;
    };
    // Empty pieces before, between and after delimiters are kept, so n delimiters give n+1 pieces,
    // and the return value is that count. Empty text gives one empty piece, and an empty delimiter
    // returns the whole text.
    const std::vector<Row> rows = {
        {L"a,,b", L",", {L"a", L"", L"b"}},    {L"", L",", {L""}},      {L"a.", L".", {L"a", L""}},
        {L"a::b::", L"::", {L"a", L"b", L""}}, {L"abc", L"", {L"abc"}},
    };
    for (const auto& row : rows) {
        // Pre-filled with stale to show the vector is replaced and not appended to.
        std::vector<UnicodeString> pieces = {L"stale"};
        EXPECT_EQ(Str_Split(row.text, row.delimiter, pieces), static_cast<int>(row.pieces.size()));
        EXPECT_EQ(pieces, row.pieces);
    }
    std::vector<AnsiString> ansi;
    EXPECT_EQ(Str_Split(AnsiString(",x,"), AnsiString(","), ansi), 3);
    EXPECT_EQ(ansi, (std::vector<AnsiString>{"", "x", ""}));
    EXPECT_EQ(Str_Split(AnsiString("x"), AnsiString(), ansi), 1);
}

TEST(StrEdit, CaseMappingIsFixed)
{
    // Rows cover Latin, the main Cyrillic block, Cyrillic letters outside it and Latin-1 letters,
    // including ÿ to Ÿ; ÷ has no case and stays.
    const std::vector<std::pair<UnicodeString, UnicodeString>> rows = {
        {L"abc xyz 09", L"ABC XYZ 09"},
        {L"абвгдежзийклмнопрстуфхцчшщъыьэюя", L"АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ"},
        {L"ёђџґ", L"ЁЂЏҐ"},
        {L"àéþÿ÷", L"ÀÉÞŸ÷"},
    };
    for (const auto& [lower, upper] : rows) {
        EXPECT_EQ(Str_ToUpperCopy(lower), upper);
        EXPECT_EQ(Str_ToLowerCopy(upper), lower);
        UnicodeString text = lower;
        Str_ToUpper(text);
        EXPECT_EQ(text, upper);
        Str_ToLower(text);
        EXPECT_EQ(text, lower);
    }
    // ß, × and 0x1F600 are left as they are.
    EXPECT_EQ(Str_ToUpperCopy(L"ß×\x1F600"), L"ß×\x1F600");
}

TEST(StrEdit, Trimming)
{
    struct Row {
        UnicodeString text;
        UnicodeString left, right, extra;
    };
    // Only spaces and tabs are trimmed; newlines stay. TrimExtraSpaces also turns an inner run of
    // blanks into one space.
    const std::vector<Row> rows = {
        {L"  a \t\t b  ", L"a \t\t b  ", L"  a \t\t b", L"a b"},
        {L"\t \t", L"", L"", L""},
        {L"\na\n", L"\na\n", L"\na\n", L"\na\n"},
        {L"", L"", L"", L""},
    };
    for (const auto& row : rows) {
        UnicodeString left = row.text, right = row.text, extra = row.text;
        Str_TrimLeft(left);
        Str_TrimRight(right);
        Str_TrimExtraSpaces(extra);
        EXPECT_EQ(left, row.left);
        EXPECT_EQ(right, row.right);
        EXPECT_EQ(extra, row.extra);
    }
}

TEST(StrEdit, SmallHelpers)
{
    // Cuts at the first '=' and drops it with everything after; with no '=' the text stays.
    const std::vector<std::pair<UnicodeString, UnicodeString>> afterFirst = {
        {L"key=value", L"key"}, {L"=x", L""}, {L"abc", L"abc"}};
    for (const auto& [text, expected] : afterFirst) {
        UnicodeString value = text;
        Str_TrimAfterFirst(value, L'=');
        EXPECT_EQ(value, expected);
    }

    // The name lies between '[' and the next ']', so a ']' before the '[' is ignored. An unclosed
    // bracket or empty text gives an empty name.
    const std::vector<std::pair<UnicodeString, UnicodeString>> sections = {
        {L"  [Main] ; note", L"Main"}, {L"[]", L""}, {L"[abc", L""}, {L"x]a[b]", L"b"}, {L"", L""}};
    for (const auto& [text, expected] : sections) EXPECT_EQ(Str_INI_GetSectionName(text), expected);

    struct ReplaceRow {
        UnicodeString text;
        wchar_t from, to;
        UnicodeString expected;
    };
    // A zero target deletes each match, while a zero source changes nothing.
    const std::vector<ReplaceRow> replaces = {{L"a-b-c", L'-', 0, L"abc"},
                                              {L"a-b-c", L'-', L'+', L"a+b+c"},
                                              {L"a-b", 0, L'+', L"a-b"},
                                              {L"", L'-', L'+', L""}};
    for (const auto& row : replaces) EXPECT_EQ(Str_ReplaceSymbols(row.text, row.from, row.to), row.expected);

    // The separator is added only when the list already has text.
    UnicodeString list;
    Str_SmartAddComma(list, L"a");
    Str_SmartAddComma(list, L"b");
    EXPECT_EQ(list, L"a, b");
}

// ---- hexadecimal ----

TEST(StrHex, Digits)
{
    // Full-width 0xFF10 and 0x10030 are not hex digits. Cast to char16_t, 0x10030 becomes 0x0030,
    // which reads as 0, hence the expected 0 for values above 0xFFFF.
    const std::vector<std::pair<wchar_t, int>> rows = {{L'0', 0},  {L'9', 9},  {L'A', 10},   {L'f', 15},
                                                       {L'g', -1}, {L'/', -1}, {0xFF10, -1}, {0x10030, -1}};
    for (const auto& [symb, value] : rows) {
        EXPECT_EQ(Str_HexSymbolToNum(symb), value);
        EXPECT_EQ(Str_SymbolIsHexDigit(symb), value >= 0);
        EXPECT_EQ(Str_HexSymbolToNum(static_cast<char16_t>(symb)), static_cast<uint32_t>(symb) <= 0xFFFF ? value : 0);
    }
    EXPECT_EQ(Str_HexSymbolToNum('c'), 12);
    // 0xC6 as a char is not a hex digit.
    EXPECT_FALSE(Str_SymbolIsHexDigit(static_cast<char>(0xC6)));
    EXPECT_TRUE(Str_SymbolIsHexDigit(u'E'));
}

TEST(StrHex, HexToBytes)
{
    struct Row {
        UnicodeString text;
        TByteVector bytes;
        bool ok;
    };
    // Pairs may be packed or separated by any non-hex character, and leading non-hex text is
    // skipped. A lone digit followed by another character fails, keeping the bytes read before it.
    // A lone digit at the very end is dropped and the call still succeeds.
    const std::vector<Row> rows = {
        {L"0a 1B", ByteVec({0x0A, 0x1B}), true},
        {L"0a1b", ByteVec({0x0A, 0x1B}), true},
        {L"0a:1", ByteVec({0x0A}), true},
        {L"0 a", ByteVec({}), false},
        {L"", ByteVec({}), true},
        {L"zz-FF-", ByteVec({0xFF}), true},
        {L"12 3x4", ByteVec({0x12}), false},
    };
    for (const auto& row : rows) {
        // The pre-filled 0x99 shows the vector is cleared first.
        TByteVector bytes = {0x99};
        EXPECT_EQ(Str_HexToBytes(row.text, bytes), row.ok);
        EXPECT_EQ(bytes, row.bytes);
    }
}

TEST(StrHex, HexToByte)
{
    struct Row {
        AnsiString text;
        unsigned int pos;
        std::optional<int> value;
    };
    // Reads up to two digits from pos. One digit followed by a non-digit gives its value. A start
    // at the end or on a non-digit fails and leaves the output unchanged.
    const std::vector<Row> rows = {{"F", 0, 0x0F},          {"FZ", 0, 0x0F}, {"AB", 1, 0x0B},
                                   {"AB", 2, std::nullopt}, {"AB", 0, 0xAB}, {"xA", 0, std::nullopt}};
    for (const auto& row : rows) {
        unsigned char value = 0x77;
        EXPECT_EQ(Str_HexToByte(row.text, row.pos, &value), row.value.has_value());
        EXPECT_EQ(value, row.value.value_or(0x77));
    }
    // A null output pointer fails.
    EXPECT_FALSE(Str_HexToByte("AB", 0, nullptr));
}

TEST(StrHex, BytesToHex)
{
    const TByteVector bytes = ByteVec({0x01, 0x02, 0xAB});
    struct Row {
        unsigned int limit;
        wchar_t delimiter;
        UnicodeString text;
        bool complete;
    };
    // limit caps how many bytes are written, and the call returns false when it cut some off. Zero
    // means no limit, and a zero delimiter packs the digits together.
    const std::vector<Row> rows = {{2, L' ', L"01 02", false},
                                   {0, L' ', L"01 02 AB", true},
                                   {0, 0, L"0102AB", true},
                                   {3, L'-', L"01-02-AB", true}};
    for (const auto& row : rows) {
        UnicodeString text;
        EXPECT_EQ(Str_BytesToHex(bytes, text, row.limit, row.delimiter), row.complete);
        EXPECT_EQ(text, row.text);
    }
    // Empty input gives empty text and true, even with a limit.
    UnicodeString text = L"old";
    EXPECT_TRUE(Str_BytesToHex(TByteVector(), text, 1, L' '));
    EXPECT_EQ(text, L"");
    EXPECT_EQ(Str_BytesToHex(bytes, L':'), L"01:02:AB");
    EXPECT_EQ(Str_BytesToHex(bytes.data(), 2, 0), L"0102");
    EXPECT_EQ(Str_BytesToHex(nullptr, 2, 0), L"");
    EXPECT_EQ(Str_ByteToHex(0x0F), L"0F");
}

TEST(StrHex, UIntToHex)
{
    struct Row {
        uint64_t value;
        unsigned int width;
        UnicodeString text;
        unsigned int significant;
    };
    // width counts bytes: the value prints as at least that many bytes padded with 00, so 0x1234
    // at width 4 gives 00001234. Width 9 gives empty text for 0 and unpadded text for 0x1234.
    // GetSignificantBytes_UInt counts bytes up to the highest non-zero one, and gives 0 for zero.
    const std::vector<Row> rows = {
        {0x1234, 0, L"1234", 2},
        {0x1234, 4, L"00001234", 2},
        {0, 2, L"0000", 0},
        {5, 0, L"05", 1},
        {0, 0, L"00", 0},
        {0, 9, L"", 0},
        {0x1234, 9, L"1234", 2},
        {0x1234, 1, L"1234", 2},
        {~uint64_t{0}, 8, L"FFFFFFFFFFFFFFFF", 8},
        {0x100000000ULL, 0, L"0100000000", 5},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(Str_UIntToHex(row.value, row.width), row.text);
        EXPECT_EQ(GetSignificantBytes_UInt(row.value), row.significant);
    }
}

// ---- characters, binary, BCD ----

TEST(StrChars, AsciiBinaryBcd)
{
    const TByteVector bytes = ByteVec({0x41, 0x00, 0x0D, 0x7F});
    // Only zero is replaced by the substitute; CR and 0x7F pass through, and the input vector is
    // unchanged.
    EXPECT_EQ(Str_BytesToAscii(bytes, L'.'), Units({0x41, '.', 0x0D, 0x7F}));
    EXPECT_EQ(bytes, ByteVec({0x41, 0x00, 0x0D, 0x7F}));

    // 0x07 fails while tab, CR, LF and 0xE0 pass; empty input counts as ASCII.
    const std::vector<std::pair<TByteVector, bool>> asciiRows = {{ByteVec({0x41, 0xE0, 0x0A}), true},
                                                                 {ByteVec({0x41, 0x07}), false},
                                                                 {ByteVec({}), true},
                                                                 {ByteVec({0x09, 0x0D}), true}};
    for (const auto& [data, expected] : asciiRows) EXPECT_EQ(Str_BytesIsAsciiString(data), expected);

    EXPECT_EQ(Str_ByteToBIN(0xA5), L"10100101");
    // With grouping on, a space follows each full 8 bits but is not added at the end.
    EXPECT_EQ(Str_BoolsToBIN(std::vector<bool>(9, true), true), L"11111111 1");
    EXPECT_EQ(Str_BoolsToBIN(std::vector<bool>(8, true), true), L"11111111");
    EXPECT_EQ(Str_BoolsToBIN(std::vector<bool>{true, false, true}, false), L"101");
    EXPECT_EQ(Str_BoolsToBIN(std::vector<bool>(16, false), true), L"00000000 00000000");

    // The count is in bytes, and nibbles above 9 are skipped, so 12 3F gives 123 and adding A9
    // gives 1239. Zero or negative counts and null give empty text.
    const std::array<unsigned char, 3> bcd = {0x12, 0x3F, 0xA9};
    EXPECT_EQ(Str_BCDToString(bcd.data(), 2), L"123");
    EXPECT_EQ(Str_BCDToString(bcd.data(), 3), L"1239");
    EXPECT_EQ(Str_BCDToString(bcd.data(), 0), L"");
    EXPECT_EQ(Str_BCDToString(bcd.data(), -1), L"");
    EXPECT_EQ(Str_BCDToString(nullptr, 4), L"");
}

// ---- dumps ----

TEST(StrDump, RightLayout)
{
    const UnicodeString dot(1, C_DumpSubstitute);
    struct Row {
        TByteVector bytes;
        unsigned int limit, width;
        UnicodeString text;
        bool complete;
    };
    // width is bytes per line, 0 meaning 16. A line is the hex column padded to 3*width+1, then '|
    // ', width characters and CRLF, so each line is 4*width+5 long (13 for width 2). A short last
    // line is padded with spaces, including where the CRLF would be. Bytes 0x00 and 0xAD show as
    // the substitute, while 0xA1 is kept. A limit of 1 stops after one byte and returns false.
    const std::vector<Row> rows = {
        {ByteVec({0x31, 0x32, 0x33}), 0, 2, L"31 32  | 12\r\n33     | 3   ", true},
        {ByteVec({0x31, 0x32, 0x33, 0x34}), 0, 2, L"31 32  | 12\r\n33 34  | 34\r\n", true},
        {ByteVec({0x31, 0x32, 0x33}), 1, 2, L"31     | 1   ", false},
        {ByteVec({0x00, 0xAD, 0xA1}), 0, 3, L"00 AD A1  | " + dot + dot + L"\x00A1\r\n", true},
        {ByteVec({0x41}), 0, 0, L"41" + UnicodeString(46, L' ') + L" | A" + UnicodeString(17, L' '), true},
        {ByteVec({}), 0, 2, L"", true},
    };
    for (const auto& row : rows) {
        UnicodeString text = L"old";
        EXPECT_EQ(Str_BytesToHexWithASCII_Right(row.bytes, text, row.limit, row.width), row.complete);
        EXPECT_EQ(text, row.text);
        // Holds because every line, the last one included, has the same length.
        EXPECT_EQ(text.size() % (4 * (row.width == 0 ? 16 : row.width) + 5), 0u);
    }
}

TEST(StrDump, DownLayout)
{
    UnicodeString text = L"old";
    // The hex line comes first, then CRLF, then the character line, where 0x01 shows as the
    // substitute. A limit of 2 drops the third byte and returns false, and a zero delimiter packs
    // the hex.
    EXPECT_TRUE(Str_BytesToHexWithASCII_Down(ByteVec({0x41, 0x01}), text, 0, L' '));
    EXPECT_EQ(text, L"41 01\r\nA" + UnicodeString(1, C_DumpSubstitute));
    EXPECT_FALSE(Str_BytesToHexWithASCII_Down(ByteVec({0x41, 0x42, 0x43}), text, 2, 0));
    EXPECT_EQ(text, L"4142\r\nAB");
    // Empty input clears the text and succeeds.
    EXPECT_TRUE(Str_BytesToHexWithASCII_Down(TByteVector(), text, 0, L' '));
    EXPECT_EQ(text, L"");
}

// ---- IP ----

TEST(StrIP, IP4Texts)
{
    const std::array<unsigned char, 4> bytes = {192, 168, 1, 10};
    UnicodeString wide;
    AnsiString ansi;
    // Both text forms write the four bytes in order as dotted decimal.
    EXPECT_TRUE(Str_BytesToIP4(bytes.data(), wide));
    EXPECT_TRUE(Str_BytesToIP4(bytes.data(), ansi));
    EXPECT_EQ(wide, L"192.168.1.10");
    EXPECT_EQ(ansi, "192.168.1.10");
    EXPECT_FALSE(Str_BytesToIP4(nullptr, wide));
    // The most significant byte of the uint32 is printed first.
    EXPECT_EQ(Str_Uint32ToIP4AddrStr(0xC0A8010A), L"192.168.1.10");
    EXPECT_EQ(Str_Uint32ToIP4AddrAnsiStr(0), "0.0.0.0");
}

TEST(StrIP, IP4ParseIsStrict)
{
    // An address needs exactly four decimal parts, each 0 to 255, with no spaces, signs or other
    // text. Leading zeros are allowed up to three digits, so 010 passes but 0001 fails.
    const std::vector<std::pair<AnsiString, std::optional<uint32_t>>> rows = {
        {"192.168.1.10", 0xC0A8010A},
        {"0.0.0.0", 0u},
        {"255.255.255.255", 0xFFFFFFFF},
        {"010.001.0.1", 0x0A010001},
        {"192.168.1", {}},
        {"1.2.3.300", {}},
        {"1.2.3.256", {}},
        {"1.2.3.4.5", {}},
        {" 1.2.3.4", {}},
        {"1.2.3.4 ", {}},
        {"1..3.4", {}},
        {"+1.2.3.4", {}},
        {"1.2.3.-4", {}},
        {"0001.2.3.4", {}},
        {"1.2.3.4a", {}},
        {"", {}},
        {"1.2.3.", {}},
        {"a.b.c.d", {}},
    };
    for (const auto& [text, expected] : rows) {
        SCOPED_TRACE(text);
        const UnicodeString wideText = Str_ConvertToString(text);
        // The marker shows that failures leave the output unchanged; the returning forms give 0 on
        // failure.
        uint32_t value = 0x5A5A5A5A;
        EXPECT_EQ(Str_IP4ToUInt32(text, value), expected.has_value());
        EXPECT_EQ(value, expected.value_or(0x5A5A5A5A));
        EXPECT_EQ(Str_IP4ToUInt32(wideText, value), expected.has_value());
        EXPECT_EQ(Str_IP4ToUInt32(text), expected.value_or(0));
        EXPECT_EQ(Str_IP4ToUInt32(wideText), expected.value_or(0));

        std::array<unsigned char, 4> bytes = {0xEE, 0xEE, 0xEE, 0xEE};
        EXPECT_EQ(Str_IP4ToBytes(wideText, bytes.data()), expected.has_value());
        // Rebuilding most significant byte first shows the bytes are written in address order, and
        // that a failure leaves all four 0xEE.
        const uint32_t written =
            (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) | (uint32_t{bytes[2]} << 8) | bytes[3];
        EXPECT_EQ(written, expected.value_or(0xEEEEEEEE));
    }
    // A null buffer fails.
    EXPECT_FALSE(Str_IP4ToBytes(AnsiString("1.2.3.4"), nullptr));
}

TEST(StrIP, IP6Texts)
{
    const std::array<unsigned char, 16> bytes = {0x20, 0x01, 0x0D, 0xB8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x01};
    // Output is eight groups of four upper-case hex digits with no shortening.
    const UnicodeString text = L"2001:0DB8:0000:0000:0000:0000:0000:0001";
    UnicodeString wide;
    AnsiString ansi;
    EXPECT_TRUE(Str_BytesToIP6(bytes.data(), wide));
    EXPECT_TRUE(Str_BytesToIP6(bytes.data(), ansi));
    EXPECT_EQ(wide, text);
    EXPECT_EQ(ansi, Str_ConvertToASCIIStr(text));
    EXPECT_FALSE(Str_BytesToIP6(nullptr, ansi));

    std::array<unsigned char, 16> back{};
    EXPECT_TRUE(Str_IP6ToBytes(text, back.data()));
    EXPECT_EQ(back, bytes);
    back.fill(0);
    // 32 packed hex digits are also accepted, and digits after the sixteenth byte are ignored.
    EXPECT_TRUE(Str_IP6ToBytes(Str_ConvertToASCIIStr(L"20010db8000000000000000000000001ffff"), back.data()));
    EXPECT_EQ(back, bytes);

    const std::array<unsigned char, 16> untouched = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE,
                                                     0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
    // A short address, the :: shorthand and a non-hex group are refused, and the buffer is left as
    // it was.
    for (const UnicodeString& bad : {UnicodeString(L"2001:0DB8:0000:0000:0000:0000:0000"), UnicodeString(L"::1"),
                                     UnicodeString(L"2001:0DB8:0000:0000:0000:0000:0000:zzzz")}) {
        back = untouched;
        EXPECT_FALSE(Str_IP6ToBytes(bad, back.data()));
        EXPECT_EQ(back, untouched);
    }
    // A null buffer fails.
    EXPECT_FALSE(Str_IP6ToBytes(text, nullptr));
}
