#include "pages/configuration/configuration_test_pages.h"
#include "pages/configuration/configuration_page_fixtures.h"

#include "pages/configuration/t_limitwidget.h"
#include "pages/configuration/t_qualitydialog.h"
#include "script/zr_scmd_limiter.h"
#include "test_meter_objects.h"
#include "test_paths.h"

#include <QDir>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>

#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using namespace Korvel::GUI;
using gui_test::child;
using gui_test::MessageAnswer;
using Korvel::Elmeter::T_MeterScript;
using Korvel::Elmeter::T_MeterValue_QualitySet;
using Korvel::Elmeter::T_ScriptCmd_GetLimiters;
using Korvel::Elmeter::T_ScriptCmd_SetLimiters;
using Korvel::Test::T_AxdrWriter;

namespace {

const std::string voltage_set = "15.160.176.0.0.113";
const std::string frequency_set = "15.160.176.0.0.114";
const std::string power_max_set = "15.160.176.0.0.116";
const std::string voltage_low = "1.0.12.31.0.255";
const std::string voltage_high = "1.0.12.35.0.255";
const std::string voltage_pause = "1.0.12.44.0.1";
const std::string frequency_pause = "1.0.14.44.0.1";
constexpr uint16_t register_class = 3;

QTableWidget* table_of(QWidget* page)
{
    return child<QTableWidget>(page, "limit_table");
}

// The row of the set, by the OBIS code in its hidden column; empty when the table has none.
QString row_of(QWidget* page, const std::string& obis)
{
    for (const QString& row : gui_test::table_rows(table_of(page)))
        if (row.section('|', 1, 1) == QString::fromStdString(obis))
            return row;
    return QString();
}

void select(QWidget* page, const std::string& obis)
{
    QTableWidget* table = table_of(page);
    for (int row = 0; row < table->rowCount(); ++row)
        if (table->item(row, 1)->text() == QString::fromStdString(obis))
            table->setCurrentCell(row, 0);
}

// Opens the threshold dialog on the set's row, lets change set its editors and accepts it.
void edit_set(QWidget* page, const std::string& obis, const std::function<void(QDialog*)>& change)
{
    select(page, obis);
    gui_test::ModalAnswerer answer([&](QDialog* dialog) {
        change(dialog);
        dialog->accept();
    });
    child<QPushButton>(page, "edit_button")->click();
    EXPECT_TRUE(answer.answered());
}

std::function<void(QDialog*)> max_to(double shown)
{
    return [shown](QDialog* dialog) { child<QDoubleSpinBox>(dialog, "max_limit_spin_box")->setValue(shown); };
}

std::function<void(QDialog*)> pause_to(int typed)
{
    return [typed](QDialog* dialog) { child<QSpinBox>(dialog, "pause_spin_box")->setValue(typed); };
}

// The page under the test host on a meter with the voltage and first frequency thresholds, connected as the
// configurator.
class QualityOnMeter : public gui_test::ConfigurationPageOnMeter<T_LimitWidget> {
protected:
    void open()
    {
        ASSERT_TRUE(gui_test::furnish_reference_files());
        Korvel::Test::TestMeter_AddQualityThresholds(meter.meter);
        if (frequency_pause_locked) {
            Korvel::Test::S_TestRegister pause;
            pause.Obis = frequency_pause;
            pause.Value = T_AxdrWriter().LongUnsigned(10).Bytes();
            pause.Unit = 7; // s
            pause.WriteBy = {};
            Korvel::Test::TestMeter_AddRegister(meter.meter, pause);
        }
        host_page(T_ConfigurationWidget::C_CfgTab_Limit);
    }

    Korvel::Test::TByteVector held(const std::string& obis) const
    {
        return meter.meter.Value(register_class, obis, 2);
    }

    std::vector<std::string> sets_sent() const
    {
        std::vector<std::string> sets;
        for (const std::string& line : meter.meter.Exchange())
            if (line.rfind("SET", 0) == 0)
                sets.push_back(line);
        return sets;
    }

