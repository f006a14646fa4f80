/*
 * Builds, in code, a two-sided page for changing a meter profile's capture period and capture
 * list: the left side shows the chosen profile, its kept period, two filter trees and a check box
 * for every possible capture object, and the right side holds the write settings and a check box
 * for every object of the list to write. Per unit, two maps of boxes keyed by logical name hold
 * the state: all_objects for the possible objects and new_objects for the list to write. Ticking a
 * possible box adds a matching list box, and unticking either box removes the pair. Data comes
 * from the profile keeper: fill, fill_items and fill_current_data lead to fill_current_widgets,
 * which rebuilds every box for the current unit and profile. update and write hand scripts to the
 * keeper, whose answers arrive in device_updated and count only when their waiter is this page.
 */
#include "pages/configuration/t_profilewritewidget.h"

#include "common/t_commonfcns.h"
#include "pages/profiles/t_editableprofilekeeper.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDebug>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSpacerItem>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <array>

namespace Korvel::GUI {

using Korvel::Elmeter::TSPS_EditableProfileItem;

namespace {

// Prefix of the page's own log, made from the parent log in the constructor.
const wchar_t* const prof_w_log_pref = L"Конфигурация профилей данных";

const QString period_tabel_txt = QStringLiteral("Период захвата: ");
const QString minute_txt = QStringLiteral(" мин.");
// Protocols other than DLMS offer this single period; its item data is 1800 seconds, that is 30 ×
// 60.
const QStringList gost_capture_periods = {QStringLiteral("30 минут")};
constexpr int gost_capture_period_sec = 1800;
const QString root_filter_item_txt = QStringLiteral("Все");
// physical_item_of takes a child by the object's physical type number, so this order must follow
// that numbering; the last entry catches every type out of range.
const QStringList physical_types_filter = {QStringLiteral("Энергия"), QStringLiteral("Мощность"),
                                           QStringLiteral("Ток/Напряжение"), QStringLiteral("Прочее")};
// key_word_item_of tests only the first three words of this list and of add_key_word_filter, in
// order; the last entry catches names that match none of them.
const QStringList key_word_filter = {QStringLiteral("Активная"), QStringLiteral("Реактивная"),
                                     QStringLiteral("Полная"), QStringLiteral("Прочее")};
// The second form of each key word, in the same order.
const QStringList add_key_word_filter = {QStringLiteral("активная"), QStringLiteral("реактивная"),
                                         QStringLiteral("Полная"), QStringLiteral("Прочее")};
const QString new_objects_checked_txt = QStringLiteral("Отмечено элементов ");
const QString new_objects_max_txt = QStringLiteral("(макс. ");
const QString w_p_obj_max_cnt_msg = QStringLiteral("Достигнуто максимальное количество объектов захвата");
const QString w_p_is_reqv_msg = QStringLiteral("Объект является обязательным и не может быть удален");
const QString w_p_no_unit_data_txt = QStringLiteral("Требуется сначала обновить данные");
const QString w_p_no_data_txt = QStringLiteral("Список кадров пуст и не ожет быть записан.");
const QString w_p_no_settings_txt = QStringLiteral("Нет выбранных настроек записи.");
const QString w_p_no_period_txt = QStringLiteral("Не выбран период захвата для записи.");
const QString w_p_dropped_txt =
    QStringLiteral("Следующие объекты списка захвата счётчика не войдут в записываемый список:\n");
const QString w_p_dropped_question_txt = QStringLiteral("\nЗаписать список без них?");
const QString w_p_period_not_offered_txt = QStringLiteral("Период захвата счётчика отсутствует в списке допустимых");

// Width of the filter group when open; the collapsed group keeps only the 20-pixel strip with the
// hide button.
constexpr int filter_width = 230;
constexpr int filter_collapsed_width = 20;
constexpr int seconds_per_minute = 60;

// Resource icons of the hide button: left while the filters are open, right while they are
// collapsed.
const char* const left_icon = ":/styles_resources/styles/chevrons-left.png";
const char* const right_icon = ":/styles_resources/styles/chevrons-right.png";

// A period in minutes as the user reads it: whole minutes plain, a part of a minute as a fraction.
QString minutes_text(uint64_t seconds)
{
    // Example: 1800 seconds give "30"; 90 seconds give 1.5 and show "1.5"; 100 seconds show
    // "1.667", four significant digits.
    if (seconds % seconds_per_minute == 0)
        return QString::number(seconds / seconds_per_minute);
    return QString::number(static_cast<double>(seconds) / seconds_per_minute, 'g', 4);
}

QString caption_of(const QString& name, const QString& log_name)
{
    // The caption of every box and the text of every dropped-object line: the name followed by the
    // logical name in brackets.
    return name + " (" + log_name + ")";
}

// The key word stands as a word of the name: "активная" is not found inside "реактивная".
bool has_word(const QString& name, const QString& word)
{
    // The word must have the start or a non-word character before it and the end or a non-word
    // character after it. The Unicode option makes \W treat Cyrillic letters as word characters,
    // so the letter before "активная" inside "реактивная" blocks the match; escape keeps any
    // special character of the word literal.
    const QRegularExpression pattern(QStringLiteral("(^|\\W)") + QRegularExpression::escape(word) +
                                         QStringLiteral("($|\\W)"),
                                     QRegularExpression::UseUnicodePropertiesOption);
    return pattern.match(name).hasMatch();
}

QString describe(const T_ProfileSubObject& object)
{
    return caption_of(object.full_name, object.logical_name);
}

// A capture object of the meter that is not among the possible ones: its name where the reference knows one,
// its class and attribute, and its logical name.
QString unknown_caption(const T_ProfileSubObject& object)
{
    // A meter object with no reference name gets a generic one, and class and attribute are added,
    // giving for example "name, класс 3, атрибут 2 (logical name)".
    const QString name = object.full_name.isEmpty() ? QStringLiteral("Объект счётчика") : object.full_name;
    return caption_of(name + QStringLiteral(", класс ") + QString::number(object.class_id) +
                          QStringLiteral(", атрибут ") + QString::number(object.attribute),
                      object.logical_name);
}

QTreeWidgetItem* checked_item(const QString& text)
{
    // Filter items start ticked, so at first every possible object is shown.
    auto* item = new QTreeWidgetItem(QStringList{text});
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(0, Qt::Checked);
    return item;
}

} // namespace

T_ProfileWriteWidget::T_ProfileWriteWidget(QWidget* parent, Korvel::System::TLog* parent_log,
                                           T_ProfileKeeper* keeper, T_HelpHandler*)
    : QWidget(parent)
    , log(std::make_unique<Korvel::System::TLog>(parent_log, prof_w_log_pref))
    , keeper(keeper)
{
    // The form comes first: fill_filter and the connections below need the trees, the group and
    // the button it creates.
    build_form();
    fill_filter();
    hide_filter_button->setIcon(QIcon(left_icon));

    // activated fires only on the user's choice, not on setCurrentIndex; set_current_profile
    // therefore calls fill_current_data itself.
    connect(profile_combo_box, QOverload<int>::of(&QComboBox::activated), this,
            &T_ProfileWriteWidget::profile_combo_box_current_index_changed);
    connect(hide_filter_button, &QPushButton::clicked, this, &T_ProfileWriteWidget::hide_filter_button_clicked);
    connect(key_word_tree, &QTreeWidget::itemClicked, this, &T_ProfileWriteWidget::key_word_item_clicked);
    connect(physical_type_tree, &QTreeWidget::itemClicked, this, &T_ProfileWriteWidget::physical_type_item_clicked);
    connect(write_period_check_box, &QCheckBox::toggled, this, &T_ProfileWriteWidget::write_period_check_box_checked);
    // The keeper may be absent; every method that reads it checks for that first.
    if (keeper) {
        connect(keeper, &T_ProfileKeeper::device_updated, this, &T_ProfileWriteWidget::device_updated);
        connect(keeper, &T_ProfileKeeper::script_finished, this, &T_ProfileWriteWidget::store_script_finished);
    }
    // Ticked and unticked, so that the note on clearing ends hidden.
    write_period_check_box->setChecked(true);
    write_period_check_box->setChecked(false);
    // Both write choices start unticked, so a write needs the user to tick at least one.
    write_objects_list_check_box->setChecked(false);
}

T_ProfileWriteWidget::~T_ProfileWriteWidget() = default;

// ================= form =================

void T_ProfileWriteWidget::build_form()
{
    setObjectName("T_ProfileWriteWidget");
    auto* page_layout = new QVBoxLayout(this);
    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName("profiles_splitter");
    splitter->setHandleWidth(10);
    splitter->setMinimumWidth(800);
    page_layout->addWidget(splitter);

    // The left side: the profile, its kept period, the filters and the possible objects.
    auto* read_group = new QGroupBox(splitter);
    read_group->setObjectName("read_group");
    read_group->setMinimumWidth(420);
    auto* read_layout = new QVBoxLayout(read_group);
    auto* settings_group = new QGroupBox(read_group);
    settings_group->setObjectName("read_profile_settings_group");
    settings_group->setFixedHeight(85);
    auto* settings_layout = new QVBoxLayout(settings_group);
    profile_combo_box = new QComboBox(settings_group);
    profile_combo_box->setObjectName("profile_combo_box");
    period_label = new QLabel(settings_group);
    period_label->setObjectName("period_label");
    settings_layout->addWidget(profile_combo_box);
    settings_layout->addWidget(period_label);
    read_layout->addWidget(settings_group);

    auto* objects_row = new QHBoxLayout();
    filter_group = new QGroupBox(read_group);
    filter_group->setObjectName("filter_group");
    auto* filter_layout = new QHBoxLayout(filter_group);
    filter_layout->setContentsMargins(0, 0, 0, 0);
    filter_layout->setSpacing(2);
    auto* trees_layout = new QVBoxLayout();
    // Builds one filter group, its caption label and its tree, storing each new widget into the
    // member pointer passed by reference.
    const auto make_tree = [this](QGroupBox*& group, QLabel*& label, QTreeWidget*& tree, const char* group_name,
                                  const char* label_name, const char* tree_name, const QString& caption) {
        group = new QGroupBox(filter_group);
        group->setObjectName(group_name);
        auto* layout = new QVBoxLayout(group);
        layout->setContentsMargins(0, 0, 0, 0);
        label = new QLabel(caption, group);
        label->setObjectName(label_name);
        label->setWordWrap(true);
        tree = new QTreeWidget(group);
        tree->setObjectName(tree_name);
        tree->setHeaderHidden(true);
        tree->setItemsExpandable(true);
        tree->setExpandsOnDoubleClick(false);
        tree->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
        layout->addWidget(label);
        layout->addWidget(tree);
    };
    make_tree(physical_type_fillter_group, physical_type_label, physical_type_tree, "physical_type_fillter_group",
              "physical_type_label", "physical_type_tree", QStringLiteral("Физическая величина:"));
    make_tree(key_word_filter_group, key_word_label, key_word_tree, "key_word_filter_group", "key_word_label",
              "key_word_tree", QStringLiteral("Тип величины:"));
    // The key word group goes above the physical type group, although the physical one is built
    // first.
    trees_layout->addWidget(key_word_filter_group);
    trees_layout->addWidget(physical_type_fillter_group);
    auto* hide_group = new QGroupBox(filter_group);
    hide_group->setObjectName("hide_filter_group");
    // A narrow fixed column holding the 15-pixel hide button, with a stretch below that keeps the
    // button at the top.
    hide_group->setFixedWidth(17);
    auto* hide_layout = new QVBoxLayout(hide_group);
    hide_layout->setContentsMargins(0, 0, 0, 0);
    hide_filter_button = new QPushButton(hide_group);
    hide_filter_button->setObjectName("hide_filter_button");
    hide_filter_button->setFlat(true);
    hide_filter_button->setFixedSize(15, 30);
    hide_filter_button->setStyleSheet("background: transparent; border: none;");
    hide_layout->addWidget(hide_filter_button);
    hide_layout->addStretch();
    filter_layout->addLayout(trees_layout);
    filter_layout->addWidget(hide_group);
    objects_row->addWidget(filter_group);

    all_objects_group = new QGroupBox(read_group);
    all_objects_group->setObjectName("all_objects_group");
    auto* all_layout = new QVBoxLayout(all_objects_group);
    auto* all_label = new QLabel(QStringLiteral("Доступные для захвата объекты: "), all_objects_group);
    all_label->setObjectName("all_objects_label");
    auto* all_area = new QScrollArea(all_objects_group);
    all_area->setObjectName("all_objects_scroll_area");
    all_area->setWidgetResizable(true);
    all_area->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto* all_widget = new QWidget(all_area);
    all_widget->setObjectName("all_objects_scroll_area_widget");
    all_objects_layout = new QVBoxLayout(all_widget);
    all_objects_layout->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    all_area->setWidget(all_widget);
    all_layout->addWidget(all_label);
    all_layout->addWidget(all_area);
    objects_row->addWidget(all_objects_group, 1);
    read_layout->addLayout(objects_row, 1);

    // The right side: what to write and the list to write.
    auto* write_group = new QGroupBox(splitter);
    write_group->setObjectName("write_group");
    auto* write_layout = new QVBoxLayout(write_group);
    auto* write_settings = new QGroupBox(write_group);
    write_settings->setObjectName("write_profile_settings_group");
    auto* write_settings_layout = new QVBoxLayout(write_settings);
    write_period_group = new QGroupBox(write_settings);
    write_period_group->setObjectName("write_period_group");
    auto* period_layout = new QHBoxLayout(write_period_group);
    write_period_check_box = new QCheckBox(QStringLiteral("Записать период захвата, мин.:"), write_period_group);
    write_period_check_box->setObjectName("write_period_check_box");
    write_period_combo_box = new QComboBox(write_period_group);
    write_period_combo_box->setObjectName("write_period_combo_box");
    write_period_combo_box->setFixedSize(70, 30);
    period_layout->addWidget(write_period_check_box);
    period_layout->addWidget(write_period_combo_box);
    period_layout->addStretch();
    clear_profile_msg_label =
        new QLabel(QStringLiteral("При изменении периода захвата профиль будет очищен"), write_settings);
    clear_profile_msg_label->setObjectName("clear_profile_msg_label");
    // Hidden until set_write_period finds that the kept period is not among those offered.
    period_note_label = new QLabel(write_settings);
    period_note_label->setObjectName("period_note_label");
    period_note_label->setWordWrap(true);
    period_note_label->hide();
    write_objects_list_check_box = new QCheckBox(QStringLiteral("Записать список объектов захвата"), write_settings);
    write_objects_list_check_box->setObjectName("write_objects_list_check_box");
    write_settings_layout->addWidget(write_period_group);
    write_settings_layout->addWidget(clear_profile_msg_label);
    write_settings_layout->addWidget(period_note_label);
    write_settings_layout->addWidget(write_objects_list_check_box);
    write_layout->addWidget(write_settings);

    new_objects_group = new QGroupBox(write_group);
    new_objects_group->setObjectName("new_objects_group");
    auto* new_layout = new QVBoxLayout(new_objects_group);
    auto* new_label = new QLabel(QStringLiteral("Список захвата счётчика:"), new_objects_group);
    new_label->setObjectName("new_objects_label");
    auto* new_area = new QScrollArea(new_objects_group);
    new_area->setObjectName("new_objects_scroll_area");
    new_area->setWidgetResizable(true);
    auto* new_widget = new QWidget(new_area);
    new_widget->setObjectName("new_objects_scroll_area_widget");
    new_objects_layout = new QVBoxLayout(new_widget);
    // The spacer stays last in the list layout: add_new_box inserts before it and
    // remove_new_object moves it back to the end, so the boxes stay packed at the top.
    spacer = new QSpacerItem(1, 1, QSizePolicy::Fixed, QSizePolicy::Expanding);
    new_objects_layout->addSpacerItem(spacer);
    new_area->setWidget(new_widget);
    new_layout->addWidget(new_label);
    new_layout->addWidget(new_area);
    write_layout->addWidget(new_objects_group, 1);
    new_objects_cnct_label = new QLabel(write_group);
    new_objects_cnct_label->setObjectName("new_objects_cnct_label");
    new_objects_cnct_label->setFixedHeight(30);
    write_layout->addWidget(new_objects_cnct_label);
    // The possible objects with the filters need the wider side.
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 2);
}

