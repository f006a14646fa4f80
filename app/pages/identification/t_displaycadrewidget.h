#pragma once

// One frame list of a meter's display for the display page: the frames the meter can show (the capture
// objects of the measurement profile paired with the list), the frames of the meter's list, edited by the
// user, and the frame display time; read and written as a profile through the profile store.

#include "common/t_basewidget.h"
#include "pages/profiles/t_editableprofilekeeper.h"
#include "pages/profiles/t_profilekeeper.h"
#include "zr_log.h"

#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <QWidget>

#include <cstdint>
#include <memory>

class QTableWidgetItem;
class QTreeWidgetItem;

namespace Ui {
class T_DisplayCadreWidget;
}

namespace Korvel::GUI {

// One frame of a display list; its logical name is its key.
struct T_DisplayCadreData {
    enum E_State : int32_t {
        C_Cadre_Available = 0, // taken from the frames the meter can show
        C_Cadre_NotFound = 1,  // the meter's list holds it, the frames the meter can show do not
        C_Cadre_NotFilled = 2,
    };

    int class_id = -1;
    int attribute_no = -1;
    QString obis;
    QString name; // the short name, else the full name, else the logical name
    QString full_name;
    bool mandatory = false; // may not be removed
    int state = C_Cadre_NotFilled;
};

class T_DisplayCadreWidget : public QWidget {
    Q_OBJECT

public:
    // What the editor keeps of a unit's list besides its frames.
    struct T_DisplayCadreSettings {
        enum E_ReferenceState : int32_t {
            C_Ref_Known = 0, // the unit has a reference item of this list
            C_Ref_None = 2,
        };

        uint16_t period_sec = 0;
        uint16_t max_frames = 10;
        int reference_state = C_Ref_None;
        // The meter's list came back good from a read: until then it has no period to show and is never
        // written, whatever frames the other list of the model made known.
        bool list_read = false;
    };
    using T_UnitCadres = QPair<T_DisplayCadreSettings, QList<T_DisplayCadreData>>;

    // log may be null; the store is not owned and is required for reading and writing.
    T_DisplayCadreWidget(QWidget* parent, Korvel::System::TLog* log, T_ProfileKeeper* keeper, E_LCDTypeWidget type);
    ~T_DisplayCadreWidget() override;

    // Another unit is taken and shown; the same unit leaves the view as it is, with the user's edits.
    void fill(const QString& unit, E_UnitState state, E_Protocols protocol);
    void add_unit(const QString& unit);
    void rm_unit(const QString& unit);
    // First the frames the meter can show, once per unit, then the meter's list.
    void update();
    void write();

    // The list kept for the unit; an empty list with default settings for a unit the editor does not know.
    T_UnitCadres cadres_of(const QString& unit) const { return unit_cadres.value(unit); }

signals:
    void script_started(QString unit);
    void script_finished(QString unit);

private slots:
    void up_button_clicked();
    void down_button_clicked();
    void rm_button_clicked();
    void after_button_clicked();
    void before_button_clicked();
    void table_item_clicked(QTableWidgetItem* item);
    void current_tree_item_changed(QTreeWidgetItem* curr, QTreeWidgetItem* prev);
    void search(const QString& pattern);
    void device_updated(QString device_name, QVector<QString> log_names,
                        Korvel::GUI::T_ProfileKeeper::E_ProfileScriptType script_type, QVariant field,
                        QWidget* filed);
    void store_script_finished(QString device_name, QVariant field);

private:
    void build_form();
    void fill_widget();
    void fill_table();
    void fill_title();
    void fill_periods(const Korvel::Elmeter::TSPS_EditableProfileItem& item);
    void set_enabled_states();
    // The capture objects of the paired measurement profile of the unit; empty when they were not read.
    QVector<T_ProfileSubObject> available_frames(const QString& unit) const;
    static T_DisplayCadreData cadre_of(const T_ProfileSubObject& object, int state);
    // The first available frame with that logical name; state C_Cadre_NotFound when there is none.
    T_DisplayCadreData find_available(const QString& obis) const;
    // The unit's list from what the store last read or wrote of it, once the store knows it.
    void rebuild(const QString& unit, E_ProfileType type);
    // The unit's list was read: else the user is told what is missing, and false.
    bool list_known_or_say() const;
    // The failed last read of the unit's list, or of the frames it may hold, as the user is told; empty when it
    // did not fail.
    QString list_failure(const QString& unit, E_ProfileType type) const;
    QString frames_failure(const QString& unit) const;
    void insert(bool after);
    // The frames of the list the available frames do not hold, one line each.
    QStringList unknown_frames() const;
    T_ProfileObject list_to_profile(bool write_period, bool write_list) const;
    static E_ProfileType profile_type_of(E_LCDTypeWidget type, E_Protocols protocol);

    std::unique_ptr<Ui::T_DisplayCadreWidget> ui;
    std::shared_ptr<Korvel::System::TLog> child_log;
    T_ProfileKeeper* profile_keeper;
    E_LCDTypeWidget lcd_type;
    E_ProfileType profile_type = C_ProfType_None;
    QString cur_unit;
    E_Protocols cur_protocol = C_Prot_Unknown;
    QString lcd_log_name;
    QString lcd_mlog_name;
    QMap<QString, T_UnitCadres> unit_cadres;
};

} // namespace Korvel::GUI
