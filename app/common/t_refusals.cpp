/*
 * Collects refused objects under their reasons, keeping each reason at its first place and each
 * object in the order added, and writes them all as one line.
 */
#include "common/t_refusals.h"

#include <algorithm>

namespace Korvel::GUI {

namespace {
const QString refusals_more_txt = QStringLiteral(" и ещё %1");
} // namespace

void T_Refusals::add(const QString& object, const QString& reason)
{
    // A linear search: a reason met before gets the object appended, and a new reason goes to the
    // end.
    const auto same = std::find_if(by_reason.begin(), by_reason.end(),
                                   [&reason](const QPair<QString, QStringList>& group) { return group.first == reason; });
    if (same != by_reason.end())
        same->second << object;
    else
        by_reason.append({reason, {object}});
}

int T_Refusals::count() const
{
    int objects = 0;
    for (const QPair<QString, QStringList>& group : by_reason)
        objects += group.second.size();
    return objects;
}

QString T_Refusals::text(int named_at_most) const
{
    QStringList groups;
    for (const QPair<QString, QStringList>& group : by_reason)
        groups << listed(group.second, named_at_most) + QStringLiteral(": ") + group.first;
    return groups.join(QStringLiteral("; "));
}

QString T_Refusals::listed(const QStringList& objects, int named_at_most)
{
    if (named_at_most < 0 || objects.size() <= named_at_most)
        return objects.join(QStringLiteral(", "));
    // With five objects and named_at_most 2 this gives "A, B и ещё 3"; with 0 it names none, and
    // the text starts with the space.
    return objects.mid(0, named_at_most).join(QStringLiteral(", ")) +
           refusals_more_txt.arg(objects.size() - named_at_most);
}

} // namespace Korvel::GUI
