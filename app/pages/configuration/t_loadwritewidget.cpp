/*
 * Reads a meter unit's load limiters and relay, shows them, and writes back what the user changed.
 * update() and every write build a T_MeterScript, and request() marks the unit as waiting before
 * emitting has_script_request. script_has_result then stores the read commands into per-unit maps,
 * reports failed writes, and redraws if that unit is on screen. The maps limiter_rows and
 * limiter_records are filled together in the same order and are paired by index when writing.
 * relay_settings holds the last good relay reading, and waiting_units blocks relay buttons while a
 * unit's request is running.
 */
#include "pages/configuration/t_loadwritewidget.h"

#include "common/t_commonfcns.h"
#include "common/t_unidialog.h"
#include "pages/configuration/t_loadwritedialog.h"
#include "script/zr_scmd_limiter.h"
#include "ui_t_loadwritewidget.h"

#include <QCursor>
#include <QDateTime>
#include <QDebug>
#include <QHeaderView>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QSignalBlocker>
#include <QTableWidgetItem>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace Korvel::GUI {

using Korvel::Elmeter::T_LimiterAction;
using Korvel::Elmeter::T_MeterScript;
using Korvel::Elmeter::T_MeterValue_Limiter;
using Korvel::Elmeter::T_MeterValue_Relay;
using Korvel::Elmeter::T_ScriptCmd_GetLimiters;
using Korvel::Elmeter::T_ScriptCmd_GetRelay;
using Korvel::Elmeter::T_ScriptCmd_SetLimiters;
using Korvel::Elmeter::T_ScriptCmd_SetRelay;
using Korvel::Elmeter::T_ScriptCmdBase;

