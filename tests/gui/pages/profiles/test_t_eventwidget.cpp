// The event journal page: its trees, the single and combined journals and the impact counters over a store,
// then through the unit frame on the test meter.

#include "calendar_fixtures.h"
#include "engine_fixtures.h"
#include "gui_fixtures.h"
#include "store_fixtures.h"

#include "common/t_unidialog.h"
#include "pages/profiles/t_eventwidget.h"
#include "pages/profiles/t_profilekeeper.h"
#include "script/zr_scmd_passport.h"
#include "shell/t_framewidget.h"
#include "shell/t_unirwwidget.h"
#include "test_axdr.h"
#include "test_meter_objects.h"
#include "test_paths.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTreeWidget>

#include <algorithm>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

using namespace Korvel::GUI;
using gui_test::button;
using gui_test::child;
using gui_test::voltage_journal;
using gui_test::current_journal;
using gui_test::clock_journal;
using Korvel::Elmeter::T_MeterScript;
using Korvel::Elmeter::T_ScriptCmd_GetCurReading;
using Korvel::System::TDateTime;
using Korvel::System::TVariant;

namespace {

const QString event_unit = QStringLiteral("U1");

// Looks the tree up by its object name, so any rename of "event_tree" in the page must be matched
// here.
QTreeWidget* event_tree(QWidget* page)
{
    return child<QTreeWidget>(page, "event_tree");
}

QTableWidget* event_table(QWidget* page)
{
    return child<QTableWidget>(page, "table");
}

// The tree as lines: each top-level item, its children indented, a check box as "[ ]".
QStringList tree_lines(QWidget* page)
{
    // Only two levels are read: top-level items and their direct children, the children indented
    // by two spaces. The box marker depends on whether CheckStateRole holds any value, not on the
    // state itself, so checked and unchecked items both print "[ ] ". On the fixture unit the root
    // and its three journals give four such lines, and the combined and counters nodes follow
    // without a box.
    QStringList lines;
    QTreeWidget* tree = event_tree(page);
    const auto line = [](QTreeWidgetItem* item, const QString& indent) {
        const bool box = item->data(0, Qt::CheckStateRole).isValid();
        return indent + (box ? QStringLiteral("[ ] ") : QString()) + item->text(0);
    };
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* top = tree->topLevelItem(i);
        lines << line(top, QString());
        for (int c = 0; c < top->childCount(); ++c)
            lines << line(top->child(c), QStringLiteral("  "));
    }
    return lines;
}

// The cells of a row, separated by '|', with the row header first.
QString row_text(QTableWidget* table, int row)
{
    // The row header comes from the model's vertical header data, so after sorting it names the
    // row's original number. A column without an item gives an empty cell. A counters row prints
    // as "1|0.0.96.2.0.255|<name>|10".
    QStringList cells{table->model()->headerData(row, Qt::Vertical).toString()};
    for (int column = 0; column < table->columnCount(); ++column)
        cells << (table->item(row, column) ? table->item(row, column)->text() : QString());
    return cells.join('|');
}

QStringList headers(QTableWidget* table)
{
    // One text per column in column order; each column is expected to carry a horizontal header
    // item.
    QStringList texts;
    for (int column = 0; column < table->columnCount(); ++column)
        texts << table->horizontalHeaderItem(column)->text();
    return texts;
}

QTreeWidgetItem* top_item(QWidget* page, const QString& text)
{
    // Without Qt::MatchRecursive, findItems searches only top-level items in column 0. A journal
    // child with the same text is therefore never returned, and a missing node gives nullptr.
    const QList<QTreeWidgetItem*> found = event_tree(page)->findItems(text, Qt::MatchExactly);
    return found.isEmpty() ? nullptr : found.first();
}

// A journal row: clock, operating time and event code.
struct S_Event {
    // The clock value, which goes to the first column of the read.
    TDateTime stamp;
    // The operating-time value; the combined journal pairs rows of different journals by this
    // value together with the stamp.
    uint64_t counter;
    // The event text as it is shown in the table, for example "1. <name>".
    const wchar_t* code;
};

gui_test::S_ProfileRead journal_read(const QString& log_name, const std::vector<S_Event>& events)
{
    // The row count is taken from the event list. AJournalAndTheRoot expects the 500 given here in
    // max_rows_edit.
    gui_test::S_ProfileRead read{log_name, 0, static_cast<uint32_t>(events.size()), 500, {}, {}};
    // Three columns in the order of S_Event: clock, operating time and event code.
    read.columns = {{L"0.0.1.0.0.255", 8, "Часы", {}},
                    {L"0.0.96.8.0.255", 3, "Время операции", {}},
                    {L"0.0.96.11.0.255", 1, "Код события", {}, true}};
    // Each event becomes one row whose three cells follow the column order above.
    for (const S_Event& event : events)
        read.rows.push_back({gui_test::time_cell(event.stamp), gui_test::uint_cell(event.counter),
                             gui_test::text_cell(event.code)});
    return read;
}

