/*
 * Lets the user edit one server record of the modem's client list in a modal dialog. The
 * constructor builds the form, fits it to its texts and fixes its size, and then loads the record
 * unless the record holds no data. The two slots keep the address group and the OK button in step
 * with the not-used box and the address text. get_data rebuilds a record from the form once the
 * dialog is accepted.
 */
#include "pages/modems/t_modemclientdialog.h"

#include "ui_t_modemclientdialog.h"

#include "common/gui_constants.h"
#include "pages/modems/t_fittotexts.h"

#include <QPushButton>

#include <algorithm>

namespace Korvel::GUI {

namespace {
const char* const modem_dilog_title_pref = "Изменение параметров сервера № ";
constexpr int modem_dialog_group_height = 130;
} // namespace

// A record without data (no_data 1) takes the server number passed in; any other record keeps its
// own. For example, a record numbered 3 that is opened for server 5 is titled and returned as 3.
T_ModemClientDialog::T_ModemClientDialog(QWidget* parent, T_MOST_ClientSettings settings, uint8_t server)
    : QDialog(parent)
    , form(std::make_unique<Ui::T_ModemClientDialog>())
    , id(settings.no_data == 1 ? server : settings.number)
{
    form->setupUi(this);
    setWindowTitle(QString::fromUtf8(modem_dilog_title_pref) + QString::number(id));
    setModal(true);
    connect(form->not_use_check_box, &QCheckBox::toggled, this, &T_ModemClientDialog::not_use_check_box_checked);
    connect(form->addr_edit, &QLineEdit::textEdited, this, &T_ModemClientDialog::addr_edit_edited);
    form->addr_mode_combo_box->insertItems(0, servers_addr_types_labels);
    // The group's height is fixed before the fit, so fit_to_texts measures the dialog with the
    // group at its working height.
    form->main_group->setFixedHeight(modem_dialog_group_height);
    fit_to_texts(this);
    const QSize wanted = layout()->sizeHint();
    // Each side is the larger of the designed size and the size the fitted layout asks for. The
    // dialog never shrinks below the form and never cuts a text.
    setFixedSize(std::max(width(), wanted.width()), std::max(height(), wanted.height()));
    if (settings.no_data != 1) {
        form->addr_mode_combo_box->setCurrentIndex(settings.addr_type);
        form->addr_edit->setText(settings.addr);
        form->port_spin_box->setValue(settings.port);
        // Connected above: a server marked not used opens with its address fields hidden.
        form->not_use_check_box->setChecked(settings.no_use == 1);
    }
    // Sets OK for the state just loaded: an empty address disables OK unless the server is marked
    // not used.
    addr_edit_edited(form->addr_edit->text());
}

T_ModemClientDialog::~T_ModemClientDialog() = default;

T_ModemClientDialog::T_MOST_ClientSettings T_ModemClientDialog::get_data() const
{
    T_MOST_ClientSettings data;
    data.number = id;
    data.port = static_cast<uint16_t>(form->port_spin_box->value());
    data.addr_type = form->addr_mode_combo_box->currentIndex();
    data.addr = form->addr_edit->text();
    data.no_use = form->not_use_check_box->isChecked() ? 1 : 0;
    // Always 0, because the edited record holds a server. A caller can tell it apart from a
    // default record, which has no_data 1.
    data.no_data = 0;
    return data;
}

bool T_ModemClientDialog::get_no_use() const
{
    return form->not_use_check_box->isChecked();
}

// Clearing the box leaves OK as it is: the address is looked at again when it is next edited.
void T_ModemClientDialog::not_use_check_box_checked(bool checked)
{
    form->main_group->setVisible(!checked);
    form->main_group->setFixedHeight(modem_dialog_group_height);
    if (checked)
        form->buttonBox->button(QDialogButtonBox::Ok)->setEnabled(true);
}

void T_ModemClientDialog::addr_edit_edited(const QString& text)
{
    // OK stays enabled while the box is checked, whatever the text is. With the box clear, OK
    // needs at least one character; spaces alone count.
    form->buttonBox->button(QDialogButtonBox::Ok)->setEnabled(form->not_use_check_box->isChecked() || !text.isEmpty());
}

} // namespace Korvel::GUI
