#include "calendar_fixtures.h"
#include "engine_fixtures.h"
#include "host_fixtures.h"
#include "store_fixtures.h"

#include "common/t_standinrecord.h"
#include "pages/calendar/t_calendarkeeper.h"
#include "pages/calendar/t_calendarreadwidget.h"
#include "pages/calendar/t_calendarwritewidget.h"
#include "pages/readings/t_clockwidget.h"
#include "pages/connection/t_cnctwidget.h"
#include "pages/configuration/t_commandwidget.h"
#include "pages/modules/t_commmodulewidget.h"
#include "pages/modules/t_commoncmwidget.h"
#include "pages/configuration/t_configurationreadwidget.h"
#include "pages/configuration/t_configurationwidget.h"
#include "pages/configuration/t_limitwidget.h"
#include "pages/identification/t_displaycadrewidget.h"
#include "pages/identification/t_displaywidget.h"
#include "pages/profiles/t_eventwidget.h"
#include "shell/t_framewidget.h"
#include "common/t_helphandler.h"
#include "pages/profiles/t_historywidget.h"
#include "pages/identification/t_identificationcommonwidget.h"
#include "pages/readings/t_informationwidget.h"
#include "pages/interfaces/t_interfaceskeeper.h"
#include "pages/readings/t_meterrdwidget.h"
#include "pages/profiles/t_profilekeeper.h"
#include "pages/profiles/t_profilewidget.h"
#include "pages/configuration/t_profilewritewidget.h"
#include "pages/push/t_pushcommonwidget.h"
#include "pages/push/t_pushkeeper.h"
#include "common/t_unidialog.h"
#include "shell/t_unirwwidget.h"
#include "script/zr_scmd_clock.h"
#include "test_meter_objects.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <new>
#include <utility>

using namespace Korvel::GUI;
using gui_test::Frame;
using gui_test::FrameOnMeter;
using gui_test::new_cnct;
using gui_test::T_MeterOnTcp;
using gui_test::TMs;
using gui_test::wait_until;
using Korvel::Elmeter::T_MeterScript;

namespace {

T_MeterScript clock_script()
{
    T_MeterScript script;
    script.AddNewItem(Korvel::Elmeter::C_SCTag_GetClock);
    return script;
}

QString clock_text(T_ClockWidget& page, const char* name)
{
    return page.findChild<QLineEdit*>(name)->text();
}

// The clock page shows a difference read from the meter for the unit it was last filled with.
bool shows_difference(T_ClockWidget& page)
{
    bool number = false;
    clock_text(page, "system_offset_edit").toLongLong(&number);
    return number;
}

// Enabled buttons of the clock page, "cancel update" as 0 and 1.
QString clock_buttons(T_ClockWidget& page)
{
    return QString("%1 %2")
        .arg(page.findChild<QPushButton*>("cancel_button")->isEnabled())
        .arg(page.findChild<QPushButton*>("update_button")->isEnabled());
}

// The units each push keeper holds lists for, told as registrations when they change.
class PushRegistrations {
public:
    PushRegistrations(const T_PushKeeper& keeper, QString name) : keeper(keeper), name(std::move(name)), known(units())
    {
    }

    QStringList changes()
    {
        const QStringList now = units();
        QStringList lines;
        for (const QString& unit : now)
            if (!known.contains(unit))
                lines << name + " add_unit|" + unit;
        for (const QString& unit : known)
            if (!now.contains(unit))
                lines << name + " rm_unit|" + unit;
        known = now;
        return lines;
    }

private:
    // A unit is in all three lists or in none.
    QStringList units() const { return keeper.cget_container(T_PushKeeper::C_PushReasons_LongDown)->keys(); }

