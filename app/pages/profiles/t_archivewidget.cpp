/*
 * Builds and runs a profile archive page. It has a tree of a unit's profiles with check boxes and
 * a row selector, an information strip, a table view given to place_table, and a row of buttons.
 * fill switches the page to a unit and rebuilds the tree from the T_ProfileKeeper container.
 * Choosing a tree item sets current_log_name and redraws. Reads go to the keeper, which answers
 * through device_updated. State kept per unit lives in hidden_columns, which also marks a unit as
 * known; in pending_reads, which holds an information read to be followed by a rows read; and in
 * last_reads, which feeds the read line of refusals and empty profiles.
 */
#include "pages/profiles/t_archivewidget.h"

#include "common/gui_constants.h"
#include "common/t_refusals.h"
#include "common/t_unidialog.h"
#include "pages/profiles/t_exceldialog.h"

#include <QComboBox>
#include <QCursor>
#include <QDateTimeEdit>
#include <QDebug>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableView>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

#include <utility>

namespace Korvel::GUI {

namespace {

const QString hide_column_txt = QStringLiteral("Скрыть столбец ");
const QString show_column_txt = QStringLiteral("Показать столбец ");
const QString no_checked_msg_txt = QStringLiteral("Нет отмеченных объектов");
const QString need_update_title_txt = QStringLiteral("Информация профиля не загружена");
const QString need_update_add_txt =
    QStringLiteral("Будет загружен список захватываемых объектов, количество записей и т.д.");
const QString need_update_comb_flag_txt = QStringLiteral("После окончания загрузки обновить данные автоматически");
const QString need_update_title;
const QString transparent_style = QStringLiteral("background-color: rgba(255, 255, 255, 0);\nborder: none;");
const QString chevrons_left = QStringLiteral(":/styles_resources/styles/chevrons-left.png");
const QString chevrons_right = QStringLiteral(":/styles_resources/styles/chevrons-right.png");
const QString chevrons_up = QStringLiteral(":/styles_resources/styles/chevrons-up.png");
const QString chevrons_down = QStringLiteral(":/styles_resources/styles/chevrons-down.png");
const QString table_icon = QStringLiteral(":/styles_resources/styles/table.png");
const wchar_t archive_log_pref[] = L"Архив";
const QString read_failed_txt = QStringLiteral("Не удалось прочитать %1: %2.");
const QString read_empty_txt = QStringLiteral("Записей нет: %1.");

constexpr int tree_width = 240;
// Width of the folded tree group and height of the folded info group.
constexpr int collapsed_size = 29;
constexpr int info_height = 95;
constexpr int margin = 9;
constexpr int tree_spacing = 2;
constexpr int info_spacing = 4;
constexpr int info_top = 6;
// Upper bound of the last-rows spin box.
constexpr int max_rows = 999999999;
constexpr int start_rows = 5;
// The read line names this many profiles of a group and counts the rest.
constexpr int named_per_reason = 3;

// Every widget is made inside its parent: one moved into a parent later is styled and polished again.
QPushButton* flat_button(QWidget* parent, const QString& name, const QSize& size, const QString& icon)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(name);
    button->setFixedSize(size);
    button->setFlat(true);
    // Transparent and borderless, so only the icon shows.
    button->setStyleSheet(transparent_style);
    button->setIcon(QIcon(icon));
    return button;
}

// The transparent strip 16 wide (vertical) or 16 high (horizontal) that holds a panel's fold button, put last
// into the parent's layout; gives the button.
QPushButton* fold_strip(QWidget* parent, const QString& name, const QString& button_name, const QSize& button_size,
                        const QString& icon, Qt::Orientation orientation)
{
    auto* strip = new QGroupBox(parent);
    strip->setObjectName(name);
    strip->setStyleSheet(transparent_style);
    QBoxLayout* layout = nullptr;
    if (orientation == Qt::Vertical) {
        // The strip is fixed across its axis, so the fold button keeps a thin lane beside or below
        // the panel.
        strip->setFixedWidth(16);
        layout = new QVBoxLayout(strip);
    } else {
        strip->setFixedHeight(16);
        layout = new QHBoxLayout(strip);
    }
    layout->setContentsMargins(0, 0, 0, 0);
    QPushButton* button = flat_button(strip, button_name, button_size, icon);
    layout->addWidget(button, 0, orientation == Qt::Vertical ? Qt::AlignTop : Qt::AlignLeft);
    // Requires parent to have a layout already; the strip goes after everything the layout holds.
    parent->layout()->addWidget(strip);
    return button;
}

QPushButton* push_button(QWidget* parent, const QString& name, const QString& text, int width)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setFixedSize(width, 30);
    return button;
}

QRadioButton* radio_button(QWidget* parent, const QString& name, const QString& text)
{
    auto* button = new QRadioButton(text, parent);
    button->setObjectName(name);
    button->setMinimumSize(200, 25);
    return button;
}

QDateTimeEdit* date_edit(QWidget* parent, const QString& name)
{
    auto* edit = new QDateTimeEdit(parent);
    edit->setObjectName(name);
    edit->setFixedHeight(30);
    edit->setCalendarPopup(true);
    edit->setDisplayFormat(QStringLiteral("dd.MM.yyyy hh:mm"));
    return edit;
}

QLineEdit* info_edit(QWidget* parent, const QString& name)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setReadOnly(true);
    edit->setFixedSize(80, 20);
    return edit;
}

Korvel::System::TDateTime to_tdatetime(const QDateTime& time)
{
    const QDate date = time.date();
    const QTime clock = time.time();
    // Each field of a valid QDateTime fits its narrow type: month 1..12, second 0..59, msec
    // 0..999.
    return Korvel::System::TDateTime(date.year(), static_cast<unsigned char>(date.month()),
                                     static_cast<unsigned char>(date.day()), static_cast<unsigned char>(clock.hour()),
                                     static_cast<unsigned char>(clock.minute()),
                                     static_cast<unsigned char>(clock.second()),
                                     static_cast<unsigned short>(clock.msec()));
}

} // namespace

