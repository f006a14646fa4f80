/*
 * Tests the profile store on two levels. At the first level, a fixture registers one unit with
 * captions of two profiles, one archive and one journal; the tests then inject reads and query
 * composition, periods, column headers and failure reasons, and check that re-registering resets a
 * unit and that removing it empties every entry. Static functions that map profile types and
 * protocols to script types are checked case by case. The second level connects units of a test
 * meter through the frame. There it checks that each unit's lists match the meter model in the
 * text order of their logical names, that a repeated connection adds nothing twice, and that
 * removal clears every map.
 */
#include "engine_fixtures.h"
#include "store_fixtures.h"

#include "pages/profiles/t_editableprofilekeeper.h"
#include "pages/profiles/t_profilekeeper.h"
#include "shell/t_framewidget.h"

#include "script/zr_scmd_profile.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

using namespace Korvel::GUI;
using gui_test::captions;
using gui_test::DebugLines;
using gui_test::S_ProfileRead;
using gui_test::main_profile;
using gui_test::second_profile;
using Korvel::Elmeter::T_MeterScript;
using Korvel::System::TDateTime;

namespace {

// Unit name every fixture test registers in SetUp; "V" stays unregistered except where a test
// registers it itself.
const QString unit = QStringLiteral("U");

// Each test starts from a keeper whose unit U already holds these captions and no editable items.
class ProfileKeeper : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The four lists in the order the helper takes them: profiles, archives, journals,
        // editable items. The two profiles are given out of text order on purpose.
        gui_test::register_unit(keeper, unit,
                                {captions({{L"1.0.99.2.0.255", L"Профиль № 2", L"Дополнительный"},
                                           {L"1.0.99.1.0.255", L"Профиль № 1", L"Основной"}}),
                                 captions({{L"1.0.98.1.0.255", L"Месячный архив", L"Месячный"}}),
                                 captions({{L"0.0.99.98.0.255", L"Журнал напряжения", L"Напряжение"}}),
                                 {}});
    }

    // The main profile read with three rows of half an hour.
    S_ProfileRead main_read() const
    {
        // A capture period of 1800 seconds, which the keeper later reports as 30 minutes.
        S_ProfileRead read{main_profile, 1800, 3, 4000, gui_test::load_profile_columns(), {}};
        // Rows at 00:30, 01:30 and 02:30 with operating times 100, 101 and 102 and an energy value
        // of 7 each; these counts are checked in RegisteringAReadUnitAgainDropsItsRows.
        for (unsigned char hour = 0; hour < 3; ++hour)
            read.rows.push_back(gui_test::load_profile_row(TDateTime(2024, 5, 1, hour, 30, 0, 0), 100 + hour, 7));
        return read;
    }

    QWidget parent;
    T_ProfileKeeper keeper{&parent};
};

// Each kind and protocol has its container; the module journals' container no registration fills.
TEST_F(ProfileKeeper, EachTypeHasItsContainerAndTheModuleJournalsStayEmpty)
{
    // Raw type value and the container cget_container must return. The P0 and P1 variants share a
    // container, 6 is the module journals, and 11 and -1 fall outside the table and get nullptr.
    const std::pair<int, const T_ProfileContainer*> cases[] = {
        {0, &keeper.profiles},       {1, &keeper.profiles},        {2, &keeper.archives},
        {3, &keeper.archives},       {4, &keeper.journals},        {5, &keeper.journals},
        {6, &keeper.cm_journals},    {7, &keeper.lcd_main_lists},  {8, &keeper.lcd_main_lists},
        {9, &keeper.lcd_button_lists}, {10, &keeper.lcd_button_lists}, {11, nullptr},
        {-1, nullptr},
    };
    for (const auto& [type, container] : cases)
        EXPECT_EQ(keeper.cget_container(static_cast<E_ProfileType>(type)), container) << type;

    // A second registration with only a profile caption: nothing creates a module-journal entry,
    // so cm_journals stays empty.
    gui_test::register_unit(keeper, unit, {captions({{L"0.0.99.98.0.255", L"Журнал", L""}}), {}, {}, {}});
    EXPECT_TRUE(keeper.cm_journals.isEmpty());
    // With no module-journal entry for the unit, the injection fails and every later query answers
    // as absent.
    EXPECT_FALSE(gui_test::inject_read(keeper, unit, C_ProfType_CMJournals, main_read()));
    EXPECT_EQ(keeper.get_profile_info(unit, "0.0.99.98.0.255", C_ProfType_CMJournals).info_state,
              T_ProfileObject::C_Info_Absent);
    EXPECT_FALSE(keeper.has_profile_info(unit, "0.0.99.98.0.255", C_ProfType_CMJournals));
    EXPECT_TRUE(keeper.get_profile_info_names(unit, "0.0.99.98.0.255", C_ProfType_CMJournals).isEmpty());
}

