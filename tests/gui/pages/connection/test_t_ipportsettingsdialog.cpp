/*
 * Tests the IP connection dialog and the T_IP_Connection record it edits. A record goes into the
 * dialog, and its protocol picks one of three radio buttons and decides whether the IMEI field and
 * label show. User edits of the name, address and port switch the Ok button, and get() builds the
 * record back from the widgets. The record's own conversions are checked too: its protocol and 8N1
 * texts, get_object reading shorter and full field lists, get_vector's sorting, and mapping to and
 * from transport identifiers.
 */
#include "gui_fixtures.h"
#include "pages/connection/t_ipportsettingsdialog.h"
#include "test_paths.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

using Korvel::GUI::T_GuiConnectParams;
using Korvel::GUI::T_IP_Connection;
using Korvel::GUI::T_IPPortSettingsDialog;
using gui_test::child;

namespace {

// Fixed address, port, timeout and pause let each test check that these pass through get()
// unchanged.
T_IP_Connection connection_record(const QString& name, int protocol, const QString& imei)
{
    T_IP_Connection connection;
    connection.name = name;
    connection.addr = "10.0.0.7";
    connection.port = 502;
    connection.protocol = protocol;
    connection.imei = imei;
    connection.timeout = 20000;
    connection.pause = 50;
    return connection;
}

// Ok is reached through the button box named buttonBox, whose enabled state the validation tests
// watch.
QPushButton* ok_button(QDialog& dialog)
{
    return child<QDialogButtonBox>(&dialog, "buttonBox")->button(QDialogButtonBox::Ok);
}

void click_button(QDialog& dialog, const char* button)
{
    child<QRadioButton>(&dialog, button)->click();
}

// Types into the widget key by key as a user does, so that only user edits run the dialog's checks.
void key_in(QDialog& dialog, const char* field, const QString& text)
{
    QWidget* widget = child<QWidget>(&dialog, field);
    widget->setFocus();
    // Each character is sent as text with no key code, so the focused widget inserts it as typed
    // input.
    for (const QChar symbol : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(symbol), Qt::NoModifier);
}

void erase(QDialog& dialog, const char* field)
{
    auto* edit = child<QLineEdit>(&dialog, field);
    edit->setFocus();
    edit->selectAll();
    // Backspace over the whole selection empties the field through a user edit, which the dialog's
    // check reacts to.
    QTest::keyClick(edit, Qt::Key_Backspace);
}

// One protocol case: the stored protocol and IMEI going in, the radio button and IMEI visibility
// expected on opening, and the protocol and IMEI that get() returns.
struct S_ProtocolCase {
    int protocol;
    QString imei;
    const char* checked;
    bool imei_shown;
    QString imei_label;
    int stored_protocol;
    QString stored_imei;
};

class IPDialogProtocolTest : public ::testing::TestWithParam<S_ProtocolCase> {};

TEST_P(IPDialogProtocolTest, RecordOpensWithItsButtonAndIsStoredBack)
{
    const S_ProtocolCase& c = GetParam();
    T_IPPortSettingsDialog dialog(nullptr, connection_record("Meter", c.protocol, c.imei), true);
    // isVisible is true only once the dialog is shown, so the IMEI checks need show().
    dialog.show();

    EXPECT_TRUE(child<QRadioButton>(&dialog, c.checked)->isChecked());
    EXPECT_EQ(child<QLineEdit>(&dialog, "imei_edit")->isVisible(), c.imei_shown);
    EXPECT_EQ(child<QLabel>(&dialog, "imei_label")->isVisible(), c.imei_shown);
    if (c.imei_shown) {
        EXPECT_EQ(child<QLabel>(&dialog, "imei_label")->text(), c.imei_label);
    }

    const T_IP_Connection stored = dialog.get();
    EXPECT_EQ(stored.protocol, c.stored_protocol);
    EXPECT_EQ(stored.imei, c.stored_imei);
    EXPECT_EQ(stored.name, "Meter");
    EXPECT_EQ(stored.addr, "10.0.0.7");
    EXPECT_EQ(stored.port, 502u);
    EXPECT_EQ(stored.timeout, 20000u);
    EXPECT_EQ(stored.pause, 50u);
}

// Any protocol other than 1 or 2, including 3 and 7, opens as transparent and is stored back as 0
// with IMEI "-", whatever IMEI was stored; the two IMEI protocols keep it and label it
// differently.
INSTANTIATE_TEST_SUITE_P(
    Protocols, IPDialogProtocolTest,
    ::testing::Values(S_ProtocolCase{3, "", "clear_protocol_button", false, "", 0, "-"},
                      S_ProtocolCase{0, "-", "clear_protocol_button", false, "", 0, "-"},
                      S_ProtocolCase{7, "35", "clear_protocol_button", false, "", 0, "-"},
                      S_ProtocolCase{1, "860001", "zigbee_protocol_button", true, "IMEI  шлюза: ", 1, "860001"},
                      S_ProtocolCase{2, "860002", "zr_protocol_button", true, "IMEI  модема: ", 2, "860002"}));

TEST(IPDialogTest, ZigBeeThroughTransparentAndBackKeepsTheImeiText)
{
    T_IPPortSettingsDialog dialog(nullptr, connection_record("Meter", 1, "860001"), true);
    dialog.show();

    // Hiding the IMEI field makes get() report "-", but the field keeps its text, so going back to
    // ZigBee returns 860001.
    click_button(dialog, "clear_protocol_button");
    EXPECT_FALSE(child<QLineEdit>(&dialog, "imei_edit")->isVisible());
    EXPECT_EQ(dialog.get().protocol, 0);
    EXPECT_EQ(dialog.get().imei, "-");

    click_button(dialog, "zigbee_protocol_button");
    EXPECT_TRUE(child<QLineEdit>(&dialog, "imei_edit")->isVisible());
    EXPECT_EQ(dialog.get().protocol, 1);
    EXPECT_EQ(dialog.get().imei, "860001");

    // The modem protocol changes only the label; the IMEI text carries over.
    click_button(dialog, "zr_protocol_button");
    EXPECT_EQ(child<QLabel>(&dialog, "imei_label")->text(), "IMEI  модема: ");
    EXPECT_EQ(dialog.get().protocol, 2);
    EXPECT_EQ(dialog.get().imei, "860001");
}

TEST(IPDialogTest, ClearedNameDisablesOkAndOneCharacterBackEnablesIt)
{
    // The last argument lists the names of other connections, which the name must not take.
    T_IPPortSettingsDialog dialog(nullptr, connection_record("Meter", 0, "-"), true, {"Other"});
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "Настройки соединения Meter");
    EXPECT_TRUE(ok_button(dialog)->isEnabled());

