#include "calendar_fixtures.h"
#include "gui_fixtures.h"
#include "host_fixtures.h"
#include "request_fixtures.h"

#include "pages/calendar/t_calendarkeeper.h"
#include "pages/calendar/t_calendarreadwidget.h"
#include "pages/calendar/t_calendarwritewidget.h"
#include "pages/configuration/t_commandwidget.h"
#include "pages/configuration/t_firmwarewidget.h"
#include "pages/configuration/t_configurationreadwidget.h"
#include "pages/configuration/t_configurationwidget.h"
#include "pages/configuration/t_limitwidget.h"
#include "pages/identification/t_displaywidget.h"
#include "pages/profiles/t_eventwidget.h"
#include "common/t_helphandler.h"
#include "common/t_standinrecord.h"
#include "pages/profiles/t_historywidget.h"
#include "pages/identification/t_identificationcommonwidget.h"
#include "pages/identification/t_identificationwidget.h"
#include "pages/readings/t_informationwidget.h"
#include "pages/interfaces/t_interfaceskeeper.h"
#include "pages/readings/t_meterrdwidget.h"
#include "pages/profiles/t_profilekeeper.h"
#include "pages/profiles/t_profilewidget.h"
#include "pages/push/t_pushcommonwidget.h"
#include "pages/push/t_pushkeeper.h"
#include "script/zr_scmd_passport.h"
#include "shell/t_unirwwidget.h"

#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>

#include <functional>
#include <memory>
#include <utility>

using namespace Korvel::GUI;
using Korvel::Elmeter::T_MeterScript;

namespace {

struct PageRef {
    QString name;
    QWidget* page;
    T_StandInRecord* record; // null for a page that shows what it was told
    // For such a page: the button that a unit shown enables; none for an archive page, which names the unit
    // it shows;
    const char* shown_by = nullptr;
    // or whether it keeps the unit "U".
    std::function<bool()> knows_unit;
};

// The page shows the unit U.
bool shows_u(const PageRef& page)
{
    if (page.shown_by)
        return page.page->findChild<QPushButton*>(page.shown_by)->isEnabled();
    return qobject_cast<T_ArchiveWidget*>(page.page)->get_current_unit() == "U";
}

template <class TPage>
void add_page(std::vector<PageRef>& pages, const char* name, TPage* page)
{
    if (page)
        pages.push_back({name, page, &page->record, nullptr, {}});
}

// The information, readings, calendar and archive pages keep no record: what reaches them shows on the page.
void add_shown_page(std::vector<PageRef>& pages, const char* name, QWidget* page, const char* shown_by)
{
    if (page)
        pages.push_back({name, page, nullptr, shown_by, {}});
}

// Every page the container built, by its member's name.
std::vector<PageRef> pages_of(T_UniRWWidget& c)
{
    std::vector<PageRef> pages;
    add_shown_page(pages, "inf", c.inf_widget, "save_button");
    add_shown_page(pages, "mtr_rd", c.mtr_rd_widget, "update_button");
    add_shown_page(pages, "calendar_r", c.calendar_r_widget, "update_button");
    add_shown_page(pages, "calendar_w", c.calendar_w_widget, "update_button");
    add_shown_page(pages, "events", c.events_widget, nullptr);
    // A unit shown in its idle state leaves only the configuration page's cancel button disabled.
    if (c.config_w_widget)
        pages.push_back({"config_w", c.config_w_widget, nullptr, nullptr, [page = c.config_w_widget] {
                             return !page->findChild<QPushButton*>("cancel_button")->isEnabled();
                         }});
    // The status page shows a unit by its buttons: the state of the unit filled in, not both enabled.
    if (c.config_r_widget)
        pages.push_back({"config_r", c.config_r_widget, nullptr, nullptr, [page = c.config_r_widget] {
                             return !page->findChild<QPushButton*>("cancel_button")->isEnabled();
                         }});
    // The identification page shows a unit on its tab, with the algorithm it was given.
    if (c.identification_widget)
        pages.push_back({"identification", c.identification_widget, nullptr, nullptr, [page = c.identification_widget] {
                             return page->get_current_unit() == "U" && page->get_algorithm() == C_Alg_GMAC;
                         }});
    add_shown_page(pages, "history", c.history_widget, nullptr);
    add_shown_page(pages, "profile", c.profile_widget, nullptr);
    if (c.command_widget)
        pages.push_back({"command", c.command_widget, nullptr, nullptr,
                         [page = c.command_widget] { return page->firmware_page()->settings_of("U").has_value(); }});
    add_shown_page(pages, "push", c.push_widget, "update_button");
    if (c.display_widget)
        pages.push_back({"display", c.display_widget, nullptr, nullptr,
                         [page = c.display_widget] { return page->current_unit() == "U"; }});
    return pages;
}

class UniRWWidget : public ::testing::Test {
protected:
    std::unique_ptr<T_UniRWWidget> make(E_RWMode mode, T_HelpHandler* help = nullptr)
    {
        return std::make_unique<T_UniRWWidget>(nullptr, nullptr, mode, &calendars, &profiles, &pushes, &interfaces,
                                               help);
    }

