// The push settings read and write against the test meter on both lines.

#include <gtest/gtest.h>

#include "metpr_test_util.h"
#include "script/zr_scmd_push.h"

using namespace metpr_test;

namespace {

const wchar_t* const C_NoPush4 = L"Данное устройство не поддерживает PUSH версии СПОДЭС-4";
const std::string C_Flags = "0.0.97.98.20.255";

std::string Reason(int pChannel)
{
    return "1 0." + std::to_string(pChannel) + ".96.5.134.255 2";
}

std::string PushSetup(int pChannel)
{
    return "0." + std::to_string(pChannel) + ".25.9.0.255";
}

// Attributes 2 to 13 of a channel's push setup, in request order.
std::vector<std::string> SetupAttributes(int pChannel)
{
    std::vector<std::string> attrs;
    for (int attr = 2; attr <= 13; ++attr)
        attrs.push_back("40 " + PushSetup(pChannel) + " " + std::to_string(attr));
    return attrs;
}

std::string SetupOp(const char* pOp, int pChannel, int pNumber)
{
    return std::string(pOp) + " 40 " + PushSetup(pChannel) + " " + std::to_string(pNumber);
}

class MetPrPush : public ::testing::TestWithParam<E_Line> {
protected:
    T_MeterRig Rig;

    // A meter of SPODES 4 (or the version given) with its push objects, opened by the client the rig is set to.
    void StartMeter(const std::string& pSpodes = "4.0") { StartMeterOn(Rig, pSpodes); }
    void StartMeterOn(T_MeterRig& pRig, const std::string& pSpodes, const S_TestPush& pPush = {})
    {
        S_TestIdentity identity;
        identity.SpodesVersion = pSpodes;
        TestMeter_AddIdentity(pRig.Meter, identity);
        TestMeter_AddPushSetups(pRig.Meter, pPush);
        pRig.Start(GetParam());
    }
    void Open() { OpenOn(Rig); }
    static void OpenOn(T_MeterRig& pRig)
    {
        ASSERT_TRUE(pRig.Open()) << pRig.Err.GetFrStr();
        pRig.Meter.ClearExchange();
    }
};

} // namespace

// A meter below SPODES 4: both commands fail with the not-supported error and send nothing.
TEST_P(MetPrPush, PushIsRefusedBelowSpodesFour)
{
    StartMeter("3.1");
    Rig.AsHlsAes();
    Open();
    T_ScriptCmd_GetPushSettings read;
    T_ScriptCmd_SetPushSettings write;
    for (T_ScriptCmdBase* cmd : std::initializer_list<T_ScriptCmdBase*>{&read, &write}) {
        SCOPED_TRACE(cmd->GetFrStr_TagName());
        Rig.Err.Clear();
        EXPECT_FALSE(Rig.Run(*cmd));
        EXPECT_EQ(Rig.Err.GetLastCode(), C_ERC_NoSupportedMode);
        EXPECT_EQ(Rig.Err.GetLastItem()->MesMain, C_NoPush4);
        EXPECT_EQ(cmd->ResultSummary, C_ResSum_CompleteError);
    }
    EXPECT_EQ(write.WriteParam[0].ResWrite_Reason.Result, C_ResSum_NotNeeded);
    EXPECT_TRUE(Rig.Meter.Exchange().empty());
}

