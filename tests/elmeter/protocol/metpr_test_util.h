#pragma once

// What the meter protocol tests share: the DLMS test meter on a real line (a pty pair or a TCP connection
// on 127.0.0.1), the program side as the engine builds it (reference data in a folder of its own, the
// protocol wrapper, a log in a file), and the meter's identification objects.

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "../transport/trpr_test_util.h"
#include "pty_pair.h"
#include "tcp_peer.h"
#include "test_axdr.h"
#include "test_dlms_meter.h"
#include "test_meter_objects.h"
#include "transport/zr_exchstatistic.h"
#include "script/zr_scmd_base.h"
#include "protocol/zr_metpr_spodes.h"
#include "protocol/zr_metpr_spodes_assoc.h"
#include "protocol/zr_metprwrapper.h"
#include "reference/zr_supportsys.h"

namespace metpr_test {

using namespace Korvel::Elmeter;
using namespace Korvel::System;
using namespace Korvel::Test;

inline TByteVector Ascii(const std::string& pText)
{
    return TByteVector(pText.begin(), pText.end());
}

// The load profile the profile tests read and configure.
const std::string C_LoadProfile = "1.0.99.1.0.255";

// The client addresses of the roles, and the secrets the meter and the program share.
constexpr uint32_t C_Public = C_TestClient_Public;
constexpr uint32_t C_Reader = C_TestClient_Reader;
constexpr uint32_t C_Configurator = C_TestClient_Configurator;
constexpr uint32_t C_Initiative = C_TestClient_Initiative;
const std::wstring C_LlsPassword = L"Пароль-7qX";
const std::wstring C_HlsAesKey = L"HlsAesKey_Zr2024";
const std::wstring C_GmacAuthKeyHex = L"D0 D1 D2 D3 D4 D5 D6 D7 D8 D9 DA DB DC DD DE DF";
const std::wstring C_GmacBlockKeyHex = L"000102030405060708090A0B0C0D0E0F";
const std::wstring C_ClientTitleHex = L"4B5256304C303031";

inline TByteVector Utf8(const std::wstring& pText)
{
    TByteVector bytes;
    StrConvert_WStrToUtf8(pText, bytes, false);
    return bytes;
}

// The identification objects of the start information, in the order they are read.
inline const std::vector<S_TestObject>& Identification()
{
    static const std::vector<S_TestObject> objects = TestMeter_IdentityObjects({});
    return objects;
}

// The exchange record's line of a Get of attribute 2.
inline std::string GetOf(const S_TestObject& pObject)
{
    return "GET " + std::to_string(pObject.ClassId) + " " + pObject.Obis + " 2";
}

// The Gets of the start information. A meter of the maker names itself in its logical device name, so its
// manufacturer object is read only for other meters.
inline std::vector<std::string> StartInfoGets(bool pWithManufacturer = false)
{
    std::vector<std::string> gets;
    for (const S_TestObject& object : Identification())
        gets.push_back(GetOf(object));
    if (!pWithManufacturer)
        gets.pop_back();
    return gets;
}

// The parts of an expected exchange record, one after another.
inline std::vector<std::string> Joined(std::initializer_list<std::vector<std::string>> pParts)
{
    std::vector<std::string> all;
    for (const auto& part : pParts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The test meter behind a real line and the program side of one engine. Members go in the order they must
// be destroyed in reverse: the program first, then its log and reference data, the line, the meter.
class T_MeterRig {
public:
    T_DlmsTestMeter Meter;
    std::unique_ptr<T_PtyPair> Pty;
    std::unique_ptr<T_PeerThread> PtyPeer;
    std::unique_ptr<T_TcpPeer> Tcp;
    T_FileLog Log;
    Korvel::System::Test::TTempFolder Folder;
    std::unique_ptr<TSupportSys> Informer;
    T_ConnectParams Params;
    // The engine's statistics with a call-back that answers the cancel check: a stop once CancelWhen says so.
    // The call-back runs on the thread that runs the wrapper, here the test's own.
    T_MeterExchangeStatistic Stat;
    std::function<bool()> CancelWhen;
    unsigned CancelChecks = 0;
    std::unique_ptr<T_MetPrWrapper> Wrapper;
    TError Err;

    T_MeterRig()
    {
        TestMeter_AddIdentity(Meter);
        Meter.AddClient(C_Public, E_DlmsAuth::None);
        Meter.AddClient(C_Reader, E_DlmsAuth::LLS, Utf8(C_LlsPassword));
        Meter.AddClient(C_Configurator, E_DlmsAuth::HLS_AES, Utf8(C_HlsAesKey));
        Meter.AddClient(C_Initiative, E_DlmsAuth::HLS_GMAC, Hex(C_GmacAuthKeyHex), Hex(C_GmacBlockKeyHex));
        Params.MeterAddress = L"17";
        Params.DLMS_HiAddress = 1;
        Params.DLMS_ClientType = C_DLMSCln_Public;
        Params.TimeOutRead = C_WideTimeOutMs;
        Params.TimeOutConnect = C_WideTimeOutMs;
        Stat.SetBackFun(&T_MeterRig::BackFun, this, nullptr);
    }

    // The meter serves on pLine; the record names the line.
    void Start(E_Line pLine, const T_DlmsTestMeter::S_DlmsBehaviour& pDlms = {},
               const T_HdlcTestMeter::S_Behaviour& pLink = {})
    {
        Meter.SetDlmsBehaviour(pDlms);
        Meter.SetBehaviour(pLink);
        if (pLine == E_Line::Pty) {
            Pty = std::make_unique<T_PtyPair>();
            PtyPeer = Pty->RunPeer([this](T_FdChannel& pChannel) { Meter.Serve(pChannel); });
            Params.ConnectType = C_ConnectType_IRH;
            Params.SerialPortName = Pty->SlaveName();
        } else {
            Tcp = T_TcpPeer::Serving([this](T_FdChannel& pChannel) { Meter.Serve(pChannel); });
            Params.ConnectType = C_ConnectType_TCP;
            Params.IPAddr = "127.0.0.1";
            Params.IPPort = Tcp->Port();
        }
        StartProgram();
    }

    // The program side anew, as after a restart: new reference data and a new wrapper on the same folder.
    void StartProgram()
    {
        Wrapper.reset();
        Informer = std::make_unique<TSupportSys>();
        TError scratch;
        TSupportSys::T_InitParams init;
        init.PathToLocalDB = Folder.W() + L"/";
        init.MainLog = &Log.Master;
        Informer->Init(scratch, init);
        Wrapper = std::make_unique<T_MetPrWrapper>();
        Wrapper->Init(Err, {&Log.Master, &Stat, Informer.get()});
    }

    void AsReader()
    {
        Params.DLMS_ClientType = C_DLMSCln_Reader;
        Params.AutPassword = C_LlsPassword;
    }
    void AsHlsAes()
    {
        Params.DLMS_ClientType = C_DLMSCln_Configurator;
        Params.SecMech = C_SecMech_AES128;
        Params.AutPassword = C_HlsAesKey;
    }
    void AsHlsGmac()
    {
        Params.DLMS_ClientType = C_DLMSCln_Initiative;
        Params.SecMech = C_SecMech_GMAC;
        Params.AutPassword = C_GmacAuthKeyHex;
        Params.AutPassowrd_IsHex = true;
        Params.GMAC_Key = C_GmacBlockKeyHex;
        Params.GMAC_Key_IsHex = true;
        Params.DLMS_CallingAPTitle = C_ClientTitleHex;
        Params.DLMS_CallingAPTitleIsHex = true;
    }

    bool Open(bool pLoadStartInfo = true)
    {
        return Wrapper->SetConnectParams(Err, &Params) && Wrapper->OpenConnect(Err, pLoadStartInfo, true);
    }
    bool Close() { return Wrapper->CloseConnect(Err, true); }
    T_MetPr_Spodes& Spodes() { return static_cast<T_MetPr_Spodes&>(*Wrapper->GetCur()); }
    // One command as the engine runs it: cleared, then through the wrapper.
    bool Run(T_ScriptCmdBase& pCmd)
    {
        pCmd.ClearResult();
        return Wrapper->ExecScriptCmd(Err, &pCmd);
    }

    static bool BackFun(E_BackFunReason pReason, void* pRig, void*)
    {
        auto* rig = static_cast<T_MeterRig*>(pRig);
        if (pReason != C_BFReason_CheckCancel)
            return true;
        ++rig->CancelChecks;
        return !(rig->CancelWhen && rig->CancelWhen());
    }

    // Any item of the error stack has this main text.
    bool ErrorHas(const std::wstring& pText) const
    {
        for (const TError::Item& item : Err.Items)
            if (item.MesMain == pText)
                return true;
        return false;
    }
};

} // namespace metpr_test
