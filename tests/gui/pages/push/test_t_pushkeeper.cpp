/*
 * Checks the push object keeper and the push object entry type. The keeper is filled per unit name
 * by add_unit from a settings reference, where Info slots 0, 1 and 2 feed the emergency, last
 * breath and long down lists. Queries by unit, reason and logical name read those lists, and
 * rm_unit drops one unit from every reason's container. The entry tests check how a scaler entry
 * is derived from a scaled value entry, what set takes over from a possible object, and which
 * fields take part in equality. The helpers build two references and one scaled voltage entry, and
 * object_texts turns a list into strings that compare in one expectation.
 */
#include "pages/push/t_pushkeeper.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <functional>
#include <iterator>
#include <string>

using Korvel::Elmeter::TObis;
using Korvel::Elmeter::TSPS_PushSettingsReference;
using Korvel::GUI::T_PushKeeper;
using Korvel::GUI::T_PushObject;
using Korvel::GUI::T_PushPossibleObject;
using T_RestrictionByDate = T_PushObject::T_Restriction::T_RestrictionByDate;
using T_RestrictionByEntry = T_PushObject::T_Restriction::T_RestrictionByEntry;

namespace {

constexpr auto emergency = T_PushKeeper::C_PushReasons_Emergency;
constexpr auto last_breath = T_PushKeeper::C_PushReasons_LastBreath;
constexpr auto long_down = T_PushKeeper::C_PushReasons_LongDown;
const auto no_reason = static_cast<T_PushKeeper::E_PushReasons>(3);

// Both names get the same text, so an object built without a name has empty full and short names.
TSPS_PushSettingsReference::S_PossibleObject possible_object(const wchar_t* obis, uint16_t class_id, uint8_t attribute,
                                                             bool mandatory, const wchar_t* name = L"")
{
    TSPS_PushSettingsReference::S_PossibleObject object(TObis(obis), class_id, attribute, mandatory);
    object.FullName = name;
    object.ShortName = name;
    return object;
}

// The voltage with its scaler first and mandatory, the clock after it; the last breath only the clock, listed
// twice; the power interruption one object of its own.
TSPS_PushSettingsReference first_reference()
{
    TSPS_PushSettingsReference ref;
    // The order here is the order get_all returns. The voltage appears twice, with attribute 2
    // mandatory and attribute 3 not, which lets the lookups show which of the two comes first.
    ref.Info[0].PossibleObjects = {possible_object(L"1.0.32.7.0.255", 3, 2, true, L"Напряжение фазы A"),
                                   possible_object(L"1.0.32.7.0.255", 3, 3, false),
                                   possible_object(L"0.0.1.0.0.255", 8, 2, false, L"Часы")};
    ref.Info[1].PossibleObjects = {possible_object(L"0.0.1.0.0.255", 8, 2, false),
                                   possible_object(L"0.0.1.0.0.255", 8, 2, false)};
    ref.Info[2].PossibleObjects = {possible_object(L"1.0.1.7.0.255", 3, 2, true)};
    ref.Info[0].DefaultSet = {possible_object(L"0.0.96.1.0.255", 1, 2, true)};
    return ref;
}

TSPS_PushSettingsReference second_reference()
{
    TSPS_PushSettingsReference ref;
    // Only slot 0 is filled, so registering this for an existing unit leaves its last breath and
    // long down lists empty.
    ref.Info[0].PossibleObjects = {possible_object(L"0.0.96.1.0.255", 1, 2, false)};
    return ref;
}

// "logical name attribute mandatory" per object.
QStringList object_texts(const QVector<T_PushPossibleObject>& objects)
{
    QStringList lines;
    for (const T_PushPossibleObject& object : objects)
        lines << QString("%1 %2 %3").arg(object.logical_name).arg(object.attribute).arg(object.is_mandatory);
    return lines;
}

T_PushObject scaled_voltage()
{
    T_PushObject object;
    object.class_id = 3;
    object.class_name = "Register";
    object.full_name = "Напряжение фазы A";
    object.logical_name = "1.0.32.7.0.255";
    object.attribute = 2;
    object.data_index = 4;
    object.restriction.kind = Korvel::Elmeter::C_Restriction_ByDate;
    const QDateTime from(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC);
    // The restriction runs from the start value to one month later.
    object.restriction.value = QVariant::fromValue(T_RestrictionByDate{from, from.addMonths(1)});
    object.is_scaled = true;
    return object;
}

} // namespace

