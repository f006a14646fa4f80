/*
 * Implements the length-checked text dialog. The constructor sets the title, the current-value row
 * and the input's cap, and accept decides whether the dialog may close. A caller reads
 * get_new_data only after exec returns Accepted.
 */
#include "pages/identification/t_identificationdialog.h"

#include "pages/identification/t_identificationtexts.h"
#include "ui_t_identificationdialog.h"

namespace Korvel::GUI {

T_IdentificationDialog::T_IdentificationDialog(QWidget* parent, QString name, unsigned short max_length,
                                               unsigned short min_length, QString value)
    : QDialog(parent)
    , form(std::make_unique<Ui::T_IdentificationDialog>())
    , min_length(min_length)
{
    form->setupUi(this);
    // An empty name leaves the bare title; otherwise the name follows a colon.
    setWindowTitle(name.isEmpty() ? edit_password_title : edit_password_title + QStringLiteral(": ") + name);
    if (value.isEmpty()) {
        form->current_data_label->hide();
        form->current_data_edit->hide();
    } else {
        form->current_data_edit->setText(value);
    }
    // The edit enforces the upper bound by itself, so accept checks only the lower bound.
    form->new_data_edit->setMaxLength(max_length);
}

T_IdentificationDialog::~T_IdentificationDialog() = default;

QString T_IdentificationDialog::get_new_data() const
{
    return form->new_data_edit->text();
}

void T_IdentificationDialog::accept()
{
    // For example, with min_length 4 the text "abc" shows the message and keeps the dialog open.
    if (form->new_data_edit->text().size() < min_length) {
        form->error_msg_label->setText(min_length_msg + QString::number(min_length) + ident_param_symbols_txt);
        return;
    }
    QDialog::accept();
}

} // namespace Korvel::GUI
