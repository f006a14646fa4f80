#pragma once

#include <QAccessible>
#include <QAccessibleWidget>
#include <QItemSelectionModel>
#include <QPointer>
#include <QTableView>

#include <map>
#include <utility>

namespace Korvel::GUI {

// Puts T_TableAccessible in place of Qt's own interface for every table view of the program; once.
void install_table_accessibility();

// What an assistive client sees of a table view. Qt's own interface answers a row, column or header outside
// the table with no cell at all, and its AT-SPI bridge reads a row header or a cell's extent through that
// answer unchecked and kills the program. Here every position gets an interface: one outside the table is a
// cell that reports itself gone (not valid, no text, no headers, not selected).
// Children are numbered as the views number them in their focus and selection events: row 0 holds the corner
// and the column headers, every later row its row header and then its cells. A child stands for a position,
// not for a model item, so a table refilled or shrunk under a client's query leaves no dangling item behind.
class T_TableAccessible : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    explicit T_TableAccessible(QTableView* view);
    ~T_TableAccessible() override;
    T_TableAccessible(const T_TableAccessible&) = delete;
    T_TableAccessible& operator=(const T_TableAccessible&) = delete;

    void* interface_cast(QAccessible::InterfaceType type) override;
    QAccessibleInterface* childAt(int x, int y) const override;
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* focusChild() const override;

    QAccessibleInterface* caption() const override;
    QAccessibleInterface* summary() const override;
    QAccessibleInterface* cellAt(int row, int column) const override;
    int selectedCellCount() const override;
    QList<QAccessibleInterface*> selectedCells() const override;
    QString columnDescription(int column) const override;
    QString rowDescription(int row) const override;
    int selectedColumnCount() const override;
    int selectedRowCount() const override;
    int columnCount() const override;
    int rowCount() const override;
    QList<int> selectedColumns() const override;
    QList<int> selectedRows() const override;
    bool isColumnSelected(int column) const override;
    bool isRowSelected(int row) const override;
    bool selectRow(int row) override;
    bool selectColumn(int column) override;
    bool unselectRow(int row) override;
    bool unselectColumn(int column) override;
    void modelChange(QAccessibleTableModelChangeEvent* event) override;

    QTableView* view() const;
    // The interface of a position: row -1 is the header row, column -1 the row headers' column.
    QAccessibleInterface* position(int row, int column) const;
    // Whether the position lies in the table as it is now (the header row and column included).
    bool holds(int row, int column) const;
    // Selects the cell as a click does: the current cell moves there, with its row where rows are selected.
    bool select_cell(int row, int column);

private:
    QAccessibleInterface* gone() const;
    bool select_line(int row, int column, QItemSelectionModel::SelectionFlags flags);

    mutable std::map<std::pair<int, int>, QAccessible::Id> positions;
    mutable QAccessible::Id gone_id = 0;
};

// One position of a table view: a cell, a header, the corner, or a cell outside the table.
class T_TableCellAccessible : public QAccessibleInterface,
                              public QAccessibleTableCellInterface,
                              public QAccessibleActionInterface {
public:
    enum E_Kind { C_Cell, C_ColumnHeader, C_RowHeader, C_Corner, C_Gone };

    T_TableCellAccessible(QTableView* view, E_Kind kind, int row, int column);

    bool isValid() const override;
    QObject* object() const override;
    QWindow* window() const override;
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int index) const override;
    int childCount() const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text t, const QString& text) override;
    QRect rect() const override;
    QAccessible::Role role() const override;
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    bool isSelected() const override;
    QList<QAccessibleInterface*> columnHeaderCells() const override;
    QList<QAccessibleInterface*> rowHeaderCells() const override;
    int columnIndex() const override;
    int rowIndex() const override;
    int columnExtent() const override;
    int rowExtent() const override;
    QAccessibleInterface* table() const override;

    QStringList actionNames() const override;
    void doAction(const QString& action_name) override;
    QStringList keyBindingsForAction(const QString& action_name) const override;

    E_Kind kind() const { return cell_kind; }
    const QTableView* owner() const { return table_view.data(); }
    int row() const { return cell_row; }
    int column() const { return cell_column; }

private:
    T_TableAccessible* table_accessible() const;
    QModelIndex model_index() const;

    QPointer<QTableView> table_view;
    E_Kind cell_kind;
    int cell_row;
    int cell_column;
};

} // namespace Korvel::GUI
