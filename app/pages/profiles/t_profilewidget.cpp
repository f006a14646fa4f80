/*
 * Shows one stored load profile of the current unit as a table above a sideways-scrolled graph,
 * and keeps the two in step. The tree holds either three fixed GOST items or the DLMS profiles.
 * Choosing an item sets current_log_name, and together with current_unit that name picks the
 * profile shown_profile reads from the keeper's container for the DLMS store type. redraw fills
 * the information group, then the table, then the graph, each reading that same profile. A row
 * picked in the table sends its stored time to the graph's marker, and a time picked on the graph
 * selects the row whose stamp is nearest.
 */
#include "pages/profiles/t_profilewidget.h"

#include "common/gui_constants.h"
#include "common/t_commonfcns.h"
#include "common/t_roundwidget.h"
#include "pages/profiles/t_graphwidget.h"

#include <QDebug>
#include <QHeaderView>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTableView>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <limits>

namespace Korvel::GUI {

namespace {

// Titles of the GOST items in the order of E_GOST_Profiles; current_item_changed turns an item's
// top-level index back into that enum, so this order must match it.
const std::array<QString, 3> gost_profiles_txt = {QStringLiteral("Активная мощность"),
                                                  QStringLiteral("Реактивная мощность (+)"),
                                                  QStringLiteral("Реактивная мощность (-)")};
// Tree item types for the GOST items, paired by index with the titles above.
const std::array<int, 3> gost_items_types = {1003, 1004, 1005};
const QString dlms_root_txt = QStringLiteral("Профили нагрузки");
constexpr int dlms_root_type = 1002;
constexpr int splitter_handle = 10;
constexpr int graph_min_height = 200;
// initial_range_seconds caps the first view at this many periods, and at one period for each
// pixels_per_period pixels of the canvas.
constexpr int max_initial_periods = 200;
constexpr int pixels_per_period = 5;
// A row header keeps its time stamp here, so picking a time on the graph needs no text parsing.
constexpr int stamp_role = Qt::UserRole;

// Every table cell is made here so that all cells are centred; the model owns the item once it is
// appended.
QStandardItem* centred_cell(const QString& text)
{
    auto* cell = new QStandardItem(text);
    cell->setTextAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    return cell;
}

} // namespace

// The base gets its texts and store types from page_kind before build_views lays out the table and
// the graph; model is parented to the page, so Qt deletes it with the page.
T_ProfileWidget::T_ProfileWidget(QWidget* parent, Korvel::System::TLog* log, T_ProfileKeeper* keeper)
    : T_ArchiveWidget(parent, log, keeper, page_kind())
    , model(new QStandardItemModel(this))
{
    build_views();
}

T_ProfileWidget::~T_ProfileWidget() = default;

T_ArchiveWidget::S_PageKind T_ProfileWidget::page_kind()
{
    T_ArchiveWidget::S_PageKind kind;
    kind.title = QStringLiteral("Профили");
    kind.no_profiles = QStringLiteral("Нет доступных профилей");
    kind.cancel_line = QStringLiteral("Скрипт был отменен у виджета Профилей");
    kind.unknown_protocol = QStringLiteral("Профили. Не могу определить протокол устройства.");
    kind.tree_name = QStringLiteral("profile_tree");
    kind.settings_name = QStringLiteral("profile_settings_group");
    kind.info_name = QStringLiteral("profile_info_group");
    kind.update_info_caption = QStringLiteral("Состав");
    kind.update_info_tip = QStringLiteral("Обновить состав профиля");
    kind.settings_tip = QStringLiteral("Настроить профили");
    kind.part_one = QStringLiteral("профиль");
    kind.part_many = QStringLiteral("профили");
    // The DLMS store type also names the container shown_profile reads, whatever the protocol.
    kind.dlms_type = C_ProfType_Profiles_P0;
    kind.gost_type = C_ProfType_Profiles_P1;
    kind.dlms_info = T_ProfileKeeper::C_PST_Info_Profiles_P0;
    kind.gost_info = T_ProfileKeeper::C_PST_Info_Profiles_P1;
    return kind;
}

// The table sits above the graph in a vertical splitter whose panes cannot collapse. The graph
// lives in a resizable scroll area whose vertical bar is always off, so it scrolls only sideways.
// place_table hands the splitter and the view to the base.
void T_ProfileWidget::build_views()
{
    auto* view = new QTableView;
    view->setModel(model);
    view->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);

