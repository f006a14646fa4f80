/*
 * Checks a store of each unit's port titles: add_unit registers a unit's HDLC support flags and
 * its module count, rm_unit drops it, and get_interfaces and get_cm_interfaces answer per unit.
 * With true a query gives only the titles of supported slots, with false the full list of eight. A
 * module query answers only for module numbers below the registered count.
 */
#include "gui_fixtures.h"

#include "pages/interfaces/t_interfaceskeeper.h"

#include <initializer_list>

using namespace Korvel::GUI;

namespace {

// The meter title for each slot 0 to 7; slots 4 to 7 all share one title.
const QStringList all_meter_titles{"Опто-порт", "RS-485", "Модем", "RS-485 (дополнительный)",
                                   "Не определен", "Не определен", "Не определен", "Не определен"};
// The module list names only slot 2; every other slot has the shared title.
const QStringList all_module_titles{"Не определен", "Не определен", "Порт модема", "Не определен",
                                    "Не определен", "Не определен", "Не определен", "Не определен"};

// Only the listed slots are marked supported; slot numbers must stay below eight, the size of each
// title list.
Korvel::Elmeter::T_InterfacesInfo with_slots(std::initializer_list<unsigned> supported)
{
    Korvel::Elmeter::T_InterfacesInfo info;
    for (unsigned slot : supported)
        info.HDLC_Supported[slot] = true;
    return info;
}

// A unit's supported meter ports by the slots its model marks; the full list is always the eight titles.
TEST(InterfacesKeeper, MeterPortsBySupportedSlots)
{
    struct Case {
        const char* name;
        std::initializer_list<unsigned> slots_supported;
        QStringList supported;
    };
    const Case cases[] = {
        {"optical and modem port", {0, 2}, {"Опто-порт", "Модем"}},
        {"all four ports", {0, 1, 2, 3}, {"Опто-порт", "RS-485", "Модем", "RS-485 (дополнительный)"}},
        {"a slot without a port of its own", {5}, {"Не определен"}},
        {"none", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        T_InterfacesKeeper store(nullptr);
        store.add_unit("U", with_slots(c.slots_supported), 0);
        EXPECT_EQ(store.get_interfaces("U", true), c.supported);
        EXPECT_EQ(store.get_interfaces("U", false), all_meter_titles);
    }
}

// Modules 0 to count - 1 each have the modem port alone; no other module, and none with a count of 0.
TEST(InterfacesKeeper, ModulePortsByModuleCount)
{
    T_InterfacesKeeper store(nullptr);
    store.add_unit("U", with_slots({0}), 2);
    for (uint8_t module : {0, 1}) {
        EXPECT_EQ(store.get_cm_interfaces("U", module, true), QStringList{"Порт модема"});
        EXPECT_EQ(store.get_cm_interfaces("U", module, false), all_module_titles);
    }
    // With a count of 2, module 2 is out of range, so even the full list is empty.
    EXPECT_TRUE(store.get_cm_interfaces("U", 2, false).isEmpty());

    store.add_unit("U", with_slots({0}), 0);
    EXPECT_TRUE(store.get_cm_interfaces("U", 0, false).isEmpty());
}

// A second registration replaces the first; a removed unit and one never added have empty lists.
TEST(InterfacesKeeper, RegistrationReplacesAndRemovalEmpties)
{
    T_InterfacesKeeper store(nullptr);
    store.add_unit("U", with_slots({0, 1, 2, 3}), 3);
    // Replaces the first registration: only slot 2 stays supported, and the count drops from 3 to
    // 1.
    store.add_unit("U", with_slots({2}), 1);
    EXPECT_EQ(store.get_interfaces("U", true), QStringList{"Модем"});
    // Module 1 was valid under the count of 3 but is out of range under the new count of 1.
    EXPECT_TRUE(store.get_cm_interfaces("U", 1, false).isEmpty());

    store.add_unit("V", with_slots({0}), 1);
    store.rm_unit("U");
    // Removing a unit never added must leave the other units as they were.
    store.rm_unit("never added");
    for (const QString& unit : {QString("U"), QString("never added")}) {
        EXPECT_TRUE(store.get_interfaces(unit, false).isEmpty());
        EXPECT_TRUE(store.get_cm_interfaces(unit, 0, false).isEmpty());
    }
    EXPECT_EQ(store.get_interfaces("V", true), QStringList{"Опто-порт"});
    EXPECT_EQ(store.get_cm_interfaces("V", 0, true), QStringList{"Порт модема"});
}

} // namespace
