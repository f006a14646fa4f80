#pragma once

#include <QString>

class QApplication;

namespace Korvel::GUI {

// The program from its main window on: the window with the title and version, shown, the application icon,
// the style manager, the hidden update check after start-up and the event loop, whose result it returns.
// The icons and the work folder must be ready.
int run_program(QApplication& application, const QString& title, const QString& version);

} // namespace Korvel::GUI
