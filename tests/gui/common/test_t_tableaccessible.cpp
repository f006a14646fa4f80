/*
 * Tests the accessible table interface that install_table_accessibility puts in place, over the
 * program's own tables and over a plain QTableWidget. Each parameterised case builds a widget from
 * table_kinds on the work folder's config files, shows it, and hands its table to walk. walk asks
 * every question an assistive client can ask, at each valid index and at two indexes past every
 * edge. The refill tests rebuild a connection list while walk runs inside rowsInserted, and check
 * that an interface kept from before the table shrank now reports itself invalid. The fixture
 * installs the interface before any table is built.
 */
#include "gui_fixtures.h"
#include "pages/connection/phone_book_fixture.h"

#include "common/t_tableaccessible.h"
#include "common/t_tablewidget.h"
#include "pages/connection/t_csdsettingsdialog.h"
#include "pages/connection/t_ipporttreewidget.h"

#include <QAccessible>
#include <QHeaderView>
#include <QPushButton>
#include <QSettings>
#include <QTableWidget>
#include <QTest>

#include <functional>
#include <memory>
#include <vector>

using Korvel::GUI::T_CSDSettingsDialog;
using Korvel::GUI::T_IPPortTreeWidget;
using Korvel::GUI::T_TableAccessible;
using Korvel::GUI::T_TableWidget;

