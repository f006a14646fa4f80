/*
 * Shows and edits the GPRS and extended GSM settings of one SIM card of a communication module,
 * separately for each unit. A read result fills gprs_settings and ext_gsm_settings with the unit's
 * values for this SIM and rebuilds its summary in settings; the summary's presence is what lets
 * the user edit and write. edits keeps the user's entries per unit and value until the module
 * takes them. The four editable values go through a table of forms and helpers that map each value
 * to its member, result and widgets for the page's SIM. A write sends only entries that differ
 * from what the module holds; its result moves taken entries into the held values, while refused
 * entries stay.
 */
#include "pages/modules/t_cmsettingswidget.h"

#include "common/t_basewidget.h"
#include "common/t_commonfcns.h"
#include "pages/identification/t_identificationdialog.h"
#include "pages/identification/t_identificationpassworddialog.h"
#include "script/zr_scmd_cm.h"
#include "ui_t_cmsettingswidget.h"

#include <QComboBox>
#include <QDebug>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>

#include <algorithm>
#include <utility>

namespace Korvel::GUI {

using Korvel::Elmeter::T_MeterScript;
using Korvel::Elmeter::T_MeterValue_ExtGSMSettings;
using Korvel::Elmeter::T_MeterValue_GPRSSettings;
using Korvel::Elmeter::T_MeterValue_String;
using Korvel::Elmeter::T_MeterValueBase;
using Korvel::Elmeter::T_ScriptCmd_CM_GetSettings;
using Korvel::Elmeter::T_ScriptCmd_CM_SetSettings;
using Korvel::Elmeter::T_ScriptCmdResult;

namespace {

const std::wstring cm_settings_log_pref = L"Настройки КМ";
const QString cm_sett_msg_title = QStringLiteral("Сообщение");
const QString cm_sett_no_unit_data_txt = QStringLiteral("Требуется сначала обновить данные");
// Followed by the names of the refused values, one per line.
const QString cm_sett_no_write_txt = QStringLiteral("Не удалось записать: ");
const QString cm_sett_unfit_txt = QStringLiteral("Поле не может быть записано");

// How a value is asked for and named when its write fails. A value with a length is a secret asked twice
// through the password dialog; the others go through the value dialog between their least and greatest length.
struct S_SimParamForm {
    QString name;
    unsigned short max_length;
    unsigned short min_length;
    bool secret;
    QString failed_txt;
};

// Rows are indexed by E_CMSimParam, so they must stay in the order of its values. The password
// dialog is given only max_length; min_length counts only in the value dialog, for example an APN
// of 1 to 15 characters.
const S_SimParamForm sim_param_forms[C_SimParam_Count] = {
    {QStringLiteral("Адрес APN"), 15, 1, false, QStringLiteral("Адрес точки APN")},
    {QStringLiteral("PIN-код"), 4, 4, true, QStringLiteral("Пин - код")},
    {QStringLiteral("логин APN"), 15, 10, false, QStringLiteral("APN - логин")},
    {QStringLiteral("пароль APN"), 15, 15, true, QStringLiteral("APN - пароль")},
};

// 2 picks the SIM 2 members and any other number, 1 included, picks SIM 1. For a const command the
// returned reference is const too.
template <class TCmd>
auto& sim_gprs_of(TCmd& cmd, unsigned char sim)
{
    return sim == 2 ? cmd.GPRS_SIM2 : cmd.GPRS_SIM1;
}

template <class TCmd>
auto& sim_ext_gsm_of(TCmd& cmd, unsigned char sim)
{
    return sim == 2 ? cmd.ExtGSM_SIM2 : cmd.ExtGSM_SIM1;
}

// APN and PIN belong to the GPRS group; login and password belong to the extended GSM group.
bool sim_param_in_gprs(E_CMSimParam param)
{
    return param == C_SimParam_APN || param == C_SimParam_PIN;
}

const T_MeterValueBase& sim_member(E_CMSimParam param, const T_MeterValue_GPRSSettings& gprs,
                                   const T_MeterValue_ExtGSMSettings& ext_gsm)
{
    // Any value other than the PIN, login or password falls to the APN.
    switch (param) {
    case C_SimParam_PIN: return gprs.PIN;
    case C_SimParam_Login: return ext_gsm.APN_Login;
    case C_SimParam_Password: return ext_gsm.APN_Password;
    default: return gprs.APN;
    }
}

T_MeterValueBase& sim_member(E_CMSimParam param, T_MeterValue_GPRSSettings& gprs, T_MeterValue_ExtGSMSettings& ext_gsm)
{
    // The const_cast only undoes the as_const above: the objects passed in are not const.
    return const_cast<T_MeterValueBase&>(sim_member(param, std::as_const(gprs), std::as_const(ext_gsm)));
}

// The value as the page shows it: the PIN in decimal, the texts as they are.
QString sim_value_of(E_CMSimParam param, const T_MeterValue_GPRSSettings& gprs,
                     const T_MeterValue_ExtGSMSettings& ext_gsm)
{
    if (param == C_SimParam_PIN)
        return QString::number(gprs.PIN.Value);
    // The three text values are read as strings; only the PIN is read as a number.
    return QString::fromStdWString(static_cast<const T_MeterValue_String&>(sim_member(param, gprs, ext_gsm)).Value);
}

// The module keeps the PIN as a number: "0123" and "123" are the same PIN to it.
bool sim_same_value(E_CMSimParam param, const T_MeterValue_GPRSSettings& gprs,
                    const T_MeterValue_ExtGSMSettings& ext_gsm, const QString& entry)
{
    if (param == C_SimParam_PIN)
        return entry.toULongLong() == gprs.PIN.Value;
    // Text values must match exactly, case included.
    return entry == sim_value_of(param, gprs, ext_gsm);
}

void sim_set_good(E_CMSimParam param, T_MeterValue_GPRSSettings& gprs, T_MeterValue_ExtGSMSettings& ext_gsm,
                  const QString& entry)
{
    // The PIN entry is stored as its number, so leading zeros are not sent: "0042" goes as 42.
    if (param == C_SimParam_PIN)
        gprs.PIN.SetGood(entry.toULongLong());
    else
        static_cast<T_MeterValue_String&>(sim_member(param, gprs, ext_gsm)).SetGood(entry.toStdWString());
}

const T_ScriptCmdResult& sim_result_of(E_CMSimParam param, const T_ScriptCmd_CM_SetSettings& cmd, unsigned char sim)
{
    // Each value has its own result per SIM; the APN is the default case.
    const bool second = sim == 2;
    switch (param) {
    case C_SimParam_PIN: return second ? cmd.Result_GPRS_SIM2_PIN : cmd.Result_GPRS_SIM1_PIN;
    case C_SimParam_Login: return second ? cmd.Result_EGSM_SIM2_APNLogin : cmd.Result_EGSM_SIM1_APNLogin;
    case C_SimParam_Password: return second ? cmd.Result_EGSM_SIM2_APNPassword : cmd.Result_EGSM_SIM1_APNPassword;
    default: return second ? cmd.Result_GPRS_SIM2_APN : cmd.Result_GPRS_SIM1_APN;
    }
}

// The PIN goes to the module as a number of four digits, the texts one byte per character: anything else
// would be sent altered or refused on the way.
bool sim_entry_fits(E_CMSimParam param, const QString& entry)
{
    const auto all = [&entry](bool (*fits)(QChar)) { return std::all_of(entry.begin(), entry.end(), fits); };
    if (param == C_SimParam_PIN)
        return !entry.isEmpty() && all([](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
    // Texts may hold only codes 0x20 to 0x7E, and an empty text fits. A tab or a letter outside
    // ASCII is refused.
    return all([](QChar c) { return c.unicode() >= 0x20 && c.unicode() < 0x7F; });
}

} // namespace

T_CMSettingsWidget::T_CMSettingsWidget(QWidget* parent, Korvel::System::TLog* parent_log, unsigned char sim)
    : QWidget(parent)
    , ui(std::make_unique<Ui::T_CMSettingsWidget>())
    , log(std::make_shared<Korvel::System::TLog>(parent_log, cm_settings_log_pref))
    , sim(sim)
{
    ui->setupUi(this);
    connect(ui->apn_addr_button, &QPushButton::clicked, this, &T_CMSettingsWidget::apn_addr_button_clicked);
    connect(ui->apn_log_button, &QPushButton::clicked, this, &T_CMSettingsWidget::apn_log_button_clicked);
    connect(ui->apn_password_button, &QPushButton::clicked, this, &T_CMSettingsWidget::apn_password_button_clicked);
    connect(ui->pin_button, &QPushButton::clicked, this, &T_CMSettingsWidget::pin_button_clicked);
    // Both hidden widgets are still filled by show_hidden_choices; only their line-edit
    // counterparts are seen.
    ui->pref_net_type_combo_box->hide();
    ui->cnct_break_timeout_spin_box->hide();
    // The two secret fields get a reveal action.
    T_CommonFcns::add_reveal_action(ui->pin_edit);
    T_CommonFcns::add_reveal_action(ui->apn_password_edit);
    T_CommonFcns::fit_column({ui->apn_addr_label, ui->pin_label, ui->apn_log_label, ui->apn_password_label,
                              ui->pref_net_type_label, ui->pref_sim_label, ui->sim_timeout_label,
                              ui->cnct_check_timeout_label, ui->cnct_break_timeout_label});
    // The form's width suits its original font: the area widens so that no row is cut off.
    QScrollArea* area = ui->cm_settings_scroll;
    const QMargins margins = area->widget()->layout()->contentsMargins();
    // For example, groups needing 400 and 380 pixels, margins of 9 each, a 17-pixel scroll bar and
    // a 1-pixel frame give 400 + 18 + 17 + 2 = 437.
    const int width = std::max(ui->main_group->minimumSizeHint().width(),
                               ui->extended_settings_group->minimumSizeHint().width()) +
                      margins.left() + margins.right() + area->verticalScrollBar()->sizeHint().width() +
                      2 * area->frameWidth();
    area->setMinimumWidth(width);
    // The maximum is raised only when it is below the new minimum, so a larger limit set by the
    // form stays.
    area->setMaximumWidth(std::max(area->maximumWidth(), width));
    fill_sett_widget();
}

T_CMSettingsWidget::~T_CMSettingsWidget() = default;

// ================= units =================

void T_CMSettingsWidget::fill(const QString& unit)
{
    cur_unit = unit;
    // Drawn from the stored maps only; nothing is read from the module here.
    fill_sett_widget();
}

void T_CMSettingsWidget::add_unit(const QString&) {}

void T_CMSettingsWidget::rm_unit(const QString& unit)
{
    // All four maps lose the unit together, which keeps the rule that settings holds a unit only
    // while both SIM maps do. cur_unit is kept, so a later redraw shows the unit as not read.
    settings.remove(unit);
    gprs_settings.remove(unit);
    ext_gsm_settings.remove(unit);
    edits.remove(unit);
}

// ================= showing =================

T_CMSettingsWidget::S_ParamWidgets T_CMSettingsWidget::widgets_of(E_CMSimParam param) const
{
    switch (param) {
    case C_SimParam_PIN: return {ui->pin_edit, ui->pin_button};
    case C_SimParam_Login: return {ui->apn_log_edit, ui->apn_log_button};
    case C_SimParam_Password: return {ui->apn_password_edit, ui->apn_password_button};
    // Any other value maps to the APN widgets.
    default: return {ui->apn_addr_edit, ui->apn_addr_button};
    }
}

void T_CMSettingsWidget::clear()
{
    // Every field, shown or hidden, is emptied so that no value of another unit survives a redraw.
    for (QLineEdit* edit : {ui->apn_addr_edit, ui->pin_edit, ui->apn_log_edit, ui->apn_password_edit,
                            ui->pref_net_type_edit, ui->pref_sim_edit, ui->sim_timeout_edit,
                            ui->cnct_check_timeout_edit, ui->cnct_break_timeout_edit})
        edit->clear();
    ui->cnct_break_timeout_spin_box->setValue(0);
    ui->pref_net_type_combo_box->clear();
}

void T_CMSettingsWidget::fill_sett_widget()
{
    clear();
    const auto gprs = gprs_settings.constFind(cur_unit);
    const auto ext_gsm = ext_gsm_settings.constFind(cur_unit);
    // Both groups are needed; with either one missing the page shows as not read.
    if (gprs == gprs_settings.cend() || ext_gsm == ext_gsm_settings.cend()) {
        show_not_read();
        return;
    }
    // Each of the four values is drawn by show_param, which also sets its button.
    for (int p = 0; p < C_SimParam_Count; ++p)
        show_param(static_cast<E_CMSimParam>(p));
    // The other five values are shown as text only and have no buttons.
    ui->pref_net_type_edit->setText(cm_shown_text(ext_gsm->PreferredNet));
    ui->pref_sim_edit->setText(cm_shown_text(ext_gsm->PreferredSIM));
    ui->sim_timeout_edit->setText(cm_shown_text(ext_gsm->TimeOutChangeSIM));
    ui->cnct_check_timeout_edit->setText(cm_shown_text(ext_gsm->TimeOutCheck));
    ui->cnct_break_timeout_edit->setText(cm_shown_text(ext_gsm->TimeOutDISC));
    show_hidden_choices(*ext_gsm);
}

// Nothing can be changed before the unit's values are read.
void T_CMSettingsWidget::show_not_read()
{
    for (int p = 0; p < C_SimParam_Count; ++p) {
        const S_ParamWidgets w = widgets_of(static_cast<E_CMSimParam>(p));
        w.button->show();
        w.button->setEnabled(false);
    }
}

// The user's entry while the module has not taken it, else what the module holds when it gave it.
std::optional<QString> T_CMSettingsWidget::value_of(E_CMSimParam param) const
{
    // Precondition: both maps hold cur_unit. The lookups are dereferenced unchecked, so callers
    // check for a read first.
    const T_MeterValue_GPRSSettings& gprs = *gprs_settings.constFind(cur_unit);
    const T_MeterValue_ExtGSMSettings& ext_gsm = *ext_gsm_settings.constFind(cur_unit);
    // An entry wins whenever one is present, even an empty one; a unit with no entries gives a
    // default set from edits.value.
    if (const std::optional<QString> entry = edits.value(cur_unit)[param])
        return entry;
    // A value the module marked as not good yields nothing, and show_param then shows
    // cm_shown_text of the held value instead.
    if (sim_member(param, gprs, ext_gsm).IsGood())
        return sim_value_of(param, gprs, ext_gsm);
    return std::nullopt;
}

// A secret masked; a value the module did not give named, plainly.
void T_CMSettingsWidget::show_param(E_CMSimParam param)
{
    const T_MeterValue_GPRSSettings& gprs = *gprs_settings.constFind(cur_unit);
    const T_MeterValue_ExtGSMSettings& ext_gsm = *ext_gsm_settings.constFind(cur_unit);
    const T_MeterValueBase& held = sim_member(param, gprs, ext_gsm);
    const S_ParamWidgets w = widgets_of(param);
    if (const std::optional<QString> value = value_of(param))
        T_CommonFcns::set_secret_text(w.edit, *value, sim_param_forms[param].secret);
    else
        T_CommonFcns::set_secret_text(w.edit, cm_shown_text(held), false);
    // The button shows only when both the group and the value are present, and it can be pressed
    // only for a writable value.
    const bool group_present = sim_param_in_gprs(param) ? gprs.AccessMode_Present : ext_gsm.AccessMode_Present;
    w.button->setVisible(group_present && held.AccessMode_Present);
    w.button->setEnabled(held.AccessMode_Write);
}

// Shown for the form's sake only: the page writes neither, as the user cannot change them.
void T_CMSettingsWidget::show_hidden_choices(const T_MeterValue_ExtGSMSettings& ext_gsm)
{
    // -1 leaves the combo box with no selection when the value is not good or its key is not in
    // the dictionary.
    int current = -1;
    for (const auto& [key, name] : ext_gsm.PreferredNet.Dict) {
        // The index is taken before the item is added, so it is that item's own position: keys 0,
        // 1 and 2 with value 1 give index 1.
        if (ext_gsm.PreferredNet.IsGood() && key == ext_gsm.PreferredNet.Value)
            current = ui->pref_net_type_combo_box->count();
        ui->pref_net_type_combo_box->addItem(QString::fromStdWString(name));
    }
    ui->pref_net_type_combo_box->setCurrentIndex(current);
    // The timeout is clamped to the spin box's maximum before the narrowing cast. For example,
    // 100000 with a maximum of 9999 shows 9999.
    ui->cnct_break_timeout_spin_box->setValue(
        static_cast<int>(std::min<uint64_t>(ext_gsm.TimeOutDISC.Value, ui->cnct_break_timeout_spin_box->maximum())));
}

// ================= editing =================

void T_CMSettingsWidget::apn_addr_button_clicked()
{
    edit_param(C_SimParam_APN);
}

void T_CMSettingsWidget::apn_log_button_clicked()
{
    edit_param(C_SimParam_Login);
}

void T_CMSettingsWidget::apn_password_button_clicked()
{
    edit_param(C_SimParam_Password);
}

void T_CMSettingsWidget::pin_button_clicked()
{
    edit_param(C_SimParam_PIN);
}

// The entry waits on the page for the write. The unit is looked up again afterwards: a result may have come
// or the unit gone while the dialog was up.
void T_CMSettingsWidget::edit_param(E_CMSimParam param)
{
    // The dialogs run their own event loop, during which cur_unit can change, so the unit is fixed
    // here.
    const QString unit = cur_unit;
    // Nothing can be edited before the unit's settings have been read.
    if (!settings.contains(unit))
        return;
    const S_SimParamForm& form = sim_param_forms[param];
    QString entry;
    if (form.secret) {
        // A secret starts empty: the dialog is not given the current value.
        T_IdentificationPasswordDialog dialog(this, form.name, form.max_length, true);
        if (dialog.exec() != QDialog::Accepted)
            return;
        entry = dialog.get_new_password();
    } else {
        // The dialog starts from the shown value, entry or held, or empty when neither is known.
        T_IdentificationDialog dialog(this, form.name, form.max_length, form.min_length,
                                      value_of(param).value_or(QString()));
        if (dialog.exec() != QDialog::Accepted)
            return;
        entry = dialog.get_new_data();
    }
    // A refused entry is dropped with a message; any earlier entry for the value stays.
    if (!sim_entry_fits(param, entry)) {
        T_CommonFcns::exec_msg(cm_sett_msg_title, cm_sett_unfit_txt);
        return;
    }
    if (!settings.contains(unit))
        return;
    // edits[unit] creates the unit's set on first use; the new entry replaces any earlier one for
    // the same value.
    edits[unit][param] = entry;
    // If another unit is now on show, the entry is kept and appears when its unit is filled again.
    if (unit == cur_unit)
        show_param(param);
}

// ================= scripts =================

void T_CMSettingsWidget::request(T_MeterScript& script)
{
    // The own record carries no inner record; the container wraps it with the tab index before it
    // leaves.
    const T_WaiterWidget own{this, QVariant(), T_WaiterWidget::own_record_index};
    emit has_script_request(cur_unit, &script, this, QVariant::fromValue(own));
}

void T_CMSettingsWidget::update()
{
    T_MeterScript script(-1);
    // Without a module-settings read item nothing is asked.
    auto* cmd = dynamic_cast<T_ScriptCmd_CM_GetSettings*>(script.AddNewItem(Korvel::Elmeter::C_SCTag_CM_Get));
    if (!cmd)
        return;
    set_sim_read_mode(*cmd, sim, false);
    request(script);
}

void T_CMSettingsWidget::write()
{
    // A write needs a read first, because each entry is compared with the value held.
    if (!settings.contains(cur_unit)) {
        T_CommonFcns::exec_msg(cm_sett_msg_title, cm_sett_no_unit_data_txt);
        return;
    }
    T_MeterScript script(-1);
    auto* cmd = dynamic_cast<T_ScriptCmd_CM_SetSettings*>(script.AddNewItem(Korvel::Elmeter::C_SCTag_CM_Set));
    if (!cmd)
        return;
    // The command's fields are set to write mode 0 first; fill_sett_write_script then marks only
    // the values to send.
    cmd->Fields_SetAllWriteMode(0);
    fill_sett_write_script(cmd);
    request(script);
}

// An entry is sent when it differs from what the module holds and the module lets the value be written;
// nothing else of the SIM is sent.
void T_CMSettingsWidget::fill_sett_write_script(T_ScriptCmd_CM_SetSettings* cmd) const
{
    const auto held_gprs = gprs_settings.constFind(cur_unit);
    const auto held_ext_gsm = ext_gsm_settings.constFind(cur_unit);
    if (held_gprs == gprs_settings.cend() || held_ext_gsm == ext_gsm_settings.cend())
        return;
    // This page's SIM members receive the entries; the other SIM's members are left as set above.
    T_MeterValue_GPRSSettings& gprs = sim_gprs_of(*cmd, sim);
    T_MeterValue_ExtGSMSettings& ext_gsm = sim_ext_gsm_of(*cmd, sim);
    const T_SimEdits entries = edits.value(cur_unit);
    for (int p = 0; p < C_SimParam_Count; ++p) {
        const auto param = static_cast<E_CMSimParam>(p);
        const T_MeterValueBase& held = sim_member(param, *held_gprs, *held_ext_gsm);
        T_MeterValueBase& sent = sim_member(param, gprs, ext_gsm);
        // Each value is reset, even when it is then skipped.
        sent.WriteMode = 0;
        const std::optional<QString>& entry = entries[param];
        // A value is skipped when it has no entry, when the module lacks it or forbids writing it,
        // or when the entry equals a good held value. For example, with a held PIN of 123 the
        // entry "0123" is skipped and the entry "5678" is sent.
        if (!entry || !held.AccessMode_Present || !held.AccessMode_Write ||
            (held.IsGood() && sim_same_value(param, *held_gprs, *held_ext_gsm, *entry)))
            continue;
        sim_set_good(param, gprs, ext_gsm, *entry);
        // The value and its group are both marked. For example, a new login marks APN_Login and
        // the extended GSM group, and leaves the GPRS group unmarked.
        sent.WriteMode = 1;
        (sim_param_in_gprs(param) ? static_cast<T_MeterValueBase&>(gprs) : ext_gsm).WriteMode = 1;
    }
}

void T_CMSettingsWidget::script_has_result(const QString& unit, T_MeterScript& script, QWidget*)
{
    // A failed script changes nothing: held values and entries stay as they were.
    if (!script.Result) {
        qDebug() << "Результаты скрипта не вывожу - т.к. он завершился полным обломом";
        return;
    }
    // Writes are merged before reads, so a script holding both ends with the read's values and no
    // entries. Each loop runs until GetItemOnIndex yields null.
    for (unsigned i = 0; const auto* item = script.GetItemOnIndex(i); ++i)
        if (const auto* cmd = dynamic_cast<const T_ScriptCmd_CM_SetSettings*>(item))
            write_to_container(unit, *cmd);
    for (unsigned i = 0; const auto* item = script.GetItemOnIndex(i); ++i)
        if (const auto* cmd = dynamic_cast<const T_ScriptCmd_CM_GetSettings*>(item);
            cmd && !dynamic_cast<const T_ScriptCmd_CM_SetSettings*>(item))
            script_to_container(unit, *cmd);
    // Results for other units are stored quietly and show when their unit is filled.
    if (unit == cur_unit)
        fill_sett_widget();
}

// A read shows what the module holds: entries not written yet are dropped.
void T_CMSettingsWidget::script_to_container(const QString& unit, const T_ScriptCmd_CM_GetSettings& cmd)
{
    // Only this page's SIM is taken from the read; the other SIM's values are not stored here.
    gprs_settings[unit] = sim_gprs_of(cmd, sim);
    ext_gsm_settings[unit] = sim_ext_gsm_of(cmd, sim);
    edits.remove(unit);
    // The rebuilt summary is what lets edit_param and write accept the unit.
    store_summary(unit);
}

// What the module took becomes the module's; a refused entry stays on the page for the next write and is
// named after the result's hand-over.
void T_CMSettingsWidget::write_to_container(const QString& unit, const T_ScriptCmd_CM_SetSettings& cmd)
{
    const T_MeterValue_GPRSSettings& sent_gprs = sim_gprs_of(cmd, sim);
    const T_MeterValue_ExtGSMSettings& sent_ext_gsm = sim_ext_gsm_of(cmd, sim);
    const auto held_gprs = gprs_settings.find(unit);
    const auto held_ext_gsm = ext_gsm_settings.find(unit);
    const bool held = held_gprs != gprs_settings.end() && held_ext_gsm != ext_gsm_settings.end();
    QStringList failed;
    for (int p = 0; p < C_SimParam_Count; ++p) {
        const auto param = static_cast<E_CMSimParam>(p);
        const T_MeterValueBase& sent = sim_member(param, sent_gprs, sent_ext_gsm);
        // Only the values this page marked for sending are checked.
        if (sent.WriteMode == 0)
            continue;
        if (!T_CommonFcns::succeeded(sim_result_of(param, cmd, sim))) {
            // A refused value keeps its entry and is named in the message.
            failed << sim_param_forms[param].failed_txt;
            continue;
        }
        // Without held values, for example when the unit was removed while the write ran, the
        // taken value is not stored.
        if (held)
            sim_member(param, *held_gprs, *held_ext_gsm).Assign(&sent);
        const auto entries = edits.find(unit);
        // An entry is cleared only when it equals what was sent, so an entry changed while the
        // write was on its way stays for the next write.
        if (entries != edits.end() && (*entries)[param] &&
            sim_same_value(param, sent_gprs, sent_ext_gsm, *(*entries)[param]))
            (*entries)[param].reset();
    }
    // The summary is rebuilt only when both held maps have the unit, which keeps settings in step
    // with them.
    if (held)
        store_summary(unit);
    if (!failed.isEmpty())
        T_CommonFcns::post_msg(cm_sett_msg_title,
                               cm_sett_no_write_txt + QStringLiteral("\n") + failed.join(QStringLiteral("\n")));
}

// The traces name the password's length only.
void T_CMSettingsWidget::store_summary(const QString& unit)
{
    const T_MeterValue_ExtGSMSettings& ext_gsm = ext_gsm_settings[unit];
    // operator[] would insert empty values for a missing unit, so callers store both maps first;
    // settings[unit] is then rebuilt from them.
    const T_CMSettings& summary = settings[unit] = T_CMSettings::of(gprs_settings[unit], ext_gsm);
    qDebug() << "sim id " << static_cast<int>(sim);
    qDebug() << "login sim1" << QString::fromStdWString(ext_gsm.APN_Login.GetFrStr_Value(false));
    qDebug() << "password sim1" << ext_gsm.APN_Password.Value.size();
    qDebug() << "login sim1" << summary.ext.apn_login;
    qDebug() << "password sim1" << summary.ext.apn_password.size();
}

} // namespace Korvel::GUI
