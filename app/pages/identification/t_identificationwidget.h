#pragma once

#include "common/t_basewidget.h"
#include "script/zr_scmd_base.h"
#include "values/zr_metervalue_simple.h"

#include <QMap>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <cstdint>
#include <memory>

class QLineEdit;

namespace Ui {
class T_IdentificationWidget;
}

namespace Korvel::Elmeter {
class T_ScriptCmd_GetInterfaces;
class T_ScriptCmd_GetSecurity;
class T_ScriptCmd_SetInterfaces;
class T_ScriptCmd_SetSecurity;
class T_ScriptCmdResult;
} // namespace Korvel::Elmeter

namespace Korvel::GUI {

// The identification tab of a meter: the reader's and the configurator's passwords and the HDLC device
// address of the modem port, each with its own buttons. What the scripts bring is kept per unit; the
// configurator's password cannot be read, so the tab shows the one it last wrote. Secrets stay masked until
// the user reveals them and never reach a trace line. After an address write the unit can be reconnected
// with the new address: need_connection.
class T_IdentificationWidget : public QWidget {
    Q_OBJECT

public:
    // A group's state: 0 holds a value, 1 the last read or write failed, 2 never read or written.
    static constexpr int32_t state_filled = 0;
    static constexpr int32_t state_failed = 1;
    static constexpr int32_t state_never = 2;

    struct T_IdentificationObject {
        QString reader_password;
        int32_t reader_password_state = state_never;
        // What the last read found: the meter's model lets the reader password be written.
        bool reader_password_writable = false;
        // The engine's reason why a write would go nowhere on this meter; empty when the model decides.
        QString reader_password_refusal;
        QString config_password;
        int32_t config_password_state = state_never;
        Korvel::Elmeter::T_MeterValue_UInt hdlc_addr;
        int32_t hdlc_addr_state = state_never;
        // New passwords typed and not yet taken by the meter, shown again in the new-password fields.
        QString typed_reader_password;
        QString typed_config_password;
    };

    explicit T_IdentificationWidget(QWidget* parent);
    ~T_IdentificationWidget() override;

    void add_unit(const QString& unit);
    void rm_unit(const QString& unit);
    // Shows the unit unless it is shown already; state and algorithm are not needed.
    void fill(const QString& unit, E_UnitState state, E_Algorithm algorithm);
    // Reads the reader password's writability and the device address in one script.
    void update();
    // Every write has its own button.
    void write();
    bool has_unit_data() const;
    void clear();
    void set_all_read_buttons_enabled(bool enabled);
    void set_all_write_buttons_enabled(bool enabled);
    void script_has_result(const QString& unit, Korvel::Elmeter::T_MeterScript& script, QWidget* widget);

signals:
    // The script lives on the tab's stack while the signal runs: receivers copy it at once.
    void has_script_request(const QString& name, Korvel::Elmeter::T_MeterScript* script, QWidget* waiter,
                            QVariant field);
    // The unit's device address has been written and the user asked to reconnect with it.
    void need_connection(const QString& name, uint16_t new_addr);

private slots:
    void read_reader_password_button_clicked();
    void read_hdlc_addr_button_clicked();
    void read_device_place_button_clicked();
    void write_reader_password_button_clicked();
    void write_config_password_button_clicked();
    void write_hdlc_addr_button_clicked();
    void write_device_place_button_clicked();
    void edit_reader_password_button_clicked();
    void edit_config_password_button_clicked();
    // Marks a calling or broadcast address left in the new-address box.
    void addr_editing_finished();

private:
    void fit_columns();
    void request_reads(bool password, bool address);
    void request(Korvel::Elmeter::T_MeterScript& script);
    void write_password(bool reader);
    bool ask_bad_addr();
    bool ask_reconnect();
    void edit_password(bool reader);

    void get_script_to_container(const QString& unit, Korvel::Elmeter::T_MeterScript& script);
    void set_script_to_container(const QString& unit, Korvel::Elmeter::T_MeterScript& script);
    void take_security_read(T_IdentificationObject& object, const Korvel::Elmeter::T_ScriptCmd_GetSecurity& cmd);
    void take_address_read(T_IdentificationObject& object, const Korvel::Elmeter::T_ScriptCmd_GetInterfaces& cmd);
    QString take_security_write(T_IdentificationObject& object, const Korvel::Elmeter::T_ScriptCmd_SetSecurity& cmd);
    QString take_address_write(T_IdentificationObject& object, const Korvel::Elmeter::T_ScriptCmd_SetInterfaces& cmd);
    void reconnect_if_asked(const QString& unit, const Korvel::Elmeter::T_ScriptCmd_SetInterfaces& cmd);

    void fill_widget();
    static void show_secret(QLineEdit* edit, const QString& secret, int32_t state);

    std::unique_ptr<Ui::T_IdentificationWidget> form;
    QString cur_unit;
    QMap<QString, T_IdentificationObject> objects;
    // The answer last given in the reconnect question, offered again next time.
    bool need_reconnect = false;
    bool addr_write_started = false;
};

} // namespace Korvel::GUI
