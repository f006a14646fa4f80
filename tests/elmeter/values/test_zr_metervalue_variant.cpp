/*
 * Tests for T_MeterValue_Variant, a holder that owns one meter value whose kind follows a type
 * tag. Tags without a held kind report NULL. Set_FromXDR picks the kind from the A-XDR element's
 * tag and replaces the held value, leaving a bad value and an error code when conversion fails.
 * GetAsAny_Int and GetAsAny_DateTime read across kinds. Copies are deep: the source's Object goes
 * into the held value's SourceCosemObject, while the holder's own Object is not copied.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "values/zr_metervalue_variant.h"

using namespace Korvel::Elmeter;
using namespace Korvel::System;

namespace {

// 2024-03-15 10:30:00 as a 12-byte DLMS date-time.
const wchar_t* const C_DateTimeBytes = L"07E8030F050A1E00008000FF";

// Unlike a Get-Data-Result, this hex starts straight with the element's tag byte.
TXDR_Variant XDRFromHex(const std::wstring& pHex)
{
    TSmartBuffer buf;
    buf.SetFromHexString(pHex);
    TXDR_Variant xdr;
    TError err;
    EXPECT_TRUE(xdr.Parse(err, buf)) << std::string(pHex.begin(), pHex.end());
    return xdr;
}

// An element of a tag the element library cannot read (so no real data carries it), or one whose
// wire form cannot be written (so copying it throws).
class TStubElement final : public TXDR_Base {
public:
    // pEncodes decides whether VM_Encode succeeds. VM_Parse always fails, so the stub can enter a
    // variant only through Cur.
    TStubElement(E_XDRTag pTag, bool pEncodes) : TXDR_Base(pTag), pvEncodes(pEncodes) {}

protected:
    bool VM_Encode(TError& pErr, TSmartBuffer&) override
    {
        // A refused encode sets an error as well as returning false.
        if (!pvEncodes)
            pErr.Set_Encode(L"stub", L"");
        return pvEncodes;
    }
    bool VM_Parse(TError&, TSmartBuffer&) override { return false; }
    void VM_Clear() override {}
    UnicodeString VM_GetFrStr_Value() const override { return L"stub"; }

private:
    bool pvEncodes;
};

TXDR_Variant StubXDR(E_XDRTag pTag, bool pEncodes)
{
    TXDR_Variant xdr;
    // Set Cur directly, giving Set_FromXDR tags that no parsed bytes could produce.
    xdr.Cur = std::make_unique<TStubElement>(pTag, pEncodes);
    return xdr;
}

} // namespace

TEST(MvVariantTest, ConstructedKinds)
{
    struct S_Row {
        E_MeterValueTypeTag Tag;
        E_MeterValueTypeTag Reported;
        bool Held;
    };
    // Unknown holds a value yet reports NULL. Status, IP6Settings and CommWinList hold nothing and
    // report NULL. The other tags hold an empty value of their own kind.
    const std::vector<S_Row> rows = {
        {C_MVT_Unknown, C_MVT_NULL, true},   {C_MVT_Status, C_MVT_NULL, false},
        {C_MVT_IP6Settings, C_MVT_NULL, false}, {C_MVT_UInt, C_MVT_UInt, true},
        {C_MVT_WareVer, C_MVT_WareVer, true}, {C_MVT_ProfileRows, C_MVT_ProfileRows, true},
        {C_MVT_Relay, C_MVT_Relay, true},     {C_MVT_CommWinList, C_MVT_NULL, false},
    };
    for (const S_Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "tag " << row.Tag);
        T_MeterValue_Variant v(row.Tag);
        EXPECT_EQ(v.Get_Tag(), row.Reported);
        ASSERT_EQ(v.Get() != nullptr, row.Held);
        if (row.Held) {
            EXPECT_TRUE(v.Get()->IsEmpty());
        }
    }
    T_MeterValue_Variant v(C_MVT_UInt);
    // Typed getters return null for any kind other than the held one.
    EXPECT_NE(v.Get_UInt(), nullptr);
    EXPECT_EQ(v.Get_SInt(), nullptr);
    EXPECT_EQ(v.Get_Scaled(), nullptr);
}

TEST(MvVariantTest, SetTagGivesFreshValueCarryingObject)
{
    T_MeterValue_Variant v(C_MVT_SInt);
    v.Get_SInt()->SetGood(int64_t{42});
    // Setting the current tag again still makes a fresh value: 42 is gone and Value is 0.
    v.Set_Tag(C_MVT_SInt);
    ASSERT_NE(v.Get_SInt(), nullptr);
    EXPECT_TRUE(v.Get()->IsEmpty());
    EXPECT_EQ(v.Get_SInt()->Value, 0);

    v.Object = T_DLMS_AttrMetDescriptor(TObis(L"1.0.1.8.0.255"), 3, 2);
    // After Clear the tag is NULL, yet a held value exists and takes Object as its
    // SourceCosemObject.
    v.Clear();
    EXPECT_EQ(v.Get_Tag(), C_MVT_NULL);
    EXPECT_EQ(v.Get()->SourceCosemObject.GetFrStr(), v.Object.GetFrStr());
}

TEST(MvVariantTest, SetFromXDRKindTable)
{
    struct S_Row {
        std::wstring Hex;
        E_MeterValueTypeTag Kind;
        E_MeterValueStatus Status;
        std::wstring Text;
        bool IntOk;
        int64_t Int;
    };
    // Null-data gives an Empty NULL shown as "-". Integer, long64 and enum give SInt, and unsigned
    // kinds give UInt. Float64 1.5 becomes a Scaled that reads as 2. Structure, array and octet
    // string stay XDR. Bool, bit string, string and date-time have no integer form.
    const std::vector<S_Row> rows = {
        {L"00", C_MVT_NULL, C_MVS_Empty, L"-", false, 0},
        {L"1605", C_MVT_SInt, C_MVS_Good, L"5", true, 5},
        {L"0FFB", C_MVT_SInt, C_MVS_Good, L"-5", true, -5},
        {L"14FFFFFFFFFFFFFFFE", C_MVT_SInt, C_MVS_Good, L"-2", true, -2},
        {L"1107", C_MVT_UInt, C_MVS_Good, L"7", true, 7},
        // Above INT64_MAX there is no signed form.
        {L"15FFFFFFFFFFFFFFFF", C_MVT_UInt, C_MVS_Good, L"18446744073709551615", false, 0},
        {L"0301", C_MVT_Bool, C_MVS_Good, L"Да", false, 0},
        {L"0403A0", C_MVT_BitString, C_MVS_Good, L"", false, 0},
        {L"183FF8000000000000", C_MVT_Scaled, C_MVS_Good, L"2", true, 2},
        {L"0A03414243", C_MVT_String, C_MVS_Good, L"ABC", false, 0},
        {L"19" + std::wstring(C_DateTimeBytes), C_MVT_DateTime, C_MVS_Good, L"", false, 0},
        {L"020211051203E8", C_MVT_XDR, C_MVS_Good, L"", false, 0},
        {L"0102110111FF", C_MVT_XDR, C_MVS_Good, L"", false, 0},
        {L"090412345678", C_MVT_XDR, C_MVS_Good, L"", false, 0},
    };
    for (const S_Row& row : rows) {
        SCOPED_TRACE(std::string(row.Hex.begin(), row.Hex.end()));
        T_MeterValue_Variant v(C_MVT_UInt);
        // Every row starts from a good UInt 99, so each row also checks that the old value is
        // replaced.
        v.Get_UInt()->SetGood(uint64_t{99});
        TError err;
        ASSERT_TRUE(v.Set_FromXDR(err, XDRFromHex(row.Hex)));
        EXPECT_FALSE(err.IsError());
        EXPECT_EQ(v.Get_Tag(), row.Kind);
        EXPECT_EQ(v.Get()->Status, row.Status);
        if (!row.Text.empty()) {
            EXPECT_EQ(v.Get()->GetFrStr_Value(false), row.Text);
        }
        int64_t n = 0;
        EXPECT_EQ(v.GetAsAny_Int(n), row.IntOk);
        if (row.IntOk) {
            EXPECT_EQ(n, row.Int);
        }
    }
}

TEST(MvVariantTest, SetFromXDRPayloads)
{
    TError err;
    T_MeterValue_Variant v;
    // Bit string 03 A0 keeps only the first three bits of 10100000, which is 1, 0, 1.
    ASSERT_TRUE(v.Set_FromXDR(err, XDRFromHex(L"0403A0")));
    EXPECT_EQ(v.Get_BitString()->Value, (std::vector<bool>{true, false, true}));

    TDateTime dt;
    // A held bit string gives no date-time.
    EXPECT_FALSE(v.GetAsAny_DateTime(dt));
    ASSERT_TRUE(v.Set_FromXDR(err, XDRFromHex(L"19" + std::wstring(C_DateTimeBytes))));
    ASSERT_TRUE(v.GetAsAny_DateTime(dt));
    EXPECT_EQ(std::vector<int>({dt.Year, dt.Month, dt.Day, dt.Hours, dt.Minutes}),
              std::vector<int>({2024, 3, 15, 10, 30}));

    // A raw octet string of 12 bytes is a date-time too.
    ASSERT_TRUE(v.Set_FromXDR(err, XDRFromHex(L"090C" + std::wstring(C_DateTimeBytes))));
    // A 12-byte octet string stays XDR, yet GetAsAny_DateTime still reads it as the same
    // date-time.
    EXPECT_EQ(v.Get_Tag(), C_MVT_XDR);
    TDateTime fromOS;
    ASSERT_TRUE(v.GetAsAny_DateTime(fromOS));
    EXPECT_EQ(fromOS, dt);

    ASSERT_TRUE(v.Set_FromXDR(err, XDRFromHex(L"020211051203E8")));
    EXPECT_EQ(v.Get_XDR()->Value.GetTag(), ZRC_XDRT_Structure);
    // The display text is kept to compare after the value is set from its own element.
    const std::wstring text = v.Get()->GetFrStr_Value(false);
    // The source may live inside the held value: it is read before the held value is replaced.
    ASSERT_TRUE(v.Set_FromXDR(err, v.Get_XDR()->Value));
    EXPECT_EQ(v.Get()->GetFrStr_Value(false), text);
    EXPECT_FALSE(err.IsError());
}

TEST(MvVariantTest, SetFromXDRFailuresLeaveValueBad)
{
    struct S_Row {
        E_XDRTag Tag;
        bool Encodes;
        E_MeterValueTypeTag Kind;
        E_ErrorCode Reason;
        // The details of an exception item name the class and method.
        const wchar_t* ClassMethod;
    };
    // The BCD stub converts to a Scaled that cannot be read: Convert. The non-encoding compact
    // array makes the copy throw, and Set_FromXDR catches it as Exception. The old SInt 5 is
    // replaced by a bad value with no integer form.
    const std::vector<S_Row> rows = {
        // Numbers without a scaler are scaled values, but no BCD number can be read.
        {ZRC_XDRT_BCD, true, C_MVT_Scaled, C_ERC_Convert, L""},
        {ZRC_XDRT_CompactArray, false, C_MVT_XDR, C_ERC_Exception, L"T_MeterValue_Variant::Set_FromXDR"},
    };
    for (const S_Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "tag " << row.Tag);
        T_MeterValue_Variant v(C_MVT_SInt);
        v.Get_SInt()->SetGood(int64_t{5});
        TError err;
        EXPECT_FALSE(v.Set_FromXDR(err, StubXDR(row.Tag, row.Encodes)));
        ASSERT_EQ(v.Get_Tag(), row.Kind);
        EXPECT_TRUE(v.Get()->IsBad());
        EXPECT_EQ(v.Get()->BadReason, row.Reason);
        // err ends with the same code as BadReason.
        EXPECT_EQ(err.GetLastCode(), row.Reason);
        int64_t n = 0;
        EXPECT_FALSE(v.GetAsAny_Int(n));
        if (row.Reason == C_ERC_Exception) {
            EXPECT_EQ(err.GetLastItem()->MesDetails, row.ClassMethod);
        }
    }
    T_MeterValue_Variant bcd;
    TError err;
    // Even a failed BCD read leaves a Scaled with scaler 0 and no unit.
    bcd.Set_FromXDR(err, StubXDR(ZRC_XDRT_BCD, true));
    EXPECT_EQ(bcd.Get_Scaled()->Scaler.Scaler, 0);
    EXPECT_EQ(bcd.Get_Scaled()->Scaler.Edizm, C_COSEM_Unit_NoSpecified);
}

TEST(MvVariantTest, SetScaled)
{
    struct S_Row {
        bool Ret;
        double Raw;
        int8_t Scaler;
        E_MeterValueStatus Status;
        std::wstring Text;
        bool IntOk;
        int64_t Int;
    };
    // 12345 at -2 reads 123.45, and -15 at -1 reads -1.5, yet GetAsAny_Int returns the raw number,
    // so 7 at scaler 3 gives 7, not 7000. A raw 1e30 has no integer form.
    const std::vector<S_Row> rows = {
        {true, 12345, -2, C_MVS_Good, L"123.45", true, 12345},
        {true, 7, 3, C_MVS_Good, L"7000", true, 7},
        {true, -15, -1, C_MVS_Good, L"-1.5", true, -15},
        // A raw number beyond the signed range has no integer form.
        {true, 1e30, 0, C_MVS_Good, L"", false, 0},
        {false, 5, 0, C_MVS_Bad, L"ОШИБКА", false, 0},
    };
    for (const S_Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.Raw << " e" << int(row.Scaler));
        // A String is held first, so Set_Scaled must replace the kind.
        T_MeterValue_Variant v(C_MVT_String);
        T_DLMS_Scaler scaler;
        scaler.Scaler = row.Scaler;
        TError err;
        // A failed request: the value goes bad with the timeout code already in err, shows the
        // error text and returns false.
        if (!row.Ret)
            err.Set_TimeOut(L"no answer", L"");
        EXPECT_EQ(v.Set_Scaled(row.Ret, err, row.Raw, scaler), row.Status == C_MVS_Good);
        ASSERT_NE(v.Get_Scaled(), nullptr);
        EXPECT_EQ(v.Get()->Status, row.Status);
        if (!row.Text.empty()) {
            EXPECT_EQ(v.Get()->GetFrStr_Value(false), row.Text);
        }
        if (!row.Ret) {
            EXPECT_EQ(v.Get()->BadReason, C_ERC_TimeOut);
        }
        int64_t n = 0;
        EXPECT_EQ(v.GetAsAny_Int(n), row.IntOk);
        if (row.IntOk) {
            EXPECT_EQ(n, row.Int);
        }
    }
}

TEST(MvVariantTest, CopyIsDeepAndLeavesObjectBehind)
{
    T_MeterValue_Variant src;
    src.Object = T_DLMS_AttrMetDescriptor(TObis(L"0.0.96.1.0.255"), 1, 2);
    TError err;
    ASSERT_TRUE(src.Set_FromXDR(err, XDRFromHex(L"020211051203E8")));
    const std::wstring srcText = src.Get()->GetFrStr_Value(false);

    // The held value and its XDR element are new objects. The copy's Object stays empty, while its
    // held value takes src.Object as SourceCosemObject.
    T_MeterValue_Variant copy(src);
    EXPECT_TRUE(copy.Object.IsEmpty());
    ASSERT_EQ(copy.Get_Tag(), C_MVT_XDR);
    EXPECT_NE(copy.Get(), src.Get());
    EXPECT_NE(copy.Get_XDR()->Value.Cur.get(), src.Get_XDR()->Value.Cur.get());
    EXPECT_EQ(copy.Get()->SourceCosemObject.GetFrStr(), src.Object.GetFrStr());
    EXPECT_TRUE(copy.Get()->IsGood());
    ASSERT_TRUE(copy.Set_FromXDR(err, XDRFromHex(L"020211061203E9")));
    // Changing the copy must not show through src.
    EXPECT_EQ(src.Get()->GetFrStr_Value(false), srcText);

    T_MeterValue_Variant target(C_MVT_Bool);
    target.Object = T_DLMS_AttrMetDescriptor(TObis(L"0.0.1.0.0.255"), 8, 2);
    // Assignment copies the held value but keeps the target's own Object.
    target = src;
    EXPECT_EQ(target.Object.GetFrStr(), T_DLMS_AttrMetDescriptor(TObis(L"0.0.1.0.0.255"), 8, 2).GetFrStr());
    EXPECT_EQ(target.Get()->GetFrStr_Value(false), srcText);

    const T_MeterValue_Variant& self = target;
    // Self-assignment keeps the held XDR value intact.
    target = self;
    ASSERT_EQ(target.Get_Tag(), C_MVT_XDR);
    EXPECT_EQ(target.Get()->GetFrStr_Value(false), srcText);

    // A move takes the held value and, like a copy, leaves the new holder's Object empty.
    T_MeterValue_Variant moved(std::move(target));
    EXPECT_EQ(moved.Get()->GetFrStr_Value(false), srcText);
    EXPECT_TRUE(moved.Object.IsEmpty());
    // The moved-from holder holds nothing.
    EXPECT_EQ(target.Get(), nullptr);
    EXPECT_EQ(target.Get_Tag(), C_MVT_NULL);
    // A holder with nothing in it can still be copied and reports NULL.
    T_MeterValue_Variant fromEmpty(target);
    EXPECT_EQ(fromEmpty.Get_Tag(), C_MVT_NULL);
}
