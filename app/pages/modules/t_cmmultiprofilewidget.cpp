/*
 * Keeps a list of connection profile pairs for each unit and lets the user edit or reset the
 * current unit's rows through the profile dialog. fill sets the current unit and makes sure it has
 * a list, and set_profiles replaces a unit's list. The edit and reset slots change only the edited
 * half of the selected row, then redraw. update and write emit a script for the current unit
 * through request; script_has_result reports write errors and redraws when the result belongs to
 * the shown unit.
 */
#include "pages/modules/t_cmmultiprofilewidget.h"

#include "common/t_basewidget.h"
#include "common/t_commonfcns.h"
#include "script/zr_scmd_cm.h"

#include "ui_t_cmmultiprofilewidget.h"

#include <QDebug>
#include <QHeaderView>
#include <QStringList>

namespace Korvel::GUI {

using Korvel::Elmeter::T_MeterScript;
using Korvel::Elmeter::T_ScriptCmd_CM_GetSettings;
using Korvel::Elmeter::T_ScriptCmd_CM_SetSettings;

namespace {

const QStringList cm_miltiptofile_labels = {
    QStringLiteral("Технология"),    QStringLiteral("APN"),           QStringLiteral("Логин"),
    QStringLiteral("Пароль"),        QStringLiteral("Код оператора"), QStringLiteral("Тип авторизации"),
};
const QString cm_miltiptofile_msg_title = QStringLiteral("Сообщение");
const QString cm_miltiptofile_no_unit_data_msg_txt = QStringLiteral("Требуется сначала обновить данные");
const QString cm_miltiptofile_oper_type_redef_data_msg_txt =
    QStringLiteral("Не удалось сохранить изменения.\nКод оператора должен быть уникален в рамках технологии");
const QString cm_miltiptofile_no_write_msg_txt = QStringLiteral("Не удалось записать: ");
const std::wstring cm_miltiptofile_log_pref = L"Мультипрофили КМ";

// Two profiles of one technology may not name one operator; an entry without a known code names none.
bool cm_multiprofile_conflict(const T_CMMultiProfile& a, const T_CMMultiProfile& b)
{
    // Example: two rows of technology 0 that both use operator 3 conflict. Two rows that both hold
    // none_chosen do not, because has_operator_code is false for 255, and the uncoded entry never
    // conflicts either.
    return a.tech_type == b.tech_type && a.operator_code == b.operator_code
           && T_CMMultiprofileDialog::has_operator_code(a.operator_code);
}

// A module-settings command that reads and writes nothing.
void cm_multiprofile_ask_nothing(T_ScriptCmd_CM_GetSettings& cmd)
{
    // Every field of the command is switched off for both reading and writing, so the script
    // carries the command with no field to read or write.
    for (unsigned i = 0; i < cmd.GetCount_Fields(); ++i) {
        cmd.GetFieldOnIndex(i).Ptr->ReadMode = 0;
        cmd.GetFieldOnIndex(i).Ptr->WriteMode = 0;
    }
}

} // namespace

T_CMMultiProfileWidget::T_CMMultiProfileWidget(QWidget* parent, Korvel::System::TLog* parent_log)
    : QWidget(parent)
    , ui(std::make_unique<Ui::T_CMMultiProfileWidget>())
    , log(std::make_shared<Korvel::System::TLog>(parent_log, cm_miltiptofile_log_pref))
{
    ui->setupUi(this);
    ui->multiprofile_table->setColumnCount(cm_miltiptofile_labels.size());
    ui->multiprofile_table->setHorizontalHeaderLabels(cm_miltiptofile_labels);
    // Each title whole; the last column takes the rest.
    ui->multiprofile_table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    ui->multiprofile_table->horizontalHeader()->setStretchLastSection(true);
    connect(ui->edit_button, &QPushButton::clicked, this, &T_CMMultiProfileWidget::edit_button_clicked);
    connect(ui->reset_button, &QPushButton::clicked, this, &T_CMMultiProfileWidget::reset_button_clicked);
}

T_CMMultiProfileWidget::~T_CMMultiProfileWidget() = default;

// ================= units =================

void T_CMMultiProfileWidget::add_unit(const QString& unit)
{
    // insert would replace an existing list and lose its unsaved edits, so it runs only for a new
    // unit.
    if (!profiles.contains(unit))
        profiles.insert(unit, {});
}

void T_CMMultiProfileWidget::rm_unit(const QString& unit)
{
    profiles.remove(unit);
}

void T_CMMultiProfileWidget::fill(const QString& unit)
{
    cur_unit = unit;
    add_unit(unit);
    fill_widget();
}

void T_CMMultiProfileWidget::set_profiles(const QString& unit, const QVector<T_CMMultiProfile>& read)
{
    T_Profiles list;
    list.reserve(read.size());
    for (const T_CMMultiProfile& profile : read)
        list.append({profile, profile});
    // Edits to this unit that were not yet written are dropped with the old list.
    profiles.insert(unit, list);
    if (unit == cur_unit)
        fill_widget();
}

T_CMMultiProfileWidget::T_Profiles T_CMMultiProfileWidget::get_profiles(const QString& unit) const
{
    return profiles.value(unit);
}

// The rows of the profiles are not drawn yet: the module gives none.
void T_CMMultiProfileWidget::fill_widget()
{
    clear();
}

void T_CMMultiProfileWidget::clear()
{
    T_CommonFcns::clear_table(ui->multiprofile_table);
}

// ================= scripts =================

void T_CMMultiProfileWidget::request(T_MeterScript& script)
{
    const T_WaiterWidget own{this, QVariant(), T_WaiterWidget::own_record_index};
    emit has_script_request(cur_unit, &script, this, QVariant::fromValue(own));
}

void T_CMMultiProfileWidget::update()
{
    T_MeterScript script;
    if (auto* cmd = dynamic_cast<T_ScriptCmd_CM_GetSettings*>(script.AddNewItem(Korvel::Elmeter::C_SCTag_CM_Get)))
        cm_multiprofile_ask_nothing(*cmd);
    request(script);
}

void T_CMMultiProfileWidget::write()
{
    // A unit that was never filled, or was removed, has no list; the user is told to refresh first
    // and nothing is sent.
    if (!profiles.contains(cur_unit)) {
        T_CommonFcns::exec_msg(cm_miltiptofile_msg_title, cm_miltiptofile_no_unit_data_msg_txt);
        return;
    }
    T_MeterScript script;
    // The set command is passed as the get command it derives from, so its fields are cleared the
    // same way.
    if (auto* cmd = dynamic_cast<T_ScriptCmd_CM_SetSettings*>(script.AddNewItem(Korvel::Elmeter::C_SCTag_CM_Set)))
        cm_multiprofile_ask_nothing(*cmd);
    request(script);
}

QString T_CMMultiProfileWidget::get_write_err_str(const T_ScriptCmd_CM_SetSettings*) const
{
    return QString();
}

void T_CMMultiProfileWidget::script_has_result(const QString& unit, T_MeterScript& script, QWidget*)
{
    // A script that failed as a whole reports nothing and leaves the table as it is.
    if (!script.Result) {
        qDebug() << "Результаты скрипта не вывожу - т.к. он завершился полным обломом";
        return;
    }
    // Each set-settings command is checked, and every one with a non-empty error text gets its own
    // message.
    for (unsigned i = 0; i < script.GetCount(); ++i)
        if (const auto* cmd = dynamic_cast<const T_ScriptCmd_CM_SetSettings*>(script.GetItemOnIndex(i))) {
            const QString failed = get_write_err_str(cmd);
            if (!failed.isEmpty())
                T_CommonFcns::post_msg(cm_miltiptofile_msg_title, cm_miltiptofile_no_write_msg_txt + '\n' + failed);
        }
    if (unit == cur_unit)
        fill_widget();
}

// ================= edit =================

int T_CMMultiProfileWidget::chosen_row()
{
    const QTableWidgetItem* item = ui->multiprofile_table->currentItem();
    if (!item)
        return -1;
    const auto list = profiles.constFind(cur_unit);
    if (list == profiles.constEnd()) {
        T_CommonFcns::exec_msg(cm_miltiptofile_msg_title, cm_miltiptofile_no_unit_data_msg_txt);
        return -1;
    }
    // Example: a table of 3 rows against a list of 2 profiles rejects row 2 instead of indexing
    // past the list.
    const int row = item->row();
    if (row >= list->size()) {
        qDebug() << "Длина вектора не соответствует высоте таблицы";
        return -1;
    }
    return row;
}

void T_CMMultiProfileWidget::edit_button_clicked()
{
    const int row = chosen_row();
    if (row < 0)
        return;
    // exec below runs its own event loop, and a call to fill during it would change cur_unit; the
    // copy keeps the edit on the unit it started on.
    const QString unit = cur_unit;
    // The dialog shows the edited half, so repeated edits build on each other and a reset can
    // still undo them.
    const T_CMMultiProfile edited = profiles[unit][row].second;
    T_CMMultiprofileDialog dialog(this, edited, true);
    if (dialog.exec() != QDialog::Accepted)
        return;
    T_CMMultiProfile candidate = dialog.get_profile();
    // The row's technology is kept, so the conflict check below compares profiles within that
    // technology.
    candidate.tech_type = edited.tech_type;
    // The list may have changed while the dialog was open.
    const auto list = profiles.find(unit);
    if (list == profiles.end() || row >= list->size())
        return;
    // Example: editing row 1 to an operator that row 0 already uses in the same technology shows
    // the message and leaves row 1 as it was.
    for (int other = 0; other < list->size(); ++other)
        if (other != row && cm_multiprofile_conflict(candidate, (*list)[other].second)) {
            T_CommonFcns::exec_msg(cm_miltiptofile_msg_title, cm_miltiptofile_oper_type_redef_data_msg_txt);
            return;
        }
    (*list)[row].second = candidate;
    fill_widget();
}

void T_CMMultiProfileWidget::reset_button_clicked()
{
    const int row = chosen_row();
    if (row < 0)
        return;
    // chosen_row has already checked both the unit's list and the row, so these lookups find
    // existing entries.
    auto& entry = profiles[cur_unit][row];
    // The read half is copied over the edited one; only set_profiles ever sets that read half.
    entry.second = entry.first;
    fill_widget();
}

} // namespace Korvel::GUI
