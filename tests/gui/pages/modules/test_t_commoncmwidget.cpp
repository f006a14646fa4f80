// The communication modules page in the main window, on the test meter identified as a model with one module and
// carrying that module: the road of every tab's request and result through the module's tab set and the page,
// the passport read of the connected slots with its table and fan-out, the tabs without a road, a cancel, help,
// the tree's nodes of the module's pages; and the page's queue of passport reads on results the meter cannot
// produce.

#include "engine_fixtures.h"
#include "host_fixtures.h"
#include "pages/modules/module_fixtures.h"
#include "request_fixtures.h"
#include "store_fixtures.h"

#include "pages/modules/t_cmnetworkcommwidget.h"
#include "pages/modules/t_commmodulewidget.h"
#include "pages/modules/t_commoncmwidget.h"
#include "pages/profiles/t_eventwidget.h"
#include "script/zr_scmd_cm.h"
#include "shell/t_commonframe.h"
#include "shell/t_framewidget.h"
#include "test_meter_objects.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

using namespace Korvel::GUI;
using Korvel::Elmeter::T_MeterScript;
using Korvel::Elmeter::T_ScriptCmd_CM_GetSettings;
using gui_test::child;

namespace {

const QString modules_node = QStringLiteral("Коммуникационные модули");
const QString first_module_node = QStringLiteral("КМ_1");

// The visible tabs of the tab widget of that name, by their captions.
QStringList cm_visible_tabs(QWidget* page, const char* name)
{
    QStringList captions;
    auto* tabs = child<QTabWidget>(page, name);
    for (int i = 0; tabs && i < tabs->count(); ++i)
        if (tabs->isTabVisible(i))
            captions << tabs->tabText(i);
    return captions;
}

QStringList cm_visible_nodes(const QTreeWidgetItem* parent)
{
    QStringList texts;
    for (int i = 0; parent && i < parent->childCount(); ++i)
        if (!parent->child(i)->isHidden())
            texts << parent->child(i)->text(0);
    return texts;
}

// The passport table's cells of a row, '|' between them, and whether the row is hidden.
QString cm_passport_row(QTableWidget* table, int row)
{
    QStringList cells;
    for (int column = 0; column < table->columnCount(); ++column)
        cells << (table->item(row, column) ? table->item(row, column)->text() : QStringLiteral("-"));
    return cells.join('|') + (table->isRowHidden(row) ? " hidden" : "");
}

// A request of the page as the frame gets it: the unit, the module number and the two records.
struct S_PageRequest {
    QString unit;
    int cm_number;
    T_WaiterWidget outer;
    T_WaiterWidget inner;
    T_WaiterWidget own;
};

class ModulePageInWindow : public gui_test::MainWindowOnMeter {
protected:
    // A meter of a model with one module carrying module 0 with two channels, or of a model without modules;
    // the configurator connects through the tree.
    void connect_meter(bool with_module = true)
    {
        open();
        meter = with_module ? std::make_unique<gui_test::T_MeterOnTcp>(
                                  engine_test::IdentificationOf("0044123456", "ZRCOVRA3110044123456"))
                            : std::make_unique<gui_test::T_MeterOnTcp>();
        if (with_module) {
            Korvel::Test::S_TestModule module;
            module.Number = 0;
            module.Channels = 2;
            module.Key = metpr_test::Utf8(metpr_test::C_HlsAesKey);
            Korvel::Test::TestMeter_AddModule(meter->meter, module);
        }
        unit = connect_through_tree(meter->configurator_params());
        ASSERT_FALSE(unit.isEmpty());
        QObject::connect(&page(), &T_CommonCMWidget::has_script_request, &page(),
                         [this](const QString& name, T_MeterScript* script, QWidget*, const QVariant& info) {
                             const auto outer = info.value<T_WaiterWidget>();
                             const auto inner = outer.add_info.value<T_WaiterWidget>();
                             requests.push_back({name, script->CM_Number, outer, inner,
                                                 inner.add_info.value<T_WaiterWidget>()});
                         });
    }

    T_CommonCMWidget& page() const { return *frame().get_frame()->get_cm_widget(); }
    T_CommModuleWidget& module() const { return *page().module_of(0); }

