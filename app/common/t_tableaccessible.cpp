/*
 * Gives Qt's accessibility layer a table interface for QTableView through a factory installed once
 * per process. T_TableAccessible exposes a grid of (rows+1)×(columns+1) children, where row or
 * column -1 stands for the header positions and (-1,-1) for the corner. Each position's
 * T_TableCellAccessible is made on first request, registered with QAccessible and cached by id in
 * positions; every cell reads the model afresh on each question, so model changes move nothing.
 * Requests outside the table get one shared "gone" object that reports itself invalid. Selection
 * requests all pass through select_line, which follows the view's selection mode and behaviour.
 */
#include "common/t_tableaccessible.h"

#include <QHeaderView>
#include <QTableView>
#include <QWindow>

#include <algorithm>

namespace Korvel::GUI {

namespace {

// Qt calls this for each object it wraps. qobject_cast also accepts subclasses of QTableView; for
// any other object it returns nullptr, so Qt's other factories answer.
QAccessibleInterface* make_table_accessible(const QString&, QObject* object)
{
    if (auto* view = qobject_cast<QTableView*>(object))
        return new T_TableAccessible(view);
    return nullptr;
}

// Prefers the model's accessible text for the header and falls back to its display text. A section
// outside the count under the root gives an empty string; for example, section 5 of a 5-column
// model is out of range.
QString accessible_header_text(const QTableView* view, Qt::Orientation orientation, int section)
{
    const QAbstractItemModel* model = view->model();
    const int count = orientation == Qt::Horizontal ? model->columnCount(view->rootIndex())
                                                    : model->rowCount(view->rootIndex());
    if (section < 0 || section >= count)
        return {};
    const QString named = model->headerData(section, orientation, Qt::AccessibleTextRole).toString();
    return named.isEmpty() ? model->headerData(section, orientation, Qt::DisplayRole).toString() : named;
}

QHeaderView* header_of(const QTableView* view, Qt::Orientation orientation)
{
    return orientation == Qt::Horizontal ? view->horizontalHeader() : view->verticalHeader();
}

// The selection flags a click gives in this view: the whole row or column where the view selects those.
QItemSelectionModel::SelectionFlags behaviour_flags(const QTableView* view)
{
    switch (view->selectionBehavior()) {
    case QAbstractItemView::SelectRows:
        return QItemSelectionModel::Rows;
    case QAbstractItemView::SelectColumns:
        return QItemSelectionModel::Columns;
    // SelectItems, and any other behaviour, adds no row or column flag, so only the one index is
    // selected.
    default:
        return QItemSelectionModel::NoUpdate;
    }
}

} // namespace

// The function-local static runs installFactory exactly once, however many views call this.
void install_table_accessibility()
{
    static const bool installed = [] {
        QAccessible::installFactory(&make_table_accessible);
        return true;
    }();
    Q_UNUSED(installed)
}

// ================= the table =================

T_TableAccessible::T_TableAccessible(QTableView* view)
    : QAccessibleWidget(view, QAccessible::Table)
{
}

// The table owns every id it registered, so each cached position and the gone object are deleted
// with it.
T_TableAccessible::~T_TableAccessible()
{
    for (const auto& [place, id] : positions)
        QAccessible::deleteAccessibleInterface(id);
    if (gone_id)
        QAccessible::deleteAccessibleInterface(gone_id);
}

// widget() is the view given to the constructor, so the static cast holds.
QTableView* T_TableAccessible::view() const
{
    return static_cast<QTableView*>(widget());
}

void* T_TableAccessible::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::TableInterface)
        return static_cast<QAccessibleTableInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

// Counts are taken under the view's root index, the same parent every other member checks; with no
// model the count is 0.
int T_TableAccessible::rowCount() const
{
    const QAbstractItemModel* model = view()->model();
    return model ? model->rowCount(view()->rootIndex()) : 0;
}

int T_TableAccessible::columnCount() const
{
    const QAbstractItemModel* model = view()->model();
    return model ? model->columnCount(view()->rootIndex()) : 0;
}

