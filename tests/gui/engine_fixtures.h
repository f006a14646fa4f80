#pragma once

// The engine owner on the project's test meter: the DLMS test meter served on 127.0.0.1 with short
// time-outs, an owner initialised on the engine call-back queue as the unit frame does it, and a recording
// receiver with a small result road in place of a page and the frame.

#include "gui_fixtures.h"
#include "pages/connection/cnct_page_fixtures.h"
#include "pages/connection/fake_serial_ports.h"

#include "../elmeter/engine/engine_test_util.h"
#include "bridge/t_backfcnmanager.h"
#include "bridge/t_elmetermanager.h"
#include "pty_pair.h"
#include "shell/t_framewidget.h"
#include "shell/t_mainwindow.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QWidget>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace Korvel::Elmeter {
class T_ScriptCmd_GetClock;
} // namespace Korvel::Elmeter

namespace Korvel::GUI {
class T_ClockWidget;
class T_CnctWidget;
class T_CommonFrame;
class T_UniRWWidget;
} // namespace Korvel::GUI

namespace gui_test {

using TMs = std::chrono::milliseconds;

// The test meter whose answer to a read of its clock object can be held back: a read that lasts until the
// test releases it (or, bounded, until the peer's longest wait has passed).
class T_HoldingMeter : public Korvel::Test::T_DlmsTestMeter {
public:
    // The next reads of the clock wait for Release.
    void HoldClockReads();
    // The next requests the meter describes so ("GET 3 1.0.12.7.0.255 2") wait for Release.
    void HoldRequests(std::string pRequest);
    // True once a read is being held; the caller's thread waits, no events are processed.
    bool AwaitHeld(TMs timeout = engine_test::C_RunWait);
    // Lets every held read answer; later reads are not held.
    void Release();

protected:
    bool VM_OnApdu(const Korvel::System::TByteVector& pRequest, Korvel::System::TByteVector& pAnswer) override;

private:
    std::mutex pvHoldMutex;
    std::condition_variable pvHoldChanged;
    bool pvHold = false;
    bool pvHeld = false;
    std::string pvHeldRequest;
};

// The meter on a loopback port, answering the public client with the identification of the metpr tests.
class T_MeterOnTcp {
public:
    explicit T_MeterOnTcp(const std::vector<Korvel::Test::S_TestObject>& objects = metpr_test::Identification());
    // Serves the test's own meter in place of the holding one; it must outlive this.
    explicit T_MeterOnTcp(Korvel::Test::T_DlmsTestMeter& chosen,
                          const std::vector<Korvel::Test::S_TestObject>& objects = metpr_test::Identification());
    ~T_MeterOnTcp();

    // The public client on this meter, with time-outs short enough for tests.
    Korvel::Elmeter::T_ConnectParams params() const;
    // The configurator (HLS with AES) added to the meter; the parameters that reach it.
    Korvel::Elmeter::T_ConnectParams configurator_params();
    // The reader (LLS) added to the meter; the parameters that reach it.
    Korvel::Elmeter::T_ConnectParams reader_params();

    T_HoldingMeter meter;
    // The meter on the line: the holding one unless the test chose its own.
    Korvel::Test::T_DlmsTestMeter& served;
    std::unique_ptr<Korvel::Test::T_TcpPeer> tcp;
};

// The same meter on the master side of a pseudo-terminal, whose slave a serial connection opens.
class T_MeterOnPty {
public:
    explicit T_MeterOnPty(const std::vector<Korvel::Test::S_TestObject>& objects = metpr_test::Identification());
    ~T_MeterOnPty();

    // The device a serial connection opens.
    QString port() const { return QString::fromStdString(pty.SlaveName()); }

    T_HoldingMeter meter;
    Korvel::Test::T_PtyPair pty;
    std::unique_ptr<Korvel::Test::T_PeerThread> peer;
};

// In place of a page: every result that reaches it as the asker of a script.
class T_RecordingReceiver : public QWidget {
    Q_OBJECT

public:
    struct S_Result {
        QString unit;
        Korvel::Elmeter::T_MeterScript script;
        QVariant info;
        bool on_gui_thread = false;
        std::chrono::steady_clock::time_point when;
    };

    T_RecordingReceiver() : QWidget(nullptr) {}

    std::vector<S_Result> results;
};

// The frame's result road in small: when a watched owner reports the end of a run, its result is fetched and
// handed to the owner's waiter when that is a recording receiver.
class T_ResultRouter : public QObject {
    Q_OBJECT

public:
    void watch(Korvel::GUI::T_ElmeterManager* owner);

    int fetched = 0;
    int fetch_failures = 0;
    std::vector<QString> reports; // unit names, in the order the owners reported

private:
    void route(Korvel::GUI::T_ElmeterManager* owner);
};

// A test with the work folder, a live master log, the engine call-back queue and the result road.
class EngineOwnerTest : public WorkFolderTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // An owner on the queue, initialised as the unit frame does it and watched by the router.
    std::unique_ptr<Korvel::GUI::T_ElmeterManager> make_owner(const QString& name);
    // make_owner, connected to the meter.
    std::unique_ptr<Korvel::GUI::T_ElmeterManager> connected_owner(const QString& name, const T_MeterOnTcp& meter);

    engine_test::T_LiveLog log;
    std::unique_ptr<Korvel::GUI::T_BackFcnManager> queue;
    T_ResultRouter router;
};

// The engine call-back of an owner that a test watches: passes every call to the engine queue's call-back
// and counts what the test asks about. An owner on it does not know its queue, so the test empties the
// queue before the owner goes.
class T_CallBackSpy {
public:
    static bool back_fcn(int reason, void* main_param, void* ext_param);
    static void reset();

