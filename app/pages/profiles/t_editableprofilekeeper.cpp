/*
 * Keeps, per unit, the editable-profile items a meter's reference lists and the capture objects
 * read for them. add_unit_editabe_profiles replaces a unit's entries. It sorts each item into the
 * main-display, button-display, clearable and all-items lists. It also seeds captured with an
 * absent-state profile keyed by the item's measurement-profile name. get_scipt_to_cptr_container
 * later fills that entry from a read command: it prepends the clock and operation-time columns for
 * non-display types and marks each read column mandatory by the item that offers that measurement
 * profile. The queries look items up by their own name, or by display list through lcd_items.
 */
#include "pages/profiles/t_editableprofilekeeper.h"

#include "script/zr_scmd_profile.h"

#include <QDebug>

#include <algorithm>

namespace Korvel::GUI {

using Korvel::Elmeter::T_MeterValue_ProfileColumns;
using Korvel::Elmeter::TSPS_EditableProfileItem;

namespace {

// Columns every capture list must hold.
const QString clock_obis = QStringLiteral("0.0.1.0.0.255");
const QString clock_name = QStringLiteral("Часы");
constexpr int clock_class = 8;
const QString top_obis = QStringLiteral("0.0.96.8.0.255");
const QString top_name = QStringLiteral("Время операции");
constexpr int top_class = 3;
// The attribute both prepended columns take, together with their own class numbers above.
constexpr int value_attribute = 2;

// Logged by get_profile and lcd_items when the unit has no entry in the map they search.
const char* const absent_unit_txt = "В хранилище изменяемых профилей устройство отсутствует";

// The short name, or the full name when there is none.
QString display_name(const std::wstring& short_name, const std::wstring& full_name)
{
    // For example, an empty short name and a full name "X" give "X".
    return QString::fromStdWString(short_name.empty() ? full_name : short_name);
}

// Compares the text form of each mandatory OBIS with object_name; an item with no mandatory
// objects lists nothing.
bool lists_object(const TSPS_EditableProfileItem& item, const QString& object_name)
{
    return std::any_of(item.MandatoryObjects.cbegin(), item.MandatoryObjects.cend(),
                       [&](const Korvel::Elmeter::TObis& obis) {
                           return T_ProfileKeeper::log_name_text(obis) == object_name;
                       });
}

// The display-list protocols keep their capture lists as they are.
bool adds_clock_columns(E_ProfileType type)
{
    // Every other type, None included, gets the clock and operation-time columns.
    return type != C_ProfType_LCDMain_P1 && type != C_ProfType_LCDButton_P1;
}

} // namespace

// ================= static =================

QString T_EditableProfileKeeper::get_editable_item_name(const TSPS_EditableProfileItem& item)
{
    return display_name(item.ShortName, item.FullName);
}

QString T_EditableProfileKeeper::get_editable_item_name(const Korvel::Elmeter::T_ScriptCmd_GetProfile* command)
{
    // A null command gives an empty name before anything is logged.
    if (!command)
        return QString();
    qDebug() << "полное имя " << QString::fromStdWString(command->ProfileFullName) << " короткое имя "
             << QString::fromStdWString(command->ProfileShortName);
    return display_name(command->ProfileShortName, command->ProfileFullName);
}

// Event journals are journals: their capture lists belong where the journals are registered.
E_ProfileType T_EditableProfileKeeper::get_editable_item_type(TSPS_EditableProfileItem::E_Type type,
                                                              E_Protocols protocol)
{
    // Only DLMS and GOST have profile types; any other protocol gives None.
    if (protocol != C_Prot_DLMS && protocol != C_Prot_GOST)
        return C_ProfType_None;
    // The protocol's enum value is added to the family's P0 member, so the protocol alone picks
    // which variant of the family is returned.
    const int32_t shift = protocol;
    switch (type) {
    case TSPS_EditableProfileItem::C_Profile:
        return static_cast<E_ProfileType>(C_ProfType_Profiles_P0 + shift);
    case TSPS_EditableProfileItem::C_History:
        return static_cast<E_ProfileType>(C_ProfType_Archives_P0 + shift);
    case TSPS_EditableProfileItem::C_Events:
        return static_cast<E_ProfileType>(C_ProfType_Journals_P0 + shift);
    case TSPS_EditableProfileItem::C_LCD_Main:
        return static_cast<E_ProfileType>(C_ProfType_LCDMain_P0 + shift);
    case TSPS_EditableProfileItem::C_LCD_Btn:
        return static_cast<E_ProfileType>(C_ProfType_LCDButton_P0 + shift);
    // Item types not listed here have no profile type.
    default:
        return C_ProfType_None;
    }
}

T_ProfileSubObject::E_PhysicalType T_EditableProfileKeeper::get_phys_type(Korvel::Elmeter::E_COSEM_Unit unit)
{
    // Power, current/voltage and energy units get their own groups; every unit not listed falls to
    // Other.
    switch (unit) {
    case Korvel::Elmeter::C_COSEM_Unit_Watt:
    case Korvel::Elmeter::C_COSEM_Unit_VA:
    case Korvel::Elmeter::C_COSEM_Unit_Var:
        return T_ProfileSubObject::C_PhysType_Power;
    case Korvel::Elmeter::C_COSEM_Unit_Ampere:
    case Korvel::Elmeter::C_COSEM_Unit_Voltage:
        return T_ProfileSubObject::C_PhysType_CurrentVoltage;
    case Korvel::Elmeter::C_COSEM_Unit_JPH:
    case Korvel::Elmeter::C_COSEM_Unit_WattHour:
    case Korvel::Elmeter::C_COSEM_Unit_VAh:
    case Korvel::Elmeter::C_COSEM_Unit_VarHour:
        return T_ProfileSubObject::C_PhysType_Energy;
    default:
        return T_ProfileSubObject::C_PhysType_Other;
    }
}

std::optional<T_ProfileSubObject> T_EditableProfileKeeper::add_sub_object(const T_MeterValue_ProfileColumns& columns,
                                                                          const QString& log_name, const QString& name,
                                                                          int class_id, int attribute)
{
    // A column counts as present when the text of its LN equals log_name.
    const bool listed =
        std::any_of(columns.Items.cbegin(), columns.Items.cend(), [&](const T_MeterValue_ProfileColumns::S_Item& item) {
            return T_ProfileKeeper::log_name_text(item.ColObject.LN) == log_name;
        });
    // Already present: nothing is made, so the caller never adds the column twice.
    if (listed)
        return std::nullopt;
    T_ProfileSubObject column;
    column.class_id = class_id;
    column.attribute = attribute;
    column.logical_name = log_name;
    column.full_name = name;
    // The column is made mandatory, unlike read columns, whose flag comes from the item's list.
    column.is_mandatory = true;
    return column;
}

// ================= units =================

void T_EditableProfileKeeper::add_unit_editabe_profiles(const QString& unit,
                                                        const std::vector<TSPS_EditableProfileItem>& items)
{
    // Removing first drops the unit's old items and captured profiles, so a second call with the
    // same items leaves one copy of each.
    rm_unit(unit);
    add_unit(unit);
    QMap<QString, T_ProfileObject>& unit_captured = captured[unit];
    for (const TSPS_EditableProfileItem& item : items) {
        T_ProfileObject profile(QString::fromStdWString(item.FullName), QString::fromStdWString(item.ShortName));
        profile.log_name = T_ProfileKeeper::log_name_text(item.Obis);
        profile.extra_log_name = T_ProfileKeeper::log_name_text(item.MeasureProfileObis);
        profile.info_state = T_ProfileObject::C_Info_Absent;
        // Keyed by the measurement-profile name, not the item's own OBIS. When two items share
        // that name, the later insert replaces the earlier profile.
        unit_captured.insert(profile.extra_log_name, profile);
        // The type picks at most one display list; the clearable and all-items lists are filled
        // independently of it.
        if (item.Type == TSPS_EditableProfileItem::C_LCD_Main)
            lcd_main_items[unit] << item;
        else if (item.Type == TSPS_EditableProfileItem::C_LCD_Btn)
            lcd_button_items[unit] << item;
        if (item.EditAllowed_Clear)
            clear_items[unit] << item;
        editable_items[unit] << item;
    }
}

void T_EditableProfileKeeper::add_unit(const QString& unit)
{
    // Only missing keys are added; entries the unit already has are kept as they are.
    for (QMap<QString, T_Items>* map : {&lcd_main_items, &lcd_button_items, &clear_items, &editable_items})
        if (!map->contains(unit))
            map->insert(unit, T_Items());
    if (!captured.contains(unit))
        captured.insert(unit, {});
}

void T_EditableProfileKeeper::rm_unit(const QString& unit)
{
    // The unit leaves all five maps.
    for (QMap<QString, T_Items>* map : {&lcd_main_items, &lcd_button_items, &clear_items, &editable_items})
        map->remove(unit);
    captured.remove(unit);
}

// ================= capture lists =================

void T_EditableProfileKeeper::get_scipt_to_cptr_container(const QString& unit,
                                                          const Korvel::Elmeter::T_ScriptCmd_GetProfile* command,
                                                          E_ProfileType type)
{
    if (!command)
        return;
    // The command's LN is looked up among the measurement-profile keys. Only profiles registered
    // by add_unit_editabe_profiles are stored; any other read is ignored.
    const QString log_name = T_ProfileKeeper::log_name_text(command->LN);
    const auto unit_it = captured.find(unit);
    if (unit_it == captured.end() || !unit_it->contains(log_name))
        return;
    T_ProfileObject& profile = (*unit_it)[log_name];
    // A list the meter refused, or sent in a form not taken, keeps what was known of it, and no clock column is
    // made up for it.
    const T_MeterValue_ProfileColumns& columns = command->Rows.ProfileColumns;
    if (!columns.IsGood() && !columns.IsEmpty()) {
        profile.read_failure = T_ProfileKeeper::not_read_reason(columns);
        return;
    }
    // The old failure and columns are dropped before rebuilding, so repeated reads never pile up
    // columns.
    profile.read_failure.clear();
    profile.sub_objects.clear();
    profile.info_state = T_ProfileObject::C_Info_Known;
    profile.log_name = log_name;
    profile.profile_type = type;

    // The clock column comes first and the operation-time column second, each only when the read
    // list lacks it. The read columns then follow in the order they were read.
    if (adds_clock_columns(type))
        for (const auto& added : {add_sub_object(columns, clock_obis, clock_name, clock_class, value_attribute),
                                  add_sub_object(columns, top_obis, top_name, top_class, value_attribute)})
            if (added)
                profile.sub_objects << *added;
    qDebug() << "size " << columns.Items.size();
    for (const T_MeterValue_ProfileColumns::S_Item& item : columns.Items) {
        T_ProfileSubObject column = T_ProfileSubObject::from_capture_item(item);
        // Mandatory by the item that offers this measurement profile, not by an item with the
        // profile's own name.
        column.is_mandatory = is_mandatory_in_measure(unit, log_name, column.logical_name);
        profile.sub_objects << column;
    }
}

// The read list is that of a measurement profile, no item's own name: the item that offers it decides.
bool T_EditableProfileKeeper::is_mandatory_in_measure(const QString& unit, const QString& measure_name,
                                                      const QString& object_name) const
{
    // An unknown unit gives an empty list and so false.
    const T_Items items = editable_items.value(unit);
    // The later item, whose names the captured object carries.
    const auto item = std::find_if(items.crbegin(), items.crend(), [&](const TSPS_EditableProfileItem& candidate) {
        return T_ProfileKeeper::log_name_text(candidate.MeasureProfileObis) == measure_name;
    });
    return item != items.crend() && lists_object(*item, object_name);
}

// ================= queries =================

TSPS_EditableProfileItem T_EditableProfileKeeper::get_profile(const QString& unit, QString log_name,
                                                              bool& found) const
{
    // found stays false unless an item matches.
    found = false;
    const auto unit_it = editable_items.constFind(unit);
    if (unit_it == editable_items.cend()) {
        qDebug() << absent_unit_txt;
        return TSPS_EditableProfileItem();
    }
    // The first item whose own OBIS text matches wins; later items with the same name are never
    // returned.
    for (const TSPS_EditableProfileItem& item : *unit_it)
        if (T_ProfileKeeper::log_name_text(item.Obis) == log_name) {
            found = true;
            return item;
        }
    return TSPS_EditableProfileItem();
}

bool T_EditableProfileKeeper::is_mandatory(const QString& unit, const QString& log_name,
                                           const QString& object_name) const
{
    bool found = false;
    const TSPS_EditableProfileItem item = get_profile(unit, log_name, found);
    // An item that is not found, or one that lacks the object, gives false.
    return found && lists_object(item, object_name);
}

T_ProfileObject T_EditableProfileKeeper::get_captured(const QString& unit, const QString& log_name) const
{
    const auto unit_it = captured.constFind(unit);
    // An unknown unit or name gives the absent profile.
    if (unit_it == captured.cend())
        return T_ProfileObject::absent();
    return unit_it->value(log_name, T_ProfileObject::absent());
}

const T_EditableProfileKeeper::T_Items* T_EditableProfileKeeper::lcd_items(const QString& unit,
                                                                           E_LCDTypeWidget list) const
{
    const QMap<QString, T_Items>* map = nullptr;
    if (list == C_LCDType_Main)
        map = &lcd_main_items;
    else if (list == C_LCDType_Button)
        map = &lcd_button_items;
    else {
        qDebug() << "Переда неизвестный тип LCD видежта";
        return nullptr;
    }
    const auto unit_it = map->constFind(unit);
    if (unit_it == map->cend()) {
        qDebug() << absent_unit_txt;
        return nullptr;
    }
    // The pointer refers to the value stored in the map, so it is meant for use before the maps
    // change.
    return &*unit_it;
}

TSPS_EditableProfileItem T_EditableProfileKeeper::get_lcd_profile(const QString& unit, E_LCDTypeWidget list,
                                                                  bool& found) const
{
    found = false;
    const T_Items* items = lcd_items(unit, list);
    if (!items)
        return TSPS_EditableProfileItem();
    // Picks the smallest measurement-profile name. The <= lets a tie go to the later item: the
    // names B, A, A give the third item.
    const TSPS_EditableProfileItem* best = nullptr;
    QString best_name;
    for (const TSPS_EditableProfileItem& item : *items) {
        const QString name = T_ProfileKeeper::log_name_text(item.MeasureProfileObis);
        // A later item of the same name replaces the earlier one.
        if (!best || name <= best_name) {
            best = &item;
            best_name = name;
        }
    }
    // An empty list, or a missing list or unit, leaves found false and returns a default item.
    found = best != nullptr;
    return best ? *best : TSPS_EditableProfileItem();
}

QString T_EditableProfileKeeper::get_lcd_log_name(const QString& unit, E_LCDTypeWidget list) const
{
    const T_Items* items = lcd_items(unit, list);
    // The list's first item, which may differ from the item get_lcd_profile picks by name.
    return items && !items->isEmpty() ? T_ProfileKeeper::log_name_text(items->first().Obis) : QString();
}

QString T_EditableProfileKeeper::get_lcd_mlog_name(const QString& unit, E_LCDTypeWidget list) const
{
    const T_Items* items = lcd_items(unit, list);
    return items && !items->isEmpty() ? T_ProfileKeeper::log_name_text(items->first().MeasureProfileObis) : QString();
}

} // namespace Korvel::GUI