    // Clearing either required field disables Ok, and a single typed character enables it again.
    erase(dialog, "name_edit");
    EXPECT_FALSE(ok_button(dialog)->isEnabled());
    key_in(dialog, "name_edit", "M");
    EXPECT_TRUE(ok_button(dialog)->isEnabled());

    erase(dialog, "ip_edit");
    EXPECT_FALSE(ok_button(dialog)->isEnabled());
    key_in(dialog, "ip_edit", "h");
    EXPECT_TRUE(ok_button(dialog)->isEnabled());
}

TEST(IPDialogTest, NameOfAnotherConnectionKeepsOkDisabled)
{
    T_IPPortSettingsDialog dialog(nullptr, connection_record("Meter", 0, "-"), true, {"Счётчик", "Meter 2"});
    dialog.show();
    erase(dialog, "name_edit");
    key_in(dialog, "name_edit", "Счётчик");
    EXPECT_FALSE(ok_button(dialog)->isEnabled());
    // Typing appends to the taken name, giving a name that no other connection uses.
    key_in(dialog, "name_edit", " 3");
    EXPECT_TRUE(ok_button(dialog)->isEnabled());

    erase(dialog, "name_edit");
    key_in(dialog, "name_edit", "Meter 2");
    EXPECT_FALSE(ok_button(dialog)->isEnabled());
}

