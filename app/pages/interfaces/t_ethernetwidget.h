#pragma once

#include "common/t_basewidget.h"
#include "pages/interfaces/t_ethernetclientdialog.h"
#include "script/zr_scmd_base.h"
#include "values/zr_metervalue_simple.h"

#include <QMap>
#include <QPair>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>

namespace Ui {
class T_EthernetWidget;
}

namespace Korvel::Elmeter {
class T_ScriptCmd_Ethernet_Get;
class T_ScriptCmd_Ethernet_Set;
} // namespace Korvel::Elmeter

namespace Korvel::GUI {

class T_HelpHandler;
class T_TCPUDPSettingsWidget;

// The meter's Ethernet adapter: its mode and MAC address, its server setup through the embedded TCP/UDP page,
// and its client channels (main and reserve of up to four servers) as read beside the values the user entered.
// Kept per unit; the shown tab is what a write sends, and every write is read back in the same script.
class T_EthernetWidget : public QWidget {
    Q_OBJECT

public:
    struct T_EthernetGeneralSettings {
        Korvel::Elmeter::T_MeterValue_SIntWithDict mode;
        QString mac;
        // 0 read and usable, 1 not read yet, any other value not usable.
        int32_t status = 1;
    };
    struct T_EthernetServerSettings {
        bool ip4 = true;
        int32_t status = 1;
    };
    using T_Channel = T_EthernetClientDialog::T_Ethernet_ClientChannel;
    // As read from the meter, and the user's new values (empty while there are none).
    using T_ChannelPair = QPair<T_Channel, T_Channel>;
    // Server k of the read has its main channel under key 2k and its reserve under 2k+1.
    using T_Channels = QMap<uint8_t, T_ChannelPair>;

    // The help handler is not needed by this page; the device type goes to the TCP/UDP page.
    T_EthernetWidget(QWidget* parent, T_HelpHandler* help, E_DeviceType type);
    ~T_EthernetWidget() override;

    void add_unit(const QString& unit);
    void rm_unit(const QString& unit);
    void fill(const QString& unit, E_UnitState state);
    void update();
    // Writes what the shown tab holds.
    void write();
    bool has_unit_data() const;
    void script_has_result(const QString& unit, Korvel::Elmeter::T_MeterScript& script, QWidget* waiter,
                           QVariant add_info);
    void cancel_has_result(const QString& unit, bool);
    // The failed fields of an executed write command, one line each.
    QString get_err_str(Korvel::Elmeter::T_ScriptCmd_Ethernet_Set* cmd) const;

signals:
    // The script lives on the page's stack while the signal runs: receivers copy it at once.
    void has_script_request(const QString& name, Korvel::Elmeter::T_MeterScript* script, QWidget* waiter,
                            QVariant add_info);

public slots:
    void unit_has_state(QString unit, Korvel::GUI::E_UnitState state);

private slots:
    void current_tab_changed(int);
    void current_mode_changed(int index);
    void ch_button_clicked();
    void rm_button_clicked();
    void cncl_button_clicked();
    void script_request(const QString& unit, Korvel::Elmeter::T_MeterScript* script, QWidget* widget,
                        QVariant add_info);

private:
    using T_TabMember = void (T_EthernetWidget::*)();

    void fit_general_view();
    // Calls the member of the view shown: general, server or client.
    void for_shown_tab(T_TabMember general, T_TabMember server, T_TabMember client);
    static Korvel::Elmeter::T_ScriptCmd_Ethernet_Set* add_write_and_read(Korvel::Elmeter::T_MeterScript& script);
    void general_write();
    void server_write();
    void client_write();
    void request(Korvel::Elmeter::T_MeterScript& script, uint8_t tab);
    void exec_msg(const QString& text) const;

    void cmd_to_container(const QString& unit, const Korvel::Elmeter::T_ScriptCmd_Ethernet_Get* cmd);
    void servers_to_container(const QString& unit, const Korvel::Elmeter::T_ScriptCmd_Ethernet_Get& cmd);
    bool has_adapter() const;

    void clear();
    void clear_table();
    void fill_current_widget();
    void fill_general_widgets();
    void fill_server_widgets();
    void fill_servers_table();
    void fill_servers_table(const T_Channel& channel, int row, int column);
    // The key of the selected row; none without a selection or a stored channel of that key.
    std::optional<uint8_t> selected_key() const;

    std::unique_ptr<Ui::T_EthernetWidget> form;
    T_TCPUDPSettingsWidget* tcpudp_widget;
    QString cur_unit;
    QMap<QString, E_UnitState> units_states;
    QMap<QString, T_EthernetGeneralSettings> units_general_settings;
    QMap<QString, T_EthernetServerSettings> units_server_settings;
    QMap<QString, T_Channels> units_channels;
};

} // namespace Korvel::GUI
