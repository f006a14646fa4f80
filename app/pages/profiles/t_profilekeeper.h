#pragma once

// The per-unit store of what the GUI reads from a meter's profile generic objects: load and data profiles,
// archives, event journals, communication-module journals and the two display lists, each per unit and
// logical name. The journal, profile, display and configuration pages read it; it owns the store of the
// profiles the meter model lets a configurator change.

#include "common/t_actions.h"
#include "common/t_basewidget.h"
#include "common/t_unibaseobject.h"

#include "values/zr_meterstructs.h"
#include "values/zr_metervalue.h"
#include "values/zr_metervalue_profile.h"
#include "reference/zr_supportsys_editprofile.h"
#include "script/zr_scmd_base.h"
#include "zr_error.h"
#include "zr_variant.h"

#include <QDateTime>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QTableWidgetItem>
#include <QVariant>
#include <QVector>
#include <QWidget>

#include <cstdint>
#include <cstddef>
#include <memory>
#include <vector>

class QTableWidget;

namespace Korvel::Elmeter {
class T_ScriptCmd_GetProfile;
class T_ScriptCmd_SetProfile;
} // namespace Korvel::Elmeter

namespace Korvel::GUI {

class T_EditableProfileKeeper;

// A kind of profile together with the unit's protocol: a page passes the base value of its kind plus the
// protocol (0 DLMS, 1 GOST); each pair shares one container of the store.
enum E_ProfileType : int32_t {
    C_ProfType_Profiles_P0 = 0,
    C_ProfType_Profiles_P1 = 1,
    C_ProfType_Archives_P0 = 2,
    C_ProfType_Archives_P1 = 3,
    C_ProfType_Journals_P0 = 4,
    C_ProfType_Journals_P1 = 5,
    C_ProfType_CMJournals = 6,
    C_ProfType_LCDMain_P0 = 7,
    C_ProfType_LCDMain_P1 = 8,
    C_ProfType_LCDButton_P0 = 9,
    C_ProfType_LCDButton_P1 = 10,
    C_ProfType_None = 11,
};

// One capture column of a profile with its value in each stored row. The base holds the column's class id,
// attribute number, logical name and full name.
class T_ProfileSubObject : public T_UniBaseObject {
public:
    // The physical kind of the column's unit.
    enum E_PhysicalType : int32_t {
        C_PhysType_Energy = 0,
        C_PhysType_Power = 1,
        C_PhysType_CurrentVoltage = 2,
        C_PhysType_Other = 3,
    };

    // The column of a capture item as the meter protocol describes it, without values.
    static T_ProfileSubObject from_capture_item(const Korvel::Elmeter::T_MeterValue_ProfileColumns::S_Item& item);

    QVector<Korvel::System::TVariant> values; // in row order
    E_PhysicalType physical_type = C_PhysType_Other;
    bool is_event_code = false;     // values are texts: the code, ". " and the event name
    bool is_operating_time = false; // 0.0.96.8.0.255, attribute 2
    bool is_time_stamp = false;     // the clock, 0.0.1.0.0.255, attribute 2
    Korvel::Elmeter::T_DLMS_Scaler scaler;
    bool is_mandatory = false; // the unit's editable profile must keep this column
};

// One profile: its capture columns with the stored rows, and what is known of its buffer.
class T_ProfileObject {
public:
    // What info_state says.
    enum E_InfoState : int32_t {
        C_Info_Known = 0,   // the composition is known
        C_Info_Absent = 1,  // no such profile
        C_Info_NotRead = 2, // registered, not read yet
    };

    T_ProfileObject() = default;
    T_ProfileObject(QString full_name, QString short_name);

    // The answer for a profile that is not there.
    static T_ProfileObject absent();

    // The short name, or the full name when there is none.
    QString shown_name() const;

    QVector<T_ProfileSubObject> sub_objects; // in capture-list order
    uint32_t entries_max = 0;
    uint32_t entries_used = 0;                // the base of a request for the last N rows
    QVector<QDateTime> time_stamps;           // one per stored row that has a clock column
    QVector<quint64> operating_times;         // one per stored row that has an operating-time column
    // One per stored row: how the meter's row was filled or cut to the capture list; empty when it matched.
    QVector<QString> row_shapes;
    QString log_name;                         // six dotted decimal groups A to F
    QString extra_log_name;                   // the profile-writing pages' own; copied, never read here
    QString full_name;
    QString short_name;
    uint16_t period_min = 0;
    uint64_t period_sec = 0;
    bool write_period = true;       // a write writes the capture period
    bool write_capture_list = true; // a write writes the capture objects
    E_ProfileType profile_type = C_ProfType_None;
    int32_t info_state = C_Info_NotRead;
    // Why the last read of the profile gave none of it, as the user is told; empty after a read that gave a part.
    QString read_failure;
    // Why the last read of rows gave none, the capture list read or not; empty after rows came or when that read
    // asked for none.
    QString rows_failure;

