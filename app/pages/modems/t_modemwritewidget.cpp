/*
 * Reads and writes a MOST modem's settings over a direct session. update starts a script of one
 * get command. write builds a set command followed by a get command, fills the set from the form
 * and the caches, and starts it. script_has_result copies a finished get into the page's caches
 * (info texts, ten main settings, server pairs, incoming port, preferred network), fills the form
 * from them and reports set failures in posted boxes. Each server is kept as a pair: the record
 * read and a pending record edited through the client dialog. The shown fields hold what the form
 * showed after a read, so that a write sends back the read value of anything the user left alone.
 */
#include "pages/modems/t_modemwritewidget.h"

#include "ui_t_modemwritewidget.h"

#include "bridge/t_backfcnmanager.h"
#include "bridge/t_elmetermanager.h"
#include "common/gui_constants.h"
#include "common/t_commonfcns.h"
#include "common/t_helphandler.h"
#include "pages/modems/t_fittotexts.h"

#include <QComboBox>
#include <QDebug>
#include <QEvent>
#include <QHeaderView>
#include <QIcon>
#include <QLineEdit>
#include <QSpinBox>
#include <QStringList>
#include <QTableWidget>
#include <QTableWidgetItem>
#include <QTimer>

#include <climits>
#include <cstdint>

