// The input dialogs of the identification page: titles and captions by name, the length and repeat checks
// with their texts, and the echo of their entries.

#include "gui_fixtures.h"

#include "pages/identification/t_identificationdialog.h"
#include "pages/identification/t_identificationpassworddialog.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace Korvel::GUI;
using gui_test::child;

namespace {

QString dialog_error(QDialog* dialog)
{
    return child<QLabel>(dialog, "error_msg_label")->text();
}

// Puts the text into the entry as a paste does: the entry's length limit holds.
void type_text(QDialog* dialog, const char* edit, const QString& text)
{
    auto* entry = child<QLineEdit>(dialog, edit);
    entry->clear();
    entry->insert(text);
}

void press_ok(QDialog* dialog)
{
    child<QDialogButtonBox>(dialog, "button_box")->button(QDialogButtonBox::Ok)->click();
}

struct PasswordCase {
    const char* name;
    QString param_name;
    unsigned short length;
    bool with_repeat;
    QString first;
    QString repeat;
    QString typed;  // what the entry holds after typing: the length caps it
    QString error;  // empty: accepted
};

// The entry takes at most the length; a repeat must match before the length is looked at.
TEST(IdentificationPasswordDialog, ChecksTheLengthAndTheRepeat)
{
    const PasswordCase cases[] = {
        {"seven of eight", "пароль", 8, false, "1234567", "", "1234567", "Длина параметра должна быть 8 символов"},
        {"a ninth cannot be typed", "пароль", 8, false, "123456789", "", "12345678", ""},
        {"eight", "пароль", 8, false, "Пароль-8", "", "Пароль-8", ""},
        {"different, and too short", "", 4, true, "12", "13", "12", "Параметры не совпадают"},
        {"equal, too short", "", 4, true, "12", "12", "12", "Длина параметра должна быть 4 символов"},
        {"equal of the length", "", 4, true, "1234", "1234", "1234", ""},
    };
    for (const PasswordCase& c : cases) {
        SCOPED_TRACE(c.name);
        T_IdentificationPasswordDialog dialog(nullptr, c.param_name, c.length, c.with_repeat);
        dialog.show();
        type_text(&dialog, "password_edit", c.first);
        if (c.with_repeat)
            type_text(&dialog, "repeat_password_edit", c.repeat);
        EXPECT_EQ(dialog.get_new_password(), c.typed);
        press_ok(&dialog);
        EXPECT_EQ(dialog_error(&dialog), c.error);
        EXPECT_EQ(dialog.result(), c.error.isEmpty() ? QDialog::Accepted : QDialog::Rejected);
        EXPECT_EQ(dialog.isVisible(), !c.error.isEmpty());
    }
}

// Named, the title and the caption carry the name and only one entry shows; unnamed, the plain captions.
// Both entries are masked until their eye is checked.
TEST(IdentificationPasswordDialog, NamesTheParameterAndMasksBothEntries)
{
    T_IdentificationPasswordDialog named(nullptr, "пароль", 8, false);
    named.show();
    EXPECT_EQ(named.windowTitle(), "Редактирование параметра: пароль");
    EXPECT_EQ(child<QLabel>(&named, "password_label")->text(), "Введите пароль");
    EXPECT_FALSE(child<QLabel>(&named, "repeat_password_label")->isVisible());
    EXPECT_FALSE(child<QLineEdit>(&named, "repeat_password_edit")->isVisible());

    T_IdentificationPasswordDialog plain(nullptr, QString(), 16, true);
    plain.show();
    EXPECT_EQ(plain.windowTitle(), "Редактирование параметра");
    EXPECT_EQ(child<QLabel>(&plain, "password_label")->text(), "Введите параметр");
    EXPECT_EQ(child<QLabel>(&plain, "repeat_password_label")->text(), "Повторите параметр");
    for (const char* name : {"password_edit", "repeat_password_edit"}) {
        SCOPED_TRACE(name);
        auto* entry = child<QLineEdit>(&plain, name);
        EXPECT_TRUE(entry->isVisible());
        EXPECT_EQ(entry->echoMode(), QLineEdit::Password);
        auto* eye = entry->findChild<QAction*>("reveal_action");
        ASSERT_NE(eye, nullptr);
        eye->trigger();
        EXPECT_EQ(entry->echoMode(), QLineEdit::Normal);
        eye->trigger();
        EXPECT_EQ(entry->echoMode(), QLineEdit::Password);
    }
    // The longest text of the message row, for the picture.
    type_text(&plain, "password_edit", "01234567");
    type_text(&plain, "repeat_password_edit", "01234567");
    press_ok(&plain);
    EXPECT_EQ(dialog_error(&plain), "Длина параметра должна быть 16 символов");
    gui_test::shoot(&plain, "ovra-identification-password-dialog.png");
}

struct ValueCase {
    const char* name;
    unsigned short min_length;
    QString typed;
    QString error; // empty: accepted
};

TEST(IdentificationDialog, ChecksTheLeastLength)
{
    const ValueCase cases[] = {
        {"nine of ten", 10, "internet.", "Длина параметра должна быть не менее 10 символов"},
        {"ten", 10, "internet.r", ""},
        {"nothing, none needed", 0, "", ""},
    };
    for (const ValueCase& c : cases) {
        SCOPED_TRACE(c.name);
        T_IdentificationDialog dialog(nullptr, "APN", 32, c.min_length, "internet.mts.ru");
        dialog.show();
        type_text(&dialog, "new_data_edit", c.typed);
        press_ok(&dialog);
        EXPECT_EQ(dialog_error(&dialog), c.error);
        EXPECT_EQ(dialog.result(), c.error.isEmpty() ? QDialog::Accepted : QDialog::Rejected);
        EXPECT_EQ(dialog.get_new_data(), c.typed);
    }
}

// The current value shows when there is one; the new value is capped and shown as typed.
TEST(IdentificationDialog, ShowsTheCurrentValueAndTakesTheNewOneInClear)
{
    T_IdentificationDialog with_value(nullptr, "APN", 5, 0, "internet");
    with_value.show();
    EXPECT_EQ(with_value.windowTitle(), "Редактирование параметра: APN");
    EXPECT_TRUE(child<QLineEdit>(&with_value, "current_data_edit")->isVisible());
    EXPECT_EQ(child<QLineEdit>(&with_value, "current_data_edit")->text(), "internet");
    auto* entry = child<QLineEdit>(&with_value, "new_data_edit");
    EXPECT_EQ(entry->echoMode(), QLineEdit::Normal);
    type_text(&with_value, "new_data_edit", "abcdefg");
    EXPECT_EQ(with_value.get_new_data(), "abcde");
    gui_test::shoot(&with_value, "ovra-identification-value-dialog.png");

    T_IdentificationDialog without(nullptr, QString(), 5, 0, QString());
    without.show();
    EXPECT_EQ(without.windowTitle(), "Редактирование параметра");
    EXPECT_FALSE(child<QLabel>(&without, "current_data_label")->isVisible());
    EXPECT_FALSE(child<QLineEdit>(&without, "current_data_edit")->isVisible());
}

} // namespace
