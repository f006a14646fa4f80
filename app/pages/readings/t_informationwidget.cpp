#include "pages/readings/t_informationwidget.h"

namespace Korvel::GUI {

T_InformationWidget::T_InformationWidget(QWidget* parent, Korvel::System::TLog*)
    : QWidget(parent)
{
    connect_parent_signal(parent, SIGNAL(unit_has_state(QString, Korvel::GUI::E_UnitState)), this,
                          SLOT(unit_has_state(QString, Korvel::GUI::E_UnitState)));
}

void T_InformationWidget::fill(const QString& unit, E_UnitState state, E_Type_of_Clients client_kind,
                               E_Protocols protocol)
{
    record.call("fill", {unit, state, client_kind, protocol});
}

void T_InformationWidget::add_unit(const QString& unit)
{
    record.call("add_unit", {unit});
}

void T_InformationWidget::rm_unit(const QString& unit)
{
    record.call("rm_unit", {unit});
}

void T_InformationWidget::script_has_result(const QString& unit, Korvel::Elmeter::T_MeterScript& script,
                                            Korvel::Elmeter::T_MeterStartInfo start_info, QWidget* waiter)
{
    record.result({unit, QString(), script, waiter, QVariant(), start_info});
}

void T_InformationWidget::cancel_has_result(const QString& unit, bool state)
{
    record.call("cancel_has_result", {unit, state});
}

void T_InformationWidget::unit_has_state(QString name, E_UnitState state)
{
    record.state(name, state);
}

} // namespace Korvel::GUI
