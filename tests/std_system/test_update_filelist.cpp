/*
 * Tests the update file list and its per-file descriptors: loading a folder tree from disk,
 * encoding a descriptor to the ZRS tag format and back, looking entries up by ID or target name,
 * and merging one list into another. The helpers write a file with a chosen edit time, render
 * every descriptor field as one text so whole descriptors can be compared at once, build a
 * descriptor with every field filled, and run an encode, hex, parse round trip. The loading test
 * calls LoadList and then CreateRelativePath with the same root, which fills each entry's target
 * path and name.
 */
#include <fstream>
#include <map>

#include "test_update_util.h"
#include "test_zrs_util.h"
#include "zr_files.h"

using namespace Korvel::System;
using namespace ZrsTest;
using UpdTest::DateText;
using UpdTest::SampleFile;

namespace {

// Writes pContent, then sets the file's edit time to pTime in Unix seconds (1700000000 reads back
// as 2023-11-14 22:13:20). A failed ASSERT here ends only this helper, since gtest's fatal
// assertions just return from a void function.
void UpdWriteFile(const std::filesystem::path& pPath, const std::string& pContent, long pTime)
{
    // The temporary stream is closed at the end of this statement, so the write is finished before
    // the edit time is set and does not overwrite it.
    std::ofstream(pPath, std::ios::binary) << pContent;
    TError err;
    ASSERT_TRUE(File_ChangeTimeEdit(err, StrConvert_Utf8ToWStr(pPath.u8string()), pTime));
}

// Every field of a descriptor as one text, date-times as far as ZRS carries them.
std::wstring UpdFileText(const T_UPD_FileInfo& pFile)
{
    return Str_ToString_UInt(pFile.ID) + L"|" + pFile.FileName_Src + L"|" + pFile.GenericPath + L"|" +
           pFile.GenericWString + L"|" + (pFile.IsDirectory ? L"dir" : L"file") + L"|" +
           Str_ToString_SInt(pFile.TimeEdit) + L"|" + DateText(pFile.DT_Edit) + L"|" + Str_ToString_UInt(pFile.Size) +
           L"|" + pFile.TrgRelPath + L"|" + pFile.TrgName + L"|" + pFile.StorageName + L"|" +
           Str_ToString_UInt(pFile.UpdateUserID) + L"|" + DateText(pFile.UpdateTime) + L"|" +
           Str_ToString_UInt(pFile.UpdateID);
}

// Values chosen for edge cases: a non-ASCII name, milliseconds that are not a multiple of ten, and
// a size past 32 bits (0x1'0000'0001 is 4294967297).
T_UPD_FileInfo UpdFullFile()
{
    T_UPD_FileInfo file = SampleFile(42, L"bin/x64", L"ядро.dll");
    file.IsDirectory = false;
    file.DT_Edit = TDateTime(2024, 3, 5, 12, 30, 15, 127);
    file.Size = 0x1'0000'0001ULL;
    file.StorageName = L"/store/f_42.dat";
    file.UpdateUserID = 3;
    file.UpdateTime = TDateTime(2024, 3, 6, 1, 2, 3, 999);
    file.UpdateID = 8;
    return file;
}

// Encodes pSrc, converts the bytes to hex text and back, then parses the result into pResult; pHex
// is returned so a test can check exact bytes. Any failing step returns false.
bool UpdRoundTrip(const T_UPD_FileInfo& pSrc, T_UPD_FileInfo& pResult, std::string& pHex)
{
    TError err;
    ZRS_TagStruct8 encoded;
    if (!pSrc.EncodeToZRS(err, encoded)) return false;
    pHex = EncodeHex(encoded);
    TSmartBuffer bytes = Bytes(pHex);
    ZRS_TagStruct8 parsed;
    return parsed.Parse(err, bytes, true) && pResult.ParseFromZRS(err, parsed);
}

TEST(UpdateFileList, LoadListFindsEveryEntryWithRelativeTargets)
{
    S_TempDir dir;
    const std::filesystem::path root = dir.Path / "ware";
    // Three files and two folders give five entries; the Cyrillic names check that UTF-8 paths
    // survive conversion to wide strings.
    std::filesystem::create_directories(root / "sub" / "глубже");
    UpdWriteFile(root / "a.txt", "abc", 1700000000);
    // 86399 is one second before the end of the first epoch day, so the date reads 1970-01-01
    // 23:59:59.
    UpdWriteFile(root / "sub" / "b.txt", "hello", 86399);
    UpdWriteFile(root / "sub" / "глубже" / "с.bin", "", 0);
    const std::wstring folder = StrConvert_Utf8ToWStr(root.u8string());

    T_UPD_FilesList list;
    TError err;
    ASSERT_TRUE(list.LoadList(err, folder, true)) << err.GetFrStr();
    // Fills TrgRelPath and TrgName relative to folder; for a.txt at the root TrgRelPath stays
    // empty.
    ASSERT_TRUE(list.CreateRelativePath(err, folder));
    ASSERT_EQ(list.GetCount(), 5u);

    std::map<std::wstring, T_UPD_FileInfoPTR> byName;
    for (unsigned i = 0; i < list.GetCount(); ++i) {
        // IDs follow list order from 1, so the fifth entry has ID 5 and GetMaxID returns 5.
        EXPECT_EQ(list.Files[i]->ID, i + 1);
        byName[list.Files[i]->GetTargetFullRelName()] = list.Files[i];
    }
    // A folder comes before the entries inside it.
    EXPECT_LT(byName.at(L"sub")->ID, byName.at(L"sub/b.txt")->ID);
    EXPECT_LT(byName.at(L"sub/глубже")->ID, byName.at(L"sub/глубже/с.bin")->ID);

    const T_UPD_FileInfo& a = *byName.at(L"a.txt");
    EXPECT_EQ(a.GenericPath, folder + L"/a.txt");
    EXPECT_EQ(a.GenericWString, a.GenericPath);
    EXPECT_EQ(a.FileName_Src, L"a.txt");
    EXPECT_EQ(a.TrgRelPath, L"");
    EXPECT_EQ(a.TrgName, L"a.txt");
    EXPECT_EQ(a.Size, 3u);
    EXPECT_EQ(a.TimeEdit, 1700000000);
    EXPECT_EQ(DateText(a.DT_Edit), L"2023-11-14 22:13:20.000");

    const T_UPD_FileInfo& b = *byName.at(L"sub/b.txt");
    EXPECT_EQ(b.TrgRelPath, L"sub");
    EXPECT_EQ(b.TrgName, L"b.txt");
    EXPECT_EQ(DateText(b.DT_Edit), L"1970-01-01 23:59:59.000");
    EXPECT_EQ(byName.at(L"sub/глубже/с.bin")->TrgRelPath, L"sub/глубже");

    const T_UPD_FileInfo& sub = *byName.at(L"sub");
    EXPECT_TRUE(sub.IsDirectory);
    EXPECT_EQ(sub.Size, 0u);
    // Directories are left out of the file count and size: three files of 3, 5 and 0 bytes make 8.
    EXPECT_EQ(list.GetCount_Files(), 3u);
    EXPECT_EQ(list.GetSize_Files(), 8u);
    EXPECT_EQ(list.GetMaxID(), 5u);
    // The expected value is the first non-directory entry in list order, so the test does not
    // depend on which entry the directory scan yields first.
    uint32_t firstFile = 0;
    for (const T_UPD_FileInfoPTR& file : list.Files)
        if (firstFile == 0 && !file->IsDirectory) firstFile = file->ID;
    EXPECT_EQ(list.GetFirstFileID(), firstFile);
}

TEST(UpdateFileList, LoadListOfAMissingFolderFailsWithTheSystemText)
{
    S_TempDir dir;
    T_UPD_FilesList list;
    // A stale entry shows that a failed load still empties the list.
    list.AppendCopy(std::make_shared<T_UPD_FileInfo>());
    TError err;
    EXPECT_FALSE(list.LoadList(err, dir.File("missing"), true));
    EXPECT_EQ(list.GetCount(), 0u);
    ASSERT_EQ(err.Items.size(), 1u);
    // The failure is a single exception item whose main text names the missing path and whose
    // details are empty.
    EXPECT_EQ(err.Items[0].MainCode, C_ERC_Exception);
    EXPECT_NE(err.Items[0].MesMain.find(L"missing"), std::wstring::npos) << err.Items[0].MesMain;
    EXPECT_EQ(err.Items[0].MesDetails, L"");
}

TEST(UpdateFileList, ADescriptorTravelsWithHundredthsOfItsTimes)
{
    const T_UPD_FileInfo sent = UpdFullFile();
    T_UPD_FileInfo received;
    std::string hex;
    ASSERT_TRUE(UpdRoundTrip(sent, received, hex));
    EXPECT_EQ(hex.rfind("21 0E 01 06 00 00 00 2A", 0), 0u) << hex;
    // Fields 1 to 8 and 10 to 15, never 9.
    ZRS_TagStruct8 encoded;
    TError err;
    ASSERT_TRUE(sent.EncodeToZRS(err, encoded));
    std::vector<int32_t> fields;
    for (const auto& item : encoded.Items) fields.push_back(item.first);
    // The numbers are the items' keys in encoded order, so this also fixes the field order.
    EXPECT_EQ(fields, (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14, 15}));

