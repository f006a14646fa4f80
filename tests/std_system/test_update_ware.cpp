/*
 * Checks the update server's catalogue: wares keyed by software ID, each holding per-OS packages
 * with upload details and a file list. UpdWaresHex encodes a list into a TagStruct8 body as hex
 * and UpdParseWares parses hex back, so tests can compare exact bytes and splice hand-written
 * fragments. UpdFillCatalogue builds a fixed catalogue with two wares that many tests start from.
 * The tests cover round trips, missing fields, one error message for each element of the wrong
 * kind, lookups that create only when asked, copies, files, and copying while another thread adds
 * wares.
 */
#include <atomic>
#include <fstream>
#include <thread>

#include "test_update_util.h"
#include "test_zrs_util.h"
#include "zr_update_ware.h"

using namespace Korvel::System;
using namespace ZrsTest;
using UpdTest::DateText;
using UpdTest::SampleFile;

namespace {

// A date-time with its hundredths and the UTC byte 3, as ZRS writes it.
const char* const C_UpdNoDateHex = "19 00 00 00 00 00 00 00 00 03";
const char* const C_Upd1900Hex = "19 07 6C 01 01 00 00 00 00 03";

// Returns "FAILED" when Encode fails, so a failed encode shows up as a mismatch in EXPECT_EQ
// instead of an abort.
std::string UpdWaresHex(const T_UPD_SystemList& pList)
{
    TError err;
    ZRS_TagStruct8 body;
    if (!pList.Encode(err, body)) return "FAILED";
    return EncodeHex(body);
}

// Turns the hex into bytes and parses the outer struct. The list's Parse runs only when that first
// step succeeds, because && short-circuits.
bool UpdParseWares(const std::string& pHex, T_UPD_SystemList& pList, TError& pErr)
{
    TSmartBuffer bytes = Bytes(pHex);
    ZRS_TagStruct8 body;
    return body.Parse(pErr, bytes, true) && pList.Parse(pErr, body);
}

// OvraMeter on Windows (two files) and on any system (none), and the updater on Linux, disabled.
void UpdFillCatalogue(T_UPD_SystemList& pList)
{
    // GetOS with true creates the Win32 package inside the ware that AddWare returns.
    T_UPD_SystemItem_OSPTR win = pList.AddWare(C_SoftWare_OvraMeter)->GetOS(C_UPD_OS_Win32, true);
    win->UploadID = 12;
    win->LastUpdater = L"Сидоров";
    win->LastUpload = TDateTime(2024, 4, 1, 10, 20, 30, 450);
    win->Files.AppendCopy(std::make_shared<T_UPD_FileInfo>(SampleFile(1, L"", L"app.exe")));
    win->Files.AppendCopy(std::make_shared<T_UPD_FileInfo>(SampleFile(2, L"bin", L"a.dll")));
    // AddWare for an ID already in the list returns that same ware, so this adds a second package,
    // Any, with no files and no upload.
    pList.AddWare(C_SoftWare_OvraMeter)->Add_OS(C_UPD_OS_Any);
    pList.AddWare(C_SoftWare_Updater)->GetOS(C_UPD_OS_LinuxAstra, true)->Enabled = false;
}

TEST(UpdateWares, AnEmptyCatalogueEncodesItsStampsAndAnEmptyList)
{
    // The expected encoding of an empty list: field 1 with the no-date stamp, field 2 as an empty
    // Array16, and field 3 with the 1900 stamp.
    const std::string hex = std::string("21 03 01 ") + C_UpdNoDateHex + " 02 0B 00 00 21 03 " + C_Upd1900Hex;
    EXPECT_EQ(UpdWaresHex(T_UPD_SystemList()), hex);

    // Stamps with thousandths keep their hundredths.
    const std::string stamped = "21 03 01 19 07 E8 03 05 0C 1E 0F 19 03 02 0B 00 00 21 03 19 07 E7 0C 1F 17 3B 3B 63 03";
    T_UPD_SystemList list;
    TError err;
    ASSERT_TRUE(UpdParseWares(stamped, list, err)) << err.GetFrStr();
    EXPECT_EQ(list.GetCount(), 0u);
    // .250 is kept as written, and so is .990 below.
    EXPECT_EQ(DateText(list.Get_LastFileSaved()), L"2024-03-05 12:30:15.250");
    EXPECT_EQ(DateText(list.Get_LastUpload()), L"2023-12-31 23:59:59.990");
    // Encoding what was parsed must give back the same bytes.
    EXPECT_EQ(UpdWaresHex(list), stamped);
}

TEST(UpdateWares, ACatalogueTravelsWithWaresPackagesAndFiles)
{
    T_UPD_SystemList sent;
    UpdFillCatalogue(sent);
    T_UPD_SystemList received;
    TError err;
    ASSERT_TRUE(UpdParseWares(UpdWaresHex(sent), received, err)) << err.GetFrStr();
    // Parse followed by Encode must reproduce the sent bytes exactly, with wares, packages, files
    // and stamps.
    EXPECT_EQ(UpdWaresHex(received), UpdWaresHex(sent));

    ASSERT_EQ(received.GetCount(), 2u);
    // Index order is not the order of adding: the updater, added last, comes back at index 0.
    EXPECT_EQ(received.GetItemOnIndex(0)->Get_ID(), C_SoftWare_Updater);
    EXPECT_EQ(received.GetItemOnIndex(1)->Get_ID(), C_SoftWare_OvraMeter);
    // An index past the end gives null rather than failing.
    EXPECT_EQ(received.GetItemOnIndex(2), nullptr);
    std::vector<E_UPD_OperatingSystem> systems;
    received.GetItemByID(C_SoftWare_OvraMeter)->GetOSList(systems);
    // Packages are listed in the order they were added: Win32 first, then Any.
    EXPECT_EQ(systems, (std::vector<E_UPD_OperatingSystem>{C_UPD_OS_Win32, C_UPD_OS_Any}));
    std::vector<T_UPD_FileInfo> files;
    received.GetItemByID(C_SoftWare_OvraMeter)->GetOsFiles(C_UPD_OS_Win32, files);
    ASSERT_EQ(files.size(), 2u);
    // The target relative path and the name are joined with '/', as in "bin/a.dll".
    EXPECT_EQ(files[1].GetTargetFullRelName(), L"bin/a.dll");
    EXPECT_FALSE(received.GetOS(C_SoftWare_Updater, C_UPD_OS_LinuxAstra, false)->Enabled);
    EXPECT_EQ(received.GetOS(C_SoftWare_OvraMeter, C_UPD_OS_Win32, false)->LastUpdater, L"Сидоров");
}

TEST(UpdateWares, MissingStampsAndPackageFields)
{
    T_UPD_SystemList list;
    UpdFillCatalogue(list);
    TError err;

    // No field 3: the upload stamp is 1900-01-01.
    ASSERT_TRUE(UpdParseWares(std::string("21 02 01 ") + C_UpdNoDateHex + " 02 0B 00 00 21", list, err));
    EXPECT_EQ(DateText(list.Get_LastUpload()), L"1900-01-01 00:00:00.000");
    // A successful parse replaces the two filled wares with the file's empty list.
    EXPECT_EQ(list.GetCount(), 0u);

    // No field 1: the parse fails and keeps the wares, yet field 3 is read.
    UpdFillCatalogue(list);
    EXPECT_FALSE(UpdParseWares("21 02 02 0B 00 00 21 03 19 07 E8 01 02 00 00 00 00 03", list, err));
    // This parse returns false without recording an error, and it keeps the wares it had.
    EXPECT_FALSE(err.IsError());
    EXPECT_EQ(list.GetCount(), 2u);
    EXPECT_EQ(DateText(list.Get_LastUpload()), L"2024-01-02 00:00:00.000");

    // A package without field 6 is enabled; one without field 10 fails the whole parse.
    const std::string ware = "02 01 12 00 12 02 0B 00 01 21 ";
    ASSERT_TRUE(UpdParseWares(std::string("21 02 01 ") + C_UpdNoDateHex + " 02 0B 00 01 21 " + ware +
                                  "02 01 12 00 12 0A 1F 00 00 00 00 21",
                              list, err))
        << err.GetFrStr();
    // A package parsed without field 6 comes back enabled.
    EXPECT_TRUE(list.GetOS(C_SoftWare_OvraMeter, C_UPD_OS_Unknown, false)->Enabled);
    EXPECT_FALSE(UpdParseWares(std::string("21 02 01 ") + C_UpdNoDateHex + " 02 0B 00 01 21 " + ware + "01 01 12 00 12",
                               list, err));
    // The whole list parse fails, and the message and details name the package type and its Parse
    // method.
    EXPECT_EQ(err.GetLastItem()->MesMain, L"Не удалось распарсить элемент T_UPD_SystemItem_OS");
    EXPECT_EQ(err.GetLastItem()->MesDetails, L"T_UPD_SystemItem_OS::Parse");
}

TEST(UpdateWares, ALaterWareOfTheSameIdentifierReplacesTheEarlier)
{
    const std::string package = "21 02 01 12 00 12 0A 1F 00 00 00 00 21";
    // substr(3) drops the leading "21 " of a fragment so the rest can be spliced into a longer hex
    // string.
    const std::string withPackage = "21 02 01 12 00 12 02 0B 00 01 21 " + package.substr(3);
    const std::string empty = "21 02 01 12 00 12 02 0B 00 00 21";
    T_UPD_SystemList list;
    TError err;
    ASSERT_TRUE(UpdParseWares(std::string("21 02 01 ") + C_UpdNoDateHex + " 02 0B 00 02 21 " + withPackage.substr(3) +
                                  " " + empty.substr(3),
                              list, err))
        << err.GetFrStr();
    // Both elements carry the same ware ID. The second, which has no packages, replaces the first,
    // so one ware remains and its OS list is empty.
    EXPECT_EQ(list.GetCount(), 1u);
    std::vector<E_UPD_OperatingSystem> systems;
    list.GetItemByID(C_SoftWare_OvraMeter)->GetOSList(systems);
    EXPECT_TRUE(systems.empty());
}

TEST(UpdateWares, ElementsOfTheWrongKindAreNamed)
{
    T_UPD_SystemList list;
    TError err;
    // Each of the four cases puts an element of the wrong kind at a different depth: an array
    // element, the ware's packages field, the ware's content, and an element of a package's file
    // list. Each gives its own message.
    EXPECT_FALSE(UpdParseWares(std::string("21 02 01 ") + C_UpdNoDateHex + " 02 0B 00 01 11 05", list, err));
    EXPECT_EQ(err.GetLastItem()->MesMain, L"Ошибка парсинга элемента массива. Ожидался элемент типа структуры");
    EXPECT_FALSE(UpdParseWares(std::string("21 02 01 ") + C_UpdNoDateHex + " 02 1F 00 00 00 00 21", list, err));
    EXPECT_EQ(err.GetLastItem()->MesMain, L"Ошибка парсинга элемента подсистемы. Ожидался массив Array16");
    EXPECT_FALSE(UpdParseWares(std::string("21 02 01 ") + C_UpdNoDateHex + " 02 0B 00 01 21 01 01 12 00 12", list, err));
    EXPECT_EQ(err.GetLastItem()->MesMain, L"Не удалось распарсить содержимое системы. Ожидался массив Array16");
    EXPECT_FALSE(UpdParseWares(std::string("21 02 01 ") + C_UpdNoDateHex +
                                   " 02 0B 00 01 21 02 01 12 00 12 02 0B 00 01 11 01",
                               list, err));
    EXPECT_EQ(err.GetLastItem()->MesMain, L"Не удалось распарсить элемент состава файлов для ОС. Ожидался тип TagStruct8");
}

TEST(UpdateWares, LookupsMakeNothingUnlessAsked)
{
    T_UPD_SystemList list;
    // Creating applies only to packages: with no such ware, GetOS returns null even with true and
    // adds no ware.
    EXPECT_EQ(list.GetOS(C_SoftWare_OvraMeter, C_UPD_OS_Win32, true), nullptr);
    EXPECT_EQ(list.GetCount(), 0u);

    T_UPD_SystemItemPTR ware = list.AddWare(C_SoftWare_OvraMeter);
    // AddWare does not duplicate: a second call returns the ware already there.
    EXPECT_EQ(list.AddWare(C_SoftWare_OvraMeter), ware);
    EXPECT_EQ(ware->GetOS(C_UPD_OS_Win64, false), nullptr);
    std::vector<E_UPD_OperatingSystem> systems;
    ware->GetOSList(systems);
    EXPECT_TRUE(systems.empty());

    // The created package knows its ware and OS and starts enabled. The next lookup without
    // creating returns that same object.
    T_UPD_SystemItem_OSPTR made = list.GetOS(C_SoftWare_OvraMeter, C_UPD_OS_Win64, true);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->WareID, C_SoftWare_OvraMeter);
    EXPECT_EQ(made->WareOS, C_UPD_OS_Win64);
    EXPECT_TRUE(made->Enabled);
    EXPECT_EQ(list.GetOS(C_SoftWare_OvraMeter, C_UPD_OS_Win64, false), made);

