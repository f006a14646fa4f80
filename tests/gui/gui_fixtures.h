#pragma once

#include "common/t_commonfcns.h"

#include <QDialog>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <utility>
#include <vector>

class QMessageBox;
class QPushButton;

// Readable failure messages for Qt texts.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace gui_test {

// A date and time field left open: any byte, any year, any milliseconds.
constexpr uint8_t any = 0xFF;
constexpr uint16_t any_year = 0xFFFF;
constexpr uint16_t any_msec = 0xFFFF;

// A temporary work folder with its config/, made the current folder for the test.
class WorkFolderTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    QString work_path(const QString& name) const { return work.filePath(name); }

    QTemporaryDir work;

private:
    QString former_current;
};

// Answers the next modal dialog that becomes active: polls until one is up, then hands it to the answer.
class ModalAnswerer {
public:
    explicit ModalAnswerer(std::function<void(QDialog*)> answer);
    bool answered() const { return done; }

private:
    QTimer timer;
    std::function<void(QDialog*)> answer;
    bool done = false;
};

// Answers the modal dialogs that open one after another, the n-th with the n-th step; steps left over when it
// goes are never run.
class ModalSteps {
public:
    using Step = std::function<void(QDialog*)>;

    explicit ModalSteps(std::vector<Step> steps) : steps(std::move(steps)) { arm(); }

    std::size_t answered() const { return next; }

private:
    void arm()
    {
        if (next < steps.size())
            answerers.push_back(std::make_unique<ModalAnswerer>([this](QDialog* dialog) {
                const Step step = steps[next++];
                arm();
                step(dialog);
            }));
    }

    std::vector<Step> steps;
    std::size_t next = 0;
    std::vector<std::unique_ptr<ModalAnswerer>> answerers;
};

// The file chooser's step: the file named and the dialog accepted; a chooser that stays open (a folder is
// entered, not taken) is closed as the user gives up.
ModalSteps::Step choose_file(const QString& path);

// A message box answered with OK once it is up; its title and text kept. on_open sees it first.
class MessageAnswer {
public:
    explicit MessageAnswer(std::function<void(QDialog*)> on_open = {});

    // Processes events until the box was answered, bounded.
    bool wait() const;
    bool answered() const { return answerer.answered(); }

    QString title;
    QString text;

private:
    ModalAnswerer answerer;
};

// Answers every message box with OK once it is up, while it lives; each kept as its title, '|' and its text.
class MessageBoxDriver {
public:
    MessageBoxDriver();
    // Processes events until count boxes were answered, bounded.
    bool wait(int count) const;

    QStringList seen;
    // When set, sees each box before it is answered (a picture of it, say).
    std::function<void(QMessageBox*)> on_open;

private:
    QTimer timer;
};

// A help viewer that records the arguments of each start as one line (fields separated by '|') and then
// stays up, so that a later request has a running viewer to end. OVRA_HELP_VIEWER names it.
class FakeViewer {
public:
    FakeViewer();
    ~FakeViewer();

    // Waits (bounded) until the n-th start has been recorded; the records so far, each the viewer's process
    // id followed by its arguments.
    QList<QStringList> wait_for_starts(int n) const;
    QList<QStringList> starts() const;

private:
    QTemporaryDir dir;
    QString record;
};

// Closes every failure dialog of the unit frame once it is up and keeps its three lines; while_open runs in
// the dialog's own event loop before it closes.
class DialogDriver {
public:
    struct S_Dialog {
        QString title;
        QString line;
        QString add;
    };

    DialogDriver();
    // From now on the test answers the dialogs itself.
    void stop() { timer.stop(); }

    std::vector<S_Dialog> seen;
    std::function<void()> while_open;

private:
    void poll();

    QTimer timer;
    bool busy = false;
};

// An injected write failure while it lives: the process may write no file bytes at all (the tests run as
// root, so permission bits would stop nothing).
class NoFileGrowth {
public:
    NoFileGrowth();
    ~NoFileGrowth();
    NoFileGrowth(const NoFileGrowth&) = delete;
    NoFileGrowth& operator=(const NoFileGrowth&) = delete;

private:
    rlimit former{};
    void (*former_handler)(int) = nullptr;
};

// Answers the question for a file name to save to with answer while it lives, keeping each question as the
// parent's name (named(parent)), caption, folder and filter.
class SaveQuestion {
public:
    explicit SaveQuestion(std::function<QString(QWidget*)> named);
    ~SaveQuestion();
    SaveQuestion(const SaveQuestion&) = delete;
    SaveQuestion& operator=(const SaveQuestion&) = delete;

    QString answer;
    QList<QStringList> questions;

private:
    const Korvel::GUI::T_CommonFcns::T_SaveFileQuestion former = Korvel::GUI::T_CommonFcns::ask_save_file_name;
};

// Shows the widget's window at size (its size hint when none), waits until it is on screen and saves the
// widget's picture as name in the test build folder, for a person to look at.
void shoot(QWidget* widget, const QString& name, QSize size = {});

// The widget held in its parent's layout, shot in a window of its own at size and then put back where it was.
void shoot_apart(QWidget* widget, const QString& name, QSize size);

// The widget of that name on the page; a test failure when it has none.
template <class T>
T* child(QWidget* page, const char* name)
{
    T* widget = page->findChild<T*>(name);
    EXPECT_NE(widget, nullptr) << name;
    return widget;
}

QPushButton* button(QWidget* page, const char* name);

// The whole file; "<missing>" when it cannot be read.
QByteArray whole_file(const QString& path);
// The bytes as the whole file; false when they could not be written.
bool write_whole_file(const QString& path, const QByteArray& bytes);

// Processes events until the condition holds or the time is up. The default bound is for what is sure to come:
// wide, so that a machine busy building beside the tests keeps it.
bool wait_until(const std::function<bool()>& condition, int timeout_ms = 60000);

} // namespace gui_test
