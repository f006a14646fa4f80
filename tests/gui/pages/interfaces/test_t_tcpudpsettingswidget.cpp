/*
 * Tests the per-channel TCP/UDP settings page in four stages: the text form of IPv4 addresses, the
 * page alone fed with hand-built read results, the page driven through the frame against a test
 * meter, and a module channel reached through the module's tab set. The meter fixtures connect a
 * unit, start a page action, wait for the unit's idle signal and then redraw the page with fill,
 * so each check sees the finished exchange. Writes are judged by the Set lines the test meter
 * logged and by the attribute bytes it holds afterwards.
 */
#include "engine_fixtures.h"
#include "host_fixtures.h"

#include "pages/interfaces/t_tcpudpcommonwidget.h"
#include "pages/interfaces/t_tcpudpsettingswidget.h"
#include "script/zr_scmd_cm.h"
#include "script/zr_scmd_ethernet.h"
#include "test_axdr.h"
#include "test_meter_objects.h"

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>

#include <memory>
#include <optional>
#include <string>

using namespace Korvel::GUI;
using Korvel::Elmeter::T_MeterScript;
using Korvel::Elmeter::T_MeterValue_UInt;
using Korvel::Elmeter::T_ScriptCmd_Ethernet_Get;
using Korvel::Test::T_AxdrWriter;
using gui_test::MessageAnswer;
using gui_test::child;

