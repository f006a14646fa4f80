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
class QLineEdit;
class QSpinBox;

namespace Ui {
class T_InterfacesWidget;
}

namespace Korvel::Elmeter {
class T_ScriptCmd_GetInterfaces;
}

namespace Korvel::GUI {

class T_InterfacesKeeper;

// The HDLC setup of one port of a unit: speed, information-field sizes, time-outs, device address and port
// profile as last read, with the meter's master mode, and a new value with its write check box per row. In
// meter mode the page serves one of the meter's four ports and reads them with one command; in module mode
// it shows the HDLC settings a communication module reports. The page has no buttons: its host asks it to
// read and hands the results back.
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

private:
    using T_Field = Korvel::Elmeter::T_MeterValue_UInt Korvel::Elmeter::T_MeterValue_HDLCSetup::*;
    // A numeric row: its field, what was read, its write check box and its new value.
    struct S_NumberRow {
        T_Field field;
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
};

} // namespace Korvel::GUI
