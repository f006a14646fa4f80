#include "pages/connection/t_cnctwidget.h"

namespace Korvel::GUI {

T_CnctWidget::T_CnctWidget(QWidget* parent, Korvel::System::TLog*, T_SettingsMenu*, T_HelpHandler*)
    : QWidget(parent)
{
    connect_parent_signal(parent, SIGNAL(clear()), this, SLOT(clearing()));
    connect_parent_signal(parent, SIGNAL(connection_failed(QString, std::wstring, std::wstring)), this,
                          SLOT(connection_failed(QString, std::wstring, std::wstring)));
}

void T_CnctWidget::fill(const QString& unit, E_UnitState state, bool browsing, E_Type_of_Clients client_kind,
                        E_Protocols protocol)
{
    record.call("fill", {unit, state, browsing, client_kind, protocol});
}

void T_CnctWidget::rm_unit(QString unit)
{
    record.call("rm_unit", {unit});
}

void T_CnctWidget::script_has_result(const QString& old_name, const QString& new_name,
                                     Korvel::Elmeter::T_MeterScript& script, QWidget* waiter)
{
    record.result({old_name, new_name, script, waiter, QVariant(), {}});
}

void T_CnctWidget::cancel_has_result(const QString& unit, bool state)
{
    record.call("cancel_has_result", {unit, state});
}

void T_CnctWidget::set_browsing_mode(bool browsing)
{
    record.call("set_browsing_mode", {browsing});
}

void T_CnctWidget::set_log_edit(const QString& text)
{
    record.call("set_log_edit", {text});
}

void T_CnctWidget::need_connection(const QString& name, uint16_t new_addr)
{
    record.call("need_connection", {name, new_addr});
}

void T_CnctWidget::help()
{
    record.call("help");
}

void T_CnctWidget::app_finishing()
{
    record.call("app_finishing");
}

void T_CnctWidget::clearing()
{
    record.call("clearing");
}

void T_CnctWidget::connection_failed(const QString& name, std::wstring cnct_rez, std::wstring add_info)
{
    record.call("connection_failed", {name, QString::fromStdWString(cnct_rez), QString::fromStdWString(add_info)});
}

} // namespace Korvel::GUI