namespace {

QString line_text(QWidget* page, const char* name)
{
    return child<QLineEdit>(page, name)->text();
}

void type_into(QWidget* page, const char* name, const QString& text)
{
    // Clearing first and then setting the text leaves the editor holding exactly the given string,
    // whatever it held before.
    auto* editor = child<QLineEdit>(page, name);
    editor->clear();
    editor->setText(text);
}

// The requests a page makes: the unit and the tag of each command, separated by '|'.
struct CommandRequests {
    template <class TPage>
    explicit CommandRequests(TPage& page)
    {
        // The QObject context is the receiver, so Qt drops the connection when the helper is
        // destroyed and the lambda never touches a dead this. Members are destroyed in reverse
        // order, so context goes before lines.
        QObject::connect(&page, &TPage::has_script_request, &context,
                         [this](const QString& unit, T_MeterScript* script, QWidget*, QVariant) {
                             QString line = unit;
                             // Stops at the first index that yields no item, and at once when the
                             // script pointer is null, so a null script records the unit alone.
                             for (unsigned i = 0; script && script->GetItemOnIndex(i); ++i)
                                 line += "|" + QString::number(script->GetItemOnIndex(i)->GetTag());
                             lines << line;
                         });
    }
    QStringList lines;
    QObject context;
};

// ================= address texts =================

TEST(TcpUdpAddress, TextOfANumber)
{
    const std::pair<uint64_t, const char*> cases[] = {{0xC0A80001, "192.168.000.001"},
                                                      {0x0A000001, "010.000.000.001"},
                                                      {0, "000.000.000.000"},
                                                      {0xFFFFFFFF, "255.255.255.255"}};
    for (const auto& [number, text] : cases) {
        T_MeterValue_UInt value;
        value.Value = number;
        EXPECT_EQ(get_addr(value), text) << std::hex << number;
    }
}

TEST(TcpUdpAddress, NumberOfAText)
{
    const std::pair<const char*, std::optional<uint32_t>> cases[] = {
        {"192.168.000.001", 0xC0A80001},
        {"010.000.000.001", 0x0A000001},
        {"192.168.1.10", 0xC0A8010A},
        {"192.168.001.010", 0xC0A8010A},
        {"0.0.0.0", 0},
        {"255.255.255.255", 0xFFFFFFFF},
        {"256.1.1.1", std::nullopt},
        {"1.2", std::nullopt},
        {"1.2..", std::nullopt},
        {"10.0.0.", std::nullopt},
        {"...", std::nullopt},
        {"", std::nullopt},
        {"1.2.3.4.5", std::nullopt},
        {"1.2.3.-4", std::nullopt},
        {"1.2.3.0x1", std::nullopt},
        {"1.2.3.0001", std::nullopt},
        {" 1.2.3.4", std::nullopt},
    };
    for (const auto& [text, number] : cases)
        EXPECT_EQ(get_addr(QString(text)), number) << text;
}

// ================= the page alone =================

// A read of the meter's setups as the engine hands it back.
T_MeterScript meter_read()
{
    // Every field of the Ethernet get command is set as read successfully, so the page has a value
    // for each of its current-column editors.
    T_MeterScript script;
    auto* cmd = static_cast<T_ScriptCmd_Ethernet_Get*>(script.AddNewItem(Korvel::Elmeter::C_SCTag_Ethernet_Get));
    cmd->TCPUDPSettings.Port.SetGood(uint64_t{4059});
    cmd->TCPUDPSettings.MSS.SetGood(uint64_t{1460});
    cmd->TCPUDPSettings.MaxConn.SetGood(uint64_t{4});
    cmd->TCPUDPSettings.IATimeOut.SetGood(uint64_t{300});
    cmd->IP4_Settings.Address.SetGood(uint64_t{0xC0A80A05});
    cmd->IP4_Settings.SubNetMask.SetGood(uint64_t{0xFFFFFF00});
    cmd->IP4_Settings.GatewayIP.SetGood(uint64_t{0xC0A80A01});
    cmd->IP4_Settings.DHCP_Use.SetGood(false);
    cmd->IP4_Settings.DNS_Primary.SetGood(uint64_t{0x08080808});
    cmd->IP4_Settings.DNS_Secondary.SetGood(uint64_t{0x08080404});
    cmd->IP4_Settings.MulticastIP.Items = {0xE0000001};
    return script;
}

// Before a unit the address editors hold the form's sample; a unit without data shows nothing.
TEST(TcpUdpPage, BeforeAndWithoutData)
{
    T_TCPUDPSettingsWidget page(nullptr, 0, 0, C_DevType_Meter);
    EXPECT_EQ(line_text(&page, "new_addr_edit"), "225.225.225.225");
    // After fill the new-address editor changes from the form's sample to "..." and the current
    // address stays empty, because no read is stored for "U".
    page.fill("U", C_UnitState_Idle);
    EXPECT_EQ(line_text(&page, "new_addr_edit"), "...");
    EXPECT_EQ(line_text(&page, "addr_edit"), "");
}

// A read for another unit is kept and shown when that unit is; the shown unit is redrawn by fill.
TEST(TcpUdpPage, ShowsTheStoredUnit)
{
    T_TCPUDPSettingsWidget page(nullptr, 0, 0, C_DevType_Meter);
    page.fill("U", C_UnitState_Idle);
    T_MeterScript script = meter_read();
    // The result belongs to "V" while "U" is shown, so it is only stored and nothing changes on
    // screen.
    page.script_has_result("V", script, &page);
    EXPECT_EQ(line_text(&page, "addr_edit"), "");
    page.fill("V", C_UnitState_Idle);
    EXPECT_EQ(line_text(&page, "addr_edit"), "192.168.010.005");
    EXPECT_EQ(line_text(&page, "dhcp_edit"), "Не используется");
    EXPECT_EQ(child<QTableWidget>(&page, "multicast_table")->item(0, 0)->text(), "224.000.000.001");
    // rm_unit drops the stored read, so showing "V" again leaves the editors empty.
    page.rm_unit("V");
    page.fill("V", C_UnitState_Idle);
    EXPECT_EQ(line_text(&page, "addr_edit"), "");
}

// An address that is not four numbers 0 to 255 refuses the write, naming its field; nothing is sent.
TEST(TcpUdpPage, RefusesAWriteWithABadAddress)
{
    T_TCPUDPSettingsWidget page(nullptr, 0, 0, C_DevType_Meter);
    CommandRequests requests(page);
    T_MeterScript script = meter_read();
    // A good read is stored and shown first, so only the gateway text differs from the stored
    // values.
    page.script_has_result("U", script, &page);
    page.fill("U", C_UnitState_Idle);
    // These three texts are among those get_addr rejects in NumberOfAText.
    for (const char* bad : {"256.1.1.1", "1.2", "10.0.0."}) {
        SCOPED_TRACE(bad);
        type_into(&page, "new_addr_gate_edit", bad);
        MessageAnswer answer;
        page.write();
        ASSERT_TRUE(answer.answered());
        EXPECT_EQ(answer.title, "Сообщение");
        EXPECT_TRUE(answer.text.contains("«Адрес шлюза»")) << answer.text.toStdString();
    }
    EXPECT_TRUE(requests.lines.isEmpty());
}

// A device type other than meter or module reads and writes nothing.
TEST(TcpUdpPage, OtherDeviceTypeAsksNothing)
{
    // The cast gives a device type that is neither meter nor module, so none of fill, update or
    // write builds a script.
    T_TCPUDPSettingsWidget page(nullptr, 0, 0, static_cast<E_DeviceType>(7));
    CommandRequests requests(page);
    page.fill("U", C_UnitState_Idle);
    page.update();
    page.write();
    EXPECT_TRUE(requests.lines.isEmpty());
}

// ================= the meter through the frame, on the test meter =================

const std::string tcp_obis = "0.3.25.0.0.255";
const std::string ip4_obis = "0.3.25.1.0.255";
constexpr uint16_t tcp_class = 41;
constexpr uint16_t ip4_class = 42;

class TcpUdpOnMeter : public gui_test::FrameOnMeter {
protected:
    void SetUp() override
    {
        gui_test::FrameOnMeter::SetUp();
        dialogs.stop();
    }

