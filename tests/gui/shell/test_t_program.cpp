#include "gui_fixtures.h"

#include "common/t_iconkeeper.h"
#include "common/t_settingsfiles.h"
#include "shell/t_mainwindow.h"
#include "shell/t_program.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTimer>

using namespace Korvel::GUI;

namespace {

QString terminal_text(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QStringLiteral("<missing>");
}

class ProgramStartNotes : public gui_test::WorkFolderTest {};

// What the start found wrong in the work folder is told in one message once the window is up, and logged.
TEST_F(ProgramStartNotes, AreToldOnceAndLogged)
{
    T_StartNotes notes;
    notes.messages << "Справочный файл повреждён" << "Файл настроек не прочитан";
    notes.log_lines << "Файл настроек записан заново";
    gui_test::MessageAnswer message;
    QTimer closer;
    closer.setInterval(10);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (!message.answered())
            return;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* window = qobject_cast<T_MainWindow*>(widget))
                window->close();
    });
    closer.start();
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

} // namespace
