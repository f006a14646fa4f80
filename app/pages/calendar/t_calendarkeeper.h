#pragma once

// The per-unit store of a meter's tariff calendars: the active and the passive calendar, the special days and
// the passive calendar's activation time, as the last successful calendar script of the unit left them. Both
// calendar pages share it: it builds their read and write scripts, keeps what comes back, names the parts of
// a write the meter did not take, writes its data as rows of list widgets and exports one calendar to an xlsx
// workbook.

#include "common/t_xlsxdocument.h"
#include "values/zr_metervalue_profile.h"
#include "values/zr_metervalue_simple.h"
#include "script/zr_scmd_base.h"
#include "script/zr_scmd_clock.h"
#include "zr_log.h"

#include <QDate>
#include <QDateTime>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QWidget>

#include <cstdint>

class QListWidget;

namespace Korvel::GUI {

// The calendar a record is assembled from; the editor marks data of its own buffer with C_CalKind_Buffer.
enum E_KindOfCalendar : int32_t {
    C_CalKind_Active = 0,
    C_CalKind_Passive = 1,
    C_CalKind_Buffer = 2,
};

// What a write sends, in the order of the editor's mode list.
enum E_CalendarWriteModes : int32_t {
    C_CalWrite_Write = 0,          // the passive calendar and the special days
    C_CalWrite_WriteActivate = 1,  // the same, then the passive calendar active at once
    C_CalWrite_WriteFromDate = 2,  // the passive calendar, its activation date and the special days
    C_CalWrite_Activate = 3,       // only the passive calendar active at once
    C_CalWrite_SpecDays = 4,       // only the special days
};

// What a write takes beside the data.
struct S_CalendarWriteChoice {
    // Mode 2: the day the passive calendar becomes active, from 00:00:00.
    QDate act_date;
    // Parts the caller built on purpose (an emptied table too): written though they were never read good.
    bool calendar_built = false;
    bool spec_days_built = false;
};

class T_CalendarKeeper : public QObject {
    Q_OBJECT

public:
    // One calendar of a unit as the pages take and hand it.
    struct T_CalendarData {
        Korvel::Elmeter::T_MeterValue_Calendar calendar;
        Korvel::Elmeter::T_MeterValue_SpecialDays spec_days;
        Korvel::Elmeter::T_MeterValue_DateTime act_time;
        E_KindOfCalendar kind = C_CalKind_Active;
        // 0 assembled from kept data, 1 a part was not kept, 2 not assembled.
        int status = 2;
    };

    // The frame owns the store; the widget is the parent of the export's file question, the log is not kept.
    T_CalendarKeeper(QWidget* parent, Korvel::System::TLog* log);

    // A unit's entries appear with its first stored result.
    void add_unit(const QString& unit);
    void rm_unit(const QString& unit);

    // One read of everything.
    void update(QString unit, QWidget* waiter);
    // The write of the mode followed by a read of everything; true when the script was asked for. Refused with a
    // message, nothing sent, when mode 2 has no valid date or a part to be sent was never read good and was not
    // built on purpose.
    bool write(QString unit, const T_CalendarData& data, QWidget* waiter, E_CalendarWriteModes mode,
               const S_CalendarWriteChoice& choice = S_CalendarWriteChoice());
    // A finished script asked through the store. A script that failed as a whole changes nothing.
    void script_has_result(const QString& unit, Korvel::Elmeter::T_MeterScript& script, QWidget* waiter);
    // The parts of a write the meter did not take or that were never sent, one a line; empty for none or a
    // null command.
    static QString get_err_str(const Korvel::Elmeter::T_ScriptCmd_SetCalendar* cmd);

    // Copies; empty values for a unit without data.
    T_CalendarData get_data(QString unit, E_KindOfCalendar kind) const;
    Korvel::Elmeter::T_MeterValue_Calendar get_calendar(QString unit, E_KindOfCalendar kind) const;
    const QMap<QString, Korvel::Elmeter::T_MeterValue_Calendar>* get_calendar(E_KindOfCalendar kind) const;
    Korvel::Elmeter::T_MeterValue_SpecialDays get_specdays(QString unit) const;
    Korvel::Elmeter::T_MeterValue_DateTime get_act_time(QString unit) const;
    // True for a kept calendar of that kind that was read good.
    bool has_data(QString unit, E_KindOfCalendar kind) const;
    // Invalid without a kept activation time or when a field of it is not specified.
    QDateTime get_act_date(QString unit) const;
    // The time, a blank and the date of get_act_date; the date as digits with short_form, in words without.
    QString get_act_date(QString unit, bool short_form) const;
    // Local time; invalid when a month, day, time field is not specified. Year 0xFFFF is the year 65535.
    static QDateTime to_qdate(const Korvel::Elmeter::T_MeterValue_DateTime& value);

    // The first element with that key, null for none or a null value. Names compare decoded as UTF-8, case
    // and all.
    static Korvel::Elmeter::T_MeterValue_Calendar::T_Sutras* get_sutras(Korvel::Elmeter::T_MeterValue_Calendar* calendar,
                                                                        unsigned int id);
    static Korvel::Elmeter::T_MeterValue_Calendar::T_DaySwitch* get_switch(
        Korvel::Elmeter::T_MeterValue_Calendar::T_Sutras* day, unsigned char hours, unsigned char minutes);
    static Korvel::Elmeter::T_MeterValue_Calendar::T_Week* get_week(Korvel::Elmeter::T_MeterValue_Calendar* calendar,
                                                                    QString name);
    static Korvel::Elmeter::T_MeterValue_Calendar::T_Season* get_season(
        Korvel::Elmeter::T_MeterValue_Calendar* calendar, QString name);
    static Korvel::Elmeter::T_MeterValue_SpecialDays::T_SpDay* get_specday(Korvel::Elmeter::T_MeterValue_SpecialDays* days,
                                                                           unsigned int index);

