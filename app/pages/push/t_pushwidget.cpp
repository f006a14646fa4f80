/*
 * Implements the push-setup page for one setup index, on a meter or on a communication module,
 * keeping per unit both what was read and what the user edited. Read results come in through
 * get_script_to_container: a good setup is held whole in meter_setups and split into per-part
 * maps, which fill and redraw show, marking parts the read did not give. Edits change only these
 * maps. fill_write_script overlays the held setup with the maps and the form to build a write
 * command, and set_script_to_container takes back only the parts the device accepted. A module
 * page shows and writes only destination, retries and confirmation type.
 */
#include "pages/push/t_pushwidget.h"

#include "common/gui_constants.h"
#include "common/t_commonfcns.h"
#include "common/t_iconkeeper.h"
#include "common/t_refusals.h"
#include "pages/push/t_pushcommands.h"
#include "pages/push/t_pushcommwindowdialog.h"
#include "pages/push/t_pushdialog.h"
#include "pages/push/t_pushprotectiondialog.h"
#include "pages/profiles/t_profilekeeper.h"
#include "ui_t_pushwidget.h"

#include "values/zr_meterenums.h"
#include "values/zr_obis.h"

#include <QComboBox>
#include <QDebug>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QSpinBox>
#include <QTableWidget>
#include <QTableWidgetItem>

#include <algorithm>
#include <tuple>
#include <type_traits>

namespace Korvel::GUI {

using namespace Korvel::Elmeter;
using Korvel::System::TDateTime;

namespace {

const QString push_msg_title = QStringLiteral("Сообщение");
const QString rm_push_title = QStringLiteral("Удаление");
const QStringList h_push_headers{QStringLiteral("id"),     QStringLiteral("Класс"),
                                 QStringLiteral("Атрибут"), QStringLiteral("Логическое\nимя"),
                                 QStringLiteral("Индекс"),  QStringLiteral("Ограничение")};
const QStringList h_comm_window_headers{QStringLiteral("id"), QStringLiteral("Начало"), QStringLiteral("Окончание")};
const QStringList h_push_protection_headers{QStringLiteral("id"), QStringLiteral("Тип защиты"),
                                            QStringLiteral("Отправитель"), QStringLiteral("Получатель"),
                                            QStringLiteral("Тип ключа")};
// Positions are the enum values: show_settings uses a read value as the index, and combo_or_kept
// writes the index back as the value.
const QStringList meter_transports{QStringLiteral("0. TCP"), QStringLiteral("1. UDP")};
const QStringList cm_transports{QStringLiteral("0. TCP"), QStringLiteral("1. UDP")};
const QStringList meter_message_types{QStringLiteral("0. A-XDR"), QStringLiteral("1. XML")};
const QStringList cm_message_types{QStringLiteral("0. A-XDR")};
// PushOperationMethod is used as an index into this list, both when it is shown and when it is
// written.
const QStringList op_methods{QStringLiteral("Отправлен"), QStringLiteral("Отсутствие\nошибки"),
                             QStringLiteral("Получено\nподтверждение ")};
// The format of the restriction column's from and to times.
const QString table_restr_date_format = QStringLiteral("dd.MM.yyyy hh:mm:ss");
const QString no_rstrct_txt = QStringLiteral("Нет");
const QString push_no_port = QStringLiteral("Не выбран");
const QString push_no_date = QStringLiteral("Отсутствует");
const QString push_no_unit_data_txt = QStringLiteral("Требуется сначала обновить данные");
const QString no_enabled_push_objects_txt = QStringLiteral("Нет возможных объектов для добавления");
const QString exist_pusj_obj_txt = QStringLiteral("Объект уже существует. Изменения не сохранены");
const QString push_msg_cant_edit_txt = QStringLiteral("Объект является обязательным и не может быть отредактирован.");
const QString push_msg_no_edited_fields_txt = QStringLiteral("Объект не имеет редактируемых параметров");
const QString push_msg_cant_rm_txt = QStringLiteral("Объект является обязательным и не может быть удален.");
const QString push_msg_cant_rm_scaler_txt =
    QStringLiteral("Объект не является самостоятельным и не может быть удален.\n Удаление возможно только "
                   "совместно с предшествующим объектом");
const QString rm_push_txt = QStringLiteral("Удалить объект ");
const QString push_msg_rm_scaled_txt =
    QStringLiteral("Объект не является самостоятельным и будет удален совместно с объектом, следующим за ним");
const QString exist_interval_txt = QStringLiteral("Интервал уже существует. Изменения не сохранены");
const QString rm_interval_txt = QStringLiteral("Удалить интервал?");
const QString rm_protection_param_txt = QStringLiteral("Удалить параметр?");
const QString push_no_write_msg_txt = QStringLiteral("Не удалось записать: ");
const QString push_object_list_txt = QStringLiteral("Список PUSH");
const QString push_destinations_txt = QStringLiteral("Адресат");
const QString push_comm_win_txt = QStringLiteral("Окна коммуникации");
const QString push_rand_start_txt = QStringLiteral("Интервал рандомизации");
const QString push_num_retries_txt = QStringLiteral("Количество попыток");
const QString push_delay_txt = QStringLiteral("Задержка повтора");
const QString push_port_txt = QStringLiteral("Порт");
const QString push_op_method_txt = QStringLiteral("Тип подтверждения");
const QString push_not_sent_txt = QStringLiteral("Не отправлено, эти изменения нужно внести снова:");
const QString push_read_failed_txt = QStringLiteral("Не удалось прочитать настройки PUSH: %1.");
const QString push_unread_txt = QStringLiteral("не прочитано");
const QString push_attribute_txt = QStringLiteral(" (атрибут %1)");
const QString push_attributes_txt = QStringLiteral(" (атрибуты %1)");
const QString push_bad_destination_txt =
    QStringLiteral("Адресат должен иметь вид IPv4-адрес:порт, порт от 1 до 65535 (например, 10.0.0.1:10500). "
                   "Запись не выполнена.");

// Bound of the meter command's per-setup arrays; get_err_str returns nothing for an index at or
// beyond it.
constexpr unsigned C_MeterSetups = T_ScriptCmd_GetPushSettings::C_PushCount;
// Channel count of the module command's arrays; fill_cm_cmd and get_err_str use it to bound the
// index.
constexpr unsigned C_CmChannels = 4;
// Must match scaler_attribute in t_pushkeeper.cpp; otherwise entries made by create_scaler_object
// would not be recognised by is_scaled_at.
constexpr uint8_t C_ScalerAttribute = 3;

QString to_qstring(const std::wstring& text)
{
    return QString::fromStdWString(text);
}

// Only these classes get a scaler entry added after them in add_button_clicked.
bool is_register_class(uint16_t class_id)
{
    return class_id == C_ICID_Register || class_id == C_ICID_Extended || class_id == C_ICID_Demand;
}

// A register value whose own scaler entry follows it.
bool is_scaled_at(const QVector<T_PushObject>& list, int i)
{
    // A scaler entry is never itself scaled, and neither is the last entry, since nothing follows
    // it.
    const T_PushObject& o = list[i];
    if (!is_register_class(o.class_id) || o.attribute == C_ScalerAttribute || i + 1 >= list.size())
        return false;
    const T_PushObject& next = list[i + 1];
    // Example: [Register X attr 2, Register X attr 3] marks entry 0 as scaled and entry 1 as not;
    // with Register Y attr 3 as the second entry, entry 0 is not scaled.
    return next.class_id == o.class_id && next.logical_name == o.logical_name && next.attribute == C_ScalerAttribute;
}

void mark_scaled(QVector<T_PushObject>& list)
{
    // Flags depend only on neighbours, so this must run after every insert, remove or replace in a
    // list.
    for (int i = 0; i < list.size(); ++i)
        list[i].is_scaled = is_scaled_at(list, i);
}

// The attributes of a setup, named after its logical name unless they are all of them: "8–13", "2, 5".
QString attributes_txt(const QVector<unsigned>& attributes)
{
    // The setup attributes are expected in ascending order without repeats, as read_failures
    // collects them in a rising loop; when every setup attribute is listed, the text is empty and
    // the setup stands by its name.
    constexpr int all = T_MeterValue_PushSettings::C_LastSetupAttr - T_MeterValue_PushSettings::C_FirstSetupAttr + 1;
    if (attributes.size() == all)
        return QString();
    QStringList runs;
    for (int i = 0; i < attributes.size();) {
        int end = i;
        // The run grows while the next attribute is one higher; for {2, 3, 4, 7} the runs are 2–4
        // and 7.
        while (end + 1 < attributes.size() && attributes[end + 1] == attributes[end] + 1)
            ++end;
        // U+2013, an en dash, joins the two ends of a run.
        runs << (end == i ? QString::number(attributes[i])
                          : QString::number(attributes[i]) + QChar(0x2013) + QString::number(attributes[end]));
        i = end + 1;
    }
    // One attribute takes the singular form: {7} gives " (атрибут 7)", and {2, 5} gives "
    // (атрибуты 2, 5)".
    return (attributes.size() == 1 ? push_attribute_txt : push_attributes_txt).arg(runs.join(QStringLiteral(", ")));
}

// A value widget of a part not read says so where its value would stand; one of a part read shows its value.
void mark_unread(QWidget* widget, bool unread)
{
    // A part that is read gets an empty mark, so a later good read removes an earlier placeholder.
    const QString mark = unread ? push_unread_txt : QString();
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        if (unread)
            edit->clear();
        edit->setPlaceholderText(mark);
    } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
        // Index -1 shows no item, which lets the placeholder text appear.
        if (unread)
            combo->setCurrentIndex(-1);
        combo->setPlaceholderText(mark);
    } else if (auto* spin = qobject_cast<QSpinBox*>(widget)) {
        // A spin box shows the special text only at its minimum, hence the reset to the minimum
        // when unread. A read spin box gets an empty special text, so its minimum shows as a
        // number again.
        spin->setSpecialValueText(mark);
        if (unread)
            spin->setValue(spin->minimum());
    } else if (auto* table = qobject_cast<QTableWidget*>(widget)) {
        // A table is just emptied; its heading carries the mark.
        if (unread)
            table->setRowCount(0);
    }
}

