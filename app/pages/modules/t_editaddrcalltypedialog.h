#pragma once

#include <QDialog>
#include <QString>

#include <cstdint>
#include <memory>

namespace Ui {
class T_EditAddrCallTypeDialog;
}

namespace Korvel::GUI {

// One trusted number of a module's auto-answer list with the purpose of its calls.
struct T_AddrCalls {
    QString number;
    // Index into the purposes of T_EditAddrCallTypeDialog::get_call_type.
    uint8_t call_type = 0;
};

// Adds or edits one trusted number. It checks nothing: the list's rules are its tab's.
class T_EditAddrCallTypeDialog : public QDialog {
    Q_OBJECT

public:
    // The add mode ignores the entry: no number, the first purpose.
    T_EditAddrCallTypeDialog(QWidget* parent, bool edit, const T_AddrCalls& entry);
    ~T_EditAddrCallTypeDialog() override;

    T_AddrCalls get_addr_port() const;

    // The purpose's text; empty for an index past the list.
    static QString get_call_type(unsigned char type);

private:
    std::unique_ptr<Ui::T_EditAddrCallTypeDialog> form;
    // An edited entry's purpose that the list does not know: selected as none and given back unchanged
    // unless the user picks one.
    uint8_t unknown_type = 0;
};

} // namespace Korvel::GUI
