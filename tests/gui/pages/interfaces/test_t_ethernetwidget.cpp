#include "engine_fixtures.h"
#include "host_fixtures.h"

#include "pages/interfaces/t_ethernetwidget.h"
#include "pages/interfaces/t_tcpudpsettingswidget.h"
#include "script/zr_scmd_ethernet.h"
#include "test_axdr.h"
#include "test_meter_objects.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

#include <memory>
#include <string>

using namespace Korvel::GUI;
using Korvel::Elmeter::T_MeterScript;
using Korvel::Elmeter::T_ScriptCmd_Ethernet_Get;
using Korvel::Test::S_TestServerChannel;
using Korvel::Test::T_AxdrWriter;
using gui_test::MessageAnswer;
using gui_test::child;

namespace {

QString text_of(QWidget* page, const char* name)
{
    return child<QLineEdit>(page, name)->text();
}

void show_view(QWidget* page, int view)
{
    child<QComboBox>(page, "ch_mode_combo_box")->setCurrentIndex(view);
}

// The tags of every script the page asks for, one line per script: "217|17".
struct Requests {
    explicit Requests(T_EthernetWidget& page)
    {
        QObject::connect(&page, &T_EthernetWidget::has_script_request, &context,
                         [this](const QString&, T_MeterScript* script, QWidget*, QVariant) {
                             QStringList tags;
                             for (unsigned i = 0; script && script->GetItemOnIndex(i); ++i)
                                 tags << QString::number(script->GetItemOnIndex(i)->GetTag());
                             lines << tags.join('|');
                         });
    }
    QStringList lines;
    QObject context;
};

// The rows of the channel table as shown, visible cells separated by '|', line feeds as '/'.
QStringList channel_rows(QWidget* page)
{
    auto* table = child<QTableWidget>(page, "servers_table");
    QStringList rows;
    for (int row = 0; row < table->rowCount(); ++row) {
        QStringList cells;
        for (int column = 1; column < table->columnCount(); ++column)
            cells << (table->item(row, column) ? table->item(row, column)->text().replace('\n', '/') : QString());
        rows << cells.join('|');
    }
    return rows;
}

// The message the call leads to, posted or shown at once; empty when none comes.
QString message_after(const std::function<void()>& call)
{
    MessageAnswer answer;
    call();
    QCoreApplication::processEvents();
    return answer.answered() ? answer.title + "|" + answer.text : QString();
}

// ================= presence, the page alone =================

// A read of the adapter as the engine hands it back, the objects the meter reports present.
T_MeterScript adapter_read(bool mac, bool ip4, bool ip6, bool ok)
{
    T_MeterScript script;
    auto* cmd = static_cast<T_ScriptCmd_Ethernet_Get*>(script.AddNewItem(Korvel::Elmeter::C_SCTag_Ethernet_Get));
    cmd->EthernetMode.SetGood(int64_t{3});
    cmd->MacAddress.Value = L"0012A4C5F6E7";
    cmd->MacAddress.SetGood();
    cmd->MacAddress.AccessMode_Present = mac;
    cmd->IP4_Settings.AccessMode_Present = ip4;
    cmd->IP6_Settings.AccessMode_Present = ip6;
    for (Korvel::Elmeter::T_MeterValue_UInt* value :
         {&cmd->TCPUDPSettings.Port, &cmd->TCPUDPSettings.MSS, &cmd->TCPUDPSettings.MaxConn,
          &cmd->TCPUDPSettings.IATimeOut, &cmd->IP4_Settings.Address, &cmd->IP4_Settings.SubNetMask,
          &cmd->IP4_Settings.GatewayIP, &cmd->IP4_Settings.DNS_Primary, &cmd->IP4_Settings.DNS_Secondary})
        value->SetGood(uint64_t{4});
    script.Result = ok;
    return script;
}

// The record update() gives: the page's own with the TCP/UDP page's inside.
QVariant read_record(T_EthernetWidget& page)
{
    auto* tcpudp = page.findChild<T_TCPUDPSettingsWidget*>();
    const T_WaiterWidget inner{tcpudp, QVariant(), T_WaiterWidget::own_record_index};
    return QVariant::fromValue(T_WaiterWidget{&page, QVariant::fromValue(inner), T_WaiterWidget::own_record_index});
}

// What the reported objects make of the adapter: the absence message after the read, the general view, and
// what a write of the general and of the server view leads to.
TEST(EthernetPage, PresenceOfTheAdapter)
{
    const QString absent = "Сообщение|Адаптер Ethernet отсутствует в устройстве";
    const QString no_data = "Сообщение|Требуется сначала обновить данные";
    const QString no_changes = "Сообщение|Нет изменённых значений для записи";
    const struct {
        bool mac, ip4, ip6, read;
        QString message, mac_shown, general_write, server_write;
    } cases[] = {
        {true, true, false, true, "", "0012A4C5F6E7", "", no_changes},
        {true, true, true, true, absent, "0012A4C5F6E7", "", no_data},
        {true, false, true, true, "", "0012A4C5F6E7", "", ""},
        {true, false, false, true, absent, "0012A4C5F6E7", "", no_data},
        {false, true, false, true, absent, "", no_data, no_changes},
        {false, false, false, true, absent, "", no_data, no_data},
        {true, true, false, false, "", "", no_data, no_data},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mac << c.ip4 << c.ip6 << c.read);
        T_EthernetWidget page(nullptr, nullptr, C_DevType_Meter);
        Requests requests(page);
        page.fill("U", C_UnitState_Idle);
        T_MeterScript script = adapter_read(c.mac, c.ip4, c.ip6, c.read);
        EXPECT_EQ(message_after([&] { page.script_has_result("U", script, &page, read_record(page)); }), c.message);
        EXPECT_EQ(text_of(&page, "mac_addr_edit"), c.mac_shown);
        EXPECT_EQ(text_of(&page, "mode_edit"), c.mac_shown.isEmpty() ? "" : "Сервер/клиент TCP");
        EXPECT_EQ(message_after([&] { page.write(); }), c.general_write);
        show_view(&page, 1);
        EXPECT_EQ(message_after([&] { page.write(); }), c.server_write);
        EXPECT_EQ(child<QTabWidget>(&page, "ip_tab_widget")->currentIndex(), c.ip4 || !c.ip6 ? 0 : 1);
        EXPECT_EQ(requests.lines, QStringList(c.general_write.isEmpty() ? QStringList{"217|17"} : QStringList{}));
    }
}

