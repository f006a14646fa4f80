// The current readings in six groups and the passport against the test meter, the model detected from the
// meter's start information and named from the shipped reference files.

#include <gtest/gtest.h>

#include <cmath>

#include "metpr_reference_util.h"
#include "script/zr_scmd_passport.h"

using namespace metpr_test;

namespace {

double Scaled(const std::string& pObis)
{
    return TestMeter_RegisterRaw(pObis) * std::pow(10.0, TestMeter_RegisterScaler(pObis));
}

std::string Obis(const TObis& pObis)
{
    return StrConvert_WStrToUtf8(pObis.GetAsDecString());
}

class MetPrReadings : public ::testing::Test {
protected:
    T_MeterRig Rig;

    void SetUp() override
    {
        TestMeter_AddCurrentReadings(Rig.Meter);
        Rig.AsReader();
    }
};

// A one-phase meter with four tariffs: 14 quantities by tariff (T0..T4) and 28 by phase (L1..L3, only L1
// known to this meter), each row named by its key and read with one scaler; network and other registers
// each with its own scaler; other data and counters of the types the meter answers, a date shown as a date.
TEST_F(MetPrReadings, TheSixGroupsWithOneScalerPerRowAndTheirNames)
{
    ASSERT_NO_FATAL_FAILURE(StartDetected(Rig));
    T_ScriptCmd_GetCurReading cmd;
    ASSERT_TRUE(Rig.Run(cmd)) << Rig.Err.GetFrStr();
    EXPECT_EQ(cmd.ResultSummary, C_ResSum_CompleteSuccess);

    ASSERT_EQ(cmd.TarifValues.size(), 14u);
    EXPECT_EQ(cmd.TarifValues[0].FictObis, TObis(L"15.160.176.0.0.1"));
    EXPECT_EQ(cmd.TarifValues[0].FictObis_NameRU_Full, L"Активная энергия по модулю");
    EXPECT_EQ(cmd.TarifValues[1].FictObis_NameRU_Full, L"Активная энергия, импорт");
    EXPECT_EQ(cmd.TarifValues[1].FictObis_NameRU_Short, L"A+");
    for (const auto& row : cmd.TarifValues) {
        ASSERT_EQ(row.Value.size(), 5u);
        EXPECT_EQ(row.Scaler.Scaler, -3);
        EXPECT_EQ(row.Scaler.Edizm, C_COSEM_Unit_WattHour);
        for (unsigned t = 0; t < 5; ++t) {
            const T_MeterValue_Scaled& value = row.Value[t];
            const std::string obis = Obis(value.SourceCosemObject.Obis);
            SCOPED_TRACE(obis);
            ASSERT_TRUE(value.IsGood());
            EXPECT_EQ(value.Tarif, static_cast<int32_t>(t));
            EXPECT_EQ(value.ObjectName_Short, L"T" + std::to_wstring(t));
            EXPECT_NEAR(value.Value, Scaled(obis), 1e-9);
            // One scaler read per row: the total's.
            EXPECT_EQ(Rig.Meter.Reads(3, obis, 3), t == 0 ? 1u : 0u);
        }
    }

    ASSERT_EQ(cmd.PhasesValues.size(), 28u);
    EXPECT_EQ(cmd.PhasesValues[0].FictObis_NameRU_Full, L"Положительное отклонение фазного напряжения, %");
    for (const auto& row : cmd.PhasesValues) {
        ASSERT_EQ(row.Value.size(), 3u);
        const std::string first = Obis(row.Value[0].SourceCosemObject.Obis);
        SCOPED_TRACE(first);
        EXPECT_EQ(row.Scaler.Scaler, TestMeter_RegisterScaler(first));
        EXPECT_TRUE(row.Value[0].IsGood());
        EXPECT_NEAR(row.Value[0].Value, Scaled(first), 1e-9);
        for (unsigned p = 0; p < 3; ++p) {
            EXPECT_EQ(row.Value[p].Phase, static_cast<int32_t>(p + 1));
            EXPECT_EQ(row.Value[p].ObjectName_Short, L"L" + std::to_wstring(p + 1));
        }
        // Phases 2 and 3 the one-phase meter does not know.
        EXPECT_TRUE(row.Value[1].IsNotSup());
        EXPECT_TRUE(row.Value[2].IsNotSup());
    }

    ASSERT_EQ(cmd.ElNetValues.size(), 24u);
    ASSERT_EQ(cmd.OtherValues.size(), 37u);
    for (const auto* group : {&cmd.ElNetValues, &cmd.OtherValues})
        for (const T_MeterValue_Scaled& value : *group) {
            const std::string obis = Obis(value.SourceCosemObject.Obis);
            SCOPED_TRACE(obis);
            ASSERT_TRUE(value.IsGood());
            EXPECT_EQ(value.Scaler.Scaler, TestMeter_RegisterScaler(obis));
            EXPECT_NEAR(value.Value, Scaled(obis), 1e-9);
            EXPECT_EQ(value.Phase, -1);
        }
    const T_MeterValue_Scaled& frequency = cmd.ElNetValues[6];
    EXPECT_EQ(frequency.SourceCosemObject.Obis, TObis(L"1.0.14.7.0.255"));
    EXPECT_EQ(frequency.ObjectName_Full, L"Частота сети");
    EXPECT_EQ(frequency.ObjectName_Short, L"f");
    EXPECT_EQ(frequency.Scaler.Edizm, C_COSEM_Unit_Hertz);

    // The reading sets of SPODES 3 for one phase: 12 other data, 19 counters.
    ASSERT_EQ(cmd.OtherData.size(), 12u);
    ASSERT_EQ(cmd.Counters.size(), 19u);
    const T_MeterValue_Variant& quality = cmd.OtherData[0];
    ASSERT_NE(quality.Get_UInt(), nullptr);
    EXPECT_EQ(quality.Get_UInt()->Value, 3u);
    const T_MeterValueBase& activated = *cmd.OtherData[2].Get();
    EXPECT_EQ(cmd.OtherData[2].Object.Obis, TObis(L"0.0.96.2.7.255"));
    EXPECT_EQ(activated.ObjectName_Full, L"Дата последнего активирования календаря");
    EXPECT_EQ(activated.GetFrStr_Value(false), TDateTime(2024, 3, 1).GetFrStr_DateTime());
    EXPECT_TRUE(cmd.OtherData[1].Get()->IsNotSup());
    ASSERT_NE(cmd.Counters[0].Get_UInt(), nullptr);
    EXPECT_EQ(cmd.Counters[0].Get_UInt()->Value, 12u);
}

// A register the meter refuses, or whose scaler it refuses, is marked and the reading goes on; a cancel in
// the middle of the tariff rows ends the command: the current row keeps its unread values, no later rows or
// groups appear.
TEST_F(MetPrReadings, RefusalsAreMarkedAndACancelEndsTheCommand)
{
    Rig.Meter.AddObject(3, "1.0.12.7.0.255", 2, T_AxdrWriter().DoubleLongUnsigned(2300).Bytes(), {{}, {}});
    Rig.Meter.AddObject(3, "1.0.13.7.0.255", 3, T_AxdrWriter().Structure(2).Integer(-3).Enum(255).Bytes(), {{}, {}});
    ASSERT_NO_FATAL_FAILURE(StartDetected(Rig));

    T_ScriptCmd_GetCurReading network;
    network.ReadMode_ByTarif = network.ReadMode_ByPhases = network.ReadMode_Other = 0;
    network.ReadMode_OtherData = network.ReadMode_Counters = 0;
    ASSERT_TRUE(Rig.Run(network)) << Rig.Err.GetFrStr();
    ASSERT_EQ(network.ElNetValues.size(), 24u);
    EXPECT_EQ(network.ElNetValues[4].GetStatus(), C_MVS_AccessDenied);
    EXPECT_EQ(network.ElNetValues[4].BadReason, C_ERC_DLMS_AccesDenied);
    EXPECT_TRUE(network.ElNetValues[5].IsBad());
    EXPECT_EQ(network.ElNetValues[5].BadReason, C_ERC_DLMS_AccesDenied);
    for (std::size_t i = 0; i < network.ElNetValues.size(); ++i)
        if (i != 4 && i != 5) {
            EXPECT_TRUE(network.ElNetValues[i].IsGood()) << i;
        }

    T_ScriptCmd_GetCurReading cmd;
    Rig.CancelWhen = [this] { return Rig.Meter.Reads(3, "1.0.1.8.2.255", 2) > 0; };
    EXPECT_FALSE(Rig.Run(cmd));
    EXPECT_EQ(Rig.Err.GetLastCode(), C_ERC_UserCancel);
    EXPECT_EQ(cmd.ResultSummary, C_ResSum_CompleteError);
    ASSERT_EQ(cmd.TarifValues.size(), 2u);
    const auto& row = cmd.TarifValues[1].Value;
    ASSERT_EQ(row.size(), 5u);
    EXPECT_TRUE(row[1].IsGood());
    EXPECT_TRUE(row[3].IsEmpty());
    EXPECT_EQ(row[4].ObjectName_Short, L"T4");
    EXPECT_TRUE(cmd.PhasesValues.empty());
    EXPECT_TRUE(cmd.Counters.empty());
}

// With every group switched off nothing is asked.
TEST_F(MetPrReadings, NoGroupAskedSendsNothing)
{
    ASSERT_NO_FATAL_FAILURE(StartDetected(Rig));
    T_ScriptCmd_GetCurReading cmd;
    cmd.ReadMode_ByTarif = cmd.ReadMode_ByPhases = cmd.ReadMode_ElNet = 0;
    cmd.ReadMode_Other = cmd.ReadMode_OtherData = cmd.ReadMode_Counters = 0;
    ASSERT_TRUE(Rig.Run(cmd)) << Rig.Err.GetFrStr();
    EXPECT_EQ(cmd.ResultSummary, C_ResSum_CompleteSuccess);
    EXPECT_TRUE(Rig.Meter.Exchange().empty());
}

// ================= passport =================

class MetPrPassport : public ::testing::TestWithParam<E_Line> {
protected:
    T_MeterRig Rig;

