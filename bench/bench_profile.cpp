// A load profile of many rows read from the test meter over loopback TCP, the way a profile page gets it:
// the association, the capture list with its scalers, the buffer in blocks of the meter's PDU size, then
// every row turned into a line of text. The read runs twice: without a log, then with the log as the program
// sets it up (the application log writing hourly UTF-8 files into a temporary folder, the engine's child log
// under it, the worker's under that) and a call-back that does what the program's call-back queue does.
// Then the read to a table: the profile store's script for the whole buffer run command by command, its
// result taken into the store, and the rows filled into a table in both orders (Qt offscreen).
//
// Prints the time of each stage, the bytes moved each way and the peak memory of this process; then, for the
// buffer stage of both runs, the wall time, the CPU time (user + sys) of the client thread and of the log
// writer's thread, and the bytes the log wrote. The test meter runs in a child process, so none of these
// figures holds its share. Checks that every row has one cell per column and that the log of the second run
// holds every frame the test meter saw. For the read to a table it prints the wall and CPU time of each stage
// and checks that the table holds every row. Then the rows of the read without a log go into the program's
// profile store as a read's result does, and the store exports them to an xlsx workbook: the CPU and wall time
// of the export, the file's size, and the book opened again with openpyxl. Run from a Release build (see README).
//
//     bench_profile [rows] [meter PDU size] [HDLC information field]     (defaults 10000 1024 128)

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <QApplication>
#include <QFileInfo>
#include <QHeaderView>
#include <QMessageBox>
#include <QProcess>
#include <QTableWidget>
#include <QTimer>

#include "common/t_commonfcns.h"
#include "pages/profiles/t_profilekeeper.h"
#include "script/zr_scmd_profile.h"
#include "tcp_peer.h"
#include "test_dlms_meter.h"
#include "test_meter_objects.h"
#include "transport/zr_exchstatistic.h"
#include "protocol/zr_metpr_spodes.h"
#include "protocol/zr_metprwrapper.h"
#include "reference/zr_supportsys.h"
#include "script/zr_scmd_profile.h"

using namespace Korvel::Elmeter;
using namespace Korvel::System;
using namespace Korvel::Test;

namespace {

const char* const C_Profile = "1.0.99.1.0.255";
const std::string C_Password = "bench-reader";
// The prefix the program gives every engine's log.
const wchar_t* const C_EngineLogPrefix = L"Соединение со счётчиком";
// A frame on the line, as the wire log of the transport below HDLC shows it.
const std::string C_LineDumpPrefix = ".HDLC.TPW: {";
const std::string C_Utf8Bom = "\xEF\xBB\xBF";

using TClock = std::chrono::steady_clock;

double Ms(const timeval& pTime) { return pTime.tv_sec * 1000.0 + pTime.tv_usec / 1000.0; }

double CpuMs(int pWho)
{
    rusage usage{};
    getrusage(pWho, &usage);
    return Ms(usage.ru_utime) + Ms(usage.ru_stime);
}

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

[[noreturn]] void Fail(const char* pWhat, const TError& pErr)
{
    std::printf("FAILED: %s: %s\n", pWhat, StrConvert_WStrToUtf8(pErr.GetFrStr()).c_str());
    std::exit(1);
}

[[noreturn]] void Fail(const char* pWhat)
{
    std::printf("FAILED: %s\n", pWhat);
    std::exit(1);
}

unsigned long Argument(int pArgc, char** pArgv, int pIndex, unsigned long pDefault)
{
    return pArgc > pIndex ? std::strtoul(pArgv[pIndex], nullptr, 10) : pDefault;
}

// A fresh temporary folder, removed at the end.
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
    T_Folder(const T_Folder&) = delete;
    T_Folder& operator=(const T_Folder&) = delete;

    const std::filesystem::path& Path() const { return pvPath; }
    UnicodeString W() const { return Str_ConvertToString(pvPath.string() + "/"); }

private:
    std::filesystem::path pvPath;
};

uint64_t FolderBytes(const std::filesystem::path& pFolder)
{
    uint64_t bytes = 0;
    std::error_code ec;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(pFolder, ec))
        if (entry.is_regular_file())
            bytes += entry.file_size();
    return bytes;
}

// ---- the test meter, in a child process ----