// A unit's profiles are kept in the text order of their logical names; a later caption of the same logical
// name replaces the earlier one; the display lists start empty.
TEST_F(ProfileKeeper, RegistrationKeepsOneProfilePerLogicalNameInTextOrder)
{
    keeper.add_unit_profiles(unit, captions({{L"1.0.99.2.0.255", L"Профиль № 2", L"Дополнительный"},
                                             {L"1.0.99.10.0.255", L"Профиль № 10", L""},
                                             {L"1.0.99.2.0.255", L"Второй профиль", L"Второй"}}));
    const T_ProfileMap& map = keeper.profiles[unit];
    EXPECT_EQ(map.keys(), (QStringList{"1.0.99.10.0.255", "1.0.99.2.0.255"}));
    const T_ProfileObject second = map.value(second_profile);
    EXPECT_EQ(second.full_name, "Второй профиль");
    EXPECT_EQ(second.short_name, "Второй");
    // A freshly registered profile is not yet read, may be written in both period and capture
    // list, and has no type until a read gives it one.
    EXPECT_EQ(second.info_state, T_ProfileObject::C_Info_NotRead);
    EXPECT_TRUE(second.write_period);
    EXPECT_TRUE(second.write_capture_list);
    EXPECT_EQ(second.profile_type, C_ProfType_None);

    // add_unit_profiles touched only the profiles: the archive and journal from SetUp stay, and
    // both LCD lists exist but are empty.
    EXPECT_EQ(keeper.archives[unit].keys(), QStringList{"1.0.98.1.0.255"});
    EXPECT_EQ(keeper.journals[unit].keys(), QStringList{"0.0.99.98.0.255"});
    ASSERT_TRUE(keeper.lcd_main_lists.contains(unit));
    ASSERT_TRUE(keeper.lcd_button_lists.contains(unit));
    EXPECT_TRUE(keeper.lcd_main_lists[unit].isEmpty());
    EXPECT_TRUE(keeper.lcd_button_lists[unit].isEmpty());
}

