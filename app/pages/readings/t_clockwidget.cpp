/*
 * Reads a meter's clock with a GetClock script, keeps each unit's answer as a row of display
 * strings in clock_data, shows the current unit's row and moves the PC and meter clocks on every
 * second. Writes the ticked parts with a SetClock script and folds what the meter accepted back
 * into the row. Both requests leave through has_script_request; the result comes back through
 * script_has_result, which runs set_script_to_container, then get_script_to_container, then
 * fill_widget. The three clock setters must run in the order system, offset, meter, since each
 * later one reads the edit the earlier one set.
 */
#include "pages/readings/t_clockwidget.h"

#include "common/gui_constants.h"
#include "common/t_commonfcns.h"
#include "common/t_datetimemanager.h"
#include "common/t_helphandler.h"
#include "common/t_unidialog.h"
#include "script/zr_scmd_clock.h"
#include "ui_t_clockwidget.h"

#include <QDebug>
#include <QStringList>

#include <initializer_list>
#include <optional>

namespace Korvel::GUI {

using Korvel::Elmeter::T_MeterScript;
using Korvel::Elmeter::T_ScriptCmd_GetClock;
using Korvel::Elmeter::T_ScriptCmd_SetClock;

namespace {

// The prefix of this page's child log, made in the constructor.
const std::wstring clock_log_pref = L"Часы и время";
const QString clock_topic = QStringLiteral("Clock");
// Shown text and sentinel at once: set_current_meter_time compares the offset edit's text with it,
// and difference_of fails to parse it, so it must never read as a number.
const QString clock_no_data = QStringLiteral("Не определено");
// Index 0 means off and 1 on; auto_jump_text and write (currentIndex() != 0) both rely on this
// order.
const QStringList auto_jumps{"Выключен", "Включен"};
// The clock sources by their COSEM number: the program's shared table.
const QVector<QString>& clck_bases = bases;

// Must match int_time_zones index for index; index 0 selects the manual spin box.
const QStringList time_zones{"Ручная настройка",    "UTC+2 (Калининград)", "UTC+3 (Москва)",
                             "UTC+4 (Самара)",      "UTC+5 (Екатеринбург)", "UTC+6 (Омск)",
                             "UTC+7 (Красноярск)",  "UTC+8 (Иркутск)",     "UTC+9 (Якутск)",
                             "UTC+10 (Владивосток)", "UTC+11 (Магадан)",    "UTC+12 (Камчатка)"};
// Minutes ahead of UTC at the same index; the first entry is the manual spin box's.
const QVector<int> int_time_zones{0, 120, 180, 240, 300, 360, 420, 480, 540, 600, 660, 720};
// The zone preselected in the constructor.
constexpr int moscow_zone_index = 2;
constexpr int manual_zone_index = 0;

// Shown where a date-time is not valid.
const QDateTime invalid_date_time(QDate(1950, 1, 1), QTime(0, 0));
// A date-time edit set to this shows nothing: it lies below every date-time the page shows.
const QDateTime empty_date_time(QDate(1900, 1, 1), QTime(0, 0));

const QString need_update_msg_txt = QStringLiteral("Требуется сначала прочитать данные из устройства.");
const QString cl_set_msg_title_txt = QStringLiteral("Информация по устройству: ");
const QString cl_set_err_txt = QStringLiteral("Во время записи следующих полей возникла ошибка: ");
const QString date_time_field = QStringLiteral("Дата и время счётчика");
const QString time_correction_field = QStringLiteral("Коррекция времени счётчика");
const QString auto_jumb_enabled_field = QStringLiteral("Возможность автоматического изменения времени");
const QString utc_field = QStringLiteral("UTC счётчика");

// The entries of a clock row.
enum E_ClockEntry : int {
    // Kept as a number string; difference_of parses it back, and an unread difference holds
    // clock_no_data instead.
    C_Entry_Difference = 0, // meter clock minus PC clock, milliseconds
    C_Entry_AutoJump,
    C_Entry_Deviation,
    C_Entry_SummerStart,
    C_Entry_WinterStart,
    C_Entry_TimeZone,
    C_Entry_Status,
    C_Entry_Base,
    // The row size; read_row refuses any shorter row.
    C_Entry_Count
};

QString jump_text(const Korvel::Elmeter::T_MeterValue_DateTime& value)
{
    if (!value.IsGood())
        return clock_no_data;
    const Korvel::System::TDateTime& t = value.Value;
    return T_DateTimeManager::get_jump_time(t.Year, t.Month, t.Day, t.DayOfWeek);
}

QString number_text(const Korvel::Elmeter::T_MeterValue_SInt& value)
{
    return value.IsGood() ? QString::number(value.Value) : clock_no_data;
}

QString auto_jump_text(const Korvel::Elmeter::T_MeterValue_Bool& value)
{
    return value.IsGood() ? auto_jumps.at(value.Value ? 1 : 0) : clock_no_data;
}

// The range check comes before at(), so a negative source number or one past the table's end shows
// clock_no_data.
QString base_text(const Korvel::Elmeter::T_MeterValue_SInt& value)
{
    if (!value.IsGood() || value.Value < 0 || value.Value >= clck_bases.size())
        return clock_no_data;
    return clck_bases.at(static_cast<int>(value.Value));
}

// The difference in milliseconds, when the entry holds one.
std::optional<qint64> difference_of(const QVector<QString>& row)
{
    // A non-numeric entry such as clock_no_data leaves ok false and gives nullopt.
    bool ok = false;
    const qint64 ms = row.at(C_Entry_Difference).toLongLong(&ok);
    return ok ? std::optional<qint64>(ms) : std::nullopt;
}

// One part of a clock write: whether the command asked for it and what the meter answered.
struct S_WritePart {
    // The members are references, so a part must not outlive the command and the field names it
    // was built from.
    const QString& name;
    bool asked;
    const Korvel::System::TError& error;
};

// A command that did not finish its walk (or was refused as a whole) leaves later parts without an error
// although they were never sent, so nothing of it counts as written.
bool written(const T_ScriptCmd_SetClock& cmd, const S_WritePart& part)
{
    // A part counts as written only when the whole command succeeded, the part was asked for and
    // its own error is clear.
    return cmd.Result && part.asked && !part.error.IsError();
}

} // namespace

// now defaults to the system clock until set_now_source replaces it.
T_ClockWidget::T_ClockWidget(QWidget* parent, Korvel::System::TLog* parent_log, T_HelpHandler* help_handler)
    : QWidget(parent)
    , ui(std::make_unique<Ui::T_ClockWidget>())
    , log(std::make_shared<Korvel::System::TLog>(parent_log, clock_log_pref))
    , help_handler(help_handler)
    , now([] { return QDateTime::currentDateTime(); })
{
    ui->setupUi(this);
    // One-second ticks; tick does nothing while the page is hidden.
    timer.setInterval(1000);
    timer.start();

    ui->auto_jump_combo_box->addItems(auto_jumps);
    ui->auto_jump_combo_box->setCurrentIndex(0);
    ui->time_zone_combo_box->addItems(time_zones);
    ui->time_zone_combo_box->setCurrentIndex(moscow_zone_index);
    // The minimum equals empty_date_time and its special text is a blank, so setting
    // empty_date_time clears what the edit shows.
    for (QDateTimeEdit* edit : {ui->current_system_edit, ui->current_time_edit}) {
        edit->setMinimumDateTime(empty_date_time);
        edit->setSpecialValueText(QStringLiteral(" "));
    }
    // The write group starts unticked and disabled; each check box enables only its own editor.
    set_w_widgets_checked(false);
    set_w_widgets_enabled(false);
    // Nothing to read or write before a unit is shown.
    set_configurator_widgets(false, C_UnitState_Script);
    ui->cancel_button->setEnabled(false);
    ui->update_button->setEnabled(false);

    connect(ui->time_zone_combo_box, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &T_ClockWidget::time_zone_box_index_changed);
    connect(ui->set_system_date_check_box, &QCheckBox::toggled, this, &T_ClockWidget::set_system_date_checked);
    connect(ui->set_auto_jump_enabled_check_box, &QCheckBox::toggled, this, &T_ClockWidget::set_auto_jump_checked);
    connect(ui->set_offset_check_box, &QCheckBox::toggled, this, &T_ClockWidget::set_offset_checked);
    connect(ui->set_time_zone_check_box, &QCheckBox::toggled, this, &T_ClockWidget::set_time_zone_checked);
    connect(&timer, &QTimer::timeout, this, &T_ClockWidget::tick);
    connect(ui->update_button, &QPushButton::clicked, this, &T_ClockWidget::update_button_clicked);
    connect(ui->write_button, &QPushButton::clicked, this, &T_ClockWidget::write);
    connect(ui->cancel_button, &QPushButton::clicked, this, &T_ClockWidget::cancel_button_clicked);
    // The signatures are matched as text at run time, so both must keep the namespace-qualified
    // state type.
    connect_parent_signal(parent, SIGNAL(unit_has_state(QString, Korvel::GUI::E_UnitState)), this,
                          SLOT(unit_has_state(QString, Korvel::GUI::E_UnitState)));
    // The first timeout comes a second later, so the PC clock is filled here.
    set_current_system_time();
}

T_ClockWidget::~T_ClockWidget()
{
    qDebug() << "in clock dtror";
}

// Swaps the time source and refreshes the three clocks in the order that each depends on.
void T_ClockWidget::set_now_source(T_Now now_source)
{
    now = std::move(now_source);
    set_current_system_time();
    set_current_offset_time();
    set_current_meter_time();
}

// ================= units =================

void T_ClockWidget::add_unit(const QString& unit)
{
    // An existing row is kept; a new row is empty, so read_row gives null for it until a read
    // fills it.
    if (!clock_data.contains(unit))
        clock_data.insert(unit, T_ClockRow());
}

void T_ClockWidget::rm_unit(const QString& unit)
{
    clock_data.remove(unit);
}

void T_ClockWidget::fill(const QString& unit, E_UnitState state, E_Type_of_Clients client_kind)
{
    // Stored before fill_widget, which picks the button mode from it.
    units_states[unit] = state;
    if (unit != current_unit) {
        current_unit = unit;
        add_unit(unit);
    }
    // Set before fill_widget because set_doing_script_buttons_mode reads it for the write button.
    is_configurator = client_kind == C_TOC_Configurator;
    fill_widget(current_unit);
    qDebug() << "in clock fill current_unit is " << current_unit;
    // Ticks are cleared on every fill so a selection made for one unit is not written to another.
    set_w_widgets_checked(false);
    // Runs after fill_widget and sets the write button again from the configurator flag and the
    // state.
    set_configurator_widgets(is_configurator, state);
}

const T_ClockWidget::T_ClockRow* T_ClockWidget::read_row() const
{
    const auto found = clock_data.constFind(current_unit);
    // Null when the unit has no row or only the empty one add_unit gives.
    return found != clock_data.constEnd() && found->size() >= C_Entry_Count ? &*found : nullptr;
}

// ================= showing =================

void T_ClockWidget::clear()
{
    ui->current_time_edit->setDateTime(empty_date_time);
    for (QLineEdit* edit :
         {ui->system_offset_edit, ui->auto_jump_edit, ui->offset_edit, ui->time_zone_edit, ui->base_edit})
        edit->clear();
    for (QTextEdit* edit : {ui->summer_start_edit, ui->winter_start_edit, ui->status_edit})
        edit->clear();
    set_w_widgets_checked(false);
}

void T_ClockWidget::fill_widget(const QString& unit)
{
    // Blanks every field first, so a unit without a read shows nothing but the PC clock.
    clear();
    set_current_system_time();
    set_current_offset_time();
    set_current_meter_time();
    // A unit with no recorded state counts as idle.
    set_doing_script_buttons_mode(units_states.value(unit, C_UnitState_Idle) == C_UnitState_Script);
    const T_ClockRow* row = read_row();
    // Without a row the offset edit stays empty, so set_current_meter_time found no row either and
    // left the meter clock blank.
    if (!row)
        return;
    ui->auto_jump_edit->setText(row->at(C_Entry_AutoJump));
    ui->offset_edit->setText(row->at(C_Entry_Deviation));
    ui->summer_start_edit->setPlainText(row->at(C_Entry_SummerStart));
    ui->winter_start_edit->setPlainText(row->at(C_Entry_WinterStart));
    ui->time_zone_edit->setText(row->at(C_Entry_TimeZone));
    ui->status_edit->setPlainText(row->at(C_Entry_Status));
    ui->base_edit->setText(row->at(C_Entry_Base));
}

// The meter's clock reads what the PC's clock has just shown. A page nobody sees is not laid out every
// second: its clocks catch up when it is shown.
void T_ClockWidget::tick()
{
    if (!isVisible())
        return;
    set_current_system_time();
    set_current_meter_time();
}

void T_ClockWidget::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    tick();
}