namespace Korvel::GUI {

using Korvel::Elmeter::C_ResSum_CompleteSuccess;
using Korvel::Elmeter::T_MeterScript;
using Korvel::Elmeter::T_MeterValue_UInt;
using T_MostGetCmd = Korvel::Elmeter::T_ScriptCmd_CM_GetMOSTParams;
using T_MostSetCmd = Korvel::Elmeter::T_ScriptCmd_CM_SetMOSTParams;
using T_MostServer = T_MostGetCmd::S_ServerInfo;

namespace {
const std::wstring most_log_pref = L"MOST";
const QStringList most_info_labels{"Версия протокола", "Редакция протокола", "Прошивка", "IMEI", "ICCID", "IMSI",
                                   "Протокол интерфейса", "Прозрачный режим включен", "Уровень сигнала (1...31)",
                                   "Приотритет сети", "Тип сети (GSM/NBIoT)"};
const QStringList most_info_h_labels{"Параметр", "Значение"};
const QStringList most_servers_h_labels{"№", "Текущий адрес:порт", "Режим адресации", "Действие", "Новый адрес:порт",
                                        "Новый режим адресации"};
// By the values of the modem's network preference: None, Equal, GSM, NBIoT.
const QStringList most_pref_net_items{"По умолчанию", "Равнозначный", "GSM", "NBIoT"};
const QString most_no_server_txt = QStringLiteral("Сервер не используется");
const QString most_no_unit_data_txt = QStringLiteral("Требуется сначала обновить данные");
const QString most_no_write_txt = QStringLiteral("Не удалось записать: ");
const QString most_main_settings_txt = QStringLiteral("Основные настройки");
const QString most_servers_txt = QStringLiteral("Список серверов модема в режиме клиента");
const QString most_incoming_port_txt = QStringLiteral("Порт модема в режиме сервера");
const QString most_pref_net_txt = QStringLiteral("Предпочитаемый тип сети модема в режиме сервера");
const QString most_server_txt = QStringLiteral("Сервер №");
const QStringList most_help_topics{"Main_GSM_MOST_options", "Client_modem_GSM_MOST", "GSM_MOST_network"};
const QString most_new_cnct_icon = styles_folder + QStringLiteral("refresh-cw.png");
constexpr int most_new_cnct_size = 30;

// A list of the modem's range longer than this gives way to a spin box: a person picks from no longer list,
// and a hostile limit must not hang the page.
constexpr uint64_t most_max_list_items = 1000;
// The steps of the three settings the modem keeps in units: 250 ms, 250 ms and 5 s.
constexpr unsigned most_step_250ms = 250;
constexpr unsigned most_step_5s = 5;
constexpr int most_tab_main = 0;
constexpr int most_tab_client = 1;

// The ten main settings, in the order of the page's copies and of the rows of tab 0.
const std::array<T_MeterValue_UInt T_MostGetCmd::*, T_ModemWriteWidget::main_settings_count> most_setting_fields{
    &T_MostGetCmd::MainPeriod,     &T_MostGetCmd::TimeOutServer, &T_MostGetCmd::Attempts,
    &T_MostGetCmd::SessionTime,    &T_MostGetCmd::TimeOutMeter,  &T_MostGetCmd::TechnoPeriod,
    &T_MostGetCmd::MaxTimeSession, &T_MostGetCmd::StepContinue,  &T_MostGetCmd::MeterDataWait,
    &T_MostGetCmd::MaxTimeSessionND};

// Turns modem units into the unit the caption names, saturating instead of wrapping. 40 units of
// 250 ms give 10000, and any value above UINT64_MAX / step gives UINT64_MAX. step must not be 0,
// because it divides.
uint64_t most_scaled(uint64_t value, unsigned step)
{
    return value > UINT64_MAX / step ? UINT64_MAX : value * step;
}

// Spin boxes and indexes take int, so anything above INT_MAX is clamped to INT_MAX.
int most_to_int(uint64_t value)
{
    return value > static_cast<uint64_t>(INT_MAX) ? INT_MAX : static_cast<int>(value);
}

// A good value in the unit its caption names; any other is named by its status.
QString most_value_text(const T_MeterValue_UInt& value, unsigned step)
{
    return value.IsGood() ? QString::number(most_scaled(value.Value, step))
                          : QString::fromStdWString(value.GetFrStr_Value(false));
}

// An addressing kind outside the label list shows as empty text rather than failing.
QString most_addr_type_text(int type)
{
    return type >= 0 && type < servers_addr_types_labels.size() ? servers_addr_types_labels.at(type) : QString();
}

QString most_address_text(const T_ModemClientDialog::T_MOST_ClientSettings& server)
{
    return server.addr + ":" + QString::number(server.port);
}

bool most_written(const Korvel::Elmeter::T_ScriptCmdResult& result)
{
    // Only complete success counts. A part written in part is reported as not written.
    return result.Result == C_ResSum_CompleteSuccess;
}
} // namespace

T_ModemWriteWidget::T_ModemWriteWidget(QWidget* parent, Korvel::System::TLog* parent_log, T_BackFcnManager* queue,
                                       T_HelpHandler* help)
    : QWidget(parent)
    , form(std::make_unique<Ui::T_ModemWriteWidget>())
    , log(std::make_shared<Korvel::System::TLog>(parent_log, most_log_pref))
    , help_handler(help)
    , road(this, log.get(), queue, elmeter_manager)
{
    form->setupUi(this);
    form->info_table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    form->info_table->setHorizontalHeaderLabels(most_info_h_labels);
    form->servers_table->setHorizontalHeaderLabels(most_servers_h_labels);
    form->servers_table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    form->priority_network_type_combo_box->insertItems(0, most_pref_net_items);
    form->new_cnct_button->setIcon(QIcon(most_new_cnct_icon));
    form->new_cnct_button->setFixedSize(most_new_cnct_size, most_new_cnct_size);
    make_setting_editors();

    // Without a queue the page receives no stop reports, and cancels are not confirmed through
    // script_stopped.
    if (queue)
        connect(queue, &T_BackFcnManagerBase::back_fcn_stopped, this,
                qOverload<void*>(&T_ModemWriteWidget::script_stopped));
    connect(form->info_table, &QTableWidget::itemClicked, this, &T_ModemWriteWidget::info_table_item_clicked);
    connect(form->ch_button, &QPushButton::clicked, this, &T_ModemWriteWidget::ch_button_clicked);
    connect(form->rm_button, &QPushButton::clicked, this, &T_ModemWriteWidget::rm_button_clicked);
    connect(form->cncl_button, &QPushButton::clicked, this, &T_ModemWriteWidget::cncl_button_clicked);
    connect(form->update_button, &QPushButton::clicked, this, &T_ModemWriteWidget::update_button_clicked);
    connect(form->write_button, &QPushButton::clicked, this, &T_ModemWriteWidget::write_button_clicked);
    connect(form->cancel_button, &QPushButton::clicked, this, &T_ModemWriteWidget::cancel_button_clicked);
    connect(form->new_cnct_button, &QPushButton::clicked, this, &T_ModemWriteWidget::new_cnct_button_clicked);
    // Fitted once the editors exist, so the added spin boxes are measured too.
    fit_page();
}

T_ModemWriteWidget::~T_ModemWriteWidget() = default;

// A new style or font changes what the texts need; the children take it first, so the page fits after them.
void T_ModemWriteWidget::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange)
        QTimer::singleShot(0, this, &T_ModemWriteWidget::fit_page);
}

// The texts in full, and the settings of tab 0 and the network of tab 2 without a sideways scroll.
void T_ModemWriteWidget::fit_page()
{
    fit_to_texts(this);
    QWidget* settings = form->main_settings_scroll_widget;
    // The settings widget is fixed at the larger of its layout's hint and its current size before
    // the scroll areas are fitted. fit_scroll_areas then sees the grown content.
    settings->setFixedSize(settings->layout()->sizeHint().expandedTo(settings->size()));
    fit_scroll_areas(this);
}