    // The files handed out are copies.
    made->Files.AppendCopy(std::make_shared<T_UPD_FileInfo>(SampleFile(1, L"", L"x")));
    std::vector<T_UPD_FileInfo> files;
    ware->GetOsFiles(C_UPD_OS_Win64, files);
    // Editing the returned copy must leave the stored file descriptor unchanged.
    files[0].TrgName = L"changed";
    EXPECT_EQ(made->Files.Files[0]->TrgName, L"x");
    // An OS the ware lacks clears the output, so the one entry left from the last call is gone.
    ware->GetOsFiles(C_UPD_OS_Android, files);
    EXPECT_TRUE(files.empty());
}

TEST(UpdateWares, PackageInfoTexts)
{
    T_UPD_SystemList list;
    UpdFillCatalogue(list);
    std::vector<UnicodeString> info;
    list.GetItemByID(C_SoftWare_OvraMeter)->GetFrStr_Info(info);
    ASSERT_EQ(info.size(), 2u);
    // A package that has been uploaded shows its file count, upload number, date and uploader in
    // parentheses. A package never uploaded shows only "Не заливалась".
    EXPECT_EQ(info[0], L"OvraMeter (Windows Win32) файлов: 2, Номер обновления: 12, последний раз заливалась " +
                           TDateTime(2024, 4, 1, 10, 20, 30, 450).GetFrStr_DateTime() + L" (Сидоров)");
    EXPECT_EQ(info[1], L"OvraMeter (Any OS) Не заливалась");

    T_UPD_SystemItem_OS unnamed = *list.GetOS(C_SoftWare_OvraMeter, C_UPD_OS_Win32, false);
    // With no uploader, the text ends at the date and has no parenthesised name.
    unnamed.LastUpdater.clear();
    const std::wstring text = unnamed.GetFrStr();
    const std::wstring date = unnamed.LastUpload.GetFrStr_DateTime();
    EXPECT_EQ(text.substr(text.size() - date.size()), date);
}

