#include "pages/readings/t_clockwidget.h"

namespace Korvel::GUI {

T_ClockWidget::T_ClockWidget(QWidget* parent, Korvel::System::TLog*, T_HelpHandler*)
    : QWidget(parent)
{
    connect_parent_signal(parent, SIGNAL(unit_has_state(QString, Korvel::GUI::E_UnitState)), this,
                          SLOT(unit_has_state(QString, Korvel::GUI::E_UnitState)));
}

void T_ClockWidget::fill(const QString& unit, E_UnitState state, E_Type_of_Clients client_kind)
{
    record.call("fill", {unit, state, client_kind});
}

void T_ClockWidget::add_unit(const QString& unit)
{
    record.call("add_unit", {unit});
}

void T_ClockWidget::rm_unit(const QString& unit)
{
    record.call("rm_unit", {unit});
}

void T_ClockWidget::script_has_result(const QString& unit, Korvel::Elmeter::T_MeterScript& script, QWidget* waiter,
                                      QVariant add_info)
{
    record.result({unit, QString(), script, waiter, add_info, {}});
}

void T_ClockWidget::cancel_has_result(const QString& unit, bool state)
{
    record.call("cancel_has_result", {unit, state});
}

void T_ClockWidget::help()
{
    record.call("help");
}

void T_ClockWidget::unit_has_state(QString name, E_UnitState state)
{
    record.state(name, state);
}

} // namespace Korvel::GUI
