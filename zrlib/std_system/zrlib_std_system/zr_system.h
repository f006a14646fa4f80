#pragma once

// Monotonic tick counters, a pause, stop-watches and an owning list of objects.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace Korvel::System {

// All counters read one monotonic clock whose zero point is fixed for the process.
uint64_t GetTickCount_Milli();
uint64_t GetTickCount_Micro();
uint64_t GetTickCount_Seconds();
void Sleep(unsigned pMs);

// A stop-watch; belongs to one thread.
template <uint64_t (*Now)()>
class TTimeMeter {
public:
    uint64_t StartTime = 0;
    uint64_t LastLoopTime = 0;

    TTimeMeter() { Start(); }
    void Start() { StartTime = LastLoopTime = Now(); }
    // Time since Start; changes nothing.
    uint64_t End() const { return Now() - StartTime; }
    // Lap time: since the previous Loop (or Start).
    uint64_t Loop()
    {
        const uint64_t now = Now();
        const uint64_t lap = now - LastLoopTime;
        LastLoopTime = now;
        return lap;
    }
};

using TTimeMeterMilli = TTimeMeter<GetTickCount_Milli>;
using TTimeMeterMicro = TTimeMeter<GetTickCount_Micro>;

// A list that owns its items and frees them first to last.
template <class T>
class TAnyObjectList {
public:
    std::vector<std::unique_ptr<T>> Items;

    TAnyObjectList() = default;
    TAnyObjectList(const TAnyObjectList&) = delete;
    TAnyObjectList& operator=(const TAnyObjectList&) = delete;
    TAnyObjectList(TAnyObjectList&&) noexcept = default;
    TAnyObjectList& operator=(TAnyObjectList&&) noexcept = default;
    virtual ~TAnyObjectList() { Clear(); }

    std::size_t GetCount() const { return Items.size(); }
    T* Add(std::unique_ptr<T> pItem)
    {
        Items.push_back(std::move(pItem));
        return Items.back().get();
    }
    void Clear()
    {
        for (auto& item : Items)
            item.reset();
        Items.clear();
    }
};

} // namespace Korvel::System
