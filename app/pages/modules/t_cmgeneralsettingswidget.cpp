/*
 * Builds the request that restarts a communication module's modem and reports when the module says
 * the restart failed. A button click fills a single set-settings command with the restart flag
 * alone and emits it with this widget as its own waiter. The host sends it to the unit last passed
 * to fill, then hands the finished script back to script_has_result.
 */
#include "pages/modules/t_cmgeneralsettingswidget.h"

#include "common/t_commonfcns.h"
#include "script/zr_scmd_cm.h"
#include "ui_t_cmgeneralsettingswidget.h"

#include <QDebug>

namespace Korvel::GUI {

using Korvel::Elmeter::T_MeterScript;
using Korvel::Elmeter::T_ScriptCmd_CM_SetSettings;

namespace {

const std::wstring cm_general_log_pref = L"Основные настроки  КМ";
// script_has_result joins this text and the action's name with a line break.
const QString cm_restart_failed_txt = QStringLiteral("Не удалось записать или выполнить: ");
const QString cm_restart_txt = QStringLiteral("Перезагрузку модема");

} // namespace

T_CMGeneralSettingsWidget::T_CMGeneralSettingsWidget(QWidget* parent, Korvel::System::TLog* parent_log)
    : QWidget(parent)
    , ui(std::make_unique<Ui::T_CMGeneralSettingsWidget>())
    , log(std::make_shared<Korvel::System::TLog>(parent_log, cm_general_log_pref))
{
    ui->setupUi(this);
    connect(ui->reset_button, &QPushButton::clicked, this, &T_CMGeneralSettingsWidget::reset_button_clicked);
}

T_CMGeneralSettingsWidget::~T_CMGeneralSettingsWidget() = default;

// The state is ignored: only the unit that the next restart goes to is kept.
void T_CMGeneralSettingsWidget::fill(const QString& unit, E_UnitState)
{
    cur_unit = unit;
}

void T_CMGeneralSettingsWidget::add_unit(const QString&) {}

void T_CMGeneralSettingsWidget::rm_unit(const QString&) {}

// The module's restart and nothing else: every setting the command could write is left out.
void T_CMGeneralSettingsWidget::reset_button_clicked()
{
    T_MeterScript script(-1);
    // If the tag yields no set-settings command, the click ends with nothing sent.
    auto* cmd = dynamic_cast<T_ScriptCmd_CM_SetSettings*>(script.AddNewItem(Korvel::Elmeter::C_SCTag_CM_Set));
    if (!cmd)
        return;
    T_CommonFcns::set_all_disable(cmd);
    cmd->RestartCmd = true;
    const T_WaiterWidget own{this, QVariant(), T_WaiterWidget::own_record_index};
    emit has_script_request(cur_unit, &script, this, QVariant::fromValue(own));
}

void T_CMGeneralSettingsWidget::script_has_result(const QString& unit, T_MeterScript& script, QWidget*, QVariant)
{
    if (!script.Result) {
        qDebug() << "Результаты скрипта не вывожу - т.к. он завершился полным обломом";
        return;
    }
    // A result with no unit reports nothing, even a failed restart.
    if (unit.isEmpty())
        return;
    // The walk ends at the first index that gives no item.
    for (unsigned i = 0; const auto* item = script.GetItemOnIndex(i); ++i) {
        const auto* cmd = dynamic_cast<const T_ScriptCmd_CM_SetSettings*>(item);
        // Other commands, and commands without the restart flag, are passed over; each failed
        // restart gets its own message.
        if (cmd && cmd->RestartCmd && !T_CommonFcns::succeeded(cmd->Result_Restart))
            T_CommonFcns::post_msg(QStringLiteral("Сообщение"), cm_restart_failed_txt + "\n" + cm_restart_txt);
    }
}

void T_CMGeneralSettingsWidget::cancel_has_result(const QString&, bool)
{
    qDebug() << "Скрипт был отменен у Главных настроек КМ";
}

} // namespace Korvel::GUI
