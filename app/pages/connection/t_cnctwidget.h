#pragma once

#include "common/t_basewidget.h"
#include "common/t_standinrecord.h"
#include "values/zr_connectparams.h"
#include "zr_log.h"
#include "script/zr_scmd_base.h"

#include <QString>
#include <QWidget>

#include <cstdint>
#include <string>

namespace Korvel::GUI {

class T_HelpHandler;
class T_SettingsMenu;

// The connection page: a stand-in that keeps what it is told, until its subsystem replaces it. Its parent
// must be the unit frame, whose clear() and connection_failed() it follows.
class T_CnctWidget : public QWidget {
    Q_OBJECT

public:
    T_CnctWidget(QWidget* parent, Korvel::System::TLog* log, T_SettingsMenu* settings_menu,
                 T_HelpHandler* help_handler);

    void fill(const QString& unit, E_UnitState state, bool browsing, E_Type_of_Clients client_kind,
              E_Protocols protocol);
    void rm_unit(QString unit);
    // new_name: the name the unit was registered under, empty when it was not.
    void script_has_result(const QString& old_name, const QString& new_name, Korvel::Elmeter::T_MeterScript& script,
                           QWidget* waiter);
    void cancel_has_result(const QString& unit, bool state);
    void set_browsing_mode(bool browsing);
    void set_log_edit(const QString& text);
    void need_connection(const QString& name, uint16_t new_addr);

    T_StandInRecord record;

signals:
    void has_cnct_request(const QString& name, Korvel::Elmeter::T_ConnectParams params);

public slots:
    void help();
    void app_finishing();
    void clearing();
    void connection_failed(const QString& name, std::wstring cnct_rez, std::wstring add_info);
};

} // namespace Korvel::GUI
