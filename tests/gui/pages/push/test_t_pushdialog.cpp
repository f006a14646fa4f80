/*
 * Drives the push object dialog through its child widgets, found by object name, and checks what
 * get_push_object returns. The dialog is built from a list of possible objects, an edit flag and
 * an entry. The class combo box gets one row per class, and the class spin box selects the
 * matching row. When adding, OK becomes enabled only once the typed logical name parses.
 * run_push_dialog shows the dialog modally while a ModalAnswerer callback plays the user, then
 * either clicks OK or rejects.
 */
#include "gui_fixtures.h"
#include "pages/push/t_pushdialog.h"
#include "test_paths.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <functional>

using Korvel::GUI::T_PushDialog;
using Korvel::GUI::T_PushObject;
using Korvel::GUI::T_PushPossibleObject;

namespace {

// Builds a possible object of the given class with attribute 2. EditingKeepsTheEntrysDataIndex
// expects that 2 in the attribute spin box, and TypedLogicalNamesAreCheckedAndKeptCanonical
// expects a typed name not to take it.
T_PushPossibleObject of_class(uint16_t class_id, const QString& class_name, const QString& logical_name)
{
    T_PushPossibleObject object;
    object.class_id = class_id;
    object.class_name = class_name;
    object.logical_name = logical_name;
    object.attribute = 2;
    return object;
}

// Registers, register, data, register: two class rows.
const QVector<T_PushPossibleObject> push_possible{
    of_class(3, "Register", "1.0.32.7.0.255"), of_class(3, "Register", "1.0.52.7.0.255"),
    of_class(1, "Data", "0.0.96.1.0.255"), of_class(3, "Register", "1.0.72.7.0.255")};

// Reaches OK through the button box named buttonBox, so tests can read the button's enabled state
// as the dialog's verdict on the input.
QPushButton* push_ok_button(QDialog* dialog)
{
    return dialog->findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok);
}

QSpinBox* dialog_spin(QDialog* dialog, const char* name)
{
    return dialog->findChild<QSpinBox*>(name);
}

QComboBox* classes(QDialog* dialog)
{
    return dialog->findChild<QComboBox*>("cosem_combo_box");
}

// Runs the dialog; the user's part runs while it is up and tells whether to press OK (when it is enabled).
int run_push_dialog(T_PushDialog& dialog, std::function<bool(QDialog*)> user)
{
    // The callback runs while the modal dialog is up. OK is clicked only if the user part agrees
    // and the dialog has enabled it; otherwise the dialog is rejected, so exec returns Rejected
    // for every input the dialog refuses.
    gui_test::ModalAnswerer answerer([&user](QDialog* shown) {
        if (user(shown) && push_ok_button(shown)->isEnabled())
            push_ok_button(shown)->click();
        else
            shown->reject();
    });
    return dialog.exec();
}

bool save_grab(QWidget* shown, const char* file)
{
    return shown->grab().save(QDir(TestPath_ShotDir()).filePath(file));
}

// Focus comes first so the key clicks arrive as typed input and pass through the editor's
// validator and edit handlers.
void type_into_editor(QWidget* editor, const QString& text)
{
    editor->setFocus();
    QTest::keyClicks(editor, text);
}

} // namespace