// A counters reading as the engine hands it back: one value per counter, good or not.
T_MeterScript counters_result(const std::vector<std::pair<const wchar_t*, bool>>& counters, bool result = true)
{
    // The script has a single current-readings command. Its five other read modes are zeroed so
    // that only the counter list carries data.
    T_MeterScript script;
    auto* command = static_cast<T_ScriptCmd_GetCurReading*>(script.AddNewItem(Korvel::Elmeter::C_SCTag_GetCurReadings));
    command->ReadMode_ByTarif = command->ReadMode_ByPhases = command->ReadMode_ElNet = 0;
    command->ReadMode_Other = command->ReadMode_OtherData = 0;
    // Only good counters take a value, and each takes the next one. With the pattern good, bad,
    // good, bad, good the values are 10, 11 and 12. This is why ImpactCounters expects 10 in its
    // first row and 12 in its third.
    uint64_t value = 10;
    for (const auto& [obis, good] : counters) {
        Korvel::Elmeter::T_MeterValue_Variant counter(Korvel::Elmeter::C_MVT_UInt);
        counter.Get()->SourceCosemObject.Obis = Korvel::Elmeter::TObis(obis);
        // The name is the fixed prefix plus the logical name; the counters table shows it in its
        // second column.
        counter.Get()->ObjectName_Full = std::wstring(L"Счётчик ") + obis;
        // A counter that is not good is pushed without any value set.
        if (good)
            counter.Get_UInt()->SetGood(value++);
        command->Counters.push_back(std::move(counter));
    }
    // Passing result = false gives the failed reading that ImpactCounters expects the page to
    // ignore.
    script.Result = result;
    return script;
}

// Keeps a profile store with two units: U1 with three journals and "bare" with none. The page is
// built lazily over that store and the log.
class EventPage : public gui_test::WorkFolderTest {
protected:
    void SetUp() override
    {
        WorkFolderTest::SetUp();
        // The three captions are registered in the order current, voltage, time correction. The
        // tree lists them by logical name: voltage (98.0), then current (98.1), then time
        // correction (98.2). A non-empty third field replaces the name in the tree, so the voltage
        // journal appears under its short text.
        gui_test::register_unit(keeper, event_unit,
                                {{},
                                 {},
                                 gui_test::captions({{L"0.0.99.98.1.255", L"Журнал тока", L""},
                                                     {L"0.0.99.98.0.255", L"Журнал напряжения", L"Напряжение"},
                                                     {L"0.0.99.98.2.255", L"Журнал коррекции времени", L""}}),
                                 {}});
        gui_test::register_unit(keeper, "bare", {});
        // Copies U1's journals into the module table, so a C_DevType_CM page of U1 also shows
        // journals in TreesOfTheKinds.
        keeper.cm_journals.insert(event_unit, keeper.journals.value(event_unit));
    }

    std::unique_ptr<T_EventWidget> make(E_DeviceType kind)
    {
        // A page without a parent, owned by the unique_ptr. The fixed size keeps screenshots and
        // column widths comparable between runs.
        auto page = std::make_unique<T_EventWidget>(nullptr, &log, &keeper, kind);
        page->resize(1000, 650);
        return page;
    }
    T_EventWidget& meter_page()
    {
        // Each helper below goes through this accessor, so the first helper used creates the meter
        // page.
        if (!page)
            page = make(C_DevType_Meter);
        return *page;
    }
    void show(const QString& name, E_Protocols protocol = C_Prot_DLMS)
    {
        // Every fill uses the idle state and the reader mode; only the protocol varies, and it is
        // DLMS unless a test passes GOST.
        meter_page().fill(name, C_UnitState_Idle, C_TOC_Reader, protocol);
    }
    QTableWidget* table() { return event_table(&meter_page()); }
    // Children of the first root are indexed in tree order: 0 is voltage, 1 is current, 2 is time
    // correction.
    QTreeWidgetItem* journal(int index) { return event_tree(&meter_page())->topLevelItem(0)->child(index); }
    // Setting the current item is what drives the page. Setting the item that is already current
    // changes nothing, which is why some tests choose another item first.
    void choose(QTreeWidgetItem* item) { event_tree(&meter_page())->setCurrentItem(item); }
    QComboBox* sorts() { return child<QComboBox>(&meter_page(), "sort_combo_box"); }

    // Members are destroyed in reverse order: the page goes first, then the keeper it points to,
    // then the keeper's parent. This order must be kept if members are added or moved.
    Korvel::System::TLog log{64, L"Приложение"};
    QWidget parent;
    T_ProfileKeeper keeper{&parent};
    std::unique_ptr<T_EventWidget> page;
};

