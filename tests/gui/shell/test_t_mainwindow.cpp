#include "engine_fixtures.h"
#include "host_fixtures.h"
#include "store_fixtures.h"

#include "pages/connection/t_cnctwidget.h"
#include "pages/modems/t_commmodulewrite.h"
#include "pages/modules/t_commmodulewidget.h"
#include "shell/t_commonframe.h"
#include "pages/configuration/t_configurationwidget.h"
#include "pages/profiles/t_historywidget.h"
#include "common/t_iconkeeper.h"
#include "shell/t_mainwindow.h"
#include "pages/readings/t_meterrdwidget.h"
#include "pages/modems/t_modemwritewidget.h"
#include "common/t_popupwidget.h"
#include "pages/profiles/t_profilecurvesdialog.h"
#include "pages/profiles/t_profilekeeper.h"
#include "pages/profiles/t_profilewidget.h"
#include "shell/t_program.h"
#include "bridge/t_scriptprogresswidget.h"
#include "shell/t_unirwwidget.h"
#include "pages/update/t_updatemanager.h"
#include "pages/update/t_updatingchecker.h"
#include "common/t_visualmanager.h"
#include "shell/t_visualmenu.h"
#include "script/zr_scmd_clock.h"
#include "tcp_peer.h"
#include "update_server_emulator.h"
#include "test_paths.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGraphicsView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSettings>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>

#include <algorithm>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>

using namespace Korvel::GUI;
using gui_test::MainWindowOnMeter;
using gui_test::new_cnct;
using gui_test::T_MeterOnTcp;
using gui_test::TMs;
using gui_test::wait_until;

namespace {

const QString plain_title = QStringLiteral("Ovra-Setup3 Ver: 1.3.1");

QString titled(const QString& connection)
{
    return plain_title + " (соединение  с " + connection + ")";
}

QTreeWidgetItem* item_named(QTreeWidgetItem* parent, const QString& text)
{
    for (int i = 0; parent && i < parent->childCount(); ++i)
        if (parent->child(i)->text(0) == text)
            return parent->child(i);
    return nullptr;
}

QStringList visible_children(const QTreeWidgetItem* parent)
{
    QStringList texts;
    for (int i = 0; parent && i < parent->childCount(); ++i)
        if (!parent->child(i)->isHidden())
            texts << parent->child(i)->text(0);
    return texts;
}

QStringList children(const QTreeWidgetItem* parent)
{
    QStringList texts;
    for (int i = 0; parent && i < parent->childCount(); ++i)
        texts << parent->child(i)->text(0);
    return texts;
}

bool has_icon(const QTreeWidgetItem* item, const QIcon& icon)
{
    return item && !icon.isNull() && item->icon(0).cacheKey() == icon.cacheKey();
}

void store_settings(const QString& config, const QString& group, const QVariantMap& values)
{
    QSettings settings(config, QSettings::IniFormat);
    settings.beginGroup(group);
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        settings.setValue(it.key(), it.value());
}

QMap<QString, int> stored(const QString& config, const QString& group)
{
    QSettings settings(config, QSettings::IniFormat);
    settings.beginGroup(group);
    QMap<QString, int> values;
    for (const QString& key : settings.childKeys())
        values.insert(key, settings.value(key).toInt());
    return values;
}

// Chooses the entry of the next popup menu that opens, as the keyboard does.
class MenuAnswerer {
public:
    explicit MenuAnswerer(int entry)
    {
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, [this, entry] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu || !menu->isVisible())
                return;
            timer.stop();
            entries = menu->actions().size();
            menu->setActiveAction(menu->actions().value(entry));
            QTest::keyClick(menu, Qt::Key_Return);
        });
        timer.start();
    }

    int entries = 0;

private:
    QTimer timer;
};

T_DesignCustomStruct window_design(uint32_t family, uint32_t theme)
{
    T_DesignCustomStruct result;
    result.family = family;
    result.theme = theme;
    return result;
}

const QString geometry_group = QStringLiteral("Настройки главного окна");

// ================= the program's start =================

struct StartCase {
    const char* name;
    std::optional<int> update_mode; // "Настройка обновления/state"; none: no config.cfg at all, so no server
    bool checked;                   // the hidden start-up check reaches the server
};

class ProgramStart : public gui_test::WorkFolderTest, public ::testing::WithParamInterface<StartCase> {};

// What the running program shows, looked at from inside its event loop.
struct S_Seen {
    QString title;
    QString style_sheet;
    int frame_tab = -1;
    bool logo_shown = false;
    QStringList menus;
    QStringList roots;
    bool icon = false;
};

TEST_P(ProgramStart, StartsStyledOnTheLogoPageAndEndsWithZero)
{
    const StartCase& c = GetParam();
    const QString config = work_path("config/config.cfg");
    T_DesignCustomStruct saved;
    if (c.update_mode) {
        store_settings(config, "Внешний вид", {{"family", 1}, {"theme", 0}});
        store_settings(config, "Настройка обновления", {{"state", *c.update_mode}});
        saved = window_design(1, 0);
    } else {
        ASSERT_TRUE(QDir(work.path()).rmdir("config"));
    }

    // The hidden start-up check goes to the update server emulator; its Hellos count the checks.
    Korvel::Test::T_UpdateServerEmulator emulator;
    const auto server = Korvel::Test::T_TcpPeer::Serving(
        [&emulator](Korvel::Test::T_FdChannel& channel) { emulator.Serve(channel); });
    if (c.update_mode)
        store_settings(config, "update_server", {{"address", "127.0.0.1"}, {"port", server->Port()}});
    const auto hellos = [&emulator] {
        const std::vector<uint16_t> tags = emulator.RequestTags();
        return std::count(tags.begin(), tags.end(), Korvel::Test::TestUpdTag::Hello);
    };

    S_Seen seen;
    QTimer::singleShot(0, [&seen, &c, &hellos] {
        T_MainWindow* window = nullptr;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* found = qobject_cast<T_MainWindow*>(widget))
                window = found;
        if (!window)
            return;
        seen.title = window->windowTitle();
        seen.style_sheet = qApp->styleSheet();
        seen.frame_tab = window->get_common_frame()->get_tab();
        const auto* view = window->get_common_frame()->findChild<QGraphicsView*>("graphics_view");
        seen.logo_shown = view && view->isVisible() && view->scene() && !view->scene()->items().isEmpty();
        for (QAction* menu : window->menuBar()->actions())
            seen.menus << menu->text();
        const auto* tree = window->findChild<QTreeWidget*>("main_tree");
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            seen.roots << tree->topLevelItem(i)->text(0);
        // A check that is not made shows as none within this wait.
        wait_until([&] { return hellos() > 0; }, c.checked ? 60000 : 1000);
        seen.icon = !window->windowIcon().pixmap(32, 32).isNull();
        window->close();
    });
    T_IconKeeper::init();
    EXPECT_EQ(run_program(*qApp, "Ovra-Setup3", "1.3.1"), 0);

    EXPECT_EQ(seen.title, plain_title);
    EXPECT_EQ(seen.style_sheet, T_VisualManager::assemble(saved));
    EXPECT_EQ(seen.frame_tab, C_CFrameMode_Init);
    EXPECT_TRUE(seen.logo_shown);
    EXPECT_TRUE(seen.icon) << "the window takes the application's icon";
    EXPECT_EQ(seen.menus, (QStringList{"Добавить", "Вид", "Настройки", "Помощь", "Обновление"}));
    EXPECT_EQ(seen.roots, (QStringList{"Счётчики", "Группы", "Модем GSM (MOST)", "Модем GSM"}));
    EXPECT_EQ(hellos(), c.checked ? 1 : 0) << "one hidden check at start, none in \"Не уведомлять\"";

    EXPECT_TRUE(QDir(work_path("config")).exists());
    // One log file per hour: a run across the turn of an hour leaves two.
    const QStringList logs = QDir(work_path("log")).entryList({"OvraMeter*"}, QDir::Files);
    ASSERT_TRUE(logs.size() == 1 || logs.size() == 2) << QDir(work_path("log")).entryList().join(' ').toStdString();
    QString text;
    for (const QString& name : logs) {
        QFile log(work_path("log/" + name));
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        text += QString::fromUtf8(log.readAll());
    }
    EXPECT_TRUE(text.contains("Приложение")) << text.toStdString();
    EXPECT_TRUE(text.contains("Запуск Ovra-Setup3 Ver: 1.3.1")) << text.toStdString();
}

