#include "engine_fixtures.h"
#include "pages/connection/cnct_page_fixtures.h"

#include "common/t_settingsmenu.h"
#include "pages/connection/t_cnctwidget.h"
#include "pages/connection/t_comportlistwidget.h"
#include "pages/connection/t_csdsettingswidget.h"
#include "pages/connection/t_ipporttreewidget.h"
#include "shell/t_commonframe.h"
#include "shell/t_framewidget.h"
#include "shell/t_unirwwidget.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSpinBox>
#include <QTabWidget>
#include <QTreeWidget>

#include <algorithm>
#include <functional>
#include <limits>
#include <memory>
#include <optional>

using namespace Korvel::GUI;
using gui_test::named_child;
using gui_test::new_cnct;
using gui_test::PageControls;
using gui_test::pick;
using gui_test::status_prefix;

namespace {

const QString settings_group = QStringLiteral("Настройки способа подключения");
const char* const method_buttons[] = {"optoport_button", "rs_button", "tcp_ip_button", "modem_csd_button",
                                      "rf_module_button"};
const char* const method_tabs[] = {"optoport_tab", "rs_tab", "tcp_ip_tab", "csd_tab", "rf_tab"};
// The serial-port methods' lists in the order of their keys.
const char* const port_tabs[] = {"optoport_tab", "rs_tab", "csd_tab", "rf_tab"};
const char* const port_keys[] = {"optoport_widget", "rs_widget", "csd_widget", "rf_widget"};

// What the page shows of a connection, one "name=value" each, for a readable comparison.
QStringList page_shown(const T_CnctWidget& page)
{
    const PageControls c(&page);
    QStringList checked;
    for (const char* button : method_buttons)
        if (c.method(button)->isChecked())
            checked << button;
    const int tab = c.child<QTabWidget>("cnct_tab_widget")->currentIndex();
    const QString choice = tab == C_CnctMethod_TCP
        ? c.connections()->get_name()
        : QString::fromStdString(c.ports_on(method_tabs[tab])->get_com_port_name());
    const QWidget* transport = c.transport();
    return {"method=" + checked.join(','),
            QString("tab=%1 %2").arg(tab).arg(choice),
            "addr=" + c.edit("addr_edit")->text() + '/' + c.edit("addr_log_edit")->text(),
            QString("timeout=%1").arg(c.child<QSpinBox>("timeout_spin_box")->value()),
            QString("serials=%1/%2 %3")
                .arg(c.edit("serial_meter_edit")->text(), c.edit("serial_display_edit")->text(),
                     c.edit("serial_meter_edit")->isVisibleTo(&page) ? "shown" : "hidden"),
            "client=" + named_child<QComboBox>(c.client(), "type_combo_box")->currentText(),
            QString("transport=%1 %2/%3/%4")
                .arg(named_child<QComboBox>(transport, "type_combo_box")->currentText())
                .arg(named_child<QSpinBox>(transport, "size_send_spin_box")->value())
                .arg(named_child<QSpinBox>(transport, "size_recv_spin_box")->value())
                .arg(named_child<QSpinBox>(transport, "attempts_spin_box")->value()),
            c.method("optoport_button")->isEnabled() ? "editing" : "browsing"};
}

QByteArray file_bytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// ================= the page alone, with config.cfg =================

// A page without a frame over three serial ports (/dev/null stands in for each device) and one saved TCP/IP
// connection; no config.cfg until a test writes one.
class CnctState : public gui_test::WorkFolderTest {
protected:
    void SetUp() override
    {
        WorkFolderTest::SetUp();
        // The row of ttyACM0 comes first and names ttyUSB1 in its description.
        serial.ports = {{"ttyACM0", "/dev/null", "Переходник ttyUSB1", ""},
                        {"ttyUSB1", "/dev/null", "Кабель", ""},
                        {"ttyМетр", "/dev/null", "Оптопорт", ""}};
        gui_test::save_connection({"Щит", "10.1.2.3", 4059});
        build();
    }

    void TearDown() override
    {
        page.reset();
        T_ComPortListWidget::com_ports.clear();
        WorkFolderTest::TearDown();
    }

