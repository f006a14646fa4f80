#pragma once

// One entry of a calendar's special-days table: its index, its date (day, month and year each a value or
// any) and the day schedule of that date.

#include "pages/calendar/t_calendaritems.h"

#include "values/zr_metervalue_profile.h"

#include <QDialog>
#include <QString>
#include <QVector>

#include <memory>
#include <vector>

namespace Ui {
class T_SpecDaysEditDialog;
}

namespace Korvel::GUI {

class T_SpecDaysEditDialog : public QDialog {
    Q_OBJECT

public:
    // edit: the date is taken from the special day; a new one starts as any day of any month of every year.
    T_SpecDaysEditDialog(QWidget* parent, const Korvel::Elmeter::T_MeterValue_SpecialDays::T_SpDay& spec_day,
                         std::vector<Korvel::Elmeter::T_MeterValue_Calendar::T_Sutras> days, int index, bool edit);
    ~T_SpecDaysEditDialog() override;

    // The index.
    int get_name() const;
    Korvel::System::TDateTime get_datetime() const;
    // The day schedule's id; 0 without one.
    int get_sutras() const;
    // Day, month, year and the schedule id as texts; "**" and "****" for any.
    QVector<QString> get_date() const;
    QString truncate_before(QString text, QString separator) const;

private slots:
    void all_day_check_box_clicked(bool checked);
    void all_month_check_box_clicked(bool checked);
    void all_year_check_box_clicked(bool checked);

private:
    std::unique_ptr<Ui::T_SpecDaysEditDialog> ui;
    calendar_items::T_DateField day;
    calendar_items::T_DateField month;
    calendar_items::T_DateField year;
    // Kept only while the date is untouched.
    uint8_t day_of_week = Korvel::System::TDateTime::C_AnyByte;
};

} // namespace Korvel::GUI
