// The network-communication tab of a module: the passport read that brings up the SIM settings, the empty page
// of a slot without a passport, the SIM page's request wrapped three times on its way through the module's tab
// set on the frame's communication modules page, and the page choice and buttons on results the test meter
// cannot produce.

#include "pages/modules/module_fixtures.h"
#include "pages/modules/t_cmmultiprofilewidget.h"
#include "pages/modules/t_cmnetworkcommwidget.h"
#include "pages/modules/t_cmsettingscommonwidget.h"
#include "pages/modules/t_cmsettingswidget.h"
#include "store_fixtures.h"

#include "script/zr_scmd_cm.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <string>

using namespace Korvel::GUI;
using Korvel::Elmeter::T_MeterScript;
using Korvel::Elmeter::T_ScriptCmd_CM_GetSettings;

namespace {

constexpr uint8_t no_module_slot = 2;
const QString network_read_first_box = "Сообщение|Требуется сначала обновить данные";

int network_page(QWidget* tab)
{
    return gui_test::child<QTabWidget>(tab, "version_tab_widget")->currentIndex();
}

// The names of the read command's values marked for reading.
QStringList network_values_read(const T_MeterScript& script)
{
    QStringList names;
    const auto* cmd = dynamic_cast<const T_ScriptCmd_CM_GetSettings*>(script.GetItemOnIndex(0));
    if (!cmd)
        return {"no read command"};
    for (unsigned i = 0; i < cmd->GetCount_Fields(); ++i)
        if (cmd->GetFieldOnIndex(i).Ptr->ReadMode != 0)
            names << QString::fromStdWString(cmd->GetFieldOnIndex(i).Name);
    return names;
}

// The buttons enabled, of "write", "cancel", "update".
QStringList network_buttons(QWidget* tab)
{
    QStringList enabled;
    for (const char* name : {"write_button", "cancel_button", "update_button"})
        if (gui_test::button(tab, name)->isEnabled())
            enabled << QString::fromLatin1(name).section('_', 0, 0);
    return enabled;
}

// ================= on the test meter's module =================

class NetworkTabOnModule : public gui_test::ModuleTabOnMeter<T_CMNetworkCommWidget> {
protected:
    void open_network(uint8_t slot = gui_test::module_number)
    {
        connect_module();
        open_tab(C_CMTab_Settings, slot);
    }

