#include "pages/modems/t_commmodulewrite.h"

#include "ui_t_commmodulewrite.h"

#include "bridge/t_backfcnmanager.h"
#include "bridge/t_elmetermanager.h"
#include "common/gui_constants.h"
#include "common/t_actions.h"
#include "common/t_commonfcns.h"
#include "common/t_helphandler.h"
#include "pages/modems/t_fittotexts.h"
#include "script/zr_scmd_fwupgrade.h"
#include "zr_elmeter_limits.h"

#include <QComboBox>
#include <QDebug>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QSpinBox>
#include <QStringList>
#include <QTableWidget>
#include <QTableWidgetItem>
#include <QTimer>

#include <algorithm>
#include <climits>

namespace Korvel::GUI {

using Korvel::Elmeter::C_ResSum_CompleteSuccess;
using Korvel::Elmeter::T_MeterScript;
using Korvel::Elmeter::T_MeterValue_SIntWithDict;
using Korvel::Elmeter::T_MeterValue_UInt;
using T_AtGetCmd = Korvel::Elmeter::T_ScriptCmd_GetGSM_AT_Params;
using T_AtSetCmd = Korvel::Elmeter::T_ScriptCmd_SetGSM_AT_Params;

namespace {
const std::wstring comm_module_write_log_pref = L"Модем GSM";
const QString comm_module_write_no_unit_data_txt = QStringLiteral("Требуется сначала обновить данные");
const QString comm_module_write_no_fw_file_msg_txt = QStringLiteral("Файл прошивки не выбран");
const QString comm_module_write_fw_success_msg_txt =
    QStringLiteral("Прошивка успешно загружена. Модем перезагружается.");
const QString comm_module_write_restarting_msg_txt =
    QStringLiteral("Перезагрузка модема может занять несколько минут.\n Попробуйте связаться с устройством позднее.");
const QString comm_module_write_fw_success_ch_msg_txt =
    QStringLiteral("Прошивка успешно изменена.\n Новая версия прошивки: ");
const QString comm_module_fw_file_dialog_title = QStringLiteral("Выберите файл прошивки");
const QString comm_module_fw_size_file_txt = QStringLiteral("Размер файла: ");
const QString comm_module_write_no_write_msg_txt = QStringLiteral("Не удалось записать или выполнить: ");
const QString most_no_write_restart_time_txt = QStringLiteral("Время автоматической перезагрузки");
const QString most_no_write_restart_cmd_txt = QStringLiteral("Перезагрузку модема");
const QString most_no_write_prefnet_txt = QStringLiteral("Предпочитаемый тип сети");
const QString most_no_write_fw_upload_txt = QStringLiteral("Загрузку новой прошивки");
const QString comm_module_write_no_data = QStringLiteral("-");
const QString comm_module_write_not_present_txt = QStringLiteral("Не поддерживается");
const QStringList comm_module_write_main_info_h_labels{"Параметр", "Значение"};
const QStringList comm_module_write_main_info_labels{"IMEI",
                                                     "Время работы",
                                                     "Время перезапуска, с",
                                                     "Режим перезапуска",
                                                     "Тип сети (GSM/NBIoT)",
                                                     "Тип предпочтения",
                                                     "Версия прошивки"};
// Indexed by the module's values, which a combo box's index also writes.
const QStringList comm_module_write_pref_net{"NBIoT", "GSM", "Равноприоритетный", "Любой"};
const QStringList comm_module_write_restart_mode{"Вне сессии", "Немедленно"};
const QStringList comm_module_write_pref_net_strong{"Строго выбранная сеть", "По возможности"};
// By tab: the firmware upload, the restart, the network.
const QStringList comm_module_write_topics{"FW_upgrade_GSM", "Restart_GSM", "GSM_network"};
const QString comm_module_write_file_icon = styles_folder + QStringLiteral("file.png");
const QString comm_module_write_new_cnct_icon = styles_folder + QStringLiteral("refresh-cw.png");
constexpr int comm_module_write_new_cnct_size = 30;
constexpr int comm_module_write_fw_tab = 0;
constexpr int comm_module_write_restart_tab = 1;
constexpr int comm_module_write_cnct_timeout_s = 5;
constexpr int comm_module_write_read_timeout_s = 15;

// The site may set the module's service password in config.cfg; the program only reads it there.
const QString comm_module_write_password_key = QStringLiteral("at_modem/AutPassword");
const QString comm_module_write_default_password = QStringLiteral("H7MQLD");

std::wstring comm_module_write_password()
{
    const QSettings settings(config_file_path(), QSettings::IniFormat);
    return settings.value(comm_module_write_password_key, comm_module_write_default_password).toString().toStdWString();
}

QString comm_module_status_text(const Korvel::Elmeter::T_MeterValueBase& value)
{
    return QString::fromStdWString(value.GetFrStr_Value(false));
}

// Why a value the module did not give is missing, for a tool tip; empty for a value it gave.
QString comm_module_reason(const Korvel::Elmeter::T_MeterValueBase& value)
{
    return value.Status == Korvel::Elmeter::C_MVS_Bad ? QString::fromStdWString(value.GetFrStr_Value(true))
                                                       : QString();
}

QString comm_module_number_text(const T_MeterValue_UInt& value)
{
    return value.IsGood() ? QString::number(value.Value) : comm_module_status_text(value);
}

bool comm_module_listed(const T_MeterValue_SIntWithDict& value, const QStringList& list)
{
    return value.IsGood() && value.Value >= 0 && value.Value < list.size();
}

// A good value by its name in the list, "-" for one the list does not name; a value the module lacks, or one
// not read, says so.
QString comm_module_choice_text(const T_MeterValue_SIntWithDict& value, const QStringList& list)
{
    if (!value.AccessMode_Present)
        return comm_module_write_not_present_txt;
    if (!value.IsGood())
        return comm_module_status_text(value);
    return comm_module_listed(value, list) ? list.at(static_cast<int>(value.Value)) : comm_module_write_no_data;
}

// The current value, and its new-value list shown only for a value the module has and gave; no item is chosen
// for a value the list does not name.
void comm_module_show_choice(const T_MeterValue_SIntWithDict& value, QLineEdit* current, QComboBox* choice,
                             QLabel* choice_label, const QStringList& list)
{
    current->setText(comm_module_choice_text(value, list));
    current->setToolTip(comm_module_reason(value));
    choice->setCurrentIndex(comm_module_listed(value, list) ? static_cast<int>(value.Value) : -1);
    const bool shown = value.Status != Korvel::Elmeter::C_MVS_Empty && value.AccessMode_Present;
    choice->setVisible(shown);
    choice_label->setVisible(shown);
}

// The module takes a new value only for what it has and can change, once a read has asked it for that value.
bool comm_module_writable(const T_MeterValue_SIntWithDict& value)
{
    return value.AccessMode_Present && value.AccessMode_Write && value.Status != Korvel::Elmeter::C_MVS_Empty;
}

bool comm_module_done(const Korvel::Elmeter::T_ScriptCmdResult& result)
{
    return result.Result == C_ResSum_CompleteSuccess;
}

// A new command's values are marked for writing: nothing stays marked, and it neither restarts nor uploads.
T_AtSetCmd* comm_module_add_write_cmd(T_MeterScript& script)
{
    auto* cmd = dynamic_cast<T_AtSetCmd*>(script.AddNewItem(Korvel::Elmeter::C_SCTag_GSM_AT_Set));
    if (!cmd)
        return nullptr;
    cmd->RestartTime.WriteMode = 0;
    cmd->PrefNet.WriteMode = 0;
    cmd->PrefNetStrong.WriteMode = 0;
    cmd->RestartNeeded = false;
    cmd->UpgradeNeeded = false;
    return cmd;
}
} // namespace

T_CommModuleWrite::T_CommModuleWrite(QWidget* parent, Korvel::System::TLog* parent_log, T_BackFcnManager* queue,
                                     T_HelpHandler* help)
    : QWidget(parent)
    , form(std::make_unique<Ui::T_CommModuleWrite>())
    , log(std::make_shared<Korvel::System::TLog>(parent_log, comm_module_write_log_pref))
    , help_handler(help)
    , road(this, log.get(), queue, elmeter_manager)
{
    form->setupUi(this);
    cnct_group_width = form->cnct_group->maximumWidth();
    form->file_button->setIcon(QIcon(comm_module_write_file_icon));
    form->info_table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    form->info_table->setHorizontalHeaderLabels(comm_module_write_main_info_h_labels);
    form->new_cnct_button->setIcon(QIcon(comm_module_write_new_cnct_icon));
    form->new_cnct_button->setFixedSize(comm_module_write_new_cnct_size, comm_module_write_new_cnct_size);
    form->priority_network_type_combo_box->addItems(comm_module_write_pref_net);
    form->new_pref_net_strong_combo_box->addItems(comm_module_write_pref_net_strong);
    // Nothing is chosen before the module's own value is known.
    form->priority_network_type_combo_box->setCurrentIndex(-1);
    form->new_pref_net_strong_combo_box->setCurrentIndex(-1);

    if (queue)
        connect(queue, &T_BackFcnManagerBase::back_fcn_stopped, this,
                qOverload<void*>(&T_CommModuleWrite::script_stopped));
    connect(form->update_button, &QPushButton::clicked, this, &T_CommModuleWrite::update_button_clicked);
    connect(form->write_button, &QPushButton::clicked, this, &T_CommModuleWrite::write_button_clicked);
    connect(form->write_restart_time_button, &QPushButton::clicked, this,
            &T_CommModuleWrite::write_restart_time_button_clicked);
    connect(form->write_fw_button, &QPushButton::clicked, this, &T_CommModuleWrite::write_fw_button_clicked);
    connect(form->restart_button, &QPushButton::clicked, this, &T_CommModuleWrite::restart_button_clicked);
    connect(form->cancel_button, &QPushButton::clicked, this, &T_CommModuleWrite::cancel_button_clicked);
    connect(form->file_button, &QPushButton::clicked, this, &T_CommModuleWrite::file_button_clicked);
    connect(form->new_cnct_button, &QPushButton::clicked, this, &T_CommModuleWrite::new_cnct_button_clicked);
    connect(form->info_table, &QTableWidget::itemClicked, this, &T_CommModuleWrite::info_table_item_clicked);
    connect(form->restart_time_spin_box, qOverload<int>(&QSpinBox::valueChanged), this,
            [this] { restart_time_touched = true; });

    form->new_pref_net_strong_combo_box->hide();
    form->new_pref_net_strong_label->hide();
    form->new_cnct_button->hide();
    fit_page();
}

T_CommModuleWrite::~T_CommModuleWrite() = default;

// A new style or font changes what the texts need; the children take it first, so the page fits after them.
void T_CommModuleWrite::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange)
        QTimer::singleShot(0, this, &T_CommModuleWrite::fit_page);
}

