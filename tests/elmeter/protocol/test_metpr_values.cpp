// The value services against the test meter: registers with their scalers through the model's cache file,
// values of a type the meter decides, writes of register and bit-string values, profile columns and buffers,
// and the data collector's filtered profile.

#include <gtest/gtest.h>

#include <filesystem>

#include "metpr_test_util.h"

using namespace metpr_test;

namespace {

const std::string C_Energy = "1.0.1.8.0.255";
const std::string C_Demand = "1.0.1.4.0.255";

TByteVector ScalerUnit(int8_t pScaler, uint8_t pUnit)
{
    return T_AxdrWriter().Structure(2).Integer(pScaler).Enum(pUnit).Bytes();
}

// A register value whose source is the attribute 2 of pObis.
T_MeterValue_Scaled Register(const std::string& pObis, uint16_t pClassId = C_ICID_Register)
{
    T_MeterValue_Scaled value;
    value.SetObis_RW(TObis(Str_ConvertToString(pObis)), pClassId, 2);
    return value;
}

class MetPrValues : public ::testing::TestWithParam<E_Line> {
protected:
    T_MeterRig Rig;
};

// The model's scalers live in a file of the reference folder: the first read of a register costs two Gets,
// every later one, in this connection or after a restart of the program, one.
TEST_P(MetPrValues, AScalerIsReadOnceAndThenServedFromTheCacheFile)
{
    Rig.Meter.AddObject(3, C_Energy, 2, T_AxdrWriter().DoubleLongUnsigned(123456).Bytes());
    Rig.Meter.AddObject(3, C_Energy, 3, ScalerUnit(-3, C_COSEM_Unit_WattHour));
    Rig.Meter.AddObject(5, C_Demand, 2, T_AxdrWriter().DoubleLong(-1500).Bytes());
    Rig.Meter.AddObject(5, C_Demand, 4, ScalerUnit(1, C_COSEM_Unit_Watt));
    Rig.Start(GetParam());
    for (int connection = 0; connection < 2; ++connection) {
        SCOPED_TRACE(connection == 0 ? "first connection" : "after a restart");
        ASSERT_TRUE(Rig.Open()) << Rig.Err.GetFrStr();
        for (int read = 0; read < 2; ++read) {
            T_MeterValue_Scaled energy = Register(C_Energy);
            ASSERT_TRUE(Rig.Spodes().LoadMeterValue(Rig.Err, energy, false)) << Rig.Err.GetFrStr();
            ASSERT_TRUE(energy.IsGood());
            EXPECT_DOUBLE_EQ(energy.Value, 123.456);
            EXPECT_EQ(energy.Scaler.Scaler, -3);
            EXPECT_EQ(energy.Scaler.Edizm, C_COSEM_Unit_WattHour);
            EXPECT_EQ(energy.XDRTag, ZRC_XDRT_UInt32);
            T_MeterValue_Scaled demand = Register(C_Demand, C_ICID_Demand);
            ASSERT_TRUE(Rig.Spodes().LoadMeterValueScaled(Rig.Err, demand)) << Rig.Err.GetFrStr();
            EXPECT_DOUBLE_EQ(demand.Value, -15000);
        }
        ASSERT_TRUE(Rig.Close()) << Rig.Err.GetFrStr();
        Rig.StartProgram();
    }
    EXPECT_EQ(Rig.Meter.Reads(3, C_Energy, 2), 4u);
    EXPECT_EQ(Rig.Meter.Reads(3, C_Energy, 3), 1u);
    EXPECT_EQ(Rig.Meter.Reads(5, C_Demand, 4), 1u);
    bool cacheFile = false;
    for (const auto& entry : std::filesystem::directory_iterator(Rig.Folder.Path()))
        cacheFile = cacheFile || entry.path().extension() == ".imc";
    EXPECT_TRUE(cacheFile);
}

// A scaler the meter refuses, or answers in a form that is no scaler, never reaches the cache: the value is
// bad, the call fails, and the next read asks the meter again.
TEST_P(MetPrValues, ARefusedOrMalformedScalerIsNeverCached)
{
    struct S_Case {
        const char* Name;
        TByteVector Scaler;
        S_DlmsAccess Access;
        E_ErrorCode Code;
    };
    const S_Case cases[] = {
        {"refused", ScalerUnit(-3, C_COSEM_Unit_WattHour), {{}, {}}, C_ERC_ExtDevice},
        {"malformed", T_AxdrWriter().Unsigned(3).Bytes(), {}, C_ERC_Parse},
    };
    Rig.Meter.AddObject(3, C_Energy, 2, T_AxdrWriter().DoubleLongUnsigned(123456).Bytes());
    Rig.Start(GetParam());
    ASSERT_TRUE(Rig.Open()) << Rig.Err.GetFrStr();
    for (const S_Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Rig.Meter.AddObject(3, C_Energy, 3, c.Scaler, c.Access);
        const std::size_t before = Rig.Meter.Reads(3, C_Energy, 3);
        for (int read = 0; read < 2; ++read) {
            Rig.Err.Clear();
            T_MeterValue_Scaled energy = Register(C_Energy);
            EXPECT_FALSE(Rig.Spodes().LoadMeterValue(Rig.Err, energy, false));
            EXPECT_EQ(Rig.Err.GetLastCode(), c.Code);
            EXPECT_TRUE(energy.IsBad());
            EXPECT_TRUE(T_MetPr_Spodes::ClearErrIfPossible(Rig.Err));
        }
        EXPECT_EQ(Rig.Meter.Reads(3, C_Energy, 3) - before, 2u);
    }
    T_DLMS_Scaler scaler;
    TError cacheErr;
    EXPECT_FALSE(Rig.Informer->Cache()->GetCache_Scaler(cacheErr, TObis(L"1.0.1.8.0.255"), C_ICID_Register, scaler));
}

// What the meter refuses stays in the value and the call succeeds; a value not to be read is not asked for.
TEST_P(MetPrValues, ValuesReadByTheirSourceObject)
{
    Rig.Meter.AddObject(1, "0.0.96.1.10.255", 2, T_AxdrWriter().OctetString(Ascii("text")).Bytes());
    Rig.Meter.AddObject(1, "0.0.96.1.11.255", 2, T_AxdrWriter().OctetString(Ascii("hidden")).Bytes(), {{}, {}});
    Rig.Meter.AddObject(3, C_Energy, 2, T_AxdrWriter().DoubleLongUnsigned(1000).Bytes());
    Rig.Meter.AddObject(3, C_Energy, 3, ScalerUnit(-1, C_COSEM_Unit_WattHour));
    Rig.Start(GetParam());
    ASSERT_TRUE(Rig.Open(false)) << Rig.Err.GetFrStr();
    Rig.Meter.ClearExchange();
    T_MetPr_Spodes& spodes = Rig.Spodes();

    T_MeterValue_String text;
    ASSERT_TRUE(spodes.LoadMeterValue(Rig.Err, TObis(L"0.0.96.1.10.255"), 1, 2, text, false));
    EXPECT_EQ(text.Value, L"text");
    T_MeterValue_String hidden;
    ASSERT_TRUE(spodes.LoadMeterValue(Rig.Err, TObis(L"0.0.96.1.11.255"), 1, 2, hidden, false));
    EXPECT_EQ(hidden.GetStatus(), C_MVS_Bad);
    EXPECT_EQ(hidden.BadReason, C_ERC_DLMS_AccesDenied);
    T_MeterValue_String skipped;
    skipped.ReadMode = 0;
    ASSERT_TRUE(spodes.LoadMeterValue(Rig.Err, TObis(L"0.0.96.1.12.255"), 1, 2, skipped, false));
    EXPECT_TRUE(skipped.IsEmpty());

    // The meter decides the kind: a register comes scaled, an octet string as text, an unknown object is
    // not supported.
    T_MeterValue_Variant any;
    any.Object = T_DLMS_AttrMetDescriptor(TObis(L"1.0.1.8.0.255"), 3, 2);
    ASSERT_TRUE(spodes.LoadMeterValueVariant(Rig.Err, any)) << Rig.Err.GetFrStr();
    ASSERT_NE(any.Get_Scaled(), nullptr);
    EXPECT_DOUBLE_EQ(any.Get_Scaled()->Value, 100);
    any.Object = T_DLMS_AttrMetDescriptor(TObis(L"0.0.96.1.10.255"), 1, 2);
    ASSERT_TRUE(spodes.LoadMeterValueVariant(Rig.Err, any)) << Rig.Err.GetFrStr();
    ASSERT_NE(any.Get(), nullptr);
    EXPECT_TRUE(any.Get()->IsGood());
    EXPECT_EQ(any.Get()->GetFrStr_Value(false), L"text");
    any.Object = T_DLMS_AttrMetDescriptor(TObis(L"0.0.96.1.99.255"), 1, 2);
    ASSERT_TRUE(spodes.LoadMeterValueVariant(Rig.Err, any)) << Rig.Err.GetFrStr();
    EXPECT_TRUE(any.Get()->IsNotSup());

    EXPECT_FALSE(Rig.Err.IsError());
    EXPECT_EQ(Rig.Meter.Exchange(), (std::vector<std::string>{"GET 1 0.0.96.1.10.255 2", "GET 1 0.0.96.1.11.255 2",
                                                              "GET 3 1.0.1.8.0.255 2", "GET 3 1.0.1.8.0.255 3",
                                                              "GET 1 0.0.96.1.10.255 2", "GET 1 0.0.96.1.99.255 2"}));
}

// A value the meter refuses says so in the value's words, as a register and as a value of the meter's type: an
// object it does not know is not supported, a denied read is denied, and the meter's answer stays the reason;
// a refused scaler leaves the register bad with the meter's answer to it.
TEST_P(MetPrValues, TheMetersRefusalInTheValuesWords)
{
    struct Case {
        const char* obis;
        E_MeterValueStatus status;
        E_ErrorCode reason;
        const wchar_t* text;
    };
    const Case cases[] = {
        {"1.0.12.7.0.255", C_MVS_NotSupported, C_ERC_DLMS_ObjectUndefined, L"Не поддерживается"},
        {"1.0.13.7.0.255", C_MVS_AccessDenied, C_ERC_DLMS_AccesDenied, L"Доступ запрещён"},
        {"1.0.14.7.0.255", C_MVS_Bad, C_ERC_DLMS_ObjectUndefined, L"Ошибка: Объект не определён"},
    };
    Rig.Meter.AddObject(3, "1.0.13.7.0.255", 2, T_AxdrWriter().DoubleLongUnsigned(500).Bytes(), {{}, {}});
    Rig.Meter.AddObject(3, "1.0.14.7.0.255", 2, T_AxdrWriter().DoubleLongUnsigned(5000).Bytes());
    Rig.Start(GetParam());
    ASSERT_TRUE(Rig.Open(false)) << Rig.Err.GetFrStr();
    T_MetPr_Spodes& spodes = Rig.Spodes();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.obis);
        T_MeterValue_Scaled scaled = Register(c.obis);
        TError err;
        spodes.LoadMeterValueScaled(err, scaled);
        EXPECT_EQ(scaled.GetStatus(), c.status);
        EXPECT_EQ(scaled.BadReason, c.reason);
        EXPECT_EQ(scaled.GetFrStr_Value(true), c.text);
        if (c.status == C_MVS_Bad)
            continue;
        T_MeterValue_Variant any;
        any.Object = T_DLMS_AttrMetDescriptor(TObis(Str_ConvertToString(c.obis)), 3, 2);
        ASSERT_TRUE(spodes.LoadMeterValueVariant(Rig.Err, any)) << Rig.Err.GetFrStr();
        EXPECT_EQ(any.Get()->GetStatus(), c.status);
        EXPECT_EQ(any.Get()->BadReason, c.reason);
        EXPECT_EQ(any.Get()->GetFrStr_Value(true), c.text);
    }
}

