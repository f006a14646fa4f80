#pragma once

#include "values/zr_metervalue_net.h"

#include <QDialog>
#include <QString>

#include <cstdint>
#include <memory>

namespace Ui {
class T_EthernetClientDialog;
}

namespace Korvel::GUI {

enum E_EthernetChannelType : int32_t {
    C_EthChannel_Main = 0,
    C_EthChannel_Reserve = 1,
    C_EthChannel_None = 2,
};

// Changes one client channel of the meter's Ethernet adapter: the server's name, address, port and
// transport, the spread time, the message and the schedule. Works on its own copy of the channel; the
// schedule and the transport come back as they came unless the user changed their controls.
class T_EthernetClientDialog : public QDialog {
    Q_OBJECT

public:
    using T_Server = Korvel::Elmeter::T_MeterValue_EthernetServer;

    // One half (main or reserve) of a server of the meter, as the Ethernet page keeps it.
    struct T_Ethernet_ClientChannel {
        T_Server::E_Type server_type = T_Server::C_SrvType_Unknown;
        E_EthernetChannelType channel_type = C_EthChannel_None;
        T_Server::S_Info info;
        // 1: the record holds no channel.
        int32_t empty = 1;
    };

    // The key under which the page keeps the channel and the flag carry nothing the dialog uses.
    T_EthernetClientDialog(QWidget* parent, T_Ethernet_ClientChannel channel, unsigned char, bool);
    ~T_EthernetClientDialog() override;

    // The channel as entered; call after acceptance.
    T_Ethernet_ClientChannel get_data() const;
    // The schedule text the schedule controls describe.
    QString get_cron() const;

    static QString get_server_type(T_Server::E_Type type);
    static QString get_channel_type(E_EthernetChannelType type);
    static QString get_server_type_title(T_Server::E_Type type);

    // Only a number a 16-bit field holds is accepted; anything else is refused with a message.
    void accept() override;

private slots:
    void t_combo_box_activated(int index);

private:
    void set_schedule_widgets(const QString& schedule);
    void set_day_schedule_widgets(const QString& schedule);
    void set_time_schedule_widgets(const QString& schedule);
    void set_time_period_schedule_widgets(const QString& period);
    void fill(const T_Ethernet_ClientChannel& shown);
    void watch_user_changes();

    std::unique_ptr<Ui::T_EthernetClientDialog> form;
    T_Ethernet_ClientChannel channel;
    // Set by the user's own changes only: untouched, the channel's texts come back as they were.
    bool schedule_touched = false;
    bool protocol_touched = false;
};

} // namespace Korvel::GUI
