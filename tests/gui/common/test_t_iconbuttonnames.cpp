#include "common/t_iconbuttonnames.h"

#include <QAccessible>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

using Korvel::GUI::T_IconButtonNames;

namespace {

QString heard_name(QAbstractButton& button)
{
    return QAccessible::queryAccessibleInterface(&button)->text(QAccessible::Name);
}

// A button that shows no text is heard by its tool tip, from its polish on and after its tool tip changes; a
// button with a text or a name of its own keeps what it has.
TEST(IconButtonNames, AButtonWithoutTextIsNamedByItsToolTip)
{
    const T_IconButtonNames names(nullptr);
    QPushButton export_button;
    export_button.setToolTip(QStringLiteral("Сохранить в файл"));
    QToolButton settings;
    settings.setToolTip(QStringLiteral("Настройки"));
    settings.setAccessibleName(QStringLiteral("Свойства профиля"));
    // As a form builds it: the tool tip first, the text after.
    QPushButton read;
    read.setToolTip(QStringLiteral("Прочитать из счётчика"));
    read.setText(QStringLiteral("Обновить"));
    for (QWidget* button : std::initializer_list<QWidget*>{&export_button, &settings, &read})
        button->ensurePolished();

    EXPECT_EQ(heard_name(export_button), QStringLiteral("Сохранить в файл"));
    EXPECT_EQ(heard_name(settings), QStringLiteral("Свойства профиля"));
    EXPECT_EQ(heard_name(read), QStringLiteral("Обновить"));
    export_button.setToolTip(QStringLiteral("Сохранить в xlsx"));
    EXPECT_EQ(heard_name(export_button), QStringLiteral("Сохранить в xlsx"));
    settings.setToolTip(QStringLiteral("Другое"));
    EXPECT_EQ(heard_name(settings), QStringLiteral("Свойства профиля"));
}

} // namespace
