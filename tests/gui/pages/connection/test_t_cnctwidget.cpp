/*
 * Tests the connection page in two settings: alone, over a faked list of serial ports in a work
 * folder, and inside a unit frame that talks to a test meter over TCP/IP or a pseudo-terminal. The
 * first group drives the controls by object name through PageControls, and compares the parameters
 * the page builds with connection_fields so that a failure names the field that differs.
 * Parameterised cases each change one thing from a shared optical-reader baseline. Other tests
 * cover RF address derivation, the RF notice, method buttons, browsing locks, one request at a
 * time, remembered parameters, help and pictures. The second group presses "Подключение", waits
 * for the outcome and checks the registered name, the status line, password refusals and
 * cancellation.
 */
#include "engine_fixtures.h"
#include "pages/connection/cnct_page_fixtures.h"

#include "common/t_helphandler.h"
#include "common/t_settingsmenu.h"
#include "pages/connection/t_cnctwidget.h"
#include "pages/connection/t_comportlistwidget.h"
#include "pages/connection/t_ipporttreewidget.h"
#include "test_paths.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

using namespace Korvel::GUI;
using Korvel::Elmeter::T_ConnectParams;
using gui_test::named_child;
using gui_test::new_cnct;
using gui_test::PageControls;
using gui_test::pick;
using gui_test::S_Saved;
using gui_test::save_connection;
using gui_test::T_MeterOnTcp;
using gui_test::TMs;
using gui_test::wait_until;
using gui_test::status_prefix;

namespace {

// Appended to the frame's refusal text when a required field is empty;
// AStartTheFrameRefusesShowsItsTextAndTheHint expects it right after the missing-name text, once
// addr_edit is cleared.
const QString fill_hint = QStringLiteral(". Проверьте, чтобы все требуемые поля были заполнены.");

// The fields of a connection the page writes, one "name=value" each, for a readable comparison.
QStringList connection_fields(const T_ConnectParams& p)
{
    // Wide fields go through fromStdWString, and narrow ones (port name, IP address, IMEI) through
    // fromStdString, which reads them as UTF-8.
    const auto text = [](const std::wstring& value) { return QString::fromStdWString(value); };
    const auto ansi = [](const std::string& value) { return QString::fromStdString(value); };
    // Related fields share one entry (HDLC sizes, serial settings, IP address with port and IMEI,
    // time-outs, RF serials), so one mismatch shows the whole group. A field left off this list is
    // never compared.
    return {QString("ConnectType=%1").arg(p.ConnectType),
            QString("MeterProtocol=%1").arg(p.MeterProtocol),
            QString("MeterTransport=%1").arg(p.MeterTransport),
            QString("ModemTransport=%1").arg(p.ModemTransport),
            QString("ConnectTransport=%1").arg(p.ConnectTransport),
            "MeterAddress=" + text(p.MeterAddress),
            QString("DLMS_HiAddress=%1").arg(p.DLMS_HiAddress),
            QString("DLMS_ClientType=%1").arg(p.DLMS_ClientType),
            QString("DLMS_ClientAddr=%1").arg(p.DLMS_ClientAddr),
            "AutPassword=" + text(p.AutPassword),
            QString("AutPassowrd_IsHex=%1").arg(p.AutPassowrd_IsHex),
            QString("SecMech=%1").arg(p.SecMech),
            "GMAC_Key=" + text(p.GMAC_Key),
            QString("GMAC_Key_IsHex=%1").arg(p.GMAC_Key_IsHex),
            "DLMS_CallingAPTitle=" + text(p.DLMS_CallingAPTitle),
            QString("DLMS_CallingAPTitleIsHex=%1").arg(p.DLMS_CallingAPTitleIsHex),
            QString("DLMS_CalledAPTitleIsHex=%1").arg(p.DLMS_CalledAPTitleIsHex),
            QString("DLMS_AddrSize=%1").arg(p.DLMS_AddrSize),
            QString("HDLC=%1/%2/%3").arg(p.HDLC_MaxSendSize).arg(p.HDLC_MaxReceiveSize).arg(p.HDLC_AttemptsCount),
            "SerialPortName=" + ansi(p.SerialPortName),
            QString("Serial=%1 %2 %3").arg(p.SerialPortRate).arg(p.SerialPortEven).arg(p.SerialPortBits),
            QString("IP=%1:%2 %3").arg(ansi(p.IPAddr)).arg(p.IPPort).arg(ansi(p.IMEI)),
            QString("TimeOuts=%1/%2/%3").arg(p.TimeOutConnect).arg(p.TimeOutRead).arg(p.TimeOutWaitZRS),
            QString("RF=%1/%2").arg(p.RF_SerialNum_Meter).arg(p.RF_SerialNum_Disp)};
}

// ================= the page alone =================

// The record of the one serial port the page's lists show.
T_COM_Port& port_record()
{
    // first() needs a non-empty list, so call this only after the page has listed the fake port.
    // Tests that change rate or parity here change what get_cnct_params reads: rate entry 6 gives
    // 9600, and parity 2 gives even parity with 7 bits.
    return T_ComPortListWidget::com_ports.first();
}

// A page without a frame, over one serial port that can be opened (/dev/null stands in for the device).
class CnctPage : public gui_test::WorkFolderTest {
protected:
    // The fake port list is filled before the page is built, so any listing the page does while it
    // is constructed already sees ttyNULL.
    void SetUp() override
    {
        // The work folder comes first, so the page finds its config folder when it is built.
        WorkFolderTest::SetUp();
        // "ttyNULL" is the name that set_port selects, and "/dev/null" is the path the parameters
        // carry as SerialPortName.
        serial.ports = {{"ttyNULL", "/dev/null", "Нуль-порт", ""}};
        page = std::make_unique<T_CnctWidget>(nullptr, nullptr, &menu, nullptr);
    }

    // The steps run in reverse order of SetUp. The page goes while the menu and the fake ports it
    // may use are still alive.
    void TearDown() override
    {
        // com_ports is static, so rate and parity edits from one test would otherwise reach the
        // next one.
        page.reset();
        T_ComPortListWidget::com_ports.clear();
        WorkFolderTest::TearDown();
    }

    // Drives the menu's handler as if the user switched the RF default action. The page reacts at
    // once, as the address checks in the RF tests show.
    void set_rf_automatic(bool on) { menu.default_menu.rf_default_act_triggered(on); }

