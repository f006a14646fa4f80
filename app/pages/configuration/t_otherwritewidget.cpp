/*
 * Keeps, per unit, a list of writable single values with their current and new values, and shows
 * the current unit's list in a five-column table. fill only switches the shown unit and clears the
 * table; rows come back when redraw or a successful script result rebuilds the table from
 * unit_objects through fill_table. Edit and reset find the selected object by matching the first
 * column's text against full_name, change its new value and rebuild the table. update and write
 * are empty, so this page never sends a script of its own.
 */
#include "pages/configuration/t_otherwritewidget.h"

#include "common/t_commonfcns.h"
#include "pages/configuration/t_uniobjectdialog.h"
#include "ui_t_otherwritewidget.h"

#include <QDebug>
#include <QHeaderView>
#include <QMessageBox>
#include <QStringList>
#include <QTableWidgetItem>

#include <cmath>

namespace Korvel::GUI {

namespace {

// fill_table writes one cell per table column from a five-element array in this same order: name,
// logical name, units, current value, new value.
const QStringList h_other_headers = {QStringLiteral("Параметр"), QStringLiteral("ОБИС-код"),
                                     QStringLiteral("Единицы"), QStringLiteral("Текущее"),
                                     QStringLiteral("Новое")};
const QString need_read_txt = QStringLiteral("Требуется сначала прочитать данные из устройства.");
// Digits passed to to_str for both the current and the new value.
constexpr int value_digits = 3;

// The dialog gives a number as the user saw it; the list keeps it in the meter's units, like the current
// value, so the table shows it as typed.
T_UniValMeasureNVObject in_meter_units(T_UniValMeasureNVObject object)
{
    // Only integer and real values are converted; any other type comes back unchanged.
    const bool integer = object.value_type == T_UniValMeasureObject::C_Val_Integer;
    if (!integer && object.value_type != T_UniValMeasureObject::C_Val_Real)
        return object;
    const double value = T_CommonFcns::to_cmd_val(T_BaseWidget::data_view_stat, object.new_value.toDouble(),
                                                   object.scaler);
    // Integers keep the converted number rounded to the nearest whole, halves away from zero: a
    // conversion giving 12.5 is kept as 13.
    object.new_value = integer ? QVariant(static_cast<qlonglong>(std::llround(value))) : QVariant(value);
    return object;
}

} // namespace

T_OtherWriteWidget::T_OtherWriteWidget(QWidget* parent)
    : T_RedrawWidget(parent)
    , ui(std::make_unique<Ui::T_OtherWriteWidget>())
{
    ui->setupUi(this);
    QTableWidget* table = ui->other_objects_table;
    table->setHorizontalHeaderLabels(h_other_headers);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table->horizontalHeader()->setStretchLastSection(true);
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    connect(ui->edit_button, &QPushButton::clicked, this, &T_OtherWriteWidget::edit_button_clicked);
    connect(ui->reset_button, &QPushButton::clicked, this, &T_OtherWriteWidget::reset_button_clicked);
}

T_OtherWriteWidget::~T_OtherWriteWidget() = default;

void T_OtherWriteWidget::add_unit(const QString& unit)
{
    // A known unit keeps its list; adding it again does not wipe its objects.
    if (!unit_objects.contains(unit))
        unit_objects.insert(unit, {});
}

void T_OtherWriteWidget::rm_unit(const QString& unit)
{
    unit_objects.remove(unit);
}

// The unit's objects appear at the next refill.
void T_OtherWriteWidget::fill(const QString& unit, E_UnitState)
{
    // A repeated fill for the shown unit leaves the table as it is. A new unit gets an empty list
    // if it had none, and its table stays empty until redraw or a script result refills it.
    if (unit == current_unit)
        return;
    current_unit = unit;
    add_unit(unit);
    T_CommonFcns::clear_table(ui->other_objects_table);
}

bool T_OtherWriteWidget::has_unit_data() const
{
    // True while the unit has a list, even an empty one.
    return unit_objects.contains(current_unit);
}

void T_OtherWriteWidget::update() {}

void T_OtherWriteWidget::write() {}

void T_OtherWriteWidget::script_has_result(const QString& unit, Korvel::Elmeter::T_MeterScript& script, QWidget*)
{
    // A failed script leaves the table untouched. The script's contents are never read: a success
    // only rebuilds the table from the stored list, and only when it is for the shown unit.
    if (!script.Result) {
        qDebug() << "Результаты скрипта не вывожу - т.к. он завершился полным обломом";
        return;
    }
    if (unit == current_unit)
        fill_table(unit);
}

void T_OtherWriteWidget::cancel_has_result(const QString&, bool)
{
    qDebug() << "Скрипт был отменен у общего виджета Прочих объектов";
}

void T_OtherWriteWidget::redraw()
{
    qDebug() << "Начинаю перерисовывать виджет прочих объектов";
    fill_table(current_unit);
}

void T_OtherWriteWidget::set_objects(const QString& unit, const T_Objects& objects)
{
    // operator[] creates the list for a unit that had none.
    unit_objects[unit] = objects;
}

T_OtherWriteWidget::T_Objects T_OtherWriteWidget::objects_of(const QString& unit) const
{
    // QMap::value gives an empty list for an unknown unit.
    return unit_objects.value(unit);
}

void T_OtherWriteWidget::fill_table(const QString& unit)
{
    QTableWidget* table = ui->other_objects_table;
    // Cleared first, so a unit without a list shows an empty table.
    T_CommonFcns::clear_table(table);
    const auto objects = unit_objects.find(unit);
    if (objects == unit_objects.end())
        return;
    const T_DataViewCustomStruct& view = data_view_stat;
    for (const T_UniValMeasureNVObject& object : *objects) {
        const QString cells[] = {
            object.full_name,
            object.logical_name,
            T_CommonFcns::to_edizm_str(view, object.scaler),
            T_CommonFcns::to_str(view, object.value, object.scaler, value_digits),
            T_CommonFcns::to_str(view, object.new_value, object.scaler, value_digits),
        };
        // Rows follow the list order, but selected_object finds an object by its name, not by its
        // row.
        const int at = table->rowCount();
        table->insertRow(at);
        for (int column = 0; column < table->columnCount(); ++column)
            table->setItem(at, column, new QTableWidgetItem(cells[column]));
    }
    // Selecting the first cell gives edit and reset a current item without a click.
    if (table->rowCount() > 0)
        table->setCurrentCell(0, 0);
}

int T_OtherWriteWidget::selected_object()
{
    QTableWidget* table = ui->other_objects_table;
    const QTableWidgetItem* current = table->currentItem();
    // The name comes from column 0 of the current row, whichever column holds the current cell.
    const QTableWidgetItem* name = current ? table->item(current->row(), 0) : nullptr;
    if (!name)
        return -1;
    const auto objects = unit_objects.constFind(current_unit);
    // Only a missing list is told to the user; no selection or an unmatched name returns -1
    // silently.
    if (objects == unit_objects.constEnd()) {
        QMessageBox box(QMessageBox::NoIcon, QString(), need_read_txt, QMessageBox::Ok, this);
        box.exec();
        return -1;
    }
    // The first object with the row's name wins, so objects sharing a full_name all resolve to the
    // first one.
    for (std::size_t i = 0; i < objects->size(); ++i)
        if ((*objects)[i].full_name == name->text())
            return static_cast<int>(i);
    return -1;
}

void T_OtherWriteWidget::edit_button_clicked()
{
    const int index = selected_object();
    if (index < 0)
        return;
    // Copied before the modal dialog: fill may switch current_unit while it runs, and the edit
    // must land in the unit it was started for.
    const QString unit = current_unit;
    const auto at = static_cast<std::size_t>(index);
    T_UniObjectDialog dialog(this, unit_objects.value(unit).at(at), data_view_stat);
    const bool accepted = dialog.exec() == QDialog::Accepted;
    // The unit may have been dropped while the dialog was open.
    auto objects = unit_objects.find(unit);
    // The size check also covers a list replaced by set_objects with fewer entries while the
    // dialog was open.
    if (accepted && objects != unit_objects.end() && at < objects->size())
        (*objects)[at] = in_meter_units(dialog.get_object());
    // Rebuilt for whatever unit is shown now, which may differ from the edited one.
    fill_table(current_unit);
}

void T_OtherWriteWidget::reset_button_clicked()
{
    const int index = selected_object();
    if (index < 0)
        return;
    // The index is valid here because selected_object has just found it in this unit's list; an
    // invalid QVariant leaves the object with no new value.
    unit_objects[current_unit][static_cast<std::size_t>(index)].new_value = QVariant();
    fill_table(current_unit);
}

} // namespace Korvel::GUI
