#pragma once

// The connection page driven as a user drives it: its controls by their object names, and the saved TCP/IP
// connection its list reads.

#include "pages/connection/panel_fixtures.h"
#include "pages/connection/t_comportlistwidget.h"
#include "pages/connection/t_ipporttreewidget.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QRadioButton>
#include <QSettings>
#include <QSpinBox>
#include <QString>
#include <QWidget>

namespace gui_test {

// How the status line of a connection begins.
const QString status_prefix = QStringLiteral("Статус подключения  к устройству: ");

// The one saved TCP/IP connection, selected, in config/ip_connections.cfg.
struct S_Saved {
    QString name;
    QString addr;
    unsigned port = 0;
    int protocol = 0; // 0 transparent, 1 ZigBee gateway, 2 relay server
    QString imei = "-";
    unsigned timeout = 1500;
};

inline void save_connection(const S_Saved& saved)
{
    QSettings settings(QDir::current().filePath("config/ip_connections.cfg"), QSettings::IniFormat);
    settings.clear();
    settings.beginGroup(saved.name);
    settings.setValue("name", saved.name);
    settings.setValue("addr", saved.addr);
    settings.setValue("port", saved.port);
    settings.setValue("protocol", saved.protocol);
    settings.setValue("imei", saved.imei);
    settings.setValue("timeout", saved.timeout);
    settings.setValue("special", true);
}

// The page's controls, found by their object names.
class PageControls {
public:
    explicit PageControls(const QWidget* page) : page(page) {}

    template <class T>
    T* child(const char* name) const
    {
        return named_child<T>(page, name);
    }
    QRadioButton* method(const char* name) const { return child<QRadioButton>(name); }
    QLineEdit* edit(const char* name) const { return child<QLineEdit>(name); }
    QWidget* client() const { return page->findChild<QWidget*>("T_TypeClientWidget"); }
    QWidget* transport() const { return page->findChild<QWidget*>("T_TypeTransportWidget"); }
    Korvel::GUI::T_ComPortListWidget* ports_on(const char* tab) const
    {
        return child<QWidget>(tab)->findChild<Korvel::GUI::T_ComPortListWidget*>();
    }
    Korvel::GUI::T_IPPortTreeWidget* connections() const
    {
        return page->findChild<Korvel::GUI::T_IPPortTreeWidget*>();
    }

    void choose_client(int kind, const QString& password = QString()) const
    {
        pick(named_child<QComboBox>(client(), "type_combo_box"), kind);
        if (!password.isNull())
            named_child<QLineEdit>(client(), "password_edit")->setText(password);
    }
    void choose_hdlc(int send, int recv, int attempts) const
    {
        pick(named_child<QComboBox>(transport(), "type_combo_box"), 1);
        named_child<QSpinBox>(transport(), "size_send_spin_box")->setValue(send);
        named_child<QSpinBox>(transport(), "size_recv_spin_box")->setValue(recv);
        named_child<QSpinBox>(transport(), "attempts_spin_box")->setValue(attempts);
    }
    // The TCP/IP method through the one saved connection.
    void choose_connection(const S_Saved& saved) const
    {
        save_connection(saved);
        connections()->load();
        method("tcp_ip_button")->click();
    }
    // A serial-port method through the port of that name, the system's ports listed anew.
    void choose_port(const char* button, const char* tab, const QString& port) const
    {
        ports_on(tab)->update();
        ports_on(tab)->set_port(port);
        method(button)->click();
    }

private:
    const QWidget* page;
};

} // namespace gui_test