namespace {

// Saved TCP/IP connections, one group each, the first marked selected.
void write_ip_connections(const QString& path, const QStringList& names)
{
    // The QSettings syncs when it is destroyed on return, before any widget that reads this file
    // is built.
    QSettings settings(path, QSettings::IniFormat);
    for (const QString& name : names) {
        settings.beginGroup(name);
        settings.setValue("name", name);
        settings.setValue("addr", "127.0.0.1");
        settings.setValue("port", "4059");
        settings.setValue("protocol", 0);
        settings.setValue("imei", "-");
        settings.setValue("special", name == names.first());
        settings.endGroup();
    }
}

// Null when the view has no accessible interface or that interface offers no table part.
QAccessibleTableInterface* table_interface(QTableView* view)
{
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(view);
    return table ? table->tableInterface() : nullptr;
}

// Asks the table everything an assistive client may, at every row, column and header index inside it and two
// past each of its edges, and checks that a position inside answers what the table shows and one outside is
// refused: the AT-SPI bridge reads a row header, a cell's extent or its selection through whatever cellAt gives.
void walk(QTableView* view)
{
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(view);
    ASSERT_NE(dynamic_cast<T_TableAccessible*>(table), nullptr) << "Qt's own table interface is in place";
    QAccessibleTableInterface* cells = table->tableInterface();
    const QAbstractItemModel* model = view->model();
    // The interface's counts must equal the model's, because every bound below rests on them.
    const int rows = cells->rowCount();
    const int columns = cells->columnCount();
    ASSERT_EQ(rows, model->rowCount());
    ASSERT_EQ(columns, model->columnCount());
    // Two past each edge: -2 and -1 before the table, rows and rows+1 after it.
    for (int row = -2; row < rows + 2; ++row) {
        for (int column = -2; column < columns + 2; ++column) {
            SCOPED_TRACE(testing::Message() << "cell " << row << ", " << column);
            QAccessibleInterface* cell = cells->cellAt(row, column);
            // cellAt must give an object even outside the table, so a client chaining calls
            // through it never holds null.
            ASSERT_NE(cell, nullptr);
            QAccessibleTableCellInterface* place = cell->tableCellInterface();
            ASSERT_NE(place, nullptr);
            const QList<QAccessibleInterface*> row_headers = place->rowHeaderCells();
            const QList<QAccessibleInterface*> column_headers = place->columnHeaderCells();
            const bool inside = row >= 0 && row < rows && column >= 0 && column < columns;
            EXPECT_EQ(cell->isValid(), inside);
            if (inside) {
                EXPECT_EQ(place->rowIndex(), row);
                EXPECT_EQ(place->columnIndex(), column);
                EXPECT_EQ(place->rowExtent(), 1);
                EXPECT_EQ(cell->text(QAccessible::Name), model->index(row, column).data().toString());
                // Children start with a header row and a header column, giving
                // (row+1)*(columns+1)+column+1; in a 3-column table, cell (0, 0) is child 5.
                EXPECT_EQ(table->indexOfChild(cell), (row + 1) * (columns + 1) + column + 1);
                // A row header exists only while the vertical header is shown.
                EXPECT_EQ(row_headers.size(), view->verticalHeader()->isHidden() ? 0 : 1);
                ASSERT_EQ(column_headers.size(), 1);
                EXPECT_EQ(column_headers.first()->text(QAccessible::Name),
                          model->headerData(column, Qt::Horizontal).toString());
            } else {
                // An outside cell answers as empty: no index, zero extent, not selected, no
                // headers, no text, and the invalid state.
                EXPECT_EQ(place->rowIndex(), -1);
                EXPECT_EQ(place->rowExtent(), 0);
                EXPECT_EQ(place->columnExtent(), 0);
                EXPECT_FALSE(place->isSelected());
                EXPECT_TRUE(row_headers.isEmpty());
                EXPECT_TRUE(column_headers.isEmpty());
                EXPECT_TRUE(cell->text(QAccessible::Name).isEmpty());
                EXPECT_TRUE(cell->state().invalid);
                EXPECT_EQ(table->indexOfChild(cell), -1);
            }
        }
    }
    for (int index = -2; index < rows + 2; ++index) {
        const QString description = cells->rowDescription(index);
        // Only rows inside the table have a description.
        EXPECT_EQ(description.isEmpty(), index < 0 || index >= rows) << "row " << index;
        EXPECT_EQ(cells->isRowSelected(index), index >= 0 && index < rows && view->selectionModel()->isRowSelected(index, {}));
    }
    // Columns are compared with whatever the model returns for the same index, including indexes
    // out of range.
    for (int index = -2; index < columns + 2; ++index)
        EXPECT_EQ(cells->columnDescription(index), model->headerData(index, Qt::Horizontal).toString());
    // child() gives null past either end, and each child maps back to its own index with the table
    // as its parent.
    for (int index = -2; index < table->childCount() + 2; ++index) {
        SCOPED_TRACE(testing::Message() << "child " << index);
        QAccessibleInterface* child = table->child(index);
        const bool inside = index >= 0 && index < table->childCount();
        ASSERT_EQ(child != nullptr, inside);
        if (!inside)
            continue;
        EXPECT_EQ(table->indexOfChild(child), index);
        EXPECT_EQ(child->parent(), table);
        // These results are not checked; each call only has to be answered for every child.
        child->text(QAccessible::Name);
        child->rect();
        child->state();
    }
    // For a 2 by 3 table this is 12 children.
    EXPECT_EQ(table->childCount(), (rows + 1) * (columns + 1));
    // -1 and rows are the nearest indexes outside the table; neither select nor unselect may
    // succeed there.
    for (int outside : {-1, rows})
        EXPECT_FALSE(cells->selectRow(outside) || cells->unselectRow(outside)) << "row " << outside;
    // The list of selected cells and their count must agree.
    EXPECT_EQ(cells->selectedCells().size(), cells->selectedCellCount());
}

// One parameterised case; name becomes the suffix of the test name.
struct S_TableKind {
    const char* name;
    // Builds the widget that holds the table over the settings folder given, and gives the table.
    std::function<std::unique_ptr<QWidget>(const QString& config, QTableView*& view)> make;
};

// Four tables: a connection list with one saved entry, one with no saved file, a phone book with
// two records, and a plain 2 by 3 QTableWidget.
std::vector<S_TableKind> table_kinds()
{
    return {
        {"OneSavedConnection",
         [](const QString& config, QTableView*& view) -> std::unique_ptr<QWidget> {
             // The file is written first, so the list built next can read it.
             write_ip_connections(config + "/ip_connections.cfg", {QStringLiteral("Подстанция")});
             auto list = std::make_unique<T_IPPortTreeWidget>(nullptr, nullptr);
             // The table is found as a child of the widget; if none is found, the test fails
             // before walk.
             view = list->findChild<T_TableWidget*>();
             return list;
         }},
        {"EmptyConnectionList",
         [](const QString&, QTableView*& view) -> std::unique_ptr<QWidget> {
             auto list = std::make_unique<T_IPPortTreeWidget>(nullptr, nullptr);
             view = list->findChild<T_TableWidget*>();
             return list;
         }},
        {"PhoneBook",
         [](const QString& config, QTableView*& view) -> std::unique_ptr<QWidget> {
             gui_test::write_whole_file(config + "/telephone.cfg",
                                        phone_book_test::record(phone_book_test::ivanov, "111")
                                            + phone_book_test::record(phone_book_test::petrov, "222"));
             auto book = std::make_unique<T_CSDSettingsDialog>(nullptr, nullptr);
             view = book->findChild<T_TableWidget*>();
             return book;
         }},
        // The pages' own tables: row numbers shown, plain Qt items.
        {"PageTable",
         [](const QString&, QTableView*& view) -> std::unique_ptr<QWidget> {
             auto table = std::make_unique<QTableWidget>(2, 3);
             table->setHorizontalHeaderLabels({"Дата", "A+", "A-"});
             for (int row = 0; row < 2; ++row)
                 for (int column = 0; column < 3; ++column)
                     table->setItem(row, column, new QTableWidgetItem(QString::number(row * 10 + column)));
             view = table.get();
             return table;
         }},
    };
}

// The program puts the interface in place as it starts; so does each test, before it builds a table.
class TableAccessibleFixture : public gui_test::WorkFolderTest {
protected:
    // The base SetUp prepares the work folder first; the interface factory is then installed
    // before any table is asked for its accessible interface.
    void SetUp() override
    {
        WorkFolderTest::SetUp();
        Korvel::GUI::install_table_accessibility();
    }
};

class TableAccessibleTest : public TableAccessibleFixture, public testing::WithParamInterface<S_TableKind> {};

TEST_P(TableAccessibleTest, EveryIndexAnAssistiveClientAsksIsAnsweredOrRefused)
{
    QTableView* view = nullptr;
    // The holder owns the widget for the whole test, and view points into it.
    const std::unique_ptr<QWidget> holder = GetParam().make(work_path("config"), view);
    ASSERT_NE(view, nullptr);
    holder->show();
    // Walking waits until the window is exposed, so the rect and header queries run on a laid-out
    // view.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(holder.get()));
    walk(view);
}

INSTANTIATE_TEST_SUITE_P(TableKinds, TableAccessibleTest, testing::ValuesIn(table_kinds()),
                         [](const testing::TestParamInfo<S_TableKind>& kind) { return kind.param.name; });

class TableAccessibleRefillTest : public TableAccessibleFixture {
protected:
    // Writes the names, builds the list that reads them, shows it, and keeps its table in view.
    void open(const QStringList& names)
    {
        write_ip_connections(work_path("config/ip_connections.cfg"), names);
        list = std::make_unique<T_IPPortTreeWidget>(nullptr, nullptr);
        list->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(list.get()));
        view = list->findChild<T_TableWidget*>();
        ASSERT_NE(view, nullptr);
    }

