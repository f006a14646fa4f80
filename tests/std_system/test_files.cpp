#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "log_test_support.h"
#include "zr_files.h"

using namespace Korvel::System;
using namespace Korvel::System::Test;

TEST(File, SafeJoinKeepsNamesUnderTheFolder)
{
    struct Case {
        std::wstring Folder;
        std::wstring Name;
        std::wstring Result; // empty: refused
    };
    const Case cases[] = {
        {L"base", L"a.txt", L"base/a.txt"},
        {L"base/", L"sub/./a.txt", L"base/sub/a.txt"},
        {L"", L"sub\\a.imc", L"sub/a.imc"},
        {L"base", L"..a..", L"base/..a.."},
        {L"base", L"../x", L""},
        {L"base", L"/etc/x", L""},
        {L"base", L"a/../../x", L""},
        {L"base", L"x/..", L""},
        {L"base", L"..\\x", L""},
        {L"base", L"\\\\server\\x", L""},
        {L"base", L"C:\\x", L""},
        {L"base", L"name:stream", L""},
        {L"base", L"", L""},
        {L"base", L"./", L""},
        {L"base", std::wstring(L"a\0b", 3), L""},
        {L"base", L"a\nb", L""},
        {L"base", L"sub\t/x", L""},
        {L"base", L"x\x7F", L""},
        {L"base", L"x\x9B", L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(StrConvert_WStrToUtf8(c.Name));
        TError err;
        std::wstring result = L"unchanged";
        const bool ok = File_JoinSafe(err, c.Folder, c.Name, result);
        EXPECT_EQ(ok, !c.Result.empty());
        if (ok) {
            EXPECT_EQ(result, c.Result);
        } else {
            EXPECT_EQ(result, L"unchanged");
            EXPECT_EQ(err.GetLastCode(), C_ERC_InvalidData);
            EXPECT_EQ(err.GetLastItem()->MesDetails, Str_ShownName(c.Name));
        }
    }
}

// A name in an error text shows each control character as \xNN and is cut in the middle past 200 characters,
// its start and end kept.
TEST(File, ANameInAnErrorTextIsShownSafelyAndCutInTheMiddle)
{
    EXPECT_EQ(Str_ShownName(std::wstring(L"a\0b\nc\x85", 6)), L"a\\x00b\\x0Ac\\x85");
    const std::wstring path = L"/start/" + std::wstring(300, L'ж') + L"/end.dat";
    const std::wstring shown = Str_ShownName(path);
    EXPECT_EQ(shown.size(), 200u);
    EXPECT_EQ(shown.substr(0, 7), L"/start/");
    EXPECT_EQ(shown.substr(shown.size() - 8), L"/end.dat");
    EXPECT_NE(shown.find(L"..."), std::wstring::npos);
    // A cut falls between the characters shown, never inside an escape.
    std::wstring escapes;
    for (int i = 0; i < 24; ++i)
        escapes += L"\\x0A";
    EXPECT_EQ(Str_ShownName(std::wstring(300, L'\n')), escapes + L"..." + escapes);
    EXPECT_EQ(Str_ShownName(L"ab" + std::wstring(10, L'\x01') + L"yz", 20), L"ab\\x01...\\x01yz");
    TError err;
    UnicodeString joined;
    ASSERT_FALSE(File_JoinSafe(err, L"base", path.substr(1) + L"\n", joined));
    EXPECT_EQ(err.GetLastItem()->MesDetails.size(), 200u);
}

// A character that reorders or breaks the name as shown (one could make "exe.txt" look like "txt.exe"), one that
// shows as nothing, and half a surrogate pair are refused as a control character is, and shown as \uXXXX; their
// neighbours are plain characters.
TEST(File, ANameThatWouldShowAsAnotherIsRefusedAndShownEscaped)
{
    struct Case {
        wchar_t Char;
        const wchar_t* Shown; // null: a plain character, taken and shown as it is
    };
    const Case cases[] = {
        {L'\x200E', L"\\u200E"}, {L'\x200F', L"\\u200F"}, {L'\x2028', L"\\u2028"}, {L'\x2029', L"\\u2029"},
        {L'\x202A', L"\\u202A"}, {L'\x202B', L"\\u202B"}, {L'\x202C', L"\\u202C"}, {L'\x202D', L"\\u202D"},
        {L'\x202E', L"\\u202E"}, {L'\x2066', L"\\u2066"}, {L'\x2067', L"\\u2067"}, {L'\x2068', L"\\u2068"},
        {L'\x2069', L"\\u2069"}, {L'\x2027', nullptr},    {L'\x202F', nullptr},    {L'\x2065', nullptr},
        {L'\x061C', L"\\u061C"}, {L'\x061B', nullptr},    {L'\x061D', nullptr},
        // Shown as nothing: zero-width space, non-joiner and joiner, word joiner, invisible operators, the
        // deprecated format controls, the byte-order mark.
        {L'\x200A', nullptr},    {L'\x200B', L"\\u200B"}, {L'\x200C', L"\\u200C"}, {L'\x200D', L"\\u200D"},
        {L'\x205F', nullptr},    {L'\x2060', L"\\u2060"}, {L'\x2061', L"\\u2061"}, {L'\x2064', L"\\u2064"},
        {L'\x206A', L"\\u206A"}, {L'\x206D', L"\\u206D"}, {L'\x206F', L"\\u206F"}, {L'\x2070', nullptr},
        {L'\xFEFE', nullptr},    {L'\xFEFF', L"\\uFEFF"}, {L'\xFF00', nullptr},
        // Half a surrogate pair, no character on its own.
        {L'\xD7FF', nullptr},    {L'\xD800', L"\\uD800"}, {L'\xDBFF', L"\\uDBFF"}, {L'\xDC00', L"\\uDC00"},
        {L'\xDFFF', L"\\uDFFF"}, {L'\xE000', nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<unsigned>(c.Char));
        const std::wstring name = std::wstring(L"report") + c.Char + L"txt.exe";
        TError err;
        UnicodeString joined;
        const bool taken = File_JoinSafe(err, L"base", L"sub/" + name, joined);
        if (!c.Shown) {
            EXPECT_TRUE(taken);
            EXPECT_EQ(joined, L"base/sub/" + name);
            EXPECT_EQ(Str_ShownName(name), name);
            continue;
        }
        ASSERT_FALSE(taken);
        EXPECT_EQ(err.GetLastCode(), C_ERC_InvalidData);
        EXPECT_EQ(err.GetLastItem()->MesMain, L"Недопустимое имя файла");
        EXPECT_EQ(err.GetLastItem()->MesDetails, L"sub/report" + std::wstring(c.Shown) + L"txt.exe");
    }
    // An escape is one shown character: a cut never falls inside it.
    EXPECT_EQ(Str_ShownName(L"ab" + std::wstring(10, L'\x202E') + L"yz", 20), L"ab\\u202E...\\u202Eyz");
    EXPECT_EQ(Str_ShownName(L"ab" + std::wstring(10, L'\xFEFF') + L"yz", 20), L"ab\\uFEFF...\\uFEFFyz");
}

TEST(File, SizeTimesAndExistence)
{
    TTempFolder dir;
    const std::wstring file = dir.W("данные.bin");
    WriteBytes(dir.Path() / "данные.bin", "12345");
    uint64_t size = 0;
    EXPECT_TRUE(File_IsExists(file));
    ASSERT_TRUE(File_GetSize(file, size));
    EXPECT_EQ(size, 5u);

    TError err;
    ASSERT_TRUE(File_ChangeTimeEdit(err, file, 1700000000));
    long seconds = 0;
    ASSERT_TRUE(File_GetDateTimeChange(file, seconds));
    EXPECT_EQ(seconds, 1700000000);
    TDateTime when;
    ASSERT_TRUE(File_GetDateTimeChange(file, when));
    EXPECT_EQ(when.GetFrStr_YYMMDDhhmmss(false), TDateTime(2023, 11, 14, 22, 13, 20, 0).GetFrStr_YYMMDDhhmmss(false));
    EXPECT_FALSE(File_GetDateTimeCreate(file, when));

    const std::wstring missing = dir.W("missing");
    size = 7;
    seconds = 7;
    EXPECT_FALSE(File_IsExists(missing));
    EXPECT_FALSE(File_GetSize(missing, size));
    EXPECT_FALSE(File_GetDateTimeChange(missing, seconds));
    EXPECT_EQ(size, 7u);
    EXPECT_EQ(seconds, 7);
    EXPECT_FALSE(File_ChangeTimeEdit(err, missing, 1));
    EXPECT_EQ(err.GetLastItem()->MesMain, L"Не смог изменить время '" + missing);
}

TEST(File, FoldersDeletionAndRenaming)
{
    TTempFolder dir;
    TError err;
    ASSERT_TRUE(File_CreateDirectories(err, dir.W("a/b/c")));
    EXPECT_TRUE(File_CreateDirectories(err, dir.W("a/b/c")));
    WriteBytes(dir.Path() / "a/b/c/f.txt", "x");

    WriteBytes(dir.Path() / "plain", "x");
    EXPECT_FALSE(File_CreateDirectories(err, dir.W("plain/sub")));
    const auto* item = err.GetLastItem();
    EXPECT_EQ(item->MainCode, C_ERC_System);
    EXPECT_EQ(item->SubCode, C_ERC_CreateObject);
    EXPECT_NE(item->CtxCode, 0);
    EXPECT_EQ(item->MesMain, L"Не удалось создать каталог");
    EXPECT_EQ(item->MesDetails, dir.W("plain/sub"));
    EXPECT_EQ(item->ClassMethod, L"File_CreateDirectories");

    err.Clear();
    EXPECT_FALSE(File_Rename(err, dir.W("none"), dir.W("other")));
    EXPECT_EQ(err.GetLastItem()->MesMain, L"Не смог переименовать '" + dir.W("none") + L"' в " + dir.W("other"));
    EXPECT_EQ(err.GetLastItem()->MesDetails, L"Системная ошибка " + std::to_wstring(ENOENT));
    ASSERT_TRUE(File_Rename(err, dir.W("plain"), dir.W("renamed")));
    EXPECT_TRUE(File_IsExists(dir.W("renamed")));

    EXPECT_FALSE(File_Delete(err, dir.W("a"))); // not empty
    EXPECT_EQ(err.GetLastItem()->MesMain, L"Не смог удалить папку/файл");
    EXPECT_FALSE(File_Delete(err, dir.W("none")));
    EXPECT_TRUE(File_Delete(err, dir.W("renamed")));
    EXPECT_TRUE(File_ClearFolderAll(err, dir.W("a")));
    EXPECT_FALSE(File_IsExists(dir.W("a")));
}

// A file written piece by piece: emptied when opened, written on at its end, or made new; a folder that is missing, a
// new file that is already there and a disk that is full fail with the file's name and the system's error.
TEST(File, AWriterWritesPiecesEmptiesOrAppendsAndNamesItsFaults)
{
    TTempFolder dir;
    TError err;
    const UnicodeString path = dir.W("f.bin");
    WriteBytes(dir.Path() / "f.bin", "old content");
    {
        TFileWriter writer;
        ASSERT_TRUE(writer.Open(err, path, TFileWriter::E_Open::Empty)) << err.GetFrStr();
        EXPECT_TRUE(writer.Write(err, "abc", 3));
        EXPECT_TRUE(writer.Write(err, "de", 2));
        EXPECT_TRUE(writer.Close(err));
        EXPECT_FALSE(writer.IsOpen());
        EXPECT_TRUE(writer.Close(err));
    }
    EXPECT_EQ(ReadBytes(dir.Path() / "f.bin"), "abcde");
    {
        TFileWriter writer;
        ASSERT_TRUE(writer.Open(err, path, TFileWriter::E_Open::Append));
        EXPECT_TRUE(writer.Write(err, "fg", 2));
    }
    EXPECT_EQ(ReadBytes(dir.Path() / "f.bin"), "abcdefg");
    // A file that must be new is made, or refused when the file system already has one of that name.
    {
        TFileWriter writer;
        ASSERT_TRUE(writer.Open(err, dir.W("g.bin"), TFileWriter::E_Open::New)) << err.GetFrStr();
        EXPECT_TRUE(writer.Write(err, "h", 1));
    }
    EXPECT_EQ(ReadBytes(dir.Path() / "g.bin"), "h");

    // Each fault names the file and the system's cause in words, with one "Ошибка".
    struct S_Case {
        const char* Name;
        UnicodeString Path;
        bool Opens;
        E_ErrorCode Code;
        const wchar_t* Text;
        int Errno;
        const wchar_t* Cause;
    };
    WriteBytes(dir.Path() / "read-only.bin", "kept");
    std::filesystem::permissions(dir.Path() / "read-only.bin", std::filesystem::perms::owner_read);
    const S_Case cases[] = {
        {"a missing folder", dir.W("none/f.bin"), false, C_ERC_CommonOpen, L"Ошибка открытия файла", ENOENT,
         L"нет такого файла или папки"},
        {"a read-only file", dir.W("read-only.bin"), false, C_ERC_CommonOpen, L"Ошибка открытия файла", EACCES,
         L"нет прав доступа"},
        {"a new file that is there", path, false, C_ERC_CommonOpen, L"Ошибка открытия файла", EEXIST,
         L"файл с таким именем уже есть"},
        {"a full disk", L"/dev/full", true, C_ERC_CommonWrite, L"Ошибка записи файла", ENOSPC, L"на диске нет места"}};
    for (const S_Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Root opens a file whatever its mode.
        if (c.Errno == EACCES && geteuid() == 0)
            continue;
        err.Clear();
        TFileWriter writer;
        EXPECT_EQ(writer.Open(err, c.Path, c.Errno == EEXIST ? TFileWriter::E_Open::New : TFileWriter::E_Open::Empty),
                  c.Opens);
        if (c.Opens) {
            EXPECT_FALSE(writer.Write(err, "x", 1));
        }
        const TError::Item* item = err.GetLastItem();
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->MainCode, c.Code);
        EXPECT_EQ(item->CtxCode, c.Errno);
        EXPECT_EQ(item->MesMain, c.Text);
        EXPECT_EQ(item->MesDetails, c.Path + L": " + c.Cause) << StrConvert_WStrToUtf8(item->MesDetails);
        EXPECT_EQ(err.GetFrStr().find(L"Ошибка", 1), std::wstring::npos) << StrConvert_WStrToUtf8(err.GetFrStr());
    }
    EXPECT_EQ(ReadBytes(dir.Path() / "read-only.bin"), "kept");
    EXPECT_EQ(ReadBytes(dir.Path() / "f.bin"), "abcdefg");
}
