/*
 * Tests the generic object edit dialog. For each `value_type` code it checks which editor is built
 * in the value group, what that editor shows, and the type of `new_value` that `get_object`
 * returns on an unchanged accept. It also checks that an edited text comes back and that the
 * rendered dialog saves as an image.
 */
#include "pages/configuration/configuration_page_fixtures.h"

#include "pages/configuration/t_uniobjectdialog.h"
#include "test_paths.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QDir>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QTimeEdit>

#include <functional>

using namespace Korvel::GUI;
using gui_test::child;

namespace {

const QDate may20_date(2024, 5, 20);
const QTime noon(12, 30, 15);

// `new_value` is preset to a text so that a kind with no editor, such as 8, can show that the
// earlier new value is returned untouched.
T_UniValMeasureNVObject measure_object(int kind, const QVariant& value, Korvel::Elmeter::E_COSEM_Unit unit)
{
    T_UniValMeasureNVObject object;
    object.full_name = "Объект";
    object.logical_name = "1.0.1.8.0.255";
    object.value_type = kind;
    object.value = value;
    object.scaler.Edizm = unit;
    object.new_value = QStringLiteral("прежнее");
    return object;
}

// The editor's class and what it shows, as one text.
QString shown_by(QWidget* editor)
{
    // `QDateEdit` and `QTimeEdit` derive from `QDateTimeEdit`, so they are tried before it;
    // otherwise a date editor would be reported as `QDateTimeEdit`. The trailing 1 or 0 is whether
    // the calendar popup is on.
    if (!editor)
        return "none";
    if (auto* w = qobject_cast<QSpinBox*>(editor))
        return QString("QSpinBox %1").arg(w->value());
    if (auto* w = qobject_cast<QDoubleSpinBox*>(editor))
        return QString("QDoubleSpinBox %1").arg(w->value());
    if (auto* w = qobject_cast<QLineEdit*>(editor))
        return "QLineEdit " + w->text();
    if (auto* w = qobject_cast<QDateEdit*>(editor))
        return QString("QDateEdit %1 %2").arg(w->date().toString(Qt::ISODate)).arg(w->calendarPopup());
    if (auto* w = qobject_cast<QTimeEdit*>(editor))
        return "QTimeEdit " + w->time().toString(Qt::ISODate);
    if (auto* w = qobject_cast<QDateTimeEdit*>(editor))
        return QString("QDateTimeEdit %1 %2").arg(w->dateTime().toString(Qt::ISODate)).arg(w->calendarPopup());
    if (auto* w = qobject_cast<QCheckBox*>(editor))
        return QString("QCheckBox %1 %2").arg(w->isChecked()).arg(w->text());
    return "other";
}

// The editor in the value group beside the fixed labels and the unit's field, if any.
QWidget* editor_of(T_UniObjectDialog& dialog)
{
    // The fixed widgets carry object names and the generated editor has none, so the first unnamed
    // direct child is taken as the editor. If there is none, the result is `nullptr`, which
    // `shown_by` reports as "none".
    QGroupBox* group = child<QGroupBox>(&dialog, "value_group");
    for (QWidget* w : group->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (w->objectName().isEmpty())
            return w;
    return nullptr;
}

// Each value kind: its editor started from the current value (numbers in the units shown, kilo here), and
// the new value an unchanged accept returns, typed by the editor.
TEST(UniObjectDialog, EachKindHasItsEditorAndReturnsItsType)
{
    struct Case {
        const char* name;
        int kind;
        QVariant value;
        Korvel::Elmeter::E_COSEM_Unit unit;
        QString shown;
        QVariant returned;
    };
    // Traces: 12345 Wh shown in kilo is 12.345, so the `QSpinBox` shows 12 and an int 12 comes
    // back. 2500 Wh shows as 2.5. -250000 must fit, even though it lies outside a spin box's
    // default 0 to 99. "abc" gives 0. An empty date gives 2000-01-01 with no popup, and an empty
    // flag gives an unchecked box with no text.
    const Case cases[] = {
        {"integer in kilo units", 0, 12345.0, Korvel::Elmeter::C_COSEM_Unit_WattHour, "QSpinBox 12", 12},
        {"integer beyond the default range", 0, -250000, Korvel::Elmeter::C_COSEM_Unit_NoSpecified,
         "QSpinBox -250000", -250000},
        {"integer from no number", 0, "abc", Korvel::Elmeter::C_COSEM_Unit_NoSpecified, "QSpinBox 0", 0},
        {"real", 1, 2500.0, Korvel::Elmeter::C_COSEM_Unit_WattHour, "QDoubleSpinBox 2.5", 2.5},
        {"text", 2, "Счётчик 7", Korvel::Elmeter::C_COSEM_Unit_NoSpecified, "QLineEdit Счётчик 7", "Счётчик 7"},
        {"date", 3, may20_date, Korvel::Elmeter::C_COSEM_Unit_NoSpecified, "QDateEdit 2024-05-20 1", may20_date},
        {"date from no date", 3, QVariant(), Korvel::Elmeter::C_COSEM_Unit_NoSpecified, "QDateEdit 2000-01-01 0",
         QDate(2000, 1, 1)},
        {"date and time", 4, QDateTime(may20_date, noon), Korvel::Elmeter::C_COSEM_Unit_NoSpecified,
         "QDateTimeEdit 2024-05-20T12:30:15 1", QDateTime(may20_date, noon)},
        {"time", 5, noon, Korvel::Elmeter::C_COSEM_Unit_NoSpecified, "QTimeEdit 12:30:15", noon},
        {"flag", 6, true, Korvel::Elmeter::C_COSEM_Unit_NoSpecified, "QCheckBox 1 Установить параметр", true},
        {"flag from nothing", 6, QVariant(), Korvel::Elmeter::C_COSEM_Unit_NoSpecified, "QCheckBox 0 ", false},
        {"limiter row", 8, 5, Korvel::Elmeter::C_COSEM_Unit_NoSpecified, "none", QStringLiteral("прежнее")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // `given` is kept const so the fields `get_object` must leave alone can be compared
        // against it afterwards.
        const T_UniValMeasureNVObject given = measure_object(c.kind, c.value, c.unit);
        T_UniObjectDialog dialog(nullptr, given, gui_test::data_view(true));
        EXPECT_EQ(dialog.windowTitle(), "Редактирование");
        EXPECT_TRUE(dialog.isModal());
        EXPECT_EQ(child<QLineEdit>(&dialog, "name_edit")->text(), "Объект");
        EXPECT_EQ(child<QLineEdit>(&dialog, "obis_edit")->text(), "1.0.1.8.0.255");
        EXPECT_EQ(child<QLineEdit>(&dialog, "measure_edit")->text(),
                  c.unit == Korvel::Elmeter::C_COSEM_Unit_WattHour ? "кВт·ч" : "");
        EXPECT_EQ(shown_by(editor_of(dialog)), c.shown);

        const T_UniValMeasureNVObject edited = dialog.get_object();
        EXPECT_EQ(edited.new_value, c.returned);
        // The type is compared separately because `QVariant` equality can match convertible
        // values, such as an int 12 and a double 12.0.
        EXPECT_EQ(edited.new_value.userType(), c.returned.userType());
        EXPECT_EQ(edited.value, given.value);
        EXPECT_EQ(edited.value_type, given.value_type);
        EXPECT_EQ(edited.full_name, given.full_name);
        EXPECT_EQ(edited.logical_name, given.logical_name);
    }
}

// What the user enters is what comes back.
TEST(UniObjectDialog, TheEditedValueComesBack)
{
    T_UniObjectDialog dialog(nullptr, measure_object(2, "было", Korvel::Elmeter::C_COSEM_Unit_NoSpecified),
                             gui_test::data_view(false));
    // Kind 2 builds a `QLineEdit`; for any other kind the cast would yield null.
    qobject_cast<QLineEdit*>(editor_of(dialog))->setText("стало");
    EXPECT_EQ(dialog.get_object().new_value, QVariant("стало"));
    // `grab` renders the dialog without showing it; the image goes to the test shot directory.
    EXPECT_TRUE(dialog.grab().save(QDir(TestPath_ShotDir()).filePath("ovra-uniobject-dialog.png")));
}

} // namespace
