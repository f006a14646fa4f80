#pragma once

// One week profile of a tariff calendar: its name and the day schedule of each weekday, Monday first.

#include "values/zr_metervalue_profile.h"

#include <QDialog>
#include <QString>
#include <QVector>

#include <array>
#include <memory>
#include <vector>

class QComboBox;

namespace Ui {
class T_WeekEditDialog;
}

namespace Korvel::GUI {

class T_WeekEditDialog : public QDialog {
    Q_OBJECT

public:
    // edit: each weekday shows the week's schedule; a new week shows the first schedule on every day.
    T_WeekEditDialog(QWidget* parent, const Korvel::Elmeter::T_MeterValue_Calendar::T_Week& week,
                     std::vector<Korvel::Elmeter::T_MeterValue_Calendar::T_Sutras> days, bool edit);
    ~T_WeekEditDialog() override;

    QString get_name() const;
    Korvel::Elmeter::T_MeterValue_Calendar::T_Week get_week() const;
    // The day id of each weekday as text, Monday first.
    QVector<QString> get_dailys_schdls() const;
    QString truncate_before(QString text, QString separator) const;

private slots:
    void name_edit_edited(const QString& text);

private:
    std::array<QComboBox*, 7> day_combos() const;

    std::unique_ptr<Ui::T_WeekEditDialog> ui;
    QString name;
};

} // namespace Korvel::GUI
