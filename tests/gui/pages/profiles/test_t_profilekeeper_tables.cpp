/*
 * Tests how T_ProfileKeeper shows stored profile reads. Each test registers one unit with
 * captions, injects reads through the fixtures, and checks what the widgets end up showing.
 * fill_table writes rows in capture order and rfill_table writes the newest first.
 * get_comb_log_container merges several journals into one map keyed by operating time and time
 * stamp. table_shown reduces a QTableWidget to its header texts, cell texts and first-row
 * alignment, so each case can be compared as plain data. The locale test changes the process-wide
 * C and Qt locales and sets them back at its end.
 */
#include "gui_fixtures.h"
#include "store_fixtures.h"

#include "common/t_commonfcns.h"
#include "pages/profiles/t_profilekeeper.h"
#include "test_paths.h"

#include <QDir>
#include <QHeaderView>
#include <QLocale>
#include <QTableWidget>
#include <QWidget>

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

using namespace Korvel::GUI;
using gui_test::captions;
using gui_test::uint_cell;
using gui_test::real_cell;
using gui_test::text_cell;
using gui_test::scaler_of;
using gui_test::S_ProfileRead;
using gui_test::main_profile;
using gui_test::voltage_journal;
using gui_test::current_journal;
using gui_test::clock_journal;
using Korvel::Elmeter::T_DLMS_Scaler;
using Korvel::System::TDateTime;
using Korvel::System::TVariant;