    // Declared first, so the enumerator is replaced before the page exists and restored only after
    // the other members are gone.
    gui_test::FakeSerialPorts serial;
    // The page keeps a pointer to this menu, so the menu must outlive the page; TearDown resets
    // the page before members are destroyed.
    T_SettingsMenu menu{nullptr};
    std::unique_ptr<T_CnctWidget> page;
};

// The page is never shown here, so visibility checks use isVisibleTo(page), which ignores whether
// the window itself is shown.
TEST_F(CnctPage, AFreshPageShowsTheOpticalMethodAndTheDefaults)
{
    const PageControls c(page.get());
    EXPECT_EQ(page->get_current_cnct_method(), C_CnctMethod_Optical);
    auto* tabs = c.child<QTabWidget>("cnct_tab_widget");
    EXPECT_EQ(tabs->currentIndex(), 0);
    // With the tab bar hidden, only the method buttons switch tabs, as the toggle test shows.
    EXPECT_TRUE(tabs->tabBar()->isHidden());
    // These controls belong to methods that are not chosen, or are hidden on a fresh page.
    // modem_csd_button is hidden, but tests can still click it.
    for (const char* hidden : {"serial_meter_addr_label", "serial_meter_edit", "serial_display_addr_label",
                               "serial_display_edit", "modem_csd_button", "protocol_label", "protocol_combo_box"})
        EXPECT_FALSE(c.child<QWidget>(hidden)->isVisibleTo(page.get())) << hidden;
    // The default meter address. Later tests show it is restored whenever RF does not derive the
    // address.
    EXPECT_EQ(c.edit("addr_edit")->text(), "16383");
    EXPECT_EQ(c.edit("addr_log_edit")->text(), "1");
    EXPECT_EQ(c.edit("addr_log_edit")->toolTip(), "Адрес логического устройства");
    EXPECT_EQ(c.child<QSpinBox>("timeout_spin_box")->value(), 3000);
    EXPECT_EQ(c.child<QSpinBox>("timeout_spin_box")->suffix(), " мс");
    auto* protocols = c.child<QComboBox>("protocol_combo_box");
    ASSERT_EQ(protocols->count(), 1);
    EXPECT_EQ(protocols->itemText(0), "СПОДЭС");
    // cnct_shows gives "mode|button text|status line". A fresh page is editing, offers
    // "Подключение" and has an empty line.
    EXPECT_EQ(gui_test::cnct_shows(*page), "editing|Подключение|");
    QStringList pages;
    for (int i = 0; i < tabs->count(); ++i)
        pages << tabs->widget(i)->objectName();
    // Tab order matches the method order. Index 0 is optoport_tab, which fits the optical method
    // checked above.
    EXPECT_EQ(pages, (QStringList{"optoport_tab", "rs_tab", "tcp_ip_tab", "csd_tab", "rf_tab"}));
}

// One row of the parameter table. Its name also becomes the test's name.
struct ParamsCase {
    const char* name;
    // Runs after the shared setup, so it can override any part of the baseline.
    std::function<void(const PageControls&)> choose;
    // Edits the baseline expectation in place; an empty lambda keeps it as it is.
    std::function<void(T_ConnectParams&)> expect; // what differs from an optical reader on HDLC 128/128/3
    // When set, get_cnct_params is told this is a reconnection and gets the address; otherwise it
    // gets false and 0.
    std::optional<uint16_t> addr;                 // a reconnection's address
};

// Adds gtest parameters to the page-alone fixture, so every case gets a fresh page and port
// record.
class CnctParams : public CnctPage, public ::testing::WithParamInterface<ParamsCase> {};

// Each case starts from the optical method, a reader with a password, HDLC 128/128/3, the port at entry 6
// ("9600") with even parity.
TEST_P(CnctParams, FollowTheMethodClientAndTransport)
{
    using namespace Korvel::Elmeter;
    // The order matters: the port is chosen and its record changed before the client and
    // transport, and the case's own choice comes last.
    const ParamsCase& p = GetParam();
    const PageControls c(page.get());
    c.ports_on("optoport_tab")->set_port("ttyNULL");
    // Rate entry 6 stands for 9600, as the baseline expects; parity entry 2 gives even parity with
    // 7 data bits.
    port_record().rate = 6;
    port_record().parity = 2;
    // A reader address of 32 follows from this choice. Other cases show public 16, configurator 48
    // and initiative 64.
    c.choose_client(C_TOC_Reader, "Пароль-1");
    c.choose_hdlc(128, 128, 3);
    // Cases that click another method choose HDLC 128/128/3 again after the click, so the
    // transport part of the baseline still holds for them.
    p.choose(c);

    // Fields not set here keep the defaults of T_ConnectParams, and the comparison includes them.
    T_ConnectParams expected;
    expected.ConnectType = C_ConnectType_IRH;
    expected.MeterProtocol = C_MetPr_SPODES;
    expected.MeterTransport = C_TrPr_Ident_HDLC;
    expected.MeterAddress = L"16383";
    expected.DLMS_HiAddress = 1;
    expected.DLMS_ClientType = C_DLMSCln_Reader;
    expected.DLMS_ClientAddr = 32;
    expected.AutPassword = L"Пароль-1";
    expected.HDLC_MaxSendSize = 128;
    expected.HDLC_MaxReceiveSize = 128;
    expected.HDLC_AttemptsCount = 3;
    expected.SerialPortName = "/dev/null";
    expected.SerialPortRate = 9600;
    expected.SerialPortEven = T_ConnectParams::C_ParEven;
    expected.SerialPortBits = T_ConnectParams::C_BitInByte_7;
    p.expect(expected);
    // Builds the parameters the way a connect would. For AReconnectionsAddress this gives
    // MeterAddress 17, although addr_edit holds 99.
    EXPECT_EQ(connection_fields(page->get_cnct_params(p.addr.has_value(), p.addr.value_or(0))),
              connection_fields(expected));
}

// Beyond the listed changes: rate entry 10 gives 115200, entry 40 is outside the list and leaves
// 9600, a logical address of "abc" gives DLMS_HiAddress 0, and the read time-out follows the spin
// box.
const ParamsCase params_cases[] = {
    {"OpticalReaderHdlc", [](const PageControls&) {}, [](T_ConnectParams&) {}, std::nullopt},
    {"NoParity", [](const PageControls&) { port_record().parity = 0; },
     [](T_ConnectParams& e) {
         // Parity entry 0 gives no parity with 8 data bits; only entry 2 selects 7 bits.
         e.SerialPortEven = T_ConnectParams::C_ParNone;
         e.SerialPortBits = T_ConnectParams::C_BitInByte_8;
     },
     std::nullopt},
    {"OddParity", [](const PageControls&) { port_record().parity = 1; },
     [](T_ConnectParams& e) {
         // Odd parity also goes with 8 data bits.
         e.SerialPortEven = T_ConnectParams::C_ParOdd;
         e.SerialPortBits = T_ConnectParams::C_BitInByte_8;
     },
     std::nullopt},
    {"MarkParityGoesAsNone", [](const PageControls&) { port_record().parity = 3; },
     [](T_ConnectParams& e) {
         // Entry 3 is not passed on as its own parity: it goes as none with 8 bits, like entry 0.
         e.SerialPortEven = T_ConnectParams::C_ParNone;
         e.SerialPortBits = T_ConnectParams::C_BitInByte_8;
     },
     std::nullopt},
    {"RateEntry10", [](const PageControls&) { port_record().rate = 10; },
     [](T_ConnectParams& e) { e.SerialPortRate = 115200; }, std::nullopt},
    {"RateOutsideTheListKeeps9600", [](const PageControls&) { port_record().rate = 40; },
     [](T_ConnectParams&) {}, std::nullopt},
    {"ConfiguratorGmac",
     [](const PageControls& c) {
         // Picking the configurator again replaces the reader's password with this one.
         c.choose_client(C_TOC_Configurator, "Ключ-вход");
         // Algorithm entry 1 gives C_SecMech_GMAC, which makes the key and system-title fields
         // part of the parameters.
         pick(named_child<QComboBox>(c.client(), "algorithm_combo_box"), 1);
         // The hex flags are set before the text, and each lands in its *_IsHex field.
         named_child<QCheckBox>(c.client(), "key_hex_check_box")->setChecked(true);
         named_child<QLineEdit>(c.client(), "key_edit")->setText("000102030405060708090A0B0C0D0E0F");
         named_child<QCheckBox>(c.client(), "system_hex_check_box")->setChecked(true);
         // system_label_edit fills DLMS_CallingAPTitle, not a field named after the system.
         named_child<QLineEdit>(c.client(), "system_label_edit")->setText("4B5256304C303031");
     },
     [](T_ConnectParams& e) {
         e.DLMS_ClientType = Korvel::Elmeter::C_DLMSCln_Configurator;
         // Configurator client address.
         e.DLMS_ClientAddr = 48;
         e.AutPassword = L"Ключ-вход";
         e.SecMech = Korvel::Elmeter::C_SecMech_GMAC;
         e.GMAC_Key = L"000102030405060708090A0B0C0D0E0F";
         e.GMAC_Key_IsHex = true;
         e.DLMS_CallingAPTitle = L"4B5256304C303031";
         e.DLMS_CallingAPTitleIsHex = true;
     },
     std::nullopt},
    {"ConfiguratorAes128KeepsTheKeyFieldsAtTheirDefaults",
     [](const PageControls& c) {
         // The key text is typed before AES128 is picked, and it still never reaches GMAC_Key.
         c.choose_client(C_TOC_Configurator, "Ключ-вход");
         named_child<QLineEdit>(c.client(), "key_edit")->setText("не для AES");
         // Algorithm entry 0 maps to C_SecMech_AES128.
         pick(named_child<QComboBox>(c.client(), "algorithm_combo_box"), 0);
     },
     [](T_ConnectParams& e) {
         e.DLMS_ClientType = Korvel::Elmeter::C_DLMSCln_Configurator;
         e.DLMS_ClientAddr = 48;
         e.AutPassword = L"Ключ-вход";
         // GMAC_Key, the hex flags and the calling title stay at their defaults.
         e.SecMech = Korvel::Elmeter::C_SecMech_AES128;
     },
     std::nullopt},
    {"PublicHasNoPassword", [](const PageControls& c) { c.choose_client(C_TOC_Public, "забытый"); },
     [](T_ConnectParams& e) {
         // The public client sends no password, even though one was typed: AutPassword comes out
         // empty.
         e.DLMS_ClientType = Korvel::Elmeter::C_DLMSCln_Public;
         // Public client address.
         e.DLMS_ClientAddr = 16;
         e.AutPassword.clear();
     },
     std::nullopt},
    {"Initiative", [](const PageControls& c) { c.choose_client(C_TOC_Initiative, "Инициатива"); },
     [](T_ConnectParams& e) {
         // The initiative client keeps its password.
         e.DLMS_ClientType = Korvel::Elmeter::C_DLMSCln_Initiative;
         // Initiative client address.
         e.DLMS_ClientAddr = 64;
         e.AutPassword = L"Инициатива";
     },
     std::nullopt},
    {"Ipw", [](const PageControls& c) { pick(named_child<QComboBox>(c.transport(), "type_combo_box"), 0); },
     [](T_ConnectParams& e) {
         // Transport entry 0 is IPW.
         e.MeterTransport = Korvel::Elmeter::C_TrPr_Ident_IPW;
         // IPW sends fixed sizes and one attempt, whatever the HDLC spin boxes hold.
         e.HDLC_MaxSendSize = 2030;
         e.HDLC_MaxReceiveSize = 2030;
         e.HDLC_AttemptsCount = 1;
     },
     std::nullopt},
    {"TcpIpThroughARelayServer",
     [](const PageControls& c) {
         // Protocol 2 is the relay server, with a connect time-out of 5000. save_connection clears
         // the file, so this is the only saved connection. load() rereads it before the TCP/IP
         // button is clicked.
         save_connection({"Реле", "10.0.0.7", 4059, 2, "860001041234567", 5000});
         c.connections()->load();
         c.method("tcp_ip_button")->click();
         // Transport is chosen again after the method click, as in the other method-switching
         // cases.
         c.choose_hdlc(128, 128, 3);
     },
     [](T_ConnectParams& e) {
         // The relay-server protocol appears as ModemTransport ZRS, while MeterTransport stays
         // HDLC.
         e.ConnectType = Korvel::Elmeter::C_ConnectType_TCP;
         e.ModemTransport = Korvel::Elmeter::C_TrPr_Ident_ZRS;
         // A TCP/IP connection drops the optical port's name and its even/7-bit setting, and goes
         // back to 9600, no parity and 8 bits.
         e.SerialPortName.clear();
         e.SerialPortRate = 9600;
         e.SerialPortEven = T_ConnectParams::C_ParNone;
         e.SerialPortBits = T_ConnectParams::C_BitInByte_8;
         e.IPAddr = "10.0.0.7";
         e.IPPort = 4059;
         e.IMEI = "860001041234567";
         // The saved connection's timeout becomes TimeOutConnect; TimeOutRead keeps its default.
         e.TimeOutConnect = 5000;
     },
     std::nullopt},
    {"CsdWaitsForTheDial",
     [](const PageControls& c) {
         // Each method tab has its own port list, so the CSD tab's list gets ttyNULL after the
         // click.
         c.method("modem_csd_button")->click();
         c.ports_on("csd_tab")->set_port("ttyNULL");
         // wait_spin_box feeds TimeOutWaitZRS.
         c.child<QSpinBox>("wait_spin_box")->setValue(120000);
         c.choose_hdlc(128, 128, 3);
     },
     [](T_ConnectParams& e) { e.TimeOutWaitZRS = 120000; }, std::nullopt},
    {"RfCarriesTheSerialNumbers",
     [](const PageControls& c) {
         // The serial numbers are typed before RF is chosen. The address is then derived from the
         // meter serial when RF is clicked.
         c.edit("serial_meter_edit")->setText("12345678");
         // "77x" is not a number, so RF_SerialNum_Disp keeps its default.
         c.edit("serial_display_edit")->setText("77x");
         c.method("rf_module_button")->click();
         c.ports_on("rf_tab")->set_port("ttyNULL");
         c.choose_hdlc(128, 128, 3);
     },
     [](T_ConnectParams& e) {
         e.ConnectType = Korvel::Elmeter::C_ConnectType_RF;
         // 12345678 gives 5698: the cases fit the last four digits plus 20, that is 5678 + 20.
         e.MeterAddress = L"5698";
         e.RF_SerialNum_Meter = 12345678;
     },
     std::nullopt},
    {"AReconnectionsAddress", [](const PageControls& c) { c.edit("addr_edit")->setText("99"); },
     [](T_ConnectParams& e) { e.MeterAddress = L"17"; }, 17},
    {"ALogicalAddressThatIsNoNumber", [](const PageControls& c) { c.edit("addr_log_edit")->setText("abc"); },
     [](T_ConnectParams& e) { e.DLMS_HiAddress = 0; }, std::nullopt},
    {"ReadTimeOut", [](const PageControls& c) { c.child<QSpinBox>("timeout_spin_box")->setValue(45000); },
     [](T_ConnectParams& e) { e.TimeOutRead = 45000; }, std::nullopt},
};

// Each instance is named after the case's name field, so a failure reads as
// Cases/CnctParams.FollowTheMethodClientAndTransport/NoParity.
INSTANTIATE_TEST_SUITE_P(Cases, CnctParams, ::testing::ValuesIn(params_cases),
                         [](const ::testing::TestParamInfo<ParamsCase>& info) { return std::string(info.param.name); });

// automatic is the RF menu setting, serial is the text typed as the meter serial, and addr is the
// address expected after RF is clicked.
struct RfAddrCase {
    const char* name;
    bool automatic;
    QString serial;
    QString addr;
};

class RfAddress : public CnctPage, public ::testing::WithParamInterface<RfAddrCase> {};

// Choosing RF while RF parameters are set automatically takes the address from the meter's serial number.
TEST_P(RfAddress, FollowsTheSerialNumberOnlyWhileRfIsAutomatic)
{
    const RfAddrCase& r = GetParam();
    const PageControls c(page.get());
    // The setting is applied before anything is typed or clicked, so the click sees it.
    set_rf_automatic(r.automatic);
    c.edit("serial_meter_edit")->setText(r.serial);
    // The "1" typed here never survives: every case replaces it, and with RF not automatic it
    // becomes the default 16383.
    c.edit("addr_edit")->setText("1");
    c.method("rf_module_button")->click();
    EXPECT_EQ(c.edit("addr_edit")->text(), r.addr);
    // On RF the meter-serial field is shown, unlike on the fresh optical page.
    EXPECT_TRUE(c.edit("serial_meter_edit")->isVisibleTo(page.get()));
}

// The expectations fit the last four digits plus 20: 5678 gives 5698, 12 gives 32, "12ab" counts
// as 0 and gives 20, and an empty serial leaves the address empty.
INSTANTIATE_TEST_SUITE_P(Serials, RfAddress,
                         ::testing::Values(RfAddrCase{"LastFourDigits", true, "12345678", "5698"},
                                           RfAddrCase{"Short", true, "12", "32"},
                                           RfAddrCase{"Empty", true, "", ""},
                                           RfAddrCase{"NoNumber", true, "12ab", "20"},
                                           RfAddrCase{"NotAutomatic", false, "12345678", "16383"}),
                         [](const ::testing::TestParamInfo<RfAddrCase>& info) { return std::string(info.param.name); });

// The serial number edited afterwards, and the RF setting switched, bring the address along; other methods
// keep the default address.
TEST_F(CnctPage, TheRfAddressFollowsLaterEditsAndTheSetting)
{
    const PageControls c(page.get());
    set_rf_automatic(true);
    c.method("rf_module_button")->click();
    // No serial number yet, so the derived address is empty.
    EXPECT_EQ(c.edit("addr_edit")->text(), "");
    c.edit("serial_meter_edit")->setText("0044001234");
    // setText does not emit editingFinished, so the signal is sent by hand, as a user leaving the
    // field would send it. 0044001234 ends in 1234, so the address becomes 1254.
    emit c.edit("serial_meter_edit")->editingFinished();
    EXPECT_EQ(c.edit("addr_edit")->text(), "1254");
    set_rf_automatic(false);
    // Turning automatic off while on RF puts the default address back.
    EXPECT_EQ(c.edit("addr_edit")->text(), "16383");
    set_rf_automatic(true);
    // Turning it on again derives the address again from the serial still in the field.
    EXPECT_EQ(c.edit("addr_edit")->text(), "1254");

    // A non-RF method puts the default back, even with automatic on.
    c.method("rs_button")->click();
    EXPECT_EQ(c.edit("addr_edit")->text(), "16383");
    EXPECT_FALSE(c.edit("serial_meter_edit")->isVisibleTo(page.get()));
    // On RS the serial field is hidden, and finishing an edit in it leaves the address alone.
    emit c.edit("serial_meter_edit")->editingFinished();
    EXPECT_EQ(c.edit("addr_edit")->text(), "16383");
}

// The RF notice shows only on a page in view while RF is automatic, until its box is ticked.
TEST_F(CnctPage, TheRfNoticeShowsUntilItsBoxIsTicked)
{
    const PageControls c(page.get());
    set_rf_automatic(true);
    // Returns nullopt when no dialog appeared; otherwise the title, the three labels and the box
    // text with " +" or " -" for its state.
    const auto choose_rf = [&c](bool tick) {
        std::optional<QStringList> seen;
        // Answers a modal dialog: it records what was shown, sets the box as asked and accepts.
        gui_test::ModalAnswerer answer([&seen, tick](QDialog* dialog) {
            seen = QStringList{dialog->windowTitle()};
            for (const char* label : {"title_label", "main_label", "add_label"})
                *seen << dialog->findChild<QLabel*>(label)->text();
            auto* box = dialog->findChild<QCheckBox*>("flag_check_box");
            *seen << box->text() + (box->isChecked() ? " +" : " -");
            box->setChecked(tick);
            dialog->accept();
        });
        // Optical first, so that the RF click is a change of method.
        c.method("optoport_button")->click();
        c.method("rf_module_button")->click();
        // Lets any pending event reach the dialog before the result is read.
        QCoreApplication::processEvents();
        return seen;
    };

    // The page has not been shown yet, so no notice appears, even with automatic on.
    EXPECT_EQ(choose_rf(true), std::nullopt) << "a page out of view shows none";
    page->show();
    const QStringList notice{"Сообщение", "Выбран способ подключения Модуль RF.",
                             "Включена автоматическая установка параметров RF.",
                             "Чтобы отключить автоматическую установку параметров, перейдите в меню Настройки",
                             "Не показывать сообщение до следующего запуска -"};
    // Unticked, so the next RF choice shows it again.
    EXPECT_EQ(choose_rf(false), notice);
    // The box was unchecked when shown, and is now ticked.
    EXPECT_EQ(choose_rf(true), notice);
    // Ticked once, the notice stays away.
    EXPECT_EQ(choose_rf(false), std::nullopt);
    set_rf_automatic(false);
    // With automatic off there is no notice, whatever the box says.
    EXPECT_EQ(choose_rf(false), std::nullopt);
}

// An assistive client checks a method by the button's toggle action, with no click: the page switches as for a
// click. A click that changes the method runs the choice once, a click on the method already chosen once too
// (each RF choice shows the notice once, counted by a driver that answers every one).
TEST_F(CnctPage, TheMethodButtonsSwitchThePageOnToggledOncePerChange)
{
    const PageControls c(page.get());
    set_rf_automatic(true);
    page->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
    // notices counts every modal dialog the timer answers, which makes the number of RF notices
    // the count of RF choices.
    int notices = 0;
    QTimer answer;
    // Polls every 10 ms instead of using ModalAnswerer, so that every dialog is answered and
    // counted, however many appear.
    QObject::connect(&answer, &QTimer::timeout, [&notices] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            ++notices;
            dialog->accept();
        }
    });
    answer.start(10);
    const auto tab = [&c] { return c.child<QTabWidget>("cnct_tab_widget")->currentWidget()->objectName(); };

    // Assistive clients reach the button through its accessible interface; its toggle action
    // checks it without a click.
    QAccessibleInterface* rf = QAccessible::queryAccessibleInterface(c.method("rf_module_button"));
    ASSERT_TRUE(rf->actionInterface()->actionNames().contains(QAccessibleActionInterface::toggleAction()));
    rf->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    // Waits so the timer can answer the notice this choice raises.
    QTest::qWait(300);
    EXPECT_EQ(tab(), "rf_tab");
    // The page is shown, so isVisible is used here instead of isVisibleTo.
    EXPECT_TRUE(c.edit("serial_meter_edit")->isVisible());
    EXPECT_EQ(notices, 1);

    // toggle() checks the button with no click, and the page still switches tab.
    c.method("tcp_ip_button")->toggle();
    EXPECT_EQ(tab(), "tcp_ip_tab");
    EXPECT_FALSE(c.edit("serial_meter_edit")->isVisible());

    // A real mouse click back to RF raises the notice once more.
    QTest::mouseClick(c.method("rf_module_button"), Qt::LeftButton);
    QTest::qWait(100);
    EXPECT_EQ(tab(), "rf_tab");
    EXPECT_EQ(notices, 2);
    // Clicking RF when RF is already chosen runs the choice again: one more notice.
    c.method("rf_module_button")->click();
    QTest::qWait(100);
    EXPECT_EQ(notices, 3);
    // Space on the focused radio button checks it. No notice is expected, so the tab is read at
    // once.
    c.method("optoport_button")->setFocus();
    QTest::keyClick(c.method("optoport_button"), Qt::Key_Space);
    EXPECT_EQ(tab(), "optoport_tab");
    EXPECT_EQ(notices, 3);
}

