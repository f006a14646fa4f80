/*
 * Edits one tariff switch. The constructor shows the given hours, minutes and tariff through the
 * shared calendar_items field helpers, and the getters read the user's values back after the
 * dialog closes. The tariff id comes from the combo box through calendar_items::chosen_tariff,
 * which is also passed the tariff given to the constructor.
 */
#include "pages/calendar/t_switcheditdialog.h"

#include "ui_t_switcheditdialog.h"

#include "pages/calendar/t_calendaritems.h"

namespace Korvel::GUI {

namespace {
// The combo box lists these four labels in this order.
const QStringList switch_tariff_labels = {QStringLiteral("T1"), QStringLiteral("T2"), QStringLiteral("T3"),
                                          QStringLiteral("T4")};
const QString switch_edit_dlg_title = QString();
} // namespace

T_SwitchEditDialog::T_SwitchEditDialog(QWidget* parent, int hours, int minutes, int tariff)
    : QDialog(parent),
      ui(calendar_items::built_form<Ui::T_SwitchEditDialog>(this)),
      tariff(tariff),
      hours(ui->hours_spin_box),
      minutes(ui->minutes_spin_box)
{
    setWindowTitle(switch_edit_dlg_title);
    calendar_items::show_tariff(ui->tariff_combo_box, switch_tariff_labels, tariff);
    this->hours.show(static_cast<unsigned>(hours));
    this->minutes.show(static_cast<unsigned>(minutes));
    this->hours.watch(this);
    this->minutes.watch(this);
}

T_SwitchEditDialog::~T_SwitchEditDialog() = default;

int T_SwitchEditDialog::get_hours() const
{
    return static_cast<int>(hours.value());
}

int T_SwitchEditDialog::get_minutes() const
{
    return static_cast<int>(minutes.value());
}

int T_SwitchEditDialog::get_id_tariff() const
{
    // The member tariff is passed as well as the combo box, so the helper can answer with the
    // given tariff when the box alone cannot.
    return calendar_items::chosen_tariff(ui->tariff_combo_box, tariff);
}

QString T_SwitchEditDialog::get_tariff() const
{
    // This is the label text, e.g. "T2", not the id; get_id_tariff gives the number.
    return ui->tariff_combo_box->currentText();
}

} // namespace Korvel::GUI
