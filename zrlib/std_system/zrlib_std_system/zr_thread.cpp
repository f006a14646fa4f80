#include "zr_thread.h"

#include <system_error>

namespace Korvel::System {

TThread::~TThread()
{
    StopAndWait();
    // Destroyed from its own Execute: it cannot join itself; the thread ends right after and touches
    // only the shared state.
    if (pvThr && pvThr->joinable())
        pvThr->detach();
}

void TThread::RunExecute(TThread& pThr)
{
    try {
        pThr.Execute();
    } catch (...) {
        // A worker that throws just ends; its owner sees IsFinished.
    }
}

void TThread::ThreadFunc(std::shared_ptr<S_State> pState, TThread* pThr)
{
    RunExecute(*pThr);
    // pThr may be gone by now (destroyed from Execute): only the shared state is touched.
    {
        std::lock_guard<std::mutex> lock(pState->Mutex);
        pState->Finished = true;
    }
    pState->Finish.notify_all();
}

bool TThread::Start(TError* pErr)
{
    const std::shared_ptr<S_State> state = pvState;
    std::unique_lock<std::mutex> lock(state->Mutex);
    if (state->IsStarted) {
        if (pErr)
            pErr->Set_BadState(L"Поток уже запущен", pvThreadName);
        return false;
    }
    if (state->Claimed)
        return true; // stopped before it ran, and its final pass is done or under way elsewhere
    state->Claimed = true;
    if (state->Terminated) {
        // Stopped before it ever ran: the final work runs here, on the caller, once.
        lock.unlock();
        RunExecute(*this);
        {
            std::lock_guard<std::mutex> done(state->Mutex);
            state->Finished = true;
        }
        state->Finish.notify_all();
        return true;
    }
    state->IsStarted = true;
    try {
        pvThr = std::make_unique<std::thread>(&TThread::ThreadFunc, state, this);
        state->WorkerId = pvThr->get_id();
    } catch (const std::exception& e) {
        state->IsStarted = false;
        state->Claimed = false;
        if (pErr)
            pErr->Set_Exception(e, L"TThread::Start");
        return false;
    }
    return true;
}

bool TThread::Terminate()
{
    {
        std::lock_guard<std::mutex> lock(pvState->Mutex);
        if (pvState->Terminated)
            return true;
        pvState->Terminated = true;
    }
    VM_WakeUp();
    if (IsStarted())
        return true;
    Start(nullptr);
    return false;
}

void TThread::WaitFor()
{
    if (!IsStarted())
        Start(nullptr);
    {
        std::unique_lock<std::mutex> lock(pvState->Mutex);
        if (pvState->WorkerId == std::this_thread::get_id())
            return; // on its own thread: it cannot wait for itself
        // Not claimed: the system refused the thread, nothing will finish.
        pvState->Finish.wait(lock, [this] { return pvState->Finished || !pvState->Claimed; });
    }
    std::lock_guard<std::mutex> join(pvJoinMutex);
    if (pvThr && pvThr->joinable())
        pvThr->join();
}

void TThread::StopAndWait()
{
    if (!IsStarted() && !IsTerminated())
        return; // never ran: nothing to stop, and no final pass is owed
    Terminate();
    WaitFor();
}

} // namespace Korvel::System
