/*
 * Holds the CSD connection inputs: the number, the modem type, the wait time and a conversion
 * flag, plus a button that opens the phone book. The book dialog runs modally; when it is
 * accepted, it writes its chosen number into the number field. clearing() puts every input back to
 * its starting value.
 */
#include "pages/connection/t_csdsettingswidget.h"

#include "common/t_basewidget.h"
#include "pages/connection/t_csdsettingsdialog.h"
#include "ui_t_csdsettingswidget.h"

#include <QStringList>

#include <string>

namespace Korvel::GUI {

namespace {
const std::wstring csd_log_pref = L"CSD-соединение";
const QStringList modem_type{QStringLiteral("Стандартный")};
// Ten minutes: the wait a new panel starts with, and what clearing returns to, so no call dials without one.
constexpr int default_wait_ms = 600000;
} // namespace

T_CSDSettingsWidget::T_CSDSettingsWidget(QWidget* parent, Korvel::System::TLog* page_log)
    : QWidget(parent)
    , form(std::make_unique<Ui::T_CSDSettingsWidget>())
    , log(std::make_unique<Korvel::System::TLog>(page_log, csd_log_pref))
{
    form->setupUi(this);
    // The maximum is raised only when the form's is lower; otherwise setValue would clamp the
    // ten-minute default down to it.
    if (form->wait_spin_box->maximum() < default_wait_ms)
        form->wait_spin_box->setMaximum(default_wait_ms);
    form->wait_spin_box->setValue(default_wait_ms);
    // This is the only entry, so index 0 is both the starting choice and the cleared one.
    form->type_combo_box->insertItems(0, modem_type);
    form->type_combo_box->setCurrentIndex(0);

    connect(form->open_button, &QPushButton::clicked, this, &T_CSDSettingsWidget::create_scd_settings_dialog);
    connect_parent_signal(parent, SIGNAL(clear()), this, SLOT(clearing()));
    set_enabling(true);
}

T_CSDSettingsWidget::~T_CSDSettingsWidget() = default;

int T_CSDSettingsWidget::get_time_out_wait() const
{
    return form->wait_spin_box->value();
}

void T_CSDSettingsWidget::set_browsing_mode(bool browsing)
{
    set_enabling(!browsing);
}

void T_CSDSettingsWidget::set_enabling(bool enabled)
{
    // Browsing also disables the book button, so the book cannot be opened while browsing.
    for (QWidget* input : {static_cast<QWidget*>(form->number_edit), static_cast<QWidget*>(form->open_button),
                           static_cast<QWidget*>(form->type_combo_box), static_cast<QWidget*>(form->wait_spin_box),
                           static_cast<QWidget*>(form->converted_check_box)})
        input->setEnabled(enabled);
}

void T_CSDSettingsWidget::clearing()
{
    form->number_edit->clear();
    form->type_combo_box->setCurrentIndex(0);
    form->wait_spin_box->setValue(default_wait_ms);
    form->converted_check_box->setChecked(false);
}

void T_CSDSettingsWidget::create_scd_settings_dialog()
{
    // Every change in the book is already in its file, whatever way the dialog ends.
    T_CSDSettingsDialog book(this, log.get());
    // exec() blocks until the book closes. The number field changes only when the book is accepted
    // with a current row. The book's log is chained under this panel's log.
    connect(&book, &T_CSDSettingsDialog::have_telephone_number, form->number_edit, &QLineEdit::setText);
    book.exec();
}

} // namespace Korvel::GUI