// Absent and never-read profiles have no composition; a read one answers with its period in minutes and
// its column names, with and without the clock.
TEST_F(ProfileKeeper, QueriesAnswerForAbsentUnreadAndReadProfiles)
{
    // A logical name the unit never registered yields a default object: absent, nameless, no type,
    // write flags set.
    const T_ProfileObject absent = keeper.get_profile_info(unit, "1.0.99.3.0.255", C_ProfType_Profiles_P0);
    EXPECT_EQ(absent.info_state, T_ProfileObject::C_Info_Absent);
    EXPECT_TRUE(absent.full_name.isEmpty());
    EXPECT_EQ(absent.profile_type, C_ProfType_None);
    EXPECT_TRUE(absent.write_period && absent.write_capture_list);
    EXPECT_EQ(keeper.get_profile_info(unit, main_profile, C_ProfType_Profiles_P0).info_state,
              T_ProfileObject::C_Info_NotRead);
    // Neither the absent nor the unread profile has a composition or rows.
    for (const QString& name : {QStringLiteral("1.0.99.3.0.255"), main_profile}) {
        EXPECT_FALSE(keeper.has_profile_info(unit, name, C_ProfType_Profiles_P0)) << name.toStdString();
        EXPECT_FALSE(keeper.has_profile_rows(unit, name, C_ProfType_Profiles_P0)) << name.toStdString();
    }

    // First the composition only, injected as P1. Because P0 and P1 share the profiles container,
    // the P0 queries below see it. 1800 s becomes 30 minutes.
    S_ProfileRead read = main_read();
    const std::vector<std::vector<Korvel::System::TVariant>> rows = read.rows;
    read.rows.clear();
    ASSERT_TRUE(gui_test::inject_read(keeper, unit, C_ProfType_Profiles_P1, read));
    EXPECT_TRUE(keeper.has_profile_info(unit, main_profile, C_ProfType_Profiles_P0));
    EXPECT_FALSE(keeper.has_profile_rows(unit, main_profile, C_ProfType_Profiles_P0));
    EXPECT_EQ(keeper.get_profile_period(unit, main_profile, C_ProfType_Profiles_P1), 30);
    // The unread second profile has no period, so 0.
    EXPECT_EQ(keeper.get_profile_period(unit, second_profile, C_ProfType_Profiles_P0), 0);

    // Now the rows as P0. The same name under archives, or under the unregistered unit V, still
    // has none.
    read.rows = rows;
    ASSERT_TRUE(gui_test::inject_read(keeper, unit, C_ProfType_Profiles_P0, read));
    EXPECT_TRUE(keeper.has_profile_rows(unit, main_profile, C_ProfType_Profiles_P0));
    EXPECT_FALSE(keeper.has_profile_rows(unit, main_profile, C_ProfType_Archives_P0));
    EXPECT_FALSE(keeper.has_profile_rows("V", main_profile, C_ProfType_Profiles_P0));

    // The plain names include the clock column. The header variant leaves out the time stamp, so
    // it is one shorter. Each header is "name\nlogical name\nunit", and the operating time's unit
    // is empty, so that header ends with a newline.
    const QStringList names = keeper.get_profile_info_names(unit, main_profile, C_ProfType_Profiles_P0);
    EXPECT_EQ(names, (QStringList{"Часы", "Время операции", "Активная энергия, импорт"}));
    T_DataViewCustomStruct view;
    const QStringList headers =
        keeper.get_profile_info_names_lognames(unit, main_profile, C_ProfType_Profiles_P0, view);
    EXPECT_EQ(headers.size(), names.size() - 1);
    EXPECT_EQ(headers, (QStringList{"Время операции\n0.0.96.8.0.255\n", "Активная энергия, импорт\n1.0.1.8.0.255\nВт·ч"}));
    // The kilo view puts the prefix before the unit: Вт·ч becomes кВт·ч.
    view.val_view.e_val_view = T_DataViewCustomStructAction::C_ValView_Kilo;
    EXPECT_EQ(keeper.get_profile_info_names_lognames(unit, main_profile, C_ProfType_Profiles_P0, view).last(),
              "Активная энергия, импорт\n1.0.1.8.0.255\nкВт·ч");
    // No composition read, so no headers.
    EXPECT_TRUE(keeper.get_profile_info_names_lognames(unit, second_profile, C_ProfType_Profiles_P0, view).isEmpty());
}

// Registering a read unit again starts its profiles afresh, rows included.
TEST_F(ProfileKeeper, RegisteringAReadUnitAgainDropsItsRows)
{
    // A read fills the parallel arrays: three time stamps, three operating times and three values
    // in the energy column. Sub-object 0 is marked as the time stamp and 1 as the operating time.
    ASSERT_TRUE(gui_test::inject_read(keeper, unit, C_ProfType_Profiles_P0, main_read()));
    const T_ProfileObject read = keeper.get_profile_info(unit, main_profile, C_ProfType_Profiles_P0);
    EXPECT_EQ(read.time_stamps.size(), 3);
    EXPECT_EQ(read.operating_times, (QVector<quint64>{100, 101, 102}));
    EXPECT_EQ(read.sub_objects[2].values.size(), 3);
    EXPECT_TRUE(read.sub_objects[0].is_time_stamp);
    EXPECT_TRUE(read.sub_objects[1].is_operating_time);
    EXPECT_EQ(read.sub_objects[2].physical_type, T_ProfileSubObject::C_PhysType_Energy);

    // Registering the same caption again resets the profile to unread and drops the composition
    // and the rows.
    keeper.add_unit_profiles(unit, captions({{L"1.0.99.1.0.255", L"Профиль № 1", L"Основной"}}));
    EXPECT_FALSE(keeper.has_profile_rows(unit, main_profile, C_ProfType_Profiles_P0));
    const T_ProfileObject fresh = keeper.get_profile_info(unit, main_profile, C_ProfType_Profiles_P0);
    EXPECT_EQ(fresh.info_state, T_ProfileObject::C_Info_NotRead);
    EXPECT_TRUE(fresh.sub_objects.isEmpty());
    EXPECT_TRUE(fresh.time_stamps.isEmpty());
}