template <class T>
uint8_t next_key(const QMap<uint8_t, T>& map)
{
    // One past the highest key, not the first free one: after key 1 is removed from {0, 1, 2}, the
    // next key is 3. At 255 the cast would wrap to 0, so callers check key_room first.
    return map.isEmpty() ? 0 : static_cast<uint8_t>(map.lastKey() + 1);
}

template <class T>
bool key_room(const QMap<uint8_t, T>& map)
{
    // Turns false once key 255 is used, even if lower keys are free; at most 256 entries fit.
    return map.isEmpty() || map.lastKey() < 255;
}

auto date_fields(const TDateTime& t)
{
    // std::tie gives a tuple of references, and the tuples compare member by member, deviation and
    // status included.
    return std::tie(t.Year, t.Month, t.Day, t.DayOfWeek, t.Hours, t.Minutes, t.Seconds, t.mSeconds, t.Deviation,
                    t.Status);
}

bool same_windows(const std::vector<T_MeterValue_PushSettings::S_CommWin>& a,
                  const std::vector<T_MeterValue_PushSettings::S_CommWin>& b)
{
    // The four-iterator form of std::equal also returns false when the lengths differ.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto& x, const auto& y) {
        return date_fields(x.StartTime) == date_fields(y.StartTime) && date_fields(x.EndTime) == date_fields(y.EndTime);
    });
}

auto object_fields(const T_MeterValue_PushSettings::S_PushObjectDef& d)
{
    // Only class, logical name as an integer, attribute and data index are compared, so other
    // fields of a definition never make a write of the list needed.
    return std::make_tuple(d.Object.ICID, d.Object.LN.IntVal, d.Object.AttrNo, d.Object.DataIdx);
}

bool same_objects(const std::vector<T_MeterValue_PushSettings::S_PushObjectDef>& a,
                  const std::vector<T_MeterValue_PushSettings::S_PushObjectDef>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const auto& x, const auto& y) { return object_fields(x) == object_fields(y); });
}

bool same_destination(const T_MeterValue_PushSettings::S_Destination& a,
                      const T_MeterValue_PushSettings::S_Destination& b)
{
    return a.TrnServiceType == b.TrnServiceType && a.Dest == b.Dest && a.IsHex == b.IsHex &&
           a.MessageType == b.MessageType;
}

bool same_delay(const T_MeterValue_PushSettings::S_RepetitionDelay& a,
                const T_MeterValue_PushSettings::S_RepetitionDelay& b)
{
    return a.Delay_Min == b.Delay_Min && a.Delay_Exp == b.Delay_Exp && a.Delay_Max == b.Delay_Max;
}

// The parts asked for and not written: those the device refused, and those never sent because the write
// stopped before them.
struct S_Failures {
    QStringList refused;
    QStringList not_sent;

    void add(bool asked, const T_ScriptCmdResult& result, const QString& label)
    {
        // A part that was not asked for, or that was written, is not listed. A NotStarted result
        // goes to not_sent, and any other failing result counts as refused.
        if (!asked || result.Result == C_ResSum_CompleteSuccess)
            return;
        (result.Result == C_ResSum_NotStarted ? not_sent : refused) << label;
    }

    // The refused parts one a line, then the parts not sent under their own line; empty when all went.
    QString text() const
    {
        // Example: refused [Адресат] and not sent [Порт] give "Адресат", the not-sent line and
        // "Порт" on three lines.
        QStringList lines = refused;
        if (!not_sent.isEmpty())
            lines << push_not_sent_txt << not_sent;
        return lines.join(QStringLiteral("\n"));
    }
};

bool written(bool asked, const T_ScriptCmdResult& result)
{
    // The set handlers take over a sent part only when this holds.
    return asked && result.Result == C_ResSum_CompleteSuccess;
}

// A combo's index when it offers the value; otherwise the value as it was read.
template <class E>
E combo_or_kept(const QComboBox* combo, E kept)
{
    const int i = combo->currentIndex();
    // The read value must itself lie inside the combo's list for the combo's choice to be used.
    // With a two-item combo, a read value of 5 goes back as 5 whatever the combo shows, and so
    // does any value while the combo shows nothing (index -1).
    return i >= 0 && static_cast<int>(kept) < combo->count() ? static_cast<E>(i) : kept;
}

} // namespace

