/*
 * Tests DLMS wire records: attribute descriptors with and without selective access, data results,
 * scaler-unit pairs, capture object definitions, the profile filter, protection parameter
 * elements, set type names and limiter actions. Encoding tests write to a TSmartBuffer and compare
 * its hex text. Parsing tests build input with Hex and check fields and the TError. Failure paths
 * must leave the target as it was and record a code, context code or caller label.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "values/zr_meterstructs.h"

using namespace Korvel::Elmeter;
using namespace Korvel::System;

namespace {

// Reads space-separated hex pairs. The empty string gives an empty buffer.
TSmartBuffer Hex(const wchar_t* pHex)
{
    TSmartBuffer buf;
    buf.SetFromHexString(pHex);
    return buf;
}

// Every expected text in this file covers the whole buffer, so the large argument must not cut the
// output short.
UnicodeString HexOf(const TSmartBuffer& pBuf)
{
    return pBuf.GetAsHexString(0xFFFFFFFFu);
}

// Its six groups encode as the six name bytes 01 00 01 08 00 FF.
const TObis C_ActiveEnergy(L"1.0.1.8.0.255");

} // namespace

// ---------------------------------------------------------------- descriptors

TEST(DescriptorWire, EncodesParsesAndShows)
{
    // Encoding is two class bytes (00 03), six name bytes and one attribute byte (02), nine in
    // all. The text form is name, class, class name in parentheses, a dot and the attribute. Parse
    // fills class, name and attribute but leaves AccessMode as it was set before.
    T_DLMS_AttrMetDescriptor desc;
    desc.SetReadOnly(C_ActiveEnergy, 3, 2);
    TError err;
    TSmartBuffer buf;
    ASSERT_TRUE(desc.Encode(err, buf, L"test"));
    EXPECT_EQ(HexOf(buf), L"00 03 01 00 01 08 00 FF 02");
    EXPECT_EQ(desc.GetFrStr(), L"1.0.1.8.0.255 3 (" + GetName_E_COSEM_ICID(C_ICID_Register) + L").2");

    T_DLMS_AttrMetDescriptor read;
    read.AccessMode = C_AAD_Write;
    ASSERT_TRUE(read.Parse(err, buf, L"test"));
    EXPECT_EQ(read.ClassID, 3);
    EXPECT_EQ(read.Obis, C_ActiveEnergy);
    EXPECT_EQ(read.AttrMetNo, 2);
    EXPECT_EQ(read.AccessMode, C_AAD_Write) << "parse leaves the access mode";
    EXPECT_FALSE(err.IsError());
}

// Eight bytes are one short of the nine needed. The result is NoData with context code 1, and
// ClassID stays 0.
TEST(DescriptorWire, ShortInputIsNoDataWithContext)
{
    TError err;
    TSmartBuffer buf = Hex(L"00 03 01 00 01 08 00 FF");
    T_DLMS_AttrMetDescriptor desc;
    EXPECT_FALSE(desc.Parse(err, buf, L"ctx"));
    EXPECT_TRUE(err.IsNoData());
    EXPECT_EQ(err.GetLastCtxCode(), 1);
    EXPECT_EQ(desc.ClassID, 0);
}

// Read-only and read-write descriptors for the same attribute are each not less than the other, so
// sets and maps treat them as one key. The rows check the order: name first, then class, then
// attribute.
TEST(DescriptorOrder, IgnoresAccessModeAndOrdersByNameClassAttribute)
{
    T_DLMS_AttrMetDescriptor a, b;
    a.SetReadOnly(C_ActiveEnergy, 3, 2);
    b.SetRW(C_ActiveEnergy, 3, 2);
    EXPECT_FALSE(a < b);
    EXPECT_FALSE(b < a);

    struct S_Case {
        uint64_t ObisA, ObisB;
        uint16_t ClassA, ClassB;
        uint8_t AttrA, AttrB;
    };
    // Each row: A < B, decided by the first field that differs.
    const S_Case cases[] = {
        {1, 2, 9, 1, 9, 1},
        {1, 1, 1, 2, 9, 1},
        {1, 1, 1, 1, 1, 2},
    };
    for (const S_Case& c : cases) {
        T_DLMS_AttrMetDescriptor x(c.ObisA, c.ClassA, c.AttrA), y(c.ObisB, c.ClassB, c.AttrB);
        EXPECT_TRUE(x < y);
        EXPECT_FALSE(y < x);
    }
}

// An empty name makes the descriptor empty whatever its class and attribute. Class 4 counts as a
// register. Clear empties the descriptor but keeps the access mode it had.
TEST(DescriptorState, EmptinessAccessAndClear)
{
    T_DLMS_AttrMetDescriptor desc(TObis(), 3, 2);
    EXPECT_TRUE(desc.IsEmpty()) << "class and attribute do not make it an object";
    EXPECT_FALSE(desc.IsAvailable());
    desc.SetRW(C_ActiveEnergy, 4, 2);
    EXPECT_TRUE(desc.IsReadble() && desc.IsWriteble() && desc.IsRegister());
    desc.Clear();
    EXPECT_TRUE(desc.IsEmpty());
    EXPECT_EQ(desc.AccessMode, C_AAD_ReadWrite) << "Clear keeps the access mode";
}

// Selector 0 adds a single 00 after the attribute, ten bytes in all. Parsing it back leaves no
// parameter tree.
TEST(DescriptorWS, SelectorZeroIsTenBytes)
{
    T_DLMS_AttrMetDescriptorWS desc(C_ActiveEnergy, 3, 2);
    TError err;
    TSmartBuffer buf;
    ASSERT_TRUE(desc.Encode(err, buf, L"test"));
    EXPECT_EQ(buf.size(), 10u);
    EXPECT_EQ(HexOf(buf), L"00 03 01 00 01 08 00 FF 02 00");

    T_DLMS_AttrMetDescriptorWS read;
    ASSERT_TRUE(read.Parse(err, buf, L"test"));
    EXPECT_EQ(read.SelectorType, 0u);
    EXPECT_EQ(read.SelectorXDR.Cur, nullptr);
}

// Selector 2 is followed by its parameter structure. Clearing the copy's items must not change
// what the original encodes, so the copy owns its own tree. Assigning from the base part resets
// the selector to 0 and drops the parameters.
TEST(DescriptorWS, SelectorWithParametersRoundTripsAndCopiesDeeply)
{
    const wchar_t* const wire = L"00 07 01 00 63 01 00 FF 02 02 02 02 11 05 12 01 00";
    TError err;
    TSmartBuffer buf = Hex(wire);
    T_DLMS_AttrMetDescriptorWS desc;
    ASSERT_TRUE(desc.Parse(err, buf, L"test"));
    EXPECT_EQ(desc.SelectorType, 2u);
    ASSERT_NE(desc.SelectorXDR.Structure(), nullptr);

    T_DLMS_AttrMetDescriptorWS copy = desc;
    copy.SelectorXDR.Structure()->Items.clear();
    TSmartBuffer again;
    ASSERT_TRUE(desc.Encode(err, again, L"test"));
    EXPECT_EQ(HexOf(again), HexOf(Hex(wire))) << "the copy shares nothing with the original";

    copy = static_cast<const T_DLMS_AttrMetDescriptor&>(desc);
    EXPECT_EQ(copy.SelectorType, 0u);
    EXPECT_EQ(copy.SelectorXDR.Cur, nullptr);
}

// A parse cut off in any of three places gives NoData and leaves name and class as constructed.
// Encoding selector 1 without parameters fails and puts the caller label into the error details.
TEST(DescriptorWS, FailuresLeaveNoPartialValueAndNameTheCaller)
{
    struct S_Case {
        const wchar_t* Wire;
        E_ErrorCode Code;
    };
    const S_Case cases[] = {
        {L"00 07 01 00 63 01 00 FF 02", C_ERC_NoData},        // selector byte missing
        {L"00 07 01 00 63 01 00 FF 02 01", C_ERC_NoData},     // parameters missing
        {L"00 07 01 00 63 01 00 FF 02 01 02 05", C_ERC_NoData}, // structure cut short
    };
    for (const S_Case& c : cases) {
        TError err;
        TSmartBuffer buf = Hex(c.Wire);
        T_DLMS_AttrMetDescriptorWS desc(C_ActiveEnergy, 3, 2);
        EXPECT_FALSE(desc.Parse(err, buf, L"ctx"));
        EXPECT_EQ(err.GetLastCode(), c.Code);
        EXPECT_EQ(desc.Obis, C_ActiveEnergy);
        EXPECT_EQ(desc.ClassID, 3);
    }

    T_DLMS_AttrMetDescriptorWS noParams(C_ActiveEnergy, 3, 2);
    noParams.SelectorType = 1;
    TError err;
    TSmartBuffer buf;
    EXPECT_FALSE(noParams.Encode(err, buf, L"Caller::Method"));
    ASSERT_NE(err.GetLastItem(), nullptr);
    EXPECT_EQ(err.GetLastItem()->MesDetails, L"Caller::Method");
}

// ---------------------------------------------------------------- data results

TEST(DataResultParse, ChoicesAsTable)
{
    // Choice 00 means data follows and 01 means a result byte follows. Any other choice is
    // InvalidData with the choice number as the detail text. Cut-off input gives NoData.
    // DataAccessResult stays NotPresent unless a refusal is read.
    struct S_Case {
        const wchar_t* Wire;
        bool Ok;
        bool IsData;
        E_DLMS_DataAccessResult Result;
        E_ErrorCode ErrCode;
        const wchar_t* Details;
    };
    const S_Case cases[] = {
        {L"01 03", true, false, C_DLMS_DARes_RWDenied, C_ERC_NoError, nullptr},
        {L"00 11 05", true, true, C_DLMS_DARes_NotPresent, C_ERC_NoError, nullptr},
        {L"02", false, false, C_DLMS_DARes_NotPresent, C_ERC_InvalidData, L"2"},
        {L"01", false, false, C_DLMS_DARes_NotPresent, C_ERC_NoData, nullptr},
        {L"", false, false, C_DLMS_DARes_NotPresent, C_ERC_NoData, nullptr},
        {L"00 12 05", false, false, C_DLMS_DARes_NotPresent, C_ERC_NoData, nullptr},
    };
    for (const S_Case& c : cases) {
        // Each wide character is narrowed on its own, which keeps the ASCII hex text readable in
        // the trace.
        SCOPED_TRACE(testing::Message() << std::string(c.Wire, c.Wire + wcslen(c.Wire)));
        TError err;
        TSmartBuffer buf = Hex(c.Wire);
        T_DLMS_DataResult res;
        EXPECT_EQ(res.Parse(err, buf), c.Ok);
        EXPECT_EQ(res.IsData(), c.IsData);
        EXPECT_EQ(res.DataAccessResult, c.Result);
        EXPECT_EQ(err.GetLastCode(), c.ErrCode);
        // The main message is checked only for rows that carry detail text, which is the choice
        // error.
        if (c.Details != nullptr) {
            EXPECT_EQ(err.GetLastItem()->MesMain, L"Неправильный тип Choice в поле GetDataResult");
            EXPECT_EQ(err.GetLastItem()->MesDetails, c.Details);
        }
    }
}

// A refusal read into a record that held data must not read as that old data.
TEST(DataResultParse, RefusalIntoUsedRecordDropsOldData)
{
    TError err;
    T_DLMS_DataResult res;
    TSmartBuffer data = Hex(L"00 11 05");
    ASSERT_TRUE(res.Parse(err, data));
    TSmartBuffer refusal = Hex(L"01 03");
    ASSERT_TRUE(res.Parse(err, refusal));
    EXPECT_FALSE(res.IsData());
    EXPECT_EQ(res.DataAccessResult, C_DLMS_DARes_RWDenied);
    uint64_t value = 0;
    EXPECT_FALSE(res.GetAs_UInt(err, value));
}

// GetErrorCode applies the data-access mapping to the raw result, and the text form is that
// result's name. A failed GetAs_UInt leaves value at 77, records the mapped code, and keeps the
// raw result 3 as the context code.
TEST(DataResultRefusal, MapsToErrorCodeAndKeepsRawResult)
{
    TError err;
    TSmartBuffer buf = Hex(L"01 03");
    T_DLMS_DataResult res;
    ASSERT_TRUE(res.Parse(err, buf));
    const E_ErrorCode mapped = GetErrorCode_E_DLMS_DataAccessResult(C_DLMS_DARes_RWDenied);
    EXPECT_EQ(res.GetErrorCode(), mapped);
    EXPECT_EQ(res.GetFrStr(), GetName_E_DLMS_DataAccessResult(C_DLMS_DARes_RWDenied));

    uint64_t value = 77;
    EXPECT_FALSE(res.GetAs_UInt(err, value));
    EXPECT_EQ(value, 77u);
    EXPECT_EQ(err.GetLastCode(), mapped);
    EXPECT_EQ(err.GetLastCtxCode(), 3);
}

// FF FE is read as a signed two-byte value, giving -2 both as an integer and as a double. Clear
// drops the data but keeps AttrMetNo.
TEST(DataResultData, ReadsNumbersAndClears)
{
    TError err;
    TSmartBuffer buf = Hex(L"00 10 FF FE");
    T_DLMS_DataResult res;
    res.AttrMetNo = 2;
    ASSERT_TRUE(res.Parse(err, buf));
    int64_t s = 0;
    double d = 0;
    EXPECT_TRUE(res.GetAs_SInt(err, s));
    EXPECT_TRUE(res.GetAs_AnyNumber(err, d));
    EXPECT_EQ(s, -2);
    EXPECT_DOUBLE_EQ(d, -2.0);
    res.Clear();
    EXPECT_FALSE(res.IsData());
    EXPECT_EQ(res.AttrMetNo, 2);
}

// ---------------------------------------------------------------- scaler

TEST(ScalerMath, KoeffAndPrecision)
{
    // The factor is 10 to the power of Scaler, so -3 gives 0.001. Precision is -Scaler for a
    // negative scaler and 0 otherwise, even at 12. An unspecified unit gives -1 whatever the
    // scaler. The extreme -128 gives 128 digits.
    struct S_Case {
        E_COSEM_Unit Unit;
        int8_t Scaler;
        double Koeff;
        int Precision;
    };
    const S_Case cases[] = {
        {C_COSEM_Unit_NoSpecified, -3, 0.001, -1},
        {static_cast<E_COSEM_Unit>(30), -2, 0.01, 2},
        {static_cast<E_COSEM_Unit>(30), 3, 1000.0, 0},
        {static_cast<E_COSEM_Unit>(30), 12, 1e12, 0},
        {static_cast<E_COSEM_Unit>(30), -10, 1e-10, 10},
        {static_cast<E_COSEM_Unit>(30), -128, std::pow(10.0, -128), 128},
    };
    for (const S_Case& c : cases) {
        T_DLMS_Scaler sc;
        sc.Edizm = c.Unit;
        sc.Scaler = c.Scaler;
        EXPECT_DOUBLE_EQ(sc.GetKoeff(), c.Koeff) << int(c.Scaler);
        EXPECT_EQ(sc.GetPrecision(), c.Precision) << int(c.Scaler);
    }
}

// An unspecified unit with scaler 0 gives empty text. A unit alone gives its Russian symbol. A
// nonzero scaler appends " * 10^" and the exponent.
TEST(ScalerText, UnitAloneOrWithPower)
{
    T_DLMS_Scaler sc;
    EXPECT_EQ(sc.GetFrStr(), L"");
    sc.Edizm = static_cast<E_COSEM_Unit>(30);
    EXPECT_EQ(sc.GetFrStr(), GetSINameRU_E_COSEM_Unit(sc.Edizm));
    sc.Scaler = -3;
    EXPECT_EQ(sc.GetFrStr(), GetSINameRU_E_COSEM_Unit(sc.Edizm) + L" * 10^-3");
}

// The good row is a two-item structure of scaler FD (-3) and unit 1E (30). A refusal gives
// InvalidData and non-structure data gives Parse. A missing unit or a scaler of the wrong type
// fails with an error whose code is not pinned. On every failure both fields keep their earlier
// values.
TEST(ScalerParse, ReadsScalerUnitOrLeavesUnchanged)
{
    struct S_Case {
        const wchar_t* Wire;
        bool Ok;
        E_ErrorCode Code;
    };
    const S_Case cases[] = {
        {L"00 02 02 0F FD 16 1E", true, C_ERC_NoError},
        {L"01 03", false, C_ERC_InvalidData},
        {L"00 11 05", false, C_ERC_Parse},
        {L"00 02 01 0F FD", false, C_ERC_NoError}, // unit missing: the item reader's own error
        {L"00 02 02 11 FD 16 1E", false, C_ERC_NoError}, // scaler of the wrong type
    };
    for (const S_Case& c : cases) {
        TError err;
        TSmartBuffer buf = Hex(c.Wire);
        T_DLMS_DataResult res;
        ASSERT_TRUE(res.Parse(err, buf));
        T_DLMS_Scaler sc;
        // Preset values make an unwanted partial write detectable.
        sc.Edizm = static_cast<E_COSEM_Unit>(27);
        sc.Scaler = 1;
        EXPECT_EQ(sc.Parse(err, res), c.Ok);
        if (c.Ok) {
            EXPECT_EQ(sc.Scaler, -3);
            EXPECT_EQ(sc.Edizm, static_cast<E_COSEM_Unit>(30));
            continue;
        }
        EXPECT_TRUE(err.IsError());
        if (c.Code != C_ERC_NoError) {
            EXPECT_EQ(err.GetLastCode(), c.Code);
        }
        EXPECT_EQ(sc.Scaler, 1);
        EXPECT_EQ(sc.Edizm, static_cast<E_COSEM_Unit>(27));
    }
}

// ---------------------------------------------------------------- records

TEST(DescriptorRecords, CaptureObjectEncodesAndCompares)
{
    // The definition encodes as a four-item structure. Equality ignores Enabled. A disabled
    // entry's text begins with "x", followed by name, class with class name, the attribute and a
    // bracketed number.
    T_DLMS_CaptureObjectDefinition clock;
    clock.ICID = C_ICID_Clock;
    clock.LN = TObis(L"0.0.1.0.0.255");
    clock.AttrNo = 2;
    TError err;
    TSmartBuffer buf;
    EXPECT_TRUE(clock.Encode(err, buf));
    EXPECT_EQ(HexOf(buf), L"02 04 12 00 08 09 06 00 00 01 00 00 FF 0F 02 12 00 00");

    T_DLMS_CaptureObjectDefinition other = clock;
    other.Enabled = false;
    EXPECT_TRUE(other == clock);
    EXPECT_EQ(other.GetFrStr(), L"x 0.0.1.0.0.255 8 (" + GetName_E_COSEM_ICID(C_ICID_Clock) + L") 2[0]");
}

TEST(DescriptorRecords, FilterValuePicksSmallestInteger)
{
    struct S_Case {
        bool Signed;
        int64_t Value;
        E_XDRTag Tag;
    };
    const S_Case cases[] = {
        {true, -1, ZRC_XDRT_Int8},        {true, 127, ZRC_XDRT_Int8},
        {true, 200, ZRC_XDRT_Int16},      {true, -32768, ZRC_XDRT_Int16},
        {true, 40000, ZRC_XDRT_Int32},    {true, 4294967296LL, ZRC_XDRT_Int64},
        {false, 255, ZRC_XDRT_UInt8},     {false, 256, ZRC_XDRT_UInt16},
        {false, 65536, ZRC_XDRT_UInt32},  {false, 4294967296LL, ZRC_XDRT_UInt64},
    };
    for (const S_Case& c : cases) {
        TVariant v;
        if (c.Signed)
            v.Set_SInt(c.Value);
        else
            v.Set_UInt(static_cast<uint64_t>(c.Value));
        TXDR_Array arr;
        ASSERT_TRUE(T_AUSPD_ProfileFilter::AddVariantItem(arr, v));
        ASSERT_EQ(arr.Items.size(), 1u);
        EXPECT_EQ(arr.Items[0]->GetTag(), c.Tag) << c.Value;
    }
}

// Pins the filter's whole encoding, ending with the name "AB" as the bytes 41 42.
TEST(DescriptorRecords, FilterEncodesNameFilter)
{
    T_AUSPD_ProfileFilter filter;
    filter.ProfileLN = TObis(L"0.0.99.1.0.255");
    filter.AddLDN(L"AB");
    TXDR_Variant xdr;
    ASSERT_TRUE(filter.EncodeToXDR(xdr));
    TError err;
    TSmartBuffer buf;
    ASSERT_TRUE(xdr.Encode(err, buf));
    EXPECT_EQ(HexOf(buf), L"02 03 09 06 00 00 63 01 00 FF 01 00 01 01 02 04 "
                          L"02 04 12 00 01 09 06 00 00 5E 07 80 0A 0F 02 12 00 00 00 00 01 01 09 02 41 42");
}

// Two rows succeed: one with an empty key and one with a wrapped key. On the two failing rows the
// key info stays empty, the preset HEX_OtherInfo stays "keep", and an error is recorded. The block
// after the loop rereads the second row to check type, key type and key data.
TEST(DescriptorRecords, ProtectionElementParsesOrStaysUnchanged)
{
    struct S_Case {
        const wchar_t* Wire;
        bool Ok;
        bool KeyEmpty;
    };
    const S_Case cases[] = {
        {L"02 02 16 01 02 05 09 01 0A 09 02 01 02 09 00 09 00 02 00", true, true},
        {L"02 02 16 02 02 05 09 00 09 00 09 00 09 00 02 02 16 01 02 02 16 00 09 02 AB CD", true, false},
        {L"02 02 16 01 02 04 09 00 09 00 09 00 09 00", false, true},       // key information missing
        {L"02 02 16 01 02 05 09 00 09 00 09 00 09 00 02 02 16 01 16 00", false, true}, // wrapped key not a structure
    };
    for (const S_Case& c : cases) {
        TError err;
        TSmartBuffer buf = Hex(c.Wire);
        TXDR_Variant xdr;
        ASSERT_TRUE(xdr.Parse(err, buf));
        T_ProtectParametersElement elem;
        elem.Options.HEX_OtherInfo = L"keep";
        EXPECT_EQ(elem.ParseFromXDRStruct(err, xdr.Structure(), L"ctx"), c.Ok);
        EXPECT_EQ(elem.Options.KeyInfo.IsEmpty, c.KeyEmpty);
        if (!c.Ok) {
            EXPECT_EQ(elem.Options.HEX_OtherInfo, L"keep");
            EXPECT_TRUE(err.IsError());
        }
    }

    TError err;
    TSmartBuffer buf = Hex(cases[1].Wire);
    TXDR_Variant xdr;
    ASSERT_TRUE(xdr.Parse(err, buf));
    T_ProtectParametersElement elem;
    ASSERT_TRUE(elem.ParseFromXDRStruct(err, xdr.Structure(), L"ctx"));
    EXPECT_EQ(elem.Type, C_ProtectionType_AuthAndEncrypt);
    EXPECT_EQ(elem.Options.KeyInfo.KeyType, C_ProtectionKey_Wrapped);
    EXPECT_EQ(elem.Options.KeyInfo.WrapedOptions.HEX_Data, L"AB CD");
}

// An unknown set type gives "# 7". C_LimAct_Other takes the start condition from its argument,
// with end 0 and no name. Relay_OFF sets a fixed name and start condition 1 even when given 5.
TEST(DescriptorRecords, SetTypeNamesAndLimiterActions)
{
    EXPECT_EQ(T_ObisInfo::GetFrStr_SetTypeName(T_ObisInfo::C_Set_SpodusKM1), L"SpodusM1");
    EXPECT_EQ(T_ObisInfo::GetFrStr_SetTypeName(static_cast<T_ObisInfo::E_SetType>(7)), L"# 7");

    const T_LimiterAction other(T_LimiterAction::C_LimAct_Other, 5);
    EXPECT_EQ(other.ID_ConditionStart, 5);
    EXPECT_EQ(other.ID_ConditionEnd, 0);
    EXPECT_TRUE(other.Name.empty());
    const T_LimiterAction relay(T_LimiterAction::C_LimAct_Relay_OFF, 5);
    EXPECT_EQ(relay.Obis, TObis(L"0.0.10.0.106.255"));
    EXPECT_EQ(relay.ID_ConditionStart, 1);
}
