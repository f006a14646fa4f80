#pragma once

// What the calendar element dialogs share: the day-schedule item text (the same as the store's list row), the
// tariff choice that keeps a tariff the list does not hold, and a date field that keeps what the meter sent
// until the user touches it.

#include "values/zr_metervalue_profile.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QObject;
class QSpinBox;

namespace Korvel::GUI::calendar_items {

// The dialog's form, built on it.
template <class Form, class Dialog>
std::unique_ptr<Form> built_form(Dialog* dialog)
{
    auto form = std::make_unique<Form>();
    form->setupUi(dialog);
    return form;
}

// "2. Переключений (2 шт.): 00:00-T1, 07:00-T2"
QString sutras_text(const Korvel::Elmeter::T_MeterValue_Calendar::T_Sutras& day);
QStringList sutras_texts(const std::vector<Korvel::Elmeter::T_MeterValue_Calendar::T_Sutras>& days);
// The position of the last schedule with that id; 0 when none has it.
int last_position(const std::vector<Korvel::Elmeter::T_MeterValue_Calendar::T_Sutras>& days, unsigned id);
// A calendar, season or week name as the meter keeps it (UTF-8 bytes) and as the forms show it.
QString name_text(const std::string& bytes);
std::string name_bytes(const QString& text);
// The text up to, not including, the first separator; empty without one.
QString truncate_before(const QString& text, const QString& separator);

// Fills the combo with "T1" .. "T4" and shows the tariff; one the list does not hold (0, or above the list)
// is shown as a hint with no item chosen.
void show_tariff(QComboBox* combo, const QStringList& labels, int tariff);
// The tariff chosen; the one shown at the start while the user has chosen none.
int chosen_tariff(const QComboBox* combo, int shown);

// An hour or a minute of a switch: the spin box shows the value as it came, widened for a value beyond the
// clock and as "**" for the wildcard, and the value comes back unchanged until the user changes it.
class T_TimeField {
public:
    explicit T_TimeField(QSpinBox* spin);
    T_TimeField(const T_TimeField&) = delete;
    T_TimeField& operator=(const T_TimeField&) = delete;

    // Before watch.
    void show(unsigned received);
    // Marks the field touched on every later change; the owner stays the receiver.
    void watch(QObject* owner);
    unsigned value() const;

private:
    static constexpr unsigned wildcard = 0xFF;
    // The spin box holds the wildcard one below its least value, under the special text "**".
    static constexpr int shown_wildcard = -1;

    QSpinBox* spin;
    unsigned received = 0;
    bool is_touched = false;
};

// One part of a date: a spin box for a value and a check box for the wildcard. On edit it keeps the value
// received and gives it back until the user changes the spin box or the check box, so a value the form cannot
// show (last day of the month, a year out of range) is not lost.
class T_DateField {
public:
    T_DateField(QSpinBox* spin, QCheckBox* any, unsigned wildcard);
    T_DateField(const T_DateField&) = delete;
    T_DateField& operator=(const T_DateField&) = delete;

    // Before the slots are connected: a wildcard ticks the check box and hides the spin box.
    void show(unsigned received);
    void show_wildcard();
    // Marks the field touched on every later change; the owner stays the receiver.
    void watch(QObject* owner);
    unsigned value() const;
    bool touched() const { return is_touched; }

private:
    QSpinBox* spin;
    QCheckBox* any;
    unsigned wildcard;
    bool has_received = false;
    unsigned received = 0;
    bool is_touched = false;
};

} // namespace Korvel::GUI::calendar_items
