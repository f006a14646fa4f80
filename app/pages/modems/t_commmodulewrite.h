#pragma once

#include "common/t_standinrecord.h"
#include "zr_log.h"

#include <QString>
#include <QWidget>

#include <cstdint>

namespace Korvel::GUI {

class T_BackFcnManager;
class T_ElmeterManager;
class T_HelpHandler;

// The page of an AT-command module reached directly over its own TCP connection: a stand-in that keeps what
// it is told, until its subsystem replaces it. It has no connection of its own; its engine owner stays null
// unless something sets it.
class T_CommModuleWrite : public QWidget {
    Q_OBJECT

public:
    T_CommModuleWrite(QWidget* parent, Korvel::System::TLog* log, T_BackFcnManager* back_fcn_manager,
                      T_HelpHandler* help_handler);

    // Makes the named modem current; an empty name is accepted.
    void fill(const QString& unit);
    void rm_unit(const QString& unit);

    // The page's engine owner, read by the main window; null until the page has connected a modem.
    T_ElmeterManager* elmeter_manager = nullptr;
    T_StandInRecord record;

signals:
    void script_started(const QString& name, uint8_t mode);
    void script_stopped(const QString& name, uint8_t mode);

public slots:
    void help();
};

} // namespace Korvel::GUI
