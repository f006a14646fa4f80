#pragma once

#include "common/t_basewidget.h"
#include "pages/calendar/t_calendarkeeper.h"
#include "script/zr_scmd_base.h"
#include "zr_log.h"

#include <QMap>
#include <QSet>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <memory>

class QListWidget;

namespace Ui {
class T_CalendarWriteWidget;
}

namespace Korvel::GUI {

class T_HelpHandler;

// The tariff calendar editor of a unit: a copy of its active or passive calendar, or of the page's own
// per-unit buffer, shown element by element and written through the calendar store in one of five modes.
// Edits not parked in the buffer are asked about before a refresh would drop them.
class T_CalendarWriteWidget : public QWidget {
    Q_OBJECT

public:
    // The parent must emit unit_has_state; the store and the help handler may be null.
    T_CalendarWriteWidget(QWidget* parent, Korvel::System::TLog* log, T_CalendarKeeper* keeper,
                          T_HelpHandler* help_handler);
    ~T_CalendarWriteWidget() override;

    void fill(const QString& unit, E_UnitState state);
    void cancel_has_result(const QString& unit, bool state);

signals:
    // The page protocol's request; the page's reads and writes go through the store instead.
    void has_script_request(const QString& name, Korvel::Elmeter::T_MeterScript* script, QWidget* waiter,
                            QVariant add_info = QVariant());
    void cancel_has_state(const QString& name, bool cancel_state, QWidget* widget);

public slots:
    void help();
    void clear();
    void read_mode_current_changed(int index);
    // The element operations: each acts on the element whose key the selected row carries, keeps keys unique
    // within their kind, and keeps every reference of the calendar pointing at an element that exists.
    void rm_daily_button_clicked();
    void rm_switch_button_clicked();
    void rm_week_button_clicked();
    void rm_season_button_clicked();
    void rm_spec_days_button_clicked();
    void add_daily_button_clicked();
    void add_switch_button_clicked();
    void add_week_button_clicked();
    void add_season_button_clicked();
    void add_spec_days_button_clicked();
    void edit_daily_button_clicked();
    void edit_switch_button_clicked();
    void edit_week_button_clicked();
    void edit_season_button_clicked();
    void edit_spec_days_button_clicked();
    void cancel_button_clicked();
    void update_button_clicked();
    void write_button_clicked();
    void write_mode_changed(int index);
    void save_buffer_clicked();
    void set_doing_script_buttons_mode(bool is_doing);
    // The shown copy into an xlsx workbook, through the store; the button that asks for it stays hidden.
    void save_to_file();
    void unit_has_state(QString unit, Korvel::GUI::E_UnitState state);
    void fill_switch_list(int row);
    void device_updated(QString device_name);
    void script_finished(QString device_name);

private:
    // Reloads the shown copy from the chosen source and shows it.
    void read_mode_changed();
    void update_cur_data();
    void fill_widget();
    void empty_lists();
    T_CalendarKeeper::T_CalendarData get_calendar() const;
    void add_buf(const QString& unit);
    // The shown copy, under the typed name, as the unit's buffer.
    void park(const QString& unit);
    // A refresh that would drop unsaved edits asks first.
    void refresh_keeping_edits();
    void ask_then_refresh();
    void mark_edited();
    // True for whole data; otherwise says so in the debug output.
    bool good_data() const;
    // Refills the element lists after an edit: the changed one with the row given (last_row for its last), the
    // others keeping theirs.
    void show_changes(QListWidget* changed, int row);
    void exec_ok_msg(const QString& text) const;
    // False, with the message, when the lists show no day schedule, or no week profile either.
    bool day_schedules_shown() const;
    bool weeks_shown() const;

    std::unique_ptr<Ui::T_CalendarWriteWidget> form;
    std::shared_ptr<Korvel::System::TLog> log;
    T_CalendarKeeper* keeper;
    T_HelpHandler* help_handler;
    QString current_unit;
    T_CalendarKeeper::T_CalendarData cur_data;
    QMap<QString, Korvel::Elmeter::T_MeterValue_Calendar> calendar_buf;
    QMap<QString, Korvel::Elmeter::T_MeterValue_SpecialDays> spec_days_buf;
    QMap<QString, Korvel::Elmeter::T_MeterValue_DateTime> act_time_buf;
    // The parts the user changed in this editor (an element added, edited or removed).
    struct S_Built {
        bool calendar = false;
        bool spec_days = false;
    };
    // Those of the shown copy, and those parked with each unit's buffer.
    S_Built shown_built;
    QMap<QString, S_Built> built_buf;
    int read_mode = 0;
    // The unit whose shown copy has edits not parked in the buffer; empty for none.
    QString edits_of;
    // A question about them is on its way.
    bool question_posted = false;
    // Units whose write the page sent and whose result has not come yet.
    QSet<QString> own_writes;
};

} // namespace Korvel::GUI
