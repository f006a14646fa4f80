/*
 * Implements the identification tab, which keeps one T_IdentificationObject per unit in objects
 * and draws the one for cur_unit. Each read or write button builds a one-off script holding only
 * the reader password or the modem port's device address. The script is emitted through
 * has_script_request with this widget as the waiter. script_has_result first stores the read
 * commands' values, then judges the write commands, posting a message for failures and possibly
 * emitting need_connection. It redraws the tab when the result belongs to the shown unit. Writing
 * the reader password or the address needs an earlier read that filled it.
 */
#include "pages/identification/t_identificationwidget.h"

#include "common/t_commonfcns.h"
#include "common/t_unidialog.h"
#include "pages/identification/t_identificationpassworddialog.h"
#include "pages/identification/t_identificationtexts.h"
#include "pages/interfaces/t_interfaceswidget.h"
#include "script/zr_scmd_push.h"
#include "ui_t_identificationwidget.h"

#include <QDebug>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include <initializer_list>

namespace Korvel::GUI {

using Korvel::Elmeter::T_MeterScript;
using Korvel::Elmeter::T_MeterValue_String;
using Korvel::Elmeter::T_MeterValue_UInt;
using Korvel::Elmeter::T_MeterValueBase;
using Korvel::Elmeter::T_ScriptCmd_GetInterfaces;
using Korvel::Elmeter::T_ScriptCmd_GetSecurity;
using Korvel::Elmeter::T_ScriptCmd_SetInterfaces;
using Korvel::Elmeter::T_ScriptCmd_SetSecurity;
using Korvel::Elmeter::T_ScriptCmdBase;
using Korvel::Elmeter::T_ScriptCmdResult;

namespace {

// These are exact lengths: the edit dialog caps input at them and write_password refuses any other
// length.
constexpr unsigned short ident_reader_password_length = 8;
constexpr unsigned short ident_config_password_length = 16;

const QString ident_password_name = QStringLiteral("пароль");
const QString ident_cannot_write_password_txt = QStringLiteral("Пароль не может быть записан");
const QString ident_reader_password_txt = QStringLiteral("Пароль для чтения");
const QString ident_config_password_txt = QStringLiteral("Пароль для записи");
const QString ident_new_addr_txt = QStringLiteral("Новый адрес");
// A write whose step the engine never reached carries no error of its own.
const QString ident_not_written_txt = QStringLiteral("Запись не выполнена");
const QString ident_bad_addr_txt = QStringLiteral("Введенный адрес не попадает в допустимый диапазон.");
const QString ident_write_bad_addr_txt = QStringLiteral("Все равно записать адрес?");
const QString identification_need_reconnect_flag_txt = QStringLiteral("Переподключиться автоматически");
const QString identification_reconnect_title;
const QString identification_reconnect_title_txt =
    QStringLiteral("После записи адреса потребуется переподключение с новым параметром.");
const QString identification_reconnect_add_txt = QStringLiteral("Загруженные данные будут сохранены.");
const QString ident_reader_password_writable_txt =
    QStringLiteral("Пароль считывателя не читается со счётчика; запись разрешена");
const QString ident_reader_password_locked_txt =
    QStringLiteral("Пароль считывателя не читается со счётчика; запись запрещена");
const QString ident_reader_password_refused_txt = QStringLiteral("Пароль считывателя не читается со счётчика. %1");
// A border colour alone draws nothing: the mark needs a border style with it.
const QString ident_bad_addr_style = QStringLiteral(" QSpinBox {border: 1px solid #FFF5BD;}");

void ident_msg(const QString& text)
{
    T_CommonFcns::exec_msg(ident_msg_title, text);
}

// Only the reader password: the engine binds it for writing and tells whether the model lets it be written.
void ident_password_read_modes(T_ScriptCmd_GetSecurity& cmd)
{
    T_CommonFcns::set_security_read_mode(&cmd, 0);
    // This is set after the command-wide call, so that call cannot switch it back off.
    cmd.PasswordRDR.ReadMode = 1;
}

// Only the device address of the modem port, read or written: the flag is ReadMode or WriteMode.
void ident_address_only(T_ScriptCmd_GetInterfaces& cmd, uint16_t T_MeterValueBase::*flag)
{
    // Every other item of the command is switched off so the script touches only the modem port.
    // The member pointer lets one routine serve both reads and writes.
    for (T_MeterValueBase* value : std::initializer_list<T_MeterValueBase*>{
             &cmd.P1_IRPort, &cmd.P2_RS485_1, &cmd.P4_RS485_2, &cmd.MasterModeEnable, &cmd.RFPower, &cmd.PortProfiles})
        value->*flag = 0;
    auto& port = cmd.P3_HDLC;
    // The port stays flagged but its speed, window, field-size and timeout parts are turned off,
    // leaving the device address as its only part set to 1.
    port.*flag = 1;
    for (T_MeterValue_UInt* part : {&port.SerialSpeed, &port.WinSize_Transmit, &port.WinSize_Receive,
                                    &port.MaxInfoFieldSize_Transmit, &port.MaxInfoFieldSize_Receive,
                                    &port.TimeOut_InterOctet_MS, &port.TimeOut_Inactivity_Sec})
        part->*flag = 0;
    port.DeviceAddress.*flag = 1;
}

// The engine never fetches the reader password (its answer would carry the secret onto the wire); a read
// binds it to the model's object and tells whether it can be written.
bool ident_engine_may_write(const T_MeterValueBase& value)
{
    // All three must hold: the value is bound to an object (nonzero class ID), an access mode was
    // reported, and that mode allows writing.
    return value.SourceCosemObject.ClassID != 0 && value.AccessMode_Present && value.AccessMode_Write;
}

QString ident_error_of(const T_ScriptCmdResult& result)
{
    // A failed step gives the engine's own text; any other result gives the fixed not-written
    // text.
    return result.Error.IsError() ? QString::fromStdWString(result.Error.GetFrStr()) : ident_not_written_txt;
}

// What the last read found, told as a write would answer it.
QString ident_reader_password_state_txt(const T_IdentificationWidget::T_IdentificationObject& object)
{
    // There are three outcomes: writable; locked with no refusal text; or locked with the engine's
    // refusal inserted at %1.
    if (object.reader_password_writable)
        return ident_reader_password_writable_txt;
    if (object.reader_password_refusal.isEmpty())
        return ident_reader_password_locked_txt;
    return ident_reader_password_refused_txt.arg(object.reader_password_refusal);
}

void ident_add_failure(QString& failures, const QString& entry)
{
    // Entries are joined by a newline, with none before the first.
    if (!failures.isEmpty())
        failures += QLatin1Char('\n');
    failures += entry;
}

} // namespace

T_IdentificationWidget::T_IdentificationWidget(QWidget* parent)
    : QWidget(parent)
    , form(std::make_unique<Ui::T_IdentificationWidget>())
{
    form->setupUi(this);
    connect(form->new_hdlc_addr_spin_box, &QSpinBox::editingFinished, this,
            &T_IdentificationWidget::addr_editing_finished);
    // A table of button-and-slot pairs keeps each click's wiring to one entry; editingFinished on
    // the address box re-checks the range mark.
    const std::pair<QPushButton*, void (T_IdentificationWidget::*)()> buttons[] = {
        {form->read_reader_password_button, &T_IdentificationWidget::read_reader_password_button_clicked},
        {form->read_hdlc_addr_button, &T_IdentificationWidget::read_hdlc_addr_button_clicked},
        {form->read_device_place_button, &T_IdentificationWidget::read_device_place_button_clicked},
        {form->write_reader_password_button, &T_IdentificationWidget::write_reader_password_button_clicked},
        {form->write_config_password_button, &T_IdentificationWidget::write_config_password_button_clicked},
        {form->write_hdlc_addr_button, &T_IdentificationWidget::write_hdlc_addr_button_clicked},
        {form->write_device_place_button, &T_IdentificationWidget::write_device_place_button_clicked},
        {form->edit_reader_password_button, &T_IdentificationWidget::edit_reader_password_button_clicked},
        {form->edit_config_password_button, &T_IdentificationWidget::edit_config_password_button_clicked},
    };
    for (const auto& [button, slot] : buttons)
        connect(button, &QPushButton::clicked, this, slot);
    // This must follow setupUi, which creates the widgets being measured.
    fit_columns();
    // The place group is hidden and pinned to zero height so it takes no room. Its read slot does
    // nothing and its write slot only checks for input.
    form->device_place_group->hide();
    form->device_place_group->setFixedHeight(0);
    for (QLineEdit* secret :
         {form->current_reader_password_edit, form->new_reader_password_edit, form->new_config_password_edit})
        T_CommonFcns::add_reveal_action(secret);
    clear();
}

T_IdentificationWidget::~T_IdentificationWidget() = default;

// The password and the address rows are groups of their own; a larger font widens a column in both alike. The
// address rows have no edit buttons: a gap of their width stands in their place.
void T_IdentificationWidget::fit_columns()
{
    T_CommonFcns::fit_column({form->current_reader_password_label, form->new_reader_password_label,
                              form->new_config_password_label, form->current_hdlc_addr_label,
                              form->new_hdlc_addr_label});
    // fit_column returns the width it settles on, and that width sizes the address rows' gap so
    // their buttons line up with the password rows'.
    const int edit = T_CommonFcns::fit_column({form->edit_reader_password_button, form->edit_config_password_button});
    form->hdlc_addr_gap->changeSize(edit, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
    T_CommonFcns::fit_column({form->read_reader_password_button, form->write_reader_password_button,
                              form->write_config_password_button, form->read_hdlc_addr_button,
                              form->write_hdlc_addr_button});
}

// ================= units =================

void T_IdentificationWidget::add_unit(const QString&) {}

void T_IdentificationWidget::rm_unit(const QString& unit)
{
    // Dropping the object means a later fill shows an empty tab and the guarded writes ask for a
    // read first.
    objects.remove(unit);
}

void T_IdentificationWidget::fill(const QString& unit, E_UnitState, E_Algorithm)
{
    // Only a change of unit redraws, so filling the shown unit again leaves the edits as the user
    // left them.
    if (unit == cur_unit)
        return;
    cur_unit = unit;
    fill_widget();
}

bool T_IdentificationWidget::has_unit_data() const
{
    // A unit has data once any result for it has been stored, even one whose reads failed.
    return objects.contains(cur_unit);
}

void T_IdentificationWidget::write() {}

void T_IdentificationWidget::set_all_read_buttons_enabled(bool enabled)
{
    for (QPushButton* button :
         {form->read_reader_password_button, form->read_hdlc_addr_button, form->read_device_place_button})
        button->setEnabled(enabled);
}

void T_IdentificationWidget::set_all_write_buttons_enabled(bool enabled)
{
    for (QPushButton* button : {form->write_reader_password_button, form->write_config_password_button,
                                form->write_hdlc_addr_button, form->write_device_place_button})
        button->setEnabled(enabled);
}

// ================= reading =================

void T_IdentificationWidget::update()
{
    // Both reads go in one script: the password command first, then the address command.
    request_reads(true, true);
}

void T_IdentificationWidget::read_reader_password_button_clicked()
{
    request_reads(true, false);
}

void T_IdentificationWidget::read_hdlc_addr_button_clicked()
{
    request_reads(false, true);
}

// One script: the reader password's command first, then the address's.
void T_IdentificationWidget::request_reads(bool password, bool address)
{
    T_MeterScript script;
    if (password) {
        // AddNewItem returns a base pointer. If the cast does not yield the requested command, the
        // request ends and nothing is sent.
        auto* cmd = dynamic_cast<T_ScriptCmd_GetSecurity*>(script.AddNewItem(Korvel::Elmeter::C_SCTag_GetSecurity));
        if (!cmd)
            return;
        ident_password_read_modes(*cmd);
    }
    if (address) {
        auto* cmd =
            dynamic_cast<T_ScriptCmd_GetInterfaces*>(script.AddNewItem(Korvel::Elmeter::C_SCTag_GetInterfaces));
        if (!cmd)
            return;
        ident_address_only(*cmd, &T_MeterValueBase::ReadMode);
    }
    request(script);
}

// The installation place is not kept by the meter's objects this program knows.
void T_IdentificationWidget::read_device_place_button_clicked() {}

void T_IdentificationWidget::request(T_MeterScript& script)
{
    const T_WaiterWidget own{this, QVariant(), T_WaiterWidget::own_record_index};
    // The script is a local of the caller, so the pointer is valid only while this emit runs.
    emit has_script_request(cur_unit, &script, this, QVariant::fromValue(own));
}

// ================= writing =================

void T_IdentificationWidget::write_reader_password_button_clicked()
{
    write_password(true);
}

void T_IdentificationWidget::write_config_password_button_clicked()
{
    write_password(false);
}

// The reader password needs a read that found it writable; the configurator's cannot be read at all.
void T_IdentificationWidget::write_password(bool reader)
{
    if (reader) {
        const auto found = objects.constFind(cur_unit);
        // A unit with no object, or whose read failed or never covered the password, is told to
        // update first.
        if (found == objects.constEnd() || found->reader_password_state != state_filled) {
            ident_msg(ident_no_unit_data_txt);
            return;
        }
        // A password read as not writable shows the same text as the tab's state label, and
        // nothing is sent.
        if (!found->reader_password_writable) {
            ident_msg(ident_reader_password_state_txt(*found));
            return;
        }
    }
    const QString password = (reader ? form->new_reader_password_edit : form->new_config_password_edit)->text();
    // An empty field is reported before the length, so the user sees the enter-data message rather
    // than a length error.
    if (password.isEmpty()) {
        ident_msg(ident_no_input_txt);
        return;
    }
    const int length = reader ? ident_reader_password_length : ident_config_password_length;
    // For example, a 12-character reader password stops here, while exactly 8 passes.
    if (password.size() != length) {
        qDebug() << ident_cannot_write_password_txt << " длина пароля " << password.size();
        ident_msg(ident_cannot_write_password_txt);
        return;
    }
    T_MeterScript script;
    auto* cmd = dynamic_cast<T_ScriptCmd_SetSecurity*>(script.AddNewItem(Korvel::Elmeter::C_SCTag_SetSecurity));
    if (!cmd)
        return;
    // Write mode 0 is set across the command, then only the chosen password is set to 1, so one
    // click writes one password.
    T_CommonFcns::set_security_write_mode(cmd, 0);
    T_MeterValue_String& value = reader ? cmd->PasswordRDR : cmd->PasswordCFG;
    value.WriteMode = 1;
    value.SetGood(password.toStdWString());
    request(script);
}

void T_IdentificationWidget::write_hdlc_addr_button_clicked()
{
    QSpinBox* box = form->new_hdlc_addr_spin_box;
    if (box->text().isEmpty()) {
        ident_msg(ident_no_input_txt);
        return;
    }
    const auto found = objects.constFind(cur_unit);
    // Like the reader password, the address can be written only after a read has filled it for
    // this unit.
    if (found == objects.constEnd() || found->hdlc_addr_state != state_filled) {
        ident_msg(ident_no_unit_data_txt);
        return;
    }
    const int address = box->value();
    // An address the interfaces check flags is written only if the user confirms. Declining that
    // question, or the reconnect question, cancels the write.
    if (T_InterfacesWidget::check_calling_and_bc_addr(address) && !ask_bad_addr())
        return;
    if (!ask_reconnect())
        return;
    // reconnect_if_asked emits need_connection only once this is set.
    addr_write_started = true;
    T_MeterScript script;
    auto* cmd = dynamic_cast<T_ScriptCmd_SetInterfaces*>(script.AddNewItem(Korvel::Elmeter::C_SCTag_SetInterfaces));
    if (!cmd)
        return;
    ident_address_only(*cmd, &T_MeterValueBase::WriteMode);
    cmd->P3_HDLC.DeviceAddress.SetGood(static_cast<uint64_t>(address));
    // The port profile is left out, so only the address is written.
    cmd->P3_HDLC.WritePortProfile = false;
    request(script);
}

void T_IdentificationWidget::write_device_place_button_clicked()
{
    if (form->new_device_place_edit->text().isEmpty())
        ident_msg(ident_no_input_txt);
}

bool T_IdentificationWidget::ask_bad_addr()
{
    T_UniDialog dialog(this, true, QString(), false);
    dialog.setWindowTitle(ident_msg_title);
    dialog.set_title_txt(ident_bad_addr_txt);
    dialog.set_add_txt(ident_write_bad_addr_txt);
    return dialog.exec() == QDialog::Accepted;
}

// The box's state is kept whichever button closes the question.
bool T_IdentificationWidget::ask_reconnect()
{
    // The checkbox starts from the last answer, so the choice persists between writes for this
    // widget's lifetime.
    T_UniDialog dialog(this, true, identification_need_reconnect_flag_txt, need_reconnect);
    dialog.setWindowTitle(identification_reconnect_title);
    dialog.set_title_txt(identification_reconnect_title_txt);
    dialog.set_add_txt(identification_reconnect_add_txt);
    const int answer = dialog.exec();
    need_reconnect = dialog.get_flag();
    return answer == QDialog::Accepted;
}

void T_IdentificationWidget::edit_reader_password_button_clicked()
{
    edit_password(true);
}

void T_IdentificationWidget::edit_config_password_button_clicked()
{
    edit_password(false);
}

// The password typed is the unit's new one until the meter takes it: a result shown meanwhile keeps it.
void T_IdentificationWidget::edit_password(bool reader)
{
    // The unit is copied before exec, because the modal dialog runs the event loop and the shown
    // unit can change while it is open.
    const QString unit = cur_unit;
    T_IdentificationPasswordDialog dialog(this, ident_password_name,
                                          reader ? ident_reader_password_length : ident_config_password_length, false);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QString typed = dialog.get_new_password();
    const auto found = objects.find(unit);
    // A unit with no object keeps nothing; the typed text only reaches the edit.
    if (found != objects.end())
        (reader ? found->typed_reader_password : found->typed_config_password) = typed;
    // If another unit is shown by now, its edit is left alone and the text waits in the object.
    if (unit == cur_unit)
        T_CommonFcns::set_secret_text(reader ? form->new_reader_password_edit : form->new_config_password_edit, typed,
                                      true);
}

void T_IdentificationWidget::addr_editing_finished()
{
    QSpinBox* box = form->new_hdlc_addr_spin_box;
    // The check returns true for an address it rejects, which sets the marked border. Otherwise
    // the current-address edit's style is copied, which removes the mark.
    if (T_InterfacesWidget::check_calling_and_bc_addr(box->value())) {
        box->setStyleSheet(ident_bad_addr_style);
        qDebug() << "адрес не в диапазоне";
    } else {
        box->setStyleSheet(form->current_hdlc_addr_edit->styleSheet());
        qDebug() << "адрес в диапазоне";
    }
}

// ================= results =================

void T_IdentificationWidget::script_has_result(const QString& unit, T_MeterScript& script, QWidget*)
{
    qDebug() << "Идентификация. Получены рузультаты";
    // A script that failed as a whole leaves the stored object as it was, though the current unit
    // is still redrawn.
    if (script.Result) {
        // Reads are taken before writes, so in a mixed script a write's outcome overrides what a
        // read stored.
        get_script_to_container(unit, script);
        set_script_to_container(unit, script);
    } else {
        qDebug() << "Результаты скрипта не вывожу - т.к. он завершился полным обломом";
    }
    if (unit == cur_unit)
        fill_widget();
}

// The write commands derive from the read commands: they are taken as writes only.
void T_IdentificationWidget::get_script_to_container(const QString& unit, T_MeterScript& script)
{
    // value gives a default object for an unknown unit, so the first result for a unit creates its
    // entry at insert.
    T_IdentificationObject object = objects.value(unit);
    for (unsigned i = 0; const T_ScriptCmdBase* cmd = script.GetItemOnIndex(i); ++i) {
        // Without this check a set command would pass the get cast below, and its write values
        // would be stored as a read.
        if (dynamic_cast<const T_ScriptCmd_SetSecurity*>(cmd) || dynamic_cast<const T_ScriptCmd_SetInterfaces*>(cmd))
            continue;
        if (const auto* security = dynamic_cast<const T_ScriptCmd_GetSecurity*>(cmd))
            take_security_read(object, *security);
        else if (const auto* interfaces = dynamic_cast<const T_ScriptCmd_GetInterfaces*>(cmd))
            take_address_read(object, *interfaces);
    }
    objects.insert(unit, object);
}

void T_IdentificationWidget::take_security_read(T_IdentificationObject& object, const T_ScriptCmd_GetSecurity& cmd)
{
    const T_MeterValue_String& password = cmd.PasswordRDR;
    // Only a command that asked to read the password is taken; any other leaves the object
    // untouched.
    if (password.ReadMode != 1)
        return;
    // The refusal text is kept whatever the outcome, for ident_reader_password_state_txt.
    object.reader_password_refusal = QString::fromStdWString(cmd.PasswordRDR_Refusal);
    // There are three cases: a value gives the text and the write flag; a bound but empty value
    // gives no text but a writability answer; anything else fails.
    if (password.IsGood()) {
        object.reader_password = QString::fromStdWString(password.Value);
        object.reader_password_state = state_filled;
        object.reader_password_writable = password.AccessMode_Write;
    } else if (password.SourceCosemObject.ClassID != 0) {
        // Bound to the model's object: the answer is whether it may be written.
        object.reader_password.clear();
        object.reader_password_state = state_filled;
        object.reader_password_writable = ident_engine_may_write(password);
    } else {
        // The old text stays, but show_secret then shows the no-data text instead.
        object.reader_password_state = state_failed;
    }
    qDebug() << "Идентификация.Прочитанный пароль считывателя " << object.reader_password.size();
}

void T_IdentificationWidget::take_address_read(T_IdentificationObject& object, const T_ScriptCmd_GetInterfaces& cmd)
{
    const T_MeterValue_UInt& address = cmd.P3_HDLC.DeviceAddress;
    // The same gate as the password read: an unrequested address is not stored.
    if (address.ReadMode != 1)
        return;
    if (address.IsGood()) {
        object.hdlc_addr.Assign(&address);
        object.hdlc_addr_state = state_filled;
    } else {
        object.hdlc_addr_state = state_failed;
    }
    qDebug() << "Идентификация.Адрес устройства " << address.Value;
}

void T_IdentificationWidget::set_script_to_container(const QString& unit, T_MeterScript& script)
{
    for (unsigned i = 0; const T_ScriptCmdBase* cmd = script.GetItemOnIndex(i); ++i) {
        // Each command starts from the stored object and stores it back, so a later command sees
        // an earlier one's result.
        T_IdentificationObject object = objects.value(unit);
        QString failures;
        const auto* security = dynamic_cast<const T_ScriptCmd_SetSecurity*>(cmd);
        const auto* interfaces = dynamic_cast<const T_ScriptCmd_SetInterfaces*>(cmd);
        if (security)
            failures = take_security_write(object, *security);
        else if (interfaces)
            failures = take_address_write(object, *interfaces);
        else
            continue;
        // The result is handled inside the frame's hand-off: the message waits for the event loop.
        if (!failures.isEmpty())
            T_CommonFcns::post_msg(ident_msg_title, ident_no_write_msg_txt + QLatin1Char('\n') + failures);
        objects.insert(unit, object);
        // Reconnection comes after the store, so the new address is saved before need_connection
        // is handled.
        if (interfaces)
            reconnect_if_asked(unit, *interfaces);
    }
}

// A password counts as written only when the meter took it; a step that never ran is no success.
QString T_IdentificationWidget::take_security_write(T_IdentificationObject& object, const T_ScriptCmd_SetSecurity& cmd)
{
    // Each entry ties one password to its value, result, caption and the object members it
    // updates, so one loop serves both passwords.
    struct S_Password {
        const T_MeterValue_String& value;
        const T_ScriptCmdResult& result;
        const QString& name;
        QString T_IdentificationObject::*text;
        int32_t T_IdentificationObject::*state;
        QString T_IdentificationObject::*typed;
        const char* trace;
    };
    const S_Password passwords[] = {
        {cmd.PasswordRDR, cmd.Result_PswRDR, ident_reader_password_txt, &T_IdentificationObject::reader_password,
         &T_IdentificationObject::reader_password_state, &T_IdentificationObject::typed_reader_password,
         "Идентификация.Записываемый пароль считывателя "},
        {cmd.PasswordCFG, cmd.Result_PswCfg, ident_config_password_txt, &T_IdentificationObject::config_password,
         &T_IdentificationObject::config_password_state, &T_IdentificationObject::typed_config_password,
         "Идентификация.Записываемый пароль конфигуратора "},
    };
    QString failures;
    for (const S_Password& password : passwords) {
        // Only the password whose WriteMode was set is judged; the other's result is ignored.
        if (password.value.WriteMode != 1)
            continue;
        qDebug() << password.trace << password.value.Value.size();
        const QString sent = QString::fromStdWString(password.value.Value);
        // A refused password stays typed for another try; a taken one is no longer new.
        object.*password.typed = T_CommonFcns::succeeded(password.result) ? QString() : sent;
        if (T_CommonFcns::succeeded(password.result)) {
            object.*password.text = sent;
            object.*password.state = state_filled;
        } else {
            // Each failure names the password, then the error line, and ends with a newline.
            ident_add_failure(failures, password.name + QLatin1Char('\n') + ident_error_txt +
                                            ident_error_of(password.result) + QLatin1Char('\n'));
            // After a failed reader-password write, write_password refuses until another read
            // fills the state.
            object.*password.state = state_failed;
        }
    }
    return failures;
}

// The port's write summary tells whether the meter took the address: a refused write keeps its value good.
QString T_IdentificationWidget::take_address_write(T_IdentificationObject& object,
                                                   const T_ScriptCmd_SetInterfaces& cmd)
{
    const T_MeterValue_UInt& address = cmd.P3_HDLC.DeviceAddress;
    if (address.WriteMode != 1)
        return QString();
    qDebug() << "Идентификация.Записываемый адрес устройства " << address.Value;
    // Both the value and the port's write result must be good; a good value with a failed
    // ResWrite_P3_HDLC counts as a failure.
    if (address.IsGood() && T_CommonFcns::succeeded(cmd.ResWrite_P3_HDLC)) {
        object.hdlc_addr.SetGood(address.Value);
        object.hdlc_addr_state = state_filled;
        return QString();
    }
    object.hdlc_addr_state = state_failed;
    // Only the caption is returned, with no engine error text, unlike the password failures.
    return ident_new_addr_txt;
}

void T_IdentificationWidget::reconnect_if_asked(const QString& unit, const T_ScriptCmd_SetInterfaces& cmd)
{
    const T_MeterValue_UInt& address = cmd.P3_HDLC.DeviceAddress;
    // All five must hold: the address was in the write, it is good, the port write succeeded, an
    // address write was started here, and the box was left ticked.
    if (address.WriteMode != 1 || !address.IsGood() || !T_CommonFcns::succeeded(cmd.ResWrite_P3_HDLC) ||
        !addr_write_started || !need_reconnect)
        return;
    qDebug() << "я инициирую переподключение";
    // Only the low 16 bits are sent; for example, 0x10011 becomes 0x0011.
    emit need_connection(unit, static_cast<uint16_t>(address.Value & 0xFFFF));
}

// ================= showing =================

void T_IdentificationWidget::clear()
{
    for (QLineEdit* secret :
         {form->current_reader_password_edit, form->new_reader_password_edit, form->new_config_password_edit})
        T_CommonFcns::set_secret_text(secret, QString(), true);
    form->reader_password_state_label->clear();
    // The state label stays hidden until fill_widget has a filled reader password to describe.
    form->reader_password_state_label->hide();
    form->current_hdlc_addr_edit->clear();
    form->new_hdlc_addr_spin_box->clear();
    form->current_device_place_edit->clear();
    form->new_device_place_edit->clear();
}

void T_IdentificationWidget::show_secret(QLineEdit* edit, const QString& secret, int32_t state)
{
    // Any state other than filled or failed leaves the edit as clear set it. The failed text goes
    // in with the last flag false, unlike a secret.
    if (state == state_filled)
        T_CommonFcns::set_secret_text(edit, secret, true);
    else if (state == state_failed)
        T_CommonFcns::set_secret_text(edit, ident_no_data_txt, false);
}

// A new password shows while the meter has not taken it; the new-address box keeps its range and takes only
// an address it can hold.
void T_IdentificationWidget::fill_widget()
{
    // Clearing first means a unit with no object shows an empty tab.
    clear();
    const auto found = objects.constFind(cur_unit);
    if (found == objects.constEnd())
        return;
    const T_IdentificationObject& object = *found;
    show_secret(form->current_reader_password_edit, object.reader_password, object.reader_password_state);
    if (object.reader_password_state == state_filled) {
        form->reader_password_state_label->setText(ident_reader_password_state_txt(object));
        form->reader_password_state_label->show();
    }
    // A typed password takes priority over stored text. The config field otherwise falls back to
    // the last password written, since the config password is never read.
    if (!object.typed_reader_password.isEmpty())
        T_CommonFcns::set_secret_text(form->new_reader_password_edit, object.typed_reader_password, true);
    if (!object.typed_config_password.isEmpty())
        T_CommonFcns::set_secret_text(form->new_config_password_edit, object.typed_config_password, true);
    else
        show_secret(form->new_config_password_edit, object.config_password, object.config_password_state);
    if (object.hdlc_addr_state == state_filled) {
        const uint64_t address = object.hdlc_addr.Value;
        form->current_hdlc_addr_edit->setText(QString::number(address));
        QSpinBox* box = form->new_hdlc_addr_spin_box;
        // setValue would clamp an out-of-range address, so such an address leaves the box empty
        // and shows only in the current edit.
        if (address >= static_cast<uint64_t>(box->minimum()) && address <= static_cast<uint64_t>(box->maximum()))
            box->setValue(static_cast<int>(address));
    } else if (object.hdlc_addr_state == state_failed) {
        form->current_hdlc_addr_edit->setText(ident_no_data_txt);
    }
}

} // namespace Korvel::GUI