namespace {

// Mode k sits at array index k and becomes combo item 2k. Each text holds two lines split by '\n',
// which the constructor's width and height sums rely on.
const QString relay_modes[] = {
    QStringLiteral("0. Всегда включено"),
    QStringLiteral("1. Откл кнопкой: Да, Авто вкл: Нет,\nУдаленное: Разрешить включение"),
    QStringLiteral("2. Откл кнопкой: Да, Авто вкл: Нет,\nУдаленное: Включить сразу"),
    QStringLiteral("3. Откл кнопкой: Нет, Авто вкл: Нет,\nУдаленное: Разрешить включение"),
    QStringLiteral("4. Откл кнопкой: Нет, Авто вкл: Нет,\nУдаленное: Включить сразу"),
    QStringLiteral("5. Откл кнопкой: Да, Авто вкл: Да,\nУдаленное: Разрешить включение"),
    QStringLiteral("6. Откл кнопкой: Нет, Авто вкл: Да,\nУдаленное: Разрешить включение"),
};
// Must equal the number of relay_modes entries. The combo fill loop and show_relay's bound on the
// mode text both use it.
constexpr int relay_mode_count = 7;
// Indexed by the relay's control state as read. show_relay only indexes after checking the state
// lies within the array.
const QString relay_states[] = {QStringLiteral("Выключено"), QStringLiteral("Включено"),
                                QStringLiteral("Готово к включению")};
// Index 0 when the read load state converts to false, 1 when it converts to true.
const QString load_states[] = {QStringLiteral("Выключена"), QStringLiteral("Включена")};
// The order must match the cells array in rebuild_table, E_LimiterColumn, obis_column and
// new_value_column. rebuild_table reads one text per table column, so the table is expected to
// have these seven columns.
const QStringList h_limiter_headers = {
    QStringLiteral("Ограничитель"),     QStringLiteral("ОБИС-код"), QStringLiteral("Порог"),
    QStringLiteral("Опорное значение"), QStringLiteral("Задержка, c"), QStringLiteral("Действие"),
    QStringLiteral("Новое значение")};

// Prefixes that settings_text joins into one line for the "new value" column.
const QString limit_txt = QStringLiteral("Порог: ");
const QString pause_txt = QStringLiteral(" Пауза (с.): ");
const QString action_txt = QStringLiteral(", Действие: ");
const QString command_txt = QStringLiteral(", Команда: ");
// Shown where a limiter's type or status leaves a column without a value.
const QString empty_cell = QStringLiteral("-");

const QString load_msg_title = QStringLiteral("Сообщение");
const QString load_no_unit_data_txt = QStringLiteral("Требуется сначала обновить данные");
const QString load_no_write_msg_txt = QStringLiteral("Не удалось записать или выполнить: ");
const QString limiters_txt = QStringLiteral("Ограничители");
const QString relay_mode_txt = QStringLiteral("Режим работы реле");
const QString relay_state_txt = QStringLiteral("Изменить состояние реле");
const QString no_delay = QStringLiteral("Отсутствует");
// The same format is used for the shown switch-off time and for the delay question.
const QString delay_format = QStringLiteral("dd.MM.yyyy hh:mm");
const QString delay_dlg_title = QStringLiteral("Установка времени отключения нагрузки");
const QString set_delay_question = QStringLiteral("Нагрузка будет отключена ");
const QString reset_delay_question = QStringLiteral("Вы точно хотите отменить отложенное отключение?");
const QString msg_label_txt = QStringLiteral("Информация");
const QString data_error = QStringLiteral("Установлена дата меньше текущей");
const QString msg_style = QStringLiteral("QLabel{min-width: 200px;}");
const QString hide_limiter_column_txt = QStringLiteral("Скрыть столбец ");
const QString show_limiter_column_txt = QStringLiteral("Показать столбец ");

// In seconds: fill presets the new delay to now plus 3600 s, one hour ahead.
constexpr qint64 default_diff = 3600;
// Same index as C_LimiterCol_Obis; both the header menu and the table menu act only on this
// column.
constexpr int obis_column = 1;
// The last header; change_limit_button_clicked rewrites only this cell after an edit.
constexpr int new_value_column = 6;
// Where a table row keeps the position of its limiter among the unit's rows.
constexpr int row_index_role = Qt::UserRole;
// A row the user has changed shows and writes its new value.
constexpr int edited_value_source = 0;

// Covers only the read columns; the new-value column is addressed through new_value_column.
enum E_LimiterColumn : int {
    C_LimiterCol_Name = 0,
    C_LimiterCol_Obis = 1,
    C_LimiterCol_Threshold = 2,
    C_LimiterCol_Reference = 3,
    C_LimiterCol_Pause = 4,
    C_LimiterCol_Action = 5,
};

// Any value other than the three known actions, including an action never set, yields the fallback
// label.
QString action_text(int action)
{
    switch (action) {
    case T_LimiterObject::C_Action_Off: return QStringLiteral("Отключено");
    case T_LimiterObject::C_Action_Command: return QStringLiteral("Команда");
    case T_LimiterObject::C_Action_Other: return QStringLiteral("Другое");
    default: return QStringLiteral("Не установлено");
    }
}

// Only the relay-off command has a name; every other command value shows the no-data text.
QString command_text(int command)
{
    return command == T_LimiterObject::relay_off_command ? QStringLiteral("выключить реле")
                                                         : QStringLiteral("Нет данных");
}

// The command is appended only for the command action, for example "<command label>: <relay-off
// label>".
QString action_cell(const T_LimiterObject& limiter)
{
    QString text = action_text(limiter.action);
    if (limiter.action == T_LimiterObject::C_Action_Command)
        text += QStringLiteral(": ") + command_text(limiter.command);
    return text;
}

// Builds the number from the shared static data view and the row's scaler, then appends the unit
// string derived from the same scaler.
QString value_with_unit_text(double value, const Korvel::Elmeter::T_DLMS_Scaler& scaler)
{
    const T_DataViewCustomStruct& view = T_BaseWidget::data_view_stat;
    return T_CommonFcns::to_str(view, value, scaler, 3) + QLatin1Char(' ') + T_CommonFcns::to_edizm_str(view, scaler);
}

// The threshold's value text, or what kept the meter from giving it.
QString threshold_text(const T_LimiterObject& limiter, const Korvel::Elmeter::T_DLMS_Scaler& scaler)
{
    // A threshold the meter did not report as good shows the value's own status text instead of a
    // number.
    if (limiter.threshold.Status != Korvel::Elmeter::C_MVS_Good)
        return QString::fromStdWString(limiter.threshold.GetFrStr_Value(false));
    return value_with_unit_text(limiter.shown_threshold(), scaler);
}

// Unknown and event limiters have no threshold, so their threshold and reference cells stay empty.
bool has_threshold(const T_LimiterObject& limiter)
{
    return limiter.type != T_MeterValue_Limiter::C_LimType_Unknown &&
           limiter.type != T_MeterValue_Limiter::C_LimType_Event;
}

// Energy limiters never show a pause, and neither does a limiter whose delay the meter did not
// give.
bool has_pause(const T_LimiterObject& limiter)
{
    return limiter.type != T_MeterValue_Limiter::C_LimType_Unknown &&
           limiter.type != T_MeterValue_Limiter::C_LimType_Energy && limiter.pause_present;
}

// Prefers the short name and falls back to the full name when the short one is empty.
QString shown_name(const T_UniValMeasureNVObject& row)
{
    return row.short_name.isEmpty() ? row.full_name : row.short_name;
}

// The name a failure message gives a limiter: its shown name and, to tell namesakes apart, its OBIS code.
QString failure_name(const T_MeterValue_Limiter& limiter)
{
    // For a name "A" and OBIS text X the result is "A (X)". With no name at all, only X is given.
    const QString obis = QString::fromStdWString(limiter.SourceCosemObject.Obis.GetAsDecString());
    const QString name = QString::fromStdWString(
        limiter.ObjectName_Short.empty() ? limiter.ObjectName_Full : limiter.ObjectName_Short);
    return name.isEmpty() ? obis : name + QStringLiteral(" (") + obis + QLatin1Char(')');
}

// The edit object keeps the raw threshold, reference and pause values. Its action stays at its
// default unless CurrentAction points into PossibleActions.
T_LimiterObject limiter_object(const T_MeterValue_Limiter& limiter)
{
    T_LimiterObject object;
    object.threshold = limiter.Thresold;
    object.reference = limiter.ThresoldNormal;
    object.pause = limiter.Duration.Value;
    // A delay the meter did not give is no delay to show or to edit.
    object.pause_present =
        limiter.Duration.AccessMode_Present && limiter.Duration.Status == Korvel::Elmeter::C_MVS_Good;
    object.type = limiter.Type;
    object.negative = limiter.IsNegativeValue;
    // A negative index, or one at or past the list's end, counts as unknown and leaves action and
    // command unset.
    const bool known = limiter.CurrentAction >= 0 &&
                       static_cast<std::size_t>(limiter.CurrentAction) < limiter.PossibleActions.size();
    if (!known)
        return object;
    // Action types other than the three handled here leave the object's action at its default.
    switch (limiter.PossibleActions[static_cast<std::size_t>(limiter.CurrentAction)].Type) {
    case T_LimiterAction::C_LimAct_Disable: object.action = T_LimiterObject::C_Action_Off; break;
    case T_LimiterAction::C_LimAct_Relay_OFF:
        object.action = T_LimiterObject::C_Action_Command;
        object.command = T_LimiterObject::relay_off_command;
        break;
    case T_LimiterAction::C_LimAct_Other: object.action = T_LimiterObject::C_Action_Other; break;
    default: break;
    }
    return object;
}

// Returns the position of the first offered action of that type, or -1 when the meter offers none;
// take_changes uses -1 to skip the action write.
int first_action_of(const T_MeterValue_Limiter& limiter, T_LimiterAction::E_LimiterActionType type)
{
    for (std::size_t i = 0; i < limiter.PossibleActions.size(); ++i)
        if (limiter.PossibleActions[i].Type == type)
            return static_cast<int>(i);
    return -1;
}

// Two values as the meter keeps them: equal to far below the last step of any scaler.
bool same_value(double a, double b)
{
    // The tolerance is relative above magnitude 1 and absolute below it. For 1000 and 1000.0000001
    // the difference is 1e-7, under 1e-9·1000 = 1e-6, so they count as equal. For 0 and 1e-10 the
    // limit is 1e-9, so they are equal as well.
    return std::fabs(a - b) <= 1e-9 * std::max(1.0, std::max(std::fabs(a), std::fabs(b)));
}

// Takes into the record what the user changed of its limiter and nothing else: an untouched threshold, pause
// or action stays as the meter holds it. False when nothing is to be written.
bool take_changes(T_MeterValue_Limiter& record, const T_LimiterObject& read, const T_LimiterObject& edited)
{
    // Each write flag is cleared first, so a flag left in the stored record cannot cause an
    // unchanged field to be written.
    bool any = false;
    record.Thresold.WriteMode = 0;
    // The threshold is written only when it differs from the read value and the meter allows
    // writing it.
    if (!same_value(read.threshold.Value, edited.threshold.Value) && record.Thresold.AccessMode_Write) {
        record.Thresold.SetGood(edited.threshold.Value);
        record.Thresold.WriteMode = 1;
        any = true;
    }
    record.Duration.WriteMode = 0;
    // The pause is written only if the edited object still has one, it differs from the read pause
    // and it is writable.
    if (edited.pause_present && edited.pause != read.pause && record.Duration.AccessMode_Write) {
        record.Duration.SetGood(edited.pause);
        record.Duration.WriteMode = 1;
        any = true;
    }
    // Only "off" and "command" can be written; "other" and an unset action are never sent.
    const bool chosen = edited.action == T_LimiterObject::C_Action_Off ||
                        edited.action == T_LimiterObject::C_Action_Command;
    if (chosen && edited.action != read.action) {
        // If the meter offers no action of the wanted type, CurrentAction becomes -1 and
        // ActionWriteNeeded stays false.
        record.CurrentAction = first_action_of(record, edited.action == T_LimiterObject::C_Action_Off
                                                           ? T_LimiterAction::C_LimAct_Disable
                                                           : T_LimiterAction::C_LimAct_Relay_OFF);
        record.ActionWriteNeeded = record.CurrentAction >= 0;
        any = any || record.ActionWriteNeeded;
    }
    return any;
}

} // namespace

