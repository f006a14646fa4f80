#pragma once

// The frame shared by the three archive pages (load profiles, event journals, history): a title line and under it
// the line that tells what the last read could not read or found without records, a collapsible panel with the tree
// of the unit's profiles and the row selector, the page's table with menus that hide and show columns per unit and
// profile, a collapsible information group and the button row. The pages never talk to a device: they ask the
// profile store to read and redraw when it tells them it has.

#include "common/t_basewidget.h"
#include "pages/profiles/t_profilekeeper.h"
#include "zr_log.h"
#include "values/zr_metervalue_profile.h"
#include "script/zr_scmd_base.h"

#include <QDateTime>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <QWidget>

#include <memory>
#include <optional>

class QComboBox;
class QDateTimeEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTableView;
class QTreeWidget;
class QTreeWidgetItem;
class QVBoxLayout;

namespace Korvel::GUI {

// The sort lists of the event and history pages.
inline const QStringList archive_dlms_sorts{QStringLiteral("Внутренний счётчик"),
                                            QStringLiteral("Метка времени события")};
inline const QStringList archive_gost_sorts{QStringLiteral("По убыванию даты"), QStringLiteral("По возрастанию даты")};

class T_ArchiveWidget : public T_RedrawWidget {
    Q_OBJECT

public:
    using T_Selector = Korvel::Elmeter::T_MeterValue_ProfileRows::S_Selector;
    // Unit, then logical name, then table column to the text of the action that shows it again.
    using T_HiddenColumns = QMap<QString, QMap<QString, QMap<int, QString>>>;

    // What differs between the pages.
    struct S_PageKind {
        QString title;            // the title line at start
        QString no_profiles;      // the title line of a unit without profiles
        QString cancel_line;      // debug line of a cancelled script
        QString unknown_protocol; // debug line of a read or save for an unknown protocol
        QString tree_name;        // object names of the tree, the selector group and the information group
        QString settings_name;
        QString info_name;
        QString update_info_caption;
        QString update_info_tip;
        QString settings_tip;
        QString part_one;  // what the read line calls one of the page's profiles ("журнал")
        QString part_many; // and several ("журналы")
        bool with_settings = true; // the button that asks to configure the profile
        E_ProfileType dlms_type = C_ProfType_None;
        E_ProfileType gost_type = C_ProfType_None;
        T_ProfileKeeper::E_ProfileScriptType dlms_info = T_ProfileKeeper::C_PST_None;
        T_ProfileKeeper::E_ProfileScriptType gost_info = T_ProfileKeeper::C_PST_None;
    };

    // The parent should offer unit_has_state(QString, E_UnitState); keeper is not owned and may be null.
    T_ArchiveWidget(QWidget* parent, Korvel::System::TLog* log, T_ProfileKeeper* keeper, S_PageKind kind);
    ~T_ArchiveWidget() override;

    void fill(const QString& unit, E_UnitState state, E_Type_of_Clients client, E_Protocols protocol);
    void add_unit(const QString& unit);
    void rm_unit(const QString& unit);
    void cancel_has_result(const QString& unit, bool state);

    // The row selector in force; the count of a last-N read travels beside it.
    T_Selector get_selector() const;
    // The logical names checked in the tree, in tree order.
    void get_checked(QVector<QString>& out, bool clear) const;
    bool is_checked(const QString& log_name) const;

    const T_HiddenColumns& get_hidden_columns() const { return hidden_columns; }
    const QString& get_current_unit() const { return current_unit; }
    const QString& get_current_log_name() const { return current_log_name; }

signals:
    void cancel_has_state(const QString& name, bool cancel_state, QWidget* widget);
    void whant_to_be_changed(const QString& unit, const QString& log_name);
    void has_script_request(const QString& name, Korvel::Elmeter::T_MeterScript* script, QWidget* waiter,
                            QVariant field);

public slots:
    void set_doing_script_buttons_mode(bool is_doing);
    void unit_has_state(QString name, Korvel::GUI::E_UnitState state);

protected slots:
    virtual void current_item_changed(QTreeWidgetItem* current, QTreeWidgetItem* previous);
    void device_updated(QString device_name, QVector<QString> log_names,
                        Korvel::GUI::T_ProfileKeeper::E_ProfileScriptType script_type, QVariant field,
                        QWidget* waiter);

protected:
    // "Обновить": the rows of the checked profiles; a page with views of its own reads those instead.
    virtual void update_button_clicked();

    // The page's tree for the unit and protocol; called by fill when the unit has profiles.
    virtual void rebuild_tree() = 0;
    // Empties the page's own views (table and what the page adds).
    virtual void clear_views() = 0;
    // A profile item became current.
    virtual void profile_chosen(const QString& log_name);
    // The widget the store's requests name; the frame hands the results to the store by its class.
    virtual QWidget* asker() { return this; }
    // On: the root is current, no profile is shown.
    virtual void set_parent_mode(bool on);

