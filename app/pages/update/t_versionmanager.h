#pragma once

#include "common/t_standinrecord.h"

class QWidget;

namespace Korvel::GUI {

// The program's version history: a stand-in that keeps what it is told, until its subsystem replaces it.
class T_VersionManager {
public:
    explicit T_VersionManager(QWidget* parent);

    T_StandInRecord record;
};

} // namespace Korvel::GUI
