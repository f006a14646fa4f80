#include "pages/configuration/t_configurationwidget.h"

namespace Korvel::GUI {

T_ConfigurationWidget::T_ConfigurationWidget(QWidget* parent, Korvel::System::TLog*, T_ProfileKeeper*,
                                             T_InterfacesKeeper*, T_HelpHandler*)
    : QWidget(parent)
{
    connect_parent_signal(parent, SIGNAL(unit_has_state(QString, Korvel::GUI::E_UnitState)), this,
                          SLOT(unit_has_state(QString, Korvel::GUI::E_UnitState)));
}

void T_ConfigurationWidget::fill(const QString& unit, E_UnitState state, E_Type_of_Clients client_kind,
                                 E_Protocols protocol, E_MeterPhase phase)
{
    record.call("fill", {unit, state, client_kind, protocol, phase});
}

void T_ConfigurationWidget::add_unit(const QString& unit)
{
    record.call("add_unit", {unit});
}

void T_ConfigurationWidget::rm_unit(const QString& unit)
{
    record.call("rm_unit", {unit});
}

void T_ConfigurationWidget::script_has_result(const QString& unit, Korvel::Elmeter::T_MeterScript& script,
                                              QWidget* waiter, QVariant add_info)
{
    record.result({unit, QString(), script, waiter, add_info, {}});
}

void T_ConfigurationWidget::cancel_has_result(const QString& unit, bool state)
{
    record.call("cancel_has_result", {unit, state});
}

void T_ConfigurationWidget::set_current_profile(const QString& unit, const QString& profile, E_ConfigTab tab)
{
    record.call("set_current_profile", {unit, profile, tab});
}

void T_ConfigurationWidget::help()
{
    record.call("help");
}

void T_ConfigurationWidget::unit_has_state(QString name, E_UnitState state)
{
    record.state(name, state);
}

} // namespace Korvel::GUI