// ================= units =================

void T_ProfileWriteWidget::add_unit(const QString& unit)
{
    // Both maps are made for the unit; maps that already exist are left as they are.
    if (!all_objects.contains(unit))
        all_objects.insert(unit, {});
    if (!new_objects.contains(unit))
        new_objects.insert(unit, {});
}

void T_ProfileWriteWidget::rm_unit(const QString& unit)
{
    // The shown unit's boxes go with it; no later toggle finds them.
    if (unit == current_unit)
        delete_boxes();
    // The unit's maps go after its boxes are gone, so no box stays in the layouts without a map
    // entry.
    all_objects.remove(unit);
    new_objects.remove(unit);
}

// Null when the current unit has no map; every caller checks before use.
T_ProfileWriteWidget::T_BoxMap* T_ProfileWriteWidget::all_boxes()
{
    const auto it = all_objects.find(current_unit);
    if (it == all_objects.end()) {
        qDebug() << "WP нет контейнера списка захвата для текущего устройства";
        return nullptr;
    }
    return &*it;
}

T_ProfileWriteWidget::T_BoxMap* T_ProfileWriteWidget::new_boxes()
{
    const auto it = new_objects.find(current_unit);
    if (it == new_objects.end()) {
        qDebug() << "WP нет контейнера новых знаечний для текущего устройства";
        return nullptr;
    }
    return &*it;
}

