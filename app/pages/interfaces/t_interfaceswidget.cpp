#include "pages/interfaces/t_interfaceswidget.h"

#include "common/t_commonfcns.h"
#include "script/zr_scmd_cm.h"
#include "script/zr_scmd_push.h"
#include "ui_t_interfaceswidget.h"
#include "values/zr_meterenums.h"

#include <QDebug>
#include <QBoxLayout>
#include <QScrollBar>
#include <QStringList>

#include <algorithm>
#include <initializer_list>
#include <vector>

namespace Korvel::GUI {

using Korvel::Elmeter::T_MeterScript;
using Korvel::Elmeter::T_MeterValue_HDLCSetup;
using Korvel::Elmeter::T_MeterValue_UInt;
using Korvel::Elmeter::T_ScriptCmd_CM_GetSettings;
using Korvel::Elmeter::T_ScriptCmd_GetInterfaces;
using Korvel::Elmeter::T_ScriptCmdBase;

namespace {

// Item index = the speed's number.
const QStringList port_rates{"300", "600", "1200", "2400", "4800", "9600", "19200", "38400", "57600", "115200"};
// Item index = the port protocol's number.
const QStringList port_protocols{"HDLC", "TCP/UDP"};
const QStringList master_slave_modes{"Выключен", "Включен"};
const QString interfaces_no_data = QStringLiteral("Нет данных");
const QString interfaces_no_supported = QStringLiteral("Не поддерживается");
constexpr int interfaces_cm_scroll_height = 260;
// Room beside a text in its label or line edit.
constexpr int text_margin = 12;

// Every number of an HDLC setup is a long-unsigned on the wire.
constexpr uint64_t field_width_max = 0xFFFF;

constexpr uint8_t port_optical = 1;
constexpr uint8_t port_rs485 = 2;
constexpr uint8_t port_modem = 3;
constexpr uint8_t port_rs485_second = 4;

// What an editor may hold for a field: its own limits, within the width of the field on the wire.
std::pair<int, int> spin_range(const T_MeterValue_UInt& value)
{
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
    return may_write(speed) && !(speed.IsGood() && speed.Value >= static_cast<uint64_t>(port_rates.size()));
}

// A value read outside the editor's limits cannot be taken over into it.
bool number_writable(const T_MeterValue_UInt& value)
{
    return may_write(value) && !(value.IsGood() && !fits(value));
}

} // namespace

T_InterfacesWidget::T_InterfacesWidget(QWidget* parent, T_InterfacesKeeper*, uint8_t port, E_DeviceType type)
    : QWidget(parent)
    , ui(std::make_unique<Ui::T_InterfacesWidget>())
    , device_type(type)
    , id(port)
{
    ui->setupUi(this);
    ui->baud_combo_box->addItems(port_rates);
    ui->port_protocol_combo_box->addItems(port_protocols);
    rows = {
        {&T_MeterValue_HDLCSetup::MaxInfoFieldSize_Transmit, ui->send_field_edit, ui->send_field_check_box,
         ui->send_field_spin_box},
        {&T_MeterValue_HDLCSetup::MaxInfoFieldSize_Receive, ui->recv_field_edit, ui->recv_field_check_box,
         ui->recv_field_spin_box},
        {&T_MeterValue_HDLCSetup::TimeOut_InterOctet_MS, ui->symbol_timeout_edit, ui->symbol_timeout_check_box,
         ui->symbol_timeout_spin_box},
        {&T_MeterValue_HDLCSetup::TimeOut_Inactivity_Sec, ui->wait_timeout_edit, ui->wait_timeout_check_box,
         ui->wait_timeout_spin_box},
        {&T_MeterValue_HDLCSetup::DeviceAddress, ui->addr_read_edit, ui->addr_check_box, ui->addr_spin_box},
    };
    fit_columns();
}

// The form's columns suit a small font; a larger one widens a column in every row alike, so the rows stay
// aligned under the header, and the scroll area makes room for all of them.
void T_InterfacesWidget::fit_columns()
{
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

    int rows_width = 0;
    for (const QWidget* group : groups())
        rows_width = std::max(rows_width, group->sizeHint().width());
    QScrollArea* area = ui->interfaces_scroll_area;
    const QMargins margins = ui->interfaces_scroll_widget->layout()->contentsMargins();
    const int width = rows_width + margins.left() + margins.right() + area->verticalScrollBar()->sizeHint().width() +
                      2 * area->frameWidth();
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
    return height + layout->spacing() * std::max(shown - 1, 0);
}

T_InterfacesWidget::~T_InterfacesWidget() = default;

// ================= units =================

void T_InterfacesWidget::fill(const QString& unit, E_UnitState)
{
    if (unit == cur_unit)
        return;
    cur_unit = unit;
    fill_widget();
}

void T_InterfacesWidget::add_unit(const QString&) {}

void T_InterfacesWidget::rm_unit(const QString& unit)
{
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
    if (device_type == C_DevType_Meter)
        meter_update();
    else if (device_type == C_DevType_CM)
        cm_update();
}

// One command reads all four ports with the master mode, the radio power and the port profiles.
void T_InterfacesWidget::meter_update()
{
    T_MeterScript script;
    if (!script.AddNewItem(Korvel::Elmeter::C_SCTag_GetInterfaces))
        return;
    request(script);
}

// Only the module's HDLC settings: its module page sets the script's module number on the way.
void T_InterfacesWidget::cm_update()
{
    T_MeterScript script;
    auto* cmd = dynamic_cast<T_ScriptCmd_CM_GetSettings*>(script.AddNewItem(Korvel::Elmeter::C_SCTag_CM_Get));
    if (!cmd)
        return;
    T_CommonFcns::set_read_passport_mode(cmd, false);
    T_CommonFcns::set_read_autocnct_mode(cmd, false);
    for (Korvel::Elmeter::T_MeterValueBase* value :
         std::initializer_list<Korvel::Elmeter::T_MeterValueBase*>{
             &cmd->GPRS_SIM1, &cmd->GPRS_SIM2, &cmd->ExtGSM_SIM1, &cmd->ExtGSM_SIM2, &cmd->GSMDiagnostic_SIM1,
             &cmd->GSMDiagnostic_SIM2, &cmd->ExtGSMDiagnostic_SIM1, &cmd->ExtGSMDiagnostic_SIM2})
        value->ReadMode = 0;
    cmd->HDLCSettings.ReadMode = 1;
    T_CommonFcns::set_all_arr_disable(cmd);
    request(script);
}

void T_InterfacesWidget::request(T_MeterScript& script)
{
    const T_WaiterWidget own{this, QVariant(), T_WaiterWidget::own_record_index};
    emit has_script_request(cur_unit, &script, this, QVariant::fromValue(own));
}

// ================= results =================

void T_InterfacesWidget::script_has_result(const QString& unit, T_MeterScript& script, QWidget*, QVariant)
{
    if (script.Result) {
        for (unsigned i = 0; T_ScriptCmdBase* cmd = script.GetItemOnIndex(i); ++i) {
            qDebug() << "meter_cmd_to_container";
            meter_cmd_to_container(unit, cmd);
            cm_cmd_to_container(unit, cmd);
        }
    } else {
        qDebug() << "Результаты скрипта не вывожу - т.к. он завершился полным обломом";
    }
    if (unit == cur_unit)
        fill_widget();
}

void T_InterfacesWidget::meter_cmd_to_container(const QString& unit, T_ScriptCmdBase* cmd)
{
    auto* interfaces = dynamic_cast<T_ScriptCmd_GetInterfaces*>(cmd);
    const T_MeterValue_HDLCSetup* port = interfaces ? port_of(*interfaces) : nullptr;
    if (!port)
        return;
    units_settings.insert(unit, *port);
    qDebug() << "Интерфейс.Адрес устройства " << port->DeviceAddress.Value;
    T_CommonInterfacesSettings common;
    if (interfaces->MasterModeEnable.IsGood())
        common.master_slave_mode = interfaces->MasterModeEnable.Value ? 1 : 0;
    units_common_settings.insert(unit, common);
}

void T_InterfacesWidget::cm_cmd_to_container(const QString& unit, T_ScriptCmdBase* cmd)
{
    if (auto* module = dynamic_cast<T_ScriptCmd_CM_GetSettings*>(cmd))
        units_settings.insert(unit, module->HDLCSettings);
}

T_MeterValue_HDLCSetup* T_InterfacesWidget::port_of(T_ScriptCmd_GetInterfaces& cmd) const
{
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
        row.editor->setRange(0, static_cast<int>(field_width_max));
    }
    ui->addr_spin_box->setValue(0);
    ui->port_protocol_combo_box->setCurrentIndex(0);
    for (QCheckBox* check : {ui->baud_check_box, ui->recv_field_check_box, ui->send_field_check_box,
                             ui->symbol_timeout_check_box, ui->wait_timeout_check_box, ui->addr_check_box,
                             ui->port_protocol_check_box})
        check->setChecked(false);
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
    if (common != units_common_settings.constEnd() && common->master_slave_mode < master_slave_modes.size())
        ui->master_slave_edit->setText(master_slave_modes.at(common->master_slave_mode));
    show_port_profile(settings);
    if (device_type == C_DevType_Meter)
        set_widgets(settings);
}

// A code the combo box has no item for is no speed the page can offer again: no item is chosen.
void T_InterfacesWidget::show_speed(const T_MeterValue_UInt& speed)
{
    if (!speed.IsGood())
        return;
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
    ui->port_protocol_combo_box->setCurrentIndex(0);
    switch (settings.PortProfile) {
    case T_MeterValue_HDLCSetup::C_Unknown: ui->port_protocol_edit->setText(interfaces_no_data); break;
    case T_MeterValue_HDLCSetup::C_NotSupported: ui->port_protocol_edit->setText(interfaces_no_supported); break;
    default:
        ui->port_protocol_edit->setText(QString::fromStdWString(settings.GetFrStr_PortProfile()));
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
    for (QWidget* hidden : std::initializer_list<QWidget*>{ui->timeout_group, ui->master_slave_label,
                                                            ui->master_slave_edit}) {
        hidden->hide();
        hidden->setFixedHeight(0);
    }
    ui->interfaces_scroll_area->setFixedHeight(std::max(interfaces_cm_scroll_height, rows_height()));
}

} // namespace Korvel::GUI