T_ArchiveWidget::T_ArchiveWidget(QWidget* parent, Korvel::System::TLog* parent_log, T_ProfileKeeper* keeper,
                                 S_PageKind kind)
    : T_RedrawWidget(parent)
    , log(std::make_shared<Korvel::System::TLog>(parent_log, archive_log_pref))
    , keeper(keeper)
    , kind(std::move(kind))
{
    // The form must exist before connect_signals wires it and sets the date range. The buttons
    // start in the idle state.
    build_form();
    connect_signals(parent);
    set_doing_script_buttons_mode(false);
}

T_ArchiveWidget::~T_ArchiveWidget() = default;

// ---------------- the form ----------------

void T_ArchiveWidget::build_form()
{
    setWindowTitle(QStringLiteral("Form"));
    auto* layout = new QVBoxLayout(this);
    title_group = new QGroupBox(this);
    title_group->setObjectName(QStringLiteral("title_group"));
    title_label = new QLabel(kind.title, title_group);
    title_label->setObjectName(QStringLiteral("title_label"));
    title_label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    read_label = new QLabel(title_group);
    read_label->setObjectName(QStringLiteral("read_label"));
    // A narrow window wraps the line rather than cutting it or growing for it.
    read_label->setWordWrap(true);
    // Hidden until show_read_line has a non-empty line for the current unit.
    read_label->hide();
    auto* title_layout = new QVBoxLayout(title_group);
    title_layout->addWidget(title_label);
    title_layout->addWidget(read_label);
    layout->addWidget(title_group);

    main_group = new QGroupBox(this);
    main_group->setObjectName(QStringLiteral("main_group"));
    auto* main_layout = new QHBoxLayout(main_group);
    // table_group holds only the info strip until place_table adds the view below it, with
    // stretch.
    main_layout->addWidget(build_tree_group(main_group));
    table_group = new QGroupBox(main_group);
    table_group->setObjectName(QStringLiteral("table_group"));
    table_layout = new QVBoxLayout(table_group);
    table_layout->addWidget(build_info_group(table_group));
    main_layout->addWidget(table_group, 1);
    layout->addWidget(main_group, 1);

    layout->addWidget(build_button_group(this));
}

QWidget* T_ArchiveWidget::build_tree_group(QWidget* parent)
{
    tree_group = new QGroupBox(parent);
    tree_group->setObjectName(QStringLiteral("tree_group"));
    tree_group->setFixedWidth(tree_width);
    auto* layout = new QHBoxLayout(tree_group);
    layout->setSpacing(tree_spacing);
    layout->setContentsMargins(margin, margin, 0, margin);

    tree_panel = new QWidget(tree_group);
    auto* panel = new QVBoxLayout(tree_panel);
    panel->setContentsMargins(0, 0, 0, 0);
    tree = new QTreeWidget(tree_panel);
    tree->setObjectName(kind.tree_name);
    tree->setColumnCount(1);
    tree->setHeaderHidden(true);
    tree->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    tree->setRootIsDecorated(true);
    tree->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    panel->addWidget(tree, 1);

    settings_group = new QGroupBox(tree_panel);
    settings_group->setObjectName(kind.settings_name);
    settings_group->setMaximumHeight(220);
    auto* settings = new QVBoxLayout(settings_group);
    settings->setContentsMargins(4, 4, 4, 4);
    all_rows_button = radio_button(settings_group, QStringLiteral("all_rows_button"), QStringLiteral("Все записи"));
    last_rows_button =
        radio_button(settings_group, QStringLiteral("last_rows_button"), QStringLiteral("Последние записи, кол-во:"));
    last_rows_spin_box = new QSpinBox(settings_group);
    last_rows_spin_box->setObjectName(QStringLiteral("last_rows_spin_box"));
    last_rows_spin_box->setFixedSize(90, 30);
    last_rows_spin_box->setRange(0, max_rows);
    last_rows_spin_box->setValue(start_rows);
    last_rows_spin_box->setEnabled(false);
    range_button = radio_button(settings_group, QStringLiteral("range_button"), QStringLiteral("По диапазону дат: "));
    start_date_edit = date_edit(settings_group, QStringLiteral("start_date_edit"));
    end_date_edit = date_edit(settings_group, QStringLiteral("end_date_edit"));
    // Checked before the toggled signals are connected, so range_button_clicked does not run here;
    // the dates come from reset_range in connect_signals.
    range_button->setChecked(true);
    settings->addWidget(all_rows_button);
    settings->addWidget(last_rows_button);
    settings->addWidget(last_rows_spin_box);
    settings->addWidget(range_button);
    settings->addWidget(start_date_edit);
    settings->addWidget(end_date_edit);
    panel->addWidget(settings_group);
    layout->addWidget(tree_panel, 1);

    hide_tree_button = fold_strip(tree_group, QStringLiteral("hide_tree_group_box"), QStringLiteral("hide_tree_button"),
                                  QSize(15, 30), chevrons_left, Qt::Vertical);
    return tree_group;
}