namespace {

// Every profile is registered and injected under this unit; the combined-journal test uses the
// unregistered unit "V" to get the failing path.
const QString table_unit = QStringLiteral("U");
// Registered in SetUp with its own caption. It is only ever given columns and no rows, so it must
// show up in neither result of the combined journal.
const QString empty_journal = QStringLiteral("0.0.99.98.3.255");

// Only event_column sets the trailing flag. Its cells are the ones expected left-aligned and
// sorted by their leading code number. Columns without a scaler get a header whose third line is
// empty.
const S_ProfileRead::S_Column clock_column{L"0.0.1.0.0.255", 8, "Часы", {}};
const S_ProfileRead::S_Column operating_column{L"0.0.96.8.0.255", 3, "Время операции", {}};
const S_ProfileRead::S_Column event_column{L"0.0.96.11.0.255", 1, "Код события", {}, true};
// The scaler's unit becomes the third header line: "Вт·ч" for this column, "В" and "А" for the two
// below.
const S_ProfileRead::S_Column energy_column{L"1.0.1.8.0.255", 3, "Активная энергия",
                                            scaler_of(Korvel::Elmeter::C_COSEM_Unit_WattHour)};
const S_ProfileRead::S_Column voltage_column{L"1.0.32.7.0.255", 3, "Напряжение фазы A",
                                             scaler_of(Korvel::Elmeter::C_COSEM_Unit_Voltage)};
const S_ProfileRead::S_Column current_cells_column{L"1.0.31.7.0.255", 3, "Ток фазы A",
                                                   scaler_of(Korvel::Elmeter::C_COSEM_Unit_Ampere)};

// All stamps fall on one day, so vertical headers read "01.05.2024 hh:mm:00". The hour and minute
// are what separate rows and combined-journal keys.
TVariant stamp(unsigned char hour, unsigned char minute = 0)
{
    TVariant value;
    value.Set_DT(TDateTime(2024, 5, 1, hour, minute, 0, 0));
    return value;
}

// Every date and time field is set to its all-ones value. The tables are expected to show such a
// stamp as "-" in ascending order and as an empty label in descending order.
TVariant no_stamp()
{
    TVariant value;
    value.Set_DT(TDateTime(0xFFFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFFFF));
    return value;
}

// What a person sees of a table: the header texts, the cell texts row by row, and per column of the first
// row whether its text stands left (L) or centred (C). "#" stands for a header without label.
struct S_TableShown {
    QStringList horizontal;
    QStringList vertical;
    std::vector<QStringList> rows;
    QString alignment;
};

// A missing header or cell is recorded as "#" so it cannot be mistaken for an empty text.
// Alignment is read only from row 0, and any horizontal alignment other than left counts as 'C'. A
// table without rows therefore yields an empty alignment string.
S_TableShown table_shown(const QTableWidget& table)
{
    S_TableShown result;
    for (int c = 0; c < table.columnCount(); ++c) {
        const QTableWidgetItem* header = table.horizontalHeaderItem(c);
        result.horizontal << (header ? header->text() : "#");
        const QTableWidgetItem* first = table.item(0, c);
        if (first)
            result.alignment += (first->textAlignment() & Qt::AlignHorizontal_Mask) == Qt::AlignLeft ? 'L' : 'C';
    }
    for (int r = 0; r < table.rowCount(); ++r) {
        const QTableWidgetItem* header = table.verticalHeaderItem(r);
        result.vertical << (header ? header->text() : "#");
        QStringList cells;
        for (int c = 0; c < table.columnCount(); ++c)
            cells << (table.item(r, c) ? table.item(r, c)->text() : "#");
        result.rows.push_back(cells);
    }
    return result;
}

// Compares field by field, with the case name attached, so a failure shows which part differs for
// which case.
void expect_shown(const QTableWidget& table, const S_TableShown& expected, const std::string& name)
{
    const S_TableShown actual = table_shown(table);
    EXPECT_EQ(actual.horizontal, expected.horizontal) << name;
    EXPECT_EQ(actual.vertical, expected.vertical) << name;
    EXPECT_EQ(actual.rows, expected.rows) << name;
    EXPECT_EQ(actual.alignment, expected.alignment) << name;
}

class ProfileTables : public ::testing::Test {
protected:
    // Registers the load profile caption in the first group and the four journal captions in the
    // third; the second and fourth groups stay empty. The fixed size keeps the screenshots and the
    // column-width test stable.
    void SetUp() override
    {
        gui_test::register_unit(keeper, table_unit,
                                {captions({{L"1.0.99.1.0.255", L"Профиль нагрузки", L""}}),
                                 {},
                                 captions({{L"0.0.99.98.0.255", L"Журнал напряжения", L""},
                                           {L"0.0.99.98.1.255", L"Журнал тока", L""},
                                           {L"0.0.99.98.2.255", L"Журнал коррекции времени", L""},
                                           {L"0.0.99.98.3.255", L"Журнал вскрытий", L""}}),
                                 {}});
        table.resize(900, 260);
    }

    // Each call stores a fresh read for the log name. The case loop below relies on the next put
    // replacing the columns and rows of the last one.
    void put(const QString& log_name, E_ProfileType type, std::vector<S_ProfileRead::S_Column> columns,
             std::vector<std::vector<TVariant>> rows)
    {
        ASSERT_TRUE(
            gui_test::inject_read(keeper, table_unit, type, {log_name, 0, 0, 0, std::move(columns), std::move(rows)}));
    }

    // A voltage journal of three events, each with its operating time.
    void put_events(const QString& log_name = voltage_journal)
    {
        // Operating times 100, 190 and 235 are reused as keys in the combined-journal test. Event
        // texts differ in length for the column-width test.
        put(log_name, C_ProfType_Journals_P0, {clock_column, operating_column, event_column},
            {{stamp(10), uint_cell(100), text_cell(L"1. Фаза А — пропадание напряжения")},
             {stamp(11, 30), uint_cell(190), text_cell(L"2. Фаза А — восстановление напряжения")},
             {stamp(12, 15), uint_cell(235), text_cell(L"17. Фаза С — перенапряжение начало")}});
    }