struct S_MeterSide {
    uint64_t FramesFromClient = 0;
    uint64_t FramesFromMeter = 0;
    uint64_t Blocks = 0; // GET-NEXT requests
};

// The child serves the profile over loopback TCP and obeys one-byte orders on a pipe: clear its records,
// report them, quit.
class T_MeterProcess {
public:
    T_MeterProcess(std::size_t pRows, uint16_t pMaxPdu, uint16_t pInfoSize)
    {
        int orders[2];
        int answers[2];
        if (pipe(orders) != 0 || pipe(answers) != 0)
            Fail("pipe");
        pvChild = fork();
        if (pvChild < 0)
            Fail("fork");
        if (pvChild == 0) {
            close(orders[1]);
            close(answers[0]);
            Serve(orders[0], answers[1], pRows, pMaxPdu, pInfoSize);
            _exit(0);
        }
        close(orders[0]);
        close(answers[1]);
        pvOrders = orders[1];
        pvAnswers = answers[0];
        Read(&pvPort, sizeof pvPort);
    }

    ~T_MeterProcess()
    {
        Order('q');
        close(pvOrders);
        close(pvAnswers);
        waitpid(pvChild, nullptr, 0);
    }

    T_MeterProcess(const T_MeterProcess&) = delete;
    T_MeterProcess& operator=(const T_MeterProcess&) = delete;

    uint16_t Port() const { return pvPort; }
    // Returns once the child has cleared its records.
    void Clear()
    {
        Order('c');
        char done = 0;
        Read(&done, 1);
    }
    S_MeterSide Report()
    {
        Order('r');
        S_MeterSide side;
        Read(&side, sizeof side);
        return side;
    }

private:
    pid_t pvChild = -1;
    int pvOrders = -1;
    int pvAnswers = -1;
    uint16_t pvPort = 0;

    void Order(char pOrder) const
    {
        if (write(pvOrders, &pOrder, 1) != 1)
            Fail("order to the test meter");
    }

    void Read(void* pTarget, std::size_t pSize) const
    {
        if (read(pvAnswers, pTarget, pSize) != static_cast<ssize_t>(pSize))
            Fail("answer of the test meter");
    }

    static void Serve(int pOrders, int pAnswers, std::size_t pRows, uint16_t pMaxPdu, uint16_t pInfoSize)
    {
        T_DlmsTestMeter meter;
        TestMeter_AddIdentity(meter);
        meter.AddClient(C_TestClient_Reader, E_DlmsAuth::LLS, TestAscii(C_Password));
        TestMeter_AddProfile(meter, C_Profile, TestMeter_LoadProfile(pRows, TestDateTime(2024, 1, 1, 0, 0)));
        T_DlmsTestMeter::S_DlmsBehaviour dlms;
        dlms.MaxPdu = pMaxPdu;
        meter.SetDlmsBehaviour(dlms);
        T_HdlcTestMeter::S_Behaviour link;
        link.MaxInfoTransmit = pInfoSize;
        link.MaxInfoReceive = pInfoSize;
        meter.SetBehaviour(link);
        const std::unique_ptr<T_TcpPeer> peer =
            T_TcpPeer::Serving([&meter](T_FdChannel& pChannel) { meter.Serve(pChannel); });
        const uint16_t port = peer->Port();
        if (write(pAnswers, &port, sizeof port) != sizeof port)
            return;
        char order = 0;
        while (read(pOrders, &order, 1) == 1 && order != 'q') {
            if (order == 'c') {
                meter.ClearTrace();
                meter.ClearExchange();
                if (write(pAnswers, &order, 1) != 1)
                    return;
                continue;
            }
            S_MeterSide side;
            for (const T_HdlcTestMeter::S_TraceItem& item : meter.Trace())
                ++(item.FromClient ? side.FramesFromClient : side.FramesFromMeter);
            for (const std::string& line : meter.Exchange())
                side.Blocks += line.rfind("GET-NEXT", 0) == 0 ? 1 : 0;
            if (write(pAnswers, &side, sizeof side) != sizeof side)
                return;
        }
    }
};

// ---- the program's side ----

// What the program's call-back queue does on the worker: every reason but the cancel poll appends a record
// under a mutex; the cancel poll is answered from a flag.
class T_BackQueue {
public:
    static bool BackFun(E_BackFunReason pReason, void* pQueue, void* pOwner)
    {
        auto& queue = *static_cast<T_BackQueue*>(pQueue);
        if (pReason == C_BFReason_CheckCancel)
            return !queue.pvCancel.exchange(false);
        const std::lock_guard<std::mutex> lock(queue.pvMutex);
        queue.pvRecords.push_back({pReason, pOwner});
        return true;
    }

