// The communication-module commands against a module behind the test meter, reached as client 80 + n: the read
// by channel and SIM number, the identification taken from the start information, the write that goes on after
// a refusal and stops on a time-out, and the restart.

#include <gtest/gtest.h>

#include <algorithm>

#include "metpr_own_meter.h"
#include "script/zr_scmd_cm.h"

using namespace metpr_test;

namespace {

const std::string C_Obis_GPRS_SIM1 = "0.0.25.4.0.255";

// Counts entries equal to the whole line, so a line that differs in any character, such as another
// attribute number, is not counted. The cast turns the signed count from std::count into the
// unsigned type that the expectations compare with, such as 1u.
std::size_t CountOf(const std::vector<std::string>& pExchange, const std::string& pLine)
{
    return static_cast<std::size_t>(std::count(pExchange.begin(), pExchange.end(), pLine));
}

// The program as the module's client: the module's number chooses the client address.
void AsModuleClient(T_MeterRig& pRig, const S_TestModule& pModule)
{
    // Every caller sets these parameters after the rig is started and before Open. The module's
    // number is copied into CM_Number, and the module key becomes the AES-128 authentication
    // password.
    pRig.Params.DLMS_ClientType = C_DLMSCln_CM;
    pRig.Params.CM_Number = static_cast<int32_t>(pModule.Number);
    pRig.Params.SecMech = C_SecMech_AES128;
    // Each key byte becomes one char of a std::string before conversion, so the password has
    // exactly as many characters as the key has bytes.
    pRig.Params.AutPassword = Str_ConvertToString(std::string(pModule.Key.begin(), pModule.Key.end()));
}

// Each TEST_P of this fixture runs twice, once over the Pty line and once over the Tcp line,
// through the instantiation that follows the suite.
class MetPrModule : public ::testing::TestWithParam<E_Line> {
protected:
    // The constructor sets this module's fields, and a test body may still change them before
    // OpenModule, because the meter learns of the module only there.
    S_TestModule Module;
    T_MeterRig Rig;

    MetPrModule()
    {
        // With two channels only channels 0 and 1 exist, so ReadsByChannelAndSimNumber expects
        // channels 2 and 3 to come back unsupported and never read.
        Module.Number = 2;
        Module.Channels = 2;
    }

    // The module is added before the rig starts, and the client parameters are set before Open.
    // The exchange is cleared last, so tests compare only the requests their own command makes.
    void OpenModule()
    {
        TestMeter_AddModule(Rig.Meter, Module);
        Rig.Start(GetParam());
        AsModuleClient(Rig, Module);
        ASSERT_TRUE(Rig.Open()) << Rig.Err.GetFrStr();
        Rig.Meter.ClearExchange();
    }
};

} // namespace