// The reasons in one request, then the twelve attributes of each channel's setup, then the three flag sets.
TEST_P(MetPrPush, TheReadTakesTwelveAttributesPerChannel)
{
    StartMeter();
    Rig.AsReader();
    Open();
    T_ScriptCmd_GetPushSettings cmd;
    ASSERT_TRUE(Rig.Run(cmd)) << Rig.Err.GetFrStr();
    EXPECT_EQ(Rig.Meter.Exchange(), (std::vector<std::string>{"GET-LIST 3", "GET-LIST 12", "GET-LIST 12", "GET-LIST 12",
                                                              "GET 1 0.0.97.98.0.255 2", "GET 1 0.0.97.98.10.255 2",
                                                              "GET 1 " + C_Flags + " 2"}));
    const auto lists = Rig.Meter.ListGets();
    ASSERT_EQ(lists.size(), 4u);
    EXPECT_EQ(lists[0], (std::vector<std::string>{Reason(0), Reason(1), Reason(2)}));
    for (int ch = 0; ch < 3; ++ch)
        EXPECT_EQ(lists[static_cast<std::size_t>(1 + ch)], SetupAttributes(ch));
    EXPECT_EQ(cmd.ResultSummary, C_ResSum_CompleteSuccess);
    const E_PushReason reasons[] = {C_PushReason_Emergency, C_PushReason_LastBreath, C_PushReason_Disable};
    for (unsigned ch = 0; ch < 3; ++ch) {
        SCOPED_TRACE(ch);
        const T_MeterValue_PushSettings& push = cmd.Push[ch];
        ASSERT_TRUE(push.IsGood());
        EXPECT_EQ(push.Reason, reasons[ch]);
        EXPECT_EQ(push.StartRandom, 30 + ch);
        EXPECT_EQ(push.Destination.Dest, L"10.0.0." + std::to_wstring(ch) + L":4059");
        EXPECT_EQ(push.RepetitionDelay.Delay_Max, 600);
        ASSERT_EQ(push.PushObjects.size(), 1u);
        EXPECT_EQ(push.PushObjects[0].Object.LN, TObis(L"0.0.42.0.0.255"));
    }
    EXPECT_TRUE(cmd.PushFlags.JrnDiagnostic.Value);
    EXPECT_FALSE(cmd.PushFlags.PowerInterrupt.Value);
    EXPECT_TRUE(cmd.PushFlags.JrnPowerQuality.Value);
    // Layout version 1 has no flags from bit 21 on.
    EXPECT_TRUE(cmd.PushFlags.Reserved_8.IsNotSup());
}

// The link breaks at the first channel's setup (every answer from then on arrives broken): the read ends
// there with the link's error; no later setup and no flag set is asked over the broken link.
TEST_P(MetPrPush, ABrokenLinkEndsTheReadAtTheValueThatMetIt)
{
    StartMeter();
    Rig.AsReader();
    Open();
    T_HdlcTestMeter::S_Behaviour link;
    link.LateFault = T_HdlcTestMeter::E_LateFault::Broken;
    link.LateFaultFrom = static_cast<unsigned>(Rig.Meter.Apdus().size() + 2);
    Rig.Meter.SetBehaviour(link);
    T_ScriptCmd_GetPushSettings cmd;
    EXPECT_FALSE(Rig.Run(cmd));
    EXPECT_EQ(Rig.Err.GetLastCode(), C_ERC_Exchange);
    EXPECT_EQ(Rig.Meter.Exchange(), (std::vector<std::string>{"GET-LIST 3", "GET-LIST 12"}));
}

// Channel 1 alone, its reason code 5 unknown: the reason stays unset and the setup is still read.
TEST_P(MetPrPush, AnUnknownReasonLeavesTheSetupRead)
{
    StartMeter();
    Rig.Meter.AddObject(1, "0.1.96.5.134.255", 2, T_AxdrWriter().Enum(5).Bytes());
    Rig.AsReader();
    Open();
    T_ScriptCmd_GetPushSettings cmd;
    cmd.Push[0].ReadMode = 0;
    cmd.Push[2].ReadMode = 0;
    for (T_MeterValue_PushFlags* flags : {&cmd.PushState, &cmd.PushFilter, &cmd.PushFlags})
        flags->ReadMode = 0;
    ASSERT_TRUE(Rig.Run(cmd)) << Rig.Err.GetFrStr();
    EXPECT_EQ(Rig.Meter.ListGets(), (std::vector<std::vector<std::string>>{{Reason(1)}, SetupAttributes(1)}));
    EXPECT_EQ(cmd.Push[1].Reason, C_PushReason_Disable);
    EXPECT_TRUE(cmd.Push[1].IsGood());
    EXPECT_EQ(cmd.Push[1].StartRandom, 31);
    EXPECT_TRUE(cmd.Push[0].IsEmpty());
}

