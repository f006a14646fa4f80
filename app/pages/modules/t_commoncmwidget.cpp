#include "pages/modules/t_commoncmwidget.h"

namespace Korvel::GUI {

T_CommonCMWidget::T_CommonCMWidget(QWidget* parent, Korvel::System::TLog*, T_ProfileKeeper*, T_PushKeeper*,
                                   T_HelpHandler*)
    : QWidget(parent)
{
    connect_parent_signal(parent, SIGNAL(unit_has_state(QString, Korvel::GUI::E_UnitState)), this,
                          SLOT(unit_has_state(QString, Korvel::GUI::E_UnitState)));
}

void T_CommonCMWidget::fill(const QString& unit, E_UnitState state, uint8_t page, E_CM_TabGroup group,
                            E_Type_of_Clients client_kind)
{
    record.call("fill", {unit, state, page, group, client_kind});
}

void T_CommonCMWidget::set_current_tab(uint8_t page, E_CM_TabGroup group)
{
    record.call("set_current_tab", {page, group});
}

void T_CommonCMWidget::add_unit(const QString& unit, unsigned int cm_count)
{
    record.call("add_unit", {unit, cm_count});
}

void T_CommonCMWidget::rm_unit(const QString& unit)
{
    record.call("rm_unit", {unit});
}

void T_CommonCMWidget::script_has_result(const QString& unit, Korvel::Elmeter::T_MeterScript& script, QWidget* waiter,
                                         QVariant add_info)
{
    record.result({unit, QString(), script, waiter, add_info, {}});
}

void T_CommonCMWidget::cancel_has_result(const QString& unit, bool state)
{
    record.call("cancel_has_result", {unit, state});
}

void T_CommonCMWidget::help()
{
    record.call("help");
}

void T_CommonCMWidget::unit_has_state(QString name, E_UnitState state)
{
    record.state(name, state);
}

} // namespace Korvel::GUI
