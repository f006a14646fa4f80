#pragma once

#include "common/t_basewidget.h"
#include "common/t_standinrecord.h"
#include "zr_log.h"
#include "script/zr_scmd_base.h"

#include <QString>
#include <QVariant>
#include <QWidget>

namespace Korvel::GUI {

class T_HelpHandler;
class T_ProfileKeeper;

// The meter commands page: a stand-in that keeps what it is told, until its subsystem replaces it.
class T_CommandWidget : public QWidget {
    Q_OBJECT

public:
    T_CommandWidget(QWidget* parent, Korvel::System::TLog* log, T_ProfileKeeper* keeper, T_HelpHandler* help_handler);

    void fill(const QString& unit, E_UnitState state, E_Type_of_Clients client_kind, E_Protocols protocol);
    void add_unit(const QString& unit);
    void rm_unit(const QString& unit);
    void script_has_result(const QString& unit, Korvel::Elmeter::T_MeterScript& script, QWidget* waiter,
                           QVariant add_info);
    void cancel_has_result(const QString& unit, bool state);

    T_StandInRecord record;

signals:
    void has_script_request(const QString& name, Korvel::Elmeter::T_MeterScript* script, QWidget* waiter,
                            QVariant add_info);
    void cancel_has_state(const QString& name, bool cancel_state, QWidget* widget);

public slots:
    void help();

private slots:
    void unit_has_state(QString name, Korvel::GUI::E_UnitState state);
};

} // namespace Korvel::GUI