// What the meter refused stays with each channel, attribute by attribute, beside what it gave: a meter without
// the push objects, and one whose setups end at attribute 7. The read itself succeeds.
TEST_P(MetPrPush, EveryRefusalIsKeptWithItsChannel)
{
    struct S_Case {
        const char* Name;
        S_TestPush Push;
        unsigned FirstRefused; // the first setup attribute refused
        bool ReasonRefused;
    };
    S_TestPush none;
    none.WithObjects = false;
    S_TestPush first_version;
    first_version.LastSetupAttr = 7;
    const S_Case cases[] = {{"no push objects", none, 2, true}, {"setups up to 7", first_version, 8, false}};
    const auto undefined = [](bool pRefused) { return pRefused ? C_ERC_DLMS_ObjectUndefined : C_ERC_NoError; };
    for (const S_Case& c : cases) {
        SCOPED_TRACE(c.Name);
        T_MeterRig rig;
        StartMeterOn(rig, "4.0", c.Push);
        rig.AsReader();
        OpenOn(rig);
        T_ScriptCmd_GetPushSettings cmd;
        ASSERT_TRUE(rig.Run(cmd)) << rig.Err.GetFrStr();
        for (unsigned ch = 0; ch < 3; ++ch) {
            SCOPED_TRACE(ch);
            const T_MeterValue_PushSettings& push = cmd.Push[ch];
            EXPECT_EQ(push.ReasonRefusal, undefined(c.ReasonRefused));
            for (unsigned attr = 2; attr <= 13; ++attr)
                EXPECT_EQ(push.GetSetupRefusal(attr), undefined(attr >= c.FirstRefused)) << attr;
            EXPECT_TRUE(push.HasRefusals());
            EXPECT_EQ(push.IsGood(), c.FirstRefused > 2);
        }
        EXPECT_EQ(cmd.PushFlags.IsBad(), c.ReasonRefused);
    }
}

