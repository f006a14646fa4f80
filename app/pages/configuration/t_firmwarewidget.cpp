/*
 * Runs the firmware upgrade of a meter from one page: it reads the meter's upgrade state, sends an
 * image file with a chosen transfer and activation mode, and shows the result per unit. Per-unit
 * state lives in units_settings and is what fill_widget draws for cur_unit. Requests go out
 * through has_script_request, and results return through script_has_result, which folds each
 * command into the unit's settings. Facts about a chosen image file (size, time and signature) are
 * measured on a worker thread and cached in file_facts. set_file_info shows them once measuring
 * ends.
 */
#include "pages/configuration/t_firmwarewidget.h"

#include "common/gui_constants.h"
#include "common/t_commonfcns.h"
#include "pages/push/t_pushintervaldialog.h"
#include "ui_t_firmwarewidget.h"

#include "zr_elmeter_limits.h"

#include <QDebug>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QIcon>
#include <QStringList>
#include <QThread>

#include <cstdint>
#include <utility>

namespace Korvel::GUI {

using Korvel::Elmeter::T_MeterScript;
using Korvel::Elmeter::T_ScriptCmd_GetFWUpgrade;
using Korvel::Elmeter::T_ScriptCmd_SetFWUpgrade;
using Korvel::System::TDateTime;

namespace {

const std::wstring fw_log_pref = L"Обновление прошивки";

// The positions of the two lists are later cast straight to T_ScriptCmd_SetFWUpgrade's transfer
// and action enums, so position i must stand for enum value i.
const QStringList updating_modes = {QStringLiteral("Не передавать"), QStringLiteral("Загрузить прошивку заново"),
                                    QStringLiteral("Продолжить загрузку прошивки")};
const QStringList activation_modes = {QStringLiteral("Ничего не делать"), QStringLiteral("Только проверить"),
                                      QStringLiteral("Проверить и активировать\nпосле загрузки")};
// The activation-time row belongs to the scheduled activation, which the list does not offer.
constexpr int scheduled_activation_index = T_ScriptCmd_SetFWUpgrade::C_VerifyAndSchedule;
// The upper bound for both timeout spin boxes, in seconds. meter_write multiplies by 1000 only
// after widening to uint64_t, so 999999999 s becomes 999999999000 ms without overflowing an int.
constexpr int seconds_max = 999999999;
constexpr int verify_timeout_s = 30;
constexpr int activation_timeout_s = 120;

const QString file_caption = QStringLiteral("Выберите файл прошивки");
const QString no_data = QStringLiteral("Нет данных");
const QString read_first = QStringLiteral("Требуется сначала обновить данные");
const QString no_file = QStringLiteral("Файл прошивки не выбран");
const QString upgrade_locked_txt = QStringLiteral("Перепрошивка устройства запрещена производителем");
const QString transfer_failed = QStringLiteral("Не удалось передать файл прошивки");
const QString transfer_partial = QStringLiteral("Файл прошивки передан не полностью");
const QString activation_failed = QStringLiteral("Не удалось активировать прошивку");
const QString verification_failed = QStringLiteral("Проверка прошивки не пройдена");
const QString updated = QStringLiteral("Прошивка успешно обновлена");
const QString previous_version = QStringLiteral("Предыдущая версия: ");
const QString current_version = QStringLiteral("Текущая версия: ");
const QString file_size_txt = QStringLiteral("Размер файла: ");
const QString file_blocks_txt = QStringLiteral(", размер файла в блоках: ");
const QString not_regular_file = QStringLiteral("Файл прошивки не найден или не является обычным файлом: ");
const QString empty_file = QStringLiteral("Файл прошивки пуст: ");
const QString too_large_file = QStringLiteral("Файл прошивки больше %1 байт: ");

// Marks the nine values of the read command to be read, or not read, by the meter. take_over later
// copies only the values whose ReadMode is 1. A null command is ignored.
void set_fields_read_mode(T_ScriptCmd_GetFWUpgrade* cmd, bool on)
{
    if (!cmd)
        return;
    for (Korvel::Elmeter::T_MeterValueBase* value :
         std::initializer_list<Korvel::Elmeter::T_MeterValueBase*>{
             &cmd->ImageBlockSize, &cmd->BlockStatus, &cmd->FirstNoTransferedBlock, &cmd->TrasferEnabled,
             &cmd->FWUpgradeDisabled, &cmd->TransferStatus, &cmd->ImageInfo, &cmd->CurWareVer, &cmd->ExecutionTime})
        value->ReadMode = on ? 1 : 0;
}

QString value_text(const Korvel::Elmeter::T_MeterValueBase& value)
{
    return QString::fromStdWString(value.GetFrStr_Value(false));
}

// A value the meter did not report as good shows the no-data text rather than whatever it holds.
QString good_text(const Korvel::Elmeter::T_MeterValueBase& value)
{
    return value.IsGood() ? value_text(value) : no_data;
}

QString good_number(const Korvel::Elmeter::T_MeterValue_UInt& value)
{
    return value.IsGood() ? QString::number(value.Value) : no_data;
}

// The meter's own image signature as the maker's tools print it: the decimal CRC-16/X-25 of its bytes.
QString image_sign_text(const Korvel::Elmeter::T_MeterValue_ImageTrInfo& info)
{
    if (info.Items.empty())
        return QString();
    const Korvel::System::TSmartBuffer& sign = info.Items.front().Sign;
    const auto count = static_cast<unsigned>(sign.size());
    return QString::number(count == 0 ? 0u : sign.CalcCRC16(1, 0, count));
}

// Only the first stored time counts. It counts only when both its date and its time pass the
// library's checks.
bool has_time(const std::vector<TDateTime>& times)
{
    if (times.empty())
        return false;
    const TDateTime& t = times.front();
    return TDateTime::CheckDate(t.Year, t.Month, t.Day, false)
           && TDateTime::CheckTime(t.Hours, t.Minutes, t.Seconds, t.mSeconds, false);
}

// Tells whether the script holds any firmware write command. That decides whether a cancelled
// script is followed by a fresh read.
bool has_write(const T_MeterScript& script)
{
    for (unsigned i = 0; i < script.GetCount(); ++i)
        if (dynamic_cast<const T_ScriptCmd_SetFWUpgrade*>(script.GetItemOnIndex(i)))
            return true;
    return false;
}

// Wraps the page as the waiter, marked with own_record_index, so the result is routed back to this
// page.
QVariant own_waiter(QWidget* page)
{
    return QVariant::fromValue(T_WaiterWidget{page, QVariant(), T_WaiterWidget::own_record_index});
}

} // namespace

T_FirmwareWidget::T_FW_Settings::T_FW_Settings()
{
    // Block size and first untransferred block start as good zeros, so good_number shows 0 for
    // them rather than the no-data text.
    for (Korvel::Elmeter::T_MeterValue_UInt* value : {&block_size, &first_block_not_transferred})
        value->SetGood(0);
    transfer_status.PrintValue = true;
}

T_FirmwareWidget::T_FirmwareWidget(QWidget* parent, Korvel::System::TLog* parent_log, E_DeviceType type)
    : QWidget(parent)
    , form(std::make_unique<Ui::T_FirmwareWidget>())
    , log(std::make_shared<Korvel::System::TLog>(parent_log, fw_log_pref))
    , device_type(type)
{
    // Both list signals are connected before the lists get their items. The updating list reacts
    // to activated, which only the user fires; the activation list reacts to any index change,
    // including the ones fill_widget makes.
    form->setupUi(this);
    connect(form->file_button, &QPushButton::clicked, this, &T_FirmwareWidget::file_button_clicked);
    connect(form->activation_time_button, &QPushButton::clicked, this,
            &T_FirmwareWidget::activation_time_button_clicked);
    connect(form->activation_mode_combo_box, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &T_FirmwareWidget::activation_mode_changed);
    connect(form->updating_mode_combo_box, QOverload<int>::of(&QComboBox::activated), this,
            &T_FirmwareWidget::updating_mode_changed);
    form->updating_mode_combo_box->addItems(updating_modes);
    form->file_button->setIcon(QIcon(QStringLiteral(":/styles_resources/styles/file.png")));
    form->activation_mode_combo_box->addItems(activation_modes);
    T_CommonFcns::fit_two_lines(form->activation_mode_combo_box);
    // The lists' longest texts must not widen the page past its frame: a closed list shows what fits.
    for (QComboBox* combo : {form->updating_mode_combo_box, form->activation_mode_combo_box}) {
        combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        combo->setMinimumContentsLength(12);
    }
    // After addItems the index is already 0, so setting 0 alone would emit nothing. Going through
    // 1 forces activation_mode_changed to run for index 0, which gives the activation-time row the
    // visibility that index calls for.
    form->activation_mode_combo_box->setCurrentIndex(1);
    form->activation_mode_combo_box->setCurrentIndex(0);
    for (QSpinBox* spin : {form->timeout_verify_spin_box, form->timeout_activation_spin_box})
        spin->setRange(0, seconds_max);
    form->timeout_verify_spin_box->setValue(verify_timeout_s);
    form->timeout_activation_spin_box->setValue(activation_timeout_s);
    set_upgrade_disabled_mode(false);
    connect(form->update_button, &QPushButton::clicked, this, &T_FirmwareWidget::update_button_clicked);
    connect(form->cancel_button, &QPushButton::clicked, this, &T_FirmwareWidget::cancel_button_clicked);
    connect(form->write_button, &QPushButton::clicked, this, &T_FirmwareWidget::write_button_clicked);
}

T_FirmwareWidget::~T_FirmwareWidget()
{
    // Each measuring thread is a child of this page and would be destroyed with it. Waiting first
    // keeps a running QThread from being destroyed.
    for (QThread* thread : std::as_const(measurers))
        thread->wait();
}

// ================= units =================

void T_FirmwareWidget::add_unit(const QString& unit)
{
    // Existing settings are kept, so adding a unit twice does not reset what was read or chosen
    // for it.
    if (!units_settings.contains(unit))
        units_settings.insert(unit, T_FW_Settings());
}

void T_FirmwareWidget::rm_unit(const QString& unit)
{
    units_settings.remove(unit);
}

void T_FirmwareWidget::fill(const QString& unit, E_UnitState)
{
    // Switching units registers the new one, so the display and the list handlers always find an
    // entry for cur_unit.
    if (unit != cur_unit) {
        cur_unit = unit;
        add_unit(unit);
    }
    fill_widget();
}

// Returns a copy of the unit's settings, or nothing for an unknown unit.
std::optional<T_FirmwareWidget::T_FW_Settings> T_FirmwareWidget::settings_of(const QString& unit) const
{
    const auto it = units_settings.constFind(unit);
    if (it == units_settings.constEnd())
        return std::nullopt;
    return *it;
}

void T_FirmwareWidget::set_doing_script_buttons_mode(bool doing)
{
    doing_script = doing;
    form->update_button->setEnabled(!doing);
    form->cancel_button->setEnabled(doing);
    enable_write_button();
}

void T_FirmwareWidget::enable_write_button()
{
    // Writing is blocked while a script runs, and also for a unit whose read shows upgrades
    // disabled.
    form->write_button->setEnabled(!doing_script && !upgrade_locked(cur_unit));
}

bool T_FirmwareWidget::upgrade_locked(const QString& unit) const
{
    const auto it = units_settings.constFind(unit);
    // A unit counts as locked only after a read (data_not_read is 0) in which the disabled flag
    // came back good and set. An unknown or unread unit is never locked.
    return it != units_settings.constEnd() && it->data_not_read == 0 && it->upgrade_disabled.IsGood()
           && it->upgrade_disabled.Value;
}

void T_FirmwareWidget::cancel_has_result(const QString& unit, bool)
{
    qDebug() << "Скрипт обновления прошивки отменён у " << unit;
}

// ================= buttons =================

void T_FirmwareWidget::update_button_clicked()
{
    update(cur_unit);
}

void T_FirmwareWidget::write_button_clicked()
{
    write();
}

void T_FirmwareWidget::cancel_button_clicked()
{
    // Asks for the running script of the shown unit to be cancelled. The outcome arrives later
    // through cancel_has_result.
    emit cancel_has_state(cur_unit, true, this);
}

void T_FirmwareWidget::update(const QString& unit)
{
    // Only meters get a script; for other device types both update and write do nothing.
    if (device_type == C_DevType_Meter)
        meter_update(unit);
}

void T_FirmwareWidget::write()
{
    if (device_type == C_DevType_Meter)
        meter_write();
}

void T_FirmwareWidget::updating_mode_changed(int index)
{
    // Stores the user's choice for the shown unit, so fill_widget restores it when the unit is
    // shown again.
    const auto it = units_settings.find(cur_unit);
    if (it != units_settings.end())
        it->updating_mode = static_cast<uint8_t>(index);
}

void T_FirmwareWidget::activation_mode_changed(int index)
{
    // Only the scheduled action shows the activation-time row. The entry is updated also when
    // fill_widget sets the index, which writes back the same value.
    set_visible_activation_time_widgets(index == scheduled_activation_index);
    const auto it = units_settings.find(cur_unit);
    if (it != units_settings.end())
        it->activation_mode = static_cast<uint8_t>(index);
}

// ================= requests =================

void T_FirmwareWidget::request(const QString& unit, std::unique_ptr<T_MeterScript> script)
{
    emit has_script_request(unit, script.get(), this, own_waiter(this));
}

void T_FirmwareWidget::meter_update(const QString& unit)
{
    auto script = std::make_unique<T_MeterScript>();
    // The tag picks the command kind. A result that is not the read command type ends the update
    // with only a debug message.
    auto* cmd = dynamic_cast<T_ScriptCmd_GetFWUpgrade*>(script->AddNewItem(Korvel::Elmeter::C_SCTag_FWUprgadeGet));
    if (!cmd) {
        qDebug() << "Ошибка создания команды чтения состояния прошивки";
        return;
    }
    set_fields_read_mode(cmd, true);
    request(unit, std::move(script));
}

void T_FirmwareWidget::meter_write()
{
    const auto it = units_settings.constFind(cur_unit);
    // Writing needs a completed read first. That is how upgrade_locked and the block size become
    // known.
    if (it == units_settings.constEnd() || it->data_not_read != 0) {
        T_CommonFcns::exec_msg(msg_title, read_first);
        return;
    }
    if (upgrade_locked(cur_unit)) {
        T_CommonFcns::exec_msg(msg_title, upgrade_locked_txt);
        return;
    }
    // The list positions become the enum values directly. For example, the second updating item,
    // index 1, is transfer mode 1.
    const auto transfer = static_cast<T_ScriptCmd_SetFWUpgrade::E_TransferMode>(
        form->updating_mode_combo_box->currentIndex());
    const auto action = static_cast<T_ScriptCmd_SetFWUpgrade::E_ActionMode>(
        form->activation_mode_combo_box->currentIndex());
    const QString file_name = it->file_name;
    if (transfer != T_ScriptCmd_SetFWUpgrade::C_NoTransfer) {
        if (file_name.isEmpty()) {
            T_CommonFcns::exec_msg(msg_title, no_file);
            return;
        }
        // The file may have changed since it was chosen: judged again, and its facts shown anew.
        if (const QString refusal = file_refusal(file_name); !refusal.isEmpty()) {
            T_CommonFcns::exec_msg(msg_title, refusal);
            return;
        }
        set_file_info();
    }
    auto script = std::make_unique<T_MeterScript>();
    auto* cmd = dynamic_cast<T_ScriptCmd_SetFWUpgrade*>(script->AddNewItem(Korvel::Elmeter::C_SCTag_FWUprgadeSet));
    if (!cmd) {
        qDebug() << "Ошибка создания команды обновления прошивки";
        return;
    }
    cmd->TransferMode = transfer;
    cmd->ActionMode = action;
    if (transfer != T_ScriptCmd_SetFWUpgrade::C_NoTransfer)
        cmd->FileName = file_name.toStdWString();
    // Only the first chosen activation time is sent, and only for the scheduled action. With no
    // time stored, none is sent.
    if (action == T_ScriptCmd_SetFWUpgrade::C_VerifyAndSchedule && !it->activation_times.empty())
        cmd->ExecutionTime.Times.Values.push_back(it->activation_times.front());
    cmd->TimeWaitMS_Verify = static_cast<uint64_t>(form->timeout_verify_spin_box->value()) * 1000u;
    cmd->TimeWaitMS_Activate = static_cast<uint64_t>(form->timeout_activation_spin_box->value()) * 1000u;
    request(cur_unit, std::move(script));
}

// ================= results =================

void T_FirmwareWidget::script_has_result(const QString& unit, T_MeterScript& script, QWidget*, QVariant)
{
    if (device_type != C_DevType_Meter)
        return;
    // A failed script changes no stored state. A cancelled write triggers a fresh read only when
    // the script held a write.
    if (!script.Result) {
        // A cancelled write may have stopped anywhere in the transfer or the wait: the meter's state is read.
        if (script.ResultError.IsCancel() && has_write(script))
            meter_update(unit);
        return;
    }
    std::vector<const T_ScriptCmd_SetFWUpgrade*> writes;
    std::vector<const T_ScriptCmd_GetFWUpgrade*> reads;
    for (unsigned i = 0; i < script.GetCount(); ++i) {
        const Korvel::Elmeter::T_ScriptCmdBase* item = script.GetItemOnIndex(i);
        if (const auto* write_cmd = dynamic_cast<const T_ScriptCmd_SetFWUpgrade*>(item))
            writes.push_back(write_cmd);
        else if (const auto* read_cmd = dynamic_cast<const T_ScriptCmd_GetFWUpgrade*>(item))
            reads.push_back(read_cmd);
    }
    // Writes first: a verified and activated image makes a read of the same script compare versions.
    if (!unit.isEmpty()) {
        for (const T_ScriptCmd_SetFWUpgrade* write_cmd : writes)
            take_over(unit, *write_cmd);
        for (const T_ScriptCmd_GetFWUpgrade* read_cmd : reads)
            take_over(unit, *read_cmd);
    }
    // Whatever a write did, the meter's state is read afresh.
    for (std::size_t i = 0; i < writes.size(); ++i)
        meter_update(unit);
    // Results for a unit not shown are stored only; the page is redrawn just for cur_unit.
    if (unit == cur_unit)
        fill_widget();
}

void T_FirmwareWidget::take_over(const QString& unit, const T_ScriptCmd_SetFWUpgrade& cmd)
{
    QStringList failures;
    const bool transfer = cmd.TransferMode != T_ScriptCmd_SetFWUpgrade::C_NoTransfer;
    // Transfer results matter only when a transfer was asked for. A complete failure and a partial
    // success give different messages, and verify or activate failures add their own lines.
    if (transfer && cmd.Result_Transfer.Result == Korvel::Elmeter::C_ResSum_CompleteError)
        failures << transfer_failed;
    if (transfer && cmd.Result_Transfer.Result == Korvel::Elmeter::C_ResSum_PartialSuccess)
        failures << transfer_partial;
    const bool action_failed = cmd.Result_Action.Result == Korvel::Elmeter::C_ResSum_CompleteError;
    if (cmd.ActionMode == T_ScriptCmd_SetFWUpgrade::C_VerifyOnly && action_failed)
        failures << verification_failed;
    if (cmd.ActionMode == T_ScriptCmd_SetFWUpgrade::C_VerifyAndActivate && action_failed)
        failures << activation_failed;
    // Inside the result hand-off no modal box may open.
    if (!failures.isEmpty())
        T_CommonFcns::post_msg(msg_title, failures.join('\n'));

    const auto it = units_settings.find(unit);
    if (it == units_settings.end()) {
        qDebug() << "Нет состояния прошивки для " << unit;
        return;
    }
    // The times are kept only when the command wrote them, which the WriteMode of 1 marks.
    if (cmd.ExecutionTime.WriteMode == 1)
        it->activation_times = cmd.ExecutionTime.Times.Values;
    // Only a fully successful verify-and-activate arms the version comparison, which the next read
    // of this unit performs.
    if (cmd.ActionMode == T_ScriptCmd_SetFWUpgrade::C_VerifyAndActivate
        && cmd.Result_Action.Result == Korvel::Elmeter::C_ResSum_CompleteSuccess)
        it->version_check_pending = true;
    // A completed write counts as data read, which unlocks meter_write for this unit.
    it->data_not_read = 0;
}

void T_FirmwareWidget::take_over(const QString& unit, const T_ScriptCmd_GetFWUpgrade& cmd)
{
    const auto it = units_settings.find(unit);
    if (it == units_settings.end()) {
        qDebug() << "Нет состояния прошивки для " << unit;
        return;
    }
    T_FW_Settings& kept = *it;
    // The old version text is captured before any copying, so it can be compared with what this
    // read brings.
    const QString old_version = value_text(kept.current_version);
    // Copies only values this command was told to read, so values left out of a read keep what was
    // stored before.
    const auto copy = [](const Korvel::Elmeter::T_MeterValueBase& src, Korvel::Elmeter::T_MeterValueBase& dst) {
        if (src.ReadMode == 1)
            dst.Assign(&src);
    };
    copy(cmd.FWUpgradeDisabled, kept.upgrade_disabled);
    copy(cmd.CurWareVer, kept.current_version);
    copy(cmd.ImageBlockSize, kept.block_size);
    copy(cmd.FirstNoTransferedBlock, kept.first_block_not_transferred);
    copy(cmd.BlockStatus, kept.block_status);
    copy(cmd.TransferStatus, kept.transfer_status);
    // The stored signature is text derived from the meter's image info, and it is empty when the
    // meter listed no image.
    if (cmd.ImageInfo.ReadMode == 1)
        kept.image_sign = image_sign_text(cmd.ImageInfo);
    if (cmd.ExecutionTime.ReadMode == 1)
        kept.activation_times = cmd.ExecutionTime.Times.Values;
    kept.data_not_read = 0;
    if (!kept.version_check_pending)
        return;
    kept.version_check_pending = false;
    const QString new_version = value_text(cmd.CurWareVer);
    // The success message appears only if the version text changed. For example, "1.0" before and
    // "1.1" after gives a message naming both; an unchanged version gives none, but the pending
    // flag is still cleared.
    if (new_version != old_version)
        T_CommonFcns::post_msg(msg_title, updated + '\n' + previous_version + old_version + '\n' + current_version
                                              + new_version);
}

// ================= display =================

void T_FirmwareWidget::clear()
{
    set_upgrade_disabled_mode(false);
    for (QLineEdit* edit : {form->current_fw_edit, form->file_edit, form->image_info_edit, form->image_sign_edit,
                            form->transfer_status_edit, form->block_size_edit, form->send_block_cnt_edit,
                            form->current_imege_sign_edit, form->activation_time_edit})
        edit->clear();
    form->timeout_verify_spin_box->setValue(verify_timeout_s);
    form->timeout_activation_spin_box->setValue(activation_timeout_s);
}

void T_FirmwareWidget::fill_widget()
{
    // The page is cleared first, so a unit not yet read shows empty fields, the default timeouts
    // and, from set_file_info, only its file.
    clear();
    set_file_info();
    const auto it = units_settings.constFind(cur_unit);
    if (it == units_settings.constEnd() || it->data_not_read == 1)
        return;
    // The entry is copied because setting the activation list below runs activation_mode_changed,
    // which writes into this same map entry.
    const T_FW_Settings kept = *it;
    if (kept.upgrade_disabled.IsGood())
        set_upgrade_disabled_mode(kept.upgrade_disabled.Value);
    form->current_fw_edit->setText(good_text(kept.current_version));
    form->transfer_status_edit->setText(good_text(kept.transfer_status));
    form->current_imege_sign_edit->setText(kept.image_sign.isEmpty() ? no_data : kept.image_sign);
    form->block_size_edit->setText(good_number(kept.block_size));
    form->send_block_cnt_edit->setText(good_number(kept.first_block_not_transferred));
    form->updating_mode_combo_box->setCurrentIndex(kept.updating_mode);
    form->activation_mode_combo_box->setCurrentIndex(kept.activation_mode);
    form->activation_time_edit->setText(has_time(kept.activation_times)
                                            ? T_CommonFcns::get_date_str(kept.activation_times.front())
                                            : no_data);
}

// A disabled upgrade hides the file, version and mode groups and shows only the notice. The write
// button is then re-judged.
void T_FirmwareWidget::set_upgrade_disabled_mode(bool disabled)
{
    form->upgrade_disabled_label->setVisible(disabled);
    for (QWidget* group : {form->file_group, form->current_fw_group, form->mode_group})
        group->setVisible(!disabled);
    enable_write_button();
}

void T_FirmwareWidget::set_visible_activation_time_widgets(bool visible)
{
    for (QWidget* widget : {static_cast<QWidget*>(form->activation_time_label),
                            static_cast<QWidget*>(form->activation_time_edit),
                            static_cast<QWidget*>(form->activation_time_button)})
        widget->setVisible(visible);
}

// ================= the image file =================

void T_FirmwareWidget::file_button_clicked()
{
    // The dialog opens in the process's current directory and accepts only an existing file.
    QFileDialog dialog(this, file_caption, QDir::currentPath());
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString file_name = dialog.selectedFiles().first();
    if (const QString refusal = file_refusal(file_name); !refusal.isEmpty()) {
        T_CommonFcns::exec_msg(msg_title, refusal);
        return;
    }
    // The file is kept per unit, so each unit remembers its own image.
    const auto it = units_settings.find(cur_unit);
    if (it != units_settings.end())
        it->file_name = file_name;
    set_file_info();
}

// Judged by the file's type and size alone (a status query, no open), so a FIFO or a device is never opened.
QString T_FirmwareWidget::file_refusal(const QString& file_name)
{
    // QFileInfo follows links, so a link to a regular file passes. A missing path, a directory or
    // a special file is refused first, then an empty file, then one over C_FWImage_MaxFileSize.
    const QFileInfo info(file_name);
    if (!info.exists() || !info.isFile())
        return not_regular_file + file_name;
    if (info.size() == 0)
        return empty_file + file_name;
    if (info.size() > qint64{Korvel::Elmeter::C_FWImage_MaxFileSize})
        return too_large_file.arg(Korvel::Elmeter::C_FWImage_MaxFileSize) + file_name;
    return QString();
}

void T_FirmwareWidget::set_file_info()
{
    for (QLineEdit* edit : {form->file_edit, form->image_sign_edit, form->image_info_edit})
        edit->clear();
    // The size, block count and signature fields are cleared first, so they never show facts of
    // another unit's file.
    const auto it = units_settings.constFind(cur_unit);
    if (it == units_settings.constEnd() || it->file_name.isEmpty())
        return;
    form->file_edit->setText(it->file_name);
    // Facts may not be ready: measuring is then started, and the fields fill when it ends.
    const S_FileFacts* facts = facts_of(it->file_name);
    if (!facts)
        return;
    if (facts->signed_ok)
        form->image_sign_edit->setText(facts->sign);
    QString info = file_size_txt + QString::number(facts->size);
    // The last block may be short and is sent all the same: the count rounds up.
    if (it->data_not_read == 0 && it->block_size.IsGood() && it->block_size.Value > 0) {
        const uint64_t size = static_cast<uint64_t>(facts->size);
        const uint64_t block = it->block_size.Value;
        info += file_blocks_txt + QString::number((size + block - 1) / block);
    }
    form->image_info_edit->setText(info);
}

const T_FirmwareWidget::S_FileFacts* T_FirmwareWidget::facts_of(const QString& file_name)
{
    const QFileInfo info(file_name);
    const auto it = file_facts.constFind(file_name);
    // A cached entry serves only while the file's current size and modification time still match
    // it. Any change sends the file to be measured again.
    if (it != file_facts.constEnd() && it->size == info.size() && it->modified == info.lastModified())
        return &*it;
    measure(file_name);
    return nullptr;
}

void T_FirmwareWidget::measure(const QString& file_name)
{
    // Only one thread per file name runs at once; a second request for the same file just waits
    // for the first.
    if (measurers.contains(file_name))
        return;
    // The facts are shared by the worker thread and the finish handler, so they outlive this call.
    auto facts = std::make_shared<S_FileFacts>();
    QThread* thread = QThread::create([file_name, facts] {
        const QFileInfo info(file_name);
        facts->size = info.size();
        facts->modified = info.lastModified();
        Korvel::System::TError error;
        std::wstring sign;
        facts->signed_ok = T_ScriptCmd_SetFWUpgrade::GetFileSign_ASCIICRC(error, file_name.toStdWString(), sign);
        facts->sign = QString::fromStdWString(sign);
    });
    thread->setParent(this);
    measurers.insert(file_name, thread);
    // The handler has this page as its context, so it runs in the page's thread. There it caches
    // the facts and releases the thread.
    connect(thread, &QThread::finished, this, [this, file_name, facts, thread] {
        measurers.remove(file_name);
        thread->deleteLater();
        file_facts.insert(file_name, *facts);
        const auto it = units_settings.constFind(cur_unit);
        // The page is refreshed only if the shown unit still uses the measured file.
        if (it != units_settings.constEnd() && it->file_name == file_name)
            set_file_info();
    });
    thread->start();
}

// ================= activation time =================

void T_FirmwareWidget::activation_time_button_clicked()
{
    const auto it = units_settings.find(cur_unit);
    // The dialog starts at the unit's stored time, or at a default TDateTime when there is none.
    const TDateTime start =
        it != units_settings.end() && !it->activation_times.empty() ? it->activation_times.front() : TDateTime();
    T_PushIntervalDialog dialog(this, start);
    if (dialog.exec() != QDialog::Accepted)
        return;
    TDateTime chosen = dialog.get_date_time();
    // Milliseconds are dropped, so the stored time is whole seconds.
    chosen.mSeconds = 0;
    form->activation_time_edit->setText(T_CommonFcns::get_date_str(chosen));
    // The dialog may have let the page go on meanwhile: the unit is looked up again.
    const auto now = units_settings.find(cur_unit);
    if (now != units_settings.end())
        now->activation_times = {chosen};
}

} // namespace Korvel::GUI
