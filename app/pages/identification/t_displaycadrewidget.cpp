/*
 * Edits a meter's display list, the frames its screen shows, for the display chosen by lcd_type.
 * Each unit has a record in unit_cadres holding settings (frame limit, period, whether the list
 * was read) and the list of frames. The table shows the current unit's list and the tree shows the
 * frames the meter offers. update asks the profile keeper for reads whose results reach the record
 * through device_updated and rebuild. Edits change only the record and redraw the table, and write
 * sends the record and chosen period to the keeper.
 */
#include "pages/identification/t_displaycadrewidget.h"

#include "common/gui_constants.h"
#include "common/t_commonfcns.h"
#include "common/t_iconkeeper.h"
#include "common/t_unidialog.h"
#include "ui_t_displaycadrewidget.h"

#include <QDebug>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QTableWidgetItem>
#include <QTreeWidgetItem>

#include <algorithm>
#include <limits>

namespace Korvel::GUI {

namespace {

const wchar_t cadre_log_pref[] = L"Дисплей";
const QString cadre_max_txt = QStringLiteral("Достигнуто максимальное количество объектов захвата");
const QString cadre_duplicate_txt = QStringLiteral("Такой кадр уже есть в списке кадров счётчика.");
const QString cadre_duplicate_add_txt = QStringLiteral("Всё равно добавить?");
const QString cadre_mandatory_txt = QStringLiteral("Кадр является обязательным и не может быть удален.");
const QString cadre_no_unit_data_txt = QStringLiteral("Требуется сначала обновить данные");
const QString cadre_empty_list_txt = QStringLiteral("Список кадров пуст и не ожет быть записан.");
const QString cadre_nothing_to_write_txt = QStringLiteral("Нет выбранных настроек записи.");
const QString cadre_unknown_txt =
    QStringLiteral("В списке кадров счётчика есть кадры, которых нет среди доступных для индикации.");
const QString cadre_unknown_add_txt = QStringLiteral("Они будут записаны в список без изменений:\n%1\nЗаписать список?");
const QString cadre_unknown_tip = QStringLiteral("Кадра нет среди доступных для индикации");
const QString cadre_title_txt = QStringLiteral("Список индикации счётчика (%1 кадров из %2)");
const QString cadre_title_not_read_txt = QStringLiteral("Список индикации счётчика (не прочитан)");
const QString cadre_title_failed_txt = QStringLiteral("Список индикации счётчика (не удалось прочитать)");
const QString cadre_list_failed_txt = QStringLiteral("Не удалось прочитать список индикации счётчика (%1): %2.");
const QString cadre_frames_failed_txt = QStringLiteral("Не удалось прочитать кадры, доступные для индикации (%1): %2.");
const QString cadre_title_no_list_txt = QStringLiteral("Список индикации счётчика (у модели счётчика его нет)");
const QString cadre_no_list_txt = QStringLiteral("У модели счётчика нет такого списка индикации");

const char* const cadre_up_icon = ":/styles_resources/styles/chevron-up.png";
const char* const cadre_down_icon = ":/styles_resources/styles/chevron-down.png";
const char* const cadre_after_icon = ":/styles_resources/styles/corner-left-up.png";
const char* const cadre_before_icon = ":/styles_resources/styles/corner-left-down.png";

// Column indexes shared by the table and the tree: name first, logical name second.
constexpr int cadre_name_column = 0;
constexpr int cadre_obis_column = 1;
constexpr int cadre_row_height = 30;
constexpr int cadre_seconds_per_minute = 60;

// Two objects are the same frame only when logical name, class and attribute all match.
bool cadre_same_object(const T_ProfileSubObject& one, const T_ProfileSubObject& other)
{
    return one.logical_name == other.logical_name && one.class_id == other.class_id &&
           one.attribute == other.attribute;
}

} // namespace

T_DisplayCadreWidget::T_DisplayCadreWidget(QWidget* parent, Korvel::System::TLog* log, T_ProfileKeeper* keeper,
                                           E_LCDTypeWidget type)
    : QWidget(parent)
    , ui(std::make_unique<Ui::T_DisplayCadreWidget>())
    , child_log(std::make_shared<Korvel::System::TLog>(log, cadre_log_pref))
    , profile_keeper(keeper)
    , lcd_type(type)
{
    ui->setupUi(this);
    build_form();
    connect(ui->new_settings_table, &QTableWidget::itemClicked, this, &T_DisplayCadreWidget::table_item_clicked);
    connect(ui->up_button, &QPushButton::clicked, this, &T_DisplayCadreWidget::up_button_clicked);
    connect(ui->down_button, &QPushButton::clicked, this, &T_DisplayCadreWidget::down_button_clicked);
    connect(ui->rm_button, &QPushButton::clicked, this, &T_DisplayCadreWidget::rm_button_clicked);
    connect(ui->after_button, &QPushButton::clicked, this, &T_DisplayCadreWidget::after_button_clicked);
    connect(ui->before_button, &QPushButton::clicked, this, &T_DisplayCadreWidget::before_button_clicked);
    connect(ui->search_edit, &QLineEdit::textChanged, this, &T_DisplayCadreWidget::search);
    connect(ui->full_settings_tree, &QTreeWidget::currentItemChanged, this,
            &T_DisplayCadreWidget::current_tree_item_changed);
    // Without a keeper no results arrive, and the reading and writing methods return early.
    if (profile_keeper) {
        // The keeper reports results for every requester; device_updated keeps only those that
        // carry this widget's pointer.
        connect(profile_keeper, &T_ProfileKeeper::device_updated, this, &T_DisplayCadreWidget::device_updated);
        connect(profile_keeper, &T_ProfileKeeper::script_finished, this,
                &T_DisplayCadreWidget::store_script_finished);
    }
}

T_DisplayCadreWidget::~T_DisplayCadreWidget() = default;

void T_DisplayCadreWidget::build_form()
{
    ui->up_button->setIcon(QIcon(cadre_up_icon));
    ui->down_button->setIcon(QIcon(cadre_down_icon));
    ui->rm_button->setIcon(T_IconKeeper::rm_icon);
    ui->after_button->setIcon(QIcon(cadre_after_icon));
    ui->before_button->setIcon(QIcon(cadre_before_icon));
    QHeaderView* table_head = ui->new_settings_table->horizontalHeader();
    table_head->setSectionResizeMode(cadre_name_column, QHeaderView::Stretch);
    table_head->setSectionResizeMode(cadre_obis_column, QHeaderView::ResizeToContents);
    ui->new_settings_table->verticalHeader()->setDefaultSectionSize(cadre_row_height);
    QHeaderView* tree_head = ui->full_settings_tree->header();
    tree_head->setDefaultAlignment(Qt::AlignCenter);
    tree_head->setStretchLastSection(false);
    tree_head->setSectionResizeMode(cadre_name_column, QHeaderView::Stretch);
    tree_head->setSectionResizeMode(cadre_obis_column, QHeaderView::ResizeToContents);
}

// ================= units =================

E_ProfileType T_DisplayCadreWidget::profile_type_of(E_LCDTypeWidget type, E_Protocols protocol)
{
    // Only DLMS and GOST have display lists; DLMS maps to the P0 types and GOST to P1, e.g. the
    // main display over GOST gives C_ProfType_LCDMain_P1.
    if (protocol != C_Prot_DLMS && protocol != C_Prot_GOST)
        return C_ProfType_None;
    if (type == C_LCDType_Main)
        return protocol == C_Prot_DLMS ? C_ProfType_LCDMain_P0 : C_ProfType_LCDMain_P1;
    if (type == C_LCDType_Button)
        return protocol == C_Prot_DLMS ? C_ProfType_LCDButton_P0 : C_ProfType_LCDButton_P1;
    return C_ProfType_None;
}

void T_DisplayCadreWidget::add_unit(const QString& unit)
{
    // One record per unit: a unit already known keeps its record and any edits not yet written.
    if (unit_cadres.contains(unit) || !profile_keeper || !profile_keeper->editable_keeper)
        return;
    bool ok = false;
    const Korvel::Elmeter::TSPS_EditableProfileItem item =
        profile_keeper->editable_keeper->get_lcd_profile(unit, lcd_type, ok);
    T_DisplayCadreSettings settings;
    // When the keeper does not know the profile, the settings keep their defaults and
    // reference_state is not marked known, so fill_widget selects no period.
    if (ok) {
        settings.max_frames = static_cast<uint16_t>(item.MaxCaptureListSize);
        settings.reference_state = T_DisplayCadreSettings::C_Ref_Known;
    }
    // The frame list starts empty; only rebuild fills it after a read.
    unit_cadres.insert(unit, T_UnitCadres(settings, {}));
    qDebug() << "LCD " << lcd_type << " максимальное кол-во контейнер " << item.MaxCaptureListSize;
}

void T_DisplayCadreWidget::rm_unit(const QString& unit)
{
    unit_cadres.remove(unit);
    // A unit that comes back is shown afresh.
    if (unit == cur_unit) {
        cur_unit.clear();
        ui->new_settings_table->setRowCount(0);
        ui->full_settings_tree->clear();
        ui->new_settings_label->clear();
        ui->new_settings_label->setToolTip(QString());
        ui->new_settings_status_label->clear();
    }
}

void T_DisplayCadreWidget::fill(const QString& unit, E_UnitState, E_Protocols protocol)
{
    // Showing the unit already shown does nothing, so its table, selection and status text stay as
    // they are, even when only the protocol differs.
    if (unit == cur_unit)
        return;
    cur_protocol = protocol;
    // Protocol and profile type are set before fill_widget and set_enabled_states, which read
    // them.
    profile_type = profile_type_of(lcd_type, protocol);
    cur_unit = unit;
    add_unit(unit);
    if (profile_keeper && profile_keeper->editable_keeper) {
        lcd_log_name = profile_keeper->editable_keeper->get_lcd_log_name(unit, lcd_type);
        lcd_mlog_name = profile_keeper->editable_keeper->get_lcd_mlog_name(unit, lcd_type);
    }
    fill_widget();
    set_enabled_states();
    ui->new_settings_status_label->clear();
}

// ================= showing =================

QVector<T_ProfileSubObject> T_DisplayCadreWidget::available_frames(const QString& unit) const
{
    if (!profile_keeper || !profile_keeper->editable_keeper)
        return {};
    // The frames on offer are the capture list of this display's measuring log; until that is
    // known the list is empty.
    const QString measure = profile_keeper->editable_keeper->get_lcd_mlog_name(unit, lcd_type);
    const T_ProfileObject captured = profile_keeper->editable_keeper->get_captured(unit, measure);
    return captured.info_state == T_ProfileObject::C_Info_Known ? captured.sub_objects : QVector<T_ProfileSubObject>();
}

T_DisplayCadreData T_DisplayCadreWidget::cadre_of(const T_ProfileSubObject& object, int state)
{
    T_DisplayCadreData frame;
    frame.class_id = object.class_id;
    frame.attribute_no = object.attribute;
    frame.obis = object.logical_name;
    frame.full_name = object.full_name;
    // The shown name falls back from short name to full name to logical name, e.g. an object with
    // only a logical name shows that code as its name.
    frame.name = !object.short_name.isEmpty() ? object.short_name
                 : !object.full_name.isEmpty() ? object.full_name
                                               : object.logical_name;
    frame.mandatory = object.is_mandatory;
    frame.state = state;
    return frame;
}

void T_DisplayCadreWidget::fill_widget()
{
    ui->full_settings_tree->clear();
    const QVector<T_ProfileSubObject> available = available_frames(cur_unit);
    if (available.isEmpty())
        qDebug() << "Список доступных для захвата объектов пуст ";
    for (const T_ProfileSubObject& object : available) {
        const T_DisplayCadreData frame = cadre_of(object, T_DisplayCadreData::C_Cadre_Available);
        // Parented to the tree, which deletes it on clear().
        auto* item = new QTreeWidgetItem(ui->full_settings_tree);
        item->setText(cadre_name_column, frame.name);
        item->setToolTip(cadre_name_column, frame.full_name);
        item->setText(cadre_obis_column, object.logical_name);
    }
    // A pattern the user typed keeps filtering the new unit's frames.
    search(ui->search_edit->text());
    fill_table();

    bool ok = false;
    const Korvel::Elmeter::TSPS_EditableProfileItem item =
        profile_keeper && profile_keeper->editable_keeper
            ? profile_keeper->editable_keeper->get_lcd_profile(cur_unit, lcd_type, ok)
            : Korvel::Elmeter::TSPS_EditableProfileItem();
    // Only for DLMS with a known profile is the period list refilled.
    if (cur_protocol == C_Prot_DLMS && ok)
        fill_periods(item);
    // A period is shown only as the meter's list has it.
    const T_DisplayCadreSettings settings = unit_cadres.value(cur_unit).first;
    const bool shown = settings.reference_state == T_DisplayCadreSettings::C_Ref_Known && settings.list_read;
    // findData gives -1 when the list's period is not on offer, so nothing is selected and write
    // then leaves the period alone.
    ui->time_combo_box->setCurrentIndex(shown ? ui->time_combo_box->findData(settings.period_sec) : -1);
}

void T_DisplayCadreWidget::fill_periods(const Korvel::Elmeter::TSPS_EditableProfileItem& item)
{
    ui->time_combo_box->clear();
    // Each entry shows its seconds and carries the same number as data, which findData and
    // list_to_profile read.
    for (const uint16_t seconds : item.PossCaptPeriods_Seconds)
        ui->time_combo_box->addItem(QString::number(seconds), seconds);
}

void T_DisplayCadreWidget::fill_table()
{
    QTableWidget* table = ui->new_settings_table;
    // Dropping to zero rows first deletes the old items before the new ones are placed.
    table->setRowCount(0);
    // A copy from value(): a unit with no record gives an empty list and so an empty table.
    const QList<T_DisplayCadreData> frames = unit_cadres.value(cur_unit).second;
    table->setRowCount(frames.size());
    for (int row = 0; row < frames.size(); ++row) {
        const T_DisplayCadreData& frame = frames[row];
        auto* name = new QTableWidgetItem(frame.name);
        auto* obis = new QTableWidgetItem(frame.obis);
        // A frame not on offer gets the warning as tip on both cells; an offered one shows its
        // full name on the name cell.
        if (frame.state != T_DisplayCadreData::C_Cadre_Available) {
            name->setToolTip(cadre_unknown_tip);
            obis->setToolTip(cadre_unknown_tip);
        } else {
            name->setToolTip(frame.full_name);
        }
        table->setItem(row, cadre_name_column, name);
        table->setItem(row, cadre_obis_column, obis);
    }
    fill_title();
}

// The title counts the rows shown, so a local edit shows at once; a list never read counts nothing, and one
// whose read failed says so, with the reason as its tip.
void T_DisplayCadreWidget::fill_title()
{
    const T_DisplayCadreSettings settings = unit_cadres.value(cur_unit).first;
    // A failure reason is looked up only for a list not yet read.
    const QString failure = settings.list_read ? QString() : list_failure(cur_unit, profile_type);
    QLabel* title = ui->new_settings_label;
    title->setToolTip(failure);
    // The first test that holds picks the title, e.g. a read that failed while the list is still
    // unread shows the failure title, not the not-read one.
    if (lcd_log_name.isEmpty())
        title->setText(cadre_title_no_list_txt);
    else if (!failure.isEmpty())
        title->setText(cadre_title_failed_txt);
    else if (!settings.list_read)
        title->setText(cadre_title_not_read_txt);
    else
        title->setText(cadre_title_txt.arg(ui->new_settings_table->rowCount()).arg(settings.max_frames));
}

QString T_DisplayCadreWidget::list_failure(const QString& unit, E_ProfileType type) const
{
    // No reason when there is nothing to ask or the protocol has no display list.
    if (!profile_keeper || !profile_keeper->editable_keeper || type == C_ProfType_None)
        return QString();
    const QString log_name = profile_keeper->editable_keeper->get_lcd_log_name(unit, lcd_type);
    const QString reason = profile_keeper->get_profile_info(unit, log_name, type).read_failure;
    // The log name and the keeper's reason go into the message, in that order.
    return reason.isEmpty() ? QString() : cadre_list_failed_txt.arg(log_name, reason);
}

QString T_DisplayCadreWidget::frames_failure(const QString& unit) const
{
    if (!profile_keeper || !profile_keeper->editable_keeper)
        return QString();
    const QString measure = profile_keeper->editable_keeper->get_lcd_mlog_name(unit, lcd_type);
    const QString reason = profile_keeper->editable_keeper->get_captured(unit, measure).read_failure;
    return reason.isEmpty() ? QString() : cadre_frames_failed_txt.arg(measure, reason);
}

// What kept the list from being known is named: its own failed read, that of its frames, or no read at all.
bool T_DisplayCadreWidget::list_known_or_say() const
{
    // Without both log names this meter model has no such list.
    if (lcd_log_name.isEmpty() || lcd_mlog_name.isEmpty()) {
        T_CommonFcns::exec_msg(msg_title, cadre_no_list_txt);
        return false;
    }
    QString failure;
    // An unread list is checked first, then a read list with no frames on offer.
    if (!unit_cadres.value(cur_unit).first.list_read)
        failure = list_failure(cur_unit, profile_type);
    else if (available_frames(cur_unit).isEmpty())
        failure = frames_failure(cur_unit);
    else
        return true;
    // Falls back to the generic message when the keeper recorded no reason.
    T_CommonFcns::exec_msg(msg_title, failure.isEmpty() ? cadre_no_unit_data_txt : failure);
    return false;
}

void T_DisplayCadreWidget::set_enabled_states()
{
    // Without a keeper or a known profile the enabled states stay as they were.
    if (!profile_keeper || !profile_keeper->editable_keeper)
        return;
    bool ok = false;
    const Korvel::Elmeter::TSPS_EditableProfileItem item =
        profile_keeper->editable_keeper->get_lcd_profile(cur_unit, lcd_type, ok);
    if (!ok)
        return;
    // The period list is usable only when periods are on offer; the list editors follow whether
    // the meter allows editing its capture list. write reads these same states to decide what to
    // write.
    ui->time_combo_box->setEnabled(!item.PossCaptPeriods_Seconds.empty());
    for (QWidget* editor : std::initializer_list<QWidget*>{ui->new_settings_table, ui->full_settings_tree,
                                                           ui->up_button, ui->down_button, ui->rm_button,
                                                           ui->after_button, ui->before_button, ui->search_edit})
        editor->setEnabled(item.EditAllowed_CaptureList);
}

// ================= reading =================

void T_DisplayCadreWidget::update()
{
    if (!profile_keeper) {
        qDebug() << "Отсутствует объект хранилища профилей ";
        return;
    }
    if (!profile_keeper->editable_keeper) {
        qDebug() << "Отсутствует объект хранилища списков захвата профилей ";
        return;
    }
    qDebug() << "update current_measure_profile " << lcd_mlog_name;
    qDebug() << "current_profile " << lcd_log_name;
    // No unit shown, nothing to read.
    if (cur_unit.isEmpty())
        return;
    // A meter model without this list has nothing to read.
    if (lcd_log_name.isEmpty() || lcd_mlog_name.isEmpty()) {
        T_CommonFcns::exec_msg(msg_title, cadre_no_list_txt);
        return;
    }
    // device_updated or store_script_finished announces the end.
    emit script_started(cur_unit);
    // With no frames on offer their list is read first, and device_updated then asks for the
    // meter's list; otherwise only the meter's list is read.
    if (available_frames(cur_unit).isEmpty())
        profile_keeper->update_captured(cur_unit, {lcd_mlog_name}, this, cur_protocol, profile_type);
    else
        profile_keeper->update_current_captured(cur_unit, {lcd_log_name}, this, cur_protocol, profile_type);
}

void T_DisplayCadreWidget::device_updated(QString device_name, QVector<QString> log_names,
                                          T_ProfileKeeper::E_ProfileScriptType script_type, QVariant field,
                                          QWidget* filed)
{
    // Results requested by other widgets are not for this one.
    if (filed != this)
        return;
    emit script_finished(device_name);
    if (script_type == T_ProfileKeeper::C_PST_Captured_P0 || script_type == T_ProfileKeeper::C_PST_Captured_P1) {
        // The meter's list follows for the unit shown; whatever the frames read, it is read once, never again
        // and again.
        if (device_name == cur_unit && !lcd_log_name.isEmpty()) {
            emit script_started(cur_unit);
            profile_keeper->update_current_captured(cur_unit, {lcd_log_name}, this, cur_protocol, profile_type);
        }
        return;
    }
    // A result of a unit no longer shown is kept for it as well.
    const E_ProfileType type = field.isValid() ? static_cast<E_ProfileType>(field.toInt()) : profile_type;
    // Results for logs other than this display's list are ignored, after the end was announced
    // above.
    if (!log_names.contains(profile_keeper->editable_keeper->get_lcd_log_name(device_name, lcd_type)))
        return;
    // Rebuilt for the unit named in the result, shown or not, so switching back to it shows the
    // read list.
    rebuild(device_name, type);
    if (device_name == cur_unit)
        fill_widget();
    // The end of a read: what of it failed is told once; the store tells the refusals of a write itself.
    if (script_type == T_ProfileKeeper::C_PST_CurCaptured_P0 || script_type == T_ProfileKeeper::C_PST_CurCaptured_P1) {
        // The list's and the frames' failures are gathered, empty ones dropped, and posted as one
        // message.
        QStringList failures{list_failure(device_name, type), frames_failure(device_name)};
        failures.removeAll(QString());
        if (!failures.isEmpty())
            T_CommonFcns::post_msg(msg_title, failures.join('\n'));
    }
}

void T_DisplayCadreWidget::store_script_finished(QString device_name, QVariant)
{
    emit script_finished(device_name);
}

void T_DisplayCadreWidget::rebuild(const QString& unit, E_ProfileType type)
{
    // A unit whose record was removed gets nothing.
    const auto record = unit_cadres.find(unit);
    if (record == unit_cadres.end())
        return;
    const QString log_name = profile_keeper->editable_keeper->get_lcd_log_name(unit, lcd_type);
    const T_ProfileObject list = profile_keeper->get_profile_info(unit, log_name, type);
    // A list still unknown, e.g. after a failed read, leaves the record and its edits as they
    // were.
    if (list.info_state != T_ProfileObject::C_Info_Known)
        return;
    record->first.list_read = true;
    // A period the editor cannot hold matches no offered one and is never written back.
    record->first.period_sec =
        static_cast<uint16_t>(std::min<uint64_t>(list.period_sec, std::numeric_limits<uint16_t>::max()));
    const QVector<T_ProfileSubObject> available = available_frames(unit);
    QList<T_DisplayCadreData> frames;
    // Each column of the meter's list becomes one frame, in its order. A match through the logical
    // name alone takes the offered object's class, attribute, names and mandatory flag.
    for (const T_ProfileSubObject& column : list.sub_objects) {
        // The available frame of the same object, else the first of the same logical name; a frame the
        // meter shows that is not available stays in the list as the meter has it.
        auto match = std::find_if(available.cbegin(), available.cend(), [&](const T_ProfileSubObject& object) {
            return cadre_same_object(column, object);
        });
        if (match == available.cend())
            match = std::find_if(available.cbegin(), available.cend(), [&](const T_ProfileSubObject& object) {
                return object.logical_name == column.logical_name;
            });
        frames << (match != available.cend() ? cadre_of(*match, T_DisplayCadreData::C_Cadre_Available)
                                              : cadre_of(column, T_DisplayCadreData::C_Cadre_NotFound));
    }
    // The whole list is replaced, so edits not yet written are lost at each read.
    record->second = frames;
}

// ================= editing =================

T_DisplayCadreData T_DisplayCadreWidget::find_available(const QString& obis) const
{
    // The tree gives only the logical name, so the first offered object with it supplies class and
    // attribute.
    for (const T_ProfileSubObject& object : available_frames(cur_unit))
        if (object.logical_name == obis) {
            T_DisplayCadreData frame = cadre_of(object, T_DisplayCadreData::C_Cadre_Available);
            // A frame the user adds is never mandatory, so it can be removed again.
            frame.mandatory = false;
            return frame;
        }
    T_DisplayCadreData none;
    // Only the state is set; insert checks it and uses nothing else.
    none.state = T_DisplayCadreData::C_Cadre_NotFound;
    return none;
}

void T_DisplayCadreWidget::before_button_clicked()
{
    insert(false);
}

void T_DisplayCadreWidget::after_button_clicked()
{
    insert(true);
}

void T_DisplayCadreWidget::insert(bool after)
{
    const QTreeWidgetItem* item = ui->full_settings_tree->currentItem();
    // Needs a frame chosen in the tree and a record for the shown unit.
    if (!item || !unit_cadres.contains(cur_unit))
        return;
    // Frames added to a list never read would be lost to its read or, written, replace the meter's list.
    if (!list_known_or_say())
        return;
    const T_UnitCadres& record = unit_cadres[cur_unit];
    // The limit is max_frames from the keeper's profile, e.g. a list with 16 frames of 16 takes no
    // more.
    if (record.second.size() >= record.first.max_frames) {
        T_CommonFcns::exec_msg(msg_title, cadre_max_txt);
        return;
    }
    const T_DisplayCadreData frame = find_available(item->text(cadre_obis_column));
    if (frame.state != T_DisplayCadreData::C_Cadre_Available)
        return;
    // An empty list takes the frame at the top whatever is selected. Otherwise a row must be
    // selected and the frame goes before or after it, e.g. after row 2 means position 3.
    int position = 0;
    if (!record.second.isEmpty()) {
        const int row = ui->new_settings_table->currentRow();
        if (row < 0 || row >= record.second.size())
            return;
        position = after ? row + 1 : row;
        // A duplicate is judged by logical name alone, and the user may still add it.
        const bool listed = std::any_of(record.second.cbegin(), record.second.cend(),
                                        [&frame](const T_DisplayCadreData& held) { return held.obis == frame.obis; });
        if (listed) {
            const QString unit = cur_unit;
            T_UniDialog question(this, true, QString(), false);
            question.setWindowTitle(QString());
            question.set_title_txt(cadre_duplicate_txt);
            question.set_add_txt(cadre_duplicate_add_txt);
            // A result may have rebuilt the list while the question was open.
            if (question.exec() != QDialog::Accepted || unit != cur_unit || !unit_cadres.contains(unit))
                return;
        }
    }
    // Fetched again instead of using record, since the dialog's event loop may have rebuilt the
    // list.
    QList<T_DisplayCadreData>& frames = unit_cadres[cur_unit].second;
    // A rebuild during the question may have shortened the list, so the position is clamped to its
    // end.
    position = std::min(position, static_cast<int>(frames.size()));
    frames.insert(position, frame);
    fill_table();
    // The new frame is selected, so a further insert goes next to it.
    ui->new_settings_table->setCurrentCell(position, cadre_name_column);
}

void T_DisplayCadreWidget::up_button_clicked()
{
    const int row = ui->new_settings_table->currentRow();
    // Row 0 cannot move up, and -1 means no row is selected.
    if (row <= 0 || !unit_cadres.contains(cur_unit))
        return;
    QList<T_DisplayCadreData>& frames = unit_cadres[cur_unit].second;
    if (frames.size() < 2 || row >= frames.size())
        return;
    frames.swapItemsAt(row, row - 1);
    fill_table();
}

void T_DisplayCadreWidget::down_button_clicked()
{
    const int row = ui->new_settings_table->currentRow();
    if (row < 0 || !unit_cadres.contains(cur_unit))
        return;
    QList<T_DisplayCadreData>& frames = unit_cadres[cur_unit].second;
    // The last row cannot move down.
    if (row + 1 >= frames.size())
        return;
    frames.swapItemsAt(row, row + 1);
    fill_table();
}

void T_DisplayCadreWidget::rm_button_clicked()
{
    const int row = ui->new_settings_table->currentRow();
    if (row < 0 || !unit_cadres.contains(cur_unit))
        return;
    QList<T_DisplayCadreData>& frames = unit_cadres[cur_unit].second;
    if (row >= frames.size())
        return;
    // Only rebuild sets the mandatory flag, from the offered objects; frames added by hand never
    // carry it.
    if (frames[row].mandatory) {
        T_CommonFcns::exec_msg(msg_title, cadre_mandatory_txt);
        return;
    }
    frames.removeAt(row);
    fill_table();
}

void T_DisplayCadreWidget::table_item_clicked(QTableWidgetItem* item)
{
    if (!item)
        return;
    // The row's logical name identifies the frame; with duplicates the first frame with that name
    // is described.
    const QTableWidgetItem* obis = ui->new_settings_table->item(item->row(), cadre_obis_column);
    if (!obis)
        return;
    for (const T_DisplayCadreData& frame : unit_cadres.value(cur_unit).second)
        if (frame.obis == obis->text()) {
            ui->new_settings_status_label->setText(frame.full_name.isEmpty() ? frame.name : frame.full_name);
            return;
        }
}

void T_DisplayCadreWidget::current_tree_item_changed(QTreeWidgetItem*, QTreeWidgetItem*) {}

// A frame stays in view when its name holds the pattern in any case and the pattern, as typed, does not
// first occur inside a word. Nothing is selected.
void T_DisplayCadreWidget::search(const QString& pattern)
{
    QTreeWidget* tree = ui->full_settings_tree;
    // Every item is shown first, so an empty pattern restores the full list.
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        tree->topLevelItem(i)->setHidden(false);
    if (pattern.isEmpty())
        return;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = tree->topLevelItem(i);
        const QString name = item->text(cadre_name_column);
        // The match ignores case but the word start uses the exact case: with "pow", "Power" shows
        // (no exact hit, -1), "Low power" shows (hit at 4 after a space), "Lowpower" hides (hit at
        // 3 after 'w').
        const int exact = name.indexOf(pattern, 0, Qt::CaseSensitive);
        const bool word_start = exact <= 0 || name.at(exact - 1) == QLatin1Char(' ');
        item->setHidden(!(name.contains(pattern, Qt::CaseInsensitive) && word_start));
    }
}