// Browsing locks the choices that made the unit's connection; the address, time-out and client stay open.
TEST_F(CnctPage, BrowsingLocksTheMethodAndItsPorts)
{
    const PageControls c(page.get());
    // CSD is chosen so that its wait_spin_box is among the controls that browsing must lock.
    c.method("modem_csd_button")->click();
    c.edit("addr_edit")->setText("42");
    // The typed address 42 must survive the switch into browsing.
    page->set_browsing_mode(true);
    QStringList locked;
    for (const char* name : {"optoport_button", "rs_button", "tcp_ip_button", "modem_csd_button", "rf_module_button",
                             "protocol_combo_box", "addr_log_edit", "serial_meter_edit", "serial_display_edit",
                             "com_port_list", "ip_port_add_button", "wait_spin_box"})
        if (!c.child<QWidget>(name)->isEnabled())
            locked << name;
    // The count proves all twelve are locked; the message lists those that are, so the missing
    // ones show by their absence.
    EXPECT_EQ(locked.size(), 12) << locked.join(' ').toStdString();
    // The transport type is locked too, while the client type stays open.
    EXPECT_FALSE(named_child<QWidget>(c.transport(), "type_combo_box")->isEnabled());
    for (const char* open : {"addr_edit", "timeout_spin_box"})
        EXPECT_TRUE(c.child<QWidget>(open)->isEnabled()) << open;
    EXPECT_TRUE(named_child<QWidget>(c.client(), "type_combo_box")->isEnabled());
    EXPECT_EQ(c.edit("addr_edit")->text(), "42");

    // Leaving browsing unlocks the controls and puts the default address back, replacing 42.
    page->set_browsing_mode(false);
    EXPECT_TRUE(c.method("rs_button")->isEnabled());
    EXPECT_TRUE(c.child<QWidget>("wait_spin_box")->isEnabled());
    EXPECT_EQ(c.edit("addr_edit")->text(), "16383");
}