// -1 is allowed on either axis for the header and corner positions. For example, with 3 rows, rows
// -1 to 2 are held and row 3 is not; with no model nothing is held.
bool T_TableAccessible::holds(int row, int column) const
{
    return view()->model() && row >= -1 && row < rowCount() && column >= -1 && column < columnCount();
}

// Reuses the object registered for this place while Qt still knows its id. The kind follows from
// the negatives: (-1,-1) is the corner, (-1,c) a column header, and (r,-1) a row header.
QAccessibleInterface* T_TableAccessible::position(int row, int column) const
{
    const std::pair<int, int> place(row, column);
    const auto known = positions.find(place);
    if (known != positions.end()) {
        if (QAccessibleInterface* found = QAccessible::accessibleInterface(known->second))
            return found;
        // emplace never overwrites an existing key, so an id Qt has already deleted must be erased
        // first, or the fresh object's id would be lost.
        positions.erase(known);
    }
    T_TableCellAccessible::E_Kind kind = T_TableCellAccessible::C_Cell;
    if (row < 0 && column < 0)
        kind = T_TableCellAccessible::C_Corner;
    else if (row < 0)
        kind = T_TableCellAccessible::C_ColumnHeader;
    else if (column < 0)
        kind = T_TableCellAccessible::C_RowHeader;
    auto* made = new T_TableCellAccessible(view(), kind, row, column);
    positions.emplace(place, QAccessible::registerAccessibleInterface(made));
    return made;
}

// One shared object answers for every position asked for outside the table; it is made again if Qt
// has deleted its id.
QAccessibleInterface* T_TableAccessible::gone() const
{
    if (QAccessibleInterface* found = gone_id ? QAccessible::accessibleInterface(gone_id) : nullptr)
        return found;
    auto* made = new T_TableCellAccessible(view(), T_TableCellAccessible::C_Gone, -1, -1);
    gone_id = QAccessible::registerAccessibleInterface(made);
    return made;
}

// One child per grid place, including the header row and column. A 3×4 model gives 4×5 = 20
// children; with no model there are none.
int T_TableAccessible::childCount() const
{
    return view()->model() ? (rowCount() + 1) * (columnCount() + 1) : 0;
}

// Indexes run row by row over the widened grid. With 4 columns the width is 5, so index 7 gives
// 7/5-1 = 0 and 7%5-1 = 1, which is row 0, column 1; index 0 is the corner.
QAccessibleInterface* T_TableAccessible::child(int index) const
{
    if (index < 0 || index >= childCount())
        return nullptr;
    const int width = columnCount() + 1;
    return position(index / width - 1, index % width - 1);
}

// This inverts child: row 0, column 1 with width 5 gives 1*5 + 1 + 1 = 7. Foreign cells, the gone
// object and places no longer in range give -1.
int T_TableAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    const auto* cell = dynamic_cast<const T_TableCellAccessible*>(child);
    if (!cell || cell->owner() != view() || cell->kind() == T_TableCellAccessible::C_Gone
        || !holds(cell->row(), cell->column()))
        return -1;
    return (cell->row() + 1) * (columnCount() + 1) + cell->column() + 1;
}

// Only the horizontal header is hit-tested, so a point over the vertical header or the corner
// finds nothing. A point in the body yields a cell only when its index sits directly under the
// root.
QAccessibleInterface* T_TableAccessible::childAt(int x, int y) const
{
    const QPoint global(x, y);
    QHeaderView* header = view()->horizontalHeader();
    // The header's rect is in its own coordinates, while logicalIndexAt works in its viewport's
    // coordinates; each needs its own mapping of the global point.
    if (header && header->isVisible() && header->rect().contains(header->mapFromGlobal(global))) {
        const int section = header->logicalIndexAt(header->viewport()->mapFromGlobal(global));
        return section >= 0 ? position(-1, section) : nullptr;
    }
    const QModelIndex index = view()->indexAt(view()->viewport()->mapFromGlobal(global));
    if (!index.isValid() || index.parent() != view()->rootIndex())
        return nullptr;
    return position(index.row(), index.column());
}

