#include "pages/calendar/t_calendarreadwidget.h"

namespace Korvel::GUI {

T_CalendarReadWidget::T_CalendarReadWidget(QWidget* parent, Korvel::System::TLog*, T_CalendarKeeper*)
    : QWidget(parent)
{
    connect_parent_signal(parent, SIGNAL(unit_has_state(QString, Korvel::GUI::E_UnitState)), this,
                          SLOT(unit_has_state(QString, Korvel::GUI::E_UnitState)));
}

void T_CalendarReadWidget::fill(const QString& unit, E_UnitState state, E_Type_of_Clients client_kind)
{
    record.call("fill", {unit, state, client_kind});
}

void T_CalendarReadWidget::cancel_has_result(const QString& unit, bool state)
{
    record.call("cancel_has_result", {unit, state});
}

void T_CalendarReadWidget::unit_has_state(QString name, E_UnitState state)
{
    record.state(name, state);
}

} // namespace Korvel::GUI