T_PushWidget::T_PushWidget(QWidget* parent, T_PushKeeper* keeper, unsigned char index, E_DeviceType device_type)
    : T_Widget(parent)
    , form(std::make_unique<Ui::T_PushWidget>())
    , keeper(keeper)
    , device_type(device_type)
    , index(index)
{
    form->setupUi(this);
    // Only C_DevType_CM gets the module layout; every other device type is laid out as a meter.
    const bool module = device_type == C_DevType_CM;
    form->transport_combo_box->addItems(module ? cm_transports : meter_transports);
    form->message_type_combo_box->addItems(module ? cm_message_types : meter_message_types);
    form->op_method_combo_box->addItems(op_methods);
    form->push_table->setColumnCount(h_push_headers.size());
    form->push_table->setHorizontalHeaderLabels(h_push_headers);
    form->comm_window_table->setColumnCount(h_comm_window_headers.size());
    form->comm_window_table->setHorizontalHeaderLabels(h_comm_window_headers);
    form->push_protection_table->setColumnCount(h_push_protection_headers.size());
    form->push_protection_table->setHorizontalHeaderLabels(h_push_protection_headers);

    for (QPushButton* b : {form->add_button, form->add_comm_window_button, form->add_push_protection_button})
        b->setIcon(T_IconKeeper::add_icon);
    for (QPushButton* b : {form->edit_button, form->edit_comm_window_button, form->edit_push_protection_button})
        b->setIcon(T_IconKeeper::edit_icon);
    for (QPushButton* b : {form->rm_button, form->rm_comm_window_button, form->rm_push_protection_button})
        b->setIcon(T_IconKeeper::rm_icon);

    if (module) {
        // Hides what a module page neither reads nor writes, leaving destination, retries and
        // confirmation type, the parts store_cm_setup keeps.
        for (QWidget* w : std::initializer_list<QWidget*>{form->comm_window_group, form->port_group,
                                                          form->push_protection_group, form->sap_group,
                                                          form->date_group, form->rnd_start_interval_label,
                                                          form->rnd_start_interval_spin_box})
            w->hide();
        // The zero maximum size keeps the group from taking room in the layout as well as being
        // hidden.
        form->push_list_group->setMaximumSize(0, 0);
        form->push_list_group->hide();
        form->message_type_combo_box->setEnabled(false);
        // A whole address with a five-digit port; the write checks the ranges.
        form->destination_edit->setValidator(new QRegularExpressionValidator(
            QRegularExpression(QStringLiteral("\\d{1,3}(\\.\\d{1,3}){3}:\\d{1,5}")),
            form->destination_edit));
        // The width cap adds 120 to the minimum width at this point, before the minimum is
        // recomputed below from the widest group.
        form->settings_scroll_widget->setFixedHeight(400);
        form->settings_scroll->setMaximumHeight(420);
        form->settings_scroll->setMaximumWidth(form->settings_scroll->minimumWidth() + 120);
    }

    // The confirmation types are two lines long. A meter page shows its type only: only a module writes it.
    T_CommonFcns::fit_two_lines(form->op_method_combo_box);
    form->op_method_combo_box->setEnabled(module);
    // The settings scroll only up and down: as wide as their widest group needs, with the frames around it.
    int widest = 0;
    // findChildren searches recursively, so group boxes nested inside others count too.
    for (const QGroupBox* g : form->settings_group->findChildren<QGroupBox*>())
        widest = std::max(widest, g->sizeHint().width());
    constexpr int frames = 60;
    // The vertical scroll bar's width is added so that a bar, when shown, does not cover the
    // widest group.
    form->settings_scroll->setMinimumWidth(widest + frames +
                                           form->settings_scroll->verticalScrollBar()->sizeHint().width());

    connect(form->add_button, &QPushButton::clicked, this, &T_PushWidget::add_button_clicked);
    connect(form->edit_button, &QPushButton::clicked, this, &T_PushWidget::edit_button_clicked);
    connect(form->rm_button, &QPushButton::clicked, this, &T_PushWidget::rm_button_clicked);
    connect(form->add_comm_window_button, &QPushButton::clicked, this, &T_PushWidget::add_comm_window_button_clicked);
    connect(form->edit_comm_window_button, &QPushButton::clicked, this,
            &T_PushWidget::edit_comm_window_button_clicked);
    connect(form->rm_comm_window_button, &QPushButton::clicked, this, &T_PushWidget::rm_comm_window_button_clicked);
    connect(form->add_push_protection_button, &QPushButton::clicked, this,
            &T_PushWidget::add_push_protection_button_clicked);
    connect(form->edit_push_protection_button, &QPushButton::clicked, this,
            &T_PushWidget::edit_push_protection_button_clicked);
    connect(form->rm_push_protection_button, &QPushButton::clicked, this,
            &T_PushWidget::rm_push_protection_button_clicked);
    connect(form->hex_check, &QCheckBox::toggled, this, &T_PushWidget::destination_hex_checked);

    // The protection table only shows what was read; destinations are text.
    for (QWidget* w : std::initializer_list<QWidget*>{form->add_push_protection_button, form->rm_push_protection_button,
                                                      form->edit_push_protection_button, form->hex_check})
        w->hide();

    // Saves each heading's text and each value widget's tooltip once. show_unread_parts restores
    // them from these copies, so unread marks never stack up.
    for (const S_Part& part : parts()) {
        if (part.heading)
            form_headings.insert(part.heading, part.heading->text());
        for (const QWidget* w : part.values)
            form_tips.insert(w, w->toolTip());
    }
}

T_PushWidget::~T_PushWidget() = default;

// ---------------------------------------------------------------------------------------------------------
// Page protocol

void T_PushWidget::add_unit(const QString&)
{
}

void T_PushWidget::rm_unit(const QString& unit)
{
    // Every per-unit map is dropped; add_unit keeps nothing, since the maps fill from the first
    // read result.
    unread_parts.remove(unit);
    push_lists.remove(unit);
    comm_windows.remove(unit);
    push_protections.remove(unit);
    destinations.remove(unit);
    retries.remove(unit);
    saps.remove(unit);
    ports.remove(unit);
    push_dates.remove(unit);
    push_op_methods.remove(unit);
    meter_setups.remove(unit);
}

void T_PushWidget::fill(const QString& unit, E_UnitState)
{
    // The unit state is not used. Tables and settings are shown first and the unread marks last,
    // as mark_unread clears values that show_settings has just put in.
    current_unit = unit;
    show_push_table();
    show_comm_window_table();
    show_push_protection_table();
    show_settings();
    show_unread_parts();
}

void T_PushWidget::redraw()
{
    qDebug() << "Начинаю перерисовывать виджет PUSH.";
    // Redraws the current unit exactly as fill does.
    fill(current_unit, C_UnitState_None);
}

bool T_PushWidget::has_unit_data()
{
    const QString& u = current_unit;
    // A meter page needs every part map except saps; the first one missing is logged and ends the
    // check.
    if (is_meter_page()) {
        const std::pair<bool, const char*> parts[] = {
            {ports.contains(u), "PUSH.пустой порт"},
            {push_lists.contains(u), "PUSH.пустой список"},
            {push_protections.contains(u), "PUSH.пустой список защит"},
            {comm_windows.contains(u), "PUSH.пустой список окон"},
            {retries.contains(u), "PUSH.пустые попытки"},
            {push_dates.contains(u), "PUSH.пустые даты"},
            {destinations.contains(u), "PUSH.пустые адресаты"},
            {push_op_methods.contains(u), "PUSH.пустые методы"},
        };
        for (const auto& [present, line] : parts)
            if (!present) {
                qDebug() << line;
                return false;
            }
        return true;
    }
    // A module page needs only the three parts it shows.
    if (is_cm_page()) {
        const std::pair<bool, const char*> parts[] = {
            {retries.contains(u), "отсуттствуют данные о попытках"},
            {destinations.contains(u), "отсуттствуют данные об адресатах"},
            {push_op_methods.contains(u), "отсуттствуют данные о методах"},
        };
        for (const auto& [present, line] : parts)
            if (!present) {
                qDebug() << "PUSH" << index << line;
                return false;
            }
        return true;
    }
    // A page of any other device type has no data.
    return false;
}

void T_PushWidget::fill_write_script(T_MeterScript& script)
{
    if (device_type == C_DevType_Meter)
        fill_meter_write_script(script);
    else if (device_type == C_DevType_CM)
        fill_cm_write_script(script);
}

void T_PushWidget::get_script_to_container(const QString& unit, T_MeterScript& script)
{
    if (is_meter_page())
        meter_get_script_to_container(unit, script);
    else if (is_cm_page())
        cm_get_script_to_container(unit, script);
}

void T_PushWidget::set_script_to_container(const QString& unit, T_MeterScript& script)
{
    if (is_meter_page())
        meter_set_script_to_container(unit, script);
    else if (is_cm_page())
        cm_set_script_to_container(unit, script);
}

// ---------------------------------------------------------------------------------------------------------
// Intake. A value that is not good replaces nothing, whatever the script's own result: a refused read must not
// leave an empty setup that could be written; a meter below SPODES 4 is told by the container. What the read
// did not give is named in one message, and each part not read says so unless a setup read before stays shown.
// Messages are posted, as the results arrive inside the drain of the call-back queue.

void T_PushWidget::meter_get_script_to_container(const QString& unit, T_MeterScript& script)
{
    for_each_command<T_ScriptCmd_GetPushSettings, T_ScriptCmd_SetPushSettings>(
        script, [&](const T_ScriptCmd_GetPushSettings& cmd) {
            // A command without push data for this page stores nothing and leaves the unread marks
            // as they were.
            if (!T_CommonFcns::has_push(&cmd))
                return;
            const T_Setup& v = cmd.Push[index];
            // The failures are reported whether or not the setup counts as good.
            const QString failures = read_failures(cmd);
            if (!failures.isEmpty())
                T_CommonFcns::post_msg(err_msg_title, push_read_failed_txt.arg(failures));
            // A good read replaces the unread marks, and a failed one does so only when no setup
            // is held. Example: a good read and then a refused one keep the first read's marks and
            // values.
            if (v.IsGood() || !meter_setups.contains(unit))
                unread_parts[unit] = unread_parts_of(v);
            if (!v.IsGood())
                return;
            // The whole setup is kept for overlaying writes, and then split into the part maps.
            meter_setups[unit] = v;
            store_meter_setup(unit, v);
        });
    // Only the unit on screen redraws; other units are shown from their maps at their next fill.
    if (unit == current_unit)
        redraw();
}

