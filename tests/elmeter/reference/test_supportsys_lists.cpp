/*
 * Checks the list getters of TSupportSys: the profile, archive and journal caption lists, and the
 * current-reading lists by tariff, by phase and for other data, counters and registers. The
 * ObjectLists fixture initialises on the shipped files and adds DetectSignatureModel, which
 * registers a signature, model, maker and info model linked by id so that SetModel reports a
 * detected model of a chosen phase kind. The tests show that a meter's list replaces the caller's
 * vector and a SPODUS collector's list is appended to it. The lists depend on the client address,
 * the version and the phase kind, and each getter refuses unless a detection succeeded.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "reference_test_support.h"
#include "reference/zr_supportsys.h"

using namespace Korvel::Elmeter;
using namespace Korvel::Elmeter::Test;
using namespace Korvel::System;

namespace {

// Client addresses passed to DetectMeter. Address 1 is used below as one the meter lists refuse.
constexpr uint32_t C_Public = 16;
constexpr uint32_t C_Reader = 32;
constexpr uint32_t C_Config = 48;

class ObjectLists : public ::testing::Test {
protected:
    TTempDir Dir;
    TSupportSys Sys;

    void SetUp() override { ASSERT_TRUE(InitOnShippedFiles(Dir, Sys)); }

    // A model detected from a loaded signature, of the kind given (none of the built-in kinds).
    void DetectSignatureModel(E_ElmeterPashes pKind)
    {
        const T_MeterStartInfo meter = MakerMeter(L"777", L"1");
        auto signature = std::make_shared<TSPS_Signature>();
        signature->EchoMet = meter.GetModelSign();
        // Ids link the records: signature to model 5, and model to maker 6 and info model 7.
        signature->ModelId = TSPS_ID(5);
        auto model = std::make_shared<TSPS_Model>();
        model->Id = TSPS_ID(5);
        model->ManufactureId = TSPS_ID(6);
        model->InfoModelId = TSPS_ID(7);
        model->TypePhases = pKind;
        auto maker = std::make_shared<TSPS_Manufacture>();
        maker->Id = TSPS_ID(6);
        auto infoModel = std::make_shared<TSPS_InfoModel>();
        infoModel->Id = TSPS_ID(7);
        Sys.Signaturies.push_back(signature);
        Sys.Models.push_back(model);
        Sys.Manufacturies.push_back(maker);
        Sys.InfoModels.push_back(infoModel);
        TError err;
        ESPS_ModelDetectStatus mode = C_SPS_NotSet;
        bool changed = false;
        T_MeterStartInfo info = meter;
        // A copy is passed because SetModel takes the start info by non-const reference.
        ASSERT_TRUE(Sys.SetModel(err, info, mode, changed));
        ASSERT_EQ(mode, C_SPS_Detected);
    }
};

// ---------------------------------------------------------------- profiles, archives, journals

struct S_CaptionCase {
    const char* Name;
    const wchar_t* Tail;
    E_MeterProtocolIdent Protocol;
    uint32_t ClientAddr;
    std::size_t Profiles, Archives, Journals; // entries added to a list already holding one
    bool Ok;
};

class CaptionLists : public ObjectLists, public ::testing::WithParamInterface<S_CaptionCase> {};

TEST_P(CaptionLists, ByDeviceKindAndClient)
{
    const S_CaptionCase& c = GetParam();
    DetectMeter(Sys, c.Tail, 3, c.ClientAddr, c.Protocol);
    using TGet = bool (TSupportSys::*)(TError&, std::vector<T_ProfileCaption>&);
    const std::pair<TGet, std::size_t> lists[] = {{&TSupportSys::Get_ProfilesList, c.Profiles},
                                                   {&TSupportSys::Get_ArchiveList, c.Archives},
                                                   {&TSupportSys::Get_JournalList, c.Journals}};
    for (const auto& [get, count] : lists) {
        // A meter's list replaces the caller's, a collector's is appended to it.
        std::vector<T_ProfileCaption> list(1);
        // A collector's list keeps the caller's one entry, while a meter's replaces it.
        const std::size_t kept = c.Protocol == C_MetPr_SPODUS ? 1 : 0;
        TError err;
        // A refused meter request still leaves the list empty: kept and count are both 0.
        EXPECT_EQ((Sys.*get)(err, list), c.Ok);
        EXPECT_EQ(list.size(), kept + count);
        if (c.Ok) {
            EXPECT_FALSE(err.IsError());
            continue;
        }
        ASSERT_TRUE(err.IsError());
        EXPECT_EQ(err.GetLastCode(), C_ERC_InvalidData);
        EXPECT_EQ(err.GetLastItem()->MesMain, L"Неподдерживаемый тип клиента для профилей нагрузки");
        // The details report the client address, which tells a refused address apart from a
        // refused device kind.
        EXPECT_EQ(err.GetLastItem()->MesDetails, L"Адрес клиента: " + std::to_wstring(c.ClientAddr));
    }
}

// The public client 16 succeeds with empty lists. A collector answers whatever the client address,
// even 1.
INSTANTIATE_TEST_SUITE_P(
    Kinds, CaptionLists,
    ::testing::Values(S_CaptionCase{"ThreePhaseReader", L"301-1", C_MetPr_SPODES, C_Reader, 2, 9, 18, true},
                      S_CaptionCase{"OnePhaseConfigurator", L"102-1", C_MetPr_SPODES, C_Config, 2, 3, 16, true},
                      S_CaptionCase{"PublicClientGetsNothing", L"102-1", C_MetPr_SPODES, C_Public, 0, 0, 0, true},
                      S_CaptionCase{"ClientAddressOneIsRefused", L"102-1", C_MetPr_SPODES, 1, 0, 0, 0, false},
                      S_CaptionCase{"CollectorWhateverTheClient", L"X", C_MetPr_SPODUS, 1, 8, 2, 13, true}),
    [](const ::testing::TestParamInfo<S_CaptionCase>& pInfo) { return std::string(pInfo.param.Name); });

TEST_F(ObjectLists, CaptionsOfAMeterAndACollector)
{
    TError err;
    std::vector<T_ProfileCaption> list;
    DetectMeter(Sys, L"301-1", 3, C_Reader);
    ASSERT_TRUE(Sys.Get_ArchiveList(err, list));
    EXPECT_EQ(list[6].LN, TObis(L"1.0.98.1.2.255"));
    EXPECT_EQ(list[6].FullName, L"Месячный архив показаний по фазе B"); // Latin B, as the meter pages show it
    EXPECT_EQ(list[6].Tag, C_PrfTag_Unknown);
    EXPECT_TRUE(list[6].GUI_Checked && list[6].Support_Get && !list[6].Support_8201);
    // Get_JournalList replaces the archive entries in list, so back() is the last journal.
    ASSERT_TRUE(Sys.Get_JournalList(err, list));
    EXPECT_EQ(list.back().LN, TObis(L"0.0.99.98.19.255"));

    DetectMeter(Sys, L"X", 3, C_Reader, C_MetPr_SPODUS, L"2");
    // Collector lists append, so list is cleared before each call to keep the indexes.
    list.clear();
    ASSERT_TRUE(Sys.Get_JournalList(err, list));
    EXPECT_EQ(list[11].Tag, C_PrfTag_AUSPD_EventsPowerQuality);
    EXPECT_EQ(list[12].Tag, C_PrfTag_AUSPD_EventsPowerQuality);
    EXPECT_EQ(list[12].LN, TObis(L"0.0.99.98.10.255"));
    list.clear();
    ASSERT_TRUE(Sys.Get_ProfilesList(err, list));
    EXPECT_EQ(list[1].Tag, C_PrfTag_AUSPD_HourProfile);
    // The collector's hour profile is read with Support_8201 rather than Support_Get and is LDN
    // captured.
    EXPECT_FALSE(list[1].Support_Get);
    EXPECT_TRUE(list[1].Support_8201);
    EXPECT_TRUE(list[1].IsLDNCaptured);
}

TEST_F(ObjectLists, CaptionListsNeedADetectedModelOfAKnownKind)
{
    TError err;
    std::vector<T_ProfileCaption> list;
    // With no detection at all the lists refuse with the message used for an unsupported model.
    EXPECT_FALSE(Sys.Get_ProfilesList(err, list));
    EXPECT_EQ(err.GetLastItem()->MesMain, L"Текущая модель не установлена (возможно не поддерживается)");

    T_MeterStartInfo other = MakerMeter(L"101-1", L"1");
    // An unknown manufacturer sign gives C_SPS_NotSupported, and the lists then report an
    // object-state error.
    other.ManufactureSign.SetGood(L"ABC");
    ESPS_ModelDetectStatus mode = C_SPS_NotSet;
    bool changed = false;
    Sys.SetModel(err, other, mode, changed);
    ASSERT_EQ(mode, C_SPS_NotSupported);
    err.Clear();
    EXPECT_FALSE(Sys.Get_JournalList(err, list));
    EXPECT_EQ(err.GetLastCode(), C_ERC_ObjectState);

    // A detected model with an unknown phase kind gets past the model check but fails on phases,
    // naming the method in the details.
    DetectSignatureModel(C_Elmeter_Unknown);
    err.Clear();
    EXPECT_FALSE(Sys.Get_ArchiveList(err, list));
    EXPECT_EQ(err.GetLastItem()->MesMain, L"Не смог определить фазность модели");
    EXPECT_EQ(err.GetLastItem()->MesDetails, L"TSupportSys::Get_ArchiveList");
}

// ---------------------------------------------------------------- current readings

std::set<uint64_t> Keys(const std::vector<TSPS_CurReading_Row>& pRows)
{
    // A set collapses duplicates, so comparing its size with the row count shows that each key is
    // unique.
    std::set<uint64_t> keys;
    for (const auto& row : pRows)
        keys.insert(row.FictObis);
    return keys;
}

TEST_F(ObjectLists, CurrentReadingsOfAOnePhaseAndAThreePhaseMeter)
{
    TError err;
    std::vector<TSPS_CurReading_Row> rows(1);
    std::vector<TSPS_CurReading_Row> phases;
    // ByPhases answers before any detection and gives 28 rows; these rows are kept and reused
    // after the detections below.
    ASSERT_TRUE(Sys.Get_ObjectList_CurReadings_ByPhases(err, phases));
    ASSERT_EQ(phases.size(), 28u);

    DetectMeter(Sys, L"102-1", 3);
    // rows starts with one stale entry; the count 14 shows it was replaced.
    ASSERT_TRUE(Sys.Get_ObjectList_CurReadings_ByTarif(err, rows)) << err.GetFrStr();
    ASSERT_EQ(rows.size(), 14u);
    EXPECT_EQ(Keys(rows).size(), 14u);
    // Every row of a meter shows its own name: no by-tariff key is also a by-phase key.
    for (const auto& key : Keys(phases))
        EXPECT_EQ(Keys(rows).count(key), 0u) << U8(TObis(key).GetAsDecString());
    // Four tariffs: the total and tariffs 1 to 4 in group E.
    const TSPS_CurReading_Row& importRow = rows[1];
    EXPECT_EQ(importRow.FictObis, TObis(L"15.160.176.0.0.5"));
    ASSERT_EQ(importRow.Object.size(), 5u);
    // Object index, TarifOrPhase and group E of the OBIS are the same number, 0 for the total.
    for (int tarif = 0; tarif <= 4; ++tarif) {
        EXPECT_EQ(importRow.Object[tarif].TarifOrPhase, tarif);
        EXPECT_EQ(importRow.Object[tarif].Object.Obis, TObis(L"1.0.1.8." + std::to_wstring(tarif) + L".255"));
        EXPECT_EQ(importRow.Object[tarif].Object.ClassID, C_ICID_Register);
        EXPECT_EQ(importRow.Object[tarif].Object.AttrMetNo, 2);
    }

    // The three-phase configurator list has 80 rows with unique keys.
    DetectMeter(Sys, L"301-1", 3, C_Config, C_MetPr_SPODES, L"2");
    ASSERT_TRUE(Sys.Get_ObjectList_CurReadings_ByTarif(err, rows));
    ASSERT_EQ(rows.size(), 80u);
    EXPECT_EQ(Keys(rows).size(), 80u);
    EXPECT_EQ(rows[38].FictObis, TObis(L"15.160.176.0.0.39"));
    EXPECT_EQ(rows[38].Object[0].Object.Obis, TObis(L"1.0.1.8.0.101"));
    EXPECT_EQ(rows[79].FictObis, TObis(L"15.160.176.0.0.103"));
    EXPECT_EQ(rows[79].Object[2].Object.Obis, TObis(L"1.0.68.6.2.255"));

    const TSPS_CurReading_Row& tanPhi = phases[9];
    ASSERT_EQ(tanPhi.Object.size(), 3u);
    EXPECT_EQ(tanPhi.Object[0].Object.Obis, TObis(L"1.0.128.7.0.255"));
    EXPECT_EQ(tanPhi.Object[1].Object.Obis, TObis(L"1.0.129.7.0.255"));
    EXPECT_EQ(tanPhi.Object[2].Object.Obis, TObis(L"1.0.130.7.0.255"));
    EXPECT_EQ(tanPhi.Object[2].TarifOrPhase, 3);

    // Three preset items; ElNet returns 24 and OtherRegisters 37, whose last entry has
    // TarifOrPhase -1.
    std::vector<TSPS_CurReading_Item> items(3, TSPS_CurReading_Item(TObis(), C_ICID_Data, 2));
    ASSERT_TRUE(Sys.Get_ObjectList_CurReadings_ElNet(err, items));
    EXPECT_EQ(items.size(), 24u);
    ASSERT_TRUE(Sys.Get_ObjectList_CurReadings_OtherRegisters(err, items));
    ASSERT_EQ(items.size(), 37u);
    EXPECT_EQ(items[36].Object.Obis, TObis(L"1.0.10.54.0.255"));
    EXPECT_EQ(items[36].TarifOrPhase, -1);
}

TEST_F(ObjectLists, TariffRowsFollowTheTariffCount)
{
    std::vector<TSPS_CurReading_Row> rows;
    // With tariff count 0 the row holds only the total object, tagged 0.
    TSupportSys::CurReadings_Add(TObis(L"15.160.176.0.0.5"), TObis(L"1.0.1.8.0.255"), 0, rows);
    ASSERT_EQ(rows[0].Object.size(), 1u);
    EXPECT_EQ(rows[0].Object[0].TarifOrPhase, 0);
    // Groups 0 and 7 add only the base object. Group 6 adds further objects whose F field starts
    // at the first bound, 51.
    for (const int group : {0, 7}) {
        TSupportSys::CurReadings_Add(TObis(L"15.160.176.0.0.50"), TObis(L"1.0.31.7.0.255"), rows, 51, 71, group);
        EXPECT_EQ(rows.back().Object.size(), 1u) << group;
    }
    TSupportSys::CurReadings_Add(TObis(L"15.160.176.0.0.50"), TObis(L"1.0.31.7.0.255"), rows, 51, 71, 6);
    EXPECT_EQ(rows.back().Object[1].Object.Obis, TObis(L"1.0.31.7.0.51"));
}

TEST_F(ObjectLists, OtherDataAndCountersComeFromTheReadingSetOfVersionAndPhases)
{
    DetectMeter(Sys, L"301-1", 3);
    TError err;
    std::vector<TSPS_CurReading_Item> items;
    ASSERT_TRUE(Sys.Get_ObjectList_CurReadings_OtherData(err, items));
    // The items must match this def set entry for entry, in order, with class Data and the same
    // raw flags.
    const auto set = Sys.DefSets.GetList(TSPS_DefSet::C_GetCurReadings_OtherData, 771);
    ASSERT_TRUE(set);
    ASSERT_EQ(items.size(), set->size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i].Object.Obis, (*set)[i]->Object.Obis);
        EXPECT_EQ(items[i].Object.ClassID, C_ICID_Data);
        EXPECT_EQ(items[i].RawFlags, (*set)[i]->RawFlags);
    }

    ASSERT_TRUE(Sys.Get_ObjectList_CurReadings_Counters(err, items));
    const auto dated = std::find_if(items.begin(), items.end(), [](const TSPS_CurReading_Item& pItem) {
        return pItem.Object.Obis == TObis(L"0.0.96.2.1.255");
    });
    ASSERT_NE(dated, items.end());
    // The datetime flag is found with true but not with false, and an empty name is never found.
    EXPECT_TRUE(dated->IsFlagPresent(L"datetime", true));
    EXPECT_FALSE(dated->IsFlagPresent(L"datetime", false));
    EXPECT_FALSE(dated->IsFlagPresent(L"", true));
}

TEST_F(ObjectLists, ACollectorGetsOnlyThePhaseRows)
{
    DetectMeter(Sys, L"X", 3, C_Reader, C_MetPr_SPODUS);
    TError err;
    std::vector<TSPS_CurReading_Row> rows(2);
    // A collector has no tariff rows or counters: both getters fail with the method named in the
    // details, and ByTarif empties its two-entry input.
    EXPECT_FALSE(Sys.Get_ObjectList_CurReadings_ByTarif(err, rows));
    EXPECT_TRUE(rows.empty());
    EXPECT_EQ(err.GetLastItem()->MesDetails, L"TSupportSys::Get_ObjectList_CurReadings_ByTarif");
    std::vector<TSPS_CurReading_Item> items;
    err.Clear();
    EXPECT_FALSE(Sys.Get_ObjectList_CurReadings_Counters(err, items));
    EXPECT_EQ(err.GetLastItem()->MesDetails, L"TSupportSys::Get_ObjectList_CurReadings_Counters");
    // The phase rows still come back, 28 of them, replacing the emptied vector.
    EXPECT_TRUE(Sys.Get_ObjectList_CurReadings_ByPhases(err, rows));
    EXPECT_EQ(rows.size(), 28u);
}

} // namespace