// Sets up the relay mode box, the limiter table and the signal connections. It also sizes the mode
// text to fit the longest two-line mode.
T_LoadWriteWidget::T_LoadWriteWidget(QWidget* parent, T_HelpHandler* help_handler)
    : T_RedrawWidget(parent)
    , ui(std::make_unique<Ui::T_LoadWriteWidget>())
    , help_handler(help_handler)
{
    ui->setupUi(this);
    // Mode k is item 2k; a separator follows every mode.
    for (int i = 0; i < 2 * relay_mode_count; ++i) {
        if (i % 2 == 0)
            ui->new_relay_mode_combo_box->insertItem(i, relay_modes[i / 2]);
        else
            ui->new_relay_mode_combo_box->insertSeparator(i);
    }
    QTableWidget* table = ui->limits_table;
    table->setHorizontalHeaderLabels(h_limiter_headers);
    // A custom menu on the header lets section_clicked offer to hide the OBIS column.
    table->horizontalHeader()->setContextMenuPolicy(Qt::CustomContextMenu);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table->horizontalHeader()->setStretchLastSection(true);
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);

    connect(table->horizontalHeader(), &QHeaderView::customContextMenuRequested, this,
            &T_LoadWriteWidget::section_clicked);
    connect(table, &QTableWidget::customContextMenuRequested, this, &T_LoadWriteWidget::table_menu_clicked);
    connect(ui->on_relay_button, &QPushButton::clicked, this, &T_LoadWriteWidget::relay_on_button_clicked);
    connect(ui->off_relay_button, &QPushButton::clicked, this, &T_LoadWriteWidget::off_relay_button_clicked);
    connect(ui->set_relay_mode_button, &QPushButton::clicked, this,
            &T_LoadWriteWidget::set_relay_mode_button_clicked);
    connect(ui->set_delay_button, &QPushButton::clicked, this, &T_LoadWriteWidget::set_delay_button_clicked);
    connect(ui->reset_delay_button, &QPushButton::clicked, this, &T_LoadWriteWidget::reset_delay_button_clicked);
    connect(ui->change_limit_button, &QPushButton::clicked, this, &T_LoadWriteWidget::change_limit_button_clicked);
    connect(ui->new_relay_mode_combo_box, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &T_LoadWriteWidget::new_relay_mode_changed);
    // Two lines of a mode, whatever the font.
    QPlainTextEdit* mode_text = ui->relay_mode_edit;
    // Two line spacings plus the frame and the document margin on both sides. The fixed height
    // never drops below the designer minimum.
    const int mode_height = 2 * mode_text->fontMetrics().lineSpacing() + 2 * mode_text->frameWidth() +
                            2 * static_cast<int>(mode_text->document()->documentMargin());
    mode_text->setFixedHeight(std::max(mode_text->minimumHeight(), mode_height));
    int widest = 0;
    // Measures every line of every mode, so the group fits the widest line of any mode.
    for (const QString& mode : relay_modes)
        for (const QString& line : mode.split('\n'))
            widest = std::max(widest, mode_text->fontMetrics().horizontalAdvance(line));
    const int mode_margins = 2 * mode_text->frameWidth() + 2 * static_cast<int>(mode_text->document()->documentMargin());
    // The group's minimum width is at least 240 pixels, or the widest line plus margins and 40
    // pixels of slack.
    ui->current_relay_settings_group->setMinimumWidth(std::max(240, widest + mode_margins + 40));
    QComboBox* modes = ui->new_relay_mode_combo_box;
    modes->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    T_CommonFcns::fit_two_lines(modes);
    // The limiters take what the relay leaves; the new settings what the current ones leave.
    ui->splitter->setStretchFactor(0, 0);
    ui->splitter->setStretchFactor(1, 1);
    ui->relay_splitter->setStretchFactor(0, 0);
    ui->relay_splitter->setStretchFactor(1, 1);
    // The delay group stays hidden until show_relay finds a valid switch-off time.
    ui->new_delay_group->hide();
    // Nothing is switched before the unit's relay has been read.
    set_relay_buttons_enabled(false);
}