void T_CommModuleWrite::fit_page()
{
    fit_to_texts(this);
    fit_scroll_areas(this);
    fit_info_table();
}

// The connection column widens beyond the form's width when the information needs it: an IMEI or a label cut
// short misleads.
void T_CommModuleWrite::fit_info_table()
{
    QTableWidget* table = form->info_table;
    QHeaderView* header = table->horizontalHeader();
    // The stretched last column would take the width there is, not the width its values need.
    header->setStretchLastSection(false);
    header->resizeSections(QHeaderView::ResizeToContents);
    table->setMinimumWidth(header->length() + 2 * table->frameWidth());
    header->setStretchLastSection(true);
    form->cnct_group->setMaximumWidth(std::max(cnct_group_width, fit_minimum_size(form->cnct_group).width()));
}

QString T_CommModuleWrite::get_modem_name() const
{
    return form->ip_edit->text() + ":" + QString::number(form->port_spin_box->value());
}

// An address given that the engine cannot reach comes back as a failed script. The password is read anew, so
// a changed setting counts at the next connect.
bool T_CommModuleWrite::try_connect()
{
    const QString address = form->ip_edit->text();
    if (!T_ModemSessionRoad::has_address(address) || !road.has_port(form->port_spin_box->value()))
        return false;
    Korvel::Elmeter::T_ConnectParams params = T_ModemSessionRoad::connect_params(
        address, static_cast<unsigned>(form->port_spin_box->value()),
        static_cast<unsigned>(form->read_timeout_spin_box->value()),
        static_cast<unsigned>(form->cnct_timeout_spin_box->value()));
    params.AutPassword = comm_module_write_password();
    qDebug() << "введенный адрес модема НЕ MOST " << address;
    return road.connect(get_modem_name(), params);
}

