/*
 * Shows and edits the TCP/UDP and IPv4 settings of one channel. In meter mode this is the meter's
 * single Ethernet setup; in module mode it is element channel_index of a communication module's
 * per-channel arrays. update builds a read script and hands it out through has_script_request;
 * script_has_result caches the returned setups per unit, and fill_widget draws that cache into a
 * current column and an editor column. write compares the editors the user touched with the cached
 * values and sends only changed, writable fields. On the write result it copies accepted values
 * into the cache and reports refused ones. The addr_rows and number_rows tables of member pointers
 * drive reading, showing, checking and reporting alike.
 */
#include "pages/interfaces/t_tcpudpsettingswidget.h"

#include "common/gui_constants.h"
#include "common/t_commonfcns.h"
#include "script/zr_scmd_cm.h"
#include "script/zr_scmd_ethernet.h"
#include "ui_t_tcpudpsettingswidget.h"

#include <QCheckBox>
#include <QDebug>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStringList>
#include <QTableWidgetItem>

#include <algorithm>
#include <limits>

namespace Korvel::GUI {

using Korvel::Elmeter::T_MeterScript;
using Korvel::Elmeter::T_MeterValue_IP4Settings;
using Korvel::Elmeter::T_MeterValue_TCPUDPSSetup;
using Korvel::Elmeter::T_MeterValue_UInt;
using Korvel::Elmeter::T_ScriptCmd_CM_GetSettings;
using Korvel::Elmeter::T_ScriptCmd_CM_SetSettings;
using Korvel::Elmeter::T_ScriptCmd_Ethernet_Get;
using Korvel::Elmeter::T_ScriptCmd_Ethernet_Set;
using Korvel::Elmeter::T_ScriptCmdBase;

namespace {

const QString tcp_udp_dhcp_on_str = QStringLiteral("Используется");
const QString tcp_udp_dhcp_off_str = QStringLiteral("Не используется");
const QString tcpudp_settings_msg_title = QStringLiteral("Сообщение");
const QString tcpudp_settings_no_write_msg_txt = QStringLiteral("Не удалось записать: ");
const QString tcpudp_settings_port_txt = QStringLiteral("Порт");
const QString tcpudp_settings_mss_txt = QStringLiteral("Максимальный размер сегмента");
const QString tcpudp_settings_max_conn_txt = QStringLiteral("Максимальное кол-во подключений");
const QString tcpudp_settings_no_active_txt = QStringLiteral("Максимальное время неактивности");
const QString tcpudp_settings_main_dns_txt = QStringLiteral("Основной DNS-сервер");
const QString tcpudp_settings_add_dns_txt = QStringLiteral("Дополнительный DNS-сервер");
const QString tcpudp_settings_addr_txt = QStringLiteral("Адрес");
const QString tcpudp_settings_gateway_addr_txt = QStringLiteral("Адрес шлюза");
const QString tcpudp_settings_subnet_mask_txt = QStringLiteral("Маска подсети");
const QString tcpudp_settings_dhcp_use_txt = QStringLiteral("Использование DHCP");
const QString tcpudp_settings_val_txt = QStringLiteral("значение: ");
const QString tcpudp_settings_no_data_txt = QStringLiteral("Требуется сначала обновить данные");
const QString tcpudp_settings_no_changes_txt = QStringLiteral("Нет изменённых значений для записи");
const QString tcpudp_settings_bad_addr_txt =
    QStringLiteral("Неверно задано значение «%1»: нужны четыре числа от 0 до 255, разделённые точками.");
const QString tcpudp_settings_bad_number_txt =
    QStringLiteral("Неверно задано значение «%1»: допустимо от %2 до %3.");

// What the wire carries: 16-bit port, MSS and time-out, an 8-bit connection count.
constexpr int field16_max = std::numeric_limits<uint16_t>::max();
constexpr int field8_max = std::numeric_limits<uint8_t>::max();
constexpr unsigned channel_count = T_ScriptCmd_CM_GetSettings::C_ChannelCount;

// Gives empty text for a value not marked good, so the current column stays blank. The caller, not
// the field, chooses the address format.
QString shown(const T_MeterValue_UInt& value, bool address)
{
    if (!value.IsGood())
        return QString();
    return address ? get_addr(value) : QString::number(value.Value);
}

} // namespace

// Formats the low 32 bits as four dotted octets, most significant first, each padded to three
// digits: 0xC0A80001 gives 192.168.000.001.
QString get_addr(T_MeterValue_UInt value)
{
    const auto address = static_cast<uint32_t>(value.Value);
    QStringList groups;
    for (int shift = 24; shift >= 0; shift -= 8)
        groups << QStringLiteral("%1").arg((address >> shift) & 0xFFu, 3, 10, QLatin1Char('0'));
    return groups.join('.');
}

std::optional<uint32_t> get_addr(const QString& text)
{
    const QStringList groups = text.split('.');
    if (groups.size() != 4)
        return std::nullopt;
    uint32_t address = 0;
    for (const QString& group : groups) {
        const bool digits = !group.isEmpty() && group.size() <= 3 &&
                            std::all_of(group.begin(), group.end(), [](QChar c) { return c >= '0' && c <= '9'; });
        if (!digits)
            return std::nullopt;
        const unsigned number = group.toUInt(nullptr, 10);
        if (number > 255)
            return std::nullopt;
        // Each group shifts the earlier ones up by one octet, so the first group ends in the top
        // byte.
        address = (address << 8) | number;
    }
    return address;
}

T_TCPUDPSettingsWidget::T_TCPUDPSettingsWidget(QWidget* parent, uint8_t channel_index, uint8_t channel_number,
                                               E_DeviceType type)
    : QWidget(parent)
    , form(std::make_unique<Ui::T_TCPUDPSettingsWidget>())
    , device_type(type)
    , channel_number(channel_number)
    , channel_index(channel_index)
{
    form->setupUi(this);
    // Each address row holds the IP4 field, its caption, the read-only current box, the editor,
    // and whether module mode writes it. Only the two DNS rows are written in module mode.
    addr_rows = {
        {&T_MeterValue_IP4Settings::DNS_Primary, tcpudp_settings_main_dns_txt, form->main_dns_edit,
         form->new_main_dns_edit, true},
        {&T_MeterValue_IP4Settings::DNS_Secondary, tcpudp_settings_add_dns_txt, form->add_dns_edit,
         form->new_add_dns_edit, true},
        {&T_MeterValue_IP4Settings::Address, tcpudp_settings_addr_txt, form->addr_edit, form->new_addr_edit, false},
        {&T_MeterValue_IP4Settings::GatewayIP, tcpudp_settings_gateway_addr_txt, form->addr_gate_edit,
         form->new_addr_gate_edit, false},
        {&T_MeterValue_IP4Settings::SubNetMask, tcpudp_settings_subnet_mask_txt, form->mask_edit, form->new_mask_edit,
         false},
    };
    // Numeric rows have the same shape. In module mode only Port and IATimeOut are written, which
    // matches the four result fields cm_cmd_to_container checks.
    number_rows = {
        {&T_MeterValue_TCPUDPSSetup::Port, tcpudp_settings_port_txt, form->port_edit, form->new_port_spin_box, true},
        {&T_MeterValue_TCPUDPSSetup::MSS, tcpudp_settings_mss_txt, form->max_segment_size_edit,
         form->max_segment_size_spin_box, false},
        {&T_MeterValue_TCPUDPSSetup::MaxConn, tcpudp_settings_max_conn_txt, form->cnt_cncts_edit,
         form->cnt_cncts_spin_box, false},
        {&T_MeterValue_TCPUDPSSetup::IATimeOut, tcpudp_settings_no_active_txt, form->no_active_time_edit,
         form->new_no_active_spin_box, true},
    };
    for (const S_AddrRow& row : addr_rows) {
        row.editor->setInputMask(addr_input_mask);
        // Any edit marks its editor as touched, and fill_changed sends only touched rows.
        // fill_widget clears the set after its own fill, so the signals that fill fires do not
        // count.
        connect(row.editor, &QLineEdit::textChanged, this, [this, editor = row.editor] { touched.insert(editor); });
    }
    for (const S_NumberRow& row : number_rows)
        connect(row.editor, QOverload<int>::of(&QSpinBox::valueChanged), this,
                [this, editor = row.editor] { touched.insert(editor); });
    connect(form->use_dhcp_check_box, &QCheckBox::toggled, this,
            [this] { touched.insert(form->use_dhcp_check_box); });
    set_ranges();
    fit_columns();
}

// The parameter names are shown whole in the program's font, and the column headings stand over their columns.
void T_TCPUDPSettingsWidget::fit_columns()
{
    QList<QLabel*> captions = form->ip_group->findChildren<QLabel*>();
    captions << form->parametr_label;
    int width = 0;
    for (QLabel* caption : captions) {
        caption->ensurePolished();
        // ensurePolished applies the style and font first, so sizeHint measures the label as it
        // will really be drawn.
        width = std::max(width, caption->sizeHint().width());
    }
    for (QLabel* caption : captions)
        caption->setFixedWidth(width);
    form->title_layout->addStretch(1);
    form->ip_layout->setColumnStretch(form->ip_layout->columnCount(), 1);
    const auto sides = [](const QMargins& margins) { return margins.left() + margins.right(); };
    // The minimum row width is the widest caption, plus both editors' minimum widths, the two gaps
    // between the three columns, and the horizontal margins of the group and of the scroll
    // content.
    const int row = width + form->addr_edit->minimumWidth() + form->new_addr_edit->minimumWidth() +
                    2 * form->ip_layout->horizontalSpacing() + sides(form->ip_group->contentsMargins()) +
                    sides(form->tcpudp_scroll_layout->contentsMargins());
    QScrollArea* area = form->tcp_udp_scroll;
    // The scroll bar and both frame sides are added, so the row fits without horizontal scrolling
    // even when the vertical bar shows.
    area->setMinimumWidth(row + area->verticalScrollBar()->sizeHint().width() + 2 * area->frameWidth());
}

T_TCPUDPSettingsWidget::~T_TCPUDPSettingsWidget() = default;

// ================= units =================

void T_TCPUDPSettingsWidget::fill(const QString& unit, E_UnitState)
{
    qDebug() << "Заполняю виджет настроки TCP UDP";
    if (!is_meter())
        qDebug() << "Индекс Канала: " << channel_index;
    cur_unit = unit;
    fill_widget();
}

// Nothing to prepare: the caches take a unit with its first read result.
void T_TCPUDPSettingsWidget::add_unit(const QString&) {}

void T_TCPUDPSettingsWidget::rm_unit(const QString& unit)
{
    units_ip4_settings.remove(unit);
    units_tcpudp_setups.remove(unit);
}

// Replaces both cached setups for the unit with setups read elsewhere.
void T_TCPUDPSettingsWidget::tell_about_channels(QString unit, T_MeterValue_TCPUDPSSetup tcp,
                                                 T_MeterValue_IP4Settings ip4)
{
    units_tcpudp_setups.insert(unit, tcp);
    units_ip4_settings.insert(unit, ip4);
}

// ================= reading =================

void T_TCPUDPSettingsWidget::update()
{
    if (device_type == C_DevType_Meter)
        meter_update();
    else if (device_type == C_DevType_CM)
        cm_update();
}

void T_TCPUDPSettingsWidget::meter_update()
{
    T_MeterScript script(-1);
    auto* cmd = dynamic_cast<T_ScriptCmd_Ethernet_Get*>(script.AddNewItem(Korvel::Elmeter::C_SCTag_Ethernet_Get));
    if (!cmd)
        return;
    // Only the TCP/UDP and IP4 parts are marked for reading; the command's other parts keep their
    // defaults.
    cmd->TCPUDPSettings.ReadMode = 1;
    cmd->IP4_Settings.ReadMode = 1;
    request(script);
}

// Only this channel's setups: the tab exists because the module reported the channel, so it is asked for.
void T_TCPUDPSettingsWidget::cm_update()
{
    T_MeterScript script(-1);
    auto* cmd = dynamic_cast<T_ScriptCmd_CM_GetSettings*>(script.AddNewItem(Korvel::Elmeter::C_SCTag_CM_Get));
    if (!cmd)
        return;
    // Everything is disabled first. Then only this channel's two setups are marked present, and
    // each is read only if its access flags allow reading.
    T_CommonFcns::set_all_disable(cmd);
    if (channel_index < channel_count) {
        for (Korvel::Elmeter::T_MeterValueBase* setup :
             {static_cast<Korvel::Elmeter::T_MeterValueBase*>(&cmd->TCPUDPSetup[channel_index]),
              static_cast<Korvel::Elmeter::T_MeterValueBase*>(&cmd->IP4Settings[channel_index])}) {
            setup->AccessMode_Present = true;
            setup->ReadMode = setup->AccessMode_Read ? 1 : 0;
        }
    }
    request(script);
}

void T_TCPUDPSettingsWidget::request(T_MeterScript& script)
{
    // Only the page's own record goes out; T_TCPUDPCommonWidget wraps it with the tab index. The
    // widget pointer inside is how the result finds this page again.
    const T_WaiterWidget own{this, QVariant(), T_WaiterWidget::own_record_index};
    emit has_script_request(cur_unit, &script, this, QVariant::fromValue(own));
}

// ================= writing =================

void T_TCPUDPSettingsWidget::write()
{
    if (device_type == C_DevType_Meter)
        meter_write();
    else if (device_type == C_DevType_CM)
        cm_write();
}

void T_TCPUDPSettingsWidget::exec_msg(const QString& text) const
{
    T_CommonFcns::exec_msg(tcpudp_settings_msg_title, text);
}

// The adapter mode, MAC address and servers are never written here; nor is the IP reference, since the
// setups themselves are not marked good.
void T_TCPUDPSettingsWidget::meter_write()
{
    T_MeterScript script(-1);
    auto* cmd = dynamic_cast<T_ScriptCmd_Ethernet_Set*>(script.AddNewItem(Korvel::Elmeter::C_SCTag_Ethernet_Set));
    if (!cmd)
        return;
    for (Korvel::Elmeter::T_MeterValueBase* value :
         std::initializer_list<Korvel::Elmeter::T_MeterValueBase*>{&cmd->EthernetMode, &cmd->MacAddress, &cmd->Srv_A1,
                                                                   &cmd->Srv_A2, &cmd->Srv_Base, &cmd->Srv_Techno,
                                                                   &cmd->IP6_Settings})
        value->WriteMode = 0;
    send_changed(script, cmd->TCPUDPSettings, cmd->IP4_Settings);
}

void T_TCPUDPSettingsWidget::cm_write()
{
    if (channel_index >= channel_count)
        return;
    T_MeterScript script(-1);
    auto* cmd = dynamic_cast<T_ScriptCmd_CM_SetSettings*>(script.AddNewItem(Korvel::Elmeter::C_SCTag_CM_Set));
    if (!cmd)
        return;
    // As with reading, only the channel's own elements are marked present; the other channels stay
    // disabled.
    T_CommonFcns::set_all_disable(cmd);
    T_MeterValue_TCPUDPSSetup& tcp = cmd->TCPUDPSetup[channel_index];
    T_MeterValue_IP4Settings& ip4 = cmd->IP4Settings[channel_index];
    tcp.AccessMode_Present = true;
    ip4.AccessMode_Present = true;
    send_changed(script, tcp, ip4);
}

void T_TCPUDPSettingsWidget::send_changed(T_MeterScript& script, T_MeterValue_TCPUDPSSetup& tcp,
                                          T_MeterValue_IP4Settings& ip4)
{
    QString refusal;
    bool changed = false;
    // There are three outcomes: a refusal message with nothing sent, a request when at least one
    // field changed, or a note that nothing changed.
    if (!fill_changed(tcp, ip4, refusal, changed))
        exec_msg(refusal);
    else if (changed)
        request(script);
    else
        exec_msg(tcpudp_settings_no_changes_txt);
}

bool T_TCPUDPSettingsWidget::fill_changed(T_MeterValue_TCPUDPSSetup& tcp, T_MeterValue_IP4Settings& ip4,
                                          QString& refusal, bool& changed) const
{
    // Both caches must hold the unit, because the read value is what each row is compared with and
    // what supplies the access flags and limits.
    const auto stored_tcp = units_tcpudp_setups.constFind(cur_unit);
    const auto stored_ip4 = units_ip4_settings.constFind(cur_unit);
    if (stored_tcp == units_tcpudp_setups.constEnd() || stored_ip4 == units_ip4_settings.constEnd()) {
        refusal = tcpudp_settings_no_data_txt;
        return false;
    }
    // A value the user may change: read good, writable, there, and written on this path.
    const auto editable = [this](const T_MeterValue_UInt& read, bool module_writes) {
        return writes(module_writes) && read.IsGood() && read.AccessMode_Write && read.AccessMode_Present;
    };
    const auto take = [&changed](T_MeterValue_UInt& target, const T_MeterValue_UInt& read, uint64_t value) {
        // A touched editor that was set back to the read value is not sent.
        if (value == read.Value)
            return;
        // The read value is copied first, so the sent field keeps its access flags and limits. It
        // then takes the new value and is marked good and to be written.
        target = read;
        target.SetGood(value);
        target.WriteMode = 1;
        changed = true;
    };
    // Each field's WriteMode is reset before its checks, so a row that is skipped is never sent.
    for (const S_AddrRow& row : addr_rows) {
        (ip4.*row.field).WriteMode = 0;
        const T_MeterValue_UInt& read = (*stored_ip4).*row.field;
        if (!editable(read, row.module_writes) || !touched.contains(row.editor))
            continue;
        const std::optional<uint32_t> address = get_addr(row.editor->text());
        // An invalid address stops the whole write. Fields already taken are not sent either,
        // because send_changed issues no request when this returns false.
        if (!address) {
            refusal = tcpudp_settings_bad_addr_txt.arg(row.name);
            return false;
        }
        take(ip4.*row.field, read, *address);
    }
    // The numeric rows follow the same reset-then-check pattern.
    for (const S_NumberRow& row : number_rows) {
        (tcp.*row.field).WriteMode = 0;
        const T_MeterValue_UInt& read = (*stored_tcp).*row.field;
        if (!editable(read, row.module_writes) || !touched.contains(row.editor))
            continue;
        // The meter's limits hold what the user types; a value read outside them is shown and kept as it is.
        const auto typed = static_cast<uint64_t>(row.editor->value());
        // Limits count only when MaxValue is positive and the range is not inverted. With MinValue
        // 536 and MaxValue 1460, a typed 1500 is refused with those two numbers. A typed value
        // equal to the read one passes even outside the range, and take then skips it as
        // unchanged.
        const bool limited = read.MaxValue > 0 && read.MinValue <= read.MaxValue;
        if (typed != read.Value && limited && (typed < read.MinValue || typed > read.MaxValue)) {
            refusal = tcpudp_settings_bad_number_txt.arg(row.name, QString::number(read.MinValue),
                                                         QString::number(read.MaxValue));
            return false;
        }
        take(tcp.*row.field, read, typed);
    }
    ip4.DHCP_Use.WriteMode = 0;
    const Korvel::Elmeter::T_MeterValue_Bool& dhcp = stored_ip4->DHCP_Use;
    const bool dhcp_wanted = form->use_dhcp_check_box->isChecked();
    // DHCP is written only in meter mode. The check box must be touched, the value read good,
    // writable and present, and the wanted state different from the read one.
    if (is_meter() && touched.contains(form->use_dhcp_check_box) && dhcp.IsGood() && dhcp.AccessMode_Write &&
        dhcp.AccessMode_Present && dhcp_wanted != dhcp.Value) {
        ip4.DHCP_Use = dhcp;
        ip4.DHCP_Use.SetGood(dhcp_wanted);
        ip4.DHCP_Use.WriteMode = 1;
        changed = true;
    }
    return true;
}

// ================= results =================

void T_TCPUDPSettingsWidget::script_has_result(const QString& unit, T_MeterScript& script, QWidget*, QVariant)
{
    if (!script.Result) {
        qDebug() << "Результаты скрипта не вывожу - т.к. он завершился полным обломом";
        return;
    }
    QStringList failures;
    // Every command of the script is checked; meter and module mode recognise different command
    // types and ignore the rest.
    for (unsigned i = 0; T_ScriptCmdBase* cmd = script.GetItemOnIndex(i); ++i) {
        if (is_meter())
            meter_cmd_to_container(unit, cmd, failures);
        else if (device_type == C_DevType_CM)
            cm_cmd_to_container(unit, cmd, failures);
    }
    // The result arrives inside the frame's hand-off: the message waits for the event loop.
    if (!failures.isEmpty())
        T_CommonFcns::post_msg(tcpudp_settings_msg_title,
                               tcpudp_settings_no_write_msg_txt + '\n' + failures.join('\n'));
}

void T_TCPUDPSettingsWidget::meter_cmd_to_container(const QString& unit, T_ScriptCmdBase* cmd, QStringList& failures)
{
    if (auto* written = dynamic_cast<T_ScriptCmd_Ethernet_Set*>(cmd)) {
        const T_MeterValue_IP4Settings& ip4 = written->IP4_Settings;
        const T_MeterValue_TCPUDPSSetup& tcp = written->TCPUDPSettings;
        // Ten fields are checked in meter mode. DHCP_Use is the only one outside the row tables,
        // so it carries its own line for a failure.
        take_written(unit, tcp, ip4,
                     {{&ip4.DNS_Primary, &written->Result_IP4_DNS_Primary, {}},
                      {&ip4.DNS_Secondary, &written->Result_IP4_DNS_Secondary, {}},
                      {&ip4.Address, &written->Result_IP4_Address, {}},
                      {&ip4.GatewayIP, &written->Result_IP4_GateWayIP, {}},
                      {&ip4.SubNetMask, &written->Result_IP4_SubNetMask, {}},
                      {&ip4.DHCP_Use, &written->Result_IP4_DHCP_Use,
                       tcpudp_settings_dhcp_use_txt},
                      {&tcp.Port, &written->Result_TCPUDP_Port, {}},
                      {&tcp.MSS, &written->Result_TCPUDP_MSS, {}},
                      {&tcp.MaxConn, &written->Result_TCPUDP_MaxConn, {}},
                      {&tcp.IATimeOut, &written->Result_TCPUDP_IATimeOut, {}}},
                     failures);
        return;
    }
    if (auto* read = dynamic_cast<T_ScriptCmd_Ethernet_Get*>(cmd)) {
        qDebug() << "Получен результат скрипта на получение данных виджета TCP";
        // A read replaces the unit's cached setups whole, values and access flags alike.
        units_ip4_settings.insert(unit, read->IP4_Settings);
        units_tcpudp_setups.insert(unit, read->TCPUDPSettings);
    }
}

void T_TCPUDPSettingsWidget::cm_cmd_to_container(const QString& unit, T_ScriptCmdBase* cmd, QStringList& failures)
{
    if (channel_index >= channel_count) {
        qDebug() << "Размер массива настроек для каналов устройства меньше, чем текущий выбраный канал";
        return;
    }
    const unsigned c = channel_index;
    if (auto* written = dynamic_cast<T_ScriptCmd_CM_SetSettings*>(cmd)) {
        T_MeterValue_IP4Settings& ip4 = written->IP4Settings[c];
        T_MeterValue_TCPUDPSSetup& tcp = written->TCPUDPSetup[c];
        // Only the four fields module mode can write are checked, each against this channel's
        // result element.
        take_written(unit, tcp, ip4,
                     {{&ip4.DNS_Primary, &written->Result_IP4_DNS1[c], {}},
                      {&ip4.DNS_Secondary, &written->Result_IP4_DNS2[c], {}},
                      {&tcp.Port, &written->Result_TCPUDP_Port[c], {}},
                      {&tcp.IATimeOut, &written->Result_TCPUDP_IATimeOut[c], {}}},
                     failures);
        return;
    }
    if (auto* read = dynamic_cast<T_ScriptCmd_CM_GetSettings*>(cmd)) {
        qDebug() << "Получен результат скрипта на получение данных виджета TCP; текущий канал " << c;
        // Only this channel's elements are cached; the other channels belong to other pages.
        units_ip4_settings.insert(unit, read->IP4Settings[c]);
        units_tcpudp_setups.insert(unit, read->TCPUDPSetup[c]);
    }
}

// Every field sent that did not fully succeed is listed with the value sent; the stored setups take only
// the values the device accepted, so the current column never shows a refused value.
void T_TCPUDPSettingsWidget::take_written(const QString& unit, const T_MeterValue_TCPUDPSSetup& tcp,
                                          const T_MeterValue_IP4Settings& ip4, const std::vector<S_Written>& fields,
                                          QStringList& failures)
{
    const auto stored_tcp = units_tcpudp_setups.find(unit);
    const auto stored_ip4 = units_ip4_settings.find(unit);
    // Without cached setups, failures are still listed but nothing is stored.
    const bool stored = stored_tcp != units_tcpudp_setups.end() && stored_ip4 != units_ip4_settings.end();
    for (const S_Written& field : fields) {
        // A field that was not sent is neither reported nor stored.
        if (field.value->WriteMode == 0)
            continue;
        // A field is matched to its row by address. tcp and ip4 are the command's own setups, the
        // same objects the field pointers were taken from.
        const auto addr = std::find_if(addr_rows.begin(), addr_rows.end(),
                                       [&](const S_AddrRow& row) { return &(ip4.*row.field) == field.value; });
        const auto number = std::find_if(number_rows.begin(), number_rows.end(),
                                         [&](const S_NumberRow& row) { return &(tcp.*row.field) == field.value; });
        if (!T_CommonFcns::succeeded(*field.result)) {
            // A failure line gives the row's caption, the value label and the value that was sent;
            // an address is shown in the dotted three-digit form.
            if (addr != addr_rows.end())
                failures << addr->name + ", " + tcpudp_settings_val_txt + get_addr(ip4.*addr->field);
            else if (number != number_rows.end())
                failures << number->name + ", " + tcpudp_settings_val_txt + QString::number((tcp.*number->field).Value);
            else
                failures << field.line;
            continue;
        }
        if (!stored)
            continue;
        // A sent field that is in neither row table can only be DHCP_Use, the one other field the
        // meter list checks.
        if (addr != addr_rows.end())
            (*stored_ip4).*addr->field = ip4.*addr->field;
        else if (number != number_rows.end())
            (*stored_tcp).*number->field = tcp.*number->field;
        else
            stored_ip4->DHCP_Use = ip4.DHCP_Use;
    }
}

// ================= showing =================

void T_TCPUDPSettingsWidget::clear()
{
    for (const S_AddrRow& row : addr_rows) {
        row.current->clear();
        row.editor->clear();
    }
    for (const S_NumberRow& row : number_rows) {
        row.current->clear();
        row.editor->setValue(0);
    }
    form->dhcp_edit->clear();
    form->use_dhcp_check_box->setChecked(false);
    // Rows are removed from the bottom so that the indices of the remaining rows do not shift.
    for (int row = form->multicast_table->rowCount() - 1; row >= 0; --row)
        form->multicast_table->removeRow(row);
    touched.clear();
}

void T_TCPUDPSettingsWidget::fill_widget()
{
    // Clearing first means a unit without cached data shows empty boxes, not the previous unit's
    // values.
    clear();
    const auto ip4 = units_ip4_settings.constFind(cur_unit);
    if (ip4 == units_ip4_settings.constEnd()) {
        qDebug() << "Отсутствуют данные IP";
        return;
    }
    const auto tcp = units_tcpudp_setups.constFind(cur_unit);
    if (tcp == units_tcpudp_setups.constEnd()) {
        qDebug() << "Отсутствуют данные TCP/UDP";
        return;
    }
    for (const S_AddrRow& row : addr_rows) {
        const QString text = shown((*ip4).*row.field, true);
        row.current->setText(text);
        // The editor starts at the read value, so an untouched row equals what was read and is
        // never sent.
        row.editor->setText(text);
    }
    for (const S_NumberRow& row : number_rows) {
        const T_MeterValue_UInt& value = (*tcp).*row.field;
        row.current->setText(shown(value, false));
        // A value not marked good leaves the spin box at the 0 that clear set.
        if (value.IsGood())
            row.editor->setValue(static_cast<int>(value.Value));
    }
    if (ip4->DHCP_Use.IsGood()) {
        form->dhcp_edit->setText(ip4->DHCP_Use.Value ? tcp_udp_dhcp_on_str : tcp_udp_dhcp_off_str);
        form->use_dhcp_check_box->setChecked(ip4->DHCP_Use.Value);
    }
    // Each multicast address uses the same dotted three-digit format as the address rows.
    for (uint32_t address : ip4->MulticastIP.Items) {
        const int row = form->multicast_table->rowCount();
        form->multicast_table->insertRow(row);
        T_MeterValue_UInt value;
        value.Value = address;
        form->multicast_table->setItem(row, 0, new QTableWidgetItem(get_addr(value)));
    }
    // Visibility and enabling follow the freshly read access flags and are applied after the
    // values are in place.
    set_widgets(*ip4);
    set_widgets(*tcp);
    // What the fill put into the editors is the meter's, not the user's.
    touched.clear();
}

// Each editor spans the width its field travels in, so that every value the device can hold is shown as it
// is; the meter's own limits check only what the user types (fill_changed).
void T_TCPUDPSettingsWidget::set_ranges()
{
    // MaxConn travels in 8 bits (0 to 255); every other numeric field travels in 16 bits (0 to
    // 65535).
    for (const S_NumberRow& row : number_rows)
        row.editor->setRange(0, row.field == &T_MeterValue_TCPUDPSSetup::MaxConn ? field8_max : field16_max);
}

void T_TCPUDPSettingsWidget::set_widgets(const T_MeterValue_IP4Settings& ip4)
{
    for (const S_AddrRow& row : addr_rows) {
        const T_MeterValue_UInt& value = ip4.*row.field;
        // A field the device lacks is hidden. A field it has can be edited only when this mode
        // writes it, it is writable and its read value is good.
        row.editor->setVisible(value.AccessMode_Present);
        row.editor->setEnabled(writes(row.module_writes) && value.AccessMode_Write && value.IsGood());
    }
    const Korvel::Elmeter::T_MeterValue_Bool& dhcp = ip4.DHCP_Use;
    form->use_dhcp_check_box->setVisible(dhcp.AccessMode_Present);
    // The DHCP check box is never enabled in module mode, matching fill_changed, which writes DHCP
    // only for the meter.
    form->use_dhcp_check_box->setEnabled(is_meter() && dhcp.AccessMode_Write && dhcp.IsGood());
}

void T_TCPUDPSettingsWidget::set_widgets(const T_MeterValue_TCPUDPSSetup& tcp)
{
    for (const S_NumberRow& row : number_rows) {
        const T_MeterValue_UInt& value = tcp.*row.field;
        row.editor->setVisible(value.AccessMode_Present);
        row.editor->setEnabled(writes(row.module_writes) && value.AccessMode_Write && value.IsGood());
    }
}

} // namespace Korvel::GUI
