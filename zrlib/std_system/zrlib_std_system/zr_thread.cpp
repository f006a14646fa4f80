#include "zr_thread.h"

#include <system_error>

namespace Korvel::System {

TThread::~TThread()
{
    StopAndWait();
    // Destroyed from its own Execute: it cannot join itself, and the thread ends right after.
    if (pvThr && pvThr->joinable())
        pvThr->detach();
}

void TThread::ThreadFunc(TThread* pThr) { pThr->RunGuarded(); }

void TThread::RunGuarded()
{
    try {
        Execute();
    } catch (...) {
        // A worker that throws just ends; its owner sees IsFinished.
    }
    pvFinished = true;
}

bool TThread::Start(TError* pErr)
{
    if (pvIsStarted) {
        if (pErr)
            pErr->Set_BadState(L"Поток уже запущен", pvThreadName);
        return false;
    }
    if (pvTerminated) {
        // Stopped before it ever ran: do the final work here, once.
        if (!pvFinished)
            RunGuarded();
        pvFinished = true;
        return true;
    }
    if (pvThr)
        return true;
    pvIsStarted = true;
    try {
        pvThr = std::make_unique<std::thread>(&TThread::ThreadFunc, this);
    } catch (const std::exception& e) {
        pvIsStarted = false;
        if (pErr)
            pErr->Set_Exception(e, L"TThread::Start");
        return false;
    }
    return true;
}

bool TThread::Terminate()
{
    if (pvTerminated.exchange(true))
        return true;
    if (pvIsStarted)
        return true;
    Start(nullptr);
    return false;
}

void TThread::WaitFor()
{
    if (!pvIsStarted)
        Start(nullptr);
    if (pvThr && pvThr->joinable() && pvThr->get_id() != std::this_thread::get_id())
        pvThr->join();
}

void TThread::StopAndWait()
{
    if (!pvIsStarted && !pvTerminated)
        return; // never ran: nothing to stop, and no final pass is owed
    Terminate();
    WaitFor();
}

} // namespace Korvel::System