// Channel 1 and SIM 2 are found in group B; the identification comes from what the open read; channels the
// module lacks are not asked; the HDLC setup is one request with a list.
TEST_P(MetPrModule, ReadsByChannelAndSimNumber)
{
    OpenModule();
    // Marking channel 1's and SIM 2's parts read-write is what makes the command ask for them; the
    // channel 1, SIM 2 and diagnostic expectations below depend on these four parts.
    T_ScriptCmd_CM_GetSettings cmd;
    cmd.TCPUDPSetup[1].SetAccessMode_RW();
    cmd.IP4Settings[1].SetAccessMode_RW();
    cmd.GSMDiagnostic_SIM2.SetAccessMode_RW();
    cmd.ExtGSMDiagnostic_SIM2.SetAccessMode_RW();
    // Run's result covers the exchange only; ResultSummary separately reports whether every item
    // came back.
    ASSERT_TRUE(Rig.Run(cmd)) << Rig.Err.GetFrStr();
    EXPECT_EQ(cmd.ResultSummary, C_ResSum_CompleteSuccess) << cmd.ResultError.GetFrStr();

    // Serial, firmware and manufacture date are checked against the module's test values.
    EXPECT_EQ(cmd.Serial.Value, L"CM-0017");
    EXPECT_EQ(cmd.Ware.Value, L"1.0.9");
    EXPECT_EQ(cmd.MnfDate.Value.Year, 2024);
    // The expected count of 1 is the read made during Open; a second read would mean the command
    // fetched these objects again instead of reusing the start information.
    for (const char* obis : {"0.0.96.1.150.255", "0.0.96.1.151.255", "0.0.96.1.152.255", "0.0.96.1.153.255",
                             "0.0.96.1.154.255", "0.0.96.1.156.255"})
        EXPECT_EQ(Rig.Meter.Reads(1, obis, 2), 1u) << obis << ": read again instead of copied";

    EXPECT_EQ(cmd.AC_Mode.Value, 101);
    EXPECT_EQ(cmd.AC_RepetitionDelay.Value, 1200u);
    ASSERT_EQ(cmd.AC_AddrList.Value.size(), 1u);
    EXPECT_EQ(cmd.AC_AddrList.Value[0].Value, L"10.0.0.2:4059");
    EXPECT_EQ(cmd.TCPUDPSetup[0].Port.Value, 4059u);
    EXPECT_EQ(cmd.TCPUDPSetup[1].Port.Value, 4060u);
    EXPECT_EQ(cmd.TCPUDPSetup[1].ObisIP.Value, TObis(L"0.1.25.1.0.255"));
    EXPECT_EQ(cmd.IP4Settings[1].Address.Value, 0x0A000002u);
    EXPECT_EQ(cmd.IP4Settings[1].DNS_Primary.Value, 0x08080808u);
    // Channels 2 and 3 lie beyond the module's two channels: both must be marked unsupported, and
    // their setup objects must get no read at all.
    for (unsigned c : {2u, 3u}) {
        EXPECT_TRUE(cmd.TCPUDPSetup[c].IsNotSup());
        EXPECT_EQ(Rig.Meter.Reads(41, "0." + std::to_string(c) + ".25.0.0.255", 2), 0u);
    }
    EXPECT_EQ(cmd.GPRS_SIM1.APN.Value, L"internet.sim1");
    EXPECT_EQ(cmd.GPRS_SIM2.APN.Value, L"internet.sim2");
    EXPECT_EQ(cmd.GPRS_SIM2.PIN.Value, 2222u);
    // SIM 2's settings come from the object with 1 in its second group, whereas SIM 1's use the
    // name held in C_Obis_GPRS_SIM1.
    EXPECT_EQ(cmd.GPRS_SIM2.SourceCosemObject.Obis, TObis(L"0.1.25.4.0.255"));
    EXPECT_EQ(cmd.ExtGSM_SIM2.TimeOutDISC.Value, 480u);
    EXPECT_EQ(cmd.GSMDiagnostic_SIM1.Operator.Value, L"MTS");
    EXPECT_EQ(cmd.GSMDiagnostic_SIM2.Operator.Value, L"Beeline");
    EXPECT_EQ(cmd.GSMDiagnostic_SIM1.CellInfo.CellID, 12345u);
    EXPECT_EQ(cmd.ExtGSMDiagnostic_SIM1.IMEI.Value, L"356938035643809");
    EXPECT_EQ(cmd.ExtGSMDiagnostic_SIM2.IMEI.Value, L"356938035643817");
    EXPECT_EQ(cmd.PushSettings[0].Destination.Dest, L"10.0.0.2:4059");
    EXPECT_EQ(cmd.PushSettings[0].RepetitionDelay.Delay_Max, 600u);
    EXPECT_TRUE(cmd.PushSettings[0].IsGood());
    // Channel 1's push setup was never marked, so attribute 3 of its object is not read, although
    // channel 1's TCP/UDP and IPv4 parts were asked for.
    EXPECT_EQ(Rig.Meter.Reads(40, "0.1.25.9.0.255", 3), 0u);

    // The HDLC settings arrive through exactly one GET-LIST entry, and attribute 7 of that object
    // is never read on its own.
    EXPECT_EQ(CountOf(Rig.Meter.Exchange(), "GET-LIST 6"), 1u);
    EXPECT_TRUE(cmd.HDLCSettings.IsGood());
    EXPECT_EQ(cmd.HDLCSettings.SerialSpeed.Value, 5u);
    EXPECT_EQ(cmd.HDLCSettings.DeviceAddress.Value, 17u);
    EXPECT_EQ(Rig.Meter.Reads(23, "0.0.22.0.0.255", 7), 0u);
}