// The trees of a meter and a module: the root with its checkable journals in logical-name order, the
// combined journal, and only on a meter page the impact counters; a unit without journals shows only the
// centred title line.
TEST_F(EventPage, TreesOfTheKinds)
{
    // The expected lines: the checkable root and its three journals in logical-name order.
    const QStringList journals = {"[ ] Журналы событий", "  [ ] Напряжение", "  [ ] Журнал тока",
                                  "  [ ] Журнал коррекции времени"};
    struct Case {
        const char* name;
        E_DeviceType kind;
        QString unit;
        QStringList tree; // empty: the unit has no journals
    };
    // Meter and module share the journal lines and differ only in the counters node; both kinds
    // without journals take the no-journals path.
    const Case cases[] = {
        {"meter", C_DevType_Meter, event_unit, journals + QStringList{"Совмещеный журнал", "Счётчики воздействий"}},
        {"module", C_DevType_CM, event_unit, journals + QStringList{"Совмещеный журнал"}},
        {"meter without journals", C_DevType_Meter, "bare", {}},
        {"module without journals", C_DevType_CM, "bare", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case builds its own page, so no case sees the state left by another.
        const std::unique_ptr<T_EventWidget> shown = make(c.kind);
        // The configurator mode is used here, while the other tests fill in reader mode.
        shown->fill(c.unit, C_UnitState_Idle, C_TOC_Configurator, C_Prot_DLMS);
        auto* title = child<QLabel>(shown.get(), "title_label");
        EXPECT_EQ(shown->get_device_type(), c.kind);
        // With no journals the page shows only the centred title and hides the main group, so the
        // tree checks are skipped.
        if (c.tree.isEmpty()) {
            EXPECT_EQ(title->text(), "Нет доступных журналов событий");
            EXPECT_EQ(title->alignment(), Qt::AlignCenter);
            EXPECT_TRUE(child<QGroupBox>(shown.get(), "main_group")->isHidden());
            continue;
        }
        EXPECT_EQ(tree_lines(shown.get()), c.tree);
        // After a fill the root, not a journal, is the current item.
        EXPECT_EQ(event_tree(shown.get())->currentItem(), event_tree(shown.get())->topLevelItem(0));
        EXPECT_EQ(button(shown.get(), "update_info_button")->text(), "Cостав");
        EXPECT_EQ(button(shown.get(), "update_info_button")->toolTip(), "Обновить состав");
        // None of these trees shows the current-change button.
        EXPECT_TRUE(button(shown.get(), "ch_current_button")->isHidden());
    }
}

// A journal shows its rows with the header menu, the row selector, "Cостав" and the information; the root
// empties the table and hides the information and the sort list.
TEST_F(EventPage, AJournalAndTheRoot)
{
    // The read goes into the keeper before the page is filled, so the page finds the rows already
    // stored.
    ASSERT_TRUE(gui_test::inject_read(
        keeper, event_unit, C_ProfType_Journals_P0,
        journal_read(voltage_journal, {{TDateTime(2024, 5, 20, 10, 0, 0, 0), 7, L"1. Пропадание"},
                                       {TDateTime(2024, 5, 20, 11, 0, 0, 0), 8, L"2. Возврат"}})));
    show(event_unit);
    meter_page().show();
    // Journal 0 is the voltage journal, whose title combines the short name with the logical name.
    choose(journal(0));
    EXPECT_EQ(child<QLabel>(&meter_page(), "title_label")->text(), "Напряжение (" + voltage_journal + ")");
    ASSERT_EQ(table()->rowCount(), 2);
    // Comparing the joined headers with the first two header items proves that the table has
    // exactly two columns. Column 1 holds the event text.
    EXPECT_EQ(headers(table()).join('|'), table()->horizontalHeaderItem(0)->text() + "|"
                                              + table()->horizontalHeaderItem(1)->text());
    EXPECT_EQ(table()->item(0, 1)->text(), "1. Пропадание");
    EXPECT_EQ(table()->horizontalHeader()->contextMenuPolicy(), Qt::CustomContextMenu);
    // A single journal keeps fixed row heights, while the combined journal below resizes rows to
    // their contents.
    EXPECT_EQ(table()->verticalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
    EXPECT_FALSE(child<QGroupBox>(&meter_page(), "event_info_group")->isHidden());
    EXPECT_EQ(child<QLineEdit>(&meter_page(), "max_rows_edit")->text(), "500");
    EXPECT_FALSE(child<QRadioButton>(&meter_page(), "all_rows_button")->isHidden());
    EXPECT_TRUE(child<QGroupBox>(&meter_page(), "sort_group")->isHidden());
    EXPECT_FALSE(button(&meter_page(), "update_info_button")->isHidden());
    // Pending layout and paint events are run first, so the grab shows the final page.
    QCoreApplication::processEvents();
    EXPECT_TRUE(meter_page().grab().save(QDir(TestPath_ShotDir()).filePath("ovra-event-journal.png")));

    // Going back to the root empties the table and hides the information and the sort group. The
    // row selector stays visible.
    choose(event_tree(&meter_page())->topLevelItem(0));
    EXPECT_EQ(table()->rowCount(), 0);
    EXPECT_TRUE(child<QGroupBox>(&meter_page(), "event_info_group")->isHidden());
    EXPECT_TRUE(child<QGroupBox>(&meter_page(), "sort_group")->isHidden());
    EXPECT_FALSE(child<QRadioButton>(&meter_page(), "all_rows_button")->isHidden());
}

// The unit shown again with a journal chosen: its table is filled once.
TEST_F(EventPage, AFillFillsTheTableOnce)
{
    ASSERT_TRUE(gui_test::inject_read(
        keeper, event_unit, C_ProfType_Journals_P0,
        journal_read(voltage_journal, {{TDateTime(2024, 5, 20, 10, 0, 0, 0), 7, L"1. Пропадание"},
                                       {TDateTime(2024, 5, 20, 11, 0, 0, 0), 8, L"2. Возврат"}})));
    show(event_unit);
    choose(journal(0));
    // The counter is connected only after the first fill, so it sees nothing but the second one.
    // One insertion with two rows shows that the table is rebuilt once and not twice.
    int fills = 0;
    QObject::connect(table()->model(), &QAbstractItemModel::rowsInserted, [&fills] { ++fills; });
    show(event_unit);
    EXPECT_EQ(fills, 1);
    EXPECT_EQ(table()->rowCount(), 2);
}

// Rows of two journals at the same counter and time make one row with both journals' lines in the order of
// the checked names; the cells hold texts, sort by their values, and each row header stays with its row.
TEST_F(EventPage, TheCombinedJournal)
{
    // A default-constructed QLocale holds the current default, which is restored at the end of the
    // test. The Russian default keeps the expected date texts fixed.
    const QLocale former;
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    // The second voltage row and the first current row share 2 Jan 10:00 and counter 12345, so
    // they merge. The other two rows stay alone: 1 Feb with counter 9 and 3 Jan with counter 10.
    // Four records therefore give three rows.
    ASSERT_TRUE(gui_test::inject_read(
        keeper, event_unit, C_ProfType_Journals_P0,
        journal_read(voltage_journal, {{TDateTime(2024, 2, 1, 10, 0, 0, 0), 9, L"1. Пропадание"},
                                       {TDateTime(2024, 1, 2, 10, 0, 0, 0), 12345, L"2. Возврат"}})));
    ASSERT_TRUE(
        gui_test::inject_read(keeper, event_unit, C_ProfType_Journals_P0,
                              journal_read(current_journal, {{TDateTime(2024, 1, 2, 10, 0, 0, 0), 12345, L"5. Ток"},
                                                             {TDateTime(2024, 1, 3, 8, 0, 0, 0), 10, L"6. Ток"}})));
    show(event_unit);
    meter_page().show();
    // Voltage is checked before current, and this is also the order of the journals' lines in the
    // merged cell.
    journal(0)->setCheckState(0, Qt::Checked);
    journal(1)->setCheckState(0, Qt::Checked);
    choose(top_item(&meter_page(), "Совмещеный журнал"));

    EXPECT_EQ(headers(table()), (QStringList{"Внутренний счётчик", "Метка времени", "Журнал, событие"}));
    ASSERT_EQ(table()->rowCount(), 3);
    // Row 2 is the merged one. Its last cell opens with the voltage journal's line, and the
    // current journal's line with "5. <text>" follows after the "2. <text>" event.
    const QString both = row_text(table(), 2);
    EXPECT_TRUE(both.startsWith("3|12345|02.01.2024 10:00:00|" + voltage_journal + " Журнал напряжения\n"))
        << both.toStdString();
    EXPECT_LT(both.indexOf("2. Возврат"), both.indexOf(current_journal + " Журнал тока\n")) << both.toStdString();
    EXPECT_TRUE(both.contains("5. Ток")) << both.toStdString();
    // Rows are ordered by counter at first: 9, 10, 12345, numbered 1 to 3.
    EXPECT_TRUE(row_text(table(), 0).startsWith("1|9|01.02.2024 10:00:00|")) << row_text(table(), 0).toStdString();
    EXPECT_TRUE(row_text(table(), 1).startsWith("2|10|03.01.2024 08:00:00|")) << row_text(table(), 1).toStdString();
    // Unlike a single journal, the combined table has no header menu, rows sized to their
    // contents, and sorting turned on.
    EXPECT_EQ(table()->horizontalHeader()->contextMenuPolicy(), Qt::NoContextMenu);
    EXPECT_EQ(table()->verticalHeader()->sectionResizeMode(0), QHeaderView::ResizeToContents);
    EXPECT_TRUE(table()->isSortingEnabled());
    EXPECT_TRUE(child<QGroupBox>(&meter_page(), "event_info_group")->isHidden());
    EXPECT_FALSE(child<QGroupBox>(&meter_page(), "sort_group")->isHidden());
    ASSERT_EQ(sorts()->count(), 2);
    EXPECT_EQ(sorts()->itemText(0), "Внутренний счётчик");
    EXPECT_EQ(sorts()->itemText(1), "Метка времени события");
    // The merged cell holds several lines, so its row is taller than a single-journal row.
    EXPECT_TRUE(table()->rowHeight(2) > table()->rowHeight(0));
    QCoreApplication::processEvents();
    EXPECT_TRUE(meter_page().grab().save(QDir(TestPath_ShotDir()).filePath("ovra-event-combined.png")));
    // As narrow as the program's 1050 by 800 window leaves the page, or wider: the three columns stay within
    // the table; with room enough the headings are whole and the lines the widest. A heading that gave way is
    // whole in its tip.
    for (const int width : {780, 1200}) {
        // For each width the page is resized and laid out; the three columns together must fit the
        // viewport.
        meter_page().resize(width, 640);
        QCoreApplication::processEvents();
        const int used = table()->columnWidth(0) + table()->columnWidth(1) + table()->columnWidth(2);
        EXPECT_LE(used, table()->viewport()->width()) << width;
    }
    // These checks run after the wider pass at 1200. The first column is at least its heading's
    // size hint, and the event column is the widest.
    EXPECT_GE(table()->columnWidth(0), table()->horizontalHeader()->sectionSizeHint(0));
    EXPECT_GT(table()->columnWidth(2), std::max(table()->columnWidth(0), table()->columnWidth(1)));
    EXPECT_EQ(table()->horizontalHeaderItem(0)->toolTip(), "Внутренний счётчик");

    // Each entry joins the row header to the cell, which shows that headers move together with
    // their rows when sorted.
    const auto column = [&](int c) {
        QStringList texts;
        for (int row = 0; row < table()->rowCount(); ++row)
            texts << table()->verticalHeaderItem(row)->text() + ':' + table()->item(row, c)->text();
        return texts;
    };
    // As text, "01.02.2024…" would sort before "02.01.2024…" and "03.01.2024…". The expected order
    // puts 1 Feb last, so the dates sort by value.
    sorts()->setCurrentIndex(1);
    EXPECT_EQ(column(1), (QStringList{"3:02.01.2024 10:00:00", "2:03.01.2024 08:00:00", "1:01.02.2024 10:00:00"}));
    // As text, "10" < "12345" < "9". The expected order 9, 10, 12345 shows a numeric sort.
    sorts()->setCurrentIndex(0);
    EXPECT_EQ(column(0), (QStringList{"1:9", "2:10", "3:12345"}));

    // A refill puts the sort list back on its first entry without sorting anew.
    sorts()->setCurrentIndex(1);
    // After the refill the combo is back on the counter entry, and the rows are in counter order
    // without a new sort being made.
    meter_page().redraw();
    EXPECT_EQ(sorts()->currentIndex(), 0);
    EXPECT_EQ(column(0), (QStringList{"1:9", "2:10", "3:12345"}));
    QLocale::setDefault(former);
}

// Nothing checked: an empty table without columns and no question; a checked journal never read asks first
// with the count of the checked ones, and Cancel leaves the table empty.
TEST_F(EventPage, TheCombinedJournalAsksForUnreadJournals)
{
    // Only the voltage journal has a stored read; current and time correction have none.
    ASSERT_TRUE(gui_test::inject_read(
        keeper, event_unit, C_ProfType_Journals_P0,
        journal_read(voltage_journal, {{TDateTime(2024, 2, 1, 10, 0, 0, 0), 9, L"1. Пропадание"}})));
    show(event_unit);
    // No journal is checked yet and no answerer is installed. No question may come up, and the
    // table has neither columns nor rows.
    choose(top_item(&meter_page(), "Совмещеный журнал"));
    EXPECT_EQ(table()->columnCount(), 0);
    EXPECT_EQ(table()->rowCount(), 0);

    // A journal is made current first, so that choosing the combined node later is a real change
    // of current item.
    choose(journal(0));
    journal(0)->setCheckState(0, Qt::Checked);
    // One checked journal is read and one is not. The question reports 2, the count of checked
    // journals, not the single unread one.
    journal(2)->setCheckState(0, Qt::Checked);
    int requests = 0;
    // A Cancel must send no script request through the keeper.
    QObject::connect(&keeper, &T_ProfileKeeper::has_script_request, [&] { ++requests; });
    QStringList asked;
    // Records the dialog's window title and both labels, then rejects, which is the Cancel path.
    gui_test::ModalAnswerer answer([&](QDialog* dialog) {
        asked << dialog->windowTitle() << dialog->findChild<QLabel*>("title_label")->text()
              << dialog->findChild<QLabel*>("add_label")->text();
        dialog->reject();
    });
    choose(top_item(&meter_page(), "Совмещеный журнал"));
    EXPECT_TRUE(answer.answered());
    EXPECT_EQ(asked, (QStringList{"", "Данные отмеченных профилей (2 шт.) не загружены",
                                  "Потребуется предварительная загрузка. Продолжить?"}));
    EXPECT_EQ(table()->columnCount(), 0);
    EXPECT_EQ(requests, 0);
}

// "Обновить" on the impact counters asks for the counters alone; two of five not good leave three rows; a
// failed reading keeps them; results of other pages and the store's journal reads are not taken; a unit
// removed and shown again has none.
TEST_F(EventPage, ImpactCounters)
{
    show(event_unit);
    meter_page().show();
    // Before any reading the counters node shows no columns and hides the row selector, the
    // composition button and the sort group.
    choose(top_item(&meter_page(), "Счётчики воздействий"));
    EXPECT_EQ(table()->columnCount(), 0);
    EXPECT_TRUE(child<QRadioButton>(&meter_page(), "all_rows_button")->isHidden());
    EXPECT_TRUE(button(&meter_page(), "update_info_button")->isHidden());
    EXPECT_TRUE(child<QGroupBox>(&meter_page(), "sort_group")->isHidden());

    std::vector<T_MeterScript> asked;
    QVariant field;
    // The signal is declared on T_ArchiveWidget. The handler checks the unit and the waiter, keeps
    // a copy of each script and keeps the info value.
    QObject::connect(&meter_page(), &T_ArchiveWidget::has_script_request,
                     [&](const QString& name, T_MeterScript* script, QWidget* waiter, QVariant info) {
                         EXPECT_EQ(name, event_unit);
                         EXPECT_EQ(waiter, &meter_page());
                         asked.push_back(*script);
                         field = info;
                     });
    button(&meter_page(), "update_button")->click();
    ASSERT_EQ(asked.size(), 1u);
    ASSERT_EQ(asked[0].GetCount(), 1u);
    const auto* command = dynamic_cast<const T_ScriptCmd_GetCurReading*>(asked[0].GetItemOnIndex(0));
    ASSERT_NE(command, nullptr);
    // The six read modes are printed as digits in the order by tariff, by phases, network, other,
    // other data, counters; only counters may be set.
    EXPECT_EQ(QString("%1%2%3%4%5%6")
                  .arg(command->ReadMode_ByTarif)
                  .arg(command->ReadMode_ByPhases)
                  .arg(command->ReadMode_ElNet)
                  .arg(command->ReadMode_Other)
                  .arg(command->ReadMode_OtherData)
                  .arg(command->ReadMode_Counters),
              "000001");
    // The same info value 2 is passed back with the reading below, and the page only accepts a
    // reading that carries it.
    EXPECT_EQ(field, QVariant(2));

    // Five counters, two of them not good. The three good ones carry 10, 11 and 12, so three rows
    // are expected.
    T_MeterScript reading = counters_result({{L"0.0.96.2.0.255", true},
                                             {L"0.0.96.2.1.255", false},
                                             {L"0.0.96.15.0.255", true},
                                             {L"0.0.96.20.0.255", false},
                                             {L"0.0.96.20.1.255", true}});
    // The result is handed straight to the page, as if the engine had answered the request above.
    meter_page().script_has_result(event_unit, reading, &meter_page(), QVariant(2));
    ASSERT_EQ(table()->rowCount(), 3);
    EXPECT_EQ(headers(table()), (QStringList{"ОБИС-код", "Параметр", "Значение"}));
    EXPECT_EQ(row_text(table(), 0), "1|0.0.96.2.0.255|Счётчик 0.0.96.2.0.255|10");
    EXPECT_EQ(row_text(table(), 2), "3|0.0.96.20.1.255|Счётчик 0.0.96.20.1.255|12");
    // The first column stretches; the single-journal table leaves its header resize modes to the
    // defaults.
    EXPECT_EQ(table()->horizontalHeader()->sectionResizeMode(0), QHeaderView::Stretch);
    QCoreApplication::processEvents();
    EXPECT_TRUE(meter_page().grab().save(QDir(TestPath_ShotDir()).filePath("ovra-event-counters.png")));

    T_MeterScript one = counters_result({{L"0.0.96.2.0.255", true}});
    T_MeterScript failed = counters_result({{L"0.0.96.2.0.255", true}}, false);
    QWidget other;
    // Each case differs from an accepted reading in a single way: a false Result, another waiter,
    // or info holding the keeper's request type.
    const struct {
        const char* name;
        T_MeterScript* script;
        QWidget* waiter;
        QVariant field;
    } ignored[] = {
        {"failed", &failed, &meter_page(), QVariant(2)},
        {"another page's", &one, &other, QVariant(2)},
        {"the store's journal read", &one, &meter_page(), QVariant::fromValue(T_ProfileKeeper::S_Request{})},
    };
    // Each ignored reading must leave the three earlier rows untouched.
    for (const auto& c : ignored) {
        meter_page().script_has_result(event_unit, *c.script, c.waiter, c.field);
        EXPECT_EQ(table()->rowCount(), 3) << c.name;
    }

    // After the unit is removed and shown again, the counters table has no rows and no columns, so
    // the page drops the readings together with the unit.
    meter_page().rm_unit(event_unit);
    show(event_unit);
    choose(top_item(&meter_page(), "Счётчики воздействий"));
    EXPECT_EQ(table()->rowCount(), 0);
    EXPECT_EQ(table()->columnCount(), 0);
}

// A GOST unit: its eleven events, the first current, its two sort orders; no row selector, no information.
TEST_F(EventPage, AGostUnit)
{
    // On a GOST unit the page lists fixed events instead of the store's journals.
    show(event_unit, C_Prot_GOST);
    meter_page().show();
    const QStringList lines = tree_lines(&meter_page());
    // The twelve lines are the root and eleven events, none of them with a box, since no line
    // starts with "[ ] ".
    ASSERT_EQ(lines.size(), 12);
    EXPECT_EQ(lines.first(), "Журналы событий");
    EXPECT_EQ(lines[1], "  Сбой питания");
    EXPECT_EQ(lines.last(), "  Воздействие магнитного поля");
    EXPECT_EQ(event_tree(&meter_page())->currentItem()->text(0), "Сбой питания");
    ASSERT_EQ(sorts()->count(), 2);
    EXPECT_EQ(sorts()->itemText(0), "По убыванию даты");
    EXPECT_EQ(sorts()->itemText(1), "По возрастанию даты");
    EXPECT_FALSE(child<QGroupBox>(&meter_page(), "sort_group")->isHidden());
    // GOST hides the row selector and the information, but shows its two date orders.
    EXPECT_TRUE(child<QRadioButton>(&meter_page(), "all_rows_button")->isHidden());
    EXPECT_TRUE(child<QGroupBox>(&meter_page(), "event_info_group")->isHidden());
    // A click on an event adds no check box to the root.
    emit event_tree(&meter_page())->itemClicked(event_tree(&meter_page())->topLevelItem(0)->child(3), 0);
    EXPECT_EQ(tree_lines(&meter_page()).first(), "Журналы событий");
    QCoreApplication::processEvents();
    EXPECT_TRUE(meter_page().grab().save(QDir(TestPath_ShotDir()).filePath("ovra-event-gost.png")));
}

// ================= through the unit frame on the test meter =================

const Korvel::Test::TByteVector event_may20 = Korvel::Test::TestDateTime(2024, 5, 20, 0, 0);

// An event journal of the test meter with the operating time after the clock: counter base + row.
Korvel::Test::T_TestProfile counted_journal(const std::vector<uint8_t>& codes, uint32_t base)
{
    // The test meter's event journal carries only the clock and the code. An operating-time column
    // is inserted at position 1, after the clock.
    Korvel::Test::T_TestProfile journal = Korvel::Test::TestMeter_EventJournal("0.0.96.11.0.255", codes, event_may20);
    journal.Columns.insert(journal.Columns.begin() + 1, {1, "0.0.96.8.0.255", 2, 0});
    // Each row gets base plus its index, as a double-long-unsigned value, at the same position.
    // Codes {1, 17} with base 100 give counters 100 and 101.
    for (std::size_t r = 0; r < journal.Rows.size(); ++r)
        journal.Rows[r].insert(journal.Rows[r].begin() + 1,
                               Korvel::Test::T_AxdrWriter().DoubleLongUnsigned(base + static_cast<uint32_t>(r)).Bytes());
    return journal;
}

// The same page, now inside the unit frame with its own store, connected to a test meter over TCP.
class EventPageOnMeter : public gui_test::FrameOnMeter {
protected:
    void SetUp() override
    {
        FrameOnMeter::SetUp();
        // The reference files must be in place, otherwise the test stops.
        ASSERT_TRUE(gui_test::furnish_reference_files());
    }

    T_ProfileKeeper& store() const { return *frame->get_profile_keeper(); }
    T_EventWidget* page() const { return read().events_widget; }
    // The tree item of the journal: the children follow the store's journals of the unit.
    QTreeWidgetItem* item_of(const QString& device, const QString& log_name) const
    {
        // The journal's position among the store's journal keys is taken as its child index under
        // the first root. A journal not found gives -1 and then nullptr.
        const int index = static_cast<int>(store().journals.value(device).keys().indexOf(log_name));
        return index < 0 ? nullptr : event_tree(page())->topLevelItem(0)->child(index);
    }
    // The idle-state lines already logged are counted before the action. This way an earlier idle
    // state cannot end the wait, which lasts up to 60000 ms.
    bool idle_after(const QString& device, const std::function<void()>& action)
    {
        const auto idle = signals_.lines.count("state|" + device + "|1");
        action();
        return gui_test::wait_until([&] { return signals_.lines.count("state|" + device + "|1") > idle; }, 60000);
    }
};

// A journal read shows "code. name" rows; three checked with one never read ask first, OK reads the three and
// the combined table follows; the impact counters come from the meter's current readings.
TEST_F(EventPageOnMeter, JournalsCombinedAndCounters)
{
    // Voltage has codes 1 and 17 with base 100, current has code 2 with base 100, and the clock
    // journal has codes 3 and 4 with base 200.
    gui_test::T_MeterOnTcp meter;
    Korvel::Test::TestMeter_AddCurrentReadings(meter.meter);
    Korvel::Test::TestMeter_AddProfile(meter.meter, voltage_journal.toStdString(), counted_journal({1, 17}, 100));
    Korvel::Test::TestMeter_AddProfile(meter.meter, current_journal.toStdString(), counted_journal({2}, 100));
    Korvel::Test::TestMeter_AddProfile(meter.meter, clock_journal.toStdString(), counted_journal({3, 4}, 200));
    // An empty name means the unit did not connect, and the test stops.
    const QString device = connect_unit(meter.reader_params());
    ASSERT_FALSE(device.isEmpty());
    dialogs.stop();
    page()->resize(1000, 650);
    page()->fill(device, C_UnitState_Idle, C_TOC_Reader, C_Prot_DLMS);
    ASSERT_NE(item_of(device, voltage_journal), nullptr);
    ASSERT_NE(item_of(device, clock_journal), nullptr);

    // The journal is made current and checked, and all rows are chosen before "update" reads it
    // from the meter.
    event_tree(page())->setCurrentItem(item_of(device, voltage_journal));
    item_of(device, voltage_journal)->setCheckState(0, Qt::Checked);
    child<QRadioButton>(page(), "all_rows_button")->setChecked(true);
    ASSERT_TRUE(idle_after(device, [&] { button(page(), "update_button")->click(); }));
    ASSERT_EQ(event_table(page())->rowCount(), 2);
    EXPECT_EQ(event_table(page())->item(0, 1)->text(), "1. Фаза А — пропадание напряжения");
    EXPECT_EQ(event_table(page())->item(1, 1)->text(), "17. Фаза С — перенапряжение начало");

    // The other two journals are checked. Neither has been read yet, but the question counts all
    // three checked journals.
    for (const QString& name : {current_journal, clock_journal})
        item_of(device, name)->setCheckState(0, Qt::Checked);
    QStringList asked;
    ASSERT_TRUE(idle_after(device, [&] {
        gui_test::ModalAnswerer answer([&](QDialog* dialog) {
            asked << dialog->findChild<QLabel*>("title_label")->text();
            dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        });
        event_tree(page())->setCurrentItem(top_item(page(), "Совмещеный журнал"));
        EXPECT_TRUE(answer.answered());
    }));
    EXPECT_EQ(asked, QStringList{"Данные отмеченных профилей (3 шт.) не загружены"});
    QTableWidget* table = event_table(page());
    // Five records; the two with counter 100 merge. This leaves four rows, ordered by counter 100,
    // 101, 200, 201; the last is the clock journal's second record at 01:00.
    ASSERT_EQ(table->rowCount(), 4);
    EXPECT_TRUE(row_text(table, 0).startsWith("1|100|20.05.2024 00:00:00|" + voltage_journal))
        << row_text(table, 0).toStdString();
    EXPECT_TRUE(row_text(table, 0).contains(current_journal)) << row_text(table, 0).toStdString();
    EXPECT_TRUE(row_text(table, 3).startsWith("4|201|20.05.2024 01:00:00|" + clock_journal)) << row_text(table, 3).toStdString();
    QCoreApplication::processEvents();
    EXPECT_TRUE(page()->grab().save(QDir(TestPath_ShotDir()).filePath("ovra-event-combined-meter.png")));

    item_of(device, voltage_journal)->setCheckState(0, Qt::Unchecked);
    item_of(device, current_journal)->setCheckState(0, Qt::Unchecked);
    item_of(device, clock_journal)->setCheckState(0, Qt::Unchecked);
    // A journal is made current before the combined node, so that the combined node becomes
    // current anew. With nothing checked it has no columns.
    event_tree(page())->setCurrentItem(item_of(device, voltage_journal));
    event_tree(page())->setCurrentItem(top_item(page(), "Совмещеный журнал"));
    EXPECT_EQ(table->columnCount(), 0);

    event_tree(page())->setCurrentItem(top_item(page(), "Счётчики воздействий"));
    // Counters come from the meter's current readings, and the wait ends when the unit is idle
    // again.
    ASSERT_TRUE(idle_after(device, [&] { button(page(), "update_button")->click(); }));
    ASSERT_GE(table->rowCount(), 1);
    EXPECT_EQ(table->item(0, 0)->text(), "0.0.96.2.0.255");
    EXPECT_EQ(table->item(0, 2)->text(), "12");
    const int counters = table->rowCount();

    // A module page's reading goes to the meter page too, which leaves it.
    T_EventWidget module(nullptr, &log.Master, &store(), C_DevType_CM);
    T_MeterScript script = counters_result({{L"0.0.96.2.0.255", true}});
    gui_test::DebugLines lines;
    run(device, script, &module, QVariant());
    EXPECT_EQ(table->rowCount(), counters);
    EXPECT_TRUE(lines.with("текущие показания").isEmpty());
    EXPECT_TRUE(dialogs.seen.empty());
}

struct S_JournalsRead {
    // The case name, used in the test name and in PrintTo.
    const char* name;
    // The journals the meter has; any other it answers object-undefined, as a meter of another make does.
    std::function<void(Korvel::Test::T_DlmsTestMeter&)> shape;
    // The journals ticked; none: the root, which ticks them all.
    QStringList ticked;
    // The expected text of read_label; empty means the label stays hidden.
    QString told;
};

// Lets googletest print a case by its name instead of the struct's bytes.
void PrintTo(const S_JournalsRead& read, std::ostream* out)
{
    *out << read.name;
}

class JournalsReadOnMeter : public EventPageOnMeter, public ::testing::WithParamInterface<S_JournalsRead> {};

// "Все записи" and "Обновить" over the ticked journals: the page says in one line which journals the meter
// refused, with its answer, and which it read without records; a journal read shows its rows as before.
TEST_P(JournalsReadOnMeter, TellsTheRefusedAndTheEmptyInOneLine)
{
    gui_test::T_MeterOnTcp meter;
    GetParam().shape(meter.meter);
    const QString device = connect_unit(meter.reader_params());
    ASSERT_FALSE(device.isEmpty());
    dialogs.stop();
    page()->resize(1000, 650);
    page()->show();
    page()->fill(device, C_UnitState_Idle, C_TOC_Reader, C_Prot_DLMS);
    QTreeWidgetItem* root = event_tree(page())->topLevelItem(0);
    // With nothing ticked, the root is checked and its click is emitted by hand, so that the page
    // ticks every journal.
    if (GetParam().ticked.isEmpty()) {
        root->setCheckState(0, Qt::Checked);
        emit event_tree(page())->itemClicked(root, 0);
    }
    for (const QString& log_name : GetParam().ticked)
        item_of(device, log_name)->setCheckState(0, Qt::Checked);
    child<QRadioButton>(page(), "all_rows_button")->setChecked(true);
    // "Update" with all rows reads every ticked journal; the wait ends at the unit's next idle
    // state.
    ASSERT_TRUE(idle_after(device, [&] { button(page(), "update_button")->click(); }));

    auto* line = child<QLabel>(page(), "read_label");
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->text(), GetParam().told);
    // The label is hidden exactly when the expected text is empty.
    EXPECT_EQ(line->isHidden(), GetParam().told.isEmpty());
    // The line stays while a journal is chosen; a journal read shows its rows.
    event_tree(page())->setCurrentItem(item_of(device, voltage_journal));
    EXPECT_EQ(line->text(), GetParam().told);
    if (GetParam().told.isEmpty()) {
        EXPECT_EQ(event_table(page())->rowCount(), 2);
    }
    EXPECT_TRUE(dialogs.seen.empty());
}

// The meter's answer text as the page quotes it in the read line.
const QString undefined = QStringLiteral("ответ счётчика «Объект не определён»");

// Four meter shapes: no journals at all, one read with one empty and one refused, capture list
// without records, and everything read. Each test is named after its case.
INSTANTIATE_TEST_SUITE_P(
    EventPageOnMeter, JournalsReadOnMeter,
    ::testing::Values(
        S_JournalsRead{"NoJournals", [](Korvel::Test::T_DlmsTestMeter&) {}, {},
                       "Не удалось прочитать журналы: Напряжение (0.0.99.98.0.255), Ток (0.0.99.98.1.255), "
                       "Ограничитель. Тангенс на час (0.0.99.98.12.255) и ещё 13: " + undefined + "."},
        S_JournalsRead{"ReadEmptyAndRefused",
                       [](Korvel::Test::T_DlmsTestMeter& held) {
                           // Voltage has two records and current has none. The clock journal is
                           // not added, so the meter refuses it, and the line reports it under its
                           // logical name.
                           Korvel::Test::TestMeter_AddProfile(held, voltage_journal.toStdString(),
                                                              counted_journal({1, 17}, 100));
                           Korvel::Test::TestMeter_AddProfile(held, current_journal.toStdString(),
                                                              counted_journal({}, 100));
                       },
                       {voltage_journal, current_journal, clock_journal},
                       "Не удалось прочитать журнал: Питание/размыкатель (0.0.99.98.2.255): " + undefined +
                           ". Записей нет: Ток (0.0.99.98.1.255)."},
        // The capture list comes, the records are no reader's: a refusal, never an empty journal.
        S_JournalsRead{"RecordsRefused",
                       [](Korvel::Test::T_DlmsTestMeter& held) {
                           Korvel::Test::TestMeter_AddProfile(held, voltage_journal.toStdString(),
                                                              counted_journal({1, 17}, 100));
                           // A further object is added under the voltage journal's name; per the
                           // case comment, its records then come back refused rather than empty.
                           held.AddObject(7, voltage_journal.toStdString(), 2, {}, {{}, {}});
                       },
                       {voltage_journal},
                       "Не удалось прочитать журнал: Напряжение (0.0.99.98.0.255): ответ счётчика «Запрос на "
                       "чтение/запись отклонён»."},
        S_JournalsRead{"AllRead",
                       [](Korvel::Test::T_DlmsTestMeter& held) {
                           // Only voltage is ticked and read, so the line stays empty and the
                           // table shows both rows.
                           Korvel::Test::TestMeter_AddProfile(held, voltage_journal.toStdString(),
                                                              counted_journal({1, 17}, 100));
                       },
                       {voltage_journal}, ""}),
    [](const ::testing::TestParamInfo<S_JournalsRead>& info) { return std::string(info.param.name); });

} // namespace
