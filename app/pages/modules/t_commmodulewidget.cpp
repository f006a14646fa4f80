#include "pages/modules/t_commmodulewidget.h"

namespace Korvel::GUI {

T_CommModuleWidget::T_CommModuleWidget(QWidget* parent)
    : QWidget(parent)
{
}

} // namespace Korvel::GUI
