/*
 * Keeps, per unit name, what reads of a communication module brought for its auto-answer tab, and
 * shows the current unit's part of it. A finished script comes in through script_has_result. Each
 * read command in it goes into three caches: addressees here, windows in the base, and the
 * settings object here. The form is refilled only when that unit is the one shown. List edits go
 * through the shared autocnct helpers and change only the caches. rm_unit drops the unit's entries
 * from all three caches.
 */
#include "pages/modules/t_autoanswerwidget.h"

#include "ui_t_autoanswerwidget.h"

#include <QComboBox>
#include <QDebug>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>

namespace Korvel::GUI {

using Korvel::Elmeter::T_MeterScript;
using Korvel::Elmeter::T_ScriptCmd_CM_GetSettings;

namespace {

const std::wstring cm_autoanswer_log_pref = L"АвтоОтвет КМ";
const QStringList h_autoanswer_addrs_headers{QStringLiteral("id"), QStringLiteral("Номер"),
                                             QStringLiteral("Цель звонка")};
const QStringList h_autoanswer_comm_window_headers{QStringLiteral("id"), QStringLiteral("Начало"),
                                                   QStringLiteral("Окончание")};
const QString autoanswer_no_unit_data_txt = QStringLiteral("Требуется сначала обновить данные");
const QString autoanswer_max_addrs_txt = QStringLiteral("Достигнуто максимальное количество адресатов");
const QString rm_autoanswer_addr_param_txt = QStringLiteral("Удалить адресата?");
const QString autoanswer_no_write_tip = QStringLiteral(
    "Запись недоступна: команды модуля не содержат настроек автоответа, а настройки автоподключения "
    "записываются на вкладке \"Автоподключение\"");
const QString autoanswer_no_numbers_tip =
    QStringLiteral("Не прочитано: команды модуля не содержат доверенных адресатов");
const QString autoanswer_not_read_txt = QStringLiteral("не прочитано");
const QString autoanswer_addr_gone_txt =
    QStringLiteral("Адресата больше нет в списке: список обновился. Ничего не изменено.");

// What identifies an addressee to the shared edit and remove helpers: its number and call type,
// whatever its key in the list.
bool same_addr_calls(const T_AddrCalls& a, const T_AddrCalls& b)
{
    return a.number == b.number && a.call_type == b.call_type;
}

// Adding is refused once the list already holds this many entries.
constexpr int autoanswer_max_addrs = 10;
// Both the top of each counter's spin box and the cap on a value read: a larger value shows as
// this one.
constexpr int autoanswer_count_top = 999999999;

} // namespace

T_AutoAnswerWidget::T_AutoAnswerWidget(QWidget* parent, Korvel::System::TLog* parent_log, E_DeviceType type)
    : T_AutoCnctBase(parent, parent_log, cm_autoanswer_log_pref, false)
    , ui(std::make_unique<Ui::T_AutoAnswerWidget>())
    , device_type(type)
{
    ui->setupUi(this);
    take_form({ui->addrs_table, h_autoanswer_addrs_headers, ui->add_addrs_button, ui->edit_addrs_button,
               ui->rm_addrs_button, ui->comm_window_table, h_autoanswer_comm_window_headers, ui->add_comm_window_button,
               ui->edit_comm_window_button, ui->rm_comm_window_button, ui->write_button, ui->cancel_button,
               ui->update_button});
    // The status box stays a single disabled "not read" item, because no command of this tab fills
    // it.
    ui->status_combo_box->addItem(autoanswer_not_read_txt);
    ui->status_combo_box->setEnabled(false);
    // The base was given false for writes, so the write button stays disabled in every run state;
    // the tip tells the user why.
    ui->write_button->setToolTip(autoanswer_no_write_tip);
    connect(ui->write_button, &QPushButton::clicked, this, &T_AutoAnswerWidget::write_button_clicked);
    connect(ui->add_addrs_button, &QPushButton::clicked, this, &T_AutoAnswerWidget::add_addrs_button_clicked);
    connect(ui->edit_addrs_button, &QPushButton::clicked, this, &T_AutoAnswerWidget::edit_addrs_button_clicked);
    connect(ui->rm_addrs_button, &QPushButton::clicked, this, &T_AutoAnswerWidget::rm_addrs_button_clicked);
}

T_AutoAnswerWidget::~T_AutoAnswerWidget() = default;

void T_AutoAnswerWidget::fill(const QString& unit, E_UnitState state)
{
    qDebug() << "АвтоОтвет КМ: показываю" << unit;
    cur_unit = unit;
    fill_widget();
    // Sets the cancel, write and update buttons for whether a script is running on this unit now.
    unit_has_state(unit, state);
}

void T_AutoAnswerWidget::rm_unit(const QString& unit)
{
    // The unit's windows live in the base's map but are removed here as well, so no cache keeps a
    // forgotten unit.
    addrs.remove(unit);
    comm_windows.remove(unit);
    auto_answers.remove(unit);
}

void T_AutoAnswerWidget::cancel_has_result(const QString&, bool)
{
    qDebug() << "Скрипт был отменен у автоответа КМ";
}

void T_AutoAnswerWidget::fill_widget()
{
    fill_comm_window_table();
    fill_addrs_table();
    fill_settings();
}

void T_AutoAnswerWidget::fill_addrs_table()
{
    const auto found = addrs.constFind(cur_unit);
    autocnct::show_list<T_AddrCalls>(ui->addrs_table, addrs_buttons(), found == addrs.cend() ? nullptr : &*found,
                                     [](const T_AddrCalls& a) {
                                         return QStringList{a.number,
                                                            T_EditAddrCallTypeDialog::get_call_type(a.call_type)};
                                     });
    // Set after show_list has set the table's tip, so a unit that was read always carries this tip
    // instead, and a unit never read keeps whatever show_list gave it.
    if (found != addrs.cend())
        ui->addrs_table->setToolTip(autoanswer_no_numbers_tip);
}

void T_AutoAnswerWidget::fill_settings()
{
    // value() gives a default object for a unit never read. Its values are not good, so each
    // control shows "not read" and is disabled.
    const T_AutoAnswerObject settings = auto_answers.value(cur_unit);
    autocnct::show_mode(ui->mode_combo_box, settings.mode, settings.possible_modes);
    // Example: attempts read as 2000000000 show as 999999999, and the range is 0..999999999 either
    // way.
    autocnct::show_count(ui->max_retries_spin_box, settings.attempts, 0, autoanswer_count_top, autoanswer_count_top);
    autocnct::show_count(ui->in_rings_spin_box, settings.rings_in_window, 0, autoanswer_count_top,
                         autoanswer_count_top);
    autocnct::show_count(ui->out_rings_spin_box, settings.rings_out_of_window, 0, autoanswer_count_top,
                         autoanswer_count_top);
}

void T_AutoAnswerWidget::write_button_clicked()
{
    write();
}

void T_AutoAnswerWidget::write() {}

// Only reads are taken: a write command of the auto-connect tab is none of this tab's business.
void T_AutoAnswerWidget::script_has_result(const QString& unit, T_MeterScript& script, QWidget*, QVariant)
{
    if (!script.Result) {
        qDebug() << "Результаты скрипта не вывожу - т.к. он завершился полным обломом";
        return;
    }
    // A result with an empty unit name changes no cache, but the form is still refilled if the
    // shown unit is empty too.
    if (!unit.isEmpty())
        autocnct::for_each_read(script, [&](const T_ScriptCmd_CM_GetSettings& cmd) {
            script_to_addrs_container(unit, &cmd);
            script_to_comm_windows_container(unit, &cmd);
            script_to_auto_answers_container(unit, &cmd);
        });
    // A result for another unit only updates that unit's caches; the form follows the unit shown.
    if (unit == cur_unit)
        fill_widget();
}

// The module's flags for its list, and no entries: its list holds addressees, not trusted numbers.
void T_AutoAnswerWidget::script_to_addrs_container(const QString& unit, const T_ScriptCmd_CM_GetSettings* cmd)
{
    T_UnitList<T_AddrCalls> list = autocnct::list_of<T_AddrCalls>(cmd->AC_AddrList);
    // With not_read cleared, the list counts as read, whatever the module's access flags say about
    // it.
    list.not_read.clear();
    addrs[unit] = list;
}

void T_AutoAnswerWidget::script_to_auto_answers_container(const QString& unit, const T_ScriptCmd_CM_GetSettings* cmd)
{
    // Taken by reference, so fields not assigned here keep their earlier values.
    // rings_out_of_window is never set, so it keeps its default and stays "not read".
    T_AutoAnswerObject& settings = auto_answers[unit];
    settings.mode = cmd->AC_Mode;
    settings.possible_modes = cmd->PossibleACModes;
    settings.attempts = cmd->AC_Attempts;
    settings.rings_in_window = cmd->AC_RepetitionDelay;
}

// ================= the lists =================

void T_AutoAnswerWidget::add_addrs_button_clicked()
{
    const auto list = addrs.constFind(cur_unit);
    if (list == addrs.cend()) {
        autocnct::msg(autoanswer_no_unit_data_txt);
        return;
    }
    if (list->entries.size() >= autoanswer_max_addrs) {
        autocnct::msg(autoanswer_max_addrs_txt);
        return;
    }
    T_EditAddrCallTypeDialog dialog(this, false, T_AddrCalls());
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Looked up again after the modal dialog, because its event loop may deliver a read result or
    // an rm_unit meanwhile, replacing or removing the list. If no key is free, the entry is
    // dropped without a message.
    auto again = addrs.find(cur_unit);
    if (again == addrs.end() || !autocnct::key_room(again->entries))
        return;
    again->entries.insert(autocnct::next_key(again->entries), dialog.get_addr_port());
    fill_addrs_table();
}

void T_AutoAnswerWidget::edit_addrs_button_clicked()
{
    const std::optional<T_ListKey> key = autocnct::selected_key(ui->addrs_table);
    // The unit is fixed before the dialog, so a change of the shown unit during it cannot send the
    // edit to another unit's list.
    const QString unit = cur_unit;
    if (!key || !addrs.value(unit).entries.contains(*key))
        return;
    const T_AddrCalls entry = addrs.value(unit).entries.value(*key);
    T_EditAddrCallTypeDialog dialog(this, true, entry);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // entry_again finds where the shown entry sits now, matching it with same_addr_calls. Getting
    // nothing back drops the edit.
    const std::optional<T_ListKey> now =
        autocnct::entry_again<T_AddrCalls>(addrs, unit, *key, entry, same_addr_calls, autoanswer_addr_gone_txt);
    if (!now)
        return;
    addrs[unit].entries.insert(*now, dialog.get_addr_port());
    fill_addrs_table();
}

void T_AutoAnswerWidget::rm_addrs_button_clicked()
{
    // rm_entry is given the question, the matcher and the gone text; the table is redrawn only
    // when it reports a removal.
    if (autocnct::rm_entry<T_AddrCalls>(addrs, cur_unit, autocnct::selected_key(ui->addrs_table),
                                        rm_autoanswer_addr_param_txt, same_addr_calls, autoanswer_addr_gone_txt))
        fill_addrs_table();
}

} // namespace Korvel::GUI
