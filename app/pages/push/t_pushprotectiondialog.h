#pragma once

#include "values/zr_meterstructs.h"

#include <QDialog>

#include <memory>

namespace Ui {
class T_PushProtectionDialog;
}

namespace Korvel::GUI {

// Creates or edits one protection-parameters element of a push setup. The texts are taken as typed; the
// key data typed here is never logged.
class T_PushProtectionDialog : public QDialog {
    Q_OBJECT

public:
    T_PushProtectionDialog(QWidget* parent, bool edit, Korvel::Elmeter::T_ProtectParametersElement element);
    ~T_PushProtectionDialog() override;

    // The kind of protection and the system titles; the key type shows "Не выбран" whatever the element holds.
    void set_protection(const Korvel::Elmeter::T_ProtectParametersElement& element);
    // A new element from the form: the key information of the shown key page only.
    Korvel::Elmeter::T_ProtectParametersElement get_protection() const;

private:
    std::unique_ptr<Ui::T_PushProtectionDialog> form;
};

} // namespace Korvel::GUI
