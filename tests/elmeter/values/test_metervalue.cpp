/*
 * Exercises T_MeterValueBase through three small subclasses. T_TestInt holds one signed number and
 * can be told to throw or to set NULL while parsing. T_TestNoVariant keeps the base's variant
 * conversion. T_TestObject registers two T_TestInt members by reference. Table-driven cases put a
 * value into a status, access mode or type tag, then compare the texts, payload and read stamp the
 * base produces. Further tests check that the wrappers turn refusals, failed conversions and
 * exceptions into a bad status with a reason, and that copies point their references at their own
 * members.
 */
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <thread>
#include <type_traits>

#include "values/zr_metervalue.h"

using namespace Korvel::Elmeter;
using namespace Korvel::System;

namespace {

// A minimal value class: one signed number, negative numbers judged a warning.
class T_TestInt : public T_MeterValueBase {
public:
    // The setter table expects this to read 0 after every status change except SetGood, which is
    // how it sees that the base cleared the payload through VM_Clear.
    int64_t Value = 0;
    // Switches for the parse tests: ThrowOnParse makes VM_ParseFromResult throw after recording
    // the attribute, and MakeNullOnParse makes it set NULL and report success without reading
    // data.
    bool ThrowOnParse = false;
    bool MakeNullOnParse = false;
    // Attribute number last handed to VM_ParseFromResult; it stays -1 when the base never called
    // the payload parser, as for a device refusal.
    int32_t SeenAttrNo = -1;

    T_TestInt() : T_MeterValueBase(C_MVT_SInt) {}
    explicit T_TestInt(E_MeterValueTypeTag pTag) : T_MeterValueBase(pTag) {}

    using T_MeterValueBase::SetGood;
    // Stores the number before marking the value good; the setter table shows SetGood keeps the
    // payload, so Value stays as given.
    void SetGood(int64_t pValue)
    {
        Value = pValue;
        SetGood();
    }

    void VM_Clear() override { Value = 0; }
    void VM_Assign(const T_MeterValueBase& pSrc) override
    {
        if (const T_TestInt* src = SourceAs<T_TestInt>(pSrc))
            Value = src->Value;
    }
    UnicodeString VM_GetFrStr_Value() const override { return Str_ConvertToString(Value); }
    bool VM_ParseFromResult(TError& pErr, T_DLMS_DataResult& pResult) override
    {
        // Recorded first, so the table can see which attribute number reached the parser even on
        // the NULL and throwing paths.
        SeenAttrNo = pResult.AttrMetNo;
        if (ThrowOnParse)
            throw std::runtime_error("boom");
        if (MakeNullOnParse) {
            SetNull();
            return true;
        }
        // A false return with an error pushed into pErr is what the base turns into a bad value in
        // the parse-failure row.
        return pResult.Data.GetAsAnySInt(pErr, Value);
    }
    // Three outcomes for the variant table: a byte-vector variant throws, any other kind but a
    // signed integer returns false, and a signed integer is stored.
    bool VM_SetFromVariant(const TVariant& pValue) override
    {
        if (pValue.GetTag() == TVariant::Tag_Bytes)
            throw std::runtime_error("boom");
        if (pValue.GetTag() != TVariant::Tag_SInt)
            return false;
        Value = pValue.Value.SInt;
        return true;
    }
    E_MeterValueGoodStatus VM_GetGoodValStatus() const override
    {
        return Value < 0 ? C_ValStatus_Warning : C_ValStatus_Normal;
    }
};

// A class that keeps the base's variant conversion.
class T_TestNoVariant : public T_MeterValueBase {
public:
    // Overrides no VM_SetFromVariant, so SetFromVariant reaches the base version, which the
    // variant table expects to fail with C_ERC_NoVirtual.
    T_TestNoVariant() : T_MeterValueBase(C_MVT_Bool) {}
    void VM_Clear() override {}
    void VM_Assign(const T_MeterValueBase&) override {}
    UnicodeString VM_GetFrStr_Value() const override { return L"x"; }
    bool VM_ParseFromResult(TError&, T_DLMS_DataResult&) override { return true; }
};

// A whole-object value with sub-values registered by reference, as the derived classes do it.
class T_TestObject : public T_MeterValueBase {
public:
    T_TestInt First;
    T_TestInt Second;
    // Pointers to First and Second; the holder cannot be copy-constructed, so each constructor
    // fills it again through RegisterMembers.
    T_MemberRefs<T_TestInt> Parts;