void T_ClockWidget::set_current_system_time()
{
    const QDateTime pc_time = now();
    // invalid_date_time also acts as a marker that the offset and meter setters test for.
    ui->current_system_edit->setDateTime(pc_time.isValid() ? pc_time : invalid_date_time);
}

// Whole seconds, truncated toward zero; a difference that was not read is told as such.
void T_ClockWidget::set_current_offset_time()
{
    if (ui->current_system_edit->dateTime() == invalid_date_time) {
        ui->system_offset_edit->setText(clock_no_data);
        return;
    }
    const T_ClockRow* row = read_row();
    if (!row)
        return;
    const std::optional<qint64> ms = difference_of(*row);
    // Integer division truncates toward zero: 2999 ms shows 2 and -1500 ms shows -1.
    ui->system_offset_edit->setText(ms ? QString::number(*ms / 1000) : clock_no_data);
}

void T_ClockWidget::set_current_meter_time()
{
    // The meter clock follows only a valid PC time and a difference that was read; tick does not
    // refresh the offset, which changes only with the row.
    if (ui->current_system_edit->dateTime() == invalid_date_time || ui->system_offset_edit->text() == clock_no_data) {
        ui->current_time_edit->setDateTime(invalid_date_time);
        return;
    }
    const T_ClockRow* row = read_row();
    if (!row)
        return;
    // Uses the exact milliseconds, not the shown seconds: with the PC at 12:00:00.000 and a
    // difference of -90000, the meter shows 11:58:30.
    const QDateTime meter_time = now().addMSecs(difference_of(*row).value_or(0));
    ui->current_time_edit->setDateTime(meter_time.isValid() ? meter_time : invalid_date_time);
}

