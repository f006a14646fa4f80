#pragma once

#include <QDialog>
#include <QString>

#include <cstdint>
#include <memory>

namespace Ui {
class T_EditAddrPortDialog;
}

namespace Korvel::GUI {

// One addressee of a module's auto-connect list.
struct T_AddrPortObject {
    // As typed: digit groups and dots under the add dialog's mask, any text in the edit dialog.
    QString address;
    uint64_t port = 0;
};

// Adds or edits one addressee. It checks nothing: the list's rules are its tab's.
class T_EditAddrPortDialog : public QDialog {
    Q_OBJECT

public:
    // The add mode ignores the entry and asks for four digit groups; the edit mode shows the entry as it is.
    T_EditAddrPortDialog(QWidget* parent, bool edit, const T_AddrPortObject& entry);
    ~T_EditAddrPortDialog() override;

    // An address left at the empty mask comes back as its three dots.
    T_AddrPortObject get_addr_port() const;

private:
    std::unique_ptr<Ui::T_EditAddrPortDialog> form;
};

} // namespace Korvel::GUI