    T_TestObject() : T_MeterValueBase(C_MVT_TCPUDPSetup) { RegisterMembers(); }
    // Copies the base and both members but not Parts, then registers this object's own addresses;
    // copied pointers would tie the copy to the source's members.
    T_TestObject(const T_TestObject& pSrc) : T_MeterValueBase(pSrc), First(pSrc.First), Second(pSrc.Second)
    {
        RegisterMembers();
    }
    // The copy test expects Parts to still name this object's own members after this assignment,
    // also when it runs on another thread.
    T_TestObject& operator=(const T_TestObject&) = default;

    void VM_Clear() override
    {
        for (T_TestInt* part : Parts)
            part->Clear();
    }
    void VM_Assign(const T_MeterValueBase& pSrc) override
    {
        if (const T_TestObject* src = SourceAs<T_TestObject>(pSrc)) {
            First.Assign(&src->First);
            Second.Assign(&src->Second);
        }
    }
    UnicodeString VM_GetFrStr_Value() const override
    {
        // Joins both members' short texts, e.g. 5 and 6 give "5/6"; an empty member contributes
        // "-".
        return First.GetFrStr_Value(false) + L"/" + Second.GetFrStr_Value(false);
    }
    bool VM_ParseFromResult(TError&, T_DLMS_DataResult&) override { return true; }

private:
    void RegisterMembers()
    {
        Parts.Add(&First);
        Parts.Add(&Second);
    }
};

// Compile-time guards: a copied holder of references would keep pointing at the source, and the
// base itself cannot be copied, so every copy goes through a derived constructor like
// T_TestObject's.
static_assert(!std::is_copy_constructible_v<T_MemberRefs<T_TestInt>>,
              "a holder of member references must register its own members when copied");
static_assert(!std::is_copy_constructible_v<T_MeterValueBase>);

// Parse failure of the hex is recorded as a non-fatal expectation and the result is returned
// regardless.
T_DLMS_DataResult DataResultOf(const wchar_t* pHex)
{
    TSmartBuffer buf;
    buf.SetFromHexString(pHex);
    TError err;
    T_DLMS_DataResult res;
    EXPECT_TRUE(res.Parse(err, buf));
    return res;
}

} // namespace

// ---------------------------------------------------------------- status machine and display rules

