#include "gui_fixtures.h"

#include "pages/interfaces/t_tcpudpcommonwidget.h"
#include "pages/interfaces/t_tcpudpsettingswidget.h"
#include "script/zr_scmd_cm.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <vector>

using namespace Korvel::GUI;
using Korvel::Elmeter::T_MeterScript;
using Korvel::Elmeter::T_ScriptCmd_CM_GetSettings;

namespace {

QTabWidget* tab_widget(QWidget* host)
{
    return host->findChild<QTabWidget*>("tcpudp_tab_widget");
}

QStringList visible_tabs(QWidget* host)
{
    QStringList titles;
    QTabWidget* tabs = tab_widget(host);
    for (int i = 0; i < tabs->count(); ++i)
        if (tabs->isTabVisible(i))
            titles << tabs->tabText(i);
    return titles;
}

T_TCPUDPSettingsWidget* channel_page(QWidget* host, int index)
{
    for (auto* page : host->findChildren<T_TCPUDPSettingsWidget*>())
        if (page->get_channel_index() == index)
            return page;
    ADD_FAILURE() << "no page of channel index " << index;
    return nullptr;
}

QPushButton* module_button(QWidget* host, const char* name)
{
    return host->findChild<QPushButton*>(name);
}

// A module that has the channels with the given indices, as its module page read them.
T_TCPUDPCommonWidget::T_TCPUDPSetups module_channels(std::vector<unsigned> present)
{
    T_TCPUDPCommonWidget::T_TCPUDPSetups setups;
    for (unsigned c = 0; c < setups.size(); ++c)
        setups[c].AccessMode_Present = std::find(present.begin(), present.end(), c) != present.end();
    return setups;
}

struct Request {
    QString unit;
    QWidget* waiter;
    QVariant info;
};

// The four pages are built, each knowing its channel; without a report of the module no tab is shown and the
// first channel's page is current.
TEST(TcpUdpTabs, NoTabWithoutAReport)
{
    T_TCPUDPCommonWidget host(nullptr, nullptr, C_DevType_CM);
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(channel_page(&host, c)->get_channel_number(), c + 1);
    host.fill("U", C_UnitState_Idle);
    EXPECT_TRUE(visible_tabs(&host).isEmpty());
    EXPECT_EQ(tab_widget(&host)->currentIndex(), 0);
    host.tell_about_channels("U", module_channels({}), {});
    EXPECT_TRUE(visible_tabs(&host).isEmpty());
    EXPECT_EQ(tab_widget(&host)->currentIndex(), 0);
}

// A module reporting channels 1 and 3 shows their two tabs. A read asked on "Канал 3" is wrapped with tab 2
// around the page's own record; its result, arriving after the user went to "Канал 1", reaches the page of
// channel 3 alone, which shows it when its tab is chosen again. Another unit's report changes nothing shown.
TEST(TcpUdpTabs, ShowsTheReportedChannelsAndRoutesResults)
{
    T_TCPUDPCommonWidget host(nullptr, nullptr, C_DevType_CM);
    std::vector<Request> requests;
    QObject::connect(&host, &T_TCPUDPCommonWidget::has_script_request,
                     [&](const QString& unit, T_MeterScript*, QWidget* waiter, QVariant info) {
                         requests.push_back({unit, waiter, info});
                     });
    host.fill("U", C_UnitState_Idle);
    host.tell_about_channels("U", module_channels({0, 2}), {});
    host.tell_about_channels("V", module_channels({1}), {});
    EXPECT_EQ(visible_tabs(&host), (QStringList{"Канал 1", "Канал 3"}));

    tab_widget(&host)->setCurrentIndex(2);
    QTest::mouseClick(module_button(&host, "update_button"), Qt::LeftButton);
    ASSERT_EQ(requests.size(), 1u);
    const auto outer = requests[0].info.value<T_WaiterWidget>();
    const auto inner = outer.add_info.value<T_WaiterWidget>();
    EXPECT_EQ(requests[0].unit, "U");
    EXPECT_EQ(requests[0].waiter, &host);
    EXPECT_EQ(outer.widget, &host);
    EXPECT_EQ(outer.index, 2);
    EXPECT_EQ(inner.widget, channel_page(&host, 2));
    EXPECT_EQ(inner.index, T_WaiterWidget::own_record_index);

    tab_widget(&host)->setCurrentIndex(0);
    T_MeterScript result;
    auto* cmd = static_cast<T_ScriptCmd_CM_GetSettings*>(result.AddNewItem(Korvel::Elmeter::C_SCTag_CM_Get));
    for (unsigned c = 0; c < 4; ++c) {
        cmd->TCPUDPSetup[c].ReadMode = c == 2 ? 1 : 0;
        cmd->TCPUDPSetup[c].AccessMode_Present = c == 2;
    }
    cmd->TCPUDPSetup[2].Port.SetGood(uint64_t{4061});
    cmd->IP4Settings[2].DNS_Primary.SetGood(uint64_t{0x01010101});
    host.script_has_result("U", result, &host, requests[0].info);
    EXPECT_EQ(visible_tabs(&host), (QStringList{"Канал 1", "Канал 3"})) << "channel 1 was not asked";
    EXPECT_EQ(channel_page(&host, 0)->findChild<QLineEdit*>("port_edit")->text(), "");
    tab_widget(&host)->setCurrentIndex(2);
    EXPECT_EQ(channel_page(&host, 2)->findChild<QLineEdit*>("port_edit")->text(), "4061");
    EXPECT_EQ(channel_page(&host, 2)->findChild<QLineEdit*>("main_dns_edit")->text(), "001.001.001.001");
}

// While a script runs on the shown unit only "Отмена" is enabled, and it asks to cancel that unit's script.
TEST(TcpUdpTabs, ButtonsFollowTheUnitsState)
{
    T_TCPUDPCommonWidget host(nullptr, nullptr, C_DevType_CM);
    QStringList cancels;
    QObject::connect(&host, &T_TCPUDPCommonWidget::cancel_has_state,
                     [&](const QString& unit, bool state, QWidget* widget) {
                         cancels << unit + "|" + QString::number(state) + "|" + QString::number(widget == &host);
                     });
    host.fill("U", C_UnitState_Script);
    EXPECT_FALSE(module_button(&host, "update_button")->isEnabled());
    EXPECT_FALSE(module_button(&host, "write_button")->isEnabled());
    ASSERT_TRUE(module_button(&host, "cancel_button")->isEnabled());
    QTest::mouseClick(module_button(&host, "cancel_button"), Qt::LeftButton);
    EXPECT_EQ(cancels, QStringList{"U|1|1"});
    host.fill("U", C_UnitState_Idle);
    EXPECT_TRUE(module_button(&host, "update_button")->isEnabled());
    EXPECT_FALSE(module_button(&host, "cancel_button")->isEnabled());
}

} // namespace
