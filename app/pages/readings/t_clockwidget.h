#pragma once

#include "common/t_basewidget.h"
#include "zr_log.h"
#include "script/zr_scmd_base.h"

#include <QDateTime>
#include <QMap>
#include <QString>
#include <QTimer>
#include <QVariant>
#include <QVector>
#include <QWidget>

#include <functional>
#include <memory>

namespace Ui {
class T_ClockWidget;
}

namespace Korvel::GUI {

class T_HelpHandler;

// The clock page: reads the meter's clock and its settings, keeps eight texts per unit, runs the PC's and the
// meter's clocks once a second from the stored difference while it is shown, and writes the clock for a
// configurator.
class T_ClockWidget : public QWidget {
    Q_OBJECT

public:
    // The PC's local time as the page takes it.
    using T_Now = std::function<QDateTime()>;

    T_ClockWidget(QWidget* parent, Korvel::System::TLog* log, T_HelpHandler* help_handler);
    ~T_ClockWidget() override;

    void fill(const QString& unit, E_UnitState state, E_Type_of_Clients client_kind);
    void add_unit(const QString& unit);
    void rm_unit(const QString& unit);
    void script_has_result(const QString& unit, Korvel::Elmeter::T_MeterScript& script, QWidget* waiter,
                           QVariant add_info);
    void cancel_has_result(const QString& unit, bool state);

    // The computer's clock unless a test gives another.
    void set_now_source(T_Now now_source);

signals:
    void has_script_request(const QString& name, Korvel::Elmeter::T_MeterScript* script, QWidget* waiter,
                            QVariant add_info);
    void cancel_has_state(const QString& name, bool cancel_state, QWidget* widget);

public slots:
    void help();
    void unit_has_state(QString name, Korvel::GUI::E_UnitState state);
    void update_button_clicked();
    void cancel_button_clicked();
    void write();
    void set_current_system_time();
    void set_current_meter_time();
    void set_current_offset_time();
    void set_system_date_checked(bool is_checked);
    void set_auto_jump_checked(bool is_checked);
    void set_offset_checked(bool is_checked);
    void set_time_zone_checked(bool is_checked);
    void time_zone_box_index_changed(int index);
    void set_doing_script_buttons_mode(bool is_doing);

protected:
    void showEvent(QShowEvent* event) override;

private:
    using T_ClockRow = QVector<QString>;

    void tick();

    void clear();
    void fill_widget(const QString& unit);
    void do_script(const QString& unit);
    void get_script_to_container(const QString& unit, Korvel::Elmeter::T_MeterScript& script);
    void set_script_to_container(const QString& unit, Korvel::Elmeter::T_MeterScript& script);
    void set_w_widgets_enabled(bool enabled);
    void set_w_widgets_checked(bool checked);
    void set_configurator_widgets(bool is_configurator, E_UnitState state);
    // The shown unit's row when it has been read; null otherwise.
    const T_ClockRow* read_row() const;

    std::unique_ptr<Ui::T_ClockWidget> ui;
    std::shared_ptr<Korvel::System::TLog> log;
    T_HelpHandler* help_handler;
    QTimer timer;
    T_Now now;
    QMap<QString, T_ClockRow> clock_data;
    QString current_unit;
    QMap<QString, E_UnitState> units_states;
    // The shown unit's, as the frame last gave it.
    bool is_configurator = false;
};

} // namespace Korvel::GUI
