/*
 * Runs T_DailyEditDilog from a given id, tariff and add-or-edit flag with scripted edits, and
 * checks the id and tariff it returns, together with its fixed labels and combo.
 */
#include "calendar_dialog_fixtures.h"
#include "calendar_fixtures.h"

#include "pages/calendar/t_dailyeditdilog.h"

#include <QLabel>

namespace {

using gui_test::Edits;
using Korvel::GUI::T_DailyEditDilog;

TEST(DailyEditDilog, AddAndEdit)
{
    struct Case {
        const char* what;
        unsigned char id;
        uint16_t tariff;
        bool edit;
        Edits edits;
        QString returned; // id tariff
    };
    // Tariff combo index n returns tariff n + 1 (index 3 gives T4); tariffs outside its four
    // entries, such as 0, 6 or 300, come back unchanged unless a choice replaces them.
    const Case cases[] = {
        {"add untouched", 4, 1, false, {}, "4 T1"},
        {"id 180 edited only in its tariff", 180, 2, true, {{"tariff_combo_box", "3"}}, "180 T4"},
        {"the id edited", 180, 2, true, {{"name_spin_box", "255"}}, "255 T2"},
        {"id 0", 0, 1, true, {}, "0 T1"},
        {"tariff 6 stays", 7, 6, true, {}, "7 T6"},
        {"tariff 6 replaced by a choice", 7, 6, true, {{"tariff_combo_box", "0"}}, "7 T1"},
        {"tariff 0 stays", 7, 0, true, {}, "7 T0"},
        {"tariff 0 stays when the id changes", 7, 0, true, {{"name_spin_box", "9"}}, "9 T0"},
        {"tariff 300 stays", 7, 300, true, {}, "7 T300"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        T_DailyEditDilog dialog(nullptr, c.id, c.tariff, c.edit);
        QString shown;
        // Every case must be accepted before its id and tariff are checked.
        ASSERT_TRUE(gui_test::run_dialog(dialog, c.edits, {}, shown));
        EXPECT_EQ(QStringLiteral("%1 T%2").arg(dialog.get_id()).arg(dialog.get_id_tariff()), c.returned);
    }
}

TEST(DailyEditDilog, Form)
{
    T_DailyEditDilog dialog(nullptr, 1, 1, false);
    EXPECT_TRUE(dialog.windowTitle().isEmpty());
    EXPECT_TRUE(dialog.isModal());
    EXPECT_EQ(gui_test::child<QLabel>(&dialog, "name_label")->text(), "Введите идентификатор\nсуточного расписания:");
    EXPECT_EQ(gui_test::child<QLabel>(&dialog, "tariff_label")->text(),
              "Выберите начальный тариф\nданный тариф будет активен с  00:00");
    EXPECT_EQ(gui_test::child<QComboBox>(&dialog, "tariff_combo_box")->count(), 4);
}

} // namespace
