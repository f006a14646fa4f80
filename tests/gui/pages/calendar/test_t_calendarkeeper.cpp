/*
 * Tests T_CalendarKeeper, the store that keeps calendars, special days and the activation time for
 * each unit name, first alone and then through the frame against a test meter over TCP. The
 * standalone tests feed scripts to script_has_result and check the rows built by the fill
 * functions, the element look-ups, the activation date, the failure text from get_err_str, and
 * which writes are refused before any request. The meter tests encode the store's values in the
 * meter's layout with the writer helpers below and compare them byte for byte with the meter's
 * attributes after each read or write. StoreSignals and StoreRequests record the store's signals
 * and requests so that their order can be checked.
 */
#include "calendar_fixtures.h"
#include "engine_fixtures.h"

#include "common/t_datetimemanager.h"
#include "pages/calendar/t_calendarkeeper.h"
#include "pages/calendar/t_calendarreadwidget.h"
#include "pages/calendar/t_calendarwritewidget.h"
#include "shell/t_unirwwidget.h"
#include "test_axdr.h"
#include "test_meter_objects.h"
#include "test_paths.h"

#include <QDir>
#include <QListWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

using namespace Korvel::GUI;
using Korvel::Elmeter::T_MeterScript;
using Korvel::Elmeter::T_MeterValue_Calendar;
using Korvel::Elmeter::T_MeterValue_DateTime;
using Korvel::Elmeter::T_MeterValue_SpecialDays;
using Korvel::Elmeter::T_ScriptCmd_GetCalendar;
using Korvel::Elmeter::T_ScriptCmd_SetCalendar;
using Korvel::System::TByteVector;
using Korvel::System::TDateTime;
using Korvel::Test::T_AxdrWriter;
using gui_test::MessageAnswer;
using gui_test::date_time;
using gui_test::small_calendar;
using gui_test::small_read;
using gui_test::small_special_days;
using gui_test::StoreRequests;
using gui_test::texts;
using gui_test::calendar_class;
using gui_test::calendar_obis;

namespace {

// The special days object's address; together with calendar_class and calendar_obis it names the
// meter attributes compared below.
const std::string special_days_obis = "0.0.11.0.0.255";
constexpr uint16_t special_days_class = 11;
// The calendar attribute that holds the activation time, compared in the encoding built by
// date_time_bytes.
constexpr uint8_t activation_attr = 10;

// Reads each row's Qt::UserRole key, with '-' for a row that has none. For switches the key holds
// the hour in the low byte and the minute above it, so a key of 0x1E07 prints as 07:30.
QStringList keys(const QListWidget& list, bool switches = false)
{
    QStringList rows;
    for (int i = 0; i < list.count(); ++i) {
        const QVariant key = list.item(i)->data(Qt::UserRole);
        if (!key.isValid())
            rows << "-";
        else if (switches)
            rows << QString::asprintf("%02u:%02u", key.toUInt() & 0xFF, key.toUInt() >> 8);
        else
            rows << key.toString();
    }
    return rows;
}

// The store's signals, one line each: "updated|unit", "finished|unit".
class StoreSignals {
public:
    explicit StoreSignals(T_CalendarKeeper& store)
    {
        QObject::connect(&store, &T_CalendarKeeper::device_updated, &receiver,
                         [this](const QString& unit) { lines << "updated|" + unit; });
        QObject::connect(&store, &T_CalendarKeeper::script_finished, &receiver,
                         [this](const QString& unit) { lines << "finished|" + unit; });
    }