    graph = new T_GraphWidget(this);
    auto* scroll_widget = new QWidget;
    scroll_widget->setObjectName(QStringLiteral("scroll_widget"));
    auto* graph_layout = new QVBoxLayout(scroll_widget);
    graph_layout->setContentsMargins(0, 0, 0, 0);
    graph_layout->addWidget(graph);
    scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("scroll"));
    scroll->setWidgetResizable(true);
    scroll->setMinimumHeight(graph_min_height);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(scroll_widget);

    splitter = new QSplitter(Qt::Vertical);
    splitter->setObjectName(QStringLiteral("splitter"));
    splitter->setHandleWidth(splitter_handle);
    splitter->setChildrenCollapsible(false);
    splitter->addWidget(view);
    splitter->addWidget(scroll);
    place_table(splitter, view);

    // Clicks on a cell and on a row header both end in emit_row_time; a time picked on the graph
    // comes back to date_selected, and date_time_choosen moves the graph's marker.
    connect(view, &QTableView::clicked, this, &T_ProfileWidget::table_clicked);
    connect(view->verticalHeader(), &QHeaderView::sectionClicked, this,
            qOverload<int>(&T_ProfileWidget::section_clicked));
    connect(graph, &T_GraphWidget::date_selected, this, &T_ProfileWidget::date_selected);
    connect(this, &T_ProfileWidget::date_time_choosen, graph, &T_GraphWidget::set_current);
}

// ---------------- the trees ----------------

void T_ProfileWidget::rebuild_tree()
{
    // Any other protocol leaves the tree as it is.
    if (protocol == C_Prot_GOST)
        fill_gost_tree();
    else if (protocol == C_Prot_DLMS)
        fill_dlms_tree(dlms_root_txt, dlms_root_type);
}

void T_ProfileWidget::fill_gost_tree()
{
    tree->clear();
    tree_items.clear();
    for (std::size_t i = 0; i < gost_profiles_txt.size(); ++i) {
        auto* item = new QTreeWidgetItem(tree, gost_items_types[i]);
        item->setText(0, gost_profiles_txt[i]);
        tree_items.insert(item, gost_profiles_txt[i]);
    }
    // Starts on the active-power item; C_GOST_Active is 0, the first item added.
    tree->setCurrentItem(tree->topLevelItem(C_GOST_Active));
}

void T_ProfileWidget::current_item_changed(QTreeWidgetItem* current, QTreeWidgetItem* previous)
{
    // Non-GOST trees go to the base after logging whether a child or a parent item was picked.
    if (protocol != C_Prot_GOST) {
        if (current && current->parent())
            qDebug().noquote() << "виджет профилей. выбрана дочерняя ячейка ";
        else if (current && current->childCount() > 0)
            qDebug().noquote() << "виджет профилей. выбрана родительская ячейка ";
        T_ArchiveWidget::current_item_changed(current, previous);
        return;
    }
    // Nothing ties a GOST item to a stored profile: the title follows, the views wait for the next redraw.
    if (!current)
        return;
    title_label->clear();
    // An item that fill_gost_tree did not make, or a missing keeper, leaves the title empty and
    // the shown profile unchanged.
    if (!tree_items.contains(current) || !keeper)
        return;
    set_title();
    // The item's top-level position is its E_GOST_Profiles value; for example, the second item
    // gives C_GOST_ReactivePlus.
    gost_profile = static_cast<E_GOST_Profiles>(tree->indexOfTopLevelItem(current));
    current_log_name = tree_items.value(current);
}

void T_ProfileWidget::set_parent_mode(bool on)
{
    qDebug().noquote() << "виджет профилей. устанавливаю режим родителя в " << (on ? "true" : "false");
    T_ArchiveWidget::set_parent_mode(on);
    // In parent mode the graph's scroll area is hidden while the base handles its own views.
    scroll->setVisible(!on);
}

