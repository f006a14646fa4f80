/*
 * Checks how T_TableWidget handles keys, mouse editing, row selection and header sorting on a
 * shown, focused 3 by 2 table that the fixture fills. It also checks the static column-width
 * helper, which needs no window.
 */
#include "gui_fixtures.h"
#include "common/t_tablewidget.h"

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QTest>

using Korvel::GUI::T_TableWidget;

namespace {

class TableTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each cell holds "row-column", for example "1-0".
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 2; ++column)
                table.setItem(row, column, new QTableWidgetItem(QStringLiteral("%1-%2").arg(row).arg(column)));
        table.resize(400, 300);
        table.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&table));
        // Focus lets the key clicks in the tests reach the table.
        table.setFocus();
    }

    void double_click(int row, int column)
    {
        // The first click makes the cell current; the double click at its centre then opens an
        // editor wherever the delegate allows one.
        const QRect cell = table.visualItemRect(table.item(row, column));
        QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(table.viewport(), Qt::LeftButton, {}, cell.center());
    }

    T_TableWidget table{nullptr, 3, 2, {"Имя", "Адрес"}};
};

TEST_F(TableTest, KeypadEnterConfirmsTheCurrentCellReturnDoesNot)
{
    table.setCurrentCell(1, 1);
    QList<QTableWidgetItem*> changed;
    QObject::connect(&table, &QTableWidget::itemChanged, [&](QTableWidgetItem* item) { changed.append(item); });

    QTest::keyClick(&table, Qt::Key_Return);
    EXPECT_TRUE(changed.isEmpty());

    // Keypad Enter, sent with KeypadModifier as a real keypad sends it, emits itemChanged once for
    // the current item (1, 1).
    QTest::keyClick(&table, Qt::Key_Enter, Qt::KeypadModifier);
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed[0], table.item(1, 1));
}

TEST_F(TableTest, ReadOnlyColumnOpensNoEditorOthersDo)
{
    T_TableWidget::T_NoEditDelegate read_only;
    table.setItemDelegateForColumn(1, &read_only);

    double_click(0, 1);
    // An editor would appear as a QLineEdit child; none appears on the delegated column.
    EXPECT_EQ(table.findChild<QLineEdit*>(), nullptr);

    double_click(0, 0);
    EXPECT_NE(table.findChild<QLineEdit*>(), nullptr);
}

TEST_F(TableTest, RowBeyondTheTableLeavesTheSelection)
{
    table.set_current_row(2);
    EXPECT_EQ(table.currentRow(), 2);
    // Row 3 is one past the last of three rows, so the call leaves the current row at 2.
    table.set_current_row(3);
    EXPECT_EQ(table.currentRow(), 2);
    ASSERT_EQ(table.selectedItems().size(), 2) << "whole rows are selected";
    EXPECT_EQ(table.selectedItems()[0]->row(), 2);
}

TEST_F(TableTest, HeaderClickSortsAndActivatedRowMayBeRemoved)
{
    table.item(0, 0)->setText("в");
    table.item(1, 0)->setText("а");
    table.item(2, 0)->setText("б");
    // Setting the indicator sorts at once, so column 0 reads а, б, в from the top.
    table.horizontalHeader()->setSortIndicator(0, Qt::AscendingOrder);
    EXPECT_EQ(table.item(0, 0)->text(), "а");
    EXPECT_EQ(table.item(2, 0)->text(), "в");

    // The last activated row goes away; the keypad Enter afterwards still works on the current cell.
    emit table.itemActivated(table.item(2, 0));
    // The activated row is removed right away, so the Enter handling that follows cannot rely on
    // that row.
    table.removeRow(2);
    table.setCurrentCell(0, 0);
    int changed = 0;
    QObject::connect(&table, &QTableWidget::itemChanged, [&] { ++changed; });
    QTest::keyClick(&table, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(changed, 1);
}

TEST(TableWidget, ColumnsWidthOfNoTableIsZero)
{
    EXPECT_EQ(T_TableWidget::get_columns_width(nullptr), 0);
    T_TableWidget table(nullptr, 0, 2, {"a", "b"});
    table.horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    table.setColumnWidth(0, 40);
    table.setColumnWidth(1, 60);
    // The width is the sum of the columns: 40 + 60 = 100.
    EXPECT_EQ(T_TableWidget::get_columns_width(&table), 100);
}

} // namespace
