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
class T_InterfacesKeeper;
class T_ProfileKeeper;

// The meter configuration page, holding its tab pages: a stand-in that keeps what it is told, until its subsystem
// replaces it.
class T_ConfigurationWidget : public QWidget {
    Q_OBJECT

public:
    // Its tabs, in tab order.
    enum E_ConfigTab : int32_t {
        C_CfgTab_Load = 0,
        C_CfgTab_Limit = 1,
        C_CfgTab_Profiles = 2,
        C_CfgTab_Interfaces = 3,
        C_CfgTab_Ethernet = 4,
        C_CfgTab_Other = 5,
    };

    T_ConfigurationWidget(QWidget* parent, Korvel::System::TLog* log, T_ProfileKeeper* keeper,
                          T_InterfacesKeeper* interfaces_keeper, T_HelpHandler* help_handler);

    void fill(const QString& unit, E_UnitState state, E_Type_of_Clients client_kind, E_Protocols protocol,
              E_MeterPhase phase);
    void add_unit(const QString& unit);
    void rm_unit(const QString& unit);
    void script_has_result(const QString& unit, Korvel::Elmeter::T_MeterScript& script, QWidget* waiter,
                           QVariant add_info);
    void cancel_has_result(const QString& unit, bool state);
    void set_current_profile(const QString& unit, const QString& profile, E_ConfigTab tab);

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