    void TearDown() override
    {
        // The page is released before its host, and both before the frame's own teardown, because
        // the host was built on the frame and holds the page.
        page.reset();
        host.reset();
        gui_test::FrameOnMeter::TearDown();
    }

    // The meter's server setups under the host of the configuration page's Ethernet tab, connected as the
    // configurator.
    void open_meter()
    {
        // The Ethernet objects are added before the unit connects, so the meter serves them from
        // the first exchange.
        Korvel::Test::TestMeter_AddEthernet(meter.meter);
        unit = connect_unit(meter.configurator_params());
        ASSERT_FALSE(unit.isEmpty());
        host = std::make_unique<gui_test::PageHost>(*frame, T_ConfigurationWidget::C_CfgTab_Ethernet);
        page = std::make_unique<T_TCPUDPSettingsWidget>(nullptr, 0, 0, C_DevType_Meter);
        host->hold(*page);
        page->fill(unit, C_UnitState_Idle);
    }

    // Counts the recorded signal lines for this unit in the form "state|unit|1". run and click
    // wait for this count to grow as the sign that an action has ended.
    long idle_count() const { return signals_.lines.count("state|" + unit + "|1"); }

    // The Sets the meter saw, in order.
    QStringList sets_sent() const
    {
        QStringList sets;
        // Only lines starting with "SET" are kept, so reads do not count when a test checks which
        // attributes were written.
        for (const std::string& line : meter.meter.Exchange())
            if (line.rfind("SET", 0) == 0)
                sets << QString::fromStdString(line);
        return sets;
    }

    // Runs what the call starts, waits until the unit is idle again and shows the unit as its host does.
    void run(const std::function<void()>& start)
    {
        // The count is taken before the action starts, so an idle signal from an earlier action
        // cannot end the wait early.
        const long before = idle_count();
        start();
        ASSERT_TRUE(gui_test::wait_until([&] { return idle_count() > before; }));
        // fill is called here as a host would on the idle signal; without it the page would keep
        // its look from before the action.
        page->fill(unit, C_UnitState_Idle);
    }

    // The TCP attributes 2 to 6 fill indices 0 to 4 and the IPv4 attributes 2 to 10 fill indices 5
    // to 13, so IPv4 attribute n sits at index n + 3.
    std::vector<Korvel::System::TByteVector> held() const
    {
        std::vector<Korvel::System::TByteVector> values;
        for (uint8_t attribute = 2; attribute <= 6; ++attribute)
            values.push_back(meter.meter.Value(tcp_class, tcp_obis, attribute));
        for (uint8_t attribute = 2; attribute <= 10; ++attribute)
            values.push_back(meter.meter.Value(ip4_class, ip4_obis, attribute));
        return values;
    }