    // The rows stored, whether or not the capture list has a clock.
    int stored_rows() const { return row_shapes.size(); }
};

using T_ProfileMap = QMap<QString, T_ProfileObject>;  // logical name -> profile
using T_ProfileContainer = QMap<QString, T_ProfileMap>; // unit -> its profiles

// A cell of a profile table: its text is what the user sees; it sorts by the number or date-time it holds in
// sort_role, and by its text when it holds none there.
class T_ProfileTableItem : public QTableWidgetItem {
public:
    static constexpr int sort_role = Qt::UserRole;
    static constexpr Qt::Alignment centred = Qt::AlignHCenter | Qt::AlignVCenter;

    T_ProfileTableItem(const QString& text, const QVariant& sort_value, Qt::Alignment alignment);

    bool operator<(const QTableWidgetItem& other) const override;
};

class T_ProfileKeeper : public QObject {
    Q_OBJECT

public:
    // Which kind of request a result belongs to.
    enum E_ProfileScriptType : int32_t {
        C_PST_Rows_Profiles_P0 = 0,
        C_PST_Rows_Profiles_P1 = 1,
        C_PST_Rows_Archives_P0 = 2,
        C_PST_Rows_Archives_P1 = 3,
        C_PST_Rows_Journals_P0 = 4,
        C_PST_Rows_Journals_P1 = 5,
        C_PST_Rows_LCDMain_P0 = 6,
        C_PST_Rows_LCDMain_P1 = 7,
        C_PST_Rows_LCDButton_P0 = 8,
        C_PST_Rows_LCDButton_P1 = 9,
        C_PST_Rows_CMJournals = 10,
        C_PST_Info_Profiles_P0 = 11,
        C_PST_Info_Profiles_P1 = 12,
        C_PST_Info_Archives_P0 = 13,
        C_PST_Info_Archives_P1 = 14,
        C_PST_Info_Journals_P0 = 15,
        C_PST_Info_Journals_P1 = 16,
        C_PST_Info_LCDMain_P0 = 17,
        C_PST_Info_LCDMain_P1 = 18,
        C_PST_Info_CMJournals = 19,
        C_PST_Captured_P0 = 20,
        C_PST_Captured_P1 = 21,
        C_PST_CurCaptured_P0 = 22,
        C_PST_CurCaptured_P1 = 23,
        C_PST_Write_P0 = 24,
        C_PST_Write_P1 = 25,
        C_PST_None = 26,
    };
    Q_ENUM(E_ProfileScriptType)

    // What one request asked for. It travels with its script as the request's extra value and decides where
    // the result goes, so that requests of several units or pages never mix their results.
    struct S_Request {
        E_ProfileType profile_type = C_ProfType_None;
        E_ProfileScriptType script_type = C_PST_None;
        bool captured = false; // capture lists for the editable store
        bool write = false;    // a profile write
    };

    // widget: the parent of the store's dialogs; not owned.
    explicit T_ProfileKeeper(QWidget* widget);
    ~T_ProfileKeeper() override;

    static E_ProfileScriptType to_update_prfls_script_type(E_ProfileType type);
    static E_ProfileScriptType to_update_info_script_type(E_ProfileType type);
    static E_ProfileScriptType to_update_cptr_script_type(E_Protocols protocol);
    static E_ProfileScriptType to_update_cur_cptr_script_type(E_Protocols protocol);
    static E_ProfileScriptType to_write_script_type(E_Protocols protocol);

    // Registration, in the frame's order once a unit has connected; each replaces what the unit had.
    void add_unit_profiles(const QString& unit, const std::vector<Korvel::Elmeter::T_ProfileCaption>& list);
    void add_unit_archives(const QString& unit, const std::vector<Korvel::Elmeter::T_ProfileCaption>& list);
    void add_unit_journals(const QString& unit, const std::vector<Korvel::Elmeter::T_ProfileCaption>& list);
    void add_unit_editabe_profiles(const QString& unit,
                                   const std::vector<Korvel::Elmeter::TSPS_EditableProfileItem>& list);
    void add_unit_lcd_main(const QString& unit);
    void add_unit_lcd_btn(const QString& unit);
    void rm_unit(const QString& unit);

