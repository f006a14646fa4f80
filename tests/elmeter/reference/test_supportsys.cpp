/*
 * Tests TSupportSys model detection and bookkeeping on an empty reference folder, with its log
 * captured to files. The fixture initialises the system with its main log pointed at a
 * TLogCapture, and Detect wraps SetModel so a test can read the status, the changed flag or the
 * error. The tests cover the state before Init, built-in defaults when files are missing,
 * detection of the maker's meters by code and mark, the device handle and its change check, and
 * signatures resolved through the support database. They also cover the Ovra code checks,
 * communication module slots, local id steps, and loading a support set file built in memory.
 */
#include <gtest/gtest.h>

#include "reference_test_support.h"
#include "reference/zr_supportsys.h"

using namespace Korvel::Elmeter;
using namespace Korvel::Elmeter::Test;
using namespace Korvel::System;

namespace {

class SupportSys : public ::testing::Test {
protected:
    // Member order matters: Sys is destroyed first, while the log it writes to through MainLog
    // still exists.
    TTempDir Dir;
    TLogCapture Logs;
    TSupportSys Sys;

    void SetUp() override
    {
        TSupportSys::T_InitParams params;
        params.PathToLocalDB = Dir.Folder();
        params.MainLog = &Logs.Master;
        TError err;
        ASSERT_TRUE(Sys.Init(err, params));
    }

    // The bool result of SetModel is dropped; callers read the status, and can get the flag and
    // the error through the optional pointers.
    ESPS_ModelDetectStatus Detect(T_MeterStartInfo pInfo, bool* pChanged = nullptr, TError* pErr = nullptr)
    {
        TError err;
        ESPS_ModelDetectStatus mode = C_SPS_NotSet;
        bool changed = false;
        Sys.SetModel(pErr != nullptr ? *pErr : err, pInfo, mode, changed);
        if (pChanged != nullptr)
            *pChanged = changed;
        return mode;
    }