// The steps of one channel in order, each in the form the meter keeps: every pushed object without
// restriction or columns, a destination given in hexadecimal as its bytes.
TEST_P(MetPrPush, TheChannelStepsGoInOrder)
{
    StartMeter();
    Rig.AsHlsAes();
    Open();
    T_ScriptCmd_SetPushSettings cmd;
    cmd.DisableWriteAll();
    cmd.WriteParam[0] = T_ScriptCmd_SetPushSettings::S_WritePushParam();
    cmd.WriteParam[0].CallNeeded_PushReset = true;
    cmd.WriteParam[0].CallNeeded_PushGo = true;
    T_MeterValue_PushSettings& push = cmd.Push[0];
    push.Reason = C_PushReason_LongDown;
    T_MeterValue_PushSettings::S_PushObjectDef def;
    def.Object.ICID = C_ICID_Register;
    def.Object.LN = TObis(L"1.0.1.8.0.255");
    def.Object.AttrNo = 2;
    def.RestrictionType = C_Restriction_ByEntry;
    def.RestrByEntry_To = 9;
    push.PushObjects.push_back(def);
    push.Destination.Dest = L"0A0B";
    push.Destination.IsHex = true;
    T_MeterValue_PushSettings::S_CommWin window;
    window.StartTime.SetAllAny();
    window.EndTime.SetAllAny();
    push.CommWindows.push_back(window);
    push.StartRandom = 90;
    push.NumberRetries = 5;
    push.RepetitionDelay = {20, 3, 900};
    push.Port = TObis(L"0.1.25.0.0.255");
    ASSERT_TRUE(Rig.Run(cmd)) << Rig.Err.GetFrStr();

    EXPECT_EQ(
        Rig.Meter.Exchange(),
        (std::vector<std::string>{"SET " + Reason(0), SetupOp("SET", 0, 2), SetupOp("SET", 0, 3), SetupOp("SET", 0, 4),
                                  SetupOp("SET", 0, 5), SetupOp("SET", 0, 6), SetupOp("SET", 0, 7),
                                  SetupOp("SET", 0, 8), SetupOp("ACTION", 0, 2), SetupOp("ACTION", 0, 1)}));
    EXPECT_EQ(cmd.ResultSummary, C_ResSum_CompleteSuccess);
    EXPECT_EQ(cmd.WriteParam[0].ResCall_PushGo.Result, C_ResSum_CompleteSuccess);
    EXPECT_EQ(cmd.WriteParam[1].ResWrite_Reason.Result, C_ResSum_NotNeeded);

    EXPECT_EQ(Rig.Meter.Value(1, "0.0.96.5.134.255", 2), T_AxdrWriter().Enum(3).Bytes());
    T_AxdrWriter objects;
    objects.Array(1).Structure(6).LongUnsigned(3).OctetString({1, 0, 1, 8, 0, 255}).Integer(2).LongUnsigned(0);
    objects.Structure(2).Enum(0).Null().Array(0);
    EXPECT_EQ(Rig.Meter.Value(40, PushSetup(0), 2), objects.Bytes());
    T_AxdrWriter destination;
    destination.Structure(3).Enum(0).OctetString({0x0A, 0x0B}).Enum(0);
    EXPECT_EQ(Rig.Meter.Value(40, PushSetup(0), 3), destination.Bytes());
    const TByteVector any{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x80, 0x00, 0xFF};
    T_AxdrWriter windows;
    windows.Array(1).Structure(2).OctetString(any).OctetString(any);
    EXPECT_EQ(Rig.Meter.Value(40, PushSetup(0), 4), windows.Bytes());
    EXPECT_EQ(Rig.Meter.Value(40, PushSetup(0), 5), T_AxdrWriter().LongUnsigned(90).Bytes());
    EXPECT_EQ(Rig.Meter.Value(40, PushSetup(0), 6), T_AxdrWriter().Unsigned(5).Bytes());
    EXPECT_EQ(Rig.Meter.Value(40, PushSetup(0), 7),
              T_AxdrWriter().Structure(3).LongUnsigned(20).LongUnsigned(3).LongUnsigned(900).Bytes());
    EXPECT_EQ(Rig.Meter.Value(40, PushSetup(0), 8), T_AxdrWriter().OctetString({0, 1, 25, 0, 0, 255}).Bytes());

    // Without the hexadecimal mark the four characters go.
    Rig.Meter.ClearExchange();
    T_ScriptCmd_SetPushSettings text;
    text.DisableWriteAll();
    text.WriteParam[0].WriteNeeded_Destination = true;
    text.Push[0].Destination.Dest = L"0A0B";
    ASSERT_TRUE(Rig.Run(text)) << Rig.Err.GetFrStr();
    EXPECT_EQ(Rig.Meter.Value(40, PushSetup(0), 3),
              T_AxdrWriter().Structure(3).Enum(0).OctetString(TestAscii("0A0B")).Enum(0).Bytes());
}

