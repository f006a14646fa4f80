// The profile store's requests as the scripts it hands the frame, and its intake of the finished scripts:
// first with scripts filled as the engine hands them back, then through the unit frame on the test meter.

#include "engine_fixtures.h"
#include "gui_fixtures.h"
#include "store_fixtures.h"

#include "common/t_workfolder.h"
#include "pages/configuration/t_profilewritewidget.h"
#include "pages/profiles/t_editableprofilekeeper.h"
#include "pages/profiles/t_eventwidget.h"
#include "pages/profiles/t_profilekeeper.h"
#include "pages/profiles/t_profilewidget.h"
#include "shell/t_unirwwidget.h"

#include "script/zr_scmd_profile.h"

#include <QElapsedTimer>
#include <QMessageBox>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <optional>
#include <utility>
#include <vector>

using namespace Korvel::GUI;
using gui_test::captions;
using gui_test::S_ProfileRead;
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

const QString unit = QStringLiteral("U");
const QString main_profile = QStringLiteral("1.0.99.1.0.255");
const QString second_profile = QStringLiteral("1.0.99.2.0.255");
const QString journal = QStringLiteral("0.0.99.98.0.255");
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

TVariant uint_cell(uint64_t value)
{
    TVariant cell;
    cell.Set_UInt(value);
    return cell;
}