// A command asking for the HDLC settings alone reads nothing else: a SIM card's or a channel's settings that
// are not asked for are not read, whatever their parts ask.
TEST_P(MetPrModule, ReadsOnlyWhatIsAskedFor)
{
    OpenModule();
    T_ScriptCmd_CM_GetSettings cmd;
    // ReadMode 0 switches off every identification, auto-connect, GPRS, extended GSM and
    // diagnostic value. The HDLC settings are left at their default and are therefore the only
    // part still asked for.
    for (T_MeterValueBase* value : std::initializer_list<T_MeterValueBase*>{
             &cmd.Serial, &cmd.Model, &cmd.Ware, &cmd.Manufacture, &cmd.ProtocolVer, &cmd.MnfDate, &cmd.AC_Mode,
             &cmd.AC_Attempts, &cmd.AC_RepetitionDelay, &cmd.AC_CommWin, &cmd.AC_AddrList, &cmd.GPRS_SIM1,
             &cmd.GPRS_SIM2, &cmd.ExtGSM_SIM1, &cmd.ExtGSM_SIM2, &cmd.GSMDiagnostic_SIM1, &cmd.GSMDiagnostic_SIM2,
             &cmd.ExtGSMDiagnostic_SIM1, &cmd.ExtGSMDiagnostic_SIM2})
        value->ReadMode = 0;
    // The loop runs to C_ChannelCount rather than to the module's channel count, so parts of
    // channels the module lacks are switched off too.
    for (unsigned c = 0; c < T_ScriptCmd_CM_GetSettings::C_ChannelCount; ++c) {
        cmd.TCPUDPSetup[c].ReadMode = 0;
        cmd.IP4Settings[c].ReadMode = 0;
        cmd.PushSettings[c].ReadMode = 0;
    }
    ASSERT_TRUE(Rig.Run(cmd)) << Rig.Err.GetFrStr();
    // An exact vector comparison: any read besides the single list request fails the test.
    EXPECT_EQ(Rig.Meter.Exchange(), std::vector<std::string>{"GET-LIST 6"});
    EXPECT_TRUE(cmd.HDLCSettings.IsGood());
    // Parts that were switched off stay not good after the run, because nothing fills them.
    EXPECT_FALSE(cmd.GPRS_SIM1.IsGood());
    EXPECT_FALSE(cmd.IP4Settings[0].IsGood());
}

// LineParamName supplies the name of each instance, one per line type.
INSTANTIATE_TEST_SUITE_P(Lines, MetPrModule, ::testing::Values(E_Line::Pty, E_Line::Tcp), LineParamName);

// The module's objects are its own client's: a meter client gets no module command and no module object.
TEST(MetPrModuleClient, OnlyTheModuleClientReachesTheModule)
{
    // The module keeps its default settings, and the rig logs on through AsHlsAes instead of
    // AsModuleClient. The command therefore runs under a meter client.
    T_MeterRig rig;
    TestMeter_AddModule(rig.Meter, S_TestModule{});
    rig.Start(E_Line::Tcp);
    rig.AsHlsAes();
    ASSERT_TRUE(rig.Open()) << rig.Err.GetFrStr();
    rig.Meter.ClearExchange();

    T_ScriptCmd_CM_GetSettings cmd;
    // The command is refused before anything goes on the line, which the empty exchange below
    // confirms.
    EXPECT_FALSE(rig.Run(cmd));
    EXPECT_EQ(cmd.ResultError.GetLastItem()->MesMain,
              L"Эта команда работает только в скрипте с устанвленным признаком 'коммуникационный модуль'");
    EXPECT_TRUE(rig.Meter.Exchange().empty());

    // Err is cleared so that the refused command's error does not carry over into the direct
    // request.
    rig.Err.Clear();
    T_DLMS_DataResult apn;
    // The request itself must succeed. The refusal shows only inside the result: no data, and a
    // read-write-denied access result.
    ASSERT_TRUE(rig.Spodes().GetRequest(rig.Err, TObis(L"0.0.25.4.0.255"), C_ICID_GPRS_ModemSetup, 2, apn));
    EXPECT_FALSE(apn.IsData());
    EXPECT_EQ(apn.DataAccessResult, C_DLMS_DARes_RWDenied);
}

// A module whose firmware fixes the preferred network offers it read only.
TEST(MetPrModuleClient, FixedNetFirmwareMakesThePreferredNetworkReadOnly)
{
    // Each pair gives a firmware version and whether PreferredNet should then be writable. A fresh
    // module and rig for each pair keeps the two cases apart.
    for (const auto& [firmware, writable] : {std::make_pair("1.0.9", true), std::make_pair("ZR-Q7105-1.2", false)}) {
        SCOPED_TRACE(firmware);
        S_TestModule module;
        module.FWVersion = firmware;
        T_MeterRig rig;
        TestMeter_AddModule(rig.Meter, module);
        rig.Start(E_Line::Tcp);
        AsModuleClient(rig, module);
        ASSERT_TRUE(rig.Open()) << rig.Err.GetFrStr();
        T_ScriptCmd_CM_GetSettings cmd;
        ASSERT_TRUE(rig.Run(cmd)) << rig.Err.GetFrStr();
        EXPECT_EQ(cmd.ExtGSM_SIM1.PreferredNet.AccessMode_Write, writable);
        EXPECT_EQ(cmd.ExtGSM_SIM2.PreferredNet.AccessMode_Write, writable);
        // The value reads as 3 under both firmwares; only the write access flag differs.
        EXPECT_EQ(cmd.ExtGSM_SIM1.PreferredNet.Value, 3);
    }
}