    // The node under the unit's modules node; "" for that node itself, the module's node, or one of its pages.
    QTreeWidgetItem* node(const QString& module_node = {}, const QString& page_node = {})
    {
        QTreeWidgetItem* unit_node = nullptr;
        for (int i = 0; i < root(0)->childCount(); ++i)
            if (root(0)->child(i)->text(0) == unit)
                unit_node = root(0)->child(i);
        QTreeWidgetItem* found = unit_node ? unit_node->child(C_TabMode_CM) : nullptr;
        for (const QString& text : {module_node, page_node}) {
            if (text.isEmpty() || !found)
                continue;
            QTreeWidgetItem* below = nullptr;
            for (int i = 0; i < found->childCount(); ++i)
                if (found->child(i)->text(0) == text)
                    below = found->child(i);
            found = below;
        }
        EXPECT_NE(found, nullptr) << module_node.toStdString() << "/" << page_node.toStdString();
        return found;
    }

    // Runs what the call starts and waits until the unit is idle again and the posted work is done.
    void run(const std::function<void()>& start)
    {
        start();
        ASSERT_TRUE(gui_test::wait_until(
            [&] { return frame().get_frame()->get_unit_state(unit) == C_UnitState_Idle; }));
        QTest::qWait(20);
    }

    std::unique_ptr<gui_test::T_MeterOnTcp> meter;
    QString unit;
    std::vector<S_PageRequest> requests;
};

// Each tab's request reaches the frame with module number 0 inside the page's record (its tab 1) around the tab
// set's (the tab's group) around the tab's own; each result comes back to that tab only: what every tab shows
// changes for the tab that asked alone.
TEST_F(ModulePageInWindow, EachTabsRequestCarriesTheSlotAndItsResultComesBackToIt)
{
    connect_meter();
    const auto text_of = [this](E_CM_TabGroup group, const char* name) {
        return child<QLineEdit>(module().tab_of(group), name)->text();
    };
    struct S_Row {
        const char* node; // "" for the module's own node
        E_CM_TabGroup group;
        const char* button;
        std::function<QString()> shown;
    };
    const S_Row rows[] = {
        {"", C_CMTab_General, "reset_button", [] { return QString(); }},
        {"Автоподключение", C_CMTab_AutoConnect, "update_button",
         [&] { return QString::number(child<QTableWidget>(module().tab_of(C_CMTab_AutoConnect), "addrs_table")->rowCount()); }},
        {"Настройки TCP", C_CMTab_TCPUDP, "update_button",
         [&] { return cm_visible_tabs(module().tab_of(C_CMTab_TCPUDP), "tcpudp_tab_widget").join(','); }},
        {"Диагностика", C_CMTab_Diagnostic, "update_button",
         [&] { return child<QLineEdit>(child<QWidget>(module().tab_of(C_CMTab_Diagnostic), "sim_1_tab"), "cm_operator_edit")->text(); }},
        {"Настройка", C_CMTab_Settings, "update_button",
         [&] { return QString::number(child<QTabWidget>(module().tab_of(C_CMTab_Settings), "version_tab_widget")->currentIndex()); }},
        {"PUSH", C_CMTab_Push, "update_button",
         [&] { return cm_visible_tabs(module().tab_of(C_CMTab_Push), "push_tab_widget").join(','); }},
        {"Интерфейсы", C_CMTab_Interfaces, "update_button", [&] { return text_of(C_CMTab_Interfaces, "baud_edit"); }},
        {"Автоответ", C_CMTab_AutoAnswer, "update_button",
         [&] { return child<QSpinBox>(module().tab_of(C_CMTab_AutoAnswer), "max_retries_spin_box")->text(); }},
    };
    const QStringList before{"", "0", "", "", "0", "", "", ""};
    const QStringList after{"", "1", "Канал 1", "MTS", "1", "Канал 1", "9600", "3"};
    QStringList expected = before;
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const S_Row& row = rows[i];
        SCOPED_TRACE(row.node);
        click(node(first_module_node, row.node));
        ASSERT_EQ(gui_test::cm_shows(page()), unit + "|1|" + unit + "|" + QString::number(row.group));
        requests.clear();
        run([&] { gui_test::button(module().tab_of(row.group), row.button)->click(); });
        ASSERT_EQ(requests.size(), 1u);
        const S_PageRequest& asked = requests.front();
        EXPECT_EQ(asked.unit, unit);
        EXPECT_EQ(asked.cm_number, 0);
        EXPECT_EQ(asked.outer.widget, &page());
        EXPECT_EQ(asked.outer.index, 1);
        EXPECT_EQ(asked.inner.widget, &module());
        EXPECT_EQ(asked.inner.index, row.group);
        EXPECT_EQ(asked.own.widget, module().tab_of(row.group));

        expected[static_cast<int>(i)] = after[static_cast<int>(i)];
        QStringList shown;
        for (const S_Row& each : rows)
            shown << each.shown();
        EXPECT_EQ(shown, expected);
    }
    EXPECT_EQ(meter->meter.Calls(9, "0.0.10.254.255.255", 1).size(), 1u) << "the restart went";
    EXPECT_TRUE(dialogs.seen.empty());
}

