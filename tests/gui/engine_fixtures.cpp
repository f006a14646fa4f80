/*
 * Fixtures that serve the DLMS test meter over loopback TCP or a pseudo-terminal, and drive engine
 * owners, the unit frame and the main window against it. T_HoldingMeter can stall one described
 * request on the peer's thread until the test releases it. Its flags live under one mutex and
 * condition variable, shared by the test thread and the peer thread. Owners and frames are built
 * on a T_BackFcnManager queue that SetUp creates before them and TearDown destroys after them.
 * Results travel from the owner's script_has_result signal through T_ResultRouter to a
 * T_RecordingReceiver. Connection helpers start a request, then wait until the connection page's
 * result line fills.
 */
#include "engine_fixtures.h"
#include "host_fixtures.h"

#include "pages/connection/t_cnctwidget.h"
#include "pages/readings/t_clockwidget.h"
#include "pages/readings/t_meterrdwidget.h"
#include "script/zr_scmd_clock.h"
#include "shell/t_commonframe.h"
#include "shell/t_unirwwidget.h"
#include "common/t_iconkeeper.h"
#include "common/t_workfolder.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QThread>
#include <QTreeWidget>

#include <algorithm>
#include <thread>

namespace gui_test {

using Korvel::GUI::T_ElmeterManager;
using Korvel::GUI::T_FrameWidget;

namespace {
// The description VM_DescribeApdu gives a read of the clock object; HoldClockReads matches
// requests against this text.
const std::string clock_read = "GET 8 0.0.1.0.0.255 2";
} // namespace

// ================= meter =================

void T_HoldingMeter::HoldClockReads()
{
    HoldRequests(clock_read);
}

void T_HoldingMeter::HoldRequests(std::string pRequest)
{
    // Set under the lock, so the peer thread sees the request text and the flag together. Clearing
    // pvHeld makes AwaitHeld wait for a new held read, not one from before.
    const std::lock_guard<std::mutex> lock(pvHoldMutex);
    pvHeldRequest = std::move(pRequest);
    pvHold = true;
    pvHeld = false;
}

bool T_HoldingMeter::AwaitHeld(TMs timeout)
{
    std::unique_lock<std::mutex> lock(pvHoldMutex);
    // The predicate is checked first, so a read already held returns true at once; false means the
    // timeout passed with nothing held.
    return pvHoldChanged.wait_for(lock, timeout, [this] { return pvHeld; });
}

void T_HoldingMeter::Release()
{
    {
        const std::lock_guard<std::mutex> lock(pvHoldMutex);
        // The flag is cleared under the lock and the notify comes after, so the waiting peer
        // wakes, re-checks !pvHold and answers. pvHold stays false, so later reads pass until
        // HoldRequests is called again.
        pvHold = false;
    }
    pvHoldChanged.notify_all();
}

bool T_HoldingMeter::VM_OnApdu(const Korvel::System::TByteVector& pRequest, Korvel::System::TByteVector& pAnswer)
{
    // The description is built outside the lock so the peer does no parsing while holding it.
    const std::string request = VM_DescribeApdu(pRequest);
    {
        std::unique_lock<std::mutex> lock(pvHoldMutex);
        if (pvHold && request == pvHeldRequest) {
            pvHeld = true;
            // Wakes AwaitHeld before this thread blocks. The wait releases the mutex, which lets
            // Release take it.
            pvHoldChanged.notify_all();
            // Bounded by C_PeerMaxWait, so a test that never releases still lets the peer answer
            // and stop in the end.
            pvHoldChanged.wait_for(lock, Korvel::Test::C_PeerMaxWait, [this] { return !pvHold; });
        }
    }
    // The real answer is built only after the lock is gone, so a concurrent HoldRequests or
    // Release is never blocked by it.
    return T_DlmsTestMeter::VM_OnApdu(pRequest, pAnswer);
}

namespace {
// The objects, the clock and the public client.
void furnish(Korvel::Test::T_DlmsTestMeter& meter, const std::vector<Korvel::Test::S_TestObject>& objects)
{
    for (const Korvel::Test::S_TestObject& object : objects)
        meter.AddObject(object.ClassId, object.Obis, 2, object.Value);
    Korvel::Test::TestMeter_AddClock(meter);
    meter.AddClient(metpr_test::C_Public, Korvel::Test::E_DlmsAuth::None);
}
} // namespace

// Delegates with the fixture's own holding meter as the one served.
T_MeterOnTcp::T_MeterOnTcp(const std::vector<Korvel::Test::S_TestObject>& objects) : T_MeterOnTcp(meter, objects) {}

T_MeterOnTcp::T_MeterOnTcp(Korvel::Test::T_DlmsTestMeter& chosen, const std::vector<Korvel::Test::S_TestObject>& objects)
    : served(chosen)
{
    // The meter is fully furnished before the peer starts accepting, so the first connection finds
    // every object and client.
    furnish(served, objects);
    tcp = Korvel::Test::T_TcpPeer::Serving([this](Korvel::Test::T_FdChannel& channel) { served.Serve(channel); });
}

T_MeterOnTcp::~T_MeterOnTcp()
{
    // A held read would keep the peer's thread, and so its destructor, waiting.
    meter.Release();
}

Korvel::Elmeter::T_ConnectParams T_MeterOnTcp::params() const
{
    Korvel::Elmeter::T_ConnectParams params = engine_test::T_TcpMeter::TcpParams(tcp->Port());
    // The test meter answers at once, but a loaded machine under the sanitizers may leave a thread unscheduled
    // for seconds: the margin keeps a slow answer from ending as a time-out and a failed connection.
    params.TimeOutRead = 10000;
    params.TimeOutConnect = 10000;
    return params;
}

// Same order as the TCP meter: objects first, then the peer thread that serves them.
T_MeterOnPty::T_MeterOnPty(const std::vector<Korvel::Test::S_TestObject>& objects)
{
    furnish(meter, objects);
    peer = pty.RunPeer([this](Korvel::Test::T_FdChannel& channel) { meter.Serve(channel); });
}

T_MeterOnPty::~T_MeterOnPty()
{
    // The release comes before the peer is stopped; a held read would otherwise keep the peer's
    // thread, and with it peer.reset, waiting.
    meter.Release();
    peer.reset();
}

Korvel::Elmeter::T_ConnectParams T_MeterOnTcp::configurator_params()
{
    // The client is added to the meter on the line before the parameters are built, so a
    // connection using them finds it.
    served.AddClient(metpr_test::C_Configurator, Korvel::Test::E_DlmsAuth::HLS_AES,
                    metpr_test::Utf8(metpr_test::C_HlsAesKey));
    Korvel::Elmeter::T_ConnectParams configurator = params();
    configurator.DLMS_ClientType = Korvel::Elmeter::C_DLMSCln_Configurator;
    configurator.SecMech = Korvel::Elmeter::C_SecMech_AES128;
    // The same key the meter's client was given, so the authentication succeeds.
    configurator.AutPassword = metpr_test::C_HlsAesKey;
    return configurator;
}

Korvel::Elmeter::T_ConnectParams T_MeterOnTcp::reader_params()
{
    // The reader client with its LLS password on the served meter, matched by the password set
    // below.
    served.AddClient(metpr_test::C_Reader, Korvel::Test::E_DlmsAuth::LLS, metpr_test::Utf8(metpr_test::C_LlsPassword));
    Korvel::Elmeter::T_ConnectParams reader = params();
    reader.DLMS_ClientType = Korvel::Elmeter::C_DLMSCln_Reader;
    reader.AutPassword = metpr_test::C_LlsPassword;
    return reader;
}

// ================= result road =================

void T_ResultRouter::watch(T_ElmeterManager* owner)
{
    // The router is the connection's context, so the connection ends with the router; owner is
    // captured to know who reported.
    connect(owner, &T_ElmeterManager::script_has_result, this, [this, owner] { route(owner); });
}

void T_ResultRouter::route(T_ElmeterManager* owner)
{
    // Recorded before fetching, so reports also counts the reports whose fetch failed.
    reports.push_back(owner->unit_name);
    Korvel::Elmeter::T_MeterScript script;
    std::wstring err;
    // A failed fetch is counted and nothing is delivered.
    if (!owner->get_script_result(err, script)) {
        ++fetch_failures;
        return;
    }
    ++fetched;
    // Only a recording receiver gets the result; any other waiter is skipped, though fetched still
    // counts it. The entry also notes whether routing ran on the GUI thread, and when.
    if (auto* receiver = qobject_cast<T_RecordingReceiver*>(owner->get_waiter()))
        receiver->results.push_back({owner->unit_name, std::move(script), owner->get_waiter_info(),
                                     QThread::currentThread() == QApplication::instance()->thread(),
                                     std::chrono::steady_clock::now()});
}

// ================= fixture =================

void EngineOwnerTest::SetUp()
{
    WorkFolderTest::SetUp();
    // The queue exists before any owner, since make_owner hands it to each owner's engine.
    queue = std::make_unique<Korvel::GUI::T_BackFcnManager>(nullptr, &log.Master);
}

void EngineOwnerTest::TearDown()
{
    // The queue goes before the work folder's teardown; owners made by make_owner belong to the
    // test and must already be gone.
    queue.reset();
    WorkFolderTest::TearDown();
}

std::unique_ptr<T_ElmeterManager> EngineOwnerTest::make_owner(const QString& name)
{
    auto owner = std::make_unique<T_ElmeterManager>(nullptr, &log.Master, name);
    std::wstring err;
    // EXPECT rather than ASSERT, so the owner is still returned, watched, when init fails, and the
    // engine's error text is shown.
    EXPECT_TRUE(owner->init_elmeter(err, &log.Master, &Korvel::GUI::T_BackFcnManager::elmeter_back_fcn,
                                    queue.get(), owner.get()))
        << QString::fromStdWString(err).toStdString();
    router.watch(owner.get());
    return owner;
}

std::unique_ptr<T_ElmeterManager> EngineOwnerTest::connected_owner(const QString& name, const T_MeterOnTcp& meter)
{
    std::unique_ptr<T_ElmeterManager> owner = make_owner(name);
    std::wstring err;
    // Connects with the meter's public-client parameters; a failure is reported but the owner is
    // still returned.
    EXPECT_TRUE(owner->do_connect(err, meter.params())) << QString::fromStdWString(err).toStdString();
    return owner;
}

// Static, so shared by every spied owner and every test; reset zeroes them between uses.
std::atomic<int> T_CallBackSpy::cancel_polls{0};
std::atomic<int> T_CallBackSpy::cancel_stops{0};
std::atomic<std::chrono::steady_clock::rep> T_CallBackSpy::end_time{0};

bool T_CallBackSpy::back_fcn(int reason, void* main_param, void* ext_param)
{
    // The real call-back runs first and its answer is returned unchanged, so spying does not alter
    // the run.
    const bool answer = Korvel::GUI::T_BackFcnManager::elmeter_back_fcn(reason, main_param, ext_param);
    if (reason == Korvel::Elmeter::C_BFReason_CheckCancel) {
        ++cancel_polls;
        // A false answer to a cancel check is counted as a stop.
        if (!answer)
            ++cancel_stops;
    } else if (reason == Korvel::Elmeter::C_BFReason_EndScript) {
        // Stored as a raw tick count so it fits an atomic; 0 means no end since the last reset.
        end_time = std::chrono::steady_clock::now().time_since_epoch().count();
    }
    return answer;
}

void T_CallBackSpy::reset()
{
    cancel_polls = 0;
    cancel_stops = 0;
    end_time = 0;
}

Korvel::Elmeter::T_MeterScript clock_result(const std::function<void(Korvel::Elmeter::T_ScriptCmd_GetClock&)>& set)
{
    Korvel::Elmeter::T_MeterScript script;
    set(*static_cast<Korvel::Elmeter::T_ScriptCmd_GetClock*>(script.AddNewItem(Korvel::Elmeter::C_SCTag_GetClock)));
    script.Result = true;
    return script;
}

bool furnish_reference_files()
{
    using Korvel::GUI::T_WorkFolder;
    const QString informer = QDir::current().filePath(T_WorkFolder::informer_name);
    QString error;
    // mkpath runs first; if it fails, copy_missing is not attempted and the result is false.
    return QDir().mkpath(informer) && T_WorkFolder::copy_missing(T_WorkFolder::informer_resource_dir, informer, error);
}

Korvel::Elmeter::T_MeterScript test_script()
{
    Korvel::Elmeter::T_MeterScript script;
    script.AddNewItem(Korvel::Elmeter::C_SCTag_Test);
    return script;
}

bool await_engine_state(const T_ElmeterManager& owner, Korvel::Elmeter::E_MeterObjectState state, TMs timeout)
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    // Polls once a millisecond with no event processing until the state matches, or until a check
    // finds the deadline passed.
    while (owner.get_elmeter()->GetState() != state) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(TMs(1));
    }
    return true;
}