    // Null for a type without container.
    const T_ProfileContainer* cget_container(E_ProfileType type) const;
    bool has_profile_info(const QString& unit, QString log_name, E_ProfileType type) const;
    bool has_profile_rows(const QString& unit, QString log_name, E_ProfileType type) const;
    T_ProfileObject get_profile_info(const QString& unit, QString log_name, E_ProfileType type) const;
    // Minutes; 0 for an absent profile.
    int get_profile_period(const QString& unit, QString log_name, E_ProfileType type) const;
    // The full name of every column, the clock included.
    QStringList get_profile_info_names(const QString& unit, QString log_name, E_ProfileType type) const;
    // One header per column but the clock: full name, logical name and unit text on three lines.
    QStringList get_profile_info_names_lognames(const QString& unit, QString log_name, E_ProfileType type,
                                                const T_DataViewCustomStruct& view) const;
    // A logical name as the store keys its profiles and columns: six dotted decimal groups.
    static QString log_name_text(const Korvel::Elmeter::TObis& obis);
    static QString get_edizm(const T_DataViewCustomStruct& view, const Korvel::Elmeter::T_DLMS_Scaler& scaler);
    // The tool tip of a cell: why it has no value (what the meter sent instead, or why nothing came), then how
    // its row was reshaped; empty for a value of a row that matched its capture list.
    static QString cell_tool_tip(const Korvel::System::TVariant& cell, const QString& row_shape);
    // Why a part of a read is not there: the meter's own answer, an answer the program could not take (its form),
    // data not received (with the failure's text), or no answer at all.
    static QString not_read_reason(const Korvel::Elmeter::T_MeterValueBase& value);
    // The meter's refusal (a Data-Access-Result or an Action-Result) in the words not_read_reason uses for it.
    static QString meter_answer(Korvel::System::E_ErrorCode code);
    // Why a write or a call failed: the meter's answer when the meter refused it, else the failure's own text.
    static QString failure_reason(const Korvel::System::TError& error);

    // Tables of the pages, filled with the table's sorting switched off: a page that sorts switches it on again.
    // Every call clears the table first and leaves a valid, possibly empty one. with_top adds the operating-time
    // column; digits are the decimals of real values.
    // The stored rows in order, the columns but the clock in capture order, the time stamps as row labels.
    void fill_table(QTableWidget* table, const QString& unit, const QString& log_name, E_ProfileType type,
                    bool with_top, int digits, const T_DataViewCustomStruct& view) const;
    // The same rows newest first, every value under its own header.
    void rfill_table(QTableWidget* table, const QString& unit, const QString& log_name, E_ProfileType type,
                     bool with_top, int digits, const T_DataViewCustomStruct& view) const;
    // The headers of a profile without rows over one row of "-".
    void filling_zero_row(QTableWidget* table, const QString& unit, const QString& log_name, E_ProfileType type,
                          bool with_top, const T_DataViewCustomStruct& view) const;
    // Appends the operating-time column to the table's rows, the last stored value first when reverse is set.
    void filling_TOP_column(QTableWidget* table, const QString& unit, const QString& log_name, E_ProfileType type,
                            bool reverse) const;
    static void clear_table(QTableWidget* table);

    // The unit's journals merged row by row: (operating time, time stamp) -> one line per journal row there.
    using T_CombinedJournal = QMap<QPair<quint64, QDateTime>, QVector<QString>>;
    // Fills journal from the named journals in their order; returns those that cannot be merged (no column,
    // or not one operating time per time stamp) as full name, two blanks and logical name.
    QVector<QString> get_comb_log_container(T_CombinedJournal& journal, const QString& unit,
                                            const QVector<QString>& log_names, E_ProfileType type) const;

    // Requests of the pages; each ends in one has_script_request or, with nothing to read, one script_finished.
    // The composition of the named profiles: capture list, period and entries.
    void update_info(const QString& unit, QWidget* waiter, const QVector<QString>& log_names, E_ProfileType type);
    // Rows: the whole buffer, a date range or the last count entries.
    void update(const QString& unit, QWidget* waiter, const QVector<QString>& log_names, E_ProfileType type,
                const Korvel::Elmeter::T_MeterValue_ProfileRows::S_Selector& selector, unsigned int count);
    // Capture lists for the editable store.
    void update_captured(const QString& unit, const QVector<QString>& log_names, QWidget* waiter,
                         E_Protocols protocol, E_ProfileType type);
    // The current capture lists and periods into the store.
    void update_current_captured(const QString& unit, const QVector<QString>& log_names, QWidget* waiter,
                                 E_Protocols protocol, E_ProfileType type);
    // The profile's capture objects and period, as its write flags say.
    void write(const QString& unit, const T_ProfileObject& profile, QWidget* waiter, E_Protocols protocol,
               E_ProfileType type);