// A type outside the containers is told in the debug output and answered empty; a unit or name that is not
// there is answered empty without a line.
TEST_F(ProfileKeeper, AnUnknownTypeIsToldAndAnsweredEmpty)
{
    DebugLines debug;
    // A raw value the keeper does not serve; each query below must log once and answer empty.
    const auto unknown = static_cast<E_ProfileType>(12);
    EXPECT_FALSE(keeper.has_profile_info(unit, main_profile, unknown));
    EXPECT_FALSE(keeper.has_profile_rows(unit, main_profile, unknown));
    EXPECT_EQ(keeper.get_profile_info(unit, main_profile, unknown).info_state, T_ProfileObject::C_Info_Absent);
    EXPECT_EQ(keeper.get_profile_period(unit, main_profile, unknown), 0);
    EXPECT_TRUE(keeper.get_profile_info_names(unit, main_profile, unknown).isEmpty());
    EXPECT_TRUE(keeper.get_profile_info_names_lognames(unit, main_profile, unknown, {}).isEmpty());
    // One line per query (six), and the first ends with the numeric type value.
    EXPECT_EQ(debug.with("Передан неизвестный тип профиля").size(), 6);
    EXPECT_TRUE(debug.lines.first().endsWith("12"));

    debug.lines.clear();
    // An unknown unit, or a name missing under a known type, answers empty without logging: only
    // an unknown type is logged.
    EXPECT_FALSE(keeper.has_profile_info("V", main_profile, C_ProfType_Profiles_P0));
    EXPECT_FALSE(keeper.has_profile_info(unit, "1.0.99.3.0.255", C_ProfType_LCDButton_P1));
    EXPECT_TRUE(debug.lines.isEmpty());
}

// Removing a unit empties all its entries, the editable store's too; other units stay.
TEST_F(ProfileKeeper, RemovingAUnitEmptiesAllItsEntries)
{
    // One editable item with the main profile's logical name, given to V through registration and
    // to U directly.
    Korvel::Elmeter::TSPS_EditableProfileItem item;
    item.Obis = Korvel::Elmeter::TObis(L"1.0.99.1.0.255");
    item.Type = Korvel::Elmeter::TSPS_EditableProfileItem::C_Profile;
    gui_test::register_unit(keeper, "V", {captions({{L"1.0.99.1.0.255", L"Профиль", L""}}), {}, {}, {item}});
    keeper.add_unit_editabe_profiles(unit, {item});

    // U must leave all six containers and both editable maps. V is untouched; removing a unit
    // never registered is accepted without failure.
    keeper.rm_unit(unit);
    for (const T_ProfileContainer* container : {&keeper.profiles, &keeper.archives, &keeper.journals,
                                                &keeper.cm_journals, &keeper.lcd_main_lists, &keeper.lcd_button_lists})
        EXPECT_FALSE(container->contains(unit));
    EXPECT_FALSE(keeper.editable_keeper->editable_items.contains(unit));
    EXPECT_FALSE(keeper.editable_keeper->captured.contains(unit));
    EXPECT_TRUE(keeper.profiles.contains("V"));
    EXPECT_EQ(keeper.editable_keeper->editable_items["V"].size(), 1);
    keeper.rm_unit("never registered");
}

