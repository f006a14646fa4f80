#include "engine_fixtures.h"
#include "host_fixtures.h"

#include "pages/interfaces/t_interfaceskeeper.h"
#include "pages/interfaces/t_interfaceswidget.h"
#include "script/zr_scmd_cm.h"
#include "script/zr_scmd_push.h"
#include "test_meter_objects.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QSpinBox>
#include <QTest>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

using namespace Korvel::GUI;
using Korvel::Elmeter::T_MeterScript;
using Korvel::Elmeter::T_MeterValue_HDLCSetup;
using Korvel::Elmeter::T_MeterValueBase;
using Korvel::Elmeter::T_ScriptCmd_CM_GetSettings;
using Korvel::Elmeter::T_ScriptCmd_GetInterfaces;

namespace {

template <class T>
T* child(QWidget* page, const char* name)
{
    T* widget = page->findChild<T*>(name);
    EXPECT_NE(widget, nullptr) << name;
    return widget;
}

// What the page shows as read: speed, receive and transmit information fields, inter-octet and inactivity
// time-outs, address, port profile, master mode.
QStringList shown(QWidget* page)
{
    QStringList texts;
    for (const char* name : {"baud_edit", "recv_field_edit", "send_field_edit", "symbol_timeout_edit",
                             "wait_timeout_edit", "addr_read_edit", "port_protocol_edit", "master_slave_edit"})
        texts << child<QLineEdit>(page, name)->text();
    return texts;
}

// Per row (speed, receive and transmit information fields, time-outs, address, profile): 1 when its write
// check box and its new value are enabled, 0 when both are disabled, ? when they differ.
QString enabled_rows(QWidget* page)
{
    const std::pair<const char*, const char*> rows[] = {
        {"baud_check_box", "baud_combo_box"},
        {"recv_field_check_box", "recv_field_spin_box"},
        {"send_field_check_box", "send_field_spin_box"},
        {"symbol_timeout_check_box", "symbol_timeout_spin_box"},
        {"wait_timeout_check_box", "wait_timeout_spin_box"},
        {"addr_check_box", "addr_spin_box"},
        {"port_protocol_check_box", "port_protocol_combo_box"},
    };
    QString result;
    for (const auto& [check, editor] : rows) {
        const bool on = child<QWidget>(page, check)->isEnabled();
        result += on != child<QWidget>(page, editor)->isEnabled() ? '?' : on ? '1' : '0';
    }
    return result;
}

std::pair<int, int> range_of(QWidget* page, const char* spin)
{
    const auto* box = child<QSpinBox>(page, spin);
    return {box->minimum(), box->maximum()};
}

// A port as the test meter answers it: 9600 Bd, information fields of 128 bytes, 25 ms and 120 s.
void answer(T_MeterValue_HDLCSetup& port, uint64_t address)
{
    port.SerialSpeed.SetGood(5);
    port.MaxInfoFieldSize_Receive.SetGood(128);
    port.MaxInfoFieldSize_Transmit.SetGood(128);
    port.TimeOut_InterOctet_MS.SetGood(25);
    port.TimeOut_Inactivity_Sec.SetGood(120);
    port.DeviceAddress.SetGood(address);
    port.PortProfile = T_MeterValue_HDLCSetup::C_HDLC;
    port.SetGood();
}

// A read of the meter's ports as the engine hands it back: port p answers with address 16 + p, the master
// mode is on; then the case's changes.
T_MeterScript ports_read(const std::function<void(T_ScriptCmd_GetInterfaces&)>& change = {})
{
    T_MeterScript script;
    auto* cmd = static_cast<T_ScriptCmd_GetInterfaces*>(script.AddNewItem(Korvel::Elmeter::C_SCTag_GetInterfaces));
    T_MeterValue_HDLCSetup* ports[] = {&cmd->P1_IRPort, &cmd->P2_RS485_1, &cmd->P3_HDLC, &cmd->P4_RS485_2};
    for (unsigned p = 0; p < 4; ++p)
        answer(*ports[p], 16 + p);
    cmd->MasterModeEnable.SetGood(true);
    if (change)
        change(*cmd);
    script.Result = true;
    return script;
}

// Every request of a page: the unit and the tags, after checking the page's own record.
class Requests {
public:
    explicit Requests(T_InterfacesWidget& page)
    {
        QObject::connect(&page, &T_InterfacesWidget::has_script_request,
                         [this, &page](const QString& unit, T_MeterScript* script, QWidget* waiter, QVariant info) {
                             EXPECT_EQ(waiter, &page);
                             const auto own = info.value<T_WaiterWidget>();
                             EXPECT_EQ(own.widget, &page);
                             EXPECT_FALSE(own.add_info.isValid());
                             EXPECT_EQ(own.index, T_WaiterWidget::own_record_index);
                             EXPECT_EQ(script->CM_Number, -1) << "the module page sets its own";
                             QStringList line{unit};
                             for (unsigned i = 0; const auto* cmd = script->GetItemOnIndex(i); ++i)
                                 line << QString::number(cmd->GetTag());
                             lines << line.join('|');
                             if (auto* module = dynamic_cast<T_ScriptCmd_CM_GetSettings*>(script->GetItemOnIndex(0)))
                                 module_reads = read_fields(*module);
                         });
    }