INSTANTIATE_TEST_SUITE_P(UpdateModes, ProgramStart,
                         ::testing::Values(StartCase{"NoSettings", std::nullopt, false},
                                           StartCase{"NotifyByTimer", 0, true},
                                           StartCase{"NotifyAtStart", 1, true},
                                           StartCase{"DoNotDisturb", 2, false}, StartCase{"NoneChosen", 3, true}),
                         [](const ::testing::TestParamInfo<StartCase>& info) { return std::string(info.param.name); });

// The start's events in the order they come: the main window shown, a restyle of the shown window, and the
// user's check asked for as the window shows, as a click made then waits for the event loop. The update
// server's thread adds its own.
class StartEvents : public QObject {
public:
    StartEvents() { qApp->installEventFilter(this); }
    ~StartEvents() override { qApp->removeEventFilter(this); }

    // Runs from the event loop once the window has shown.
    std::function<void()> click;

    void note(const QString& event)
    {
        const std::lock_guard<std::mutex> lock(mutex);
        events << event;
    }
    QStringList seen() const
    {
        const std::lock_guard<std::mutex> lock(mutex);
        return events;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!qobject_cast<T_MainWindow*>(watched))
            return false;
        if (event->type() == QEvent::Show && !shown) {
            shown = true;
            note("shown");
            QTimer::singleShot(0, this, click);
        } else if (event->type() == QEvent::StyleChange && shown) {
            note("restyled");
        }
        return false;
    }

private:
    mutable std::mutex mutex;
    QStringList events;
    bool shown = false;
};

class ProgramStartCheck : public gui_test::WorkFolderTest {};

// "Проверить наличие обновлений" clicked as the window shows asks for its connection before anything else
// runs: the window shows styled, so no restyle of every widget comes between; no timer and no other check comes
// first either ("Не уведомлять": no start-up check), the command starts within the click.
TEST_F(ProgramStartCheck, TheUsersCheckClickedAsTheWindowShowsConnectsFirst)
{
    const QString config = work_path("config/config.cfg");
    store_settings(config, "Настройка обновления", {{"state", 2}});
    Korvel::Test::T_UpdateServerEmulator emulator;
    T_MainWindow* window = nullptr;
    bool started_at_once = false;
    StartEvents events;
    events.click = [&] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* found = qobject_cast<T_MainWindow*>(widget))
                window = found;
        if (!window) {
            ADD_FAILURE() << "no main window";
            QCoreApplication::quit();
            return;
        }
        auto* checker = window->findChild<T_UpdatingChecker*>();
        QAction* check = nullptr;
        for (QAction* menu : window->menuBar()->actions())
            if (menu->menu())
                for (QAction* action : menu->menu()->actions())
                    if (action->text() == "Проверить наличие обновлений")
                        check = action;
        if (checker && check) {
            events.note("asked");
            check->trigger();
            started_at_once = checker->is_busy() && checker->get_current_type() == T_Checker::C_CheckType_Explicit;
            wait_until([&] { return emulator.SessionsEnded() >= 1 && !checker->is_busy(); });
        }
        window->close();
    };
    const auto server = Korvel::Test::T_TcpPeer::Serving([&emulator, &events](Korvel::Test::T_FdChannel& channel) {
        events.note("connected");
        emulator.Serve(channel);
    });
    store_settings(config, "update_server", {{"address", "127.0.0.1"}, {"port", server->Port()}});
    gui_test::MessageBoxDriver boxes;
    T_IconKeeper::init();
    EXPECT_EQ(run_program(*qApp, "Ovra-Setup3", "1.3.1"), 0);

    EXPECT_EQ(events.seen(), (QStringList{"shown", "asked", "connected"}));
    EXPECT_TRUE(started_at_once);
}

TEST(Program, WithoutDisplaySaysSoAndExitsWithTwo)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(name);
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(QString::fromUtf8(TestPath_Program()), QStringList());
    ASSERT_TRUE(program.waitForFinished(300000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 2);
    const QString said = QString::fromUtf8(program.readAllStandardError());
    EXPECT_EQ(said.count('\n'), 1) << said.toStdString();
    EXPECT_TRUE(said.contains("нет дисплея")) << said.toStdString();
    EXPECT_TRUE(said.contains("xvfb-run")) << said.toStdString();
}

// ================= the window without a meter =================

class MainWindowTest : public gui_test::MainWindowFixture {
protected:
    QAction* action(const char* name) const { return window->findChild<QAction*>(name); }
    QAction* menu_action(const QString& text) const
    {
        for (QAction* found : window->findChildren<QAction*>() + window->menuBar()->findChildren<QAction*>())
            if (found->text() == text)
                return found;
        for (QMenu* menu : window->menuBar()->findChildren<QMenu*>())
            for (QAction* found : menu->actions())
                if (found->text() == text)
                    return found;
        return nullptr;
    }

    // A unit as the unit frame reports a connection of it.
    QTreeWidgetItem* connected(const QString& device, E_Type_of_Clients kind = C_TOC_Configurator,
                               unsigned modules = 0, const QString& requested = "Запрос")
    {
        emit frame().get_frame()->have_new_cnct(device, requested, kind, C_Prot_DLMS, modules);
        return item_named(root(0), device);
    }
};

