// The profile store's requests as the scripts it hands the frame, and its intake of the finished scripts:
// first with scripts filled as the engine hands them back, then through the unit frame on the test meter.

#include "engine_fixtures.h"
#include "gui_fixtures.h"
#include "store_fixtures.h"
#include "xlsx_fixtures.h"

#include "common/t_workfolder.h"
#include "pages/configuration/t_profilewritewidget.h"
#include "pages/profiles/t_editableprofilekeeper.h"
#include "pages/profiles/t_eventwidget.h"
#include "pages/profiles/t_profilekeeper.h"
#include "pages/profiles/t_profilewidget.h"
#include "shell/t_unirwwidget.h"

#include "script/zr_scmd_profile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTableWidget>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <optional>
#include <utility>
#include <vector>

using namespace Korvel::GUI;
using gui_test::captions;
using gui_test::uint_cell;
using gui_test::S_ProfileRead;
using gui_test::main_profile;
using gui_test::second_profile;
using gui_test::voltage_journal;
using Korvel::Elmeter::T_MeterScript;
using Korvel::Elmeter::T_MeterValue_ProfileColumns;
using Korvel::Elmeter::T_MeterValue_ProfileRows;
using Korvel::Elmeter::T_ScriptCmd_GetProfile;
using Korvel::Elmeter::T_ScriptCmd_SetProfile;
using Korvel::Elmeter::TObis;
using Korvel::System::TDateTime;
using Korvel::System::TVariant;
using T_Selector = T_MeterValue_ProfileRows::S_Selector;

namespace {

const QString script_unit = QStringLiteral("U");
const QString unknown_profile = QStringLiteral("1.0.99.9.0.255");

// What the store tells the pages.
struct S_Update {
    QString unit;
    QVector<QString> log_names;
    T_ProfileKeeper::E_ProfileScriptType script_type;
    QVariant field;
    QWidget* waiter;
};

// Every script the store hands the frame, copied as the frame copies it, every request that ended without
// one, and every notification of stored results.
class StoreLog {
public:
    struct S_Sent {
        QString unit;
        T_MeterScript script;
        QWidget* waiter;
        QVariant field;

        T_ScriptCmd_GetProfile& command(unsigned index)
        {
            return *dynamic_cast<T_ScriptCmd_GetProfile*>(script.GetItemOnIndex(index));
        }
        T_ProfileKeeper::S_Request request() const { return field.value<T_ProfileKeeper::S_Request>(); }
    };

    explicit StoreLog(T_ProfileKeeper& keeper)
    {
        QObject::connect(&keeper, &T_ProfileKeeper::has_script_request, &guard,
                         [this](const QString& name, T_MeterScript* script, QWidget* waiter, QVariant field) {
                             sent.push_back({name, *script, waiter, field});
                         });
        QObject::connect(&keeper, &T_ProfileKeeper::script_finished, &guard, [this](QString name, QVariant field) {
            EXPECT_FALSE(field.isValid());
            finished << name;
        });
        QObject::connect(&keeper, &T_ProfileKeeper::device_updated, &guard,
                         [this](QString name, QVector<QString> log_names,
                                T_ProfileKeeper::E_ProfileScriptType script_type, QVariant field,
                                QWidget* waiter) { updates.push_back({name, log_names, script_type, field, waiter}); });
    }

    std::vector<S_Sent> sent;
    QStringList finished;
    std::vector<S_Update> updates;

private:
    QObject guard;
};

// A capture item as the meter protocol describes it.
T_MeterValue_ProfileColumns::S_Item capture_item(const wchar_t* obis, int class_id, const wchar_t* name,
                                                 bool event_code = false)
{
    T_MeterValue_ProfileColumns::S_Item item;
    item.ColObject.LN = TObis(obis);
    item.ColObject.ICID = static_cast<Korvel::Elmeter::E_COSEM_ICID>(class_id);
    item.ColObject.AttrNo = 2;
    item.FullName = name;
    item.IsEventCode = event_code;
    return item;
}

// The command filled as a read of the composition leaves it: the capture list, the period and the entries.
void fill_composition(T_ScriptCmd_GetProfile& command, std::vector<T_MeterValue_ProfileColumns::S_Item> items,
                      uint64_t period, uint64_t used)
{
    command.Rows.ProfileColumns.Items = std::move(items);
    command.Rows.ProfileColumns.SetGood();
    command.Period.SetGood(period);
    command.EntryUse.SetGood(used);
    command.EntryMax.SetGood(10000);
}

// A row as the meter protocol leaves it: the cells, and the clock's time and the event name taken out.
T_MeterValue_ProfileRows::TRow profile_row(std::vector<TVariant> cells, const std::wstring& event_name = L"")
{
    T_MeterValue_ProfileRows::TRow row;
    for (const TVariant& cell : cells)
        if (cell.GetTag() == TVariant::Tag_DT)
            row.TimeStamp.SetGood(*cell.Value.DT);
    row.EventName = event_name;
    row.MeterCells = static_cast<uint32_t>(cells.size());
    row.Cells = std::move(cells);
    return row;
}

TVariant hour_cell(unsigned char hour)
{
    return gui_test::time_cell(TDateTime(2024, 5, 20, hour, 0, 0, 0));
}

T_Selector selector_of(T_Selector::E_SelectorType type)
{
    T_Selector selector;
    selector.SelectorType = type;
    return selector;
}

class ProfileStoreScripts : public ::testing::Test {
protected:
    void SetUp() override
    {
        gui_test::register_unit(
            keeper, script_unit,
            {captions({{L"1.0.99.1.0.255", L"Профиль № 1", L"Основной"}, {L"1.0.99.2.0.255", L"Профиль № 2", L""}}),
             {},
             captions({{L"0.0.99.98.0.255", L"Журнал напряжений", L"Напряжение"}}),
             {}});
    }

    void set_entries_used(const QString& log_name, uint32_t used)
    {
        ASSERT_TRUE(gui_test::inject_read(keeper, script_unit, C_ProfType_Profiles_P0,
                                          S_ProfileRead{log_name, 1800, used, 10000, {}, {}}));
    }

    // The script the store sends, given back as the frame hands it over after the run.
    void deliver(StoreLog::S_Sent& sent)
    {
        sent.script.Result = true;
        keeper.script_has_result(sent.unit, sent.script, sent.waiter, sent.field);
    }

