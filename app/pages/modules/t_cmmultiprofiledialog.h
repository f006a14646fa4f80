#pragma once

#include <QDialog>
#include <QString>

#include <cstdint>
#include <memory>

namespace Ui {
class T_CMMultiprofileDialog;
}

namespace Korvel::GUI {

// One connection profile of a communication module.
struct T_CMMultiProfile {
    static constexpr uint8_t none_chosen = 255;

    // An index into the technology names.
    uint8_t tech_type = 0;
    QString apn;
    QString apn_login;
    QString apn_password;
    // An index into the operator list; none_chosen when none is.
    uint8_t operator_code = none_chosen;
    // An index into the authorisation-type names; none_chosen when none is.
    uint8_t auth_type = none_chosen;

    bool operator==(const T_CMMultiProfile& other) const;
    bool operator!=(const T_CMMultiProfile& other) const { return !(*this == other); }
};

// Shows one profile with its APN, login and password (the password masked until revealed) and lets the user
// choose its operator and authorisation type. It carries no technology.
class T_CMMultiprofileDialog : public QDialog {
    Q_OBJECT

public:
    // The add mode ignores the profile: empty lines, each list at its first entry.
    T_CMMultiprofileDialog(QWidget* parent, T_CMMultiProfile profile, bool edit);
    ~T_CMMultiprofileDialog() override;

    // A list on which nothing is chosen gives back what the edited profile held (none_chosen when adding).
    T_CMMultiProfile get_profile() const;

    // The operator's code, with_name followed by a blank and its name; the name alone for the operator whose
    // code is not known; empty for an index past the list.
    static QString get_operator_code(unsigned char index, bool with_name);
    // True when the index names an operator whose code is known.
    static bool has_operator_code(unsigned char index);
    // Empty for an index past the list.
    static QString get_auth_type(unsigned char index);
    static QString get_tech_type(unsigned char index);

private:
    std::unique_ptr<Ui::T_CMMultiprofileDialog> form;
    T_CMMultiProfile shown;
};

} // namespace Korvel::GUI