    // List rows, appended; nothing for a null list. Every element row carries its element's key in
    // Qt::UserRole: a day schedule's ID, a week's or season's name, a switch's hours | minutes << 8, a
    // special day's index. The read page's whole view of a unit:
    void fill_widget(QString unit, QListWidget* list, bool clear) const;
    void fill_active(QString unit, QListWidget* list) const;
    void fill_passive(QString unit, QListWidget* list) const;
    void fill_specdays(QString unit, QListWidget* list) const;
    // One kind of element each, for the editor.
    static void fill_calendar(const Korvel::Elmeter::T_MeterValue_Calendar& calendar, QListWidget* list);
    static void fill_daily(const Korvel::Elmeter::T_MeterValue_Calendar& calendar, QListWidget* list, bool clear,
                           bool sort);
    static void fill_week(const Korvel::Elmeter::T_MeterValue_Calendar& calendar, QListWidget* list, bool clear);
    static void fill_season(const Korvel::Elmeter::T_MeterValue_Calendar& calendar, QListWidget* list, bool clear);
    // With sort every row of the list is sorted by its text afterwards.
    static void fill_switches(const Korvel::Elmeter::T_MeterValue_Calendar::T_Sutras& day, QListWidget* list,
                              bool clear, bool sort);
    static void fill_specday(const Korvel::Elmeter::T_MeterValue_SpecialDays& days, QListWidget* list, bool clear);
    static void fill_specdays(const Korvel::Elmeter::T_MeterValue_SpecialDays& days, QListWidget* list);

    // Asks for a file name and writes the workbook of the data there, with a message either way; a cancelled
    // question writes nothing. A former file of that name stays whole when the write fails.
    void save_to_file(T_CalendarData data);
    // One sheet "Расписание": the special days, seasons, week profiles and day schedules side by side, each
    // under its merged title and header row. False when the sheet cannot be added or a cell was refused.
    bool save(const T_CalendarData& data, T_XlsxDocument& doc);
    // One section from the column on; the column is advanced past it. False, nothing written, for a null sheet.
    bool save_spec_days(const T_CalendarData& data, T_XlsxWorksheet* sheet, unsigned short& column) const;
    bool save_seasons(const T_CalendarData& data, T_XlsxWorksheet* sheet, unsigned short& column) const;
    bool save_weeks(const T_CalendarData& data, T_XlsxWorksheet* sheet, unsigned short& column) const;
    bool save_dailys(const T_CalendarData& data, T_XlsxWorksheet* sheet, unsigned short& column) const;
    // Reading a workbook back is not provided: these read nothing, change nothing and answer true.
    bool load(const T_CalendarData& data, T_XlsxDocument& doc);
    bool load_spec_days(const T_CalendarData& data, T_XlsxWorksheet* sheet, unsigned short& column);
    bool load_seasons(const T_CalendarData& data, T_XlsxWorksheet* sheet, unsigned short& column);
    bool load_weeks(const T_CalendarData& data, T_XlsxWorksheet* sheet, unsigned short& column);
    bool load_dailys(const T_CalendarData& data, T_XlsxWorksheet* sheet, unsigned short& column);
    // An empty record of the buffer's kind, not assembled; the file is not touched.
    T_CalendarData load_from_file(QString path);

signals:
    void has_script_request(const QString& name, Korvel::Elmeter::T_MeterScript* script, QWidget* waiter,
                            QVariant add_info = QVariant());
    // The unit's data was replaced from a finished script.
    void device_updated(QString unit);
    // A calendar script of the unit has ended, whatever its outcome.
    void script_finished(QString unit);
    // The page protocol's signal; the store has nothing to cancel of its own.
    void cancel_has_state(const QString& name, bool cancel_state, QWidget* widget);

private:
    // The lines of a write to refuse, empty when it may go.
    static QStringList refusals(const T_CalendarData& data, E_CalendarWriteModes mode,
                                const S_CalendarWriteChoice& choice);
    // The refused passive calendar's line: the attributes written, the one refused and those not sent.
    static QString passive_refusal(const Korvel::Elmeter::T_ScriptCmd_SetCalendar& cmd);
    static void fill_command(Korvel::Elmeter::T_ScriptCmd_SetCalendar& cmd, const T_CalendarData& data,
                             E_CalendarWriteModes mode, const QDate& act_date);
    void get_script_to_container(const QString& unit, Korvel::Elmeter::T_MeterScript& script);

    QMap<QString, Korvel::Elmeter::T_MeterValue_Calendar> active_calendars;
    QMap<QString, Korvel::Elmeter::T_MeterValue_Calendar> passive_calendars;
    QMap<QString, Korvel::Elmeter::T_MeterValue_SpecialDays> special_days;
    QMap<QString, Korvel::Elmeter::T_MeterValue_DateTime> activation_times;
    QPointer<QWidget> parent_widget;
    // The workbook's title and header cells, and its element cells.
    T_XlsxFormat header_format;
    T_XlsxFormat cell_format;
};

// A season's text after its name, a special day's text after its index.
QString get_season(const Korvel::Elmeter::T_MeterValue_Calendar::T_Season& season);
QString get_specday(const Korvel::Elmeter::T_MeterValue_SpecialDays::T_SpDay& day);

// Widens the column to the text's length in UTF-16 units, a line break included; a column never narrows.
// Nothing for a null sheet.
void increase_col_width(T_XlsxWorksheet* sheet, unsigned short column, const QString& text);

} // namespace Korvel::GUI
