#include "pages/modems/t_modemwritewidget.h"

namespace Korvel::GUI {

T_ModemWriteWidget::T_ModemWriteWidget(QWidget* parent, Korvel::System::TLog*, T_BackFcnManager*, T_HelpHandler*)
    : QWidget(parent)
{
}

void T_ModemWriteWidget::fill(const QString& unit)
{
    record.call("fill", {unit});
}

void T_ModemWriteWidget::rm_unit(const QString& unit)
{
    record.call("rm_unit", {unit});
}

void T_ModemWriteWidget::help()
{
    record.call("help");
}

} // namespace Korvel::GUI
