#pragma once

#include "common/t_basewidget.h"
#include "pages/push/t_pushkeeper.h"

#include "script/zr_scmd_cm.h"
#include "script/zr_scmd_push.h"
#include "values/zr_metervalue_push.h"
#include "zr_datetime.h"

#include <QHash>
#include <QMap>
#include <QPair>
#include <QString>
#include <QVariant>
#include <QVector>

#include <cstdint>
#include <memory>
#include <vector>

class QLabel;
class QTableWidget;

namespace Ui {
class T_PushWidget;
}

namespace Korvel::GUI {

// The editor of one push setup: a meter's setup (index 0 to 2) or a communication module's push channel (index
// 0 to 3). Per unit it keeps the setup last read from or written to it; its container asks for the scripts.
class T_PushWidget : public T_Widget {
    Q_OBJECT

public:
    struct T_PushRetries {
        uint16_t start_random = 0;
        uint8_t number_retries = 0;
        uint16_t delay_min = 0;
        uint16_t delay_exp = 0;
        uint16_t delay_max = 0;
    };
    struct T_PushPorts {
        struct T_PushPort {
            QString logical_name;
            QString name;
        };
        QString selected;
        bool no_port = false;
        QVector<T_PushPort> ports;
    };

    T_PushWidget(QWidget* parent, T_PushKeeper* keeper, unsigned char index, E_DeviceType device_type);
    ~T_PushWidget() override;

    void redraw() override;
    void fill(const QString& unit, E_UnitState state) override;
    bool has_unit_data() override;
    void fill_write_script(Korvel::Elmeter::T_MeterScript& script) override;

    void add_unit(const QString& unit);
    void rm_unit(const QString& unit);
    // Read and write intake of a finished script; each takes only the commands it is meant for.
    void get_script_to_container(const QString& unit, Korvel::Elmeter::T_MeterScript& script);
    void set_script_to_container(const QString& unit, Korvel::Elmeter::T_MeterScript& script);

    // The labels of the flagged parts that were not written, one a line; empty when all were.
    QString get_err_str(const Korvel::Elmeter::T_ScriptCmd_SetPushSettings* cmd) const;
    QString get_err_str(const Korvel::Elmeter::T_ScriptCmd_CM_SetSettings* cmd) const;

    // An IPv4 address with a port 1 to 65535, as a module destination must be.
    static bool is_ipv4_port(const QString& text);

signals:
    void has_script_request(const QString& name, Korvel::Elmeter::T_MeterScript* script, QWidget* waiter,
                            QVariant add_info);
    void cancel_has_state(const QString& name, bool cancel_state, QWidget* widget);

private slots:
    void add_button_clicked();
    void edit_button_clicked();
    void rm_button_clicked();
    void add_comm_window_button_clicked();
    void edit_comm_window_button_clicked();
    void rm_comm_window_button_clicked();
    void add_push_protection_button_clicked();
    void edit_push_protection_button_clicked();
    void rm_push_protection_button_clicked();
    void destination_hex_checked(bool checked);

private:
    using T_Setup = Korvel::Elmeter::T_MeterValue_PushSettings;
    using T_Window = QPair<Korvel::System::TDateTime, Korvel::System::TDateTime>;
    // The widgets of the part of a meter's setup one attribute holds.
    struct S_Part {
        uint8_t attribute;
        QLabel* heading; // null for a part without one of its own
        std::vector<QWidget*> values;
        std::vector<QWidget*> editors;
    };

    bool is_meter_page() const { return device_type == C_DevType_Meter && index < 3; }
    bool is_cm_page() const { return device_type == C_DevType_CM && index < 4; }

    void meter_get_script_to_container(const QString& unit, Korvel::Elmeter::T_MeterScript& script);
    void cm_get_script_to_container(const QString& unit, Korvel::Elmeter::T_MeterScript& script);
    void meter_set_script_to_container(const QString& unit, Korvel::Elmeter::T_MeterScript& script);
    void cm_set_script_to_container(const QString& unit, Korvel::Elmeter::T_MeterScript& script);
    void fill_meter_write_script(Korvel::Elmeter::T_MeterScript& script);
    void fill_cm_write_script(Korvel::Elmeter::T_MeterScript& script);

