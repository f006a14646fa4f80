/*
 * Checks the shipped reference files (OBIS reference, command definition sets, event codes) by
 * loading copies of them into a TSupportSys in a temporary folder. Before each test the fixture
 * copies the three files, initialises the system on that folder and detects a maker's one-phase
 * meter, so lookups that depend on the model can answer. The tests then check that the OBIS
 * reference saves back byte for byte, that sample codes and objects carry the expected names, and
 * that every object listed anywhere has a Russian name. They also check that reading sets exist
 * for each SPODES version and phase count.
 */
#include <gtest/gtest.h>

#include "reference_test_support.h"
#include "reference/zr_supportsys.h"
#include "test_paths.h"

using namespace Korvel::Elmeter;
using namespace Korvel::Elmeter::Test;
using namespace Korvel::System;

namespace {

// Source folder only: the system is initialised on copies, so the shipped files are only ever
// read.
const std::filesystem::path C_Shipped = TestPath_InformerDir();

// The reference data on a copy of the shipped files, with a maker's one-phase meter detected.
class InformerFiles : public ::testing::Test {
protected:
    // Declared before Sys, so it is built first and destroyed last, and the files outlive the
    // system that uses them.
    TTempDir Dir;
    TSupportSys Sys;

    void SetUp() override
    {
        for (const char* name : {"obisref.dat", "cmddefset.dat", "eventref.dat"})
            std::filesystem::copy_file(C_Shipped / name, Dir.Path() / name);
        TSupportSys::T_InitParams params;
        params.PathToLocalDB = Dir.Folder();
        TError err;
        // Init can return true and still record load errors in err, so the error check below is
        // separate; the EXPECT lets the meter detection still run.
        ASSERT_TRUE(Sys.Init(err, params));
        EXPECT_FALSE(err.IsError()) << err.GetFrStr();
        // This tail gives a Typical one-phase model, which the one-phase reading lists below need.
        T_MeterStartInfo meter = MakerMeter(L"101-1", L"1");
        ESPS_ModelDetectStatus mode = C_SPS_NotSet;
        bool changed = false;
        ASSERT_TRUE(Sys.SetModel(err, meter, mode, changed));
    }

