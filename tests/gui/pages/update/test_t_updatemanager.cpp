#include "gui_fixtures.h"
#include "update_fixtures.h"
#include "bridge/t_backfcnmanager.h"
#include "common/t_iconkeeper.h"
#include "common/t_popupwidget.h"
#include "common/t_progresswidget.h"
#include "pages/update/t_updatemanager.h"
#include "pages/update/t_updatingmenu.h"
#include "tcp_peer.h"
#include "update_server_emulator.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QTest>

#include <unistd.h>

#include <algorithm>
#include <memory>
#include <optional>

using Korvel::GUI::T_Checker;
using Korvel::GUI::T_PopupWidget;
using Korvel::GUI::T_ProgressWidget;
using Korvel::GUI::T_UpdateManager;
using Korvel::GUI::T_UpdatingMenu;

// The update manager as the main window builds it (a main window, its update menu, the manager), against the
// update server emulator on 127.0.0.1 in a temporary work folder.
namespace updman {

using namespace Korvel::Test;
using Korvel::System::E_UPD_WareState;
using TUpdBehaviour = T_UpdateServerEmulator::S_Behaviour;

constexpr E_UPD_WareState upd_supported = Korvel::System::C_WareSt_Supported;
const QString has_update_texts = "Доступно обновление для Ovra-Setup3|Обновить приложение?|Обновить";
const QString no_update_texts = "Обновления отсутствуют||ОК";

// The processes whose parent is this one.
int child_processes()
{
    const QString own = QString::number(getpid());
    int count = 0;
    for (const QString& pid : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QByteArray stat = gui_test::whole_file("/proc/" + pid + "/stat");
        // "pid (name) state ppid ...": the name may hold blanks, so count from its closing parenthesis.
        const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
        count += fields.size() > 1 && fields.at(1) == own.toLatin1() ? 1 : 0;
    }
    return count;
}

class UpdateManagerTest : public gui_test::WorkFolderTest {
protected:
    void SetUp() override
    {
        gui_test::WorkFolderTest::SetUp();
        Korvel::GUI::T_IconKeeper::init();
        ASSERT_TRUE(QDir().mkpath(work_path("ware")));
        window.resize(800, 600);
        window.show();
        // Dropped with the window, as the test ends.
        QObject::connect(qApp, &QGuiApplication::lastWindowClosed, &window, [this] { ++last_window_closed; });
    }

    void TearDown() override
    {
        manager.reset();
        menu.reset();
        peer.reset();
        gui_test::WorkFolderTest::TearDown();
    }

    void store(const QString& key, const QVariant& value) const
    {
        QSettings settings(work_path("config/config.cfg"), QSettings::IniFormat);
        settings.setValue(key, value);
    }

    // The emulator on a port of its own, named in config.cfg with the ware folder of the test.
    void serve(const TUpdBehaviour& behaviour)
    {
        emulator.SetBehaviour(behaviour);
        peer = T_TcpPeer::Serving([this](T_FdChannel& channel) { emulator.Serve(channel); });
        store("update_server/address", "127.0.0.1");
        store("update_server/port", peer->Port());
        store("update_server/ware_folder", work_path("ware"));
    }

    // The notification mode in config.cfg, read by the menu as it is built.
    T_UpdateManager& make(std::optional<int> mode = 0)
    {
        if (mode) {
            store("Настройка обновления/state", *mode);
            menu = std::make_unique<T_UpdatingMenu>(&window, window.menuBar(), nullptr);
        }
        manager = std::make_unique<T_UpdateManager>(&window, &window, menu.get(), "Ovra-Setup3", nullptr);
        return *manager;
    }

    T_PopupWidget* corner() const { return manager->get_corner_popup(); }
    T_PopupWidget* central() const { return manager->get_central_popup(); }
    T_ProgressWidget* progress() const { return window.findChild<T_ProgressWidget*>(); }

    static QString texts(T_PopupWidget* popup)
    {
        return popup->findChild<QLabel*>("txt_label")->text() + "|"
               + popup->findChild<QLabel*>("question_label")->text() + "|"
               + popup->findChild<QPushButton*>("ok_button")->text();
    }

    int hellos() const
    {
        const std::vector<uint16_t> tags = emulator.RequestTags();
        return static_cast<int>(std::count(tags.begin(), tags.end(), TestUpdTag::Hello));
    }