    QWidget parent;
    T_ProfileKeeper keeper{&parent};
    StoreLog log{keeper};
};

// ================= the scripts of the requests =================

// The last N entries are counted from each profile's own entries in use; nothing is read where there are
// none or none are asked for, and a request that reads nothing ends without a script.
TEST_F(ProfileStoreScripts, TheLastEntriesAreCountedFromEachProfilesEntriesInUse)
{
    struct S_Case {
        uint32_t used;
        unsigned count;
        std::optional<std::pair<uint32_t, uint32_t>> range;
    };
    const S_Case cases[] = {
        {1000, 5, {{996, 1000}}}, {3, 5, {{1, 3}}}, {5, 5, {{1, 5}}}, {0, 5, std::nullopt}, {1000, 0, std::nullopt},
    };
    for (const S_Case& c : cases) {
        set_entries_used(main_profile, c.used);
        log.sent.clear();
        log.finished.clear();
        keeper.update(script_unit, &parent, {main_profile}, C_ProfType_Profiles_P0, selector_of(T_Selector::C_ByRows),
                      c.count);
        if (!c.range) {
            EXPECT_TRUE(log.sent.empty()) << c.used << ' ' << c.count;
            EXPECT_EQ(log.finished, QStringList{script_unit}) << c.used << ' ' << c.count;
            continue;
        }
        ASSERT_EQ(log.sent.size(), 1u) << c.used;
        ASSERT_EQ(log.sent[0].script.GetCount(), 1u);
        const T_Selector& sent = log.sent[0].command(0).Rows.Selector;
        EXPECT_EQ(sent.SelectorType, T_Selector::C_ByRows);
        EXPECT_EQ(std::make_pair(sent.FromRow, sent.ToRow), *c.range) << c.used << ' ' << c.count;
    }

    // Several profiles, each its own range; the reading stops at a name the unit does not have.
    set_entries_used(main_profile, 1000);
    set_entries_used(second_profile, 3);
    log.sent.clear();
    keeper.update(script_unit, &parent, {main_profile, second_profile, unknown_profile, voltage_journal},
                  C_ProfType_Profiles_P0, selector_of(T_Selector::C_ByRows), 5);
    ASSERT_EQ(log.sent.size(), 1u);
    ASSERT_EQ(log.sent[0].script.GetCount(), 2u);
    EXPECT_EQ(log.sent[0].command(0).LN, TObis(L"1.0.99.1.0.255"));
    EXPECT_EQ(log.sent[0].command(0).Rows.Selector.FromRow, 996u);
    EXPECT_EQ(log.sent[0].command(1).LN, TObis(L"1.0.99.2.0.255"));
    EXPECT_EQ(log.sent[0].command(1).Rows.Selector.FromRow, 1u);
    EXPECT_EQ(log.sent[0].command(1).Rows.Selector.ToRow, 3u);
    EXPECT_EQ(log.sent[0].waiter, &parent);
    EXPECT_EQ(log.sent[0].request().profile_type, C_ProfType_Profiles_P0);
    EXPECT_EQ(log.sent[0].request().script_type, T_ProfileKeeper::C_PST_Rows_Profiles_P0);
}

// A date range goes as it was asked; without a selector the whole buffer is read; a unit or type the store
// does not hold reads nothing.
TEST_F(ProfileStoreScripts, ADateRangeOrTheWholeBufferIsAsked)
{
    T_Selector range = selector_of(T_Selector::C_ByDate);
    range.FromDate = TDateTime(2024, 5, 20, 10, 0, 0, 0);
    range.ToDate = TDateTime(2024, 5, 20, 12, 0, 0, 0);
    keeper.update(script_unit, &parent, {voltage_journal}, C_ProfType_Journals_P0, range, 0);
    keeper.update(script_unit, &parent, {main_profile}, C_ProfType_Profiles_P1, selector_of(T_Selector::C_None), 0);
    ASSERT_EQ(log.sent.size(), 2u);
    const T_Selector& by_date = log.sent[0].command(0).Rows.Selector;
    EXPECT_EQ(by_date.SelectorType, T_Selector::C_ByDate);
    EXPECT_EQ(by_date.FromDate.Hours, 10);
    EXPECT_EQ(by_date.ToDate.Hours, 12);
    EXPECT_EQ(log.sent[0].request().script_type, T_ProfileKeeper::C_PST_Rows_Journals_P0);
    EXPECT_EQ(log.sent[1].command(0).Rows.Selector.SelectorType, T_Selector::C_None);
    EXPECT_NE(log.sent[1].command(0).Rows.ReadMode, 0);
    EXPECT_EQ(log.sent[1].request().script_type, T_ProfileKeeper::C_PST_Rows_Profiles_P1);

    keeper.update("other", &parent, {main_profile}, C_ProfType_Profiles_P0, selector_of(T_Selector::C_None), 0);
    keeper.update(script_unit, &parent, {main_profile}, C_ProfType_None, selector_of(T_Selector::C_None), 0);
    EXPECT_EQ(log.sent.size(), 2u);
    EXPECT_EQ(log.finished, (QStringList{"other", script_unit}));
}

// A composition read asks for the capture list, period and entries of the registered names up to the first
// one the unit lacks; with the first one lacking it reads nothing.
TEST_F(ProfileStoreScripts, ACompositionReadStopsAtTheFirstUnregisteredName)
{
    keeper.update_info(script_unit, &parent, {main_profile, unknown_profile, second_profile}, C_ProfType_Profiles_P0);
    ASSERT_EQ(log.sent.size(), 1u);
    ASSERT_EQ(log.sent[0].script.GetCount(), 1u);
    T_ScriptCmd_GetProfile& command = log.sent[0].command(0);
    EXPECT_EQ(command.LN, TObis(L"1.0.99.1.0.255"));
    EXPECT_EQ(command.Rows.ReadMode, 0);
    EXPECT_EQ(command.SortMethod.ReadMode, 0);
    EXPECT_EQ(command.LCD_ButtonAction.ReadMode, 0);
    EXPECT_NE(command.Rows.ProfileColumns.ReadMode, 0);
    EXPECT_NE(command.Period.ReadMode, 0);
    EXPECT_NE(command.EntryUse.ReadMode, 0);
    EXPECT_NE(command.EntryMax.ReadMode, 0);
    EXPECT_EQ(log.sent[0].request().script_type, T_ProfileKeeper::C_PST_Info_Profiles_P0);

    keeper.update_info(script_unit, &parent, {unknown_profile, main_profile}, C_ProfType_Profiles_P0);
    keeper.update_info("other", &parent, {main_profile}, C_ProfType_Profiles_P0);
    keeper.update_info(script_unit, &parent, {main_profile}, C_ProfType_None);
    EXPECT_EQ(log.sent.size(), 1u);
    EXPECT_EQ(log.finished, (QStringList{script_unit, "other", script_unit}));
}

// Capture lists: for the editable store without the rows; the current ones with their period only.
TEST_F(ProfileStoreScripts, CaptureListReadsAskForTheListAlone)
{
    keeper.update_captured(script_unit, {main_profile, second_profile}, &parent, C_Prot_GOST, C_ProfType_Profiles_P1);
    keeper.update_current_captured(script_unit, {main_profile}, &parent, C_Prot_DLMS, C_ProfType_LCDMain_P0);
    keeper.update_current_captured(script_unit, {main_profile}, &parent, C_Prot_DLMS, C_ProfType_None);
    ASSERT_EQ(log.sent.size(), 2u);
    ASSERT_EQ(log.sent[0].script.GetCount(), 2u);
    EXPECT_EQ(log.sent[0].command(1).Rows.ReadMode, 0);
    EXPECT_NE(log.sent[0].command(1).Rows.ProfileColumns.ReadMode, 0);
    EXPECT_TRUE(log.sent[0].request().captured);
    EXPECT_EQ(log.sent[0].request().script_type, T_ProfileKeeper::C_PST_Captured_P1);
    T_ScriptCmd_GetProfile& current = log.sent[1].command(0);
    EXPECT_EQ(current.Rows.ReadMode, 0);
    EXPECT_NE(current.Rows.ProfileColumns.ReadMode, 0);
    EXPECT_EQ(current.Period.ReadMode, 1);
    EXPECT_EQ(current.EntryUse.ReadMode, 0);
    EXPECT_EQ(log.sent[1].request().script_type, T_ProfileKeeper::C_PST_CurCaptured_P0);
    EXPECT_FALSE(log.sent[1].request().captured);
    EXPECT_EQ(log.finished, QStringList{script_unit});
}

// A write sends the whole 32-bit period and the capture objects in column order, each marked as its flag
// says; with both flags false the command goes with nothing marked.
TEST_F(ProfileStoreScripts, AWriteMarksWhatItsFlagsSay)
{
    T_ProfileObject profile;
    profile.log_name = main_profile;
    for (const auto& [obis, class_id] : {std::pair{"0.0.1.0.0.255", 8}, std::pair{"1.0.1.29.0.255", 3}}) {
        T_ProfileSubObject column;
        column.logical_name = obis;
        column.class_id = class_id;
        column.attribute = 2;
        profile.sub_objects << column;
    }
    struct S_Case {
        uint64_t period;
        bool write_period;
        bool write_capture_list;
    };
    for (const S_Case& c : {S_Case{70000, true, true}, S_Case{86400, true, false}, S_Case{1800, false, false}}) {
        profile.period_sec = c.period;
        profile.write_period = c.write_period;
        profile.write_capture_list = c.write_capture_list;
        log.sent.clear();
        keeper.write(script_unit, profile, &parent, C_Prot_DLMS, C_ProfType_Profiles_P0);
        ASSERT_EQ(log.sent.size(), 1u) << c.period;
        ASSERT_EQ(log.sent[0].script.GetCount(), 1u);
        auto* command = dynamic_cast<T_ScriptCmd_SetProfile*>(log.sent[0].script.GetItemOnIndex(0));
        ASSERT_NE(command, nullptr);
        EXPECT_EQ(command->LN, TObis(L"1.0.99.1.0.255"));
        EXPECT_EQ(command->Period.Value, c.period);
        EXPECT_EQ(command->Period.WriteMode != 0, c.write_period) << c.period;
        const T_MeterValue_ProfileColumns& columns = command->Rows.ProfileColumns;
        EXPECT_EQ(columns.WriteMode != 0, c.write_capture_list) << c.period;
        if (c.write_capture_list) {
            ASSERT_EQ(columns.Items.size(), 2u);
            EXPECT_EQ(columns.Items[1].ColObject.LN, TObis(L"1.0.1.29.0.255"));
            EXPECT_EQ(columns.Items[1].ColObject.ICID, 3);
            EXPECT_EQ(columns.Items[1].ColObject.AttrNo, 2);
        }
        EXPECT_TRUE(log.sent[0].request().write);
        EXPECT_EQ(log.sent[0].request().script_type, T_ProfileKeeper::C_PST_Write_P0);
    }
    profile.log_name = "no name";
    keeper.write(script_unit, profile, &parent, C_Prot_DLMS, C_ProfType_Profiles_P0);
    EXPECT_EQ(log.finished, QStringList{script_unit});
}

// ================= results as the engine hands them back =================

// Each result is stored by the kind of its own request: a composition of a journal arriving after a later
// profile request goes to the journals, and the pages hear of each with its own script type.
TEST_F(ProfileStoreScripts, EachResultIsStoredByItsOwnRequest)
{
    keeper.update_info(script_unit, &parent, {voltage_journal}, C_ProfType_Journals_P0);
    keeper.update_info(script_unit, &parent, {main_profile}, C_ProfType_Profiles_P0);
    ASSERT_EQ(log.sent.size(), 2u);
    fill_composition(log.sent[0].command(0),
                     {capture_item(L"0.0.1.0.0.255", 8, L"Время"), capture_item(L"0.0.96.11.0.255", 1, L"Событие", true)},
                     0, 12);
    fill_composition(log.sent[1].command(0),
                     {capture_item(L"0.0.1.0.0.255", 8, L"Время"), capture_item(L"1.0.1.29.0.255", 3, L"A+")}, 1800,
                     48);
    deliver(log.sent[1]);
    deliver(log.sent[0]);

    const T_ProfileObject stored_journal =
        keeper.get_profile_info(script_unit, voltage_journal, C_ProfType_Journals_P0);
    EXPECT_EQ(stored_journal.info_state, T_ProfileObject::C_Info_Known);
    EXPECT_EQ(stored_journal.entries_used, 12u);
    EXPECT_EQ(keeper.get_profile_info_names(script_unit, voltage_journal, C_ProfType_Journals_P0),
              (QStringList{"Время", "Событие"}));
    EXPECT_EQ(keeper.get_profile_period(script_unit, main_profile, C_ProfType_Profiles_P0), 30);
    EXPECT_EQ(keeper.get_profile_info_names(script_unit, main_profile, C_ProfType_Profiles_P0),
              (QStringList{"Время", "A+"}));
    EXPECT_FALSE(keeper.journals.value(script_unit).contains(main_profile));
    EXPECT_FALSE(keeper.profiles.value(script_unit).contains(voltage_journal));

    ASSERT_EQ(log.updates.size(), 2u);
    EXPECT_EQ(log.updates[0].script_type, T_ProfileKeeper::C_PST_Info_Profiles_P0);
    EXPECT_EQ(log.updates[0].field, QVariant(static_cast<int>(C_ProfType_Profiles_P0)));
    EXPECT_EQ(log.updates[1].script_type, T_ProfileKeeper::C_PST_Info_Journals_P0);
    EXPECT_EQ(log.updates[1].log_names, QVector<QString>{voltage_journal});
    EXPECT_EQ(log.updates[1].waiter, &parent);
}

// A failed script stores nothing and tells nothing; a result of a profile the unit's map lacks adds it; a
// result no request of the store made is stored nowhere but told all the same.
TEST_F(ProfileStoreScripts, FailedAndForeignResults)
{
    keeper.update_info(script_unit, &parent, {main_profile}, C_ProfType_Profiles_P0);
    ASSERT_EQ(log.sent.size(), 1u);
    StoreLog::S_Sent& sent = log.sent[0];
    fill_composition(sent.command(0), {capture_item(L"1.0.1.29.0.255", 3, L"A+")}, 1800, 48);
    sent.script.Result = false;
    keeper.script_has_result(script_unit, sent.script, &parent, sent.field);
    EXPECT_TRUE(log.updates.empty());
    EXPECT_EQ(keeper.get_profile_info(script_unit, main_profile, C_ProfType_Profiles_P0).info_state,
              T_ProfileObject::C_Info_NotRead);

    sent.command(0).LN = TObis(L"1.0.99.9.0.255");
    deliver(sent);
    const T_ProfileObject added = keeper.get_profile_info(script_unit, unknown_profile, C_ProfType_Profiles_P0);
    EXPECT_EQ(added.info_state, T_ProfileObject::C_Info_Known);
    EXPECT_EQ(added.period_sec, 1800u);
    EXPECT_EQ(added.log_name, unknown_profile);

    sent.command(0).LN = TObis(L"1.0.99.2.0.255");
    keeper.script_has_result(script_unit, sent.script, &parent, QVariant(4));
    EXPECT_EQ(keeper.get_profile_info(script_unit, second_profile, C_ProfType_Profiles_P0).info_state,
              T_ProfileObject::C_Info_NotRead);
    ASSERT_EQ(log.updates.size(), 2u);
    EXPECT_EQ(log.updates[1].script_type, T_ProfileKeeper::C_PST_None);
    EXPECT_EQ(log.updates[1].field, QVariant(4));
}

// Rows: each column takes the cell of its own capture item, so an empty capture slot shifts nothing; an
// event code becomes the code, ". " and the event's name; a row without a valid time keeps its place.
TEST_F(ProfileStoreScripts, EveryValueSitsUnderItsOwnColumn)
{
    keeper.update(script_unit, &parent, {voltage_journal}, C_ProfType_Journals_P0, selector_of(T_Selector::C_None), 0);
    ASSERT_EQ(log.sent.size(), 1u);
    T_ScriptCmd_GetProfile& command = log.sent[0].command(0);
    fill_composition(command,
                     {capture_item(L"0.0.1.0.0.255", 8, L"Время"), capture_item(L"0.0.0.0.0.0", 0, L""),
                      capture_item(L"0.0.96.11.0.255", 1, L"Событие", true),
                      capture_item(L"0.0.96.8.0.255", 3, L"Время работы"), capture_item(L"1.0.1.29.0.255", 3, L"A+")},
                     3600, 3);
    TVariant no_time;
    no_time.Set_DT(TDateTime());
    no_time.Value.DT->Year = 0xFFFF;
    command.Rows.Items = {
        profile_row({hour_cell(1), uint_cell(900), uint_cell(17), uint_cell(5000), uint_cell(11)}, L"Имя"),
        profile_row({no_time, uint_cell(901), uint_cell(1), uint_cell(5001), uint_cell(12)}, L"Пропадание"),
        profile_row({hour_cell(3), uint_cell(902)}, L"Короткая"),
    };
    command.Rows.Items[0].TimeOper.SetGood(5000);
    command.Rows.Items[1].TimeOper.SetGood(5001);
    command.Rows.SetGood();
    deliver(log.sent[0]);

    const T_ProfileObject stored = keeper.get_profile_info(script_unit, voltage_journal, C_ProfType_Journals_P0);
    ASSERT_EQ(stored.sub_objects.size(), 4);
    QStringList headers;
    for (const T_ProfileSubObject& column : stored.sub_objects) {
        headers << column.logical_name;
        EXPECT_EQ(column.values.size(), 2) << column.logical_name.toStdString();
    }
    EXPECT_EQ(headers, (QStringList{"0.0.1.0.0.255", "0.0.96.11.0.255", "0.0.96.8.0.255", "1.0.1.29.0.255"}));
    EXPECT_EQ(QString::fromStdWString(stored.sub_objects[1].values[0].GetFrStr()), "17. Имя");
    EXPECT_EQ(QString::fromStdWString(stored.sub_objects[1].values[1].GetFrStr()), "1. Пропадание");
    EXPECT_EQ(stored.sub_objects[2].values[1].Value.UInt, 5001u);
    EXPECT_EQ(stored.sub_objects[3].values[0].Value.UInt, 11u);
    EXPECT_EQ(stored.sub_objects[3].values[1].Value.UInt, 12u);
    ASSERT_EQ(stored.time_stamps.size(), 2);
    EXPECT_EQ(stored.time_stamps[0], QDateTime(QDate(2024, 5, 20), QTime(1, 0)));
    EXPECT_FALSE(stored.time_stamps[1].isValid());
    EXPECT_EQ(stored.operating_times, (QVector<quint64>{5000, 5001}));
    EXPECT_TRUE(stored.sub_objects[0].is_time_stamp);
    EXPECT_TRUE(stored.sub_objects[2].is_operating_time);
    EXPECT_TRUE(keeper.has_profile_rows(script_unit, voltage_journal, C_ProfType_Journals_P0));
}

// Every capture list of a read for the editable store goes there; the store's own containers stay as they
// were.
TEST_F(ProfileStoreScripts, EveryCaptureListOfARequestGoesToTheEditableStore)
{
    std::vector<Korvel::Elmeter::TSPS_EditableProfileItem> items(2);
    items[0].Obis = TObis(L"1.0.99.1.0.255");
    items[0].MeasureProfileObis = TObis(L"1.0.99.1.0.255");
    items[0].Type = Korvel::Elmeter::TSPS_EditableProfileItem::C_Profile;
    items[1].Obis = TObis(L"1.0.99.2.0.255");
    items[1].MeasureProfileObis = TObis(L"1.0.99.2.0.255");
    items[1].Type = Korvel::Elmeter::TSPS_EditableProfileItem::C_Profile;
    keeper.add_unit_editabe_profiles(script_unit, items);

    keeper.update_captured(script_unit, {main_profile, second_profile}, &parent, C_Prot_DLMS, C_ProfType_Profiles_P0);
    ASSERT_EQ(log.sent.size(), 1u);
    fill_composition(log.sent[0].command(0), {capture_item(L"1.0.1.29.0.255", 3, L"A+")}, 1800, 48);
    fill_composition(log.sent[0].command(1), {capture_item(L"1.0.2.29.0.255", 3, L"A-")}, 1800, 48);
    deliver(log.sent[0]);

    for (const QString& name : {main_profile, second_profile}) {
        const T_ProfileObject captured = keeper.editable_keeper->get_captured(script_unit, name);
        EXPECT_EQ(captured.info_state, T_ProfileObject::C_Info_Known) << name.toStdString();
        EXPECT_EQ(captured.profile_type, C_ProfType_Profiles_P0);
        // The clock and the operating time first, then the list read.
        EXPECT_EQ(captured.sub_objects.size(), 3);
        EXPECT_EQ(keeper.get_profile_info(script_unit, name, C_ProfType_Profiles_P0).info_state,
                  T_ProfileObject::C_Info_NotRead);
    }
    ASSERT_EQ(log.updates.size(), 1u);
    EXPECT_EQ(log.updates[0].script_type, T_ProfileKeeper::C_PST_Captured_P0);
}

// What a write leaves: the parts the meter took are stored and a reset buffer holds no rows; a part asked for
// and not done is named in the posted message and keeps what the store knew.
TEST_F(ProfileStoreScripts, AWriteStoresWhatTheMeterTookAndNamesWhatItRefused)
{
    using Korvel::Elmeter::E_ResultSummary;
    struct S_Case {
        bool write_period;
        E_ResultSummary cleared;
        E_ResultSummary columns_result;
        E_ResultSummary period_result;
        QString message; // empty: none
    };
    constexpr E_ResultSummary done = Korvel::Elmeter::C_ResSum_CompleteSuccess;
    constexpr E_ResultSummary failed = Korvel::Elmeter::C_ResSum_CompleteError;
    constexpr E_ResultSummary untried = Korvel::Elmeter::C_ResSum_NotNeeded;
    const S_Case cases[] = {
        {true, done, done, done, {}},
        // The buffer was reset before the list was refused: its records are gone, and the message says so.
        {false, done, failed, untried, "Не удалось записать: \nСписок захвата (записи профиля стёрты)"},
        // The period is never tried once the capture list was refused: it is not written either.
        {true, untried, failed, untried, "Не удалось записать: \nСписок захвата\nПериод захвата"},
        {true, done, done, failed, "Не удалось записать: \nПериод захвата"},
    };
    for (const S_Case& c : cases) {
        S_ProfileRead read{main_profile, 1800, 2, 10000, gui_test::load_profile_columns(), {}};
        read.rows.push_back(gui_test::load_profile_row(TDateTime(2024, 5, 1, 0, 30, 0, 0), 100, 7));
        ASSERT_TRUE(gui_test::inject_read(keeper, script_unit, C_ProfType_Profiles_P0, read));
        T_ProfileObject profile = keeper.get_profile_info(script_unit, main_profile, C_ProfType_Profiles_P0);
        profile.sub_objects.removeLast();
        profile.sub_objects[1].full_name = "Наработка";
        profile.period_sec = 600;
        profile.write_period = c.write_period;

        log.sent.clear();
        keeper.write(script_unit, profile, &parent, C_Prot_DLMS, C_ProfType_Profiles_P0);
        ASSERT_EQ(log.sent.size(), 1u);
        auto* command = dynamic_cast<T_ScriptCmd_SetProfile*>(log.sent[0].script.GetItemOnIndex(0));
        command->WriteResult_CaptureObjects.Result = c.columns_result;
        command->WriteResult_CapturePeriod.Result = c.period_result;
        command->WriteResult_ClearProfile.Result = c.cleared;
        QString shown;
        gui_test::ModalAnswerer answerer([&shown](QDialog* dialog) {
            if (auto* box = qobject_cast<QMessageBox*>(dialog))
                shown = box->text();
            dialog->accept();
        });
        deliver(log.sent[0]);
        gui_test::wait_until([&] { return answerer.answered(); }, c.message.isEmpty() ? 200 : 60000);
        EXPECT_EQ(shown, c.message);

        const T_ProfileObject stored = keeper.get_profile_info(script_unit, main_profile, C_ProfType_Profiles_P0);
        const bool columns_taken = c.columns_result == done;
        EXPECT_EQ(stored.sub_objects.size(), columns_taken ? 2 : 3);
        EXPECT_EQ(stored.sub_objects[1].full_name, columns_taken ? "Наработка" : "Время операции");
        const int rows_left = c.cleared == done ? 0 : 1;
        EXPECT_EQ(stored.time_stamps.size(), rows_left);
        EXPECT_EQ(stored.sub_objects[0].values.size(), rows_left);
        const bool period_taken = c.write_period && c.period_result == done;
        EXPECT_EQ(stored.period_sec, period_taken ? 600u : 1800u);
        EXPECT_EQ(log.updates.back().script_type, T_ProfileKeeper::C_PST_Write_P0);
    }
}

// 10 000 rows of five columns are taken on the GUI thread in one go; the time it takes is shown.
TEST_F(ProfileStoreScripts, TenThousandRowsAreTakenInOneIntake)
{
    keeper.update(script_unit, &parent, {main_profile}, C_ProfType_Profiles_P0, selector_of(T_Selector::C_None), 0);
    ASSERT_EQ(log.sent.size(), 1u);
    T_ScriptCmd_GetProfile& command = log.sent[0].command(0);
    fill_composition(command,
                     {capture_item(L"0.0.1.0.0.255", 8, L"Время"), capture_item(L"1.0.1.29.0.255", 3, L"A+"),
                      capture_item(L"1.0.2.29.0.255", 3, L"A-"), capture_item(L"1.0.3.29.0.255", 3, L"R+"),
                      capture_item(L"1.0.4.29.0.255", 3, L"R-")},
                     1800, 10000);
    constexpr int rows = 10000;
    command.Rows.Items.reserve(rows);
    for (int r = 0; r < rows; ++r)
        command.Rows.Items.push_back(profile_row({hour_cell(static_cast<unsigned char>(r % 24)), uint_cell(r),
                                                  uint_cell(2 * r), uint_cell(3 * r), uint_cell(4 * r + 1)}));
    command.Rows.SetGood();
    QElapsedTimer timer;
    timer.start();
    deliver(log.sent[0]);
    const qint64 elapsed = timer.elapsed();
    std::cout << "10 000-row intake: " << elapsed << " ms" << std::endl;
    // A loose bound: the intake is linear in the rows.
    EXPECT_LT(elapsed, 10000);
    const T_ProfileObject stored = keeper.get_profile_info(script_unit, main_profile, C_ProfType_Profiles_P0);
    EXPECT_EQ(stored.time_stamps.size(), rows);
    EXPECT_EQ(stored.sub_objects[4].values.back().Value.UInt, 4u * (rows - 1) + 1);
}

// ================= through the unit frame on the test meter =================

using Korvel::Test::T_AxdrWriter;
using Korvel::Test::T_TestProfile;

const Korvel::Test::TByteVector script_may20 = Korvel::Test::TestDateTime(2024, 5, 20, 0, 0);
// A clock time whose every field is not specified.
const Korvel::Test::TByteVector no_time_bytes{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x80, 0x00, 0xFF};

T_Selector by_date(unsigned char from_hour, unsigned char to_hour)
{
    T_Selector range = selector_of(T_Selector::C_ByDate);
    range.FromDate = TDateTime(2024, 5, 20, from_hour, 0, 0, 0);
    range.ToDate = TDateTime(2024, 5, 20, to_hour, 0, 0, 0);
    return range;
}

QString cell_text(const T_ProfileObject& profile, int column, int row)
{
    return QString::fromStdWString(profile.sub_objects[column].values[row].GetFrStr());
}

// The unit frame with the shipped reference files in its work folder, as the program starts with them.
class ProfileStoreOnMeter : public gui_test::FrameOnMeter {
protected:
    void SetUp() override
    {
        FrameOnMeter::SetUp();
        const QString informer = work_path(T_WorkFolder::informer_name);
        ASSERT_TRUE(QDir().mkpath(informer));
        QString error;
        ASSERT_TRUE(T_WorkFolder::copy_missing(T_WorkFolder::informer_resource_dir, informer, error))
            << error.toStdString();
    }

