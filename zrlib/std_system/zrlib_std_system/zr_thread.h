#pragma once

// Base of every worker thread. A derived class writes Execute, which polls IsTerminated.
// No thread outlives its object: a derived class whose Execute uses its own members stops the
// thread in its own destructor (StopAndWait); the base destructor stops and joins as a last resort.

#include <atomic>
#include <memory>
#include <thread>

#include "zr_error.h"

namespace Korvel::System {

class TThread {
private:
    std::atomic<bool> pvIsStarted{false};
    std::unique_ptr<std::thread> pvThr;
    std::atomic<bool> pvTerminated{false};
    std::atomic<bool> pvFinished{false};

    static void ThreadFunc(TThread* pThr);
    void RunGuarded();

protected:
    UnicodeString pvThreadName;

    virtual void Execute() = 0;

public:
    TThread() = default;
    TThread(const TThread&) = delete;
    TThread& operator=(const TThread&) = delete;
    virtual ~TThread();

    // pErr may be null; it is written only on a second start or when the system refuses a thread.
    bool Start(TError* pErr);
    bool Terminate();
    void WaitFor();
    // Terminate and WaitFor, for the destructors of derived classes.
    void StopAndWait();

    bool IsStarted() const { return pvIsStarted; }
    bool IsTerminated() const { return pvTerminated; }
    bool IsFinished() const { return pvFinished; }
};

} // namespace Korvel::System