// Each request kind maps its profile type or protocol to the script type that its result reports.
TEST(ProfileKeeperScriptTypes, EachRequestKindHasItsScriptTypes)
{
    using K = T_ProfileKeeper;
    // Raw type, the script type for a rows request, and the one for a composition request. LCD
    // button lists have no composition request, and types outside the range map to None for both.
    const std::tuple<int, K::E_ProfileScriptType, K::E_ProfileScriptType> by_type[] = {
        {0, K::C_PST_Rows_Profiles_P0, K::C_PST_Info_Profiles_P0},
        {5, K::C_PST_Rows_Journals_P1, K::C_PST_Info_Journals_P1},
        {6, K::C_PST_Rows_CMJournals, K::C_PST_Info_CMJournals},
        {7, K::C_PST_Rows_LCDMain_P0, K::C_PST_Info_LCDMain_P0},
        {8, K::C_PST_Rows_LCDMain_P1, K::C_PST_Info_LCDMain_P1},
        {9, K::C_PST_Rows_LCDButton_P0, K::C_PST_None},
        {10, K::C_PST_Rows_LCDButton_P1, K::C_PST_None},
        {11, K::C_PST_None, K::C_PST_None},
        {-1, K::C_PST_None, K::C_PST_None},
    };
    for (const auto& [type, rows, info] : by_type) {
        EXPECT_EQ(K::to_update_prfls_script_type(static_cast<E_ProfileType>(type)), rows) << type;
        EXPECT_EQ(K::to_update_info_script_type(static_cast<E_ProfileType>(type)), info) << type;
    }
    // Per protocol: the script types for the captured list, the current captured list and a write.
    // An unknown protocol maps to None.
    const std::tuple<E_Protocols, K::E_ProfileScriptType, K::E_ProfileScriptType, K::E_ProfileScriptType>
        by_protocol[] = {
            {C_Prot_DLMS, K::C_PST_Captured_P0, K::C_PST_CurCaptured_P0, K::C_PST_Write_P0},
            {C_Prot_GOST, K::C_PST_Captured_P1, K::C_PST_CurCaptured_P1, K::C_PST_Write_P1},
            {C_Prot_Unknown, K::C_PST_None, K::C_PST_None, K::C_PST_None},
        };
    for (const auto& [protocol, captured, current, write] : by_protocol) {
        EXPECT_EQ(K::to_update_cptr_script_type(protocol), captured) << protocol;
        EXPECT_EQ(K::to_update_cur_cptr_script_type(protocol), current) << protocol;
        EXPECT_EQ(K::to_write_script_type(protocol), write) << protocol;
    }
}

// Why a part was not read: the meter's own refusal as the meter said it, an answer the program could not take
// as such, and any other failure (no answer in time, no data) as data not received, never as an answer the
// program could not take.
TEST(ProfileKeeperReason, TellsARefusalAnAnswerNotTakenAndAFailedReadApart)
{
    using namespace Korvel::System;
    // The refusal quotes the meter's answer in guillemets. Parse, convert and data-format errors
    // say the answer could not be parsed and give the error text in parentheses. Timeout and
    // no-data say the data was not received.
    const std::pair<E_ErrorCode, QString> cases[] = {
        {C_ERC_DLMS_ObjectUndefined, "ответ счётчика «Объект не определён»"},
        {C_ERC_Parse, "ответ счётчика не удалось разобрать (Ошибка парсинга)"},
        {C_ERC_Convert, "ответ счётчика не удалось разобрать (Ошибка конвертирования)"},
        {C_ERC_DataFormat, "ответ счётчика не удалось разобрать (Неправильный формат данных)"},
        {C_ERC_TimeOut, "данные не получены (Таймаут операции)"},
        {C_ERC_NoData, "данные не получены (Отсутствуют данные для обработки)"},
    };
    for (const auto& [code, told] : cases) {
        // Labels a failing case with its error code.
        SCOPED_TRACE(code);
        Korvel::Elmeter::T_MeterValue_ProfileColumns value;
        value.SetBad(code);
        EXPECT_EQ(T_ProfileKeeper::not_read_reason(value), told);
    }
}

