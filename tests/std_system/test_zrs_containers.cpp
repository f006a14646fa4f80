/*
 * Checks the ZRS containers with GoogleTest. A table of malformed wire inputs must each fail with
 * a set error code, leave no partial tree and leave the read index at zero. Other tests cover 64
 * levels of nesting, merging and all-or-nothing parsing of tagged structures and arrays, count
 * limits, the tag factory and typed field accessors. Each case turns a hex string into a buffer
 * with Bytes and decodes it through ZRS_Variant or a concrete element. It then compares the return
 * value, error code, context code and message text.
 */
#include "test_zrs_util.h"

using namespace Korvel::System;
using namespace ZrsTest;

namespace {

// ---------------- one table of decode failures, hostile input included ----------------

struct S_Decode {
    const char* Name;
    std::string Hex;
    E_ErrorCode Code;
    // For truncated input the context code is a count of bytes still needed; "Empty" expects 1
    // because not even the tag byte is there.
    int Ctx; // CtxCode of the last item; -1 = not checked
    std::wstring MesMain;  // empty = not checked
    // Details is compared only inside the MesMain branch, so a case with text in MesMain and an
    // empty Details requires empty details.
    std::wstring Details;  // checked when MesMain is given
};

// NoData cases cut the input at different points, and Parse cases carry tags or counts that cannot
// be decoded. The two nesting cases build 65 levels with the shared helpers, one past the 64 that
// SixtyFourLevelsParse accepts.
std::vector<S_Decode> DecodeCases()
{
    return {
        {"Empty", "", C_ERC_NoData, 1, L"", L""},
        {"UInt32Short", "06 00 00", C_ERC_NoData, 2, L"", L""},
        {"BoolNoBody", "03", C_ERC_NoData, 1, L"", L""},
        {"HeaderWrongSize", "1D 01 00 00", C_ERC_NoData, 10, L"ZRS_Header::VM_Parse", L""},
        {"DateTimeWrongSize", "19 07 E8 03", C_ERC_NoData, 6, L"", L""},
        {"UuidWrongSize", "1C 00", C_ERC_NoData, 15, L"", L""},
        {"Num18WrongSize", "22 02 00", C_ERC_NoData, 7, L"", L""},
        {"BitsPastEnd", "04 09 FF", C_ERC_NoData, 1, L"", L""},
        {"Utf16CountPastEnd", "0E 00 00 00 03 00 41 00 42", C_ERC_NoData, 2, L"", L""},
        {"Octets8LengthPastEnd", "09 05 01 02", C_ERC_NoData, 3, L"", L""},
        {"Octets32LengthPastEnd", "08 00 00 01 00 01 02", C_ERC_NoData, 254, L"", L""},
        {"Octets32LengthBeyondAnyBuffer", "08 FF FF FF F0 01 02 03", C_ERC_Parse, -1, L"", L""},
        {"Array16CountOverBytesLeft", "0B FF FF 21", C_ERC_NoData, 65535, L"ZRS_ArrayBase::VM_Parse", L""},
        {"Array32CountBeyondAnyBuffer", "1F FF FF FF FF 1C 00", C_ERC_Parse, -1, L"", L""},
        {"ArrayOfUnknownKind", "01 02 28 00 00", C_ERC_Parse, -1, L"Не смог создать элемент массива", L"Tag=40"},
        {"StructureCut", "02 03 11 05", C_ERC_NoData, -1, L"", L""},
        {"StructureUnknownItem", "02 02 11 05 28 00", C_ERC_Parse, -1, L"Не смог создать элемент структуры",
         L"ItemIndex = 1, Tag=40"},
        {"SequenceCountOverBytesLeft", "13 7F FF FF FF 11", C_ERC_Parse, -1, L"", L""},
        {"TagStructCountOverBytesLeft", "21 FF 01", C_ERC_NoData, 764, L"", L""},
        {"TagStructUnknownField", "21 01 04 28 00", C_ERC_Parse, -1, L"ZRS_TagStructBase::VM_Parse", L""},
        {"ContextCut", "1E 00", C_ERC_NoData, 1, L"", L""},
        {"UnknownRoot", "28 00", C_ERC_Parse, -1, L"Неизвестный тэг типа данных ZRS: 40", L""},
        {"ReservedRoot", "20", C_ERC_Parse, -1, L"Неизвестный тэг типа данных ZRS: 32", L""},
        {"NestingPastCap", NestedTagStructs(65), C_ERC_Parse, -1, L"ZRS_TagStructBase::VM_Parse",
         L"Вложенность больше 64"},
        {"NestingPastCapInArrays", NestedArrays(65), C_ERC_Parse, -1, L"ZRS_ArrayBase::VM_Parse",
         L"Вложенность больше 64"},
    };
}

// Lets GoogleTest print a failing case by its name instead of dumping the struct's bytes.
void PrintTo(const S_Decode& pCase, std::ostream* pOut) { *pOut << pCase.Name; }

class ZrsDecode : public ::testing::TestWithParam<S_Decode> {};

// Besides the error, every failure must leave the variant empty and the buffer index at 0, so a
// caller can wait for more bytes and parse again from the same place.
TEST_P(ZrsDecode, FailsCleanly)
{
    const S_Decode& c = GetParam();
    TError err;
    TSmartBuffer wire = Bytes(c.Hex);
    ZRS_Variant v;
    ASSERT_FALSE(v.Parse(err, wire));
    EXPECT_EQ(err.GetLastCode(), c.Code);
    if (c.Ctx >= 0) {
        EXPECT_EQ(err.GetLastCtxCode(), c.Ctx);
    }
    if (!c.MesMain.empty()) {
        EXPECT_EQ(err.GetLastItem()->MesMain, c.MesMain);
        EXPECT_EQ(err.GetLastItem()->MesDetails, c.Details);
    }
    EXPECT_EQ(v.GetCurTag(), C_ZRSTAG_NULL); // no partial tree
    EXPECT_EQ(wire.GetIndex(), 0u);
}

// The generator turns each Name into the test's suffix, so every Name must be unique and usable as
// a test name.
INSTANTIATE_TEST_SUITE_P(All, ZrsDecode, ::testing::ValuesIn(DecodeCases()),
                         [](const ::testing::TestParamInfo<S_Decode>& pInfo) { return std::string(pInfo.param.Name); });

// NestedTagStructs(64) gives 63 groups "21 01 01" and a closing "21 00"; each level counts as one
// element, so both 64-deep trees report a total count of 64.
TEST(ZrsDecodeDepth, SixtyFourLevelsParse)
{
    TError err;
    // err is shared by both inputs and never cleared; only the return of Parse and the count are
    // checked.
    for (const std::string& hex : {NestedTagStructs(64), NestedArrays(64)}) {
        TSmartBuffer wire = Bytes(hex);
        ZRS_Variant v;
        EXPECT_TRUE(v.Parse(err, wire));
        EXPECT_EQ(v.GetTotalCount(), 64u);
    }
}

// ---------------- merge, last duplicate wins, all-or-nothing ----------------

TEST(ZrsTagStruct, ParseMergesAndTheLastDuplicateWins)
{
    // Field 9 exists before the parse, and this parse merges into t instead of replacing it.
    ZRS_TagStruct8 t;
    t.SetFieldAs_UInt8(9, 99);
    TError err;
    TSmartBuffer wire = Bytes("02 04 11 01 04 11 02");
    ASSERT_TRUE(t.Parse(err, wire, false));
    // Field 4 arrives twice on the wire; the later value 2 replaces the earlier one, so only
    // fields 4 and 9 remain.
    EXPECT_EQ(t.GetCount(), 2u);
    EXPECT_EQ(t.GetFieldValue_UInt8_Def(4, 0), 2);
    EXPECT_EQ(t.GetFieldValue_UInt8_Def(9, 0), 99);
}

TEST(ZrsTagStruct, FailedParseLeavesTheStructureAsItWas)
{
    ZRS_TagStruct8 t;
    t.SetFieldAs_UInt8(9, 99);
    TError err;
    TSmartBuffer wire = Bytes("02 01 11 07 02 12 01"); // the second field is cut
    // The parse fails with NoData and t keeps only field 9; field 1, whose bytes were complete, is
    // not kept either.
    EXPECT_FALSE(t.Parse(err, wire, false));
    EXPECT_TRUE(err.IsNoData());
    EXPECT_EQ(t.GetCount(), 1u);
    EXPECT_EQ(t.GetItemOnFieldTag(1), nullptr);
}

TEST(ZrsArray, ParseAppendsAndAssignReplaces)
{
    ZRS_Array8 a;
    a.ItemsTag = C_ZRSTAG_UInt8;
    a.AddNewItem();
    TError err;
    TSmartBuffer wire = Bytes("02 11 01 02");
    // a already holds one default item, so parsing two more gives 3.
    ASSERT_TRUE(a.Parse(err, wire, false));
    EXPECT_EQ(a.GetCount(), 3u);

    ZRS_Array8 copy;
    copy.ItemsTag = C_ZRSTAG_UInt8;
    copy.AddNewItem();
    // Assign drops the item copy already held, so its encoding equals a's exactly.
    ASSERT_TRUE(copy.Assign(err, a));
    EXPECT_EQ(EncodeHex(copy), EncodeHex(a));
}

// A parse given limits refuses an array longer than its limit, and a tree of more elements than its limit,
// at the count that says so, before the bytes are there and before an element is made; within them it parses.
TEST(ZrsParseLimits, ACountPastALimitIsRefusedBeforeItsElements)
{
    struct S_Case {
        const char* Name;
        std::string Hex;
        // Judging by the cases, the first limit bounds the length of one array and the second
        // bounds the number of elements in the whole tree.
        S_ZRS_ParseLimits Limits;
        E_ErrorCode Code;
        std::wstring Text;
    };
    const S_Case cases[] = {
        {"an array of 5 past 4, its bytes not there", "21 01 01 1F 00 00 00 05 11", {4, 100}, C_ERC_MaxQuantExc,
         L"Массив длиннее допустимого (элементов 5, допустимо не более 4)"},
        {"an array of 4", "21 01 01 1F 00 00 00 04 11 01 02 03 04", {4, 100}, C_ERC_NoError, L""},
        {"2 fields and 4 elements past 5", "21 02 01 1F 00 00 00 04 11 01 02 03 04 02 03 01", {4, 5},
         C_ERC_MaxQuantExc, L"Слишком много элементов в данных ZRS (элементов не менее 6, допустимо не более 5)"},
        {"a structure of 3 past 2", "02 03 11 01 11 02 11 03", {100, 2}, C_ERC_MaxQuantExc,
         L"Слишком много элементов в данных ZRS (элементов не менее 3, допустимо не более 2)"},
    };
    for (const S_Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TSmartBuffer wire = Bytes(c.Hex);
        // The tag byte is read here to choose the class, so Parse receives the buffer positioned
        // just after it.
        ZRS_BasePtr element = ZRS_CreateInstance(static_cast<E_ZRSTags>(wire.Get_Byte()));
        ASSERT_TRUE(element);
        TError err;
        // Success is expected exactly when the code is C_ERC_NoError; for a refusal, GetFrStr must
        // match the whole message, counts included.
        EXPECT_EQ(element->Parse(err, wire, false, c.Limits), c.Code == C_ERC_NoError);
        EXPECT_EQ(err.GetLastCode(), c.Code);
        EXPECT_EQ(err.GetFrStr(), c.Text);
    }
}

// ---------------- factory ----------------

TEST(ZrsFactory, GivesMessagesForTheirRangeAndNothingOutsideTheTable)
{
    // These tags, reserved 32 among them, must produce no element.
    for (const unsigned tag : {0u, 32u, 35u, 47u, 96u, 255u})
        EXPECT_EQ(ZRS_CreateInstance(static_cast<E_ZRSTags>(tag)), nullptr) << tag;
    // Sampled tags from 48 to 95 build a ZRS_TagStruct8 that keeps the requested tag instead of
    // the plain one.
    for (const unsigned tag : {48u, 60u, 95u}) {
        ZRS_BasePtr e = ZRS_CreateInstance(static_cast<E_ZRSTags>(tag));
        ASSERT_NE(dynamic_cast<ZRS_TagStruct8*>(e.get()), nullptr) << tag;
        EXPECT_EQ(e->GetTag(), tag);
    }
    // Every tag from 1 to 34, except the reserved 32, must build an element that reports the same
    // tag.
    for (unsigned tag = 1; tag <= 34; ++tag) {
        if (tag == 32) continue;
        ZRS_BasePtr e = ZRS_CreateInstance(static_cast<E_ZRSTags>(tag));
        ASSERT_NE(e, nullptr) << tag;
        EXPECT_EQ(e->GetTag(), tag);
    }
}

// ---------------- typed field accessors ----------------

TEST(ZrsTagStruct, TypedFieldsRoundTripThroughTheWire)
{
    ZRS_TagStruct8 t;
    const unsigned char os[] = {1, 2, 3};
    // 999 ms goes on the wire in hundredths, so it comes back as 990.
    TDateTime when(2024, 3, 5, 12, 30, 15, 999);
    ASSERT_TRUE(t.SetFieldAs_Bool(0, true));
    ASSERT_TRUE(t.SetFieldAs_UInt8(1, 0xAB));
    ASSERT_TRUE(t.SetFieldAs_UInt16(2, 0xABCD));
    ASSERT_TRUE(t.SetFieldAs_UInt32(3, 0xDEADBEEF));
    ASSERT_TRUE(t.SetFieldAs_UInt64(4, 0x0123456789ABCDEFULL));
    ASSERT_TRUE(t.SetFieldAs_SInt8(5, -5));
    ASSERT_TRUE(t.SetFieldAs_SInt16(6, -300));
    ASSERT_TRUE(t.SetFieldAs_SInt32(7, -70000));
    ASSERT_TRUE(t.SetFieldAs_SInt64(8, -5000000000LL));
    ASSERT_TRUE(t.SetFieldAs_Utf16(9, L"Привет"));
    ASSERT_TRUE(t.SetFieldAs_VisibleString8(10, "abc"));
    ASSERT_TRUE(t.SetFieldAs_DateTime(11, when));
    ASSERT_TRUE(t.SetFieldAs_OctetString8(12, os, 3));
    ASSERT_TRUE(t.SetFieldAs_OctetString16(13, os, 2));
    // A null pointer with length 0 stores an empty string, but a null pointer with length 1 is
    // refused and no field 15 is added.
    ASSERT_TRUE(t.SetFieldAs_OctetString32(14, nullptr, 0));
    EXPECT_FALSE(t.SetFieldAs_OctetString8(15, nullptr, 1));
    EXPECT_EQ(t.GetItemOnFieldTag(15), nullptr);

    TError err;
    TSmartBuffer wire;
    // Encode with true writes the leading tag, which ZRS_Variant needs to choose the class when
    // parsing back.
    ASSERT_TRUE(t.Encode(err, wire, true));
    ZRS_Variant v;
    ASSERT_TRUE(v.Parse(err, wire));
    ZRS_TagStruct8* r = v.TagStruct8(false);
    ASSERT_NE(r, nullptr);

    EXPECT_TRUE(r->GetFieldValue_Bool_Def(0, false));
    EXPECT_EQ(r->GetFieldValue_UInt8_Def(1, 0), 0xAB);
    EXPECT_EQ(r->GetFieldValue_UInt16_Def(2, 0), 0xABCD);
    EXPECT_EQ(r->GetFieldValue_UInt32_Def(3, 0), 0xDEADBEEFu);
    EXPECT_EQ(r->GetFieldValue_UInt64_Def(4, 0), 0x0123456789ABCDEFULL);
    EXPECT_EQ(r->GetFieldValue_SInt8_Def(5, 0), -5);
    EXPECT_EQ(r->GetFieldValue_SInt16_Def(6, 0), -300);
    EXPECT_EQ(r->GetFieldValue_SInt32_Def(7, 0), -70000);
    EXPECT_EQ(r->GetFieldValue_SInt64_Def(8, 0), -5000000000LL);
    EXPECT_EQ(r->GetFieldValue_Utf16_Def(9, L""), L"Привет");
    std::string text;
    EXPECT_TRUE(r->GetFieldValue_VisibleString8(10, text));
    EXPECT_EQ(text, "abc");
    TDateTime back = r->GetFieldValue_DateTime_Def(11, TDateTime());
    EXPECT_EQ(back.Year, 2024);
    EXPECT_EQ(back.Seconds, 15);
    EXPECT_EQ(back.mSeconds, 990); // hundredths on the wire
    TByteVector bytes;
    EXPECT_TRUE(r->GetFieldValue_OctetString8(12, bytes));
    EXPECT_EQ(bytes, TByteVector({1, 2, 3}));
    EXPECT_TRUE(r->GetFieldValue_OctetString16(13, bytes));
    EXPECT_EQ(bytes, TByteVector({1, 2}));
    TByteVector moved = {7};
    // Field 14 was empty; afterwards the field holds {7} and the vector is empty.
    EXPECT_TRUE(r->MoveFieldValue_OctetString32(14, moved));
    EXPECT_TRUE(moved.empty());
    EXPECT_TRUE(r->GetFieldValue_OctetString32(14, bytes));
    EXPECT_EQ(bytes, TByteVector({7}));
}

TEST(ZrsTagStruct, AccessorsDemandTheExactKind)
{
    ZRS_TagStruct8 t;
    t.SetFieldAs_UInt16(1, 5);
    unsigned u32 = 0;
    // An accessor of another width fails, the _Def form falls back to its default, and a setter of
    // another width leaves the value 5 as it was.
    EXPECT_FALSE(t.GetFieldValue_UInt32(1, u32));
    EXPECT_EQ(t.GetFieldValue_UInt32_Def(1, 42), 42u);
    EXPECT_FALSE(t.SetFieldAs_UInt32(1, 6));
    EXPECT_EQ(t.GetFieldValue_UInt16_Def(1, 0), 5);
    // AddNewItem with a different kind replaces the field with a fresh UInt32. The unknown tag 40
    // then returns null and leaves field 1 absent.
    ASSERT_NE(t.AddNewItem(1, C_ZRSTAG_UInt32), nullptr);
    EXPECT_TRUE(t.CheckFieldType(1, C_ZRSTAG_UInt32));
    EXPECT_EQ(t.AddNewItem(1, static_cast<E_ZRSTags>(40)), nullptr);
    EXPECT_EQ(t.GetItemOnFieldTag(1), nullptr);

    ZRS_ArrayBase* a = t.AddFieldAs_Array16(5, C_ZRSTAG_TaggedStructure8);
    ASSERT_NE(a, nullptr);
    // A second request for Array16 on field 5 returns the same array and keeps its original item
    // tag; a request for Array8 on that field returns null.
    EXPECT_EQ(t.AddFieldAs_Array16(5, C_ZRSTAG_UInt8), a);
    EXPECT_EQ(a->ItemsTag, C_ZRSTAG_TaggedStructure8);
    EXPECT_EQ(t.AddFieldAs_Array8(5, C_ZRSTAG_UInt8), nullptr);
    EXPECT_EQ(t.GetFieldAs_Array16(5), a);
    EXPECT_EQ(t.GetFieldAs_Array8(5), nullptr);
    a->AddNewItem();
    // The new item follows ItemsTag, so it reads as a TagStruct8; index 1 is past the end.
    EXPECT_NE(a->GetItemAs_TagStruct8(0), nullptr);
    EXPECT_EQ(a->GetItemAs_TagStruct8(1), nullptr);
}

TEST(ZrsTagStruct, DateTimeHundredthsMapping)
{
    ZRS_TagStruct8 t;
    TDateTime when(2024, 1, 2, 3, 4, 5, 999);
    ASSERT_TRUE(t.SetFieldAs_DateTime(1, when));
    auto* dt = dynamic_cast<ZRS_DateTime*>(t.GetItemOnFieldTag(1));
    ASSERT_NE(dt, nullptr);
    // 999 ms becomes 99 hundredths by integer division by 10.
    EXPECT_EQ(dt->dmSec, 99);
    EXPECT_EQ(dt->UTC, 3);
    // 120 hundredths would be 1200 ms; the getter caps the result at 999 and leaves fields it does
    // not set, such as DayOfWeek, untouched.
    dt->dmSec = 120;
    TDateTime back;
    back.DayOfWeek = 4;
    ASSERT_TRUE(t.GetFieldValue_DateTime(1, back));
    EXPECT_EQ(back.mSeconds, 999);
    EXPECT_EQ(back.DayOfWeek, 4);
}

} // namespace