    // Every part a meter read carries, and the three a module read carries.
    void store_meter_setup(const QString& unit, const T_Setup& v);
    void store_cm_setup(const QString& unit, const T_Setup& v);

    void script_to_push_list_container(const QString& unit, const T_Setup& v);
    void script_to_comm_windows_container(const QString& unit, const T_Setup& v);
    void script_to_destinations_container(const QString& unit, const T_Setup& v);
    void script_to_retries_container(const QString& unit, const T_Setup& v);
    void script_to_sap_container(const QString& unit, const T_Setup& v);
    void script_to_ports_container(const QString& unit, const T_Setup& v);
    void script_to_push_protections_container(const QString& unit, const T_Setup& v);
    void script_to_push_dates_container(const QString& unit, const T_Setup& v);
    void script_to_push_op_method_container(const QString& unit, const T_Setup& v);

    void push_list_to_cmd(T_Setup& v) const;
    void comm_windows_to_cmd(T_Setup& v) const;
    void destinations_to_cmd(T_Setup& v) const;
    void retries_to_cmd(T_Setup& v) const;
    void port_to_cmd(T_Setup& v) const;
    void date_to_cmd(T_Setup& v) const;
    void sap_to_cmd(T_Setup& v) const;
    void push_protections_to_cmd(T_Setup& v) const;
    // Channel index's destination, retries, delays and method, and nothing else of the module.
    void fill_cm_cmd(Korvel::Elmeter::T_ScriptCmd_CM_SetSettings* cmd) const;

    void show_push_table();
    void show_comm_window_table();
    void show_push_protection_table();
    void show_settings();
    // Each part of the current unit's setup the last read did not give says so, its reason as its tool tip,
    // and cannot be edited; the others show what they hold.
    void show_unread_parts();
    std::vector<S_Part> parts() const;
    // What of the channel the read did not give, by object and why; empty when it gave all it was asked.
    QString read_failures(const Korvel::Elmeter::T_ScriptCmd_GetPushSettings& cmd) const;
    static QMap<uint8_t, QString> unread_parts_of(const T_Setup& v);

    bool contains_in_push_table(const T_PushObject& object) const;
    // The current row of the object table when it names an entry of the unit's list.
    int current_push_row() const;
    // The key in the hidden first column of the table's current row; -1 without one.
    static int current_key(const QTableWidget* table);
    void msg(const QString& text) const;
    bool ask_rm(const QString& text) const;

    std::unique_ptr<Ui::T_PushWidget> form;
    QString current_unit;
    T_PushKeeper* keeper;
    E_DeviceType device_type;
    unsigned char index;

    QMap<QString, QVector<T_PushObject>> push_lists;
    QMap<QString, QMap<uint8_t, T_Window>> comm_windows;
    QMap<QString, QMap<uint8_t, Korvel::Elmeter::T_ProtectParametersElement>> push_protections;
    QMap<QString, T_Setup::S_Destination> destinations;
    QMap<QString, T_PushRetries> retries;
    QMap<QString, int8_t> saps;
    QMap<QString, T_PushPorts> ports;
    QMap<QString, Korvel::System::TDateTime> push_dates;
    QMap<QString, Korvel::Elmeter::E_PushOperationMethod> push_op_methods;
    // What the meter holds as far as the page knows: the last good read with the parts since written. The parts
    // the page does not show are written back from it, and a write sends only what differs from it.
    QMap<QString, T_Setup> meter_setups;
    // Why a part of the unit's setup is not shown, by attribute, after the last read that did not give it.
    QMap<QString, QMap<uint8_t, QString>> unread_parts;
    // The tool tips and headings as the form gives them, for a part shown again.
    QHash<const QWidget*, QString> form_tips;
    QHash<const QLabel*, QString> form_headings;
};

} // namespace Korvel::GUI
