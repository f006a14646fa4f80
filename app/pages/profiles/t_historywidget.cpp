/*
 * The archive history page: T_ArchiveWidget does the shared work, driven by the texts, object
 * names and profile types of history_kind, and this class adds the table and the per-protocol
 * tree. A DLMS unit gets its archive tree from fill_dlms_tree and its table from the profile store
 * in stored order. A GOST unit gets a fixed tree of placeholder archives, its settings and
 * information groups are hidden, and its table is filled oldest or newest first by the sort
 * combo's index. redraw refreshes the information before the table, and the sort group is built
 * but kept hidden.
 */
#include "pages/profiles/t_historywidget.h"

#include "pages/profiles/t_profilekeeper.h"

#include <QComboBox>
#include <QDebug>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QTableWidget>
#include <QTreeWidget>

namespace Korvel::GUI {

namespace {

// The root text of both the DLMS and the GOST tree.
const QString archives_tree_lbl = QStringLiteral("Журналы архивов");
// Each entry becomes one child of the GOST root and one key in tree_items.
const QStringList gost_histories_list = {QStringLiteral("Я название архива для ГОСТ")};

constexpr int root_type = 1000;
// The height handed to place_sort_group.
constexpr int settings_height = 280;
// The digits argument of every table fill on this page.
constexpr int digits = 3;

// The base reads the store with dlms_type or gost_type. The two info types are the composition
// script types that to_update_info_script_type gives for archives P0 and P1, so a composition
// result of this page can be told apart.
T_ArchiveWidget::S_PageKind history_kind()
{
    T_ArchiveWidget::S_PageKind kind;
    kind.no_profiles = QStringLiteral("Нет доступных архивов");
    kind.cancel_line = QStringLiteral("Скрипт был отменен у истории");
    kind.unknown_protocol = QStringLiteral("History. Не могу определить протокол отображаемого устройства");
    kind.tree_name = QStringLiteral("history_tree");
    kind.settings_name = QStringLiteral("history_settings_group");
    kind.info_name = QStringLiteral("history_info_group");
    kind.update_info_caption = QStringLiteral("Состав");
    kind.update_info_tip = QStringLiteral("Обновить состав");
    kind.part_one = QStringLiteral("архив");
    kind.part_many = QStringLiteral("архивы");
    kind.dlms_type = C_ProfType_Archives_P0;
    kind.gost_type = C_ProfType_Archives_P1;
    kind.dlms_info = T_ProfileKeeper::C_PST_Info_Archives_P0;
    kind.gost_info = T_ProfileKeeper::C_PST_Info_Archives_P1;
    return kind;
}

} // namespace

// table_widget is built after the base constructor, so it is handed to the base through
// place_table before the sort group is built.
T_HistoryWidget::T_HistoryWidget(QWidget* parent, Korvel::System::TLog* log, T_ProfileKeeper* keeper)
    : T_ArchiveWidget(parent, log, keeper, history_kind())
    , table_widget(new QTableWidget(this))
{
    // The tree's rows keep one line, so a wrapped name would be cut: a long name scrolls the tree instead.
    tree->header()->setStretchLastSection(false);
    // Cells are read only; the store is the only source of their texts.
    table_widget->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_widget->horizontalHeader()->setHighlightSections(false);
    table_widget->horizontalHeader()->setSortIndicatorShown(false);
    // The rows stay in the store's order, so every value stays beside its row header.
    table_widget->setSortingEnabled(false);
    place_table(table_widget, table_widget);
    build_sort_group();
}

void T_HistoryWidget::build_sort_group()
{
    place_sort_group(settings_height);
    connect(sort_combo_box, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &T_HistoryWidget::sort_index_changed);
    // The order is the store's; the choice is never offered.
    sort_group->hide();
}

// The information comes before the table, so the table is filled after the page's information.
void T_HistoryWidget::redraw()
{
    qDebug().noquote() << QStringLiteral("Начинаю перерисовывать виджет итстории");
    fill_information();
    fill_table();
}

// The base handles the resize first; only then is the last section stretched again.
void T_HistoryWidget::resizeEvent(QResizeEvent* event)
{
    T_ArchiveWidget::resizeEvent(event);
    strech_last_section();
}

void T_HistoryWidget::clear_views()
{
    // Zero rows and zero columns drop every cell the table had.
    T_ProfileKeeper::clear_table(table_widget);
}

// ---------------- the trees ----------------

void T_HistoryWidget::rebuild_tree()
{
    // Any other protocol leaves the tree as it was.
    if (protocol == C_Prot_DLMS)
        dlms_fill();
    else if (protocol == C_Prot_GOST)
        gost_fill();
}

void T_HistoryWidget::dlms_fill()
{
    // The combo's items follow the protocol, so its indexes mean the DLMS or the GOST sorts.
    sort_combo_box->clear();
    sort_combo_box->addItems(archive_dlms_sorts);
    // DLMS shows the settings group; gost_fill hides it and the information group too.
    settings_group->setVisible(true);
    fill_dlms_tree(archives_tree_lbl, root_type);
}

void T_HistoryWidget::gost_fill()
{
    sort_combo_box->clear();
    sort_combo_box->addItems(archive_gost_sorts);
    settings_group->setVisible(false);
    info_group->setVisible(false);
    fill_gost_tree();
}

void T_HistoryWidget::fill_gost_tree()
{
    // tree_items is cleared along with the tree, because clearing the tree deletes the items used
    // as its keys.
    tree->clear();
    tree_items.clear();
    auto* root = new QTreeWidgetItem(tree, 0);
    root->setText(0, archives_tree_lbl);
    for (const QString& history : gost_histories_list) {
        auto* child = new QTreeWidgetItem(root, 0);
        child->setText(0, history);
        tree_items.insert(child, history);
    }
    root->setExpanded(true);
    // Makes the first placeholder archive current; with an empty list nothing is selected.
    if (root->childCount() > 0)
        tree->setCurrentItem(root->child(0));
}

// A GOST archive is a placeholder: choosing it reads and shows nothing of its own.
void T_HistoryWidget::current_item_changed(QTreeWidgetItem* current, QTreeWidgetItem* previous)
{
    // Only GOST differs; DLMS keeps the base's handling.
    if (protocol != C_Prot_GOST) {
        T_ArchiveWidget::current_item_changed(current, previous);
        return;
    }
    // current is null while the tree is being cleared, and then the title is left alone.
    if (current)
        title_label->clear();
}

// ---------------- the table ----------------

void T_HistoryWidget::fill_table()
{
    // DLMS needs a store, and uses fill_table so the rows stay in stored order; false asks for no
    // operating-time column.
    if (protocol == C_Prot_DLMS && keeper)
        keeper->fill_table(table_widget, current_unit, current_log_name, C_ProfType_Archives_P0, false, digits,
                           T_BaseWidget::data_view_stat);
    else if (protocol == C_Prot_GOST)
        fill_gost_table();
    // Runs for both protocols, after either fill.
    rehide_columns();
    strech_last_section();
    table_widget->horizontalHeader()->setContextMenuPolicy(Qt::CustomContextMenu);
}

void T_HistoryWidget::fill_gost_table()
{
    // Cleared first, so without a store the table stays empty.
    T_ProfileKeeper::clear_table(table_widget);
    if (keeper) {
        // Index 1 keeps the stored order; any other index, including -1 from an empty combo, fills
        // newest first through rfill_table.
        if (sort_combo_box->currentIndex() == 1)
            keeper->fill_table(table_widget, current_unit, current_log_name, C_ProfType_Archives_P1, false, digits,
                               T_BaseWidget::data_view_stat);
        else
            keeper->rfill_table(table_widget, current_unit, current_log_name, C_ProfType_Archives_P1, false, digits,
                                T_BaseWidget::data_view_stat);
    }
    table_widget->horizontalHeader()->setContextMenuPolicy(Qt::NoContextMenu);
}

// A GOST table reads the order from the combo; a DLMS table keeps the store's order.
void T_HistoryWidget::sort_index_changed()
{
    if (protocol == C_Prot_GOST)
        fill_gost_table();
}

} // namespace Korvel::GUI