// A connection through a serial port asks only when the port can be opened, and says why not in its line.
TEST_F(CnctPage, AMissingSerialPortIsSaidOnThePageAndNothingIsAsked)
{
    const PageControls c(page.get());
    int requests = 0;
    QObject::connect(page.get(), &T_CnctWidget::has_cnct_request, [&requests] { ++requests; });
    // The page shows unit "U", so a reconnection for "U" would otherwise be allowed.
    page->fill("U", C_UnitState_None, false, C_TOC_Configurator, C_Prot_DLMS);

    // Row -1 leaves no port selected in the optical list.
    c.ports_on("optoport_tab")->findChild<QListWidget*>("com_port_list")->setCurrentRow(-1);
    c.child<QPushButton>("cnct_button")->click();
    EXPECT_EQ(gui_test::cnct_shows(*page), "editing|Подключение|Не выбран COM-порт. Выберите порт в списке.");

    // A port remembered from another machine: listed, but nowhere on this one.
    c.ports_on("optoport_tab")->set_port("ttyNULL");
    // The record still names ttyNULL, but clearing the fake list means the system no longer has
    // it, so the message names the port as missing.
    port_record().local_name = "COM3";
    serial.ports.clear();
    c.child<QPushButton>("cnct_button")->click();
    EXPECT_EQ(gui_test::cnct_shows(*page),
              "editing|Подключение|COM-порт ttyNULL не найден в системе. Подключите устройство и обновите список "
              "портов.");
    // A reconnection fails the same check. No request goes out, and nothing is remembered for "U".
    page->need_connection("U", 5);
    EXPECT_EQ(requests, 0);
    EXPECT_FALSE(page->get_unit_params("U"));
}