    const T_PushKeeper& keeper;
    QString name;
    QStringList known;
};

// ================= without a meter =================

TEST_F(Frame, StartsOnTheConnectionTabWithoutATabBar)
{
    QTabWidget* tab_widget = tabs();
    ASSERT_NE(tab_widget, nullptr);
    EXPECT_TRUE(tab_widget->tabBar()->isHidden());
    QStringList texts;
    for (int i = 0; i < tab_widget->count(); ++i)
        texts << tab_widget->widget(i)->objectName() + " " + tab_widget->tabText(i);
    EXPECT_EQ(texts,
              (QStringList{"cnct_tab Подключение", "read_tab Чтение", "write_tab Конфигурация",
                           "clock_tab Часы и время", QString("comm_module_tab \u041AM")}));
    EXPECT_EQ(tab_widget->currentIndex(), 0);
    EXPECT_EQ(cnct().parentWidget(), tab_widget->widget(0));
    EXPECT_EQ(read().get_mode(), C_RWMode_Read);
    EXPECT_EQ(write().get_mode(), C_RWMode_Write);

    for (const int tab : {5, -1})
        frame->set_tab_visible(static_cast<E_TabMode>(tab), true);
    EXPECT_EQ(tab_widget->currentIndex(), 0);
    frame->set_tab_visible(C_TabMode_Clock, false);
    EXPECT_EQ(tab_widget->currentIndex(), 3);

    frame->set_child_tab_visible(C_TabMode_Read, 6, true);
    frame->set_child_tab_visible(C_TabMode_Write, 3, true);
    frame->set_child_tab_visible(C_TabMode_CM, 2, 5, true);
    frame->set_child_tab_visible(C_TabMode_Clock, 2, 5, true);
    EXPECT_EQ(read().findChild<QTabWidget*>("uni_tab_widget")->currentIndex(), 6);
    EXPECT_EQ(write().findChild<QTabWidget*>("uni_tab_widget")->currentIndex(), 4);
    EXPECT_EQ(gui_test::cm_shows(*frame->get_cm_widget()), "|2||5") << "module slot 1, its push tab";
}

// Each page is made in its tab and shows with it: none is polished and laid out before the frame shows it, as
// showing it early would, and polishing it again once the style sheet comes; the pages of the read and write
// containers and the module tab sets are not made at all until first shown.
TEST_F(Frame, MakesItsPagesInTheirTabsWithoutShowingThem)
{
    const QWidget* const frame_pages[] = {&cnct(), frame->get_read_widget(), frame->get_write_widget(), &clock(),
                                          frame->get_cm_widget()};
    for (int tab = 0; tab < 5; ++tab) {
        EXPECT_EQ(frame_pages[tab]->parentWidget(), tabs()->widget(tab)) << tab;
        EXPECT_FALSE(frame_pages[tab]->testAttribute(Qt::WA_WState_Polished)) << tab;
    }
    EXPECT_EQ(gui_test::pages_made(*frame->get_read_widget()), 0);
    EXPECT_EQ(gui_test::pages_made(*frame->get_write_widget()), 0);
    EXPECT_TRUE(frame->get_cm_widget()->findChildren<T_CommModuleWidget*>().isEmpty());
}

// Help goes to the page of the current tab, the clock page opening "Clock"; without a help handler nowhere.
TEST_F(Frame, HelpGoesToThePageOfTheCurrentTab)
{
    gui_test::FakeViewer viewer;
    const auto starts_of = [&viewer](const QString& page) {
        int n = 0;
        for (const QStringList& start : viewer.starts())
            n += start.value(2) == page;
        return n;
    };
    frame->set_tab_visible(C_TabMode_Clock, true);
    frame->help();

    QObject window;
    T_HelpHandler handler(&window, QStringLiteral("/opt/ovra/documentation/Ovra-Setup3.chm"));
    T_FrameWidget helped(nullptr, &log.Master, queue.get(), nullptr, &handler);
    helped.get_write_widget()->set_tab(3, true);
    // The commands page opens the topic of its clear tab, the communication modules page its passport table's.
    // Each start is waited for: the next request ends that viewer.
    const std::pair<E_TabMode, QString> tabs_pages[] = {{C_TabMode_Cnct, "/Single_connection.html"},
                                                        {C_TabMode_Write, "/Clear_profile.html"},
                                                        {C_TabMode_Clock, "/Clock.html"},
                                                        {C_TabMode_CM, "/Communication_modules.html"}};
    for (const auto& [tab, page] : tabs_pages) {
        helped.set_tab_visible(tab, true);
        helped.help();
        EXPECT_TRUE(wait_until([&, page = page] { return starts_of(page) == 1; })) << page.toStdString();
    }
    EXPECT_EQ(viewer.starts().size(), 4) << "none from the frame without a handler";
}

// A unit that was never registered is shown with state 2 and the algorithm of a unit without an owner.
TEST_F(Frame, EachFillFormReachesItsPageAndOnlyOneChangesTheTab)
{
    struct Case {
        const char* name;
        std::function<void()> fill;
        std::function<QStringList()> seen; // what reached the page since the last look
        QString line;
        int tab; // current tab afterwards
    };
    const auto cm_shows = [this] { return QStringList{gui_test::cm_shows(*frame->get_cm_widget())}; };
    // The profile page shows a GOST unit with its three items, the first current.
    gui_test::register_unit(*frame->get_profile_keeper(), "U",
                            {gui_test::captions({{L"1.0.99.1.0.255", L"Профиль № 1", L""}}), {}, {}, {}});
    auto* profile_title = read().profile_widget->findChild<QLabel*>("title_label");
    const Case cases[] = {
        {"modules", [&] { frame->fill("U", C_TabMode_CM, C_TOC_Reader, C_Prot_GOST, C_MPh_NoPhases); },
         cm_shows, "U|0", 0},
        {"module page", [&] { frame->fill("U", C_TabMode_CM, 2, C_CMTab_Push, C_TOC_Reader); },
         cm_shows, "U|2|U|10", 4},
        {"reading page", [&] { frame->fill("U", C_TabMode_Read, 3, C_TOC_Reader, C_Prot_GOST, C_MPh_NoPhases); },
         [&] {
             const QStringList shown{read().profile_widget->get_current_unit() + '|' + profile_title->text()};
             profile_title->clear();
             return shown;
         },
         "U|Активная мощность (Активная мощность)", 0},
        {"writing page", [&] { frame->fill("U", C_TabMode_Write, 0, C_TOC_Reader, C_Prot_GOST, C_MPh_NoPhases); },
         [&] {
             // The unit, its algorithm and the buttons of the state it was given.
             const T_IdentificationCommonWidget* page = write().identification_widget;
             const bool idle = page->findChild<QPushButton*>("update_button")->isEnabled() &&
                               !page->findChild<QPushButton*>("cancel_button")->isEnabled();
             return QStringList{page->get_current_unit() + '|' + QString::number(page->get_algorithm()) +
                                (idle ? "|idle" : "|busy")};
         },
         "U|2|idle", 0},
        {"module tab only", [&] { frame->fill("U", C_TabMode_CM, 3, C_TOC_Reader, C_Prot_GOST, C_MPh_NoPhases); },
         cm_shows, "U|3||10", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tabs()->setCurrentIndex(0);
        c.seen();
        c.fill();
        EXPECT_EQ(c.seen(), QStringList{c.line});
        EXPECT_EQ(tabs()->currentIndex(), c.tab);
    }
    // The clock page takes the unit's kind: only a configurator's write group is open. Only the fill by page
    // shows its tab.
    auto* write_box = clock().findChild<QCheckBox*>("set_system_date_check_box");
    tabs()->setCurrentIndex(0);
    frame->fill("U", C_TabMode_Clock, C_TOC_Configurator, C_Prot_GOST, C_MPh_NoPhases);
    EXPECT_TRUE(write_box->isEnabled());
    EXPECT_EQ(tabs()->currentIndex(), 0);
    frame->fill("U", C_TabMode_Clock, 0, C_CMTab_None, C_TOC_Public);
    EXPECT_FALSE(write_box->isEnabled());
    EXPECT_EQ(tabs()->currentIndex(), 3);
    tabs()->setCurrentIndex(0);
    frame->fill("U", static_cast<E_TabMode>(-1), 2, C_CMTab_Push, C_TOC_Reader);
    EXPECT_EQ(tabs()->currentIndex(), 0);

    // The connection page shows the unit locked, its line emptied.
    cnct().set_log_edit("Прежний итог");
    frame->fill("U", C_TabMode_Cnct, C_TOC_Reader, C_Prot_GOST, C_MPh_NoPhases);
    EXPECT_EQ(cnct().get_current_unit(), "U");
    EXPECT_EQ(gui_test::cnct_shows(cnct()), "browsing|Подключение|");
}

// Every page and store forgets a unit, the pages even one never registered; before a reconnection only a
// unit that cannot write loses its write pages' and stores' data.
TEST_F(Frame, RemovingAUnitReachesThePagesAndStoresOfItsKind)
{
    QStringList seen;
    T_ProfileKeeper& store = *frame->get_profile_keeper();
    gui_test::StoreRegistrations registrations(store);
    PushRegistrations pushes(*frame->get_push_keeper(), "pushes");
    PushRegistrations cm_pushes(*frame->get_cm_push_keeper(), "cm_pushes");
    // The stores are seen at each page's call and once the frame is done.
    const auto stores = [&] {
        for (const QString& change : registrations.changes())
            seen << "profiles " + change;
        seen << pushes.changes() << cm_pushes.changes();
    };
    T_InterfacesKeeper& interfaces = *frame->get_interfaces_keeper();
    Korvel::Elmeter::T_InterfacesInfo optical_port;
    optical_port.HDLC_Supported[0] = true;
    // A public unit: the store holds it with empty lists; the interfaces store with its optical port.
    const auto register_in_store = [&] {
        gui_test::register_unit(store, "U", {});
        for (T_PushKeeper* keeper : {frame->get_push_keeper(), frame->get_cm_push_keeper()})
            keeper->add_unit("U", {});
        registrations.changes();
        pushes.changes();
        cm_pushes.changes();
        interfaces.add_unit("U", optical_port, 1);
    };
    // The communication modules page holds U's three passport rows while it knows U.
    T_CommonCMWidget& modules = *frame->get_cm_widget();
    const auto module_rows = [&modules] {
        modules.fill("U", C_UnitState_Idle, 0, C_CMTab_None, C_TOC_Configurator);
        return modules.findChild<QTableWidget*>("common_module_table")->rowCount();
    };
    // The configuration page knows U while its thresholds tab, showing U, keeps a place for U's sets.
    T_LimitWidget& thresholds = *write().config_w_widget->limit_page();
    thresholds.fill("U", C_UnitState_Idle);
    const auto config_knows_u = [&thresholds] { return thresholds.has_unit_data(); };
    T_CalendarKeeper& calendars = *frame->get_calendar_keeper();
    T_MeterScript clock_read = clock_script();
    clock_read.Result = true;
    const auto inform = [&] {
        read().inf_widget->script_has_result("U", clock_read, {}, read().inf_widget);
        clock().script_has_result("U", clock_read, &clock(), {});
    };
    // What the clock page shows of U once filled with it: the zone read, or nothing for a unit it forgot.
    const auto clock_zone = [&] {
        clock().fill("U", C_UnitState_Idle, C_TOC_Configurator);
        return clock_text(clock(), "time_zone_edit");
    };

    inform();
    register_in_store();
    modules.add_unit("U", 1);
    ASSERT_EQ(module_rows(), 3);
    ASSERT_TRUE(gui_test::keep_calendar(calendars, "U"));
    frame->rm_unit(QString("U"));
    stores();
    EXPECT_TRUE(read().inf_widget->get_data("U").isEmpty());
    EXPECT_EQ(clock_zone(), "");
    EXPECT_EQ(seen, (QStringList{"profiles rm_unit|U", "pushes rm_unit|U", "cm_pushes rm_unit|U"}));
    EXPECT_EQ(module_rows(), 0);
    EXPECT_FALSE(config_knows_u());
    EXPECT_EQ(calendars.get_data("U", C_CalKind_Active).status, 1);
    EXPECT_TRUE(interfaces.get_interfaces("U", false).isEmpty());

    const std::pair<E_Type_of_Clients, QStringList> kinds[] = {
        {C_TOC_Configurator, {}},
        {C_TOC_Other, {}},
        {C_TOC_Custom, {}},
        {C_TOC_Public, {"profiles rm_unit|U", "pushes rm_unit|U"}},
        {C_TOC_Reader, {"profiles rm_unit|U", "pushes rm_unit|U"}},
        {C_TOC_Initiative, {"profiles rm_unit|U", "pushes rm_unit|U"}},
    };
    inform();
    for (const auto& [kind, expected] : kinds) {
        SCOPED_TRACE(kind);
        register_in_store();
        write().config_w_widget->add_unit("U");
        ASSERT_TRUE(gui_test::keep_calendar(calendars, "U"));
        modules.add_unit("U", 1);
        seen.clear();
        frame->rm_unit("U", kind);
        stores();
        EXPECT_EQ(seen, expected);
        EXPECT_EQ(module_rows(), 3) << "the modules page keeps the unit before a reconnection";
        EXPECT_EQ(config_knows_u(), expected.isEmpty()) << "the configuration page drops it with the stores";
        EXPECT_EQ(calendars.has_data("U", C_CalKind_Active), expected.isEmpty()) << "the calendars go with the rest";
        EXPECT_EQ(interfaces.get_interfaces("U", true).isEmpty(), !expected.isEmpty()) << "as the write data";
        EXPECT_FALSE(read().inf_widget->get_data("U").isEmpty()) << "the information is no write data";
        EXPECT_EQ(clock_zone(), "Не определено") << "nor is the clock";
    }
}

// Requests for units the frame does not know change nothing; a request without a name or a waiter is
// reported, without the title line when the name is empty; the pages hear the frame's signals.
TEST_F(Frame, RequestsWithoutAUnitAndThePagesProtocol)
{
    T_MeterScript script = clock_script();
    frame->try_script("U", &script, &clock());
    frame->cancel_has_state("U", true, &clock());
    frame->try_script("U", nullptr, &clock());
    ASSERT_FALSE(wait_until([&] { return !dialogs.seen.empty(); }, 400));
    EXPECT_TRUE(signals_.lines.isEmpty());

    frame->try_script("", &script, &clock());
    ASSERT_TRUE(wait_until([&] { return dialogs.seen.size() == 1; }));
    frame->try_script("U", &script, nullptr);
    ASSERT_TRUE(wait_until([&] { return dialogs.seen.size() == 2; }));
    const QString status = "Статус выполнения задания: \n" + QString::fromStdWString(script.GetFrStr_ResultSummary());
    EXPECT_EQ(dialogs.seen[0].title, "");
    EXPECT_EQ(dialogs.seen[0].line, status);
    EXPECT_EQ(dialogs.seen[0].add, "");
    EXPECT_EQ(dialogs.seen[1].title, "Устройство: \nU");
    EXPECT_EQ(dialogs.seen[1].line, status);
    EXPECT_TRUE(signals_.lines.isEmpty());

    clock().fill("U", C_UnitState_Idle, C_TOC_Configurator);
    read().profile_widget->fill("U", C_UnitState_Idle, C_TOC_Reader, C_Prot_DLMS);
    write().push_widget->fill("U", C_UnitState_Idle);
    frame->get_cm_widget()->add_unit("U", 1);
    frame->get_cm_widget()->fill("U", C_UnitState_Idle, 0, C_CMTab_None, C_TOC_Configurator);
    emit frame->unit_has_state("U", C_UnitState_Script);
    const QWidget* passport_tab = frame->get_cm_widget()->findChild<QWidget*>("common_tab");
    EXPECT_TRUE(passport_tab->findChild<QPushButton*>("cancel_button")->isEnabled());
    EXPECT_FALSE(passport_tab->findChild<QPushButton*>("update_button")->isEnabled());
    EXPECT_TRUE(write().push_widget->findChild<QPushButton*>("cancel_button")->isEnabled());
    EXPECT_TRUE(read().profile_widget->findChild<QPushButton*>("cancel_button")->isEnabled());
    EXPECT_EQ(clock_buttons(clock()), "1 0");
    cnct().set_log_edit("Прежний итог");
    emit frame->clear();
    EXPECT_EQ(gui_test::cnct_shows(cnct()), "editing|Подключение|");
    emit frame->connection_failed("U", L"Состояние", L"Ошибка");
    EXPECT_EQ(gui_test::cnct_shows(cnct()), "editing|Подключение|Ошибка ");
    // The pages' address changes reach the connection page, which finds no serial port to reconnect through.
    frame->fill("U", C_TabMode_Cnct, C_TOC_Reader, C_Prot_DLMS, C_MPh_Phases);
    QSignalSpy requests(&cnct(), &T_CnctWidget::has_cnct_request);
    const QString no_port = "browsing|Подключение|Не выбран COM-порт. Выберите порт в списке.";
    emit write().config_w_widget->need_connection("U", 17);
    EXPECT_EQ(gui_test::cnct_shows(cnct()), no_port);
    cnct().set_log_edit(QString());
    emit frame->get_cm_widget()->need_connection("U", 18);
    EXPECT_EQ(gui_test::cnct_shows(cnct()), no_port);
    EXPECT_EQ(requests.count(), 0);

    emit read().calendar_r_widget->whant_to_be_changed("U");
    emit read().profile_widget->whant_to_be_changed("U", "Профиль");
    EXPECT_EQ(signals_.of("mode"), (QStringList{"mode|U|2|5|4", "mode|U|2|3|5|Профиль|2"}));
}

// ================= on the test meter =================

// The test script's device name registers the unit with every store and page in a fixed order; the
// connection page shows the status, and the connection road marks nothing in the tree.
TEST_F(FrameOnMeter, AConnectionRegistersTheUnitUnderItsDeviceName)
{
    T_MeterOnTcp meter;
    QStringList seen;
    gui_test::StoreRegistrations registrations(*frame->get_profile_keeper());
    PushRegistrations pushes(*frame->get_push_keeper(), "pushes");
    PushRegistrations cm_pushes(*frame->get_cm_push_keeper(), "cm_pushes");
    // The stores are seen at each page's call and once the frame is done.
    const auto stores = [&] {
        for (const QString& change : registrations.changes())
            seen << "profiles " + change.section('|', 0, 0);
        for (const QString& change : pushes.changes() + cm_pushes.changes())
            seen << change.section('|', 0, 0);
    };

    const QString device = connect_unit(meter.params());
    ASSERT_FALSE(device.isEmpty());
    T_ElmeterManager* owner = frame->get_elmeter(device);
    ASSERT_NE(owner, nullptr);
    QString name;
    ASSERT_TRUE(owner->get_device_name_str(name));
    EXPECT_EQ(device, name);
    EXPECT_TRUE(device.endsWith(", № 0044123456, Корвел ИП")) << device.toStdString();
    EXPECT_EQ(frame->get_elmeter(new_cnct), nullptr);

    const QString status = gui_test::cnct_shows(cnct());
    EXPECT_TRUE(status.startsWith("editing|Подключение|Статус подключения  к устройству: ")) << status.toStdString();
    EXPECT_EQ(signals_.lines, (QStringList{"new|" + device + "|" + new_cnct + "|0|0|0", "state|" + device + "|1"}));
    stores();
    EXPECT_EQ(seen,
              (QStringList{"profiles add_unit_profiles", "profiles add_unit_archives", "profiles add_unit_journals",
                           "profiles add_unit_editabe_profiles", "profiles add_unit_lcd_main",
                           "profiles add_unit_lcd_btn", "pushes add_unit", "cm_pushes add_unit"}));
    // The communication modules page holds the unit's three slots, none connected: the model has no module.
    T_CommonCMWidget& modules = *frame->get_cm_widget();
    modules.fill(device, C_UnitState_Idle, 0, C_CMTab_None, C_TOC_Configurator);
    EXPECT_EQ(modules.findChild<QTableWidget*>("common_module_table")->rowCount(), 3);
    EXPECT_TRUE(modules.findChild<QLabel*>("cm_disabled_label")->isVisibleTo(&modules));
    // The configuration page's thresholds tab, showing the unit, keeps a place for its sets until it goes.
    T_LimitWidget* limits = write().config_w_widget->limit_page();
    limits->fill(device, C_UnitState_Idle);
    EXPECT_EQ(frame->get_calendar_keeper()->get_data(device, C_CalKind_Active).status, 1) << "nothing read yet";
    EXPECT_EQ(frame->get_unit_state(device), C_UnitState_Idle);
    // The meter's model has the optical and the modem port, and no module.
    const T_InterfacesKeeper& interfaces = *frame->get_interfaces_keeper();
    EXPECT_EQ(interfaces.get_interfaces(device, true), (QStringList{"Опто-порт", "Модем"}));
    EXPECT_TRUE(interfaces.get_cm_interfaces(device, 0, false).isEmpty());
    frame->fill(device, C_TabMode_Cnct, C_TOC_Public, C_Prot_DLMS, C_MPh_Phases);
    EXPECT_EQ(cnct().get_current_unit(), device);
    EXPECT_EQ(gui_test::cnct_shows(cnct()), "browsing|Подключение|");
    EXPECT_TRUE(dialogs.seen.empty());

    // Before a reconnection: a reader's write data goes, a configurator's stays; the owner stays either way.
    seen.clear();
    ASSERT_TRUE(gui_test::keep_calendar(*frame->get_calendar_keeper(), device));
    frame->rm_unit(device, C_TOC_Configurator);
    stores();
    EXPECT_TRUE(seen.isEmpty());
    EXPECT_TRUE(limits->has_unit_data());
    EXPECT_TRUE(frame->get_calendar_keeper()->has_data(device, C_CalKind_Active));
    EXPECT_FALSE(interfaces.get_interfaces(device, true).isEmpty());
    frame->rm_unit(device, C_TOC_Reader);
    stores();
    EXPECT_EQ(seen, (QStringList{"profiles rm_unit", "pushes rm_unit"}));
    EXPECT_FALSE(limits->has_unit_data());
    EXPECT_FALSE(frame->get_calendar_keeper()->has_data(device, C_CalKind_Active));
    EXPECT_TRUE(interfaces.get_interfaces(device, false).isEmpty());
    EXPECT_EQ(frame->get_elmeter(device), owner);
}

// A model with push channels: both push keepers hold, for the unit, the three lists of the push reference the
// engine loaded for it.
TEST_F(FrameOnMeter, BothPushKeepersHoldTheModelsPushObjects)
{
    ASSERT_TRUE(gui_test::furnish_reference_files());
    Korvel::Test::S_TestIdentity identity;
    identity.SpodesVersion = "4.0";
    T_MeterOnTcp meter(Korvel::Test::TestMeter_IdentityObjects(identity));
    const QString device = connect_unit(meter.params());
    ASSERT_FALSE(device.isEmpty());
    T_ElmeterManager* owner = frame->get_elmeter(device);
    ASSERT_NE(owner, nullptr);
    // Both push keepers hold the three lists of the push reference the engine loaded for the model.
    Korvel::Elmeter::TSPS_PushSettingsReference reference;
    ASSERT_TRUE(owner->get_push_object_list(reference));
    for (const T_PushKeeper* keeper : {frame->get_push_keeper(), frame->get_cm_push_keeper()})
        for (const auto reason : {T_PushKeeper::C_PushReasons_Emergency, T_PushKeeper::C_PushReasons_LastBreath,
                                  T_PushKeeper::C_PushReasons_LongDown}) {
            QStringList held;
            for (const T_PushPossibleObject& object : keeper->get_all(device, reason))
                held << QString("%1 %2 %3 %4")
                            .arg(object.logical_name)
                            .arg(object.attribute)
                            .arg(object.is_mandatory)
                            .arg(object.full_name);
            QStringList listed;
            for (const auto& object : reference.Info[reason].PossibleObjects)
                listed << QString("%1 %2 %3 %4")
                              .arg(QString::fromStdWString(object.ObjectDef.Obis.GetAsDecString()))
                              .arg(object.ObjectDef.AttrMetNo)
                              .arg(object.IsMandatory)
                              .arg(QString::fromStdWString(object.FullName));
            EXPECT_FALSE(held.isEmpty()) << reason;
            EXPECT_EQ(held, listed) << reason;
        }
}

// The same device again keeps its owner and its state; another device under the unit's name moves the owner
// to the new device name and drops the old name's state.
TEST_F(FrameOnMeter, ReconnectingKeepsTheOwnerAndFollowsTheDeviceName)
{
    ASSERT_TRUE(gui_test::furnish_reference_files());
    T_MeterOnTcp first;
    Korvel::Test::TestMeter_AddCurrentReadings(first.meter);
    T_MeterOnTcp second(engine_test::IdentificationOf("0044777777", "ZRCOVRA3010044777777"));
    const QString device = connected(first);
    T_ElmeterManager* owner = frame->get_elmeter(device);

    EXPECT_EQ(connect_unit(first.params(), device), device);
    EXPECT_EQ(signals_.lines, (QStringList{"new|" + device + "|" + device + "|0|0|0", "state|" + device + "|1"}));
    EXPECT_EQ(frame->get_elmeter(device), owner);
    EXPECT_EQ(frame->get_unit_state(device), C_UnitState_Idle);

    const QString other = connect_unit(second.params(), device);
    EXPECT_TRUE(other.contains(", № 0044777777, ")) << other.toStdString();
    EXPECT_EQ(frame->get_elmeter(other), owner);
    EXPECT_EQ(frame->get_elmeter(device), nullptr);
    EXPECT_EQ(frame->get_unit_state(device), C_UnitState_None);
    EXPECT_EQ(frame->get_unit_state(other), C_UnitState_Idle);

    // The moved unit still runs scripts.
    clock().fill(other, C_UnitState_Idle, C_TOC_Public);
    T_MeterScript script = clock_script();
    run(other, script, &clock());
    EXPECT_TRUE(shows_difference(clock()));
}

// A test script that fails registers nothing, opens no dialog and leaves no engine running; a registered
// unit that fails to reconnect, or is busy, keeps its owner and its state, a busy one its client and protocol.
TEST_F(FrameOnMeter, FailedConnectionsLeaveNoStrayOwnerAndKeepARegisteredOne)
{
    const std::unique_ptr<Korvel::Test::T_TcpPeer> refusing = Korvel::Test::T_TcpPeer::Refusing();
    const Korvel::Elmeter::T_ConnectParams nowhere = engine_test::T_TcpMeter::TcpParams(refusing->Port());

    EXPECT_EQ(connect_unit(nowhere), "");
    const QString shown = gui_test::cnct_shows(cnct());
    EXPECT_FALSE(shown.contains("Статус подключения")) << shown.toStdString();
    EXPECT_EQ(frame->get_elmeter(new_cnct), nullptr);
    EXPECT_TRUE(wait_until([&] { return live_engines() == 0; })) << live_engines();
    EXPECT_TRUE(signals_.lines.isEmpty());

    T_MeterOnTcp meter;
    const QString device = connected(meter);
    T_ElmeterManager* owner = frame->get_elmeter(device);
    clock().fill(device, C_UnitState_Idle, C_TOC_Public);
    meter.meter.HoldClockReads();
    T_MeterScript script = clock_script();
    frame->try_script(device, &script, &clock());
    ASSERT_TRUE(meter.meter.AwaitHeld());
    Korvel::Elmeter::T_ConnectParams other_client = meter.params();
    other_client.DLMS_ClientType = Korvel::Elmeter::C_DLMSCln_Reader;
    other_client.MeterProtocol = Korvel::Elmeter::C_MetPr_61107;
    emit cnct().has_cnct_request(device, other_client);
    const QStringList failures = signals_.of("failed");
    ASSERT_EQ(failures.size(), 1);
    EXPECT_TRUE(failures[0].startsWith("failed|" + device + "|")) << failures[0].toStdString();
    EXPECT_TRUE(failures[0].section('|', 3).startsWith("Устройство занято выполнением скрипта"));
    EXPECT_EQ(frame->get_elmeter(device), owner);
    EXPECT_EQ(owner->get_client_kind(), C_TOC_Public);
    EXPECT_EQ(owner->get_protocol(), C_Prot_DLMS);
    meter.meter.Release();
    ASSERT_TRUE(wait_until([&] { return shows_difference(clock()); }));

    EXPECT_EQ(connect_unit(nowhere, device), "");
    EXPECT_EQ(frame->get_elmeter(device), owner);
    EXPECT_EQ(frame->get_unit_state(device), C_UnitState_Idle);
    EXPECT_EQ(live_engines(), 1);
    EXPECT_TRUE(dialogs.seen.empty());
}

// A frame that cannot make an owner for a new connection.
class T_FrameWithoutMemory : public T_FrameWidget {
public:
    using T_FrameWidget::T_FrameWidget;

protected:
    QSharedPointer<T_ElmeterManager> new_owner(const QString&) override { throw std::bad_alloc(); }
};

// A request without a name, or without an owner to make, ends in a failure that says why, and the page's
// request with it.
TEST_F(Frame, ARequestThatCannotStartEndsInAFailure)
{
    T_MeterOnTcp meter;
    emit cnct().has_cnct_request(QString(), meter.params());
    T_FrameWithoutMemory poor(nullptr, &log.Master, queue.get(), nullptr, nullptr);
    signals_.watch(poor);
    T_CnctWidget& page = *poor.get_cnct_widget();
    poor.fill(new_cnct, C_TabMode_Cnct, C_TOC_Configurator, C_Prot_DLMS, C_MPh_Phases);
    page.set_browsing_mode(false);
    page.findChild<QRadioButton*>("tcp_ip_button")->click();
    page.findChild<QPushButton*>("cnct_button")->click();
    EXPECT_EQ(signals_.lines, (QStringList{"failed|||Не указано имя подключения.",
                                           "failed|" + new_cnct + "||Недостаточно памяти для осуществления операции. "}));
    EXPECT_EQ(gui_test::cnct_shows(page), "editing|Подключение|Недостаточно памяти для осуществления операции.  ");
    EXPECT_EQ(live_engines(), 0);
}

// Of two new connections, only the later one's device is registered: the earlier attempt goes unfinished.
TEST_F(FrameOnMeter, OnlyTheLaterOfTwoNewConnectionsIsRegistered)
{
    T_MeterOnTcp earlier;
    T_MeterOnTcp later(engine_test::IdentificationOf("0044777777", "ZRCOVRA3010044777777"));
    earlier.meter.HoldClockReads();
    emit cnct().has_cnct_request(new_cnct, earlier.params());
    ASSERT_TRUE(earlier.meter.AwaitHeld());
    const QString device = connect_unit(later.params());
    EXPECT_TRUE(device.contains(", № 0044777777, ")) << device.toStdString();
    earlier.meter.Release();
    EXPECT_FALSE(wait_until([&] { return signals_.of("new").size() > 1; }, 600));
    EXPECT_EQ(signals_.of("new"), QStringList{"new|" + device + "|" + new_cnct + "|0|0|0"});
    EXPECT_EQ(live_engines(), 1);
}

// A unit reconnected to a device that another unit already is, is refused: both keep their owners, and the
// reconnected one still reaches its own device.
TEST_F(FrameOnMeter, AReconnectionToAnotherUnitsDeviceIsRefused)
{
    ASSERT_TRUE(gui_test::furnish_reference_files());
    T_MeterOnTcp first;
    Korvel::Test::TestMeter_AddCurrentReadings(first.meter);
    T_MeterOnTcp second(engine_test::IdentificationOf("0044777777", "ZRCOVRA3010044777777"));
    const QString a = connected(first);
    const QString b = connected(second);
    T_ElmeterManager* owner_a = frame->get_elmeter(a);
    T_ElmeterManager* owner_b = frame->get_elmeter(b);

    EXPECT_EQ(connect_unit(second.params(), a), "");
    EXPECT_EQ(signals_.of("new"), QStringList());
    const QStringList failures = signals_.of("failed");
    ASSERT_EQ(failures.size(), 1);
    EXPECT_TRUE(failures[0].startsWith("failed|" + a + "|")) << failures[0].toStdString();
    EXPECT_TRUE(failures[0].endsWith("Это устройство уже подключено под именем «" + b
                                     + "». Выберите его в дереве подключений; оба подключения оставлены без "
                                       "изменений."))
        << failures[0].toStdString();
    EXPECT_EQ(frame->get_elmeter(a), owner_a);
    EXPECT_EQ(frame->get_elmeter(b), owner_b);
    EXPECT_EQ(frame->get_unit_state(a), C_UnitState_Idle);

    EXPECT_EQ(read_network_tab(a).size(), 24) << "the readings of its own meter, which the other one lacks";
    QString reached;
    ASSERT_TRUE(owner_a->get_device_name_str(reached));
    EXPECT_EQ(reached, a);
}

// A read of the clock page reaches the clock page, which runs the meter's clock on from what was read; the
// unit is busy meanwhile and the clock item marked.
TEST_F(FrameOnMeter, AGetClockOfTheClockPageReachesItWithTheMetersClock)
{
    T_MeterOnTcp meter;
    const QString unit = connected(meter);
    clock().fill(unit, C_UnitState_Idle, C_TOC_Public);
    T_MeterScript script = clock_script();
    emit clock().has_script_request(unit, &script, &clock(), QVariant(7));
    ASSERT_TRUE(wait_until([&] { return shows_difference(clock()); }));

    const QDateTime read_time(QDate(2024, 5, 20), QTime(12, 30, 15));
    const QDateTime shown = clock().findChild<QDateTimeEdit*>("current_time_edit")->dateTime();
    EXPECT_GE(shown, read_time.addSecs(-1)) << shown.toString().toStdString();
    EXPECT_LE(shown, read_time.addSecs(10)) << shown.toString().toStdString();
    EXPECT_EQ(signals_.lines,
              (QStringList{"started|" + unit + "|3|0|0", "state|" + unit + "|0", "state|" + unit + "|1",
                           "stopped|" + unit + "|3|0|0"}));
    EXPECT_EQ(clock_buttons(clock()), "0 1");
    EXPECT_TRUE(dialogs.seen.empty());
}

// Each asking class: its tree item, and the receiver its result goes to.
TEST_F(FrameOnMeter, EachAskingClassHasItsTreeItemAndReceiver)
{
    ASSERT_TRUE(gui_test::furnish_reference_files());
    T_MeterOnTcp meter;
    Korvel::Test::TestMeter_AddCurrentReadings(meter.meter);
    const QString unit = connected(meter);
    T_CommModuleWidget module(nullptr, nullptr, nullptr, nullptr, 0, nullptr);
    T_ProfileWriteWidget profile_write(nullptr, nullptr, frame->get_profile_keeper(), nullptr);
    T_DisplayCadreWidget cadre(nullptr, nullptr, frame->get_profile_keeper(), C_LCDType_Main);
    T_EventWidget cm_events(nullptr, nullptr, nullptr, C_DevType_CM);
    T_PushCommonWidget cm_push(nullptr, nullptr, nullptr, nullptr, C_DevType_CM);
    QWidget stranger;
    T_CommonCMWidget* cm = frame->get_cm_widget();
    // The store reports only a script that succeeded, with what the frame handed back.
    T_StandInRecord store_reports;
    QObject::connect(frame->get_profile_keeper(), &T_ProfileKeeper::device_updated,
                     [&store_reports](const QString& name, QVector<QString>, T_ProfileKeeper::E_ProfileScriptType,
                                      const QVariant& field, QWidget* waiter) {
                         store_reports.result({name, QString(), T_MeterScript(), waiter, field, {}});
                     });
    T_StandInRecord* profiles = &store_reports;
    // The calendar store tells its pages of a result it took, while the owner still names the asking page.
    T_StandInRecord calendar_reports;
    QObject::connect(frame->get_calendar_keeper(), &T_CalendarKeeper::device_updated,
                     [this, &calendar_reports](const QString& name) {
                         calendar_reports.result(
                             {name, QString(), T_MeterScript(), frame->get_elmeter(name)->get_waiter(), {}, {}});
                     });
    T_StandInRecord* calendars = &calendar_reports;
    const auto record = [](QWidget* widget, const QVariant& info, uint8_t index) {
        return QVariant::fromValue(T_WaiterWidget{widget, info, index});
    };

    struct Case {
        const char* name;
        QWidget* waiter;
        QVariant info;
        QString mark; // "mode|sub|cm", empty for none
        std::vector<T_StandInRecord*> receivers;
    };
    const Case cases[] = {
        {"clock", &clock(), {}, "3|0|0", {}},
        // The modules page takes its result itself: its own tests follow it to the asking tab.
        {"module page", cm, record(cm, record(&module, {}, 3), 1), "4|1|3", {}},
        {"module passports", cm, record(cm, {}, 255), "4|0|0", {}},
        {"module page without record", cm, {}, "", {}},
        {"information", read().inf_widget, {}, "1|0|0", {}},
        {"readings", read().mtr_rd_widget, {}, "1|1|0", {}},
        {"history", read().history_widget, {}, "1|2|0", {profiles}},
        {"profiles", read().profile_widget, {}, "1|3|0", {profiles}},
        {"events", read().events_widget, {}, "1|4|0", {profiles}},
        {"module events", &cm_events, record(cm, {}, 2), "4|2|5", {profiles}},
        {"calendar read", read().calendar_r_widget, {}, "1|5|0", {calendars}},
        // The status page takes its result itself: its own tests read the meter's status through the frame.
        {"configuration read", read().config_r_widget, {}, "1|6|0", {}},
        // The identification page takes its result itself: its own tests follow it to the asking tab.
        {"identification", write().identification_widget, {}, "2|0|0", {}},
        // The push page takes its result itself: its own tests follow it to the asking tab.
        {"push", write().push_widget, {}, "2|1|0", {}},
        {"module push", &cm_push, record(cm, {}, 2), "4|2|6", {}},
        // So does the display page: its own tests follow it through the frame.
        {"display", write().display_widget, {}, "2|2|0", {}},
        {"display frames", &cadre, {}, "2|2|0", {profiles}},
        {"commands", write().command_widget, {}, "2|3|0", {}},
        {"calendar write", write().calendar_w_widget, {}, "2|4|0", {calendars}},
        // So does the configuration page: its own tests follow it to the asking tab.
        {"configuration", write().config_w_widget, {}, "2|5|0", {}},
        {"profile settings", &profile_write, {}, "2|5|0", {profiles}},
        {"any other", &stranger, {}, "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::size_t> before;
        for (const T_StandInRecord* receiver : c.receivers)
            before.push_back(receiver->results.size());
        signals_.lines.clear();
        T_MeterScript script = gui_test::test_script();
        run(unit, script, c.waiter, c.info);

        QStringList expected;
        if (!c.mark.isEmpty())
            expected << "started|" + unit + "|" + c.mark;
        expected << "state|" + unit + "|0"
                 << "state|" + unit + "|1";
        if (!c.mark.isEmpty())
            expected << "stopped|" + unit + "|" + c.mark;
        EXPECT_EQ(signals_.lines, expected);
        for (std::size_t i = 0; i < c.receivers.size(); ++i) {
            ASSERT_EQ(c.receivers[i]->results.size(), before[i] + 1) << i;
            const T_StandInRecord::S_Result& result = c.receivers[i]->results.back();
            EXPECT_EQ(result.unit, unit);
            EXPECT_EQ(result.waiter, c.waiter);
            EXPECT_TRUE(result.script.Result);
            EXPECT_EQ(result.info, c.info);
        }
    }

    // The information page shows what its own result holds: the clock's texts.
    T_MeterScript clock_read = clock_script();
    run(unit, clock_read, read().inf_widget);
    EXPECT_TRUE(read().inf_widget->get_data(unit).value(C_InfCat_Main).contains("Дата и время счётчика: "));
    // So does the clock page.
    clock().fill(unit, C_UnitState_Idle, C_TOC_Public);
    run(unit, clock_read, &clock());
    EXPECT_TRUE(shows_difference(clock()));
    // And the readings page, its table.
    EXPECT_EQ(read_network_tab(unit).size(), 24);
    EXPECT_TRUE(dialogs.seen.empty());
}

// A start the engine refuses leaves the unit as it was: idle again after a refusal while idle, busy while
// another script runs, whose tree item keeps its mark and is the last one marked.
TEST_F(FrameOnMeter, ARefusedStartRestoresTheUnitsState)
{
    T_MeterOnTcp meter;
    const QString unit = connected(meter);
    clock().fill(unit, C_UnitState_Idle, C_TOC_Public);
    T_MeterScript empty;
    frame->try_script(unit, &empty, &clock());
    EXPECT_EQ(signals_.lines,
              (QStringList{"started|" + unit + "|3|0|0", "state|" + unit + "|0", "state|" + unit + "|1",
                           "stopped|" + unit + "|3|0|0"}));
    ASSERT_TRUE(wait_until([&] { return dialogs.seen.size() == 1; }));
    EXPECT_EQ(dialogs.seen[0].title, "Устройство: \n" + unit);
    EXPECT_EQ(dialogs.seen[0].add, "");

    T_MeterRdWidget* readings = read().mtr_rd_widget;
    readings->fill(unit, C_UnitState_Idle, C_TOC_Configurator, C_Prot_DLMS, C_MPh_Phases);
    auto* update = readings->findChild<QPushButton*>("update_button");
    meter.meter.HoldClockReads();
    T_MeterScript script = clock_script();
    frame->try_script(unit, &script, &clock());
    ASSERT_TRUE(meter.meter.AwaitHeld());
    signals_.lines.clear();
    frame->try_script(unit, &script, readings);
    frame->try_script(unit, &script, &clock());
    EXPECT_EQ(signals_.lines,
              (QStringList{"started|" + unit + "|1|1|0", "state|" + unit + "|0", "state|" + unit + "|0",
                           "stopped|" + unit + "|1|1|0", "started|" + unit + "|3|0|0", "started|" + unit + "|3|0|0",
                           "state|" + unit + "|0", "state|" + unit + "|0"}));
    EXPECT_EQ(frame->get_unit_state(unit), C_UnitState_Script);
    EXPECT_FALSE(update->isEnabled()) << "the readings page follows the unit, still busy";
    ASSERT_TRUE(wait_until([&] { return dialogs.seen.size() == 3; }));
    EXPECT_TRUE(dialogs.seen[1].add.contains("Объект счётчика занят выполнением скрипта"))
        << dialogs.seen[1].add.toStdString();

    meter.meter.Release();
    ASSERT_TRUE(wait_until([&] { return frame->get_unit_state(unit) == C_UnitState_Idle; }));
    EXPECT_EQ(signals_.of("stopped").last(), "stopped|" + unit + "|3|0|0");
    EXPECT_TRUE(shows_difference(clock()));
    EXPECT_TRUE(update->isEnabled()) << "the readings page follows the unit, idle again";
}

// The cancel report that no queue raises: the asking page and the stores waiting for it hear that the
// script was cancelled and the unit becomes idle; a report of an owner the frame does not hold is ignored.
TEST_F(FrameOnMeter, ACancelReportTellsTheAskingPage)
{
    T_MeterOnTcp meter;
    const QString unit = connected(meter);
    T_ElmeterManager* owner = frame->get_elmeter(unit);
    cnct().set_doing_script_buttons_mode(true);
    // A request of the store's pages waits: the store forgets it only when such a page's script stops.
    T_ProfileKeeper& store = *frame->get_profile_keeper();
    store.script_type = T_ProfileKeeper::C_PST_Rows_Archives_P0;
    store.profile_type = C_ProfType_Archives_P0;
    emit queue->back_fcn_stopped(owner);
    EXPECT_EQ(gui_test::cnct_shows(cnct()).section('|', 1, 1), "Подключение");
    EXPECT_TRUE(signals_.lines.isEmpty());
    EXPECT_EQ(store.profile_type, C_ProfType_Archives_P0);

    T_MeterScript script = gui_test::test_script();
    run(unit, script, read().history_widget);
    signals_.lines.clear();
    {
        gui_test::DebugLines lines;
        emit queue->back_fcn_stopped(owner);
        EXPECT_EQ(lines.with("Скрипт был отменен у истории").size(), 1);
    }
    EXPECT_EQ(store.script_type, T_ProfileKeeper::C_PST_None);
    EXPECT_EQ(store.profile_type, C_ProfType_None);
    EXPECT_EQ(signals_.lines, (QStringList{"stopped|" + unit + "|1|2|0", "state|" + unit + "|1"}));

    signals_.lines.clear();
    int stranger = 0;
    emit queue->back_fcn_stopped(&stranger);
    emit queue->back_fcn_stopped(nullptr);
    EXPECT_TRUE(signals_.lines.isEmpty());
}

// The engines' worker threads meet the GUI thread here: cancels, dialogs and removals during runs.
class FrameConcurrency : public FrameOnMeter { };

// A long read cancelled from the page ends with the user-cancel error in the failure dialog, the unit idle and
// the page showing nothing of it.
TEST_F(FrameConcurrency, ACancelEndsALongReadWithTheUserCancelAtTheAskingPage)
{
    T_MeterOnTcp meter;
    const QString unit = connected(meter);
    clock().fill(unit, C_UnitState_Idle, C_TOC_Public);
    meter.meter.HoldClockReads();
    T_MeterScript script = clock_script();
    emit clock().has_script_request(unit, &script, &clock(), QVariant());
    ASSERT_TRUE(meter.meter.AwaitHeld());
    emit clock().cancel_has_state(unit, true, &clock());

    ASSERT_TRUE(wait_until([&] { return dialogs.seen.size() == 1; }));
    EXPECT_EQ(frame->get_unit_state(unit), C_UnitState_Idle);
    EXPECT_EQ(signals_.of("stopped"), QStringList{"stopped|" + unit + "|3|0|0"});
    EXPECT_TRUE(dialogs.seen[0].line.startsWith("Статус выполнения задания: \n")) << dialogs.seen[0].line.toStdString();
    EXPECT_TRUE(dialogs.seen[0].add.startsWith("Дополнительная информация: \n"));
    EXPECT_TRUE(dialogs.seen[0].add.contains("Операция прервана пользователем")) << dialogs.seen[0].add.toStdString();
    EXPECT_EQ(clock_text(clock(), "system_offset_edit"), "");
    EXPECT_EQ(clock_buttons(clock()), "0 1");
}

// A failed script is routed first and reported after; while its dialog is open another unit's result still
// reaches its page.
TEST_F(FrameConcurrency, AFailureDialogLetsAnotherUnitsResultThrough)
{
    auto failing_meter = std::make_unique<T_MeterOnTcp>();
    T_MeterOnTcp waiting_meter(engine_test::IdentificationOf("0044777777", "ZRCOVRA3010044777777"));
    const QString failing = connected(*failing_meter);
    // Long enough that the held read outlasts the dialog's wait on a loaded machine.
    Korvel::Elmeter::T_ConnectParams patient = waiting_meter.params();
    patient.TimeOutRead = 20000;
    const QString waiting = connect_unit(patient);
    ASSERT_FALSE(waiting.isEmpty());

    clock().fill(waiting, C_UnitState_Idle, C_TOC_Public);
    waiting_meter.meter.HoldClockReads();
    T_MeterScript held = clock_script();
    frame->try_script(waiting, &held, &clock());
    ASSERT_TRUE(waiting_meter.meter.AwaitHeld());
    failing_meter.reset();
    T_MeterScript script = gui_test::test_script();
    frame->try_script(failing, &script, &clock());

    bool routed_before_dialog = false;
    bool arrived_while_open = false;
    dialogs.while_open = [&] {
        routed_before_dialog = frame->get_unit_state(failing) == C_UnitState_Idle;
        waiting_meter.meter.Release();
        arrived_while_open = wait_until([&] { return shows_difference(clock()); });
    };
    ASSERT_TRUE(wait_until([&] { return !dialogs.seen.empty(); }));
    EXPECT_TRUE(routed_before_dialog);
    EXPECT_TRUE(arrived_while_open);

    ASSERT_EQ(dialogs.seen.size(), 1u);
    EXPECT_EQ(dialogs.seen[0].title, "Устройство: \n" + failing);
    EXPECT_TRUE(dialogs.seen[0].line.startsWith("Статус выполнения задания: \n")) << dialogs.seen[0].line.toStdString();
    EXPECT_TRUE(dialogs.seen[0].add.startsWith("Дополнительная информация: \n"));
    EXPECT_GT(dialogs.seen[0].add.size(), QString("Дополнительная информация: \n").size()) << "the error";
    EXPECT_EQ(frame->get_unit_state(failing), C_UnitState_Idle);
}

// Removing a unit in the middle of a long read stops its engine within about a read time-out; nothing of it
// arrives afterwards and its last state stays.
TEST_F(FrameConcurrency, RemovingABusyUnitStopsItWithinAboutAReadTimeOut)
{
    T_MeterOnTcp meter;
    const QString unit = connected(meter);
    clock().fill(unit, C_UnitState_Idle, C_TOC_Public);
    meter.meter.HoldClockReads();
    T_MeterScript script = clock_script();
    frame->try_script(unit, &script, &clock());
    ASSERT_TRUE(meter.meter.AwaitHeld());

    const auto start = std::chrono::steady_clock::now();
    frame->rm_unit(unit);
    EXPECT_LT(std::chrono::steady_clock::now() - start, TMs(meter.params().TimeOutRead));
    EXPECT_EQ(frame->get_elmeter(unit), nullptr);
    EXPECT_EQ(live_engines(), 0);

    EXPECT_FALSE(wait_until([&] { return shows_difference(clock()) || !dialogs.seen.empty(); }, 600));
    EXPECT_EQ(frame->get_unit_state(unit), C_UnitState_Script);
}

} // namespace
