/*
 * Shows and edits the Ethernet adapter of each unit, keeping per-unit maps of general settings,
 * server settings and client channel pairs (the channel as read, and the user's pending new
 * values). Reads and writes are emitted as scripts with a T_WaiterWidget record. script_has_result
 * hands a nested record's result to the embedded TCP/UDP page, then turns this page's read
 * commands into the maps and refreshes the shown view. The combo box chooses the tab, and the tab
 * decides what write sends: the mode, the TCP/UDP settings, or every server's channels. Channel
 * edits made in T_EthernetClientDialog stay pending in the maps until written; a later read
 * replaces them.
 */
#include "pages/interfaces/t_ethernetwidget.h"

#include "common/t_commonfcns.h"
#include "pages/interfaces/t_cronformatwidget.h"
#include "pages/interfaces/t_tcpudpsettingswidget.h"
#include "script/zr_scmd_ethernet.h"
#include "ui_t_ethernetwidget.h"

#include <QDebug>
#include <QHeaderView>
#include <QLabel>
#include <QScrollArea>
#include <QTabBar>
#include <QStringList>
#include <QTableWidgetItem>

#include <algorithm>
#include <iterator>
#include <utility>

namespace Korvel::GUI {

using Korvel::Elmeter::T_MeterScript;
using Korvel::Elmeter::T_MeterValue_EthernetServer;
using Korvel::Elmeter::T_MeterValueBase;
using Korvel::Elmeter::T_ScriptCmd_Ethernet_Get;
using Korvel::Elmeter::T_ScriptCmd_Ethernet_Set;
using Korvel::Elmeter::T_ScriptCmdBase;
using Korvel::Elmeter::T_ScriptCmdResult;

namespace {

const QString eth_msg_title = QStringLiteral("Сообщение");
const QString eth_no_unit_data_txt = QStringLiteral("Требуется сначала обновить данные");
const QString eth_not_present_msg_txt = QStringLiteral("Адаптер Ethernet отсутствует в устройстве");
const QString eth_no_write_msg_txt = QStringLiteral("Не удалось записать: ");
const QString eth_no_mode_txt = QStringLiteral("Не выбран режим работы Ethernet-адаптера");
const QString eth_mode_txt = QStringLiteral("Режим работы Ethernet-адаптера");
const QString eth_mac_txt = QStringLiteral("MAC-адрес");
const QString eth_serv_a1_txt = QStringLiteral("Настройки сервера АСКУЭ №1");
const QString eth_serv_a2_txt = QStringLiteral("Настройки сервера АСКУЭ №2");
const QString eth_serv_base_txt = QStringLiteral("Настройки базового сервера");
const QString eth_serv_techno_txt = QStringLiteral("Настройки технологического сервера");
// Indexed by the stored transport value itself: 1 is TCP, 2 is UDP, and 0 is the dash.
const QStringList eth_protocols = {QStringLiteral("-"), QStringLiteral("TCP"), QStringLiteral("UDP")};
const QString eth_no_server_txt = QStringLiteral("-");
const QString eth_no_sch_txt = QStringLiteral("Отсутствует");
// In tab order, since current_mode_changed uses the combo index as the tab index.
const QStringList eth_widget_modes = {QStringLiteral("Общие настройки"), QStringLiteral("Настройки режима сервера"),
                                      QStringLiteral("Настройки режима клиента")};
// Indexed by the adapter's mode number.
const QStringList eth_adapter_modes = {QStringLiteral("Отключен"),          QStringLiteral("Сервер TCP"),
                                       QStringLiteral("Клиент TCP"),        QStringLiteral("Сервер/клиент TCP"),
                                       QStringLiteral("Сервер UDP"),        QStringLiteral("Клиент UDP"),
                                       QStringLiteral("Сервер/клиент UDP")};
// Column 0 holds the hidden map key and column 1 the title; columns 2 to 7 hold the current values
// and 8 to 13 the new ones, six cells each as fill_servers_table writes them.
const QStringList eth_servers_labels = {QStringLiteral("id"),
                                        QStringLiteral("Название"),
                                        QStringLiteral("Имя "),
                                        QStringLiteral("Текущий адрес:порт"),
                                        QStringLiteral("Протокол"),
                                        QStringLiteral("Время разбежки, с"),
                                        QStringLiteral("Расписание"),
                                        QStringLiteral("Сообщение"),
                                        QStringLiteral("Новое имя"),
                                        QStringLiteral("Новый адрес:порт"),
                                        QStringLiteral("Новый протокол"),
                                        QStringLiteral("Новое время разбежки, с"),
                                        QStringLiteral("Новое расписание"),
                                        QStringLiteral("Новое сообщение")};

// The views, in the order of the tabs.
enum E_EthernetTab : int {
    C_EthTab_General = 0,
    C_EthTab_Server = 1,
    C_EthTab_Client = 2,
};

constexpr int key_column = 0;
constexpr int current_column = 2;
// The first of the six value cells for a channel as read (current_column) and as edited
// (new_column).
constexpr int new_column = 8;

bool is_waiter(const QVariant& value)
{
    // Checked before any value<T_WaiterWidget>() call, so a QVariant of another type is ignored
    // rather than read as a default record.
    return value.userType() == qMetaTypeId<T_WaiterWidget>();
}

// The mode number as an index of the mode list; none for a mode not read or one the list does not hold.
int mode_index(const Korvel::Elmeter::T_MeterValue_SIntWithDict& mode)
{
    // A mode that failed to read or lies outside 0 to 6 gives -1, so mode 7 shows no item.
    if (!mode.IsGood() || mode.Value < 0 || mode.Value >= eth_adapter_modes.size())
        return -1;
    return static_cast<int>(mode.Value);
}

bool write_failed(const T_MeterValueBase& value, const T_ScriptCmdResult& result)
{
    // Only parts marked for writing can count as failed.
    return value.WriteMode != 0 && result.Result != Korvel::Elmeter::C_ResSum_CompleteSuccess;
}

} // namespace

// The help handler is not used.
T_EthernetWidget::T_EthernetWidget(QWidget* parent, T_HelpHandler*, E_DeviceType type)
    : QWidget(parent), form(std::make_unique<Ui::T_EthernetWidget>())
{
    form->setupUi(this);
    tcpudp_widget = new T_TCPUDPSettingsWidget(this, 0, 0, type);
    form->ip_v4_layout->addWidget(tcpudp_widget);
    form->ip_tab_widget->setCurrentWidget(form->ip_v4_tab);

    form->servers_table->setHorizontalHeaderLabels(eth_servers_labels);
    form->servers_table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    form->servers_table->horizontalHeader()->setStretchLastSection(true);
    // The key column stays hidden; selected_key reads the row's key from it.
    form->servers_table->setColumnHidden(key_column, true);
    form->ch_mode_combo_box->addItems(eth_widget_modes);
    form->mode_combo_box->addItems(eth_adapter_modes);

    connect(form->ethernet_tab_widget, &QTabWidget::currentChanged, this, &T_EthernetWidget::current_tab_changed);
    // The combo box drives the tab index, and the tab change refills the view through
    // current_tab_changed.
    connect(form->ch_mode_combo_box, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &T_EthernetWidget::current_mode_changed);
    form->ch_mode_combo_box->setCurrentIndex(C_EthTab_General);
    form->ethernet_tab_widget->setCurrentIndex(C_EthTab_General);

    connect(form->ch_button, &QPushButton::clicked, this, &T_EthernetWidget::ch_button_clicked);
    connect(form->rm_button, &QPushButton::clicked, this, &T_EthernetWidget::rm_button_clicked);
    connect(form->cncl_button, &QPushButton::clicked, this, &T_EthernetWidget::cncl_button_clicked);
    // The TCP/UDP page's scripts pass through script_request, which appends a read of the whole
    // adapter.
    connect(tcpudp_widget, &T_TCPUDPSettingsWidget::has_script_request, this, &T_EthernetWidget::script_request);

    // The user changes views only through the combo box.
    form->ethernet_tab_widget->tabBar()->hide();
    // The IP version tab is chosen by fill_server_widgets from the stored ip4 flag.
    form->ip_tab_widget->tabBar()->hide();
    // Hidden, though rm_button_clicked still behaves the same as cancel.
    form->rm_button->hide();
    fit_general_view();
}

// The parameter names are shown whole in the program's font, and the general view is as large as what it holds.
void T_EthernetWidget::fit_general_view()
{
    // Polishes the view first, so the size hints below use the style's fonts.
    form->general_scroll_widget->ensurePolished();
    // All three names take the width of the widest, so their fields start in one column.
    const QList<QLabel*> names{form->parametr_label_4, form->mode_label, form->mac_addr_label};
    int width = 0;
    for (QLabel* name : names) {
        width = std::max(width, name->sizeHint().width());
    }
    for (QLabel* name : names)
        name->setFixedWidth(width);
    // The groups learn of the new widths only from posted events; the view is measured now.
    for (QWidget* group : {form->title_group_4, form->mode_group_4, form->general_group})
        group->updateGeometry();
    QScrollArea* area = form->general_scroll;
    // The frame is counted on both sides: content of 300 by 200 with a frame width of 1 gives a
    // 302 by 202 area.
    const int frames = 2 * area->frameWidth();
    const QSize content = form->general_scroll_widget->sizeHint();
    area->setFixedSize(content.width() + frames, content.height() + frames);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The area is as large as its content, so scroll bars would only take space.
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

T_EthernetWidget::~T_EthernetWidget() = default;

// ================= units =================

void T_EthernetWidget::add_unit(const QString& unit)
{
    // Existing entries are kept, so an earlier read survives a second add.
    if (!units_server_settings.contains(unit))
        units_server_settings.insert(unit, T_EthernetServerSettings{});
    if (!units_channels.contains(unit))
        units_channels.insert(unit, T_Channels{});
    if (!units_general_settings.contains(unit))
        units_general_settings.insert(unit, T_EthernetGeneralSettings{});
}

void T_EthernetWidget::rm_unit(const QString& unit)
{
    units_server_settings.remove(unit);
    units_channels.remove(unit);
    units_general_settings.remove(unit);
}

void T_EthernetWidget::unit_has_state(QString unit, E_UnitState state)
{
    // Used when the TCP/UDP page is filled; a unit never reported here counts as C_UnitState_None.
    units_states[unit] = state;
}

void T_EthernetWidget::fill(const QString& unit, E_UnitState state)
{
    // Records the state and current unit, ensures the unit's entries, clears every view, and then
    // refills all three views from stored data rather than only the shown one.
    units_states[unit] = state;
    cur_unit = unit;
    add_unit(unit);
    clear();
    fill_general_widgets();
    fill_server_widgets();
    fill_servers_table();
}

bool T_EthernetWidget::has_unit_data() const
{
    // True as soon as the unit has an entry, which fill creates even before any read.
    return units_server_settings.contains(cur_unit);
}

void T_EthernetWidget::cancel_has_result(const QString&, bool)
{
    qDebug() << "Скрипт был отменен у общего виджета Ethernet";
}

// ================= reading =================

// The embedded TCP/UDP page's record rides inside the page's own, so that it takes the read too.
void T_EthernetWidget::update()
{
    // When the read command cannot be added, no request is sent.
    T_MeterScript script(-1);
    if (!script.AddNewItem(Korvel::Elmeter::C_SCTag_Ethernet_Get))
        return;
    // The outer record names this page and carries the inner one naming the TCP/UDP page, so
    // script_has_result feeds the same read to both.
    const T_WaiterWidget inner{tcpudp_widget, QVariant(), T_WaiterWidget::own_record_index};
    const T_WaiterWidget outer{this, QVariant::fromValue(inner), T_WaiterWidget::own_record_index};
    emit has_script_request(cur_unit, &script, this, QVariant::fromValue(outer));
}

// A write of the TCP/UDP page is followed by a read of the whole adapter in the same script.
void T_EthernetWidget::script_request(const QString& unit, T_MeterScript* script, QWidget*, QVariant add_info)
{
    // A null script is ignored.
    if (!script)
        return;
    // Appended after whatever the TCP/UDP page put in the script, so the read follows its write.
    script->AddNewItem(Korvel::Elmeter::C_SCTag_Ethernet_Get);
    // Wraps the TCP/UDP page's own record and tags it with the shown tab.
    const T_WaiterWidget outer{this, std::move(add_info),
                               static_cast<uint8_t>(form->ethernet_tab_widget->currentIndex())};
    // Sent for the unit the TCP/UDP page named, which is not necessarily cur_unit.
    emit has_script_request(unit, script, this, QVariant::fromValue(outer));
}

// ================= writing =================

void T_EthernetWidget::write()
{
    for_shown_tab(&T_EthernetWidget::general_write, &T_EthernetWidget::server_write, &T_EthernetWidget::client_write);
}

void T_EthernetWidget::for_shown_tab(T_TabMember general, T_TabMember server, T_TabMember client)
{
    // The order must match E_EthernetTab; a tab index of -1 or one past the end calls nothing.
    const T_TabMember members[] = {general, server, client};
    const int tab = form->ethernet_tab_widget->currentIndex();
    if (tab >= 0 && tab < static_cast<int>(std::size(members)))
        (this->*members[tab])();
}

void T_EthernetWidget::exec_msg(const QString& text) const
{
    T_CommonFcns::exec_msg(eth_msg_title, text);
}

void T_EthernetWidget::request(T_MeterScript& script, uint8_t tab)
{
    // This page's own record with the tab index, for the current unit.
    const T_WaiterWidget own{this, QVariant(), tab};
    emit has_script_request(cur_unit, &script, this, QVariant::fromValue(own));
}

// The write command, followed by the read that shows what the meter then holds.
T_ScriptCmd_Ethernet_Set* T_EthernetWidget::add_write_and_read(T_MeterScript& script)
{
    // Null when the added item is not a set command; then no read is added and every caller stops.
    auto* cmd = dynamic_cast<T_ScriptCmd_Ethernet_Set*>(script.AddNewItem(Korvel::Elmeter::C_SCTag_Ethernet_Set));
    if (cmd)
        script.AddNewItem(Korvel::Elmeter::C_SCTag_Ethernet_Get);
    return cmd;
}

// The mode alone.
void T_EthernetWidget::general_write()
{
    const auto general = units_general_settings.constFind(cur_unit);
    // Refuses a unit whose general settings were not read with status 0.
    if (general == units_general_settings.constEnd() || general->status != 0) {
        exec_msg(eth_no_unit_data_txt);
        return;
    }
    const int mode = form->mode_combo_box->currentIndex();
    // -1 when fill_general_widgets or clear left no mode chosen.
    if (mode < 0) {
        exec_msg(eth_no_mode_txt);
        return;
    }
    T_MeterScript script(-1);
    T_ScriptCmd_Ethernet_Set* cmd = add_write_and_read(script);
    if (!cmd)
        return;
    // If the meter marks the mode as not writable, nothing of it is written, though the read still
    // runs.
    if (cmd->EthernetMode.AccessMode_Write) {
        cmd->EthernetMode.SetGood(static_cast<int64_t>(mode));
        cmd->EthernetMode.WriteMode = 1;
    } else {
        cmd->EthernetMode.WriteMode = 0;
    }
    // Every other part is excluded, so only the mode can change.
    for (T_MeterValueBase* value : std::initializer_list<T_MeterValueBase*>{
             &cmd->MacAddress, &cmd->Srv_A1, &cmd->Srv_A2, &cmd->Srv_Base, &cmd->IP4_Settings, &cmd->IP6_Settings,
             &cmd->Srv_Techno, &cmd->TCPUDPSettings})
        value->WriteMode = 0;
    request(script, C_EthTab_General);
}

// Through the TCP/UDP page; an IPv6 setup has no view and is not written.
void T_EthernetWidget::server_write()
{
    const auto server = units_server_settings.constFind(cur_unit);
    // With no entry at all, the write is dropped without a message.
    if (server == units_server_settings.constEnd())
        return;
    if (server->status != 0) {
        exec_msg(eth_no_unit_data_txt);
        return;
    }
    // Only IPv4 writes, through the TCP/UDP page; its request returns through script_request.
    if (server->ip4)
        tcpudp_widget->write();
}

// Every server the meter reported, main and reserve together as the meter takes them, with the user's new
// values where there are any. The command is built from copies: the channels as read change only by the
// read-back, so a refused write never shows unwritten values as the meter's.
void T_EthernetWidget::client_write()
{
    const auto channels = units_channels.constFind(cur_unit);
    // An empty map means no server was read in good state, so there is nothing to write back.
    if (channels == units_channels.constEnd() || channels->isEmpty()) {
        exec_msg(eth_no_unit_data_txt);
        return;
    }
    T_MeterScript script(-1);
    T_ScriptCmd_Ethernet_Set* cmd = add_write_and_read(script);
    if (!cmd)
        return;
    // Only the server parts are written.
    for (T_MeterValueBase* value : std::initializer_list<T_MeterValueBase*>{
             &cmd->TCPUDPSettings, &cmd->IP4_Settings, &cmd->IP6_Settings, &cmd->MacAddress, &cmd->EthernetMode})
        value->WriteMode = 0;
    // Keys are ordered, so each server's main half comes before its reserve half.
    for (const T_ChannelPair& pair : *channels) {
        const T_Channel& current = pair.first;
        if (current.empty)
            continue;
        // Takes the pending new values when there are any, otherwise the channel as read.
        const T_MeterValue_EthernetServer::S_Info& info = pair.second.empty ? current.info : pair.second.info;
        T_MeterValue_EthernetServer* server = nullptr;
        // Channel types that name none of the four servers are skipped.
        switch (current.server_type) {
        case T_MeterValue_EthernetServer::C_SrvType_ASKUE_1:
            server = &cmd->Srv_A1;
            break;
        case T_MeterValue_EthernetServer::C_SrvType_ASKUE_2:
            server = &cmd->Srv_A2;
            break;
        case T_MeterValue_EthernetServer::C_SrvType_Base:
            server = &cmd->Srv_Base;
            break;
        case T_MeterValue_EthernetServer::C_SrvType_Techno:
            server = &cmd->Srv_Techno;
            break;
        default:
            continue;
        }
        // servers_to_container always stores both halves of a server, so both Regular and Reserv
        // are set before the write; a channel type other than main or reserve sets neither.
        if (current.channel_type == C_EthChannel_Main)
            server->Regular = info;
        else if (current.channel_type == C_EthChannel_Reserve)
            server->Reserv = info;
        // Marked once for each half; the second call repeats the first.
        server->SetForWrite(1);
    }
    request(script, C_EthTab_Client);
}

QString T_EthernetWidget::get_err_str(T_ScriptCmd_Ethernet_Set* cmd) const
{
    // A null command gives an empty text, which shows no message.
    if (!cmd)
        return QString();
    // Each written value is paired with its result, and lines gives the section name at the same
    // index.
    const std::pair<const T_MeterValueBase*, const T_ScriptCmdResult*> fields[] = {
        {&cmd->EthernetMode, &cmd->Result_EthernetMode}, {&cmd->MacAddress, &cmd->Result_MACAddress},
        {&cmd->Srv_A1, &cmd->Result_SrvA1},             {&cmd->Srv_A2, &cmd->Result_SrvA2},
        {&cmd->Srv_Base, &cmd->Result_SrvBase},         {&cmd->Srv_Techno, &cmd->Result_SrvTech}};
    const QString* const lines[] = {&eth_mode_txt,    &eth_mac_txt,       &eth_serv_a1_txt,
                                    &eth_serv_a2_txt, &eth_serv_base_txt, &eth_serv_techno_txt};
    QStringList failures;
    // The names of the failed sections, one per line, or an empty text when every marked part
    // succeeded.
    for (std::size_t i = 0; i < std::size(fields); ++i)
        if (write_failed(*fields[i].first, *fields[i].second))
            failures << *lines[i];
    return failures.join('\n');
}

// ================= results =================

void T_EthernetWidget::script_has_result(const QString& unit, T_MeterScript& script, QWidget*, QVariant add_info)
{
    // A failed script reaches neither this page nor the TCP/UDP page.
    if (!script.Result) {
        qDebug() << "Результаты скрипта не вывожу - т.к. он завершился полным обломом";
        return;
    }
    if (!is_waiter(add_info)) {
        qDebug() << "Не могу привести ожидающего к T_WaiterWidget";
        return;
    }
    // The outer record; when it carries a nested record naming a TCP/UDP page, that page gets the
    // script first.
    const auto waiter = add_info.value<T_WaiterWidget>();
    // The TCP/UDP page named in the inner record, as every container hands a result on.
    if (auto* tcpudp = is_waiter(waiter.add_info)
                           ? qobject_cast<T_TCPUDPSettingsWidget*>(waiter.add_info.value<T_WaiterWidget>().widget)
                           : nullptr)
        tcpudp->script_has_result(unit, script, tcpudp);
    // Only scripts this page sent update its maps; the TCP/UDP page's own records end here.
    if (waiter.widget == this) {
        // Walks items only while they are set commands: an update script starts with a read, so it
        // stops at once, while a write script reports its leading set command.
        for (unsigned i = 0; auto* written = dynamic_cast<T_ScriptCmd_Ethernet_Set*>(script.GetItemOnIndex(i)); ++i) {
            const QString failures = get_err_str(written);
            // The result arrives inside the frame's hand-off: the message waits for the event loop.
            if (!failures.isEmpty())
                T_CommonFcns::post_msg(eth_msg_title, eth_no_write_msg_txt + '\n' + failures);
        }
        // Each item is offered in turn; non-read items cast to null and are ignored, and a later
        // read overwrites an earlier one.
        for (unsigned i = 0; T_ScriptCmdBase* cmd = script.GetItemOnIndex(i); ++i)
            cmd_to_container(unit, dynamic_cast<T_ScriptCmd_Ethernet_Get*>(cmd));
    }
    // Results for other units are stored but not shown.
    if (unit != cur_unit)
        return;
    // Absence is only reported once data for the unit exists, since has_adapter is true without
    // it.
    if (!has_adapter())
        T_CommonFcns::post_msg(eth_msg_title, eth_not_present_msg_txt);
    fill_current_widget();
}

void T_EthernetWidget::cmd_to_container(const QString& unit, const T_ScriptCmd_Ethernet_Get* cmd)
{
    if (!cmd)
        return;
    T_EthernetGeneralSettings general;
    general.mode = cmd->EthernetMode;
    general.mac = QString::fromStdWString(cmd->MacAddress.Value);
    // A MAC address the meter does not report sets status 3, which every fill and write treats as
    // not usable.
    general.status = cmd->MacAddress.AccessMode_Present ? 0 : 3;
    units_general_settings.insert(unit, general);

    const bool ip4 = cmd->IP4_Settings.AccessMode_Present;
    const bool ip6 = cmd->IP6_Settings.AccessMode_Present;
    T_EthernetServerSettings server;
    // IPv4 unless only IPv6 is present: with neither present, ip4 is true and status is 3.
    server.ip4 = ip4 || !ip6;
    if (ip4 && ip6)
        server.status = 1; // which of the two the adapter serves is not known
    else
        server.status = ip4 || ip6 ? 0 : 3;
    units_server_settings.insert(unit, server);

    // Replaces the unit's channels, discarding pending edits.
    servers_to_container(unit, *cmd);
}

// A server whose description could not be read is left out: written back, its emptied channels would replace
// what the meter holds.
void T_EthernetWidget::servers_to_container(const QString& unit, const T_ScriptCmd_Ethernet_Get& cmd)
{
    // A fresh map: every read drops unwritten new values.
    T_Channels channels;
    // Keys count only the good servers: if the first and third are good, the first gets keys 0 and
    // 1, and the third gets 2 and 3.
    uint8_t key = 0;
    for (const T_MeterValue_EthernetServer* server : cmd.Srv_All) {
        if (!server || !server->IsGood())
            continue;
        // Each half starts with a default record in the new slot.
        channels.insert(key++, {T_Channel{server->ServerType, C_EthChannel_Main, server->Regular, 0}, T_Channel{}});
        channels.insert(key++,
                        {T_Channel{server->ServerType, C_EthChannel_Reserve, server->Reserv, 0}, T_Channel{}});
    }
    units_channels.insert(unit, channels);
}

bool T_EthernetWidget::has_adapter() const
{
    const auto general = units_general_settings.constFind(cur_unit);
    const auto server = units_server_settings.constFind(cur_unit);
    // Without data for the unit, the adapter is assumed present.
    if (general == units_general_settings.constEnd() || server == units_server_settings.constEnd())
        return true;
    // Both parts must have status 0 to count as present.
    return general->status == 0 && server->status == 0;
}

// ================= showing =================

void T_EthernetWidget::current_tab_changed(int)
{
    fill_current_widget();
}

void T_EthernetWidget::current_mode_changed(int index)
{
    // The combo index is used directly as the tab index.
    form->ethernet_tab_widget->setCurrentIndex(index);
}

void T_EthernetWidget::clear()
{
    form->mode_edit->clear();
    form->mac_addr_edit->clear();
    // An index of -1 leaves no mode chosen.
    form->mode_combo_box->setCurrentIndex(-1);
    tcpudp_widget->clear();
    clear_table();
}

void T_EthernetWidget::clear_table()
{
    // Removes rows from the last one down, so the remaining indices stay valid.
    for (int row = form->servers_table->rowCount() - 1; row >= 0; --row)
        form->servers_table->removeRow(row);
}

void T_EthernetWidget::fill_current_widget()
{
    // Refreshes only the view the tab shows.
    for_shown_tab(&T_EthernetWidget::fill_general_widgets, &T_EthernetWidget::fill_server_widgets,
                  &T_EthernetWidget::fill_servers_table);
}

// A mode the list does not hold leaves no item chosen, so that it cannot be written back unseen.
void T_EthernetWidget::fill_general_widgets()
{
    const auto general = units_general_settings.constFind(cur_unit);
    if (general == units_general_settings.constEnd())
        return;
    // A nonzero status leaves the view as clear left it.
    if (general->status != 0) {
        qDebug() << "Объект общих настроек Ethernet не имеет GOOD статус";
        return;
    }
    const int mode = mode_index(general->mode);
    // With index -1 the text is empty and no item is chosen, so general_write refuses until the
    // user picks a mode.
    form->mode_edit->setText(mode < 0 ? QString() : eth_adapter_modes.at(mode));
    form->mode_combo_box->setCurrentIndex(mode);
    form->mac_addr_edit->setText(general->mac);
}

void T_EthernetWidget::fill_server_widgets()
{
    const auto server = units_server_settings.constFind(cur_unit);
    if (server == units_server_settings.constEnd())
        return;
    if (server->status != 0) {
        qDebug() << "Объект настроек для режима сервера Ethernet не имеет GOOD статус";
        return;
    }
    form->ip_tab_widget->setCurrentWidget(server->ip4 ? form->ip_v4_tab : form->ip_v6_tab);
    // The TCP/UDP page fills itself from its own data for this unit.
    tcpudp_widget->fill(cur_unit, units_states.value(cur_unit, C_UnitState_None));
}

void T_EthernetWidget::fill_servers_table()
{
    // The table is rebuilt from scratch on every call.
    clear_table();
    const auto channels = units_channels.constFind(cur_unit);
    if (channels == units_channels.constEnd())
        return;
    QTableWidget* table = form->servers_table;
    for (auto pair = channels->constBegin(); pair != channels->constEnd(); ++pair) {
        const T_Channel& current = pair->first;
        // Stops at the first empty channel as read; records from servers_to_container are never
        // empty.
        if (current.empty)
            break;
        const int row = table->rowCount();
        table->insertRow(row);
        // The map key in the hidden column lets selected_key find the channel for a selected row.
        table->setItem(row, key_column, new QTableWidgetItem(QString::number(pair.key())));
        QString title = T_EthernetClientDialog::get_server_type(current.server_type);
        const QString kind = T_EthernetClientDialog::get_channel_type(current.channel_type);
        // Channel type None has no name, so the title keeps one line.
        if (!kind.isEmpty())
            title += "\n(" + kind + ")";
        table->setItem(row, key_column + 1, new QTableWidgetItem(title));
        fill_servers_table(current, row, current_column);
        // An empty new record leaves the new columns blank.
        fill_servers_table(pair->second, row, new_column);
    }
    table->resizeColumnsToContents();
    // Hidden again after resizing, so the resize cannot leave the key column showing.
    table->setColumnHidden(key_column, true);
}

void T_EthernetWidget::fill_servers_table(const T_Channel& channel, int row, int column)
{
    // An empty record fills no cells.
    if (channel.empty)
        return;
    const T_MeterValue_EthernetServer::S_Info& info = channel.info;
    const QString address = QString::fromStdWString(info.IPAddr);
    const QString schedule = T_CronFormatWidget::get_hr_string_simply(QString::fromStdWString(info.Schedule));
    // The stored value is the list index: 1 shows TCP, and values outside 0 to 2 show nothing.
    const QString protocol = info.T_Prot >= 0 && info.T_Prot < eth_protocols.size() ? eth_protocols.at(info.T_Prot)
                                                                                     : QString();
    const QString cells[] = {QString::fromStdWString(info.Name),
                             address.isEmpty() ? eth_no_server_txt : address + ':' + QString::number(info.Port),
                             protocol,
                             QString::number(info.ShiftTime),
                             schedule.isEmpty() ? eth_no_sch_txt : schedule,
                             QString::fromStdWString(info.Message)};
    // Writes six cells from the given column: 2 to 7 for current values, 8 to 13 for new ones.
    for (const QString& text : cells)
        form->servers_table->setItem(row, column++, new QTableWidgetItem(text));
}

// ================= client channels =================

std::optional<uint8_t> T_EthernetWidget::selected_key() const
{
    const QTableWidget* table = form->servers_table;
    const QList<QTableWidgetItem*> selected = table->selectedItems();
    if (selected.isEmpty())
        return std::nullopt;
    // The row of the first selected item, whatever its column.
    const QTableWidgetItem* key_item = table->item(selected.first()->row(), key_column);
    const auto channels = units_channels.constFind(cur_unit);
    if (!key_item || channels == units_channels.constEnd())
        return std::nullopt;
    const auto key = static_cast<uint8_t>(key_item->text().toUInt());
    // The key must still exist, since a read since the table was filled may hold fewer channels.
    if (!channels->contains(key))
        return std::nullopt;
    return key;
}

void T_EthernetWidget::ch_button_clicked()
{
    const std::optional<uint8_t> key = selected_key();
    if (!key)
        return;
    // A copy, since cur_unit may change while the modal dialog runs.
    const QString unit = cur_unit;
    // The reference is used only before exec, because a read during the dialog replaces the map it
    // points into.
    const T_ChannelPair& pair = units_channels[unit][*key];
    // Opens the pending new values when there are any, otherwise the channel as read; the dialog
    // ignores the key and flag arguments.
    T_EthernetClientDialog dialog(this, pair.second.empty ? pair.first : pair.second, *key, true);
    if (dialog.exec() == QDialog::Accepted) {
        // A read may have replaced the channels while the dialog was up: the channel is looked up again.
        const auto channels = units_channels.find(unit);
        // The result is dropped if the unit or key vanished meanwhile.
        if (channels != units_channels.end() && channels->contains(*key))
            (*channels)[*key].second = dialog.get_data();
    }
    // Refreshed whether or not the dialog was accepted.
    fill_servers_table();
}

void T_EthernetWidget::rm_button_clicked()
{
    // The same as cancel: the pending edit is discarded.
    cncl_button_clicked();
}

void T_EthernetWidget::cncl_button_clicked()
{
    const std::optional<uint8_t> key = selected_key();
    if (!key)
        return;
    // Marks the new slot empty, so the row shows no new values and client_write sends the channel
    // as read.
    units_channels[cur_unit][*key].second.empty = 1;
    fill_servers_table();
}

} // namespace Korvel::GUI
