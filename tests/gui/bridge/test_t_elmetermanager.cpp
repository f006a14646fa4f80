#include "engine_fixtures.h"
#include "script/zr_scmd_clock.h"

#include <QPointer>

#include <chrono>
#include <thread>

using Korvel::GUI::E_Algorithm;
using Korvel::GUI::E_Protocols;
using Korvel::GUI::E_Type_of_Clients;
using Korvel::GUI::T_BackFcnManager;
using Korvel::GUI::T_ElmeterManager;
using namespace Korvel::Elmeter;
using gui_test::EngineOwnerTest;
using gui_test::TMs;
using gui_test::T_CallBackSpy;
using gui_test::T_MeterOnTcp;
using gui_test::T_RecordingReceiver;
using gui_test::await_engine_state;
using gui_test::take_all;
using gui_test::test_script;
using gui_test::wait_until;

namespace {

std::string utf8(const std::wstring& text)
{
    return QString::fromStdWString(text).toStdString();
}

TEST(ElmeterManager, ClientMarksByAddress)
{
    const std::pair<unsigned, const char*> cases[] = {{16, "(P)"}, {32, "(R)"}, {48, "(C)"}, {64, "(I)"},
                                                      {80, "(CM)"}, {17, "(-)"}, {0, "(-)"}};
    for (const auto& [address, mark] : cases)
        EXPECT_EQ(T_ElmeterManager::get_client(address), mark) << address;
}

// The error's last item: the texts of both codes, the message and the details, blank-separated.
TEST(ElmeterManager, ErrorTextOfTheLastItem)
{
    Korvel::System::TError err;
    EXPECT_EQ(T_ElmeterManager::get_err_str(err), L"");
    err.Set_BadState(L"первая", L"");
    err.Set(Korvel::System::C_ERC_UserCancel, Korvel::System::C_ERC_TimeOut, 0, L"Отмена", L"Детали", L"", L"");
    EXPECT_EQ(T_ElmeterManager::get_err_str(err),
              Korvel::System::TError::GetErrText(Korvel::System::C_ERC_UserCancel) + L" " +
                  Korvel::System::TError::GetErrText(Korvel::System::C_ERC_TimeOut) + L" Отмена Детали");
}

class EngineOwner : public EngineOwnerTest {};

struct ConnectCase {
    const char* name;
    E_DLMSClientType client;
    E_MeterProtocolIdent protocol;
    E_SecurityMechanism mechanism;
    E_Type_of_Clients kind;
    E_Protocols gui_protocol;
    E_Algorithm algorithm;
};

// The GUI's values follow the parameters whether the engine takes them or refuses them (not initialised,
// or a record it does not accept).
TEST_F(EngineOwner, ConnectionParametersMapToTheGuiValuesWhateverTheEngineSays)
{
    const ConnectCase cases[] = {
        {"configurator GMAC", C_DLMSCln_Configurator, C_MetPr_SPODES, C_SecMech_GMAC, Korvel::GUI::C_TOC_Configurator,
         Korvel::GUI::C_Prot_DLMS, Korvel::GUI::C_Alg_GMAC},
        {"module client", C_DLMSCln_CM, C_MetPr_61107, C_SecMech_AES128, Korvel::GUI::C_TOC_Other,
         Korvel::GUI::C_Prot_GOST, Korvel::GUI::C_Alg_AES128},
        {"public", C_DLMSCln_Public, C_MetPr_SPODUS, C_SecMech_Unknown, Korvel::GUI::C_TOC_Public,
         Korvel::GUI::C_Prot_Unknown, Korvel::GUI::C_Alg_NotSet},
        {"reader", C_DLMSCln_Reader, C_MetPr_Unknown, C_SecMech_Unknown, Korvel::GUI::C_TOC_Reader,
         Korvel::GUI::C_Prot_Unknown, Korvel::GUI::C_Alg_NotSet},
        {"initiative", C_DLMSCln_Initiative, C_MetPr_SPODES, C_SecMech_Unknown, Korvel::GUI::C_TOC_Initiative,
         Korvel::GUI::C_Prot_DLMS, Korvel::GUI::C_Alg_NotSet},
        {"custom", C_DLMSCln_Custom, C_MetPr_SPODES, C_SecMech_Unknown, Korvel::GUI::C_TOC_Custom,
         Korvel::GUI::C_Prot_DLMS, Korvel::GUI::C_Alg_NotSet},
        {"unknown client", C_DLMSCln_Unknown, C_MetPr_SPODES, C_SecMech_Unknown, Korvel::GUI::C_TOC_Other,
         Korvel::GUI::C_Prot_DLMS, Korvel::GUI::C_Alg_NotSet},
    };
    for (const ConnectCase& c : cases) {
        for (const bool initialised : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (initialised ? ", taken" : ", refused"));
            std::unique_ptr<T_ElmeterManager> owner =
                initialised ? make_owner("unit") : std::make_unique<T_ElmeterManager>(nullptr, &log.Master, "unit");
            T_ConnectParams params = engine_test::T_TcpMeter::TcpParams(1);
            params.DLMS_ClientType = c.client;
            params.MeterProtocol = c.protocol;
            params.SecMech = c.mechanism;
            std::wstring err = L"earlier";
            const bool taken = owner->do_connect(err, params);
            // The engine checks the record itself (the GOST protocol, for one, it refuses).
            EXPECT_EQ(taken, err.empty()) << utf8(err);
            if (!initialised) {
                EXPECT_FALSE(taken);
                EXPECT_NE(err.find(L"Объект TElmeter не инициализирован"), std::wstring::npos) << utf8(err);
            }
            EXPECT_EQ(owner->get_client_kind(), c.kind);
            EXPECT_EQ(owner->get_protocol(), c.gui_protocol);
            EXPECT_EQ(owner->get_algorithm(), c.algorithm);
        }
    }
}