// ================= reading =================

void T_ClockWidget::update_button_clicked()
{
    do_script(current_unit);
}

// The buttons follow the frame's state signal, which a request the frame takes raises at once.
void T_ClockWidget::do_script(const QString& unit)
{
    // The script lives only until this method returns, so whatever takes the request must use or
    // copy it before the emit returns.
    T_MeterScript script;
    script.AddNewItem(Korvel::Elmeter::C_SCTag_GetClock);
    emit has_script_request(unit, &script, this, QVariant());
}

void T_ClockWidget::script_has_result(const QString& unit, T_MeterScript& script, QWidget*, QVariant)
{
    // A script that failed as a whole leaves every stored row as it was.
    if (!script.Result) {
        qDebug() << "Результаты скрипта не вывожу - т.к. он завершился полным обломом";
        return;
    }
    // Each intake takes only its own command type, so a write result updates the row and a read
    // result replaces it.
    set_script_to_container(unit, script);
    get_script_to_container(unit, script);
    if (unit == current_unit)
        fill_widget(unit);
}

void T_ClockWidget::get_script_to_container(const QString& unit, T_MeterScript& script)
{
    if (unit.isEmpty())
        return;
    // The walk stops at the first index that gives no item.
    for (unsigned i = 0; const Korvel::Elmeter::T_ScriptCmdBase* item = script.GetItemOnIndex(i); ++i) {
        const auto* cmd = dynamic_cast<const T_ScriptCmd_GetClock*>(item);
        // Items that are SetClock commands are left to set_script_to_container.
        if (!cmd || dynamic_cast<const T_ScriptCmd_SetClock*>(item))
            continue;
        // The row is replaced whole; with several read commands the last one wins.
        T_ClockRow row(C_Entry_Count);
        if (cmd->DeltaSystem.IsGood())
            qDebug() << "Часы. Разница с системным временем " << cmd->DeltaSystem.Value;
        row[C_Entry_Difference] = number_text(cmd->DeltaSystem);
        row[C_Entry_AutoJump] = auto_jump_text(cmd->DST_Enabled);
        row[C_Entry_Deviation] = number_text(cmd->DST_Deviation);
        row[C_Entry_SummerStart] = jump_text(cmd->DST_Begin);
        row[C_Entry_WinterStart] = jump_text(cmd->DST_End);
        row[C_Entry_TimeZone] = number_text(cmd->UTC);
        const QString status = T_CommonFcns::get_clock_status(*cmd);
        // An empty status text is shown as clock_no_data.
        row[C_Entry_Status] = status.isEmpty() ? clock_no_data : status;
        row[C_Entry_Base] = base_text(cmd->ClockBase);
        clock_data.insert(unit, row);
    }
}