// Defaulted here, where Ui::T_LoadWriteWidget is a complete type for the unique_ptr.
T_LoadWriteWidget::~T_LoadWriteWidget() = default;

// ================= the page protocol =================

void T_LoadWriteWidget::add_unit(const QString&) {}

// Drops every piece of state kept for the unit, so a later result for it starts fresh.
void T_LoadWriteWidget::rm_unit(const QString& unit)
{
    limiter_rows.remove(unit);
    limiter_records.remove(unit);
    relay_settings.remove(unit);
    waiting_units.remove(unit);
}

// Each fill moves the delay preset to one hour from now and makes the unit current before
// redrawing.
void T_LoadWriteWidget::fill(const QString& unit, E_UnitState state)
{
    ui->new_delay_edit->setDateTime(QDateTime::currentDateTime().addSecs(default_diff));
    current_unit = unit;
    // A request the frame could not start never comes back: an idle unit waits for nothing.
    if (state != C_UnitState_Script)
        waiting_units.remove(unit);
    show_unit();
}

// True as soon as the unit's limiters were read once, even when that read returned none.
bool T_LoadWriteWidget::has_unit_data() const
{
    return limiter_rows.contains(current_unit);
}

// One script reads both limiters and relay; script_has_result stores each reply by its command
// type.
void T_LoadWriteWidget::update()
{
    T_MeterScript script;
    script.AddNewItem(Korvel::Elmeter::C_SCTag_GetLimiters);
    script.AddNewItem(Korvel::Elmeter::C_SCTag_GetRelay);
    request(script);
}

// The unit stops waiting, and its buttons are recomputed only if that unit is the one shown.
void T_LoadWriteWidget::cancel_has_result(const QString& unit, bool)
{
    qDebug() << "Скрипт был отменен у виджета реле";
    waiting_units.remove(unit);
    if (unit == current_unit)
        set_relay_buttons();
}

void T_LoadWriteWidget::redraw()
{
    qDebug() << "Начинаю перерисовывать виджет управления нагрузкой и лимитерами";
    show_unit();
}

// The unit joins waiting_units before emitting, so set_relay_buttons disables its relay buttons at
// once. It leaves again in script_has_result, cancel_has_result, or a fill with a non-script
// state.
void T_LoadWriteWidget::request(T_MeterScript& script)
{
    waiting_units.insert(current_unit);
    set_relay_buttons();
    const T_WaiterWidget own{this, QVariant(), T_WaiterWidget::own_record_index};
    emit has_script_request(current_unit, &script, this, QVariant::fromValue(own));
}

// ================= results =================

