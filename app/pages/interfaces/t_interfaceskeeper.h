#pragma once

#include "values/zr_meterstructs.h"

#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QWidget>

#include <cstdint>

namespace Korvel::GUI {

// The per-unit store of port titles: for each unit the meter's eight HDLC ports (slot k is the setup object
// 0.k.22.0.0.255), each with whether the meter has it, and one port list per communication module, of which
// only the modem port is supported. The interfaces page offers the supported titles of a unit and finds a
// selected title's port in the full list.
class T_InterfacesKeeper {
public:
    // The frame names itself; the store is a plain member of it and needs no parent.
    explicit T_InterfacesKeeper(QWidget* parent);

    // Replaces whatever the unit had: its meter ports from the model's interfaces, and modules 0 to cm_count - 1.
    void add_unit(const QString& unit, const Korvel::Elmeter::T_InterfacesInfo& interfaces, uint8_t cm_count);
    void rm_unit(const QString& unit);

    // The titles in port order, only the supported ones when asked; empty for a unit (or module) not held.
    QStringList get_interfaces(const QString& unit, bool supported_only) const;
    QStringList get_cm_interfaces(const QString& unit, uint8_t module, bool supported_only) const;

private:
    // A port's title and whether the device has it.
    using T_Port = QPair<QString, bool>;
    using T_PortList = QVector<T_Port>;

    static QStringList titles(const T_PortList& ports, bool supported_only);

    QMap<QString, T_PortList> units_interfaces;
    QMap<QString, QMap<uint8_t, T_PortList>> units_cm_interfaces;
};

} // namespace Korvel::GUI
