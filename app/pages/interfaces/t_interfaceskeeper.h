#pragma once

#include "common/t_standinrecord.h"
#include "values/zr_meterstructs.h"

#include <QObject>
#include <QString>
#include <QWidget>

#include <cstdint>

namespace Korvel::GUI {

// The per-unit store of the meter's interfaces: a stand-in that keeps what it is told, until its subsystem
// replaces it.
class T_InterfacesKeeper : public QObject {
    Q_OBJECT

public:
    explicit T_InterfacesKeeper(QWidget* parent);

    void add_unit(const QString& unit, const Korvel::Elmeter::T_InterfacesInfo& interfaces, uint8_t cm_count);
    void rm_unit(const QString& unit);

    T_StandInRecord record;
};

} // namespace Korvel::GUI