void T_ProfileWriteWidget::fill(const QString& unit, E_UnitState, E_Protocols new_protocol)
{
    // protocol_set makes the very first call take the protocol even when the unit name matches.
    if (unit != current_unit || !protocol_set || new_protocol != protocol) {
        current_unit = unit;
        protocol = new_protocol;
        protocol_set = true;
    }
    // Also for the shown unit once removed: its boxes need their maps.
    add_unit(unit);
    // Both write choices are cleared on every fill, so a write after a refill needs a fresh
    // choice.
    write_period_check_box->setChecked(false);
    write_objects_list_check_box->setChecked(false);
    // The editable profiles are read again for the unit before the combo box is filled from them.
    fill_items();
    profile_combo_box->clear();
    // Only DLMS lists the profiles to choose from; for other protocols the combo box stays empty.
    if (protocol == C_Prot_DLMS)
        profile_combo_box->addItems(profile_items.keys());
    fill_current_data();
}

void T_ProfileWriteWidget::cancel_has_result(const QString&, bool)
{
    qDebug() << "Скрипт был отменен у виджета настроек профилей";
}

// The profile is chosen as the user chooses it, so that what is shown is what a write sends; an unknown one
// leaves the choice as it was.
void T_ProfileWriteWidget::set_current_profile(const QString& unit, const QString& profile)
{
    if (unit != current_unit)
        fill(unit, C_UnitState_Idle, protocol);
    // The profile is found by its logical name and selected by its display name, the key the combo
    // box was filled from.
    for (auto item = profile_items.cbegin(); item != profile_items.cend(); ++item)
        if (item->log_name == profile) {
            profile_combo_box->setCurrentIndex(profile_combo_box->findText(item.key()));
            fill_current_data();
            return;
        }
    qDebug() << "Нет изменяемого профиля" << profile << "у устройства" << unit;
}

