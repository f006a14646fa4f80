/*
 * Tests the push flag page, whose table shows three columns of 21 rows holding 1 or 0, read in the
 * write tests as state, event filter and flags. Data reaches the page through scripts:
 * PushMeterTest's read result is handed over, and fill then shows what is stored for the named
 * unit. fill_write_script builds a SetPushSettings command, and its result comes back through
 * set_script_to_container. The tests check the bit strings the meter simulator holds after a
 * write, which parts get marked for writing, the failure message and the results the page refuses.
 */
#include "pages/push/push_fixtures.h"
#include "pages/push/t_pushflagwidget.h"

#include "test_axdr.h"
#include "test_paths.h"

#include <QAbstractItemModel>
#include <QCheckBox>
#include <QDir>
#include <QHeaderView>
#include <QTableView>

#include <string>

using Korvel::Elmeter::C_ResSum_CompleteError;
using Korvel::Elmeter::C_ResSum_CompleteSuccess;
using Korvel::Elmeter::E_ResultSummary;
using Korvel::Elmeter::T_MeterScript;
using Korvel::Elmeter::T_ScriptCmd_GetPushSettings;
using Korvel::Elmeter::T_ScriptCmd_SetPushSettings;
using Korvel::GUI::C_DevType_CM;
using Korvel::GUI::C_DevType_Meter;
using Korvel::GUI::C_UnitState_Idle;
using Korvel::GUI::T_PushFlagWidget;
using Korvel::Test::T_AxdrWriter;