    gui_test::T_MeterOnTcp meter{engine_test::IdentificationOf("0044123456", "ZRCOVRA1120044123456")};
    QString unit;
    std::unique_ptr<gui_test::PageHost> host;
    std::unique_ptr<T_TCPUDPSettingsWidget> page;
};

QStringList current_column_cells(QWidget* page)
{
    QStringList texts;
    for (const char* name : {"port_edit", "addr_edit", "mask_edit", "addr_gate_edit", "dhcp_edit", "main_dns_edit",
                             "add_dns_edit", "max_segment_size_edit", "cnt_cncts_edit", "no_active_time_edit"})
        texts << line_text(page, name);
    return texts;
}

// The read shows the setups; each editor spans its field's width, the connection count one byte.
TEST_F(TcpUdpOnMeter, ReadsTheMetersSetups)
{
    open_meter();
    run([&] { page->update(); });
    EXPECT_EQ(current_column_cells(page.get()),
              (QStringList{"4059", "192.168.010.005", "255.255.255.000", "192.168.010.001", "Не используется",
                           "008.008.008.008", "008.008.004.004", "1460", "4", "300"}));
    EXPECT_EQ(line_text(page.get(), "new_addr_gate_edit"), "192.168.010.001");
    gui_test::shoot(page.get(), "ovra-tcpudp-meter.png");
    // The spin box lets 0 to 255 be typed, but the write checks a narrower range, as
    // AValueReadOutsideTheLimitsIsShownAndKept shows with 12.
    auto* count = child<QSpinBox>(page.get(), "cnt_cncts_spin_box");
    EXPECT_EQ(count->minimum(), 0);
    EXPECT_EQ(count->maximum(), 255);
    EXPECT_EQ(child<QSpinBox>(page.get(), "new_port_spin_box")->maximum(), 65535);
    EXPECT_EQ(child<QSpinBox>(page.get(), "new_no_active_spin_box")->minimum(), 0);
    EXPECT_EQ(child<QSpinBox>(page.get(), "new_no_active_spin_box")->maximum(), 65535);
}

// A value the meter holds outside what its limits let a user type is shown as it is and, when only the
// gateway changes, neither written nor changed on the meter. A value typed outside the limits is refused,
// naming the field and the limits, and nothing is sent.
TEST_F(TcpUdpOnMeter, AValueReadOutsideTheLimitsIsShownAndKept)
{
    struct Case {
        const char* name;
        uint8_t attribute;
        Korvel::System::TByteVector held;
        const char* editor;
        int shown;
    };
    const Case cases[] = {
        {"no inactivity time-out", 6, T_AxdrWriter().LongUnsigned(0).Bytes(), "new_no_active_spin_box", 0},
        {"no connection", 5, T_AxdrWriter().Unsigned(0).Bytes(), "cnt_cncts_spin_box", 0},
        {"nine connections", 5, T_AxdrWriter().Unsigned(9).Bytes(), "cnt_cncts_spin_box", 9},
        {"a segment below 128", 4, T_AxdrWriter().LongUnsigned(100).Bytes(), "max_segment_size_spin_box", 100},
    };
    open_meter();
    // The gateway is raised by one before each write, from 0xC0A80A11 on, so every case really
    // changes the gateway and causes exactly one Set.
    uint32_t gateway = 0xC0A80A10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The attribute is replaced on the meter with a value outside the write limits before each
        // read, so the spin box must show it as held.
        meter.meter.AddObject(tcp_class, tcp_obis, c.attribute, c.held,
                              {{Korvel::Test::C_TestClient_Reader, Korvel::Test::C_TestClient_Configurator},
                               {Korvel::Test::C_TestClient_Configurator}});
        run([&] { page->update(); });
        EXPECT_EQ(child<QSpinBox>(page.get(), c.editor)->value(), c.shown);
        meter.meter.ClearExchange();
        T_MeterValue_UInt address;
        address.Value = ++gateway;
        type_into(page.get(), "new_addr_gate_edit", get_addr(address));
        run([&] { page->write(); });
        // Only IPv4 attribute 7 is set, so the out-of-limits value that was read is never sent
        // back.
        EXPECT_EQ(sets_sent(), QStringList{"SET 42 0.3.25.1.0.255 7"});
        // The TCP attribute still holds the bytes placed on the meter, so the write changed
        // nothing on the meter but the gateway.
        EXPECT_EQ(meter.meter.Value(tcp_class, tcp_obis, c.attribute), c.held);
        EXPECT_EQ(meter.meter.Value(ip4_class, ip4_obis, 7), T_AxdrWriter().DoubleLongUnsigned(gateway).Bytes());
    }

