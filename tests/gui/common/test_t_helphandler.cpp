/*
 * Tests T_HelpHandler, which shows a help topic in one of three ways: an external viewer started
 * with an argument list, the desktop's URL handling, or its own read-only text window.
 * gui_test::FakeViewer records each viewer start, so the argv tests check the last start's
 * arguments and one test checks that a new request ends the previous viewer. Other tests steer the
 * desktop side in three ways: replacing PATH with a folder that does or does not hold a do-nothing
 * xdg-open, catching file URLs with a handler, or swapping the static open_url hook. They write
 * HTML pages beside the help file to see which page and anchor open. One test also measures link
 * contrast in the own window under each design theme.
 */
#include "gui_fixtures.h"
#include "common/t_helphandler.h"
#include "common/t_visualmanager.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QUrl>

#include <algorithm>
#include <cmath>

#include <signal.h>

using Korvel::GUI::T_HelpHandler;

namespace {

// This path appears only as text in the recorded viewer arguments.
const QString help_file = QStringLiteral("/opt/ovra/documentation/Ovra-Setup3.chm");

struct Request {
    QString topic;
    QString anchor; // "-" asks with the one-argument form
};

struct ArgvCase {
    const char* name;
    QList<Request> requests;
    // The last start's arguments without their first entry; the process test reads that first
    // entry as the viewer's process id.
    QStringList last_argv;
};

class HelpViewerArgv : public ::testing::TestWithParam<ArgvCase> {};

TEST_P(HelpViewerArgv, EachRequestStartsTheViewerWithAnArgumentList)
{
    gui_test::FakeViewer viewer;
    QObject window;
    T_HelpHandler handler(&window, help_file);
    int asked = 0;
    for (const Request& r : GetParam().requests) {
        // The ternary only chooses which overload to call; open's result is not used.
        r.anchor == "-" ? handler.open(r.topic) : handler.open(r.topic, r.anchor);
        // Each viewer records itself before the next request ends it.
        ASSERT_EQ(viewer.wait_for_starts(++asked).size(), asked);
    }
    const auto starts = viewer.starts();
    EXPECT_EQ(starts.last().mid(1), GetParam().last_argv);
}

// A topic becomes -showPage /<topic>.html, with #<anchor> when an anchor is given. The anchor of
// one request does not carry over to the next. An empty topic passes only the help file, and any
// anchor is ignored.
INSTANTIATE_TEST_SUITE_P(
    Requests, HelpViewerArgv,
    ::testing::Values(
        ArgvCase{"topic", {{"Single_connection", "-"}}, {"-showPage", "/Single_connection.html", help_file}},
        ArgvCase{"topic_and_anchor", {{"Profiles", "plot"}}, {"-showPage", "/Profiles.html#plot", help_file}},
        ArgvCase{"anchor_then_none", {{"Profiles", "plot"}, {"Events", "-"}}, {"-showPage", "/Events.html", help_file}},
        ArgvCase{"no_topic", {{"", "-"}}, {help_file}},
        ArgvCase{"anchor_without_topic", {{"", "plot"}}, {help_file}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HelpHandler, SecondRequestEndsTheFirstViewer)
{
    gui_test::FakeViewer viewer;
    QObject window;
    T_HelpHandler handler(&window, help_file);
    handler.open("Information");
    const auto first = viewer.wait_for_starts(1);
    ASSERT_EQ(first.size(), 1);
    const pid_t first_pid = first[0][0].toInt();
    // kill with signal 0 sends nothing; it returns 0 only while the process exists.
    ASSERT_EQ(kill(first_pid, 0), 0) << "the first viewer should still run";

    handler.open("History");
    ASSERT_EQ(viewer.wait_for_starts(2).size(), 2);
    // The same probe fails after the second request, which shows the first viewer was ended before
    // or while the next one started.
    EXPECT_NE(kill(first_pid, 0), 0) << "the first viewer should have been ended";
}

TEST(HelpHandler, WithoutParentOrFileNothingStarts)
{
    gui_test::FakeViewer viewer;
    QObject window;
    // One handler has no parent and the other has no help file; neither may start a viewer.
    T_HelpHandler orphan(nullptr, help_file);
    T_HelpHandler nameless(&window, QString());
    orphan.open("Information");
    nameless.open("Information", "a");
    // The predicate never holds, so this only waits out its 300 timeout, giving a late start time
    // to be recorded.
    gui_test::wait_until([] { return false; }, 300);
    EXPECT_TRUE(viewer.starts().isEmpty());
}

// PATH while it lives: one folder, holding the desktop's launcher "xdg-open" (a script that does nothing) or
// not.
class LauncherPath {
public:
    // PATH becomes the temporary folder alone, so only the launcher written here can be found; the
    // destructor restores the former PATH.
    explicit LauncherPath(bool with_launcher)
        : former(qgetenv("PATH"))
    {
        if (with_launcher) {
            QFile launcher(QDir(folder.path()).filePath("xdg-open"));
            if (!launcher.open(QIODevice::WriteOnly) || launcher.write("#!/bin/sh\nexit 0\n") < 0)
                ADD_FAILURE() << "cannot write the launcher";
            launcher.close();
            // The owner's execute bit lets the script run as a command.
            launcher.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        qputenv("PATH", QFile::encodeName(folder.path()));
    }
    ~LauncherPath() { qputenv("PATH", former); }

private:
    // Members are destroyed after the destructor body, so the folder is removed only once PATH no
    // longer names it.
    QTemporaryDir folder;
    QByteArray former;
};

// Records the pages that the desktop is asked to open, in place of what xdg-open would show.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    // Sends every file URL given to QDesktopServices to record, so no page leaves the process; the
    // destructor removes the route.
    UrlRecorder() { QDesktopServices::setUrlHandler("file", this, "record"); }
    ~UrlRecorder() override { QDesktopServices::unsetUrlHandler("file"); }
    QList<QUrl> urls;
public slots:
    void record(const QUrl& url) { urls.append(url); }
};

class HelpPages : public gui_test::WorkFolderTest {};

TEST_F(HelpPages, WithoutViewerOrHelpFileTheShippedPageOrTheIndexOpens)
{
    ASSERT_TRUE(QDir(work.path()).mkpath("documentation"));
    for (const char* page : {"documentation/index.html", "documentation/Events.html"}) {
        QFile file(work_path(page));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    LauncherPath path(true);
    UrlRecorder recorder;
    QObject window;
    // Only the pages are written, not the help file, and no viewer is arranged, so each request
    // reaches the desktop, where the recorder catches it.
    T_HelpHandler handler(&window, work_path("documentation/Ovra-Setup3.chm"));

    handler.open("Events", "filter");
    handler.open("");
    handler.open("Absent_topic");

    // A topic without a page of its own shows the index.
    ASSERT_EQ(recorder.urls.size(), 3);
    EXPECT_EQ(recorder.urls[0].toLocalFile(), work_path("documentation/Events.html"));
    EXPECT_EQ(recorder.urls[0].fragment(), "filter");
    EXPECT_EQ(recorder.urls[1].toLocalFile(), work_path("documentation/index.html"));
    EXPECT_EQ(recorder.urls[2].toLocalFile(), work_path("documentation/index.html"));
}

// Pages beside the help file: the index and one topic with an anchor.
void write_help_pages(const QString& folder)
{
    ASSERT_TRUE(QDir().mkpath(folder));
    const std::pair<const char*, const char*> pages[] = {
        {"index.html", "<html><head><meta charset=\"utf-8\"></head>"
                       "<body><h1>Справка</h1><a href=\"Events.html\">События</a></body></html>"},
        {"Events.html", "<html><head><meta charset=\"utf-8\"></head>"
                        "<body><h1>События</h1><h2 id=\"filter\">Фильтр</h2></body></html>"}};
    for (const auto& [name, text] : pages) {
        QFile file(QDir(folder).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
}

// Where the desktop cannot show a page, the program's own read-only window shows it at its anchor; a topic
// without a page shows the index.
TEST_F(HelpPages, WhereTheDesktopCannotShowAPageTheProgramsOwnWindowDoes)
{
    write_help_pages(work_path("documentation"));
    // open_url is static and shared by every handler, so its former value is kept and put back at
    // the end.
    const T_HelpHandler::T_UrlOpener former = T_HelpHandler::open_url;
    QList<QUrl> offered;
    // Returning false reports that the desktop could not show the URL, which sends the handler on
    // to its own window.
    T_HelpHandler::open_url = [&offered](const QUrl& url) {
        offered.append(url);
        return false;
    };
    QObject window;
    T_HelpHandler handler(&window, work_path("documentation/Ovra-Setup3.chm"));
    // The own window is created only when it is first needed.
    EXPECT_EQ(handler.browser(), nullptr);

    handler.open("Events", "filter");
    QTextBrowser* browser = handler.browser();
    ASSERT_NE(browser, nullptr);
    EXPECT_TRUE(browser->isVisible());
    EXPECT_TRUE(browser->isReadOnly());
    EXPECT_EQ(browser->source().toLocalFile(), work_path("documentation/Events.html"));
    EXPECT_EQ(browser->source().fragment(), "filter");
    EXPECT_TRUE(browser->toPlainText().contains("Фильтр"));

    handler.open("Absent_topic", "filter");
    EXPECT_EQ(handler.browser(), browser) << "one window for every page";
    EXPECT_EQ(browser->source().toLocalFile(), work_path("documentation/index.html"));
    EXPECT_EQ(browser->source().fragment(), "");
    EXPECT_EQ(offered.size(), 2) << "the desktop is asked first";
    EXPECT_FALSE(browser->testAttribute(Qt::WA_QuitOnClose)) << "it never keeps the program running";
    T_HelpHandler::open_url = former;
}

// Without the desktop's launcher the desktop is not asked, where Qt would only print that it cannot open the
// page: the page opens in the program's own window at once, and nothing printed names it.
TEST_F(HelpPages, WithoutTheDesktopsLauncherTheOwnWindowShowsThePageAndNothingIsPrintedOfIt)
{
    write_help_pages(work_path("documentation"));
    LauncherPath path(false);
    // A lambda without captures can serve as a message handler, so it reaches the list through
    // this static pointer. It keeps only non-debug lines that name the page.
    static QStringList* printed = nullptr;
    QStringList lines;
    printed = &lines;
    const QtMessageHandler former = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&,
                                                              const QString& text) {
        if (type != QtDebugMsg && printed && text.contains("Events.html"))
            printed->append(text);
    });
    QObject window;
    T_HelpHandler handler(&window, work_path("documentation/Ovra-Setup3.chm"));
    handler.open("Events", "filter");
    // The former handler is restored before any check, so later output goes where it did before.
    qInstallMessageHandler(former);
    printed = nullptr;

    EXPECT_TRUE(lines.isEmpty()) << lines.join('\n').toStdString();
    ASSERT_NE(handler.browser(), nullptr);
    EXPECT_TRUE(handler.browser()->isVisible());
    EXPECT_EQ(handler.browser()->source().toLocalFile(), work_path("documentation/Events.html"));
    EXPECT_EQ(handler.browser()->source().fragment(), "filter");
}

// The relative luminance of a colour, and the contrast of two, as the web's accessibility guide counts them.
double help_luminance(const QColor& colour)
{
    // Linearises a 0..1 colour channel: values up to 0.03928 are divided by 12.92, and others go
    // through the power curve with exponent 2.4.
    const auto channel = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) + 0.0722 * channel(colour.blueF());
}

double help_contrast(const QColor& a, const QColor& b)
{
    const double lighter = std::max(help_luminance(a), help_luminance(b));
    const double darker = std::min(help_luminance(a), help_luminance(b));
    // The ratio runs from 1 to 21: black on white gives (1 + 0.05) / (0 + 0.05) = 21.
    return (lighter + 0.05) / (darker + 0.05);
}

// In each design the links of the program's own help window read against its background as its text does.
TEST_F(HelpPages, TheOwnWindowsLinksReadAgainstItsBackgroundInEachDesign)
{
    using Action = Korvel::GUI::T_DesignCustomStructAction;
    write_help_pages(work_path("documentation"));
    LauncherPath path(false);
    for (const int theme : {Action::C_DesignTheme_Dark, Action::C_DesignTheme_Light}) {
        SCOPED_TRACE(theme);
        // The assembled style sheet is set on the whole application, so it is cleared after the
        // loop, which keeps it from reaching later tests.
        qApp->setStyleSheet(
            Korvel::GUI::T_VisualManager::assemble({Action::C_DesignFamily_Custom, static_cast<uint32_t>(theme)}));
        QObject window;
        T_HelpHandler handler(&window, work_path("documentation/Ovra-Setup3.chm"));
        handler.open("");
        QTextBrowser* browser = handler.browser();
        ASSERT_NE(browser, nullptr);
        QColor link;
        // Keeps the foreground colour of the last anchor fragment found; the index page holds one
        // link.
        for (QTextBlock block = browser->document()->begin(); block.isValid(); block = block.next())
            for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment)
                if (fragment.fragment().charFormat().isAnchor())
                    link = fragment.fragment().charFormat().foreground().color();
        ASSERT_TRUE(link.isValid()) << "no link on the index";
        // The link must reach a ratio of at least 4.5 against the window's base colour.
        EXPECT_GE(help_contrast(link, browser->palette().color(QPalette::Base)), 4.5) << link.name().toStdString();
    }
    qApp->setStyleSheet(QString());
}

// A named viewer that cannot be started leaves the pages beside the help file.
TEST_F(HelpPages, AViewerThatCannotStartLeavesThePages)
{
    write_help_pages(work_path("documentation"));
    // The variable names a viewer that does not exist, so starting it fails; it is unset after the
    // wait.
    qputenv("OVRA_HELP_VIEWER", work_path("no-such-viewer").toUtf8());
    LauncherPath path(true);
    UrlRecorder recorder;
    QObject window;
    T_HelpHandler handler(&window, work_path("documentation/Ovra-Setup3.chm"));
    handler.open("Events", "filter");
    // The desktop call can come after open returns, so the test polls until a URL is recorded.
    EXPECT_TRUE(gui_test::wait_until([&] { return !recorder.urls.isEmpty(); }));
    qunsetenv("OVRA_HELP_VIEWER");
    ASSERT_EQ(recorder.urls.size(), 1);
    EXPECT_EQ(recorder.urls[0].toLocalFile(), work_path("documentation/Events.html"));
    EXPECT_EQ(recorder.urls[0].fragment(), "filter");
}

} // namespace

#include "test_t_helphandler.moc"
