#include "pages/modules/t_editaddrportdialog.h"

#include "ui_t_editaddrportdialog.h"

#include <algorithm>

namespace Korvel::GUI {

namespace {

const QString edit_add_addr_port_dialog_title = QStringLiteral("Добавление");
const QString edit_edit_addr_port_dialog_title = QStringLiteral("Редактирование");
// Four groups of up to three digits; a blank shows as "_".
const QString edit_addr_port_mask = QStringLiteral("000.000.000.000;_");

} // namespace

T_EditAddrPortDialog::T_EditAddrPortDialog(QWidget* parent, bool edit, const T_AddrPortObject& entry)
    : QDialog(parent), form(std::make_unique<Ui::T_EditAddrPortDialog>())
{
    form->setupUi(this);
    // Fixed at the form's size, unless the font needs more to show the captions whole.
    setFixedSize(minimumSize().expandedTo(sizeHint()));
    if (edit) {
        form->addr_edit->setText(entry.address);
        // A port read from a module may lie beyond the box: it is shown held to the box's range.
        const auto highest = static_cast<uint64_t>(form->port_spin_box->maximum());
        form->port_spin_box->setValue(static_cast<int>(std::min(entry.port, highest)));
        setWindowTitle(edit_edit_addr_port_dialog_title);
    } else {
        form->addr_edit->setInputMask(edit_addr_port_mask);
        setWindowTitle(edit_add_addr_port_dialog_title);
    }
}

T_EditAddrPortDialog::~T_EditAddrPortDialog() = default;

T_AddrPortObject T_EditAddrPortDialog::get_addr_port() const
{
    return {form->addr_edit->text(), static_cast<uint64_t>(form->port_spin_box->value())};
}

} // namespace Korvel::GUI
