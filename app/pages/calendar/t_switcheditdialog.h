#pragma once

// One tariff switch of a day schedule: the time of day and the tariff it switches to.

#include "pages/calendar/t_calendaritems.h"

#include <QDialog>
#include <QString>

#include <memory>

namespace Ui {
class T_SwitchEditDialog;
}

namespace Korvel::GUI {

class T_SwitchEditDialog : public QDialog {
    Q_OBJECT

public:
    T_SwitchEditDialog(QWidget* parent, int hours, int minutes, int tariff);
    ~T_SwitchEditDialog() override;

    // As given until the user changes them: 255 for the wildcard.
    int get_hours() const;
    int get_minutes() const;
    // The tariff chosen; a tariff beyond the list stays as given while none is chosen.
    int get_id_tariff() const;
    QString get_tariff() const;

private:
    std::unique_ptr<Ui::T_SwitchEditDialog> ui;
    int tariff;
    calendar_items::T_TimeField hours;
    calendar_items::T_TimeField minutes;
};

} // namespace Korvel::GUI