// ================= the shown profile =================

void T_ProfileWriteWidget::fill_items()
{
    // Rebuilt from scratch for the current unit; without a keeper or its editable store the map
    // stays empty.
    profile_items.clear();
    if (!keeper || !keeper->editable_keeper)
        return;
    const auto unit_it = keeper->editable_keeper->editable_items.constFind(current_unit);
    if (unit_it == keeper->editable_keeper->editable_items.cend()) {
        qDebug() << "Не найдено хранилище доступных для редактирования профилей";
        return;
    }
    for (const TSPS_EditableProfileItem& source : *unit_it) {
        // Skipped: items of unknown type, items for which IsLCD holds, and items where neither the
        // list nor the period may be changed.
        if (source.Type == TSPS_EditableProfileItem::C_Unknown || source.IsLCD())
            continue;
        if (!source.EditAllowed_CaptureList && !source.EditAllowed_Period)
            continue;
        T_WP_Item item;
        // Logical names are kept as decimal strings, the form the keeper's lookups below take them
        // in.
        item.log_name = QString::fromStdWString(source.Obis.GetAsDecString());
        item.measure_log_name = QString::fromStdWString(source.MeasureProfileObis.GetAsDecString());
        item.full_name = QString::fromStdWString(source.FullName);
        item.short_name = QString::fromStdWString(source.ShortName);
        item.list_writable = source.EditAllowed_CaptureList;
        item.period_writable = source.EditAllowed_Period;
        item.max_objects = source.MaxCaptureListSize;
        item.profile_type = T_EditableProfileKeeper::get_editable_item_type(source.Type, protocol);
        // Keyed by display name; a later item with the same name replaces the earlier one.
        profile_items.insert(T_EditableProfileKeeper::get_editable_item_name(source), item);
    }
}

void T_ProfileWriteWidget::profile_combo_box_current_index_changed(int)
{
    fill_current_data();
}

void T_ProfileWriteWidget::fill_current_data()
{
    // The profile is looked up by the text the combo box shows.
    const auto item = profile_items.constFind(profile_combo_box->currentText());
    if (item != profile_items.cend()) {
        profile_log_name = item->log_name;
        measure_log_name = item->measure_log_name;
        profile_type = item->profile_type;
        list_writable = item->list_writable;
        period_writable = item->period_writable;
        max_objects = item->max_objects;
    } else {
        // No profile to edit: nothing may be written.
        profile_log_name.clear();
        measure_log_name.clear();
        profile_type = C_ProfType_None;
        list_writable = false;
        period_writable = false;
        max_objects = 0;
    }
    // Each part of the form is enabled only where the chosen profile lets that part be written.
    write_period_group->setEnabled(period_writable);
    write_objects_list_check_box->setEnabled(list_writable);
    all_objects_group->setEnabled(list_writable);
    new_objects_group->setEnabled(list_writable);
    fill_current_widgets();
}

void T_ProfileWriteWidget::fill_current_widgets()
{
    // The possible boxes come first: filling the list ticks them, and the list boxes are made from
    // those ticks.
    create_all_profile_objects();
    fill_new_profile_objects();
    fill_period_label();
    if (protocol == C_Prot_DLMS) {
        // DLMS periods come from the profile's own list; other protocols get the one fixed period.
        fill_dlms_periods();
    } else {
        write_period_combo_box->clear();
        write_period_combo_box->addItem(gost_capture_periods.first(), gost_capture_period_sec);
    }
    set_write_period();
}

void T_ProfileWriteWidget::delete_boxes()
{
    new_objects_cnct_label->clear();
    // Every unit's boxes go, not just the shown unit's, and both maps of every unit are emptied;
    // only the current unit's are rebuilt afterwards.
    for (QMap<QString, T_BoxMap>* maps : {&all_objects, &new_objects})
        for (T_BoxMap& boxes : *maps) {
            for (T_SubObjectWidgetInfo& info : boxes)
                if (info.box) {
                    // Taken out of reach at once: a toggle queued for it finds nothing.
                    all_objects_layout->removeWidget(info.box);
                    new_objects_layout->removeWidget(info.box);
                    info.box->blockSignals(true);
                    info.box->hide();
                    info.box->deleteLater();
                }
            boxes.clear();
        }
}

