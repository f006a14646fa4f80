/*
 * Runs the commands page for the shown unit. A clear tab lists the unit's editable profiles from
 * the profile keeper with check boxes, and a firmware tab holds a T_FirmwareWidget. Clearing
 * builds one script with a clear-profile write per checked row and emits it with a T_WaiterWidget
 * naming this widget and the clear tab; firmware requests are wrapped in a second T_WaiterWidget
 * around the page's own. script_has_result unwraps these records: a nested one goes back to the
 * firmware page, a single one is read as a clearing result and reported by message. Unit states
 * arrive through fill and unit_has_state and decide which buttons are enabled.
 */
#include "pages/configuration/t_commandwidget.h"

#include "common/gui_constants.h"
#include "common/t_commonfcns.h"
#include "common/t_helphandler.h"
#include "common/t_unidialog.h"
#include "pages/configuration/t_firmwarewidget.h"
#include "pages/profiles/t_editableprofilekeeper.h"
#include "ui_t_commandwidget.h"

#include "script/zr_scmd_profile.h"

#include <QDebug>
#include <QLayout>
#include <QStringList>
#include <QTreeWidgetItem>

namespace Korvel::GUI {

using Korvel::Elmeter::T_MeterScript;
using Korvel::Elmeter::T_ScriptCmd_SetProfile;

namespace {

const std::wstring commands_log_pref = L"Команды";

const QString nothing_checked = QStringLiteral("Нет отмеченных объектов");
const QString clear_question = QStringLiteral("Вы действительно хотите очистить выбранные профили?");
const QString cleared = QStringLiteral("Выбранные профили были очищены.");
const QString not_cleared = QStringLiteral("Не удалось очистить профили: ");
const QString question_title = QStringLiteral("Очистка профилей и журналов");
const QString clear_help = QStringLiteral("Clear_profile");
const QString firmware_help = QStringLiteral("FW_updating");

// These must match the tab order of command_tab_widget; the tab index chooses what
// fill_current_widget and help do.
constexpr int clear_tab_index = 0;
constexpr int firmware_tab_index = 1;

// A name and its logical name in parentheses; the list keeps two blanks between them, the report one.
QString named(const QString& name, const QString& gap, const QString& log_name)
{
    // For example, named("Profile", "  ", "1.0.99.1.0.255") gives "Profile  (1.0.99.1.0.255)".
    return name + gap + '(' + log_name + ')';
}

} // namespace

T_CommandWidget::T_CommandWidget(QWidget* parent, Korvel::System::TLog* parent_log, T_ProfileKeeper* keeper,
                                 T_HelpHandler* help)
    : QWidget(parent)
    , form(std::make_unique<Ui::T_CommandWidget>())
    , log(std::make_shared<Korvel::System::TLog>(parent_log, commands_log_pref))
    , profile_keeper(keeper)
    , help_handler(help)
{
    // setupUi must run first: the firmware page goes into settings_group's layout, which exists
    // only after it.
    form->setupUi(this);
    firmware_widget = new T_FirmwareWidget(this, parent_log, C_DevType_Meter);
    form->settings_group->layout()->addWidget(firmware_widget);
    connect(form->select_all_button, &QPushButton::clicked, this, &T_CommandWidget::select_all_button_clicked);
    connect(form->deselect_all_button, &QPushButton::clicked, this, &T_CommandWidget::deselect_all_button_clicked);
    connect(form->clear_button, &QPushButton::clicked, this, &T_CommandWidget::clear_button_clicked);
    connect(form->cancel_button, &QPushButton::clicked, this, &T_CommandWidget::cancel_button_clicked);
    connect(form->command_tab_widget, &QTabWidget::currentChanged, this, &T_CommandWidget::current_tab_changed);
    connect_parent_signal(parent, SIGNAL(unit_has_state(QString, Korvel::GUI::E_UnitState)), this,
                          SLOT(unit_has_state(QString, Korvel::GUI::E_UnitState)));
    // Firmware requests pass through script_requested, so they leave wrapped with this widget.
    // Cancels are forwarded signal to signal, still naming the firmware widget.
    connect(firmware_widget, &T_FirmwareWidget::has_script_request, this, &T_CommandWidget::script_requested);
    connect(firmware_widget, &T_FirmwareWidget::cancel_has_state, this, &T_CommandWidget::cancel_has_state);
}

T_CommandWidget::~T_CommandWidget() = default;

// ================= units =================

void T_CommandWidget::add_unit(const QString& unit)
{
    firmware_widget->add_unit(unit);
}

void T_CommandWidget::rm_unit(const QString& unit)
{
    firmware_widget->rm_unit(unit);
}

void T_CommandWidget::fill(const QString& unit, E_UnitState state, E_Type_of_Clients, E_Protocols unit_protocol)
{
    // The state is stored for every unit, so switching back to a unit restores its buttons.
    units_states.insert(unit, state);
    // The protocol and the firmware page's unit are taken only when the shown unit changes; a
    // later fill for the same unit keeps the protocol it had.
    if (unit != cur_unit) {
        cur_unit = unit;
        firmware_widget->add_unit(unit);
        protocol = unit_protocol;
    }
    fill_current_widget();
}

void T_CommandWidget::unit_has_state(QString name, E_UnitState state)
{
    units_states.insert(name, state);
    // States of other units are only recorded; the buttons follow the shown unit.
    if (name == cur_unit)
        set_doing_script_buttons_mode(state == C_UnitState_Script);
}

void T_CommandWidget::current_tab_changed(int)
{
    fill_current_widget();
}

void T_CommandWidget::fill_current_widget()
{
    // A unit never reported counts as C_UnitState_None, which leaves the buttons in the idle mode.
    const E_UnitState state = units_states.value(cur_unit, C_UnitState_None);
    if (form->command_tab_widget->currentIndex() == clear_tab_index) {
        // GOST units get an empty list. Any other protocol, including the initial C_Prot_Unknown,
        // leaves the tree as it was.
        if (protocol == C_Prot_DLMS)
            fill_dlms_clear_tree();
        else if (protocol == C_Prot_GOST)
            clear_tree();
    } else if (form->command_tab_widget->currentIndex() == firmware_tab_index) {
        firmware_widget->fill(cur_unit, state);
    }
    // This runs whichever tab is shown.
    set_doing_script_buttons_mode(state == C_UnitState_Script);
}

void T_CommandWidget::set_doing_script_buttons_mode(bool is_doing)
{
    // Cancel is enabled only while a script runs and clear only while none does; the firmware page
    // gets the same mode.
    form->cancel_button->setEnabled(is_doing);
    form->clear_button->setEnabled(!is_doing);
    firmware_widget->set_doing_script_buttons_mode(is_doing);
}

void T_CommandWidget::write()
{
    firmware_widget->write();
}

void T_CommandWidget::clear()
{
    clear_tree();
    // rows must be emptied with the tree, because its keys point at the items clear_tree just
    // deleted.
    rows.clear();
    firmware_widget->clear();
}

void T_CommandWidget::help()
{
    // Without a help handler only a debug line is written.
    if (!help_handler) {
        qDebug() << "Отсутствует менеджер help";
        return;
    }
    const int tab = form->command_tab_widget->currentIndex();
    // A tab index other than these two opens no help.
    if (tab == clear_tab_index)
        help_handler->open(clear_help);
    else if (tab == firmware_tab_index)
        help_handler->open(firmware_help);
}

// ================= the clear list =================

void T_CommandWidget::clear_tree()
{
    // The loop goes from the last item down, so takeTopLevelItem never shifts an index still to
    // visit. Each taken item is deleted because the tree no longer owns it.
    for (int i = form->clear_tree->topLevelItemCount() - 1; i >= 0; --i)
        delete form->clear_tree->takeTopLevelItem(i);
}

void T_CommandWidget::fill_dlms_clear_tree()
{
    // Emptying first means a missing keeper or an unknown unit leaves an empty list, not the
    // previous unit's rows.
    clear_tree();
    rows.clear();
    if (!profile_keeper || !profile_keeper->editable_keeper)
        return;
    const T_EditableProfileKeeper& editable = *profile_keeper->editable_keeper;
    const auto list = editable.editable_items.constFind(cur_unit);
    if (list == editable.editable_items.constEnd())
        return;
    // Every editable item is listed: one the meter may not clear comes back named in the report.
    for (const Korvel::Elmeter::TSPS_EditableProfileItem& item : *list) {
        T_CMD_Item record;
        record.log_name = QString::fromStdWString(item.Obis.GetAsDecString());
        record.measure_log_name = QString::fromStdWString(item.MeasureProfileObis.GetAsDecString());
        record.full_name = QString::fromStdWString(item.FullName);
        record.short_name = QString::fromStdWString(item.ShortName);
        record.clear_allowed = item.EditAllowed_Clear;
        record.profile_type = T_EditableProfileKeeper::get_editable_item_type(item.Type, protocol);
        auto* row = new QTreeWidgetItem(form->clear_tree);
        row->setCheckState(0, Qt::Unchecked);
        row->setText(0, named(T_EditableProfileKeeper::get_editable_item_name(item), QStringLiteral("  "), record.log_name));
        // rows ties each tree item to its record; get_checked reads records back by the item's
        // check state.
        rows.insert(row, record);
    }
    form->clear_tree->resizeColumnToContents(0);
}

void T_CommandWidget::select_all_button_clicked()
{
    set_check_state(Qt::Checked);
}

void T_CommandWidget::deselect_all_button_clicked()
{
    set_check_state(Qt::Unchecked);
}

void T_CommandWidget::set_check_state(Qt::CheckState state)
{
    for (int i = 0; i < form->clear_tree->topLevelItemCount(); ++i)
        form->clear_tree->topLevelItem(i)->setCheckState(0, state);
}

QVector<T_CommandWidget::T_CMD_Item> T_CommandWidget::get_checked() const
{
    QVector<T_CMD_Item> items;
    // QMap orders by key, here the item pointer, so checked records come in pointer order, not in
    // row order.
    for (auto it = rows.constBegin(); it != rows.constEnd(); ++it)
        if (it.key()->checkState(0) == Qt::Checked)
            items.push_back(it.value());
    return items;
}

// ================= clearing =================

void T_CommandWidget::clear_button_clicked()
{
    // With no profile keeper the click does nothing and shows no message.
    if (!profile_keeper)
        return;
    const QVector<T_CMD_Item> items = get_checked();
    if (items.isEmpty()) {
        T_CommonFcns::exec_msg(msg_title, nothing_checked);
        return;
    }
    T_UniDialog question(this, true, QString(), false);
    question.setWindowTitle(question_title);
    question.set_title_txt(clear_question);
    // Clearing goes ahead only if the user accepts the question.
    if (question.exec() != QDialog::Accepted)
        return;
    clearing(items);
}

void T_CommandWidget::clearing(const QVector<T_CMD_Item>& items)
{
    T_MeterScript script;
    for (const T_CMD_Item& item : items) {
        // AddNewItem gives a base pointer, and the cast checks it is a set-profile command. On
        // failure the loop stops, but the commands added before it are still sent.
        auto* cmd = dynamic_cast<T_ScriptCmd_SetProfile*>(script.AddNewItem(Korvel::Elmeter::C_SCTag_SetProfile));
        if (!cmd) {
            qDebug() << "Ошибка создания команды скрипта на очистку профилей";
            break;
        }
        cmd->EnableWrite_ClearProfile();
        // The logical name is read back from the decimal text the list built for the row.
        cmd->LN.SetFromDecString(item.log_name.toStdWString());
    }
    // No commands means no request.
    if (script.GetCount() == 0)
        return;
    // This waiter has no inner record; script_has_result uses that to tell a clearing result from
    // a firmware one.
    const T_WaiterWidget waiter{this, QVariant(), static_cast<uint8_t>(clear_tab_index)};
    // script is a local, so its pointer is valid only until this function returns.
    emit has_script_request(cur_unit, &script, this, QVariant::fromValue(waiter));
}

// Each profile not cleared is named with why: the meter's answer when it refused, else the failure's text.
QString T_CommandWidget::clearing_failures(const T_MeterScript& script)
{
    QStringList failed;
    for (unsigned i = 0; i < script.GetCount(); ++i) {
        const auto* cmd = dynamic_cast<const T_ScriptCmd_SetProfile*>(script.GetItemOnIndex(i));
        // Commands of another type and clears that report complete success are left out.
        if (!cmd || cmd->WriteResult_ClearProfile.Result == Korvel::Elmeter::C_ResSum_CompleteSuccess)
            continue;
        const QString line = named(T_EditableProfileKeeper::get_editable_item_name(cmd), QStringLiteral(" "),
                                   QString::fromStdWString(cmd->LN.GetAsDecString()));
        const QString reason = T_ProfileKeeper::failure_reason(cmd->WriteResult_ClearProfile.Error);
        // For example, a refused clear gives "Name (1.0.99.1.0.255): reason.", and a failure with
        // an empty reason gives only "Name (1.0.99.1.0.255)".
        failed << (reason.isEmpty() ? line : line + QStringLiteral(": ") + reason + QLatin1Char('.'));
    }
    // With two failures the text is the not_cleared heading followed by the two lines, each on its
    // own line.
    return failed.isEmpty() ? QString() : not_cleared + '\n' + failed.join('\n');
}

// ================= scripts =================

void T_CommandWidget::cancel_button_clicked()
{
    emit cancel_has_state(cur_unit, true, this);
}

void T_CommandWidget::script_requested(const QString& unit, T_MeterScript* script, QWidget* asker, QVariant waiter)
{
    // A request with no asker is dropped.
    if (!asker)
        return;
    // The firmware page's waiter goes inside as add_info, and index records the tab shown when the
    // request was made.
    const T_WaiterWidget outer{this, waiter, static_cast<uint8_t>(form->command_tab_widget->currentIndex())};
    emit has_script_request(unit, script, this, QVariant::fromValue(outer));
}

void T_CommandWidget::script_has_result(const QString& unit, T_MeterScript& script, QWidget*, QVariant waiter)
{
    if (!waiter.canConvert<T_WaiterWidget>()) {
        qDebug() << "Не могу привести ожидающего к T_WaiterWidget";
        return;
    }
    const auto outer = waiter.value<T_WaiterWidget>();
    // The firmware page judges a failed script itself: a cancelled write leaves it something to read.
    if (outer.add_info.canConvert<T_WaiterWidget>()) {
        const auto inner = outer.add_info.value<T_WaiterWidget>();
        // If the inner widget is not a firmware page, the result is dropped; the return follows
        // either way.
        if (auto* page = qobject_cast<T_FirmwareWidget*>(inner.widget))
            page->script_has_result(unit, script, page, outer.add_info);
        return;
    }
    // A failed clearing script gets no report to the user, only a debug line.
    if (!script.Result) {
        qDebug() << "Результаты скрипта команд не вывожу: он завершился неудачей";
        return;
    }
    // Only a record naming this widget is read as a clearing result.
    if (!qobject_cast<T_CommandWidget*>(outer.widget))
        return;
    // Inside the result hand-off no modal box may open.
    const QString failures = clearing_failures(script);
    if (failures.isEmpty())
        T_CommonFcns::post_msg(msg_title, cleared);
    else
        T_CommonFcns::post_msg(err_msg_title, failures);
    // The list is rebuilt only if the result's unit is still shown on the tab that asked, so
    // another unit's result does not redraw the page.
    if (unit == cur_unit && outer.index == form->command_tab_widget->currentIndex())
        fill_current_widget();
}

void T_CommandWidget::cancel_has_result(const QString& unit, bool state)
{
    // Only the firmware page is told of cancel results; the buttons here change through
    // unit_has_state and fill.
    firmware_widget->cancel_has_result(unit, state);
}

} // namespace Korvel::GUI
