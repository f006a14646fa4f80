#include <QApplication>
#include <QEvent>
#include <QTemporaryDir>

#include <ctime>

#include <gtest/gtest.h>

// Qt's offscreen platform never frees its screen objects; nothing of ours hides behind these frames.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libqoffscreen.so\n"
           "leak:QScreen::QScreen\n"
           "leak:QPlatformScreen::QPlatformScreen\n"
           "leak:QWindowSystemInterface::handleScreenAdded\n"
           "leak:QtSharedPointer::ExternalRefCountData::getAndRef\n"
           "leak:QObject::QObject\n";
}

// glibc guards its time-zone state with a lock of its own that ThreadSanitizer cannot see: Qt's local-time
// calls on the GUI thread and the log writer's mktime both set it up under that lock.
extern "C" const char* __tsan_default_suppressions()
{
    return "race:tzset_internal\n";
}

extern "C" const char* __lsan_default_options()
{
    return "print_suppressions=0";
}

// A test that runs the program's event loop in the process leaves a quit posted for each window that closed last;
// delivered in a later test, it would end that test's every event loop (a dialog's exec among them) at once.
// It also leaves the program's style sheet on the application, under which a later test's pages would be polished
// as each widget is made (ten times the work of the program's own start, which styles its window once built).
class DropWhatTheProgramLeft : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo&) override
    {
        QCoreApplication::removePostedEvents(qApp, QEvent::Quit);
        qApp->setStyleSheet(QString());
    }
};

// Every GUI test runs offscreen, in a process of a few suites (one ctest entry), with the program's work
// folder in a temporary place so that nothing touches the real home folder.
int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Local times are those of the meters' users; Moscow keeps no daylight saving, so a test's times hold.
    qputenv("TZ", "Europe/Moscow");
    // A zone already taken up (by a local time read before main) would stay until something calls tzset:
    // the log writer's file hour would change in the middle of a test once Qt does.
    tzset();
    QTemporaryDir scratch;
    if (!scratch.isValid())
        return 1;
    qputenv("OVRA_HOME", scratch.filePath("ovra_home").toUtf8());
    qputenv("XDG_RUNTIME_DIR", scratch.path().toUtf8());

    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new DropWhatTheProgramLeft);
    return RUN_ALL_TESTS();
}
