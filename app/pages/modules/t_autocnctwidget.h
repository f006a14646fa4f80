#pragma once

#include "common/t_basewidget.h"
#include "pages/modules/t_editaddrportdialog.h"
#include "script/zr_scmd_base.h"
#include "script/zr_scmd_cm.h"
#include "zr_datetime.h"
#include "zr_log.h"

#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QComboBox;
class QPushButton;
class QSpinBox;
class QTableWidget;

namespace Ui {
class T_AutoCnctWidget;
}

namespace Korvel::GUI {

// The access flags of the module value a list of a module's tab came from.
struct T_AttrModes {
    // The list's table is enabled only when set.
    bool present = false;
    bool readable = false;
    // The list's edit buttons are shown only when set.
    bool writable = false;
};

// Keys of a tab's lists: the positions in the module's order for a list taken from a command, one more than
// the largest for an added entry.
using T_ListKey = uint32_t;
using T_CommWindow = QPair<Korvel::System::TDateTime, Korvel::System::TDateTime>;

// A list of one unit on a module's tab: the flags of its module value and its entries in key order. A list
// the module did not give has no entries, and not_read says why.
template <class T>
struct T_UnitList {
    T_AttrModes modes;
    QMap<T_ListKey, T> entries;
    QString not_read;
};

// One addressee of the auto-connect list: an address and a port, or an element of the module's list that is
// not of the form "address:port", kept as it came and written back unchanged.
struct T_Addressee {
    T_AddrPortObject addr_port;
    std::optional<Korvel::Elmeter::T_MeterValue_String> kept;
};

// What the auto-connect tab and its auto-answer twin share besides their base: the lists, the controls of
// the settings, and the read commands of a result.
namespace autocnct {

// Why a value the module did not give is not shown: "Не прочитано", and its status when it has one.
QString not_read_of(const Korvel::Elmeter::T_MeterValueBase& value);

// The flags of a value, and the reason it is not shown when the module did not give it.
template <class T>
T_UnitList<T> list_of(const Korvel::Elmeter::T_MeterValueBase& value)
{
    T_UnitList<T> list;
    list.modes = {value.AccessMode_Present, value.AccessMode_Read, value.AccessMode_Write};
    if (!value.IsGood())
        list.not_read = not_read_of(value);
    return list;
}

// Each read command of a finished script (a write command is not one here).
void for_each_read(Korvel::Elmeter::T_MeterScript& script,
                   const std::function<void(const Korvel::Elmeter::T_ScriptCmd_CM_GetSettings&)>& take);

// The key of the selected row; none without a selection.
std::optional<T_ListKey> selected_key(const QTableWidget* table);

template <class T>
bool key_room(const QMap<T_ListKey, T>& entries)
{
    return entries.isEmpty() || entries.lastKey() < UINT32_MAX;
}

template <class T>
T_ListKey next_key(const QMap<T_ListKey, T>& entries)
{
    return entries.isEmpty() ? 0 : entries.lastKey() + 1;
}

// The rows of the list (the key in the hidden first column, then the cells), its buttons shown by its flags;
// without a list an empty table that may be edited once the list is read.
void show_rows(QTableWidget* table, const std::vector<QPushButton*>& buttons, const QList<QStringList>& rows,
               const T_AttrModes* modes, const QString& not_read);

template <class T>
void show_list(QTableWidget* table, const std::vector<QPushButton*>& buttons, const T_UnitList<T>* list,
               const std::function<QStringList(const T&)>& cells)
{
    QList<QStringList> rows;
    if (list)
        for (auto e = list->entries.cbegin(); e != list->entries.cend(); ++e)
            rows << (QStringList{QString::number(e.key())} + cells(e.value()));
    show_rows(table, buttons, rows, list ? &list->modes : nullptr, list ? list->not_read : QString());
}

// The tabs' question "Удаление" and message "Сообщение".
bool ask_rm(const QString& question);

void msg(const QString& text);

template <class T>
using T_SameEntry = std::function<bool(const T&, const T&)>;

// Where the entry shown under key before a question or a dialog is now: a result may have replaced and
// renumbered the list meanwhile. The same key while it still holds that entry, else the first key holding an
// equal one; none when the list no longer has it.
template <class T>
std::optional<T_ListKey> find_again(const QMap<T_ListKey, T>& entries, T_ListKey key, const T& entry,
                                    const T_SameEntry<T>& same)
{
    const auto at_key = entries.constFind(key);
    if (at_key != entries.cend() && same(*at_key, entry))
        return key;
    for (auto e = entries.cbegin(); e != entries.cend(); ++e)
        if (same(e.value(), entry))
            return e.key();
    return std::nullopt;
}

// The entry of the unit's list under key, found again after its dialog or question; none, with the message
// gone, when the list no longer has it.
template <class T>
std::optional<T_ListKey> entry_again(const QMap<QString, T_UnitList<T>>& lists, const QString& unit, T_ListKey key,
                                     const T& entry, const T_SameEntry<T>& same, const QString& gone)
{
    const auto list = lists.constFind(unit);
    const std::optional<T_ListKey> found =
        list == lists.cend() ? std::nullopt : find_again(list->entries, key, entry, same);
    if (!found)
        msg(gone);
    return found;
}

// Asks first; true when the entry went. The entry is looked up again by what it holds once the question is
// answered, and one the list no longer has is named gone and nothing changes.
template <class T>
bool rm_entry(QMap<QString, T_UnitList<T>>& lists, const QString& unit, std::optional<T_ListKey> key,
              const QString& question, const T_SameEntry<T>& same, const QString& gone)
{
    const auto list = lists.constFind(unit);
    if (!key || list == lists.cend() || !list->entries.contains(*key))
        return false;
    const T entry = list->entries.value(*key);
    if (!ask_rm(question))
        return false;
    const std::optional<T_ListKey> found = entry_again(lists, unit, *key, entry, same, gone);
    return found && lists[unit].entries.remove(*found) > 0;
}

// The modes the module accepts, and the module's own mode among them even when it is not one of them; each
// item holds its mode number. A mode not read shows "не прочитано" and is off.
void show_mode(QComboBox* combo, const Korvel::Elmeter::T_MeterValue_SIntWithDict& mode,
               const std::vector<Korvel::Elmeter::E_AutoConnectMode>& possible);
// A count as the module holds it: the box's range widens to take it (up to top, what the command carries,
// beyond which it is held). A count not read shows "не прочитано" and is off.
void show_count(QSpinBox* box, const Korvel::Elmeter::T_MeterValue_UInt& value, int low, int high, int top);

} // namespace autocnct

// What the auto-connect tab and its auto-answer twin have in common: the unit on show, the read, the cancel,
// the state of the buttons, and the communication windows with their edits through the push pages' window
// and date-time dialogs.
class T_AutoCnctBase : public QWidget {
    Q_OBJECT

public:
    void add_unit(const QString& unit);
    // Asks for the auto-connect values alone; the module's tab set puts the module's number into the script.
    void update();

signals:
    // The script lives on the tab's stack while the signal runs: receivers copy it at once.
    void has_script_request(const QString& name, Korvel::Elmeter::T_MeterScript* script, QWidget* waiter,
                            QVariant filed);
    void cancel_has_state(const QString& name, bool cancel_state, QWidget* widget);

public slots:
    void update_button_clicked();
    void cancel_button_clicked();
    void add_comm_window_button_clicked();
    void rm_comm_window_button_clicked();
    void edit_comm_window_button_clicked();
    void set_doing_script_buttons_mode(bool is_doing);
    void unit_has_state(QString name, Korvel::GUI::E_UnitState state);

protected:
    // The widgets of both forms.
    struct S_Form {
        QTableWidget* addrs_table;
        QStringList addrs_headers;
        QPushButton* add_addrs_button;
        QPushButton* edit_addrs_button;
        QPushButton* rm_addrs_button;
        QTableWidget* comm_window_table;
        QStringList comm_window_headers;
        QPushButton* add_comm_window_button;
        QPushButton* edit_comm_window_button;
        QPushButton* rm_comm_window_button;
        QPushButton* write_button;
        QPushButton* cancel_button;
        QPushButton* update_button;
    };

