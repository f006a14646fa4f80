/*
 * Drives the update menu the way a user does and checks what it loads from and saves to the config
 * file under the work folder. Each test builds a T_UpdatingMenu on a main window's menu bar and
 * triggers its items by index. The test answers the dialog or message box an item opens through a
 * ModalAnswerer, which is made before the trigger so it is in place when the window comes up. The
 * update, check and roll_back signals are counted by lambdas connected before any action fires.
 * The helpers open their own QSettings on the same file, so they see only what the menu has
 * written.
 */
#include "gui_fixtures.h"
#include "common/gui_constants.h"
#include "common/t_iconkeeper.h"
#include "common/t_visualmanager.h"
#include "pages/update/t_updatingmenu.h"
#include "pages/update/t_updatingmenudialog.h"
#include "pages/update/t_versionmanager.h"
#include "pages/update/t_versionwidget.h"
#include "test_paths.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTest>

#include <functional>
#include <optional>

using Korvel::GUI::C_UpdCheckMode_Never;
using Korvel::GUI::C_UpdCheckMode_NotSet;
using Korvel::GUI::C_UpdCheckMode_Start;
using Korvel::GUI::C_UpdCheckMode_Timer;
using Korvel::GUI::E_UpdatingCheckMode;
using Korvel::GUI::T_UpdatingMenu;
using Korvel::GUI::T_UpdatingMenuDialog;
using Korvel::GUI::T_VersionManager;

namespace {

// Group that holds the check mode under "state" and the keep-old flag under "is_check", as the
// tests read them back.
const QString um_settings_group = "Настройка обновления";
// Group whose "state" key holds the roll-back flag that app_finishing writes.
const QString um_cancel_group = "Отменить обновление";

// Fixture that gives each test a fresh work folder, loaded icons and a main window whose menu bar
// receives the update menu.
class UpdatingMenuTest : public gui_test::WorkFolderTest {
protected:
    void SetUp() override
    {
        gui_test::WorkFolderTest::SetUp();
        Korvel::GUI::T_IconKeeper::init();
    }

    // The file the menu keeps its settings in; it does not exist until a test or the menu stores
    // something.
    QString config() const { return work_path("config/config.cfg"); }

    // Reads a key through a QSettings that is fresh on each call, so it sees what the menu last
    // wrote. A missing key gives an invalid QVariant, which reads as 0 or false.
    QVariant stored(const QString& group, const QString& key) const
    {
        QSettings settings(config(), QSettings::IniFormat);
        settings.beginGroup(group);
        return settings.value(key);
    }

    // The value is flushed when settings goes out of scope, so a menu built afterwards loads it.
    void store(const QString& group, const QString& key, const QVariant& value) const
    {
        QSettings settings(config(), QSettings::IniFormat);
        settings.beginGroup(group);
        settings.setValue(key, value);
    }

    // The menu's action at index: 0 settings, 1 check, 2 roll-back, 3 versions, in the order the
    // first test asserts. index must be below the action count.
    QAction* item(const T_UpdatingMenu& menu, int index) const { return menu.menu->actions().at(index); }

    // Runs the settings item; the dialog is answered by answer once it is up. The file's mode and flag as
    // they were when update was reported are kept in reported.
    void um_run_settings(T_UpdatingMenu& menu, const std::function<void(QDialog*)>& answer)
    {
        // Made before the trigger so the modal dialog opened by the settings item is answered
        // rather than left waiting.
        gui_test::ModalAnswerer answerer(answer);
        item(menu, 0)->trigger();
        // Fails the test when no dialog came up for the answerer.
        EXPECT_TRUE(answerer.answered());
    }

    // Clicks the named radio button when one is given and sets the keep-old box when a value is
    // given, then presses OK. A null button and no flag accept the dialog exactly as it was shown.
    static void um_choose(QDialog* dialog, const char* button, std::optional<bool> keep_old)
    {
        if (button)
            gui_test::child<QRadioButton>(dialog, button)->click();
        if (keep_old)
            gui_test::child<QCheckBox>(dialog, "save_old_check_box")->setChecked(*keep_old);
        gui_test::child<QDialogButtonBox>(dialog, "buttonBox")->button(QDialogButtonBox::Ok)->click();
    }