QWidget* T_ArchiveWidget::build_info_group(QWidget* parent)
{
    info_group = new QGroupBox(parent);
    info_group->setObjectName(kind.info_name);
    info_group->setFixedHeight(info_height);
    auto* layout = new QVBoxLayout(info_group);
    layout->setSpacing(info_spacing);
    layout->setContentsMargins(margin, info_top, margin, 2);

    auto* fields = new QGridLayout;
    // Each row pairs a label text with the member pointer it fills, so a single loop both builds
    // and stores the three edits.
    const std::pair<const char*, QLineEdit* T_ArchiveWidget::*> rows[] = {
        {"Максимальное количество строк: ", &T_ArchiveWidget::max_rows_edit},
        {"Строк сейчас:", &T_ArchiveWidget::current_rows_edit},
        {"Период усреднения, (мин):", &T_ArchiveWidget::period_edit},
    };
    const QString edit_names[] = {QStringLiteral("max_rows"), QStringLiteral("current_rows"), QStringLiteral("period")};
    for (int row = 0; row < 3; ++row) {
        auto* label = new QLabel(QString::fromUtf8(rows[row].first), info_group);
        label->setObjectName(edit_names[row] + QStringLiteral("_label"));
        QLineEdit* edit = info_edit(info_group, edit_names[row] + QStringLiteral("_edit"));
        // Assigns through the member pointer; for example, row 1 sets current_rows_edit.
        this->*rows[row].second = edit;
        label->setBuddy(edit);
        fields->addWidget(label, row, 0);
        fields->addWidget(edit, row, 1);
    }
    // The empty third column takes the spare width, which keeps the labels and edits packed to the
    // left.
    fields->setColumnStretch(2, 1);
    fields->setVerticalSpacing(3);
    layout->addLayout(fields);

    hide_info_button = fold_strip(info_group, QStringLiteral("hide_info_group"), QStringLiteral("hide_info_button"),
                                  QSize(30, 15), chevrons_up, Qt::Horizontal);
    return info_group;
}

QWidget* T_ArchiveWidget::build_button_group(QWidget* parent)
{
    button_group = new QGroupBox(parent);
    button_group->setObjectName(QStringLiteral("button_group"));
    auto* layout = new QHBoxLayout(button_group);
    save_button = push_button(button_group, QStringLiteral("save_button"), QString(), 30);
    save_button->setToolTip(QStringLiteral("Сохранить в файл"));
    save_button->setIcon(QIcon(table_icon));
    ch_current_button = push_button(button_group, QStringLiteral("ch_current_button"), QString(), 30);
    ch_current_button->setToolTip(kind.settings_tip);
    ch_current_button->setIcon(QIcon(settings_icon_path));
    // Without kind.with_settings the button is never shown; with it, fill shows the button only to
    // a configurator client.
    if (!kind.with_settings)
        ch_current_button->hide();
    cancel_button = push_button(button_group, QStringLiteral("cancel_button"), QStringLiteral("Отменить"), 100);
    update_info_button = push_button(button_group, QStringLiteral("update_info_button"), kind.update_info_caption, 100);
    update_info_button->setToolTip(kind.update_info_tip);
    update_button = push_button(button_group, QStringLiteral("update_button"), QStringLiteral("Обновить"), 100);
    layout->addWidget(save_button);
    layout->addWidget(ch_current_button);
    layout->addStretch(1);
    layout->addWidget(cancel_button);
    layout->addWidget(update_info_button);
    layout->addWidget(update_button);
    return button_group;
}

void T_ArchiveWidget::connect_signals(QWidget* parent)
{
    connect(hide_tree_button, &QPushButton::clicked, this, &T_ArchiveWidget::hide_tree_button_clicked);
    connect(hide_info_button, &QPushButton::clicked, this, &T_ArchiveWidget::hide_info_button_clicked);
    connect(last_rows_button, &QRadioButton::toggled, this, &T_ArchiveWidget::last_rows_button_clicked);
    connect(range_button, &QRadioButton::toggled, this, &T_ArchiveWidget::range_button_clicked);
    connect(start_date_edit, &QDateTimeEdit::dateTimeChanged, this, &T_ArchiveWidget::start_date_changed);
    connect(end_date_edit, &QDateTimeEdit::dateTimeChanged, this, &T_ArchiveWidget::end_date_changed);
    connect(tree, &QTreeWidget::currentItemChanged, this, &T_ArchiveWidget::current_item_changed);
    connect(tree, &QTreeWidget::itemClicked, this, &T_ArchiveWidget::item_clicked);
    connect(tree, &QTreeWidget::itemExpanded, this, &T_ArchiveWidget::item_expanded);
    connect(update_button, &QPushButton::clicked, this, &T_ArchiveWidget::update_button_clicked);
    connect(update_info_button, &QPushButton::clicked, this, &T_ArchiveWidget::update_info_button_clicked);
    connect(cancel_button, &QPushButton::clicked, this, &T_ArchiveWidget::cancel_button_clicked);
    connect(save_button, &QPushButton::clicked, this, &T_ArchiveWidget::save_button_clicked);
    connect(ch_current_button, &QPushButton::clicked, this, &T_ArchiveWidget::whant_changed);
    connect_parent_signal(parent, SIGNAL(unit_has_state(QString, Korvel::GUI::E_UnitState)), this,
                          SLOT(unit_has_state(QString, Korvel::GUI::E_UnitState)));
    // keeper may be null, and every method that uses it checks it first.
    if (keeper)
        connect(keeper, &T_ProfileKeeper::device_updated, this, &T_ArchiveWidget::device_updated);
    // Runs after the date edits are connected, so each edit bounds the other. Worked example: with
    // the time at 12:00, end becomes 12:00 and caps start, and start becomes 12:00 the day before
    // and floors end.
    reset_range();
}

void T_ArchiveWidget::place_table(QWidget* area, QTableView* view)
{
    // Takes a view built by the caller inside area. The table gets a body menu for showing and
    // hiding columns and a header menu for hiding one.
    table = view;
    table->setObjectName(QStringLiteral("table"));
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setAlternatingRowColors(true);
    table->setTextElideMode(Qt::ElideNone);
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->setContextMenuPolicy(Qt::CustomContextMenu);
    table->horizontalHeader()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(table, &QWidget::customContextMenuRequested, this, &T_ArchiveWidget::table_menu_clicked);
    connect(table->horizontalHeader(), &QWidget::customContextMenuRequested, this, &T_ArchiveWidget::section_clicked);
    table_layout->addWidget(area, 1);
}

// ---------------- showing a unit ----------------