    // A container whose every page has been shown once.
    std::unique_ptr<T_UniRWWidget> make_opened(E_RWMode mode)
    {
        auto container = make(mode);
        gui_test::with_pages(container.get());
        return container;
    }

    static QTabWidget* tabs(T_UniRWWidget& c) { return c.findChild<QTabWidget*>("uni_tab_widget"); }

    T_CalendarKeeper calendars{nullptr, nullptr};
    T_ProfileKeeper profiles{nullptr};
    T_PushKeeper pushes;
    T_InterfacesKeeper interfaces{nullptr};
};

// No page until its group is first shown; then each page in its tab, and the group that shows each tab: in
// write mode the profiles tab is skipped; a group out of range keeps the current tab and makes nothing.
TEST_F(UniRWWidget, EachModeMakesAPageWhenItsGroupFirstShows)
{
    struct Case {
        E_RWMode mode;
        QStringList built;                          // in member order
        std::vector<std::pair<int, int>> group_tab; // group → current tab afterwards (-1: unchanged)
        std::vector<std::pair<QString, int>> page_tab;
    };
    const Case cases[] = {
        {C_RWMode_Read,
         {"inf", "mtr_rd", "calendar_r", "events", "config_r", "history", "profile"},
         {{0, 0}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, -1}, {255, -1}},
         {{"inf", 0},
          {"mtr_rd", 1},
          {"history", 2},
          {"profile", 3},
          {"events", 4},
          {"calendar_r", 5},
          {"config_r", 6}}},
        {C_RWMode_Write,
         {"calendar_w", "config_w", "identification", "command", "push", "display"},
         {{0, 0}, {2, 2}, {3, 4}, {4, 5}, {5, 6}, {6, -1}},
         {{"identification", 0}, {"push", 1}, {"display", 2}, {"command", 4}, {"calendar_w", 5}, {"config_w", 6}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        auto container = make(c.mode);
        QTabWidget* tab_widget = tabs(*container);
        ASSERT_NE(tab_widget, nullptr);
        EXPECT_EQ(tab_widget->count(), 7);
        EXPECT_TRUE(tab_widget->tabBar()->isHidden());
        // No style sheet of its own: the pages would restyle every subtree whenever the application's style came.
        EXPECT_TRUE(container->styleSheet().isEmpty());
        EXPECT_TRUE(pages_of(*container).empty());
        EXPECT_EQ(gui_test::pages_made(*container), 0);

        for (const auto& [group, tab] : c.group_tab) {
            SCOPED_TRACE(group);
            container->set_tab(1, true);
            container->set_tab(static_cast<uint8_t>(group), false);
            EXPECT_EQ(tab_widget->currentIndex(), tab < 0 ? 1 : tab);
        }

        QStringList built;
        for (const PageRef& page : pages_of(*container)) {
            built << page.name;
            for (const auto& [name, tab] : c.page_tab) {
                if (name == page.name) {
                    EXPECT_EQ(page.page->parentWidget(), tab_widget->widget(tab)) << name.toStdString();
                }
            }
        }
        EXPECT_EQ(built, c.built);
        EXPECT_EQ(tab_widget->widget(3)->layout()->count(), c.mode == C_RWMode_Read ? 1 : 0);
    }
}

// A fill shows its group's page, made then if it was not yet, and no other.
TEST_F(UniRWWidget, FillMakesThePageOfItsGroupOnly)
{
    for (const E_RWMode mode : {C_RWMode_Read, C_RWMode_Write}) {
        SCOPED_TRACE(mode);
        auto container = make(mode);
        container->fill("U", C_UnitState_Idle, 1, C_TOC_Reader, C_Prot_GOST, C_MPh_NoPhases, C_Alg_GMAC);
        const std::vector<PageRef> pages = pages_of(*container);
        ASSERT_EQ(pages.size(), 1u);
        EXPECT_EQ(pages[0].name, mode == C_RWMode_Read ? "mtr_rd" : "push");
        EXPECT_TRUE(shows_u(pages[0]));
    }
}

// A page made after units came and went knows those still there, as one made with the container would.
TEST_F(UniRWWidget, APageMadeLaterKnowsTheUnitsStillThere)
{
    for (const E_RWMode mode : {C_RWMode_Read, C_RWMode_Write}) {
        SCOPED_TRACE(mode);
        auto container = make(mode);
        for (const QString unit : {"U", "V", "W"})
            container->add_unit(unit);
        container->rm_unit("W");
        gui_test::with_pages(container.get());
        for (const PageRef& page : pages_of(*container)) {
            if (auto* archive = qobject_cast<T_ArchiveWidget*>(page.page)) {
                EXPECT_TRUE(archive->get_hidden_columns().contains("U")) << page.name.toStdString();
                EXPECT_TRUE(archive->get_hidden_columns().contains("V")) << page.name.toStdString();
                EXPECT_FALSE(archive->get_hidden_columns().contains("W")) << page.name.toStdString();
            }
        }
        if (container->command_widget) {
            EXPECT_TRUE(container->command_widget->firmware_page()->settings_of("V").has_value());
            EXPECT_FALSE(container->command_widget->firmware_page()->settings_of("W").has_value());
        }
        if (container->display_widget) {
            EXPECT_TRUE(container->display_widget->settings_of("V").has_value());
            EXPECT_FALSE(container->display_widget->settings_of("W").has_value());
        }
    }
}

// A unit reaches the page of the group only, with the constants some pages always get.
TEST_F(UniRWWidget, FillReachesOnlyThePageOfTheGroup)
{
    struct Case {
        E_RWMode mode;
        int group;
        QString page; // empty: no page
        QString line;
    };
    const Case cases[] = {
        {C_RWMode_Read, 0, "inf", ""},
        {C_RWMode_Read, 1, "mtr_rd", ""},
        {C_RWMode_Read, 2, "history", ""},
        {C_RWMode_Read, 3, "profile", "fill|U|1|1|1"},
        {C_RWMode_Read, 4, "events", "fill|U|1|1|1"},
        {C_RWMode_Read, 5, "calendar_r", ""},
        {C_RWMode_Read, 6, "config_r", ""},
        {C_RWMode_Read, 7, "", ""},
        {C_RWMode_Write, 0, "identification", ""},
        {C_RWMode_Write, 1, "push", ""},
        {C_RWMode_Write, 2, "display", "fill|U|1|1|1|1"},
        {C_RWMode_Write, 3, "command", "fill|U|1|1|1"},
        {C_RWMode_Write, 4, "calendar_w", ""},
        {C_RWMode_Write, 5, "config_w", ""},
        {C_RWMode_Write, 6, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + " group " + std::to_string(c.group));
        auto container = make_opened(c.mode);
        container->fill("U", C_UnitState_Idle, static_cast<uint8_t>(c.group), C_TOC_Reader, C_Prot_GOST, C_MPh_NoPhases,
                        C_Alg_GMAC);
        for (const PageRef& page : pages_of(*container)) {
            if (page.knows_unit) {
                EXPECT_EQ(page.knows_unit(), page.name == c.page) << page.name.toStdString();
                continue;
            }
            if (!page.record) {
                // A unit shown for the first time makes its (empty) texts savable, its readings or calendar readable.
                EXPECT_EQ(shows_u(page), page.name == c.page) << page.name.toStdString();
                continue;
            }
            const QStringList expected = page.name == c.page ? QStringList{c.line} : QStringList();
            EXPECT_EQ(page.record->calls, expected) << page.name.toStdString();
        }
    }
}

// Units reach the pages that keep a record in a fixed order, and the history page's hidden columns; the
// calendar store forgets a removed unit.
TEST_F(UniRWWidget, UnitsReachTheCalendarStoreOnceAndEveryOtherPage)
{
    const std::pair<E_RWMode, QStringList> cases[] = {
        {C_RWMode_Read, {}},
        {C_RWMode_Write, {}},
    };
    for (const auto& [mode, order] : cases) {
        SCOPED_TRACE(mode);
        auto container = make_opened(mode);
        QStringList seen;
        if (container->config_w_widget)
            container->config_w_widget->limit_page()->fill("U", C_UnitState_Idle);
        for (const PageRef& page : pages_of(*container))
            if (page.record)
                page.record->on_call = [&seen, name = page.name](const QString& line) { seen << name + " " + line; };

        ASSERT_TRUE(gui_test::keep_calendar(calendars, "U"));
        // The identification page keeps a record of U from a result of its own.
        T_IdentificationCommonWidget* identification = container->identification_widget;
        if (identification) {
            gui_test::PageRequests requests(container.get());
            identification->fill("U", C_UnitState_Idle, C_Alg_AES128);
            identification->get_identification_widget()->update();
            gui_test::inject_result(identification, requests.last());
        }
        for (const QString call : {"add_unit", "rm_unit"}) {
            seen.clear();
            call == "add_unit" ? container->add_unit("U") : container->rm_unit("U");
            QStringList expected;
            for (const QString& name : order)
                expected << name + " " + call + "|U";
            EXPECT_EQ(seen, expected);
            EXPECT_EQ(calendars.has_data("U", C_CalKind_Active), call == "add_unit");
            // An archive page keeps the columns hidden for each unit it knows.
            for (const PageRef& page : pages_of(*container)) {
                if (auto* archive = qobject_cast<T_ArchiveWidget*>(page.page)) {
                    EXPECT_EQ(archive->get_hidden_columns().contains("U"), call == "add_unit") << page.name.toStdString();
                }
            }
            if (identification) {
                EXPECT_EQ(identification->get_identification_widget()->has_unit_data(), call == "add_unit");
            }
            if (container->command_widget) {
                EXPECT_EQ(container->command_widget->firmware_page()->settings_of("U").has_value(), call == "add_unit");
            }
            if (container->display_widget) {
                EXPECT_EQ(container->display_widget->settings_of("U").has_value(), call == "add_unit");
            }
            // The configuration page's thresholds tab, showing U, keeps a place for U's sets while it knows U.
            if (T_ConfigurationWidget* config = container->config_w_widget) {
                EXPECT_EQ(config->limit_page()->has_unit_data(), call == "add_unit");
            }
        }
    }
}

// The information page keeps a unit's texts from a result until the container drops the unit.
TEST_F(UniRWWidget, TheInformationPageForgetsADroppedUnit)
{
    auto container = make_opened(C_RWMode_Read);
    container->add_unit("U");
    T_MeterScript script;
    script.AddNewItem(Korvel::Elmeter::C_SCTag_GetClock);
    script.Result = true;
    container->inf_widget->script_has_result("U", script, {}, container->inf_widget);
    EXPECT_EQ(container->inf_widget->get_data("U").keys(), QList<E_InfoCategories>{C_InfCat_Main});
    container->rm_unit("U");
    EXPECT_TRUE(container->inf_widget->get_data("U").isEmpty());
}

// The readings page: shown with the per-phase values whatever the unit's phase kind; its rows of a unit stay
// until the container drops the unit.
TEST_F(UniRWWidget, TheReadingsPageShowsPhasesAndForgetsADroppedUnit)
{
    auto container = make_opened(C_RWMode_Read);
    T_MeterRdWidget* page = container->mtr_rd_widget;
    container->add_unit("U");
    T_MeterScript script;
    auto* cmd = static_cast<Korvel::Elmeter::T_ScriptCmd_GetCurReading*>(
        script.AddNewItem(Korvel::Elmeter::C_SCTag_GetCurReadings));
    cmd->ElNetValues.resize(1);
    cmd->ElNetValues[0].SetGood(230.0);
    script.Result = true;
    page->script_has_result("U", script, page, QVariant(2));
    const auto rows = [&] {
        container->fill("U", C_UnitState_Idle, 1, C_TOC_Reader, C_Prot_GOST, C_MPh_NoPhases, C_Alg_GMAC);
        return page->findChild<QTableWidget*>("main_param_table")->rowCount();
    };
    EXPECT_EQ(rows(), 1);
    EXPECT_TRUE(page->findChild<QTabWidget*>("meter_rd_tab_widget")->isTabEnabled(1));
    container->rm_unit("U");
    EXPECT_EQ(rows(), 0);
}

// Requests, cancels and address changes of the pages leave the container unchanged, with the asking page as
// the waiter; a reading page's wish to edit becomes a request for the matching write page.
TEST_F(UniRWWidget, PagesSignalsPassThroughUnchanged)
{
    auto read = make_opened(C_RWMode_Read);
    auto write = make_opened(C_RWMode_Write);
    std::vector<std::tuple<T_UniRWWidget*, QString, QWidget*, QVariant>> requests;
    std::vector<std::tuple<T_UniRWWidget*, QString, bool, QWidget*>> cancels;
    std::vector<std::tuple<QString, int>> addresses;
    QStringList changes;
    for (T_UniRWWidget* c : {read.get(), write.get()}) {
        QObject::connect(c, &T_UniRWWidget::has_script_request,
                         [&requests, c](const QString& name, T_MeterScript*, QWidget* waiter, QVariant info) {
                             requests.emplace_back(c, name, waiter, info);
                         });
        QObject::connect(c, &T_UniRWWidget::cancel_has_state,
                         [&cancels, c](const QString& name, bool state, QWidget* widget) {
                             cancels.emplace_back(c, name, state, widget);
                         });
        QObject::connect(c, &T_UniRWWidget::need_connection, [&addresses](const QString& name, uint16_t address) {
            addresses.emplace_back(name, address);
        });
        QObject::connect(c, qOverload<const QString&, uint8_t, uint8_t>(&T_UniRWWidget::whant_to_be_changed),
                         [&changes](const QString& name, uint8_t src, uint8_t dist) {
                             changes << QString("%1|%2|%3").arg(name).arg(src).arg(dist);
                         });
        QObject::connect(
            c, qOverload<const QString&, uint8_t, uint8_t, const QString&>(&T_UniRWWidget::whant_to_be_changed),
            [&changes](const QString& name, uint8_t src, uint8_t dist, const QString& profile) {
                changes << QString("%1|%2|%3|%4").arg(name, QString::number(src), QString::number(dist), profile);
            });
    }

    T_MeterScript script;
    struct Asker {
        T_UniRWWidget* container;
        QWidget* page;
        std::function<void()> ask;
        std::function<void()> cancel;
    };
    std::vector<Asker> askers;
    const auto asker = [&](T_UniRWWidget* c, auto* page) {
        askers.push_back({c, page, [page, &script] { emit page->has_script_request("U", &script, page, QVariant(7)); },
                          [page] { emit page->cancel_has_state("U", true, page); }});
    };
    asker(read.get(), read->inf_widget);
    asker(read.get(), read->mtr_rd_widget);
    asker(read.get(), read->history_widget);
    asker(read.get(), read->events_widget);
    asker(read.get(), read->config_r_widget);
    asker(write.get(), write->identification_widget);
    asker(write.get(), write->calendar_w_widget);
    asker(write.get(), write->display_widget);
    asker(write.get(), write->config_w_widget);
    asker(write.get(), write->command_widget);
    asker(write.get(), write->push_widget);
    for (const Asker& a : askers)
        a.ask();
    ASSERT_EQ(requests.size(), askers.size());
    for (std::size_t i = 0; i < askers.size(); ++i)
        EXPECT_EQ(requests[i], std::make_tuple(askers[i].container, QString("U"), askers[i].page, QVariant(7))) << i;

    // The profile and calendar reading pages ask through their stores, but cancel through the container.
    for (const Asker& a : askers)
        a.cancel();
    emit read->calendar_r_widget->cancel_has_state("U", true, read->calendar_r_widget);
    emit read->profile_widget->cancel_has_state("U", true, read->profile_widget);
    ASSERT_EQ(cancels.size(), askers.size() + 2);
    for (std::size_t i = 0; i < askers.size(); ++i)
        EXPECT_EQ(cancels[i], std::make_tuple(askers[i].container, QString("U"), true, askers[i].page)) << i;
    EXPECT_EQ(std::get<3>(cancels.back()), read->profile_widget);

    emit write->config_w_widget->need_connection("U", 17);
    emit write->identification_widget->need_connection("U", 33);
    EXPECT_EQ(addresses, (std::vector<std::tuple<QString, int>>{{"U", 17}, {"U", 33}}));

    emit read->calendar_r_widget->whant_to_be_changed("U");
    emit read->history_widget->whant_to_be_changed("U", "Журнал");
    emit read->profile_widget->whant_to_be_changed("U", "Профиль");
    EXPECT_EQ(changes, (QStringList{"U|5|4", "U|2|5|Журнал", "U|3|5|Профиль"}));
}

// Read mode opens the topic of the current tab; write mode hands help to the page shown; without a help
// handler nothing opens and no page is asked.
TEST_F(UniRWWidget, HelpOpensTheReadTopicOrAsksTheWritePage)
{
    gui_test::FakeViewer viewer;
    QObject window;
    T_HelpHandler handler(&window, "/opt/ovra/documentation/Ovra-Setup3.chm");

    auto bare = make(C_RWMode_Write);
    bare->set_tab(3, true);
    bare->help();

    // The commands page opens the topic of its clear tab, the configuration page that of its load tab; each
    // request would end the viewer before it.
    auto write = make(C_RWMode_Write, &handler);
    int asked = 0;
    for (const uint8_t group : {3, 5}) {
        write->set_tab(group, true);
        write->help();
        ASSERT_EQ(viewer.wait_for_starts(++asked).size(), asked);
    }

    auto read = make(C_RWMode_Read, &handler);
    read->set_tab(4, true);
    read->help();
    const auto starts = viewer.wait_for_starts(3);
    ASSERT_EQ(starts.size(), 3);
    EXPECT_EQ(starts[0].mid(1, 2), (QStringList{"-showPage", "/Clear_profile.html"}));
    EXPECT_EQ(starts[1].mid(1, 2), (QStringList{"-showPage", "/Load.html"}));
    EXPECT_EQ(starts[2].mid(1, 2), (QStringList{"-showPage", "/Events.html"}));
}

} // namespace
