#pragma once

// The event journal page on the archive frame, of the meter or of one communication module: the unit's
// journals one at a time, the checked journals merged into one table by the meter's internal counter and time
// stamp, and the meter's impact counters, which the page reads itself and keeps per unit. A GOST meter shows
// its list of events.

#include "pages/profiles/t_archivewidget.h"

#include "values/zr_metervalue_variant.h"

#include <QMap>
#include <QString>
#include <QVariant>
#include <QVector>

#include <cstdint>

class QTableWidget;

namespace Korvel::Elmeter {
class T_ScriptCmd_GetCurReading;
} // namespace Korvel::Elmeter

namespace Korvel::GUI {

class T_EventWidget : public T_ArchiveWidget {
    Q_OBJECT

public:
    // The view chosen in the tree.
    enum E_EventItem : int32_t {
        C_EvItem_Journal = 0, // a single journal, or the journals root
        C_EvItem_Combined = 1,
        C_EvItem_Counters = 2,
        C_EvItem_None = 3,
    };

    // The events of a GOST meter, in the order of its tree.
    enum E_GOSTEvents : int32_t {
        C_GOST_PowerFail = 0,
        C_GOST_ParamWrite = 1,
        C_GOST_TimeChange = 2,
        C_GOST_Restart = 3,
        C_GOST_MaxPowerClear = 4,
        C_GOST_TerminalCover = 5,
        C_GOST_CurrentReverse = 6,
        C_GOST_LoadProfileClear = 7,
        C_GOST_PhaseFailWithCurrent = 8,
        C_GOST_PhaseFail = 9,
        C_GOST_Magnet = 10,
    };

    // The parent should offer unit_has_state(QString, E_UnitState); keeper is not owned and may be null.
    T_EventWidget(QWidget* parent, Korvel::System::TLog* log, T_ProfileKeeper* keeper, E_DeviceType device_type);
    ~T_EventWidget() override;

    // Also forgets the unit's impact counters.
    void rm_unit(const QString& unit);
    // Every result whose asker is an event page comes here; only this page's own counter reads are taken.
    void script_has_result(const QString& unit, Korvel::Elmeter::T_MeterScript& script, QWidget* waiter,
                           QVariant field);
    void redraw() override;
    E_DeviceType get_device_type() const { return device_type; }

protected:
    void update_button_clicked() override;
    void rebuild_tree() override;
    void clear_views() override;
    void resizeEvent(QResizeEvent* event) override;

protected slots:
    void current_item_changed(QTreeWidgetItem* current, QTreeWidgetItem* previous) override;

private slots:
    void sort_index_changed(int index);
    void row_headers_follow_rows();

private:
    bool is_meter() const { return device_type == C_DevType_Meter; }
    // The store type of single journals and the combined journal: the module's, or the meter's DLMS one.
    E_ProfileType journal_type() const;
    const T_ProfileContainer* journal_container() const;

    void fill_tree();
    void fill_journal_tree();
    void fill_gost_tree();
    // The top-level item at the view's position becomes current; the root while nothing was chosen.
    void choose_top_item(E_EventItem item);

    void event_log_chosen(QTreeWidgetItem* item, E_EventItem kind);
    void combined_log_chosen(E_EventItem kind);
    void impact_counter_chosen(E_EventItem kind);
    // Every checked journal has its composition and a column.
    bool checked_journals_known() const;
    bool exec_need_update_comb_profile();

    void fill_widget();
    void refill_sorts(const QStringList& sorts);
    void fill_table();
    void fill_log_event();
    void fill_gost_table();
    void fill_combined_log_event();
    void fill_impact_counter_event();
    // Sorting switched on after a fill without moving a row: the counter column's order is the fill's.
    void enable_sorting_in_fill_order();
    void fit_combined_lines();

    void update_impacts();
    void script_to_container(const QString& unit, Korvel::Elmeter::T_MeterScript& script);
    void script_to_container_counters(const QString& unit, const Korvel::Elmeter::T_ScriptCmd_GetCurReading* command);

    void set_settings_widgets_visible(bool on);
    void set_sort_widgets_visible(bool on);
    void hide_empty_settings();
    void set_info_button_visible(bool on);

    const E_DeviceType device_type;
    E_EventItem meter_item = C_EvItem_None;
    E_EventItem cm_item = C_EvItem_None;
    QMap<QString, QVector<Korvel::Elmeter::T_MeterValue_Variant>> impact_counters;

    QTableWidget* table_widget = nullptr;
};

} // namespace Korvel::GUI
