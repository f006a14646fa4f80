/*
 * Builds TDateTime values field by field and flattens them into int lists, so push tests can set
 * and compare every field, with readable failure output.
 */
#pragma once

#include "zr_datetime.h"

#include <cstdint>
#include <vector>

namespace gui_test {

// Every field is assigned directly, without checks or normalisation. Deviation and status default
// to the type's "any" constants unless a test needs them.
inline Korvel::System::TDateTime value_of(uint16_t year, uint8_t month, uint8_t day, uint8_t day_of_week, uint8_t hours,
                                          uint8_t minutes, uint8_t seconds, uint16_t msec,
                                          int16_t deviation = Korvel::System::TDateTime::C_AnyDeviation,
                                          uint8_t status = Korvel::System::TDateTime::C_AnyByte)
{
    Korvel::System::TDateTime value;
    value.Year = year;
    value.Month = month;
    value.Day = day;
    value.DayOfWeek = day_of_week;
    value.Hours = hours;
    value.Minutes = minutes;
    value.Seconds = seconds;
    value.mSeconds = msec;
    value.Deviation = deviation;
    value.Status = status;
    return value;
}

// Every field, deviation and status included, for a readable comparison.
inline std::vector<int> fields(const Korvel::System::TDateTime& value)
{
    return {value.Year,    value.Month,   value.Day,      value.DayOfWeek, value.Hours,
            value.Minutes, value.Seconds, value.mSeconds, value.Deviation, value.Status};
}

} // namespace gui_test