    // A tab that does not write keeps its write button off.
    T_AutoCnctBase(QWidget* parent, Korvel::System::TLog* log, const std::wstring& log_pref, bool writes);
    ~T_AutoCnctBase() override;

    // Sets the tables and icons up and connects the buttons of the read, the cancel and the windows.
    void take_form(const S_Form& form);
    void request(Korvel::Elmeter::T_MeterScript& script);
    void fill_comm_window_table();
    std::vector<QPushButton*> addrs_buttons() const;
    void script_to_comm_windows_container(const QString& unit, const Korvel::Elmeter::T_ScriptCmd_CM_GetSettings* cmd);

    std::shared_ptr<Korvel::System::TLog> log;
    QString cur_unit;
    QMap<QString, T_UnitList<T_CommWindow>> comm_windows;

private:
    S_Form form{};
    bool writes;
};

// The auto-connect tab of one communication module: the addressees the module calls, its communication
// windows, its auto-connect mode, the number of attempts and the delay between them, per unit. A write sends
// only what the user changed against what the module is known to hold.
class T_AutoCnctWidget : public T_AutoCnctBase {
    Q_OBJECT

public:
    // The unit's settings as last taken from a command.
    struct T_AutoCnctObject {
        Korvel::Elmeter::T_MeterValue_SIntWithDict mode;
        std::vector<Korvel::Elmeter::E_AutoConnectMode> possible_modes;
        Korvel::Elmeter::T_MeterValue_UInt attempts;
        Korvel::Elmeter::T_MeterValue_UInt repetition_delay;
    };

