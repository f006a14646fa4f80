/*
 * Reads one steady clock in three units and pauses the calling thread; the three counters share
 * the clock's epoch, so they differ only in unit.
 */
#include "zr_system.h"

#include <chrono>
#include <thread>

namespace Korvel::System {

namespace {
template <class Unit>
uint64_t TicksIn()
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    // duration_cast truncates, so 1999 microseconds read as 1 millisecond.
    return static_cast<uint64_t>(std::chrono::duration_cast<Unit>(now).count());
}
} // namespace

uint64_t GetTickCount_Milli() { return TicksIn<std::chrono::milliseconds>(); }
uint64_t GetTickCount_Micro() { return TicksIn<std::chrono::microseconds>(); }
uint64_t GetTickCount_Seconds() { return TicksIn<std::chrono::seconds>(); }

void Sleep(unsigned pMs) { std::this_thread::sleep_for(std::chrono::milliseconds(pMs)); }

} // namespace Korvel::System