// A focused cell is reported only while the view itself has keyboard focus and its current index
// lies directly under the root.
QAccessibleInterface* T_TableAccessible::focusChild() const
{
    const QModelIndex current = view()->currentIndex();
    if (!view()->hasFocus() || !current.isValid() || current.parent() != view()->rootIndex())
        return nullptr;
    return position(current.row(), current.column());
}

QAccessibleInterface* T_TableAccessible::caption() const
{
    return nullptr;
}

QAccessibleInterface* T_TableAccessible::summary() const
{
    return nullptr;
}

// Negative or out-of-range coordinates get the gone object rather than nullptr, so headers are
// never reachable through cellAt.
QAccessibleInterface* T_TableAccessible::cellAt(int row, int column) const
{
    if (row < 0 || column < 0 || !holds(row, column))
        return gone();
    return position(row, column);
}

// Counts by building the whole list, which creates or reuses one object per selected index.
int T_TableAccessible::selectedCellCount() const
{
    return selectedCells().size();
}

// Indexes not directly under the root are skipped; with no selection model the list is empty.
QList<QAccessibleInterface*> T_TableAccessible::selectedCells() const
{
    QList<QAccessibleInterface*> cells;
    if (!view()->selectionModel())
        return cells;
    for (const QModelIndex& index : view()->selectionModel()->selectedIndexes())
        if (index.parent() == view()->rootIndex())
            cells.append(position(index.row(), index.column()));
    return cells;
}

QString T_TableAccessible::columnDescription(int column) const
{
    return view()->model() ? accessible_header_text(view(), Qt::Horizontal, column) : QString();
}

QString T_TableAccessible::rowDescription(int row) const
{
    return view()->model() ? accessible_header_text(view(), Qt::Vertical, row) : QString();
}

int T_TableAccessible::selectedColumnCount() const
{
    return selectedColumns().size();
}

int T_TableAccessible::selectedRowCount() const
{
    return selectedRows().size();
}

// QItemSelectionModel::selectedColumns lists only columns whose every row is selected, so a partly
// selected column does not appear here; selectedRows below works the same way.
QList<int> T_TableAccessible::selectedColumns() const
{
    QList<int> columns;
    if (view()->selectionModel())
        for (const QModelIndex& index : view()->selectionModel()->selectedColumns())
            if (index.parent() == view()->rootIndex())
                columns.append(index.column());
    return columns;
}

QList<int> T_TableAccessible::selectedRows() const
{
    QList<int> rows;
    if (view()->selectionModel())
        for (const QModelIndex& index : view()->selectionModel()->selectedRows())
            if (index.parent() == view()->rootIndex())
                rows.append(index.row());
    return rows;
}

// An out-of-range column gives false without asking the selection model.
bool T_TableAccessible::isColumnSelected(int column) const
{
    return column >= 0 && column < columnCount() && view()->selectionModel()
           && view()->selectionModel()->isColumnSelected(column, view()->rootIndex());
}

bool T_TableAccessible::isRowSelected(int row) const
{
    return row >= 0 && row < rowCount() && view()->selectionModel()
           && view()->selectionModel()->isRowSelected(row, view()->rootIndex());
}

// This is shared by cell, row and column selection, and it refuses when there is no selection
// model, when the place is outside the body or when the mode is NoSelection. In SingleSelection
// mode the index becomes current and replaces the previous selection; other modes add to it. flags
// widen the index to its whole row or column.
bool T_TableAccessible::select_line(int row, int column, QItemSelectionModel::SelectionFlags flags)
{
    QItemSelectionModel* selection = view()->selectionModel();
    if (!selection || row < 0 || column < 0 || !holds(row, column)
        || view()->selectionMode() == QAbstractItemView::NoSelection)
        return false;
    const QModelIndex index = view()->model()->index(row, column, view()->rootIndex());
    if (view()->selectionMode() == QAbstractItemView::SingleSelection)
        selection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | flags);
    else
        selection->select(index, QItemSelectionModel::Select | flags);
    return true;
}

