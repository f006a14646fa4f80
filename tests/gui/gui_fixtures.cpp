/*
 * Helpers for GUI tests that drive the program through Qt's event loop. Objects holding a timer
 * poll every 10 ms for the active modal dialog and answer it, and wait_until spins events until a
 * condition holds so the test can see the result. Other objects change process-wide state for as
 * long as they live and put it back in their destructor: the current folder, the help viewer's
 * environment variable, the file size limit with the SIGXFSZ handler, and the save-file-name hook.
 * An answering object must exist before the dialog's exec starts, because its timer fires inside
 * that nested loop.
 */
#include "gui_fixtures.h"

#include "common/t_unidialog.h"
#include "test_paths.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QThread>

#include <csignal>
#include <utility>

namespace gui_test {

void WorkFolderTest::SetUp()
{
    // An ASSERT in SetUp ends the test before its body runs, so the test always starts with the
    // work folder holding config/.
    ASSERT_TRUE(work.isValid());
    ASSERT_TRUE(QDir(work.path()).mkpath(QStringLiteral("config")));
    // Kept so that TearDown can restore it; while the test runs, relative paths resolve inside
    // work.
    former_current = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(work.path()));
}

void WorkFolderTest::TearDown()
{
    QDir::setCurrent(former_current);
}

ModalAnswerer::ModalAnswerer(std::function<void(QDialog*)> answer_fn)
    : answer(std::move(answer_fn))
{
    // The timer fires inside the exec loop of the very dialog it looks for, so the answer runs
    // while that dialog is up.
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [this] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        // The timer is stopped and done is set before the answer runs. An answer that spins events
        // or opens another dialog is therefore never handed a dialog a second time by this
        // answerer.
        timer.stop();
        done = true;
        answer(dialog);
    });
    timer.start();
}

ModalSteps::Step choose_file(const QString& path)
{
    return [path](QDialog* open) {
        auto* chooser = qobject_cast<QFileDialog*>(open);
        ASSERT_NE(chooser, nullptr);
        chooser->selectFile(path);
        // The chooser's own accept, which takes a file but enters a folder.
        open->accept();
        // Accepting with a folder selected enters that folder and leaves the chooser open;
        // rejecting it then ends exec as a user giving up would.
        if (chooser->isVisible())
            chooser->reject();
    };
}

MessageAnswer::MessageAnswer(std::function<void(QDialog*)> on_open)
    : answerer([this, on_open = std::move(on_open)](QDialog* dialog) {
          if (on_open)
              on_open(dialog);
          // Title and text are read only from a QMessageBox; any other dialog leaves them empty
          // and is still accepted.
          if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
              title = box->windowTitle();
              text = box->text();
          }
          dialog->accept();
      })
{
}

bool MessageAnswer::wait() const
{
    return wait_until([this] { return answerer.answered(); });
}

MessageBoxDriver::MessageBoxDriver()
{
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [this] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        // Each visible box is recorded and then accepted; a box titled Error with text Failed
        // gives "Error|Failed". The timer keeps running, so every later box is answered too.
        seen << box->windowTitle() + "|" + box->text();
        if (on_open)
            on_open(box);
        box->accept();
    });
    timer.start();
}

bool MessageBoxDriver::wait(int count) const
{
    // True once count boxes have been seen in total since construction, not count more after this
    // call.
    return wait_until([&] { return seen.size() >= count; });
}

namespace {
QString label_text(QDialog* dialog, const char* label)
{
    return dialog->findChild<QLabel*>(label)->text();
}
} // namespace

DialogDriver::DialogDriver()
{
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [this] { poll(); });
    timer.start();
}

void DialogDriver::poll()
{
    // A QPointer, because while_open may close or destroy the dialog; the later check then skips
    // accept.
    QPointer<Korvel::GUI::T_UniDialog> dialog =
        qobject_cast<Korvel::GUI::T_UniDialog*>(QApplication::activeModalWidget());
    if (busy || !dialog || !dialog->isVisible())
        return;
    // busy blocks re-entry: while_open may spin events, which lets the timer fire again for the
    // same dialog.
    busy = true;
    seen.push_back(
        {label_text(dialog, "title_label"), label_text(dialog, "main_label"), label_text(dialog, "add_label")});
    if (while_open)
        std::exchange(while_open, nullptr)();
    if (dialog)
        dialog->accept();
    busy = false;
}

