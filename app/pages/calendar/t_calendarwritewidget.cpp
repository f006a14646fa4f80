#include "pages/calendar/t_calendarwritewidget.h"

namespace Korvel::GUI {

T_CalendarWriteWidget::T_CalendarWriteWidget(QWidget* parent, Korvel::System::TLog*, T_CalendarKeeper*, T_HelpHandler*)
    : QWidget(parent)
{
    connect_parent_signal(parent, SIGNAL(unit_has_state(QString, Korvel::GUI::E_UnitState)), this,
                          SLOT(unit_has_state(QString, Korvel::GUI::E_UnitState)));
}

void T_CalendarWriteWidget::fill(const QString& unit, E_UnitState state)
{
    record.call("fill", {unit, state});
}

void T_CalendarWriteWidget::cancel_has_result(const QString& unit, bool state)
{
    record.call("cancel_has_result", {unit, state});
}

void T_CalendarWriteWidget::help()
{
    record.call("help");
}

void T_CalendarWriteWidget::unit_has_state(QString name, E_UnitState state)
{
    record.state(name, state);
}

} // namespace Korvel::GUI