void T_ArchiveWidget::fill(const QString& unit, E_UnitState state, E_Type_of_Clients client, E_Protocols protocol_)
{
    current_unit = unit;
    // add_unit first, so the unit has the hidden_columns entry that other methods check to see
    // whether a unit is still known.
    add_unit(unit);
    client_type = client;
    protocol = protocol_;
    const T_ProfileContainer* container = keeper ? keeper->cget_container(kind.dlms_type) : nullptr;
    const bool has_profiles = container && !container->value(unit).isEmpty();
    if (has_profiles) {
        reset_range();
        // rebuilding_tree stops profile_chosen from redrawing on each current-item change during
        // the rebuild; one redraw follows.
        rebuilding_tree = true;
        rebuild_tree();
        rebuilding_tree = false;
        redraw();
        ch_current_button->setVisible(kind.with_settings && client_type == C_TOC_Configurator);
    } else {
        clear();
    }
    // A unit without profiles gets public mode: buttons and the main area are hidden, and
    // kind.no_profiles becomes the title.
    set_public_mode(!has_profiles);
    show_read_line();
    // The buttons are set for the unit's state last, once the page shows that unit.
    unit_has_state(unit, state);
}

void T_ArchiveWidget::add_unit(const QString& unit)
{
    // An existing entry is kept, so a unit added again keeps its hidden columns.
    if (!hidden_columns.contains(unit))
        hidden_columns.insert(unit, {});
}

void T_ArchiveWidget::rm_unit(const QString& unit)
{
    // Once the unit is gone from hidden_columns, a question still open in update_button_clicked
    // gives up for it.
    hidden_columns.remove(unit);
    pending_reads.remove(unit);
    last_reads.remove(unit);
}

void T_ArchiveWidget::cancel_has_result(const QString&, bool)
{
    // The result is only logged; the buttons follow unit_has_state.
    qDebug().noquote() << kind.cancel_line;
}

void T_ArchiveWidget::clear()
{
    tree->clear();
    tree_items.clear();
    title_label->clear();
    max_rows_edit->clear();
    current_rows_edit->clear();
    period_edit->clear();
    clear_views();
}

void T_ArchiveWidget::set_public_mode(bool on)
{
    button_group->setVisible(!on);
    main_group->setVisible(!on);
    if (on) {
        title_label->setText(kind.no_profiles);
        title_label->setAlignment(Qt::AlignCenter);
    } else {
        title_label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }
}

void T_ArchiveWidget::set_parent_mode(bool on)
{
    // Used while the root is current: no profile is chosen, so the views and information are
    // emptied and the strip is hidden.
    info_group->setVisible(!on);
    if (on) {
        clear_views();
        max_rows_edit->clear();
        current_rows_edit->clear();
        period_edit->clear();
    }
}

std::optional<E_ProfileType> T_ArchiveWidget::page_type() const
{
    // Maps the connection protocol to this page's profile type. Other protocols give none, and
    // then reading, information reads and saving stop.
    switch (protocol) {
    case C_Prot_DLMS:
        return kind.dlms_type;
    case C_Prot_GOST:
        return kind.gost_type;
    default:
        return std::nullopt;
    }
}

// ---------------- the tree ----------------

void T_ArchiveWidget::fill_dlms_tree(const QString& root_text, int root_type)
{
    tree->clear();
    tree_items.clear();
    // The root holds each profile of the current unit as a checkable child. tree_items maps each
    // child to its log name and never holds the root.
    auto* root = new QTreeWidgetItem(tree, root_type);
    root->setText(0, root_text);
    root->setFlags(root->flags() | Qt::ItemIsUserCheckable);
    root->setCheckState(0, Qt::Unchecked);
    // The root starts unchecked, so the remembered click state is reset to match it.
    last_check_state = Qt::Unchecked;
    const T_ProfileContainer* container = keeper ? keeper->cget_container(kind.dlms_type) : nullptr;
    if (!container || !container->contains(current_unit))
        return;
    QTreeWidgetItem* current = nullptr;
    const T_ProfileMap& profiles = (*container)[current_unit];
    for (auto it = profiles.cbegin(); it != profiles.cend(); ++it) {
        auto* child = new QTreeWidgetItem(root, 0);
        child->setFlags(child->flags() | Qt::ItemIsUserCheckable);
        child->setCheckState(0, Qt::Unchecked);
        child->setText(0, it.value().shown_name());
        tree_items.insert(child, it.key());
        // The profile shown before is selected again if still present. With no profile chosen the
        // root is selected. If the remembered profile is gone, no item becomes current.
        if (it.key() == current_log_name)
            current = child;
    }
    // Uses the expansion remembered by item_expanded, so the rebuild keeps how the root was shown.
    root->setExpanded(root_expanded);
    if (current)
        tree->setCurrentItem(current);
    else if (current_log_name.isEmpty())
        tree->setCurrentItem(root);
}

void T_ArchiveWidget::current_item_changed(QTreeWidgetItem* current, QTreeWidgetItem*)
{
    if (!current)
        return;
    title_label->clear();
    // The root clears the chosen profile only when it has children; a childless root changes
    // nothing past the cleared title.
    if (!current->parent()) {
        if (current->childCount() > 0) {
            current_log_name.clear();
            set_parent_mode(true);
        }
        return;
    }
    // Items missing from tree_items are ignored.
    if (tree_items.contains(current)) {
        set_parent_mode(false);
        profile_chosen(tree_items.value(current));
    }
}

void T_ArchiveWidget::profile_chosen(const QString& log_name)
{
    // set_title reads the tree's current item, which is already the new one when called from
    // current_item_changed.
    set_title();
    current_log_name = log_name;
    if (!rebuilding_tree)
        redraw();
}

void T_ArchiveWidget::set_title()
{
    title_label->clear();
    QTreeWidgetItem* item = tree->currentItem();
    if (item && tree_items.contains(item))
        title_label->setText(item->text(0) + QStringLiteral(" (") + tree_items.value(item) + ')');
}

