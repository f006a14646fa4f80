/*
 * Checks the passport and current readings read commands. The passport tests fix the field order
 * and the OBIS each field reads from, with the fields after the context name having none of their
 * own, and show that the phase kind and values survive a script copy while ClearResult resets both
 * but keeps the source binding. For current readings, a new command reads every group and
 * registers no fields, and a copy carries every reading group, including the holder in OtherData
 * with its own value object, while ClearResult empties the groups and keeps the read modes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script/zr_scmd_base.h"
#include "script/zr_scmd_passport.h"

using namespace Korvel::Elmeter;
using namespace Korvel::System;

TEST(ScmdPassport, FieldsInTheOrderThePagesWalk)
{
    T_ScriptCmd_GetPassport cmd;
    struct Row {
        std::wstring Name;
        T_MeterValueBase* Value;
        const wchar_t* Obis;
    };
    // Order is checked index by index: the remote display serial number sits before the
    // manufacture year although its OBIS comes after it, and two rows share the OBIS
    // 0.0.40.0.0.255.
    const std::vector<Row> expected = {
        {L"Серийный номер", &cmd.SerialNumber, L"0.0.96.1.0.255"},
        {L"Модель", &cmd.DeviceType, L"0.0.96.1.1.255"},
        {L"Версия модели", &cmd.FWVersion, L"0.0.96.1.2.255"},
        {L"Производитель", &cmd.ManufactureName, L"0.0.96.1.3.255"},
        {L"Серийный номер абонентского дисплея", &cmd.SerialNumberRemote, L"0.0.96.1.5.255"},
        {L"Год выпуска", &cmd.ManufactureYear, L"0.0.96.1.4.255"},
        {L"Версия СПОДЭС", &cmd.SpodesVersion, L"0.0.96.1.6.255"},
        {L"Версия прошивки", &cmd.FWIdent, L"0.0.96.1.8.255"},
        {L"Вариант исполнения", &cmd.Assembly, L"0.0.96.1.9.255"},
        {L"Место установки", &cmd.PlacePoint, L"0.0.96.1.10.255"},
        {L"Константа активной энергии", &cmd.ConstantActive, L"1.0.0.3.3.255"},
        {L"Константа реактивной энергии", &cmd.ConstantReactive, L"1.0.0.3.4.255"},
        {L"Номинальное напряжение", &cmd.NominalVoltage, L"1.0.0.6.0.255"},
        {L"Номинальный ток", &cmd.BaseCurrent, L"1.0.0.6.1.255"},
        {L"Номинальная частота", &cmd.NominalFrequency, L"1.0.0.6.2.255"},
        {L"Максимальный ток", &cmd.MaxCurrent, L"1.0.0.6.3.255"},
        {L"Коэффициент трансформации по току", &cmd.KoeffTransCurr, L"1.0.0.4.2.255"},
        {L"Коэффициент трансформации по напряжению", &cmd.KoeffTransVolt, L"1.0.0.4.3.255"},
        {L"Согласованное напряжение питания", &cmd.AgreedPowerVolt, L"1.0.0.6.4.255"},
        {L"Идентификаторы точек соединения", &cmd.PartnersID, L"0.0.40.0.0.255"},
        {L"Контекст соединения", &cmd.AppContextName, L"0.0.40.0.0.255"},
        {L"Максимальный размер PDU, которое можно принять от устройства", &cmd.MaxPDUSize_Client, nullptr},
        {L"Максимальный размер PDU, принимаемого устройством", &cmd.MaxPDUSize_Server, nullptr},
        {L"Версия DLMS", &cmd.DLMSVer, nullptr},
        {L"Качество сервиса (QOS)", &cmd.QOS, nullptr},
        {L"Информация о шифровании", &cmd.CipherInfo, nullptr},
        {L"Механизм аутентификации", &cmd.AuthMechName, nullptr},
        {L"Количество фаз", &cmd.Phases, nullptr},
        {L"Тип подключения", &cmd.PhasesConnectType, nullptr},
    };
    ASSERT_EQ(cmd.GetCount_Fields(), expected.size());
    for (unsigned i = 0; i < expected.size(); ++i) {
        const S_FieldInfo field = cmd.GetFieldOnIndex(i);
        EXPECT_EQ(field.Name, expected[i].Name) << i;
        EXPECT_EQ(field.Ptr, expected[i].Value) << i;
        // A null Obis in the table means the field has no source object, compared against a
        // default TObis.
        const TObis obis = expected[i].Obis != nullptr ? TObis(expected[i].Obis) : TObis();
        EXPECT_EQ(field.Ptr->SourceCosemObject.Obis, obis) << i;
    }
}

TEST(ScmdPassport, PhaseKindTravelsWithTheCopyAndClears)
{
    T_MeterScript script;
    auto* cmd = static_cast<T_ScriptCmd_GetPassport*>(script.AddNewItem(C_SCTag_GetPasport));
    // A phase kind and one value are set so both can be traced through the copy and the clear.
    cmd->PhasesType = C_Elmeter_3Ph_Trn;
    cmd->SerialNumber.SetGood(uint64_t{123456});

    T_MeterScript copy(script);
    auto* copied = static_cast<T_ScriptCmd_GetPassport*>(copy.GetItemOnIndex(0));
    EXPECT_EQ(copied->PhasesType, C_Elmeter_3Ph_Trn);
    EXPECT_EQ(copied->SerialNumber.Value, 123456u);

    copied->ClearResult();
    // ClearResult resets the phase kind to C_Elmeter_Unknown, unlike the read modes of the current
    // readings command, which stay.
    EXPECT_EQ(copied->PhasesType, C_Elmeter_Unknown);
    EXPECT_TRUE(copied->SerialNumber.IsEmpty());
    EXPECT_EQ(copied->SerialNumber.SourceCosemObject.Obis, TObis(L"0.0.96.1.0.255")) << "the source stays";
}

// ---------------------------------------------------------------------------------------------------------
// Current readings

namespace {

// Builds a readings row for one OBIS with pCount tariff values, tariff i holding 100 * i; e.g.
// pCount 4 gives 100, 200, 300, 400 named T1 to T4.
T_ScriptCmd_GetCurReading::S_TPH_Value Row(const wchar_t* pObis, int pCount)
{
    // The row is constructed from its OBIS, which the copy test reads back as FictObis.
    T_ScriptCmd_GetCurReading::S_TPH_Value row{TObis(pObis)};
    row.FictObis_NameRU_Full = L"Активная энергия прямого направления";
    row.FictObis_NameRU_Short = L"A+";
    row.Scaler.Edizm = C_COSEM_Unit_WattHour;
    row.Scaler.Scaler = 1;
    for (int i = 1; i <= pCount; ++i) {
        T_MeterValue_Scaled value;
        value.Tarif = i;
        value.ObjectName_Short = L"T" + std::to_wstring(i);
        value.SetGood(100.0 * i);
        row.Value.push_back(value);
    }
    return row;
}

} // namespace

TEST(ScmdCurReading, NewCommandReadsEveryGroup)
{
    T_ScriptCmd_GetCurReading cmd;
    // All six read modes start at 1, and the command registers no fields, since its readings live
    // in the group lists.
    for (uint32_t mode : {cmd.ReadMode_ByTarif, cmd.ReadMode_ByPhases, cmd.ReadMode_ElNet, cmd.ReadMode_Other,
                          cmd.ReadMode_OtherData, cmd.ReadMode_Counters})
        EXPECT_EQ(mode, 1u);
    EXPECT_EQ(cmd.GetCount_Fields(), 0u);
    EXPECT_TRUE(cmd.TarifValues.empty() && cmd.PhasesValues.empty() && cmd.ElNetValues.empty() &&
                cmd.OtherValues.empty() && cmd.OtherData.empty() && cmd.Counters.empty());
}

TEST(ScmdCurReading, CopyAndClear)
{
    T_MeterScript script;
    auto* cmd = static_cast<T_ScriptCmd_GetCurReading*>(script.AddNewItem(C_SCTag_GetCurReadings));
    // Each group gets contents of a different shape: full rows, a bare good value, default items
    // and a holder with a scaled value.
    cmd->TarifValues.push_back(Row(L"1.0.1.8.0.255", 4));
    cmd->PhasesValues.push_back(Row(L"1.0.32.7.0.255", 3));
    cmd->ElNetValues.emplace_back();
    cmd->ElNetValues.back().SetGood(50.0);
    cmd->OtherValues.resize(2);
    cmd->OtherData.emplace_back();
    cmd->OtherData.back().Object = T_DLMS_AttrMetDescriptor(TObis(L"0.0.96.5.0.255"), 1, 2);
    TError err;
    // Set_Scaled stores 42 in the holder with a default scaler; success is required for the copy
    // checks that follow to mean anything.
    ASSERT_TRUE(cmd->OtherData.back().Set_Scaled(true, err, 42, T_DLMS_Scaler()));
    cmd->Counters.resize(1);
    // Two modes are turned off so the copy must carry the modes rather than reset them.
    cmd->ReadMode_Other = 0;
    cmd->ReadMode_Counters = 0;

    T_MeterScript copy(script);
    auto* copied = static_cast<T_ScriptCmd_GetCurReading*>(copy.GetItemOnIndex(0));

    ASSERT_EQ(copied->TarifValues.size(), 1u);
    const auto& row = copied->TarifValues[0];
    EXPECT_EQ(row.FictObis, TObis(L"1.0.1.8.0.255"));
    EXPECT_EQ(row.FictObis_NameRU_Full, cmd->TarifValues[0].FictObis_NameRU_Full);
    EXPECT_EQ(row.FictObis_NameRU_Short, L"A+");
    EXPECT_EQ(row.Scaler.Edizm, C_COSEM_Unit_WattHour);
    EXPECT_EQ(row.Scaler.Scaler, 1);
    ASSERT_EQ(row.Value.size(), 4u);
    EXPECT_EQ(row.Value[3].Tarif, 4);
    EXPECT_EQ(row.Value[3].ObjectName_Short, L"T4");
    // The fourth value came from tariff 4, so 100 * 4 = 400.
    EXPECT_DOUBLE_EQ(row.Value[3].Value, 400.0);
    EXPECT_EQ(copied->PhasesValues[0].Value.size(), 3u);
    EXPECT_DOUBLE_EQ(copied->ElNetValues[0].Value, 50.0);
    EXPECT_EQ(copied->OtherValues.size(), 2u);
    ASSERT_EQ(copied->OtherData.size(), 1u);
    EXPECT_EQ(copied->OtherData[0].Object.Obis, TObis(L"0.0.96.5.0.255")) << "the holder's object is carried";
    ASSERT_NE(copied->OtherData[0].Get_Scaled(), nullptr);
    // Different pointers show the holder's value was duplicated rather than shared.
    EXPECT_NE(copied->OtherData[0].Get(), cmd->OtherData[0].Get()) << "the copy holds its own value";
    EXPECT_DOUBLE_EQ(copied->OtherData[0].Get_Scaled()->Value, 42.0);
    EXPECT_EQ(copied->Counters.size(), 1u);
    EXPECT_EQ(copied->ReadMode_Other, 0u);
    EXPECT_EQ(copied->ReadMode_Counters, 0u);
    EXPECT_EQ(copied->ReadMode_ByTarif, 1u);

    // Clearing the copy must not touch the source, which still holds its row.
    copied->ClearResult();
    EXPECT_TRUE(copied->TarifValues.empty() && copied->PhasesValues.empty() && copied->ElNetValues.empty() &&
                copied->OtherValues.empty() && copied->OtherData.empty() && copied->Counters.empty());
    EXPECT_EQ(copied->ReadMode_Other, 0u) << "read modes stay";
    EXPECT_EQ(copied->ReadMode_ByTarif, 1u);
    EXPECT_EQ(cmd->TarifValues.size(), 1u) << "the source keeps its readings";
}
