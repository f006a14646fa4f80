#include "pages/calendar/t_calendarkeeper.h"

namespace Korvel::GUI {

T_CalendarKeeper::T_CalendarKeeper(QWidget* parent, Korvel::System::TLog*)
    : QObject(parent)
{
}

void T_CalendarKeeper::add_unit(const QString& unit)
{
    record.call("add_unit", {unit});
}

void T_CalendarKeeper::rm_unit(const QString& unit)
{
    record.call("rm_unit", {unit});
}

void T_CalendarKeeper::script_has_result(const QString& unit, Korvel::Elmeter::T_MeterScript& script, QWidget* waiter)
{
    record.result({unit, QString(), script, waiter, QVariant(), {}});
}

} // namespace Korvel::GUI