    std::size_t Count()
    {
        const std::lock_guard<std::mutex> lock(pvMutex);
        return pvRecords.size();
    }

private:
    struct S_Record {
        E_BackFunReason Reason;
        void* Owner;
    };
    std::mutex pvMutex;
    std::deque<S_Record> pvRecords;
    std::atomic<bool> pvCancel{false};
};

// The application log in a temporary folder, the engine's log under it and the worker's under that, as the
// program chains them.
class T_ProgramLog {
public:
    T_ProgramLog()
    {
        TError err;
        if (!pvApp->Init(err, TLog::AppLogParams(pvFolder.W())))
            Fail("application log", err);
        pvEngine = std::make_unique<TLog>(pvApp.get(), C_EngineLogPrefix);
        pvWorker = std::make_unique<TLog>(pvEngine.get(), L"Thr");
    }

    TLog* Worker() const { return pvWorker.get(); }
    uint64_t Bytes() const { return FolderBytes(pvFolder.Path()); }

    // Every line written out: the writer's last pass runs as the application log goes.
    std::vector<std::string> Close()
    {
        pvWorker.reset();
        pvEngine.reset();
        pvApp.reset();
        std::vector<std::string> lines;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(pvFolder.Path())) {
            std::ifstream file(entry.path(), std::ios::binary);
            const std::size_t first = lines.size();
            for (std::string line; std::getline(file, line);)
                lines.push_back(line);
            // Every file begins with its byte-order mark.
            if (first < lines.size() && lines[first].rfind(C_Utf8Bom, 0) == 0)
                lines[first].erase(0, C_Utf8Bom.size());
        }
        return lines;
    }

    // The writer catches up with what the client has logged: past the wait of a pending dump, so that it is
    // written too.
    static void Settle() { std::this_thread::sleep_for(std::chrono::milliseconds(C_Log_DefDelayBinFlushMs + 200)); }

private:
    T_Folder pvFolder;
    std::unique_ptr<TLog> pvApp = std::make_unique<TLog>();
    std::unique_ptr<TLog> pvEngine;
    std::unique_ptr<TLog> pvWorker;
};

// One line per stage: its time, the bytes it moved and the peak memory of this process so far.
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

    // The stage's wall time in ms and its bytes on the wire.
    std::pair<double, uint64_t> End(const char* pName)
    {
        const double ms = std::chrono::duration<double, std::milli>(TClock::now() - pvStart).count();
        const S_Traffic now = Traffic(pvStat);
        const uint64_t sent = now.Sent - pvTraffic.Sent;
        const uint64_t received = now.Received - pvTraffic.Received;
        std::printf("%-34s %10.1f %12llu %12llu %14ld\n", pName, ms, static_cast<unsigned long long>(sent),
                    static_cast<unsigned long long>(received), PeakRssKiB());
        return {ms, sent + received};
    }

private:
    T_MeterExchangeStatistic& pvStat;
    TClock::time_point pvStart;
    S_Traffic pvTraffic;
};

// The buffer stage of one read.
struct S_BufferCost {
    double WallMs = 0;
    double ClientCpuMs = 0;
    double WriterCpuMs = 0;
    uint64_t WireBytes = 0;
    uint64_t LogBytes = 0;
};

struct S_Read {
    S_BufferCost Buffer;
    std::size_t Rows = 0;
    std::size_t WrongRows = 0;
    std::size_t CallBackRecords = 0;
    std::vector<std::string> LogLines; // of a read with the log
    T_MeterValue_ProfileRows ReadRows; // of the read, for the export stage
};

