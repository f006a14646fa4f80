// The interfaces read and write (HDLC ports, port profiles, radio power, master mode) against the test meter
// on both lines.

#include <gtest/gtest.h>

#include "metpr_test_util.h"
#include "script/zr_scmd_push.h"

using namespace metpr_test;

namespace {

const std::string C_PortProfiles = "0.0.135.210.0.255";
const std::string C_MasterMode = "0.0.96.4.128.255";
const std::string C_RFPower = "0.0.96.1.200.255";
// One-phase meters of the maker: the OvraD model has four ports and the master mode, the OvraA model (the
// rig's own) two ports; a three-phase meter of the OvraF series has the radio from SPODES 4 on.
const std::string C_LDN_OvraD = "ZRCOVRA1120044123456";
const std::string C_LDN_OvraF = "ZRCOVRA301-RF0044123456";

std::string Port(int pPort)
{
    return "0." + std::to_string(pPort) + ".22.0.0.255";
}

std::string PortOp(const char* pOp, int pPort, int pAttribute)
{
    return std::string(pOp) + " 23 " + Port(pPort) + " " + std::to_string(pAttribute);
}

std::string DataOp(const char* pOp, const std::string& pObis)
{
    return std::string(pOp) + " 1 " + pObis + " 2";
}

class MetPrInterfaces : public ::testing::TestWithParam<E_Line> {
protected:
    T_MeterRig Rig;

    void StartMeter(const std::string& pLDN, const S_TestInterfaces& pInterfaces = {},
                    const std::string& pSpodes = "3.1")
    {
        S_TestIdentity identity;
        identity.LDN = Ascii(pLDN);
        identity.SpodesVersion = pSpodes;
        TestMeter_AddIdentity(Rig.Meter, identity);
        TestMeter_AddInterfaces(Rig.Meter, pInterfaces);
        Rig.Start(GetParam());
    }
    void Open()
    {
        ASSERT_TRUE(Rig.Open()) << Rig.Err.GetFrStr();
        Rig.Meter.ClearExchange();
    }
};

} // namespace

// The port profiles, the HDLC setup of each port the model has (attributes 2 to 9 in one request), then the
// master mode; each port takes its bit of the profiles 0x05.
TEST_P(MetPrInterfaces, TheReadTakesThePortsOfTheModel)
{
    using E_Protocol = T_MeterValue_HDLCSetup::E_PortProtocol;
    struct S_Case {
        const char* Name;
        std::string LDN;
        std::vector<std::string> Exchange;
        std::array<E_Protocol, 4> Profiles;
        bool MasterMode;
    };
    const std::string list = "GET-LIST 8";
    const S_Case cases[] = {
        {"four ports and the master mode",
         C_LDN_OvraD,
         {DataOp("GET", C_PortProfiles), list, list, list, list, DataOp("GET", C_MasterMode)},
         {T_MeterValue_HDLCSetup::C_TCPUDP, T_MeterValue_HDLCSetup::C_HDLC, T_MeterValue_HDLCSetup::C_TCPUDP,
          T_MeterValue_HDLCSetup::C_HDLC},
         true},
        {"ports 0 and 2 only",
         "ZRCOVRA1010044123456",
         {DataOp("GET", C_PortProfiles), list, list},
         {T_MeterValue_HDLCSetup::C_TCPUDP, T_MeterValue_HDLCSetup::C_NotSupported, T_MeterValue_HDLCSetup::C_TCPUDP,
          T_MeterValue_HDLCSetup::C_NotSupported},
         false},
    };
    for (const S_Case& c : cases) {
        SCOPED_TRACE(c.Name);
        T_MeterRig rig;
        S_TestIdentity identity;
        identity.LDN = Ascii(c.LDN);
        TestMeter_AddIdentity(rig.Meter, identity);
        TestMeter_AddInterfaces(rig.Meter);
        rig.Start(GetParam());
        rig.AsReader();
        ASSERT_TRUE(rig.Open()) << rig.Err.GetFrStr();
        rig.Meter.ClearExchange();

        T_ScriptCmd_GetInterfaces cmd;
        ASSERT_TRUE(rig.Run(cmd)) << rig.Err.GetFrStr();
        EXPECT_EQ(rig.Meter.Exchange(), c.Exchange);
        std::vector<std::string> port0;
        for (int attr = 2; attr <= 9; ++attr)
            port0.push_back("23 " + Port(0) + " " + std::to_string(attr));
        EXPECT_EQ(rig.Meter.ListGets().front(), port0);
        EXPECT_EQ(cmd.PortProfiles.Value, 0x05u);
        const T_MeterValue_HDLCSetup* ports[] = {&cmd.P1_IRPort, &cmd.P2_RS485_1, &cmd.P3_HDLC, &cmd.P4_RS485_2};
        for (unsigned i = 0; i < 4; ++i) {
            EXPECT_EQ(ports[i]->PortProfile, c.Profiles[i]) << "port " << i;
            EXPECT_EQ(ports[i]->IsNotSup(), c.Profiles[i] == T_MeterValue_HDLCSetup::C_NotSupported);
        }
        EXPECT_EQ(cmd.P3_HDLC.DeviceAddress.Value, 18u);
        EXPECT_EQ(cmd.P3_HDLC.SerialSpeed.Value, 5u);
        EXPECT_EQ(cmd.MasterModeEnable.IsGood(), c.MasterMode);
        EXPECT_EQ(cmd.MasterModeEnable.Value, c.MasterMode);
        EXPECT_TRUE(cmd.RFPower.IsNotSup());
        EXPECT_EQ(cmd.ResultSummary, C_ResSum_CompleteSuccess);
    }
}

