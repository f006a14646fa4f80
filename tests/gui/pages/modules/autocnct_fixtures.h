#pragma once

// The user's side of the auto-connect and auto-answer tabs: the window dialog with its date-time dialog, the
// addressee dialogs, the questions and messages the tabs ask, and what the tabs show.

#include "calendar_fixtures.h"
#include "gui_fixtures.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QStringList>
#include <QTableWidget>
#include <QTest>

#include <functional>

namespace gui_test {

inline QPushButton* dialog_button(QDialog* dialog, QDialogButtonBox::StandardButton which)
{
    return dialog->findChild<QDialogButtonBox*>("buttonBox")->button(which);
}

// Presses the button on the tab; the dialog it opens is handed to user, then confirmed with OK. False when
// no dialog came up.
inline bool through_dialog(QPushButton* button, const std::function<void(QDialog*)>& user = {})
{
    ModalAnswerer answerer([&user](QDialog* up) {
        if (user)
            user(up);
        dialog_button(up, QDialogButtonBox::Ok)->click();
    });
    button->click();
    return answerer.answered();
}

// In the window dialog: the "..." button of start or end opens the date-time dialog, where set changes the
// fields before OK.
inline void window_date_through(QDialog* window, const char* dots, const std::function<void(QDialog*)>& set)
{
    ModalAnswerer date_dialog([&set](QDialog* up) {
        EXPECT_EQ(up->objectName(), "T_PushIntervalDialog");
        set(up);
        dialog_button(up, QDialogButtonBox::Ok)->click();
    });
    window->findChild<QPushButton*>(dots)->click();
    EXPECT_TRUE(date_dialog.answered());
}

inline void set_window_hour(QDialog* date_dialog, const QString& hour)
{
    date_dialog->findChild<QComboBox*>("hour_combo_box")->setCurrentText(hour);
}

// Types over the whole text of a line edit, as a user who selects it first.
inline void type_over_text(QLineEdit* edit, const QString& text)
{
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    edit->home(false);
    QTest::keyClicks(edit, text);
}

// The visible cells of each row, '|'-separated.
inline QStringList module_list_rows(const QTableWidget* table)
{
    QStringList rows;
    for (int r = 0; r < table->rowCount(); ++r) {
        QStringList cells;
        for (int c = 1; c < table->columnCount(); ++c)
            cells << (table->item(r, c) ? table->item(r, c)->text() : QString());
        rows << cells.join('|');
    }
    return rows;
}

inline QStringList combo_texts(const QComboBox* combo)
{
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    return items;
}

} // namespace gui_test