void T_CommModuleWrite::connection_failed(std::wstring state, std::wstring error)
{
    road.connection_failed(state, error);
}

void T_CommModuleWrite::do_script(T_MeterScript* script)
{
    if (!road.start(*script))
        return;
    unit_has_state(get_modem_name(), C_UnitState_Script);
    emit script_started(get_modem_name(), 0);
}

void T_CommModuleWrite::update()
{
    T_MeterScript script(T_MeterScript::C_CM_AT);
    if (!dynamic_cast<T_AtGetCmd*>(script.AddNewItem(Korvel::Elmeter::C_SCTag_GSM_AT_Get)))
        return;
    if (!try_connect() || !elmeter_manager) {
        qDebug() << "Не удалось установить соединение с модемом GSM";
        return;
    }
    do_script(&script);
}

// A write goes by the owner and the parameters of the last read, and only to the module that read showed: the
// page's values are that module's.
bool T_CommModuleWrite::may_write() const
{
    const QString name = get_modem_name();
    if (elmeter_manager && elmeter_manager->is_has_name(name) && read_modem == name)
        return true;
    T_CommonFcns::exec_msg(msg_title, comm_module_write_no_unit_data_txt);
    return false;
}

// The current tab decides: the firmware file, or the restart time or the network preference followed by a read.
void T_CommModuleWrite::write()
{
    if (!may_write())
        return;
    T_MeterScript script(T_MeterScript::C_CM_AT);
    T_AtSetCmd* cmd = comm_module_add_write_cmd(script);
    if (!cmd)
        return;
    const int tab = form->modem_write_tab_widget->currentIndex();
    if (tab == comm_module_write_fw_tab) {
        if (form->file_edit->text().isEmpty()) {
            T_CommonFcns::exec_msg(msg_title, comm_module_write_no_fw_file_msg_txt);
            return;
        }
        cmd->UpgradeNeeded = true;
        cmd->FWFileName = form->file_edit->text().toStdWString();
    } else {
        if (!script.AddNewItem(Korvel::Elmeter::C_SCTag_GSM_AT_Get))
            return;
        if (tab == comm_module_write_restart_tab) {
            if (!fill_restart_write(*cmd))
                return;
        } else if (!fill_network_write(*cmd)) {
            return;
        }
    }
    do_script(&script);
}