void T_LoadWriteWidget::script_has_result(const QString& unit, T_MeterScript& script, QWidget*)
{
    // Cleared before the result is checked, so a failed script also frees the buttons.
    waiting_units.remove(unit);
    if (!script.Result) {
        qDebug() << "Результаты скрипта не вывожу - т.к. он завершился полным обломом";
    } else {
        // Walks the commands until GetItemOnIndex returns null. A script from write() holds a
        // write followed by a read, so both its failures and its fresh values are handled here.
        for (unsigned i = 0; T_ScriptCmdBase* cmd = script.GetItemOnIndex(i); ++i) {
            if (const auto* limiters = dynamic_cast<const T_ScriptCmd_GetLimiters*>(cmd))
                store_limiters(unit, *limiters);
            if (const auto* relay = dynamic_cast<const T_ScriptCmd_GetRelay*>(cmd))
                store_relay(unit, *relay);
            const QStringList failures = write_failures(*cmd);
            // The result arrives inside the frame's hand-off: the message waits for the event loop.
            if (!failures.isEmpty())
                T_CommonFcns::post_msg(load_msg_title, load_no_write_msg_txt + QLatin1Char('\n') + failures.join('\n'));
        }
    }
    // Results for a unit that is not shown are only stored and appear when it is filled.
    if (unit == current_unit)
        show_unit();
}

// Replaces the unit's rows wholesale with one row per meter limiter, so edits made before this
// read are lost. value and new_value start as the same object.
void T_LoadWriteWidget::store_limiters(const QString& unit, const T_ScriptCmd_GetLimiters& cmd)
{
    T_Rows rows;
    for (const T_MeterValue_Limiter& limiter : cmd.Limiters) {
        const QVariant object = QVariant::fromValue(limiter_object(limiter));
        T_UniValMeasureNVObject row;
        row.logical_name = QString::fromStdWString(limiter.SourceCosemObject.Obis.GetAsDecString());
        row.full_name = QString::fromStdWString(limiter.ObjectName_Full);
        row.short_name = QString::fromStdWString(limiter.ObjectName_Short);
        row.scaler = limiter.Thresold.Scaler;
        row.value_type = T_UniValMeasureObject::C_Val_NotSet;
        row.value = object;
        row.new_value = object;
        rows.push_back(row);
        qDebug() << row.full_name << " задержка " << limiter.Duration.Value << "is valid "
                 << (limiter.Duration.Status == Korvel::Elmeter::C_MVS_Good ? "true" : "false");
    }
    limiter_rows[unit] = rows;
    // Raw records are kept in the same order as the rows; fill_write_command pairs them by index.
    limiter_records[unit] = T_Records(cmd.Limiters.begin(), cmd.Limiters.end());
}

// Only what the meter gave: a relay the meter would not show leaves the unit without relay data.
void T_LoadWriteWidget::store_relay(const QString& unit, const T_ScriptCmd_GetRelay& cmd)
{
    // Only good fields are copied. A field with another status is missing from the map, and
    // send_relay_command then leaves it unset.
    const T_MeterValue_Relay& relay = cmd.RelayData;
    T_RelayData data;
    if (relay.OutputState.Status == Korvel::Elmeter::C_MVS_Good)
        data[C_Relay_LoadState] = relay.OutputState.Value;
    if (relay.ControlState.Status == Korvel::Elmeter::C_MVS_Good)
        data[C_Relay_ControlState] = static_cast<qulonglong>(relay.ControlState.Value);
    if (relay.ControlMode.Status == Korvel::Elmeter::C_MVS_Good)
        data[C_Relay_ControlMode] = static_cast<qulonglong>(relay.ControlMode.Value);
    // With no good field, the unit has no relay data; set_relay_buttons then keeps every relay
    // button disabled.
    if (data.isEmpty()) {
        relay_settings.remove(unit);
        return;
    }
    // Always stored as an invalid time, so show_relay shows no delay and hides the new-delay
    // group.
    data[C_Relay_SwitchOffTime] = QDateTime();
    relay_settings[unit] = data;
}

// For a limiter write, each limiter that was flagged for writing and failed is named. A general
// label appears only if none was named but the command or its overall result failed. For a relay
// write, the mode and the switching are each reported only if they were attempted.
QStringList T_LoadWriteWidget::write_failures(const T_ScriptCmdBase& cmd)
{
    QStringList items;
    if (const auto* limiters = dynamic_cast<const T_ScriptCmd_SetLimiters*>(&cmd)) {
        for (const T_MeterValue_Limiter& limiter : limiters->Limiters)
            if (limiter.WriteMode != 0 && T_CommonFcns::failed(limiter.WriteResult))
                items << failure_name(limiter);
        if (items.isEmpty() && (!cmd.Result || T_CommonFcns::failed(limiters->WriteResult_Limiters)))
            items << limiters_txt;
    } else if (const auto* relay = dynamic_cast<const T_ScriptCmd_SetRelay*>(&cmd)) {
        const bool mode = relay->RelayData.ControlMode.WriteMode == 1;
        const bool method = relay->RelayData.ExecMethod != T_MeterValue_Relay::C_Method_0_NoExecute;
        if (mode && (T_CommonFcns::failed(relay->ResultWrite_ControlMode) || !cmd.Result))
            items << relay_mode_txt;
        if (method && (T_CommonFcns::failed(relay->ResultWrite_ExecuteMethod) || !cmd.Result))
            items << relay_state_txt;
    }
    return items;
}

// ================= showing =================

void T_LoadWriteWidget::show_unit()
{
    // Clears every field first, so values from the previously shown unit never remain.
    ui->load_state_edit->clear();
    ui->relay_state_edit->clear();
    ui->relay_mode_edit->clear();
    ui->delay_edit->clear();
    ui->limits_table->clearContents();
    rebuild_table();
    show_relay();
    set_relay_buttons();
    ui->relay_splitter->updateGeometry();
}

