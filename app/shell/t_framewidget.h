#pragma once

#include "common/t_basewidget.h"
#include "pages/configuration/t_configurationwidget.h"

#include "values/zr_connectparams.h"
#include "zr_log.h"
#include "script/zr_scmd_base.h"

#include <QMap>
#include <QSharedPointer>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Ui {
class T_FrameWidget;
}

namespace Korvel::GUI {

class T_BackFcnManager;
class T_CalendarKeeper;
class T_ClockWidget;
class T_CnctWidget;
class T_CommonCMWidget;
class T_ElmeterManager;
class T_EventWidget;
class T_HelpHandler;
class T_InterfacesKeeper;
class T_ProfileKeeper;
class T_PushCommonWidget;
class T_PushKeeper;
class T_SettingsMenu;
class T_UniRWWidget;

// The frame's tabs, in tab order.
enum E_TabMode : int32_t {
    C_TabMode_Cnct = 0,
    C_TabMode_Read = 1,
    C_TabMode_Write = 2,
    C_TabMode_Clock = 3,
    C_TabMode_CM = 4,
};

// The frame of the connected units: one object for all of them, each unit known by its name. It holds the
// pages of the five tabs and the per-unit stores they share, keeps one engine owner per unit and is the one
// place where the pages' requests meet the engines:
// - connecting: a one-command test script through an owner; the device name it yields registers the unit
//   with every page and store;
// - a script: the asking page is remembered in the owner, the unit marked busy and the tree told;
// - a result: fetched on the GUI thread when the call-back queue reports the end of a run, handed to the
//   receiver fixed for the asking page's class, the unit marked idle; a failed script is reported in a
//   dialog posted after the routing;
// - a cancel: the owner's request, which the engine's next cancel poll takes; the cancelled script comes
//   back by the result road.
class T_FrameWidget : public T_BaseWidget {
    Q_OBJECT

public:
    enum E_ScriptState : int32_t {
        C_ScriptState_Started = 0,
        C_ScriptState_Stopped = 1,
    };

    T_FrameWidget(QWidget* parent, Korvel::System::TLog* log, T_BackFcnManager* back_fcn_manager,
                  T_SettingsMenu* settings_menu, T_HelpHandler* help_handler);
    ~T_FrameWidget() override;

    // Tabs change only through these and fill: the tab bar is hidden.
    void set_tab_visible(E_TabMode tab, bool visible);
    void set_child_tab_visible(E_TabMode tab, uint8_t page, bool visible);
    void set_child_tab_visible(E_TabMode tab, uint8_t page, uint8_t group, bool visible);

    // Show a unit on a tab; a unit without a state yet is shown with state 2.
    void fill(const QString& unit, E_TabMode tab, E_Type_of_Clients client_kind, E_Protocols protocol,
              E_MeterPhase phase);
    void fill(const QString& unit, E_TabMode tab, uint8_t page, E_CM_TabGroup group, E_Type_of_Clients client_kind);
    void fill(const QString& unit, E_TabMode tab, uint8_t page, E_Type_of_Clients client_kind, E_Protocols protocol,
              E_MeterPhase phase);

    // The unit's engine owner, null when the unit is not registered. Not to be kept.
    T_ElmeterManager* get_elmeter(const QString& unit) const;
    // The unit's state; 2 for a unit that has none.
    E_UnitState get_unit_state(const QString& unit) const;

    // Drops the unit: its owner (a running script is cancelled first) and whatever every page and store
    // keeps of it. The state entry stays.
    void rm_unit(QString unit);
    // Before a reconnection: the write pages and stores drop the unit's data unless the unit is connected as
    // a configurator or any other client that may write. The owner stays.
    void rm_unit(const QString& unit, E_Type_of_Clients client_kind);

    T_CnctWidget* get_cnct_widget() const { return cnct_widget; }
    T_UniRWWidget* get_read_widget() const { return read_widget; }
    T_UniRWWidget* get_write_widget() const { return write_widget; }
    T_ClockWidget* get_clock_widget() const { return clock_widget; }
    T_CommonCMWidget* get_cm_widget() const { return cm_widget; }
    T_CalendarKeeper* get_calendar_keeper() const { return calendar_keeper.get(); }
    T_ProfileKeeper* get_profile_keeper() const { return profile_keeper.get(); }
    T_PushKeeper* get_push_keeper() const { return push_keeper.get(); }
    T_PushKeeper* get_cm_push_keeper() const { return cm_push_keeper.get(); }
    T_InterfacesKeeper* get_interfaces_keeper() const { return interfaces_keeper.get(); }

signals:
    // Declared for the top frame's relay; the frame reports a failed connection with connection_failed.
    void have_cnct_error();
    void have_new_cnct(const QString& new_device_name, const QString& old_device_name,
                       Korvel::GUI::E_Type_of_Clients mode, Korvel::GUI::E_Protocols protocol, unsigned int cm_count);
    void clear();
    void unit_in_mode(const QString& unit, Korvel::GUI::E_TabMode mode, uint8_t src_index, uint8_t dist_index);
    void unit_in_mode(const QString& unit, Korvel::GUI::E_TabMode mode, uint8_t src_index, uint8_t dist_index,
                      const QString& profile,
                      Korvel::GUI::T_ConfigurationWidget::E_ConfigTab tab = T_ConfigurationWidget::C_CfgTab_Profiles);
    void connection_failed(const QString& name, std::wstring cnct_rez, std::wstring add_info);
    // The tree item of the asking page: the tab, the page in it and the module page group.
    void script_started(const QString& name, uint8_t mode, uint8_t sub_lvl = 0, uint8_t cm_group = 0);
    void script_stopped(const QString& name, uint8_t mode, uint8_t sub_lvl = 0, uint8_t cm_group = 0);
    void unit_has_state(QString name, Korvel::GUI::E_UnitState state);

public slots:
    void help();
    void app_finishing();
    void need_connection(const QString& name, uint16_t new_addr);
    void widget_whant_to_be_changed(const QString& unit, uint8_t src_index, uint8_t dist_index);
    void widget_whant_to_be_changed(const QString& unit, uint8_t src_index, uint8_t dist_index, const QString& profile);

