/*
 * Shows the meter's status fields for the shown unit in a two-column table. update_button_clicked
 * emits a script with one status command; script_has_result copies the fields of each successful
 * status command into the unit's stored rows, and fill_table redraws the table from those rows.
 * Rows are kept only for units added through add_unit or fill, and rm_unit drops them. The buttons
 * follow the recorded state of the shown unit.
 */
#include "pages/configuration/t_configurationreadwidget.h"

#include "common/t_commonfcns.h"
#include "ui_t_configurationreadwidget.h"

#include <QDebug>
#include <QHeaderView>
#include <QStringList>
#include <QTableWidgetItem>

namespace Korvel::GUI {

using Korvel::Elmeter::T_MeterScript;
using Korvel::Elmeter::T_ScriptCmd_GetStatus;
using Korvel::Elmeter::T_ScriptCmdBase;

namespace {

const QStringList h_status_headers = {QStringLiteral("Параметр"), QStringLiteral("Значение")};
const QString status_not_read_txt = QStringLiteral("Не удалось прочитать слово состояния.");

} // namespace

T_ConfigurationReadWidget::T_ConfigurationReadWidget(QWidget* parent, Korvel::System::TLog*)
    : QWidget(parent)
    , ui(std::make_unique<Ui::T_ConfigurationReadWidget>())
{
    ui->setupUi(this);
    ui->status_bit_table->setHorizontalHeaderLabels(h_status_headers);
    ui->status_bit_table->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    connect(ui->update_button, &QPushButton::clicked, this, &T_ConfigurationReadWidget::update_button_clicked);
    connect(ui->cancel_button, &QPushButton::clicked, this, &T_ConfigurationReadWidget::cancel_button_clicked);
    connect_parent_signal(parent, SIGNAL(unit_has_state(QString, Korvel::GUI::E_UnitState)), this,
                          SLOT(unit_has_state(QString, Korvel::GUI::E_UnitState)));
}

T_ConfigurationReadWidget::~T_ConfigurationReadWidget() = default;

void T_ConfigurationReadWidget::fill(const QString& unit, E_UnitState state)
{
    // A new unit gets its row slot and shows its stored rows, which are empty the first time; a
    // repeat fill for the same unit only updates the buttons.
    if (unit != current_unit) {
        current_unit = unit;
        add_unit(unit);
        fill_table(unit);
    }
    unit_has_state(unit, state);
}

void T_ConfigurationReadWidget::add_unit(const QString& unit)
{
    // A known unit keeps its rows, so adding it again keeps its last reading.
    if (!unit_rows.contains(unit))
        unit_rows.insert(unit, {});
}

void T_ConfigurationReadWidget::rm_unit(const QString& unit)
{
    unit_rows.remove(unit);
}

void T_ConfigurationReadWidget::update_button_clicked()
{
    T_MeterScript script;
    script.AddNewItem(Korvel::Elmeter::C_SCTag_GetStatus);
    // add_info is left empty: a status result needs no routing record here.
    emit has_script_request(current_unit, &script, this, QVariant());
}

void T_ConfigurationReadWidget::cancel_button_clicked()
{
    emit cancel_has_state(current_unit, true, this);
}

void T_ConfigurationReadWidget::set_doing_script_buttons_mode(bool doing)
{
    ui->cancel_button->setEnabled(doing);
    ui->update_button->setEnabled(!doing);
}

void T_ConfigurationReadWidget::unit_has_state(QString name, E_UnitState state)
{
    // operator[] records the state even for a unit that was never added.
    unit_states[name] = state;
    if (name == current_unit)
        set_doing_script_buttons_mode(state == C_UnitState_Script);
}

// The buttons follow the shown unit's recorded state, whichever unit the cancel was for.
void T_ConfigurationReadWidget::cancel_has_result(const QString&, bool)
{
    qDebug() << "Скрипт был отменен у виджета конфигурации чтения";
    if (unit_states.contains(current_unit))
        set_doing_script_buttons_mode(unit_states.value(current_unit) == C_UnitState_Script);
}

void T_ConfigurationReadWidget::script_has_result(const QString& unit, T_MeterScript& script, QWidget*)
{
    // A failed script leaves the stored rows and the table as they were.
    if (!script.Result) {
        qDebug() << "Результаты скрипта не вывожу - т.к. он завершился полным обломом";
        return;
    }
    take_rows(unit, script);
    // Rows for another unit are stored but shown only when that unit is filled.
    if (unit == current_unit)
        fill_table(unit);
}

// Each status command replaces the unit's rows, so the last one of the script is kept.
void T_ConfigurationReadWidget::take_rows(const QString& unit, T_MeterScript& script)
{
    auto rows = unit_rows.find(unit);
    // A unit never added, or removed since the request, gets nothing stored, so a late result
    // after rm_unit is dropped.
    if (rows == unit_rows.end())
        return;
    // The loop ends at the first index for which GetItemOnIndex returns null; a command of another
    // type also stops it.
    for (unsigned i = 0; T_ScriptCmdBase* item = script.GetItemOnIndex(i); ++i) {
        const auto* cmd = dynamic_cast<const T_ScriptCmd_GetStatus*>(item);
        if (!cmd)
            break;
        // A refused read names no values: the rows read before stay, and the user is told why.
        if (!cmd->Result) {
            T_CommonFcns::post_msg(QString(), status_not_read_txt + QLatin1Char('\n')
                                                  + QString::fromStdWString(cmd->ResultError.GetFrStr()));
            continue;
        }
        rows->clear();
        // Only fields with AccessMode_Present become rows, named by the full object name, with the
        // value text from GetFrStr_Value(false).
        for (const Korvel::Elmeter::T_MeterValueBase* field : cmd->Status.PrintFields)
            if (field->AccessMode_Present)
                rows->push_back({QString::fromStdWString(field->ObjectName_Full),
                                 QString::fromStdWString(field->GetFrStr_Value(false))});
    }
}

void T_ConfigurationReadWidget::fill_table(const QString& unit)
{
    QTableWidget* table = ui->status_bit_table;
    // The table is emptied and refilled, so it shows exactly the unit's stored rows; an unknown
    // unit gives an empty table through value's default.
    T_CommonFcns::clear_table(table);
    for (const T_Row& row : unit_rows.value(unit)) {
        const int at = table->rowCount();
        // Each row is appended at the end, so the table keeps the stored order.
        table->insertRow(at);
        table->setItem(at, 0, new QTableWidgetItem(row.first));
        table->setItem(at, 1, new QTableWidgetItem(row.second));
    }
}

} // namespace Korvel::GUI
