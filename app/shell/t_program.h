#pragma once

#include <QString>

class QApplication;
class QCoreApplication;
class QTranslator;

namespace Korvel::GUI {

struct T_StartNotes;

// The developer traces the pages write to Qt's debug output (category "default") stay out of the terminal:
// its debug and info messages are turned off. A user's QT_LOGGING_RULES takes precedence, so
// QT_LOGGING_RULES="default.debug=true" brings them back. Warnings and errors still reach stderr.
void quiet_debug_output();

// Qt's own Russian texts (file dialogs, standard buttons, context menus), from qtbase_ru.qm in Qt's
// translations folder, whatever the system's locale. The translator installed, owned by the application;
// null, Qt's English left without a word, when the file is not there.
QTranslator* install_qt_translation(QCoreApplication& application);

// The program from its main window on: the window with the title and version, styled by the style manager,
// shown, the application icon, what the start found wrong told and logged, the hidden update check after
// start-up and the event loop, whose result it returns. The icons and the work folder must be ready.
int run_program(QApplication& application, const QString& title, const QString& version);
int run_program(QApplication& application, const QString& title, const QString& version, const T_StartNotes& notes);

} // namespace Korvel::GUI