    void build() { page = std::make_unique<T_CnctWidget>(nullptr, nullptr, &menu, nullptr); }
    // The page built anew over a config.cfg that holds only these keys of its group.
    void restart_with(const QVariantMap& values)
    {
        page.reset();
        QFile::remove(config());
        QSettings settings(config(), QSettings::IniFormat);
        settings.beginGroup(settings_group);
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            settings.setValue(it.key(), it.value());
        settings.endGroup();
        settings.sync();
        build();
    }
    QString config() const { return work_path("config/config.cfg"); }
    QMap<QString, QString> stored() const
    {
        QSettings settings(config(), QSettings::IniFormat);
        settings.beginGroup(settings_group);
        QMap<QString, QString> values;
        for (const QString& key : settings.childKeys())
            values.insert(key, settings.value(key).toString());
        return values;
    }
    PageControls controls() const { return PageControls(page.get()); }
    QStringList chosen_ports() const
    {
        QStringList ports;
        for (const char* tab : port_tabs)
            ports << QString::fromStdString(controls().ports_on(tab)->get_com_port_name());
        return ports;
    }
    int client_kind() const { return named_child<QComboBox>(controls().client(), "type_combo_box")->currentIndex(); }
    // The unit made current as a new connection is: editing.
    void edit_unit(const QString& unit) { page->fill(unit, C_UnitState_None, false, C_TOC_Configurator, C_Prot_DLMS); }
    // "Подключение"; the request is then ended as a cancel would, which keeps what it remembered.
    void press_and_cancel()
    {
        controls().child<QPushButton>("cnct_button")->click();
        page->cancel_has_result(page->get_current_unit(), true);
    }

