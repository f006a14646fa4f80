/*
 * Checks TVariant: the text and tag name it gives for each tag, copies that write owned values
 * into the target's own objects, element references that copies share but do not own, and SetTag,
 * which keeps the held object for the same tag and replaces it for another. Moving a variant
 * leaves the source NULL.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "zr_variant.h"

using namespace Korvel::System;

TEST(VariantText, ByTag)
{
    struct Row {
        std::function<void(TVariant&)> Fill;
        std::wstring Text;
        std::wstring Name;
    };
    // Each row fills a fresh variant and gives the text and tag name expected for it. Bytes that
    // are all printable show as text; otherwise they show as spaced hex.
    const std::vector<Row> rows = {
        {[](TVariant&) {}, L"<NULL>", L"NULL"},
        {[](TVariant& v) { v.SetTag(TVariant::Tag_Unknown); }, L"?", L"Unknown"},
        {[](TVariant& v) { v.Set_SInt(-5); }, L"-5", L"SINT"},
        // The plain tags share the eight value bytes: the unsigned reading of -5.
        {[](TVariant& v) { v.Set_SInt(-5); v.SetTag(TVariant::Tag_UInt); }, L"18446744073709551611", L"UINT"},
        {[](TVariant& v) { v.Set_Bool(true); }, L"Да", L"BOOL"},
        {[](TVariant& v) { v.Set_Bool(false); }, L"Нет", L"BOOL"},
        {[](TVariant& v) { v.Set_AStr("abc"); }, L"abc", L"AnsiString"},
        {[](TVariant& v) { v.Set_WStr(L"Счётчик"); }, L"Счётчик", L"UnicodeString"},
        {[](TVariant& v) { v.Set_Bytes({0x41, 0x42}); }, L"AB", L"Bytes (OctetString)"},
        {[](TVariant& v) { v.Set_Bytes({0x01, 0xFF}); }, L"01 FF", L"Bytes (OctetString)"},
        {[](TVariant& v) { v.Set_XDRBase(nullptr); }, L"<NULL>", L"XDR_BASE"},
        {[](TVariant& v) { v.SetTag(TVariant::Tag_XDRVariant); }, L"", L"XDR_VARIANT"},
    };
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        TVariant v;
        rows[i].Fill(v);
        EXPECT_EQ(v.GetFrStr(), rows[i].Text);
        EXPECT_EQ(v.GetFrStr_TagName(), rows[i].Name);
    }
}

TEST(VariantCopy, OwnedObjectsAreCopiedIntoTheTargetsOwn)
{
    TVariant source;
    source.Set_WStr(L"new");
    source.Details = L"d";
    TVariant target;
    target.Set_WStr(L"old");
    const UnicodeString* kept = target.Value.WStr;
    // Assignment writes into the string object the target already holds, so the pointer stays the
    // same.
    target = source;
    EXPECT_EQ(target.Value.WStr, kept);
    EXPECT_EQ(*target.Value.WStr, L"new");
    EXPECT_EQ(target.Details, L"d");
    *source.Value.WStr = L"changed";
    EXPECT_EQ(target.GetFrStr(), L"new");

    TVariant real;
    real.Set_Double(2.5, 3);
    TVariant realCopy(real);
    EXPECT_EQ(realCopy.GetFrStr(), real.GetFrStr());

    TXDR_Variant xdr;
    xdr.SetTag_SInt8()->SetValue(-7);
    TVariant holder;
    holder.Set_XDRVariant(xdr);
    TVariant holderCopy(holder);
    // The copy holds its own XDR variant, so it still reads -7 after the source is set to 1.
    holder.Value.XDRVariant->SInt8()->SetValue(1);
    EXPECT_EQ(holderCopy.GetFrStr(), L"-7");
}

TEST(VariantCopy, ReferenceToAnElementIsNotOwned)
{
    TXDR_UInt16 element;
    element.SetValue(300);
    TVariant first;
    first.Set_XDRBase(&element);
    {
        // A copy of a reference points at the same element. Destroying the copy leaves the element
        // and the first variant usable.
        TVariant second(first);
        EXPECT_EQ(second.Value.XDRBase, &element);
        EXPECT_EQ(second.GetFrStr(), L"300");
    }
    EXPECT_EQ(first.GetFrStr(), L"300");
}

TEST(VariantTag, SameTagKeepsTheObjectOtherTagReplacesIt)
{
    TVariant v;
    TDateTime when(2024, 3, 5);
    v.Set_DT(when);
    const TDateTime* held = v.Value.DT;
    // Setting the tag the variant already has keeps the held date object.
    v.SetTag(TVariant::Tag_DT);
    EXPECT_EQ(v.Value.DT, held);
    EXPECT_EQ(v.Value.DT->Year, 2024);

    // Another tag replaces the object with a fresh, empty one of the new kind.
    v.SetTag(TVariant::Tag_Bytes);
    ASSERT_NE(v.Value.Bytes, nullptr);
    EXPECT_TRUE(v.Value.Bytes->empty());

    TVariant moved(std::move(v));
    // A moved-from variant becomes NULL, and moving back restores the Bytes tag.
    EXPECT_EQ(v.GetTag(), TVariant::Tag_NULL);
    EXPECT_EQ(moved.GetTag(), TVariant::Tag_Bytes);
    v = std::move(moved);
    EXPECT_EQ(v.GetTag(), TVariant::Tag_Bytes);
    v.Set_NULL();
    EXPECT_EQ(v.GetFrStr(), L"<NULL>");
}
