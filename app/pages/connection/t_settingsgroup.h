#pragma once

#include <QString>

namespace Korvel::GUI {

// QSettings takes '/' and '\' in a group name as nesting: the connection lists write a record's name under
// this escaped group; the name itself stays in the record's key "name", which loading reads.
inline QString settings_group_name(QString name)
{
    return name.replace(QLatin1Char('%'), QLatin1String("%25"))
        .replace(QLatin1Char('/'), QLatin1String("%2F"))
        .replace(QLatin1Char('\\'), QLatin1String("%5C"));
}

} // namespace Korvel::GUI
