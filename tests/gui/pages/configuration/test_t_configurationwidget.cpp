// The configuration page in the write container, alone: its tabs and pages, the buttons that follow the shown
// unit's state, the pages' requests under its record, results handed to the page that asked whichever tab is
// shown, write without data, cancel, address changes and help per tab.

#include "host_fixtures.h"
#include "pages/configuration/configuration_page_fixtures.h"
#include "pages/configuration/firmware_fixtures.h"

#include "gui_fixtures.h"
#include "common/t_helphandler.h"
#include "pages/calendar/t_calendarkeeper.h"
#include "pages/configuration/t_configurationwidget.h"
#include "pages/configuration/t_limitwidget.h"
#include "pages/configuration/t_loadwritewidget.h"
#include "pages/configuration/t_profilewritewidget.h"
#include "pages/interfaces/t_commoninterfaceswidget.h"
#include "pages/interfaces/t_ethernetwidget.h"
#include "pages/interfaces/t_interfaceskeeper.h"
#include "pages/profiles/t_profilekeeper.h"
#include "pages/push/t_pushkeeper.h"
#include "script/zr_scmd_ethernet.h"
#include "script/zr_scmd_limiter.h"
#include "shell/t_unirwwidget.h"

#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include <functional>
#include <memory>
#include <tuple>
#include <vector>

using namespace Korvel::GUI;
using Korvel::Elmeter::T_MeterScript;
using gui_test::child;

namespace {

using Tab = T_ConfigurationWidget::E_ConfigTab;

QVariant record_of(QWidget* widget, const QVariant& inner, uint8_t index)
{
    return QVariant::fromValue(T_WaiterWidget{widget, inner, index});
}

class ConfigurationPage : public ::testing::Test {
protected:
    void SetUp() override
    {
        T_BaseWidget::reset();
        container = std::make_unique<T_UniRWWidget>(nullptr, nullptr, C_RWMode_Write, &calendars, &profiles, &pushes,
                                                     &interfaces, &handler);
        page = gui_test::with_pages(container.get()).config_w_widget;
        requests = std::make_unique<gui_test::PageRequests>(page);
    }

    QTabWidget* tabs() const { return child<QTabWidget>(page, "configuration_tab_widget"); }
    QPushButton* button(const char* name) const { return child<QPushButton>(page, name); }

    // The enabled buttons: "cancel", "update,write", both or none.
    QString buttons() const
    {
        QStringList enabled;
        if (button("cancel_button")->isEnabled())
            enabled << "cancel";
        if (button("update_button")->isEnabled())
            enabled << "update";
        if (button("write_button")->isEnabled())
            enabled << "write";
        return enabled.join(',');
    }

    void state(const QString& unit, E_UnitState state) { emit container->unit_has_state(unit, state); }
    void fill(const QString& unit, E_UnitState state)
    {
        page->fill(unit, state, C_TOC_Configurator, C_Prot_DLMS, C_MPh_Phases);
    }