// A box the user left as the cache showed it gives back the value read, which the box's range may not hold; one
// that shows no value the module gave holds only the box's own minimum, which is nobody's choice.
bool T_CommModuleWrite::fill_restart_write(T_AtSetCmd& cmd)
{
    if (!restart_time_touched && !restart_time.IsGood()) {
        T_CommonFcns::exec_msg(msg_title, comm_module_write_no_unit_data_txt);
        return false;
    }
    if (restart_time_touched)
        cmd.RestartTime.SetGood(static_cast<uint64_t>(form->restart_time_spin_box->value()));
    else
        cmd.RestartTime.Assign(&restart_time);
    cmd.RestartTime.WriteMode = 1;
    return true;
}

bool T_CommModuleWrite::fill_network_write(T_AtSetCmd& cmd)
{
    struct S_Choice {
        const T_MeterValue_SIntWithDict& cached;
        QComboBox* combo;
        T_MeterValue_SIntWithDict& field;
        const char* debug;
    };
    const S_Choice choices[] = {
        {network.pref_net, form->priority_network_type_combo_box, cmd.PrefNet, "Могу записать тип сети. Записываю: "},
        {network.pref_net_strong, form->new_pref_net_strong_combo_box, cmd.PrefNetStrong,
         "Могу записать тип предпочтения. Записываю: "},
    };
    bool any = false;
    for (const S_Choice& choice : choices) {
        if (!comm_module_writable(choice.cached))
            continue;
        const int index = choice.combo->currentIndex();
        // No item chosen: nothing the module takes, and never -1 on the wire.
        if (index < 0) {
            T_CommonFcns::exec_msg(msg_title, comm_module_write_no_unit_data_txt);
            return false;
        }
        qDebug() << choice.debug << index;
        choice.field.SetGood(index);
        choice.field.WriteMode = 1;
        any = true;
    }
    // A module that gave no preference has none to write until it is read again.
    if (!any)
        T_CommonFcns::exec_msg(msg_title, comm_module_write_no_unit_data_txt);
    return any;
}