// The four possible objects hold classes 3, 3, 1 and 3, so the rows are [3] Register then [1]
// Data. The spin box starts on the first row's class 3, and OK stays off while the logical name is
// empty.
TEST(PushDialog, OffersEachClassOnceInFirstSeenOrder)
{
    T_PushDialog dialog(nullptr, push_possible, false, {});
    EXPECT_EQ(dialog.windowTitle(), "Добавление объекта PUSH");
    QStringList rows;
    for (int row = 0; row < classes(&dialog)->count(); ++row)
        rows << classes(&dialog)->itemText(row);
    EXPECT_EQ(rows, (QStringList{"[3] Register", "[1] Data"}));
    EXPECT_EQ(dialog_spin(&dialog, "cosem_spin_box")->value(), 3);
    EXPECT_FALSE(push_ok_button(&dialog)->isEnabled());
    EXPECT_TRUE(dialog.findChild<QGroupBox*>("select_group")->isHidden());

    // A number picks its row; one that no row carries leaves the row, whose class the result takes.
    dialog_spin(&dialog, "cosem_spin_box")->setValue(1);
    EXPECT_EQ(classes(&dialog)->currentIndex(), 1);
    // No row carries 11, so the combo stays on row 1 and the result takes that row's class 1 and
    // name Data, not 11.
    dialog_spin(&dialog, "cosem_spin_box")->setValue(11);
    EXPECT_EQ(classes(&dialog)->currentIndex(), 1);
    EXPECT_EQ(dialog.get_push_object().class_id, 1);
    EXPECT_EQ(dialog.get_push_object().class_name, "Data");

    // Without possible objects the number is the class.
    T_PushDialog empty(nullptr, {}, false, {});
    EXPECT_EQ(classes(&empty)->count(), 0);
    // With no rows, the spin box value, here its starting 1, becomes the class id, and the class
    // name stays empty.
    EXPECT_EQ(empty.get_push_object().class_id, 1);
    EXPECT_EQ(empty.get_push_object().class_name, "");
}