std::vector<Korvel::GUI::S_BFTimerItem> take_all(Korvel::GUI::T_BackFcnManager& queue)
{
    std::vector<Korvel::GUI::S_BFTimerItem> items;
    Korvel::GUI::S_BFTimerItem item;
    // get_item returning false means it gave an item; true ends the loop with the queue empty.
    while (!queue.get_item(item))
        items.push_back(item);
    return items;
}

// ================= the unit frame =================

void FrameSignals::watch(T_FrameWidget& frame)
{
    using namespace Korvel::GUI;
    // qOverload picks the four-argument script_started among its overloads.
    QObject::connect(&frame, qOverload<const QString&, uint8_t, uint8_t, uint8_t>(&T_FrameWidget::script_started),
                     [this](const QString& name, uint8_t mode, uint8_t sub, uint8_t cm) {
                         add({"started", name, mode, sub, cm});
                     });
    QObject::connect(&frame, qOverload<const QString&, uint8_t, uint8_t, uint8_t>(&T_FrameWidget::script_stopped),
                     [this](const QString& name, uint8_t mode, uint8_t sub, uint8_t cm) {
                         add({"stopped", name, mode, sub, cm});
                     });
    QObject::connect(&frame, &T_FrameWidget::unit_has_state,
                     [this](const QString& name, E_UnitState state) { add({"state", name, state}); });
    QObject::connect(&frame, &T_FrameWidget::have_new_cnct,
                     [this](const QString& device, const QString& old, E_Type_of_Clients kind, E_Protocols protocol,
                            unsigned cm_count) { add({"new", device, old, kind, protocol, cm_count}); });
    QObject::connect(&frame, &T_FrameWidget::connection_failed,
                     [this](const QString& name, std::wstring state, std::wstring error) {
                         add({"failed", name, QString::fromStdWString(state), QString::fromStdWString(error)});
                     });
    QObject::connect(&frame, qOverload<const QString&, E_TabMode, uint8_t, uint8_t>(&T_FrameWidget::unit_in_mode),
                     [this](const QString& unit, E_TabMode mode, uint8_t src, uint8_t dist) {
                         add({"mode", unit, mode, src, dist});
                     });
    // The longer unit_in_mode overload also writes "mode" lines, with the profile and tab
    // appended.
    QObject::connect(
        &frame,
        qOverload<const QString&, E_TabMode, uint8_t, uint8_t, const QString&, T_ConfigurationWidget::E_ConfigTab>(
            &T_FrameWidget::unit_in_mode),
        [this](const QString& unit, E_TabMode mode, uint8_t src, uint8_t dist, const QString& profile,
               T_ConfigurationWidget::E_ConfigTab tab) { add({"mode", unit, mode, src, dist, profile, tab}); });
}

