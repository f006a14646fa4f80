// A load profile of many rows read from the test meter over loopback TCP, the way a profile page gets it:
// the association, the capture list with its scalers, the buffer in blocks of the meter's PDU size, then
// every row turned into a line of text. Prints the time of each stage, the bytes moved each way and the peak
// memory of the process, and checks that every row has one cell per column. Run from a Release build (see
// README); the test meter runs in the same process, so the peak memory includes its copy of the profile.
//
//     bench_profile [rows] [meter PDU size] [HDLC information field]     (defaults 10000 1024 128)

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tcp_peer.h"
#include "test_dlms_meter.h"
#include "test_meter_objects.h"
#include "transport/zr_exchstatistic.h"
#include "protocol/zr_metpr_spodes.h"
#include "protocol/zr_metprwrapper.h"
#include "reference/zr_supportsys.h"

using namespace Korvel::Elmeter;
using namespace Korvel::System;
using namespace Korvel::Test;

namespace {

const char* const C_Profile = "1.0.99.1.0.255";
const std::string C_Password = "bench-reader";

using TClock = std::chrono::steady_clock;

long PeakRssKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

struct S_Traffic {
    uint64_t Sent = 0;
    uint64_t Received = 0;
};

S_Traffic Traffic(T_MeterExchangeStatistic& pStat)
{
    T_MeterExchangeStatistic::T_StatElementCommon common;
    pStat.GetCurStatCommon(common);
    return {common.BytesSendTotal, common.BytesReceiveTotal};
}

// One line per stage: its time, the bytes it moved and the peak memory of the process so far.
class T_Stages {
public:
    explicit T_Stages(T_MeterExchangeStatistic& pStat) : pvStat(pStat)
    {
        std::printf("%-34s %10s %12s %12s %14s\n", "stage", "ms", "bytes sent", "bytes recv", "peak RSS KiB");
    }

    void Begin()
    {
        pvStart = TClock::now();
        pvTraffic = Traffic(pvStat);
    }

    void End(const char* pName)
    {
        const double ms = std::chrono::duration<double, std::milli>(TClock::now() - pvStart).count();
        const S_Traffic now = Traffic(pvStat);
        std::printf("%-34s %10.1f %12llu %12llu %14ld\n", pName, ms,
                    static_cast<unsigned long long>(now.Sent - pvTraffic.Sent),
                    static_cast<unsigned long long>(now.Received - pvTraffic.Received), PeakRssKiB());
    }

private:
    T_MeterExchangeStatistic& pvStat;
    TClock::time_point pvStart;
    S_Traffic pvTraffic;
};

[[noreturn]] void Fail(const char* pWhat, const TError& pErr)
{
    std::printf("FAILED: %s: %s\n", pWhat, StrConvert_WStrToUtf8(pErr.GetFrStr()).c_str());
    std::exit(1);
}

unsigned long Argument(int pArgc, char** pArgv, int pIndex, unsigned long pDefault)
{
    return pArgc > pIndex ? std::strtoul(pArgv[pIndex], nullptr, 10) : pDefault;
}

// The reference folder of the program side: a fresh temporary one, removed at the end.
class T_Folder {
public:
    T_Folder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "bench_profile_XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr)
            pvPath = pattern;
    }
    ~T_Folder()
    {
        std::error_code ec;
        std::filesystem::remove_all(pvPath, ec);
    }
    UnicodeString W() const { return Str_ConvertToString(pvPath.string() + "/"); }

private:
    std::filesystem::path pvPath;
};

} // namespace