void T_ProfileWriteWidget::create_all_profile_objects()
{
    // Clearing first also empties the list to write, which fill_new_profile_objects rebuilds from
    // the meter's list.
    delete_boxes();
    T_BoxMap* boxes = all_boxes();
    if (!boxes || !keeper || !keeper->editable_keeper)
        return;
    // The possible objects are the capture list of the measure profile, not of the profile being
    // edited.
    const T_ProfileObject possible = keeper->editable_keeper->get_captured(current_unit, measure_log_name);
    for (const T_ProfileSubObject& object : possible.sub_objects) {
        T_SubObjectWidgetInfo info = info_of(object);
        // A later object of the same logical name takes the earlier one's place.
        if (const auto former = boxes->find(info.log_name); former != boxes->end() && former->box)
            delete former->box;
        info.box = new QCheckBox(caption_of(info.name, info.log_name), this);
        info.box->setToolTip(info.box->text());
        // Mandatory objects get a disabled box the user cannot untick.
        info.box->setEnabled(!info.mandatory);
        all_objects_layout->addWidget(info.box);
        // Connected after creation: the setChecked in fill_new_profile_objects then runs
        // all_object_check_box_toggled, which adds the matching list box.
        connect(info.box, &QCheckBox::toggled, this, &T_ProfileWriteWidget::all_object_check_box_toggled);
        boxes->insert(info.log_name, info);
    }
}

void T_ProfileWriteWidget::fill_new_profile_objects()
{
    // meter_dropped collects the meter's objects that the written list will not carry, for the
    // warning before a write.
    meter_dropped.clear();
    T_BoxMap* boxes = all_boxes();
    // Without a chosen profile no meter list is read and the list to write stays empty.
    if (!boxes || !keeper || profile_log_name.isEmpty())
        return;
    const T_ProfileObject meter_list = keeper->get_profile_info(current_unit, profile_log_name, profile_type);
    QStringList taken;
    // Each meter object takes one of three paths: unknown to the possible list, it is kept as an
    // unknown box if its name is new and the list has room; known and first seen, its possible box
    // is ticked, which through the toggled slot adds it to the list; any other case drops it.
    // Example: with a maximum of 2 and meter objects A, B and C all possible, A and B are added,
    // C's tick is refused and C is dropped.
    for (const T_ProfileSubObject& object : meter_list.sub_objects) {
        const auto entry = boxes->constFind(object.logical_name);
        // An object the possible ones do not hold stays in the list as the meter has it.
        if (entry == boxes->cend() && !taken.contains(object.logical_name) && keep_unknown_object(object)) {
            taken << object.logical_name;
            continue;
        }
        // A repeated logical name and a possible entry without a box are dropped too.
        if (entry == boxes->cend() || !entry->box || taken.contains(object.logical_name)) {
            meter_dropped << object;
            continue;
        }
        taken << object.logical_name;
        entry->box->setChecked(true);
        // The tick did not add a list box, as when the maximum stopped it, so the object is
        // dropped.
        if (!new_boxes() || !new_boxes()->contains(object.logical_name)) {
            meter_dropped << object;
            continue;
        }
        // An object mandatory in the meter's list is locked even if the possible list does not
        // mark it.
        if (object.is_mandatory)
            entry->box->setEnabled(false);
    }
}

void T_ProfileWriteWidget::fill_period_label()
{
    period_label->clear();
    // Without a keeper the period is 0 and the label shows only its prefix.
    const uint64_t seconds =
        keeper ? keeper->get_profile_info(current_unit, profile_log_name, profile_type).period_sec : 0;
    QString text = period_tabel_txt;
    if (seconds != 0)
        text += minutes_text(seconds) + minute_txt;
    period_label->setText(text);
}

void T_ProfileWriteWidget::fill_dlms_periods()
{
    if (!keeper || !keeper->editable_keeper)
        return;
    bool found = false;
    const TSPS_EditableProfileItem item = keeper->editable_keeper->get_profile(current_unit, profile_log_name, found);
    if (!found)
        return;
    write_period_combo_box->clear();
    // The text shows minutes while the item data keeps the seconds, which set_write_period and
    // list_to_objects read.
    for (const uint16_t seconds : item.PossCaptPeriods_Seconds)
        write_period_combo_box->addItem(minutes_text(seconds), static_cast<int>(seconds));
}

// The kept period is matched by its seconds; a period the list lacks leaves the choice to the user.
void T_ProfileWriteWidget::set_write_period()
{
    // The note is hidden first and shown again only when the kept period is missing from the list.
    period_note_label->hide();
    const uint64_t seconds =
        keeper ? keeper->get_profile_info(current_unit, profile_log_name, profile_type).period_sec : 0;
    if (seconds == 0) {
        // With no kept period the first offered one is chosen, or none if the list is empty.
        write_period_combo_box->setCurrentIndex(write_period_combo_box->count() > 0 ? 0 : -1);
        return;
    }
    // Matched by seconds: a kept 900 seconds against offers of 1800 and 3600 gives -1, leaves
    // nothing chosen and shows the note with "15 мин.".
    const int index = write_period_combo_box->findData(static_cast<int>(seconds));
    write_period_combo_box->setCurrentIndex(index);
    if (index < 0 && write_period_combo_box->count() > 0) {
        period_note_label->setText(w_p_period_not_offered_txt + " (" + minutes_text(seconds) + minute_txt + ")");
        period_note_label->show();
    }
}

// ================= the two lists =================