void T_ArchiveWidget::item_clicked(QTreeWidgetItem* item, int column)
{
    // Items without a check box (a page's own views, a list of events) leave the boxes as they are.
    if (!item || !item->data(column, Qt::CheckStateRole).isValid())
        return;
    // A child click marks the parent checked when all siblings are checked and unchecked when none
    // are. A mixed set leaves the parent as it was. Worked example: with three children, two of
    // them checked, checking the third gives checked 3, so the root becomes Checked.
    if (QTreeWidgetItem* parent = item->parent()) {
        int checked = 0;
        for (int i = 0; i < parent->childCount(); ++i)
            checked += parent->child(i)->checkState(column) == Qt::Checked ? 1 : 0;
        if (checked == parent->childCount())
            parent->setCheckState(column, Qt::Checked);
        else if (checked == 0)
            parent->setCheckState(column, Qt::Unchecked);
    }
    const Qt::CheckState state = item->checkState(column);
    // A click whose state matches last_check_state changes nothing further; otherwise the state is
    // pushed down to the item's children.
    if (state == last_check_state)
        return;
    for (int i = 0; i < item->childCount(); ++i)
        item->child(i)->setCheckState(column, state);
    last_check_state = state;
}

void T_ArchiveWidget::item_expanded(QTreeWidgetItem* item)
{
    // Only the root's expansion is remembered; children's expansion is not tracked.
    if (item && !item->parent())
        root_expanded = item->isExpanded();
}

void T_ArchiveWidget::get_checked(QVector<QString>& out, bool clear_first) const
{
    if (clear_first)
        out.clear();
    // Walks every item in tree order, root included, but takes only those in tree_items, that is,
    // the profile children.
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if (tree_items.contains(*it) && (*it)->checkState(0) == Qt::Checked)
            out.append(tree_items.value(*it));
}

bool T_ArchiveWidget::is_checked(const QString& log_name) const
{
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if (tree_items.value(*it) == log_name && tree_items.contains(*it))
            return (*it)->checkState(0) == Qt::Checked;
    return false;
}

// ---------------- the information ----------------

void T_ArchiveWidget::fill_information()
{
    // Cleared first, so a missing unit or profile leaves the fields blank rather than showing the
    // previous profile.
    max_rows_edit->clear();
    current_rows_edit->clear();
    period_edit->clear();
    const T_ProfileContainer* container = keeper ? keeper->cget_container(kind.dlms_type) : nullptr;
    // value() yields an empty map for an unknown unit, so the lookup adds nothing to the keeper's
    // container.
    if (!container || !container->value(current_unit).contains(current_log_name))
        return;
    const T_ProfileObject& profile = (*container)[current_unit][current_log_name];
    max_rows_edit->setText(QString::number(profile.entries_max));
    current_rows_edit->setText(QString::number(profile.entries_used));
    period_edit->setText(QString::number(profile.period_min));
}

// ---------------- the row selector ----------------

void T_ArchiveWidget::reset_range()
{
    // The bounds are cleared first so the new dates are not clamped by the old ones; setting the
    // dates re-applies the bounds through the changed slots.
    start_date_edit->clearMaximumDateTime();
    end_date_edit->clearMinimumDateTime();
    const QDateTime now = QDateTime::currentDateTime();
    end_date_edit->setDateTime(now);
    start_date_edit->setDateTime(now.addDays(-1));
}

void T_ArchiveWidget::place_sort_group(int max_height)
{
    sort_group = new QGroupBox(settings_group);
    sort_group->setObjectName(QStringLiteral("sort_group"));
    auto* layout = new QVBoxLayout(sort_group);
    layout->setContentsMargins(0, 0, 0, 0);
    sort_label = new QLabel(QStringLiteral("Порядок сортировки"), sort_group);
    sort_label->setObjectName(QStringLiteral("sort_label"));
    sort_combo_box = new QComboBox(sort_group);
    sort_combo_box->setObjectName(QStringLiteral("sort_combo_box"));
    sort_label->setBuddy(sort_combo_box);
    sort_combo_box->setFixedHeight(30);
    sort_combo_box->setMaximumWidth(180);
    layout->addWidget(sort_label);
    layout->addWidget(sort_combo_box);
    // Assumes the QVBoxLayout built in build_tree_group. The sort group sits under a stretch at
    // the bottom, and max_height replaces the earlier cap of 220.
    auto* settings = static_cast<QVBoxLayout*>(settings_group->layout());
    settings->addStretch(1);
    settings->addWidget(sort_group);
    settings_group->setMaximumHeight(max_height);
}

void T_ArchiveWidget::last_rows_button_clicked(bool checked)
{
    last_rows_spin_box->setEnabled(checked);
}

void T_ArchiveWidget::range_button_clicked(bool checked)
{
    start_date_edit->setEnabled(checked);
    end_date_edit->setEnabled(checked);
    // Switching to a range always starts from the last day rather than the dates used before.
    if (checked)
        reset_range();
}

void T_ArchiveWidget::start_date_changed(const QDateTime& time)
{
    end_date_edit->setMinimumDateTime(time);
}

void T_ArchiveWidget::end_date_changed(const QDateTime& time)
{
    start_date_edit->setMaximumDateTime(time);
}

T_ArchiveWidget::T_Selector T_ArchiveWidget::get_selector() const
{
    T_Selector selector;
    if (all_rows_button->isChecked()) {
        selector.SelectorType = T_Selector::C_None;
    } else if (range_button->isChecked()) {
        selector.SelectorType = T_Selector::C_ByDate;
        selector.FromDate = to_tdatetime(start_date_edit->dateTime());
        selector.ToDate = to_tdatetime(end_date_edit->dateTime());
    } else if (last_rows_button->isChecked()) {
        // For last rows only the type is set; the count travels separately as the count argument
        // to the keeper. With no radio button checked, the default selector is returned.
        selector.SelectorType = T_Selector::C_ByRows;
    }
    return selector;
}

// ---------------- reading ----------------

