#include "pages/interfaces/t_interfaceskeeper.h"

namespace Korvel::GUI {

T_InterfacesKeeper::T_InterfacesKeeper(QWidget* parent)
    : QObject(parent)
{
}

void T_InterfacesKeeper::add_unit(const QString& unit, const Korvel::Elmeter::T_InterfacesInfo&, uint8_t cm_count)
{
    record.call("add_unit", {unit, cm_count});
}

void T_InterfacesKeeper::rm_unit(const QString& unit)
{
    record.call("rm_unit", {unit});
}

} // namespace Korvel::GUI