// OK waits for a logical name that reads as an OBIS code; the code is kept in its canonical text.
TEST(PushDialog, TypedLogicalNamesAreCheckedAndKeptCanonical)
{
    struct Case {
        QString typed;
        bool ok;
        QString stored;
    };
    const Case cases[] = {
        {"1.0.1.7.0.255", true, "1.0.1.7.0.255"},
        {"01.0.1.7.0.255", true, "1.0.1.7.0.255"},
        {"96.1.0.255", true, "0.0.96.1.0.255"},
        {"1.0.1.7.0", false, ""},
        {"abc", false, ""},
        {"1.0.1.7.0.256", false, ""},
        {"1.0.1.7.0.255 ", false, ""},
        {"", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        T_PushDialog dialog(nullptr, push_possible, false, {});
        bool ok_enabled = false;
        const int result = run_push_dialog(dialog, [&](QDialog* shown) {
            type_into_editor(shown->findChild<QLineEdit*>("obis_edit"), c.typed);
            ok_enabled = push_ok_button(shown)->isEnabled();
            return true;
        });
        EXPECT_EQ(ok_enabled, c.ok);
        // When OK stays off the answerer rejects, so the exec result alone tells whether the
        // dialog accepted.
        EXPECT_EQ(result, c.ok ? QDialog::Accepted : QDialog::Rejected);
        if (!c.ok)
            continue;
        const T_PushObject object = dialog.get_push_object();
        EXPECT_EQ(object.logical_name, c.stored);
        // A typed name takes the selected row's class 3 but attribute 1, not the possible objects'
        // 2, with data index 0, both flags false and no restriction.
        EXPECT_EQ(object.class_id, 3);
        EXPECT_EQ(object.attribute, 1);
        EXPECT_EQ(object.data_index, 0);
        EXPECT_FALSE(object.is_mandatory);
        EXPECT_FALSE(object.is_scaled);
        EXPECT_EQ(object.restriction.kind, Korvel::Elmeter::C_Restriction_None);
        EXPECT_FALSE(object.restriction.value.isValid());
    }

    // Clearing the text takes OK away again.
    T_PushDialog dialog(nullptr, push_possible, false, {});
    auto* edit = dialog.findChild<QLineEdit*>("obis_edit");
    type_into_editor(edit, "1.0.1.8.0.255");
    EXPECT_TRUE(push_ok_button(&dialog)->isEnabled());
    // Select-all then Delete empties the edit through key events, so the same check that enabled
    // OK now disables it.
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    EXPECT_FALSE(push_ok_button(&dialog)->isEnabled());
}

// The engine writes the attribute as a signed byte: nothing above 127 can be typed.
TEST(PushDialog, AttributeStaysWithinASignedByte)
{
    // The spin box takes 1 to 127 only.
    T_PushDialog dialog(nullptr, push_possible, false, {});
    QSpinBox* attribute = dialog_spin(&dialog, "attribute_spin_box");
    EXPECT_EQ(attribute->maximum(), 127);
    EXPECT_EQ(attribute->minimum(), 1);
    attribute->selectAll();
    type_into_editor(attribute, "200");
    // Typing 200 stops at 20 because the third digit would pass the maximum of 127; 127 itself is
    // accepted and reaches get_push_object.
    EXPECT_EQ(attribute->value(), 20);
    attribute->selectAll();
    type_into_editor(attribute, "127");
    EXPECT_EQ(dialog.get_push_object().attribute, 127);
}

// Only the attribute changes; the data index and the logical name stay, OK is there at once.
TEST(PushDialog, EditingKeepsTheEntrysDataIndex)
{
    // The entry comes from a possible object, so its attribute is 2. Data index 7 is set only on
    // the entry and must survive the edit.
    T_PushObject entry;
    entry.set(of_class(3, "Register", "1.0.32.7.0.255"));
    entry.data_index = 7;
    T_PushDialog dialog(nullptr, push_possible, true, entry);
    EXPECT_EQ(dialog.windowTitle(), "Редактирование объекта PUSH");
    const int result = run_push_dialog(dialog, [](QDialog* shown) {
        EXPECT_TRUE(push_ok_button(shown)->isEnabled());
        // In edit mode the name and class controls are disabled and OK is enabled from the start.
        for (const char* name : {"obis_edit", "cosem_spin_box", "cosem_combo_box"})
            EXPECT_FALSE(shown->findChild<QWidget*>(name)->isEnabled()) << name;
        QSpinBox* attribute = dialog_spin(shown, "attribute_spin_box");
        EXPECT_EQ(attribute->value(), 2);
        attribute->selectAll();
        type_into_editor(attribute, "4");
        EXPECT_TRUE(save_grab(shown, "push_dialog_edit.png"));
        return true;
    });
    ASSERT_EQ(result, QDialog::Accepted);
    const T_PushObject object = dialog.get_push_object();
    EXPECT_EQ(object.logical_name, "1.0.32.7.0.255");
    EXPECT_EQ(object.class_id, 3);
    EXPECT_EQ(object.class_name, "Register");
    EXPECT_EQ(object.attribute, 4);
    EXPECT_EQ(object.data_index, 7);

    // An entry of a class not offered: no row, its own class; an attribute of 128 or more shows as 1.
    T_PushObject foreign = entry;
    // Class 7 matches no row, so the combo shows no selection while the result keeps class 7 with
    // an empty name. Attribute 200 is above 127 and comes back as 1, the spin box minimum.
    foreign.class_id = 7;
    foreign.attribute = 200;
    T_PushDialog other(nullptr, push_possible, true, foreign);
    EXPECT_EQ(classes(&other)->currentIndex(), -1);
    EXPECT_EQ(other.get_push_object().class_id, 7);
    EXPECT_EQ(other.get_push_object().class_name, "");
    EXPECT_EQ(other.get_push_object().attribute, 1);
    EXPECT_EQ(other.get_push_object().data_index, 7);
}

TEST(PushDialog, AddGrab)
{
    T_PushDialog dialog(nullptr, push_possible, false, {});
    // Returning false rejects the dialog after the grab; this test only checks that the screenshot
    // saves.
    run_push_dialog(dialog, [](QDialog* shown) {
        type_into_editor(shown->findChild<QLineEdit*>("obis_edit"), "1.0.32.7.0.255");
        EXPECT_TRUE(save_grab(shown, "push_dialog_add.png"));
        return false;
    });
}
