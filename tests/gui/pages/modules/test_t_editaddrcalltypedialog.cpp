/*
 * Tests the dialog that adds or edits a phone number with its call purpose. Each table case runs
 * the dialog modally with a scripted user who may type a number and pick a purpose, then confirms
 * and compares get_addr_port with the expected entry. In add mode the dialog starts blank whatever
 * entry it is handed. In edit mode it shows the entry and keeps a purpose outside the combo's two
 * items unless one is picked. Form tests cover titles, captions, the fixed size, the purpose texts
 * and Cancel.
 */
#include "gui_fixtures.h"
#include "pages/modules/t_editaddrcalltypedialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <string>

using gui_test::child;
using Korvel::GUI::T_AddrCalls;
using Korvel::GUI::T_EditAddrCallTypeDialog;

namespace {

// One run of the dialog: the mode, the entry handed in, what the user changes, what get_addr_port
// must return and the combo index shown on open.
struct S_CallTypeCase {
    const char* name;
    bool edit;
    T_AddrCalls entry;
    // What the user does; null and -1: leaves the field as it is.
    const char* number;
    int purpose;
    T_AddrCalls returned;
    // An entry purpose of 5 has no item among the two, so the combo opens with -1 and nothing
    // selected.
    int shown_purpose;
};

class CallTypeDialog : public ::testing::TestWithParam<S_CallTypeCase> {};

TEST_P(CallTypeDialog, ReturnsTheNumberAndPurpose)
{
    const S_CallTypeCase& c = GetParam();
    T_EditAddrCallTypeDialog dialog(nullptr, c.edit, c.entry);
    auto* combo = child<QComboBox>(&dialog, "type_combo_box");
    EXPECT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->currentIndex(), c.shown_purpose);
    // The user's actions run on the dialog once exec below shows it modally. selectAll makes the
    // typed number replace the whole text.
    gui_test::ModalAnswerer user([&c](QDialog* up) {
        if (c.number) {
            auto* edit = child<QLineEdit>(up, "addr_edit");
            edit->selectAll();
            QTest::keyClicks(edit, QString::fromUtf8(c.number));
        }
        if (c.purpose >= 0)
            child<QComboBox>(up, "type_combo_box")->setCurrentIndex(c.purpose);
        child<QDialogButtonBox>(up, "buttonBox")->button(QDialogButtonBox::Ok)->click();
    });
    // get_addr_port is read only after Accepted; an assert failure here stops the test before a
    // stale entry is compared.
    ASSERT_EQ(dialog.exec(), QDialog::Accepted);
    const T_AddrCalls got = dialog.get_addr_port();
    EXPECT_EQ(got.number, c.returned.number);
    EXPECT_EQ(got.call_type, c.returned.call_type);
}

// AddUntouched returns {"", 0} although {"+7900", 1} was handed in. EditUnknownPurposeKept returns
// 5 when the combo is left at -1. EditUnknownPurposeChosenAnew returns the picked 1 instead.
INSTANTIATE_TEST_SUITE_P(
    Table, CallTypeDialog,
    ::testing::Values(
        S_CallTypeCase{"AddUntouched", false, {"+7900", 1}, nullptr, -1, {"", 0}, 0},
        S_CallTypeCase{"AddTyped", false, {}, "+79001234567", 1, {"+79001234567", 1}, 0},
        S_CallTypeCase{"EditShowsTheEntry", true, {"+79001234567", 1}, nullptr, -1, {"+79001234567", 1}, 1},
        S_CallTypeCase{"EditChanged", true, {"+79001234567", 1}, "89001112233", 0, {"89001112233", 0}, 1},
        S_CallTypeCase{"EditUnknownPurposeKept", true, {"+79001234567", 5}, nullptr, -1, {"+79001234567", 5}, -1},
        S_CallTypeCase{"EditUnknownPurposeChosenAnew", true, {"+79001234567", 5}, nullptr, 1, {"+79001234567", 1},
                       -1}),
    [](const ::testing::TestParamInfo<S_CallTypeCase>& info) { return std::string(info.param.name); });

TEST(CallTypeDialogForm, ModesCaptionsAndPurposes)
{
    T_EditAddrCallTypeDialog add(nullptr, false, {});
    EXPECT_EQ(add.windowTitle(), "Добавление");
    EXPECT_EQ(child<QLabel>(&add, "addr_label")->text(), "Номер: ");
    EXPECT_EQ(child<QLabel>(&add, "type_label")->text(), "Цель звонка: ");
    auto* combo = child<QComboBox>(&add, "type_combo_box");
    EXPECT_EQ((QStringList{combo->itemText(0), combo->itemText(1)}),
              (QStringList{"Обычный запрос", "Запрос пробуждения"}));
    // Fixed, 290 wide unless the font needs more for the longest purpose.
    EXPECT_EQ(add.minimumSize(), add.maximumSize());
    // The size is 290×200 grown to the size hint. For example, a hint of 320×180 gives a fixed
    // 320×200.
    EXPECT_EQ(add.minimumSize(), QSize(290, 200).expandedTo(add.sizeHint()));
    EXPECT_GE(add.width(), combo->sizeHint().width() + child<QLabel>(&add, "type_label")->sizeHint().width());
    gui_test::shoot(&add, "ovra-addr-call-type-dialog-add.png");

    T_EditAddrCallTypeDialog edit(nullptr, true, {"+79001234567", 1});
    EXPECT_EQ(edit.windowTitle(), "Редактирование");
    gui_test::shoot(&edit, "ovra-addr-call-type-dialog-edit.png");

    // get_call_type maps only 0 and 1 to their texts; any other purpose, such as 2 or 7, gives an
    // empty text.
    EXPECT_EQ(T_EditAddrCallTypeDialog::get_call_type(0), "Обычный запрос");
    EXPECT_EQ(T_EditAddrCallTypeDialog::get_call_type(1), "Запрос пробуждения");
    EXPECT_EQ(T_EditAddrCallTypeDialog::get_call_type(2), "");
    EXPECT_EQ(T_EditAddrCallTypeDialog::get_call_type(7), "");
}

TEST(CallTypeDialogForm, CancelIsRejected)
{
    T_EditAddrCallTypeDialog dialog(nullptr, false, {});
    gui_test::ModalAnswerer user([](QDialog* up) {
        child<QDialogButtonBox>(up, "buttonBox")->button(QDialogButtonBox::Cancel)->click();
    });
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
}

} // namespace
