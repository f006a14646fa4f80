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
class T_PushKeeper;

// The push settings page, of the meter or of a communication module: a stand-in that keeps what it is told, until its
// subsystem replaces it.
class T_PushCommonWidget : public QWidget {
    Q_OBJECT

public:
    T_PushCommonWidget(QWidget* parent, Korvel::System::TLog* log, T_PushKeeper* keeper, T_HelpHandler* help_handler,
                       E_DeviceType device_type);

    void fill(const QString& unit, E_UnitState state);
    void add_unit(const QString& unit);
    void rm_unit(const QString& unit);
    void script_has_result(const QString& unit, Korvel::Elmeter::T_MeterScript& script, QWidget* waiter,
                           QVariant add_info);
    void cancel_has_result(const QString& unit, bool state);
    E_DeviceType get_device_type() const { return device_type; }

    T_StandInRecord record;

signals:
    void has_script_request(const QString& name, Korvel::Elmeter::T_MeterScript* script, QWidget* waiter,
                            QVariant add_info);
    void cancel_has_state(const QString& name, bool cancel_state, QWidget* widget);

public slots:
    void help();

private slots:
    void unit_has_state(QString name, Korvel::GUI::E_UnitState state);

private:
    E_DeviceType device_type;
};

} // namespace Korvel::GUI
