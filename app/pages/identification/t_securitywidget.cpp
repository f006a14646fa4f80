/*
 * Builds the security tab's script requests and keeps what comes back, per unit. A read button or
 * update() fills one get-security command, marking the wanted values with ReadMode 1. The key
 * button fills one set-security command, and request() hands the script up through
 * has_script_request. Results arrive in script_has_result, which merges reads and then key writes
 * into the unit's T_SecurityObject in objects, and redraws only when that unit is the one shown.
 * fill() switches the shown unit and the GMAC rows; fill_widget() always starts from clear(), so a
 * unit with no stored object shows empty fields.
 */
#include "pages/identification/t_securitywidget.h"

#include "common/t_commonfcns.h"
#include "pages/identification/t_identificationtexts.h"
#include "script/zr_scmd_push.h"
#include "ui_t_securitywidget.h"

#include <QDebug>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>

#include <initializer_list>

namespace Korvel::GUI {

using Korvel::Elmeter::T_MeterScript;
using Korvel::Elmeter::T_MeterValue_UInt;
using Korvel::Elmeter::T_MeterValueBase;
using Korvel::Elmeter::T_ScriptCmd_GetSecurity;
using Korvel::Elmeter::T_ScriptCmd_SetSecurity;
using Korvel::Elmeter::T_ScriptCmdBase;
using Korvel::Elmeter::T_ScriptCmdResult;

namespace {

// Prefix of the tab's child log, which the constructor creates under the log it is given.
const std::wstring security_log_prefix = L"Безопасность";
const QString security_cannot_write_txt = QStringLiteral("Поле не может быть записано");
const QString security_key_txt = QStringLiteral("Ключ шифрования");
// The engine sends no key: a key write that comes back not needed never reached the device.
const QString security_key_not_sent_txt = QStringLiteral("Запись ключа не поддерживается");
const QString security_policy_none_txt = QStringLiteral("Отсутствует");
// Bits 2 to 7 of the security policy.
const QStringList security_policy_bits{
    QStringLiteral("Аутентифицированный запрос"), QStringLiteral("Зашифрованный запрос"),
    QStringLiteral("Запрос с цифровой подписью"), QStringLiteral("Аутентифицированный ответ"),
    QStringLiteral("Зашифрованный ответ"),        QStringLiteral("Ответ с цифровой подписью")};
// The policy bit that security_policy_bits[0] describes: list entry i stands for policy bit i + 2.
constexpr uint8_t security_first_policy_bit = 2;

void security_msg(const QString& text)
{
    // Used for input checks before any request; script results use post_msg instead (see
    // set_script_to_container).
    T_CommonFcns::exec_msg(ident_msg_title, text);
}

// 16 bytes: printable ASCII only, since each character stands for one byte of the key.
bool security_key_fits(const QString& key)
{
    // Length is counted in QChar units, so a 15- or 17-character key returns false before any
    // character is looked at.
    if (key.size() != T_SecurityWidget::gmac_key_length)
        return false;
    // Accepts only 0x20 (space) through 0x7E (tilde); a tab or a Cyrillic letter makes the key
    // unfit, and the write button shows the cannot-write message.
    for (const QChar c : key)
        if (c.unicode() < 0x20 || c.unicode() > 0x7E)
            return false;
    return true;
}

// A value read into its field and state; a value the meter did not give leaves the field as it was and keeps
// the reason: not supported by the model, or the meter's refusal.
template <class T>
void security_take(const T_MeterValue_UInt& value, T& field, int& state, QString& reason)
{
    // A value not asked for in this script (ReadMode other than 1) leaves field, state and reason
    // untouched, so a single-value read keeps the other groups as they were.
    if (value.ReadMode != 1)
        return;
    if (value.IsGood()) {
        // The cast fits the value to the field's type: uint8_t for policy and suite, uint64_t for
        // the counter.
        field = static_cast<T>(value.Value);
        state = T_SecurityWidget::state_filled;
        reason.clear();
    } else {
        // The field keeps its earlier value, but fill_widget shows the no-data text for a failed
        // state and puts this reason in the tooltip.
        state = T_SecurityWidget::state_failed;
        reason = QString::fromStdWString(value.GetFrStr_Value(true));
    }
}

QString security_key_error(const T_ScriptCmdResult& result)
{
    // A not-needed result, or one that carries no error, means the key never went out, so the user
    // gets the not-supported text rather than an empty error.
    if (result.Result == Korvel::Elmeter::C_ResSum_NotNeeded || !result.Error.IsError())
        return security_key_not_sent_txt;
    return QString::fromStdWString(result.Error.GetFrStr());
}

} // namespace

T_SecurityWidget::T_SecurityWidget(QWidget* parent, Korvel::System::TLog* log, E_DeviceType type)
    : QWidget(parent)
    , form(std::make_unique<Ui::T_SecurityWidget>())
    , child_log(std::make_shared<Korvel::System::TLog>(log, security_log_prefix))
    , device_type(type)
{
    form->setupUi(this);
    // A module has no system titles, so both groups are hidden for C_DevType_CM; their read
    // buttons stay connected and are still switched by set_all_read_buttons_enabled.
    if (device_type == C_DevType_CM) {
        form->client_system_title_group->hide();
        form->server_system_title_group->hide();
    }
    // Gives the new-key entry the reveal action, so the user can unmask what was typed.
    T_CommonFcns::add_reveal_action(form->new_gmac_key_edit);
    fit_columns();
    connect(form->read_security_policy_button, &QPushButton::clicked, this,
            &T_SecurityWidget::read_security_policy_button_clicked);
    connect(form->read_security_suite_button, &QPushButton::clicked, this,
            &T_SecurityWidget::read_security_suite_button_clicked);
    connect(form->read_client_system_title_button, &QPushButton::clicked, this,
            &T_SecurityWidget::read_client_title_button_clicked);
    connect(form->read_server_system_title_button, &QPushButton::clicked, this,
            &T_SecurityWidget::read_server_title_button_clicked);
    connect(form->read_gmac_counter_button, &QPushButton::clicked, this,
            &T_SecurityWidget::read_gmac_counter_button_clicked);
    connect(form->write_gmac_key_button, &QPushButton::clicked, this,
            &T_SecurityWidget::write_gmac_key_button_clicked);
    // The GMAC rows start hidden; fill() shows them only when the unit's algorithm is C_Alg_GMAC.
    set_gmac_visible(false);
}

T_SecurityWidget::~T_SecurityWidget() = default;

// Each row is a group of its own; a larger font widens a column in every row alike. The GMAC rows have no
// "Текущий:" column: a gap of its width stands in its place.
void T_SecurityWidget::fit_columns()
{
    // Each call makes one column's widgets equally wide; the width returned for the "current"
    // column is reused below for the GMAC gap.
    T_CommonFcns::fit_column({form->security_policy_label, form->security_suite_label, form->client_system_title_label,
                              form->server_system_title_label, form->gmac_key_label, form->gmac_counter_label});
    const int current =
        T_CommonFcns::fit_column({form->current_security_policy_label, form->current_security_suite_label,
                                  form->current_client_system_title_label, form->current_server_system_title_label});
    // A column of nothing but a gap gets no spacing of its own.
    form->gmac_key_gap->changeSize(current + form->gmac_layout->horizontalSpacing(), 0, QSizePolicy::Fixed,
                                   QSizePolicy::Minimum);
    T_CommonFcns::fit_column({form->read_security_policy_button, form->read_security_suite_button,
                              form->read_client_system_title_button, form->read_server_system_title_button,
                              form->write_gmac_key_button, form->read_gmac_counter_button});
}

// ================= units =================

void T_SecurityWidget::fill(const QString& unit, E_UnitState, E_Algorithm algorithm)
{
    qDebug() << "security виджет ширина " << form->security_scroll->width() << "высота "
             << form->security_scroll->height();
    // For the same unit nothing is redrawn, and the GMAC rows keep the visibility set when the
    // unit was first shown, whatever algorithm is passed now.
    if (unit == cur_unit)
        return;
    set_gmac_visible(algorithm == C_Alg_GMAC);
    cur_unit = unit;
    fill_widget();
}

void T_SecurityWidget::set_gmac_visible(bool visible)
{
    for (QWidget* widget : std::initializer_list<QWidget*>{form->gmac_key_label, form->new_gmac_key_edit,
                                                           form->write_gmac_key_button, form->gmac_counter_label,
                                                           form->gmac_counter_edit, form->read_gmac_counter_button})
        widget->setVisible(visible);
    // The group is hidden along with its rows, so a non-GMAC unit shows no empty frame.
    form->gmac_group->setVisible(visible);
}

bool T_SecurityWidget::has_unit_data() const
{
    // Becomes true once any script with a nonzero Result comes back for the shown unit, because
    // get_script_to_container stores the object even when the script held no security read.
    return objects.contains(cur_unit);
}

void T_SecurityWidget::write() {}

void T_SecurityWidget::rm_unit(const QString& unit)
{
    // Only the stored values are removed; cur_unit and the fields on screen stay as they are.
    objects.remove(unit);
}

void T_SecurityWidget::set_all_read_buttons_enabled(bool enabled)
{
    // The key button is left out here; it is switched only through set_all_write_buttons_enabled.
    for (QPushButton* button : {form->read_security_policy_button, form->read_security_suite_button,
                                form->read_client_system_title_button, form->read_server_system_title_button,
                                form->read_gmac_counter_button})
        button->setEnabled(enabled);
}

void T_SecurityWidget::set_all_write_buttons_enabled(bool enabled)
{
    form->write_gmac_key_button->setEnabled(enabled);
}

// ================= requests =================

void T_SecurityWidget::update()
{
    T_MeterScript script;
    // The cast checks what AddNewItem gave; if it is not a get-security command, nothing is
    // requested.
    auto* cmd = dynamic_cast<T_ScriptCmd_GetSecurity*>(script.AddNewItem(Korvel::Elmeter::C_SCTag_GetSecurity));
    if (!cmd)
        return;
    // After the helper sets the command's read modes, the five values the tab shows get ReadMode
    // 1, the mark that security_take and get_script_to_container look for.
    T_CommonFcns::set_security_read_mode(cmd, 0);
    for (T_MeterValueBase* value : std::initializer_list<T_MeterValueBase*>{
             &cmd->SecurityPolice, &cmd->SecuritySite, &cmd->ClientSystemT, &cmd->ServerSystemT,
             &cmd->InvocationCounter})
        value->ReadMode = 1;
    request(script);
}

// Callers pass captureless lambdas, which convert to this function pointer. Each lambda returns
// the one member whose ReadMode is set to 1, so the script reads just that value.
void T_SecurityWidget::read(T_MeterValueBase& (*value_of)(T_ScriptCmd_GetSecurity&))
{
    T_MeterScript script;
    auto* cmd = dynamic_cast<T_ScriptCmd_GetSecurity*>(script.AddNewItem(Korvel::Elmeter::C_SCTag_GetSecurity));
    if (!cmd)
        return;
    T_CommonFcns::set_security_read_mode(cmd, 0);
    value_of(*cmd).ReadMode = 1;
    request(script);
}

void T_SecurityWidget::read_security_policy_button_clicked()
{
    read([](T_ScriptCmd_GetSecurity& cmd) -> T_MeterValueBase& { return cmd.SecurityPolice; });
}

void T_SecurityWidget::read_security_suite_button_clicked()
{
    read([](T_ScriptCmd_GetSecurity& cmd) -> T_MeterValueBase& { return cmd.SecuritySite; });
}

void T_SecurityWidget::read_client_title_button_clicked()
{
    read([](T_ScriptCmd_GetSecurity& cmd) -> T_MeterValueBase& { return cmd.ClientSystemT; });
}

void T_SecurityWidget::read_server_title_button_clicked()
{
    read([](T_ScriptCmd_GetSecurity& cmd) -> T_MeterValueBase& { return cmd.ServerSystemT; });
}

void T_SecurityWidget::read_gmac_counter_button_clicked()
{
    read([](T_ScriptCmd_GetSecurity& cmd) -> T_MeterValueBase& { return cmd.InvocationCounter; });
}

// The key goes out once and is not kept: the entry is emptied as soon as the script is asked for.
void T_SecurityWidget::write_gmac_key_button_clicked()
{
    const QString key = form->new_gmac_key_edit->text();
    if (key.isEmpty()) {
        security_msg(ident_no_input_txt);
        return;
    }
    // A key of the wrong length, or one with any character outside printable ASCII, gets the
    // cannot-write message and stays in the entry.
    if (!security_key_fits(key)) {
        security_msg(security_cannot_write_txt);
        return;
    }
    T_MeterScript script;
    auto* cmd = dynamic_cast<T_ScriptCmd_SetSecurity*>(script.AddNewItem(Korvel::Elmeter::C_SCTag_SetSecurity));
    if (!cmd)
        return;
    // After the helper sets the command's write modes, only CipherKey is marked for writing; the
    // key goes in as wide text, one character per key byte.
    T_CommonFcns::set_security_write_mode(cmd, 0);
    cmd->CipherKey.WriteMode = 1;
    cmd->CipherKey.SetGood(key.toStdWString());
    // The entry is emptied before the request is emitted, so the key leaves the field whatever the
    // result.
    T_CommonFcns::set_secret_text(form->new_gmac_key_edit, QString(), true);
    request(script);
}

void T_SecurityWidget::request(T_MeterScript& script)
{
    // The waiter record names this tab, with T_WaiterWidget::own_record_index and an empty
    // payload, and travels to receivers as the field argument.
    const T_WaiterWidget own{this, QVariant(), T_WaiterWidget::own_record_index};
    emit has_script_request(cur_unit, &script, this, QVariant::fromValue(own));
}

// ================= results =================

void T_SecurityWidget::script_has_result(const QString& unit, T_MeterScript& script, QWidget*)
{
    qDebug() << "Безопасность. Получены рузультаты";
    // A script whose Result is zero stores nothing, yet the shown unit is still redrawn from what
    // is kept.
    if (script.Result) {
        // Reads are merged before key writes. Each step copies the unit's object out of objects
        // and inserts it back, so the second step sees the first one's changes.
        get_script_to_container(unit, script);
        set_script_to_container(unit, script);
    } else {
        qDebug() << "Результаты скрипта не вывожу - т.к. он завершился полным обломом";
    }
    if (unit == cur_unit)
        fill_widget();
}

// The write command derives from the read command: it is taken as a write only.
void T_SecurityWidget::get_script_to_container(const QString& unit, T_MeterScript& script)
{
    // A unit with no object yet starts from a default T_SecurityObject, with every state at
    // state_never.
    T_SecurityObject object = objects.value(unit);
    // The loop ends at the first index for which GetItemOnIndex gives null. Several get commands
    // in one script are merged in order, so a later one overwrites an earlier one.
    for (unsigned i = 0; const T_ScriptCmdBase* item = script.GetItemOnIndex(i); ++i) {
        const auto* cmd = dynamic_cast<const T_ScriptCmd_GetSecurity*>(item);
        if (!cmd || dynamic_cast<const T_ScriptCmd_SetSecurity*>(item))
            continue;
        security_take(cmd->SecurityPolice, object.policy, object.policy_state, object.policy_reason);
        security_take(cmd->SecuritySite, object.suite, object.suite_state, object.suite_reason);
        // The system titles come as hexadecimal text whatever their status.
        if (cmd->ClientSystemT.ReadMode == 1)
            object.client_title = QString::fromStdWString(cmd->ClientSystemT.Value);
        if (cmd->ServerSystemT.ReadMode == 1)
            object.server_title = QString::fromStdWString(cmd->ServerSystemT.Value);
        security_take(cmd->InvocationCounter, object.counter, object.counter_state, object.counter_reason);
        qDebug() << "Политика безопасности " << object.policy;
        qDebug() << "Безопасность.Заголовок клиента " << object.client_title;
        qDebug() << "Безопасность.Заголовок сервера" << object.server_title;
    }
    // The object is stored even when no get command was found, which is what makes has_unit_data
    // true.
    objects.insert(unit, object);
}

// Only a key the device took counts as written; the key itself is not kept.
void T_SecurityWidget::set_script_to_container(const QString& unit, T_MeterScript& script)
{
    T_SecurityObject object = objects.value(unit);
    for (unsigned i = 0; const T_ScriptCmdBase* item = script.GetItemOnIndex(i); ++i) {
        const auto* cmd = dynamic_cast<const T_ScriptCmd_SetSecurity*>(item);
        // Set commands that do not carry the key (WriteMode other than 1) change nothing.
        if (!cmd || cmd->CipherKey.WriteMode != 1)
            continue;
        // Only the key's length is traced.
        qDebug() << "Безопасность.Записываемый ключ" << cmd->CipherKey.Value.size();
        if (T_CommonFcns::succeeded(cmd->Result_Chiper)) {
            object.gmac_key_state = state_filled;
            continue;
        }
        // A failure marks the state, which fill_widget turns into the no-data placeholder. It also
        // posts a message made of the no-write line, the key's name and the error text from
        // security_key_error.
        object.gmac_key_state = state_failed;
        // The result is handled inside the frame's hand-off: the message waits for the event loop.
        T_CommonFcns::post_msg(ident_msg_title, ident_no_write_msg_txt + QLatin1Char('\n') + security_key_txt +
                                                    QLatin1Char('\n') + ident_error_txt +
                                                    security_key_error(cmd->Result_Chiper) + QLatin1Char('\n'));
    }
    objects.insert(unit, object);
}

// ================= showing =================

QString T_SecurityWidget::get_security_policy(uint8_t policy)
{
    // Values 0 to 3 set only bits 0 and 1, which have no text here. Any larger value sets some bit
    // from 2 to 7 and gives at least one line; for example 0x24 (bits 2 and 5) gives the
    // authenticated-request and authenticated-response lines.
    if (policy <= 3)
        return security_policy_none_txt;
    QStringList lines;
    // List entry bit describes policy bit bit + 2.
    for (int bit = 0; bit < security_policy_bits.size(); ++bit)
        if (policy & (1u << (bit + security_first_policy_bit)))
            lines << security_policy_bits.at(bit);
    return lines.join(QLatin1Char('\n'));
}

void T_SecurityWidget::clear()
{
    // Tooltips hold failure reasons and are cleared together with the text, so switching units
    // leaves none behind.
    for (QWidget* field : std::initializer_list<QWidget*>{form->current_security_policy_edit,
                                                          form->current_security_suite_edit, form->gmac_counter_edit})
        field->setToolTip(QString());
    form->current_security_policy_edit->clear();
    form->current_security_suite_edit->clear();
    form->current_client_system_title_edit->clear();
    form->current_server_system_title_edit->clear();
    // Empties the key entry through the same helper the key write uses.
    T_CommonFcns::set_secret_text(form->new_gmac_key_edit, QString(), true);
    form->new_gmac_key_edit->setPlaceholderText(QString());
    form->gmac_counter_edit->clear();
}

// A failed key write leaves the entry empty for the next key, "Нет данных" shown in its place.
void T_SecurityWidget::fill_widget()
{
    // clear() runs first, so a unit with no stored object shows every field empty.
    clear();
    const auto found = objects.constFind(cur_unit);
    if (found == objects.constEnd())
        return;
    const T_SecurityObject& object = *found;
    const auto text_of = [](int state, const QString& text) {
        // A filled state shows the value, a failed one the no-data text, and never-read an empty
        // field. For example, suite_state failed with suite_reason set shows the no-data text with
        // the reason as tooltip.
        return state == state_filled ? text : state == state_failed ? ident_no_data_txt : QString();
    };
    const auto tip_of = [](int state, const QString& reason) { return state == state_failed ? reason : QString(); };
    form->current_security_policy_edit->setPlainText(text_of(object.policy_state, get_security_policy(object.policy)));
    form->current_security_policy_edit->setToolTip(tip_of(object.policy_state, object.policy_reason));
    form->current_security_suite_edit->setText(text_of(object.suite_state, QString::number(object.suite)));
    form->current_security_suite_edit->setToolTip(tip_of(object.suite_state, object.suite_reason));
    form->new_gmac_key_edit->setPlaceholderText(object.gmac_key_state == state_failed ? ident_no_data_txt : QString());
    form->gmac_counter_edit->setText(text_of(object.counter_state, QString::number(object.counter)));
    form->gmac_counter_edit->setToolTip(tip_of(object.counter_state, object.counter_reason));
    // The titles have no state: the text the last read left is shown as it is, and is empty if
    // never read.
    form->current_client_system_title_edit->setText(object.client_title);
    form->current_server_system_title_edit->setText(object.server_title);
}

} // namespace Korvel::GUI
