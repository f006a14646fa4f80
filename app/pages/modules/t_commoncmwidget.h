#pragma once

#include "common/t_basewidget.h"
#include "common/t_standinrecord.h"
#include "zr_log.h"
#include "script/zr_scmd_base.h"

#include <QString>
#include <QVariant>
#include <QWidget>
#include <cstdint>

namespace Korvel::GUI {

class T_HelpHandler;
class T_ProfileKeeper;
class T_PushKeeper;

// The communication modules page: a stand-in that keeps what it is told, until its subsystem replaces it.
class T_CommonCMWidget : public QWidget {
    Q_OBJECT

public:
    T_CommonCMWidget(QWidget* parent, Korvel::System::TLog* log, T_ProfileKeeper* profiles, T_PushKeeper* pushes,
                     T_HelpHandler* help_handler);

    void fill(const QString& unit, E_UnitState state, uint8_t page, E_CM_TabGroup group, E_Type_of_Clients client_kind);
    void set_current_tab(uint8_t page, E_CM_TabGroup group);
    void add_unit(const QString& unit, unsigned int cm_count);
    void rm_unit(const QString& unit);
    void script_has_result(const QString& unit, Korvel::Elmeter::T_MeterScript& script, QWidget* waiter,
                           QVariant add_info);
    void cancel_has_result(const QString& unit, bool state);

    T_StandInRecord record;

signals:
    void has_script_request(const QString& name, Korvel::Elmeter::T_MeterScript* script, QWidget* waiter,
                            QVariant add_info);
    void cancel_has_state(const QString& name, bool cancel_state, QWidget* widget);
    void need_connection(const QString& name, uint16_t new_addr);

public slots:
    void help();

private slots:
    void unit_has_state(QString name, Korvel::GUI::E_UnitState state);
};

} // namespace Korvel::GUI