    QStringList lines;

private:
    QObject receiver;
};

// ================= the store alone =================

class CalendarKeeper : public gui_test::WorkFolderTest {
protected:
    // Both constructor arguments are null in the standalone tests.
    T_CalendarKeeper store{nullptr, nullptr};
    QListWidget list;
};

// A unit without data: five rows, the three titles with a blank row and an empty one between them.
TEST_F(CalendarKeeper, AUnitWithoutDataGivesFiveRows)
{
    // A leftover row shows that fill_widget clears the list before it fills it.
    list.addItem("old");
    store.fill_widget("U", &list, true);
    EXPECT_EQ(texts(list), (QStringList{"          Активный календарь", "          ", "          Пассивный календарь",
                                        "", "          Специальные дни"}));
    EXPECT_EQ(keys(list), (QStringList{"-", "-", "-", "-", "-"}));
    // A null list is passed as well; the test only requires that the call returns.
    store.fill_widget("U", nullptr, true);
}

// The whole view of a unit: counts, switches sorted, week and season rows numbered by position with two
// blanks after the name, special days by their index; each element row keyed.
TEST_F(CalendarKeeper, TheReadPagesRowsOfTheSmallCalendar)
{
    T_MeterScript read = small_read();
    // The store takes the unit's data from the script result; the null third argument is enough
    // for a read.
    store.script_has_result("U", read, nullptr);
    store.fill_widget("U", &list, false);
    const QStringList calendar_rows{
        "    Суточные расписания (2 шт.):",
        "3. Переключений (3 шт.): 00:00-T1, 07:30-T3, 23:00-T2",
        "7. Переключений (0 шт.): ",
        "    Недельные расписания (1 шт.):",
        "1. Будни  Пн:3, Вт:3, Ср:3, Чт:3, Пт:3, Сб:7, Вс:7",
        "    Сезонные расписания (2 шт.):",
        "1. Зима  Начало: 01:12:**** 00:00:00 Недельный профиль: Будни",
        "2. Зима 1  Начало: 15:01:2025 00:00:00 Недельный профиль: Будни",
    };
    const QStringList rest{"          ",
                           "          Пассивный календарь",
                           "    Суточные расписания (0 шт.):",
                           "    Недельные расписания (0 шт.):",
                           "    Сезонные расписания (0 шт.):",
                           "",
                           "          Специальные дни",
                           "    Специальные дни (1 шт.):",
                           "5.  08:03:**** 00:00:00 Суточный профиль: 7"};
    EXPECT_EQ(texts(list), QStringList{"          Активный календарь"} + calendar_rows + rest);
    // Only element rows carry keys: day schedule IDs, week and season names, and the special day's
    // index. Titles, count lines and blanks show '-'.
    EXPECT_EQ(keys(list), (QStringList{"-", "-", "3", "7", "-", "Будни", "-", "Зима", "Зима 1", "-", "-", "-", "-",
                                       "-", "-", "-", "-", "5"}));
}

// The editor's lists: one kind of element each, cleared when asked; an unsorted day list keeps the stored
// order; a sorted switch list sorts every row it holds.
TEST_F(CalendarKeeper, TheEditorsListsOfOneKindEach)
{
    const T_MeterValue_Calendar calendar = small_calendar();
    list.addItem("old");
    // With sorting off, the switches keep their stored order 23:00, 00:00, 07:30, unlike the
    // sorted read page above.
    T_CalendarKeeper::fill_daily(calendar, &list, true, false);
    EXPECT_EQ(texts(list), (QStringList{"3. Переключений (3 шт.): 23:00-T2, 00:00-T1, 07:30-T3",
                                        "7. Переключений (0 шт.): "}));
    // The third argument true clears the list first. fill_season with false appends after the week
    // row, which gives three keys.
    T_CalendarKeeper::fill_week(calendar, &list, true);
    EXPECT_EQ(keys(list), QStringList{"Будни"});
    T_CalendarKeeper::fill_season(calendar, &list, false);
    EXPECT_EQ(keys(list), (QStringList{"Будни", "Зима", "Зима 1"}));
    T_CalendarKeeper::fill_specday(small_special_days(), &list, true);
    EXPECT_EQ(texts(list), QStringList{"5.  08:03:**** 00:00:00 Суточный профиль: 7"});

    const T_MeterValue_Calendar::T_Sutras& day = calendar.Days[0];
    list.clear();
    T_CalendarKeeper::fill_switches(day, &list, false, false);
    EXPECT_EQ(texts(list), (QStringList{"23:00-T2", "00:00-T1", "07:30-T3"}));
    list.clear();
    // A row without a key is added first. The sorted fill places it by its text, so 12:00-T4 lands
    // between 07:30 and 23:00, and it still has no key.
    list.addItem("12:00-T4");
    T_CalendarKeeper::fill_switches(day, &list, false, true);
    EXPECT_EQ(texts(list), (QStringList{"00:00-T1", "07:30-T3", "12:00-T4", "23:00-T2"}));
    EXPECT_EQ(keys(list, true), (QStringList{"00:00", "07:30", "-", "23:00"}));
    // Each fill is called once with a null list; the test passes if none of them fails.
    for (const auto& fill : std::vector<std::function<void()>>{
             [&] { T_CalendarKeeper::fill_daily(calendar, nullptr, true, true); },
             [&] { T_CalendarKeeper::fill_switches(day, nullptr, true, true); },
             [&] { T_CalendarKeeper::fill_specdays(small_special_days(), nullptr); },
         })
        fill();
}

// The element look-ups: the first match in stored order, names exact, null for nothing or a null value.
TEST_F(CalendarKeeper, TheElementLookUps)
{
    T_MeterValue_Calendar calendar = small_calendar();
    T_MeterValue_SpecialDays days = small_special_days();
    // Schedule 3 of the small calendar; the switch cases search inside it.
    T_MeterValue_Calendar::T_Sutras* day3 = T_CalendarKeeper::get_sutras(&calendar, 3);
    // Maps any pointer to "found" or "none", so every case compares as a string.
    const auto found = [](const void* p) { return p ? QString("found") : QString("none"); };
    struct Case {
        const char* name;
        QString got;
        QString expected;
    };
    // Names compare exactly, case included, so 'будни' and 'зима' find nothing. Number look-ups
    // return the first match in stored order.
    const Case cases[] = {
        {"schedule 7", day3 ? found(T_CalendarKeeper::get_sutras(&calendar, 7)) : "", "found"},
        {"schedule 4", found(T_CalendarKeeper::get_sutras(&calendar, 4)), "none"},
        {"schedule of no calendar", found(T_CalendarKeeper::get_sutras(nullptr, 3)), "none"},
        {"switch 07:30", QString::number(T_CalendarKeeper::get_switch(day3, 7, 30)->Tarif), "3"},
        {"switch 07:31", found(T_CalendarKeeper::get_switch(day3, 7, 31)), "none"},
        {"switch of no schedule", found(T_CalendarKeeper::get_switch(nullptr, 7, 30)), "none"},
        {"week Будни", QString::number(T_CalendarKeeper::get_week(&calendar, "Будни")->Days[6]), "7"},
        {"week будни", found(T_CalendarKeeper::get_week(&calendar, "будни")), "none"},
        {"season Зима", QString::number(T_CalendarKeeper::get_season(&calendar, "Зима")->Start.Month), "12"},
        {"season зима", found(T_CalendarKeeper::get_season(&calendar, "зима")), "none"},
        {"season of no calendar", found(T_CalendarKeeper::get_season(nullptr, "Зима")), "none"},
        {"special day 5", QString::number(T_CalendarKeeper::get_specday(&days, 5)->DayID), "7"},
        {"special day 6", found(T_CalendarKeeper::get_specday(&days, 6)), "none"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.expected) << c.name;
}

// The activation date from the kept time, the record of each kind and what has_data says.
TEST_F(CalendarKeeper, ActivationDateRecordsAndHasData)
{
    struct Case {
        const char* name;
        TDateTime activation;
        QString qdate; // to_qdate, ISO with milliseconds; empty when invalid
        QString text;  // the short activation date text
    };
    // Only the day is a wildcard here, to show that one wildcard field is enough to make the
    // conversion invalid.
    TDateTime any_day = date_time(2025, 3, 1, 0, 0, 0);
    any_day.Day = TDateTime::C_AnyByte;
    // Each case is a separate read, so the kept time is replaced every round. A wildcard year
    // still converts, as year 65535, and prints as '****'. A wildcard day, hour or millisecond
    // gives an invalid QDateTime and an empty text.
    const Case cases[] = {
        {"a date", date_time(2025, 3, 1, 6, 30, 250), "2025-03-01T06:30:00.250", "06:30:00.250 01:03:2025"},
        {"every year", date_time(TDateTime::C_AnyYear, 3, 1, 0, 0, 0), "65535-03-01T00:00:00.000",
         "00:00:00.000 01:03:****"},
        {"any day", any_day, "", ""},
        {"no milliseconds", date_time(2025, 3, 1, 0, 0, TDateTime::C_AnyMSec), "", ""},
        {"any hour", date_time(2025, 3, 1, TDateTime::C_AnyByte, 0, 0), "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        T_MeterScript read = small_read(c.activation);
        store.script_has_result("U", read, nullptr);
        const QDateTime qdate = T_CalendarKeeper::to_qdate(store.get_act_time("U"));
        EXPECT_EQ(qdate.isValid() ? qdate.toString("yyyy-MM-ddThh:mm:ss.zzz") : QString(), c.qdate);
        EXPECT_EQ(store.get_act_date("U", true), c.text);
    }
    T_MeterScript read = small_read();
    store.script_has_result("U", read, nullptr);
    // With false, the date part comes from T_DateTimeManager::get_jump_time, called with 31 as its
    // last argument, instead of the short dd:MM:yyyy text.
    EXPECT_EQ(store.get_act_date("U", false),
              "00:00:00.000 " + T_DateTimeManager::get_jump_time(2025, 3, 1, 31));
    // An unknown unit gives an empty text, and the one-argument overload gives an invalid value.
    EXPECT_EQ(store.get_act_date("V", true), "");
    EXPECT_FALSE(store.get_act_date("V").isValid());

    // kind → status, kind, the calendar's name; has_data of that kind
    const std::vector<std::tuple<QString, E_KindOfCalendar, QString, bool>> records{
        {"U", C_CalKind_Active, "0 0 Тест", true},
        {"U", C_CalKind_Passive, "0 1 ", true},
        {"U", C_CalKind_Buffer, "2 2 ", false},
        {"V", C_CalKind_Active, "1 0 ", false},
    };
    for (const auto& [unit, kind, expected, has] : records) {
        const T_CalendarKeeper::T_CalendarData data = store.get_data(unit, kind);
        EXPECT_EQ(QString("%1 %2 %3").arg(data.status).arg(data.kind).arg(QString::fromStdString(data.calendar.Name)),
                  expected)
            << kind;
        EXPECT_EQ(store.has_data(unit, kind), has) << kind;
    }
    EXPECT_EQ(store.get_data("U", C_CalKind_Active).spec_days.Items.size(), 1u);
    // The overload without a unit returns a pointer: null for the buffer kind, and for the passive
    // kind a value whose size is 1.
    EXPECT_EQ(store.get_calendar(C_CalKind_Buffer), nullptr);
    EXPECT_EQ(store.get_calendar(C_CalKind_Passive)->size(), 1);

    // A read that brought no calendar: kept all the same, with its status.
    T_MeterScript unread = gui_test::calendar_read([](T_ScriptCmd_GetCalendar& cmd) {
        cmd.CalendarActive.SetEmpty();
        cmd.CalendarPassive.SetEmpty();
    });
    store.script_has_result("U", unread, nullptr);
    EXPECT_FALSE(store.has_data("U", C_CalKind_Active));
    EXPECT_EQ(store.get_data("U", C_CalKind_Active).status, 0);
}

// A result is taken in before anything else: a failed script only ends, a successful one replaces the unit's
// data and tells so, a result without a unit name stores nothing.
TEST_F(CalendarKeeper, ResultsReplaceTheUnitsDataOnlyOnSuccess)
{
    StoreSignals heard(store);
    T_MeterScript read = small_read();
    store.script_has_result("U", read, nullptr);
    T_MeterScript failed = gui_test::calendar_read();
    // A false Result marks the script as failed. The data read before it stays, and only finished
    // is emitted for it.
    failed.Result = false;
    store.script_has_result("U", failed, nullptr);
    EXPECT_EQ(store.get_calendar("U", C_CalKind_Active).Name, "Тест");
    T_MeterScript empty_unit = gui_test::calendar_read();
    // An empty unit name is still taken in and signalled with an empty name, yet afterwards it
    // reports status 1, the same as an unknown unit.
    store.script_has_result("", empty_unit, nullptr);
    EXPECT_EQ(store.get_data("", C_CalKind_Active).status, 1);
    T_MeterScript second = gui_test::calendar_read();
    store.script_has_result("U", second, nullptr);
    // A successful second read replaces the unit's data as a whole, here with a calendar whose
    // name is empty.
    EXPECT_EQ(store.get_calendar("U", C_CalKind_Active).Name, "");
    // Each successful result emits updated and then finished; the failed one emits finished alone.
    EXPECT_EQ(heard.lines, (QStringList{"updated|U", "finished|U", "finished|U", "updated|", "finished|",
                                        "updated|U", "finished|U"}));
}

// The failed parts of a write, in their order; only parts asked for count. A part never sent says so; a
// refused passive calendar whose stop is known says what it wrote, refused and did not send.
TEST_F(CalendarKeeper, TheFailedPartsOfAWrite)
{
    using Korvel::Elmeter::C_ResSum_CompleteError;
    using Korvel::Elmeter::C_ResSum_CompleteSuccess;
    using Korvel::Elmeter::C_ResSum_NotNeeded;
    using Korvel::Elmeter::C_ResSum_NotStarted;
    struct Case {
        const char* name;
        // A write mode of 0 means the part is not asked for, and such a part is never named in the
        // text.
        uint16_t passive, activation, days; // write modes
        bool activate;
        Korvel::Elmeter::E_ResultSummary result; // of every part
        QString expected;
        // The passive attribute at which the write stopped; 0 leaves the passive line without
        // attribute detail, as in the first case.
        uint8_t passive_stopped_at = 0;
    };
    // The passive parts are sent as attributes 6 to 9: name, seasons, weeks, day profiles. A stop
    // at 6 therefore lists all four as unsent, a stop at 8 lists the name and seasons as written,
    // and a stop at 9 leaves only the day profiles refused.
    const Case cases[] = {
        {"all failed", 1, 1, 1, true, C_ResSum_CompleteError,
         "Пассивный календарь\nВремя активации\nСпециальные дни\nНе удалось активировать календарь"},
        {"only activation asked, never sent", 0, 2, 0, true, C_ResSum_NotStarted,
         "Время активации - не отправлено\nАктивация календаря - не отправлена"},
        {"nothing sent", 1, 1, 1, false, C_ResSum_NotStarted,
         "Пассивный календарь - не отправлен\nВремя активации - не отправлено\nСпециальные дни - не отправлены"},
        {"the name refused", 1, 0, 0, false, C_ResSum_CompleteError,
         "Пассивный календарь: не записан атрибут 6 (имя календаря); не отправлено: сезонные профили, недельные "
         "профили, дневные профили",
         6},
        {"the weeks refused", 1, 0, 0, false, C_ResSum_CompleteError,
         "Пассивный календарь: записано: имя календаря, сезонные профили; не записан атрибут 8 (недельные "
         "профили); не отправлено: дневные профили",
         8},
        {"the day profiles refused", 1, 0, 0, false, C_ResSum_CompleteError,
         "Пассивный календарь: записано: имя календаря, сезонные профили, недельные профили; не записан атрибут 9 "
         "(дневные профили)",
         9},
        {"nothing asked", 0, 0, 0, false, C_ResSum_NotNeeded, ""},
        {"all written", 1, 2, 1, true, C_ResSum_CompleteSuccess, ""},
    };
    for (const Case& c : cases) {
        T_ScriptCmd_SetCalendar cmd;
        cmd.CalendarPassive.WriteMode = c.passive;
        cmd.ActivationTime.WriteMode = c.activation;
        cmd.SpecialDays.WriteMode = c.days;
        cmd.ActivateCalendar = c.activate;
        cmd.PassiveStoppedAt = c.passive_stopped_at;
        // Every part gets the same result; the case's modes decide which of them appear in the
        // text.
        for (Korvel::Elmeter::T_ScriptCmdResult* r : {&cmd.SetRes_CalendarPassive, &cmd.SetRes_ActivationTime,
                                                       &cmd.SetRes_SpecialDays, &cmd.SetRes_ActivateCalendar})
            r->Result = c.result;
        EXPECT_EQ(T_CalendarKeeper::get_err_str(&cmd), c.expected) << c.name;
    }
    // A null command gives an empty text.
    EXPECT_EQ(T_CalendarKeeper::get_err_str(nullptr), "");
}

// The message of a failed write is posted: the data and the signals come first, and a second result while
// it waits is taken in normally.
TEST_F(CalendarKeeper, AWriteFailureIsPostedAfterTheResultIsStored)
{
    StoreSignals heard(store);
    T_MeterScript write;
    // The script holds a set command followed by a read-back. The read-back's active calendar is
    // what the store keeps.
    auto* set = static_cast<T_ScriptCmd_SetCalendar*>(write.AddNewItem(Korvel::Elmeter::C_SCTag_SetCalendar));
    set->CalendarPassive.WriteMode = 0;
    set->SpecialDays.WriteMode = 0;
    // Only the activation reset and the activation are asked for. The reset succeeds and the
    // activation fails, so only the activation line is expected.
    set->ActivationTime.WriteMode = T_ScriptCmd_SetCalendar::C_WriteMode_ResetActivation;
    set->ActivateCalendar = true;
    set->SetRes_ActivationTime.Result = Korvel::Elmeter::C_ResSum_CompleteSuccess;
    set->SetRes_ActivateCalendar.Result = Korvel::Elmeter::C_ResSum_CompleteError;
    auto* read_back = static_cast<T_ScriptCmd_GetCalendar*>(write.AddNewItem(Korvel::Elmeter::C_SCTag_GetCalendar));
    read_back->CalendarActive = small_calendar();

    // Created before the result, so it is in place to catch the message box when it opens.
    MessageAnswer answer;
    store.script_has_result("U", write, nullptr);
    EXPECT_EQ(store.get_calendar("U", C_CalKind_Active).Name, "Тест");
    T_MeterScript other = gui_test::calendar_read();
    store.script_has_result("V", other, nullptr);
    EXPECT_TRUE(store.has_data("V", C_CalKind_Active));
    // script_has_result has returned and a result for V has been taken in, yet the message has not
    // opened. wait() then lets the posted message show.
    EXPECT_FALSE(answer.answered()) << "posted, not opened inside the hand-off";
    ASSERT_TRUE(answer.wait());
    EXPECT_EQ(answer.title, "Сообщение");
    EXPECT_EQ(answer.text, "Не удалось записать: \nНе удалось активировать календарь");
    EXPECT_EQ(heard.lines, (QStringList{"updated|U", "finished|U", "updated|V", "finished|V"}));
}

// A write that would send what was never read good, or mode 2 without a date, is refused with a message
// and nothing is asked; parts built on purpose go.
TEST_F(CalendarKeeper, WritesOfUnreadPartsOrWithoutADateAreRefused)
{
    // Records each request the store sends, so a refused write shows up as no line.
    StoreRequests requests(store);
    T_MeterScript read = small_read();
    store.script_has_result("U", read, nullptr);
    const T_CalendarKeeper::T_CalendarData good = store.get_data("U", C_CalKind_Active);
    T_CalendarKeeper::T_CalendarData unread;
    // A date is set and both built flags are left false.
    S_CalendarWriteChoice dated;
    dated.act_date = QDate(2026, 5, 1);
    S_CalendarWriteChoice built;
    built.calendar_built = true;
    built.spec_days_built = true;
    const QString no_date = "Не указана дата активации календаря";
    const QString no_calendar = "Пассивный календарь - не прочитан со счётчика";
    const QString no_days = "Специальные дни - не прочитаны со счётчика";
    struct Case {
        const char* name;
        const T_CalendarKeeper::T_CalendarData& data;
        E_CalendarWriteModes mode;
        S_CalendarWriteChoice choice;
        QStringList refused; // empty: asked
    };
    // Mode 2 needs a date, and a date in the year 65535 counts as none. Unread data refuses each
    // unread part that the mode would send, unless the choice marks that part as built. Activation
    // alone sends neither part, so it goes even with unread data.
    const Case cases[] = {
        {"read data", good, C_CalWrite_Write, {}, {}},
        {"mode 2 without a date", good, C_CalWrite_WriteFromDate, {}, {no_date}},
        {"mode 2 in the year 65535", good, C_CalWrite_WriteFromDate, {QDate(65535, 1, 1), false, false}, {no_date}},
        {"mode 2 dated", good, C_CalWrite_WriteFromDate, dated, {}},
        {"unread, mode 0", unread, C_CalWrite_Write, {}, {no_calendar, no_days}},
        {"unread, mode 2", unread, C_CalWrite_WriteFromDate, {}, {no_date, no_calendar, no_days}},
        {"unread calendar built", unread, C_CalWrite_WriteActivate, {QDate(), true, false}, {no_days}},
        {"unread special days", unread, C_CalWrite_SpecDays, {}, {no_days}},
        {"unread, built", unread, C_CalWrite_Write, built, {}},
        {"unread, activation only", unread, C_CalWrite_Activate, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        requests.lines.clear();
        std::optional<MessageAnswer> answer;
        // A MessageAnswer exists only in refused cases, where a message is expected.
        if (!c.refused.isEmpty())
            answer.emplace();
        store.write("U", c.data, nullptr, c.mode, c.choice);
        // An accepted write makes exactly one request; a refused one makes none.
        EXPECT_EQ(requests.lines.size(), c.refused.isEmpty() ? 1 : 0);
        if (!answer)
            continue;
        ASSERT_TRUE(answer->wait());
        EXPECT_EQ(answer->title, "Сообщение");
        // The refusal lines are joined in the order date, calendar, special days, after a fixed
        // prefix.
        EXPECT_EQ(answer->text, "Запись не выполнена: \n" + c.refused.join('\n'));
    }
}

// ================= through the frame, on the test meter =================

// The meter's bytes of the store's values, in the test meter's own encoding.
TByteVector bytes_of(const std::string& text)
{
    // Copies the string's bytes one for one, with no length prefix and no conversion.
    return TByteVector(text.begin(), text.end());
}

uint8_t hundredths(uint16_t msec)
{
    // Milliseconds become hundredths by truncation, so 250 gives 25. The wildcard millisecond
    // becomes 0xFF.
    return msec == TDateTime::C_AnyMSec ? 0xFF : static_cast<uint8_t>(msec / 10);
}

TByteVector date_time_bytes(const TDateTime& t)
{
    // Cast to uint16_t first, so that the two bytes below split as an unsigned 16-bit value.
    const auto deviation = static_cast<uint16_t>(t.Deviation);
    // Twelve bytes: year high and low, month, day, day of week, hour, minute, second, hundredths,
    // deviation high and low, and status.
    return {static_cast<uint8_t>(t.Year >> 8), static_cast<uint8_t>(t.Year), t.Month, t.Day, t.DayOfWeek, t.Hours,
            t.Minutes, t.Seconds, hundredths(t.mSeconds), static_cast<uint8_t>(deviation >> 8),
            static_cast<uint8_t>(deviation), t.Status};
}

// Name, seasons, weeks and day schedules.
std::vector<TByteVector> calendar_bytes(const T_MeterValue_Calendar& calendar)
{
    T_AxdrWriter seasons;
    seasons.Array(calendar.Seasons.size());
    for (const auto& season : calendar.Seasons)
        seasons.Structure(3).OctetString(bytes_of(season.Name)).OctetString(date_time_bytes(season.Start))
            .OctetString(bytes_of(season.WeekName));
    T_AxdrWriter weeks;
    weeks.Array(calendar.Weeks.size());
    for (const auto& week : calendar.Weeks) {
        // Structure(8) counts the name plus the week's day IDs, so it matches only when a week
        // holds seven days.
        weeks.Structure(8).OctetString(bytes_of(week.Name));
        for (const uint8_t id : week.Days)
            weeks.Unsigned(id);
    }
    T_AxdrWriter days;
    days.Array(calendar.Days.size());
    for (const auto& day : calendar.Days) {
        days.Structure(2).Unsigned(day.ID).Array(day.Switchs.size());
        for (const auto& s : day.Switchs) {
            TByteVector script;
            // The script's logical name is written as the low six bytes of LN.IntVal, highest byte
            // first.
            for (int shift = 40; shift >= 0; shift -= 8)
                script.push_back(static_cast<uint8_t>(s.LN.IntVal >> shift));
            days.Structure(3)
                .OctetString({s.Start.Hours, s.Start.Minutes, s.Start.Seconds, hundredths(s.Start.mSeconds)})
                .OctetString(script)
                .LongUnsigned(s.Tarif);
        }
    }
    // The name is wrapped alone as an octet string. Index i of the result matches calendar
    // attribute 2+i for the active calendar and 6+i for the passive one.
    return {T_AxdrWriter().OctetString(bytes_of(calendar.Name)).Bytes(), seasons.Bytes(), weeks.Bytes(),
            days.Bytes()};
}

TByteVector special_days_bytes(const T_MeterValue_SpecialDays& days)
{
    T_AxdrWriter table;
    table.Array(days.Items.size());
    for (const auto& day : days.Items) {
        const TDateTime& d = day.Date;
        // Each entry holds the index, a five-byte date with no time part, and the day schedule ID.
        table.Structure(3).LongUnsigned(day.Index)
            .OctetString({static_cast<uint8_t>(d.Year >> 8), static_cast<uint8_t>(d.Year), d.Month, d.Day, d.DayOfWeek})
            .Unsigned(day.DayID);
    }
    return table.Bytes();
}

// A frame connected to a test meter over TCP that carries a calendar. meter_calendar lets a
// subclass change the meter's calendar before the unit is connected.
class CalendarKeeperOnMeter : public gui_test::FrameOnMeter {
protected:
    void SetUp() override
    {
        FrameOnMeter::SetUp();
        // The calendar is added before connect_unit, so it is in place when the unit connects.
        Korvel::Test::TestMeter_AddCalendar(meter.meter, meter_calendar());
        unit = connect_unit(meter.configurator_params());
        ASSERT_FALSE(unit.isEmpty());
    }

    // The default calendar; CalendarKeeperOnRefusingMeter overrides it.
    virtual Korvel::Test::S_TestCalendar meter_calendar() const { return {}; }

    T_CalendarKeeper& store() const { return *frame->get_calendar_keeper(); }
    QWidget* reader() const { return read().calendar_r_widget; }
    QWidget* editor() const { return write().calendar_w_widget; }

    TByteVector meter_value(uint16_t class_id, const std::string& obis, uint8_t attribute) const
    {
        return meter.meter.Value(class_id, obis, attribute);
    }

    // Starts the store's request and waits until its script has ended and the unit is idle again.
    void await(const std::function<void()>& request)
    {
        // Set up before the request, so a finished signal emitted at once is not missed. Waiting
        // for the idle state as well lets the next request start on a free unit.
        StoreSignals heard(store());
        request();
        ASSERT_TRUE(gui_test::wait_until([&] {
            return !heard.lines.filter("finished").isEmpty() && frame->get_unit_state(unit) == C_UnitState_Idle;
        }));
    }

    // The store holds, for the unit, what the meter holds.
    void expect_store_is_meter() const
    {
        const std::vector<TByteVector> active = calendar_bytes(store().get_calendar(unit, C_CalKind_Active));
        const std::vector<TByteVector> passive = calendar_bytes(store().get_calendar(unit, C_CalKind_Passive));
        // Index i = 1, the seasons, is compared with attribute 3 for the active calendar and with
        // attribute 7 for the passive one.
        for (uint8_t i = 0; i < 4; ++i) {
            EXPECT_EQ(active[i], meter_value(calendar_class, calendar_obis, static_cast<uint8_t>(2 + i))) << int(i);
            EXPECT_EQ(passive[i], meter_value(calendar_class, calendar_obis, static_cast<uint8_t>(6 + i))) << int(i);
        }
        // The activation time is stored as an octet string of date_time_bytes.
        EXPECT_EQ(T_AxdrWriter().OctetString(date_time_bytes(store().get_act_time(unit).Value)).Bytes(),
                  meter_value(calendar_class, calendar_obis, activation_attr));
        EXPECT_EQ(special_days_bytes(store().get_specdays(unit)),
                  meter_value(special_days_class, special_days_obis, 2));
    }

    gui_test::T_MeterOnTcp meter;
    QString unit;
};

// One read of everything: the store holds the meter's calendars, special days and activation time.
TEST_F(CalendarKeeperOnMeter, UpdateReadsTheMetersCalendars)
{
    StoreRequests requests(store());
    await([&] { store().update(unit, reader()); });
    // A single request reads everything.
    EXPECT_EQ(requests.lines, QStringList{unit + "|2"});
    EXPECT_TRUE(store().has_data(unit, C_CalKind_Active));
    EXPECT_TRUE(store().has_data(unit, C_CalKind_Passive));
    EXPECT_EQ(store().get_calendar(unit, C_CalKind_Passive).Name, "PAS");
    EXPECT_EQ(store().get_act_date(unit, true), "00:00:00.000 01:03:2025");
    expect_store_is_meter();
    EXPECT_EQ(signals_.of("started"), QStringList{"started|" + unit + "|1|5|0"});
    EXPECT_TRUE(dialogs.seen.empty());
}

// Each mode: what the command asks of each part, what reaches the meter, and the read-back leaving the store
// with what the meter holds.
TEST_F(CalendarKeeperOnMeter, EachWriteModeAndItsReadBack)
{
    // The expected activation attribute bytes: cleared after a reset, and dated for the chosen
    // date.
    const TByteVector cleared =
        T_AxdrWriter().OctetString({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x80, 0x00, 0xFF}).Bytes();
    const TByteVector dated =
        T_AxdrWriter().OctetString({0x07, 0xEA, 5, 1, 0xFF, 0, 0, 0, 0, 0x80, 0x00, 0xFF}).Bytes();
    struct Case {
        E_CalendarWriteModes mode;
        QString command; // the write command's parts
        bool calendar;   // the passive calendar sent
        bool days;       // the special days sent
        QString activation; // "kept", "cleared" or "date"
        std::size_t activations;
    };
    // Mode Write sends both parts and keeps the activation time. WriteActivate adds the reset and
    // one activation call. WriteFromDate writes the date without activating. Activate and SpecDays
    // send only their own parts.
    const Case cases[] = {
        {C_CalWrite_Write, "P 1/3 A 0/1 S 1/3 act 0", true, true, "kept", 0},
        {C_CalWrite_WriteActivate, "P 1/3 A 2/3 S 1/3 act 1", true, true, "cleared", 1},
        {C_CalWrite_WriteFromDate, "P 1/3 A 1/3 S 1/3 act 0", true, true, "date", 0},
        {C_CalWrite_Activate, "P 0/1 A 2/3 S 0/1 act 1", false, false, "cleared", 1},
        {C_CalWrite_SpecDays, "P 0/1 A 0/1 S 1/3 act 0", false, true, "kept", 0},
    };
    StoreRequests requests(store());
    await([&] { store().update(unit, editor()); });
    S_CalendarWriteChoice choice;
    choice.act_date = QDate(2026, 5, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        const TByteVector name_before = meter_value(calendar_class, calendar_obis, 6);
        const TByteVector days_before = meter_value(special_days_class, special_days_obis, 2);
        const TByteVector activation_before = meter_value(calendar_class, calendar_obis, activation_attr);
        // Calls to 1 on the calendar object are counted, to see whether an activation was sent
        // during this round.
        const std::size_t calls_before = meter.meter.Calls(calendar_class, calendar_obis, 1).size();

        T_CalendarKeeper::T_CalendarData data = store().get_data(unit, C_CalKind_Passive);
        // Each mode writes its own name, switch and special-day ID, so a part sent in this round
        // differs from what the meter held before.
        data.calendar.Name = "M" + std::to_string(c.mode);
        data.calendar.Days[1].AddSwitch(12, static_cast<unsigned char>(c.mode), 3);
        data.spec_days.Items[0].DayID = static_cast<uint8_t>(c.mode + 1);
        requests.lines.clear();
        // Must stay unanswered, because no mode here may open a message.
        MessageAnswer none;
        await([&] { store().write(unit, data, editor(), c.mode, choice); });

        EXPECT_EQ(requests.lines, QStringList{unit + "|" + c.command + "|2"});
        EXPECT_EQ(meter_value(calendar_class, calendar_obis, 6),
                  c.calendar ? T_AxdrWriter().OctetString(bytes_of(data.calendar.Name)).Bytes() : name_before);
        const TByteVector days_sent = special_days_bytes(data.spec_days);
        EXPECT_EQ(meter_value(special_days_class, special_days_obis, 2), c.days ? days_sent : days_before);
        const TByteVector activation =
            c.activation == "kept" ? activation_before : c.activation == "cleared" ? cleared : dated;
        EXPECT_EQ(meter_value(calendar_class, calendar_obis, activation_attr), activation);
        EXPECT_EQ(meter.meter.Calls(calendar_class, calendar_obis, 1).size() - calls_before, c.activations);
        expect_store_is_meter();
        EXPECT_FALSE(none.answered());
    }
    // The Activate case cleared the time and the SpecDays case after it kept it, so the store
    // shows no date at the end.
    EXPECT_EQ(store().get_act_date(unit, true), "") << "cleared last";
    EXPECT_TRUE(dialogs.seen.empty());
}

// The meter refuses the passive week profiles: the name and seasons are written, the day profiles never sent,
// and neither an activation at once (mode 1) nor an activation date (mode 2) follows; the special days still
// go, as does mode 1's reset of the activation time. The message names each part's fate; the store, and so the
// pages, hold the read-back.
TEST_F(CalendarKeeperOnMeter, APassiveCalendarRefusedHalfWayIsNotActivated)
{
    const TByteVector cleared =
        T_AxdrWriter().OctetString({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x80, 0x00, 0xFF}).Bytes();
    const QString passive_line = "Пассивный календарь: записано: имя календаря, сезонные профили; не записан атрибут "
                                 "8 (недельные профили); не отправлено: дневные профили";
    struct Case {
        E_CalendarWriteModes mode;
        bool activation_cleared;
        QString message;
    };
    const Case cases[] = {
        {C_CalWrite_WriteActivate, true,
         "Не удалось записать: \n" + passive_line + "\nАктивация календаря - не отправлена"},
        {C_CalWrite_WriteFromDate, false, "Не удалось записать: \n" + passive_line + "\nВремя активации - не отправлено"},
    };
    // Re-adds attribute 8 with its own value, readable by both clients but writable by none, so
    // the meter refuses the passive week profiles.
    meter.meter.AddObject(calendar_class, calendar_obis, 8, meter_value(calendar_class, calendar_obis, 8),
                          {{Korvel::Test::C_TestClient_Reader, Korvel::Test::C_TestClient_Configurator}, {}});
    await([&] { store().update(unit, editor()); });
    S_CalendarWriteChoice choice;
    choice.act_date = QDate(2026, 5, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        const TByteVector days_before = meter_value(calendar_class, calendar_obis, 9);
        const TByteVector activation_before = meter_value(calendar_class, calendar_obis, activation_attr);
        const std::size_t calls_before = meter.meter.Calls(calendar_class, calendar_obis, 1).size();
        T_CalendarKeeper::T_CalendarData data = store().get_data(unit, C_CalKind_Passive);
        data.calendar.Name = "N" + std::to_string(c.mode);
        // Changing the weeks and day profiles makes those attributes differ from the meter, so a
        // write of them would show in the bytes.
        data.calendar.Weeks[0].Days[6] = 1;
        data.calendar.Days[1].AddSwitch(12, 30, 3);
        data.spec_days.Items[0].DayID = static_cast<uint8_t>(c.mode);
        MessageAnswer answer;
        await([&] { store().write(unit, data, editor(), c.mode, choice); });
        ASSERT_TRUE(answer.wait());
        EXPECT_EQ(answer.text, c.message);
        EXPECT_EQ(meter_value(calendar_class, calendar_obis, 6), T_AxdrWriter().OctetString(bytes_of(data.calendar.Name)).Bytes());
        // Attribute 9 must be unchanged, because the write stops at attribute 8 before the day
        // profiles.
        EXPECT_EQ(meter_value(calendar_class, calendar_obis, 9), days_before) << "the day profiles are never sent";
        EXPECT_EQ(meter.meter.Calls(calendar_class, calendar_obis, 1).size(), calls_before) << "never activated";
        EXPECT_EQ(meter_value(calendar_class, calendar_obis, activation_attr),
                  c.activation_cleared ? cleared : activation_before);
        EXPECT_EQ(meter_value(special_days_class, special_days_obis, 2), special_days_bytes(data.spec_days));
        expect_store_is_meter();
    }
    EXPECT_TRUE(dialogs.seen.empty());
}

// A part the meter refuses to read is named as not read, its reason as the row's tool tip, and the others are
// shown; a part of a legal but unexpected type ends the read, so it and the parts after it are named as not
// read, never shown as empty, also over an earlier good read.
TEST_F(CalendarKeeperOnMeter, PartsNotReadAreNamed)
{
    await([&] { store().update(unit, reader()); });
    // Each row is trimmed, and its tool tip is appended in brackets when one is set.
    const auto rows = [this] {
        QListWidget list;
        store().fill_widget(unit, &list, true);
        QStringList texts;
        for (int i = 0; i < list.count(); ++i)
            texts << list.item(i)->text().trimmed() + (list.item(i)->toolTip().isEmpty() ? "" : " [" + list.item(i)->toolTip() + "]");
        return texts;
    };
    const QStringList good = rows();
    ASSERT_TRUE(good.contains("Специальные дни")) << good.join('\n').toStdString();

    // The configurator may no longer read the special days.
    meter.meter.AddObject(special_days_class, special_days_obis, 2, meter_value(special_days_class, special_days_obis, 2),
                          {{Korvel::Test::C_TestClient_Reader}, {}});
    await([&] { store().update(unit, reader()); });
    QStringList refused = rows();
    ASSERT_FALSE(refused.isEmpty());
    EXPECT_TRUE(refused.last().startsWith("Специальные дни - не прочитаны со счётчика [")) << refused.last().toStdString();
    // Every row before the special days block matches the good read; the block itself becomes one
    // not-read line.
    EXPECT_EQ(refused.mid(0, refused.size() - 1), good.mid(0, good.indexOf("Специальные дни")));

    // The passive seasons as a number: the read ends there.
    meter.meter.AddObject(calendar_class, calendar_obis, 7, T_AxdrWriter().Unsigned(5).Bytes(),
                          {{Korvel::Test::C_TestClient_Reader, Korvel::Test::C_TestClient_Configurator}, {}});
    await([&] { store().update(unit, reader()); });
    const QStringList stopped = rows();
    const int passive = good.indexOf("Пассивный календарь");
    ASSERT_GT(passive, 0);
    EXPECT_EQ(stopped.mid(0, passive), good.mid(0, passive)) << "the active calendar is shown";
    // After the active calendar come three rows: the passive not-read line, a blank row, and the
    // special days line, which is not read either because the read ended.
    ASSERT_EQ(stopped.size(), passive + 3);
    EXPECT_TRUE(stopped[passive].startsWith("Пассивный календарь - не прочитан со счётчика [Ошибка: "))
        << stopped[passive].toStdString();
    EXPECT_EQ(stopped[passive + 1], "");
    EXPECT_EQ(stopped[passive + 2], "Специальные дни - не прочитаны со счётчика [Значение не получено от счётчика]");
    EXPECT_FALSE(store().has_data(unit, C_CalKind_Passive));
}

// Refused before anything is sent: mode 2 without a date, and a passive calendar that failed to read; the
// meter's special days stay as they were.
TEST_F(CalendarKeeperOnMeter, RefusedWritesLeaveTheMeterAlone)
{
    // The configurator may write the passive seasons but not read them.
    meter.meter.AddObject(calendar_class, calendar_obis, 7, T_AxdrWriter().Array(0).Bytes(),
                          {{Korvel::Test::C_TestClient_Reader}, {Korvel::Test::C_TestClient_Configurator}});
    await([&] { store().update(unit, editor()); });
    ASSERT_FALSE(store().has_data(unit, C_CalKind_Passive));
    ASSERT_TRUE(store().has_data(unit, C_CalKind_Active));
    const TByteVector days_before = meter_value(special_days_class, special_days_obis, 2);
    StoreRequests requests(store());

    T_CalendarKeeper::T_CalendarData passive = store().get_data(unit, C_CalKind_Passive);
    MessageAnswer unread;
    // Data of the passive kind that failed to read; the store refuses it before sending any
    // request.
    store().write(unit, passive, editor(), C_CalWrite_Write);
    ASSERT_TRUE(unread.wait());
    EXPECT_EQ(unread.text, "Запись не выполнена: \nПассивный календарь - не прочитан со счётчика");

    T_CalendarKeeper::T_CalendarData active = store().get_data(unit, C_CalKind_Active);
    MessageAnswer undated;
    store().write(unit, active, editor(), C_CalWrite_WriteFromDate);
    ASSERT_TRUE(undated.wait());
    EXPECT_EQ(undated.text, "Запись не выполнена: \nНе указана дата активации календаря");

    // Both writes were refused: no request was made, the unit is idle, and the special days are as
    // they were.
    EXPECT_TRUE(requests.lines.isEmpty());
    EXPECT_EQ(frame->get_unit_state(unit), C_UnitState_Idle);
    EXPECT_EQ(meter_value(special_days_class, special_days_obis, 2), days_before);
}

// A cancelled read comes back as a failed script with the frame's dialog: the store keeps its data.
TEST_F(CalendarKeeperOnMeter, ACancelledReadKeepsTheData)
{
    await([&] { store().update(unit, reader()); });
    // A new passive name that the cancelled read must not bring into the store.
    meter.meter.AddObject(calendar_class, calendar_obis, 6, T_AxdrWriter().OctetString(bytes_of("NEW")).Bytes(),
                          {{Korvel::Test::C_TestClient_Configurator}, {}});
    StoreSignals heard(store());
    store().update(unit, reader());
    // Cancelled right after the read starts, before the script can finish.
    frame->cancel_has_state(unit, true, reader());
    ASSERT_TRUE(gui_test::wait_until([&] { return !dialogs.seen.empty(); }));
    EXPECT_TRUE(dialogs.seen[0].add.contains("Операция прервана пользователем")) << dialogs.seen[0].add.toStdString();
    // Only finished is emitted, with no updated, just as for a failed script.
    EXPECT_EQ(heard.lines, QStringList{"finished|" + unit});
    EXPECT_EQ(store().get_calendar(unit, C_CalKind_Passive).Name, "PAS");
    EXPECT_EQ(frame->get_unit_state(unit), C_UnitState_Idle);
}

class CalendarKeeperOnRefusingMeter : public CalendarKeeperOnMeter {
protected:
    Korvel::Test::S_TestCalendar meter_calendar() const override
    {
        Korvel::Test::S_TestCalendar calendar;
        // An empty WriteBy list: no client may write any calendar part.
        calendar.WriteBy = {};
        return calendar;
    }
};

// A meter that takes no part: the message names the four parts in order, opened after the drain tick; the
// store holds what the meter still holds.
TEST_F(CalendarKeeperOnRefusingMeter, EveryRefusedPartIsNamed)
{
    await([&] { store().update(unit, editor()); });
    T_CalendarKeeper::T_CalendarData data = store().get_data(unit, C_CalKind_Passive);
    data.calendar.Name = "NEW";
    StoreSignals heard(store());
    // Records whether the message opened while drain_by_hand was still running.
    std::optional<bool> opened_in_drain;
    MessageAnswer answer([&](QDialog* dialog) {
        opened_in_drain = draining;
        EXPECT_TRUE(dialog->grab().save(QDir(TestPath_ShotDir()).filePath("ovra-calendar-write-refused.png")));
    });
    store().write(unit, data, editor(), C_CalWrite_WriteActivate);
    // Runs the unit's queued work by hand; the message must not open inside it.
    drain_by_hand(unit);
    EXPECT_FALSE(answer.answered());
    ASSERT_TRUE(answer.wait());
    EXPECT_EQ(opened_in_drain, false);
    EXPECT_EQ(answer.title, "Сообщение");
    // The passive write stopped at attribute 6. Activation time and special days were refused, and
    // the activation was never sent.
    EXPECT_EQ(answer.text, "Не удалось записать: \nПассивный календарь: не записан атрибут 6 (имя календаря); не "
                           "отправлено: сезонные профили, недельные профили, дневные профили\nВремя "
                           "активации\nСпециальные дни\nАктивация календаря - не отправлена");
    EXPECT_EQ(heard.lines, (QStringList{"updated|" + unit, "finished|" + unit}));
    // The store holds the read-back, so the name is still the one the meter keeps.
    EXPECT_EQ(store().get_calendar(unit, C_CalKind_Passive).Name, "PAS");
    expect_store_is_meter();
    EXPECT_TRUE(dialogs.seen.empty()) << "the script itself ran";
}

} // namespace
