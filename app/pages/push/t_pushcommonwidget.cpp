#include "pages/push/t_pushcommonwidget.h"

namespace Korvel::GUI {

T_PushCommonWidget::T_PushCommonWidget(QWidget* parent, Korvel::System::TLog*, T_PushKeeper*, T_HelpHandler*,
                                       E_DeviceType device_type)
    : QWidget(parent)
    , device_type(device_type)
{
    connect_parent_signal(parent, SIGNAL(unit_has_state(QString, Korvel::GUI::E_UnitState)), this,
                          SLOT(unit_has_state(QString, Korvel::GUI::E_UnitState)));
}

void T_PushCommonWidget::fill(const QString& unit, E_UnitState state)
{
    record.call("fill", {unit, state});
}

void T_PushCommonWidget::add_unit(const QString& unit)
{
    record.call("add_unit", {unit});
}

void T_PushCommonWidget::rm_unit(const QString& unit)
{
    record.call("rm_unit", {unit});
}

void T_PushCommonWidget::script_has_result(const QString& unit, Korvel::Elmeter::T_MeterScript& script, QWidget* waiter,
                                           QVariant add_info)
{
    record.result({unit, QString(), script, waiter, add_info, {}});
}

void T_PushCommonWidget::cancel_has_result(const QString& unit, bool state)
{
    record.call("cancel_has_result", {unit, state});
}

void T_PushCommonWidget::help()
{
    record.call("help");
}

void T_PushCommonWidget::unit_has_state(QString name, E_UnitState state)
{
    record.state(name, state);
}

} // namespace Korvel::GUI
