/*
 * Checks the date, time and recurrence texts that T_DateTimeManager builds from numeric fields,
 * where each field gets a number or one of the fixture's wildcards (any, any_msec, any_year).
 * Small wrappers hold fixed the arguments that no case varies. Each case is a lambda, run later in
 * one loop and compared with an expected string written out in full. The cases show three things:
 * wildcards print as stars only when stars is asked for, 0xFE and 0xFD mean the last and
 * second-last day in the day field and daylight-saving marks in the month field, and recurrence
 * texts join year and month phrases with fixed separators.
 */
#include "gui_fixtures.h"
#include "common/t_datetimemanager.h"

#include <functional>

using Korvel::GUI::T_DateTimeManager;
using gui_test::any;
using gui_test::any_msec;
using gui_test::any_year;

namespace {

// Day-field codes that the cases pass where a day number would go; the expected texts read them as
// the month's last and second-last day.
constexpr unsigned char last = 0xFE;
constexpr unsigned char second_last = 0xFD;

// One row of the table. The lambda delays the call, so every case is built before any runs, and
// name labels a failed comparison.
struct TextCase {
    const char* name;
    std::function<QString()> text;
    QString expected;
};

// Forwards to get_time. stars decides whether wildcard fields print as stars, and with_ms adds
// milliseconds after a dot, padded to at least three digits: 7 gives 007, 45 gives 045, and 1234
// stays 1234.
QString time(unsigned char h, unsigned char m, unsigned char s, unsigned short ms, bool stars, bool with_ms)
{
    return T_DateTimeManager::get_time(h, m, s, ms, stars, with_ms);
}

QString date(unsigned short y, unsigned char m, unsigned char d, bool stars)
{
    // The fourth argument is held at 3 for every date case, so these cases only cover that
    // setting.
    return T_DateTimeManager::get_date(y, m, d, 3, stars);
}

QString jump(unsigned short y, unsigned char m, unsigned char d, unsigned char w)
{
    // w is the week-day number. In the cases 1 gives Monday, 4 Thursday, 5 Friday and 7 Sunday,
    // and a value with no week day, such as 9, drops the day phrase and keeps only the recurrence.
    return T_DateTimeManager::get_jump_time(y, m, d, w);
}

// Runs one of the manager's in-place appenders on a copy and returns it, so an append fits in a
// lambda like the other cases.
QString appended(void (*concat)(QString&), QString text)
{
    concat(text);
    return text;
}

} // namespace

