#pragma once

// One season of a tariff calendar: its name, the day and month it starts on (each a value or any), and its
// week profile, with what that week profile holds day by day.

#include "pages/calendar/t_calendaritems.h"

#include "values/zr_metervalue_profile.h"

#include <QDialog>
#include <QString>
#include <QVector>

#include <memory>
#include <vector>

namespace Ui {
class T_SeasonEditDialog;
}

namespace Korvel::GUI {

class T_SeasonEditDialog : public QDialog {
    Q_OBJECT

public:
    // edit: the start is taken from the season; a new season starts on the 1st of January.
    T_SeasonEditDialog(QWidget* parent, Korvel::Elmeter::T_MeterValue_Calendar::T_Season season,
                       std::vector<Korvel::Elmeter::T_MeterValue_Calendar::T_Week> weeks,
                       std::vector<Korvel::Elmeter::T_MeterValue_Calendar::T_Sutras> days, bool edit);
    ~T_SeasonEditDialog() override;

    QString get_name() const;
    Korvel::Elmeter::T_MeterValue_Calendar::T_Season get_season() const;
    // The start as "dd.mm.****,*.*.*.*,week"; "**" for any day or month.
    QVector<QString> get_seasons_schdls() const;
    // From the last separator to the end; the text itself without one.
    static QString truncate_after(QString text, QString separator);

private slots:
    void name_edit_edited(const QString& text);
    void set_info(int);
    void all_day_check_box_clicked(bool checked);
    void all_month_check_box_clicked(bool checked);
    void all_year_check_box_clicked(bool checked);

private:
    void show_start(const Korvel::System::TDateTime& start);
    void show_year();
    const Korvel::Elmeter::T_MeterValue_Calendar::T_Week* chosen_week() const;

    std::unique_ptr<Ui::T_SeasonEditDialog> ui;
    QString name;
    std::vector<Korvel::Elmeter::T_MeterValue_Calendar::T_Week> weeks;
    std::vector<Korvel::Elmeter::T_MeterValue_Calendar::T_Sutras> days;
    calendar_items::T_DateField day;
    calendar_items::T_DateField month;
    // Shown, never edited: an edited season keeps the year it came with.
    uint16_t year = Korvel::System::TDateTime::C_AnyYear;
    // Kept only while the start is untouched.
    uint8_t day_of_week = Korvel::System::TDateTime::C_AnyByte;
};

} // namespace Korvel::GUI