// ---------------- the views ----------------

void T_ProfileWidget::redraw()
{
    qDebug().noquote() << "Начинаю перерисовывать виджет профилей режим чтения";
    // The order is information, then table, then graph; fill_table ends by selecting row 0 and
    // emitting that row's time before the graph is redrawn.
    fill_information();
    fill_table();
    fill_graph();
}

void T_ProfileWidget::clear_views()
{
    model->clear();
    graph->clear();
}

const T_ProfileObject* T_ProfileWidget::shown_profile() const
{
    // A null keeper or a missing container gives null, just as a missing unit or profile does.
    const T_ProfileContainer* container = keeper ? keeper->cget_container(kind.dlms_type) : nullptr;
    if (!container)
        return nullptr;
    const auto unit = container->constFind(current_unit);
    if (unit == container->cend())
        return nullptr;
    const auto profile = unit->constFind(current_log_name);
    // The pointer points into the keeper's container, so it is valid only while that container is
    // unchanged.
    return profile == unit->cend() ? nullptr : &*profile;
}

void T_ProfileWidget::fill_table()
{
    model->clear();
    // The column menus keep per-unit records of DLMS profiles only.
    const Qt::ContextMenuPolicy menus = protocol == C_Prot_GOST ? Qt::NoContextMenu : Qt::CustomContextMenu;
    table->setContextMenuPolicy(menus);
    table->horizontalHeader()->setContextMenuPolicy(menus);
    // One pass with the view's updates off: a long profile is laid out once, not per cell.
    table->setUpdatesEnabled(false);
    filling_table();
    table->setUpdatesEnabled(true);
    // Columns are sized after the fill, with updates back on, and the last section is then
    // stretched.
    table->resizeColumnsToContents();
    strech_last_section();
    const QModelIndex first = model->index(0, 0);
    // An empty model (no profile, or an unknown type) leaves nothing selected and emits no time.
    if (!first.isValid())
        return;
    table->setCurrentIndex(first);
    table->selectRow(0);
    // Selecting row 0 in code sends no click, so table_clicked is called here to move the graph's
    // marker to the first row's time.
    table_clicked(table->currentIndex());
}

void T_ProfileWidget::filling_table()
{
    const T_ProfileObject* profile = shown_profile();
    if (!profile)
        return;
    // No type means the protocol could not be told apart; this is logged and the table stays
    // empty.
    const std::optional<E_ProfileType> type = page_type();
    if (!type) {
        qDebug().noquote() << kind.unknown_protocol;
        return;
    }
    qDebug().noquote() << "количество подобъектов " << profile->sub_objects.size();
    qDebug().noquote() << "количество времен операция " << profile->operating_times.size();
    qDebug().noquote() << "количество time stumps " << profile->time_stamps.size();
    // A profile with no columns or no stamps still gets one placeholder row and whatever headers
    // the keeper knows, without the operating-time column.
    if (profile->sub_objects.isEmpty() || profile->time_stamps.isEmpty()) {
        qDebug().noquote() << "данных о подобъектах нет, вставляю пустую строку и заголовки по возможности";
        filling_zero_row(current_unit, current_log_name, *type, false);
        return;
    }
    // Each non-stamp column becomes a model column; the stamps become the row headers below
    // instead.
    for (const T_ProfileSubObject& column : profile->sub_objects) {
        if (column.is_time_stamp)
            continue;
        QList<QStandardItem*> cells;
        cells.reserve(column.values.size());
        for (int row = 0; row < column.values.size(); ++row) {
            const Korvel::System::TVariant& value = column.values[row];
            // The text follows the shared data view and the column's scaler. A tip is set only
            // where the keeper gives a non-empty one for the value and its row's shape.
            cells << centred_cell(T_CommonFcns::to_str(T_BaseWidget::data_view_stat, value, column.scaler, 3,
                                                       standard_date_format));
            if (const QString tip = T_ProfileKeeper::cell_tool_tip(value, profile->row_shapes.value(row));
                !tip.isEmpty())
                cells.last()->setToolTip(tip);
        }
        model->appendColumn(cells);
    }
    // For DLMS the base's column hiding is applied again to the newly built columns.
    if (protocol == C_Prot_DLMS)
        rehide_columns();
    qDebug().noquote() << "1";
    // The header names come from the keeper for this unit, profile and type, in the current data
    // view.
    model->setHorizontalHeaderLabels(
        keeper->get_profile_info_names_lognames(current_unit, current_log_name, *type, T_BaseWidget::data_view_stat));
    for (int row = 0; row < profile->time_stamps.size(); ++row) {
        const QDateTime& stamp = profile->time_stamps[row];
        auto* header = new QStandardItem(stamp.toString(standard_date_format));
        // The stamp itself is stored under stamp_role for emit_row_time and date_selected; the
        // text is only for display.
        header->setData(stamp, stamp_role);
        header->setToolTip(profile->row_shapes.value(row));
        model->setVerticalHeaderItem(row, header);
    }
}

