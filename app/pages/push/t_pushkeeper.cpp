/*
 * Holds, per unit, the objects that each of the three push reasons may carry, and defines how the
 * push object types compare. add_unit converts every entry of a unit's push-settings reference
 * with to_push_possible_object and files the lists in the emergency, last-breath and long-down
 * maps. rm_unit drops the unit from all three maps. Every lookup goes through cget_container and
 * get_all, so an unknown unit or reason gives an empty list. get_object then gives the empty
 * object marked by lookup_state 1.
 */
#include "pages/push/t_pushkeeper.h"

#include <algorithm>
#include <array>

namespace Korvel::GUI {

using Korvel::Elmeter::TSPS_PushSettingsReference;
using T_RestrictionByDate = T_PushObject::T_Restriction::T_RestrictionByDate;

namespace {

// The scaler_unit attribute of the register classes.
constexpr uint8_t scaler_attribute = 3;

// QVariant compares a date restriction by its value, not by its bytes.
[[maybe_unused]] const bool date_restriction_compares = QMetaType::registerEqualsComparator<T_RestrictionByDate>();

} // namespace

bool T_PushPossibleObject::is_equal(const T_PushPossibleObject* other) const
{
    // Compares field by field and leaves lookup_state out, so the empty object of a failed lookup
    // equals a default-constructed one.
    return other && class_id == other->class_id && class_name == other->class_name &&
           full_name == other->full_name && short_name == other->short_name &&
           logical_name == other->logical_name && attribute == other->attribute &&
           is_mandatory == other->is_mandatory;
}

bool T_RestrictionByDate::is_equal(const T_RestrictionByDate& a, const T_RestrictionByDate& b)
{
    return a.from == b.from && a.to == b.to;
}

bool T_PushObject::T_Restriction::T_RestrictionByEntry::is_equal(const T_RestrictionByEntry& a,
                                                                  const T_RestrictionByEntry& b)
{
    return a.from == b.from && a.to == b.to;
}

bool T_PushObject::T_Restriction::is_equal(const T_Restriction& a, const T_Restriction& b)
{
    // Kinds must match as well as values, so kind 0 with an invalid value never equals kind 1. For
    // a date range, value equality goes through the comparator registered at the top of this file.
    return a.kind == b.kind && a.value == b.value;
}

void T_PushObject::set(const T_PushPossibleObject& possible)
{
    // Assigning through a reference to the base type copies only the base subobject.
    static_cast<T_PushPossibleObject&>(*this) = possible;
}

T_PushObject T_PushObject::create_scaler_object(const T_PushObject& src)
{
    // Example: a register entry with attribute 2 gives an entry with the same class, logical name
    // and data index, but with attribute 3.
    T_PushObject scaler = src;
    scaler.attribute = scaler_attribute;
    // Cleared because is_scaled marks a value that is followed by its scaler; the scaler entry
    // itself is not such a value.
    scaler.is_scaled = false;
    return scaler;
}

bool T_PushObject::is_equal(const T_PushObject& a, const T_PushObject& b)
{
    // The base comparison takes b by address; restrictions compare by kind and value.
    return a.T_PushPossibleObject::is_equal(&b) && a.data_index == b.data_index &&
           T_Restriction::is_equal(a.restriction, b.restriction) && a.is_scaled == b.is_scaled;
}

void T_PushKeeper::add_unit(const QString& unit, const TSPS_PushSettingsReference& list)
{
    // The array position is the reference channel: channel 0 fills emergency, 1 fills last_breath
    // and 2 fills long_down, which matches the E_PushReasons values used for lookups.
    const std::array<T_PushContainer*, TSPS_PushSettingsReference::C_ChannelCount> containers{&emergency, &last_breath,
                                                                                              &long_down};
    for (std::size_t reason = 0; reason < containers.size(); ++reason) {
        QVector<T_PushPossibleObject> objects;
        for (const auto& src : list.Info[reason].PossibleObjects)
            objects.append(to_push_possible_object(src));
        // insert replaces any list the unit already had, so adding the same unit again refreshes
        // its objects and does not double them.
        containers[reason]->insert(unit, objects);
    }
}

void T_PushKeeper::rm_unit(const QString& unit)
{
    for (T_PushContainer* container : {&emergency, &last_breath, &long_down})
        container->remove(unit);
}

QVector<T_PushPossibleObject> T_PushKeeper::get_all(QString unit, E_PushReasons reason) const
{
    const T_PushContainer* container = cget_container(reason);
    // A null container (reason outside 0..2) and a unit missing from the map both give an empty
    // list.
    return container ? container->value(unit) : QVector<T_PushPossibleObject>();
}

QVector<T_PushPossibleObject> T_PushKeeper::filtered(const QString& unit, E_PushReasons reason, bool mandatory) const
{
    QVector<T_PushPossibleObject> result;
    // Keeps the reference order.
    for (const T_PushPossibleObject& object : get_all(unit, reason))
        if (object.is_mandatory == mandatory)
            result.append(object);
    return result;
}

QVector<T_PushPossibleObject> T_PushKeeper::get_mandatories(QString unit, E_PushReasons reason) const
{
    return filtered(unit, reason, true);
}

QVector<T_PushPossibleObject> T_PushKeeper::get_not_mandatories(QString unit, E_PushReasons reason) const
{
    return filtered(unit, reason, false);
}

T_PushPossibleObject T_PushKeeper::get_object(QString unit, QString logical_name, E_PushReasons reason) const
{
    const QVector<T_PushPossibleObject> objects = get_all(unit, reason);
    // Neither class nor attribute is compared, so entries that differ only in those resolve to the
    // first one.
    const auto found = std::find_if(objects.begin(), objects.end(), [&logical_name](const T_PushPossibleObject& o) {
        return o.logical_name == logical_name;
    });
    if (found != objects.end())
        return *found;
    T_PushPossibleObject none;
    none.lookup_state = 1;
    return none;
}

bool T_PushKeeper::is_mandatory(QString unit, QString logical_name, E_PushReasons reason) const
{
    // An unknown name gives the empty object, whose is_mandatory is false, so it counts as
    // optional.
    return get_object(unit, logical_name, reason).is_mandatory;
}

const T_PushKeeper::T_PushContainer* T_PushKeeper::cget_container(E_PushReasons reason) const
{
    // There is no default label; any value other than the three named ones reaches the null return
    // below.
    switch (reason) {
    case C_PushReasons_Emergency:
        return &emergency;
    case C_PushReasons_LastBreath:
        return &last_breath;
    case C_PushReasons_LongDown:
        return &long_down;
    }
    return nullptr;
}

T_PushPossibleObject T_PushKeeper::to_push_possible_object(const TSPS_PushSettingsReference::S_PossibleObject& src)
{
    T_PushPossibleObject object;
    object.class_id = src.ObjectDef.ClassID;
    // The cast serves only the display-name lookup; class_id keeps the number as read.
    const auto class_id = static_cast<Korvel::Elmeter::E_COSEM_ICID>(src.ObjectDef.ClassID);
    object.class_name = QString::fromStdWString(Korvel::Elmeter::GetName_E_COSEM_ICID(class_id));
    object.full_name = QString::fromStdWString(src.FullName);
    object.short_name = QString::fromStdWString(src.ShortName);
    // This dotted-decimal text is the key that get_object matches against.
    object.logical_name = QString::fromStdWString(src.ObjectDef.Obis.GetAsDecString());
    object.attribute = static_cast<uint8_t>(src.ObjectDef.AttrMetNo);
    object.is_mandatory = src.IsMandatory;
    return object;
}

} // namespace Korvel::GUI
