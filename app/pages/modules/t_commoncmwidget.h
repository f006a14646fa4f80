#pragma once

#include "common/t_basewidget.h"
#include "pages/modules/t_cmpassportdata.h"
#include "script/zr_scmd_base.h"
#include "zr_log.h"

#include <QMap>
#include <QString>
#include <QVariant>
#include <QVector>
#include <QWidget>

#include <array>
#include <cstdint>
#include <memory>

namespace Ui {
class T_CommonCMWidget;
}

namespace Korvel::Elmeter {
class T_ScriptCmd_CM_GetSettings;
}

namespace Korvel::GUI {

class T_CommModuleWidget;
class T_HelpHandler;
class T_ProfileKeeper;
class T_PushKeeper;

// The communication modules page: the passports of a meter's module slots in one table and a tab set per slot.
// It reads the passports of the connected slots one after another, hands each on to its slot's tab set, wraps
// the tab sets' requests in its own record and routes each result to the tab set that asked.
class T_CommonCMWidget : public QWidget {
    Q_OBJECT

public:
    static constexpr uint8_t slot_count = 3;

    T_CommonCMWidget(QWidget* parent, Korvel::System::TLog* log, T_ProfileKeeper* profiles, T_PushKeeper* pushes,
                     T_HelpHandler* help_handler);
    ~T_CommonCMWidget() override;

    // page 0 is the passport table, 1 to 3 a slot's tab set.
    void fill(const QString& unit, E_UnitState state, uint8_t page, E_CM_TabGroup group, E_Type_of_Clients client_kind);
    void set_current_tab(uint8_t page, E_CM_TabGroup group);
    // A unit already known keeps its passports.
    void add_unit(const QString& unit, unsigned int cm_count);
    void rm_unit(const QString& unit);
    // A failed script reaches no tab: the frame reports it.
    void script_has_result(const QString& unit, Korvel::Elmeter::T_MeterScript& script, QWidget* waiter,
                           QVariant add_info);
    void cancel_has_result(const QString& unit, bool state);

    // The passport fan-out to the slot's tab set; a slot past the three goes nowhere.
    void tell_about_channels(QString unit, int cm_number, const Korvel::Elmeter::T_ScriptCmd_CM_GetSettings& channels);
    void tell_about_passport(QString unit, int cm_number, const T_CMPassportData& passport);

    // The slot's tab set, made on first use; null past the three slots.
    T_CommModuleWidget* module_of(uint8_t slot);
    QString get_current_unit() const { return cur_unit; }

signals:
    void has_script_request(const QString& name, Korvel::Elmeter::T_MeterScript* script, QWidget* waiter,
                            QVariant add_info);
    void cancel_has_state(const QString& name, bool cancel_state, QWidget* widget);
    void unit_has_state(QString name, Korvel::GUI::E_UnitState state);
    void need_connection(const QString& name, uint16_t new_addr);

public slots:
    void help();
    // Reads the passports of the shown unit's connected slots, one after another.
    void update_button_clicked();
    void cancel_button_clicked();
    void script_request(const QString& name, Korvel::Elmeter::T_MeterScript* script, QWidget* waiter,
                        QVariant add_info);
    void set_doing_script_buttons_mode(bool is_doing);
    void unit_has_new_state(QString name, Korvel::GUI::E_UnitState state);

private:
    using T_Passports = QMap<uint8_t, T_CMPassportData>;

    // Asks for the passport of the unit's next slot in the queue; none when the queue is empty.
    void request_next_passport(const QString& unit);
    // Routes the result as far as it goes; true for a passport read of this page, failed or not.
    bool take_result(const QString& unit, Korvel::Elmeter::T_MeterScript& script, const QVariant& add_info);
    // The tab set a fan-out of the module number goes to; none for a number past the slots.
    T_CommModuleWidget* module_told(int cm_number);
    T_CommModuleWidget* make_module(uint8_t slot);
    void get_script_to_container(const QString& unit, const Korvel::Elmeter::T_MeterScript& script);
    void fill_widget();

    std::unique_ptr<Ui::T_CommonCMWidget> ui;
    std::shared_ptr<Korvel::System::TLog> log;
    Korvel::System::TLog* log_parent;
    T_ProfileKeeper* profiles;
    T_PushKeeper* pushes;
    T_HelpHandler* help_handler;
    // Owned through the module tabs; null until first used.
    std::array<T_CommModuleWidget*, slot_count> modules{};
    QString cur_unit;
    QMap<QString, E_UnitState> units_states;
    QMap<QString, T_Passports> passports;
    // Per unit, the slots whose passports are still to be read.
    QMap<QString, QVector<uint8_t>> passport_queue;
};

} // namespace Korvel::GUI
