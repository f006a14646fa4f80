#pragma once

#include "common/t_basewidget.h"
#include "script/zr_scmd_base.h"
#include "values/zr_metervalue_push.h"

#include <QMap>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QSpinBox;

namespace Ui {
class T_InterfacesWidget;
}

namespace Korvel::Elmeter {
class T_ScriptCmd_CM_SetSettings;
class T_ScriptCmd_GetInterfaces;
class T_ScriptCmd_SetInterfaces;
} // namespace Korvel::Elmeter

namespace Korvel::GUI {

class T_InterfacesKeeper;

// The HDLC setup of one port of a unit: speed, information-field sizes, time-outs, device address and port
// profile as last read, with the meter's master mode, and a new value with its write check box per row. In
// meter mode the page serves one of the meter's four ports and reads them with one command; in module mode
// it shows the HDLC settings a communication module reports. The page has no buttons: its host asks it to
// read or write and hands the results back. After a confirmed write of a new device address the unit is to be
// reconnected with it: need_connection.
class T_InterfacesWidget : public QWidget {
    Q_OBJECT

public:
    // Read together with the meter's ports.
    struct T_CommonInterfacesSettings {
        uint8_t master_slave_mode = 0; // 0 off, 1 on
    };

    // port: 1 optical port, 2 RS-485, 3 modem port, 4 second RS-485. The store is not needed by this page.
    T_InterfacesWidget(QWidget* parent, T_InterfacesKeeper* keeper, uint8_t port, E_DeviceType type);
    ~T_InterfacesWidget() override;

    // Reads the shown unit's settings.
    void update();
    // Writes the ticked rows of the shown unit from the last read.
    void write();
    // The calling (126, 16382) and broadcast (127, 16383) addresses of one- and two-byte HDLC addressing.
    static bool check_calling_and_bc_addr(int addr);
    // An address a server may have: 0, 16 to 125 in one byte, 256 to 16381 in two.
    bool check_addr(int addr) const;
    // Shows the unit unless it is shown already; the state is not needed.
    void fill(const QString& unit, E_UnitState state);
    // The caches take a unit with its first result.
    void add_unit(const QString& unit);
    void rm_unit(const QString& unit);
    bool has_unit_data() const;
    void script_has_result(const QString& unit, Korvel::Elmeter::T_MeterScript& script, QWidget* waiter,
                           QVariant add_info);
    uint8_t get_id() const { return id; }

signals:
    // The script lives on the page's stack while the signal runs: receivers copy it at once.
    void has_script_request(const QString& name, Korvel::Elmeter::T_MeterScript* script, QWidget* waiter,
                            QVariant add_info = QVariant());
    // The unit's device address has been written and the user asked to reconnect with it.
    void need_connection(const QString& unit, uint16_t address);

private slots:
    // Marks a calling or broadcast address the user left in the address box.
    void addr_editing_finished();

private:
    using T_Field = Korvel::Elmeter::T_MeterValue_UInt Korvel::Elmeter::T_MeterValue_HDLCSetup::*;
    // A numeric row: its field, what was read, its write check box and its new value.
    struct S_NumberRow {
        T_Field field;
        QLabel* caption;
        QLineEdit* read;
        QCheckBox* check;
        QSpinBox* editor;
    };
    // The rows the static enabling of a port switches: speed, information fields, time-outs, address, profile.
    struct S_PortRows {
        bool speed;
        bool info_fields;
        bool time_outs;
        bool address;
        bool profile;
    };

    void fit_columns();
    std::vector<QWidget*> groups() const;
    int rows_height() const;

    void meter_update();
    void cm_update();
    void request(Korvel::Elmeter::T_MeterScript& script);

    void meter_write();
    void cm_write();
    // A ticked writable row whose new value is missing or outside the field's limits: its message; else empty.
    QString check_rows(const Korvel::Elmeter::T_MeterValue_HDLCSetup& settings) const;
    // Takes the ticked rows into the value; false when the user declined a calling or broadcast address.
    bool fill_hdl_setup(Korvel::Elmeter::T_MeterValue_HDLCSetup* settings);
    void exec_msg(const QString& text) const;
    int exec_bad_addr_dialog();
    int exec_need_reconnect();
    // The failure lines of a write result, joined by line breaks; empty when every marked part was written.
    static QString get_err_str(const Korvel::Elmeter::T_ScriptCmd_SetInterfaces& cmd);
    static QString get_err_str(const Korvel::Elmeter::T_ScriptCmd_CM_SetSettings& cmd);
    static void report_write(const QString& failures);
    void reconnect_if_asked(const QString& unit, Korvel::Elmeter::T_ScriptCmd_SetInterfaces& cmd);

    void meter_cmd_to_container(const QString& unit, Korvel::Elmeter::T_ScriptCmdBase* cmd);
    void cm_cmd_to_container(const QString& unit, Korvel::Elmeter::T_ScriptCmdBase* cmd);
    // The page's port in a command's four ports; null for a port number outside 1 to 4.
    Korvel::Elmeter::T_MeterValue_HDLCSetup* port_of(Korvel::Elmeter::T_ScriptCmd_GetInterfaces& cmd) const;

    void clear();
    void fill_widget();
    void show_speed(const Korvel::Elmeter::T_MeterValue_UInt& speed);
    void show_number(const S_NumberRow& row, const Korvel::Elmeter::T_MeterValue_HDLCSetup& settings);
    void show_port_profile(const Korvel::Elmeter::T_MeterValue_HDLCSetup& settings);

    void set_enabled(bool enabled);
    // Before data: the static enabling of a meter port, or the module layout.
    void set_widgets(uint8_t port);
    void set_port_rows(const S_PortRows& rows);
    // After data in meter mode: each row by its field's access flags and by whether the value read fits it.
    void set_widgets(const Korvel::Elmeter::T_MeterValue_HDLCSetup& settings);
    void set_cm_widgets();

    std::unique_ptr<Ui::T_InterfacesWidget> ui;
    E_DeviceType device_type;
    uint8_t id;
    QString cur_unit;
    // In the order the page shows them.
    std::vector<S_NumberRow> rows;
    QMap<QString, Korvel::Elmeter::T_MeterValue_HDLCSetup> units_settings;
    QMap<QString, T_CommonInterfacesSettings> units_common_settings;
    // The answer last given in the reconnect question, offered again next time.
    bool auto_reconnect = false;
    // An address write was confirmed and its successful result has not yet asked for the reconnection.
    bool reconnect_pending = false;
};

} // namespace Korvel::GUI