int main(int pArgc, char** pArgv)
{
    const std::size_t rows = Argument(pArgc, pArgv, 1, 10000);
    const auto maxPdu = static_cast<uint16_t>(Argument(pArgc, pArgv, 2, 1024));
    const auto infoSize = static_cast<uint16_t>(Argument(pArgc, pArgv, 3, 128));
    std::printf("bench_profile: %zu rows, meter PDU %u bytes, HDLC information field %u bytes, loopback TCP\n",
                rows, maxPdu, infoSize);

    T_MeterExchangeStatistic stat;
    T_Stages stages(stat);

    stages.Begin();
    T_DlmsTestMeter meter;
    TestMeter_AddIdentity(meter);
    meter.AddClient(C_TestClient_Reader, E_DlmsAuth::LLS, TestAscii(C_Password));
    TestMeter_AddProfile(meter, C_Profile, TestMeter_LoadProfile(rows, TestDateTime(2024, 1, 1, 0, 0)));
    T_DlmsTestMeter::S_DlmsBehaviour dlms;
    dlms.MaxPdu = maxPdu;
    meter.SetDlmsBehaviour(dlms);
    T_HdlcTestMeter::S_Behaviour link;
    link.MaxInfoTransmit = infoSize;
    link.MaxInfoReceive = infoSize;
    meter.SetBehaviour(link);
    const std::unique_ptr<T_TcpPeer> peer =
        T_TcpPeer::Serving([&meter](T_FdChannel& pChannel) { meter.Serve(pChannel); });
    stages.End("test meter holds the profile");

    T_Folder folder;
    TError err;
    TSupportSys informer;
    TSupportSys::T_InitParams init;
    init.PathToLocalDB = folder.W();
    informer.Init(err, init);
    err.Clear();
    T_ConnectParams params;
    params.ConnectType = C_ConnectType_TCP;
    params.IPAddr = "127.0.0.1";
    params.IPPort = peer->Port();
    params.MeterAddress = L"17";
    params.DLMS_HiAddress = 1;
    params.DLMS_ClientType = C_DLMSCln_Reader;
    params.AutPassword = Str_ConvertToString(C_Password.c_str());
    params.TimeOutRead = 5000;
    params.TimeOutConnect = 5000;
    T_MetPrWrapper wrapper;
    if (!wrapper.Init(err, {nullptr, &stat, &informer}))
        Fail("init", err);

    stages.Begin();
    if (!wrapper.SetConnectParams(err, &params) || !wrapper.OpenConnect(err, true, false))
        Fail("open", err);
    stages.End("open: association, start info");
    auto& spodes = static_cast<T_MetPr_Spodes&>(*wrapper.GetCur());
    const TObis profile(Str_ConvertToString(C_Profile));

    T_MeterValue_ProfileRows buffer;
    stages.Begin();
    if (!spodes.LoadProfileColumns(err, profile, buffer.ProfileColumns) || !buffer.ProfileColumns.IsGood())
        Fail("capture list", err);
    stages.End("capture list with scalers");

    stages.Begin();
    if (!spodes.LoadProfileBuffer(err, profile, buffer) || !buffer.IsGood())
        Fail("buffer", err);
    stages.End("buffer in blocks, decoded to rows");

    stages.Begin();
    std::vector<std::wstring> lines;
    lines.reserve(buffer.Items.size());
    std::size_t characters = 0;
    for (const T_MeterValue_ProfileRows::TRow& row : buffer.Items) {
        std::wstring line;
        for (const TVariant& cell : row.Cells) {
            if (!line.empty())
                line += L'\t';
            line += cell.GetFrStr();
        }
        characters += line.size();
        lines.push_back(std::move(line));
    }
    stages.End("rows shown as text");

    stages.Begin();
    wrapper.CloseConnect(err, true);
    stages.End("close");

    std::size_t blocks = 0;
    for (const std::string& line : meter.Exchange())
        blocks += line.rfind("GET-NEXT", 0) == 0 ? 1 : 0;
    const std::size_t columns = buffer.ProfileColumns.GetCount();
    std::size_t wrongRows = 0;
    for (const T_MeterValue_ProfileRows::TRow& row : buffer.Items)
        wrongRows += row.Cells.size() != columns || row.IsReshaped() ? 1 : 0;
    std::printf("rows %zu, columns %zu, rows without one cell per column %zu, blocks after the first %zu, "
                "text %zu characters\n",
                buffer.Items.size(), columns, wrongRows, blocks, characters);
    if (!lines.empty())
        std::printf("first row: %s\nlast row:  %s\n", StrConvert_WStrToUtf8(lines.front()).c_str(),
                    StrConvert_WStrToUtf8(lines.back()).c_str());
    return buffer.Items.size() == rows && wrongRows == 0 ? 0 : 1;
}
