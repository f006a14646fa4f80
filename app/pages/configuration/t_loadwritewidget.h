#pragma once

#include "common/t_basewidget.h"
#include "common/t_unibaseobject.h"
#include "script/zr_scmd_base.h"
#include "values/zr_metervalue_push.h"

#include <QMap>
#include <QMetaType>
#include <QPoint>
#include <QSet>
#include <QString>
#include <QVariant>
#include <QVector>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <vector>

namespace Ui {
class T_LoadWriteWidget;
}

namespace Korvel::Elmeter {
class T_ScriptCmd_GetLimiters;
class T_ScriptCmd_GetRelay;
class T_ScriptCmd_SetLimiters;
class T_ScriptCmd_SetRelay;
} // namespace Korvel::Elmeter

namespace Korvel::GUI {

class T_HelpHandler;

// The editable image of one limiter, carried in the values of a limiter row.
struct T_LimiterObject {
    enum E_Action : int {
        C_Action_Off = 0,
        C_Action_Command = 1,
        C_Action_Other = 2,
        C_Action_None = 3,
    };
    static constexpr int relay_off_command = 0;

    Korvel::Elmeter::T_MeterValue_Scaled threshold;
    uint64_t pause = 0; // seconds
    bool pause_present = true;
    int type = Korvel::Elmeter::T_MeterValue_Limiter::C_LimType_Unknown;
    int action = C_Action_None; // -1 when the dialog left no action chosen
    int command = 1;
    bool negative = false;
    Korvel::Elmeter::T_MeterValue_Scaled reference;

    // The threshold as the user sees it: negated for a limiter that keeps its threshold as a magnitude.
    double shown_threshold() const { return negative ? -threshold.Value : threshold.Value; }
};

// The page of the load relay and the limiters: the relay's state and mode with direct switching and a mode
// write, and the table of the meter's limiters, edited one at a time in the limiter dialog and written with
// the container's write button. Every exchange is a script handed to the container; results come back
// through script_has_result and are kept per unit.
class T_LoadWriteWidget : public T_RedrawWidget {
    Q_OBJECT

public:
    // The keys of a unit's relay data.
    enum E_RelaySettings : int {
        C_Relay_LoadState = 0,
        C_Relay_ControlState = 1,
        C_Relay_ControlMode = 2,
        C_Relay_SwitchOffTime = 3,
    };

    T_LoadWriteWidget(QWidget* parent, T_HelpHandler* help_handler);
    ~T_LoadWriteWidget() override;

    void add_unit(const QString& unit);
    void rm_unit(const QString& unit);
    void fill(const QString& unit, E_UnitState state);
    // Reads the limiters and the relay of the shown unit.
    void update();
    bool has_unit_data() const;
    // Writes the limiters the user changed and reads all of them back.
    void write();
    void script_has_result(const QString& unit, Korvel::Elmeter::T_MeterScript& script, QWidget* waiter);
    void cancel_has_result(const QString& unit, bool state);
    void redraw() override;

    // The settings text of a row's new value: threshold, pause, action and command as the limiter has them.
    static QString settings_text(const T_UniValMeasureNVObject& row);

signals:
    // The script lives on the page's stack while the signal runs: receivers copy it at once.
    void has_script_request(const QString& name, Korvel::Elmeter::T_MeterScript* script, QWidget* waiter,
                            QVariant add_info = QVariant());

public slots:
    void section_clicked(QPoint pos);
    void table_menu_clicked(QPoint pos);
    void relay_on_button_clicked();
    void off_relay_button_clicked();
    void set_relay_mode_button_clicked();
    void set_delay_button_clicked();
    void reset_delay_button_clicked();
    void new_relay_mode_changed(int index);
    void change_limit_button_clicked();

private:
    // A standard vector: element assignment into a QVector trips a false overflow warning of the optimiser.
    using T_Rows = std::vector<T_UniValMeasureNVObject>;
    using T_Records = QVector<Korvel::Elmeter::T_MeterValue_Limiter>;
    using T_RelayData = QMap<int, QVariant>;

    void request(Korvel::Elmeter::T_MeterScript& script);
    void send_relay_command(Korvel::Elmeter::T_MeterValue_Relay::E_MethodExecute method, bool mode_write);
    // Fills the write command from the rows; false (with the reason told) when a row cannot be written.
    bool fill_write_command(Korvel::Elmeter::T_ScriptCmd_SetLimiters& cmd);

    void store_limiters(const QString& unit, const Korvel::Elmeter::T_ScriptCmd_GetLimiters& cmd);
    void store_relay(const QString& unit, const Korvel::Elmeter::T_ScriptCmd_GetRelay& cmd);
    static QStringList write_failures(const Korvel::Elmeter::T_ScriptCmdBase& cmd);

    void show_unit();
    void rebuild_table();
    void show_relay();
    void set_relay_buttons();
    void set_relay_buttons_enabled(bool enabled);
    void toggle_obis_column(const QPoint& global_pos, bool hide);

    std::unique_ptr<Ui::T_LoadWriteWidget> ui;
    T_HelpHandler* help_handler;
    QString current_unit;
    QMap<QString, T_Rows> limiter_rows;
    QMap<QString, T_Records> limiter_records;
    QMap<QString, T_RelayData> relay_settings;
    // Units with a request of this page not yet answered: their relay buttons wait.
    QSet<QString> waiting_units;
};

} // namespace Korvel::GUI

Q_DECLARE_METATYPE(Korvel::GUI::T_LimiterObject)
