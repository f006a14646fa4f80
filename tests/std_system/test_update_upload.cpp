/*
 * Tests uploading wares end to end. Each T_UplRig writes source files into a temporary folder,
 * runs the update server emulator on a loopback TCP peer over a server store, and uploads through
 * T_UPD_Client or straight through the T_UPD_ClnThread worker. The tests then read back several
 * things: the FileTransfer units the emulator recorded, the catalogue the server saved, the stored
 * file copies and the progress values the call-back collected. Serve copies Behaviour into the
 * emulator at the start of each upload, so any injected fault must be set before Upload or
 * UploadByWorker is called. Each upload adds one session that must end before its records are
 * checked.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "log_test_support.h"
#include "tcp_peer.h"
#include "update_server_emulator.h"
#include "zr_log.h"
#include "zr_update_client.h"

// The upload of wares by the update client against the update server emulator on 127.0.0.1, whose accounts,
// catalogue and storage are the library's server-side classes in a temporary folder.
namespace UpdUplTest {

using namespace Korvel::System;
using namespace Korvel::Test;
using Korvel::System::Test::ReadBytes;
using Korvel::System::Test::TTempFolder;
using Korvel::System::Test::WriteBytes;
using TUplClock = std::chrono::steady_clock;
using TUplFault = T_UpdateServerEmulator::S_AnswerFault;

const char* const C_UplPassword = "Zagruzka-7";
const T_UPD_HelloSign C_UplSign = {'U', 'P', 'L', 'O', 'A', 'D', 'E', 'R'};
// The boundary between a file sent whole and one sent in parts, and also the part size the faked
// upload answer advertises.
constexpr uint32_t C_UplPart = C_UPD_DefMaxPartSize;

// FileTransfer steps.
constexpr uint64_t C_UplGet = 1;
constexpr uint64_t C_UplPut = 2;
constexpr uint64_t C_UplCancel = 3;
constexpr uint64_t C_UplFinishReq = 4;
// The server's answer to a finish request; the tests use it both as a proper finish answer and as
// a stray answer to a part.
constexpr uint64_t C_UplFinishRes = 5;
constexpr uint64_t C_UplPutPart = 6;
constexpr uint64_t C_UplGetPart = 7;

// Fills pSize bytes from the index and seed, so equal arguments always give equal content. With
// seed 1, byte 0 is 7 and byte 1 is 38. The i / 251 term adds one every 251 bytes, so the content
// is not a plain 256-byte cycle.
std::string UplContent(std::size_t pSize, unsigned pSeed)
{
    std::string bytes(pSize, '\0');
    for (std::size_t i = 0; i < pSize; ++i)
        bytes[i] = static_cast<char>((i * 31 + pSeed * 7 + i / 251) & 0xFF);
    return bytes;
}

// A FileTransfer step the server sends in place of its own answer.
TByteVector UplTransferBytes(uint64_t pStep, uint32_t pFileID, std::map<uint8_t, S_TestZrs> pMore = {})
{
    // Builds a unit from the step and file ID, adds any extra fields from pMore (such as field 8
    // of a finish), and encodes it into the bytes the emulator sends.
    return TestZrs_Encode(TestUpd_Transfer(static_cast<uint8_t>(pStep), pFileID, std::move(pMore)));
}

// An upload answer the server sends in place of its own.
TByteVector UplResponseBytes(uint8_t pResult, uint32_t pFirst, uint64_t pTotal)
{
    // Only the result (field 1), the first file asked for (field 4) and the total size (field 9)
    // vary between cases; every other field is fixed.
    return TestZrs_Encode(TestUpd_Unit(TestUpdTag::UploadWareResponse,
                                       {{1, TestZrs_Int(TestZrsTag::UInt8, pResult)},
                                        {2, TestZrs_Int(TestZrsTag::UInt16, 18)},
                                        {3, TestZrs_Int(TestZrsTag::UInt8, 1)},
                                        {4, TestZrs_Int(TestZrsTag::UInt32, pFirst)},
                                        {5, TestZrs_Int(TestZrsTag::UInt32, C_UplPart)},
                                        {6, TestZrs_Utf16(L"")},
                                        {7, TestZrs_DateTime(2024, 1, 2, 3, 4, 5, 6)},
                                        {8, TestZrs_Int(TestZrsTag::UInt32, 1)},
                                        {9, TestZrs_Int(TestZrsTag::UInt64, pTotal)}}));
}

// The call-backs of one command.
class T_UplCalls {
public:
    // A static trampoline: pSelf is the T_UplCalls passed alongside it to the upload call. It
    // locks because the calls come from the upload's thread while the test may be reading. It
    // keeps only progress values, counts every call, and returns true in every case.
    static bool Fun(void* pSelf, int pReason, int pValue)
    {
        auto* self = static_cast<T_UplCalls*>(pSelf);
        const std::lock_guard<std::mutex> lock(self->pvMutex);
        if (pReason == C_UPD_BFReason_Progress)
            self->pvProgress.push_back(pValue);
        ++self->pvCount;
        return true;
    }
    std::vector<int> Progress() const
    {
        const std::lock_guard<std::mutex> lock(pvMutex);
        return pvProgress;
    }
    unsigned Count() const
    {
        const std::lock_guard<std::mutex> lock(pvMutex);
        return pvCount;
    }

private:
    // Mutable so that the const getters can lock it.
    mutable std::mutex pvMutex;
    std::vector<int> pvProgress;
    unsigned pvCount = 0;
};

// The server with one enabled administrator, the client's settings for it, and folders to upload from.
class T_UplRig {
public:
    TTempFolder Root;
    std::shared_ptr<T_UpdServerStore> Store;
    T_UpdateServerEmulator Emulator;
    T_UpdateServerEmulator::S_Behaviour Behaviour;
    std::unique_ptr<T_TcpPeer> Peer;
    T_UPD_InitParams Params;
    T_UplCalls Calls;
    T_UPD_UserItemPTR Engineer;

    T_UplRig()
    {
        std::filesystem::create_directories(Root.Path() / "server");
        Store = std::make_shared<T_UpdServerStore>(Root.W("server"));
        // A password hash is slow on purpose: the user file is made once and every rig loads it.
        static const std::string users = [] {
            TTempFolder folder;
            T_UPD_UserList list;
            list.FileName = folder.W("users.dat");
            TError err;
            const T_UPD_UserItemPTR user = list.AddNewUser(err, "engineer", C_UplPassword, true);
            user->Enabled = true;
            user->Name = L"Инженер";
            EXPECT_TRUE(list.Save(err)) << err.GetFrStr();
            return ReadBytes(folder.Path() / "users.dat");
        }();
        // Each rig gets its own copy of the cached user file, so account changes a case makes
        // never reach the next rig.
        WriteBytes(Root.Path() / "server" / "users.dat", users);
        TError err;
        // Loads the accounts from the file name the store holds, which is expected to be the copy
        // just written into the server folder.
        EXPECT_TRUE(Store->Users.Init(err, Store->Users.FileName, nullptr)) << err.GetFrStr();
        // A pointer into the store's list, so cases that clear Admin or Enabled change the very
        // account the server checks at login.
        Engineer = Store->Users.GetUserByLogin("engineer");
        // The server's signature is set equal to the client's HelloSign so that the hello is
        // accepted.
        Behaviour.Signature.assign(C_UplSign.begin(), C_UplSign.end());
        Behaviour.Store = Store;
        // Port is left unset here; Serve fills it in for each upload.
        Params.Address = "127.0.0.1";
        Params.TO_Connect = C_WideTimeOutMs;
        Params.TO_Read = C_WideTimeOutMs;
        Params.Login = "engineer";
        Params.Password = C_UplPassword;
        Params.HelloSign = C_UplSign;
        Params.Ware_ID = C_SoftWare_OvraMeter;
        Params.Ware_OS = C_UPD_OS_Win32;
    }

    // A file of pSize bytes under the source folder pFolder; its content.
    std::string AddFile(const std::string& pFolder, const std::string& pName, std::size_t pSize)
    {
        const std::filesystem::path path = Root.Path() / pFolder / pName;
        std::filesystem::create_directories(path.parent_path());
        const std::string content = UplContent(pSize, static_cast<unsigned>(pName.size() + pSize));
        WriteBytes(path, content);
        return content;
    }

    // With pAdd false, a ware the catalogue lacks is not created, and the server refuses it.
    T_UPD_Client::S_UploadWareParams::S_WareInfo Ware(E_UPD_SoftWareID pWare, E_UPD_OperatingSystem pOS,
                                                       const std::string& pFolder, bool pAdd = true)
    {
        T_UPD_Client::S_UploadWareParams::S_WareInfo ware;
        ware.WareID = pWare;
        ware.WareOS = pOS;
        ware.SrcFolder = Root.W(pFolder);
        ware.AddIfNotExist = pAdd;
        return ware;
    }

    // Uploads the wares through a new client and returns its outcome once the server has seen the session end.
    T_UPD_Result Upload(std::vector<T_UPD_Client::S_UploadWareParams::S_WareInfo> pWares)
    {
        Serve();
        T_UPD_Client client;
        TError err;
        EXPECT_TRUE(client.Init(err, Params));
        T_UPD_Client::S_UploadWareParams request;
        request.Wares = std::move(pWares);
        EXPECT_TRUE(client.UploadWares(err, request, &T_UplCalls::Fun, &Calls)) << err.GetFrStr();
        T_UPD_Result result;
        const auto deadline = TUplClock::now() + C_PeerMaxWait;
        while (!client.GetResult(err, result) && TUplClock::now() < deadline) {
            err.Clear();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        AwaitSessionEnd();
        return result;
    }

    // The worker's own form: a folder's files in parts of pPartSize bytes.
    T_UPD_ClnThread::S_UploadWareParams::S_WareInfo Listed(const std::string& pFolder, uint32_t pPartSize)
    {
        T_UPD_ClnThread::S_UploadWareParams::S_WareInfo ware;
        ware.WareID = C_SoftWare_OvraMeter;
        ware.WareOS = C_UPD_OS_Win32;
        ware.MaxPartSize = pPartSize;
        TError err;
        EXPECT_TRUE(ware.Files.LoadList(err, Root.W(pFolder), true) &&
                    ware.Files.CreateRelativePath(err, Root.W(pFolder)));
        return ware;
    }

    // Uploads through the worker alone.
    T_UPD_Result UploadByWorker(std::vector<T_UPD_ClnThread::S_UploadWareParams::S_WareInfo> pWares)
    {
        Serve();
        T_UPD_ClnThread worker(Params);
        T_UPD_ClnThread::S_UploadWareParams request;
        request.Wares = std::move(pWares);
        TError err;
        EXPECT_TRUE(worker.UploadWare(err, request, &T_UplCalls::Fun, &Calls)) << err.GetFrStr();
        worker.WaitFor();
        AwaitSessionEnd();
        return worker.GetResult();
    }

    // The client's FileTransfer units, in order.
    std::vector<S_TestZrs> Transfers() const
    {
        std::vector<S_TestZrs> transfers;
        for (const S_TestZrs& unit : Emulator.Requests())
            if (TestUpd_TagOf(unit) == TestUpdTag::FileTransfer)
                transfers.push_back(TestUpd_BodyOf(unit));
        return transfers;
    }

    // The catalogue as the server saved it.
    T_UPD_SystemList Saved() const
    {
        T_UPD_SystemList saved;
        TError err;
        EXPECT_TRUE(saved.Init(err, Store->Catalogue.FileName, nullptr)) << err.GetFrStr();
        return saved;
    }

private:
    // The number of sessions this rig has started, which is also the number the emulator must
    // report as ended.
    unsigned pvSessions = 0;

    // Each call pushes the current Behaviour into the emulator and replaces Peer with a new
    // listener whose port goes into Params.
    void Serve()
    {
        Emulator.SetBehaviour(Behaviour);
        Peer = T_TcpPeer::Serving([this](T_FdChannel& pChannel) { Emulator.Serve(pChannel); });
        Params.Port = Peer->Port();
    }

    // Polls every 1 ms until the emulator has counted this session's end. The expectation records
    // it when the wait times out.
    void AwaitSessionEnd()
    {
        ++pvSessions;
        const auto deadline = TUplClock::now() + C_PeerMaxWait;
        while (Emulator.SessionsEnded() < pvSessions && TUplClock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_EQ(Emulator.SessionsEnded(), pvSessions);
    }
};

// Gives "ok" for a success with no error, "ok, yet" plus the text for a success that still carries
// an error, and otherwise the code, a space and the text, such as the busy code followed by its
// message.
std::wstring UplOutcome(const T_UPD_Result& pResult, E_UPD_SoftWareID pWare, E_UPD_OperatingSystem pOS)
{
    TError error;
    if (pResult.GetUploadResult(pWare, pOS, error))
        return error.IsError() ? L"ok, yet " + error.GetFrStr() : L"ok";
    return std::to_wstring(error.GetLastCode()) + L" " + error.GetFrStr();
}

// Field 5 holds the file name; a unit without it, such as a finish, maps to the empty name.
std::wstring UplName(const S_TestZrs& pTransfer)
{
    const S_TestZrs* name = pTransfer.Field(5);
    return name != nullptr ? TestZrs_Utf16Text(*name) : L"";
}

// A file of exactly the part size goes whole in one Put, one a byte longer in two parts, the second of one
// byte and marked last; the server's storage then holds every file byte for byte, under the catalogue's
// names, and the catalogue names the upload.
TEST(UpdateUploadConcurrency, FilesGoWholeOrInPartsAndTheServerStoresThemByteForByte)
{
    T_UplRig rig;
    const std::string exact = rig.AddFile("src", "exact.bin", C_UplPart);
    // One byte over the part size forces two parts. The file sits in a subfolder, which the parts
    // carry in field 4, apart from its name.
    const std::string longer = rig.AddFile("src", "bin/ядро.dll", C_UplPart + 1);
    // An empty file is still sent as a single Put.
    const std::string empty = rig.AddFile("src", "bin/empty.txt", 0);
    const T_UPD_Result result = rig.Upload({rig.Ware(C_SoftWare_OvraMeter, C_UPD_OS_Win32, "src")});
    ASSERT_TRUE(result.CmdResult) << result.CmdError.GetFrStr();
    EXPECT_EQ(UplOutcome(result, C_SoftWare_OvraMeter, C_UPD_OS_Win32), L"ok");

    // Grouping by name puts the finish units under the empty name.
    std::map<std::wstring, std::vector<S_TestZrs>> byName;
    for (const S_TestZrs& transfer : rig.Transfers())
        byName[UplName(transfer)].push_back(transfer);
    ASSERT_EQ(byName[L"exact.bin"].size(), 1u);
    // Field 1 is the step, field 6 the data and field 3 the whole file's size.
    EXPECT_EQ(byName[L"exact.bin"][0].NumberOf(1, 0), C_UplPut);
    EXPECT_EQ(byName[L"exact.bin"][0].BytesOf(6).size(), C_UplPart);
    EXPECT_EQ(byName[L"exact.bin"][0].NumberOf(3, 0), C_UplPart);
    const std::vector<S_TestZrs>& parts = byName[L"ядро.dll"];
    ASSERT_EQ(parts.size(), 2u);
    for (const S_TestZrs& part : parts) {
        EXPECT_EQ(part.NumberOf(1, 0), C_UplPutPart);
        EXPECT_EQ(TestZrs_Utf16Text(*part.Field(4)), L"bin");
        EXPECT_EQ(part.NumberOf(3, 0), C_UplPart + 1u);
    }
    EXPECT_EQ(parts[0].BytesOf(6).size(), C_UplPart);
    // The default of 99 makes these checks fail if fields 11 and 12 are absent, so the first part
    // must carry both as 0.
    EXPECT_EQ(parts[0].NumberOf(11, 99), 0u);
    EXPECT_EQ(parts[0].NumberOf(12, 99), 0u);
    EXPECT_EQ(parts[1].BytesOf(6).size(), 1u);
    // The second part's field 11 equals the bytes sent before it, C_UplPart, and its field 12 is
    // 1, the last-part mark.
    EXPECT_EQ(parts[1].NumberOf(11, 0), C_UplPart);
    EXPECT_EQ(parts[1].NumberOf(12, 0), 1u);
    ASSERT_EQ(byName[L"empty.txt"].size(), 1u);
    EXPECT_EQ(byName[L"empty.txt"][0].NumberOf(1, 0), C_UplPut);
    const S_TestZrs finish = rig.Transfers().back();
    // The last unit is the finish, with field 8 set to 1.
    EXPECT_EQ(finish.NumberOf(1, 0), C_UplFinishReq);
    EXPECT_EQ(finish.NumberOf(8, 0), 1u);
    EXPECT_EQ(rig.Emulator.RequestTags().back(), TestUpdTag::GoodBye);

    T_UPD_SystemList saved = rig.Saved();
    T_UPD_SystemItem_OSPTR package = saved.GetOS(C_SoftWare_OvraMeter, C_UPD_OS_Win32, false);
    ASSERT_TRUE(package);
    EXPECT_EQ(package->Files.GetCount(), 3u) << "the folder record is not stored";
    // The first upload of this ware is number 1.
    EXPECT_EQ(package->UploadID, 1u);
    EXPECT_EQ(package->LastUpdater, L"Инженер");
    // The ware's upload lock is cleared both in the saved file and in the server's memory.
    EXPECT_FALSE(saved.GetItemByID(C_SoftWare_OvraMeter)->Get_LockForUpdate());
    EXPECT_FALSE(rig.Store->Catalogue.GetItemByID(C_SoftWare_OvraMeter)->Get_LockForUpdate()) << "freed";
    // Copies are stored as f_<id>.dat in this folder, where id is the number the catalogue gives
    // the target name.
    const std::filesystem::path storage = rig.Root.Path() / "server" / "18_1";
    for (const auto& [name, content] : {std::pair<std::wstring, const std::string*>{L"exact.bin", &exact},
                                        {L"bin/ядро.dll", &longer},
                                        {L"bin/empty.txt", &empty}}) {
        time_t changed = 0;
        const uint32_t id = saved.GetFileIDOnTargetName(C_SoftWare_OvraMeter, C_UPD_OS_Win32, name, changed);
        ASSERT_NE(id, 0u) << name;
        EXPECT_TRUE(ReadBytes(storage / ("f_" + std::to_string(id) + ".dat")) == *content) << name;
        EXPECT_NE(changed, 0);
    }
    std::size_t stored = 0;
    for (const auto& entry : std::filesystem::directory_iterator(storage))
        stored += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(stored, 3u) << "nothing but the copies is left behind";

    // Progress after the login, then before each acknowledged file or part the share sent so far.
    const std::vector<int> progress = rig.Calls.Progress();
    // Six values: 1 after login, one before each of the four acknowledged transfers (exact.bin,
    // the two parts and the empty file), and a final 100.
    ASSERT_EQ(progress.size(), 6u);
    EXPECT_EQ(progress.front(), 1);
    EXPECT_EQ(progress[1], 0);
    for (std::size_t i = 2; i < 5; ++i) {
        EXPECT_GE(progress[i], progress[i - 1]);
        EXPECT_LT(progress[i], 100);
    }
    EXPECT_EQ(progress.back(), 100);

    // The same release again, a file changed: with overwriting the files keep their numbers and take the new
    // bytes; without it nothing is sent at all. Each upload counts.
    const std::string changed = rig.AddFile("src", "exact.bin", 100);
    T_UPD_Client::S_UploadWareParams::S_WareInfo overwrite = rig.Ware(C_SoftWare_OvraMeter, C_UPD_OS_Win32, "src");
    overwrite.OverwriteFiles = true;
    // This second upload becomes number 2.
    ASSERT_TRUE(rig.Upload({overwrite}).CmdResult);
    const std::size_t transfers = rig.Transfers().size();
    // The third upload, without overwriting, sends only a finish, yet it still gets its own
    // number, which is why 3 is expected below.
    ASSERT_TRUE(rig.Upload({rig.Ware(C_SoftWare_OvraMeter, C_UPD_OS_Win32, "src")}).CmdResult);
    EXPECT_EQ(rig.Transfers().size(), transfers + 1) << "a finish only";
    saved = rig.Saved();
    const T_UPD_SystemItem_OSPTR again = saved.GetOS(C_SoftWare_OvraMeter, C_UPD_OS_Win32, false);
    EXPECT_EQ(again->UploadID, 3u);
    EXPECT_EQ(again->Files.GetCount(), 3u);
    time_t when = 0;
    const uint32_t id = saved.GetFileIDOnTargetName(C_SoftWare_OvraMeter, C_UPD_OS_Win32, L"exact.bin", when);
    // Compared with the first saved catalogue: the file kept its ID across both later uploads.
    EXPECT_EQ(id, package->Files.GetIDOnTrgRelName(L"exact.bin"));
    EXPECT_TRUE(ReadBytes(storage / ("f_" + std::to_string(id) + ".dat")) == changed);
}

// One call, six wares over one connection, each with its own outcome: uploaded, busy with another upload,
// refused with a decision the client does not know, unknown and not to be added, known but not for this
// system, and uploaded again after them.
TEST(UpdateUploadConcurrency, EveryWareOfOneCallGetsItsOwnOutcome)
{
    T_UplRig rig;
    rig.AddFile("a", "a.txt", 10);
    rig.AddFile("b", "b.txt", 20);
    TError err;
    // Set to the error value so that the expectation depends only on what the call writes.
    T_UPD_SystemList::E_WareLockResult lock = T_UPD_SystemList::C_ER_WareError;
    std::string holder;
    TDateTime since;
    // Locks this ware for another login, so the client's upload of it must come back as busy.
    ASSERT_TRUE(rig.Store->Catalogue.LockWareForUpload(err, 7, C_SoftWare_Updater, C_UPD_OS_Any, lock, "petrov", holder,
                                                       since));
    // The emulator answers this ware with result 9, which the client does not know.
    rig.Behaviour.UploadResults[C_SoftWare_ReferenceFiles] = 9;
    const T_UPD_Result result = rig.Upload({rig.Ware(C_SoftWare_OvraMeter, C_UPD_OS_Win32, "a"),
                                            rig.Ware(C_SoftWare_Updater, C_UPD_OS_Any, "b"),
                                            rig.Ware(C_SoftWare_ReferenceFiles, C_UPD_OS_Any, "b"),
                                            rig.Ware(C_SoftWare_Documentation, C_UPD_OS_Win32, "b", false),
                                            rig.Ware(C_SoftWare_OvraMeter, C_UPD_OS_Win64, "b", false),
                                            rig.Ware(C_SoftWare_ServiceTools, C_UPD_OS_Any, "b")});
    ASSERT_TRUE(result.CmdResult) << result.CmdError.GetFrStr();
    // Six entries, one per ware of the call; a pair not in the call gets no entry and is reported
    // as not found.
    EXPECT_EQ(result.UploadWaresResult.Results.size(), 6u);
    EXPECT_EQ(UplOutcome(result, C_SoftWare_OvraMeter, C_UPD_OS_Win32), L"ok");
    EXPECT_EQ(UplOutcome(result, C_SoftWare_Updater, C_UPD_OS_Any),
              std::to_wstring(C_ERC_Busy) + L" Софт заливает другой пользователь (petrov)");
    EXPECT_EQ(UplOutcome(result, C_SoftWare_ReferenceFiles, C_UPD_OS_Any),
              std::to_wstring(C_ERC_InvalidData) + L" Неизвестное решение сервера по заливке (Result = 9)");
    EXPECT_EQ(UplOutcome(result, C_SoftWare_Documentation, C_UPD_OS_Win32),
              std::to_wstring(C_ERC_NoSupportedMode) + L" Этот софт не поддерживается");
    EXPECT_EQ(UplOutcome(result, C_SoftWare_OvraMeter, C_UPD_OS_Win64),
              std::to_wstring(C_ERC_NoSupportedMode) + L" Операционная система не подерживается");
    EXPECT_EQ(UplOutcome(result, C_SoftWare_ServiceTools, C_UPD_OS_Any), L"ok");
    EXPECT_EQ(UplOutcome(result, C_SoftWare_ServiceTools, C_UPD_OS_Win32),
              std::to_wstring(C_ERC_NotFound) + L" Запрошенный софт не обновлялся в этом сеансе");

    // Nothing was sent for a refused ware: two files and two finishes in all.
    std::vector<uint64_t> steps;
    for (const S_TestZrs& transfer : rig.Transfers())
        steps.push_back(transfer.NumberOf(1, 0));
    // Only the two accepted wares sent anything: one Put and one finish each.
    EXPECT_EQ(steps, (std::vector<uint64_t>{C_UplPut, C_UplFinishReq, C_UplPut, C_UplFinishReq}));
    // The refused upload left the other login's lock in place.
    EXPECT_EQ(rig.Store->Catalogue.GetItemByID(C_SoftWare_Updater)->Get_LockLogin(), "petrov");
    T_UPD_SystemList saved = rig.Saved();
    EXPECT_EQ(saved.GetOS(C_SoftWare_ServiceTools, C_UPD_OS_Any, false)->Files.GetCount(), 1u);
    // Refused wares leave no trace in the saved catalogue.
    EXPECT_EQ(saved.GetItemByID(C_SoftWare_Documentation), nullptr);
    EXPECT_EQ(saved.GetOS(C_SoftWare_OvraMeter, C_UPD_OS_Win64, false), nullptr);
}

// What the server does wrong, and what the client makes of it: the ware alone fails, or the command too.
// A file of 10 bytes goes in parts of 8 and 2.
TEST(UpdateUploadConcurrency, AServerThatStraysFromTheDialogueFailsTheWareOrTheCommand)
{
    // One fault scenario, with the command's and the ware's expected results, the steps the client
    // should send and, optionally, the progress values.
    struct S_Case {
        const char* Name;
        std::function<void(T_UplRig&)> Set;
        bool CmdOk;
        std::wstring CmdText;
        std::wstring Outcome; // empty: the command's error
        std::vector<uint64_t> Steps;
        int FinishResult;           // -1: no finish sent
        std::vector<int> Progress;  // empty: not looked at
    };
    // pAnswer counts the emulator's answers as the cases use them: 1 is the upload answer, 2 and 3
    // answer the two parts, and 4 answers the finish. The bytes replace that answer.
    const auto fault = [](unsigned pAnswer, TByteVector pBytes) {
        return [pAnswer, pBytes](T_UplRig& pRig) { pRig.Behaviour.Faults[pAnswer].Instead = pBytes; };
    };
    const std::wstring internal = std::to_wstring(C_ERC_Internal) + L" ";
    // The 10-byte file at a part size of 8 goes as two PutParts, of 8 and 2 bytes, followed by a
    // finish.
    const std::vector<uint64_t> whole{C_UplPutPart, C_UplPutPart, C_UplFinishReq};
    // With a total size of 0 the progress stays at 0 until the end. With a total of 4, the
    // expected progress after the first 8 bytes is 100.
    const S_Case cases[] = {
        {"no total size", fault(1, UplResponseBytes(1, 1, 0)), true, L"", L"ok", whole, 1, {1, 0, 0, 100}},
        {"a total size below the file's", fault(1, UplResponseBytes(1, 1, 4)), true, L"", L"ok", whole, 1,
         {1, 0, 100, 100}},
        {"a file the client did not list", fault(1, UplResponseBytes(1, 99, 10)), true, L"",
         internal + L"Запрошенный файл не найден в списке", {C_UplFinishReq}, 0, {1, 100}},
        {"the last part answered by GetPart", fault(3, UplTransferBytes(C_UplGetPart, 1)), false,
         L"Ошибка протокола обмена: ожидалась команда FileTransfer.Get", L"", {C_UplPutPart, C_UplPutPart}, -1, {}},
        {"the first part answered by Get", fault(2, UplTransferBytes(C_UplGet, 0)), false,
         L"Ошибка протокола обмена: ожидалась команда FileTransfer.GetPart", L"", {C_UplPutPart}, -1, {}},
        {"a part answered by Cancel", fault(2, UplTransferBytes(C_UplCancel, 0)), false,
         L"Сервер прекратил передачу файлов по внутренним причинам", internal + L"Передача прервалась",
         {C_UplPutPart}, -1, {}},
        {"a part answered by a step of no use", fault(2, UplTransferBytes(C_UplFinishRes, 0)), true, L"",
         internal + L"Неправильная подкоманда FileTransfer (5)", {C_UplPutPart, C_UplFinishReq}, 0, {}},
        {"a part answered by another unit", fault(2, TestZrs_Encode(TestUpd_Unit(TestUpdTag::Ready))), false,
         L"Ошибка протокола обмена (Ready)", L"", {C_UplPutPart}, -1, {}},
        {"the finish refused", fault(4, UplTransferBytes(C_UplFinishRes, 0, {{8, TestZrs_Int(TestZrsTag::Bool, 0)}})),
         true, L"", internal + L"Сервер не смог финализировать заливку", whole, 1, {}},
        {"the finish answered by another step", fault(4, UplTransferBytes(C_UplGet, 0)), false,
         L"Нарушение протокола обмена (1)", L"", whole, 1, {}},
        {"an account that may not upload", [](T_UplRig& pRig) { pRig.Engineer->Admin = false; }, false,
         L"Недостаточно прав доступа", L"", {}, -1, {}},
        {"a disabled account", [](T_UplRig& pRig) { pRig.Engineer->Enabled = false; }, false,
         L"Пара логин/пароль не распознана",
         std::to_wstring(C_ERC_NotFound) + L" Запрошенный софт не обновлялся в этом сеансе", {}, -1, {}},
    };
    // Every case gets a fresh rig, so neither faults nor account changes carry over between cases.
    for (const S_Case& c : cases) {
        SCOPED_TRACE(c.Name);
        T_UplRig rig;
        rig.AddFile("one", "one.bin", 10);
        c.Set(rig);
        const T_UPD_Result result = rig.UploadByWorker({rig.Listed("one", 8)});
        EXPECT_EQ(result.CmdResult, c.CmdOk);
        EXPECT_EQ(result.CmdError.GetFrStr(), c.CmdText);
        // A command that failed leaves its error on the ware too.
        EXPECT_EQ(UplOutcome(result, C_SoftWare_OvraMeter, C_UPD_OS_Win32),
                  c.Outcome.empty() ? std::to_wstring(result.CmdError.GetLastCode()) + L" " + c.CmdText : c.Outcome);
        const std::vector<S_TestZrs> transfers = rig.Transfers();
        std::vector<uint64_t> steps;
        for (const S_TestZrs& transfer : transfers)
            steps.push_back(transfer.NumberOf(1, 0));
        EXPECT_EQ(steps, c.Steps);
        if (c.FinishResult >= 0) {
            // The default of 9 makes the check fail if the last unit has no field 8.
            EXPECT_EQ(transfers.back().NumberOf(8, 9), static_cast<uint64_t>(c.FinishResult));
        }
        if (!c.Progress.empty()) {
            EXPECT_EQ(rig.Calls.Progress(), c.Progress);
        }
        const T_UPD_SystemItemPTR ware = rig.Store->Catalogue.GetItemByID(C_SoftWare_OvraMeter);
        // The ware may be missing altogether, as when login is refused, so only an existing ware
        // can fail this check.
        EXPECT_FALSE(ware && ware->Get_LockForUpdate()) << "the session's end frees the ware";
    }
}

// A file that shrank after it was listed fails its ware alone: nothing of it is sent and the finish says so;
// a ware whose part size is 0 is not even announced. The next ware goes on over the same connection.
TEST(UpdateUploadConcurrency, AFileThatCannotBeReadFailsItsWareAlone)
{
    T_UplRig rig;
    rig.AddFile("one", "one.bin", 10);
    rig.AddFile("two", "two.bin", 3);
    T_UPD_ClnThread::S_UploadWareParams::S_WareInfo shrunk = rig.Listed("one", 8);
    // Shrinks the file to 6 bytes after it was listed at 10, so reading it fails.
    WriteBytes(rig.Root.Path() / "one" / "one.bin", "123456");
    // A part size of 0 is rejected before the ware is announced to the server.
    T_UPD_ClnThread::S_UploadWareParams::S_WareInfo noParts = rig.Listed("two", 0);
    noParts.WareID = C_SoftWare_Updater;
    T_UPD_ClnThread::S_UploadWareParams::S_WareInfo fine = rig.Listed("two", 8);
    fine.WareID = C_SoftWare_ServiceTools;
    const T_UPD_Result result = rig.UploadByWorker({shrunk, noParts, fine});
    ASSERT_TRUE(result.CmdResult) << result.CmdError.GetFrStr();
    TError error;
    EXPECT_FALSE(result.GetUploadResult(C_SoftWare_OvraMeter, C_UPD_OS_Win32, error));
    EXPECT_EQ(error.GetLastCode(), C_ERC_CommonRead);
    EXPECT_EQ(error.GetLastItem()->MesMain, L"Файл изменился после составления списка файлов");
    EXPECT_EQ(UplOutcome(result, C_SoftWare_Updater, C_UPD_OS_Win32),
              std::to_wstring(C_ERC_InvalidData) + L" Недопустимый размер части файла (MaxPartSize = 0)");
    EXPECT_EQ(UplOutcome(result, C_SoftWare_ServiceTools, C_UPD_OS_Win32), L"ok");

    std::vector<std::pair<uint64_t, uint64_t>> steps;
    for (const S_TestZrs& transfer : rig.Transfers())
        steps.emplace_back(transfer.NumberOf(1, 0), transfer.NumberOf(8, 0));
    using TUplStep = std::pair<uint64_t, uint64_t>; // the step and its FinishResult
    // The shrunk ware sends only a finish with result 0, the zero-part ware sends nothing, and the
    // third sends one Put and a finish with result 1.
    EXPECT_EQ(steps, (std::vector<TUplStep>{{C_UplFinishReq, 0}, {C_UplPut, 0}, {C_UplFinishReq, 1}}));
    unsigned announced = 0;
    for (const uint16_t tag : rig.Emulator.RequestTags())
        announced += tag == TestUpdTag::UploadWareRequest ? 1 : 0;
    // Only the shrunk ware and the good one were announced.
    EXPECT_EQ(announced, 2u);
    // The shrunk ware's catalogue entry exists but holds no files.
    EXPECT_TRUE(rig.Saved().GetOS(C_SoftWare_OvraMeter, C_UPD_OS_Win32, false)->Files.Files.empty());
}

// Every step of an upload is logged at level 4, yet neither the password nor the signature ever is.
TEST(UpdateUploadConcurrency, TheLogOfAnUploadHoldsNeitherPasswordNorSignature)
{
    TTempFolder logs;
    {
        TLog log;
        TError err;
        ASSERT_TRUE(log.Init(err, TLog::AppLogParams(logs.W()))) << err.GetFrStr();
        T_UplRig rig;
        rig.Params.Log = &log;
        rig.Params.LogLevel = 4;
        rig.AddFile("src", "a.txt", 100);
        ASSERT_TRUE(rig.Upload({rig.Ware(C_SoftWare_OvraMeter, C_UPD_OS_Win32, "src")}).CmdResult);
        rig.Params.Password = "guess";
        // The wrong password makes this second upload fail, so the log also covers a refused
        // login.
        EXPECT_FALSE(rig.Upload({rig.Ware(C_SoftWare_OvraMeter, C_UPD_OS_Win32, "src")}).CmdResult);
    }
    std::string text;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(logs.Path()))
        if (entry.is_regular_file())
            text += ReadBytes(entry.path());
    for (const char* line : {"Начато выполнение команды UploadWares. Кол-во систем к обновлению: 1",
                             "     TrgName:a.txt", "Отправил PDU UploadWareRequest", "Считываю файл целиком ",
                             "Не удалось установить соединение"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
    // Neither password, the signature, nor any of the further spellings listed may appear anywhere
    // in the logs of either session.
    for (const char* secret : {C_UplPassword, "guess", "UPLOADER", "55 50 4C 4F 41 44 45 52", "55504C4F", "5A 61 67 72",
                               "5A616772"})
        EXPECT_EQ(text.find(secret), std::string::npos) << secret;
}

} // namespace UpdUplTest