void T_ProfileWidget::filling_zero_row(const QString& unit, const QString& log_name, E_ProfileType type,
                                       bool with_operating_time)
{
    if (!keeper)
        return;
    // When the keeper has no names, there is a single invalid column; the TOP column is added only
    // when names exist and with_operating_time is set.
    QStringList labels = keeper->get_profile_info_names(unit, log_name, type);
    if (labels.isEmpty())
        labels << invalid_data_txt;
    else if (with_operating_time)
        labels << TOP_column_txt;
    QList<QStandardItem*> row;
    // One invalid cell per label, so the row spans every header.
    for (int i = 0; i < labels.size(); ++i)
        row << centred_cell(invalid_data_txt);
    model->appendRow(row);
    model->setHorizontalHeaderLabels(labels);
    // The row header stores no stamp, so clicking it emits an invalid QDateTime, and date_selected
    // passes over this row.
    model->setVerticalHeaderItem(0, new QStandardItem(invalid_date_txt));
}

int64_t T_ProfileWidget::initial_range_seconds(uint64_t period_sec, int rows, int canvas_width)
{
    // Example: 500 rows on an 800 px canvas give min(min(500, 200), 800 / 5 = 160) = 160 periods,
    // and with a 1800 s period that is 288000 s. A negative width counts as 0, and a negative row
    // count is clamped to 0 below.
    const int periods = std::min(std::min(rows, max_initial_periods), std::max(canvas_width, 0) / pixels_per_period);
    return static_cast<int64_t>(period_sec) * std::max(periods, 0);
}

void T_ProfileWidget::fill_graph()
{
    graph->clear();
    // For any other protocol the graph stays empty, but the scroll bars are still set back to the
    // start.
    if (protocol == C_Prot_DLMS || protocol == C_Prot_GOST)
        plot_profile(protocol == C_Prot_DLMS);
    qDebug().noquote() << "set_plot_bar start";
    N_WidgetManager::set_bar(scroll->horizontalScrollBar(), C_SliderPos_Start);
    graph->set_plot_bar(Qt::Horizontal, C_SliderPos_Start, true);
    qDebug().noquote() << "set_plot_bar finish";
}

