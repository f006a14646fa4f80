/*
 * Shows a meter's push state, event filter and push flags as a table with one row per shown event
 * and one check-box column per set. For each unit it keeps the three sets last taken from a read
 * or write command. The container passes finished scripts to get_script_to_container and
 * set_script_to_container, which store the sets and post a message for any set that failed. fill
 * then selects the unit and redraws the columns from what is stored. fill_write_script starts a
 * write from the stored sets, applies the boxes on top, and marks only the filter and the flags
 * for writing.
 */
#include "pages/push/t_pushflagwidget.h"
#include "pages/push/t_pushcommands.h"

#include "common/gui_constants.h"
#include "common/t_commonfcns.h"
#include "common/t_refusals.h"
#include "pages/profiles/t_profilekeeper.h"
#include "ui_t_pushflagwidget.h"

#include <QApplication>
#include <QCheckBox>
#include <QDebug>
#include <QHeaderView>
#include <QPainter>
#include <QStandardItemModel>
#include <QStyle>

#include <array>

namespace Korvel::GUI {

using namespace Korvel::Elmeter;

namespace {

// Indexed by E_PushFlagsType, so a column number picks its heading.
const QStringList h_push_flags_headers{QStringLiteral("Состояние PUSH"), QStringLiteral("Фильтр событий"),
                                       QStringLiteral("Флаги")};

// A row's label and a pointer to the matching member, so one row reaches the same event bit in any
// of the three sets.
struct T_FlagRow {
    const char* text;
    T_MeterValue_Bool T_MeterValue_PushFlags::*member;
};

// The events in the order of the bit string; its reserved bits are not shown.
const std::array<T_FlagRow, 21> flag_rows{{
    {"Добавлена запись в журнал событий диагностики", &T_MeterValue_PushFlags::JrnDiagnostic},
    {"Прерывание питания", &T_MeterValue_PushFlags::PowerInterrupt},
    {"Добавлена запись в журнал качества электроэнергии", &T_MeterValue_PushFlags::JrnPowerQuality},
    {"Воздействие мганитного поля", &T_MeterValue_PushFlags::MagneticField},
    {"Открыта крышка клеммной колодки", &T_MeterValue_PushFlags::TerminalCover},
    {"Открыта крышка корпуса", &T_MeterValue_PushFlags::CaseOpen},
    {"Превышен лимит мощности", &T_MeterValue_PushFlags::OverLimitPower},
    {"Отключена нагрузка из-за превышения тока", &T_MeterValue_PushFlags::LoadOffIMax},
    {"Отключена нагрузка из-за воздействия МП", &T_MeterValue_PushFlags::LoadOffNagnetic},
    {"Отключена нагрузка из-за превышения напряжения", &T_MeterValue_PushFlags::LoadOffUMax},
    {"Отключена нагрузка из-за неравенства токов фазы и нейтрали", &T_MeterValue_PushFlags::LoadOffIph},
    {"Отключена нагрузка из-за аномальной температуры", &T_MeterValue_PushFlags::LoadOffTemperature},
    {"Изменилось состояние входов/выходов", &T_MeterValue_PushFlags::ChangingIOState},
    {"Добавлена запись в журнал записи параметров", &T_MeterValue_PushFlags::JrnParamWrite},
    {"Превышен лимит разницы тока фазы и нейтрали", &T_MeterValue_PushFlags::OverLimitIph},
    {"Добавлена запись в журанал изменений состояния реле", &T_MeterValue_PushFlags::JrnRelayOperation},
    {"Реле вернулось в замкнутое состояние (нагрузка включена)", &T_MeterValue_PushFlags::LoadConnect},
    {"Обрыв нейтрали", &T_MeterValue_PushFlags::BreakNeutral},
    {"Обрыв или короткое замыкание фазы (для глухозаземлённой нейтрали)", &T_MeterValue_PushFlags::BreakPhaseDE},
    {"Обрыв или короткое замыкание фазы (для изолированной нейтрали)", &T_MeterValue_PushFlags::BreakPhaseIsolated},
    {"Прерывание питания на длительный срок", &T_MeterValue_PushFlags::PowerInterruptLong},
}};

const QString push_flags_filters_txt = QStringLiteral("Фильтр событий");
const QString push_flags_flags_txt = QStringLiteral("Флаги");
const QString push_flags_no_write_msg_txt = QStringLiteral("Не удалось записать: ");
const QString push_flags_msg_title = QStringLiteral("Сообщение");
const QString push_flags_read_failed_txt = QStringLiteral("Не удалось прочитать флаги PUSH: %1.");
const QString push_flags_unread_txt = QStringLiteral("не прочитано");

// In the order of flag_rows, so vertical row i is the event of flag_rows[i].
QStringList v_push_flags_headers()
{
    QStringList texts;
    for (const T_FlagRow& row : flag_rows)
        texts << QString::fromUtf8(row.text);
    return texts;
}

// A set failed only when it was marked for writing and its result is the complete-error sum.
bool flags_write_failed(const T_MeterValue_PushFlags& flags, const T_ScriptCmdResult& result)
{
    return flags.WriteMode == 1 && result.Result == C_ResSum_CompleteError;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------
// Check-box delegates

QWidget* T_CheckBoxDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const
{
    // A plain check box on the view, placed by updateEditorGeometry over the painted box.
    return new QCheckBox(parent);
}

void T_CheckBoxDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    // Any other editor type is left untouched.
    if (auto* box = qobject_cast<QCheckBox*>(editor))
        box->setChecked(index.data(Qt::DisplayRole).toBool());
}

void T_CheckBoxDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    const auto* box = qobject_cast<QCheckBox*>(editor);
    // The cell gets 1 or 0; an editor that is not a check box writes 0.
    model->setData(index, box != nullptr && box->checkState() == Qt::Checked ? 1 : 0, Qt::EditRole);
}

void T_CheckBoxDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                              const QModelIndex&) const
{
    editor->setGeometry(box_rect(option));
}