    gui_test::FakeSerialPorts serial;
    T_SettingsMenu menu{nullptr};
    std::unique_ptr<T_CnctWidget> page;
};

// Without config.cfg: the optical method, every list at the row that set_port("") takes (the first record),
// the public client; building the page writes nothing.
TEST_F(CnctState, AFirstStartShowsTheOpticalMethodTheFirstPortsAndThePublicClient)
{
    EXPECT_EQ(page->get_current_cnct_method(), C_CnctMethod_Optical);
    EXPECT_EQ(controls().child<QTabWidget>("cnct_tab_widget")->currentIndex(), 0);
    ASSERT_EQ(T_ComPortListWidget::com_ports.size(), 3);
    const QString first = T_ComPortListWidget::com_ports.first().name;
    EXPECT_EQ(chosen_ports(), (QStringList{first, first, first, first}));
    EXPECT_EQ(named_child<QComboBox>(controls().client(), "type_combo_box")->currentText(), "Публичный");
    EXPECT_EQ(client_kind(), C_TOC_Public);
    EXPECT_FALSE(QFile::exists(config()));
}

struct RoundTripCase {
    const char* name;
    int method; // the button clicked; -1: none left checked
    QStringList ports; // optical, RS-232/485, CSD, RF
    int kind;
    bool on_finishing; // saved by app_finishing, else as the page goes
    QString special;
    E_ConnectionMethod restored;
};

class CnctRoundTrip : public CnctState, public ::testing::WithParamInterface<RoundTripCase> {};

// The choices go into the page's group on close and come back when the page is built again.
TEST_P(CnctRoundTrip, TheChoicesAreSavedAndRestored)
{
    const RoundTripCase& r = GetParam();
    const PageControls c = controls();
    for (int i = 0; i < 4; ++i)
        c.ports_on(port_tabs[i])->set_port(r.ports[i]);
    c.choose_client(r.kind);
    if (r.method >= 0) {
        c.method(method_buttons[r.method])->click();
    } else {
        for (const char* name : method_buttons) {
            QRadioButton* button = c.method(name);
            button->setAutoExclusive(false);
            button->setChecked(false);
            button->setAutoExclusive(true);
        }
    }
    if (r.on_finishing)
        page->app_finishing();
    else
        page.reset();

    QMap<QString, QString> expected{{"tcp_ip_widget", "10.1.2.3"},
                                    {"type_client_widget", QString::number(r.kind)},
                                    {"special", r.special}};
    for (int i = 0; i < 4; ++i)
        expected.insert(port_keys[i], r.ports[i]);
    EXPECT_EQ(stored(), expected);
    // No codec: Qt escapes the Cyrillic group and port names itself.
    const QByteArray bytes = file_bytes(config());
    EXPECT_TRUE(std::all_of(bytes.cbegin(), bytes.cend(), [](char b) { return static_cast<unsigned char>(b) < 0x80; }))
        << bytes.toStdString();

    page.reset();
    build();
    EXPECT_EQ(page->get_current_cnct_method(), r.restored);
    EXPECT_EQ(controls().child<QTabWidget>("cnct_tab_widget")->currentIndex(), r.restored);
    EXPECT_EQ(chosen_ports(), r.ports);
    EXPECT_EQ(client_kind(), r.kind);
    const auto* csd = page->findChild<T_CSDSettingsWidget*>();
    EXPECT_EQ(csd && csd->isVisibleTo(page.get()), r.restored == C_CnctMethod_CSD);
}

INSTANTIATE_TEST_SUITE_P(
    Choices, CnctRoundTrip,
    ::testing::Values(
        RoundTripCase{"OpticalConfiguratorAsThePageGoes", 0, {"ttyUSB1", "ttyACM0", "ttyМетр", "ttyUSB1"}, 2, false,
                      "0", C_CnctMethod_Optical},
        RoundTripCase{"RsReaderOnFinishing", 1, {"ttyМетр", "ttyUSB1", "ttyACM0", "ttyACM0"}, 1, true, "1",
                      C_CnctMethod_RS},
        RoundTripCase{"TcpIpInitiative", 2, {"ttyACM0", "ttyМетр", "ttyUSB1", "ttyМетр"}, 3, false, "2",
                      C_CnctMethod_TCP},
        RoundTripCase{"TheHiddenCsdBuildsItsPanel", 3, {"ttyUSB1", "ttyUSB1", "ttyМетр", "ttyACM0"}, 0, true, "3",
                      C_CnctMethod_CSD},
        RoundTripCase{"Rf", 4, {"ttyACM0", "ttyACM0", "ttyUSB1", "ttyМетр"}, 0, false, "4", C_CnctMethod_RF},
        RoundTripCase{"NoMethodCheckedIsMinusOne", -1, {"ttyUSB1", "ttyACM0", "ttyACM0", "ttyUSB1"}, 1, false, "-1",
                      C_CnctMethod_Optical}),
    [](const ::testing::TestParamInfo<RoundTripCase>& info) { return std::string(info.param.name); });

struct RestoreCase {
    const char* name;
    QVariantMap stored;
    E_ConnectionMethod method;
    QStringList ports;
    int kind;
};

class CnctRestore : public CnctState, public ::testing::WithParamInterface<RestoreCase> {};

// What a saved group that this page did not write leads to.
TEST_P(CnctRestore, TakesWhatItCanOfTheSavedGroup)
{
    const RestoreCase& r = GetParam();
    restart_with(r.stored);
    EXPECT_EQ(page->get_current_cnct_method(), r.method);
    EXPECT_EQ(chosen_ports(), r.ports);
    EXPECT_EQ(client_kind(), r.kind);
}

const QStringList first_ports{"ttyACM0", "ttyACM0", "ttyACM0", "ttyACM0"};

INSTANTIATE_TEST_SUITE_P(
    Groups, CnctRestore,
    ::testing::Values(
        RestoreCase{"ExactPortNamesFirst",
                    {{"rs_widget", "ttyUSB1"}, {"rf_widget", "ttyМетр"}, {"special", "1"}},
                    C_CnctMethod_RS,
                    {"ttyACM0", "ttyUSB1", "ttyACM0", "ttyМетр"},
                    C_TOC_Public},
        RestoreCase{"APortOfAnotherSystemSelectsNothing",
                    {{"optoport_widget", "COM3"}, {"type_client_widget", "2"}},
                    C_CnctMethod_Optical,
                    {"", "ttyACM0", "ttyACM0", "ttyACM0"},
                    C_TOC_Configurator},
        RestoreCase{"AMethodBeyondTheMethods", {{"special", "7"}}, C_CnctMethod_Optical, first_ports, C_TOC_Public},
        RestoreCase{"NoMethod", {{"special", "-1"}}, C_CnctMethod_Optical, first_ports, C_TOC_Public},
        RestoreCase{"AMethodThatIsNoNumber", {{"special", "RF"}}, C_CnctMethod_Optical, first_ports, C_TOC_Public},
        // The panel keeps the reader it starts with.
        RestoreCase{"AKindBeyondTheKinds", {{"type_client_widget", "4294967295"}}, C_CnctMethod_Optical, first_ports,
                    C_TOC_Reader}),
    [](const ::testing::TestParamInfo<RestoreCase>& info) { return std::string(info.param.name); });

// A port remembered from another system selects nothing, and the page says so when asked to connect.
TEST_F(CnctState, APortOfAnotherSystemIsSaidAtConnect)
{
    restart_with({{"optoport_widget", "COM3"}});
    int requests = 0;
    QObject::connect(page.get(), &T_CnctWidget::has_cnct_request, [&requests] { ++requests; });
    edit_unit("U");
    controls().child<QPushButton>("cnct_button")->click();
    EXPECT_EQ(requests, 0);
    EXPECT_EQ(gui_test::cnct_shows(*page), "editing|Подключение|Не выбран COM-порт. Выберите порт в списке.");
}

// ================= a unit's remembered connection =================

struct StateFillCase {
    const char* name;
    std::function<void(const PageControls&)> choose; // the choices the unit is connected with
    const char* other_method;                        // what the page shows next
    QStringList shows;
};

class CnctFill : public CnctState, public ::testing::WithParamInterface<StateFillCase> {};

// A unit made current in browsing mode shows what it was connected with, whatever the page showed before; the
// method is checked, not chosen anew: no transport or address defaults, no RF notice.
TEST_P(CnctFill, ShowsTheUnitsConnection)
{
    const StateFillCase& f = GetParam();
    const PageControls c = controls();
    menu.default_menu.rf_default_act_triggered(true);
    edit_unit("U");
    f.choose(c);
    press_and_cancel();

    edit_unit("V");
    c.method(f.other_method)->click();
    c.edit("addr_edit")->setText("99");
    c.edit("addr_log_edit")->setText("5");
    c.child<QSpinBox>("timeout_spin_box")->setValue(7000);
    c.edit("serial_meter_edit")->setText("1");
    c.edit("serial_display_edit")->setText("2");
    c.choose_client(C_TOC_Initiative);
    c.choose_hdlc(512, 512, 4);

    page->show();
    gui_test::ModalAnswerer notice([](QDialog* dialog) { dialog->accept(); });
    page->fill("U", C_UnitState_Idle, true, C_TOC_Configurator, C_Prot_DLMS);
    QCoreApplication::processEvents();
    EXPECT_EQ(page_shown(*page), f.shows);
    EXPECT_FALSE(notice.answered());
}

INSTANTIATE_TEST_SUITE_P(
    Methods, CnctFill,
    ::testing::Values(
        StateFillCase{"Optical",
                      [](const PageControls& c) {
                          c.choose_port("optoport_button", "optoport_tab", "ttyUSB1");
                          c.edit("addr_edit")->setText("42");
                          c.edit("addr_log_edit")->setText("3");
                          c.child<QSpinBox>("timeout_spin_box")->setValue(4500);
                          c.choose_client(C_TOC_Configurator);
                          c.choose_hdlc(256, 256, 2);
                      },
                      "rs_button",
                      {"method=optoport_button", "tab=0 ttyUSB1", "addr=42/3", "timeout=4500", "serials=0/0 hidden",
                       "client=Конфигуратор", "transport=HDLC 256/256/2", "browsing"}},
        StateFillCase{"Rs",
                      [](const PageControls& c) {
                          c.choose_port("rs_button", "rs_tab", "ttyМетр");
                          c.choose_client(C_TOC_Public);
                          pick(named_child<QComboBox>(c.transport(), "type_combo_box"), 0);
                      },
                      "optoport_button",
                      {"method=rs_button", "tab=1 ttyМетр", "addr=16383/1", "timeout=3000", "serials=0/0 hidden",
                       "client=Публичный", "transport=IPW 2030/2030/1", "browsing"}},
        StateFillCase{"TcpIp",
                      [](const PageControls& c) {
                          c.choose_connection({"Щит", "10.1.2.3", 4059});
                          c.choose_client(C_TOC_Reader);
                      },
                      "rf_module_button",
                      {"method=tcp_ip_button", "tab=2 Щит", "addr=16383/1", "timeout=3000", "serials=0/0 hidden",
                       "client=Считыватель", "transport=HDLC 2030/2030/1", "browsing"}},
        // The address typed after the RF defaults, and the transport, are the unit's, not the RF rule's.
        StateFillCase{"Rf",
                      [](const PageControls& c) {
                          c.edit("serial_meter_edit")->setText("12345678");
                          c.edit("serial_display_edit")->setText("77");
                          c.choose_port("rf_module_button", "rf_tab", "ttyACM0");
                          c.edit("addr_edit")->setText("31");
                          c.choose_hdlc(128, 128, 2);
                      },
                      "optoport_button",
                      {"method=rf_module_button", "tab=4 ttyACM0", "addr=31/1", "timeout=3000",
                       "serials=12345678/77 shown", "client=Публичный", "transport=HDLC 128/128/2", "browsing"}},
        // The method widgets stay as they were; the rest is the unit's.
        StateFillCase{"CsdLeavesTheMethod",
                      [](const PageControls& c) {
                          c.choose_port("modem_csd_button", "csd_tab", "ttyUSB1");
                          c.edit("addr_edit")->setText("55");
                      },
                      "rs_button",
                      {"method=rs_button", "tab=1 ttyACM0", "addr=55/1", "timeout=3000", "serials=0/0 hidden",
                       "client=Публичный", "transport=HDLC 2030/2030/1", "browsing"}}),
    [](const ::testing::TestParamInfo<StateFillCase>& info) { return std::string(info.param.name); });

// Records the page never makes itself: a relay server or ZigBee gateway shows as TCP/IP; an RS-485 type, no
// type and a record no connection filled leave the method.
TEST_F(CnctState, ShowsTheMethodOfEveryConnectionType)
{
    using namespace Korvel::Elmeter;
    const struct {
        E_ConnectType type;
        const char* checked;
    } cases[] = {{C_ConnectType_ZRS, "tcp_ip_button"},
                 {C_ConnectType_ZigBeeGate, "tcp_ip_button"},
                 {C_ConnectType_RS485, "optoport_button"},
                 {C_ConnectType_Unknown, "optoport_button"},
                 {C_ConnectType_IRH, "optoport_button"}};
    for (const auto& c : cases) {
        controls().method("optoport_button")->click();
        T_GuiConnectParams record;
        record.ConnectType = c.type;
        page->fill_connection_method_widgets(record);
        EXPECT_TRUE(controls().method(c.checked)->isChecked()) << c.type;
        EXPECT_EQ(page_shown(*page).first(), QString("method=") + c.checked) << c.type;
    }
}

// A remembered time-out the box cannot hold raises its maximum, up to the largest the box can take.
TEST_F(CnctState, ALongTimeOutRaisesTheBoxsMaximum)
{
    auto* box = controls().child<QSpinBox>("timeout_spin_box");
    T_GuiConnectParams record;
    for (const uint32_t timeout : {1500000000u, std::numeric_limits<uint32_t>::max(), 3000u}) {
        record.TimeOutRead = timeout;
        page->fill_protocols_widgets(record);
        EXPECT_EQ(box->value(), static_cast<int>(std::min<uint32_t>(timeout, std::numeric_limits<int>::max())));
    }
    EXPECT_EQ(box->maximum(), std::numeric_limits<int>::max());
}

// The remembered connection follows the outcome: moved to the registered name, dropped on a failure, a refusal
// and a removal, kept on a cancel.
TEST_F(CnctState, TheRecordFollowsTheOutcome)
{
    Korvel::Elmeter::T_MeterScript success;
    success.Result = true;
    Korvel::Elmeter::T_MeterScript failure;
    failure.Result = false;
    failure.ResultError.Set_OpenError(L"Нет ответа", L"");

    edit_unit("U");
    controls().edit("addr_edit")->setText("42");
    press_and_cancel();
    ASSERT_TRUE(page->get_unit_params("U"));
    page->script_has_result("U", "Счётчик", success, page.get());
    EXPECT_FALSE(page->get_unit_params("U"));
    ASSERT_TRUE(page->get_unit_params("Счётчик"));
    EXPECT_EQ(page->get_unit_params("Счётчик")->MeterAddress, L"42");
    // The old name shows nothing.
    controls().edit("addr_edit")->setText("43");
    page->fill("U", C_UnitState_Idle, true, C_TOC_Configurator, C_Prot_DLMS);
    EXPECT_EQ(controls().edit("addr_edit")->text(), "43");

    // A unit asked for under a name the page never sent: a record no connection filled.
    page->script_has_result("X", "Y", success, page.get());
    ASSERT_TRUE(page->get_unit_params("Y"));
    EXPECT_EQ(page->get_unit_params("Y")->cnct_method, C_CnctMethod_NotRemembered);

    edit_unit("Счётчик");
    press_and_cancel();
    page->script_has_result("Счётчик", "", failure, page.get());
    EXPECT_FALSE(page->get_unit_params("Счётчик"));
    edit_unit("E");
    press_and_cancel();
    page->connection_failed("E", L"", L"Отказ");
    EXPECT_FALSE(page->get_unit_params("E"));
    edit_unit("F");
    press_and_cancel();
    ASSERT_TRUE(page->get_unit_params("F"));
    page->rm_unit("F");
    EXPECT_FALSE(page->get_unit_params("F"));
}

// ================= the connection tab of the main window, on test meters =================

QTreeWidgetItem* child_named(QTreeWidgetItem* parent, const QString& text)
{
    for (int i = 0; parent && i < parent->childCount(); ++i)
        if (parent->child(i)->text(0) == text)
            return parent->child(i);
    return nullptr;
}

class CnctTab : public gui_test::MainWindowOnMeter {
protected:
    void SetUp() override
    {
        MainWindowOnMeter::SetUp();
        open();
    }
    void TearDown() override
    {
        MainWindowOnMeter::TearDown();
        T_ComPortListWidget::com_ports.clear();
    }

