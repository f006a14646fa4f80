#pragma once

#include <QDialog>
#include <QString>

#include <memory>

namespace Ui {
class T_IdentificationPasswordDialog;
}

namespace Korvel::GUI {

// Asks for a new secret of an exact length, optionally typed twice, before a page writes it to a device.
// Both entries are masked until the user reveals them.
class T_IdentificationPasswordDialog : public QDialog {
    Q_OBJECT

public:
    // name: what is asked for, in the title and the captions; empty for a plain "параметр".
    T_IdentificationPasswordDialog(QWidget* parent, QString name, unsigned short length, bool with_repeat);
    ~T_IdentificationPasswordDialog() override;

    QString get_new_password() const;

public slots:
    // Closes only when the entries match and have the length; otherwise says why and stays open.
    void accept() override;

private:
    std::unique_ptr<Ui::T_IdentificationPasswordDialog> form;
    unsigned short length;
    bool with_repeat;
};

} // namespace Korvel::GUI