// A mode the list does not hold chooses no item and is not written; a result for another unit is kept
// without a word or a redraw.
TEST(EthernetPage, UnknownModeAndOtherUnit)
{
    T_EthernetWidget page(nullptr, nullptr, C_DevType_Meter);
    Requests requests(page);
    page.fill("U", C_UnitState_Idle);
    T_MeterScript script = adapter_read(true, false, false, true);
    EXPECT_EQ(message_after([&] { page.script_has_result("V", script, &page, read_record(page)); }), "");
    EXPECT_EQ(text_of(&page, "mac_addr_edit"), "");

    script = adapter_read(true, true, false, true);
    static_cast<T_ScriptCmd_Ethernet_Get*>(script.GetItemOnIndex(0))->EthernetMode.SetGood(int64_t{7});
    page.script_has_result("U", script, &page, read_record(page));
    EXPECT_EQ(child<QComboBox>(&page, "mode_combo_box")->currentIndex(), -1);
    EXPECT_EQ(text_of(&page, "mode_edit"), "");
    EXPECT_EQ(message_after([&] { page.write(); }), "Сообщение|Не выбран режим работы Ethernet-адаптера");
    EXPECT_TRUE(requests.lines.isEmpty());
}

// ================= on the test meter through the frame =================

const std::string a1_obis = "0.0.2.1.128.255";
const std::string a2_obis = "0.0.2.1.129.255";
const std::string base_obis = "0.0.2.1.255.255";
constexpr uint16_t data_class = 1;

const S_TestServerChannel a2_regular{"ASKUE-2", 0, "192.168.10.100", 4059, 1, 1200, "0 8 * *", "hello"};
const S_TestServerChannel a2_reserve{"ASKUE-2-R", 1, "192.168.10.101", 4060, 2, 600, "", ""};

class EthernetOnMeter : public gui_test::FrameOnMeter {
protected:
    void SetUp() override
    {
        gui_test::FrameOnMeter::SetUp();
        dialogs.stop();
    }

    void TearDown() override
    {
        page.reset();
        host.reset();
        gui_test::FrameOnMeter::TearDown();
    }

