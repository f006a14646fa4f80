#pragma once

// The application's side of a meter engine's call-back, for tests: it records every reason with the
// thread that raised it, answers false to a chosen reason, holds the next call of a chosen reason for a set
// time, and lets a test wait for the end of a run. The engine calls it on its worker (and once on the
// caller of StartScript), the test reads it on its own thread: every member is guarded.
//
//     T_EngineHarness harness;
//     params.BackFun = &T_EngineHarness::BackFun;
//     params.BackFunMainParam = &harness;
//     ...
//     ASSERT_TRUE(harness.AwaitEndScript(std::chrono::seconds(10)));

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "values/zr_meterenums.h"

namespace Korvel::Test {

class T_EngineHarness {
public:
    using E_BackFunReason = Korvel::Elmeter::E_BackFunReason;
    using TClock = std::chrono::steady_clock;

    struct S_Call {
        E_BackFunReason Reason;
        std::thread::id Thread;
        TClock::time_point Time;
    };

    // The engine's call-back; its main parameter is the harness.
    static bool BackFun(E_BackFunReason pReason, void* pSelf, void* pExtParam);

    // Every later call of pReason is answered false.
    void AnswerFalseTo(E_BackFunReason pReason);
    // The next call of pReason waits pFor before it answers; Release ends the wait early.
    void BlockOn(E_BackFunReason pReason, std::chrono::milliseconds pFor);
    void Release();
    // True once a call of the blocked reason has begun to wait.
    bool AwaitBlocked(std::chrono::milliseconds pTimeout);
    // True once a call of pReason has come (any call so far counts).
    bool AwaitReason(E_BackFunReason pReason, std::chrono::milliseconds pTimeout);
    // Waits for the next C_BFReason_EndScript that no earlier AwaitEndScript has taken.
    bool AwaitEndScript(std::chrono::milliseconds pTimeout);

    std::vector<S_Call> Calls() const;
    // The reasons in order, without the transports' traffic reports and cancel polls.
    std::vector<E_BackFunReason> ScriptReasons() const;
    std::size_t Count(E_BackFunReason pReason) const;
    void Clear();

private:
    mutable std::mutex pvMutex;
    std::condition_variable pvChanged;
    std::vector<S_Call> pvCalls;
    // Calls per reason, by its number (the reasons run from 1 to 7).
    std::array<std::size_t, 8> pvCounts{};
    std::optional<E_BackFunReason> pvFalseTo;
    std::optional<E_BackFunReason> pvBlockOn;
    std::chrono::milliseconds pvBlockFor{0};
    bool pvReleased = false;
    bool pvBlocked = false;
    std::size_t pvEndsTaken = 0;

    bool Answer(E_BackFunReason pReason);
    std::size_t CountLocked(E_BackFunReason pReason) const;
};

} // namespace Korvel::Test
