#pragma once

// Runs a calendar element dialog as the editor page does and as a user answers it: edits by object name,
// then OK (or Cancel when OK is off); what the user saw is noted before the answer.

#include "gui_fixtures.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStringList>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace gui_test {

// Object name and what the user does: a line edit is cleared and typed into, a spin box gets the number, a
// combo box the position, a check box is clicked (the text is not read).
using Edits = std::vector<std::pair<const char*, QString>>;

inline void apply(QDialog* dialog, const Edits& edits)
{
    for (const auto& [name, value] : edits) {
        QWidget* widget = dialog->findChild<QWidget*>(name);
        ASSERT_NE(widget, nullptr) << name;
        if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
            edit->selectAll();
            QTest::keyClick(edit, Qt::Key_Backspace);
            // Key by key with its text: keyClicks takes Latin letters only.
            for (const QChar letter : value)
                QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(letter), Qt::NoModifier);
        } else if (auto* spin = qobject_cast<QSpinBox*>(widget)) {
            spin->setValue(value.toInt());
        } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
            combo->setCurrentIndex(value.toInt());
        } else if (auto* check = qobject_cast<QCheckBox*>(widget)) {
            QTest::mouseClick(check, Qt::LeftButton);
        } else {
            ADD_FAILURE() << name << " is no editable widget";
        }
    }
}

// Names of the widgets of those names that are visible, and "OK" when OK is on, blank-separated.
inline QString seen(QDialog* dialog, const QStringList& names)
{
    QStringList shown;
    for (const QString& name : names) {
        auto* widget = dialog->findChild<QWidget*>(name);
        if (widget && widget->isVisible())
            shown << name;
    }
    auto* buttons = dialog->findChild<QDialogButtonBox*>();
    if (buttons && buttons->button(QDialogButtonBox::Ok)->isEnabled())
        shown << "OK";
    return shown.join(' ');
}

// OK, or Cancel when OK is off.
inline void close_dialog(QDialog* open)
{
    auto* buttons = open->findChild<QDialogButtonBox*>();
    ASSERT_NE(buttons, nullptr);
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    if (ok->isEnabled())
        ok->click();
    else
        buttons->button(QDialogButtonBox::Cancel)->click();
}

// Runs exec with the edits; true when the dialog was accepted. watched: the widgets whose visibility is noted
// in shown.
inline bool run_dialog(QDialog& dialog, const Edits& edits, const QStringList& watched, QString& shown)
{
    ModalAnswerer answerer([&](QDialog* open) {
        apply(open, edits);
        shown = seen(open, watched);
        close_dialog(open);
    });
    return dialog.exec() == QDialog::Accepted;
}

// An element dialog edited as the user does and closed.
inline ModalSteps::Step edit_dialog(Edits edits)
{
    return [edits = std::move(edits)](QDialog* open) {
        apply(open, edits);
        close_dialog(open);
    };
}

} // namespace gui_test
