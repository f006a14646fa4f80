#include "pages/readings/t_meterrdwidget.h"

namespace Korvel::GUI {

T_MeterRdWidget::T_MeterRdWidget(QWidget* parent, Korvel::System::TLog*)
    : T_RedrawWidget(parent)
{
    connect_parent_signal(parent, SIGNAL(unit_has_state(QString, Korvel::GUI::E_UnitState)), this,
                          SLOT(unit_has_state(QString, Korvel::GUI::E_UnitState)));
}

void T_MeterRdWidget::fill(const QString& unit, E_UnitState state, E_Type_of_Clients client_kind, E_Protocols protocol,
                           E_MeterPhase phase)
{
    record.call("fill", {unit, state, client_kind, protocol, phase});
}

void T_MeterRdWidget::add_unit(const QString& unit)
{
    record.call("add_unit", {unit});
}

void T_MeterRdWidget::rm_unit(const QString& unit)
{
    record.call("rm_unit", {unit});
}

void T_MeterRdWidget::script_has_result(const QString& unit, Korvel::Elmeter::T_MeterScript& script, QWidget* waiter,
                                        QVariant add_info)
{
    record.result({unit, QString(), script, waiter, add_info, {}});
}

void T_MeterRdWidget::cancel_has_result(const QString& unit, bool state)
{
    record.call("cancel_has_result", {unit, state});
}

void T_MeterRdWidget::redraw()
{
    record.call("redraw");
}

void T_MeterRdWidget::unit_has_state(QString name, E_UnitState state)
{
    record.state(name, state);
}

} // namespace Korvel::GUI
