/*
 * Implements TDateTime, a broken-down date and time in which any field may hold an "any" code
 * (C_AnyYear, C_AnyByte, C_AnyMSec) or a special day or month code instead of a real value.
 * Calendar work goes through two helpers that map a proleptic Gregorian date to a signed day count
 * from 1970-01-01 and back; conversion from time_t, day-of-year lookups, day increments and
 * GetAsSeconds all rest on them. The Inc* methods chain: each shifts one field and passes its
 * carry to the next larger unit, up to IncDays. Comparisons, checks, parsing and formatting treat
 * code fields separately from real values, so fields should be set through these methods or kept
 * in their documented ranges.
 */
#include "zr_datetime.h"

#include <array>
#include <stdexcept>
#include <vector>

#include <boost/date_time/posix_time/posix_time.hpp>

#include "zr_strings.h"

namespace Korvel::System {

namespace {

constexpr int64_t C_SecondsPerDay = 86400;
// Rough year and month lengths, used only by GetAsSeconds when the date is incomplete; the sums
// they give order values but are not real durations.
constexpr int64_t C_SecondsPerSimpleYear = 365 * C_SecondsPerDay;
constexpr int64_t C_SecondsPerSimpleMonth = 30 * C_SecondsPerDay;
// Day number of 0000-01-01 counted from 1970-01-01, negated: keeps running counts non-negative.
constexpr int64_t C_DaysFromYear0To1970 = 719528;
// Far beyond the 16-bit year range; only keeps the day arithmetic free of overflow.
constexpr int64_t C_MaxDayShift = 400LL * 146097;

// Indexed by DayOfWeek - 1, with 1 for Monday through 7 for Sunday, as Now sets it.
const std::array<const wchar_t*, 7> C_WeekDayNames = {L"пн", L"вт", L"ср", L"чт", L"пт", L"сб", L"вс"};

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's civil-day algorithm).
int64_t DaysFromCivil(int64_t pYear, unsigned pMonth, unsigned pDay)
{
    // Counts years from March, so January and February belong to the previous year and the leap
    // day falls last. For 2000-03-01: y = 2000, era = 5, yoe = 0, doy = 0, doe = 0, giving 5 *
    // 146097 - 719468 = 11017, which is 10957 days to 2000-01-01 plus 31 + 29.
    const int64_t y = pYear - (pMonth <= 2 ? 1 : 0);
    // Floors the division, so years before 0 fall in the correct 400-year era instead of rounding
    // toward zero.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (pMonth > 2 ? pMonth - 3 : pMonth + 9) + 2) / 5 + pDay - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 719468 is the count of days from 0000-03-01 to 1970-01-01, which moves the March-based count
    // onto the Unix epoch.
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void CivilFromDays(int64_t pDays, int64_t& pYear, unsigned& pMonth, unsigned& pDay)
{
    // Inverse of DaysFromCivil. For 0: z = 719468, era = 4, doe = 135080, yoe = 369, doy = 306, mp
    // = 10, giving day 1, month 1 and year 369 + 1600 + 1 = 1970.
    const int64_t z = pDays + 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    pDay = doy - (153 * mp + 2) / 5 + 1;
    pMonth = mp < 10 ? mp + 3 : mp - 9;
    pYear = static_cast<int64_t>(yoe) + era * 400 + (pMonth <= 2 ? 1 : 0);
}

bool InRange(int pValue, int pLow, int pHigh) { return pValue >= pLow && pValue <= pHigh; }

// The three values CheckDate accepts as month or day codes when masks are allowed.
bool IsAnyDateCode(int pValue) { return pValue == 0xFD || pValue == 0xFE || pValue == 0xFF; }

// Pads with leading zeros up to pWidth; a longer number is kept whole, so Num(12345, 4) gives
// "12345".
std::wstring Num(unsigned pValue, unsigned pWidth)
{
    std::wstring s = std::to_wstring(pValue);
    if (s.size() < pWidth)
        s.insert(0, pWidth - s.size(), L'0');
    return s;
}

// Moves one field by pValue units with modulus pModulus; returns the count for the next larger unit.
template <typename T>
int64_t ShiftField(T& pField, int64_t pModulus, int64_t pValue)
{
    // Assumes the field starts below pModulus, so one correction of t suffices. Seconds 50 shifted
    // by 25: q = 0, t = 75, becomes 15 with carry 1. Seconds 10 shifted by -70: q = -1, t = 0,
    // returns -1.
    const int64_t q = pValue / pModulus;
    int64_t t = static_cast<int64_t>(pField) + pValue % pModulus;
    int64_t carry = 0;
    if (t < 0) {
        t += pModulus;
        carry = -1;
    } else if (t >= pModulus) {
        t -= pModulus;
        carry = 1;
    }
    pField = static_cast<T>(t);
    return q + carry;
}

// Strict decimal piece: 1 to 9 digits, nothing else; -1 otherwise.
int ReadNumber(const std::wstring& pPiece)
{
    // Nine digits at most keep value below 2^31, so the int cannot overflow.
    if (pPiece.empty() || pPiece.size() > 9)
        return -1;
    int value = 0;
    for (const wchar_t c : pPiece) {
        if (c < L'0' || c > L'9')
            return -1;
        value = value * 10 + (c - L'0');
    }
    return value;
}

// Decimal fraction of a second as milliseconds: "5" is 500, "25" 250; digits past the third are dropped.
int ReadFraction(const std::wstring& pPiece)
{
    // A result of -1 makes CheckTime fail, so an empty or non-digit fraction rejects the whole
    // time.
    if (pPiece.empty())
        return -1;
    int value = 0;
    for (size_t i = 0; i < pPiece.size(); ++i) {
        const wchar_t c = pPiece[i];
        if (c < L'0' || c > L'9')
            return -1;
        if (i < 3)
            value = value * 10 + (c - L'0');
    }
    for (size_t i = pPiece.size(); i < 3; ++i)
        value *= 10;
    return value;
}

std::vector<std::wstring> Split(const std::wstring& pText, const wchar_t* pDelimiter)
{
    std::vector<std::wstring> pieces;
    Str_Split(pText, pDelimiter, pieces);
    return pieces;
}

bool ParseDateWord(const std::wstring& pWord, int& pYear, int& pMonth, int& pDay)
{
    // Accepts "-" or "." as separator. The position of the four-digit piece picks the order:
    // "05.03.2024" is day 5, month 3, year 2024, and "2024-03-05" the same date.
    std::vector<std::wstring> p = Split(pWord, L"-");
    if (p.size() != 3)
        p = Split(pWord, L".");
    if (p.size() != 3)
        return false;
    if (p[2].size() == 4) {
        pDay = ReadNumber(p[0]);
        pMonth = ReadNumber(p[1]);
        pYear = ReadNumber(p[2]);
    } else if (p[0].size() == 4) {
        pYear = ReadNumber(p[0]);
        pMonth = ReadNumber(p[1]);
        pDay = ReadNumber(p[2]);
    } else {
        return false;
    }
    // Masks are not allowed here. A -1 from ReadNumber fails because CheckDate rejects
    // non-positive parts.
    return TDateTime::CheckDate(pYear, pMonth, pDay, false);
}

bool ParseTimeWord(const std::wstring& pWord, int& pHour, int& pMin, int& pSec, int& pMSec)
{
    // Requires exactly hours, minutes and seconds; the seconds may carry one fraction, so
    // "12:30:05.5" gives 500 ms.
    const std::vector<std::wstring> p = Split(pWord, L":");
    if (p.size() != 3)
        return false;
    const std::vector<std::wstring> sec = Split(p[2], L".");
    if (sec.size() > 2)
        return false;
    pHour = ReadNumber(p[0]);
    pMin = ReadNumber(p[1]);
    pSec = ReadNumber(sec[0]);
    pMSec = sec.size() == 2 ? ReadFraction(sec[1]) : 0;
    return TDateTime::CheckTime(pHour, pMin, pSec, pMSec, false);
}

} // namespace

// Time of day is set to midnight with 0 ms.
TDateTime::TDateTime(int pYear, unsigned char pMonth, unsigned char pDay)
    : TDateTime(pYear, pMonth, pDay, 0, 0, 0, 0)
{
}

// All date fields get their any codes; only the time is given.
TDateTime::TDateTime(unsigned char pHour, unsigned char pMinute, unsigned char pSecond, unsigned short pmSec)
    : TDateTime(C_AnyYear, C_AnyByte, C_AnyByte, pHour, pMinute, pSecond, pmSec)
{
}

// Throws std::out_of_range on the first field outside its range that is not its any code. The year
// is stored without a check.
TDateTime::TDateTime(int pYear, unsigned char pMonth, unsigned char pDay, unsigned char pHour, unsigned char pMinute,
                     unsigned char pSecond, unsigned short pmSec)
{
    const auto bad = [] { throw std::out_of_range("TDateTime: bad constructor argument"); };
    Year = static_cast<uint16_t>(pYear);
    if (!InRange(pMonth, 1, 12) && pMonth != C_AnyByte)
        bad();
    Month = pMonth;
    // A day outside the codes is not stored; it is still checked against the month below.
    if (InRange(pDay, 1, 31) || pDay >= C_DaySecondLast)
        Day = pDay;
    // Only a date with a real year, month and day is checked against the month length: 2023, 2, 29
    // throws because February 2023 has 28 days, while 2024, 2, 29 passes.
    if (Month != C_AnyByte && Day < 32 && Year != C_AnyYear && pDay > GetDaysInMonth(Year, Month))
        bad();
    if (!InRange(pHour, 0, 23) && pHour != C_AnyByte)
        bad();
    Hours = pHour;
    if (!InRange(pMinute, 0, 59) && pMinute != C_AnyByte)
        bad();
    Minutes = pMinute;
    if (!InRange(pSecond, 0, 59) && pSecond != C_AnyByte)
        bad();
    Seconds = pSecond;
    // Milliseconds accept 0 to 999 or C_AnyMSec.
    if (pmSec > 999 && pmSec != C_AnyMSec)
        bad();
    mSeconds = pmSec;
}

// Reads pTime_t as seconds from 1970-01-01 with no zone applied.
TDateTime& TDateTime::operator=(time_t pTime_t)
{
    const auto t = static_cast<int64_t>(pTime_t);
    int64_t days = t / C_SecondsPerDay;
    int64_t rest = t % C_SecondsPerDay;
    // Floors toward the previous day, so -1 becomes day -1 with 86399 seconds left, that is
    // 1969-12-31 23:59:59.
    if (rest < 0) {
        rest += C_SecondsPerDay;
        --days;
    }
    int64_t y = 0;
    unsigned m = 0;
    unsigned d = 0;
    CivilFromDays(days, y, m, d);
    Year = static_cast<uint16_t>(y);
    Month = static_cast<uint8_t>(m);
    Day = static_cast<uint8_t>(d);
    Hours = static_cast<uint8_t>(rest / 3600);
    Minutes = static_cast<uint8_t>(rest / 60 % 60);
    Seconds = static_cast<uint8_t>(rest % 60);
    // time_t has whole seconds only. The weekday is not derived, and Deviation and Status keep
    // their previous values.
    mSeconds = 0;
    DayOfWeek = C_AnyByte;
    return *this;
}

void TDateTime::Clear() { *this = TDateTime(); }

// Unlike Clear, puts every field, Deviation and Status included, to its any code and zeroes the
// cached day of year.
void TDateTime::SetAllAny()
{
    pvDayOfYear = 0;
    Year = C_AnyYear;
    Month = Day = Hours = Minutes = Seconds = DayOfWeek = C_AnyByte;
    mSeconds = C_AnyMSec;
    Deviation = C_AnyDeviation;
    Status = C_AnyByte;
}

TDateTime TDateTime::Now()
{
    // Uses local wall-clock time from Boost. The result starts from a default object, so Deviation
    // and Status keep their defaults.
    const boost::posix_time::ptime now = boost::posix_time::microsec_clock::local_time();
    const boost::gregorian::date date = now.date();
    const boost::posix_time::time_duration tod = now.time_of_day();
    TDateTime result;
    result.Year = static_cast<uint16_t>(date.year());
    result.Month = static_cast<uint8_t>(date.month().as_number());
    result.Day = static_cast<uint8_t>(date.day().as_number());
    result.Hours = static_cast<uint8_t>(tod.hours());
    result.Minutes = static_cast<uint8_t>(tod.minutes());
    result.Seconds = static_cast<uint8_t>(tod.seconds());
    // The time of day has sub-second precision; taking total milliseconds modulo 1000 keeps only
    // the part within the current second.
    result.mSeconds = static_cast<uint16_t>(tod.total_milliseconds() % 1000);
    const int wd = date.day_of_week().as_number(); // 0 = Sunday
    // Boost counts weekdays from 0 for Sunday; Sunday is moved to 7 so Monday through Sunday run 1
    // to 7.
    result.DayOfWeek = static_cast<uint8_t>(wd == 0 ? 7 : wd);
    return result;
}

TDateTime GetCurrentDateTime() { return TDateTime::Now(); }

// Replaces every field, Deviation and Status included.
void TDateTime::SetNow() { *this = Now(); }

// No check is made, and DayOfWeek and the cached day of year are left as they were.
void TDateTime::SetDate_TimeNoChange(unsigned int pDay, unsigned int pMonth, unsigned int pYear)
{
    Day = static_cast<uint8_t>(pDay);
    Month = static_cast<uint8_t>(pMonth);
    Year = static_cast<uint16_t>(pYear);
}

void TDateTime::SetDate_TimeStart(unsigned int pDay, unsigned int pMonth, unsigned int pYear)
{
    SetDate_TimeNoChange(pDay, pMonth, pYear);
    SetStartOfDay();
}

void TDateTime::SetDate_TimeEnd(unsigned int pDay, unsigned int pMonth, unsigned int pYear)
{
    SetDate_TimeNoChange(pDay, pMonth, pYear);
    SetEndOfDay();
}

void TDateTime::SetStartOfDay()
{
    Hours = Minutes = Seconds = 0;
    mSeconds = 0;
}

void TDateTime::SetEndOfDay()
{
    Hours = 23;
    Minutes = Seconds = 59;
    mSeconds = 999;
}

void TDateTime::SetStartOfMonth()
{
    Day = 1;
    SetStartOfDay();
}

// A month holding a code leaves the value unchanged.
void TDateTime::SetEndOfMonth()
{
    if (!InRange(Month, 1, 12))
        return;
    // Without a year February may have 29 days.
    Day = GetDaysInMonth(Year == C_AnyYear ? 2000 : Year, Month);
    SetEndOfDay();
}

void TDateTime::SetTimePart(const TDateTime& pSrc)
{
    Hours = pSrc.Hours;
    Minutes = pSrc.Minutes;
    Seconds = pSrc.Seconds;
    mSeconds = pSrc.mSeconds;
}

// Copies the cached day of year with the date, so the cache stays consistent with the copied
// fields.
void TDateTime::SetDatePart(const TDateTime& pSrc)
{
    Year = pSrc.Year;
    Month = pSrc.Month;
    Day = pSrc.Day;
    DayOfWeek = pSrc.DayOfWeek;
    pvDayOfYear = pSrc.pvDayOfYear;
}

// Gregorian rule: 2000 is a leap year, 1900 is not.
bool TDateTime::IsLeapYear(int pYear) { return pYear % 400 == 0 || (pYear % 4 == 0 && pYear % 100 != 0); }

// Returns 0 for a month outside 1 to 12, so any day compared with it fails the test.
unsigned char TDateTime::GetDaysInMonth(int pYear, unsigned char pMonth)
{
    static constexpr std::array<unsigned char, 12> days = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (!InRange(pMonth, 1, 12))
        return 0;
    return pMonth == 2 && IsLeapYear(pYear) ? 29 : days[pMonth - 1];
}

int TDateTime::GetDaysInYear(int pYear) { return IsLeapYear(pYear) ? 366 : 365; }

int TDateTime::GetDaysInYear() const { return GetDaysInYear(Year); }

// Returns -1 for an impossible date. For 2024-03-01 the day counts differ by 60, giving 61.
int TDateTime::GetDayOfYear(unsigned int pDay, unsigned int pMonth, int pYear)
{
    if (pMonth < 1 || pMonth > 12 || pDay == 0 || pDay > GetDaysInMonth(pYear, static_cast<unsigned char>(pMonth)))
        return -1;
    return static_cast<int>(DaysFromCivil(pYear, pMonth, pDay) - DaysFromCivil(pYear, 1, 1)) + 1;
}

// Caches the result only when the date is real; otherwise the previous cached value stays.
int TDateTime::GetDayOfYear()
{
    const int result = GetDayOfYear(Day, Month, Year);
    if (result > 0)
        pvDayOfYear = static_cast<uint16_t>(result);
    return result;
}

// Day 366 is accepted only in a leap year. SetDayOfYear(60) gives 29 February in 2024 and 1 March
// in 2023. The cache and weekday are not touched.
bool TDateTime::SetDayOfYear(unsigned int pDay)
{
    if (pDay == 0 || pDay > static_cast<unsigned>(GetDaysInYear()))
        return false;
    int64_t y = 0;
    unsigned m = 0;
    unsigned d = 0;
    CivilFromDays(DaysFromCivil(Year, 1, 1) + pDay - 1, y, m, d);
    Month = static_cast<uint8_t>(m);
    Day = static_cast<uint8_t>(d);
    return true;
}

// With mSeconds at 999, IncMS(1500) gives q = 1 and t = 1499, which wraps to 499 with carry 1, so
// IncSeconds(2) follows.
void TDateTime::IncMS(int64_t pValue)
{
    const int64_t next = ShiftField(mSeconds, 1000, pValue);
    if (next != 0)
        IncSeconds(next);
}

void TDateTime::IncSeconds(int64_t pValue)
{
    const int64_t next = ShiftField(Seconds, 60, pValue);
    if (next != 0)
        IncMinutes(next);
}

void TDateTime::IncMinutes(int64_t pValue)
{
    const int64_t next = ShiftField(Minutes, 60, pValue);
    if (next != 0)
        IncHours(next);
}

void TDateTime::IncHours(int64_t pValue)
{
    const int64_t next = ShiftField(Hours, 24, pValue);
    if (next != 0)
        IncDays(next);
}

void TDateTime::IncDays(int64_t pValue)
{
    // The weekday is not recomputed after a shift, so it is marked unknown.
    DayOfWeek = C_AnyByte;
    // A date that is not a real calendar day has no day number to shift.
    if (GetDayOfYear(Day, Month, Year) < 0)
        return;
    // Clamping keeps the day count arithmetic within int64 for any pValue.
    const int64_t shift = pValue > C_MaxDayShift ? C_MaxDayShift : (pValue < -C_MaxDayShift ? -C_MaxDayShift : pValue);
    int64_t y = 0;
    unsigned m = 0;
    unsigned d = 0;
    CivilFromDays(DaysFromCivil(Year, Month, Day) + shift, y, m, d);
    Year = static_cast<uint16_t>(y);
    Month = static_cast<uint8_t>(m);
    Day = static_cast<uint8_t>(d);
    // The cached day of year no longer matches the new date and is cleared.
    pvDayOfYear = 0;
}

uint64_t TDateTime::GetAsSeconds() const
{
    // A year of 0 counts as unset, like the any code.
    const bool yearSet = Year != 0 && Year != C_AnyYear;
    const bool monthSet = InRange(Month, 1, 12);
    const bool daySet = InRange(Day, 1, 31);
    int64_t result = 0;
    if (yearSet && monthSet && daySet) {
        // For 1970-01-01 this gives 719528 * 86400 = 62167219200 seconds.
        result = (DaysFromCivil(Year, Month, Day) + C_DaysFromYear0To1970) * C_SecondsPerDay;
    } else {
        result += yearSet ? Year * C_SecondsPerSimpleYear : 0;
        result += monthSet ? Month * C_SecondsPerSimpleMonth : 0;
        result += daySet ? Day * C_SecondsPerDay : 0;
    }
    // Fields that hold codes or out-of-range values add nothing, so such fields count as zero.
    result += Hours <= 23 ? Hours * 3600 : 0;
    result += Minutes <= 59 ? Minutes * 60 : 0;
    result += Seconds <= 59 ? Seconds : 0;
    return static_cast<uint64_t>(result);
}

uint64_t TDateTime::GetAsMilliseconds() const
{
    return GetAsSeconds() * 1000 + (mSeconds <= 999 ? mSeconds : 0);
}

int64_t TDateTime::MillisecondsBeetween(const TDateTime& pValue, bool pSigned) const
{
    // The unsigned difference wraps, and casting it back yields this value minus pValue as a
    // signed number.
    const int64_t diff = static_cast<int64_t>(GetAsMilliseconds() - pValue.GetAsMilliseconds());
    return !pSigned && diff < 0 ? -diff : diff;
}

int64_t TDateTime::SecondsBeetween(const TDateTime& pValue, bool pSigned) const
{
    const int64_t diff = static_cast<int64_t>(GetAsSeconds() - pValue.GetAsSeconds());
    return !pSigned && diff < 0 ? -diff : diff;
}

namespace {

struct S_Level {
    int A;
    int B;
    int Low; // valid range of the field
    int High;
};

// Ordered from month down to millisecond, so a loop over it compares values field by field from
// the most significant.
std::array<S_Level, 6> LevelsBelowYear(const TDateTime& pA, const TDateTime& pB)
{
    return {{{pA.Month, pB.Month, 1, 12},
             {pA.Day, pB.Day, 1, 31},
             {pA.Hours, pB.Hours, 0, 23},
             {pA.Minutes, pB.Minutes, 0, 59},
             {pA.Seconds, pB.Seconds, 0, 59},
             {pA.mSeconds, pB.mSeconds, 0, 999}}};
}

} // namespace

bool TDateTime::operator==(const TDateTime& pOper2) const
{
    // Equal only when every compared field of both values is real and the same; two all-any values
    // are never equal, so != is true for them. DayOfWeek, Deviation and Status are ignored.
    if (Year == C_AnyYear || pOper2.Year == C_AnyYear || Year != pOper2.Year)
        return false;
    for (const S_Level& level : LevelsBelowYear(*this, pOper2)) {
        if (!InRange(level.A, level.Low, level.High) || !InRange(level.B, level.Low, level.High) ||
            level.A != level.B)
            return false;
    }
    return true;
}

bool TDateTime::operator!=(const TDateTime& pOper2) const { return !(*this == pOper2); }

bool TDateTime::operator<(const TDateTime& pOper2) const
{
    if (Year == C_AnyYear || pOper2.Year == C_AnyYear)
        return false;
    if (Year != pOper2.Year)
        return Year < pOper2.Year;
    // Stops at the first field that differs. 2024-03 with any day is earlier than 2024-04 with any
    // day because the month decides before the days are checked, but a code in the first field
    // reached makes the result false.
    for (const S_Level& level : LevelsBelowYear(*this, pOper2)) {
        if (!InRange(level.A, level.Low, level.High) || !InRange(level.B, level.Low, level.High))
            return false;
        if (level.A != level.B)
            return level.A < level.B;
    }
    return false;
}

bool TDateTime::CheckDate(int pYear, int pMonth, int pDay, bool pPossibleMask)
{
    // With pPossibleMask false, (2023, 2, 29) fails here on the month length; with it true, a
    // month of 0xFF skips that check.
    if (pYear < 0 || pMonth <= 0 || pDay <= 0)
        return false;
    if (pMonth > 12 && (!pPossibleMask || !IsAnyDateCode(pMonth)))
        return false;
    if (pDay > 31 && (!pPossibleMask || !IsAnyDateCode(pDay)))
        return false;
    // A code in month or day, or an any year, leaves no month length to check.
    if (pMonth > 12 || pDay > 31 || pYear == C_AnyYear)
        return true;
    return pDay <= GetDaysInMonth(pYear, static_cast<unsigned char>(pMonth));
}

bool TDateTime::CheckTime(int pHour, int pMin, int pSec, int pMSec, bool pPossibleMask)
{
    const auto ok = [pPossibleMask](int pValue, int pHigh, int pAny) {
        return InRange(pValue, 0, pHigh) || (pPossibleMask && pValue == pAny);
    };
    return ok(pHour, 23, C_AnyByte) && ok(pMin, 59, C_AnyByte) && ok(pSec, 59, C_AnyByte) &&
           ok(pMSec, 999, C_AnyMSec);
}

bool TDateTime::ConvertFromStr(const std::wstring& pStr)
{
    // Cleared first, so a failed parse leaves a default value.
    Clear();
    std::wstring text = pStr;
    Str_TrimExtraSpaces(text);
    if (text.empty())
        return false;
    // One word with a colon is a time, otherwise a date; the missing part keeps its any codes,
    // except that milliseconds stay 0. "2024-03-05 12:30:05.25" gives 250 ms.
    const std::vector<std::wstring> words = Split(text, L" ");
    std::wstring dateWord;
    std::wstring timeWord;
    if (words.size() == 1) {
        (words[0].find(L':') != std::wstring::npos ? timeWord : dateWord) = words[0];
    } else if (words.size() == 2) {
        dateWord = words[0];
        timeWord = words[1];
    } else {
        return false;
    }
    int year = C_AnyYear;
    int month = C_AnyByte;
    int day = C_AnyByte;
    int hour = C_AnyByte;
    int minute = C_AnyByte;
    int second = C_AnyByte;
    int msec = 0;
    if (!dateWord.empty() && !ParseDateWord(dateWord, year, month, day))
        return false;
    if (!timeWord.empty() && !ParseTimeWord(timeWord, hour, minute, second, msec))
        return false;
    Year = static_cast<uint16_t>(year);
    Month = static_cast<uint8_t>(month);
    Day = static_cast<uint8_t>(day);
    Hours = static_cast<uint8_t>(hour);
    Minutes = static_cast<uint8_t>(minute);
    Seconds = static_cast<uint8_t>(second);
    mSeconds = static_cast<uint16_t>(msec);
    return true;
}

std::wstring TDateTime::GetFrStr_Date() const
{
    std::wstring s;
    if (InRange(Day, 1, 31))
        s = Num(Day, 2);
    else
        s = Day == C_DayLast ? L"пд" : Day == C_DaySecondLast ? L"ппд" : Day == C_AnyByte ? L"**" : L"??";
    s += L'-';
    if (InRange(Month, 1, 12))
        s += Num(Month, 2);
    else
        s += Month == C_MonthDstBegin ? L"нлв" : Month == C_MonthDstEnd ? L"клв" : Month == C_AnyByte ? L"**" : L"??";
    s += L'-';
    s += Year == C_AnyYear ? L"****" : Num(Year, 4);
    s += L' ';
    if (InRange(DayOfWeek, 1, 7))
        s += C_WeekDayNames[DayOfWeek - 1];
    return s;
}

std::wstring TDateTime::GetFrStr_Time() const
{
    const auto part = [](unsigned pValue, unsigned pHigh) -> std::wstring {
        return pValue <= pHigh ? Num(pValue, 2) : pValue == C_AnyByte ? L"**" : L"??";
    };
    std::wstring s = part(Hours, 23) + L':' + part(Minutes, 59) + L':' + part(Seconds, 59);
    // Milliseconds appear only when real, so C_AnyMSec prints nothing.
    if (mSeconds < 1000)
        s += L'.' + Num(mSeconds, 3);
    return s;
}

std::wstring TDateTime::GetFrStr_DateTime() const { return GetFrStr_Date() + L' ' + GetFrStr_Time(); }

std::wstring TDateTime::GetFrStr_YYMMDDhhmmss(bool pWithMSec) const
{
    return GetFrStr_YYMMDD() + L' ' + GetFrStr_HHMMSS(pWithMSec);
}

// Prints raw field values, codes included, as numbers.
std::wstring TDateTime::GetFrStr_YYMMDD() const { return Num(Year, 4) + L'-' + Num(Month, 2) + L'-' + Num(Day, 2); }

std::wstring TDateTime::GetFrStr_HHMMSS(bool pWithMSec) const
{
    std::wstring s = Num(Hours, 2) + L':' + Num(Minutes, 2) + L':' + Num(Seconds, 2);
    if (pWithMSec)
        s += L'.' + Num(mSeconds, 3);
    return s;
}

} // namespace Korvel::System