void T_CheckBoxDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    paint_box(painter, option, index, true);
}

void T_CheckBoxDelegate::paint_box(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index,
                                   bool enabled) const
{
    QStyle* style = QApplication::style();
    // A cell of a set not read holds no value: it has no box.
    if (index.model() == nullptr || style == nullptr || !index.data(Qt::DisplayRole).isValid())
        return;
    // Drawn from the style alone, with no text, over the cell's whole height.
    QStyleOptionButton box;
    box.rect = box_rect(option);
    // The item stores edit and display roles as one value, so the 1 or 0 set in the edit role is
    // read back here.
    box.state = index.data(Qt::DisplayRole).toBool() ? QStyle::State_On : QStyle::State_Off;
    // Shown-only columns are drawn read-only rather than enabled.
    if (enabled)
        box.state |= QStyle::State_Enabled;
    else
        box.state |= QStyle::State_ReadOnly;
    style->drawControl(QStyle::CE_CheckBox, &box, painter);
}

QRect T_CheckBoxDelegate::box_rect(const QStyleOptionViewItem& option)
{
    QStyleOptionButton box;
    // Only the indicator's size is needed, so a default button option is enough.
    const QRect indicator = QApplication::style()->subElementRect(QStyle::SE_CheckBoxIndicator, &box);
    QRect rect = option.rect;
    // Cell left 100, width 81, indicator 13: the left edge becomes 100 + 41 - 7 = 134, so the
    // 13-pixel indicator drawn at the rect's left spans 134 to 147 around the cell centre 140.5.
    rect.setLeft(option.rect.left() + (option.rect.width() + 1) / 2 - (indicator.width() + 1) / 2);
    return rect;
}

QWidget* T_CheckBoxNEditedDelegate::createEditor(QWidget*, const QStyleOptionViewItem&, const QModelIndex&) const
{
    // With no editor the state column cannot be toggled even where its item is editable.
    return nullptr;
}

void T_CheckBoxNEditedDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                      const QModelIndex& index) const
{
    paint_box(painter, option, index, false);
}

// ---------------------------------------------------------------------------------------------------------
// Page