    T_UPD_FileInfo expected = sent;
    // Times travel in hundredths of a second and are truncated: 127 ms arrives as 120 and 999 ms
    // as 990.
    expected.DT_Edit.mSeconds = 120;
    expected.UpdateTime.mSeconds = 990;
    EXPECT_EQ(UpdFileText(received), UpdFileText(expected));
    EXPECT_EQ(received.DT_Edit.DayOfWeek, 0);
}

TEST(UpdateFileList, TimesOfTheWholeSigned32BitRangeTravelUnchanged)
{
    // Minus one and the largest and smallest 32-bit values cover the sign and both ends of the
    // range.
    for (const int32_t time : {-1, 0x7FFFFFFF, static_cast<int32_t>(0x80000000u)}) {
        T_UPD_FileInfo sent;
        sent.TimeEdit = time;
        T_UPD_FileInfo received;
        std::string hex;
        ASSERT_TRUE(UpdRoundTrip(sent, received, hex));
        EXPECT_EQ(received.TimeEdit, time);
    }
    // The reader keeps the low 32 bits of whatever arrives.
    ZRS_TagStruct8 wide;
    // Field 6 is the one read into TimeEdit; 0x1'0000'0005 is 4294967301, and dropping the bit
    // above 32 leaves 5.
    wide.SetFieldAs_SInt64(6, 0x1'0000'0005LL);
    T_UPD_FileInfo received;
    TError err;
    ASSERT_TRUE(received.ParseFromZRS(err, wide));
    EXPECT_EQ(received.TimeEdit, 5);
}