// The window shows without the pages no one has opened yet (thousands of widgets): each is made when first shown.
TEST_F(MainWindowTest, ShowsWithoutThePagesNotYetOpened)
{
    open();
    EXPECT_TRUE(window->findChildren<T_CommModuleWidget*>().isEmpty());
    const QList<T_UniRWWidget*> containers = window->findChildren<T_UniRWWidget*>();
    ASSERT_EQ(containers.size(), 2);
    for (const T_UniRWWidget* container : containers)
        EXPECT_EQ(gui_test::pages_made(*container), 0) << container->get_mode();
}

TEST_F(MainWindowTest, StartsWithItsRootsToolbarAndMenusAndNoCurrentNode)
{
    ASSERT_TRUE(QDir(work.path()).rmdir("config"));
    open();
    EXPECT_EQ(window->windowTitle(), plain_title);
    EXPECT_EQ(window->size(), QSize(1050, 800));
    EXPECT_EQ(window->minimumSize(), QSize(800, 600));
    EXPECT_EQ(window->baseSize(), QSize(800, 600));
    EXPECT_FALSE(window->testAttribute(Qt::WA_DeleteOnClose));
    EXPECT_TRUE(QDir(work_path("config")).exists());

    QStringList roots;
    for (int i = 0; i < tree()->topLevelItemCount(); ++i)
        roots << QString::number(root(i)->type()) + " " + root(i)->text(0) + (root(i)->isExpanded() ? " +" : "");
    EXPECT_EQ(roots, (QStringList{"1000 Счётчики +", "2000 Группы +", "3000 Модем GSM (MOST)", "3500 Модем GSM"}));
    EXPECT_EQ(tree()->currentItem(), nullptr);
    EXPECT_EQ(frame().get_tab(), C_CFrameMode_Init);
    EXPECT_TRUE(has_icon(root(2), T_IconKeeper::tree_ch_icon));

    auto* toolbar = window->findChild<QToolBar*>("toolbar");
    QStringList tools;
    for (QAction* tool : toolbar->actions())
        tools << tool->objectName() + (tool->isVisible() ? "" : " hidden") + (tool->isEnabled() ? "" : " off");
    EXPECT_EQ(tools, (QStringList{"back_button hidden off", "forward_button hidden off", "one_cnct_button",
                                  "group_cnct_button off", "rm_connection_button off"}));
    EXPECT_EQ(action("one_cnct_button")->toolTip(), "Добавить новое соединение");
    EXPECT_EQ(action("group_cnct_button")->toolTip(), "Добавить группу");
    for (const char* name : {"one_cnct_button", "group_cnct_button", "rm_connection_button"})
        EXPECT_EQ(toolbar->widgetForAction(action(name))->objectName(), name);

    QStringList menus;
    for (QAction* menu : window->menuBar()->actions()) {
        QStringList entries;
        for (QAction* entry : menu->menu()->actions())
            entries << entry->text() + (entry->isEnabled() ? "" : " off");
        menus << menu->text() + ": " + entries.join(", ");
    }
    EXPECT_EQ(menus, (QStringList{"Добавить: Новое соединение, Группу соединений off", "Вид: Внешний вид",
                                  "Настройки: Настройки параметров по умолчанию", "Помощь: Справка F1",
                                  "Обновление: Настройка обновления, Проверить наличие обновлений, "
                                  "Отменить обновление off, Версии"}));
}

// A click on "Счётчики" puts one "Новое соединение" under it and names it in the title; a click anywhere
// else, or back, takes it away again.
TEST_F(MainWindowTest, TheMetersRootAddsOneNewConnectionThatOtherNodesAndBackRemove)
{
    open();
    for (int round = 0; round < 2; ++round) {
        cnct().set_browsing_mode(true);
        cnct().set_log_edit("Прежний итог");
        click(root(0));
        EXPECT_EQ(children(root(0)), QStringList{new_cnct});
        EXPECT_EQ(cnct().get_current_unit(), new_cnct);
        EXPECT_EQ(gui_test::cnct_shows(cnct()), "editing|Подключение|");
    }
    QTreeWidgetItem* placeholder = root(0)->child(0);
    EXPECT_EQ(placeholder->type(), T_MainWindow::C_TreeItem_Unit);
    EXPECT_EQ(tree()->currentItem(), placeholder);
    EXPECT_EQ(window->windowTitle(), titled(new_cnct));
    EXPECT_EQ(frame().get_tab(), C_CFrameMode_OneCnct);
    EXPECT_FALSE(action("rm_connection_button")->isEnabled());

    action("back_button")->trigger();
    EXPECT_EQ(children(root(0)), QStringList());
    EXPECT_EQ(window->windowTitle(), plain_title);

    click(root(0));
    click(root(1));
    EXPECT_EQ(children(root(0)), QStringList());
    EXPECT_EQ(frame().get_tab(), C_CFrameMode_GroupCnct);
    EXPECT_EQ(window->windowTitle(), plain_title);
    EXPECT_FALSE(action("group_cnct_button")->isEnabled());
    EXPECT_FALSE(menu_action("Группу соединений")->isEnabled());

    click(root(0));
    action("forward_button")->trigger();
    EXPECT_EQ(children(root(0)), QStringList());
}

struct NodesCase {
    const char* name;
    E_Type_of_Clients kind;
    unsigned modules;
    QStringList modes;   // the visible mode nodes
    QStringList visible; // the visible module nodes
};

class UnitNodes : public MainWindowTest, public ::testing::WithParamInterface<NodesCase> {};

// A unit's nodes: "Конфигурирование" from the configurator on, the modules by their count; its information
// page opens.
TEST_P(UnitNodes, FollowTheClientKindAndTheModuleCount)
{
    const NodesCase& c = GetParam();
    open();
    click(root(0));
    QTreeWidgetItem* unit = connected("Прибор", c.kind, c.modules, new_cnct);
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(children(root(0)), QStringList{"Прибор"});
    EXPECT_TRUE(window->get_unit_state("Прибор").state == C_UnitState_None);
    EXPECT_EQ(children(unit),
              (QStringList{"Подключение", "Чтение", "Конфигурирование", "Часы и время", "Коммуникационные модули"}));
    EXPECT_EQ(visible_children(unit), c.modes);
    EXPECT_FALSE(unit->child(2)->isExpanded());
    EXPECT_EQ(children(unit->child(2)),
              (QStringList{"Идентификация", "PUSH", "Дисплей", "Команды", "Календарь", "Конфигурация"}));
    EXPECT_EQ(visible_children(unit->child(1)), (QStringList{"Информация", "Показания", "История", "Профили данных",
                                                             "События", "Календарь", "Конфигурация"}));
    QTreeWidgetItem* modules = unit->child(4);
    EXPECT_EQ(children(modules), (QStringList{"КМ Info", "КМ_1", "КМ_2", "КМ_3"}));
    EXPECT_EQ(visible_children(modules), c.visible);
    EXPECT_EQ(visible_children(modules->child(1)),
              (QStringList{"Автоподключение", "Настройки TCP", "Диагностика", "Настройка", "PUSH", "Интерфейсы",
                           "Обновление ПО", "Автоответ"}));

    EXPECT_EQ(tree()->currentItem(), unit->child(1)->child(0));
    EXPECT_EQ(window->windowTitle(), titled("Прибор"));
    EXPECT_EQ(frame().get_frame()->findChild<QTabWidget*>("mode_tab_widget")->currentIndex(), C_TabMode_Read);
    click(unit);
    EXPECT_TRUE(action("rm_connection_button")->isEnabled());
}

