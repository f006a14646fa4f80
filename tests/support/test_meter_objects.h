#pragma once

// The COSEM objects of a typical meter of the maker, for the DLMS test meter: its identification, the
// clock (class 8) with the shift-time method, the status word with the phase sequence, and the disconnect
// control object (class 70) with its two switching methods. One call installs a group; a test changes single
// objects afterwards with AddObject. The values are written with the test meter's own A-XDR writer.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "test_axdr.h"
#include "test_dlms_meter.h"

namespace Korvel::Test {

// The client addresses of the four meter roles.
constexpr uint32_t C_TestClient_Public = 16;
constexpr uint32_t C_TestClient_Reader = 32;
constexpr uint32_t C_TestClient_Configurator = 48;
constexpr uint32_t C_TestClient_Initiative = 64;

TByteVector TestAscii(const std::string& pText);

// One attribute 2 of the identification, as the start information reads them.
struct S_TestObject {
    std::string Obis;
    uint16_t ClassId = 1;
    TByteVector Value;
};

// The identification of a one-phase meter of the maker: a logical device name with the series mark, so the
// built-in model is found, and SPODES 3.1.
struct S_TestIdentity {
    std::string Serial = "0044123456";
    std::string DeviceType = "101-1.2";
    std::string FWVersion = "2.4.7";
    std::string SpodesVersion = "3.1";
    TByteVector LDN = TestAscii("ZRCOVRA1010044123456");
    // 2024-05-20, Monday, 12:30:15, deviation -180 minutes, status 0.
    TByteVector Time{0x07, 0xE8, 0x05, 0x14, 0x01, 0x0C, 0x1E, 0x0F, 0x00, 0xFF, 0x4C, 0x00};
    std::string Manufacturer = "Korvel";
};

// In the order the start information reads them: serial, device type, firmware, SPODES version, logical
// device name, clock time, manufacturer.
std::vector<S_TestObject> TestMeter_IdentityObjects(const S_TestIdentity& pIdentity);
void TestMeter_AddIdentity(T_DlmsTestMeter& pMeter, const S_TestIdentity& pIdentity = {});

// The clock, attributes 2 to 9. The time is read by every client; the rest by the reader, the configurator
// and the initiative client; attributes 2 to 8 are written and the time shifted by the configurator.
struct S_TestClock {
    TByteVector Time = S_TestIdentity().Time;
    int16_t TimeZone = 180;
    uint8_t Status = 0x81;
    // 2024-03-31 02:00 and 2024-10-27 03:00, any day of week, no deviation, status not given.
    TByteVector DstBegin{0x07, 0xE8, 0x03, 0x1F, 0xFF, 0x02, 0x00, 0x00, 0x00, 0x80, 0x00, 0xFF};
    TByteVector DstEnd{0x07, 0xE8, 0x0A, 0x1B, 0xFF, 0x03, 0x00, 0x00, 0x00, 0x80, 0x00, 0xFF};
    int8_t DstDeviation = 60;
    bool DstEnabled = false;
    // The internal crystal.
    uint8_t ClockBase = 1;
    std::vector<uint32_t> ReadBy{C_TestClient_Reader, C_TestClient_Configurator, C_TestClient_Initiative};
    std::vector<uint32_t> WriteBy{C_TestClient_Configurator};
};
void TestMeter_AddClock(T_DlmsTestMeter& pMeter, const S_TestClock& pClock = {});

// The status word 0.0.96.5.0.255: a bit string of 32 bits whose bit 0 is the last one sent, with pSetBits set;
// the phase-sequence object 0.0.96.5.132.255 when given.
void TestMeter_AddStatus(T_DlmsTestMeter& pMeter, const std::vector<unsigned>& pSetBits,
                         std::optional<uint8_t> pPhaseSequence = std::nullopt);

// The disconnect control object 0.0.96.3.10.255: output state, control state and mode, read by every client
// but the public one; the mode written by the configurator. Method 1 disconnects (output off, state 0),
// method 2 reconnects (output on, state 1); both callable by the reader and the configurator.
struct S_TestRelay {
    bool Output = true;
    uint8_t State = 1;
    uint8_t Mode = 4;
    std::vector<uint32_t> ReadBy{C_TestClient_Reader, C_TestClient_Configurator};
    std::vector<uint32_t> ModeWriteBy{C_TestClient_Configurator};
};
void TestMeter_AddDisconnectControl(T_DlmsTestMeter& pMeter, const S_TestRelay& pRelay = {});

// ---- communication module, security, Ethernet, data collector ----

// A communication module behind the meter, reached as client 80 + Number with HLS AES-128 under Key: its
// identification, auto-connect, TCP/UDP and IPv4 channels 0 to Channels - 1, GPRS and extended GSM settings and
// diagnostics of both SIM cards (group B the SIM index), push channels, its HDLC port and the restart script
// (0.0.10.254.255.255, method 1). Only the module's client reads, writes and calls them.
struct S_TestModule {
    unsigned Number = 0;
    TByteVector Key = TestAscii("ModuleKey_Zr2024");
    std::string Serial = "CM-0017";
    std::string Model = "ZR-GSM4";
    std::string FWVersion = "1.0.9";
    std::string Manufacturer = "Korvel";
    std::string ProtocolVersion = "2";
    unsigned Channels = 1;
    // Per SIM card.
    std::string APN[2] = {"internet.sim1", "internet.sim2"};
    uint16_t PIN[2] = {1111, 2222};
    std::string Operator[2] = {"MTS", "Beeline"};
    std::string IMEI[2] = {"356938035643809", "356938035643817"};
    // Where every push channel sends to.
    std::string PushDestination = "10.0.0.2:4059";
};
uint32_t TestModule_Client(const S_TestModule& pModule);
void TestMeter_AddModule(T_DlmsTestMeter& pMeter, const S_TestModule& pModule = {});

// The security objects: the secrets of the reader's (0.0.40.0.2.255) and the configurator's (0.0.40.0.3.255)
// associations, attribute 7 written and method 2 (change_HLS_secret) called by the configurator; the security
// setup 0.0.43.0.e.255 (policy, suite, client and server system titles) and the invocation counter
// 0.0.43.1.e.255 of the instance e, read by the configurator: 2 on the maker's meters from SPODES 3 on, 0 on a
// server of another make.
struct S_TestSecurity {
    TByteVector ReaderSecret;
    TByteVector ConfiguratorSecret;
    uint8_t Policy = 0;
    uint8_t Suite = 0;
    TByteVector ClientTitle{0x4B, 0x52, 0x56, 0x30, 0x4C, 0x30, 0x30, 0x31};
    TByteVector ServerTitle{'Z', 'R', 'C', 0x00, 0x00, 0x00, 0x00, 0x2A};
    uint32_t InvocationCounter = 7;
    uint8_t Instance = 2;
};
void TestMeter_AddSecurity(T_DlmsTestMeter& pMeter, const S_TestSecurity& pSecurity);

// One channel of an Ethernet server description, as the meter holds it.
struct S_TestServerChannel {
    std::string Name;
    uint8_t Protocol = 0;
    std::string Address;
    uint16_t Port = 0;
    uint8_t Transport = 1;
    uint16_t ShiftTime = 1200;
    std::string Schedule;
    std::string Message;
};
TByteVector TestServerDescription(const S_TestServerChannel& pRegular, const S_TestServerChannel& pReserve);

// The Ethernet adapter: operating mode 0.0.2.128.0.255, TCP-UDP setup 0.3.25.0.0.255 (class 41) referring to
// IpReference, IPv4 setup 0.3.25.1.0.255 (class 42), MAC address 0.3.25.2.0.255 (class 43) and the server
// descriptions 0.0.2.1.128.255, 0.0.2.1.129.255, 0.0.2.1.255.255, 0.0.2.1.254.255; read by the reader and the
// configurator, written by the configurator.
struct S_TestEthernet {
    uint8_t Mode = 1;
    uint16_t Port = 4059;
    std::string IpReference = "0.3.25.1.0.255";
    uint32_t Address = 0xC0A80A05;
    uint32_t Mask = 0xFFFFFF00;
    std::string Mac = "0012A4C5F6E7";
    bool WithBaseServer = true;
};
void TestMeter_AddEthernet(T_DlmsTestMeter& pMeter, const S_TestEthernet& pEthernet = {});

// The data collector's meter list 0.0.94.7.128.255: the A-XDR value as given, read by the configurator.
void TestMeter_AddCollectorList(T_DlmsTestMeter& pMeter, TByteVector pList);

} // namespace Korvel::Test

