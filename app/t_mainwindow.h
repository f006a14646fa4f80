#pragma once

#include "t_actions.h"

#include <QMainWindow>
#include <QString>

#include <memory>

namespace Ui {
class T_MainWindow;
}

namespace Korvel::GUI {

class T_HelpHandler;
class T_SettingsMenu;
class T_VisualMenu;

// The program's only top-level window.
class T_MainWindow : public QMainWindow {
    Q_OBJECT

public:
    T_MainWindow(QString title, QString version, QWidget* parent);
    ~T_MainWindow() override;

    // Program title, "Ver: " and version; with a connection name, " (соединение  с ", the name and ")".
    void set_title(const QString& connection);

    T_VisualMenu* get_visual_menu() const { return visual_menu.get(); }
    T_SettingsMenu* get_settings_menu() const { return settings_menu.get(); }

    // The style manager has set a new style sheet: the pages repaint.
    void v_menu_updated();

signals:
    // Every T_RedrawWidget follows these two.
    void upd_settings(Korvel::GUI::E_SettMenuActionType type);
    void upd_visual();

public slots:
    // The settings menu has saved a change: its data view becomes the pages' one, then the pages hear of it.
    void sett_menu_updated(Korvel::GUI::E_SettMenuActionType type);
    // The icons of the design chosen in the menu "Вид".
    void set_styles();

private:
    QString version;
    QString title;
    std::unique_ptr<Ui::T_MainWindow> form;
    T_HelpHandler* help_handler = nullptr; // owned as a Qt child
    std::unique_ptr<T_VisualMenu> visual_menu;
    std::unique_ptr<T_SettingsMenu> settings_menu;
};

} // namespace Korvel::GUI
