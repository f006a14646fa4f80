#pragma once

#include "common/t_actions.h"
#include "pages/update/t_updatingmenu.h"

#include <QDialog>
#include <QString>

#include <memory>

namespace Ui {
class T_UpdatingMenuDialog;
}

namespace Korvel::GUI {

// Chooses how the program tells of new versions and whether the running version is kept before an update.
class T_UpdatingMenuDialog : public QDialog {
    Q_OBJECT

public:
    // Shows the mode and the flag of the settings action; a mode above 3 checks no button.
    T_UpdatingMenuDialog(QWidget* parent, const T_ChoiceAndBoolAction& current);
    ~T_UpdatingMenuDialog() override;

    // The checked button's mode; C_UpdCheckMode_NotSet when none is checked.
    E_UpdatingCheckMode get_mode() const;
    bool get_save_old() const;

    // The mode's display text; empty for a value outside the modes.
    static QString get_mode(E_UpdatingCheckMode mode);

private:
    std::unique_ptr<Ui::T_UpdatingMenuDialog> form;
};

} // namespace Korvel::GUI
