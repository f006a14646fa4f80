/*
 * Holds a window's start and end as two date-times, shows each as text in its line edit, and
 * reopens either one in the date-time dialog on its button. The caller builds the dialog with the
 * window and a mode, runs it, and then reads the pair back through get_interval.
 */
#include "pages/push/t_pushcommwindowdialog.h"

#include "ui_t_pushcommwindowdialog.h"

#include "common/t_commonfcns.h"
#include "pages/push/t_pushintervaldialog.h"

namespace Korvel::GUI {

using Korvel::System::TDateTime;

namespace {

const QString push_add_c_w_dialog_title = QStringLiteral("Создание окна выхода на связь");
const QString push_edit_c_w_dialog_title = QStringLiteral("Редактирование окна выхода на связь");

} // namespace

T_PushCommWindowDialog::T_PushCommWindowDialog(QWidget* parent, QPair<TDateTime, TDateTime> interval, bool edit)
    : QDialog(parent), form(std::make_unique<Ui::T_PushCommWindowDialog>())
{
    form->setupUi(this);
    setModal(true);
    if (edit) {
        start = interval.first;
        end = interval.second;
        setWindowTitle(push_edit_c_w_dialog_title);
    } else {
        // Create mode: the end is the start plus one hour, so a dialog opened at 10:15 offers
        // 10:15 to 11:15.
        start.SetNow();
        end = start;
        end.IncHours(1);
        setWindowTitle(push_add_c_w_dialog_title);
    }
    // The text is only a view of start and end; edit_date keeps the two in step.
    form->start_edit->setText(T_CommonFcns::get_date_str(start));
    form->end_edit->setText(T_CommonFcns::get_date_str(end));
    connect(form->start_date_edit_button, &QPushButton::clicked, this,
            &T_PushCommWindowDialog::start_date_edit_button_clicked);
    connect(form->end_date_edit_button, &QPushButton::clicked, this,
            &T_PushCommWindowDialog::end_date_edit_button_clicked);
}

T_PushCommWindowDialog::~T_PushCommWindowDialog() = default;

QPair<TDateTime, TDateTime> T_PushCommWindowDialog::get_interval() const
{
    return {start, end};
}

void T_PushCommWindowDialog::start_date_edit_button_clicked()
{
    edit_date(start, form->start_edit);
}

void T_PushCommWindowDialog::end_date_edit_button_clicked()
{
    edit_date(end, form->end_edit);
}

void T_PushCommWindowDialog::edit_date(TDateTime& value, QLineEdit* text)
{
    // The nested dialog starts from the current value and is modal too.
    T_PushIntervalDialog dialog(this, value);
    // A rejected dialog leaves both the value and its text as they were.
    if (dialog.exec() != QDialog::Accepted)
        return;
    value = dialog.get_date_time();
    text->setText(T_CommonFcns::get_date_str(value));
}

} // namespace Korvel::GUI
