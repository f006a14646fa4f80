#pragma once

// What the transport tests share: the two real lines, hex text and byte patterns as bytes, statistics whose
// call-back answers the cancel check from a flag, and a log that writes into a temporary folder and can be
// read back.

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>

#include "../../std_system/log_test_support.h"
#include "transport/zr_exchstatistic.h"
#include "zr_log.h"

namespace Korvel::Test {

// The two real lines a test meter serves on: a pty pair, or TCP on 127.0.0.1.
enum class E_Line { Pty, Tcp };

inline std::string LineName(E_Line pLine)
{
    return pLine == E_Line::Pty ? "Pty" : "Tcp";
}

// The line as the name of a parameterized test.
inline std::string LineParamName(const ::testing::TestParamInfo<E_Line>& pInfo)
{
    return LineName(pInfo.param);
}

inline Korvel::System::TByteVector Hex(const std::wstring& pText)
{
    Korvel::System::TByteVector bytes;
    Korvel::System::Str_HexToBytes(pText, bytes);
    return bytes;
}

// pSize bytes from pSeed on in steps of 7.
inline Korvel::System::TByteVector Pattern(std::size_t pSize, uint8_t pSeed)
{
    Korvel::System::TByteVector bytes(pSize);
    for (std::size_t i = 0; i < pSize; ++i)
        bytes[i] = static_cast<uint8_t>(pSeed + i * 7);
    return bytes;
}

class T_CancelSwitch {
public:
    Korvel::Elmeter::T_MeterExchangeStatistic Stat;
    // Set from any thread: the next cancel check answers false.
    std::atomic<bool> Cancel{false};
    std::atomic<int> ProgressCalls{0};

    T_CancelSwitch() { Stat.SetBackFun(&Answer, this, nullptr); }

private:
    static bool Answer(Korvel::Elmeter::E_BackFunReason pReason, void* pSelf, void*)
    {
        auto* self = static_cast<T_CancelSwitch*>(pSelf);
        if (pReason == Korvel::Elmeter::C_BFReason_ProgressTransport)
            ++self->ProgressCalls;
        return pReason != Korvel::Elmeter::C_BFReason_CheckCancel || !self->Cancel;
    }
};

// A master log writing into its own temporary folder; Text() writes out what is pending and reads it.
class T_FileLog {
public:
    Korvel::System::TLog Master;

    T_FileLog()
    {
        Korvel::System::TLog::S_InitParams params;
        params.Format = Korvel::System::TLog::C_FRM_TEXTFILE_UTF8B;
        params.LogPath = pvDir.W("log");
        params.FilePrefix = L"T";
        params.FileNameMode = Korvel::System::TLog::C_FNM_EveryMonth;
        params.MesPrefix = L"Тест";
        params.ConsoleMode = Korvel::System::TLog::C_CM_Disabled;
        params.StartWriterThread = false;
        Korvel::System::TError err;
        pvReady = Master.Init(err, params);
    }

    bool Ready() const { return pvReady; }

    std::wstring Text()
    {
        Master.BinFlush();
        Master.WriterPass();
        std::string bytes;
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(pvDir.Path() / "log", ec))
            bytes += Korvel::System::Test::ReadBytes(entry.path());
        return Korvel::System::StrConvert_Utf8ToWStr(bytes);
    }

private:
    Korvel::System::Test::TTempFolder pvDir;
    bool pvReady = false;
};

} // namespace Korvel::Test