TEST(IPDialogTest, NewRecordOpensWithAnEmptyPortAndOkWaitsForOne)
{
    // false marks a new record: the title ends after its prefix and the port box shows no text.
    T_IPPortSettingsDialog dialog(nullptr, T_IP_Connection(), false);
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "Настройки соединения ");
    auto* port = child<QSpinBox>(&dialog, "port_spin_box");
    EXPECT_EQ(port->text(), "");
    EXPECT_EQ(port->maximum(), 65535);
    EXPECT_TRUE(child<QRadioButton>(&dialog, "clear_protocol_button")->isChecked());
    EXPECT_FALSE(child<QLineEdit>(&dialog, "imei_edit")->isVisible());
    EXPECT_EQ(child<QSpinBox>(&dialog, "setting_cnct_timeout_spin_box")->value(), 10000);
    // Ok stays off until the name, address and port are all entered; typing the first two is not
    // enough.
    EXPECT_FALSE(ok_button(dialog)->isEnabled());

    key_in(dialog, "name_edit", "Новый");
    key_in(dialog, "ip_edit", "192.168.0.10");
    EXPECT_FALSE(ok_button(dialog)->isEnabled());
    key_in(dialog, "port_spin_box", "502");
    EXPECT_TRUE(ok_button(dialog)->isEnabled());

    const T_IP_Connection made = dialog.get();
    EXPECT_EQ(made.name, "Новый");
    EXPECT_EQ(made.port, 502u);
    // A new record stores 8N1 on, the transparent protocol as 0 with IMEI "-", and the default
    // 10000 timeout.
    EXPECT_TRUE(made.rs_8n1);
    EXPECT_EQ(made.protocol, 0);
    EXPECT_EQ(made.imei, "-");
    EXPECT_EQ(made.timeout, 10000u);
}

TEST(IPDialogTest, BrowsingModeOnlyShowsTheRecord)
{
    T_IPPortSettingsDialog dialog(nullptr, connection_record("Meter", 2, "860002"), true);
    dialog.set_browsing_mode(true);
    for (const char* name : {"name_edit", "ip_edit", "port_spin_box", "clear_protocol_button",
                             "zigbee_protocol_button", "zr_protocol_button", "imei_edit",
                             "setting_cnct_timeout_spin_box", "pause_spin_box"})
        EXPECT_FALSE(child<QWidget>(&dialog, name)->isEnabled()) << name;
    EXPECT_FALSE(ok_button(dialog)->isEnabled());
    // Cancel stays usable, so a record can be closed without edits.
    EXPECT_TRUE(child<QDialogButtonBox>(&dialog, "buttonBox")->button(QDialogButtonBox::Cancel)->isEnabled());

    dialog.set_browsing_mode(false);
    // Leaving browsing mode enables the IMEI field again, since protocol 2 shows it.
    EXPECT_TRUE(child<QWidget>(&dialog, "imei_edit")->isEnabled());
    EXPECT_TRUE(ok_button(dialog)->isEnabled());
}

TEST(IPDialogTest, LargeStoredNumbersShowAsTheBoxesMaxima)
{
    T_IP_Connection stored = connection_record("Meter", 0, "-");
    // 70000 exceeds the port box's 65535, and 5000000000 exceeds the timeout box's 999999999, so
    // get() returns those maxima.
    stored.port = 70000;
    stored.timeout = 5000000000ULL;
    T_IPPortSettingsDialog dialog(nullptr, stored, true);
    EXPECT_EQ(dialog.get().port, 65535u);
    EXPECT_EQ(dialog.get().timeout, 999999999u);
}

TEST(IPDialogTest, DialogGrab)
{
    T_IPPortSettingsDialog dialog(nullptr, connection_record("Счётчик на подстанции", 2, "860002041234567"), true);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_TRUE(dialog.grab().save(QDir(TestPath_ShotDir()).filePath("ovra-ip-connection-dialog.png")));
}