void T_ClockWidget::cancel_has_result(const QString&, bool)
{
    qDebug() << "Скрипт был отменен у часов";
}

// ================= writing =================

void T_ClockWidget::write()
{
    // Writing needs a read row for the current unit; otherwise a modal dialog asks for a read
    // first.
    if (!read_row()) {
        T_UniDialog dialog(nullptr, true, QString(), false);
        dialog.set_title_txt(need_update_msg_txt);
        dialog.exec();
        return;
    }
    T_MeterScript script;
    // AddNewItem gives the base type; if the cast fails nothing is sent.
    auto* cmd = dynamic_cast<T_ScriptCmd_SetClock*>(script.AddNewItem(Korvel::Elmeter::C_SCTag_SetClock));
    if (!cmd)
        return;
    if (ui->set_system_date_check_box->isChecked()) {
        // The meter takes the PC time shifted by the spin box's minutes.
        cmd->SetDateTimeMode = T_ScriptCmd_SetClock::C_SystemWithShift;
        cmd->TimeShift_Min = ui->system_offset_spin_box->value();
    }
    if (ui->set_auto_jump_enabled_check_box->isChecked())
        cmd->DST_Enabled.SetGood(ui->auto_jump_combo_box->currentIndex() != 0);
    if (ui->set_offset_check_box->isChecked())
        cmd->TimeCorr.SetGood(static_cast<int64_t>(ui->offset_spin_box->value()));
    if (ui->set_time_zone_check_box->isChecked()) {
        const int zone = ui->time_zone_combo_box->currentIndex();
        // The manual entry sends the spin box; index 2, for example, sends 180; an index outside
        // the table sends no zone.
        if (zone == manual_zone_index)
            cmd->UTC.SetGood(static_cast<int64_t>(ui->time_zone_offset_spin_box->value()));
        else if (zone > manual_zone_index && zone < int_time_zones.size())
            cmd->UTC.SetGood(static_cast<int64_t>(int_time_zones.at(zone)));
    }
    // The same lifetime rule as in do_script holds for this script.
    emit has_script_request(current_unit, &script, this, QVariant());
}

