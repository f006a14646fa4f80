/*
 * Tests the push container page against a simulated meter: which tabs and buttons it shows, which
 * reads an update sends from a reason tab and from the flags tab, and whether a late result still
 * reaches the tab that asked for it. The fixture does not run scripts as the page requests them.
 * It queues a copy of each one, and answer() runs the oldest on the meter and hands the result
 * back through script_has_result, so each test decides when a result arrives. The module-mode test
 * needs no meter and builds tabs only from channel settings.
 */
#include "pages/push/push_fixtures.h"
#include "pages/push/t_pushcommonwidget.h"

#include "common/t_helphandler.h"
#include "test_paths.h"

#include <QAbstractItemModel>
#include <QDir>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>

#include <string>

using Korvel::Elmeter::T_MeterScript;
using Korvel::Elmeter::T_MeterValue_PushSettings;
using Korvel::GUI::C_DevType_CM;
using Korvel::GUI::C_DevType_Meter;
using Korvel::GUI::C_UnitState_Idle;
using Korvel::GUI::E_UnitState;
using Korvel::GUI::T_PushCommonWidget;

namespace {

using gui_test::push_unit;

QTabWidget* common_tabs(QWidget* page)
{
    return page->findChild<QTabWidget*>("push_tab_widget");
}

// Hidden tabs are skipped, so the list holds only what the user sees, in tab order; a module page
// with no known channels gives an empty list.
QStringList visible_tab_texts(QWidget* page)
{
    QStringList texts;
    QTabWidget* tabs = common_tabs(page);
    for (int i = 0; i < tabs->count(); ++i)
        if (tabs->isTabVisible(i))
            texts << tabs->tabText(i);
    return texts;
}

// The three characters are always in the order write, cancel, update, so "101" means write and
// update are enabled and cancel is not.
QString common_buttons(QWidget* page)
{
    QString bits;
    for (const char* name : {"write_button", "cancel_button", "update_button"})
        bits += page->findChild<QPushButton*>(name)->isEnabled() ? '1' : '0';
    return bits;
}

// The filter column of the flags tab as '1' and '0'.
std::string filter_column(QWidget* page)
{
    const QAbstractItemModel* model = page->findChild<QTableView*>("flags_table")->model();
    std::string bits;
    // A row gives '1' only when column 1 holds exactly 1 under EditRole; any other value gives
    // '0'.
    for (int row = 0; row < model->rowCount(); ++row)
        bits += model->index(row, 1).data(Qt::EditRole).toInt() == 1 ? '1' : '0';
    return bits;
}

// The caller chooses the tab, so this can count rows on a tab that is not current.
int common_object_rows(QWidget* tab)
{
    return tab->findChild<QTableWidget*>("push_table")->rowCount();
}

// The container asks; the test runs each request on the meter later, when it chooses.
class PushContainerOnMeter : public gui_test::PushMeterTest {
protected:
    void make_page(Korvel::GUI::E_DeviceType type = C_DevType_Meter)
    {
        // The page gets the fixture's keeper, and each script it asks to run is copied into
        // requests with its info, so later changes the page makes to its own script do not touch
        // the queued copy.
        page = std::make_unique<T_PushCommonWidget>(nullptr, nullptr, &keeper, nullptr, type);
        QObject::connect(page.get(), &T_PushCommonWidget::has_script_request,
                         [this](const QString&, T_MeterScript* script, QWidget*, QVariant info) {
                             requests.push_back({*script, info});
                         });
    }

    // Runs the oldest request and hands its result back.
    void answer()
    {
        // An ASSERT inside a helper returns only from answer(), not from the test, so the calling
        // test carries on after an empty queue.
        ASSERT_FALSE(requests.empty());
        auto [script, info] = requests.front();
        // Taking from the front answers requests first in, first out.
        requests.erase(requests.begin());
        T_MeterScript result = run(script);
        // The info goes back exactly as the page gave it with the request, and the test checks
        // that the result then reaches the tab that asked.
        page->script_has_result(push_unit, result, page.get(), info);
    }

    std::vector<std::string> gets() const { return gui_test::gets_of(*meter); }

