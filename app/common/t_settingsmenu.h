#pragma once

#include "common/t_actions.h"

#include <QObject>

#include <vector>

class QMenu;
class QMenuBar;

namespace Korvel::GUI {

// The submenu "Настройки параметров по умолчанию": whether RF parameters are set automatically, and how
// energy and power values are shown. Both actions keep their value in the submenu's own group.
class T_DefaultMenu : public T_BaseMenu {
    Q_OBJECT

public:
    T_DefaultMenu();

    // Adds the submenu to the parent menu (none: the actions exist but are shown nowhere).
    void create(QMenu* parent);

    T_BoolAction rf_default_act;
    T_DataViewCustomStructAction data_view_act;
    QMenu* menu = nullptr; // owned by its parent menu

signals:
    void update(Korvel::GUI::E_SettMenuActionType type);

public slots:
    void rf_default_act_triggered(bool on);
    void data_view_act_triggered(bool);
};

// The menu "Настройки" of the main window. A change is saved before it is reported.
class T_SettingsMenu : public QObject {
    Q_OBJECT

public:
    // Without a menu bar nothing is shown, nothing is loaded or saved and the starting values stay.
    explicit T_SettingsMenu(QMenuBar* bar);
    ~T_SettingsMenu() override;

    void load();
    // A failed save is told: in a message while the program runs, on stderr as it ends.
    bool save(T_SettingsFiles::E_SaveMoment moment = T_SettingsFiles::C_Save_Running) const;

    bool rf_default() const { return default_menu.rf_default_act.state; }
    const T_DataViewCustomStruct& data_view() const { return default_menu.data_view_act.data_view; }

    QMenu* menu = nullptr; // owned by the menu bar
    T_DefaultMenu default_menu;
    std::vector<T_BaseMenu*> menus;

signals:
    void update(Korvel::GUI::E_SettMenuActionType type);

public slots:
    void updated(Korvel::GUI::E_SettMenuActionType type);
    void app_finishing();
};

} // namespace Korvel::GUI
