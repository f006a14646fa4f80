#include "pages/modems/t_commmodulewrite.h"

namespace Korvel::GUI {

T_CommModuleWrite::T_CommModuleWrite(QWidget* parent, Korvel::System::TLog*, T_BackFcnManager*, T_HelpHandler*)
    : QWidget(parent)
{
}

void T_CommModuleWrite::fill(const QString& unit)
{
    record.call("fill", {unit});
}

void T_CommModuleWrite::rm_unit(const QString& unit)
{
    record.call("rm_unit", {unit});
}

void T_CommModuleWrite::help()
{
    record.call("help");
}

} // namespace Korvel::GUI
