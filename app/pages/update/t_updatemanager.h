#pragma once

#include "common/t_standinrecord.h"
#include "pages/update/t_updatingchecker.h"
#include "zr_log.h"

#include <QObject>
#include <QString>

class QMainWindow;
class QWidget;

namespace Korvel::GUI {

class T_UpdatingMenu;

// Ties the update menu, the checks on the update server and the external updater together: a stand-in that
// keeps the checks it is asked for and talks to no server, until its subsystem replaces it.
class T_UpdateManager : public QObject {
    Q_OBJECT

public:
    // A child of the parent widget.
    T_UpdateManager(QMainWindow* main_window, QWidget* parent, T_UpdatingMenu* menu, const QString& program,
                    Korvel::System::TLog* log);

    // Kept unless there is no menu or the menu's mode is "Не уведомлять".
    void check(T_Checker::E_CheckType kind);

    T_StandInRecord record;

signals:
    // The external updater has started; the program is about to end.
    void finishing();

private:
    T_UpdatingMenu* menu;
};

} // namespace Korvel::GUI