// The row takes what the meter took; the shown difference follows a written time and correction. The
// message is posted: a result arrives inside the queue's drain, where no modal box may open.
void T_ClockWidget::set_script_to_container(const QString& unit, T_MeterScript& script)
{
    // Only the first item is looked at; a read script, whose first item is a GetClock, returns
    // here.
    const auto* cmd = dynamic_cast<const T_ScriptCmd_SetClock*>(script.GetItemOnIndex(0));
    if (!cmd)
        return;
    // A unit with no row starts from one full of clock_no_data, so its difference is unknown.
    T_ClockRow row = clock_data.value(unit, T_ClockRow(C_Entry_Count, clock_no_data));
    // A unit holding only the empty row from add_unit keeps it, and no message is posted.
    if (row.size() < C_Entry_Count)
        return;
    const S_WritePart time{date_time_field, cmd->SetDateTimeMode != T_ScriptCmd_SetClock::C_NoChange,
                           cmd->Error_Clock};
    const S_WritePart correction{time_correction_field, cmd->TimeCorr.IsGood(), cmd->Error_TimeCorrection};
    const S_WritePart auto_jump{auto_jumb_enabled_field, cmd->DST_Enabled.IsGood(), cmd->Error_DST_Enabled};
    const S_WritePart zone{utc_field, cmd->UTC.IsGood(), cmd->Error_UTC};

    std::optional<qint64> difference = difference_of(row);
    // A written time sets the difference from the shift: 2 minutes give 120000 ms.
    if (written(*cmd, time) && cmd->SetDateTimeMode == T_ScriptCmd_SetClock::C_SystemWithShift) {
        difference = qint64(cmd->TimeShift_Min) * 60000;
        qDebug() << "in set_script_to_container разница с системным в поле сдвига " << *difference;
    }
    // A written correction of 5 s then adds 5000, giving 125000; an unknown difference stays
    // unknown.
    if (difference && written(*cmd, correction))
        *difference += cmd->TimeCorr.Value * 1000;
    if (difference)
        row[C_Entry_Difference] = QString::number(*difference);
    if (written(*cmd, auto_jump))
        row[C_Entry_AutoJump] = auto_jump_text(cmd->DST_Enabled);
    if (written(*cmd, zone))
        row[C_Entry_TimeZone] = QString::number(cmd->UTC.Value);

    QStringList failed;
    // Every asked part counts as failed when the command failed as a whole.
    for (const S_WritePart* part : {&time, &correction, &auto_jump, &zone})
        if (part->asked && !written(*cmd, *part))
            failed << part->name;
    if (!failed.isEmpty())
        T_CommonFcns::post_msg(cl_set_msg_title_txt, cl_set_err_txt + QLatin1Char('\n') + failed.join(", "));
    clock_data.insert(unit, row);
}

