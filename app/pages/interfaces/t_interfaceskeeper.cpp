/*
 * Keeps, per unit, the titles of the meter's HDLC ports and of each communication module's ports,
 * each paired with a flag saying whether the device has that port. add_unit builds both lists from
 * fixed title tables and replaces whatever the unit held before. rm_unit drops both lists. The
 * getters return the titles in table order, optionally keeping only the flagged ones. Titles
 * repeat wherever a slot has no port of its own, so a title on its own does not identify a slot.
 */
#include "pages/interfaces/t_interfaceskeeper.h"

#include <algorithm>

namespace Korvel::GUI {

namespace {

const QString undefined_port = QStringLiteral("Не определен");

// By slot: the optical port, RS-485, the modem port and the second RS-485; the other slots have no port of
// their own.
const QStringList all_meter_interfaces{QStringLiteral("Опто-порт"),
                                       QStringLiteral("RS-485"),
                                       QStringLiteral("Модем"),
                                       QStringLiteral("RS-485 (дополнительный)"),
                                       undefined_port,
                                       undefined_port,
                                       undefined_port,
                                       undefined_port};

// A module's ports: it reports only the one it talks to the modem through.
constexpr int cm_modem_port = 2;
const QStringList all_cm_interfaces{undefined_port, undefined_port, QStringLiteral("Порт модема"), undefined_port,
                                    undefined_port, undefined_port, undefined_port, undefined_port};

} // namespace

T_InterfacesKeeper::T_InterfacesKeeper(QWidget*) {}

void T_InterfacesKeeper::add_unit(const QString& unit, const Korvel::Elmeter::T_InterfacesInfo& interfaces,
                                  uint8_t cm_count)
{
    // The port count is the smaller of the model's count and the title table, so neither
    // HDLC_Supported nor the titles are read past their end; with eight titles and a model count
    // of four, only k = 0 to 3 are listed.
    const int port_count = std::min(static_cast<int>(Korvel::Elmeter::T_InterfacesInfo::C_HDLCPortCount),
                               static_cast<int>(all_meter_interfaces.size()));
    T_PortList meter_ports;
    for (int k = 0; k < port_count; ++k)
        meter_ports.append({all_meter_interfaces.at(k), interfaces.HDLC_Supported[k]});

    T_PortList module_ports;
    // Every module gets the same eight entries, flagged only at index cm_modem_port, so a filtered
    // query for any module returns that one title.
    for (int j = 0; j < all_cm_interfaces.size(); ++j)
        module_ports.append({all_cm_interfaces.at(j), j == cm_modem_port});
    QMap<uint8_t, T_PortList> modules;
    // Module keys run from 0 to cm_count - 1; for example, cm_count 3 gives keys 0, 1 and 2, and
    // cm_count 0 stores an empty map for the unit.
    for (unsigned module = 0; module < cm_count; ++module)
        modules.insert(static_cast<uint8_t>(module), module_ports);

    // insert overwrites, so a second add_unit for the same unit replaces both lists rather than
    // merging them.
    units_interfaces.insert(unit, meter_ports);
    units_cm_interfaces.insert(unit, modules);
}

void T_InterfacesKeeper::rm_unit(const QString& unit)
{
    units_interfaces.remove(unit);
    units_cm_interfaces.remove(unit);
}

QStringList T_InterfacesKeeper::get_interfaces(const QString& unit, bool supported_only) const
{
    const auto found = units_interfaces.constFind(unit);
    return found == units_interfaces.constEnd() ? QStringList() : titles(*found, supported_only);
}

QStringList T_InterfacesKeeper::get_cm_interfaces(const QString& unit, uint8_t module, bool supported_only) const
{
    const auto found = units_cm_interfaces.constFind(unit);
    if (found == units_cm_interfaces.constEnd())
        return {};
    const auto ports = found->constFind(module);
    return ports == found->constEnd() ? QStringList() : titles(*ports, supported_only);
}

QStringList T_InterfacesKeeper::titles(const T_PortList& ports, bool supported_only)
{
    QStringList result;
    // With supported_only false, all entries are returned, so the undefined title appears once for
    // each slot that carries it.
    for (const T_Port& port : ports)
        if (!supported_only || port.second)
            result << port.first;
    return result;
}

} // namespace Korvel::GUI
