#pragma once

#include "zr_datetime.h"

#include <QDate>
#include <QDialog>

#include <memory>

class QComboBox;
class QSpinBox;

namespace Ui {
class T_PushIntervalDialog;
}

namespace Korvel::GUI {

// Edits one COSEM date-time in which any part of the date and of the time may be a wildcard. Deviation and
// clock status are not edited: the result carries both as not specified.
class T_PushIntervalDialog : public QDialog {
    Q_OBJECT

public:
    T_PushIntervalDialog(QWidget* parent, Korvel::System::TDateTime value);
    ~T_PushIntervalDialog() override;

    // The value the form shows now.
    Korvel::System::TDateTime get_date_time() const;

public slots:
    // A date that no calendar has (31 April, 30 February) is refused with a message.
    void accept() override;

private slots:
    void concrete_date_check_box_toggled(bool checked);
    void concrete_time_check_box_toggled(bool checked);
    void year_combo_box_current_changed(int index);
    void month_combo_box_current_changed(int index);
    void day_combo_box_current_changed(int index);

private:
    void set_date(const Korvel::System::TDateTime& value);
    void set_time(const Korvel::System::TDateTime& value);
    void date_combo_changed(QSpinBox* spin, int index);
    // Year, month and day all show "Указанный".
    bool check_concrete_date_boxis() const;
    // The date of the three spin boxes; invalid when it does not exist.
    QDate get_spin_date() const;
    // False for a concrete day and month that the year shown, or any year when none is, does not have.
    bool date_exists() const;

    std::unique_ptr<Ui::T_PushIntervalDialog> form;
};

} // namespace Korvel::GUI