// Rows whose value is not a limiter object are skipped. Table positions can therefore differ from
// row positions, and the name cell keeps the row's index.
void T_LoadWriteWidget::rebuild_table()
{
    QTableWidget* table = ui->limits_table;
    table->setRowCount(0);
    // Works on a copy of the unit's rows, so the stored map is left untouched.
    const T_Rows rows = limiter_rows.value(current_unit);
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
        const T_UniValMeasureNVObject& row = rows[static_cast<std::size_t>(i)];
        if (!row.value.canConvert<T_LimiterObject>())
            continue;
        const auto limiter = row.value.value<T_LimiterObject>();
        // A reference is shown only for limiters with a threshold whose reference the meter
        // reported as good.
        const bool reference = has_threshold(limiter) && limiter.reference.Status == Korvel::Elmeter::C_MVS_Good;
        const QString cells[] = {
            shown_name(row),
            row.logical_name,
            has_threshold(limiter) ? threshold_text(limiter, row.scaler) : empty_cell,
            reference ? value_with_unit_text(limiter.reference.Value, row.scaler) : empty_cell,
            has_pause(limiter) ? QString::number(limiter.pause) : empty_cell,
            action_cell(limiter),
            row.value_source == T_UniValMeasureNVObject::read_value_source ? QString() : settings_text(row),
        };
        // One row is appended per shown limiter, and every column gets a fresh item.
        const int at = table->rowCount();
        table->insertRow(at);
        for (int column = 0; column < table->columnCount(); ++column)
            table->setItem(at, column, new QTableWidgetItem(cells[column]));
        // change_limit_button_clicked reads this index to find the row to edit.
        table->item(at, C_LimiterCol_Name)->setData(row_index_role, i);
    }
    // Selects the first row, so the change button has a target without a click.
    if (table->rowCount() > 0)
        table->setCurrentCell(0, 0);
}

// Describes the pending new value. Event limiters skip the threshold, and the pause appears only
// for non-energy limiters that have one.
QString T_LoadWriteWidget::settings_text(const T_UniValMeasureNVObject& row)
{
    if (!row.new_value.canConvert<T_LimiterObject>())
        return QString();
    const auto limiter = row.new_value.value<T_LimiterObject>();
    QString text;
    if (limiter.type != T_MeterValue_Limiter::C_LimType_Event) {
        text += limit_txt + value_with_unit_text(limiter.shown_threshold(), row.scaler);
        if (limiter.type != T_MeterValue_Limiter::C_LimType_Energy && limiter.pause_present)
            text += QLatin1Char(',') + pause_txt + QString::number(limiter.pause);
    }
    text += action_txt + action_text(limiter.action);
    if (limiter.action == T_LimiterObject::C_Action_Command)
        text += command_txt + command_text(limiter.command);
    return text;
}

// Without relay data it shows only "no delay"; the other fields stay as show_unit cleared them.
void T_LoadWriteWidget::show_relay()
{
    if (!relay_settings.contains(current_unit)) {
        ui->delay_edit->setText(no_delay);
        ui->new_delay_group->hide();
        return;
    }
    const T_RelayData& data = relay_settings[current_unit];
    bool ok = false;
    // A state outside the text table leaves the state field empty.
    const int state = data.value(C_Relay_ControlState).toInt(&ok);
    if (ok && state >= 0 && state < static_cast<int>(std::size(relay_states)))
        ui->relay_state_edit->setText(relay_states[state]);
    const int mode = data.value(C_Relay_ControlMode).toInt(&ok);
    // The combo box has 14 items, so only modes 0 to 6 are selected. The signal blocker keeps
    // new_relay_mode_changed from firing for a change the user did not make.
    if (ok && mode >= 0 && 2 * mode < ui->new_relay_mode_combo_box->count()) {
        const QSignalBlocker quiet(ui->new_relay_mode_combo_box);
        ui->new_relay_mode_combo_box->setCurrentIndex(2 * mode);
    }
    // The mode text uses the same bound through relay_mode_count.
    if (ok && mode >= 0 && mode < relay_mode_count)
        ui->relay_mode_edit->setPlainText(relay_modes[mode]);
    if (data.contains(C_Relay_LoadState))
        ui->load_state_edit->setText(load_states[data.value(C_Relay_LoadState).toBool() ? 1 : 0]);
    // An invalid time shows "no delay" and hides the group that changes it.
    const QDateTime off = data.value(C_Relay_SwitchOffTime).toDateTime();
    ui->delay_edit->setText(off.isValid() ? off.toString(delay_format) : no_delay);
    ui->new_delay_group->setVisible(off.isValid());
}

void T_LoadWriteWidget::set_relay_buttons_enabled(bool enabled)
{
    // Switches all five relay buttons together; set_relay_buttons refines them afterwards.
    for (QWidget* button : {ui->on_relay_button, ui->off_relay_button, ui->set_relay_mode_button,
                            ui->set_delay_button, ui->reset_delay_button})
        button->setEnabled(enabled);
}

