#include <gtest/gtest.h>

#include <string>

#include "test_zrs.h"
#include "transport/trpr_test_util.h"

using namespace Korvel::System;
using namespace Korvel::Test;

namespace {

} // namespace

// The relay peers' own ZRS codec against bytes written out by hand from the format: a tag, big-endian
// bodies, strings behind their length (UTF-16 in units), tagged structures as a count and numbered fields.
TEST(TestRelayZrs, EncodesTheGoldenBytesAndReadsThemBack)
{
    struct S_Case {
        const char* Name;
        S_TestZrs Element;
        const wchar_t* Golden;
    };
    const S_Case cases[] = {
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
    for (const S_Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const TByteVector golden = Hex(c.Golden);
        EXPECT_EQ(TestZrs_Encode(c.Element), golden);
        S_TestZrs read;
        std::size_t used = 0;
        TByteVector withNext = golden;
        withNext.push_back(0x31);
        ASSERT_EQ(TestZrs_Read(withNext, read, used), E_TestZrsRead::Element);
        EXPECT_EQ(used, golden.size());
        EXPECT_EQ(TestZrs_Encode(read), golden);
        for (std::size_t cut = 0; cut < golden.size(); ++cut)
            EXPECT_EQ(TestZrs_Read(TByteVector(golden.begin(), golden.begin() + static_cast<std::ptrdiff_t>(cut)),
                                   read, used),
                      E_TestZrsRead::NeedMore)
                << cut;
    }
    S_TestZrs read;
    std::size_t used = 0;
    EXPECT_EQ(TestZrs_Read({0xFF, 0xF7}, read, used), E_TestZrsRead::Broken);
}