    // Test-body menus are destroyed before this fixture member, so their parent outlives them.
    QMainWindow window;
};

TEST_F(UpdatingMenuTest, AFirstStartHasItsFourItemsAndTheDefaults)
{
    T_UpdatingMenu menu(&window, window.menuBar(), nullptr);
    ASSERT_NE(menu.menu, nullptr);
    EXPECT_EQ(menu.menu->title(), "Обновление");
    QStringList items;
    for (QAction* action : menu.menu->actions())
        items << action->text();
    EXPECT_EQ(items, (QStringList{"Настройка обновления", "Проверить наличие обновлений", "Отменить обновление",
                                  "Версии"}));
    // With no file the mode falls to timer, the flag to false and the buffer folder name to "old".
    EXPECT_EQ(menu.get_mode(), C_UpdCheckMode_Timer);
    EXPECT_FALSE(menu.is_save_old());
    EXPECT_EQ(menu.get_buffer_name(), "old");
    EXPECT_TRUE(item(menu, 2)->isEnabled()) << "without a version manager the item keeps its state";
    EXPECT_FALSE(QFile::exists(config())) << "loading writes nothing";

    // Saved as the program ends: the defaults, the roll-back flag read as false.
    menu.app_finishing();
    // Timer is stored as 0; the parameterized cases below map 0, 1 and 2 to the timer, start and
    // never buttons.
    EXPECT_EQ(stored(um_settings_group, "state").toInt(), 0);
    EXPECT_EQ(stored(um_settings_group, "is_check").toBool(), false);
    EXPECT_EQ(stored(um_cancel_group, "state").toBool(), false);
}

TEST_F(UpdatingMenuTest, WithoutAMenuBarNothingIsShownLoadedOrSaved)
{
    store(um_settings_group, "state", 2);
    // A null menu bar leaves menu null and the stored 2 unread, so the mode stays at timer and
    // save leaves the file's 2 in place.
    T_UpdatingMenu menu(&window, nullptr, nullptr);
    EXPECT_EQ(menu.menu, nullptr);
    EXPECT_EQ(menu.get_mode(), C_UpdCheckMode_Timer);
    menu.save();
    EXPECT_EQ(stored(um_settings_group, "state").toInt(), 2);
}

struct SettingsCase {
    const char* name;
    std::optional<int> mode_in_file; // none: no config.cfg
    // Written only when mode_in_file is set; with no file the dialog shows the box cleared.
    bool keep_old_in_file;
    const char* button; // what the user checks; null: nothing
    // What the user sets the box to; none leaves it as shown.
    std::optional<bool> keep_old;
    // The mode get_mode must return after OK.
    E_UpdatingCheckMode mode_after;
    bool written;                           // the file was written
    // The mode update must carry, or none when update must not fire at all.
    std::optional<E_UpdatingCheckMode> reported;
};

class UpdatingMenuSettings : public UpdatingMenuTest, public ::testing::WithParamInterface<SettingsCase> {};

// What the dialog shows, what is written and what is reported; update comes after the file holds the new mode.
TEST_P(UpdatingMenuSettings, AcceptedChangesAreWrittenAndTheModeIsReported)
{
    const SettingsCase& c = GetParam();
    if (c.mode_in_file) {
        store(um_settings_group, "state", *c.mode_in_file);
        store(um_settings_group, "is_check", c.keep_old_in_file);
    }
    T_UpdatingMenu menu(&window, window.menuBar(), nullptr);
    // A snapshot of the file as loaded, so a case with written false can prove the file is
    // unchanged byte for byte.
    const QByteArray before = gui_test::whole_file(config());
    std::vector<std::pair<E_UpdatingCheckMode, int>> reports;
    // Each report also records the file's "state" at that moment, which proves the file held the
    // new mode before update fired.
    QObject::connect(&menu, &T_UpdatingMenu::update, [&](E_UpdatingCheckMode mode) {
        reports.push_back({mode, stored(um_settings_group, "state").toInt()});
    });

    QString shown_mode;
    // Records which radio button the dialog opens with and checks the title and box before making
    // the case's choice.
    um_run_settings(menu, [&](QDialog* dialog) {
        for (const char* name : {"timer_upd_button", "start_upd_button", "never_upd_button"})
            if (gui_test::child<QRadioButton>(dialog, name)->isChecked())
                shown_mode = name;
        EXPECT_EQ(dialog->windowTitle(), "Настройка обновления");
        EXPECT_EQ(gui_test::child<QCheckBox>(dialog, "save_old_check_box")->isChecked(), c.keep_old_in_file);
        um_choose(dialog, c.button, c.keep_old);
    });

    // A missing file reads as 0 and shows timer. Any value other than 1 or 2, such as the NotSet
    // case's 3, also expects the timer button.
    const int in_file = c.mode_in_file.value_or(0);
    EXPECT_EQ(shown_mode, in_file == 1 ? "start_upd_button" : in_file == 2 ? "never_upd_button" : "timer_upd_button");
    EXPECT_EQ(menu.get_mode(), c.mode_after);
    // The flag follows the user's choice when one is made, otherwise the file's value, which is
    // false without a file.
    EXPECT_EQ(menu.is_save_old(), c.keep_old.value_or(c.keep_old_in_file));
    if (c.written) {
        EXPECT_EQ(stored(um_settings_group, "state").toInt(), c.mode_after);
        EXPECT_EQ(stored(um_settings_group, "is_check").toBool(), menu.is_save_old());
    } else {
        EXPECT_EQ(gui_test::whole_file(config()), before) << "nothing written";
    }
    if (c.reported) {
        ASSERT_EQ(reports.size(), 1U);
        EXPECT_EQ(reports.at(0).first, *c.reported);
        EXPECT_EQ(reports.at(0).second, *c.reported) << "the file is written before the report";
    } else {
        EXPECT_TRUE(reports.empty());
    }
}

// FlagOnly changes only the box, so the file is written but nothing is reported.
// NotSetBecomesTimer stores 3: the dialog shows timer checked, and OK without a choice writes 0
// and reports timer.
INSTANTIATE_TEST_SUITE_P(
    Dialog, UpdatingMenuSettings,
    ::testing::Values(
        SettingsCase{"NoFileAcceptedAsShown", std::nullopt, false, nullptr, std::nullopt, C_UpdCheckMode_Timer, false,
                     std::nullopt},
        SettingsCase{"AcceptedWithoutChange", 1, true, nullptr, std::nullopt, C_UpdCheckMode_Start, false,
                     std::nullopt},
        SettingsCase{"FlagOnly", 0, false, nullptr, true, C_UpdCheckMode_Timer, true, std::nullopt},
        SettingsCase{"ModeOnly", 0, false, "never_upd_button", std::nullopt, C_UpdCheckMode_Never, true,
                     C_UpdCheckMode_Never},
        SettingsCase{"ModeAndFlag", 2, true, "start_upd_button", false, C_UpdCheckMode_Start, true,
                     C_UpdCheckMode_Start},
        SettingsCase{"NotSetBecomesTimer", 3, false, nullptr, std::nullopt, C_UpdCheckMode_Timer, true,
                     C_UpdCheckMode_Timer}),
    [](const ::testing::TestParamInfo<SettingsCase>& info) { return std::string(info.param.name); });

// Escape or the window's close button: nothing changes, nothing is written or reported.
TEST_F(UpdatingMenuTest, ADialogClosedWithoutOkChangesNothing)
{
    // Mode 1 is start, so the assertions below can tell an unchanged mode from the never button
    // clicked in the dialog.
    store(um_settings_group, "state", 1);
    T_UpdatingMenu menu(&window, window.menuBar(), nullptr);
    const QByteArray before = gui_test::whole_file(config());
    int reports = 0;
    QObject::connect(&menu, &T_UpdatingMenu::update, [&] { ++reports; });
    // Two runs, one closed by Escape and one by close(), each after choosing never and ticking the
    // box.
    for (const bool escape : {true, false})
        um_run_settings(menu, [escape](QDialog* dialog) {
            gui_test::child<QRadioButton>(dialog, "never_upd_button")->click();
            gui_test::child<QCheckBox>(dialog, "save_old_check_box")->setChecked(true);
            if (escape)
                QTest::keyClick(dialog, Qt::Key_Escape);
            else
                dialog->close();
        });
    // Still start and still false: both runs' changes were dropped.
    EXPECT_EQ(menu.get_mode(), C_UpdCheckMode_Start);
    EXPECT_FALSE(menu.is_save_old());
    EXPECT_EQ(reports, 0);
    EXPECT_EQ(gui_test::whole_file(config()), before);
}

// A stored mode above 3 keeps its low 8 bits; the dialog then checks no button, and OK without a choice
// gives mode 3.
TEST_F(UpdatingMenuTest, AStoredModeOutsideTheModesOpensWithNoButtonChecked)
{
    // 256 + 7 = 263; keeping the low 8 bits gives 7, which matches none of the three buttons.
    store(um_settings_group, "state", 256 + 7);
    T_UpdatingMenu menu(&window, window.menuBar(), nullptr);
    EXPECT_EQ(static_cast<int>(menu.get_mode()), 7);
    std::vector<E_UpdatingCheckMode> reports;
    QObject::connect(&menu, &T_UpdatingMenu::update, [&](E_UpdatingCheckMode mode) { reports.push_back(mode); });
    um_run_settings(menu, [](QDialog* dialog) {
        for (const char* name : {"timer_upd_button", "start_upd_button", "never_upd_button"})
            EXPECT_FALSE(gui_test::child<QRadioButton>(dialog, name)->isChecked()) << name;
        um_choose(dialog, nullptr, std::nullopt);
    });
    // OK with no button checked gives C_UpdCheckMode_NotSet, and that mode is reported once.
    EXPECT_EQ(menu.get_mode(), C_UpdCheckMode_NotSet);
    EXPECT_EQ(reports, std::vector<E_UpdatingCheckMode>{C_UpdCheckMode_NotSet});
    // get_mode maps a mode to its caption; NotSet and the out-of-range 4 give an empty string.
    EXPECT_EQ(T_UpdatingMenuDialog::get_mode(C_UpdCheckMode_Start), "Уведомлять о наличии обновления при запуске");
    EXPECT_EQ(T_UpdatingMenuDialog::get_mode(C_UpdCheckMode_NotSet), "");
    EXPECT_EQ(T_UpdatingMenuDialog::get_mode(static_cast<E_UpdatingCheckMode>(4)), "");
}

TEST_F(UpdatingMenuTest, TheCheckItemAsksForACheck)
{
    T_UpdatingMenu menu(&window, window.menuBar(), nullptr);
    int asked = 0;
    QObject::connect(&menu, &T_UpdatingMenu::check, [&] { ++asked; });
    // Index 1 is the check item; one trigger gives one check signal.
    item(menu, 1)->trigger();
    EXPECT_EQ(asked, 1);
}

// The roll-back is offered only while "old" holds something; it is asked for only after Yes.
TEST_F(UpdatingMenuTest, TheRollBackIsOfferedWhileAVersionIsKeptAndAskedForAfterYes)
{
    window.show();
    // The roll-back item starts disabled, and each aboutToShow re-reads from the version manager
    // whether anything is kept.
    T_VersionManager versions(&window);
    T_UpdatingMenu menu(&window, window.menuBar(), &versions);
    QAction* roll_back = item(menu, 2);
    EXPECT_FALSE(roll_back->isEnabled());
    emit menu.menu->aboutToShow();
    EXPECT_FALSE(roll_back->isEnabled());
    // An empty "old" folder still leaves the item disabled; the next step adds one file, which
    // enables it.
    ASSERT_TRUE(QDir().mkpath(work_path("old")));
    emit menu.menu->aboutToShow();
    EXPECT_FALSE(roll_back->isEnabled()) << "an empty folder keeps nothing";
    ASSERT_TRUE(gui_test::write_whole_file(work_path("old/Ovra-Setup3"), "program"));
    emit menu.menu->aboutToShow();
    EXPECT_TRUE(roll_back->isEnabled());

    int asked = 0;
    QObject::connect(&menu, &T_UpdatingMenu::roll_back, [&] { ++asked; });
    // No is answered first, so only the Yes pass fires roll_back and asked ends at 1.
    for (const QMessageBox::StandardButton answer : {QMessageBox::No, QMessageBox::Yes}) {
        QString title;
        QString text;
        gui_test::ModalAnswerer answerer([&](QDialog* dialog) {
            auto* box = qobject_cast<QMessageBox*>(dialog);
            ASSERT_NE(box, nullptr);
            title = box->windowTitle();
            text = box->text();
            box->button(answer)->click();
        });
        roll_back->trigger();
        EXPECT_TRUE(answerer.answered());
        // The confirmation box has an empty title; only its text carries the question.
        EXPECT_EQ(title, "");
        EXPECT_EQ(text, "Вы действительно хотите отменить установленное обновление?");
    }
    EXPECT_EQ(asked, 1);
}

TEST_F(UpdatingMenuTest, TheVersionsItemShowsTheHistory)
{
    window.show();
    T_VersionManager versions(&window);
    T_UpdatingMenu menu(&window, window.menuBar(), &versions);
    // Index 3 opens the version manager's widget.
    item(menu, 3)->trigger();
    EXPECT_TRUE(versions.get_widget()->isVisible());

    T_UpdatingMenu without(&window, nullptr, nullptr);
    // This menu has no menu bar and no version manager, so the slot is called directly, and it
    // still returns.
    without.versions_triggered(false); // only a debug line
}

// The menu as it opens and the settings dialog, in the platform's style and in the maker's dark design, for
// a person to look at. The dialog's captions are never cut.
TEST_F(UpdatingMenuTest, Pictures)
{
    // Start mode and a ticked box, so the pictures show a non-default choice.
    store(um_settings_group, "state", 1);
    store(um_settings_group, "is_check", true);
    window.resize(600, 300);
    window.show();
    T_UpdatingMenu menu(&window, window.menuBar(), nullptr);
    using Korvel::GUI::T_DesignCustomStructAction;
    const T_DesignCustomStructAction::T_DesignCustomStruct dark{T_DesignCustomStructAction::C_DesignFamily_Custom,
                                                                T_DesignCustomStructAction::C_DesignTheme_Dark};
    // The empty suffix is the platform style with no style sheet; "-dark" applies the assembled
    // custom dark sheet. The suffix also names each picture.
    for (const QString& design : {QString(), QString("-dark")}) {
        qApp->setStyleSheet(design.isEmpty() ? QString() : Korvel::GUI::T_VisualManager::assemble(dark));
        // The menu is popped up and grabbed once it is exposed, then hidden before the dialog is
        // opened.
        menu.menu->popup(window.mapToGlobal(QPoint(20, 20)));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(menu.menu));
        EXPECT_TRUE(menu.menu->grab().save(QDir(TestPath_ShotDir()).filePath("update-menu" + design + ".png")));
        menu.menu->hide();

        um_run_settings(menu, [&design](QDialog* dialog) {
            // Each button must be at least as wide as its size hint, so no caption is clipped in
            // either style.
            for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>())
                EXPECT_GE(button->width(), button->sizeHint().width()) << button->text().toStdString();
            gui_test::shoot(dialog, "update-settings-dialog" + design + ".png", dialog->size());
            // Rejected, so taking the pictures writes nothing to the file.
            dialog->reject();
        });
    }
    // Cleared so later tests start in the platform style.
    qApp->setStyleSheet(QString());
}

} // namespace
