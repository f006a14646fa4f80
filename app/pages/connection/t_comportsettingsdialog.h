#pragma once

#include "pages/connection/t_serialportenumeration.h"

#include <QDialog>
#include <QString>

#include <cstdint>
#include <memory>

namespace Ui {
class T_ComPortSettingsDialog;
}

namespace Korvel::GUI {

// The settings of one serial port as the port list keeps them. The five settings are positions in the
// dialog's lists, as the port file stores them.
struct T_COM_Port {
    QString name;
    QString local_name; // the device the connection opens
    QString add_info;   // shown after the name
    int rate = 6;       // "9600"
    int bits = 3;       // "8"
    int parity = 0;     // "Нет (None)"
    int stop_bits = 1;  // "1,5"
    int spec_sign = 0;  // "Выключено"
    uint64_t pause = 0; // before each command, ms

    // " [ИКГ № n]" for a port whose USB serial number holds "meter" followed by n; empty otherwise.
    static QString get_add_info(const QString& name);
    // The same of a port as the system listed it, without listing the ports again.
    static QString get_add_info(const T_SerialPortInfo& port);
};

// Shows or edits the settings of one port; it stores nothing itself.
class T_ComPortSettingsDialog : public QDialog {
    Q_OBJECT

public:
    T_ComPortSettingsDialog(QWidget* parent, const T_COM_Port& port);
    ~T_ComPortSettingsDialog() override;

    void fill(const T_COM_Port& port);
    // The shown settings, with the port's location and extra text looked up again.
    T_COM_Port get() const;
    void set_browsing_mode(bool browsing);

private:
    std::unique_ptr<Ui::T_ComPortSettingsDialog> form;
    QString name;
};

} // namespace Korvel::GUI