// No tab set exists until its module is first shown; the one made then knows the unit connected before it and
// answers its reads; the other slots stay unmade.
TEST_F(ModulePageInWindow, ATabSetIsMadeWhenItsModuleIsFirstShown)
{
    connect_meter();
    EXPECT_TRUE(page().findChildren<T_CommModuleWidget*>().isEmpty());
    click(node(first_module_node, "Автоподключение"));
    const QList<T_CommModuleWidget*> made = page().findChildren<T_CommModuleWidget*>();
    ASSERT_EQ(made.size(), 1);
    EXPECT_EQ(made.front()->get_current_unit(), unit);
    EXPECT_TRUE(made.front()->isVisibleTo(&page()));
    auto* addresses = child<QTableWidget>(made.front()->tab_of(C_CMTab_AutoConnect), "addrs_table");
    run([&] { gui_test::button(made.front()->tab_of(C_CMTab_AutoConnect), "update_button")->click(); });
    EXPECT_EQ(addresses->rowCount(), 1);
    EXPECT_EQ(page().findChildren<T_CommModuleWidget*>().size(), 1);
}

// "Обновить" reads the passport of the connected slot: the table shows it, the state column hidden, the slots
// the model lacks hidden; the module's TCP/UDP and push tabs then show a tab per channel reported present, and
// its network tab the SIM settings.
TEST_F(ModulePageInWindow, UpdateReadsThePassportsAndHandsThemOn)
{
    connect_meter();
    click(node());
    EXPECT_EQ(gui_test::cm_shows(page()), unit + "|0");
    auto* table = child<QTableWidget>(&page(), "common_module_table");
    QStringList headers;
    for (int column = 0; column < table->columnCount(); ++column)
        headers << table->horizontalHeaderItem(column)->text();
    EXPECT_EQ(headers, (QStringList{"Имя", "Состояние", "Серийный\nномер", "Модель", "Версия\nпрошивки",
                                    "Производитель", "Версия\nпротокола", "Дата\nвыпуска"}));
    EXPECT_FALSE(child<QLabel>(&page(), "cm_disabled_label")->isVisibleTo(&page()));
    EXPECT_TRUE(table->isColumnHidden(1));
    EXPECT_EQ(cm_passport_row(table, 0), "Модуль 1|подключен||||||");
    EXPECT_EQ(cm_passport_row(table, 1), "Модуль 2|не подключен|||||| hidden");
    EXPECT_EQ(cm_passport_row(table, 2), "Модуль 3|не подключен|||||| hidden");

    run([&] { gui_test::button(child<QWidget>(&page(), "common_tab"), "update_info_button")->click(); });
    ASSERT_EQ(requests.size(), 1u) << "one connected slot";
    EXPECT_EQ(requests.front().cm_number, 0);
    EXPECT_EQ(requests.front().outer.widget, &page());
    EXPECT_EQ(requests.front().outer.index, 0);
    EXPECT_FALSE(requests.front().outer.add_info.isValid());
    EXPECT_EQ(cm_passport_row(table, 0), "Модуль 1|подключен|CM-0017|ZR-GSM4|1.0.9|Korvel|2|31.01.2024");
    EXPECT_TRUE(table->isRowHidden(1));
    EXPECT_TRUE(table->isColumnHidden(1));

    // The module's settings command knows only the first channel as present: its tab shows on both tabs.
    click(node(first_module_node, "Настройки TCP"));
    EXPECT_EQ(cm_visible_tabs(module().tab_of(C_CMTab_TCPUDP), "tcpudp_tab_widget"), QStringList{"Канал 1"});
    click(node(first_module_node, "PUSH"));
    EXPECT_EQ(cm_visible_tabs(module().tab_of(C_CMTab_Push), "push_tab_widget"), QStringList{"Канал 1"});
    // A fan-out that reports two channels shows both.
    T_ScriptCmd_CM_GetSettings two_channels;
    for (auto* value : std::initializer_list<Korvel::Elmeter::T_MeterValueBase*>{
             &two_channels.TCPUDPSetup[1], &two_channels.IP4Settings[1], &two_channels.PushSettings[1]})
        value->AccessMode_Present = true;
    page().tell_about_channels(unit, 0, two_channels);
    EXPECT_EQ(cm_visible_tabs(module().tab_of(C_CMTab_Push), "push_tab_widget"), (QStringList{"Канал 1", "Канал 2"}));
    click(node(first_module_node, "Настройки TCP"));
    EXPECT_EQ(cm_visible_tabs(module().tab_of(C_CMTab_TCPUDP), "tcpudp_tab_widget"),
              (QStringList{"Канал 1", "Канал 2"}));
    click(node(first_module_node, "Настройка"));
    EXPECT_EQ(child<QTabWidget>(module().tab_of(C_CMTab_Settings), "version_tab_widget")->currentIndex(),
              T_CMNetworkCommWidget::C_Page_Settings);
    EXPECT_TRUE(dialogs.seen.empty());
}