const QStringList all_modes{"Чтение", "Конфигурирование", "Часы и время", "Коммуникационные модули"};
const QStringList reading_modes{"Чтение", "Часы и время", "Коммуникационные модули"};

INSTANTIATE_TEST_SUITE_P(
    Kinds, UnitNodes,
    ::testing::Values(NodesCase{"PublicNoModules", C_TOC_Public, 0, reading_modes, {}},
                      NodesCase{"ReaderTwoModules", C_TOC_Reader, 2, reading_modes, {"КМ_1", "КМ_2"}},
                      NodesCase{"ConfiguratorUnknownModules", C_TOC_Configurator, 0xFFFFFFFF, all_modes, {}},
                      NodesCase{"InitiativeOneModule", C_TOC_Initiative, 1, all_modes, {"КМ_1"}},
                      NodesCase{"OtherFiveModules", C_TOC_Other, 5, all_modes, {"КМ_1", "КМ_2", "КМ_3"}}),
    [](const ::testing::TestParamInfo<NodesCase>& info) { return std::string(info.param.name); });

// A keyboard user walks the tree with the arrow keys, which open nothing (no read starts, "Счётчики" adds no new
// connection), and opens the current node with Enter or Return as a click does.
TEST_F(MainWindowTest, EnterOpensTheCurrentNodeAndTheArrowKeysOpenNothing)
{
    open();
    click(root(0));
    QTreeWidgetItem* unit = connected("Прибор", C_TOC_Configurator, 0, new_cnct);
    ASSERT_NE(unit, nullptr);
    const auto* modes = frame().get_frame()->findChild<QTabWidget*>("mode_tab_widget");
    ASSERT_EQ(modes->currentIndex(), C_TabMode_Read);
    tree()->setFocus();

    // Down from "Информация" over the other reading pages and "Конфигурирование" to "Часы и время".
    for (int step = 0; step < 20 && tree()->currentItem() != unit->child(3); ++step) {
        QTest::keyClick(tree(), Qt::Key_Down);
        EXPECT_EQ(modes->currentIndex(), C_TabMode_Read) << tree()->currentItem()->text(0).toStdString();
    }
    ASSERT_EQ(tree()->currentItem(), unit->child(3));
    EXPECT_EQ(window->windowTitle(), titled("Прибор"));
    QTest::keyClick(tree(), Qt::Key_Return);
    EXPECT_EQ(modes->currentIndex(), C_TabMode_Clock);
    EXPECT_EQ(window->windowTitle(), titled("Прибор"));

    QTest::keyClick(tree(), Qt::Key_Up);
    EXPECT_EQ(tree()->currentItem(), unit->child(2));
    EXPECT_EQ(modes->currentIndex(), C_TabMode_Clock);
    QTest::keyClick(tree(), Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(modes->currentIndex(), C_TabMode_Write);

    QTest::keyClick(tree(), Qt::Key_Home);
    EXPECT_EQ(tree()->currentItem(), root(0));
    EXPECT_EQ(children(root(0)), QStringList{"Прибор"});
    EXPECT_EQ(frame().get_tab(), C_CFrameMode_OneCnct);
    QTest::keyClick(tree(), Qt::Key_Down);
    EXPECT_EQ(tree()->currentItem(), unit);
    EXPECT_FALSE(action("rm_connection_button")->isEnabled()) << "moving onto a unit is no click";
    QTest::keyClick(tree(), Qt::Key_Return);
    EXPECT_TRUE(action("rm_connection_button")->isEnabled());
    EXPECT_EQ(modes->currentIndex(), C_TabMode_Cnct);

    QTest::keyClick(tree(), Qt::Key_Home);
    QTest::keyClick(tree(), Qt::Key_Return);
    EXPECT_EQ(children(root(0)), (QStringList{"Прибор", new_cnct}));
    EXPECT_EQ(window->windowTitle(), titled(new_cnct));
}

// The unit of a known name keeps its one node, rebuilt; the same unit again lets the pages drop its old data.
TEST_F(MainWindowTest, AConnectionUnderAKnownNameReusesItsNode)
{
    open();
    connected("U", C_TOC_Reader, 0);
    click(root(0));
    QTreeWidgetItem* unit = connected("U", C_TOC_Configurator, 1, new_cnct);
    EXPECT_EQ(children(root(0)), QStringList{"U"});
    EXPECT_EQ(visible_children(unit->child(4)), QStringList{"КМ_1"});

    T_ProfileKeeper& store_settings = *frame().get_frame()->get_profile_keeper();
    store_settings.add_unit_lcd_main("U");
    connected("U", C_TOC_Reader, 0, "U");
    EXPECT_EQ(children(root(0)), QStringList{"U"});
    EXPECT_FALSE(store_settings.lcd_main_lists.contains("U"));
}

// Script starts and ends mark the unit and the asking page's node; the frame's signals reach the tree.
TEST_F(MainWindowTest, ScriptStatesMarkTheUnitAndThePagesNode)
{
    open();
    QTreeWidgetItem* unit = connected("U", C_TOC_Configurator, 3);
    T_FrameWidget* unit_frame = frame().get_frame();
    QTreeWidgetItem* history = unit->child(1)->child(2);
    QTreeWidgetItem* module = unit->child(4)->child(1);
    QTreeWidgetItem* tcp = module->child(1);

    emit unit_frame->script_started("U", C_TabMode_Read, 2);
    EXPECT_TRUE(has_icon(unit, T_IconKeeper::srpt_mtr_unit_pm_icon));
    EXPECT_TRUE(has_icon(history, T_IconKeeper::srpt_mtr_unit_group_pm_icon));
    EXPECT_EQ(window->get_unit_state("U").state, C_UnitState_Script);
    emit unit_frame->script_stopped("U", C_TabMode_Read, 2);
    EXPECT_TRUE(has_icon(unit, T_IconKeeper::mtr_unit_pm_icon));
    EXPECT_TRUE(history->icon(0).isNull());

    emit unit_frame->script_started("U", C_TabMode_CM, 1, 2);
    EXPECT_TRUE(has_icon(module, T_IconKeeper::srpt_cm_unit_pm_icon));
    EXPECT_TRUE(has_icon(tcp, T_IconKeeper::srpt_cm_unit_group_pm_icon));
    emit unit_frame->script_stopped("U", C_TabMode_CM, 1, 2);
    EXPECT_TRUE(module->icon(0).isNull());
    EXPECT_TRUE(tcp->icon(0).isNull());

    emit unit_frame->script_started("U", C_TabMode_Clock);
    EXPECT_TRUE(has_icon(unit, T_IconKeeper::srpt_mtr_unit_pm_icon));
    for (int i = 0; i < unit->childCount(); ++i)
        EXPECT_TRUE(has_icon(unit->child(i), T_IconKeeper::mtr_unit_mode_pm_icon)) << i;
    const T_MainWindow::T_UnitState state = window->get_unit_state("U");
    EXPECT_EQ(std::vector<int>({state.state, state.mode, state.sub_lvl, state.cm_group}),
              std::vector<int>({0, 3, 0, 0}));
    EXPECT_FALSE(window->get_progress_widget()->isVisible()) << "a unit without an engine owner shows no progress";
}

// Removing the first or second unit starts a new connection; a later one hands over to the unit before it.
// The context menu and the toolbar both act on the current node; a removal ends the unit in the frame.
TEST_F(MainWindowTest, RemovingAUnitStartsANewConnectionOrShowsTheUnitBeforeIt)
{
    open();
    for (const char* name : {"A", "B", "C"})
        connected(name);
    ASSERT_EQ(children(root(0)), (QStringList{"A", "B", "C"}));
    T_ScriptProgressWidget* strip = window->get_progress_widget();

    strip->show();
    tree()->setCurrentItem(item_named(root(0), "C"));
    cnct().set_browsing_mode(false);
    {
        MenuAnswerer answer(0);
        emit tree()->customContextMenuRequested(QPoint(1, 1));
        EXPECT_EQ(answer.entries, 1);
    }
    EXPECT_EQ(children(root(0)), (QStringList{"A", "B"}));
    EXPECT_EQ(cnct().get_current_unit(), "B") << "B is shown";
    EXPECT_EQ(gui_test::cnct_shows(cnct()), "browsing|Подключение|");
    EXPECT_FALSE(strip->isVisible());

    strip->show();
    tree()->setCurrentItem(item_named(root(0), "B"));
    action("rm_connection_button")->setEnabled(true);
    action("rm_connection_button")->trigger();
    EXPECT_EQ(children(root(0)), (QStringList{"A", new_cnct}));
    EXPECT_EQ(window->windowTitle(), plain_title);
    EXPECT_EQ(window->get_unit_state("B").state, C_UnitState_None);
    EXPECT_FALSE(strip->isVisible());

    // Only a unit's node has the menu.
    tree()->setCurrentItem(root(1));
    MenuAnswerer none(0);
    emit tree()->customContextMenuRequested(QPoint(1, 1));
    EXPECT_EQ(none.entries, 0);
}

// The unit shown after a removal is the current node too, so the next removal takes the unit in view and not
// the one that followed the removed unit.
TEST_F(MainWindowTest, TheUnitShownAfterARemovalIsTheCurrentNode)
{
    open();
    for (const char* name : {"A", "B", "C", "D"})
        connected(name);
    tree()->setCurrentItem(item_named(root(0), "C"));
    action("rm_connection_button")->setEnabled(true);
    action("rm_connection_button")->trigger();
    EXPECT_EQ(cnct().get_current_unit(), "B");
    EXPECT_EQ(tree()->currentItem(), item_named(root(0), "B"));

    action("rm_connection_button")->trigger();
    EXPECT_EQ(children(root(0)), (QStringList{"A", "D", new_cnct}));
}

// A page's wish for another page of its unit makes that node current and shows it.
TEST_F(MainWindowTest, APageAsksForAnotherPageOfItsUnit)
{
    open();
    QTreeWidgetItem* unit = connected("U");
    T_FrameWidget* unit_frame = frame().get_frame();
    emit unit_frame->unit_in_mode("U", C_TabMode_Write, 5, 4);
    EXPECT_EQ(tree()->currentItem(), unit->child(2)->child(4));
    EXPECT_EQ(unit_frame->findChild<QTabWidget*>("mode_tab_widget")->currentIndex(), C_TabMode_Write);

    emit unit_frame->unit_in_mode("U", C_TabMode_Write, 3, 5, "Профиль", T_ConfigurationWidget::C_CfgTab_Profiles);
    EXPECT_EQ(tree()->currentItem(), unit->child(2)->child(5));
    // The configuration page shows its profile capture tab.
    EXPECT_EQ(gui_test::with_pages(frame().get_write_widget()).config_w_widget->findChild<QTabWidget*>("configuration_tab_widget")
                  ->currentIndex(),
              T_ConfigurationWidget::C_CfgTab_Profiles);
}

// The modem roots show their pages; the progress strip follows their scripts when they have an owner.
TEST_F(MainWindowTest, TheModemRootsShowTheirPagesAndTheStripFollowsTheirScripts)
{
    open();
    T_ModemWriteWidget* most = frame().get_modem_widget();
    T_CommModuleWrite* at = frame().get_cm_modem_widget();
    // Each modem page shows its fill by its time-out box, which a fill sets back to 15 s.
    auto* most_timeout = most->findChild<QSpinBox*>("read_timeout_spin_box");
    most_timeout->setValue(99);
    auto* at_timeout = at->findChild<QSpinBox*>("read_timeout_spin_box");
    at_timeout->setValue(99);
    click(root(0));
    click(root(2));
    EXPECT_EQ(children(root(0)), QStringList());
    EXPECT_EQ(frame().get_tab(), C_CFrameMode_Most);
    EXPECT_EQ(most_timeout->value(), 15);
    click(root(3));
    EXPECT_EQ(frame().get_tab(), C_CFrameMode_CM);
    EXPECT_EQ(at_timeout->value(), 15);

    T_ScriptProgressWidget* strip = window->get_progress_widget();
    emit most->script_started("M", 0);
    EXPECT_FALSE(strip->isVisible()) << "no owner yet";
    T_ElmeterManager owner(nullptr, nullptr, "M");
    most->elmeter_manager = &owner;
    at->elmeter_manager = &owner;
    emit most->script_started("M", 0);
    EXPECT_TRUE(strip->isVisible());
    emit most->script_stopped("M", 0);
    EXPECT_FALSE(strip->isVisible());
    emit at->script_started("A", 0);
    EXPECT_TRUE(strip->isVisible());
    emit at->script_stopped("A", 0);
    EXPECT_FALSE(strip->isVisible());
    most->elmeter_manager = nullptr;
    at->elmeter_manager = nullptr;
}

// F1 and the help menu open the topic of the top frame's current tab in the viewer; the group poll has none.
TEST_F(MainWindowTest, F1OpensTheHelpOfTheCurrentTab)
{
    gui_test::FakeViewer viewer;
    open();
    // Each start is waited for: the next request ends a running viewer.
    QTest::keyClick(window.get(), Qt::Key_F1);
    ASSERT_EQ(viewer.wait_for_starts(1).size(), 1);
    click(root(1));
    QTest::keyClick(window.get(), Qt::Key_F1);
    QTreeWidgetItem* unit = connected("U");
    QTest::keyClick(tree(), Qt::Key_F1);
    ASSERT_EQ(viewer.wait_for_starts(2).size(), 2);
    click(unit->child(1)->child(2));
    menu_action("Справка F1")->trigger();

    const QList<QStringList> starts = viewer.wait_for_starts(3);
    QStringList pages;
    for (const QStringList& start : starts)
        pages << start.value(2);
    EXPECT_EQ(pages, (QStringList{"/Main_window.html", "/Information.html", "/History.html"}));
    EXPECT_TRUE(starts.value(0).value(3).endsWith("/documentation/Ovra-Setup3.chm"));
}

// A new design from the menu restyles the open window: the sheet, the toolbar's icons, the pages opened.
TEST_F(MainWindowTest, ADesignChangeFromTheMenuRestylesTheOpenWindow)
{
    open();
    new T_VisualManager(qApp, window.get());
    // The pages made, as a user who opened them has them.
    read();
    EXPECT_EQ(qApp->styleSheet(), T_VisualManager::assemble(window_design(0, 0)));
    action("rm_connection_button")->setEnabled(true);
    const gui_test::DebugLines debug;

    gui_test::ModalAnswerer answer([](QDialog* dialog) {
        dialog->findChild<QRadioButton*>("custom_style_button")->click();
        dialog->findChild<QRadioButton*>("dark_theme_button")->click();
        dialog->accept();
    });
    window->get_visual_menu()->design_action()->trigger();
    EXPECT_TRUE(answer.answered());
    EXPECT_EQ(qApp->styleSheet(), T_VisualManager::assemble(window_design(1, 0)));
    EXPECT_EQ(action("one_cnct_button")->icon().cacheKey(), T_IconKeeper::one_cnct_icon.cacheKey());
    EXPECT_FALSE(action("rm_connection_button")->isEnabled());
    EXPECT_EQ(debug.with("Начинаю перерисовывать виджет профилей режим чтения").size(), 1);
    qApp->setStyleSheet(QString());
}

// The curves dialog gets the profile page's curves in map order; only an accepted choice is written back.
TEST_F(MainWindowTest, TheCurvesDialogSetsTheProfilePagesCurves)
{
    open();
    auto curves = read().profile_widget->curves_state;
    curves->insert("b", {"Реактивная", false});
    curves->insert("a", {"Активная", true});

    for (const bool accept : {false, true}) {
        QStringList given;
        gui_test::ModalAnswerer answer([&given, accept](QDialog* dialog) {
            EXPECT_TRUE(qobject_cast<T_ProfileCurvesDialog*>(dialog));
            for (QCheckBox* box : dialog->findChildren<QCheckBox*>()) {
                given << box->text() + (box->isChecked() ? "|1" : "|0");
                box->toggle();
            }
            accept ? dialog->accept() : dialog->reject();
        });
        window->dlms_ch_profiles_obj_act_triggered(false);
        EXPECT_TRUE(answer.answered());
        EXPECT_EQ(given, (QStringList{"Активная|1", "Реактивная|0"}));
    }
    EXPECT_EQ(curves->value("a"), qMakePair(QString("Активная"), false));
    EXPECT_EQ(curves->value("b"), qMakePair(QString("Реактивная"), true));
}

// Closing ends the loop with 0 and leaves the window whole, a floating popup of the window open or not.
TEST_F(MainWindowTest, ClosingWithAFloatingPopupEndsTheLoopWithZero)
{
    open();
    T_PopupWidget popup(window.get(), "Текст", "Вопрос", "ОК", false, 60000);
    popup.show();
    QTimer::singleShot(0, window.get(), &QWidget::close);
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_FALSE(window->isVisible());
}

// ================= geometry =================

struct GeometryCase {
    const char* name;
    QVariantMap stored;
    std::optional<QRect> expected; // frame position and client size; none: the form's size
};

class GeometryLoad : public MainWindowTest, public ::testing::WithParamInterface<GeometryCase> {};

// Only a whole, sized record is taken; a stored position of 0 or below is a position like any other.
TEST_P(GeometryLoad, TakesEveryStoredPositionAndNeedsEveryKey)
{
    const GeometryCase& c = GetParam();
    store_settings(work_path("config/config.cfg"), geometry_group, c.stored);
    open();
    if (c.expected) {
        EXPECT_EQ(window->pos(), c.expected->topLeft());
        EXPECT_EQ(window->size(), c.expected->size());
    } else {
        EXPECT_EQ(window->size(), QSize(1050, 800));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Records, GeometryLoad,
    ::testing::Values(GeometryCase{"Absent", {}, std::nullopt},
                      GeometryCase{"HeightMissing", {{"x", 10}, {"y", 10}, {"width", 900}}, std::nullopt},
                      GeometryCase{"AtTheCorner",
                                   {{"x", 0}, {"y", 0}, {"width", 900}, {"height", 650}},
                                   QRect(0, 0, 900, 650)},
                      GeometryCase{"LeftOfTheEdge",
                                   {{"x", -20}, {"y", 5}, {"width", 900}, {"height", 650}},
                                   QRect(-20, 5, 900, 650)},
                      GeometryCase{"NoWidth", {{"x", 10}, {"y", 10}, {"width", 0}, {"height", 650}}, std::nullopt},
                      GeometryCase{"NotANumber",
                                   {{"x", "left"}, {"y", 10}, {"width", 900}, {"height", 650}},
                                   std::nullopt}),
    [](const ::testing::TestParamInfo<GeometryCase>& info) { return std::string(info.param.name); });

// What is written is read back as the same kind of rectangle: the frame's corner and the client area's size.
// With a frame around the client area, writing the client's corner (or the frame's size) would move or grow
// the window on every run.
TEST_F(MainWindowTest, TheGeometryWrittenIsReadBackWithoutDrift)
{
    const QMargins margins(5, 28, 5, 5);
    const QRect client(105, 128, 900, 650);
    const QRect frame_rect = client.marginsAdded(margins);
    const T_MainWindow::S_StoredGeometry kept = T_MainWindow::stored_geometry(frame_rect, client);
    EXPECT_EQ(std::vector<int>({kept.x, kept.y, kept.width, kept.height}), std::vector<int>({100, 100, 900, 650}));
    EXPECT_EQ(T_MainWindow::restored_frame(kept, margins, {QRect(0, 0, 1920, 1080)}), frame_rect);

    const QString config = work_path("config/config.cfg");
    store_settings(config, "Внешний вид", {{"family", 1}});
    open();
    window->move(30, 40);
    window->resize(910, 660);
    QCoreApplication::processEvents();
    const QRect client_before = window->geometry();
    window.reset();
    const QMap<QString, int> first = stored(config, geometry_group);
    EXPECT_EQ(first, (QMap<QString, int>{{"x", 30}, {"y", 40}, {"width", 910}, {"height", 660}}));
    EXPECT_EQ(stored(config, "Внешний вид").value("family"), 1) << "the other groups stay";

    open();
    QCoreApplication::processEvents();
    EXPECT_EQ(window->pos(), QPoint(30, 40));
    EXPECT_EQ(window->geometry(), client_before);
    window.reset();
    EXPECT_EQ(stored(config, geometry_group), first);
}

// A window stored where no screen is comes back onto one; one on a second screen stays there.
TEST_F(MainWindowTest, AWindowOffEveryScreenIsMovedOntoOne)
{
    const QVector<QRect> screens{QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024)};
    const QMargins none;
    EXPECT_EQ(T_MainWindow::restored_frame({-3000, 200, 800, 600}, none, screens), QRect(0, 200, 800, 600));
    EXPECT_EQ(T_MainWindow::restored_frame({5000, 5000, 800, 600}, none, screens), QRect(1120, 480, 800, 600));
    EXPECT_EQ(T_MainWindow::restored_frame({2500, 100, 800, 600}, none, screens), QRect(2500, 100, 800, 600));
    EXPECT_EQ(T_MainWindow::restored_frame({-3000, -3000, 2500, 1500}, none, screens), QRect(0, 0, 2500, 1500));

    store_settings(work_path("config/config.cfg"), geometry_group,
                   {{"x", 5000}, {"y", -4000}, {"width", 900}, {"height", 650}});
    open();
    QCoreApplication::processEvents();
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(area.intersects(window->frameGeometry())) << window->frameGeometry().x();
    EXPECT_EQ(window->size(), QSize(900, 650));
}

// A stored size near the int limit: the frame margins are added without overflow to a size held to the
// largest a window may have; a size no window may have is no stored place, and the window comes up on a screen
// in its first size.
TEST_F(MainWindowTest, AHugeStoredSizeOverflowsNothing)
{
    const int huge = std::numeric_limits<int>::max();
    const QMargins margins(5, 28, 5, 5);
    const QVector<QRect> screens{QRect(0, 0, 1920, 1080)};
    EXPECT_EQ(T_MainWindow::restored_frame({0, 0, huge, huge}, margins, screens),
              QRect(0, 0, QWIDGETSIZE_MAX + 10, QWIDGETSIZE_MAX + 33));
    EXPECT_EQ(T_MainWindow::restored_frame({huge, -huge, huge, 600}, margins, screens).topLeft(), QPoint(0, 0));
    EXPECT_EQ(T_MainWindow::restored_frame({-huge, huge, 800, huge}, margins, screens).topLeft(), QPoint(0, 0));

    store_settings(work_path("config/config.cfg"), geometry_group,
                   {{"x", huge}, {"y", huge}, {"width", huge}, {"height", huge}});
    open();
    QCoreApplication::processEvents();
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(area.intersects(window->frameGeometry())) << window->frameGeometry().x();
    EXPECT_EQ(window->size(), QSize(1050, 800));
}

// The window's place is saved as the program ends, when no message can show: a failure goes to stderr and
// to the application log.
TEST_F(MainWindowTest, APlaceThatCannotBeSavedIsToldOnStderrAndInTheLog)
{
    open();
    // A folder where the file should be (in place of the empty one the window made): the write cannot replace it.
    ASSERT_TRUE(QFile::remove(work_path("config/config.cfg")));
    ASSERT_TRUE(QDir(work_path("config")).mkpath("config.cfg"));
    const gui_test::DebugLines lines;
    gui_test::MessageAnswer message;
    window.reset();
    const QString told = "Не удалось сохранить настройки в файл " + work_path("config/config.cfg");
    EXPECT_GE(lines.with(told).size(), 1) << lines.lines.join('\n').toStdString();
    gui_test::wait_until([] { return false; }, 300);
    EXPECT_FALSE(message.answered());
    QString logged;
    for (const QString& name : QDir(work_path("log")).entryList({"OvraMeter*"}, QDir::Files)) {
        QFile log(work_path("log/" + name));
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        logged += QString::fromUtf8(log.readAll());
    }
    EXPECT_TRUE(logged.contains(told)) << logged.toStdString();
}

// ================= the window with the test meter =================

// The unit's node is built from what the meter says of itself: a public client sees no configuration, a
// model with a module shows "КМ_1", a configurator sees "Конфигурирование".
TEST_F(MainWindowOnMeter, TheUnitsNodeFollowsTheConnectedMeter)
{
    open();
    T_MeterOnTcp with_module(engine_test::IdentificationOf("0044123456", "ZRCOVRA3110044123456"));
    const QString unit = connect_through_tree(with_module.params());
    ASSERT_FALSE(unit.isEmpty());
    QTreeWidgetItem* node = item_named(root(0), unit);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(children(root(0)), QStringList{unit});
    EXPECT_EQ(visible_children(node), reading_modes);
    EXPECT_EQ(visible_children(node->child(4)), QStringList{"КМ_1"});
    EXPECT_EQ(window->windowTitle(), titled(unit));
    EXPECT_EQ(tree()->currentItem(), node->child(1)->child(0));
    EXPECT_NE(frame().get_frame()->get_elmeter(unit), nullptr);

    T_MeterOnTcp configured(engine_test::IdentificationOf("0044777777", "ZRCOVRA1010044777777"));
    configured.meter.AddClient(metpr_test::C_Configurator, Korvel::Test::E_DlmsAuth::HLS_AES,
                               metpr_test::Utf8(metpr_test::C_HlsAesKey));
    Korvel::Elmeter::T_ConnectParams params = configured.params();
    params.DLMS_ClientType = Korvel::Elmeter::C_DLMSCln_Configurator;
    params.SecMech = Korvel::Elmeter::C_SecMech_AES128;
    params.AutPassword = metpr_test::C_HlsAesKey;
    const QString second = connect_through_tree(params);
    ASSERT_FALSE(second.isEmpty());
    QTreeWidgetItem* second_node = item_named(root(0), second);
    ASSERT_NE(second_node, nullptr);
    EXPECT_EQ(children(root(0)), (QStringList{unit, second}));
    EXPECT_EQ(visible_children(second_node), all_modes);
    EXPECT_FALSE(second_node->child(2)->isExpanded());
    EXPECT_EQ(visible_children(second_node->child(4)), QStringList());
    EXPECT_TRUE(dialogs.seen.empty());
}

// A meter whose serial number is tens of thousands of digits long: the unit keeps its full name as its key,
// while the tree and the title show it cut to 64 characters, the node's tool tip whole.
TEST_F(MainWindowOnMeter, AHugeIdentificationIsShownCutShort)
{
    open();
    T_MeterOnTcp huge(engine_test::IdentificationOf(std::string(60000, '7'), "ZRCOVRA3110044123456"));
    const QString unit = connect_through_tree(huge.params());
    ASSERT_GT(unit.size(), 60000);
    QTreeWidgetItem* node = root(0)->child(0);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->text(0).size(), 64);
    EXPECT_TRUE(node->text(0).endsWith(QChar(0x2026)));
    EXPECT_TRUE(unit.startsWith(node->text(0).chopped(1)));
    EXPECT_EQ(node->toolTip(0), unit);
    EXPECT_EQ(window->windowTitle(), titled(node->text(0)));
    EXPECT_NE(frame().get_frame()->get_elmeter(unit), nullptr);
    click(node->child(1)->child(1));
    EXPECT_EQ(window->windowTitle(), titled(node->text(0)));
    EXPECT_TRUE(dialogs.seen.empty());
}

