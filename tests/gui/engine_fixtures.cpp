#include "engine_fixtures.h"

#include <QApplication>
#include <QThread>

#include <thread>

namespace gui_test {

using Korvel::GUI::T_ElmeterManager;

namespace {
const std::string clock_read = "GET 8 0.0.1.0.0.255 2";
} // namespace

// ================= meter =================

void T_HoldingMeter::HoldClockReads()
{
    const std::lock_guard<std::mutex> lock(pvHoldMutex);
    pvHold = true;
    pvHeld = false;
}

bool T_HoldingMeter::AwaitHeld(TMs timeout)
{
    std::unique_lock<std::mutex> lock(pvHoldMutex);
    return pvHoldChanged.wait_for(lock, timeout, [this] { return pvHeld; });
}

void T_HoldingMeter::Release()
{
    {
        const std::lock_guard<std::mutex> lock(pvHoldMutex);
        pvHold = false;
    }
    pvHoldChanged.notify_all();
}

bool T_HoldingMeter::VM_OnApdu(const Korvel::System::TByteVector& pRequest, Korvel::System::TByteVector& pAnswer)
{
    if (VM_DescribeApdu(pRequest) == clock_read) {
        std::unique_lock<std::mutex> lock(pvHoldMutex);
        if (pvHold) {
            pvHeld = true;
            pvHoldChanged.notify_all();
            pvHoldChanged.wait_for(lock, Korvel::Test::C_PeerMaxWait, [this] { return !pvHold; });
        }
    }
    return T_DlmsTestMeter::VM_OnApdu(pRequest, pAnswer);
}

T_MeterOnTcp::T_MeterOnTcp(const std::vector<Korvel::Test::S_TestObject>& objects)
{
    for (const Korvel::Test::S_TestObject& object : objects)
        meter.AddObject(object.ClassId, object.Obis, 2, object.Value);
    Korvel::Test::TestMeter_AddClock(meter);
    meter.AddClient(metpr_test::C_Public, Korvel::Test::E_DlmsAuth::None);
    tcp = Korvel::Test::T_TcpPeer::Serving([this](Korvel::Test::T_FdChannel& channel) { meter.Serve(channel); });
}

T_MeterOnTcp::~T_MeterOnTcp()
{
    // A held read would keep the peer's thread, and so its destructor, waiting.
    meter.Release();
}

Korvel::Elmeter::T_ConnectParams T_MeterOnTcp::params() const
{
    Korvel::Elmeter::T_ConnectParams params = engine_test::T_TcpMeter::TcpParams(tcp->Port());
    params.TimeOutRead = 1500;
    params.TimeOutConnect = 1500;
    return params;
}

// ================= result road =================

void T_ResultRouter::watch(T_ElmeterManager* owner)
{
    connect(owner, &T_ElmeterManager::script_has_result, this, [this, owner] { route(owner); });
}

void T_ResultRouter::route(T_ElmeterManager* owner)
{
    reports.push_back(owner->unit_name);
    Korvel::Elmeter::T_MeterScript script;
    std::wstring err;
    if (!owner->get_script_result(err, script)) {
        ++fetch_failures;
        return;
    }
    ++fetched;
    if (auto* receiver = qobject_cast<T_RecordingReceiver*>(owner->get_waiter()))
        receiver->results.push_back({owner->unit_name, std::move(script), owner->get_waiter_info(),
                                     QThread::currentThread() == QApplication::instance()->thread(),
                                     std::chrono::steady_clock::now()});
}

// ================= fixture =================

void EngineOwnerTest::SetUp()
{
    WorkFolderTest::SetUp();
    queue = std::make_unique<Korvel::GUI::T_BackFcnManager>(nullptr, &log.Master);
}

void EngineOwnerTest::TearDown()
{
    queue.reset();
    WorkFolderTest::TearDown();
}

std::unique_ptr<T_ElmeterManager> EngineOwnerTest::make_owner(const QString& name)
{
    auto owner = std::make_unique<T_ElmeterManager>(nullptr, &log.Master, name);
    std::wstring err;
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
    EXPECT_TRUE(owner->do_connect(err, meter.params())) << QString::fromStdWString(err).toStdString();
    return owner;
}

std::atomic<int> T_CallBackSpy::cancel_polls{0};
std::atomic<int> T_CallBackSpy::cancel_stops{0};
std::atomic<std::chrono::steady_clock::rep> T_CallBackSpy::end_time{0};

bool T_CallBackSpy::back_fcn(int reason, void* main_param, void* ext_param)
{
    const bool answer = Korvel::GUI::T_BackFcnManager::elmeter_back_fcn(reason, main_param, ext_param);
    if (reason == Korvel::Elmeter::C_BFReason_CheckCancel) {
        ++cancel_polls;
        if (!answer)
            ++cancel_stops;
    } else if (reason == Korvel::Elmeter::C_BFReason_EndScript) {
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

Korvel::Elmeter::T_MeterScript test_script()
{
    Korvel::Elmeter::T_MeterScript script;
    script.AddNewItem(Korvel::Elmeter::C_SCTag_Test);
    return script;
}

bool await_engine_state(const T_ElmeterManager& owner, Korvel::Elmeter::E_MeterObjectState state, TMs timeout)
{
    const auto end = std::chrono::steady_clock::now() + timeout;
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
    while (!queue.get_item(item))
        items.push_back(item);
    return items;
}

} // namespace gui_test