    T_ProfileKeeper& store() const { return *frame->get_profile_keeper(); }
    QWidget* profile_page() const { return read().profile_widget; }
    QWidget* event_page() const { return read().events_widget; }

    // The meter's reader connected: the public client's lists of the model are empty.
    QString reader_of(gui_test::T_MeterOnTcp& meter)
    {
        const QString device = connect_unit(meter.reader_params());
        EXPECT_FALSE(device.isEmpty());
        signals_.lines.clear();
        return device;
    }

    // Makes the requests and waits until each unit named is idle again; what the store told meanwhile.
    std::vector<S_Update> ask(const QStringList& devices, const std::function<void()>& requests)
    {
        StoreLog store_log(store());
        QVector<int> idle;
        for (const QString& device : devices)
            idle << signals_.lines.count("state|" + device + "|1");
        requests();
        for (int i = 0; i < devices.size(); ++i)
            EXPECT_TRUE(gui_test::wait_until(
                [&] { return signals_.lines.count("state|" + devices[i] + "|1") > idle[i]; }, 60000))
                << devices[i].toStdString();
        EXPECT_TRUE(store_log.finished.isEmpty());
        return store_log.updates;
    }
    std::vector<S_Update> ask(const QString& device, const std::function<void()>& request)
    {
        return ask(QStringList{device}, request);
    }