// A request goes once; while it is under way neither button nor a reconnection sends another, for this
// unit or any other. Reconnections are for serial connections of the unit shown.
TEST_F(CnctPage, OneRequestAtATimeAndReconnectionsOnlyOverSerialPortsOfTheUnitShown)
{
    const PageControls c(page.get());
    // Holds the unit name and the meter address of each request, so the test can tell which call
    // sent one.
    std::vector<std::pair<QString, QString>> requests; // name, meter address
    QObject::connect(page.get(), &T_CnctWidget::has_cnct_request,
                     [&requests](const QString& name, const T_ConnectParams& params) {
                         requests.emplace_back(name, QString::fromStdWString(params.MeterAddress));
                     });
    c.ports_on("optoport_tab")->set_port("ttyNULL");
    page->fill("U", C_UnitState_None, false, C_TOC_Configurator, C_Prot_DLMS);

    // "V" is not the unit shown, so nothing is sent.
    page->need_connection("V", 21);
    EXPECT_TRUE(requests.empty()) << "a unit not shown";
    // The reconnection address 21 replaces the address in the field, as the recorded pair shows.
    page->need_connection("U", 21);
    // The button, the slot called directly, another unit being shown and its reconnection all come
    // while U's request is under way, and all of them send nothing.
    c.child<QPushButton>("cnct_button")->click();
    page->cnct_button_clicked();
    page->fill("W", C_UnitState_Idle, true, C_TOC_Configurator, C_Prot_DLMS);
    page->cnct_button_clicked();
    page->need_connection("W", 22);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0], std::make_pair(QString("U"), QString("21")));
    // W was filled in browsing mode; the button offers "Подключение" again but stays idle.
    EXPECT_EQ(gui_test::cnct_shows(*page), "browsing|Подключение|");

    // Ends U's request, so any later silence comes from the method, not from a request still under
    // way.
    page->cancel_has_result("U", true);
    for (const char* method : {"tcp_ip_button", "rf_module_button"}) {
        // Browsing locks the method buttons, so it is switched off before each click.
        page->set_browsing_mode(false);
        c.method(method)->click();
        page->need_connection("W", 23);
    }
    // Neither TCP/IP nor RF lets the shown unit W reconnect.
    EXPECT_EQ(requests.size(), 1u);
}

