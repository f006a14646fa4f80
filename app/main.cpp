#include "gui_constants.h"
#include "t_iconkeeper.h"
#include "t_mainwindow.h"
#include "t_visualmanager.h"
#include "t_workfolder.h"

#include <QApplication>
#include <QIcon>
#include <QMessageBox>

#include <cstdio>

namespace {
const QString title = QStringLiteral("Ovra-Setup3");
const QString version = QStringLiteral("1.3.1");
const QString app_icon_path = QStringLiteral(":/styles_resources/styles/ZRMeter_Icon.ico");

// Without any of these Qt aborts with a message about plugins; say plainly what is missing instead.
bool has_display()
{
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
           || !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}
} // namespace

int main(int argc, char* argv[])
{
    if (!has_display()) {
        std::fputs("Ovra-Setup3: нет дисплея (DISPLAY, WAYLAND_DISPLAY и QT_QPA_PLATFORM не заданы): "
                   "запустите программу на рабочем столе или через xvfb-run\n",
                   stderr);
        return 2;
    }

    QApplication app(argc, argv);
    // Icons need the application and are used by the main window's constructor.
    Korvel::GUI::T_IconKeeper::init();

    QString work_folder_error;
    if (!Korvel::GUI::T_WorkFolder::enter(work_folder_error)) {
        QMessageBox::critical(nullptr, Korvel::GUI::err_msg_title, work_folder_error);
        return 1;
    }

    Korvel::GUI::T_MainWindow window(title, version, nullptr);
    window.show();
    QApplication::setWindowIcon(QIcon(app_icon_path));
    // Destroyed before the window: it follows the window's view menu.
    Korvel::GUI::T_VisualManager style_manager(&app, &window);
    return QApplication::exec();
}