    // The unit's node clicked: the unit frame shows its connection page, browsing.
    void show_unit(const QString& unit) { click(child_named(root(0), unit)); }
    QString line() const { return PageControls(&cnct()).edit("rezult_edit")->text(); }

    // A configurator over 127.0.0.1 with HDLC 128/128/2; the key typed for GMAC goes unused.
    QString connect_over_tcp(const gui_test::T_MeterOnTcp& meter)
    {
        return connect_through_page([&meter](const PageControls& c) {
            c.choose_connection({"Щит 1", "127.0.0.1", meter.tcp->Port()});
            c.edit("addr_edit")->setText("17");
            c.child<QSpinBox>("timeout_spin_box")->setValue(1500);
            c.choose_client(C_TOC_Configurator, QString::fromStdWString(metpr_test::C_HlsAesKey));
            named_child<QCheckBox>(c.client(), "key_hex_check_box")->setChecked(true);
            named_child<QLineEdit>(c.client(), "key_edit")->setText(gmac_key);
            c.choose_hdlc(128, 128, 2);
        });
    }
    // The public client over RS-232/485 at 19200 baud with HDLC 256/256/3.
    QString connect_over_rs(const QString& port)
    {
        return connect_through_page([&port](const PageControls& c) {
            c.choose_port("rs_button", "rs_tab", port);
            for (T_COM_Port& record : T_ComPortListWidget::com_ports)
                if (record.name == port)
                    record.rate = 7;
            c.child<QSpinBox>("timeout_spin_box")->setValue(2500);
            c.choose_client(C_TOC_Public);
            c.choose_hdlc(256, 256, 3);
        });
    }