T_PushFlagWidget::T_PushFlagWidget(QWidget* parent, E_DeviceType type)
    : T_Widget(parent)
    , form(std::make_unique<Ui::T_PushFlagWidget>())
    , device_type(type)
    , model(new QStandardItemModel(static_cast<int>(flag_rows.size()), h_push_flags_headers.size(), this))
    , edit_delegate(new T_CheckBoxDelegate(this))
    , show_delegate(new T_CheckBoxNEditedDelegate(this))
{
    // A name the widget had before setupUi is set again after it.
    const QString name = objectName();
    form->setupUi(this);
    if (!name.isEmpty())
        setObjectName(name);
    QTableView* table = form->flags_table;
    // The check columns keep their headings whole; the long event names of the rows take the rest.
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // The state column is only shown; the filter and flags columns take edits.
    table->setItemDelegateForColumn(C_PushState, show_delegate);
    table->setItemDelegateForColumn(C_PushFilter, edit_delegate);
    table->setItemDelegateForColumn(C_PushFlags, edit_delegate);
    model->setHorizontalHeaderLabels(h_push_flags_headers);
    model->setVerticalHeaderLabels(v_push_flags_headers());
    table->setModel(model);
    // No unit is current yet, so every column is drawn as never read.
    fill_table();
}

T_PushFlagWidget::~T_PushFlagWidget() = default;

void T_PushFlagWidget::redraw()
{
    qDebug() << "Вызван метод перерисовки виджета PUSH флагов. Виджету нечего перерисовывать.";
}

void T_PushFlagWidget::fill(const QString& unit, E_UnitState)
{
    // The table is redrawn on every call, not only on a change of unit, so a set stored since the
    // last fill shows at once.
    if (unit != current_unit)
        current_unit = unit;
    fill_table();
}

// A write needs the sets read, at least one of the two it writes not refused.
bool T_PushFlagWidget::has_unit_data()
{
    return states.contains(current_unit) &&
           (!filters.value(current_unit).IsBad() || !flags.value(current_unit).IsBad());
}

void T_PushFlagWidget::add_unit(const QString&) {}

void T_PushFlagWidget::rm_unit(const QString& unit)
{
    // The unit then reads as never read in a later fill.
    states.remove(unit);
    filters.remove(unit);
    flags.remove(unit);
}

void T_PushFlagWidget::fill_table()
{
    // store writes all three sets at once, so a key in states means all three exist. The guard
    // also keeps operator[] from inserting empty sets for a unit never read.
    const bool read = states.contains(current_unit);
    fill_column(C_PushState, read ? &states[current_unit] : nullptr);
    fill_column(C_PushFilter, read ? &filters[current_unit] : nullptr);
    fill_column(C_PushFlags, read ? &flags[current_unit] : nullptr);
}

// A set never read shows its boxes empty; one the meter did not give shows none, says so in its heading and
// has the reason as its tool tip.
void T_PushFlagWidget::fill_column(E_PushFlagsType column, const T_Flags* values)
{
    // A null set is not unread: its boxes are drawn empty, each holding 0.
    const bool unread = values && values->IsBad();
    const QString reason = unread ? T_ProfileKeeper::not_read_reason(*values) : QString();
    const QString heading = h_push_flags_headers[column];
    // The heading and its tool tip are set on every fill, so a set that reads well again gets back
    // its plain heading and an empty tool tip.
    model->setHeaderData(column, Qt::Horizontal, unread ? heading + QLatin1Char('\n') + push_flags_unread_txt : heading);
    model->setHeaderData(column, Qt::Horizontal, reason, Qt::ToolTipRole);
    for (int row = 0; row < static_cast<int>(flag_rows.size()); ++row) {
        QStandardItem* item = model->item(row, column);
        // The model is made with its rows and columns but no items, so each cell gets its item on
        // the first fill.
        if (!item) {
            item = new QStandardItem;
            model->setItem(row, column, item);
        }
        // An unread cell holds no value, and paint_box then draws no box in it.
        item->setData(unread ? QVariant() : QVariant(values && (values->*flag_rows[row].member).Value ? 1 : 0),
                      Qt::EditRole);
        item->setToolTip(reason);
        // Unread cells are not editable; the state column also has no editor from its delegate.
        item->setEditable(!unread);
    }
}

void T_PushFlagWidget::fill_flags(E_PushFlagsType column, T_Flags& values) const
{
    // Each shown bit is set with a good status from its box; members not in flag_rows keep what
    // values held.
    for (int row = 0; row < static_cast<int>(flag_rows.size()); ++row)
        (values.*flag_rows[row].member).SetGood(model->index(row, column).data(Qt::DisplayRole).toBool());
}

// ---------------------------------------------------------------------------------------------------------
// Scripts