    // The values a module command asks to read.
    static std::vector<const T_MeterValueBase*> read_fields(const T_ScriptCmd_CM_GetSettings& cmd)
    {
        std::vector<const T_MeterValueBase*> reads;
        for (unsigned i = 0; i < cmd.GetCount_Fields(); ++i)
            if (const T_MeterValueBase* value = cmd.GetFieldOnIndex(i).Ptr; value && value->IsReadNeeded())
                reads.push_back(value);
        return reads;
    }

    QStringList lines;
    std::optional<std::vector<const T_MeterValueBase*>> module_reads;
};

std::unique_ptr<T_InterfacesWidget> meter_page(uint8_t port)
{
    return std::make_unique<T_InterfacesWidget>(nullptr, nullptr, port, C_DevType_Meter);
}

// ================= the page alone =================

// Port 3 read: the texts of the fields, the port profile with its combo box and the master mode.
TEST(InterfacesPage, ShowsWhatWasRead)
{
    using P = T_MeterValue_HDLCSetup;
    struct Case {
        const char* name;
        P::E_PortProtocol profile;
        std::optional<bool> master; // not read when empty
        QString profile_text;
        int profile_item;
        QString master_text;
    };
    const Case cases[] = {
        {"profile unknown, master on", P::C_Unknown, true, "Нет данных", 0, "Включен"},
        {"profile not supported, master off", P::C_NotSupported, false, "Не поддерживается", 0, "Выключен"},
        {"TCP/UDP, master not read", P::C_TCPUDP, std::nullopt, "TCP/UDP", 1, "Выключен"},
        {"HDLC", P::C_HDLC, true, "HDLC", 0, "Включен"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto page = meter_page(3);
        page->fill("U", C_UnitState_Idle);
        T_MeterScript script = ports_read([&c](T_ScriptCmd_GetInterfaces& cmd) {
            cmd.P3_HDLC.PortProfile = c.profile;
            if (c.master)
                cmd.MasterModeEnable.SetGood(*c.master);
            else
                cmd.MasterModeEnable.SetBad(Korvel::System::C_ERC_TimeOut);
        });
        page->script_has_result("U", script, page.get(), {});
        EXPECT_EQ(shown(page.get()), (QStringList{"9600", "128", "128", "25", "120", "18", c.profile_text,
                                                  c.master_text}));
        EXPECT_EQ(child<QComboBox>(page.get(), "baud_combo_box")->currentText(), "9600");
        EXPECT_EQ(child<QComboBox>(page.get(), "port_protocol_combo_box")->currentIndex(), c.profile_item);
        EXPECT_EQ(child<QSpinBox>(page.get(), "addr_spin_box")->value(), 18);
        EXPECT_EQ(child<QSpinBox>(page.get(), "symbol_timeout_spin_box")->value(), 25);
        EXPECT_TRUE(page->has_unit_data());
    }
}

// Before data the port number decides; after data each row's access flags do, and a value the row's editor
// cannot hold leaves it unwritable; the port profile keeps the port's enabling, never on port 1.
TEST(InterfacesPage, EnablingByPortThenByAccessFlags)
{
    using T_Change = std::function<void(T_MeterValue_HDLCSetup&)>;
    const T_Change presets = [](T_MeterValue_HDLCSetup&) {};
    const T_Change all_writable = [](T_MeterValue_HDLCSetup& port) {
        for (auto* field : {&port.SerialSpeed, &port.MaxInfoFieldSize_Receive, &port.MaxInfoFieldSize_Transmit,
                            &port.TimeOut_InterOctet_MS, &port.TimeOut_Inactivity_Sec, &port.DeviceAddress})
            field->AccessMode_Write = true;
    };
    struct Case {
        const char* name;
        uint8_t port;
        std::optional<T_Change> read; // no data when empty
        QString rows;
    };
    const Case cases[] = {
        {"optical port without data", 1, std::nullopt, "0000000"},
        {"RS-485 without data", 2, std::nullopt, "1000001"},
        {"modem port without data", 3, std::nullopt, "1001111"},
        {"second RS-485 without data", 4, std::nullopt, "1000001"},
        {"optical port as the command presets it", 1, presets, "0000000"},
        {"optical port all writable", 1, all_writable, "1111110"},
        {"RS-485 as preset", 2, presets, "1000001"},
        {"modem port as preset", 3, presets, "1111111"},
        {"second RS-485 as preset", 4, presets, "1000001"},
        {"receive field absent", 3, [](auto& p) { p.MaxInfoFieldSize_Receive.AccessMode_Present = false; },
         "1011111"},
        {"transmit field read only", 3, [](auto& p) { p.MaxInfoFieldSize_Transmit.AccessMode_Write = false; },
         "1101111"},
        {"address read only", 3, [](auto& p) { p.DeviceAddress.AccessMode_Write = false; }, "1111101"},
        {"receive field 4000", 3, [](auto& p) { p.MaxInfoFieldSize_Receive.SetGood(4000); }, "1011111"},
        {"address 16383", 3, [](auto& p) { p.DeviceAddress.SetGood(16383); }, "1111101"},
        {"speed code 12", 3, [](auto& p) { p.SerialSpeed.SetGood(12); }, "0111111"},
        {"speed not read", 3, [](auto& p) { p.SerialSpeed.SetBad(Korvel::System::C_ERC_TimeOut); }, "1111111"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto page = meter_page(c.port);
        page->fill("U", C_UnitState_Idle);
        if (c.read) {
            T_MeterScript script = ports_read([&c](T_ScriptCmd_GetInterfaces& cmd) {
                T_MeterValue_HDLCSetup* ports[] = {&cmd.P1_IRPort, &cmd.P2_RS485_1, &cmd.P3_HDLC, &cmd.P4_RS485_2};
                (*c.read)(*ports[c.port - 1]);
            });
            page->script_has_result("U", script, page.get(), {});
        }
        EXPECT_EQ(enabled_rows(page.get()), c.rows);
    }
}

// A value no editor item or range holds is shown as read, and the editor keeps what it had.
TEST(InterfacesPage, ValuesOutsideTheEditors)
{
    auto page = meter_page(3);
    page->fill("U", C_UnitState_Idle);
    T_MeterScript script = ports_read([](T_ScriptCmd_GetInterfaces& cmd) {
        cmd.P3_HDLC.SerialSpeed.SetGood(12);
        cmd.P3_HDLC.MaxInfoFieldSize_Receive.SetGood(4000);
    });
    page->script_has_result("U", script, page.get(), {});
    EXPECT_EQ(shown(page.get()).mid(0, 3), (QStringList{"Нет данных", "4000", "128"}));
    EXPECT_EQ(child<QLineEdit>(page.get(), "baud_edit")->toolTip(), "# 12");
    EXPECT_EQ(child<QComboBox>(page.get(), "baud_combo_box")->currentIndex(), -1);
    EXPECT_EQ(child<QSpinBox>(page.get(), "recv_field_spin_box")->value(), 32) << "its minimum, not 4000 cut down";
}

// The editors take the limits of the value read, within the 16 bits of the field; before data, the 16 bits.
TEST(InterfacesPage, EditorRangesFollowTheValue)
{
    auto page = meter_page(3);
    page->fill("U", C_UnitState_Idle);
    EXPECT_EQ(range_of(page.get(), "addr_spin_box"), std::make_pair(0, 65535));
    T_MeterScript script = ports_read([](T_ScriptCmd_GetInterfaces& cmd) {
        cmd.P3_HDLC.TimeOut_Inactivity_Sec.MinValue = 5;
        cmd.P3_HDLC.TimeOut_Inactivity_Sec.MaxValue = 100000;
    });
    page->script_has_result("U", script, page.get(), {});
    const std::pair<const char*, std::pair<int, int>> ranges[] = {
        {"recv_field_spin_box", {32, 2030}},    {"send_field_spin_box", {32, 2030}},
        {"symbol_timeout_spin_box", {20, 6000}}, {"wait_timeout_spin_box", {5, 65535}},
        {"addr_spin_box", {16, 16381}},
    };
    for (const auto& [spin, range] : ranges)
        EXPECT_EQ(range_of(page.get(), spin), range) << spin;
}

// Each unit keeps its own read; fill redraws only another unit, a result only the shown one; a failed
// script changes no cache; a removed unit shows nothing.
TEST(InterfacesPage, KeepsAReadPerUnit)
{
    auto page = meter_page(3);
    const auto read = [&page](const QString& unit, uint64_t address, bool ok = true) {
        T_MeterScript script = ports_read([address](T_ScriptCmd_GetInterfaces& cmd) {
            cmd.P3_HDLC.DeviceAddress.SetGood(address);
        });
        script.Result = ok;
        page->script_has_result(unit, script, page.get(), {});
    };
    auto* addr_check = child<QCheckBox>(page.get(), "addr_check_box");
    const auto address = [&page] { return shown(page.get()).at(5); };

    page->fill("A", C_UnitState_Idle);
    read("A", 100);
    EXPECT_EQ(address(), "100");
    addr_check->setChecked(true);
    page->fill("A", C_UnitState_Idle);
    EXPECT_TRUE(addr_check->isChecked()) << "the same unit is not drawn again";
    read("B", 200);
    EXPECT_EQ(address(), "100");
    EXPECT_TRUE(addr_check->isChecked()) << "a result for another unit is only kept";

    page->fill("B", C_UnitState_Idle);
    EXPECT_EQ(address(), "200");
    EXPECT_FALSE(addr_check->isChecked());
    addr_check->setChecked(true);
    read("B", 300, false);
    EXPECT_EQ(address(), "200") << "a failed script changes no cache";
    EXPECT_FALSE(addr_check->isChecked()) << "but the shown unit is drawn again";
    EXPECT_TRUE(page->has_unit_data());

    page->rm_unit("A");
    page->fill("A", C_UnitState_Idle);
    EXPECT_EQ(shown(page.get()), (QStringList{"", "", "", "", "", "", "", ""}));
    EXPECT_EQ(enabled_rows(page.get()), "1001111");
    EXPECT_FALSE(page->has_unit_data());
}

// Reading asks for the ports with one command of the meter itself.
TEST(InterfacesPage, ReadsThePortsWithOneCommand)
{
    auto page = meter_page(2);
    Requests requests(*page);
    page->fill("U", C_UnitState_Idle);
    page->update();
    EXPECT_EQ(requests.lines, QStringList{"U|8"});
}

// In module mode the page reads only the module's HDLC settings, keeps every editor off and hides the rows a
// module does not report; the master mode is never read there, so the page never holds all its data.
TEST(InterfacesPage, ModuleModeShowsTheModulePort)
{
    T_InterfacesWidget page(nullptr, nullptr, 2, C_DevType_CM);
    Requests requests(page);
    page.fill("U", C_UnitState_Idle);
    const auto hidden = [&page] {
        return child<QWidget>(&page, "timeout_group")->isHidden() &&
               child<QWidget>(&page, "master_slave_label")->isHidden() &&
               child<QWidget>(&page, "master_slave_edit")->isHidden();
    };
    EXPECT_EQ(enabled_rows(&page), "0000000");
    EXPECT_TRUE(hidden());
    const auto* area = child<QScrollArea>(&page, "interfaces_scroll_area");
    EXPECT_GE(area->height(), 260) << "at least as the form has it; more for a larger font";
    EXPECT_EQ(area->minimumHeight(), area->maximumHeight());

    page.update();
    EXPECT_EQ(requests.lines, QStringList{"U|12"});
    T_MeterScript script;
    auto* cmd = static_cast<T_ScriptCmd_CM_GetSettings*>(script.AddNewItem(Korvel::Elmeter::C_SCTag_CM_Get));
    ASSERT_TRUE(requests.module_reads.has_value());
    EXPECT_EQ(requests.module_reads->size(), 1u);
    answer(cmd->HDLCSettings, 17);
    page.script_has_result("U", script, &page, {});
    EXPECT_EQ(shown(&page), (QStringList{"9600", "128", "128", "25", "120", "17", "HDLC", ""}));
    EXPECT_EQ(enabled_rows(&page), "0000000");
    EXPECT_TRUE(hidden());
    EXPECT_FALSE(page.has_unit_data());
}

// ================= through the frame, on the test meter =================

// A one-phase meter of the maker with four ports and the master mode.
const std::string ldn_four_ports = "ZRCOVRA1120044123456";

void shoot(QWidget* page, const QString& name)
{
    page->resize(page->sizeHint());
    page->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page));
    EXPECT_TRUE(page->grab().save(QDir(OVRA_SHOT_DIR).filePath(name)));
}

class InterfacesPageOnMeter : public gui_test::FrameOnMeter {
protected:
    // The unit of the meter, reached as the configurator.
    QString connect_configurator(gui_test::T_MeterOnTcp& meter)
    {
        const QString unit = connect_unit(meter.configurator_params());
        EXPECT_FALSE(unit.isEmpty());
        signals_.lines.clear();
        return unit;
    }