// A reader's connection to the test meter, with reference data of its own (none: the profile needs none).
class T_Reader {
public:
    T_Reader(uint16_t pPort, TLog* pLog, T_MeterExchangeStatistic& pStat)
    {
        TError err;
        TSupportSys::T_InitParams init;
        init.PathToLocalDB = pvFolder.W();
        pvInformer.Init(err, init);
        err.Clear();
        pvParams.ConnectType = C_ConnectType_TCP;
        pvParams.IPAddr = "127.0.0.1";
        pvParams.IPPort = pPort;
        pvParams.MeterAddress = L"17";
        pvParams.DLMS_HiAddress = 1;
        pvParams.DLMS_ClientType = C_DLMSCln_Reader;
        pvParams.AutPassword = Str_ConvertToString(C_Password.c_str());
        pvParams.TimeOutRead = 5000;
        pvParams.TimeOutConnect = 5000;
        if (!pvWrapper.Init(err, {pLog, &pStat, &pvInformer}))
            Fail("init", err);
    }

    T_MetPrWrapper& Wrapper() { return pvWrapper; }

    void Open()
    {
        TError err;
        if (!pvWrapper.SetConnectParams(err, &pvParams) || !pvWrapper.OpenConnect(err, true, false))
            Fail("open", err);
    }

private:
    T_Folder pvFolder;
    TSupportSys pvInformer;
    T_ConnectParams pvParams;
    T_MetPrWrapper pvWrapper;
};

S_Read ReadProfile(uint16_t pPort, bool pWithLog, const char* pTitle = nullptr)
{
    std::printf("\n-- %s\n", pTitle ? pTitle : pWithLog ? "read with the program's log" : "read without a log");
    std::unique_ptr<T_ProgramLog> log = pWithLog ? std::make_unique<T_ProgramLog>() : nullptr;
    T_BackQueue queue;
    T_MeterExchangeStatistic stat;
    stat.SetBackFun(&T_BackQueue::BackFun, &queue, &stat);
    T_Stages stages(stat);

    T_Reader reader(pPort, log ? log->Worker() : nullptr, stat);
    T_MetPrWrapper& wrapper = reader.Wrapper();
    TError err;

    stages.Begin();
    reader.Open();
    stages.End("open: association, start info");
    auto& spodes = static_cast<T_MetPr_Spodes&>(*wrapper.GetCur());
    const TObis profile(Str_ConvertToString(C_Profile));

    T_MeterValue_ProfileRows buffer;
    stages.Begin();
    if (!spodes.LoadProfileColumns(err, profile, buffer.ProfileColumns) || !buffer.ProfileColumns.IsGood())
        Fail("capture list", err);
    stages.End("capture list with scalers");

    S_Read read;
    if (log)
        T_ProgramLog::Settle();
    const uint64_t logBefore = log ? log->Bytes() : 0;
    const double clientBefore = CpuMs(RUSAGE_THREAD);
    const double processBefore = CpuMs(RUSAGE_SELF);
    stages.Begin();
    if (!spodes.LoadProfileBuffer(err, profile, buffer) || !buffer.IsGood())
        Fail("buffer", err);
    const auto [wallMs, wireBytes] = stages.End("buffer in blocks, decoded to rows");
    read.Buffer.WallMs = wallMs;
    read.Buffer.WireBytes = wireBytes;
    read.Buffer.ClientCpuMs = CpuMs(RUSAGE_THREAD) - clientBefore;
    if (log)
        T_ProgramLog::Settle();
    // This process runs no thread but the client's and the log writer's.
    read.Buffer.WriterCpuMs = CpuMs(RUSAGE_SELF) - processBefore - read.Buffer.ClientCpuMs;
    read.Buffer.LogBytes = log ? log->Bytes() - logBefore : 0;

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

    const std::size_t columns = buffer.ProfileColumns.GetCount();
    for (const T_MeterValue_ProfileRows::TRow& row : buffer.Items)
        read.WrongRows += row.Cells.size() != columns || row.IsReshaped() ? 1 : 0;
    read.Rows = buffer.Items.size();
    read.CallBackRecords = queue.Count();
    std::printf("rows %zu, columns %zu, rows without one cell per column %zu, text %zu characters, "
                "call-back records %zu\n",
                read.Rows, columns, read.WrongRows, characters, read.CallBackRecords);
    if (!lines.empty())
        std::printf("first row: %s\nlast row:  %s\n", StrConvert_WStrToUtf8(lines.front()).c_str(),
                    StrConvert_WStrToUtf8(lines.back()).c_str());
    if (log)
        read.LogLines = log->Close();
    read.ReadRows = std::move(buffer);
    return read;
}

