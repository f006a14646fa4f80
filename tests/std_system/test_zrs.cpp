/*
 * Tests the ZRS element classes. Each case in a table of golden elements is built in code, must
 * encode to an exact hex string, and must parse back through ZRS_Variant with the expected display
 * text and the same bytes. Further tests cover scalar details: bool reading, Num18 rounding and
 * its precision cap, dictionary texts, tag names, time parsing, and Assign between tags. A refusal
 * table checks that elements no reader could take back make Encode fail with a given error code
 * and leave the target buffer untouched. Such elements include counts too large for their length
 * field, nesting over 64, and arrays with a missing or mismatched item tag.
 */
#include <functional>

#include "test_zrs_util.h"

using namespace Korvel::System;
using namespace ZrsTest;

namespace {

// ---------------- golden encodings, both ways ----------------

struct S_Golden {
    // Make builds a fresh element on each call, since the elements are owned through unique
    // pointers while the table itself is static.
    const char* Name;
    std::function<ZRS_BasePtr()> Make;
    std::string Hex;
    std::wstring Display; // of the element parsed back from Hex
};

template <typename T>
std::unique_ptr<T> New()
{
    return std::make_unique<T>();
}

// Fills one fixed moment into any ZRS_DateTime-derived element, with pUtc as the zone byte. The
// Date and Time classes write only their own fields, as the golden hex shows: 07 E8 03 05 03 for
// Date and 0C 1E 0F 19 for Time.
ZRS_BasePtr DateTimeOf(ZRS_BasePtr pElem, unsigned char pUtc)
{
    auto* dt = dynamic_cast<ZRS_DateTime*>(pElem.get());
    dt->Year = 2024;
    dt->Month = 3;
    dt->Day = 5;
    dt->Hour = 12;
    dt->Min = 30;
    dt->Sec = 15;
    dt->dmSec = 25;
    dt->UTC = pUtc;
    return pElem;
}

ZRS_BasePtr Bits(std::vector<bool> pBits)
{
    auto e = New<ZRS_BitString8>();
    e->Value = std::move(pBits);
    return e;
}

// Sets the bytes of any octet-string-based element; the refusal table also uses it for visible and
// UTF-8 strings.
ZRS_BasePtr Octets(ZRS_BasePtr pElem, TByteVector pBytes)
{
    dynamic_cast<ZRS_OctetStringBase*>(pElem.get())->Value = std::move(pBytes);
    return pElem;
}

template <typename T, typename V>
ZRS_BasePtr Int(V pValue)
{
    auto e = New<T>();
    e->SetValue(pValue);
    return e;
}

const std::vector<S_Golden>& Goldens()
{
    // Bits are packed from the high bit of each byte after a one-byte bit count, so the ten bits
    // 1010000011 become 0A A0 C0. Eight set bits give FF and display with a trailing space, and an
    // empty bit string writes only its zero count and displays as nothing.
    static const std::vector<S_Golden> cases = {
        {"UInt16", [] { return Int<ZRS_UInt16>(static_cast<unsigned short>(0x1234)); }, "12 12 34", L"4660"},
        {"SInt16", [] { return Int<ZRS_SInt16>(static_cast<short>(-2)); }, "10 FF FE", L"-2"},
        {"UInt8LowByteOnly",
         [] {
             auto e = New<ZRS_UInt8>();
             // Only the low byte reaches the wire: 0x1FF is written as FF and reads back as 255.
             e->Val.Unsigned = 0x1FF;
             return ZRS_BasePtr(std::move(e));
         },
         "11 FF", L"255"},
        {"SInt8", [] { return Int<ZRS_SInt8>(static_cast<signed char>(-128)); }, "0F 80", L"-128"},
        {"SInt32", [] { return Int<ZRS_SInt32>(-100000); }, "05 FF FE 79 60", L"-100000"},
        {"UInt32", [] { return Int<ZRS_UInt32>(0xDEADBEEFu); }, "06 DE AD BE EF", L"3735928559"},
        {"SInt64", [] { return Int<ZRS_SInt64>(-1LL); }, "14 FF FF FF FF FF FF FF FF", L"-1"},
        {"UInt64", [] { return Int<ZRS_UInt64>(~0ULL); }, "15 FF FF FF FF FF FF FF FF", L"18446744073709551615"},
        {"Enum8", [] { return Int<ZRS_Enum8>(static_cast<unsigned char>(5)); }, "16 05", L"5"},
        {"Num18",
         [] {
             auto e = New<ZRS_Num18>();
             // Precision 3 with raw value 12345 displays as 12.345. The wire carries the precision
             // byte 03 and then the raw value as eight big-endian bytes, ending in 30 39.
             e->SetPrecision(3);
             e->Val.Signed = 12345;
             return ZRS_BasePtr(std::move(e));
         },
         "22 03 00 00 00 00 00 00 30 39", L"12.345"},
        {"BoolTrue",
         [] {
             auto e = New<ZRS_Bool>();
             e->Value = true;
             return ZRS_BasePtr(std::move(e));
         },
         "03 01", L"TRUE"},
        {"BoolDefault",
         [] {
             auto e = New<ZRS_Bool>();
             // IsDefault is written as FF in place of the value and reads back as DEFAULT.
             e->IsDefault = true;
             return ZRS_BasePtr(std::move(e));
         },
         "03 FF", L"DEFAULT"},
        {"BitsTen", [] { return Bits({true, false, true, false, false, false, false, false, true, true}); },
         "04 0A A0 C0", L"10100000 11"},
        {"BitsEight", [] { return Bits(std::vector<bool>(8, true)); }, "04 08 FF", L"11111111 "},
        {"BitsNone", [] { return Bits({}); }, "04 00", L""},
        {"Float32",
         [] {
             auto e = New<ZRS_Float32>();
             e->Value = 1.0F;
             return ZRS_BasePtr(std::move(e));
         },
         "17 3F 80 00 00", L"1.000000"},
        {"Float64",
         [] {
             auto e = New<ZRS_Float64>();
             e->Value = -2.5;
             return ZRS_BasePtr(std::move(e));
         },
         "18 C0 04 00 00 00 00 00 00", L"-2.500000"},
        {"DateTime", [] { return DateTimeOf(New<ZRS_DateTime>(), 3); }, "19 07 E8 03 05 0C 1E 0F 19 03",
         L"05-03-2024 12:30:15.025 UTC:3"},
        {"DateTimeNoUtc", [] { return DateTimeOf(New<ZRS_DateTime>(), 255); }, "19 07 E8 03 05 0C 1E 0F 19 FF",
         L"05-03-2024 12:30:15.025"},
        {"Date", [] { return DateTimeOf(New<ZRS_Date>(), 3); }, "1A 07 E8 03 05 03", L"05-03-2024 UTC:3"},
        {"Time", [] { return DateTimeOf(New<ZRS_Time>(), 3); }, "1B 0C 1E 0F 19", L"12:30:15.025"},
        {"UUID",
         [] {
             auto e = New<ZRS_UUID>();
             // Bytes 00 to 0F display in the 8-4-4-4-12 grouping.
             for (unsigned i = 0; i < 16; ++i) e->Value[i] = static_cast<unsigned char>(i);
             return ZRS_BasePtr(std::move(e));
         },
         "1C 00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F", L"00010203-0405-0607-0809-0A0B0C0D0E0F"},
        {"HeaderNew", [] { return ZRS_BasePtr(New<ZRS_Header>()); }, "1D 01 00 00 00 00 00 00 00 00 00 00 00 00",
         L"F:00000001 S: 0, B: 0/0"},
        {"Utf16",
         [] {
             // The four-byte count 00 00 00 02 is in 16-bit units, each written big-endian.
             auto e = New<ZRS_UTF16String>();
             e->Value = L"AB";
             return ZRS_BasePtr(std::move(e));
         },
         "0E 00 00 00 02 00 41 00 42", L"AB"},
        {"Utf16SurrogatePair",
         [] {
             // A character above FFFF is written as the surrogate pair D8 3D DE 00 and counted as
             // two units; the parsed display must equal the original string.
             auto e = New<ZRS_UTF16String>();
             e->Value = L"\U0001F600";
             return ZRS_BasePtr(std::move(e));
         },
         "0E 00 00 00 02 D8 3D DE 00", L"\U0001F600"},
        {"Utf16LoneSurrogates",
         [] {
             // Unpaired surrogates are written and read back as they are.
             auto e = New<ZRS_UTF16String>();
             e->Value = std::wstring{wchar_t(0xDC00), L'A', wchar_t(0xD800)};
             return ZRS_BasePtr(std::move(e));
         },
         "0E 00 00 00 03 DC 00 00 41 D8 00", std::wstring{wchar_t(0xDC00), L'A', wchar_t(0xD800)}},
        {"Utf8Short",
         [] {
             auto e = New<ZRS_UTF8Short>();
             // The short UTF-8 form has a two-byte length, and Щ takes the two bytes D0 A9.
             e->SetString(L"Щ");
             return ZRS_BasePtr(std::move(e));
         },
         "0C 00 02 D0 A9", L"Щ"},
        {"Utf8Long",
         [] {
             auto e = New<ZRS_UTF8Long>();
             e->SetString(L"ok");
             return ZRS_BasePtr(std::move(e));
         },
         "0D 00 00 00 02 6F 6B", L"ok"},
        {"VisibleFromWide",
         [] {
             // One byte per character: A stays 41, while Щ, which does not fit a byte, is written
             // as FF and reads back as U+00FF.
             auto e = New<ZRS_VisibleString8>();
             e->SetString(std::wstring(L"AЩ"));
             return ZRS_BasePtr(std::move(e));
         },
         "0A 02 41 FF", L"A\u00FF"},
        {"Octets8", [] { return Octets(New<ZRS_OctetString8>(), {1, 2, 3}); }, "09 03 01 02 03", L"Bytes[3]"},
        {"Octets8Empty", [] { return Octets(New<ZRS_OctetString8>(), {}); }, "09 00", L"Bytes[0]"},
        {"Octets16", [] { return Octets(New<ZRS_OctetString16>(), {0xAA}); }, "07 00 01 AA", L"Bytes[1]"},
        {"Octets32", [] { return Octets(New<ZRS_OctetString32>(), {0xAA}); }, "08 00 00 00 01 AA", L"Bytes[1]"},
        // containers
        {"Array8",
         [] {
             auto a = New<ZRS_Array8>();
             // An array writes its item tag once after the count and then bare values: 01 02, then
             // 11, then 01 02.
             a->ItemsTag = C_ZRSTAG_UInt8;
             dynamic_cast<ZRS_UInt8*>(a->AddNewItem())->SetValue(1);
             dynamic_cast<ZRS_UInt8*>(a->AddNewItem())->SetValue(2);
             return ZRS_BasePtr(std::move(a));
         },
         "01 02 11 01 02", L"Array UInt8[2]"},
        {"Structure8",
         [] {
             auto s = New<ZRS_Structure8>();
             // A structure writes each item with its own tag: 11 05, then 03 01.
             dynamic_cast<ZRS_UInt8*>(s->AddNewItem(C_ZRSTAG_UInt8))->SetValue(5);
             dynamic_cast<ZRS_Bool*>(s->AddNewItem(C_ZRSTAG_Bool))->Value = true;
             return ZRS_BasePtr(std::move(s));
         },
         "02 02 11 05 03 01", L"Struct [2]"},
        {"Sequence",
         [] {
             auto s = New<ZRS_Sequence>();
             // A sequence uses a four-byte item count.
             s->AddExistItem(Int<ZRS_SInt8>(static_cast<signed char>(-1)));
             return ZRS_BasePtr(std::move(s));
         },
         "13 00 00 00 01 0F FF", L"Struct [1]"},
        {"TagStructAscending",
         [] {
             auto t = New<ZRS_TagStruct8>();
             // The fields are set out of order but written by ascending field number, each as the
             // number and then the tagged value: 01 11 07 before 02 12 01 02.
             t->SetFieldAs_UInt16(2, 0x0102);
             t->SetFieldAs_UInt8(1, 7);
             return ZRS_BasePtr(std::move(t));
         },
         "21 02 01 11 07 02 12 01 02", L"Struct Korvel TagStruct8 [2]"},
        {"StructureContext",
         [] {
             auto c = New<ZRS_StructureContext>();
             // The context follows the tag 1E as the two bytes 00 7F and displays as 127; field 2
             // holds an empty tagged structure, written 21 00.
             c->Context = 0x7F;
             c->SetFieldAs_UInt16(1, 3);
             c->AddNewItem(2, C_ZRSTAG_TaggedStructure8);
             return ZRS_BasePtr(std::move(c));
         },
         "1E 00 7F 02 01 12 00 03 02 21 00", L"Struct context 127 [2]"},
        {"Array32Empty",
         [] {
             auto a = New<ZRS_Array32>();
             // An empty array still writes its item tag, 21, after the four-byte zero count.
             a->ItemsTag = C_ZRSTAG_TaggedStructure8;
             return ZRS_BasePtr(std::move(a));
         },
         "1F 00 00 00 00 21", L"Array TagStruct8[0]"},
        {"Array16OfTagStructs",
         [] {
             auto a = New<ZRS_Array16>();
             a->ItemsTag = C_ZRSTAG_TaggedStructure8;
             a->AddNewItem();
             a->AddNewItem();
             return ZRS_BasePtr(std::move(a));
         },
         "0B 00 02 21 00 00", L"Array TagStruct8[2]"},
        {"MessageHello",
         [] {
             // A message is a tagged structure constructed with its own tag, 30 here, and displays
             // under its name; tag 60, which has no name, displays as Tag# 60.
             auto m = std::make_unique<ZRS_TagStruct8>(C_ZRSTAG_Hello);
             m->SetFieldAs_UInt8(1, 2);
             m->AddNewItem(3, C_ZRSTAG_TaggedStructure8);
             return ZRS_BasePtr(std::move(m));
         },
         "30 02 01 11 02 03 21 00", L"Struct Korvel Hello [2]"},
        {"MessageUnnamed", [] { return ZRS_BasePtr(std::make_unique<ZRS_TagStruct8>(static_cast<E_ZRSTags>(60))); },
         "3C 00", L"Struct Korvel Tag# 60 [0]"},
    };
    return cases;
}

// gtest uses this to print a failing case by its name instead of dumping the struct's bytes.
void PrintTo(const S_Golden& pCase, std::ostream* pOut) { *pOut << pCase.Name; }

class ZrsGolden : public ::testing::TestWithParam<S_Golden> {};

TEST_P(ZrsGolden, EncodesAndParsesBack)
{
    const S_Golden& c = GetParam();
    // Both directions are checked: the built element must encode to the exact hex, and that hex
    // parsed through a variant must match by tag, display text and re-encoding.
    ZRS_BasePtr elem = c.Make();
    EXPECT_EQ(EncodeHex(*elem), c.Hex);

    TError err;
    TSmartBuffer wire = Bytes(c.Hex);
    ZRS_Variant parsed;
    ASSERT_TRUE(parsed.Parse(err, wire)) << Hex(wire);
    EXPECT_EQ(wire.GetSizeLeft(), 0u);
    EXPECT_EQ(parsed.GetCurTag(), elem->GetTag());
    EXPECT_EQ(parsed.GetFrStr_Value(), c.Display);
    EXPECT_EQ(EncodeHex(*parsed.Cur), c.Hex);
}

// Each golden case becomes its own test, named after its Name field.
INSTANTIATE_TEST_SUITE_P(All, ZrsGolden, ::testing::ValuesIn(Goldens()),
                         [](const ::testing::TestParamInfo<S_Golden>& pInfo) { return std::string(pInfo.param.Name); });

// ---------------- scalar behaviour beyond the bytes ----------------

TEST(ZrsScalar, BoolReadsAnyNonZeroAsTrueAndWritesOne)
{
    // Read without a tag, byte 02 sets Value and leaves IsDefault false; writing turns the value
    // into 01.
    TError err;
    TSmartBuffer wire = Bytes("02");
    ZRS_Bool b;
    ASSERT_TRUE(b.Parse(err, wire, false));
    EXPECT_TRUE(b.Value);
    EXPECT_FALSE(b.IsDefault);
    EXPECT_EQ(EncodeHex(b), "03 01");
}

TEST(ZrsScalar, Num18RoundsToNearestAndCapsPrecision)
{
    // Precision 2 scales by 100 and rounds to nearest, so 0.29 gives 29 and -0.29 gives -29; a
    // value past the range saturates at INT64_MAX.
    ZRS_Num18 n;
    n.SetPrecision(2);
    n.SetValue(0.29);
    EXPECT_EQ(n.Val.Signed, 29);
    n.SetValue(-0.29);
    EXPECT_EQ(n.Val.Signed, -29);
    n.SetValue(1e300);
    EXPECT_EQ(n.Val.Signed, INT64_MAX);

    TError err;
    // The first byte read, 0x19 = 25, is kept as the precision. GetValue uses at most 18, so raw 7
    // gives 7e-18 and the stored precision drops to 18.
    TSmartBuffer wire = Bytes("19 00 00 00 00 00 00 00 07");
    ASSERT_TRUE(n.Parse(err, wire, false));
    EXPECT_EQ(n.Precision, 25);
    EXPECT_DOUBLE_EQ(n.GetValue(), 7e-18);
    EXPECT_EQ(n.Precision, 18);
}

TEST(ZrsScalar, TextsOfDictionariesAndTagNames)
{
    // A dictionary text is added in parentheses after the number, and a value without an entry
    // shows the number alone.
    ZRS_Enum8 e;
    e.Dictionary[5] = L"пять";
    e.SetValue(5);
    EXPECT_EQ(e.GetFrStr_Value(), L"5 (пять)");
    e.SetValue(6);
    EXPECT_EQ(e.GetFrStr_Value(), L"6");

    ZRS_BitString8 bits;
    bits.Value = {true, false};
    // Bit 1 gets one text for set and one for clear. It is false in {true, false}, so the second
    // text shows, and after SetAll(true) the first; a bit with no entry gives an empty text.
    bits.AddDictionary(1, L"вкл", L"выкл");
    EXPECT_EQ(bits.GetFrStr_Dictionary(1), L"выкл");
    bits.SetAll(true);
    EXPECT_EQ(bits.GetFrStr_Dictionary(1), L"вкл");
    EXPECT_EQ(bits.GetFrStr_Dictionary(2), L"");

    // Tags without a name display as Tag# followed by the number.
    EXPECT_EQ(ZRS_GetFrStr_TagName(static_cast<E_ZRSTags>(40)), L"Tag# 40");
    EXPECT_EQ(ZRS_GetFrStr_TagName(C_ZRSTAG_Unknown), L"Unknown");
    EXPECT_EQ(ZRS_GetFrStr_TagName(C_ZRSTAG_Unicode16), L"UTF16String");
}

TEST(ZrsScalar, TimeParseKeepsDateFieldsAndClearRestoresDefaults)
{
    // Parsing a time reads only the hour, minute, second and dmSec bytes, so a Year set beforehand
    // survives; Clear then resets Year to 0, Month to 1 and UTC to 3.
    ZRS_Time t;
    t.Year = 1999;
    TError err;
    TSmartBuffer wire = Bytes("01 02 03 04");
    ASSERT_TRUE(t.Parse(err, wire, false));
    EXPECT_EQ(t.Year, 1999);
    EXPECT_EQ(t.dmSec, 4);
    t.Clear();
    EXPECT_EQ(t.Year, 0);
    EXPECT_EQ(t.Month, 1);
    EXPECT_EQ(t.UTC, 3);
}

TEST(ZrsScalar, ParseWithTagReportsMissingOrWrongTag)
{
    // A short body, a wrong tag byte and an empty buffer each fail with their own code and detail.
    struct S_Case {
        const char* Hex;
        E_ErrorCode Code;
        const wchar_t* Details;
    };
    const S_Case cases[] = {
        {"06 00 00", C_ERC_NoData, L""},
        {"05", C_ERC_InvalidData, L"Тэг в буфере отличается от тэга объекта"},
        {"", C_ERC_NoData, L"Нет тэга"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Hex);
        TError err;
        TSmartBuffer wire = Bytes(c.Hex);
        ZRS_UInt32 u;
        u.SetValue(77);
        EXPECT_FALSE(u.Parse(err, wire, true));
        EXPECT_EQ(err.GetLastCode(), c.Code);
        EXPECT_EQ(err.GetLastItem()->MesDetails, c.Details);
        // Every failed parse leaves the value 77 set before it.
        EXPECT_EQ(u.Val.Unsigned, 77u);
    }
}

// Assign works only between elements with the same tag; a mismatch fails with InvalidData and a
// message naming both classes.
TEST(ZrsScalar, AssignNeedsTheSameTag)
{
    TError err;
    ZRS_UInt8 u8;
    ZRS_UInt16 u16;
    EXPECT_FALSE(u8.Assign(err, u16));
    EXPECT_EQ(err.GetLastCode(), C_ERC_InvalidData);
    EXPECT_EQ(err.GetLastItem()->MesMain, L"Нет варианта метода Assign UInt8=UInt16");

    ZRS_UInt16 other;
    other.SetValue(9);
    EXPECT_TRUE(u16.Assign(err, other));
    EXPECT_EQ(u16.GetValue(), 9u);
}

// ---------------- encoder refusals ----------------

struct S_Refusal {
    const char* Name;
    std::function<ZRS_BasePtr()> Make;
    E_ErrorCode Code;
};

// Builds a chain of pDepth tagged structures, each child placed as field 1 of its parent, so
// NestedTree(1) is a single structure with no fields.
ZRS_BasePtr NestedTree(unsigned pDepth)
{
    auto root = std::make_unique<ZRS_TagStruct8>();
    ZRS_TagStruct8* cur = root.get();
    for (unsigned i = 1; i < pDepth; ++i)
        cur = dynamic_cast<ZRS_TagStruct8*>(cur->AddNewItem(1, C_ZRSTAG_TaggedStructure8));
    return root;
}

TEST(ZrsEncode, RefusesWhatNoReaderCouldTakeBack)
{
    // Each count is one past what its field can hold: 256 for one-byte counts, 65536 for two-byte
    // ones, a field number of 256, and 65 levels of nesting.
    const S_Refusal cases[] = {
        {"Octets8Over255", [] { return Octets(New<ZRS_OctetString8>(), TByteVector(256)); }, C_ERC_MaxQuantExc},
        {"VisibleOver255", [] { return Octets(New<ZRS_VisibleString8>(), TByteVector(256, 'a')); }, C_ERC_MaxQuantExc},
        {"Utf8ShortOver65535", [] { return Octets(New<ZRS_UTF8Short>(), TByteVector(65536, 'a')); },
         C_ERC_MaxQuantExc},
        {"BitsOver255", [] { return Bits(std::vector<bool>(256)); }, C_ERC_MaxQuantExc},
        {"Array8Over255",
         [] {
             auto a = New<ZRS_Array8>();
             a->ItemsTag = C_ZRSTAG_Bool;
             for (int i = 0; i < 256; ++i) a->AddNewItem();
             return ZRS_BasePtr(std::move(a));
         },
         C_ERC_MaxQuantExc},
        {"Array16Over65535",
         [] {
             auto a = New<ZRS_Array16>();
             a->ItemsTag = C_ZRSTAG_Bool;
             for (int i = 0; i < 65536; ++i) a->AddNewItem();
             return ZRS_BasePtr(std::move(a));
         },
         C_ERC_MaxQuantExc},
        {"Structure8Over255",
         [] {
             auto s = New<ZRS_Structure8>();
             for (int i = 0; i < 256; ++i) s->AddNewItem(C_ZRSTAG_Bool);
             return ZRS_BasePtr(std::move(s));
         },
         C_ERC_MaxQuantExc},
        {"FieldNumberOver255",
         [] {
             auto t = New<ZRS_TagStruct8>();
             t->SetFieldAs_Bool(256, true);
             return ZRS_BasePtr(std::move(t));
         },
         C_ERC_MaxQuantExc},
        {"FieldsOver255",
         [] {
             auto t = New<ZRS_TagStruct8>();
             for (unsigned i = 0; i < 256; ++i) t->SetFieldAs_Bool(i, true);
             return ZRS_BasePtr(std::move(t));
         },
         C_ERC_MaxQuantExc},
        {"NestingOver64", [] { return NestedTree(65); }, C_ERC_MaxQuantExc},
        {"ArrayItemsTagUnset", [] { return ZRS_BasePtr(New<ZRS_Array8>()); }, C_ERC_CoderFool},
        {"ArrayItemOfOtherKind",
         [] {
             // The array's item tag says UInt8 but it holds a UInt16, which fails as a coding
             // error rather than a size overflow.
             auto a = New<ZRS_Array8>();
             a->ItemsTag = C_ZRSTAG_UInt8;
             a->AddExistItem(New<ZRS_UInt16>());
             return ZRS_BasePtr(std::move(a));
         },
         C_ERC_CoderFool},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        ZRS_BasePtr elem = c.Make();
        TError err;
        // The buffer starts with AA, so a write that failed midway would show as extra bytes after
        // it.
        TSmartBuffer buffer = Bytes("AA");
        EXPECT_FALSE(elem->Encode(err, buffer, true));
        EXPECT_EQ(err.GetLastCode(), c.Code);
        EXPECT_EQ(Hex(buffer), "AA"); // nothing half-written
    }

    TError err;
    TSmartBuffer buffer;
    // 64 levels still encode, so the nesting limit is inclusive.
    EXPECT_TRUE(NestedTree(64)->Encode(err, buffer, true));
    ZRS_Array8 unset;
    // The error details name the unset item tag.
    EXPECT_FALSE(unset.Encode(err, buffer, true));
    EXPECT_EQ(err.GetLastItem()->MesDetails, L"ItemsTag == C_ZRSTAG_Unknown");
}

} // namespace
