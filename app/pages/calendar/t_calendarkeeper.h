#pragma once

#include "common/t_standinrecord.h"
#include "zr_log.h"
#include "script/zr_scmd_base.h"

#include <QObject>
#include <QString>
#include <QVariant>
#include <QWidget>

namespace Korvel::GUI {

// The per-unit tariff calendar store of both calendar pages: a stand-in that keeps what it is told, until
// its subsystem replaces it.
class T_CalendarKeeper : public QObject {
    Q_OBJECT

public:
    T_CalendarKeeper(QWidget* parent, Korvel::System::TLog* log);

    void add_unit(const QString& unit);
    void rm_unit(const QString& unit);
    void script_has_result(const QString& unit, Korvel::Elmeter::T_MeterScript& script, QWidget* waiter);

    T_StandInRecord record;

signals:
    void has_script_request(const QString& name, Korvel::Elmeter::T_MeterScript* script, QWidget* waiter,
                            QVariant add_info);
    void cancel_has_state(const QString& name, bool cancel_state, QWidget* widget);
};

} // namespace Korvel::GUI
