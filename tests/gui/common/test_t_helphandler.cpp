#include "gui_fixtures.h"
#include "common/t_helphandler.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QUrl>

#include <signal.h>

using Korvel::GUI::T_HelpHandler;

namespace {

const QString help_file = QStringLiteral("/opt/ovra/documentation/Ovra-Setup3.chm");

struct Request {
    QString topic;
    QString anchor; // "-" asks with the one-argument form
};

struct ArgvCase {
    const char* name;
    QList<Request> requests;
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
        r.anchor == "-" ? handler.open(r.topic) : handler.open(r.topic, r.anchor);
        // Each viewer records itself before the next request ends it.
        ASSERT_EQ(viewer.wait_for_starts(++asked).size(), asked);
    }
    const auto starts = viewer.starts();
    EXPECT_EQ(starts.last().mid(1), GetParam().last_argv);
}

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
    ASSERT_EQ(kill(first_pid, 0), 0) << "the first viewer should still run";

    handler.open("History");
    ASSERT_EQ(viewer.wait_for_starts(2).size(), 2);
    EXPECT_NE(kill(first_pid, 0), 0) << "the first viewer should have been ended";
}

TEST(HelpHandler, WithoutParentOrFileNothingStarts)
{
    gui_test::FakeViewer viewer;
    QObject window;
    T_HelpHandler orphan(nullptr, help_file);
    T_HelpHandler nameless(&window, QString());
    orphan.open("Information");
    nameless.open("Information", "a");
    gui_test::wait_until([] { return false; }, 300);
    EXPECT_TRUE(viewer.starts().isEmpty());
}

// Records the pages that the desktop is asked to open, in place of xdg-open.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    UrlRecorder() { QDesktopServices::setUrlHandler("file", this, "record"); }
    ~UrlRecorder() override { QDesktopServices::unsetUrlHandler("file"); }
    QList<QUrl> urls;
public slots:
    void record(const QUrl& url) { urls.append(url); }
};

class HelpPages : public gui_test::WorkFolderTest {};

TEST_F(HelpPages, WithoutViewerOrHelpFileTheShippedPageOpens)
{
    ASSERT_TRUE(QDir(work.path()).mkpath("documentation"));
    for (const char* page : {"documentation/index.html", "documentation/Events.html"}) {
        QFile file(work_path(page));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    UrlRecorder recorder;
    QObject window;
    T_HelpHandler handler(&window, work_path("documentation/Ovra-Setup3.chm"));

    handler.open("Events", "filter");
    handler.open("");
    handler.open("Absent_topic");

    ASSERT_EQ(recorder.urls.size(), 2);
    EXPECT_EQ(recorder.urls[0].toLocalFile(), work_path("documentation/Events.html"));
    EXPECT_EQ(recorder.urls[0].fragment(), "filter");
    EXPECT_EQ(recorder.urls[1].toLocalFile(), work_path("documentation/index.html"));
}

} // namespace

#include "test_t_helphandler.moc"