// Every text form with its blanks: the expected texts are written out in full.
TEST(DateTimeTexts, EachFormAndItsWildcards)
{
    // Some expected texts carry a doubled space or a trailing space. They must stay exactly as
    // written, because the comparison is exact.
    const TextCase cases[] = {
        {"time", [] { return time(14, 7, 9, any_msec, true, false); }, "14:07:09"},
        {"time with milliseconds", [] { return time(5, 0, 0, 250, true, true); }, "05:00:00.250"},
        {"one-digit milliseconds", [] { return time(5, 0, 0, 7, true, true); }, "05:00:00.007"},
        {"two-digit milliseconds", [] { return time(5, 0, 0, 45, true, true); }, "05:00:00.045"},
        {"four-digit milliseconds", [] { return time(5, 0, 0, 1234, true, true); }, "05:00:00.1234"},
        {"nothing specified, stars", [] { return time(any, any, any, any_msec, true, false); }, "**:**:**"},
        {"nothing specified, stars and milliseconds", [] { return time(any, any, any, any_msec, true, true); },
         "**:**:**.**"},
        {"nothing specified, no stars", [] { return time(any, any, any, any_msec, false, false); }, ""},
        {"no hour, no stars", [] { return time(any, 0, 30, any_msec, false, false); }, "00:30"},
        {"no second keeps the minute's colon", [] { return time(12, 5, any, any_msec, false, false); }, "12:05:"},

        {"date", [] { return date(2024, 3, 5, true); }, "05:03:2024"},
        {"date, nothing specified, stars", [] { return date(any_year, any, any, true); }, "**:**:****"},
        {"date, nothing specified, no stars", [] { return date(any_year, any, any, false); }, ""},
        {"last day", [] { return date(any_year, 3, last, true); }, "Последний день 03:****"},
        {"second-last day", [] { return date(2024, 3, second_last, true); }, "Предпоследний день 03:2024"},
        {"start of summer time", [] { return date(2024, 0xFE, any, true); }, "**:НЛВ:2024"},
        {"start of winter time", [] { return date(2024, 0xFD, 1, true); }, "01:НЗВ:2024"},
        {"special values without stars", [] { return date(2024, 0xFE, last, false); }, "2024"},

        {"a day of a year", [] { return jump(2024, 3, 5, 2); }, "5 Марта. Год: 2024"},
        {"day 31 is a number", [] { return jump(2024, 3, 31, 7); }, "31 Марта. Год: 2024"},
        {"last Sunday of March", [] { return jump(any_year, 3, last, 7); },
         "Последнее  Воскресенье. Периодичность: каждый год, в Марте "},
        {"last Thursday", [] { return jump(any_year, 10, last, 4); },
         "Последний Четверг. Периодичность: каждый год, в Октябре "},
        {"second-last Friday", [] { return jump(2024, 4, second_last, 5); },
         "Предпоследняя  Пятница. Год: 2024, в Апреле "},
        {"second Monday", [] { return jump(any_year, 5, 2, 1); },
         "2-ой Понедельник. Периодичность: каждый год, в Мае "},
        {"a week day above the fifth is dropped", [] { return jump(any_year, 5, 12, 1); },
         "Периодичность: каждый год, в Мае "},
        {"every day", [] { return jump(any_year, any, any, any); }, "Периодичность: каждый год и каждый месяц"},
        {"every month of a year", [] { return jump(2024, any, any, any); },
         "Год: 2024. Периодичность: каждый месяц"},
        {"a month of a year", [] { return jump(2024, 3, any, any); }, "Год: 2024, в Марте "},
        {"a day number of every month of a year", [] { return jump(2024, any, 15, any); },
         "15 число. Год: 2024. Периодичность: каждый месяц"},
        {"a day number of every month", [] { return jump(any_year, any, 15, any); },
         "15 число. Периодичность: каждый год и каждый месяц"},
        {"a day of every year", [] { return jump(any_year, 3, 15, any); }, "15 Марта. Периодичность: каждый год"},
        {"second-last day of every month", [] { return jump(any_year, any, second_last, any); },
         "Предпоследний день месяца. Периодичность: каждый год и каждый месяц"},
        {"last day of a month", [] { return jump(any_year, 2, last, any); },
         "Последний день месяца. Периодичность: каждый год, в Феврале "},
        {"unspecified day in a daylight-saving month", [] { return jump(2024, 0xFE, any, any); }, ""},
        {"day number in a daylight-saving month", [] { return jump(2024, 0xFE, 15, any); }, "15"},
        {"a last day of no known week day", [] { return jump(any_year, 3, last, 9); },
         "Периодичность: каждый год, в Марте "},

        {"ordinal, feminine", [] { return T_DateTimeManager::get_index_number_for_day_of_week(5, 3); }, "3-ья"},
        {"ordinal, neuter", [] { return T_DateTimeManager::get_index_number_for_day_of_week(7, 1); }, "1-ое"},
        {"ordinal above five", [] { return T_DateTimeManager::get_index_number_for_day_of_week(1, 6); }, ""},
        {"ordinal of no week day", [] { return T_DateTimeManager::get_index_number_for_day_of_week(0, 2); }, ""},
        {"week day past the table", [] { return T_DateTimeManager::get_day_of_week(8); }, " "},
        {"negative month", [] { return T_DateTimeManager::get_in_month(-1); }, ""},
        {"last Thursday's word", [] { return T_DateTimeManager::get_last_day_of_week(4); }, "Последний"},
        {"year after a text", [] { return appended(T_DateTimeManager::concat_def_year, "5 Марта"); },
         "5 Марта. Год: "},
        {"every year alone", [] { return appended(T_DateTimeManager::concat_all_year, QString()); },
         "Периодичность: каждый год"},
    };
    // EXPECT, unlike ASSERT, carries on after a mismatch, so one run reports every failing case
    // under its name.
    for (const TextCase& c : cases)
        EXPECT_EQ(c.text(), c.expected) << c.name;
}
