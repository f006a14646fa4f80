#include "t_mainwindow.h"

#include "gui_constants.h"
#include "t_helphandler.h"
#include "ui_t_mainwindow.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>

namespace Korvel::GUI {

namespace {
// Title part before the version; members named version and title hide it, hence GUI::version below.
const QString version = QStringLiteral("Ver: ");
const QString cnct_with = QStringLiteral(" (соединение  с ");
} // namespace

T_MainWindow::T_MainWindow(QString title, QString version, QWidget* parent)
    : QMainWindow(parent)
    , version(std::move(version))
    , title(std::move(title))
    , form(std::make_unique<Ui::T_MainWindow>())
{
    // The help is installed beside the program, not in the per-user work folder.
    const QDir program_dir(QCoreApplication::applicationDirPath());
    help_handler = new T_HelpHandler(this, program_dir.filePath(help_name + QLatin1Char('/') + help_file_name));

    form->setupUi(this);
    set_title(QString());

    // Its result is ignored: without the folder the settings are simply not written.
    QDir().mkpath(QDir::current().filePath(config_name));

    setBaseSize(800, 600);
}

T_MainWindow::~T_MainWindow()
{
    qDebug() << "in MW dtror";
}

void T_MainWindow::set_title(const QString& connection)
{
    QString text = title + QLatin1Char(' ') + GUI::version + version;
    if (!connection.isEmpty())
        text += cnct_with + connection + QLatin1Char(')');
    setWindowTitle(text);
}

} // namespace Korvel::GUI
