#pragma once

#include "common/t_basewidget.h"
#include "common/t_standinrecord.h"
#include "zr_log.h"
#include "script/zr_scmd_base.h"

#include <QString>
#include <QVariant>
#include <QWidget>

namespace Korvel::GUI {

class T_CalendarKeeper;
class T_HelpHandler;

// The tariff calendar editor: a stand-in that keeps what it is told, until its subsystem replaces it.
class T_CalendarWriteWidget : public QWidget {
    Q_OBJECT

public:
    T_CalendarWriteWidget(QWidget* parent, Korvel::System::TLog* log, T_CalendarKeeper* keeper,
                          T_HelpHandler* help_handler);

    void fill(const QString& unit, E_UnitState state);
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