// ---- current readings, profiles and journals, passport, display ----
namespace Korvel::Test {

// A date and time as the meter sends it: 12 bytes, day of week not given, deviation -180 minutes, status 0.
TByteVector TestDateTime(uint16_t pYear, uint8_t pMonth, uint8_t pDay, uint8_t pHour, uint8_t pMinute,
                         uint8_t pSecond = 0);
// pMinutes after pStart (a TestDateTime).
TByteVector TestDateTimeAfter(const TByteVector& pStart, uint64_t pMinutes);

// The registers of the test meter hold numbers made from their logical name, so a test knows each one:
// raw value C × 1000 + D × 10 + E, and a scaler and unit by the quantity (energies -3 Wh, voltages -1 V,
// currents -3 A, frequencies -2 Hz, everything else -1 W).
uint32_t TestMeter_RegisterRaw(const std::string& pObis);
int8_t TestMeter_RegisterScaler(const std::string& pObis);
uint8_t TestMeter_RegisterUnit(const std::string& pObis);
// A register (class 3): value (double-long-unsigned) and scaler with unit, read by every client.
void TestMeter_AddRegister(T_DlmsTestMeter& pMeter, const std::string& pObis);

// The current readings of a one-phase meter with four tariffs: energies of tariffs 0 to 4, the phase
// quantities of phase 1, the network and the other registers, the other data (the calendar's activation
// date as a raw date-time octet-string, the sensor states as unsigned) and the counters (a count and a
// date-time).
void TestMeter_AddCurrentReadings(T_DlmsTestMeter& pMeter);

// A profile with the scalers of its register columns (class 3 and 4), read by every client, its capture
// list written and its buffer reset by the configurator.
void TestMeter_AddProfile(T_DlmsTestMeter& pMeter, const std::string& pObis, T_TestProfile pProfile);
// A load profile: the clock and the energies 1.0.1.29.0.255 to 1.0.4.29.0.255 of each interval, pRows rows
// pPeriodMinutes apart from pStart; the energies of row r are r, 2r, 3r and 4r + 1 (double-long-unsigned).
T_TestProfile TestMeter_LoadProfile(std::size_t pRows, const TByteVector& pStart, unsigned pPeriodMinutes = 30);
// An event journal: the clock and the event code of pCodeObject (class 1, unsigned), one row per code an
// hour apart from pStart.
T_TestProfile TestMeter_EventJournal(const std::string& pCodeObject, const std::vector<uint8_t>& pCodes,
                                     const TByteVector& pStart);
// The passport profile 0.0.94.7.1.255: serial 44123456, type "101-1.2", year 2024, SPODES "3.1", firmware
// "2.4.7", nominal voltage 2300 (-1 V), base current 50 (-1 A), maximum current 800 (-1 A), frequency 500
// (-2 Hz), active constant 10000, and a column no passport field is bound to (0.0.96.1.7.255).
T_TestProfile TestMeter_PassportProfile();
void TestMeter_AddPassport(T_DlmsTestMeter& pMeter);

// The display: the frozen-symbol state and filter (bit strings, "1" the first bit sent), the display
// configuration (an A-XDR value: an unsigned of flags or a bit string), the button delay (unsigned) and the
// two display lists 0.0.21.0.1.255 and 0.0.21.0.2.255 with a capture period of 5 s (double-long-unsigned),
// each holding the clock and 1.0.1.8.0.255; read by the reader and the configurator, written by the
// configurator. The frames the lists may hold are the capture objects of the measurement profile
// 1.0.94.7.128.255: the clock, the time and date objects 0.0.0.9.1.255 and 0.0.0.9.2.255, the active energy
// import and export, the voltage and current of phase 1 and the frequency.
struct S_TestDisplay {
    std::string FrozenState = "00000011";
    std::string FrozenFilter = "00001111";
    TByteVector Config = T_AxdrWriter().Unsigned(0x05).Bytes();
    uint8_t ButtonDelay = 3;
    // Without them the meter has neither list nor the frames' measurement profile and answers object-undefined
    // for them, as a meter does whose model's reference lists them.
    bool WithLists = true;
};
void TestMeter_AddDisplay(T_DlmsTestMeter& pMeter, const S_TestDisplay& pDisplay = {});

} // namespace Korvel::Test