    bool frequency_pause_locked = false;
};

// "Обновить" shows the model's sets, read from the meter where it has the registers.
TEST_F(QualityOnMeter, UpdateShowsTheSets)
{
    open();
    EXPECT_TRUE(page->has_unit_data());
    run([&] { page->update(); });
    const QStringList rows = gui_test::table_rows(table_of(page.get()));
    for (const QString& row : rows)
        std::cout << row.toStdString() << '\n';
    EXPECT_EQ(rows.size(), 10);
    EXPECT_EQ(row_of(page.get(), voltage_set).section('|', 2), "207.000 В|253.000 В|60 с|");
    EXPECT_EQ(row_of(page.get(), frequency_set).section('|', 2), "49.800 Гц|50.200 Гц|10 с|");
    EXPECT_TRUE(table_of(page.get())->isColumnHidden(1));
    const auto* cmd = dynamic_cast<const T_ScriptCmd_GetLimiters*>(sent.GetItemOnIndex(0));
    ASSERT_NE(cmd, nullptr);
    EXPECT_EQ(cmd->WorkMode, T_ScriptCmd_GetLimiters::C_OnlyQualitySet);
}

// One set's maximum edited: only that register is written, the read-back shows the new value in the read
// column and the new-value column is empty again.
TEST_F(QualityOnMeter, WritesOnlyTheEditedThreshold)
{
    open();
    run([&] { page->update(); });
    edit_set(page.get(), voltage_set, max_to(250.1));
    EXPECT_EQ(row_of(page.get(), voltage_set).section('|', 5), "Min: 207.000 В, Max: 250.100 В, Время выхода за порог: 60 с");
    meter.meter.ClearExchange();
    run([&] { page->write(); });

    EXPECT_EQ(sets_sent(), std::vector<std::string>{"SET 3 " + voltage_high + " 2"});
    EXPECT_EQ(held(voltage_high), T_AxdrWriter().LongUnsigned(2501).Bytes());
    EXPECT_EQ(held(voltage_low), T_AxdrWriter().LongUnsigned(2070).Bytes());
    EXPECT_EQ(held(voltage_pause), T_AxdrWriter().LongUnsigned(60).Bytes());
    EXPECT_EQ(row_of(page.get(), voltage_set).section('|', 2), "207.000 В|250.100 В|60 с|");
    const auto* cmd = dynamic_cast<const T_ScriptCmd_SetLimiters*>(sent.GetItemOnIndex(0));
    ASSERT_NE(cmd, nullptr);
    EXPECT_EQ(cmd->WorkMode, T_ScriptCmd_GetLimiters::C_OnlyQualitySet);
    EXPECT_EQ(cmd->QualitySet.size(), 10u) << "every set goes, asking only what changed";
    const auto* read_back = dynamic_cast<const T_ScriptCmd_GetLimiters*>(sent.GetItemOnIndex(1));
    ASSERT_NE(read_back, nullptr);
    EXPECT_EQ(read_back->WorkMode, T_ScriptCmd_GetLimiters::C_OnlyQualitySet);
}

// The meter refuses the frequency set's pause: that set is named, the voltage set written with it is not,
// and the table shows what the meter holds.
TEST_F(QualityOnMeter, RefusedPauseNamesItsSet)
{
    frequency_pause_locked = true;
    open();
    run([&] { page->update(); });
    const QString frequency_name = row_of(page.get(), frequency_set).section('|', 0, 0);
    edit_set(page.get(), frequency_set, pause_to(13));
    EXPECT_EQ(row_of(page.get(), frequency_set).section('|', 5).section(", ", 2), "Время выхода за порог: 12 с");
    edit_set(page.get(), voltage_set, pause_to(30));
    MessageAnswer message;
    run([&] { page->write(); });
    ASSERT_TRUE(message.wait());
    EXPECT_EQ(message.title, "Сообщение");
    EXPECT_EQ(message.text, "Не удалось записать: \n" + frequency_name);
    std::cout << "message: " << message.text.toStdString() << '\n';
    EXPECT_EQ(held(frequency_pause), T_AxdrWriter().LongUnsigned(10).Bytes());
    EXPECT_EQ(held(voltage_pause), T_AxdrWriter().LongUnsigned(30).Bytes());
    EXPECT_EQ(row_of(page.get(), frequency_set).section('|', 4), "10 с|");
}

// The pictures: the meter's sets under the host, one of them edited, and the dialog on the voltage set.
TEST_F(QualityOnMeter, Picture)
{
    open();
    run([&] { page->update(); });
    edit_set(page.get(), frequency_set, max_to(50.1));
    page->resize(1200, 560);
    page->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
    EXPECT_TRUE(page->grab().save(QDir(TestPath_ShotDir()).filePath("ovra-quality.png")));
    // The voltage set with a pause typed as 1000, and a power maximum the meter did not give, at 0.
    const std::pair<std::string, const char*> dialogs[] = {{voltage_set, "ovra-quality-dialog.png"},
                                                           {power_max_set, "ovra-quality-dialog-off.png"}};
    for (const auto& [obis, file] : dialogs) {
        select(page.get(), obis);
        gui_test::ModalAnswerer answer([file = file](QDialog* dialog) {
            if (auto* pause = dialog->findChild<QSpinBox*>("pause_spin_box"); pause && pause->isVisibleTo(dialog))
                pause->setValue(1000);
            EXPECT_TRUE(dialog->grab().save(QDir(TestPath_ShotDir()).filePath(file)));
            dialog->reject();
        });
        child<QPushButton>(page.get(), "edit_button")->click();
        EXPECT_TRUE(answer.answered());
    }
}

// ================= the page alone =================

// A set as read: a power maximum in W, present as the engine gives it.
T_MeterValue_QualitySet power_set(const wchar_t* obis, double max)
{
    T_MeterValue_QualitySet set;
    set.SourceCosemObject.Obis = Korvel::Elmeter::TObis(obis);
    set.ObjectName_Short = L"Pmax";
    set.Type = Korvel::Elmeter::C_Type_PAMAX;
    set.MinValue.AccessMode_Present = false;
    set.TimeValue.AccessMode_Present = false;
    set.MaxValue.Scaler.Edizm = Korvel::Elmeter::C_COSEM_Unit_Watt;
    set.MaxValue.SetGood(max);
    set.SetGood();
    return set;
}

T_MeterScript read_result(const std::vector<T_MeterValue_QualitySet>& sets)
{
    T_MeterScript script;
    auto* cmd = static_cast<T_ScriptCmd_GetLimiters*>(script.AddNewItem(Korvel::Elmeter::C_SCTag_GetLimiters));
    cmd->WorkMode = T_ScriptCmd_GetLimiters::C_OnlyQualitySet;
    cmd->QualitySet = sets;
    script.Result = true;
    return script;
}

class QualityPage : public gui_test::ConfigurationPageAlone<T_LimitWidget> {
protected:
    void load(const std::vector<T_MeterValue_QualitySet>& sets, const QString& unit = "U")
    {
        T_MeterScript read = read_result(sets);
        page.script_has_result(unit, read, &page);
    }
};

// A switched-off maximum says so, read and edited; a reset empties the new-value column and the next write
// asks for nothing; editing again starts from the former edit.
TEST_F(QualityPage, EditResetAndSwitchedOff)
{
    load({power_set(L"1.0.15.35.128.255", 0), power_set(L"1.0.15.35.130.255", 6000)});
    EXPECT_EQ(gui_test::table_rows(table_of(&page)),
              QStringList({"Pmax|1.0.15.35.128.255|-|0.000 кВт <Порог отключен>|-|",
                           "Pmax|1.0.15.35.130.255|-|6.000 кВт|-|"}));
    edit_set(&page, "1.0.15.35.130.255", max_to(0));
    EXPECT_EQ(row_of(&page, "1.0.15.35.130.255").section('|', 5), "Max: 0.000 кВт <Порог отключен>");
    EXPECT_EQ(table_of(&page)->currentRow(), 1) << "the edited row stays selected";
    double opened_with = -1;
    edit_set(&page, "1.0.15.35.130.255", [&](QDialog* dialog) {
        opened_with = child<QDoubleSpinBox>(dialog, "max_limit_spin_box")->value();
    });
    EXPECT_EQ(opened_with, 0);

    child<QPushButton>(&page, "reset_button")->click();
    EXPECT_EQ(row_of(&page, "1.0.15.35.130.255").section('|', 5), "");
    page.write();
    const auto* cmd = dynamic_cast<const T_ScriptCmd_SetLimiters*>(sent.GetItemOnIndex(0));
    ASSERT_NE(cmd, nullptr);
    for (const T_MeterValue_QualitySet& set : cmd->QualitySet)
        EXPECT_FALSE(set.IsWriteNeeded());
}

// A read replaces the unit's sets and drops its edits; a result for another unit leaves the table alone.
TEST_F(QualityPage, ReadsReplaceAndStayWithTheirUnit)
{
    load({power_set(L"1.0.15.35.128.255", 5000)});
    edit_set(&page, "1.0.15.35.128.255", max_to(7));
    load({power_set(L"1.0.15.35.130.255", 1000)}, "V");
    EXPECT_EQ(gui_test::table_rows(table_of(&page)).size(), 1);
    EXPECT_EQ(row_of(&page, "1.0.15.35.128.255").section('|', 5), "Max: 7.000 кВт");
    load({power_set(L"1.0.15.35.128.255", 5000)});
    EXPECT_EQ(row_of(&page, "1.0.15.35.128.255").section('|', 5), "");
    page.fill("V", C_UnitState_Idle);
    EXPECT_EQ(gui_test::table_rows(table_of(&page)), QStringList({"Pmax|1.0.15.35.130.255|-|1.000 кВт|-|"}));
}

// The data view turns power into kilo units and back at once.
TEST_F(QualityPage, RedrawFollowsTheDataView)
{
    load({power_set(L"1.0.15.35.128.255", 5000)});
    T_BaseWidget::init(gui_test::data_view(false));
    page.redraw();
    EXPECT_EQ(row_of(&page, "1.0.15.35.128.255").section('|', 3, 3), "5000.000 Вт");
    T_BaseWidget::reset();
}

// Nothing read yet: the unit counts as known, but the write asks for a read first and sends nothing; edit
// and reset without a row do nothing.
TEST_F(QualityPage, NothingReadAsksForARead)
{
    EXPECT_TRUE(page.has_unit_data());
    MessageAnswer message;
    page.write();
    EXPECT_TRUE(message.answered());
    EXPECT_EQ(message.text, "Требуется сначала прочитать данные из устройства.");
    EXPECT_EQ(sent.GetItemOnIndex(0), nullptr);
    child<QPushButton>(&page, "edit_button")->click();
    child<QPushButton>(&page, "reset_button")->click();
}

// A removed unit's rows stay on screen until the next rebuild; editing one asks for a read.
TEST_F(QualityPage, RemovedUnitAsksForARead)
{
    load({power_set(L"1.0.15.35.128.255", 5000)});
    page.rm_unit("U");
    select(&page, "1.0.15.35.128.255");
    MessageAnswer message;
    child<QPushButton>(&page, "edit_button")->click();
    EXPECT_TRUE(message.answered());
    EXPECT_EQ(message.text, "Требуется сначала прочитать данные из устройства.");
    EXPECT_TRUE(message.title.isEmpty());
}

// A write the meter refused as a whole, with no set to blame, names the thresholds.
TEST_F(QualityPage, WholeRefusalNamesTheThresholds)
{
    T_MeterScript written;
    auto* cmd = static_cast<T_ScriptCmd_SetLimiters*>(written.AddNewItem(Korvel::Elmeter::C_SCTag_SetLimiters));
    cmd->WorkMode = T_ScriptCmd_GetLimiters::C_OnlyQualitySet;
    cmd->WriteResult_QualitySet.Result = Korvel::Elmeter::C_ResSum_CompleteError;
    written.Result = true;
    MessageAnswer message;
    page.script_has_result("U", written, &page);
    ASSERT_TRUE(message.wait());
    EXPECT_EQ(message.text, "Не удалось записать: \nПороги качества");
}

// A read that ends while the threshold dialog is open replaces the unit's sets under it. The edit lands on the
// set of the same OBIS code as it is now: the minimum the meter changed meanwhile is not written back, only the
// maximum typed; and when the new read lacks the set, the user is told and nothing is kept.
TEST_F(QualityOnMeter, AResultWhileTheDialogIsOpen)
{
    open();
    run([&] { page->update(); });
    edit_set(page.get(), voltage_set, [&](QDialog* dialog) {
        meter.meter.AddObject(register_class, voltage_low, 2, T_AxdrWriter().LongUnsigned(2100).Bytes());
        const long before = signals_.lines.count("state|" + unit + "|1");
        page->update();
        ASSERT_TRUE(gui_test::wait_until([&] { return signals_.lines.count("state|" + unit + "|1") > before; }));
        child<QDoubleSpinBox>(dialog, "max_limit_spin_box")->setValue(250.1);
    });
    EXPECT_EQ(row_of(page.get(), voltage_set).section('|', 2),
              "210.000 В|253.000 В|60 с|Min: 210.000 В, Max: 250.100 В, Время выхода за порог: 60 с");
    meter.meter.ClearExchange();
    run([&] { page->write(); });
    EXPECT_EQ(sets_sent(), std::vector<std::string>{"SET 3 " + voltage_high + " 2"});
    EXPECT_EQ(held(voltage_low), T_AxdrWriter().LongUnsigned(2100).Bytes());
    EXPECT_EQ(held(voltage_high), T_AxdrWriter().LongUnsigned(2501).Bytes());

    const QString frequency_name = row_of(page.get(), frequency_set).section('|', 0, 0);
    std::optional<MessageAnswer> gone;
    edit_set(page.get(), frequency_set, [&](QDialog* dialog) {
        // A read that found none of the sets.
        T_MeterScript none = read_result({});
        page->script_has_result(unit, none, page.get());
        child<QDoubleSpinBox>(dialog, "max_limit_spin_box")->setValue(50.1);
        gone.emplace();
    });
    ASSERT_TRUE(gone && gone->wait());
    EXPECT_EQ(gone->title, "Сообщение");
    EXPECT_EQ(gone->text, "Набор порогов «" + frequency_name + "» (" + QString::fromStdString(frequency_set) +
                              ") отсутствует в последних данных устройства. Изменения не сохранены.");
    EXPECT_TRUE(gui_test::table_rows(table_of(page.get())).isEmpty());
}

} // namespace
