/*
 * Checks TStringList file I/O. LoadFromFile replaces Lines with the file's lines, taking LF (with
 * an optional CR before it) as the line end and skipping a leading UTF-8 mark. SaveToFile writes
 * the mark and ends every line with CR LF. Both report C_ERC_CommonOpen when the file cannot be
 * opened.
 */
#include <gtest/gtest.h>

#include "log_test_support.h"
#include "zr_stringlist.h"

using namespace Korvel::System;
using namespace Korvel::System::Test;

TEST(StringList, ReadsLinesFromFiles)
{
    struct Case {
        const char* Name;
        std::string Bytes;
        std::vector<std::wstring> Lines;
    };
    // A final line end adds no empty line, but an empty line in the middle does; a lone CR is kept
    // as text. A file holding only the mark loads as no lines.
    const Case cases[] = {
        {"CR LF and an empty line", "a\r\n\r\nb", {L"a", L"", L"b"}},
        {"a final line end adds no line", "a\r\n\r\nb\r\n", {L"a", L"", L"b"}},
        {"a lone CR stays", "x\ry\n", {L"x\ry"}},
        {"three bytes that are not a mark", "abc", {L"abc"}},
        {"mark only", "\xEF\xBB\xBF", {}},
        {"empty file", "", {}},
        {"mark and UTF-8 text", "\xEF\xBB\xBF\xD1\x81\xD1\x87\xD1\x91\xD1\x82\xD1\x87\xD0\xB8\xD0\xBA\n\n", {L"счётчик", L""}},
    };
    TTempFolder dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        WriteBytes(dir.Path() / "in.txt", c.Bytes);
        TStringList list;
        // Seeded with a stale line so each row also shows that loading drops old content.
        list.Add(L"stale");
        TError err;
        ASSERT_TRUE(list.LoadFromFile(err, dir.W("in.txt")));
        EXPECT_EQ(list.Lines, c.Lines);
    }
}

TEST(StringList, SavesWithMarkAndCrLfAndReadsBack)
{
    TTempFolder dir;
    TError err;
    TStringList list;
    list.Add(L"x");
    list.Add(L"");
    ASSERT_TRUE(list.SaveToFile(err, dir.W("out.txt")));
    // The three-byte mark comes first, then each line, the empty one included, ends with CR LF.
    EXPECT_EQ(ReadBytes(dir.Path() / "out.txt"), "\xEF\xBB\xBFx\r\n\r\n");

    list.Lines = {L"Приложение", L"tab\there", L"", L"last"};
    // A non-ASCII file name and a line with a tab must both survive saving and loading unchanged.
    ASSERT_TRUE(list.SaveToFile(err, dir.W("файл.txt")));
    TStringList back;
    ASSERT_TRUE(back.LoadFromFile(err, dir.W("файл.txt")));
    EXPECT_EQ(back.Lines, list.Lines);
}

TEST(StringList, FilesThatCannotBeOpened)
{
    TTempFolder dir;
    TStringList list;
    TError err;
    EXPECT_FALSE(list.LoadFromFile(err, dir.W("missing.txt")));
    EXPECT_EQ(err.GetLastCode(), C_ERC_CommonOpen);
    EXPECT_EQ(err.GetLastItem()->MesMain, L"Ошибка открытия файла");
    // The details carry the path that could not be opened.
    EXPECT_EQ(err.GetLastItem()->MesDetails, dir.W("missing.txt"));

    err.Clear();
    list.Add(L"x");
    // Saving into a folder that does not exist fails with the same open code.
    EXPECT_FALSE(list.SaveToFile(err, dir.W("no/such/folder.txt")));
    EXPECT_EQ(err.GetLastCode(), C_ERC_CommonOpen);
}