TEST(UpdateWares, CopiesAreIndependentAndTakeEverything)
{
    T_UPD_SystemList source;
    UpdFillCatalogue(source);
    // The copy constructor copies deeply: changing a package in the copy leaves the source's
    // UploadID at 12.
    T_UPD_SystemList copy(source);
    EXPECT_EQ(UpdWaresHex(copy), UpdWaresHex(source));
    copy.GetOS(C_SoftWare_OvraMeter, C_UPD_OS_Win32, false)->UploadID = 99;
    EXPECT_EQ(source.GetOS(C_SoftWare_OvraMeter, C_UPD_OS_Win32, false)->UploadID, 12u);

    T_UPD_SystemList assigned;
    assigned.AddWare(C_SoftWare_Poller);
    // Assignment replaces the Poller ware the target held, so it ends up encoding exactly like the
    // source.
    assigned = source;
    EXPECT_EQ(UpdWaresHex(assigned), UpdWaresHex(source));
    const T_UPD_SystemList& itself = assigned;
    // Copying a list from itself with true leaves its two wares in place.
    assigned.CopyFrom(&itself, true);
    EXPECT_EQ(assigned.GetCount(), 2u);

    T_UPD_SystemItem ware(C_SoftWare_Unknown);
    ware.Add_OS(C_UPD_OS_Android);
    // A ware's CopyFrom takes the source's ID and replaces its own packages, so the Android
    // package is gone.
    ware.CopyFrom(source.GetItemByID(C_SoftWare_OvraMeter).get());
    EXPECT_EQ(ware.Get_ID(), C_SoftWare_OvraMeter);
    std::vector<E_UPD_OperatingSystem> systems;
    ware.GetOSList(systems);
    EXPECT_EQ(systems, (std::vector<E_UPD_OperatingSystem>{C_UPD_OS_Win32, C_UPD_OS_Any}));

    T_UPD_SystemItem_OS package;
    package.Enabled = false;
    package.CopyFrom(source.GetOS(C_SoftWare_OvraMeter, C_UPD_OS_Win32, false).get());
    EXPECT_TRUE(package.Enabled);
    EXPECT_EQ(package.Files.GetCount(), 2u);
    EXPECT_EQ(package.LastUpload.mSeconds, 450);
}

