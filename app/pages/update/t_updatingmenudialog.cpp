/*
 * Edits the update check mode and the keep-old flag. The constructor checks the radio button for
 * the passed action's state and sets the box from its flag, and the caller reads the choice back
 * with get_mode and get_save_old after exec. The static get_mode maps a mode value to its display
 * text.
 */
#include "pages/update/t_updatingmenudialog.h"

#include "ui_t_updatingmenudialog.h"

#include <QStringList>

namespace Korvel::GUI {

namespace {
const QStringList check_updating_settings_modes{QStringLiteral("Уведомлять о наличии обновления"),
                                                QStringLiteral("Уведомлять о наличии обновления при запуске"),
                                                QStringLiteral("Не уведомлять"), QString()};
} // namespace

T_UpdatingMenuDialog::T_UpdatingMenuDialog(QWidget* parent, const T_ChoiceAndBoolAction& current)
    : QDialog(parent)
    , form(std::make_unique<Ui::T_UpdatingMenuDialog>())
{
    form->setupUi(this);
    setWindowTitle(current.group);
    // NotSet is shown as the periodic button, so an unset mode is offered as periodic checking.
    switch (current.state) {
    case C_UpdCheckMode_Timer:
    case C_UpdCheckMode_NotSet:
        form->timer_upd_button->setChecked(true);
        break;
    case C_UpdCheckMode_Start:
        form->start_upd_button->setChecked(true);
        break;
    case C_UpdCheckMode_Never:
        form->never_upd_button->setChecked(true);
        break;
    default:
        break;
    }
    form->save_old_check_box->setChecked(current.is_check);
    // The form's size suits a smaller font than many desktops have: it grows until no caption is cut.
    ensurePolished();
    setFixedSize(sizeHint().expandedTo(minimumSize()));
}

T_UpdatingMenuDialog::~T_UpdatingMenuDialog() = default;

E_UpdatingCheckMode T_UpdatingMenuDialog::get_mode() const
{
    if (form->timer_upd_button->isChecked())
        return C_UpdCheckMode_Timer;
    if (form->start_upd_button->isChecked())
        return C_UpdCheckMode_Start;
    if (form->never_upd_button->isChecked())
        return C_UpdCheckMode_Never;
    return C_UpdCheckMode_NotSet;
}

bool T_UpdatingMenuDialog::get_save_old() const
{
    return form->save_old_check_box->isChecked();
}

QString T_UpdatingMenuDialog::get_mode(E_UpdatingCheckMode mode)
{
    // The list is indexed by mode value: 2 gives its third entry, 3 hits the empty fourth entry,
    // and -1 or 7 fail the range test, so all three of those give an empty string.
    return mode >= 0 && mode < check_updating_settings_modes.size() ? check_updating_settings_modes.at(mode)
                                                                    : QString();
}

} // namespace Korvel::GUI