    void try_connect(const QString& name, Korvel::Elmeter::T_ConnectParams cnct_params);
    void try_script(const QString& name, Korvel::Elmeter::T_MeterScript* script, QWidget* waiter,
                    QVariant add_info = QVariant());
    // From the engine owner whose run has ended.
    void script_has_result();
    void cancel_has_state(const QString& name, bool cancel_state, QWidget* widget);
    // Posts the failure dialog: it opens once the current handler has returned.
    void script_failed(const QString& name, std::wstring cnct_rez, std::wstring add_info);
    // The report that an owner's script was cancelled without a result: the asking page hears of it and the
    // unit becomes idle. The call-back queue declares that report but never raises it.
    void script_stopped(void* obj = nullptr, bool reset = true);

protected:
    // The owner of a connection to a unit that is not registered; it may throw when none can be made.
    virtual QSharedPointer<T_ElmeterManager> new_owner(const QString& name);

private:
    struct S_TreeMark {
        uint8_t mode = 0;
        uint8_t sub_lvl = 0;
        uint8_t cm_group = 0;

        bool operator==(const S_TreeMark& other) const
        {
            return mode == other.mode && sub_lvl == other.sub_lvl && cm_group == other.cm_group;
        }
    };
    struct S_Delivery;
    struct S_Route;
    // The classes of the asking pages, each with its tree item and the receiver of its results; a page is
    // recognised by the first row whose class it has.
    static const std::vector<S_Route>& routes();

    void build_pages(Korvel::System::TLog* log);
    void connect_pages();
    E_UnitState state_of(const QString& unit) const;
    void set_state(const QString& unit, E_UnitState state);

    // Connection road.
    QSharedPointer<T_ElmeterManager> owner_for(const QString& name, std::wstring& err);
    // True when the owner's engine may take new parameters; an owner without an engine may.
    static bool is_idle(const T_ElmeterManager& owner);
    void drop_pending();
    void script_has_cnct_result(T_ElmeterManager* owner, T_CnctWidget* cnct, Korvel::Elmeter::T_MeterScript& script);
    bool takes_registered_device(T_ElmeterManager* owner, const QString& old_name, const QString& device);
    void cnct_result_lost(T_ElmeterManager* owner, const std::wstring& error);
    void store_owner(T_ElmeterManager* owner, const QString& device);
    void register_unit(T_ElmeterManager* owner, const QString& unit);
    // An owner that connects nothing goes once the current handler has returned.
    void retire(T_ElmeterManager* owner);
    QSharedPointer<T_ElmeterManager> shared_of(const T_ElmeterManager* owner) const;

    // Result road.
    void script_has_no_cnct_result(T_ElmeterManager* owner, QWidget* waiter, Korvel::Elmeter::T_MeterScript& script);
    // The tree items of every row the waiter belongs to.
    std::vector<S_TreeMark> marks_of(QWidget* waiter, const QVariant& info) const;
    void mark_tree(const QString& unit, QWidget* waiter, const QVariant& info, E_ScriptState state);
    void emit_mark(const QString& unit, const S_TreeMark& mark, E_ScriptState state);
    std::optional<S_TreeMark> push_script_has_state(T_PushCommonWidget* page, const QVariant& info) const;
    std::optional<S_TreeMark> event_script_has_state(T_EventWidget* page, const QVariant& info) const;
    std::optional<S_TreeMark> common_cm_script_has_state(T_CommonCMWidget* page, const QVariant& info) const;
    void exec_msg(const QString& name, const QString& line, const QString& add);

    std::unique_ptr<Ui::T_FrameWidget> ui;
    std::shared_ptr<Korvel::System::TLog> log;
    T_SettingsMenu* settings_menu = nullptr;
    T_HelpHandler* help_handler = nullptr;
    T_BackFcnManager* back_fcn_manager = nullptr;

    std::unique_ptr<T_CalendarKeeper> calendar_keeper;
    std::unique_ptr<T_ProfileKeeper> profile_keeper;
    std::unique_ptr<T_PushKeeper> push_keeper;
    std::unique_ptr<T_PushKeeper> cm_push_keeper;
    std::unique_ptr<T_InterfacesKeeper> interfaces_keeper;

    // The owners die before the log they write into.
    QMap<QString, QSharedPointer<T_ElmeterManager>> units;
    QMap<QString, E_UnitState> unit_states;
    // The owner of the connection attempt in progress; it may be a registered unit's.
    QSharedPointer<T_ElmeterManager> pending_manager;
    std::vector<QSharedPointer<T_ElmeterManager>> retired;

    // Owned as Qt children; deleted first in the destructor.
    T_CnctWidget* cnct_widget = nullptr;
    T_UniRWWidget* read_widget = nullptr;
    T_UniRWWidget* write_widget = nullptr;
    T_ClockWidget* clock_widget = nullptr;
    T_CommonCMWidget* cm_widget = nullptr;
};

} // namespace Korvel::GUI