TEST(UpdateFileList, AnEmptyStructureGivesEmptyFields)
{
    ZRS_TagStruct8 empty;
    // Starting from a full descriptor shows that parsing resets fields absent from the structure
    // instead of leaving them as they were.
    T_UPD_FileInfo received = UpdFullFile();
    TError err;
    ASSERT_TRUE(received.ParseFromZRS(err, empty));
    T_UPD_FileInfo expected;
    expected.ID = 0;
    EXPECT_EQ(UpdFileText(received), UpdFileText(expected));
    // An absent date-time reads as 1900-01-01 00:00:00.000.
    EXPECT_EQ(DateText(received.DT_Edit), L"1900-01-01 00:00:00.000");
}

TEST(UpdateFileList, NamesAndLookups)
{
    T_UPD_FileInfo seven;
    seven.ID = 7;
    // The storage name is built from the ID: 7 gives f_7.dat.
    EXPECT_EQ(seven.GetStorageName(), L"f_7.dat");

    T_UPD_FilesList list;
    list.AppendCopy(std::make_shared<T_UPD_FileInfo>(SampleFile(1, L"", L"")));
    list.AppendCopy(std::make_shared<T_UPD_FileInfo>(SampleFile(5, L"a/b", L"c.txt")));
    // An empty name finds nothing and returns 0, even though entry 1 was made with an empty path
    // and name.
    EXPECT_EQ(list.GetIDOnTrgRelName(L""), 0u);
    EXPECT_EQ(list.GetIDOnTrgRelName(L"a/b/c.txt"), 5u);
    // The lookup is case-sensitive, so "A/b" does not match "a/b".
    EXPECT_EQ(list.GetIDOnTrgRelName(L"A/b/c.txt"), 0u);
    EXPECT_EQ(list.GetItemOnID(5), list.Files[1]);
    EXPECT_EQ(list.GetItemOnID(6), nullptr);
    EXPECT_EQ(T_UPD_FilesList().GetMaxID(), 0u);
    EXPECT_EQ(T_UPD_FilesList().GetFirstFileID(), 0u);
}

TEST(UpdateFileList, ReplaceOrAppendKeepsOrMakesTheID)
{
    T_UPD_FilesList list;
    list.AppendCopy(std::make_shared<T_UPD_FileInfo>(SampleFile(1, L"", L"one")));
    list.AppendCopy(std::make_shared<T_UPD_FileInfo>(SampleFile(5, L"", L"five")));
    const auto fresh = std::make_shared<T_UPD_FileInfo>(SampleFile(99, L"x", L"new"));

    // ID 0 means append: the entry gets the maximum ID plus one (5 + 1 = 6), whatever ID the
    // argument carries.
    EXPECT_EQ(list.ReplaceOrAppend(0, fresh), 6u);
    ASSERT_EQ(list.GetCount(), 3u);
    EXPECT_EQ(list.Files[2]->TrgName, L"new");
    // The list stores a copy, not the shared pointer it was given.
    EXPECT_NE(list.Files[2], fresh);

    // A known ID replaces that entry's content but keeps ID 5; the argument's own ID 99 is left
    // unchanged.
    EXPECT_EQ(list.ReplaceOrAppend(5, fresh), 5u);
    EXPECT_EQ(list.GetCount(), 3u);
    EXPECT_EQ(list.Files[1]->GetTargetFullRelName(), L"x/new");
    EXPECT_EQ(fresh->ID, 99u);
}