void T_ProfileWriteWidget::all_object_check_box_toggled(bool checked)
{
    // Only possible boxes connect here, so the sender is one of them.
    auto* box = qobject_cast<QCheckBox*>(sender());
    if (!box)
        return;
    if (checked) {
        create_new_profile_object(box);
        return;
    }
    // Unticks caused while a removal is running are skipped, so one removal does not start
    // another.
    if (new_removal_running || all_removal_running)
        return;
    T_BoxMap* boxes = all_boxes();
    if (!boxes)
        return;
    for (const T_SubObjectWidgetInfo& info : *boxes)
        if (info.box == box) {
            all_removal_running = true;
            // The sender is the possible box itself, so there is nothing to untick on this side.
            remove_new_object(info.log_name, box, false);
            all_removal_running = false;
            return;
        }
}

void T_ProfileWriteWidget::create_new_profile_object(QCheckBox* sender_box)
{
    T_BoxMap* boxes = all_boxes();
    T_BoxMap* added = new_boxes();
    if (!boxes || !added)
        return;
    // At the maximum the box is unticked again without a signal, so no removal runs for it; with a
    // maximum of 16 and 16 objects listed the message ends "(16)".
    if (static_cast<uint32_t>(added->size()) >= max_objects) {
        show_msg(w_p_obj_max_cnt_msg + " (" + QString::number(max_objects) + ")");
        const QSignalBlocker blocker(sender_box);
        sender_box->setChecked(false);
        return;
    }
    // The list box gets the same caption as the possible box it came from.
    for (const T_SubObjectWidgetInfo& info : *boxes) {
        if (info.box != sender_box)
            continue;
        add_new_box(*added, info, caption_of(info.name, info.log_name));
        return;
    }
}

void T_ProfileWriteWidget::add_new_box(T_BoxMap& added, T_SubObjectWidgetInfo info, const QString& caption)
{
    info.box = new QCheckBox(caption, this);
    info.box->setToolTip(caption);
    // Ticked before the connection is made, so creating the box calls no slot; unticking it later
    // is the removal gesture.
    info.box->setChecked(true);
    connect(info.box, &QCheckBox::toggled, this, &T_ProfileWriteWidget::new_object_check_box_toggled);
    // Inserted before the spacer, so new boxes land at the end of the list and above the stretch.
    new_objects_layout->insertWidget(new_objects_layout->indexOf(spacer), info.box);
    added.insert(info.log_name, info);
    set_new_object_cnct_label();
}

T_ProfileWriteWidget::T_SubObjectWidgetInfo T_ProfileWriteWidget::info_of(const T_ProfileSubObject& object)
{
    T_SubObjectWidgetInfo info;
    info.class_id = object.class_id;
    info.attribute = object.attribute;
    info.log_name = object.logical_name;
    info.name = object.full_name;
    info.short_name = object.short_name;
    info.physical_type = object.physical_type;
    info.mandatory = object.is_mandatory;
    return info;
}

// Counted against the maximum like any other; removed by unticking it.
bool T_ProfileWriteWidget::keep_unknown_object(const T_ProfileSubObject& object)
{
    T_BoxMap* added = new_boxes();
    // Refused when the name is already listed or the list is full; the caller then drops the
    // object.
    if (!added || added->contains(object.logical_name) || static_cast<uint32_t>(added->size()) >= max_objects)
        return false;
    add_new_box(*added, info_of(object), unknown_caption(object));
    return true;
}

void T_ProfileWriteWidget::new_object_check_box_toggled(bool)
{
    auto* box = qobject_cast<QCheckBox*>(sender());
    T_BoxMap* added = new_boxes();
    // Any toggle of a list box means removal; a mandatory box is ticked back under a signal
    // blocker, so that gives no second call.
    if (!box || !added || new_removal_running)
        return;
    for (const T_SubObjectWidgetInfo& info : *added)
        if (info.box == box) {
            new_removal_running = true;
            remove_new_object(info.log_name, box, true);
            new_removal_running = false;
            return;
        }
}

void T_ProfileWriteWidget::remove_new_object(const QString& log_name, QCheckBox* sender_box, bool from_new)
{
    T_BoxMap* added = new_boxes();
    T_BoxMap* boxes = all_boxes();
    if (!added || !boxes)
        return;
    const auto entry = added->find(log_name);
    // The list entry's flag decides; a name not in the list falls back to the possible entry's
    // flag.
    const bool mandatory = entry != added->end() ? entry->mandatory : boxes->value(log_name).mandatory;
    // A mandatory object is ticked back without a signal, and nothing is removed.
    if (mandatory) {
        const QSignalBlocker blocker(sender_box);
        sender_box->setChecked(true);
        show_msg(w_p_is_reqv_msg);
        return;
    }
    if (from_new) {
        // QPointer is null once the possible box has been deleted, so a box already on its way out
        // is skipped.
        if (const QPointer<QCheckBox> possible = boxes->value(log_name).box) {
            const QSignalBlocker blocker(possible.data());
            possible->setChecked(false);
        }
    }
    // Unticked on the possible side with no list entry: there is no list box to remove.
    if (entry == added->end())
        return;
    if (QCheckBox* box = entry->box) {
        new_objects_layout->removeWidget(box);
        box->blockSignals(true);
        box->hide();
        // Deleted later rather than at once, since this can run inside that box's own toggled
        // signal.
        box->deleteLater();
    }
    added->erase(entry);
    // Moved back to the end so the spacer stays below the remaining boxes.
    new_objects_layout->removeItem(spacer);
    new_objects_layout->addSpacerItem(spacer);
    set_new_object_cnct_label();
}

void T_ProfileWriteWidget::set_new_object_cnct_label()
{
    const T_BoxMap* added = new_boxes();
    // Shows the listed count and the maximum, for example 3 of at most 16.
    const int count = added ? added->size() : 0;
    new_objects_cnct_label->setText(new_objects_checked_txt + QString::number(count) + ' ' + new_objects_max_txt +
                                    QString::number(max_objects) + ")");
}

void T_ProfileWriteWidget::write_period_check_box_checked(bool checked)
{
    // The clearing note is visible only while the period write is ticked.
    clear_profile_msg_label->setVisible(checked);
}

