#include "gui_fixtures.h"
#include "store_fixtures.h"
#include "update_fixtures.h"
#include "bridge/t_backfcnmanager.h"
#include "common/gui_constants.h"
#include "common/t_iconkeeper.h"
#include "common/t_progresswidget.h"
#include "common/t_visualmanager.h"
#include "pages/update/t_updatingchecker.h"
#include "tcp_peer.h"
#include "update_server_emulator.h"
#include "zr_log.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QTest>

#include <cerrno>
#include <functional>
#include <memory>
#include <optional>
#include <system_error>
#include <vector>

using Korvel::GUI::C_UpdCheckMode_Never;
using Korvel::GUI::C_UpdCheckMode_NotSet;
using Korvel::GUI::C_UpdCheckMode_Start;
using Korvel::GUI::C_UpdCheckMode_Timer;
using Korvel::GUI::E_UpdatingCheckMode;
using Korvel::GUI::T_Checker;
using Korvel::GUI::T_ProgressWidget;
using Korvel::GUI::T_UpdatingChecker;
using Korvel::GUI::T_UpdBackFcnManager;

// The update checker against the update server emulator on 127.0.0.1, in a temporary work folder. The server
// and the login come from config.cfg as the program reads them; posted message boxes are answered and kept.
namespace updchk {

using namespace Korvel::Test;
using Korvel::System::E_UPD_WareState;
using TUpdBehaviour = T_UpdateServerEmulator::S_Behaviour;

constexpr E_UPD_WareState supported = Korvel::System::C_WareSt_Supported;

struct S_CheckResult {
    E_UPD_WareState state;
    uint32_t count;
    T_Checker::E_CheckType type;
};

class UpdatingCheckerTest : public gui_test::WorkFolderTest {
protected:
    void SetUp() override
    {
        gui_test::WorkFolderTest::SetUp();
        Korvel::GUI::T_IconKeeper::init();
        ASSERT_TRUE(QDir().mkpath(work_path("ware")));
        window.resize(640, 480);
        window.show();
    }

    // A box the test's last command posted is shown and answered here, while the test's box driver lives: left
    // pending, it would open in the next test and be counted there.
    void TearDown() override
    {
        for (int box = 0; box < 8; ++box)
            QCoreApplication::sendPostedEvents();
        checker.reset();
        peer.reset();
        gui_test::WorkFolderTest::TearDown();
    }

    void store(const QString& key, const QVariant& value) const
    {
        QSettings settings(work_path("config/config.cfg"), QSettings::IniFormat);
        settings.setValue("update_server/" + key, value);
    }

    // The emulator on a port of its own, named in config.cfg with the ware folder of the test.
    void serve(const TUpdBehaviour& behaviour)
    {
        emulator.SetBehaviour(behaviour);
        peer = T_TcpPeer::Serving([this](T_FdChannel& channel) { emulator.Serve(channel); });
        point_at(peer->Port());
    }

    void point_at(uint16_t port) const
    {
        store("address", "127.0.0.1");
        store("port", port);
        store("ware_folder", work_path("ware"));
    }

    T_UpdatingChecker& make(E_UpdatingCheckMode mode = C_UpdCheckMode_Start,
                            unsigned long long period = T_UpdatingChecker::check_period_ms,
                            Korvel::System::TLog* log = nullptr)
    {
        checker = std::make_unique<T_UpdatingChecker>(nullptr, &window, log, mode, period);
        QObject::connect(checker.get(), &T_UpdatingChecker::has_check_result,
                         [this](E_UPD_WareState state, uint32_t count, T_Checker::E_CheckType type) {
                             checks.push_back({state, count, type});
                         });
        QObject::connect(checker.get(), &T_UpdatingChecker::has_download_result,
                         [this](E_UPD_WareState state, uint32_t count) {
                             downloads.push_back({state, count, T_Checker::C_CheckType_None});
                         });
        QObject::connect(checker.get(), &T_UpdatingChecker::cancel_clicked, [this] { ++cancels; });
        return *checker;
    }

    // Runs a checker that writes into an application log of its own and returns what the log holds.
    QString with_app_log(const std::function<void(T_UpdatingChecker&)>& run)
    {
        QTemporaryDir log_dir;
        {
            Korvel::System::TError error;
            Korvel::System::TLog log;
            Korvel::System::TLog::S_InitParams params =
                Korvel::System::TLog::AppLogParams(log_dir.path().toStdWString());
            params.WorkMode = Korvel::System::TLog::C_WM_Master;
            if (!log.Init(error, params)) {
                ADD_FAILURE() << error.GetFrStr();
                return QString();
            }
            run(make(C_UpdCheckMode_Start, T_UpdatingChecker::check_period_ms, &log));
            checker.reset();
        }
        QString text;
        for (const QString& name : QDir(log_dir.filePath("log")).entryList(QDir::Files))
            text += QString::fromUtf8(gui_test::whole_file(log_dir.filePath("log/" + name)));
        return text;
    }

    T_ProgressWidget* progress() const { return window.findChild<T_ProgressWidget*>(); }
    T_UpdBackFcnManager* queue() const { return checker->findChild<T_UpdBackFcnManager*>(); }

    // Until the command's outcome was handed on, then until the emulator saw its session end.
    void await_end(unsigned sessions)
    {
        ASSERT_TRUE(gui_test::wait_until([this] { return !checker->is_busy(); }));
        EXPECT_TRUE(gui_test::wait_until([&] { return emulator.SessionsEnded() >= sessions; }));
    }

