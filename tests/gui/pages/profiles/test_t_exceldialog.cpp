/*
 * Drives the profile-selection dialog through its widgets, found by object name, and checks what
 * it shows and what it returns. Each test builds a new T_ExcelDialog from a vector of
 * T_GUIProfState records and clicks one of the four radio buttons. It then reads the matching
 * list, the Ok button, the shown tab page and get_profiles(). The choices and profile_lists arrays
 * are indexed in parallel with the tab pages, so index i names the radio button, the list and the
 * page of one choice. The last test saves a screenshot for a person to look at.
 */
#include "gui_fixtures.h"

#include "pages/profiles/t_exceldialog.h"
#include "test_paths.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Korvel::GUI::T_ExcelDialog;
using State = T_ExcelDialog::T_GUIProfState;

namespace {

// Object names of the four radio buttons. The tests expect that clicking choices[i] shows tab page
// i.
const char* const choices[] = {"current_profile", "all_profiles", "all_updated_profiles", "checked_profiles"};
// Object names of the list on each page, in the same order as choices. Index i of both arrays
// refers to the same choice.
const char* const profile_lists[] = {"curent_profile_list", "all_profiles_list", "all_updated_profiles_list",
                                     "checked_profiles_list"};

// The profile shown (read, with rows), one read without rows, one never read, one read with rows.
const QVector<State> page_states = {
    {"Журнал напряжения", "0.0.99.98.0.255", true, false, true, false},
    {"Журнал тока", "0.0.99.98.1.255", false, true, true, true},
    {"Журнал вскрытий", "0.0.99.98.2.255", false, true, false, true},
    {"Журнал коррекции времени", "0.0.99.98.3.255", false, false, true, false},
};

// Collects each item's text in row order, so comparing with an expected list also checks the
// order.
QStringList list_texts(const QListWidget* list)
{
    QStringList result;
    for (int i = 0; i < list->count(); ++i)
        result << list->item(i)->text();
    return result;
}

// Looks up the radio button of a choice. The index must be 0 to 3, the bounds of choices.
QRadioButton* choice(T_ExcelDialog& dialog, int index)
{
    return dialog.findChild<QRadioButton*>(choices[index]);
}

// Reads the Ok button's enabled state through the dialog's standard button box, named buttonBox.
bool ok_enabled(T_ExcelDialog& dialog)
{
    return dialog.findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok)->isEnabled();
}

// The tab bar is hidden, so this index is the only sign of which list is shown.
int shown_page_index(T_ExcelDialog& dialog)
{
    return dialog.findChild<QTabWidget*>("excel_tab_widget")->currentIndex();
}

// Every list names each of its profiles with the note of what the store lacks; an item without note ends
// with one blank.
TEST(ExcelDialog, ListsNameTheProfilesOfEachChoiceWithTheirNotes)
{
    T_ExcelDialog dialog(nullptr, page_states);
    // Traced from page_states: the never-read profile carries the [Нет данных] note and is missing
    // from the updated list. The one read without rows carries [Нет загруженых строк]. The checked
    // list holds the second and third states.
    const std::vector<QStringList> expected = {
        {"Журнал напряжения (0.0.99.98.0.255) "},
        {"Журнал напряжения (0.0.99.98.0.255) ", "Журнал тока (0.0.99.98.1.255) [Нет загруженых строк]",
         "Журнал вскрытий (0.0.99.98.2.255) [Нет данных]", "Журнал коррекции времени (0.0.99.98.3.255) "},
        {"Журнал напряжения (0.0.99.98.0.255) ", "Журнал тока (0.0.99.98.1.255) [Нет загруженых строк]",
         "Журнал коррекции времени (0.0.99.98.3.255) "},
        {"Журнал тока (0.0.99.98.1.255) [Нет загруженых строк]", "Журнал вскрытий (0.0.99.98.2.255) [Нет данных]"},
    };
    // One list per choice, and each must also have selection turned off.
    for (int i = 0; i < 4; ++i) {
        const auto* list = dialog.findChild<QListWidget*>(profile_lists[i]);
        EXPECT_EQ(list_texts(list), expected[static_cast<std::size_t>(i)]) << profile_lists[i];
        EXPECT_EQ(list->selectionMode(), QAbstractItemView::NoSelection) << profile_lists[i];
    }
    EXPECT_EQ(dialog.windowTitle(), "Настройки");
    EXPECT_TRUE(choice(dialog, 0)->isChecked());
    EXPECT_EQ(shown_page_index(dialog), 0);
    EXPECT_TRUE(dialog.findChild<QTabWidget*>("excel_tab_widget")->tabBar()->isHidden());
    EXPECT_EQ(dialog.minimumWidth(), 450);
    EXPECT_EQ(dialog.maximumWidth(), 450);
    const auto* with_empty = dialog.findChild<QCheckBox*>("with_empty_check_box");
    EXPECT_EQ(with_empty->text(), "Сохранять пустые профили");
    EXPECT_FALSE(with_empty->isChecked());
}