    std::unique_ptr<T_IPPortTreeWidget> list;
    T_TableWidget* view = nullptr;
};

// The saved groups are read in the order of their names: "Вторая", "Первая", "Третья".
// A rebuild inserts each row before it puts the row's items in; a client asking in between finds empty cells.
TEST_F(TableAccessibleRefillTest, QueriesWhileTheRowsAreRefilledAndAfterTheTableShrank)
{
    open({QStringLiteral("Первая"), QStringLiteral("Вторая"), QStringLiteral("Третья")});
    QAccessibleTableInterface* cells = table_interface(view);
    ASSERT_NE(cells, nullptr);
    // Kept across the removal to see how an interface held from before answers once its row is
    // gone.
    QAccessibleInterface* last_row = cells->cellAt(2, 0);
    ASSERT_TRUE(last_row->isValid());
    // Row 2 holds "Третья", the last of the three names in sorted order.
    EXPECT_EQ(last_row->text(QAccessible::Name), QStringLiteral("Третья"));

    int walks = 0;
    // Walks at each row insertion of the rebuild, while the new row may still have empty cells.
    QObject::connect(view->model(), &QAbstractItemModel::rowsInserted, view, [&] {
        ++walks;
        walk(view);
    });
    view->selectRow(0);
    // Removing the selected connection rebuilds the table; the two remaining rows are inserted one
    // by one, so the walk runs twice.
    gui_test::button(list.get(), "ip_port_rm_button")->click();

    EXPECT_EQ(walks, 2);
    ASSERT_EQ(view->rowCount(), 2);
    walk(view);
    // The interface a client kept for the removed row now says it is gone.
    EXPECT_FALSE(last_row->isValid());
    EXPECT_TRUE(last_row->text(QAccessible::Name).isEmpty());
    EXPECT_TRUE(last_row->tableCellInterface()->rowHeaderCells().isEmpty());
    EXPECT_FALSE(last_row->tableCellInterface()->isSelected());
    // A fresh query at the old position is refused as well.
    EXPECT_FALSE(cells->cellAt(2, 0)->isValid());
}

// A row chosen through the interface is the connection the page then connects through, as after a click.
TEST_F(TableAccessibleRefillTest, SelectingARowChoosesItsConnection)
{
    // In sorted order the rows are "Первая" and then "Третья".
    open({QStringLiteral("Первая"), QStringLiteral("Третья")});
    QAccessibleTableInterface* cells = table_interface(view);
    // Selecting a row through the interface chooses its connection, as a click would.
    ASSERT_TRUE(cells->selectRow(1));
    EXPECT_EQ(list->get_name(), QStringLiteral("Третья"));
    EXPECT_EQ(cells->selectedRows(), QList<int>{1});
    // Whole rows are selected, so a cell in another column of row 1 reports selected too.
    EXPECT_TRUE(cells->cellAt(1, 2)->tableCellInterface()->isSelected());

    // The cell's toggle action selects its row, which switches the chosen connection to row 0.
    QAccessibleActionInterface* toggle = cells->cellAt(0, 1)->actionInterface();
    ASSERT_NE(toggle, nullptr);
    toggle->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_EQ(list->get_name(), QStringLiteral("Первая"));
}

} // namespace
