/*
 * Tests the dialog that adds or edits an address and port. In add mode the address line carries a
 * dotted-quad input mask, and both fields start empty whatever entry is given. In edit mode the
 * line takes any text and shows the entry. Each table case runs the dialog modally, types over the
 * fields with type_over, confirms and compares get_addr_port. The port spin box's range of 0 to
 * 65535 limits both typed and stored ports. Form tests cover titles, mask, captions, the fixed
 * size and Cancel.
 */
#include "gui_fixtures.h"
#include "pages/modules/t_editaddrportdialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <string>

using gui_test::child;
using Korvel::GUI::T_AddrPortObject;
using Korvel::GUI::T_EditAddrPortDialog;

namespace {

struct S_AddrPortCase {
    const char* name;
    bool edit;
    T_AddrPortObject entry; // what the caller hands an edit dialog
    // What the user types; null: the field is left as it is.
    const char* address;
    const char* port;
    QString returned_address;
    // Wide enough to state the expected port of every case. Stored ports that are too large come
    // back as the box's maximum.
    uint64_t returned_port;
};

// Types over the whole text of a line edit, as a user who selects it first.
void type_over(QLineEdit* edit, const char* text)
{
    edit->selectAll();
    // Delete clears the selection; on the masked address line the dots and blanks of the mask
    // remain.
    QTest::keyClick(edit, Qt::Key_Delete);
    // The cursor goes to the start so the typed characters fill the mask from its first group.
    edit->home(false);
    QTest::keyClicks(edit, QString::fromUtf8(text));
}

class AddrPortDialog : public ::testing::TestWithParam<S_AddrPortCase> {};

// The dialog runs modally; the user types and confirms; the caller then asks for the entry.
TEST_P(AddrPortDialog, ReturnsWhatWasTyped)
{
    const S_AddrPortCase& c = GetParam();
    T_EditAddrPortDialog dialog(nullptr, c.edit, c.entry);
    gui_test::ModalAnswerer user([&c](QDialog* up) {
        if (c.address)
            type_over(child<QLineEdit>(up, "addr_edit"), c.address);
        if (c.port)
            type_over(child<QSpinBox>(up, "port_spin_box")->findChild<QLineEdit*>(), c.port);
        child<QDialogButtonBox>(up, "buttonBox")->button(QDialogButtonBox::Ok)->click();
    });
    ASSERT_EQ(dialog.exec(), QDialog::Accepted);
    const T_AddrPortObject got = dialog.get_addr_port();
    EXPECT_EQ(got.address, c.returned_address);
    EXPECT_EQ(got.port, c.returned_port);
}

// AddDigitsPastTheMaskAreDropped: the mask holds 12 of the 13 digits, giving 123.456.789.012.
// AddPortPastTheBoxIsNotTaken: after 7000 a further 0 would exceed 65535, so 7000 stays.
// AddLettersAreRefused: only the 1 of "ab1c" fits the mask, giving "1...". An untouched masked
// line returns its dots, "...". EditPortPast32BitsHeldToTheBox: 4294967297 (2^32 + 1) yields
// 65535, not 1.
INSTANTIATE_TEST_SUITE_P(
    Table, AddrPortDialog,
    ::testing::Values(
        S_AddrPortCase{"AddUntouchedGivesTheMaskDotsAndPort0", false, {}, nullptr, nullptr, "...", 0},
        S_AddrPortCase{"AddIgnoresTheEntry", false, {"10.0.0.2", 4059}, nullptr, nullptr, "...", 0},
        S_AddrPortCase{"AddFullAddress", false, {}, "192168001010", "4059", "192.168.001.010", 4059},
        S_AddrPortCase{"AddDotsJumpToTheNextGroup", false, {}, "10.0.0.2", "80", "10.0.0.2", 80},
        S_AddrPortCase{"AddLettersAreRefused", false, {}, "ab1c", "", "1...", 0},
        S_AddrPortCase{"AddDigitsPastTheMaskAreDropped", false, {}, "1234567890123", "65535", "123.456.789.012",
                       65535},
        S_AddrPortCase{"AddPortPastTheBoxIsNotTaken", false, {}, "1", "70000", "1...", 7000},
        S_AddrPortCase{"EditShowsTheEntry", true, {"10.0.0.2:4059", 4059}, nullptr, nullptr, "10.0.0.2:4059", 4059},
        S_AddrPortCase{"EditTakesAnyText", true, {"10.0.0.2", 4059}, "modem.example.org", "5000",
                       "modem.example.org", 5000},
        S_AddrPortCase{"EditStoredZeroStaysZero", true, {"...", 0}, nullptr, nullptr, "...", 0},
        S_AddrPortCase{"EditPortFromTheModuleHeldToTheBox", true, {"10.0.0.2", 70000}, nullptr, nullptr,
                       "10.0.0.2", 65535},
        S_AddrPortCase{"EditPortPast32BitsHeldToTheBox", true, {"10.0.0.2", 4294967297u}, nullptr, nullptr,
                       "10.0.0.2", 65535}),
    [](const ::testing::TestParamInfo<S_AddrPortCase>& info) { return std::string(info.param.name); });

// The two modes by their titles and mask; the form as it is laid out; a grab of each for a person to look at.
TEST(AddrPortDialogForm, ModesAndCaptions)
{
    T_EditAddrPortDialog add(nullptr, false, {});
    EXPECT_EQ(add.windowTitle(), "Добавление");
    // Digits-only groups of three, with blanks shown as underscores until typed.
    EXPECT_EQ(child<QLineEdit>(&add, "addr_edit")->inputMask(), "000.000.000.000;_");
    EXPECT_EQ(child<QLineEdit>(&add, "addr_edit")->displayText(), "___.___.___.___");
    EXPECT_EQ(child<QLabel>(&add, "addr_label")->text(), "Адрес: ");
    EXPECT_EQ(child<QLabel>(&add, "port_label")->text(), "Порт: ");
    const auto* spin = child<QSpinBox>(&add, "port_spin_box");
    EXPECT_EQ(std::make_pair(spin->minimum(), spin->maximum()), std::make_pair(0, 65535));
    EXPECT_EQ(add.minimumSize(), QSize(290, 200));
    EXPECT_EQ(add.maximumSize(), QSize(290, 200)) << "fixed";
    gui_test::shoot(&add, "ovra-addr-port-dialog-add.png");

    T_EditAddrPortDialog edit(nullptr, true, {"10.0.0.2:4059", 4059});
    EXPECT_EQ(edit.windowTitle(), "Редактирование");
    // With no mask in edit mode, a host name or an address with a port can be kept as text.
    EXPECT_TRUE(child<QLineEdit>(&edit, "addr_edit")->inputMask().isEmpty());
    gui_test::shoot(&edit, "ovra-addr-port-dialog-edit.png");
}

TEST(AddrPortDialogForm, CancelIsRejected)
{
    // Text typed before Cancel is not checked; only the Rejected result is.
    T_EditAddrPortDialog dialog(nullptr, true, {"10.0.0.2", 4059});
    gui_test::ModalAnswerer user([](QDialog* up) {
        type_over(child<QLineEdit>(up, "addr_edit"), "10.0.0.9");
        child<QDialogButtonBox>(up, "buttonBox")->button(QDialogButtonBox::Cancel)->click();
    });
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
}

} // namespace