TEST(ConnectionRecordTest, ProtocolTexts)
{
    // Protocol 3 and any value outside 0 to 2, such as -1, have no text.
    const std::vector<std::pair<int, QString>> cases{
        {0, "Прозрачный"}, {1, "ZigBee"}, {2, "Корвел\nNBIoT"}, {3, ""}, {-1, ""}};
    for (const auto& [protocol, text] : cases) {
        T_IP_Connection connection;
        connection.protocol = protocol;
        EXPECT_EQ(connection.get_protocol(), text) << protocol;
    }
    T_IP_Connection connection;
    EXPECT_EQ(connection.get_rs_8n1(), "Выкл");
    connection.rs_8n1 = true;
    EXPECT_EQ(connection.get_rs_8n1(), "Вкл");
}

TEST(ConnectionRecordTest, OlderFileRecords)
{
    // The short form carries only an address, a port and a third field. A missing protocol reads
    // as 3, and missing IMEI, timeout and pause read as empty or zero. "5" in the third field sets
    // rs_8n1.
    const T_IP_Connection short_one = T_IP_Connection::get_object("A", {"10.0.0.1", "502", "5"});
    EXPECT_EQ(short_one.name, "A");
    EXPECT_EQ(short_one.addr, "10.0.0.1");
    EXPECT_EQ(short_one.port, 502u);
    EXPECT_TRUE(short_one.rs_8n1);
    EXPECT_EQ(short_one.protocol, 3);
    EXPECT_EQ(short_one.imei, "");
    EXPECT_EQ(short_one.timeout, 0u);
    EXPECT_EQ(short_one.pause, 0u);

    // A full list: a port that is not a number gives 0, "0" clears rs_8n1, and the last four
    // fields are taken as given.
    const T_IP_Connection full = T_IP_Connection::get_object("B", {"host", "abc", "0", "2", "86", "15000", "20"});
    EXPECT_EQ(full.port, 0u);
    EXPECT_FALSE(full.rs_8n1);
    EXPECT_EQ(full.protocol, 2);
    EXPECT_EQ(full.imei, "86");
    EXPECT_EQ(full.timeout, 15000u);
    EXPECT_EQ(full.pause, 20u);

    // A port above 65535 is clamped to 65535.
    EXPECT_EQ(T_IP_Connection::get_object("C", {"h", "70000"}).port, 65535u);

    // get_vector orders records by name, so А comes first whatever the input order.
    const auto all = T_IP_Connection::get_vector({{"Б", {"b"}}, {"А", {"a"}}});
    ASSERT_EQ(all.size(), 2);
    EXPECT_EQ(all[0].name, "А");
    EXPECT_EQ(all[1].addr, "b");
}

TEST(ConnectionRecordTest, UnitsConnectionAndTransportMapBothWays)
{
    using namespace Korvel::Elmeter;
    // HDLC and Automatic both map to protocol 3, which maps back to Automatic, so HDLC does not
    // survive the round trip.
    const std::vector<std::pair<E_TransportProtocolIdent, int>> cases{{C_TrPr_Ident_Transparent, 0},
                                                                       {C_TrPr_Ident_ZigBeeGate, 1},
                                                                       {C_TrPr_Ident_ZRS, 2},
                                                                       {C_TrPr_Ident_Automatic, 3},
                                                                       {C_TrPr_Ident_HDLC, 3}};
    for (const auto& [transport, protocol] : cases) {
        T_GuiConnectParams params;
        params.ip_connection_name = "Подстанция";
        params.IPAddr = "10.1.2.3";
        params.IPPort = 4059;
        params.IMEI = "860003";
        params.TimeOutConnect = 30000;
        params.ModemTransport = transport;
        // Building from connection parameters leaves rs_8n1 off and pause at 0 for every
        // transport.
        const T_IP_Connection connection(params);
        EXPECT_EQ(connection.protocol, protocol) << transport;
        EXPECT_EQ(connection.get_transport(), protocol == 3 ? C_TrPr_Ident_Automatic : transport);
        EXPECT_EQ(connection.name, "Подстанция");
        EXPECT_EQ(connection.addr, "10.1.2.3");
        EXPECT_EQ(connection.port, 4059u);
        EXPECT_EQ(connection.imei, "860003");
        EXPECT_EQ(connection.timeout, 30000u);
        EXPECT_FALSE(connection.rs_8n1);
        EXPECT_EQ(connection.pause, 0u);
    }
}

} // namespace