TEST(MeterValueBaseDisplay, StatusAndTextRulesAsTable)
{
    struct S_Case {
        const char* Name;
        std::function<void(T_TestInt&)> Setup;
        E_MeterValueTypeTag Tag;
        UnicodeString WithText;
        UnicodeString WithoutText;
        UnicodeString StatusText;
    };
    // Long text of a bad value is a fixed prefix plus the text of its reason code; the short text
    // is a fixed word without the reason.
    const UnicodeString convertText = L"Ошибка: " + TError::GetErrText(C_ERC_Convert);
    // Notable rows: custom text replaces the value only while good; status 9 prints "Status 9"
    // with an empty status name; with the object tag C_MVT_IP4Settings an absent object shows the
    // not-supported text even while good, and a present but bad one shows its own value text, 0
    // after SetBad cleared it; tag 200 follows the status rules.
    const S_Case cases[] = {
        {"new", [](T_TestInt&) {}, C_MVT_SInt, L"-", L"-", L"Empty"},
        {"unknown", [](T_TestInt& v) { v.SetStatus(C_MVS_Unknown); }, C_MVT_SInt, L"?", L"?", L"Unknown"},
        {"null", [](T_TestInt& v) { v.SetNull(); }, C_MVT_SInt, L"<NULL>", L"<NULL>", L"NULL"},
        {"bad", [](T_TestInt& v) { v.SetBad(C_ERC_Convert); }, C_MVT_SInt, convertText, L"ОШИБКА", L"Bad"},
        {"notsup", [](T_TestInt& v) { v.SetNotSup(); }, C_MVT_SInt, L"Не поддерживается", L"Не поддерживается",
         L"Не поддерживается"},
        {"denied", [](T_TestInt& v) { v.SetAccDen(); }, C_MVT_SInt, L"Доступ запрещён", L"Доступ запрещён",
         L"Доступ запрещён"},
        {"good", [](T_TestInt& v) { v.SetGood(42); }, C_MVT_SInt, L"42", L"42", L"Good"},
        {"good+description",
         [](T_TestInt& v) {
             v.ValueDescription = L"кВт";
             v.SetGood(42);
         },
         C_MVT_SInt, L"42 (кВт)", L"42 (кВт)", L"Good"},
        {"good+custom",
         [](T_TestInt& v) {
             v.ValueDescription = L"кВт";
             v.SetGood(42);
             v.CustomFrStrValue_Good = L"вкл";
         },
         C_MVT_SInt, L"вкл", L"вкл", L"Good"},
        {"custom ignored unless good",
         [](T_TestInt& v) {
             v.CustomFrStrValue_Good = L"вкл";
             v.SetStatus(C_MVS_NULL);
         },
         C_MVT_SInt, L"<NULL>", L"<NULL>", L"NULL"},
        {"status 9", [](T_TestInt& v) { v.SetStatus(static_cast<E_MeterValueStatus>(9)); }, C_MVT_SInt,
         L"Status 9", L"Status 9", L""},
        {"object absent",
         [](T_TestInt& v) {
             v.SetGood(1);
             v.SetAccessMode_NP();
         },
         C_MVT_IP4Settings, L"Не поддерживается", L"Не поддерживается", L"Good"},
        {"object present but bad", [](T_TestInt& v) { v.SetBad(C_ERC_Convert); }, C_MVT_IP4Settings, L"0", L"0",
         L"Bad"},
        {"tag 200 follows status", [](T_TestInt& v) { v.SetBad(C_ERC_Convert); },
         static_cast<E_MeterValueTypeTag>(200), convertText, L"ОШИБКА", L"Bad"},
    };
    for (const S_Case& c : cases) {
        SCOPED_TRACE(c.Name);
        T_TestInt v(c.Tag);
        c.Setup(v);
        EXPECT_EQ(v.GetFrStr_Value(true), c.WithText);
        EXPECT_EQ(v.GetFrStr_Value(false), c.WithoutText);
        EXPECT_EQ(v.GetFrStr_Status(), c.StatusText);
    }
}

TEST(MeterValueBaseStatus, SettersClearPayloadExceptSetGood)
{
    struct S_Case {
        const char* Name;
        std::function<void(T_TestInt&)> Setter;
        E_MeterValueStatus Status;
        int64_t Payload;
        bool Stamped;
    };
    // Stamped: every setter but SetEmpty and Clear writes DateTimeRead. Each row also checks that
    // name and tariff survive and that the custom good text is dropped whenever the status leaves
    // Good.
    const S_Case cases[] = {
        {"SetGood", [](T_TestInt& v) { v.SetGood(); }, C_MVS_Good, 5, true},
        {"SetBad", [](T_TestInt& v) { v.SetBad(C_ERC_Parse); }, C_MVS_Bad, 0, true},
        {"SetNull", [](T_TestInt& v) { v.SetNull(); }, C_MVS_NULL, 0, true},
        {"SetNotSup", [](T_TestInt& v) { v.SetNotSup(); }, C_MVS_NotSupported, 0, true},
        {"SetAccDen", [](T_TestInt& v) { v.SetAccDen(); }, C_MVS_AccessDenied, 0, true},
        {"SetEmpty", [](T_TestInt& v) { v.SetEmpty(); }, C_MVS_Empty, 0, false},
        {"Clear", [](T_TestInt& v) { v.Clear(); }, C_MVS_Empty, 0, false},
    };
    for (const S_Case& c : cases) {
        SCOPED_TRACE(c.Name);
        T_TestInt v;
        v.ObjectName_Full = L"Имя";
        v.Tarif = 2;
        v.SetGood(5);
        v.CustomFrStrValue_Good = L"custom";
        // Cleared after SetGood stamped it, so a non-zero year afterwards can only come from the
        // setter under test.
        v.DateTimeRead.Clear();
        c.Setter(v);
        EXPECT_EQ(v.Status, c.Status);
        EXPECT_EQ(v.Value, c.Payload);
        EXPECT_EQ(v.DateTimeRead.Year != 0, c.Stamped);
        EXPECT_EQ(v.ObjectName_Full, L"Имя");
        EXPECT_EQ(v.Tarif, 2);
        EXPECT_EQ(v.CustomFrStrValue_Good.empty(), c.Status != C_MVS_Good);
    }

    T_TestInt bad;
    TError err;
    err.Set_Parse(L"m", L"d");
    // SetBad with a TError takes its last code as BadReason; a later SetGood resets the reason to
    // C_ERC_NoError.
    bad.SetBad(err);
    EXPECT_EQ(bad.BadReason, C_ERC_Parse);
    bad.SetGood(1);
    EXPECT_EQ(bad.BadReason, C_ERC_NoError);
}

