#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "reference_test_support.h"
#include "zr_supportsys.h"

using namespace Korvel::Elmeter;
using namespace Korvel::Elmeter::Test;
using namespace Korvel::System;

namespace {

constexpr int C_WorkerRounds = 300;
// Each GUI thread queries at least this often, so it also sees the worker's last model.
constexpr int C_GuiRoundsMin = 200;

// The worker detects two meters in turn and fills the scaler cache while GUI threads query the same
// reference data; every answer a query gives must be one whole model, never a mix of two.
TEST(SupportSysConcurrency, QueriesSeeWholeModelsWhileTheWorkerDetects)
{
    TTempDir dir;
    WriteBytes(dir.Path() / "eventref.dat", U8(L"{ V 0.0.96.11.0.255\n { Code 1\n FullName = \"Событие\"\n }\n}\n"));
    TSupportSys sys;
    TSupportSys::T_InitParams params;
    params.PathToLocalDB = dir.Folder();
    TError initErr;
    ASSERT_TRUE(sys.Init(initErr, params));

    std::atomic<bool> done{false};
    std::atomic<int> mixed{0};
    std::atomic<int> answers{0};
    const auto gui = [&] {
        for (int round = 0; round < C_GuiRoundsMin || !done; ++round) {
            TError err;
            TSPS_MeterMainInfo info;
            if (sys.Get_CurMeterMain(err, info)) {
                ++answers;
                const bool onePhase = info.ModelName == L"Счётчик Овра однофазный" && info.PhasesNum() == 1;
                const bool threePhase =
                    info.ModelName == L"Счётчик Овра трёхфазный (прямого подключения)" && info.PhasesNum() == 3;
                if (!onePhase && !threePhase)
                    ++mixed;
            }
            TSupportSys::S_CurModel model;
            if (sys.Get_CurModel(model) && model.IsSet() && model.IsModel_OvraA() != (model.SN == L"1"))
                ++mixed;
            const uint32_t version = sys.Get_SpodesVersion();
            if (version != 0 && version != 3)
                ++mixed;
            sys.Get_ModelIs_OvraA();
            TSPS_EventCodeReference::S_RefItem item;
            sys.Get_EventCodeInfo(TObis(L"0.0.96.11.0.255"), 1, item);
            sys.GetObisName_RU_Full(TObis(L"1.0.1.8.0.255"));
            T_DLMS_Scaler scaler;
            sys.Cache()->GetCache_Scaler(err, TObis(L"1.0.1.8.0.255"), C_ICID_Register, scaler);
        }
    };
    std::thread gui1(gui);
    std::thread gui2(gui);

    const T_MeterStartInfo meters[] = {MakerMeter(L"101-1", L"1"), MakerMeter(L"321-2", L"2")};
    unsigned handle = 0;
    for (int round = 0; round < C_WorkerRounds; ++round) {
        TError err;
        T_MeterStartInfo meter = meters[round % 2];
        ESPS_ModelDetectStatus mode = C_SPS_NotSet;
        bool changed = false;
        EXPECT_TRUE(sys.SetModel(err, meter, mode, changed));
        sys.CheckDeviceChanged(err, handle);
        T_DLMS_Scaler scaler;
        scaler.Scaler = static_cast<int8_t>(round % 5);
        sys.Cache()->SetCache_Scaler(TObis(L"1.0.1.8.0.255"), C_ICID_Register, scaler);
    }
    done = true;
    gui1.join();
    gui2.join();
    EXPECT_EQ(mixed, 0);
    EXPECT_GT(answers, 0);

    TSupportSys::S_CurModel last;
    ASSERT_TRUE(sys.Get_CurModel(last));
    EXPECT_EQ(last.Handle, static_cast<uint32_t>(C_WorkerRounds)); // one new device per round after the first
}

} // namespace
