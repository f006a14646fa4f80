#pragma once

#include <QString>

class QApplication;

namespace Korvel::GUI {

struct T_StartNotes;

// The program from its main window on: the window with the title and version, shown, the application icon,
// the style manager, what the start found wrong told and logged, the hidden update check after start-up and
// the event loop, whose result it returns. The icons and the work folder must be ready.
int run_program(QApplication& application, const QString& title, const QString& version);
int run_program(QApplication& application, const QString& title, const QString& version, const T_StartNotes& notes);

} // namespace Korvel::GUI