    void press(const char* name)
    {
        run(unit, [&] { gui_test::button(tab, name)->click(); });
    }
};

// Before a read the tab asks for one; "Обновить" reads the module's six passport values and nothing else, under
// the tab's own record (page 0), and the passport brings up the SIM settings.
TEST_F(NetworkTabOnModule, ThePassportReadShowsTheSimSettings)
{
    open_network();
    EXPECT_EQ(network_page(tab), T_CMNetworkCommWidget::C_Page_Empty);
    EXPECT_EQ(gui_test::child<QLabel>(tab, "msg_label")->text(), "Обновите данные");
    EXPECT_EQ(network_buttons(tab), (QStringList{"write", "update"}));

    press("update_button");
    ASSERT_EQ(requests->requests.size(), 1u);
    const auto& asked = requests->last();
    EXPECT_EQ(asked.waiter, tab);
    const auto own = asked.info.value<T_WaiterWidget>();
    EXPECT_EQ(own.widget, tab);
    EXPECT_FALSE(own.add_info.isValid());
    EXPECT_EQ(own.index, 0);
    ASSERT_EQ(asked.script.GetCount(), 1u);
    EXPECT_EQ(network_values_read(asked.script),
              (QStringList{"Серийный номер", "Модель", "Версия прошивки", "Производитель", "Версия протокола",
                           "Дата производства"}));
    EXPECT_EQ(meter.meter.Reads(45, "0.0.25.4.0.255", 2), 0u) << "no SIM value is read";
    EXPECT_EQ(signals_.of("started"), QStringList{"started|" + unit + "|4|1|4"});
    EXPECT_TRUE(dialogs.seen.empty());

    EXPECT_EQ(network_page(tab), T_CMNetworkCommWidget::C_Page_Settings);
    EXPECT_EQ(network_buttons(tab), (QStringList{"write", "update"}));
}

// A slot without a module gets no passport: the read fails (the frame reports it), the empty page stays and a
// write there asks for a read and sends nothing.
TEST_F(NetworkTabOnModule, ASlotWithoutAPassportShowsTheEmptyPage)
{
    open_network(no_module_slot);
    gui_test::DebugLines trace;
    press("update_button");
    ASSERT_EQ(requests->requests.size(), 1u);
    EXPECT_TRUE(gui_test::wait_until([&] { return dialogs.seen.size() == 1; })) << "the frame reports the failure";
    EXPECT_EQ(trace.with("Результаты скрипта не вывожу - т.к. он завершился полным обломом").size(), 1);
    EXPECT_EQ(network_page(tab), T_CMNetworkCommWidget::C_Page_Empty);

    gui_test::MessageBoxCatcher boxes;
    gui_test::button(tab, "write_button")->click();
    EXPECT_EQ(boxes.seen, QStringList{network_read_first_box});
    EXPECT_EQ(requests->requests.size(), 1u);
}

// The SIM page's read leaves the tab inside three records, the page's, the SIM container's (its tab 0) and the
// tab's (page 1); its result, handed back to the tab, reaches the page, which shows SIM 1's values.
TEST_F(NetworkTabOnModule, ASimReadGoesThroughThreeRecordsAndComesBackToItsPage)
{
    open_network();
    press("update_button");
    ASSERT_EQ(network_page(tab), T_CMNetworkCommWidget::C_Page_Settings);
    auto* container = tab->findChild<T_CMSettingsCommonWidget*>();
    auto* page = gui_test::child<QWidget>(container, "sim_1_tab")->findChild<T_CMSettingsWidget*>();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(gui_test::child<QLineEdit>(page, "apn_addr_edit")->text(), "");

    press("update_button");
    ASSERT_EQ(requests->requests.size(), 2u);
    const auto outer = requests->last().info.value<T_WaiterWidget>();
    EXPECT_EQ(outer.widget, tab);
    EXPECT_EQ(outer.index, T_CMNetworkCommWidget::C_Page_Settings);
    const auto middle = outer.add_info.value<T_WaiterWidget>();
    EXPECT_EQ(middle.widget, container);
    EXPECT_EQ(middle.index, 0);
    const auto inner = middle.add_info.value<T_WaiterWidget>();
    EXPECT_EQ(inner.widget, page);
    EXPECT_EQ(inner.index, T_WaiterWidget::own_record_index);
    EXPECT_FALSE(inner.add_info.isValid());
    EXPECT_EQ(meter.meter.Reads(45, "0.0.25.4.0.255", 2), 1u);

    EXPECT_EQ(gui_test::child<QLineEdit>(page, "apn_addr_edit")->text(), "internet.sim1");
    EXPECT_EQ(network_page(tab), T_CMNetworkCommWidget::C_Page_Settings);
    EXPECT_TRUE(dialogs.seen.empty());
}

// ================= results the meter cannot produce =================

class NetworkTabInjected : public ::testing::Test {
protected:
    const QString unit = "Счётчик";
    const QString other = "Другой";
    T_CMNetworkCommWidget tab{nullptr, nullptr, nullptr};
    gui_test::PageRequests requests{&tab};
};

// Any passport shows the SIM settings, an empty one too; a passport of another unit changes nothing on show
// and takes effect when that unit is shown; removing the unit on show keeps the page until the next fill.
TEST_F(NetworkTabInjected, ThePassportChoosesThePage)
{
    tab.fill(unit, C_UnitState_Idle);
    tab.tell_about_passport(other, T_CMPassportData{});
    EXPECT_EQ(network_page(&tab), T_CMNetworkCommWidget::C_Page_Empty);
    tab.tell_about_passport(unit, T_CMPassportData{});
    EXPECT_EQ(network_page(&tab), T_CMNetworkCommWidget::C_Page_Settings);
    tab.fill(other, C_UnitState_Idle);
    EXPECT_EQ(network_page(&tab), T_CMNetworkCommWidget::C_Page_Settings);
    tab.rm_unit(other);
    EXPECT_EQ(network_page(&tab), T_CMNetworkCommWidget::C_Page_Settings);
    tab.fill(other, C_UnitState_Idle);
    EXPECT_EQ(network_page(&tab), T_CMNetworkCommWidget::C_Page_Empty);
    tab.fill(unit, C_UnitState_Idle);
    EXPECT_EQ(network_page(&tab), T_CMNetworkCommWidget::C_Page_Settings);
}

// A SIM read that asked for no passport value still gives the unit a passport; a failed one and a result
// under a record of another kind leave the empty page with their traces; a write gives no passport.
TEST_F(NetworkTabInjected, AModuleSettingsReadGivesAPassport)
{
    tab.fill(unit, C_UnitState_Idle);
    // The SIM settings cannot ask while they are not on show: here they are made to.
    auto* container = tab.findChild<T_CMSettingsCommonWidget*>();
    container->fill(unit, C_UnitState_Idle);
    container->update();
    ASSERT_EQ(requests.requests.size(), 1u);
    const auto& sim_read = requests.last();
    EXPECT_EQ(sim_read.info.value<T_WaiterWidget>().index, T_CMNetworkCommWidget::C_Page_Empty);

    gui_test::DebugLines trace;
    gui_test::inject_result(&tab, sim_read, [](T_MeterScript& script) { script.Result = false; });
    EXPECT_EQ(trace.with("Результаты скрипта не вывожу - т.к. он завершился полным обломом").size(), 1);
    auto stray = sim_read;
    stray.info = QVariant(7);
    gui_test::inject_result(&tab, stray);
    EXPECT_EQ(trace.with("Не могу привести ожидающего к T_WaiterWidget").size(), 1);
    // Under the tab's own record, as its passport read: no form takes it.
    auto written = sim_read;
    written.info = QVariant::fromValue(T_WaiterWidget{&tab, QVariant(), T_CMNetworkCommWidget::C_Page_Empty});
    written.script.Clear();
    written.script.AddNewItem(Korvel::Elmeter::C_SCTag_CM_Set);
    gui_test::inject_result(&tab, written);
    EXPECT_EQ(network_page(&tab), T_CMNetworkCommWidget::C_Page_Empty);

    gui_test::inject_result(&tab, sim_read);
    EXPECT_EQ(network_page(&tab), T_CMNetworkCommWidget::C_Page_Settings);
}

// The buttons follow the shown unit's state; a unit whose state was never told may read and write.
TEST_F(NetworkTabInjected, ButtonsFollowTheShownUnitsState)
{
    tab.tell_about_passport(unit, T_CMPassportData{});
    tab.fill(unit, C_UnitState_Script);
    EXPECT_EQ(network_buttons(&tab), QStringList{"cancel"});
    tab.unit_has_state(other, C_UnitState_Idle);
    EXPECT_EQ(network_buttons(&tab), QStringList{"cancel"});
    tab.unit_has_state(unit, C_UnitState_Idle);
    EXPECT_EQ(network_buttons(&tab), (QStringList{"write", "update"}));
    tab.unit_has_state(unit, C_UnitState_Script);
    EXPECT_EQ(network_buttons(&tab), QStringList{"cancel"});
    tab.tell_about_passport(other, T_CMPassportData{});
    tab.fill(other, C_UnitState_Idle);
    tab.tell_about_passport("Третий", T_CMPassportData{});
    tab.rm_unit(other);
    tab.fill("Третий", C_UnitState_None);
    EXPECT_EQ(network_buttons(&tab), (QStringList{"write", "update"}));

    QStringList cancels;
    QObject::connect(&tab, &T_CMNetworkCommWidget::cancel_has_state,
                     [&](const QString& name, bool state, QWidget* widget) {
                         cancels << name + "|" + (state ? "1" : "0") + "|" + (widget == &tab ? "tab" : "?");
                     });
    tab.unit_has_state("Третий", C_UnitState_Script);
    gui_test::button(&tab, "cancel_button")->click();
    EXPECT_EQ(cancels, QStringList{"Третий|1|tab"});
}

// The multiprofile form's requests go out under the tab's record and come back to it.
TEST_F(NetworkTabInjected, TheMultiprofileFormsRequestsAreRelayed)
{
    tab.fill(unit, C_UnitState_Idle);
    auto* form = tab.findChild<T_CMMultiProfileWidget*>();
    form->fill(unit);
    form->update();
    ASSERT_EQ(requests.requests.size(), 1u);
    const auto outer = requests.last().info.value<T_WaiterWidget>();
    EXPECT_EQ(outer.widget, &tab);
    EXPECT_EQ(outer.add_info.value<T_WaiterWidget>().widget, form);
    EXPECT_EQ(network_values_read(requests.last().script), QStringList());
    gui_test::inject_result(&tab, requests.last());
    EXPECT_EQ(network_page(&tab), T_CMNetworkCommWidget::C_Page_Settings) << "a read gives a passport";
}

TEST(NetworkTabForm, Captions)
{
    T_CMNetworkCommWidget tab(nullptr, nullptr, nullptr);
    EXPECT_FALSE(gui_test::child<QTabWidget>(&tab, "version_tab_widget")->tabBar()->isVisibleTo(&tab));
    EXPECT_EQ(gui_test::button(&tab, "write_button")->text(), "Записать");
    EXPECT_EQ(gui_test::button(&tab, "cancel_button")->text(), "Оменить");
    EXPECT_EQ(gui_test::button(&tab, "update_button")->text(), "Обновить");
    gui_test::shoot(&tab, "ovra-cm-network-empty.png", QSize(860, 400));
}

} // namespace