// A model without modules: the page says so and offers no read.
TEST_F(ModulePageInWindow, AMeterWithoutModulesShowsThatItHasNone)
{
    connect_meter(false);
    click(node());
    auto* label = child<QLabel>(&page(), "cm_disabled_label");
    EXPECT_TRUE(label->isVisibleTo(&page()));
    EXPECT_EQ(label->text(), "Коммуникационные модули отсутствуют");
    QWidget* passports = child<QWidget>(&page(), "common_tab");
    for (const char* name : {"update_info_button", "update_button", "cancel_button"})
        EXPECT_FALSE(gui_test::button(passports, name)->isVisibleTo(&page())) << name;
    EXPECT_FALSE(child<QTableWidget>(&page(), "common_module_table")->isVisibleTo(&page()));
}

// The journals and security tabs have no road to the module: their buttons send nothing.
TEST_F(ModulePageInWindow, TheSecurityAndJournalsTabsSendNothing)
{
    connect_meter();
    gui_test::MessageBoxCatcher boxes;
    QWidget* security = gui_test::module_tab(*frame().get_frame(), unit, 0, C_CMTab_Security);
    ASSERT_NE(security, nullptr);
    for (const char* name : {"read_security_policy_button", "read_security_suite_button",
                             "read_client_system_title_button", "read_server_system_title_button",
                             "read_gmac_counter_button"})
        gui_test::button(security, name)->click();
    QWidget* journals = gui_test::module_tab(*frame().get_frame(), unit, 0, C_CMTab_Events);
    ASSERT_NE(journals, nullptr);
    gui_test::button(journals, "update_info_button")->click();
    QTest::qWait(100);
    EXPECT_TRUE(requests.empty());
    EXPECT_EQ(frame().get_frame()->get_unit_state(unit), C_UnitState_Idle);
    EXPECT_EQ(boxes.seen, QStringList{"|Нет отмеченных объектов"});
    EXPECT_TRUE(dialogs.seen.empty());
}

// A cancel while the module's diagnostics are held: the script comes back cancelled (code 14), the frame
// reports it, no tab changes, the unit is idle and the tab's buttons are back.
TEST_F(ModulePageInWindow, ACancelFromAModuleTabChangesNoTab)
{
    connect_meter();
    click(node(first_module_node, "Диагностика"));
    QWidget* tab = module().tab_of(C_CMTab_Diagnostic);
    QWidget* sim_page = child<QWidget>(tab, "sim_1_tab");
    const auto buttons = [tab] {
        return QString("update %1, cancel %2")
            .arg(gui_test::button(tab, "update_button")->isEnabled())
            .arg(gui_test::button(tab, "cancel_button")->isEnabled());
    };
    EXPECT_EQ(buttons(), "update 1, cancel 0");
    meter->meter.HoldRequests("GET 47 0.0.25.6.0.255 2");
    gui_test::button(tab, "update_button")->click();
    ASSERT_TRUE(meter->meter.AwaitHeld());
    ASSERT_TRUE(gui_test::wait_until([&] { return buttons() == "update 0, cancel 1"; }));
    gui_test::button(tab, "cancel_button")->click();
    meter->meter.Release();
    ASSERT_TRUE(gui_test::wait_until([&] { return !dialogs.seen.empty(); }));
    EXPECT_TRUE(dialogs.seen.front().add.contains("Операция прервана пользователем")
                || dialogs.seen.front().line.contains("Операция прервана пользователем"));
    ASSERT_TRUE(gui_test::wait_until(
        [&] { return frame().get_frame()->get_unit_state(unit) == C_UnitState_Idle; }));
    EXPECT_TRUE(gui_test::wait_until([&] { return buttons() == "update 1, cancel 0"; }));
    EXPECT_EQ(child<QLineEdit>(sim_page, "cm_operator_edit")->text(), "");
    EXPECT_EQ(cm_visible_tabs(module().tab_of(C_CMTab_TCPUDP), "tcpudp_tab_widget"), QStringList());
    EXPECT_EQ(requests.size(), 1u);
}