    // EXPECT rather than ASSERT, because an ASSERT cannot be used in a function that returns a
    // value.
    TSupportSys::S_CurModel CurModel()
    {
        TSupportSys::S_CurModel model;
        EXPECT_TRUE(Sys.Get_CurModel(model));
        return model;
    }
};

TEST(SupportSysFresh, NoModelAndNoVersionBeforeInit)
{
    TSupportSys sys;
    TSupportSys::S_CurModel model;
    // Even without Init the current model can be read: it is NotSet with handle 1, and the main
    // info and the SPODES version are not available.
    ASSERT_TRUE(sys.Get_CurModel(model));
    EXPECT_EQ(model.Status, C_SPS_NotSet);
    EXPECT_EQ(model.Handle, 1u);
    TError err;
    TSPS_MeterMainInfo info;
    EXPECT_FALSE(sys.Get_CurMeterMain(err, info));
    EXPECT_EQ(err.GetLastItem()->MesMain, L"Текущая модель не установлена");
    EXPECT_EQ(sys.Get_SpodesVersion(), 0u);
}

TEST(SupportSysInit, EmptyFolderGivesBuiltInDefaultsAndKeepsTheLoadErrors)
{
    TTempDir dir;
    TLogCapture logs;
    TSupportSys sys;
    TSupportSys::T_InitParams params;
    params.PathToLocalDB = dir.Folder();
    params.MainLog = &logs.Master;
    TError err;
    // Init still succeeds on an empty folder; the load errors stay in err while the built-in
    // default models and maker are set up.
    ASSERT_TRUE(sys.Init(err, params));
    EXPECT_TRUE(err.IsError()); // "cmddefset.dat" is missing
    EXPECT_TRUE(sys.ObisRef.Items.empty());
    EXPECT_TRUE(sys.EventCodeRef.Items.empty());
    EXPECT_TRUE(sys.DefSets.AllSets.empty());
    // A missing OBIS reference is written out as a header-only file.
    EXPECT_TRUE(std::filesystem::exists(dir.Path() / "obisref.dat"));
    EXPECT_EQ(sys.DefaultModels.size(), 6u);
    EXPECT_EQ(sys.DefaultMnf_Korvel->ShortName, L"Корвел ИП");
    EXPECT_EQ(GetNumber_E_ElmeterPashes(sys.DefaultModels[C_SPS_DefZR_AUSPD_1]->TypePhases), 13u);
    EXPECT_TRUE(logs.Contains(L"Supp: Инициализация: OK"));

    // A second Init on the same object must keep the same log object rather than create a new one.
    TLog* const log = sys.Log.get();
    ASSERT_TRUE(sys.Init(err, params));
    EXPECT_EQ(sys.Log.get(), log);
}

TEST_F(SupportSys, MakersOnePhaseMeterIsTypicalAndTheSameMeterDoesNotChange)
{
    bool changed = true;
    T_MeterStartInfo meter = MakerMeter(L"101-0001", L"0001");
    // The first detection is not reported as a change, and the handle stays at its starting value
    // of 1.
    EXPECT_EQ(Detect(meter, &changed), C_SPS_Typical);
    EXPECT_FALSE(changed);

    TError err;
    TSPS_MeterMainInfo info;
    ASSERT_TRUE(Sys.Get_CurMeterMain(err, info)) << err.GetFrStr();
    EXPECT_EQ(info.ModelName, L"Счётчик Овра однофазный");
    EXPECT_EQ(info.ManufactureName_Full, L"Корвел 'Измерительные приборы'");
    EXPECT_EQ(info.DetectStatus, C_SPS_Typical);
    EXPECT_EQ(info.PhasesNum(), 1u);
    EXPECT_EQ(info.SpodesVersion, 3u);
    EXPECT_EQ(Sys.Get_SpodesVersion(), 3u);
    EXPECT_EQ(Sys.ObisRef.GetDefaultSet(), T_ObisInfo::C_Set_Spodes4);
    EXPECT_EQ(Sys.IMCCache.CurModel, meter.GetModelSign());
    EXPECT_EQ(CurModel().SN, L"0001");

    unsigned handle = 0;
    // The caller passes the last handle it saw; it gets back the current one, and the call fails
    // only when they differ.
    EXPECT_TRUE(Sys.CheckDeviceChanged(err, handle));
    EXPECT_EQ(handle, 1u);

    EXPECT_EQ(Detect(meter, &changed), C_SPS_Typical);
    EXPECT_FALSE(changed);
    // The second detection of the same meter is only logged; it does not change the handle.
    EXPECT_TRUE(Logs.Contains(L"Модель не изменилась"));
    EXPECT_TRUE(Sys.CheckDeviceChanged(err, handle));
    EXPECT_EQ(handle, 1u);
}

TEST_F(SupportSys, AnotherSerialChangesTheHandleAndTheDeviceCheckFailsOnce)
{
    unsigned handle = 0;
    TError err;
    Detect(MakerMeter(L"101-0001", L"0001"));
    ASSERT_TRUE(Sys.CheckDeviceChanged(err, handle));

    bool changed = false;
    // A different model tail and serial counts as another device: changed is set and the handle
    // goes from 1 to 2.
    EXPECT_EQ(Detect(MakerMeter(L"101-0002", L"0002"), &changed), C_SPS_Typical);
    EXPECT_TRUE(changed);
    EXPECT_EQ(CurModel().Handle, 2u);

    // The check fails with DeviceChange exactly once; it writes the new handle 2 back, so the next
    // call with that handle passes.
    EXPECT_FALSE(Sys.CheckDeviceChanged(err, handle));
    EXPECT_EQ(err.GetLastCode(), C_ERC_DeviceChange);
    EXPECT_EQ(err.GetLastItem()->MesMain, L"Подключено другое устройство");
    EXPECT_EQ(handle, 2u);
    err.Clear();
    EXPECT_TRUE(Sys.CheckDeviceChanged(err, handle));
    EXPECT_FALSE(err.IsError());
}

TEST_F(SupportSys, ADeviceNotSupportedAfterAModelKeepsItsSignForTheMessage)
{
    Detect(MakerMeter(L"101-0001", L"0001"));
    T_MeterStartInfo other = MakerMeter(L"101-0002", L"0002");
    other.ManufactureSign.SetGood(L"ABC");
    // A foreign maker sign makes the device unsupported even though a supported model was set just
    // before.
    EXPECT_EQ(Detect(other), C_SPS_NotSupported);

    TError err;
    TSPS_MeterMainInfo info;
    EXPECT_FALSE(Sys.Get_CurMeterMain(err, info));
    EXPECT_EQ(err.GetLastCode(), C_ERC_NoSupportedMode);
    EXPECT_EQ(err.GetLastItem()->MesMain, L"Модель не поддерживается");
    // The error details carry the unsupported device's model sign, so the message names the meter
    // that was refused.
    EXPECT_EQ(err.GetLastItem()->MesDetails, other.GetModelSign());
    EXPECT_EQ(Sys.Get_SpodesVersion(), 0u);
}

struct S_DetectCase {
    const char* Name;
    const wchar_t* Mark;
    // The whole logical device name is the maker's code, the series mark and then this tail.
    const wchar_t* Tail; // after the maker's code and the series mark
    ESPS_ModelDetectStatus Status;
    // C_SPS_Def_NotFound here means no default model is expected at all.
    ESPS_DefaultModelTags Model;
};

class SupportSysDetect : public SupportSys, public ::testing::WithParamInterface<S_DetectCase> {};

TEST_P(SupportSysDetect, ChoosesTheDefaultModelByMakerAndCode)
{
    const S_DetectCase& c = GetParam();
    T_MeterStartInfo meter = MakerMeter(c.Tail, L"42");
    meter.ManufactureSign.SetGood(c.Mark);
    EXPECT_EQ(Detect(meter), c.Status);
    const TSupportSys::S_CurModel model = CurModel();
    EXPECT_EQ(model.Status, c.Status);
    if (c.Model == C_SPS_Def_NotFound)
        EXPECT_EQ(model.Summary.Model, nullptr);
    else
        EXPECT_EQ(model.Summary.Model, Sys.DefaultModels[c.Model]);
}

INSTANTIATE_TEST_SUITE_P(
    Codes, SupportSysDetect,
    ::testing::Values(
        S_DetectCase{"OnePhase", L"ZRC", L"112-5", C_SPS_Typical, C_SPS_DefZR_Spodes_1},
        S_DetectCase{"ThreePhaseDirect", L"ZRC", L"321-5", C_SPS_Typical, C_SPS_DefZR_Spodes_3D},
        S_DetectCase{"ThreePhaseTransformer", L"ZRC", L"351-5", C_SPS_Typical, C_SPS_DefZR_Spodes_3T},
        S_DetectCase{"OnePhaseListFirstWhateverThePosition", L"ZRC", L"321OVRA102", C_SPS_Typical,
                     C_SPS_DefZR_Spodes_1},
        S_DetectCase{"MarkComparedUpperCased", L"zrc", L"301-5", C_SPS_Typical, C_SPS_DefZR_Spodes_3D},
        S_DetectCase{"MakerWithoutAKnownCode", L"ZRC", L"999-5", C_SPS_NotSupported, C_SPS_Def_NotFound},
        S_DetectCase{"OtherMakerWhateverItsSign", L"ABC", L"101-5", C_SPS_NotSupported, C_SPS_Def_NotFound}),
    [](const ::testing::TestParamInfo<S_DetectCase>& pInfo) { return std::string(pInfo.param.Name); });

TEST_F(SupportSys, ADataCollectorIsAlwaysTheCollectorModel)
{
    // The collector protocol is Typical whatever the maker sign and model tail; it gets the
    // default collector model with 13 as its phase number.
    T_MeterStartInfo collector = MakerMeter(L"X", L"1", C_MetPr_SPODUS);
    collector.ManufactureSign.SetGood(L"ABC");
    EXPECT_EQ(Detect(collector), C_SPS_Typical);
    EXPECT_EQ(CurModel().Get_PhasesNum(), 13u);
    EXPECT_EQ(Sys.ObisRef.GetDefaultSet(), T_ObisInfo::C_Set_Spodus1);
    EXPECT_EQ(Sys.Get_SpodesVersion(), 3u);

    T_MeterStartInfo unread = MakerMeter(L"X", L"2", C_MetPr_SPODUS);
    // A version that could not be read leaves detection Typical, but the SPODES version then reads
    // as 0.
    unread.SpodesVersionHi.SetBad(C_ERC_TimeOut);
    EXPECT_EQ(Detect(unread), C_SPS_Typical);
    EXPECT_EQ(Sys.Get_SpodesVersion(), 0u);
}

TEST_F(SupportSys, ProtocolsWithoutADefaultModel)
{
    TError err;
    // A known protocol without a default model leaves the status NotSet and reports that support
    // is not implemented yet.
    EXPECT_EQ(Detect(MakerMeter(L"101", L"1", C_MetPr_61107), nullptr, &err), C_SPS_NotSet);
    ASSERT_TRUE(err.IsError());
    EXPECT_EQ(err.GetLastCode(), C_ERC_NoRelease);
    EXPECT_EQ(err.GetLastItem()->MesDetails, L"Работа с протоколом ГОСТ 61107 ещё не реализована");

    err.Clear();
    T_MeterStartInfo unknown = MakerMeter(L"101", L"1", C_MetPr_Unknown);
    ESPS_ModelDetectStatus mode = C_SPS_NotSet;
    bool changed = false;
    // An unknown protocol is an error in its own right: SetModel fails and the status becomes
    // Failure.
    EXPECT_FALSE(Sys.SetModel(err, unknown, mode, changed));
    EXPECT_EQ(mode, C_SPS_Failure);
    EXPECT_EQ(err.GetLastCode(), C_ERC_CoderFool);
    EXPECT_EQ(err.GetLastItem()->MesMain, L"Не установлен или не определён тип протокола счётчика");
}

TEST_F(SupportSys, ALoadedSignatureNeedsItsModelManufacturerAndInformationModel)
{
    const T_MeterStartInfo meter = MakerMeter(L"777", L"1");
    auto signature = std::make_shared<TSPS_Signature>();
    signature->EchoMet = meter.GetModelSign();
    signature->ModelId = TSPS_ID(5);
    // The signature matches the meter by its model sign and points to model 5, which does not
    // exist yet; each step below adds one missing link.
    Sys.Signaturies.push_back(signature);

    TError err;
    ESPS_ModelDetectStatus mode = C_SPS_NotSet;
    bool changed = false;
    T_MeterStartInfo info = meter;
    EXPECT_FALSE(Sys.SetModel(err, info, mode, changed));
    EXPECT_EQ(mode, C_SPS_Failure);
    EXPECT_EQ(CurModel().Status, C_SPS_Failure);
    EXPECT_EQ(err.GetLastItem()->MesMain, L"В БД поддержки не найдена модель Id=5");

    auto model = std::make_shared<TSPS_Model>();
    model->Id = TSPS_ID(5);
    model->ManufactureId = TSPS_ID(6);
    model->InfoModelId = TSPS_ID(7);
    model->Name = L"Овра по сигнатуре";
    model->TypePhases = C_Elmeter_3Ph_Dir;
    Sys.Models.push_back(model);
    auto maker = std::make_shared<TSPS_Manufacture>();
    maker->Id = TSPS_ID(6);
    maker->ShortName = L"Корвел";
    Sys.Manufacturies.push_back(maker);
    err.Clear();
    // With the model and its maker present, the lookup moves on and now fails on the missing
    // information model 7.
    EXPECT_FALSE(Sys.SetModel(err, info, mode, changed));
    EXPECT_EQ(err.GetLastItem()->MesMain, L"В БД поддержки не найден инфомодель Id=7");

    auto infoModel = std::make_shared<TSPS_InfoModel>();
    infoModel->Id = TSPS_ID(7);
    Sys.InfoModels.push_back(infoModel);
    // With every link present, the signature gives the status Detected rather than Typical, and
    // the main info comes from the added model and maker.
    EXPECT_EQ(Detect(meter), C_SPS_Detected);
    TSPS_MeterMainInfo main;
    ASSERT_TRUE(Sys.Get_CurMeterMain(err, main));
    EXPECT_EQ(main.ModelName, L"Овра по сигнатуре");
    EXPECT_EQ(main.ManufactureName_Short, L"Корвел");
}

struct S_ModelTestCase {
    const char* Name;
    const wchar_t* Sign;
    // Expected results of the five checks Ovra A to E, in that order.
    bool A, B, C, D, E;
};

class ModelTests : public ::testing::TestWithParam<S_ModelTestCase> {};

TEST_P(ModelTests, MatchEitherCodeInTheUpperCasedSign)
{
    const S_ModelTestCase& c = GetParam();
    TSupportSys::S_CurModel model;
    model.Sign = c.Sign;
    EXPECT_EQ(model.IsModel_OvraA(), c.A);
    EXPECT_EQ(model.IsModel_OvraB(), c.B);
    EXPECT_EQ(model.IsModel_OvraC(), c.C);
    EXPECT_EQ(model.IsModel_OvraD(), c.D);
    EXPECT_EQ(model.IsModel_OvraE(), c.E);
}

INSTANTIATE_TEST_SUITE_P(
    Codes, ModelTests,
    ::testing::Values(S_ModelTestCase{"OwnCodeA", L"ZRCOVRA101-1", true, false, false, false, false},
                      S_ModelTestCase{"MakerCodeBLowerCase", L"zrc311.3", false, true, false, false, false},
                      S_ModelTestCase{"OwnCodeC", L"OVRA321", false, false, true, false, false},
                      S_ModelTestCase{"MakerCodeD", L"ZRC112.", false, false, false, true, false},
                      S_ModelTestCase{"OwnCodeE", L"xOVRA322x", false, false, false, false, true},
                      S_ModelTestCase{"None", L"OVRA301", false, false, false, false, false}),
    [](const ::testing::TestParamInfo<S_ModelTestCase>& pInfo) { return std::string(pInfo.param.Name); });

TEST_F(SupportSys, LockedModelTestsNeedASetModel)
{
    T_MeterStartInfo meter = MakerMeter(L"101-1", L"1");
    meter.ManufactureSign.SetGood(L"ABC");
    // With an unsupported model set, each locked check answers false; only after the maker's
    // one-phase meter is detected does A become true.
    Detect(meter);
    EXPECT_FALSE(Sys.Get_ModelIs_OvraA());
    Detect(MakerMeter(L"101-1", L"1"));
    EXPECT_TRUE(Sys.Get_ModelIs_OvraA());
    EXPECT_FALSE(Sys.Get_ModelIs_OvraE());
}

TEST_F(SupportSys, ModuleSlotsUpToFourteenTellWhetherTheModuleChanged)
{
    T_CMStartInfo module;
    module.Serial.SetGood(L"A1");
    TError err;
    ESPS_ModelDetectStatus mode = C_SPS_NotSet;
    bool changed = true;
    // Setting a slot the first time is not a change; only a different serial in the same slot sets
    // changed.
    ASSERT_TRUE(Sys.SetModel_CM(err, 14, module, mode, changed));
    EXPECT_EQ(mode, C_SPS_Typical);
    EXPECT_FALSE(changed);
    ASSERT_TRUE(Sys.SetModel_CM(err, 14, module, mode, changed));
    EXPECT_FALSE(changed);
    module.Serial.SetGood(L"A2");
    ASSERT_TRUE(Sys.SetModel_CM(err, 14, module, mode, changed));
    EXPECT_TRUE(changed);
    // Changing a module leaves the meter's handle at 1.
    EXPECT_EQ(CurModel().Handle, 1u);

    // 14 is the highest slot index; 15 fails with InvalidData.
    EXPECT_FALSE(Sys.SetModel_CM(err, 15, module, mode, changed));
    EXPECT_EQ(err.GetLastCode(), C_ERC_InvalidData);
    EXPECT_EQ(err.GetLastItem()->MesMain, L"Максимальный индекс КМ не может быть больше 14");
}

TEST(SupportSysIds, NextLocalIdLeavesTheSourceUnchanged)
{
    const TSPS_ID source(7);
    // The next local id adds 1 to the upper 32 bits and drops the lower ones: 7 gives 1 << 32, and
    // 1 << 32 gives 2 << 32.
    EXPECT_EQ(source.GetNextLocal().FullID, 4294967296ull);
    EXPECT_EQ(source.FullID, 7u);
    EXPECT_EQ(TSPS_ID(4294967296ull).GetNextLocal().FullID, 8589934592ull);
}

// ---- support set ----

class SupportSet : public SupportSys {
protected:
    // The support set is built in memory and written to a file only in Load.
    ZRS_Variant File;
    ZRS_StructureContext* Root = nullptr;