    static std::atomic<int> cancel_polls;
    static std::atomic<int> cancel_stops; // polls answered false
    // When the engine reported the end of its last run.
    static std::atomic<std::chrono::steady_clock::rep> end_time;
};

// The shipped reference files in the work folder's informer/, as the program gives its own work folder: the
// engine then knows the meter's model, what to read for it and the names of what it reads.
bool furnish_reference_files();

// A script of the meter with the connection test.
Korvel::Elmeter::T_MeterScript test_script();

// A clock read as the engine hands it back: the command filled by set, the run a success.
Korvel::Elmeter::T_MeterScript clock_result(const std::function<void(Korvel::Elmeter::T_ScriptCmd_GetClock&)>& set);

// Waits on the caller's thread, processing no events (so no drain tick runs), until the owner's engine is
// in the state.
bool await_engine_state(const Korvel::GUI::T_ElmeterManager& owner, Korvel::Elmeter::E_MeterObjectState state,
                        TMs timeout = engine_test::C_RunWait);

// Takes every record off the queue, as a drain would, without handling them.
std::vector<Korvel::GUI::S_BFTimerItem> take_all(Korvel::GUI::T_BackFcnManager& queue);

// The name the main window gives a connection that is not made yet.
inline const QString new_cnct = QStringLiteral("Новое соединение");

// ================= the unit frame on the test meter =================

// The frame's signals in the order they came, one line each: "started|unit|1|3|0", "stopped|...",
// "state|unit|0", "new|device|old|kind|protocol|modules", "failed|name|state|error", "mode|unit|...".
class FrameSignals {
public:
    void watch(Korvel::GUI::T_FrameWidget& frame);
    // The lines that begin with the kind.
    QStringList of(const QString& kind) const;

    QStringList lines;

private:
    void add(const QVariantList& fields);
};

// The unit frame on the engine call-back queue, with a live log, its signals followed and its failure
// dialogs answered.
class Frame : public WorkFolderTest {
protected:
    void SetUp() override;
    // The owners before the queue they report to.
    void TearDown() override;

    Korvel::GUI::T_CnctWidget& cnct() const;
    Korvel::GUI::T_ClockWidget& clock() const;
    Korvel::GUI::T_UniRWWidget& read() const;
    Korvel::GUI::T_UniRWWidget& write() const;
    QTabWidget* tabs() const;

    // Asks the frame to connect as the connection page does and waits for the outcome; the name the unit
    // was registered under, empty when it was not.
    QString connect_unit(const Korvel::Elmeter::T_ConnectParams& params, const QString& requested = new_cnct);
    // Engines started and not yet stopped, by the engines' own log lines.
    std::ptrdiff_t live_engines();
    // Once the unit's run has ended, drains the call-back queue by hand, processing no events, until the unit
    // is idle again; draining tells whether a drain is running.
    void drain_by_hand(const QString& unit);

    engine_test::T_LiveLog log;
    // No serial port of the machine's reaches the page's lists; a test names its own.
    FakeSerialPorts serial_ports;
    std::unique_ptr<Korvel::GUI::T_BackFcnManager> queue;
    std::unique_ptr<Korvel::GUI::T_FrameWidget> frame;
    FrameSignals signals_;
    DialogDriver dialogs;
    bool draining = false;
};

class FrameOnMeter : public Frame {
protected:
    // A unit of the meter, registered; the signals heard so far are forgotten.
    QString connected(const T_MeterOnTcp& meter);
    // Asks for the script as a page does and waits for the unit to become idle again.
    void run(const QString& unit, Korvel::Elmeter::T_MeterScript& script, QWidget* waiter,
             const QVariant& info = QVariant());
    // Runs what the call starts (a page's request) and waits for the unit to become idle again.
    void run(const QString& unit, const std::function<void()>& start);
    // The readings page's network tab read as the user reads it: the unit shown, the tab current, "Обновить"
    // clicked. The rows the table then shows, cells separated by '|'.
    QStringList read_network_tab(const QString& unit);
};

// Waits for the outcome of a connection request that the frame got from its connection page, shown in the
// page's result line: the name the unit was registered under, empty when it was not.
QString await_connection(Korvel::GUI::T_FrameWidget& frame, const std::function<void()>& request);

// What the connection page shows: "editing" or "browsing" (its method buttons), the buttons enabled
// ("Подключение", "Отмена", both or none) and the result line, separated by '|'.
QString cnct_shows(const Korvel::GUI::T_CnctWidget& page);

// ================= the main window =================

// The program's main window, opened by the test.
class MainWindowFixture : public WorkFolderTest {
protected:
    void TearDown() override;

    Korvel::GUI::T_MainWindow& open();
    QTreeWidget* tree() const;
    QTreeWidgetItem* root(int index) const;
    Korvel::GUI::T_CommonFrame& frame() const;
    Korvel::GUI::T_UniRWWidget& read() const;
    Korvel::GUI::T_CnctWidget& cnct() const;
    // A click of the mouse on the node.
    void click(QTreeWidgetItem* item);

    // No serial port of the machine's reaches the page's lists; a test names its own.
    FakeSerialPorts serial_ports;
    std::unique_ptr<Korvel::GUI::T_MainWindow> window;
};

class MainWindowOnMeter : public MainWindowFixture {
protected:
    // Connects through the tree as the user does: "Счётчики", then the connection page's request. The
    // name the unit was registered under, empty when it was not.
    QString connect_through_tree(const Korvel::Elmeter::T_ConnectParams& params);
    // Connects as the user does through the connection page: "Счётчики", the choices made on the page, then
    // "Подключение". The name the unit was registered under, empty when it was not.
    QString connect_through_page(const std::function<void(const PageControls&)>& choose);

    DialogDriver dialogs;
};

} // namespace gui_test