void T_PushWidget::cm_get_script_to_container(const QString& unit, T_MeterScript& script)
{
    for_each_command<T_ScriptCmd_CM_GetSettings, T_ScriptCmd_CM_SetSettings>(
        script, [&](const T_ScriptCmd_CM_GetSettings& cmd) {
            const T_Setup& v = cmd.PushSettings[index];
            // A bad module read posts a message and keeps any setup already held; no per-part
            // unread marks are kept for modules.
            if (!v.IsGood()) {
                T_CommonFcns::post_msg(msg_title,
                                       msg_not_read + QStringLiteral("\n") + to_qstring(v.GetFrStr_Status()));
                return;
            }
            meter_setups[unit] = v;
            store_cm_setup(unit, v);
        });
    if (unit == current_unit)
        redraw();
}

// Only the parts written take the sent values; the others keep what was read, so a failed part shows the
// meter's value again. The object list and windows keep the user's edits either way.
void T_PushWidget::meter_set_script_to_container(const QString& unit, T_MeterScript& script)
{
    for_each_command<T_ScriptCmd_SetPushSettings>(script, [&](const T_ScriptCmd_SetPushSettings& command) {
        const T_ScriptCmd_SetPushSettings* cmd = &command;
        const QString err = get_err_str(cmd);
        const T_Setup& sent = cmd->Push[index];
        const T_ScriptCmd_SetPushSettings::S_WritePushParam& p = cmd->WriteParam[index];
        // With no setup held, nothing is taken over; only the failure message is posted.
        if (meter_setups.contains(unit)) {
            T_Setup& held = meter_setups[unit];
            if (written(p.WriteNeeded_Objects, p.ResWrite_Objects)) {
                held.PushObjects = sent.PushObjects;
                // The sent list is the one the page's list produced, so rebuilding from it keeps
                // the edits and also looks up mandatory flags and scaled marks again.
                script_to_push_list_container(unit, sent);
            }
            if (written(p.WriteNeeded_CommWindows, p.ResWrite_CommWindows)) {
                held.CommWindows = sent.CommWindows;
                script_to_comm_windows_container(unit, sent);
            }
            if (written(p.WriteNeeded_Destination, p.ResWrite_Destination))
                held.Destination = sent.Destination;
            if (written(p.WriteNeeded_RandStart, p.ResWrite_RandStart))
                held.StartRandom = sent.StartRandom;
            if (written(p.WriteNeeded_NumberOfRetries, p.ResWrite_NumberOfRetries))
                held.NumberRetries = sent.NumberRetries;
            if (written(p.WriteNeeded_RepetitionDelay, p.ResWrite_RepetitionDelay))
                held.RepetitionDelay = sent.RepetitionDelay;
            // Both maps are rebuilt whatever was written, as the retries map mixes random start,
            // retries and delay, which are written as separate parts.
            script_to_destinations_container(unit, held);
            script_to_retries_container(unit, held);
        }
        if (!err.isEmpty())
            T_CommonFcns::post_msg(push_msg_title, push_no_write_msg_txt + QStringLiteral("\n") + err);
    });
    if (unit == current_unit)
        redraw();
}

void T_PushWidget::cm_set_script_to_container(const QString& unit, T_MeterScript& script)
{
    for_each_command<T_ScriptCmd_CM_SetSettings>(script, [&](const T_ScriptCmd_CM_SetSettings& command) {
        const T_ScriptCmd_CM_SetSettings* cmd = &command;
        const QString err = get_err_str(cmd);
        const T_Setup& sent = cmd->PushSettings[index];
        if (meter_setups.contains(unit)) {
            T_Setup& held = meter_setups[unit];
            // A part is taken over only if its per-channel write mode was nonzero and its result
            // was complete success.
            if (written(cmd->WriteMode_PushSetting_Dest[index] != 0, cmd->Result_Push_03_Dest[index]))
                held.Destination = sent.Destination;
            if (written(cmd->WriteMode_PushSetting_RepQnt[index] != 0, cmd->Result_Push_06_RepQnt[index]))
                held.NumberRetries = sent.NumberRetries;
            if (written(cmd->WriteMode_PushSetting_RepDel[index] != 0, cmd->Result_Push_07_RepDel[index]))
                held.RepetitionDelay = sent.RepetitionDelay;
            if (written(cmd->WriteMode_PushSetting_Method[index] != 0, cmd->Result_Push_11_Method[index]))
                held.PushOperationMethod = sent.PushOperationMethod;
            // Destination, retries and method maps are refilled from the held setup, so a refused
            // part shows the value read.
            store_cm_setup(unit, held);
        }
        if (!err.isEmpty())
            T_CommonFcns::post_msg(push_msg_title, push_no_write_msg_txt + QStringLiteral("\n") + err);
    });
    if (unit == current_unit)
        redraw();
}

void T_PushWidget::store_meter_setup(const QString& unit, const T_Setup& v)
{
    // A meter setup fills every part map; store_cm_setup fills only the three that a module page
    // shows.
    script_to_push_list_container(unit, v);
    script_to_comm_windows_container(unit, v);
    script_to_destinations_container(unit, v);
    script_to_retries_container(unit, v);
    script_to_sap_container(unit, v);
    script_to_ports_container(unit, v);
    script_to_push_protections_container(unit, v);
    script_to_push_dates_container(unit, v);
    script_to_push_op_method_container(unit, v);
}

void T_PushWidget::store_cm_setup(const QString& unit, const T_Setup& v)
{
    script_to_destinations_container(unit, v);
    script_to_retries_container(unit, v);
    script_to_push_op_method_container(unit, v);
}

void T_PushWidget::script_to_push_list_container(const QString& unit, const T_Setup& v)
{
    QVector<T_PushObject> list;
    for (const T_Setup::S_PushObjectDef& def : v.PushObjects) {
        T_PushObject o;
        // The restriction keeps its default kind, and the full and short names stay empty.
        o.class_id = static_cast<uint16_t>(def.Object.ICID);
        o.class_name = to_qstring(GetName_E_COSEM_ICID(def.Object.ICID));
        o.logical_name = to_qstring(def.Object.LN.GetAsDecString());
        o.attribute = static_cast<uint8_t>(def.Object.AttrNo);
        o.data_index = static_cast<uint16_t>(def.Object.DataIdx);
        // Mandatory is looked up by logical name, with the page index used as the push reason.
        // Without a keeper, or for an index outside 0..2, every entry counts as optional.
        o.is_mandatory =
            keeper && keeper->is_mandatory(unit, o.logical_name, static_cast<T_PushKeeper::E_PushReasons>(index));
        list << o;
    }
    // Scaled marks come from positions in the read list.
    mark_scaled(list);
    push_lists[unit] = list;
}

void T_PushWidget::script_to_comm_windows_container(const QString& unit, const T_Setup& v)
{
    QMap<uint8_t, T_Window> windows;
    // Keys run 0, 1, 2 and so on in read order; windows after the 256th are dropped once key 255
    // is used.
    for (const T_Setup::S_CommWin& w : v.CommWindows)
        if (key_room(windows))
            windows.insert(next_key(windows), {w.StartTime, w.EndTime});
    comm_windows[unit] = windows;
}

void T_PushWidget::script_to_destinations_container(const QString& unit, const T_Setup& v)
{
    destinations[unit] = v.Destination;
}

void T_PushWidget::script_to_retries_container(const QString& unit, const T_Setup& v)
{
    // Filled by position: random start, retries, then delay minimum, exponent and maximum.
    retries[unit] = {v.StartRandom, v.NumberRetries, v.RepetitionDelay.Delay_Min, v.RepetitionDelay.Delay_Exp,
                     v.RepetitionDelay.Delay_Max};
}

void T_PushWidget::script_to_sap_container(const QString& unit, const T_Setup& v)
{
    saps[unit] = v.ClientSAP;
}

void T_PushWidget::script_to_ports_container(const QString& unit, const T_Setup& v)
{
    T_PushPorts p;
    p.selected = to_qstring(v.Port.GetAsDecString());
    // An integer value of 0 marks that no port is selected, and show_settings then puts a
    // placeholder item first.
    p.no_port = TObis(p.selected.toStdWString()).IntVal == 0;
    qDebug() << "обис выбранного порта " << p.selected;
    for (const T_Setup::S_PortDef& port : v.SupportedPorts) {
        // Ports are kept by logical name and full name; the short name is only logged.
        p.ports.push_back({to_qstring(port.Obis.GetAsDecString()), to_qstring(port.FullName)});
        qDebug() << "имя порта " << to_qstring(port.FullName) << " короткое  " << to_qstring(port.ShortName)
                 << " обис " << p.ports.back().logical_name;
    }
    ports[unit] = p;
}

