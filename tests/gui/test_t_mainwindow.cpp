/*
 * Tests the main window's title, sizes, settings folder and icon inside the fixture's work folder,
 * and runs the built program with no display, which must print one line to stderr and exit with
 * code 2.
 */
#include "gui_fixtures.h"
#include "t_mainwindow.h"

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QProcess>
#include <QTimer>

using Korvel::GUI::T_MainWindow;

namespace {

class MainWindowTest : public gui_test::WorkFolderTest {};

TEST_F(MainWindowTest, StartsWithTitleSizesAndSettingsFolder)
{
    // The folder is removed first so the later check shows that the window itself creates it;
    // rmdir only succeeds on an existing, empty folder.
    ASSERT_TRUE(QDir(work.path()).rmdir("config"));
    T_MainWindow window("Ovra-Setup3", "1.3.1", nullptr);
    window.show();
    EXPECT_EQ(window.windowTitle(), "Ovra-Setup3 Ver: 1.3.1");
    EXPECT_EQ(window.size(), QSize(1050, 800));
    EXPECT_EQ(window.minimumSize(), QSize(800, 600));
    EXPECT_EQ(window.baseSize(), QSize(800, 600));
    EXPECT_TRUE(QDir(work_path("config")).exists());

    window.set_title("Счётчик, № 42");
    // A unit name is appended as " (соединение  с NAME)", two spaces included; an empty name
    // restores the plain title.
    EXPECT_EQ(window.windowTitle(), "Ovra-Setup3 Ver: 1.3.1 (соединение  с Счётчик, № 42)");
    window.set_title(QString());
    EXPECT_EQ(window.windowTitle(), "Ovra-Setup3 Ver: 1.3.1");
}

TEST_F(MainWindowTest, ApplicationIconLoadsAndClosingEndsTheLoopWithZero)
{
    T_MainWindow window("Ovra-Setup3", "1.3.1", nullptr);
    window.show();
    QApplication::setWindowIcon(QIcon(":/styles_resources/styles/ZRMeter_Icon.ico"));
    EXPECT_FALSE(QApplication::windowIcon().isNull());
    EXPECT_FALSE(window.windowIcon().pixmap(32, 32).isNull()) << "the window inherits a readable icon";

    // The zero-delay timer fires inside exec(), so the close ends the loop that the next line
    // starts.
    QTimer::singleShot(0, &window, &QWidget::close);
    EXPECT_EQ(QApplication::exec(), 0);
}

TEST(Program, WithoutDisplaySaysSoAndExitsWithTwo)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // With all three unset, Qt is left with no display platform to choose.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(name);
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(OVRA_PROGRAM), QStringList());
    ASSERT_TRUE(program.waitForFinished(30000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 2);
    const QString said = QString::fromUtf8(program.readAllStandardError());
    EXPECT_EQ(said.count('\n'), 1) << said.toStdString();
    EXPECT_TRUE(said.contains("нет дисплея")) << said.toStdString();
    EXPECT_TRUE(said.contains("xvfb-run")) << said.toStdString();
}

} // namespace