// The buttons follow the mode chosen in the box and the relay's state as last read; they wait while a request
// of the unit runs and stay off until its relay has been read.
void T_LoadWriteWidget::set_relay_buttons()
{
    // Buttons need both a relay reading and no pending request for the shown unit.
    const bool known = relay_settings.contains(current_unit) && !waiting_units.contains(current_unit);
    set_relay_buttons_enabled(known);
    ui->new_delay_edit->setEnabled(known);
    if (!known)
        return;
    // With mode 0 chosen, the delay and the switching buttons are off, and only setting the mode
    // and resetting the delay stay enabled.
    if (ui->new_relay_mode_combo_box->currentIndex() == 0) {
        for (QWidget* w : {static_cast<QWidget*>(ui->new_delay_edit), static_cast<QWidget*>(ui->set_delay_button),
                           static_cast<QWidget*>(ui->off_relay_button), static_cast<QWidget*>(ui->on_relay_button)})
            w->setEnabled(false);
        return;
    }
    bool ok = false;
    // If the state cannot be read as a number, both switching buttons stay enabled from the step
    // above.
    const int state = relay_settings[current_unit].value(C_Relay_ControlState).toInt(&ok);
    if (!ok)
        return;
    // A disconnected or ready relay can only be switched on, a connected one only off. Any other
    // state leaves both enabled.
    if (state == T_MeterValue_Relay::C_ControlState_Disconnected ||
        state == T_MeterValue_Relay::C_ControlState_ReadyReconnect) {
        ui->on_relay_button->setEnabled(true);
        ui->off_relay_button->setEnabled(false);
    } else if (state == T_MeterValue_Relay::C_ControlState_Connected) {
        ui->on_relay_button->setEnabled(false);
        ui->off_relay_button->setEnabled(true);
    }
}

// Lets the button state follow the mode chosen in the box before it is written.
void T_LoadWriteWidget::new_relay_mode_changed(int)
{
    set_relay_buttons();
}

// ================= relay commands =================

void T_LoadWriteWidget::relay_on_button_clicked()
{
    // Executes the reconnect method; no mode is written.
    send_relay_command(T_MeterValue_Relay::C_Method_2_Reconnect, false);
}

void T_LoadWriteWidget::off_relay_button_clicked()
{
    // Executes the disconnect method; no mode is written.
    send_relay_command(T_MeterValue_Relay::C_Method_1_Disconnect, false);
}

void T_LoadWriteWidget::set_relay_mode_button_clicked()
{
    // Executes no method and writes only the mode chosen in the box.
    send_relay_command(T_MeterValue_Relay::C_Method_0_NoExecute, true);
}

// A switching command reads the relay again itself; a mode write is followed by a read, so the page shows
// what the meter took.
void T_LoadWriteWidget::send_relay_command(T_MeterValue_Relay::E_MethodExecute method, bool mode_write)
{
    // Copies the last good relay reading into the command, then sets the method and marks the mode
    // for writing only when asked.
    T_MeterScript script;
    auto* cmd = dynamic_cast<T_ScriptCmd_SetRelay*>(script.AddNewItem(Korvel::Elmeter::C_SCTag_SetRelay));
    if (!cmd)
        return;
    T_MeterValue_Relay& relay = cmd->RelayData;
    const T_RelayData data = relay_settings.value(current_unit);
    if (data.contains(C_Relay_LoadState))
        relay.OutputState.SetGood(data.value(C_Relay_LoadState).toBool());
    if (data.contains(C_Relay_ControlState))
        relay.ControlState.SetGood(data.value(C_Relay_ControlState).toULongLong());
    if (data.contains(C_Relay_ControlMode))
        relay.ControlMode.SetGood(data.value(C_Relay_ControlMode).toULongLong());
    relay.ExecMethod = method;
    relay.ControlMode.WriteMode = mode_write ? 1 : 0;
    if (mode_write) {
        // The combo index is halved back to a mode: item 6 becomes mode 3.
        relay.ControlMode.SetGood(static_cast<uint8_t>(ui->new_relay_mode_combo_box->currentIndex()) / 2);
        script.AddNewItem(Korvel::Elmeter::C_SCTag_GetRelay);
    }
    request(script);
}

// The switch-off time has no command behind it: the questions are asked and nothing is sent.
void T_LoadWriteWidget::set_delay_button_clicked()
{
    const QDateTime chosen = ui->new_delay_edit->dateTime();
    // A time earlier than now is refused with a message before the question is asked.
    if (chosen < QDateTime::currentDateTime()) {
        QMessageBox box(this);
        box.setStyleSheet(msg_style);
        box.setWindowTitle(msg_label_txt);
        box.setInformativeText(data_error);
        box.exec();
        return;
    }
    T_UniDialog question(this, true, QString(), false);
    question.setWindowTitle(delay_dlg_title);
    question.set_line_txt(set_delay_question + chosen.toString(delay_format) + QLatin1Char('?'));
    question.exec();
}

void T_LoadWriteWidget::reset_delay_button_clicked()
{
    // Only asks the question; the answer is not used and nothing is sent.
    T_UniDialog question(this, true, QString(), false);
    question.setWindowTitle(delay_dlg_title);
    question.set_line_txt(reset_delay_question);
    question.exec();
}

// ================= limiters =================

