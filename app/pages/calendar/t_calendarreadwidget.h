#pragma once

#include "common/t_basewidget.h"
#include "zr_log.h"

#include <QString>
#include <QWidget>

#include <memory>

namespace Ui {
class T_CalendarWidget;
}

namespace Korvel::GUI {

class T_CalendarKeeper;

// The calendar page of the read tabs: the unit's calendars, special days and activation date as the calendar
// store keeps them, in one list. Its reads go through the store; a configurator may switch to the editor.
class T_CalendarReadWidget : public QWidget {
    Q_OBJECT

public:
    // The parent must emit unit_has_state; the store may be null.
    T_CalendarReadWidget(QWidget* parent, Korvel::System::TLog* log, T_CalendarKeeper* keeper);
    ~T_CalendarReadWidget() override;

    void fill(const QString& unit, E_UnitState state, E_Type_of_Clients client);
    void cancel_has_result(const QString& unit, bool state);

signals:
    void whant_to_be_changed(const QString& unit);
    void cancel_has_state(const QString& name, bool cancel_state, QWidget* widget);

public slots:
    void whant_changed();
    void update_button_clicked();
    void device_updated(QString unit);
    void cancel_button_clicked();
    void unit_has_state(QString unit, Korvel::GUI::E_UnitState state);

private:
    void fill_widget(const QString& unit);
    void set_configurator_widgets(bool visible);

    std::unique_ptr<Ui::T_CalendarWidget> form;
    std::shared_ptr<Korvel::System::TLog> log;
    T_CalendarKeeper* keeper;
    QString current_unit;
};

} // namespace Korvel::GUI
