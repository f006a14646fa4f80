// The commands page alone over the profile store: the clear list, the clearing script and its report, the
// buttons, and the firmware page's requests and results passing through.

#include "pages/configuration/firmware_fixtures.h"
#include "store_fixtures.h"

#include "pages/configuration/t_commandwidget.h"
#include "pages/configuration/t_firmwarewidget.h"
#include "script/zr_scmd_profile.h"

#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>

#include <memory>

using namespace Korvel::GUI;
using Korvel::Elmeter::T_MeterScript;
using Korvel::Elmeter::T_ScriptCmd_SetProfile;
using Korvel::Elmeter::TSPS_EditableProfileItem;

namespace {

TSPS_EditableProfileItem command_item(const wchar_t* obis, const wchar_t* short_name, const wchar_t* full_name,
                                      TSPS_EditableProfileItem::E_Type type)
{
    TSPS_EditableProfileItem editable;
    editable.Obis = Korvel::Elmeter::TObis(obis);
    editable.ShortName = short_name;
    editable.FullName = full_name;
    editable.Type = type;
    return editable;
}

class CommandPage : public ::testing::Test {
protected:
    void SetUp() override
    {
        gui_test::S_UnitLists lists;
        lists.editable = {
            command_item(L"1.0.99.1.0.255", L"Профиль 1", L"Профиль нагрузки 1", TSPS_EditableProfileItem::C_Profile),
            command_item(L"0.0.99.98.0.255", L"", L"Журнал напряжения", TSPS_EditableProfileItem::C_Events),
            command_item(L"0.0.21.0.1.255", L"Дисплей", L"", TSPS_EditableProfileItem::C_LCD_Main)};
        gui_test::register_unit(keeper, "A", lists);
        page = std::make_unique<T_CommandWidget>(nullptr, nullptr, &keeper, nullptr);
        requests = std::make_unique<gui_test::PageRequests>(page.get());
    }

    QTreeWidget* tree() const { return page->findChild<QTreeWidget*>("clear_tree"); }
    QPushButton* button(const char* name) const { return page->findChild<QPushButton*>(name); }
    QStringList rows() const
    {
        QStringList texts;
        for (int i = 0; i < tree()->topLevelItemCount(); ++i)
            texts << tree()->topLevelItem(i)->text(0);
        return texts;
    }