// The three list rows get a spin box of their own in the list's cell, shown in its place when the modem's
// range is too long for a list.
void T_ModemWriteWidget::make_setting_editors()
{
    Ui::T_ModemWriteWidget& f = *form;
    // Each list row gets a hidden spin box made at the list's maximum size and placed in the
    // list's own grid cell. fill_setting_editor shows one of the two, never both.
    const auto list_row = [&f](QLineEdit* current, QComboBox* list, const char* spin_name, unsigned step) {
        auto* spin = new QSpinBox(f.main_settings_scroll_widget);
        spin->setObjectName(QString::fromLatin1(spin_name));
        spin->setFixedSize(list->maximumSize());
        spin->setSingleStep(static_cast<int>(step));
        spin->hide();
        list->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        int row = 0;
        int column = 0;
        int rows = 0;
        int columns = 0;
        // The list's row and column are looked up in the grid, so the spin box lands exactly where
        // the list is.
        f.gridLayout_9->getItemPosition(f.gridLayout_9->indexOf(list), &row, &column, &rows, &columns);
        f.gridLayout_9->addWidget(spin, row, column);
        S_SettingEditor editor;
        editor.current = current;
        editor.spin = spin;
        editor.list = list;
        editor.step = step;
        return editor;
    };
    const auto spin_row = [](QLineEdit* current, QSpinBox* spin) {
        S_SettingEditor editor;
        editor.current = current;
        editor.spin = spin;
        return editor;
    };
    // The order must match most_setting_fields: entries 4, 8 and 9 are the list rows, with steps
    // 250, 250 and 5. The others are plain spin boxes.
    setting_editors = {
        spin_row(f.contact_period_edit, f.contact_period_spin_box),
        spin_row(f.serv_response_timeout_edit, f.serv_response_timeout_spin_box),
        spin_row(f.num_cnct_attempts_edit, f.num_cnct_attempts_spin_box),
        spin_row(f.session_hold_time_edit, f.session_hold_time_spin_box),
        list_row(f.meter_response_timeout_edit, f.meter_response_timeout_combo_box, "meter_response_timeout_spin_box",
                 most_step_250ms),
        spin_row(f.tech_serv_cnct_period_edit, f.tech_serv_cnct_period_spin_box),
        spin_row(f.max_session_duration_edit, f.max_session_duration_spin_box),
        spin_row(f.session_hold_ext_step_edit, f.session_hold_ext_step_spin_box),
        list_row(f.data_wait_time_edit, f.data_wait_time_combo_box, "data_wait_time_spin_box", most_step_250ms),
        list_row(f.no_msg_cnct_hold_time_edit, f.no_msg_cnct_hold_time_combo_box, "no_msg_cnct_hold_time_spin_box",
                 most_step_5s),
    };
}

// ================= the modem and its owner =================

QString T_ModemWriteWidget::get_modem_name() const
{
    return form->ip_edit->text() + ":" + QString::number(form->port_spin_box->value());
}

bool T_ModemWriteWidget::try_connect()
{
    const QString address = form->ip_edit->text();
    // The checks short-circuit: an empty address shows its own box and the port is not checked.
    if (!T_ModemSessionRoad::has_address(address) || !road.has_port(form->port_spin_box->value()))
        return false;
    qDebug() << "введенный адрес модема MOST " << address;
    // The read and connect time-outs are passed in seconds; connect_params turns them into
    // milliseconds.
    return road.connect(get_modem_name(), T_ModemSessionRoad::connect_params(
                                              address, static_cast<unsigned>(form->port_spin_box->value()),
                                              static_cast<unsigned>(form->read_timeout_spin_box->value()),
                                              static_cast<unsigned>(form->cnct_timeout_spin_box->value())));
}

void T_ModemWriteWidget::connection_failed(std::wstring state, std::wstring error)
{
    road.connection_failed(state, error);
}

bool T_ModemWriteWidget::start(T_MeterScript& script)
{
    if (!road.start(script))
        return false;
    // The state is set before the signal, so the buttons are already locked when listeners hear
    // the script started.
    unit_has_state(get_modem_name(), C_UnitState_Script);
    emit script_started(get_modem_name(), 0);
    return true;
}

void T_ModemWriteWidget::update()
{
    T_MeterScript script(T_MeterScript::C_CM_MOST);
    // The command is added before connecting, so a script that cannot hold the command never
    // touches the modem.
    if (!dynamic_cast<T_MostGetCmd*>(script.AddNewItem(Korvel::Elmeter::C_SCTag_MOST_Get)))
        return;
    // After a failed step the road has shown its dialog and cleared elmeter_manager. The null
    // check stops start from running on a dropped owner.
    if (!try_connect() || !elmeter_manager) {
        qDebug() << "Не удалось установить соединение с модемом MOST";
        return;
    }
    start(script);
}