// A refused APN is recorded and the writes go on; the restart comes last; the PIN never shows in the log.
TEST(MetPrModuleWrite, GoesOnAfterARefusedApnAndRestarts)
{
    T_MeterRig rig;
    S_TestModule module;
    TestMeter_AddModule(rig.Meter, module);
    // TestModule_Client supplies the module client's number for the access list of the object
    // added next.
    const uint32_t client = TestModule_Client(module);
    // Attribute 2 is added with this client in the first access list and an empty second list. The
    // expectations show the result: the APN can still be read, but its write is refused.
    rig.Meter.AddObject(45, C_Obis_GPRS_SIM1, 2, T_AxdrWriter().OctetString(Ascii("internet.sim1")).Bytes(),
                        {{client}, {}});
    rig.Start(E_Line::Tcp);
    AsModuleClient(rig, module);
    ASSERT_TRUE(rig.Open()) << rig.Err.GetFrStr();
    rig.Meter.ClearExchange();

    T_ScriptCmd_CM_SetSettings cmd;
    cmd.GPRS_SIM1.APN.SetGood(L"new.apn");
    cmd.GPRS_SIM1.PIN.SetGood(uint64_t{4321});
    cmd.TCPUDPSetup[0].Port.SetGood(uint64_t{5000});
    // SIM 2's disconnect time-out is marked read-write before its value is set. SIM 1's, never
    // touched, comes back NotNeeded.
    cmd.ExtGSM_SIM2.TimeOutDISC.SetAccessMode_RW();
    cmd.ExtGSM_SIM2.TimeOutDISC.SetGood(uint64_t{900});
    // The push destination is a plain field and is written only because
    // WriteMode_PushSetting_Dest[0] is set to 1.
    cmd.PushSettings[0].Destination.Dest = L"10.1.1.1:4000";
    cmd.WriteMode_PushSetting_Dest[0] = 1;
    cmd.RestartCmd = true;
    ASSERT_TRUE(rig.Run(cmd)) << rig.Err.GetFrStr();

    // PartialSuccess results because exactly one item, the APN, failed. Its error is recorded as
    // an external-device error carrying context code 3.
    EXPECT_EQ(cmd.ResultSummary, C_ResSum_PartialSuccess);
    EXPECT_EQ(cmd.Result_GPRS_SIM1_APN.Result, C_ResSum_CompleteError);
    EXPECT_EQ(cmd.Result_GPRS_SIM1_APN.Error.GetLastCode(), C_ERC_ExtDevice);
    EXPECT_EQ(cmd.Result_GPRS_SIM1_APN.Error.GetLastCtxCode(), 3);
    EXPECT_EQ(cmd.Result_GPRS_SIM1_PIN.Result, C_ResSum_CompleteSuccess);
    EXPECT_EQ(cmd.Result_TCPUDP_Port[0].Result, C_ResSum_CompleteSuccess);
    EXPECT_EQ(cmd.Result_EGSM_SIM2_TODisc.Result, C_ResSum_CompleteSuccess);
    EXPECT_EQ(cmd.Result_EGSM_SIM1_TODisc.Result, C_ResSum_NotNeeded);
    EXPECT_EQ(cmd.Result_Push_03_Dest[0].Result, C_ResSum_CompleteSuccess);
    EXPECT_EQ(cmd.Result_Restart.Result, C_ResSum_CompleteSuccess);

    // What the meter now holds: the PIN 4321 and the port 5000 as long-unsigned, the time-out 900,
    // the push destination structure, and a single restart call with argument 1.
    EXPECT_EQ(rig.Meter.Value(45, C_Obis_GPRS_SIM1, 3), T_AxdrWriter().LongUnsigned(4321).Bytes());
    EXPECT_EQ(rig.Meter.Value(41, "0.0.25.0.0.255", 2), T_AxdrWriter().LongUnsigned(5000).Bytes());
    EXPECT_EQ(rig.Meter.Value(5240, "0.1.96.52.240.255", 8), T_AxdrWriter().LongUnsigned(900).Bytes());
    EXPECT_EQ(rig.Meter.Value(40, "0.0.25.9.0.255", 3),
              T_AxdrWriter().Structure(3).Enum(0).OctetString(Ascii("10.1.1.1:4000")).Enum(0).Bytes());
    EXPECT_EQ(rig.Meter.Calls(9, "0.0.10.254.255.255", 1),
              std::vector<TByteVector>{T_AxdrWriter().LongUnsigned(1).Bytes()});
    // The exchange fixes the order of the writes. The channel port goes first, then SIM 1's APN
    // and PIN, with the refused APN still sent. SIM 2's time-out and the push destination follow,
    // and the restart action comes last.
    EXPECT_EQ(rig.Meter.Exchange(),
              (std::vector<std::string>{"SET 41 0.0.25.0.0.255 2", "SET 45 0.0.25.4.0.255 2", "SET 45 0.0.25.4.0.255 3",
                                        "SET 5240 0.1.96.52.240.255 8", "SET 40 0.0.25.9.0.255 3",
                                        "ACTION 9 0.0.10.254.255.255 1"}));

    const std::wstring log = rig.Log.Text();
    EXPECT_NE(log.find(L"Запись адресата назначения PUSH 0.0.25.9.0.255 - OK"), std::wstring::npos);
    // 4321 is 0x10E1, so these would be the bytes of the PIN's long-unsigned encoding as a hex
    // dump of the wire shows them.
    EXPECT_EQ(log.find(L"12 10 E1"), std::wstring::npos) << "the PIN in the wire log";
}