QStringList FrameSignals::of(const QString& kind) const
{
    QStringList found;
    for (const QString& line : lines)
        if (line.startsWith(kind + '|'))
            found << line;
    return found;
}

void FrameSignals::add(const QVariantList& fields)
{
    QStringList line;
    for (const QVariant& field : fields)
        line << field.toString();
    // For example, {"failed", "U1", "s", "e"} becomes "failed|U1|s|e".
    lines << line.join('|');
}

void Frame::SetUp()
{
    WorkFolderTest::SetUp();
    queue = std::make_unique<Korvel::GUI::T_BackFcnManager>(nullptr, &log.Master);
    frame = std::make_unique<T_FrameWidget>(nullptr, &log.Master, queue.get(), nullptr, nullptr);
    // Watched at once, so lines hold every signal from the frame's start.
    signals_.watch(*frame);
}

void Frame::TearDown()
{
    // The frame, with the owners it holds, goes before the queue; the reverse order would leave
    // them reporting into a freed queue.
    frame.reset();
    queue.reset();
    WorkFolderTest::TearDown();
}

Korvel::GUI::T_CnctWidget& Frame::cnct() const
{
    return *frame->get_cnct_widget();
}

Korvel::GUI::T_ClockWidget& Frame::clock() const
{
    return *frame->get_clock_widget();
}

