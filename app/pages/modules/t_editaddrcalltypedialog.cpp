/*
 * Lets the user add or edit one number together with its call purpose chosen from a two-entry
 * list, and keeps an unknown purpose so that it is given back unchanged.
 */
#include "pages/modules/t_editaddrcalltypedialog.h"

#include "ui_t_editaddrcalltypedialog.h"

#include <QStringList>

namespace Korvel::GUI {

namespace {

const QString edit_add_addr_call_type_dialog_title = QStringLiteral("Добавление");
const QString edit_edit_addr_call_type_dialog_title = QStringLiteral("Редактирование");
const QStringList edit_add_addr_call_type_dialog_types{QStringLiteral("Обычный запрос"),
                                                       QStringLiteral("Запрос пробуждения")};

} // namespace

T_EditAddrCallTypeDialog::T_EditAddrCallTypeDialog(QWidget* parent, bool edit, const T_AddrCalls& entry)
    : QDialog(parent), form(std::make_unique<Ui::T_EditAddrCallTypeDialog>())
{
    form->setupUi(this);
    form->type_combo_box->addItems(edit_add_addr_call_type_dialog_types);
    // Fixed at the form's size, unless the font needs more to show the captions whole.
    setFixedSize(minimumSize().expandedTo(sizeHint()));
    if (edit) {
        form->addr_edit->setText(entry.number);
        // For example, a call_type of 5 is past the two purposes: no entry is selected (index -1)
        // and 5 is kept in unknown_type.
        const bool known = entry.call_type < edit_add_addr_call_type_dialog_types.size();
        if (!known)
            unknown_type = entry.call_type;
        form->type_combo_box->setCurrentIndex(known ? entry.call_type : -1);
        setWindowTitle(edit_edit_addr_call_type_dialog_title);
    } else {
        setWindowTitle(edit_add_addr_call_type_dialog_title);
    }
}

T_EditAddrCallTypeDialog::~T_EditAddrCallTypeDialog() = default;

T_AddrCalls T_EditAddrCallTypeDialog::get_addr_port() const
{
    const int chosen = form->type_combo_box->currentIndex();
    // An index of -1 means nothing is selected, which gives back the kept purpose; in add mode the
    // box already starts at the first purpose.
    return {form->addr_edit->text(), chosen < 0 ? unknown_type : static_cast<uint8_t>(chosen)};
}

QString T_EditAddrCallTypeDialog::get_call_type(unsigned char type)
{
    // QStringList::value gives an empty string for an index past the list.
    return edit_add_addr_call_type_dialog_types.value(type);
}

} // namespace Korvel::GUI
