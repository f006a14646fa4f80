/*
 * Edits one week profile. The constructor fills the name field and seven weekday combo boxes,
 * Monday first, from the week and the list of day schedules. get_week builds a T_Week back from
 * what the user left in them: the name through calendar_items::name_bytes, and each weekday's id
 * from its combo text cut with truncate_before at ".". The OK button is enabled only while the
 * name field holds text.
 */
#include "pages/calendar/t_weekeditdialog.h"

#include "ui_t_weekeditdialog.h"

#include "pages/calendar/t_calendaritems.h"

#include <QPushButton>

#include <algorithm>

namespace Korvel::GUI {

using Korvel::Elmeter::T_MeterValue_Calendar;

namespace {
const QString week_edit_dlg_title = QString();
constexpr int name_limit = 8;
} // namespace

T_WeekEditDialog::T_WeekEditDialog(QWidget* parent, const T_MeterValue_Calendar::T_Week& week,
                                   std::vector<T_MeterValue_Calendar::T_Sutras> days, bool edit)
    : QDialog(parent),
      ui(calendar_items::built_form<Ui::T_WeekEditDialog>(this)),
      name(calendar_items::name_text(week.Name))
{
    setModal(true);
    setWindowTitle(week_edit_dlg_title);
    // A week whose stored name is empty starts with OK disabled, so it cannot be accepted until a
    // name is typed.
    ui->button_box->button(QDialogButtonBox::Ok)->setEnabled(!name.isEmpty());
    // A longer name read from the meter is kept whole; new typing stays within the limit.
    ui->name_edit->setMaxLength(std::max(name_limit, name.size()));
    ui->name_edit->setText(name);

    const QStringList items = calendar_items::sutras_texts(days);
    // day_combos fixes the order Monday to Sunday, the same order as the indexes of week.Days.
    const std::array<QComboBox*, 7> combos = day_combos();
    for (std::size_t weekday = 0; weekday < combos.size(); ++weekday) {
        combos[weekday]->addItems(items);
        if (edit)
            combos[weekday]->setCurrentIndex(calendar_items::last_position(days, week.Days[weekday]));
    }

    // textEdited fires only on user edits, not on the setText above, which is why the button's
    // first state is set directly.
    connect(ui->name_edit, &QLineEdit::textEdited, this, &T_WeekEditDialog::name_edit_edited);
}

T_WeekEditDialog::~T_WeekEditDialog() = default;

std::array<QComboBox*, 7> T_WeekEditDialog::day_combos() const
{
    return {ui->mon_combo_box, ui->tue_combo_box, ui->wed_combo_box, ui->thu_combo_box,
            ui->fri_combo_box, ui->sat_combo_box, ui->sun_combo_box};
}

QString T_WeekEditDialog::get_name() const
{
    return ui->name_edit->text();
}

T_MeterValue_Calendar::T_Week T_WeekEditDialog::get_week() const
{
    T_MeterValue_Calendar::T_Week week;
    week.Name = calendar_items::name_bytes(ui->name_edit->text());
    const QVector<QString> ids = get_dailys_schdls();
    for (int weekday = 0; weekday < ids.size(); ++weekday)
        week.Days[static_cast<std::size_t>(weekday)] = static_cast<uint8_t>(ids[weekday].toUInt());
    return week;
}

QVector<QString> T_WeekEditDialog::get_dailys_schdls() const
{
    QVector<QString> ids;
    for (const QComboBox* combo : day_combos())
        ids << truncate_before(combo->currentText(), QStringLiteral("."));
    return ids;
}

QString T_WeekEditDialog::truncate_before(QString text, QString separator) const
{
    return calendar_items::truncate_before(text, separator);
}

void T_WeekEditDialog::name_edit_edited(const QString& text)
{
    // OK follows whether the name field is empty after each user edit.
    ui->button_box->button(QDialogButtonBox::Ok)->setEnabled(!text.isEmpty() && !ui->name_edit->text().isEmpty());
}

} // namespace Korvel::GUI