// A port that answers only its device address is read with that alone; a port the meter refuses whole stays
// bad and the others are still read.
TEST_P(MetPrInterfaces, APortAnsweringPartOfItsSetupIsRead)
{
    S_TestInterfaces interfaces;
    interfaces.Ports = {};
    Rig.Meter.AddObject(23, Port(0), 9, T_AxdrWriter().LongUnsigned(42).Bytes());
    StartMeter("ZRCOVRA1010044123456", interfaces);
    Rig.AsReader();
    Open();
    T_ScriptCmd_GetInterfaces cmd;
    ASSERT_TRUE(Rig.Run(cmd)) << Rig.Err.GetFrStr();
    EXPECT_EQ(Rig.Meter.Exchange(),
              (std::vector<std::string>{DataOp("GET", C_PortProfiles), "GET-LIST 8", "GET-LIST 8"}));
    ASSERT_TRUE(cmd.P1_IRPort.IsGood());
    EXPECT_EQ(cmd.P1_IRPort.DeviceAddress.Value, 42u);
    EXPECT_EQ(cmd.P1_IRPort.SerialSpeed.BadReason, C_ERC_DLMS_ObjectUndefined);
    EXPECT_TRUE(cmd.P3_HDLC.IsBad());
    EXPECT_EQ(cmd.P3_HDLC.BadReason, C_ERC_DLMS_ObjectUndefined);
    EXPECT_EQ(cmd.ResultSummary, C_ResSum_PartialSuccess);
}

// The attributes of a port in the order 2, 5, 6, 7, 8, 9; the window sizes are never written, the ports not
// asked are left alone.
TEST_P(MetPrInterfaces, APortIsWrittenInAttributeOrder)
{
    StartMeter(C_LDN_OvraD);
    Rig.AsHlsAes();
    Open();
    T_ScriptCmd_SetInterfaces cmd;
    T_MeterValue_HDLCSetup& port = cmd.P3_HDLC;
    port.WriteMode = 1;
    port.SerialSpeed.SetGood(6);
    port.WinSize_Transmit.SetGood(7);
    port.MaxInfoFieldSize_Transmit.SetGood(256);
    port.MaxInfoFieldSize_Receive.SetGood(512);
    port.TimeOut_InterOctet_MS.SetGood(30);
    port.TimeOut_Inactivity_Sec.SetGood(60);
    port.DeviceAddress.SetGood(18);
    ASSERT_TRUE(Rig.Run(cmd)) << Rig.Err.GetFrStr();
    EXPECT_EQ(Rig.Meter.Exchange(),
              (std::vector<std::string>{PortOp("SET", 2, 2), PortOp("SET", 2, 5), PortOp("SET", 2, 6),
                                        PortOp("SET", 2, 7), PortOp("SET", 2, 8), PortOp("SET", 2, 9)}));
    EXPECT_EQ(Rig.Meter.Value(23, Port(2), 2), T_AxdrWriter().Enum(6).Bytes());
    EXPECT_EQ(Rig.Meter.Value(23, Port(2), 3), T_AxdrWriter().Unsigned(1).Bytes());
    EXPECT_EQ(Rig.Meter.Value(23, Port(2), 6), T_AxdrWriter().LongUnsigned(512).Bytes());
    EXPECT_EQ(Rig.Meter.Value(23, Port(2), 9), T_AxdrWriter().LongUnsigned(18).Bytes());
    EXPECT_EQ(cmd.ResWrite_P3_HDLC.Result, C_ResSum_CompleteSuccess);
    EXPECT_EQ(cmd.ResWrite_P1_IRH.Result, C_ResSum_NotNeeded);
    EXPECT_EQ(cmd.ResultSummary, C_ResSum_CompleteSuccess);

    // An unread speed is not sent as speed 0.
    Rig.Meter.ClearExchange();
    T_ScriptCmd_SetInterfaces address;
    address.P3_HDLC.WriteMode = 1;
    address.P3_HDLC.DeviceAddress.SetGood(19);
    ASSERT_TRUE(Rig.Run(address)) << Rig.Err.GetFrStr();
    EXPECT_EQ(Rig.Meter.Exchange(), std::vector<std::string>{PortOp("SET", 2, 9)});
}