// ---- the tariff calendar, push, interfaces, limiters and power-quality thresholds ----

namespace Korvel::Test {

// A register (class 3): its value (attribute 2, as A-XDR) and its scaler and unit (attribute 3).
struct S_TestRegister {
    std::string Obis;
    TByteVector Value;
    int8_t Scaler = 0;
    uint8_t Unit = 27; // W
    std::vector<uint32_t> ReadBy{C_TestClient_Reader, C_TestClient_Configurator};
    std::vector<uint32_t> WriteBy{C_TestClient_Configurator};
};
void TestMeter_AddRegister(T_DlmsTestMeter& pMeter, const S_TestRegister& pRegister);

// The activity calendar 0.0.13.0.0.255 (class 20, attributes 2 to 10; method 1 activates the passive one) and
// the special days table 0.0.11.0.0.255 (class 11, attribute 2). Both calendars hold one season, one week and
// two day profiles (named "ACT..." and "PAS..."); the passive attributes 6 to 10, the special days and the
// activation are the writer's.
struct S_TestCalendar {
    std::vector<uint32_t> ReadBy{C_TestClient_Reader, C_TestClient_Configurator};
    std::vector<uint32_t> WriteBy{C_TestClient_Configurator};
};
void TestMeter_AddCalendar(T_DlmsTestMeter& pMeter, const S_TestCalendar& pCalendar = {});

// The three push channels of SPODES 4: the reason 0.c.96.5.134.255 (class 1, an enum) and the push setup
// 0.c.25.9.0.255 (class 40, attributes 2 to 13; method 1 pushes, method 2 resets) of channel c, and the push
// state, filter and flags 0.0.97.98.{0,10,20}.255 (class 1, bit strings of 32 bits, the first bit sent is
// flag 0). Channel c's random start is 30 + c.
struct S_TestPush {
    std::array<uint8_t, 3> Reasons{1, 2, 0};
    std::string FlagBits = "10100000000000000000000000000001";
    // Every setup's object list (attribute 2, A-XDR); empty: the clock's time, a definition of four elements.
    TByteVector Objects;
    // Nobody may write the object lists.
    bool ObjectsReadOnly = false;
    // Without them the meter has none of the push objects and answers object-undefined for each, as a meter of
    // another make does whose model's reference lists them.
    bool WithObjects = true;
    // The last attribute of each setup the meter has: one of the first version of the class ends at 7 and
    // answers object-undefined for 8 to 13.
    uint8_t LastSetupAttr = 13;
    std::vector<uint32_t> ReadBy{C_TestClient_Reader, C_TestClient_Configurator};
    std::vector<uint32_t> WriteBy{C_TestClient_Configurator};
};
void TestMeter_AddPushSetups(T_DlmsTestMeter& pMeter, const S_TestPush& pPush = {});

// The IEC HDLC setups 0.p.22.0.0.255 (class 23, attributes 2 to 9) of the ports given: 9600 Bd (enum 5),
// windows 1, information fields 128, inter-octet time-out 25 ms, inactivity 120 s, device address 16 + p;
// all but the windows written by the configurator. The port profiles 0.0.135.210.0.255 (unsigned), the master
// mode 0.0.96.4.128.255 (bit string) and the radio power 0.0.96.1.200.255 (unsigned), class 1 attribute 2.
struct S_TestInterfaces {
    std::vector<uint8_t> Ports{0, 1, 2, 3};
    // Without it the meter does not know the port-profile object.
    bool HasPortProfiles = true;
    uint8_t PortProfiles = 0x05;
    std::string MasterModeBits = "001";
    uint8_t RFPower = 7;
    std::vector<uint32_t> ReadBy{C_TestClient_Reader, C_TestClient_Configurator};
    std::vector<uint32_t> WriteBy{C_TestClient_Configurator};
};
void TestMeter_AddInterfaces(T_DlmsTestMeter& pMeter, const S_TestInterfaces& pInterfaces = {});

// A limiter (class 71): the monitored value (attribute 2: class 3, Monitored, attribute 2) with its register,
// the threshold (attribute 3, as A-XDR), the duration (DurationAttr, double-long-unsigned) and the actions
// (attribute 11: script 0.0.10.0.106.255 with the selectors over and under the threshold).
struct S_TestLimiter {
    std::string Obis = "0.0.17.0.0.255";
    std::string Monitored = "1.0.1.7.0.255";
    int32_t MonitoredValue = 1234;
    int8_t MonitoredScaler = 1;
    TByteVector Threshold = T_AxdrWriter().DoubleLongUnsigned(500).Bytes();
    uint8_t DurationAttr = 6;
    uint32_t Duration = 60;
    uint16_t SelectorOver = 1;
    uint16_t SelectorUnder = 0;
    std::vector<uint32_t> ReadBy{C_TestClient_Reader, C_TestClient_Configurator};
    std::vector<uint32_t> WriteBy{C_TestClient_Configurator};
};
void TestMeter_AddLimiter(T_DlmsTestMeter& pMeter, const S_TestLimiter& pLimiter = {});

// The voltage thresholds (lower 1.0.12.31.0.255, upper 1.0.12.35.0.255, time 1.0.12.44.0.1: long-unsigned
// 2070, 2530 and 60, scalers -1, -1, 0) and the frequency thresholds of the first set (1.0.14.31.0.1,
// 1.0.14.35.0.1, 1.0.14.44.0.1: 4980, 5020 (scaler -2) and 10).
void TestMeter_AddQualityThresholds(T_DlmsTestMeter& pMeter);

// What the configuration pages read: the disconnect control, one limiter, the quality thresholds, the load
// profile 1.0.99.1.0.255 (three rows from 2024-05-20, every 30 minutes) with its measurement profile
// 1.0.94.7.4.255 and capture period 1.0.0.8.4.255 (written by the configurator), the HDLC setups and the
// Ethernet adapter, each as its own call installs it.
void TestMeter_AddConfiguration(T_DlmsTestMeter& pMeter);

} // namespace Korvel::Test