// A register value goes out as its raw number in the type it came in; a number that type cannot hold, a type
// the service does not write and an object that is no register value are refused before anything is sent.
TEST_P(MetPrValues, RegisterAndBitStringValuesAreWrittenInTheirType)
{
    struct S_Case {
        const char* Name;
        uint16_t ClassId;
        double Value;
        int8_t Scaler;
        E_XDRTag Tag;
        TByteVector Written; // empty: refused
        const wchar_t* Error;
    };
    const S_Case cases[] = {
        {"no tag: double-long, rounded", 3, 12.3456, -3, ZRC_XDRT_None, T_AxdrWriter().DoubleLong(12346).Bytes(),
         nullptr},
        {"negative double-long", 3, -2.5, -1, ZRC_XDRT_Int32, T_AxdrWriter().DoubleLong(-25).Bytes(), nullptr},
        {"long-unsigned", 3, 650, 1, ZRC_XDRT_UInt16, T_AxdrWriter().LongUnsigned(65).Bytes(), nullptr},
        {"float32 unscaled", 3, 1.5, -2, ZRC_XDRT_Float32, T_AxdrWriter().Float32(1.5F).Bytes(), nullptr},
        {"unsigned out of range", 3, 300, 0, ZRC_XDRT_UInt8, {}, L"Значение не помещается в тип XDR UInt8"},
        {"negative double-long-unsigned", 3, -1, 0, ZRC_XDRT_UInt32, {}, L"Значение не помещается в тип XDR UInt32"},
        {"long", 3, 5, 0, ZRC_XDRT_Int16, {}, L"Объект универсальной записи не поддерживает данный тип XDR"},
        {"not a register", 1, 5, 0, ZRC_XDRT_Int32, {}, L"Метод универсальной записи не работает с объектом 1.2"},
    };
    const std::string obis = "1.0.0.8.4.255";
    Rig.Meter.AddObject(3, obis, 2, T_AxdrWriter().Null().Bytes(), {{C_DlmsAnyone}, {C_Public}});
    Rig.Start(GetParam());
    ASSERT_TRUE(Rig.Open(false)) << Rig.Err.GetFrStr();
    for (const S_Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Rig.Err.Clear();
        Rig.Meter.ClearExchange();
        T_MeterValue_Scaled value;
        value.SetObis_RW(TObis(L"1.0.0.8.4.255"), c.ClassId, 2);
        value.Scaler.Scaler = c.Scaler;
        value.SetGood(c.Value);
        value.XDRTag = c.Tag;
        const bool ok = Rig.Spodes().WriteMeterValue(Rig.Err, value);
        if (c.Error == nullptr) {
            ASSERT_TRUE(ok) << Rig.Err.GetFrStr();
            EXPECT_EQ(Rig.Meter.Value(3, obis, 2), c.Written);
        } else {
            EXPECT_FALSE(ok);
            EXPECT_EQ(Rig.Err.GetLastItem()->MesMain, c.Error);
            EXPECT_TRUE(Rig.Meter.Exchange().empty());
        }
    }

    // Bit strings: the bits, or their integer of the type's width; the object is not restricted.
    T_MeterValue_BitString flags;
    flags.SetObis_RW(TObis(L"1.0.0.8.4.255"), 3, 2);
    flags.SetGood(std::vector<bool>{true, false, false, false, false, false, false, true, false, false, false, false,
                                    false, false, true, false});
    flags.XDRTag = ZRC_XDRT_Int16;
    ASSERT_TRUE(Rig.Spodes().WriteMeterValue(Rig.Err, flags)) << Rig.Err.GetFrStr();
    EXPECT_EQ(Rig.Meter.Value(3, obis, 2), T_AxdrWriter().Long(static_cast<int16_t>(flags.GetIntValue(16))).Bytes());
    flags.XDRTag = ZRC_XDRT_BitString;
    ASSERT_TRUE(Rig.Spodes().WriteMeterValue(Rig.Err, flags)) << Rig.Err.GetFrStr();
    EXPECT_EQ(Rig.Meter.Value(3, obis, 2), T_AxdrWriter().BitString("1000000100000010").Bytes());
    flags.XDRTag = ZRC_XDRT_OctetString;
    EXPECT_FALSE(Rig.Spodes().WriteMeterValue(Rig.Err, flags));
    EXPECT_EQ(Rig.Err.GetLastItem()->MesMain, L"Объект универсальной записи BitString не поддерживает данный тип XDR");
    T_MeterValue_BitString nowhere;
    EXPECT_FALSE(Rig.Spodes().WriteMeterValue(Rig.Err, nowhere));
    EXPECT_EQ(Rig.Err.GetLastCode(), C_ERC_NoData);
}

