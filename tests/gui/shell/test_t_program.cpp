#include "gui_fixtures.h"

#include "common/t_iconkeeper.h"
#include "common/t_settingsfiles.h"
#include "shell/t_mainwindow.h"
#include "shell/t_program.h"
#include "test_paths.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTranslator>

using namespace Korvel::GUI;

namespace {

// What the program wrote to the terminal from its start until its window showed.
struct S_Terminal {
    bool shown = false;
    QString out;
    QString err;
};

QString terminal_text(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QStringLiteral("<missing>");
}

// Starts the built program under Xvfb in a work folder of its own, as the test run photographs it, and ends
// it by its process id once its window showed. logging_rules: QT_LOGGING_RULES, none when empty. The window is
// waited for up to five minutes: the sanitized program beside a busy build has taken more than one to show it.
S_Terminal run_in_xvfb(const QString& logging_rules)
{
    QTemporaryDir home;
    const QDir dir(home.path());
    dir.mkpath("runtime");
    QFile::setPermissions(dir.filePath("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "DISPLAY", "QT_LOGGING_RULES"})
        environment.remove(name);
    environment.insert("OVRA_HOME", dir.filePath("work"));
    environment.insert("XDG_RUNTIME_DIR", dir.filePath("runtime"));
    environment.insert("ASAN_OPTIONS", "detect_leaks=0");
    if (!logging_rules.isEmpty())
        environment.insert("QT_LOGGING_RULES", logging_rules);

    const QString script = QStringLiteral(R"("$1" >"$2" 2>"$3" &
        pid=$!
        "$4" "$5" 300
        status=$?
        kill -0 "$pid" || status=1
        kill "$pid"
        wait "$pid"
        exit "$status")");
    QProcess xvfb;
    xvfb.setProcessEnvironment(environment);
    xvfb.start("xvfb-run", {"-a", "-s", "-screen 0 1280x1024x24", "bash", "-c", script, "terminal",
                            QString::fromUtf8(TestPath_Program()), dir.filePath("out"), dir.filePath("err"),
                            QString::fromUtf8(TestPath_ScreenGrab()), dir.filePath("shot.png")});
    S_Terminal seen;
    seen.shown = xvfb.waitForFinished(600000) && xvfb.exitStatus() == QProcess::NormalExit && xvfb.exitCode() == 0;
    seen.out = terminal_text(dir.filePath("out"));
    seen.err = terminal_text(dir.filePath("err"));
    return seen;
}

// The developer traces stay out of the terminal; a support engineer brings them back with QT_LOGGING_RULES.
TEST(ProgramTerminal, StaysQuietUnlessTheDebugLinesAreAskedFor)
{
    const S_Terminal quiet = run_in_xvfb(QString());
    ASSERT_TRUE(quiet.shown) << quiet.err.toStdString();
    EXPECT_EQ(quiet.out, "");
    EXPECT_EQ(quiet.err, "");

    const S_Terminal asked = run_in_xvfb("default.debug=true");
    ASSERT_TRUE(asked.shown) << asked.err.toStdString();
    EXPECT_TRUE(asked.err.contains("in uni ctror")) << asked.err.toStdString();
    EXPECT_TRUE(asked.err.contains("in frame ctror")) << asked.err.toStdString();
}

// Qt's own dialogs speak Russian once the start-up code ran; removing the translator gives Qt's English back.
TEST(ProgramStartUp, QtsStandardButtonsSpeakRussian)
{
    QTranslator* translator = install_qt_translation(*qApp);
    ASSERT_NE(translator, nullptr) << "qttranslations5-l10n is installed by scripts/install-deps.sh";
    QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Save);
    EXPECT_EQ(box.button(QDialogButtonBox::Cancel)->text(), "Отмена");
    EXPECT_EQ(box.button(QDialogButtonBox::Save)->text(), "Сохранить");
    QCoreApplication::removeTranslator(translator);
    delete translator;
    QDialogButtonBox english(QDialogButtonBox::Cancel);
    EXPECT_EQ(english.button(QDialogButtonBox::Cancel)->text(), "Cancel");
}

class ProgramStartNotes : public gui_test::WorkFolderTest {};

// The class of every window that shows while it lives. A widget shown before it has its parent shows as a window
// of its own, for a moment, until its parent takes it.
class ShownWindows : public QObject {
public:
    ShownWindows() { qApp->installEventFilter(this); }
    ~ShownWindows() override { qApp->removeEventFilter(this); }

    QStringList classes;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow())
            classes << QString::fromLatin1(watched->metaObject()->className()) + ' ' + watched->objectName();
        return false;
    }
};

// Ends the program's event loop once the message of the start was answered.
class CloseAfterMessage {
public:
    explicit CloseAfterMessage(const gui_test::MessageAnswer& message)
    {
        closer.setInterval(10);
        QObject::connect(&closer, &QTimer::timeout, [&message] {
            if (!message.answered())
                return;
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (auto* window = qobject_cast<T_MainWindow*>(widget))
                    window->close();
        });
        closer.start();
    }

private:
    QTimer closer;
};

// What the start found wrong in the work folder is told in one message once the window is up, and logged.
TEST_F(ProgramStartNotes, AreToldOnceAndLogged)
{
    T_StartNotes notes;
    notes.messages << "Справочный файл повреждён" << "Файл настроек не прочитан";
    notes.log_lines << "Файл настроек записан заново";
    gui_test::MessageAnswer message;
    const CloseAfterMessage closer(message);
    T_IconKeeper::init();
    EXPECT_EQ(run_program(*qApp, "Ovra-Setup3", "1.3.1", notes), 0);

    EXPECT_EQ(message.title, "Сообщение");
    EXPECT_EQ(message.text, "Справочный файл повреждён\n\nФайл настроек не прочитан");
    QString logged;
    for (const QString& name : QDir(work_path("log")).entryList({"OvraMeter*"}, QDir::Files))
        logged += terminal_text(work_path("log/" + name));
    for (const QString& line : notes.messages + notes.log_lines)
        EXPECT_TRUE(logged.contains(line)) << line.toStdString();
}

// The start shows the main window and the message it means to show, and no other window.
TEST_F(ProgramStartNotes, ShowNoWindowButTheMainWindowAndItsMessage)
{
    ShownWindows shown;
    T_StartNotes notes;
    notes.messages << "Справочный файл повреждён";
    gui_test::MessageAnswer message;
    const CloseAfterMessage closer(message);
    T_IconKeeper::init();
    EXPECT_EQ(run_program(*qApp, "Ovra-Setup3", "1.3.1", notes), 0);

    EXPECT_TRUE(message.answered());
    EXPECT_EQ(shown.classes, QStringList({"Korvel::GUI::T_MainWindow T_MainWindow", "QMessageBox "}));
}

} // namespace
