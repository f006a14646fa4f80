/*
 * Checks what TSupportSys reports about the current meter model once it has been initialised on
 * the shipped reference files: push channels, interfaces, security objects, limiters, editable
 * profiles, meter objects, module data, quality thresholds and status objects. The ModelInfo
 * fixture gives each test a fresh temporary directory and Sys, and the parameterised suites
 * inherit it and vary model tail and version through case tables whose Name becomes the test
 * suffix. A test usually calls DetectMeter, then one getter, then compares fields. Several tests
 * detect a second model on the same Sys and reuse the output objects, so later expectations hold
 * only after the earlier detection has been replaced.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "reference_test_support.h"
#include "reference/zr_supportsys.h"

using namespace Korvel::Elmeter;
using namespace Korvel::Elmeter::Test;
using namespace Korvel::System;

namespace {

// Shared fixture: SetUp stops the test before its body when initialisation on the shipped files
// fails, so no getter is ever called on an uninitialised Sys.
class ModelInfo : public ::testing::Test {
protected:
    TTempDir Dir;
    TSupportSys Sys;

    void SetUp() override { ASSERT_TRUE(InitOnShippedFiles(Dir, Sys)); }

    // A known signature whose model is missing: the status becomes C_SPS_Failure.
    void FailDetection()
    {
        T_MeterStartInfo meter = MakerMeter(L"777", L"1");
        auto signature = std::make_shared<TSPS_Signature>();
        // Only EchoMet is filled: no ModelId, model, maker or info-model record is added, unlike
        // DetectSignatureModel in the lists tests, which links all four by id.
        signature->EchoMet = meter.GetModelSign();
        Sys.Signaturies.push_back(signature);
        TError err;
        ESPS_ModelDetectStatus mode = C_SPS_NotSet;
        bool changed = false;
        EXPECT_FALSE(Sys.SetModel(err, meter, mode, changed));
        // An ASSERT inside a helper returns only from the helper, so a caller that needs the
        // failed state must not go on if this fails silently; callers check the getters right
        // after.
        ASSERT_EQ(mode, C_SPS_Failure);
    }
};

// ---------------------------------------------------------------- the two strengths of the model check

TEST_F(ModelInfo, InformationRefusesOnlyAnUnsetModelWhereListsDemandADetectedOne)
{
    TError err;
    T_InterfacesInfo interfaces;
    T_SecurityInfo security;
    std::vector<T_MeterValue_Limiter> limiters;
    std::vector<TSPS_EditableProfileItem> profiles;
    unsigned modules = 7;
    // All six checks write to the same err, and a braced list evaluates left to right, so the last
    // error recorded comes from Get_Info_MeterCMQuantity.
    const auto infoResults = [&] {
        return std::vector<bool>{Sys.CheckModelSet(err), Sys.Get_Info_Interfaces(err, interfaces),
                                 Sys.Get_Info_Security(err, security), Sys.Get_Info_Limiters(err, limiters),
                                 Sys.Get_Info_EditableProfiles(err, profiles), Sys.Get_Info_MeterCMQuantity(err, modules)};
    };
    // With no detection at all, every check is refused with C_ERC_ObjectState.
    for (const bool ok : infoResults())
        EXPECT_FALSE(ok);
    EXPECT_EQ(err.GetLastCode(), C_ERC_ObjectState);
    EXPECT_EQ(err.GetLastItem()->MesMain, L"Не установлена текущая модель");
    // modules keeps its sentinel 7, which shows that a refused call leaves the output untouched.
    EXPECT_EQ(modules, 7u);

    // After a failed detection the info getters pass again, because they only refuse an unset
    // model; the caption lists below demand a detected one and keep refusing.
    FailDetection();
    // Cleared so that the IsError check below sees only the second round of calls.
    err.Clear();
    for (const bool ok : infoResults())
        EXPECT_TRUE(ok);
    EXPECT_FALSE(err.IsError());
    std::vector<T_ProfileCaption> journals;
    EXPECT_FALSE(Sys.Get_JournalList(err, journals));
    EXPECT_EQ(err.GetLastItem()->MesMain, L"Текущая модель не установлена (возможно не поддерживается)");
}

// ---------------------------------------------------------------- push

TEST_F(ModelInfo, PushChannelsFromSpodesVersionFour)
{
    TError err;
    // Version 3 of 301-1 gives SPODES 2 push support: the channels exist, but their object lists
    // are empty and so are the state, filter and flags objects.
    DetectMeter(Sys, L"301-1", 3);
    TSPS_PushSettingsReference older;
    ASSERT_TRUE(Sys.Get_ObjectList_GetPushSettings(err, older));
    EXPECT_EQ(older.PushSupport, C_PushSupport_Spodes2);
    for (const auto& channel : older.Info)
        EXPECT_TRUE(channel.PossibleObjects.empty() && channel.DefaultSet.empty());
    EXPECT_TRUE(older.PushState.IsEmpty() && older.PushFilter.IsEmpty() && older.PushFlags.IsEmpty());

    // 48 is the configuration client address (C_Config in the lists tests). The new detection
    // replaces the version 3 model.
    DetectMeter(Sys, L"301-1", 4, 48, C_MetPr_SPODES, L"2");
    TSPS_PushSettingsReference push;
    ASSERT_TRUE(Sys.Get_ObjectList_GetPushSettings(err, push));
    EXPECT_EQ(push.PushSupport, C_PushSupport_Spodes4);
    EXPECT_EQ(push.FlagsVerison, 1u);
    // Channel 1's push setup and reason objects carry the channel number in group B.
    EXPECT_EQ(push.Info[1].PushSetups.Obis, TObis(L"0.1.25.9.0.255"));
    EXPECT_EQ(push.Info[1].PushSetups.ClassID, C_ICID_PushSetup);
    EXPECT_EQ(push.Info[1].Reason.Obis, TObis(L"0.1.96.5.134.255"));
    // Expected DefaultSet sizes for channels 0, 1 and 2. In each channel the first four defaults
    // must be mandatory.
    const std::size_t defaults[] = {7, 12, 9};
    for (unsigned i = 0; i < 3; ++i) {
        EXPECT_EQ(push.Info[i].PossibleObjects.size(), 18u);
        EXPECT_EQ(push.Info[i].DefaultSet.size(), defaults[i]);
        EXPECT_TRUE(std::all_of(push.Info[i].DefaultSet.begin(), push.Info[i].DefaultSet.begin() + 4,
                                [](const auto& pObject) { return pObject.IsMandatory; }));
    }
    const auto& setup = push.Info[2].PossibleObjects[0];
    EXPECT_EQ(setup.ObjectDef.Obis, TObis(L"0.2.25.9.0.255"));
    // Channel 2's first possible object is its own push setup, named with the channel number.
    EXPECT_EQ(setup.FullName, L"Настройки инициативного выхода (канал 2)");
    EXPECT_EQ(push.Info[0].DefaultSet[4].ShortName, L"Инициатива: состояние");
    EXPECT_EQ(push.PushFlags.Obis, TObis(L"0.0.97.98.20.255"));
    EXPECT_EQ(push.PushFlags.AccessMode, C_AAD_ReadWrite);

    // A second call on the same push object doubles PossibleObjects from 18 to 36. The getter
    // appends to the channel lists it is given, so callers must pass a fresh object.
    ASSERT_TRUE(Sys.Get_ObjectList_GetPushSettings(err, push));
    EXPECT_EQ(push.Info[0].PossibleObjects.size(), 36u);
}

// ---------------------------------------------------------------- interfaces, security, limiters

struct S_InterfacesCase {
    const char* Name;
    const wchar_t* Tail;
    uint32_t Version;
    // Expected HDLC_Supported for ports 0 to 3. HDLC_Codes is only compared where the port is
    // supported.
    bool Ports[4];
    const wchar_t* MasterMode; // null: none
    bool Ethernet;
    bool Radio;
};

// Runs the ModelInfo fixture once per S_InterfacesCase.
class Interfaces : public ModelInfo, public ::testing::WithParamInterface<S_InterfacesCase> {};

TEST_P(Interfaces, FollowTheModel)
{
    const S_InterfacesCase& c = GetParam();
    DetectMeter(Sys, c.Tail, c.Version);
    TError err;
    T_InterfacesInfo info;
    info.HDLC_Supported[6] = true; // cleared first
    ASSERT_TRUE(Sys.Get_Info_Interfaces(err, info));
    for (unsigned port = 0; port < 4; ++port) {
        EXPECT_EQ(info.HDLC_Supported[port], c.Ports[port]) << port;
        if (c.Ports[port]) {
            // The HDLC setup object differs per port only in group B, which equals the port index;
            // for example, port 2 expects 0.2.22.0.0.255.
            EXPECT_EQ(info.HDLC_Codes[port], TObis(L"0." + std::to_wstring(port) + L".22.0.0.255"));
        }
    }
    EXPECT_FALSE(info.HDLC_Supported[6]);
    EXPECT_TRUE(info.PortSetSupported);
    EXPECT_EQ(info.PortSet.Obis, TObis(L"0.0.135.210.0.255"));
    EXPECT_EQ(info.MasterModeSupported, c.MasterMode != nullptr);
    // An unsupported master mode, Ethernet or radio object is left as a default TObis, with class
    // 0 for Ethernet.
    EXPECT_EQ(info.MasterModeObject.Obis, c.MasterMode != nullptr ? TObis(c.MasterMode) : TObis());
    EXPECT_EQ(info.EthernetSupported, c.Ethernet);
    EXPECT_EQ(info.EthernetObject_IP6.Obis, c.Ethernet ? TObis(L"0.3.25.7.0.255") : TObis());
    EXPECT_EQ(info.EthernetObject_IP6.ClassID, c.Ethernet ? C_ICID_IPv6_Setup : 0);
    EXPECT_EQ(info.RFTransmitSupport, c.Radio);
    EXPECT_EQ(info.RFTransmit.Obis, c.Radio ? TObis(L"0.0.96.1.200.255") : TObis());
}

// The same model can report a different master-mode object per version (321-1 at 2 and 3). The
// radio transmitter is reported only for 301-RF-1 at version 4, not at version 3 and not for
// 101-RF-1.
INSTANTIATE_TEST_SUITE_P(
    Models, Interfaces,
    ::testing::Values(
        S_InterfacesCase{"Plain", L"301-1", 3, {true, false, true, false}, nullptr, false, false},
        S_InterfacesCase{"OvraCVersion2", L"321-1", 2, {true, true, true, false}, L"0.0.96.4.1.255", false, false},
        S_InterfacesCase{"OvraCVersion3", L"321-1", 3, {true, true, true, false}, L"0.0.96.4.128.255", false, false},
        S_InterfacesCase{"OvraD", L"112-1", 3, {true, true, true, true}, L"0.0.96.4.128.255", true, false},
        S_InterfacesCase{"OvraE", L"322-1", 2, {true, true, true, true}, L"0.0.96.4.1.255", true, false},
        S_InterfacesCase{"OvraFVersion3", L"301-RF-1", 3, {true, false, true, false}, nullptr, false, false},
        S_InterfacesCase{"OvraFVersion4", L"301-RF-1", 4, {true, false, true, false}, nullptr, false, true},
        S_InterfacesCase{"OnePhaseWithTheRadioMark", L"101-RF-1", 4, {true, false, true, false}, nullptr, false,
                         false}),
    [](const ::testing::TestParamInfo<S_InterfacesCase>& pInfo) { return std::string(pInfo.param.Name); });

TEST_F(ModelInfo, SecurityObjectsByVersion)
{
    TError err;
    DetectMeter(Sys, L"101-1", 2);
    T_SecurityInfo info;
    // SecurityPolice is preset to a usable descriptor. The IsAvailable check below then proves
    // that the version 2 answer clears it rather than leaving the caller's value.
    info.SecurityPolice.SetRW(TObis(L"1.1.1.1.1.1"), 1, 2);
    ASSERT_TRUE(Sys.Get_Info_Security(err, info));
    EXPECT_EQ(info.PasswordRDR.Obis, TObis(L"0.0.40.0.2.255"));
    EXPECT_EQ(info.PasswordRDR.ClassID, C_ICID_AssociationLN);
    EXPECT_EQ(info.PasswordRDR.AttrMetNo, 7);
    EXPECT_EQ(info.PasswordCFG.AccessMode, C_AAD_ReadWrite);
    // Version 2 offers the passwords only: no cipher key, security policy or invocation counter.
    EXPECT_FALSE(info.CipherKey.IsAvailable());
    EXPECT_FALSE(info.SecurityPolice.IsAvailable());
    EXPECT_FALSE(info.InvocationCounter.IsAvailable());

    // The info object is reused. Version 3 adds the server system title and invocation counter,
    // both read-and-execute, on security setup instance 2 in group E, and still no cipher key.
    DetectMeter(Sys, L"101-1", 3, 48, C_MetPr_SPODES, L"2");
    ASSERT_TRUE(Sys.Get_Info_Security(err, info));
    EXPECT_EQ(info.ServerSystemT.Obis, TObis(L"0.0.43.0.2.255"));
    EXPECT_EQ(info.ServerSystemT.AttrMetNo, 5);
    EXPECT_EQ(info.ServerSystemT.AccessMode, C_AAD_ReadExec);
    EXPECT_EQ(info.InvocationCounter.Obis, TObis(L"0.0.43.1.2.255"));
    EXPECT_EQ(info.InvocationCounter.AccessMode, C_AAD_ReadExec);
    EXPECT_FALSE(info.CipherKey.IsAvailable());

    // A meter naming no SPODES version is asked for the setup of the first instance.
    DetectMeter(Sys, L"101-1", 0, 48, C_MetPr_SPODES, L"3");
    ASSERT_TRUE(Sys.Get_Info_Security(err, info));
    // Here the instance in group E is 0, where the version 3 objects above used 2.
    EXPECT_EQ(info.SecurityPolice.Obis, TObis(L"0.0.43.0.0.255"));
    EXPECT_EQ(info.SecurityPolice.AttrMetNo, 2);
    EXPECT_EQ(info.SecurityPolice.AccessMode, C_AAD_ReadExec);
    EXPECT_EQ(info.InvocationCounter.Obis, TObis(L"0.0.43.1.0.255"));
}

struct S_LimitersCase {
    const char* Name;
    const wchar_t* Tail;
    uint32_t Version;
    // Expected list length. An 11-entry list also marks the cases that carry the
    // differential-current limiter.
    std::size_t Count;
};

class Limiters : public ModelInfo, public ::testing::WithParamInterface<S_LimitersCase> {};

TEST_P(Limiters, DifferentialCurrentByModelAndVersion)
{
    const S_LimitersCase& c = GetParam();
    DetectMeter(Sys, c.Tail, c.Version);
    TError err;
    // The list starts with two entries, so the size check proves that the getter replaces the
    // caller's list.
    std::vector<T_MeterValue_Limiter> list(2);
    ASSERT_TRUE(Sys.Get_Info_Limiters(err, list));
    EXPECT_EQ(list.size(), c.Count);
    const bool diffCurrent = std::any_of(list.begin(), list.end(), [](const T_MeterValue_Limiter& pLimiter) {
        return pLimiter.SourceCosemObject.Obis == TObis(L"0.0.17.0.4.255");
    });
    // The differential-current limiter appears exactly when the list has 11 entries.
    EXPECT_EQ(diffCurrent, c.Count == 11);
}

// Per the table, differential current depends on both phases and version: a one-phase meter has it
// at version 2, 301-1 gains it at version 3, and 311-1 at version 3 still lacks it.
INSTANTIATE_TEST_SUITE_P(Models, Limiters,
                         ::testing::Values(S_LimitersCase{"OnePhaseVersion2", L"102-1", 2, 11},
                                           S_LimitersCase{"ThreePhaseVersion2", L"301-1", 2, 10},
                                           S_LimitersCase{"OvraBVersion3", L"311-1", 3, 10},
                                           S_LimitersCase{"ThreePhaseVersion3", L"301-1", 3, 11}),
                         [](const ::testing::TestParamInfo<S_LimitersCase>& pInfo) {
                             return std::string(pInfo.param.Name);
                         });

TEST_F(ModelInfo, LimiterObjectsThresholdsAndAccess)
{
    TError err;
    std::vector<T_MeterValue_Limiter> list;
    DetectMeter(Sys, L"301-1", 2);
    ASSERT_TRUE(Sys.Get_Info_Limiters(err, list));
    // At version 2 the second limiter has no monitored-value object and no access mode on its
    // normal threshold.
    const T_MeterValue_Limiter& current2 = list[1];
    EXPECT_TRUE(current2.CurMonObjectValue.SourceCosemObject.IsEmpty());
    EXPECT_EQ(current2.Thresold.SourceCosemObject.Obis, TObis(L"0.0.17.0.1.255"));
    EXPECT_EQ(current2.Thresold.SourceCosemObject.AttrMetNo, 3);
    EXPECT_FALSE(current2.ThresoldNormal.AccessMode_Present);

    // The list is refetched for version 3. Index 2 is the voltage limiter, an over-type limiter
    // with a register threshold and a read-only normal threshold.
    DetectMeter(Sys, L"301-1", 3, 48, C_MetPr_SPODES, L"2");
    ASSERT_TRUE(Sys.Get_Info_Limiters(err, list));
    const T_MeterValue_Limiter& voltage = list[2];
    EXPECT_EQ(voltage.SourceCosemObject.Obis, TObis(L"0.0.17.0.2.255"));
    EXPECT_EQ(voltage.SourceCosemObject.ClassID, C_ICID_Limiter);
    EXPECT_EQ(voltage.ObjectName_Full, L"Ограничитель по напряжению");
    EXPECT_EQ(voltage.Type, T_MeterValue_Limiter::C_LimType_Over);
    // The threshold range and default are reference values for this model; DefValue lies within
    // MinValue and MaxValue.
    EXPECT_EQ(voltage.Thresold.MinValue, 253);
    EXPECT_EQ(voltage.Thresold.MaxValue, 420);
    EXPECT_EQ(voltage.Thresold.DefValue, 276);
    EXPECT_EQ(voltage.CurMonObjectValue.SourceCosemObject.Obis, TObis(L"1.0.0.6.0.255"));
    EXPECT_EQ(voltage.Thresold.SourceCosemObject.Obis, TObis(L"1.0.12.134.0.255"));
    EXPECT_EQ(voltage.Thresold.SourceCosemObject.ClassID, C_ICID_Register);
    EXPECT_TRUE(voltage.ThresoldNormal.AccessMode_Present && !voltage.ThresoldNormal.AccessMode_Write);
    EXPECT_EQ(voltage.Duration.SourceCosemObject.AttrMetNo, 6);
    ASSERT_EQ(voltage.PossibleActions.size(), 2u);
    EXPECT_EQ(voltage.PossibleActions[1].Name, L"Выключить нагрузку");

    // Energy and magnetic limiters lack some parts: energy has no duration access mode, and
    // magnetic has no threshold access mode.
    const T_MeterValue_Limiter& energy = list[6];
    EXPECT_EQ(energy.SourceCosemObject.Obis, TObis(L"0.0.17.0.6.255"));
    EXPECT_EQ(energy.Type, T_MeterValue_Limiter::C_LimType_Energy);
    EXPECT_FALSE(energy.Duration.AccessMode_Present);
    const T_MeterValue_Limiter& magnetic = list[3];
    EXPECT_FALSE(magnetic.Thresold.AccessMode_Present);
    // Entry 4 takes its duration from attribute 7, where the voltage limiter used 6.
    EXPECT_EQ(list[4].Duration.SourceCosemObject.AttrMetNo, 7);
}

// ---------------------------------------------------------------- editable profiles

struct S_EditableCase {
    const char* Name;
    const wchar_t* Tail;
    uint32_t Version;
    // Expected number of editable profiles. MainDisplay and MainDisplayMax describe the main
    // display profile, and LoadPeriods is the number of capture periods offered for the load
    // profile.
    std::size_t Count;
    const wchar_t* MainDisplay;
    uint32_t MainDisplayMax;
    bool ButtonDisplay;
    bool ButtonDelay;
    std::size_t LoadPeriods;
    uint32_t MonthlyMax;
};

class Editable : public ModelInfo, public ::testing::WithParamInterface<S_EditableCase> {};

TEST_P(Editable, ProfilesOfTheModel)
{
    const S_EditableCase& c = GetParam();
    DetectMeter(Sys, c.Tail, c.Version);
    TError err;
    // One stale entry beforehand; the size check shows it is replaced.
    std::vector<TSPS_EditableProfileItem> items(1);
    ASSERT_TRUE(Sys.Get_Info_EditableProfiles(err, items));
    EXPECT_EQ(items.size(), c.Count);
    // Returns items.end() when no profile has the given OBIS.
    const auto find = [&items](const wchar_t* pObis) {
        return std::find_if(items.begin(), items.end(),
                            [pObis](const TSPS_EditableProfileItem& pItem) { return pItem.Obis == TObis(pObis); });
    };
    const auto main = std::find_if(items.begin(), items.end(), [](const TSPS_EditableProfileItem& pItem) {
        return pItem.Type == TSPS_EditableProfileItem::C_LCD_Main;
    });
    ASSERT_NE(main, items.end());
    EXPECT_EQ(main->Obis, TObis(c.MainDisplay));
    EXPECT_EQ(main->MaxCaptureListSize, c.MainDisplayMax);
    EXPECT_EQ(main->PeriodWriteAlgorithm, TSPS_EditableProfileItem::C_Direct);
    // The main display always offers 10 capture periods and is written directly.
    EXPECT_EQ(main->PossCaptPeriods_Seconds.size(), 10u);
    EXPECT_EQ(main->LCD_ButtonDelayPresent, c.ButtonDelay);
    EXPECT_TRUE(main->LCD_IsAnyFSPresent());
    const bool button = std::any_of(items.begin(), items.end(), [](const TSPS_EditableProfileItem& pItem) {
        return pItem.Type == TSPS_EditableProfileItem::C_LCD_Btn;
    });
    EXPECT_EQ(button, c.ButtonDisplay);

    const auto load = find(L"1.0.99.1.0.255");
    ASSERT_NE(load, items.end());
    EXPECT_EQ(load->PossCaptPeriods_Seconds.size(), c.LoadPeriods);
    EXPECT_EQ(load->ExtObject_Period, TObis(L"1.0.0.8.4.255"));
    EXPECT_EQ(load->FullName, L"Профиль нагрузки");
    const auto monthly = find(L"1.0.98.1.0.255");
    ASSERT_NE(monthly, items.end());
    EXPECT_EQ(monthly->MaxCaptureListSize, c.MonthlyMax);
    EXPECT_TRUE(monthly->ExtObject_Period == TObis() && !monthly->EditAllowed_Period);
    // Clearing the 0.0.99.98.3.255 journal may be edited only up to version 2, while
    // 0.0.99.98.0.255 may always be cleared.
    EXPECT_EQ(find(L"0.0.99.98.3.255")->EditAllowed_Clear, c.Version <= 2);
    EXPECT_TRUE(find(L"0.0.99.98.0.255")->EditAllowed_Clear);
}

// Versions 3 and 4 of 301-1 differ only in the button delay on the main display.
INSTANTIATE_TEST_SUITE_P(
    Models, Editable,
    ::testing::Values(
        S_EditableCase{"OnePhaseVersion2", L"102-1", 2, 22, L"0.0.21.0.2.255", 16, false, false, 7, 32},
        S_EditableCase{"ThreePhaseVersion3", L"301-1", 3, 32, L"0.0.21.0.1.255", 32, true, false, 9, 48},
        S_EditableCase{"ThreePhaseVersion4", L"301-1", 4, 32, L"0.0.21.0.1.255", 32, true, true, 9, 48}),
    [](const ::testing::TestParamInfo<S_EditableCase>& pInfo) { return std::string(pInfo.param.Name); });

TEST_F(ModelInfo, DisplayOptionsByModelAndOneProfileLookup)
{
    TError err;
    TSPS_EditableProfileItem item;
    DetectMeter(Sys, L"101-1", 3);
    // This overload looks up one profile by OBIS. On 101-1 that display is the button display,
    // with a cover-removal screen and no backlight actions.
    ASSERT_TRUE(Sys.Get_Info_EditableProfiles(err, TObis(L"0.0.21.0.2.255"), item));
    EXPECT_EQ(item.Type, TSPS_EditableProfileItem::C_LCD_Btn);
    EXPECT_TRUE(item.LCD_FS_Pres_CoverRem);
    EXPECT_TRUE(item.LCD_PossibleBLPActions.empty());
    EXPECT_EQ(item.LCD_ObjectFrz_Filter, TObis(L"0.0.21.0.130.255"));

    // On 112-1 the main display has no cover-removal screen and offers three backlight actions.
    DetectMeter(Sys, L"112-1", 3, 48, C_MetPr_SPODES, L"2");
    ASSERT_TRUE(Sys.Get_Info_EditableProfiles(err, TObis(L"0.0.21.0.1.255"), item));
    EXPECT_FALSE(item.LCD_FS_Pres_CoverRem);
    EXPECT_EQ(item.LCD_PossibleBLPActions.size(), 3u);

    ASSERT_TRUE(Sys.Get_Info_EditableProfiles(err, TObis(L"1.0.98.2.0.255"), item));
    // For this monthly profile, LCD_IsAnyFSPresent stays false even with a screen flag set by
    // hand.
    item.LCD_FS_Pres_TermCover = true;
    EXPECT_FALSE(item.LCD_IsAnyFSPresent());

    // A refused lookup returns C_ERC_NoSupportedMode naming the OBIS and leaves item as it was.
    const TSPS_EditableProfileItem before = item;
    EXPECT_FALSE(Sys.Get_Info_EditableProfiles(err, TObis(L"1.0.99.3.0.255"), item));
    EXPECT_EQ(err.GetLastCode(), C_ERC_NoSupportedMode);
    EXPECT_EQ(err.GetLastItem()->MesMain, L"Профиль 1.0.99.3.0.255 не поддерживается");
    EXPECT_EQ(item.Obis, before.Obis);
}

// ---------------------------------------------------------------- meter objects, modules, quality, status

struct S_MeterObjectCase {
    const char* Name;
    E_MeterObjectID ID;
    int Channel;
    // Null means the lookup is expected to fail with C_ERC_NotFound.
    const wchar_t* Obis; // null: not found
    uint16_t ClassID;
};

class MeterObjects : public ModelInfo, public ::testing::WithParamInterface<S_MeterObjectCase> {};

TEST_P(MeterObjects, ChannelRule)
{
    const S_MeterObjectCase& c = GetParam();
    TError err;
    // Preset to a dummy descriptor with class 7. The failure branch then proves that the getter
    // empties the object and zeroes the class.
    T_DLMS_AttrMetDescriptorWS object(TObis(L"9.9.9.9.9.9"), 7, 7);
    EXPECT_EQ(Sys.Get_Info_MeterObect(err, c.ID, object, c.Channel), c.Obis != nullptr);
    if (c.Obis == nullptr) {
        EXPECT_EQ(err.GetLastCode(), C_ERC_NotFound);
        // The message ends with the numeric tag ID, so each failing case expects its own text.
        EXPECT_EQ(err.GetLastItem()->MesMain, L"Не найден тэг объекта счётчика # " + std::to_wstring(c.ID));
        EXPECT_TRUE(object.IsEmpty());
        EXPECT_EQ(object.ClassID, 0);
        return;
    }
    EXPECT_EQ(object.Obis, TObis(c.Obis));
    EXPECT_EQ(object.ClassID, c.ClassID);
    EXPECT_EQ(object.AccessMode, C_AAD_ReadWrite);
}

// Channel-bound objects put the channel in group B and exist only for some channels: TCP/UDP for 2
// but not 4 or -1, GPRS for 1 but not 2. Serial and HDLC objects ignore the channel argument
// entirely.
INSTANTIATE_TEST_SUITE_P(
    Objects, MeterObjects,
    ::testing::Values(
        S_MeterObjectCase{"TcpUdpChannel2", C_MeterObject_CM_TCPUDPSetup, 2, L"0.2.25.0.0.255", 41},
        S_MeterObjectCase{"TcpUdpChannel4", C_MeterObject_CM_TCPUDPSetup, 4, nullptr, 0},
        S_MeterObjectCase{"TcpUdpChannelMinus1", C_MeterObject_CM_TCPUDPSetup, -1, nullptr, 0},
        S_MeterObjectCase{"GprsChannel1", C_MeterObject_CM_GPRSSetup, 1, L"0.1.25.4.0.255", 45},
        S_MeterObjectCase{"GprsChannel2", C_MeterObject_CM_GPRSSetup, 2, nullptr, 0},
        S_MeterObjectCase{"ExtGsmDiagnosticChannel1", C_MeterObject_CM_ExtGSMDiagnostic, 1, L"0.1.96.52.241.255",
                          5241},
        S_MeterObjectCase{"SerialIgnoresTheChannel", C_MeterObject_CM_Serial, 7, L"0.0.96.1.150.255", 1},
        S_MeterObjectCase{"HdlcIgnoresTheChannel", C_MeterObject_CM_HDLCSettings, 3, L"0.0.22.0.0.255", 23},
        S_MeterObjectCase{"Unknown", C_MeterObject_Unknown, 0, nullptr, 0}),
    [](const ::testing::TestParamInfo<S_MeterObjectCase>& pInfo) { return std::string(pInfo.param.Name); });

TEST_F(ModelInfo, ModuleCountAndStoredModuleInformation)
{
    TError err;
    // The sentinel 5 is overwritten: 311-1 reports one module, and 301-1 at version 3 reports
    // none.
    unsigned count = 5;
    DetectMeter(Sys, L"311-1", 3);
    ASSERT_TRUE(Sys.Get_Info_MeterCMQuantity(err, count));
    EXPECT_EQ(count, 1u);
    DetectMeter(Sys, L"301-1", 3, 48, C_MetPr_SPODES, L"2");
    ASSERT_TRUE(Sys.Get_Info_MeterCMQuantity(err, count));
    EXPECT_EQ(count, 0u);

    T_CMStartInfo info;
    // Module number 15 is rejected as invalid data. Number 3 is accepted but has no stored start
    // info yet, which is an object-state error naming the module.
    EXPECT_FALSE(Sys.Get_ModemStartInfo(err, 15, info));
    EXPECT_EQ(err.GetLastCode(), C_ERC_InvalidData);
    EXPECT_EQ(err.GetLastItem()->MesMain, L"Неправильный номер коммуникационного модуля");
    EXPECT_FALSE(Sys.Get_ModemStartInfo(err, 3, info));
    EXPECT_EQ(err.GetLastCode(), C_ERC_ObjectState);
    EXPECT_EQ(err.GetLastItem()->MesDetails, L"Модуль № 3");

    T_CMStartInfo module;
    module.Serial.SetGood(L"KM-7");
    ESPS_ModelDetectStatus mode = C_SPS_NotSet;
    bool changed = false;
    // SetModel_CM stores the start info for module 3, after which Get_ModemStartInfo returns it
    // unchanged.
    ASSERT_TRUE(Sys.SetModel_CM(err, 3, module, mode, changed));
    ASSERT_TRUE(Sys.Get_ModemStartInfo(err, 3, info));
    EXPECT_EQ(info.Serial.Value, L"KM-7");
}

TEST_F(ModelInfo, QualityThresholdsByVersion)
{
    // Pairs of SPODES version and expected threshold count; versions 3 and 4 share 10.
    const std::pair<uint32_t, std::size_t> cases[] = {{1, 3}, {2, 6}, {3, 10}, {4, 10}};
    for (const auto& [version, count] : cases) {
        DetectMeter(Sys, L"301-1", version, 48, C_MetPr_SPODES, std::to_wstring(version));
        // Starts with one entry, which the getter replaces, as the count check shows.
        std::vector<TSPS_QualityObjectDef> list(1);
        ASSERT_TRUE(Sys.Get_Info_QualityObjectList(list));
        EXPECT_EQ(list.size(), count) << version;
    }
    // After the loop Sys holds the version 4 model, so indexes 0 to 9 are valid.
    std::vector<TSPS_QualityObjectDef> list;
    ASSERT_TRUE(Sys.Get_Info_QualityObjectList(list));
    const TSPS_QualityObjectDef& voltage = list[0];
    EXPECT_EQ(voltage.MainObject.Obis, TObis(L"15.160.176.0.0.113"));
    // The main object has class 0 while its min object is a register; the quality entry's own OBIS
    // is not a readable register.
    EXPECT_EQ(voltage.MainObject.ClassID, 0);
    EXPECT_EQ(voltage.MinObject.Obis, TObis(L"1.0.12.31.0.255"));
    EXPECT_EQ(voltage.MinObject.ClassID, C_ICID_Register);
    EXPECT_EQ(voltage.DefMax, 253);
    EXPECT_EQ(voltage.MaxTime, 3600);
    const TSPS_QualityObjectDef& power = list[3];
    EXPECT_EQ(power.Type, C_Type_PAMAX);
    // Power maximum has no min object at all.
    EXPECT_TRUE(power.MinObject.IsEmpty() && !power.MinObject.IsAvailable());
    // Entry 9 uses one object as both main and max.
    EXPECT_EQ(list[9].MainObject.Obis, list[9].MaxObject.Obis);
    EXPECT_EQ(list[9].MaxValue, 2.5);
}

TEST_F(ModelInfo, StatusObjectsAndPassportProfile)
{
    TError err;
    // With no model detected, the passport profile is an empty TObis rather than an error.
    EXPECT_EQ(Sys.Get_Info_ProfilePassportLN(), TObis());
    DetectMeter(Sys, L"101-1", 3);
    TSZRS_StatusObjectsInfo status;
    ASSERT_TRUE(Sys.Get_Info_StatusObjects(err, status));
    EXPECT_TRUE(status.IsOnePhase);
    EXPECT_EQ(status.MainObject.Obis, TObis(L"0.0.96.5.0.255"));
    EXPECT_TRUE(status.PhaseSequence.IsEmpty());
    // A one-phase meter has no phase-sequence object, and the three-phase meter below has one.
    EXPECT_EQ(Sys.Get_Info_ProfilePassportLN(), TObis(L"0.0.94.7.1.255"));

    DetectMeter(Sys, L"301-1", 3, 48, C_MetPr_SPODES, L"2");
    ASSERT_TRUE(Sys.Get_Info_StatusObjects(err, status));
    EXPECT_FALSE(status.IsOnePhase);
    EXPECT_EQ(status.PhaseSequence.Obis, TObis(L"0.0.96.5.132.255"));

    // A collector detected through SPODUS uses passport instance 0, where the meter used 1.
    DetectMeter(Sys, L"X", 3, 48, C_MetPr_SPODUS, L"3");
    EXPECT_EQ(Sys.Get_Info_ProfilePassportLN(), TObis(L"0.0.94.7.0.255"));
    // GetIntValueName maps value 2 of that object to its display name.
    EXPECT_EQ(Sys.GetIntValueName(TObis(L"0.0.96.3.10.255"), 2), L"Разрешено включение");
}

} // namespace