    QObject window;
    T_HelpHandler handler{&window, "/opt/ovra/documentation/Ovra-Setup3.chm"};
    T_CalendarKeeper calendars{nullptr, nullptr};
    T_ProfileKeeper profiles{nullptr};
    T_PushKeeper pushes;
    T_InterfacesKeeper interfaces{nullptr};
    std::unique_ptr<T_UniRWWidget> container;
    T_ConfigurationWidget* page = nullptr;
    std::unique_ptr<gui_test::PageRequests> requests;
};

// Six tabs, each holding its page, the other-objects tab disabled; the first tab shown; one row of buttons.
TEST_F(ConfigurationPage, SixTabsHoldThePagesAndTheLastIsDisabled)
{
    ASSERT_EQ(tabs()->count(), 6);
    const QWidget* pages[] = {page->load_page(),      page->limit_page(),    page->profile_page(),
                              page->interfaces_page(), page->ethernet_page(), nullptr};
    const QStringList captions{"Управление нагрузкой", "Пороги ",  "Настройка профилей",
                               "Интерфейсы",           "Ethernet", "Прочие объекты"};
    for (int i = 0; i < tabs()->count(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(tabs()->tabText(i), captions[i]);
        EXPECT_EQ(tabs()->isTabEnabled(i), i != Tab::C_CfgTab_Other);
        ASSERT_EQ(tabs()->widget(i)->layout()->count(), 1);
        QWidget* held = tabs()->widget(i)->layout()->itemAt(0)->widget();
        ASSERT_NE(held, nullptr);
        if (pages[i]) {
            EXPECT_EQ(held, pages[i]);
        }
    }
    EXPECT_EQ(tabs()->currentIndex(), 0);
    EXPECT_EQ(child<QLabel>(page, "title_label")->text(), "Конфигурация");
    EXPECT_EQ(button("write_button")->text(), "Записать");
    EXPECT_EQ(button("cancel_button")->text(), "Отменить");
    EXPECT_EQ(button("update_button")->text(), "Обновить");
    EXPECT_EQ(buttons(), "cancel,update,write") << "before the first unit the form's own";
}

// The buttons follow the shown unit's recorded state; a unit without one counts as idle; another unit's state
// or cancel changes nothing of the shown busy unit's buttons.
TEST_F(ConfigurationPage, ButtonsFollowTheShownUnitsState)
{
    struct Step {
        const char* what;
        std::function<void()> act;
        QString buttons;
    };
    const Step steps[] = {
        {"a tab change before any unit", [&] { page->set_current_tab(Tab::C_CfgTab_Limit); }, "update,write"},
        {"U shown running", [&] { fill("U", C_UnitState_Script); }, "cancel"},
        {"V idle", [&] { state("V", C_UnitState_Idle); }, "cancel"},
        {"V's cancel", [&] { page->cancel_has_result("V", true); }, "cancel"},
        {"U's state 2", [&] { state("U", C_UnitState_None); }, "update,write"},
        {"U running", [&] { state("U", C_UnitState_Script); }, "cancel"},
        {"a tab change", [&] { page->set_current_tab(Tab::C_CfgTab_Ethernet); }, "cancel"},
        {"U idle", [&] { state("U", C_UnitState_Idle); }, "update,write"},
        {"V running", [&] { state("V", C_UnitState_Script); }, "update,write"},
        {"V shown", [&] { fill("V", C_UnitState_Script); }, "cancel"},
        {"U's cancel", [&] { page->cancel_has_result("U", true); }, "cancel"},
        {"W shown in state 2", [&] { fill("W", C_UnitState_None); }, "update,write"},
    };
    for (const Step& step : steps) {
        step.act();
        EXPECT_EQ(buttons(), step.buttons) << step.what;
    }
}

// Each page's request goes out under the configuration page's record, which holds the page's own and the tab
// shown; the page itself is named only inside.
TEST_F(ConfigurationPage, RequestsGoOutUnderItsRecord)
{
    const std::pair<Tab, QWidget*> cases[] = {{Tab::C_CfgTab_Load, page->load_page()},
                                              {Tab::C_CfgTab_Limit, page->limit_page()},
                                              {Tab::C_CfgTab_Ethernet, page->ethernet_page()}};
    for (const auto& [tab, asker] : cases) {
        SCOPED_TRACE(tab);
        requests->requests.clear();
        page->set_current_tab(tab);
        fill("U", C_UnitState_Idle);
        button("update_button")->click();
        ASSERT_EQ(requests->requests.size(), 1u);
        const auto& request = requests->requests.front();
        EXPECT_EQ(request.unit, "U");
        EXPECT_EQ(request.waiter, page);
        const auto outer = request.info.value<T_WaiterWidget>();
        EXPECT_EQ(outer.widget, page);
        EXPECT_EQ(outer.index, tab);
        EXPECT_EQ(outer.add_info.value<T_WaiterWidget>().widget, asker);
    }
}

// A result reaches the Ethernet page named in its inner record while another tab is shown; a result whose
// records cannot be read reaches no page.
TEST_F(ConfigurationPage, AResultReachesThePageThatAskedWhicheverTabIsShown)
{
    T_MeterScript script;
    auto* read = dynamic_cast<Korvel::Elmeter::T_ScriptCmd_Ethernet_Get*>(
        script.AddNewItem(Korvel::Elmeter::C_SCTag_Ethernet_Get));
    ASSERT_NE(read, nullptr);
    read->MacAddress.SetGood(L"0012A4C5F6E7");
    script.Result = true;
    const auto* mac = child<QLineEdit>(page->ethernet_page(), "mac_addr_edit");
    const QVariant own = record_of(page->ethernet_page(), {}, T_WaiterWidget::own_record_index);
    const std::pair<const char*, QVariant> cases[] = {
        {"its records", record_of(page, own, Tab::C_CfgTab_Ethernet)},
        {"no record", QVariant()},
        {"no inner record", record_of(page, QVariant(), Tab::C_CfgTab_Ethernet)},
        {"a record of another kind", QVariant(7)},
    };
    for (const auto& [what, info] : cases) {
        SCOPED_TRACE(what);
        const QString unit = QString::fromLatin1(what);
        page->set_current_tab(Tab::C_CfgTab_Interfaces);
        fill(unit, C_UnitState_Idle);
        page->script_has_result(unit, script, page, info);
        page->set_current_tab(Tab::C_CfgTab_Ethernet);
        EXPECT_EQ(mac->text(), info == cases[0].second ? "0012A4C5F6E7" : "");
    }
}

// "Записать" with nothing read asks for an update first and sends nothing.
TEST_F(ConfigurationPage, WriteWithoutDataAsksForAnUpdate)
{
    fill("U", C_UnitState_Idle);
    gui_test::MessageAnswer message;
    button("write_button")->click();
    ASSERT_TRUE(message.wait());
    EXPECT_EQ(message.title, "Сообщение");
    EXPECT_EQ(message.text, "Требуется сначала обновить данные");
    EXPECT_TRUE(requests->requests.empty());
}

// "Отменить" asks to cancel the shown unit's script; the interfaces page's address change passes on.
TEST_F(ConfigurationPage, CancelAndAddressChangesPassOn)
{
    std::vector<std::tuple<QString, bool, QWidget*>> cancels;
    QObject::connect(page, &T_ConfigurationWidget::cancel_has_state,
                     [&](const QString& unit, bool state, QWidget* widget) { cancels.emplace_back(unit, state, widget); });
    std::vector<std::pair<QString, int>> addresses;
    QObject::connect(page, &T_ConfigurationWidget::need_connection,
                     [&](const QString& unit, uint16_t address) { addresses.emplace_back(unit, address); });
    fill("U", C_UnitState_Script);
    button("cancel_button")->click();
    emit page->interfaces_page()->need_connection("U", 17);
    EXPECT_EQ(cancels, (std::vector<std::tuple<QString, bool, QWidget*>>{{"U", true, page}}));
    EXPECT_EQ(addresses, (std::vector<std::pair<QString, int>>{{"U", 17}}));
}

// F1 opens the topic of the tab shown; the other-objects tab opens the help at its start.
TEST_F(ConfigurationPage, HelpOpensTheTopicOfTheTabShown)
{
    gui_test::FakeViewer viewer;
    const std::pair<Tab, QStringList> cases[] = {
        {Tab::C_CfgTab_Load, {"-showPage", "/Load.html"}},
        {Tab::C_CfgTab_Limit, {"-showPage", "/Quality.html"}},
        {Tab::C_CfgTab_Profiles, {"-showPage", "/Profile_write.html"}},
        {Tab::C_CfgTab_Interfaces, {"-showPage", "/Interfaces.html"}},
        {Tab::C_CfgTab_Ethernet, {"-showPage", "/Ethernet.html"}},
        {Tab::C_CfgTab_Other, {"/opt/ovra/documentation/Ovra-Setup3.chm"}},
    };
    int asked = 0;
    for (const auto& [tab, argv] : cases) {
        SCOPED_TRACE(tab);
        page->set_current_tab(tab);
        ASSERT_EQ(tabs()->currentIndex(), tab);
        page->help();
        // Each viewer records itself before the next request ends it.
        const auto starts = viewer.wait_for_starts(++asked);
        ASSERT_EQ(starts.size(), asked);
        EXPECT_EQ(starts.last().mid(1, argv.size()), argv);
    }
    page->set_current_tab(static_cast<Tab>(6));
    EXPECT_EQ(tabs()->currentIndex(), Tab::C_CfgTab_Other) << "a tab out of range changes nothing";
}

} // namespace
