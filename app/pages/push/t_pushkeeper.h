#pragma once

#include "common/t_standinrecord.h"
#include "reference/zr_supportsys_pushref.h"

#include <QString>
#include <QWidget>

namespace Korvel::GUI {

// The per-unit store of the pushable objects: a stand-in that keeps what it is told, until its subsystem
// replaces it.
class T_PushKeeper {
public:
    void add_unit(const QString& unit, const Korvel::Elmeter::TSPS_PushSettingsReference& list);
    void rm_unit(const QString& unit);

    QWidget* owner = nullptr;
    T_StandInRecord record;
};

} // namespace Korvel::GUI
