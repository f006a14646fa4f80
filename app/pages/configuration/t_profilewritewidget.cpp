#include "pages/configuration/t_profilewritewidget.h"

namespace Korvel::GUI {

T_ProfileWriteWidget::T_ProfileWriteWidget(QWidget* parent)
    : QWidget(parent)
{
}

void T_ProfileWriteWidget::cancel_has_result(const QString& unit, bool state)
{
    record.call("cancel_has_result", {unit, state});
}

} // namespace Korvel::GUI