    // A script the store asked for has ended; waiter and field are those of the request.
    void script_has_result(const QString& unit, Korvel::Elmeter::T_MeterScript& script, QWidget* waiter,
                           QVariant field);
    // The script of a page of the store was stopped: the request is forgotten.
    void script_failed();

    // ---- export ----
    // Asks for a file and writes the named profiles of the unit into one xlsx workbook, one sheet per profile
    // whose composition was read, in the order named; then says how it went. excluded: per logical name the
    // columns the page hides, numbered among the columns but the clock. The int is not used.
    void save(QString unit, QVector<QString> log_names, E_ProfileType type, int,
              const QMap<QString, QMap<int, QString>>& excluded, const T_DataViewCustomStruct& view);

    std::unique_ptr<T_EditableProfileKeeper> editable_keeper;

    T_ProfileContainer profiles;
    T_ProfileContainer archives;
    T_ProfileContainer journals;
    T_ProfileContainer cm_journals; // no registration fills it
    T_ProfileContainer lcd_main_lists;
    T_ProfileContainer lcd_button_lists;

    // The last request that produced a script, until a stopped script makes the store forget it. A result is
    // stored by its own request, never by these.
    E_ProfileScriptType script_type = C_PST_None;
    E_ProfileType profile_type = C_ProfType_None;
    bool captured_pending = false; // a capture-list read for the editable store
    bool write_pending = false;    // a profile write

    QWidget* parent_widget = nullptr;

signals:
    void has_script_request(const QString& name, Korvel::Elmeter::T_MeterScript* script, QWidget* waiter,
                            QVariant field = QVariant());
    void device_updated(QString device_name, QVector<QString> log_names,
                        Korvel::GUI::T_ProfileKeeper::E_ProfileScriptType script_type, QVariant field,
                        QWidget* waiter);
    // A request ended without a script; field is invalid.
    void script_finished(QString device_name, QVariant field);

private:
    T_ProfileContainer* get_container(E_ProfileType type);
    // The profile under unit and logical name, null when absent; a type without container is told.
    const T_ProfileObject* find_profile(const QString& unit, const QString& log_name, E_ProfileType type) const;
    // The table of the profile's rows, the newest first when newest_first is set.
    void fill_rows(QTableWidget* table, const QString& unit, const QString& log_name, E_ProfileType type,
                   bool with_top, int digits, const T_DataViewCustomStruct& view, bool newest_first) const;
    void add_unit_captions(E_ProfileType type, const QString& unit,
                           const std::vector<Korvel::Elmeter::T_ProfileCaption>& list);

    // The common end of a request: an empty script ends in script_finished, any other goes to the frame.
    void send(const QString& unit, Korvel::Elmeter::T_MeterScript& script, QWidget* waiter, const S_Request& request);
    // The profile a result of the request stores into; created for a registered unit that lacks it, null for a
    // unit the request's container does not hold.
    T_ProfileObject* result_profile(const QString& unit, const QString& log_name, const S_Request& request);
    // The rows that did not match the capture list, counted into mismatched as the profile's line.
    void scipt_to_info_container(const QString& unit, const Korvel::Elmeter::T_ScriptCmd_GetProfile& command,
                                 const S_Request& request, QStringList& mismatched);
    // What a write command did: the parts the meter took are stored, the parts it refused are told.
    void set_script_to_container(const QString& unit, const Korvel::Elmeter::T_ScriptCmd_SetProfile& command,
                                 const S_Request& request);
    // Replaces the columns by the capture list; the capture item each column was taken from, in column order.
    std::vector<std::size_t> columns_to_container(T_ProfileObject& profile, const QString& unit,
                                                  const Korvel::Elmeter::T_MeterValue_ProfileColumns& columns) const;
    // The number of rows the meter sent in another shape than the capture list's.
    static int rows_to_container(T_ProfileObject& profile, const Korvel::Elmeter::T_MeterValue_ProfileRows& rows,
                                 const std::vector<std::size_t>& sources);
};

// ---- export ----
// The name of a profile's sheet: its display name, with its logical name in brackets when both fit.
QString get_work_sheet_name(const T_ProfileObject& profile);
// The length of the longest part of the text between separators; 0 for an empty text.
int max_section_size(QString text, QChar separator);

} // namespace Korvel::GUI

Q_DECLARE_METATYPE(Korvel::GUI::T_ProfileKeeper::S_Request)