Korvel::GUI::T_UniRWWidget& Frame::read() const
{
    return with_pages(frame->get_read_widget());
}

Korvel::GUI::T_UniRWWidget& Frame::write() const
{
    return with_pages(frame->get_write_widget());
}

QTabWidget* Frame::tabs() const
{
    // Found by object name; nullptr if the frame has no such child.
    return frame->findChild<QTabWidget*>("mode_tab_widget");
}

QString Frame::connect_unit(const Korvel::Elmeter::T_ConnectParams& params, const QString& requested)
{
    // Emits the page's own request signal, just as a click on the page would.
    return await_connection(*frame, [&] { emit cnct().has_cnct_request(requested, params); });
}

std::ptrdiff_t Frame::live_engines()
{
    // Inits logged minus engine deletions logged; for example, 3 "Init - OK" lines and 1 "delete
    // thread" line give 2.
    return static_cast<std::ptrdiff_t>(log.LinesWith(L"TElmeter::Init - OK").size()) -
        static_cast<std::ptrdiff_t>(log.LinesWith(L"~TElmeter: delete thread").size());
}

void Frame::drain_by_hand(const QString& unit)
{
    Korvel::GUI::T_ElmeterManager* owner = frame->get_elmeter(unit);
    ASSERT_NE(owner, nullptr);
    // Waits until the engine holds its result, so draining starts only once there is something to
    // drain.
    ASSERT_TRUE(await_engine_state(*owner, Korvel::Elmeter::C_MetState_ResultComplette));
    // Up to 500 ticks about 10 ms apart, roughly 5 s in all. draining is true only during a tick,
    // so code it triggers can tell it runs inside a drain.
    for (int i = 0; i < 500 && frame->get_unit_state(unit) != Korvel::GUI::C_UnitState_Idle; ++i) {
        draining = true;
        queue->bf_timer_timeout();
        draining = false;
        QThread::msleep(10);
    }
    ASSERT_EQ(frame->get_unit_state(unit), Korvel::GUI::C_UnitState_Idle);
}