// F1 opens the topic of the module's tab on show: the general settings' own, none for the journals, LTE and
// security tabs, the help file alone for the firmware and auto-answer tabs, which the module's two last nodes
// open.
TEST_F(ModulePageInWindow, HelpFollowsTheTabAndTheLastNodesOpenTheirTabs)
{
    gui_test::FakeViewer viewer;
    connect_meter();
    int starts = 0;
    // A viewer to start is waited for as long as a loaded machine takes; where none is to start, a second.
    const auto f1 = [&](bool opens = true) -> QString {
        QTest::keyClick(tree(), Qt::Key_F1);
        if (!gui_test::wait_until([&] { return viewer.starts().size() > starts; }, opens ? 60000 : 1000))
            return "none";
        const QStringList last = viewer.starts().value(starts++);
        return last.size() > 3 ? last.at(2) : QString();
    };
    click(node(first_module_node));
    EXPECT_EQ(f1(), "/CM_general.html");
    for (const E_CM_TabGroup group : {C_CMTab_Events, C_CMTab_LTE, C_CMTab_Security}) {
        ASSERT_NE(gui_test::module_tab(*frame().get_frame(), unit, 0, group), nullptr);
        EXPECT_EQ(f1(false), "none") << group;
    }
    EXPECT_EQ(cm_visible_nodes(node(first_module_node)).mid(6),
              (QStringList{"Обновление ПО", "Автоответ"}));
    click(node(first_module_node, "Обновление ПО"));
    EXPECT_EQ(gui_test::cm_shows(page()), unit + "|1|" + unit + "|10");
    EXPECT_EQ(f1(), "");
    click(node(first_module_node, "Автоответ"));
    EXPECT_EQ(gui_test::cm_shows(page()), unit + "|1|" + unit + "|11");
    EXPECT_EQ(f1(), "");
}

// ================= results the meter cannot produce =================

// A passport read of the given module filled with the texts, as the engine hands it back.
void cm_passport_read(T_MeterScript& script, const std::wstring& serial, const std::wstring& model)
{
    auto* cmd = dynamic_cast<T_ScriptCmd_CM_GetSettings*>(script.GetItemOnIndex(0));
    ASSERT_NE(cmd, nullptr);
    cmd->Serial.SetGood(serial);
    cmd->Model.SetGood(model);
}