void T_PushWidget::script_to_push_protections_container(const QString& unit, const T_Setup& v)
{
    QMap<uint8_t, T_ProtectParametersElement> elements;
    for (const T_ProtectParametersElement& e : v.ProtectionParameters)
        if (key_room(elements))
            elements.insert(next_key(elements), e);
    push_protections[unit] = elements;
}

void T_PushWidget::script_to_push_dates_container(const QString& unit, const T_Setup& v)
{
    push_dates[unit] = v.LastConfirm;
}

void T_PushWidget::script_to_push_op_method_container(const QString& unit, const T_Setup& v)
{
    push_op_methods[unit] = v.PushOperationMethod;
}

QMap<uint8_t, QString> T_PushWidget::unread_parts_of(const T_Setup& v)
{
    QMap<uint8_t, QString> unread;
    // Each setup attribute gets the meter's refusal of it; if it was not refused but the setup is
    // not good, it gets the common not-read reason. A good setup without refusals gives an empty
    // map.
    for (unsigned attr = T_Setup::C_FirstSetupAttr; attr <= T_Setup::C_LastSetupAttr; ++attr) {
        const Korvel::System::E_ErrorCode refusal = v.GetSetupRefusal(attr);
        if (refusal != Korvel::System::C_ERC_NoError)
            unread.insert(static_cast<uint8_t>(attr), T_ProfileKeeper::meter_answer(refusal));
        else if (!v.IsGood())
            unread.insert(static_cast<uint8_t>(attr), T_ProfileKeeper::not_read_reason(v));
    }
    return unread;
}

// The reason object and the setup by their logical names, a setup refused in part with the attributes refused,
// each with the meter's answer; a setup not taken for another cause with that cause.
QString T_PushWidget::read_failures(const T_ScriptCmd_GetPushSettings& cmd) const
{
    const T_Setup& v = cmd.Push[index];
    // The setup is named by the logical name from the command's push information for this index.
    const QString setup = to_qstring(cmd.PushInfo.Info[index].PushSetups.Obis.GetAsDecString());
    T_Refusals failures;
    if (v.ReasonRefusal != Korvel::System::C_ERC_NoError)
        failures.add(to_qstring(v.ReasonObject.Obis.GetAsDecString()), T_ProfileKeeper::meter_answer(v.ReasonRefusal));
    // Attributes are grouped by identical answer in first-seen order, each group rising with the
    // loop. Example: 4 and 7 refused one way and 5 another give "<setup> (атрибуты 4, 7)" and then
    // "<setup> (атрибут 5)".
    QVector<QPair<Korvel::System::E_ErrorCode, QVector<unsigned>>> answers;
    for (unsigned attr = T_Setup::C_FirstSetupAttr; attr <= T_Setup::C_LastSetupAttr; ++attr) {
        const Korvel::System::E_ErrorCode refusal = v.GetSetupRefusal(attr);
        if (refusal == Korvel::System::C_ERC_NoError)
            continue;
        const auto same = std::find_if(answers.begin(), answers.end(),
                                       [refusal](const auto& answer) { return answer.first == refusal; });
        if (same == answers.end())
            answers.append({refusal, {attr}});
        else
            same->second << attr;
    }
    for (const auto& [refusal, attributes] : answers)
        failures.add(setup + attributes_txt(attributes), T_ProfileKeeper::meter_answer(refusal));
    // A setup that is not good gets the general reason only when nothing more specific was found.
    if (failures.empty() && !v.IsGood())
        failures.add(setup, T_ProfileKeeper::not_read_reason(v));
    // An empty text means the caller posts no message.
    return failures.text();
}

// ---------------------------------------------------------------------------------------------------------
// Failure lists

QString T_PushWidget::get_err_str(const T_ScriptCmd_SetPushSettings* cmd) const
{
    // A null command, or an index beyond the arrays, gives no text and so no message.
    if (!cmd || index >= C_MeterSetups)
        return {};
    const T_ScriptCmd_SetPushSettings::S_WritePushParam& p = cmd->WriteParam[index];
    S_Failures failed;
    failed.add(p.WriteNeeded_Objects, p.ResWrite_Objects, push_object_list_txt);
    failed.add(p.WriteNeeded_Destination, p.ResWrite_Destination, push_destinations_txt);
    failed.add(p.WriteNeeded_CommWindows, p.ResWrite_CommWindows, push_comm_win_txt);
    failed.add(p.WriteNeeded_RandStart, p.ResWrite_RandStart, push_rand_start_txt);
    failed.add(p.WriteNeeded_NumberOfRetries, p.ResWrite_NumberOfRetries, push_num_retries_txt);
    failed.add(p.WriteNeeded_RepetitionDelay, p.ResWrite_RepetitionDelay, push_delay_txt);
    failed.add(p.WriteNeeded_PortReference, p.ResWrite_PortReference, push_port_txt);
    return failed.text();
}

QString T_PushWidget::get_err_str(const T_ScriptCmd_CM_SetSettings* cmd) const
{
    // The module command's results are indexed per channel in arrays bounded by C_CmChannels.
    if (!cmd || index >= C_CmChannels)
        return {};
    const unsigned i = index;
    S_Failures failed;
    failed.add(cmd->WriteMode_PushSetting_Dest[i] != 0, cmd->Result_Push_03_Dest[i], push_destinations_txt);
    failed.add(cmd->WriteMode_PushSetting_CommWin[i] != 0, cmd->Result_Push_04_CommWin[i], push_comm_win_txt);
    failed.add(cmd->WriteMode_PushSetting_RandInt[i] != 0, cmd->Result_Push_05_RandInt[i], push_rand_start_txt);
    failed.add(cmd->WriteMode_PushSetting_RepQnt[i] != 0, cmd->Result_Push_06_RepQnt[i], push_num_retries_txt);
    failed.add(cmd->WriteMode_PushSetting_RepDel[i] != 0, cmd->Result_Push_07_RepDel[i], push_delay_txt);
    failed.add(cmd->WriteMode_PushSetting_Method[i] != 0, cmd->Result_Push_11_Method[i], push_op_method_txt);
    return failed.text();
}

// ---------------------------------------------------------------------------------------------------------
// Write commands

// The setup as read, with what the page shows and edits put in; only the parts that differ from the read are
// flagged, so a write changes nothing else on the meter.
void T_PushWidget::fill_meter_write_script(T_MeterScript& script)
{
    // DisableWriteAll runs before the page check, so a command added for a page that is not a
    // meter page writes nothing.
    auto* cmd = dynamic_cast<T_ScriptCmd_SetPushSettings*>(script.AddNewItem(C_SCTag_SetPushSettings));
    if (!cmd)
        return;
    cmd->DisableWriteAll();
    if (!is_meter_page())
        return;
    // A default setup when the unit has none held.
    const T_Setup held = meter_setups.value(current_unit);
    T_Setup& v = cmd->Push[index];
    // Starts from the held copy, so fields the page does not show go back unchanged; the three
    // lists are cleared and refilled from the maps.
    v = held;
    v.PushObjects.clear();
    push_list_to_cmd(v);
    v.CommWindows.clear();
    comm_windows_to_cmd(v);
    destinations_to_cmd(v);
    retries_to_cmd(v);
    port_to_cmd(v);
    // A confirmation type outside the combo's list goes back as read.
    v.PushOperationMethod = combo_or_kept(form->op_method_combo_box, held.PushOperationMethod);
    date_to_cmd(v);
    v.ProtectionParameters.clear();
    push_protections_to_cmd(v);
    sap_to_cmd(v);

    // Only these six parts are flagged, by comparison with the read. Example: retries changed from
    // 3 to 5 and nothing else sets only WriteNeeded_NumberOfRetries. Port, confirmation type,
    // date, protections and SAP travel in the setup with their flags as DisableWriteAll left them.
    T_ScriptCmd_SetPushSettings::S_WritePushParam& p = cmd->WriteParam[index];
    p.WriteNeeded_Objects = !same_objects(v.PushObjects, held.PushObjects);
    p.WriteNeeded_CommWindows = !same_windows(v.CommWindows, held.CommWindows);
    p.WriteNeeded_Destination = !same_destination(v.Destination, held.Destination);
    p.WriteNeeded_RandStart = v.StartRandom != held.StartRandom;
    p.WriteNeeded_NumberOfRetries = v.NumberRetries != held.NumberRetries;
    p.WriteNeeded_RepetitionDelay = !same_delay(v.RepetitionDelay, held.RepetitionDelay);
}