// A write goes by the owner and the parameters of the last read, and only to the modem that read showed.
void T_ModemWriteWidget::write()
{
    const QString name = get_modem_name();
    if (!elmeter_manager || !elmeter_manager->is_has_name(name) || read_modem != name) {
        T_CommonFcns::exec_msg(msg_title, most_no_unit_data_txt);
        return;
    }
    T_MeterScript script(T_MeterScript::C_CM_MOST);
    auto* cmd = dynamic_cast<T_MostSetCmd*>(script.AddNewItem(Korvel::Elmeter::C_SCTag_MOST_Set));
    // The get added after the set means the result also carries the modem's settings, and
    // get_script_to_container loads them into the form.
    if (!cmd || !dynamic_cast<T_MostGetCmd*>(script.AddNewItem(Korvel::Elmeter::C_SCTag_MOST_Get)))
        return;
    fill_main_settings(cmd);
    fill_most_client_settings(cmd);
    fill_most_server_settings(cmd);
    // The open tab chooses what is written. Tab 0 writes the common parameters, tab 1 the servers,
    // and any other tab the incoming port and network (WriteMode 1). These lines must follow
    // fill_most_server_settings, which sets WriteMode to 1 for both.
    const int tab = form->modem_write_tab_widget->currentIndex();
    cmd->WriteNeeded_CommonParams = tab == most_tab_main;
    cmd->WriteNeeded_Servers = tab == most_tab_client;
    const uint16_t network_mode = tab != most_tab_main && tab != most_tab_client ? 1 : 0;
    cmd->IncomingPort.WriteMode = network_mode;
    cmd->PreferedNetwork.WriteMode = network_mode;
    start(script);
}

// ================= results =================

// The page is idle again and says so itself, whatever came back: the queue never reports a stop.
void T_ModemWriteWidget::script_has_result()
{
    // The owner is taken from the sender. A call that is not from an owner, or from one whose
    // engine is gone, changes nothing, and the page's state stays as it was.
    auto* owner = qobject_cast<T_ElmeterManager*>(sender());
    if (!owner || !owner->get_elmeter())
        return;
    const QString unit = owner->unit_name;
    T_MeterScript result;
    if (T_ModemSessionRoad::take_result(*owner, result)) {
        // A fetched script whose overall Result is false loads nothing and shows only the engine's
        // error.
        if (result.Result) {
            get_script_to_container(unit, result);
            set_script_to_container(unit, result);
            fill_widget();
        } else {
            T_ModemSessionRoad::post_error(result);
        }
    }
    // The page goes idle whether the fetch worked, failed or brought an error, so its buttons
    // unlock again.
    unit_has_state(unit, C_UnitState_Idle);
    emit script_stopped(unit, 0);
}

// A read the modem failed while the script went on brought nothing: it is named, and what the page shows stays.
void T_ModemWriteWidget::get_script_to_container(const QString& unit, T_MeterScript& script)
{
    if (!script.Result)
        return;
    for (unsigned i = 0; i < script.GetCount(); ++i) {
        auto* cmd = dynamic_cast<T_MostGetCmd*>(script.GetItemOnIndex(i));
        // A set command that also passes as a get command is skipped, so only the plain get fills
        // the caches.
        if (!cmd || dynamic_cast<T_MostSetCmd*>(cmd))
            continue;
        // An error or a command that never started is posted in a box, and the caches keep the
        // last good read.
        if (cmd->ResultSummary == Korvel::Elmeter::C_ResSum_CompleteError ||
            cmd->ResultSummary == Korvel::Elmeter::C_ResSum_NotStarted) {
            T_CommonFcns::post_msg(err_msg_title, QString::fromStdWString(cmd->ResultError.GetFrStr()));
            continue;
        }
        cmd_to_main_info(cmd);
        cmd_to_main_settings(cmd);
        cmd_to_most_client_settings(cmd);
        cmd_to_most_server_settings(cmd);
        // Set only after a get has been loaded. write compares the current modem name against this
        // value.
        read_modem = unit;
    }
}

void T_ModemWriteWidget::set_script_to_container(const QString&, T_MeterScript& script)
{
    for (unsigned i = 0; i < script.GetCount(); ++i) {
        // Items that are not set commands give a null pointer, for which get_err_str returns
        // empty, so they post nothing.
        const QString failed = get_err_str(dynamic_cast<T_MostSetCmd*>(script.GetItemOnIndex(i)));
        if (!failed.isEmpty())
            T_CommonFcns::post_msg(msg_title, most_no_write_txt + "\n" + failed);
    }
}

