// libFuzzer entry point for a whole meter session: the input is what the meter sends, handed to the real
// HDLC layer and the SPODES client from a line in memory that reports a time-out at once when the bytes run
// out. The session opens the association with the start information, reads a profile in blocks, reads a
// list, writes a value in blocks and releases. The first input byte chooses the authentication (LLS, HLS-2,
// HLS-GMAC) and whether the start information is read; the rest is the meter's bytes. The HLS GMAC invocation
// counters live in a temporary folder. No assertions: the sanitizers do the checking.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "../std_system/log_test_support.h"
#include "../support/memory_transport.h"
#include "protocol/zr_metpr_spodes.h"
#include "protocol/zr_metprwrapper.h"
#include "reference/zr_supportsys.h"
#include "zr_log.h"

using namespace Korvel::Elmeter;
using namespace Korvel::System;

namespace {

// The reference folder, where the invocation counters are kept: one per process, removed at its end.
const Korvel::System::Test::TTempFolder& Folder()
{
    static const Korvel::System::Test::TTempFolder folder;
    return folder;
}

void SetAuthentication(T_ConnectParams& pParams, uint8_t pChoice)
{
    switch (pChoice % 3) {
    case 0:
        pParams.DLMS_ClientType = C_DLMSCln_Reader;
        pParams.AutPassword = L"Пароль-7qX";
        break;
    case 1:
        pParams.DLMS_ClientType = C_DLMSCln_Configurator;
        pParams.SecMech = C_SecMech_AES128;
        pParams.AutPassword = L"HlsAesKey_Zr2024";
        break;
    default:
        pParams.DLMS_ClientType = C_DLMSCln_Initiative;
        pParams.SecMech = C_SecMech_GMAC;
        pParams.AutPassword = L"D0 D1 D2 D3 D4 D5 D6 D7 D8 D9 DA DB DC DD DE DF";
        pParams.AutPassowrd_IsHex = true;
        pParams.GMAC_Key = L"000102030405060708090A0B0C0D0E0F";
        pParams.GMAC_Key_IsHex = true;
        pParams.DLMS_CallingAPTitle = L"4B5256304C303031";
        pParams.DLMS_CallingAPTitleIsHex = true;
        break;
    }
}

TLog::S_InitParams MemoryLogParams()
{
    TLog::S_InitParams params;
    params.Format = TLog::C_FRM_MEMORY;
    params.ConsoleMode = TLog::C_CM_Disabled;
    params.StartWriterThread = false;
    return params;
}

// What runs after the open; each step fails on its own once the meter's bytes are gone.
void RunRequests(T_MetPr_Spodes& pSpodes)
{
    TError err;
    T_DLMS_DataResult profile;
    pSpodes.GetRequest(err, TObis(L"1.0.99.1.0.255"), C_ICID_ProfileGeneric, 2, profile);
    profile.GetFrStr();

    std::vector<T_DLMS_DataResult> results;
    pSpodes.GetRequestWithList(err,
                               {T_DLMS_AttrMetDescriptorWS(TObis(L"0.0.96.5.0.255"), C_ICID_Data, 2),
                                T_DLMS_AttrMetDescriptorWS(TObis(L"1.0.99.1.0.255"), C_ICID_ProfileGeneric, 2)},
                               results);
    for (const T_DLMS_DataResult& result : results)
        result.GetFrStr();

    TXDR_Variant value;
    value.SetTag_OctetString()->Value.Put_Buffer(TByteVector(300, 0x5A), false);
    pSpodes.SetRequest(err, TObis(L"0.0.96.1.10.255"), C_ICID_Data, 2, value);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, std::size_t pSize)
{
    if (pSize == 0)
        return 0;
    Korvel::Test::S_MemoryLine line;
    line.Input.assign(pData + 1, pData + pSize);

    TLog log;
    TError err;
    log.Init(err, MemoryLogParams());
    TSupportSys informer;
    TSupportSys::T_InitParams reference;
    reference.PathToLocalDB = Folder().W() + L"/";
    reference.MainLog = &log;
    informer.Init(err, reference);

    T_ConnectParams params;
    params.ConnectType = C_ConnectType_TCP;
    params.IPAddr = "127.0.0.1";
    params.IPPort = 4059;
    params.MeterAddress = L"17";
    params.DLMS_HiAddress = 1;
    params.TimeOutRead = 2000;
    params.TimeOutConnect = 2000;
    SetAuthentication(params, pData[0]);

    T_MetPrWrapper wrapper;
    wrapper.Init(err, {&log, nullptr, &informer});
    wrapper.SetTransportFactory(Korvel::Test::MemoryLineFactory(line));
    const bool loadStartInfo = (pData[0] & 0x04) == 0;
    if (wrapper.SetConnectParams(err, &params) && wrapper.OpenConnect(err, loadStartInfo, false))
        RunRequests(static_cast<T_MetPr_Spodes&>(*wrapper.GetCur()));
    TError closeErr;
    wrapper.CloseConnect(closeErr, true);
    err.GetFrStr();
    return 0;
}
