/*
 * Builds the test meter's DLMS objects from small settings structs. Each helper encodes attribute
 * values with T_AxdrWriter and registers them through AddObject or AddMethod, mostly with an
 * access pair of reading and writing clients. Registers take their value, scaler and unit from
 * their logical name alone, so a test can predict what a read returns without storing it. Profiles
 * are registered together with the scaler and unit of their register columns.
 * TestMeter_AddConfiguration composes several of the helpers with their default arguments into one
 * configured meter.
 */
#include "test_meter_objects.h"

#include <array>
#include <cstdio>
#include <stdexcept>
#include <tuple>
#include <utility>

namespace Korvel::Test {

namespace {

// The clock's logical name is shared by the identity objects, the clock helper and the first
// column of every profile built here.
const std::string C_Obis_Clock = "0.0.1.0.0.255";
const std::string C_Obis_Relay = "0.0.96.3.10.255";
constexpr uint16_t C_Class_Clock = 8;
constexpr uint16_t C_Class_DisconnectControl = 70;

} // namespace

// The characters become bytes one for one, with no terminator; an empty text gives an empty
// vector.
TByteVector TestAscii(const std::string& pText)
{
    return TByteVector(pText.begin(), pText.end());
}

// Seven values, each at attribute 2. The text fields go through TestAscii, while LDN and Time are
// already bytes, so a test can use the same list to install the objects and to compare what it
// reads.
std::vector<S_TestObject> TestMeter_IdentityObjects(const S_TestIdentity& pIdentity)
{
    return {
        {"0.0.96.1.0.255", C_Class_Data, T_AxdrWriter().OctetString(TestAscii(pIdentity.Serial)).Bytes()},
        {"0.0.96.1.1.255", C_Class_Data, T_AxdrWriter().OctetString(TestAscii(pIdentity.DeviceType)).Bytes()},
        {"0.0.96.1.8.255", C_Class_Data, T_AxdrWriter().OctetString(TestAscii(pIdentity.FWVersion)).Bytes()},
        {"0.0.96.1.6.255", C_Class_Data, T_AxdrWriter().OctetString(TestAscii(pIdentity.SpodesVersion)).Bytes()},
        {"0.0.42.0.0.255", C_Class_Data, T_AxdrWriter().OctetString(pIdentity.LDN).Bytes()},
        {C_Obis_Clock, C_Class_Clock, T_AxdrWriter().OctetString(pIdentity.Time).Bytes()},
        {"0.0.96.1.3.255", C_Class_Data, T_AxdrWriter().OctetString(TestAscii(pIdentity.Manufacturer)).Bytes()},
    };
}

void TestMeter_AddIdentity(T_DlmsTestMeter& pMeter, const S_TestIdentity& pIdentity)
{
    // Each object is added without an access argument, so it gets whatever default AddObject
    // applies.
    for (const S_TestObject& object : TestMeter_IdentityObjects(pIdentity))
        pMeter.AddObject(object.ClassId, object.Obis, 2, object.Value);
}

void TestMeter_AddClock(T_DlmsTestMeter& pMeter, const S_TestClock& pClock)
{
    // The shared access of attributes 3 and 5 to 8. The time (2) is readable by anyone, while
    // status (4) and clock base (9) have no writers.
    const S_DlmsAccess rest{pClock.ReadBy, pClock.WriteBy};
    pMeter.AddObject(C_Class_Clock, C_Obis_Clock, 2, T_AxdrWriter().OctetString(pClock.Time).Bytes(),
                     {{C_DlmsAnyone}, pClock.WriteBy});
    pMeter.AddObject(C_Class_Clock, C_Obis_Clock, 3, T_AxdrWriter().Long(pClock.TimeZone).Bytes(), rest);
    pMeter.AddObject(C_Class_Clock, C_Obis_Clock, 4, T_AxdrWriter().Unsigned(pClock.Status).Bytes(),
                     {pClock.ReadBy, {}});
    pMeter.AddObject(C_Class_Clock, C_Obis_Clock, 5, T_AxdrWriter().OctetString(pClock.DstBegin).Bytes(), rest);
    pMeter.AddObject(C_Class_Clock, C_Obis_Clock, 6, T_AxdrWriter().OctetString(pClock.DstEnd).Bytes(), rest);
    pMeter.AddObject(C_Class_Clock, C_Obis_Clock, 7, T_AxdrWriter().Integer(pClock.DstDeviation).Bytes(), rest);
    pMeter.AddObject(C_Class_Clock, C_Obis_Clock, 8, T_AxdrWriter().Boolean(pClock.DstEnabled).Bytes(), rest);
    pMeter.AddObject(C_Class_Clock, C_Obis_Clock, 9, T_AxdrWriter().Enum(pClock.ClockBase).Bytes(),
                     {pClock.ReadBy, {}});
    // Method 6 takes no parameter list and may be called only by the clock's writers.
    pMeter.AddMethod(C_Class_Clock, C_Obis_Clock, 6, {}, pClock.WriteBy);
}

void TestMeter_AddStatus(T_DlmsTestMeter& pMeter, const std::vector<unsigned>& pSetBits,
                         std::optional<uint8_t> pPhaseSequence)
{
    // 32 characters, with bit n counted from the right. For {0, 5}, characters 31 and 26 become
    // '1'. A bit above 31 makes the index wrap, and at() throws std::out_of_range.
    std::string bits(32, '0');
    for (unsigned bit : pSetBits)
        bits.at(bits.size() - 1 - bit) = '1';
    pMeter.AddObject(C_Class_Data, "0.0.96.5.0.255", 2, T_AxdrWriter().BitString(bits).Bytes());
    // The phase sequence object exists only when a value is given, so a test can also build a
    // meter without it.
    if (pPhaseSequence)
        pMeter.AddObject(C_Class_Data, "0.0.96.5.132.255", 2, T_AxdrWriter().Unsigned(*pPhaseSequence).Bytes());
}

void TestMeter_AddDisconnectControl(T_DlmsTestMeter& pMeter, const S_TestRelay& pRelay)
{
    // Output (2) and control state (3) are read-only; only the mode (4) has writers of its own.
    pMeter.AddObject(C_Class_DisconnectControl, C_Obis_Relay, 2, T_AxdrWriter().Boolean(pRelay.Output).Bytes(),
                     {pRelay.ReadBy, {}});
    pMeter.AddObject(C_Class_DisconnectControl, C_Obis_Relay, 3, T_AxdrWriter().Enum(pRelay.State).Bytes(),
                     {pRelay.ReadBy, {}});
    pMeter.AddObject(C_Class_DisconnectControl, C_Obis_Relay, 4, T_AxdrWriter().Enum(pRelay.Mode).Bytes(),
                     {pRelay.ReadBy, pRelay.ModeWriteBy});
    // The reader and the configurator may both switch the relay.
    const std::vector<uint32_t> callers{C_TestClient_Reader, C_TestClient_Configurator};
    // Method 1 comes with output false and state 0 for attributes 2 and 3; method 2 comes with
    // true and 1.
    pMeter.AddMethod(C_Class_DisconnectControl, C_Obis_Relay, 1, {}, callers,
                     {{2, T_AxdrWriter().Boolean(false).Bytes()}, {3, T_AxdrWriter().Enum(0).Bytes()}});
    pMeter.AddMethod(C_Class_DisconnectControl, C_Obis_Relay, 2, {}, callers,
                     {{2, T_AxdrWriter().Boolean(true).Bytes()}, {3, T_AxdrWriter().Enum(1).Bytes()}});
}

// ---- communication module, security, Ethernet, data collector ----

namespace {

constexpr uint16_t C_Class_ScriptTable = 9;
constexpr uint16_t C_Class_HDLCSetup = 23;
constexpr uint16_t C_Class_AutoConnect = 29;
constexpr uint16_t C_Class_Push = 40;
constexpr uint16_t C_Class_TCPUDP = 41;
constexpr uint16_t C_Class_IPv4 = 42;
constexpr uint16_t C_Class_MAC = 43;
constexpr uint16_t C_Class_GPRS = 45;
constexpr uint16_t C_Class_GSMDiagnostic = 47;
constexpr uint16_t C_Class_SecuritySetup = 64;
constexpr uint16_t C_Class_ExtGSM = 5240;
constexpr uint16_t C_Class_ExtGSMDiagnostic = 5241;

// A logical name with group B replaced.
std::string WithB(unsigned pB, const std::string& pRest)
{
    return "0." + std::to_string(pB) + "." + pRest;
}

TByteVector Obis6(const std::string& pObis)
{
    // Groups that sscanf does not reach stay 0, and each group is cut to 8 bits by the cast.
    unsigned g[6] = {};
    std::sscanf(pObis.c_str(), "%u.%u.%u.%u.%u.%u", &g[0], &g[1], &g[2], &g[3], &g[4], &g[5]);
    return TByteVector{static_cast<uint8_t>(g[0]), static_cast<uint8_t>(g[1]), static_cast<uint8_t>(g[2]),
                       static_cast<uint8_t>(g[3]), static_cast<uint8_t>(g[4]), static_cast<uint8_t>(g[5])};
}

// 2024-01-31 00:00:00, no deviation given.
const TByteVector C_ModuleDate{0x07, 0xE8, 0x01, 0x1F, 0x03, 0x00, 0x00, 0x00, 0x00, 0x80, 0x00, 0xFF};

void AddChannelObjects(T_DlmsTestMeter& pMeter, const S_TestModule& pModule, unsigned pChannel,
                       const S_DlmsAccess& pRW, const S_DlmsAccess& pRO)
{
    // Group B carries the channel number, so channel 0 and channel 1 get separate TCP-UDP, IPv4
    // and push objects.
    const std::string tcp = WithB(pChannel, "25.0.0.255");
    const std::string ip4 = WithB(pChannel, "25.1.0.255");
    const std::string push = WithB(pChannel, "25.9.0.255");
    // The port rises with the channel: channel 0 gets 4059 and channel 2 gets 4061.
    pMeter.AddObject(C_Class_TCPUDP, tcp, 2,
                     T_AxdrWriter().LongUnsigned(static_cast<uint16_t>(4059 + pChannel)).Bytes(), pRW);
    // Attribute 3 refers to this channel's IPv4 object by its six-byte logical name, which ties
    // the two objects together.
    pMeter.AddObject(C_Class_TCPUDP, tcp, 3, T_AxdrWriter().OctetString(Obis6(ip4)).Bytes(), pRO);
    pMeter.AddObject(C_Class_TCPUDP, tcp, 4, T_AxdrWriter().LongUnsigned(576).Bytes(), pRO);
    pMeter.AddObject(C_Class_TCPUDP, tcp, 5, T_AxdrWriter().Unsigned(1).Bytes(), pRO);
    pMeter.AddObject(C_Class_TCPUDP, tcp, 6, T_AxdrWriter().LongUnsigned(180).Bytes(), pRW);

    pMeter.AddObject(C_Class_IPv4, ip4, 2, T_AxdrWriter().OctetString(Obis6("0.0.25.3.0.255")).Bytes(), pRO);
    // Adding the channel number gives each channel a different address.
    pMeter.AddObject(C_Class_IPv4, ip4, 3, T_AxdrWriter().DoubleLongUnsigned(0x0A000001 + pChannel).Bytes(), pRO);
    pMeter.AddObject(C_Class_IPv4, ip4, 4, T_AxdrWriter().Array(0).Bytes(), pRO);
    pMeter.AddObject(C_Class_IPv4, ip4, 6, T_AxdrWriter().DoubleLongUnsigned(0xFFFFFF00).Bytes(), pRO);
    pMeter.AddObject(C_Class_IPv4, ip4, 7, T_AxdrWriter().DoubleLongUnsigned(0x0A0000FE).Bytes(), pRO);
    pMeter.AddObject(C_Class_IPv4, ip4, 8, T_AxdrWriter().Boolean(false).Bytes(), pRO);
    pMeter.AddObject(C_Class_IPv4, ip4, 9, T_AxdrWriter().DoubleLongUnsigned(0x08080808).Bytes(), pRW);
    pMeter.AddObject(C_Class_IPv4, ip4, 10, T_AxdrWriter().DoubleLongUnsigned(0x08080404).Bytes(), pRW);

    T_AxdrWriter destination;
    // A structure of three elements: two enums around the destination text taken from the module
    // settings.
    destination.Structure(3).Enum(0).OctetString(TestAscii(pModule.PushDestination)).Enum(0);
    pMeter.AddObject(C_Class_Push, push, 3, destination.Bytes(), pRW);
    pMeter.AddObject(C_Class_Push, push, 4, T_AxdrWriter().Array(0).Bytes(), pRW);
    pMeter.AddObject(C_Class_Push, push, 5, T_AxdrWriter().LongUnsigned(30).Bytes(), pRW);
    pMeter.AddObject(C_Class_Push, push, 6, T_AxdrWriter().Unsigned(3).Bytes(), pRW);
    pMeter.AddObject(C_Class_Push, push, 7,
                     T_AxdrWriter().Structure(3).LongUnsigned(10).LongUnsigned(2).LongUnsigned(600).Bytes(), pRW);
    pMeter.AddObject(C_Class_Push, push, 11, T_AxdrWriter().Enum(1).Bytes(), pRW);
}

// One SIM's objects under group B = pSim. APN, PIN, Operator and IMEI are indexed by pSim, and the
// caller passes 0 and 1, so those module fields must hold at least two entries.
void AddSimObjects(T_DlmsTestMeter& pMeter, const S_TestModule& pModule, unsigned pSim, const S_DlmsAccess& pRW,
                   const S_DlmsAccess& pRO)
{
    const std::string gprs = WithB(pSim, "25.4.0.255");
    const std::string gsm = WithB(pSim, "96.52.240.255");
    const std::string diag = WithB(pSim, "25.6.0.255");
    const std::string extDiag = WithB(pSim, "96.52.241.255");
    pMeter.AddObject(C_Class_GPRS, gprs, 2, T_AxdrWriter().OctetString(TestAscii(pModule.APN[pSim])).Bytes(), pRW);
    pMeter.AddObject(C_Class_GPRS, gprs, 3, T_AxdrWriter().LongUnsigned(pModule.PIN[pSim]).Bytes(), pRW);

    pMeter.AddObject(C_Class_ExtGSM, gsm, 2, T_AxdrWriter().OctetString(TestAscii("user")).Bytes(), pRW);
    pMeter.AddObject(C_Class_ExtGSM, gsm, 3, T_AxdrWriter().OctetString(TestAscii("secret")).Bytes(), pRW);
    pMeter.AddObject(C_Class_ExtGSM, gsm, 4, T_AxdrWriter().Enum(3).Bytes(), pRW);
    pMeter.AddObject(C_Class_ExtGSM, gsm, 5, T_AxdrWriter().Unsigned(1).Bytes(), pRW);
    // Attributes 6 to 8 get 60 times their number: 360, 420 and 480.
    for (uint8_t attribute = 6; attribute <= 8; ++attribute)
        pMeter.AddObject(C_Class_ExtGSM, gsm, attribute, T_AxdrWriter().LongUnsigned(60 * attribute).Bytes(), pRW);

    pMeter.AddObject(C_Class_GSMDiagnostic, diag, 2, T_AxdrWriter().VisibleString(pModule.Operator[pSim]).Bytes(), pRO);
    pMeter.AddObject(C_Class_GSMDiagnostic, diag, 3, T_AxdrWriter().Enum(1).Bytes(), pRO);
    pMeter.AddObject(C_Class_GSMDiagnostic, diag, 4, T_AxdrWriter().Enum(0).Bytes(), pRO);
    pMeter.AddObject(C_Class_GSMDiagnostic, diag, 5, T_AxdrWriter().Enum(1).Bytes(), pRO);
    pMeter.AddObject(
        C_Class_GSMDiagnostic, diag, 6,
        T_AxdrWriter().Structure(4).DoubleLongUnsigned(12345).LongUnsigned(77).Unsigned(20).Unsigned(0).Bytes(), pRO);
    pMeter.AddObject(C_Class_GSMDiagnostic, diag, 7, T_AxdrWriter().Array(0).Bytes(), pRO);
    pMeter.AddObject(C_Class_GSMDiagnostic, diag, 8, T_AxdrWriter().OctetString(C_ModuleDate).Bytes(), pRO);

    pMeter.AddObject(C_Class_ExtGSMDiagnostic, extDiag, 2, T_AxdrWriter().Enum(3).Bytes(), pRO);
    pMeter.AddObject(C_Class_ExtGSMDiagnostic, extDiag, 3, T_AxdrWriter().Unsigned(1).Bytes(), pRO);
    pMeter.AddObject(C_Class_ExtGSMDiagnostic, extDiag, 4,
                     T_AxdrWriter().OctetString(TestAscii("+79001234567")).Bytes(), pRO);
    pMeter.AddObject(C_Class_ExtGSMDiagnostic, extDiag, 5,
                     T_AxdrWriter().OctetString(TestAscii("8970101234567890123")).Bytes(), pRO);
    pMeter.AddObject(C_Class_ExtGSMDiagnostic, extDiag, 6,
                     T_AxdrWriter().OctetString(TestAscii("250011234567890")).Bytes(), pRO);
    pMeter.AddObject(C_Class_ExtGSMDiagnostic, extDiag, 7,
                     T_AxdrWriter().OctetString(TestAscii(pModule.IMEI[pSim])).Bytes(), pRO);
    pMeter.AddObject(C_Class_ExtGSMDiagnostic, extDiag, 8, T_AxdrWriter().OctetString(TestAscii("Q7105-2.1")).Bytes(),
                     pRO);
}

} // namespace

uint32_t TestModule_Client(const S_TestModule& pModule)
{
    // Each module number gets a client address of its own; module 1 gives client 81.
    return 80 + pModule.Number;
}

void TestMeter_AddModule(T_DlmsTestMeter& pMeter, const S_TestModule& pModule)
{
    const uint32_t client = TestModule_Client(pModule);
    // The module's client alone may read these objects; rw also lets it write them.
    const S_DlmsAccess rw{{client}, {client}};
    const S_DlmsAccess ro{{client}, {}};
    // The client authenticates with HLS_AES using the module's key, and every object below is
    // restricted to it.
    pMeter.AddClient(client, E_DlmsAuth::HLS_AES, pModule.Key);

    pMeter.AddObject(C_Class_Data, "0.0.96.1.150.255", 2, T_AxdrWriter().OctetString(TestAscii(pModule.Serial)).Bytes(),
                     rw);
    pMeter.AddObject(C_Class_Data, "0.0.96.1.151.255", 2, T_AxdrWriter().OctetString(TestAscii(pModule.Model)).Bytes(),
                     ro);
    pMeter.AddObject(C_Class_Data, "0.0.96.1.152.255", 2,
                     T_AxdrWriter().OctetString(TestAscii(pModule.FWVersion)).Bytes(), ro);
    pMeter.AddObject(C_Class_Data, "0.0.96.1.153.255", 2,
                     T_AxdrWriter().OctetString(TestAscii(pModule.Manufacturer)).Bytes(), ro);
    pMeter.AddObject(C_Class_Data, "0.0.96.1.154.255", 2, T_AxdrWriter().OctetString(C_ModuleDate).Bytes(), rw);
    pMeter.AddObject(C_Class_Data, "0.0.96.1.156.255", 2,
                     T_AxdrWriter().OctetString(TestAscii(pModule.ProtocolVersion)).Bytes(), ro);

    const std::string autoConnect = "0.0.2.1.0.255";
    pMeter.AddObject(C_Class_AutoConnect, autoConnect, 2, T_AxdrWriter().Enum(101).Bytes(), rw);
    pMeter.AddObject(C_Class_AutoConnect, autoConnect, 3, T_AxdrWriter().Unsigned(3).Bytes(), rw);
    pMeter.AddObject(C_Class_AutoConnect, autoConnect, 4, T_AxdrWriter().LongUnsigned(1200).Bytes(), rw);
    pMeter.AddObject(C_Class_AutoConnect, autoConnect, 5, T_AxdrWriter().Array(0).Bytes(), rw);
    pMeter.AddObject(C_Class_AutoConnect, autoConnect, 6,
                     T_AxdrWriter().Array(1).OctetString(TestAscii("10.0.0.2:4059")).Bytes(), rw);

    // The number of channel objects follows pModule.Channels, and 0 adds none. The SIM objects are
    // always added for two SIMs.
    for (unsigned c = 0; c < pModule.Channels; ++c)
        AddChannelObjects(pMeter, pModule, c, rw, ro);
    for (unsigned s = 0; s < 2; ++s)
        AddSimObjects(pMeter, pModule, s, rw, ro);

    const std::string hdlc = "0.0.22.0.0.255";
    pMeter.AddObject(C_Class_HDLCSetup, hdlc, 2, T_AxdrWriter().Enum(5).Bytes(), rw);
    pMeter.AddObject(C_Class_HDLCSetup, hdlc, 3, T_AxdrWriter().Unsigned(1).Bytes(), ro);
    pMeter.AddObject(C_Class_HDLCSetup, hdlc, 4, T_AxdrWriter().Unsigned(1).Bytes(), ro);
    pMeter.AddObject(C_Class_HDLCSetup, hdlc, 5, T_AxdrWriter().LongUnsigned(128).Bytes(), ro);
    pMeter.AddObject(C_Class_HDLCSetup, hdlc, 6, T_AxdrWriter().LongUnsigned(128).Bytes(), ro);
    pMeter.AddObject(C_Class_HDLCSetup, hdlc, 9, T_AxdrWriter().LongUnsigned(17).Bytes(), ro);

    // The script table method may be called only by the module client.
    pMeter.AddMethod(C_Class_ScriptTable, "0.0.10.254.255.255", 1, {}, {client});
}

void TestMeter_AddSecurity(T_DlmsTestMeter& pMeter, const S_TestSecurity& pSecurity)
{
    const std::vector<uint32_t> configurator{C_TestClient_Configurator};
    // Both association objects get the same treatment, each with its own secret from the settings.
    for (const auto& [obis, secret] : {std::make_pair(std::string("0.0.40.0.2.255"), pSecurity.ReaderSecret),
                                       std::make_pair(std::string("0.0.40.0.3.255"), pSecurity.ConfiguratorSecret)}) {
        // Attribute 7 has no readers at all; only the configurator may write it.
        pMeter.AddObject(C_Class_AssociationLN, obis, 7, T_AxdrWriter().OctetString(secret).Bytes(),
                         {{}, configurator});
        // Method 2 may be called only by the configurator.
        pMeter.AddMethod(C_Class_AssociationLN, obis, 2, {}, configurator);
    }
    const S_DlmsAccess ro{configurator, {}};
    const std::string instance = std::to_string(pSecurity.Instance);
    // The instance number picks group E. Instance 1 gives "0.0.43.0.1.255" here and
    // "0.0.43.1.1.255" for the invocation counter below.
    const std::string setup = "0.0.43.0." + instance + ".255";
    // Every security setup attribute and the counter are read-only, and only the configurator can
    // read them.
    pMeter.AddObject(C_Class_SecuritySetup, setup, 2, T_AxdrWriter().Enum(pSecurity.Policy).Bytes(), ro);
    pMeter.AddObject(C_Class_SecuritySetup, setup, 3, T_AxdrWriter().Enum(pSecurity.Suite).Bytes(), ro);
    pMeter.AddObject(C_Class_SecuritySetup, setup, 4, T_AxdrWriter().OctetString(pSecurity.ClientTitle).Bytes(), ro);
    pMeter.AddObject(C_Class_SecuritySetup, setup, 5, T_AxdrWriter().OctetString(pSecurity.ServerTitle).Bytes(), ro);
    pMeter.AddObject(C_Class_Data, "0.0.43.1." + instance + ".255", 2,
                     T_AxdrWriter().DoubleLongUnsigned(pSecurity.InvocationCounter).Bytes(), ro);
}

TByteVector TestServerDescription(const S_TestServerChannel& pRegular, const S_TestServerChannel& pReserve)
{
    T_AxdrWriter writer;
    // An array of two structures, each with eight fields in the same order: the regular channel
    // first, the reserve channel second.
    writer.Array(2);
    for (const S_TestServerChannel* channel : {&pRegular, &pReserve})
        writer.Structure(8)
            .OctetString(TestAscii(channel->Name))
            .Enum(channel->Protocol)
            .OctetString(TestAscii(channel->Address))
            .LongUnsigned(channel->Port)
            .Enum(channel->Transport)
            .LongUnsigned(channel->ShiftTime)
            .OctetString(TestAscii(channel->Schedule))
            .OctetString(TestAscii(channel->Message));
    return writer.Bytes();
}

void TestMeter_AddEthernet(T_DlmsTestMeter& pMeter, const S_TestEthernet& pEthernet)
{
    const std::vector<uint32_t> readers{C_TestClient_Reader, C_TestClient_Configurator};
    const std::vector<uint32_t> configurator{C_TestClient_Configurator};
    // The reader and the configurator may read; only the configurator may write.
    const S_DlmsAccess rw{readers, configurator};
    const S_DlmsAccess ro{readers, {}};
    pMeter.AddObject(C_Class_Data, "0.0.2.128.0.255", 2, T_AxdrWriter().Enum(pEthernet.Mode).Bytes(), rw);

    // Group B 3 holds the Ethernet interface's TCP-UDP, IPv4 and MAC objects.
    const std::string tcp = "0.3.25.0.0.255";
    pMeter.AddObject(C_Class_TCPUDP, tcp, 2, T_AxdrWriter().LongUnsigned(pEthernet.Port).Bytes(), rw);
    // The TCP-UDP object points to the IPv4 object named in the settings, encoded as six bytes by
    // Obis6.
    pMeter.AddObject(C_Class_TCPUDP, tcp, 3, T_AxdrWriter().OctetString(Obis6(pEthernet.IpReference)).Bytes(), rw);
    pMeter.AddObject(C_Class_TCPUDP, tcp, 4, T_AxdrWriter().LongUnsigned(1460).Bytes(), rw);
    pMeter.AddObject(C_Class_TCPUDP, tcp, 5, T_AxdrWriter().Unsigned(4).Bytes(), rw);
    pMeter.AddObject(C_Class_TCPUDP, tcp, 6, T_AxdrWriter().LongUnsigned(300).Bytes(), rw);

    const std::string ip4 = "0.3.25.1.0.255";
    pMeter.AddObject(C_Class_IPv4, ip4, 2, T_AxdrWriter().OctetString(Obis6("0.0.25.3.0.255")).Bytes(), ro);
    pMeter.AddObject(C_Class_IPv4, ip4, 3, T_AxdrWriter().DoubleLongUnsigned(pEthernet.Address).Bytes(), rw);
    pMeter.AddObject(C_Class_IPv4, ip4, 4, T_AxdrWriter().Array(0).Bytes(), ro);
    pMeter.AddObject(C_Class_IPv4, ip4, 6, T_AxdrWriter().DoubleLongUnsigned(pEthernet.Mask).Bytes(), rw);
    pMeter.AddObject(C_Class_IPv4, ip4, 7, T_AxdrWriter().DoubleLongUnsigned(0xC0A80A01).Bytes(), rw);
    pMeter.AddObject(C_Class_IPv4, ip4, 8, T_AxdrWriter().Boolean(false).Bytes(), rw);
    pMeter.AddObject(C_Class_IPv4, ip4, 9, T_AxdrWriter().DoubleLongUnsigned(0x08080808).Bytes(), rw);
    pMeter.AddObject(C_Class_IPv4, ip4, 10, T_AxdrWriter().DoubleLongUnsigned(0x08080404).Bytes(), rw);

    pMeter.AddObject(C_Class_MAC, "0.3.25.2.0.255", 2, T_AxdrWriter().OctetString(TestAscii(pEthernet.Mac)).Bytes(),
                     rw);

    const std::pair<const char*, const char*> servers[] = {{"0.0.2.1.128.255", "ASKUE-1"},
                                                           {"0.0.2.1.129.255", "ASKUE-2"},
                                                           {"0.0.2.1.255.255", "Base"},
                                                           {"0.0.2.1.254.255", "Service"}};
    for (const auto& [obis, name] : servers) {
        // Without WithBaseServer, the base server object is missing entirely, so reads of it find
        // no object.
        if (!pEthernet.WithBaseServer && std::string(obis) == "0.0.2.1.255.255")
            continue;
        // All server objects share the same channel data apart from the name. The reserve name
        // gets "-R" appended, so "ASKUE-1" gets "ASKUE-1-R".
        const S_TestServerChannel regular{name, 0, "192.168.10.100", 4059, 1, 1200, "0 8 * *", "hello"};
        const S_TestServerChannel reserve{std::string(name) + "-R", 1, "192.168.10.101", 4060, 2, 600, "", ""};
        pMeter.AddObject(C_Class_Data, obis, 2, TestServerDescription(regular, reserve), rw);
    }
}

void TestMeter_AddCollectorList(T_DlmsTestMeter& pMeter, TByteVector pList)
{
    // The list bytes are stored exactly as given. Only the configurator may read them, and no one
    // may write them.
    pMeter.AddObject(C_Class_Data, "0.0.94.7.128.255", 2, std::move(pList), {{C_TestClient_Configurator}, {}});
}

} // namespace Korvel::Test