// At once, without a question and without a read after it: the module goes away to restart.
void T_CommModuleWrite::restart()
{
    if (!may_write())
        return;
    T_MeterScript script(T_MeterScript::C_CM_AT);
    T_AtSetCmd* cmd = comm_module_add_write_cmd(script);
    if (!cmd)
        return;
    cmd->RestartNeeded = true;
    do_script(&script);
}

// ================= results =================

// The page is idle again and says so itself, whatever came back: the queue never reports a stop.
void T_CommModuleWrite::script_has_result()
{
    auto* owner = qobject_cast<T_ElmeterManager*>(sender());
    if (!owner || !owner->get_elmeter())
        return;
    const QString unit = owner->unit_name;
    T_MeterScript result;
    if (T_ModemSessionRoad::take_result(*owner, result)) {
        if (result.Result) {
            set_script_to_container(unit, result);
            get_script_to_container(unit, result);
            fill_widget();
        } else {
            T_ModemSessionRoad::post_error(result);
        }
    }
    unit_has_state(unit, C_UnitState_Idle);
    emit script_stopped(unit, 0);
}

void T_CommModuleWrite::set_script_to_container(const QString&, T_MeterScript& script)
{
    for (unsigned i = 0; i < script.GetCount(); ++i) {
        const auto* cmd = dynamic_cast<const T_AtSetCmd*>(script.GetItemOnIndex(i));
        if (!cmd)
            continue;
        const QString failed = get_err_str(cmd);
        if (!failed.isEmpty())
            T_CommonFcns::post_msg(msg_title, comm_module_write_no_write_msg_txt + "\n" + failed);
        if (cmd->UpgradeNeeded && comm_module_done(cmd->ResWrite_UpLoadFW))
            T_CommonFcns::post_msg(msg_title,
                                   comm_module_write_fw_success_msg_txt + "\n" + comm_module_write_restarting_msg_txt);
        if (cmd->RestartNeeded && comm_module_done(cmd->ResWrite_RestartCmd))
            T_CommonFcns::post_msg(msg_title, comm_module_write_restarting_msg_txt);
    }
}

// A firmware version that changed is news only for the module the page showed before.
void T_CommModuleWrite::get_script_to_container(const QString& unit, T_MeterScript& script)
{
    if (!script.Result)
        return;
    for (unsigned i = 0; i < script.GetCount(); ++i) {
        auto* cmd = dynamic_cast<T_AtGetCmd*>(script.GetItemOnIndex(i));
        if (!cmd)
            continue;
        const QString version = QString::fromStdWString(cmd->FWVersion.Value);
        if (unit == get_modem_name() && read_modem == unit && !fw_version.isEmpty() && cmd->FWVersion.IsGood() &&
            version != fw_version)
            T_CommonFcns::post_msg(msg_title, comm_module_write_fw_success_ch_msg_txt + version);
        cmd_to_main_info(cmd);
        cmd_to_fw_settings(cmd);
        cmd_to_restart_settings(cmd);
        cmd_to_network_settings(cmd);
        read_modem = unit;
    }
}

// Every part asked for that was not done whole, with the module's or the handler's reason; a part never reached
// has none.
QString T_CommModuleWrite::get_err_str(const T_AtSetCmd* cmd) const
{
    if (!cmd)
        return QString();
    QStringList parts;
    const auto add = [&parts](bool asked, const Korvel::Elmeter::T_ScriptCmdResult& result, const QString& name) {
        if (!asked || comm_module_done(result))
            return;
        const QString reason = QString::fromStdWString(result.Error.GetFrStr());
        parts << (reason.isEmpty() ? name : name + ": " + reason);
    };
    add(cmd->RestartTime.WriteMode == 1, cmd->ResWrite_RestartDelay, most_no_write_restart_time_txt);
    add(cmd->RestartNeeded, cmd->ResWrite_RestartCmd, most_no_write_restart_cmd_txt);
    add(cmd->PrefNet.WriteMode == 1, cmd->ResWrite_PrefNet, most_no_write_prefnet_txt);
    add(cmd->UpgradeNeeded, cmd->ResWrite_UpLoadFW, most_no_write_fw_upload_txt);
    return parts.join("\n");
}