// A profile's columns with their scalers (one the meter refuses: that column is shown raw, the read goes
// on), then its buffer scaled by them; and the data collector's profile through its filter object.
TEST_P(MetPrValues, ProfileColumnsAndBuffer)
{
    const std::string profile = "1.0.99.1.0.255";
    auto column = [](uint16_t pClass, const TByteVector& pObis, int8_t pAttribute) {
        return T_AxdrWriter()
            .Structure(4)
            .LongUnsigned(pClass)
            .OctetString(pObis)
            .Integer(pAttribute)
            .LongUnsigned(0)
            .Bytes();
    };
    TByteVector columns = T_AxdrWriter().Array(3).Bytes();
    for (const TByteVector& item : {column(8, {0, 0, 1, 0, 0, 255}, 2), column(3, {1, 0, 1, 8, 0, 255}, 2),
                                    column(3, {1, 0, 2, 8, 0, 255}, 2)})
        columns.insert(columns.end(), item.begin(), item.end());
    auto row = [](uint8_t pHour, uint32_t pImport, uint32_t pExport) {
        return T_AxdrWriter()
            .Structure(3)
            .OctetString({0x07, 0xE8, 0x05, 0x14, 0xFF, pHour, 0x00, 0x00, 0x00, 0x80, 0x00, 0x00})
            .DoubleLongUnsigned(pImport)
            .DoubleLongUnsigned(pExport)
            .Bytes();
    };
    TByteVector buffer = T_AxdrWriter().Array(2).Bytes();
    for (const TByteVector& item : {row(10, 1500, 7), row(11, 2500, 9)})
        buffer.insert(buffer.end(), item.begin(), item.end());
    Rig.Meter.AddObject(7, profile, 3, columns);
    Rig.Meter.AddObject(7, profile, 2, buffer);
    Rig.Meter.AddObject(3, C_Energy, 3, ScalerUnit(-3, C_COSEM_Unit_WattHour));
    TByteVector filtered = T_AxdrWriter().Array(1).Structure(2).DoubleLongUnsigned(2500).OctetString(
        {0x07, 0xE8, 0x05, 0x14, 0xFF, 11, 0x00, 0x00, 0x00, 0x80, 0x00, 0x00}).Bytes();
    Rig.Meter.AddMethod(8201, "0.0.94.7.201.255", 2, filtered);
    Rig.Start(GetParam());
    ASSERT_TRUE(Rig.Open(false)) << Rig.Err.GetFrStr();
    T_MetPr_Spodes& spodes = Rig.Spodes();

    T_MeterValue_ProfileRows rows;
    ASSERT_TRUE(spodes.LoadProfileColumns(Rig.Err, TObis(L"1.0.99.1.0.255"), rows.ProfileColumns))
        << Rig.Err.GetFrStr();
    EXPECT_FALSE(Rig.Err.IsError());
    ASSERT_TRUE(rows.ProfileColumns.IsGood());
    ASSERT_EQ(rows.ProfileColumns.GetCount(), 3u);
    EXPECT_EQ(rows.ProfileColumns.Items[1].Scaler.Scaler, -3);
    EXPECT_EQ(rows.ProfileColumns.Items[2].Scaler.Scaler, 0);

    rows.Selector.SelectorType = T_MeterValue_ProfileRows::S_Selector::C_ByRows;
    rows.Selector.FromRow = 1;
    rows.Selector.ToRow = 2;
    ASSERT_TRUE(spodes.LoadProfileBuffer(Rig.Err, TObis(L"1.0.99.1.0.255"), rows)) << Rig.Err.GetFrStr();
    ASSERT_TRUE(rows.IsGood());
    ASSERT_EQ(rows.GetCount(), 2u);
    ASSERT_EQ(rows.Items[1].Cells.size(), 3u);
    EXPECT_EQ(rows.Items[1].Cells[0].GetTag(), TVariant::Tag_DT);
    EXPECT_EQ(rows.Items[1].Cells[0].Value.DT->Hours, 11);
    ASSERT_EQ(rows.Items[1].Cells[1].GetTag(), TVariant::Tag_Double);
    EXPECT_DOUBLE_EQ(rows.Items[1].Cells[1].Value.Double, 2.5);
    ASSERT_EQ(rows.Items[1].Cells[2].GetTag(), TVariant::Tag_UInt);
    EXPECT_EQ(rows.Items[1].Cells[2].Value.UInt, 9u);

    // The filter asks for two columns, the second one the rows do not know yet.
    T_AUSPD_ProfileFilter filter;
    filter.ProfileLN = TObis(L"1.0.99.1.0.255");
    filter.SelectedColumns.resize(2);
    filter.SelectedColumns[0] = rows.ProfileColumns.Items[1].ColObject;
    filter.SelectedColumns[1].ICID = C_ICID_Clock;
    filter.SelectedColumns[1].LN = TObis(L"0.0.1.0.0.255");
    filter.SelectedColumns[1].AttrNo = 2;
    T_MeterValue_ProfileRows collected;
    collected.ProfileColumns = rows.ProfileColumns;
    ASSERT_TRUE(spodes.LoadProfileBuffer_8201(Rig.Err, TObis(), filter, collected)) << Rig.Err.GetFrStr();
    ASSERT_EQ(collected.ProfileColumns.GetCount(), 2u);
    EXPECT_EQ(collected.ProfileColumns.GetColumnObis(0), TObis(L"1.0.1.8.0.255"));
    EXPECT_EQ(collected.ProfileColumns.Items[0].Scaler.Scaler, -3);
    EXPECT_EQ(collected.ProfileColumns.GetColumnObis(1), TObis(L"0.0.1.0.0.255"));
    ASSERT_TRUE(collected.IsGood());
    ASSERT_EQ(collected.GetCount(), 1u);
    EXPECT_DOUBLE_EQ(collected.Items[0].Cells[0].Value.Double, 2.5);
    TXDR_Variant sent;
    ASSERT_TRUE(filter.EncodeToXDR(sent));
    TSmartBuffer sentBytes;
    ASSERT_TRUE(sent.Encode(Rig.Err, sentBytes));
    EXPECT_EQ(Rig.Meter.Calls(8201, "0.0.94.7.201.255", 2), std::vector<TByteVector>{TByteVector(sentBytes)});
}

INSTANTIATE_TEST_SUITE_P(Lines, MetPrValues, ::testing::Values(E_Line::Pty, E_Line::Tcp), LineParamName);

} // namespace
