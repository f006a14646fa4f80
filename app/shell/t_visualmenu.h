#pragma once

#include "common/t_actions.h"

class QMenu;
class QMenuBar;
class QWidget;

namespace Korvel::GUI {

// The menu "Вид": the design of the program, kept in the group "Внешний вид" of "config.cfg".
class T_VisualMenu : public T_BaseMenu {
    Q_OBJECT

public:
    // The design dialog opens over parent_widget. Without a menu bar nothing is shown, loaded or saved.
    T_VisualMenu(QWidget* parent_widget, QMenuBar* bar);
    ~T_VisualMenu() override;

    T_DesignCustomStruct get_design() const { return upd_design_action.design; }
    QAction* design_action() const { return upd_design_action.action.get(); }

    void load();
    bool save() const;

signals:
    // The new design has been saved.
    void design_updated();

public slots:
    void upd_design_action_triggered(bool);
    void app_finishing();

private:
    QWidget* parent_widget;
    QMenu* menu = nullptr; // owned by the menu bar
    T_DesignCustomStructAction upd_design_action;
};

} // namespace Korvel::GUI
