#pragma once

#include "common/t_basewidget.h"
#include "zr_log.h"
#include "script/zr_scmd_base.h"

#include <QMap>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <cstdint>
#include <memory>

namespace Ui {
class T_SecurityWidget;
}

namespace Korvel::Elmeter {
class T_ScriptCmd_GetSecurity;
class T_ScriptCmd_SetSecurity;
} // namespace Korvel::Elmeter

namespace Korvel::GUI {

// The security tab of a meter or of a communication module: the DLMS security setup as read (policy, suite,
// the client's and the server's system titles, and on GMAC connections the invocation counter) and the entry
// of a new GMAC key, the tab's only write. A module has no system-title rows. The key is masked until the
// user reveals it, is not kept after it is sent and never reaches a trace line.
class T_SecurityWidget : public QWidget {
    Q_OBJECT

public:
    // A group's state: 0 read (or written), 1 failed, 2 never read (or written).
    static constexpr int state_filled = 0;
    static constexpr int state_failed = 1;
    static constexpr int state_never = 2;
    // Exactly this many printable ASCII characters, one byte each.
    static constexpr int gmac_key_length = 16;

    struct T_SecurityObject {
        uint8_t policy = 0;
        int policy_state = state_never;
        uint8_t suite = 0;
        int suite_state = state_never;
        QString client_title;
        QString server_title;
        // Whether the last key write went through; the key itself is not kept once sent.
        int gmac_key_state = state_never;
        uint64_t counter = 0;
        int counter_state = state_never;
        // Why a value the device did not give is missing, as its read left it.
        QString policy_reason;
        QString suite_reason;
        QString counter_reason;
    };

    T_SecurityWidget(QWidget* parent, Korvel::System::TLog* log, E_DeviceType type);
    ~T_SecurityWidget() override;

    // Shows the unit unless it is shown already, with the GMAC rows only for the GMAC algorithm.
    void fill(const QString& unit, E_UnitState state, E_Algorithm algorithm);
    // Reads everything the tab shows for the current unit.
    void update();
    // The key has its own button.
    void write();
    bool has_unit_data() const;
    void rm_unit(const QString& unit);
    void clear();
    void set_all_read_buttons_enabled(bool enabled);
    void set_all_write_buttons_enabled(bool enabled);
    void script_has_result(const QString& unit, Korvel::Elmeter::T_MeterScript& script, QWidget* widget);

    // The policy's bits 2 to 7 in words, one per line; "Отсутствует" for a value below 4.
    static QString get_security_policy(uint8_t policy);

signals:
    // The script lives on the tab's stack while the signal runs: receivers copy it at once.
    void has_script_request(const QString& name, Korvel::Elmeter::T_MeterScript* script, QWidget* waiter,
                            QVariant field);

private slots:
    void read_security_policy_button_clicked();
    void read_security_suite_button_clicked();
    void read_client_title_button_clicked();
    void read_server_title_button_clicked();
    void read_gmac_counter_button_clicked();
    void write_gmac_key_button_clicked();

private:
    // A read of the one value the command's member gives.
    void read(Korvel::Elmeter::T_MeterValueBase& (*value_of)(Korvel::Elmeter::T_ScriptCmd_GetSecurity&));
    void request(Korvel::Elmeter::T_MeterScript& script);
    void fit_columns();
    void set_gmac_visible(bool visible);

    void get_script_to_container(const QString& unit, Korvel::Elmeter::T_MeterScript& script);
    void set_script_to_container(const QString& unit, Korvel::Elmeter::T_MeterScript& script);
    void fill_widget();

    std::unique_ptr<Ui::T_SecurityWidget> form;
    std::shared_ptr<Korvel::System::TLog> child_log;
    E_DeviceType device_type;
    QString cur_unit;
    QMap<QString, T_SecurityObject> objects;
};

} // namespace Korvel::GUI
