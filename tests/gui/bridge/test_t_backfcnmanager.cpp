#include "gui_fixtures.h"

#include "bridge/t_backfcnmanager.h"
#include "bridge/t_elmetermanager.h"

#include "values/zr_meterenums.h"
#include "zr_update_classes.h"

#include <QObject>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

using Korvel::GUI::S_BFTimerItem;
using Korvel::GUI::S_BFTimerItemProgress;
using Korvel::GUI::T_BackFcnManager;
using Korvel::GUI::T_ElmeterManager;
using Korvel::GUI::T_UpdBackFcnManager;
using namespace Korvel::Elmeter;

namespace {

// The owners whose script_has_result() came, in order.
struct EndRecorder {
    std::vector<QString> ends;

    void watch(T_ElmeterManager& owner)
    {
        QObject::connect(&owner, &T_ElmeterManager::script_has_result,
                         [this, &owner] { ends.push_back(owner.unit_name); });
    }
};

// A queue and two engine owners whose ends are recorded.
struct TwoOwners {
    T_BackFcnManager queue{nullptr, nullptr};
    T_ElmeterManager a{nullptr, nullptr, "A"};
    T_ElmeterManager b{nullptr, nullptr, "B"};
    EndRecorder recorder;

    TwoOwners()
    {
        recorder.watch(a);
        recorder.watch(b);
    }
};

bool back(int reason, T_BackFcnManager* queue, T_ElmeterManager* owner)
{
    return T_BackFcnManager::elmeter_back_fcn(reason, queue, owner);
}

TEST(BackFcnManager, ACancelRequestIsAnsweredFalseByOnePollAndNoPollIsQueued)
{
    T_BackFcnManager queue(nullptr, nullptr);
    T_ElmeterManager owner(nullptr, nullptr, "A");

    EXPECT_TRUE(back(C_BFReason_CheckCancel, &queue, &owner));
    owner.set_cancel_request();
    EXPECT_FALSE(back(C_BFReason_CheckCancel, &queue, &owner));
    EXPECT_TRUE(back(C_BFReason_CheckCancel, &queue, &owner));

    // Without an owner the poll goes on; without a queue any other reason is a stop.
    owner.set_cancel_request();
    EXPECT_TRUE(back(C_BFReason_CheckCancel, &queue, nullptr));
    EXPECT_FALSE(back(C_BFReason_ProgressScript, nullptr, &owner));
    EXPECT_TRUE(owner.take_cancel_request()); // still there for the owner's own poll

    S_BFTimerItem item;
    EXPECT_TRUE(queue.get_item(item));
    EXPECT_TRUE(item.empty);
}

// Only the end of a run has an effect, in queue order; progress of any kind is taken off silently. A record
// without an owner ends its tick, and the records behind it come with the next one.
TEST(BackFcnManager, TheDrainCallsTheOwnersOfEndRecordsInQueueOrder)
{
    TwoOwners owners;
    auto& [queue, a, b, recorder] = owners;

    for (const auto& [reason, owner] : std::vector<std::pair<int, T_ElmeterManager*>>{
             {C_BFReason_StartScript, &a},
             {C_BFReason_ProgressTransport, &a},
             {C_BFReason_EndScript, &b},
             {C_BFReason_ProgressScript, &a},
             {C_BFReason_OpenConnect, &b},
             {C_BFReason_EndScript, &a}})
        ASSERT_TRUE(back(reason, &queue, owner));
    EXPECT_TRUE(recorder.ends.empty()); // nothing before the GUI timer
    ASSERT_TRUE(gui_test::wait_until([&owners] { return owners.recorder.ends.size() == 2; }));
    EXPECT_EQ(recorder.ends, (std::vector<QString>{"B", "A"}));

    recorder.ends.clear();
    queue.add_bf_timer_item({false, C_BFReason_EndScript, &a});
    queue.add_bf_timer_item({false, C_BFReason_EndScript, nullptr});
    queue.add_bf_timer_item({false, C_BFReason_EndScript, &b});
    queue.bf_timer_timeout();
    EXPECT_EQ(recorder.ends, (std::vector<QString>{"A"}));
    queue.bf_timer_timeout();
    EXPECT_EQ(recorder.ends, (std::vector<QString>{"A", "B"}));
}

// A's run reports progress 50 000 times, B's now and then; both runs also report their other steps.
void report_runs(TwoOwners& owners)
{
    auto& [queue, a, b, recorder] = owners;
    back(C_BFReason_StartScript, &queue, &a);
    back(C_BFReason_StartScript, &queue, &b);
    back(C_BFReason_OpenConnect, &queue, &b);
    for (int n = 0; n < 50000; ++n) {
        back(n % 2 == 0 ? C_BFReason_ProgressScript : C_BFReason_ProgressTransport, &queue, &a);
        if (n == 25000)
            back(C_BFReason_OpenConnect, &queue, &a);
        if (n % 1000 == 0)
            back(C_BFReason_ProgressTransport, &queue, &b);
    }
    back(C_BFReason_Finishing, &queue, &a);
    back(C_BFReason_EndScript, &queue, &a);
    back(C_BFReason_EndScript, &queue, &b);
}

// However much progress a run reports, a progress record still waiting for its owner stands for the next ones:
// the GUI thread gets a handful of records, the ends still reach their owners, and the records of another
// owner and of every other reason keep their order.
TEST(BackFcnManager, ProgressStillWaitingStandsForTheProgressAfterIt)
{
    TwoOwners owners;
    report_runs(owners);
    std::vector<std::pair<int, T_ElmeterManager*>> records;
    S_BFTimerItem item;
    while (!owners.queue.get_item(item))
        records.emplace_back(item.reason, item.manager);
    T_ElmeterManager* a = &owners.a;
    T_ElmeterManager* b = &owners.b;
    const std::vector<std::pair<int, T_ElmeterManager*>> expected = {
        {C_BFReason_StartScript, a},       {C_BFReason_StartScript, b},   {C_BFReason_OpenConnect, b},
        {C_BFReason_ProgressScript, a},    {C_BFReason_ProgressTransport, b},
        {C_BFReason_ProgressTransport, a}, {C_BFReason_OpenConnect, a},   {C_BFReason_Finishing, a},
        {C_BFReason_EndScript, a},         {C_BFReason_EndScript, b}};
    EXPECT_EQ(records, expected);

    report_runs(owners);
    owners.queue.bf_timer_timeout();
    EXPECT_EQ(owners.recorder.ends, (std::vector<QString>{"A", "B"}));
}

TEST(BackFcnManager, ADestroyedQueueDeliversNothingItHeld)
{
    T_ElmeterManager owner(nullptr, nullptr, "A");
    EndRecorder recorder;
    recorder.watch(owner);
    auto queue = std::make_unique<T_BackFcnManager>(nullptr, nullptr);
    back(C_BFReason_EndScript, queue.get(), &owner);
    queue.reset();
    EXPECT_FALSE(gui_test::wait_until([&] { return !recorder.ends.empty(); }, 600));
}

// An owner on the queue's call-back takes its records along when it goes; the others' stay.
TEST(BackFcnManager, AnOwnerThatGoesTakesItsRecordsAlong)
{
    Korvel::System::TLog quiet;
    T_BackFcnManager queue(nullptr, &quiet);
    auto a = std::make_unique<T_ElmeterManager>(nullptr, &quiet, "A");
    T_ElmeterManager b(nullptr, &quiet, "B");
    std::wstring err;
    ASSERT_TRUE(a->init_elmeter(err, &quiet, &T_BackFcnManager::elmeter_back_fcn, &queue, a.get()));
    EndRecorder recorder;
    recorder.watch(b);

    back(C_BFReason_EndScript, &queue, a.get());
    back(C_BFReason_EndScript, &queue, &b);
    back(C_BFReason_ProgressTransport, &queue, a.get());
    a.reset();
    queue.bf_timer_timeout();
    EXPECT_EQ(recorder.ends, (std::vector<QString>{"B"}));
}

struct UpdCase {
    const char* name;
    int reason;
    int value;
    std::vector<QString> signals_emitted;
};

// Each record of the update queue becomes its signals, in this order.
TEST(UpdBackFcnManager, EachReasonEmitsItsSignalsInOrder)
{
    const UpdCase cases[] = {
        {"start", Korvel::System::C_UPD_BFReason_Start, 1, {"started"}},
        {"complete", Korvel::System::C_UPD_BFReason_Complete, 100, {"cur_progress 100", "finished"}},
        {"progress", Korvel::System::C_UPD_BFReason_Progress, 37, {"cur_progress 37"}},
        {"cancel poll", Korvel::System::C_UPD_BFReason_CheckCancel, 0, {}},
        {"start error", Korvel::System::C_UPD_BFReason_StartError, 0, {"error"}},
        {"unknown", 9, 5, {}},
    };
    T_UpdBackFcnManager queue(nullptr, nullptr);
    std::vector<QString> seen;
    QObject::connect(&queue, &T_UpdBackFcnManager::started, [&] { seen.push_back("started"); });
    QObject::connect(&queue, &T_UpdBackFcnManager::finished, [&] { seen.push_back("finished"); });
    QObject::connect(&queue, &T_UpdBackFcnManager::error, [&] { seen.push_back("error"); });
    QObject::connect(&queue, &T_UpdBackFcnManager::cur_progress,
                     [&](int value) { seen.push_back("cur_progress " + QString::number(value)); });
    for (const UpdCase& c : cases) {
        SCOPED_TRACE(c.name);
        seen.clear();
        queue.add_bf_timer_item({false, c.reason, &queue, c.value});
        queue.bf_timer_timeout();
        EXPECT_EQ(seen, c.signals_emitted);
    }

    // The client's call-back queues; the GUI timer delivers.
    seen.clear();
    EXPECT_TRUE(T_UpdBackFcnManager::upd_back_fcn(&queue, Korvel::System::C_UPD_BFReason_Complete, 100));
    EXPECT_FALSE(T_UpdBackFcnManager::upd_back_fcn(nullptr, Korvel::System::C_UPD_BFReason_Progress, 5));
    ASSERT_TRUE(gui_test::wait_until([&] { return seen.size() == 2; }));
    EXPECT_EQ(seen, (std::vector<QString>{"cur_progress 100", "finished"}));
}

TEST(UpdBackFcnManager, ACancelIsSharedByEveryQueueAndTakenByTheFirstPoll)
{
    T_UpdBackFcnManager first(nullptr, nullptr);
    T_UpdBackFcnManager second(nullptr, nullptr);
    const int poll = Korvel::System::C_UPD_BFReason_CheckCancel;
    EXPECT_TRUE(T_UpdBackFcnManager::upd_back_fcn(&first, poll, 0));
    T_UpdBackFcnManager::set_cancel(true);
    EXPECT_FALSE(T_UpdBackFcnManager::upd_back_fcn(&second, poll, 0));
    EXPECT_TRUE(T_UpdBackFcnManager::upd_back_fcn(&first, poll, 0));
    EXPECT_TRUE(T_UpdBackFcnManager::upd_back_fcn(&second, poll, 0));
    S_BFTimerItemProgress item;
    EXPECT_TRUE(first.get_item(item));
    EXPECT_TRUE(second.get_item(item));
}

// Workers append and poll while the GUI thread drains and sets cancel requests: each worker's end of a run
// reaches its owner once, after all its progress, and every request is answered false by exactly one poll.
TEST(BackFcnConcurrency, WorkersAppendAndPollWhileTheGuiDrains)
{
    constexpr int workers = 4;
    constexpr int progress_per_worker = 3000;
    constexpr int requests = 40;
    T_BackFcnManager queue(nullptr, nullptr);
    std::vector<std::unique_ptr<T_ElmeterManager>> owners;
    EndRecorder recorder;
    for (int i = 0; i < workers; ++i) {
        owners.push_back(std::make_unique<T_ElmeterManager>(nullptr, nullptr, QString::number(i)));
        recorder.watch(*owners.back());
    }
    T_ElmeterManager polled(nullptr, nullptr, "polled");
    std::atomic<int> stops{0};
    std::atomic<bool> stop_polling{false};

    std::vector<std::thread> threads;
    for (int i = 0; i < workers; ++i)
        threads.emplace_back([&, i] {
            for (int n = 0; n < progress_per_worker; ++n) {
                back(C_BFReason_ProgressTransport, &queue, owners[i].get());
                if (!back(C_BFReason_CheckCancel, &queue, &polled))
                    ++stops;
            }
            back(C_BFReason_EndScript, &queue, owners[i].get());
            while (!stop_polling)
                if (!back(C_BFReason_CheckCancel, &queue, &polled))
                    ++stops;
        });
    for (int r = 1; r <= requests; ++r) {
        polled.set_cancel_request();
        ASSERT_TRUE(gui_test::wait_until([&] { return stops == r; })) << "request " << r;
    }
    ASSERT_TRUE(gui_test::wait_until([&] { return recorder.ends.size() == workers; }));
    stop_polling = true;
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(stops.load(), requests);
    queue.bf_timer_timeout();
    EXPECT_EQ(recorder.ends.size(), static_cast<std::size_t>(workers));
    S_BFTimerItem item;
    EXPECT_TRUE(queue.get_item(item));
}

} // namespace