TEST(UpdateWares, TheCatalogueSavedToAFileLoadsBackEqual)
{
    S_TempDir dir;
    T_UPD_SystemList saved;
    UpdFillCatalogue(saved);
    TError err;
    // Save refuses when FileName is empty and names the missing file in its message.
    EXPECT_FALSE(saved.Save(err));
    EXPECT_EQ(err.GetLastItem()->MesMain, L"Не установлен текущий файл для записи подсистем");

    saved.FileName = dir.File("wares.dat");
    const TDateTime before = TDateTime::Now();
    ASSERT_TRUE(saved.Save(err)) << err.GetFrStr();
    // Save stamps LastFileSaved with the current time, so it falls between the two readings of
    // Now.
    EXPECT_FALSE(saved.Get_LastFileSaved() < before);
    EXPECT_FALSE(TDateTime::Now() < saved.Get_LastFileSaved());

    T_UPD_SystemList loaded;
    err.Clear();
    ASSERT_TRUE(loaded.Init(err, saved.FileName, nullptr)) << err.GetFrStr();
    // Unlike the account list, Init keeps the file name it loaded from.
    EXPECT_EQ(loaded.FileName, saved.FileName);
    EXPECT_EQ(UpdWaresHex(loaded), UpdWaresHex(saved));
    // The file keeps hundredths only: the first 22 characters run to the hundredths digit, so .456
    // reads back as .450.
    EXPECT_EQ(DateText(loaded.Get_LastFileSaved()), DateText(saved.Get_LastFileSaved()).substr(0, 22) + L"0");
}

