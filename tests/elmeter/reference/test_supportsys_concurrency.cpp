/*
 * Stress tests for TSupportSys under concurrent use. The test's own thread acts as the worker and
 * re-detects between two meters each round, while GUI threads call query methods on the same
 * object. Each checked answer must fit one of the two models; an answer that fits neither is
 * counted as mixed, and the test needs zero mixed answers and at least one answer. Many query
 * results are not checked; those calls simply run alongside the worker's writes.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "reference_test_support.h"
#include "reference/zr_supportsys.h"

using namespace Korvel::Elmeter;
using namespace Korvel::Elmeter::Test;
using namespace Korvel::System;

namespace {

// Each round is one SetModel, and the final Handle check expects exactly this count.
constexpr int C_WorkerRounds = 300;
// Each GUI thread queries at least this often, so it also sees the worker's last model.
constexpr int C_GuiRoundsMin = 200;

// The worker detects two meters in turn and fills the scaler cache while GUI threads query the same
// reference data; every answer a query gives must be one whole model, never a mix of two.
TEST(SupportSysConcurrency, QueriesSeeWholeModelsWhileTheWorkerDetects)
{
    TTempDir dir;
    // The event reference file must exist before Init so that Get_EventCodeInfo has data to
    // return.
    WriteBytes(dir.Path() / "eventref.dat", U8(L"{ V 0.0.96.11.0.255\n { Code 1\n FullName = \"Событие\"\n }\n}\n"));
    TSupportSys sys;
    TSupportSys::T_InitParams params;
    params.PathToLocalDB = dir.Folder();
    TError initErr;
    ASSERT_TRUE(sys.Init(initErr, params));

    // All three values are shared between the worker and the GUI threads, so they are atomics.
    std::atomic<bool> done{false};
    std::atomic<int> mixed{0};
    std::atomic<int> answers{0};
    const auto gui = [&] {
        for (int round = 0; round < C_GuiRoundsMin || !done; ++round) {
            TError err;
            TSPS_MeterMainInfo info;
            // Get_CurMeterMain fails until the worker has set a model; only successful calls count
            // as answers.
            if (sys.Get_CurMeterMain(err, info)) {
                ++answers;
                // A whole model pairs its name with its phase count, so a one-phase name with
                // three phases counts as mixed.
                const bool onePhase = info.ModelName == L"Счётчик Овра однофазный" && info.PhasesNum() == 1;
                const bool threePhase =
                    info.ModelName == L"Счётчик Овра трёхфазный (прямого подключения)" && info.PhasesNum() == 3;
                if (!onePhase && !threePhase)
                    ++mixed;
            }
            TSupportSys::S_CurModel model;
            // The meter with serial "1" is the one-phase meter, so IsModel_OvraA must be true
            // exactly when SN is "1".
            if (sys.Get_CurModel(model) && model.IsSet() && model.IsModel_OvraA() != (model.SN == L"1"))
                ++mixed;
            const uint32_t version = sys.Get_SpodesVersion();
            // Only 0 or 3 is accepted; any other version counts as mixed.
            if (version != 0 && version != 3)
                ++mixed;
            sys.Get_ModelIs_OvraA();
            TSPS_EventCodeReference::S_RefItem item;
            sys.Get_EventCodeInfo(TObis(L"0.0.96.11.0.255"), 1, item);
            sys.GetObisName_RU_Full(TObis(L"1.0.1.8.0.255"));
            T_DLMS_Scaler scaler;
            // This read races with the worker's SetCache_Scaler below on the same key.
            sys.Cache()->GetCache_Scaler(err, TObis(L"1.0.1.8.0.255"), C_ICID_Register, scaler);
        }
    };
    std::thread gui1(gui);
    std::thread gui2(gui);

    // Even rounds detect "101-1" with serial "1" and odd rounds "321-2" with serial "2", so the
    // model changes every round.
    const T_MeterStartInfo meters[] = {MakerMeter(L"101-1", L"1"), MakerMeter(L"321-2", L"2")};
    unsigned handle = 0;
    for (int round = 0; round < C_WorkerRounds; ++round) {
        TError err;
        T_MeterStartInfo meter = meters[round % 2];
        ESPS_ModelDetectStatus mode = C_SPS_NotSet;
        bool changed = false;
        EXPECT_TRUE(sys.SetModel(err, meter, mode, changed));
        // The same handle variable is passed each round, so CheckDeviceChanged sees every switch
        // of meter.
        sys.CheckDeviceChanged(err, handle);
        T_DLMS_Scaler scaler;
        // The scaler cycles 0 to 4, so successive writes store different values under the same
        // key.
        scaler.Scaler = static_cast<int8_t>(round % 5);
        sys.Cache()->SetCache_Scaler(TObis(L"1.0.1.8.0.255"), C_ICID_Register, scaler);
    }
    // After this the GUI loops stop once they have also done their minimum rounds; join waits for
    // both.
    done = true;
    gui1.join();
    gui2.join();
    EXPECT_EQ(mixed, 0);
    EXPECT_GT(answers, 0);

    TSupportSys::S_CurModel last;
    ASSERT_TRUE(sys.Get_CurModel(last));
    EXPECT_EQ(last.Handle, static_cast<uint32_t>(C_WorkerRounds)); // one new device per round after the first
}

// Every query the GUI thread may call, against a worker that detects a one-phase reader and a three-phase
// configurator in turn and records a module: each answer must come from one whole model.
TEST(SupportSysConcurrency, ObjectListsSeeWholeModelsWhileTheWorkerDetects)
{
    TTempDir dir;
    TSupportSys sys;
    // Loads the shipped reference files into the temporary folder, so the list sizes checked below
    // come from real data.
    ASSERT_TRUE(InitOnShippedFiles(dir, sys));

    std::atomic<bool> done{false};
    std::atomic<int> mixed{0};
    std::atomic<int> answers{0};
    // Counts each answer that does not match either model.
    const auto expect = [&mixed](bool pConsistent) {
        if (!pConsistent)
            ++mixed;
    };
    std::thread gui([&] {
        for (int round = 0; round < C_GuiRoundsMin || !done; ++round) {
            TError err;
            std::vector<T_ProfileCaption> captions;
            if (sys.Get_JournalList(err, captions)) {
                ++answers;
                // The two models give 16 or 18 journals; any other size means the list was built
                // from parts of both.
                expect(captions.size() == 16 || captions.size() == 18);
            }
            sys.Get_ProfilesList(err, captions);
            sys.Get_ArchiveList(err, captions);
            sys.Get_PrfList_1Ph(err, captions);
            sys.Get_ArchiveList_3Ph(err, captions);
            sys.Get_JournalList_AUSPD(err, captions);

            std::vector<TSPS_CurReading_Row> rows;
            if (sys.Get_ObjectList_CurReadings_ByTarif(err, rows))
                expect(rows.size() == 14 || rows.size() == 80);
            sys.Get_ObjectList_CurReadings_ByTarif_1Ph(err, rows);
            sys.Get_ObjectList_CurReadings_ByPhases(err, rows);
            std::vector<TSPS_CurReading_Item> items;
            sys.Get_ObjectList_CurReadings_ElNet(err, items);
            sys.Get_ObjectList_CurReadings_OtherRegisters(err, items);
            sys.Get_ObjectList_CurReadings_OtherData(err, items);
            sys.Get_ObjectList_CurReadings_Counters(err, items);

            TSPS_PushSettingsReference push;
            if (sys.Get_ObjectList_GetPushSettings(err, push))
                expect(push.PushSupport == C_PushSupport_Spodes2 || push.Info[0].DefaultSet.size() == 7);
            T_InterfacesInfo interfaces;
            if (sys.Get_Info_Interfaces(err, interfaces))
                expect(interfaces.EthernetSupported == interfaces.HDLC_Supported[3]);
            T_SecurityInfo security;
            sys.Get_Info_Security(err, security);
            std::vector<T_MeterValue_Limiter> limiters;
            sys.Get_Info_Limiters(err, limiters);
            std::vector<TSPS_EditableProfileItem> editable;
            if (sys.Get_Info_EditableProfiles(err, editable))
                expect(editable.size() == 26 || editable.size() == 32);
            TSPS_EditableProfileItem profile;
            sys.Get_Info_EditableProfiles(err, TObis(L"0.0.21.0.2.255"), profile);
            sys.CheckModelSet(err);
            unsigned modules = 0;
            sys.Get_Info_MeterCMQuantity(err, modules);
            T_DLMS_AttrMetDescriptorWS object;
            sys.Get_Info_MeterObect(err, C_MeterObject_CM_PushSettings, object, 1);
            T_CMStartInfo module;
            // Module slot 2 must hold a serial the worker recorded, "KM-1" or "KM-2".
            if (sys.Get_ModemStartInfo(err, 2, module))
                expect(module.Serial.Value == L"KM-1" || module.Serial.Value == L"KM-2");
            std::vector<TSPS_QualityObjectDef> quality;
            sys.Get_Info_QualityObjectList(quality);
            TSZRS_StatusObjectsInfo status;
            sys.Get_Info_StatusObjects(err, status);
            sys.Get_Info_ProfilePassportLN();
            sys.GetIntValueName(TObis(L"0.0.96.3.10.255"), 2);
            sys.SetErr_ClientTypeNotSup(err);
        }
    });

    // Even rounds detect the one-phase meter and odd rounds the three-phase one, each with its own
    // detection values and serial.
    for (int round = 0; round < C_WorkerRounds; ++round) {
        const bool onePhase = round % 2 == 0;
        DetectMeter(sys, onePhase ? L"101-1" : L"322-2", onePhase ? 3 : 4, onePhase ? 32 : 48, C_MetPr_SPODES,
                    onePhase ? L"1" : L"2");
        T_CMStartInfo module;
        module.Serial.SetGood(onePhase ? L"KM-1" : L"KM-2");
        TError err;
        ESPS_ModelDetectStatus mode = C_SPS_NotSet;
        bool changed = false;
        // Records a module in slot 2 whose serial matches the meter just detected.
        sys.SetModel_CM(err, 2, module, mode, changed);
    }
    done = true;
    gui.join();
    EXPECT_EQ(mixed, 0);
    EXPECT_GT(answers, 0);
}

} // namespace
