/*
 * Keeps the passports of each unit's three module slots, shows the current unit's passports in a
 * table on page 0 and makes a slot's tab set only when it is first needed. The update buttons
 * queue the shown unit's connected slots; request_next_passport sends one read, and its result,
 * passed through script_has_result and take_result, is stored, handed to the slot's tab set and
 * followed by the next slot's read. The tab sets' requests go through script_request, which wraps
 * them in this page's T_WaiterWidget record, and take_result unwraps that record to hand each
 * result back. passports, passport_queue and cur_unit are shared by these paths.
 */
#include "pages/modules/t_commoncmwidget.h"

#include "common/t_commonfcns.h"
#include "common/t_helphandler.h"
#include "pages/modules/t_cm_settings.h"
#include "pages/modules/t_commmodulewidget.h"
#include "script/zr_scmd_cm.h"

#include "ui_t_commoncmwidget.h"

#include <QDebug>
#include <QHeaderView>
#include <QLayout>
#include <QStringList>
#include <QTabBar>
#include <QTableWidgetItem>

#include <algorithm>
#include <initializer_list>
#include <iterator>

namespace Korvel::GUI {

using Korvel::Elmeter::T_MeterScript;
using Korvel::Elmeter::T_ScriptCmd_CM_GetSettings;

namespace {

const std::wstring cm_common_log_pref = L"Коммуникационный модуль";
const QStringList cm_common_table_labels{
    QStringLiteral("Имя"),           QStringLiteral("Состояние"),          QStringLiteral("Серийный\nномер"),
    QStringLiteral("Модель"),        QStringLiteral("Версия\nпрошивки"),   QStringLiteral("Производитель"),
    QStringLiteral("Версия\nпротокола"), QStringLiteral("Дата\nвыпуска"),
};
const QString cm_common_help_topic = QStringLiteral("Communication_modules");
const QString cm_common_name_txt = QStringLiteral("Модуль ");
const QString cm_common_connected_txt = QStringLiteral("подключен");
const QString cm_common_disconnected_txt = QStringLiteral("не подключен");
const QString cm_common_date_format = QStringLiteral("dd.MM.yyyy");
constexpr int cm_common_state_column = 1;
// The passport group's usual widest.
constexpr int cm_common_inner_width = 650;

// The item is handed to the table by setItem in fill_widget; every column but the name column is
// centred.
QTableWidgetItem* cm_common_cell(const QString& text, bool centred)
{
    auto* item = new QTableWidgetItem(text);
    if (centred)
        item->setTextAlignment(Qt::AlignCenter);
    return item;
}

} // namespace

T_CommonCMWidget::T_CommonCMWidget(QWidget* parent, Korvel::System::TLog* parent_log, T_ProfileKeeper* profiles,
                                   T_PushKeeper* pushes, T_HelpHandler* help_handler)
    : QWidget(parent)
    , ui(std::make_unique<Ui::T_CommonCMWidget>())
    , log(std::make_shared<Korvel::System::TLog>(parent_log, cm_common_log_pref))
    , log_parent(parent_log)
    , profiles(profiles)
    , pushes(pushes)
    , help_handler(help_handler)
{
    ui->setupUi(this);
    // The eight labels match the eight cells fill_widget writes per row, in the same order.
    ui->common_module_table->setHorizontalHeaderLabels(cm_common_table_labels);
    ui->common_module_table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    ui->common_module_table->horizontalHeader()->setStretchLastSection(true);

    connect(ui->update_button, &QPushButton::clicked, this, &T_CommonCMWidget::update_button_clicked);
    connect(ui->update_info_button, &QPushButton::clicked, this, &T_CommonCMWidget::update_button_clicked);
    connect(ui->cancel_button, &QPushButton::clicked, this, &T_CommonCMWidget::cancel_button_clicked);
    // The parent's state reports arrive in unit_has_new_state, which stores them and emits them
    // again as this page's own unit_has_state.
    connect_parent_signal(parent, SIGNAL(unit_has_state(QString, Korvel::GUI::E_UnitState)), this,
                          SLOT(unit_has_new_state(QString, Korvel::GUI::E_UnitState)));
    // Pages are switched only through fill, set_current_tab and the page index they are given,
    // never by the user.
    ui->common_module_tab_widget->tabBar()->hide();
    // cur_unit is still empty here, so no passports are found and the table starts hidden behind
    // the disabled label.
    fill_widget();
}

T_CommonCMWidget::~T_CommonCMWidget() = default;

T_CommModuleWidget* T_CommonCMWidget::module_of(uint8_t slot)
{
    // Slots 0 to 2 are valid; any higher slot gives null instead of a tab set.
    if (slot >= slot_count)
        return nullptr;
    if (!modules[slot])
        modules[slot] = make_module(slot);
    return modules[slot];
}

// A tab set holds some fifteen hundred widgets and most meters are never asked about their modules: each is
// made when first shown or told about and learns then the units the page knows; a unit's state comes with
// every fill.
T_CommModuleWidget* T_CommonCMWidget::make_module(uint8_t slot)
{
    // module_of has already checked the slot, so the index stays within the three tabs.
    QWidget* tabs[slot_count] = {ui->CM_one_tab, ui->CM_two_tab, ui->CM_three_tab};
    auto* module = new T_CommModuleWidget(this, log_parent, profiles, pushes, slot, help_handler);
    tabs[slot]->layout()->addWidget(module);
    // At once: a layout shows a widget added to a shown parent only from the event loop. Under a hidden one
    // it shows with the tab, polished then.
    if (tabs[slot]->isVisible())
        module->show();
    // The tab set's requests reach script_request, which wraps them before they leave this page.
    connect(module, &T_CommModuleWidget::has_script_request, this, &T_CommonCMWidget::script_request);
    connect(module, &T_CommModuleWidget::cancel_has_state, this, &T_CommonCMWidget::cancel_has_state);
    connect(module, &T_CommModuleWidget::need_connection, this, &T_CommonCMWidget::need_connection);
    // A late-made tab set learns every unit this page already knows.
    for (auto unit = passports.keyBegin(); unit != passports.keyEnd(); ++unit)
        module->add_unit(*unit);
    return module;
}

// ================= units =================

void T_CommonCMWidget::add_unit(const QString& unit, unsigned int cm_count)
{
    // A unit seen before keeps its passports; the tab sets are told of the unit either way.
    if (!passports.contains(unit)) {
        T_Passports unit_slots;
        for (uint8_t slot = 0; slot < slot_count; ++slot)
            unit_slots.insert(slot, T_CMPassportData::for_slot(slot, cm_count));
        passports.insert(unit, unit_slots);
    }
    for (T_CommModuleWidget* module : modules)
        if (module)
            module->add_unit(unit);
}

// The unit's state stays: the frame still reports it.
void T_CommonCMWidget::rm_unit(const QString& unit)
{
    passports.remove(unit);
    // Dropping the queue stops the reads: a result that still arrives finds no queue in
    // request_next_passport and sends nothing more.
    passport_queue.remove(unit);
    for (T_CommModuleWidget* module : modules)
        if (module)
            module->rm_unit(unit);
}

void T_CommonCMWidget::fill(const QString& unit, E_UnitState state, uint8_t page, E_CM_TabGroup group,
                            E_Type_of_Clients client_kind)
{
    // Page 0 is the table and gives no tab set; page 2, for example, maps to slot 1, and page 4 or
    // more gets null from module_of.
    T_CommModuleWidget* module = page > 0 ? module_of(static_cast<uint8_t>(page - 1)) : nullptr;
    emit unit_has_state(unit, state);
    cur_unit = unit;
    set_doing_script_buttons_mode(state == C_UnitState_Script);
    // A page past the tab count leaves the shown tab as it was.
    if (page < ui->common_module_tab_widget->count())
        ui->common_module_tab_widget->setCurrentIndex(page);
    // Redrawn after cur_unit is set, so the table shows the unit just chosen.
    if (page == 0)
        fill_widget();
    else if (module)
        module->fill(unit, state, group, client_kind);
}

void T_CommonCMWidget::set_current_tab(uint8_t page, E_CM_TabGroup group)
{
    T_CommModuleWidget* module = page > 0 ? module_of(static_cast<uint8_t>(page - 1)) : nullptr;
    if (page < ui->common_module_tab_widget->count())
        ui->common_module_tab_widget->setCurrentIndex(page);
    if (module)
        module->set_current_tab(group);
}

void T_CommonCMWidget::unit_has_new_state(QString name, E_UnitState state)
{
    units_states.insert(name, state);
    // Only the shown unit's state changes the buttons; other units' states are just stored.
    if (name == cur_unit)
        set_doing_script_buttons_mode(state == C_UnitState_Script);
    emit unit_has_state(name, state);
}

void T_CommonCMWidget::set_doing_script_buttons_mode(bool is_doing)
{
    ui->cancel_button->setEnabled(is_doing);
    ui->update_button->setEnabled(!is_doing);
    ui->update_info_button->setEnabled(!is_doing);
}

void T_CommonCMWidget::cancel_button_clicked()
{
    emit cancel_has_state(cur_unit, true, this);
}

void T_CommonCMWidget::help()
{
    if (!help_handler) {
        qDebug() << "Отсутствует менеджер help";
        return;
    }
    const int page = ui->common_module_tab_widget->currentIndex();
    // Page 0 opens the table's own topic; other pages ask their slot's tab set, making it if
    // needed.
    if (page == 0)
        help_handler->open(cm_common_help_topic);
    else if (T_CommModuleWidget* module = module_of(static_cast<uint8_t>(page - 1)))
        module->help();
}

// ================= passports =================

// The engine runs one script at a time: a slot's read goes once the one before it has come back.
void T_CommonCMWidget::update_button_clicked()
{
    qDebug() << "Нажата кнопка обновить модули";
    const auto found = passports.constFind(cur_unit);
    if (found == passports.constEnd()) {
        qDebug() << "Отсутствует инфомация о подключенных КМ для устройства " << cur_unit;
        return;
    }
    QVector<uint8_t> unit_slots;
    // Passports are walked in slot order. For example, with slots 0 and 2 connected the queue is
    // [0, 2]: slot 0 is read first, its result sends slot 2, and the then empty queue is removed.
    for (const T_CMPassportData& passport : *found)
        if (passport.is_connected)
            unit_slots << passport.cm_number;
    // A second click replaces the unit's earlier queue rather than adding to it.
    passport_queue.insert(cur_unit, unit_slots);
    request_next_passport(cur_unit);
}

void T_CommonCMWidget::request_next_passport(const QString& unit)
{
    const auto queue = passport_queue.find(unit);
    if (queue == passport_queue.end() || queue->isEmpty()) {
        passport_queue.remove(unit);
        return;
    }
    // The slot leaves the queue before the script goes, so the result's handling does not read it
    // twice.
    const uint8_t slot = queue->takeFirst();
    T_MeterScript script(slot);
    auto* cmd = dynamic_cast<T_ScriptCmd_CM_GetSettings*>(script.AddNewItem(Korvel::Elmeter::C_SCTag_CM_Get));
    // A command of another type is skipped and the next slot tried; the recursion is bounded by
    // the queue's length.
    if (!cmd) {
        request_next_passport(unit);
        return;
    }
    set_passport_read_mode(*cmd);
    // take_result treats a record whose widget is this page and whose add_info is not itself a
    // record as a passport read.
    const T_WaiterWidget own{this, QVariant(), 0};
    // script is local to this call and ends when emit returns, so receivers have to copy it during
    // the emit.
    emit has_script_request(unit, &script, this, QVariant::fromValue(own));
}

void T_CommonCMWidget::get_script_to_container(const QString& unit, const T_MeterScript& script)
{
    // A failed script or an empty unit name stores nothing.
    if (!script.Result || unit.isEmpty())
        return;
    for (unsigned i = 0; i < script.GetCount(); ++i) {
        const auto* cmd = dynamic_cast<const T_ScriptCmd_CM_GetSettings*>(script.GetItemOnIndex(i));
        if (!cmd)
            continue;
        const auto unit_slots = passports.find(unit);
        if (unit_slots == passports.end()) {
            qDebug() << "отсутствует контейнер устройства для общего КМ";
            return;
        }
        const auto passport = unit_slots->find(static_cast<uint8_t>(script.CM_Number));
        // A negative module number or a slot the unit has no passport for ends the whole walk.
        if (script.CM_Number < 0 || passport == unit_slots->end()) {
            qDebug() << "отсутствует контейнер устройства КМ" << script.CM_Number;
            return;
        }
        take_passport(*passport, *cmd);
        // A copy: a tab may be told of a change of this unit's passports while it takes this one.
        const T_CMPassportData told = *passport;
        // The tab set gets the channels first, then the copied passport.
        tell_about_channels(unit, script.CM_Number, *cmd);
        tell_about_passport(unit, script.CM_Number, told);
    }
}

T_CommModuleWidget* T_CommonCMWidget::module_told(int cm_number)
{
    // A negative number is logged and ignored; 3 or more gives null; 0 to 2 makes the tab set if
    // it is missing.
    if (cm_number < 0) {
        qDebug() << "Переданный номер КМ не оносится к модулям коммникации";
        return nullptr;
    }
    return cm_number < slot_count ? module_of(static_cast<uint8_t>(cm_number)) : nullptr;
}

void T_CommonCMWidget::tell_about_channels(QString unit, int cm_number, const T_ScriptCmd_CM_GetSettings& channels)
{
    if (T_CommModuleWidget* module = module_told(cm_number))
        module->tell_about_channels(unit, channels);
}

void T_CommonCMWidget::tell_about_passport(QString unit, int cm_number, const T_CMPassportData& passport)
{
    if (T_CommModuleWidget* module = module_told(cm_number))
        module->tell_about_passport(unit, passport);
}

void T_CommonCMWidget::fill_widget()
{
    QTableWidget* table = ui->common_module_table;
    // Rows are rebuilt from scratch on each redraw.
    T_CommonFcns::clear_table(table);
    const auto found = passports.constFind(cur_unit);
    bool all_disabled = true;
    if (found != passports.constEnd()) {
        for (const T_CMPassportData& passport : *found) {
            const int row = table->rowCount();
            table->insertRow(row);
            const QString cells[] = {
                cm_common_name_txt + QString::number(passport.cm_number + 1),
                passport.is_connected ? cm_common_connected_txt : cm_common_disconnected_txt,
                passport.serial,
                passport.model,
                passport.firmware_version,
                passport.manufacturer,
                passport.protocol_version,
                passport.release_date.isValid() ? passport.release_date.toString(cm_common_date_format) : QString(),
            };
            for (int column = 0; column < static_cast<int>(std::size(cells)); ++column)
                table->setItem(row, column, cm_common_cell(cells[column], column > 0));
            // Disconnected slots keep a hidden row; all_disabled stays true when no slot is
            // connected or the unit is unknown.
            table->setRowHidden(row, !passport.is_connected);
            all_disabled = all_disabled && !passport.is_connected;
        }
    }
    // Only connected rows are visible, so this column would read the same on each of them.
    table->setColumnHidden(cm_common_state_column, true);
    // The columns whole whatever the font: the group widens past its usual width when they need more.
    ui->inner_group->setMaximumWidth(std::max(cm_common_inner_width, ui->inner_group->sizeHint().width()));
    ui->cm_disabled_label->setVisible(all_disabled);
    // With no connected slot, the buttons and the table give way to the disabled label.
    for (QWidget* shown : std::initializer_list<QWidget*>{ui->cancel_button, ui->update_button,
                                                          ui->update_info_button, table})
        shown->setVisible(!all_disabled);
}

// ================= scripts =================

void T_CommonCMWidget::script_request(const QString& name, T_MeterScript* script, QWidget*, QVariant add_info)
{
    if (!script) {
        qDebug() << "Передан нулевой скрипт";
        return;
    }
    // The tab set's own add_info is nested inside this page's record, together with the current
    // tab index; the waiter argument is not used.
    const T_WaiterWidget outer{this, add_info, static_cast<uint8_t>(ui->common_module_tab_widget->currentIndex())};
    emit has_script_request(name, script, this, QVariant::fromValue(outer));
}

void T_CommonCMWidget::script_has_result(const QString& unit, T_MeterScript& script, QWidget*, QVariant add_info)
{
    // A passport read moves on to the next slot even when it failed, so one bad slot does not
    // stall the rest.
    const bool passport_read = take_result(unit, script, add_info);
    // The next slot's read, whatever became of this one, unless the user cancelled.
    if (passport_read && script.ResultError.IsCancel())
        passport_queue.remove(unit);
    else if (passport_read)
        request_next_passport(unit);
}

bool T_CommonCMWidget::take_result(const QString& unit, T_MeterScript& script, const QVariant& add_info)
{
    const bool record = add_info.canConvert<T_WaiterWidget>();
    const T_WaiterWidget outer = record ? add_info.value<T_WaiterWidget>() : T_WaiterWidget{};
    // The three checks single out this page's own reads from the tab sets' wrapped requests.
    const bool passport_read = record && !outer.add_info.canConvert<T_WaiterWidget>() && outer.widget == this;
    // A failed script is routed nowhere, but its passport flag is still returned so that the queue
    // goes on.
    if (!script.Result) {
        qDebug() << "Результаты скрипта не вывожу - т.к. он завершился полным обломом";
        return passport_read;
    }
    if (!record) {
        qDebug() << "Не могу привести ожидающего к T_WaiterWidget";
        return false;
    }
    if (outer.add_info.canConvert<T_WaiterWidget>()) {
        // A result reaches a tab set only when the nested add_info is itself a record whose widget
        // is a T_CommModuleWidget; otherwise it is dropped. The tab set gets back its own record.
        if (auto* module = qobject_cast<T_CommModuleWidget*>(outer.add_info.value<T_WaiterWidget>().widget))
            module->script_has_result(unit, script, module, outer.add_info);
    } else if (passport_read) {
        get_script_to_container(unit, script);
        // The table is redrawn only when the read unit is the one shown.
        if (unit == cur_unit)
            fill_widget();
    }
    return passport_read;
}

void T_CommonCMWidget::cancel_has_result(const QString& unit, bool state)
{
    // A confirmed cancel also drops the unit's pending reads; every existing tab set is told
    // either way.
    if (state)
        passport_queue.remove(unit);
    for (T_CommModuleWidget* module : modules)
        if (module)
            module->cancel_has_result(unit, state);
}

} // namespace Korvel::GUI
