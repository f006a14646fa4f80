#pragma once

// The schedule text of an Ethernet client channel: four fields (minute, hour, day of the month, day of the
// week) separated by single blanks, each a number, "*", a range "a-b", a list "a,b-c" or a base with a
// period after a backslash ("*\15"). The readable Russian text of a schedule, and an editor of one field.

#include <QSet>
#include <QString>
#include <QVector>
#include <QWidget>

#include <memory>
#include <optional>

class QComboBox;
class QSpinBox;

namespace Ui {
class T_CronFormatWidget;
}

namespace Korvel::GUI {

inline const QString cron_sep = QStringLiteral(" ");

enum E_CronElement : int {
    C_CronElement_Minutes = 0,
    C_CronElement_Hours = 1,
    C_CronElement_Days = 2,
    C_CronElement_WeekDays = 3,
};

// The items of a list field, empty ones kept; no items for an empty field.
QVector<QString> get_vector(const QString& field);
// The distinct value texts the items cover within the element's bounds: ranges and periods expanded,
// single values as written, a reversed range by its two ends. Nothing when a range or a period reaches
// outside the bounds (a meter may hold "0-2000000000"): such a field is shown as written.
std::optional<QSet<QString>> get_set(const QVector<QString>& items, E_CronElement element);
// "08:05" from the hour and minute texts; empty unless both are decimal numbers.
QString get_h_m(const QString& hour, const QString& minute);

// Edits one field of a schedule as a single value, any value, a range or a list, with an optional period.
// No page places it yet; its static members are the schedule-text operations every page uses.
class T_CronFormatWidget : public QWidget {
    Q_OBJECT

public:
    T_CronFormatWidget(QWidget* parent, const QString& field, QString title, E_CronElement element, bool simplify);
    ~T_CronFormatWidget() override;

    // The field the controls describe; empty while the form is not complete.
    QString get_cron_str() const;

    // The fields of a schedule, in order, empty ones kept.
    static QVector<QString> get_sch(const QString& schedule);
    static QString get_hr_hm_string_simply(QString hours, QString minutes);
    // The day part; sets the day-first flag and the joining text where the day field decides them.
    static QString get_hr_dw_string_simply(QString days, QString week_days, bool& day_first, QString& joining);
    // "Каждый день в 08:30", "08:30, по  ПН", "По четным числам в 14:05"; empty for no schedule.
    static QString get_hr_string_simply(QString schedule);
    static QString get_hr_string(QString schedule);
    // "ПН" for 1 up to "ВС" for 7, empty otherwise.
    static QString get_index_val(uchar week_day);
    // The period of a field: the text after its last backslash; the whole field without one.
    static QString period_of(const QString& field);

private slots:
    void concrete_button_clicked(bool checked);
    void all_button_clicked(bool checked);
    void range_button_clicked(bool checked);
    void list_button_clicked(bool checked);
    void period_check_box_toggled(bool on);
    void add_list_button_clicked();
    void rm_list_button_clicked();
    void list_period_depricated(bool on);

private:
    void set_schedule_widgets(const QString& field);
    void set_mode_widgets(const QString& field);
    void simplification(const QString& field);
    void set_concrete_widgets(bool show_first, uchar first, bool show_second, uchar second);
    void set_spin_borders(int minimum, int maximum);
    void set_concrete_widgets_visible(bool visible);
    void set_add_concrete_widgets_visible(bool visible);
    void set_list_widgets_visible(bool visible);
    void set_period_widgets_visible(bool visible);
    // The first value control with the second one or the list controls, as a mode uses them.
    void show_value_controls(bool second, bool list);
    bool controls_exist() const;

    uchar get_concrete() const;
    uchar get_add_concrete() const;
    // The value a pair of controls shows: the weekday's number or the spin box's value.
    uchar value_of(const QComboBox* week_day, const QSpinBox* number) const;
    QString get_val(uchar value) const;
    int get_cron_index(QString item) const;
    QString get_list(const QString& field) const;
    QString list_to_cron(const QString& text) const;

    std::unique_ptr<Ui::T_CronFormatWidget> form;
    E_CronElement element;
};

} // namespace Korvel::GUI
