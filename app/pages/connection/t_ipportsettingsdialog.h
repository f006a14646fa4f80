#pragma once

#include "pages/connection/t_guiconnectparams.h"

#include <QDialog>
#include <QMap>
#include <QSpinBox>
#include <QString>
#include <QStringList>
#include <QVector>

#include <cstdint>
#include <limits>
#include <memory>

namespace Ui {
class T_IPPortSettingsDialog;
}

namespace Korvel::GUI {

// One saved TCP/IP connection: where the socket goes, what is spoken over it, and its times.
class T_IP_Connection {
public:
    T_IP_Connection() = default;
    // The connection a unit last used, rebuilt from what was sent; the transport tells the protocol back.
    explicit T_IP_Connection(const T_GuiConnectParams& params);

    // Display texts of the protocol (empty when none was chosen) and of the 8N1 flag.
    QString get_protocol() const;
    QString get_rs_8n1() const;
    // The transport the protocol is spoken over; automatic when none was chosen.
    Korvel::Elmeter::E_TransportProtocolIdent get_transport() const;

    // One record of the older list file: key = name, then address, port, 8N1, protocol, IMEI, time-out, pause.
    static T_IP_Connection get_object(const QString& key, const QVector<QString>& values);
    static QVector<T_IP_Connection> get_vector(const QMap<QString, QVector<QString>>& records);

    // The IMEI kept for a transparent connection.
    static const QString empty_imei;
    static constexpr uint64_t max_port = std::numeric_limits<uint16_t>::max();

    QString name;
    QString addr;
    uint64_t port = 0;
    bool rs_8n1 = false;
    // 0 transparent, 1 through a ZigBee gateway, 2 through the relay server, 3 none chosen.
    int protocol = 3;
    QString imei;
    uint64_t timeout = 0;
    uint64_t pause = 0;
};

// A port box that shows nothing for 0, the port of a record not yet given one.
class T_PortSpinBox : public QSpinBox {
    Q_OBJECT

public:
    using QSpinBox::QSpinBox;

protected:
    QString textFromValue(int value) const override;
    int valueFromText(const QString& text) const override;
    QValidator::State validate(QString& text, int& pos) const override;
};

// Creates, edits or only shows one saved TCP/IP connection.
class T_IPPortSettingsDialog : public QDialog {
    Q_OBJECT

public:
    // other_names: the names of the other saved connections, which this one may not take.
    T_IPPortSettingsDialog(QWidget* parent, const T_IP_Connection& connection, bool edit,
                           const QStringList& other_names = {});
    ~T_IPPortSettingsDialog() override;

    void fill(const T_IP_Connection& connection);
    T_IP_Connection get() const;
    void set_browsing_mode(bool on);

private slots:
    void clear_protocol_checked();
    void zigbee_protocol_checked();
    void zr_protocol_checked();
    void ip_edit_edited(const QString& text);
    void name_edit_edited(const QString& text);
    void set_imei_edit_position();

private:
    void show_imei(const QString& label);
    void hide_imei();
    void update_ok();
    bool acceptable() const;

    std::unique_ptr<Ui::T_IPPortSettingsDialog> form;
    QString connection_name;
    QStringList other_names;
};

} // namespace Korvel::GUI