    // The adapter with its four servers, the base server without an address and with transport 3, under the
    // host of the configuration page's Ethernet tab, connected as the configurator; read once.
    void open_meter()
    {
        Korvel::Test::TestMeter_AddEthernet(meter.meter);
        meter.meter.AddObject(data_class, base_obis, 2,
                              Korvel::Test::TestServerDescription({"Base", 0, "", 0, 3, 900, "30 8 * *", "hi"},
                                                                  {"Base-R", 0, "10.0.0.9", 4061, 1, 60, "", ""}),
                              writable);
        unit = connect_unit(meter.configurator_params());
        ASSERT_FALSE(unit.isEmpty());
        host = std::make_unique<gui_test::PageHost>(*frame, T_ConfigurationWidget::C_CfgTab_Ethernet);
        page = std::make_unique<T_EthernetWidget>(nullptr, nullptr, C_DevType_Meter);
        requests = std::make_unique<Requests>(*page);
        host->hold(*page);
        page->fill(unit, C_UnitState_Idle);
        run(unit, [&] { page->update(); });
    }

    QStringList sets() const
    {
        QStringList lines;
        for (const std::string& line : meter.meter.Exchange())
            if (line.rfind("SET", 0) == 0)
                lines << QString::fromStdString(line);
        return lines;
    }

    // The row of the key selected, "Изменить" clicked and the dialog given a new name, address and port.
    void edit_channel(int row, const QString& name, const QString& address, int port)
    {
        child<QTableWidget>(page.get(), "servers_table")->selectRow(row);
        gui_test::ModalAnswerer answerer([&](QDialog* dialog) {
            child<QLineEdit>(dialog, "name_edit")->setText(name);
            child<QLineEdit>(dialog, "addr_edit")->setText(address);
            child<QSpinBox>(dialog, "port_spin_box")->setValue(port);
            child<QDialogButtonBox>(dialog, "buttonBox")->button(QDialogButtonBox::Ok)->click();
        });
        QTest::mouseClick(child<QPushButton>(page.get(), "ch_button"), Qt::LeftButton);
        ASSERT_TRUE(answerer.answered());
    }

    const Korvel::Test::S_DlmsAccess writable{{Korvel::Test::C_TestClient_Reader,
                                               Korvel::Test::C_TestClient_Configurator},
                                              {Korvel::Test::C_TestClient_Configurator}};
    gui_test::T_MeterOnTcp meter{engine_test::IdentificationOf("0044123456", "ZRCOVRA1120044123456")};
    QString unit;
    std::unique_ptr<gui_test::PageHost> host;
    std::unique_ptr<T_EthernetWidget> page;
    std::unique_ptr<Requests> requests;
};

const QStringList meter_channels = {
    "Сервер АСКУЭ №1/(Основной)|ASKUE-1|192.168.10.100:4059|TCP|1200|Каждый день в 08:00|hello||||||",
    "Сервер АСКУЭ №1/(Дополнительный)|ASKUE-1-R|192.168.10.101:4060|UDP|600|Отсутствует|||||||",
};

// The read shows the mode, the MAC address, the channels with their texts and, in the server view, the
// TCP/UDP setup of the same read.
TEST_F(EthernetOnMeter, ReadShowsTheAdapter)
{
    open_meter();
    EXPECT_EQ(text_of(page.get(), "mode_edit"), "Сервер TCP");
    EXPECT_EQ(child<QComboBox>(page.get(), "mode_combo_box")->currentText(), "Сервер TCP");
    EXPECT_EQ(text_of(page.get(), "mac_addr_edit"), "0012A4C5F6E7");
    show_view(page.get(), 2);
    const QStringList rows = channel_rows(page.get());
    ASSERT_EQ(rows.size(), 8);
    EXPECT_EQ(rows.mid(0, 2), meter_channels);
    EXPECT_EQ(rows[4], "Базовый сервер/(Основной)|Base|-||900|Каждый день в 08:30|hi||||||");
    EXPECT_EQ(rows[6].section('|', 0, 1), "Технологический сервер/(Основной)|Service");
    EXPECT_TRUE(child<QTableWidget>(page.get(), "servers_table")->isColumnHidden(0));
    gui_test::shoot(page.get(), "ovra-ethernet-client.png", QSize(1200, 560));
    show_view(page.get(), 1);
    EXPECT_EQ(text_of(page.get(), "addr_edit"), "192.168.010.005");
    EXPECT_EQ(text_of(page.get(), "port_edit"), "4059");
    gui_test::shoot(page.get(), "ovra-ethernet-server.png", QSize(1200, 560));
    show_view(page.get(), 0);
    gui_test::shoot(page.get(), "ovra-ethernet-general.png", QSize(1200, 560));
}