void T_PushWidget::fill_cm_write_script(T_MeterScript& script)
{
    // A bad address stops the build with a message, and no command is added to the script.
    if (!is_ipv4_port(form->destination_edit->text())) {
        msg(push_bad_destination_txt);
        return;
    }
    auto* cmd = dynamic_cast<T_ScriptCmd_CM_SetSettings*>(script.AddNewItem(C_SCTag_CM_Set));
    if (!cmd)
        return;
    // Every part is disabled first, and fill_cm_cmd then enables this channel's four.
    T_CommonFcns::set_all_disable(cmd);
    fill_cm_cmd(cmd);
}

void T_PushWidget::fill_cm_cmd(T_ScriptCmd_CM_SetSettings* cmd) const
{
    if (!cmd) {
        qDebug() << "передан нулевой указатель";
        return;
    }
    if (!is_cm_page())
        return;
    // Every channel's setup is set not to write except this page's.
    for (unsigned k = 0; k < C_CmChannels; ++k)
        cmd->PushSettings[k].WriteMode = k == index ? 1 : 0;
    T_Setup& v = cmd->PushSettings[index];
    // The held setup replaces the command's own; with none held, the fallback is v itself, so the
    // command's setup stays.
    v = meter_setups.value(current_unit, v);
    // Set again because the held copy may carry another write mode.
    v.WriteMode = 1;
    destinations_to_cmd(v);
    retries_to_cmd(v);
    v.PushOperationMethod = combo_or_kept(form->op_method_combo_box, v.PushOperationMethod);
    // All four parts are flagged on every write, changed or not, unlike the meter path.
    cmd->WriteMode_PushSetting_Dest[index] = 1;
    cmd->WriteMode_PushSetting_RepQnt[index] = 1;
    cmd->WriteMode_PushSetting_RepDel[index] = 1;
    cmd->WriteMode_PushSetting_Method[index] = 1;
}

bool T_PushWidget::is_ipv4_port(const QString& text)
{
    // Static, so it is compiled once.
    static const QRegularExpression form_of(
        QStringLiteral("^(\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,3}):(\\d{1,5})$"));
    const QRegularExpressionMatch m = form_of.match(text);
    if (!m.hasMatch())
        return false;
    for (int g = 1; g <= 4; ++g)
        if (m.captured(g).toUInt() > 255)
            return false;
    const unsigned port = m.captured(5).toUInt();
    return port >= 1 && port <= 65535;
}

// Each entry takes over the definition read for the same object, so its version, restriction and columns are
// written back as they were; a new entry is a plain version 2 definition.
void T_PushWidget::push_list_to_cmd(T_Setup& v) const
{
    const std::vector<T_Setup::S_PushObjectDef> read = meter_setups.value(current_unit).PushObjects;
    for (const T_PushObject& o : push_lists.value(current_unit)) {
        const TObis ln(o.logical_name.toStdWString());
        // Matched by class, logical name and attribute only, so an entry whose data index changed
        // still keeps the rest of its read definition.
        const auto same = std::find_if(read.begin(), read.end(), [&](const T_Setup::S_PushObjectDef& d) {
            return d.Object.ICID == o.class_id && d.Object.LN == ln && d.Object.AttrNo == o.attribute;
        });
        T_Setup::S_PushObjectDef def = same != read.end() ? *same : T_Setup::S_PushObjectDef{};
        def.Object.ICID = static_cast<E_COSEM_ICID>(o.class_id);
        def.Object.LN = ln;
        def.Object.AttrNo = o.attribute;
        def.Object.DataIdx = o.data_index;
        // Every entry written is marked enabled, whatever the read definition held.
        def.Object.Enabled = true;
        v.PushObjects.push_back(def);
    }
}

void T_PushWidget::comm_windows_to_cmd(T_Setup& v) const
{
    // QMap iterates in rising key order, so the windows go in key order and gaps left by removals
    // close up.
    for (const T_Window& w : comm_windows.value(current_unit))
        v.CommWindows.push_back({w.first, w.second});
}

// A transport or message type the combo does not offer is written back as read; so is the hex form of a
// destination whose text was not changed.
void T_PushWidget::destinations_to_cmd(T_Setup& v) const
{
    // The command's own destination is the fallback when the unit has none held.
    const T_Setup::S_Destination kept = destinations.value(current_unit, v.Destination);
    v.Destination.TrnServiceType = combo_or_kept(form->transport_combo_box, kept.TrnServiceType);
    v.Destination.Dest = form->destination_edit->text().toStdWString();
    v.Destination.IsHex = v.Destination.Dest == kept.Dest && kept.IsHex;
    v.Destination.MessageType = combo_or_kept(form->message_type_combo_box, kept.MessageType);
}

void T_PushWidget::retries_to_cmd(T_Setup& v) const
{
    v.NumberRetries = static_cast<uint8_t>(form->max_retries_spin_box->value());
    // A module page hides this spin box, so a module setup keeps the random start it held.
    if (device_type == C_DevType_Meter)
        v.StartRandom = static_cast<uint16_t>(form->rnd_start_interval_spin_box->value());
    v.RepetitionDelay.Delay_Max = static_cast<uint16_t>(form->max_repetition_delay_spin_box->value());
    v.RepetitionDelay.Delay_Exp = static_cast<uint16_t>(form->exp_repetition_delay_spin_box->value());
    v.RepetitionDelay.Delay_Min = static_cast<uint16_t>(form->min_repetition_delay_spin_box->value());
}

// The port cannot be chosen on the page: the reference read goes back, listed or not.
void T_PushWidget::port_to_cmd(T_Setup& v) const
{
    if (ports.contains(current_unit))
        v.Port = TObis(ports.value(current_unit).selected.toStdWString());
}

void T_PushWidget::date_to_cmd(T_Setup& v) const
{
    // The last confirmation time read is written back unchanged; the date edit is never read.
    if (push_dates.contains(current_unit))
        v.LastConfirm = push_dates.value(current_unit);
}

void T_PushWidget::sap_to_cmd(T_Setup& v) const
{
    // The SAP read goes back unchanged; sap_edit is never read.
    if (saps.contains(current_unit))
        v.ClientSAP = saps.value(current_unit);
}

void T_PushWidget::push_protections_to_cmd(T_Setup& v) const
{
    // The elements go in rising key order.
    for (const T_ProtectParametersElement& e : push_protections.value(current_unit))
        v.ProtectionParameters.push_back(e);
}

// ---------------------------------------------------------------------------------------------------------
// Showing the current unit

void T_PushWidget::show_push_table()
{
    QTableWidget* t = form->push_table;
    T_CommonFcns::clear_table(t);
    t->setColumnCount(h_push_headers.size());
    t->setHorizontalHeaderLabels(h_push_headers);
    // The index and restriction columns are hidden but still filled.
    t->setColumnHidden(4, true);
    t->setColumnHidden(5, true);
    t->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    for (const T_PushObject& o : push_lists.value(current_unit)) {
        QString restriction = no_rstrct_txt;
        // canConvert guards a kind-1 value that holds something other than a date range; such an
        // entry shows "Нет".
        if (o.restriction.kind == C_Restriction_ByDate &&
            o.restriction.value.canConvert<T_PushObject::T_Restriction::T_RestrictionByDate>()) {
            const auto range = o.restriction.value.value<T_PushObject::T_Restriction::T_RestrictionByDate>();
            restriction = QStringLiteral("с ") + range.from.toString(table_restr_date_format) +
                          QStringLiteral(" по ") + range.to.toString(table_restr_date_format);
        }
        // The cell order follows h_push_headers; current_push_row and rm_button_clicked read cells
        // 0, 1 and 3 back.
        const QStringList cells{QString::number(o.class_id),  o.class_name, QString::number(o.attribute),
                                o.logical_name, QString::number(o.data_index), restriction};
        // Rows are added in list order, so a row number is also the entry's index in push_lists.
        const int row = t->rowCount();
        t->insertRow(row);
        for (int c = 0; c < cells.size(); ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            if (o.is_mandatory)
                item->setBackground(QBrush(T_IconKeeper::mandatory_color, Qt::SolidPattern));
            t->setItem(row, c, item);
        }
    }
    // Selecting the first row gives edit and remove a target at once.
    if (t->rowCount() > 0)
        t->setCurrentCell(0, 0);
    // Every column stretches except the logical-name column, which is sized to its text.
    t->horizontalHeader()->setSectionResizeMode(3, QHeaderView::ResizeToContents);
}

