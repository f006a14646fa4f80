#pragma once

// Arrays of the element records of a tariff calendar, shaped as the COSEM activity calendar and special days
// table hold them: seasons, week profiles, day profiles with their actions and special-day entries. Each array
// owns its elements by value and keeps them in insertion order.

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace Korvel::GUI {

// Elements in insertion order; an insert that cannot get memory throws std::bad_alloc and changes nothing.
template <class T>
class T_CalendarArray {
public:
    int count() const { return static_cast<int>(elements.size()); }
    const std::vector<T>& items() const { return elements; }

    void insert(T element) { elements.push_back(std::move(element)); }

private:
    std::vector<T> elements;
};

struct T_Season {
    uint32_t id = 0;
    std::array<uint8_t, 12> start{}; // a COSEM date-time
    uint32_t week_id = 0;
};

struct T_WeekProfile {
    uint32_t id = 0;
    std::array<uint8_t, 7> day_ids{}; // Monday first
};

struct T_DayProfileAction {
    uint32_t start = 0;
    std::array<uint8_t, 6> data{};
};

using T_DayProfileActionArray = T_CalendarArray<T_DayProfileAction>;

// Owns its actions: a copy of a day profile copies them.
struct T_DayProfile {
    uint32_t id = 0;
    T_DayProfileActionArray actions;
};

struct T_SpecDayEntry {
    uint16_t index = 0;
    std::array<uint8_t, 5> date{}; // a COSEM date
    uint8_t day_id = 0;
};

using T_SeasonArray = T_CalendarArray<T_Season>;
using T_WeekProfileArray = T_CalendarArray<T_WeekProfile>;
using T_DayProfileArray = T_CalendarArray<T_DayProfile>;
using T_SpecDayEntryArray = T_CalendarArray<T_SpecDayEntry>;

} // namespace Korvel::GUI