// Port profiles 0x05 with port 2 switched to HDLC: 0x01 is written. A profile already as asked sends nothing.
TEST_P(MetPrInterfaces, APortProfileChangeRewritesItsBit)
{
    StartMeter(C_LDN_OvraD);
    Rig.AsHlsAes();
    Open();
    T_ScriptCmd_SetInterfaces cmd;
    cmd.P3_HDLC.WriteMode = 1;
    cmd.P3_HDLC.WritePortProfile = true;
    cmd.P3_HDLC.PortProfile = T_MeterValue_HDLCSetup::C_HDLC;
    ASSERT_TRUE(Rig.Run(cmd)) << Rig.Err.GetFrStr();
    EXPECT_EQ(Rig.Meter.Exchange(),
              (std::vector<std::string>{DataOp("GET", C_PortProfiles), DataOp("SET", C_PortProfiles)}));
    EXPECT_EQ(Rig.Meter.Value(1, C_PortProfiles, 2), T_AxdrWriter().Unsigned(0x01).Bytes());
    EXPECT_EQ(cmd.ResWrite_PortProfiles.Result, C_ResSum_CompleteSuccess);
    EXPECT_EQ(cmd.ResultSummary, C_ResSum_CompleteSuccess);

    Rig.Meter.ClearExchange();
    T_ScriptCmd_SetInterfaces same;
    same.P1_IRPort.WriteMode = 1;
    same.P1_IRPort.WritePortProfile = true;
    same.P1_IRPort.PortProfile = T_MeterValue_HDLCSetup::C_TCPUDP;
    ASSERT_TRUE(Rig.Run(same)) << Rig.Err.GetFrStr();
    EXPECT_EQ(Rig.Meter.Exchange(), std::vector<std::string>{DataOp("GET", C_PortProfiles)});
    EXPECT_EQ(same.ResWrite_PortProfiles.Result, C_ResSum_NotNeeded);
}

// The port profiles and the master mode asked in one command: both are written, or the one that cannot be
// is failed with its reason.
TEST_P(MetPrInterfaces, TwoItemsAskedInOneCommandAreBothHandled)
{
    struct S_Case {
        const char* Name;
        std::vector<uint32_t> ProfilesWriteBy;
        std::vector<uint32_t> MasterWriteBy;
        std::vector<std::string> Exchange;
        E_ResultSummary Profiles;
        E_ResultSummary Master;
        // Null: written, or refused by the meter; else the text of its failure.
        const wchar_t* MasterError;
        E_ResultSummary Summary;
    };
    const std::vector<uint32_t> configurator{C_Configurator};
    const std::vector<std::string> all = {DataOp("GET", C_PortProfiles), DataOp("SET", C_PortProfiles),
                                          DataOp("GET", C_MasterMode), DataOp("SET", C_MasterMode)};
    const S_Case cases[] = {
        {"both written", configurator, configurator, all, C_ResSum_CompleteSuccess, C_ResSum_CompleteSuccess, nullptr,
         C_ResSum_CompleteSuccess},
        {"the master mode refused",
         configurator,
         {},
         all,
         C_ResSum_CompleteSuccess,
         C_ResSum_CompleteError,
         nullptr,
         C_ResSum_PartialSuccess},
        {"the profiles refused",
         {},
         configurator,
         {DataOp("GET", C_PortProfiles), DataOp("SET", C_PortProfiles)},
         C_ResSum_CompleteError,
         C_ResSum_CompleteError,
         L"Запись не выполнена: прервана ошибкой предыдущей записи",
         C_ResSum_CompleteError},
    };
    for (const S_Case& c : cases) {
        SCOPED_TRACE(c.Name);
        T_MeterRig rig;
        S_TestIdentity identity;
        identity.LDN = Ascii(C_LDN_OvraD);
        TestMeter_AddIdentity(rig.Meter, identity);
        S_TestInterfaces interfaces;
        interfaces.MasterModeBits = "1";
        TestMeter_AddInterfaces(rig.Meter, interfaces);
        rig.Meter.AddObject(1, C_PortProfiles, 2, T_AxdrWriter().Unsigned(0x05).Bytes(),
                            {{C_DlmsAnyone}, c.ProfilesWriteBy});
        rig.Meter.AddObject(1, C_MasterMode, 2, T_AxdrWriter().BitString("1").Bytes(),
                            {{C_DlmsAnyone}, c.MasterWriteBy});
        rig.Start(GetParam());
        rig.AsHlsAes();
        ASSERT_TRUE(rig.Open()) << rig.Err.GetFrStr();
        rig.Meter.ClearExchange();

        T_ScriptCmd_SetInterfaces cmd;
        cmd.P1_IRPort.WriteMode = 1;
        cmd.P1_IRPort.WritePortProfile = true;
        cmd.P1_IRPort.PortProfile = T_MeterValue_HDLCSetup::C_HDLC;
        cmd.MasterModeEnable.SetGood(true);
        cmd.MasterModeEnable.WriteMode = 1;
        rig.Run(cmd);
        EXPECT_EQ(rig.Meter.Exchange(), c.Exchange);
        EXPECT_EQ(cmd.ResWrite_PortProfiles.Result, c.Profiles);
        EXPECT_EQ(cmd.ResWrite_MasterMode.Result, c.Master);
        const TError& master = cmd.ResWrite_MasterMode.Error;
        if (c.MasterError != nullptr) {
            ASSERT_TRUE(master.IsError());
            EXPECT_EQ(master.Items.front().MesMain, c.MasterError);
        } else if (c.Master == C_ResSum_CompleteError) {
            EXPECT_TRUE(master.IsDevError());
        } else {
            // The one-bit string grows to three bits, bit 2 set.
            EXPECT_EQ(rig.Meter.Value(1, C_MasterMode, 2), T_AxdrWriter().BitString("101").Bytes());
        }
        EXPECT_EQ(cmd.ResultSummary, c.Summary);
    }
}