// A cell selection follows the view's behaviour. In a SelectRows view, selecting (2,3) selects all
// of row 2.
bool T_TableAccessible::select_cell(int row, int column)
{
    return select_line(row, column, behaviour_flags(view()));
}

// Refused when the view selects whole columns, or when it selects single items in single mode with
// more than one column, since the whole row would be more than one item. A row with no columns
// fails in select_line, because (row,0) is not held.
bool T_TableAccessible::selectRow(int row)
{
    if (view()->selectionBehavior() == QAbstractItemView::SelectColumns
        || (view()->selectionBehavior() == QAbstractItemView::SelectItems && columnCount() > 1
            && view()->selectionMode() == QAbstractItemView::SingleSelection))
        return false;
    return select_line(row, 0, QItemSelectionModel::Rows);
}

// This mirrors selectRow, with rows and columns swapped and row 0 used to name the column.
bool T_TableAccessible::selectColumn(int column)
{
    if (view()->selectionBehavior() == QAbstractItemView::SelectRows
        || (view()->selectionBehavior() == QAbstractItemView::SelectItems && rowCount() > 1
            && view()->selectionMode() == QAbstractItemView::SingleSelection))
        return false;
    return select_line(0, column, QItemSelectionModel::Columns);
}

// The row is named through its column-0 index, so at least one column is needed. The selection
// mode is not consulted.
bool T_TableAccessible::unselectRow(int row)
{
    if (!view()->selectionModel() || row < 0 || row >= rowCount() || columnCount() == 0)
        return false;
    view()->selectionModel()->select(view()->model()->index(row, 0, view()->rootIndex()),
                                     QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
    return true;
}

bool T_TableAccessible::unselectColumn(int column)
{
    if (!view()->selectionModel() || column < 0 || column >= columnCount() || rowCount() == 0)
        return false;
    view()->selectionModel()->select(view()->model()->index(0, column, view()->rootIndex()),
                                     QItemSelectionModel::Deselect | QItemSelectionModel::Columns);
    return true;
}

// The children stand for positions and read the model afresh on every question: nothing to move.
void T_TableAccessible::modelChange(QAccessibleTableModelChangeEvent*) {}

// ================= one position =================

T_TableCellAccessible::T_TableCellAccessible(QTableView* view, E_Kind kind, int row, int column)
    : table_view(view), cell_kind(kind), cell_row(row), cell_column(column)
{
}

// The table object is looked up in Qt's registry on each call instead of being held. It is null
// when table_view is empty or when the view's interface is not a T_TableAccessible.
T_TableAccessible* T_TableCellAccessible::table_accessible() const
{
    if (!table_view)
        return nullptr;
    return dynamic_cast<T_TableAccessible*>(QAccessible::queryAccessibleInterface(table_view.data()));
}

// Only body cells map to a model index; headers, the corner, the gone object and places out of
// range give an invalid index.
QModelIndex T_TableCellAccessible::model_index() const
{
    if (cell_kind != C_Cell || !isValid())
        return {};
    return table_view->model()->index(cell_row, cell_column, table_view->rootIndex());
}

// Validity is checked again on every call against the current counts. For example, an object for
// row 9 turns invalid once the model has 9 rows or fewer, and valid again if rows come back.
bool T_TableCellAccessible::isValid() const
{
    if (cell_kind == C_Gone || !table_view)
        return false;
    const T_TableAccessible* table = table_accessible();
    return table && table->holds(cell_row, cell_column);
}

// A cell has no QObject of its own: it stands for a position, not a widget.
QObject* T_TableCellAccessible::object() const
{
    return nullptr;
}

QWindow* T_TableCellAccessible::window() const
{
    return table_view ? table_view->window()->windowHandle() : nullptr;
}

QAccessibleInterface* T_TableCellAccessible::parent() const
{
    return table_view ? QAccessible::queryAccessibleInterface(table_view.data()) : nullptr;
}

QAccessibleInterface* T_TableCellAccessible::child(int) const
{
    return nullptr;
}

int T_TableCellAccessible::childCount() const
{
    return 0;
}

int T_TableCellAccessible::indexOfChild(const QAccessibleInterface*) const
{
    return -1;
}

QAccessibleInterface* T_TableCellAccessible::childAt(int, int) const
{
    return nullptr;
}

// Headers answer only Name, from the header text. Body cells give Name from the accessible text,
// falling back to the display text, and Description from the accessible description role. The
// corner and every other text type give an empty string.
QString T_TableCellAccessible::text(QAccessible::Text t) const
{
    if (!isValid())
        return {};
    switch (cell_kind) {
    case C_ColumnHeader:
        return t == QAccessible::Name ? accessible_header_text(table_view, Qt::Horizontal, cell_column) : QString();
    case C_RowHeader:
        return t == QAccessible::Name ? accessible_header_text(table_view, Qt::Vertical, cell_row) : QString();
    case C_Cell:
        break;
    default:
        return {};
    }
    const QModelIndex index = model_index();
    if (t == QAccessible::Description)
        return index.data(Qt::AccessibleDescriptionRole).toString();
    if (t != QAccessible::Name)
        return {};
    const QString named = index.data(Qt::AccessibleTextRole).toString();
    return named.isEmpty() ? index.data(Qt::DisplayRole).toString() : named;
}

// Only editable body cells change, and setData uses its default edit role; headers, the corner and
// the gone object ignore the text.
void T_TableCellAccessible::setText(QAccessible::Text, const QString& text)
{
    const QModelIndex index = model_index();
    if (index.isValid() && (index.flags() & Qt::ItemIsEditable))
        table_view->model()->setData(index, text);
}

// For a body cell, visualRect is in viewport coordinates and is moved to screen coordinates; a
// null rect, meaning nothing is shown, stays null. Header rects are built from the section's
// position in the header viewport; the corner and a hidden header give an empty rect.
QRect T_TableCellAccessible::rect() const
{
    if (!isValid())
        return {};
    if (cell_kind == C_Cell) {
        QRect shown = table_view->visualRect(model_index());
        if (!shown.isNull())
            shown.translate(table_view->viewport()->mapToGlobal(QPoint(0, 0)));
        return shown;
    }
    const Qt::Orientation orientation = cell_kind == C_ColumnHeader ? Qt::Horizontal : Qt::Vertical;
    const QHeaderView* header = header_of(table_view, orientation);
    if (cell_kind == C_Corner || !header || header->isHidden())
        return {};
    const int section = orientation == Qt::Horizontal ? cell_column : cell_row;
    const int start = header->sectionViewportPosition(section);
    const QPoint corner = header->viewport()->mapToGlobal(
        orientation == Qt::Horizontal ? QPoint(start, 0) : QPoint(0, start));
    return orientation == Qt::Horizontal ? QRect(corner, QSize(header->sectionSize(section), header->height()))
                                         : QRect(corner, QSize(header->width(), header->sectionSize(section)));
}

// The corner reports itself as a Pane; the gone object falls through to Cell.
QAccessible::Role T_TableCellAccessible::role() const
{
    switch (cell_kind) {
    case C_ColumnHeader:
        return QAccessible::ColumnHeader;
    case C_RowHeader:
        return QAccessible::RowHeader;
    case C_Corner:
        return QAccessible::Pane;
    default:
        return QAccessible::Cell;
    }
}

// An invalid object is marked invalid, invisible and disabled together. Headers and the corner set
// only invisible. A body cell is offscreen when it is hidden or its rect misses the viewport, and
// it always counts as focusable.
QAccessible::State T_TableCellAccessible::state() const
{
    QAccessible::State state;
    if (!isValid()) {
        state.invalid = true;
        state.invisible = true;
        state.disabled = true;
        return state;
    }
    if (cell_kind != C_Cell) {
        const Qt::Orientation orientation = cell_kind == C_RowHeader ? Qt::Vertical : Qt::Horizontal;
        const QHeaderView* header = header_of(table_view, orientation);
        const int section = orientation == Qt::Horizontal ? cell_column : cell_row;
        state.invisible = cell_kind == C_Corner || !header || header->isHidden() || header->isSectionHidden(section);
        return state;
    }
    const QModelIndex index = model_index();
    const Qt::ItemFlags flags = index.flags();
    const QRect shown = table_view->visualRect(index);
    state.invisible = table_view->isRowHidden(cell_row) || table_view->isColumnHidden(cell_column);
    state.offscreen = state.invisible || !table_view->viewport()->rect().intersects(shown);
    state.focusable = true;
    state.focused = table_view->hasFocus() && table_view->currentIndex() == index;
    state.selectable = (flags & Qt::ItemIsSelectable) != 0;
    state.selected = isSelected();
    state.editable = (flags & Qt::ItemIsEditable) != 0;
    state.disabled = !(flags & Qt::ItemIsEnabled) || !table_view->isEnabled();
    if (flags & Qt::ItemIsUserCheckable) {
        state.checkable = true;
        state.checked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    }
    return state;
}

// The gone object also offers the cell interface, so a caller of cellAt can still read its -1
// indices and zero extents. The toggle action exists only on body cells, and no other interface is
// offered, not even through a base class.
void* T_TableCellAccessible::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::TableCellInterface && (cell_kind == C_Cell || cell_kind == C_Gone))
        return static_cast<QAccessibleTableCellInterface*>(this);
    if (type == QAccessible::ActionInterface && cell_kind == C_Cell)
        return static_cast<QAccessibleActionInterface*>(this);
    return nullptr;
}

