#pragma once

#include "zr_datetime.h"

#include <QDialog>
#include <QPair>

#include <memory>

class QLineEdit;

namespace Ui {
class T_PushCommWindowDialog;
}

namespace Korvel::GUI {

// Creates or edits one communication window: a start and an end, each a COSEM date-time that may hold
// wildcards and is changed through the date-time dialog. The two are not compared: that is the caller's.
class T_PushCommWindowDialog : public QDialog {
    Q_OBJECT

public:
    // Edit mode starts from the window; create mode ignores it and starts at now and now + 1 h.
    T_PushCommWindowDialog(QWidget* parent, QPair<Korvel::System::TDateTime, Korvel::System::TDateTime> interval,
                           bool edit);
    ~T_PushCommWindowDialog() override;

    // (start, end) as the dialog holds them now.
    QPair<Korvel::System::TDateTime, Korvel::System::TDateTime> get_interval() const;

private slots:
    void start_date_edit_button_clicked();
    void end_date_edit_button_clicked();

private:
    // The date-time dialog on value; its answer, when accepted, becomes the value that text shows.
    void edit_date(Korvel::System::TDateTime& value, QLineEdit* text);

    std::unique_ptr<Ui::T_PushCommWindowDialog> form;
    Korvel::System::TDateTime start;
    Korvel::System::TDateTime end;
};

} // namespace Korvel::GUI