// The radio power goes as one byte: a larger number is refused without a request, never cut.
TEST_P(MetPrInterfaces, TheRadioPowerIsWrittenAsOneByte)
{
    StartMeter(C_LDN_OvraF, {}, "4.0");
    Rig.AsHlsAes();
    Open();
    T_ScriptCmd_SetInterfaces cmd;
    // A new command writes nothing until the caller marks it.
    cmd.RFPower.SetGood(12);
    ASSERT_TRUE(Rig.Run(cmd)) << Rig.Err.GetFrStr();
    EXPECT_TRUE(Rig.Meter.Exchange().empty());
    cmd.RFPower.SetGood(12);
    cmd.RFPower.WriteMode = 1;
    ASSERT_TRUE(Rig.Run(cmd)) << Rig.Err.GetFrStr();
    EXPECT_EQ(Rig.Meter.Exchange(), std::vector<std::string>{DataOp("SET", C_RFPower)});
    EXPECT_EQ(Rig.Meter.Value(1, C_RFPower, 2), T_AxdrWriter().Unsigned(12).Bytes());
    EXPECT_EQ(cmd.ResWrite_RFPower.Result, C_ResSum_CompleteSuccess);

    Rig.Meter.ClearExchange();
    T_ScriptCmd_SetInterfaces tooHigh;
    tooHigh.RFPower.SetGood(300);
    tooHigh.RFPower.WriteMode = 1;
    EXPECT_FALSE(Rig.Run(tooHigh));
    EXPECT_TRUE(Rig.Meter.Exchange().empty());
    EXPECT_EQ(tooHigh.ResWrite_RFPower.Result, C_ResSum_CompleteError);
    EXPECT_EQ(tooHigh.ResWrite_RFPower.Error.GetLastItem()->MesMain, L"Значение вне допустимого диапазона");
    EXPECT_EQ(Rig.Meter.Value(1, C_RFPower, 2), T_AxdrWriter().Unsigned(12).Bytes());
}

// Only the configurator writes: a reader gets the refusal and nothing is sent.
TEST_P(MetPrInterfaces, OnlyTheConfiguratorWrites)
{
    StartMeter(C_LDN_OvraD);
    Rig.AsReader();
    Open();
    T_ScriptCmd_SetInterfaces cmd;
    cmd.P3_HDLC.WriteMode = 1;
    cmd.P3_HDLC.DeviceAddress.SetGood(20);
    EXPECT_FALSE(Rig.Run(cmd));
    EXPECT_EQ(Rig.Err.GetLastItem()->MesMain, L"Эта команда работает только в режиме клиента 'Конфигуратор'");
    EXPECT_TRUE(Rig.Meter.Exchange().empty());
    EXPECT_EQ(cmd.ResultSummary, C_ResSum_CompleteError);
}

INSTANTIATE_TEST_SUITE_P(Lines, MetPrInterfaces, ::testing::Values(E_Line::Pty, E_Line::Tcp), LineParamName);