// Dumps of frames in each direction in the wire log of the line: one per frame, as the frames alternate.
std::pair<uint64_t, uint64_t> LineDumps(const std::vector<std::string>& pLines)
{
    std::pair<uint64_t, uint64_t> dumps;
    for (const std::string& line : pLines) {
        if (line.find(C_LineDumpPrefix) == std::string::npos)
            continue;
        if (line.rfind("[BTx]", 0) == 0)
            ++dumps.first;
        else if (line.rfind("[BRx]", 0) == 0)
            ++dumps.second;
    }
    return dumps;
}

void PrintCost(const char* pName, const S_BufferCost& pCost)
{
    std::printf("%-10s %9.1f %11.1f %11.1f %11.1f %12llu %12llu %9.2f\n", pName, pCost.WallMs, pCost.ClientCpuMs,
                pCost.WriterCpuMs, pCost.ClientCpuMs + pCost.WriterCpuMs,
                static_cast<unsigned long long>(pCost.WireBytes), static_cast<unsigned long long>(pCost.LogBytes),
                pCost.WireBytes ? static_cast<double>(pCost.LogBytes) / static_cast<double>(pCost.WireBytes) : 0.0);
}

// ---- the read to a table, as a profile page gets it from the store ----

// Wall and CPU time (user + sys) of this thread, per stage; the test meter's not included.
class T_CpuStages {
public:
    T_CpuStages() { std::printf("%-34s %10s %10s %14s\n", "stage", "wall ms", "CPU ms", "peak RSS KiB"); }

    void Begin()
    {
        pvStart = TClock::now();
        pvCpu = CpuMs(RUSAGE_THREAD);
    }

    // The stage's CPU time in ms.
    double End(const char* pName)
    {
        const double ms = std::chrono::duration<double, std::milli>(TClock::now() - pvStart).count();
        const double cpu = CpuMs(RUSAGE_THREAD) - pvCpu;
        std::printf("%-34s %10.1f %10.1f %14ld\n", pName, ms, cpu, PeakRssKiB());
        return cpu;
    }

private:
    TClock::time_point pvStart;
    double pvCpu = 0;
};

// The store asks for the whole buffer of the profile; the script runs command by command on this thread
// (the engine's worker does the same), the result goes into the store, and a table shows it ascending and
// descending. Returns the CPU time from the first request to the ascending table.
double ReadToTable(uint16_t pPort, std::size_t pRows)
{
    using Korvel::GUI::T_ProfileKeeper;
    std::printf("\n-- read to a table through the profile store\n");
    const QString unit = QStringLiteral("bench");
    const QString logName = QString::fromLatin1(C_Profile);
    T_ProfileKeeper keeper(nullptr);
    keeper.add_unit_profiles(unit, {T_ProfileCaption(TObis(Str_ConvertToString(C_Profile)), true,
                                                     L"Профиль нагрузки", L"", C_PrfTag_Unknown)});
    T_MeterScript script;
    QVariant field;
    QObject::connect(&keeper, &T_ProfileKeeper::has_script_request,
                     [&script, &field](const QString&, T_MeterScript* pScript, QWidget*, QVariant pField) {
                         script = *pScript;
                         field = pField;
                     });
    T_MeterExchangeStatistic stat;
    T_Reader reader(pPort, nullptr, stat);
    reader.Open();
    QTableWidget table;
    table.resize(1200, 800);
    table.show();
    QApplication::processEvents();

    T_CpuStages stages;
    stages.Begin();
    keeper.update(unit, nullptr, {logName}, Korvel::GUI::C_ProfType_Profiles_P0, {}, 0);
    TError err;
    for (unsigned i = 0; i < script.GetCount(); ++i)
        if (!reader.Wrapper().ExecScriptCmd(err, script.GetItemOnIndex(i)))
            Fail("the store's script", err);
    script.Result = script.GetCount() > 0;
    double toTable = stages.End("read: the store's script");
    reader.Wrapper().CloseConnect(err, true);

    stages.Begin();
    keeper.script_has_result(unit, script, nullptr, field);
    toTable += stages.End("into the store");

    const Korvel::GUI::T_DataViewCustomStruct view;
    stages.Begin();
    keeper.fill_table(&table, unit, logName, Korvel::GUI::C_ProfType_Profiles_P0, false, 3, view);
    QApplication::processEvents();
    toTable += stages.End("table, ascending, shown");
    const int ascendingRows = table.rowCount();

    stages.Begin();
    keeper.rfill_table(&table, unit, logName, Korvel::GUI::C_ProfType_Profiles_P0, false, 3, view);
    QApplication::processEvents();
    stages.End("table, descending, shown");

    std::printf("table: %d rows, %d columns; first row %s, last row %s\n", table.rowCount(), table.columnCount(),
                qUtf8Printable(table.verticalHeaderItem(0) ? table.verticalHeaderItem(0)->text() : QString()),
                qUtf8Printable(table.verticalHeaderItem(table.rowCount() - 1)
                                   ? table.verticalHeaderItem(table.rowCount() - 1)->text()
                                   : QString()));
    std::printf("read to the ascending table: %.1f ms CPU\n", toTable);
    if (ascendingRows != static_cast<int>(pRows) || table.rowCount() != static_cast<int>(pRows))
        Fail("the table does not hold every row");
    return toTable;
}