// Every part asked for that was not written whole is named: a server list written in part too, with the
// servers the modem refused or that were never sent.
QString T_ModemWriteWidget::get_err_str(const T_MostSetCmd* cmd) const
{
    if (!cmd)
        return QString();
    QStringList parts;
    // Only a part that was asked for and then failed is named. A part the chosen tab did not ask
    // for is never reported.
    if (cmd->WriteNeeded_CommonParams && !most_written(cmd->ResultWrite_CommonParams))
        parts << most_main_settings_txt;
    if (cmd->WriteNeeded_Servers && !most_written(cmd->ResultWrite_Servers)) {
        QStringList refused;
        for (const T_MostServer& server : cmd->Servers)
            if (!server.WriteResult)
                refused << most_server_txt + QString::number(server.Number) + " " +
                               QString::fromStdWString(server.WriteErr.GetFrStr());
        // With servers 2 and 4 refused, the entry is the list heading followed by one line for
        // each of those servers with its error. With none refused, only the heading shows.
        parts << (refused.isEmpty() ? most_servers_txt : most_servers_txt + "\n" + refused.join("\n"));
    }
    if (cmd->IncomingPort.IsWriteNeeded() && !most_written(cmd->ResultWrite_IncommingPort))
        parts << most_incoming_port_txt;
    if (cmd->PreferedNetwork.IsWriteNeeded() && !most_written(cmd->ResultWrite_PreferedNetwork))
        parts << most_pref_net_txt;
    return parts.join("\n");
}

// ================= command to cache =================

void T_ModemWriteWidget::cmd_to_main_info(T_MostGetCmd* cmd)
{
    const auto text = [](const Korvel::Elmeter::T_MeterValueBase& value) {
        return QString::fromStdWString(value.GetFrStr_Value(false));
    };
    // Eleven texts in the order of most_info_labels. The two protocol numbers use step 1; the
    // other nine show the value's own text.
    main_info = {most_value_text(cmd->ProtocolVersion, 1),
                 most_value_text(cmd->ProtocolEdition, 1),
                 text(cmd->FWSign),
                 text(cmd->IMEI),
                 text(cmd->ICCID),
                 text(cmd->IMSI),
                 text(cmd->InterfaceProtocol),
                 text(cmd->TransparentMode),
                 text(cmd->SignalLevel),
                 text(cmd->NetworkPriorityName),
                 text(cmd->NetworkType)};
}

void T_ModemWriteWidget::cmd_to_main_settings(T_MostGetCmd* cmd)
{
    // The ten fields are reached through the member pointers, in the same order as
    // setting_editors.
    for (int i = 0; i < main_settings_count; ++i)
        main_settings[i].Assign(&(cmd->*most_setting_fields[i]));
    qDebug() << "Время удержания входящего соединения ПУ min " << cmd->MaxTimeSessionND.MinValue << "max "
             << cmd->MaxTimeSessionND.MaxValue;
    // From here on fill_main_settings fills the editors, and the new-connection button may be
    // enabled.
    main_settings_absent = false;
}

void T_ModemWriteWidget::cmd_to_most_client_settings(T_MostGetCmd* cmd)
{
    // A new read drops every pending edit. Each server starts again with a default pending record
    // whose no_data is 1.
    servers.clear();
    for (const T_MostServer& server : cmd->Servers) {
        T_ModemClientDialog::T_MOST_ClientSettings read;
        read.number = server.Number;
        read.port = server.Port;
        read.addr_type = server.TypeAddr;
        read.addr = QString::fromStdWString(server.Addr);
        read.no_data = 0;
        servers.insert(server.Number, {read, T_ModemClientDialog::T_MOST_ClientSettings()});
        qDebug() << "прочитанный адрес модема " << read.addr << "вывожу порт модема " << read.port;
    }
}

void T_ModemWriteWidget::cmd_to_most_server_settings(T_MostGetCmd* cmd)
{
    // The incoming port is assigned while the network is copied whole. fill_network_settings and
    // the write read both of them afterwards.
    incoming_port.Assign(&cmd->IncomingPort);
    preferred_network = cmd->PreferedNetwork;
    network_settings_absent = false;
    qDebug() << "MOST предпочитаемы тип сети " << preferred_network.Value << " "
             << QString::fromStdWString(preferred_network.GetFrStr_Value(false));
}

// ================= cache to form =================

void T_ModemWriteWidget::fill_widget()
{
    fill_main_info_table();
    fill_main_settings();
    fill_servers_table();
    fill_network_settings();
}

void T_ModemWriteWidget::fill_main_info_table()
{
    clear_table(form->info_table);
    // One row for each cached text. A label past the end of most_info_labels shows as empty text.
    for (int i = 0; i < main_info.size(); ++i) {
        form->info_table->insertRow(i);
        form->info_table->setItem(i, 0, new QTableWidgetItem(most_info_labels.value(i)));
        form->info_table->setItem(i, 1, new QTableWidgetItem(main_info.at(i)));
    }
}