// The meter refuses channel 0's destination: nothing after it is sent, in this channel, the next ones or the
// flag sets, and what was asked stays not started.
TEST_P(MetPrPush, ARefusedStepStopsEverythingAfterIt)
{
    StartMeter();
    Rig.Meter.AddObject(40, PushSetup(0), 3, T_AxdrWriter().Structure(0).Bytes(), {{C_DlmsAnyone}, {}});
    Rig.AsHlsAes();
    Open();
    T_ScriptCmd_SetPushSettings cmd;
    cmd.PushFlags.LoadOffIMax.SetGood(true);
    EXPECT_FALSE(Rig.Run(cmd));
    EXPECT_TRUE(Rig.Err.IsDevError());
    EXPECT_EQ(Rig.Meter.Exchange(),
              (std::vector<std::string>{"SET " + Reason(0), SetupOp("SET", 0, 2), SetupOp("SET", 0, 3)}));
    const T_ScriptCmd_SetPushSettings::S_WritePushParam& first = cmd.WriteParam[0];
    EXPECT_EQ(first.ResWrite_Objects.Result, C_ResSum_CompleteSuccess);
    EXPECT_EQ(first.ResWrite_Destination.Result, C_ResSum_CompleteError);
    EXPECT_EQ(first.ResWrite_CommWindows.Result, C_ResSum_NotStarted);
    EXPECT_EQ(cmd.WriteParam[2].ResWrite_Reason.Result, C_ResSum_NotStarted);
    EXPECT_EQ(first.ResCall_PushGo.Result, C_ResSum_NotNeeded);
    EXPECT_EQ(cmd.Result_PushFlags.Result, C_ResSum_NotStarted);
    EXPECT_EQ(cmd.Result_PushFilter.Result, C_ResSum_NotNeeded);
    EXPECT_EQ(cmd.ResultSummary, C_ResSum_PartialSuccess);
}

// One flag changed: the meter's present bits are read and written back with only that bit changed, in the
// type the meter used.
TEST_P(MetPrPush, AFlagWriteMergesIntoThePresentBits)
{
    StartMeter();
    const std::string present = "10100000000000000000000000000001";
    Rig.AsHlsAes();
    Open();
    T_ScriptCmd_SetPushSettings cmd;
    cmd.DisableWriteAll();
    cmd.PushFlags.LoadOffIMax.SetGood(true);
    cmd.PushFlags.JrnDiagnostic.SetGood(false);
    cmd.PushFlags.JrnDiagnostic.WriteMode = 0;
    ASSERT_TRUE(Rig.Run(cmd)) << Rig.Err.GetFrStr();
    EXPECT_EQ(Rig.Meter.Exchange(), (std::vector<std::string>{"GET 1 " + C_Flags + " 2", "SET 1 " + C_Flags + " 2"}));
    std::string expected = present;
    expected[7] = '1';
    EXPECT_EQ(Rig.Meter.Value(1, C_Flags, 2), T_AxdrWriter().BitString(expected).Bytes());
    EXPECT_EQ(cmd.Result_PushFlags.Result, C_ResSum_CompleteSuccess);
    EXPECT_EQ(cmd.Result_PushFilter.Result, C_ResSum_NotNeeded);
    EXPECT_EQ(cmd.ResultSummary, C_ResSum_CompleteSuccess);

    // The present bits cannot be read: nothing is written over them.
    Rig.Meter.AddObject(1, C_Flags, 2, T_AxdrWriter().BitString(present).Bytes(), {{C_Reader}, {C_Configurator}});
    Rig.Meter.ClearExchange();
    T_ScriptCmd_SetPushSettings unread;
    unread.DisableWriteAll();
    unread.PushFlags.LoadOffIMax.SetGood(true);
    ASSERT_TRUE(Rig.Run(unread)) << Rig.Err.GetFrStr();
    EXPECT_EQ(Rig.Meter.Exchange(), std::vector<std::string>{"GET 1 " + C_Flags + " 2"});
    EXPECT_EQ(unread.Result_PushFlags.Result, C_ResSum_CompleteError);
    EXPECT_EQ(unread.Result_PushFlags.Error.GetLastItem()->MesMain, L"Не прочитано текущее значение флагов PUSH");
}

INSTANTIATE_TEST_SUITE_P(Lines, MetPrPush, ::testing::Values(E_Line::Pty, E_Line::Tcp), LineParamName);