    // Asks the page to read and waits until the unit is idle again.
    void read(T_InterfacesWidget& page, const QString& unit)
    {
        const auto idle = [&] { return signals_.lines.count("state|" + unit + "|1"); };
        const auto before = idle();
        page.update();
        ASSERT_TRUE(gui_test::wait_until([&] { return idle() > before; }, 20000));
    }
};

struct MeterCase {
    const char* name;
    uint8_t port;
    Korvel::Test::S_TestInterfaces interfaces;
    bool profiles_refused;
    QStringList shown;
    QString rows;
};

Korvel::Test::S_TestInterfaces interfaces_with(const std::function<void(Korvel::Test::S_TestInterfaces&)>& change)
{
    Korvel::Test::S_TestInterfaces interfaces;
    change(interfaces);
    return interfaces;
}

class InterfacesPageReadsAPort : public InterfacesPageOnMeter, public ::testing::WithParamInterface<MeterCase> {};

// The configuration page's tree item is marked while the read runs; the page shows the port as the meter
// holds it: 9600 Bd, 128-byte information fields, 25 ms, 120 s, the address 16 + port index in its range.
TEST_P(InterfacesPageReadsAPort, ThroughTheFrame)
{
    const MeterCase& c = GetParam();
    gui_test::T_MeterOnTcp meter(engine_test::IdentificationOf("0044123456", ldn_four_ports));
    Korvel::Test::TestMeter_AddInterfaces(meter.meter, c.interfaces);
    if (c.profiles_refused)
        meter.meter.AddObject(1, "0.0.135.210.0.255", 2, Korvel::Test::T_AxdrWriter().Unsigned(5).Bytes(),
                              {{}, {}});
    const QString unit = connect_configurator(meter);
    EXPECT_EQ(frame->get_interfaces_keeper()->get_interfaces(unit, true),
              (QStringList{"Опто-порт", "RS-485", "Модем", "RS-485 (дополнительный)"}));

    gui_test::PageHost host(*frame, T_ConfigurationWidget::C_CfgTab_Interfaces);
    T_InterfacesWidget page(nullptr, frame->get_interfaces_keeper(), c.port, C_DevType_Meter);
    Requests requests(page);
    host.hold(page);
    page.fill(unit, C_UnitState_Idle);
    read(page, unit);

    EXPECT_EQ(requests.lines, QStringList{unit + "|8"});
    EXPECT_EQ(signals_.of("started"), QStringList{"started|" + unit + "|2|5|0"});
    EXPECT_EQ(shown(&page), c.shown);
    EXPECT_EQ(enabled_rows(&page), c.rows);
    EXPECT_EQ(range_of(&page, "addr_spin_box"), std::make_pair(16, 16381));
    EXPECT_EQ(child<QSpinBox>(&page, "addr_spin_box")->value(), c.shown.at(5).toInt());
    EXPECT_EQ(child<QLabel>(&page, "recv_measure_label")->text(), "байт");
    EXPECT_EQ(child<QLabel>(&page, "send_measure_label")->text(), "байт");
    EXPECT_TRUE(page.has_unit_data());
    EXPECT_TRUE(dialogs.seen.empty());
    shoot(&page, QString("ovra-interfaces-port%1.png").arg(c.port));
}

const QStringList port_fields{"9600", "128", "128", "25", "120"};

INSTANTIATE_TEST_SUITE_P(
    Ports, InterfacesPageReadsAPort,
    ::testing::Values(
        MeterCase{"OpticalPortProfilesRefusedMasterOff", 1,
                  interfaces_with([](auto& i) { i.MasterModeBits = "000"; }), true,
                  port_fields + QStringList{"16", "Нет данных", "Выключен"}, "0000000"},
        MeterCase{"ModemPortMasterOn", 3, {}, false, port_fields + QStringList{"18", "TCP/UDP", "Включен"},
                  "1111111"},
        MeterCase{"ModemPortWithoutProfiles", 3, interfaces_with([](auto& i) { i.HasPortProfiles = false; }),
                  false, port_fields + QStringList{"18", "Не поддерживается", "Включен"}, "1111111"}),
    [](const ::testing::TestParamInfo<MeterCase>& info) { return std::string(info.param.name); });

// A receive information field of 4000 bytes is shown as the meter holds it, and its row cannot be written.
TEST_F(InterfacesPageOnMeter, AFieldOutsideItsRangeIsShownAndNotWritable)
{
    gui_test::T_MeterOnTcp meter(engine_test::IdentificationOf("0044123456", ldn_four_ports));
    Korvel::Test::TestMeter_AddInterfaces(meter.meter);
    meter.meter.AddObject(23, "0.2.22.0.0.255", 6, Korvel::Test::T_AxdrWriter().LongUnsigned(4000).Bytes(),
                          {{Korvel::Test::C_TestClient_Configurator}, {Korvel::Test::C_TestClient_Configurator}});
    const QString unit = connect_configurator(meter);
    gui_test::PageHost host(*frame, T_ConfigurationWidget::C_CfgTab_Interfaces);
    T_InterfacesWidget page(nullptr, frame->get_interfaces_keeper(), 3, C_DevType_Meter);
    host.hold(page);
    page.fill(unit, C_UnitState_Idle);
    read(page, unit);
    EXPECT_EQ(shown(&page).mid(0, 3), (QStringList{"9600", "4000", "128"}));
    EXPECT_EQ(enabled_rows(&page), "1011111");
}

// A module's page reads through its module's session (client 80 + n): one command that asks only for the
// HDLC settings, the module page's tree item marked; the module port is shown with every editor off.
TEST_F(InterfacesPageOnMeter, ModuleModeReadsTheModulePort)
{
    gui_test::T_MeterOnTcp meter;
    Korvel::Test::S_TestModule module;
    module.Number = 1;
    module.Key = metpr_test::Utf8(metpr_test::C_HlsAesKey);
    Korvel::Test::TestMeter_AddModule(meter.meter, module);
    const QString unit = connect_configurator(meter);

    gui_test::PageHost host(*frame, 1, C_CMTab_Interfaces);
    T_InterfacesWidget page(nullptr, nullptr, 2, C_DevType_CM);
    Requests requests(page);
    host.hold(page);
    page.fill(unit, C_UnitState_Idle);
    read(page, unit);

    EXPECT_EQ(requests.lines, QStringList{unit + "|12"});
    ASSERT_TRUE(requests.module_reads.has_value());
    EXPECT_EQ(requests.module_reads->size(), 1u) << "the HDLC settings alone";
    EXPECT_EQ(signals_.of("started"), QStringList{"started|" + unit + "|4|1|9"});
    EXPECT_EQ(meter.meter.Reads(45, "0.0.25.4.0.255", 2), 0u) << "no GPRS settings";
    EXPECT_EQ(shown(&page), (QStringList{"9600", "128", "128", "", "", "17", "Нет данных", ""}));
    EXPECT_EQ(enabled_rows(&page), "0000000");
    EXPECT_TRUE(dialogs.seen.empty());
    shoot(&page, "ovra-interfaces-module.png");
}

// A page with an address to reconnect with, under the host.
class AddressPage : public QWidget {
    Q_OBJECT

public:
    void script_has_result(const QString&, T_MeterScript&, QWidget*, QVariant) {}

signals:
    void has_script_request(const QString& name, T_MeterScript* script, QWidget* waiter, QVariant add_info);
    void need_connection(const QString& name, uint16_t new_addr);
};

class PageHostOnFrame : public gui_test::Frame {};

// The host passes a page's need_connection to the frame, which hands it to the connection page.
TEST_F(PageHostOnFrame, PassesNeedConnectionToTheFrame)
{
    gui_test::PageHost host(*frame, T_ConfigurationWidget::C_CfgTab_Interfaces);
    AddressPage page;
    host.hold(page);
    frame->fill("U", C_TabMode_Cnct, C_TOC_Reader, C_Prot_DLMS, C_MPh_Phases);
    emit page.need_connection("U", 17);
    EXPECT_EQ(gui_test::cnct_shows(cnct()), "browsing|Подключение|Не выбран COM-порт. Выберите порт в списке.");
}

} // namespace

#include "test_t_interfaceswidget.moc"
