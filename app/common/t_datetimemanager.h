#pragma once

#include <QString>

namespace Korvel::GUI {

// Display texts of COSEM date and time fields, with their not-specified values. Only the time text and a
// plain date text are here yet; the worded texts of special dates come with the clock pages.
class T_DateTimeManager {
public:
    T_DateTimeManager() = delete;

    // Hours, minutes and seconds as two digits joined by ":"; a not-specified field (0xFF) is "**" with
    // show_stars and left out without; with_msec adds "." and the milliseconds as three digits.
    static QString get_time(unsigned char hours, unsigned char minutes, unsigned char seconds,
                            unsigned short fraction, bool show_stars, bool with_msec);
    // The day as two digits, the month's name and the year; "**" for a field that is not specified or
    // special. The day of the week is not shown.
    static QString get_jump_time(unsigned short year, unsigned char month, unsigned char day,
                                 unsigned char day_of_week);
};

} // namespace Korvel::GUI
