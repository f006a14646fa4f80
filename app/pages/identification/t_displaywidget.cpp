/*
 * Runs the display page. Two list editors, one for the main list and one for the button list, sit
 * in their own tabs, and a settings tab shows each unit's frozen icons, backlight mode, last-press
 * action and button wait. The update, write and cancel buttons are routed by the current tab. For
 * settings, update and write build a one-command profile script that goes out through
 * has_script_request. Its answer comes back in script_has_result, or from the editors' list
 * scripts in list_has_result, and taken() merges it into unit_settings. fill must set cur_unit and
 * the list names before update or write can build a command, and a unit's results are kept only
 * after add_unit made its record.
 */
#include "pages/identification/t_displaywidget.h"

#include "common/gui_constants.h"
#include "common/t_commonfcns.h"
#include "common/t_helphandler.h"
#include "pages/identification/t_displaycadrewidget.h"
#include "pages/profiles/t_editableprofilekeeper.h"
#include "pages/profiles/t_profilekeeper.h"
#include "script/zr_scmd_profile.h"
#include "ui_t_displaywidget.h"

#include <QDebug>
#include <QSignalBlocker>

#include <algorithm>
#include <array>
#include <initializer_list>
#include <tuple>
#include <utility>

namespace Korvel::GUI {

using Korvel::Elmeter::T_MeterScript;
using Korvel::Elmeter::T_MeterValueBase;
using Korvel::Elmeter::T_ScriptCmd_GetProfile;
using Korvel::Elmeter::T_ScriptCmd_SetProfile;
using Korvel::Elmeter::T_ScriptCmdResult;
using Korvel::Elmeter::TSPS_EditableProfileItem;

namespace {

// Prefix given to the child log made in the constructor.
const wchar_t display_log_pref[] = L"Дисплей";
// Shown when the current unit has no read settings to write, or has no usable main list name to
// read.
const QString display_no_unit_data_txt = QStringLiteral("Требуется сначала обновить данные");
const QString display_write_failed_txt = QStringLiteral("Не удалось записать или изменить состояние: ");
// Appended to the name of a group that was marked for writing but has no success and no complete
// error.
const QString display_not_sent_txt = QStringLiteral(" (не отправлено)");
const QString display_no_data_txt = QStringLiteral("Нет данных");
const QString display_not_supported_txt = QStringLiteral("Не поддерживается");
// Help topic, opened in help() with the lists section for both list tabs or the settings section
// for the settings tab.
const QString display_help_topic = QStringLiteral("Display");
const QString display_help_lists = QStringLiteral("Display_cadre");
const QString display_help_settings = QStringLiteral("Display_general");

// A value's text as the meter gave it: its own text when good, else what kept it from being read, with the
// reason in the tip.
std::pair<QString, QString> display_value_text(const T_MeterValueBase& value, const QString& good_text)
{
    // A good value shows the caller's text with no tip. An unsupported one shows a fixed text,
    // also with no tip. Anything else shows the no-data text, with the value's own reason string
    // as the tooltip.
    if (value.IsGood())
        return {good_text, QString()};
    if (value.IsNotSup())
        return {display_not_supported_txt, QString()};
    return {display_no_data_txt, QString::fromStdWString(value.GetFrStr_Value(true))};
}

void display_show(QLineEdit* edit, const T_MeterValueBase& value, const QString& good_text)
{
    // The pair is applied whole, so a good value also clears a tooltip left by an earlier failed
    // read.
    const auto [text, tip] = display_value_text(value, good_text);
    edit->setText(text);
    edit->setToolTip(tip);
}

bool display_present_writable(const T_MeterValueBase& value)
{
    // reset_editors shows an editor only when the meter reports the value as both present and
    // writable.
    return value.AccessMode_Present && value.AccessMode_Write;
}

// The group's name when it was to be written and was not: refused with the meter's reason, or never sent.
QString display_failed_group(bool asked, const T_ScriptCmdResult& result, const QString& name)
{
    // An empty result means the group was either not part of the write or succeeded, and
    // get_err_str drops those lines.
    if (!asked || T_CommonFcns::succeeded(result))
        return QString();
    // A complete error carries the meter's reason, for example "Состояние подсветки: " followed by
    // that reason.
    if (result.Result == Korvel::Elmeter::C_ResSum_CompleteError)
        return name + ": " + QString::fromStdWString(result.Error.GetFrStr());
    // Any other outcome of a requested group is reported as never sent.
    return name + display_not_sent_txt;
}

bool display_asked(const T_MeterValueBase& value)
{
    // WriteMode 1 is what fill_write_command sets on each value it puts into the command, so this
    // marks the groups the user actually asked for.
    return value.AccessMode_Present && value.WriteMode == 1;
}

} // namespace

// Text shown for a frozen icon's state in the read-only fields.
QString get_icon_str(bool lit)
{
    return lit ? QStringLiteral("Горит") : QStringLiteral("Не горит");
}

// Without a write command there is nothing to report. The four icons share the single result
// WriteResult_LCD_ClearFS, so one line covers them all.
QString get_err_str(const T_ScriptCmd_SetProfile* cmd)
{
    if (!cmd)
        return QString();
    // The icon group counts as asked when any one of the four icons was marked.
    const bool icons_asked = cmd->LCD_FS_TermCover.WriteMode == 1 || cmd->LCD_FS_CaseCover.WriteMode == 1 ||
                             cmd->LCD_FS_Magnetic.WriteMode == 1 || cmd->LCD_FS_CoverRem.WriteMode == 1;
    QStringList lines{
        display_failed_group(display_asked(cmd->LCD_ButtonAction), cmd->WriteResult_LCD_ButtonActions,
                             QStringLiteral("Действие после последнего нажатия кнопки")),
        display_failed_group(display_asked(cmd->LCD_LightMode), cmd->WriteResult_LCD_LightMode,
                             QStringLiteral("Состояние подсветки")),
        display_failed_group(display_asked(cmd->LCD_ButtonDelaySec), cmd->WriteResult_LCD_ButtonDelay,
                             QStringLiteral("Время ожидания после последнего нажатия кнопки")),
        display_failed_group(icons_asked, cmd->WriteResult_LCD_ClearFS, QStringLiteral("Символов индикации"))};
    // Dropping the empty entries leaves one line per failed group. For example, a refused action
    // plus an unsent backlight gives two lines, and a clean write gives an empty string.
    lines.removeAll(QString());
    return lines.join('\n');
}

// The three numeric settings start good at zero, so a fresh record holds valid values before any
// read.
T_DisplayWidget::T_DisplaySD::T_DisplaySD()
{
    button_action.SetGood(int64_t{0});
    light_mode.SetGood(int64_t{0});
    button_delay_sec.SetGood(uint64_t{0});
}

T_DisplayWidget::T_DisplayWidget(QWidget* parent, Korvel::System::TLog* log, T_ProfileKeeper* keeper,
                                 T_HelpHandler* help_handler)
    : QWidget(parent)
    , ui(std::make_unique<Ui::T_DisplayWidget>())
    , child_log(std::make_shared<Korvel::System::TLog>(log, display_log_pref))
    , profile_keeper(keeper)
    , help_handler(help_handler)
{
    ui->setupUi(this);
    // The editors must exist before the loop below connects their signals.
    place_editors(log, keeper);
    connect(ui->display_tab_widget, &QTabWidget::currentChanged, this, &T_DisplayWidget::current_tab_changed);
    connect(ui->update_button, &QPushButton::clicked, this, &T_DisplayWidget::update_button_clicked);
    connect(ui->cancel_button, &QPushButton::clicked, this, &T_DisplayWidget::cancel_button_clicked);
    connect(ui->write_button, &QPushButton::clicked, this, &T_DisplayWidget::write_button_clicked);
    connect(ui->button_delay_sec_spin_box, qOverload<int>(&QSpinBox::valueChanged), this,
            &T_DisplayWidget::button_delay_edited);
    for (T_DisplayCadreWidget* editor : {main_list_editor, button_list_editor}) {
        connect(editor, &T_DisplayCadreWidget::script_started, this, &T_DisplayWidget::script_started);
        connect(editor, &T_DisplayCadreWidget::script_finished, this, &T_DisplayWidget::script_finished);
    }
    // The parent reports each unit's state through a string-based connection, and unit_has_state
    // stores it.
    connect_parent_signal(parent, SIGNAL(unit_has_state(QString, Korvel::GUI::E_UnitState)), this,
                          SLOT(unit_has_state(QString, Korvel::GUI::E_UnitState)));
}

T_DisplayWidget::~T_DisplayWidget() = default;

// Each editor is parented to its tab, and Qt's parent chain deletes it with the page.
void T_DisplayWidget::place_editors(Korvel::System::TLog* log, T_ProfileKeeper* keeper)
{
    main_list_editor = new T_DisplayCadreWidget(ui->auto_settings_tab, log, keeper, C_LCDType_Main);
    ui->auto_settings_tab->layout()->addWidget(main_list_editor);
    button_list_editor = new T_DisplayCadreWidget(ui->button_settings_tab, log, keeper, C_LCDType_Button);
    ui->button_settings_tab->layout()->addWidget(button_list_editor);
}

// ================= units =================

void T_DisplayWidget::add_unit(const QString& unit)
{
    // Both editors learn of the unit as well. An existing settings record is kept, so repeating
    // add_unit does not drop data already read.
    main_list_editor->add_unit(unit);
    button_list_editor->add_unit(unit);
    if (!unit_settings.contains(unit))
        unit_settings.insert(unit, T_DisplaySD());
}

// Removing the unit's record makes later script results for it be ignored.
void T_DisplayWidget::rm_unit(const QString& unit)
{
    main_list_editor->rm_unit(unit);
    button_list_editor->rm_unit(unit);
    unit_settings.remove(unit);
    // A unit that comes back takes its list names afresh.
    if (unit == cur_unit) {
        // With cur_unit empty, the next fill of any unit, including this one, counts as a switch.
        cur_unit.clear();
        lcd_log_name.clear();
        lcd_mlog_name.clear();
        // show_settings finds no record for the empty unit, so the read-only fields go blank.
        show_settings();
    }
}

// Returns a copy of the record, or nullopt for a unit that was never added or has been removed.
std::optional<T_DisplayWidget::T_DisplaySD> T_DisplayWidget::settings_of(const QString& unit) const
{
    const auto record = unit_settings.constFind(unit);
    return record == unit_settings.cend() ? std::nullopt : std::optional<T_DisplaySD>(*record);
}

// The client type and meter phase are ignored.
void T_DisplayWidget::fill(const QString& unit, E_UnitState state, E_Type_of_Clients, E_Protocols protocol,
                           E_MeterPhase)
{
    // The state is kept for every call. The protocol and list names change only when the unit
    // changes, so refilling the same unit keeps them.
    unit_states[unit] = state;
    if (unit != cur_unit) {
        cur_unit = unit;
        cur_protocol = protocol;
        if (profile_keeper && profile_keeper->editable_keeper) {
            // The settings are read and written through the main list's profile, so only the main
            // list type is asked for its names. Without the store the names stay as they were.
            lcd_log_name = profile_keeper->editable_keeper->get_lcd_log_name(unit, C_LCDType_Main);
            lcd_mlog_name = profile_keeper->editable_keeper->get_lcd_mlog_name(unit, C_LCDType_Main);
        }
    }
    // Only the visible tab is filled; current_tab_changed fills another tab when the user switches
    // to it.
    fill_current_tab();
}

// Switching tabs refills the new tab for the current unit.
void T_DisplayWidget::current_tab_changed(int)
{
    fill_current_tab();
}

void T_DisplayWidget::fill_current_tab()
{
    // A unit without a reported state counts as C_UnitState_None, so the buttons stay usable.
    const E_UnitState state = unit_states.value(cur_unit, C_UnitState_None);
    switch (ui->display_tab_widget->currentIndex()) {
    case C_DispTab_MainList:
        main_list_editor->fill(cur_unit, state, cur_protocol);
        break;
    case C_DispTab_ButtonList:
        button_list_editor->fill(cur_unit, state, cur_protocol);
        break;
    case C_DispTab_Settings:
        show_settings();
        break;
    default:
        break;
    }
    // While the unit runs a script, only cancel is enabled.
    set_doing_script_buttons_mode(state == C_UnitState_Script);
}

// States are stored for every unit, but the buttons follow only the current one.
void T_DisplayWidget::unit_has_state(QString name, E_UnitState state)
{
    unit_states[name] = state;
    if (name == cur_unit)
        set_doing_script_buttons_mode(state == C_UnitState_Script);
}

// Cancel and the other two buttons are always in opposite states.
void T_DisplayWidget::set_doing_script_buttons_mode(bool is_doing)
{
    ui->cancel_button->setEnabled(is_doing);
    ui->write_button->setEnabled(!is_doing);
    ui->update_button->setEnabled(!is_doing);
}

// The editors' script signals land here and have no effect on this page.
void T_DisplayWidget::script_started(QString) {}

void T_DisplayWidget::script_finished(QString) {}

// ================= showing the settings =================

void T_DisplayWidget::show_settings()
{
    // A record counts only once data was taken from the meter. Before that the page shows blanks,
    // as it does for an unknown unit.
    const auto found = unit_settings.constFind(cur_unit);
    const T_DisplaySD* record =
        found != unit_settings.cend() && found->data_state == T_DisplaySD::C_Data_Taken ? &*found : nullptr;
    for (QLineEdit* edit : {ui->term_cover_icon_edit, ui->case_cover_icon_edit, ui->magnetic_icon_edit,
                            ui->cover_rem_icon_edit, ui->backlight_always_on_edit, ui->button_delay_sec_edit}) {
        // Fields are cleared first, so no value or tooltip of a previous unit stays behind.
        edit->clear();
        edit->setToolTip(QString());
    }
    ui->last_press_action_edit->clear();
    ui->last_press_action_edit->setToolTip(QString());
    if (record)
        show_current(*record);
    // The editors are reset with or without a record. With none, they are all offered and then
    // limited by the model.
    reset_editors(record);
}

// Fills only the read-only fields and leaves the editors alone, which lets script_has_result
// refresh after a failed write without losing the user's choices.
void T_DisplayWidget::show_current(const T_DisplaySD& record)
{
    // The four icon fields show "lit" or "not lit" text through display_show.
    const std::array<std::pair<QLineEdit*, const Korvel::Elmeter::T_MeterValue_Bool*>, 4> icons{
        {{ui->term_cover_icon_edit, &record.term_cover_icon},
         {ui->case_cover_icon_edit, &record.case_cover_icon},
         {ui->magnetic_icon_edit, &record.magnetic_icon},
         {ui->cover_rem_icon_edit, &record.cover_rem_icon}}};
    for (const auto& [edit, icon] : icons)
        display_show(edit, *icon, get_icon_str(icon->Value));
    // The wait is shown as a number, and the light mode and action as names from their
    // enumerations.
    display_show(ui->button_delay_sec_edit, record.button_delay_sec, QString::number(record.button_delay_sec.Value));
    display_show(ui->backlight_always_on_edit, record.light_mode,
                 QString::fromStdWString(Korvel::Elmeter::GetName_E_LCD_LightMode(
                     static_cast<Korvel::Elmeter::E_LCD_LightMode>(record.light_mode.Value))));
    // The text edit wraps the name at its own width.
    const auto [action, tip] = display_value_text(
        record.button_action, QString::fromStdWString(Korvel::Elmeter::GetName_E_LCD_ButtonLPActions(
                                  static_cast<Korvel::Elmeter::E_LCD_ButtonLPActions>(record.button_action.Value))));
    ui->last_press_action_edit->setPlainText(action);
    ui->last_press_action_edit->setToolTip(tip);
}

// A null record means no data was taken. Every editor is then shown, and show_supported narrows
// them by the model.
void T_DisplayWidget::reset_editors(const T_DisplaySD* record)
{
    const std::array<std::pair<QCheckBox*, const Korvel::Elmeter::T_MeterValue_Bool*>, 4> boxes{
        {{ui->term_cover_icon_check_box, record ? &record->term_cover_icon : nullptr},
         {ui->case_cover_icon_check_box, record ? &record->case_cover_icon : nullptr},
         {ui->magnetic_icon_check_box, record ? &record->magnetic_icon : nullptr},
         {ui->cover_rem_icon_check_box, record ? &record->cover_rem_icon : nullptr}}};
    for (const auto& [box, icon] : boxes) {
        box->setChecked(false);
        // Boxes start unchecked, so an icon is cleared only when the user ticks it.
        box->setVisible(!icon || display_present_writable(*icon));
    }
    // The no-change radio is preselected, so a write leaves the backlight alone unless the user
    // chooses a mode.
    ui->backlight_no_ch_button->setChecked(true);
    for (QRadioButton* radio : {ui->backlight_yes_button, ui->backlight_no_button, ui->backlight_no_ch_button})
        radio->setVisible(!record || display_present_writable(record->light_mode));
    ui->last_press_action_combo_box->setVisible(!record || display_present_writable(record->button_action));
    ui->button_delay_sec_spin_box->setVisible(!record || display_present_writable(record->button_delay_sec));
    {
        // Set here, the wait is no edit of the user's.
        const QSignalBlocker quiet(ui->button_delay_sec_spin_box);
        const bool delay_known = record && record->button_delay_sec.IsGood();
        // A read wait above the spin box maximum shows as the maximum. fill_write_command does not
        // count such a wait as known, so it is written only after a user edit.
        ui->button_delay_sec_spin_box->setValue(
            delay_known ? static_cast<int>(std::min<uint64_t>(record->button_delay_sec.Value,
                                                              ui->button_delay_sec_spin_box->maximum()))
                        : 0);
    }
    // Cleared after the value was set, so only later user changes count as edits.
    delay_edited = false;
    // When the store has the profile, its model flags set the visibility of the icon boxes and the
    // wait box and replace what was decided above. It also refills the action combo box.
    show_supported();
    if (record) {
        QComboBox* actions = ui->last_press_action_combo_box;
        // The index is set after show_supported refilled the box. An action the model does not
        // offer gives -1, and with no selection fill_write_command writes no action.
        actions->setCurrentIndex(record->button_action.IsGood()
                                     ? actions->findData(static_cast<qlonglong>(record->button_action.Value))
                                     : -1);
    }
}

// Without a store, or when the store does not know the main list profile, nothing changes and the
// combo box keeps its items.
void T_DisplayWidget::show_supported()
{
    if (!profile_keeper || !profile_keeper->editable_keeper)
        return;
    bool ok = false;
    const TSPS_EditableProfileItem item = profile_keeper->editable_keeper->get_lcd_profile(cur_unit, C_LCDType_Main, ok);
    if (!ok)
        return;
    ui->term_cover_icon_check_box->setVisible(item.LCD_FS_Pres_TermCover);
    ui->case_cover_icon_check_box->setVisible(item.LCD_FS_Pres_CaseCover);
    ui->magnetic_icon_check_box->setVisible(item.LCD_FS_Pres_Magnetc);
    ui->cover_rem_icon_check_box->setVisible(item.LCD_FS_Pres_CoverRem);
    ui->button_delay_sec_spin_box->setVisible(item.LCD_ButtonDelayPresent);
    // The radios are hidden only when the model offers no light mode; otherwise they keep the
    // visibility set in reset_editors.
    if (item.LCD_PossibleLightModes.empty())
        for (QRadioButton* radio : {ui->backlight_yes_button, ui->backlight_no_button, ui->backlight_no_ch_button})
            radio->setVisible(false);
    QComboBox* actions = ui->last_press_action_combo_box;
    actions->clear();
    // Each item carries its action, so a model offering 0 and 2 gets 2 from its second item. A combo box shows
    // one line: the names stay whole and the box takes their width.
    for (const Korvel::Elmeter::E_LCD_ButtonLPActions action : item.LCD_PossibleBLPActions)
        actions->addItem(QString::fromStdWString(Korvel::Elmeter::GetName_E_LCD_ButtonLPActions(action)),
                         static_cast<qlonglong>(action));
    // A model with no actions hides the box, so no action is written.
    if (item.LCD_PossibleBLPActions.empty())
        actions->setVisible(false);
}

// Every change that is not blocked counts as the user's edit, including one made by the arrow
// keys.
void T_DisplayWidget::button_delay_edited()
{
    delay_edited = true;
}

// ================= reading =================

void T_DisplayWidget::update()
{
    // Reads only the settings; the list tabs are read by their editors.
    if (!profile_keeper) {
        qDebug() << "Отсутствует объект хранилища профилей ";
        return;
    }
    // With no current unit there is no one to send to, so nothing happens and no message is shown.
    if (cur_unit.isEmpty())
        return;
    Korvel::Elmeter::TObis ln;
    // A model without a main display list has nothing to read.
    if (lcd_log_name.isEmpty() || !ln.SetFromDecString(lcd_log_name.toStdWString())) {
        // Reached both for an empty name and for a name that is not a valid logical name in
        // decimal form.
        T_CommonFcns::exec_msg(msg_title, display_no_unit_data_txt);
        return;
    }
    T_MeterScript script;
    auto* command = dynamic_cast<T_ScriptCmd_GetProfile*>(script.AddNewItem(Korvel::Elmeter::C_SCTag_GetProfile));
    if (!command) {
        qDebug() << "Ошибка создания команды скрипта на получение профилей";
        return;
    }
    // The display settings are read from the main list's profile object.
    command->LN = ln;
    // LCD read mode makes the command bring the display settings, which taken() copies from the
    // same command.
    command->SetReadMode_AsLCD();
    // The profile's rows are not asked for.
    command->Rows.ReadMode = 0;
    send(script);
}

// The script is sent for the current unit.
void T_DisplayWidget::send(T_MeterScript& script)
{
    // The waiter records this page and the tab the request came from. script_has_result compares
    // that tab before refreshing the view.
    const T_WaiterWidget own{this, QVariant(), static_cast<uint8_t>(ui->display_tab_widget->currentIndex())};
    emit has_script_request(cur_unit, &script, this, QVariant::fromValue(own));
}

// Handles the answers to the scripts this page sent.
void T_DisplayWidget::script_has_result(const QString& unit, T_MeterScript& script, QWidget*, QVariant waiter)
{
    if (!waiter.canConvert<T_WaiterWidget>()) {
        qDebug() << "Не могу привести ожидающего к T_WaiterWidget";
        return;
    }
    const T_WaiterWidget own = waiter.value<T_WaiterWidget>();
    // Results whose waiter names another widget are ignored.
    if (!qobject_cast<T_DisplayWidget*>(own.widget))
        return;
    // A script that failed as a whole leaves the records untouched.
    if (!script.Result) {
        qDebug() << "Результаты скрипта не вывожу - т.к. он завершился полным обломом";
        return;
    }
    // A unit that has gone keeps nothing.
    if (!unit_settings.contains(unit))
        return;
    QString failures;
    // The loop stops at the first item that is not a profile command. update and write send one
    // command each, so the record and the failure text come from that command.
    for (unsigned i = 0; i < script.GetCount(); ++i) {
        const auto* command = dynamic_cast<const T_ScriptCmd_GetProfile*>(script.GetItemOnIndex(i));
        if (!command)
            break;
        // Reads replace all seven values. Writes change only the groups the meter accepted; see
        // taken().
        unit_settings[unit] = taken(unit, *command);
        // A plain read is not a write command, so get_err_str receives null and the text stays
        // empty.
        failures = get_err_str(dynamic_cast<const T_ScriptCmd_SetProfile*>(command));
    }
    // Stored first; the box waits until the call-back queue has been drained.
    if (!failures.isEmpty())
        T_CommonFcns::post_msg(msg_title, display_write_failed_txt + '\n' + failures);
    // The view is refreshed only for the unit and tab the script was sent from, so a user who has
    // moved on is not disturbed.
    if (unit != cur_unit || own.index != ui->display_tab_widget->currentIndex())
        return;
    // After a failed write the new values stay as the user set them.
    if (failures.isEmpty())
        fill_current_tab();
    else
        show_current(unit_settings[unit]);
}

// Takes display settings from the list editors' scripts as well, so reading a list also fills the
// settings tab.
void T_DisplayWidget::list_has_result(const QString& unit, const T_MeterScript& script)
{
    // Failed scripts and removed units leave no record.
    if (!script.Result || !unit_settings.contains(unit))
        return;
    bool took = false;
    for (unsigned i = 0; i < script.GetCount(); ++i) {
        const auto* command = dynamic_cast<const T_ScriptCmd_GetProfile*>(script.GetItemOnIndex(i));
        if (!command)
            break;
        // The read of a display list brings the display settings as well; a write holds only what it sent.
        if (dynamic_cast<const T_ScriptCmd_SetProfile*>(command) || !command->Result || !command->EditParam.IsLCD())
            continue;
        unit_settings[unit] = taken(unit, *command);
        took = true;
    }
    // The view is redrawn only when the settings tab of the same unit is on screen.
    if (took && unit == cur_unit && ui->display_tab_widget->currentIndex() == C_DispTab_Settings)
        show_settings();
}

// Merges a command's outcome into a copy of the unit's current record, which it marks as taken.
T_DisplayWidget::T_DisplaySD T_DisplayWidget::taken(const QString& unit, const T_ScriptCmd_GetProfile& command) const
{
    const auto* write = dynamic_cast<const T_ScriptCmd_SetProfile*>(&command);
    // Starting from the existing record keeps every value the command does not replace. An unknown
    // unit starts from default values.
    T_DisplaySD record = unit_settings.value(unit);
    record.data_state = T_DisplaySD::C_Data_Taken;
    // A read copies all seven values as they came, whatever their state.
    if (!write) {
        record.button_action = command.LCD_ButtonAction;
        record.light_mode = command.LCD_LightMode;
        record.button_delay_sec = command.LCD_ButtonDelaySec;
        record.term_cover_icon = command.LCD_FS_TermCover;
        record.case_cover_icon = command.LCD_FS_CaseCover;
        record.magnetic_icon = command.LCD_FS_Magnetic;
        record.cover_rem_icon = command.LCD_FS_CoverRem;
        return record;
    }
    // What the meter took replaces what it had; a refused or unsent group keeps the value read before.
    const auto took = [](const T_MeterValueBase& sent, const T_ScriptCmdResult& result) {
        return sent.WriteMode == 1 && T_CommonFcns::succeeded(result);
    };
    if (took(write->LCD_ButtonAction, write->WriteResult_LCD_ButtonActions))
        record.button_action.SetGood(write->LCD_ButtonAction.Value);
    if (took(write->LCD_LightMode, write->WriteResult_LCD_LightMode))
        record.light_mode.SetGood(write->LCD_LightMode.Value);
    if (took(write->LCD_ButtonDelaySec, write->WriteResult_LCD_ButtonDelay))
        record.button_delay_sec.SetGood(write->LCD_ButtonDelaySec.Value);
    const std::array<std::pair<Korvel::Elmeter::T_MeterValue_Bool*, const Korvel::Elmeter::T_MeterValue_Bool*>, 4>
        icons{{{&record.term_cover_icon, &write->LCD_FS_TermCover},
               {&record.case_cover_icon, &write->LCD_FS_CaseCover},
               {&record.magnetic_icon, &write->LCD_FS_Magnetic},
               {&record.cover_rem_icon, &write->LCD_FS_CoverRem}}};
    // The four icons share one result, so they are all taken or all kept together.
    for (const auto& [held, sent] : icons)
        if (took(*sent, write->WriteResult_LCD_ClearFS))
            held->SetGood(sent->Value);
    return record;
}

// Cancellation is only logged; records and the view stay as they were.
void T_DisplayWidget::cancel_has_result(const QString&, bool)
{
    qDebug() << "Скрипт был отменен у виджета дисплея";
}

// ================= writing =================

void T_DisplayWidget::write()
{
    // Writes only the settings tab; the list tabs write through their editors.
    if (!ui->display_settings_widget)
        return;
    const auto found = unit_settings.constFind(cur_unit);
    if (found == unit_settings.cend()) {
        qDebug() << "Отсутствует контейнер для данных LCD ";
        return;
    }
    // A write needs a successful earlier read, so the meter's values are known before any change
    // is sent.
    if (found->data_state != T_DisplaySD::C_Data_Taken) {
        T_CommonFcns::exec_msg(msg_title, display_no_unit_data_txt);
        return;
    }
    if (!profile_keeper) {
        qDebug() << "Отсутствует объект хранилища профилей ";
        return;
    }
    // fill_write_command reads the model's profile from this store, so it must exist first.
    if (!profile_keeper->editable_keeper) {
        qDebug() << "Отсутствует объект хранилища списков захвата профилей ";
        return;
    }
    T_MeterScript script;
    auto* command = dynamic_cast<T_ScriptCmd_SetProfile*>(script.AddNewItem(Korvel::Elmeter::C_SCTag_SetProfile));
    if (!command) {
        qDebug() << "Ошибка создания команды скрипта на запись профилей";
        return;
    }
    // Nothing is sent when the profile or the list name is not known.
    if (fill_write_command(*command, *found))
        send(script);
}

// Returns false only when the model's profile is unknown or the list name does not parse. True may
// still mean a command with nothing marked for writing.
bool T_DisplayWidget::fill_write_command(T_ScriptCmd_SetProfile& command, const T_DisplaySD& record)
{
    bool ok = false;
    const TSPS_EditableProfileItem item = profile_keeper->editable_keeper->get_lcd_profile(cur_unit, C_LCDType_Main, ok);
    // The logical name comes from the main list's name taken in fill.
    if (!ok || !command.LN.SetFromDecString(lcd_log_name.toStdWString()))
        return false;
    // No part of the profile itself, and of the display only what is decided below.
    command.DisableWriteMode();
    // The six profile parts are unmarked one by one after DisableWriteMode.
    for (T_MeterValueBase* part : std::initializer_list<T_MeterValueBase*>{
             &command.Rows, &command.Period, &command.SortMethod, &command.SortObject, &command.EntryUse,
             &command.EntryMax})
        part->WriteMode = 0;
    QWidget* area = ui->display_settings_widget;

    // Each icon is written only when the model has it, its box is visible within the settings area
    // and the user ticked it.
    const std::array<std::tuple<Korvel::Elmeter::T_MeterValue_Bool*, QCheckBox*, bool, const char*>, 4> icons{
        {{&command.LCD_FS_TermCover, ui->term_cover_icon_check_box, item.LCD_FS_Pres_TermCover, "TermCover"},
         {&command.LCD_FS_CaseCover, ui->case_cover_icon_check_box, item.LCD_FS_Pres_CaseCover, "CaseCover"},
         {&command.LCD_FS_Magnetic, ui->magnetic_icon_check_box, item.LCD_FS_Pres_Magnetc, "Magnetic"},
         {&command.LCD_FS_CoverRem, ui->cover_rem_icon_check_box, item.LCD_FS_Pres_CoverRem, "CoverRem"}}};
    // isVisibleTo(area) tests visibility relative to the settings area, so a box counts even while
    // the page itself is hidden.
    for (const auto& [value, box, present, name] : icons)
        if (present && box->isVisibleTo(area) && box->isChecked()) {
            // "Погасить": the frozen icon goes out.
            value->SetGood(false);
            value->WriteMode = 1;
            qDebug() << "буду писать замороженные символы" << name;
        }

    QComboBox* actions = ui->last_press_action_combo_box;
    // Needs an offered action and a selection; index -1 leaves the action unwritten.
    if (!item.LCD_PossibleBLPActions.empty() && actions->isVisibleTo(area) && actions->currentIndex() >= 0) {
        command.LCD_ButtonAction.SetGood(static_cast<int64_t>(actions->currentData().toLongLong()));
        command.LCD_ButtonAction.WriteMode = 1;
        qDebug() << "буду писать действия";
    }

    // A wait the meter did not give is written only once the user has set one.
    QSpinBox* delay = ui->button_delay_sec_spin_box;
    // A read wait above the spin box maximum counts as unknown, just as in reset_editors.
    const bool delay_known = record.button_delay_sec.IsGood() &&
                             record.button_delay_sec.Value <= static_cast<uint64_t>(delay->maximum());
    // For example, a meter that gave no wait sees nothing written until the user sets one, say 5,
    // and then 5 is written.
    if (item.LCD_ButtonDelayPresent && delay->isVisibleTo(area) && (delay_edited || delay_known)) {
        command.LCD_ButtonDelaySec.SetGood(static_cast<uint64_t>(delay->value()));
        command.LCD_ButtonDelaySec.WriteMode = 1;
        qDebug() << "буду писать задержку";
    }

    // No-change, or hidden radios, leave the light mode unwritten.
    if (!item.LCD_PossibleLightModes.empty()) {
        if (ui->backlight_yes_button->isVisibleTo(area) && ui->backlight_yes_button->isChecked()) {
            command.LCD_LightMode.SetGood(int64_t{Korvel::Elmeter::C_LCDLight_ON});
            command.LCD_LightMode.WriteMode = 1;
            qDebug() << "буду писать подсветку: val = Да";
        } else if (ui->backlight_no_button->isVisibleTo(area) && ui->backlight_no_button->isChecked()) {
            command.LCD_LightMode.SetGood(int64_t{Korvel::Elmeter::C_LCDLight_OFF});
            command.LCD_LightMode.WriteMode = 1;
            qDebug() << "буду писать подсветку: val = Нет";
        } else {
            qDebug() << "не буду писать подсветку";
        }
    }
    return true;
}

// ================= buttons and help =================

void T_DisplayWidget::update_button_clicked()
{
    // Without the store no tab can read, so nothing happens.
    if (!profile_keeper)
        return;
    switch (ui->display_tab_widget->currentIndex()) {
    case C_DispTab_MainList:
        main_list_editor->update();
        break;
    case C_DispTab_ButtonList:
        button_list_editor->update();
        break;
    case C_DispTab_Settings:
        update();
        break;
    default:
        break;
    }
}

void T_DisplayWidget::write_button_clicked()
{
    // Each tab writes only its own data.
    switch (ui->display_tab_widget->currentIndex()) {
    case C_DispTab_MainList:
        main_list_editor->write();
        break;
    case C_DispTab_ButtonList:
        button_list_editor->write();
        break;
    case C_DispTab_Settings:
        write();
        break;
    default:
        break;
    }
}

void T_DisplayWidget::cancel_button_clicked()
{
    // The request to cancel the current unit's script goes to the owner of the scripts.
    emit cancel_has_state(cur_unit, true, this);
}

void T_DisplayWidget::help()
{
    if (!help_handler) {
        qDebug() << "Отсутствует менеджер help";
        return;
    }
    // Both list tabs share one help section. Any other tab index opens nothing.
    const int index = ui->display_tab_widget->currentIndex();
    if (index == C_DispTab_MainList || index == C_DispTab_ButtonList)
        help_handler->open(display_help_topic, display_help_lists);
    else if (index == C_DispTab_Settings)
        help_handler->open(display_help_topic, display_help_settings);
}

} // namespace Korvel::GUI
