/*
 * One SIM card's diagnostics page, keeping a T_CMDiagnostic record per unit and showing the record
 * of the current unit. update builds a read script whose command is marked for this page's SIM
 * diagnostics and sends it out with the page's own waiter record. Results come back through
 * script_has_result, get_script_to_container and script_to_container, which write the unit's
 * record. fill and fill_widget clear every field and then write the stored record, so what is
 * shown always comes from the map and never straight from a script.
 */
#include "pages/modules/t_cmdiagnosticwidget.h"

#include "common/t_basewidget.h"
#include "common/t_commonfcns.h"
#include "script/zr_scmd_cm.h"
#include "ui_t_cmdiagnosticwidget.h"

#include <QDebug>
#include <QHeaderView>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabBar>
#include <QTableWidget>

namespace Korvel::GUI {

using Korvel::Elmeter::T_MeterScript;
using Korvel::Elmeter::T_MeterValue_ExtGSMDiagnostic;
using Korvel::Elmeter::T_MeterValue_GSMDiagnostic;
using Korvel::Elmeter::T_ScriptCmd_CM_GetSettings;
using Korvel::Elmeter::T_ScriptCmd_CM_SetSettings;

namespace {

const std::wstring cm_diag_log_pref = L"Диагностика КМ";
const QString cm_diag_no_data_txt = QStringLiteral("Нет данных");
// Labels columns 0 and 1, which fill_widget_cell_info fills with the id and the signal level.
const QStringList cm_diag_cells_headers{QStringLiteral("id"), QStringLiteral("Уровень сигнала")};
// The active SIM number of a record whose SIM value was not given.
constexpr uint8_t cm_diag_no_sim = 255;

QTableWidgetItem* cm_diag_cell(uint64_t number)
{
    // QTableWidget::setItem takes ownership of the item. The uint64_t parameter takes every
    // numeric cell field without narrowing.
    auto* item = new QTableWidgetItem(QString::number(number));
    item->setTextAlignment(Qt::AlignCenter);
    return item;
}

// A long text shows from its start.
void cm_diag_show(QLineEdit* edit, const QString& text)
{
    edit->setText(text);
    // Moving the cursor to 0 scrolls the edit back to the start of the text.
    edit->setCursorPosition(0);
}

// A number the names do not cover is shown as the module gave it.
QString cm_diag_sim_text(const T_CMDiagnostic::T_CMExtendedDiagnostic& ext)
{
    // 255 is what get_ext_diag leaves when no SIM value came.
    if (ext.sim == cm_diag_no_sim)
        return cm_diag_no_data_txt;
    const QString name = ext.get_sim();
    // For example, sim 1 shows "SIM1" and sim 7 shows "7".
    return name.isEmpty() ? QString::number(ext.sim) : name;
}

} // namespace

// A sim other than 1 or 2 still reads SIM 1's values in update, because set_sim_read_mode treats
// it as SIM 1, but script_to_container then discards the results.
T_CMDiagnosticWidget::T_CMDiagnosticWidget(QWidget* parent, Korvel::System::TLog* parent_log, unsigned char sim)
    : QWidget(parent)
    , ui(std::make_unique<Ui::T_CMDiagnosticWidget>())
    , log(std::make_shared<Korvel::System::TLog>(parent_log, cm_diag_log_pref))
    , sim(sim)
{
    ui->setupUi(this);
    ui->adjacent_cells_table->setHorizontalHeaderLabels(cm_diag_cells_headers);
    ui->adjacent_cells_table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    ui->adjacent_cells_table->horizontalHeader()->setStretchLastSection(true);
    connect(ui->cell_info_button, &QRadioButton::clicked, this, &T_CMDiagnosticWidget::cell_info_button_clicked);
    connect(ui->adjacent_cells_button, &QRadioButton::clicked, this,
            &T_CMDiagnosticWidget::adjacent_cells_button_clicked);
    // Starts on the cell info page with the tab bar hidden; the radio buttons switch between the
    // pages instead.
    ui->cell_info_button->setChecked(true);
    ui->cell_tab->setCurrentIndex(0);
    ui->cell_tab->tabBar()->hide();
    // The module's neighbour cells are not read.
    ui->adjacent_cells_button->hide();
    T_CommonFcns::fit_column({ui->cm_operator_label, ui->reg_status_label, ui->csd_status_label, ui->ps_status_label,
                              ui->fix_time_label, ui->cell_id_label, ui->signal_strength_label, ui->location_id_label,
                              ui->ber_label, ui->mob_c_code_label, ui->mob_n_code_label, ui->channel_number_label,
                              ui->msisdn_number_label, ui->net_type_label, ui->sim_label, ui->iccid_sim_label,
                              ui->imsi_label, ui->imei_label, ui->sw_version_label});
}

T_CMDiagnosticWidget::~T_CMDiagnosticWidget() = default;

void T_CMDiagnosticWidget::cell_info_button_clicked()
{
    ui->cell_tab->setCurrentIndex(0);
}

void T_CMDiagnosticWidget::adjacent_cells_button_clicked()
{
    ui->cell_tab->setCurrentIndex(1);
}

// ================= units =================

void T_CMDiagnosticWidget::fill(const QString& unit)
{
    qDebug() << "Заполняю виджет Диагностики КМ";
    // cur_unit is set before add_unit, so a first fill creates a record with state Never, which
    // shows empty fields.
    cur_unit = unit;
    add_unit(unit);
    fill_widget();
}

void T_CMDiagnosticWidget::add_unit(const QString& unit)
{
    // An existing record is kept, so moving back to a unit that was already read shows its stored
    // data again.
    if (!diagnostics.contains(unit))
        diagnostics.insert(unit, T_CMDiagnostic());
}

void T_CMDiagnosticWidget::rm_unit(const QString& unit)
{
    diagnostics.remove(unit);
}

// ================= the read =================

void T_CMDiagnosticWidget::update()
{
    T_MeterScript script(-1);
    // dynamic_cast gives null when the added item is not a get-settings command, and then no
    // request is sent.
    auto* cmd = dynamic_cast<T_ScriptCmd_CM_GetSettings*>(script.AddNewItem(Korvel::Elmeter::C_SCTag_CM_Get));
    if (!cmd)
        return;
    set_sim_read_mode(*cmd, sim, true);
    // own_record_index marks this record as the page's own; the container wraps it inside a record
    // of its own.
    const T_WaiterWidget own{this, QVariant(), T_WaiterWidget::own_record_index};
    // The script lives only until update returns, so the request has to be taken in full during
    // the emit.
    emit has_script_request(cur_unit, &script, this, QVariant::fromValue(own));
}

void T_CMDiagnosticWidget::script_has_result(const QString& unit, T_MeterScript& script, QWidget*)
{
    // A failed script leaves the stored record as it was.
    if (!script.Result) {
        qDebug() << "Результаты скрипта не вывожу - т.к. он завершился полным обломом";
        return;
    }
    get_script_to_container(unit, script);
}

void T_CMDiagnosticWidget::get_script_to_container(const QString& unit, T_MeterScript& script)
{
    // The loop ends at the first null item. A command that is also a T_ScriptCmd_CM_SetSettings is
    // skipped, and each command that remains rewrites the unit's record, so the last one wins.
    for (unsigned i = 0; const auto* item = script.GetItemOnIndex(i); ++i)
        if (const auto* cmd = dynamic_cast<const T_ScriptCmd_CM_GetSettings*>(item);
            cmd && !dynamic_cast<const T_ScriptCmd_CM_SetSettings*>(item))
            script_to_container(unit, cmd);
}

// A diagnostics value the module did not give is named in each of its fields.
void T_CMDiagnosticWidget::script_to_container(const QString& unit, const T_ScriptCmd_CM_GetSettings* cmd)
{
    // Guards the two-way choices below, which would otherwise treat every number other than 2 as
    // SIM 1.
    if (sim != 1 && sim != 2) {
        qDebug() << "Неизвестный номер SIM";
        return;
    }
    const T_MeterValue_GSMDiagnostic& diag = sim == 2 ? cmd->GSMDiagnostic_SIM2 : cmd->GSMDiagnostic_SIM1;
    const T_MeterValue_ExtGSMDiagnostic& ext = sim == 2 ? cmd->ExtGSMDiagnostic_SIM2 : cmd->ExtGSMDiagnostic_SIM1;
    T_CMDiagnostic record;
    // The base part is judged as a whole: when it is not good, all four texts become the no-data
    // text and the serving cell gets NoValue through the null pointer.
    const bool given = diag.IsGood();
    record.operator_name = given ? cm_shown_text(diag.Operator) : cm_diag_no_data_txt;
    record.reg_status = given ? cm_shown_text(diag.Status) : cm_diag_no_data_txt;
    record.csd_status = given ? cm_shown_text(diag.CSD_Status) : cm_diag_no_data_txt;
    record.ps_status = given ? cm_shown_text(diag.PDT_Status) : cm_diag_no_data_txt;
    record.serving_cell = T_CMDiagnostic::get_sell_info(given ? &diag : nullptr);
    // Copied whatever its status; fill_widget checks IsGood before showing it.
    record.capture_time = diag.CaptureTime;
    // Judged by its own status, independently of the base part.
    record.ext_diag = T_CMDiagnostic::get_ext_diag(ext.IsGood() ? &ext : nullptr);
    // Filled even when neither part came, so the fields show the no-data text rather than staying
    // empty.
    record.state = T_CMDiagnostic::C_State_Filled;
    // Replaces any earlier record, and also brings back a record for a unit that rm_unit had
    // removed.
    diagnostics.insert(unit, record);
}

// ================= showing =================

void T_CMDiagnosticWidget::clear()
{
    for (QLineEdit* edit : {ui->cm_operator_edit, ui->reg_status_edit, ui->csd_status_edit, ui->ps_status_edit,
                            ui->fix_time_edit, ui->msisdn_number_edit, ui->net_type_edit, ui->sim_edit,
                            ui->iccid_sim_edit, ui->imsi_edit, ui->imei_edit, ui->sw_version_edit})
        edit->clear();
    clear_cell_info();
}

void T_CMDiagnosticWidget::clear_cell_info()
{
    for (QLineEdit* edit : {ui->cell_id_edit, ui->signal_strength_edit, ui->location_id_edit, ui->ber_edit,
                            ui->mob_c_code_edit, ui->mob_n_code_edit, ui->channel_number_edit})
        edit->clear();
    T_CommonFcns::clear_table(ui->adjacent_cells_table);
}

// A unit never read shows empty fields.
void T_CMDiagnosticWidget::fill_widget()
{
    // Cleared first, so a unit without a record does not keep the previous unit's text on show.
    clear();
    const auto found = diagnostics.constFind(cur_unit);
    if (found == diagnostics.cend() || found->state != T_CMDiagnostic::C_State_Filled)
        return;
    cm_diag_show(ui->cm_operator_edit, found->operator_name);
    cm_diag_show(ui->reg_status_edit, found->reg_status);
    cm_diag_show(ui->csd_status_edit, found->csd_status);
    cm_diag_show(ui->ps_status_edit, found->ps_status);
    cm_diag_show(ui->fix_time_edit, found->capture_time.IsGood()
                                        ? QString::fromStdWString(found->capture_time.GetFrStr_Value(false))
                                        : cm_diag_no_data_txt);
    fill_widget_cell_info();
    const T_CMDiagnostic::T_CMExtendedDiagnostic& ext = found->ext_diag;
    // An extended part with NoValue is still shown, its texts all being the no-data text.
    if (ext.state == T_CMDiagnostic::C_State_Never)
        return;
    cm_diag_show(ui->msisdn_number_edit, ext.msisdn);
    cm_diag_show(ui->net_type_edit, ext.net_type);
    cm_diag_show(ui->sim_edit, cm_diag_sim_text(ext));
    cm_diag_show(ui->iccid_sim_edit, ext.iccid);
    cm_diag_show(ui->imsi_edit, ext.imsi);
    cm_diag_show(ui->imei_edit, ext.imei);
    cm_diag_show(ui->sw_version_edit, ext.sw_version);
}

void T_CMDiagnosticWidget::fill_widget_cell_info()
{
    // Cleared again so that this method also works when it is called on its own.
    clear_cell_info();
    const auto found = diagnostics.constFind(cur_unit);
    if (found == diagnostics.cend())
        return;
    const T_CMDiagnostic::T_ServingCellInfo& cell = found->serving_cell;
    const std::pair<QLineEdit*, uint64_t> fields[] = {
        {ui->cell_id_edit, cell.cell_id}, {ui->signal_strength_edit, cell.signal_quality},
        {ui->location_id_edit, cell.location_id}, {ui->ber_edit, cell.ber},
        {ui->mob_c_code_edit, cell.mcc}, {ui->mob_n_code_edit, cell.mnc},
        {ui->channel_number_edit, cell.channel_number}};
    // With NoValue every field shows the no-data text instead of the zeros the record holds.
    const bool given = cell.state == T_CMDiagnostic::C_State_Filled;
    for (const auto& [edit, number] : fields)
        edit->setText(given ? QString::number(number) : cm_diag_no_data_txt);
    // Only neighbours whose state is Filled get a row, appended in the order they are stored.
    for (const T_CMDiagnostic::T_CellInfo& adjacent : found->adjacent_cells) {
        if (adjacent.state != T_CMDiagnostic::C_State_Filled)
            continue;
        const int row = ui->adjacent_cells_table->rowCount();
        ui->adjacent_cells_table->insertRow(row);
        ui->adjacent_cells_table->setItem(row, 0, cm_diag_cell(adjacent.cell_id));
        ui->adjacent_cells_table->setItem(row, 1, cm_diag_cell(adjacent.signal_quality));
    }
}

} // namespace Korvel::GUI
