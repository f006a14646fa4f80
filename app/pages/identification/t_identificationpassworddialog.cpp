/*
 * Implements the secret-entry dialog. The constructor builds the title and captions from the name,
 * hides the repeat row when it is not wanted, and gives both edits the length cap and a reveal
 * action. accept checks the match first, then the length. A caller reads get_new_password only
 * after exec returns Accepted.
 */
#include "pages/identification/t_identificationpassworddialog.h"

#include "common/t_commonfcns.h"
#include "pages/identification/t_identificationtexts.h"
#include "ui_t_identificationpassworddialog.h"

namespace Korvel::GUI {

T_IdentificationPasswordDialog::T_IdentificationPasswordDialog(QWidget* parent, QString name, unsigned short length,
                                                               bool with_repeat)
    : QDialog(parent)
    , form(std::make_unique<Ui::T_IdentificationPasswordDialog>())
    , length(length)
    , with_repeat(with_repeat)
{
    form->setupUi(this);
    setWindowTitle(name.isEmpty() ? edit_password_title : edit_password_title + QStringLiteral(": ") + name);
    // An empty name uses the fixed parameter captions; otherwise the name is appended to the enter
    // and repeat prefixes.
    form->password_label->setText(name.isEmpty() ? in_param_txt : in_txt + name);
    form->repeat_password_label->setText(name.isEmpty() ? repeat_param_txt : repeat_txt + name);
    if (!with_repeat) {
        form->repeat_password_label->hide();
        form->repeat_password_edit->hide();
    }
    // The repeat edit gets the cap and the reveal action even while hidden.
    for (QLineEdit* edit : {form->password_edit, form->repeat_password_edit}) {
        edit->setMaxLength(length);
        T_CommonFcns::add_reveal_action(edit);
    }
}

T_IdentificationPasswordDialog::~T_IdentificationPasswordDialog() = default;

QString T_IdentificationPasswordDialog::get_new_password() const
{
    return form->password_edit->text();
}

void T_IdentificationPasswordDialog::accept()
{
    const QString password = form->password_edit->text();
    // The match is checked before the length, so two different short entries report the mismatch.
    if (with_repeat && form->repeat_password_edit->text() != password) {
        form->error_msg_label->setText(diff_passwords_msg);
        return;
    }
    // The edit's max length equals length, so this lower bound makes the length exact: with length
    // 8, seven characters are refused and a ninth cannot be typed.
    if (password.size() < length) {
        form->error_msg_label->setText(length_msg + QString::number(length) + ident_password_symbols_txt);
        return;
    }
    QDialog::accept();
}

} // namespace Korvel::GUI
