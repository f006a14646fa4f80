#pragma once

#include <QDialog>
#include <QString>

#include <cstdint>
#include <memory>

namespace Ui {
class T_ModemClientDialog;
}

namespace Korvel::GUI {

// One server of the list a MOST modem contacts in client mode, edited on its own copy: the addressing kind,
// the address and the port, or the mark that the server is not to be used. The address is not checked
// against the kind: the kind is the user's label for it, and any text that is not empty is taken.
class T_ModemClientDialog : public QDialog {
    Q_OBJECT

public:
    struct T_MOST_ClientSettings {
        // The server's number in the modem's list.
        uint8_t number = 0;
        uint16_t port = 0;
        // 0 IPv4, 1 IPv6, 2 DNS: the values of the MOST commands' server addressing kinds.
        int addr_type = 0;
        QString addr;
        // 1: the server's address and port are cleared in the modem at the next write of the servers.
        int no_use = 0;
        // 1: the record holds no server.
        int no_data = 1;
    };

    // A record without data edits the server numbered id.
    T_ModemClientDialog(QWidget* parent, T_MOST_ClientSettings settings, uint8_t id);
    ~T_ModemClientDialog() override;

    // The record as edited; call after acceptance.
    T_MOST_ClientSettings get_data() const;
    uint8_t get_id() const { return id; }
    bool get_no_use() const;

private slots:
    void not_use_check_box_checked(bool checked);
    void addr_edit_edited(const QString& text);

private:
    std::unique_ptr<Ui::T_ModemClientDialog> form;
    uint8_t id = 0;
};

} // namespace Korvel::GUI