// ================= command to cache =================

void T_CommModuleWrite::cmd_to_main_info(T_AtGetCmd* cmd)
{
    main_info_reasons = {comm_module_reason(cmd->IMEI),          comm_module_reason(cmd->UpTime),
                         comm_module_reason(cmd->RestartTime),   comm_module_reason(cmd->RestartMode),
                         comm_module_reason(cmd->PrefNet),       comm_module_reason(cmd->PrefNetStrong),
                         comm_module_reason(cmd->FWVersion)};
    main_info = {comm_module_status_text(cmd->IMEI),
                 comm_module_number_text(cmd->UpTime),
                 comm_module_number_text(cmd->RestartTime),
                 comm_module_choice_text(cmd->RestartMode, comm_module_write_restart_mode),
                 comm_module_choice_text(cmd->PrefNet, comm_module_write_pref_net),
                 comm_module_choice_text(cmd->PrefNetStrong, comm_module_write_pref_net_strong),
                 comm_module_status_text(cmd->FWVersion)};
}

void T_CommModuleWrite::cmd_to_fw_settings(T_AtGetCmd* cmd)
{
    fw_version = cmd->FWVersion.IsGood() ? QString::fromStdWString(cmd->FWVersion.Value) : QString();
    fw_file.clear();
    qDebug() << "версия прошивки модема GSM " << fw_version;
}

void T_CommModuleWrite::cmd_to_restart_settings(T_AtGetCmd* cmd)
{
    restart_time.Assign(&cmd->RestartTime);
    restart_unread = false;
}

void T_CommModuleWrite::cmd_to_network_settings(T_AtGetCmd* cmd)
{
    network.pref_net = cmd->PrefNet;
    network.pref_net_strong = cmd->PrefNetStrong;
    network_unread = false;
}

// ================= cache to form =================

void T_CommModuleWrite::fill_widget()
{
    fill_main_info_table();
    set_file_info();
    fill_restart_settings();
    fill_network_settings();
}

void T_CommModuleWrite::fill_main_info_table()
{
    clear_table(form->info_table);
    for (int i = 0; i < main_info.size(); ++i) {
        form->info_table->insertRow(i);
        form->info_table->setItem(i, 0, new QTableWidgetItem(comm_module_write_main_info_labels.value(i)));
        auto* value = new QTableWidgetItem(main_info.at(i));
        value->setToolTip(main_info_reasons.value(i));
        form->info_table->setItem(i, 1, value);
    }
    fit_info_table();
}

// The signature is computed only for a plain file the module could take: a larger one, or a pipe, would hold
// the page, and the upload refuses it anyway.
void T_CommModuleWrite::set_file_info()
{
    for (QLineEdit* edit : {form->file_edit, form->image_sign_edit, form->image_info_edit})
        edit->clear();
    form->current_fw_edit->setText(fw_version);
    if (fw_file.isEmpty())
        return;
    form->file_edit->setText(fw_file);
    const QFileInfo info(fw_file);
    const qint64 size = info.isFile() ? info.size() : 0;
    if (info.isFile() && size <= qint64{Korvel::Elmeter::C_GSM_AT_MaxFirmwareBytes}) {
        Korvel::System::TError error;
        std::wstring sign;
        if (Korvel::Elmeter::T_ScriptCmd_SetFWUpgrade::GetFileSign_ASCIICRC(error, fw_file.toStdWString(), sign))
            form->image_sign_edit->setText(QString::fromStdWString(sign));
    }
    form->image_info_edit->setText(comm_module_fw_size_file_txt + QString::number(size));
}

void T_CommModuleWrite::fill_restart_settings()
{
    if (restart_unread)
        return;
    // The box keeps the value within its range.
    const uint64_t value = restart_time.Value;
    form->restart_time_spin_box->setValue(value > static_cast<uint64_t>(INT_MAX) ? INT_MAX : static_cast<int>(value));
    restart_time_touched = false;
}

