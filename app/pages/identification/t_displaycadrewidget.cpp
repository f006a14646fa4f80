#include "pages/identification/t_displaycadrewidget.h"

namespace Korvel::GUI {

T_DisplayCadreWidget::T_DisplayCadreWidget(QWidget* parent)
    : QWidget(parent)
{
}

} // namespace Korvel::GUI
