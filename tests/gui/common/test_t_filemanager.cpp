/*
 * Tests how T_FileManager writes and reads a keyed list of string records, and how it builds a new
 * name with a counter. Save cases compare the written bytes, as hex, with the expected ones. Load
 * cases first write bytes, then compare the list and the special index read back. The bytes show
 * Windows-1251 text, LF line ends, and the special entry's key followed by a marker word. Each
 * test uses the fixture's work folder. Further tests cover a missing file, a null list, a failed
 * save, replaced content and counters in names.
 */
#include "gui_fixtures.h"
#include "common/t_filemanager.h"
#include "zr_error.h"

#include <QFile>

using Korvel::GUI::T_FileManager;
using List = T_FileManager::T_List;

namespace {

// Returns a marker instead of failing when the file cannot be opened, so a comparison still shows
// a readable mismatch.
QByteArray read_bytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void write_bytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // A fatal assertion in a void helper only returns from the helper; the calling test goes on.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Bytes from hex pairs; blanks between them are for reading only.
QByteArray hex(const char* text)
{
    // fromHex skips the blanks, so the byte strings can be grouped by record for reading.
    return QByteArray::fromHex(text);
}

class ListFileTest : public gui_test::WorkFolderTest {
protected:
    // The list file's path as UTF-8 bytes, the form that save_to_file and load_from_file take in
    // these tests.
    QByteArray path() const { return work_path("config/telephone.cfg").toUtf8(); }
};

struct SaveCase {
    const char* name;
    int lines; // 0: the free-length writer
    List list;
    // Index of the entry written with the marker; -1 marks no entry.
    short special;
    const char* bytes;
};

class ListFileSave : public ListFileTest, public ::testing::WithParamInterface<SaveCase> {};

TEST_P(ListFileSave, WritesWindows1251RecordsWithLfOnly)
{
    const SaveCase& c = GetParam();
    Korvel::System::TError error;
    // A nonzero record length picks the fixed-length writer. It pads each record with empty lines
    // up to that many lines, but writes extra values in full: with length 2, key A with two values
    // gives three lines. A length of 0 picks the free-length overload.
    const bool saved = c.lines ? T_FileManager::save_to_file(&error, path(), c.lines, &c.list, c.special)
                               : T_FileManager::save_to_file(&error, path(), &c.list, c.special);
    ASSERT_TRUE(saved);
    // Both sides go through toHex, so a mismatch prints as two byte lists that line up.
    EXPECT_EQ(read_bytes(path()).toHex(' '), hex(c.bytes).toHex(' '));
    EXPECT_FALSE(error.IsError());
}

// "Б" is C1 in Windows-1251; " special" is 20 73 70 65 63 69 61 6C.
INSTANTIATE_TEST_SUITE_P(
    Forms, ListFileSave,
    ::testing::Values(
        SaveCase{"fixed_four_second_marked", 4, {{"A", {"1"}}, {"Б", {"2"}}}, 1,
                 "41 0a 31 0a 0a 0a  c1 20 73 70 65 63 69 61 6c 0a 32 0a 0a 0a"},
        SaveCase{"free_length_second_marked", 0, {{"A", {"1"}}, {"Б", {"2"}}}, 1,
                 "41 0a 31 0a  c1 20 73 70 65 63 69 61 6c 0a 32 0a"},
        SaveCase{"free_length_unequal_records", 0, {{"A", {"1", "2"}}, {"B", {}}}, -1, "41 0a 31 0a 32 0a  42 0a"},
        SaveCase{"fixed_more_values_than_room", 2, {{"A", {"1", "2"}}}, -1, "41 0a 31 0a 32 0a"},
        SaveCase{"no_mark", 4, {{"A", {"1"}}}, -1, "41 0a 31 0a 0a 0a"},
        SaveCase{"empty_list", 4, {}, 0, ""},
        SaveCase{"text_ends_at_nul", 2, {{QString::fromUtf8("A\0B", 3), {QString::fromUtf8("1\0" "2", 3)}}}, -1, "41 0a 31 0a"}),
    [](const auto& info) { return std::string(info.param.name); });

struct LoadCase {
    const char* name;
    const char* bytes;
    int lines;
    List list;
    short special;
};

class ListFileLoad : public ListFileTest, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(ListFileLoad, TakesCompleteRecordsAsTheyCome)
{
    const LoadCase& c = GetParam();
    write_bytes(path(), hex(c.bytes));
    // The list and special start with stale values to show that loading replaces them rather than
    // adding to them.
    List list{{"stale", {"entry"}}};
    short special = 7;
    Korvel::System::TError error;
    ASSERT_TRUE(T_FileManager::load_from_file(&error, path(), c.lines, &list, special));
    EXPECT_EQ(list, c.list);
    EXPECT_EQ(special, c.special);
    EXPECT_FALSE(error.IsError());
}

// Fixed-length records come back with their padding lines as empty values. An incomplete last
// record is dropped, and a CR is removed only directly before LF. The mark index counts list
// entries, not records: with A, A, then a marked B, it is 1. A mark on a dropped record still
// counts, so one entry can come with special 1.
INSTANTIATE_TEST_SUITE_P(
    Records, ListFileLoad,
    ::testing::Values(
        LoadCase{"fixed_four_padding_comes_back", "41 0a 31 0a 0a 0a  c1 20 73 70 65 63 69 61 6c 0a 32 0a 0a 0a", 4,
                 {{"A", {"1", "", ""}}, {"Б", {"2", "", ""}}}, 1},
        LoadCase{"crlf_line_ends_lose_their_cr", "41 0d 0a 31 0d 0a", 2, {{"A", {"1"}}}, -1},
        LoadCase{"crlf_marked_key", "41 20 73 70 65 63 69 61 6c 0d 0a 31 0d 0a 42 0d 0a 32 0d 0a", 2,
                 {{"A", {"1"}}, {"B", {"2"}}}, 0},
        LoadCase{"cr_inside_a_line_and_second_cr_kept", "41 0d 42 0a 31 0d 0d 0a", 2, {{"A\rB", {"1\r"}}}, -1},
        LoadCase{"truncated_last_record_dropped", "41 0a 31 0a 0a 0a  42 0a 32 0a", 4, {{"A", {"1", "", ""}}}, -1},
        LoadCase{"cut_marked_record_marks_one_past_the_end", "41 0a 31 0a  42 20 73 70 65 63 69 61 6c 0a", 2,
                 {{"A", {"1"}}}, 1},
        LoadCase{"last_line_without_lf_ignored", "41 0a 31", 2, {}, -1},
        LoadCase{"repeated_key_later_wins_and_mark_counts_entries",
                 "41 0a 31 0a  41 0a 32 0a  42 20 73 70 65 63 69 61 6c 0a 33 0a", 2, {{"A", {"2"}}, {"B", {"3"}}}, 1},
        LoadCase{"last_of_several_marks_wins",
                 "41 20 73 70 65 63 69 61 6c 0a 31 0a  42 20 73 70 65 63 69 61 6c 0a 32 0a", 2,
                 {{"A", {"1"}}, {"B", {"2"}}}, 1},
        LoadCase{"only_first_marker_removed",
                 "41 20 73 70 65 63 69 61 6c 20 73 70 65 63 69 61 6c 0a 31 0a", 2, {{"A special", {"1"}}}, 0},
        LoadCase{"record_length_below_two_completes_nothing", "41 0a 31 0a", 1, {}, -1},
        LoadCase{"empty_file", "", 4, {}, -1},
        LoadCase{"content_ends_at_nul", "41 0a 31 0a 00 42 0a 32 0a", 2, {{"A", {"1"}}}, -1},
        LoadCase{"cyrillic_decoded", "c4 ee ec 0a 2b 37 0a", 2, {{"Дом", {"+7"}}}, -1}),
    [](const auto& info) { return std::string(info.param.name); });

// A missing file empties the list and sets special to -1, and the open error is recorded.
TEST_F(ListFileTest, MissingFileIsAnOpenErrorWithAnEmptyList)
{
    List list{{"stale", {"entry"}}};
    short special = 3;
    Korvel::System::TError error;
    EXPECT_FALSE(T_FileManager::load_from_file(&error, path(), 4, &list, special));
    EXPECT_EQ(error.GetLastCode(), Korvel::System::C_ERC_CommonOpen);
    // Pins the constant's number, so a change to its value also fails here.
    EXPECT_EQ(error.GetLastCode(), 53);
    EXPECT_TRUE(list.isEmpty());
    EXPECT_EQ(special, -1);
}

TEST_F(ListFileTest, NullListTouchesNothing)
{
    write_bytes(path(), "A\n1\n");
    short special = 3;
    Korvel::System::TError error;
    // With a null list, save returns false and leaves the file untouched, and load still resets
    // special to -1. Neither call records an error.
    EXPECT_FALSE(T_FileManager::save_to_file(&error, path(), 4, nullptr, 0));
    EXPECT_FALSE(T_FileManager::load_from_file(&error, path(), 4, nullptr, special));
    EXPECT_EQ(special, -1);
    EXPECT_EQ(read_bytes(path()), QByteArray("A\n1\n"));
    EXPECT_FALSE(error.IsError());
}

TEST_F(ListFileTest, FailedSaveKeepsTheFormerFile)
{
    // A name near the file system's limit: the file exists, but the temporary name that carries the new
    // content into place does not fit, so the save fails late.
    const QByteArray full = work_path(QString(250, QLatin1Char('t'))).toUtf8();
    write_bytes(full, "old\n1\n");
    const List list{{"new", {"2"}}};
    Korvel::System::TError error;
    // The late failure is reported with the same open error as a missing folder.
    EXPECT_FALSE(T_FileManager::save_to_file(&error, full, 2, &list, -1));
    EXPECT_EQ(error.GetLastCode(), Korvel::System::C_ERC_CommonOpen);
    EXPECT_EQ(read_bytes(full), QByteArray("old\n1\n"));
}

TEST_F(ListFileTest, SaveIntoMissingFolderIsAnOpenError)
{
    const List list{{"A", {"1"}}};
    Korvel::System::TError error;
    EXPECT_FALSE(T_FileManager::save_to_file(&error, work_path("absent/list.cfg").toUtf8(), &list, -1));
    EXPECT_EQ(error.GetLastCode(), Korvel::System::C_ERC_CommonOpen);
    EXPECT_TRUE(T_FileManager::save_to_file(nullptr, path(), &list, -1)) << "the error holder is optional";
}

TEST_F(ListFileTest, SaveReplacesTheFormerContent)
{
    // The former content is longer than the new one, so any tail left behind would show in the
    // comparison.
    write_bytes(path(), "a much longer former content\n");
    const List list{{"A", {"1"}}};
    ASSERT_TRUE(T_FileManager::save_to_file(nullptr, path(), 2, &list, -1));
    EXPECT_EQ(read_bytes(path()), QByteArray("A\n1\n"));
}

struct NameCase {
    const char* name;
    QString given;
    QString expected;
};

class NewName : public ::testing::TestWithParam<NameCase> {};

TEST_P(NewName, RaisesTheCounterInParentheses)
{
    EXPECT_EQ(T_FileManager::creating_new_name(GetParam().given), GetParam().expected);
}

// The counter is the text in the last parentheses before any extension. A number is raised by one,
// and anything else restarts at 1. Text after the parentheses is dropped, while a dot before them
// stays part of the name. The largest int, 2147483647, still grows to 2147483648.
INSTANTIATE_TEST_SUITE_P(
    Names, NewName,
    ::testing::Values(NameCase{"plain_word", "Устройство", "Устройство(1)"},
                      NameCase{"extension_first", "list.txt", "list(1).txt"},
                      NameCase{"extension_second", "list(1).txt", "list(2).txt"},
                      NameCase{"counter_grows_a_digit", "Устройство(9)", "Устройство(10)"},
                      NameCase{"letters_restart_at_one", "Устройство(ab)", "Устройство(1)"},
                      NameCase{"text_behind_counter_dropped", "a(3)b", "a(4)"},
                      NameCase{"dot_before_counter_belongs_to_name", "v1.2(3)", "v1.2(4)"},
                      NameCase{"largest_int_counter", "a(2147483647)", "a(2147483648)"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
