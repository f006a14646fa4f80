/*
 * Checks T_SwitchEditDialog, which is given a switch time and a tariff. Its combo box lists T1 to
 * T4 at indices 0 to 3, so choosing index n returns tariff n+1. A tariff outside the list, such as
 * 0, 6, -1 or 300, is returned unchanged until the combo box is used. get_tariff then gives an
 * empty text. Hours and minutes outside the clock, including the wildcard 255, are kept and
 * returned as read.
 */
#include "calendar_dialog_fixtures.h"
#include "calendar_fixtures.h"

#include "pages/calendar/t_switcheditdialog.h"

#include <QLabel>

namespace {

using gui_test::Edits;
using Korvel::GUI::T_SwitchEditDialog;

TEST(SwitchEditDialog, AddAndEdit)
{
    struct Case {
        const char* what;
        int hours, minutes, tariff;
        Edits edits;
        // The tariff text get_tariff reports before any edit. It is empty when the start tariff is
        // not in the list.
        QString shown_tariff;
        QString returned; // hours:minutes tariff
    };
    // In "edit all", index 2 picks T3 even though the start tariff was 2. In "tariff 0 replaced by
    // a choice", index 1 gives T2.
    const Case cases[] = {
        {"add untouched", 1, 0, 1, {}, "T1", "1:0 T1"},
        {"edit all", 7, 30, 2, {{"hours_spin_box", "8"}, {"minutes_spin_box", "15"}, {"tariff_combo_box", "2"}}, "T2",
         "8:15 T3"},
        {"tariff 6 stays", 12, 0, 6, {}, "", "12:0 T6"},
        {"tariff 6 replaced by a choice", 12, 0, 6, {{"tariff_combo_box", "3"}}, "", "12:0 T4"},
        {"tariff 0 stays", 5, 0, 0, {}, "", "5:0 T0"},
        {"tariff 0 replaced by a choice", 5, 0, 0, {{"tariff_combo_box", "1"}}, "", "5:0 T2"},
        {"a negative tariff stays", 5, 0, -1, {}, "", "5:0 T-1"},
        {"tariff 300 stays when the hour changes", 7, 0, 300, {{"hours_spin_box", "8"}}, "", "8:0 T300"},
        {"beyond the day stays", 24, 60, 4, {}, "T4", "24:60 T4"},
        {"beyond the day, the tariff changed", 24, 60, 4, {{"tariff_combo_box", "0"}}, "T4", "24:60 T1"},
        {"a wildcard time stays", 255, 255, 3, {{"tariff_combo_box", "1"}}, "T3", "255:255 T2"},
        {"a wildcard minute stays when the hour changes", 6, 255, 3, {{"hours_spin_box", "9"}}, "T3", "9:255 T3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        T_SwitchEditDialog dialog(nullptr, c.hours, c.minutes, c.tariff);
        // Read before run_dialog, so it reflects the start tariff and not the edits.
        const QString shown_tariff = dialog.get_tariff();
        QString shown;
        // No boxes are watched, so shown stays unused. Every case must be accepted.
        ASSERT_TRUE(gui_test::run_dialog(dialog, c.edits, {}, shown));
        EXPECT_EQ(shown_tariff, c.shown_tariff);
        EXPECT_EQ(QStringLiteral("%1:%2 T%3").arg(dialog.get_hours()).arg(dialog.get_minutes()).arg(dialog.get_id_tariff()),
                  c.returned);
    }
}

TEST(SwitchEditDialog, Form)
{
    T_SwitchEditDialog dialog(nullptr, 1, 0, 6);
    EXPECT_TRUE(dialog.windowTitle().isEmpty());
    EXPECT_EQ(gui_test::child<QLabel>(&dialog, "time_label")->text(), "Введите время переключения: ");
    EXPECT_EQ(gui_test::child<QLabel>(&dialog, "tariff_label")->text(), "Выберите тариф:");
    auto* combo = gui_test::child<QComboBox>(&dialog, "tariff_combo_box");
    // Four tariffs, so T4 is the last item. A start tariff of 6 cannot be selected and appears
    // only as the placeholder.
    EXPECT_EQ(combo->count(), 4);
    EXPECT_EQ(combo->itemText(3), "T4");
    // The tariff read is shown although the list lacks it.
    EXPECT_EQ(combo->placeholderText(), "T6");
    T_SwitchEditDialog zero(nullptr, 1, 0, 0);
    EXPECT_EQ(gui_test::child<QComboBox>(&zero, "tariff_combo_box")->placeholderText(), "T0");
    // With no item selected, the combo box shows its placeholder, T0.
    EXPECT_EQ(gui_test::child<QComboBox>(&zero, "tariff_combo_box")->currentIndex(), -1);
}

// A time the day has no hour or minute for is shown as the meter holds it: the wildcard as "**", a value
// beyond the clock as its number.
TEST(SwitchEditDialog, TimesBeyondTheClockAreShown)
{
    // 255 for both hours and minutes, displayed as "**" in each spin box.
    T_SwitchEditDialog any(nullptr, 255, 255, 1);
    EXPECT_EQ(gui_test::child<QSpinBox>(&any, "hours_spin_box")->text(), "**");
    EXPECT_EQ(gui_test::child<QSpinBox>(&any, "minutes_spin_box")->text(), "**");
    T_SwitchEditDialog late(nullptr, 24, 60, 1);
    EXPECT_EQ(gui_test::child<QSpinBox>(&late, "hours_spin_box")->text(), "24");
    EXPECT_EQ(gui_test::child<QSpinBox>(&late, "minutes_spin_box")->text(), "60");
}

} // namespace
