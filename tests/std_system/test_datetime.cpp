/*
 * Pins down how TDateTime stores, checks, shifts, compares, parses and prints a calendar value
 * whose fields may hold wildcard codes such as 0xFF and 0xFFFF in place of a real number. Rows of
 * start values and expected fields are built through Make and checked field by field with
 * ExpectFields, with SCOPED_TRACE naming the failing row. DayOfWeek, Deviation and Status are
 * checked apart from the seven main fields, because operations reset, mark or keep them on their
 * own rules. The last test sets the process time zone and removes it again at the end.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "zr_datetime.h"

using Korvel::System::TDateTime;

namespace {

// The seven fields ExpectFields compares, held as int so that wildcard values like 0xFFFF fit the
// rows without casts.
struct S_Fields {
    int Year, Month, Day, Hours, Minutes, Seconds, MSec;
};

void ExpectFields(const TDateTime& pValue, const S_Fields& pExpected, const std::string& pContext)
{
    SCOPED_TRACE(pContext);
    EXPECT_EQ(pValue.Year, pExpected.Year);
    EXPECT_EQ(pValue.Month, pExpected.Month);
    EXPECT_EQ(pValue.Day, pExpected.Day);
    EXPECT_EQ(pValue.Hours, pExpected.Hours);
    EXPECT_EQ(pValue.Minutes, pExpected.Minutes);
    EXPECT_EQ(pValue.Seconds, pExpected.Seconds);
    EXPECT_EQ(pValue.mSeconds, pExpected.MSec);
}

// Casts each int to the narrow type the constructor takes. Defaults give midnight with zero
// milliseconds. Bad values make the constructor throw std::out_of_range, which
// FullConstructorChecksArguments relies on.
TDateTime Make(int pY, int pMo, int pD, int pH = 0, int pMi = 0, int pS = 0, int pMs = 0)
{
    return TDateTime(pY, static_cast<unsigned char>(pMo), static_cast<unsigned char>(pD),
                     static_cast<unsigned char>(pH), static_cast<unsigned char>(pMi), static_cast<unsigned char>(pS),
                     static_cast<unsigned short>(pMs));
}

} // namespace

TEST(DateTime, DefaultAndAllAnyStates)
{
    // A default value is all zero, yet Deviation starts at -32768 and Status at 0xFF. SetAllAny
    // turns year and milliseconds into 0xFFFF and the rest into 0xFF, and the date text becomes
    // asterisks with a trailing space.
    TDateTime value;
    ExpectFields(value, {0, 0, 0, 0, 0, 0, 0}, "default");
    EXPECT_EQ(value.DayOfWeek, 0);
    EXPECT_EQ(value.Deviation, -32768);
    EXPECT_EQ(value.Status, 0xFF);

    value.SetAllAny();
    ExpectFields(value, {0xFFFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFFFF}, "all-any");
    EXPECT_EQ(value.DayOfWeek, 0xFF);
    EXPECT_EQ(value.Deviation, -32768);
    EXPECT_EQ(value.GetFrStr_Date(), L"**-**-**** ");

    value.Clear();
    ExpectFields(value, {0, 0, 0, 0, 0, 0, 0}, "cleared");
    EXPECT_EQ(value.Status, 0xFF);
}

TEST(DateTime, FullConstructorChecksArguments)
{
    struct S_Case {
        S_Fields In;
        bool Throws;
        int StoredDay;
    };
    // Rows with Throws must raise std::out_of_range; the others give the day actually stored. Feb
    // 29 passes only in a leap year, but with year 0xFFFF even Feb 31 passes. With month 0xFF, day
    // 40 is accepted yet stored as 0, while day 0xFE beside a real month is kept. Hour 24, minute
    // 60 and millisecond 1000 throw, but 0xFF times and 0xFFFF milliseconds are accepted.
    const std::vector<S_Case> cases = {
        {{2023, 2, 29, 0, 0, 0, 0}, true, 0},
        {{2024, 2, 29, 0, 0, 0, 0}, false, 29},
        {{0xFFFF, 2, 31, 0, 0, 0, 0}, false, 31},
        {{2024, 4, 40, 0, 0, 0, 0}, true, 0},
        {{2024, 0xFF, 40, 0, 0, 0, 0}, false, 0},
        {{2024, 1, 0xFE, 0, 0, 0, 0}, false, 0xFE},
        {{2024, 13, 1, 0, 0, 0, 0}, true, 0},
        {{2024, 1, 1, 24, 0, 0, 0}, true, 0},
        {{2024, 1, 1, 0, 60, 0, 0}, true, 0},
        {{2024, 1, 1, 0, 0, 0, 1000}, true, 0},
        {{2024, 1, 1, 0xFF, 0xFF, 0xFF, 0xFFFF}, false, 1},
    };
    for (const S_Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.In.Year) + "-" + std::to_string(c.In.Month) + "-" + std::to_string(c.In.Day));
        if (c.Throws) {
            try {
                Make(c.In.Year, c.In.Month, c.In.Day, c.In.Hours, c.In.Minutes, c.In.Seconds, c.In.MSec);
                ADD_FAILURE() << "no exception";
            } catch (const std::out_of_range& e) {
                EXPECT_STREQ(e.what(), "TDateTime: bad constructor argument");
            }
        } else {
            const TDateTime value =
                Make(c.In.Year, c.In.Month, c.In.Day, c.In.Hours, c.In.Minutes, c.In.Seconds, c.In.MSec);
            EXPECT_EQ(value.Day, c.StoredDay);
            EXPECT_EQ(value.mSeconds, c.In.MSec);
        }
    }
    // The four-argument constructor takes hours, minutes, seconds and milliseconds and fills the
    // date fields with wildcards.
    const TDateTime timeOnly(12, 30, 0, 0xFFFF);
    ExpectFields(timeOnly, {0xFFFF, 0xFF, 0xFF, 12, 30, 0, 0xFFFF}, "time constructor");
}

TEST(DateTime, ShiftsCountLeapYearsAndCarry)
{
    enum E_Unit { MS, Sec, Min, Hour, Days };
    struct S_Case {
        S_Fields Start;
        E_Unit Unit;
        int64_t Value;
        S_Fields Expected;
    };
    // Leap rules are tested across centuries: 2000-02-28 plus a day is Feb 29, but 2100-02-28 plus
    // a day is Mar 1. Carries run both ways. For example, 2024-02-28 22:00 plus 26 hours goes 24
    // hours to Feb 29 22:00 and 2 more to Mar 1 00:00. Likewise 700 ms plus 1500 ms is 2200 ms, so
    // 2 s carry and 200 ms stay.
    const std::vector<S_Case> cases = {
        {{2024, 1, 1, 0, 0, 0, 0}, Sec, -1, {2023, 12, 31, 23, 59, 59, 0}},
        {{2023, 12, 31, 10, 0, 0, 0}, Days, 1, {2024, 1, 1, 10, 0, 0, 0}},
        {{2024, 1, 1, 10, 0, 0, 0}, Days, 365, {2024, 12, 31, 10, 0, 0, 0}},
        {{2024, 1, 1, 10, 0, 0, 0}, Days, 366, {2025, 1, 1, 10, 0, 0, 0}},
        {{2023, 1, 1, 10, 0, 0, 0}, Days, 365, {2024, 1, 1, 10, 0, 0, 0}},
        {{2024, 3, 1, 10, 0, 0, 0}, Days, -1, {2024, 2, 29, 10, 0, 0, 0}},
        {{2023, 3, 1, 10, 0, 0, 0}, Days, -1, {2023, 2, 28, 10, 0, 0, 0}},
        {{2024, 12, 31, 10, 0, 0, 0}, Days, -366, {2023, 12, 31, 10, 0, 0, 0}},
        {{2000, 2, 28, 10, 0, 0, 0}, Days, 1, {2000, 2, 29, 10, 0, 0, 0}},
        {{2100, 2, 28, 10, 0, 0, 0}, Days, 1, {2100, 3, 1, 10, 0, 0, 0}},
        {{2024, 5, 5, 10, 0, 0, 700}, MS, 1500, {2024, 5, 5, 10, 0, 2, 200}},
        {{2024, 5, 5, 10, 0, 0, 100}, MS, -200, {2024, 5, 5, 9, 59, 59, 900}},
        {{2024, 1, 31, 23, 30, 0, 0}, Min, 45, {2024, 2, 1, 0, 15, 0, 0}},
        {{2024, 2, 28, 22, 0, 0, 0}, Hour, 26, {2024, 3, 1, 0, 0, 0, 0}},
        {{2024, 3, 1, 1, 0, 0, 0}, Hour, -49, {2024, 2, 28, 0, 0, 0, 0}},
        {{2024, 6, 15, 12, 0, 0, 0}, Sec, 86400LL * 366, {2025, 6, 16, 12, 0, 0, 0}},
    };
    // In the last row, 2024-06-15 to 2025-06-15 is only 365 days since no Feb 29 lies between, so
    // 366 days of seconds land on June 16.
    for (const S_Case& c : cases) {
        TDateTime value = Make(c.Start.Year, c.Start.Month, c.Start.Day, c.Start.Hours, c.Start.Minutes,
                               c.Start.Seconds, c.Start.MSec);
        // A known weekday is planted so the test can see it become 0xFF whenever the date changes,
        // and stay 3 when only the time moved.
        value.DayOfWeek = 3;
        // The lambdas follow E_Unit order so that shifts[c.Unit] picks the matching Inc call;
        // reordering either list would test the wrong unit.
        const std::function<void(int64_t)> shifts[] = {
            [&](int64_t v) { value.IncMS(v); }, [&](int64_t v) { value.IncSeconds(v); },
            [&](int64_t v) { value.IncMinutes(v); }, [&](int64_t v) { value.IncHours(v); },
            [&](int64_t v) { value.IncDays(v); }};
        shifts[c.Unit](c.Value);
        const std::string context = "unit " + std::to_string(c.Unit) + " by " + std::to_string(c.Value);
        ExpectFields(value, c.Expected, context);
        const bool dayMoved = c.Expected.Year != c.Start.Year || c.Expected.Month != c.Start.Month ||
                              c.Expected.Day != c.Start.Day;
        EXPECT_EQ(value.DayOfWeek, dayMoved ? 0xFF : 3) << context;
    }
}

TEST(DateTime, DayOfYear)
{
    struct S_Case {
        int Year, Month, Day, DayOfYear;
    };
    // GetDayOfYear takes day, month, year in that order and returns -1 for an impossible date.
    // 2024-02-29 and 2023-03-01 are both day 60, because the leap day shifts March by one.
    const std::vector<S_Case> cases = {
        {2024, 2, 29, 60}, {2023, 3, 1, 60}, {2024, 12, 31, 366}, {2023, 12, 31, 365},
        {2023, 2, 29, -1}, {2024, 13, 1, -1}, {2024, 1, 0, -1},
    };
    for (const S_Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.Year) + "-" + std::to_string(c.Month) + "-" + std::to_string(c.Day));
        EXPECT_EQ(TDateTime::GetDayOfYear(c.Day, c.Month, c.Year), c.DayOfYear);
        // Only valid rows are turned back. SetDayOfYear reads the Year already in the object, so
        // Year is set first.
        if (c.DayOfYear > 0) {
            TDateTime back;
            back.Year = static_cast<uint16_t>(c.Year);
            ASSERT_TRUE(back.SetDayOfYear(c.DayOfYear));
            EXPECT_EQ(back.Month, c.Month);
            EXPECT_EQ(back.Day, c.Day);
        }
    }
    // Day 366 in a common year and day 0 are refused, and Month keeps its default 0.
    TDateTime common;
    common.Year = 2023;
    EXPECT_FALSE(common.SetDayOfYear(366));
    EXPECT_FALSE(common.SetDayOfYear(0));
    EXPECT_EQ(common.Month, 0);
}

TEST(DateTime, DifferencesAreCalendarExact)
{
    struct S_Case {
        TDateTime A;
        TDateTime B;
        int64_t Seconds; // A - B
    };
    // Rows cross month, year and leap-day ends: 2024-03-01 minus 2024-02-28 is two days because
    // Feb 29 lies between. The last row uses time-only values: 10:00:05 minus 09:59:00 is 65 s.
    const std::vector<S_Case> cases = {
        {Make(2024, 2, 1), Make(2024, 1, 31, 23, 59, 59), 1},
        {Make(2025, 1, 1), Make(2024, 12, 31, 23, 59, 59), 1},
        {Make(2024, 3, 1), Make(2024, 2, 28), 2 * 86400},
        {Make(2025, 1, 1), Make(2024, 1, 1), 366 * 86400},
        {Make(2024, 5, 5, 10, 0, 0), Make(2024, 5, 5, 10, 0, 0), 0},
        {TDateTime(10, 0, 5, 0), TDateTime(9, 59, 0, 0), 65},
    };
    for (const S_Case& c : cases) {
        SCOPED_TRACE(c.A.GetFrStr_DateTime() + L" - " + c.B.GetFrStr_DateTime());
        // With true the result is signed, A - B. With false, B.SecondsBeetween(A) still gives the
        // positive value, so false yields the size of the gap.
        EXPECT_EQ(c.A.SecondsBeetween(c.B, true), c.Seconds);
        EXPECT_EQ(c.B.SecondsBeetween(c.A, true), -c.Seconds);
        EXPECT_EQ(c.B.SecondsBeetween(c.A, false), c.Seconds);
        EXPECT_EQ(c.A.MillisecondsBeetween(c.B, true), c.Seconds * 1000);
    }
    // 00:00:01.250 minus 23:59:59.750 of the day before is 1.5 s, so milliseconds count across the
    // date change.
    EXPECT_EQ(Make(2024, 1, 1, 0, 0, 1, 250).MillisecondsBeetween(Make(2023, 12, 31, 23, 59, 59, 750), true), 1500);
}

TEST(DateTime, EqualityAndOrder)
{
    // Each value differs from a plain date in one field: 0xFFFF milliseconds, a Deviation of 180,
    // a wildcard year, or a wildcard month.
    TDateTime unspecifiedMs = Make(2024, 5, 1);
    unspecifiedMs.mSeconds = 0xFFFF;
    TDateTime otherDeviation = Make(2024, 5, 1);
    otherDeviation.Deviation = 180;
    TDateTime anyYear = Make(2024, 5, 1);
    anyYear.Year = 0xFFFF;
    TDateTime anyMonth = Make(2024, 1, 1);
    anyMonth.Month = 0xFF;

    struct S_Case {
        TDateTime A;
        TDateTime B;
        bool Equal;
        bool Less;
        bool Greater;
    };
    // A value with 0xFFFF milliseconds is not even equal to itself. Deviation is ignored by ==. A
    // wildcard year makes the pair neither equal nor ordered. With a wildcard month, 2023-12-31 is
    // still less than a 2024 value because the year decides first. One millisecond is enough to
    // order two values.
    const std::vector<S_Case> cases = {
        {unspecifiedMs, unspecifiedMs, false, false, false},
        {Make(2024, 5, 1), otherDeviation, true, false, false},
        {Make(2024, 5, 1), anyYear, false, false, false},
        {Make(2023, 12, 31), anyMonth, false, true, false},
        {Make(2024, 5, 1, 10, 0, 0, 1), Make(2024, 5, 1, 10, 0, 0, 2), false, true, false},
        {Make(2024, 5, 2), Make(2024, 5, 1, 23, 59, 59, 999), false, false, true},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const S_Case& c = cases[i];
        SCOPED_TRACE("case " + std::to_string(i));
        EXPECT_EQ(c.A == c.B, c.Equal);
        EXPECT_EQ(c.A != c.B, !c.Equal);
        EXPECT_EQ(c.A < c.B, c.Less);
        EXPECT_EQ(c.B < c.A, c.Greater);
    }
}

TEST(DateTime, CheckDateAndTime)
{
    // The last argument lets the codes 0xFE and 0xFD through for month and day. 0xFC is refused
    // even then, and month 0 never passes. Year 0xFFFF skips the February length check without
    // that flag.
    EXPECT_TRUE(TDateTime::CheckDate(2024, 0xFE, 0xFD, true));
    EXPECT_FALSE(TDateTime::CheckDate(2024, 0xFE, 0xFD, false));
    EXPECT_FALSE(TDateTime::CheckDate(2024, 0xFC, 1, true));
    EXPECT_TRUE(TDateTime::CheckDate(0xFFFF, 2, 31, false));
    EXPECT_FALSE(TDateTime::CheckDate(2023, 2, 29, false));
    EXPECT_FALSE(TDateTime::CheckDate(2024, 0, 1, true));
    // For time, the flag admits 0xFF hours and 0xFFFF milliseconds; a negative second is refused
    // even with the flag.
    EXPECT_FALSE(TDateTime::CheckTime(0xFF, 0, 0, 0, false));
    EXPECT_TRUE(TDateTime::CheckTime(0xFF, 0, 0, 0, true));
    EXPECT_TRUE(TDateTime::CheckTime(23, 59, 59, 0xFFFF, true));
    EXPECT_FALSE(TDateTime::CheckTime(23, 59, -1, 0, true));
}

TEST(DateTime, ConvertFromStr)
{
    struct S_Case {
        std::wstring Text;
        bool Ok;
        S_Fields Expected;
    };
    const S_Fields cleared = {0, 0, 0, 0, 0, 0, 0};
    // Every parse starts from 2001-01-01 01:01:01.001, so a failed parse must clear all fields to
    // zero rather than leave the old value. Accepted forms are year-first with dashes, or
    // day-first with dots or dashes, with spaces and tabs around. The fraction is read as a
    // decimal fraction, so .5 is 500 ms and .05 is 50 ms. A date alone sets the time to 0xFF with
    // 0 ms; a time alone sets the date to wildcards.
    const std::vector<S_Case> cases = {
        {L"2024-03-05 14:07:09.250", true, {2024, 3, 5, 14, 7, 9, 250}},
        {L"  05.03.2024 \t 14:07:45.5 ", true, {2024, 3, 5, 14, 7, 45, 500}},
        {L"05-03-2024 14:07:45.05", true, {2024, 3, 5, 14, 7, 45, 50}},
        {L"05.03.2024", true, {2024, 3, 5, 0xFF, 0xFF, 0xFF, 0}},
        {L"14:07:09", true, {0xFFFF, 0xFF, 0xFF, 14, 7, 9, 0}},
        {L"14:07", false, cleared},
        {L"24-03-05", false, cleared},
        {L"", false, cleared},
        {L"   ", false, cleared},
        {L"a b c", false, cleared},
        {L"2024-03-05 14:07:09 extra", false, cleared},
        {L"2023-02-29", false, cleared},
        {L"2024-03-05 24:00:00", false, cleared},
        {L"2024-03-05 14:07:09.", false, cleared},
        {L"2024-03-05 14:07:09.2x", false, cleared},
        {L"2024-03-05 14:07:x9", false, cleared},
    };
    for (const S_Case& c : cases) {
        TDateTime value = Make(2001, 1, 1, 1, 1, 1, 1);
        EXPECT_EQ(value.ConvertFromStr(c.Text), c.Ok) << std::string(c.Text.begin(), c.Text.end());
        ExpectFields(value, c.Expected, std::string(c.Text.begin(), c.Text.end()));
        // DayOfWeek is expected to be 0 after every parse, whether it succeeded or not.
        EXPECT_EQ(value.DayOfWeek, 0);
    }
}

TEST(DateTime, TextForms)
{
    // value prints its weekday but no milliseconds, since 0xFFFF hides them. codes mixes special
    // codes with an out-of-range minute of 70. odd uses 0xFD codes and a one-digit year.
    TDateTime value = Make(2024, 3, 5, 14, 7, 9);
    value.mSeconds = 0xFFFF;
    value.DayOfWeek = 2;
    TDateTime noWeekday = value;
    noWeekday.DayOfWeek = 0;
    TDateTime codes = Make(0xFFFF, 0xFF, 0xFE);
    codes.Month = 0xFE;
    codes.Hours = 0xFF;
    codes.Minutes = 70;
    codes.mSeconds = 5;
    TDateTime odd;
    odd.Day = 0xFD;
    odd.Month = 0xFD;
    odd.Year = 7;

    struct S_Case {
        std::wstring Actual;
        std::wstring Expected;
    };
    const std::vector<S_Case> cases = {
        {value.GetFrStr_DateTime(), L"05-03-2024 вт 14:07:09"},
        {noWeekday.GetFrStr_DateTime(), L"05-03-2024  14:07:09"},
        {codes.GetFrStr_DateTime(), L"пд-нлв-****  **:??:00.005"},
        {odd.GetFrStr_Date(), L"ппд-клв-0007 "},
        {TDateTime().GetFrStr_Date(), L"?\?-?\?-0000 "},
        {value.GetFrStr_YYMMDDhhmmss(false), L"2024-03-05 14:07:09"},
        {Make(2024, 3, 5, 1, 2, 3, 45).GetFrStr_YYMMDDhhmmss(true), L"2024-03-05 01:02:03.045"},
        {codes.GetFrStr_YYMMDD(), L"65535-254-254"},
        {codes.GetFrStr_HHMMSS(true), L"255:70:00.005"},
    };
    for (const S_Case& c : cases)
        EXPECT_EQ(c.Actual, c.Expected);
}

TEST(DateTime, MonthEndsAndParts)
{
    struct S_Case {
        int Year, Month, ExpectedDay;
    };
    // SetEndOfMonth sets Day to the month's length. February gets 29 in a leap year and also with
    // year 0xFFFF, but 28 in 2023. April gets 30. With month 0xFF, the day of 7 is kept.
    const std::vector<S_Case> cases = {{2024, 2, 29}, {2023, 2, 28}, {0xFFFF, 2, 29}, {2024, 4, 30}, {2024, 0xFF, 7}};
    for (const S_Case& c : cases) {
        TDateTime value;
        value.SetDate_TimeStart(7, static_cast<unsigned>(c.Month), static_cast<unsigned>(c.Year));
        value.SetEndOfMonth();
        EXPECT_EQ(value.Day, c.ExpectedDay) << c.Year << "-" << c.Month;
    }
    TDateTime end;
    // SetDate_TimeEnd gives the last millisecond of the day, 23:59:59.999.
    end.SetDate_TimeEnd(31, 12, 2024);
    ExpectFields(end, {2024, 12, 31, 23, 59, 59, 999}, "end of day");
    TDateTime mixed = Make(2020, 1, 2, 3, 4, 5, 6);
    mixed.SetTimePart(end);
    // SetStartOfMonth sets the day to 1 and also resets the time copied from end back to midnight.
    mixed.SetStartOfMonth();
    ExpectFields(mixed, {2020, 1, 1, 0, 0, 0, 0}, "start of month");
    // Taking end's date and moving to the end of the day must rebuild end exactly.
    mixed.SetDatePart(end);
    mixed.SetEndOfDay();
    EXPECT_TRUE(mixed == end);
}

TEST(DateTime, FromTimeT)
{
    struct S_Case {
        time_t Value;
        S_Fields Expected;
    };
    // Expected fields are the UTC reading of each count. 1709647629 is 1709596800 (2024-03-05
    // 00:00) plus 50829 s (14:07:09). -1 is the last second of 1969, so negative counts work too.
    const std::vector<S_Case> cases = {
        {0, {1970, 1, 1, 0, 0, 0, 0}},
        {1709647629, {2024, 3, 5, 14, 7, 9, 0}},
        {-1, {1969, 12, 31, 23, 59, 59, 0}},
        {951782400, {2000, 2, 29, 0, 0, 0, 0}},
    };
    for (const S_Case& c : cases) {
        TDateTime value;
        // Status is set to 7 to show that assigning a time_t keeps it, while DayOfWeek becomes
        // 0xFF.
        value.Status = 7;
        value = c.Value;
        ExpectFields(value, c.Expected, std::to_string(static_cast<long long>(c.Value)));
        EXPECT_EQ(value.DayOfWeek, 0xFF);
        EXPECT_EQ(value.Status, 7);
    }
}

TEST(DateTime, NowFollowsLocalClock)
{
    ::setenv("TZ", "UTC-3", 1); // three hours east of UTC, so local differs from UTC
    ::tzset();
    // Up to five tries. If the clock passed a second boundary between the two time() calls, the
    // reading is discarded, since Now could belong to either second. If every try crosses one,
    // nothing is checked.
    for (int attempt = 0; attempt < 5; ++attempt) {
        const time_t before = std::time(nullptr);
        const TDateTime now = TDateTime::Now();
        if (std::time(nullptr) != before)
            continue; // a second boundary passed between the readings
        // localtime_r applies the UTC-3 rule set above, so the expected fields are local time,
        // three hours ahead of UTC.
        std::tm local{};
        ::localtime_r(&before, &local);
        ExpectFields(now, {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                           local.tm_sec, now.mSeconds},
                     "now");
        EXPECT_LT(now.mSeconds, 1000);
        // Now counts Sunday as 7 and Monday to Saturday as 1 to 6, while tm_wday gives Sunday as
        // 0.
        EXPECT_EQ(now.DayOfWeek, local.tm_wday == 0 ? 7 : local.tm_wday);
        EXPECT_EQ(now.Deviation, -32768);
        EXPECT_EQ(now.Status, 0xFF);
        break;
    }
    ::unsetenv("TZ");
    ::tzset();
}
