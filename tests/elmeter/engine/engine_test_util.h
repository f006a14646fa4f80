#pragma once

// What the engine tests share: a master log with its writer thread in a temporary folder (the watchdog's
// delayed lines are written in real time), the DLMS test meter serving on 127.0.0.1, and the engine's
// parameters with the recording call-back.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../protocol/metpr_test_util.h"
#include "engine_harness.h"
#include "engine/zr_elmeter.h"

namespace engine_test {

using namespace metpr_test;
using TMs = std::chrono::milliseconds;

// Long enough for any run of the tests, a read time-out of the code included; a run that takes longer is a
// failure, not a wait.
constexpr TMs C_RunWait = C_PeerMaxWait;
// The engine's log prefix in the program.
const std::wstring C_EnginePrefix = L"Соединение со счётчиком";

class T_LiveLog {
public:
    TLog Master;

    T_LiveLog()
    {
        TLog::S_InitParams params;
        params.Format = TLog::C_FRM_TEXTFILE_UTF8B;
        params.LogPath = pvDir.W("log");
        params.FilePrefix = L"T";
        params.FileNameMode = TLog::C_FNM_EveryMonth;
        params.MesPrefix = L"Приложение";
        params.ConsoleMode = TLog::C_CM_Disabled;
        TError err;
        Master.Init(err, params);
    }

    // Everything written so far, pending lines included.
    std::wstring Text()
    {
        Master.BinFlush();
        Master.WriterPass();
        std::string bytes;
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(pvDir.Path() / "log", ec))
            bytes += Korvel::System::Test::ReadBytes(entry.path());
        return StrConvert_Utf8ToWStr(bytes);
    }

    // The lines that contain pPart.
    std::vector<std::wstring> LinesWith(const std::wstring& pPart)
    {
        std::vector<std::wstring> lines;
        const std::wstring text = Text();
        std::size_t start = 0;
        for (std::size_t end; (end = text.find(L"\r\n", start)) != std::wstring::npos; start = end + 2) {
            const std::wstring line = text.substr(start, end - start);
            if (line.find(pPart) != std::wstring::npos)
                lines.push_back(line);
        }
        return lines;
    }

private:
    Korvel::System::Test::TTempFolder pvDir;
};

// The identification of another device: a serial number and a logical device name of its own.
inline std::vector<S_TestObject> IdentificationOf(const std::string& pSerial, const std::string& pLdn)
{
    S_TestIdentity identity;
    identity.Serial = pSerial;
    identity.LDN = TestAscii(pLdn);
    return TestMeter_IdentityObjects(identity);
}

// The DLMS test meter on a loopback port, answering the public client.
class T_TcpMeter {
public:
    T_DlmsTestMeter Meter;
    std::unique_ptr<T_TcpPeer> Tcp;

    explicit T_TcpMeter(const std::vector<S_TestObject>& pObjects = Identification())
    {
        for (const S_TestObject& object : pObjects)
            Meter.AddObject(object.ClassId, object.Obis, 2, object.Value);
        Meter.AddClient(C_Public, E_DlmsAuth::None);
        Tcp = T_TcpPeer::Serving([this](T_FdChannel& pChannel) { Meter.Serve(pChannel); });
    }

    T_ConnectParams Params() const { return TcpParams(Tcp->Port()); }

    static T_ConnectParams TcpParams(uint16_t pPort)
    {
        T_ConnectParams params;
        params.ConnectType = C_ConnectType_TCP;
        params.IPAddr = "127.0.0.1";
        params.IPPort = pPort;
        params.MeterAddress = L"17";
        params.DLMS_HiAddress = 1;
        params.DLMS_ClientType = C_DLMSCln_Public;
        params.TimeOutRead = C_WideTimeOutMs;
        params.TimeOutConnect = C_WideTimeOutMs;
        return params;
    }
};

// The program's engine on a log of the test's, its reference data in a folder of the test's, its call-back
// the harness.
inline TElmeter::S_InitParams EngineParams(TLog& pLog, const Korvel::System::Test::TTempFolder& pFolder,
                                           T_EngineHarness& pHarness)
{
    TElmeter::S_InitParams params;
    params.LogMode = TElmeter::S_InitParams::C_LM_Parent;
    params.ParentLog = &pLog;
    params.LogPrefix = C_EnginePrefix;
    params.InformerPath = pFolder.W() + L"/";
    params.BackFun = &T_EngineHarness::BackFun;
    params.BackFunMainParam = &pHarness;
    return params;
}

// A script of the meter with the connection test pCount times.
inline T_MeterScript TestScript(unsigned pCount = 1, int32_t pNumber = T_MeterScript::C_CM_Meter)
{
    T_MeterScript script(pNumber);
    for (unsigned i = 0; i < pCount; ++i)
        script.AddNewItem(C_SCTag_Test);
    return script;
}

// Waits, polling the state as the GUI does, until the result of the run waits.
inline bool AwaitResult(TElmeter& pEngine, TMs pTimeout = C_RunWait)
{
    const auto end = std::chrono::steady_clock::now() + pTimeout;
    while (pEngine.GetState() != C_MetState_ResultComplette) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::yield();
    }
    return true;
}

// The last item of the error has this code and main text.
inline ::testing::AssertionResult ErrorIs(const TError& pErr, E_ErrorCode pCode, const std::wstring& pText)
{
    const TError::Item* item = pErr.GetLastItem();
    if (item == nullptr)
        return ::testing::AssertionFailure() << "no error";
    if (item->MainCode != pCode || item->MesMain != pText)
        return ::testing::AssertionFailure()
               << "code " << item->MainCode << ", text '" << StrConvert_WStrToUtf8(item->MesMain) << "'";
    return ::testing::AssertionSuccess();
}

} // namespace engine_test