// The unit's remembered connection carries the checked method with the port or connection it went through.
TEST_F(CnctPage, TheRequestRemembersTheCheckedMethodAndItsChoice)
{
    const PageControls c(page.get());
    // The default protocol 0 and timeout 1500 apply. This is the only saved connection, and the
    // list selects it.
    save_connection({"Щит 4", "127.0.0.1", 4059});
    c.connections()->load();
    c.ports_on("rs_tab")->set_port("ttyNULL");
    page->fill("U", C_UnitState_None, false, C_TOC_Configurator, C_Prot_DLMS);
    c.method("rs_button")->click();
    c.child<QPushButton>("cnct_button")->click();
    std::optional<T_GuiConnectParams> kept = page->get_unit_params("U");
    ASSERT_TRUE(kept);
    // RS is remembered with its port name. The selected TCP/IP connection is kept as well, even
    // though it was not used.
    EXPECT_EQ(kept->cnct_method, C_CnctMethod_RS);
    EXPECT_EQ(kept->com_port_name, "ttyNULL");
    EXPECT_EQ(kept->ip_connection_name, "Щит 4");
    // The remembered parameters are the same fields a fresh build gives.
    EXPECT_EQ(connection_fields(*kept), connection_fields(page->get_cnct_params(false, 0)));

    // A failed connection drops what was remembered for the unit.
    page->connection_failed("U", L"", L"Отказ");
    EXPECT_FALSE(page->get_unit_params("U"));
    c.method("tcp_ip_button")->click();
    c.child<QPushButton>("cnct_button")->click();
    kept = page->get_unit_params("U");
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->cnct_method, C_CnctMethod_TCP);
    // Under TCP/IP the remembered port name is empty.
    EXPECT_EQ(kept->com_port_name, "");
    // Removing the unit drops its parameters too.
    page->rm_unit("U");
    EXPECT_FALSE(page->get_unit_params("U"));
}

// Help opens the page's topic; without a help handler nothing opens.
TEST_F(CnctPage, HelpOpensTheConnectionTopic)
{
    gui_test::FakeViewer viewer;
    // This page has no help handler, so no viewer starts; the one start awaited below comes from
    // the second page.
    page->help();
    QObject window;
    T_HelpHandler handler(&window, QStringLiteral("/opt/ovra/documentation/Ovra-Setup3.chm"));
    T_CnctWidget helped(nullptr, nullptr, nullptr, &handler);
    helped.help();
    const QList<QStringList> starts = viewer.wait_for_starts(1);
    ASSERT_EQ(starts.size(), 1);
    // mid(1) skips the first argument of the start and compares the rest: the page option, the
    // topic and the help file.
    EXPECT_EQ(starts[0].mid(1),
              (QStringList{"-showPage", "/Single_connection.html", "/opt/ovra/documentation/Ovra-Setup3.chm"}));
}

// The page as a person sees it: fresh, on RF with its serial numbers, with the transport group open and
// scrolled to, and on CSD.
TEST_F(CnctPage, LooksRightInEachMethod)
{
    const PageControls c(page.get());
    // Off, so that no RF notice blocks the shown page when RF is clicked.
    set_rf_automatic(false);
    page->resize(837, 641);
    page->show();
    // Lets pending layout and paint events run, then saves the page as it now looks under the file
    // name given.
    const auto shoot = [this](const char* file) {
        QCoreApplication::processEvents();
        const QImage image = page->grab().toImage();
        ASSERT_FALSE(image.isNull());
        EXPECT_TRUE(image.save(QDir(TestPath_ShotDir()).filePath(file)));
    };
    shoot("ovra-connection-page-fresh.png");

    c.method("rf_module_button")->click();
    c.edit("serial_meter_edit")->setText("0044001234");
    c.edit("serial_display_edit")->setText("5512");
    shoot("ovra-connection-page-rf-serials.png");

    c.choose_client(C_TOC_Configurator);
    pick(named_child<QComboBox>(c.client(), "algorithm_combo_box"), 1);
    // Opening the transport group makes the page scroll to it; the picture is taken only once the
    // bar has reached its maximum, waiting up to 2000 ms.
    named_child<QPushButton>(c.transport(), "hide_info_button")->click();
    QScrollBar* bar = c.child<QScrollArea>("scroll")->verticalScrollBar();
    EXPECT_TRUE(wait_until([bar] { return bar->isVisible() && bar->value() == bar->maximum(); }, 2000));
    shoot("ovra-connection-page-rf.png");

    c.method("modem_csd_button")->click();
    // A success text in the status line, so the CSD picture shows a filled line.
    page->set_log_edit("Статус подключения  к устройству: Выполнено успешно");
    shoot("ovra-connection-page-csd.png");
}

// ================= through the unit frame, on the test meter =================

// The frame's page showing a new connection in editing mode, as the main window leaves it, with the
// requests it sends counted.
class CnctOnMeter : public gui_test::FrameOnMeter {
protected:
    void SetUp() override
    {
        FrameOnMeter::SetUp();
        // Every request the page sends is counted for all tests of this fixture.
        QObject::connect(&cnct(), &T_CnctWidget::has_cnct_request, [this] { ++requests; });
        show(new_cnct, true);
    }

