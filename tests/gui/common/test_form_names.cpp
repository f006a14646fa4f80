#include "form_catalogue.h"
#include "engine_fixtures.h"
#include "gui_fixtures.h"

#include "common/t_iconbuttonnames.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QBoxLayout>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

#include <algorithm>
#include <memory>

namespace {

// A field a screen reader announces by its name: text fields, spin boxes (dates and times too), combo boxes.
bool is_field(const QWidget* widget)
{
    return qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget)
           || qobject_cast<const QComboBox*>(widget) || qobject_cast<const QPlainTextEdit*>(widget)
           || qobject_cast<const QTextEdit*>(widget);
}

// A label that says something: a separator such as "-" or ":" names no field.
bool is_caption(const QLabel* label)
{
    const QString text = label->text();
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.isLetterOrNumber(); });
}

// What an assistive client hears as the field's name: its own accessible name or the label it is the buddy of.
bool has_name(QWidget* field)
{
    if (!field->accessibleName().isEmpty())
        return true;
    QAccessibleInterface* seen = QAccessible::queryAccessibleInterface(field);
    return seen && !seen->relations(QAccessible::Label).isEmpty();
}

QWidget* field_of(QLayoutItem* item)
{
    QWidget* widget = item ? item->widget() : nullptr;
    return widget && is_field(widget) ? widget : nullptr;
}

// The field a label stands before in its layout: to its right in a grid, else below it; the field of its form
// row; the next item of a box, spacers passed over.
QWidget* field_named(QLayout* layout, int index)
{
    if (auto* grid = qobject_cast<QGridLayout*>(layout)) {
        int row = 0, column = 0, rows = 0, columns = 0;
        grid->getItemPosition(index, &row, &column, &rows, &columns);
        // A label over several rows names the first item that starts beside it.
        for (int beside = row; beside < row + rows; ++beside) {
            QLayoutItem* right = grid->itemAtPosition(beside, column + columns);
            int start = 0, unused = 0;
            if (right)
                grid->getItemPosition(grid->indexOf(right), &start, &unused, &unused, &unused);
            if (right && start >= row)
                return field_of(right);
        }
        return field_of(grid->itemAtPosition(row + rows, column));
    }
    if (auto* form = qobject_cast<QFormLayout*>(layout)) {
        int row = 0;
        QFormLayout::ItemRole role = QFormLayout::LabelRole;
        form->getItemPosition(index, &row, &role);
        return role == QFormLayout::LabelRole ? field_of(form->itemAt(row, QFormLayout::FieldRole)) : nullptr;
    }
    for (int next = index + 1; next < layout->count(); ++next)
        if (!layout->itemAt(next)->spacerItem())
            return field_of(layout->itemAt(next));
    return nullptr;
}

// Each labelled field of the layout and its inner layouts that has no name, as "label -> field".
void unnamed_in(QLayout* layout, QStringList& unnamed)
{
    for (int index = 0; index < layout->count(); ++index) {
        QLayoutItem* item = layout->itemAt(index);
        if (QLayout* inner = item->layout()) {
            unnamed_in(inner, unnamed);
            continue;
        }
        auto* label = qobject_cast<QLabel*>(item->widget());
        if (!label || !is_caption(label))
            continue;
        QWidget* field = field_named(layout, index);
        if (field && !has_name(field))
            unnamed << label->objectName() + " -> " + field->objectName();
    }
}

// The labelled fields without a name, and each button that shows no text and is not named by its tool tip, by
// its object name.
QStringList unnamed_fields(QWidget* form)
{
    QStringList unnamed;
    QList<QWidget*> widgets = form->findChildren<QWidget*>();
    widgets.prepend(form);
    for (QWidget* widget : widgets) {
        if (QLayout* layout = widget->layout())
            unnamed_in(layout, unnamed);
        auto* button = qobject_cast<QAbstractButton*>(widget);
        if (button && button->text().isEmpty() && !button->toolTip().isEmpty()
            && QAccessible::queryAccessibleInterface(button)->text(QAccessible::Name) != button->toolTip())
            unnamed << button->objectName();
    }
    return unnamed;
}

// Every form of the program, as its generated class builds it and the program shows it: each label stands before the field it names as
// that field's buddy, and a button that shows only an icon carries its name, so a screen reader or a test
// robot finds every field by what the form says beside it.
TEST(FormNames, EveryLabelledFieldOfEveryFormHasAName)
{
    ASSERT_GT(gui_test::all_forms().size(), 60u);
    const Korvel::GUI::T_IconButtonNames names(nullptr);
    for (const gui_test::S_Form& form : gui_test::all_forms()) {
        const std::unique_ptr<QWidget> built = form.build();
        built->ensurePolished();
        const QStringList unnamed = unnamed_fields(built.get());
        EXPECT_TRUE(unnamed.isEmpty()) << form.source.toStdString() << ": " << unnamed.join(", ").toStdString();
    }
}

// The program's window as it starts, with the pages it holds as their classes build them.
class FormNamesInTheWindow : public gui_test::MainWindowFixture {};

TEST_F(FormNamesInTheWindow, EveryLabelledFieldAndIconButtonOfThePagesHasAName)
{
    const QStringList unnamed = unnamed_fields(&open());
    EXPECT_TRUE(unnamed.isEmpty()) << unnamed.join(", ").toStdString();
}

// The check itself: a field beside a label is unnamed until the label is its buddy.
TEST(FormNames, AFieldBesideALabelIsNamedByItsBuddyOnly)
{
    QWidget form;
    auto* grid = new QGridLayout(&form);
    auto* label = new QLabel(QStringLiteral("Порт:"), &form);
    auto* field = new QLineEdit(&form);
    auto* unit = new QLabel(QStringLiteral("-"), &form);
    auto* other = new QLineEdit(&form);
    label->setObjectName("port_label");
    field->setObjectName("port_edit");
    grid->addWidget(label, 0, 0);
    grid->addWidget(field, 0, 1);
    grid->addWidget(unit, 0, 2);
    grid->addWidget(other, 0, 3);
    EXPECT_EQ(unnamed_fields(&form), QStringList{"port_label -> port_edit"});
    label->setBuddy(field);
    EXPECT_EQ(unnamed_fields(&form), QStringList());
    EXPECT_EQ(QAccessible::queryAccessibleInterface(field)->text(QAccessible::Name), QStringLiteral("Порт:"));
}

} // namespace
