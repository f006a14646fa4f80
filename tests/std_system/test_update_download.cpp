#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <utime.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "log_test_support.h"
#include "tcp_peer.h"
#include "update_server_emulator.h"
#include "zr_files.h"
#include "zr_log.h"
#include "zr_update_client.h"

// The check for updates against the update server emulator on 127.0.0.1: the emulator lists a fixture
// folder and sends its files with the test peers' own codec; the client selects against an installed folder
// and downloads into the new-files folder, all in one temporary root.
namespace UpdDlTest {

namespace fs = std::filesystem;
using namespace Korvel::System;
using namespace Korvel::Test;
using TUpdDlBehaviour = T_UpdateServerEmulator::S_Behaviour;
using TUpdDlFault = S_TestUpdDownload::E_Fault;

// The server's files carry times long past, so that a file the client wrote but never dated stands out.
constexpr int32_t C_UpdDlTime = 1600000000;
constexpr std::size_t C_UpdDlPart = 65536;

void UpdDlWrite(const fs::path& pFile, std::size_t pSize, int32_t pTime, uint8_t pSeed = 1)
{
    fs::create_directories(pFile.parent_path());
    // A pattern of 251 bytes, so that no part boundary falls on a repetition.
    std::string pattern(251, '\0');
    for (std::size_t i = 0; i < pattern.size(); ++i)
        pattern[i] = static_cast<char>(i * 31 + pSeed);
    std::string bytes;
    bytes.reserve(pSize + pattern.size());
    while (bytes.size() < pSize)
        bytes += pattern;
    bytes.resize(pSize);
    Korvel::System::Test::WriteBytes(pFile, bytes);
    const utimbuf times{pTime, pTime};
    ::utime(pFile.c_str(), &times);
}

std::string UpdDlRead(const fs::path& pFile)
{
    std::string bytes(fs::file_size(pFile), '\0');
    std::ifstream(pFile, std::ios::binary).read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

int64_t UpdDlTimeOf(const fs::path& pPath)
{
    struct stat info {};
    return ::stat(pPath.c_str(), &info) == 0 ? static_cast<int64_t>(info.st_mtime) : -1;
}

// Every path under pRoot with its modification time.
std::map<fs::path, int64_t> UpdDlScan(const fs::path& pRoot)
{
    std::map<fs::path, int64_t> found;
    for (const auto& entry : fs::recursive_directory_iterator(pRoot))
        found[entry.path()] = UpdDlTimeOf(entry.path());
    return found;
}

// What pRoot holds, by path relative to it, with the modification times.
std::map<fs::path, int64_t> UpdDlHeld(const fs::path& pRoot)
{
    std::map<fs::path, int64_t> held;
    for (const auto& [path, time] : UpdDlScan(pRoot))
        held[fs::relative(path, pRoot)] = time;
    return held;
}

// The call-backs in order; answers false once, to the first question after a progress of CancelFrom or
// more, as the program's cancel button does.
class T_UpdDlCalls {
public:
    int CancelFrom = 1000;

    static bool Fun(void* pSelf, int pReason, int pValue)
    {
        return static_cast<T_UpdDlCalls*>(pSelf)->On(pReason, pValue);
    }

    std::vector<std::pair<int, int>> Calls() const
    {
        const std::lock_guard<std::mutex> lock(pvMutex);
        return pvCalls;
    }

    // The values of one reason, in order.
    std::vector<int> Values(int pReason) const
    {
        std::vector<int> values;
        for (const auto& [reason, value] : Calls())
            if (reason == pReason)
                values.push_back(value);
        return values;
    }

private:
    mutable std::mutex pvMutex;
    std::vector<std::pair<int, int>> pvCalls;
    bool pvCancelled = false;

    bool On(int pReason, int pValue)
    {
        const std::lock_guard<std::mutex> lock(pvMutex);
        pvCalls.emplace_back(pReason, pValue);
        const bool asked = pReason == C_UPD_BFReason_Progress || pReason == C_UPD_BFReason_CheckCancel;
        if (pvCancelled || !asked || pValue < CancelFrom || pValue == 100)
            return true;
        pvCancelled = true;
        return false;
    }
};

// A temporary root with the server's fixture folder pkg, the installed folder ware, the new-files folder new
// and the updater's folder work, and the emulator on a port of its own.
class T_UpdDlRig {
public:
    Korvel::System::Test::TTempFolder Root;
    T_UpdateServerEmulator Emulator;
    T_UPD_InitParams Params;
    T_UpdDlCalls Calls;

    T_UpdDlRig()
    {
        pvPeer = T_TcpPeer::Serving([this](T_FdChannel& pChannel) { Emulator.Serve(pChannel); });
        Params.Address = "127.0.0.1";
        Params.Port = pvPeer->Port();
        Params.TO_Connect = C_WideTimeOutMs;
        Params.TO_Read = C_WideTimeOutMs;
        Params.LogLevel = 4;
        Params.Ware_ID = C_SoftWare_OvraMeter;
        Params.Ware_OS = C_UPD_OS_Win32;
        Params.WareFolder = Root.W("ware");
        Params.NewFolder = Root.W("new");
        Params.UpdWorkFolder = Root.W("work");
        for (const char* folder : {"pkg", "ware", "work"})
            fs::create_directories(Root.Path() / folder);
    }

    fs::path Pkg() const { return Root.Path() / "pkg"; }
    fs::path Ware() const { return Root.Path() / "ware"; }
    fs::path New() const { return Root.Path() / "new"; }

    // The emulator serving what pkg holds.
    TUpdDlBehaviour Serving() const
    {
        TUpdDlBehaviour behaviour;
        behaviour.Download.Files = TestUpd_ListFolder(Pkg());
        return behaviour;
    }

    // One check on a new client; returns once the emulator has seen the session end.
    T_UPD_Result Check(const TUpdDlBehaviour& pBehaviour, bool pAutoDL = true)
    {
        Emulator.SetBehaviour(pBehaviour);
        T_UPD_Result result;
        {
            T_UPD_Client client;
            TError err;
            EXPECT_TRUE(client.Init(err, Params));
            EXPECT_TRUE(client.CheckUpdates(err, pAutoDL, &T_UpdDlCalls::Fun, &Calls)) << err.GetFrStr();
            const auto deadline = std::chrono::steady_clock::now() + C_PeerMaxWait;
            while (!client.GetResult(err, result) && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ++pvSessions;
        const auto deadline = std::chrono::steady_clock::now() + C_PeerMaxWait;
        while (Emulator.SessionsEnded() < pvSessions && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_EQ(Emulator.SessionsEnded(), pvSessions);
        return result;
    }

    // One check as Check runs it, written into a verbose log of its own; pLog gets all the log holds.
    T_UPD_Result CheckLogged(const TUpdDlBehaviour& pBehaviour, std::string& pLog)
    {
        Korvel::System::Test::TTempFolder folder;
        T_UPD_Result result;
        {
            TLog log;
            TError err;
            EXPECT_TRUE(log.Init(err, TLog::AppLogParams(folder.W()))) << err.GetFrStr();
            Params.Log = &log;
            result = Check(pBehaviour);
            Params.Log = nullptr;
        }
        for (const auto& entry : fs::recursive_directory_iterator(folder.Path()))
            if (entry.is_regular_file())
                pLog += Korvel::System::Test::ReadBytes(entry.path());
        return result;
    }

    // The sub-commands of the client's UpdInfoRequests, in order.
    std::vector<uint64_t> InfoRequests() const
    {
        std::vector<uint64_t> subCmds;
        for (const S_TestZrs& unit : Emulator.Requests())
            if (TestUpd_TagOf(unit) == TestUpdTag::UpdInfoRequest)
                subCmds.push_back(TestUpd_BodyOf(unit).NumberOf(3, 99));
        return subCmds;
    }

private:
    std::unique_ptr<T_TcpPeer> pvPeer;
    unsigned pvSessions = 0;
};

std::wstring UpdDlText(const T_UPD_Result& pResult)
{
    const TError::Item* item = pResult.CmdError.GetLastItem();
    return item == nullptr ? std::wstring() : item->MesMain;
}

// ---------------- selection ----------------

// The server lists a folder bin and the file bin/app.dat (100 bytes); the installed copy is as each case
// says. The table: whether the file is to come, and the count of new files, with and without the download.
TEST(UpdateDownloadConcurrency, TheSelectionComparesTimeAndSizeWithTheInstalledCopy)
{
    struct S_Case {
        const char* Name;
        int LocalSize; // -1: no installed copy
        int32_t LocalTime;
        bool DirectoryOnly;
        bool Downloaded;
    };
    const S_Case cases[] = {
        {"missing", -1, 0, false, true},
        {"older locally", 100, C_UpdDlTime - 1, false, true},
        {"same time, same size", 100, C_UpdDlTime, false, false},
        {"same time, other size", 99, C_UpdDlTime, false, true},
        {"newer locally", 99, C_UpdDlTime + 1, false, false},
        {"a directory entry", -1, 0, true, false},
    };
    for (const S_Case& c : cases)
        for (const bool autoDL : {true, false}) {
            SCOPED_TRACE(std::string(c.Name) + (autoDL ? ", with download" : ", without download"));
            T_UpdDlRig rig;
            UpdDlWrite(rig.Pkg() / "bin" / "app.dat", 100, C_UpdDlTime);
            if (c.LocalSize >= 0)
                UpdDlWrite(rig.Ware() / "bin" / "app.dat", static_cast<std::size_t>(c.LocalSize), c.LocalTime, 7);
            TUpdDlBehaviour behaviour = rig.Serving();
            ASSERT_EQ(behaviour.Download.Files.size(), 2u);
            if (c.DirectoryOnly)
                behaviour.Download.Files.pop_back();
            const auto installed = UpdDlScan(rig.Ware());

            const T_UPD_Result result = rig.Check(behaviour, autoDL);
            ASSERT_TRUE(result.CmdResult) << UpdDlText(result);
            EXPECT_EQ(result.NewFilesQuantity, c.Downloaded ? 1u : 0u);
            const bool written = c.Downloaded && autoDL;
            EXPECT_EQ(fs::exists(rig.New() / "bin" / "app.dat"), written);
            EXPECT_EQ(rig.InfoRequests(), (written ? std::vector<uint64_t>{0, 2} : std::vector<uint64_t>{0}));
            EXPECT_TRUE(fs::is_directory(rig.New()));
            EXPECT_FALSE(fs::exists(rig.Root.Path() / "new.part")) << "no staging folder stays";
            EXPECT_EQ(UpdDlScan(rig.Ware()), installed) << "the installed folder is only read";
        }
}

// The new-files folder holds the last whole download: a check that downloads nothing leaves it as it was, with
// an empty list, with files selected but no download asked for, and with every file up to date.
TEST(UpdateDownloadConcurrency, ACheckThatDownloadsNothingLeavesTheNewFilesFolderAsItWas)
{
    struct S_Case {
        const char* Name;
        bool Listed;
        bool UpToDate;
        bool AutoDL;
        uint32_t Count;
    };
    const S_Case cases[] = {{"an empty list", false, false, true, 0},
                            {"a check without download", true, false, false, 1},
                            {"every file up to date", true, true, true, 0}};
    for (const S_Case& c : cases) {
        SCOPED_TRACE(c.Name);
        T_UpdDlRig rig;
        UpdDlWrite(rig.New() / "bin" / "kept.dat", 10, C_UpdDlTime);
        if (c.Listed)
            UpdDlWrite(rig.Pkg() / "a.dat", 10, C_UpdDlTime);
        if (c.UpToDate)
            UpdDlWrite(rig.Ware() / "a.dat", 10, C_UpdDlTime);
        const auto before = UpdDlScan(rig.New());
        const T_UPD_Result result = rig.Check(rig.Serving(), c.AutoDL);
        ASSERT_TRUE(result.CmdResult) << UpdDlText(result);
        EXPECT_EQ(result.NewFilesQuantity, c.Count);
        EXPECT_EQ(UpdDlScan(rig.New()), before);
        EXPECT_FALSE(fs::exists(rig.Root.Path() / "new.part"));
    }
}

// A whole download replaces the new-files folder: while its last part is held back by the server the earlier
// download stays as it was and the files so far wait in the staging folder; then it goes, and no staging or
// former folder stays beside the new one.
TEST(UpdateDownloadConcurrency, AWholeDownloadReplacesTheNewFilesFolder)
{
    T_UpdDlRig rig;
    UpdDlWrite(rig.New() / "old" / "left.dat", 10, C_UpdDlTime);
    const auto before = UpdDlScan(rig.New());
    UpdDlWrite(rig.Pkg() / "a.dat", 10, C_UpdDlTime);
    UpdDlWrite(rig.Pkg() / "sub" / "b.dat", 5000, C_UpdDlTime);
    TUpdDlBehaviour behaviour = rig.Serving();
    behaviour.Download.PartSize = 4096;
    // Answer 0 greets, 1 lists, 2 is a.dat, 3 and 4 the parts of b.dat: the last waits until the test has looked.
    const auto lastPart = std::make_shared<T_UpdAnswerGate>();
    behaviour.Faults[4].Hold = lastPart;
    rig.Emulator.SetBehaviour(behaviour);
    T_UPD_Result result;
    {
        T_UPD_Client client;
        TError err;
        ASSERT_TRUE(client.Init(err, rig.Params));
        ASSERT_TRUE(client.CheckUpdates(err, true, &T_UpdDlCalls::Fun, &rig.Calls)) << err.GetFrStr();
        const bool holding = lastPart->AwaitHeld();
        EXPECT_TRUE(holding);
        if (holding) {
            EXPECT_EQ(UpdDlScan(rig.New()), before) << "kept while the download runs";
            const fs::path staging = rig.Root.Path() / "new.part";
            EXPECT_EQ(UpdDlRead(staging / "a.dat"), UpdDlRead(rig.Pkg() / "a.dat"));
            EXPECT_EQ(UpdDlRead(staging / "sub" / "b.dat"), UpdDlRead(rig.Pkg() / "sub" / "b.dat").substr(0, 4096));
        }
        lastPart->Open();
        const auto deadline = std::chrono::steady_clock::now() + C_PeerMaxWait;
        while (!client.GetResult(err, result) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_TRUE(result.CmdResult) << UpdDlText(result);
    EXPECT_EQ(result.NewFilesQuantity, 2u);
    std::vector<fs::path> held;
    for (const auto& [path, time] : UpdDlScan(rig.New()))
        held.push_back(fs::relative(path, rig.New()));
    EXPECT_EQ(held, (std::vector<fs::path>{"a.dat", "sub", "sub/b.dat"}));
    EXPECT_EQ(UpdDlRead(rig.New() / "sub" / "b.dat"), UpdDlRead(rig.Pkg() / "sub" / "b.dat"));
    EXPECT_FALSE(fs::exists(rig.Root.Path() / "new.part"));
    EXPECT_FALSE(fs::exists(rig.Root.Path() / "new.prev"));
    EXPECT_FALSE(fs::exists(rig.Root.Path() / "work" / "download.swap")) << "the swap's mark goes with it";
}

// Two clients of the same folders download at once (two instances of the program): while the first one's last
// part is held back, the second is refused with a message before it asks for a file, and the first one's download
// comes whole into new/.
TEST(UpdateDownloadConcurrency, ASecondDownloadIntoTheSameFoldersIsRefusedWhileOneRuns)
{
    T_UpdDlRig rig;
    UpdDlWrite(rig.Pkg() / "a.dat", 10, C_UpdDlTime);
    UpdDlWrite(rig.Pkg() / "sub" / "b.dat", 5000, C_UpdDlTime);
    TUpdDlBehaviour behaviour = rig.Serving();
    behaviour.Download.PartSize = 4096;
    const auto lastPart = std::make_shared<T_UpdAnswerGate>();
    behaviour.Faults[4].Hold = lastPart;
    rig.Emulator.SetBehaviour(behaviour);
    T_UpdateServerEmulator secondServer;
    secondServer.SetBehaviour(rig.Serving());
    const std::unique_ptr<T_TcpPeer> secondPeer =
        T_TcpPeer::Serving([&secondServer](T_FdChannel& pChannel) { secondServer.Serve(pChannel); });
    T_UPD_InitParams secondParams = rig.Params;
    secondParams.Port = secondPeer->Port();

    T_UPD_Result first;
    T_UPD_Result second;
    {
        T_UPD_Client client;
        TError err;
        ASSERT_TRUE(client.Init(err, rig.Params));
        ASSERT_TRUE(client.CheckUpdates(err, true, &T_UpdDlCalls::Fun, &rig.Calls)) << err.GetFrStr();
        EXPECT_TRUE(lastPart->AwaitHeld());
        {
            T_UPD_Client other;
            T_UpdDlCalls otherCalls;
            EXPECT_TRUE(other.Init(err, secondParams));
            EXPECT_TRUE(other.CheckUpdates(err, true, &T_UpdDlCalls::Fun, &otherCalls)) << err.GetFrStr();
            const auto deadline = std::chrono::steady_clock::now() + C_PeerMaxWait;
            while (!other.GetResult(err, second) && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        lastPart->Open();
        const auto deadline = std::chrono::steady_clock::now() + C_PeerMaxWait;
        while (!client.GetResult(err, first) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_FALSE(second.CmdResult);
    EXPECT_EQ(second.CmdError.GetLastCode(), C_ERC_Busy);
    EXPECT_EQ(second.CmdError.GetFrStr(), L"Обновление уже загружается другой копией программы (дождитесь конца её "
                                          L"загрузки и проверьте обновления снова)");
    std::vector<uint64_t> secondAsked;
    for (const S_TestZrs& unit : secondServer.Requests())
        if (TestUpd_TagOf(unit) == TestUpdTag::UpdInfoRequest)
            secondAsked.push_back(TestUpd_BodyOf(unit).NumberOf(3, 99));
    EXPECT_EQ(secondAsked, std::vector<uint64_t>{0}) << "no file asked for";

    ASSERT_TRUE(first.CmdResult) << UpdDlText(first);
    EXPECT_EQ(first.NewFilesQuantity, 2u);
    EXPECT_EQ(UpdDlRead(rig.New() / "a.dat"), UpdDlRead(rig.Pkg() / "a.dat"));
    EXPECT_EQ(UpdDlRead(rig.New() / "sub" / "b.dat"), UpdDlRead(rig.Pkg() / "sub" / "b.dat"));
    EXPECT_FALSE(fs::exists(rig.Root.Path() / "new.part"));
    EXPECT_FALSE(fs::exists(rig.Root.Path() / "new.prev"));
}

// What a program that ended inside a download or its commit left, as the next check finds it. A commit marks the
// swap in the work folder before its first rename and drops the mark once both renames are on the disk, before
// the former download is deleted. Cut between its renames it left the mark, the last download in new.prev/, the
// whole staging folder new.part/, and new/ missing (the client makes it again, empty); the check puts the last
// download back in new/, and a download then replaces it as usual. Cut while it deleted new.prev/ it left that
// folder half deleted and no mark: new/ holds the new download, or whatever the user left there since (emptied or
// removed it, installing the files), and stays as it is. Cut before its first rename it left the mark alone. Cut
// during a download the program left new.part/. Whatever is left over goes.
TEST(UpdateDownloadConcurrency, ACheckPutsBackOnlyTheDownloadOfASwapCutBetweenItsRenames)
{
    enum class E_New { Missing, Empty, Holds };
    struct S_Case {
        const char* Name;
        bool Marked;
        bool Former; // new.prev/ is there
        E_New New;
        bool AutoDL;
        bool PutBack; // new/ then holds what new.prev/ held; otherwise what it held itself
    };
    const S_Case cases[] = {
        {"cut between the renames, a check without download", true, true, E_New::Missing, false, true},
        {"cut between the renames, empty new/", true, true, E_New::Empty, false, true},
        {"cut between the renames, a download", true, true, E_New::Missing, true, true},
        {"cut while new.prev/ was deleted, new/ emptied since", false, true, E_New::Empty, false, false},
        {"cut while new.prev/ was deleted, new/ removed since", false, true, E_New::Missing, false, false},
        {"cut while new.prev/ was deleted, new/ in place", false, true, E_New::Holds, false, false},
        {"cut between the renames, new/ filled since", true, true, E_New::Holds, false, false},
        {"cut before the first rename", true, false, E_New::Holds, false, false},
    };
    for (const S_Case& c : cases) {
        SCOPED_TRACE(c.Name);
        T_UpdDlRig rig;
        const fs::path former = rig.Root.Path() / "new.prev";
        const fs::path staging = rig.Root.Path() / "new.part";
        const fs::path mark = rig.Root.Path() / "work" / "download.swap";
        if (c.Former)
            UpdDlWrite(former / "bin" / "last.dat", 10, C_UpdDlTime - 7);
        UpdDlWrite(staging / "cut.dat", 3, C_UpdDlTime);
        if (c.Marked)
            Korvel::System::Test::WriteBytes(mark, "");
        if (c.New != E_New::Missing)
            fs::create_directories(rig.New());
        if (c.New == E_New::Holds)
            UpdDlWrite(rig.New() / "latest.dat", 4, C_UpdDlTime - 3);
        std::map<fs::path, int64_t> expected;
        if (c.PutBack)
            expected = UpdDlHeld(former);
        else if (c.New == E_New::Holds)
            expected = UpdDlHeld(rig.New());
        UpdDlWrite(rig.Pkg() / "a.dat", 10, C_UpdDlTime);

        const T_UPD_Result result = rig.Check(rig.Serving(), c.AutoDL);
        ASSERT_TRUE(result.CmdResult) << UpdDlText(result);
        EXPECT_EQ(result.NewFilesQuantity, 1u);
        if (c.AutoDL) {
            EXPECT_EQ(UpdDlHeld(rig.New()).size(), 1u);
            EXPECT_EQ(UpdDlRead(rig.New() / "a.dat"), UpdDlRead(rig.Pkg() / "a.dat"));
        } else {
            EXPECT_EQ(UpdDlHeld(rig.New()), expected);
        }
        EXPECT_FALSE(fs::exists(former));
        EXPECT_FALSE(fs::exists(staging));
        EXPECT_FALSE(fs::exists(mark));
    }
}

// ---------------- the files ----------------

// Every file comes out byte-equal with the server's time: whole (the largest above 8 MiB in one Put), and
// in parts with and without their Offset; a file of exactly one part, one of a byte more, an empty one, one
// in the root and one in a Cyrillic folder.
TEST(UpdateDownloadConcurrency, FilesArriveWholeOrInPartsByteEqualWithTheServersTime)
{
    struct S_File {
        const char* Path;
        std::size_t Size;
    };
    const S_File files[] = {
        {"root.txt", 10},
        {"exact/one.bin", C_UpdDlPart},
        {"exact/more.bin", C_UpdDlPart + 1},
        {"empty.bin", 0},
        {"Справка/разделы/Начало.html", 3 * C_UpdDlPart - 5},
        {"big/large.bin", C_UPD_MaxAnswerBytes + 3},
    };
    struct S_Case {
        const char* Name;
        std::size_t PartSize;
        bool WithOffset;
    };
    const S_Case cases[] = {{"whole", 0, true}, {"parts", C_UpdDlPart, true}, {"parts without Offset", C_UpdDlPart, false}};
    for (const S_Case& c : cases) {
        SCOPED_TRACE(c.Name);
        T_UpdDlRig rig;
        std::size_t parts = 0;
        for (std::size_t i = 0; i < std::size(files); ++i) {
            UpdDlWrite(rig.Pkg() / fs::u8path(files[i].Path), files[i].Size, C_UpdDlTime + static_cast<int32_t>(i),
                       static_cast<uint8_t>(i));
            parts += c.PartSize == 0 ? 1 : std::max<std::size_t>(1, (files[i].Size + c.PartSize - 1) / c.PartSize);
        }
        TUpdDlBehaviour behaviour = rig.Serving();
        behaviour.Download.WareState = C_WareSt_Supported;
        behaviour.Download.PartSize = c.PartSize;
        behaviour.Download.WithOffset = c.WithOffset;
        std::string text;
        const T_UPD_Result result = rig.CheckLogged(behaviour, text);
        ASSERT_TRUE(result.CmdResult) << result.CmdError.GetFrStr();
        EXPECT_EQ(result.ServerState, C_ServSt_Running);
        EXPECT_EQ(result.WareState, C_WareSt_Supported);
        EXPECT_EQ(result.NewFilesQuantity, std::size(files));
        for (const S_File& file : files) {
            SCOPED_TRACE(file.Path);
            const fs::path got = rig.New() / fs::u8path(file.Path);
            const fs::path sent = rig.Pkg() / fs::u8path(file.Path);
            EXPECT_TRUE(UpdDlRead(got) == UpdDlRead(sent));
            EXPECT_EQ(UpdDlTimeOf(got), UpdDlTimeOf(sent));
        }
        EXPECT_EQ(rig.InfoRequests().size(), 1 + parts);
        EXPECT_EQ(rig.Emulator.RequestTags().back(), TestUpdTag::GoodBye);

        const bool inParts = c.PartSize != 0;
        EXPECT_EQ(text.find("Записываю файл целиком") != std::string::npos, !inParts);
        const std::size_t first = text.find("Записываю первый кусок " + rig.Root.Path().string() + "/new.part/Справка");
        EXPECT_EQ(first != std::string::npos, inParts);
        if (inParts) {
            const std::size_t second = text.find("Записываю кусок № 2", first);
            EXPECT_NE(second, std::string::npos);
            EXPECT_NE(text.find("Записываю кусок № 3", second), std::string::npos);
        }
        EXPECT_NE(text.find("Итого новых файлов 6"), std::string::npos);
    }
}

// ---------------- memory ----------------

constexpr uint64_t C_UpdDlMiB = 1024 * 1024;

// A file of pSize bytes that takes next to no room on the disk: zeros, but for the bytes of UpdDlWrite's pattern at its
// start, across a read's boundary in its middle and at its end, so that bytes out of place show.
void UpdDlWriteSparse(const fs::path& pFile, uint64_t pSize, int32_t pTime)
{
    UpdDlWrite(pFile, 100000, pTime);
    const std::string marks = UpdDlRead(pFile);
    fs::resize_file(pFile, pSize);
    std::fstream out(pFile, std::ios::binary | std::ios::in | std::ios::out);
    for (const uint64_t at : {pSize / 2 - 70000, pSize - marks.size()}) {
        out.seekp(static_cast<std::streamoff>(at));
        out.write(marks.data(), static_cast<std::streamsize>(marks.size()));
    }
    out.close();
    const utimbuf times{pTime, pTime};
    ::utime(pFile.c_str(), &times);
}

// Whether two files hold the same bytes, read a mebibyte at a time.
bool UpdDlSameBytes(const fs::path& pA, const fs::path& pB)
{
    if (fs::file_size(pA) != fs::file_size(pB))
        return false;
    std::ifstream a(pA, std::ios::binary);
    std::ifstream b(pB, std::ios::binary);
    std::vector<char> bytesA(C_UpdDlMiB);
    std::vector<char> bytesB(C_UpdDlMiB);
    while (a.read(bytesA.data(), static_cast<std::streamsize>(bytesA.size())) || a.gcount() > 0) {
        b.read(bytesB.data(), static_cast<std::streamsize>(bytesB.size()));
        if (b.gcount() != a.gcount() || !std::equal(bytesA.begin(), bytesA.begin() + a.gcount(), bytesB.begin()))
            return false;
    }
    return true;
}

// A server declares a file of 1 GiB and sends it in one unit, or in parts of 512 MiB, and closes the connection
// once 160 MiB of it are out; or it sends a file of 96 MiB whole. The client keeps a fixed figure of the answers'
// bytes in memory whatever a unit's size: its receive buffer stays far below 64 MiB, where holding the unit would
// take all that came. The file sent whole lands byte for byte with the server's time; the download cut short
// leaves the earlier one as it was.
TEST(UpdateDownloadMemory, AFileSentWholeOrInLargePartsCostsTheClientAFixedFigure)
{
    struct S_Case {
        const char* Name;
        uint64_t Size;
        std::size_t PartSize;
        uint64_t CloseAfter; // 0: all of it is sent
    };
    const S_Case cases[] = {{"1 GiB whole, cut", 1024 * C_UpdDlMiB, 0, 160 * C_UpdDlMiB},
                            {"1 GiB in parts of 512 MiB, cut", 1024 * C_UpdDlMiB, 512 * C_UpdDlMiB, 160 * C_UpdDlMiB},
                            {"96 MiB whole", 96 * C_UpdDlMiB, 0, 0}};
    for (const S_Case& c : cases) {
        SCOPED_TRACE(c.Name);
        T_UpdDlRig rig;
        UpdDlWrite(rig.New() / "f.bin", 7, C_UpdDlTime - 5);
        const auto before = UpdDlScan(rig.New());
        const fs::path sent = rig.Pkg() / "big" / "image.bin";
        UpdDlWriteSparse(sent, c.Size, C_UpdDlTime);
        TUpdDlBehaviour behaviour = rig.Serving();
        behaviour.Download.PartSize = c.PartSize;
        // Answer 0 greets, 1 lists, 2 is the file or its first part.
        behaviour.Faults[2].CloseAfter = c.CloseAfter;
        const T_UPD_Result result = rig.Check(behaviour);
        EXPECT_LE(result.AnswerBytesHeldPeak, 64 * C_UpdDlMiB);
        EXPECT_EQ(rig.InfoRequests(), (std::vector<uint64_t>{0, 2}));
        if (c.CloseAfter == 0) {
            ASSERT_TRUE(result.CmdResult) << result.CmdError.GetFrStr();
            const fs::path got = rig.New() / "big" / "image.bin";
            EXPECT_TRUE(UpdDlSameBytes(got, sent));
            EXPECT_EQ(UpdDlTimeOf(got), C_UpdDlTime);
        } else {
            EXPECT_FALSE(result.CmdResult);
            EXPECT_EQ(result.CmdError.GetLastCode(), C_ERC_Recieve) << result.CmdError.GetFrStr();
            EXPECT_EQ(UpdDlScan(rig.New()), before);
        }
        EXPECT_FALSE(fs::exists(rig.Root.Path() / "new.part"));
    }
}

// ---------------- progress and cancel ----------------

// The percentages of the bytes done only rise, to 100 at the end; a file found up to date counts as done,
// sizes near the top of the range included; with nothing but empty files the client only asks whether to go
// on, with 0. The files go in parts of 4096 bytes.
TEST(UpdateDownloadConcurrency, ProgressRisesToTheEndAndWithoutBytesOnlyAsksForCancel)
{
    struct S_Case {
        const char* Name;
        std::vector<std::size_t> Sizes;
        // The first file is listed with this size and found up to date (0: as it is, to be downloaded).
        uint64_t UpToDateSize;
        std::vector<int> Progress;
    };
    const S_Case cases[] = {
        {"files of 10, 3 and 1 parts", {10 * 4096, 3 * 4096 - 1, 1}, 0,
         {1, 7, 15, 23, 30, 38, 46, 53, 61, 69, 76, 84, 92, 99, 100}},
        {"empty files", {0, 0}, 0, {1, 100}},
        {"2^63 bytes up to date, then 4 parts", {1, 4 * 4096}, 1ull << 63, {1, 99, 100}},
    };
    for (const S_Case& c : cases) {
        SCOPED_TRACE(c.Name);
        T_UpdDlRig rig;
        for (std::size_t i = 0; i < c.Sizes.size(); ++i)
            UpdDlWrite(rig.Pkg() / ("f" + std::to_string(i)), c.Sizes[i], C_UpdDlTime);
        TUpdDlBehaviour behaviour = rig.Serving();
        behaviour.Download.PartSize = 4096;
        if (c.UpToDateSize != 0) {
            UpdDlWrite(rig.Ware() / "f0", 1, C_UpdDlTime + 1);
            behaviour.Download.Files.at(0).Size = c.UpToDateSize;
        }
        const T_UPD_Result result = rig.Check(behaviour);
        ASSERT_TRUE(result.CmdResult) << result.CmdError.GetFrStr();
        EXPECT_EQ(result.NewFilesQuantity, c.UpToDateSize != 0 ? c.Sizes.size() - 1 : c.Sizes.size());

        EXPECT_EQ(rig.Calls.Values(C_UPD_BFReason_Progress), c.Progress);
        // Asked before every part whose percentage has not moved, and about every millisecond of a wait.
        const int last = c.Progress.at(c.Progress.size() - 2);
        for (const int asked : rig.Calls.Values(C_UPD_BFReason_CheckCancel))
            EXPECT_TRUE(asked == 0 || asked == last) << asked;
        EXPECT_EQ(rig.Calls.Calls().back(), std::make_pair(static_cast<int>(C_UPD_BFReason_Complete), 100));
    }
}

// A cancel in the middle of a file ends the check as the user's and the client says GoodBye; the new-files
// folder keeps the earlier download, and nothing of this one stays.
TEST(UpdateDownloadConcurrency, ACancelInTheMiddleOfAFileEndsTheCheckAsTheUsers)
{
    T_UpdDlRig rig;
    UpdDlWrite(rig.New() / "f.bin", 7, C_UpdDlTime - 5);
    const auto before = UpdDlScan(rig.New());
    UpdDlWrite(rig.Pkg() / "f.bin", 10 * 4096, C_UpdDlTime);
    TUpdDlBehaviour behaviour = rig.Serving();
    behaviour.Download.PartSize = 4096;
    rig.Calls.CancelFrom = 30;
    const T_UPD_Result result = rig.Check(behaviour);
    EXPECT_FALSE(result.CmdResult);
    EXPECT_EQ(result.CmdError.GetLastCode(), C_ERC_UserCancel);
    EXPECT_EQ(result.GetFrStr_ComResult(), L"Ошибка: Операция прервана пользователем");
    EXPECT_EQ(result.NewFilesQuantity, 0u);
    EXPECT_EQ(rig.InfoRequests(), (std::vector<uint64_t>{0, 2, 2, 2, 2}));
    EXPECT_EQ(rig.Emulator.RequestTags().back(), TestUpdTag::GoodBye);
    EXPECT_EQ(UpdDlScan(rig.New()), before);
    EXPECT_EQ(fs::file_size(rig.New() / "f.bin"), 7u);
    EXPECT_FALSE(fs::exists(rig.Root.Path() / "new.part"));
}

// ---------------- faults ----------------

// The file f.bin comes in three parts; its second answer is spoilt. The check fails with the cause, the
// client says GoodBye, and the new-files folder keeps the earlier download: nothing of this one stays.
TEST(UpdateDownloadConcurrency, AFaultyPartFailsTheCheckWithItsCause)
{
    struct S_Case {
        const char* Name;
        std::function<void(TUpdDlBehaviour&)> Spoil;
        E_ErrorCode Code;
        const wchar_t* Text;
    };
    const auto partFault = [](TUpdDlFault pFault, unsigned pPart = 2) {
        return [pFault, pPart](TUpdDlBehaviour& b) { b.Download.Faults.push_back({1, pPart, pFault}); };
    };
    // Answer 0 greets, 1 lists, 2 is the first part.
    const auto instead = [](const S_TestZrs& pUnit) {
        return [pUnit](TUpdDlBehaviour& b) { b.Faults[3].Instead = TestZrs_Encode(pUnit); };
    };
    const wchar_t* const protocol = L"Ошибка протокола обмена";
    const S_Case cases[] = {
        {"cancel", partFault(TUpdDlFault::Cancel), C_ERC_Internal, L"Сервер прекратил передачу файлов по внутренним причинам"},
        {"another sub-command", partFault(TUpdDlFault::OtherSubCmd), C_ERC_Internal,
         L"T_UPD_ClnThread::DownLoadFile:: subcmd fail"},
        {"truncated: an early last part", partFault(TUpdDlFault::EarlyLastPart), C_ERC_InvalidData, protocol},
        {"a foreign FileID", partFault(TUpdDlFault::ForeignFileID), C_ERC_InvalidData, protocol},
        {"a FileSize other than the list's", partFault(TUpdDlFault::OtherFileSize), C_ERC_InvalidData, protocol},
        {"an Offset out of step", partFault(TUpdDlFault::OffsetOutOfStep), C_ERC_InvalidData, protocol},
        {"a byte past the end", partFault(TUpdDlFault::BytesPastEnd, 3), C_ERC_InvalidData, protocol},
        {"another unit", instead(TestUpd_Unit(TestUpdTag::Busy, {{1, TestZrs_Int(TestZrsTag::UInt8, 1)}})),
         C_ERC_InvalidData, protocol},
        {"a GoodBye", instead(TestUpd_GoodBye(7)),
         C_ERC_Internal, L"Внутренняя ошибка сервера"},
    };
    for (const S_Case& c : cases) {
        SCOPED_TRACE(c.Name);
        T_UpdDlRig rig;
        UpdDlWrite(rig.New() / "f.bin", 7, C_UpdDlTime - 5);
        const auto before = UpdDlScan(rig.New());
        UpdDlWrite(rig.Pkg() / "f.bin", 3 * 4096 - 100, C_UpdDlTime);
        TUpdDlBehaviour behaviour = rig.Serving();
        behaviour.Download.PartSize = 4096;
        c.Spoil(behaviour);
        const T_UPD_Result result = rig.Check(behaviour);
        EXPECT_FALSE(result.CmdResult);
        EXPECT_EQ(result.CmdError.GetLastCode(), c.Code);
        EXPECT_EQ(UpdDlText(result), c.Text) << result.CmdError.GetFrStr();
        EXPECT_EQ(result.NewFilesQuantity, 0u);
        EXPECT_EQ(result.ServerState, C_ServSt_Running);
        EXPECT_EQ(rig.Emulator.RequestTags().back(), TestUpdTag::GoodBye);
        EXPECT_EQ(UpdDlScan(rig.New()), before);
        EXPECT_FALSE(fs::exists(rig.Root.Path() / "new.part"));
    }
}

// A FileTransfer unit with the fields given, in that order (a number may repeat).
TByteVector UpdDlUnitInOrder(const std::vector<std::pair<uint8_t, S_TestZrs>>& pFields)
{
    // The unit with an empty body ends with that body's count of fields.
    TByteVector unit = TestZrs_Encode(TestUpd_Unit(TestUpdTag::FileTransfer));
    unit.back() = static_cast<uint8_t>(pFields.size());
    for (const auto& [number, element] : pFields) {
        unit.push_back(number);
        const TByteVector bytes = TestZrs_Encode(element);
        unit.insert(unit.end(), bytes.begin(), bytes.end());
    }
    return unit;
}

// The server sends f.bin whole in a unit of its own making. A body that comes before the unit's sub-command is
// held with the unit, within the cap of what a file's unit holds besides its body; a unit that says after its
// body what contradicts the fields before it is refused. A refused unit leaves the earlier download as it was.
TEST(UpdateDownloadConcurrency, AFileUnitInAnotherOrderIsTakenWithinItsCapOrRefused)
{
    struct S_Case {
        const char* Name;
        std::size_t Size;
        // Field numbers; 16 is a second body, 11 a second sub-command, 21 a Cancel and 31 an unknown one.
        std::vector<uint8_t> Order;
        E_ErrorCode Code;           // C_ERC_NoError: the file lands
        const wchar_t* Details;     // the end of the error's details
    };
    const S_Case cases[] = {
        {"the body first", 1000, {6, 1, 2, 3, 4, 5, 7}, C_ERC_NoError, L""},
        {"the body first, past the cap", 100000, {6, 1, 2, 3, 4, 5, 7}, C_ERC_Protocol,
         L", допустимо не более 65536"},
        {"a second body", 1000, {1, 2, 3, 4, 5, 6, 7, 16}, C_ERC_InvalidData, L"второе тело файла, 5 байт"},
        {"another sub-command behind the body", 1000, {1, 2, 3, 4, 5, 6, 7, 11}, C_ERC_InvalidData,
         L"SubCmd 6 после тела файла, 2 перед ним"},
        {"a Cancel's body past the cap", 100000, {21, 2, 3, 4, 5, 6, 7}, C_ERC_InvalidData,
         L"SubCmd 3: тело 100000 байт, допустимо не более 65536"},
        {"an unknown sub-command's body past the cap", 100000, {31, 2, 3, 4, 5, 6, 7}, C_ERC_InvalidData,
         L"SubCmd 9: тело 100000 байт, допустимо не более 65536"},
    };
    for (const S_Case& c : cases) {
        SCOPED_TRACE(c.Name);
        T_UpdDlRig rig;
        UpdDlWrite(rig.New() / "kept.bin", 7, C_UpdDlTime - 5);
        const auto before = UpdDlScan(rig.New());
        UpdDlWrite(rig.Pkg() / "f.bin", c.Size, C_UpdDlTime);
        const std::string bytes = UpdDlRead(rig.Pkg() / "f.bin");
        const std::map<uint8_t, S_TestZrs> fields{
            {1, TestZrs_Int(TestZrsTag::UInt8, 2)},
            {2, TestZrs_Int(TestZrsTag::UInt32, 1)},
            {3, TestZrs_Int(TestZrsTag::UInt64, c.Size)},
            {4, TestZrs_Utf16(L"")},
            {5, TestZrs_Utf16(L"f.bin")},
            {6, TestZrs_Bytes(TestZrsTag::OctetString32, TByteVector(bytes.begin(), bytes.end()))},
            {7, TestZrs_Int(TestZrsTag::SInt64, C_UpdDlTime)},
            {16, TestZrs_Bytes(TestZrsTag::OctetString32, TByteVector(5, 0x5A))},
            {11, TestZrs_Int(TestZrsTag::UInt8, 6)},
            {21, TestZrs_Int(TestZrsTag::UInt8, 3)},
            {31, TestZrs_Int(TestZrsTag::UInt8, 9)}};
        std::vector<std::pair<uint8_t, S_TestZrs>> ordered;
        for (const uint8_t number : c.Order)
            ordered.emplace_back(number > 10 ? number % 10 : number, fields.at(number));
        TUpdDlBehaviour behaviour = rig.Serving();
        // Answer 0 greets, 1 lists, 2 is the file.
        behaviour.Faults[2].Instead = UpdDlUnitInOrder(ordered);
        const T_UPD_Result result = rig.Check(behaviour);
        EXPECT_EQ(rig.InfoRequests(), (std::vector<uint64_t>{0, 2}));
        EXPECT_FALSE(fs::exists(rig.Root.Path() / "new.part"));
        if (c.Code == C_ERC_NoError) {
            ASSERT_TRUE(result.CmdResult) << result.CmdError.GetFrStr();
            EXPECT_EQ(UpdDlRead(rig.New() / "f.bin"), bytes);
            continue;
        }
        EXPECT_FALSE(result.CmdResult);
        EXPECT_EQ(result.CmdError.GetLastCode(), c.Code) << result.CmdError.GetFrStr();
        const TError::Item* last = result.CmdError.GetLastItem();
        ASSERT_NE(last, nullptr);
        const std::wstring details = last->MesDetails;
        const std::wstring end = c.Details;
        EXPECT_TRUE(details.size() >= end.size() && details.compare(details.size() - end.size(), end.size(), end) == 0)
            << StrConvert_WStrToUtf8(details);
        EXPECT_EQ(UpdDlScan(rig.New()), before);
    }
}

// A name the server chose that would leave the new-files folder, holds a control character, or is no plain
// file name, fails the check before anything is looked at or written: nothing appears outside the new-files
// folder, and the earlier download in it stays as it was. The error shows a control character as \\xNN, one
// that would show the name reordered as \\uXXXX.
TEST(UpdateDownloadConcurrency, AHostileNameFailsTheCheckAndNothingIsWrittenOutside)
{
    struct S_Case {
        const wchar_t* RelPath;
        const wchar_t* Name;
    };
    const S_Case cases[] = {
        {L"", L".."},         {L"", L"."},          {L"..", L"x"},         {L"../x", L"y"},
        {L"ok/../..", L"x"},  {L"/etc", L"x"},      {L"", L"/etc/x"},      {L"C:\\x", L"y"},
        {L"", L"C:x"},        {L"a\\..\\b", L"y"},  {L"sub", L""},         {L"", L""},
        {L"", L"a/b"},        {L"", L"a\\b"},       {L"", L"..\\x"},       {L"", L"a\nb"},
        {L"sub\n", L"x"},     {L"", L"\x01x"},     {L"", L"x\x7F"},       {L"", L"x\x85"},
        {L"", L"report\x202Etxt.exe"},            {L"sub\x2066", L"x"},
    };
    for (const S_Case& c : cases) {
        SCOPED_TRACE(StrConvert_WStrToUtf8(std::wstring(c.RelPath) + L" | " + c.Name));
        T_UpdDlRig rig;
        UpdDlWrite(rig.Pkg() / "f.bin", 100, C_UpdDlTime);
        UpdDlWrite(rig.Root.Path() / "x", 5, C_UpdDlTime);
        UpdDlWrite(rig.Root.Path() / "y", 5, C_UpdDlTime);
        UpdDlWrite(rig.Ware() / "y", 5, C_UpdDlTime);
        TUpdDlBehaviour behaviour = rig.Serving();
        behaviour.Download.Files.at(0).RelPath = c.RelPath;
        behaviour.Download.Files.at(0).Name = c.Name;
        UpdDlWrite(rig.New() / "kept.dat", 3, C_UpdDlTime);
        const auto before = UpdDlScan(rig.Root.Path());

        const T_UPD_Result result = rig.Check(behaviour);
        ASSERT_FALSE(result.CmdResult);
        EXPECT_EQ(result.CmdError.GetLastCode(), C_ERC_InvalidData);
        EXPECT_EQ(UpdDlText(result), L"Недопустимое имя файла");
        EXPECT_EQ(result.CmdError.GetLastItem()->MesDetails.find_first_of(L"\n\x01\x7F\x85\x202E\x2066"),
                  std::wstring::npos);
        EXPECT_EQ(rig.InfoRequests(), std::vector<uint64_t>{0});
        EXPECT_EQ(UpdDlScan(rig.Root.Path()), before) << "nothing written or changed";
        EXPECT_FALSE(fs::exists("/etc/x"));
    }
}

// Two files of the list (IDs 1 and 2, each with bytes of its own) whose names come to one once joined as the
// download joins them (either slash, "." and empty parts) are refused before anything is asked for, the name and
// both IDs told, with or without the download; the earlier download stays. The file system here tells names apart
// by their case, as Linux file systems do, so names that differ only there are two files and both land.
TEST(UpdateDownloadConcurrency, AListThatNamesOneFileTwiceIsRefusedBeforeAFileIsAskedFor)
{
    struct S_Case {
        const wchar_t* RelPath1;
        const wchar_t* Name1;
        const wchar_t* RelPath2;
        const wchar_t* Name2;
        bool AutoDL;
        const wchar_t* Shown; // null: both files land
    };
    const S_Case cases[] = {
        {L"sub", L"a.dat", L"sub", L"a.dat", true, L"sub/a.dat"},
        {L"sub", L"a.dat", L"sub", L"a.dat", false, L"sub/a.dat"},
        {L"", L"a.dat", L".", L"a.dat", true, L"a.dat"},
        {L"sub/", L"a.dat", L"./sub", L"a.dat", true, L"sub/a.dat"},
        {L"sub\\deep", L"a.dat", L"sub//./deep/", L"a.dat", true, L"sub/deep/a.dat"},
        {L"Sub", L"a.dat", L"sub", L"a.dat", true, nullptr},
        {L"sub", L"A.dat", L"sub", L"a.dat", true, nullptr},
    };
    for (const S_Case& c : cases) {
        SCOPED_TRACE(StrConvert_WStrToUtf8(std::wstring(c.RelPath1) + L"|" + c.Name1 + L" and " + c.RelPath2 + L"|" +
                                           c.Name2 + (c.AutoDL ? L"" : L", no download")));
        T_UpdDlRig rig;
        UpdDlWrite(rig.New() / "kept.dat", 3, C_UpdDlTime - 5);
        const auto before = UpdDlScan(rig.New());
        UpdDlWrite(rig.Pkg() / "one.bin", 1000, C_UpdDlTime, 1);
        UpdDlWrite(rig.Pkg() / "two.bin", 1000, C_UpdDlTime, 2);
        TUpdDlBehaviour behaviour = rig.Serving();
        ASSERT_EQ(behaviour.Download.Files.size(), 2u);
        S_TestUpdPackageFile& first = behaviour.Download.Files.at(0);
        S_TestUpdPackageFile& second = behaviour.Download.Files.at(1);
        first.RelPath = c.RelPath1;
        first.Name = c.Name1;
        second.RelPath = c.RelPath2;
        second.Name = c.Name2;

        const T_UPD_Result result = rig.Check(behaviour, c.AutoDL);
        EXPECT_FALSE(fs::exists(rig.Root.Path() / "new.part"));
        if (!c.Shown) {
            ASSERT_TRUE(result.CmdResult) << result.CmdError.GetFrStr();
            EXPECT_EQ(result.NewFilesQuantity, 2u);
            EXPECT_EQ(UpdDlRead(rig.New() / StrConvert_WStrToUtf8(c.RelPath1) / StrConvert_WStrToUtf8(c.Name1)),
                      UpdDlRead(rig.Pkg() / "one.bin"));
            EXPECT_EQ(UpdDlRead(rig.New() / StrConvert_WStrToUtf8(c.RelPath2) / StrConvert_WStrToUtf8(c.Name2)),
                      UpdDlRead(rig.Pkg() / "two.bin"));
            continue;
        }
        ASSERT_FALSE(result.CmdResult);
        EXPECT_EQ(result.CmdError.GetLastCode(), C_ERC_InvalidData);
        EXPECT_EQ(result.CmdError.GetFrStr(),
                  L"Список обновления называет один файл дважды (" + std::wstring(c.Shown) + L", ID 1 и 2)");
        EXPECT_EQ(result.NewFilesQuantity, 0u);
        EXPECT_EQ(rig.InfoRequests(), std::vector<uint64_t>{0}) << "no file asked for";
        EXPECT_EQ(rig.Emulator.RequestTags().back(), TestUpdTag::GoodBye);
        EXPECT_EQ(UpdDlScan(rig.New()), before);
    }
}

// A name with a character that shows as nothing, or with half a surrogate pair (the list's names are UTF-16), is
// refused before anything is asked for, and shown escaped both in the error and in the verbose log's lines that
// quote the server's names.
TEST(UpdateDownloadConcurrency, AnInvisibleCharacterInANameIsRefusedAndShownEscapedInTheLogToo)
{
    struct S_Case {
        const wchar_t* RelPath;
        const wchar_t* Name;
        const wchar_t* ShownPath;
        const wchar_t* ShownName;
    };
    const S_Case cases[] = {
        {L"", L"a\x200B.dat", L"", L"a\\u200B.dat"},
        {L"", L"\xFEFF" L"a.dat", L"", L"\\uFEFFa.dat"},
        {L"sub\x2060", L"a.dat", L"sub\\u2060", L"a.dat"},
        {L"", L"a.dat\x206F", L"", L"a.dat\\u206F"},
        {L"", L"a\xD800.dat", L"", L"a\\uD800.dat"},
        {L"sub", L"\xDC00" L"a.dat", L"sub", L"\\uDC00a.dat"},
    };
    for (const S_Case& c : cases) {
        SCOPED_TRACE(StrConvert_WStrToUtf8(std::wstring(c.ShownPath) + L" | " + c.ShownName));
        T_UpdDlRig rig;
        UpdDlWrite(rig.Pkg() / "f.bin", 100, C_UpdDlTime);
        UpdDlWrite(rig.New() / "kept.dat", 3, C_UpdDlTime);
        TUpdDlBehaviour behaviour = rig.Serving();
        behaviour.Download.Files.at(0).RelPath = c.RelPath;
        behaviour.Download.Files.at(0).Name = c.Name;
        const auto before = UpdDlScan(rig.Root.Path());
        std::string text;
        const T_UPD_Result result = rig.CheckLogged(behaviour, text);
        ASSERT_FALSE(result.CmdResult);
        EXPECT_EQ(result.CmdError.GetLastCode(), C_ERC_InvalidData);
        const std::wstring shownPath = c.ShownPath;
        EXPECT_EQ(result.CmdError.GetFrStr(), L"Недопустимое имя файла (" +
                                                  (shownPath.empty() ? L"" : shownPath + L"/") + c.ShownName + L")");
        EXPECT_EQ(rig.InfoRequests(), std::vector<uint64_t>{0});
        EXPECT_EQ(UpdDlScan(rig.Root.Path()), before) << "nothing written or changed";
        for (const std::wstring& line : {L"Src: " + std::wstring(c.ShownName), L"TrgName: " + std::wstring(c.ShownName),
                                        L"RelPath: " + shownPath + L"\r\n"})
            EXPECT_NE(text.find(StrConvert_WStrToUtf8(line)), std::string::npos) << StrConvert_WStrToUtf8(line);
    }
}

// ---------------- time and disk ----------------

// A whole check has its deadline, and a download one from its declared size at the lowest rate: a server that
// sends its greeting a byte at a time, or the parts of a file a while apart, each in time for a single read,
// ends the check at the deadline with a message naming it. The earlier download stays.
TEST(UpdateDownloadConcurrency, ATricklingServerEndsTheCheckAtItsDeadline)
{
    struct S_Case {
        const char* Name;
        std::function<void(TUpdDlBehaviour&)> Slow;
        const wchar_t* Text;
    };
    const S_Case cases[] = {
        {"a byte of the greeting every 150 ms",
         [](TUpdDlBehaviour& b) {
             b.WriteChunk = 1;
             b.ChunkPause = TMs(150);
         },
         L"Проверка обновлений не завершилась за 1500 мс (сервер обновлений отвечает слишком медленно)"},
        {"a part every 400 ms",
         [](TUpdDlBehaviour& b) {
             for (unsigned answer = 2; answer < 12; ++answer)
                 b.Faults[answer].Delay = TMs(400);
         },
         L"Загрузка обновления не завершилась за 1501 мс (1000 байт при скорости не ниже 1000000 байт/с)"},
    };
    for (const S_Case& c : cases) {
        SCOPED_TRACE(c.Name);
        T_UpdDlRig rig;
        rig.Params.TO_Check = 1500;
        rig.Params.DownloadMinRate = 1000000;
        UpdDlWrite(rig.New() / "f.bin", 7, C_UpdDlTime - 5);
        const auto before = UpdDlScan(rig.New());
        UpdDlWrite(rig.Pkg() / "f.bin", 1000, C_UpdDlTime);
        TUpdDlBehaviour behaviour = rig.Serving();
        behaviour.Download.PartSize = 100;
        c.Slow(behaviour);
        const T_UPD_Result result = rig.Check(behaviour);
        EXPECT_FALSE(result.CmdResult);
        EXPECT_EQ(result.CmdError.GetLastCode(), C_ERC_TimeOut);
        EXPECT_EQ(result.CmdError.GetFrStr(), c.Text);
        EXPECT_EQ(UpdDlScan(rig.New()), before);
        EXPECT_FALSE(fs::exists(rig.Root.Path() / "new.part"));
    }
}

// The time a download's declared bytes take at the lowest rate: exact to the millisecond where it fits, the top of
// the range where it does not (the sizes are the server's, and the free space may be unknown).
class T_UpdDlRates : public T_UPD_ClnThread {
public:
    using T_UPD_ClnThread::MsAtRate;
};

TEST(UpdateDownloadConcurrency, TheTimeOfADownloadAtItsLowestRateNeverWraps)
{
    struct S_Case {
        uint64_t Bytes;
        uint32_t Rate;
        uint64_t Ms;
    };
    const S_Case cases[] = {
        {163840, 16384, 10000},          {1000, 300, 3333},
        {999, 1000, 999},                {5, 0, 5000},
        {1ull << 60, 1, UINT64_MAX},     {UINT64_MAX, 999, UINT64_MAX},
        {UINT64_MAX, UINT32_MAX, 4294967297000ull},
    };
    for (const S_Case& c : cases)
        EXPECT_EQ(T_UpdDlRates::MsAtRate(c.Bytes, c.Rate), c.Ms) << c.Bytes << " B at " << c.Rate << " B/s";
}

// A download whose files add up past the free space of the disk is refused before a file is asked for, with
// both figures; the earlier download stays. What an ended download left in the staging folder went first, so it
// never counted as taken space.
TEST(UpdateDownloadConcurrency, ADownloadLargerThanTheFreeSpaceIsRefused)
{
    T_UpdDlRig rig;
    UpdDlWrite(rig.New() / "f.bin", 7, C_UpdDlTime - 5);
    const auto before = UpdDlScan(rig.New());
    UpdDlWrite(rig.Root.Path() / "new.part" / "cut.bin", 5, C_UpdDlTime);
    UpdDlWrite(rig.Pkg() / "small.bin", 10, C_UpdDlTime);
    UpdDlWrite(rig.Pkg() / "huge.bin", 10, C_UpdDlTime);
    TUpdDlBehaviour behaviour = rig.Serving();
    for (S_TestUpdPackageFile& file : behaviour.Download.Files)
        if (file.Name == L"huge.bin")
            file.Size = 1ull << 60;
    const T_UPD_Result result = rig.Check(behaviour);
    ASSERT_FALSE(result.CmdResult);
    EXPECT_EQ(result.CmdError.GetLastCode(), C_ERC_LimitExceeded);
    EXPECT_EQ(UpdDlText(result), L"Недостаточно места на диске для загрузки обновления");
    const std::wstring details = result.CmdError.GetLastItem()->MesDetails;
    EXPECT_EQ(details.rfind(L"нужно 1152921504606846986 байт, свободно ", 0), 0u) << StrConvert_WStrToUtf8(details);
    EXPECT_EQ(rig.InfoRequests(), std::vector<uint64_t>{0}) << "no file asked for";
    EXPECT_EQ(UpdDlScan(rig.New()), before);
    EXPECT_FALSE(fs::exists(rig.Root.Path() / "new.part"));
}

// ---------------- other answers to the list request ----------------

TEST(UpdateDownloadConcurrency, BusyGoodByeOrAnotherUnitInsteadOfTheList)
{
    struct S_Case {
        const char* Name;
        T_UpdateServerEmulator::E_Answer Answer;
        bool Ok;
        E_UPD_ServerState State;
        const wchar_t* Text;
        std::vector<uint16_t> Requests;
    };
    using TAnswer = T_UpdateServerEmulator::E_Answer;
    const S_Case cases[] = {
        {"busy", TAnswer::Busy, true, C_ServSt_Busy, L"",
         {TestUpdTag::Hello, TestUpdTag::UpdInfoRequest, TestUpdTag::GoodBye}},
        {"goodbye", TAnswer::GoodBye, true, C_ServSt_GoodBye, L"", {TestUpdTag::Hello, TestUpdTag::UpdInfoRequest}},
        {"another unit", TAnswer::Other, false, C_ServSt_Running, L"Неправильный ответ на запрос CheckUpdate",
         {TestUpdTag::Hello, TestUpdTag::UpdInfoRequest}},
    };
    for (const S_Case& c : cases) {
        SCOPED_TRACE(c.Name);
        T_UpdDlRig rig;
        UpdDlWrite(rig.Pkg() / "f.bin", 100, C_UpdDlTime);
        UpdDlWrite(rig.New() / "left.dat", 10, C_UpdDlTime);
        TUpdDlBehaviour behaviour = rig.Serving();
        behaviour.UpdInfoAnswer = c.Answer;
        const T_UPD_Result result = rig.Check(behaviour);
        EXPECT_EQ(result.CmdResult, c.Ok) << result.CmdError.GetFrStr();
        EXPECT_EQ(result.ServerState, c.State);
        EXPECT_EQ(UpdDlText(result), c.Text);
        EXPECT_EQ(result.NewFilesQuantity, 0u);
        EXPECT_EQ(rig.Emulator.RequestTags(), c.Requests);
        EXPECT_EQ(UpdDlScan(rig.New()).size(), 1u) << "no file came and nothing was cleared";
    }
}

// ---------------- a file-size limit ----------------

// In a process of its own: the program's start (the signal of a write past the file-size limit ignored), then a
// download of a file of 1 MiB under a limit of 256 KiB, as "ulimit -f 256" sets it. Tells the outcome on stderr;
// 0 when the download failed with the file's error, the earlier download kept and nothing of this one left.
int UpdDlUnderAFileSizeLimit()
{
    File_IgnoreSizeLimitSignal();
    T_UpdDlRig rig;
    UpdDlWrite(rig.New() / "kept.dat", 3, C_UpdDlTime - 5);
    const auto before = UpdDlScan(rig.New());
    UpdDlWrite(rig.Pkg() / "big.bin", 1024 * 1024, C_UpdDlTime);
    rlimit limit{};
    if (::getrlimit(RLIMIT_FSIZE, &limit) != 0)
        return 2;
    limit.rlim_cur = std::min<rlim_t>(256 * 1024, limit.rlim_max);
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
        return 2;
    const T_UPD_Result result = rig.Check(rig.Serving());
    std::fprintf(stderr, "%s\n", StrConvert_WStrToUtf8(result.CmdError.GetFrStr()).c_str());
    const bool told = !result.CmdResult && result.CmdError.GetLastCode() == C_ERC_CommonWrite &&
                      result.CmdError.GetLastCtxCode() == EFBIG;
    const bool kept = UpdDlScan(rig.New()) == before && !fs::exists(rig.Root.Path() / "new.part");
    std::fprintf(stderr, "told: %d, kept: %d\n", told, kept);
    return told && kept ? 0 : 1;
}

// A download past the file-size limit ends as a failure told to the user, with the error a full disk gets, and the
// program goes on: the process ends as it chooses, not by the signal. The limit binds only that process.
TEST(UpdateDownloadLimits, ADownloadPastTheFileSizeLimitIsToldAndTheProgramGoesOn)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(UpdDlUnderAFileSizeLimit()), ::testing::ExitedWithCode(0),
                "Ошибка записи файла \\(.*/new\\.part/big\\.bin: файл больше допустимого размера\\)\n"
                "told: 1, kept: 1");
}

} // namespace UpdDlTest
