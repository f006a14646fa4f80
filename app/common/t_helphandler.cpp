/*
 * Opens help for a topic along one of three routes, chosen anew on each request: an external
 * viewer process, the desktop's URL handler, or a QTextBrowser window of the program's own.
 * request checks the parent and help file name, stores topic and anchor, closes any running
 * viewer, then picks the viewer named by the environment variable, the default viewer when it is
 * on PATH and the help file exists, or the HTML page route. A viewer that fails to start is
 * rerouted by process_err to open_html_page, which reads the stored topic and anchor.
 * open_html_page falls back to show_in_browser when open_url declines.
 */
#include "common/t_helphandler.h"

#include "common/gui_constants.h"

#include <QDebug>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMetaEnum>
#include <QPalette>
#include <QStandardPaths>
#include <QTextBrowser>
#include <QTextDocument>
#include <QUrl>

namespace Korvel::GUI {

namespace {
// When set, this program is started even if the help file is missing, and with no PATH check; a
// wrong name ends in process_err with FailedToStart.
const char* const viewer_env = "OVRA_HELP_VIEWER";
const QString desktop_launcher = QStringLiteral("xdg-open");
const QString start_page = QStringLiteral("index.html");
const QString help_window_title = QStringLiteral("Справка Ovra-Setup3");
constexpr int help_window_width = 760;
constexpr int help_window_height = 640;
} // namespace

// The desktop shows a page through its launcher; without one Qt only complains on stderr, so it is not asked.
T_HelpHandler::T_UrlOpener T_HelpHandler::open_url = [](const QUrl& url) {
    // Checking for the launcher first makes a missing one return false at once, so the caller
    // turns to the program's own window.
    return !QStandardPaths::findExecutable(desktop_launcher).isEmpty() && QDesktopServices::openUrl(url);
};

T_HelpHandler::T_HelpHandler(QObject* parent, const QString& file_name)
    : QObject(parent)
    , file_name(file_name)
{
    connect(&process, &QProcess::started, this, &T_HelpHandler::process_started);
    connect(&process, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), this,
            &T_HelpHandler::process_finished);
    connect(&process, &QProcess::errorOccurred, this, &T_HelpHandler::process_err);
    // Only a default; start_viewer sets the program again before each start.
    process.setProgram(linux_programm);
    // The viewer's output is of no interest; nothing of it is buffered here.
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
}

T_HelpHandler::~T_HelpHandler()
{
    qDebug() << "~T_HelpHandler()";
    // close kills a viewer that is still running, so the viewer does not outlive its handler.
    process.close();
}

void T_HelpHandler::open(const QString& topic)
{
    request(topic, QString());
}

void T_HelpHandler::open(const QString& topic, const QString& anchor)
{
    qDebug() << "Переданный якорь " << anchor;
    request(topic, anchor);
}

QStringList T_HelpHandler::viewer_arguments(const QString& file_name, const QString& topic, const QString& anchor)
{
    // An empty topic drops the anchor too and passes the help file alone; otherwise the page
    // argument comes before the file name.
    if (topic.isEmpty())
        return {file_name};
    QString page = QLatin1Char('/') + topic + format;
    if (!anchor.isEmpty())
        page += anchor_sep + anchor;
    return {linux_programm_url_key, page, file_name};
}

void T_HelpHandler::request(const QString& new_topic, const QString& new_anchor)
{
    qDebug() << "Переданная топика " << new_topic;
    // Both checks come before topic and anchor are stored, so a rejected request leaves the
    // previous ones in place.
    if (!parent()) {
        qDebug() << "Передан нулевой указатель на родительское окно, не могу открыть справку";
        return;
    }
    if (file_name.isEmpty()) {
        qDebug() << "Имя переданного файла пустое, не могу открыть справку";
        return;
    }
    topic = new_topic;
    anchor = new_anchor;

    // QProcess cannot start again while running, and only one viewer is kept.
    if (process.state() != QProcess::NotRunning) {
        qDebug() << "Убиваю процесс";
        process.close();
    }

    const QString named_viewer = qEnvironmentVariable(viewer_env);
    if (!named_viewer.isEmpty())
        start_viewer(named_viewer);
    else if (QFileInfo::exists(file_name) && !QStandardPaths::findExecutable(linux_programm).isEmpty())
        start_viewer(linux_programm);
    else
        open_html_page();
}

void T_HelpHandler::start_viewer(const QString& program)
{
    // The help file is the last argument in either form viewer_arguments returns.
    const QStringList arguments = viewer_arguments(file_name, topic, anchor);
    qDebug() << "Открываю справку " << arguments.last();
    process.setProgram(program);
    process.setArguments(arguments);
    process.start();
}

void T_HelpHandler::open_html_page()
{
    const QDir help_dir = QFileInfo(file_name).absoluteDir();
    // Pages lie in the help file's folder; a missing topic page falls back to the start page, and
    // when that is missing too, nothing opens.
    QString page = help_dir.filePath(topic.isEmpty() ? start_page : topic + format);
    const bool topic_page = QFileInfo::exists(page);
    if (!topic_page) {
        qDebug() << "Нет страницы справки " << page;
        page = help_dir.filePath(start_page);
        if (!QFileInfo::exists(page))
            return;
    }
    QUrl url = QUrl::fromLocalFile(page);
    // The anchor applies only to the topic's own page, never to the start page used in its place.
    if (topic_page && !topic.isEmpty() && !anchor.isEmpty())
        url.setFragment(anchor);
    if (!open_url(url)) {
        qDebug() << "Не удалось открыть страницу справки " << url.toString();
        show_in_browser(url);
    }
}

// Read-only, its links lead from page to page; it never keeps the program running on its own.
void T_HelpHandler::show_in_browser(const QUrl& url)
{
    if (!help_browser) {
        help_browser = std::make_unique<QTextBrowser>();
        help_browser->setObjectName(QStringLiteral("help_browser"));
        help_browser->setWindowTitle(help_window_title);
        help_browser->setAttribute(Qt::WA_QuitOnClose, false);
        help_browser->resize(help_window_width, help_window_height);
    }
    // The links in the text's own colour, underlined: the default blue can hardly be read on a dark design.
    help_browser->ensurePolished();
    // Rebuilt on every show, after ensurePolished, so the link colour follows a design changed
    // since the last request.
    help_browser->document()->setDefaultStyleSheet(
        QStringLiteral("a { color: %1; }").arg(help_browser->palette().color(QPalette::Text).name()));
    help_browser->setSource(url);
    help_browser->show();
    help_browser->raise();
    help_browser->activateWindow();
}

void T_HelpHandler::process_started()
{
    qDebug() << "Процесс запущен";
}

void T_HelpHandler::process_finished(int, QProcess::ExitStatus)
{
    qDebug() << "Завершаю процесс";
}

// A viewer that cannot be started leaves the pages beside the help file.
void T_HelpHandler::process_err(QProcess::ProcessError error)
{
    qDebug() << "Не удалось запустить файл справки " << QMetaEnum::fromType<QProcess::ProcessError>().valueToKey(error);
    // Other errors, such as a crash after starting, are only logged.
    if (error == QProcess::FailedToStart)
        open_html_page();
}

} // namespace Korvel::GUI
