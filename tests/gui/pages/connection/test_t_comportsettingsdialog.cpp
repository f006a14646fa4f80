/*
 * Checks the serial-port settings dialog against a fake list of system ports. A T_COM_Port record
 * goes into the dialog, and its five combo boxes and pause box show the stored list positions.
 * get() returns those positions and looks the port's local name and extra text up again in the
 * fake list. The fixture fills that list before each test, and the add-info cases replace it, so
 * the look-ups see only these ports. Browsing mode, out-of-range positions and the dialog's size
 * and screenshot are checked as well.
 */
#include "gui_fixtures.h"
#include "pages/connection/fake_serial_ports.h"
#include "pages/connection/t_comportsettingsdialog.h"
#include "test_paths.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QPushButton>
#include <QSpinBox>

using Korvel::GUI::T_COM_Port;
using Korvel::GUI::T_ComPortSettingsDialog;

namespace {

// Object names of the five combo boxes, in the order settings_shown reports them and the browsing
// test walks them; they must match the names the dialog gives its widgets.
const char* const setting_lists[] = {"baud_combo_box", "data_bits_combo_box", "parity_combo_box", "stop_bits_combo_box",
                                     "spec_sign_combo_box"};

// Collects the current text of every list, so one comparison covers all five settings at once.
QStringList settings_shown(const T_ComPortSettingsDialog& dialog)
{
    QStringList texts;
    for (const char* list : setting_lists)
        texts << dialog.findChild<QComboBox*>(list)->currentText();
    return texts;
}

QSpinBox* pause_box(const T_ComPortSettingsDialog& dialog)
{
    return dialog.findChild<QSpinBox*>("pause_spin_box");
}

T_COM_Port port_named(const QString& name)
{
    T_COM_Port port;
    port.name = name;
    return port;
}

class ComPortDialogTest : public ::testing::Test {
protected:
    // Two fake ports: one with a description and a USB serial that yields extra text, and one
    // bare, so the look-up cases cover both kinds.
    void SetUp() override
    {
        ports.ports = {{"ttyUSB0", "/dev/ttyUSB0", "Оптический порт", "meter0042"},
                       {"ttyS0", "/dev/ttyS0", "", ""}};
    }