    // The profile on the meter as its main profile, read whole by its reader; the unit, empty when it did not
    // connect.
    QString read_whole(gui_test::T_MeterOnTcp& meter, const T_TestProfile& profile)
    {
        Korvel::Test::TestMeter_AddProfile(meter.meter, main_profile.toStdString(), profile);
        const QString device = reader_of(meter);
        if (!device.isEmpty())
            ask(device, [&] {
                store().update(device, profile_page(), {main_profile}, C_ProfType_Profiles_P0,
                               selector_of(T_Selector::C_None), 0);
            });
        return device;
    }
};

// A composition and then a date range of a load profile fill its columns, time stamps and rows; a period of
// 90 s is one minute; a row without a valid time keeps its place; a journal's codes read as "code. name"; the
// pages hear each result with its script type, and the unit's tree item shows the read while it runs.
TEST_F(ProfileStoreOnMeter, CompositionRowsAndJournalsOfAReader)
{
    gui_test::T_MeterOnTcp meter;
    Korvel::Test::TestMeter_AddProfile(meter.meter, main_profile.toStdString(),
                                       Korvel::Test::TestMeter_LoadProfile(48, script_may20));
    T_TestProfile short_period = Korvel::Test::TestMeter_LoadProfile(3, script_may20, 1);
    short_period.CapturePeriod = 90;
    short_period.Rows[1][0] = T_AxdrWriter().OctetString(no_time_bytes).Bytes();
    Korvel::Test::TestMeter_AddProfile(meter.meter, second_profile.toStdString(), short_period);
    Korvel::Test::TestMeter_AddProfile(meter.meter, voltage_journal.toStdString(),
                                       Korvel::Test::TestMeter_EventJournal("0.0.96.11.0.255", {1, 17}, script_may20));
    const QString device = reader_of(meter);
    ASSERT_FALSE(device.isEmpty());

    std::vector<S_Update> updates = ask(device, [&] {
        store().update_info(device, profile_page(), {main_profile, second_profile}, C_ProfType_Profiles_P0);
    });
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_EQ(updates[0].script_type, T_ProfileKeeper::C_PST_Info_Profiles_P0);
    EXPECT_EQ(updates[0].log_names, (QVector<QString>{main_profile, second_profile}));
    EXPECT_EQ(updates[0].waiter, profile_page());
    EXPECT_EQ(signals_.of("started"), QStringList{"started|" + device + "|1|3|0"});
    const T_ProfileObject composition = store().get_profile_info(device, main_profile, C_ProfType_Profiles_P0);
    EXPECT_EQ(composition.info_state, T_ProfileObject::C_Info_Known);
    EXPECT_EQ(composition.entries_used, 48u);
    EXPECT_EQ(composition.period_min, 30);
    EXPECT_EQ(composition.sub_objects.size(), 5);
    EXPECT_TRUE(composition.time_stamps.isEmpty());
    const T_ProfileObject short_composition =
        store().get_profile_info(device, second_profile, C_ProfType_Profiles_P0);
    EXPECT_EQ(short_composition.period_min, 1);
    EXPECT_EQ(short_composition.period_sec, 90u);

    updates = ask(device, [&] {
        store().update(device, profile_page(), {main_profile}, C_ProfType_Profiles_P0, by_date(10, 12), 0);
        store().update(device, profile_page(), {second_profile}, C_ProfType_Profiles_P0,
                       selector_of(T_Selector::C_None), 0);
    });
    // The second request found the unit busy and the frame refused it: the first's rows are stored by their own
    // request all the same.
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_EQ(updates[0].script_type, T_ProfileKeeper::C_PST_Rows_Profiles_P0);
    const T_ProfileObject rows = store().get_profile_info(device, main_profile, C_ProfType_Profiles_P0);
    ASSERT_EQ(rows.time_stamps.size(), 5);
    EXPECT_EQ(rows.time_stamps.first(), QDateTime(QDate(2024, 5, 20), QTime(10, 0)));
    EXPECT_EQ(rows.time_stamps.last(), QDateTime(QDate(2024, 5, 20), QTime(12, 0)));
    ASSERT_EQ(rows.sub_objects.size(), 5);
    EXPECT_TRUE(rows.sub_objects[0].is_time_stamp);
    EXPECT_EQ(rows.sub_objects[2].logical_name, "1.0.2.29.0.255");
    EXPECT_EQ(rows.sub_objects[2].physical_type, T_ProfileSubObject::C_PhysType_Energy);
    for (int r = 0; r < 5; ++r) {
        EXPECT_DOUBLE_EQ(rows.sub_objects[2].values[r].Value.Double, 2 * (20 + r) * 0.001) << r;
        EXPECT_DOUBLE_EQ(rows.sub_objects[4].values[r].Value.Double, (4 * (20 + r) + 1) * 0.001) << r;
    }
    EXPECT_TRUE(store().has_profile_rows(device, main_profile, C_ProfType_Profiles_P0));
    gui_test::wait_until([&] { return !dialogs.seen.empty(); });
    dialogs.seen.clear();

    updates = ask(device, [&] {
        store().update(device, profile_page(), {second_profile}, C_ProfType_Profiles_P0,
                       selector_of(T_Selector::C_None), 0);
    });
    ASSERT_EQ(updates.size(), 1u);
    const T_ProfileObject short_rows = store().get_profile_info(device, second_profile, C_ProfType_Profiles_P0);
    ASSERT_EQ(short_rows.time_stamps.size(), 3);
    EXPECT_TRUE(short_rows.time_stamps[0].isValid());
    EXPECT_FALSE(short_rows.time_stamps[1].isValid());
    EXPECT_EQ(short_rows.time_stamps[2], QDateTime(QDate(2024, 5, 20), QTime(0, 2)));
    EXPECT_DOUBLE_EQ(short_rows.sub_objects[1].values[1].Value.Double, 0.001);

    updates =
        ask(device, [&] { store().update_info(device, event_page(), {voltage_journal}, C_ProfType_Journals_P0); });
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_EQ(updates[0].script_type, T_ProfileKeeper::C_PST_Info_Journals_P0);
    updates = ask(device, [&] {
        store().update(device, event_page(), {voltage_journal}, C_ProfType_Journals_P0,
                       selector_of(T_Selector::C_ByRows), 5);
    });
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_EQ(updates[0].script_type, T_ProfileKeeper::C_PST_Rows_Journals_P0);
    EXPECT_EQ(updates[0].field, QVariant(static_cast<int>(C_ProfType_Journals_P0)));
    const T_ProfileObject events = store().get_profile_info(device, voltage_journal, C_ProfType_Journals_P0);
    ASSERT_EQ(events.sub_objects.size(), 2);
    EXPECT_TRUE(events.sub_objects[1].is_event_code);
    EXPECT_EQ(cell_text(events, 1, 0), "1. Фаза А — пропадание напряжения");
    EXPECT_EQ(cell_text(events, 1, 1), "17. Фаза С — перенапряжение начало");
    EXPECT_EQ(events.time_stamps.size(), 2);
    EXPECT_EQ(meter.meter.Selections(7, voltage_journal.toStdString(), 2).size(), 1u);
    EXPECT_TRUE(dialogs.seen.empty());
}

// An empty capture slot in the meter's capture list: every value sits under its own header.
TEST_F(ProfileStoreOnMeter, AnEmptyCaptureSlotShiftsNoColumn)
{
    gui_test::T_MeterOnTcp meter;
    T_TestProfile profile = Korvel::Test::TestMeter_LoadProfile(2, script_may20);
    profile.Columns.insert(profile.Columns.begin() + 1, {1, "0.0.0.0.0.0", 2, 0});
    for (auto& row : profile.Rows)
        row.insert(row.begin() + 1, T_AxdrWriter().Unsigned(99).Bytes());
    const QString device = read_whole(meter, profile);
    ASSERT_FALSE(device.isEmpty());
    const T_ProfileObject rows = store().get_profile_info(device, main_profile, C_ProfType_Profiles_P0);
    const QStringList headers = store().get_profile_info_names_lognames(device, main_profile, C_ProfType_Profiles_P0,
                                                                        T_BaseWidget::data_view_stat);
    ASSERT_EQ(headers.size(), 4) << headers.join('|').toStdString();
    ASSERT_EQ(rows.sub_objects.size(), 5);
    for (int c = 1; c <= 4; ++c) {
        EXPECT_TRUE(headers[c - 1].contains(QString("1.0.%1.29.0.255").arg(c))) << headers[c - 1].toStdString();
        EXPECT_EQ(rows.sub_objects[c].logical_name, QString("1.0.%1.29.0.255").arg(c));
        // Row 1: c × 1, the fourth 4 × 1 + 1, in thousandths.
        EXPECT_DOUBLE_EQ(rows.sub_objects[c].values[1].Value.Double, (c == 4 ? 5 : c) * 0.001) << c;
    }
}

// Rows the capture list does not describe: one short, one long, one with a structure where a number belongs.
// The store keeps each row's reshape text; the table and the xlsx export show "нет значения" where a value is
// missing or cannot be shown, the cell's tool tip says why and the row's tells how it was reshaped; the read
// says once that rows did not match.
TEST_F(ProfileStoreOnMeter, RowsThatDoNotMatchTheCaptureListAreMarked)
{
    gui_test::T_MeterOnTcp meter;
    T_TestProfile profile = Korvel::Test::TestMeter_LoadProfile(4, script_may20);
    profile.Rows[1].pop_back();
    profile.Rows[2].push_back(T_AxdrWriter().Unsigned(7).Bytes());
    profile.Rows[3][2] = T_AxdrWriter().Structure(2).Unsigned(1).Unsigned(2).Bytes();
    gui_test::MessageAnswer told;
    const QString device = read_whole(meter, profile);
    ASSERT_FALSE(device.isEmpty());
    ASSERT_TRUE(told.wait());
    const T_ProfileObject rows = store().get_profile_info(device, main_profile, C_ProfType_Profiles_P0);
    EXPECT_EQ(told.text, "Строки профиля не совпали со списком захвата (недостающие значения показаны как «нет "
                         "значения», лишние отброшены):\n" + rows.shown_name() + " (" + main_profile + "): 2 шт.");
    const QString short_row = "В строке значений 4, столбцов в списке захвата 5: недостающие ячейки пусты";
    const QString long_row = "В строке значений 6, столбцов в списке захвата 5: лишние значения отброшены";
    EXPECT_EQ(rows.row_shapes, (QVector<QString>{"", short_row, long_row, ""}));

    QTableWidget table;
    store().fill_table(&table, device, main_profile, C_ProfType_Profiles_P0, false, 3, T_BaseWidget::data_view_stat);
    ASSERT_EQ(table.rowCount(), 4);
    ASSERT_EQ(table.columnCount(), 4);
    EXPECT_EQ(table.item(1, 3)->text(), "нет значения");
    EXPECT_EQ(table.item(1, 3)->toolTip(), "Нет значения: строка короче списка захвата\n" + short_row);
    EXPECT_EQ(table.item(1, 0)->toolTip(), short_row);
    EXPECT_EQ(table.verticalHeaderItem(1)->toolTip(), short_row);
    EXPECT_EQ(table.verticalHeaderItem(2)->toolTip(), long_row);
    EXPECT_NE(table.item(2, 3)->text(), "нет значения");
    EXPECT_EQ(table.item(3, 1)->text(), "нет значения");
    EXPECT_TRUE(table.item(3, 1)->toolTip().startsWith("Значение счётчика: ")) << table.item(3, 1)->toolTip().toStdString();
    EXPECT_EQ(table.verticalHeaderItem(3)->toolTip(), "");
    EXPECT_EQ(table.item(0, 0)->toolTip(), "");

    gui_test::SaveQuestion question([](QWidget*) { return QString(); });
    question.answer = work_path("rows.xlsx");
    gui_test::MessageAnswer saved;
    store().save(device, {main_profile}, C_ProfType_Profiles_P0, 0, {}, T_BaseWidget::data_view_stat);
    const gui_test::S_XlsxBook book = gui_test::read_xlsx(work_path("rows.xlsx"));
    ASSERT_EQ(book.sheets.size(), 1u);
    QStringList no_values;
    for (auto it = book.sheets[0].cells.cbegin(); it != book.sheets[0].cells.cend(); ++it)
        if (it->value.toString() == "нет значения")
            no_values << it.key();
    EXPECT_EQ(no_values, (QStringList{"C5", "E3"}));
}

// A capture list of the clock alone: one row per record, labelled with its time, though no column has values.
TEST_F(ProfileStoreOnMeter, AClockOnlyListShowsOneRowPerRecord)
{
    gui_test::T_MeterOnTcp meter;
    T_TestProfile profile = Korvel::Test::TestMeter_LoadProfile(3, script_may20);
    profile.Columns.erase(profile.Columns.begin() + 1, profile.Columns.end());
    for (auto& row : profile.Rows)
        row.erase(row.begin() + 1, row.end());
    const QString device = read_whole(meter, profile);
    ASSERT_FALSE(device.isEmpty());
    QTableWidget table;
    store().fill_table(&table, device, main_profile, C_ProfType_Profiles_P0, false, 3, T_BaseWidget::data_view_stat);
    ASSERT_EQ(table.rowCount(), 3);
    EXPECT_EQ(table.columnCount(), 0);
    EXPECT_EQ(table.verticalHeaderItem(0)->text(), "20.05.2024 00:00:00");
    EXPECT_EQ(table.verticalHeaderItem(2)->text(), "20.05.2024 01:00:00");
}

// A read cancelled from the frame ends as cancelled by the user and stores nothing; the next request of the
// store is taken as usual.
TEST_F(ProfileStoreOnMeter, ACancelledReadStoresNothingAndTheNextIsTaken)
{
    gui_test::T_MeterOnTcp meter;
    Korvel::Test::TestMeter_AddProfile(meter.meter, main_profile.toStdString(),
                                       Korvel::Test::TestMeter_LoadProfile(10000, script_may20));
    const QString device = reader_of(meter);
    ASSERT_FALSE(device.isEmpty());

    std::vector<S_Update> updates = ask(device, [&] {
        store().update(device, profile_page(), {main_profile}, C_ProfType_Profiles_P0,
                       selector_of(T_Selector::C_None), 0);
        frame->cancel_has_state(device, true, profile_page());
    });
    EXPECT_TRUE(updates.empty());
    ASSERT_TRUE(gui_test::wait_until([&] { return !dialogs.seen.empty(); }));
    EXPECT_TRUE(dialogs.seen[0].add.contains("Операция прервана пользователем")) << dialogs.seen[0].add.toStdString();
    EXPECT_FALSE(store().has_profile_info(device, main_profile, C_ProfType_Profiles_P0));

    updates = ask(device, [&] {
        store().update_info(device, profile_page(), {main_profile}, C_ProfType_Profiles_P0);
    });
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_EQ(updates[0].script_type, T_ProfileKeeper::C_PST_Info_Profiles_P0);
    EXPECT_EQ(store().get_profile_info(device, main_profile, C_ProfType_Profiles_P0).entries_used, 10000u);
}

// Two units on two meters read different profiles at once: each unit's rows land in its own container with
// its own type.
TEST_F(ProfileStoreOnMeter, TwoUnitsReadingAtOnceKeepTheirRowsApart)
{
    gui_test::T_MeterOnTcp first(engine_test::IdentificationOf("0044000001", "ZRCOVRA1010044000001"));
    gui_test::T_MeterOnTcp second(engine_test::IdentificationOf("0044000002", "ZRCOVRA1010044000002"));
    Korvel::Test::TestMeter_AddProfile(first.meter, main_profile.toStdString(),
                                       Korvel::Test::TestMeter_LoadProfile(48, script_may20));
    Korvel::Test::TestMeter_AddProfile(
        second.meter, voltage_journal.toStdString(),
        Korvel::Test::TestMeter_EventJournal("0.0.96.11.0.255", {1, 2, 17}, script_may20));
    const QString one = reader_of(first);
    const QString two = reader_of(second);
    ASSERT_FALSE(one.isEmpty() || two.isEmpty());
    ASSERT_NE(one, two);

    std::vector<S_Update> updates = ask({one, two}, [&] {
        store().update_info(one, profile_page(), {main_profile}, C_ProfType_Profiles_P0);
        store().update_info(two, event_page(), {voltage_journal}, C_ProfType_Journals_P0);
    });
    ASSERT_EQ(updates.size(), 2u);
    updates = ask({one, two}, [&] {
        store().update(one, profile_page(), {main_profile}, C_ProfType_Profiles_P0, selector_of(T_Selector::C_None),
                       0);
        store().update(two, event_page(), {voltage_journal}, C_ProfType_Journals_P0, selector_of(T_Selector::C_None),
                       0);
    });
    ASSERT_EQ(updates.size(), 2u);
    for (const S_Update& update : updates)
        EXPECT_EQ(update.script_type, update.unit == one ? T_ProfileKeeper::C_PST_Rows_Profiles_P0
                                                         : T_ProfileKeeper::C_PST_Rows_Journals_P0);

    const T_ProfileObject load = store().get_profile_info(one, main_profile, C_ProfType_Profiles_P0);
    EXPECT_EQ(load.time_stamps.size(), 48);
    EXPECT_EQ(load.profile_type, C_ProfType_Profiles_P0);
    const T_ProfileObject events = store().get_profile_info(two, voltage_journal, C_ProfType_Journals_P0);
    EXPECT_EQ(events.time_stamps.size(), 3);
    EXPECT_EQ(events.profile_type, C_ProfType_Journals_P0);
    EXPECT_EQ(cell_text(events, 1, 2), "17. Фаза С — перенапряжение начало");
    EXPECT_FALSE(store().has_profile_info(two, main_profile, C_ProfType_Profiles_P0));
    EXPECT_FALSE(store().has_profile_info(one, voltage_journal, C_ProfType_Journals_P0));
    EXPECT_FALSE(store().journals.value(one).contains(main_profile));
    EXPECT_FALSE(store().profiles.value(two).contains(voltage_journal));
}

// A meter that refuses the capture-list write after the reset before it: the posted message names the capture
// list, and the store keeps the columns it had.
TEST_F(ProfileStoreOnMeter, ARefusedCaptureListIsNamed)
{
    gui_test::T_MeterOnTcp meter;
    const T_TestProfile profile = Korvel::Test::TestMeter_LoadProfile(3, script_may20);
    Korvel::Test::TestMeter_AddProfile(meter.meter, main_profile.toStdString(), profile);
    meter.meter.AddObject(7, main_profile.toStdString(), 3, profile.CaptureObjects(), {{Korvel::Test::C_DlmsAnyone}, {}});
    const QString device = connect_unit(meter.configurator_params());
    ASSERT_FALSE(device.isEmpty());
    signals_.lines.clear();
    ask(device, [&] { store().update_info(device, profile_page(), {main_profile}, C_ProfType_Profiles_P0); });
    T_ProfileObject written = store().get_profile_info(device, main_profile, C_ProfType_Profiles_P0);
    ASSERT_EQ(written.sub_objects.size(), 5);
    written.sub_objects.removeLast();
    written.write_period = false;

    T_ProfileWriteWidget write_page(nullptr, nullptr, &store(), nullptr);
    QString shown;
    gui_test::ModalAnswerer answerer([&shown](QDialog* dialog) {
        if (auto* box = qobject_cast<QMessageBox*>(dialog))
            shown = box->text();
        dialog->accept();
    });
    const std::vector<S_Update> updates =
        ask(device, [&] { store().write(device, written, &write_page, C_Prot_DLMS, C_ProfType_Profiles_P0); });
    ASSERT_TRUE(gui_test::wait_until([&] { return answerer.answered(); }));
    EXPECT_EQ(shown, "Не удалось записать: \nСписок захвата (записи профиля стёрты)");
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_EQ(updates[0].script_type, T_ProfileKeeper::C_PST_Write_P0);
    EXPECT_EQ(store().get_profile_info(device, main_profile, C_ProfType_Profiles_P0).sub_objects.size(), 5);
    // The meter took the reset and refused the list.
    EXPECT_EQ(meter.meter.Calls(7, main_profile.toStdString(), 1).size(), 1u);
    EXPECT_EQ(meter.meter.Value(7, main_profile.toStdString(), 3), profile.CaptureObjects());
}

} // namespace
