// The calendar element arrays: insertion order, copies kept apart, and a day profile's actions owned once (the
// sanitizers see a double free or a leak).

#include "pages/calendar/t_calendarmanager.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Korvel::GUI;

namespace {

T_DayProfileAction action(uint32_t start)
{
    T_DayProfileAction a;
    a.start = start;
    a.data = {1, 2, 3, 4, 5, 6};
    return a;
}

template <class Array, class Key>
std::vector<uint32_t> array_keys(const Array& array, Key key)
{
    std::vector<uint32_t> found;
    for (const auto& element : array.items())
        found.push_back(key(element));
    return found;
}

// Each array, new and after three inserts with a repeated element: count and order as inserted.
TEST(CalendarArrays, KeepInsertionOrderAndRepeats)
{
    T_SeasonArray seasons;
    EXPECT_EQ(seasons.count(), 0);
    EXPECT_TRUE(seasons.items().empty());
    T_Season winter;
    winter.id = 9;
    winter.start[0] = 0x07;
    seasons.insert(winter);
    EXPECT_EQ(seasons.count(), 1);
    EXPECT_EQ(seasons.items()[0].start[0], 0x07);
    seasons.insert(T_Season{2, {}, 1});
    seasons.insert(winter);
    EXPECT_EQ(array_keys(seasons, [](const T_Season& s) { return s.id; }), (std::vector<uint32_t>{9, 2, 9}));

    T_WeekProfileArray weeks;
    for (const uint32_t id : {3u, 1u, 2u})
        weeks.insert(T_WeekProfile{id, {1, 1, 1, 1, 1, 2, 2}});
    EXPECT_EQ(array_keys(weeks, [](const T_WeekProfile& w) { return w.id; }), (std::vector<uint32_t>{3, 1, 2}));

    T_SpecDayEntryArray days;
    for (const uint16_t index : {5, 5, 1})
        days.insert(T_SpecDayEntry{index, {0xFF, 0xFF, 1, 7, 0xFF}, 3});
    EXPECT_EQ(days.count(), 3);
    EXPECT_EQ(array_keys(days, [](const T_SpecDayEntry& d) { return uint32_t{d.index}; }),
              (std::vector<uint32_t>{5, 5, 1}));
    EXPECT_EQ(days.items()[2].date[3], 7);
}

// A day profile arrives with its own copy of its actions; later inserts move the stored ones without losing
// them, and destroying the arrays frees each action list once.
TEST(CalendarArrays, DayProfilesOwnTheirActions)
{
    T_DayProfile first;
    first.id = 1;
    first.actions.insert(action(0x0700));
    first.actions.insert(action(0x1700));
    T_DayProfileArray profiles;
    profiles.insert(first);
    first.actions.insert(action(0x2300));
    for (uint32_t id = 2; id < 40; ++id) {
        T_DayProfile other;
        other.id = id;
        other.actions.insert(action(id));
        profiles.insert(other);
    }
    ASSERT_EQ(profiles.count(), 39);
    const T_DayProfile& stored = profiles.items()[0];
    EXPECT_EQ(stored.actions.count(), 2);
    EXPECT_EQ(array_keys(stored.actions, [](const T_DayProfileAction& a) { return a.start; }),
              (std::vector<uint32_t>{0x0700, 0x1700}));
    EXPECT_EQ(first.actions.count(), 3);
    EXPECT_EQ(profiles.items()[38].actions.items()[0].start, 39u);
}

} // namespace
