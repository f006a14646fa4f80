#pragma once

#include "common/t_basewidget.h"
#include "script/zr_scmd_base.h"
#include "script/zr_scmd_cm.h"
#include "zr_log.h"

#include <QMap>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <array>
#include <memory>

namespace Ui {
class T_TCPUDPCommonWidget;
}

namespace Korvel::GUI {

class T_TCPUDPSettingsWidget;

// The TCP/UDP page of a communication module: one tab per channel the module has, each with the channel's
// settings page, and the buttons that act on the tab shown. Every request of a channel page passes through
// here wrapped with the tab it came from, so that its result finds the asking page again.
class T_TCPUDPCommonWidget : public QWidget {
    Q_OBJECT

public:
    static constexpr unsigned channel_count = Korvel::Elmeter::T_ScriptCmd_CM_GetSettings::C_ChannelCount;
    using T_TCPUDPSetups = std::array<Korvel::Elmeter::T_MeterValue_TCPUDPSSetup, channel_count>;
    using T_IP4Setups = std::array<Korvel::Elmeter::T_MeterValue_IP4Settings, channel_count>;

    T_TCPUDPCommonWidget(QWidget* parent, Korvel::System::TLog* log, E_DeviceType type);
    ~T_TCPUDPCommonWidget() override;

    void fill(const QString& unit, E_UnitState state);
    void add_unit(const QString& unit);
    void rm_unit(const QString& unit);
    void script_has_result(const QString& unit, Korvel::Elmeter::T_MeterScript& script, QWidget* widget,
                           QVariant waiter);
    void cancel_has_result(const QString& unit, bool state);
    // The module's channels as its page read them: a tab for every channel present.
    void tell_about_channels(QString unit, const T_TCPUDPSetups& tcp, const T_IP4Setups& ip4);

    void update();
    void write();

signals:
    // The script lives on the asking page's stack while the signal runs: receivers copy it at once.
    void has_script_request(const QString& name, Korvel::Elmeter::T_MeterScript* script, QWidget* waiter,
                            QVariant add_info = QVariant());
    void cancel_has_state(const QString& name, bool state, QWidget* widget);

public slots:
    void set_doing_script_buttons_mode(bool doing);

private slots:
    void update_button_clicked();
    void write_button_clicked();
    void cancel_button_clicked();
    void current_tab_changed(int index);
    void script_request(const QString& unit, Korvel::Elmeter::T_MeterScript* script, QWidget* widget,
                        QVariant waiter);
    void unit_has_state(QString unit, Korvel::GUI::E_UnitState state);

private:
    using T_Channels = std::array<bool, channel_count>;

    T_TCPUDPSettingsWidget* current_page() const;
    void set_all_tabs_visible(bool visible);
    void set_cm_tabs_visible();
    void fill_current_widget();
    void set_buttons(E_UnitState state);
    // A read result tells which of the channels it asked for the module has.
    void get_script_to_container(const QString& unit, Korvel::Elmeter::T_MeterScript& script);

    std::unique_ptr<Ui::T_TCPUDPCommonWidget> form;
    std::shared_ptr<Korvel::System::TLog> log;
    E_DeviceType device_type;
    QString cur_unit;
    QMap<QString, T_Channels> units_channels;
    QMap<QString, E_UnitState> units_states;
    // Channel index i on tab i, owned by its tab.
    std::array<T_TCPUDPSettingsWidget*, channel_count> channel_pages{};
};

} // namespace Korvel::GUI