// Before any connection: a second initialisation changes nothing, there is no device name, and a script
// the engine cannot take changes nothing either.
TEST_F(EngineOwner, BeforeAnyConnectionNothingIsKnownAndNothingRuns)
{
    T_ElmeterManager owner(nullptr, &log.Master, "Устройство 1");
    EXPECT_FALSE(owner.is_init());
    std::unique_ptr<T_ElmeterManager> initialised = make_owner("Устройство 2");
    EXPECT_TRUE(initialised->is_init());
    TElmeter* engine = initialised->get_elmeter();
    std::wstring err;
    EXPECT_TRUE(initialised->init_elmeter(err, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(initialised->get_elmeter(), engine);
    EXPECT_FALSE(initialised->is_busy());

    QString name = "как было";
    EXPECT_FALSE(initialised->get_device_name_str(name));
    EXPECT_EQ(name, "как было");
    T_MeterStartInfo info;
    EXPECT_FALSE(initialised->get_start_info(info));

    T_RecordingReceiver page;
    T_MeterScript empty;
    EXPECT_FALSE(initialised->do_script(err, &empty, &page));
    EXPECT_EQ(err, L"");
    EXPECT_FALSE(initialised->do_script(err, nullptr, &page));
    EXPECT_EQ(initialised->get_waiter(), nullptr);
}

// Every run, the first one after a reconnection to another device included, is the device's own.
TEST_F(EngineOwner, ReconnectingToAnotherDeviceNeedsNoSecondTry)
{
    T_MeterOnTcp first;
    T_MeterOnTcp second(engine_test::IdentificationOf("0044777777", "ZRCOVRA3010044777777"));
    std::unique_ptr<T_ElmeterManager> owner = make_owner("Устройство 1");
    T_RecordingReceiver page;
    std::wstring err;
    for (const auto& [meter, serial] : {std::pair(&first, ", № 0044123456, "), std::pair(&second, ", № 0044777777, "),
                                        std::pair(&first, ", № 0044123456, ")}) {
        SCOPED_TRACE(serial);
        ASSERT_TRUE(owner->do_connect(err, meter->params())) << utf8(err);
        T_MeterScript script = test_script();
        const std::size_t before = page.results.size();
        ASSERT_TRUE(owner->do_script(err, &script, &page)) << utf8(err);
        ASSERT_TRUE(wait_until([&] { return page.results.size() == before + 1; }));
        const T_MeterScript& result = page.results.back().script;
        EXPECT_TRUE(result.Result) << utf8(result.ResultError.GetFrStr());
        QString name;
        ASSERT_TRUE(owner->get_device_name_str(name));
        EXPECT_TRUE(name.contains(serial)) << name.toStdString();
    }
}

// A start refused while the unit is busy leaves the running script's waiter and extra value: its result
// goes to the first requester only, and the refusal to the second.
TEST_F(EngineOwner, AStartRefusedWhileBusyKeepsTheRunningScriptsWaiter)
{
    T_MeterOnTcp meter;
    std::unique_ptr<T_ElmeterManager> owner = connected_owner("Устройство 1", meter);
    T_RecordingReceiver first;
    T_RecordingReceiver second;
    meter.meter.HoldClockReads();
    std::wstring err;
    T_MeterScript script = test_script();
    ASSERT_TRUE(owner->do_script(err, &script, &first, QVariant(1))) << utf8(err);
    ASSERT_TRUE(meter.meter.AwaitHeld());

    EXPECT_FALSE(owner->do_script(err, &script, &second, QVariant(2)));
    EXPECT_NE(err.find(L"Объект счётчика занят выполнением скрипта"), std::wstring::npos) << utf8(err);
    EXPECT_EQ(owner->get_waiter(), &first);
    EXPECT_EQ(owner->get_waiter_info(), QVariant(1));

    meter.meter.Release();
    ASSERT_TRUE(wait_until([&] { return !first.results.empty(); }));
    EXPECT_TRUE(first.results[0].script.Result) << utf8(first.results[0].script.ResultError.GetFrStr());
    EXPECT_EQ(first.results[0].info, QVariant(1));
    EXPECT_FALSE(wait_until([&] { return !second.results.empty(); }, 600));
    EXPECT_EQ(router.fetch_failures, 0);
}

class EngineOwnerConcurrency : public EngineOwnerTest {
protected:
    void SetUp() override
    {
        EngineOwnerTest::SetUp();
        T_CallBackSpy::reset();
    }

    // An owner on the spy call-back, connected to the meter.
    std::unique_ptr<T_ElmeterManager> spied_owner(const QString& name, const T_MeterOnTcp& meter)
    {
        auto owner = std::make_unique<T_ElmeterManager>(nullptr, &log.Master, name);
        std::wstring err;
        EXPECT_TRUE(owner->init_elmeter(err, &log.Master, &T_CallBackSpy::back_fcn, queue.get(), owner.get()));
        EXPECT_TRUE(owner->do_connect(err, meter.params())) << utf8(err);
        router.watch(owner.get());
        return owner;
    }
};

// The end of a run reaches the asker on the GUI thread with the next drain tick; the script comes back
// executed, the start information holds the meter's clock, and the engine wrote under the owner's prefix.
TEST_F(EngineOwnerConcurrency, AResultArrivesOnTheGuiThreadWithTheNextDrainTick)
{
    T_MeterOnTcp meter;
    std::unique_ptr<T_ElmeterManager> owner = spied_owner("Устройство 1", meter);
    T_RecordingReceiver page;
    std::wstring err;
    T_MeterScript script;
    script.AddNewItem(C_SCTag_GetClock);
    ASSERT_TRUE(owner->do_script(err, &script, &page)) << utf8(err);
    ASSERT_TRUE(wait_until([&] { return !page.results.empty(); }));

    const T_RecordingReceiver::S_Result& result = page.results[0];
    EXPECT_TRUE(result.on_gui_thread);
    EXPECT_EQ(result.unit, "Устройство 1");
    const std::chrono::steady_clock::time_point end{std::chrono::steady_clock::duration(T_CallBackSpy::end_time)};
    const auto late = std::chrono::duration_cast<TMs>(result.when - end);
    RecordProperty("delivered_after_end_ms", static_cast<int>(late.count()));
    EXPECT_GE(late.count(), 0);
    // One tick is 250 ms; the rest is room for a loaded machine.
    EXPECT_LT(late.count(), 1000);
    EXPECT_TRUE(result.script.Result) << utf8(result.script.ResultError.GetFrStr());
    EXPECT_EQ(result.script.ResultSummary, C_ResSum_CompleteSuccess);
    EXPECT_EQ(router.reports, (std::vector<QString>{"Устройство 1"}));

    ASSERT_EQ(result.script.GetCount(), 1u);
    const auto* get_clock = dynamic_cast<const T_ScriptCmd_GetClock*>(result.script.GetItemOnIndex(0));
    ASSERT_NE(get_clock, nullptr);
    const Korvel::System::TDateTime& clock = get_clock->MeterClock.Value;
    EXPECT_TRUE(get_clock->MeterClock.IsGood());
    EXPECT_EQ(std::vector<int>({clock.Year, clock.Month, clock.Day, clock.Hours, clock.Minutes, clock.Seconds}),
              std::vector<int>({2024, 5, 20, 12, 30, 15}));
    T_MeterStartInfo info;
    ASSERT_TRUE(owner->get_start_info(info));
    QString name;
    ASSERT_TRUE(owner->get_device_name_str(name));
    EXPECT_EQ(name, QString::fromStdWString(info.GetModelSign()) + ", № 0044123456, Корвел ИП");

    EXPECT_FALSE(log.LinesWith(L"Приложение.Соединение со счётчиком: TElmeter::StartScript - OK").empty());
    EXPECT_FALSE(log.LinesWith(L"Приложение.Соединение со счётчиком.Thr").empty());
    take_all(*queue);
}

// The user cancels while the meter holds back an answer: the next cancel poll answers false, once, the run
// ends with the user-cancel error, and no cancel poll ever reaches the queue.
TEST_F(EngineOwnerConcurrency, ACancelDuringALongReadIsAnsweredOnceAndEndsTheRun)
{
    T_MeterOnTcp meter;
    std::unique_ptr<T_ElmeterManager> owner = spied_owner("Устройство 1", meter);
    meter.meter.HoldClockReads();
    T_RecordingReceiver page;
    std::wstring err;
    T_MeterScript script = test_script();
    ASSERT_TRUE(owner->do_script(err, &script, &page)) << utf8(err);
    // No events from here to the end of the run: the records stay in the queue for the test to read.
    ASSERT_TRUE(meter.meter.AwaitHeld());
    const int polls_before = T_CallBackSpy::cancel_polls;
    owner->set_cancel_request();
    ASSERT_TRUE(await_engine_state(*owner, C_MetState_ResultComplette));
    meter.meter.Release();

    EXPECT_EQ(T_CallBackSpy::cancel_stops.load(), 1);
    EXPECT_GT(T_CallBackSpy::cancel_polls.load(), polls_before);
    EXPECT_FALSE(owner->take_cancel_request());
    // The worker shows the result as ready a moment before it queues the end of the run.
    std::vector<Korvel::GUI::S_BFTimerItem> records;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while ((records.empty() || records.back().reason != C_BFReason_EndScript)
           && std::chrono::steady_clock::now() < deadline) {
        for (const Korvel::GUI::S_BFTimerItem& record : take_all(*queue))
            records.push_back(record);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_FALSE(records.empty());
    for (const Korvel::GUI::S_BFTimerItem& record : records) {
        EXPECT_NE(record.reason, C_BFReason_CheckCancel);
        EXPECT_EQ(record.manager, owner.get());
    }
    EXPECT_EQ(records.back().reason, C_BFReason_EndScript);

    T_MeterScript result;
    ASSERT_TRUE(owner->get_script_result(err, result)) << utf8(err);
    EXPECT_FALSE(result.Result);
    EXPECT_EQ(result.ResultError.GetLastCode(), Korvel::System::C_ERC_UserCancel)
        << utf8(result.ResultError.GetFrStr());

    // The request was the cancelled run's: the next run goes through.
    ASSERT_TRUE(owner->do_script(err, &script, &page)) << utf8(err);
    ASSERT_TRUE(wait_until([&] { return !page.results.empty(); }));
    EXPECT_TRUE(page.results[0].script.Result) << utf8(page.results[0].script.ResultError.GetFrStr());
    take_all(*queue);
}

// Owners destroyed with their records still queued, one in the middle of a run (it returns within about a
// read time-out) and one whose end of run waits for the drain, are never called again; another owner's
// result still arrives.
TEST_F(EngineOwnerConcurrency, OwnersDestroyedWithRecordsQueuedAreNeverReachedAgain)
{
    T_MeterOnTcp busy_meter;
    T_MeterOnTcp ended_meter;
    T_MeterOnTcp other_meter;
    std::unique_ptr<T_ElmeterManager> busy = connected_owner("Занятый", busy_meter);
    std::unique_ptr<T_ElmeterManager> ended = connected_owner("Закончивший", ended_meter);
    std::unique_ptr<T_ElmeterManager> staying = connected_owner("Остающийся", other_meter);
    T_RecordingReceiver page;
    busy_meter.meter.HoldClockReads();
    std::wstring err;
    T_MeterScript script = test_script();
    // No events until the owners are gone: their records, the end of a run among them, stay queued.
    ASSERT_TRUE(busy->do_script(err, &script, &page)) << utf8(err);
    ASSERT_TRUE(busy_meter.meter.AwaitHeld());
    for (T_ElmeterManager* owner : {ended.get(), staying.get()}) {
        ASSERT_TRUE(owner->do_script(err, &script, &page)) << utf8(err);
        ASSERT_TRUE(await_engine_state(*owner, C_MetState_ResultComplette));
    }

    const auto start = std::chrono::steady_clock::now();
    busy.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, TMs(busy_meter.params().TimeOutRead));
    ended.reset();

    ASSERT_TRUE(wait_until([&] { return !page.results.empty(); }));
    EXPECT_FALSE(wait_until([&] { return page.results.size() > 1; }, 600));
    EXPECT_EQ(router.reports, (std::vector<QString>{"Остающийся"}));
    EXPECT_TRUE(page.results[0].script.Result);
}

} // namespace