void T_ModemWriteWidget::fill_main_settings()
{
    if (main_settings_absent)
        return;
    for (int i = 0; i < main_settings_count; ++i)
        fill_setting_editor(setting_editors[i], main_settings[i]);
    // Refitted because new list items and value texts can need more room.
    fit_page();
}

// A list offers every value of the modem's range in its step, the value read current (the first item when the
// value lies outside); an empty range leaves it empty.
void T_ModemWriteWidget::fill_setting_editor(S_SettingEditor& editor, const T_MeterValue_UInt& value)
{
    editor.current->setText(most_value_text(value, editor.step));
    // A plain spin box takes the raw modem value, with no step applied.
    if (!editor.list) {
        editor.spin->setValue(most_to_int(value.Value));
        editor.shown = editor.units();
        return;
    }
    const uint64_t min = value.MinValue;
    const uint64_t max = value.MaxValue;
    // A list is used when the range holds at most 1000 values, or when it is empty (min > max).
    // For example, min 1 and max 40 with step 250 give 40 items from 250 to 10000, while min 0 and
    // max 5000 give a spin box from 0 to 1250000.
    editor.listed = min > max || max - min < most_max_list_items;
    editor.list->clear();
    editor.list->setVisible(editor.listed);
    editor.spin->setVisible(!editor.listed);
    if (editor.listed && min <= max) {
        for (uint64_t i = 0; i <= max - min; ++i)
            editor.list->addItem(QString::number(most_scaled(min + i, editor.step)));
        const bool inside = value.Value >= min && value.Value <= max;
        // A value of 8 with min 1 selects index 7, which is "2000". A value outside the range
        // selects the first item.
        editor.list->setCurrentIndex(inside ? static_cast<int>(value.Value - min) : 0);
    } else if (!editor.listed) {
        editor.spin->setRange(most_to_int(most_scaled(min, editor.step)), most_to_int(most_scaled(max, editor.step)));
        editor.spin->setValue(most_to_int(most_scaled(value.Value, editor.step)));
    }
    // Recorded after filling. An editor the user leaves alone gives the same units at write time,
    // and the read value is sent back.
    editor.shown = editor.units();
    qDebug() << editor.list->objectName() << "min " << min << "max " << max;
}

// Turns the shown value back into modem units. For example, a list text of "2000" with step 250
// gives 8. An empty list gives 0.
int64_t T_ModemWriteWidget::S_SettingEditor::units() const
{
    if (!list)
        return spin->value();
    return (listed ? list->currentText().toLongLong() : spin->value()) / step;
}

void T_ModemWriteWidget::fill_network_settings()
{
    if (network_settings_absent)
        return;
    form->priority_network_type_edit->setText(QString::fromStdWString(preferred_network.GetFrStr_Value(false)));
    // Only a good value from 0 to 3 selects an item. Any other value leaves the combo box with no
    // selection (index -1).
    const bool known = preferred_network.IsGood() && preferred_network.Value >= 0 &&
                       preferred_network.Value < most_pref_net_items.size();
    form->priority_network_type_combo_box->setCurrentIndex(known ? static_cast<int>(preferred_network.Value) : -1);
    // shown_network and shown_port are read back from the widgets, so a clamped port compares
    // equal to itself at write time.
    shown_network = form->priority_network_type_combo_box->currentIndex();
    form->server_port_spin_box->setValue(most_to_int(incoming_port.Value));
    shown_port = form->server_port_spin_box->value();
}

void T_ModemWriteWidget::fill_servers_table()
{
    QTableWidget* table = form->servers_table;
    clear_table(table);
    qDebug() << "количество строк  в таблице серверов после очистки: " << table->rowCount();
    for (auto it = servers.cbegin(); it != servers.cend(); ++it) {
        const T_ModemClientDialog::T_MOST_ClientSettings& read = it.value().first;
        const T_ModemClientDialog::T_MOST_ClientSettings& pending = it.value().second;
        // A pending record with no_data 1 is the default one, meaning there is no pending edit.
        const bool has_pending = pending.no_data != 1;
        const int row = table->rowCount();
        table->insertRow(row);
        table->setItem(row, 0, new QTableWidgetItem(QString::number(it.key())));
        // A server read with an empty address shows as not used instead of a bare ":port".
        const QString address = read.addr.isEmpty() ? most_no_server_txt : most_address_text(read);
        table->setItem(row, 1, new QTableWidgetItem(address));
        table->setItem(row, 2, new QTableWidgetItem(most_addr_type_text(read.addr_type)));
        // What the next write does with the server: a pending address is written, not cleared.
        const bool clears = has_pending ? pending.no_use == 1 : read.no_use == 1;
        table->setItem(row, 3, new QTableWidgetItem(servers_actions_labels.value(clears ? 1 : 0)));
        table->setItem(row, 4, new QTableWidgetItem(has_pending ? most_address_text(pending) : QString()));
        table->setItem(row, 5, new QTableWidgetItem(has_pending ? most_addr_type_text(pending.addr_type) : QString()));
    }
}

