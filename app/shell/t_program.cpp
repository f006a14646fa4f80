#include "shell/t_program.h"

#include "common/t_settingsfiles.h"
#include "common/t_visualmanager.h"
#include "shell/t_mainwindow.h"

#include <QApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QLoggingCategory>
#include <QTranslator>

namespace Korvel::GUI {

namespace {
const QString app_icon_path = QStringLiteral(":/styles_resources/styles/ZRMeter_Icon.ico");
const QString qt_translation_name = QStringLiteral("qtbase_ru");
} // namespace

void quiet_debug_output()
{
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false\ndefault.info=false"));
}

QTranslator* install_qt_translation(QCoreApplication& application)
{
    auto* translator = new QTranslator(&application);
    if (translator->load(qt_translation_name, QLibraryInfo::location(QLibraryInfo::TranslationsPath))
        && QCoreApplication::installTranslator(translator))
        return translator;
    delete translator;
    return nullptr;
}

int run_program(QApplication& application, const QString& title, const QString& version)
{
    return run_program(application, title, version, T_StartNotes());
}

int run_program(QApplication& application, const QString& title, const QString& version, const T_StartNotes& notes)
{
    T_MainWindow window(title, version, nullptr);
    // Declared after the window, so it goes first: it follows the window's view menu. Styled before it shows:
    // a style sheet set on a shown window repolishes every widget, seconds in which a click on the window
    // waits, and the update check asked for with it too.
    T_VisualManager style_manager(&application, &window);
    window.show();
    QApplication::setWindowIcon(QIcon(app_icon_path));
    window.tell_start_notes(notes);
    window.check_updating();
    return QApplication::exec();
}

} // namespace Korvel::GUI
