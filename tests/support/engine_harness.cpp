/*
 * Records each engine call-back under one mutex and lets test threads steer it and wait on it.
 * BackFun forwards to Answer, which logs the call, counts it by reason, may hold it, then answers;
 * each call notifies one condition variable that the Await methods wait on. Blocking is one-shot:
 * BlockOn arms it, the next matching call disarms it and waits, and Release or the set time ends
 * that wait.
 */
#include "engine_harness.h"

namespace Korvel::Test {

using Korvel::Elmeter::C_BFReason_CheckCancel;
using Korvel::Elmeter::C_BFReason_EndScript;
using Korvel::Elmeter::C_BFReason_ProgressTransport;

bool T_EngineHarness::BackFun(E_BackFunReason pReason, void* pSelf, void*)
{
    // pSelf is the main parameter registered with BackFun; the external parameter goes unused.
    return static_cast<T_EngineHarness*>(pSelf)->Answer(pReason);
}

bool T_EngineHarness::Answer(E_BackFunReason pReason)
{
    std::unique_lock<std::mutex> lock(pvMutex);
    pvCalls.push_back({pReason, std::this_thread::get_id(), TClock::now()});
    // A reason outside the array is still recorded in Calls but never counted.
    if (static_cast<std::size_t>(pReason) < pvCounts.size())
        ++pvCounts[static_cast<std::size_t>(pReason)];
    if (pvBlockOn == pReason) {
        pvBlockOn.reset();
        pvBlocked = true;
        pvChanged.notify_all();
        // The wait gives up the mutex, so Release, the getters and calls on other threads go on
        // meanwhile.
        pvChanged.wait_for(lock, pvBlockFor, [this] { return pvReleased; });
    }
    // An empty pvFalseTo is unequal to every reason, so the answer is then true.
    const bool answer = pvFalseTo != pReason;
    pvChanged.notify_all();
    return answer;
}

void T_EngineHarness::AnswerFalseTo(E_BackFunReason pReason)
{
    const std::lock_guard<std::mutex> lock(pvMutex);
    pvFalseTo = pReason;
}

void T_EngineHarness::BlockOn(E_BackFunReason pReason, std::chrono::milliseconds pFor)
{
    const std::lock_guard<std::mutex> lock(pvMutex);
    pvBlockOn = pReason;
    pvBlockFor = pFor;
    // Resets both flags, so a Release or block from an earlier arming cannot end this one at once.
    pvReleased = false;
    pvBlocked = false;
}

void T_EngineHarness::Release()
{
    {
        const std::lock_guard<std::mutex> lock(pvMutex);
        pvReleased = true;
    }
    pvChanged.notify_all();
}

bool T_EngineHarness::AwaitBlocked(std::chrono::milliseconds pTimeout)
{
    std::unique_lock<std::mutex> lock(pvMutex);
    return pvChanged.wait_for(lock, pTimeout, [this] { return pvBlocked; });
}

bool T_EngineHarness::AwaitReason(E_BackFunReason pReason, std::chrono::milliseconds pTimeout)
{
    std::unique_lock<std::mutex> lock(pvMutex);
    return pvChanged.wait_for(lock, pTimeout, [&] { return CountLocked(pReason) > 0; });
}

bool T_EngineHarness::AwaitEndScript(std::chrono::milliseconds pTimeout)
{
    std::unique_lock<std::mutex> lock(pvMutex);
    // Each success takes one end: with two ends recorded, two calls return true and a third waits.
    if (!pvChanged.wait_for(lock, pTimeout, [this] { return CountLocked(C_BFReason_EndScript) > pvEndsTaken; }))
        return false;
    ++pvEndsTaken;
    return true;
}

std::vector<T_EngineHarness::S_Call> T_EngineHarness::Calls() const
{
    const std::lock_guard<std::mutex> lock(pvMutex);
    return pvCalls;
}

std::vector<T_EngineHarness::E_BackFunReason> T_EngineHarness::ScriptReasons() const
{
    const std::lock_guard<std::mutex> lock(pvMutex);
    std::vector<E_BackFunReason> reasons;
    for (const S_Call& call : pvCalls)
        if (call.Reason != C_BFReason_ProgressTransport && call.Reason != C_BFReason_CheckCancel)
            reasons.push_back(call.Reason);
    return reasons;
}

std::size_t T_EngineHarness::Count(E_BackFunReason pReason) const
{
    const std::lock_guard<std::mutex> lock(pvMutex);
    return CountLocked(pReason);
}

std::size_t T_EngineHarness::CountLocked(E_BackFunReason pReason) const
{
    const auto index = static_cast<std::size_t>(pReason);
    return index < pvCounts.size() ? pvCounts[index] : 0;
}

void T_EngineHarness::Clear()
{
    // A set AnswerFalseTo and a BlockOn not yet used stay in force.
    const std::lock_guard<std::mutex> lock(pvMutex);
    pvCalls.clear();
    pvCounts.fill(0);
    pvEndsTaken = 0;
}

} // namespace Korvel::Test