    // The unit on the page, in editing mode or locked as a registered unit is shown.
    void show(const QString& unit, bool editing)
    {
        // Shows the unit on the connection tab as a configurator over DLMS.
        frame->fill(unit, C_TabMode_Cnct, C_TOC_Configurator, C_Prot_DLMS, C_MPh_Phases);
        if (editing) {
            // Editing means unlocked and cleared, as the main window leaves a new connection.
            cnct().set_browsing_mode(false);
            cnct().clearing();
        }
    }
    // A fresh view of the frame's current connection page each time it is called.
    PageControls controls() const { return PageControls(&cnct()); }
    // The TCP/IP method through the saved connection, as the public client.
    void through(const S_Saved& saved)
    {
        controls().choose_connection(saved);
        controls().choose_client(C_TOC_Public);
    }
    // Protocol 0, the transparent default, to the meter's listening port on the local host.
    static S_Saved saved(const T_MeterOnTcp& meter) { return {"Счётчик", "127.0.0.1", meter.tcp->Port()}; }
    // "Подключение", and the outcome; the name the unit was registered under.
    QString press()
    {
        // await_connection returns the registered name, or an empty string when connecting fails,
        // as the refusal tests show.
        return gui_test::await_connection(*frame, [this] { controls().child<QPushButton>("cnct_button")->click(); });
    }
    // rezult_edit is the status line that cnct_shows reports last.
    QString line() const { return controls().edit("rezult_edit")->text(); }
    // "Подключение" with the meter's answer held: the test script waits in the meter.
    void press_held(T_MeterOnTcp& meter)
    {
        // A long read time-out keeps the held answer from timing out while the test waits.
        controls().child<QSpinBox>("timeout_spin_box")->setValue(20000);
        meter.meter.HoldClockReads();
        controls().child<QPushButton>("cnct_button")->click();
        // AwaitHeld is true once the script is waiting in the meter, so the request is under way
        // when the caller goes on.
        EXPECT_TRUE(meter.meter.AwaitHeld());
    }
    // A unit of the meter, registered, shown and pressed to connect again with the answer held.
    QString reconnecting(T_MeterOnTcp& meter)
    {
        // First registers the unit over a normal connection, then shows it locked as a registered
        // unit is shown.
        through(saved(meter));
        const QString device = press();
        EXPECT_FALSE(device.isEmpty()) << line().toStdString();
        show(device, false);
        press_held(meter);
        return device;
    }

    int requests = 0;
};

// Over 127.0.0.1 through a saved connection: one request, the unit registered under its device name, the
// status in the line and the remembered connection moved to the device's name.
TEST_F(CnctOnMeter, ConnectsThroughASavedTcpIpConnection)
{
    T_MeterOnTcp meter;
    through(saved(meter));
    // A second press as the request goes.
    QObject::connect(&cnct(), &T_CnctWidget::has_cnct_request, [this] { cnct().cnct_button_clicked(); });
    const QString device = press();
    ASSERT_FALSE(device.isEmpty()) << line().toStdString();
    // The second press comes from inside the request signal, while the first request is still
    // under way.
    EXPECT_EQ(requests, 1) << "a second press while connecting sends nothing";
    EXPECT_NE(frame->get_elmeter(device), nullptr);
    // The "new" signal carries the device name, the name it replaced and three zeros.
    EXPECT_EQ(signals_.of("new"), QStringList{"new|" + device + "|" + new_cnct + "|0|0|0"});
    EXPECT_TRUE(line().startsWith(status_prefix)) << line().toStdString();
    EXPECT_GT(line().size(), status_prefix.size());
    EXPECT_EQ(gui_test::cnct_shows(cnct()).section('|', 0, 1), "editing|Подключение");
    // What was remembered for the new connection moves to the device's name.
    EXPECT_FALSE(cnct().get_unit_params(new_cnct));
    const std::optional<T_GuiConnectParams> kept = cnct().get_unit_params(device);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->cnct_method, C_CnctMethod_TCP);
    EXPECT_EQ(kept->ip_connection_name, "Счётчик");
    // The port of the saved connection is kept with the rest of the parameters.
    EXPECT_EQ(kept->IPPort, meter.tcp->Port());

    frame->rm_unit(device);
    EXPECT_FALSE(cnct().get_unit_params(device));
}

// Over a serial line: the test meter on the master side of a pseudo-terminal, named as a port of the system.
TEST_F(CnctOnMeter, ConnectsOverASerialLine)
{
    gui_test::T_MeterOnPty meter;
    // The listed name is the one chosen on the page; the pseudo-terminal's path is what the
    // parameters carry.
    serial_ports.ports = {{"ttyМетр", meter.port(), "Кабель", ""}};
    controls().choose_port("rs_button", "rs_tab", "ttyМетр");
    controls().choose_client(C_TOC_Public);
    const QString device = press();
    ASSERT_FALSE(device.isEmpty()) << line().toStdString();
    EXPECT_EQ(requests, 1);
    EXPECT_TRUE(line().startsWith(status_prefix)) << line().toStdString();
    const std::optional<T_GuiConnectParams> kept = cnct().get_unit_params(device);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->cnct_method, C_CnctMethod_RS);
    EXPECT_EQ(kept->com_port_name, "ttyМетр");
    // com_port_name keeps the listed name, while SerialPortName holds the system path.
    EXPECT_EQ(QString::fromStdString(kept->SerialPortName), meter.port());
}

// A refused password points at the password; a refused line does not. Neither registers anything, and no
// log line holds a password.
TEST_F(CnctOnMeter, OnlyARefusedPasswordPointsAtThePassword)
{
    // A reader's password has at most eight characters.
    const std::wstring password = L"Пароль-7";
    T_MeterOnTcp meter;
    // The meter accepts the reader only with low-level authentication and this password.
    meter.meter.AddClient(metpr_test::C_Reader, Korvel::Test::E_DlmsAuth::LLS, metpr_test::Utf8(password));
    through(saved(meter));
    controls().choose_client(C_TOC_Reader, "Неверный");
    EXPECT_EQ(press(), "");
    // A wrong password gives the password message, and nothing is remembered.
    EXPECT_EQ(gui_test::cnct_shows(cnct()), "editing|Подключение|Проверьте правильность пароля");
    EXPECT_FALSE(cnct().get_unit_params(new_cnct));

    controls().choose_client(C_TOC_Reader, QString::fromStdWString(password));
    const QString device = press();
    EXPECT_FALSE(device.isEmpty()) << line().toStdString();
    // Neither as text nor as the bytes of the wire log.
    const std::wstring logged = log.Text();
    // The wire log is really there, so the absence checks below look at real traffic.
    ASSERT_NE(logged.find(L"[BTx]"), std::wstring::npos);
    for (const QString& secret : {QStringLiteral("Неверный"), QString::fromStdWString(password)}) {
        const QByteArray bytes = secret.toUtf8();
        // Each password is looked for as text and as the upper-case hex of its UTF-8 bytes, with
        // and without spaces.
        for (const QString& form : {secret, QString::fromLatin1(bytes.toHex(' ').toUpper()),
                                    QString::fromLatin1(bytes.toHex().toUpper())})
            EXPECT_EQ(logged.find(form.toStdWString()), std::wstring::npos) << form.toStdString();
    }

    const std::unique_ptr<Korvel::Test::T_TcpPeer> refusing = Korvel::Test::T_TcpPeer::Refusing();
    // Back to a new connection in editing mode for the refused attempt.
    show(new_cnct, true);
    through({"Закрыт", "127.0.0.1", refusing->Port()});
    EXPECT_EQ(press(), "");
    EXPECT_FALSE(line().isEmpty());
    // A refused line is not reported as a status, nor as a password problem.
    EXPECT_FALSE(line().startsWith(status_prefix)) << line().toStdString();
    EXPECT_NE(line(), "Проверьте правильность пароля");
    EXPECT_EQ(gui_test::cnct_shows(cnct()).section('|', 0, 1), "editing|Подключение");
    // Only the unit registered earlier keeps an engine; the refused attempt leaves none behind.
    EXPECT_TRUE(wait_until([this] { return live_engines() == 1; })) << live_engines();
}