FakeViewer::FakeViewer()
{
    record = dir.filePath(QStringLiteral("starts.txt"));
    const QString script = dir.filePath(QStringLiteral("viewer.sh"));
    QFile file(script);
    if (!file.open(QIODevice::WriteOnly))
        ADD_FAILURE() << "cannot write the fake viewer";
    // The script appends one line to record, holding its process id ($$) and then each argument
    // joined by '|'; a start with arguments a and b writes "<pid>|a|b". It then replaces itself
    // with sleep so that the process stays alive.
    file.write(QStringLiteral("#!/bin/sh\n"
                              "line=\"$$\"\n"
                              "for a in \"$@\"; do line=\"$line|$a\"; done\n"
                              "printf '%s\\n' \"$line\" >> '%1'\n"
                              "exec sleep 30\n")
                   .arg(record)
                   .toUtf8());
    file.close();
    // The owner's execute bit is needed so the script can be started as a program.
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("OVRA_HELP_VIEWER", script.toUtf8());
}

FakeViewer::~FakeViewer()
{
    qunsetenv("OVRA_HELP_VIEWER");
}

QList<QStringList> FakeViewer::starts() const
{
    QList<QStringList> result;
    QFile file(record);
    // A missing record file means no start yet, so the result is an empty list.
    if (!file.open(QIODevice::ReadOnly))
        return result;
    // Empty lines, such as the one after the final newline, are skipped.
    for (const QByteArray& line : file.readAll().split('\n'))
        if (!line.isEmpty())
            result.append(QString::fromUtf8(line).split(QLatin1Char('|')));
    return result;
}

QList<QStringList> FakeViewer::wait_for_starts(int n) const
{
    // The records are returned even when the wait timed out, so the caller must check the count.
    wait_until([&] { return starts().size() >= n; });
    return starts();
}

void shoot(QWidget* widget, const QString& name, QSize size)
{
    QWidget* window = widget->window();
    // An invalid size, the default, falls back to the window's size hint.
    window->resize(size.isValid() ? size : window->sizeHint());
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    EXPECT_TRUE(widget->grab().save(QDir(TestPath_ShotDir()).filePath(name)));
}

void shoot_apart(QWidget* widget, const QString& name, QSize size)
{
    QWidget* holder = widget->parentWidget();
    // Without a parent the widget becomes a window of its own, so shoot resizes and shows that
    // window rather than the old one.
    widget->setParent(nullptr);
    shoot(widget, name, size);
    widget->hide();
    if (!holder)
        return;
    // Reparenting leaves the widget hidden, so it is added to the holder's layout again, at the
    // layout's end, and then shown.
    widget->setParent(holder);
    if (QLayout* layout = holder->layout())
        layout->addWidget(widget);
    widget->show();
}

QByteArray whole_file(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

bool write_whole_file(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // A short write counts as a failure, just like a file that cannot be opened.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

bool wait_until(const std::function<bool()>& condition, int timeout_ms)
{
    QDeadlineTimer deadline(timeout_ms);
    // The condition is checked before the deadline, so one that already holds returns true even
    // with a timeout of 0. Each round processes events for at most 10 ms and then sleeps 5 ms.
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
    return true;
}

NoFileGrowth::NoFileGrowth()
{
    // SIGXFSZ is ignored so that a write past the limit fails with an error instead of ending the
    // test process. The former handler and limit are kept for the destructor.
    former_handler = std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &former);
    rlimit none = former;
    // Only the soft limit drops to 0; the hard limit stays, which lets the destructor raise the
    // soft limit back.
    none.rlim_cur = 0;
    setrlimit(RLIMIT_FSIZE, &none);
}

SaveQuestion::SaveQuestion(std::function<QString(QWidget*)> named)
{
    // The lambda reads answer at each call, so a test may set answer after construction. former
    // already holds the previous hook, taken by its member initializer.
    Korvel::GUI::T_CommonFcns::ask_save_file_name = [this, named = std::move(named)](
                                                        QWidget* parent, const QString& caption,
                                                        const QString& folder, const QString& filter) {
        questions << QStringList{named(parent), caption, folder, filter};
        return answer;
    };
}

SaveQuestion::~SaveQuestion()
{
    Korvel::GUI::T_CommonFcns::ask_save_file_name = former;
}

NoFileGrowth::~NoFileGrowth()
{
    // The limit is restored first and the handler after it, the reverse of the constructor.
    setrlimit(RLIMIT_FSIZE, &former);
    std::signal(SIGXFSZ, former_handler);
}

QPushButton* button(QWidget* page, const char* name)
{
    return child<QPushButton>(page, name);
}

} // namespace gui_test