    void Start()
    {
        CopyShippedReference(Rig);
        Rig.Start(GetParam());
        ASSERT_TRUE(Rig.Open()) << Rig.Err.GetFrStr();
        Rig.Meter.ClearExchange();
    }
};

// The passport row spread over the fields bound to its columns, the rated values with their column scalers,
// the PDU sizes of the association and the model's phases; a column without a field is passed over.
TEST_P(MetPrPassport, TheNameplateFromThePassportProfile)
{
    TestMeter_AddPassport(Rig.Meter);
    ASSERT_NO_FATAL_FAILURE(Start());
    T_ScriptCmd_GetPassport cmd;
    ASSERT_TRUE(Rig.Run(cmd)) << Rig.Err.GetFrStr();
    EXPECT_EQ(cmd.ResultSummary, C_ResSum_CompleteSuccess) << cmd.GetFrStr_ResultSummary();
    EXPECT_EQ(Rig.Meter.Exchange().front(), Op("GET", 7, "0.0.94.7.1.255", 3));
    EXPECT_EQ(Rig.Meter.Exchange().back(), Op("GET", 7, "0.0.94.7.1.255", 2));

    ASSERT_TRUE(cmd.SerialNumber.IsGood());
    EXPECT_EQ(cmd.SerialNumber.Value, 44123456u);
    EXPECT_EQ(cmd.DeviceType.Value, L"101-1.2");
    EXPECT_EQ(cmd.ManufactureYear.Value, 2024u);
    EXPECT_EQ(cmd.SpodesVersion.Value, L"3.1");
    EXPECT_EQ(cmd.FWIdent.Value, L"2.4.7");
    EXPECT_EQ(cmd.ConstantActive.Value, 10000u);
    const std::tuple<const T_MeterValue_Scaled*, double, E_COSEM_Unit> rated[] = {
        {&cmd.NominalVoltage, 230.0, C_COSEM_Unit_Voltage},
        {&cmd.BaseCurrent, 5.0, C_COSEM_Unit_Ampere},
        {&cmd.MaxCurrent, 80.0, C_COSEM_Unit_Ampere},
        {&cmd.NominalFrequency, 50.0, C_COSEM_Unit_Hertz}};
    for (const auto& [value, number, unit] : rated) {
        ASSERT_TRUE(value->IsGood());
        EXPECT_DOUBLE_EQ(value->Value, number);
        EXPECT_EQ(value->Scaler.Scaler, -1);
        EXPECT_EQ(value->Scaler.Edizm, unit);
    }
    EXPECT_TRUE(cmd.PlacePoint.IsEmpty());
    EXPECT_EQ(cmd.MaxPDUSize_Server.Value, 1024u);
    EXPECT_EQ(cmd.MaxPDUSize_Client.Value, Rig.Spodes().MaxPDUSize_Client);
    EXPECT_EQ(cmd.Phases.Value, 1u);
    EXPECT_EQ(cmd.PhasesType, C_Elmeter_1Ph);
    EXPECT_FALSE(cmd.PhasesConnectType.Value.empty());
    EXPECT_NE(Rig.Log.Text().find(L"Колонка 10 - Нет поля с ОБИС 0.0.96.1.7.255"), std::wstring::npos);
}

// A passport row that does not match its capture list, or no row at all, fails the command.
TEST_P(MetPrPassport, ARowThatDoesNotMatchItsColumnsFails)
{
    struct S_Case {
        const char* Name;
        std::size_t Cells; // of the one row; 0: no row
        std::wstring Main;
        std::wstring Details;
    };
    const S_Case cases[] = {
        {"short row", 10, L"Профиль паспортных данных вернул разное количество элементов в строке и в списке захвата",
         L"10 != 11"},
        {"no row", 0, L"Устройство вернуло профиль паспортных данных без строк", L""},
    };
    for (const S_Case& c : cases) {
        SCOPED_TRACE(c.Name);
        T_MeterRig rig;
        T_TestProfile passport = TestMeter_PassportProfile();
        if (c.Cells == 0)
            passport.Rows.clear();
        else
            passport.Rows[0].resize(c.Cells);
        rig.Meter.AddProfile("0.0.94.7.1.255", passport);
        rig.Start(GetParam());
        ASSERT_TRUE(rig.Open()) << rig.Err.GetFrStr();
        T_ScriptCmd_GetPassport cmd;
        EXPECT_FALSE(rig.Run(cmd));
        EXPECT_EQ(cmd.ResultSummary, C_ResSum_CompleteError);
        ASSERT_TRUE(cmd.ResultError.IsError());
        EXPECT_EQ(cmd.ResultError.Items.back().MesMain, c.Main);
        EXPECT_EQ(cmd.ResultError.Items.back().MesDetails, c.Details);
        EXPECT_TRUE(cmd.SerialNumber.IsEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(Lines, MetPrPassport, ::testing::Values(E_Line::Pty, E_Line::Tcp), LineParamName);

} // namespace