void T_ProfileWidget::plot_profile(bool dlms)
{
    const T_ProfileObject* profile = shown_profile();
    if (!profile)
        return;
    const QVector<QDateTime>& stamps = profile->time_stamps;
    // The period is clamped to the uint32_t range before it is passed on, so a very long period
    // does not wrap.
    const auto period = static_cast<uint32_t>(std::min<uint64_t>(profile->period_sec,
                                                                 std::numeric_limits<uint32_t>::max()));
    int rows = 0;
    for (const T_ProfileSubObject& column : profile->sub_objects) {
        // A column whose value count differs from the stamp count is left out, so every point has
        // its own stamp.
        if (column.values.size() != stamps.size())
            continue;
        // DLMS leaves out the stamp and operating-time columns; GOST plots every column that
        // matches the stamps.
        if (dlms && (column.is_time_stamp || column.is_operating_time))
            continue;
        T_GraphWidget::T_Samples points;
        points.reserve(column.values.size());
        for (int row = 0; row < column.values.size(); ++row) {
            bool is_number = false;
            const double value = T_CommonFcns::tvariant_to_variant(column.values[row]).toDouble(&is_number);
            // The first non-numeric value ends the curve, so a curve keeps only the leading
            // numeric values.
            if (!is_number)
                break;
            // DLMS values are scaled for the data view; GOST values are plotted as read.
            points.append({stamps[row], dlms ? T_CommonFcns::to_val(T_BaseWidget::data_view_stat, value,
                                                                    column.scaler)
                                             : value});
        }
        QString title = column.full_name;
        if (dlms)
            title += '\n' + T_ProfileKeeper::get_edizm(T_BaseWidget::data_view_stat, column.scaler) +
                     QStringLiteral(" (") + column.logical_name + ')';
        graph->do_plot(points, title, period);
        // rows ends up as the longest plotted column and bounds the first range; it stays 0 when
        // no column was plotted.
        rows = std::max(rows, static_cast<int>(column.values.size()));
    }
    if (stamps.isEmpty())
        return;
    const int64_t seconds = initial_range_seconds(profile->period_sec, rows, graph->get_canvas_width());
    // Shows the span that ends at the last stamp; when rows is 0, both ends are that stamp.
    graph->show_range(stamps.last().addSecs(-seconds), stamps.last());
}

// ---------------- the table and the graph in step ----------------

void T_ProfileWidget::emit_row_time(int row)
{
    // A row with no header item only logs; a header with no stored stamp emits an invalid time.
    if (QStandardItem* header = model->verticalHeaderItem(row))
        emit date_time_choosen(header->data(stamp_role).toDateTime());
    else
        qDebug().noquote() << "Не могу определить текущую выбранную ячеку в таблице профелей";
}

void T_ProfileWidget::table_clicked(const QModelIndex& index)
{
    if (index.isValid() && index.row() >= 0 && index.column() >= 0)
        emit_row_time(index.row());
}

void T_ProfileWidget::section_clicked(int row)
{
    // Header sections past the model's rows have no item and are ignored.
    if (model->verticalHeaderItem(row))
        emit_row_time(row);
}

// Scans all row headers for the smallest absolute distance in seconds, and a tie keeps the earlier
// row. For example, stamps 10:00 and 10:30 with a pick at 10:20 select 10:30 (600 s against 1200
// s). Invalid stamps, such as the placeholder row's, are skipped.
void T_ProfileWidget::date_selected(QDateTime time)
{
    const QDateTime local = time.toLocalTime();
    int nearest = -1;
    qint64 best = 0;
    // The loop stops at the first row with no header item.
    for (int row = 0; QStandardItem* header = model->verticalHeaderItem(row); ++row) {
        const QDateTime stamp = header->data(stamp_role).toDateTime();
        if (!stamp.isValid())
            continue;
        const qint64 distance = std::llabs(stamp.secsTo(local));
        if (nearest < 0 || distance < best) {
            nearest = row;
            best = distance;
        }
    }
    if (nearest < 0)
        return;
    const QModelIndex index = model->index(nearest, 0);
    table->setCurrentIndex(index);
    table->selectRow(nearest);
    // This moves the selection without a click, so date_time_choosen is not emitted and the graph
    // is not told back.
    table->scrollTo(index, QAbstractItemView::PositionAtTop);
}

void T_ProfileWidget::wheelEvent(QWheelEvent* event)
{
    // The wheel position is mapped into the table's coordinates only to log whether it was over
    // the table; the event then goes to the base unchanged.
    const bool over_table = table && table->rect().contains(table->mapFrom(this, event->position().toPoint()));
    qDebug().noquote() << (over_table ? "Событие колеса происходит над таблицей"
                                      : "Событие колеса происходит НЕ над таблицей");
    T_ArchiveWidget::wheelEvent(event);
}

} // namespace Korvel::GUI