void T_PushWidget::show_comm_window_table()
{
    QTableWidget* t = form->comm_window_table;
    T_CommonFcns::clear_table(t);
    t->setColumnCount(h_comm_window_headers.size());
    t->setHorizontalHeaderLabels(h_comm_window_headers);
    // The key column is hidden; current_key reads it to find the window.
    t->setColumnHidden(0, true);
    t->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    t->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    const QMap<uint8_t, T_Window> windows = comm_windows.value(current_unit);
    for (auto w = windows.cbegin(); w != windows.cend(); ++w) {
        const int row = t->rowCount();
        t->insertRow(row);
        const QStringList cells{QString::number(w.key()), T_CommonFcns::get_date_str(w.value().first),
                                T_CommonFcns::get_date_str(w.value().second)};
        for (int c = 0; c < cells.size(); ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            item->setTextAlignment(Qt::AlignCenter);
            t->setItem(row, c, item);
        }
    }
}

void T_PushWidget::show_push_protection_table()
{
    QTableWidget* t = form->push_protection_table;
    T_CommonFcns::clear_table(t);
    t->setColumnCount(h_push_protection_headers.size());
    t->setHorizontalHeaderLabels(h_push_protection_headers);
    // Hidden key column, as in the window table.
    t->setColumnHidden(0, true);
    t->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    const QMap<uint8_t, T_ProtectParametersElement> elements = push_protections.value(current_unit);
    for (auto e = elements.cbegin(); e != elements.cend(); ++e) {
        const int row = t->rowCount();
        t->insertRow(row);
        const T_ProtectParametersElement& p = e.value();
        const QStringList cells{QString::number(e.key()), to_qstring(GetName_E_ProtectionType(p.Type)),
                                to_qstring(p.Options.HEX_SysTitleOrigin), to_qstring(p.Options.HEX_SysTitleRecipient),
                                to_qstring(GetName_E_ProtectionKeyType(p.Options.KeyInfo.KeyType))};
        for (int c = 0; c < cells.size(); ++c)
            t->setItem(row, c, new QTableWidgetItem(cells[c]));
    }
}

void T_PushWidget::show_settings()
{
    const QString& u = current_unit;
    // Each block runs only when the unit has that part; without it, the widgets are left as they
    // were.
    if (destinations.contains(u)) {
        const T_Setup::S_Destination d = destinations.value(u);
        // A transport outside the list shows no item, and combo_or_kept then writes it back as
        // read.
        form->transport_combo_box->setCurrentIndex(
            static_cast<int>(d.TrnServiceType) < form->transport_combo_box->count() ? d.TrnServiceType : -1);
        // The transport combo is never editable, so the transport always goes back from the combo
        // or as read.
        form->transport_combo_box->setEnabled(false);
        form->destination_edit->setText(to_qstring(d.Dest));
        form->message_type_combo_box->setCurrentIndex(
            static_cast<int>(d.MessageType) < form->message_type_combo_box->count() ? d.MessageType : -1);
    }
    if (retries.contains(u)) {
        const T_PushRetries r = retries.value(u);
        form->rnd_start_interval_spin_box->setValue(r.start_random);
        form->max_retries_spin_box->setValue(r.number_retries);
        form->max_repetition_delay_spin_box->setValue(r.delay_max);
        form->exp_repetition_delay_spin_box->setValue(r.delay_exp);
        form->min_repetition_delay_spin_box->setValue(r.delay_min);
    }
    // Cleared first, so a unit without a SAP shows an empty field.
    form->sap_edit->clear();
    if (saps.contains(u))
        form->sap_edit->setText(QString::number(saps.value(u)));
    form->port_combo_box->clear();
    if (ports.contains(u)) {
        const T_PushPorts p = ports.value(u);
        // The placeholder is the first item, so it is the one current when no port is selected.
        if (p.no_port)
            form->port_combo_box->addItem(push_no_port);
        for (const T_PushPorts::T_PushPort& port : p.ports)
            form->port_combo_box->addItem(port.name);
        if (!p.no_port) {
            const auto at = std::find_if(p.ports.cbegin(), p.ports.cend(), [&p](const T_PushPorts::T_PushPort& port) {
                return port.logical_name == p.selected;
            });
            // A reference outside the list shows its logical name, as it is written back.
            if (at == p.ports.cend())
                form->port_combo_box->addItem(p.selected);
            // Example: ports [A, B] with B selected gives index 1; with C selected, C is added and
            // index 2 is current.
            form->port_combo_box->setCurrentIndex(at == p.ports.cend() ? form->port_combo_box->count() - 1
                                                                        : static_cast<int>(at - p.ports.cbegin()));
        }
        form->port_combo_box->setEnabled(false);
    }
    form->date_edit->clear();
    if (push_dates.contains(u)) {
        const TDateTime d = push_dates.value(u);
        // Built only to test validity: a field outside its range, such as month 0, makes it
        // invalid and shows "Отсутствует".
        const QDateTime local(QDate(d.Year, d.Month, d.Day), QTime(d.Hours, d.Minutes, d.Seconds, d.mSeconds));
        form->date_edit->setText(local.isValid() ? T_CommonFcns::get_date_str(d) : push_no_date);
        form->date_edit->setCursorPosition(0);
    }
    if (push_op_methods.contains(u))
        form->op_method_combo_box->setCurrentIndex(push_op_methods.value(u));
}

std::vector<T_PushWidget::S_Part> T_PushWidget::parts() const
{
    const Ui::T_PushWidget& f = *form;
    // Each entry holds a setup attribute, its heading label or null, the value widgets to mark
    // when unread, and the editors to disable. An attribute not listed here has no widget to mark.
    return {
        {2, f.push_list_label, {f.push_table}, {f.add_button, f.edit_button, f.rm_button}},
        {3, nullptr, {f.transport_combo_box, f.destination_edit, f.message_type_combo_box},
         {f.destination_edit, f.message_type_combo_box}},
        {4, f.comm_window_label, {f.comm_window_table},
         {f.add_comm_window_button, f.edit_comm_window_button, f.rm_comm_window_button}},
        {5, nullptr, {f.rnd_start_interval_spin_box}, {f.rnd_start_interval_spin_box}},
        {6, nullptr, {f.max_retries_spin_box}, {f.max_retries_spin_box}},
        {7, nullptr,
         {f.min_repetition_delay_spin_box, f.exp_repetition_delay_spin_box, f.max_repetition_delay_spin_box},
         {f.min_repetition_delay_spin_box, f.exp_repetition_delay_spin_box, f.max_repetition_delay_spin_box}},
        {8, nullptr, {f.port_combo_box}, {}},
        {9, nullptr, {f.sap_edit}, {}},
        {10, f.push_protection_label, {f.push_protection_table}, {}},
        {11, nullptr, {f.op_method_combo_box}, {}},
        {13, nullptr, {f.date_edit}, {}},
    };
}

void T_PushWidget::show_unread_parts()
{
    // Module pages keep no unread marks.
    if (!is_meter_page())
        return;
    const QMap<uint8_t, QString> unread = unread_parts.value(current_unit);
    for (const S_Part& part : parts()) {
        const auto reason = unread.constFind(part.attribute);
        const bool read = reason == unread.constEnd();
        if (part.heading) {
            const QString heading = form_headings.value(part.heading);
            // Built from the saved heading, so showing a part as unread twice does not repeat the
            // mark.
            part.heading->setText(read ? heading : heading + QLatin1Char(' ') + push_unread_txt);
            part.heading->setToolTip(read ? QString() : *reason);
        }
        for (QWidget* w : part.values) {
            mark_unread(w, !read);
            // A part that is read gets back the tooltip saved in the constructor.
            w->setToolTip(read ? form_tips.value(w) : *reason);
        }
        for (QWidget* w : part.editors)
            w->setEnabled(read);
    }
}

// ---------------------------------------------------------------------------------------------------------
// Editing

void T_PushWidget::msg(const QString& text) const
{
    T_CommonFcns::exec_msg(push_msg_title, text);
}

bool T_PushWidget::ask_rm(const QString& text) const
{
    // Only Yes counts as consent.
    return T_CommonFcns::exec_ok_no_msg(rm_push_title, text) == QMessageBox::Yes;
}

bool T_PushWidget::contains_in_push_table(const T_PushObject& object) const
{
    const QVector<T_PushObject> list = push_lists.value(current_unit);
    // Duplicates are found by class, logical name and attribute; data index and restriction are
    // not compared.
    return std::any_of(list.cbegin(), list.cend(), [&object](const T_PushObject& o) {
        return o.class_id == object.class_id && o.logical_name == object.logical_name &&
               o.attribute == object.attribute;
    });
}