// ================= writing =================

QStringList T_DisplayCadreWidget::unknown_frames() const
{
    QStringList lines;
    for (const T_DisplayCadreData& frame : unit_cadres.value(cur_unit).second)
        if (frame.state != T_DisplayCadreData::C_Cadre_Available)
            lines << (frame.name == frame.obis ? frame.obis : frame.name + " (" + frame.obis + ")");
    return lines;
}

T_ProfileObject T_DisplayCadreWidget::list_to_profile(bool write_period, bool write_list) const
{
    T_ProfileObject profile;
    profile.write_period = write_period;
    profile.write_capture_list = write_list;
    if (write_period) {
        // Seconds from the selected entry's data, and whole minutes from them, e.g. 90 s gives 1
        // minute.
        profile.period_sec = ui->time_combo_box->currentData().toULongLong();
        profile.period_min = static_cast<uint16_t>(profile.period_sec / cadre_seconds_per_minute);
    }
    profile.log_name = lcd_log_name;
    profile.extra_log_name = lcd_mlog_name;
    profile.profile_type = profile_type;
    profile.info_state = T_ProfileObject::C_Info_Known;
    // Frames are written in table order with their class, attribute and logical name.
    if (write_list)
        for (const T_DisplayCadreData& frame : unit_cadres.value(cur_unit).second) {
            T_ProfileSubObject object;
            object.class_id = frame.class_id;
            object.attribute = frame.attribute_no;
            object.logical_name = frame.obis;
            object.full_name = frame.full_name;
            object.physical_type = T_ProfileSubObject::C_PhysType_Other;
            profile.sub_objects << object;
        }
    return profile;
}

