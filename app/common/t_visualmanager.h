#pragma once

#include "common/t_actions.h"

#include <QObject>
#include <QString>

class QApplication;

namespace Korvel::GUI {

class T_MainWindow;
class T_VisualMenu;

// Builds the program's style sheet from the style resources for the design of the menu "Вид" and sets it
// on the application, at once and after every change of the design.
class T_VisualManager : public QObject {
    Q_OBJECT

public:
    // A child of the window; without a window there is no design to follow and nothing is ever applied.
    T_VisualManager(QApplication* application, T_MainWindow* window);

    // init, then for the maker's style the theme (dark or light, none for another theme) and the custom
    // sheet, then start; the variables substituted.
    static QString assemble(const T_DesignCustomStruct& design);

    // Each appends the whole text of its resource; one that cannot be read adds nothing.
    static void fill_init_style(QString& sheet);
    static void fill_dark_theme(QString& sheet);
    static void fill_light_theme(QString& sheet);
    static void fill_custom_style(QString& sheet);
    static void fill_start_style(QString& sheet);
    // Replaces every variable of the variables file by its value, in file order, as plain text.
    static void apply_vars(QString& sheet);
    // The same on the given variables text instead of the resource.
    static void apply_vars(QString& sheet, const QString& variables);

public slots:
    void redraw();

private:
    QApplication* application;
    T_VisualMenu* visual_menu;
    T_MainWindow* window;
};

} // namespace Korvel::GUI
