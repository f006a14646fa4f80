// libFuzzer entry point for the value decoders, each reading a Get result as the meter sends it: the first
// byte picks the value class (calendars, push settings, HDLC setup, limiter, relay, network and GSM values,
// the simple values), the second the attribute the result belongs to (an object's value routes each
// attribute to its own decoder), the rest is the result's A-XDR data. A value that reads must show its text.
// No assertions: the sanitizers do the checking.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "values/zr_metervalue_misc.h"
#include "values/zr_metervalue_net.h"
#include "values/zr_metervalue_profile.h"
#include "values/zr_metervalue_push.h"
#include "values/zr_metervalue_simple.h"

using namespace Korvel::Elmeter;
using namespace Korvel::System;

namespace {

using T_Maker = std::unique_ptr<T_MeterValueBase> (*)();

template <class TValue>
std::unique_ptr<T_MeterValueBase> Make()
{
    return std::make_unique<TValue>();
}

const T_Maker C_Makers[] = {
    Make<T_MeterValue_WareVersion>,      Make<T_MeterValue_ImageTrInfo>,     Make<T_MeterValue_ExecScript>,
    Make<T_MeterValue_ExecTime>,         Make<T_MeterValue_ActionSchedule>,  Make<T_MeterValue_QualitySet>,
    Make<T_MeterValue_AUSPD_MeterList>,  Make<T_MeterValue_SecretUInt>,      Make<T_MeterValue_SecretString>,
    Make<T_MeterValue_IP4AsUInt>,        Make<T_MeterValue_IP6AsOS>,         Make<T_MeterValue_IP6AddrArray>,
    Make<T_MeterValue_AddressList>,      Make<T_MeterValue_CallingWin>,      Make<T_MeterValue_MulticastIP>,
    Make<T_MeterValue_NDP_Setup>,        Make<T_MeterValue_EthernetServer>,  Make<T_MeterValue_TCPUDPSSetup>,
    Make<T_MeterValue_IP4Settings>,      Make<T_MeterValue_IP6Settings>,     Make<T_MeterValue_GPRSSettings>,
    Make<T_MeterValue_ExtGSMSettings>,   Make<T_MeterValue_GSM_CellInfo>,    Make<T_MeterValue_GSM_AdjacentCells>,
    Make<T_MeterValue_GSMDiagnostic>,    Make<T_MeterValue_ExtGSMDiagnostic>, Make<T_MeterValue_ProfileColumns>,
    Make<T_MeterValue_CaptObject>,       Make<T_MeterValue_Calendar>,        Make<T_MeterValue_SpecialDays>,
    Make<T_MeterValue_PushSettings>,     Make<T_MeterValue_PushFlags>,       Make<T_MeterValue_Status>,
    Make<T_MeterValue_HDLCSetup>,        Make<T_MeterValue_Limiter>,         Make<T_MeterValue_Relay>,
    Make<T_MeterValue_DateTime>,         Make<T_MeterValue_SInt>,            Make<T_MeterValue_UInt>,
    Make<T_MeterValue_Bool>,             Make<T_MeterValue_String>,          Make<T_MeterValue_NULL>,
    Make<T_MeterValue_Obis>,             Make<T_MeterValue_OctetString>,     Make<T_MeterValue_BitString>,
    Make<T_MeterValue_Scaled>,           Make<T_MeterValue_XDR>,
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, std::size_t pSize)
{
    if (pSize < 2)
        return 0;
    const std::unique_ptr<T_MeterValueBase> value = C_Makers[pData[0] % (sizeof(C_Makers) / sizeof(C_Makers[0]))]();
    const int attribute = pData[1];
    TSmartBuffer data(TByteVector(pData + 2, pData + pSize));
    T_DLMS_DataResult result;
    TError err;
    if (!result.Data.Parse(err, data))
        return 0;
    if (value->ParseFromResult(err, result, attribute))
        value->GetFrStr_Value(true);
    return 0;
}
