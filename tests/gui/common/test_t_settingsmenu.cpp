/*
 * Checks the settings menu against an INI file in the test's work folder. Each test seeds the file
 * with the fixture's store helper, builds a T_SettingsMenu on the fixture's menu bar, and drives
 * the menu's actions or dialogs. It then reads the result back with stored or from the raw text.
 * The menu reads its values when it is constructed. To check that a save happens before the
 * report, the tests connect to the update signal and read the file inside the slot. Helpers from
 * the GUI fixtures answer modal dialogs and error messages, so they must exist before the action
 * that opens them is triggered.
 */
#include "gui_fixtures.h"
#include "store_fixtures.h"
#include "shell/t_dataviewactiondialog.h"
#include "common/t_settingsmenu.h"
#include "values/zr_meterstructs.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>

using Korvel::GUI::C_SettMenuAct_DataView;
using Korvel::GUI::C_SettMenuAct_RFDefault;
using Korvel::GUI::E_SettMenuActionType;
using Korvel::GUI::T_ChoiceAndBoolAction;
using Korvel::GUI::T_DataViewCustomStructAction;
using Korvel::GUI::T_SettingsMenu;

namespace {

// Section holding the menu's rf flag under "state" and the view choice under "e_val_view"; the
// default menu also shows it as its title.
const QString default_group = "Настройки параметров по умолчанию";

class SettingsMenuTest : public gui_test::WorkFolderTest {
protected:
    QString config() const { return work_path("config/config.cfg"); }