void T_LoadWriteWidget::change_limit_button_clicked()
{
    // Does nothing when no row is current.
    QTableWidget* table = ui->limits_table;
    const int at = table->currentRow();
    QTableWidgetItem* name = at < 0 ? nullptr : table->item(at, C_LimiterCol_Name);
    if (!name)
        return;
    // Unread limiter data is reported instead of opening the dialog.
    if (!limiter_rows.contains(current_unit)) {
        T_CommonFcns::exec_msg(load_msg_title, load_no_unit_data_txt);
        return;
    }
    bool ok = false;
    const int index = name->data(row_index_role).toInt(&ok);
    // The stored index must still be inside the unit's rows.
    if (!ok || index < 0 || index >= static_cast<int>(limiter_rows.value(current_unit).size()))
        return;
    // Kept aside because the modal dialog lets results and unit switches arrive before it closes.
    const QString unit = current_unit;
    // The dialog gets the current row and the shared data view to show the threshold in.
    T_LoadWriteDialog dialog(this, limiter_rows.value(unit).at(static_cast<std::size_t>(index)), data_view_stat);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // A result may have replaced the unit's rows, or another unit be shown, while the dialog was open.
    auto rows = limiter_rows.find(unit);
    if (rows == limiter_rows.end() || index >= static_cast<int>(rows->size()) || unit != current_unit)
        return;
    T_UniValMeasureNVObject& row = (*rows)[static_cast<std::size_t>(index)];
    // The dialog's row replaces the stored one. The edited source makes the table and the write
    // use new_value from now on.
    row = dialog.get_object();
    row.value_source = edited_value_source;
    // Only the new-value cell is refreshed, and the row position is taken from before the dialog
    // opened.
    if (QTableWidgetItem* cell = table->item(at, new_value_column))
        cell->setText(settings_text(row));
}

// Needs rows for the shown unit. Nothing is sent if the command cannot be made or the write
// command cannot be filled.
void T_LoadWriteWidget::write()
{
    if (limiter_rows.value(current_unit).empty()) {
        T_CommonFcns::exec_msg(load_msg_title, load_no_unit_data_txt);
        return;
    }
    T_MeterScript script;
    auto* cmd = dynamic_cast<T_ScriptCmd_SetLimiters*>(script.AddNewItem(Korvel::Elmeter::C_SCTag_SetLimiters));
    if (!cmd) {
        qDebug() << "Ошибка. Получение объекта скрипта на запись Лимитеров";
        return;
    }
    if (!fill_write_command(*cmd))
        return;
    // The table then shows what the meter holds, written or not.
    script.AddNewItem(Korvel::Elmeter::C_SCTag_GetLimiters);
    request(script);
}

// Every usable row adds a record, even unchanged ones with WriteMode 0, so positions match the
// read. Fails only when rows and records differ in count.
bool T_LoadWriteWidget::fill_write_command(T_ScriptCmd_SetLimiters& cmd)
{
    const T_Rows rows = limiter_rows.value(current_unit);
    const T_Records records = limiter_records.value(current_unit);
    if (static_cast<std::size_t>(records.size()) != rows.size()) {
        qDebug() << "длина контейнера лимитеров не равна длине контейнера с новыми значениями";
        return false;
    }
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
        const T_UniValMeasureNVObject& row = rows[static_cast<std::size_t>(i)];
        // A copy, so the stored records keep the values as read.
        T_MeterValue_Limiter record = records[i];
        // Rows never edited take their read value and are not written.
        const bool edited = row.value_source != T_UniValMeasureNVObject::read_value_source;
        const QVariant& value = edited ? row.new_value : row.value;
        if (!value.canConvert<T_LimiterObject>() || !row.value.canConvert<T_LimiterObject>()) {
            qDebug() << "Лимитеры. Формирование скрипта на запись. QVariant не приводится к типу объекта лимитера";
            continue;
        }
        // An action the user left alone stays as the meter has it.
        record.ActionWriteNeeded = false;
        // take_changes runs only for edited rows, and only fields that differ from the read value
        // are flagged.
        const bool changed =
            edited && take_changes(record, row.value.value<T_LimiterObject>(), value.value<T_LimiterObject>());
        record.WriteMode = changed ? 1 : 0;
        if (changed)
            qDebug() << "Порог который будет записан " << record.Thresold.Value;
        // Unchanged records are sent too, with every write flag cleared.
        cmd.Limiters.push_back(record);
    }
    return true;
}

// ================= the OBIS column =================

void T_LoadWriteWidget::section_clicked(QPoint pos)
{
    // Only a right click on the OBIS header offers to hide the column.
    QHeaderView* header = ui->limits_table->horizontalHeader();
    if (header->logicalIndexAt(pos) == obis_column)
        toggle_obis_column(QCursor::pos(), true);
}

void T_LoadWriteWidget::table_menu_clicked(QPoint)
{
    // The table menu offers hiding while the column is shown and showing while it is hidden.
    toggle_obis_column(QCursor::pos(), !ui->limits_table->isColumnHidden(obis_column));
}

void T_LoadWriteWidget::toggle_obis_column(const QPoint& global_pos, bool hide)
{
    const QString header = ui->limits_table->horizontalHeaderItem(obis_column)->text();
    QMenu menu(this);
    QAction* action = menu.addAction((hide ? hide_limiter_column_txt : show_limiter_column_txt) + header);
    // A menu closed without choosing returns no action, so the column keeps its state.
    if (menu.exec(global_pos) == action)
        ui->limits_table->setColumnHidden(obis_column, hide);
}

} // namespace Korvel::GUI
