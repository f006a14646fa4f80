#pragma once

#include "common/t_basewidget.h"
#include "common/t_standinrecord.h"
#include "zr_log.h"

#include <QMap>
#include <QPair>
#include <QSharedPointer>
#include <QString>
#include <QVariant>
#include <QWidget>

namespace Korvel::GUI {

class T_ProfileKeeper;

// The load profile page: a stand-in that keeps what it is told, until its subsystem replaces it.
class T_ProfileWidget : public T_RedrawWidget {
    Q_OBJECT

public:
    T_ProfileWidget(QWidget* parent, Korvel::System::TLog* log, T_ProfileKeeper* keeper);

    void fill(const QString& unit, E_UnitState state, E_Type_of_Clients client_kind, E_Protocols protocol);
    void add_unit(const QString& unit);
    void rm_unit(const QString& unit);
    void cancel_has_result(const QString& unit, bool state);
    void redraw() override;

    // Curve key to its name and shown flag; the main window reads and writes the flags in map order.
    QSharedPointer<QMap<QString, QPair<QString, bool>>> curves_state =
        QSharedPointer<QMap<QString, QPair<QString, bool>>>::create();
    T_StandInRecord record;

signals:
    void cancel_has_state(const QString& name, bool cancel_state, QWidget* widget);
    void whant_to_be_changed(const QString& unit, const QString& profile);

private slots:
    void unit_has_state(QString name, Korvel::GUI::E_UnitState state);
};

} // namespace Korvel::GUI
