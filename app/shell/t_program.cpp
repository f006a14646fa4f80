#include "shell/t_program.h"

#include "shell/t_mainwindow.h"
#include "common/t_visualmanager.h"

#include <QApplication>
#include <QIcon>

namespace Korvel::GUI {

namespace {
const QString app_icon_path = QStringLiteral(":/styles_resources/styles/ZRMeter_Icon.ico");
} // namespace

int run_program(QApplication& application, const QString& title, const QString& version)
{
    T_MainWindow window(title, version, nullptr);
    window.show();
    QApplication::setWindowIcon(QIcon(app_icon_path));
    // Declared after the window, so it goes first: it follows the window's view menu.
    T_VisualManager style_manager(&application, &window);
    window.check_updating();
    return QApplication::exec();
}

} // namespace Korvel::GUI
