#include "pages/profiles/t_eventwidget.h"

namespace Korvel::GUI {

T_EventWidget::T_EventWidget(QWidget* parent, Korvel::System::TLog*, T_ProfileKeeper*, E_DeviceType device_type)
    : T_RedrawWidget(parent)
    , device_type(device_type)
{
    connect_parent_signal(parent, SIGNAL(unit_has_state(QString, Korvel::GUI::E_UnitState)), this,
                          SLOT(unit_has_state(QString, Korvel::GUI::E_UnitState)));
}

void T_EventWidget::fill(const QString& unit, E_UnitState state, E_Type_of_Clients client_kind, E_Protocols protocol)
{
    record.call("fill", {unit, state, client_kind, protocol});
}

void T_EventWidget::add_unit(const QString& unit)
{
    record.call("add_unit", {unit});
}

void T_EventWidget::rm_unit(const QString& unit)
{
    record.call("rm_unit", {unit});
}

void T_EventWidget::script_has_result(const QString& unit, Korvel::Elmeter::T_MeterScript& script, QWidget* waiter,
                                      QVariant add_info)
{
    record.result({unit, QString(), script, waiter, add_info, {}});
}

void T_EventWidget::cancel_has_result(const QString& unit, bool state)
{
    record.call("cancel_has_result", {unit, state});
}

void T_EventWidget::redraw()
{
    record.call("redraw");
}

void T_EventWidget::unit_has_state(QString name, E_UnitState state)
{
    record.state(name, state);
}

} // namespace Korvel::GUI