    T_ProfileKeeper keeper{nullptr};
    std::unique_ptr<T_CommandWidget> page;
    std::unique_ptr<gui_test::PageRequests> requests;
};

// Before a fill and for a unit of the other protocol the list is empty; a SPODES unit lists every editable
// item, named by its short or else its full name, unchecked.
TEST_F(CommandPage, TheListFollowsTheUnitAndItsProtocol)
{
    QStringList texts;
    gui_test::ModalSteps steps({gui_test::read_message(texts)});
    button("clear_button")->click();
    EXPECT_EQ(texts, QStringList{"Нет отмеченных объектов"});
    EXPECT_TRUE(requests->requests.empty());

    page->fill("A", C_UnitState_Idle, C_TOC_Configurator, C_Prot_DLMS);
    EXPECT_EQ(rows(), (QStringList{"Профиль 1  (1.0.99.1.0.255)", "Журнал напряжения  (0.0.99.98.0.255)",
                                   "Дисплей  (0.0.21.0.1.255)"}));
    for (int i = 0; i < tree()->topLevelItemCount(); ++i)
        EXPECT_EQ(tree()->topLevelItem(i)->checkState(0), Qt::Unchecked);
    page->fill("G", C_UnitState_Idle, C_TOC_Configurator, C_Prot_GOST);
    EXPECT_TRUE(rows().isEmpty());
}

// "Выделить все" and the question: Cancel sends nothing and keeps the marks; Ok sends one clearing command per
// row in the page's own record with index 0.
TEST_F(CommandPage, ClearingAsksThenSendsOneCommandPerRow)
{
    page->fill("A", C_UnitState_Idle, C_TOC_Configurator, C_Prot_DLMS);
    button("select_all_button")->click();
    {
        gui_test::ModalSteps steps({[](QDialog* open) { open->reject(); }});
        button("clear_button")->click();
    }
    EXPECT_TRUE(requests->requests.empty());
    EXPECT_EQ(tree()->topLevelItem(2)->checkState(0), Qt::Checked);
    QString question;
    {
        gui_test::ModalSteps steps({[&question](QDialog* open) {
            question = open->findChild<QLabel*>("title_label")->text();
            open->accept();
        }});
        button("clear_button")->click();
    }
    EXPECT_EQ(question, "Вы действительно хотите очистить выбранные профили?");
    ASSERT_EQ(requests->requests.size(), 1u);
    const auto& request = requests->requests.front();
    EXPECT_EQ(request.unit, "A");
    const auto waiter = request.info.value<T_WaiterWidget>();
    EXPECT_EQ(waiter.widget, page.get());
    EXPECT_FALSE(waiter.add_info.isValid());
    EXPECT_EQ(waiter.index, 0);
    QStringList names;
    for (unsigned i = 0; i < request.script.GetCount(); ++i) {
        const auto* cmd = dynamic_cast<const T_ScriptCmd_SetProfile*>(request.script.GetItemOnIndex(i));
        ASSERT_NE(cmd, nullptr);
        EXPECT_TRUE(cmd->ClearProfile);
        names << QString::fromStdWString(cmd->LN.GetAsDecString());
    }
    names.sort();
    EXPECT_EQ(names, (QStringList{"0.0.21.0.1.255", "0.0.99.98.0.255", "1.0.99.1.0.255"}));

    button("deselect_all_button")->click();
    EXPECT_EQ(tree()->topLevelItem(0)->checkState(0), Qt::Unchecked);
}

// The report names every profile not cleared; the list is shown anew only while the clear tab is current.
TEST_F(CommandPage, TheReportNamesWhatWasNotCleared)
{
    page->fill("A", C_UnitState_Idle, C_TOC_Configurator, C_Prot_DLMS);
    T_MeterScript result;
    for (const auto& [obis, name, cleared] :
         {std::tuple{L"1.0.99.1.0.255", L"Профиль 1", true}, std::tuple{L"0.0.21.0.1.255", L"Дисплей", false}}) {
        auto* cmd = static_cast<T_ScriptCmd_SetProfile*>(result.AddNewItem(Korvel::Elmeter::C_SCTag_SetProfile));
        cmd->LN = Korvel::Elmeter::TObis(obis);
        cmd->ProfileFullName = name;
        cmd->WriteResult_ClearProfile.Result =
            cleared ? Korvel::Elmeter::C_ResSum_CompleteSuccess : Korvel::Elmeter::C_ResSum_CompleteError;
    }
    const QVariant own = QVariant::fromValue(T_WaiterWidget{page.get(), QVariant(), 0});
    tree()->topLevelItem(0)->setCheckState(0, Qt::Checked);
    gui_test::MessageAnswer report;
    page->script_has_result("A", result, page.get(), own);
    ASSERT_TRUE(report.wait());
    EXPECT_EQ(report.text, "Не удалось очистить профили: \nДисплей (0.0.21.0.1.255)");
    EXPECT_EQ(tree()->topLevelItem(0)->checkState(0), Qt::Unchecked);

    page->findChild<QTabWidget*>("command_tab_widget")->setCurrentIndex(1);
    T_MeterScript none;
    none.Result = true;
    gui_test::MessageAnswer cleared;
    page->script_has_result("A", none, page.get(), own);
    ASSERT_TRUE(cleared.wait());
    EXPECT_EQ(cleared.text, "Выбранные профили были очищены.");
}

// While a script runs on the shown unit "Очистить" is off and "Отменить" on, on both tabs; another unit
// shown that is idle turns them back.
TEST_F(CommandPage, ButtonsFollowTheShownUnitsState)
{
    T_FirmwareWidget* firmware = page->firmware_page();
    page->fill("A", C_UnitState_Script, C_TOC_Configurator, C_Prot_DLMS);
    const auto enabled = [&] {
        return QStringList{QString::number(button("clear_button")->isEnabled()),
                           QString::number(button("cancel_button")->isEnabled()),
                           QString::number(firmware->findChild<QPushButton*>("update_button")->isEnabled()),
                           QString::number(firmware->findChild<QPushButton*>("cancel_button")->isEnabled())};
    };
    EXPECT_EQ(enabled(), (QStringList{"0", "1", "0", "1"}));
    page->fill("B", C_UnitState_Idle, C_TOC_Configurator, C_Prot_DLMS);
    EXPECT_EQ(enabled(), (QStringList{"1", "0", "1", "0"}));
}

// A firmware request travels inside the page's own record with the tab it came from; its result goes back to
// the firmware page for the unit that asked, though another unit is shown meanwhile.
TEST_F(CommandPage, FirmwareResultsFindTheirPageAfterAUnitSwitch)
{
    page->findChild<QTabWidget*>("command_tab_widget")->setCurrentIndex(1);
    page->fill("A", C_UnitState_Idle, C_TOC_Configurator, C_Prot_DLMS);
    T_FirmwareWidget* firmware = page->firmware_page();
    firmware->findChild<QPushButton*>("update_button")->click();
    ASSERT_EQ(requests->requests.size(), 1u);
    const auto& request = requests->requests.front();
    EXPECT_EQ(request.waiter, page.get());
    const auto outer = request.info.value<T_WaiterWidget>();
    EXPECT_EQ(outer.widget, page.get());
    EXPECT_EQ(outer.index, 1);
    EXPECT_EQ(outer.add_info.value<T_WaiterWidget>().widget, firmware);

    page->fill("B", C_UnitState_Idle, C_TOC_Configurator, C_Prot_DLMS);
    page->findChild<QTabWidget*>("command_tab_widget")->setCurrentIndex(0);
    T_MeterScript result = gui_test::firmware_read();
    page->script_has_result("A", result, page.get(), request.info);
    EXPECT_EQ(firmware->settings_of("A")->data_not_read, 0u);
    EXPECT_EQ(firmware->settings_of("B")->data_not_read, 1u);
    page->findChild<QTabWidget*>("command_tab_widget")->setCurrentIndex(1);
    EXPECT_EQ(gui_test::edit_text(firmware, "block_size_edit"), "");
    page->fill("A", C_UnitState_Idle, C_TOC_Configurator, C_Prot_DLMS);
    EXPECT_EQ(gui_test::edit_text(firmware, "block_size_edit"), "256");
}

} // namespace
