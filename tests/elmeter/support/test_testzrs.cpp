#include <gtest/gtest.h>

#include <string>

#include "test_zrs.h"
#include "transport/trpr_test_util.h"
#include "update_server_emulator.h"
#include "zr_zrs.h"

using namespace Korvel::System;
using namespace Korvel::Test;

namespace {

struct S_TestZrsGolden {
    const char* Name;
    S_TestZrs Element;
    const wchar_t* Golden;
};

// The library's codec reads the bytes as one element and writes them again.
TByteVector TestZrsThroughLibrary(const TByteVector& pBytes)
{
    TError err;
    TSmartBuffer in(pBytes);
    ZRS_Variant element;
    TSmartBuffer out;
    if (!element.Parse(err, in) || !element.Encode(err, out))
        return {};
    return out;
}

// The element encodes to its golden bytes, which the library's codec writes again unchanged; read back
// with a byte behind it, it takes exactly its own bytes and encodes the same; every cut asks for more.
void TestZrsCheckGolden(const S_TestZrsGolden& pCase)
{
    SCOPED_TRACE(pCase.Name);
    const TByteVector golden = Hex(pCase.Golden);
    EXPECT_EQ(TestZrs_Encode(pCase.Element), golden);
    EXPECT_EQ(TestZrsThroughLibrary(golden), golden);
    S_TestZrs read;
    std::size_t used = 0;
    TByteVector withNext = golden;
    withNext.push_back(0x31);
    ASSERT_EQ(TestZrs_Read(withNext, read, used), E_TestZrsRead::Element);
    EXPECT_EQ(used, golden.size());
    EXPECT_EQ(TestZrs_Encode(read), golden);
    for (std::size_t cut = 0; cut < golden.size(); ++cut)
        EXPECT_EQ(TestZrs_Read(TByteVector(golden.begin(), golden.begin() + static_cast<std::ptrdiff_t>(cut)), read,
                               used),
                  E_TestZrsRead::NeedMore)
            << cut;
}

} // namespace

// The relay peers' own ZRS codec against bytes written out by hand from the format: a tag, big-endian
// bodies, strings behind their length (UTF-16 in units), tagged structures as a count and numbered fields;
// the library's codec agrees.
TEST(TestRelayZrs, EncodesTheGoldenBytesAndReadsThemBack)
{
    const S_TestZrsGolden cases[] = {
        {"hello",
         TestZrs_Struct(TestZrsTag::Hello,
                        {{1, TestZrs_Int(TestZrsTag::UInt16, 7)},
                         {2, TestZrs_Int(TestZrsTag::UInt64, 0x0001000100010001ULL)},
                         {3, TestZrs_Int(TestZrsTag::Enum8, 4)},
                         {4, TestZrs_Bytes(TestZrsTag::VisibleString8, {'3', '5', '6'})},
                         {5, TestZrs_Utf16(L"")},
                         {6, TestZrs_Utf16(L"")}}),
         L"3006 01120007 02150001000100010001 031604 040A03333536 050E00000000 060E00000000"},
        {"goodbye with a result",
         TestZrs_Struct(TestZrsTag::GoodBye,
                        {{1, TestZrs_Struct(TestZrsTag::Result, {{1, TestZrs_Int(TestZrsTag::UInt16, 11)},
                                                                 {3, TestZrs_Utf16(L"Нет")}})}}),
         L"3301 01 3602 0112000B 030E00000003041D04350442"},
        {"acknowledgement with an answer",
         TestZrs_Struct(TestZrsTag::ZRMeterCmd, {{1, TestZrs_Int(TestZrsTag::Enum8, 3)},
                                                 {2, TestZrs_Int(TestZrsTag::SInt32, 0xFFFFFFFF)},
                                                 {5, TestZrs_Bytes(TestZrsTag::OctetString16, {0xAA, 0xBB})}}),
         L"4003 011603 0205FFFFFFFF 05070002AABB"},
        {"answer message",
         TestZrs_Struct(TestZrsTag::ZRMeterCmd, {{5, TestZrs_Bytes(TestZrsTag::OctetString32, {0x7E})}}),
         L"4001 0508000000017E"},
        {"ready", TestZrs_Struct(TestZrsTag::Ready), L"3100"},
    };
    for (const S_TestZrsGolden& c : cases)
        TestZrsCheckGolden(c);
    S_TestZrs read;
    std::size_t used = 0;
    EXPECT_EQ(TestZrs_Read({0xFF, 0xF7}, read, used), E_TestZrsRead::Broken);
}