TEST(UpdateWares, InitNamesWhatIsWrongWithTheFile)
{
    S_TempDir dir;
    T_UPD_SystemList list;
    TError err;
    EXPECT_FALSE(list.Init(err, dir.File("none.dat"), nullptr));
    EXPECT_EQ(err.GetLastItem()->MainCode, C_ERC_NoData);
    EXPECT_EQ(err.GetLastItem()->MesMain, L"Не найден файл '" + dir.File("none.dat") + L"'");
    EXPECT_FALSE(list.Init(err, L"", nullptr));
    EXPECT_EQ(err.GetLastItem()->MesMain, L"Не найден файл ''");

    // An empty file and a two-byte file are neither of them a ZRS structure. Both give the same
    // message, with the path in MesDetails.
    for (const char* content : {"", "\x11\x05"}) {
        std::ofstream(dir.Path / "bad.dat", std::ios::binary) << content;
        err.Clear();
        EXPECT_FALSE(list.Init(err, dir.File("bad.dat"), nullptr));
        EXPECT_EQ(err.GetLastItem()->MesMain, L"Ошибка разбора файла. Ожидался формат структуры ZRS");
        EXPECT_EQ(err.GetLastItem()->MesDetails, dir.File("bad.dat"));
    }
    // A failed Init leaves FileName empty.
    EXPECT_EQ(list.FileName, L"");
}

// The server's sessions share one catalogue: one adds wares and packages while another copies and encodes it.
TEST(UpdateWaresConcurrency, CopiesWhileWaresAreAdded)
{
    T_UPD_SystemList shared;
    UpdFillCatalogue(shared);
    std::atomic<bool> done{false};
    std::thread adder([&] {
        for (uint32_t i = 0; i < 200; ++i) {
            // IDs 100 to 299 are 200 wares, none of them in the filled catalogue.
            const auto id = static_cast<E_UPD_SoftWareID>(100 + i);
            shared.AddWare(id)->Add_OS(C_UPD_OS_Win32);
            // Each new ware also gets an Any package created through GetOS with true, on top of
            // the Win32 one Add_OS added.
            shared.GetOS(id, C_UPD_OS_Any, true);
        }
        done = true;
    });
    unsigned copies = 0;
    unsigned lastCount = 0;
    // The loop copies at least once, even if the adder has already finished.
    while (!done || copies == 0) {
        const T_UPD_SystemList copy(shared);
        // The wares a copy has seen stay: a later copy never has fewer.
        EXPECT_GE(copy.GetCount(), lastCount);
        lastCount = copy.GetCount();
        ++copies;
    }
    adder.join();
    // The two filled wares plus the 200 added give 202.
    EXPECT_EQ(shared.GetCount(), 202u);
    EXPECT_EQ(UpdWaresHex(T_UPD_SystemList(shared)), UpdWaresHex(shared));
}

} // namespace
