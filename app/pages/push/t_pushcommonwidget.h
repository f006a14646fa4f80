#pragma once

#include "common/t_basewidget.h"
#include "zr_log.h"
#include "script/zr_scmd_base.h"
#include "values/zr_metervalue_push.h"

#include <QMap>
#include <QString>
#include <QVariant>
#include <QVector>
#include <QWidget>

#include <array>

class QPushButton;
class QTabWidget;

namespace Korvel::Elmeter {
class T_ScriptCmd_CM_GetSettings;
} // namespace Korvel::Elmeter

namespace Korvel::GUI {

class T_HelpHandler;
class T_PushFlagWidget;
class T_PushKeeper;
class T_PushWidget;

// The push page of a unit: in meter mode a tab per push reason and the flags tab, in module mode a tab per push
// channel the module has. It asks the frame for the scripts of the tab shown and hands each result to the page
// that asked, whichever tab is shown by then.
class T_PushCommonWidget : public QWidget {
    Q_OBJECT

public:
    static constexpr int flags_tab = 4;

    T_PushCommonWidget(QWidget* parent, Korvel::System::TLog* log, T_PushKeeper* keeper, T_HelpHandler* help_handler,
                       E_DeviceType device_type);

    void fill(const QString& unit, E_UnitState state);
    void add_unit(const QString& unit);
    void rm_unit(const QString& unit);
    void script_has_result(const QString& unit, Korvel::Elmeter::T_MeterScript& script, QWidget* waiter,
                           QVariant add_info);
    void cancel_has_result(const QString& unit, bool state);
    // Module mode: the module's push settings, one per channel; a channel is there when its setting is present.
    void tell_about_channels(const QString& unit, const Korvel::Elmeter::T_MeterValue_PushSettings* settings,
                             int count);
    E_DeviceType get_device_type() const { return device_type; }

signals:
    void has_script_request(const QString& name, Korvel::Elmeter::T_MeterScript* script, QWidget* waiter,
                            QVariant add_info);
    void cancel_has_state(const QString& name, bool cancel_state, QWidget* widget);

public slots:
    void help();

private slots:
    void update_button_clicked();
    void write_button_clicked();
    void cancel_button_clicked();
    void current_tab_changed(int index);
    void set_doing_script_buttons_mode(bool is_doing);
    void unit_has_state(QString name, Korvel::GUI::E_UnitState state);

private:
    void build_form();
    void create_meter_tabs_widgets();
    void create_cm_tabs_widgets();
    T_Widget* current_widget() const;
    void fill_current_widget();
    void set_cm_tabs_visible();
    void meter_update();
    void cm_update();
    void write();
    void send(Korvel::Elmeter::T_MeterScript& script);
    void check_push(const QString& unit, const Korvel::Elmeter::T_MeterScript& script);
    void record_read_channels(const QString& unit, const Korvel::Elmeter::T_ScriptCmd_CM_GetSettings& cmd);
    void msg(const QString& text) const;

    T_PushKeeper* keeper;
    T_HelpHandler* help_handler;
    E_DeviceType device_type;
    QString current_unit;
    QTabWidget* tabs = nullptr;
    QPushButton* write_button = nullptr;
    QPushButton* cancel_button = nullptr;
    QPushButton* update_button = nullptr;
    // Tab i's page; null where the mode puts none.
    std::array<T_Widget*, 5> pages{};
    QMap<QString, QVector<bool>> channels;
    QMap<QString, E_UnitState> unit_states;
};

} // namespace Korvel::GUI
