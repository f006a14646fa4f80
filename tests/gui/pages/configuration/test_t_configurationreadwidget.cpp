#include "pages/configuration/configuration_page_fixtures.h"

#include "engine_fixtures.h"
#include "pages/configuration/t_configurationreadwidget.h"
#include "shell/t_unirwwidget.h"
#include "test_meter_objects.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>


using namespace Korvel::GUI;
using gui_test::child;
using Korvel::Elmeter::T_MeterScript;
using Korvel::Elmeter::T_ScriptCmd_GetStatus;

namespace {

QStringList rows_of(QWidget* page)
{
    return gui_test::table_rows(child<QTableWidget>(page, "status_bit_table"));
}

// "cancel update": which of the two buttons are enabled, 1 or 0.
QString buttons_of(QWidget* page)
{
    return QString("%1 %2")
        .arg(child<QPushButton>(page, "cancel_button")->isEnabled())
        .arg(child<QPushButton>(page, "update_button")->isEnabled());
}

// A status reading as the engine hands it back: the flags of the bits set, every other flag read as clear;
// the phase sequence not on the meter.
T_MeterScript status_result(std::initializer_list<unsigned> set_bits, bool result = true)
{
    T_MeterScript script;
    auto* cmd = static_cast<T_ScriptCmd_GetStatus*>(script.AddNewItem(Korvel::Elmeter::C_SCTag_GetStatus));
    for (unsigned bit = 0; bit < cmd->Status.BitFields.size(); ++bit)
        cmd->Status.BitFields[bit]->SetGood(std::find(set_bits.begin(), set_bits.end(), bit) != set_bits.end());
    cmd->Status.PhaseSequenceFld.AccessMode_Present = false;
    script.Result = result;
    return script;
}

class StatusPage : public ::testing::Test {
protected:
    T_ConfigurationReadWidget page{nullptr, nullptr};
};

// "Обновить" asks for one status command with the page as the asker and no waiter; "Отмена" cancels the
// shown unit's script.
TEST_F(StatusPage, UpdateAsksForTheStatusAndCancelForTheShownUnit)
{
    QSignalSpy requests(&page, &T_ConfigurationReadWidget::has_script_request);
    QSignalSpy cancels(&page, &T_ConfigurationReadWidget::cancel_has_state);
    T_MeterScript sent;
    QObject::connect(&page, &T_ConfigurationReadWidget::has_script_request,
                     [&sent](const QString&, T_MeterScript* script, QWidget*, QVariant) { sent = *script; });
    page.fill("U", C_UnitState_Idle);
    child<QPushButton>(&page, "update_button")->click();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0][0].toString(), "U");
    EXPECT_EQ(requests[0][2].value<QWidget*>(), &page);
    EXPECT_FALSE(requests[0][3].value<QVariant>().isValid());
    ASSERT_EQ(sent.GetCount(), 1u);
    EXPECT_EQ(sent.GetItemOnIndex(0)->GetTag(), Korvel::Elmeter::C_SCTag_GetStatus);

    page.fill("U", C_UnitState_Script);
    child<QPushButton>(&page, "cancel_button")->click();
    ASSERT_EQ(cancels.size(), 1);
    EXPECT_EQ(cancels[0][0].toString(), "U");
    EXPECT_TRUE(cancels[0][1].toBool());
    EXPECT_EQ(cancels[0][2].value<QWidget*>(), &page);
}

// Every listed field is a row, its value as the field gives it; a result for another unit is kept for it and
// shown when it is selected; each unit keeps its own rows.
TEST_F(StatusPage, EachUnitKeepsItsRows)
{
    const QStringList headers = {"Параметр", "Значение"};
    QTableWidget* table = child<QTableWidget>(&page, "status_bit_table");
    for (int column = 0; column < 2; ++column)
        EXPECT_EQ(table->horizontalHeaderItem(column)->text(), headers[column]);
    page.add_unit("B");
    page.fill("A", C_UnitState_Idle);
    T_MeterScript a = status_result({5});
    T_MeterScript b = status_result({0});
    page.script_has_result("A", a, &page);
    page.script_has_result("B", b, &page);

    const QStringList rows = rows_of(&page);
    ASSERT_EQ(rows.size(), 27);
    EXPECT_EQ(rows[0], "Напряжение ниже лимита|Нет");
    EXPECT_EQ(rows[5], "Крышка корпуса|Открыта");
    EXPECT_EQ(rows[26], "Снят защитный кожух|Нет");

    page.fill("B", C_UnitState_Idle);
    EXPECT_EQ(rows_of(&page)[0], "Напряжение ниже лимита|Да");
    EXPECT_EQ(rows_of(&page)[5], "Крышка корпуса|Закрыта");
    page.add_unit("B");
    page.fill("A", C_UnitState_Idle);
    EXPECT_EQ(rows_of(&page), rows);
}