    T_AutoCnctWidget(QWidget* parent, Korvel::System::TLog* log, E_DeviceType type);
    ~T_AutoCnctWidget() override;

    void fill(const QString& unit, E_UnitState state);
    void rm_unit(const QString& unit);
    // Failed writes are reported once the call-back queue's drain has returned.
    void script_has_result(const QString& unit, Korvel::Elmeter::T_MeterScript& script, QWidget* widget,
                           QVariant waiter);
    void cancel_has_result(const QString& unit, bool cancelled);
    void write();

public slots:
    void write_button_clicked();
    void add_addrs_button_clicked();
    void rm_addrs_button_clicked();
    void edit_addrs_button_clicked();

private:
    // The five values as the module holds them, as far as known: read, or written with success.
    struct T_ModuleValues {
        Korvel::Elmeter::T_MeterValue_SIntWithDict mode;
        Korvel::Elmeter::T_MeterValue_UInt attempts;
        Korvel::Elmeter::T_MeterValue_UInt repetition_delay;
        Korvel::Elmeter::T_MeterValue_CallingWin comm_windows;
        Korvel::Elmeter::T_MeterValue_AddressList addrs;
    };

    void fill_widget();
    void fill_addrs_table();
    void fill_settings();

    void get_script_to_container(const QString& unit, Korvel::Elmeter::T_MeterScript& script);
    void set_script_to_container(const QString& unit, Korvel::Elmeter::T_MeterScript& script);
    void script_to_addrs_container(const QString& unit, const Korvel::Elmeter::T_ScriptCmd_CM_GetSettings* cmd);
    void script_to_auto_cncts_container(const QString& unit, const Korvel::Elmeter::T_ScriptCmd_CM_GetSettings* cmd);

    // Each fills its values into the write command and asks for the write of those that differ from the
    // module's.
    void addrs_to_cmd(Korvel::Elmeter::T_ScriptCmd_CM_SetSettings* cmd) const;
    void comm_windows_to_cmd(Korvel::Elmeter::T_ScriptCmd_CM_SetSettings* cmd) const;
    void auto_cncts_to_cmd(Korvel::Elmeter::T_ScriptCmd_CM_SetSettings* cmd) const;

    std::unique_ptr<Ui::T_AutoCnctWidget> ui;
    E_DeviceType device_type;
    QMap<QString, T_UnitList<T_Addressee>> addrs;
    QMap<QString, T_AutoCnctObject> auto_cncts;
    QMap<QString, T_ModuleValues> module_values;
};

} // namespace Korvel::GUI
