#pragma once

// Base of every worker thread. A derived class writes Execute, which polls IsTerminated.
// No thread outlives its object: a derived class whose Execute uses its own members stops the
// thread in its own destructor (StopAndWait); the base destructor stops and joins as a last resort.
//
// Start, Terminate and WaitFor may race from several threads: at most one thread is started and
// Execute runs at most once. A thread terminated before it started runs Execute once, on the caller
// of Terminate (or of the Start that comes first after it), so its final work (the log writer's last
// flush) is not lost.
//
// A thread may be destroyed from its own Execute (a worker that owns itself): the destructor then
// detaches the system thread, and Execute must return without touching the object. What the system
// thread writes after Execute returns lives in a block it shares with the object, never in the object.

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "zr_error.h"

namespace Korvel::System {

class TThread {
private:
    struct S_State {
        std::mutex Mutex;
        std::condition_variable Finish;
        std::atomic<bool> IsStarted{false};  // a system thread was created
        std::atomic<bool> Terminated{false};
        std::atomic<bool> Finished{false};
        bool Claimed = false;                // under Mutex: Execute is given to a thread or to a caller
        std::thread::id WorkerId;            // under Mutex
    };

    std::shared_ptr<S_State> pvState = std::make_shared<S_State>();
    std::unique_ptr<std::thread> pvThr;
    std::mutex pvJoinMutex;

    static void ThreadFunc(std::shared_ptr<S_State> pState, TThread* pThr);
    static void RunExecute(TThread& pThr);

protected:
    UnicodeString pvThreadName;

    virtual void Execute() = 0;
    // Called by Terminate, on the terminating thread, after the stop request is set: a worker that
    // sleeps on a condition variable of its own wakes here.
    virtual void VM_WakeUp() {}

public:
    TThread() = default;
    TThread(const TThread&) = delete;
    TThread& operator=(const TThread&) = delete;
    virtual ~TThread();

    // pErr may be null; it is written only on a second start or when the system refuses a thread.
    bool Start(TError* pErr);
    bool Terminate();
    // Returns when Execute has finished; on the thread's own Execute it returns at once.
    void WaitFor();
    // Terminate and WaitFor, for the destructors of derived classes.
    void StopAndWait();

    bool IsStarted() const { return pvState->IsStarted; }
    bool IsTerminated() const { return pvState->Terminated; }
    bool IsFinished() const { return pvState->Finished; }
};

} // namespace Korvel::System