namespace {

using gui_test::push_unit;
// Logical name under which the meter simulator keeps the filter bit string; the write test
// compares its attribute 2.
const std::string filter_obis = "0.0.97.98.10.255";

QTableView* flag_table(QWidget* page)
{
    return page->findChild<QTableView*>("flags_table");
}

// A column of the table as '1' and '0', row by row.
std::string flag_column(QWidget* page, int column)
{
    const QAbstractItemModel* model = flag_table(page)->model();
    std::string bits;
    for (int row = 0; row < model->rowCount(); ++row)
        bits += model->index(row, column).data(Qt::EditRole).toInt() == 1 ? '1' : '0';
    return bits;
}

class PushFlagPageOnMeter : public gui_test::PushMeterTest {
protected:
    // The read result is handed over first, and fill for push_unit follows, because the page shows
    // only data stored under the unit named in fill.
    void read_into(T_PushFlagWidget& page)
    {
        hand_over(page, read());
        page.fill(push_unit, C_UnitState_Idle);
    }
};

// What the meter holds of its three bit strings (the reserved last bit set) shows in the three columns.
TEST_F(PushFlagPageOnMeter, AReadShowsTheMetersBitStrings)
{
    make_meter();
    T_PushFlagWidget page(nullptr, C_DevType_Meter);
    page.fill(push_unit, C_UnitState_Idle);
    EXPECT_FALSE(page.has_unit_data());
    // Before any read the page has no unit data, and its filter column shows 21 zeros.
    EXPECT_EQ(flag_column(&page, 1), std::string(21, '0'));

    read_into(page);
    EXPECT_TRUE(page.has_unit_data());
    // Each column shows the first 21 bits of the meter's string, here bits 0 and 2. The reserved
    // last bit of the meter's string has no row.
    for (int column = 0; column < 3; ++column)
        EXPECT_EQ(flag_column(&page, column), "101000000000000000000") << column;

    // Another unit name has nothing stored, so the same page shows zeros and no unit data. Filling
    // push_unit again brings its data back before the grab.
    page.fill(QStringLiteral("Устройство 2"), C_UnitState_Idle);
    EXPECT_FALSE(page.has_unit_data());
    EXPECT_EQ(flag_column(&page, 0), std::string(21, '0'));

    page.resize(1200, 720);
    page.fill(push_unit, C_UnitState_Idle);
    EXPECT_TRUE(page.grab().save(QDir(TestPath_ShotDir()).filePath("push_flags_page.png")));
}

// One filter box toggled: the meter's filter changes in that bit only, its reserved bits stay as they were, and
// the flags go back unchanged.
TEST_F(PushFlagPageOnMeter, AWriteChangesOneFilterBitAndKeepsTheReservedBits)
{
    make_meter();
    T_PushFlagWidget page(nullptr, C_DevType_Meter);
    read_into(page);
    QAbstractItemModel* model = flag_table(&page)->model();
    // Setting row 7 of the filter column sets bit 7 of the meter's 32-bit filter string, beside
    // bits 0, 2 and the reserved bit 31. The flags string at .20.255 comes back as it was read.
    model->setData(model->index(7, T_PushFlagWidget::C_PushFilter), 1, Qt::EditRole);
    const T_MeterScript result = write(page);
    EXPECT_TRUE(result.Result);

    EXPECT_EQ(meter->meter.Value(1, filter_obis, 2),
              T_AxdrWriter().BitString("10100001000000000000000000000001").Bytes());
    EXPECT_EQ(meter->meter.Value(1, "0.0.97.98.20.255", 2),
              T_AxdrWriter().BitString("10100000000000000000000000000001").Bytes());
    EXPECT_EQ(flag_column(&page, 1), "101000010000000000000");

    // A fresh page read back from the meter shows the written filter and the unchanged flags.
    T_PushFlagWidget fresh(nullptr, C_DevType_Meter);
    read_into(fresh);
    EXPECT_EQ(flag_column(&fresh, 1), "101000010000000000000");
    EXPECT_EQ(flag_column(&fresh, 2), "101000000000000000000");
}

// Only the filter and the flags are marked for writing, every shown row of each.
TEST(PushFlagPage, TheWriteMarksTheFilterAndTheFlagsOnly)
{
    // With nothing read, fill_write_script still yields a SetPushSettings command as item 0. Its
    // push state has WriteMode 0, the filter and flag bit fields are marked for writing, the
    // reserved flag fields are not, and no parameter asks for objects, destination or reason.
    T_PushFlagWidget page(nullptr, C_DevType_Meter);
    T_MeterScript script;
    page.fill_write_script(script);
    auto* cmd = dynamic_cast<T_ScriptCmd_SetPushSettings*>(script.GetItemOnIndex(0));
    ASSERT_NE(cmd, nullptr);
    EXPECT_EQ(cmd->PushState.WriteMode, 0);
    EXPECT_TRUE(cmd->PushFilter.BitFields_IsWriteNeeded());
    EXPECT_TRUE(cmd->PushFlags.BitFields_IsWriteNeeded());
    EXPECT_TRUE(cmd->PushFlags.PowerInterruptLong.IsWriteNeeded());
    EXPECT_FALSE(cmd->PushFlags.SpodesReserved_1.IsWriteNeeded());
    EXPECT_FALSE(cmd->PushFlags.Reserved_8.IsWriteNeeded());
    for (const auto& param : cmd->WriteParam)
        EXPECT_FALSE(param.WriteNeeded_Objects || param.WriteNeeded_Destination || param.WriteNeeded_Reason);
}

// Builds a write result with both parts in WriteMode 1 and the given result summaries. It sets
// CaseOpen good in the filter, which the failure test expects as row 5 of the filter column.
T_MeterScript flag_result(Korvel::Elmeter::E_PushSupport support, E_ResultSummary filter, E_ResultSummary flags)
{
    T_MeterScript script;
    auto* cmd = dynamic_cast<T_ScriptCmd_SetPushSettings*>(script.AddNewItem(Korvel::Elmeter::C_SCTag_SetPushSettings));
    cmd->PushInfo.PushSupport = support;
    cmd->PushFilter.WriteMode = 1;
    cmd->PushFlags.WriteMode = 1;
    cmd->PushFilter.CaseOpen.SetGood(true);
    cmd->Result_PushFilter.Result = filter;
    cmd->Result_PushFlags.Result = flags;
    return script;
}

// A failed part is named in the message, filter first; the values sent are kept either way.
TEST(PushFlagPage, AFailedWriteNamesWhatFailed)
{
    const struct {
        E_ResultSummary filter;
        E_ResultSummary flags;
        QString text;
    } cases[] = {
        {C_ResSum_CompleteError, C_ResSum_CompleteSuccess, QStringLiteral("Не удалось записать: \nФильтр событий")},
        {C_ResSum_CompleteSuccess, C_ResSum_CompleteError, QStringLiteral("Не удалось записать: \nФлаги")},
        {C_ResSum_CompleteError, C_ResSum_CompleteError,
         QStringLiteral("Не удалось записать: \nФильтр событий\nФлаги")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        T_PushFlagWidget page(nullptr, C_DevType_Meter);
        page.fill(push_unit, C_UnitState_Idle);
        T_MeterScript script = flag_result(Korvel::Elmeter::C_PushSupport_Spodes4, c.filter, c.flags);
        // The MessageAnswer must exist before set_script_to_container raises the message box; it
        // records the box's title and text.
        gui_test::MessageAnswer box;
        page.set_script_to_container(push_unit, script);
        ASSERT_TRUE(box.wait());
        EXPECT_EQ(box.title, QStringLiteral("Сообщение"));
        EXPECT_EQ(box.text, c.text);
        page.fill(push_unit, C_UnitState_Idle);
        EXPECT_TRUE(page.has_unit_data());
        // The filter sent is kept even when the write failed: CaseOpen shows as the single 1 in
        // row 5.
        EXPECT_EQ(flag_column(&page, 1), "000001000000000000000");
    }
}

// Results of a meter below SPODES 4, of a failed script or for a module page are not taken.
TEST(PushFlagPage, ResultsWithoutPushAreNotTaken)
{
    // Each case spoils one condition: SPODES 3 support, a script Result of false, or a CM page.
    // Neither the write result nor the read result then leaves unit data.
    const struct {
        Korvel::Elmeter::E_PushSupport support;
        bool result;
        Korvel::GUI::E_DeviceType type;
    } cases[] = {
        {Korvel::Elmeter::C_PushSupport_Spodes3, true, C_DevType_Meter},
        {Korvel::Elmeter::C_PushSupport_Spodes4, false, C_DevType_Meter},
        {Korvel::Elmeter::C_PushSupport_Spodes4, true, C_DevType_CM},
    };
    for (const auto& c : cases) {
        T_PushFlagWidget page(nullptr, c.type);
        page.fill(push_unit, C_UnitState_Idle);
        T_MeterScript script = flag_result(c.support, C_ResSum_CompleteSuccess, C_ResSum_CompleteSuccess);
        script.Result = c.result;
        page.set_script_to_container(push_unit, script);
        T_MeterScript read;
        auto* cmd = dynamic_cast<T_ScriptCmd_GetPushSettings*>(read.AddNewItem(Korvel::Elmeter::C_SCTag_GetPushSettings));
        cmd->PushInfo.PushSupport = c.support;
        read.Result = c.result;
        page.get_script_to_container(push_unit, read);
        EXPECT_FALSE(page.has_unit_data());
    }
}

// The state column offers no editor; a filter box edited writes 1 or 0 into its cell.
TEST(PushFlagPage, OnlyTheFilterAndFlagColumnsCanBeToggled)
{
    T_PushFlagWidget page(nullptr, C_DevType_Meter);
    QTableView* table = flag_table(&page);
    QAbstractItemModel* model = table->model();
    const QStyleOptionViewItem option;
    // Column 0's delegate returns no editor, so state cells cannot be edited.
    EXPECT_EQ(table->itemDelegateForColumn(0)->createEditor(&page, option, model->index(0, 0)), nullptr);
    for (int column : {1, 2}) {
        const QModelIndex cell = model->index(3, column);
        QAbstractItemDelegate* delegate = table->itemDelegateForColumn(column);
        // The unique_ptr deletes each editor at the end of its pass; deleting a QObject also
        // removes it from the page's children.
        std::unique_ptr<QWidget> editor(delegate->createEditor(&page, option, cell));
        auto* box = qobject_cast<QCheckBox*>(editor.get());
        ASSERT_NE(box, nullptr);
        box->setChecked(true);
        // setModelData writes 1 for a checked box and 0 for an unchecked one into EditRole.
        delegate->setModelData(box, model, cell);
        EXPECT_EQ(cell.data(Qt::EditRole), QVariant(1));
        box->setChecked(false);
        delegate->setModelData(box, model, cell);
        EXPECT_EQ(cell.data(Qt::EditRole), QVariant(0));
    }
    // Row and column headers are checked by their exact text, so changing a header string means
    // changing these expectations.
    EXPECT_EQ(model->headerData(3, Qt::Vertical).toString(), QStringLiteral("Воздействие мганитного поля"));
    EXPECT_EQ(model->headerData(15, Qt::Vertical).toString(),
              QStringLiteral("Добавлена запись в журанал изменений состояния реле"));
    EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Состояние PUSH"));
}

} // namespace