// ================= reading and writing =================

bool T_ProfileWriteWidget::captured_read() const
{
    if (!keeper || !keeper->editable_keeper)
        return false;
    const T_ProfileObject possible = keeper->editable_keeper->get_captured(current_unit, measure_log_name);
    // The possible objects count as read once the keeper reports their info as known.
    return possible.info_state == T_ProfileObject::C_Info_Known;
}

void T_ProfileWriteWidget::update()
{
    if (!keeper) {
        qDebug() << "Отсутствует объект хранилища профилей ";
        return;
    }
    if (!keeper->editable_keeper) {
        qDebug() << "Отсутствует объект хранилища списков захвата профилей ";
        return;
    }
    if (profile_log_name.isEmpty()) {
        qDebug() << "Не выбран профиль для чтения";
        return;
    }
    emit script_started(current_unit);
    // Two steps: first the possible objects of the measure profile are read; device_updated then
    // calls update again, which reads the meter's own list of the shown profile.
    if (!captured_read())
        keeper->update_captured(current_unit, {measure_log_name}, this, protocol, profile_type);
    else
        keeper->update_current_captured(current_unit, {profile_log_name}, this, protocol, profile_type);
}

void T_ProfileWriteWidget::device_updated(QString unit, QVector<QString> log_names,
                                          T_ProfileKeeper::E_ProfileScriptType script_type, QVariant,
                                          QWidget* waiter)
{
    // Answers to other pages are ignored.
    if (waiter != this)
        return;
    // Each answer to this page closes the script_started sent for it, including the first of the
    // two reading steps.
    emit script_finished(unit);
    if (script_type == T_ProfileKeeper::C_PST_Captured_P0 || script_type == T_ProfileKeeper::C_PST_Captured_P1) {
        // The possible objects are known now: the meter's own list follows.
        if (unit == current_unit && captured_read())
            update();
        return;
    }
    // Other answers refresh the widgets only when they carry the shown profile of the shown unit.
    if (unit == current_unit && log_names.contains(profile_log_name))
        fill_current_widgets();
}

void T_ProfileWriteWidget::store_script_finished(QString unit, QVariant)
{
    // Every keeper script_finished is relayed, with no check of the unit or the waiter.
    emit script_finished(unit);
}

QStringList T_ProfileWriteWidget::dropped_objects() const
{
    const T_BoxMap added = new_objects.value(current_unit);
    QStringList lines;
    for (const T_ProfileSubObject& object : meter_dropped) {
        const auto kept = added.constFind(object.logical_name);
        // A meter object counts as written when the list holds its logical name with the same
        // class and attribute; otherwise it is listed in the warning.
        const bool written = kept != added.cend() && kept->class_id == object.class_id &&
                             kept->attribute == object.attribute;
        if (!written)
            lines << describe(object);
    }
    return lines;
}

T_ProfileObject T_ProfileWriteWidget::list_to_objects() const
{
    T_ProfileObject profile;
    profile.write_period = period_writable && write_period_check_box->isChecked();
    profile.write_capture_list = list_writable && write_objects_list_check_box->isChecked();
    // An invalid item data, as with no period chosen, reads as 0, which write turns down when the
    // period is to be written.
    const uint64_t seconds = write_period_combo_box->currentData().toULongLong();
    profile.period_sec = seconds;
    // Whole minutes only: 90 seconds give 1.
    profile.period_min = static_cast<uint16_t>(seconds / seconds_per_minute);
    profile.log_name = profile_log_name;
    profile.extra_log_name = measure_log_name;
    profile.profile_type = profile_type;
    // QMap keeps its keys in QString order: the list goes out sorted by logical name.
    for (const T_SubObjectWidgetInfo& info : new_objects.value(current_unit)) {
        T_ProfileSubObject object;
        object.class_id = info.class_id;
        object.attribute = info.attribute;
        object.logical_name = info.log_name;
        object.full_name = info.name;
        // Every written object is marked as of other physical type and carries only class,
        // attribute and names.
        object.physical_type = T_ProfileSubObject::C_PhysType_Other;
        profile.sub_objects << object;
    }
    return profile;
}

void T_ProfileWriteWidget::write()
{
    if (!keeper || !keeper->editable_keeper)
        return;
    const T_ProfileObject possible = keeper->editable_keeper->get_captured(current_unit, measure_log_name);
    // A write needs the possible objects read and not empty, so the list can be checked against
    // them.
    if (possible.info_state != T_ProfileObject::C_Info_Known || possible.sub_objects.isEmpty()) {
        show_msg(w_p_no_unit_data_txt);
        return;
    }
    if (new_objects.value(current_unit).isEmpty()) {
        show_msg(w_p_no_data_txt);
        return;
    }
    // A ticked box of a part the profile does not let write counts as not ticked.
    const T_ProfileObject profile = list_to_objects();
    if (!profile.write_period && !profile.write_capture_list) {
        show_msg(w_p_no_settings_txt);
        return;
    }
    if (profile.write_period && profile.period_sec == 0) {
        show_msg(w_p_no_period_txt);
        return;
    }
    if (profile.write_capture_list) {
        const QStringList dropped = dropped_objects();
        // Dropped meter objects need the user's yes before the list is written; any other answer
        // stops the write.
        if (!dropped.isEmpty() &&
            T_CommonFcns::exec_ok_no_msg(QString(), w_p_dropped_txt + dropped.join('\n') + w_p_dropped_question_txt) !=
                QMessageBox::Yes)
            return;
    }
    // Announced before the write so the container waits; the keeper's answer comes back through
    // device_updated or store_script_finished.
    emit script_started(current_unit);
    keeper->write(current_unit, profile, this, protocol, profile_type);
}

void T_ProfileWriteWidget::show_msg(const QString& text) const
{
    T_CommonFcns::post_msg(QString(), text);
}

// ================= filters =================

