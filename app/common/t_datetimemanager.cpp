/*
 * Turns COSEM date and time fields into display text, treating 0xFF and 0xFFFF as not specified
 * and 0xFD/0xFE as special day or month values. get_time and get_date build short strings joined
 * by colons from time_field and date_field, and show_stars decides whether an unset field shows as
 * stars or vanishes. get_jump_time builds a sentence in two steps: special_day, number_form or an
 * ordinal week day gives the day part, and with_year_and_month appends the year and month, or the
 * phrase for how they repeat, through join. Everything reads constant name tables; no state is
 * kept between calls.
 */
#include "common/t_datetimemanager.h"

#include "common/gui_constants.h"

#include <QVector>

namespace Korvel::GUI {

namespace {
constexpr unsigned char any_byte = 0xFF;
constexpr unsigned short any_msec = 0xFFFF;
constexpr unsigned short any_year = 0xFFFF;
// Day codes 0xFE and 0xFD also reach get_date's month field, where they select the daylight-saving
// texts instead of the day texts.
constexpr unsigned char last_day = 0xFE;
constexpr unsigned char second_last_day = 0xFD;
// A month holds at most five of any week day, so larger counts get no ordinal text.
constexpr unsigned char highest_ordinal = 5;

const QString stars = QStringLiteral("**");
const QString year_stars = QStringLiteral("****");
const QString colon = QStringLiteral(":");
const QString sentence_sep = QStringLiteral(". ");
const QString last_day_txt = QStringLiteral("Последний день ");
const QString second_last_day_txt = QStringLiteral("Предпоследний день ");
const QString dst_end_txt = QStringLiteral("НЗВ:");
const QString dst_begin_txt = QStringLiteral("НЛВ:");

const QString def_year = QStringLiteral("Год: ");
const QString all_year = QStringLiteral("Периодичность: каждый год");
const QString all_month = QStringLiteral("Периодичность: каждый месяц");
const QString all_year_and_month = QStringLiteral("Периодичность: каждый год и каждый месяц");
const QString last_day_of_month = QStringLiteral("Последний день месяца");
const QString second_last_day_of_month = QStringLiteral("Предпоследний день месяца");
const QString num_text = QStringLiteral(" число");

bool is_month(unsigned char month)
{
    return month >= 1 && month <= 12;
}

bool is_week_day(unsigned char day_of_week)
{
    return day_of_week >= 1 && day_of_week <= 7;
}

bool is_day_number(unsigned char day)
{
    return day >= 1 && day <= 31;
}

QString entry(const QVector<QString>& table, int index)
{
    // Any index outside 0 to size-1, negative ones included, returns the first entry; index 12 of
    // a 12-entry table gives entry 0.
    return index >= 0 && index < table.size() ? table.at(index) : table.at(0);
}

// A field with its separator; a not-specified one is stars or nothing.
QString time_field(unsigned char value, bool show_stars, const QString& separator)
{
    if (value == any_byte)
        return show_stars ? stars + separator : QString();
    return T_DateTimeManager::two_digits(value) + separator;
}

QString join(const QString& first, const QString& second)
{
    // An empty first part yields the second alone, so no sentence starts with ". ": join("", "X")
    // is "X", and join("5 число", "X") is "5 число. X".
    return first.isEmpty() ? second : first + sentence_sep + second;
}

// A special value in words, shown only with stars.
QString special_field(const QString& words, bool show_stars)
{
    return show_stars ? words : QString();
}

// A day or month of the short date; both use 0xFD and 0xFE for their special values.
QString date_field(unsigned char value, const QString& on_fd, const QString& on_fe, bool show_stars)
{
    switch (value) {
    case any_byte:
        return special_field(stars + colon, show_stars);
    case second_last_day:
        return special_field(on_fd, show_stars);
    case last_day:
        return special_field(on_fe, show_stars);
    default:
        return T_DateTimeManager::two_digits(value) + colon;
    }
}

// The last or second-last day of the month, or of a week day in it.
QString special_day(unsigned char day_of_week, const QVector<QString>& week_days, const QString& month_day)
{
    // A week day of 1 to 7 gives its last or second-last form plus the day name, 0xFF gives the
    // phrase for the whole month, and any other value gives an empty day part.
    if (is_week_day(day_of_week))
        return week_days.at(day_of_week) + QLatin1Char(' ') + days_of_week_container.at(day_of_week);
    return day_of_week == any_byte ? month_day : QString();
}

// A day number: the month's name or " число", then the year or how the date repeats.
QString number_form(unsigned short year, unsigned char month, unsigned char day)
{
    const QString number = QString::number(day);
    const QString year_txt = def_year + QString::number(year);
    // Trace for day 5 with year 2024: month 3 gives "5" plus the month name, then ". Год: 2024";
    // month 0xFF gives "5 число. Год: 2024. Периодичность: каждый месяц"; year 0xFFFF with month
    // 0xFF gives "5 число. Периодичность: каждый год и каждый месяц"; a month of 13 leaves "5".
    if (is_month(month))
        return join(number + months.at(month), year == any_year ? all_year : year_txt);
    if (month == any_byte)
        return year == any_year ? join(number + num_text, all_year_and_month)
                                : join(join(number + num_text, year_txt), all_month);
    return number;
}

// The day part, then the year and month or how they repeat.
QString with_year_and_month(const QString& day_part, unsigned short year, unsigned char month)
{
    // A set year is given as "Год: N" with the in-month name appended directly; a repeating year
    // uses the yearly phrase instead. A month that is neither 1 to 12 nor 0xFF drops the year and
    // month, leaving the day part alone.
    if (year != any_year) {
        const QString year_txt = def_year + QString::number(year);
        if (is_month(month))
            return join(day_part, year_txt + in_months.at(month));
        if (month == any_byte)
            return join(join(day_part, year_txt), all_month);
        return day_part;
    }
    if (is_month(month))
        return join(day_part, all_year + in_months.at(month));
    if (month == any_byte)
        return join(day_part, all_year_and_month);
    return day_part;
}
} // namespace

QString T_DateTimeManager::get_time(unsigned char hours, unsigned char minutes, unsigned char seconds,
                                    unsigned short fraction, bool show_stars, bool with_msec)
{
    // Trace: hours 9, minutes 0xFF, seconds 5 give "09:**:05" with stars and "09:05" without,
    // because an unset field drops its colon too.
    QString text = time_field(hours, show_stars, colon) + time_field(minutes, show_stars, colon)
                   + time_field(seconds, show_stars, QString());
    // The dot is added even when no digits or stars follow it, so 0xFFFF without stars ends the
    // text in ".".
    if (with_msec) {
        text += QLatin1Char('.');
        if (fraction != any_msec)
            text += QStringLiteral("%1").arg(fraction, 3, 10, QLatin1Char('0'));
        else if (show_stars)
            text += stars;
    }
    return text;
}

QString T_DateTimeManager::get_date(unsigned short year, unsigned char month, unsigned char day, unsigned char,
                                    bool show_stars)
{
    // Special texts carry no colon. Trace: day 0xFE, month 3 and year 0xFFFF with stars give
    // "Последний день 03:****".
    QString text = date_field(day, second_last_day_txt, last_day_txt, show_stars)
                   + date_field(month, dst_end_txt, dst_begin_txt, show_stars);
    if (year != any_year)
        text += QString::number(year);
    else if (show_stars)
        text += year_stars;
    return text;
}

QString T_DateTimeManager::get_jump_time(unsigned short year, unsigned char month, unsigned char day,
                                         unsigned char day_of_week)
{
    // Special days are resolved first because 0xFD and 0xFE lie outside 1 to 31 and would
    // otherwise fall into the empty-day branch.
    switch (day) {
    case last_day:
        return with_year_and_month(special_day(day_of_week, last_days_of_week_container, last_day_of_month), year,
                                   month);
    case second_last_day:
        return with_year_and_month(
            special_day(day_of_week, second_last_days_of_week_container, second_last_day_of_month), year, month);
    default:
        break;
    }
    // A day that is neither special nor 1 to 31, 0xFF included, leaves only the year and month
    // part.
    if (!is_day_number(day))
        return with_year_and_month(QString(), year, month);
    // A set week day makes the day count occurrences only while the year repeats; a fixed year
    // always gives the calendar day form.
    if (!is_week_day(day_of_week) || year != any_year)
        return number_form(year, month, day);
    // The n-th week day of a month: a day above the fifth names no week day, so it is left out.
    QString day_part;
    if (day <= highest_ordinal)
        day_part = get_index_number_for_day_of_week(day_of_week, day) + QLatin1Char(' ')
                   + days_of_week_container.at(day_of_week);
    return with_year_and_month(day_part, year, month);
}

QString T_DateTimeManager::get_day_of_week(char index)
{
    // The five accessors differ only in the table they read; entry handles indices out of range.
    return entry(days_of_week_container, index);
}

QString T_DateTimeManager::get_last_day_of_week(char index)
{
    return entry(last_days_of_week_container, index);
}

QString T_DateTimeManager::get_second_last_day_of_week(char index)
{
    return entry(second_last_days_of_week_container, index);
}

QString T_DateTimeManager::get_month(char index)
{
    return entry(months, index);
}

QString T_DateTimeManager::get_in_month(char index)
{
    return entry(in_months, index);
}

QString T_DateTimeManager::get_index_number_for_day_of_week(unsigned char day_of_week, unsigned char n)
{
    // An empty result, not a wrong ordinal, for counts above five or week days outside 1 to 7.
    if (n > highest_ordinal || !is_week_day(day_of_week))
        return QString();
    // Monday, Tuesday and Thursday are masculine, Sunday neuter, the others feminine.
    const QVector<QString>* endings = &woman_postfix;
    if (day_of_week == 1 || day_of_week == 2 || day_of_week == 4)
        endings = &man_postfix;
    else if (day_of_week == 7)
        endings = &it_postfix;
    // The ending table is indexed by the count itself, so each number picks its own ending.
    return QString::number(n) + endings->at(n);
}

void T_DateTimeManager::concat_def_year(QString& text)
{
    // Both append a label with nothing after it: "" becomes "Год: ", and "X" becomes "X. Год: ".
    text = join(text, def_year);
}

void T_DateTimeManager::concat_all_year(QString& text)
{
    text = join(text, all_year);
}

QString T_DateTimeManager::two_digits(unsigned value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

} // namespace Korvel::GUI