    void SetUp() override
    {
        SupportSys::SetUp();
        Root = dynamic_cast<ZRS_StructureContext*>(File.SetCurTag(C_ZRSTAG_StructureContext));
    }
    ZRS_ArrayBase* AddList(unsigned pField)
    {
        // Each list is a tagged structure stored in field pField of the root; its field 1 holds an
        // array of tagged structures, one per item.
        auto* list = dynamic_cast<ZRS_TagStruct8*>(Root->AddNewItem(pField, C_ZRSTAG_TaggedStructure8));
        return list->AddFieldAs_Array32(1, C_ZRSTAG_TaggedStructure8);
    }
    static ZRS_TagStruct8* AddItem(ZRS_ArrayBase* pList) { return dynamic_cast<ZRS_TagStruct8*>(pList->AddNewItem()); }
    bool Load(TError& pErr)
    {
        // A failed save is reported but the load still runs, so its own error shows as well.
        Sys.InitParams.FileName_SupportSetSP = Dir.W("set.zrs");
        TError saveErr;
        EXPECT_TRUE(File.SaveToFile(saveErr, Sys.InitParams.FileName_SupportSetSP)) << saveErr.GetFrStr();
        return Sys.Init_LoadFromSupportSet(pErr);
    }
};

TEST_F(SupportSet, LoadsManufacturersAndSignaturesWithTheirOwnIds)
{
    // Field 4 of the root holds the manufacturers; each gives its mark, short name and full name
    // in fields 1 to 3.
    ZRS_TagStruct8* maker = AddItem(AddList(4));
    maker->SetFieldAs_Utf16(1, L"ZRC");
    maker->SetFieldAs_Utf16(2, L"Корвел");
    maker->SetFieldAs_Utf16(3, L"Корвел 'Измерительные приборы'");
    // Field 3 holds the signatures: field 5 is the model sign and field 6 the maker's mark, which
    // may be left out.
    ZRS_ArrayBase* signatures = AddList(3);
    AddItem(signatures)->SetFieldAs_Utf16(5, L"ZRCOVRA101");
    ZRS_TagStruct8* second = AddItem(signatures);
    second->SetFieldAs_Utf16(5, L"ZRCOVRA102");
    second->SetFieldAs_Utf16(6, L"ZRC");

    TError err;
    ASSERT_TRUE(Load(err)) << err.GetFrStr();
    ASSERT_EQ(Sys.Manufacturies.size(), 1u);
    EXPECT_EQ(Sys.Manufacturies[0]->FullName, L"Корвел 'Измерительные приборы'");
    // A site the file does not give stays empty.
    EXPECT_EQ(Sys.Manufacturies[0]->Site, L"");
    ASSERT_EQ(Sys.Signaturies.size(), 2u);
    EXPECT_EQ(Sys.Signaturies[1]->EchoMet, L"ZRCOVRA102");
    EXPECT_EQ(Sys.Signaturies[1]->EchoMnf, L"ZRC");
    // Each loaded signature gets an id of its own even though the file gives none.
    EXPECT_FALSE(Sys.Signaturies[0]->Id == Sys.Signaturies[1]->Id);
    EXPECT_TRUE(Logs.Contains(L"Загружен список сигнатур (2):"));
}

TEST_F(SupportSet, NoFileNameLoadsNothing)
{
    TError err;
    // Without a file name nothing is loaded and the call still succeeds; the skip is only logged.
    EXPECT_TRUE(Sys.Init_LoadFromSupportSet(err));
    EXPECT_FALSE(err.IsError());
    EXPECT_TRUE(Logs.Contains(L"Файл SupportSetSP не указан. Импорт не произвожу"));
}

TEST_F(SupportSet, RootMustBeAStructureWithContext)
{
    ZRS_TagStruct8* root = File.SetTag_TagStruct8();
    root->SetFieldAs_Utf16(1, L"x");
    TError err;
    EXPECT_FALSE(Load(err));
    EXPECT_EQ(err.GetLastItem()->MesMain, L"Ошибка формата файла: корневой объект ожидался StructureContext");
}

TEST_F(SupportSet, MissingManufacturersStopBeforeTheSignatures)
{
    // Signatures without a manufacturer list fail before any signature is read.
    AddItem(AddList(3))->SetFieldAs_Utf16(5, L"ZRCOVRA101");
    TError err;
    EXPECT_FALSE(Load(err));
    EXPECT_TRUE(Sys.Signaturies.empty());
    EXPECT_TRUE(Logs.Contains(L"Ошибка парсинга списка производителей: ожидалась TaggedStruct"));
}

TEST_F(SupportSet, ABadSignatureKeepsTheOnesBeforeIt)
{
    // An empty manufacturer list is accepted.
    AddList(4);
    ZRS_ArrayBase* signatures = AddList(3);
    AddItem(signatures)->SetFieldAs_Utf16(5, L"ZRCOVRA101");
    // The second sign is an 8-bit string instead of UTF-16, so the load stops there and keeps the
    // first signature.
    AddItem(signatures)->SetFieldAs_VisibleString8(5, "ZRCOVRA102");
    TError err;
    EXPECT_FALSE(Load(err));
    EXPECT_EQ(err.GetLastItem()->MesMain, L"Ожидались поля структуры {[5] USTR16, [6]USTR16}");
    ASSERT_EQ(Sys.Signaturies.size(), 1u);
    EXPECT_EQ(Sys.Signaturies[0]->EchoMet, L"ZRCOVRA101");
}

TEST_F(SupportSet, AFileAboveTheCapIsRefusedUnread)
{
    Sys.InitParams.FileName_SupportSetSP = Dir.W("big.zrs");
    WriteBytes(Dir.Path() / "big.zrs", "");
    // resize_file fills the file with zero bytes up to one byte over the cap; it is refused by its
    // size.
    std::filesystem::resize_file(Dir.Path() / "big.zrs", C_SPS_ZRSFileMaxSize + 1);
    TError err;
    EXPECT_FALSE(Sys.Init_LoadFromSupportSet(err));
    EXPECT_FALSE(err.IsError()); // a read failure goes to the log only
    EXPECT_TRUE(Logs.Contains(L"Файл справочника слишком большой"));
}

} // namespace
