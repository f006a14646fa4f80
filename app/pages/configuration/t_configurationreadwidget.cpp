#include "pages/configuration/t_configurationreadwidget.h"

namespace Korvel::GUI {

T_ConfigurationReadWidget::T_ConfigurationReadWidget(QWidget* parent, Korvel::System::TLog*)
    : QWidget(parent)
{
    connect_parent_signal(parent, SIGNAL(unit_has_state(QString, Korvel::GUI::E_UnitState)), this,
                          SLOT(unit_has_state(QString, Korvel::GUI::E_UnitState)));
}

void T_ConfigurationReadWidget::fill(const QString& unit, E_UnitState state)
{
    record.call("fill", {unit, state});
}

void T_ConfigurationReadWidget::add_unit(const QString& unit)
{
    record.call("add_unit", {unit});
}

void T_ConfigurationReadWidget::rm_unit(const QString& unit)
{
    record.call("rm_unit", {unit});
}

void T_ConfigurationReadWidget::script_has_result(const QString& unit, Korvel::Elmeter::T_MeterScript& script,
                                                  QWidget* waiter)
{
    record.result({unit, QString(), script, waiter, QVariant(), {}});
}

void T_ConfigurationReadWidget::cancel_has_result(const QString& unit, bool state)
{
    record.call("cancel_has_result", {unit, state});
}

void T_ConfigurationReadWidget::unit_has_state(QString name, E_UnitState state)
{
    record.state(name, state);
}

} // namespace Korvel::GUI
