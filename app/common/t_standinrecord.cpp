/*
 * Keeps each call as one '|'-joined line and each result in arrival order, handing the stored
 * entry to the optional hooks right after it is kept.
 */
#include "common/t_standinrecord.h"

namespace Korvel::GUI {

void T_StandInRecord::call(const QString& name, const QVariantList& args)
{
    QStringList line{name};
    for (const QVariant& arg : args)
        line << arg.toString();
    calls << line.join(QLatin1Char('|'));
    if (on_call)
        on_call(calls.back());
}

void T_StandInRecord::result(S_Result&& result)
{
    results.push_back(std::move(result));
    if (on_result)
        on_result(results.back());
}

} // namespace Korvel::GUI