    CommandRequests requests(*page);
    // 12 fits the spin box range of 0 to 255, yet the write refuses it against its limits of 1 to
    // 8.
    child<QSpinBox>(page.get(), "cnt_cncts_spin_box")->setValue(12);
    MessageAnswer answer;
    page->write();
    ASSERT_TRUE(answer.answered());
    EXPECT_EQ(answer.text, "Неверно задано значение «Максимальное кол-во подключений»: допустимо от 1 до 8.");
    // The refusal comes before any script is built, so no request reaches the unit.
    EXPECT_TRUE(requests.lines.isEmpty());
}

// Changing the gateway sends the gateway alone: the meter's other attributes stay as they were, and the
// read-back shows the new gateway.
TEST_F(TcpUdpOnMeter, WritesOnlyTheChangedGateway)
{
    open_meter();
    run([&] { page->update(); });
    auto before = held();
    meter.meter.ClearExchange();
    type_into(page.get(), "new_addr_gate_edit", "192.168.10.254");
    run([&] { page->write(); });
    EXPECT_EQ(sets_sent(), QStringList{"SET 42 0.3.25.1.0.255 7"});
    before[5 + 5] = T_AxdrWriter().DoubleLongUnsigned(0xC0A80AFE).Bytes();
    EXPECT_EQ(held(), before);
    // The new gateway shows right after the write, before any re-read, because run redraws the
    // page with fill once the unit is idle.
    EXPECT_EQ(line_text(page.get(), "addr_gate_edit"), "192.168.010.254");
    run([&] { page->update(); });
    EXPECT_EQ(line_text(page.get(), "addr_gate_edit"), "192.168.010.254");
    EXPECT_EQ(line_text(page.get(), "main_dns_edit"), "008.008.008.008");
}

// A meter refusing the DNS server: the failure is listed with the value sent, and the current column keeps
// what the meter holds.
TEST_F(TcpUdpOnMeter, ListsARefusedDnsServer)
{
    open_meter();
    run([&] { page->update(); });
    // IPv4 attribute 9 is re-added with an empty second client list; in this test that makes the
    // meter refuse the primary DNS Set while it still answers reads.
    meter.meter.AddObject(ip4_class, ip4_obis, 9, T_AxdrWriter().DoubleLongUnsigned(0x08080808).Bytes(),
                          {{Korvel::Test::C_TestClient_Reader, Korvel::Test::C_TestClient_Configurator}, {}});
    type_into(page.get(), "new_main_dns_edit", "1.1.1.1");
    type_into(page.get(), "new_add_dns_edit", "9.9.9.9");
    MessageAnswer answer;
    run([&] { page->write(); });
    ASSERT_TRUE(answer.wait());
    EXPECT_EQ(answer.title, "Сообщение");
    // The refused field is listed with the value that was sent, written in the page's three-digit
    // form.
    EXPECT_EQ(answer.text, "Не удалось записать: \nОсновной DNS-сервер, значение: 001.001.001.001");
    // The primary DNS keeps the value the meter holds, while the secondary, which was accepted,
    // shows its new value and is stored as 0x09090909.
    EXPECT_EQ(line_text(page.get(), "main_dns_edit"), "008.008.008.008");
    EXPECT_EQ(line_text(page.get(), "add_dns_edit"), "009.009.009.009");
    EXPECT_EQ(meter.meter.Value(ip4_class, ip4_obis, 10), T_AxdrWriter().DoubleLongUnsigned(0x09090909).Bytes());
}

// ================= a module's channel through the module's tab set =================

class TcpUdpOnModule : public TcpUdpOnMeter {
protected:
    // Module 0 with two channels; its TCP/UDP tab on the frame's communication modules page.
    void open_module()
    {
        Korvel::Test::S_TestModule module;
        module.Number = 0;
        module.Channels = 2;
        module.Key = metpr_test::Utf8(metpr_test::C_HlsAesKey);
        Korvel::Test::TestMeter_AddModule(meter.meter, module);
        unit = connect_unit(meter.configurator_params());
        ASSERT_FALSE(unit.isEmpty());
        // The tab set is found on the frame's communication modules page for module 0 of this
        // unit, and its page for channel index 0 is kept as shown.
        tabs = gui_test::module_tab<T_TCPUDPCommonWidget>(*frame, unit, 0, C_CMTab_TCPUDP);
        ASSERT_NE(tabs, nullptr);
        for (auto* page : tabs->findChildren<T_TCPUDPSettingsWidget*>())
            if (page->get_channel_index() == 0)
                shown = page;
        ASSERT_NE(shown, nullptr);
    }

