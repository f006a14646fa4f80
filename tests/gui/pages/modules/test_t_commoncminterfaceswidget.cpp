// The interfaces tab of a module: the port page it holds reads the module's port through the module's
// interfaces group on the frame, the tab's record around the page's; a cancelled script stops at the tab; the
// buttons follow the unit's state.

#include "pages/modules/module_fixtures.h"
#include "pages/modules/t_commoncminterfaceswidget.h"
#include "request_fixtures.h"
#include "store_fixtures.h"

#include "pages/interfaces/t_interfaceswidget.h"
#include "script/zr_scmd_cm.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <memory>

using namespace Korvel::GUI;
using Korvel::Elmeter::T_MeterScript;

namespace {

// The module port as the port page shows it: speed, receive and transmit information fields, time-outs,
// address, port profile, master mode.
QStringList cm_port_shown(QWidget* tab)
{
    QStringList texts;
    for (const char* name : {"baud_edit", "recv_field_edit", "send_field_edit", "symbol_timeout_edit",
                             "wait_timeout_edit", "addr_read_edit", "port_protocol_edit", "master_slave_edit"})
        texts << gui_test::child<QLineEdit>(tab, name)->text();
    return texts;
}

// "cancel, update": 1 for an enabled button.
QString cm_interfaces_buttons(QWidget* tab)
{
    QString on;
    for (const char* name : {"cancel_button", "update_button"})
        on += gui_test::button(tab, name)->isEnabled() ? '1' : '0';
    return on;
}

class InterfacesTabOnModule : public gui_test::ModuleTabOnMeter<T_CommonCMInterfacesWidget> {
protected:
    // Under the frame, whose unit states the tab follows.
    void open_interfaces()
    {
        open_tab(C_CMTab_Interfaces);
    }

    T_InterfacesWidget* page() const { return tab->findChild<T_InterfacesWidget*>(); }
};

// "Обновить" reads the module's HDLC settings alone; the request carries the tab's record around the port
// page's own; the result reaches the page, which shows the module port with every editor off. While the read
// runs only the cancel button is on.
TEST_F(InterfacesTabOnModule, ReadsTheModulePortThroughThePage)
{
    connect_module();
    open_interfaces();
    EXPECT_EQ(cm_interfaces_buttons(tab), "01");
    QString during;
    QObject::connect(frame.get(), &T_FrameWidget::unit_has_state, tab, [&](QString, E_UnitState state) {
        // The tab heard it first: it was connected first.
        if (state == C_UnitState_Script)
            during = cm_interfaces_buttons(tab);
    });
    run(unit, [&] { gui_test::button(tab, "update_button")->click(); });

    ASSERT_EQ(requests->requests.size(), 1u);
    const auto& asked = requests->last();
    EXPECT_EQ(asked.waiter, tab);
    const auto outer = asked.info.value<T_WaiterWidget>();
    EXPECT_EQ(outer.widget, tab);
    EXPECT_EQ(outer.index, 0);
    const auto inner = outer.add_info.value<T_WaiterWidget>();
    EXPECT_EQ(inner.widget, page());
    EXPECT_EQ(inner.index, T_WaiterWidget::own_record_index);
    ASSERT_EQ(asked.script.GetCount(), 1u);
    EXPECT_NE(dynamic_cast<const Korvel::Elmeter::T_ScriptCmd_CM_GetSettings*>(asked.script.GetItemOnIndex(0)),
              nullptr);

    EXPECT_EQ(signals_.of("started"), QStringList{"started|" + unit + "|4|1|9"});
    EXPECT_EQ(meter.meter.Reads(45, "0.0.25.4.0.255", 2), 0u) << "no GPRS settings";
    EXPECT_EQ(cm_port_shown(tab), (QStringList{"9600", "128", "128", "", "", "17", "Нет данных", ""}));
    EXPECT_EQ(during, "10");
    EXPECT_EQ(cm_interfaces_buttons(tab), "01");
    EXPECT_TRUE(dialogs.seen.empty());
    gui_test::shoot_apart(tab, "ovra-cm-interfaces.png", QSize(640, 520));
}

// A cancelled script comes back as the frame delivers a cancel (the user's cancel, Result false): the tab
// writes its trace line, the page keeps what it showed, and no message comes up.
TEST_F(InterfacesTabOnModule, ACancelledScriptStopsAtTheTab)
{
    connect_module();
    open_interfaces();
    run(unit, [&] { gui_test::button(tab, "update_button")->click(); });
    const QStringList shown = cm_port_shown(tab);

    gui_test::MessageBoxCatcher boxes;
    gui_test::DebugLines trace;
    gui_test::inject_result(tab, requests->last(), [](T_MeterScript& script) {
        script.Result = false;
        script.ResultError.Set_UserCancel(L"Операция прервана пользователем", L"");
        auto* cmd = static_cast<Korvel::Elmeter::T_ScriptCmd_CM_GetSettings*>(script.GetItemOnIndex(0));
        cmd->HDLCSettings.DeviceAddress.SetGood(99);
    });
    EXPECT_EQ(trace.with("Результаты скрипта не вывожу - т.к. он завершился полным обломом").size(), 1);
    EXPECT_EQ(cm_port_shown(tab), shown);
    QTest::qWait(100);
    EXPECT_EQ(boxes.seen, QStringList());
}

// A state for another unit is kept until that unit is shown; a result whose record is not the tab's stops
// with the trace line; the cancel button asks the frame to cancel the shown unit's script.
TEST(InterfacesTabUnits, StatesRecordsAndCancel)
{
    T_CommonCMInterfacesWidget tab(nullptr, nullptr, nullptr);
    EXPECT_FALSE(tab.findChild<QTabWidget*>("cm_interfaces_tab_widget")->tabBar()->isVisible());
    EXPECT_EQ(gui_test::button(&tab, "cancel_button")->text(), "Оменить");
    QStringList cancels;
    QObject::connect(&tab, &T_CommonCMInterfacesWidget::cancel_has_state,
                     [&](const QString& unit, bool state, QWidget* widget) {
                         cancels << unit + "|" + (state ? "1" : "0") + (widget == &tab ? "|tab" : "");
                     });
    tab.fill("A", C_UnitState_Idle);
    QMetaObject::invokeMethod(&tab, "unit_has_state", Q_ARG(QString, "B"), Q_ARG(Korvel::GUI::E_UnitState,
                                                                                   C_UnitState_Script));
    EXPECT_EQ(cm_interfaces_buttons(&tab), "01");
    tab.fill("B", C_UnitState_Script);
    EXPECT_EQ(cm_interfaces_buttons(&tab), "10");
    gui_test::button(&tab, "cancel_button")->click();
    EXPECT_EQ(cancels, QStringList{"B|1|tab"});

    gui_test::DebugLines trace;
    T_MeterScript script;
    tab.script_has_result("B", script, &tab, QVariant(7));
    EXPECT_EQ(trace.with("Не могу привести ожидающего к T_WaiterWidget").size(), 1);
    tab.cancel_has_result("B", true);
    EXPECT_EQ(trace.with("Скрипт был отменен у общего виджета интерфейсов").size(), 1);
}

} // namespace