TEST(MeterValueBaseStatus, GoodQualityQueries)
{
    T_TestInt v;
    v.SetGood(-1);
    EXPECT_TRUE(v.IsWarning());
    EXPECT_TRUE(v.IsWrnFail());
    EXPECT_FALSE(v.IsNormal());
    // Quality is judged only while good: SetBad clears the negative payload and IsWarning turns
    // false.
    v.SetBad(C_ERC_Parse);
    EXPECT_FALSE(v.IsWarning()) << "only a good value is judged";
}

// ---------------------------------------------------------------- access modes and write marking

TEST(MeterValueBaseAccess, NewValueReadsButDoesNotWrite)
{
    // A new value shows all four long-form flags on and needs reading but not writing; the short
    // form reads n/a until an object is set.
    T_TestInt v;
    EXPECT_TRUE(v.IsReadNeeded());
    EXPECT_FALSE(v.IsWriteNeeded());
    EXPECT_EQ(v.GetFrStr_AccesMode(false), L"P+ E+ R+ W+");
    EXPECT_EQ(v.GetFrStr_AccesMode(true), L"n/a");
    // NP marks the object absent: P becomes n/a, R and W go off while E stays on, and reading is
    // no longer needed.
    v.SetAccessMode_NP();
    EXPECT_EQ(v.GetFrStr_AccesMode(false), L"n/a E+ R- W-");
    EXPECT_FALSE(v.IsReadNeeded());

    // Setting the OBIS makes the short form available; RO and RW differ only in the W flag.
    v.SetObis_RO(TObis(L"1.0.1.8.0.255"), 3, 2);
    EXPECT_EQ(v.GetFrStr_AccesMode(true), L"RE+ W-");
    EXPECT_EQ(v.GetFrStr_AccesMode(false), L"P+ E+ R+ W-");
    v.SetObis_RW(TObis(L"1.0.1.8.0.255"), 3, 2);
    EXPECT_EQ(v.GetFrStr_AccesMode(true), L"RE+ W+");

    // A write-only descriptor turns E and R off and W on, and SetObjectWithAccessMode copies the
    // descriptor into SourceCosemObject, as the class id shows.
    T_DLMS_AttrMetDescriptorWS writeOnly(TObis(L"0.0.1.0.0.255"), 8, 2);
    writeOnly.AccessMode = C_AAD_Write;
    v.SetObjectWithAccessMode(writeOnly);
    EXPECT_EQ(v.GetFrStr_AccesMode(false), L"P+ E- R- W+");
    EXPECT_EQ(v.SourceCosemObject.ClassID, 8);
}

TEST(MeterValueBaseAccess, SetWriteNeededVersusSetForWrite)
{
    T_TestInt readOnly;
    readOnly.SetAccessMode_RO();
    readOnly.WriteMode = 0;
    // SetWriteNeeded follows the access mode: on a read-only value it changes neither WriteMode
    // nor the status.
    readOnly.SetWriteNeeded();
    EXPECT_EQ(readOnly.WriteMode, 0);
    EXPECT_TRUE(readOnly.IsEmpty()) << "a read-only value is not touched";

    T_TestInt writable;
    writable.WriteMode = 0;
    writable.SetWriteNeeded();
    EXPECT_EQ(writable.WriteMode, 1);
    EXPECT_TRUE(writable.IsWriteNeeded());

    T_TestInt forced;
    forced.SetAccessMode_RO();
    // SetForWrite forces the mode and marks the value good even when read-only, yet IsWriteNeeded
    // still follows the access mode.
    forced.SetForWrite(3);
    EXPECT_EQ(forced.WriteMode, 3);
    EXPECT_TRUE(forced.IsGood());
    EXPECT_FALSE(forced.IsWriteNeeded()) << "still not writable";

    T_TestInt off;
    off.SetBad(C_ERC_Parse);
    off.SetForWrite(0);
    EXPECT_EQ(off.WriteMode, 0);
    EXPECT_TRUE(off.IsBad()) << "write mode 0 leaves the status";
}