    // The view under the menus, inside area (its own widget or a splitter holding it); the page owns both.
    void place_table(QWidget* area, QTableView* view);
    // The root with a check box and one checked-off child per profile of the unit; the current profile, or the
    // root when there is none, becomes current.
    void fill_dlms_tree(const QString& root_text, int root_type);
    void fill_information();
    void set_title();
    // After every refill of the table: the recorded columns hidden, the others shown.
    void rehide_columns();
    void strech_last_section();
    // The store type for the page's protocol; none for an unknown protocol.
    std::optional<E_ProfileType> page_type() const;
    void clear();
    // The date range back to the last 24 hours.
    void reset_range();
    // The sort label and list at the foot of the settings group, which may then grow to max_height.
    void place_sort_group(int max_height);

    std::shared_ptr<Korvel::System::TLog> log;
    T_ProfileKeeper* keeper = nullptr;
    const S_PageKind kind;
    QString current_unit;
    QString current_log_name;
    E_Type_of_Clients client_type = C_TOC_Public;
    E_Protocols protocol = C_Prot_Unknown;
    QMap<QTreeWidgetItem*, QString> tree_items;
    QMap<QString, E_UnitState> units_states;
    T_HiddenColumns hidden_columns;
    Qt::CheckState last_check_state = Qt::Unchecked;
    bool root_expanded = false;
    bool info_hidden = false;
    // While fill rebuilds the tree: the item made current draws nothing, fill redraws once afterwards.
    bool rebuilding_tree = false;

    QGroupBox* title_group = nullptr;
    QLabel* title_label = nullptr;
    QLabel* read_label = nullptr; // what the unit's last read left unread or found empty
    QGroupBox* main_group = nullptr;
    QGroupBox* tree_group = nullptr;
    QWidget* tree_panel = nullptr; // the tree and the selector, hidden with the panel
    QPushButton* hide_tree_button = nullptr;
    QTreeWidget* tree = nullptr;
    QGroupBox* settings_group = nullptr;
    QGroupBox* sort_group = nullptr;
    QLabel* sort_label = nullptr;
    QComboBox* sort_combo_box = nullptr;
    QRadioButton* all_rows_button = nullptr;
    QRadioButton* last_rows_button = nullptr;
    QSpinBox* last_rows_spin_box = nullptr;
    QRadioButton* range_button = nullptr;
    QDateTimeEdit* start_date_edit = nullptr;
    QDateTimeEdit* end_date_edit = nullptr;
    QGroupBox* table_group = nullptr;
    QVBoxLayout* table_layout = nullptr;
    QTableView* table = nullptr;
    QGroupBox* info_group = nullptr;
    QLineEdit* max_rows_edit = nullptr;
    QLineEdit* current_rows_edit = nullptr;
    QLineEdit* period_edit = nullptr;
    QPushButton* hide_info_button = nullptr;
    QGroupBox* button_group = nullptr;
    QPushButton* save_button = nullptr;
    QPushButton* ch_current_button = nullptr;
    QPushButton* cancel_button = nullptr;
    QPushButton* update_info_button = nullptr;
    QPushButton* update_button = nullptr;

private slots:
    void hide_tree_button_clicked();
    void hide_info_button_clicked();
    void last_rows_button_clicked(bool checked);
    void range_button_clicked(bool checked);
    void start_date_changed(const QDateTime& time);
    void end_date_changed(const QDateTime& time);
    void item_clicked(QTreeWidgetItem* item, int column);
    void item_expanded(QTreeWidgetItem* item);
    void update_info_button_clicked();
    void cancel_button_clicked();
    void save_button_clicked();
    void whant_changed();
    void section_clicked(const QPoint& position);
    void table_menu_clicked(const QPoint& position);

private:
    // The page's last read of a unit: the profiles it asked for, and whether it asked for their rows.
    struct S_LastRead {
        QVector<QString> log_names;
        bool rows = false;
    };

    // A last-N read asked for before the composition was there: what the rows are read with once it is.
    struct S_PendingRead {
        bool pending_update = false;
        bool auto_update = false; // the dialog's check box, kept between dialogs
        T_Selector saved_selector;
        unsigned int saved_count = 0;
        E_ProfileType type = C_ProfType_None;
    };

    void build_form();
    QWidget* build_tree_group(QWidget* parent);
    QWidget* build_info_group(QWidget* parent);
    QWidget* build_button_group(QWidget* parent);
    void connect_signals(QWidget* parent);

    void set_public_mode(bool on);
    void update_info();
    void updating_prof(const QString& unit, const QVector<QString>& log_names);
    bool exec_need_update_profile(bool& auto_update);
    // The checked names; false, after telling the user, when there are none.
    bool checked_names(QVector<QString>& names) const;
    static void exec_no_checked_msg();
    // The result is one of this page's reads of rows or composition.
    bool is_page_read(T_ProfileKeeper::E_ProfileScriptType script_type) const;
    // In one line, what the unit's last read could not read, with the meter's answer, and what it found without
    // records; empty when it read them all with records. Past a few profiles a group is counted, unless whole.
    QString read_line(const QString& unit, bool whole) const;
    void show_read_line();
    // A new read of the unit's asked: the line of its last one goes.
    void forget_read(const QString& unit);
    void do_show_action(const QString& text);
    void do_hidden_action(const QString& text, const QMap<QString, int>& hide_map);
    QString header_text(int column) const;

    QMap<QString, S_PendingRead> pending_reads; // per unit
    QMap<QString, S_LastRead> last_reads;       // per unit
};

} // namespace Korvel::GUI
