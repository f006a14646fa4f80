#include "shell/t_program.h"

#include "common/t_settingsfiles.h"
#include "common/t_visualmanager.h"
#include "shell/t_mainwindow.h"

#include <QApplication>
#include <QIcon>

namespace Korvel::GUI {

namespace {
const QString app_icon_path = QStringLiteral(":/styles_resources/styles/ZRMeter_Icon.ico");
} // namespace

int run_program(QApplication& application, const QString& title, const QString& version)
{
    return run_program(application, title, version, T_StartNotes());
}

int run_program(QApplication& application, const QString& title, const QString& version, const T_StartNotes& notes)
{
    T_MainWindow window(title, version, nullptr);
    window.show();
    QApplication::setWindowIcon(QIcon(app_icon_path));
    // Declared after the window, so it goes first: it follows the window's view menu.
    T_VisualManager style_manager(&application, &window);
    window.tell_start_notes(notes);
    window.check_updating();
    return QApplication::exec();
}

} // namespace Korvel::GUI
