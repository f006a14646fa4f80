#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "log_test_support.h"
#include "test_update_util.h"
#include "zr_files.h"
#include "zr_update_ware.h"

// The operations an update server runs on its catalogue: download checks, the storage inspection, the
// upload lock and the administration of packages.
namespace UpdStoreTest {

using namespace Korvel::System;
using Korvel::System::Test::TTempFolder;
using Korvel::System::Test::WriteBytes;
using UpdTest::SampleFile;

// The program on Windows with a folder record and three files, saved to a file in pFolder.
void StoreFill(T_UPD_SystemList& pList, const TTempFolder& pFolder)
{
    pList.FileName = pFolder.W("catalogue.dat");
    T_UPD_SystemItem_OSPTR package = pList.AddWare(C_SoftWare_OvraMeter)->GetOS(C_UPD_OS_Win32, true);
    T_UPD_FileInfo folder = SampleFile(1, L"", L"bin");
    folder.IsDirectory = true;
    package->Files.AppendCopy(std::make_shared<T_UPD_FileInfo>(folder));
    package->Files.AppendCopy(std::make_shared<T_UPD_FileInfo>(SampleFile(2, L"", L"app.exe")));
    package->Files.AppendCopy(std::make_shared<T_UPD_FileInfo>(SampleFile(3, L"bin", L"a.dll")));
    package->Files.AppendCopy(std::make_shared<T_UPD_FileInfo>(SampleFile(4, L"bin", L"b.dll")));
    TError err;
    ASSERT_TRUE(pList.Save(err)) << err.GetFrStr();
}

std::filesystem::file_time_type StoreSavedAt(const TTempFolder& pFolder)
{
    return std::filesystem::last_write_time(pFolder.Path() / "catalogue.dat");
}

// One ware's upload lock through a sequence of sessions: S's id lies past 32 bits and T's shares its low
// 32 bits, so only the whole id tells the holder.
TEST(UpdateStore, TheUploadLockKnowsItsHolderByTheWholeSessionID)
{
    const uint64_t S = (1ULL << 32) + 5;
    const uint64_t T = 5;
    T_UPD_SystemItem ware(C_SoftWare_OvraMeter);
    struct S_Step {
        const char* Name;
        bool Lock; // else unlock
        uint64_t Session;
        bool Result;
        const char* Holder; // after the step; empty: free
        const char* Learnt; // the holder a refused lock names
    };
    const S_Step steps[] = {
        {"free, S locks", true, S, true, "anna", ""},
        {"held by S, S locks again", true, S, true, "anna", ""},
        {"held by S, T locks", true, T, false, "anna", "anna"},
        {"held by S, T unlocks", false, T, false, "anna", ""},
        {"held by S, S unlocks", false, S, true, "", ""},
        {"free, T unlocks", false, T, true, "", ""},
        {"free, T locks", true, T, true, "boris", ""},
        {"held by T, S locks", true, S, false, "boris", "boris"},
    };
    // A refused lock learns when the holder last took it.
    TDateTime lastTaken;
    for (const S_Step& step : steps) {
        SCOPED_TRACE(step.Name);
        std::string learnt;
        TDateTime since;
        const std::string login = step.Session == S ? "anna" : "boris";
        const bool result = step.Lock ? ware.TryLockForUpload(step.Session, login, learnt, since)
                                      : ware.UnlockForUpload(step.Session, C_UPD_OS_Any);
        EXPECT_EQ(result, step.Result);
        EXPECT_EQ(ware.Get_LockForUpdate(), std::string(step.Holder) != "");
        EXPECT_EQ(ware.Get_LockLogin(), step.Holder);
        EXPECT_EQ(learnt, step.Learnt);
        if (step.Lock && result) {
            lastTaken = since;
        } else if (step.Lock) {
            EXPECT_EQ(since.GetFrStr_YYMMDDhhmmss(true), lastTaken.GetFrStr_YYMMDDhhmmss(true));
        }
    }
}

// A record whose copy is missing and a folder record go; only the missing copy is named; a file in the
// folder that no record names stays and is named nowhere. The rest is merged into the download list.
TEST(UpdateStore, TheStorageInspectionDropsRecordsWithoutACopy)
{
    TTempFolder folder;
    T_UPD_SystemList list;
    StoreFill(list, folder);
    const std::filesystem::path storage = folder.Path() / "18_1";
    std::filesystem::create_directory(storage);
    WriteBytes(storage / "f_2.dat", "app");
    WriteBytes(storage / "f_4.dat", "b");
    WriteBytes(storage / "f_9.dat", "stray");
    const UnicodeString store = folder.W("18_1");
    TError err;

    T_UPD_FilesList download;
    ASSERT_TRUE(list.InspectStorage(err, store, C_SoftWare_OvraMeter, C_UPD_OS_Win32, download)) << err.GetFrStr();
    const T_UPD_SystemItem_OSPTR package = list.GetOS(C_SoftWare_OvraMeter, C_UPD_OS_Win32, false);
    ASSERT_EQ(package->Files.GetCount(), 2u);
    EXPECT_EQ(package->Files.Files[0]->ID, 2u);
    EXPECT_EQ(package->Files.Files[1]->ID, 4u);
    EXPECT_EQ(package->dellist, std::vector<UnicodeString>{store + L"/f_3.dat"});
    ASSERT_EQ(download.GetCount(), 2u);
    EXPECT_EQ(download.Files[1]->StorageName, store + L"/f_4.dat");
    EXPECT_TRUE(std::filesystem::exists(storage / "f_9.dat"));

    // The result was saved: the file holds the two records.
    T_UPD_SystemList loaded;
    ASSERT_TRUE(loaded.Init(err, list.FileName, nullptr)) << err.GetFrStr();
    EXPECT_EQ(loaded.GetOS(C_SoftWare_OvraMeter, C_UPD_OS_Win32, false)->Files.GetCount(), 2u);

    // Everything present: nothing goes, and the file is written all the same.
    std::filesystem::last_write_time(folder.Path() / "catalogue.dat", std::filesystem::file_time_type());
    ASSERT_TRUE(list.InspectStorage(err, store, C_SoftWare_OvraMeter, C_UPD_OS_Win32, download));
    EXPECT_TRUE(package->dellist.empty());
    EXPECT_EQ(package->Files.GetCount(), 2u);
    EXPECT_NE(StoreSavedAt(folder), std::filesystem::file_time_type());

    // Another ware: nothing is done, nothing written.
    std::filesystem::last_write_time(folder.Path() / "catalogue.dat", std::filesystem::file_time_type());
    ASSERT_TRUE(list.InspectStorage(err, store, C_SoftWare_Updater, C_UPD_OS_Win32, download));
    EXPECT_EQ(StoreSavedAt(folder), std::filesystem::file_time_type());
}

// What a download check answers as the package is disabled, enabled, locked and emptied.
TEST(UpdateStore, EnableDisableLockAndClearChangeWhatADownloadCheckAnswers)
{
    TTempFolder folder;
    T_UPD_SystemList list;
    StoreFill(list, folder);
    TError err;
    const auto check = [&list](uint32_t pFileID, E_UPD_OperatingSystem pOS = C_UPD_OS_Win32) {
        TError e;
        T_UPD_FileInfoPTR file;
        const bool ok = list.GetFileForUpdate(e, pFileID, C_SoftWare_OvraMeter, pOS, file);
        EXPECT_EQ(ok, file != nullptr);
        return ok ? std::wstring(L"ok ") + file->TrgName : e.GetFrStr();
    };
    EXPECT_TRUE(list.Get_IsDownloadPossible(C_SoftWare_OvraMeter, C_UPD_OS_Win32));
    EXPECT_EQ(check(3), L"ok a.dll");
    EXPECT_EQ(check(7), L"Не найден файл");
    EXPECT_EQ(check(3, C_UPD_OS_Win64), L"Не найдена подсистема для ОС");
    EXPECT_EQ(list.GetOS(C_SoftWare_OvraMeter, C_UPD_OS_Win64, false), nullptr) << "the check makes no package";
    T_UPD_FileInfoPTR none;
    EXPECT_FALSE(list.GetFileForUpdate(err, 3, C_SoftWare_Updater, C_UPD_OS_Win32, none));
    EXPECT_EQ(err.GetLastCode(), C_ERC_NoSupportedMode);
    EXPECT_EQ(err.GetFrStr(), L"Подсистема не поддерживается");

    ASSERT_TRUE(list.DisableWare(err, C_SoftWare_OvraMeter, C_UPD_OS_Win32)) << err.GetFrStr();
    EXPECT_FALSE(list.Get_IsDownloadPossible(C_SoftWare_OvraMeter, C_UPD_OS_Win32));
    EXPECT_EQ(check(3), L"Подсистема занята");
    T_UPD_SystemList saved;
    ASSERT_TRUE(saved.Init(err, list.FileName, nullptr));
    EXPECT_FALSE(saved.GetOS(C_SoftWare_OvraMeter, C_UPD_OS_Win32, false)->Enabled) << "written at once";

    ASSERT_TRUE(list.EnableWare(err, C_SoftWare_OvraMeter, C_UPD_OS_Win32));
    EXPECT_EQ(check(3), L"ok a.dll");

    // A held ware is busy on every system, whoever asks.
    list.AddWare(C_SoftWare_OvraMeter)->Add_OS(C_UPD_OS_Any);
    T_UPD_SystemList::E_WareLockResult lock = T_UPD_SystemList::C_ER_WareError;
    std::string busy;
    TDateTime since;
    ASSERT_TRUE(list.LockWareForUpload(err, 77, C_SoftWare_OvraMeter, C_UPD_OS_Win32, lock, "anna", busy, since));
    EXPECT_EQ(lock, T_UPD_SystemList::C_ER_NoError);
    EXPECT_FALSE(list.Get_IsDownloadPossible(C_SoftWare_OvraMeter, C_UPD_OS_Win32));
    EXPECT_FALSE(list.Get_IsDownloadPossible(C_SoftWare_OvraMeter, C_UPD_OS_Any));
    EXPECT_EQ(check(3), L"Подсистема занята");
    ASSERT_TRUE(list.UnlockWareForUpload(err, 77, C_SoftWare_OvraMeter, C_UPD_OS_Win32));
    EXPECT_TRUE(list.Get_IsDownloadPossible(C_SoftWare_OvraMeter, C_UPD_OS_Any));

    time_t changed = 1;
    EXPECT_EQ(list.GetFileIDOnTargetName(C_SoftWare_OvraMeter, C_UPD_OS_Win32, L"bin/a.dll", changed), 3u);
    EXPECT_EQ(changed, 1700000000);
    EXPECT_EQ(list.GetFileIDOnTargetName(C_SoftWare_OvraMeter, C_UPD_OS_Win32, L"", changed), 0u);
    EXPECT_EQ(changed, 0);
    EXPECT_EQ(list.GetFileIDOnTargetName(C_SoftWare_OvraMeter, C_UPD_OS_Win32, L"a.dll", changed), 0u);

    ASSERT_TRUE(list.ClearWareFiles(err, C_SoftWare_OvraMeter, C_UPD_OS_Win32));
    EXPECT_EQ(check(3), L"Не найден файл");
    EXPECT_TRUE(list.Get_IsDownloadPossible(C_SoftWare_OvraMeter, C_UPD_OS_Win32)) << "empty, yet enabled";
}

// Which operations make a missing ware or package, and which write the file.
TEST(UpdateStore, MissingWaresAreMadeOnlyWhereTheOperationSays)
{
    TTempFolder folder;
    T_UPD_SystemList list;
    StoreFill(list, folder);
    const std::filesystem::file_time_type old = std::filesystem::file_time_type();
    const auto unwritten = [&folder, old] {
        std::filesystem::last_write_time(folder.Path() / "catalogue.dat", old);
    };
    TError err;

    unwritten();
    ASSERT_TRUE(list.ClearWareFiles(err, C_SoftWare_Updater, C_UPD_OS_Win32));
    EXPECT_EQ(list.GetCount(), 1u);
    EXPECT_EQ(StoreSavedAt(folder), old);

    ASSERT_TRUE(list.ClearWareFiles(err, C_SoftWare_OvraMeter, C_UPD_OS_Win64));
    const T_UPD_SystemItem_OSPTR made = list.GetOS(C_SoftWare_OvraMeter, C_UPD_OS_Win64, false);
    ASSERT_TRUE(made);
    EXPECT_TRUE(made->Enabled);
    EXPECT_NE(StoreSavedAt(folder), old);

    unwritten();
    T_UPD_SystemList::E_WareLockResult lock = T_UPD_SystemList::C_ER_WareError;
    std::string busy;
    TDateTime since;
    ASSERT_TRUE(list.LockWareForUpload(err, 1, C_SoftWare_Updater, C_UPD_OS_LinuxAstra, lock, "anna", busy, since));
    EXPECT_EQ(list.GetCount(), 2u);
    EXPECT_TRUE(list.GetOS(C_SoftWare_Updater, C_UPD_OS_LinuxAstra, false));
    EXPECT_EQ(StoreSavedAt(folder), old) << "in memory until the next save";

    ASSERT_TRUE(list.UnlockWareForUpload(err, 1, C_SoftWare_Documentation, C_UPD_OS_Win32));
    EXPECT_NE(StoreSavedAt(folder), old) << "written even for a ware it lacks";
    EXPECT_EQ(list.GetCount(), 2u);

    ASSERT_TRUE(list.DisableWare(err, C_SoftWare_ReferenceFiles, C_UPD_OS_Any));
    EXPECT_EQ(list.GetCount(), 3u);
    EXPECT_FALSE(list.GetOS(C_SoftWare_ReferenceFiles, C_UPD_OS_Any, false)->Enabled);

    T_UPD_SystemItem_OS package;
    package.RefreshUploadInfo(L"Сидоров");
    package.RefreshUploadInfo(L"Петров");
    EXPECT_EQ(package.UploadID, 2u);
    EXPECT_EQ(package.LastUpdater, L"Петров");
    EXPECT_NE(package.LastUpload.Year, 0);
}

} // namespace UpdStoreTest
