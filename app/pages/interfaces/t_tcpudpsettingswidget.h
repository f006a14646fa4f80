#pragma once

#include "common/t_basewidget.h"
#include "script/zr_scmd_base.h"
#include "values/zr_metervalue_net.h"

#include <QMap>
#include <QSet>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class QLineEdit;
class QSpinBox;

namespace Ui {
class T_TCPUDPSettingsWidget;
}

namespace Korvel::GUI {

// The dotted text of an IPv4 address held in the low 32 bits, four groups of three digits: 192.168.000.001.
QString get_addr(Korvel::Elmeter::T_MeterValue_UInt value);
// The address of a dotted text: exactly four groups of one to three decimal digits (leading zeros stay
// decimal), each 0 to 255; nothing for any other text.
std::optional<uint32_t> get_addr(const QString& text);

// The IPv4 and TCP-UDP setup of one channel of a device: the meter's Ethernet server (device type meter)
// or one of the four channels of a communication module (device type module). Per unit the setups last
// read are kept and shown with the new values beside them; a write sends only what the user changed from a
// value read good, and a failed field keeps its former value.
class T_TCPUDPSettingsWidget : public QWidget {
    Q_OBJECT

public:
    // channel_index selects the module's channel (0 to 3); channel_number is only recorded.
    T_TCPUDPSettingsWidget(QWidget* parent, uint8_t channel_index, uint8_t channel_number, E_DeviceType type);
    ~T_TCPUDPSettingsWidget() override;

    void update();
    void write();
    // Shows the unit's stored setups, also when the unit is already shown: hosts call it after results.
    void fill(const QString& unit, E_UnitState state);
    void clear();
    void add_unit(const QString& unit);
    void rm_unit(const QString& unit);
    void script_has_result(const QString& unit, Korvel::Elmeter::T_MeterScript& script, QWidget* waiter,
                           QVariant add_info = QVariant());
    // Setups the unit's module page read itself.
    void tell_about_channels(QString unit, Korvel::Elmeter::T_MeterValue_TCPUDPSSetup tcp,
                             Korvel::Elmeter::T_MeterValue_IP4Settings ip4);

    uint8_t get_channel_index() const { return channel_index; }
    uint8_t get_channel_number() const { return channel_number; }

signals:
    // The script lives on the page's stack while the signal runs: receivers copy it at once.
    void has_script_request(const QString& name, Korvel::Elmeter::T_MeterScript* script, QWidget* waiter,
                            QVariant add_info = QVariant());

private:
    using T_AddrField = Korvel::Elmeter::T_MeterValue_UInt Korvel::Elmeter::T_MeterValue_IP4Settings::*;
    using T_NumberField = Korvel::Elmeter::T_MeterValue_UInt Korvel::Elmeter::T_MeterValue_TCPUDPSSetup::*;
    struct S_AddrRow {
        T_AddrField field;
        QString name;
        QLineEdit* current;
        QLineEdit* editor;
        bool module_writes;
    };
    struct S_NumberRow {
        T_NumberField field;
        QString name;
        QLineEdit* current;
        QSpinBox* editor;
        bool module_writes;
    };
    // One field of a write command: its value, its outcome, its name and its failure line's value text.
    struct S_Written {
        const Korvel::Elmeter::T_MeterValueBase* value;
        const Korvel::Elmeter::T_ScriptCmdResult* result;
        QString line;
    };

    bool is_meter() const { return device_type == C_DevType_Meter; }
    bool writes(bool module_writes) const { return is_meter() || module_writes; }

    void meter_update();
    void cm_update();
    void meter_write();
    void cm_write();
    void request(Korvel::Elmeter::T_MeterScript& script);
    void exec_msg(const QString& text) const;

    // Fills the command's setups with the fields the user changed from a value read good and marks only
    // those; false with the refusal when an address is not one or a number lies outside the meter's limits.
    // Sends the script when the user changed something and every changed address is one; else says why not.
    void send_changed(Korvel::Elmeter::T_MeterScript& script, Korvel::Elmeter::T_MeterValue_TCPUDPSSetup& tcp,
                      Korvel::Elmeter::T_MeterValue_IP4Settings& ip4);
    bool fill_changed(Korvel::Elmeter::T_MeterValue_TCPUDPSSetup& tcp, Korvel::Elmeter::T_MeterValue_IP4Settings& ip4,
                      QString& refusal, bool& changed) const;

    void meter_cmd_to_container(const QString& unit, Korvel::Elmeter::T_ScriptCmdBase* cmd, QStringList& failures);
    void cm_cmd_to_container(const QString& unit, Korvel::Elmeter::T_ScriptCmdBase* cmd, QStringList& failures);
    // The fields sent: a failure line for each that did not succeed; the stored setups take the others.
    void take_written(const QString& unit, const Korvel::Elmeter::T_MeterValue_TCPUDPSSetup& tcp,
                      const Korvel::Elmeter::T_MeterValue_IP4Settings& ip4, const std::vector<S_Written>& fields,
                      QStringList& failures);

    void fit_columns();
    void fill_widget();
    void set_ranges();
    void set_widgets(const Korvel::Elmeter::T_MeterValue_IP4Settings& ip4);
    void set_widgets(const Korvel::Elmeter::T_MeterValue_TCPUDPSSetup& tcp);

    std::unique_ptr<Ui::T_TCPUDPSettingsWidget> form;
    QString cur_unit;
    E_DeviceType device_type;
    uint8_t channel_number;
    uint8_t channel_index;
    std::vector<S_AddrRow> addr_rows;
    std::vector<S_NumberRow> number_rows;
    QMap<QString, Korvel::Elmeter::T_MeterValue_IP4Settings> units_ip4_settings;
    QMap<QString, Korvel::Elmeter::T_MeterValue_TCPUDPSSetup> units_tcpudp_setups;
    // The editors the user changed since the shown unit's setups were put into them.
    QSet<const QWidget*> touched;
};

} // namespace Korvel::GUI