// The engine's worker meets the GUI thread here: the call-back queue, the statistics the strip polls and the
// cancel request.
class MainWindowConcurrency : public MainWindowOnMeter {};

// A reading page's script marks the unit and the page, the strip shows the bytes and its cancel button ends
// the script as a user cancel, whose result reaches the page; then the marks and the strip go.
TEST_F(MainWindowConcurrency, AScriptMarksTheTreeShowsItsBytesAndIsCancelledFromTheStrip)
{
    open();
    T_MeterOnTcp meter;
    Korvel::Elmeter::T_ConnectParams patient = meter.params();
    patient.TimeOutRead = 20000;
    const QString unit = connect_through_tree(patient);
    ASSERT_FALSE(unit.isEmpty());
    QTreeWidgetItem* node = item_named(root(0), unit);
    QTreeWidgetItem* readings = node->child(1)->child(1);
    click(readings);

    meter.meter.HoldClockReads();
    T_MeterRdWidget* page = read().mtr_rd_widget;
    auto* update = page->findChild<QPushButton*>("update_button");
    Korvel::Elmeter::T_MeterScript script;
    script.AddNewItem(Korvel::Elmeter::C_SCTag_GetClock);
    emit page->has_script_request(unit, &script, page, QVariant());
    ASSERT_TRUE(meter.meter.AwaitHeld());
    EXPECT_FALSE(update->isEnabled());
    EXPECT_TRUE(has_icon(node, T_IconKeeper::srpt_mtr_unit_pm_icon));
    EXPECT_TRUE(has_icon(readings, T_IconKeeper::srpt_mtr_unit_group_pm_icon));

    T_ScriptProgressWidget* strip = window->get_progress_widget();
    auto* label = strip->findChild<QLabel*>("progress_label");
    const QRegularExpression counts("(Отправлено|Принято) байт: [1-9][0-9]*");
    EXPECT_TRUE(wait_until([&] { return strip->isVisible() && counts.match(label->text()).hasMatch(); }))
        << label->text().toStdString();

    // The engine takes the cancel at its next poll, once the held answer has come.
    strip->findChild<QPushButton*>("cancel_button")->click();
    meter.meter.Release();
    // The page hears of the cancel as a failed result, which the frame's dialog tells.
    ASSERT_TRUE(wait_until([&] { return dialogs.seen.size() == 1; }));
    EXPECT_EQ(dialogs.seen[0].title, "Устройство: \n" + unit);
    EXPECT_TRUE(dialogs.seen[0].add.contains("Операция прервана пользователем")) << dialogs.seen[0].add.toStdString();
    EXPECT_TRUE(update->isEnabled());
    EXPECT_TRUE(has_icon(node, T_IconKeeper::mtr_unit_pm_icon));
    EXPECT_TRUE(readings->icon(0).isNull());
    EXPECT_FALSE(strip->isVisible());
    EXPECT_EQ(window->get_unit_state(unit).state, C_UnitState_Idle);
}

