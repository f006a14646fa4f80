#pragma once

#include "common/t_basewidget.h"
#include "common/t_standinrecord.h"
#include "zr_log.h"

#include <QString>
#include <QVariant>
#include <QWidget>

namespace Korvel::GUI {

class T_CalendarKeeper;

// The page that shows the tariff calendars read: a stand-in that keeps what it is told, until its subsystem replaces
// it.
class T_CalendarReadWidget : public QWidget {
    Q_OBJECT

public:
    T_CalendarReadWidget(QWidget* parent, Korvel::System::TLog* log, T_CalendarKeeper* keeper);

    void fill(const QString& unit, E_UnitState state, E_Type_of_Clients client_kind);
    void cancel_has_result(const QString& unit, bool state);

    T_StandInRecord record;

signals:
    void cancel_has_state(const QString& name, bool cancel_state, QWidget* widget);
    void whant_to_be_changed(const QString& unit);

private slots:
    void unit_has_state(QString name, Korvel::GUI::E_UnitState state);
};

} // namespace Korvel::GUI