void T_DisplayCadreWidget::write()
{
    if (!profile_keeper || !profile_keeper->editable_keeper) {
        qDebug() << "Отсутствует объект хранилища доступных кадров ";
        return;
    }
    if (!unit_cadres.contains(cur_unit)) {
        qDebug() << "Отсутствует контейнер для данных LCD ";
        return;
    }
    // The list must have been read and frames be on offer before anything is written.
    if (!list_known_or_say())
        return;
    if (unit_cadres.value(cur_unit).second.isEmpty()) {
        T_CommonFcns::exec_msg(msg_title, cadre_empty_list_txt);
        return;
    }
    // What cannot be edited is left as the meter has it; so is a period the offered ones do not hold.
    const bool write_period = ui->time_combo_box->isEnabled() && ui->time_combo_box->currentIndex() >= 0;
    const bool write_list = ui->new_settings_table->isEnabled();
    if (!write_period && !write_list) {
        T_CommonFcns::exec_msg(msg_title, cadre_nothing_to_write_txt);
        return;
    }
    // Frames not on offer are asked about only when the list itself is written.
    const QStringList unknown = write_list ? unknown_frames() : QStringList();
    if (!unknown.isEmpty()) {
        const QString unit = cur_unit;
        T_UniDialog question(this, true, QString(), false);
        question.setWindowTitle(QString());
        question.set_title_txt(cadre_unknown_txt);
        question.set_add_txt(cadre_unknown_add_txt.arg(unknown.join('\n')));
        // The unit may have changed or been removed while the question was open; then nothing is
        // written.
        if (question.exec() != QDialog::Accepted || unit != cur_unit || !unit_cadres.contains(unit))
            return;
    }
    emit script_started(cur_unit);
    // The profile carries which parts to write; the end is announced through device_updated or
    // store_script_finished.
    profile_keeper->write(cur_unit, list_to_profile(write_period, write_list), this, cur_protocol, profile_type);
}

} // namespace Korvel::GUI