// What does not change the rows: a failed script, a script whose first command is no status command, and a
// result for a unit the page does not know (the table then empties when that unit is still shown).
TEST_F(StatusPage, ResultsThatLeaveNoRows)
{
    page.fill("U", C_UnitState_Idle);
    T_MeterScript read = status_result({5});
    page.script_has_result("U", read, &page);
    const QStringList rows = rows_of(&page);
    ASSERT_EQ(rows.size(), 27);

    T_MeterScript failed = status_result({0}, false);
    page.script_has_result("U", failed, &page);
    EXPECT_EQ(rows_of(&page), rows);

    T_MeterScript other = gui_test::test_script();
    other.AddNewItem(Korvel::Elmeter::C_SCTag_GetStatus);
    other.Result = true;
    page.script_has_result("U", other, &page);
    EXPECT_EQ(rows_of(&page), rows);

    // A removed unit's table stays until another unit is shown; a result for it then empties it.
    page.rm_unit("U");
    EXPECT_EQ(rows_of(&page), rows);
    T_MeterScript late = status_result({0});
    page.script_has_result("U", late, &page);
    EXPECT_TRUE(rows_of(&page).isEmpty());
}

// The buttons follow the shown unit's recorded state: a report for another unit changes none; selecting a
// unit shows its own state; a cancel leaves the shown unit's state in force.
TEST_F(StatusPage, ButtonsFollowTheShownUnit)
{
    EXPECT_EQ(buttons_of(&page), "1 1");
    page.fill("A", C_UnitState_Script);
    EXPECT_EQ(buttons_of(&page), "1 0");
    page.unit_has_state("B", C_UnitState_Idle);
    EXPECT_EQ(buttons_of(&page), "1 0");
    page.cancel_has_result("B", true);
    EXPECT_EQ(buttons_of(&page), "1 0");
    page.fill("B", C_UnitState_Idle);
    EXPECT_EQ(buttons_of(&page), "0 1");
    page.unit_has_state("B", C_UnitState_Script);
    EXPECT_EQ(buttons_of(&page), "1 0");
    page.set_doing_script_buttons_mode(false);
    EXPECT_EQ(buttons_of(&page), "0 1");
}

// ================= on the test meter, through the unit frame =================

class StatusPageOnMeter : public gui_test::FrameOnMeter {
protected:
    // Shows the unit on the read container's status page and clicks "Обновить"; the rows then shown.
    QStringList read_status(const QString& unit)
    {
        T_ConfigurationReadWidget* page = read().config_r_widget;
        page->fill(unit, frame->get_unit_state(unit));
        run(unit, [&] { child<QPushButton>(page, "update_button")->click(); });
        return rows_of(page);
    }
};

// Two meters' status words, read through the frame's read container, shown field by field; each unit keeps
// its own rows when the other is shown.
TEST_F(StatusPageOnMeter, TwoUnitsShowTheirOwnStatusWords)
{
    ASSERT_TRUE(gui_test::furnish_reference_files());
    gui_test::T_MeterOnTcp one_phase;
    Korvel::Test::TestMeter_AddStatus(one_phase.meter, {5, 16});
    gui_test::T_MeterOnTcp three_phase(engine_test::IdentificationOf("0044777777", "ZRCOVRA3010044777777"));
    Korvel::Test::TestMeter_AddStatus(three_phase.meter, {0, 7}, 1);
    const QString a = connect_unit(one_phase.reader_params());
    const QString b = connect_unit(three_phase.configurator_params());
    ASSERT_FALSE(a.isEmpty());
    ASSERT_FALSE(b.isEmpty());

    const QStringList rows_a = read_status(a);
    ASSERT_EQ(rows_a.size(), 27);
    EXPECT_EQ(rows_a[0], "Напряжение ниже лимита|Нет");
    EXPECT_EQ(rows_a[5], "Крышка корпуса|Открыта");
    EXPECT_EQ(rows_a[16], "Батарейка|Разряжена");

    const QStringList rows_b = read_status(b);
    ASSERT_EQ(rows_b.size(), 28);
    EXPECT_EQ(rows_b[0], "Напряжение ниже лимита|Да");
    EXPECT_EQ(rows_b[5], "Крышка корпуса|Закрыта");
    EXPECT_EQ(rows_b[7], "Нагрузка подключена|Да");
    EXPECT_EQ(rows_b[27], "Контроль чередования фаз|Прямое (1)");

    T_ConfigurationReadWidget* page = read().config_r_widget;
    page->fill(a, C_UnitState_Idle);
    EXPECT_EQ(rows_of(page), rows_a);
    page->fill(b, C_UnitState_Idle);
    EXPECT_EQ(rows_of(page), rows_b);
    EXPECT_TRUE(dialogs.seen.empty());
}

// The public client may not read the status: the refused read is told, and no row pretends to be a value.
TEST_F(StatusPageOnMeter, APublicClientIsToldTheReadWasRefused)
{
    ASSERT_TRUE(gui_test::furnish_reference_files());
    gui_test::T_MeterOnTcp meter;
    Korvel::Test::TestMeter_AddStatus(meter.meter, {5});
    const QString unit = connected(meter);
    gui_test::MessageAnswer refusal;
    EXPECT_TRUE(read_status(unit).isEmpty());
    ASSERT_TRUE(refusal.wait());
    EXPECT_TRUE(refusal.text.startsWith("Не удалось прочитать слово состояния.\n")) << refusal.text.toStdString();
    EXPECT_GT(refusal.text.size(), QStringLiteral("Не удалось прочитать слово состояния.\n").size());
    EXPECT_EQ(buttons_of(read().config_r_widget), "0 1");
}

} // namespace