void T_ProfileWriteWidget::fill_filter()
{
    // The physical type tree is filled first and the key word tree second; each gets a ticked root
    // over one ticked child per text.
    const std::array<std::pair<QTreeWidget*, const QStringList*>, 2> trees = {
        {{physical_type_tree, &physical_types_filter}, {key_word_tree, &key_word_filter}}};
    for (const auto& [tree, texts] : trees) {
        QTreeWidgetItem* root = checked_item(root_filter_item_txt);
        for (const QString& text : *texts)
            root->addChild(checked_item(text));
        tree->addTopLevelItem(root);
        root->setExpanded(true);
    }
    // The filter group starts at the open width.
    filter_group->setMaximumWidth(filter_width);
    filter_group->setFixedWidth(filter_width);
}

QTreeWidgetItem* T_ProfileWriteWidget::physical_item_of(const T_SubObjectWidgetInfo& info) const
{
    QTreeWidgetItem* root = physical_type_tree->topLevelItem(0);
    const int last = root->childCount() - 1;
    // With four children the last index is 3: physical type 1 gives child 1, while 3, 7 or -1 give
    // the last child.
    const int index = info.physical_type >= 0 && info.physical_type < last ? info.physical_type : last;
    return root->child(index);
}

QTreeWidgetItem* T_ProfileWriteWidget::key_word_item_of(const T_SubObjectWidgetInfo& info) const
{
    QTreeWidgetItem* root = key_word_tree->topLevelItem(0);
    // The first matching word wins: for "Реактивная энергия" index 0 does not match, since
    // "активная" there has a letter before it, and index 1 does.
    const int last = key_word_filter.size() - 1;
    for (int i = 0; i < last; ++i)
        if (has_word(info.name, key_word_filter[i]) || has_word(info.name, add_key_word_filter[i]))
            return root->child(i);
    return root->child(last);
}

void T_ProfileWriteWidget::key_word_item_clicked(QTreeWidgetItem* item, int)
{
    if (!item)
        return;
    // A child filters its own boxes; the root passes its state on to all its children.
    if (item->parent())
        filter_child_clicked(key_word_tree, item);
    else
        filter_root_clicked(key_word_tree, item);
}

void T_ProfileWriteWidget::physical_type_item_clicked(QTreeWidgetItem* item, int)
{
    if (!item)
        return;
    if (item->parent())
        filter_child_clicked(physical_type_tree, item);
    else
        filter_root_clicked(physical_type_tree, item);
}

void T_ProfileWriteWidget::filter_child_clicked(QTreeWidget* tree, QTreeWidgetItem* item)
{
    // The clicked item's state decides whether its boxes are shown or hidden.
    const bool shown = item->checkState(0) == Qt::Checked;
    const bool physical = tree == physical_type_tree;
    const auto own_item = [&](const T_SubObjectWidgetInfo& info) {
        return physical ? physical_item_of(info) : key_word_item_of(info);
    };
    const auto other_item = [&](const T_SubObjectWidgetInfo& info) {
        return physical ? key_word_item_of(info) : physical_item_of(info);
    };
    // A copy of the map; the box pointers in it are the same as in the member.
    const T_BoxMap boxes = all_objects.value(current_unit);
    QList<QTreeWidgetItem*> touched;
    for (const T_SubObjectWidgetInfo& info : boxes)
        if (info.box && own_item(info) == item) {
            info.box->setHidden(!shown);
            if (!touched.contains(other_item(info)))
                touched << other_item(info);
        }
    // An item of the other tree follows once all its boxes agree.
    for (QTreeWidgetItem* other : touched) {
        bool agree = true;
        for (const T_SubObjectWidgetInfo& info : boxes)
            if (info.box && other_item(info) == other && info.box->isHidden() == shown)
                agree = false;
        if (agree)
            other->setCheckState(0, shown ? Qt::Checked : Qt::Unchecked);
    }
    // Both roots are recounted, since the other tree may have changed too: 4 of 4 ticked gives
    // checked, 0 unchecked, 2 partly.
    for (QTreeWidget* each : {physical_type_tree, key_word_tree}) {
        QTreeWidgetItem* root = each->topLevelItem(0);
        int checked = 0;
        for (int i = 0; i < root->childCount(); ++i)
            checked += root->child(i)->checkState(0) == Qt::Checked ? 1 : 0;
        // A root over mixed children says so.
        root->setCheckState(0, checked == root->childCount() ? Qt::Checked
                               : checked == 0                ? Qt::Unchecked
                                                             : Qt::PartiallyChecked);
    }
}

void T_ProfileWriteWidget::filter_root_clicked(QTreeWidget* tree, QTreeWidgetItem* root)
{
    const Qt::CheckState state = root->checkState(0);
    // The root's state goes to every child first, then each child applies its filter.
    for (int i = 0; i < root->childCount(); ++i)
        root->child(i)->setCheckState(0, state);
    for (int i = 0; i < root->childCount(); ++i)
        filter_child_clicked(tree, root->child(i));
}

void T_ProfileWriteWidget::hide_filter_button_clicked()
{
    // Open filters collapse, collapsed ones open; the tree's visibility within the page decides
    // which.
    const bool collapse = physical_type_tree->isVisibleTo(this);
    for (QWidget* widget : std::initializer_list<QWidget*>{physical_type_tree, key_word_tree, physical_type_label,
                                                           key_word_label, physical_type_fillter_group,
                                                           key_word_filter_group})
        widget->setVisible(!collapse);
    hide_filter_button->setIcon(QIcon(collapse ? right_icon : left_icon));
    filter_group->setFixedWidth(collapse ? filter_collapsed_width : filter_width);
    filter_group->layout()->setSpacing(collapse ? 0 : 6);
    const QMargins margins = filter_group->layout()->contentsMargins();
    // The left margin stays 0; the right one is 0 only while collapsed, and the top and bottom
    // margins are kept.
    filter_group->layout()->setContentsMargins(0, margins.top(), collapse ? 0 : margins.right(), margins.bottom());
}

} // namespace Korvel::GUI