// Each choice shows its list and returns its profiles in the order given; profiles without rows only with
// "Сохранять пустые профили".
TEST(ExcelDialog, EachChoiceReturnsItsProfilesInTheOrderGiven)
{
    struct S_Case {
        int choice;
        QVector<QString> without_empty;
        QVector<QString> with_empty;
    };
    // Without the box, the two profiles without rows (the second and third states) are dropped, so
    // the checked choice returns nothing. With the box, every listed profile comes back in
    // page_states order.
    const S_Case cases[] = {
        {0, {"0.0.99.98.0.255"}, {"0.0.99.98.0.255"}},
        {1, {"0.0.99.98.0.255", "0.0.99.98.3.255"},
         {"0.0.99.98.0.255", "0.0.99.98.1.255", "0.0.99.98.2.255", "0.0.99.98.3.255"}},
        {2, {"0.0.99.98.0.255", "0.0.99.98.3.255"}, {"0.0.99.98.0.255", "0.0.99.98.1.255", "0.0.99.98.3.255"}},
        {3, {}, {"0.0.99.98.1.255", "0.0.99.98.2.255"}},
    };
    for (const S_Case& c : cases) {
        // A new dialog for each case, since the checkbox set at the end of the previous case would
        // otherwise carry over.
        T_ExcelDialog dialog(nullptr, page_states);
        choice(dialog, c.choice)->click();
        EXPECT_EQ(shown_page_index(dialog), c.choice);
        // Ok is expected to be enabled even for the checked choice, whose result without the box
        // is empty.
        EXPECT_TRUE(ok_enabled(dialog)) << choices[c.choice];
        EXPECT_EQ(dialog.get_profiles(), c.without_empty) << choices[c.choice];
        dialog.findChild<QCheckBox*>("with_empty_check_box")->setChecked(true);
        EXPECT_EQ(dialog.get_profiles(), c.with_empty) << choices[c.choice];
    }
}

// Ok only for a choice that covers a profile whose composition is read.
TEST(ExcelDialog, OkNeedsAProfileWithComposition)
{
    // A copy with every is_updated cleared, so no choice covers a profile whose composition is
    // read.
    QVector<State> unread = page_states;
    for (State& state : unread)
        state.is_updated = false;
    QVector<State> unread_current = page_states;
    // Only the shown profile is unread, so choice 0 covers nothing read while the other choices
    // are still expected to enable Ok.
    unread_current[0].is_updated = false;
    struct S_Case {
        std::string name;
        QVector<State> states;
        std::vector<bool> ok; // per choice
    };
    const S_Case cases[] = {
        {"nothing read", unread, {false, false, false, false}},
        {"no profile at all", {}, {false, false, false, false}},
        {"the current one unread", unread_current, {false, true, true, true}},
    };
    for (const S_Case& c : cases) {
        // The case with an empty vector checks that a dialog built with no profiles at all opens
        // with Ok disabled.
        T_ExcelDialog dialog(nullptr, c.states);
        EXPECT_EQ(ok_enabled(dialog), c.ok[0]) << c.name << " on opening";
        // Choice 0 is clicked last, so that coming back to it from another choice is checked too,
        // not only its state on opening.
        for (int i : {1, 2, 3, 0}) {
            choice(dialog, i)->click();
            EXPECT_EQ(ok_enabled(dialog), c.ok[static_cast<std::size_t>(i)]) << c.name << ' ' << choices[i];
        }
    }
}

// A picture of the dialog for a person to look at.
TEST(ExcelDialog, IsPhotographed)
{
    // Choice 1 lists all four profiles, so the picture shows every kind of note.
    T_ExcelDialog dialog(nullptr, page_states);
    choice(dialog, 1)->click();
    dialog.show();
    // Waits for the window to become visible before grabbing it.
    ASSERT_TRUE(gui_test::wait_until([&dialog] { return dialog.isVisible(); }));
    // The test fails if the file cannot be written to the shot directory.
    EXPECT_TRUE(dialog.grab().save(QDir(TestPath_ShotDir()).filePath("ovra-excel-dialog.png")));
}

} // namespace