// A finished script is reported with the logical names of its leading profile commands and what the frame
// handed back; a failed one is not; a stopped one makes the store forget its last request. A script no request
// of the store made has no kind.
TEST_F(ProfileKeeper, ResultsAreReportedAndAStoppedRequestIsForgotten)
{
    // The arguments of one device_updated emission, kept to check each one separately.
    struct S_Update {
        QString unit;
        QVector<QString> log_names;
        T_ProfileKeeper::E_ProfileScriptType script_type;
        QVariant field;
        QWidget* waiter;
    };
    std::vector<S_Update> updates;
    QObject::connect(&keeper, &T_ProfileKeeper::device_updated,
                     [&updates](QString name, QVector<QString> log_names,
                                T_ProfileKeeper::E_ProfileScriptType script_type, QVariant field,
                                QWidget* waiter) { updates.push_back({name, log_names, script_type, field, waiter}); });
    // Four commands: a journal read, a profile write, a test command, then a profile read with no
    // logical name. Only the first two are expected in log_names, since the leading profile
    // commands end at the test command.
    T_MeterScript script;
    auto* journal = static_cast<Korvel::Elmeter::T_ScriptCmd_GetProfile*>(
        script.AddNewItem(Korvel::Elmeter::C_SCTag_GetProfile));
    journal->LN = Korvel::Elmeter::TObis(L"0.0.99.98.0.255");
    auto* write = static_cast<Korvel::Elmeter::T_ScriptCmd_GetProfile*>(
        script.AddNewItem(Korvel::Elmeter::C_SCTag_SetProfile));
    write->LN = Korvel::Elmeter::TObis(L"1.0.99.1.0.255");
    script.AddNewItem(Korvel::Elmeter::C_SCTag_Test);
    script.AddNewItem(Korvel::Elmeter::C_SCTag_GetProfile);

    // A failed script emits nothing.
    script.Result = false;
    keeper.script_has_result(unit, script, &parent, QVariant(4));
    EXPECT_TRUE(updates.empty());

    // A succeeded script emits once. Its script type is None because the keeper made no request of
    // its own; the field value and the waiting widget are passed through.
    script.Result = true;
    keeper.script_has_result(unit, script, &parent, QVariant(4));
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_EQ(updates[0].unit, unit);
    EXPECT_EQ(updates[0].log_names, (QVector<QString>{"0.0.99.98.0.255", "1.0.99.1.0.255"}));
    EXPECT_EQ(updates[0].script_type, T_ProfileKeeper::C_PST_None);
    EXPECT_EQ(updates[0].field, QVariant(4));
    EXPECT_EQ(updates[0].waiter, &parent);

    // Simulates a pending request; script_failed must clear the type, the profile type and both
    // pending flags.
    keeper.script_type = T_ProfileKeeper::C_PST_Rows_Journals_P0;
    keeper.profile_type = C_ProfType_Journals_P0;
    keeper.captured_pending = true;
    keeper.write_pending = true;
    keeper.script_failed();
    EXPECT_EQ(keeper.script_type, T_ProfileKeeper::C_PST_None);
    EXPECT_EQ(keeper.profile_type, C_ProfType_None);
    EXPECT_FALSE(keeper.captured_pending);
    EXPECT_FALSE(keeper.write_pending);
}

// ================= through the unit frame on the test meter =================

class ProfileKeeperOnMeter : public gui_test::FrameOnMeter {
protected:
    // The keeper owned by the frame, which the connected units fill.
    T_ProfileKeeper& store() const { return *frame->get_profile_keeper(); }

    // The logical names of a reference list in text order.
    static QStringList in_text_order(const std::vector<Korvel::Elmeter::T_ProfileCaption>& list)
    {
        QStringList names;
        for (const Korvel::Elmeter::T_ProfileCaption& caption : list)
            names << QString::fromStdWString(caption.LN.GetAsDecString());
        names.removeDuplicates();
        std::sort(names.begin(), names.end());
        return names;
    }

    // The units each list of the store and of its editable store holds.
    QStringList holders() const
    {
        const T_EditableProfileKeeper& editable = *store().editable_keeper;
        QStringList units;
        for (const T_ProfileContainer* container : {&store().profiles, &store().archives, &store().journals,
                                                    &store().cm_journals, &store().lcd_main_lists,
                                                    &store().lcd_button_lists})
            units << container->keys();
        for (const auto* items : {&editable.lcd_main_items, &editable.lcd_button_items, &editable.clear_items,
                                  &editable.editable_items})
            units << items->keys();
        return units << editable.captured.keys();
    }
};