    // parent is declared before keeper, so it is built first and destroyed after the keeper that
    // points at it.
    QWidget parent;
    T_ProfileKeeper keeper{&parent};
    QTableWidget table;
    // Default view settings; only the locale test changes its value view.
    T_DataViewCustomStruct view;
};

// What fill_table shows of stored profiles, from journals without rows to the operating-time column.
TEST_F(ProfileTables, AscendingTablesShowTheStoredRowsUnderTheirHeaders)
{
    // A column without a scaler has a header whose last line is empty, hence the trailing newline.
    const QString code_header = "Код события\n0.0.96.11.0.255\n";
    struct S_Case {
        std::string name;
        std::vector<S_ProfileRead::S_Column> columns;
        std::vector<std::vector<TVariant>> rows;
        bool with_top;
        S_TableShown expected;
    };
    // Each case gives columns, rows and the with_top flag, and the table expected from them. The
    // final argument 3 sets the decimals of real cells: 230.5 shows as "230.500". Traced cases:
    // without a clock column only headers and one "-" row appear. With with_top a plain "Время
    // операции" column is appended. The clock never becomes a column but labels the rows. Asking
    // for the operating time without an operating-time column leaves zero times for two stamps,
    // and the table stays empty.
    const std::vector<S_Case> cases = {
        {"a journal without a clock shows its headers over one row of -",
         {event_column, operating_column},
         {{text_cell(L"1. Фаза А — пропадание напряжения"), uint_cell(5)},
          {text_cell(L"2. Восстановление"), uint_cell(6)}},
         false,
         {{code_header, "Время операции\n0.0.96.8.0.255\n"}, {"-"}, {{"-", "-"}}, "CC"}},
        {"the operating-time column follows the headers of a journal without rows",
         {event_column},
         {},
         true,
         {{code_header, "Время операции"}, {"-"}, {{"-", "-"}}, "CC"}},
        {"clock and two columns give two columns in capture order",
         {clock_column, voltage_column, current_cells_column},
         {{stamp(10), real_cell(230.5), uint_cell(5)}, {stamp(10, 30), real_cell(229.25), uint_cell(12)}},
         false,
         {{"Напряжение фазы A\n1.0.32.7.0.255\nВ", "Ток фазы A\n1.0.31.7.0.255\nА"},
          {"01.05.2024 10:00:00", "01.05.2024 10:30:00"},
          {{"230.500", "5"}, {"229.250", "12"}},
          "CC"}},
        {"an event code reads as code and name, aligned left",
         {clock_column, event_column},
         {{stamp(9), text_cell(L"17. Фаза С — перенапряжение начало")}},
         false,
         {{code_header}, {"01.05.2024 09:00:00"}, {{"17. Фаза С — перенапряжение начало"}}, "L"}},
        {"with the operating time but fewer times than time stamps the table stays empty and unlabelled",
         {clock_column, energy_column},
         {{stamp(10), uint_cell(7)}, {stamp(11), uint_cell(8)}},
         true,
         {{}, {}, {}, ""}},
        {"with the operating time the column of the times follows",
         {clock_column, operating_column, energy_column},
         {{stamp(10), uint_cell(100), uint_cell(7)}, {stamp(11), uint_cell(160), uint_cell(8)}},
         true,
         {{"Время операции\n0.0.96.8.0.255\n", "Активная энергия\n1.0.1.8.0.255\nВт·ч", "Время операции"},
          {"01.05.2024 10:00:00", "01.05.2024 11:00:00"},
          {{"100", "7", "100"}, {"160", "8", "160"}},
          "CCC"}},
        {"only a clock and no time stamp: - over -", {clock_column}, {}, false, {{"-"}, {"-"}, {{"-"}}, "C"}},
        {"an invalid time stamp is labelled -",
         {clock_column, energy_column},
         {{no_stamp(), uint_cell(7)}},
         false,
         {{"Активная энергия\n1.0.1.8.0.255\nВт·ч"}, {"-"}, {{"7"}}, "C"}},
    };
    // All cases refill one table, so each case also proves that leftovers of the previous case are
    // gone. Sorting must be off after every fill.
    for (const S_Case& c : cases) {
        put(voltage_journal, C_ProfType_Journals_P0, c.columns, c.rows);
        keeper.fill_table(&table, table_unit, voltage_journal, C_ProfType_Journals_P0, c.with_top, 3, view);
        expect_shown(table, c.expected, c.name);
        EXPECT_FALSE(table.isSortingEnabled()) << c.name;
    }
}

// Nothing stored, nothing shown: a table of an earlier profile is cleared.
TEST_F(ProfileTables, AnAbsentProfileLeavesTheTableEmpty)
{
    // Each absent entry misses in a different way: an unknown log name, a known log under another
    // type, and the None type.
    put_events();
    const std::pair<QString, E_ProfileType> absent[] = {{"1.0.99.9.0.255", C_ProfType_Journals_P0},
                                                        {voltage_journal, C_ProfType_Archives_P0},
                                                        {voltage_journal, C_ProfType_None}};
    for (const auto& [log_name, type] : absent) {
        // Fills three rows first, so a clearing rfill is visible as a drop to zero rows and zero
        // columns.
        keeper.fill_table(&table, table_unit, voltage_journal, C_ProfType_Journals_P0, false, 3, view);
        ASSERT_EQ(table.rowCount(), 3);
        keeper.rfill_table(&table, table_unit, log_name, type, false, 3, view);
        EXPECT_EQ(table.rowCount(), 0) << log_name.toStdString();
        EXPECT_EQ(table.columnCount(), 0) << log_name.toStdString();
    }
    // Given a null table, the call only has to return without crashing.
    keeper.fill_table(nullptr, table_unit, voltage_journal, C_ProfType_Journals_P0, false, 3, view);
}

// The descending table shows the newest row first, every value under its own header, the operating times
// beside their rows; an invalid time stamp has no label there.
TEST_F(ProfileTables, DescendingTablesShowTheNewestRowFirst)
{
    // Descending fill with one decimal: 232 shows as "232.0". with_top repeats the operating times
    // as a last column beside each row, newest first.
    put(main_profile, C_ProfType_Profiles_P0, {clock_column, operating_column, voltage_column, energy_column},
        {{stamp(10), uint_cell(100), real_cell(230), uint_cell(7)},
         {stamp(11), uint_cell(160), real_cell(231), uint_cell(8)},
         {stamp(12), uint_cell(220), real_cell(232), uint_cell(9)}});
    keeper.rfill_table(&table, table_unit, main_profile, C_ProfType_Profiles_P0, true, 1, view);
    expect_shown(table,
                 {{"Время операции\n0.0.96.8.0.255\n", "Напряжение фазы A\n1.0.32.7.0.255\nВ",
                   "Активная энергия\n1.0.1.8.0.255\nВт·ч", "Время операции"},
                  {"01.05.2024 12:00:00", "01.05.2024 11:00:00", "01.05.2024 10:00:00"},
                  {{"220", "232.0", "9", "220"}, {"160", "231.0", "8", "160"}, {"100", "230.0", "7", "100"}},
                  "CCCC"},
                 "descending");

    // An invalid stamp gets an empty row label here. Its row moves to the bottom because rows are
    // reversed.
    put(main_profile, C_ProfType_Profiles_P0, {clock_column, energy_column},
        {{no_stamp(), uint_cell(7)}, {stamp(11), uint_cell(8)}});
    keeper.rfill_table(&table, table_unit, main_profile, C_ProfType_Profiles_P0, false, 3, view);
    expect_shown(table, {{"Активная энергия\n1.0.1.8.0.255\nВт·ч"}, {"01.05.2024 11:00:00", ""}, {{"8"}, {"7"}}, "C"},
                 "an invalid time stamp");
}

// Cells read as to_str gives them, whatever the locale: no digit grouping, a point before the decimals.
TEST_F(ProfileTables, CellTextsAreThoseOfToStrUnderARussianLocale)
{
    // Both the Qt default locale and the C locale are saved so they can be restored after the
    // checks.
    const QLocale former_qt;
    const std::string former_c = std::setlocale(LC_ALL, nullptr);
    // The test needs the ru_RU.UTF-8 locale installed; without it the assertion stops the test.
    ASSERT_NE(std::setlocale(LC_ALL, "ru_RU.UTF-8"), nullptr) << "ru_RU.UTF-8 missing: run scripts/install-deps.sh";
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));

    // Values large enough that a Russian locale would insert digit grouping and a decimal comma if
    // the cells used it.
    const std::vector<TVariant> row = {stamp(10), real_cell(1234567.891), uint_cell(1234567), real_cell(230.25), uint_cell(3)};
    put(main_profile, C_ProfType_Profiles_P0,
        {clock_column, energy_column, energy_column, voltage_column, current_cells_column}, {row});
    std::vector<QStringList> seen;
    // The Kilo view changes only the two energy columns here. 1234567.891 becomes 1234.568 after
    // rounding to three decimals, and 1234567 becomes 1234.567; the volt and ampere cells stay as
    // they are.
    for (const auto e : {T_DataViewCustomStructAction::C_ValView_NoConvert, T_DataViewCustomStructAction::C_ValView_Kilo}) {
        view.val_view.e_val_view = e;
        keeper.fill_table(&table, table_unit, main_profile, C_ProfType_Profiles_P0, false, 3, view);
        const T_ProfileObject profile = keeper.get_profile_info(table_unit, main_profile, C_ProfType_Profiles_P0);
        // Five captured columns give four table columns, because the clock becomes the vertical
        // header.
        ASSERT_EQ(table.columnCount(), 4);
        for (int c = 0; c < 4; ++c) {
            // Sub-object 0 is the clock, so table column c matches sub-object and row value c + 1.
            const T_ProfileSubObject& column = profile.sub_objects[c + 1];
            EXPECT_EQ(table.item(0, c)->text(),
                      T_CommonFcns::to_str(view, row[static_cast<std::size_t>(c + 1)], column.scaler, 3,
                                           "dd.MM.yyyy hh:mm:ss"));
        }
        seen.push_back(table_shown(table).rows.front());
        EXPECT_EQ(table.verticalHeaderItem(0)->text(), "01.05.2024 10:00:00");
    }
    EXPECT_EQ(seen, (std::vector<QStringList>{{"1234567.891", "1234567", "230.250", "3"},
                                              {"1234.568", "1234.567", "230.250", "3"}}));

    QLocale::setDefault(former_qt);
    std::setlocale(LC_ALL, former_c.c_str());
}

