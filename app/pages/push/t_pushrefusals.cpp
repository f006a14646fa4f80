/*
 * Collects object names under the reason that each failed for, keeping the groups in first-seen
 * order. add appends to a group with exactly the same reason text, and text joins the groups into
 * one line.
 */
#include "pages/push/t_pushrefusals.h"

#include <algorithm>

namespace Korvel::GUI {

void T_PushRefusals::add(const QString& object, const QString& reason)
{
    const auto same = std::find_if(by_reason.begin(), by_reason.end(),
                                   [&reason](const QPair<QString, QStringList>& group) { return group.first == reason; });
    // An exact string match: reasons that differ only in case or spacing form separate groups.
    if (same != by_reason.end())
        same->second << object;
    else
        by_reason.append({reason, {object}});
}

QString T_PushRefusals::text() const
{
    QStringList groups;
    for (const QPair<QString, QStringList>& group : by_reason)
        groups << group.second.join(QStringLiteral(", ")) + QStringLiteral(": ") + group.first;
    return groups.join(QStringLiteral("; "));
}

} // namespace Korvel::GUI
