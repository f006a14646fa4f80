#include "pages/push/t_pushkeeper.h"

namespace Korvel::GUI {

void T_PushKeeper::add_unit(const QString& unit, const Korvel::Elmeter::TSPS_PushSettingsReference&)
{
    record.call("add_unit", {unit});
}

void T_PushKeeper::rm_unit(const QString& unit)
{
    record.call("rm_unit", {unit});
}

} // namespace Korvel::GUI