// A page that switches sorting on orders a value column by its numbers and an event column by its codes; the
// cells keep their texts.
TEST_F(ProfileTables, SortingOrdersByTheValuesNotTheTexts)
{
    // Energies 9, 100, 10 and event codes 10, 9, 100 are chosen so that text order and numeric
    // order differ.
    put(main_profile, C_ProfType_Profiles_P0, {clock_column, energy_column, event_column},
        {{stamp(10), uint_cell(9), text_cell(L"10. Б")},
         {stamp(11), uint_cell(100), text_cell(L"9. В")},
         {stamp(12), uint_cell(10), text_cell(L"100. А")}});
    keeper.fill_table(&table, table_unit, main_profile, C_ProfType_Profiles_P0, false, 3, view);
    // The sort role carries the number as a double, not the cell text.
    EXPECT_EQ(table.item(0, 0)->data(T_ProfileTableItem::sort_role), QVariant(9.0));
    table.setSortingEnabled(true);

    const auto column = [this](int c) {
        QStringList texts;
        for (int r = 0; r < table.rowCount(); ++r)
            texts << table.item(r, c)->text();
        return texts;
    };
    // Sorting as text would give "10", "100", "9". The event column moves with its rows: (9, "10.
    // Б"), (10, "100. А"), (100, "9. В").
    table.sortItems(0, Qt::AscendingOrder);
    EXPECT_EQ(column(0), (QStringList{"9", "10", "100"}));
    EXPECT_EQ(column(1), (QStringList{"10. Б", "100. А", "9. В"}));
    // Descending by event code gives 100, 10, 9, and the energies follow their rows.
    table.sortItems(1, Qt::DescendingOrder);
    EXPECT_EQ(column(1), (QStringList{"100. А", "10. Б", "9. В"}));
    EXPECT_EQ(column(0), (QStringList{"10", "9", "100"}));

    // The next fill switches the sorting off again.
    keeper.fill_table(&table, table_unit, main_profile, C_ProfType_Profiles_P0, false, 3, view);
    EXPECT_FALSE(table.isSortingEnabled());
    // After the refill the energies are back in capture order.
    EXPECT_EQ(column(0), (QStringList{"9", "100", "10"}));
}