    void click(const char* button)
    {
        // The idle count is taken before the click for the same reason as in run; here the tab set
        // itself redraws its pages, so no fill follows.
        const long before = idle_count();
        QTest::mouseClick(child<QPushButton>(tabs, button), Qt::LeftButton);
        ASSERT_TRUE(gui_test::wait_until([&] { return idle_count() > before; }));
    }

    T_TCPUDPCommonWidget* tabs = nullptr;
    T_TCPUDPSettingsWidget* shown = nullptr;
};

// The first channel read through the module; port and time-out written; a refused port keeps its former
// value as the current one and is listed.
TEST_F(TcpUdpOnModule, ReadsAndWritesTheFirstChannel)
{
    open_module();
    auto* tab_widget = child<QTabWidget>(tabs, "tcpudp_tab_widget");
    // No channel tab is shown until the module reports its channels, which the read behind the
    // update button supplies.
    EXPECT_FALSE(tab_widget->isTabVisible(0));
    click("update_button");
    EXPECT_TRUE(tab_widget->isTabVisible(0));
    // A module channel shows an empty gateway and DHCP state, with the module's own values in the
    // other fields.
    ASSERT_EQ(current_column_cells(shown), (QStringList{"4059", "010.000.000.001", "255.255.255.000", "", "",
                                                        "008.008.008.008", "008.008.004.004", "576", "1", "180"}));
    EXPECT_FALSE(child<QLineEdit>(shown, "new_addr_edit")->isEnabled()) << "a module's address is not written";
    EXPECT_FALSE(child<QSpinBox>(shown, "max_segment_size_spin_box")->isEnabled());
    EXPECT_TRUE(child<QSpinBox>(shown, "new_port_spin_box")->isEnabled());
    EXPECT_EQ(child<QSpinBox>(shown, "cnt_cncts_spin_box")->maximum(), 255);

    child<QSpinBox>(shown, "new_port_spin_box")->setValue(5000);
    child<QSpinBox>(shown, "new_no_active_spin_box")->setValue(200);
    click("write_button");
    // The module's values live under a different logical name than the meter's, and the check
    // reads them there.
    EXPECT_EQ(meter.meter.Value(tcp_class, "0.0.25.0.0.255", 2), T_AxdrWriter().LongUnsigned(5000).Bytes());
    EXPECT_EQ(meter.meter.Value(tcp_class, "0.0.25.0.0.255", 6), T_AxdrWriter().LongUnsigned(200).Bytes());
    EXPECT_EQ(line_text(shown, "port_edit"), "5000");
    EXPECT_EQ(line_text(shown, "no_active_time_edit"), "200");

    // The client number is worked out from a module numbered 0, the same module number that
    // open_module sets up.
    const uint32_t module_client = Korvel::Test::TestModule_Client([] {
        Korvel::Test::S_TestModule module;
        module.Number = 0;
        return module;
    }());
    // With only the module's client in the first list and an empty second list, the module's port
    // Set fails in this test, so the written 5000 stays held.
    meter.meter.AddObject(tcp_class, "0.0.25.0.0.255", 2, T_AxdrWriter().LongUnsigned(5000).Bytes(),
                          {{module_client}, {}});
    child<QSpinBox>(shown, "new_port_spin_box")->setValue(6000);
    MessageAnswer answer;
    click("write_button");
    ASSERT_TRUE(answer.wait());
    EXPECT_EQ(answer.text, "Не удалось записать: \nПорт, значение: 6000");
    // The refused port keeps 5000 as its current value, and 6000 appears only in the failure
    // message.
    EXPECT_EQ(line_text(shown, "port_edit"), "5000");
    gui_test::shoot(tabs, "ovra-tcpudp-module.png");
}

} // namespace
