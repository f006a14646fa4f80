#include "common/gui_constants.h"
#include "common/t_iconkeeper.h"
#include "common/t_tableaccessible.h"
#include "shell/t_program.h"
#include "common/t_settingsfiles.h"
#include "common/t_workfolder.h"
#include "zr_files.h"

#include <QApplication>
#include <QMessageBox>

#include <cstdio>

namespace {
const QString title = QStringLiteral("Ovra-Setup3");
const QString version = QStringLiteral("1.3.1");

// Without any of these Qt aborts with a message about plugins; say plainly what is missing instead.
bool has_display()
{
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
           || !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}
} // namespace

int main(int argc, char* argv[])
{
    // A download past a file-size limit is then a failed write the user is told of, not the end of the program.
    Korvel::System::File_IgnoreSizeLimitSignal();
    if (!has_display()) {
        std::fputs("Ovra-Setup3: нет дисплея (DISPLAY, WAYLAND_DISPLAY и QT_QPA_PLATFORM не заданы): "
                   "запустите программу на рабочем столе или через xvfb-run\n",
                   stderr);
        return 2;
    }

    QApplication app(argc, argv);
    Korvel::GUI::quiet_debug_output();
    Korvel::GUI::install_qt_translation(app);
    // Before any table is shown to an assistive client.
    Korvel::GUI::install_table_accessibility();
    // Icons need the application and are used by the main window's constructor.
    Korvel::GUI::T_IconKeeper::init();

    QString work_folder_error;
    if (!Korvel::GUI::T_WorkFolder::enter(work_folder_error)) {
        QMessageBox::critical(nullptr, Korvel::GUI::err_msg_title, work_folder_error);
        return 1;
    }
    Korvel::GUI::T_StartNotes notes;
    Korvel::GUI::T_WorkFolder::check_files(notes);

    return Korvel::GUI::run_program(app, title, version, notes);
}
