#include "pages/profiles/t_profilewidget.h"

namespace Korvel::GUI {

T_ProfileWidget::T_ProfileWidget(QWidget* parent, Korvel::System::TLog*, T_ProfileKeeper*)
    : T_RedrawWidget(parent)
{
    connect_parent_signal(parent, SIGNAL(unit_has_state(QString, Korvel::GUI::E_UnitState)), this,
                          SLOT(unit_has_state(QString, Korvel::GUI::E_UnitState)));
}

void T_ProfileWidget::fill(const QString& unit, E_UnitState state, E_Type_of_Clients client_kind, E_Protocols protocol)
{
    record.call("fill", {unit, state, client_kind, protocol});
}

void T_ProfileWidget::add_unit(const QString& unit)
{
    record.call("add_unit", {unit});
}

void T_ProfileWidget::rm_unit(const QString& unit)
{
    record.call("rm_unit", {unit});
}

void T_ProfileWidget::cancel_has_result(const QString& unit, bool state)
{
    record.call("cancel_has_result", {unit, state});
}

void T_ProfileWidget::redraw()
{
    record.call("redraw");
}

void T_ProfileWidget::unit_has_state(QString name, E_UnitState state)
{
    record.state(name, state);
}

} // namespace Korvel::GUI
