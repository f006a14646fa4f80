/*
 * Keeps, per unit, the meter's power-quality threshold sets, each paired with the user's edit, and
 * shows the current unit's sets in a six-column table. update and write build scripts and hand
 * them to the container through has_script_request. script_has_result puts the returned set and
 * get commands into the map and redraws if that unit is shown. Edits come from the threshold
 * dialog opened on the selected row. They live in the pair's second half until a load replaces the
 * unit's sets or reset drops them. The hidden OBIS column is the key that ties a table row back to
 * its pair.
 */
#include "pages/configuration/t_limitwidget.h"

#include "common/t_commonfcns.h"
#include "pages/configuration/t_qualitydialog.h"
#include "script/zr_scmd_limiter.h"
#include "ui_t_limitwidget.h"

#include <QDebug>
#include <QHeaderView>
#include <QMessageBox>
#include <QStringList>
#include <QTableWidgetItem>

namespace Korvel::GUI {

using Korvel::Elmeter::T_MeterScript;
using Korvel::Elmeter::T_MeterValue_QualitySet;
using Korvel::Elmeter::T_MeterValue_Scaled;
using Korvel::Elmeter::T_ScriptCmd_GetLimiters;
using Korvel::Elmeter::T_ScriptCmd_SetLimiters;
using Korvel::Elmeter::T_ScriptCmdBase;
using Korvel::Elmeter::T_ScriptCmdResult;

namespace {

// The header order must match E_QualityColumn, since fill_limit_table places cells by column
// index.
const QStringList h_limit_headers = {QStringLiteral("Параметр"),
                                     QStringLiteral("ОБИС-код"),
                                     QStringLiteral("Значение порога, Min"),
                                     QStringLiteral("Значение порога, Max"),
                                     QStringLiteral("Время выхода за порог"),
                                     QStringLiteral("Новое значение")};
const QString min_limit_txt = QStringLiteral("Min: ");
const QString max_limit_txt = QStringLiteral("Max: ");
const QString pause_limit_txt = QStringLiteral("Время выхода за порог: ");
const QString off_limit_txt = QStringLiteral("<Порог отключен>");
const QString no_limit_txt = QStringLiteral("-");
const QString limits_no_write_msg_txt = QStringLiteral("Не удалось записать: ");
const QString limits_txt = QStringLiteral("Пороги качества");
const QString need_update_limits_msg_txt = QStringLiteral("Требуется сначала прочитать данные из устройства.");
const QString limits_msg_title = QStringLiteral("Сообщение");
const QString set_gone_msg_txt =
    QStringLiteral("Набор порогов «%1» (%2) отсутствует в последних данных устройства. Изменения не сохранены.");

// These are indices into both the header list and the cells array built in fill_limit_table.
// C_QualityCol_New must stay last, because the fill loop runs from Name to New.
enum E_QualityColumn : int {
    C_QualityCol_Name = 0,
    C_QualityCol_Obis = 1,
    C_QualityCol_Min = 2,
    C_QualityCol_Max = 3,
    C_QualityCol_Pause = 4,
    C_QualityCol_New = 5,
};

// A set's status doubles as the edit mark on the second half of a pair: good means the user's edit
// counts, bad means there is none.
constexpr auto edited_status = Korvel::Elmeter::C_MVS_Good;
constexpr auto not_edited_status = Korvel::Elmeter::C_MVS_Bad;

bool is_edited(const T_MeterValue_QualitySet& second)
{
    return second.Status == edited_status;
}

QString obis_text(const T_MeterValue_QualitySet& set)
{
    return QString::fromStdWString(set.SourceCosemObject.Obis.GetAsDecString());
}

// What the meter did not give shows as its status, not as a number.
QString threshold_text(const T_MeterValue_Scaled& value)
{
    // Any status but good shows the value's own status text in place of a number.
    if (value.Status != Korvel::Elmeter::C_MVS_Good)
        return QString::fromStdWString(value.GetFrStr_Value(false));
    return T_CommonFcns::to_val_with_edizm_str(T_BaseWidget::data_view_stat, value.Value, value.Scaler, 3,
                                               QStringLiteral(" "));
}

// The power and power-factor kinds switch their maximum off with 0.
QString max_text(const T_MeterValue_QualitySet& set)
{
    QString text = threshold_text(set.MaxValue);
    const bool can_be_off = set.Type == Korvel::Elmeter::C_Type_PAMAX ||
                            set.Type == Korvel::Elmeter::C_Type_PAMAX_P || set.Type == Korvel::Elmeter::C_Type_PwrFact;
    // The off mark is appended only for these kinds, and only when the reading is good and exactly
    // 0.
    if (can_be_off && set.MaxValue.Status == Korvel::Elmeter::C_MVS_Good && set.MaxValue.Value == 0)
        text += QLatin1Char(' ') + off_limit_txt;
    return text;
}

QString pause_text(const T_MeterValue_Scaled& value)
{
    if (value.Status != Korvel::Elmeter::C_MVS_Good)
        return QString::fromStdWString(value.GetFrStr_Value(false));
    // The 'g' format keeps six significant digits: a pause of 1234567 shows as 1.23457e+06, while
    // 30 shows as 30.
    return QString::number(value.Value, 'g', 6) + QLatin1Char(' ') + QString::fromStdWString(value.GetFrStr_Edizm());
}

// The same number in the meter's register: equal after the scaler's rounding.
bool same_register_value(const T_MeterValue_Scaled& read, const T_MeterValue_Scaled& edited)
{
    // A read value whose status is not good never matches, so a good edit over it is always sent.
    return read.Status == Korvel::Elmeter::C_MVS_Good && read.GetRAWInt() == edited.GetRAWInt();
}

// The same value, status and number alike.
bool same_value(const T_MeterValue_Scaled& a, const T_MeterValue_Scaled& b)
{
    // Used only by edit_button_clicked, to tell which values the user left as they were when the
    // dialog opened.
    return a.Status == b.Status && a.Value == b.Value;
}

// The set as read, asking the meter to write only the values the user changed; an untouched value keeps its
// exact reading and is not sent.
T_MeterValue_QualitySet to_write(const T_MeterValue_QualitySet& read, const T_MeterValue_QualitySet& second)
{
    T_MeterValue_QualitySet set = read;
    // All write modes and write results are reset first, so nothing from an earlier write goes out
    // again or is read back as this write's result.
    set.SetWiteMode_All(0);
    set.WriteResult_MinValue = T_ScriptCmdResult();
    set.WriteResult_MaxValue = T_ScriptCmdResult();
    set.WriteResult_TimeValue = T_ScriptCmdResult();
    // An unedited pair yields the set as read, with no value marked for writing.
    if (!is_edited(second))
        return set;
    // Each of the three values Val indexes is skipped when the meter does not provide it, when the
    // edit is not good, or when it rounds to the register value already held.
    for (unsigned i = 0; i < 3; ++i) {
        const T_MeterValue_Scaled& edited = second.Val(i);
        T_MeterValue_Scaled& value = set.Val(i);
        if (!value.AccessMode_Present || edited.Status != Korvel::Elmeter::C_MVS_Good ||
            same_register_value(value, edited))
            continue;
        // Only a changed value takes the edit and is flagged; the others keep their read value
        // with write mode 0.
        value.SetGood(edited.Value);
        value.WriteMode = 1;
    }
    return set;
}

} // namespace

T_LimitWidget::T_LimitWidget(QWidget* parent, T_HelpHandler* help_handler)
    : T_RedrawWidget(parent)
    , ui(std::make_unique<Ui::T_LimitWidget>())
    , help_handler(help_handler)
{
    // setupUi must run first, because the table and buttons exist only after it.
    ui->setupUi(this);
    QTableWidget* table = ui->limit_table;
    table->setHorizontalHeaderLabels(h_limit_headers);
    // Columns size to their text, and the last one takes the remaining width.
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table->horizontalHeader()->setStretchLastSection(true);
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    connect(ui->edit_button, &QPushButton::clicked, this, &T_LimitWidget::edit_button_clicked);
    connect(ui->reset_button, &QPushButton::clicked, this, &T_LimitWidget::reset_button_clicked);
}

T_LimitWidget::~T_LimitWidget() = default;

// ================= the page protocol =================

void T_LimitWidget::add_unit(const QString& unit)
{
    // An existing unit keeps its pairs; only a new unit starts empty.
    if (!limits.contains(unit))
        limits.insert(unit, T_Pairs());
}

void T_LimitWidget::rm_unit(const QString& unit)
{
    limits.remove(unit);
}

void T_LimitWidget::fill(const QString& unit, E_UnitState)
{
    // Switching units makes sure the new unit has an entry. The table is refilled in every case,
    // even for the same unit.
    if (unit != current_unit) {
        current_unit = unit;
        add_unit(unit);
    }
    fill_limit_table(current_unit);
}

bool T_LimitWidget::has_unit_data() const
{
    // True once the unit has an entry, which add_unit and fill both create before any read.
    return limits.contains(current_unit);
}

void T_LimitWidget::update()
{
    T_MeterScript script;
    // Only the quality sets are asked for. If the item is not of the expected type, the script
    // still goes out without the mode set.
    if (auto* cmd = dynamic_cast<T_ScriptCmd_GetLimiters*>(script.AddNewItem(Korvel::Elmeter::C_SCTag_GetLimiters)))
        cmd->WorkMode = T_ScriptCmd_GetLimiters::C_OnlyQualitySet;
    request(script);
}

void T_LimitWidget::write()
{
    // Taken as a copy, so the pairs used to build the script cannot change under it.
    const T_Pairs pairs = limits.value(current_unit);
    // Empty for a unit never read, and also for one whose last read brought no sets.
    if (pairs.isEmpty()) {
        T_CommonFcns::exec_msg(limits_msg_title, need_update_limits_msg_txt);
        return;
    }
    T_MeterScript script;
    auto* set_cmd = dynamic_cast<T_ScriptCmd_SetLimiters*>(script.AddNewItem(Korvel::Elmeter::C_SCTag_SetLimiters));
    // The table then shows what the meter holds, written or not.
    auto* get_cmd = dynamic_cast<T_ScriptCmd_GetLimiters*>(script.AddNewItem(Korvel::Elmeter::C_SCTag_GetLimiters));
    if (!set_cmd || !get_cmd) {
        qDebug() << "Ошибка. Получение объекта скрипта на запись Лимитеров";
        return;
    }
    set_cmd->WorkMode = T_ScriptCmd_GetLimiters::C_OnlyQualitySet;
    get_cmd->WorkMode = T_ScriptCmd_GetLimiters::C_OnlyQualitySet;
    // Every pair goes into the set command, edited or not; to_write marks only the changed values
    // for writing.
    for (const T_Pair& pair : pairs)
        set_cmd->QualitySet.push_back(to_write(pair.first, pair.second));
    request(script);
}

void T_LimitWidget::request(T_MeterScript& script)
{
    // The page itself is named as the waiter, with its own-record index passed along as the
    // add-info value.
    const T_WaiterWidget own{this, QVariant(), T_WaiterWidget::own_record_index};
    emit has_script_request(current_unit, &script, this, QVariant::fromValue(own));
}

void T_LimitWidget::cancel_has_result(const QString&, bool)
{
    qDebug() << "Скрипт был отменен у виджета порогов качества";
}

void T_LimitWidget::redraw()
{
    qDebug() << "Начинаю перерисовывать виджет порогов качества";
    fill_limit_table(current_unit);
}

// ================= results =================

void T_LimitWidget::script_has_result(const QString& unit, T_MeterScript& script, QWidget*)
{
    // A failed script leaves the unit's sets and edits untouched.
    if (!script.Result) {
        qDebug() << "Результаты скрипта не вывожу - т.к. он завершился полным обломом";
        return;
    }
    // Set results are taken before get results, so the read-back at the end of a write's script is
    // what stays in the map.
    set_script_to_container(unit, script);
    get_script_to_container(unit, script);
    if (unit == current_unit)
        fill_limit_table(current_unit);
}

// A load replaces the unit's sets and drops its edits.
void T_LimitWidget::script_to_limiters_container(const QString& unit, const T_ScriptCmd_GetLimiters* cmd)
{
    if (!cmd)
        return;
    // Every pair starts with a second half that carries only the bad status, so no set counts as
    // edited after a load.
    T_MeterValue_QualitySet not_edited;
    not_edited.Status = not_edited_status;
    T_Pairs pairs;
    // Sets the meter does not provide are dropped here, so they never reach the table or a write.
    for (const T_MeterValue_QualitySet& set : cmd->QualitySet)
        if (set.AccessMode_Present)
            pairs.push_back(T_Pair(set, not_edited));
    // Replaces the whole unit entry, so edits of the earlier sets are gone.
    limits[unit] = pairs;
}

void T_LimitWidget::set_script_to_container(const QString& unit, T_MeterScript& script)
{
    // Walks the script up to the first item that is not a set command; a null from GetItemOnIndex
    // also ends the loop.
    for (unsigned i = 0; T_ScriptCmdBase* item = script.GetItemOnIndex(i); ++i) {
        const auto* cmd = dynamic_cast<const T_ScriptCmd_SetLimiters*>(item);
        if (!cmd)
            break;
        // Failures are read from the command's own results before the container is replaced.
        const QString failures = get_err_str(cmd);
        script_to_limiters_container(unit, cmd);
        // The result arrives inside the frame's hand-off: the message waits for the event loop.
        if (!failures.isEmpty())
            T_CommonFcns::post_msg(limits_msg_title, limits_no_write_msg_txt + QLatin1Char('\n') + failures);
    }
}

void T_LimitWidget::get_script_to_container(const QString& unit, T_MeterScript& script)
{
    // Every item that is not a set command is taken as a get command. An item of any other type
    // casts to null, which script_to_limiters_container ignores.
    for (unsigned i = 0; T_ScriptCmdBase* item = script.GetItemOnIndex(i); ++i)
        if (!dynamic_cast<const T_ScriptCmd_SetLimiters*>(item))
            script_to_limiters_container(unit, dynamic_cast<const T_ScriptCmd_GetLimiters*>(item));
}

QString T_LimitWidget::get_err_str(const T_ScriptCmd_SetLimiters* cmd) const
{
    QStringList names;
    for (const T_MeterValue_QualitySet& set : cmd->QualitySet) {
        // A set is named only if at least one of its three write results failed.
        if (!T_CommonFcns::failed(set.WriteResult_MinValue) && !T_CommonFcns::failed(set.WriteResult_MaxValue) &&
            !T_CommonFcns::failed(set.WriteResult_TimeValue))
            continue;
        const QString name = T_QualityDialog::get_name(set);
        // Uses the dialog's name for the set, or the OBIS code when that name is empty.
        names << (name.isEmpty() ? obis_text(set) : name);
    }
    // When no single set is to blame but the command as a whole failed, the part's name stands for
    // the failure.
    if (names.isEmpty() && (!cmd->Result || T_CommonFcns::failed(cmd->WriteResult_QualitySet)))
        names << limits_txt;
    return names.join(QLatin1Char('\n'));
}

// ================= the table =================

void T_LimitWidget::limit_table_clear()
{
    // Removing rows from the last one up keeps the remaining indices valid.
    for (int row = ui->limit_table->rowCount() - 1; row >= 0; --row)
        ui->limit_table->removeRow(row);
}

void T_LimitWidget::fill_limit_table(const QString& unit)
{
    QTableWidget* table = ui->limit_table;
    limit_table_clear();
    if (!limits.contains(unit))
        return;
    for (const T_Pair& pair : limits[unit]) {
        const T_MeterValue_QualitySet& set = pair.first;
        if (!set.AccessMode_Present)
            continue;
        // The order follows E_QualityColumn. A value the set lacks shows as the dash, and the
        // new-value cell stays empty unless the pair is edited.
        const QString cells[] = {
            T_QualityDialog::get_name(set),
            obis_text(set),
            set.MinValue.AccessMode_Present ? threshold_text(set.MinValue) : no_limit_txt,
            set.MaxValue.AccessMode_Present ? max_text(set) : no_limit_txt,
            set.TimeValue.AccessMode_Present ? pause_text(set.TimeValue) : no_limit_txt,
            is_edited(pair.second) ? get_new_obj_str(pair.second) : QString(),
        };
        const int at = table->rowCount();
        table->insertRow(at);
        // The table takes ownership of each new item.
        for (int column = C_QualityCol_Name; column <= C_QualityCol_New; ++column)
            table->setItem(at, column, new QTableWidgetItem(cells[column]));
        // The new value is longer than its column is wide on most screens.
        table->item(at, C_QualityCol_New)->setToolTip(cells[C_QualityCol_New]);
        qDebug() << cells[C_QualityCol_Name] << " тип " << set.Type << " наличие минимального "
                 << set.MinValue.AccessMode_Present << " наличие максимального " << set.MaxValue.AccessMode_Present
                 << " наличие времени " << set.TimeValue.AccessMode_Present << " тип величины времени"
                 << set.TimeValue.Scaler.Edizm << " default " << set.DefMin << set.DefMax << set.DefTime;
    }
    // Selecting the first cell gives edit and reset a row to work on without a click.
    if (table->rowCount() > 0)
        table->setCurrentCell(0, 0);
    // The column is hidden but still filled, because selected_pair reads the OBIS code from it to
    // find the pair.
    table->setColumnHidden(C_QualityCol_Obis, true);
}

// Only the parts the set has are joined, so a set with only a maximum gives one part and no
// separator.
QString T_LimitWidget::get_new_obj_str(const T_MeterValue_QualitySet& set)
{
    QStringList parts;
    if (set.MinValue.AccessMode_Present)
        parts << min_limit_txt + threshold_text(set.MinValue);
    if (set.MaxValue.AccessMode_Present)
        parts << max_limit_txt + max_text(set);
    if (set.TimeValue.AccessMode_Present)
        parts << pause_limit_txt + pause_text(set.TimeValue);
    return parts.join(QStringLiteral(", "));
}

// ================= editing =================

T_LimitWidget::T_Pair* T_LimitWidget::selected_pair()
{
    QTableWidget* table = ui->limit_table;
    const QTableWidgetItem* current = table->currentItem();
    // With no current cell, or no item in the OBIS column, the result is null and the user is not
    // told.
    const QTableWidgetItem* obis = current ? table->item(current->row(), C_QualityCol_Obis) : nullptr;
    if (!obis)
        return nullptr;
    // A unit without an entry gets a message asking the user to read first.
    if (!limits.contains(current_unit)) {
        exec_ok_msg(need_update_limits_msg_txt);
        return nullptr;
    }
    if (T_Pair* pair = find_pair(current_unit, obis->text()))
        return pair;
    qDebug() << "Не могу найти в контейнере элемент, соответствующий строке таблицы";
    return nullptr;
}

T_LimitWidget::T_Pair* T_LimitWidget::find_pair(const QString& unit, const QString& obis)
{
    const auto sets = limits.find(unit);
    if (sets == limits.end())
        return nullptr;
    // The first pair whose OBIS text matches wins. The pointer is into the unit's stored vector,
    // so a reload of the unit's sets leaves it dangling.
    for (T_Pair& pair : *sets)
        if (obis_text(pair.first) == obis)
            return &pair;
    return nullptr;
}

// A second edit starts from the first. The dialog runs the event loop: a result may replace the unit's sets
// meanwhile, so the set is looked up again by its unit and OBIS code afterwards, and the values the user left
// alone take what the set holds then.
void T_LimitWidget::edit_button_clicked()
{
    const T_Pair* pair = selected_pair();
    if (!pair)
        return;
    const int row = ui->limit_table->currentRow();
    // The unit, OBIS code and row are copied because the pair may not survive the dialog's event
    // loop, and current_unit may change meanwhile.
    const QString unit = current_unit;
    const QString obis = obis_text(pair->first);
    if (is_edited(pair->second))
        qDebug() << "второй элемент пары в гуд состоянии, значит он уже редактирвоался и беру за шаблон его";
    // Taken as a copy, since the pair's halves may be replaced while the dialog runs.
    const T_MeterValue_QualitySet opened = is_edited(pair->second) ? pair->second : pair->first;
    T_QualityDialog dialog(this, opened, data_view_stat);
    if (dialog.exec() != QDialog::Accepted)
        return;
    T_Pair* again = find_pair(unit, obis);
    if (!again) {
        T_CommonFcns::exec_msg(limits_msg_title, set_gone_msg_txt.arg(T_QualityDialog::get_name(opened), obis));
        return;
    }
    T_MeterValue_QualitySet edited = dialog.get_obj();
    const T_MeterValue_QualitySet& now = is_edited(again->second) ? again->second : again->first;
    // Say a value opened as 10 was left alone while a load during the dialog brought 12: it takes
    // 12. Another value the user changed from 20 to 25 keeps 25.
    for (unsigned i = 0; i < 3; ++i)
        if (same_value(edited.Val(i), opened.Val(i)))
            edited.Val(i) = now.Val(i);
    // The merged edit replaces the pair's second half.
    again->second = edited;
    // If the user switched units during the dialog, the edit is kept but the other unit's table is
    // not redrawn.
    if (unit != current_unit)
        return;
    fill_limit_table(current_unit);
    // Refilling the table loses the current cell, so the same row is selected again.
    ui->limit_table->setCurrentCell(row, 0);
}

void T_LimitWidget::reset_button_clicked()
{
    T_Pair* pair = selected_pair();
    if (!pair)
        return;
    const int row = ui->limit_table->currentRow();
    // Only the edit mark is cleared. The edited values stay in the second half but no longer
    // count, and the next edit opens from the read set.
    pair->second.Status = not_edited_status;
    fill_limit_table(current_unit);
    ui->limit_table->setCurrentCell(row, 0);
}

void T_LimitWidget::exec_ok_msg(const QString& text)
{
    // A modal box parented to the page, with no icon and no title.
    QMessageBox box(QMessageBox::NoIcon, QString(), text, QMessageBox::Ok, this);
    box.exec();
}

} // namespace Korvel::GUI
