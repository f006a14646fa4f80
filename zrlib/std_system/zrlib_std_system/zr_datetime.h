#pragma once

// The one date-time value of the system: the fields of the COSEM date-time, wildcards included,
// and a plain local date-time besides (now, shifts, comparison, differences).

#include <cstdint>
#include <ctime>
#include <string>

namespace Korvel::System {

class TDateTime {
private:
    uint16_t pvDayOfYear = 0; // cached by GetDayOfYear; 0 = not computed

public:
    // Not-specified values of the fields (DLMS wildcards).
    static constexpr uint16_t C_AnyYear = 0xFFFF;
    static constexpr uint8_t C_AnyByte = 0xFF;
    static constexpr uint16_t C_AnyMSec = 0xFFFF;
    static constexpr int16_t C_AnyDeviation = INT16_MIN; // 0x8000
    // DLMS special month and day codes.
    static constexpr uint8_t C_MonthDstEnd = 0xFD;
    static constexpr uint8_t C_MonthDstBegin = 0xFE;
    static constexpr uint8_t C_DaySecondLast = 0xFD;
    static constexpr uint8_t C_DayLast = 0xFE;

    uint16_t Year = 0;
    uint8_t Month = 0;
    uint8_t Day = 0;
    uint8_t Hours = 0;
    uint8_t Minutes = 0;
    uint8_t Seconds = 0;
    uint16_t mSeconds = 0;
    uint8_t DayOfWeek = 0; // 1 Monday .. 7 Sunday; 0 not set
    int16_t Deviation = C_AnyDeviation;
    uint8_t Status = C_AnyByte;

    TDateTime() = default;
    TDateTime(int pYear, unsigned char pMonth, unsigned char pDay);
    TDateTime(unsigned char pHour, unsigned char pMinute, unsigned char pSecond, unsigned short pmSec);
    // Throws std::out_of_range "TDateTime: bad constructor argument".
    TDateTime(int pYear, unsigned char pMonth, unsigned char pDay, unsigned char pHour, unsigned char pMinute,
              unsigned char pSecond, unsigned short pmSec);
    TDateTime(const TDateTime&) = default;
    TDateTime& operator=(const TDateTime&) = default;
    // Seconds since 1970-01-01 read as UTC; mSeconds 0, DayOfWeek not specified.
    TDateTime& operator=(time_t pTime_t);

    void Clear();
    void SetAllAny();
    static TDateTime Now();
    void SetNow();

    void SetDate_TimeNoChange(unsigned int pDay, unsigned int pMonth, unsigned int pYear);
    void SetDate_TimeStart(unsigned int pDay, unsigned int pMonth, unsigned int pYear);
    void SetDate_TimeEnd(unsigned int pDay, unsigned int pMonth, unsigned int pYear);
    void SetStartOfDay();
    void SetEndOfDay();
    void SetStartOfMonth();
    void SetEndOfMonth();
    void SetTimePart(const TDateTime& pSrc);
    void SetDatePart(const TDateTime& pSrc);

    static bool IsLeapYear(int pYear);
    static unsigned char GetDaysInMonth(int pYear, unsigned char pMonth);
    static int GetDaysInYear(int pYear);
    int GetDaysInYear() const;
    static int GetDayOfYear(unsigned int pDay, unsigned int pMonth, int pYear);
    int GetDayOfYear();
    bool SetDayOfYear(unsigned int pDay);

    void IncMS(int64_t pValue);
    void IncSeconds(int64_t pValue);
    void IncMinutes(int64_t pValue);
    void IncHours(int64_t pValue);
    void IncDays(int64_t pValue);

    // Running counts: a fully specified date counts as its real day number, so differences are
    // calendar-exact; an incomplete date counts only its specified fields (year 365 d, month 30 d).
    uint64_t GetAsMilliseconds() const;
    uint64_t GetAsSeconds() const;
    int64_t MillisecondsBeetween(const TDateTime& pValue, bool pSigned) const;
    int64_t SecondsBeetween(const TDateTime& pValue, bool pSigned) const;

    bool operator==(const TDateTime& pOper2) const;
    bool operator!=(const TDateTime& pOper2) const;
    bool operator<(const TDateTime& pOper2) const;

    static bool CheckDate(int pYear, int pMonth, int pDay, bool pPossibleMask);
    static bool CheckTime(int pHour, int pMin, int pSec, int pMSec, bool pPossibleMask);
    bool ConvertFromStr(const std::wstring& pStr);

    std::wstring GetFrStr_Date() const;
    std::wstring GetFrStr_Time() const;
    std::wstring GetFrStr_DateTime() const;
    std::wstring GetFrStr_YYMMDDhhmmss(bool pWithMSec) const;
    std::wstring GetFrStr_YYMMDD() const;
    std::wstring GetFrStr_HHMMSS(bool pWithMSec) const;
};

TDateTime GetCurrentDateTime();

} // namespace Korvel::System