// A text from the meter stays plain text in its cell.
TEST_F(ProfileTables, MeterTextsStayPlainText)
{
    // Markup and entities in a meter text must reach the cell unchanged.
    put(voltage_journal, C_ProfType_Journals_P0, {clock_column, event_column},
        {{stamp(10), text_cell(L"3. <b>Фаза</b> &amp; <img src=x>")}});
    keeper.fill_table(&table, table_unit, voltage_journal, C_ProfType_Journals_P0, false, 3, view);
    EXPECT_EQ(table.item(0, 0)->text(), "3. <b>Фаза</b> &amp; <img src=x>");
    // No cell widget is installed, so nothing renders the text as rich text.
    EXPECT_EQ(table.cellWidget(0, 0), nullptr);
}

// Two journals with a row at the same operating time and time stamp share a key; a journal without
// operating times is named apart; one with columns but no rows is in neither.
TEST_F(ProfileTables, TheCombinedJournalMergesRowsByOperatingTimeAndTimeStamp)
{
    // The voltage and current journals share a row at operating time 100 and 10:00. The clock
    // journal has no operating-time column. "0.0.99.98.9.255" is never registered, and the empty
    // journal has no rows.
    put_events(voltage_journal);
    put(current_journal, C_ProfType_Journals_P0, {clock_column, operating_column, event_column, energy_column},
        {{stamp(9), uint_cell(40), text_cell(L"5. Ток выше нормы"), uint_cell(1500)},
         {stamp(10), uint_cell(100), text_cell(L"6. Ток в норме"), uint_cell(1600)}});
    put(clock_journal, C_ProfType_Journals_P0, {clock_column, event_column}, {{stamp(8), text_cell(L"1. Коррекция")}});
    put(empty_journal, C_ProfType_Journals_P0, {clock_column, operating_column, event_column}, {});

    T_ProfileKeeper::T_CombinedJournal journal;
    // A stale entry that must not survive: the container is cleared before merging.
    journal[{1, QDateTime()}] << "old";
    const QVector<QString> not_merged = keeper.get_comb_log_container(
        journal, table_unit, {clock_journal, voltage_journal, "0.0.99.98.9.255", current_journal, empty_journal},
        C_ProfType_Journals_P0);
    // Only the journal without operating times is reported, as its caption, two spaces and its
    // logical name. The unregistered and empty journals are absent from this list.
    EXPECT_EQ(not_merged, QVector<QString>{"Журнал коррекции времени  0.0.99.98.2.255"});

    const auto at = [](quint64 operating, int hour, int minute = 0) {
        return qMakePair(operating, QDateTime(QDate(2024, 5, 1), QTime(hour, minute)));
    };
    // Keys come out ordered by operating time, then stamp: 40, 100, 190, 235.
    EXPECT_EQ(journal.keys(), (QList<QPair<quint64, QDateTime>>{at(40, 9), at(100, 10), at(190, 11, 30),
                                                                 at(235, 12, 15)}));
    // Entries under one key keep the order of the name list, voltage before current. Each entry is
    // the journal name and caption, then every cell as logical name, caption and text, joined by "
    // , ". The energy 1600 reads "1.600 кВт·ч".
    EXPECT_EQ(journal.value(at(100, 10)),
              (QVector<QString>{"0.0.99.98.0.255 Журнал напряжения\n"
                                "0.0.1.0.0.255 Часы 01.05.2024 10:00:00 , 0.0.96.8.0.255 Время операции 100 , "
                                "0.0.96.11.0.255 Код события 1. Фаза А — пропадание напряжения ",
                                "0.0.99.98.1.255 Журнал тока\n"
                                "0.0.1.0.0.255 Часы 01.05.2024 10:00:00 , 0.0.96.8.0.255 Время операции 100 , "
                                "0.0.96.11.0.255 Код события 6. Ток в норме , "
                                "1.0.1.8.0.255 Активная энергия 1.600 кВт·ч"}));
    EXPECT_EQ(journal.value(at(40, 9)).size(), 1);

    // An unknown unit or the None type returns nothing, and the journal filled above is emptied
    // either way.
    EXPECT_TRUE(keeper.get_comb_log_container(journal, "V", {voltage_journal}, C_ProfType_Journals_P0).isEmpty());
    EXPECT_TRUE(journal.isEmpty());
    EXPECT_TRUE(keeper.get_comb_log_container(journal, table_unit, {voltage_journal}, C_ProfType_None).isEmpty());
    EXPECT_TRUE(journal.isEmpty());
}

