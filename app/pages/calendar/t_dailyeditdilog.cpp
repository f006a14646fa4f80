/*
 * A modal dialog for a day schedule's id, held in a spin box, and its initial tariff, picked from
 * four labelled entries; the getters read the controls back once the dialog has been run.
 */
#include "pages/calendar/t_dailyeditdilog.h"

#include "ui_t_dailyeditdilog.h"

#include "pages/calendar/t_calendaritems.h"

namespace Korvel::GUI {

namespace {
const QStringList daily_tariff_labels = {QStringLiteral("T1"), QStringLiteral("T2"), QStringLiteral("T3"),
                                         QStringLiteral("T4")};
const QString daily_edit_dlg_title = QString();
} // namespace

T_DailyEditDilog::T_DailyEditDilog(QWidget* parent, unsigned char id, uint16_t tariff, bool)
    : QDialog(parent), ui(calendar_items::built_form<Ui::T_DailyEditDilog>(this)), tariff(tariff)
{
    setModal(true);
    setWindowTitle(daily_edit_dlg_title);
    calendar_items::show_tariff(ui->tariff_combo_box, daily_tariff_labels, tariff);
    // The id arrives as an unsigned char, so the value passed in is at most 255.
    ui->name_spin_box->setValue(id);
}

T_DailyEditDilog::~T_DailyEditDilog() = default;

int T_DailyEditDilog::get_id() const
{
    return ui->name_spin_box->value();
}

int T_DailyEditDilog::get_id_tariff() const
{
    return calendar_items::chosen_tariff(ui->tariff_combo_box, tariff);
}

QString T_DailyEditDilog::get_identificator() const
{
    // The same number as get_id, as decimal text.
    return QString::number(ui->name_spin_box->value());
}

QString T_DailyEditDilog::get_tariff() const
{
    return ui->tariff_combo_box->currentText();
}

} // namespace Korvel::GUI