void T_PushFlagWidget::fill_write_script(T_MeterScript& script)
{
    // When the added item is not a set-push-settings command, nothing is filled.
    auto* cmd = dynamic_cast<T_ScriptCmd_SetPushSettings*>(script.AddNewItem(C_SCTag_SetPushSettings));
    if (cmd == nullptr)
        return;
    // From what the meter holds, so that the bits not shown go back unchanged.
    if (has_unit_data()) {
        cmd->PushState = states[current_unit];
        cmd->PushFilter = filters[current_unit];
        cmd->PushFlags = flags[current_unit];
    }
    // Every write mark is cleared first; only the marks set below remain.
    cmd->DisableWriteAll();
    // The state is filled from its column as well, but it is left out of the write marks below.
    fill_flags(C_PushState, cmd->PushState);
    fill_flags(C_PushFilter, cmd->PushFilter);
    fill_flags(C_PushFlags, cmd->PushFlags);
    // A set the meter did not give is not written.
    for (T_Flags* values : {&cmd->PushFilter, &cmd->PushFlags}) {
        if (values->IsBad())
            continue;
        // The set as a whole is marked. Every bit field is then unmarked and only the shown events
        // are marked again, so only the bits in flag_rows carry a write mark.
        values->SetWriteNeeded();
        for (T_MeterValue_Bool* field : values->BitFields)
            field->WriteMode = 0;
        for (const T_FlagRow& row : flag_rows)
            (values->*row.member).SetWriteNeeded();
    }
}

void T_PushFlagWidget::store(const QString& unit, const T_ScriptCmd_GetPushSettings& cmd)
{
    // The three sets are replaced together, refused ones included, so fill_column can show a
    // refused set as not read.
    filters[unit] = cmd.PushFilter;
    flags[unit] = cmd.PushFlags;
    states[unit] = cmd.PushState;
}

void T_PushFlagWidget::get_script_to_container(const QString& unit, T_MeterScript& script)
{
    // Only a script that ran to a result on a meter is taken.
    if (!script.Result || device_type != C_DevType_Meter)
        return;
    const auto store_read = [&](const T_ScriptCmd_GetPushSettings& cmd) {
        // Commands for which has_push is false are skipped.
        if (!T_CommonFcns::has_push(&cmd))
            return;
        store(unit, cmd);
        T_Refusals failures;
        // A set counts as failed only when it was asked to be read and came back bad. It is listed
        // by its object's OBIS code and reason, and all failures go out in one message.
        for (const T_Flags* values : {&cmd.PushState, &cmd.PushFilter, &cmd.PushFlags})
            if (values->ReadMode != 0 && values->IsBad())
                failures.add(QString::fromStdWString(values->SourceCosemObject.Obis.GetAsDecString()),
                             T_ProfileKeeper::not_read_reason(*values));
        if (!failures.empty())
            T_CommonFcns::post_msg(err_msg_title, push_flags_read_failed_txt.arg(failures.text()));
    };
    // A set command is also handled as a get command by store_read, so the sets it carries after a
    // write are stored like a read.
    for_each_command<T_ScriptCmd_GetPushSettings, T_ScriptCmd_SetPushSettings>(script, store_read);
}

void T_PushFlagWidget::set_script_to_container(const QString& unit, T_MeterScript& script)
{
    if (!script.Result || device_type != C_DevType_Meter)
        return;
    for_each_command<T_ScriptCmd_SetPushSettings>(script, [&](const T_ScriptCmd_SetPushSettings& cmd) {
        if (!T_CommonFcns::has_push(&cmd))
            return;
        QStringList names;
        // The filter and flags are checked one by one; each that failed adds its name on its own
        // line of the message.
        if (flags_write_failed(cmd.PushFilter, cmd.Result_PushFilter))
            names << push_flags_filters_txt;
        if (flags_write_failed(cmd.PushFlags, cmd.Result_PushFlags))
            names << push_flags_flags_txt;
        // Stored even when a write failed, so the table then shows what the command carries.
        store(unit, cmd);
        if (!names.isEmpty())
            T_CommonFcns::post_msg(push_flags_msg_title,
                                   push_flags_no_write_msg_txt + QStringLiteral("\n") + names.join(QStringLiteral("\n")));
    });
}

} // namespace Korvel::GUI
