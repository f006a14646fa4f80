/*
 * Runs the push protection dialog modally and checks what get_protection returns after OK.
 * accept_after installs a ModalAnswerer that runs the test's checks on the shown dialog and then
 * clicks OK, so the checks run while exec blocks. In new mode the given element is ignored and
 * defaults are shown. In edit mode the kind and the system titles are kept but the key is dropped.
 * The key type combo picks the tab page, and only the fields on the shown page are returned. Typed
 * hex is filtered to hex characters, and no key data may appear in the debug log.
 */
#include "gui_fixtures.h"
#include "store_fixtures.h"
#include "pages/push/t_pushprotectiondialog.h"
#include "test_paths.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <functional>

using Korvel::Elmeter::T_ProtectParametersElement;
using Korvel::GUI::T_PushProtectionDialog;

namespace {

QComboBox* protection_combo(QDialog* dialog, const char* name)
{
    return dialog->findChild<QComboBox*>(name);
}

QLineEdit* edit(QDialog* dialog, const char* name)
{
    return dialog->findChild<QLineEdit*>(name);
}

QString protection_page(QDialog* dialog)
{
    // The object name of the current tab page tells which key page is showing.
    return dialog->findChild<QTabWidget*>("protection_key_tab_widget")->currentWidget()->objectName();
}

void type_into_line(QLineEdit* editor, const QString& text)
{
    // The cursor moves to the start and keyClicks goes through the editor's own input handling,
    // unlike setText. That is what lets the tests see characters being filtered.
    editor->setFocus();
    editor->home(false);
    QTest::keyClicks(editor, text);
}

// Runs the dialog; the user's part runs while it is up, then OK.
int accept_after(T_PushProtectionDialog& dialog, std::function<void(QDialog*)> user)
{
    // The answerer is set up before exec because exec blocks until the dialog closes; the callback
    // runs while the dialog is up.
    gui_test::ModalAnswerer answerer([&user](QDialog* shown) {
        user(shown);
        shown->findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok)->click();
    });
    return dialog.exec();
}

// A fully filled element with an agreed key, used to show what new and edit mode keep or drop.
T_ProtectParametersElement agreed_element()
{
    T_ProtectParametersElement element;
    element.Type = Korvel::Elmeter::C_ProtectionType_AuthAndEncrypt;
    element.Options.HEX_TransID = L"01";
    element.Options.HEX_SysTitleOrigin = L"4B52560000000001";
    element.Options.HEX_SysTitleRecipient = L"4B52560000000002";
    element.Options.HEX_OtherInfo = L"FF";
    element.Options.KeyInfo.IsEmpty = false;
    element.Options.KeyInfo.KeyType = Korvel::Elmeter::C_ProtectionKey_Agreed;
    element.Options.KeyInfo.AgreedOptions.HEX_Params = L"0A0B";
    element.Options.KeyInfo.AgreedOptions.HEX_Data = L"C0FFEE";
    return element;
}

} // namespace

TEST(PushProtectionDialog, ANewElementAcceptedUntouched)
{
    T_PushProtectionDialog dialog(nullptr, false, agreed_element());
    ASSERT_EQ(accept_after(dialog,
                           [](QDialog* shown) {
                               EXPECT_EQ(protection_page(shown), "ident_tab");
                               // The tab bar is hidden, so pages change only through the key type
                               // combo.
                               EXPECT_TRUE(shown->findChild<QTabWidget*>("protection_key_tab_widget")
                                               ->tabBar()
                                               ->isHidden());
                               QStringList types;
                               for (int i = 0; i < protection_combo(shown, "protection_type_combo_box")->count(); ++i)
                                   types << protection_combo(shown, "protection_type_combo_box")->itemText(i);
                               EXPECT_EQ(types, (QStringList{"Аутенфикация", "Шифрование", "Аутенфикация и шифрование",
                                                             "Цифровая подпись"}));
                               EXPECT_EQ(protection_combo(shown, "key_type_combo_box")->currentText(),
                                         "Идентификационный");
                               EXPECT_TRUE(shown->grab().save(QDir(TestPath_ShotDir()).filePath("push_protection_new.png")));
                           }),
              QDialog::Accepted);
    const T_ProtectParametersElement element = dialog.get_protection();
    EXPECT_EQ(element.Type, Korvel::Elmeter::C_ProtectionType_Auth);
    EXPECT_FALSE(element.Options.KeyInfo.IsEmpty);
    EXPECT_EQ(element.Options.KeyInfo.KeyType, Korvel::Elmeter::C_ProtectionKey_Identified);
    // The identified key defaults to unicast.
    EXPECT_EQ(element.Options.KeyInfo.IdentifiedOptions, T_ProtectParametersElement::C_Unicast);
    EXPECT_TRUE(element.Options.HEX_SysTitleOrigin.empty());
    EXPECT_TRUE(element.Options.HEX_SysTitleRecipient.empty());
}