    gui_test::FakeSerialPorts ports;
};

TEST_F(ComPortDialogTest, FreshRecordShowsTheDefaultsUnderThePortsTitle)
{
    T_ComPortSettingsDialog dialog(nullptr, port_named("ttyUSB0"));
    EXPECT_EQ(dialog.windowTitle(), "Настройки порта: ttyUSB0");
    // A fresh record shows the first-run choices; the data-bits text "8" is at position 3, which
    // the out-of-range test relies on when it reads bits back.
    EXPECT_EQ(settings_shown(dialog), QStringList({"9600", "8", "Нет (None)", "1,5", "Выключено"}));
    EXPECT_EQ(pause_box(dialog)->value(), 0);
    EXPECT_EQ(pause_box(dialog)->maximum(), 100000);
    // Thirteen baud entries make positions 0 to 12 valid, so the 20 used in the out-of-range test
    // falls outside the list.
    EXPECT_EQ(dialog.findChild<QComboBox*>("baud_combo_box")->count(), 13);
}

struct LookUpCase {
    const char* name;
    const char* local_name;
    const char* add_info;
};

class ComPortDialogGet : public ComPortDialogTest, public ::testing::WithParamInterface<LookUpCase> {};

TEST_P(ComPortDialogGet, KeepsTheShownSettingsAndLooksThePortUpAgain)
{
    // Every setting gets a non-default position and both name fields are marked stale, so the test
    // shows that get() keeps the positions as shown but rebuilds local_name and add_info from the
    // fake list.
    T_COM_Port port = port_named(GetParam().name);
    port.local_name = "stale";
    port.add_info = "stale";
    port.rate = 10;
    port.bits = 2;
    port.parity = 4;
    port.stop_bits = 2;
    port.spec_sign = 1;
    port.pause = 250;
    // get() is called on a temporary dialog straight after construction, so the values come only
    // from what the constructor put into the widgets.
    const T_COM_Port got = T_ComPortSettingsDialog(nullptr, port).get();
    EXPECT_EQ(got.name, GetParam().name);
    EXPECT_EQ(got.local_name, GetParam().local_name);
    EXPECT_EQ(got.add_info, GetParam().add_info);
    EXPECT_EQ((std::vector<int>{got.rate, got.bits, got.parity, got.stop_bits, got.spec_sign}),
              (std::vector<int>{10, 2, 4, 2, 1}));
    EXPECT_EQ(got.pause, 250u);
}

// For ttyUSB0 the serial meter0042 becomes the number 42 in the extra text; ttyS0 has no serial,
// so its text is empty.
INSTANTIATE_TEST_SUITE_P(Ports, ComPortDialogGet,
                         ::testing::Values(LookUpCase{"ttyUSB0", "/dev/ttyUSB0", " [ИКГ № 42]"},
                                           LookUpCase{"ttyS0", "/dev/ttyS0", ""},
                                           // Gone from the system since the record was made.
                                           LookUpCase{"ttyUSB7", "", ""}),
                         [](const auto& info) { return std::string("case") + std::to_string(info.index); });

TEST_F(ComPortDialogTest, PositionsOutsideTheListsSelectNothingAndComeBackAsMinusOne)
{
    T_COM_Port port = port_named("ttyS0");
    port.rate = 20;
    port.parity = 5;
    // One more than the largest 32-bit value; the pause box can only show its maximum of 100000.
    port.pause = 4'294'967'296ull;
    T_ComPortSettingsDialog dialog(nullptr, port);
    EXPECT_EQ(dialog.findChild<QComboBox*>("baud_combo_box")->currentIndex(), -1);
    EXPECT_EQ(pause_box(dialog)->value(), 100000);
    const T_COM_Port got = dialog.get();
    EXPECT_EQ(got.rate, -1);
    EXPECT_EQ(got.parity, -1);
    // bits was left at its default position 3, so an untouched field still comes back as its
    // position while the out-of-range ones come back as -1.
    EXPECT_EQ(got.bits, 3);
}

TEST_F(ComPortDialogTest, BrowsingModeOnlyShows)
{
    T_ComPortSettingsDialog dialog(nullptr, port_named("ttyS0"));
    auto* buttons = dialog.findChild<QDialogButtonBox*>("button_box");
    // Entering and then leaving browsing mode shows that the second call enables again what the
    // first disabled; Cancel stays usable in both modes.
    for (const bool browsing : {true, false}) {
        dialog.set_browsing_mode(browsing);
        for (const char* list : setting_lists)
            EXPECT_EQ(dialog.findChild<QComboBox*>(list)->isEnabled(), !browsing) << list;
        EXPECT_EQ(pause_box(dialog)->isEnabled(), !browsing);
        EXPECT_EQ(buttons->button(QDialogButtonBox::Ok)->isEnabled(), !browsing);
        EXPECT_TRUE(buttons->button(QDialogButtonBox::Cancel)->isEnabled());
    }
}

struct SerialCase {
    const char* serial;
    const char* add_info;
};

class AddInfo : public ComPortDialogTest, public ::testing::WithParamInterface<SerialCase> {};

TEST_P(AddInfo, NumbersThePortsOfMetersByTheirUsbSerial)
{
    // Replacing the list makes the static look-up see only this port, whose serial is the case's
    // input.
    ports.ports = {{"ttyACM0", "/dev/ttyACM0", "", GetParam().serial}};
    EXPECT_EQ(T_COM_Port::get_add_info("ttyACM0"), GetParam().add_info);
}

// Expected: a "meter" prefix in either case followed by digits gives the number without leading
// zeros, the prefix without digits gives 0, and any other serial or an empty one gives no text.
INSTANTIATE_TEST_SUITE_P(Serials, AddInfo,
                         ::testing::Values(SerialCase{"meter0042", " [ИКГ № 42]"}, SerialCase{"METER17", " [ИКГ № 17]"},
                                           SerialCase{"meterX", " [ИКГ № 0]"}, SerialCase{"A50285BI", ""},
                                           SerialCase{"", ""}),
                         [](const auto& info) { return std::string("case") + std::to_string(info.index); });

TEST_F(ComPortDialogTest, AnAbsentPortHasNoExtraText)
{
    EXPECT_EQ(T_COM_Port::get_add_info("ttyUSB9"), "");
}

TEST_F(ComPortDialogTest, DialogGrab)
{
    T_COM_Port port = port_named("ttyUSB0");
    port.rate = 10;
    port.parity = 4; // the widest entry
    T_ComPortSettingsDialog dialog(nullptr, port);
    dialog.show();
    // Lets the shown dialog settle its layout before its size is compared with the fixed 420 by
    // 400.
    QCoreApplication::processEvents();
    EXPECT_EQ(dialog.size(), QSize(420, 400));
    EXPECT_TRUE(dialog.grab().save(QDir(TestPath_ShotDir()).filePath("ovra-comport-dialog.png")));
}

} // namespace