    // Returns empty bytes when the file cannot be opened, so a missing file reads the same as an
    // empty one.
    QByteArray config_bytes() const
    {
        QFile file(config());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Latin-1 is enough for these checks because the group names are expected on disk as Qt
    // escapes, not raw bytes.
    QString config_text() const { return QString::fromLatin1(config_bytes()); }

    // Each call opens its own QSettings, so it sees only what other instances have already synced
    // to disk; a missing key gives an invalid QVariant, whose toInt is 0 and toBool false.
    QVariant stored(const QString& group, const QString& key) const
    {
        QSettings settings(config(), QSettings::IniFormat);
        settings.beginGroup(group);
        return settings.value(key);
    }

    // The QSettings is destroyed on return, which writes the value out before the menu under test
    // opens the same file.
    void store(const QString& group, const QString& key, const QVariant& value) const
    {
        QSettings settings(config(), QSettings::IniFormat);
        settings.beginGroup(group);
        settings.setValue(key, value);
    }

    // Parent for the menu under test; each test gets a fresh, empty bar, so it can count what the
    // settings menu added.
    QMenuBar bar;
};

TEST_F(SettingsMenuTest, FirstStartHasRfOffAndValuesAsRead)
{
    T_SettingsMenu menu(&bar);
    EXPECT_FALSE(menu.rf_default());
    EXPECT_FALSE(menu.default_menu.rf_default_act.action->isChecked());
    EXPECT_EQ(menu.data_view().val_view.e_val_view, T_DataViewCustomStructAction::C_ValView_NoConvert);
    EXPECT_FALSE(QFile::exists(config())) << "loading writes nothing";

    // One top-level entry; its submenu holds the checkable rf toggle first and the data-view entry
    // second.
    ASSERT_EQ(bar.actions().size(), 1);
    EXPECT_EQ(bar.actions().at(0)->text(), "Настройки");
    const QList<QAction*> entries = menu.default_menu.menu->actions();
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries.at(0)->text(), "Устанавливать параметры RF автоматически");
    EXPECT_TRUE(entries.at(0)->isCheckable());
    EXPECT_EQ(entries.at(1)->text(), "Настроить отображение данных");
    EXPECT_EQ(menu.default_menu.menu->title(), default_group);
}

TEST_F(SettingsMenuTest, RfToggleIsSavedBeforeItIsReportedAndKeepsTheOtherKeysAndGroups)
{
    // Seeds another key in the same group and a key in another group; the rf save must leave both
    // as they were.
    store(default_group, "e_val_view", 1);
    store("Настройки способа подключения", "method", 2);
    T_SettingsMenu menu(&bar);
    // A stored 1 loads as the kilo view.
    EXPECT_EQ(menu.data_view().val_view.e_val_view, T_DataViewCustomStructAction::C_ValView_Kilo);

    QList<std::pair<E_SettMenuActionType, QVariant>> reports;
    // The slot reads the file at the moment of the signal, so each report records what was on disk
    // when listeners were told.
    QObject::connect(&menu, &T_SettingsMenu::update, [&](E_SettMenuActionType type) {
        reports.append({type, stored(default_group, "state")});
    });
    QAction* rf = menu.default_menu.rf_default_act.action.get();
    rf->setChecked(true);
    rf->setChecked(true); // no change, no report
    rf->setChecked(false);

    // Two reports only: the repeated setChecked(true) changes no state, so no toggle is emitted
    // for it.
    ASSERT_EQ(reports.size(), 2);
    EXPECT_EQ(reports.at(0).first, C_SettMenuAct_RFDefault);
    EXPECT_EQ(reports.at(0).second.toBool(), true) << "the file held the new flag when the signal came";
    EXPECT_EQ(reports.at(1).second.toBool(), false);
    EXPECT_EQ(stored(default_group, "e_val_view").toInt(), 1);
    EXPECT_EQ(stored("Настройки способа подключения", "method").toInt(), 2);

    // Qt's own escapes for the Cyrillic group name; no raw Cyrillic bytes in the file.
    const QString text = config_text();
    EXPECT_TRUE(text.contains("[%U041D%U0430%U0441")) << text.toStdString();
    EXPECT_FALSE(config_bytes().contains("\xD0"));
}

TEST_F(SettingsMenuTest, StoredValuesLoadAndTheCheckMarkFollows)
{
    // 7 is a view number that matches no entry of the dialog's combo, as the last test shows, yet
    // it loads unchanged.
    store(default_group, "state", true);
    store(default_group, "e_val_view", 7);
    T_SettingsMenu menu(&bar);
    EXPECT_TRUE(menu.rf_default());
    EXPECT_TRUE(menu.default_menu.rf_default_act.action->isChecked());
    const auto& view = menu.data_view().val_view;
    EXPECT_EQ(static_cast<uint32_t>(view.e_val_view), 7U);
    // 7 has no name, but the value still converts: 1500 W shown with 2 decimals gives "1.50",
    // which is 1500 / 1000.
    EXPECT_TRUE(view.get_e_val_view_str().isEmpty());
    Korvel::Elmeter::T_DLMS_Scaler watt;
    watt.Edizm = Korvel::Elmeter::C_COSEM_Unit_Watt;
    EXPECT_EQ(view.get_val_view_str(1500.0, watt, 2), "1.50") << "7 converts like the kilo view";
}

TEST_F(SettingsMenuTest, WithoutMenuBarNothingIsShownLoadedOrSaved)
{
    store(default_group, "state", false);
    // With no bar, no menu is built and nothing is read, so the stored false is ignored and the
    // starting values remain: rf on and the kilo view.
    T_SettingsMenu menu(nullptr);
    EXPECT_TRUE(menu.rf_default()) << "the starting value stays";
    EXPECT_EQ(menu.data_view().val_view.e_val_view, T_DataViewCustomStructAction::C_ValView_Kilo);
    EXPECT_TRUE(menu.menus.empty());
    // Finishing writes nothing either: the file still holds the seeded false.
    menu.app_finishing();
    EXPECT_FALSE(stored(default_group, "state").toBool());
}

// A change the disk cannot take is told in a posted message; the save as the program ends goes to stderr.
TEST_F(SettingsMenuTest, AFailedSaveIsToldInAMessageAndAtTheEndOnStderr)
{
    T_SettingsMenu menu(&bar);
    const QString told = "Не удалось сохранить настройки в файл " + config();
    // Created before the trigger so that they catch the posted message and the debug output of
    // both saves.
    gui_test::MessageAnswer message;
    const gui_test::DebugLines lines;
    {
        // Inside this scope both the triggered save and the finishing save fail; the scope closes
        // before any check runs.
        const gui_test::NoFileGrowth full_disk;
        menu.default_menu.rf_default_act.action->trigger();
        // The message is posted rather than shown at once, so the test waits for it before going
        // on.
        ASSERT_TRUE(message.wait());
        menu.app_finishing();
    }
    EXPECT_EQ(message.title, "Ошибка");
    EXPECT_TRUE(message.text.startsWith(told)) << message.text.toStdString();
    EXPECT_EQ(lines.with(told).size(), 1) << "the end's save only";
    // Neither failed save left a file behind.
    EXPECT_FALSE(QFile::exists(config()));
}

// One dialog round: the view stored beforehand, the combo index to pick or a rejection, how many
// update reports to expect, and the view that the menu and the file hold afterwards.
struct DataViewCase {
    const char* name;
    int stored_view;
    int chosen; // -1: reject the dialog
    int reports;
    int view_after;
};

class DataViewDialogTest : public SettingsMenuTest, public ::testing::WithParamInterface<DataViewCase> {};

TEST_P(DataViewDialogTest, OnlyAnAcceptedChangeIsSavedAndReported)
{
    const DataViewCase& c = GetParam();
    store(default_group, "e_val_view", c.stored_view);
    T_SettingsMenu menu(&bar);
    int reports = 0;
    QObject::connect(&menu, &T_SettingsMenu::update, [&](E_SettMenuActionType type) {
        EXPECT_EQ(type, C_SettMenuAct_DataView);
        // Checked inside the slot, so the file must already hold the new view when the report
        // arrives.
        EXPECT_EQ(stored(default_group, "e_val_view").toInt(), c.view_after);
        ++reports;
    });
    QString title;
    // Answers the modal dialog that the trigger opens, so it has to be in place before the
    // trigger.
    gui_test::ModalAnswerer answerer([&](QDialog* dialog) {
        title = dialog->windowTitle();
        auto* combo = dialog->findChild<QComboBox*>("val_view_combo_box");
        // The combo has two entries and opens on the index equal to the stored view, so a stored 0
        // or 1 selects that entry.
        EXPECT_EQ(combo->count(), 2);
        EXPECT_EQ(combo->currentIndex(), c.stored_view);
        if (c.chosen < 0) {
            dialog->reject();
            return;
        }
        combo->setCurrentIndex(c.chosen);
        dialog->accept();
    });
    menu.default_menu.data_view_act.action->trigger();
    EXPECT_TRUE(answerer.answered());
    EXPECT_EQ(title, "Настройки отображения данных");
    EXPECT_EQ(reports, c.reports);
    EXPECT_EQ(static_cast<int>(menu.data_view().val_view.e_val_view), c.view_after);
}

// SameChoice accepts the unchanged 1 and gets no report; OtherChoice moves 0 to 1 with one report;
// Rejected keeps 0 with none.
INSTANTIATE_TEST_SUITE_P(Choices, DataViewDialogTest,
                         ::testing::Values(DataViewCase{"SameChoice", 1, 1, 0, 1},
                                           DataViewCase{"OtherChoice", 0, 1, 1, 1},
                                           DataViewCase{"Rejected", 0, -1, 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingsMenuTest, ChoiceAndFlagLandInOneGroupAlthoughItIsOpenedTwice)
{
    // The choice and the flag are written and read under the action's one group.
    T_ChoiceAndBoolAction action;
    action.group = "Обновления";
    action.state = 3;
    action.is_check = true;
    {
        QSettings settings(config(), QSettings::IniFormat);
        action.act_to_sett(settings);
    }
    EXPECT_EQ(stored("Обновления", "state").toInt(), 3);
    EXPECT_TRUE(stored("Обновления", "is_check").toBool());
    // A single '[' means a single section header, so both keys share one group even though
    // act_to_sett enters it for each key.
    EXPECT_EQ(config_text().count('['), 1) << config_text().toStdString();

    T_ChoiceAndBoolAction loaded;
    loaded.group = "Обновления";
    // A fresh QSettings reads what the scoped instance above synced when it was destroyed.
    QSettings settings(config(), QSettings::IniFormat);
    loaded.sett_to_act(settings);
    EXPECT_EQ(loaded.state, 3);
    EXPECT_TRUE(loaded.is_check);
}

TEST_F(SettingsMenuTest, DialogWithStoredViewThatNamesNoEntryGivesTheKiloView)
{
    Korvel::GUI::T_DataViewCustomStruct odd;
    // 7 names no entry of the two-entry combo.
    odd.val_view.e_val_view = static_cast<T_DataViewCustomStructAction::E_ValView>(7);
    Korvel::GUI::T_DataViewActionDialog dialog(nullptr, odd, "Настройки отображения данных");
    EXPECT_EQ(dialog.findChild<QComboBox*>("val_view_combo_box")->currentIndex(), -1);
    // With no current entry the dialog still gives back the kilo view, which matches how the menu
    // converts a stored 7.
    EXPECT_EQ(dialog.get_data_view().val_view.e_val_view, T_DataViewCustomStructAction::C_ValView_Kilo);
    EXPECT_EQ(dialog.size(), QSize(340, 170));
}

} // namespace
