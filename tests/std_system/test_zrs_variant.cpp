/*
 * Tests ZRS_Variant as the holder of one parsed or assigned element. The tests cover which typed
 * views exist after Parse, that Parse reads one element and leaves the rest, and that a cut stream
 * reports NoData and parses once completed. Others cover saving to and loading from files,
 * counting the tree, and the free ZRS_ helpers that read and write fields with conversion.
 * NestedSample builds a multi-level tree that several tests use both as encoder input and as the
 * expected result. Each test makes its own variant and TError, and the file tests work in an
 * S_TempDir that is removed afterwards.
 */
#include <fstream>

#include "test_zrs_util.h"

using namespace Korvel::System;
using namespace ZrsTest;

namespace {

// A root tagged structure with a number, a text and an array of two tagged structures that
// each hold a nested array of dates.
std::unique_ptr<ZRS_TagStruct8> NestedSample()
{
    auto root = std::make_unique<ZRS_TagStruct8>();
    root->SetFieldAs_UInt8(1, 7);
    root->SetFieldAs_Utf16(2, L"Счётчик №1");
    ZRS_ArrayBase* list = root->AddFieldAs_Array16(3, C_ZRSTAG_TaggedStructure8);
    for (unsigned i = 0; i < 2; ++i) {
        // Each of the two items gets a UInt32, an Array8 holding one default Date, and a two-byte
        // octet string.
        auto* item = dynamic_cast<ZRS_TagStruct8*>(list->AddNewItem());
        item->SetFieldAs_UInt32(1, 1000 + i);
        ZRS_ArrayBase* dates = item->AddFieldAs_Array8(2, C_ZRSTAG_Date);
        dates->AddNewItem();
        item->SetFieldAs_OctetString32(3, "\x01\x02", 2);
    }
    return root;
}

TEST(ZrsVariant, ParseGivesTheViewsOfTheHeldKind)
{
    TError err;
    ZRS_Variant v;

    TSmartBuffer plain = Bytes("21 00");
    ASSERT_TRUE(v.Parse(err, plain));
    // After a plain structure both forms of TagStruct8 return it; after a message kind only the
    // true form does.
    EXPECT_NE(v.TagStruct8(false), nullptr);
    EXPECT_NE(v.TagStruct8(true), nullptr);
    EXPECT_EQ(v.Hello(), nullptr);

    TSmartBuffer hello = Bytes("30 00");
    ASSERT_TRUE(v.Parse(err, hello));
    EXPECT_NE(v.Hello(), nullptr);
    EXPECT_NE(v.TagStruct8(true), nullptr);
    EXPECT_EQ(v.TagStruct8(false), nullptr);
    EXPECT_EQ(v.GetFrStr_TypeName(), L"Hello");
    EXPECT_EQ(v.GetFrStr_Value(), L"Struct Korvel Hello [0]");

    TSmartBuffer unnamed = Bytes("3C 00");
    ASSERT_TRUE(v.Parse(err, unnamed));
    // A message tag without a name is reported as "Tag# " followed by its number.
    EXPECT_EQ(v.GetFrStr_TypeName(), L"Tag# 60");
    EXPECT_EQ(v.GetTotalCount(), 0u);

    TSmartBuffer context = Bytes("1E 00 7F 00");
    ASSERT_TRUE(v.Parse(err, context));
    ASSERT_NE(v.StructureContext(), nullptr);
    EXPECT_EQ(v.StructureContext()->Context, 0x7F);
    EXPECT_EQ(v.ArrayBase(), nullptr);

    // DropCur leaves the variant empty, so Encode then fails with a message and writes nothing to
    // out.
    v.DropCur();
    EXPECT_EQ(v.GetFrStr_TypeName(), L"NULL");
    EXPECT_EQ(v.GetFrStr_Value(), L"");
    TSmartBuffer out;
    EXPECT_FALSE(v.Encode(err, out));
    EXPECT_EQ(err.GetLastItem()->MesMain, L"Нет данных для кодирования");
    EXPECT_TRUE(out.empty());
}

TEST(ZrsVariant, ParseLeavesTrailingBytesUnread)
{
    TError err;
    TSmartBuffer wire = Bytes("11 05 11 06");
    ZRS_Variant v;
    ASSERT_TRUE(v.Parse(err, wire));
    // Parse stops after one element, here two bytes. The second call continues from there, and the
    // same variant then holds the second value.
    EXPECT_EQ(wire.GetIndex(), 2u);
    ASSERT_TRUE(v.Parse(err, wire));
    EXPECT_EQ(v.GetFrStr_Value(), L"6");
}

// ---------------- the stream re-parse contract ----------------

TEST(ZrsStream, CutMessageWaitsThenParsesWhenCompleted)
{
    TError err;
    TSmartBuffer stream = Bytes("21 02 01 11");
    ZRS_Variant v;
    EXPECT_FALSE(v.Parse(err, stream));
    EXPECT_TRUE(err.IsNoData());

    // The missing bytes are appended and the index rewound, and err is cleared, before parsing
    // again from the start.
    stream.Put_Buffer(Bytes("07 02 12 01 02"));
    stream.SetIndex(0);
    err.Clear();
    ASSERT_TRUE(v.Parse(err, stream));
    ASSERT_NE(v.TagStruct8(false), nullptr);
    EXPECT_EQ(v.TagStruct8(false)->GetFieldValue_UInt16_Def(2, 0), 0x0102);
}

TEST(ZrsStream, EveryCutReportsNoDataWithAnHonestMissingCount)
{
    TError err;
    TSmartBuffer full;
    ASSERT_TRUE(NestedSample()->Encode(err, full, true));
    const std::string fullHex = Hex(full);

    // Tries every prefix shorter than the full encoding, the empty one included.
    for (unsigned cut = 0; cut < full.size(); ++cut) {
        SCOPED_TRACE(cut);
        TSmartBuffer stream;
        stream.Put_Buffer(full.data(), cut, false);
        ZRS_Variant v;
        TError cutErr;
        ASSERT_FALSE(v.Parse(cutErr, stream));
        ASSERT_TRUE(cutErr.IsNoData());
        // Never more than is really missing, so a reader that waits for it never waits forever.
        EXPECT_GE(cutErr.GetLastCtxCode(), 1);
        EXPECT_LE(cutErr.GetLastCtxCode(), static_cast<int>(full.size() - cut));
        EXPECT_EQ(v.GetCurTag(), C_ZRSTAG_NULL);

        // After the rest is appended and the index rewound, the parse must succeed and re-encoding
        // must reproduce fullHex byte for byte.
        stream.Put_Buffer(full.data() + cut, static_cast<unsigned>(full.size() - cut), false);
        stream.SetIndex(0);
        ASSERT_TRUE(v.Parse(cutErr, stream));
        TSmartBuffer again;
        ASSERT_TRUE(v.Encode(cutErr, again));
        EXPECT_EQ(Hex(again), fullHex);
    }
}

// ---------------- files ----------------

TEST(ZrsFile, SaveAndLoadANestedTree)
{
    S_TempDir dir;
    TError err;
    ZRS_Variant saved;
    // Assign gives the variant its own tree, so it is still used after the temporary from
    // NestedSample is gone.
    ASSERT_TRUE(saved.Assign(err, *NestedSample()));
    const std::wstring name = dir.File("sample.imc");
    ASSERT_TRUE(saved.SaveToFile(err, name));

    ZRS_Variant loaded;
    ASSERT_TRUE(loaded.LoadFromFile(err, name));
    TSmartBuffer a;
    TSmartBuffer b;
    ASSERT_TRUE(saved.Encode(err, a));
    ASSERT_TRUE(loaded.Encode(err, b));
    // Both encodings must match byte for byte, the non-ASCII text must survive, and the total
    // counts must agree.
    EXPECT_EQ(Hex(a), Hex(b));
    EXPECT_EQ(loaded.TagStruct8(false)->GetFieldValue_Utf16_Def(2, L""), L"Счётчик №1");
    EXPECT_EQ(loaded.GetTotalCount(), saved.GetTotalCount());
}

TEST(ZrsFile, LoadCases)
{
    S_TempDir dir;
    struct S_Case {
        const char* Name;
        std::string Hex;
        bool Ok;
        E_ErrorCode Code;
        const wchar_t* Tag; // type name of the loaded element
    };
    // Cases cover an empty file, bytes trailing the first element, an unknown tag, and a truncated
    // element.
    const S_Case cases[] = {
        {"empty", "", true, C_ERC_NoError, L"NULL"},
        {"trailing", "21 00 FF FF", true, C_ERC_NoError, L"TagStruct8"},
        {"unknowntag", "00 01", false, C_ERC_InvalidData, L"NULL"},
        {"truncated", "21 01 01 11", false, C_ERC_NoData, L"NULL"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::wstring name = dir.File(c.Name);
        const TSmartBuffer bytes = Bytes(c.Hex);
        std::ofstream(std::filesystem::path(name), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        TError err;
        ZRS_Variant v;
        // The variant holds a TagStruct8 before each load, so "empty" ending as NULL shows that a
        // load replaces what was held. In a file, an unknown tag gives C_ERC_InvalidData instead
        // of the C_ERC_Parse code Parse reports.
        v.SetTag_TagStruct8();
        EXPECT_EQ(v.LoadFromFile(err, name), c.Ok);
        EXPECT_EQ(v.GetFrStr_TypeName(), c.Tag);
        if (!c.Ok) {
            EXPECT_EQ(err.GetLastCode(), c.Code);
        }
    }

    TError err;
    ZRS_Variant v;
    const std::wstring bad = dir.File("unknowntag");
    EXPECT_FALSE(v.LoadFromFile(err, bad));
    // A failed load names the file in MesDetails; a missing file also makes LoadFromFile return
    // false.
    EXPECT_EQ(err.GetLastItem()->MesMain, L"Неправильный формат файла");
    EXPECT_EQ(err.GetLastItem()->MesDetails, bad);
    EXPECT_FALSE(v.LoadFromFile(err, dir.File("missing")));
}

// ---------------- counts and field helpers ----------------

TEST(ZrsHelpers, TotalCountWalksTheTree)
{
    ZRS_TagStruct8 root;
    root.SetFieldAs_UInt8(1, 1);
    ZRS_ArrayBase* list = root.AddFieldAs_Array16(2, C_ZRSTAG_TaggedStructure8);
    for (int i = 0; i < 2; ++i) dynamic_cast<ZRS_TagStruct8*>(list->AddNewItem())->SetFieldAs_Bool(1, true);
    ZRS_Variant v;
    TError err;
    ASSERT_TRUE(v.Assign(err, root));
    // 7 counts the root, its UInt8, the array, the two structures and their two Bool fields.
    EXPECT_EQ(v.GetTotalCount(), 7u);
    // A null element counts as 0.
    EXPECT_EQ(ZRS_GetItemsCount(nullptr), 0u);
}

TEST(ZrsHelpers, ReadersConvertBetweenKinds)
{
    ZRS_TagStruct8 t;
    auto* f = dynamic_cast<ZRS_Float64*>(t.AddNewItem(1, C_ZRSTAG_Float64));
    f->Value = -3.7;
    ZRS_SetFieldValue_SInt8(&t, 2, -1);
    t.SetFieldAs_Utf16(3, L"x");
    t.AddNewItem(4, C_ZRSTAG_Header);
    t.SetFieldAs_Bool(5, false);
    auto* huge = dynamic_cast<ZRS_Float64*>(t.AddNewItem(6, C_ZRSTAG_Float64));
    huge->Value = 1e300;
    ZRS_SetFieldValue_OS16(&t, 7, TByteVector{9, 8});

    // -3.7 reads as 3 unsigned and -3 signed.
    EXPECT_EQ(ZRS_GetFieldOnTag_AsUInt(&t, 1, 0), 3u);
    EXPECT_EQ(ZRS_GetFieldOnTag_AsSInt(&t, 1, 0), -3);
    // SInt8 -1 is widened with its sign, so it reads unsigned as 2^64-1.
    EXPECT_EQ(ZRS_GetFieldOnTag_AsUInt(&t, 2, 0), 18446744073709551615ULL);
    // A text field, a Header, the out-of-range 1e300 and a missing field or structure all give the
    // supplied default; a Bool reads as "FALSE".
    EXPECT_EQ(ZRS_GetFieldOnTag_AsUInt(&t, 3, 11), 11u);
    EXPECT_EQ(ZRS_GetFieldOnTag_AsSInt(&t, 3, -11), -11);
    EXPECT_EQ(ZRS_GetFieldOnTag_AsStr(&t, 4, L"def"), L"def");
    EXPECT_EQ(ZRS_GetFieldOnTag_AsStr(&t, 5, L"def"), L"FALSE");
    EXPECT_EQ(ZRS_GetFieldOnTag_AsUInt(&t, 6, 5), 5u);
    EXPECT_EQ(ZRS_GetFieldOnTag_AsUInt(&t, 99, 5), 5u);
    EXPECT_EQ(ZRS_GetFieldOnTag_AsUInt(nullptr, 1, 5), 5u);
    // With a specific tag, AsBase returns null when the kind differs; C_ZRSTAG_Unknown accepts any
    // kind.
    EXPECT_EQ(ZRS_GetFieldOnTag_AsBase(&t, 1, C_ZRSTAG_Float32), nullptr);
    EXPECT_NE(ZRS_GetFieldOnTag_AsBase(&t, 1, C_ZRSTAG_Unknown), nullptr);

    TSmartBuffer os = Bytes("AA");
    // AsOS appends to the buffer, so AA stays in front of 09 08; a Bool field is refused.
    EXPECT_TRUE(ZRS_GetFieldOnTag_AsOS(&t, 7, os));
    EXPECT_EQ(Hex(os), "AA 09 08");
    EXPECT_FALSE(ZRS_GetFieldOnTag_AsOS(&t, 5, os));
}

TEST(ZrsHelpers, SettersRefuseAnotherKindOrNoStructure)
{
    ZRS_TagStruct8 t;
    ASSERT_TRUE(ZRS_SetFieldValue_UInt8(&t, 1, 4));
    EXPECT_FALSE(ZRS_SetFieldValue_UInt16(&t, 1, 5));
    EXPECT_EQ(t.GetFieldValue_UInt8_Def(1, 0), 4);
    EXPECT_FALSE(ZRS_SetFieldValue_UInt16(nullptr, 1, 5));
    // Enum8 keeps only the low byte, so 0x1FF becomes 0xFF.
    EXPECT_TRUE(ZRS_SetFieldValue_Enum8(&t, 2, 0x1FF));
    EXPECT_EQ(ZRS_GetFieldOnTag_AsUInt(&t, 2, 0), 0xFFu);
    EXPECT_TRUE(ZRS_SetFieldValue_OS8(&t, 3, std::string("hi")));
    EXPECT_EQ(ZRS_GetFieldOnTag_AsStr(&t, 3, L""), L"Bytes[2]");
}

TEST(ZrsHelpers, AssignCopiesAndRefusesAKindWithoutClass)
{
    TError err;
    ZRS_Variant v;
    auto sample = NestedSample();
    ASSERT_TRUE(v.Assign(err, *sample));
    EXPECT_EQ(EncodeHex(*v.Cur), EncodeHex(*sample));

    // Assigning this element fails, and the variant ends NULL instead of keeping the earlier
    // sample.
    ZRS_TagStruct8 odd(static_cast<E_ZRSTags>(200));
    EXPECT_FALSE(v.Assign(err, odd));
    EXPECT_EQ(v.GetCurTag(), C_ZRSTAG_NULL);
}

} // namespace