// A channel edited twice opens with the first edit; "Отменить" drops it. Written, the meter holds the new
// main channel beside the old reserve, and the read-back shows it as current with nothing pending.
TEST_F(EthernetOnMeter, EditedChannelIsWrittenAndReadBack)
{
    open_meter();
    show_view(page.get(), 2);
    edit_channel(0, "Main-1", "10.1.1.1", 5000);
    EXPECT_EQ(channel_rows(page.get())[0].section('|', 7, 8), "Main-1|10.1.1.1:5000");
    child<QTableWidget>(page.get(), "servers_table")->selectRow(0);
    QTest::mouseClick(child<QPushButton>(page.get(), "cncl_button"), Qt::LeftButton);
    EXPECT_EQ(channel_rows(page.get()).mid(0, 2), meter_channels);
    edit_channel(0, "Main-1", "10.1.1.1", 5000);
    edit_channel(0, "Main-2", "10.1.1.2", 5002);

    meter.meter.ClearExchange();
    run(unit, [&] { page->write(); });
    EXPECT_EQ(requests->lines.last(), "217|17");
    EXPECT_EQ(sets(), (QStringList{"SET 1 0.0.2.1.128.255 2", "SET 1 0.0.2.1.129.255 2", "SET 1 0.0.2.1.255.255 2",
                                   "SET 1 0.0.2.1.254.255 2"}));
    EXPECT_EQ(meter.meter.Value(data_class, a1_obis, 2),
              Korvel::Test::TestServerDescription({"Main-2", 0, "10.1.1.2", 5002, 1, 1200, "0 8 * *", "hello"},
                                                  {"ASKUE-1-R", 1, "192.168.10.101", 4060, 2, 600, "", ""}));
    EXPECT_EQ(meter.meter.Value(data_class, a2_obis, 2), Korvel::Test::TestServerDescription(a2_regular, a2_reserve));
    EXPECT_EQ(channel_rows(page.get())[0],
              "Сервер АСКУЭ №1/(Основной)|Main-2|10.1.1.2:5002|TCP|1200|Каждый день в 08:00|hello||||||");
}

// A meter refusing the second server names it; the current column keeps what the meter holds.
TEST_F(EthernetOnMeter, RefusedServerIsReported)
{
    open_meter();
    meter.meter.AddObject(data_class, a2_obis, 2, Korvel::Test::TestServerDescription(a2_regular, a2_reserve),
                          {writable.ReadBy, {}});
    show_view(page.get(), 2);
    edit_channel(2, "Other-2", "10.2.2.2", 6000);
    MessageAnswer answer;
    run(unit, [&] { page->write(); });
    ASSERT_TRUE(answer.wait());
    EXPECT_EQ(answer.title, "Сообщение");
    EXPECT_EQ(answer.text, "Не удалось записать: \nНастройки сервера АСКУЭ №2");
    EXPECT_EQ(channel_rows(page.get())[2].section('|', 0, 2), "Сервер АСКУЭ №2/(Основной)|ASKUE-2|192.168.10.100:4059");
    EXPECT_EQ(meter.meter.Value(data_class, a2_obis, 2), Korvel::Test::TestServerDescription(a2_regular, a2_reserve));
}

// The general view writes the mode alone; the server view writes through the TCP/UDP page, the write and the
// read-back in one script.
TEST_F(EthernetOnMeter, GeneralAndServerWrites)
{
    open_meter();
    meter.meter.ClearExchange();
    child<QComboBox>(page.get(), "mode_combo_box")->setCurrentIndex(5);
    run(unit, [&] { page->write(); });
    EXPECT_EQ(sets(), QStringList{"SET 1 0.0.2.128.0.255 2"});
    EXPECT_EQ(meter.meter.Value(data_class, "0.0.2.128.0.255", 2), T_AxdrWriter().Enum(5).Bytes());
    EXPECT_EQ(text_of(page.get(), "mode_edit"), "Клиент UDP");

    show_view(page.get(), 1);
    meter.meter.ClearExchange();
    child<QSpinBox>(page.get(), "new_port_spin_box")->setValue(4100);
    run(unit, [&] { page->write(); });
    EXPECT_EQ(requests->lines.last(), "217|17");
    EXPECT_EQ(sets(), QStringList{"SET 41 0.3.25.0.0.255 2"});
    EXPECT_EQ(text_of(page.get(), "port_edit"), "4100");
}

} // namespace
