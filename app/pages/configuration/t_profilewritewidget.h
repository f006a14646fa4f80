#pragma once

#include "common/t_standinrecord.h"

#include <QString>
#include <QWidget>

namespace Korvel::GUI {

// The profile settings tab of the configuration page, which asks with itself as waiter: a stand-in that keeps what
// it is told, until its subsystem replaces it.
class T_ProfileWriteWidget : public QWidget {
    Q_OBJECT

public:
    explicit T_ProfileWriteWidget(QWidget* parent);

    void cancel_has_result(const QString& unit, bool state);

    T_StandInRecord record;
};

} // namespace Korvel::GUI
