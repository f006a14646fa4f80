#pragma once

#include <QPersistentModelIndex>
#include <QStringList>
#include <QStyledItemDelegate>
#include <QTableWidget>

namespace Korvel::GUI {

// The table of the connection lists: whole-row single selection, stretched columns, no row numbers,
// sorting by the header, editing on double click, and the keypad Enter confirming the current cell.
class T_TableWidget : public QTableWidget {
    Q_OBJECT

public:
    // Makes the columns it is set on read-only: it gives no editor.
    class T_NoEditDelegate : public QStyledItemDelegate {
    public:
        using QStyledItemDelegate::QStyledItemDelegate;
        QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;
    };

    T_TableWidget(QWidget* parent, int rows, int columns, const QStringList& headers);

    // Makes the item in column 0 of the row current; a row without one changes nothing.
    void set_current_row(unsigned short row);
    void set_item_editable(int row, int column);

    // The width of all columns, plus the row header's offset when the table has rows; 0 without a table.
    static int get_columns_width(QTableWidget* table);

public slots:
    void set_current_item(QTableWidgetItem* item);
    void item_double_click(QTableWidgetItem* item);
    void sort_column(int column, Qt::SortOrder order);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Held as an index, not an item pointer: rows may be removed after the activation.
    QPersistentModelIndex last_activated;
};

} // namespace Korvel::GUI