    static inline const QString gmac_key = QStringLiteral("000102030405060708090A0B0C0D0E0F");
};

// Three units of three meters (the frame names each after its device): over TCP/IP, over RS-232/485 at a
// non-default rate and over the hidden CSD method. Each node clicked shows its unit's connection, locked; the
// CSD unit leaves the method as it was. A new connection starts in editing mode, and config.cfg keeps the
// choices without a password or key.
TEST_F(CnctTab, EachUnitShowsItsOwnConnection)
{
    gui_test::T_MeterOnTcp tcp_meter(engine_test::IdentificationOf("0044000001", "ZRCOVRA1010044000001"));
    tcp_meter.meter.AddClient(metpr_test::C_Configurator, Korvel::Test::E_DlmsAuth::HLS_AES,
                              metpr_test::Utf8(metpr_test::C_HlsAesKey));
    gui_test::T_MeterOnPty rs_meter(engine_test::IdentificationOf("0044000002", "ZRCOVRA1010044000002"));
    gui_test::T_MeterOnPty csd_meter(engine_test::IdentificationOf("0044000003", "ZRCOVRA1010044000003"));
    serial_ports.ports = {{"ttyМетр", rs_meter.port(), "Кабель", ""}, {"ttyCSD", csd_meter.port(), "Модем", ""}};

    const QString tcp_unit = connect_over_tcp(tcp_meter);
    ASSERT_TRUE(tcp_unit.startsWith("ZRCOVRA1010044000001")) << line().toStdString();
    const QString rs_unit = connect_over_rs("ttyМетр");
    ASSERT_TRUE(rs_unit.startsWith("ZRCOVRA1010044000002")) << line().toStdString();
    const QString csd_unit = connect_through_page([](const PageControls& c) {
        // The method a saved "special" of 3 restores; its button is hidden.
        c.choose_port("modem_csd_button", "csd_tab", "ttyCSD");
        c.edit("addr_edit")->setText("17");
        c.child<QSpinBox>("timeout_spin_box")->setValue(3500);
        c.choose_hdlc(2030, 2030, 1);
    });
    ASSERT_TRUE(csd_unit.startsWith("ZRCOVRA1010044000003")) << line().toStdString();
    EXPECT_FALSE(cnct().get_unit_params(new_cnct));

    show_unit(tcp_unit);
    EXPECT_EQ(cnct().get_current_unit(), tcp_unit);
    const auto* csd_panel = cnct().findChild<T_CSDSettingsWidget*>();
    ASSERT_NE(csd_panel, nullptr);
    EXPECT_FALSE(csd_panel->isVisibleTo(&cnct())) << "dialling belongs to the CSD method";
    EXPECT_EQ(page_shown(cnct()),
              (QStringList{"method=tcp_ip_button", "tab=2 Щит 1", "addr=17/1", "timeout=1500", "serials=0/0 hidden",
                           "client=Конфигуратор", "transport=HDLC 128/128/2", "browsing"}));
    show_unit(rs_unit);
    EXPECT_EQ(page_shown(cnct()),
              (QStringList{"method=rs_button", "tab=1 ttyМетр", "addr=16383/1", "timeout=2500", "serials=0/0 hidden",
                           "client=Публичный", "transport=HDLC 256/256/3", "browsing"}));
    EXPECT_EQ(cnct().get_unit_params(rs_unit)->SerialPortRate, 19200u);
    show_unit(csd_unit);
    EXPECT_EQ(page_shown(cnct()),
              (QStringList{"method=rs_button", "tab=1 ttyМетр", "addr=17/1", "timeout=3500", "serials=0/0 hidden",
                           "client=Публичный", "transport=HDLC 2030/2030/1", "browsing"}));

    click(root(0));
    EXPECT_EQ(gui_test::cnct_shows(cnct()), "editing|Подключение|");
    EXPECT_EQ(PageControls(&cnct()).edit("addr_edit")->text(), "16383");

    window->app_finishing();
    QSettings settings(work_path("config/config.cfg"), QSettings::IniFormat);
    settings.beginGroup(settings_group);
    EXPECT_EQ(settings.value("special").toString(), "1");
    EXPECT_EQ(settings.value("rs_widget").toString(), "ttyМетр");
    EXPECT_EQ(settings.value("tcp_ip_widget").toString(), "127.0.0.1");
    const QByteArray config = file_bytes(work_path("config/config.cfg"));
    for (const QString& secret : {QString::fromStdWString(metpr_test::C_HlsAesKey), gmac_key}) {
        const QByteArray bytes = secret.toUtf8();
        for (const QByteArray& form : {bytes, bytes.toHex(), bytes.toHex().toUpper()})
            EXPECT_FALSE(config.contains(form)) << form.toStdString();
    }
}

// A reconnection that fails, and a removal, drop the unit's record: the unit then shows what the page showed.
TEST_F(CnctTab, AFailedReconnectionAndARemovalForgetTheUnitsConnection)
{
    gui_test::T_MeterOnTcp tcp_meter(engine_test::IdentificationOf("0044000001", "ZRCOVRA1010044000001"));
    tcp_meter.meter.AddClient(metpr_test::C_Configurator, Korvel::Test::E_DlmsAuth::HLS_AES,
                              metpr_test::Utf8(metpr_test::C_HlsAesKey));
    gui_test::T_MeterOnPty rs_meter(engine_test::IdentificationOf("0044000002", "ZRCOVRA1010044000002"));
    serial_ports.ports = {{"ttyМетр", rs_meter.port(), "Кабель", ""}};
    const QString tcp_unit = connect_over_tcp(tcp_meter);
    ASSERT_FALSE(tcp_unit.isEmpty()) << line().toStdString();
    const QString rs_unit = connect_over_rs("ttyМетр");
    ASSERT_FALSE(rs_unit.isEmpty()) << line().toStdString();

    // The old name of a unit registered under its device's shows nothing.
    const QStringList rs_shown = page_shown(cnct());
    cnct().fill(new_cnct, C_UnitState_Idle, true, C_TOC_Configurator, C_Prot_DLMS);
    EXPECT_EQ(page_shown(cnct()).mid(0, 7), rs_shown.mid(0, 7));

    show_unit(tcp_unit);
    const PageControls c(&cnct());
    named_child<QLineEdit>(c.client(), "password_edit")->setText("WrongKey_Zr2024!");
    EXPECT_EQ(gui_test::await_connection(*frame().get_frame(), [&c] { c.child<QPushButton>("cnct_button")->click(); }),
              "");
    EXPECT_FALSE(line().startsWith(status_prefix)) << line().toStdString();
    EXPECT_FALSE(cnct().get_unit_params(tcp_unit));
    EXPECT_NE(child_named(root(0), tcp_unit), nullptr) << "the unit stays";

    show_unit(rs_unit);
    const QStringList before = page_shown(cnct());
    show_unit(tcp_unit);
    EXPECT_EQ(cnct().get_current_unit(), tcp_unit);
    EXPECT_EQ(page_shown(cnct()), before);

    tree()->setCurrentItem(child_named(root(0), rs_unit));
    QAction* remove = window->findChild<QAction*>("rm_connection_button");
    remove->setEnabled(true);
    remove->trigger();
    EXPECT_EQ(child_named(root(0), rs_unit), nullptr);
    EXPECT_FALSE(cnct().get_unit_params(rs_unit));
}

// Another page of the unit shown asks for a new meter address: the serial connection is made again with it and
// the unit stays registered.
TEST_F(CnctTab, AnotherPagesAddressReconnectsTheSerialUnitShown)
{
    gui_test::T_MeterOnPty meter(engine_test::IdentificationOf("0044000002", "ZRCOVRA1010044000002"));
    Korvel::Test::T_HdlcTestMeter::S_Behaviour behaviour;
    behaviour.Lower = 42;
    meter.meter.SetBehaviour(behaviour);
    serial_ports.ports = {{"ttyМетр", meter.port(), "Кабель", ""}};
    const QString unit = connect_over_rs("ttyМетр");
    ASSERT_FALSE(unit.isEmpty()) << line().toStdString();
    show_unit(unit);

    meter.meter.ClearTrace();
    const QString registered = gui_test::await_connection(
        *frame().get_frame(), [this, &unit] { emit frame().get_write_widget()->need_connection(unit, 42); });
    EXPECT_EQ(registered, unit);
    EXPECT_TRUE(line().startsWith(status_prefix)) << line().toStdString();
    ASSERT_EQ(root(0)->childCount(), 1);
    EXPECT_EQ(root(0)->child(0)->text(0), unit);
    EXPECT_NE(frame().get_frame()->get_elmeter(unit), nullptr);
    const std::optional<T_GuiConnectParams> kept = cnct().get_unit_params(unit);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->MeterAddress, L"42");
    EXPECT_EQ(kept->cnct_method, C_CnctMethod_RS);
    const std::vector<Korvel::Test::T_HdlcTestMeter::S_TraceItem> trace = meter.meter.Trace();
    const auto first = std::find_if(trace.cbegin(), trace.cend(), [](const auto& item) { return item.FromClient; });
    ASSERT_NE(first, trace.cend());
    ASSERT_FALSE(first->Frame.Dest.empty());
    EXPECT_EQ(first->Frame.Dest.back(), (42 << 1) | 1) << "the lower HDLC address";
}

} // namespace
