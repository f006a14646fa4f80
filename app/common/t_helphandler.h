#pragma once

#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QTextBrowser;
class QUrl;

namespace Korvel::GUI {

// Starts the help viewer at a topic page, optionally at an anchor in it. Only one viewer started here runs
// at a time: each request ends the previous one.
//
// The viewer is the program named by OVRA_HELP_VIEWER, else "kchmviewer" when it is on PATH and the help
// file exists; otherwise, or when that viewer cannot be started, the topic's HTML page beside the help file
// (the index for a topic without one) is opened by the desktop, and where the desktop has no launcher
// ("xdg-open") or cannot show it, in a window of the program's own.
class T_HelpHandler : public QObject {
    Q_OBJECT

public:
    T_HelpHandler(QObject* parent, const QString& file_name);
    ~T_HelpHandler() override;

    void open(const QString& topic);
    void open(const QString& topic, const QString& anchor);

    // "-showPage", "/<topic>.html[#anchor]" and the help file; the file alone without a topic.
    static QStringList viewer_arguments(const QString& file_name, const QString& topic, const QString& anchor);

    // Hands a page to the desktop; false when it cannot show it. QDesktopServices::openUrl when the desktop's
    // launcher is on PATH, unless a test answers.
    using T_UrlOpener = std::function<bool(const QUrl& url)>;
    static T_UrlOpener open_url;

    // The program's own help window, once it was needed.
    QTextBrowser* browser() const { return help_browser.get(); }

private slots:
    void process_started();
    void process_finished(int exit_code, QProcess::ExitStatus status);
    void process_err(QProcess::ProcessError error);

private:
    void request(const QString& topic, const QString& anchor);
    void start_viewer(const QString& program);
    void open_html_page();
    void show_in_browser(const QUrl& url);

    QString file_name;
    QString topic;
    QString anchor;
    QProcess process;
    std::unique_ptr<QTextBrowser> help_browser;
};

} // namespace Korvel::GUI