// A meter of another make takes the configurator's association request whatever the password, then answers
// a wrong answer to its challenge with no proof of its own: that is its refusal of the password, which the line
// points at as it does for the reader's. The right password connects.
TEST_F(CnctOnMeter, AnUnansweredConfiguratorPasswordPointsAtThePassword)
{
    T_MeterOnTcp meter;
    Korvel::Test::T_DlmsTestMeter::S_DlmsBehaviour silent;
    // A wrong challenge answer gets no reply, instead of an error the client could read.
    silent.SilentOnWrongReply = true;
    meter.meter.SetDlmsBehaviour(silent);
    meter.meter.AddClient(metpr_test::C_Configurator, Korvel::Test::E_DlmsAuth::HLS_AES,
                          metpr_test::Utf8(metpr_test::C_HlsAesKey));
    through(saved(meter));
    // A key the meter does not hold, so the challenge answer is wrong.
    controls().choose_client(C_TOC_Configurator, "HlsAesKey_Zr2025");
    EXPECT_EQ(press(), "");
    EXPECT_EQ(gui_test::cnct_shows(cnct()), "editing|Подключение|Проверьте правильность пароля");
    // The association is accepted; the client's challenge answer goes as the ACTION, and with no
    // reply the client disconnects.
    EXPECT_EQ(meter.meter.Exchange(),
              (std::vector<std::string>{"DISC", "SNRM", "AARQ", "ACTION 15 0.0.40.0.0.255 1", "DISC"}));

    controls().choose_client(C_TOC_Configurator, QString::fromStdWString(metpr_test::C_HlsAesKey));
    EXPECT_FALSE(press().isEmpty()) << line().toStdString();
}

// A start the frame refuses shows the frame's text and, with a required field left empty, the hint.
TEST_F(CnctOnMeter, AStartTheFrameRefusesShowsItsTextAndTheHint)
{
    // A page that shows no unit asks under no name.
    T_FrameWidget unnamed(nullptr, &log.Master, queue.get(), nullptr, nullptr);
    // Built without a unit shown, so a press has no connection name.
    T_CnctWidget& page = *unnamed.get_cnct_widget();
    const PageControls c(&page);
    c.method("tcp_ip_button")->click();
    c.child<QPushButton>("cnct_button")->click();
    EXPECT_EQ(gui_test::cnct_shows(page), "editing|Подключение|Не указано имя подключения. ");
    c.edit("addr_edit")->clear();
    c.child<QPushButton>("cnct_button")->click();
    // With addr_edit empty the hint follows the frame's text directly, after its trailing space.
    EXPECT_EQ(gui_test::cnct_shows(page), "editing|Подключение|Не указано имя подключения. " + fill_hint);
}

// A test script whose result cannot be fetched ends the request too.
TEST_F(CnctOnMeter, ATestScriptWithoutAResultEndsTheRequest)
{
    T_MeterOnTcp meter;
    const QString device = reconnecting(meter);
    T_ElmeterManager* owner = frame->get_elmeter(device);
    ASSERT_NE(owner, nullptr);
    // The held request turns the button into "Отмена" on the locked page.
    EXPECT_EQ(gui_test::cnct_shows(cnct()), "browsing|Отмена|");
    // A result signal the page cannot fetch a result for still ends the request.
    emit owner->script_has_result();
    EXPECT_EQ(gui_test::cnct_shows(cnct()).section('|', 0, 1), "browsing|Подключение");
    EXPECT_FALSE(line().isEmpty());
    // The unit keeps the same owner.
    EXPECT_EQ(frame->get_elmeter(device), owner);
    // The meter is let go, so the late result can arrive; the owner's engine then returns to idle.
    meter.meter.Release();
    // The late result still comes, and is taken.
    EXPECT_TRUE(wait_until(
        [owner] { return owner->get_elmeter()->GetState() == Korvel::Elmeter::C_MetState_Idle; }));
}

// "Отмена" stops a new connection's test script at once: the cancel's text, the buttons back, no owner left,
// and the next press connects.
TEST_F(CnctOnMeter, CancelStopsANewConnectionsTestScript)
{
    T_MeterOnTcp meter;
    through(saved(meter));
    // The script is held in the meter, so the cancel reaches a request that is still running.
    press_held(meter);
    const auto start = std::chrono::steady_clock::now();
    controls().child<QPushButton>("cancel_button")->click();
    ASSERT_TRUE(wait_until([this] { return !line().isEmpty(); }));
    // The cancel must end the request well within ten seconds, not wait for the 20000 ms read
    // time-out.
    EXPECT_LT(std::chrono::steady_clock::now() - start, TMs(10000));
    EXPECT_EQ(gui_test::cnct_shows(cnct()).section('|', 0, 1), "editing|Подключение");
    EXPECT_TRUE(line().contains("Операция прервана пользователем")) << line().toStdString();
    EXPECT_FALSE(cnct().get_unit_params(new_cnct));
    // A cancelled new connection registers nothing and emits no "new".
    EXPECT_TRUE(signals_.of("new").isEmpty());
    EXPECT_TRUE(wait_until([this] { return live_engines() == 0; })) << live_engines();

    // Released so the held script does not hold up the next press.
    meter.meter.Release();
    EXPECT_FALSE(press().isEmpty()) << line().toStdString();
}

// The same during a reconnection of a registered unit, which keeps its owner and its state.
TEST_F(CnctOnMeter, CancelStopsAReconnection)
{
    T_MeterOnTcp meter;
    const QString device = reconnecting(meter);
    T_ElmeterManager* owner = frame->get_elmeter(device);
    ASSERT_NE(owner, nullptr);
    controls().child<QPushButton>("cancel_button")->click();
    ASSERT_TRUE(wait_until([this] { return !line().isEmpty(); }));
    EXPECT_TRUE(line().contains("Операция прервана пользователем")) << line().toStdString();
    // A registered unit goes back to browsing, offering "Подключение" again.
    EXPECT_EQ(gui_test::cnct_shows(cnct()).section('|', 0, 1), "browsing|Подключение");
    EXPECT_EQ(frame->get_elmeter(device), owner);
    EXPECT_EQ(frame->get_unit_state(device), C_UnitState_Idle);
    // The cancel raised no dialog.
    EXPECT_TRUE(dialogs.seen.empty());
}

} // namespace