// An edited element shows its kind and titles but not its key: accepted at once it carries none.
TEST(PushProtectionDialog, EditingShowsNoKey)
{
    // true means editing an existing element.
    T_PushProtectionDialog dialog(nullptr, true, agreed_element());
    ASSERT_EQ(accept_after(dialog,
                           [](QDialog* shown) {
                               EXPECT_EQ(protection_combo(shown, "key_type_combo_box")->currentText(), "Не выбран");
                               EXPECT_EQ(protection_page(shown), "zero_tab");
                           }),
              QDialog::Accepted);
    const T_ProtectParametersElement element = dialog.get_protection();
    EXPECT_EQ(element.Type, Korvel::Elmeter::C_ProtectionType_AuthAndEncrypt);
    EXPECT_EQ(element.Options.HEX_SysTitleOrigin, L"4B52560000000001");
    EXPECT_EQ(element.Options.HEX_SysTitleRecipient, L"4B52560000000002");
    EXPECT_TRUE(element.Options.KeyInfo.IsEmpty);
    EXPECT_EQ(element.Options.KeyInfo.KeyType, 3);
    EXPECT_TRUE(element.Options.KeyInfo.AgreedOptions.HEX_Data.empty());
    // The transaction id and other info are not carried over in edit mode either.
    EXPECT_TRUE(element.Options.HEX_TransID.empty());
    EXPECT_TRUE(element.Options.HEX_OtherInfo.empty());
}

// The key type chooses the page whose fields the element takes; typed hex comes back as typed, other
// characters are not taken, and none of the key data reaches a log line.
TEST(PushProtectionDialog, KeyPagesAndTypedHex)
{
    // Captures debug output from here on; it is checked at the end for key data.
    gui_test::DebugLines log;
    const QString wrapped = "00112233445566AA";
    T_PushProtectionDialog dialog(nullptr, false, {});
    ASSERT_EQ(accept_after(dialog,
                           [&](QDialog* shown) {
                               protection_combo(shown, "protection_type_combo_box")->setCurrentIndex(3);
                               type_into_line(edit(shown, "origin_title_edit"), "4B5256000000000A");
                               type_into_line(edit(shown, "recipient_title_edit"), "4BxZ52-56");
                               protection_combo(shown, "key_type_combo_box")->setCurrentText("Согласованный");
                               EXPECT_EQ(protection_page(shown), "agreed_tab");
                               type_into_line(edit(shown, "agreed_key_param_edit"), "ABCDEF");
                               protection_combo(shown, "key_type_combo_box")->setCurrentText("Скрытый");
                               EXPECT_EQ(protection_page(shown), "wrapped_tab");
                               // Sixteen hex digits come back exactly as typed.
                               type_into_line(edit(shown, "wrapped_cipere_data_edit"), wrapped);
                               EXPECT_TRUE(
                                   shown->grab().save(QDir(TestPath_ShotDir()).filePath("push_protection_wrapped.png")));
                           }),
              QDialog::Accepted);
    T_ProtectParametersElement element = dialog.get_protection();
    EXPECT_EQ(element.Type, Korvel::Elmeter::C_ProtectionType_DigitalSign);
    EXPECT_EQ(element.Options.HEX_SysTitleOrigin, L"4B5256000000000A");
    EXPECT_EQ(element.Options.HEX_SysTitleRecipient, L"4B5256");
    EXPECT_FALSE(element.Options.KeyInfo.IsEmpty);
    EXPECT_EQ(element.Options.KeyInfo.KeyType, Korvel::Elmeter::C_ProtectionKey_Wrapped);
    EXPECT_EQ(QString::fromStdWString(element.Options.KeyInfo.WrapedOptions.HEX_Data), wrapped);
    EXPECT_TRUE(element.Options.KeyInfo.AgreedOptions.HEX_Params.empty()) << "a page not shown is not taken";

    // "Не выбран": no key information.
    T_PushProtectionDialog none(nullptr, false, {});
    ASSERT_EQ(accept_after(none,
                           [](QDialog* shown) {
                               // Typed on the agreed page, then the no-key choice is made; the
                               // typed data is not returned.
                               type_into_line(edit(shown, "agreed_cipere_data_edit"), "C0FFEE");
                               protection_combo(shown, "key_type_combo_box")->setCurrentText("Не выбран");
                               EXPECT_EQ(protection_page(shown), "zero_tab");
                           }),
              QDialog::Accepted);
    element = none.get_protection();
    EXPECT_TRUE(element.Options.KeyInfo.IsEmpty);
    EXPECT_EQ(element.Options.KeyInfo.KeyType, 3);
    EXPECT_TRUE(element.Options.KeyInfo.AgreedOptions.HEX_Data.empty());

    // Each text is a piece of key data typed above: the start of the wrapped data, the agreed
    // parameters and the agreed data.
    for (const QString& secret : {QString("00112233"), QString("ABCDEF"), QString("C0FFEE")})
        EXPECT_TRUE(log.with(secret).isEmpty()) << secret.toStdString();
}