TVariant time_cell(unsigned char hour)
{
    TVariant cell;
    cell.Set_DT(TDateTime(2024, 5, 20, hour, 0, 0, 0));
    return cell;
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
        gui_test::register_unit(keeper, unit,
                                {captions({{L"1.0.99.1.0.255", L"Профиль № 1", L"Основной"},
                                           {L"1.0.99.2.0.255", L"Профиль № 2", L""}}),
                                 {},
                                 captions({{L"0.0.99.98.0.255", L"Журнал напряжений", L"Напряжение"}}),
                                 {}});
    }

    void set_entries_used(const QString& log_name, uint32_t used)
    {
        ASSERT_TRUE(gui_test::inject_read(keeper, unit, C_ProfType_Profiles_P0,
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
        keeper.update(unit, &parent, {main_profile}, C_ProfType_Profiles_P0, selector_of(T_Selector::C_ByRows),
                      c.count);
        if (!c.range) {
            EXPECT_TRUE(log.sent.empty()) << c.used << ' ' << c.count;
            EXPECT_EQ(log.finished, QStringList{unit}) << c.used << ' ' << c.count;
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
    keeper.update(unit, &parent, {main_profile, second_profile, unknown_profile, journal}, C_ProfType_Profiles_P0,
                  selector_of(T_Selector::C_ByRows), 5);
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
    keeper.update(unit, &parent, {journal}, C_ProfType_Journals_P0, range, 0);
    keeper.update(unit, &parent, {main_profile}, C_ProfType_Profiles_P1, selector_of(T_Selector::C_None), 0);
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
    keeper.update(unit, &parent, {main_profile}, C_ProfType_None, selector_of(T_Selector::C_None), 0);
    EXPECT_EQ(log.sent.size(), 2u);
    EXPECT_EQ(log.finished, (QStringList{"other", unit}));
}

// A composition read asks for the capture list, period and entries of the registered names up to the first
// one the unit lacks; with the first one lacking it reads nothing.
TEST_F(ProfileStoreScripts, ACompositionReadStopsAtTheFirstUnregisteredName)
{
    keeper.update_info(unit, &parent, {main_profile, unknown_profile, second_profile}, C_ProfType_Profiles_P0);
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

    keeper.update_info(unit, &parent, {unknown_profile, main_profile}, C_ProfType_Profiles_P0);
    keeper.update_info("other", &parent, {main_profile}, C_ProfType_Profiles_P0);
    keeper.update_info(unit, &parent, {main_profile}, C_ProfType_None);
    EXPECT_EQ(log.sent.size(), 1u);
    EXPECT_EQ(log.finished, (QStringList{unit, "other", unit}));
}

// Capture lists: for the editable store without the rows; the current ones with their period only.
TEST_F(ProfileStoreScripts, CaptureListReadsAskForTheListAlone)
{
    keeper.update_captured(unit, {main_profile, second_profile}, &parent, C_Prot_GOST, C_ProfType_Profiles_P1);
    keeper.update_current_captured(unit, {main_profile}, &parent, C_Prot_DLMS, C_ProfType_LCDMain_P0);
    keeper.update_current_captured(unit, {main_profile}, &parent, C_Prot_DLMS, C_ProfType_None);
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
    EXPECT_EQ(log.finished, QStringList{unit});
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
        keeper.write(unit, profile, &parent, C_Prot_DLMS, C_ProfType_Profiles_P0);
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
    keeper.write(unit, profile, &parent, C_Prot_DLMS, C_ProfType_Profiles_P0);
    EXPECT_EQ(log.finished, QStringList{unit});
}

// ================= results as the engine hands them back =================

// Each result is stored by the kind of its own request: a composition of a journal arriving after a later
// profile request goes to the journals, and the pages hear of each with its own script type.
TEST_F(ProfileStoreScripts, EachResultIsStoredByItsOwnRequest)
{
    keeper.update_info(unit, &parent, {journal}, C_ProfType_Journals_P0);
    keeper.update_info(unit, &parent, {main_profile}, C_ProfType_Profiles_P0);
    ASSERT_EQ(log.sent.size(), 2u);
    fill_composition(log.sent[0].command(0),
                     {capture_item(L"0.0.1.0.0.255", 8, L"Время"), capture_item(L"0.0.96.11.0.255", 1, L"Событие", true)},
                     0, 12);
    fill_composition(log.sent[1].command(0),
                     {capture_item(L"0.0.1.0.0.255", 8, L"Время"), capture_item(L"1.0.1.29.0.255", 3, L"A+")}, 1800,
                     48);
    deliver(log.sent[1]);
    deliver(log.sent[0]);

    const T_ProfileObject stored_journal = keeper.get_profile_info(unit, journal, C_ProfType_Journals_P0);
    EXPECT_EQ(stored_journal.info_state, T_ProfileObject::C_Info_Known);
    EXPECT_EQ(stored_journal.entries_used, 12u);
    EXPECT_EQ(keeper.get_profile_info_names(unit, journal, C_ProfType_Journals_P0),
              (QStringList{"Время", "Событие"}));
    EXPECT_EQ(keeper.get_profile_period(unit, main_profile, C_ProfType_Profiles_P0), 30);
    EXPECT_EQ(keeper.get_profile_info_names(unit, main_profile, C_ProfType_Profiles_P0), (QStringList{"Время", "A+"}));
    EXPECT_FALSE(keeper.journals.value(unit).contains(main_profile));
    EXPECT_FALSE(keeper.profiles.value(unit).contains(journal));

    ASSERT_EQ(log.updates.size(), 2u);
    EXPECT_EQ(log.updates[0].script_type, T_ProfileKeeper::C_PST_Info_Profiles_P0);
    EXPECT_EQ(log.updates[0].field, QVariant(static_cast<int>(C_ProfType_Profiles_P0)));
    EXPECT_EQ(log.updates[1].script_type, T_ProfileKeeper::C_PST_Info_Journals_P0);
    EXPECT_EQ(log.updates[1].log_names, QVector<QString>{journal});
    EXPECT_EQ(log.updates[1].waiter, &parent);
}

// A failed script stores nothing and tells nothing; a result of a profile the unit's map lacks adds it; a
// result no request of the store made is stored nowhere but told all the same.
TEST_F(ProfileStoreScripts, FailedAndForeignResults)
{
    keeper.update_info(unit, &parent, {main_profile}, C_ProfType_Profiles_P0);
    ASSERT_EQ(log.sent.size(), 1u);
    StoreLog::S_Sent& sent = log.sent[0];
    fill_composition(sent.command(0), {capture_item(L"1.0.1.29.0.255", 3, L"A+")}, 1800, 48);
    sent.script.Result = false;
    keeper.script_has_result(unit, sent.script, &parent, sent.field);
    EXPECT_TRUE(log.updates.empty());
    EXPECT_EQ(keeper.get_profile_info(unit, main_profile, C_ProfType_Profiles_P0).info_state,
              T_ProfileObject::C_Info_NotRead);

    sent.command(0).LN = TObis(L"1.0.99.9.0.255");
    deliver(sent);
    const T_ProfileObject added = keeper.get_profile_info(unit, unknown_profile, C_ProfType_Profiles_P0);
    EXPECT_EQ(added.info_state, T_ProfileObject::C_Info_Known);
    EXPECT_EQ(added.period_sec, 1800u);
    EXPECT_EQ(added.log_name, unknown_profile);

    sent.command(0).LN = TObis(L"1.0.99.2.0.255");
    keeper.script_has_result(unit, sent.script, &parent, QVariant(4));
    EXPECT_EQ(keeper.get_profile_info(unit, second_profile, C_ProfType_Profiles_P0).info_state,
              T_ProfileObject::C_Info_NotRead);
    ASSERT_EQ(log.updates.size(), 2u);
    EXPECT_EQ(log.updates[1].script_type, T_ProfileKeeper::C_PST_None);
    EXPECT_EQ(log.updates[1].field, QVariant(4));
}

// Rows: each column takes the cell of its own capture item, so an empty capture slot shifts nothing; an
// event code becomes the code, ". " and the event's name; a row without a valid time keeps its place.
TEST_F(ProfileStoreScripts, EveryValueSitsUnderItsOwnColumn)
{
    keeper.update(unit, &parent, {journal}, C_ProfType_Journals_P0, selector_of(T_Selector::C_None), 0);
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
        profile_row({time_cell(1), uint_cell(900), uint_cell(17), uint_cell(5000), uint_cell(11)}, L"Имя"),
        profile_row({no_time, uint_cell(901), uint_cell(1), uint_cell(5001), uint_cell(12)}, L"Пропадание"),
        profile_row({time_cell(3), uint_cell(902)}, L"Короткая"),
    };
    command.Rows.Items[0].TimeOper.SetGood(5000);
    command.Rows.Items[1].TimeOper.SetGood(5001);
    command.Rows.SetGood();
    deliver(log.sent[0]);

    const T_ProfileObject stored = keeper.get_profile_info(unit, journal, C_ProfType_Journals_P0);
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
    EXPECT_TRUE(keeper.has_profile_rows(unit, journal, C_ProfType_Journals_P0));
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
    keeper.add_unit_editabe_profiles(unit, items);

    keeper.update_captured(unit, {main_profile, second_profile}, &parent, C_Prot_DLMS, C_ProfType_Profiles_P0);
    ASSERT_EQ(log.sent.size(), 1u);
    fill_composition(log.sent[0].command(0), {capture_item(L"1.0.1.29.0.255", 3, L"A+")}, 1800, 48);
    fill_composition(log.sent[0].command(1), {capture_item(L"1.0.2.29.0.255", 3, L"A-")}, 1800, 48);
    deliver(log.sent[0]);

    for (const QString& name : {main_profile, second_profile}) {
        const T_ProfileObject captured = keeper.editable_keeper->get_captured(unit, name);
        EXPECT_EQ(captured.info_state, T_ProfileObject::C_Info_Known) << name.toStdString();
        EXPECT_EQ(captured.profile_type, C_ProfType_Profiles_P0);
        // The clock and the operating time first, then the list read.
        EXPECT_EQ(captured.sub_objects.size(), 3);
        EXPECT_EQ(keeper.get_profile_info(unit, name, C_ProfType_Profiles_P0).info_state,
                  T_ProfileObject::C_Info_NotRead);
    }
    ASSERT_EQ(log.updates.size(), 1u);
    EXPECT_EQ(log.updates[0].script_type, T_ProfileKeeper::C_PST_Captured_P0);
}

// What a write leaves: the parts the meter took are stored (the new capture list empties the buffer), a
// part asked for and not done is named in the posted message and keeps what the store knew.
TEST_F(ProfileStoreScripts, AWriteStoresWhatTheMeterTookAndNamesWhatItRefused)
{
    using Korvel::Elmeter::E_ResultSummary;
    struct S_Case {
        bool write_period;
        E_ResultSummary columns_result;
        E_ResultSummary period_result;
        QString message; // empty: none
    };
    const S_Case cases[] = {
        {true, Korvel::Elmeter::C_ResSum_CompleteSuccess, Korvel::Elmeter::C_ResSum_CompleteSuccess, {}},
        {false, Korvel::Elmeter::C_ResSum_CompleteError, Korvel::Elmeter::C_ResSum_NotNeeded,
         "Не удалось записать: \nСписок захвата"},
        // The period is never tried once the capture list was refused: it is not written either.
        {true, Korvel::Elmeter::C_ResSum_CompleteError, Korvel::Elmeter::C_ResSum_NotNeeded,
         "Не удалось записать: \nСписок захвата\nПериод захвата"},
        {true, Korvel::Elmeter::C_ResSum_CompleteSuccess, Korvel::Elmeter::C_ResSum_CompleteError,
         "Не удалось записать: \nПериод захвата"},
    };
    for (const S_Case& c : cases) {
        S_ProfileRead read{main_profile, 1800, 2, 10000, gui_test::load_profile_columns(), {}};
        read.rows.push_back(gui_test::load_profile_row(TDateTime(2024, 5, 1, 0, 30, 0, 0), 100, 7));
        ASSERT_TRUE(gui_test::inject_read(keeper, unit, C_ProfType_Profiles_P0, read));
        T_ProfileObject profile = keeper.get_profile_info(unit, main_profile, C_ProfType_Profiles_P0);
        profile.sub_objects.removeLast();
        profile.sub_objects[1].full_name = "Наработка";
        profile.period_sec = 600;
        profile.write_period = c.write_period;

        log.sent.clear();
        keeper.write(unit, profile, &parent, C_Prot_DLMS, C_ProfType_Profiles_P0);
        ASSERT_EQ(log.sent.size(), 1u);
        auto* command = dynamic_cast<T_ScriptCmd_SetProfile*>(log.sent[0].script.GetItemOnIndex(0));
        command->WriteResult_CaptureObjects.Result = c.columns_result;
        command->WriteResult_CapturePeriod.Result = c.period_result;
        QString shown;
        gui_test::ModalAnswerer answerer([&shown](QDialog* dialog) {
            if (auto* box = qobject_cast<QMessageBox*>(dialog))
                shown = box->text();
            dialog->accept();
        });
        deliver(log.sent[0]);
        gui_test::wait_until([&] { return answerer.answered(); }, c.message.isEmpty() ? 200 : 5000);
        EXPECT_EQ(shown, c.message);

        const T_ProfileObject stored = keeper.get_profile_info(unit, main_profile, C_ProfType_Profiles_P0);
        const bool columns_taken = c.columns_result == Korvel::Elmeter::C_ResSum_CompleteSuccess;
        EXPECT_EQ(stored.sub_objects.size(), columns_taken ? 2 : 3);
        EXPECT_EQ(stored.sub_objects[1].full_name, columns_taken ? "Наработка" : "Время операции");
        EXPECT_EQ(stored.time_stamps.size(), columns_taken ? 0 : 1);
        const bool period_taken = c.write_period && c.period_result == Korvel::Elmeter::C_ResSum_CompleteSuccess;
        EXPECT_EQ(stored.period_sec, period_taken ? 600u : 1800u);
        EXPECT_EQ(log.updates.back().script_type, T_ProfileKeeper::C_PST_Write_P0);
    }
}

// 10 000 rows of five columns are taken on the GUI thread in one go; the time it takes is shown.
TEST_F(ProfileStoreScripts, TenThousandRowsAreTakenInOneIntake)
{
    keeper.update(unit, &parent, {main_profile}, C_ProfType_Profiles_P0, selector_of(T_Selector::C_None), 0);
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
        command.Rows.Items.push_back(
            profile_row({time_cell(static_cast<unsigned char>(r % 24)), uint_cell(r), uint_cell(2 * r),
                         uint_cell(3 * r), uint_cell(4 * r + 1)}));
    command.Rows.SetGood();
    QElapsedTimer timer;
    timer.start();
    deliver(log.sent[0]);
    const qint64 elapsed = timer.elapsed();
    std::cout << "10 000-row intake: " << elapsed << " ms" << std::endl;
    // A loose bound: the intake is linear in the rows.
    EXPECT_LT(elapsed, 10000);
    const T_ProfileObject stored = keeper.get_profile_info(unit, main_profile, C_ProfType_Profiles_P0);
    EXPECT_EQ(stored.time_stamps.size(), rows);
    EXPECT_EQ(stored.sub_objects[4].values.back().Value.UInt, 4u * (rows - 1) + 1);
}

} // namespace
