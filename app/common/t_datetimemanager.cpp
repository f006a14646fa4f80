#include "common/t_datetimemanager.h"

#include "common/gui_constants.h"

namespace Korvel::GUI {

namespace {
constexpr unsigned char any_byte = 0xFF;
constexpr unsigned short any_msec = 0xFFFF;
constexpr unsigned short any_year = 0xFFFF;
const QString stars = QStringLiteral("**");

QString two_digits(unsigned value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

// A field with its separator; a not-specified one is stars or nothing.
QString time_field(unsigned char value, bool show_stars, const QString& separator)
{
    if (value == any_byte)
        return show_stars ? stars + separator : QString();
    return two_digits(value) + separator;
}
} // namespace

QString T_DateTimeManager::get_time(unsigned char hours, unsigned char minutes, unsigned char seconds,
                                    unsigned short fraction, bool show_stars, bool with_msec)
{
    const QString colon = QStringLiteral(":");
    QString text = time_field(hours, show_stars, colon) + time_field(minutes, show_stars, colon)
                   + time_field(seconds, show_stars, QString());
    if (with_msec) {
        text += QLatin1Char('.');
        if (fraction != any_msec)
            text += QStringLiteral("%1").arg(fraction, 3, 10, QLatin1Char('0'));
        else if (show_stars)
            text += stars;
    }
    return text;
}

QString T_DateTimeManager::get_jump_time(unsigned short year, unsigned char month, unsigned char day,
                                         unsigned char)
{
    const bool plain_day = day >= 1 && day <= 31;
    const bool plain_month = month >= 1 && month <= 12;
    QString text = plain_day ? two_digits(day) : stars;
    text += plain_month ? months.at(month) : QLatin1Char(' ') + stars;
    text += QLatin1Char(' ');
    text += year == any_year ? stars + stars : QString::number(year);
    return text;
}

} // namespace Korvel::GUI