    // Events run a while longer, for a box that must not come.
    static void settle() { QTest::qWait(600); }

    QWidget window;
    T_UpdateServerEmulator emulator;
    std::unique_ptr<T_TcpPeer> peer;
    std::unique_ptr<T_UpdatingChecker> checker;
    gui_test::MessageBoxDriver boxes;
    std::vector<S_CheckResult> checks;
    std::vector<S_CheckResult> downloads;
    int cancels = 0;
};

// ================= without a command =================

class UpdatingChecker : public UpdatingCheckerTest {};

struct ModeCase {
    const char* name;
    E_UpdatingCheckMode built;
    bool runs;
    E_UpdatingCheckMode changed;
    bool runs_after;
};

class UpdatingCheckerModes : public UpdatingCheckerTest, public ::testing::WithParamInterface<ModeCase> {};

// Built with the mode, the timer runs or not; a later mode applies to it, NotSet leaving it as it was.
TEST_P(UpdatingCheckerModes, TheModeRulesThePeriodicTimer)
{
    const ModeCase& c = GetParam();
    T_UpdatingChecker& made = make(c.built);
    EXPECT_EQ(made.is_timer_active(), c.runs);
    gui_test::DebugLines lines;
    made.updating_mode_changed(c.changed);
    EXPECT_EQ(made.is_timer_active(), c.runs_after);
    EXPECT_EQ(lines.with("Не выбран режим обновления приложения").size(), c.changed == C_UpdCheckMode_NotSet ? 1 : 0);
    EXPECT_EQ(T_UpdatingChecker::is_do_not_disturb(c.changed), c.changed == C_UpdCheckMode_Never);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, UpdatingCheckerModes,
    ::testing::Values(ModeCase{"TimerThenNever", C_UpdCheckMode_Timer, true, C_UpdCheckMode_Never, false},
                      ModeCase{"StartThenTimer", C_UpdCheckMode_Start, false, C_UpdCheckMode_Timer, true},
                      ModeCase{"NeverThenStart", C_UpdCheckMode_Never, false, C_UpdCheckMode_Start, false},
                      ModeCase{"NotSetThenStart", C_UpdCheckMode_NotSet, true, C_UpdCheckMode_Start, false},
                      ModeCase{"StartThenNotSet", C_UpdCheckMode_Start, false, C_UpdCheckMode_NotSet, false},
                      ModeCase{"TimerThenNotSet", C_UpdCheckMode_Timer, true, C_UpdCheckMode_NotSet, true}),
    [](const ::testing::TestParamInfo<ModeCase>& info) { return std::string(info.param.name); });

TEST_F(UpdatingChecker, ModesAboveTheLastAreDoNotDisturb)
{
    EXPECT_FALSE(T_UpdatingChecker::is_do_not_disturb(C_UpdCheckMode_Timer));
    EXPECT_TRUE(T_UpdatingChecker::is_do_not_disturb(static_cast<E_UpdatingCheckMode>(4)));
}

// No server in config.cfg (the default): a check the user asks for says where to set one; the start-up and
// periodic checks leave a line in the application log and nothing else.
TEST_F(UpdatingChecker, WithoutAServerOnlyTheUserIsToldWhereToSetOne)
{
    const QString text = with_app_log([this](T_UpdatingChecker& made) {
        made.check(T_Checker::C_CheckType_Hidden);
        made.check_timer_timeout();
        settle();
        EXPECT_TRUE(boxes.seen.isEmpty()) << boxes.seen.join('\n').toStdString();

        made.check(T_Checker::C_CheckType_Explicit);
        EXPECT_FALSE(made.download());
        EXPECT_TRUE(boxes.wait(2));
        EXPECT_FALSE(made.is_busy());
        EXPECT_EQ(made.get_current_type(), T_Checker::C_CheckType_None);
    });
    const QString path = QDir::toNativeSeparators(work_path("config/config.cfg"));
    const QString told = "Сообщение|Сервер обновлений не задан.\nУкажите его числовой IP-адрес в файле настроек\n"
                         + path + "\nв группе [update_server], ключ address (порт: ключ port, по умолчанию 81).";
    EXPECT_EQ(boxes.seen, (QStringList{told, told}));
    EXPECT_TRUE(checks.empty());
    EXPECT_FALSE(QDir(work_path("new")).exists()) << "nothing was started";
    EXPECT_EQ(text.count("Проверка обновлений не проводится: Сервер обновлений не задан."), 4) << text.toStdString();
}

struct SettingCase {
    const char* name;
    const char* key;
    const char* value;
    const char* told; // the start of the box's text
};

class UpdatingCheckerSettings : public UpdatingCheckerTest, public ::testing::WithParamInterface<SettingCase> {};

TEST_P(UpdatingCheckerSettings, AServerSettingThatCannotBeUsedIsNamed)
{
    point_at(81);
    store(GetParam().key, GetParam().value);
    T_UpdatingChecker& made = make();
    made.check(T_Checker::C_CheckType_Hidden);
    settle();
    EXPECT_TRUE(boxes.seen.isEmpty());
    made.check(T_Checker::C_CheckType_Explicit);
    ASSERT_TRUE(boxes.wait(1));
    EXPECT_TRUE(boxes.seen.at(0).startsWith(QString("Ошибка|") + GetParam().told)) << boxes.seen.at(0).toStdString();
    EXPECT_TRUE(boxes.seen.at(0).contains(QString("ключ ") + GetParam().key)) << boxes.seen.at(0).toStdString();
    if (QString(GetParam().key) == "sign") {
        EXPECT_FALSE(boxes.seen.at(0).contains(GetParam().value)) << "a signature is never shown";
    }
    EXPECT_FALSE(made.is_busy());
}

INSTANTIATE_TEST_SUITE_P(
    Settings, UpdatingCheckerSettings,
    ::testing::Values(SettingCase{"PortZero", "port", "0", "Неверный порт сервера обновлений"},
                      SettingCase{"PortTooLarge", "port", "65536", "Неверный порт сервера обновлений"},
                      SettingCase{"PortNoNumber", "port", "eighty", "Неверный порт сервера обновлений"},
                      SettingCase{"SignTooShort", "sign", "0123456789ABCDE", "Неверная подпись клиента обновлений"},
                      SettingCase{"SignNoHex", "sign", "0123456789ABCDEG", "Неверная подпись клиента обновлений"},
                      SettingCase{"HostName", "address", "localhost",
                                  "Адрес сервера обновлений «localhost» в файле настроек"},
                      SettingCase{"InnerName", "address", "updates.office", "Адрес сервера обновлений «updates.office»"}),
    [](const ::testing::TestParamInfo<SettingCase>& info) { return std::string(info.param.name); });

// ================= commands against the emulator =================

class UpdatingCheckerConcurrency : public UpdatingCheckerTest {};

// The address, port, login, password and signature of config.cfg reach the server's Hello, with this program's
// software and system; the update folders are made under the work folder.
TEST_F(UpdatingCheckerConcurrency, TheServerAndTheLoginComeFromTheSettings)
{
    TUpdBehaviour behaviour;
    behaviour.Signature = {'T', 'E', 'S', 'T', 'S', 'I', 'G', 'N'};
    behaviour.Login = "engineer";
    behaviour.Password = "Pa55,word";
    serve(behaviour);
    store("login", "engineer");
    store("password", "Pa55,word");
    store("sign", "54455354" "5349474E");
    T_UpdatingChecker& made = make();
    gui_test::DebugLines lines;
    made.check(T_Checker::C_CheckType_Hidden);
    EXPECT_TRUE(made.is_busy());
    EXPECT_EQ(made.get_current_type(), T_Checker::C_CheckType_Hidden);
    await_end(1);

    const std::vector<S_TestZrs> requests = emulator.Requests();
    ASSERT_FALSE(requests.empty());
    ASSERT_EQ(TestUpd_TagOf(requests.at(0)), TestUpdTag::Hello);
    const S_TestZrs hello = TestUpd_BodyOf(requests.at(0));
    EXPECT_EQ(hello.BytesOf(1), behaviour.Signature);
    EXPECT_EQ(hello.BytesOf(2), TByteVector({'e', 'n', 'g', 'i', 'n', 'e', 'e', 'r'}));
    const TByteVector password = hello.BytesOf(3);
    EXPECT_EQ(std::string(password.begin(), password.end()), "Pa55,word");
    EXPECT_EQ(hello.NumberOf(4, 0), 18U) << "this program";
    EXPECT_EQ(hello.NumberOf(5, 0), 17U) << "on Linux";
    EXPECT_EQ(made.get_last_result().ServerState, Korvel::System::C_ServSt_Running) << "logged in";
    EXPECT_TRUE(QDir(work_path("new")).exists());
    EXPECT_TRUE(QDir(work_path("work_buffer")).exists());
    EXPECT_EQ(made.get_current_type(), T_Checker::C_CheckType_None);
    for (const QString& line : lines.lines) {
        EXPECT_FALSE(line.contains("Pa55")) << line.toStdString();
        EXPECT_FALSE(line.contains("5349474E", Qt::CaseInsensitive)) << line.toStdString();
    }
}

// A refused connection: the user's check says so under "Ошибка", in Russian and with no second "Ошибка"; the
// start-up check shows nothing. The system's own text goes to the application log; neither the password nor
// the signature does.
TEST_F(UpdatingCheckerConcurrency, AClosedPortIsToldOnlyToTheUser)
{
    const std::unique_ptr<T_TcpPeer> closed = T_TcpPeer::Refusing();
    point_at(closed->Port());
    store("password", "Sekret-42");
    store("sign", "A1B2C3D4E5F60718");
    const QString text = with_app_log([this, &closed](T_UpdatingChecker& made) {
        made.check(T_Checker::C_CheckType_Hidden);
        ASSERT_TRUE(gui_test::wait_until([&] { return !made.is_busy(); }));
        settle();
        EXPECT_TRUE(boxes.seen.isEmpty()) << boxes.seen.join('\n').toStdString();
        EXPECT_FALSE(made.get_last_result().CmdResult);

        made.check(T_Checker::C_CheckType_Explicit);
        ASSERT_TRUE(boxes.wait(1));
        // What failed, where, and what to check.
        const QString told = boxes.seen.at(0);
        EXPECT_EQ(told, QString("Ошибка|Ошибка открытия соединения с 127.0.0.1:%1 (На указанном порту сервер не "
                                "ответил. Выключен или неправильный порт.)\nПроверьте адрес и порт сервера обновлений "
                                "в файле настроек\n%2\n(группа [update_server], ключи address и port) и доступен ли "
                                "сервер по сети.")
                            .arg(closed->Port())
                            .arg(QDir::toNativeSeparators(work_path("config/config.cfg"))));
        EXPECT_TRUE(checks.empty()) << "a failure is never \"no updates\"";
    });
    EXPECT_TRUE(text.contains("Ошибка открытия соединения")) << text.toStdString();
    EXPECT_TRUE(text.contains(QString::fromStdString(": " + std::system_category().message(ECONNREFUSED) + " (# ")))
        << text.toStdString();
    EXPECT_FALSE(text.contains("Sekret-42"));
    EXPECT_FALSE(text.contains("A1B2C3D4E5F60718", Qt::CaseInsensitive));
}

struct BusyCase {
    const char* name;
    T_Checker::E_CheckType first;
    T_Checker::E_CheckType second;
    bool taken_over; // the second request takes the running check over
    bool told;       // the running check's outcome is told to the user at its end
};

class UpdatingCheckerBusyConcurrency : public UpdatingCheckerTest, public ::testing::WithParamInterface<BusyCase> {};

// A check the user asks for while another runs takes that check over: its outcome is the user's, told once at
// its end, and the progress window shows it runs. Any other request while a check runs is refused and leaves the
// running check's kind; so is a download. The server's answer after the login is a farewell, which no kind reads
// as "no updates".
TEST_P(UpdatingCheckerBusyConcurrency, ASecondRequestWhileACheckRunsIsTakenOverOnlyByTheUsersCheck)
{
    const BusyCase& c = GetParam();
    TUpdBehaviour behaviour;
    behaviour.Faults[0].Delay = TMs(800);
    gui_test::upd_answer_with(behaviour, 1, TestUpd_GoodBye(7));
    serve(behaviour);
    T_UpdatingChecker& made = make();
    gui_test::DebugLines lines;
    made.check(c.first);
    ASSERT_TRUE(made.is_busy());
    made.check(c.second);
    EXPECT_FALSE(made.download());
    EXPECT_EQ(lines.with("Клиент занят").size(), c.taken_over ? 1 : 2);
    EXPECT_EQ(made.get_current_type(), c.taken_over ? c.second : c.first);
    EXPECT_EQ(progress()->isVisible(), c.told);
    if (c.told) {
        EXPECT_TRUE(progress()->is_busy()) << "a check has no share to show";
    }
    await_end(1);
    EXPECT_EQ(emulator.SessionsEnded(), 1U) << "one connection only";
    EXPECT_FALSE(progress()->isVisible());
    const QStringList told{"Ошибка|Сервер обновлений не ответил на запрос (Разорвал соединение)"};
    if (c.told) {
        EXPECT_TRUE(boxes.wait(1));
    }
    settle();
    EXPECT_EQ(boxes.seen, c.told ? told : QStringList()) << boxes.seen.join('\n').toStdString();
    EXPECT_TRUE(checks.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, UpdatingCheckerBusyConcurrency,
    ::testing::Values(BusyCase{"HiddenThenExplicit", T_Checker::C_CheckType_Hidden, T_Checker::C_CheckType_Explicit,
                               true, true},
                      BusyCase{"ExplicitThenTimer", T_Checker::C_CheckType_Explicit, T_Checker::C_CheckType_Timer,
                               false, true},
                      BusyCase{"TimerThenHidden", T_Checker::C_CheckType_Timer, T_Checker::C_CheckType_Hidden, false,
                               false}),
    [](const ::testing::TestParamInfo<BusyCase>& info) { return std::string(info.param.name); });

// The user's check against a server that never greets: the progress window shows it runs, and its cancel ends
// it at the worker's next poll, with no box and no result. The picture shows the window of a running check.
TEST_F(UpdatingCheckerConcurrency, TheUsersCheckShowsItRunsAndCanBeCancelled)
{
    TUpdBehaviour behaviour;
    behaviour.Faults[0].Silent = true;
    serve(behaviour);
    T_UpdatingChecker& made = make();
    made.check(T_Checker::C_CheckType_Explicit);
    ASSERT_TRUE(made.is_busy());
    ASSERT_TRUE(gui_test::wait_until([&] { return progress()->isVisible(); }));
    EXPECT_TRUE(progress()->is_busy());
    EXPECT_EQ(progress()->findChild<QLabel*>("title_label")->text(), "Проверка обновлений");
    gui_test::shoot(progress(), "update-check-window.png", progress()->size());

    gui_test::button(progress(), "cancel_button")->click();
    EXPECT_FALSE(progress()->isVisible());
    ASSERT_TRUE(gui_test::wait_until([&] { return !made.is_busy(); }));
    EXPECT_TRUE(made.get_last_result().CmdError.IsCancel()) << made.get_last_result().CmdError.GetFrStr();
    settle();
    EXPECT_TRUE(boxes.seen.isEmpty()) << "the user's own cancel needs no box";
    EXPECT_TRUE(checks.empty());
}

// The user's check asked for while the check the user cancelled still winds down is not dropped: the progress
// window shows it at once, and it runs once the cancelled one has ended, its outcome the user's.
TEST_F(UpdatingCheckerConcurrency, TheUsersCheckAskedForAfterACancelRunsOnceTheCancelledOneHasEnded)
{
    TUpdBehaviour behaviour;
    behaviour.Faults[0].Delay = TMs(1500);
    serve(behaviour);
    T_UpdatingChecker& made = make();
    made.check(T_Checker::C_CheckType_Explicit);
    ASSERT_TRUE(gui_test::wait_until([&] { return progress()->isVisible(); }));
    gui_test::button(progress(), "cancel_button")->click();
    ASSERT_TRUE(made.is_busy()) << "the cancelled check winds down";
    made.check(T_Checker::C_CheckType_Explicit);
    EXPECT_TRUE(progress()->isVisible());
    EXPECT_TRUE(progress()->is_busy());
    ASSERT_TRUE(gui_test::wait_until([&] { return !checks.empty(); }));
    EXPECT_EQ(checks.at(0).type, T_Checker::C_CheckType_Explicit);
    EXPECT_FALSE(made.is_busy());
    EXPECT_FALSE(progress()->isVisible());
    EXPECT_TRUE(gui_test::wait_until([&] { return emulator.SessionsEnded() >= 2; }));
    settle();
    EXPECT_EQ(checks.size(), 1U);
}

// However the user's check ends, its progress window goes with it: here its end is reported as an error before
// the client has a result, which is given up. While the check runs, the client's report of its connection
// leaves the bar saying only that it runs.
TEST_F(UpdatingCheckerConcurrency, TheProgressWindowGoesWhenTheUsersCheckEndsInAnError)
{
    TUpdBehaviour behaviour;
    const auto greeting = std::make_shared<T_UpdAnswerGate>();
    behaviour.Faults[0].Hold = greeting;
    serve(behaviour);
    T_UpdatingChecker& made = make();
    made.result_wait_ms = 300;
    made.check(T_Checker::C_CheckType_Explicit);
    ASSERT_TRUE(gui_test::wait_until([&] { return progress()->isVisible(); }));
    bool reported = false;
    QObject::connect(queue(), &T_UpdBackFcnManager::cur_progress, [&reported](int) { reported = true; });
    T_UpdBackFcnManager::upd_back_fcn(queue(), Korvel::System::C_UPD_BFReason_Progress, 1);
    ASSERT_TRUE(gui_test::wait_until([&] { return reported; }));
    EXPECT_TRUE(progress()->is_busy()) << "no share to show";

    T_UpdBackFcnManager::upd_back_fcn(queue(), Korvel::System::C_UPD_BFReason_StartError, 0);
    ASSERT_TRUE(gui_test::wait_until([&] { return !made.is_busy(); }));
    EXPECT_FALSE(progress()->isVisible());
    ASSERT_TRUE(boxes.wait(1));
    EXPECT_EQ(boxes.seen.at(0), "Ошибка|Клиент обновлений не вернул результат команды.");
    greeting->Open();
    EXPECT_TRUE(gui_test::wait_until([&] { return emulator.SessionsEnded() >= 1; }));
}

// A check the user asks for during a download is told to wait for it; the download goes on.
TEST_F(UpdatingCheckerConcurrency, TheUsersCheckDuringADownloadIsToldToWait)
{
    TUpdBehaviour behaviour;
    behaviour.Faults[0].Delay = TMs(800);
    serve(behaviour);
    T_UpdatingChecker& made = make();
    ASSERT_TRUE(made.download());
    made.check(T_Checker::C_CheckType_Explicit);
    ASSERT_TRUE(boxes.wait(1));
    EXPECT_EQ(boxes.seen.at(0),
              "Сообщение|Идёт загрузка обновлений. Проверить их наличие можно, когда она закончится.");
    EXPECT_TRUE(made.is_busy());
    await_end(1);
    ASSERT_EQ(downloads.size(), 1U);
}

// The cancel button of the progress window ends the download at the worker's next poll, long before the
// server's greeting; the download ends with no files and no box, the window hidden. The picture shows the
// window during the download, the bar set through the update queue.
TEST_F(UpdatingCheckerConcurrency, ACancelInTheProgressWindowEndsTheDownloadAsCancelled)
{
    TUpdBehaviour behaviour;
    // Far later than a cancel takes on a loaded machine; the server stops waiting once the client has closed.
    const int greeting_ms = 30000;
    behaviour.Faults[0].Delay = TMs(greeting_ms);
    serve(behaviour);
    T_UpdatingChecker& made = make();
    EXPECT_TRUE(made.download());
    T_ProgressWidget* window_shown = progress();
    ASSERT_NE(window_shown, nullptr);
    ASSERT_TRUE(gui_test::wait_until([&] { return window_shown->isVisible(); }));
    EXPECT_EQ(window_shown->value(), 0);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_LE((window_shown->geometry().center() - screen.center()).manhattanLength(), 2) << "centred on the screen";

    EXPECT_TRUE(T_UpdBackFcnManager::upd_back_fcn(queue(), Korvel::System::C_UPD_BFReason_Progress, 40));
    ASSERT_TRUE(gui_test::wait_until([&] { return window_shown->value() == 40; }));
    gui_test::shoot(window_shown, "update-progress-window.png", window_shown->size());
    using Korvel::GUI::T_DesignCustomStructAction;
    qApp->setStyleSheet(Korvel::GUI::T_VisualManager::assemble(
        {T_DesignCustomStructAction::C_DesignFamily_Custom, T_DesignCustomStructAction::C_DesignTheme_Dark}));
    window_shown->hide();
    window_shown->show(Korvel::GUI::C_WidgetPos_Center);
    EXPECT_TRUE(T_UpdBackFcnManager::upd_back_fcn(queue(), Korvel::System::C_UPD_BFReason_Progress, 40));
    ASSERT_TRUE(gui_test::wait_until([&] { return window_shown->value() == 40; }));
    gui_test::shoot(window_shown, "update-progress-window-dark.png", window_shown->size());
    QPushButton* cancel = gui_test::button(window_shown, "cancel_button");
    EXPECT_GE(cancel->width(), cancel->sizeHint().width()) << "\"Отменить\" is not cut";
    qApp->setStyleSheet(QString());

    QElapsedTimer clock;
    clock.start();
    gui_test::button(window_shown, "cancel_button")->click();
    EXPECT_EQ(cancels, 1);
    EXPECT_FALSE(window_shown->isVisible());
    ASSERT_TRUE(gui_test::wait_until([&] { return !made.is_busy(); }));
    EXPECT_LT(clock.elapsed(), greeting_ms) << "ended before the greeting came";
    EXPECT_TRUE(made.get_last_result().CmdError.IsCancel()) << made.get_last_result().CmdError.GetFrStr();
    ASSERT_EQ(downloads.size(), 1U);
    EXPECT_EQ(downloads.at(0).count, 0U);
    settle();
    EXPECT_TRUE(boxes.seen.isEmpty()) << "the user's own cancel needs no box";
    EXPECT_FALSE(window_shown->isVisible());
}

// A cancel asked for after the last command ended (a late click) does not end the next one.
TEST_F(UpdatingCheckerConcurrency, AStaleCancelDoesNotEndTheNextCheck)
{
    TUpdBehaviour behaviour;
    behaviour.Faults[0].Delay = TMs(300);
    serve(behaviour);
    T_UpdatingChecker& made = make();
    made.check(T_Checker::C_CheckType_Hidden);
    await_end(1);
    made.progress_cancel_clicked();
    EXPECT_EQ(cancels, 1);

    QElapsedTimer clock;
    clock.start();
    made.check(T_Checker::C_CheckType_Hidden);
    await_end(2);
    EXPECT_GE(clock.elapsed(), 300) << "the check waited for the greeting";
    EXPECT_FALSE(made.get_last_result().CmdError.IsCancel()) << made.get_last_result().CmdError.GetFrStr();
    int hellos = 0;
    for (const S_TestZrs& request : emulator.Requests())
        hellos += TestUpd_TagOf(request) == TestUpdTag::Hello ? 1 : 0;
    EXPECT_EQ(hellos, 2);
}

// A short period starts periodic checks; a change to "Уведомлять о наличии обновления" checks at once; "Не
// уведомлять" stops them.
TEST_F(UpdatingCheckerConcurrency, ThePeriodAndTheModeStartChecks)
{
    serve(TUpdBehaviour{});
    T_UpdatingChecker& periodic = make(C_UpdCheckMode_Timer, 300);
    EXPECT_TRUE(gui_test::wait_until([&] { return emulator.SessionsEnded() >= 1; }));
    periodic.updating_mode_changed(C_UpdCheckMode_Never);
    ASSERT_TRUE(gui_test::wait_until([&] { return !periodic.is_busy(); }));
    const unsigned after_stop = emulator.SessionsEnded();
    QTest::qWait(900);
    EXPECT_LE(emulator.SessionsEnded(), after_stop + 1) << "no check started once stopped";
    ASSERT_TRUE(gui_test::wait_until([&] { return !periodic.is_busy(); }));

    const unsigned before = emulator.SessionsEnded();
    T_UpdatingChecker& changed = make(C_UpdCheckMode_Start);
    EXPECT_FALSE(changed.is_timer_active());
    changed.updating_mode_changed(C_UpdCheckMode_Timer);
    EXPECT_TRUE(changed.is_busy()) << "checked at once, not one period later";
    EXPECT_EQ(changed.get_current_type(), T_Checker::C_CheckType_Timer);
    EXPECT_TRUE(changed.is_timer_active());
    await_end(before + 1);
    settle();
    EXPECT_TRUE(boxes.seen.isEmpty()) << boxes.seen.join('\n').toStdString();
}

// The end can be reported before the client has its result: the result is asked for again on the drain's
// ticks and delivered once, when it comes; a result that never comes within the wait is given up, told to
// the user, and the late end changes nothing.
TEST_F(UpdatingCheckerConcurrency, AnEndReportedBeforeItsResultIsRetriedThenGivenUp)
{
    // Each check's greeting waits until the test lets it go.
    TUpdBehaviour behaviour;
    auto greeting = std::make_shared<T_UpdAnswerGate>();
    behaviour.Faults[0].Hold = greeting;
    gui_test::upd_answer_with(behaviour, 1, TestUpd_GoodBye(7));
    serve(behaviour);
    T_UpdatingChecker& made = make();

    made.check(T_Checker::C_CheckType_Explicit);
    EXPECT_TRUE(T_UpdBackFcnManager::upd_back_fcn(queue(), Korvel::System::C_UPD_BFReason_Complete, 100));
    QTest::qWait(600);
    EXPECT_TRUE(made.is_busy()) << "still waiting for the result";
    EXPECT_TRUE(boxes.seen.isEmpty());
    greeting->Open();
    await_end(1);
    ASSERT_TRUE(boxes.wait(1));
    settle();
    ASSERT_EQ(boxes.seen.size(), 1);
    EXPECT_NE(boxes.seen.at(0), "Ошибка|Клиент обновлений не вернул результат команды.");

    greeting = std::make_shared<T_UpdAnswerGate>();
    behaviour.Faults[0].Hold = greeting;
    emulator.SetBehaviour(behaviour);
    made.result_wait_ms = 300;
    made.check(T_Checker::C_CheckType_Explicit);
    EXPECT_TRUE(T_UpdBackFcnManager::upd_back_fcn(queue(), Korvel::System::C_UPD_BFReason_Complete, 100));
    ASSERT_TRUE(gui_test::wait_until([&] { return !made.is_busy(); }));
    EXPECT_EQ(emulator.SessionsEnded(), 1U) << "given up before the command ended";
    ASSERT_TRUE(boxes.wait(2));
    EXPECT_EQ(boxes.seen.at(1), "Ошибка|Клиент обновлений не вернул результат команды.");
    greeting->Open();
    EXPECT_TRUE(gui_test::wait_until([&] { return emulator.SessionsEnded() >= 2; }));
    settle();
    EXPECT_EQ(boxes.seen.size(), 2) << "the late end is not told again";
    EXPECT_TRUE(checks.empty());
}

// ================= the outcome of a check (needs the client's check body) =================

// The ware folder holds a newer copy of one listed file; another is missing; a folder entry is skipped.
std::vector<S_TestUpdFile> listed_files()
{
    return {{1, L"", L"Ovra-Setup3", 4000, gui_test::upd_server_time, false},
            {2, L"informer", L"obisref.dat", 5, gui_test::upd_server_time, false},
            {3, L"", L"informer", 0, gui_test::upd_server_time, true}};
}

struct OutcomeCase {
    const char* name;
    T_Checker::E_CheckType type;
};

class UpdatingCheckerOutcomeConcurrency : public UpdatingCheckerTest,
                                          public ::testing::WithParamInterface<OutcomeCase> {};

TEST_P(UpdatingCheckerOutcomeConcurrency, ACheckReportsTheWareStateAndTheNewFileCount)
{
    ASSERT_TRUE(QDir().mkpath(work_path("ware/informer")));
    ASSERT_TRUE(gui_test::write_whole_file(work_path("ware/informer/obisref.dat"), "local"));
    TUpdBehaviour behaviour;
    gui_test::upd_answer_with(behaviour, 1, gui_test::upd_info_response(supported, listed_files()));
    serve(behaviour);
    T_UpdatingChecker& made = make();
    made.check(GetParam().type);
    await_end(1);

    ASSERT_EQ(checks.size(), 1U) << made.get_last_result().CmdError.GetFrStr();
    EXPECT_EQ(checks.at(0).state, supported);
    EXPECT_EQ(checks.at(0).count, 1U);
    EXPECT_EQ(checks.at(0).type, GetParam().type);
    EXPECT_EQ(made.get_current_type(), T_Checker::C_CheckType_None);
    EXPECT_TRUE(QDir(work_path("new")).isEmpty()) << "a check downloads nothing";
    EXPECT_FALSE(progress()->isVisible()) << "a check shows no progress window";
    settle();
    EXPECT_TRUE(boxes.seen.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Kinds, UpdatingCheckerOutcomeConcurrency,
                         ::testing::Values(OutcomeCase{"Explicit", T_Checker::C_CheckType_Explicit},
                                           OutcomeCase{"Hidden", T_Checker::C_CheckType_Hidden},
                                           OutcomeCase{"Timer", T_Checker::C_CheckType_Timer}),
                         [](const ::testing::TestParamInfo<OutcomeCase>& info) {
                             return std::string(info.param.name);
                         });

struct RefusalCase {
    const char* name;
    S_TestZrs answer;
    const char* told;
};

class UpdatingCheckerRefusalConcurrency : public UpdatingCheckerTest,
                                          public ::testing::WithParamInterface<RefusalCase> {};

// A busy server or a farewell instead of the list is no answer: the user's check says so, nothing says "no
// updates".
TEST_P(UpdatingCheckerRefusalConcurrency, AServerThatGivesNoListIsNeverNoUpdates)
{
    TUpdBehaviour behaviour;
    gui_test::upd_answer_with(behaviour, 1, GetParam().answer);
    serve(behaviour);
    T_UpdatingChecker& made = make();
    made.check(T_Checker::C_CheckType_Explicit);
    await_end(1);
    ASSERT_TRUE(boxes.wait(1));
    EXPECT_EQ(boxes.seen.at(0), QString("Ошибка|") + GetParam().told);
    EXPECT_TRUE(checks.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Answers, UpdatingCheckerRefusalConcurrency,
    ::testing::Values(RefusalCase{"Busy",
                                  TestUpd_Unit(TestUpdTag::Busy, {{1, TestZrs_Int(TestZrsTag::UInt8, 2)}}),
                                  "Сервер обновлений не ответил на запрос (Заблокирован на обслуживание)"},
                      RefusalCase{"GoodBye", TestUpd_GoodBye(1),
                                  "Сервер обновлений не ответил на запрос (Разорвал соединение)"}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

// A file of four parts, each a while apart: the progress window shows a rising bar and is hidden at the end;
// the file is in "new", and the download reports it.
TEST_F(UpdatingCheckerConcurrency, ADownloadShowsARisingBarAndHidesItAtTheEnd)
{
    const S_TestUpdFile file{1, L"", L"Ovra-Setup3", 4000, gui_test::upd_server_time, false};
    QByteArray bytes;
    for (int i = 0; i < 4000; ++i)
        bytes.append(static_cast<char>(i * 7));
    TUpdBehaviour behaviour;
    gui_test::upd_answer_with(behaviour, 1, gui_test::upd_info_response(supported, {file}));
    gui_test::upd_send_in_parts(behaviour, file, bytes, 1000, 400);
    serve(behaviour);
    T_UpdatingChecker& made = make();
    std::vector<std::pair<int, bool>> shown; // each value the bar was given, and whether the window showed
    ASSERT_TRUE(made.download());
    QObject::connect(queue(), &T_UpdBackFcnManager::cur_progress,
                     [&](int value) { shown.push_back({value, progress()->isVisible()}); });
    await_end(1);

    std::vector<int> between;
    for (const auto& [value, visible] : shown)
        if (value > 0 && value < 100) {
            EXPECT_TRUE(visible) << value;
            between.push_back(value);
        }
    EXPECT_GE(between.size(), 2U);
    EXPECT_TRUE(std::is_sorted(between.begin(), between.end()));
    EXPECT_FALSE(progress()->isVisible());
    ASSERT_EQ(downloads.size(), 1U) << made.get_last_result().CmdError.GetFrStr();
    EXPECT_EQ(downloads.at(0).state, supported);
    EXPECT_EQ(downloads.at(0).count, 1U);
    EXPECT_EQ(gui_test::whole_file(work_path("new/Ovra-Setup3")), bytes);
    settle();
    EXPECT_TRUE(boxes.seen.isEmpty()) << boxes.seen.join('\n').toStdString();
}

// The server cancels in the middle of the file: the user is told, and the download reports no file.
TEST_F(UpdatingCheckerConcurrency, AFailedDownloadIsToldAndReportsNoFile)
{
    const S_TestUpdFile file{1, L"", L"Ovra-Setup3", 2000, gui_test::upd_server_time, false};
    const QByteArray half(1000, 'x');
    TUpdBehaviour behaviour;
    gui_test::upd_answer_with(behaviour, 1, gui_test::upd_info_response(supported, {file}));
    gui_test::upd_answer_with(behaviour, 2, gui_test::upd_file_transfer(file, 6, half, 0, false));
    gui_test::upd_answer_with(behaviour, 3, gui_test::upd_file_transfer(file, 3, QByteArray(), 0, true));
    serve(behaviour);
    T_UpdatingChecker& made = make();
    ASSERT_TRUE(made.download());
    await_end(1);
    ASSERT_TRUE(boxes.wait(1));
    EXPECT_EQ(boxes.seen.at(0), "Ошибка|Сервер прекратил передачу файлов по внутренним причинам");
    ASSERT_EQ(downloads.size(), 1U);
    EXPECT_EQ(downloads.at(0).count, 0U);
}

// A name from the server that would show reversed ("exe.txt" as "txt.exe") is refused, and the message shows
// the character that would reverse it as an escape: the user reads the name as it is.
TEST_F(UpdatingCheckerConcurrency, ANameThatWouldShowReversedIsRefusedAndShownEscaped)
{
    const S_TestUpdFile file{1, L"", L"Ovra\x202E" L"exe.txt", 100, gui_test::upd_server_time, false};
    TUpdBehaviour behaviour;
    gui_test::upd_answer_with(behaviour, 1, gui_test::upd_info_response(supported, {file}));
    gui_test::upd_send_in_parts(behaviour, file, QByteArray(100, 'x'), 100);
    serve(behaviour);
    T_UpdatingChecker& made = make();
    ASSERT_TRUE(made.download());
    await_end(1);
    ASSERT_TRUE(boxes.wait(1));
    EXPECT_EQ(boxes.seen.at(0), QStringLiteral("Ошибка|Недопустимое имя файла (Ovra\\u202Eexe.txt)"));
    ASSERT_EQ(downloads.size(), 1U);
    EXPECT_EQ(downloads.at(0).count, 0U);
    EXPECT_TRUE(QDir(work_path("new")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
}

// A list that names one file twice (IDs 1 and 2, each with bytes of its own) would lose the first file under the
// second: the download is refused before a file is asked for, the box names the name, and "new" stays as it was.
// The picture shows the box.
TEST_F(UpdatingCheckerConcurrency, AListThatNamesOneFileTwiceIsRefusedAndTheNameIsTold)
{
    const std::vector<S_TestUpdFile> files{{1, L"informer", L"obisref.dat", 1000, gui_test::upd_server_time, false},
                                           {2, L"informer/", L"obisref.dat", 1000, gui_test::upd_server_time, false}};
    TUpdBehaviour behaviour;
    gui_test::upd_answer_with(behaviour, 1, gui_test::upd_info_response(supported, files));
    gui_test::upd_answer_with(behaviour, 2, gui_test::upd_file_transfer(files[0], 2, QByteArray(1000, 'a'), 0, true));
    gui_test::upd_answer_with(behaviour, 3, gui_test::upd_file_transfer(files[1], 2, QByteArray(1000, 'b'), 0, true));
    serve(behaviour);
    ASSERT_TRUE(QDir().mkpath(work_path("new")));
    ASSERT_TRUE(gui_test::write_whole_file(work_path("new/kept.dat"), "the last download"));
    boxes.on_open = [](QMessageBox* box) { gui_test::shoot(box, "update-doubled-name.png", box->size()); };
    T_UpdatingChecker& made = make();
    ASSERT_TRUE(made.download());
    await_end(1);
    ASSERT_TRUE(boxes.wait(1));
    EXPECT_EQ(boxes.seen.at(0),
              QStringLiteral("Ошибка|Список обновления называет один файл дважды (informer/obisref.dat, ID 1 и 2)"));
    ASSERT_EQ(downloads.size(), 1U);
    EXPECT_EQ(downloads.at(0).count, 0U);
    EXPECT_EQ(QDir(work_path("new")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"kept.dat"});
    EXPECT_EQ(gui_test::whole_file(work_path("new/kept.dat")), "the last download");
}

} // namespace updchk
