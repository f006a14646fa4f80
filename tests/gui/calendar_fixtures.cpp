#include "calendar_fixtures.h"

namespace gui_test {

using Korvel::Elmeter::T_MeterScript;
using Korvel::Elmeter::T_ScriptCmd_GetCalendar;

T_MeterScript calendar_read(const std::function<void(T_ScriptCmd_GetCalendar&)>& set)
{
    T_MeterScript script;
    auto* cmd = static_cast<T_ScriptCmd_GetCalendar*>(script.AddNewItem(Korvel::Elmeter::C_SCTag_GetCalendar));
    cmd->CalendarActive.SetGood();
    cmd->CalendarPassive.SetGood();
    cmd->ActivationTime.SetGood(cmd->ActivationTime.Value);
    cmd->SpecialDays.SetGood();
    if (set)
        set(*cmd);
    script.Result = true;
    return script;
}

bool keep_calendar(Korvel::GUI::T_CalendarKeeper& store, const QString& unit)
{
    T_MeterScript script = calendar_read();
    store.script_has_result(unit, script, nullptr);
    return store.has_data(unit, Korvel::GUI::C_CalKind_Active);
}

} // namespace gui_test
