#pragma once

// The profiles a unit's meter model lets a configurator change, sorted into the lists the configuration
// and display pages need, and the capture objects read for them. Owned by the profile store, which
// registers and removes units and hands it the capture lists it reads.

#include "pages/profiles/t_profilekeeper.h"

#include "values/zr_metervalue_profile.h"
#include "reference/zr_supportsys_editprofile.h"

#include <QMap>
#include <QObject>
#include <QString>
#include <QVector>

#include <optional>
#include <vector>

namespace Korvel::Elmeter {
class T_ScriptCmd_GetProfile;
}

namespace Korvel::GUI {

// Which display list a display page shows.
enum E_LCDTypeWidget : int32_t {
    C_LCDType_Main = 0,
    C_LCDType_Button = 1,
};

class T_EditableProfileKeeper : public QObject {
    Q_OBJECT

public:
    using T_Items = QVector<Korvel::Elmeter::TSPS_EditableProfileItem>;

    T_EditableProfileKeeper() = default;

    // The short name, or the full name when there is none.
    static QString get_editable_item_name(const Korvel::Elmeter::TSPS_EditableProfileItem& item);
    // The same of the profile a command read; empty for none.
    static QString get_editable_item_name(const Korvel::Elmeter::T_ScriptCmd_GetProfile* command);
    static E_ProfileType get_editable_item_type(Korvel::Elmeter::TSPS_EditableProfileItem::E_Type type,
                                                E_Protocols protocol);
    static T_ProfileSubObject::E_PhysicalType get_phys_type(Korvel::Elmeter::E_COSEM_Unit unit);
    // A mandatory column for a capture list that lacks log_name; none when the list has it.
    static std::optional<T_ProfileSubObject> add_sub_object(const Korvel::Elmeter::T_MeterValue_ProfileColumns& columns,
                                                            const QString& log_name, const QString& name, int class_id,
                                                            int attribute);

    // Replaces whatever the unit had: a reconnection never lists an item twice.
    void add_unit_editabe_profiles(const QString& unit,
                                   const std::vector<Korvel::Elmeter::TSPS_EditableProfileItem>& items);
    // An empty entry in each map where the unit has none.
    void add_unit(const QString& unit);
    void rm_unit(const QString& unit);
    // Stores the capture list the command read, when its profile was registered for the unit.
    void get_scipt_to_cptr_container(const QString& unit, const Korvel::Elmeter::T_ScriptCmd_GetProfile* command,
                                     E_ProfileType type);

    // The first item of the unit whose own name is log_name.
    Korvel::Elmeter::TSPS_EditableProfileItem get_profile(const QString& unit, QString log_name, bool& found) const;
    bool is_mandatory(const QString& unit, const QString& log_name, const QString& object_name) const;
    T_ProfileObject get_captured(const QString& unit, const QString& log_name) const;
    // The item of the list under the smallest measurement-profile name.
    Korvel::Elmeter::TSPS_EditableProfileItem get_lcd_profile(const QString& unit, E_LCDTypeWidget list,
                                                              bool& found) const;
    // The own and the measurement-profile name of the list's first item; empty for an empty list.
    QString get_lcd_log_name(const QString& unit, E_LCDTypeWidget list) const;
    QString get_lcd_mlog_name(const QString& unit, E_LCDTypeWidget list) const;

    QMap<QString, T_Items> lcd_main_items;
    QMap<QString, T_Items> lcd_button_items;
    QMap<QString, T_Items> clear_items;    // items whose buffer may be cleared
    QMap<QString, T_Items> editable_items; // every item
    // Per unit, per measurement-profile name: the capture objects read for it.
    QMap<QString, QMap<QString, T_ProfileObject>> captured;

private:
    // The unit's items of the list; null, with a debug line, for an unknown list or unit.
    const T_Items* lcd_items(const QString& unit, E_LCDTypeWidget list) const;
    // Whether the object is mandatory for the item whose capture objects come from that measurement profile.
    bool is_mandatory_in_measure(const QString& unit, const QString& measure_name, const QString& object_name) const;
};

} // namespace Korvel::GUI
