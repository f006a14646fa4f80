/*
 * Tests the DLMS meter-value classes for push setup, push flags, status word, HDLC setup, limiter
 * and relay by feeding them A-XDR results written as hex. It checks the parsed fields, status,
 * error reasons, display texts, copies and Assign. The helpers build a T_DLMS_DataResult from hex
 * with Res, or a refused read with Refusal. Parse sends that result through the public
 * ParseFromResult wrapper, which records failure in the object's status and BadReason. RawParse
 * calls VM_ParseFromResult directly so the pushed TError stays visible. Most tests loop over a
 * table of cases under SCOPED_TRACE, so a failing row is reported with its hex or index.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "values/zr_metervalue_push.h"

using namespace Korvel::Elmeter;
using namespace Korvel::System;

namespace {

// Builds a data result from hex text and an attribute number. A bad hex string or a parse failure
// is only a non-fatal expectation carrying the hex, so the result is still returned and the
// calling test goes on.
T_DLMS_DataResult Res(const wchar_t* pHex, int pAttrNo)
{
    T_DLMS_DataResult result;
    TSmartBuffer buf;
    EXPECT_TRUE(buf.SetFromHexString(pHex)) << pHex;
    TError err;
    EXPECT_TRUE(result.Data.Parse(err, buf)) << pHex;
    result.AttrMetNo = pAttrNo;
    return result;
}

// Stands for a meter refusing the attribute: the result carries no data, only an RWDenied access
// result and the attribute number.
T_DLMS_DataResult Refusal(int pAttrNo)
{
    T_DLMS_DataResult result;
    result.DataAccessResult = C_DLMS_DARes_RWDenied;
    result.AttrMetNo = pAttrNo;
    return result;
}

// Runs the class's own parser, so that the pushed error (which the base wrapper drops) can be seen.
template <class T>
bool RawParse(T& pValue, const wchar_t* pHex, int pAttrNo, TError& pErr)
{
    T_DLMS_DataResult result = Res(pHex, pAttrNo);
    // Returns the parser's own success flag, so tables can expect false where the wrapper would
    // report success.
    return pValue.VM_ParseFromResult(pErr, result);
}

// Expects true even for rows whose value ends up Bad. The wrapper reports success and keeps the
// failure in GetStatus and BadReason, which the callers check afterwards.
template <class T>
void Parse(T& pValue, const wchar_t* pHex, int pAttrNo)
{
    T_DLMS_DataResult result = Res(pHex, pAttrNo);
    TError err;
    EXPECT_TRUE(pValue.ParseFromResult(err, result)) << pHex;
}

bool Contains(const UnicodeString& pText, const UnicodeString& pPart)
{
    // Substring test, used where only part of a long display text is fixed by the case.
    return pText.find(pPart) != UnicodeString::npos;
}

// {class 7, 1.0.99.1.0.255, attribute 2, data index 0}
const std::wstring C_Obj = L"12 00 07 09 06 01 00 63 01 00 FF 0F 02 12 00 00 ";
// A COSEM date-time of the given month, 2024, first day, midnight.
std::wstring Date(const wchar_t* pMonth)
{
    // A 12-byte octet string whose first two bytes, 07 E8 (0x07E8 = 2024), give the year. pMonth
    // must be exactly two hex digits. The trailing space lets results be concatenated directly
    // with the next item.
    return std::wstring(L"09 0C 07 E8 ") + pMonth + L" 01 FF 00 00 00 00 80 00 FF ";
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// Push setup

TEST(MvPushSettings, ObjectDefinitionsAsTable)
{
    using Def = T_MeterValue_PushSettings::S_PushObjectDef;
    // Hex is one definition without the surrounding array header. Details is compared with
    // MesDetails only when it is not empty, and Check runs only on rows expected to parse.
    struct Case {
        std::wstring Hex;
        bool Good;
        std::wstring Details;
        std::function<void(const Def&)> Check;
    };
    // A four-field column descriptor reused in the six-field row, where the first column is
    // asserted as class Register, 1.0.1.8.0.255.
    const std::wstring column = L"02 04 12 00 03 09 06 01 00 01 08 00 FF 0F 02 12 00 00 ";
    // Four fields give version 0, five add a restriction (version 1) and six add a column list
    // (version 2). The failing rows are seven or three fields, restriction type 3, an array in the
    // restriction slot, a column that is not a structure, and a five-byte logical name.
    const std::vector<Case> cases = {
        {L"02 04 " + C_Obj, true, L"",
         [](const Def& d) {
             EXPECT_EQ(d.StructVersion, Def::Ver_0);
             EXPECT_EQ(d.Object.ICID, C_ICID_ProfileGeneric);
             EXPECT_EQ(d.Object.LN.GetAsDecString(), L"1.0.99.1.0.255");
             EXPECT_EQ(d.Object.AttrNo, 2);
             EXPECT_EQ(d.RestrictionType, C_Restriction_None);
             EXPECT_TRUE(d.Columns.empty());
         }},
        {L"02 05 " + C_Obj + L"02 02 16 01 02 02 " + Date(L"01") + Date(L"02"), true, L"",
         [](const Def& d) {
             EXPECT_EQ(d.StructVersion, Def::Ver_1);
             EXPECT_EQ(d.RestrictionType, C_Restriction_ByDate);
             EXPECT_EQ(d.RestrByDate_From.Month, 1);
             EXPECT_EQ(d.RestrByDate_To.Month, 2);
             EXPECT_EQ(d.RestrByDate_To.Year, 2024);
             // Per these expectations the text shows only the start date of a date restriction,
             // after " с ", and never the end date.
             EXPECT_TRUE(Contains(d.GetFrStr(), L" с " + d.RestrByDate_From.GetFrStr_DateTime()));
             EXPECT_FALSE(Contains(d.GetFrStr(), d.RestrByDate_To.GetFrStr_DateTime()));
         }},
        {L"02 05 " + C_Obj + L"02 02 16 02 02 02 06 00 00 00 01 06 00 00 00 0A", true, L"",
         [](const Def& d) {
             // The range values are two uint32 items, 06 00 00 00 01 = 1 and 06 00 00 00 0A = 10.
             EXPECT_EQ(d.RestrictionType, C_Restriction_ByEntry);
             EXPECT_EQ(d.RestrByEntry_From, 1u);
             EXPECT_EQ(d.RestrByEntry_To, 10u);
         }},
        // Type 0 does not read its range: a null there is fine.
        {L"02 06 " + C_Obj + L"02 02 16 00 00 01 02 " + column +
             L"02 04 12 00 04 09 06 01 00 02 08 00 FF 0F 03 12 00 01",
         true, L"",
         [](const Def& d) {
             EXPECT_EQ(d.StructVersion, Def::Ver_2);
             ASSERT_EQ(d.Columns.size(), 2u);
             EXPECT_EQ(d.Columns[0].ICID, C_ICID_Register);
             EXPECT_EQ(d.Columns[0].LN.GetAsDecString(), L"1.0.1.8.0.255");
             EXPECT_EQ(d.Columns[1].ICID, C_ICID_Extended);
             EXPECT_EQ(d.Columns[1].LN.GetAsDecString(), L"1.0.2.8.0.255");
             // The second column's attribute comes from 0F 03 = 3 and its data index from 12 00 01
             // = 1.
             EXPECT_EQ(d.Columns[1].AttrNo, 3);
             EXPECT_EQ(d.Columns[1].DataIdx, 1u);
         }},
        {L"02 07 " + C_Obj + L"00 00 00", false, L"Ожидалось 4, 5 или 6 полей", nullptr},
        {L"02 03 12 00 07 09 06 01 00 63 01 00 FF 0F 02", false, L"Ожидалось 4, 5 или 6 полей", nullptr},
        {L"02 05 " + C_Obj + L"02 02 16 03 00", false, L"Тип поля restriction поддерживается 0, 1, 2", nullptr},
        {L"02 05 " + C_Obj + L"01 00", false, L"", nullptr},
        {L"02 06 " + C_Obj + L"02 02 16 00 00 01 01 12 00 03", false, L"", nullptr},
        // A logical name shorter than six bytes.
        {L"02 04 12 00 07 09 05 01 00 63 01 00 0F 02 12 00 00", false, L"", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Hex);
        T_MeterValue_PushSettings value;
        TError err;
        // Attribute 2 holds an array of definitions, so each row is wrapped as a one-element array
        // (01 01) and parsed as attribute 2.
        const std::wstring hex = L"01 01 " + c.Hex;
        EXPECT_EQ(RawParse(value, hex.c_str(), 2, err), c.Good);
        if (c.Good) {
            ASSERT_EQ(value.PushObjects.size(), 1u);
            c.Check(value.PushObjects[0]);
        } else {
            EXPECT_TRUE(value.PushObjects.empty()) << "a definition that fails is not appended";
            ASSERT_TRUE(err.IsError());
            // Every failure must carry C_ERC_Parse and a non-empty main message, whatever the
            // failing row.
            EXPECT_EQ(err.GetLastCode(), C_ERC_Parse);
            EXPECT_FALSE(err.GetLastItem()->MesMain.empty()) << "every failure names what it parsed";
            if (!c.Details.empty()) {
                EXPECT_EQ(err.GetLastItem()->MesDetails, c.Details);
            }
        }
    }
}

// Each row parses a single attribute into a fresh setup through the wrapper. It then checks Good
// or Bad and, where given, the fields that attribute fills.
TEST(MvPushSettings, AttributesAsTable)
{
    using PS = T_MeterValue_PushSettings;
    struct Case {
        int Attr;
        std::wstring Hex;
        E_MeterValueStatus Status;
        std::function<void(const PS&)> Check;
    };
    // Worked values: 12 01 2C = 300 for attribute 5 and F0 as int8 = -16 for attribute 9.
    // Attribute 7's {10-600^2} comes from 10, 2 and 0x0258 = 600, shown as first-third^second.
    // Attribute 12's interval 00 00 0E 10 = 3600. Each Bad row uses a wrong tag or field count for
    // the same attribute, such as an uint8 where attribute 5 reads an uint16.
    const std::vector<Case> cases = {
        {3, L"02 03 16 00 09 0D 31 30 2E 30 2E 30 2E 31 3A 34 30 35 39 16 00", C_MVS_Good,
         [](const PS& v) {
             EXPECT_EQ(v.Destination.Dest, L"10.0.0.1:4059");
             EXPECT_FALSE(v.Destination.IsHex);
         }},
        {3, L"02 03 16 01 09 03 00 01 FF 16 01", C_MVS_Good,
         [](const PS& v) {
             EXPECT_EQ(v.Destination.Dest, L"00 01 FF");
             EXPECT_TRUE(v.Destination.IsHex);
             EXPECT_EQ(v.Destination.TrnServiceType, C_PushTransport_UDP);
             EXPECT_EQ(v.Destination.MessageType, C_PushMessage_XML);
         }},
        {3, L"02 02 16 00 09 01 41", C_MVS_Bad, nullptr},
        {4, L"01 02 02 02 " + Date(L"03") + Date(L"04") + L"02 02 " + Date(L"05") + Date(L"06"), C_MVS_Good,
         [](const PS& v) {
             ASSERT_EQ(v.CommWindows.size(), 2u);
             EXPECT_EQ(v.CommWindows[0].StartTime.Month, 3);
             EXPECT_EQ(v.CommWindows[1].EndTime.Month, 6);
             EXPECT_TRUE(Contains(v.GetFrStr_Value(false), L", Окон: 2,"));
         }},
        {4, L"01 01 12 00 01", C_MVS_Bad, nullptr},
        {5, L"12 01 2C", C_MVS_Good, [](const PS& v) { EXPECT_EQ(v.StartRandom, 300); }},
        {5, L"11 05", C_MVS_Bad, nullptr},
        {6, L"11 03", C_MVS_Good, [](const PS& v) { EXPECT_EQ(v.NumberRetries, 3); }},
        {7, L"02 03 12 00 0A 12 00 02 12 02 58", C_MVS_Good,
         [](const PS& v) { EXPECT_TRUE(Contains(v.GetFrStr_Value(false), L", RepetitionDelay: {10-600^2}")); }},
        {7, L"02 03 12 00 0A 11 02 12 02 58", C_MVS_Bad, nullptr},
        {8, L"09 06 00 00 19 09 00 FF", C_MVS_Good,
         [](const PS& v) { EXPECT_TRUE(Contains(v.GetFrStr_Value(false), L", Port: 0.0.25.9.0.255")); }},
        {8, L"09 00", C_MVS_Good, [](const PS& v) { EXPECT_EQ(v.Port.IntVal, 0u); }},
        {8, L"09 05 00 00 19 09 00", C_MVS_Bad, nullptr},
        {9, L"0F F0", C_MVS_Good, [](const PS& v) { EXPECT_EQ(v.ClientSAP, -16); }},
        {10, L"01 00", C_MVS_Good, [](const PS& v) { EXPECT_TRUE(v.ProtectionParameters.empty()); }},
        {10, L"01 01 11 00", C_MVS_Bad, nullptr},
        {11, L"16 00", C_MVS_Good,
         [](const PS& v) { EXPECT_EQ(v.PushOperationMethod, C_PushOperMethod_Unconfirmed); }},
        {12, L"02 02 " + Date(L"07") + L"06 00 00 0E 10", C_MVS_Good,
         [](const PS& v) {
             EXPECT_EQ(v.ConfirmationParams.ConfirmStartDate.Month, 7);
             EXPECT_EQ(v.ConfirmationParams.Interval, 3600u);
         }},
        {12, L"02 02 " + Date(L"07") + L"12 0E 10", C_MVS_Bad, nullptr},
        {13, Date(L"08"), C_MVS_Good, [](const PS& v) { EXPECT_EQ(v.LastConfirm.Month, 8); }},
        {13, L"12 00 01", C_MVS_Bad, nullptr},
        // The logical name is not a setting: nothing changes.
        {1, L"09 06 00 00 19 09 00 FF", C_MVS_Good,
         [](const PS& v) { EXPECT_TRUE(Contains(v.GetFrStr_Value(false), L", Port: 0.0.0.0.0.0")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_wstring(c.Attr) + L": " + c.Hex);
        PS value;
        Parse(value, c.Hex.c_str(), c.Attr);
        EXPECT_EQ(value.GetStatus(), c.Status);
        if (c.Status == C_MVS_Bad) {
            // A Bad setup keeps a non-zero reason and shows only the error word instead of its
            // fields.
            EXPECT_NE(value.BadReason, C_ERC_NoError) << "a failed parse keeps its reason";
            EXPECT_EQ(value.GetFrStr_Value(false), L"ОШИБКА");
        }
        // Bad rows and some good rows carry no Check, so the call is guarded.
        if (c.Check)
            c.Check(value);
    }
}

// After a single attribute fails, everything read earlier is expected back at its defaults. That
// covers StartRandom, PushObjects and the operation method, which returns to Confirmed, while the
// fixed supported-port list keeps its three entries.
TEST(MvPushSettings, FailedAttributeReturnsTheWholeSetupToDefaults)
{
    T_MeterValue_PushSettings value;
    value.Reason = C_PushReason_LastBreath;
    Parse(value, L"12 01 2C", 5);
    // The two adjacent literals join at compile time into one array holding a single four-field
    // definition.
    Parse(value, L"01 01 02 04 " L"12 00 07 09 06 01 00 63 01 00 FF 0F 02 12 00 00", 2);
    ASSERT_TRUE(value.IsGood());
    EXPECT_TRUE(Contains(value.GetFrStr_Value(false), L"Объектов: 1, Назначение: "));

    // Attribute 6 reads an uint8 (11 03 in the table), so this enum makes it fail.
    Parse(value, L"16 00", 6);
    EXPECT_TRUE(value.IsBad());
    EXPECT_EQ(value.StartRandom, 0);
    EXPECT_TRUE(value.PushObjects.empty());
    EXPECT_EQ(value.PushOperationMethod, C_PushOperMethod_Confirmed);
    EXPECT_EQ(value.SupportedPorts.size(), 3u) << "the port list is fixed";
}

// The copy is changed after construction, and the original is checked at the end to prove those
// changes did not reach it.
TEST(MvPushSettings, CopyKeepsEveryFieldAndSharesNothing)
{
    T_MeterValue_PushSettings original;
    Parse(original, Date(L"09").c_str(), 13);
    Parse(original, L"02 03 16 00 09 03 41 42 43 16 00", 3);
    ASSERT_TRUE(original.IsGood());

    T_MeterValue_PushSettings copy(original);
    EXPECT_EQ(copy.LastConfirm.Month, 9);
    EXPECT_EQ(copy.Destination.Dest, L"ABC");
    copy.Destination.Dest = L"X";
    copy.LastConfirm.Clear();

    T_MeterValue_PushSettings assigned;
    // Assign takes a pointer and also brings over the Good status, not only the fields.
    assigned.Assign(&original);
    EXPECT_EQ(assigned.LastConfirm.Month, 9);
    EXPECT_TRUE(assigned.IsGood());
    EXPECT_EQ(original.Destination.Dest, L"ABC");
    EXPECT_EQ(original.LastConfirm.Month, 9);
}

// ---------------------------------------------------------------------------------------------------------------
// Push flags

TEST(MvPushFlags, BitsCountFromTheLeftIntoNamedFlags)
{
    T_MeterValue_PushFlags flags;
    // A 32-bit bit string (04 20) with bytes 80 08 00 01: bits count from the left, so 0x80 is bit
    // 0, 0x08 in the second byte is bit 12 and 0x01 in the last byte is bit 31. Bit 0 is
    // JrnDiagnostic, the first entry of BitFields.
    Parse(flags, L"04 20 80 08 00 01", 0);
    ASSERT_TRUE(flags.IsGood());
    EXPECT_TRUE(flags.JrnDiagnostic.IsGood());
    EXPECT_TRUE(flags.JrnDiagnostic.Value);
    EXPECT_TRUE(flags.ChangingIOState.Value);
    EXPECT_TRUE(flags.Reserved_8.Value);
    EXPECT_FALSE(flags.PowerInterrupt.Value);
    // A false flag is displayed as "Нет".
    EXPECT_EQ(flags.PowerInterrupt.GetFrStr_Value(false), L"Нет");
    EXPECT_EQ(flags.ChangingIOState.ObjectName_Full, L"Изменилось состояние входов/выходов");
    EXPECT_EQ(flags.MagneticField.ObjectName_Full, L"Воздействие мганитного поля");

    // Clear must leave every bit field empty, not merely false.
    flags.Clear();
    for (const T_MeterValue_Bool* field : flags.BitFields)
        EXPECT_TRUE(field->IsEmpty());
}

TEST(MvPushFlags, VersionOneHidesTheReservedBits)
{
    T_MeterValue_PushFlags flags;
    // Version 2 marks every bit field present.
    flags.SetVersion(2);
    for (const T_MeterValue_Bool* field : flags.BitFields)
        EXPECT_TRUE(field->AccessMode_Present);

    flags.SetVersion(1);
    // Version 1 is set first, so the all-zero parse, SetNotSupported and SetAll_Good(true) all run
    // under its rules. Fields with BitNo 21 and above stay not present and NotSup, while the lower
    // 21 end up Good and true, also as seen through GetBit.
    Parse(flags, L"04 20 00 00 00 00", 0);
    flags.SetNotSupported();
    flags.SetAll_Good(true);
    ASSERT_EQ(flags.BitFields.size(), 32u);
    for (const T_MeterValue_Bool* field : flags.BitFields) {
        SCOPED_TRACE(field->BitNo);
        const bool hidden = field->BitNo >= 21;
        EXPECT_EQ(field->AccessMode_Present, !hidden);
        EXPECT_EQ(field->IsNotSup(), hidden);
        EXPECT_EQ(field->IsGood() && field->Value, !hidden);
        EXPECT_EQ(flags.GetBit(field->BitNo), !hidden);
    }
}

TEST(MvPushFlags, CopyOwnsItsBitFields)
{
    T_MeterValue_PushFlags original;
    original.SetVersion(1);
    Parse(original, L"04 20 80 00 00 00", 0);

    // The copied BitFields must point into the copy itself, and the version-1 hiding of reserved
    // fields is carried over.
    T_MeterValue_PushFlags copy(original);
    ASSERT_EQ(copy.BitFields.size(), 32u);
    EXPECT_EQ(copy.BitFields[0], &copy.JrnDiagnostic);
    EXPECT_TRUE(copy.JrnDiagnostic.Value);
    EXPECT_FALSE(copy.Reserved_8.AccessMode_Present);
    EXPECT_EQ(copy.Reserved_8.ObjectName_Full, L"Зарезервировано для нужд производителя");

    // Changing and clearing the copy must leave the original's value and Good status as they were.
    copy.JrnDiagnostic.SetGood(false);
    copy.Clear();
    EXPECT_TRUE(original.JrnDiagnostic.Value);
    EXPECT_TRUE(original.JrnDiagnostic.IsGood());

    T_MeterValue_PushFlags assigned;
    // operator= also rebinds the pointer list to the target's own members.
    assigned = original;
    EXPECT_EQ(assigned.BitFields[0], &assigned.JrnDiagnostic);
    EXPECT_TRUE(assigned.JrnDiagnostic.Value);
}

// ---------------------------------------------------------------------------------------------------------------
// Status

TEST(MvStatus, FlagsCountFromTheRight)
{
    // ReadBits is the bit-string length. Fields with a BitNo at or beyond it must stay empty, not
    // false.
    struct Case {
        const wchar_t* Hex;
        std::vector<uint16_t> SetBits;
        unsigned ReadBits;
    };
    // Bits count from the right. 00 00 00 01 sets bit 0. In 08 01 00 40, 0x40 is bit 6, 0x01 in
    // the second byte is bit 16 and 0x08 in the first is bit 27. 80 00 00 00 is bit 31, which has
    // no field among the 28, so nothing is set.
    const std::vector<Case> cases = {
        {L"04 20 00 00 00 01", {0}, 32},
        {L"04 20 80 00 00 00", {}, 32},
        {L"04 20 08 01 00 40", {6, 16, 27}, 32},
        {L"04 10 FF FF", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Hex);
        T_MeterValue_Status status;
        Parse(status, c.Hex, 0);
        ASSERT_TRUE(status.IsGood());
        // The status always has 28 bit fields, whether 16 or 32 bits were read.
        ASSERT_EQ(status.BitFields.size(), 28u);
        for (const T_MeterValue_Bool* field : status.BitFields) {
            SCOPED_TRACE(field->BitNo);
            if (field->BitNo >= c.ReadBits) {
                EXPECT_TRUE(field->IsEmpty());
                continue;
            }
            const bool set = std::find(c.SetBits.begin(), c.SetBits.end(), field->BitNo) != c.SetBits.end();
            EXPECT_TRUE(field->IsGood());
            EXPECT_EQ(field->Value, set);
        }
    }
}

TEST(MvStatus, FalseNormalFlagsWarnWhenSet)
{
    struct Case {
        const wchar_t* Hex;
        // A pointer to member picks which status field the row checks.
        T_MeterValue_Bool T_MeterValue_Status::*Field;
        const wchar_t* Text;
        bool Warning;
    };
    // Bit positions follow the right-to-left rule: 00 01 00 00 is bit 16, 00 02 00 00 bit 17, 00
    // 00 00 20 bit 5, 00 00 00 80 bit 7 and 08 00 00 00 bit 27. Only battery, body and phase
    // faults raise a warning when set. A clear battery bit gives the normal text and no warning.
    const std::vector<Case> cases = {
        {L"04 20 00 01 00 00", &T_MeterValue_Status::BatteryFail, L"Разряжена", true},
        {L"04 20 00 00 00 00", &T_MeterValue_Status::BatteryFail, L"Исправна", false},
        {L"04 20 00 02 00 00", &T_MeterValue_Status::ButtonPrg, L"Нажата", false},
        {L"04 20 00 00 00 20", &T_MeterValue_Status::BodyIsOpen, L"Открыта", true},
        {L"04 20 00 00 00 80", &T_MeterValue_Status::LoadConnected, L"Да", false},
        {L"04 20 08 00 00 00", &T_MeterValue_Status::AbnormalPhases, L"Нарушена", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Hex);
        T_MeterValue_Status status;
        Parse(status, c.Hex, 0);
        const T_MeterValue_Bool& field = status.*c.Field;
        EXPECT_EQ(field.GetFrStr_Value(false), c.Text);
        EXPECT_EQ(field.IsWarning(), c.Warning);
    }
}

TEST(MvStatus, PrintListCopyAndVariant)
{
    T_MeterValue_Status original;
    // PrintFields holds 28 entries ending with PhaseSequenceFld, which is not one of the parsed
    // bits and is set on its own below.
    ASSERT_EQ(original.PrintFields.size(), 28u);
    EXPECT_EQ(original.PrintFields[0], &original.VoltageUnderLimit);
    EXPECT_EQ(original.PrintFields[26], &original.CoverRemoved);
    EXPECT_EQ(original.PrintFields[27], &original.PhaseSequenceFld);
    Parse(original, L"04 20 00 00 00 01", 0);
    original.PhaseSequenceFld.SetGood(int64_t{2});

    // Both pointer lists must be rebound to the copy, and a change to the copy must not reach the
    // original.
    T_MeterValue_Status copy(original);
    EXPECT_EQ(copy.PrintFields[27], &copy.PhaseSequenceFld);
    EXPECT_EQ(copy.BitFields[0], &copy.VoltageUnderLimit);
    EXPECT_TRUE(copy.VoltageUnderLimit.Value);
    EXPECT_EQ(copy.PhaseSequenceFld.Value, 2);
    copy.VoltageUnderLimit.SetGood(false);
    EXPECT_TRUE(original.VoltageUnderLimit.Value);

    T_MeterValue_Status assigned;
    assigned.Assign(&original);
    EXPECT_EQ(assigned.PhaseSequenceFld.Value, 2);
    EXPECT_TRUE(assigned.VoltageUnderLimit.Value);

    // A clear keeps the phase sequence: it is read from its own object.
    assigned.Clear();
    EXPECT_TRUE(assigned.VoltageUnderLimit.IsEmpty());
    EXPECT_TRUE(assigned.PhaseSequenceFld.IsGood());

    TVariant variant;
    variant.Set_UInt(1);
    // A plain unsigned variant is rejected and leaves the status Bad.
    EXPECT_FALSE(assigned.SetFromVariant(variant));
    EXPECT_TRUE(assigned.IsBad());
}

// ---------------------------------------------------------------------------------------------------------------
// HDLC setup

TEST(MvHdlcSetup, NewSetupHasNothingRead)
{
    // A fresh setup has its speed default of 9600 but no read value, so nothing is marked for
    // writing. Address limits are 16..16381 and the receive window maximum is 1.
    T_MeterValue_HDLCSetup setup;
    EXPECT_TRUE(setup.SerialSpeed.IsEmpty()) << "an unread speed is not offered for writing";
    EXPECT_FALSE(setup.SerialSpeed.IsWriteNeeded());
    EXPECT_EQ(setup.SerialSpeed.DefValue, uint64_t{C_SerialSpeed_9600});
    EXPECT_EQ(setup.PortProfile, T_MeterValue_HDLCSetup::C_Unknown);
    EXPECT_EQ(setup.GetFrStr_Value(false), L"-");
    EXPECT_EQ(setup.DeviceAddress.MinValue, 16u);
    EXPECT_EQ(setup.DeviceAddress.MaxValue, 16381u);
    EXPECT_EQ(setup.WinSize_Receive.MaxValue, 1u);
}

TEST(MvHdlcSetup, StatusCountsTheFieldsAsTable)
{
    struct Step {
        int Attr;
        // A null Hex makes the loop build a Refusal instead of parsing data.
        const wchar_t* Hex; // null: the meter refused the attribute
    };
    struct Case {
        std::vector<Step> Steps;
        E_MeterValueStatus Setup;
        E_ErrorCode Reason;
    };
    // The rows fix how status and reason combine across attributes. Attribute 10 alone is Bad with
    // NoSupportedMode, but after a good attribute 2 the setup stays Good. A visible string for
    // attribute 9 gives Convert unless attribute 2 was read first, and that Convert reason
    // survives a later attribute 10. A refusal of attribute 4 after attribute 3 maps RWDenied to
    // an error code, and a later good attribute 5 makes the setup Good again with no reason.
    const std::vector<Case> cases = {
        {{{3, L"11 01"}}, C_MVS_Good, C_ERC_NoError},
        {{{10, L"11 01"}}, C_MVS_Bad, C_ERC_NoSupportedMode},
        {{{2, L"16 05"}, {10, L"11 01"}}, C_MVS_Good, C_ERC_NoError},
        {{{9, L"0A 01 41"}}, C_MVS_Bad, C_ERC_Convert},
        {{{2, L"16 05"}, {9, L"0A 01 41"}}, C_MVS_Good, C_ERC_NoError},
        {{{9, L"0A 01 41"}, {10, L"11 01"}}, C_MVS_Bad, C_ERC_Convert},
        {{{3, L"11 01"}, {4, nullptr}}, C_MVS_Bad, GetErrorCode_E_DLMS_DataAccessResult(C_DLMS_DARes_RWDenied)},
        {{{3, L"11 01"}, {4, nullptr}, {5, L"12 00 80"}}, C_MVS_Good, C_ERC_NoError},
    };
    for (std::size_t idx = 0; idx < cases.size(); ++idx) {
        SCOPED_TRACE(idx);
        const Case& c = cases[idx];
        T_MeterValue_HDLCSetup setup;
        for (const Step& step : c.Steps) {
            TError err;
            T_DLMS_DataResult result = step.Hex != nullptr ? Res(step.Hex, step.Attr) : Refusal(step.Attr);
            // ParseFromResult must report success for every step, refusals included; the outcome
            // shows only in status and reason.
            EXPECT_TRUE(setup.ParseFromResult(err, result));
        }
        EXPECT_EQ(setup.GetStatus(), c.Setup);
        EXPECT_EQ(setup.BadReason, c.Reason);
    }
}

TEST(MvHdlcSetup, TextShowsEveryField)
{
    T_MeterValue_HDLCSetup setup;
    const std::vector<std::pair<int, const wchar_t*>> attrs = {
        {2, L"16 05"}, {3, L"11 01"}, {4, L"11 01"}, {5, L"12 00 80"},
        {6, L"12 00 80"}, {7, L"12 00 19"}, {8, L"12 00 78"}, {9, L"12 00 10"},
    };
    // Worked values for the text below: 12 00 10 = 16 for the address, 12 00 80 = 128 for both
    // info sizes, 0x19 = 25 and 0x78 = 120 for the timeouts, and enum 5 shown as speed 9600.
    for (const auto& [attr, hex] : attrs)
        Parse(setup, hex, attr);
    T_MeterValue_UInt mask(0);
    // A clear bit 0 in the mask gives the HDLC profile, shown as "With HDLC".
    setup.SetPortProfile(0, mask);
    EXPECT_EQ(setup.GetFrStr_Value(false),
              L"Addr: 16 (With HDLC), Speed: 9600, Win: 1/1, InfoSize: 128/128, TimeOuts: 25/120");

    // A clear keeps the fields and resets only the port protocol.
    setup.Clear();
    EXPECT_EQ(setup.DeviceAddress.Value, 16u);
    EXPECT_TRUE(setup.DeviceAddress.IsGood());
    EXPECT_EQ(setup.PortProfile, T_MeterValue_HDLCSetup::C_Unknown);

    T_MeterValue_HDLCSetup unreadSpeed;
    Parse(unreadSpeed, L"12 00 10", 9);
    Parse(unreadSpeed, L"0A 01 41", 2);
    // With speed unreadable and no port profile set, the text shows an empty protocol after "With"
    // and the error word for the speed.
    EXPECT_TRUE(Contains(unreadSpeed.GetFrStr_Value(false), L"Addr: 16 (With ), Speed: ОШИБКА, Win: "));
}

TEST(MvHdlcSetup, PortProfileFromTheMask)
{
    using HS = T_MeterValue_HDLCSetup;
    struct Case {
        unsigned BitNo;
        E_MeterValueStatus MaskStatus;
        uint64_t Mask;
        HS::E_PortProtocol Expected;
        const wchar_t* Text;
    };
    // A set bit gives TCP/UDP and a clear one HDLC (mask 3 has bit 2 clear). Bit 8 of 0x1FF yields
    // Unknown with no text. A NotSupported mask gives NotSupported, and a Bad mask gives Unknown.
    const std::vector<Case> cases = {
        {2, C_MVS_Good, 4, HS::C_TCPUDP, L"TCP/UDP"},
        {2, C_MVS_Good, 3, HS::C_HDLC, L"HDLC"},
        {8, C_MVS_Good, 0x1FF, HS::C_Unknown, L""},
        {2, C_MVS_NotSupported, 4, HS::C_NotSupported, L"н/д"},
        {2, C_MVS_Bad, 4, HS::C_Unknown, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.BitNo);
        HS setup;
        T_MeterValue_UInt mask(c.Mask);
        mask.SetStatus(c.MaskStatus);
        setup.SetPortProfile(c.BitNo, mask);
        EXPECT_EQ(setup.PortProfile, c.Expected);
        EXPECT_EQ(setup.GetFrStr_PortProfile(), c.Text);
    }
    HS notSupported;
    // When the setup itself is NotSup, the profile is NotSupported even though bit 2 of mask 4 is
    // set.
    notSupported.SetNotSup();
    T_MeterValue_UInt mask(4);
    notSupported.SetPortProfile(2, mask);
    EXPECT_EQ(notSupported.PortProfile, HS::C_NotSupported);
}

TEST(MvHdlcSetup, CopyAssignAndVariant)
{
    T_MeterValue_HDLCSetup original;
    Parse(original, L"12 00 10", 9);
    original.WritePortProfile = true;
    T_MeterValue_UInt mask(1);
    // Bit 0 of mask 1 is set, so the profile becomes TCP/UDP, as the assigned check below
    // confirms.
    original.SetPortProfile(0, mask);

    T_MeterValue_HDLCSetup copy(original);
    EXPECT_TRUE(copy.WritePortProfile);
    copy.DeviceAddress.SetGood(uint64_t{17});

    T_MeterValue_HDLCSetup assigned;
    assigned.Assign(&original);
    EXPECT_EQ(assigned.DeviceAddress.Value, 16u);
    EXPECT_EQ(assigned.PortProfile, T_MeterValue_HDLCSetup::C_TCPUDP);
    // Assign copies address and profile but not WritePortProfile, whereas the copy constructor
    // keeps it.
    EXPECT_FALSE(assigned.WritePortProfile) << "the write request is the page's own";
    EXPECT_EQ(original.DeviceAddress.Value, 16u);

    TVariant variant;
    variant.Set_UInt(1);
    // A variant set fails with NoVirtual and leaves the read address as it was.
    EXPECT_FALSE(original.SetFromVariant(variant));
    EXPECT_EQ(original.BadReason, C_ERC_NoVirtual);
    EXPECT_EQ(original.DeviceAddress.Value, 16u);
}

// ---------------------------------------------------------------------------------------------------------------
// Limiter

TEST(MvLimiter, CurrentActionMatching)
{
    struct Case {
        const wchar_t* Hex;
        int32_t Expected;
    };
    // Attribute 11 holds two {script name, selector} pairs, over-threshold first. Row two's over
    // selector 2 matches index 0. Row three's under selector 7 matches nothing. Row four names
    // script 0.0.10.0.107.255, which no action uses.
    const std::vector<Case> cases = {
        // Over the threshold selector 0 (none): the under-threshold pair is in force.
        {L"02 02 02 02 09 06 00 00 0A 00 6A FF 12 00 00 02 02 09 06 00 00 0A 00 6A FF 12 00 01", 1},
        {L"02 02 02 02 09 06 00 00 0A 00 6A FF 12 00 02 02 02 09 06 00 00 0A 00 6A FF 12 00 01", 0},
        {L"02 02 02 02 09 06 00 00 0A 00 6A FF 12 00 00 02 02 09 06 00 00 0A 00 6A FF 12 00 07", -1},
        {L"02 02 02 02 09 06 00 00 0A 00 6B FF 12 00 00 02 02 09 06 00 00 0A 00 6B FF 12 00 01", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Hex);
        T_MeterValue_Limiter limiter;
        // Action index 0 waits for selector 2 and index 1 for selector 1, both on the same script
        // name. CurrentAction is therefore the matching index, or -1.
        for (uint16_t start : {2, 1}) {
            T_LimiterAction action;
            action.Obis = TObis(L"0.0.10.0.106.255");
            action.ID_ConditionStart = start;
            limiter.PossibleActions.push_back(action);
        }
        Parse(limiter, c.Hex, 11);
        EXPECT_TRUE(limiter.IsGood());
        EXPECT_EQ(limiter.CurrentAction, c.Expected);
    }
}

TEST(MvLimiter, AttributeErrorsAsTable)
{
    struct Case {
        int Attr;
        const wchar_t* Hex;
        E_ErrorCode Code;
        std::wstring Main;
    };
    // Failing rows: an array where a structure is due, a two-byte logical name, unsupported
    // attributes 4 and 5, an empty inner structure, and an uint8 selector where an uint16 is read.
    const std::vector<Case> cases = {
        {2, L"01 00", C_ERC_Parse, L"Ограничитель. Класс 71, атрибут 2. Ожидался тип XDR 'структура'"},
        {2, L"02 03 12 00 03 09 02 01 00 0F 02", C_ERC_Parse, L""},
        {4, L"06 00 00 00 01", C_ERC_NoSupportedMode, L"Ограничитель. Атрибут # 4 не поддерживается"},
        {5, L"06 00 00 00 01", C_ERC_NoSupportedMode, L"Ограничитель. Атрибут # 5 не поддерживается"},
        {11, L"01 00", C_ERC_Parse, L"Ограничитель. Класс 71, атрибут 11. Ожидался тип XDR 'структура'"},
        {11, L"02 02 02 00 12 00 01", C_ERC_Parse,
         L"Ограничитель. Класс 71, атрибут 11. В структуре ожидались поля {Структура, Структура}"},
        {11, L"02 02 02 02 09 06 00 00 0A 00 6A FF 11 00 02 02 09 06 00 00 0A 00 6A FF 12 00 01", C_ERC_Parse,
         L"Ограничитель. Класс 71, атрибут 11. Нарушена структура полей"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Hex);
        T_MeterValue_Limiter limiter;
        TError err;
        EXPECT_FALSE(RawParse(limiter, c.Hex, c.Attr, err));
        EXPECT_EQ(err.GetLastCode(), c.Code);
        EXPECT_EQ(err.GetLastItem()->MesMain, c.Main);
        // A failed parse must not leave a partly filled monitored-object descriptor.
        EXPECT_TRUE(limiter.MonitoringObject.IsEmpty()) << "no half-read descriptor";

        T_MeterValue_Limiter wrapped;
        // The same input through the wrapper gives a Bad limiter whose reason equals the code
        // pushed by the raw parser.
        Parse(wrapped, c.Hex, c.Attr);
        EXPECT_TRUE(wrapped.IsBad());
        EXPECT_EQ(wrapped.BadReason, c.Code);
    }
}

TEST(MvLimiter, MonitoredObjectThresholdAndDuration)
{
    T_MeterValue_Limiter limiter;
    limiter.Type = T_MeterValue_Limiter::C_LimType_Over;
    // The scaler is set on the current monitored value before the threshold is read, so 05 FF FF
    // FF 9C = -100 becomes -100 × 10^-1 = -10.0, and the threshold takes that scaler.
    limiter.CurMonObjectValue.Scaler.Scaler = -1;
    Parse(limiter, L"02 03 12 00 03 09 06 01 00 01 07 00 FF 0F 02", 2);
    Parse(limiter, L"05 FF FF FF 9C", 3);
    // Duration is 06 00 00 00 3C = 60.
    Parse(limiter, L"06 00 00 00 3C", 7);
    ASSERT_TRUE(limiter.IsGood());
    EXPECT_EQ(limiter.MonitoringObject.ClassID, 3);
    EXPECT_EQ(limiter.MonitoringObject.Obis.GetAsDecString(), L"1.0.1.7.0.255");
    EXPECT_EQ(limiter.MonitoringObject.AttrMetNo, 2);
    EXPECT_TRUE(limiter.Thresold.IsGood());
    EXPECT_DOUBLE_EQ(limiter.Thresold.Value, -10.0);
    EXPECT_EQ(limiter.Thresold.Scaler.Scaler, -1);
    EXPECT_EQ(limiter.Thresold.XDRTag, ZRC_XDRT_Int32) << "a write uses the type that was read";
    EXPECT_EQ(limiter.Duration.Value, 60u);
    const UnicodeString text = limiter.GetFrStr_Value(false);
    // rfind with position 0 checks that the text starts with the type, the monitored object and
    // the threshold label.
    EXPECT_EQ(text.rfind(L"Over Mon:" + limiter.MonitoringObject.GetFrStr() + L" Thr: ", 0), 0u) << text;

    // A threshold that is no integer fails alone; the limiter goes on.
    Parse(limiter, L"0A 01 41", 3);
    EXPECT_TRUE(limiter.IsGood());
    EXPECT_TRUE(limiter.Thresold.IsBad());
    EXPECT_TRUE(Contains(limiter.GetFrStr_Value(false), L" Thr: ОШИБКА"));
}

TEST(MvLimiter, AssignCopiesTheReadPartOnly)
{
    T_MeterValue_Limiter original;
    original.MonitoringObject_FullName = L"Мощность";
    original.IsNegativeValue = true;
    original.CurrentAction = 3;
    original.WriteResult.Set(false, TError());
    original.Duration.SetGood(uint64_t{30});

    T_MeterValue_Limiter assigned;
    assigned.Assign(&original);
    EXPECT_EQ(assigned.CurrentAction, 3);
    EXPECT_EQ(assigned.Duration.Value, 30u);
    EXPECT_TRUE(assigned.WriteResult.IsError());
    EXPECT_TRUE(assigned.MonitoringObject_FullName.empty());
    EXPECT_FALSE(assigned.IsNegativeValue);

    T_MeterValue_Limiter copy(original);
    EXPECT_EQ(copy.MonitoringObject_FullName, L"Мощность");
    EXPECT_TRUE(copy.IsNegativeValue);

    TVariant variant;
    variant.Set_UInt(1);
    // The variant is rejected with NoVirtual and CurrentAction stays at 3.
    EXPECT_FALSE(original.SetFromVariant(variant));
    EXPECT_EQ(original.BadReason, C_ERC_NoVirtual);
    EXPECT_EQ(original.CurrentAction, 3);
}

// ---------------------------------------------------------------------------------------------------------------
// Relay

TEST(MvRelay, TextsAsTable)
{
    struct Case {
        const wchar_t* ControlState;
        std::wstring Text;
    };
    // Attribute 3's enum is named for 0, 1 and 2, and any other number is shown as "# n". A
    // visible string puts the error word in that field alone while the relay stays Good.
    const std::vector<Case> cases = {
        {L"16 01", L"OutputState: Да, ControlState: 1 (Подключено), ControlMode: 4"},
        {L"16 00", L"OutputState: Да, ControlState: 0 (Отключено), ControlMode: 4"},
        {L"16 02", L"OutputState: Да, ControlState: 2 (Готово к подключению), ControlMode: 4"},
        {L"16 07", L"OutputState: Да, ControlState: 7 (# 7), ControlMode: 4"},
        {L"0A 01 41", L"OutputState: Да, ControlState: ОШИБКА, ControlMode: 4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ControlState);
        T_MeterValue_Relay relay;
        // Attribute 2 is a boolean true (03 01), shown as "Да", and attribute 4 is enum 4.
        Parse(relay, L"03 01", 2);
        Parse(relay, c.ControlState, 3);
        Parse(relay, L"16 04", 4);
        EXPECT_TRUE(relay.IsGood());
        EXPECT_EQ(relay.GetFrStr_Value(false), c.Text);
    }
}

TEST(MvRelay, UnknownAttributeAndVariantEmptyTheFields)
{
    T_MeterValue_Relay relay;
    Parse(relay, L"03 00", 2);
    relay.ExecMethod = T_MeterValue_Relay::C_Method_2_Reconnect;
    relay.DelayReload = 500;

    T_MeterValue_Relay copy(relay);
    // An unknown attribute makes the relay Bad with NoSupportedMode. It empties OutputState and
    // resets ExecMethod, but DelayReload keeps its value.
    Parse(copy, L"16 01", 5);
    EXPECT_TRUE(copy.IsBad());
    EXPECT_EQ(copy.BadReason, C_ERC_NoSupportedMode);
    EXPECT_TRUE(copy.OutputState.IsEmpty());
    EXPECT_EQ(copy.ExecMethod, T_MeterValue_Relay::C_Method_0_NoExecute);
    EXPECT_EQ(copy.DelayReload, 500);
    EXPECT_TRUE(relay.OutputState.IsGood()) << "the original is untouched";
    EXPECT_EQ(relay.ExecMethod, T_MeterValue_Relay::C_Method_2_Reconnect);

    T_MeterValue_Relay assigned;
    assigned.Assign(&relay);
    EXPECT_EQ(assigned.ExecMethod, T_MeterValue_Relay::C_Method_2_Reconnect);
    // Assign copies ExecMethod, and the text starts with the false output state read from 03 00
    // and an unread control state "-".
    EXPECT_EQ(assigned.GetFrStr_Value(true).rfind(L"OutputState: Нет, ControlState: -", 0), 0u);

    TVariant variant;
    variant.Set_UInt(1);
    // The variant is rejected with Convert and also empties the output state.
    EXPECT_FALSE(relay.SetFromVariant(variant));
    EXPECT_EQ(relay.BadReason, C_ERC_Convert);
    EXPECT_TRUE(relay.OutputState.IsEmpty());
}
