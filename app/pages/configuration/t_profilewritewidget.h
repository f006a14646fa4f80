#pragma once

// The profile settings tab of the configuration page: the capture period and the capture objects of the
// unit's editable profiles, read and written through the profile store.

#include "common/t_basewidget.h"
#include "pages/profiles/t_profilekeeper.h"
#include "zr_log.h"

#include <QMap>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QVector>
#include <QWidget>

#include <cstdint>
#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QSpacerItem;
class QTreeWidget;
class QTreeWidgetItem;
class QVBoxLayout;

namespace Korvel::GUI {

class T_HelpHandler;

class T_ProfileWriteWidget : public QWidget {
    Q_OBJECT

public:
    // One editable profile of the unit.
    struct T_WP_Item {
        QString log_name;
        QString measure_log_name; // the profile whose capture list gives the possible objects
        QString full_name;
        QString short_name;
        bool list_writable = false;
        bool period_writable = false;
        uint32_t max_objects = 0;
        E_ProfileType profile_type = C_ProfType_None;
    };

    // One check box of either list; the box is gone once the shown unit's lists are rebuilt.
    struct T_SubObjectWidgetInfo {
        int class_id = 0;
        int attribute = 0;
        QString log_name;
        QString name;
        QString short_name;
        T_ProfileSubObject::E_PhysicalType physical_type = T_ProfileSubObject::C_PhysType_Other;
        bool mandatory = false;
        QPointer<QCheckBox> box;
    };
    using T_BoxMap = QMap<QString, T_SubObjectWidgetInfo>; // logical name -> box

    // log may be null; keeper is not owned; the help of this tab is the configuration page's.
    T_ProfileWriteWidget(QWidget* parent, Korvel::System::TLog* log, T_ProfileKeeper* keeper,
                         T_HelpHandler* help_handler);
    ~T_ProfileWriteWidget() override;

    void add_unit(const QString& unit);
    void rm_unit(const QString& unit);
    void fill(const QString& unit, E_UnitState state, E_Protocols protocol);
    void update();
    void write();
    bool has_unit_data() const { return true; }
    void cancel_has_result(const QString& unit, bool state);
    void set_current_profile(const QString& unit, const QString& profile);

signals:
    void script_started(QString unit);
    void script_finished(QString unit);
    void key_item_checked(bool checked);

private slots:
    void profile_combo_box_current_index_changed(int index);
    void hide_filter_button_clicked();
    void key_word_item_clicked(QTreeWidgetItem* item, int column);
    void physical_type_item_clicked(QTreeWidgetItem* item, int column);
    void write_period_check_box_checked(bool checked);
    void device_updated(QString unit, QVector<QString> log_names, T_ProfileKeeper::E_ProfileScriptType script_type,
                        QVariant field, QWidget* waiter);
    void store_script_finished(QString unit, QVariant field);
    void all_object_check_box_toggled(bool checked);
    void new_object_check_box_toggled(bool checked);

private:
    void build_form();
    void fill_filter();
    void fill_items();
    void fill_current_data();
    void fill_current_widgets();
    void create_all_profile_objects();
    void fill_new_profile_objects();
    void fill_period_label();
    void fill_dlms_periods();
    void set_write_period();
    void create_new_profile_object(QCheckBox* sender_box);
    // The object's record without a box.
    static T_SubObjectWidgetInfo info_of(const T_ProfileSubObject& object);
    // A ticked box of the new list for the object, under the caption.
    void add_new_box(T_BoxMap& added, T_SubObjectWidgetInfo info, const QString& caption);
    // Puts a meter's capture object the possible objects lack into the new list; false when there is no room.
    bool keep_unknown_object(const T_ProfileSubObject& object);
    void set_new_object_cnct_label();
    // Takes the object off the new list unless it is mandatory; from_new: the user unticked it there.
    void remove_new_object(const QString& log_name, QCheckBox* sender_box, bool from_new);
    void delete_boxes();
    // Whether the possible objects of the shown profile have been read.
    bool captured_read() const;
    // The objects of the meter's list the new list lacks, one line each; empty when none is dropped.
    QStringList dropped_objects() const;
    T_ProfileObject list_to_objects() const;
    void show_msg(const QString& text) const;

    // Filter trees: the item of a tree a possible object belongs to.
    QTreeWidgetItem* physical_item_of(const T_SubObjectWidgetInfo& info) const;
    QTreeWidgetItem* key_word_item_of(const T_SubObjectWidgetInfo& info) const;
    void filter_child_clicked(QTreeWidget* tree, QTreeWidgetItem* item);
    void filter_root_clicked(QTreeWidget* tree, QTreeWidgetItem* root);

    T_BoxMap* all_boxes();
    T_BoxMap* new_boxes();

    std::unique_ptr<Korvel::System::TLog> log;
    T_ProfileKeeper* keeper = nullptr;

    QString current_unit;
    QString profile_log_name;
    QString measure_log_name;
    bool list_writable = false;
    bool period_writable = false;
    uint32_t max_objects = 0;
    E_Protocols protocol = C_Prot_DLMS;
    bool protocol_set = false;
    E_ProfileType profile_type = C_ProfType_None;
    QMap<QString, T_WP_Item> profile_items; // display name -> item
    QMap<QString, T_BoxMap> all_objects;    // unit -> possible-object boxes
    QMap<QString, T_BoxMap> new_objects;    // unit -> boxes of the list to write
    bool new_removal_running = false;
    bool all_removal_running = false;
    // Objects of the meter's list the new list could not take when it was filled.
    QVector<T_ProfileSubObject> meter_dropped;

    // The form.
    QComboBox* profile_combo_box = nullptr;
    QLabel* period_label = nullptr;
    QLabel* period_note_label = nullptr;
    QGroupBox* filter_group = nullptr;
    QGroupBox* physical_type_fillter_group = nullptr;
    QGroupBox* key_word_filter_group = nullptr;
    QLabel* physical_type_label = nullptr;
    QLabel* key_word_label = nullptr;
    QTreeWidget* physical_type_tree = nullptr;
    QTreeWidget* key_word_tree = nullptr;
    QPushButton* hide_filter_button = nullptr;
    QGroupBox* all_objects_group = nullptr;
    QVBoxLayout* all_objects_layout = nullptr;
    QGroupBox* write_period_group = nullptr;
    QCheckBox* write_period_check_box = nullptr;
    QComboBox* write_period_combo_box = nullptr;
    QLabel* clear_profile_msg_label = nullptr;
    QCheckBox* write_objects_list_check_box = nullptr;
    QGroupBox* new_objects_group = nullptr;
    QVBoxLayout* new_objects_layout = nullptr;
    QLabel* new_objects_cnct_label = nullptr;
    QSpacerItem* spacer = nullptr; // owned by the new-objects layout
};

} // namespace Korvel::GUI