// The public client has no profiles, archives or journals: its unit is held with empty lists; the
// editable profiles are the model's all the same.
TEST_F(ProfileKeeperOnMeter, APublicUnitIsHeldWithEmptyLists)
{
    // The tests treat this connection as the public client: five containers hold the unit with
    // empty maps, and cm_journals holds no unit at all.
    gui_test::T_MeterOnTcp meter;
    const QString device = connected(meter);
    for (const T_ProfileContainer* container : {&store().profiles, &store().archives, &store().journals,
                                                &store().lcd_main_lists, &store().lcd_button_lists}) {
        ASSERT_TRUE(container->contains(device));
        EXPECT_TRUE(container->value(device).isEmpty());
    }
    EXPECT_TRUE(store().cm_journals.isEmpty());
    std::vector<Korvel::Elmeter::TSPS_EditableProfileItem> model;
    // The editable items still come from the meter model, one entry per item of its list.
    ASSERT_TRUE(frame->get_elmeter(device)->get_editable_profiles_list(model));
    EXPECT_FALSE(model.empty());
    EXPECT_EQ(store().editable_keeper->editable_items.value(device).size(), static_cast<int>(model.size()));
}

// A reader's unit lists the model's profiles, archives and journals in text order of their logical names;
// connecting it again lists nothing twice; removing it empties all its entries. An event journal's capture
// list type is the journals' own, where the journal is registered.
TEST_F(ProfileKeeperOnMeter, AReadersUnitListsItsProfilesOnceInTextOrderUntilItGoes)
{
    gui_test::T_MeterOnTcp meter;
    // Kept so the same unit can be connected again below.
    const Korvel::Elmeter::T_ConnectParams params = meter.reader_params();
    const QString device = connect_unit(params);
    ASSERT_FALSE(device.isEmpty());

    T_ElmeterManager* owner = frame->get_elmeter(device);
    std::vector<Korvel::Elmeter::T_ProfileCaption> profiles, archives, journals;
    ASSERT_TRUE(owner->get_profile_list(profiles) && owner->get_archive_list(archives) &&
                owner->get_journal_list(journals));
    ASSERT_FALSE(profiles.empty() || archives.empty() || journals.empty());
    EXPECT_EQ(store().profiles.value(device).keys(), in_text_order(profiles));
    EXPECT_EQ(store().archives.value(device).keys(), in_text_order(archives));
    EXPECT_EQ(store().journals.value(device).keys(), in_text_order(journals));
    EXPECT_EQ(store().journals.value(device).firstKey(), "0.0.99.98.0.255");
    EXPECT_EQ(store().profiles.value(device).value("1.0.99.1.0.255").short_name, "Основной");

    // The type the editable store gives DLMS event items selects the container that holds the
    // journal; the journal is not in the LCD main list.
    const E_ProfileType journal_type = T_EditableProfileKeeper::get_editable_item_type(
        Korvel::Elmeter::TSPS_EditableProfileItem::C_Events, C_Prot_DLMS);
    EXPECT_TRUE(store().cget_container(journal_type)->value(device).contains("0.0.99.98.0.255"));
    EXPECT_FALSE(store().lcd_main_lists.value(device).contains("0.0.99.98.0.255"));

    const T_EditableProfileKeeper& editable = *store().editable_keeper;
    // Eight counts taken before and after a repeated connection; any duplicate registration would
    // raise one of them.
    const auto sizes = [&] {
        return QVector<int>{store().profiles.value(device).size(),    store().archives.value(device).size(),
                            store().journals.value(device).size(),    editable.lcd_main_items.value(device).size(),
                            editable.lcd_button_items.value(device).size(), editable.clear_items.value(device).size(),
                            editable.editable_items.value(device).size(),   editable.captured.value(device).size()};
    };
    const QVector<int> first = sizes();
    EXPECT_GT(editable.lcd_main_items.value(device).size(), 0);
    // Connecting under the existing name returns that name and must leave every count as it was.
    EXPECT_EQ(connect_unit(params, device), device);
    EXPECT_EQ(sizes(), first);

    // Removal through the frame must clear the unit from every list the keeper and its editable
    // store hold.
    frame->rm_unit(device);
    EXPECT_FALSE(holders().contains(device)) << holders().join(' ').toStdString();
}

} // namespace