// ---- the export stage ----

// Answers every message box of the GUI thread once it is up; the text of the last one.
class T_MessageAnswerer {
public:
    T_MessageAnswerer()
    {
        pvTimer.setInterval(1);
        QObject::connect(&pvTimer, &QTimer::timeout, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                Text = box->text().toStdString();
                box->accept();
            }
        });
        pvTimer.start();
    }

    std::string Text;

private:
    QTimer pvTimer;
};

// The export's CPU time stays under 1 s for 10 000 rows, and in proportion for more.
double ExportLimitMs(std::size_t pRows)
{
    return 1000.0 * std::max<double>(1.0, static_cast<double>(pRows) / 10000.0);
}

// The rows go into the profile store as the result of a read of the whole buffer, and the store exports them;
// true when openpyxl reads the book back with every row.
bool ExportStage(T_MeterValue_ProfileRows pRows)
{
    using namespace Korvel::GUI;
    std::printf("\n-- the rows of the read without a log exported to xlsx by the profile store\n");
    const std::size_t rows = pRows.Items.size();
    const QString unit = QStringLiteral("bench");
    T_ProfileKeeper keeper(nullptr);
    keeper.add_unit_profiles(unit, {T_ProfileCaption(TObis(Str_ConvertToString(C_Profile)), true,
                                                     L"Профиль нагрузки", L"Нагрузка", C_PrfTag_Unknown)});
    T_MeterScript script;
    auto* command = static_cast<T_ScriptCmd_GetProfile*>(script.AddNewItem(C_SCTag_GetProfile));
    command->LN = TObis(Str_ConvertToString(C_Profile));
    command->Rows = std::move(pRows);
    command->Period.SetGood(1800);
    script.Result = true;
    keeper.script_has_result(unit, script, nullptr,
                             QVariant::fromValue(T_ProfileKeeper::S_Request{
                                 C_ProfType_Profiles_P0, T_ProfileKeeper::C_PST_Rows_Profiles_P0, false, false}));

    T_Folder folder;
    const QString path = QString::fromStdString((folder.Path() / "profile.xlsx").string());
    T_CommonFcns::ask_save_file_name = [&path](QWidget*, const QString&, const QString&, const QString&) {
        return path;
    };
    T_MessageAnswerer answerer;
    // The first message box of the process sets up fonts and styles: not the export's cost.
    T_CommonFcns::exec_msg(QStringLiteral("Сообщение"), QStringLiteral("warm-up"));
    const double cpuBefore = CpuMs(RUSAGE_THREAD);
    const TClock::time_point start = TClock::now();
    keeper.save(unit, {QString::fromLatin1(C_Profile)}, C_ProfType_Profiles_P0, 3, {}, T_DataViewCustomStruct());
    const double wallMs = std::chrono::duration<double, std::milli>(TClock::now() - start).count();
    const double cpuMs = CpuMs(RUSAGE_THREAD) - cpuBefore;
    const double limitMs = ExportLimitMs(rows);
    std::printf("export of %zu rows: wall %.1f ms, CPU %.1f ms (GUI thread, user + sys, the message box included), "
                "%s %.0f ms CPU; file %lld bytes; message \"%s\"\n",
                rows, wallMs, cpuMs, cpuMs < limitMs ? "under" : "NOT under", limitMs,
                static_cast<long long>(QFileInfo(path).size()), answerer.Text.c_str());

    QProcess reader;
    reader.start(QStringLiteral(ZR_OPENPYXL_PYTHON),
                 {QStringLiteral("-c"),
                  QStringLiteral("import openpyxl, sys\n"
                                 "book = openpyxl.load_workbook(sys.argv[1], read_only=True)\n"
                                 "rows = list(book.worksheets[0].iter_rows(values_only=True))\n"
                                 "print(len(rows) - 1)\n"
                                 "print('sheet %s, %d data rows' % (book.sheetnames[0], len(rows) - 1))\n"
                                 "print('first:', rows[1])\n"
                                 "print('last: ', rows[-1])\n"),
                  path});
    if (!reader.waitForFinished(120000) || reader.exitCode() != 0) {
        std::printf("FAILED: openpyxl: %s\n", reader.readAllStandardError().constData());
        return false;
    }
    const QList<QByteArray> lines = reader.readAllStandardOutput().trimmed().split('\n');
    std::printf("openpyxl: ");
    for (int i = 1; i < lines.size(); ++i)
        std::printf("%s%s", lines[i].constData(), i + 1 < lines.size() ? "\n          " : "\n");
    const bool ok = lines.value(0).toULongLong() == rows && cpuMs < limitMs;
    if (!ok)
        std::printf("FAILED: the book does not hold every row, or the export took %.0f ms CPU or more\n", limitMs);
    return ok;
}

} // namespace

