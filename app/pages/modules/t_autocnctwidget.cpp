/*
 * Holds the auto-connect tab of a communication module, the base it shares with the auto-answer
 * tab, and the autocnct helpers both tabs use. The base sets up the two list tables, keeps each
 * unit's windows, and sends a settings read through has_script_request. The tab keeps three caches
 * of what the form shows: addressees, windows and settings, including values sent but refused.
 * module_values holds what the module is known to hold. A write builds one set command and marks
 * each part as changed or not by comparing the form with module_values. A finished script updates
 * both sides: reads first, then writes.
 */
#include "pages/modules/t_autocnctwidget.h"

#include "common/t_commonfcns.h"
#include "common/t_iconkeeper.h"
#include "pages/push/t_pushcommwindowdialog.h"
#include "ui_t_autocnctwidget.h"

#include <QComboBox>
#include <QDebug>
#include <QHeaderView>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>

#include <algorithm>
#include <tuple>

namespace Korvel::GUI {

using Korvel::Elmeter::E_AutoConnectMode;
using Korvel::Elmeter::T_MeterScript;
using Korvel::Elmeter::T_MeterValue_AddressList;
using Korvel::Elmeter::T_MeterValue_CallingWin;
using Korvel::Elmeter::T_MeterValue_SIntWithDict;
using Korvel::Elmeter::T_MeterValue_String;
using Korvel::Elmeter::T_MeterValue_UInt;
using Korvel::Elmeter::T_MeterValueBase;
using Korvel::Elmeter::T_ScriptCmd_CM_GetSettings;
using Korvel::Elmeter::T_ScriptCmd_CM_SetSettings;
using Korvel::Elmeter::T_ScriptCmdResult;
using Korvel::System::TDateTime;

namespace {

const std::wstring cm_auto_cnct_log_pref = L"Автоподключение КМ";
const QStringList h_auto_cnct_addrs_headers{QStringLiteral("id"), QStringLiteral("Адресат")};
const QStringList h_auto_cnct_comm_window_headers{QStringLiteral("id"), QStringLiteral("Начало"),
                                                  QStringLiteral("Окончание")};
const QString auto_cnct_msg_title = QStringLiteral("Сообщение");
const QString auto_cnct_no_unit_data_txt = QStringLiteral("Требуется сначала обновить данные");
const QString auto_cnct_max_addrs_txt = QStringLiteral("Достигнуто максимальное количество адресатов");
const QString exist_auto_cnct_interval_txt = QStringLiteral("Интервал уже существует. Изменения не сохранены");
const QString rm_auto_cnct_title = QStringLiteral("Удаление");
const QString rm_auto_cnct_addr_txt = QStringLiteral("Удалить адресата?");
const QString rm_auto_cnct_interval_txt = QStringLiteral("Удалить интервал?");
const QString auto_cnct_no_write_msg_txt = QStringLiteral("Не удалось записать: ");
const QString autoconnect_addrs_txt = QStringLiteral("Список адресатов");
const QString autoconnect_comm_win_txt = QStringLiteral("Окна выхода на связь");
const QString autoconnect_mode_txt = QStringLiteral("Режим автоподключения");
const QString autoconnect_retries_txt = QStringLiteral("Количество попыток связи с сервером");
const QString autoconnect_timeout_txt = QStringLiteral("Время ожидания ответа от сервера");
const QString auto_cnct_not_read_txt = QStringLiteral("не прочитано");
const QString auto_cnct_addr_gone_txt =
    QStringLiteral("Адресата больше нет в списке: список обновился. Ничего не изменено.");
const QString auto_cnct_interval_gone_txt =
    QStringLiteral("Интервала больше нет в списке: список обновился. Ничего не изменено.");

// Adding stops at this count. A list read back longer than this is shown and written whole.
constexpr int auto_cnct_max_addrs = 3;
// What the write command carries: the attempts in one byte, the delay in two.
constexpr int auto_cnct_attempts_top = 255;
// These caps are also applied when comparing for a write. A module value above the cap shows as
// the cap and counts as unchanged while it stays there.
constexpr int auto_cnct_delay_top = 65535;

QString addressee_text(const T_Addressee& entry)
{
    // An element kept whole shows its own text, so the table and the write never reformat it.
    if (entry.kept)
        return QString::fromStdWString(entry.kept->Value);
    return entry.addr_port.address + QStringLiteral(":") + QString::number(entry.addr_port.port);
}

// Split at the first colon; an element that does not read back as the same text is kept whole.
T_Addressee addressee_of(const T_MeterValue_String& element)
{
    const QString text = QString::fromStdWString(element.Value);
    const int colon = text.indexOf(QLatin1Char(':'));
    bool number = false;
    T_Addressee entry;
    if (colon >= 0)
        entry.addr_port = {text.left(colon), text.mid(colon + 1).toULongLong(&number)};
    if (element.IsHex || !number || addressee_text(entry) != text)
        entry.kept = element;
    return entry;
}

T_MeterValue_String element_of(const T_Addressee& entry)
{
    // Starting from the kept element carries over its other fields, such as the hex flag. A parsed
    // entry starts from a default element.
    T_MeterValue_String element;
    if (entry.kept)
        element = *entry.kept;
    element.SetGood(addressee_text(entry).toStdWString());
    return element;
}

bool same_addrs(const T_MeterValue_AddressList& a, const T_MeterValue_AddressList& b)
{
    // Lists of different lengths differ. Elements match by text and hex flag only.
    return std::equal(a.Value.begin(), a.Value.end(), b.Value.begin(), b.Value.end(),
                      [](const T_MeterValue_String& x, const T_MeterValue_String& y) {
                          return x.Value == y.Value && x.IsHex == y.IsHex;
                      });
}

auto window_fields(const TDateTime& t)
{
    // Every field, wildcard markers included, so two windows match only when they are stored
    // alike.
    return std::tie(t.Year, t.Month, t.Day, t.DayOfWeek, t.Hours, t.Minutes, t.Seconds, t.mSeconds, t.Deviation,
                    t.Status);
}

// The same window, wildcards included: what identifies an entry of the list, whatever its key.
bool same_window(const T_CommWindow& a, const T_CommWindow& b)
{
    return window_fields(a.first) == window_fields(b.first) && window_fields(a.second) == window_fields(b.second);
}

bool same_addressee(const T_Addressee& a, const T_Addressee& b)
{
    // Text alone would match a hex element with a plain one of the same text; the hex flag keeps
    // them apart.
    const auto hex = [](const T_Addressee& entry) { return entry.kept && entry.kept->IsHex; };
    return addressee_text(a) == addressee_text(b) && hex(a) == hex(b);
}

// The mode and the windows are taken as the module's to read and write: the command's defaults would leave
// the windows out and the mode unwritten.
void take_mode_and_windows(T_ScriptCmd_CM_GetSettings& cmd)
{
    cmd.AC_Mode.SetAccessMode_RW();
    cmd.AC_CommWin.SetAccessMode_RW();
}

T_UnitList<T_CommWindow> windows_of(const T_MeterValue_CallingWin& value)
{
    T_UnitList<T_CommWindow> list = autocnct::list_of<T_CommWindow>(value);
    // An unread value gives the list with no entries, keeping the reason in not_read.
    if (!list.not_read.isEmpty())
        return list;
    // Keys run 0, 1, 2… in the module's order, so they are valid only until the next read of that
    // unit.
    T_ListKey key = 0;
    for (const T_MeterValue_CallingWin::S_Item& window : value.Value)
        list.entries.insert(key++, {window.Start, window.End});
    return list;
}

// Every field alike, wildcards included.
bool same_calling_windows(const T_MeterValue_CallingWin& a, const T_MeterValue_CallingWin& b)
{
    return std::equal(a.Value.begin(), a.Value.end(), b.Value.begin(), b.Value.end(), [](const auto& x, const auto& y) {
        return window_fields(x.Start) == window_fields(y.Start) && window_fields(x.End) == window_fields(y.End);
    });
}

// Each write command of a finished script.
void for_each_write(T_MeterScript& script, const std::function<void(const T_ScriptCmd_CM_SetSettings&)>& take)
{
    // Walks the items by index until GetItemOnIndex returns null.
    for (unsigned i = 0; const auto* item = script.GetItemOnIndex(i); ++i)
        if (const auto* cmd = dynamic_cast<const T_ScriptCmd_CM_SetSettings*>(item))
            take(*cmd);
}

// Complete success of a part that was asked for.
bool taken_by_module(const T_MeterValueBase& value, const T_ScriptCmdResult& result)
{
    // A part not asked for (WriteMode 0) never counts as taken, whatever its result says.
    return value.WriteMode != 0 && T_CommonFcns::succeeded(result);
}

} // namespace

// ================= shared with the auto-answer tab =================

namespace autocnct {

void for_each_read(T_MeterScript& script, const std::function<void(const T_ScriptCmd_CM_GetSettings&)>& take)
{
    // A write command is also a read command by type (set_script_to_container passes one as a
    // read), so it is excluded here; otherwise the values it sent would be taken as read.
    for (unsigned i = 0; const auto* item = script.GetItemOnIndex(i); ++i)
        if (const auto* cmd = dynamic_cast<const T_ScriptCmd_CM_GetSettings*>(item);
            cmd && !dynamic_cast<const T_ScriptCmd_CM_SetSettings*>(item))
            take(*cmd);
}

QString not_read_of(const T_MeterValueBase& value)
{
    // Example: an unread value with a reason gives "Не прочитано: " followed by the value's own
    // text; an empty one gives the bare phrase.
    if (value.IsEmpty())
        return QStringLiteral("Не прочитано");
    return QStringLiteral("Не прочитано: ") + QString::fromStdWString(value.GetFrStr_Value(false));
}

std::optional<T_ListKey> selected_key(const QTableWidget* table)
{
    const QTableWidgetItem* current = table->currentItem();
    // The key is taken from hidden column 0 of the current row; a row without that cell, or with
    // text that is not a number, gives nothing.
    if (!current || !table->item(current->row(), 0))
        return std::nullopt;
    bool number = false;
    const T_ListKey key = table->item(current->row(), 0)->text().toUInt(&number);
    return number ? std::optional<T_ListKey>(key) : std::nullopt;
}

void show_rows(QTableWidget* table, const std::vector<QPushButton*>& buttons, const QList<QStringList>& rows,
               const T_AttrModes* modes, const QString& not_read)
{
    T_CommonFcns::clear_table(table);
    for (const QStringList& cells : rows) {
        const int row = table->rowCount();
        table->insertRow(row);
        for (int c = 0; c < cells.size(); ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            if (c > 0)
                item->setTextAlignment(Qt::AlignCenter);
            table->setItem(row, c, item);
        }
    }
    // With no modes, the buttons stay visible and the table enabled. With modes, the buttons show
    // only when nothing is unread and the list is writable, and the table is enabled only when
    // nothing is unread and the list is present.
    const bool known = modes && not_read.isEmpty();
    for (QPushButton* b : buttons)
        b->setVisible(!modes || (known && modes->writable));
    table->setEnabled(!modes || (known && modes->present));
    // An empty text clears an earlier tip.
    table->setToolTip(not_read);
}

void msg(const QString& text)
{
    T_CommonFcns::exec_msg(auto_cnct_msg_title, text);
}

bool ask_rm(const QString& question)
{
    return T_CommonFcns::exec_ok_no_msg(rm_auto_cnct_title, question) == QMessageBox::Yes;
}

void show_mode(QComboBox* combo, const T_MeterValue_SIntWithDict& mode, const std::vector<E_AutoConnectMode>& possible)
{
    combo->clear();
    // An unread mode leaves one "not read" item, disabled, with the reason as its tip, so the
    // write finds the box disabled and sends no mode.
    if (!mode.IsGood()) {
        combo->addItem(auto_cnct_not_read_txt);
        combo->setToolTip(not_read_of(mode));
        combo->setEnabled(false);
        return;
    }
    const auto add = [combo](int64_t value) {
        combo->addItem(QString::fromStdWString(
                           Korvel::Elmeter::GetName_E_AutoConnectMode(static_cast<E_AutoConnectMode>(value))),
                       QVariant::fromValue<qlonglong>(value));
    };
    for (E_AutoConnectMode m : possible)
        add(m);
    // A mode the module holds that is not among its possible modes is added too, so the box can
    // show it. Example: possible {A, B} with mode C gives three items, and C is current.
    if (combo->findData(QVariant::fromValue<qlonglong>(mode.Value)) < 0)
        add(mode.Value);
    combo->setCurrentIndex(combo->findData(QVariant::fromValue<qlonglong>(mode.Value)));
    combo->setToolTip(QString());
    // The box is editable only when the mode is present and writable.
    combo->setEnabled(mode.AccessMode_Present && mode.AccessMode_Write);
}

void show_count(QSpinBox* box, const T_MeterValue_UInt& value, int low, int high, int top)
{
    if (!value.IsGood()) {
        box->setRange(low, high);
        box->setSpecialValueText(auto_cnct_not_read_txt);
        box->setValue(low);
        box->setEnabled(false);
        return;
    }
    // The value is capped at top before going into int. Example: a delay read as 70000 with top
    // 65535 shows 65535.
    const int held = static_cast<int>(std::min<uint64_t>(value.Value, static_cast<uint64_t>(top)));
    box->setSpecialValueText(QString());
    // The range widens to hold the shown value. Example: attempts 10 against the 1..6 range give
    // 1..10, and attempts 0 give 0..6.
    box->setRange(std::min(low, held), std::max(high, held));
    box->setValue(held);
    box->setEnabled(value.AccessMode_Present && value.AccessMode_Write);
}

} // namespace autocnct

// ================= what the twins share =================

namespace {

void setup_list_table(QTableWidget* table, const QStringList& headers)
{
    table->setColumnCount(headers.size());
    table->setHorizontalHeaderLabels(headers);
    // Column 0 holds each entry's key for selected_key and is never shown.
    table->setColumnHidden(0, true);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->verticalHeader()->hide();
    table->verticalHeader()->setMinimumSectionSize(35);
    table->verticalHeader()->setDefaultSectionSize(40);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
}

// Date-time equality: a window with a wildcard equals none.
bool window_exists(const QMap<T_ListKey, T_CommWindow>& windows, const T_CommWindow& window)
{
    // Uses TDateTime's own equality, not window_fields; the comment above says what that means for
    // wildcards.
    return std::any_of(windows.cbegin(), windows.cend(), [&window](const T_CommWindow& w) {
        return w.first == window.first && w.second == window.second;
    });
}

} // namespace

T_AutoCnctBase::T_AutoCnctBase(QWidget* parent, Korvel::System::TLog* parent_log, const std::wstring& log_pref,
                               bool writes)
    : QWidget(parent)
    , log(std::make_shared<Korvel::System::TLog>(parent_log, log_pref))
    , writes(writes)
{
    // The parent's unit state reaches this page through unit_has_state, which acts only for the
    // unit shown.
    connect_parent_signal(parent, SIGNAL(unit_has_state(QString, Korvel::GUI::E_UnitState)), this,
                          SLOT(unit_has_state(QString, Korvel::GUI::E_UnitState)));
}

T_AutoCnctBase::~T_AutoCnctBase() = default;

void T_AutoCnctBase::take_form(const S_Form& widgets)
{
    form = widgets;
    setup_list_table(form.addrs_table, form.addrs_headers);
    setup_list_table(form.comm_window_table, form.comm_window_headers);
    for (QPushButton* b : {form.add_addrs_button, form.add_comm_window_button})
        b->setIcon(T_IconKeeper::add_icon);
    for (QPushButton* b : {form.edit_addrs_button, form.edit_comm_window_button})
        b->setIcon(T_IconKeeper::edit_icon);
    for (QPushButton* b : {form.rm_addrs_button, form.rm_comm_window_button})
        b->setIcon(T_IconKeeper::rm_icon);
    // A page built with writes false keeps its write button disabled from here on;
    // set_doing_script_buttons_mode keeps that rule.
    form.write_button->setEnabled(writes);
    connect(form.update_button, &QPushButton::clicked, this, &T_AutoCnctBase::update_button_clicked);
    connect(form.cancel_button, &QPushButton::clicked, this, &T_AutoCnctBase::cancel_button_clicked);
    connect(form.add_comm_window_button, &QPushButton::clicked, this, &T_AutoCnctBase::add_comm_window_button_clicked);
    connect(form.edit_comm_window_button, &QPushButton::clicked, this,
            &T_AutoCnctBase::edit_comm_window_button_clicked);
    connect(form.rm_comm_window_button, &QPushButton::clicked, this, &T_AutoCnctBase::rm_comm_window_button_clicked);
}

void T_AutoCnctBase::add_unit(const QString&) {}

void T_AutoCnctBase::unit_has_state(QString name, E_UnitState state)
{
    if (name == cur_unit)
        set_doing_script_buttons_mode(state == C_UnitState_Script);
}

void T_AutoCnctBase::set_doing_script_buttons_mode(bool is_doing)
{
    form.cancel_button->setEnabled(is_doing);
    form.write_button->setEnabled(writes && !is_doing);
    form.update_button->setEnabled(!is_doing);
}

void T_AutoCnctBase::update_button_clicked()
{
    update();
}

void T_AutoCnctBase::cancel_button_clicked()
{
    // The cancel goes out for the unit shown; the reply comes back through cancel_has_result.
    emit cancel_has_state(cur_unit, true, this);
}

void T_AutoCnctBase::update()
{
    T_MeterScript script(-1);
    auto* cmd = dynamic_cast<T_ScriptCmd_CM_GetSettings*>(script.AddNewItem(Korvel::Elmeter::C_SCTag_CM_Get));
    // If the tag does not yield a settings read, nothing is sent.
    if (!cmd)
        return;
    // The mode and the windows are set to read and write before the shared helpers run on the
    // command.
    take_mode_and_windows(*cmd);
    T_CommonFcns::set_all_disable(cmd);
    T_CommonFcns::set_read_autocnct_mode(cmd, true);
    request(script);
}

void T_AutoCnctBase::request(T_MeterScript& script)
{
    // Tagged with this page and its own record index, so the result comes back to
    // script_has_result of this page.
    const T_WaiterWidget own{this, QVariant(), T_WaiterWidget::own_record_index};
    emit has_script_request(cur_unit, &script, this, QVariant::fromValue(own));
}

std::vector<QPushButton*> T_AutoCnctBase::addrs_buttons() const
{
    return {form.add_addrs_button, form.edit_addrs_button, form.rm_addrs_button};
}

void T_AutoCnctBase::fill_comm_window_table()
{
    const auto found = comm_windows.constFind(cur_unit);
    autocnct::show_list<T_CommWindow>(
        form.comm_window_table, {form.add_comm_window_button, form.edit_comm_window_button, form.rm_comm_window_button},
        found == comm_windows.cend() ? nullptr : &*found, [](const T_CommWindow& window) {
            return QStringList{T_CommonFcns::get_date_str(window.first), T_CommonFcns::get_date_str(window.second)};
        });
}

void T_AutoCnctBase::script_to_comm_windows_container(const QString& unit, const T_ScriptCmd_CM_GetSettings* cmd)
{
    // Replaces the unit's whole window list; keys are renumbered from 0.
    comm_windows[unit] = windows_of(cmd->AC_CommWin);
}

// No limit on the windows; an equal window is refused.
void T_AutoCnctBase::add_comm_window_button_clicked()
{
    if (!comm_windows.contains(cur_unit)) {
        autocnct::msg(auto_cnct_no_unit_data_txt);
        return;
    }
    T_PushCommWindowDialog dialog(this, T_CommWindow(), false);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const T_CommWindow window = dialog.get_interval();
    // Looked up again after the modal dialog, whose event loop may deliver a result or an rm_unit
    // meanwhile. If no key is free, nothing is added, but the table is still redrawn.
    auto list = comm_windows.find(cur_unit);
    if (list == comm_windows.end())
        return;
    if (window_exists(list->entries, window)) {
        autocnct::msg(exist_auto_cnct_interval_txt);
        return;
    }
    if (autocnct::key_room(list->entries))
        list->entries.insert(autocnct::next_key(list->entries), window);
    fill_comm_window_table();
}

// The edited window is compared with all, itself included: confirmed unchanged, it is a duplicate.
void T_AutoCnctBase::edit_comm_window_button_clicked()
{
    const std::optional<T_ListKey> key = autocnct::selected_key(form.comm_window_table);
    // The unit is fixed before the dialog, so switching the shown unit during it cannot redirect
    // the edit.
    const QString unit = cur_unit;
    if (!key || !comm_windows.value(unit).entries.contains(*key))
        return;
    const T_CommWindow shown = comm_windows.value(unit).entries.value(*key);
    T_PushCommWindowDialog dialog(this, shown, true);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const T_CommWindow window = dialog.get_interval();
    const std::optional<T_ListKey> now =
        autocnct::entry_again<T_CommWindow>(comm_windows, unit, *key, shown, same_window, auto_cnct_interval_gone_txt);
    if (!now)
        return;
    QMap<T_ListKey, T_CommWindow>& entries = comm_windows[unit].entries;
    if (window_exists(entries, window)) {
        autocnct::msg(exist_auto_cnct_interval_txt);
        return;
    }
    entries.insert(*now, window);
    fill_comm_window_table();
}

void T_AutoCnctBase::rm_comm_window_button_clicked()
{
    if (autocnct::rm_entry<T_CommWindow>(comm_windows, cur_unit, autocnct::selected_key(form.comm_window_table),
                                         rm_auto_cnct_interval_txt, same_window, auto_cnct_interval_gone_txt))
        fill_comm_window_table();
}

// ================= the auto-connect tab =================

T_AutoCnctWidget::T_AutoCnctWidget(QWidget* parent, Korvel::System::TLog* parent_log, E_DeviceType type)
    : T_AutoCnctBase(parent, parent_log, cm_auto_cnct_log_pref, true)
    , ui(std::make_unique<Ui::T_AutoCnctWidget>())
    , device_type(type)
{
    ui->setupUi(this);
    take_form({ui->addrs_table, h_auto_cnct_addrs_headers, ui->add_addrs_button, ui->edit_addrs_button,
               ui->rm_addrs_button, ui->comm_window_table, h_auto_cnct_comm_window_headers, ui->add_comm_window_button,
               ui->edit_comm_window_button, ui->rm_comm_window_button, ui->write_button, ui->cancel_button,
               ui->update_button});
    connect(ui->write_button, &QPushButton::clicked, this, &T_AutoCnctWidget::write_button_clicked);
    connect(ui->add_addrs_button, &QPushButton::clicked, this, &T_AutoCnctWidget::add_addrs_button_clicked);
    connect(ui->edit_addrs_button, &QPushButton::clicked, this, &T_AutoCnctWidget::edit_addrs_button_clicked);
    connect(ui->rm_addrs_button, &QPushButton::clicked, this, &T_AutoCnctWidget::rm_addrs_button_clicked);
}

T_AutoCnctWidget::~T_AutoCnctWidget() = default;

void T_AutoCnctWidget::fill(const QString& unit, E_UnitState state)
{
    qDebug() << "Автоподключение КМ: показываю" << unit;
    cur_unit = unit;
    fill_widget();
    unit_has_state(unit, state);
}

void T_AutoCnctWidget::rm_unit(const QString& unit)
{
    addrs.remove(unit);
    comm_windows.remove(unit);
    auto_cncts.remove(unit);
    module_values.remove(unit);
}

void T_AutoCnctWidget::cancel_has_result(const QString&, bool)
{
    qDebug() << "Скрипт был отменен у автоподключения КМ";
}

void T_AutoCnctWidget::fill_widget()
{
    fill_comm_window_table();
    fill_addrs_table();
    fill_settings();
}

void T_AutoCnctWidget::fill_addrs_table()
{
    const auto found = addrs.constFind(cur_unit);
    autocnct::show_list<T_Addressee>(ui->addrs_table, addrs_buttons(), found == addrs.cend() ? nullptr : &*found,
                                     [](const T_Addressee& a) { return QStringList{addressee_text(a)}; });
}

// A unit never read shows every setting as not read.
void T_AutoCnctWidget::fill_settings()
{
    const T_AutoCnctObject settings = auto_cncts.value(cur_unit);
    autocnct::show_mode(ui->mode_combo_box, settings.mode, settings.possible_modes);
    autocnct::show_count(ui->max_retries_spin_box, settings.attempts, 1, 6, auto_cnct_attempts_top);
    autocnct::show_count(ui->timeout_spin_box, settings.repetition_delay, 60, auto_cnct_delay_top,
                         auto_cnct_delay_top);
}

void T_AutoCnctWidget::write_button_clicked()
{
    write();
}

void T_AutoCnctWidget::write()
{
    // A unit never read has no settings to compare with, so nothing is sent.
    if (!auto_cncts.contains(cur_unit)) {
        autocnct::msg(auto_cnct_no_unit_data_txt);
        return;
    }
    T_MeterScript script(-1);
    auto* cmd = dynamic_cast<T_ScriptCmd_CM_SetSettings*>(script.AddNewItem(Korvel::Elmeter::C_SCTag_CM_Set));
    if (!cmd)
        return;
    // Like the read, the mode and the windows are opened first. The parts below then set only what
    // each one decides to send.
    take_mode_and_windows(*cmd);
    T_CommonFcns::set_all_disable(cmd);
    addrs_to_cmd(cmd);
    auto_cncts_to_cmd(cmd);
    comm_windows_to_cmd(cmd);
    request(script);
}

// An emptied list is a list too: it goes as an empty array.
void T_AutoCnctWidget::addrs_to_cmd(T_ScriptCmd_CM_SetSettings* cmd) const
{
    const auto list = addrs.constFind(cur_unit);
    // An unread or read-only list sends nothing.
    if (list == addrs.cend() || !list->not_read.isEmpty() || !list->modes.writable)
        return;
    T_MeterValue_AddressList& sent = cmd->AC_AddrList;
    sent.Value.clear();
    for (const T_Addressee& entry : list->entries)
        sent.Value.push_back(element_of(entry));
    sent.SetGood();
    const T_MeterValue_AddressList held = module_values.value(cur_unit).addrs;
    // Example: the module held ["a:1", "b:2"] and the user removed "b:2". The lists differ, so
    // ["a:1"] goes with WriteMode 1. An untouched list goes with WriteMode 0.
    sent.WriteMode = held.IsGood() && same_addrs(sent, held) ? 0 : 1;
}

void T_AutoCnctWidget::comm_windows_to_cmd(T_ScriptCmd_CM_SetSettings* cmd) const
{
    const auto list = comm_windows.constFind(cur_unit);
    // An unread or read-only list sends nothing; otherwise the whole list goes, marked changed
    // only when it differs field by field.
    if (list == comm_windows.cend() || !list->not_read.isEmpty() || !list->modes.writable)
        return;
    T_MeterValue_CallingWin& sent = cmd->AC_CommWin;
    sent.Value.clear();
    for (const T_CommWindow& window : list->entries)
        sent.Value.push_back({window.first, window.second});
    sent.SetGood();
    const T_MeterValue_CallingWin held = module_values.value(cur_unit).comm_windows;
    sent.WriteMode = held.IsGood() && same_calling_windows(sent, held) ? 0 : 1;
}

// A control counts as changed when it no longer shows what the module holds, as the control shows it.
void T_AutoCnctWidget::auto_cncts_to_cmd(T_ScriptCmd_CM_SetSettings* cmd) const
{
    const T_ModuleValues held = module_values.value(cur_unit);
    const QVariant mode = ui->mode_combo_box->currentData();
    // A disabled box (not read, or not writable) leaves the mode as the command had it.
    if (ui->mode_combo_box->isEnabled() && mode.isValid()) {
        cmd->AC_Mode.SetGood(mode.toLongLong());
        cmd->AC_Mode.WriteMode = held.mode.IsGood() && held.mode.Value == mode.toLongLong() ? 0 : 1;
    }
    const auto count_to = [](const QSpinBox* box, T_MeterValue_UInt& sent, const T_MeterValue_UInt& module, int top) {
        if (!box->isEnabled())
            return;
        const auto shown = static_cast<uint64_t>(box->value());
        sent.SetGood(shown);
        // Example: the module holds 300 attempts, and the box shows 255 after capping. 255 equals
        // min(300, 255), so WriteMode is 0 and no write happens until the user changes it.
        sent.WriteMode = module.IsGood() && std::min<uint64_t>(module.Value, static_cast<uint64_t>(top)) == shown ? 0 : 1;
    };
    count_to(ui->max_retries_spin_box, cmd->AC_Attempts, held.attempts, auto_cnct_attempts_top);
    count_to(ui->timeout_spin_box, cmd->AC_RepetitionDelay, held.repetition_delay, auto_cnct_delay_top);
}

void T_AutoCnctWidget::script_has_result(const QString& unit, T_MeterScript& script, QWidget*, QVariant)
{
    if (!script.Result) {
        qDebug() << "Результаты скрипта не вывожу - т.к. он завершился полным обломом";
        return;
    }
    if (!unit.isEmpty()) {
        // Reads go in before writes, so in a script carrying both, what was sent lies over what
        // was read.
        get_script_to_container(unit, script);
        set_script_to_container(unit, script);
    }
    if (unit == cur_unit)
        fill_widget();
}

void T_AutoCnctWidget::get_script_to_container(const QString& unit, T_MeterScript& script)
{
    autocnct::for_each_read(script, [&](const T_ScriptCmd_CM_GetSettings& cmd) {
        script_to_addrs_container(unit, &cmd);
        script_to_comm_windows_container(unit, &cmd);
        script_to_auto_cncts_container(unit, &cmd);
        // module_values takes the raw read values, uncapped, to compare against at the next write.
        T_ModuleValues& held = module_values[unit];
        held.mode = cmd.AC_Mode;
        held.attempts = cmd.AC_Attempts;
        held.repetition_delay = cmd.AC_RepetitionDelay;
        held.comm_windows = cmd.AC_CommWin;
        held.addrs = cmd.AC_AddrList;
    });
}

// What was asked for is shown as sent, written or not, so a refused edit stays for the next try; only what
// the module took becomes the module's.
void T_AutoCnctWidget::set_script_to_container(const QString& unit, T_MeterScript& script)
{
    for_each_write(script, [&](const T_ScriptCmd_CM_SetSettings& cmd) {
        struct S_Part {
            const T_MeterValueBase& value;
            const T_ScriptCmdResult& result;
            const QString& name;
        };
        const S_Part parts[] = {{cmd.AC_AddrList, cmd.Result_AC_AddrList, autoconnect_addrs_txt},
                                {cmd.AC_CommWin, cmd.Result_AC_CommWin, autoconnect_comm_win_txt},
                                {cmd.AC_Mode, cmd.Result_AC_Mode, autoconnect_mode_txt},
                                {cmd.AC_Attempts, cmd.Result_AC_Attempts, autoconnect_retries_txt},
                                {cmd.AC_RepetitionDelay, cmd.Result_AC_RepetitionDelay, autoconnect_timeout_txt}};
        QStringList failed;
        for (const S_Part& part : parts)
            if (part.value.WriteMode != 0 && !T_CommonFcns::succeeded(part.result))
                failed << part.name;
        if (!failed.isEmpty())
            T_CommonFcns::post_msg(auto_cnct_msg_title,
                                   auto_cnct_no_write_msg_txt + QStringLiteral("\n") + failed.join(QStringLiteral("\n")));

        // Stops after the message for a unit never read, or one forgotten by rm_unit, so that the
        // write alone does not create a cache entry for it.
        if (!auto_cncts.contains(unit))
            return;
        T_ModuleValues& held = module_values[unit];
        T_AutoCnctObject& settings = auto_cncts[unit];
        // Each sent part replaces what the form shows. Example: attempts 5 sent and refused still
        // show 5, while held keeps the old value, so the next write sends 5 again.
        if (cmd.AC_AddrList.WriteMode != 0)
            script_to_addrs_container(unit, &cmd);
        if (cmd.AC_CommWin.WriteMode != 0)
            script_to_comm_windows_container(unit, &cmd);
        if (cmd.AC_Mode.WriteMode != 0)
            settings.mode = cmd.AC_Mode;
        if (cmd.AC_Attempts.WriteMode != 0)
            settings.attempts = cmd.AC_Attempts;
        if (cmd.AC_RepetitionDelay.WriteMode != 0)
            settings.repetition_delay = cmd.AC_RepetitionDelay;
        // Only parts the module confirmed move into module_values.
        if (taken_by_module(cmd.AC_AddrList, cmd.Result_AC_AddrList))
            held.addrs = cmd.AC_AddrList;
        if (taken_by_module(cmd.AC_CommWin, cmd.Result_AC_CommWin))
            held.comm_windows = cmd.AC_CommWin;
        if (taken_by_module(cmd.AC_Mode, cmd.Result_AC_Mode))
            held.mode = cmd.AC_Mode;
        if (taken_by_module(cmd.AC_Attempts, cmd.Result_AC_Attempts))
            held.attempts = cmd.AC_Attempts;
        if (taken_by_module(cmd.AC_RepetitionDelay, cmd.Result_AC_RepetitionDelay))
            held.repetition_delay = cmd.AC_RepetitionDelay;
    });
}

void T_AutoCnctWidget::script_to_addrs_container(const QString& unit, const T_ScriptCmd_CM_GetSettings* cmd)
{
    T_UnitList<T_Addressee> list = autocnct::list_of<T_Addressee>(cmd->AC_AddrList);
    if (list.not_read.isEmpty()) {
        T_ListKey key = 0;
        for (const T_MeterValue_String& element : cmd->AC_AddrList.Value)
            list.entries.insert(key++, addressee_of(element));
    }
    addrs[unit] = list;
}

void T_AutoCnctWidget::script_to_auto_cncts_container(const QString& unit, const T_ScriptCmd_CM_GetSettings* cmd)
{
    // Replaces the unit's whole settings object with what this command carries.
    auto_cncts[unit] = {cmd->AC_Mode, cmd->PossibleACModes, cmd->AC_Attempts, cmd->AC_RepetitionDelay};
}

// ================= the lists =================

void T_AutoCnctWidget::add_addrs_button_clicked()
{
    const auto list = addrs.constFind(cur_unit);
    if (list == addrs.cend()) {
        autocnct::msg(auto_cnct_no_unit_data_txt);
        return;
    }
    // A longer list read from a module is not extended either.
    if (list->entries.size() >= auto_cnct_max_addrs) {
        autocnct::msg(auto_cnct_max_addrs_txt);
        return;
    }
    T_EditAddrPortDialog dialog(this, false, T_AddrPortObject());
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Looked up again after the modal dialog, which may let a result or an rm_unit replace or
    // remove the list. A new entry is never kept whole: it goes as address:port text.
    auto again = addrs.find(cur_unit);
    if (again == addrs.end() || !autocnct::key_room(again->entries))
        return;
    again->entries.insert(autocnct::next_key(again->entries), T_Addressee{dialog.get_addr_port(), std::nullopt});
    fill_addrs_table();
}

// An element kept whole opens as its text; confirmed unchanged, it stays as it came.
void T_AutoCnctWidget::edit_addrs_button_clicked()
{
    const std::optional<T_ListKey> key = autocnct::selected_key(ui->addrs_table);
    const QString unit = cur_unit;
    if (!key || !addrs.value(unit).entries.contains(*key))
        return;
    const T_Addressee entry = addrs.value(unit).entries.value(*key);
    // A kept element opens with its whole text as the address and port 0.
    const T_AddrPortObject shown = entry.kept ? T_AddrPortObject{addressee_text(entry), 0} : entry.addr_port;
    T_EditAddrPortDialog dialog(this, true, shown);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const T_AddrPortObject edited = dialog.get_addr_port();
    // Returning here leaves the kept element exactly as it came. Any change replaces it below with
    // a parsed entry, without kept.
    if (entry.kept && edited.address == shown.address && edited.port == shown.port)
        return;
    const std::optional<T_ListKey> now =
        autocnct::entry_again<T_Addressee>(addrs, unit, *key, entry, same_addressee, auto_cnct_addr_gone_txt);
    if (!now)
        return;
    addrs[unit].entries.insert(*now, T_Addressee{edited, std::nullopt});
    fill_addrs_table();
}

void T_AutoCnctWidget::rm_addrs_button_clicked()
{
    // rm_entry is given the question, the matcher that includes the hex flag, and the gone text;
    // the table is redrawn only when it reports a removal.
    if (autocnct::rm_entry<T_Addressee>(addrs, cur_unit, autocnct::selected_key(ui->addrs_table),
                                        rm_auto_cnct_addr_txt, same_addressee, auto_cnct_addr_gone_txt))
        fill_addrs_table();
}

} // namespace Korvel::GUI