void T_ArchiveWidget::update_button_clicked()
{
    if (!keeper)
        return;
    QVector<QString> names;
    if (!checked_names(names))
        return;
    const std::optional<E_ProfileType> type = page_type();
    if (!type) {
        qDebug().noquote() << kind.unknown_protocol;
        return;
    }
    // For a last-rows read, the first checked profile whose information the keeper lacks raises a
    // question. Accepting records the wish in pending_reads and starts an information read
    // instead, and device_updated later starts the rows read if auto_update is set. Declining
    // reads nothing. When every profile has information, the rows read starts at once.
    if (last_rows_button->isChecked()) {
        for (const QString& name : names) {
            if (keeper->has_profile_info(current_unit, name, *type))
                continue;
            // The question runs the event loop: the unit's record is looked up again after it, and a unit
            // removed meanwhile asks for nothing.
            const QString unit = current_unit;
            // The dialog's check box starts from the unit's last answer, and that answer is stored
            // even when the dialog is declined.
            bool auto_update = pending_reads.value(unit).auto_update;
            const bool accepted = exec_need_update_profile(auto_update);
            if (!hidden_columns.contains(unit) || unit != current_unit)
                return;
            S_PendingRead& read = pending_reads[unit];
            read.auto_update = auto_update;
            if (!accepted)
                return;
            read.pending_update = true;
            // Selector, count and type are saved now, because the rows read runs later, when the
            // widgets may hold other values.
            read.saved_selector = get_selector();
            read.saved_count = static_cast<unsigned int>(last_rows_spin_box->value());
            read.type = *type;
            update_info();
            return;
        }
    }
    updating_prof(current_unit, names);
}

void T_ArchiveWidget::updating_prof(const QString& unit, const QVector<QString>& log_names)
{
    if (!keeper || log_names.isEmpty())
        return;
    // The old read line is dropped before each new read; operator[] creates the unit's record if
    // it is missing.
    forget_read(unit);
    S_PendingRead& read = pending_reads[unit];
    // A pending follow-up with auto_update uses the settings saved at the question, not the
    // widgets' current ones. The flag is cleared in either case, so a later information read does
    // not trigger a second rows read.
    const bool follows = read.pending_update && read.auto_update;
    read.pending_update = false;
    if (follows) {
        keeper->update(unit, asker(), log_names, read.type, read.saved_selector, read.saved_count);
        return;
    }
    const std::optional<E_ProfileType> type = page_type();
    if (!type)
        return;
    // The count is 0 unless last rows is chosen.
    const unsigned int count =
        last_rows_button->isChecked() ? static_cast<unsigned int>(last_rows_spin_box->value()) : 0;
    keeper->update(unit, asker(), log_names, *type, get_selector(), count);
}

void T_ArchiveWidget::update_info_button_clicked()
{
    update_info();
}

void T_ArchiveWidget::update_info()
{
    if (!keeper)
        return;
    QVector<QString> names;
    if (!checked_names(names))
        return;
    // Only the current unit is read, and its read line is cleared first.
    if (const std::optional<E_ProfileType> type = page_type()) {
        forget_read(current_unit);
        keeper->update_info(current_unit, asker(), names, *type);
    }
}

bool T_ArchiveWidget::exec_need_update_profile(bool& auto_update)
{
    T_UniDialog dialog(this, true, need_update_comb_flag_txt, auto_update);
    dialog.setWindowTitle(need_update_title);
    dialog.set_title_txt(need_update_title_txt);
    dialog.set_add_txt(need_update_add_txt);
    const bool accepted = dialog.exec() == QDialog::Accepted;
    // auto_update is both the dialog's initial flag and, afterwards, the flag the user left,
    // whichever button closed the dialog.
    auto_update = dialog.get_flag();
    return accepted;
}

bool T_ArchiveWidget::checked_names(QVector<QString>& names) const
{
    // Tells the user and returns false when nothing is checked.
    get_checked(names, true);
    if (names.isEmpty())
        exec_no_checked_msg();
    return !names.isEmpty();
}

void T_ArchiveWidget::exec_no_checked_msg()
{
    QMessageBox box(QMessageBox::NoIcon, QString(), no_checked_msg_txt, QMessageBox::Ok);
    box.exec();
}

void T_ArchiveWidget::device_updated(QString device_name, QVector<QString> log_names,
                                     T_ProfileKeeper::E_ProfileScriptType script_type, QVariant, QWidget* waiter)
{
    // Only reads this page asked for (waiter is asker()) and of this page's script types are
    // remembered. rows is false for information reads and true otherwise, which picks the failure
    // field read_line reports.
    if (waiter == asker() && is_page_read(script_type))
        last_reads.insert(device_name, {log_names, script_type != kind.dlms_info && script_type != kind.gost_info});
    // Any update for the shown unit redraws, including reads asked for elsewhere.
    if (device_name == current_unit) {
        redraw();
        show_read_line();
    }
    // Only an information result can release a pending rows read.
    if (script_type != kind.dlms_info && script_type != kind.gost_info)
        return;
    auto read = pending_reads.find(device_name);
    if (read == pending_reads.end() || !read->pending_update)
        return;
    // With auto_update the rows read follows for the same log names; otherwise the pending wish is
    // dropped.
    if (read->auto_update)
        updating_prof(device_name, log_names);
    else
        read->pending_update = false;
}

bool T_ArchiveWidget::is_page_read(T_ProfileKeeper::E_ProfileScriptType script_type) const
{
    // C_PST_None never counts, whatever kind's types hold.
    return script_type != T_ProfileKeeper::C_PST_None &&
           (script_type == kind.dlms_info || script_type == kind.gost_info ||
            script_type == T_ProfileKeeper::to_update_prfls_script_type(kind.dlms_type) ||
            script_type == T_ProfileKeeper::to_update_prfls_script_type(kind.gost_type));
}

void T_ArchiveWidget::forget_read(const QString& unit)
{
    last_reads.remove(unit);
    if (unit == current_unit)
        show_read_line();
}