void T_CommModuleWrite::fill_network_settings()
{
    if (network_unread)
        return;
    comm_module_show_choice(network.pref_net, form->priority_network_type_edit, form->priority_network_type_combo_box,
                            form->new_priority_network_type_label, comm_module_write_pref_net);
    comm_module_show_choice(network.pref_net_strong, form->current_pref_net_strong_edit,
                            form->new_pref_net_strong_combo_box, form->new_pref_net_strong_label,
                            comm_module_write_pref_net_strong);
    // A choice shown now may need more room than the tab gave it.
    fit_scroll_areas(this);
}

// ================= buttons, cancel, stop =================

void T_CommModuleWrite::update_button_clicked()
{
    update();
}

void T_CommModuleWrite::write_button_clicked()
{
    write();
}

void T_CommModuleWrite::write_restart_time_button_clicked()
{
    write();
}

void T_CommModuleWrite::write_fw_button_clicked()
{
    write();
}

void T_CommModuleWrite::restart_button_clicked()
{
    restart();
}

void T_CommModuleWrite::cancel_button_clicked()
{
    road.cancel();
}

void T_CommModuleWrite::new_cnct_button_clicked() {}

void T_CommModuleWrite::file_button_clicked()
{
    QFileDialog dialog(this, comm_module_fw_file_dialog_title, QDir::currentPath());
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    fw_file = dialog.selectedFiles().first();
    set_file_info();
}

void T_CommModuleWrite::script_stopped(void* owner)
{
    if (!road.is_own_stop(owner))
        return;
    emit script_stopped(elmeter_manager->unit_name, 0);
    unit_has_state(elmeter_manager->unit_name, C_UnitState_Idle);
}

void T_CommModuleWrite::set_doing_script_buttons_mode(bool is_doing)
{
    form->cancel_button->setEnabled(is_doing);
    for (QWidget* idle_only :
         {static_cast<QWidget*>(form->update_button), static_cast<QWidget*>(form->write_button),
          static_cast<QWidget*>(form->write_restart_time_button), static_cast<QWidget*>(form->write_fw_button),
          static_cast<QWidget*>(form->restart_button), static_cast<QWidget*>(form->ip_edit),
          static_cast<QWidget*>(form->port_spin_box)})
        idle_only->setEnabled(!is_doing);
}

void T_CommModuleWrite::unit_has_state(QString, E_UnitState state)
{
    unit_state = state;
    set_doing_script_buttons_mode(state == C_UnitState_Script);
}

// ================= filling, clearing, help =================

void T_CommModuleWrite::fill(const QString&)
{
    qDebug() << "заполняю форму виджета Модем GSM. Его состояние " << unit_state;
    clear();
    fill_widget();
    set_doing_script_buttons_mode(unit_state == C_UnitState_Script);
}

// The address and port stay; the caches are not touched, so a fill shows the last good result again.
void T_CommModuleWrite::clear()
{
    Ui::T_CommModuleWrite& f = *form;
    f.cnct_timeout_spin_box->setValue(comm_module_write_cnct_timeout_s);
    f.read_timeout_spin_box->setValue(comm_module_write_read_timeout_s);
    clear_table(f.info_table);
    for (QLineEdit* edit : {f.current_fw_edit, f.file_edit, f.image_info_edit, f.image_sign_edit,
                            f.priority_network_type_edit, f.current_pref_net_strong_edit})
        edit->clear();
    f.restart_time_spin_box->setValue(f.restart_time_spin_box->minimum());
    restart_time_touched = false;
}

void T_CommModuleWrite::clear_table(QTableWidget* table)
{
    if (table)
        table->setRowCount(0);
}

void T_CommModuleWrite::help()
{
    if (!help_handler) {
        qDebug() << "Отсутствует менеджер help";
        return;
    }
    const int tab = form->modem_write_tab_widget->currentIndex();
    if (tab >= 0 && tab < comm_module_write_topics.size())
        help_handler->open(comm_module_write_topics.at(tab));
}

void T_CommModuleWrite::info_table_item_clicked(QTableWidgetItem* item)
{
    if (!item)
        return;
    if (const QTableWidgetItem* value = form->info_table->item(item->row(), 1))
        form->copy_edit->setText(value->text());
}

} // namespace Korvel::GUI
