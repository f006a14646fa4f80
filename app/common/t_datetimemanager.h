#pragma once

#include <QString>

namespace Korvel::GUI {

// Display texts of COSEM date and time fields with their not-specified (0xFF, 0xFFFF) and special values:
// month 0xFD/0xFE the end and start of daylight saving, day 0xFD/0xFE the second-last and last day of the
// month. Static operations over constant tables only.
class T_DateTimeManager {
public:
    T_DateTimeManager() = delete;

    // Hours, minutes and seconds as two digits joined by ":"; a not-specified field is "**" with show_stars
    // and left out without (its colon too). with_msec adds "." and the milliseconds, at least three digits.
    static QString get_time(unsigned char hours, unsigned char minutes, unsigned char seconds,
                            unsigned short fraction, bool show_stars, bool with_msec);
    // Day, month and year joined by ":" (05:03:2024); special days and months in words. The day of the week
    // is not shown.
    static QString get_date(unsigned short year, unsigned char month, unsigned char day, unsigned char day_of_week,
                            bool show_stars);
    // The date in words, as a rule where fields repeat: "Последнее  Воскресенье. Периодичность: каждый год, в
    // Марте " for the last Sunday of March of every year.
    static QString get_jump_time(unsigned short year, unsigned char month, unsigned char day,
                                 unsigned char day_of_week);

    // Table entries; an index outside the table gives entry 0.
    static QString get_day_of_week(char index);
    static QString get_last_day_of_week(char index);
    static QString get_second_last_day_of_week(char index);
    static QString get_month(char index);
    static QString get_in_month(char index);

    // n with its ordinal ending in the week day's gender ("2-ой" for Monday); empty for n above 5 or a day
    // of week outside 1 to 7.
    static QString get_index_number_for_day_of_week(unsigned char day_of_week, unsigned char n);

    // At least two digits, a leading zero below 10; values of 100 and more keep all their digits.
    static QString two_digits(unsigned value);

    // Append ". " to a text that is not empty, then "Год: " or "Периодичность: каждый год".
    static void concat_def_year(QString& text);
    static void concat_all_year(QString& text);
};

} // namespace Korvel::GUI
