/*
 * Tests the keeper of editable profiles, which files each unit's editable items into lists by type
 * and clear flag and keeps one captured object per measurement profile name. Registration builds
 * those lists and empty captured objects. A capture-list read then fills the matching captured
 * object with columns, adding mandatory clock columns, and marks it known. Further tests cover the
 * static mappings from item type and protocol to profile type and from COSEM unit to physical
 * type, mandatory-object lookup, display-list lookups with their debug lines, and display-name
 * fallback.
 */
#include "store_fixtures.h"

#include "pages/profiles/t_editableprofilekeeper.h"

#include "script/zr_scmd_profile.h"

#include <gtest/gtest.h>

#include <memory>

using namespace Korvel::GUI;
using gui_test::DebugLines;
using Korvel::Elmeter::TObis;
using Item = Korvel::Elmeter::TSPS_EditableProfileItem;

namespace {

const QString editable_unit = QStringLiteral("U");

// Every item gets the full name "Полное " plus its OBIS and the same two mandatory objects, which
// later tests expect to see marked as mandatory columns.
Item item(const wchar_t* obis, Item::E_Type type, const wchar_t* measure, const wchar_t* short_name = L"",
          bool clear = false)
{
    Item result;
    result.Obis = TObis(obis);
    result.Type = type;
    result.MeasureProfileObis = TObis(measure);
    result.FullName = std::wstring(L"Полное ") + obis;
    result.ShortName = short_name;
    result.EditAllowed_Clear = clear;
    result.MandatoryObjects = {TObis(L"0.0.1.0.0.255"), TObis(L"0.0.96.8.0.255")};
    return result;
}

// A capture-list read of the profile with the columns.
std::unique_ptr<Korvel::Elmeter::T_ScriptCmd_GetProfile> capture_read(const wchar_t* profile,
                                                                      std::initializer_list<const wchar_t*> columns)
{
    // Each column is added as a capture object with class 3 and attribute 2.
    auto command = std::make_unique<Korvel::Elmeter::T_ScriptCmd_GetProfile>();
    command->LN = TObis(profile);
    for (const wchar_t* column : columns)
        command->Rows.ProfileColumns.AddCaptureObject(TObis(column), 3, 2);
    return command;
}

// Appending " *" to mandatory columns lets one list comparison check both the column order and the
// mandatory flags.
QStringList column_names(const T_ProfileObject& profile)
{
    QStringList names;
    for (const T_ProfileSubObject& column : profile.sub_objects)
        names << column.logical_name + (column.is_mandatory ? " *" : "");
    return names;
}

class EditableProfileKeeper : public ::testing::Test {
protected:
    // gtest builds a fresh fixture for each test, so no registration leaks from one test into
    // another.
    T_EditableProfileKeeper keeper;
};

// An item goes into every list its type and clear flag name, and its measurement profile gets one captured
// object; a later item of the same measurement profile gives that object its names.
TEST_F(EditableProfileKeeper, RegistrationSortsItemsIntoTheirLists)
{
    // Two profile items share the measurement profile 1.0.94.7.4.255, so four items yield three
    // captured objects.
    keeper.add_unit_editabe_profiles(editable_unit,
                                     {item(L"0.0.21.0.1.255", Item::C_LCD_Main, L"1.0.94.7.128.255", L"Основной", true),
                                      item(L"1.0.99.1.0.255", Item::C_Profile, L"1.0.94.7.4.255", L"Первый"),
                                      item(L"1.0.99.2.0.255", Item::C_Profile, L"1.0.94.7.4.255", L"Второй"),
                                      item(L"0.0.21.0.2.255", Item::C_LCD_Btn, L"1.0.94.7.129.255")});
    EXPECT_EQ(keeper.lcd_main_items[editable_unit].size(), 1);
    EXPECT_EQ(keeper.lcd_button_items[editable_unit].size(), 1);
    ASSERT_EQ(keeper.clear_items[editable_unit].size(), 1);
    EXPECT_EQ(keeper.clear_items[editable_unit][0].Obis, TObis(L"0.0.21.0.1.255"));
    // editable_items takes every item regardless of type.
    EXPECT_EQ(keeper.editable_items[editable_unit].size(), 4);
    // The keys come back in QMap string order: "1.0.94.7.12…" sorts before "1.0.94.7.4…" because
    // '1' < '4'.
    EXPECT_EQ(keeper.captured[editable_unit].keys(),
              (QStringList{"1.0.94.7.128.255", "1.0.94.7.129.255", "1.0.94.7.4.255"}));

    const T_ProfileObject shared = keeper.get_captured(editable_unit, "1.0.94.7.4.255");
    // The later item with the same measurement profile overwrites the names, so the log name is
    // the second profile's, not the first's.
    EXPECT_EQ(shared.log_name, "1.0.99.2.0.255");
    EXPECT_EQ(shared.extra_log_name, "1.0.94.7.4.255");
    EXPECT_EQ(shared.short_name, "Второй");
    EXPECT_EQ(shared.full_name, "Полное 1.0.99.2.0.255");
    // Registration alone leaves the object absent; only a capture-list read makes it known.
    EXPECT_EQ(shared.info_state, T_ProfileObject::C_Info_Absent);

    // An unknown measurement name, like an unknown unit, answers a default object rather than
    // failing.
    const T_ProfileObject unknown = keeper.get_captured(editable_unit, "1.0.94.7.5.255");
    EXPECT_EQ(unknown.info_state, T_ProfileObject::C_Info_Absent);
    EXPECT_EQ(unknown.profile_type, C_ProfType_None);
    EXPECT_TRUE(unknown.log_name.isEmpty());
    EXPECT_EQ(keeper.get_captured("V", "1.0.94.7.4.255").info_state, T_ProfileObject::C_Info_Absent);
}

// A second registration of a unit replaces its lists; add_unit keeps what is there; removal clears all.
TEST_F(EditableProfileKeeper, RegisteringAgainNeverListsAnItemTwice)
{
    const std::vector<Item> items{item(L"0.0.21.0.1.255", Item::C_LCD_Main, L"1.0.94.7.128.255", L"", true),
                                  item(L"1.0.99.1.0.255", Item::C_Profile, L"1.0.94.7.4.255")};
    keeper.add_unit_editabe_profiles(editable_unit, items);
    const auto read = capture_read(L"1.0.94.7.4.255", {L"0.0.1.0.0.255"});
    // The capture read makes the object known, and add_unit must not reset it.
    keeper.get_scipt_to_cptr_container(editable_unit, read.get(), C_ProfType_Profiles_P0);
    keeper.add_unit(editable_unit);
    EXPECT_EQ(keeper.get_captured(editable_unit, "1.0.94.7.4.255").info_state, T_ProfileObject::C_Info_Known);

    // Registering the same items again replaces the lists, so the counts stay at 1, 1 and 2 rather
    // than doubling, and the captured object returns to absent.
    keeper.add_unit_editabe_profiles(editable_unit, items);
    EXPECT_EQ(keeper.lcd_main_items[editable_unit].size(), 1);
    EXPECT_EQ(keeper.clear_items[editable_unit].size(), 1);
    EXPECT_EQ(keeper.editable_items[editable_unit].size(), 2);
    EXPECT_EQ(keeper.get_captured(editable_unit, "1.0.94.7.4.255").info_state, T_ProfileObject::C_Info_Absent);

    // add_unit for a new unit creates an empty entry in each of the four item maps.
    keeper.add_unit("V");
    for (const auto* map : {&keeper.lcd_main_items, &keeper.lcd_button_items, &keeper.clear_items,
                            &keeper.editable_items})
        EXPECT_TRUE(map->contains("V") && map->value("V").isEmpty());
    // Removal drops only this unit; "V" stays in the captured map.
    keeper.rm_unit(editable_unit);
    for (const auto* map : {&keeper.lcd_main_items, &keeper.lcd_button_items, &keeper.clear_items,
                            &keeper.editable_items})
        EXPECT_FALSE(map->contains(editable_unit));
    EXPECT_FALSE(keeper.captured.contains(editable_unit));
    EXPECT_TRUE(keeper.captured.contains("V"));
}

// Item type and protocol to profile type: an event journal is a journal.
TEST(EditableProfileKeeperTypes, ItemTypesMapToProfileTypes)
{
    // Table-driven: an unknown protocol, an unknown type, and the out-of-range value 9 all map to
    // no profile type.
    const std::tuple<Item::E_Type, E_Protocols, E_ProfileType> cases[] = {
        {Item::C_Profile, C_Prot_DLMS, C_ProfType_Profiles_P0},
        {Item::C_Profile, C_Prot_GOST, C_ProfType_Profiles_P1},
        {Item::C_Profile, C_Prot_Unknown, C_ProfType_None},
        {Item::C_History, C_Prot_GOST, C_ProfType_Archives_P1},
        {Item::C_Events, C_Prot_DLMS, C_ProfType_Journals_P0},
        {Item::C_Events, C_Prot_GOST, C_ProfType_Journals_P1},
        {Item::C_LCD_Main, C_Prot_GOST, C_ProfType_LCDMain_P1},
        {Item::C_LCD_Btn, C_Prot_DLMS, C_ProfType_LCDButton_P0},
        {Item::C_Unknown, C_Prot_DLMS, C_ProfType_None},
        {static_cast<Item::E_Type>(9), C_Prot_DLMS, C_ProfType_None},
    };
    for (const auto& [type, protocol, expected] : cases)
        EXPECT_EQ(T_EditableProfileKeeper::get_editable_item_type(type, protocol), expected) << type << " " << protocol;

    // Neighbouring codes land in different classes: 33 and 35 give current/voltage while 34 gives
    // other, and 0 also falls to other.
    const std::pair<int, T_ProfileSubObject::E_PhysicalType> units[] = {
        {25, T_ProfileSubObject::C_PhysType_Other},  {26, T_ProfileSubObject::C_PhysType_Energy},
        {27, T_ProfileSubObject::C_PhysType_Power},  {29, T_ProfileSubObject::C_PhysType_Power},
        {30, T_ProfileSubObject::C_PhysType_Energy}, {32, T_ProfileSubObject::C_PhysType_Energy},
        {33, T_ProfileSubObject::C_PhysType_CurrentVoltage}, {34, T_ProfileSubObject::C_PhysType_Other},
        {35, T_ProfileSubObject::C_PhysType_CurrentVoltage}, {0, T_ProfileSubObject::C_PhysType_Other},
    };
    for (const auto& [cosem_unit, expected] : units)
        EXPECT_EQ(T_EditableProfileKeeper::get_phys_type(static_cast<Korvel::Elmeter::E_COSEM_Unit>(cosem_unit)),
                  expected)
            << cosem_unit;
}

// A capture list read for a registered measurement profile gains the clock and the operating time it lacks,
// first, except for the GOST display lists; the columns the profile's item must keep are marked.
TEST_F(EditableProfileKeeper, ACaptureListGainsTheClockColumnsItLacks)
{
    keeper.add_unit_editabe_profiles(editable_unit, {item(L"1.0.99.1.0.255", Item::C_Profile, L"1.0.94.7.4.255")});
    // The read already holds the clock, so only the operating-time column can be missing.
    const auto read = capture_read(L"1.0.94.7.4.255", {L"0.0.1.0.0.255", L"1.0.1.8.0.255"});
    struct Case {
        E_ProfileType type;
        QStringList columns;
    };
    // For the GOST display lists (LCDMain_P1, LCDButton_P1) the operating-time column is not
    // added; every other case puts it first, ahead of the clock.
    const Case cases[] = {
        {C_ProfType_Profiles_P0, {"0.0.96.8.0.255 *", "0.0.1.0.0.255 *", "1.0.1.8.0.255"}},
        {C_ProfType_Journals_P1, {"0.0.96.8.0.255 *", "0.0.1.0.0.255 *", "1.0.1.8.0.255"}},
        {C_ProfType_LCDMain_P0, {"0.0.96.8.0.255 *", "0.0.1.0.0.255 *", "1.0.1.8.0.255"}},
        {C_ProfType_LCDMain_P1, {"0.0.1.0.0.255 *", "1.0.1.8.0.255"}},
        {C_ProfType_LCDButton_P1, {"0.0.1.0.0.255 *", "1.0.1.8.0.255"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // Every case reads into the same container, so each read must replace the columns; if
        // columns accumulated, later cases would show duplicates.
        keeper.get_scipt_to_cptr_container(editable_unit, read.get(), c.type);
        const T_ProfileObject captured = keeper.get_captured(editable_unit, "1.0.94.7.4.255");
        EXPECT_EQ(column_names(captured), c.columns);
        EXPECT_EQ(captured.info_state, T_ProfileObject::C_Info_Known);
        EXPECT_EQ(captured.profile_type, c.type);
        // The captured object takes the measurement profile's name from the read, not the profile
        // item's name.
        EXPECT_EQ(captured.log_name, "1.0.94.7.4.255");
    }
    // Read again as P0 so that column 0 is the added operating-time column, whose fields are
    // checked next.
    keeper.get_scipt_to_cptr_container(editable_unit, read.get(), C_ProfType_Profiles_P0);
    const T_ProfileObject captured = keeper.get_captured(editable_unit, "1.0.94.7.4.255");
    EXPECT_EQ(captured.sub_objects[0].full_name, "Время операции");
    EXPECT_EQ(captured.sub_objects[0].class_id, 3);
    EXPECT_EQ(captured.sub_objects[0].attribute, 2);
    EXPECT_EQ(captured.sub_objects[0].physical_type, T_ProfileSubObject::C_PhysType_Other);

    // A name never registered, an unknown unit and no command leave everything as it was.
    const QMap<QString, QMap<QString, T_ProfileObject>> before = keeper.captured;
    const auto stranger = capture_read(L"1.0.94.7.5.255", {L"1.0.1.8.0.255"});
    keeper.get_scipt_to_cptr_container(editable_unit, stranger.get(), C_ProfType_Profiles_P0);
    keeper.get_scipt_to_cptr_container("V", read.get(), C_ProfType_Profiles_P0);
    // A null command is accepted and ignored.
    keeper.get_scipt_to_cptr_container(editable_unit, nullptr, C_ProfType_Profiles_P0);
    EXPECT_EQ(keeper.captured.keys(), before.keys());
    EXPECT_EQ(keeper.captured[editable_unit].keys(), before[editable_unit].keys());
    EXPECT_FALSE(keeper.captured.contains("V"));
}

// An object is mandatory only in the mandatory list of the item registered under the profile's own name.
TEST_F(EditableProfileKeeper, MandatoryObjectsComeFromTheProfilesOwnItem)
{
    keeper.add_unit_editabe_profiles(editable_unit, {item(L"1.0.99.1.0.255", Item::C_Profile, L"1.0.94.7.4.255")});
    // Only the item's own name, 1.0.99.1.0.255, carries the mandatory list; the same object under
    // the measurement name is not mandatory.
    EXPECT_TRUE(keeper.is_mandatory(editable_unit, "1.0.99.1.0.255", "0.0.96.8.0.255"));
    EXPECT_FALSE(keeper.is_mandatory(editable_unit, "1.0.99.1.0.255", "1.0.1.8.0.255"));
    EXPECT_FALSE(keeper.is_mandatory(editable_unit, "1.0.94.7.4.255", "0.0.96.8.0.255"));
    EXPECT_FALSE(keeper.is_mandatory("V", "1.0.99.1.0.255", "0.0.96.8.0.255"));

    // found starts true, so the call has to clear it for an unregistered profile of a known unit.
    bool found = true;
    EXPECT_EQ(keeper.get_profile(editable_unit, "1.0.99.2.0.255", found).Obis, TObis());
    EXPECT_FALSE(found);
    EXPECT_EQ(keeper.get_profile(editable_unit, "1.0.99.1.0.255", found).Obis, TObis(L"1.0.99.1.0.255"));
    EXPECT_TRUE(found);
    DebugLines debug;
    keeper.get_profile("V", "1.0.99.1.0.255", found);
    EXPECT_FALSE(found);
    // An unknown unit prints exactly one debug line; the unknown profile of a known unit is not
    // checked for one.
    EXPECT_EQ(debug.with("В хранилище изменяемых профилей устройство отсутствует").size(), 1);
}

// The display lists: the item of the smallest measurement-profile name, the names of the first item; an
// unknown list or unit is told and answered empty.
TEST_F(EditableProfileKeeper, DisplayListLookups)
{
    keeper.add_unit_editabe_profiles(editable_unit,
                                     {item(L"0.0.21.0.3.255", Item::C_LCD_Main, L"1.0.94.7.130.255", L"Третий"),
                                      item(L"0.0.21.0.1.255", Item::C_LCD_Main, L"1.0.94.7.128.255", L"Первый"),
                                      item(L"0.0.21.0.2.255", Item::C_LCD_Main, L"1.0.94.7.128.255", L"Второй")});
    keeper.add_unit_editabe_profiles("V", {});
    bool found = false;
    // Two items share the smallest name 1.0.94.7.128.255, and the later one, "Второй", is
    // answered; the log names instead come from the first item registered (0.0.21.0.3.255 and
    // 1.0.94.7.130.255).
    EXPECT_EQ(keeper.get_lcd_profile(editable_unit, C_LCDType_Main, found).ShortName, L"Второй");
    EXPECT_TRUE(found);
    EXPECT_EQ(keeper.get_lcd_log_name(editable_unit, C_LCDType_Main), "0.0.21.0.3.255");
    EXPECT_EQ(keeper.get_lcd_mlog_name(editable_unit, C_LCDType_Main), "1.0.94.7.130.255");

    DebugLines debug;
    // An empty button list of a known unit, and a unit registered with no items, answer empty
    // without printing anything.
    for (const auto& [who, list] : {std::pair<QString, int>{editable_unit, C_LCDType_Button}, {"V", C_LCDType_Main}}) {
        found = true;
        keeper.get_lcd_profile(who, static_cast<E_LCDTypeWidget>(list), found);
        EXPECT_FALSE(found) << who.toStdString();
        EXPECT_TRUE(keeper.get_lcd_log_name(who, static_cast<E_LCDTypeWidget>(list)).isEmpty());
        EXPECT_TRUE(keeper.get_lcd_mlog_name(who, static_cast<E_LCDTypeWidget>(list)).isEmpty());
    }
    EXPECT_TRUE(debug.lines.isEmpty());

    found = true;
    // A type value outside the known display types prints its own debug line.
    keeper.get_lcd_profile(editable_unit, static_cast<E_LCDTypeWidget>(2), found);
    EXPECT_FALSE(found);
    EXPECT_EQ(debug.with("Переда неизвестный тип LCD видежта").size(), 1);
    // A unit never registered prints the missing-unit line, unlike "V", which was registered
    // empty.
    EXPECT_TRUE(keeper.get_lcd_log_name("W", C_LCDType_Main).isEmpty());
    EXPECT_EQ(debug.with("В хранилище изменяемых профилей устройство отсутствует").size(), 1);
}

// The name shown for an item or a read command: the short one, else the full one.
TEST(EditableProfileKeeperNames, TheShortNameElseTheFullName)
{
    Item named = item(L"1.0.99.1.0.255", Item::C_Profile, L"1.0.94.7.4.255", L"Основной");
    EXPECT_EQ(T_EditableProfileKeeper::get_editable_item_name(named), "Основной");
    named.ShortName.clear();
    // With the short name cleared, the full name built by item() is shown.
    EXPECT_EQ(T_EditableProfileKeeper::get_editable_item_name(named), "Полное 1.0.99.1.0.255");

    Korvel::Elmeter::T_ScriptCmd_GetProfile command;
    command.ProfileFullName = L"Профиль нагрузки";
    EXPECT_EQ(T_EditableProfileKeeper::get_editable_item_name(&command), "Профиль нагрузки");
    command.ProfileShortName = L"Профиль";
    // The short name wins once set; a null command gives an empty name.
    EXPECT_EQ(T_EditableProfileKeeper::get_editable_item_name(&command), "Профиль");
    EXPECT_TRUE(T_EditableProfileKeeper::get_editable_item_name(nullptr).isEmpty());
}

} // namespace