// ================= write group =================

void T_ClockWidget::set_system_date_checked(bool is_checked)
{
    ui->system_offset_spin_box->setEnabled(is_checked);
}

void T_ClockWidget::set_auto_jump_checked(bool is_checked)
{
    ui->auto_jump_combo_box->setEnabled(is_checked);
}

void T_ClockWidget::set_offset_checked(bool is_checked)
{
    ui->offset_spin_box->setEnabled(is_checked);
}

void T_ClockWidget::set_time_zone_checked(bool is_checked)
{
    ui->time_zone_combo_box->setEnabled(is_checked);
    // Unticking always disables the manual spin box; ticking lets the combo's index decide.
    if (!is_checked)
        ui->time_zone_offset_spin_box->setEnabled(false);
    else
        time_zone_box_index_changed(ui->time_zone_combo_box->currentIndex());
}

void T_ClockWidget::time_zone_box_index_changed(int index)
{
    // Manual entry is editable only while the zone is both manual and ticked.
    ui->time_zone_offset_spin_box->setEnabled(index == manual_zone_index
                                              && ui->set_time_zone_check_box->isChecked());
}

void T_ClockWidget::set_w_widgets_enabled(bool enabled)
{
    // Only the editors; their check boxes are handled by set_w_widgets_checked and
    // set_configurator_widgets.
    const std::initializer_list<QWidget*> values{ui->system_offset_spin_box, ui->auto_jump_combo_box,
                                                 ui->offset_spin_box, ui->time_zone_combo_box,
                                                 ui->time_zone_offset_spin_box};
    for (QWidget* widget : values)
        widget->setEnabled(enabled);
}

void T_ClockWidget::set_w_widgets_checked(bool checked)
{
    for (QCheckBox* box : {ui->set_system_date_check_box, ui->set_auto_jump_enabled_check_box,
                           ui->set_offset_check_box, ui->set_time_zone_check_box})
        box->setChecked(checked);
}

// Only a configurator may write; the engine refuses anyone else in any case.
void T_ClockWidget::set_configurator_widgets(bool configurator, E_UnitState state)
{
    ui->read_label->setEnabled(configurator);
    for (QCheckBox* box : {ui->set_system_date_check_box, ui->set_auto_jump_enabled_check_box,
                           ui->set_offset_check_box, ui->set_time_zone_check_box})
        box->setEnabled(configurator);
    // A running script also keeps the write button off.
    ui->write_button->setEnabled(configurator && state != C_UnitState_Script);
}

// ================= buttons during a script =================

void T_ClockWidget::set_doing_script_buttons_mode(bool is_doing)
{
    ui->cancel_button->setEnabled(is_doing);
    ui->update_button->setEnabled(!is_doing);
    // A non-configurator never gets the write button, even when idle.
    ui->write_button->setEnabled(!is_doing && is_configurator);
}

void T_ClockWidget::unit_has_state(QString name, E_UnitState state)
{
    // States are kept for every unit; only the current unit's buttons change here.
    units_states[name] = state;
    if (name == current_unit)
        set_doing_script_buttons_mode(state == C_UnitState_Script);
}

void T_ClockWidget::cancel_button_clicked()
{
    emit cancel_has_state(current_unit, true, this);
}

void T_ClockWidget::help()
{
    // Without a help handler the request is only logged.
    if (!help_handler) {
        qDebug() << "Отсутствует менеджер help";
        return;
    }
    help_handler->open(clock_topic);
}

} // namespace Korvel::GUI