// A write the module never answers ends every later write and the restart.
TEST(MetPrModuleWrite, StopsOnATimeOut)
{
    // The hanging meter gives no answer to the one request equal to HangOn, here the write of
    // channel 0's port.
    T_HangingMeter meter;
    meter.HangOn = "SET 41 0.0.25.0.0.255 2";
    S_TestModule module;
    // Two channels make channel 1's port a real later write, so its absence from the exchange is
    // meaningful.
    module.Channels = 2;
    TestMeter_AddModule(meter, module);
    T_MeterRig rig;
    // A short TimeOutRead keeps the test's wait for the unanswered write brief.
    rig.Params.TimeOutRead = 300;
    // StartOwnMeter is used because the meter is a separate T_HangingMeter rather than the rig's
    // own Meter.
    StartOwnMeter(rig, meter, E_Line::Tcp);
    AsModuleClient(rig, module);
    ASSERT_TRUE(rig.Open()) << rig.Err.GetFrStr();
    meter.ClearExchange();

    T_ScriptCmd_CM_SetSettings cmd;
    cmd.TCPUDPSetup[0].Port.SetGood(uint64_t{5000});
    cmd.TCPUDPSetup[0].IATimeOut.SetGood(uint64_t{200});
    cmd.TCPUDPSetup[1].SetAccessMode_RW();
    cmd.TCPUDPSetup[1].Port.SetGood(uint64_t{5001});
    cmd.GPRS_SIM1.PIN.SetGood(uint64_t{4321});
    cmd.RestartCmd = true;
    // The time-out fails the whole run and is left in the rig's error.
    EXPECT_FALSE(rig.Run(cmd));
    EXPECT_TRUE(rig.Err.IsTimeOut()) << rig.Err.GetFrStr();

    // Only the write that hung carries the time-out error. Every later item, the restart included,
    // stays NotNeeded.
    EXPECT_EQ(cmd.Result_TCPUDP_Port[0].Result, C_ResSum_CompleteError);
    EXPECT_TRUE(cmd.Result_TCPUDP_Port[0].Error.IsTimeOut());
    for (const T_ScriptCmdResult* later :
         {&cmd.Result_TCPUDP_IATimeOut[0], &cmd.Result_TCPUDP_Port[1], &cmd.Result_GPRS_SIM1_PIN, &cmd.Result_Restart})
        EXPECT_EQ(later->Result, C_ResSum_NotNeeded);
    const std::vector<std::string> exchange = meter.Exchange();
    ASSERT_FALSE(exchange.empty());
    EXPECT_EQ(exchange.front(), "SET 41 0.0.25.0.0.255 2");
    // None of the later writes, nor the restart action, may appear anywhere in the exchange.
    for (const char* later : {"SET 41 0.0.25.0.0.255 6", "SET 41 0.1.25.0.0.255 2", "SET 45 0.0.25.4.0.255 3",
                              "ACTION 9 0.0.10.254.255.255 1"})
        EXPECT_EQ(CountOf(exchange, later), 0u) << later;
}