// Another page's request that the busy engine refuses leaves the running script shown as running: its marks,
// the strip and the strip's cancel button stay until it ends.
TEST_F(MainWindowConcurrency, ARefusedRequestLeavesTheRunningScriptShown)
{
    open();
    T_MeterOnTcp meter;
    const QString unit = connect_through_tree(meter.params());
    ASSERT_FALSE(unit.isEmpty());
    QTreeWidgetItem* node = item_named(root(0), unit);
    QTreeWidgetItem* readings = node->child(1)->child(1);
    QTreeWidgetItem* history = node->child(1)->child(2);
    click(readings);

    meter.meter.HoldClockReads();
    T_MeterRdWidget* page = read().mtr_rd_widget;
    auto* update = page->findChild<QPushButton*>("update_button");
    Korvel::Elmeter::T_MeterScript script;
    script.AddNewItem(Korvel::Elmeter::C_SCTag_GetClock);
    emit page->has_script_request(unit, &script, page, QVariant());
    ASSERT_TRUE(meter.meter.AwaitHeld());
    emit read().history_widget->has_script_request(unit, &script, read().history_widget, QVariant());

    T_ScriptProgressWidget* strip = window->get_progress_widget();
    EXPECT_EQ(window->get_unit_state(unit).state, C_UnitState_Script);
    EXPECT_EQ(static_cast<int>(window->get_unit_state(unit).sub_lvl), 1);
    EXPECT_TRUE(has_icon(node, T_IconKeeper::srpt_mtr_unit_pm_icon));
    EXPECT_TRUE(has_icon(readings, T_IconKeeper::srpt_mtr_unit_group_pm_icon));
    EXPECT_TRUE(history->icon(0).isNull());
    EXPECT_TRUE(strip->isVisible());

    EXPECT_FALSE(update->isEnabled());
    meter.meter.Release();
    ASSERT_TRUE(wait_until([&] { return update->isEnabled(); }));
    EXPECT_EQ(window->get_unit_state(unit).state, C_UnitState_Idle);
    EXPECT_TRUE(readings->icon(0).isNull());
    EXPECT_TRUE(wait_until([&] { return dialogs.seen.size() == 1; }));
}

} // namespace