int main(int pArgc, char** pArgv)
{
    const std::size_t rows = Argument(pArgc, pArgv, 1, 10000);
    const auto maxPdu = static_cast<uint16_t>(Argument(pArgc, pArgv, 2, 1024));
    const auto infoSize = static_cast<uint16_t>(Argument(pArgc, pArgv, 3, 128));
    std::printf("bench_profile: %zu rows, meter PDU %u bytes, HDLC information field %u bytes, loopback TCP\n",
                rows, maxPdu, infoSize);

    // Before any thread of this process: the child is forked.
    const TClock::time_point meterStart = TClock::now();
    T_MeterProcess meter(rows, maxPdu, infoSize);
    std::printf("test meter holds the profile (child process): %.1f ms\n",
                std::chrono::duration<double, std::milli>(TClock::now() - meterStart).count());

    // The first read pays for what the process sets up once (heap, sockets, tables): it is not measured.
    ReadProfile(meter.Port(), false, "warm-up read without a log");
    const S_Read plain = ReadProfile(meter.Port(), false);
    meter.Clear();
    const S_Read logged = ReadProfile(meter.Port(), true);
    const S_MeterSide side = meter.Report();
    const auto [dumpsSent, dumpsReceived] = LineDumps(logged.LogLines);

    std::printf("\nbuffer stage (CPU in ms, user + sys; the test meter's not included)\n");
    std::printf("%-10s %9s %11s %11s %11s %12s %12s %9s\n", "log", "wall ms", "client CPU", "writer CPU",
                "together", "wire bytes", "log bytes", "log/wire");
    PrintCost("off", plain.Buffer);
    PrintCost("on", logged.Buffer);
    const double off = plain.Buffer.ClientCpuMs + plain.Buffer.WriterCpuMs;
    const double on = logged.Buffer.ClientCpuMs + logged.Buffer.WriterCpuMs;
    std::printf("CPU with the log / without: %.2f\n", off > 0 ? on / off : 0.0);
    std::printf("blocks after the first %llu; frames of the logged read: client %llu, meter %llu; "
                "line dumps in its log: sent %llu, received %llu\n",
                static_cast<unsigned long long>(side.Blocks), static_cast<unsigned long long>(side.FramesFromClient),
                static_cast<unsigned long long>(side.FramesFromMeter), static_cast<unsigned long long>(dumpsSent),
                static_cast<unsigned long long>(dumpsReceived));

    // Qt comes up after the child is forked and the reads of the program's library alone are done.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(pArgc, pArgv);
    ReadToTable(meter.Port(), rows);

    const bool rowsOk = plain.Rows == rows && logged.Rows == rows && plain.WrongRows == 0 && logged.WrongRows == 0;
    const bool framesOk = dumpsSent == side.FramesFromClient && dumpsReceived == side.FramesFromMeter;
    if (!framesOk)
        std::printf("FAILED: the log does not hold every frame\n");
    const bool exportOk = ExportStage(plain.ReadRows);
    return rowsOk && framesOk && exportOk ? 0 : 1;
}