QString T_ArchiveWidget::read_line(const QString& unit, bool whole) const
{
    const auto read = last_reads.constFind(unit);
    const T_ProfileContainer* container = keeper ? keeper->cget_container(kind.dlms_type) : nullptr;
    if (read == last_reads.cend() || !container)
        return QString();
    const auto named = [](const T_ProfileObject& profile, const QString& log_name) {
        const QString name = profile.shown_name();
        return name.isEmpty() ? log_name : name + QStringLiteral(" (") + log_name + QLatin1Char(')');
    };
    // whole passes -1 in place of named_per_reason; this is the form used for the tool tip.
    const int named_at_most = whole ? -1 : named_per_reason;
    // The refused ones grouped by the meter's answer, each answer once, in the order first met.
    T_Refusals refused;
    QStringList empty;
    // A copy of the unit's profiles; profiles removed since the read are skipped.
    const T_ProfileMap profiles = container->value(unit);
    for (const QString& log_name : read->log_names) {
        const auto profile = profiles.constFind(log_name);
        if (profile == profiles.cend())
            continue;
        // Rows reads report rows_failure and information reads report read_failure. On a rows
        // read, a profile without a failure that stores no rows counts as empty.
        const QString& failure = read->rows ? profile->rows_failure : profile->read_failure;
        if (!failure.isEmpty())
            refused.add(named(*profile, log_name), failure);
        else if (read->rows && profile->stored_rows() == 0)
            empty << named(*profile, log_name);
    }
    QStringList parts;
    if (!refused.empty())
        parts << read_failed_txt.arg(refused.count() == 1 ? kind.part_one : kind.part_many,
                                     refused.text(named_at_most));
    if (!empty.isEmpty())
        parts << read_empty_txt.arg(T_Refusals::listed(empty, named_at_most));
    // Empty when nothing failed and nothing was empty, which hides the label in show_read_line.
    return parts.join(QLatin1Char(' '));
}

// The names past the first few are in the tool tip.
void T_ArchiveWidget::show_read_line()
{
    const QString line = read_line(current_unit, false);
    const QString whole = read_line(current_unit, true);
    read_label->setText(line);
    // The tool tip is set only when the short line leaves names out.
    read_label->setToolTip(whole == line ? QString() : whole);
    read_label->setVisible(!line.isEmpty());
}

// ---------------- buttons ----------------

void T_ArchiveWidget::cancel_button_clicked()
{
    emit cancel_has_state(current_unit, true, this);
}

void T_ArchiveWidget::whant_changed()
{
    emit whant_to_be_changed(current_unit, current_log_name);
}

void T_ArchiveWidget::unit_has_state(QString name, E_UnitState state)
{
    // States of all units are kept, but the buttons follow only the current unit. A running script
    // enables cancel and disables both reads.
    units_states.insert(name, state);
    if (name == current_unit)
        set_doing_script_buttons_mode(state == C_UnitState_Script);
}

void T_ArchiveWidget::set_doing_script_buttons_mode(bool is_doing)
{
    cancel_button->setEnabled(is_doing);
    update_button->setEnabled(!is_doing);
    update_info_button->setEnabled(!is_doing);
}

// ---------------- saving ----------------

void T_ArchiveWidget::save_button_clicked()
{
    if (!keeper)
        return;
    const std::optional<E_ProfileType> type = page_type();
    if (!type) {
        qDebug().noquote() << kind.unknown_protocol;
        return;
    }
    // Copied at the click, so the hidden columns of the current unit as they stand then are
    // excluded from the file.
    const QMap<QString, QMap<int, QString>> excluded = hidden_columns.value(current_unit);
    const T_ProfileContainer* container = keeper->cget_container(*type);
    if (!container || !container->contains(current_unit))
        return;
    QVector<T_ExcelDialog::T_GUIProfState> states;
    const T_ProfileMap& profiles = (*container)[current_unit];
    // One entry per profile for the dialog: whether it is current, checked, has information
    // loaded, or holds no rows.
    for (auto it = profiles.cbegin(); it != profiles.cend(); ++it) {
        T_ExcelDialog::T_GUIProfState state;
        state.name = it.value().shown_name();
        state.log_name = it.key();
        state.is_current = it.key() == current_log_name;
        state.is_checked = is_checked(it.key());
        state.is_updated = keeper->has_profile_info(current_unit, it.key(), *type);
        state.is_empty = !keeper->has_profile_rows(current_unit, it.key(), *type);
        states.append(state);
    }
    T_ExcelDialog dialog(this, states);
    if (dialog.exec() == QDialog::Accepted)
        keeper->save(current_unit, dialog.get_profiles(), *type, 3, excluded, T_BaseWidget::data_view_stat);
}

// ---------------- collapsing ----------------

void T_ArchiveWidget::hide_tree_button_clicked()
{
    QLayout* layout = tree_group->layout();
    const QMargins margins = layout->contentsMargins();
    // isVisibleTo the group tells whether the panel is shown inside it, even while the whole page
    // is hidden.
    const bool collapse = tree_panel->isVisibleTo(tree_group);
    tree_panel->setVisible(!collapse);
    // Collapsed, the group is 29 wide with no side margins, leaving just the fold strip. Expanded,
    // it is back to 240 wide with a left margin of 9, while the right margin stays as it is.
    if (collapse) {
        tree_group->setFixedWidth(collapsed_size);
        hide_tree_button->setIcon(QIcon(chevrons_right));
        layout->setSpacing(0);
        layout->setContentsMargins(0, margins.top(), 0, margins.bottom());
    } else {
        tree_group->setFixedWidth(tree_width);
        hide_tree_button->setIcon(QIcon(chevrons_left));
        layout->setSpacing(tree_spacing);
        layout->setContentsMargins(margin, margins.top(), margins.right(), margins.bottom());
    }
    // The table's width changes, so whether to stretch the last section is decided again.
    strech_last_section();
}