    // A name counts only if it is non-empty and differs from the OBIS's own dotted decimal text,
    // so a lookup that gives back the code itself counts as missing.
    bool HasRussianName(TObis pObis)
    {
        const std::wstring name = Sys.GetObisName_RU_Full(pObis);
        return !name.empty() && name != pObis.GetAsDecString();
    }
};

TEST_F(InformerFiles, LoadWithoutErrorAndTheReferenceIsInTheWriterForm)
{
    TError err;
    TSPS_ObisReference ref;
    // Saving the loaded reference and comparing bytes with the shipped file shows the shipped file
    // is already in the form the writer produces.
    ASSERT_TRUE(ref.LoadFromFile(err, Dir.W("obisref.dat"))) << err.GetFrStr();
    EXPECT_GT(ref.Items.size(), 400u);
    ASSERT_TRUE(ref.SaveToFile(err, Dir.W("again.dat")));
    EXPECT_EQ(ReadBytes(Dir.Path() / "again.dat"), ReadBytes(C_Shipped / "obisref.dat"));

    TSPS_DefSet sets;
    ASSERT_TRUE(sets.LoadFromTextFile(err, Dir.W("cmddefset.dat"))) << err.GetFrStr();
    TSPS_EventCodeReference events;
    // Unlike the other two loaders, the event reference takes the folder (with its trailing
    // separator), not a file path.
    ASSERT_TRUE(events.Init(Dir.Folder()));
    EXPECT_EQ(events.Items.size(), 4u);
}

struct S_Spot {
    const wchar_t* Obis;
    // With Event true, Code is always an event code of that log object.
    int Code; // -1: the object's name; else an event code, or an integer value of the object
    bool Event;
    const wchar_t* Expected;
};

TEST_F(InformerFiles, KnownCodesHaveTheStandardsNames)
{
    const S_Spot spots[] = {
        {L"0.0.96.11.0.255", 5, true, L"Фаза С — пропадание напряжения"},
        {L"0.0.96.11.0.255", 28, true, L"Восстановление напряжения"},
        {L"0.0.96.11.1.255", 31, true, L"Наличие тока при отсутствии напряжения (обрыв нейтрали) — начало"},
        {L"0.0.96.11.2.255", 1, true, L"Выключение питания ПУ"},
        {L"0.0.96.11.3.255", 3, true, L"Установка времени"},
        {L"0.0.96.11.3.255", 65, true, L"Обновление ПО"},
        {L"0.0.96.11.3.255", 158, true, L"Изменение настроек инициативного выхода №3"},
        {L"15.160.176.0.0.5", -1, false, L"Активная энергия, импорт"},
        {L"15.160.176.0.0.50", -1, false, L"Ток фазы"},
        {L"1.0.32.7.0.255", -1, false, L"Напряжение фазы А"},
        {L"1.0.1.8.2.255", -1, false, L"Активная энергия, импорт по 2 тарифу"},
        {L"0.0.99.98.0.255", -1, false, L"Журнал напряжений"},
        {L"0.0.99.98.3.255", -1, false, L"Журнал коррекций данных"},
        {L"0.0.96.3.10.255", 2, false, L"Разрешено включение"},
        {L"0.1.96.4.2.255", 255, false, L"Иной режим или отсутствует"},
    };
    for (const S_Spot& spot : spots) {
        const TObis obis(spot.Obis);
        std::wstring name;
        if (spot.Event) {
            TSPS_EventCodeReference::S_RefItem item;
            EXPECT_TRUE(Sys.Get_EventCodeInfo(obis, spot.Code, item)) << U8(spot.Obis) << " " << spot.Code;
            name = item.FullName;
        } else {
            // A negative code asks for the object's own full name; any other code asks for the
            // name of that integer value of the object.
            name = spot.Code < 0 ? Sys.GetObisName_RU_Full(obis) : Sys.ObisRef.GetIntValueName(obis, spot.Code);
        }
        EXPECT_EQ(name, spot.Expected) << U8(spot.Obis) << " " << spot.Code;
    }
    TSPS_EventCodeReference::S_RefItem item;
    // Code 1024 is not in the shipped list, so the lookup fails instead of inventing a name.
    EXPECT_FALSE(Sys.Get_EventCodeInfo(TObis(L"0.0.96.11.3.255"), 1024, item)); // maker codes are not listed
}

TEST_F(InformerFiles, EveryListedObjectHasAName)
{
    // Three levels: set type, then lists by key, then the items of each list.
    for (const auto& [type, lists] : Sys.DefSets.AllSets)
        for (const auto& [key, list] : *lists)
            for (const auto& item : *list)
                EXPECT_TRUE(HasRussianName(item->Object.Obis)) << U8(item->Object.Obis.GetAsDecString());
    for (const auto& [obis, codes] : Sys.EventCodeRef.Items)
        EXPECT_TRUE(HasRussianName(TObis(obis))) << U8(TObis(obis).GetAsDecString());
    // The rows of the current readings and the power-quality thresholds.
    TError err;
    std::vector<TSPS_CurReading_Row> rows;
    ASSERT_TRUE(Sys.Get_ObjectList_CurReadings_ByTarif_1Ph(err, rows));
    ASSERT_TRUE(Sys.Get_ObjectList_CurReadings_ByTarif_3Ph(err, rows));
    ASSERT_TRUE(Sys.Get_ObjectList_CurReadings_ByPhases(err, rows));
    for (const auto& row : rows)
        EXPECT_TRUE(HasRussianName(row.FictObis)) << U8(row.FictObis.GetAsDecString());
    std::vector<TSPS_QualityObjectDef> quality;
    ASSERT_TRUE(Sys.Get_Info_QualityObjectList(quality));
    // The shipped data holds exactly ten quality objects; the size is asserted first so a changed
    // count is reported as such.
    ASSERT_EQ(quality.size(), 10u);
    for (const auto& def : quality)
        EXPECT_TRUE(HasRussianName(def.MainObject.Obis)) << U8(def.MainObject.Obis.GetAsDecString());
}

TEST_F(InformerFiles, ReadingSetsCoverEveryVersionAndPhaseCountAndFlagTheDates)
{
    // 2 set types × 6 versions × 2 phase counts = 24 lists, each of which must exist.
    for (const auto type : {TSPS_DefSet::C_GetCurReadings_OtherData, TSPS_DefSet::C_GetCurReadings_Counters})
        for (int version = 1; version <= 6; ++version)
            for (int phases : {1, 3})
                EXPECT_TRUE(Sys.DefSets.GetList(type, TSPS_DefSet::GetKey(version, phases)))
                    << type << " " << version << " " << phases;
    const auto counters = Sys.DefSets.GetList(TSPS_DefSet::C_GetCurReadings_Counters, TSPS_DefSet::GetKey(4, 3));
    const auto lastChange = TSPS_DefSet::FindObis(counters, TObis(L"0.0.96.2.1.255"));
    ASSERT_TRUE(lastChange);
    EXPECT_EQ(lastChange->RawFlags, std::vector<std::wstring>{L"DateTime"});
    // The neighbouring object 96.2.0 is expected in the same list and carries no flags at all.
    EXPECT_TRUE(TSPS_DefSet::FindObis(counters, TObis(L"0.0.96.2.0.255"))->RawFlags.empty());
}

} // namespace
