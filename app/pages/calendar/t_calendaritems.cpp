/*
 * Helpers shared by the calendar element dialogs: list texts for day schedules, conversion of
 * names between the meter's UTF-8 bytes and QString, a tariff combo that can keep a tariff outside
 * its list, and the time and date fields. Both field classes need the same order: show fills the
 * spin box from the meter's value, then watch connects the change signals, and value returns the
 * received value until a signal has marked the field touched.
 */
#include "pages/calendar/t_calendaritems.h"

#include "common/t_commonfcns.h"
#include "pages/calendar/t_calendartexts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QSpinBox>

namespace Korvel::GUI::calendar_items {

using Korvel::Elmeter::T_MeterValue_Calendar;

QString sutras_text(const T_MeterValue_Calendar::T_Sutras& day)
{
    // Builds the switch count text, then the switches with sorting asked for, and puts the
    // schedule id in front.
    const QString switches = T_CommonFcns::get_txt_cnt(ck_switches_txt, static_cast<unsigned>(day.Switchs.size()))
                             + QLatin1Char(' ') + T_CommonFcns::get_switches(day, ck_switch_separator, true);
    return T_CommonFcns::get_id_txt(day.ID, switches);
}

QStringList sutras_texts(const std::vector<T_MeterValue_Calendar::T_Sutras>& days)
{
    QStringList texts;
    for (const T_MeterValue_Calendar::T_Sutras& day : days)
        texts << sutras_text(day);
    return texts;
}

int last_position(const std::vector<T_MeterValue_Calendar::T_Sutras>& days, unsigned id)
{
    // Scans every schedule, so when an id repeats the last index wins; a match at index 0 and no
    // match both give 0.
    int found = 0;
    for (std::size_t i = 0; i < days.size(); ++i)
        if (days[i].ID == id)
            found = static_cast<int>(i);
    return found;
}

QString name_text(const std::string& bytes)
{
    // The size is passed explicitly, so bytes after an embedded zero are kept.
    return QString::fromUtf8(bytes.data(), static_cast<int>(bytes.size()));
}

std::string name_bytes(const QString& text)
{
    return text.toUtf8().toStdString();
}

QString truncate_before(const QString& text, const QString& separator)
{
    const int at = text.indexOf(separator);
    // Example: "2. name" with separator "." gives "2"; a text without the separator gives an empty
    // text, not the whole text.
    return at < 0 ? QString() : text.left(at);
}

void show_tariff(QComboBox* combo, const QStringList& labels, int tariff)
{
    combo->addItems(labels);
    // Example: with four labels, tariff 5 or 0 shows "T5" or "T0" as the placeholder and leaves
    // index -1, so chosen_tariff still returns it.
    if (tariff < 1 || tariff > labels.size()) {
        // A tariff the meter knows but the list does not: shown, and kept unless the user picks another.
        combo->setPlaceholderText(QStringLiteral("T") + QString::number(tariff));
        combo->setCurrentIndex(-1);
        return;
    }
    combo->setCurrentIndex(tariff > 0 ? tariff - 1 : 0);
}

int chosen_tariff(const QComboBox* combo, int shown)
{
    const int index = combo->currentIndex();
    // Example: shown 5 and no item picked gives 5; picking the second item gives 2.
    return index < 0 ? shown : index + 1;
}

T_TimeField::T_TimeField(QSpinBox* spin) : spin(spin)
{
}

void T_TimeField::show(unsigned value)
{
    // Stored before the spin box is set, so value() returns it exactly even when the box cannot
    // show it; setValue would mark the field touched if watch had already run.
    received = value;
    if (value == wildcard) {
        spin->setMinimum(shown_wildcard);
        spin->setSpecialValueText(QStringLiteral("**"));
        spin->setValue(shown_wildcard);
        return;
    }
    // Raising the maximum keeps setValue from clamping a value beyond the clock.
    if (static_cast<int>(value) > spin->maximum())
        spin->setMaximum(static_cast<int>(value));
    spin->setValue(static_cast<int>(value));
}

void T_TimeField::watch(QObject* owner)
{
    QObject::connect(spin, QOverload<int>::of(&QSpinBox::valueChanged), owner, [this] { is_touched = true; });
}

unsigned T_TimeField::value() const
{
    if (!is_touched)
        return received;
    // The spin box's -1 maps back to the wildcard; any other value is returned as shown.
    return spin->value() == shown_wildcard ? wildcard : static_cast<unsigned>(spin->value());
}

T_DateField::T_DateField(QSpinBox* spin, QCheckBox* any, unsigned wildcard) : spin(spin), any(any), wildcard(wildcard)
{
}

void T_DateField::show(unsigned value)
{
    has_received = true;
    received = value;
    if (value == wildcard) {
        show_wildcard();
        return;
    }
    spin->setValue(static_cast<int>(value));
}

void T_DateField::show_wildcard()
{
    spin->hide();
    any->setChecked(true);
}

void T_DateField::watch(QObject* owner)
{
    const auto touch = [this] { is_touched = true; };
    QObject::connect(spin, QOverload<int>::of(&QSpinBox::valueChanged), owner, touch);
    QObject::connect(any, &QCheckBox::toggled, owner, touch);
}

unsigned T_DateField::value() const
{
    // Without a received value, as for a new element, the widgets always decide.
    if (has_received && !is_touched)
        return received;
    return any->isChecked() ? wildcard : static_cast<unsigned>(spin->value());
}

} // namespace Korvel::GUI::calendar_items
