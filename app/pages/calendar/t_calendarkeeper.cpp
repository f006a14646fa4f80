/*
 * Keeps, per unit, what was last read from a meter's calendar, in four maps keyed by the unit:
 * active calendar, passive calendar, special days and activation time. update and write emit a
 * script request; script_has_result later stores every read-back into the maps, posts the parts a
 * write did not complete and signals the unit as updated. get_data copies one unit's parts into a
 * T_CalendarData, which save_to_file writes to a workbook as side-by-side blocks, while the fill
 * methods turn the kept values into list rows.
 */
#include "pages/calendar/t_calendarkeeper.h"

#include "common/t_commonfcns.h"
#include "common/t_datetimemanager.h"
#include "pages/calendar/t_calendaritems.h"
#include "pages/calendar/t_calendartexts.h"

#include <QDebug>
#include <QDir>
#include <QListWidget>
#include <QListWidgetItem>

#include <algorithm>
#include <string>
#include <utility>

namespace Korvel::GUI {

using Korvel::Elmeter::T_MeterScript;
using Korvel::Elmeter::T_MeterValue_Calendar;
using Korvel::Elmeter::T_MeterValue_DateTime;
using Korvel::Elmeter::T_MeterValue_SpecialDays;
using Korvel::Elmeter::T_ScriptCmd_GetCalendar;
using Korvel::Elmeter::T_ScriptCmd_SetCalendar;
using Korvel::System::TDateTime;

namespace {

// Handed to SetForWrite for a part the command sends or leaves out; get_err_str counts a part as
// asked for when its WriteMode is nonzero.
constexpr uint16_t write_given = 1;
constexpr uint16_t write_none = 0;

QString date_text(const TDateTime& t)
{
    return T_DateTimeManager::get_date(t.Year, t.Month, t.Day, t.DayOfWeek, true);
}

QString time_text(const TDateTime& t)
{
    return T_DateTimeManager::get_time(t.Hours, t.Minutes, t.Seconds, t.mSeconds, true, false);
}

// The new item is appended to the list; a key is stored under Qt::UserRole only when given, so
// title and spacer rows carry none.
QListWidgetItem* add_row(QListWidget* list, const QString& text, const QVariant& key = QVariant())
{
    auto* item = new QListWidgetItem(text, list);
    if (key.isValid())
        item->setData(Qt::UserRole, key);
    return item;
}

// Start of every fill method: a null list means nothing is added; clearing follows the caller's
// flag so fill_calendar can append several sections to one list.
bool begin(QListWidget* list, bool clear)
{
    if (!list)
        return false;
    if (clear)
        list->clear();
    return true;
}

// A section's count row, indented by ck_add_spacer; the size is narrowed to unsigned for
// get_txt_cnt.
QString count_row(const QString& what, std::size_t n)
{
    return T_CommonFcns::get_txt_cnt(ck_add_spacer + what, static_cast<unsigned>(n));
}

// The wire form of a date's start: day of week, deviation and clock status not specified.
TDateTime start_of(const QDate& date)
{
    TDateTime t;
    t.Year = static_cast<uint16_t>(date.year());
    t.Month = static_cast<uint8_t>(date.month());
    t.Day = static_cast<uint8_t>(date.day());
    t.DayOfWeek = TDateTime::C_AnyByte;
    return t;
}

// The date the activate-from-date mode may send: valid, with a year of at least 1 and strictly
// below TDateTime::C_AnyYear.
bool is_writable_date(const QDate& date)
{
    return date.isValid() && date.year() >= 1 && date.year() < TDateTime::C_AnyYear;
}

// The three modes that carry the passive calendar; sends_spec_days adds the special-days-only
// mode, so C_CalWrite_Activate sends neither.
bool sends_calendar(E_CalendarWriteModes mode)
{
    return mode == C_CalWrite_Write || mode == C_CalWrite_WriteActivate || mode == C_CalWrite_WriteFromDate;
}

bool sends_spec_days(E_CalendarWriteModes mode)
{
    return sends_calendar(mode) || mode == C_CalWrite_SpecDays;
}

// Returns a pointer into the vector, which stays usable only while the vector is not resized or
// destroyed; null when nothing matches.
template <class T, class F>
T* first_of(std::vector<T>& items, F matches)
{
    const auto it = std::find_if(items.begin(), items.end(), matches);
    return it == items.end() ? nullptr : &*it;
}

// Why a part was not read, for its row's tool tip.
QString not_read_reason(const Korvel::Elmeter::T_MeterValueBase& value)
{
    // A bad read shows its error text, unsupported or denied access shows the status name, and any
    // other status gets the generic not-received text.
    switch (value.Status) {
    case Korvel::Elmeter::C_MVS_Bad:
        return QStringLiteral("Ошибка: ") +
               QString::fromStdWString(Korvel::System::TError::GetErrText(value.BadReason));
    case Korvel::Elmeter::C_MVS_NotSupported:
    case Korvel::Elmeter::C_MVS_AccessDenied:
        return QString::fromStdWString(Korvel::Elmeter::T_MeterValueBase::GetFrStr_StatusName(value.Status));
    default:
        return QStringLiteral("Значение не получено от счётчика");
    }
}

// A title row, then the kept value of the unit; a kept part that is not good is named as not read, with the
// reason as its tool tip and nothing under it, never shown as an empty part.
template <class T>
void fill_kept(QListWidget* list, const QString& title, const QString& not_read, const QMap<QString, T>& kept,
               const QString& unit, void (*fill)(const T&, QListWidget*))
{
    if (!list)
        return;
    // Three cases: no kept value shows the bare title; a kept value that is not good shows the
    // title with not_read; a good one shows the title and its contents.
    const auto it = kept.constFind(unit);
    if (it != kept.cend() && !it->IsGood()) {
        add_row(list, ck_spacer + title + not_read)->setToolTip(not_read_reason(*it));
        return;
    }
    add_row(list, ck_spacer + title);
    if (it != kept.cend())
        fill(*it, list);
}

} // namespace

QString get_season(const T_MeterValue_Calendar::T_Season& season)
{
    // Start date and time of the season, then its week profile name decoded from UTF-8.
    return ck_season_start_txt + date_text(season.Start) + QLatin1Char(' ') + time_text(season.Start)
           + QLatin1Char(' ') + ck_week_profile_txt + calendar_items::name_text(season.WeekName);
}

QString get_specday(const T_MeterValue_SpecialDays::T_SpDay& day)
{
    // Date and time of the special day, then the day profile id it applies.
    return date_text(day.Date) + QLatin1Char(' ') + time_text(day.Date) + QLatin1Char(' ') + ck_day_profile_txt
           + QString::number(day.DayID);
}

T_CalendarKeeper::T_CalendarKeeper(QWidget* parent, Korvel::System::TLog*) : parent_widget(parent)
{
}

void T_CalendarKeeper::add_unit(const QString&)
{
}

void T_CalendarKeeper::rm_unit(const QString& unit)
{
    // Drops every part of the unit, so if it is listed again it shows bare titles until it is read
    // anew.
    active_calendars.remove(unit);
    passive_calendars.remove(unit);
    special_days.remove(unit);
    activation_times.remove(unit);
}

// ================= scripts =================

void T_CalendarKeeper::update(QString unit, QWidget* waiter)
{
    // A read script of one GetCalendar item; script_has_result stores what it returns for the
    // unit.
    T_MeterScript script;
    script.AddNewItem(Korvel::Elmeter::C_SCTag_GetCalendar);
    // The frame copies the script during the emission.
    emit has_script_request(unit, &script, waiter, QVariant());
    qDebug() << "после emit has_script_request(current_unit, &script, waiter);" << unit
             << (waiter ? waiter->accessibleName() : QString());
}

bool T_CalendarKeeper::write(QString unit, const T_CalendarData& data, QWidget* waiter, E_CalendarWriteModes mode,
                             const S_CalendarWriteChoice& choice)
{
    // The check relies on the enum order from C_CalWrite_Write to C_CalWrite_SpecDays; nothing is
    // checked or sent for a value outside it.
    if (mode < C_CalWrite_Write || mode > C_CalWrite_SpecDays) {
        qDebug() << "Неизвестный режим записи календаря" << mode;
        return false;
    }
    // Nothing is sent while any part would be refused; the user sees every reason at once, one per
    // line.
    const QStringList refused = refusals(data, mode, choice);
    if (!refused.isEmpty()) {
        T_CommonFcns::post_msg(ck_msg_title, ck_write_refused_txt + QLatin1Char('\n') + refused.join(QLatin1Char('\n')));
        return false;
    }
    T_MeterScript script;
    // The SetCalendar item must stay first: script_has_result reads the write errors from item 0.
    auto* cmd = dynamic_cast<T_ScriptCmd_SetCalendar*>(script.AddNewItem(Korvel::Elmeter::C_SCTag_SetCalendar));
    // The read-back: the store then holds what the meter holds after the write.
    script.AddNewItem(Korvel::Elmeter::C_SCTag_GetCalendar);
    // A failed cast returns before the request, so the script is dropped unsent.
    if (!cmd)
        return false;
    fill_command(*cmd, data, mode, choice.act_date);
    emit has_script_request(unit, &script, waiter, QVariant());
    return true;
}

// The command writes whatever it is handed as good: a part that was never read good would wipe the meter's.
QStringList T_CalendarKeeper::refusals(const T_CalendarData& data, E_CalendarWriteModes mode,
                                       const S_CalendarWriteChoice& choice)
{
    // Example: WriteActivate with a passive calendar read not good and not built by the user adds
    // the calendar line; special days, also sent in that mode, add their own line when neither
    // good nor built.
    QStringList lines;
    if (mode == C_CalWrite_WriteFromDate && !is_writable_date(choice.act_date))
        lines << ck_no_act_date_txt;
    if (sends_calendar(mode) && !data.calendar.IsGood() && !choice.calendar_built)
        lines << ck_passive_calendar_txt + ck_not_read_txt;
    if (sends_spec_days(mode) && !data.spec_days.IsGood() && !choice.spec_days_built)
        lines << ck_specdays_txt + ck_not_read_pl_txt;
    return lines;
}

void T_CalendarKeeper::fill_command(T_ScriptCmd_SetCalendar& cmd, const T_CalendarData& data,
                                    E_CalendarWriteModes mode, const QDate& act_date)
{
    // The passive calendar and the special days are copied only when the mode sends them;
    // otherwise the command's own values stay and are marked as not written.
    const bool calendar = sends_calendar(mode);
    if (calendar)
        cmd.CalendarPassive = data.calendar;
    cmd.CalendarPassive.SetForWrite(calendar ? write_given : write_none);
    if (sends_spec_days(mode))
        cmd.SpecialDays = data.spec_days;
    cmd.SpecialDays.SetForWrite(sends_spec_days(mode) ? write_given : write_none);
    // Both activating modes ask for activation; only WriteActivate also sends the calendar.
    cmd.ActivateCalendar = mode == C_CalWrite_WriteActivate || mode == C_CalWrite_Activate;
    switch (mode) {
    case C_CalWrite_WriteFromDate:
        qDebug() << "Режим записи календаря: активировать с даты";
        // The kept activation value is copied first, then its Value is replaced by the chosen
        // day's start, so only the date and time come from act_date.
        cmd.ActivationTime = data.act_time;
        cmd.ActivationTime.Value = start_of(act_date);
        cmd.ActivationTime.SetForWrite(write_given);
        break;
    case C_CalWrite_WriteActivate:
    case C_CalWrite_Activate:
        qDebug() << (mode == C_CalWrite_Activate ? "Режим записи календаря: только активировать"
                                                 : "Режим записи календаря: записать и активировать");
        // Both activating modes give the activation time the command's reset mode instead of
        // write_given.
        cmd.ActivationTime.SetForWrite(T_ScriptCmd_SetCalendar::C_WriteMode_ResetActivation);
        break;
    default:
        qDebug() << (mode == C_CalWrite_SpecDays ? "Режим записи календаря: записать только спецдни"
                                                 : "Режим записи календаря: только записать");
        cmd.ActivationTime.SetForWrite(write_none);
        break;
    }
}

void T_CalendarKeeper::script_has_result(const QString& unit, T_MeterScript& script, QWidget*)
{
    // A script without Result ends here: listeners get script_finished but no device_updated, and
    // the maps keep what they held.
    if (!script.Result) {
        qDebug() << "Результаты скрипта не вывожу - т.к. он завершился полным обломом";
        emit script_finished(unit);
        return;
    }
    qDebug() << "Получен результат скрипта обновления или записи календаря";
    // An empty unit stores nothing but still gets its errors posted and both signals emitted.
    if (!unit.isEmpty())
        get_script_to_container(unit, script);
    // In a write script item 0 is the SetCalendar; in a read script from update it is GetCalendar,
    // the cast gives null and get_err_str returns an empty text, so no message is posted.
    const QString failed = get_err_str(dynamic_cast<const T_ScriptCmd_SetCalendar*>(script.GetItemOnIndex(0)));
    // Posted: a result arrives inside the call-back queue's drain, where no modal box may open.
    if (!failed.isEmpty())
        T_CommonFcns::post_msg(ck_msg_title, ck_no_write_msg_txt + QLatin1Char('\n') + failed);
    emit device_updated(unit);
    emit script_finished(unit);
}

// The read-back comes last in a write script, so what the meter returned after the write stays.
void T_CalendarKeeper::get_script_to_container(const QString& unit, T_MeterScript& script)
{
    // Each GetCalendar item overwrites all four maps for the unit, so with several items the last
    // one wins.
    for (unsigned i = 0; i < script.GetCount(); ++i) {
        const auto* cmd = dynamic_cast<const T_ScriptCmd_GetCalendar*>(script.GetItemOnIndex(i));
        if (!cmd)
            continue;
        active_calendars.insert(unit, cmd->CalendarActive);
        passive_calendars.insert(unit, cmd->CalendarPassive);
        special_days.insert(unit, cmd->SpecialDays);
        activation_times.insert(unit, cmd->ActivationTime);
    }
}

// A part never sent says so; a refused one is named, the passive calendar with what it wrote, refused and did
// not send when the attribute it stopped at is known.
QString T_CalendarKeeper::get_err_str(const T_ScriptCmd_SetCalendar* cmd)
{
    if (!cmd)
        return QString();
    using Korvel::Elmeter::T_ScriptCmdResult;
    // Per part: empty when the part was not asked for or fully succeeded; the not-sent text when
    // the meter never started it; the refusal text for any other result.
    const auto line = [](bool asked, const T_ScriptCmdResult& result, const QString& refused,
                         const QString& not_sent) -> QString {
        if (!asked || result.Result == Korvel::Elmeter::C_ResSum_CompleteSuccess)
            return QString();
        return result.Result == Korvel::Elmeter::C_ResSum_NotStarted ? not_sent : refused;
    };
    // The message lists passive calendar, activation time, special days and activation in that
    // order; empty entries are dropped before joining.
    const QString lines[] = {
        line(cmd->CalendarPassive.WriteMode != 0, cmd->SetRes_CalendarPassive, passive_refusal(*cmd),
             ck_passive_calendar_txt + ck_passive_not_sent_txt),
        line(cmd->ActivationTime.WriteMode != 0, cmd->SetRes_ActivationTime, ck_activation_time_txt,
             ck_activation_time_txt + ck_activation_time_not_sent_txt),
        line(cmd->SpecialDays.WriteMode != 0, cmd->SetRes_SpecialDays, ck_specdays_txt,
             ck_specdays_txt + ck_specdays_not_sent_txt),
        line(cmd->ActivateCalendar, cmd->SetRes_ActivateCalendar, ck_activate_calendar_txt, ck_activate_not_sent_txt),
    };
    QStringList parts;
    for (const QString& text : lines)
        if (!text.isEmpty())
            parts << text;
    return parts.join(QLatin1Char('\n'));
}

QString T_CalendarKeeper::passive_refusal(const T_ScriptCmd_SetCalendar& cmd)
{
    // The passive calendar's attributes in the order they are written.
    static const std::pair<uint8_t, const char*> attributes[] = {
        {6, "имя календаря"}, {7, "сезонные профили"}, {8, "недельные профили"}, {9, "дневные профили"}};
    QStringList written;
    QStringList not_sent;
    QString refused;
    // Example: PassiveStoppedAt 8 puts attributes 6 and 7 in written, 8 in refused and 9 in
    // not_sent, giving the title, the written names, the refused attribute and the not-sent one,
    // joined by semicolons.
    for (const auto& [number, name] : attributes) {
        if (number < cmd.PassiveStoppedAt)
            written << QString::fromUtf8(name);
        else if (number == cmd.PassiveStoppedAt)
            refused = ck_refused_attr_txt.arg(number).arg(QString::fromUtf8(name));
        else
            not_sent << QString::fromUtf8(name);
    }
    // A stop value outside 6 to 9 leaves refused empty, and only the title is returned whatever
    // the other lists hold.
    if (refused.isEmpty())
        return ck_passive_calendar_txt;
    QStringList steps;
    if (!written.isEmpty())
        steps << ck_written_attrs_txt + written.join(QStringLiteral(", "));
    steps << refused;
    if (!not_sent.isEmpty())
        steps << ck_not_sent_attrs_txt + not_sent.join(QStringLiteral(", "));
    return ck_passive_calendar_txt + QStringLiteral(": ") + steps.join(QStringLiteral("; "));
}

// ================= accessors =================

T_CalendarKeeper::T_CalendarData T_CalendarKeeper::get_data(QString unit, E_KindOfCalendar kind) const
{
    T_CalendarData data;
    data.kind = kind;
    const QMap<QString, T_MeterValue_Calendar>* calendars = get_calendar(kind);
    // A kind other than active or passive returns the data with only kind set.
    if (!calendars)
        return data;
    // Each part overwrites the status; the four maps hold a unit together, so the last one decides.
    const auto take = [&data, &unit](const auto& kept, auto& into) {
        // A unit missing from a map leaves that part as constructed.
        const auto it = kept.constFind(unit);
        data.status = it == kept.cend() ? 1 : 0;
        if (it != kept.cend())
            into = *it;
    };
    take(*calendars, data.calendar);
    take(special_days, data.spec_days);
    take(activation_times, data.act_time);
    return data;
}

T_MeterValue_Calendar T_CalendarKeeper::get_calendar(QString unit, E_KindOfCalendar kind) const
{
    const QMap<QString, T_MeterValue_Calendar>* calendars = get_calendar(kind);
    // An unknown kind or unit gives a default calendar; QMap::value inserts nothing.
    return calendars ? calendars->value(unit) : T_MeterValue_Calendar();
}

const QMap<QString, T_MeterValue_Calendar>* T_CalendarKeeper::get_calendar(E_KindOfCalendar kind) const
{
    switch (kind) {
    case C_CalKind_Active:
        return &active_calendars;
    case C_CalKind_Passive:
        return &passive_calendars;
    default:
        return nullptr;
    }
}

T_MeterValue_SpecialDays T_CalendarKeeper::get_specdays(QString unit) const
{
    return special_days.value(unit);
}

T_MeterValue_DateTime T_CalendarKeeper::get_act_time(QString unit) const
{
    return activation_times.value(unit);
}

bool T_CalendarKeeper::has_data(QString unit, E_KindOfCalendar kind) const
{
    const QMap<QString, T_MeterValue_Calendar>* calendars = get_calendar(kind);
    if (!calendars)
        return false;
    const auto it = calendars->constFind(unit);
    // True only for a kept calendar that is good; a kept but bad read counts as no data.
    return it != calendars->cend() && it->IsGood();
}

QDateTime T_CalendarKeeper::get_act_date(QString unit) const
{
    const auto it = activation_times.constFind(unit);
    // No kept activation time gives an invalid QDateTime, which the text form turns into an empty
    // string.
    return it == activation_times.cend() ? QDateTime() : to_qdate(*it);
}

QString T_CalendarKeeper::get_act_date(QString unit, bool short_form) const
{
    const QDateTime d = get_act_date(unit);
    qDebug() << "Дата активации  " << d;
    if (!d.isValid())
        return QString();
    const QDate date = d.date();
    const QTime time = d.time();
    const QString time_part = T_DateTimeManager::get_time(static_cast<unsigned char>(time.hour()),
                                                          static_cast<unsigned char>(time.minute()),
                                                          static_cast<unsigned char>(time.second()),
                                                          static_cast<unsigned short>(time.msec()), true, true);
    const auto year = static_cast<unsigned short>(date.year());
    const auto month = static_cast<unsigned char>(date.month());
    const auto day = static_cast<unsigned char>(date.day());
    // The number of days of the month names no weekday.
    const QString date_part =
        short_form ? T_DateTimeManager::get_date(year, month, day, TDateTime::C_AnyByte, true)
                   : T_DateTimeManager::get_jump_time(year, month, day, static_cast<unsigned char>(date.daysInMonth()));
    qDebug() << (short_form ? "Дата активации в коротком формате " : "Дата активации в длинном формате ") << date_part;
    return time_part + QLatin1Char(' ') + date_part;
}

QDateTime T_CalendarKeeper::to_qdate(const T_MeterValue_DateTime& value)
{
    const TDateTime& t = value.Value;
    // A field out of range, such as month 13, makes the QDate or QTime invalid and the result
    // empty.
    const QDate date(t.Year, t.Month, t.Day);
    const QTime time(t.Hours, t.Minutes, t.Seconds, t.mSeconds);
    qDebug() << "Дата активации  " << date << time;
    // QDateTime would take an invalid time as midnight.
    if (!date.isValid() || !time.isValid())
        return QDateTime();
    // The meter's date and time are taken as local time.
    return QDateTime(date, time, Qt::LocalTime);
}

// ================= element look-ups =================

T_MeterValue_Calendar::T_Sutras* T_CalendarKeeper::get_sutras(T_MeterValue_Calendar* calendar, unsigned int id)
{
    if (!calendar)
        return nullptr;
    // The first schedule with the id; a later one with the same id is never returned.
    return first_of(calendar->Days, [id](const auto& day) { return day.ID == id; });
}

T_MeterValue_Calendar::T_DaySwitch* T_CalendarKeeper::get_switch(T_MeterValue_Calendar::T_Sutras* day,
                                                                 unsigned char hours, unsigned char minutes)
{
    if (!day)
        return nullptr;
    // Matched on hours and minutes only, so the first switch at that time is returned.
    return first_of(day->Switchs, [hours, minutes](const auto& s) {
        return s.Start.Hours == hours && s.Start.Minutes == minutes;
    });
}

T_MeterValue_Calendar::T_Week* T_CalendarKeeper::get_week(T_MeterValue_Calendar* calendar, QString name)
{
    if (!calendar)
        return nullptr;
    // Compared after decoding the stored UTF-8 name, so the name as the list rows show it finds
    // the week.
    return first_of(calendar->Weeks,
                    [&name](const auto& week) { return calendar_items::name_text(week.Name) == name; });
}

T_MeterValue_Calendar::T_Season* T_CalendarKeeper::get_season(T_MeterValue_Calendar* calendar, QString name)
{
    if (!calendar)
        return nullptr;
    // The same decoded-name match as get_week, on the seasons.
    return first_of(calendar->Seasons,
                    [&name](const auto& season) { return calendar_items::name_text(season.Name) == name; });
}

T_MeterValue_SpecialDays::T_SpDay* T_CalendarKeeper::get_specday(T_MeterValue_SpecialDays* days, unsigned int index)
{
    if (!days)
        return nullptr;
    // Matched by the Index field, not by the position in Items.
    return first_of(days->Items,
                                                       [index](const auto& day) { return day.Index == index; });
}

// ================= workbook =================

namespace {

// Every block shares this layout: title in row 1, headers in row 2, elements from row 3, with
// blocks placed side by side from column 1.
constexpr int title_row = 1;
constexpr int header_row = 2;
constexpr int first_element_row = 3;
// The day schedules take at least as many columns as their headers.
constexpr std::size_t min_daily_columns = 4;

void write_cell(T_XlsxWorksheet& sheet, int row, unsigned short column, const QString& text,
                const T_XlsxFormat& format)
{
    // A failed write is not reported here; it clears the sheet's complete flag, which save
    // returns.
    sheet.write_string(row, column, text, format);
    increase_col_width(&sheet, column, text);
}

// The title merged over the headers, then the header row.
void write_heads(T_XlsxWorksheet& sheet, unsigned short column, const QString& title, const QStringList& headers,
                 const T_XlsxFormat& format)
{
    // Example: column 4 with three headers merges columns 4 to 6; the title's width is charged to
    // the first column only.
    sheet.merge_cells(title_row, column, title_row, column + headers.size() - 1, title, format);
    increase_col_width(&sheet, column, title);
    for (int i = 0; i < headers.size(); ++i)
        write_cell(sheet, header_row, static_cast<unsigned short>(column + i), headers[i], format);
}

void write_row(T_XlsxWorksheet& sheet, int row, unsigned short column, const QStringList& texts,
               const T_XlsxFormat& format)
{
    for (int i = 0; i < texts.size(); ++i)
        write_cell(sheet, row, static_cast<unsigned short>(column + i), texts[i], format);
}

QString date_and_time(const TDateTime& t)
{
    return date_text(t) + QLatin1Char(' ') + time_text(t);
}

std::vector<T_MeterValue_Calendar::T_DaySwitch> sorted_switches(const T_MeterValue_Calendar::T_Sutras& day)
{
    std::vector<T_MeterValue_Calendar::T_DaySwitch> switches = day.Switchs;
    // Sorts a copy by (hours, minutes): switches at 07:00, 00:00 and 23:30 come out as 00:00,
    // 07:00, 23:30, while the schedule keeps the meter's order.
    std::sort(switches.begin(), switches.end(), [](const auto& a, const auto& b) {
        return std::make_pair(a.Start.Hours, a.Start.Minutes) < std::make_pair(b.Start.Hours, b.Start.Minutes);
    });
    return switches;
}

} // namespace

void increase_col_width(T_XlsxWorksheet* sheet, unsigned short column, const QString& text)
{
    if (!sheet)
        return;
    const double old_width = sheet->column_width(column);
    // Only widens, to one unit per character: from the default 8.43 a 12-character text sets 12,
    // while an 8-character one leaves 8.43 because the width is already larger.
    if (old_width > text.size())
        return;
    qDebug() << "столбец " << column << "old_width " << old_width << "new " << text.size();
    sheet->set_column_width(column, column, text.size());
}

void T_CalendarKeeper::save_to_file(T_CalendarData data)
{
    // The dialog starts in the current folder; an empty name writes nothing.
    QString file_name = T_CommonFcns::ask_save_file_name(parent_widget, ck_excel_ws_dilog_title, QDir::currentPath(),
                                                         ck_excel_ws_filters);
    if (file_name.isEmpty())
        return;
    // The suffix is added unless the name already ends with it in any letter case.
    if (!file_name.endsWith(ck_excel_suffix, Qt::CaseInsensitive))
        file_name += ck_excel_suffix;
    T_XlsxDocument doc;
    // save_as runs only when every cell was written; either failure gives the same message naming
    // the file.
    if (save(data, doc) && doc.save_as(file_name))
        T_CommonFcns::exec_msg(ck_msg_title, ck_excel_msg);
    else
        T_CommonFcns::exec_msg(ck_err_title, ck_not_create_file_msg + QLatin1Char(' ') + file_name);
}

bool T_CalendarKeeper::save(const T_CalendarData& data, T_XlsxDocument& doc)
{
    // One sheet holds all four blocks; column starts at 1 and each save_ method moves it past its
    // own block.
    T_XlsxWorksheet* sheet = doc.add_sheet(ck_work_title);
    if (!sheet) {
        qDebug() << "Не могу добавить рабочую область";
        return false;
    }
    // The formats are member fields set on every save, before any block uses them.
    header_format.border = true;
    // A header's line breaks show only in a wrapped cell.
    header_format.text_wrap = true;
    cell_format.border = true;
    unsigned short column = 1;
    save_spec_days(data, sheet, column);
    save_seasons(data, sheet, column);
    save_weeks(data, sheet, column);
    save_dailys(data, sheet, column);
    // Each block's result is the same complete flag, so this one return covers them all.
    return sheet->complete();
}

bool T_CalendarKeeper::save_spec_days(const T_CalendarData& data, T_XlsxWorksheet* sheet,
                                      unsigned short& column) const
{
    if (!sheet)
        return false;
    write_heads(*sheet, column, ck_specdays_excel_txt, ck_spec_days_col, header_format);
    int row = first_element_row;
    // One row per special day in Items order: index, date with time, and day profile id.
    for (const T_MeterValue_SpecialDays::T_SpDay& day : data.spec_days.Items)
        write_row(*sheet, row++, column,
                  {QString::number(day.Index), date_and_time(day.Date), QString::number(day.DayID)}, cell_format);
    column = static_cast<unsigned short>(column + ck_spec_days_col.size());
    return sheet->complete();
}

bool T_CalendarKeeper::save_seasons(const T_CalendarData& data, T_XlsxWorksheet* sheet, unsigned short& column) const
{
    if (!sheet)
        return false;
    write_heads(*sheet, column, ck_season_excel_txt, ck_season_col, header_format);
    int row = first_element_row;
    // One row per season: name, start date with time, and week profile name.
    for (const T_MeterValue_Calendar::T_Season& season : data.calendar.Seasons)
        write_row(*sheet, row++, column,
                  {calendar_items::name_text(season.Name), date_and_time(season.Start),
                   calendar_items::name_text(season.WeekName)},
                  cell_format);
    column = static_cast<unsigned short>(column + ck_season_col.size());
    return sheet->complete();
}

bool T_CalendarKeeper::save_weeks(const T_CalendarData& data, T_XlsxWorksheet* sheet, unsigned short& column) const
{
    if (!sheet)
        return false;
    write_heads(*sheet, column, ck_week_excel_txt, ck_week_col, header_format);
    int row = first_element_row;
    for (const T_MeterValue_Calendar::T_Week& week : data.calendar.Weeks) {
        QStringList texts{calendar_items::name_text(week.Name)};
        // The week's name, then one number per entry of Days.
        for (const auto day : week.Days)
            texts << QString::number(day);
        write_row(*sheet, row++, column, texts, cell_format);
    }
    column = static_cast<unsigned short>(column + ck_week_col.size());
    return sheet->complete();
}

bool T_CalendarKeeper::save_dailys(const T_CalendarData& data, T_XlsxWorksheet* sheet, unsigned short& column) const
{
    if (!sheet)
        return false;
    write_heads(*sheet, column, ck_daily_excel_txt, ck_daily_col, header_format);
    int row = first_element_row;
    // Example: schedules with 2 and 6 switches give max(4, 3, 7) = 7 columns, the id plus one per
    // switch.
    std::size_t width = min_daily_columns;
    for (const T_MeterValue_Calendar::T_Sutras& day : data.calendar.Days) {
        QStringList texts{QString::number(day.ID)};
        for (const T_MeterValue_Calendar::T_DaySwitch& s : sorted_switches(day))
            texts << T_CommonFcns::get_switch(s);
        write_row(*sheet, row++, column, texts, cell_format);
        width = std::max(width, day.Switchs.size() + 1);
    }
    column = static_cast<unsigned short>(column + width);
    return sheet->complete();
}

bool T_CalendarKeeper::load(const T_CalendarData&, T_XlsxDocument&)
{
    return true;
}

bool T_CalendarKeeper::load_spec_days(const T_CalendarData&, T_XlsxWorksheet*, unsigned short&)
{
    return true;
}

bool T_CalendarKeeper::load_seasons(const T_CalendarData&, T_XlsxWorksheet*, unsigned short&)
{
    return true;
}

bool T_CalendarKeeper::load_weeks(const T_CalendarData&, T_XlsxWorksheet*, unsigned short&)
{
    return true;
}

bool T_CalendarKeeper::load_dailys(const T_CalendarData&, T_XlsxWorksheet*, unsigned short&)
{
    return true;
}

T_CalendarKeeper::T_CalendarData T_CalendarKeeper::load_from_file(QString)
{
    T_CalendarData data;
    data.kind = C_CalKind_Buffer;
    data.status = 2;
    return data;
}

// ================= list rows =================

void T_CalendarKeeper::fill_widget(QString unit, QListWidget* list, bool clear) const
{
    // Active calendar, a spacer row, passive calendar, an empty row, then special days, each under
    // its own title.
    if (!begin(list, clear))
        return;
    fill_active(unit, list);
    add_row(list, ck_spacer);
    fill_passive(unit, list);
    add_row(list, QString());
    fill_specdays(unit, list);
}

void T_CalendarKeeper::fill_active(QString unit, QListWidget* list) const
{
    fill_kept(list, ck_active_calendar_txt, ck_not_read_txt, active_calendars, unit, &T_CalendarKeeper::fill_calendar);
}

void T_CalendarKeeper::fill_passive(QString unit, QListWidget* list) const
{
    fill_kept(list, ck_passive_calendar_txt, ck_not_read_txt, passive_calendars, unit,
              &T_CalendarKeeper::fill_calendar);
}

void T_CalendarKeeper::fill_specdays(QString unit, QListWidget* list) const
{
    // Names the static overload that takes a special-days value; the bare name would also match
    // this member.
    void (*fill)(const T_MeterValue_SpecialDays&, QListWidget*) = &T_CalendarKeeper::fill_specdays;
    fill_kept(list, ck_specdays_txt, ck_not_read_pl_txt, special_days, unit, fill);
}

void T_CalendarKeeper::fill_calendar(const T_MeterValue_Calendar& calendar, QListWidget* list)
{
    if (!list)
        return;
    // Three sections, each a count row followed by its items, appended without clearing; the day
    // schedules' switches are sorted.
    add_row(list, count_row(ck_daily_sch_txt, calendar.Days.size()));
    fill_daily(calendar, list, false, true);
    add_row(list, count_row(ck_week_sch_txt, calendar.Weeks.size()));
    fill_week(calendar, list, false);
    add_row(list, count_row(ck_season_sch_txt, calendar.Seasons.size()));
    fill_season(calendar, list, false);
}

void T_CalendarKeeper::fill_daily(const T_MeterValue_Calendar& calendar, QListWidget* list, bool clear, bool sort)
{
    if (!begin(list, clear))
        return;
    for (const T_MeterValue_Calendar::T_Sutras& day : calendar.Days) {
        const QString switches = T_CommonFcns::get_txt_cnt(ck_switches_txt, static_cast<unsigned>(day.Switchs.size()))
                                 + QLatin1Char(' ') + T_CommonFcns::get_switches(day, ck_switch_separator, sort);
        // The schedule id is the row key, as get_sutras matches it.
        add_row(list, T_CommonFcns::get_id_txt(day.ID, switches), static_cast<unsigned>(day.ID));
    }
}

void T_CalendarKeeper::fill_week(const T_MeterValue_Calendar& calendar, QListWidget* list, bool clear)
{
    if (!begin(list, clear))
        return;
    // Positions count from 1 in the meter's order; the row key is the decoded name, which get_week
    // matches.
    unsigned position = 0;
    for (const T_MeterValue_Calendar::T_Week& week : calendar.Weeks) {
        const QString name = calendar_items::name_text(week.Name);
        add_row(list,
                T_CommonFcns::get_id_name_txt(++position, name,
                                              QLatin1Char(' ') + T_CommonFcns::get_week(week, ck_switch_separator)),
                name);
    }
}

void T_CalendarKeeper::fill_season(const T_MeterValue_Calendar& calendar, QListWidget* list, bool clear)
{
    if (!begin(list, clear))
        return;
    unsigned position = 0;
    for (const T_MeterValue_Calendar::T_Season& season : calendar.Seasons) {
        const QString name = calendar_items::name_text(season.Name);
        // The season's name and its line, then the position in front; the decoded name is the key
        // get_season matches.
        const QString text = T_CommonFcns::get_id_txt(name, QLatin1Char(' ') + Korvel::GUI::get_season(season));
        add_row(list, T_CommonFcns::get_id_txt(++position, text), name);
    }
}

void T_CalendarKeeper::fill_switches(const T_MeterValue_Calendar::T_Sutras& day, QListWidget* list, bool clear,
                                     bool sort)
{
    if (!begin(list, clear))
        return;
    for (const T_MeterValue_Calendar::T_DaySwitch& s : day.Switchs)
        add_row(list, T_CommonFcns::get_switch(s), static_cast<unsigned>(s.Start.Hours | s.Start.Minutes << 8));
    // Two-digit hours and minutes put the texts in time order.
    if (sort)
        list->sortItems();
}

void T_CalendarKeeper::fill_specday(const T_MeterValue_SpecialDays& days, QListWidget* list, bool clear)
{
    if (!begin(list, clear))
        return;
    for (const T_MeterValue_SpecialDays::T_SpDay& day : days.Items)
        add_row(list, T_CommonFcns::get_id_txt(day.Index, QLatin1Char(' ') + Korvel::GUI::get_specday(day)),
                static_cast<unsigned>(day.Index));
}

void T_CalendarKeeper::fill_specdays(const T_MeterValue_SpecialDays& days, QListWidget* list)
{
    if (!list)
        return;
    // The count row comes before the items and counts every entry of Items.
    add_row(list, count_row(ck_specdays_sch_txt, days.Items.size()));
    fill_specday(days, list, false);
}

} // namespace Korvel::GUI
