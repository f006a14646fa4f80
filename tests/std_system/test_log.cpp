/*
 * Exercises TLog: a master log that owns the file writer and child logs that add their own prefix
 * segments. The children send it text lines, binary dumps, text blocks, delayed error lines and
 * watchdog arms. Most tests give the master hand-moved clocks and no writer thread, so nothing
 * reaches disk until WriterPass or the master's destruction runs a pass. Decode and Lines then
 * turn the file bytes back into lines without their date-times, so whole expected sequences can be
 * compared. The LogConcurrency tests instead run the real writer thread and poll the files until
 * the expected text shows up or a bounded wait ends.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <functional>
#include <regex>
#include <thread>

#include <sys/inotify.h>
#include <unistd.h>

#include "log_test_support.h"
#include "zr_log.h"
#include "zr_system.h"

using namespace Korvel::System;
using namespace Korvel::System::Test;
namespace fs = std::filesystem;

namespace {

// Wall clock set to a local date-time, and tick counter, both moved by hand.
class TFakeClocks {
public:
    // Milliseconds since the epoch, read by the log as its wall clock; a test adds to it to move
    // the date-time shown in lines and to cross hours or days.
    std::atomic<int64_t> WallMs{0};
    // Read by the log as its tick clock; a test adds to it to age dumps and to make delayed lines
    // and watchdogs due, without moving the shown time.
    std::atomic<uint64_t> Ticks{1000};

    // Builds the starting wall time from a local calendar date-time, so the stamps in the file
    // match the arguments whatever the machine's time zone.
    TFakeClocks(int pYear, int pMonth, int pDay, int pHour, int pMin, int pSec, int pMs)
    {
        std::tm tm{};
        tm.tm_year = pYear - 1900;
        tm.tm_mon = pMonth - 1;
        tm.tm_mday = pDay;
        tm.tm_hour = pHour;
        tm.tm_min = pMin;
        tm.tm_sec = pSec;
        // A value of -1 lets mktime work out daylight saving for that date, so the local hour
        // given is the hour that appears in file names and stamps.
        tm.tm_isdst = -1;
        WallMs = static_cast<int64_t>(std::mktime(&tm)) * 1000 + pMs;
    }
    // The lambdas capture this object, so it must outlive every log that keeps these params; the
    // fixture declares Clock before Master, so Master is destroyed first.
    void Apply(TLog::S_InitParams& pParams)
    {
        pParams.WallClock = [this] {
            return std::chrono::system_clock::time_point(std::chrono::milliseconds(WallMs.load()));
        };
        pParams.TickClock = [this] { return Ticks.load(); };
        // Without the writer thread, lines stay queued until the test calls WriterPass or the
        // master is destroyed, which keeps the file content fully predictable.
        pParams.StartWriterThread = false;
    }
};

// Turns a log file's bytes into text by its leading mark: the two-byte mark means pairs of bytes,
// low byte first; otherwise UTF-8, with its three-byte mark dropped when present.
std::wstring Decode(const std::string& pBytes)
{
    // rfind with position 0 only checks whether the string starts with the mark.
    if (pBytes.rfind("\xFF\xFE", 0) == 0) {
        std::wstring text;
        // A trailing odd byte is ignored, because the loop stops when fewer than two bytes remain.
        for (std::size_t i = 2; i + 1 < pBytes.size(); i += 2)
            text += static_cast<wchar_t>(static_cast<unsigned char>(pBytes[i]) |
                                         (static_cast<unsigned char>(pBytes[i + 1]) << 8));
        return text;
    }
    return StrConvert_Utf8ToWStr(pBytes.rfind("\xEF\xBB\xBF", 0) == 0 ? pBytes.substr(3) : pBytes);
}

// The lines of a log text, with the date-time after each tag removed.
std::vector<std::wstring> Lines(const std::wstring& pText)
{
    // Only the first stamp after the tag is removed, e.g. "[MES] 2024-03-15 14:05:06.789
    // Приложение: m" becomes "[MES] Приложение: m"; hex lines and text-block lines carry no tag,
    // so they pass unchanged.
    static const std::wregex stamp(LR"(^(\[[A-Za-z]+\]) \d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} )");
    std::vector<std::wstring> lines;
    std::size_t start = 0;
    // Lines are split at CRLF only; the last piece, when it has no CRLF after it, is kept as is
    // and its stamp is not removed.
    for (std::size_t end; (end = pText.find(L"\r\n", start)) != std::wstring::npos; start = end + 2)
        lines.push_back(std::regex_replace(pText.substr(start, end - start), stamp, L"$1 ",
                                           std::regex_constants::format_first_only));
    if (start < pText.size())
        lines.push_back(pText.substr(start));
    return lines;
}

// Returns the names in a folder in sorted order, so a test can compare them with a fixed list; the
// error_code overload yields an empty list for a missing folder instead of throwing.
std::vector<std::string> FileNames(const fs::path& pFolder)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(pFolder, ec))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Position of the first exact match, or -1, so a test can check how lines are ordered relative to
// one another.
std::ptrdiff_t IndexOf(const std::vector<std::wstring>& pLines, const std::wstring& pLine)
{
    const auto it = std::find(pLines.begin(), pLines.end(), pLine);
    return it == pLines.end() ? -1 : it - pLines.begin();
}

bool Contains(const std::vector<std::wstring>& pLines, const std::wstring& pLine) { return IndexOf(pLines, pLine) >= 0; }

// The fixture for every test: a temporary folder, clocks set to 2024-03-15 14:05:06.789 local, and
// an uninitialised master.
class LogTest : public ::testing::Test {
protected:
    // Members are built in declaration order and destroyed in reverse, so Dir outlives Master and
    // its files, and LogDir can be derived from Dir.
    TTempFolder Dir;
    TFakeClocks Clock{2024, 3, 15, 14, 5, 6, 789};
    TLog Master;
    const fs::path LogDir = Dir.Path() / "log";
    // The name the master writes to in hourly mode for the fixture's clock: the prefix, then year,
    // month and day, then hour 14. It only holds while a test keeps the wall clock inside that
    // hour.
    const std::string HourFile = "OvraMeter_2024-0315-14.log";

    // Default params: UTF-8 file with its mark, files in Dir/log, hourly names unless a test
    // changes the mode, and the fake clocks with no writer thread.
    TLog::S_InitParams Params(TLog::E_Format pFormat = TLog::C_FRM_TEXTFILE_UTF8B)
    {
        TLog::S_InitParams params;
        params.Format = pFormat;
        params.LogPath = Dir.W("log");
        params.FilePrefix = L"OvraMeter";
        params.MesPrefix = L"Приложение";
        Clock.Apply(params);
        return params;
    }
    // The writer thread runs, on the real clocks, into one file a month.
    TLog::S_InitParams ThreadParams()
    {
        auto params = Params();
        params.StartWriterThread = true;
        params.WallClock = nullptr;
        params.TickClock = nullptr;
        // With the real clocks a run could cross an hour; monthly files make that less likely, and
        // the thread tests read every file in the folder anyway.
        params.FileNameMode = TLog::C_FNM_EveryMonth;
        return params;
    }
    // The ASSERT only ends this helper, not the calling test, so a test continues after a failed
    // Init and its later checks fail too.
    void InitMaster(const TLog::S_InitParams& pParams)
    {
        TError err;
        ASSERT_TRUE(Master.Init(err, pParams)) << err.GetFrStr();
    }
    std::vector<std::wstring> FileLines(const std::string& pName) { return Lines(Decode(ReadBytes(LogDir / pName))); }
    // Runs one writer pass and returns the whole hour file, so each call shows everything written
    // so far, not only what this pass added.
    std::vector<std::wstring> PassAndRead()
    {
        Master.WriterPass();
        return FileLines(HourFile);
    }
};

// The tests that run the real writer thread among other threads (also run under ThreadSanitizer).
class LogConcurrency : public LogTest {};

// Counts the opens of files in one folder, through inotify.
class TOpenWatch {
public:
    // Watches the folder for IN_OPEN in non-blocking mode; if the watch cannot be added the
    // descriptor is closed and the object reports itself invalid, which a test checks before
    // relying on it.
    explicit TOpenWatch(const fs::path& pFolder) : pvFd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        if (pvFd >= 0 && inotify_add_watch(pvFd, pFolder.c_str(), IN_OPEN) < 0) {
            close(pvFd);
            pvFd = -1;
        }
    }
    ~TOpenWatch()
    {
        if (pvFd >= 0)
            close(pvFd);
    }
    TOpenWatch(const TOpenWatch&) = delete;
    TOpenWatch& operator=(const TOpenWatch&) = delete;

    bool IsValid() const { return pvFd >= 0; }
    // Whether a file was opened since the last call (the kernel merges repeated events, so not how often).
    bool TakeOpened()
    {
        bool opened = false;
        alignas(inotify_event) char buf[4096];
        ssize_t got = 0;
        // Reads until the non-blocking descriptor has nothing left, so events queued before this
        // call are consumed and the next call sees only newer opens.
        while ((got = read(pvFd, buf, sizeof(buf))) > 0) {
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buf + at);
                opened = opened || (event->mask & IN_OPEN) != 0;
                // Each record is the fixed header followed by len bytes of name, so the next
                // record starts that far on.
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        return opened;
    }

private:
    int pvFd;
};

// The start of the next local hour after pTime.
std::chrono::system_clock::time_point NextHour(std::chrono::system_clock::time_point pTime)
{
    // Clears minutes and seconds and adds an hour; mktime normalises an hour of 24, so 23:40
    // becomes 00:00 of the next day.
    const std::time_t t = std::chrono::system_clock::to_time_t(pTime);
    std::tm tm{};
    localtime_r(&t, &tm);
    tm.tm_sec = 0;
    tm.tm_min = 0;
    ++tm.tm_hour;
    tm.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&tm));
}

// "OvraMeter_YYYY-MMDD-HH.log" of the hour that holds pTime.
std::string HourFileName(std::chrono::system_clock::time_point pTime)
{
    const std::time_t t = std::chrono::system_clock::to_time_t(pTime);
    std::tm tm{};
    localtime_r(&t, &tm);
    char name[64];
    // For 2024-03-15 at 14h this yields "OvraMeter_2024-0315-14.log", the same pattern as
    // HourFile.
    std::strftime(name, sizeof(name), "OvraMeter_%Y-%m%d-%H.log", &tm);
    return name;
}

// Polls every 10 ms for up to pMaxMs, then checks once more, so a condition that turns true right
// at the end still counts.
bool WaitUntil(const std::function<bool()>& pDone, int pMaxMs)
{
    for (int waited = 0; waited < pMaxMs; waited += 10) {
        if (pDone())
            return true;
        Sleep(10);
    }
    return pDone();
}

} // namespace

// Each case uses its own temporary folder, so the folder holds exactly the one file that case's
// format and period produce.
TEST_F(LogTest, FileNamedByPrefixAndPeriodWithItsByteOrderMark)
{
    struct Case {
        TLog::E_Format Format;
        TLog::E_FileNameMode Mode;
        std::wstring Prefix;
        std::string Name;
        std::string Bom;
    };
    // In the last case the 25-letter prefix plus "_" is cut to 20 characters, so the underscore is
    // lost and the date follows "ABCDEFGHIJKLMNOPQRST" directly.
    const Case cases[] = {
        {TLog::C_FRM_TEXTFILE_UTF8B, TLog::C_FNM_EveryHour, L"OvraMeter", "OvraMeter_2024-0315-14.log", "\xEF\xBB\xBF"},
        {TLog::C_FRM_TEXTFILE_UTFWS, TLog::C_FNM_EveryDay, L"OvraMeter", "OvraMeter_2024-0315.log", "\xFF\xFE"},
        {TLog::C_FRM_TEXTFILE_UTF8B, TLog::C_FNM_EveryMonth, L"", "2024-03.log", "\xEF\xBB\xBF"},
        // the prefix with its "_" is cut to 20 characters
        {TLog::C_FRM_TEXTFILE_UTFWS, TLog::C_FNM_EveryHour, L"ABCDEFGHIJKLMNOPQRSTUVWXY", "ABCDEFGHIJKLMNOPQRST2024-0315-14.log",
         "\xFF\xFE"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TTempFolder dir;
        auto params = Params(c.Format);
        params.LogPath = dir.W("log");
        params.FileNameMode = c.Mode;
        params.FilePrefix = c.Prefix;
        {
            TLog log;
            TError err;
            ASSERT_TRUE(log.Init(err, params));
            log.Mes(L"привет");
        } // the last pass writes it
        ASSERT_EQ(FileNames(dir.Path() / "log"), std::vector<std::string>{c.Name});
        const std::string bytes = ReadBytes(dir.Path() / "log" / c.Name);
        EXPECT_EQ(bytes.substr(0, c.Bom.size()), c.Bom);
        EXPECT_EQ(Decode(bytes), L"[MES] 2024-03-15 14:05:06.789 Приложение: привет\r\n");
    }
}

TEST_F(LogTest, ApplicationLogWritesIntoLogUnderTheBaseFolder)
{
    {
        TLog app;
        TError err;
        // AppLogParams uses the real clocks, so the hour file's name is matched by pattern, and
        // the last name in sorted order is the newest.
        ASSERT_TRUE(app.Init(err, TLog::AppLogParams(Dir.W())));
        // A child made with only a parent and a prefix writes through that parent, its segment
        // following the master's prefix after a dot.
        TLog engine(&app, L"Соединение со счётчиком");
        engine.Mes(L"старт");
    }
    const auto names = FileNames(LogDir);
    ASSERT_FALSE(names.empty());
    EXPECT_TRUE(std::regex_match(names.back(), std::regex(R"(OvraMeter_\d{4}-\d{4}-\d{2}\.log)"))) << names.back();
    const std::string bytes = ReadBytes(LogDir / names.back());
    EXPECT_EQ(bytes.substr(0, 3), "\xEF\xBB\xBF");
    EXPECT_NE(Decode(bytes).find(L"Приложение.Соединение со счётчиком: старт\r\n"), std::wstring::npos);
}

// A log's own level decides whether a line is written; a child without a sign is not filtered by
// the level of the log it writes through.
TEST_F(LogTest, PrefixesNestAndLevelsFilterOnlyAtTheSource)
{
    InitMaster(Params());
    TLog engine(&Master, L"Соединение со счётчиком");
    TLog grandchild(&engine, L"X");
    TLog unnamed(&Master, L"");
    TLog underUnnamed(&unnamed, L"Y");
    TLog quiet(&Master, L"Q", L"quiet");
    TLog belowQuiet(&quiet, L"G");

    // Levels are set by sign on the master and apply to every log made with that sign, including
    // ones created later.
    ASSERT_TRUE(Master.SetLogLevel(L"quiet", TLog::C_Lvl_Wrn | TLog::C_Lvl_Mes));
    EXPECT_EQ(quiet.GetLogLevel(), 6u);
    EXPECT_EQ(TLog(&Master, L"Late", L"quiet").GetLogLevel(), 6u); // a new log follows the stored sign

    Master.Mes(L"m");
    grandchild.Mes(L"a");
    unnamed.Wrn(L"b");
    underUnnamed.Mes(L"c");
    quiet.Err(L"dropped");
    belowQuiet.Err(L"passes");
    quiet.BinSend(L"bin", {0x01});
    quiet.BinFlush();
    Master.Dbg(L"debug dropped");
    Master.SetLogLevel(L"quiet", TLog::C_Lvl_Debug);
    quiet.Dbg(L"debug");

    const auto lines = PassAndRead();
    // The quiet log's error line is missing because its mask holds only warnings and messages; its
    // grandchild's error still passes, and the unnamed child adds no segment to its prefix.
    const std::vector<std::wstring> expected = {
        L"[MES] Приложение: m",
        L"[MES] Приложение.Соединение со счётчиком.X: a",
        L"[WRN] Приложение: b",
        L"[MES] Приложение.Y: c",
        L"[ERR] Приложение.Q.G: passes",
        L"[BTx] Приложение.Q: {1 Byte(s)}: bin",
        L"01",
        L"[MES] Приложение.Q: << END BIN DATA (0 ms) 1 >>",
        L"[DBG] Приложение.Q: debug",
    };
    EXPECT_EQ(lines, expected);
    std::vector<std::wstring> sink;
    EXPECT_FALSE(Master.GetLogSign(sink));
}

// Nothing here may touch the freed master: lines vanish, ErrDelay gives no id (0) and there is
// nothing to drop.
TEST_F(LogTest, ChildOfADestroyedMasterWritesNothing)
{
    auto master = std::make_unique<TLog>();
    TError err;
    ASSERT_TRUE(master->Init(err, Params()));
    TLog child(master.get(), L"C");
    master.reset();
    child.Mes(L"nowhere");
    EXPECT_EQ(child.ErrDelay(L"x", 10), 0u);
    EXPECT_FALSE(child.ErrDelayDrop(1));
    child.BinFlush();
}

// Detaching either end (the child forgets its parent, or the parent lets the child go) unlinks both, so
// destroying them afterwards in either order touches nothing freed and lets no line through.
TEST_F(LogTest, DetachedChildAndParentGoInEitherOrder)
{
    // Covers both ways of detaching, each with both destruction orders: four runs, each in its own
    // folder.
    enum E_Detach { C_ChildClearsParent, C_ParentClearsSlave };
    for (const E_Detach detach : {C_ChildClearsParent, C_ParentClearsSlave}) {
        for (const bool childFirst : {true, false}) {
            SCOPED_TRACE(std::string(detach == C_ChildClearsParent ? "ClearParent" : "ClearSlave") +
                         (childFirst ? ", child destroyed first" : ", parent destroyed first"));
            TTempFolder dir;
            auto params = Params();
            params.LogPath = dir.W("log");
            auto master = std::make_unique<TLog>();
            TError err;
            ASSERT_TRUE(master->Init(err, params));
            auto parent = std::make_unique<TLog>(master.get(), L"P");
            auto child = std::make_unique<TLog>(parent.get(), L"C", L"sign");
            // A dump is left pending before the detach, so each run checks that leaving does not
            // lose it.
            child->BinSend(L"pending", {0x01, 0x02});
            if (detach == C_ChildClearsParent)
                child->ClearParent();
            else
                parent->ClearSlave(child.get());
            child->Mes(L"after detach");
            if (childFirst) {
                child.reset();
                parent->SetLogLevel(L"sign", TLog::C_Lvl_Debug);
                parent->Mes(L"parent alone");
                parent.reset();
            } else {
                parent.reset();
                child->SetLogLevel(L"sign", TLog::C_Lvl_Debug);
                child->Mes(L"child alone");
                child.reset();
            }
            master->Mes(L"master");
            master.reset();

            const std::wstring text = Decode(ReadBytes(dir.Path() / "log" / HourFile));
            const auto lines = Lines(text);
            // The dump that was pending when the child left is written, not lost.
            EXPECT_TRUE(Contains(lines, L"[BTx] Приложение.P.C: {2 Byte(s)}: pending"));
            EXPECT_EQ(text.find(L"after detach"), std::wstring::npos);
            EXPECT_EQ(text.find(L"child alone"), std::wstring::npos);
            // The parent's line can only appear when the parent outlives the child; in the other
            // order it is already gone.
            EXPECT_EQ(Contains(lines, L"[MES] Приложение.P: parent alone"), childFirst);
            EXPECT_TRUE(Contains(lines, L"[MES] Приложение: master"));
        }
    }
}

// With the real writer thread, destroying the master still writes what the child queued before,
// including its open dump.
TEST_F(LogTest, MasterDestroyedBeforeItsChildWritesTheChildsPendingLinesAndDump)
{
    auto params = ThreadParams();
    auto master = std::make_unique<TLog>();
    TError err;
    ASSERT_TRUE(master->Init(err, params));
    TLog child(master.get(), L"C");
    child.Mes(L"last words");
    child.BinSend(L"tail", {0x42, 0x43});
    master.reset();
    child.Mes(L"after");

    std::wstring text;
    for (const auto& name : FileNames(LogDir))
        text += Decode(ReadBytes(LogDir / name));
    const auto lines = Lines(text);
    EXPECT_TRUE(Contains(lines, L"[MES] Приложение.C: last words"));
    EXPECT_TRUE(Contains(lines, L"[BTx] Приложение.C: {2 Byte(s)}: tail"));
    EXPECT_TRUE(Contains(lines, L"42 43"));
    EXPECT_EQ(text.find(L"after"), std::wstring::npos);
}

// Binary data from one source in one direction merges into a single dump; its header text comes
// from the first call only, as "ignored header" shows.
TEST_F(LogTest, BinaryTrafficGroupsIntoOneDumpPerSourceAndDirection)
{
    InitMaster(Params());
    TLog a(&Master, L"A");
    TLog b(&Master, L"B");

    a.BinSend(L"frame", {0x01, 0x02});
    Clock.Ticks += 10;
    a.BinSend(L"ignored header", {0x03});
    b.BinSend(L"b frame", {0x09});
    a.BinSend(L"more", {0x04});
    // A change of direction on A ends A's send dump; B's dump is not yet due, so the pass writes
    // only A's.
    a.BinReceive(L"reply", {0xAA, 0xBB}); // direction change writes A's send dump now
    Master.WriterPass();                 // nothing else is due yet
    auto lines = FileLines(HourFile);
    const std::vector<std::wstring> sendDump = {
        L"[BTx] Приложение.A: {4 Byte(s)}: frame",
        L"01 02 03 04",
        L"[MES] Приложение.A: << END BIN DATA (10 ms) 1 >>",
    };
    EXPECT_EQ(lines, sendDump);
    // the header carries the time of the first bytes
    const std::string raw = ReadBytes(LogDir / HourFile);
    // The header time is the wall time less the dump's age: the ticks moved 10 ms and the wall
    // clock did not, so 14:05:06.789 becomes 06.779.
    EXPECT_NE(raw.find("[BTx] 2024-03-15 14:05:06.779 "), std::string::npos);

    // After 501 more ticks the receive dump is written with that age, and its trailing count is 2,
    // against 1 for a dump written on its first inspection.
    Clock.Ticks += 501;
    lines = PassAndRead();
    const auto rx = IndexOf(lines, L"[BRx] Приложение.A: {2 Byte(s)}: reply");
    ASSERT_GE(rx, 0);
    EXPECT_EQ(lines[rx + 1], L"AA BB");
    EXPECT_EQ(lines[rx + 2], L"[MES] Приложение.A: << END BIN DATA (501 ms) 2 >>");
    EXPECT_TRUE(Contains(lines, L"[BTx] Приложение.B: {1 Byte(s)}: b frame"));
    // Three dump headers in all: A's send, A's receive and B's send.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::wstring& l) { return l.rfind(L"[B", 0) == 0; }),
              3);

    // a line of the source writes its pending dump first
    a.BinSend(L"late", {0x05});
    a.Mes(L"после");
    lines = PassAndRead();
    const auto dump = IndexOf(lines, L"[BTx] Приложение.A: {1 Byte(s)}: late");
    ASSERT_GE(dump, 0);
    // The dump's header, hex line and end line come first, so the message follows three lines
    // after the header.
    EXPECT_EQ(IndexOf(lines, L"[MES] Приложение.A: после"), dump + 3);
}

// A dump shows at most its shown bytes, in hexadecimal, in either file encoding and on the console; its header
// counts them all.
TEST_F(LogTest, ADumpShowsAtMostItsShownBytesInEitherEncoding)
{
    for (const TLog::E_Format format : {TLog::C_FRM_TEXTFILE_UTF8B, TLog::C_FRM_TEXTFILE_UTFWS}) {
        SCOPED_TRACE(format);
        TTempFolder dir;
        auto params = Params(format);
        params.LogPath = dir.W("log");
        // Only four of the six bytes appear in hex, while the header still counts all six.
        params.HEX_MaxSize = 4;
        std::wstring console;
        {
            TLog log;
            TError err;
            ASSERT_TRUE(log.Init(err, params));
            // The final true also copies the dump into the console buffer that GetConsole reads.
            log.BinSend(L"frame", {0x0A, 0x1B, 0xC2, 0xFF, 0x00, 0x01}, true);
            log.BinFlush();
            log.WriterPass();
            ASSERT_TRUE(log.GetConsole(console, true));
        }
        const std::vector<std::wstring> dump = {L"[BTx] Приложение: {6 Byte(s)}: frame", L"0A 1B C2 FF",
                                                L"[MES] Приложение: << END BIN DATA (0 ms) 1 >>"};
        EXPECT_EQ(Lines(Decode(ReadBytes(dir.Path() / "log" / HourFile))), dump);
        EXPECT_EQ(Lines(console), dump);
    }
}

// Every kind of line, byte for byte in either file encoding: the tag, the time (a new second, a new day), the
// prefixes, the counts of a dump and its end, a text block and a delayed line, as the file has always held them.
TEST_F(LogTest, EveryKindOfLineIsWrittenByteForByteInEitherEncoding)
{
    const std::wstring expected =
        L"[MES] 2024-03-15 14:05:06.789 Приложение: привет\r\n"
        L"[WRN] 2024-03-15 14:05:06.789 Приложение.Соединение со счётчиком: внимание\r\n"
        L"[ERR] 2024-03-15 14:05:06.789 Приложение.Соединение со счётчиком.Q: ошибка 7\r\n"
        L"[DBG] 2024-03-15 14:05:06.789 Приложение.Соединение со счётчиком.Q: отладка\r\n"
        L"[TEXT] 2024-03-15 14:05:06.789 Приложение.Соединение со счётчиком Заголовок\r\nl1\r\nl2\r\n"
        L"[BTx] 2024-03-15 14:05:06.789 Приложение.Соединение со счётчиком: {1234 Byte(s)}: кадр\r\n"
        L"00 01 02 03\r\n"
        L"[MES] 2024-03-15 14:05:08.024 Приложение.Соединение со счётчиком: << END BIN DATA (1235 ms) 1 >>\r\n"
        L"[BRx] 2024-03-15 14:05:08.024 Приложение.Соединение со счётчиком: {2 Byte(s)}: ответ\r\n"
        L"AA BB\r\n"
        L"[MES] 2024-03-15 14:05:08.024 Приложение.Соединение со счётчиком: << END BIN DATA (0 ms) 1 >>\r\n"
        L"[ERR] 2024-03-16 00:00:00.005 Приложение!!! WD 1000 !!! Соединение со счётчиком.Зависание!\r\n";
    // The expected UTF-16 bytes are built low byte first from each wchar_t, which holds because
    // every character here fits in 16 bits.
    std::string utf16 = "\xFF\xFE";
    for (const wchar_t c : expected) {
        utf16 += static_cast<char>(c & 0xFF);
        utf16 += static_cast<char>((c >> 8) & 0xFF);
    }
    const std::string utf8 = "\xEF\xBB\xBF" + StrConvert_WStrToUtf8(expected);
    for (const TLog::E_Format format : {TLog::C_FRM_TEXTFILE_UTF8B, TLog::C_FRM_TEXTFILE_UTFWS}) {
        SCOPED_TRACE(format);
        TTempFolder dir;
        // A separate clock for this loop, so the time moved in one format does not carry into the
        // next.
        TFakeClocks clock{2024, 3, 15, 14, 5, 6, 789};
        auto params = Params(format);
        clock.Apply(params);
        params.LogPath = dir.W("log");
        params.FileNameMode = TLog::C_FNM_EveryMonth;
        params.HEX_MaxSize = 4;
        {
            TLog master;
            TError err;
            ASSERT_TRUE(master.Init(err, params));
            TLog engine(&master, L"Соединение со счётчиком");
            TLog q(&engine, L"Q", L"q");
            ASSERT_TRUE(master.SetLogLevel(L"q", TLog::C_Lvl_Dbg | TLog::C_Lvl_Err));
            master.Mes(L"привет");
            engine.Wrn(L"внимание");
            q.Err(L"ошибка 7");
            q.Dbg(L"отладка");
            engine.Text(L" Заголовок", std::vector<std::wstring>{L"l1\r\n", L"l2\r\n"});
            TByteVector frame(1233);
            for (std::size_t i = 0; i < frame.size(); ++i)
                frame[i] = static_cast<unsigned char>(i);
            engine.BinSend(L"кадр", frame);
            // A send with an empty header joins the open dump: 1233 + 1 gives the 1234 bytes the
            // header counts.
            engine.BinSend(L"", {0x01});
            // Moving both clocks by 1235 ms gives the end line its age and the stamp 14:05:08.024.
            clock.WallMs += 1235;
            clock.Ticks += 1235;
            engine.BinReceive(L"ответ", {0xAA, 0xBB});
            engine.BinFlush();
            master.WriterPass();
            const uint64_t id = engine.ErrDelay(L"Зависание!", 1000);
            ASSERT_NE(id, 0u);
            // 35,691,981 ms is 9:54:51.981, taking 14:05:08.024 to 2024-03-16 00:00:00.005; the
            // 1001 ticks make the 1000 ms delayed line due, and the monthly mode keeps one file
            // across the day.
            clock.WallMs += (9 * 3600 + 54 * 60 + 51) * 1000LL + 981;
            clock.Ticks += 1001;
            master.WriterPass();
        }
        const std::vector<std::string> names = FileNames(dir.Path() / "log");
        ASSERT_EQ(names.size(), 1u);
        EXPECT_EQ(ReadBytes(dir.Path() / "log" / names[0]), format == TLog::C_FRM_TEXTFILE_UTF8B ? utf8 : utf16);
    }
}

// A delayed line is written only when a pass finds its wait strictly exceeded and it has not been
// dropped.
TEST_F(LogTest, DelayedErrorLineAppearsOnlyWhenNotDroppedInTime)
{
    InitMaster(Params());
    TLog engine(&Master, L"Соединение со счётчиком");
    const std::wstring watchdog =
        L"[ERR] Приложение!!! WD 1000 !!! Соединение со счётчиком.Зависание обратной функции!";

    const uint64_t dropped = engine.ErrDelay(L"Зависание обратной функции!", 1000);
    ASSERT_NE(dropped, 0u);
    Clock.Ticks += 999;
    Master.WriterPass();
    // A line can be dropped once; a second drop and the id 0 both report false.
    EXPECT_TRUE(engine.ErrDelayDrop(dropped));
    EXPECT_FALSE(engine.ErrDelayDrop(dropped));
    EXPECT_FALSE(engine.ErrDelayDrop(0));
    Clock.Ticks += 5000;
    EXPECT_TRUE(PassAndRead().empty());

    const uint64_t kept = engine.ErrDelay(L"Зависание обратной функции!", 1000);
    Clock.Ticks += 1000;
    // Exactly 1000 ticks is not yet due; one more tick is.
    EXPECT_TRUE(PassAndRead().empty()); // due only after the wait has passed
    Clock.Ticks += 1;
    EXPECT_EQ(PassAndRead(), std::vector<std::wstring>{watchdog});
    EXPECT_FALSE(engine.ErrDelayDrop(kept));

    // several due lines: one per pass
    engine.ErrDelay(L"1", 10);
    engine.ErrDelay(L"2", 10);
    Clock.Ticks += 11;
    // Each pass writes one due line, so the file holds 2 lines after this pass (the watchdog line
    // and "1") and 3 after the next.
    EXPECT_EQ(PassAndRead().size(), 2u);
    EXPECT_EQ(PassAndRead().size(), 3u);

    // no wait: an error line at once, with the console copy
    EXPECT_EQ(engine.ErrDelay(L"сразу", 0), 0u);
    EXPECT_EQ(PassAndRead().back(), L"[ERR] Приложение.Соединение со счётчиком: сразу");
    std::wstring console;
    EXPECT_TRUE(Master.GetConsole(console, true));
    EXPECT_NE(console.find(L"сразу"), std::wstring::npos);

    // A log that was never initialised gives no id.
    TLog notInit;
    EXPECT_EQ(notInit.ErrDelay(L"x", 10), 0u);
}

// A watchdog armed and dropped again and again writes the line of ErrDelay, once, only for an arm it was not
// dropped from in time.
TEST_F(LogTest, WatchdogWritesTheDelayedLineOnlyForAnArmNotDroppedInTime)
{
    InitMaster(Params());
    TLog engine(&Master, L"Соединение со счётчиком");
    TLog transport(&engine, L"TCPClient");
    TLog::TWatchdog watchdog(&transport, L"Зависание обратной функции", 1000);
    const std::wstring line =
        L"[ERR] Приложение!!! WD 1000 !!! Соединение со счётчиком.TCPClient.Зависание обратной функции";

    // Each arm is held for exactly its 1000 ms wait, which is not past it, so each drop in time
    // succeeds and nothing is written.
    for (int i = 0; i < 3; ++i) {
        watchdog.Arm();
        Clock.Ticks += 1000;
        Master.WriterPass();
        EXPECT_TRUE(watchdog.Drop());
    }
    // Dropping a watchdog that is not armed reports false.
    EXPECT_FALSE(watchdog.Drop());
    Clock.Ticks += 5000;
    EXPECT_TRUE(PassAndRead().empty());

    watchdog.Arm();
    Clock.Ticks += 1001;
    EXPECT_EQ(PassAndRead(), std::vector<std::wstring>{line});
    EXPECT_FALSE(watchdog.Drop());
    // A second pass adds nothing: the line of one arm is written once.
    EXPECT_EQ(PassAndRead(), std::vector<std::wstring>{line});
    std::wstring console;
    ASSERT_TRUE(Master.GetConsole(console, true));
    EXPECT_NE(console.find(L"!!! WD 1000 !!! "), std::wstring::npos);
}

// A watchdog reports only while its log reaches a writer: made on a log that reaches none it does nothing, and
// once its log is detached it writes nothing more; it may outlive its log and the master.
TEST_F(LogTest, WatchdogWritesNothingWithoutAWriter)
{
    InitMaster(Params());
    // A log made with a null parent reaches no writer, so a watchdog on it, or on no log at all,
    // cannot report its arm dropped.
    TLog orphan(nullptr, L"x");
    TLog::TWatchdog nowhere(&orphan, L"n", 10);
    TLog::TWatchdog none(nullptr, L"n", 10);
    nowhere.Arm();
    none.Arm();
    EXPECT_FALSE(nowhere.Drop());
    EXPECT_FALSE(none.Drop());

    auto child = std::make_unique<TLog>(&Master, L"child");
    TLog::TWatchdog detached(child.get(), L"d", 10);
    // After detaching, the watchdog's arm finds no writer; even once due, nothing reaches the
    // file.
    child->ClearParent();
    detached.Arm();
    Clock.Ticks += 11;
    EXPECT_TRUE(PassAndRead().empty());

    auto gone = std::make_unique<TLog>(&Master, L"gone");
    TLog::TWatchdog outliving(gone.get(), L"o", 10);
    // The watchdog keeps working after its log is destroyed, but writes nothing.
    gone.reset();
    outliving.Arm();
    Clock.Ticks += 11;
    EXPECT_TRUE(PassAndRead().empty());
}

TEST_F(LogTest, DelayedListIsBounded)
{
    InitMaster(Params());
    // Every slot up to C_Log_MaxDelayedLines gets an id; the next ErrDelay gets 0.
    for (std::size_t i = 0; i < C_Log_MaxDelayedLines; ++i)
        ASSERT_NE(Master.ErrDelay(L"x", 100), 0u);
    EXPECT_EQ(Master.ErrDelay(L"x", 100), 0u);
}

TEST_F(LogTest, WatchdogOnTheRealWriterThread)
{
    // Built without the helper, so the real clocks apply and the writer thread is not turned off.
    TLog::S_InitParams params;
    params.Format = TLog::C_FRM_TEXTFILE_UTF8B;
    params.LogPath = Dir.W("log");
    params.MesPrefix = L"Приложение";
    params.FileNameMode = TLog::C_FNM_EveryMonth;
    InitMaster(params);
    TLog engine(&Master, L"E");
    const uint64_t dropped = engine.ErrDelay(L"dropped", 20);
    engine.ErrDelay(L"kept", 20);
    ASSERT_TRUE(engine.ErrDelayDrop(dropped));

    std::wstring text;
    // Polls up to 500 times at 10 ms; the text is appended each round, which is enough for finding
    // strings.
    for (int i = 0; i < 500 && text.find(L"kept") == std::wstring::npos; ++i) {
        Sleep(10);
        for (const auto& name : FileNames(LogDir))
            text += Decode(ReadBytes(LogDir / name));
    }
    EXPECT_NE(text.find(L"Приложение!!! WD 20 !!! E.kept"), std::wstring::npos);
    EXPECT_EQ(text.find(L"dropped"), std::wstring::npos);
}

// On the real writer thread, which sleeps while it has nothing to do: an armed watchdog has it wake when due, a
// dropped one leaves nothing, and a watchdog may stay after its log and the master have gone.
TEST_F(LogConcurrency, WatchdogWakesTheSleepingWriterWhenDue)
{
    auto master = std::make_unique<TLog>();
    TError err;
    ASSERT_TRUE(master->Init(err, ThreadParams()));
    auto engine = std::make_unique<TLog>(master.get(), L"E");
    TLog::TWatchdog kept(engine.get(), L"kept", 20);
    TLog::TWatchdog dropped(engine.get(), L"dropped", 20);
    dropped.Arm();
    kept.Arm();
    ASSERT_TRUE(dropped.Drop());

    std::wstring text;
    for (int i = 0; i < 500 && text.find(L"kept") == std::wstring::npos; ++i) {
        Sleep(10);
        text.clear();
        for (const auto& name : FileNames(LogDir))
            text += Decode(ReadBytes(LogDir / name));
    }
    EXPECT_NE(text.find(L"Приложение!!! WD 20 !!! E.kept"), std::wstring::npos);
    EXPECT_EQ(text.find(L"dropped"), std::wstring::npos);
    // Once written, the watchdog is no longer armed, so Drop reports false.
    EXPECT_FALSE(kept.Drop());

    kept.Arm();
    engine.reset();
    master.reset();
    // Arming after the log and the master are gone must still work, and the drop of that arm
    // succeeds.
    kept.Arm();
    EXPECT_TRUE(kept.Drop());
}

// Watchdogs armed and dropped on several threads while the writer thread logs, sleeps and wakes: a dropped arm
// never writes its line, one left armed is written once, and the watchdogs may outlive the master.
TEST_F(LogConcurrency, WatchdogsArmedAndDroppedOnManyThreadsWhileTheWriterRuns)
{
    constexpr int threadCount = 4;
    constexpr int arms = 2000;
    auto master = std::make_unique<TLog>();
    TError err;
    ASSERT_TRUE(master->Init(err, ThreadParams()));
    std::vector<std::unique_ptr<TLog>> children;
    std::vector<std::unique_ptr<TLog::TWatchdog>> slow;
    std::vector<std::unique_ptr<TLog::TWatchdog>> due;
    for (int t = 0; t < threadCount; ++t) {
        children.push_back(std::make_unique<TLog>(master.get(), L"T" + std::to_wstring(t)));
        // A 60 s wait is never reached during the run, so every drop must succeed; a failed drop
        // would mean a line was written.
        slow.push_back(std::make_unique<TLog::TWatchdog>(children.back().get(), L"slow", 60000));
        // A 1 ms watchdog, armed once per thread after its loop, must give exactly one line per
        // thread.
        due.push_back(std::make_unique<TLog::TWatchdog>(children.back().get(), L"due", 1));
    }
    std::atomic<int> written{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t)
        threads.emplace_back([&, t] {
            // Every hundredth arm also queues a line, so the writer wakes and works while arms and
            // drops are going on.
            for (int i = 0; i < arms; ++i) {
                slow[t]->Arm();
                if (i % 100 == 0)
                    children[t]->Mes(L"line");
                if (!slow[t]->Drop())
                    ++written;
            }
            due[t]->Arm();
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(written.load(), 0);

    std::wstring text;
    std::vector<std::wstring> lines;
    const auto dueLines = [&lines] {
        return std::count_if(lines.begin(), lines.end(),
                             [](const std::wstring& l) { return l.find(L"!!! WD 1 !!! T") != std::wstring::npos; });
    };
    // Re-reads every file up to 500 times at 10 ms until each thread's due line shows up.
    for (int i = 0; i < 500 && dueLines() < threadCount; ++i) {
        Sleep(10);
        text.clear();
        for (const auto& name : FileNames(LogDir))
            text += Decode(ReadBytes(LogDir / name));
        lines = Lines(text);
    }
    for (int t = 0; t < threadCount; ++t)
        EXPECT_EQ(std::count(lines.begin(), lines.end(),
                             L"[ERR] Приложение!!! WD 1 !!! T" + std::to_wstring(t) + L".due"),
                  1);
    EXPECT_EQ(text.find(L"slow"), std::wstring::npos);
    for (const auto& watchdog : due)
        EXPECT_FALSE(watchdog->Drop());

    // Arming after the master is gone checks that a watchdog may outlive it.
    master.reset();
    for (auto& watchdog : slow)
        watchdog->Arm();
}

TEST_F(LogTest, RotatesAtTheSizeLimitAndAtANewPeriod)
{
    auto params = Params();
    // The 80-character line alone passes 64 bytes, so the next line goes to a numbered file.
    params.MaxFileSizeBytes = 64;
    InitMaster(params);
    Master.Mes(std::wstring(80, L'x'));
    Master.WriterPass();
    Master.Mes(L"второй");
    Master.WriterPass();
    const std::string second = "OvraMeter_2024-0315-14(00001).log";
    // The numbered name sorts first because "(" comes before "." after "14".
    EXPECT_EQ(FileNames(LogDir), (std::vector<std::string>{second, HourFile}));
    EXPECT_EQ(FileLines(second), std::vector<std::wstring>{L"[MES] Приложение: второй"});

    Clock.WallMs += 3600 * 1000;
    // An hour later the 15h file is made at the pass even with nothing queued, holding just the
    // mark.
    Master.WriterPass(); // a new period creates its file even with nothing to write
    const std::string next = "OvraMeter_2024-0315-15.log";
    EXPECT_EQ(ReadBytes(LogDir / next), "\xEF\xBB\xBF");
    Master.Mes(L"третий");
    Master.WriterPass();
    EXPECT_EQ(FileLines(next), std::vector<std::wstring>{L"[MES] Приложение: третий"});
}

// The file is not looked for again at every write, yet one moved or removed meanwhile comes back at the next.
TEST_F(LogTest, AFileMovedOrRemovedComesBackAtTheNextWrite)
{
    InitMaster(Params());
    Master.Mes(L"первый");
    Master.WriterPass();
    // The writer keeps its open file between writes, yet the renamed file is noticed and the next
    // line goes into a newly created hour file.
    fs::rename(LogDir / HourFile, LogDir / "moved.log");
    Master.Mes(L"второй");
    Master.WriterPass();
    EXPECT_EQ(FileLines("moved.log"), std::vector<std::wstring>{L"[MES] Приложение: первый"});
    EXPECT_EQ(FileLines(HourFile), std::vector<std::wstring>{L"[MES] Приложение: второй"});

    // A removed file is likewise recreated, starting with its mark.
    fs::remove(LogDir / HourFile);
    Master.Mes(L"третий");
    EXPECT_EQ(PassAndRead(), std::vector<std::wstring>{L"[MES] Приложение: третий"});
    EXPECT_EQ(ReadBytes(LogDir / HourFile).substr(0, 3), "\xEF\xBB\xBF");
}

// Lines and a dump queued by logs that go before the writer takes them are written with their own prefixes.
TEST_F(LogTest, LinesQueuedByLogsThatWentKeepTheirPrefixes)
{
    InitMaster(Params());
    auto parent = std::make_unique<TLog>(&Master, L"P");
    auto child = std::make_unique<TLog>(parent.get(), L"C");
    child->Mes(L"queued");
    child->BinSend(L"pending", {0x01});
    parent->Mes(L"parent queued");
    // Lines already queued keep the prefixes they had, so they are written even though the parent
    // is gone; "after", queued once the chain was broken, is not.
    parent.reset(); // the child no longer reaches the writer
    child->Mes(L"after");
    // The child's destruction ends its pending dump, which therefore lands after the parent's
    // queued line.
    child.reset();
    TLog other(&Master, L"O");
    other.Mes(L"other");
    EXPECT_EQ(PassAndRead(), (std::vector<std::wstring>{L"[MES] Приложение.P.C: queued",
                                                        L"[MES] Приложение.P: parent queued",
                                                        L"[BTx] Приложение.P.C: {1 Byte(s)}: pending", L"01",
                                                        L"[MES] Приложение.P.C: << END BIN DATA (0 ms) 1 >>",
                                                        L"[MES] Приложение.O: other"}));
}

TEST_F(LogTest, SecretsNeverReachTheFileOrTheConsole)
{
    auto params = Params();
    params.HEX_ASCII_Mode = TLog::C_HL_ASCIIRight;
    InitMaster(params);
    TLog engine(&Master, L"E");
    // The mask ranges are start and length: 2 and 6 cover "Secret", 8 and 100 cover the last byte
    // and is cut at the end, and 100 and 1 lies past it, so seven of nine bytes show as 2A.
    const TByteVector aarq = {0x60, 0x36, 'S', 'e', 'c', 'r', 'e', 't', 0x61};
    engine.BinSend(L"AARQ", aarq, {{2, 6}, {8, 100}, {100, 1}}, true);
    engine.BinFlush();
    // Any wrapped secret is shown as eight asterisks, whatever its length, so six letters become
    // "********".
    engine.Mes(L"Пароль: " + TLog::SecretText(L"Secret") + L", далее", true);
    engine.Text(L"Ключи", L"key=" + TLog::SecretText(L"Secret") + L"\r\n", true);
    engine.ErrDelay(L"pw " + TLog::SecretText(L"Secret"), 0);
    // An opened secret that is never closed is masked to the end of the line.
    engine.Wrn(std::wstring(L"open ") + TLog::C_SecretOpen + L"Secret never closed", true);

    const auto lines = PassAndRead();
    const std::wstring text = Decode(ReadBytes(LogDir / HourFile));
    std::wstring console;
    ASSERT_TRUE(Master.GetConsole(console, true));
    // Both the file and the console copy are checked, including the ASCII column that
    // C_HL_ASCIIRight adds next to the hex.
    for (const std::wstring& out : {text, console}) {
        EXPECT_EQ(out.find(L"Secret"), std::wstring::npos);
        EXPECT_EQ(out.find(L"53 65 63"), std::wstring::npos);
        EXPECT_NE(out.find(L"60 36 2A 2A 2A 2A 2A 2A 2A"), std::wstring::npos);
    }
    EXPECT_TRUE(Contains(lines, L"[MES] Приложение.E: Пароль: ********, далее"));
    EXPECT_TRUE(Contains(lines, L"key=********"));
    EXPECT_TRUE(Contains(lines, L"[WRN] Приложение.E: open ********"));
}

TEST_F(LogTest, TextBlocksAndConsoleBuffer)
{
    InitMaster(Params());
    TLog child(&Master, L"A");
    // Only the text block asks for a console copy; the master's later line does not, so it is
    // written to the file only.
    child.Text(L" Заголовок", std::vector<std::wstring>{L"l1\r\n", L"l2\r\n"}, true);
    Master.Mes(L"not in console");
    const auto lines = PassAndRead();
    EXPECT_EQ(lines, (std::vector<std::wstring>{L"[TEXT] Приложение.A Заголовок", L"l1", L"l2",
                                                L"[MES] Приложение: not in console"}));
    std::wstring console = L"old";
    // With false the buffer is added after the string's old content, which is why the result
    // starts "old[TEXT] ".
    EXPECT_TRUE(Master.GetConsole(console, false));
    ASSERT_EQ(console.rfind(L"old[TEXT] ", 0), 0u);
    EXPECT_EQ(Lines(console.substr(3)), (std::vector<std::wstring>{L"[TEXT] Приложение.A Заголовок", L"l1", L"l2"}));
    // With true the string is replaced; reading again right after the buffer was taken leaves it
    // empty.
    EXPECT_TRUE(Master.GetConsole(console, true));
    EXPECT_EQ(console, L"");
    // The console buffer lives on the master, so a child has none to hand back.
    EXPECT_FALSE(child.GetConsole(console, true));

    // A log built from a size and a prefix keeps console lines in memory and hands them back
    // through GetConsole.
    TLog memory(2048, L"M");
    memory.Mes(L"in memory", true);
    EXPECT_TRUE(memory.GetConsole(console, true));
    EXPECT_EQ(Lines(console), std::vector<std::wstring>{L"[MES] M: in memory"});
}

TEST_F(LogTest, FullBufferDropsLinesUntilTheNextSwap)
{
    auto params = Params();
    params.BufMaxSize = 50; // one line is about 45 characters
    InitMaster(params);
    Master.Mes(L"a");
    // The limit is checked before a line is added: "a" (about 45) is under 50, so "b" is still
    // taken, and "c", which comes after the limit is passed, is lost.
    Master.Mes(L"b"); // passes the limit by this one line
    Master.Mes(L"c"); // lost
    Master.WriterPass();
    // The pass empties the buffer, so lines are taken again.
    Master.Mes(L"d");
    EXPECT_EQ(PassAndRead(), (std::vector<std::wstring>{L"[MES] Приложение: a", L"[MES] Приложение: b",
                                                        L"[MES] Приложение: d"}));
}

TEST_F(LogTest, InitFailures)
{
    InitMaster(Params());
    TError err;
    // A second Init fails with an object-state error and leaves the first setup working.
    EXPECT_FALSE(Master.Init(err, Params()));
    ASSERT_EQ(err.GetLastCode(), C_ERC_ObjectState);
    EXPECT_EQ(err.GetLastItem()->MesMain, L"Лог уже инициализирован");
    EXPECT_EQ(err.GetLastItem()->MesDetails, L"TLog::Init");

    WriteBytes(Dir.Path() / "blocker", "x");
    auto params = Params();
    // The log folder cannot be made under a plain file; Init fails without adding to err and
    // leaves the log in the error state, where lines are dropped.
    params.LogPath = Dir.W("blocker/log");
    TLog blocked;
    TError quiet;
    EXPECT_FALSE(blocked.Init(quiet, params));
    EXPECT_FALSE(quiet.IsError());
    EXPECT_EQ(blocked.GetWorkState(), TLog::C_WS_Error);
    blocked.Mes(L"goes nowhere");

    TLog orphan(nullptr, L"O");
    EXPECT_EQ(orphan.GetWorkState(), TLog::C_WS_Error);
    EXPECT_EQ(TLog().GetWorkState(), TLog::C_WS_NoInit);
}

TEST_F(LogConcurrency, ManyThreadsWriteThroughChildrenWhileChildrenComeAndGo)
{
    auto params = ThreadParams();
    constexpr int writers = 4;
    constexpr int perWriter = 250;
    {
        TLog master;
        TError err;
        ASSERT_TRUE(master.Init(err, params));
        std::vector<std::thread> threads;
        for (int w = 0; w < writers; ++w)
            threads.emplace_back([&master, w] {
                TLog child(&master, L"W" + std::to_wstring(w));
                for (int i = 0; i < perWriter; ++i) {
                    child.Mes(L"line");
                    child.BinSend(L"tx", {static_cast<unsigned char>(i)});
                    TLog shortLived(&child, L"S");
                    shortLived.Wrn(L"w");
                }
            });
        // Levels change on the main thread while children come and go on the writers, which the
        // line counts must survive.
        for (int i = 0; i < 50; ++i)
            master.SetLogLevel(L"any", TLog::C_Lvl_Details);
        for (auto& t : threads)
            t.join();
    }
    std::wstring text;
    for (const auto& name : FileNames(LogDir))
        text += Decode(ReadBytes(LogDir / name));
    const auto lines = Lines(text);
    // Each of the 4 × 250 messages must appear once; dump lines end with "tx", so they do not
    // match.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::wstring& l) { return l.size() > 6 && l.substr(l.size() - 6) == L": line"; }),
              writers * perWriter);
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::wstring& l) { return l.find(L".S: w") != std::wstring::npos; }),
              writers * perWriter);
}

// An idle log sleeps: within a period it opens no file. When the next period begins it still creates that
// period's file, holding only its byte-order mark; a new line wakes it at once.
TEST_F(LogConcurrency, IdleWriterOpensNothingUntilTheNextPeriod)
{
    using namespace std::chrono;
    // The log's wall clock runs 1.5 s before the start of an hour.
    const auto realNow = system_clock::now();
    // The offset puts the log's clock 1.5 s before the next real hour, so the log starts in one
    // period and reaches the next during the test.
    const auto boundary = NextHour(realNow);
    const auto offset = boundary - milliseconds(1500) - realNow;
    auto params = Params();
    params.StartWriterThread = true;
    params.TickClock = nullptr;
    params.WallClock = [offset] { return system_clock::now() + offset; };
    fs::create_directories(LogDir);
    TOpenWatch watch(LogDir);
    ASSERT_TRUE(watch.IsValid());
    InitMaster(params);

    const std::string first = HourFileName(boundary - seconds(1));
    const std::string next = HourFileName(boundary);
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(LogDir / first); }, 2000));
    // A short pause lets the first file's creation finish; draining the events then leaves only
    // later opens to count.
    Sleep(50);
    watch.TakeOpened();
    Sleep(500);
    // 500 ms of idling with no open shows that the writer, with nothing to write, does not reopen
    // the file.
    EXPECT_FALSE(watch.TakeOpened());
    EXPECT_EQ(ReadBytes(LogDir / first), "\xEF\xBB\xBF");

    // A new file is created before its byte-order mark is written.
    ASSERT_TRUE(WaitUntil([&] { return ReadBytes(LogDir / next).size() >= 3; }, 5000));
    EXPECT_EQ(ReadBytes(LogDir / next), "\xEF\xBB\xBF");
    Master.Mes(L"проснись");
    EXPECT_TRUE(WaitUntil([&] { return Decode(ReadBytes(LogDir / next)).find(L"проснись") != std::wstring::npos; },
                          2000));
}

// A producer faster than the writer waits for room in the full queue instead of losing lines, and its lines and
// dumps keep their order.
TEST_F(LogConcurrency, AFullQueueHoldsTheProducerBackInsteadOfDroppingLines)
{
    auto params = ThreadParams();
    // 300 characters holds only a few lines, so the loop keeps filling the queue faster than the
    // writer drains it.
    params.BufMaxSize = 300; // a few lines
    constexpr int count = 400;
    {
        TLog master;
        TError err;
        ASSERT_TRUE(master.Init(err, params));
        TLog child(&master, L"C");
        for (int i = 0; i < count; ++i) {
            child.BinSend(L"tx", {static_cast<unsigned char>(i)});
            child.Mes(L"line " + std::to_wstring(i));
        }
    }
    std::wstring text;
    for (const auto& name : FileNames(LogDir))
        text += Decode(ReadBytes(LogDir / name));
    const auto lines = Lines(text);
    std::vector<std::wstring> expected;
    for (int i = 0; i < count; ++i) {
        expected.push_back(L"[BTx] Приложение.C: {1 Byte(s)}: tx");
        // Each iteration yields the dump header, the byte in hex, the dump's end line and the
        // message, in that order.
        expected.push_back(Str_ByteToHex(static_cast<unsigned char>(i)));
        expected.push_back(L"[MES] Приложение.C: << END BIN DATA (0 ms) 1 >>");
        expected.push_back(L"[MES] Приложение.C: line " + std::to_wstring(i));
    }
    ASSERT_EQ(lines.size(), expected.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].find(L"END BIN DATA") != std::wstring::npos)
            continue; // the dump's age and inspection count depend on the timing
        ASSERT_EQ(lines[i], expected[i]) << "line " << i;
    }
}