TEST(PushKeeper, KeepsEachReasonsListInReferenceOrder)
{
    T_PushKeeper keeper;
    keeper.add_unit("U", first_reference());
    EXPECT_EQ(object_texts(keeper.get_all("U", emergency)),
              (QStringList{"1.0.32.7.0.255 2 1", "1.0.32.7.0.255 3 0", "0.0.1.0.0.255 2 0"}));
    EXPECT_EQ(object_texts(keeper.get_all("U", last_breath)), (QStringList{"0.0.1.0.0.255 2 0", "0.0.1.0.0.255 2 0"}));
    // Splitting into mandatory and not mandatory keeps the reference order within each part.
    EXPECT_EQ(object_texts(keeper.get_mandatories("U", emergency)), QStringList{"1.0.32.7.0.255 2 1"});
    EXPECT_EQ(object_texts(keeper.get_not_mandatories("U", emergency)),
              (QStringList{"1.0.32.7.0.255 3 0", "0.0.1.0.0.255 2 0"}));
    EXPECT_EQ(object_texts(keeper.get_all("U", long_down)), QStringList{"1.0.1.7.0.255 2 1"});

    // Index 2 of the emergency list is the clock, by the order in first_reference.
    const T_PushPossibleObject clock = keeper.get_all("U", emergency).at(2);
    EXPECT_EQ(clock.class_id, 8);
    const auto clock_class = Korvel::Elmeter::C_ICID_Clock;
    // The class name is derived from the class id through the library's name function, not taken
    // from the reference.
    EXPECT_EQ(clock.class_name, QString::fromStdWString(Korvel::Elmeter::GetName_E_COSEM_ICID(clock_class)));
    EXPECT_EQ(clock.full_name, "Часы");
    EXPECT_EQ(clock.short_name, "Часы");
    EXPECT_EQ(clock.lookup_state, 0u);

    // A second registration replaces every list: the emergency list is the new one, the others empty.
    keeper.add_unit("U", second_reference());
    EXPECT_EQ(object_texts(keeper.get_all("U", emergency)), QStringList{"0.0.96.1.0.255 2 0"});
    EXPECT_TRUE(keeper.get_all("U", last_breath).isEmpty());
    EXPECT_TRUE(keeper.get_all("U", long_down).isEmpty());
}

TEST(PushKeeper, LookupsFindTheExactTextOfARegisteredUnitAndReason)
{
    T_PushKeeper keeper;
    keeper.add_unit("U", first_reference());
    struct Case {
        const char* unit;
        const char* logical_name;
        T_PushKeeper::E_PushReasons reason;
        bool found;
        bool mandatory;
    };
    // Lookups compare text exactly. A leading zero in a group or a leading space fails, and so
    // does a lowercase unit name. An object is found only under the reason whose list holds it.
    const Case cases[] = {
        {"U", "1.0.32.7.0.255", emergency, true, true}, // the value comes first and decides
        {"U", "0.0.1.0.0.255", emergency, true, false},
        {"U", "1.0.1.7.0.255", long_down, true, true},
        {"U", "1.0.01.7.0.255", long_down, false, false},
        {"U", " 1.0.1.7.0.255", long_down, false, false},
        {"U", "1.0.1.7.0.255", emergency, false, false},
        {"U", "1.0.1.7.0.255", no_reason, false, false},
        {"u", "1.0.1.7.0.255", long_down, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.unit) + " " + c.logical_name + " " + std::to_string(c.reason));
        const T_PushPossibleObject object = keeper.get_object(c.unit, c.logical_name, c.reason);
        EXPECT_EQ(object.lookup_state, c.found ? 0u : 1u);
        EXPECT_EQ(object.logical_name, c.found ? c.logical_name : "");
        // Every found object in these cases has attribute 2; a failed lookup gives attribute 0 and
        // an empty logical name.
        EXPECT_EQ(object.attribute, c.found ? 2 : 0);
        EXPECT_EQ(keeper.is_mandatory(c.unit, c.logical_name, c.reason), c.mandatory);
    }
    EXPECT_TRUE(keeper.get_all("U", no_reason).isEmpty());
    EXPECT_TRUE(keeper.get_mandatories("U", no_reason).isEmpty());
    EXPECT_EQ(keeper.cget_container(no_reason), nullptr);
    // A negative reason value is also outside the containers and gives null.
    EXPECT_EQ(keeper.cget_container(static_cast<T_PushKeeper::E_PushReasons>(-1)), nullptr);
}

