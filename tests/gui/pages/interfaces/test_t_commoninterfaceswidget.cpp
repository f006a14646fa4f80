#include "engine_fixtures.h"
#include "host_fixtures.h"

#include "pages/interfaces/t_commoninterfaceswidget.h"
#include "pages/interfaces/t_interfaceskeeper.h"
#include "pages/interfaces/t_interfaceswidget.h"
#include "test_meter_objects.h"
#include "test_paths.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>

#include <memory>

using namespace Korvel::GUI;
using Korvel::Elmeter::T_MeterScript;
using gui_test::child;

namespace {

T_InterfacesWidget* port_page(QWidget* host, int port)
{
    for (auto* page : host->findChildren<T_InterfacesWidget*>())
        if (page->get_id() == port)
            return page;
    ADD_FAILURE() << "no page of port " << port;
    return nullptr;
}

QString address_shown(QWidget* host, int port)
{
    return child<QLineEdit>(port_page(host, port), "addr_read_edit")->text();
}

int tab_of(QWidget* host)
{
    return child<QTabWidget>(host, "interfaces_tab_widget")->currentIndex();
}

QStringList titles(QWidget* host)
{
    auto* selector = child<QComboBox>(host, "ch_port_combo_box");
    QStringList items;
    for (int i = 0; i < selector->count(); ++i)
        items << selector->itemText(i);
    return items;
}

// Without a unit the host shows its start tab, where nothing is read or written and nothing is missing; a
// port page's need_connection is passed on as it came.
TEST(CommonInterfacesPage, StartTabAndReconnection)
{
    T_CommonInterfacesWidget host(nullptr, nullptr, nullptr, nullptr, C_DevType_Meter);
    EXPECT_EQ(tab_of(&host), 0);
    EXPECT_TRUE(child<QTabWidget>(&host, "interfaces_tab_widget")->tabBar()->isHidden());
    EXPECT_TRUE(host.has_unit_data());
    QStringList asked;
    QObject::connect(&host, &T_CommonInterfacesWidget::has_script_request,
                     [&asked](const QString& unit, T_MeterScript*, QWidget*, QVariant) { asked << unit; });
    QObject::connect(&host, &T_CommonInterfacesWidget::need_connection,
                     [&asked](const QString& unit, uint16_t address) {
                         asked << unit + "|" + QString::number(address);
                     });
    host.update();
    EXPECT_TRUE(asked.isEmpty());
    emit port_page(&host, 4)->need_connection("U", 300);
    EXPECT_EQ(asked, QStringList{"U|300"});
}

// A meter with the optical and the modem port, connected as the configurator, under the test host.
class CommonInterfacesOnMeter : public gui_test::FrameOnMeter {
protected:
    void TearDown() override
    {
        page.reset();
        host.reset();
        gui_test::FrameOnMeter::TearDown();
    }

    void open()
    {
        Korvel::Test::S_TestInterfaces interfaces;
        interfaces.Ports = {0, 2};
        Korvel::Test::TestMeter_AddInterfaces(meter.meter, interfaces);
        unit = connect_unit(meter.configurator_params());
        ASSERT_FALSE(unit.isEmpty());
        host = std::make_unique<gui_test::PageHost>(*frame, T_ConfigurationWidget::C_CfgTab_Interfaces);
        page = std::make_unique<T_CommonInterfacesWidget>(nullptr, nullptr, frame->get_interfaces_keeper(), nullptr,
                                                          C_DevType_Meter);
        host->hold(*page);
        page->fill(unit, C_UnitState_Idle);
    }

    // Waits until the unit is idle again after what was started.
    void wait_idle(long before)
    {
        ASSERT_TRUE(gui_test::wait_until(
            [&] { return signals_.lines.count("state|" + unit + "|1") > before; }));
    }
    long idle_count() const { return signals_.lines.count("state|" + unit + "|1"); }

    gui_test::T_MeterOnTcp meter;
    QString unit;
    std::unique_ptr<gui_test::PageHost> host;
    std::unique_ptr<T_CommonInterfacesWidget> page;
};

// The selector lists the meter's ports and the first is shown; choosing a title shows its port's tab.
// A read asked on port 3 is wrapped with tab 3; its result, arriving after the user went to port 1, reaches
// port 3 alone, which shows it when chosen again.
TEST_F(CommonInterfacesOnMeter, RoutesThePortPagesScripts)
{
    open();
    EXPECT_EQ(titles(page.get()), (QStringList{"Опто-порт", "Модем"}));
    EXPECT_EQ(tab_of(page.get()), 1);
    auto* selector = child<QComboBox>(page.get(), "ch_port_combo_box");
    selector->setCurrentText("Модем");
    EXPECT_EQ(tab_of(page.get()), 3);

    QStringList wrapped;
    QObject::connect(page.get(), &T_CommonInterfacesWidget::has_script_request,
                     [&](const QString& name, T_MeterScript*, QWidget* waiter, QVariant info) {
                         const auto outer = info.value<T_WaiterWidget>();
                         const auto inner = outer.add_info.value<T_WaiterWidget>();
                         EXPECT_EQ(waiter, page.get());
                         EXPECT_EQ(outer.widget, page.get());
                         EXPECT_EQ(inner.widget, port_page(page.get(), 3));
                         wrapped << name + "|" + QString::number(outer.index);
                     });
    const long before = idle_count();
    page->update();
    selector->setCurrentText("Опто-порт");
    EXPECT_EQ(tab_of(page.get()), 1);
    wait_idle(before);
    EXPECT_EQ(wrapped, QStringList{unit + "|3"});
    EXPECT_EQ(address_shown(page.get(), 1), "") << "port 1 was not read";
    EXPECT_FALSE(page->has_unit_data());
    selector->setCurrentText("Модем");
    EXPECT_EQ(address_shown(page.get(), 3), "18");
    EXPECT_TRUE(page->has_unit_data());
}

// The picture: the meter's port 1 read under the host.
TEST_F(CommonInterfacesOnMeter, Picture)
{
    open();
    const long before = idle_count();
    page->update();
    wait_idle(before);
    EXPECT_EQ(address_shown(page.get(), 1), "16");
    page->resize(page->sizeHint());
    page->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
    EXPECT_TRUE(page->grab().save(QDir(TestPath_ShotDir()).filePath("ovra-interfaces-host-port1.png")));
}

} // namespace
