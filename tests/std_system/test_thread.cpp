/*
 * Exercises TThread's lifecycle and the timing helpers. A counting subclass records how many times
 * Execute ran, on which system thread, and how many loops it made. Each test drives Start,
 * Terminate, WaitFor or destruction in a fixed order, then checks those records. The concurrency
 * tests release several std::threads from a spin barrier so their Start and Terminate calls
 * collide, and repeat each round to reach rare interleavings; another subclass frees itself from
 * inside Execute.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include "zr_system.h"
#include "zr_thread.h"

using namespace Korvel::System;

namespace {

// Counts its runs; loops until terminated unless told to stop by itself or to throw.
class TCountingThread : public TThread {
public:
    // C_ReturnAfterFewLoops leaves Execute by itself once Loops reaches 3, with no Terminate.
    // C_Throw throws before the loop, so Loops stays 0.
    enum E_Body { C_LoopUntilTerminated, C_ReturnAfterFewLoops, C_Throw };

    explicit TCountingThread(E_Body pBody = C_LoopUntilTerminated) : pvBody(pBody) { pvThreadName = L"Счётчик"; }
    // StopAndWait runs here, in the derived destructor, while pvBody and the counters that a
    // running Execute touches still exist.
    ~TCountingThread() override { StopAndWait(); }

    std::atomic<int> Runs{0};
    std::atomic<int> Loops{0};
    // Not atomic: the tests read it only after WaitFor, Terminate or a join has ended Execute.
    std::thread::id RanOn;

protected:
    void Execute() override
    {
        RanOn = std::this_thread::get_id();
        ++Runs;
        // The throw comes after ++Runs, so a throwing run still counts as one run.
        if (pvBody == C_Throw)
            throw std::runtime_error("boom");
        while (!IsTerminated()) {
            // ++Loops runs before the comparison, so the third pass sees 3 and returns, leaving
            // Loops at exactly 3.
            if (pvBody == C_ReturnAfterFewLoops && ++Loops >= 3)
                return;
            Sleep(1);
        }
    }

private:
    E_Body pvBody;
};

} // namespace

TEST(Thread, StartRunsOnItsOwnThreadAndStopsOnRequest)
{
    TCountingThread thr;
    TError err;
    ASSERT_TRUE(thr.Start(&err));
    EXPECT_TRUE(thr.IsStarted());
    EXPECT_TRUE(thr.Terminate());
    thr.WaitFor();
    EXPECT_TRUE(thr.IsFinished());
    EXPECT_EQ(thr.Runs, 1);
    EXPECT_NE(thr.RanOn, std::this_thread::get_id());
    EXPECT_TRUE(thr.Terminate()); // a second request changes nothing
    EXPECT_FALSE(err.IsError());
}

TEST(Thread, SecondStartIsRefused)
{
    TCountingThread thr;
    ASSERT_TRUE(thr.Start(nullptr));
    TError err;
    EXPECT_FALSE(thr.Start(&err));
    EXPECT_EQ(err.GetLastCode(), C_ERC_ObjectState);
    EXPECT_EQ(err.GetLastItem()->MesMain, L"Поток уже запущен");
    EXPECT_EQ(err.GetLastItem()->MesDetails, L"Счётчик");
    EXPECT_FALSE(thr.Start(nullptr));
    EXPECT_EQ(err.Items.size(), 1u);
}

TEST(Thread, TerminateBeforeStartRunsExecuteInline)
{
    TCountingThread thr;
    // Execute runs inline here, and its loop can only end if IsTerminated is already true;
    // otherwise this call would hang.
    EXPECT_FALSE(thr.Terminate());
    EXPECT_EQ(thr.Runs, 1);
    EXPECT_EQ(thr.RanOn, std::this_thread::get_id());
    EXPECT_TRUE(thr.IsFinished());
    EXPECT_FALSE(thr.IsStarted());
    // Start still returns true, but Runs stays at 1.
    EXPECT_TRUE(thr.Start(nullptr)); // runs nothing more
    thr.WaitFor();
    EXPECT_EQ(thr.Runs, 1);
}

TEST(Thread, WaitForStartsANewThreadAndWaitsForItsEnd)
{
    TCountingThread thr(TCountingThread::C_ReturnAfterFewLoops);
    thr.WaitFor();
    EXPECT_TRUE(thr.IsStarted());
    EXPECT_TRUE(thr.IsFinished());
    // False because Execute returned by itself rather than on request.
    EXPECT_FALSE(thr.IsTerminated());
    EXPECT_EQ(thr.Loops, 3);
}

TEST(Thread, ExceptionEndsTheThreadQuietly)
{
    TCountingThread thr(TCountingThread::C_Throw);
    ASSERT_TRUE(thr.Start(nullptr));
    thr.WaitFor();
    EXPECT_TRUE(thr.IsFinished());
}

TEST(Thread, DestroyingARunningThreadStopsAndJoinsIt)
{
    auto thr = std::make_unique<TCountingThread>();
    ASSERT_TRUE(thr->Start(nullptr));
    while (thr->Runs == 0)
        Sleep(1);
    thr.reset(); // must return: no thread outlives its object
    SUCCEED();
}

namespace {

// Lets several threads leave a barrier at once, to make their calls race.
class TStartLine {
public:
    explicit TStartLine(int pRunners) : pvWaiting(pRunners) {}
    void Wait()
    {
        // Each runner decrements once and then spins until every runner has arrived. The count
        // must equal the number of callers, or Wait never returns, and a TStartLine can be used
        // only once.
        --pvWaiting;
        while (pvWaiting > 0)
            std::this_thread::yield();
    }

private:
    std::atomic<int> pvWaiting;
};

// Owns itself: its Execute destroys the object and returns, as a worker that cleans up after itself does.
class TSelfOwnedThread : public TThread {
public:
    static TSelfOwnedThread* Create(std::atomic<bool>* pGone)
    {
        // The object holds the only owner of itself. Execute's reset therefore runs the
        // destructor, and with it StopAndWait, on the worker thread itself.
        auto owned = std::unique_ptr<TSelfOwnedThread>(new TSelfOwnedThread(pGone));
        TSelfOwnedThread* raw = owned.get();
        raw->pvSelf = std::move(owned);
        return raw;
    }
    ~TSelfOwnedThread() override { StopAndWait(); }

protected:
    void Execute() override
    {
        // The pointer is copied first because pvGone is freed along with the object.
        std::atomic<bool>* gone = pvGone;
        pvSelf.reset(); // the object is gone from here on
        *gone = true;
    }

private:
    explicit TSelfOwnedThread(std::atomic<bool>* pGone) : pvGone(pGone) {}
    std::unique_ptr<TSelfOwnedThread> pvSelf;
    std::atomic<bool>* pvGone;
};

} // namespace

TEST(ThreadConcurrency, RacingStartsStartOneThread)
{
    constexpr int racers = 4;
    // Repeated because a single round may never hit the colliding interleaving.
    for (int round = 0; round < 50; ++round) {
        TCountingThread thr;
        TStartLine line(racers);
        std::atomic<int> started{0};
        std::vector<std::thread> callers;
        for (int i = 0; i < racers; ++i)
            callers.emplace_back([&] {
                line.Wait();
                TError err;
                // Across the four racers, the test requires exactly one Start to return true.
                if (thr.Start(&err))
                    ++started;
            });
        for (auto& caller : callers)
            caller.join();
        thr.StopAndWait();
        EXPECT_EQ(started, 1);
        EXPECT_EQ(thr.Runs, 1);
    }
}

TEST(ThreadConcurrency, TerminateRacingStartRunsExecuteOnce)
{
    for (int round = 0; round < 100; ++round) {
        TCountingThread thr;
        TStartLine line(2);
        std::thread starter([&] {
            line.Wait();
            thr.Start(nullptr);
        });
        std::thread stopper([&] {
            line.Wait();
            thr.Terminate();
        });
        starter.join();
        stopper.join();
        // Waiting after both joins makes Runs final. Whichever call won, Execute must have run
        // exactly once.
        thr.WaitFor();
        EXPECT_TRUE(thr.IsFinished());
        EXPECT_EQ(thr.Runs, 1);
    }
}

TEST(ThreadConcurrency, DestroyedFromItsOwnExecute)
{
    std::atomic<bool> gone{false};
    TSelfOwnedThread* thr = TSelfOwnedThread::Create(&gone);
    ASSERT_TRUE(thr->Start(nullptr));
    // gone is set only after the object is freed, so thr dangles from here on and is not touched
    // again.
    while (!gone)
        Sleep(1);
    // The system thread ends on its own; give it the time to do so, so a write into the freed
    // object would show in this test.
    Sleep(100);
    SUCCEED();
}

TEST(Thread, TickCountersAgree)
{
    const uint64_t milli = GetTickCount_Milli();
    const uint64_t micro = GetTickCount_Micro();
    const uint64_t secs = GetTickCount_Seconds();
    // The +1 allows for a unit boundary between the two reads, e.g. milli 1000 and micro 999999
    // gives 999 + 1 = 1000.
    EXPECT_LE(milli, micro / 1000 + 1);
    EXPECT_LE(secs, milli / 1000 + 1);
    Sleep(2);
    EXPECT_GE(GetTickCount_Milli(), milli + 2);
}

TEST(Thread, TimeMeterLapsAndTotal)
{
    TTimeMeterMilli meter;
    Sleep(20);
    const uint64_t first = meter.Loop();
    const uint64_t second = meter.Loop();
    EXPECT_GE(first, 20u);
    // The second lap is taken right after the first, so it must be shorter than the lap that
    // included the sleep.
    EXPECT_LT(second, first);
    EXPECT_GE(meter.End(), first);

    TTimeMeterMicro micro;
    Sleep(1);
    EXPECT_GE(micro.End(), 1000u);
    // Start restarts the meter, so the following End measures only the nearly empty span after it.
    micro.Start();
    EXPECT_LT(micro.End(), 1000000u);
}

TEST(Thread, ObjectListFreesFirstToLast)
{
    std::vector<int> freed;
    struct TItem {
        TItem(std::vector<int>* pLog, int pId) : Log(pLog), Id(pId) {}
        ~TItem() { Log->push_back(Id); }
        std::vector<int>* Log;
        int Id;
    };
    {
        TAnyObjectList<TItem> list;
        // Checks that Clear on an empty list is harmless.
        list.Clear();
        EXPECT_EQ(list.GetCount(), 0u);
        for (int i = 1; i <= 3; ++i)
            list.Add(std::make_unique<TItem>(&freed, i));
        EXPECT_EQ(list.GetCount(), 3u);
        list.Clear();
        EXPECT_EQ(list.GetCount(), 0u);
        // Clear destroys the items in insertion order. Item 4 is freed later by the list's own
        // destructor at the end of the scope.
        EXPECT_EQ(freed, (std::vector<int>{1, 2, 3}));
        list.Add(std::make_unique<TItem>(&freed, 4));
    }
    EXPECT_EQ(freed, (std::vector<int>{1, 2, 3, 4}));
}
