/*
 * Builds the dialog from its generated form, sets its title and makes it modal, and offers OK
 * alone or OK with Cancel. Each of the three text setters goes through set_label_text, so every
 * new text resizes the dialog to its contents and then fixes it at that size. get_flag reads the
 * check box whether or not it is shown.
 */
#include "common/t_unidialog.h"

#include "common/gui_constants.h"
#include "ui_t_unidialog.h"

namespace Korvel::GUI {

namespace {
// Lets the dialog grow for the new text, then fixes it at the size its contents ask for.
void set_label_text(QDialog* dialog, QLabel* label, const QString& text)
{
    // The policy opens before the text changes and is fixed again only after adjustSize, so each
    // setter call leaves the dialog fixed at the size of its current contents.
    dialog->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    label->setText(text);
    dialog->adjustSize();
    dialog->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}
} // namespace

T_UniDialog::T_UniDialog(QWidget* parent, bool with_cancel, QString check_text, bool check_state)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowCloseButtonHint)
    , form(std::make_unique<Ui::T_UniDialog>())
{
    form->setupUi(this);
    setWindowTitle(inf_dlg_title);
    setModal(true);

    // Without Cancel the buttons stay as the form defines them.
    if (with_cancel)
        form->button_box->setStandardButtons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);

    if (check_text.isEmpty()) {
        form->flag_check_box->hide();
    } else {
        form->flag_check_box->setText(check_text);
        form->flag_check_box->setChecked(check_state);
    }
}

T_UniDialog::~T_UniDialog() = default;

void T_UniDialog::set_title_txt(const QString& text)
{
    set_label_text(this, form->title_label, text);
}

void T_UniDialog::set_line_txt(const QString& text)
{
    set_label_text(this, form->main_label, text);
}

void T_UniDialog::set_add_txt(const QString& text)
{
    set_label_text(this, form->add_label, text);
}

bool T_UniDialog::get_flag() const
{
    return form->flag_check_box->isChecked();
}

} // namespace Korvel::GUI