int T_PushWidget::current_push_row() const
{
    const QTableWidget* t = form->push_table;
    const int row = t->currentRow();
    // A row counts only if it has its logical-name cell and lies inside the held list, whose
    // indices the rows share.
    if (row < 0 || !t->item(row, 3) || !push_lists.contains(current_unit) ||
        row >= push_lists.value(current_unit).size())
        return -1;
    return row;
}

int T_PushWidget::current_key(const QTableWidget* table)
{
    const int row = table->currentRow();
    const QTableWidgetItem* item = row >= 0 ? table->item(row, 0) : nullptr;
    // -1 when there is no current row or no key cell.
    return item ? item->text().toInt() : -1;
}

void T_PushWidget::add_button_clicked()
{
    if (!keeper)
        return;
    if (!push_lists.contains(current_unit)) {
        msg(push_no_unit_data_txt);
        return;
    }
    // Every object of the reason is offered, mandatory or not.
    const QVector<T_PushPossibleObject> possible =
        keeper->get_all(current_unit, static_cast<T_PushKeeper::E_PushReasons>(index));
    if (possible.isEmpty()) {
        msg(no_enabled_push_objects_txt);
        return;
    }
    T_PushDialog dialog(this, possible, false, T_PushObject());
    if (dialog.exec() != QDialog::Accepted)
        return;
    const T_PushObject object = dialog.get_push_object();
    if (contains_in_push_table(object)) {
        msg(exist_pusj_obj_txt);
        return;
    }
    // Taken after the dialog returns, so the list is looked up anew.
    QVector<T_PushObject>& list = push_lists[current_unit];
    list << object;
    // Example: adding Register X attribute 2 appends X/2 and then X/3, and mark_scaled marks X/2
    // as scaled. Adding the scaler attribute itself adds nothing more.
    if (is_register_class(object.class_id) && object.attribute != C_ScalerAttribute)
        list << T_PushObject::create_scaler_object(object);
    mark_scaled(list);
    show_push_table();
}

void T_PushWidget::edit_button_clicked()
{
    const int row = current_push_row();
    if (!keeper || row < 0)
        return;
    const QVector<T_PushObject>& list = push_lists[current_unit];
    // The reference serves only the checks and the dialog's input; it is not used after exec.
    if (list[row].is_mandatory) {
        msg(push_msg_cant_edit_txt);
        return;
    }
    // A scaled value and the scaler entry after it are refused, which keeps each pair matched.
    if (list[row].is_scaled || (row > 0 && list[row - 1].is_scaled)) {
        msg(push_msg_no_edited_fields_txt);
        return;
    }
    T_PushDialog dialog(this, keeper->get_all(current_unit, static_cast<T_PushKeeper::E_PushReasons>(index)), true,
                        list[row]);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const T_PushObject object = dialog.get_push_object();
    if (contains_in_push_table(object)) {
        msg(exist_pusj_obj_txt);
        return;
    }
    // Looked up again: the dialog's event loop may have let a result replace the list.
    QVector<T_PushObject>& now = push_lists[current_unit];
    if (row >= now.size())
        return;
    now[row] = object;
    // The scaled marks are recomputed around the replaced entry.
    mark_scaled(now);
    show_push_table();
}

void T_PushWidget::rm_button_clicked()
{
    const int row = current_push_row();
    if (!keeper || row < 0)
        return;
    // Copied before the question dialog runs its event loop.
    const T_PushObject entry = push_lists.value(current_unit)[row];
    const bool after_scaled = row > 0 && push_lists.value(current_unit)[row - 1].is_scaled;
    if (entry.is_mandatory) {
        msg(push_msg_cant_rm_txt);
        return;
    }
    if (!entry.is_scaled && after_scaled) {
        msg(push_msg_cant_rm_scaler_txt);
        return;
    }
    const QTableWidget* t = form->push_table;
    // The question quotes the id, class and logical-name cells of the row.
    QString text = rm_push_txt + QStringLiteral("[") + t->item(row, 0)->text() + QStringLiteral("] ") +
                   t->item(row, 1)->text() + QStringLiteral(" (") + t->item(row, 3)->text() + QStringLiteral(") ?");
    if (entry.is_scaled)
        text += QStringLiteral("\n") + push_msg_rm_scaled_txt;
    if (!ask_rm(text))
        return;
    QVector<T_PushObject>& list = push_lists[current_unit];
    // Checked again, as the list may have changed while the question was open.
    if (row >= list.size())
        return;
    // A scaled value goes together with its scaler entry. Example: [X/2 scaled, X/3] with row 0
    // removes both, and the bound check keeps the count inside the list.
    list.remove(row, entry.is_scaled && row + 1 < list.size() ? 2 : 1);
    mark_scaled(list);
    show_push_table();
}

void T_PushWidget::add_comm_window_button_clicked()
{
    if (!comm_windows.contains(current_unit)) {
        msg(push_no_unit_data_txt);
        return;
    }
    T_PushCommWindowDialog dialog(this, T_Window(), false);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const T_Window window = dialog.get_interval();
    QMap<uint8_t, T_Window>& windows = comm_windows[current_unit];
    // An interval with the same start and the same end is refused.
    for (const T_Window& w : windows)
        if (w.first == window.first && w.second == window.second) {
            msg(exist_interval_txt);
            return;
        }
    // Once key 255 is used, the new window is dropped without a message.
    if (!key_room(windows))
        return;
    windows.insert(next_key(windows), window);
    show_comm_window_table();
}

void T_PushWidget::edit_comm_window_button_clicked()
{
    const int key = current_key(form->comm_window_table);
    if (key < 0 || !comm_windows.value(current_unit).contains(static_cast<uint8_t>(key)))
        return;
    T_PushCommWindowDialog dialog(this, comm_windows.value(current_unit).value(static_cast<uint8_t>(key)), true);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const T_Window window = dialog.get_interval();
    QMap<uint8_t, T_Window>& windows = comm_windows[current_unit];
    for (const T_Window& w : windows)
        if (w.first == window.first && w.second == window.second) {
            msg(exist_interval_txt);
            return;
        }
    // Inserting under an existing key replaces that window in place.
    windows.insert(static_cast<uint8_t>(key), window);
    show_comm_window_table();
}

void T_PushWidget::rm_comm_window_button_clicked()
{
    const int key = current_key(form->comm_window_table);
    // The question comes last, only once there is something to remove.
    if (key < 0 || !comm_windows.contains(current_unit) || !ask_rm(rm_interval_txt))
        return;
    comm_windows[current_unit].remove(static_cast<uint8_t>(key));
    show_comm_window_table();
}

void T_PushWidget::add_push_protection_button_clicked()
{
    if (!push_protections.contains(current_unit)) {
        msg(push_no_unit_data_txt);
        return;
    }
    // The protection buttons are hidden in the constructor, so these handlers are reached only
    // when they are shown.
    T_PushProtectionDialog dialog(this, false, T_ProtectParametersElement());
    if (dialog.exec() != QDialog::Accepted)
        return;
    QMap<uint8_t, T_ProtectParametersElement>& elements = push_protections[current_unit];
    if (!key_room(elements))
        return;
    // The new element gets the next key after the highest one.
    elements.insert(next_key(elements), dialog.get_protection());
    show_push_protection_table();
}

void T_PushWidget::edit_push_protection_button_clicked()
{
    const int key = current_key(form->push_protection_table);
    if (key < 0 || !push_protections.value(current_unit).contains(static_cast<uint8_t>(key)))
        return;
    T_PushProtectionDialog dialog(this, true, push_protections.value(current_unit).value(static_cast<uint8_t>(key)));
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The element is rebuilt from the form, so only what get_protection reads survives the edit.
    push_protections[current_unit].insert(static_cast<uint8_t>(key), dialog.get_protection());
    show_push_protection_table();
}

void T_PushWidget::rm_push_protection_button_clicked()
{
    const int key = current_key(form->push_protection_table);
    if (key < 0 || !push_protections.contains(current_unit) || !ask_rm(rm_protection_param_txt))
        return;
    // Removing leaves a gap in the keys; push_protections_to_cmd writes the rest in key order.
    push_protections[current_unit].remove(static_cast<uint8_t>(key));
    show_push_protection_table();
}

void T_PushWidget::destination_hex_checked(bool)
{
}

} // namespace Korvel::GUI