    // Until the command's outcome was handed on, then until the emulator saw its session end.
    void await_end(unsigned sessions)
    {
        ASSERT_TRUE(gui_test::wait_until([this] { return !manager->get_checker()->is_busy(); }));
        EXPECT_TRUE(gui_test::wait_until([&] { return emulator.SessionsEnded() >= sessions; }));
    }

    // Events run a while longer, for a box or a connection that must not come.
    static void settle() { QTest::qWait(600); }

    QMainWindow window;
    T_UpdateServerEmulator emulator;
    std::unique_ptr<T_TcpPeer> peer;
    std::unique_ptr<T_UpdatingMenu> menu;
    std::unique_ptr<T_UpdateManager> manager;
    int last_window_closed = 0;
};

// ================= what a check shows =================

struct PopupCase {
    const char* name;
    int mode;
    T_Checker::E_CheckType type;
    E_UPD_WareState state;
    uint32_t count;
    const char* shown; // "corner", "central" or nothing
    QString texts;
    const char* shot; // the picture taken while it shows
};

class UpdateManagerPopups : public UpdateManagerTest, public ::testing::WithParamInterface<PopupCase> {};

// A timer or start-up check with an update shows the corner popup unless the mode is "Не уведомлять"; the
// user's check always shows the central popup, application-modal over the window, with or without an update.
TEST_P(UpdateManagerPopups, ACheckResultShowsThePopupOfItsKind)
{
    const PopupCase& c = GetParam();
    T_UpdateManager& made = make(c.mode);
    made.has_check_result(c.state, c.count, c.type);
    const QString shown = QString(c.shown);
    EXPECT_EQ(corner()->isVisible(), shown == "corner");
    EXPECT_EQ(corner()->is_shown, shown == "corner");
    EXPECT_EQ(central()->isVisible(), shown == "central");
    T_PopupWidget* popup = shown == "corner" ? corner() : shown == "central" ? central() : nullptr;
    if (!popup)
        return;
    EXPECT_EQ(texts(popup), c.texts);
    for (const char* name : {"txt_label", "question_label"}) {
        const QLabel* label = popup->findChild<QLabel*>(name);
        EXPECT_GE(label->width(), label->sizeHint().width()) << name << " is not cut";
    }
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    if (popup == corner()) {
        EXPECT_EQ(area.right() - popup->geometry().right(), 36) << "the bottom-right corner of the screen";
        EXPECT_EQ(area.bottom() - popup->geometry().bottom(), 36);
        EXPECT_EQ(popup->windowModality(), Qt::NonModal);
    } else {
        EXPECT_LE((popup->geometry().center() - window.geometry().center()).manhattanLength(), 2)
            << "centred over the window";
        EXPECT_EQ(popup->windowModality(), Qt::ApplicationModal);
    }
    gui_test::shoot(popup, c.shot, popup->size());
}

INSTANTIATE_TEST_SUITE_P(
    Results, UpdateManagerPopups,
    ::testing::Values(
        PopupCase{"ExplicitWithUpdate", 0, T_Checker::C_CheckType_Explicit, upd_supported, 2, "central",
                  has_update_texts, "update-central-popup.png"},
        PopupCase{"ExplicitWithoutFiles", 0, T_Checker::C_CheckType_Explicit, upd_supported, 0, "central",
                  no_update_texts, "update-central-popup-none.png"},
        PopupCase{"ExplicitUnsupported", 1, T_Checker::C_CheckType_Explicit, Korvel::System::C_WareSt_NoSupported,
                  3, "central", no_update_texts, "update-central-popup-unsupported.png"},
        PopupCase{"ExplicitInDoNotDisturb", 2, T_Checker::C_CheckType_Explicit, upd_supported, 1, "central",
                  has_update_texts, "update-central-popup-dnd.png"},
        PopupCase{"HiddenWithUpdate", 0, T_Checker::C_CheckType_Hidden, upd_supported, 1, "corner", has_update_texts,
                  "update-corner-popup.png"},
        PopupCase{"TimerWithUpdate", 3, T_Checker::C_CheckType_Timer, upd_supported, 1, "corner", has_update_texts,
                  "update-corner-popup-timer.png"},
        PopupCase{"HiddenWithoutFiles", 0, T_Checker::C_CheckType_Hidden, upd_supported, 0, "", "", ""},
        PopupCase{"HiddenOtherSystem", 0, T_Checker::C_CheckType_Hidden, Korvel::System::C_WareSt_NoWareOS, 4, "", "",
                  ""},
        PopupCase{"HiddenInDoNotDisturb", 2, T_Checker::C_CheckType_Hidden, upd_supported, 1, "", "", ""},
        PopupCase{"TimerInDoNotDisturb", 2, T_Checker::C_CheckType_Timer, upd_supported, 1, "", "", ""},
        PopupCase{"NoKind", 0, T_Checker::C_CheckType_None, upd_supported, 1, "", "", ""}),
    [](const ::testing::TestParamInfo<PopupCase>& info) { return std::string(info.param.name); });

class UpdateManager : public UpdateManagerTest {};

// Without an update the central popup's "ОК" only closes it; the user's check closes a corner popup on screen,
// and its "Обновить" would download (here the server is not set, which the user is told).
TEST_F(UpdateManager, TheCentralPopupClosesTheCornerOneAndItsOkOnlyClosesWithoutAnUpdate)
{
    T_UpdateManager& made = make();
    made.has_check_result(upd_supported, 1, T_Checker::C_CheckType_Hidden);
    ASSERT_TRUE(corner()->isVisible());
    made.has_check_result(upd_supported, 0, T_Checker::C_CheckType_Explicit);
    EXPECT_FALSE(corner()->isVisible()) << "the user's check closes the corner popup";
    EXPECT_FALSE(corner()->is_shown);
    ASSERT_TRUE(central()->isVisible());

    gui_test::MessageBoxDriver boxes;
    gui_test::button(central(), "ok_button")->click();
    EXPECT_FALSE(central()->isVisible());
    settle();
    EXPECT_TRUE(boxes.seen.isEmpty()) << "nothing was started: " << boxes.seen.join('\n').toStdString();
    EXPECT_TRUE(window.isVisible());

    made.has_check_result(upd_supported, 2, T_Checker::C_CheckType_Explicit);
    gui_test::button(central(), "ok_button")->click();
    ASSERT_TRUE(boxes.wait(1));
    EXPECT_TRUE(boxes.seen.at(0).startsWith("Сообщение|Сервер обновлений не задан.")) << boxes.seen.at(0).toStdString();
    EXPECT_TRUE(window.isVisible()) << "the download did not start, so the window is back";
    EXPECT_EQ(last_window_closed, 0);

    made.has_check_result(upd_supported, 1, T_Checker::C_CheckType_Timer);
    made.has_check_result(upd_supported, 1, T_Checker::C_CheckType_Explicit);
    made.hide_all_popup();
    EXPECT_FALSE(corner()->isVisible());
    EXPECT_FALSE(central()->isVisible());
}

// Without a menu there is no checker: no check is made and "Обновить" does nothing.
TEST_F(UpdateManager, WithoutAMenuNothingIsCheckedOrDownloaded)
{
    serve(TUpdBehaviour{});
    T_UpdateManager& made = make(std::nullopt);
    EXPECT_EQ(made.get_checker(), nullptr);
    made.check(T_Checker::C_CheckType_Hidden);
    made.explicit_check();
    made.update();
    settle();
    EXPECT_EQ(hellos(), 0);
    EXPECT_TRUE(window.isVisible());
}

// ================= what a download leaves =================

struct InstallCase {
    const char* name;
    E_UPD_WareState state;
    uint32_t count;
    const char* folder; // "new" as the download left it: "file", "empty" or nothing
    const char* told;   // the box that follows, "%1" the folder's path; none without
};

class UpdateManagerInstall : public UpdateManagerTest, public ::testing::WithParamInterface<InstallCase> {};

// The window comes back after every download result. A ready one names its folder and says that its files are
// unchecked; a ready one whose folder is gone or empty is a problem; one with no files tells nothing more
// (the checker has told its failure). Nothing is run, copied or installed.
TEST_P(UpdateManagerInstall, ADownloadResultBringsTheWindowBackAndNamesTheFolder)
{
    const InstallCase& c = GetParam();
    ASSERT_TRUE(QDir().mkpath(work_path("utility")));
    ASSERT_TRUE(gui_test::write_whole_file(work_path("utility/setup_upd"), "the installed updater"));
    if (QString(c.folder) == "empty") {
        ASSERT_TRUE(QDir().mkpath(work_path("new")));
    }
    if (QString(c.folder) == "file") {
        ASSERT_TRUE(QDir().mkpath(work_path("new/utility")));
        ASSERT_TRUE(gui_test::write_whole_file(work_path("new/Ovra-Setup3"), "new program"));
        ASSERT_TRUE(gui_test::write_whole_file(work_path("new/utility/setup_upd"), "new updater"));
    }
    T_UpdateManager& made = make();
    const int children = child_processes();
    window.setVisible(false);

    gui_test::MessageAnswer notice([&c](QDialog* box) {
        if (QString(c.folder) == "file")
            gui_test::shoot(box, "update-package-notice.png", box->size());
    });
    made.has_download_result(c.state, c.count);
    EXPECT_TRUE(window.isVisible());
    if (c.told) {
        ASSERT_TRUE(notice.wait());
        EXPECT_EQ(notice.title + "|" + notice.text, QString(c.told).replace("%1", QDir::toNativeSeparators(work_path("new"))));
    } else {
        settle();
        EXPECT_FALSE(notice.answered());
    }
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(last_window_closed, 0) << "the program goes on";
    EXPECT_EQ(child_processes(), children) << "nothing was started";
    EXPECT_EQ(gui_test::whole_file(work_path("utility/setup_upd")), "the installed updater");
    EXPECT_FALSE(QDir(work_path("old")).exists()) << "nothing was kept or made";
}

const char* const upd_notice = "Сообщение|Обновление загружено в папку:\n%1\nФайлы не проверены: протокол обновления "
                               "не содержит контрольных сумм.\nУстановите его вручную.";
const char* const upd_problem = "Проблема|Не удалось установить обновление.";

INSTANTIATE_TEST_SUITE_P(
    Results, UpdateManagerInstall,
    ::testing::Values(InstallCase{"Ready", upd_supported, 2, "file", upd_notice},
                      InstallCase{"ReadyButEmpty", upd_supported, 2, "empty", upd_problem},
                      InstallCase{"ReadyButGone", upd_supported, 2, "", upd_problem},
                      InstallCase{"NoFiles", upd_supported, 0, "file", nullptr},
                      InstallCase{"Unsupported", Korvel::System::C_WareSt_NoSupported, 2, "file", nullptr}),
    [](const ::testing::TestParamInfo<InstallCase>& info) { return std::string(info.param.name); });

// "Отменить обновление": Yes names the folder of the kept version and runs nothing; No shows nothing.
TEST_F(UpdateManager, ARollBackNamesTheFolderOfTheKeptVersion)
{
    ASSERT_TRUE(QDir().mkpath(work_path("old")));
    ASSERT_TRUE(gui_test::write_whole_file(work_path("old/Ovra-Setup3"), "old program"));
    make();
    const int children = child_processes();
    QAction* roll_back = menu->menu->actions().at(2);
    QStringList seen;
    const auto answer = [&seen](QMessageBox::StandardButton button) {
        return [&seen, button](QDialog* dialog) {
            auto* box = qobject_cast<QMessageBox*>(dialog);
            ASSERT_NE(box, nullptr);
            seen << box->windowTitle() + "|" + box->text();
            box->button(button)->click();
        };
    };
    {
        gui_test::ModalSteps steps({answer(QMessageBox::No), answer(QMessageBox::Ok)});
        roll_back->trigger();
        settle();
        EXPECT_EQ(steps.answered(), 1U);
    }
    EXPECT_EQ(seen, QStringList{"|Вы действительно хотите отменить установленное обновление?"});
    seen.clear();
    gui_test::ModalSteps steps({answer(QMessageBox::Yes), answer(QMessageBox::Ok)});
    roll_back->trigger();
    EXPECT_EQ(steps.answered(), 2U);
    EXPECT_EQ(seen, (QStringList{"|Вы действительно хотите отменить установленное обновление?",
                                 "Сообщение|Предыдущая версия сохранена в папке:\n"
                                     + QDir::toNativeSeparators(work_path("old"))}));
    EXPECT_EQ(child_processes(), children);
    EXPECT_EQ(gui_test::whole_file(work_path("old/Ovra-Setup3")), "old program");
    EXPECT_TRUE(window.isVisible());
}

// ================= against the emulator =================

class UpdateManagerConcurrency : public UpdateManagerTest {};

struct HiddenCase {
    const char* name;
    int mode;
    bool checked;
};

class UpdateManagerHiddenConcurrency : public UpdateManagerTest, public ::testing::WithParamInterface<HiddenCase> {};

// The start-up check reaches the server and shows the corner popup for an update; in "Не уведомлять" no
// connection is made at all.
TEST_P(UpdateManagerHiddenConcurrency, TheStartUpCheckShowsTheCornerPopupUnlessDoNotDisturb)
{
    const HiddenCase& c = GetParam();
    TUpdBehaviour behaviour;
    gui_test::upd_answer_with(behaviour, 1,
                              gui_test::upd_info_response(1, {{1, L"", L"Ovra-Setup3", 10, gui_test::upd_server_time,
                                                               false}}));
    serve(behaviour);
    T_UpdateManager& made = make(c.mode);
    made.check(T_Checker::C_CheckType_Hidden);
    if (!c.checked) {
        EXPECT_FALSE(made.get_checker()->is_busy());
        settle();
        EXPECT_EQ(hellos(), 0) << "no connection in \"Не уведомлять\"";
        EXPECT_FALSE(corner()->isVisible());
        return;
    }
    await_end(1);
    EXPECT_EQ(hellos(), 1);
    EXPECT_TRUE(corner()->isVisible());
    EXPECT_FALSE(central()->isVisible());
    EXPECT_EQ(texts(corner()), has_update_texts);
}

INSTANTIATE_TEST_SUITE_P(Modes, UpdateManagerHiddenConcurrency,
                         ::testing::Values(HiddenCase{"NotifyByTimer", 0, true}, HiddenCase{"NotifyAtStart", 1, true},
                                           HiddenCase{"DoNotDisturb", 2, false}),
                         [](const ::testing::TestParamInfo<HiddenCase>& info) {
                             return std::string(info.param.name);
                         });

// The menu's check with an update shows the central popup; its "Обновить" hides the window and downloads into
// "new"; the window comes back with the notice naming that folder. Nothing is run, copied or installed, and
// the program goes on.
TEST_F(UpdateManagerConcurrency, TheUsersCheckDownloadsIntoNewAndNamesIt)
{
    const S_TestUpdFile program{1, L"", L"Ovra-Setup3", 3000, gui_test::upd_server_time, false};
    const S_TestUpdFile updater{2, L"utility", L"setup_upd", 11, gui_test::upd_server_time, false};
    QByteArray bytes;
    for (int i = 0; i < 3000; ++i)
        bytes.append(static_cast<char>(i * 13));
    // The user's check, then the download: each a session of its own, answered alike.
    TUpdBehaviour behaviour;
    gui_test::upd_answer_with(behaviour, 1, gui_test::upd_info_response(1, {program, updater}));
    gui_test::upd_send_in_parts(behaviour, program, bytes, 1000, 200);
    gui_test::upd_answer_with(behaviour, 5, gui_test::upd_file_transfer(updater, 2, "new updater", 0, true));
    serve(behaviour);
    ASSERT_TRUE(QDir().mkpath(work_path("utility")));
    ASSERT_TRUE(gui_test::write_whole_file(work_path("utility/setup_upd"), "the installed updater"));
    T_UpdateManager& made = make();
    const int children = child_processes();
    gui_test::MessageBoxDriver boxes;

    menu->menu->actions().at(1)->trigger();
    await_end(1);
    ASSERT_TRUE(central()->isVisible());
    EXPECT_EQ(texts(central()), has_update_texts);

    // The manager's own slot on the result shows the window first, so the download's progress reports tell
    // whether the window was hidden while it ran.
    int progress_while_hidden = 0;
    const auto* queue = made.get_checker()->findChild<Korvel::GUI::T_UpdBackFcnManager*>();
    ASSERT_NE(queue, nullptr);
    QObject::connect(queue, &Korvel::GUI::T_UpdBackFcnManager::cur_progress, [&] {
        if (!window.isVisible())
            ++progress_while_hidden;
    });
    gui_test::button(central(), "ok_button")->click();
    EXPECT_FALSE(window.isVisible()) << "the window is hidden while the download runs";
    EXPECT_FALSE(central()->isVisible());
    ASSERT_TRUE(gui_test::wait_until([&] { return progress()->isVisible(); }));
    await_end(2);
    EXPECT_GT(progress_while_hidden, 0);
    ASSERT_TRUE(boxes.wait(1));
    settle();
    EXPECT_EQ(boxes.seen, QStringList{QString(upd_notice).arg(QDir::toNativeSeparators(work_path("new")))});
    EXPECT_EQ(gui_test::whole_file(work_path("new/Ovra-Setup3")), bytes);
    EXPECT_EQ(gui_test::whole_file(work_path("new/utility/setup_upd")), "new updater");
    EXPECT_EQ(gui_test::whole_file(work_path("utility/setup_upd")), "the installed updater") << "nothing copied";
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(progress()->isVisible());
    EXPECT_EQ(last_window_closed, 0) << "the program goes on";
    EXPECT_EQ(child_processes(), children) << "nothing was started";
}

// A cancel in the progress window brings the window back at once; "new", which holds the last whole download,
// stays as it was.
TEST_F(UpdateManagerConcurrency, ACancelBringsTheWindowBackAndKeepsTheLastDownload)
{
    TUpdBehaviour behaviour;
    behaviour.Faults[0].Delay = TMs(4000);
    serve(behaviour);
    ASSERT_TRUE(QDir().mkpath(work_path("new")));
    ASSERT_TRUE(gui_test::write_whole_file(work_path("new/Ovra-Setup3"), "the last download"));
    T_UpdateManager& made = make();
    gui_test::MessageBoxDriver boxes;
    made.update();
    EXPECT_FALSE(window.isVisible());
    ASSERT_TRUE(made.get_checker()->is_busy());
    ASSERT_TRUE(gui_test::wait_until([&] { return progress()->isVisible(); }));

    gui_test::button(progress(), "cancel_button")->click();
    EXPECT_TRUE(window.isVisible()) << "back at once";
    await_end(1);
    EXPECT_EQ(gui_test::whole_file(work_path("new/Ovra-Setup3")), "the last download");
    EXPECT_EQ(QDir(work_path("new")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(), 1);
    EXPECT_TRUE(window.isVisible());
    settle();
    EXPECT_TRUE(boxes.seen.isEmpty()) << boxes.seen.join('\n').toStdString();
    EXPECT_EQ(last_window_closed, 0);
}

// A download asked for while a check runs is not started, and the user is told; the window stays.
TEST_F(UpdateManagerConcurrency, ADownloadAskedForDuringACheckIsTold)
{
    TUpdBehaviour behaviour;
    behaviour.Faults[0].Delay = TMs(800);
    serve(behaviour);
    T_UpdateManager& made = make();
    gui_test::MessageBoxDriver boxes;
    made.check(T_Checker::C_CheckType_Hidden);
    ASSERT_TRUE(made.get_checker()->is_busy());
    made.update();
    EXPECT_TRUE(window.isVisible());
    ASSERT_TRUE(boxes.wait(1));
    EXPECT_EQ(boxes.seen.at(0), "Сообщение|Идёт проверка обновлений. Повторите загрузку, когда она закончится.");
    await_end(1);
    EXPECT_EQ(hellos(), 1);
}

// The server breaks off in the middle of the file: the window comes back with the error, and no notice.
TEST_F(UpdateManagerConcurrency, ATruncatedDownloadBringsTheWindowBackWithTheError)
{
    const S_TestUpdFile file{1, L"", L"Ovra-Setup3", 2000, gui_test::upd_server_time, false};
    TUpdBehaviour behaviour;
    gui_test::upd_answer_with(behaviour, 1, gui_test::upd_info_response(1, {file}));
    gui_test::upd_answer_with(behaviour, 2, gui_test::upd_file_transfer(file, 6, QByteArray(1000, 'x'), 0, false));
    gui_test::upd_answer_with(behaviour, 3, gui_test::upd_file_transfer(file, 6, QByteArray(1000, 'y'), 1000, true));
    behaviour.Faults[3].CloseMidUnit = true;
    serve(behaviour);
    T_UpdateManager& made = make();
    gui_test::MessageBoxDriver boxes;
    made.update();
    EXPECT_FALSE(window.isVisible());
    await_end(1);
    EXPECT_TRUE(window.isVisible());
    ASSERT_TRUE(boxes.wait(1));
    settle();
    ASSERT_EQ(boxes.seen.size(), 1) << boxes.seen.join('\n').toStdString();
    EXPECT_TRUE(boxes.seen.at(0).startsWith("Ошибка|")) << boxes.seen.at(0).toStdString();
    EXPECT_EQ(last_window_closed, 0);
}

} // namespace updman
