#pragma once

#include "common/t_actions.h"
#include "common/t_standinrecord.h"

#include <QString>

#include <cstdint>

class QMenu;
class QMenuBar;
class QWidget;

namespace Korvel::GUI {

class T_VersionManager;

// How the program tells of new versions.
enum E_UpdatingCheckMode : int32_t {
    C_UpdCheckMode_Timer = 0,
    C_UpdCheckMode_Start = 1, // only at start-up
    C_UpdCheckMode_Never = 2, // "Не уведомлять"
    C_UpdCheckMode_NotSet = 3,
};

// The menu "Обновление": a stand-in that shows the menu and reads the notification mode kept in
// "config.cfg", and keeps what it is told, until its subsystem replaces it.
class T_UpdatingMenu : public T_BaseMenu {
    Q_OBJECT

public:
    // Without a menu bar nothing is shown or loaded and the mode stays 0.
    T_UpdatingMenu(QWidget* parent, QMenuBar* bar, T_VersionManager* versions);

    E_UpdatingCheckMode get_mode() const { return static_cast<E_UpdatingCheckMode>(settings_act.state); }
    void load();

    QMenu* menu = nullptr; // owned by the menu bar
    T_StandInRecord record;

public slots:
    void app_finishing();

private:
    // The mode and whether the running version is kept before an update.
    T_ChoiceAndBoolAction settings_act;
};

} // namespace Korvel::GUI