TEST(UpdateFileList, MergingOverwritesByTargetNameAndNamesTheStorage)
{
    T_UPD_FilesList target;
    target.AppendCopy(std::make_shared<T_UPD_FileInfo>(SampleFile(8, L"bin", L"a.dll")));
    T_UPD_FilesList source;
    T_UPD_FileInfo changed = SampleFile(3, L"bin", L"a.dll");
    changed.Size = 77;
    source.AppendCopy(std::make_shared<T_UPD_FileInfo>(changed));
    source.AppendCopy(std::make_shared<T_UPD_FileInfo>(SampleFile(4, L"", L"new.txt")));

    // Entries are matched by target name. bin/a.dll overwrites entry 8's content but keeps ID 8,
    // and new.txt has no match, so it gets 8 + 1 = 9. The storage name is the folder plus
    // f_<source ID>.dat, so entry 9 gets f_4.dat, not f_9.dat.
    target.AppendFilesWithReplace(L"/store/18_1", source);
    ASSERT_EQ(target.GetCount(), 2u);
    EXPECT_EQ(target.Files[0]->ID, 8u);
    EXPECT_EQ(target.Files[0]->Size, 77u);
    EXPECT_EQ(target.Files[0]->StorageName, L"/store/18_1/f_3.dat");
    EXPECT_EQ(target.Files[1]->ID, 9u);
    EXPECT_EQ(target.Files[1]->StorageName, L"/store/18_1/f_4.dat");
    EXPECT_EQ(source.Files[0]->ID, 3u);

    // Merged into itself, a list only renames its storage.
    target.AppendFilesWithReplace(L"/s", target);
    EXPECT_EQ(target.GetCount(), 2u);
    // Every entry matches itself, so nothing is added, and each storage name is rebuilt from the
    // entry's own ID, now 9.
    EXPECT_EQ(target.Files[1]->StorageName, L"/s/f_9.dat");
}

TEST(UpdateFileList, ListsTravelAsArraysOfStructuresAndCopiesAreIndependent)
{
    T_UPD_FilesList sent;
    sent.AppendCopy(std::make_shared<T_UPD_FileInfo>(UpdFullFile()));
    sent.AppendCopy(std::make_shared<T_UPD_FileInfo>(SampleFile(2, L"", L"b")));

    // Copy construction makes new descriptor objects, so changing the copy leaves the original
    // untouched.
    T_UPD_FilesList copy(sent);
    ASSERT_EQ(copy.GetCount(), 2u);
    EXPECT_NE(copy.Files[0], sent.Files[0]);
    EXPECT_EQ(copy.Files[0]->TrgName, L"ядро.dll");
    // Unlike the ZRS round trip, a copy keeps the milliseconds exactly (127).
    EXPECT_EQ(copy.Files[0]->DT_Edit.mSeconds, sent.Files[0]->DT_Edit.mSeconds) << "a copy is exact";
    copy.Files[0]->TrgName = L"changed";
    EXPECT_EQ(sent.Files[0]->TrgName, L"ядро.dll");
    const T_UPD_FilesList& itself = copy;
    // Self-assignment has to keep both entries rather than clear them before copying.
    copy = itself;
    EXPECT_EQ(copy.GetCount(), 2u);

    TError err;
    ZRS_Array32 wrongItems;
    wrongItems.ItemsTag = C_ZRSTAG_UInt8;
    // Encoding into an array whose item tag is not TagStruct8 fails with a format error.
    EXPECT_FALSE(sent.EncodeToZRS(err, wrongItems));
    EXPECT_EQ(err.GetLastItem()->MesMain, L"Ошибка формата ZRS. Элемент массива ожидался TagStruct8");
}

TEST(UpdateFileList, AnArrayOfOtherElementsIsRefused)
{
    ZRS_Array32 array;
    array.ItemsTag = C_ZRSTAG_UInt8;
    array.AddNewItem();
    T_UPD_FilesList list;
    list.AppendCopy(std::make_shared<T_UPD_FileInfo>());
    TError err;
    // Parsing empties the list before it fails, and the single error carries InvalidData with the
    // method name in its details.
    EXPECT_FALSE(list.ParseFromZRS(err, array));
    EXPECT_EQ(list.GetCount(), 0u);
    ASSERT_EQ(err.Items.size(), 1u);
    EXPECT_EQ(err.Items[0].MainCode, C_ERC_InvalidData);
    EXPECT_EQ(err.Items[0].MesMain, L"Ошибка формата ZRS. Элемент массива ожидался TagStruct8");
    EXPECT_EQ(err.Items[0].MesDetails, L"T_UPD_FilesList::ParseFromZRS");
}

} // namespace