// The element kinds of the update messages, written out by hand from the format: structures with a
// context number, arrays (count, then the one item tag, then bare item bodies), plain structures (each
// item with its tag), UTF-8 strings behind their length, flags, 64-bit signed numbers and nine-byte
// date-times. The library's codec agrees, and the units the update server emulator builds are the golden
// units of the protocol.
TEST(TestUpdateZrs, EncodesTheGoldenBytesReadsThemBackAndAgreesWithTheLibrary)
{
    const S_TestZrsGolden cases[] = {
        {"ready unit", TestUpd_Unit(TestUpdTag::Ready), L"1E007F02 0112 0002 0221 00"},
        {"goodbye unit, normal",
         TestUpd_Unit(TestUpdTag::GoodBye, {{1, TestZrs_Int(TestZrsTag::UInt8, 1)}}),
         L"1E007F02 0112 0004 0221 01 0111 01"},
        {"context 7E without a body", TestZrs_Context(0x7E, {{1, TestZrs_Int(TestZrsTag::UInt16, 14)}}),
         L"1E007E01 0112 000E"},
        {"array8 of bytes", TestZrs_Array(TestZrsTag::Array8, TestZrsTag::UInt8,
                                          {TestZrs_Int(TestZrsTag::UInt8, 1), TestZrs_Int(TestZrsTag::UInt8, 2)}),
         L"01 02 11 01 02"},
        {"array16 of structures",
         TestZrs_Array(TestZrsTag::Array16, TestZrsTag::TagStruct,
                       {TestZrs_Struct(TestZrsTag::TagStruct, {{1, TestZrs_Int(TestZrsTag::UInt16, 18)}}),
                        TestZrs_Struct(TestZrsTag::TagStruct)}),
         L"0B 0002 21 01 01 12 0012 00"},
        {"empty array32 of structures", TestZrs_Array(TestZrsTag::Array32, TestZrsTag::TagStruct),
         L"1F 00000000 21"},
        {"plain structure",
         TestZrs_PlainStruct({TestZrs_Int(TestZrsTag::UInt8, 5), TestZrs_Int(TestZrsTag::Bool, 1)}),
         L"02 02 11 05 03 01"},
        {"utf-8 short", TestZrs_Utf8(TestZrsTag::Utf8Short, "\xD0\xA9"), L"0C 0002 D0A9"},
        {"utf-8 long", TestZrs_Utf8(TestZrsTag::Utf8Long, "ab"), L"0D 00000002 6162"},
        {"date-time", TestZrs_DateTime(2024, 5, 6, 7, 8, 9, 10), L"19 07E8 05 06 07 08 09 0A 03"},
        {"date-time before the era", TestZrs_DateTime(-1, 1, 1, 0, 0, 0, 0, 255), L"19 FFFF 01 01 00 00 00 00 FF"},
        {"sint64 minus one", TestZrs_Int(TestZrsTag::SInt64, ~0ULL), L"14 FFFFFFFFFFFFFFFF"},
        {"flag unset", TestZrs_Int(TestZrsTag::Bool, 255), L"03 FF"},
    };
    for (const S_TestZrsGolden& c : cases)
        TestZrsCheckGolden(c);
}

TEST(TestUpdateZrs, AKindItDoesNotKnowOrNestingTooDeepIsBroken)
{
    TByteVector deep;
    for (int i = 0; i < 13; ++i)
        deep.insert(deep.end(), {0x02, 0x01});
    const struct {
        const char* Name;
        TByteVector Bytes;
    } cases[] = {
        {"array of an unknown item kind", Hex(L"01 01 FF 00")},
        {"plain structure holding an unknown kind", Hex(L"02 01 FF")},
        {"context structure holding an unknown kind", Hex(L"1E 007F 01 01 FF")},
        {"plain structures nested too deep", deep},
    };
    for (const auto& c : cases) {
        S_TestZrs read;
        std::size_t used = 0;
        EXPECT_EQ(TestZrs_Read(c.Bytes, read, used), E_TestZrsRead::Broken) << c.Name;
    }
}

// The catalogue the update server emulator hands out, built with the peers' codec, is what the
// library's catalogue encodes: the same packages give the same bytes.
TEST(TestUpdateZrs, TheEmulatorsCatalogueHasTheLibrarysLayout)
{
    const S_TestZrs saved = TestZrs_DateTime(2024, 5, 6, 7, 8, 9, 10);
    const S_TestZrs catalogue =
        TestUpd_Catalogue(saved, {{18, 1, 3, L"Иванов", true, {{7, L"bin", L"a.exe", 10, 1700000000, false}}},
                                  {2, 254, 0, L"", false, {}}});
    const TByteVector bytes = TestZrs_Encode(catalogue);
    EXPECT_EQ(TestZrsThroughLibrary(bytes), bytes);
    S_TestZrs read;
    std::size_t used = 0;
    ASSERT_EQ(TestZrs_Read(bytes, read, used), E_TestZrsRead::Element);
    const S_TestZrs& wares = read.Fields.at(2);
    ASSERT_EQ(wares.Items.size(), 2u);
    EXPECT_EQ(wares.Items[0].NumberOf(1, 0), 2u);
    EXPECT_EQ(wares.Items[1].NumberOf(1, 0), 18u);
    const S_TestZrs& file = wares.Items[1].Fields.at(2).Items.at(0).Fields.at(10).Items.at(0);
    EXPECT_EQ(TestZrs_Utf16Text(file.Fields.at(3)), L"/srv/ware/bin/a.exe");
    EXPECT_EQ(TestZrs_Encode(file.Fields.at(7)), Hex(L"19 07E7 0B 0E 16 0D 14 00 03")); // 2023-11-14 22:13:20
}
