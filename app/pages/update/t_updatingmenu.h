#pragma once

#include "common/t_actions.h"

#include <QString>

#include <cstdint>

class QMenu;
class QMenuBar;
class QWidget;

namespace Korvel::GUI {

class T_VersionManager;

// How the program tells of new versions.
enum E_UpdatingCheckMode : int32_t {
    C_UpdCheckMode_Timer = 0, // periodic checks, and one at start-up
    C_UpdCheckMode_Start = 1, // only at start-up
    C_UpdCheckMode_Never = 2, // "Не уведомлять": no check of its own, no notice
    C_UpdCheckMode_NotSet = 3,
};

// The menu "Обновление": the update settings (the mode and whether the running version is kept before an
// update, both kept in "config.cfg"), a check now, the roll-back of an installed update and the version
// history. It does no update work itself: it only reports what the user asked for.
class T_UpdatingMenu : public T_BaseMenu {
    Q_OBJECT

public:
    // Without a menu bar nothing is shown, loaded or saved and the defaults stay. The version manager may be
    // null.
    T_UpdatingMenu(QWidget* parent, QMenuBar* bar, T_VersionManager* versions);

    E_UpdatingCheckMode get_mode() const { return static_cast<E_UpdatingCheckMode>(settings_act.state); }
    // The folder of the kept version, under the work folder.
    QString get_buffer_name() const;
    bool is_save_old() const { return settings_act.is_check; }

    void load();
    // A failed write is told (T_SettingsFiles).
    void save() const;

    QMenu* menu = nullptr; // owned by the menu bar

signals:
    // The mode changed in the settings dialog.
    void update(Korvel::GUI::E_UpdatingCheckMode mode);
    void check();
    // The user confirmed the roll-back of the installed update.
    void roll_back();

public slots:
    // The program is about to end for an update: the settings are saved.
    void app_finishing();
    // The roll-back is offered only while a previous version is kept.
    void menu_shown();
    void upd_sett_triggered(bool checked);
    void upd_check_triggered(bool checked);
    void upd_cancel_triggered(bool checked);
    void versions_triggered(bool checked);

private:
    QWidget* parent;
    T_VersionManager* versions;
    // The mode (its choice) and whether the running version is kept (its flag).
    T_ChoiceAndBoolAction settings_act;
    T_DoAction check_act;
    // Carried through the file only.
    T_BoolAction cancel_act;
    T_DoAction versions_act;
};

} // namespace Korvel::GUI
