#pragma once

#include "common/t_basewidget.h"
#include "script/zr_scmd_base.h"
#include "zr_log.h"

#include <QMap>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <memory>

namespace Ui {
class T_LTEWidget;
}

namespace Korvel::GUI {

// The LTE radio parameters of a module's modem: signal quality, network timers, minimum receive levels. No
// command reads or writes them yet, so the tab shows no value and its buttons send nothing; it takes part in
// its host's unit protocol all the same. Only the RSRQ row and the buttons are shown.
class T_LTEWidget : public QWidget {
    Q_OBJECT

public:
    // The record of a unit; it holds no values yet.
    struct T_LTEMonitorings {};

    T_LTEWidget(QWidget* parent, Korvel::System::TLog* log);
    ~T_LTEWidget() override;

    void add_unit(const QString& unit);
    void rm_unit(const QString& unit);
    void fill(const QString& unit, E_UnitState state);
    void script_has_result(const QString& unit, Korvel::Elmeter::T_MeterScript& script, QWidget* widget,
                           QVariant waiter);
    void cancel_has_result(const QString& unit, bool cancelled);

signals:
    void has_script_request(const QString& name, Korvel::Elmeter::T_MeterScript* script, QWidget* waiter,
                            QVariant add_info);
    void cancel_has_state(const QString& name, bool cancel_state, QWidget* widget);

public slots:
    void update_button_clicked();
    void cancel_button_clicked();
    void write_button_clicked();
    void set_doing_script_buttons_mode(bool is_doing);

private:
    void redraw();

    std::unique_ptr<Ui::T_LTEWidget> ui;
    std::shared_ptr<Korvel::System::TLog> log;
    QString cur_unit;
    QMap<QString, T_LTEMonitorings> units_monitorings;
};

} // namespace Korvel::GUI