// ---------------------------------------------------------------- reading

TEST(MeterValueBaseParse, RefusalIsABadValueNotAFailedCall)
{
    T_TestInt v;
    // A refusal is not a failed call: ParseFromResult returns true with nothing pushed, the value
    // turns bad with the code mapped from the access result, and the payload parser is never
    // called.
    T_DLMS_DataResult res = DataResultOf(L"01 03");
    TError err;
    EXPECT_TRUE(v.ParseFromResult(err, res, 2));
    EXPECT_FALSE(err.IsError());
    EXPECT_TRUE(v.IsBad());
    EXPECT_EQ(v.BadReason, GetErrorCode_E_DLMS_DataAccessResult(C_DLMS_DARes_RWDenied));
    EXPECT_EQ(v.SeenAttrNo, -1) << "the payload parser never saw a refusal";
}

TEST(MeterValueBaseParse, OutcomesAsTable)
{
    struct S_Case {
        const char* Name;
        const wchar_t* Wire;
        int AttrNo;
        bool MakeNull;
        E_MeterValueStatus Status;
        int64_t Value;
        int32_t SeenAttrNo;
        E_XDRTag XDRTag;
    };
    // Attribute 0 keeps the result's own AttrMetNo, 9 here, while any other number replaces it;
    // the XDR tag is recorded even when parsing fails, as in the octet-string row.
    const S_Case cases[] = {
        {"good", L"00 10 FF FE", 4, false, C_MVS_Good, -2, 4, ZRC_XDRT_Int16},
        {"attribute 0 keeps the result's", L"00 11 07", 0, false, C_MVS_Good, 7, 9, ZRC_XDRT_UInt8},
        {"class sets null", L"00 11 07", 2, true, C_MVS_NULL, 0, 2, ZRC_XDRT_UInt8},
        {"parse fails", L"00 09 01 41", 2, false, C_MVS_Bad, 0, 2, ZRC_XDRT_OctetString},
    };
    for (const S_Case& c : cases) {
        SCOPED_TRACE(c.Name);
        T_TestInt v;
        v.MakeNullOnParse = c.MakeNull;
        T_DLMS_DataResult res = DataResultOf(c.Wire);
        res.AttrMetNo = 9;
        TError err;
        EXPECT_TRUE(v.ParseFromResult(err, res, c.AttrNo));
        EXPECT_FALSE(err.IsError()) << "the caller's stack is untouched";
        EXPECT_EQ(v.Status, c.Status);
        EXPECT_EQ(v.Value, c.Value);
        EXPECT_EQ(v.SeenAttrNo, c.SeenAttrNo);
        EXPECT_EQ(v.XDRTag, c.XDRTag);
        if (c.Status == C_MVS_Bad) {
            EXPECT_NE(v.BadReason, C_ERC_NoError);
        }
    }
}

TEST(MeterValueBaseParse, ExceptionReachesTheCaller)
{
    T_TestInt v;
    v.ThrowOnParse = true;
    T_DLMS_DataResult res = DataResultOf(L"00 11 07");
    TError err;
    // An exception from the payload parser is the one outcome reported through the call: false,
    // C_ERC_Exception pushed, and the wrapper's name as details.
    EXPECT_FALSE(v.ParseFromResult(err, res, 2));
    EXPECT_EQ(err.GetLastCode(), C_ERC_Exception);
    EXPECT_EQ(err.GetLastItem()->MesDetails, L"T_MeterValueBase::ParseFromResult");
}

