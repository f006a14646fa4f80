/*
 * Tests the XDR element library from outside. Hex byte samples are parsed into a TXDR_Variant,
 * which must report the right tag and display text and then encode back to the same bytes or to a
 * canonical form. Truncated and hostile inputs must fail with a given error code and leave the
 * variant with no element. Further tests cover the length-field forms, the two wire forms of a
 * date-time, conversions between kinds, and deep copies of every element class. They also cover
 * typed item readers on a structure and elements taken out of parsed trees, including trees freed
 * on another thread.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <typeinfo>
#include <vector>

#include "zr_limits.h"
#include "zr_xdr.h"

using namespace Korvel::System;

namespace {

// Builds a buffer from spaced hex text; tests use it both for the bytes they parse and for the
// bytes they expect.
TSmartBuffer WideHexBuffer(const std::wstring& pHex)
{
    TSmartBuffer buf;
    buf.SetFromHexString(pHex);
    return buf;
}

// Both sides of every byte comparison go through this after passing through WideHexBuffer, so
// spacing and letter case in the literal hex do not matter.
std::wstring HexOf(const TSmartBuffer& pBuf)
{
    return pBuf.GetAsHexString(100000);
}

std::wstring Repeat(const std::wstring& pPart, size_t pCount)
{
    std::wstring text;
    for (size_t i = 0; i < pCount; ++i)
        text += pPart;
    return text;
}

// pCount arrays of one element each, the innermost empty: 01 01 01 01 ... 01 00.
std::wstring NestedXdrArrays(size_t pCount)
{
    // Example with pCount 3: two "01 01 " parts then "01 00", giving 01 01 01 01 01 00, where each
    // 01 01 opens an array of one item and the final 01 00 is an empty array. pCount must be at
    // least 1, since pCount - 1 wraps around for zero.
    return Repeat(L"01 01 ", pCount - 1) + L"01 00";
}

// Uses EXPECT rather than ASSERT because ASSERT cannot be used in a function returning a value; on
// failure the error text is printed and whatever was written is still returned.
std::wstring EncodeVariant(const TXDR_Variant& pVar)
{
    TError err;
    TSmartBuffer out;
    EXPECT_TRUE(pVar.Encode(err, out)) << err.GetFrStr();
    return HexOf(out);
}

// One wire sample: the bytes to parse, the tag the parsed variant must report, its display text,
// and the bytes encoding must produce.
struct GoldenCase {
    std::wstring Input;
    E_XDRTag Tag;
    std::wstring Text;    // empty: not checked
    std::wstring Written; // empty: the input itself
};

const std::vector<GoldenCase>& GoldenCases()
{
    // Built once and shared by both golden tests, which also require every proper prefix of each
    // Input to be rejected as short. The 07 sample reads as Float32 but is written back with tag
    // 17, so it alone sets Written. The 128-byte octet-string needs the long length form 81 80,
    // because 128 does not fit the short form, as the size test below shows.
    static const std::vector<GoldenCase> cases = {
        {L"00", ZRC_XDRT_NULL, L"<NULL>", L""},
        {L"01 00", ZRC_XDRT_Array, L"Array[0]", L""},
        {L"02 00", ZRC_XDRT_Structure, L"Structure[0]", L""},
        {L"04 09 B0 80", ZRC_XDRT_BitString, L"10110000 1", L""},
        {L"04 10 FF 00", ZRC_XDRT_BitString, L"11111111 00000000 ", L""},
        {L"03 05", ZRC_XDRT_Bool, L"true", L""},
        {L"05 FF FF FF FE", ZRC_XDRT_Int32, L"-2", L""},
        {L"06 00 00 00 01", ZRC_XDRT_UInt32, L"1", L""},
        {L"0F FF", ZRC_XDRT_Int8, L"-1", L""},
        {L"10 FF FE", ZRC_XDRT_Int16, L"-2", L""},
        {L"11 80", ZRC_XDRT_UInt8, L"128", L""},
        {L"12 01 2C", ZRC_XDRT_UInt16, L"300", L""},
        {L"14 80 00 00 00 00 00 00 00", ZRC_XDRT_Int64, L"-9223372036854775808", L""},
        {L"15 FF FF FF FF FF FF FF FF", ZRC_XDRT_UInt64, L"18446744073709551615", L""},
        {L"16 FF", ZRC_XDRT_Enum, L"255", L""},
        {L"17 3F C0 00 00", ZRC_XDRT_Float32, L"", L""},
        {L"07 3F C0 00 00", ZRC_XDRT_Float32, L"", L"17 3F C0 00 00"},
        {L"18 3F F8 00 00 00 00 00 00", ZRC_XDRT_Float64, L"", L""},
        {L"09 03 41 42 43", ZRC_XDRT_OctetString, L"ABC", L""},
        {L"09 02 01 FF", ZRC_XDRT_OctetString, L"01 FF", L""},
        {L"09 81 80 " + Repeat(L"41 ", 128), ZRC_XDRT_OctetString, Repeat(L"A", 128), L""},
        {L"0A 02 68 69", ZRC_XDRT_VisibleString, L"hi", L""},
        {L"0C 04 D0 9F D1 80", ZRC_XDRT_UTF8, L"Пр", L""},
        {L"19 07 E8 03 05 02 0E 07 09 19 FF 4C 00", ZRC_XDRT_DateTime, L"2024-03-05 14:07:09.250, UTC=-180, Status=0",
         L""},
        {L"1A 07 E8 03 05 02", ZRC_XDRT_Date, L"2024-03-05", L""},
        {L"1B 0E 07 09 FF", ZRC_XDRT_Time, L"", L""},
        // A date-time inside an array has no length byte.
        {L"02 03 12 00 01 01 01 19 07 E8 03 05 02 0E 07 09 19 FF 4C 00 00", ZRC_XDRT_Structure, L"Structure[3]", L""},
    };
    return cases;
}

} // namespace

// All cases run in one test body, so SCOPED_TRACE labels each failure with its input hex.
TEST(XdrGolden, ReadsShowsAndWritesBack)
{
    for (const GoldenCase& c : GoldenCases()) {
        SCOPED_TRACE(c.Input);
        TSmartBuffer in = WideHexBuffer(c.Input);
        TError err;
        TXDR_Variant var;
        ASSERT_TRUE(var.Parse(err, in)) << err.GetFrStr();
        // A parse that stopped early would leave bytes unread, so this catches lengths or counts
        // read too short.
        EXPECT_EQ(in.GetSizeLeft(), 0u);
        EXPECT_EQ(var.GetTag(), c.Tag);
        if (!c.Text.empty()) {
            // The float and bare-time cases leave Text empty, so their display text is not
            // checked.
            EXPECT_EQ(var.GetFrStr_Value(), c.Text);
        }
        EXPECT_EQ(EncodeVariant(var), HexOf(WideHexBuffer(c.Written.empty() ? c.Input : c.Written)));
    }
}

// Cutting at every length from 0 to size-1 covers a missing tag, a missing length byte, and a body
// that stops short at any point.
TEST(XdrGolden, EveryProperPrefixWantsMoreData)
{
    for (const GoldenCase& c : GoldenCases()) {
        const TSmartBuffer whole = WideHexBuffer(c.Input);
        for (unsigned int cut = 0; cut < whole.GetSize(); ++cut) {
            SCOPED_TRACE(c.Input + L" cut at " + std::to_wstring(cut));
            TSmartBuffer part;
            // Copies bytes 0 to cut-1 of whole; cut 0 gives an empty buffer, which must also
            // report no data.
            part.AddBuf(&whole, 0, cut);
            TError err;
            TXDR_Variant var;
            EXPECT_FALSE(var.Parse(err, part));
            EXPECT_EQ(err.GetLastCode(), C_ERC_NoData);
            // A failed parse must not leave a half-built element behind.
            EXPECT_EQ(var.Cur, nullptr);
        }
    }
}

// A four-byte length (84) that runs past the buffer expects NoData, while the 85, 88 and 89 length
// forms expect InvalidData. An array announcing three items but ending inside the second expects
// NoData. The rows with tag bytes 08, 0D and 13 expect InvalidData. Nesting one level past
// C_XDR_MaxNestingDepth, or far past it, expects Parse.
TEST(XdrHostile, FailsCleanlyWithoutPartialValue)
{
    struct Row {
        std::wstring Input;
        E_ErrorCode Code;
    };
    const std::vector<Row> rows = {
        {L"09 84 FF FF FF FF", C_ERC_NoData},
        {L"09 85 01 00 00 00 00 41", C_ERC_InvalidData},
        {L"09 88 FF FF FF FF FF FF FF FF", C_ERC_InvalidData},
        {L"09 89 00 00 00 00 00 00 00 00 01", C_ERC_InvalidData},
        {L"04 84 FF FF FF FF 00", C_ERC_NoData},
        {L"04 85 01 00 00 00 00 00", C_ERC_InvalidData},
        {L"01 84 FF FF FF FF 00 00", C_ERC_NoData},
        {L"01 03 11 01 11", C_ERC_NoData},
        {L"02 02 11 01 0D 00", C_ERC_InvalidData},
        {L"01 01 08", C_ERC_InvalidData},
        {L"13 00", C_ERC_InvalidData},
        {NestedXdrArrays(C_XDR_MaxNestingDepth + 1), C_ERC_Parse},
        {NestedXdrArrays(100000), C_ERC_Parse},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.Input.substr(0, 40));
        TSmartBuffer in = WideHexBuffer(r.Input);
        TError err;
        TXDR_Variant var;
        // The variant starts out holding an array, so the test also shows that a failed parse
        // drops the previous element, not only a partial new one.
        var.SetTag_Array()->AddItemValue_UInt8(7);
        EXPECT_FALSE(var.Parse(err, in));
        EXPECT_EQ(err.GetLastCode(), r.Code);
        EXPECT_EQ(var.Cur, nullptr);
    }
}

// The texts are built only when a check fails; they name the element and what is missing.
TEST(XdrHostile, ShortInputNamesTheElementThatWantedMore)
{
    // MesMain and MesDetails are the texts of the single error item; Missing is its context code,
    // which in each row equals the number of bytes the element still needed.
    struct Row {
        std::wstring Input;
        std::wstring MesMain;
        std::wstring MesDetails;
        int32_t Missing;
    };
    // Worked example: 09 05 41 declares five octets but holds one, so 4 are missing; 19 07 E8
    // holds two of a date-time's twelve body bytes, so 10 are missing; 05 FF FF has two of an
    // Int32's four, so 2 are missing.
    const std::vector<Row> rows = {
        {L"", L"TXDR_Variant::Parse", L"", 1},
        {L"05 FF FF", L"TXDR_Base::Parse (Int32)", L"", 2},
        {L"17 00", L"TXDR_Base::Parse (Float32)", L"", 3},
        {L"04 10 FF", L"TXDR_Base::Parse (BitString)", L"", 1},
        {L"09 05 41", L"TXDR_Base::Parse (OctetString)", L"", 4},
        {L"09 82 01", L"", L"", 1},
        {L"19 07 E8", L"TXDR_Base::Parse (DateTime)", L"", 10},
        {L"01", L"", L"TXDR_Base::Parse (Array)", 1},
        {L"01 03 11 01", L"TXDR_Base::Parse (Array)", L"", 1},
        {L"02 02 11 01", L"TXDR_Base::Parse (Structure)", L"", 1},
        {L"01 01 12 00", L"TXDR_Base::Parse (UInt16)", L"", 1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.Input);
        TSmartBuffer in = WideHexBuffer(r.Input);
        TError err;
        TXDR_Variant var;
        EXPECT_FALSE(var.Parse(err, in));
        // Exactly one item: a failure deep inside an array or structure must not add one entry per
        // enclosing container, as the 01 01 12 00 row shows by naming the inner UInt16.
        ASSERT_EQ(err.Items.size(), 1u);
        EXPECT_EQ(err.GetLastCode(), C_ERC_NoData);
        EXPECT_EQ(err.GetLastItem()->MesMain, r.MesMain);
        EXPECT_EQ(err.GetLastItem()->MesDetails, r.MesDetails);
        EXPECT_EQ(err.GetLastCtxCode(), r.Missing);
    }
    // An element parsed directly, with its tag expected, names itself the same way as when it is
    // reached through a variant.
    TXDR_UInt16 element;
    TSmartBuffer empty;
    TError err;
    EXPECT_FALSE(element.Parse(err, empty, true));
    EXPECT_EQ(err.GetLastItem()->MesMain, L"TXDR_Base::Parse (UInt16)");
}

// Pairs with the hostile row at cap + 1: exactly C_XDR_MaxNestingDepth arrays parse and encode
// back unchanged, so the limit is inclusive.
TEST(XdrHostile, NestingUpToTheCapParses)
{
    TSmartBuffer in = WideHexBuffer(NestedXdrArrays(C_XDR_MaxNestingDepth));
    TError err;
    TXDR_Variant var;
    ASSERT_TRUE(var.Parse(err, in)) << err.GetFrStr();
    EXPECT_EQ(EncodeVariant(var), HexOf(WideHexBuffer(NestedXdrArrays(C_XDR_MaxNestingDepth))));
}

TEST(XdrHostile, ElementOfWrongFixedSizeIsRefusedAndCleared)
{
    // A date-time element expecting the octet-string form gets a length of 11.
    TXDR_DateTime element;
    // Set away from zero so the test shows that a refused parse resets the element's fields.
    element.Deviation = 5;
    TSmartBuffer in = WideHexBuffer(L"0B 07 E8 03 05 02 0E 07 09 19 FF 4C");
    TError err;
    // With the tag flag false, the first byte is read as the octet-string length; the date-time
    // body is 12 bytes in the other samples, so 0B is refused.
    EXPECT_FALSE(element.Parse(err, in, false));
    EXPECT_EQ(err.GetLastCode(), C_ERC_Parse);
    EXPECT_EQ(err.GetLastItem()->MesMain, L"Bad size octetstring for datetime11");
    EXPECT_EQ(element.Deviation, 0);

    // Byte 11 is the UInt8 tag in the golden table, while a UInt16 carries 12, so the parse fails
    // on the tag comparison before any value is read.
    TXDR_UInt16 wrongTag;
    TSmartBuffer other = WideHexBuffer(L"11 05");
    EXPECT_FALSE(wrongTag.Parse(err, other, true));
    EXPECT_EQ(err.GetLastItem()->MesMain, L"Тэги не совпадают");
}

// In the short form a byte below 80 is the length itself, as 7F gives 127. In the long form 8n is
// followed by n big-endian bytes, so 83 01 11 70 is 0x011170 = 70000. The writer uses the fewest
// bytes, so 84 00 01 11 70 is read but not reproduced.
TEST(XdrSize, LengthFieldForms)
{
    struct Row {
        std::wstring Bytes;
        uint64_t Value;
        bool Canonical; // the writer produces these bytes for the value
    };
    const std::vector<Row> rows = {
        {L"7F", 127, true},       {L"81 80", 128, true},    {L"81 FF", 255, true},
        {L"82 01 00", 256, true}, {L"80", 128, false},      {L"84 00 01 11 70", 70000, false},
        {L"83 01 11 70", 70000, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.Bytes);
        TSmartBuffer in = WideHexBuffer(r.Bytes);
        TError err;
        TXDR_Size size;
        ASSERT_TRUE(size.Parse(err, in));
        EXPECT_EQ(size.Value, r.Value);
        TSmartBuffer out;
        size.Encode(err, out);
        // Whatever form was read, the written size must equal what GetSizeData reports for the
        // value.
        EXPECT_EQ(out.GetSize(), size.GetSizeData());
        if (r.Canonical) {
            EXPECT_EQ(HexOf(out), HexOf(WideHexBuffer(r.Bytes)));
        }
    }
}

// A date-time from the factory is written as an octet-string by default: tag 09 and length 0C, or
// only the length when the tag is left out. Reading it back therefore gives an OctetString, not a
// date-time. 250 ms appears as 19 (25 hundredths) and deviation -180 as FF 4C.
TEST(XdrDateTimeElement, CreatedTravelsAsOctetStringReadOneAsItself)
{
    std::unique_ptr<TXDR_Base> created = XDR_CreateInstance(ZRC_XDRT_DateTime);
    auto& dt = static_cast<TXDR_DateTime&>(*created);
    dt.Value = TDateTime(2024, 3, 5, 14, 7, 9, 250);
    dt.Value.DayOfWeek = 2;
    dt.Deviation = -180;
    dt.Status = 0;
    const std::wstring body = L"07 E8 03 05 02 0E 07 09 19 FF 4C 00";

    TError err;
    TSmartBuffer withTag;
    ASSERT_TRUE(created->Encode(err, withTag, true));
    EXPECT_EQ(HexOf(withTag), HexOf(WideHexBuffer(L"09 0C " + body)));
    TSmartBuffer noTag;
    ASSERT_TRUE(created->Encode(err, noTag, false));
    EXPECT_EQ(HexOf(noTag), HexOf(WideHexBuffer(L"0C " + body)));

    TXDR_Variant readBack;
    ASSERT_TRUE(readBack.Parse(err, withTag));
    EXPECT_EQ(readBack.GetTag(), ZRC_XDRT_OctetString);

    // With EncodeAsOctetString off, the element writes tag 19 and no length byte. C_AnyMSec
    // becomes FF in the hundredths byte, and that marker survives the round trip.
    dt.EncodeAsOctetString = false;
    dt.Value.mSeconds = TDateTime::C_AnyMSec;
    TSmartBuffer raw;
    ASSERT_TRUE(created->Encode(err, raw, true));
    EXPECT_EQ(HexOf(raw), HexOf(WideHexBuffer(L"19 07 E8 03 05 02 0E 07 09 FF FF 4C 00")));
    ASSERT_TRUE(readBack.Parse(err, raw));
    ASSERT_NE(readBack.DateTime(), nullptr);
    EXPECT_EQ(readBack.DateTime()->Value.mSeconds, TDateTime::C_AnyMSec);
}

// An Int32 of -2 is read as each kind: as unsigned it wraps to UINT64_MAX - 1, and as bool it is
// true because it is non-zero.
TEST(XdrVariant, ConversionsByKind)
{
    TError err;
    TXDR_Variant var;
    TSmartBuffer in = WideHexBuffer(L"05 FF FF FF FE");
    ASSERT_TRUE(var.Parse(err, in));
    int64_t s = 0;
    uint64_t u = 0;
    double d = 0;
    bool b = false;
    EXPECT_TRUE(var.GetAsAnySInt(err, s));
    EXPECT_TRUE(var.GetAsAnyUInt(err, u));
    EXPECT_TRUE(var.GetAsAnyFloat(err, d));
    EXPECT_TRUE(var.GetAsBool(err, b));
    EXPECT_EQ(s, -2);
    EXPECT_EQ(u, UINT64_MAX - 1);
    EXPECT_EQ(d, -2.0);
    EXPECT_TRUE(b);

    TSmartBuffer bigUnsigned = WideHexBuffer(L"15 FF FF FF FF FF FF FF FF");
    ASSERT_TRUE(var.Parse(err, bigUnsigned));
    EXPECT_TRUE(var.GetAsAnyFloat(err, d));
    // The expected value is a double literal, which rounds to 2^64, so the largest UInt64 must
    // convert with no sign error.
    EXPECT_EQ(d, 18446744073709551615.0);

    TSmartBuffer boolean = WideHexBuffer(L"03 00");
    ASSERT_TRUE(var.Parse(err, boolean));
    EXPECT_TRUE(var.GetAsBool(err, b));
    EXPECT_FALSE(b);
    s = 42;
    // A bool is not an integer kind, so the call fails and s keeps its earlier 42.
    EXPECT_FALSE(var.GetAsAnySInt(err, s));
    EXPECT_EQ(s, 42);
    EXPECT_EQ(err.GetLastItem()->MesMain, L"Тип XDR не целочесисленный");

    TSmartBuffer small = WideHexBuffer(L"11 80");
    ASSERT_TRUE(var.Parse(err, small));
    // The element stays a UInt8 (tag 11). Only the low byte of 300, 2C, is written, while the
    // display still reads 300.
    ASSERT_TRUE(var.SetFrom_SInt(err, 300));
    EXPECT_EQ(EncodeVariant(var), HexOf(WideHexBuffer(L"11 2C")));
    EXPECT_EQ(var.GetFrStr_Value(), L"300");

    TSmartBuffer os = WideHexBuffer(L"09 05 07 E8 03 05 02");
    // A five-byte octet-string counts as date data: year bytes 07 E8 give 2024 and the day byte
    // gives 5.
    ASSERT_TRUE(var.Parse(err, os));
    EXPECT_TRUE(var.IsData_DateTime());
    TDateTime when;
    ASSERT_TRUE(var.GetAsAnyDateTime(err, when, false));
    EXPECT_EQ(when.Year, 2024);
    EXPECT_EQ(when.Day, 5);

    // A default variant holds no element: it reports tag None, refuses to encode, and fails
    // conversions with NoData.
    TXDR_Variant empty;
    EXPECT_EQ(empty.GetTag(), ZRC_XDRT_None);
    EXPECT_EQ(empty.GetFrStr_Type(), L"<No XDR>");
    TSmartBuffer out;
    EXPECT_FALSE(empty.Encode(err, out));
    EXPECT_EQ(err.GetLastItem()->MesMain, L"Нет объекта XDR для помещения в буфер");
    EXPECT_FALSE(empty.GetAsAnySInt(err, s));
    EXPECT_EQ(err.GetLastCode(), C_ERC_NoData);
}

namespace {

// One element of every class, each field away from its default.
std::vector<std::unique_ptr<TXDR_Base>> OneOfEachClass()
{
    std::vector<std::unique_ptr<TXDR_Base>> all;
    // Creates the element through the factory, keeps ownership in the vector, and returns a
    // reference for the caller to fill.
    const auto add = [&all](E_XDRTag pTag) -> TXDR_Base& {
        all.push_back(XDR_CreateInstance(pTag));
        return *all.back();
    };
    add(ZRC_XDRT_NULL);
    static_cast<TXDR_Bool&>(add(ZRC_XDRT_Bool)).SetValue(true);
    static_cast<TXDR_Enum&>(add(ZRC_XDRT_Enum)).SetValue(200);
    static_cast<TXDR_SInt8&>(add(ZRC_XDRT_Int8)).SetValue(-8);
    static_cast<TXDR_SInt16&>(add(ZRC_XDRT_Int16)).SetValue(-1600);
    static_cast<TXDR_SInt32&>(add(ZRC_XDRT_Int32)).SetValue(-320000);
    static_cast<TXDR_SInt64&>(add(ZRC_XDRT_Int64)).SetValue(INT64_MIN);
    static_cast<TXDR_UInt8&>(add(ZRC_XDRT_UInt8)).SetValue(250);
    static_cast<TXDR_UInt16&>(add(ZRC_XDRT_UInt16)).SetValue(65000);
    static_cast<TXDR_UInt32&>(add(ZRC_XDRT_UInt32)).SetValue(4000000000u);
    static_cast<TXDR_UInt64&>(add(ZRC_XDRT_UInt64)).SetValue(UINT64_MAX);
    static_cast<TXDR_Float32&>(add(ZRC_XDRT_Float32)).SetValue(1.5f);
    static_cast<TXDR_Float64&>(add(ZRC_XDRT_Float64)).SetValue(-2.25);
    static_cast<TXDR_BitString&>(add(ZRC_XDRT_BitString)).Value = {true, false, true, true, false, false, true, false, true};
    // All three date-time tags are handled as TXDR_DateTime, so one loop fills them; Status 0x80
    // differs from the zero used in the other date-time tests.
    for (const E_XDRTag tag : {ZRC_XDRT_DateTime, ZRC_XDRT_Date, ZRC_XDRT_Time}) {
        auto& dt = static_cast<TXDR_DateTime&>(add(tag));
        dt.Value = TDateTime(2024, 3, 5, 14, 7, 9, 250);
        dt.Value.DayOfWeek = 2;
        dt.Deviation = -180;
        dt.Status = 0x80;
    }
    // A date-time read from the wire keeps its own form in the copy too.
    static_cast<TXDR_DateTime&>(add(ZRC_XDRT_DateTime)).EncodeAsOctetString = false;
    static_cast<TXDR_OctetString&>(add(ZRC_XDRT_OctetString)).Value.SetFromHexString(L"01 FF 00 41");
    static_cast<TXDR_VisibleString&>(add(ZRC_XDRT_VisibleString)).SetValue("meter");
    static_cast<TXDR_UTF8String&>(add(ZRC_XDRT_UTF8)).SetValue(L"Счётчик");
    // The containers hold a scalar together with a default date-time and an empty container, so
    // copying must recurse through mixed children.
    auto& structure = static_cast<TXDR_Structure&>(add(ZRC_XDRT_Structure));
    structure.AddItemValue_UInt16(7);
    structure.AddItem(ZRC_XDRT_DateTime);
    structure.AddItem(ZRC_XDRT_Array);
    auto& array = static_cast<TXDR_Array&>(add(ZRC_XDRT_Array));
    array.AddItemValue_OSFromAnsiStr(std::string("abc"));
    array.AddItem(ZRC_XDRT_Structure);
    return all;
}

// Same class and same fields, element by element down the tree.
void ExpectSameElement(const TXDR_Base& pCopy, const TXDR_Base& pSource)
{
    // The copy must be a new object of the same dynamic class, not an alias of the source or a
    // base-class slice of it.
    ASSERT_NE(&pCopy, &pSource);
    ASSERT_EQ(typeid(pCopy), typeid(pSource));
    EXPECT_EQ(pCopy.GetTag(), pSource.GetTag());
    EXPECT_EQ(pCopy.GetFrStr_Value(), pSource.GetFrStr_Value());
    // Date-time fields are compared one by one, so a flag lost in copying shows even when the
    // display texts agree.
    if (const auto* source = dynamic_cast<const TXDR_DateTime*>(&pSource)) {
        const auto& copy = static_cast<const TXDR_DateTime&>(pCopy);
        EXPECT_EQ(copy.EncodeAsOctetString, source->EncodeAsOctetString);
        EXPECT_EQ(copy.Deviation, source->Deviation);
        EXPECT_EQ(copy.Status, source->Status);
        EXPECT_EQ(copy.Value.GetFrStr_DateTime(), source->Value.GetFrStr_DateTime());
    }
    // Arrays and structures both derive from TXDR_ArBase, so their children are compared pair by
    // pair through recursion.
    if (const auto* source = dynamic_cast<const TXDR_ArBase*>(&pSource)) {
        const auto& copy = static_cast<const TXDR_ArBase&>(pCopy);
        ASSERT_EQ(copy.Items.size(), source->Items.size());
        for (size_t i = 0; i < source->Items.size(); ++i)
            ExpectSameElement(*copy.Items[i], *source->Items[i]);
    }
    TError err;
    TSmartBuffer copyBytes;
    TSmartBuffer sourceBytes;
    // Encode needs a non-const element, hence the const_cast; identical encoded bytes are the
    // final check.
    ASSERT_TRUE(const_cast<TXDR_Base&>(pSource).Encode(err, sourceBytes, true));
    ASSERT_TRUE(const_cast<TXDR_Base&>(pCopy).Encode(err, copyBytes, true));
    EXPECT_EQ(HexOf(copyBytes), HexOf(sourceBytes));
}

} // namespace

// Each element is tried through three copy paths: assigning an element to a variant,
// copy-constructing a variant, and assigning over a variant that already holds another class.
TEST(XdrVariant, CopyKeepsTheClassAndEveryField)
{
    for (const auto& source : OneOfEachClass()) {
        SCOPED_TRACE(source->GetFrStr_TagName());
        TXDR_Variant fromElement;
        fromElement = *source;
        ExpectSameElement(*fromElement.Cur, *source);
        const TXDR_Variant fromVariant(fromElement);
        ExpectSameElement(*fromVariant.Cur, *source);
        TXDR_Variant assigned;
        assigned.SetTag_SInt8();
        assigned = fromVariant;
        ExpectSameElement(*assigned.Cur, *source);
    }
}

// The copy must be deep: changing a copied child leaves the source array's child unchanged.
TEST(XdrVariant, CopyIsDeepAndMayTakeAPartOfItself)
{
    TXDR_Variant three;
    TXDR_Array* source = three.SetTag_Array();
    for (uint8_t i = 0; i < 3; ++i)
        source->AddItemValue_UInt8(i);
    TXDR_Variant five;
    TXDR_Array* target = five.SetTag_Array();
    for (uint8_t i = 0; i < 5; ++i)
        target->AddItemValue_UInt8(i);
    five = three;
    ASSERT_EQ(five.Array()->Items.size(), 3u);
    static_cast<TXDR_UInt8&>(*five.Array()->Items[0]).SetValue(9);
    EXPECT_EQ(static_cast<TXDR_UInt8&>(*source->Items[0]).GetValue(), 0);

    // Taking a part of the variant's own tree replaces the tree safely.
    five = five.Array()->Items[2].get();
    ASSERT_NE(five.UInt8(), nullptr);
    EXPECT_EQ(five.UInt8()->GetValue(), 2);
    // Self-assignment through a reference must keep the element and its value.
    const TXDR_Variant& itself = five;
    five = itself;
    EXPECT_EQ(five.UInt8()->GetValue(), 2);

    // Moving leaves the source variant empty.
    TXDR_Variant moved(std::move(five));
    EXPECT_EQ(five.Cur, nullptr);
    EXPECT_EQ(moved.GetTag(), ZRC_XDRT_UInt8);
    // Assigning a null element pointer clears the variant, and so does assigning an empty variant.
    moved = static_cast<TXDR_Base*>(nullptr);
    EXPECT_EQ(moved.Cur, nullptr);
    TXDR_Variant empty;
    three = empty;
    EXPECT_EQ(three.Cur, nullptr);
}

// When the tag matches, SetTag returns the existing element, keeping its value. For a tag the
// factory cannot create, it returns null, clears the variant and puts the tag number in the
// message.
TEST(XdrVariant, SetTagKeepsOrReplaces)
{
    TError err;
    TXDR_Variant var;
    var.SetTag(err, ZRC_XDRT_UInt16);
    var.UInt16()->SetValue(7);
    EXPECT_EQ(var.SetTag(err, ZRC_XDRT_UInt16), var.Cur.get());
    EXPECT_EQ(var.UInt16()->GetValue(), 7);
    EXPECT_EQ(var.SetTag(err, ZRC_XDRT_BCD), nullptr);
    EXPECT_EQ(var.Cur, nullptr);
    EXPECT_EQ(err.GetLastItem()->MesMain, L"Не смог создать XDR объект с тэгом 13");
}

// Values beyond float range are stored as Float32 signed infinity, 7F 80 00 00 and FF 80 00 00 in
// IEEE 754.
TEST(XdrFloat, OutOfRangeNarrowsToInfinity)
{
    TXDR_Structure s;
    s.AddItemValue_Float32(1e300);
    s.AddItemValue_Float32(-1e300);
    TError err;
    TSmartBuffer out;
    ASSERT_TRUE(s.Encode(err, out, true));
    EXPECT_EQ(HexOf(out), HexOf(WideHexBuffer(L"02 02 17 7F 80 00 00 17 FF 80 00 00")));
}

// Each reader looks up an item by index and expects a particular kind; on failure the output
// argument is left unchanged.
TEST(XdrGetItem, TypedReadersOnAStructure)
{
    TXDR_Structure s;
    s.AddItemValue_Bool(true);                           // 0
    s.AddItemValue_UInt64(0x8000000000000000ull);        // 1
    s.AddItemValue_OSAsObis(0x0100010800FFull);          // 2
    s.AddItemValue_OSFromHexString(L"01 00 01 08 00");   // 3: too short for an OBIS code
    s.AddItemValue_OSFromHexString(L"07 E8 03 05 02 0E 07 09 19 FF 4C 00"); // 4
    s.AddItemValue_OSFromHexString(Repeat(L"00 ", 12));  // 5: day of week 0
    s.AddItemValue_OSFromHexString(L"07 E8 03");         // 6: too short for a date
    s.AddItemValue_Int16(-3);                            // 7

    TError err;
    bool b = false;
    EXPECT_TRUE(XDR_GetItem_Bool(err, s, 0, b));
    EXPECT_TRUE(b);
    // Index 99 lies past the last item and fails with the same detail as a wrong kind.
    EXPECT_FALSE(XDR_GetItem_Bool(err, s, 99, b));
    EXPECT_EQ(err.GetLastItem()->MesDetails, L"Ожидался тип XDR.Bool");

    std::vector<bool> bits = {true};
    EXPECT_FALSE(XDR_GetItem_BitString(err, s, 7, bits));
    // A failed read leaves the output vector as it was.
    EXPECT_EQ(bits, std::vector<bool>{true});

    int64_t any = 0;
    // UInt64 0x8000000000000000 read as int64 comes back as INT64_MIN, the same bits read as
    // signed.
    EXPECT_TRUE(XDR_GetItem_AnyInt(err, s, 1, any));
    EXPECT_EQ(any, INT64_MIN);
    EXPECT_FALSE(XDR_GetItem_AnyInt(err, s, 0, any));
    EXPECT_EQ(err.GetLastItem()->MesMain, L"XDR: ожидался целочисленный тип");

    uint64_t obis = 0;
    EXPECT_TRUE(XDR_GetItem_Obis(err, s, 2, obis));
    EXPECT_EQ(obis, 0x0100010800FFull);
    // Five octets are too short for an OBIS code, so the read fails with the octet-string detail.
    EXPECT_FALSE(XDR_GetItem_Obis(err, s, 3, obis));
    EXPECT_EQ(err.GetLastItem()->MesDetails, L"Ожидался тип XDR.OctetString");

    // Records the errors logged so far, so the date reads below can be checked for leaving them
    // unchanged.
    const size_t before = err.Items.size();
    EXPECT_GT(before, 0u);
    TDateTime when;
    EXPECT_TRUE(XDR_GetItem_DateTime(err, s, 4, when, true));
    EXPECT_EQ(when.Year, 2024);
    EXPECT_EQ(when.mSeconds, 250);
    // Twelve zero bytes still succeed and come back as the "any" markers, C_AnyYear and C_AnyByte.
    EXPECT_TRUE(XDR_GetItem_DateTime(err, s, 5, when, true));
    EXPECT_EQ(when.Year, TDateTime::C_AnyYear);
    EXPECT_EQ(when.Hours, TDateTime::C_AnyByte);
    // A three-octet string is accepted by AnyDate, but the month comes back as C_AnyByte.
    EXPECT_TRUE(XDR_GetItem_AnyDate(err, s, 6, when));
    EXPECT_EQ(when.Month, TDateTime::C_AnyByte);
    EXPECT_EQ(err.Items.size(), before); // the caller's errors stay, nothing is added

    EXPECT_FALSE(XDR_GetItem_DateTime(err, s, 7, when, true));
    EXPECT_EQ(err.Items.size(), before + 1);
    EXPECT_EQ(err.GetLastItem()->MesDetails, L"Ожидался тип XDR.OctetString");

    err.Clear();
    // XDR_GetItem_Structure takes no error object and returns null for an item that is not a
    // structure.
    EXPECT_EQ(XDR_GetItem_Structure(s, 7), nullptr);
    EXPECT_FALSE(err.IsError());
}

namespace {

// pRows rows as a meter sends a profile: a date-time octet-string, the row's number and a nested structure.
TSmartBuffer ProfileBytes(unsigned pRows)
{
    TXDR_Variant var;
    TXDR_Array* rows = var.SetTag_Array();
    for (unsigned r = 0; r < pRows; ++r) {
        auto* row = static_cast<TXDR_Structure*>(rows->AddItem(ZRC_XDRT_Structure));
        TDateTime time;
        time.Year = 2024;
        time.Month = 1;
        // The day cycles through 1 to 28, so every row has a valid date in January.
        time.Day = 1 + r % 28;
        row->AddItemValue_OSAsDateTime(time);
        row->AddItemValue_UInt32(r);
        auto* inner = static_cast<TXDR_Structure*>(row->AddItem(ZRC_XDRT_Structure));
        inner->AddItemValue_Int16(static_cast<int16_t>(-static_cast<int>(r)));
        inner->AddItemValue_UInt16(static_cast<uint16_t>(2 * r));
    }
    TError err;
    TSmartBuffer bytes;
    EXPECT_TRUE(var.Encode(err, bytes)) << err.GetFrStr();
    return bytes;
}

TXDR_Variant Parsed(const TSmartBuffer& pBytes)
{
    // Works on a copy rewound to index 0, so the caller's buffer and its read position stay
    // unchanged.
    TSmartBuffer bytes(pBytes);
    bytes.SetIndex(0);
    TError err;
    TXDR_Variant var;
    EXPECT_TRUE(var.Parse(err, bytes)) << err.GetFrStr();
    return var;
}

uint32_t RowNumber(const TXDR_Base& pRow)
{
    // Item 1 of a profile row is its UInt32 row number.
    return static_cast<const TXDR_UInt32&>(*static_cast<const TXDR_Structure&>(pRow).Items[1]).GetValue();
}

} // namespace

// The elements of a tree read from bytes share its memory, freed once the last of them goes: elements taken
// out of a tree stay whole after it is freed or cleared, in another tree, in a variant or alone, and go
// themselves later. (Under the sanitizers memory given back too early or never fails the test.)
TEST(XdrTree, ElementsTakenOutOfAParsedTreeOutliveIt)
{
    const TSmartBuffer bytes = ProfileBytes(50);
    TXDR_Variant first = Parsed(bytes);
    TXDR_Variant second = Parsed(bytes);
    ASSERT_NE(first.Array(), nullptr);
    ASSERT_NE(second.Array(), nullptr);
    // Three kinds of owner take elements out: row 10 of first moves into second, row 20 of second
    // moves into a lone variant, and the number leaf of row 30 of first becomes a bare pointer.
    second.Array()->Items.push_back(std::move(first.Array()->Items[10]));
    TXDR_Variant row;
    row.Cur = std::move(second.Array()->Items[20]);
    std::unique_ptr<TXDR_Base> leaf = std::move(static_cast<TXDR_Structure&>(*first.Array()->Items[30]).Items[1]);

    // Resetting first frees its tree, yet row 10, now inside second, must still read 10.
    first.Reset();
    EXPECT_EQ(RowNumber(*second.Array()->Items.back()), 10u);
    // Clearing second must leave row 20, now owned by row, intact.
    second.Array()->Clear();
    EXPECT_TRUE(second.Array()->Items.empty());
    EXPECT_EQ(RowNumber(*row.Cur), 20u);
    EXPECT_EQ(static_cast<const TXDR_UInt32&>(*leaf).GetValue(), 30u);

    // A cleared tree reads bytes again.
    TSmartBuffer again(bytes);
    again.SetIndex(0);
    TError err;
    // Parsing into a cleared variant must rebuild all 50 rows.
    ASSERT_TRUE(second.Parse(err, again)) << err.GetFrStr();
    ASSERT_EQ(second.Array()->Items.size(), 50u);
    EXPECT_EQ(RowNumber(*second.Array()->Items[49]), 49u);
    second.Reset();
    EXPECT_EQ(RowNumber(*row.Cur), 20u);
}

// Trees read on this thread are freed on another while the rows taken out of them are read and freed here.
TEST(XdrTreeConcurrency, TreesFreedOnAnotherThreadWhileTheirRowsGoHere)
{
    // Rows 0, 3, ..., 297 are taken from each tree, 100 per tree. Each tree adds 3 × 4950 = 14850
    // to the expected sum, 297000 for all 20 trees.
    constexpr unsigned rows = 300;
    constexpr unsigned trees = 20;
    const TSmartBuffer bytes = ProfileBytes(rows);
    std::vector<TXDR_Variant> parsed;
    std::vector<std::unique_ptr<TXDR_Base>> taken;
    uint64_t expected = 0;
    for (unsigned t = 0; t < trees; ++t) {
        parsed.push_back(Parsed(bytes));
        auto& items = parsed.back().Array()->Items;
        for (unsigned r = 0; r < rows; r += 3) {
            taken.push_back(std::move(items[r]));
            expected += r;
        }
    }
    // The freer thread drops all trees while this thread reads and frees the taken rows, so
    // elements parsed together are released from two threads at once.
    std::thread freer([&parsed] { parsed.clear(); });
    uint64_t sum = 0;
    for (std::unique_ptr<TXDR_Base>& row : taken) {
        sum += RowNumber(*row);
        row.reset();
    }
    freer.join();
    EXPECT_EQ(sum, expected);
}
