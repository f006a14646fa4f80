#include "pages/readings/t_meterrdwidget.h"

#include "common/gui_constants.h"
#include "common/t_commonfcns.h"
#include "pages/readings/t_diagramdialog.h"
#include "script/zr_scmd_passport.h"
#include "ui_t_meterrdwidget.h"
#include "values/zr_meterenums.h"
#include "zr_error.h"

#include <QAbstractItemView>
#include <QDebug>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStringList>
#include <QTableWidget>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <limits>
#include <tuple>
#include <vector>

namespace Korvel::GUI {

using Korvel::Elmeter::T_MeterScript;
using Korvel::Elmeter::T_MeterValueBase;
using Korvel::Elmeter::T_MeterValue_Scaled;
using Korvel::Elmeter::T_MeterValue_Variant;
using Korvel::Elmeter::T_ScriptCmd_GetCurReading;

namespace {

const std::wstring meterr_log_pref = L"Текущие показания";
const QString mr_no_data_msg_txt = QStringLiteral("Данные не загружены");
const QString cmd_error_txt = QStringLiteral("Ошибка создания команды скрипта на получение");
const QString refused_line_txt = QStringLiteral("Счётчик не дал %1 %2: %3.");
const QString no_phasors_txt = QStringLiteral("Нет данных для векторной диаграммы: %1.");
const QString no_power_txt = QStringLiteral("Нет данных для диаграммы мощности: %1.");
const QString more_objects_txt = QStringLiteral(" и ещё %1");
const QString meter_answer_txt = QStringLiteral("ответ «%1»");
const QString meter_answers_txt = QStringLiteral("ответы %1");
const QString not_read_txt = QStringLiteral("нет среди прочитанных");
// A line of refusals names this many objects, then counts the rest: at the window's first size it stays one line.
constexpr int named_refusals = 2;

const QStringList tariff_columns_names{"Параметр", "Итого", "Тариф 1", "Тариф 2", "Тариф 3", "Тариф 4"};
const QStringList phase_tariff_columns_names{"Параметр", "L1", "L2", "L3"};
const QStringList main_param_columns_names{"ОБИС-код", "Параметр", "Значение", "Единицы измерения"};
const QStringList other_registers_columns_names = main_param_columns_names;
const QStringList other_objects_columns_names{"ОБИС-код", "Параметр", "Значение"};
// The least widths of the columns: of the tariff, phase and other objects' tables, and of the registers' ones.
constexpr int number_column_width = 100;
constexpr int measure_column_width = 150;

// The angles of the vector diagram.
const QString u1u2_obis = QStringLiteral("1.0.81.7.10.255");
const QString u2u3_obis = QStringLiteral("1.0.81.7.21.255");
const QString u3u1_obis = QStringLiteral("1.0.81.7.2.255");
const QString i1u1_obis = QStringLiteral("1.0.81.7.4.255");
const QString i2u2_obis = QStringLiteral("1.0.81.7.15.255");
const QString i3u3_obis = QStringLiteral("1.0.81.7.26.255");
const QString u1u3_obis = QStringLiteral("1.0.81.7.20.255");
const QString u1i1_obis = QStringLiteral("1.0.81.7.40.255");
const QString u2i2_obis = QStringLiteral("1.0.81.7.51.255");
const QString u3i3_obis = QStringLiteral("1.0.81.7.62.255");
// The power triangle.
const QString cos_obis = QStringLiteral("1.0.13.7.0.255");
const QString tan_obis = QStringLiteral("1.0.131.7.0.255");
const QString active_obis = QStringLiteral("1.0.1.7.0.255");
const QString reactive_obis = QStringLiteral("1.0.3.7.0.255");

using T_Angle = double T_DiagramData::*;
// The angle a code names, and the one the other way round, which makes 360 with it.
struct S_AngleCode {
    const QString& obis;
    T_Angle angle;
    T_Angle counterpart;
};
const S_AngleCode angle_codes[] = {
    {u1u2_obis, &T_DiagramData::u1u2, nullptr},
    {u2u3_obis, &T_DiagramData::u2u3, nullptr},
    {u3u1_obis, &T_DiagramData::u3u1, &T_DiagramData::u1u3},
    {i1u1_obis, &T_DiagramData::i1u1, &T_DiagramData::u1i1},
    {i2u2_obis, &T_DiagramData::i2u2, &T_DiagramData::u2i2},
    {i3u3_obis, &T_DiagramData::i3u3, &T_DiagramData::u3i3},
    {u1u3_obis, &T_DiagramData::u1u3, &T_DiagramData::u3u1},
    {u1i1_obis, &T_DiagramData::u1i1, &T_DiagramData::i1u1},
    {u2i2_obis, &T_DiagramData::u2i2, &T_DiagramData::i2u2},
    {u3i3_obis, &T_DiagramData::u3i3, &T_DiagramData::i3u3},
};
const std::pair<const QString&, double T_PowerData::*> power_codes[] = {
    {cos_obis, &T_PowerData::cos_phi},
    {tan_obis, &T_PowerData::tan_phi},
    {active_obis, &T_PowerData::active_power},
    {reactive_obis, &T_PowerData::reactive_power},
};
// What each diagram draws from: every entry needs a number of one of its codes, the first of which names it when
// none came. The phasors take the angles between the voltages and each current's to its voltage; the triangle
// its factor and the signs of both powers.
const std::vector<QStringList> phasor_needs{
    {u1u2_obis}, {u2u3_obis}, {i1u1_obis, u1i1_obis}, {i2u2_obis, u2i2_obis}, {i3u3_obis, u3i3_obis}};
const std::vector<QStringList> power_needs{{cos_obis}, {tan_obis}, {active_obis}, {reactive_obis}};

// The group each tab reads, and its name in the message when its command cannot be made.
struct S_TabGroup {
    uint32_t T_ScriptCmd_GetCurReading::*read_mode;
    const char* name;
};
const S_TabGroup tab_groups[T_MeterRdWidget::C_RdTab_Count] = {
    {&T_ScriptCmd_GetCurReading::ReadMode_ByTarif, "текущих показаний"},
    {&T_ScriptCmd_GetCurReading::ReadMode_ByPhases, "пофазных значений"},
    {&T_ScriptCmd_GetCurReading::ReadMode_ElNet, "основных параметров сети"},
    {&T_ScriptCmd_GetCurReading::ReadMode_Other, "прочих регистов"},
    {&T_ScriptCmd_GetCurReading::ReadMode_OtherData, "прочих объектов данных"},
};

// A cell of a tariff or phase row that has no good value: shown as "-".
constexpr double no_value = std::numeric_limits<double>::quiet_NaN();

// By tariff number: the total, then tariffs 1 to 4.
const std::array<double T_UniTariffObject::*, 5> tariff_cells{&T_UniTariffObject::total, &T_UniTariffObject::tariff1,
                                                              &T_UniTariffObject::tariff2, &T_UniTariffObject::tariff3,
                                                              &T_UniTariffObject::tariff4};
// By phase number 1 to 3.
const std::array<double T_UniThreePhasesObject::*, 3> phase_cells{
    &T_UniThreePhasesObject::l1, &T_UniThreePhasesObject::l2, &T_UniThreePhasesObject::l3};

QString text_of(const Korvel::System::UnicodeString& text)
{
    return QString::fromStdWString(text);
}

double shown_value(const T_MeterValue_Scaled& value)
{
    return value.IsGood() ? value.Value : no_value;
}

// What a value the meter did not give shows in its words ("Не поддерживается"); empty for one it gave and for
// one not asked.
QString refusal_text(const T_MeterValueBase& value)
{
    return value.IsGood() || value.IsEmpty() ? QString() : text_of(value.GetFrStr_Value(true));
}

// The meter's answer that kept a value from being read; empty for a value given, not asked, or sent in a form
// not taken (that is our failure, which the value's own text tells).
QString meter_answer(const T_MeterValueBase& value)
{
    using namespace Korvel::Elmeter;
    if (value.Status != C_MVS_NotSupported && value.Status != C_MVS_AccessDenied && value.Status != C_MVS_Bad)
        return QString();
    if (IsMeterAnswer_DataAccessResult(value.BadReason))
        return text_of(Korvel::System::TError::GetErrText(value.BadReason));
    return value.Status == C_MVS_Bad ? QString() : text_of(value.GetFrStr_Value(true));
}

void add_refusal(QVector<S_ReadingRefusal>& refusals, const T_MeterValueBase& value)
{
    const QString answer = meter_answer(value);
    if (!answer.isEmpty())
        refusals.append({text_of(value.SourceCosemObject.Obis.GetAsDecString()), answer});
}

// "1.0.1.8.0.255, 1.0.1.8.1.255 и ещё 68 — ответ «Объект не определён»"; several answers are each counted, as
// are the objects not read at all.
QString refusal_summary(const QVector<S_ReadingRefusal>& refusals)
{
    QStringList codes;
    for (int i = 0; i < std::min(named_refusals, refusals.size()); ++i)
        codes << refusals[i].obis;
    QString text = codes.join(QStringLiteral(", "));
    if (refusals.size() > named_refusals)
        text += more_objects_txt.arg(refusals.size() - named_refusals);
    QStringList answers;
    QVector<int> counts;
    int not_read = 0;
    for (const S_ReadingRefusal& refusal : refusals) {
        if (refusal.answer.isEmpty()) {
            ++not_read;
            continue;
        }
        const int at = answers.indexOf(refusal.answer);
        if (at >= 0) {
            ++counts[at];
        } else {
            answers << refusal.answer;
            counts << 1;
        }
    }
    QStringList parts;
    if (answers.size() == 1) {
        parts << meter_answer_txt.arg(answers[0]);
    } else if (!answers.isEmpty()) {
        QStringList counted;
        for (int i = 0; i < answers.size(); ++i)
            counted << QStringLiteral("«%1» (%2)").arg(answers[i]).arg(counts[i]);
        parts << meter_answers_txt.arg(counted.join(QStringLiteral(", ")));
    }
    if (not_read > 0)
        parts << (parts.isEmpty() ? not_read_txt : QStringLiteral("%1 (%2)").arg(not_read_txt).arg(not_read));
    return text + QStringLiteral(" — ") + parts.join(QStringLiteral(", "));
}

// The count stands in the genitive after "не дал": "1 значения", "21 значения", "11 значений", "5 значений".
QString values_word(int count)
{
    return count % 10 == 1 && count % 100 != 11 ? QStringLiteral("значения") : QStringLiteral("значений");
}

QString refusal_line(const QVector<S_ReadingRefusal>& refusals)
{
    if (refusals.isEmpty())
        return QString();
    return refused_line_txt.arg(refusals.size()).arg(values_word(refusals.size()), refusal_summary(refusals));
}

template <class TRow>
S_ReadRow<TRow> named_row(const T_ScriptCmd_GetCurReading::S_TPH_Value& group)
{
    S_ReadRow<TRow> row;
    row.full_name = text_of(group.FictObis_NameRU_Full);
    row.short_name = text_of(group.FictObis_NameRU_Short);
    row.scaler = group.Scaler;
    return row;
}

// A tariff value by its tariff number; one without a number (-1) by its position.
std::ptrdiff_t tariff_cell_of(const T_MeterValue_Scaled& value, std::size_t position)
{
    return value.Tarif == -1 ? static_cast<std::ptrdiff_t>(position) : value.Tarif;
}

std::ptrdiff_t phase_cell_of(const T_MeterValue_Scaled& value, std::size_t)
{
    return value.Phase - 1;
}

// One row per group, each value in the cell that cell_of gives it (a value without a cell is left out); a later
// value of the same cell wins, and a cell without a good value holds no_value and the value's refusal.
template <class TRow, std::size_t N, class TCellOf>
QVector<S_ReadRow<TRow>> number_rows(const std::vector<T_ScriptCmd_GetCurReading::S_TPH_Value>& groups,
                                     const std::array<double TRow::*, N>& cells, TCellOf cell_of)
{
    QVector<S_ReadRow<TRow>> rows;
    for (const T_ScriptCmd_GetCurReading::S_TPH_Value& group : groups) {
        auto row = named_row<TRow>(group);
        for (auto cell : cells) {
            row.*cell = no_value;
            row.refusals << QString();
        }
        for (std::size_t position = 0; position < group.Value.size(); ++position) {
            const std::ptrdiff_t index = cell_of(group.Value[position], position);
            if (index < 0 || static_cast<std::size_t>(index) >= N)
                continue;
            row.*cells[static_cast<std::size_t>(index)] = shown_value(group.Value[position]);
            row.refusals[static_cast<int>(index)] = refusal_text(group.Value[position]);
        }
        rows << row;
    }
    return rows;
}

// A row for every value asked: its number, or its refusal in its words.
QVector<S_ReadRow<T_UniValMeasureObject>> measured_rows(const std::vector<T_MeterValue_Scaled>& values)
{
    QVector<S_ReadRow<T_UniValMeasureObject>> rows;
    for (const T_MeterValue_Scaled& value : values) {
        if (value.IsEmpty())
            continue;
        S_ReadRow<T_UniValMeasureObject> row;
        row.logical_name = text_of(value.SourceCosemObject.Obis.GetAsDecString());
        row.full_name = text_of(value.ObjectName_Full);
        row.short_name = text_of(value.ObjectName_Short);
        row.scaler = value.Scaler;
        if (value.IsGood()) {
            row.value = QVariant(value.Value);
            row.value_type = T_UniValMeasureObject::C_Val_Real;
        } else {
            row.refusals << refusal_text(value);
        }
        rows << row;
    }
    return rows;
}

QVector<S_ReadingRefusal> scaled_refusals(const std::vector<T_MeterValue_Scaled>& values)
{
    QVector<S_ReadingRefusal> refusals;
    for (const T_MeterValue_Scaled& value : values)
        add_refusal(refusals, value);
    return refusals;
}

QVector<S_ReadingRefusal> group_refusals(const std::vector<T_ScriptCmd_GetCurReading::S_TPH_Value>& groups)
{
    QVector<S_ReadingRefusal> refusals;
    for (const T_ScriptCmd_GetCurReading::S_TPH_Value& group : groups)
        for (const T_MeterValue_Scaled& value : group.Value)
            add_refusal(refusals, value);
    return refusals;
}

QVector<S_ReadingRefusal> variant_refusals(const std::vector<T_MeterValue_Variant>& values)
{
    QVector<S_ReadingRefusal> refusals;
    for (const T_MeterValue_Variant& value : values)
        if (value.Get())
            add_refusal(refusals, *value.Get());
    return refusals;
}

// Why a diagram cannot be drawn: each entry it needs that has no number among the rows, named by the code of it
// the meter refused, or by its first code when none was read. Empty when every entry has its number.
QString missing_for(const QString& text, const QVector<S_ReadRow<T_UniValMeasureObject>>& rows,
                    const QVector<S_ReadingRefusal>& refused, const std::vector<QStringList>& needs)
{
    QVector<S_ReadingRefusal> missing;
    for (const QStringList& codes : needs) {
        const bool given = std::any_of(rows.cbegin(), rows.cend(), [&](const T_UniValMeasureObject& row) {
            bool is_number = false;
            row.value.toDouble(&is_number);
            return is_number && codes.contains(row.logical_name);
        });
        if (given)
            continue;
        const auto answer = std::find_if(refused.cbegin(), refused.cend(),
                                         [&](const S_ReadingRefusal& refusal) { return codes.contains(refusal.obis); });
        missing << (answer != refused.cend() ? *answer : S_ReadingRefusal{codes.first(), QString()});
    }
    return missing.isEmpty() ? QString() : text.arg(refusal_summary(missing));
}

// A number under the data view, or what stands where the meter gave none: its refusal, "-" when not asked.
QString reading_text(double value, const Korvel::Elmeter::T_DLMS_Scaler& scaler, const QString& refusal)
{
    if (!std::isnan(value))
        return T_CommonFcns::to_str(T_BaseWidget::data_view_stat, value, scaler, 3);
    return refusal.isEmpty() ? invalid_data_txt : refusal;
}

QString unit_text(const Korvel::Elmeter::T_DLMS_Scaler& scaler)
{
    return T_CommonFcns::to_edizm_str(T_BaseWidget::data_view_stat, scaler);
}

// The quantity with its unit, for the rows whose cells carry only numbers.
QString name_with_unit(const T_UniBaseObject& row, const Korvel::Elmeter::T_DLMS_Scaler& scaler)
{
    const QString unit = unit_text(scaler);
    return unit.isEmpty() ? row.full_name : row.full_name + QStringLiteral(", ") + unit;
}

void clear_table(QTableWidget* table)
{
    for (int row = table->rowCount() - 1; row >= 0; --row)
        table->removeRow(row);
}

// Cells from first_centred on are centred; vertically too, level with the names beside them.
void append_row(QTableWidget* table, const QStringList& cells, int first_centred)
{
    const int row = table->rowCount();
    table->insertRow(row);
    for (int column = 0; column < cells.size(); ++column) {
        auto* item = new QTableWidgetItem(cells.at(column));
        if (column >= first_centred)
            item->setTextAlignment(Qt::AlignCenter);
        table->setItem(row, column, item);
    }
}

void fit_column(QTableWidget* table, int column)
{
    table->horizontalHeader()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
}

// A refusal is wider than a number: the columns are at least as wide as the widest cell of the value columns
// from first on, so that none is cut.
void fit_values(QTableWidget* table, int first, int least)
{
    const QAbstractItemView& view = *table;
    int widest = least;
    for (int column = first; column < table->columnCount(); ++column)
        widest = std::max(widest, view.sizeHintForColumn(column));
    table->horizontalHeader()->setMinimumSectionSize(widest);
}

// Tariff and phase rows: the quantity with its unit, then its numbers.
template <class TRow, std::size_t N>
void fill_numbers_table(QTableWidget* table, const QVector<S_ReadRow<TRow>>& rows,
                        const std::array<double TRow::*, N>& cells)
{
    clear_table(table);
    for (const S_ReadRow<TRow>& row : rows) {
        QStringList texts{name_with_unit(row, row.scaler)};
        for (std::size_t cell = 0; cell < N; ++cell)
            texts << reading_text(row.*cells[cell], row.scaler, row.refusals.value(static_cast<int>(cell)));
        append_row(table, texts, 1);
    }
    fit_column(table, 0);
    fit_values(table, 1, number_column_width);
}

} // namespace

T_MeterRdWidget::T_MeterRdWidget(QWidget* parent, Korvel::System::TLog* parent_log)
    : T_RedrawWidget(parent)
    , ui(std::make_unique<Ui::T_MeterRdWidget>())
    , log(std::make_shared<Korvel::System::TLog>(parent_log, meterr_log_pref))
{
    ui->setupUi(this);
    const std::tuple<QTableWidget*, const QStringList&, int> tables[] = {
        {ui->tariff_table, tariff_columns_names, number_column_width},
        {ui->phase_tariff_table, phase_tariff_columns_names, number_column_width},
        {ui->main_param_table, main_param_columns_names, measure_column_width},
        {ui->other_registers_table, other_registers_columns_names, measure_column_width},
        {ui->other_objects_table, other_objects_columns_names, number_column_width},
    };
    for (const auto& [table, columns, min_width] : tables) {
        table->setColumnCount(columns.size());
        table->setHorizontalHeaderLabels(columns);
        table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
        table->horizontalHeader()->setMinimumSectionSize(min_width);
    }
    // Nothing to read before a unit is shown.
    ui->update_button->setEnabled(false);
    ui->cancel_button->setEnabled(false);

    connect(ui->update_button, &QPushButton::clicked, this, &T_MeterRdWidget::update_button_clicked);
    connect(ui->cancel_button, &QPushButton::clicked, this, &T_MeterRdWidget::cancel_button_clicked);
    connect(ui->vd_button, &QPushButton::clicked, this, &T_MeterRdWidget::show_diagram);
    connect(ui->meter_rd_tab_widget, &QTabWidget::currentChanged, this, &T_MeterRdWidget::current_tab_changed);
    connect_parent_signal(parent, SIGNAL(unit_has_state(QString, Korvel::GUI::E_UnitState)), this,
                          SLOT(unit_has_state(QString, Korvel::GUI::E_UnitState)));
    ui->meter_rd_tab_widget->setCurrentIndex(C_RdTab_MainParam);
    ui->meter_rd_tab_widget->setCurrentIndex(C_RdTab_Tariff);
}

T_MeterRdWidget::~T_MeterRdWidget() = default;

// ================= units =================

void T_MeterRdWidget::add_unit(const QString& unit)
{
    if (tariff_rows.contains(unit))
        tariff_rows.insert(unit, {});
    if (phase_rows.contains(unit))
        phase_rows.insert(unit, {});
    if (main_param_rows.contains(unit))
        main_param_rows.insert(unit, {});
    if (other_register_rows.contains(unit))
        other_register_rows.insert(unit, {});
    if (other_object_values.contains(unit))
        other_object_values.insert(unit, {});
    if (refusals.contains(unit))
        refusals.insert(unit, {});
}

void T_MeterRdWidget::rm_unit(const QString& unit)
{
    tariff_rows.remove(unit);
    phase_rows.remove(unit);
    main_param_rows.remove(unit);
    other_register_rows.remove(unit);
    other_object_values.remove(unit);
    refusals.remove(unit);
}

// A unit keeps the phase kind it was first shown with until another unit is shown.
void T_MeterRdWidget::fill(const QString& unit, E_UnitState state, E_Type_of_Clients, E_Protocols,
                           E_MeterPhase phase)
{
    if (unit != current_unit) {
        current_unit = unit;
        phase_kind = phase;
    }
    if (phase_kind == C_MPh_NoPhases)
        ui->meter_rd_tab_widget->setTabEnabled(C_RdTab_Phases, false);
    else if (phase_kind == C_MPh_Phases)
        ui->meter_rd_tab_widget->setTabEnabled(C_RdTab_Phases, true);
    update_vd_button();
    fill_tables(unit);
    unit_has_state(unit, state);
}

void T_MeterRdWidget::redraw()
{
    fill_tables(current_unit);
}

// ================= requests =================

void T_MeterRdWidget::update_button_clicked()
{
    request(current_unit, static_cast<E_ReadingsTab>(ui->meter_rd_tab_widget->currentIndex()));
}

// One command that reads only the tab's group.
void T_MeterRdWidget::request(const QString& unit, E_ReadingsTab tab)
{
    if (unit.isEmpty() || tab < 0 || tab >= C_RdTab_Count)
        return;
    T_MeterScript script;
    auto* cmd = dynamic_cast<T_ScriptCmd_GetCurReading*>(script.AddNewItem(Korvel::Elmeter::C_SCTag_GetCurReadings));
    if (!cmd) {
        qDebug() << cmd_error_txt << tab_groups[tab].name;
        return;
    }
    for (const S_TabGroup& group : tab_groups)
        cmd->*group.read_mode = 0;
    cmd->ReadMode_Counters = 0;
    cmd->*tab_groups[tab].read_mode = 1;
    emit has_script_request(unit, &script, this, QVariant(static_cast<int>(tab)));
}

void T_MeterRdWidget::cancel_button_clicked()
{
    emit cancel_has_state(current_unit, true, this);
}

// ================= results =================

// The table shown is drawn again whatever tab asked: it shows what is stored for the unit.
void T_MeterRdWidget::script_has_result(const QString& unit, T_MeterScript& script, QWidget*, QVariant)
{
    if (!script.Result) {
        qDebug() << "Результаты скрипта не вывожу - т.к. он завершился полным обломом";
        return;
    }
    script_to_container(unit, script);
    if (unit != current_unit) {
        qDebug() << "Не текущее отображаемое устройство запрашивао данные.";
        return;
    }
    fill_current_table(unit);
}

void T_MeterRdWidget::cancel_has_result(const QString&, bool)
{
    qDebug() << "Скрипт был отменен у виджета Показаний";
}

void T_MeterRdWidget::script_to_container(const QString& unit, const T_MeterScript& script)
{
    for (unsigned i = 0;; ++i) {
        const auto* cmd = dynamic_cast<const T_ScriptCmd_GetCurReading*>(script.GetItemOnIndex(i));
        if (!cmd)
            return;
        auto& told = refusals[unit];
        if (cmd->ReadMode_ByTarif) {
            tariff_rows.insert(unit, number_rows(cmd->TarifValues, tariff_cells, tariff_cell_of));
            told[C_RdTab_Tariff] = group_refusals(cmd->TarifValues);
        }
        if (cmd->ReadMode_ByPhases) {
            phase_rows.insert(unit, number_rows(cmd->PhasesValues, phase_cells, phase_cell_of));
            told[C_RdTab_Phases] = group_refusals(cmd->PhasesValues);
        }
        if (cmd->ReadMode_ElNet) {
            main_param_rows.insert(unit, measured_rows(cmd->ElNetValues));
            told[C_RdTab_MainParam] = scaled_refusals(cmd->ElNetValues);
        }
        if (cmd->ReadMode_Other) {
            other_register_rows.insert(unit, measured_rows(cmd->OtherValues));
            told[C_RdTab_OtherRegisters] = scaled_refusals(cmd->OtherValues);
        }
        if (cmd->ReadMode_OtherData) {
            other_objects_to_container(unit, *cmd);
            told[C_RdTab_OtherObjects] = variant_refusals(cmd->OtherData);
        }
    }
}

void T_MeterRdWidget::other_objects_to_container(const QString& unit, const T_ScriptCmd_GetCurReading& cmd)
{
    QVector<T_MeterValue_Variant> values;
    for (const T_MeterValue_Variant& value : cmd.OtherData)
        if (value.Get() && !value.Get()->IsEmpty())
            values << value;
    other_object_values.insert(unit, values);
}

// ================= tables =================

void T_MeterRdWidget::fill_tables(const QString& unit)
{
    for (int tab = 0; tab < C_RdTab_Count; ++tab)
        fill_table(static_cast<E_ReadingsTab>(tab), unit);
    show_refusals();
}

void T_MeterRdWidget::fill_current_table(const QString& unit)
{
    fill_table(static_cast<E_ReadingsTab>(ui->meter_rd_tab_widget->currentIndex()), unit);
    show_refusals();
}

// The shown tab's last read says in one line what the meter did not give, and why.
void T_MeterRdWidget::show_refusals()
{
    const int tab = ui->meter_rd_tab_widget->currentIndex();
    const QString line =
        tab >= 0 && tab < C_RdTab_Count ? refusal_line(refusals.value(current_unit)[static_cast<std::size_t>(tab)])
                                        : QString();
    ui->refusal_label->setText(line);
    ui->refusal_label->setVisible(!line.isEmpty());
}

void T_MeterRdWidget::fill_table(E_ReadingsTab tab, const QString& unit)
{
    switch (tab) {
    case C_RdTab_Tariff:
        fill_numbers_table(ui->tariff_table, tariff_rows.value(unit), tariff_cells);
        break;
    case C_RdTab_Phases:
        fill_numbers_table(ui->phase_tariff_table, phase_rows.value(unit), phase_cells);
        break;
    case C_RdTab_MainParam:
        fill_measure_table(ui->main_param_table, main_param_rows.value(unit));
        break;
    case C_RdTab_OtherRegisters:
        fill_measure_table(ui->other_registers_table, other_register_rows.value(unit));
        break;
    case C_RdTab_OtherObjects:
        fill_other_objects_table(unit);
        break;
    default:
        break;
    }
}

void T_MeterRdWidget::fill_measure_table(QTableWidget* table, const QVector<S_ReadRow<T_UniValMeasureObject>>& rows)
{
    clear_table(table);
    for (const S_ReadRow<T_UniValMeasureObject>& row : rows) {
        const bool refused = !row.refusals.isEmpty();
        append_row(table,
                   {row.logical_name, row.full_name,
                    refused ? row.refusals.first()
                            : T_CommonFcns::to_str(T_BaseWidget::data_view_stat, row.value, row.scaler, 3),
                    refused ? QString() : unit_text(row.scaler)},
                   2);
    }
    // A logical name cut short would name another object.
    fit_column(table, 0);
    fit_column(table, 1);
    fit_values(table, 2, measure_column_width);
}

void T_MeterRdWidget::fill_other_objects_table(const QString& unit)
{
    clear_table(ui->other_objects_table);
    for (const T_MeterValue_Variant& variant : other_object_values.value(unit)) {
        const T_MeterValueBase* value = variant.Get();
        append_row(ui->other_objects_table,
                   {text_of(value->SourceCosemObject.Obis.GetAsDecString()), text_of(value->ObjectName_Full),
                    text_of(value->GetFrStr_Value(true))},
                   ui->other_objects_table->columnCount());
    }
    // A logical name cut short would name another object.
    fit_column(ui->other_objects_table, 0);
    fit_column(ui->other_objects_table, 1);
}

// ================= tabs and buttons =================

void T_MeterRdWidget::current_tab_changed(int)
{
    update_vd_button();
    fill_current_table(current_unit);
}

// The diagram needs the per-phase angles.
void T_MeterRdWidget::update_vd_button()
{
    ui->vd_button->setVisible(ui->meter_rd_tab_widget->currentIndex() == C_RdTab_MainParam
                              && phase_kind == C_MPh_Phases);
}

void T_MeterRdWidget::unit_has_state(QString name, E_UnitState state)
{
    if (name == current_unit)
        set_doing_script_buttons_mode(state == C_UnitState_Script);
}

void T_MeterRdWidget::set_doing_script_buttons_mode(bool is_doing)
{
    ui->cancel_button->setEnabled(is_doing);
    ui->update_button->setEnabled(!is_doing);
}

// ================= vector diagram =================

void T_MeterRdWidget::show_diagram()
{
    const auto found = main_param_rows.constFind(current_unit);
    if (found == main_param_rows.constEnd()) {
        T_CommonFcns::exec_msg(msg_title, mr_no_data_msg_txt);
        return;
    }
    T_DiagramData data;
    T_PowerData power;
    for (const T_UniValMeasureObject& row : *found)
        check_log_name(data, power, row);
    const QVector<S_ReadingRefusal> refused = refusals.value(current_unit)[C_RdTab_MainParam];
    data.no_data = missing_for(no_phasors_txt, *found, refused, phasor_needs);
    power.no_data = missing_for(no_power_txt, *found, refused, power_needs);
    T_DiagramDialog dialog(this, data, power);
    dialog.exec();
}

void T_MeterRdWidget::check_log_name(T_DiagramData& data, T_PowerData& power, const T_UniValMeasureObject& row)
{
    bool is_number = false;
    const double value = row.value.toDouble(&is_number);
    if (!is_number)
        return;
    for (const S_AngleCode& code : angle_codes)
        if (row.logical_name == code.obis) {
            data.*code.angle = value;
            if (code.counterpart)
                data.*code.counterpart = 360 - value;
            return;
        }
    for (const auto& [obis, member] : power_codes)
        if (row.logical_name == obis) {
            power.*member = value;
            return;
        }
}

} // namespace Korvel::GUI
