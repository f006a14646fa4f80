/*
 * Shows a unit's event data on an archive page for a meter or a module. Its tree holds the
 * checkable journals under a root, the combined journal and, on a meter page, the impact counters;
 * a GOST meter instead gets a fixed list of events. current_item_changed records the chosen view
 * in meter_item or cm_item, sets which widget groups show, and then fill_table dispatches on
 * protocol and view. The combined journal merges the checked journals from the keeper and first
 * offers a read when any of them is not known. Impact counters are read by this page's own script
 * and kept per unit in impact_counters.
 */
#include "pages/profiles/t_eventwidget.h"

#include "common/gui_constants.h"
#include "common/t_unidialog.h"
#include "script/zr_scmd_passport.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QDebug>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStyle>
#include <QTableWidget>
#include <QTreeWidget>

#include <algorithm>
#include <initializer_list>

namespace Korvel::GUI {

namespace {

const QString events_tree_lbl = QStringLiteral("Журналы событий");
const QString tree_comb_lbl = QStringLiteral("Совмещеный журнал");
const QString tree_cnt_lbl = QStringLiteral("Счётчики воздействий");
// Module pages sort with the same list as DLMS meters.
const QStringList cm_sorts = archive_dlms_sorts;
// The tree shows these events in this order, and fill_gost_tree makes the child at index
// C_GOST_PowerFail current.
const QStringList gost_events_list = {
    QStringLiteral("Сбой питания"),
    QStringLiteral("Запись параметров"),
    QStringLiteral("Изменение даты/времени"),
    QStringLiteral("Перезапуск счётчика при наличии питания"),
    QStringLiteral("Очистка архивов максимальных мощностей"),
    QStringLiteral("Снята крышка клеммной колодки"),
    QStringLiteral("Изменение направления тока"),
    QStringLiteral("Очистка профиля нагрузки"),
    QStringLiteral("Сбой питания по фазам при наличии тока"),
    QStringLiteral("Сбой питания по фазам"),
    QStringLiteral("Воздействие магнитного поля"),
};
// The combined table has exactly these columns; fit_combined_lines checks this count to tell that
// the combined table is shown.
const QStringList combined_log_labels = {QStringLiteral("Внутренний счётчик"), QStringLiteral("Метка времени"),
                                         QStringLiteral("Журнал, событие")};
const QStringList impact_counters_labels = {QStringLiteral("ОБИС-код"), QStringLiteral("Параметр"),
                                            QStringLiteral("Значение")};
const QString e_need_update_comb_title_pref_txt = QStringLiteral("Данные отмеченных профилей ");
const QString e_need_update_comb_title_post_txt = QStringLiteral("не загружены");
const QString e_need_update_comb_add_txt = QStringLiteral("Потребуется предварительная загрузка. Продолжить?");
const QString e_need_update_title;
const QString no_journals_txt = QStringLiteral("Нет доступных журналов событий");

// Tree item types.
constexpr int journal_type_id = 0;
// Type ids of the top-level items; journal children use journal_type_id.
constexpr int root_type_id = 1000;
constexpr int combined_type_id = 1001;
constexpr int counters_type_id = 1002;

// The impact counters are asked for with this extra value; the store's journal reads carry their request.
constexpr int counters_field = 2;
// The default column width of the impact-counters table.
constexpr int counters_section_size = 200;
// The narrowest the combined journal's lines get while the headings beside them can give way.
constexpr int min_lines_width = 150;
// The row header a combined journal row keeps in its first cell.
constexpr int row_header_role = T_ProfileTableItem::sort_role + 1;

// Module pages use the module journal type and info for both protocols, so the protocol a module
// page passes changes nothing here.
T_ArchiveWidget::S_PageKind event_kind(E_DeviceType device_type)
{
    T_ArchiveWidget::S_PageKind kind;
    kind.title = QStringLiteral("События");
    kind.no_profiles = no_journals_txt;
    kind.cancel_line = QStringLiteral("Скрипт был отменен у виджета Событий");
    kind.unknown_protocol = QStringLiteral("События. Не могу определить протокол текущего отображаемого устройства");
    kind.tree_name = QStringLiteral("event_tree");
    kind.settings_name = QStringLiteral("event_settings_group");
    kind.info_name = QStringLiteral("event_info_group");
    // The first letter is Latin: the caption the users know.
    kind.update_info_caption = QStringLiteral("Cостав");
    kind.update_info_tip = QStringLiteral("Обновить состав");
    kind.with_settings = false;
    kind.part_one = QStringLiteral("журнал");
    kind.part_many = QStringLiteral("журналы");
    if (device_type == C_DevType_CM) {
        // A module's journals whatever the protocol the module page passes.
        kind.dlms_type = C_ProfType_CMJournals;
        kind.gost_type = C_ProfType_CMJournals;
        kind.dlms_info = T_ProfileKeeper::C_PST_Info_CMJournals;
        kind.gost_info = T_ProfileKeeper::C_PST_Info_CMJournals;
    } else {
        kind.dlms_type = C_ProfType_Journals_P0;
        kind.gost_type = C_ProfType_Journals_P1;
        kind.dlms_info = T_ProfileKeeper::C_PST_Info_Journals_P0;
        kind.gost_info = T_ProfileKeeper::C_PST_Info_Journals_P1;
    }
    return kind;
}

// The item starts unchecked and belongs to parent.
QTreeWidgetItem* checkable_item(QTreeWidgetItem* parent, const QString& text, int type)
{
    auto* item = new QTreeWidgetItem(parent, type);
    item->setText(0, text);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(0, Qt::Unchecked);
    return item;
}

} // namespace

// After each sort the model's layoutChanged makes the row headers follow the moved rows; the sort
// list stays hidden until a view needs it.
T_EventWidget::T_EventWidget(QWidget* parent, Korvel::System::TLog* log, T_ProfileKeeper* keeper,
                             E_DeviceType device_type)
    : T_ArchiveWidget(parent, log, keeper, event_kind(device_type))
    , device_type(device_type)
    , table_widget(new QTableWidget(this))
{
    table_widget->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_widget->horizontalHeader()->setHighlightSections(false);
    table_widget->horizontalHeader()->setSortIndicatorShown(false);
    place_table(table_widget, table_widget);
    connect(table_widget->model(), &QAbstractItemModel::layoutChanged, this, &T_EventWidget::row_headers_follow_rows);

    // Room for the row selector and the sort list together.
    place_sort_group(300);
    connect(sort_combo_box, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &T_EventWidget::sort_index_changed);
    set_sort_widgets_visible(false);
}

T_EventWidget::~T_EventWidget()
{
    qDebug().noquote() << "in event dtror";
}

E_ProfileType T_EventWidget::journal_type() const
{
    // A meter page's journal views use the P0 type; the GOST table names Journals_P1 itself.
    return is_meter() ? C_ProfType_Journals_P0 : C_ProfType_CMJournals;
}

const T_ProfileContainer* T_EventWidget::journal_container() const
{
    // Null when the page has no keeper.
    return keeper ? keeper->cget_container(journal_type()) : nullptr;
}

void T_EventWidget::rm_unit(const QString& unit)
{
    T_ArchiveWidget::rm_unit(unit);
    // The unit's impact counters go too.
    impact_counters.remove(unit);
}

void T_EventWidget::clear_views()
{
    T_ProfileKeeper::clear_table(table_widget);
}

void T_EventWidget::resizeEvent(QResizeEvent* event)
{
    T_ArchiveWidget::resizeEvent(event);
    strech_last_section();
    // Only the combined view refits its columns to the new width.
    if ((is_meter() ? meter_item : cm_item) == C_EvItem_Combined)
        fit_combined_lines();
}

// ---------------- the tree ----------------

void T_EventWidget::rebuild_tree()
{
    fill_tree();
}

void T_EventWidget::fill_tree()
{
    // Module pages always get the journal tree; meter pages get it by protocol, and any other
    // protocol leaves the tree as it is.
    if (!is_meter() || protocol == C_Prot_DLMS)
        fill_journal_tree();
    else if (protocol == C_Prot_GOST)
        fill_gost_tree();
}

// The journals root with the unit's journals, the combined journal and, on a meter page, the impact counters.
// Built silently; the item made current at the end shows its view.
void T_EventWidget::fill_journal_tree()
{
    QTreeWidgetItem* current = nullptr;
    {
        // The blocker keeps current_item_changed from running on each item as the tree is rebuilt.
        const QSignalBlocker blocker(tree);
        tree->clear();
        tree_items.clear();
        QTreeWidgetItem* root = checkable_item(tree->invisibleRootItem(), events_tree_lbl, root_type_id);
        // The root starts unchecked, and last_check_state is reset to match.
        last_check_state = Qt::Unchecked;
        if (const T_ProfileContainer* container = journal_container()) {
            const T_ProfileMap& journals = container->value(current_unit);
            for (auto it = journals.cbegin(); it != journals.cend(); ++it) {
                QTreeWidgetItem* child = checkable_item(
                    root, it->short_name.isEmpty() ? it->full_name : it->short_name, journal_type_id);
                tree_items.insert(child, it.key());
                // Remembers the item of the journal shown last so it can be made current again.
                if (it.key() == current_log_name)
                    current = child;
            }
        }
        root->setExpanded(root_expanded);
        // The combined item is made only on module pages or when the meter has journals. Its
        // top-level position, and that of the counters after it, therefore depends on this.
        if (!is_meter() || !tree_items.isEmpty())
            new QTreeWidgetItem(tree, QStringList{tree_comb_lbl}, combined_type_id);
        if (is_meter())
            new QTreeWidgetItem(tree, QStringList{tree_cnt_lbl}, counters_type_id);
    }
    // The journal shown last is shown again: a meter page forgets it when another view is chosen, a module
    // page keeps it.
    if (current)
        tree->setCurrentItem(current);
    else
        choose_top_item(is_meter() ? meter_item : cm_item);
}

void T_EventWidget::choose_top_item(E_EventItem item)
{
    // The enum value of the combined or counters view is taken as its top-level position, and any
    // other view goes to the root at 0. A position with no item also falls back to 0.
    int position = 0;
    if (item == C_EvItem_Combined || item == C_EvItem_Counters)
        position = item;
    QTreeWidgetItem* top = tree->topLevelItem(position);
    tree->setCurrentItem(top ? top : tree->topLevelItem(0));
}

// A GOST meter's events under their root, without check boxes; the first event current.
void T_EventWidget::fill_gost_tree()
{
    {
        const QSignalBlocker blocker(tree);
        tree->clear();
        tree_items.clear();
        auto* root = new QTreeWidgetItem(tree, QStringList{events_tree_lbl}, journal_type_id);
        for (const QString& event : gost_events_list)
            new QTreeWidgetItem(root, QStringList{event}, journal_type_id);
        root->setExpanded(true);
    }
    // Made current after the blocker is gone, so the selection reaches current_item_changed once.
    tree->setCurrentItem(tree->topLevelItem(0)->child(C_GOST_PowerFail));
}

void T_EventWidget::current_item_changed(QTreeWidgetItem* current, QTreeWidgetItem*)
{
    if (!current)
        return;
    title_label->clear();
    // Only the title is cleared; the GOST table stays.
    if (is_meter() && protocol != C_Prot_DLMS) {
        // A GOST meter's events stand for no journal of the store: the view stays the GOST table.
        return;
    }
    // Child items: only a child of the journals root picks a journal.
    if (QTreeWidgetItem* parent = current->parent()) {
        set_parent_mode(false);
        if (parent->type() == root_type_id)
            event_log_chosen(current, C_EvItem_Journal);
        return;
    }
    // A meter page forgets the journal once a top-level item is chosen; a module page keeps it.
    if (is_meter())
        current_log_name.clear();
    switch (current->type()) {
    case root_type_id:
        set_parent_mode(true);
        (is_meter() ? meter_item : cm_item) = C_EvItem_Journal;
        set_settings_widgets_visible(true);
        if (is_meter()) {
            set_sort_widgets_visible(false);
            set_info_button_visible(true);
        }
        break;
    case combined_type_id:
        combined_log_chosen(C_EvItem_Combined);
        break;
    case counters_type_id:
        impact_counter_chosen(C_EvItem_Counters);
        break;
    default:
        break;
    }
}

void T_EventWidget::event_log_chosen(QTreeWidgetItem* item, E_EventItem kind)
{
    // Both views are set whatever the page kind. An item missing from tree_items leaves the shown
    // journal unchanged.
    meter_item = kind;
    cm_item = kind;
    if (!tree_items.contains(item))
        return;
    current_log_name = tree_items.value(item);
    info_group->setVisible(true);
    set_settings_widgets_visible(true);
    set_sort_widgets_visible(false);
    set_info_button_visible(true);
    // Skipped while rebuilding_tree is set.
    if (!rebuilding_tree)
        fill_widget();
    set_title();
}

// ---------------- the combined journal ----------------

void T_EventWidget::combined_log_chosen(E_EventItem kind)
{
    qDebug().noquote() << "Выбрана ячейка с комбинированным журналом.";
    set_settings_widgets_visible(true);
    info_group->setVisible(false);
    set_sort_widgets_visible(true);
    set_info_button_visible(true);
    meter_item = kind;
    cm_item = kind;
    const T_ProfileContainer* container = journal_container();
    // With no container or no entry for the unit, the widgets switch but the table is left as it
    // was.
    if (!container || !container->contains(current_unit))
        return;
    // All checked journals known: the table is filled at once. Otherwise it is cleared and the
    // user is asked before the base class reads them, which skips this page's counters branch.
    if (checked_journals_known()) {
        if (!rebuilding_tree)
            fill_table();
        return;
    }
    clear_views();
    if (exec_need_update_comb_profile())
        T_ArchiveWidget::update_button_clicked();
}

bool T_EventWidget::checked_journals_known() const
{
    // Callers check first that the container exists. With nothing checked, the result is true.
    const T_ProfileMap journals = journal_container()->value(current_unit);
    for (auto it = tree_items.cbegin(); it != tree_items.cend(); ++it) {
        if (it.key()->checkState(0) != Qt::Checked)
            continue;
        const auto journal = journals.constFind(it.value());
        if (journal == journals.cend() || journal->sub_objects.isEmpty()
            || journal->info_state != T_ProfileObject::C_Info_Known)
            return false;
    }
    return true;
}

bool T_EventWidget::exec_need_update_comb_profile()
{
    // For example, three checked journals give a title with "(3 шт.) " between the prefix and the
    // suffix.
    int checked = 0;
    for (auto it = tree_items.cbegin(); it != tree_items.cend(); ++it)
        checked += it.key()->checkState(0) == Qt::Checked ? 1 : 0;
    QString title = e_need_update_comb_title_pref_txt;
    if (checked != 0)
        title += '(' + QString::number(checked) + QStringLiteral(" шт.) ");
    title += e_need_update_comb_title_post_txt;
    T_UniDialog dialog(this, true, QString(), false);
    dialog.setWindowTitle(e_need_update_title);
    dialog.set_title_txt(title);
    dialog.set_add_txt(e_need_update_comb_add_txt);
    return dialog.exec() == QDialog::Accepted;
}

void T_EventWidget::fill_combined_log_event()
{
    T_ProfileKeeper::clear_table(table_widget);
    if (!keeper)
        return;
    QVector<QString> names;
    get_checked(names, true);
    if (names.isEmpty())
        return;
    T_ProfileKeeper::T_CombinedJournal journal;
    // The keeper merges the named journals into entries keyed by counter and time stamp. Rows
    // follow the order in which those entries are iterated.
    keeper->get_comb_log_container(journal, current_unit, names, journal_type());
    // Sorting stays off while rows are placed, so each item lands in the row it is written to.
    table_widget->setSortingEnabled(false);
    table_widget->setColumnCount(combined_log_labels.size());
    table_widget->setHorizontalHeaderLabels(combined_log_labels);
    for (int column = 0; column < combined_log_labels.size(); ++column)
        table_widget->horizontalHeaderItem(column)->setToolTip(combined_log_labels.at(column));
    table_widget->setRowCount(journal.size());
    int row = 0;
    for (auto it = journal.cbegin(); it != journal.cend(); ++it, ++row) {
        const quint64 counter = it.key().first;
        const QDateTime& stamp = it.key().second;
        // The texts are the cells' own; numbers and dates sort by their values, never as texts.
        table_widget->setItem(row, 0,
                              new T_ProfileTableItem(QString::number(counter), QVariant::fromValue(counter),
                                                     T_ProfileTableItem::centred));
        table_widget->setItem(row, 1,
                              new T_ProfileTableItem(stamp.toString(standard_date_format), stamp,
                                                     T_ProfileTableItem::centred));
        auto* lines = new QTableWidgetItem(it.value().toList().join('\n'));
        lines->setTextAlignment(static_cast<int>(Qt::AlignLeft | Qt::AlignVCenter));
        table_widget->setItem(row, 2, lines);
        // The row number rides in the first cell, so it moves with the row when the table sorts.
        table_widget->item(row, 0)->setData(row_header_role, QString::number(row + 1));
    }
    row_headers_follow_rows();
    table_widget->horizontalHeader()->setContextMenuPolicy(Qt::NoContextMenu);
}

// The table moves cells, not header items, when it sorts: each row header is taken from the row's first cell.
void T_EventWidget::row_headers_follow_rows()
{
    for (int row = 0; row < table_widget->rowCount(); ++row) {
        const QTableWidgetItem* first = table_widget->item(row, 0);
        const QVariant header = first ? first->data(row_header_role) : QVariant();
        // Rows whose first cell lacks the number keep their header.
        if (header.isValid())
            table_widget->setVerticalHeaderItem(row, new QTableWidgetItem(header.toString()));
    }
}

// The lines take the width the counter and the time leave, never more, so the three columns stay within the
// table; each row grows to show all of its lines. Where a large font leaves the lines too little, the counter
// and the time give up the width of their headings (whole in their tips) down to their cells' own.
void T_EventWidget::fit_combined_lines()
{
    if (table_widget->columnCount() != combined_log_labels.size())
        return;
    // Stretching is turned off so the lines column takes exactly the computed width.
    table_widget->horizontalHeader()->setStretchLastSection(false);
    table_widget->resizeColumnToContents(0);
    table_widget->resizeColumnToContents(1);
    // The rows grown, a vertical scroll bar may take its width from the viewport.
    const int room = table_widget->viewport()->width() - table_widget->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // With room 600 and columns of 120 and 200, the lines get 280, short_of is -130 and nothing
    // shrinks. With room 400 the lines get 80 and short_of is 70: a first column whose cells need
    // 60 gives up 60, and the second gives up the last 10, leaving 150 for the lines.
    int short_of = min_lines_width - (room - table_widget->columnWidth(0) - table_widget->columnWidth(1));
    // The cells' own width, without the heading's: public on the item view, protected on the table.
    const QAbstractItemView* cells = table_widget;
    for (int column = 0; column < 2 && short_of > 0; ++column) {
        const int width = table_widget->columnWidth(column);
        const int given = std::min(short_of, std::max(0, width - cells->sizeHintForColumn(column)));
        table_widget->setColumnWidth(column, width - given);
        short_of -= given;
    }
    const int left = room - table_widget->columnWidth(0) - table_widget->columnWidth(1);
    // The lines column never gets narrower than the header's minimum section.
    table_widget->setColumnWidth(2, std::max(left, table_widget->horizontalHeader()->minimumSectionSize()));
    table_widget->resizeRowsToContents();
}

void T_EventWidget::enable_sorting_in_fill_order()
{
    QHeaderView* header = table_widget->horizontalHeader();
    {
        const QSignalBlocker blocker(header);
        // The indicator is set while the header is blocked so no signal fires.
        header->setSortIndicator(0, Qt::AscendingOrder);
    }
    // Turning sorting on sorts by column 0 ascending, the counter order the rows were filled in.
    // The indicator is then hidden.
    table_widget->setSortingEnabled(true);
    header->setSortIndicatorShown(false);
}

// ---------------- the impact counters ----------------

void T_EventWidget::impact_counter_chosen(E_EventItem kind)
{
    qDebug().noquote() << "Выбрана ячейка со счётчиками воздействий.";
    // Counters have no row selector, sort list, information or info button; only meter_item is
    // set, since only meter pages have counters.
    set_settings_widgets_visible(false);
    info_group->setVisible(false);
    set_sort_widgets_visible(false);
    set_info_button_visible(false);
    meter_item = kind;
    if (!rebuilding_tree)
        fill_table();
}

void T_EventWidget::update_impacts()
{
    qDebug().noquote() << "Начинаю процесс создания команды скрипта на получение счётчиков воздействий";
    Korvel::Elmeter::T_MeterScript script;
    auto* command = dynamic_cast<Korvel::Elmeter::T_ScriptCmd_GetCurReading*>(
        script.AddNewItem(Korvel::Elmeter::C_SCTag_GetCurReadings));
    if (!command) {
        qDebug().noquote() << "Ошибка создания команды скрипта на получение счётчиков воздействий";
        return;
    }
    // Only the counters read mode is on.
    command->ReadMode_ByTarif = 0;
    command->ReadMode_ByPhases = 0;
    command->ReadMode_ElNet = 0;
    command->ReadMode_Other = 0;
    command->ReadMode_OtherData = 0;
    command->ReadMode_Counters = 1;
    // counters_field travels with the request so the result can be told apart from the store's
    // journal reads.
    emit has_script_request(current_unit, &script, this, QVariant(counters_field));
}

void T_EventWidget::script_has_result(const QString& unit, Korvel::Elmeter::T_MeterScript& script, QWidget* waiter,
                                      QVariant field)
{
    // The frame hands this page the results of every event page, and those of the store's journal reads,
    // which the store has taken and told of already.
    if (waiter != this || field.userType() == qMetaTypeId<T_ProfileKeeper::S_Request>())
        return;
    // A failed script leaves the stored counters as they were.
    if (!script.Result) {
        qDebug().noquote() << "Результаты скрипта не вывожу - т.к. он завершился полным обломом";
        return;
    }
    script_to_container(unit, script);
    qDebug().noquote() << "текущие показания, вернулс ярезультат запроса типа ячейки " + QString::number(field.toInt());
    if (unit == current_unit)
        fill_widget();
}

void T_EventWidget::script_to_container(const QString& unit, Korvel::Elmeter::T_MeterScript& script)
{
    // Stops at the first item that is not a current-readings command, the end of the script
    // included.
    for (unsigned index = 0;; ++index) {
        const auto* command =
            dynamic_cast<const Korvel::Elmeter::T_ScriptCmd_GetCurReading*>(script.GetItemOnIndex(index));
        if (!command)
            return;
        if (command->ReadMode_Counters == 1)
            script_to_container_counters(unit, command);
    }
}

void T_EventWidget::script_to_container_counters(const QString& unit,
                                                 const Korvel::Elmeter::T_ScriptCmd_GetCurReading* command)
{
    if (!command || command->ReadMode_Counters != 1)
        return;
    // Only values with good status are kept. They replace the unit's earlier counters as a whole.
    QVector<Korvel::Elmeter::T_MeterValue_Variant> good;
    for (const Korvel::Elmeter::T_MeterValue_Variant& value : command->Counters)
        if (value.Get() && value.Get()->Status == Korvel::Elmeter::C_MVS_Good)
            good.append(value);
    impact_counters.insert(unit, good);
}

void T_EventWidget::fill_impact_counter_event()
{
    T_ProfileKeeper::clear_table(table_widget);
    const auto counters = impact_counters.constFind(current_unit);
    if (counters == impact_counters.cend())
        return;
    table_widget->setColumnCount(impact_counters_labels.size());
    table_widget->setHorizontalHeaderLabels(impact_counters_labels);
    // Each good value becomes a row of OBIS code, full name and value text.
    for (const Korvel::Elmeter::T_MeterValue_Variant& counter : *counters) {
        const Korvel::Elmeter::T_MeterValueBase* value = counter.Get();
        if (!value || value->Status != Korvel::Elmeter::C_MVS_Good) {
            qDebug().noquote() << "Не смог получить корректное значение.";
            continue;
        }
        const int row = table_widget->rowCount();
        table_widget->insertRow(row);
        table_widget->setItem(
            row, 0, new QTableWidgetItem(QString::fromStdWString(value->SourceCosemObject.Obis.GetAsDecString())));
        table_widget->setItem(row, 1, new QTableWidgetItem(QString::fromStdWString(value->ObjectName_Full)));
        table_widget->setItem(row, 2, new QTableWidgetItem(QString::fromStdWString(value->GetFrStr_Value(false))));
    }
    QHeaderView* header = table_widget->horizontalHeader();
    header->setDefaultSectionSize(counters_section_size);
    header->setContextMenuPolicy(Qt::NoContextMenu);
    header->setStretchLastSection(false);
    // All three columns share the table width.
    header->setSectionResizeMode(QHeaderView::Stretch);
}

// ---------------- the views ----------------

void T_EventWidget::redraw()
{
    qDebug().noquote() << "Начинаю перерисовывать виджет событий";
    fill_widget();
}

// Every redraw also puts the date range back to the last 24 hours and the sort list on its first entry.
void T_EventWidget::fill_widget()
{
    if (!is_meter()) {
        qDebug().noquote() << "в ветке заполнения виджета события для КМ";
        // Module pages take the module sorts, DLMS meters the DLMS sorts and GOST meters the GOST
        // sorts. The GOST branch also hides settings and information and shows the sort list.
        refill_sorts(cm_sorts);
        fill_information();
        fill_table();
    } else if (protocol == C_Prot_DLMS) {
        refill_sorts(archive_dlms_sorts);
        fill_information();
        fill_table();
    } else if (protocol == C_Prot_GOST) {
        refill_sorts(archive_gost_sorts);
        set_settings_widgets_visible(false);
        set_sort_widgets_visible(true);
        info_group->setVisible(false);
        fill_information();
        fill_table();
    }
    reset_range();
}

void T_EventWidget::refill_sorts(const QStringList& sorts)
{
    // The blocker keeps sort_index_changed from refilling the table while the list is rebuilt.
    const QSignalBlocker blocker(sort_combo_box);
    sort_combo_box->clear();
    sort_combo_box->addItems(sorts);
    sort_combo_box->setCurrentIndex(0);
}

void T_EventWidget::fill_table()
{
    QHeaderView* rows = table_widget->verticalHeader();
    // Columns are reset to interactive first, since the counters view switches them to stretch.
    table_widget->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    const bool dlms_meter = is_meter() && protocol == C_Prot_DLMS;
    const E_EventItem item = is_meter() ? meter_item : cm_item;
    // GOST pages use the GOST table, with sorting off.
    if (is_meter() && protocol == C_Prot_GOST) {
        fill_gost_table();
        table_widget->setSortingEnabled(false);
    } else if (!is_meter() || dlms_meter) {
        // The counters and combined views return early and skip stretching the last section.
        if (dlms_meter && item == C_EvItem_Counters) {
            qDebug().noquote() << "Выбранная ячейка соответствует счётчикам воздействий. Высоту вертикальных "
                                  "заголовков устанавливаю фиксированной";
            table_widget->setSortingEnabled(false);
            fill_impact_counter_event();
            rows->setSectionResizeMode(QHeaderView::Fixed);
            // Its columns share the width among themselves.
            return;
        } else if (item == C_EvItem_Combined) {
            qDebug().noquote() << "Выбранная ячейка соответствует комбинированному журналу. Высоту вертикальных "
                                  "заголовков устанавливаю зависящей от текста";
            fill_combined_log_event();
            // Sorting is enabled after the fill, so the rows keep their fill order until the user
            // sorts.
            enable_sorting_in_fill_order();
            rows->setSectionResizeMode(QHeaderView::ResizeToContents);
            fit_combined_lines();
            return;
        } else {
            qDebug().noquote() << "Выбранная ячейка соответствует журналам событий. Высоту вертикальных заголовков "
                                  "устанавливаю фиксированной";
            table_widget->setSortingEnabled(false);
            fill_log_event();
            rows->setSectionResizeMode(QHeaderView::Fixed);
        }
    }
    strech_last_section();
}

void T_EventWidget::fill_log_event()
{
    if (!keeper) {
        clear_views();
        return;
    }
    keeper->fill_table(table_widget, current_unit, current_log_name, journal_type(), false, 3,
                       T_BaseWidget::data_view_stat);
    rehide_columns();
    strech_last_section();
    table_widget->horizontalHeader()->setContextMenuPolicy(Qt::CustomContextMenu);
}

void T_EventWidget::fill_gost_table()
{
    clear_views();
    if (!keeper)
        return;
    // Sort index 1 fills the table with fill_table and any other index with rfill_table.
    if (sort_combo_box->currentIndex() == 1)
        keeper->fill_table(table_widget, current_unit, current_log_name, C_ProfType_Journals_P1, false, 3,
                           T_BaseWidget::data_view_stat);
    else
        keeper->rfill_table(table_widget, current_unit, current_log_name, C_ProfType_Journals_P1, false, 3,
                            T_BaseWidget::data_view_stat);
    table_widget->horizontalHeader()->setContextMenuPolicy(Qt::NoContextMenu);
}

void T_EventWidget::sort_index_changed(int index)
{
    if (is_meter() && protocol == C_Prot_GOST) {
        fill_gost_table();
        return;
    }
    const bool combined = is_meter() ? protocol == C_Prot_DLMS && meter_item == C_EvItem_Combined
                                     : cm_item == C_EvItem_Combined;
    if (!combined)
        return;
    // Index 0 refills the combined journal in fill order; index 1 sorts it by the time column.
    if (index == 0)
        fill_combined_log_event();
    else if (index == 1)
        table_widget->sortByColumn(1, Qt::AscendingOrder);
}

// ---------------- reading ----------------

void T_EventWidget::update_button_clicked()
{
    // On a DLMS meter the counters view reads through this page's own script; every other view
    // reads through the base class.
    if (is_meter() && protocol == C_Prot_DLMS && meter_item == C_EvItem_Counters)
        update_impacts();
    else
        T_ArchiveWidget::update_button_clicked();
}

// ---------------- widget groups ----------------

void T_EventWidget::set_settings_widgets_visible(bool on)
{
    // The row selector and the date range show and hide together.
    for (QWidget* widget : std::initializer_list<QWidget*>{all_rows_button, last_rows_button, last_rows_spin_box,
                                                            range_button, start_date_edit, end_date_edit})
        widget->setVisible(on);
    hide_empty_settings();
}

void T_EventWidget::set_sort_widgets_visible(bool on)
{
    sort_group->setVisible(on);
    hide_empty_settings();
}

// No empty box under the tree when a view has neither the row selector nor the sort list.
void T_EventWidget::hide_empty_settings()
{
    // The first row-selector button stands for the whole set, which shows and hides together.
    settings_group->setVisible(!all_rows_button->isHidden() || !sort_group->isHidden());
}

void T_EventWidget::set_info_button_visible(bool on)
{
    // The width before the change is fixed again afterwards, so showing or hiding the button keeps
    // its width.
    const int width = update_info_button->width();
    qDebug().noquote() << "ширина кнопки считывания состава событий равна " + QString::number(width);
    update_info_button->setVisible(on);
    update_info_button->setFixedWidth(width);
    qDebug().noquote() << "ширина кнопки считывания состава событий после изменения видимости равна " +
                              QString::number(update_info_button->width());
}

} // namespace Korvel::GUI