// ================= form to write command =================

// An editor the user left as the last read showed it gives back the value read.
void T_ModemWriteWidget::fill_main_settings(T_MostSetCmd* cmd) const
{
    for (int i = 0; i < main_settings_count; ++i) {
        const S_SettingEditor& editor = setting_editors[i];
        T_MeterValue_UInt& field = cmd->*most_setting_fields[i];
        const int64_t units = editor.units();
        // An unchanged editor sends back the read value with its status. A changed one sends the
        // new units as a good value. For example, with 8 shown and "2500" picked, units become 10
        // and SetGood(10) is sent.
        if (units == editor.shown)
            field.Assign(&main_settings[i]);
        else
            field.SetGood(static_cast<uint64_t>(units));
    }
}

// Every server of the list goes: the pending setting where there is one, else the server as read; a server
// marked not used is cleared.
void T_ModemWriteWidget::fill_most_client_settings(T_MostSetCmd* cmd) const
{
    for (auto it = servers.cbegin(); it != servers.cend(); ++it) {
        const bool has_pending = it.value().second.no_data != 1;
        const T_ModemClientDialog::T_MOST_ClientSettings& record = has_pending ? it.value().second : it.value().first;
        T_MostServer server;
        server.Number = it.key();
        server.Port = record.port;
        // The addressing kind is passed as its number; the dialog's list index and the command's
        // enum share the values 0 to 2.
        server.TypeAddr = static_cast<T_MostServer::E_TypeAddr>(record.addr_type);
        server.Addr = record.addr.toStdWString();
        // Only the record that is sent decides. A pending record without the not-used mark is
        // written even when the read server was marked not used.
        server.WriteMode = record.no_use == 1 ? T_MostServer::WM_Clear : T_MostServer::WM_Write;
        if (server.WriteMode == T_MostServer::WM_Write)
            qDebug() << "буду писать " << record.addr << ":" << record.port;
        cmd->Servers.push_back(server);
    }
}

void T_ModemWriteWidget::fill_most_server_settings(T_MostSetCmd* cmd) const
{
    const int port = form->server_port_spin_box->value();
    // An unchanged port sends back the read value with its status. Any other port is sent as good.
    if (port == shown_port)
        cmd->IncomingPort.Assign(&incoming_port);
    else
        cmd->IncomingPort.SetGood(static_cast<uint64_t>(port));
    const int network = form->priority_network_type_combo_box->currentIndex();
    if (network == shown_network)
        cmd->PreferedNetwork.Assign(&preferred_network);
    else
        cmd->PreferedNetwork.SetGood(network);
    cmd->IncomingPort.WriteMode = 1;
    cmd->PreferedNetwork.WriteMode = 1;
}

// ================= servers table buttons =================

bool T_ModemWriteWidget::selected_server(unsigned char& number) const
{
    // The server is found from column 0 of the current row. Text that is not a number, a number
    // above 255, or a number missing from the list selects nothing.
    const QTableWidgetItem* current = form->servers_table->currentItem();
    const QTableWidgetItem* first = current ? form->servers_table->item(current->row(), 0) : nullptr;
    if (!first)
        return false;
    bool ok = false;
    const unsigned value = first->text().toUInt(&ok);
    if (!ok || value > UCHAR_MAX || !servers.contains(static_cast<unsigned char>(value)))
        return false;
    number = static_cast<unsigned char>(value);
    return true;
}

// The dialog is modal: a result may replace the list while it is open, so the server is looked up again.
void T_ModemWriteWidget::ch_button_clicked()
{
    unsigned char number = 0;
    if (!selected_server(number))
        return;
    const T_ServerPair& pair = servers[number];
    // The dialog opens on the pending record when there is one, and on the read record otherwise.
    T_ModemClientDialog dialog(this, pair.second.no_data != 1 ? pair.second : pair.first, number);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const auto it = servers.find(number);
    if (it == servers.end())
        return;
    // Marking a server not used drops any pending edit, so the next write clears that server in
    // the modem.
    if (dialog.get_no_use()) {
        it->first.no_use = 1;
        it->second = T_ModemClientDialog::T_MOST_ClientSettings();
    } else {
        // get_data returns no_data 0, so the edit counts as pending and is written.
        it->second = dialog.get_data();
    }
    fill_servers_table();
}