// The connected slots are read one after another: the next once the one before has come back, failed or not;
// a cancel drops the rest. A passport of another unit is kept, not drawn; a second add_unit changes nothing.
TEST(ModulePagePassports, ReadsTheConnectedSlotsOneAfterAnother)
{
    T_CommonCMWidget page(nullptr, nullptr, nullptr, nullptr, nullptr);
    gui_test::PageRequests requests(&page);
    QWidget* passports = child<QWidget>(&page, "common_tab");
    auto* table = child<QTableWidget>(&page, "common_module_table");
    page.add_unit("U", 3);
    page.add_unit("U", 0);
    page.add_unit("V", 1);
    page.fill("U", C_UnitState_Idle, 0, C_CMTab_None, C_TOC_Configurator);
    const auto slots_asked = [&requests] {
        QStringList asked;
        for (const auto& request : requests.requests)
            asked << request.unit + ":" + QString::number(request.script.CM_Number);
        return asked;
    };

    gui_test::button(passports, "update_button")->click();
    EXPECT_EQ(slots_asked(), QStringList{"U:0"});
    gui_test::inject_result(&page, requests.last(),
                            [](T_MeterScript& script) { cm_passport_read(script, L"S-0", L"M-0"); });
    EXPECT_EQ(slots_asked(), (QStringList{"U:0", "U:1"}));
    gui_test::inject_result(&page, requests.last(), [](T_MeterScript& script) { script.Result = false; });
    EXPECT_EQ(slots_asked(), (QStringList{"U:0", "U:1", "U:2"}));
    gui_test::inject_result(&page, requests.last(),
                            [](T_MeterScript& script) { cm_passport_read(script, L"S-2", L"M-2"); });
    EXPECT_EQ(requests.requests.size(), 3u);
    EXPECT_EQ(cm_passport_row(table, 0), "Модуль 1|подключен|S-0|M-0||||");
    EXPECT_EQ(cm_passport_row(table, 1), "Модуль 2|подключен||||||");
    EXPECT_EQ(cm_passport_row(table, 2), "Модуль 3|подключен|S-2|M-2||||");

    gui_test::button(passports, "update_info_button")->click();
    EXPECT_EQ(requests.requests.size(), 4u);
    gui_test::inject_result(&page, requests.last(), [](T_MeterScript& script) {
        script.Result = false;
        script.ResultError.Set(Korvel::System::C_ERC_UserCancel, L"Операция прервана пользователем", L"");
    });
    EXPECT_EQ(requests.requests.size(), 4u);

    auto other = requests.requests.front();
    other.unit = "V";
    gui_test::inject_result(&page, other, [](T_MeterScript& script) { cm_passport_read(script, L"S-V", L"M-V"); });
    EXPECT_EQ(cm_passport_row(table, 0), "Модуль 1|подключен|S-0|M-0||||");
    page.fill("V", C_UnitState_Idle, 0, C_CMTab_None, C_TOC_Configurator);
    EXPECT_EQ(cm_passport_row(table, 0), "Модуль 1|подключен|S-V|M-V||||");
    EXPECT_TRUE(table->isRowHidden(1));
    EXPECT_EQ(requests.requests.size(), 4u);
}

// A slot's tab set is made on its first use alone and knows then the units still there, as its journals tab
// shows; past the slots nothing is made.
TEST(ModuleTabSet, IsMadeOnFirstUseKnowingTheUnitsStillThere)
{
    T_CommonCMWidget page(nullptr, nullptr, nullptr, nullptr, nullptr);
    for (const QString unit : {"U", "V", "W"})
        page.add_unit(unit, 1);
    page.rm_unit("W");
    EXPECT_TRUE(page.findChildren<T_CommModuleWidget*>().isEmpty());
    EXPECT_EQ(page.module_of(T_CommonCMWidget::slot_count), nullptr);

    T_CommModuleWidget* module = page.module_of(1);
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(page.findChildren<T_CommModuleWidget*>(), QList<T_CommModuleWidget*>{module});
    EXPECT_EQ(page.module_of(1), module);
    auto* journals = qobject_cast<T_EventWidget*>(module->tab_of(C_CMTab_Events));
    ASSERT_NE(journals, nullptr);
    EXPECT_EQ(journals->get_hidden_columns().keys(), (QStringList{"U", "V"}));
}

// A tab set stamps its own slot into every request of its tabs, under the tab shown; no tab group keeps the tab.
TEST(ModuleTabSet, StampsItsSlotAndKeepsItsTabOnNoGroup)
{
    T_CommModuleWidget module(nullptr, nullptr, nullptr, nullptr, 2, nullptr);
    gui_test::PageRequests requests(&module);
    auto* tabs = child<QTabWidget>(&module, "cm_tab_widget");
    EXPECT_EQ(tabs->currentIndex(), C_CMTab_FWUpgrade);
    EXPECT_TRUE(tabs->tabBar()->isHidden());
    module.set_current_tab(C_CMTab_Diagnostic);
    module.set_current_tab(C_CMTab_None);
    EXPECT_EQ(tabs->currentIndex(), C_CMTab_Diagnostic);
    module.fill("U", C_UnitState_Idle, C_CMTab_Diagnostic, C_TOC_Configurator);
    gui_test::button(module.tab_of(C_CMTab_Diagnostic), "update_button")->click();
    ASSERT_EQ(requests.requests.size(), 1u);
    EXPECT_EQ(requests.last().script.CM_Number, 2);
    const auto outer = requests.last().info.value<T_WaiterWidget>();
    EXPECT_EQ(outer.widget, &module);
    EXPECT_EQ(outer.index, C_CMTab_Diagnostic);
    EXPECT_EQ(outer.add_info.value<T_WaiterWidget>().widget, module.tab_of(C_CMTab_Diagnostic));
}

} // namespace