TEST(MeterValueBaseVariant, OutcomesAsTable)
{
    TVariant sint, text, bytes;
    sint.Set_SInt(12);
    text.Set_WStr(L"12");
    bytes.Set_Bytes(TByteVector{1});

    T_TestInt good;
    good.SetBad(C_ERC_Parse);
    EXPECT_TRUE(good.SetFromVariant(sint));
    EXPECT_TRUE(good.IsGood());
    EXPECT_EQ(good.Value, 12);

    struct S_Case {
        const char* Name;
        T_MeterValueBase* Value;
        const TVariant* Input;
        E_ErrorCode Reason;
    };
    T_TestInt unconverted, throwing;
    unconverted.SetGood(5);
    T_TestNoVariant noVariant;
    // Each failing route returns false and leaves the value bad with its own reason: a refused
    // kind gives C_ERC_Convert, the base default C_ERC_NoVirtual, a throw C_ERC_Exception.
    const S_Case cases[] = {
        {"unconverted kind", &unconverted, &text, C_ERC_Convert},
        {"class without variant support", &noVariant, &sint, C_ERC_NoVirtual},
        {"exception", &throwing, &bytes, C_ERC_Exception},
    };
    for (const S_Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_FALSE(c.Value->SetFromVariant(*c.Input));
        EXPECT_TRUE(c.Value->IsBad());
        EXPECT_EQ(c.Value->BadReason, c.Reason);
    }
    EXPECT_EQ(unconverted.Value, 0) << "the wrapper starts from empty";
}

// ---------------------------------------------------------------- copying

TEST(MeterValueBaseCopy, AssignCopiesSameTagOnly)
{
    T_TestInt src;
    src.SetObis_RW(TObis(L"1.0.1.8.0.255"), 3, 2);
    src.ObjectName_Full = L"Энергия";
    src.XDRTag = ZRC_XDRT_Int16;
    src.SetGood(7);

    T_TestInt other(C_MVT_UInt);
    // Neither Assign nor AssignBase accepts a source of another type tag: the target stays empty,
    // unnamed and keeps its tag; a null source is ignored too.
    other.Assign(&src);
    other.AssignBase(&src);
    EXPECT_TRUE(other.IsEmpty());
    EXPECT_EQ(other.Value, 0);
    EXPECT_TRUE(other.ObjectName_Full.empty());
    EXPECT_EQ(other.TypeTag, C_MVT_UInt);

    other.Assign(nullptr);
    EXPECT_TRUE(other.IsEmpty());

    T_TestInt same;
    same.Assign(&src);
    EXPECT_TRUE(same.IsGood());
    EXPECT_EQ(same.Value, 7);
    EXPECT_EQ(same.ObjectName_Full, L"Энергия");
    EXPECT_EQ(same.XDRTag, ZRC_XDRT_Int16);
    EXPECT_EQ(same.SourceCosemObject.Obis, TObis(L"1.0.1.8.0.255"));
}

TEST(MeterValueBaseCopy, CopyModifiedLeavesOriginalUnchanged)
{
    T_TestObject original;
    original.First.SetGood(5);
    original.Second.SetGood(6);
    original.SourceCosemObject.SelectorType = 1;
    original.SourceCosemObject.SelectorXDR.SetTag_Struct()->AddItemValue_UInt8(1);

    // Copies are made on another thread, as the engine hands a script back to the GUI.
    T_TestObject copied;
    std::thread([&] { copied = original; }).join();
    T_TestObject constructed(original);

    // Each copy is changed through Parts, directly and by Clear; the original below must still
    // hold 5, 6 and its one selector item.
    for (T_TestObject* copy : {&copied, &constructed}) {
        ASSERT_EQ(copy->Parts.size(), 2u);
        EXPECT_EQ(copy->Parts[0], &copy->First) << "references point at the copy's own members";
        EXPECT_EQ(copy->Parts[1], &copy->Second);
        copy->Parts[0]->SetGood(50);
        copy->Second.SetBad(C_ERC_Parse);
        copy->SourceCosemObject.SelectorXDR.Structure()->Items.clear();
        copy->Clear();
    }
    EXPECT_EQ(original.First.Value, 5);
    EXPECT_TRUE(original.Second.IsGood());
    EXPECT_EQ(original.Second.Value, 6);
    ASSERT_NE(original.SourceCosemObject.SelectorXDR.Structure(), nullptr);
    EXPECT_EQ(original.SourceCosemObject.SelectorXDR.Structure()->Items.size(), 1u);
    EXPECT_EQ(original.GetFrStr_Value(false), L"5/6");

    T_MeterValueBase* polymorphic = &copied;
    polymorphic->Assign(&original);
    EXPECT_EQ(copied.GetFrStr_Value(false), L"5/6");
    EXPECT_EQ(copied.Parts[0], &copied.First);
}