void T_ModemWriteWidget::rm_button_clicked()
{
    unsigned char number = 0;
    if (!selected_server(number))
        return;
    T_ServerPair& pair = servers[number];
    // Same as not used in the dialog: the read server is marked and its pending edit dropped.
    pair.first.no_use = 1;
    pair.second = T_ModemClientDialog::T_MOST_ClientSettings();
    fill_servers_table();
}

void T_ModemWriteWidget::cncl_button_clicked()
{
    unsigned char number = 0;
    if (!selected_server(number))
        return;
    // Only the pending edit is dropped, so a not-used mark set on the read record stays.
    servers[number].second = T_ModemClientDialog::T_MOST_ClientSettings();
    fill_servers_table();
}

// ================= buttons, cancel, stop =================

void T_ModemWriteWidget::update_button_clicked()
{
    update();
}

void T_ModemWriteWidget::write_button_clicked()
{
    write();
}

void T_ModemWriteWidget::cancel_button_clicked()
{
    road.cancel();
}

void T_ModemWriteWidget::new_cnct_button_clicked() {}

void T_ModemWriteWidget::script_stopped(void* owner)
{
    if (!road.is_own_stop(owner))
        return;
    // is_own_stop has checked that elmeter_manager is the held owner and is not null.
    emit script_stopped(elmeter_manager->unit_name, 0);
    unit_has_state(elmeter_manager->unit_name, C_UnitState_Idle);
}

void T_ModemWriteWidget::set_doing_script_buttons_mode(bool running)
{
    form->cancel_button->setEnabled(running);
    // These five widgets are locked while a script runs, so the modem name and the owner cannot
    // change under it.
    for (QWidget* idle_only : {static_cast<QWidget*>(form->update_button), static_cast<QWidget*>(form->write_button),
                               static_cast<QWidget*>(form->ip_edit), static_cast<QWidget*>(form->port_spin_box),
                               static_cast<QWidget*>(form->new_cnct_button)})
        idle_only->setEnabled(!running);
    // Until a read has filled the settings, the new-connection button stays disabled, even when
    // idle.
    if (main_settings_absent)
        form->new_cnct_button->setEnabled(false);
}

void T_ModemWriteWidget::unit_has_state(QString, E_UnitState state)
{
    unit_state = state;
    set_doing_script_buttons_mode(state == C_UnitState_Script);
}

// ================= filling, clearing, help =================

void T_ModemWriteWidget::fill(const QString&)
{
    qDebug() << "заполняю форму виджета MOST. Его состояние " << unit_state;
    // The caches survive the clear, so the form shows the last read again.
    clear();
    fill_widget();
    // The buttons follow the saved state, so a page shown again mid-script keeps cancel enabled.
    set_doing_script_buttons_mode(unit_state == C_UnitState_Script);
}

void T_ModemWriteWidget::clear()
{
    Ui::T_ModemWriteWidget& f = *form;
    f.cnct_timeout_spin_box->setValue(5);
    f.read_timeout_spin_box->setValue(15);
    clear_table(f.info_table);
    for (S_SettingEditor& editor : setting_editors) {
        editor.current->clear();
        // -1 until fill_setting_editor records what it showed.
        editor.shown = -1;
        if (editor.list) {
            // Lists start shown with their spin boxes hidden, matching how make_setting_editors
            // left them.
            editor.listed = true;
            editor.list->clear();
            editor.list->show();
            editor.spin->hide();
        }
    }
    f.contact_period_spin_box->setValue(360);
    f.serv_response_timeout_spin_box->setValue(60);
    f.num_cnct_attempts_spin_box->setValue(3);
    f.session_hold_time_spin_box->setValue(255);
    f.tech_serv_cnct_period_spin_box->setValue(20);
    f.max_session_duration_spin_box->setValue(20);
    f.session_hold_ext_step_spin_box->setValue(1);
    clear_table(f.servers_table);
    f.priority_network_type_edit->clear();
    f.server_port_spin_box->setValue(0);
    // Reset to -1 until fill_network_settings records the shown port and network.
    shown_port = -1;
    shown_network = -1;
    f.new_cnct_button->hide();
}

void T_ModemWriteWidget::clear_table(QTableWidget* table)
{
    if (table)
        table->setRowCount(0);
}

void T_ModemWriteWidget::help()
{
    if (!help_handler) {
        qDebug() << "Отсутствует менеджер help";
        return;
    }
    const int tab = form->modem_write_tab_widget->currentIndex();
    // Topics follow the tab order. A tab past the third opens no help.
    if (tab >= 0 && tab < most_help_topics.size())
        help_handler->open(most_help_topics.at(tab));
}

void T_ModemWriteWidget::info_table_item_clicked(QTableWidgetItem* item)
{
    // Copies the clicked cell's text into an edit field, where it can be selected and copied.
    if (item)
        form->copy_edit->setText(item->text());
}

} // namespace Korvel::GUI