    std::unique_ptr<T_PushCommonWidget> page;
    std::vector<std::pair<T_MeterScript, QVariant>> requests;
};

// Update on a reason tab reads the three setups and no flags; on the flags tab everything.
TEST_F(PushContainerOnMeter, AReasonTabReadsTheSetupsAndTheFlagsTabEverything)
{
    make_meter();
    make_page();
    // Meter mode shows three reason tabs and the flags tab last.
    EXPECT_EQ(visible_tab_texts(page.get()),
              (QStringList{"Аварийная ситуация", "Последний вздох", "Прерывание питания", "Настройка флагов"}));
    // Before fill every button is disabled; after fill only cancel stays disabled.
    EXPECT_EQ(common_buttons(page.get()), "000");
    page->fill(push_unit, C_UnitState_Idle);
    EXPECT_EQ(common_buttons(page.get()), "101");

    // Clearing the exchange first leaves gets() with only the reads made by this update.
    meter->meter.ClearExchange();
    page->findChild<QPushButton*>("update_button")->click();
    answer();
    const std::vector<std::string> reason_gets = gets();
    EXPECT_FALSE(reason_gets.empty());
    for (const std::string& line : reason_gets)
        EXPECT_EQ(line.find("0.0.97.98."), std::string::npos) << line;
    // After the read the first reason tab shows one object row.
    EXPECT_EQ(common_object_rows(common_tabs(page.get())->widget(0)), 1);

    common_tabs(page.get())->setCurrentIndex(T_PushCommonWidget::flags_tab);
    // Cleared again so the next count holds only the flags tab's reads.
    meter->meter.ClearExchange();
    page->findChild<QPushButton*>("update_button")->click();
    answer();
    int flag_gets = 0;
    for (const std::string& line : gets())
        flag_gets += line.find("0.0.97.98.") != std::string::npos ? 1 : 0;
    EXPECT_EQ(flag_gets, 3);
    // The flags table has 21 rows, and in this meter's setup only rows 0 and 2 are filtered.
    EXPECT_EQ(filter_column(page.get()), "101000000000000000000");

    // A fixed size keeps both screenshots the same size between runs.
    page->resize(1200, 760);
    EXPECT_TRUE(page->grab().save(QDir(TestPath_ShotDir()).filePath("push_container_flags.png")));
    common_tabs(page.get())->setCurrentIndex(0);
    EXPECT_TRUE(page->grab().save(QDir(TestPath_ShotDir()).filePath("push_container_reason.png")));
}

// A result of the last-breath tab arriving after the user moved on is kept by its page and shown on return.
TEST_F(PushContainerOnMeter, AResultReachesItsTabAfterASwitch)
{
    make_meter();
    make_page();
    page->fill(push_unit, C_UnitState_Idle);
    common_tabs(page.get())->setCurrentIndex(1);
    page->findChild<QPushButton*>("update_button")->click();
    // The result of tab 1's update arrives only after the user has moved to the flags tab.
    common_tabs(page.get())->setCurrentIndex(T_PushCommonWidget::flags_tab);
    answer();
    // The late result must not be applied to the flags table, which stays all zeros.
    EXPECT_EQ(filter_column(page.get()), std::string(21, '0'));
    QWidget* last_breath = common_tabs(page.get())->widget(1);
    common_tabs(page.get())->setCurrentIndex(1);
    EXPECT_EQ(common_object_rows(last_breath), 1);
    // Tab 0 never asked, so it stays empty.
    EXPECT_EQ(common_object_rows(common_tabs(page.get())->widget(0)), 0);
}

// A write without data asks for a read first and sends nothing.
TEST_F(PushContainerOnMeter, AWriteWithoutDataSendsNothing)
{
    make_meter();
    make_page();
    page->fill(push_unit, C_UnitState_Idle);
    // box records the message the click raises, along with its text.
    gui_test::MessageAnswer box;
    page->findChild<QPushButton*>("write_button")->click();
    ASSERT_TRUE(box.answered());
    EXPECT_EQ(box.text, QStringLiteral("Требуется сначала обновить данные"));
    // A refused write queues no request.
    EXPECT_TRUE(requests.empty());
}

// Module mode shows a tab for every channel present, none before the channels are known.
TEST(PushContainer, ModuleModeShowsThePresentChannels)
{
    Korvel::GUI::T_PushKeeper keeper;
    T_PushCommonWidget page(nullptr, nullptr, &keeper, nullptr, C_DevType_CM);
    page.fill(push_unit, C_UnitState_Idle);
    EXPECT_TRUE(visible_tab_texts(&page).isEmpty());
    std::array<T_MeterValue_PushSettings, 4> settings;
    // With channels 2 and 3 marked absent, only two tabs are expected.
    settings[2].AccessMode_Present = false;
    settings[3].AccessMode_Present = false;
    // Channel settings for another unit name are ignored.
    page.tell_about_channels(QStringLiteral("Другое"), settings.data(), 4);
    EXPECT_TRUE(visible_tab_texts(&page).isEmpty());
    page.tell_about_channels(push_unit, settings.data(), 4);
    EXPECT_EQ(visible_tab_texts(&page), (QStringList{"Канал 1", "Канал 2"}));
    // Removing the unit and filling again drops the channel tabs, so they must be told about
    // again.
    page.rm_unit(push_unit);
    page.fill(push_unit, C_UnitState_Idle);
    EXPECT_TRUE(visible_tab_texts(&page).isEmpty());
}

} // namespace