// Asks about this one index only, not its row or column.
bool T_TableCellAccessible::isSelected() const
{
    const QModelIndex index = model_index();
    return index.isValid() && table_view->selectionModel() && table_view->selectionModel()->isSelected(index);
}

// Only body cells have headers: one object at (-1, column), unless the horizontal header is
// hidden; rowHeaderCells below does the same for the row.
QList<QAccessibleInterface*> T_TableCellAccessible::columnHeaderCells() const
{
    const T_TableAccessible* table = table_accessible();
    if (cell_kind != C_Cell || !isValid() || !table || table_view->horizontalHeader()->isHidden())
        return {};
    return {table->position(-1, cell_column)};
}

QList<QAccessibleInterface*> T_TableCellAccessible::rowHeaderCells() const
{
    const T_TableAccessible* table = table_accessible();
    if (cell_kind != C_Cell || !isValid() || !table || table_view->verticalHeader()->isHidden())
        return {};
    return {table->position(cell_row, -1)};
}

int T_TableCellAccessible::columnIndex() const
{
    return isValid() ? cell_column : -1;
}

int T_TableCellAccessible::rowIndex() const
{
    return isValid() ? cell_row : -1;
}

// A cell with no span still covers itself, so the extent is at least 1; an invalid cell gives 0.
int T_TableCellAccessible::columnExtent() const
{
    return isValid() ? std::max(1, table_view->columnSpan(cell_row, cell_column)) : 0;
}

int T_TableCellAccessible::rowExtent() const
{
    return isValid() ? std::max(1, table_view->rowSpan(cell_row, cell_column)) : 0;
}

QAccessibleInterface* T_TableCellAccessible::table() const
{
    return parent();
}

// The single toggle action is offered only while the cell is valid.
QStringList T_TableCellAccessible::actionNames() const
{
    return isValid() ? QStringList{toggleAction()} : QStringList{};
}

// A selected cell is deselected alone, as this index only. An unselected cell goes through
// select_cell, which follows the view's behaviour and mode, so in a SelectRows view it selects the
// whole row.
void T_TableCellAccessible::doAction(const QString& action_name)
{
    T_TableAccessible* table = table_accessible();
    if (action_name != toggleAction() || !isValid() || !table)
        return;
    if (isSelected())
        table_view->selectionModel()->select(model_index(), QItemSelectionModel::Deselect);
    else
        table->select_cell(cell_row, cell_column);
}

QStringList T_TableCellAccessible::keyBindingsForAction(const QString&) const
{
    return {};
}

} // namespace Korvel::GUI
