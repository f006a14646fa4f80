#include "pages/identification/t_identificationcommonwidget.h"

namespace Korvel::GUI {

T_IdentificationCommonWidget::T_IdentificationCommonWidget(QWidget* parent, Korvel::System::TLog*, T_HelpHandler*)
    : QWidget(parent)
{
    connect_parent_signal(parent, SIGNAL(unit_has_state(QString, Korvel::GUI::E_UnitState)), this,
                          SLOT(unit_has_state(QString, Korvel::GUI::E_UnitState)));
}

void T_IdentificationCommonWidget::fill(const QString& unit, E_UnitState state, E_Algorithm algorithm)
{
    record.call("fill", {unit, state, algorithm});
}

void T_IdentificationCommonWidget::add_unit(const QString& unit)
{
    record.call("add_unit", {unit});
}

void T_IdentificationCommonWidget::rm_unit(const QString& unit)
{
    record.call("rm_unit", {unit});
}

void T_IdentificationCommonWidget::script_has_result(const QString& unit, Korvel::Elmeter::T_MeterScript& script,
                                                     QWidget* waiter, QVariant add_info)
{
    record.result({unit, QString(), script, waiter, add_info, {}});
}

void T_IdentificationCommonWidget::cancel_has_result(const QString& unit, bool state)
{
    record.call("cancel_has_result", {unit, state});
}

void T_IdentificationCommonWidget::help()
{
    record.call("help");
}

void T_IdentificationCommonWidget::unit_has_state(QString name, E_UnitState state)
{
    record.state(name, state);
}

} // namespace Korvel::GUI
