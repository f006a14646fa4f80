/*
 * Sets up a table widget that selects one whole row at a time, stretches its columns and hides row
 * numbers, then wires its signals. Activating an item records its position, a double click asks
 * the view to edit the current index, and a change of the header's sort indicator sorts the items
 * by that column. After the view has handled a key, a keypad Enter on a valid current item sends
 * itemChanged again for that item, so code that listens for edits also hears a confirmation that
 * changed nothing.
 */
#include "common/t_tablewidget.h"

#include <QDebug>
#include <QHeaderView>
#include <QKeyEvent>

namespace Korvel::GUI {

QWidget* T_TableWidget::T_NoEditDelegate::createEditor(QWidget*, const QStyleOptionViewItem&,
                                                       const QModelIndex&) const
{
    // With no editor to open, the view cannot edit cells of the columns this delegate is set on,
    // whatever flags their items carry.
    return nullptr;
}

T_TableWidget::T_TableWidget(QWidget* parent, int rows, int columns, const QStringList& headers)
    : QTableWidget(rows, columns, parent)
{
    setHorizontalHeaderLabels(headers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    verticalHeader()->hide();
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setAutoScroll(true);
    setAutoFillBackground(true);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);

    connect(this, &QTableWidget::itemActivated, this, &T_TableWidget::set_current_item);
    connect(this, &QTableWidget::itemDoubleClicked, this, &T_TableWidget::item_double_click);
    connect(horizontalHeader(), &QHeaderView::sortIndicatorChanged, this, &T_TableWidget::sort_column);
}

void T_TableWidget::set_current_item(QTableWidgetItem* activated)
{
    // A persistent index follows its item when sortItems reorders the rows, so the stored row and
    // column stay those of the item that was activated.
    last_activated = QPersistentModelIndex(indexFromItem(activated));
}

void T_TableWidget::item_double_click(QTableWidgetItem*)
{
    qDebug() << "in item double click";
    // Edits the current index, not the item passed in; an item whose flags lack ItemIsEditable
    // opens no editor.
    edit(currentIndex());
}

void T_TableWidget::sort_column(int column, Qt::SortOrder order)
{
    sortItems(column, order);
}

void T_TableWidget::set_current_row(unsigned short row)
{
    qDebug() << "Пытаюсь установить строку таблицы ip как " << row;
    if (QTableWidgetItem* cell = item(row, 0))
        setCurrentItem(cell);
}

void T_TableWidget::set_item_editable(int row, int column)
{
    // The OR keeps the item's other flags; a position that holds no item is left unchanged.
    if (QTableWidgetItem* cell = item(row, column))
        cell->setFlags(cell->flags() | Qt::ItemIsEditable);
}

int T_TableWidget::get_columns_width(QTableWidget* table)
{
    if (!table)
        return 0;
    int width = 0;
    for (int column = 0; column < table->columnCount(); ++column)
        width += table->columnWidth(column);
    // The vertical header's offset is added only when the table has rows, e.g. three columns 100
    // wide give 300 plus that offset.
    if (table->rowCount() > 0)
        width += table->verticalHeader()->offset();
    return width;
}

void T_TableWidget::keyPressEvent(QKeyEvent* event)
{
    // The base class runs first, so the current item checked below is the one left after the key
    // moved the current cell or closed an editor.
    QTableWidget::keyPressEvent(event);
    // Only the keypad Enter confirms the cell; Return keeps the view's own meaning.
    QTableWidgetItem* current = currentItem();
    if (!currentIndex().isValid() || !current || event->key() != Qt::Key_Enter)
        return;
    qDebug() << "in key press event ENTER";
    if (last_activated.isValid())
        qDebug() << "current item is " << last_activated.row() << last_activated.column();
    else
        qDebug() << "current item is none";
    emit itemChanged(current);
}

} // namespace Korvel::GUI
