#pragma once

// The calendar store with a unit's calendars in it, for the tests of the store, of the pages that read it
// and of the frame that registers units with it.

#include "engine_fixtures.h"

#include "pages/calendar/t_calendarkeeper.h"

#include "script/zr_scmd_base.h"
#include "script/zr_scmd_clock.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QListWidget;
class QMessageBox;
class QPushButton;
class QTreeWidgetItem;

namespace Korvel::GUI {
class T_CalendarReadWidget;
class T_CalendarWriteWidget;
} // namespace Korvel::GUI

namespace gui_test {

// The activity calendar object of the test meter.
const std::string calendar_obis = "0.0.13.0.0.255";
constexpr uint16_t calendar_class = 20;

// A calendar read as the engine hands it back: every part read good and empty, then changed by set.
Korvel::Elmeter::T_MeterScript calendar_read(
    const std::function<void(Korvel::Elmeter::T_ScriptCmd_GetCalendar&)>& set = {});

// The store keeps a read of the unit's calendars; true when it does.
bool keep_calendar(Korvel::GUI::T_CalendarKeeper& store, const QString& unit);

// Day schedules 3 (switches stored 23:00, 00:00, 07:30) and 7 (none), one week, the seasons "Зима" (every
// year) and "Зима 1".
Korvel::Elmeter::T_MeterValue_Calendar small_calendar();
// The 8th of March of every year, index 5, day schedule 7.
Korvel::Elmeter::T_MeterValue_SpecialDays small_special_days();
Korvel::System::TDateTime date_time(uint16_t year, uint8_t month, uint8_t day, uint8_t hours, uint8_t minutes,
                                    uint16_t msec);
// A read leaving the small calendar as the active one, an empty passive one, the small special days and the
// activation time.
Korvel::Elmeter::T_MeterScript small_read(const Korvel::System::TDateTime& activation = date_time(2025, 3, 1, 0, 0, 0));

// The rows' texts.
QStringList texts(const QListWidget& list);

// Every request of the store: the unit, then per command its tag or, for a write, the write mode and status
// of the passive calendar, the activation time and the special days and the activation flag.
class StoreRequests {
public:
    explicit StoreRequests(Korvel::GUI::T_CalendarKeeper& store);

    static QString parts_of(const Korvel::Elmeter::T_ScriptCmd_SetCalendar& cmd);

    QStringList lines;
    // The asking widgets, in the same order.
    std::vector<QWidget*> waiters;

private:
    QObject receiver;
};

// A question box answered with Yes or No once it is up; its title and text kept. on_open sees it first.
class QuestionAnswer {
public:
    explicit QuestionAnswer(bool yes, std::function<void(QDialog*)> on_open = {});

    bool wait() const;

    QString title;
    QString text;

private:
    ModalAnswerer answerer;
};

// The program's window with a unit of the test meter, its calendar on it, connected as the configurator.
class CalendarWindow : public MainWindowOnMeter {
protected:
    void SetUp() override;

    // The unit's tree node under the mode ("Чтение", "Конфигурирование") and group ("Календарь").
    QTreeWidgetItem* node(const QString& of_unit, const QString& mode, const QString& group = "Календарь") const;
    // Clicks the unit's calendar under "Чтение", or under "Конфигурирование" for the editor.
    void show_reader(const QString& of_unit);
    void show_editor(const QString& of_unit);
    // Removes the unit through the tree as the user does.
    void remove_unit(const QString& of_unit);
    Korvel::GUI::T_CalendarReadWidget& reader() const;
    Korvel::GUI::T_CalendarWriteWidget& editor() const;
    Korvel::GUI::T_CalendarKeeper& store() const;
    // Clicks the button and waits until a calendar script of the unit has ended and the unit is idle.
    void run(QPushButton* button, const QString& of_unit);
    Korvel::System::TByteVector meter_value(uint16_t class_id, const std::string& obis, uint8_t attribute) const;

    // The design the window starts with ("dark", "light"); the system's when empty.
    QString design;
    T_MeterOnTcp meter;
    QString unit;
};

} // namespace gui_test
