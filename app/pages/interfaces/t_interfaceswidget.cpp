/*
 * Shows one HDLC port (id 1 to 4) of a meter or, in module mode, a module's HDLC settings, and
 * lets the user tick rows to write. A read or write builds a script and hands it out through
 * has_script_request. script_has_result stores the port's settings and the master mode per unit,
 * then repaints the form if that unit is the one shown. A write copies the unit's cached settings
 * into the command and marks only the rows that are ticked and writable. Its results are reported
 * as a posted message and may trigger need_connection for the new address. Which rows are enabled
 * is set first by port id and then narrowed by the access modes that were read.
 */
#include "pages/interfaces/t_interfaceswidget.h"

#include "common/t_commonfcns.h"
#include "common/t_unidialog.h"
#include "script/zr_scmd_cm.h"
#include "script/zr_scmd_push.h"
#include "ui_t_interfaceswidget.h"
#include "values/zr_meterenums.h"

#include <QDebug>
#include <QBoxLayout>
#include <QScrollBar>
#include <QStringList>

#include <algorithm>
#include <array>
#include <iterator>
#include <initializer_list>
#include <vector>

namespace Korvel::GUI {

using Korvel::Elmeter::T_MeterScript;
using Korvel::Elmeter::T_MeterValue_HDLCSetup;
using Korvel::Elmeter::T_MeterValue_UInt;
using Korvel::Elmeter::T_ScriptCmd_CM_GetSettings;
using Korvel::Elmeter::T_ScriptCmd_CM_SetSettings;
using Korvel::Elmeter::T_ScriptCmd_GetInterfaces;
using Korvel::Elmeter::T_ScriptCmd_SetInterfaces;
using Korvel::Elmeter::T_ScriptCmdResult;
using Korvel::Elmeter::T_ScriptCmdBase;

namespace {

// Item index = the speed's number.
const QStringList port_rates{"300", "600", "1200", "2400", "4800", "9600", "19200", "38400", "57600", "115200"};
// Item index = the port protocol's number.
const QStringList port_protocols{"HDLC", "TCP/UDP"};
// Indexed by the stored master_slave_mode, which is 1 when MasterModeEnable was read as true and 0
// otherwise.
const QStringList master_slave_modes{"Выключен", "Включен"};
const QString interfaces_no_data = QStringLiteral("Нет данных");
const QString interfaces_no_supported = QStringLiteral("Не поддерживается");
// Module mode fixes the scroll area at no less than this height, even when the shown rows need
// less.
constexpr int interfaces_cm_scroll_height = 260;

const QString interfaces_msg_title = QStringLiteral("Сообщение");
const QString interfaces_no_write_txt = QStringLiteral("Устройство не поддерживает запись настроек данного порта.");
const QString interfaces_no_unit_data_txt = QStringLiteral("Требуется сначала обновить данные");
const QString interfaces_no_choice_txt = QStringLiteral("Не выбрано новое значение: %1");
const QString interfaces_out_of_range_txt = QStringLiteral("Новое значение вне допустимого диапазона (%2..%3): %1");
const QString interfaces_bad_addr_txt = QStringLiteral("Введенный адрес не попадает в допустимый диапазон.");
const QString interfaces_write_bad_addr_txt = QStringLiteral("Все равно записать адрес?");
const QString interfaces_need_reconnect_flag_txt = QStringLiteral("Переподключиться автоматически");
const QString interfaces_reconnect_title_txt =
    QStringLiteral("После записи адреса потребуется переподключение с новым параметром.");
const QString interfaces_reconnect_add_txt = QStringLiteral("Загруженные данные будут сохранены.");
const QString interfaces_reconnect_title;
// A border colour alone draws nothing: the mark needs a border style with it.
const QString interfaces_bad_addr_color_str = QStringLiteral(" QSpinBox {border: 1px solid #FFF5BD;}");
const QString interfaces_no_write_msg_txt = QStringLiteral("Не удалось записать: ");
const QString interfaces_port_settings_txt = QStringLiteral("Настройки порта");
const QString interfaces_port_prof_txt = QStringLiteral("Профиль порта");
const QString interfaces_master_slave_txt = QStringLiteral("Режим Master/ Slave");
const QString interfaces_rf_power_txt = QStringLiteral("Мощность RF-передатчика");
const QString interfaces_port_speed_txt = QStringLiteral("Скорость");

// Room beside a text in its label or line edit.
constexpr int text_margin = 12;

// Every number of an HDLC setup is a long-unsigned on the wire.
constexpr uint64_t field_width_max = 0xFFFF;

// The page's id takes one of these values; reconnect_if_asked indexes its four results by id - 1,
// so the values must stay 1 to 4 in the command's port order.
constexpr uint8_t port_optical = 1;
constexpr uint8_t port_rs485 = 2;
constexpr uint8_t port_modem = 3;
constexpr uint8_t port_rs485_second = 4;

// What an editor may hold for a field: its own limits, within the width of the field on the wire.
std::pair<int, int> spin_range(const T_MeterValue_UInt& value)
{
    // The minimum is clamped to the maximum so the range is never inverted: with MaxValue 0x1FFFF
    // and MinValue 16 the range is {16, 65535}, and with MinValue 70000 it is {65535, 65535};
    // neither bound exceeds 0xFFFF, so both fit in an int.
    const uint64_t max = std::min(value.MaxValue, field_width_max);
    const uint64_t min = std::min(value.MinValue, max);
    return {static_cast<int>(min), static_cast<int>(max)};
}

bool fits(const T_MeterValue_UInt& value)
{
    const auto [min, max] = spin_range(value);
    return value.Value >= static_cast<uint64_t>(min) && value.Value <= static_cast<uint64_t>(max);
}

bool may_write(const T_MeterValue_UInt& value)
{
    return value.AccessMode_Present && value.AccessMode_Write;
}

// A code the combo box has no item for cannot be offered again.
bool speed_writable(const T_MeterValue_UInt& speed)
{
    // Only a good read with an unknown code blocks the row; for example, a code of 12 with ten
    // rates disables it, while a value that was not read leaves the write access alone to decide.
    return may_write(speed) && !(speed.IsGood() && speed.Value >= static_cast<uint64_t>(port_rates.size()));
}

// A value read outside the editor's limits cannot be taken over into it.
bool number_writable(const T_MeterValue_UInt& value)
{
    return may_write(value) && !(value.IsGood() && !fits(value));
}

// The mobile-network parts of a module command, which this page never reads or writes.
std::array<Korvel::Elmeter::T_MeterValueBase*, 8> gsm_parts(T_ScriptCmd_CM_GetSettings& cmd)
{
    // The same eight members are switched off for both a read and a write, by ReadMode in
    // cm_update and by WriteMode in cm_write.
    return {&cmd.GPRS_SIM1,          &cmd.GPRS_SIM2,          &cmd.ExtGSM_SIM1,           &cmd.ExtGSM_SIM2,
            &cmd.GSMDiagnostic_SIM1, &cmd.GSMDiagnostic_SIM2, &cmd.ExtGSMDiagnostic_SIM1, &cmd.ExtGSMDiagnostic_SIM2};
}

// The row's caption without its colon, to name the row in a message.
QString row_name(const QLabel* caption)
{
    QString name = caption->text();
    if (name.endsWith(':'))
        name.chop(1);
    return name;
}

// A port whose settings the write asked to change.
bool settings_marked(const T_MeterValue_HDLCSetup& port)
{
    // A port that is not marked itself counts as unmarked, whatever its fields say; the profile is
    // checked separately in get_err_str.
    if (port.WriteMode == 0)
        return false;
    for (const T_MeterValue_UInt* field : {&port.SerialSpeed, &port.MaxInfoFieldSize_Receive,
                                           &port.MaxInfoFieldSize_Transmit, &port.TimeOut_InterOctet_MS,
                                           &port.TimeOut_Inactivity_Sec, &port.DeviceAddress})
        if (field->WriteMode != 0)
            return true;
    return false;
}

} // namespace

// id is the port this page edits; it selects the command member in port_of and the static enabling
// in set_widgets.
T_InterfacesWidget::T_InterfacesWidget(QWidget* parent, T_InterfacesKeeper*, uint8_t port, E_DeviceType type)
    : QWidget(parent)
    , ui(std::make_unique<Ui::T_InterfacesWidget>())
    , device_type(type)
    , id(port)
{
    ui->setupUi(this);
    ui->baud_combo_box->addItems(port_rates);
    ui->port_protocol_combo_box->addItems(port_protocols);
    // Each row ties a setup field, through a pointer to member, to its caption, read-out, tick box
    // and spin box. The range check, the write, the display and the enabling all walk this list.
    // Speed and profile are left out because they are edited with combo boxes.
    rows = {
        {&T_MeterValue_HDLCSetup::MaxInfoFieldSize_Receive, ui->recv_field_label, ui->recv_field_edit,
         ui->recv_field_check_box, ui->recv_field_spin_box},
        {&T_MeterValue_HDLCSetup::MaxInfoFieldSize_Transmit, ui->send_field_label, ui->send_field_edit,
         ui->send_field_check_box, ui->send_field_spin_box},
        {&T_MeterValue_HDLCSetup::TimeOut_InterOctet_MS, ui->symbol_timeout_label, ui->symbol_timeout_edit,
         ui->symbol_timeout_check_box, ui->symbol_timeout_spin_box},
        {&T_MeterValue_HDLCSetup::TimeOut_Inactivity_Sec, ui->wait_timeout_label, ui->wait_timeout_edit,
         ui->wait_timeout_check_box, ui->wait_timeout_spin_box},
        {&T_MeterValue_HDLCSetup::DeviceAddress, ui->addr_label, ui->addr_read_edit, ui->addr_check_box,
         ui->addr_spin_box},
    };
    connect(ui->addr_spin_box, &QSpinBox::editingFinished, this, &T_InterfacesWidget::addr_editing_finished);
    fit_columns();
}

// The form's columns suit a small font; a larger one widens a column in every row alike, so the rows stay
// aligned under the header, and the scroll area makes room for all of them.
void T_InterfacesWidget::fit_columns()
{
    // Each column gets the width of its widest minimum width or text plus text_margin. For
    // example, a caption of 150 px beside others of 120 px sets every caption in that column to
    // 162 px.
    const auto fit = [](const std::vector<QWidget*>& column, const QStringList& texts) {
        int width = 0;
        for (QWidget* widget : column) {
            widget->ensurePolished();
            width = std::max(width, widget->minimumWidth());
            for (const QString& text : texts)
                width = std::max(width, widget->fontMetrics().horizontalAdvance(text) + text_margin);
        }
        for (QWidget* widget : column)
            widget->setFixedWidth(width);
    };
    const std::vector<QLabel*> captions{
        ui->parametr_label,       ui->baud_label,         ui->recv_field_label, ui->send_field_label,
        ui->symbol_timeout_label, ui->wait_timeout_label, ui->addr_label,       ui->port_protocol_label,
        ui->master_slave_label};
    QStringList caption_texts;
    for (const QLabel* caption : captions)
        caption_texts << caption->text();
    fit({captions.begin(), captions.end()}, caption_texts);
    fit({ui->current_label, ui->baud_edit, ui->recv_field_edit, ui->send_field_edit, ui->symbol_timeout_edit,
         ui->wait_timeout_edit, ui->addr_read_edit, ui->port_protocol_edit, ui->master_slave_edit},
        {ui->current_label->text(), interfaces_no_data, interfaces_no_supported});
    fit({ui->write_label, ui->baud_check_box, ui->recv_field_check_box, ui->send_field_check_box,
         ui->symbol_timeout_check_box, ui->wait_timeout_check_box, ui->addr_check_box, ui->port_protocol_check_box},
        {ui->write_label->text()});
    fit({ui->new_label, ui->baud_combo_box, ui->port_protocol_combo_box}, {ui->new_label->text()});

    // The scroll area must fit the widest group, plus the layout margins, a vertical scroll bar
    // and the frame on both sides.
    int rows_width = 0;
    for (const QWidget* group : groups())
        rows_width = std::max(rows_width, group->sizeHint().width());
    QScrollArea* area = ui->interfaces_scroll_area;
    const QMargins margins = ui->interfaces_scroll_widget->layout()->contentsMargins();
    const int width = rows_width + margins.left() + margins.right() + area->verticalScrollBar()->sizeHint().width() +
                      2 * area->frameWidth();
    // These bounds only grow, so a size set larger in the form is kept.
    area->setMinimumWidth(std::max(area->minimumWidth(), width));
    area->setMaximumWidth(std::max(area->maximumWidth(), width));
    area->setMaximumHeight(std::max(area->maximumHeight(), rows_height()));
}

std::vector<QWidget*> T_InterfacesWidget::groups() const
{
    return {ui->title_group, ui->baud_group, ui->max_group, ui->timeout_group, ui->adr_group, ui->port_protocol_group};
}

// The height the scroll area needs to show the rows that are not hidden.
int T_InterfacesWidget::rows_height() const
{
    const auto* layout = qobject_cast<QBoxLayout*>(ui->interfaces_scroll_widget->layout());
    const QMargins margins = layout->contentsMargins();
    int height = margins.top() + margins.bottom() + 2 * ui->interfaces_scroll_area->frameWidth();
    int shown = 0;
    for (QWidget* group : groups()) {
        if (group->isHidden())
            continue;
        // A row hidden since the group was last measured.
        group->layout()->invalidate();
        height += group->sizeHint().height();
        ++shown;
    }
    // n shown groups have n - 1 gaps between them; for example, four groups with a spacing of 6
    // add 18.
    return height + layout->spacing() * std::max(shown - 1, 0);
}

T_InterfacesWidget::~T_InterfacesWidget() = default;

// ================= units =================

void T_InterfacesWidget::fill(const QString& unit, E_UnitState)
{
    // Repeating the shown unit does not repaint, so a tick or edit made by the user survives; the
    // unit state is not used.
    if (unit == cur_unit)
        return;
    cur_unit = unit;
    fill_widget();
}

// Nothing is set up per unit; a unit first gets an entry when one of its results arrives.
void T_InterfacesWidget::add_unit(const QString&) {}

void T_InterfacesWidget::rm_unit(const QString& unit)
{
    // Removing the shown unit does not clear the form or cur_unit; the next fill or result
    // repaints it.
    units_settings.remove(unit);
    units_common_settings.remove(unit);
}

// Module mode fills only the settings, so a module unit never has data here.
bool T_InterfacesWidget::has_unit_data() const
{
    return units_settings.contains(cur_unit) && units_common_settings.contains(cur_unit);
}

// ================= reading =================

void T_InterfacesWidget::update()
{
    // Any other device type neither reads nor writes.
    if (device_type == C_DevType_Meter)
        meter_update();
    else if (device_type == C_DevType_CM)
        cm_update();
}

// One command reads all four ports with the master mode, the radio power and the port profiles.
void T_InterfacesWidget::meter_update()
{
    T_MeterScript script;
    // If the item cannot be added, nothing is requested and no result will come.
    if (!script.AddNewItem(Korvel::Elmeter::C_SCTag_GetInterfaces))
        return;
    request(script);
}

// Only the module's HDLC settings: its module page sets the script's module number on the way.
void T_InterfacesWidget::cm_update()
{
    T_MeterScript script;
    // Of the module command, only HDLCSettings stays set to read; passport, autoconnect and the
    // mobile-network parts are switched off first.
    auto* cmd = dynamic_cast<T_ScriptCmd_CM_GetSettings*>(script.AddNewItem(Korvel::Elmeter::C_SCTag_CM_Get));
    if (!cmd)
        return;
    T_CommonFcns::set_read_passport_mode(cmd, false);
    T_CommonFcns::set_read_autocnct_mode(cmd, false);
    for (Korvel::Elmeter::T_MeterValueBase* value : gsm_parts(*cmd))
        value->ReadMode = 0;
    cmd->HDLCSettings.ReadMode = 1;
    T_CommonFcns::set_all_arr_disable(cmd);
    request(script);
}

void T_InterfacesWidget::request(T_MeterScript& script)
{
    // The script is a local of the caller and exists only while the signal runs, so a receiver
    // must take its copy during the emit.
    const T_WaiterWidget own{this, QVariant(), T_WaiterWidget::own_record_index};
    emit has_script_request(cur_unit, &script, this, QVariant::fromValue(own));
}

// ================= writing =================

void T_InterfacesWidget::write()
{
    if (device_type == C_DevType_Meter)
        meter_write();
    else if (device_type == C_DevType_CM)
        cm_write();
}

bool T_InterfacesWidget::check_calling_and_bc_addr(int addr)
{
    // One-byte addresses 126 and 127 and two-byte addresses 16382 and 16383 return true; for
    // example, 126 returns true while 125 and 16381 return false.
    if (addr <= 0xFF)
        return addr == 126 || addr == 127;
    return addr == 16382 || addr == 16383;
}

// Zero is accepted; otherwise a one-byte address must be 16 to 125 and a larger one 256 to 16381,
// so 200 returns false and 300 returns true.
bool T_InterfacesWidget::check_addr(int addr) const
{
    if (addr == 0)
        return true;
    if (addr < 0)
        return false;
    if (addr <= 0xFF)
        return addr >= 16 && addr <= 125;
    return addr >= 256 && addr <= 16381;
}

// The command presets what each port lets a user change; the page writes from its last read of the unit.
void T_InterfacesWidget::meter_write()
{
    T_MeterScript script;
    auto* cmd = dynamic_cast<T_ScriptCmd_SetInterfaces*>(script.AddNewItem(Korvel::Elmeter::C_SCTag_SetInterfaces));
    if (!cmd)
        return;
    // For an id outside 1 to 4 there is no port, and nothing is written.
    T_MeterValue_HDLCSetup* port = port_of(*cmd);
    if (!port)
        return;
    if (!port->AccessMode_Write) {
        exec_msg(interfaces_no_write_txt);
        return;
    }
    const auto cached = units_settings.constFind(cur_unit);
    if (cached == units_settings.constEnd()) {
        exec_msg(interfaces_no_unit_data_txt);
        return;
    }
    // The ranges are checked before any dialog appears, so a refused value never prompts the
    // reconnect question.
    if (const QString refusal = check_rows(*cached); !refusal.isEmpty()) {
        exec_msg(refusal);
        return;
    }
    // The question comes only for a writable, ticked address; declining it cancels the whole
    // write.
    if (port->DeviceAddress.AccessMode_Write && ui->addr_check_box->isChecked()) {
        if (exec_need_reconnect() != QDialog::Accepted)
            return;
        // reconnect_if_asked consumes this flag once the write result comes back.
        reconnect_pending = true;
    }
    // The question runs the event loop, where a result may replace or remove the unit's settings: they are
    // looked up again.
    const auto now = units_settings.constFind(cur_unit);
    if (now == units_settings.constEnd()) {
        reconnect_pending = false;
        exec_msg(interfaces_no_unit_data_txt);
        return;
    }
    *port = *now;
    if (fill_hdl_setup(port))
        request(script);
}

// Only a ticked row the unit lets the user write is checked: it is the one that would be sent.
QString T_InterfacesWidget::check_rows(const T_MeterValue_HDLCSetup& settings) const
{
    // An index of -1, which show_speed leaves for an unknown code, counts as no choice.
    if (settings.SerialSpeed.AccessMode_Write && ui->baud_check_box->isChecked() &&
        ui->baud_combo_box->currentIndex() < 0)
        return interfaces_no_choice_txt.arg(row_name(ui->baud_label));
    for (const S_NumberRow& row : rows) {
        const T_MeterValue_UInt& field = settings.*row.field;
        if (!field.AccessMode_Write || !row.check->isChecked())
            continue;
        const auto [min, max] = spin_range(field);
        const int value = row.editor->value();
        // For example, with limits 128 to 2048 and an editor holding 64, the message names the row
        // and gives 128 and 2048.
        if (value < min || value > max)
            return interfaces_out_of_range_txt.arg(row_name(row.caption)).arg(min).arg(max);
    }
    return QString();
}

bool T_InterfacesWidget::fill_hdl_setup(T_MeterValue_HDLCSetup* settings)
{
    if (!settings)
        return false;
    // A writable, ticked field takes the editor's value and is marked; every other field has its
    // WriteMode cleared, so the write leaves it out.
    const auto take = [](T_MeterValue_UInt& field, const QCheckBox* check, int value) {
        if (field.AccessMode_Write && check->isChecked()) {
            field.SetGood(static_cast<uint64_t>(value));
            field.WriteMode = 1;
        } else {
            field.WriteMode = 0;
        }
    };
    // The combo box index is the speed code itself, since port_rates is ordered by code.
    take(settings->SerialSpeed, ui->baud_check_box, ui->baud_combo_box->currentIndex());
    for (const S_NumberRow& row : rows) {
        T_MeterValue_UInt& field = settings->*row.field;
        const bool address = row.editor == ui->addr_spin_box;
        // An address from check_calling_and_bc_addr only asks for confirmation. Accepting writes
        // it anyway; declining returns false, and no script is sent.
        if (address && field.AccessMode_Write && row.check->isChecked() &&
            check_calling_and_bc_addr(row.editor->value()) && exec_bad_addr_dialog() != QDialog::Accepted)
            return false;
        take(field, row.check, row.editor->value());
    }
    // The optical port's profile is never switched.
    const bool profile = id != port_optical && ui->port_protocol_check_box->isChecked();
    // The combo box index is cast directly to the profile enum, following the order of
    // port_protocols.
    if (profile)
        settings->PortProfile =
            static_cast<T_MeterValue_HDLCSetup::E_PortProtocol>(ui->port_protocol_combo_box->currentIndex());
    // An unticked profile, or the optical port, clears the flag, so no profile is written from
    // this page.
    settings->WritePortProfile = profile;
    return true;
}

// The module's settings are not changed from this page: the write marks no part of the command.
void T_InterfacesWidget::cm_write()
{
    // Only the cache is checked; its values are not copied into the command.
    if (!units_settings.contains(cur_unit)) {
        exec_msg(interfaces_no_unit_data_txt);
        return;
    }
    T_MeterScript script;
    auto* cmd = dynamic_cast<T_ScriptCmd_CM_SetSettings*>(script.AddNewItem(Korvel::Elmeter::C_SCTag_CM_Set));
    if (!cmd)
        return;
    T_CommonFcns::set_read_passport_mode(cmd, false);
    T_CommonFcns::set_read_autocnct_mode(cmd, false);
    T_CommonFcns::set_write_passport_mode(cmd, false);
    T_CommonFcns::set_write_autocnct_mode(cmd, false);
    for (Korvel::Elmeter::T_MeterValueBase* value : gsm_parts(*cmd))
        value->WriteMode = 0;
    cmd->HDLCSettings.WriteMode = 0;
    // This tests the access mode that the fresh command carries, not the cached read.
    if (!cmd->HDLCSettings.AccessMode_Write) {
        exec_msg(interfaces_no_write_txt);
        return;
    }
    // Ticking the address still raises the reconnect question and sets reconnect_pending, even
    // though no part of the command is marked.
    if (cmd->HDLCSettings.DeviceAddress.AccessMode_Write && ui->addr_check_box->isChecked()) {
        if (exec_need_reconnect() != QDialog::Accepted)
            return;
        reconnect_pending = true;
    }
    T_CommonFcns::set_all_arr_disable(cmd);
    request(script);
}

void T_InterfacesWidget::exec_msg(const QString& text) const
{
    T_CommonFcns::exec_msg(interfaces_msg_title, text);
}

int T_InterfacesWidget::exec_bad_addr_dialog()
{
    T_UniDialog dialog(this, true, QString(), false);
    dialog.setWindowTitle(interfaces_msg_title);
    dialog.set_title_txt(interfaces_bad_addr_txt);
    dialog.set_add_txt(interfaces_write_bad_addr_txt);
    return dialog.exec();
}

int T_InterfacesWidget::exec_need_reconnect()
{
    // The tick box starts from auto_reconnect, and its final state is kept whether the dialog is
    // accepted or not.
    T_UniDialog dialog(this, true, interfaces_need_reconnect_flag_txt, auto_reconnect);
    dialog.setWindowTitle(interfaces_reconnect_title);
    dialog.set_title_txt(interfaces_reconnect_title_txt);
    dialog.set_add_txt(interfaces_reconnect_add_txt);
    const int answer = dialog.exec();
    auto_reconnect = dialog.get_flag();
    return answer;
}

void T_InterfacesWidget::addr_editing_finished()
{
    // The tint marks the four addresses that check_calling_and_bc_addr flags. Any other value
    // takes the timeout spin box's style sheet, which gives it the same look as the other editors.
    if (check_calling_and_bc_addr(ui->addr_spin_box->value())) {
        ui->addr_spin_box->setStyleSheet(interfaces_bad_addr_color_str);
        qDebug() << "адрес не в диапазоне";
    } else {
        ui->addr_spin_box->setStyleSheet(ui->wait_timeout_spin_box->styleSheet());
        qDebug() << "адрес в диапазоне";
    }
}

// ================= write results =================

// A marked part counts as written only on complete success; a profile the meter already held needed no write.
QString T_InterfacesWidget::get_err_str(const T_ScriptCmd_SetInterfaces& cmd)
{
    QStringList lines;
    // Entries are in port order, and the message numbers them i + 1, so a failure on the second
    // RS-485 port is reported as port 4.
    const std::pair<const T_MeterValue_HDLCSetup*, const T_ScriptCmdResult*> ports[] = {
        {&cmd.P1_IRPort, &cmd.ResWrite_P1_IRH},
        {&cmd.P2_RS485_1, &cmd.ResWrite_P2_RS485_1},
        {&cmd.P3_HDLC, &cmd.ResWrite_P3_HDLC},
        {&cmd.P4_RS485_2, &cmd.ResWrite_P4_RS485_2},
    };
    // The profile counts as marked either through PortProfiles itself or through any marked port
    // that has WritePortProfile set.
    bool profile_marked = cmd.PortProfiles.WriteMode != 0;
    for (std::size_t i = 0; i < std::size(ports); ++i) {
        const auto [port, result] = ports[i];
        if (settings_marked(*port) && !T_CommonFcns::succeeded(*result))
            lines << interfaces_port_settings_txt + ' ' + QString::number(i + 1);
        profile_marked = profile_marked || (port->WriteMode != 0 && port->WritePortProfile);
    }
    const T_ScriptCmdResult& profiles = cmd.ResWrite_PortProfiles;
    if (profile_marked && !T_CommonFcns::succeeded(profiles) && profiles.Result != Korvel::Elmeter::C_ResSum_NotNeeded)
        lines << interfaces_port_prof_txt;
    if (cmd.MasterModeEnable.WriteMode != 0 && !T_CommonFcns::succeeded(cmd.ResWrite_MasterMode))
        lines << interfaces_master_slave_txt;
    if (cmd.RFPower.WriteMode != 0 && !T_CommonFcns::succeeded(cmd.ResWrite_RFPower))
        lines << interfaces_rf_power_txt;
    // An empty result means no failure, and report_write then posts nothing.
    return lines.join('\n');
}

QString T_InterfacesWidget::get_err_str(const T_ScriptCmd_CM_SetSettings& cmd)
{
    // For a module only the HDLC part can fail, and it is checked against Result_HDLC_Speed alone.
    if (cmd.HDLCSettings.WriteMode != 0 && !T_CommonFcns::succeeded(cmd.Result_HDLC_Speed))
        return interfaces_port_speed_txt;
    return QString();
}

// The result arrives inside the frame's hand-off: the message waits for the event loop.
void T_InterfacesWidget::report_write(const QString& failures)
{
    if (!failures.isEmpty())
        T_CommonFcns::post_msg(interfaces_msg_title, interfaces_no_write_msg_txt + '\n' + failures);
}

void T_InterfacesWidget::reconnect_if_asked(const QString& unit, T_ScriptCmd_SetInterfaces& cmd)
{
    // These are indexed by id - 1; port_of returns null for an id outside 1 to 4, and the function
    // returns before any index is used.
    const T_ScriptCmdResult* results[] = {&cmd.ResWrite_P1_IRH, &cmd.ResWrite_P2_RS485_1, &cmd.ResWrite_P3_HDLC,
                                          &cmd.ResWrite_P4_RS485_2};
    const T_MeterValue_HDLCSetup* port = port_of(cmd);
    if (!port)
        return;
    const T_MeterValue_UInt& address = port->DeviceAddress;
    // A reconnect happens only for a writable, marked address whose port write succeeded, after
    // the user accepted the question with automatic reconnection ticked.
    if (!address.AccessMode_Write || address.WriteMode == 0 || !T_CommonFcns::succeeded(*results[id - 1]) ||
        !reconnect_pending || !auto_reconnect)
        return;
    // The flag is cleared so that one answer leads to at most one reconnect.
    reconnect_pending = false;
    emit need_connection(unit, static_cast<uint16_t>(address.Value));
}

// ================= results =================

void T_InterfacesWidget::script_has_result(const QString& unit, T_MeterScript& script, QWidget*, QVariant)
{
    if (script.Result) {
        // The loop stops at the first null item. Each command is offered to both handlers, and
        // each handler ignores command types it does not take.
        for (unsigned i = 0; T_ScriptCmdBase* cmd = script.GetItemOnIndex(i); ++i) {
            qDebug() << "meter_cmd_to_container";
            meter_cmd_to_container(unit, cmd);
            cm_cmd_to_container(unit, cmd);
        }
    } else {
        qDebug() << "Результаты скрипта не вывожу - т.к. он завершился полным обломом";
    }
    // The repaint also runs after a failed script, so the form is redrawn from the cache either
    // way.
    if (unit == cur_unit)
        fill_widget();
}

void T_InterfacesWidget::meter_cmd_to_container(const QString& unit, T_ScriptCmdBase* cmd)
{
    auto* interfaces = dynamic_cast<T_ScriptCmd_GetInterfaces*>(cmd);
    // Only commands that cast to the read type are stored; the report below runs only for those
    // that also cast to the write type.
    const T_MeterValue_HDLCSetup* port = interfaces ? port_of(*interfaces) : nullptr;
    if (!port)
        return;
    units_settings.insert(unit, *port);
    qDebug() << "Интерфейс.Адрес устройства " << port->DeviceAddress.Value;
    // If MasterModeEnable was not read as good, the struct keeps its default mode, and the stored
    // entry replaces the previous one anyway.
    T_CommonInterfacesSettings common;
    if (interfaces->MasterModeEnable.IsGood())
        common.master_slave_mode = interfaces->MasterModeEnable.Value ? 1 : 0;
    units_common_settings.insert(unit, common);
    if (auto* written = dynamic_cast<T_ScriptCmd_SetInterfaces*>(cmd)) {
        report_write(get_err_str(*written));
        reconnect_if_asked(unit, *written);
    }
}

void T_InterfacesWidget::cm_cmd_to_container(const QString& unit, T_ScriptCmdBase* cmd)
{
    auto* module = dynamic_cast<T_ScriptCmd_CM_GetSettings*>(cmd);
    if (!module)
        return;
    units_settings.insert(unit, module->HDLCSettings);
    if (const auto* written = dynamic_cast<T_ScriptCmd_CM_SetSettings*>(cmd))
        report_write(get_err_str(*written));
}

T_MeterValue_HDLCSetup* T_InterfacesWidget::port_of(T_ScriptCmd_GetInterfaces& cmd) const
{
    // Ids 1 to 4 map to the command's four ports in order; any other id gives null.
    switch (id) {
    case port_optical: return &cmd.P1_IRPort;
    case port_rs485: return &cmd.P2_RS485_1;
    case port_modem: return &cmd.P3_HDLC;
    case port_rs485_second: return &cmd.P4_RS485_2;
    default: return nullptr;
    }
}

// ================= showing =================

void T_InterfacesWidget::clear()
{
    ui->baud_edit->clear();
    ui->baud_edit->setToolTip(QString());
    ui->master_slave_edit->clear();
    ui->port_protocol_edit->clear();
    for (const S_NumberRow& row : rows) {
        row.read->clear();
        // The editor returns to the full field width until a read narrows it in show_number.
        row.editor->setRange(0, static_cast<int>(field_width_max));
    }
    ui->addr_spin_box->setValue(0);
    ui->port_protocol_combo_box->setCurrentIndex(0);
    for (QCheckBox* check : {ui->baud_check_box, ui->recv_field_check_box, ui->send_field_check_box,
                             ui->symbol_timeout_check_box, ui->wait_timeout_check_box, ui->addr_check_box,
                             ui->port_protocol_check_box})
        check->setChecked(false);
    // Static enabling by port id comes first; after a meter read, set_widgets narrows it by access
    // mode.
    set_widgets(id);
}

void T_InterfacesWidget::fill_widget()
{
    clear();
    const auto found = units_settings.constFind(cur_unit);
    if (found == units_settings.constEnd())
        return;
    const T_MeterValue_HDLCSetup& settings = *found;
    show_speed(settings.SerialSpeed);
    for (const S_NumberRow& row : rows)
        show_number(row, settings);
    const auto common = units_common_settings.constFind(cur_unit);
    // A mode with no title leaves the read-out empty.
    if (common != units_common_settings.constEnd() && common->master_slave_mode < master_slave_modes.size())
        ui->master_slave_edit->setText(master_slave_modes.at(common->master_slave_mode));
    show_port_profile(settings);
    // A module keeps the enabling from set_cm_widgets, which clear applied.
    if (device_type == C_DevType_Meter)
        set_widgets(settings);
}

// A code the combo box has no item for is no speed the page can offer again: no item is chosen.
void T_InterfacesWidget::show_speed(const T_MeterValue_UInt& speed)
{
    if (!speed.IsGood())
        return;
    // The name is looked up before the range check, so an unknown code still shows its name as the
    // tooltip.
    const QString name = QString::fromStdWString(
        Korvel::Elmeter::GetName_E_SerialPortSpeed(static_cast<Korvel::Elmeter::E_SerialPortSpeed>(speed.Value)));
    if (speed.Value < static_cast<uint64_t>(port_rates.size())) {
        ui->baud_edit->setText(name);
        ui->baud_combo_box->setCurrentIndex(static_cast<int>(speed.Value));
    } else {
        ui->baud_edit->setText(interfaces_no_data);
        ui->baud_edit->setToolTip(name);
        ui->baud_combo_box->setCurrentIndex(-1);
    }
}

// The editor takes the field's limits; a value read outside them is shown, never squeezed into the editor.
void T_InterfacesWidget::show_number(const S_NumberRow& row, const T_MeterValue_HDLCSetup& settings)
{
    const T_MeterValue_UInt& value = settings.*row.field;
    const auto [min, max] = spin_range(value);
    row.editor->setRange(min, max);
    if (!value.IsGood())
        return;
    row.read->setText(QString::number(value.Value));
    if (fits(value))
        row.editor->setValue(static_cast<int>(value.Value));
}

void T_InterfacesWidget::show_port_profile(const T_MeterValue_HDLCSetup& settings)
{
    // Resetting to index 0 first means an unknown or unsupported profile leaves the first item
    // selected.
    ui->port_protocol_combo_box->setCurrentIndex(0);
    switch (settings.PortProfile) {
    case T_MeterValue_HDLCSetup::C_Unknown: ui->port_protocol_edit->setText(interfaces_no_data); break;
    case T_MeterValue_HDLCSetup::C_NotSupported: ui->port_protocol_edit->setText(interfaces_no_supported); break;
    default:
        ui->port_protocol_edit->setText(QString::fromStdWString(settings.GetFrStr_PortProfile()));
        // A profile value outside the combo box leaves index 0 selected.
        if (settings.PortProfile >= 0 && settings.PortProfile < ui->port_protocol_combo_box->count())
            ui->port_protocol_combo_box->setCurrentIndex(settings.PortProfile);
    }
}

// ================= enabling =================

void T_InterfacesWidget::set_enabled(bool enabled)
{
    set_port_rows({enabled, enabled, enabled, enabled, enabled});
}

void T_InterfacesWidget::set_widgets(uint8_t port)
{
    if (device_type == C_DevType_CM) {
        set_cm_widgets();
        return;
    }
    switch (port) {
    // The optical port enables no row at all.
    case port_optical: set_port_rows({false, false, false, false, false}); break;
    case port_rs485:
    case port_rs485_second: set_port_rows({true, false, false, false, true}); break;
    case port_modem: set_port_rows({true, false, true, true, true}); break;
    default: break;
    }
}

void T_InterfacesWidget::set_port_rows(const S_PortRows& on)
{
    const auto set = [](QCheckBox* check, QWidget* editor, bool enabled) {
        check->setEnabled(enabled);
        editor->setEnabled(enabled);
    };
    set(ui->baud_check_box, ui->baud_combo_box, on.speed);
    set(ui->recv_field_check_box, ui->recv_field_spin_box, on.info_fields);
    set(ui->send_field_check_box, ui->send_field_spin_box, on.info_fields);
    set(ui->symbol_timeout_check_box, ui->symbol_timeout_spin_box, on.time_outs);
    set(ui->wait_timeout_check_box, ui->wait_timeout_spin_box, on.time_outs);
    set(ui->addr_check_box, ui->addr_spin_box, on.address);
    set(ui->port_protocol_check_box, ui->port_protocol_combo_box, on.profile);
}

// The port profile keeps its static enabling.
void T_InterfacesWidget::set_widgets(const T_MeterValue_HDLCSetup& settings)
{
    // Only the speed and the number rows are narrowed; the profile keeps what set_widgets(uint8_t)
    // gave it.
    const bool speed = speed_writable(settings.SerialSpeed);
    ui->baud_check_box->setEnabled(speed);
    ui->baud_combo_box->setEnabled(speed);
    for (const S_NumberRow& row : rows) {
        const bool writable = number_writable(settings.*row.field);
        row.check->setEnabled(writable);
        row.editor->setEnabled(writable);
    }
}

void T_InterfacesWidget::set_cm_widgets()
{
    set_enabled(false);
    // Hiding alone can leave space in the layout, so each widget also gets a fixed height of 0
    // before the rows are measured.
    for (QWidget* hidden : std::initializer_list<QWidget*>{ui->timeout_group, ui->master_slave_label,
                                                            ui->master_slave_edit}) {
        hidden->hide();
        hidden->setFixedHeight(0);
    }
    // The area is no shorter than interfaces_cm_scroll_height, even when the remaining rows need
    // less.
    ui->interfaces_scroll_area->setFixedHeight(std::max(interfaces_cm_scroll_height, rows_height()));
}

} // namespace Korvel::GUI