TEST(PushKeeper, RemovingAUnitDropsItsListsOnly)
{
    T_PushKeeper keeper;
    keeper.add_unit("U", first_reference());
    keeper.add_unit("V", second_reference());
    // Removing a unit that was never added changes nothing, as the loop below confirms.
    keeper.rm_unit("W");
    for (const auto reason : {emergency, last_breath, long_down})
        EXPECT_EQ(keeper.cget_container(reason)->keys(), (QStringList{"U", "V"}));
    EXPECT_EQ(keeper.get_all("U", emergency).size(), 3);

    keeper.rm_unit("U");
    for (const auto reason : {emergency, last_breath, long_down})
        EXPECT_EQ(keeper.cget_container(reason)->keys(), QStringList{"V"});
    EXPECT_TRUE(keeper.get_all("U", emergency).isEmpty());
}

TEST(PushObject, TheScalerEntryCopiesAllButAttributeAndScaledFlag)
{
    const T_PushObject value = scaled_voltage();
    // The scaler entry takes attribute 3 and drops the scaled flag.
    const T_PushObject scaler = T_PushObject::create_scaler_object(value);
    EXPECT_EQ(scaler.attribute, 3);
    EXPECT_FALSE(scaler.is_scaled);
    T_PushObject back = scaler;
    back.attribute = 2;
    back.is_scaled = true;
    // Putting back only those two fields makes the entries equal, which proves every other field
    // was copied.
    EXPECT_TRUE(T_PushObject::is_equal(back, value));

    // set takes over what the object is and keeps the entry's own data.
    T_PushPossibleObject clock;
    clock.class_id = 8;
    clock.logical_name = "0.0.1.0.0.255";
    clock.attribute = 2;
    T_PushObject entry = value;
    // set copies the class id, logical name and attribute of the clock, and keeps the data index,
    // scaled flag and restriction of the entry.
    entry.set(clock);
    EXPECT_TRUE(entry.is_equal(&clock));
    EXPECT_EQ(entry.data_index, 4);
    EXPECT_TRUE(entry.is_scaled);
    EXPECT_TRUE(T_PushObject::T_Restriction::is_equal(entry.restriction, value.restriction));
}

TEST(PushObject, EqualityComparesValues)
{
    const QDateTime start(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC);
    const QDateTime end(QDate(2026, 2, 1), QTime(0, 0), Qt::UTC);
    const QVariant by_date = QVariant::fromValue(T_RestrictionByDate{start, end});
    // Equal dates held apart, one of them in local time: only the values can tell.
    EXPECT_EQ(by_date, QVariant::fromValue(T_RestrictionByDate{start.toLocalTime(), QDateTime(end)}));
    EXPECT_NE(by_date, QVariant::fromValue(T_RestrictionByDate{start, end.addSecs(1)}));
    EXPECT_TRUE(T_RestrictionByEntry::is_equal({1, 5}, {1, 5}));
    EXPECT_FALSE(T_RestrictionByEntry::is_equal({1, 5}, {1, 6}));

    const T_PushObject base = scaled_voltage();
    // A null pointer never compares equal.
    EXPECT_FALSE(base.is_equal(nullptr));
    T_PushObject looked_up = base;
    // The lookup state is not part of equality, in either form of is_equal.
    looked_up.lookup_state = 1;
    EXPECT_TRUE(base.is_equal(&looked_up));
    EXPECT_TRUE(T_PushObject::is_equal(base, looked_up));

    // Each lambda changes one field. Every change must break equality, so each of these fields is
    // compared.
    const std::function<void(T_PushObject&)> changes[] = {
        [](T_PushObject& o) { o.class_id = 4; },
        [](T_PushObject& o) { o.short_name = "U A"; },
        [](T_PushObject& o) { o.attribute = 3; },
        [](T_PushObject& o) { o.is_mandatory = true; },
        [](T_PushObject& o) { o.data_index = 0; },
        [](T_PushObject& o) { o.restriction.kind = Korvel::Elmeter::C_Restriction_ByEntry; },
        [](T_PushObject& o) { o.restriction.value = QVariant(); },
        [](T_PushObject& o) { o.is_scaled = false; },
    };
    for (std::size_t i = 0; i < std::size(changes); ++i) {
        SCOPED_TRACE(i);
        T_PushObject other = base;
        changes[i](other);
        EXPECT_FALSE(T_PushObject::is_equal(base, other));
    }
}