// ---- current readings, profiles and journals, passport, display ----
namespace Korvel::Test {

namespace {

constexpr uint16_t C_Class_Register = 3;
constexpr uint16_t C_Class_ExtRegister = 4;
constexpr uint16_t C_Class_Profile = 7;
constexpr uint8_t C_Unit_Hz = 44;
constexpr uint8_t C_Unit_W = 27;
constexpr uint8_t C_Unit_A = 33;
constexpr uint8_t C_Unit_V = 35;
constexpr uint8_t C_Unit_Wh = 30;

// Anyone may read, and only the configurator may write.
const S_DlmsAccess C_ReadAllConfigWrites{{C_DlmsAnyone}, {C_TestClient_Configurator}};
// Only the reader and the configurator may read, and only the configurator may write.
const S_DlmsAccess C_ReaderAndConfig{{C_TestClient_Reader, C_TestClient_Configurator}, {C_TestClient_Configurator}};

std::array<unsigned, 6> ObisGroups(const std::string& pObis)
{
    std::array<unsigned, 6> g{};
    // Unless all six groups parse, std::invalid_argument is thrown with the name in its message,
    // so a mistyped logical name stops the test setup.
    if (std::sscanf(pObis.c_str(), "%u.%u.%u.%u.%u.%u", &g[0], &g[1], &g[2], &g[3], &g[4], &g[5]) != 6)
        throw std::invalid_argument("test meter: bad logical name " + pObis);
    return g;
}

std::string Obis(unsigned pA, unsigned pB, unsigned pC, unsigned pD, unsigned pE, unsigned pF = 255)
{
    // Group F defaults to 255, so Obis(1, 0, 1, 8, 0) gives "1.0.1.8.0.255".
    return std::to_string(pA) + "." + std::to_string(pB) + "." + std::to_string(pC) + "." + std::to_string(pD) +
           "." + std::to_string(pE) + "." + std::to_string(pF);
}

// Days since 1970-01-01 of a civil date, and back (H. Hinnant's algorithms).
int64_t DaysFromCivil(int64_t pYear, unsigned pMonth, unsigned pDay)
{
    // The year is counted from March, which puts the leap day at the end of the year. 719468 is
    // the day count from 0000-03-01 to 1970-01-01. For example, 1970-01-01 passes through era 4,
    // yoe 369 and doy 306 to doe 135080, and ends at 0.
    pYear -= pMonth <= 2;
    const int64_t era = (pYear >= 0 ? pYear : pYear - 399) / 400;
    const auto yoe = static_cast<unsigned>(pYear - era * 400);
    const unsigned doy = (153 * (pMonth + (pMonth > 2 ? -3 : 9)) + 2) / 5 + pDay - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void CivilFromDays(int64_t pDays, int64_t& pYear, unsigned& pMonth, unsigned& pDay)
{
    // The inverse of DaysFromCivil: a count of 0 gives back 1970, month 1, day 1.
    pDays += 719468;
    const int64_t era = (pDays >= 0 ? pDays : pDays - 146096) / 146097;
    const auto doe = static_cast<unsigned>(pDays - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    pDay = doy - (153 * mp + 2) / 5 + 1;
    pMonth = mp < 10 ? mp + 3 : mp - 9;
    pYear = static_cast<int64_t>(yoe) + era * 400 + (pMonth <= 2);
}

TByteVector Element(const T_AxdrWriter& pWriter)
{
    // The bytes of one encoded element, used as a single cell of a profile row.
    return pWriter.Bytes();
}

} // namespace

TByteVector TestDateTime(uint16_t pYear, uint8_t pMonth, uint8_t pDay, uint8_t pHour, uint8_t pMinute,
                         uint8_t pSecond)
{
    // Twelve bytes in COSEM date-time order: the year high byte first, then month and day, day of
    // week not given (0xFF), hour, minute, second and hundredths 0, followed by the last three
    // bytes as fixed here.
    return {static_cast<uint8_t>(pYear >> 8), static_cast<uint8_t>(pYear), pMonth, pDay, 0xFF, pHour, pMinute,
            pSecond, 0x00, 0xFF, 0x4C, 0x00};
}

TByteVector TestDateTimeAfter(const TByteVector& pStart, uint64_t pMinutes)
{
    // Only bytes 0 to 7 are read, so pStart needs at least eight bytes. The day of week is
    // ignored, and the seconds are carried over from pStart[7].
    const int64_t startMinutes =
        DaysFromCivil(pStart[0] << 8 | pStart[1], pStart[2], pStart[3]) * 1440 + pStart[5] * 60 + pStart[6];
    const int64_t minutes = startMinutes + static_cast<int64_t>(pMinutes);
    int64_t year = 0;
    unsigned month = 0;
    unsigned day = 0;
    // Whole days go through the civil conversion, so month and year ends are handled. For example,
    // 23:30 plus 45 minutes gives 1455 minutes into the day, which becomes the next day at 00:15.
    CivilFromDays(minutes / 1440, year, month, day);
    return TestDateTime(static_cast<uint16_t>(year), static_cast<uint8_t>(month), static_cast<uint8_t>(day),
                        static_cast<uint8_t>(minutes % 1440 / 60), static_cast<uint8_t>(minutes % 60), pStart[7]);
}

uint32_t TestMeter_RegisterRaw(const std::string& pObis)
{
    const std::array<unsigned, 6> g = ObisGroups(pObis);
    // The raw value is built from groups C, D and E. "1.0.1.8.2.255" gives 1*1000 + 8*10 + 2 =
    // 1082, and "1.0.32.7.0.255" gives 32070.
    return g[2] * 1000 + g[3] * 10 + g[4];
}

int8_t TestMeter_RegisterScaler(const std::string& pObis)
{
    // The scaler follows from the unit alone. With -1, the raw 32070 of "1.0.32.7.0.255" reads as
    // 3207.0 V.
    switch (TestMeter_RegisterUnit(pObis)) {
    case C_Unit_Wh: return -3;
    case C_Unit_V: return -1;
    case C_Unit_A: return -3;
    case C_Unit_Hz: return -2;
    default: return -1;
    }
}

uint8_t TestMeter_RegisterUnit(const std::string& pObis)
{
    const std::array<unsigned, 6> g = ObisGroups(pObis);
    const unsigned c = g[2];
    const unsigned d = g[3];
    // Group D is checked before group C, so any quantity with D 8, 9, 29 or 30 counts as energy.
    // For example, "1.0.12.8.0.255" is Wh, not V.
    if (d == 8 || d == 9 || d == 29 || d == 30)
        return C_Unit_Wh;
    if (c == 12 || c == 32 || c == 52 || c == 72)
        return C_Unit_V;
    if (c == 11 || c == 31 || c == 51 || c == 71 || c == 91)
        return C_Unit_A;
    if (c == 14)
        return C_Unit_Hz;
    // Anything not matched, such as the temperature "0.0.96.9.0.255", falls back to W with scaler
    // -1.
    return C_Unit_W;
}

void TestMeter_AddRegister(T_DlmsTestMeter& pMeter, const std::string& pObis)
{
    // Both attributes come from the same logical name, so a test can recompute the expected
    // reading with TestMeter_RegisterRaw and TestMeter_RegisterScaler.
    pMeter.AddObject(C_Class_Register, pObis, 2,
                     T_AxdrWriter().DoubleLongUnsigned(TestMeter_RegisterRaw(pObis)).Bytes());
    pMeter.AddObject(C_Class_Register, pObis, 3,
                     T_AxdrWriter()
                         .Structure(2)
                         .Integer(TestMeter_RegisterScaler(pObis))
                         .Enum(TestMeter_RegisterUnit(pObis))
                         .Bytes());
}

void TestMeter_AddCurrentReadings(T_DlmsTestMeter& pMeter)
{
    // Energies by tariff: the total (E = 0) and tariffs 1 to 4 of each quantity.
    const std::pair<unsigned, unsigned> tariffed[] = {{15, 8}, {1, 8}, {2, 8}, {3, 8}, {4, 8},  {5, 8}, {6, 8},
                                                      {7, 8},  {8, 8}, {15, 9}, {1, 9}, {2, 9}, {3, 9}, {4, 9}};
    // 14 quantities times tariffs 0 to 4 gives 70 registers.
    for (const auto& [c, d] : tariffed)
        for (unsigned tariff = 0; tariff <= 4; ++tariff)
            TestMeter_AddRegister(pMeter, Obis(1, 0, c, d, tariff));
    // The phase quantities of the one phase there is.
    const std::pair<unsigned, unsigned> phased[] = {
        {32, 128}, {32, 129}, {32, 130}, {31, 7}, {32, 7}, {33, 7}, {29, 7}, {21, 7}, {23, 7}, {128, 7},
        {35, 8},   {21, 8},   {22, 8},   {23, 8}, {24, 8}, {25, 8}, {26, 8}, {27, 8}, {28, 8}, {35, 6},
        {21, 6},   {22, 6},   {23, 6},   {24, 6}, {25, 6}, {26, 6}, {27, 6}, {28, 6}};
    // 28 registers, all with group E 0.
    for (const auto& [c, d] : phased)
        TestMeter_AddRegister(pMeter, Obis(1, 0, c, d, 0));
    // The network registers.
    const std::array<unsigned, 3> network[] = {
        {14, 130, 0}, {91, 7, 0},  {91, 7, 131}, {91, 7, 132}, {12, 7, 0},  {13, 7, 0},  {14, 7, 0},  {9, 7, 0},
        {1, 7, 0},    {3, 7, 0},   {124, 7, 0},  {125, 7, 0},  {126, 7, 0}, {131, 7, 0}, {81, 7, 10}, {81, 7, 21},
        {81, 7, 2},   {81, 7, 4},  {81, 7, 15},  {81, 7, 26},  {132, 7, 0}, {133, 7, 0}, {134, 7, 0}, {135, 7, 0}};
    // 24 registers; each entry gives groups C, D and E.
    for (const auto& g : network)
        TestMeter_AddRegister(pMeter, Obis(1, 0, g[0], g[1], g[2]));
    // The other registers: the temperature, then six energies over the period of each of six quantities.
    TestMeter_AddRegister(pMeter, "0.0.96.9.0.255");
    for (const unsigned c : {1U, 2U, 3U, 4U, 9U, 10U})
        for (const unsigned d : {29U, 30U, 51U, 52U, 53U, 54U})
            TestMeter_AddRegister(pMeter, Obis(1, 0, c, d, 0));
    // Other data and counters (class 1): a few of what the reading sets list; the rest the meter does not know.
    const TByteVector activated = TestDateTime(2024, 3, 1, 0, 0);
    // These class 1 objects use the default access of AddObject, like the registers above.
    pMeter.AddObject(1, "0.0.96.5.1.255", 2, T_AxdrWriter().Unsigned(3).Bytes());
    pMeter.AddObject(1, "0.0.96.2.7.255", 2, T_AxdrWriter().OctetString(activated).Bytes());
    pMeter.AddObject(1, "0.0.96.51.0.255", 2, T_AxdrWriter().Unsigned(1).Bytes());
    pMeter.AddObject(1, "0.0.96.2.0.255", 2, T_AxdrWriter().LongUnsigned(12).Bytes());
    pMeter.AddObject(1, "0.0.96.2.1.255", 2, T_AxdrWriter().OctetString(TestDateTime(2024, 4, 2, 9, 15)).Bytes());
    pMeter.AddObject(1, "0.0.96.15.0.255", 2, T_AxdrWriter().LongUnsigned(4).Bytes());
}

void TestMeter_AddProfile(T_DlmsTestMeter& pMeter, const std::string& pObis, T_TestProfile pProfile)
{
    // Only columns of the register classes 3 and 4 get a scaler and unit (attribute 3), taken from
    // the logical-name rule so that the profile's values can be scaled. The clock and data columns
    // are skipped.
    for (const S_TestCaptureObject& column : pProfile.Columns)
        if (column.ClassId == C_Class_Register || column.ClassId == C_Class_ExtRegister)
            pMeter.AddObject(column.ClassId, column.Obis, 3,
                             T_AxdrWriter()
                                 .Structure(2)
                                 .Integer(TestMeter_RegisterScaler(column.Obis))
                                 .Enum(TestMeter_RegisterUnit(column.Obis))
                                 .Bytes());
    // The profile is readable by anyone and writable by the configurator.
    pMeter.AddProfile(pObis, std::move(pProfile), C_ReadAllConfigWrites);
}

T_TestProfile TestMeter_LoadProfile(std::size_t pRows, const TByteVector& pStart, unsigned pPeriodMinutes)
{
    T_TestProfile profile;
    profile.Columns = {{C_Class_Clock, C_Obis_Clock, 2, 0},
                       {C_Class_Register, "1.0.1.29.0.255", 2, 0},
                       {C_Class_Register, "1.0.2.29.0.255", 2, 0},
                       {C_Class_Register, "1.0.3.29.0.255", 2, 0},
                       {C_Class_Register, "1.0.4.29.0.255", 2, 0}};
    profile.Rows.reserve(pRows);
    // Row r is stamped pStart plus r periods and holds r, 2r, 3r and 4r+1. With a 30-minute
    // period, row 2 is 60 minutes after pStart and holds 2, 4, 6 and 9. With pRows 0, only the
    // columns are set.
    for (std::size_t r = 0; r < pRows; ++r) {
        const auto n = static_cast<uint32_t>(r);
        profile.Rows.push_back({Element(T_AxdrWriter().OctetString(TestDateTimeAfter(pStart, r * pPeriodMinutes))),
                                Element(T_AxdrWriter().DoubleLongUnsigned(n)),
                                Element(T_AxdrWriter().DoubleLongUnsigned(2 * n)),
                                Element(T_AxdrWriter().DoubleLongUnsigned(3 * n)),
                                Element(T_AxdrWriter().DoubleLongUnsigned(4 * n + 1))});
    }
    return profile;
}

T_TestProfile TestMeter_EventJournal(const std::string& pCodeObject, const std::vector<uint8_t>& pCodes,
                                     const TByteVector& pStart)
{
    T_TestProfile profile;
    profile.Columns = {{C_Class_Clock, C_Obis_Clock, 2, 0}, {C_Class_Data, pCodeObject, 2, 0}};
    // One row per code, each an hour after the one before; an empty code list gives a journal with
    // no rows.
    for (std::size_t r = 0; r < pCodes.size(); ++r)
        profile.Rows.push_back({Element(T_AxdrWriter().OctetString(TestDateTimeAfter(pStart, r * 60))),
                                Element(T_AxdrWriter().Unsigned(pCodes[r]))});
    return profile;
}

T_TestProfile TestMeter_PassportProfile()
{
    T_TestProfile profile;
    profile.Columns = {{C_Class_Data, "0.0.96.1.0.255", 2, 0},     {C_Class_Data, "0.0.96.1.1.255", 2, 0},
                       {C_Class_Data, "0.0.96.1.4.255", 2, 0},     {C_Class_Data, "0.0.96.1.6.255", 2, 0},
                       {C_Class_Data, "0.0.96.1.8.255", 2, 0},     {C_Class_Register, "1.0.0.6.0.255", 2, 0},
                       {C_Class_Register, "1.0.0.6.1.255", 2, 0},  {C_Class_Register, "1.0.0.6.3.255", 2, 0},
                       {C_Class_Register, "1.0.0.6.2.255", 2, 0},  {C_Class_Data, "1.0.0.3.3.255", 2, 0},
                       {C_Class_Data, "0.0.96.1.7.255", 2, 0}};
    // The eleven cells follow the column order above one for one, so each value must move together
    // with its column.
    profile.Rows.push_back({Element(T_AxdrWriter().DoubleLongUnsigned(44123456)),
                            Element(T_AxdrWriter().OctetString(TestAscii("101-1.2"))),
                            Element(T_AxdrWriter().LongUnsigned(2024)),
                            Element(T_AxdrWriter().OctetString(TestAscii("3.1"))),
                            Element(T_AxdrWriter().OctetString(TestAscii("2.4.7"))),
                            Element(T_AxdrWriter().LongUnsigned(2300)),
                            Element(T_AxdrWriter().LongUnsigned(50)),
                            Element(T_AxdrWriter().LongUnsigned(800)),
                            Element(T_AxdrWriter().LongUnsigned(500)),
                            Element(T_AxdrWriter().DoubleLongUnsigned(10000)),
                            Element(T_AxdrWriter().Unsigned(1))});
    return profile;
}

void TestMeter_AddPassport(T_DlmsTestMeter& pMeter)
{
    // The rated values keep their own scalers, not the energy rule of the other registers.
    const std::tuple<const char*, int8_t, uint8_t> rated[] = {{"1.0.0.6.0.255", -1, C_Unit_V},
                                                              {"1.0.0.6.1.255", -1, C_Unit_A},
                                                              {"1.0.0.6.3.255", -1, C_Unit_A},
                                                              {"1.0.0.6.2.255", -1, C_Unit_Hz}};
    // The passport is added directly, not through TestMeter_AddProfile, so no scaler and unit come
    // from the logical-name rule. That rule would make "1.0.0.6.0.255" W instead of V.
    pMeter.AddProfile("0.0.94.7.1.255", TestMeter_PassportProfile(), C_ReadAllConfigWrites);
    for (const auto& [obis, scaler, unit] : rated)
        pMeter.AddObject(C_Class_Register, obis, 3, T_AxdrWriter().Structure(2).Integer(scaler).Enum(unit).Bytes());
}

void TestMeter_AddDisplay(T_DlmsTestMeter& pMeter, const S_TestDisplay& pDisplay)
{
    // The display's settings are readable by the reader and the configurator and writable by the
    // configurator; Config is stored as the raw bytes given.
    pMeter.AddObject(C_Class_Data, "0.0.21.0.129.255", 2, T_AxdrWriter().BitString(pDisplay.FrozenState).Bytes(),
                     C_ReaderAndConfig);
    pMeter.AddObject(C_Class_Data, "0.0.21.0.130.255", 2, T_AxdrWriter().BitString(pDisplay.FrozenFilter).Bytes(),
                     C_ReaderAndConfig);
    pMeter.AddObject(C_Class_Data, "0.0.96.4.1.255", 2, pDisplay.Config, C_ReaderAndConfig);
    pMeter.AddObject(C_Class_Data, "0.0.96.5.133.255", 2, T_AxdrWriter().Unsigned(pDisplay.ButtonDelay).Bytes(),
                     C_ReaderAndConfig);
    // Without WithLists, the meter has the display settings but none of the list or frame
    // profiles.
    if (!pDisplay.WithLists)
        return;
    for (const char* list : {"0.0.21.0.1.255", "0.0.21.0.2.255"}) {
        T_TestProfile display;
        display.Columns = {{C_Class_Clock, C_Obis_Clock, 2, 0}, {C_Class_Register, "1.0.1.8.0.255", 2, 0}};
        TestMeter_AddProfile(pMeter, list, std::move(display));
        // Attribute 4 of each list is set to 5 after the profile itself is added, with the reader
        // and configurator access.
        pMeter.AddObject(C_Class_Profile, list, 4, T_AxdrWriter().DoubleLongUnsigned(5).Bytes(), C_ReaderAndConfig);
    }
    // The frames the display can show: the measurement profile both lists take their frames from.
    T_TestProfile frames;
    frames.Columns = {{C_Class_Clock, C_Obis_Clock, 2, 0},         {C_Class_Data, "0.0.0.9.1.255", 2, 0},
                      {C_Class_Data, "0.0.0.9.2.255", 2, 0},       {C_Class_Register, "1.0.1.8.0.255", 2, 0},
                      {C_Class_Register, "1.0.2.8.0.255", 2, 0},   {C_Class_Register, "1.0.32.7.0.255", 2, 0},
                      {C_Class_Register, "1.0.31.7.0.255", 2, 0},  {C_Class_Register, "1.0.14.7.0.255", 2, 0}};
    // Its register columns get scalers and units through TestMeter_AddProfile, just as the two
    // lists do.
    TestMeter_AddProfile(pMeter, "1.0.94.7.128.255", std::move(frames));
}

} // namespace Korvel::Test

// ---- the tariff calendar, push, interfaces, limiters and power-quality thresholds ----

namespace Korvel::Test {

namespace {

constexpr uint16_t C_Class_SpecialDays = 11;
constexpr uint16_t C_Class_Calendar = 20;
constexpr uint16_t C_Class_HdlcSetup = 23;
constexpr uint16_t C_Class_PushSetup = 40;
constexpr uint16_t C_Class_Limiter = 71;
const std::string C_Obis_Calendar = "0.0.13.0.0.255";
// The six-byte logical names of the scripts that the day profiles and the limiter's actions point
// to.
const TByteVector C_TariffScript{0, 0, 10, 0, 100, 255};
const TByteVector C_RelayOffScript{0, 0, 10, 0, 106, 255};

// A COSEM date-time at midnight of that day, day of week, deviation and status not given.
TByteVector Midnight(uint16_t pYear, uint8_t pMonth, uint8_t pDay)
{
    return {static_cast<uint8_t>(pYear >> 8), static_cast<uint8_t>(pYear), pMonth, pDay, 0xFF, 0, 0, 0, 0, 0x80, 0,
            0xFF};
}

TByteVector ObisBytes(const std::string& pObis)
{
    TByteVector bytes;
    std::size_t start = 0;
    // Splits at each dot and converts each group with std::stoul, which throws on an empty or
    // non-numeric group such as "1..2". For the last group, find returns npos, so substr runs to
    // the end. The number of groups is not checked, so "1.2" gives two bytes.
    while (start <= pObis.size()) {
        const std::size_t dot = pObis.find('.', start);
        bytes.push_back(static_cast<uint8_t>(std::stoul(pObis.substr(start, dot - start))));
        if (dot == std::string::npos)
            break;
        start = dot + 1;
    }
    return bytes;
}

// One calendar's four attributes: name, one season from the 1st of January, one week of day profile 1
// from Monday to Friday and 2 at the weekend, and the two day profiles.
std::vector<TByteVector> CalendarAttributes(const std::string& pPrefix)
{
    T_AxdrWriter seasons;
    seasons.Array(1).Structure(3).OctetString(TestAscii(pPrefix + "-S1"))
        .OctetString(Midnight(2024, 1, 1)).OctetString(TestAscii(pPrefix + "-W1"));
    T_AxdrWriter weeks;
    // A structure of eight elements: the week name, then seven day profile ids from Monday to
    // Sunday.
    weeks.Array(1).Structure(8).OctetString(TestAscii(pPrefix + "-W1"));
    for (const uint8_t day : {1, 1, 1, 1, 1, 2, 2})
        weeks.Unsigned(day);
    T_AxdrWriter days;
    days.Array(2);
    // Day profile 1 switches at 07:00 to script selector 1 and at 23:00 to selector 2; day profile
    // 2 runs selector 2 from midnight.
    days.Structure(2).Unsigned(1).Array(2);
    days.Structure(3).OctetString({7, 0, 0, 0}).OctetString(C_TariffScript).LongUnsigned(1);
    days.Structure(3).OctetString({23, 0, 0, 0}).OctetString(C_TariffScript).LongUnsigned(2);
    days.Structure(2).Unsigned(2).Array(1);
    days.Structure(3).OctetString({0, 0, 0, 0}).OctetString(C_TariffScript).LongUnsigned(2);
    // The order is name, seasons, weeks, day profiles, which matches the consecutive attribute
    // numbers TestMeter_AddCalendar uses.
    return {T_AxdrWriter().OctetString(TestAscii(pPrefix)).Bytes(), seasons.Bytes(), weeks.Bytes(), days.Bytes()};
}

} // namespace

void TestMeter_AddRegister(T_DlmsTestMeter& pMeter, const S_TestRegister& pRegister)
{
    // The value is stored as the bytes given, with its own access. The scaler and unit (attribute
    // 3) come from the struct, not from the logical-name rule, and have no writers.
    pMeter.AddObject(C_Class_Register, pRegister.Obis, 2, pRegister.Value, {pRegister.ReadBy, pRegister.WriteBy});
    pMeter.AddObject(C_Class_Register, pRegister.Obis, 3,
                     T_AxdrWriter().Structure(2).Integer(pRegister.Scaler).Enum(pRegister.Unit).Bytes(),
                     {pRegister.ReadBy, {}});
}

void TestMeter_AddCalendar(T_DlmsTestMeter& pMeter, const S_TestCalendar& pCalendar)
{
    const S_DlmsAccess readOnly{pCalendar.ReadBy, {}};
    const S_DlmsAccess written{pCalendar.ReadBy, pCalendar.WriteBy};
    const std::vector<TByteVector> active = CalendarAttributes("ACT");
    const std::vector<TByteVector> passive = CalendarAttributes("PAS");
    // The active calendar fills attributes 2 to 5 and is read-only; the passive one fills
    // attributes 6 to 9 and is writable.
    for (uint8_t i = 0; i < 4; ++i) {
        pMeter.AddObject(C_Class_Calendar, C_Obis_Calendar, static_cast<uint8_t>(2 + i), active[i], readOnly);
        pMeter.AddObject(C_Class_Calendar, C_Obis_Calendar, static_cast<uint8_t>(6 + i), passive[i], written);
    }
    // Attribute 10, the passive calendar's activation time, is writable like the passive
    // attributes. Method 1 may be called only by the calendar's writers.
    pMeter.AddObject(C_Class_Calendar, C_Obis_Calendar, 10, T_AxdrWriter().OctetString(Midnight(2025, 3, 1)).Bytes(),
                     written);
    pMeter.AddMethod(C_Class_Calendar, C_Obis_Calendar, 1, {}, pCalendar.WriteBy);
    // The 8th of March of every year is a day of profile 2.
    T_AxdrWriter special;
    special.Array(1).Structure(3).LongUnsigned(1).OctetString({0xFF, 0xFF, 3, 8, 0xFF}).Unsigned(2);
    pMeter.AddObject(C_Class_SpecialDays, "0.0.11.0.0.255", 2, special.Bytes(), written);
}

void TestMeter_AddPushSetups(T_DlmsTestMeter& pMeter, const S_TestPush& pPush)
{
    // Without WithObjects, no push object of any kind is added.
    if (!pPush.WithObjects)
        return;
    const S_DlmsAccess written{pPush.ReadBy, pPush.WriteBy};
    // Channels 0 to 2 each get a reason object and a push setup with group B equal to the channel.
    for (uint8_t ch = 0; ch < 3; ++ch) {
        const std::string c = std::to_string(ch);
        pMeter.AddObject(C_Class_Data, "0." + c + ".96.5.134.255", 2, T_AxdrWriter().Enum(pPush.Reasons[ch]).Bytes(),
                         written);
        const std::string setup = "0." + c + ".25.9.0.255";
        T_AxdrWriter objects;
        objects.Array(1).Structure(4).LongUnsigned(1).OctetString(ObisBytes("0.0.42.0.0.255")).Integer(2)
            .LongUnsigned(0);
        T_AxdrWriter destination;
        destination.Structure(3).Enum(0).OctetString(TestAscii("10.0.0." + c + ":4059")).Enum(0);
        T_AxdrWriter windows;
        windows.Array(1).Structure(2).OctetString(Midnight(2024, 1, 1)).OctetString(Midnight(2034, 1, 1));
        T_AxdrWriter delay;
        delay.Structure(3).LongUnsigned(10).LongUnsigned(2).LongUnsigned(600);
        T_AxdrWriter confirmation;
        confirmation.Structure(2).OctetString(Midnight(2024, 1, 1)).DoubleLongUnsigned(60);
        // values[i] is the content of attribute 2+i. Entry 0 is the default object list for
        // attribute 2, and the entry at 3 gives 30, 31 and 32 for the three channels.
        const TByteVector values[] = {
            objects.Bytes(),
            destination.Bytes(),
            windows.Bytes(),
            T_AxdrWriter().LongUnsigned(static_cast<uint16_t>(30 + ch)).Bytes(),
            T_AxdrWriter().Unsigned(3).Bytes(),
            delay.Bytes(),
            T_AxdrWriter().OctetString(ObisBytes("0.0.25.0.0.255")).Bytes(),
            T_AxdrWriter().Integer(1).Bytes(),
            T_AxdrWriter().Array(0).Bytes(),
            T_AxdrWriter().Enum(0).Bytes(),
            confirmation.Bytes(),
            T_AxdrWriter().OctetString(Midnight(2024, 5, 20)).Bytes(),
        };
        // With ObjectsReadOnly, attribute 2 keeps its readers but loses all writers.
        const S_DlmsAccess objectsAccess{pPush.ReadBy,
                                         pPush.ObjectsReadOnly ? std::vector<uint32_t>{} : pPush.WriteBy};
        // A non-empty Objects replaces the default object list, byte for byte.
        pMeter.AddObject(C_Class_PushSetup, setup, 2, pPush.Objects.empty() ? values[0] : pPush.Objects,
                         objectsAccess);
        // Adds attributes 3 up to the smaller of 13 and LastSetupAttr. For example, a
        // LastSetupAttr of 7 adds attributes 3 to 7, and a value below 3 leaves only attribute 2.
        for (uint8_t i = 1; i < 12 && 2 + i <= pPush.LastSetupAttr; ++i)
            pMeter.AddObject(C_Class_PushSetup, setup, static_cast<uint8_t>(2 + i), values[i], written);
        // Both methods are added whatever LastSetupAttr is, with the push writers as callers.
        pMeter.AddMethod(C_Class_PushSetup, setup, 1, {}, pPush.WriteBy);
        pMeter.AddMethod(C_Class_PushSetup, setup, 2, {}, pPush.WriteBy);
    }
    // The three flag objects are shared by all channels and carry the same bits.
    for (const char* obis : {"0.0.97.98.0.255", "0.0.97.98.10.255", "0.0.97.98.20.255"})
        pMeter.AddObject(C_Class_Data, obis, 2, T_AxdrWriter().BitString(pPush.FlagBits).Bytes(), written);
}

void TestMeter_AddInterfaces(T_DlmsTestMeter& pMeter, const S_TestInterfaces& pInterfaces)
{
    const S_DlmsAccess readOnly{pInterfaces.ReadBy, {}};
    const S_DlmsAccess written{pInterfaces.ReadBy, pInterfaces.WriteBy};
    // One HDLC setup per port, with group B equal to the port number. Attributes 3 and 4 are
    // read-only, the rest writable.
    for (const uint8_t port : pInterfaces.Ports) {
        const std::string obis = "0." + std::to_string(port) + ".22.0.0.255";
        pMeter.AddObject(C_Class_HdlcSetup, obis, 2, T_AxdrWriter().Enum(5).Bytes(), written);
        pMeter.AddObject(C_Class_HdlcSetup, obis, 3, T_AxdrWriter().Unsigned(1).Bytes(), readOnly);
        pMeter.AddObject(C_Class_HdlcSetup, obis, 4, T_AxdrWriter().Unsigned(1).Bytes(), readOnly);
        pMeter.AddObject(C_Class_HdlcSetup, obis, 5, T_AxdrWriter().LongUnsigned(128).Bytes(), written);
        pMeter.AddObject(C_Class_HdlcSetup, obis, 6, T_AxdrWriter().LongUnsigned(128).Bytes(), written);
        pMeter.AddObject(C_Class_HdlcSetup, obis, 7, T_AxdrWriter().LongUnsigned(25).Bytes(), written);
        pMeter.AddObject(C_Class_HdlcSetup, obis, 8, T_AxdrWriter().LongUnsigned(120).Bytes(), written);
        // Attribute 9 rises with the port: port 1 gives 17.
        pMeter.AddObject(C_Class_HdlcSetup, obis, 9,
                         T_AxdrWriter().LongUnsigned(static_cast<uint16_t>(16 + port)).Bytes(), written);
    }
    // The port profile object exists only with HasPortProfiles.
    if (pInterfaces.HasPortProfiles)
        pMeter.AddObject(C_Class_Data, "0.0.135.210.0.255", 2,
                         T_AxdrWriter().Unsigned(pInterfaces.PortProfiles).Bytes(), written);
    pMeter.AddObject(C_Class_Data, "0.0.96.4.128.255", 2, T_AxdrWriter().BitString(pInterfaces.MasterModeBits).Bytes(),
                     written);
    pMeter.AddObject(C_Class_Data, "0.0.96.1.200.255", 2, T_AxdrWriter().Unsigned(pInterfaces.RFPower).Bytes(),
                     written);
}

void TestMeter_AddLimiter(T_DlmsTestMeter& pMeter, const S_TestLimiter& pLimiter)
{
    const S_DlmsAccess written{pLimiter.ReadBy, pLimiter.WriteBy};
    T_AxdrWriter monitored;
    // The monitored value is a structure of class 3, the monitored logical name as bytes and
    // attribute 2. It names the register added at the end of this function.
    monitored.Structure(3).LongUnsigned(C_Class_Register).OctetString(ObisBytes(pLimiter.Monitored)).Integer(2);
    pMeter.AddObject(C_Class_Limiter, pLimiter.Obis, 2, monitored.Bytes(), written);
    pMeter.AddObject(C_Class_Limiter, pLimiter.Obis, 3, pLimiter.Threshold, written);
    // The duration's attribute number comes from the settings, so a test can place it where it
    // needs it.
    pMeter.AddObject(C_Class_Limiter, pLimiter.Obis, pLimiter.DurationAttr,
                     T_AxdrWriter().DoubleLongUnsigned(pLimiter.Duration).Bytes(), written);
    T_AxdrWriter actions;
    actions.Structure(2);
    // Both actions run the relay-off script, with the selectors for going over and for going
    // under.
    actions.Structure(2).OctetString(C_RelayOffScript).LongUnsigned(pLimiter.SelectorOver);
    actions.Structure(2).OctetString(C_RelayOffScript).LongUnsigned(pLimiter.SelectorUnder);
    pMeter.AddObject(C_Class_Limiter, pLimiter.Obis, 11, actions.Bytes(), written);
    S_TestRegister value;
    value.Obis = pLimiter.Monitored;
    // The monitored register holds its value as a signed double-long and has no writers; its unit
    // stays as S_TestRegister sets it by default.
    value.Value = T_AxdrWriter().DoubleLong(pLimiter.MonitoredValue).Bytes();
    value.Scaler = pLimiter.MonitoredScaler;
    value.ReadBy = pLimiter.ReadBy;
    value.WriteBy = {};
    TestMeter_AddRegister(pMeter, value);
}

void TestMeter_AddQualityThresholds(T_DlmsTestMeter& pMeter)
{
    struct S_Row {
        const char* Obis;
        uint16_t Value;
        int8_t Scaler;
        uint8_t Unit;
    };
    constexpr uint8_t C_Volt = 35;
    constexpr uint8_t C_Second = 7;
    constexpr uint8_t C_Hertz = 44;
    // The raw values are read with their scalers: 2070 with -1 is 207.0 V, and 4980 with -2 is
    // 49.80 Hz. Three of the names end in group F 1 instead of 255.
    const S_Row rows[] = {
        {"1.0.12.31.0.255", 2070, -1, C_Volt}, {"1.0.12.35.0.255", 2530, -1, C_Volt},
        {"1.0.12.44.0.1", 60, 0, C_Second},    {"1.0.14.31.0.1", 4980, -2, C_Hertz},
        {"1.0.14.35.0.1", 5020, -2, C_Hertz},  {"1.0.14.44.0.1", 10, 0, C_Second},
    };
    for (const S_Row& row : rows) {
        S_TestRegister reg;
        reg.Obis = row.Obis;
        // Each threshold goes through the S_TestRegister overload, so its scaler and unit are
        // taken from the row and not from the logical-name rule.
        reg.Value = T_AxdrWriter().LongUnsigned(row.Value).Bytes();
        reg.Scaler = row.Scaler;
        reg.Unit = row.Unit;
        TestMeter_AddRegister(pMeter, reg);
    }
}

void TestMeter_AddConfiguration(T_DlmsTestMeter& pMeter)
{
    // These calls rely on default settings arguments, so the configured meter uses the default
    // relay, limiter, interface and Ethernet settings.
    TestMeter_AddDisconnectControl(pMeter);
    TestMeter_AddLimiter(pMeter);
    TestMeter_AddQualityThresholds(pMeter);
    T_TestProfile measure;
    // The columns use the class numbers 8 and 3 as literals. The register columns get their
    // scalers and units from TestMeter_AddProfile.
    measure.Columns = {{8, "0.0.1.0.0.255", 2, 0},  {3, "1.0.1.29.0.255", 2, 0}, {3, "1.0.2.29.0.255", 2, 0},
                       {3, "1.0.3.29.0.255", 2, 0}, {3, "1.0.4.29.0.255", 2, 0}, {3, "1.0.32.7.0.255", 2, 0},
                       {3, "1.0.1.7.0.255", 2, 0}};
    TestMeter_AddProfile(pMeter, "1.0.94.7.4.255", measure);
    // A load profile of three rows at the default period, stamped from the given start.
    TestMeter_AddProfile(pMeter, "1.0.99.1.0.255", TestMeter_LoadProfile(3, TestDateTime(2024, 5, 20, 0, 0)));
    // Readable by anyone and writable only by the configurator.
    pMeter.AddObject(1, "1.0.0.8.4.255", 2, T_AxdrWriter().LongUnsigned(1800).Bytes(),
                     {{C_DlmsAnyone}, {C_TestClient_Configurator}});
    TestMeter_AddInterfaces(pMeter);
    TestMeter_AddEthernet(pMeter);
}

} // namespace Korvel::Test
