#include "test_meter_objects.h"

namespace Korvel::Test {

namespace {

const std::string C_Obis_Clock = "0.0.1.0.0.255";
const std::string C_Obis_Relay = "0.0.96.3.10.255";
constexpr uint16_t C_Class_Data = 1;
constexpr uint16_t C_Class_Clock = 8;
constexpr uint16_t C_Class_DisconnectControl = 70;

} // namespace

TByteVector TestAscii(const std::string& pText)
{
    return TByteVector(pText.begin(), pText.end());
}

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
    for (const S_TestObject& object : TestMeter_IdentityObjects(pIdentity))
        pMeter.AddObject(object.ClassId, object.Obis, 2, object.Value);
}

void TestMeter_AddClock(T_DlmsTestMeter& pMeter, const S_TestClock& pClock)
{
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
    pMeter.AddMethod(C_Class_Clock, C_Obis_Clock, 6, {}, pClock.WriteBy);
}

void TestMeter_AddStatus(T_DlmsTestMeter& pMeter, const std::vector<unsigned>& pSetBits,
                         std::optional<uint8_t> pPhaseSequence)
{
    std::string bits(32, '0');
    for (unsigned bit : pSetBits)
        bits.at(bits.size() - 1 - bit) = '1';
    pMeter.AddObject(C_Class_Data, "0.0.96.5.0.255", 2, T_AxdrWriter().BitString(bits).Bytes());
    if (pPhaseSequence)
        pMeter.AddObject(C_Class_Data, "0.0.96.5.132.255", 2, T_AxdrWriter().Unsigned(*pPhaseSequence).Bytes());
}

void TestMeter_AddDisconnectControl(T_DlmsTestMeter& pMeter, const S_TestRelay& pRelay)
{
    pMeter.AddObject(C_Class_DisconnectControl, C_Obis_Relay, 2, T_AxdrWriter().Boolean(pRelay.Output).Bytes(),
                     {pRelay.ReadBy, {}});
    pMeter.AddObject(C_Class_DisconnectControl, C_Obis_Relay, 3, T_AxdrWriter().Enum(pRelay.State).Bytes(),
                     {pRelay.ReadBy, {}});
    pMeter.AddObject(C_Class_DisconnectControl, C_Obis_Relay, 4, T_AxdrWriter().Enum(pRelay.Mode).Bytes(),
                     {pRelay.ReadBy, pRelay.ModeWriteBy});
    const std::vector<uint32_t> callers{C_TestClient_Reader, C_TestClient_Configurator};
    pMeter.AddMethod(C_Class_DisconnectControl, C_Obis_Relay, 1, {}, callers,
                     {{2, T_AxdrWriter().Boolean(false).Bytes()}, {3, T_AxdrWriter().Enum(0).Bytes()}});
    pMeter.AddMethod(C_Class_DisconnectControl, C_Obis_Relay, 2, {}, callers,
                     {{2, T_AxdrWriter().Boolean(true).Bytes()}, {3, T_AxdrWriter().Enum(1).Bytes()}});
}

} // namespace Korvel::Test