QString FrameOnMeter::connected(const T_MeterOnTcp& meter)
{
    const QString unit = connect_unit(meter.params());
    EXPECT_FALSE(unit.isEmpty());
    // Cleared, so a test sees only the signals that follow the connection.
    signals_.lines.clear();
    return unit;
}

void FrameOnMeter::run(const QString& unit, Korvel::Elmeter::T_MeterScript& script, QWidget* waiter,
                       const QVariant& info)
{
    run(unit, [&] { frame->try_script(unit, &script, waiter, info); });
}

void FrameOnMeter::run(const QString& unit, const std::function<void()>& start)
{
    // Counts idle-state lines before the start, so only a new one ends the wait; for example, with
    // 2 before, the wait needs 3.
    const int idle_before = static_cast<int>(signals_.lines.count("state|" + unit + "|1"));
    start();
    EXPECT_TRUE(wait_until([&] { return signals_.lines.count("state|" + unit + "|1") > idle_before; }));
}

QStringList FrameOnMeter::read_network_tab(const QString& unit)
{
    using Korvel::GUI::T_MeterRdWidget;
    T_MeterRdWidget& page = *read().mtr_rd_widget;
    // Filled as for a configurator on DLMS, so the page shows the unit as a user would see it.
    page.fill(unit, frame->get_unit_state(unit), Korvel::GUI::C_TOC_Configurator, Korvel::GUI::C_Prot_DLMS,
              Korvel::GUI::C_MPh_Phases);
    // The network tab is made current before the update, so the click reads that tab's table.
    page.findChild<QTabWidget*>("meter_rd_tab_widget")->setCurrentIndex(T_MeterRdWidget::C_RdTab_MainParam);
    const int idle_before = static_cast<int>(signals_.lines.count("state|" + unit + "|1"));
    page.findChild<QPushButton*>("update_button")->click();
    EXPECT_TRUE(wait_until([&] { return signals_.lines.count("state|" + unit + "|1") > idle_before; }));
    const QTableWidget* table = page.findChild<QTableWidget*>("main_param_table");
    QStringList rows;
    for (int row = 0; row < table->rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < table->columnCount(); ++column)
            cells << table->item(row, column)->text();
        // Each row becomes one string, for example "name|value".
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

QString await_connection(T_FrameWidget& frame, const std::function<void()>& request)
{
    QString registered;
    // Gone at the return, and the connection with it.
    QObject listener;
    QObject::connect(&frame, &T_FrameWidget::have_new_cnct, &listener,
                     [&registered](const QString& device) { registered = device; });
    auto* result_line = frame.get_cnct_widget()->findChild<QLineEdit*>("rezult_edit");
    // Cleared first, so an earlier outcome's text is not mistaken for this request's.
    result_line->clear();
    request();
    // The result line filling is the outcome. registered stays empty if no have_new_cnct came,
    // meaning the unit was not registered.
    if (!wait_until([result_line] { return !result_line->text().isEmpty(); })) {
        ADD_FAILURE() << "no outcome of the connection request";
        return {};
    }
    return registered;
}

QString cnct_shows(const Korvel::GUI::T_CnctWidget& page)
{
    QStringList buttons;
    // Checked in this order, so an enabled connect button's text comes before cancel's.
    for (const char* name : {"cnct_button", "cancel_button"}) {
        const auto* button = page.findChild<QPushButton*>(name);
        if (button->isEnabled())
            buttons << button->text();
    }
    // The optoport button being enabled is what tells editing apart from browsing.
    const bool editing = page.findChild<QRadioButton*>("optoport_button")->isEnabled();
    return QStringList{editing ? "editing" : "browsing", buttons.join(','),
                       page.findChild<QLineEdit*>("rezult_edit")->text()}
        .join('|');
}

// ================= the main window =================

void MainWindowFixture::TearDown()
{
    // The window goes before the work folder's teardown.
    window.reset();
    WorkFolderTest::TearDown();
}

Korvel::GUI::T_MainWindow& MainWindowFixture::open()
{
    // Icons are set up before the window is built.
    Korvel::GUI::T_IconKeeper::init();
    window = std::make_unique<Korvel::GUI::T_MainWindow>("Ovra-Setup3", "1.3.1", nullptr);
    // Shown, so the tree has real item rectangles for click to aim at.
    window->show();
    return *window;
}

QTreeWidget* MainWindowFixture::tree() const
{
    return window->findChild<QTreeWidget*>("main_tree");
}

QTreeWidgetItem* MainWindowFixture::root(int index) const
{
    return tree()->topLevelItem(index);
}

Korvel::GUI::T_CommonFrame& MainWindowFixture::frame() const
{
    return *window->get_common_frame();
}

Korvel::GUI::T_UniRWWidget& MainWindowFixture::read() const
{
    return with_pages(frame().get_read_widget());
}

Korvel::GUI::T_CnctWidget& MainWindowFixture::cnct() const
{
    return *frame().get_cnct_widget();
}

void MainWindowFixture::click(QTreeWidgetItem* item)
{
    // Scrolled first, so the item's rectangle lies inside the viewport.
    tree()->scrollToItem(item);
    // Near the start of the text: a long text may reach past a narrow tree.
    const QRect rect = tree()->visualItemRect(item);
    // At most 20 px from the left: a 300 px wide row is clicked at left+20, a 30 px one at
    // left+15.
    QTest::mouseClick(tree()->viewport(), Qt::LeftButton, {},
                      QPoint(rect.left() + std::min(rect.width() / 2, 20), rect.center().y()));
}

QString MainWindowOnMeter::connect_through_tree(const Korvel::Elmeter::T_ConnectParams& params)
{
    // The first root is clicked so the connection page is the one showing; the request then goes
    // under the new-connection name.
    click(root(0));
    return await_connection(*frame().get_frame(), [&] { emit cnct().has_cnct_request(new_cnct, params); });
}

QString MainWindowOnMeter::connect_through_page(const std::function<void(const PageControls&)>& choose)
{
    click(root(0));
    const PageControls controls(&cnct());
    choose(controls);
    // The test's choices are applied before the click; the outcome is awaited on the frame the
    // common frame holds.
    return await_connection(*frame().get_frame(), [&] { controls.child<QPushButton>("cnct_button")->click(); });
}

} // namespace gui_test
