#pragma once

#include <QDialog>
#include <QString>

#include <memory>

namespace Ui {
class T_IdentificationDialog;
}

namespace Korvel::GUI {

// Shows a parameter's current value and asks for a new one of a least and a greatest length, before a page
// writes it to a device. The text is not secret: it is shown as typed.
class T_IdentificationDialog : public QDialog {
    Q_OBJECT

public:
    // name: what is asked for, in the title; an empty value hides the current-value row.
    T_IdentificationDialog(QWidget* parent, QString name, unsigned short max_length, unsigned short min_length,
                           QString value);
    ~T_IdentificationDialog() override;

    QString get_new_data() const;

public slots:
    // Closes only when the new value is long enough; otherwise says why and stays open.
    void accept() override;

private:
    std::unique_ptr<Ui::T_IdentificationDialog> form;
    unsigned short min_length;
};

} // namespace Korvel::GUI