// A table on screen takes in a refill at once: its columns fit the new texts.
TEST_F(ProfileTables, AShownTableFitsItsColumnsToARefill)
{
    // One short event makes a narrow event column to compare against.
    put(voltage_journal, C_ProfType_Journals_P0, {clock_column, event_column}, {{stamp(10), text_cell(L"1. А")}});
    keeper.fill_table(&table, table_unit, voltage_journal, C_ProfType_Journals_P0, false, 3, view);
    table.show();
    ASSERT_TRUE(gui_test::wait_until([this] { return table.isVisible(); }));
    const int narrow = table.columnWidth(0);

    put_events();
    // Descending order puts the second event, the longest text, in row 1. Column 1 is the event
    // column, because column 0 holds operating times.
    keeper.rfill_table(&table, table_unit, voltage_journal, C_ProfType_Journals_P0, false, 3, view);
    const QString longest = table.item(1, 1)->text();
    // The width can change after the call returns, so the check waits up to 2000 ms.
    EXPECT_TRUE(gui_test::wait_until(
        [&] { return table.columnWidth(1) >= table.fontMetrics().horizontalAdvance(longest); }, 2000));
    EXPECT_GT(table.columnWidth(1), narrow);
    // The refill must leave screen updates switched on.
    EXPECT_TRUE(table.updatesEnabled());
}

// Pictures of a journal in both orders, for a person to look at.
TEST_F(ProfileTables, JournalTablesArePhotographed)
{
    // Both pictures show the same three events. The check is only that each file is written to the
    // shot directory.
    put_events();
    const std::pair<bool, const char*> orders[] = {{false, "ovra-journal-table-ascending.png"},
                                                   {true, "ovra-journal-table-descending.png"}};
    for (const auto& [descending, name] : orders) {
        if (descending)
            keeper.rfill_table(&table, table_unit, voltage_journal, C_ProfType_Journals_P0, false, 3, view);
        else
            keeper.fill_table(&table, table_unit, voltage_journal, C_ProfType_Journals_P0, false, 3, view);
        table.show();
        ASSERT_TRUE(gui_test::wait_until([this] { return table.isVisible(); }));
        EXPECT_TRUE(table.grab().save(QDir(TestPath_ShotDir()).filePath(name)));
    }
}

} // namespace
