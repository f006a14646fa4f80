#pragma once

// The calendar store with a unit's calendars in it, for the tests of the store, of the pages that read it
// and of the frame that registers units with it.

#include "pages/calendar/t_calendarkeeper.h"

#include "script/zr_scmd_base.h"
#include "script/zr_scmd_clock.h"

#include <QString>

#include <functional>

namespace gui_test {

// A calendar read as the engine hands it back: every part read good and empty, then changed by set.
Korvel::Elmeter::T_MeterScript calendar_read(
    const std::function<void(Korvel::Elmeter::T_ScriptCmd_GetCalendar&)>& set = {});

// The store keeps a read of the unit's calendars; true when it does.
bool keep_calendar(Korvel::GUI::T_CalendarKeeper& store, const QString& unit);

} // namespace gui_test