void T_ArchiveWidget::hide_info_button_clicked()
{
    QLayout* layout = info_group->layout();
    const QMargins margins = layout->contentsMargins();
    // Only direct children are toggled. The fold strip is kept visible by its object name, so the
    // button stays reachable.
    const QList<QWidget*> fields = info_group->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    for (QWidget* field : fields)
        if (field->objectName() != QStringLiteral("hide_info_group"))
            field->setVisible(info_hidden);
    // info_hidden is the state before the click, so false means collapse now.
    if (!info_hidden) {
        info_group->setFixedHeight(collapsed_size);
        hide_info_button->setIcon(QIcon(chevrons_down));
        layout->setSpacing(0);
        layout->setContentsMargins(margins.left(), 0, margins.right(), 0);
    } else {
        info_group->setFixedHeight(info_height);
        hide_info_button->setIcon(QIcon(chevrons_up));
        layout->setSpacing(info_spacing);
        layout->setContentsMargins(margins.left(), info_top, margins.right(), margins.bottom());
    }
    info_hidden = !info_hidden;
}

void T_ArchiveWidget::strech_last_section()
{
    if (!table || !table->model())
        return;
    // Worked example: columns of 100 and 120 plus a row header of 30 give 250. Against a table 400
    // wide that fits, so the last section stretches. No columns give 0, which never counts as
    // fitting. A collapsed tree also turns stretching on.
    int width = 0;
    for (int column = 0; column < table->model()->columnCount(); ++column)
        width += table->columnWidth(column);
    if (table->model()->rowCount() > 0)
        width += table->verticalHeader()->width();
    const bool fits = width != 0 && width < table->width();
    table->horizontalHeader()->setStretchLastSection(fits || !tree_panel->isVisibleTo(tree_group));
}

// ---------------- hiding columns ----------------

QString T_ArchiveWidget::header_text(int column) const
{
    return table->model()->headerData(column, Qt::Horizontal).toString();
}

void T_ArchiveWidget::rehide_columns()
{
    if (!table || !table->model())
        return;
    // Every column is set, so columns hidden for another profile are shown again.
    const QMap<int, QString> hidden = hidden_columns.value(current_unit).value(current_log_name);
    for (int column = 0; column < table->model()->columnCount(); ++column)
        table->setColumnHidden(column, hidden.contains(column));
}

void T_ArchiveWidget::section_clicked(const QPoint& position)
{
    if (!table || !table->model())
        return;
    const int column = table->horizontalHeader()->logicalIndexAt(position.x());
    // A click past the last section gives -1, and nothing happens.
    if (column < 0 || !table->model()->headerData(column, Qt::Horizontal).isValid())
        return;
    const QString text = header_text(column);
    QMenu menu(this);
    QAction* hide = menu.addAction(hide_column_txt + text);
    if (menu.exec(QCursor::pos()) != hide)
        return;
    table->setColumnHidden(column, true);
    // Stored only for a known unit, keyed by column, with the show_column_txt text the body menu
    // will offer.
    if (hidden_columns.contains(current_unit))
        hidden_columns[current_unit][current_log_name].insert(column, show_column_txt + text);
}

void T_ArchiveWidget::table_menu_clicked(const QPoint&)
{
    if (!table || !table->model() || !keeper || !hidden_columns.contains(current_unit))
        return;
    const std::optional<E_ProfileType> type = page_type();
    QMenu menu(this);
    // Show actions come first, one per hidden column of the current profile.
    const QMap<int, QString> hidden = hidden_columns[current_unit].value(current_log_name);
    for (const QString& show : hidden)
        menu.addAction(show);
    if (!hidden.isEmpty())
        menu.addSeparator();
    QMap<QString, int> hide_map;
    const int columns = table->model()->columnCount();
    // Hide actions appear only when the model's column count equals the number of names
    // get_profile_info_names_lognames returns for this profile.
    if (type && columns == keeper->get_profile_info_names_lognames(current_unit, current_log_name, *type,
                                                                   T_BaseWidget::data_view_stat)
                               .size()) {
        for (int column = 0; column < columns; ++column) {
            if (hidden.contains(column))
                continue;
            const QString text = hide_column_txt + header_text(column);
            hide_map.insert(text, column);
            menu.addAction(text);
        }
    }
    // The chosen text is tried as both a show and a hide action. Stored texts begin with
    // show_column_txt and hide texts with hide_column_txt, so at most one of the two matches.
    if (QAction* chosen = menu.exec(QCursor::pos())) {
        const QString text = chosen->text();
        do_show_action(text);
        do_hidden_action(text, hide_map);
    }
    // An emptied profile entry is removed, so the map keeps only profiles that have hidden
    // columns.
    auto unit = hidden_columns.find(current_unit);
    if (unit != hidden_columns.end() && unit->contains(current_log_name) && unit->value(current_log_name).isEmpty())
        unit->remove(current_log_name);
}

void T_ArchiveWidget::do_show_action(const QString& text)
{
    auto unit = hidden_columns.find(current_unit);
    if (unit == hidden_columns.end() || !unit->contains(current_log_name))
        return;
    QMap<int, QString>& hidden = (*unit)[current_log_name];
    // Every column whose text matches is shown, so two hidden columns with the same header both
    // come back.
    for (auto it = hidden.begin(); it != hidden.end();) {
        if (it.value() == text) {
            table->setColumnHidden(it.key(), false);
            it = hidden.erase(it);
        } else {
            ++it;
        }
    }
}

void T_ArchiveWidget::do_hidden_action(const QString& text, const QMap<QString, int>& hide_map)
{
    if (!hidden_columns.contains(current_unit) || !hide_map.contains(text))
        return;
    const int column = hide_map.value(text);
    table->setColumnHidden(column, true);
    // The header is recovered by dropping the hide prefix; for example, hide_column_txt + name is
    // stored as show_column_txt + name for that column.
    hidden_columns[current_unit][current_log_name].insert(column, show_column_txt + text.mid(hide_column_txt.size()));
}

} // namespace Korvel::GUI
