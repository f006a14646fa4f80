// The configuration page in the program's window on the test meter with the disconnect control, a limiter,
// the power-quality thresholds, a load profile, its ports and the Ethernet adapter, connected as the
// configurator through the tree over 127.0.0.1: each enabled tab reads the meter, a result reaches its page
// whichever tab is shown, and the buttons follow the unit's state.

#include "pages/configuration/configuration_page_fixtures.h"
#include "host_fixtures.h"

#include "engine_fixtures.h"
#include "pages/configuration/t_configurationwidget.h"
#include "pages/configuration/t_limitwidget.h"
#include "pages/configuration/t_loadwritewidget.h"
#include "pages/configuration/t_profilewritewidget.h"
#include "pages/interfaces/t_commoninterfaceswidget.h"
#include "pages/interfaces/t_ethernetwidget.h"
#include "pages/profiles/t_editableprofilekeeper.h"
#include "pages/profiles/t_profilekeeper.h"
#include "shell/t_commonframe.h"
#include "shell/t_framewidget.h"
#include "shell/t_unirwwidget.h"

#include "test_meter_objects.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>

#include <cstdio>
#include <functional>

using namespace Korvel::GUI;
using gui_test::child;
using gui_test::wait_until;

namespace {

using Tab = T_ConfigurationWidget::E_ConfigTab;

class ConfigurationWindow : public gui_test::MainWindowOnMeter {
protected:
    // The meter with its configuration objects, then the window with the unit connected and the page shown.
    void start()
    {
        ASSERT_TRUE(gui_test::furnish_reference_files());
        Korvel::Test::TestMeter_AddConfiguration(meter.meter);
        open();
        unit = connect_through_tree(meter.configurator_params());
        ASSERT_FALSE(unit.isEmpty());
        click(node("Конфигурирование", "Конфигурация"));
        ASSERT_TRUE(wait_until([&] { return page().isVisible(); }));
    }

    QTreeWidgetItem* node(const QString& mode, const QString& group) const
    {
        QTreeWidgetItem* item = root(0);
        for (const QString& text : {unit, mode, group}) {
            QTreeWidgetItem* next = nullptr;
            for (int i = 0; item && i < item->childCount() && !next; ++i)
                if (item->child(i)->text(0) == text)
                    next = item->child(i);
            item = next;
        }
        EXPECT_NE(item, nullptr) << (mode + "/" + group).toStdString();
        return item;
    }

    // The load profile chosen on the profile capture tab, as a user chooses it.
    void choose_load_profile() const
    {
        bool found = false;
        const Korvel::Elmeter::TSPS_EditableProfileItem item =
            frame().get_frame()->get_profile_keeper()->editable_keeper->get_profile(unit, "1.0.99.1.0.255", found);
        ASSERT_TRUE(found);
        auto* combo = child<QComboBox>(page().profile_page(), "profile_combo_box");
        combo->setCurrentIndex(combo->findText(T_EditableProfileKeeper::get_editable_item_name(item)));
        emit combo->activated(combo->currentIndex());
    }

    T_ConfigurationWidget& page() const { return *gui_test::with_pages(frame().get_write_widget()).config_w_widget; }
    QTabWidget* tabs() const { return child<QTabWidget>(&page(), "configuration_tab_widget"); }
    QPushButton* button(const char* name) const { return child<QPushButton>(&page(), name); }
    E_UnitState state() const { return frame().get_frame()->get_unit_state(unit); }

    // The enabled buttons: "cancel", "update,write", both or none.
    QString buttons() const
    {
        QStringList enabled;
        for (const auto& [name, text] : {std::pair{"cancel_button", "cancel"}, std::pair{"update_button", "update"},
                                         std::pair{"write_button", "write"}})
            if (button(name)->isEnabled())
                enabled << text;
        return enabled.join(',');
    }

    // "Обновить" on the tab; true once the unit is idle again and the page shows the reading.
    bool update_on(Tab tab, const std::function<bool()>& shown)
    {
        tabs()->setCurrentIndex(tab);
        button("update_button")->click();
        return wait_until([&] { return state() == C_UnitState_Idle && shown(); });
    }

    // The model with the Ethernet adapter.
    gui_test::T_MeterOnTcp meter{engine_test::IdentificationOf("0044123456", "ZRCOVRA1120044123456")};
    QString unit;
};

bool any_row_has(const QTableWidget* table, const QString& text)
{
    for (const QString& row : gui_test::table_rows(table))
        if (row.contains(text))
            return true;
    return false;
}

// Six tabs, the last disabled; "Обновить" on each enabled tab reads the meter and the page shows it.
TEST_F(ConfigurationWindow, EachEnabledTabReadsTheMeter)
{
    start();
    ASSERT_EQ(tabs()->count(), 6);
    QStringList captions;
    for (int i = 0; i < tabs()->count(); ++i)
        captions << tabs()->tabText(i) + (tabs()->isTabEnabled(i) ? "" : " (disabled)");
    EXPECT_EQ(captions, (QStringList{"Управление нагрузкой", "Пороги ", "Настройка профилей", "Интерфейсы", "Ethernet",
                                     "Прочие объекты (disabled)"}));
    EXPECT_EQ(buttons(), "update,write");

    const auto* relay_state = child<QLineEdit>(page().load_page(), "relay_state_edit");
    EXPECT_TRUE(update_on(Tab::C_CfgTab_Load, [&] { return page().load_page()->has_unit_data(); }));
    std::printf("load: relay %s, %d limiter rows\n", relay_state->text().toUtf8().constData(),
                child<QTableWidget>(page().load_page(), "limits_table")->rowCount());
    EXPECT_EQ(relay_state->text(), "Включено");
    EXPECT_GT(child<QTableWidget>(page().load_page(), "limits_table")->rowCount(), 0);

    const auto* thresholds = child<QTableWidget>(page().limit_page(), "limit_table");
    EXPECT_TRUE(update_on(Tab::C_CfgTab_Limit, [&] { return any_row_has(thresholds, "207.000 В"); }));
    std::printf("thresholds: %d rows\n", thresholds->rowCount());

    const auto* period = child<QLabel>(page().profile_page(), "period_label");
    tabs()->setCurrentIndex(Tab::C_CfgTab_Profiles);
    choose_load_profile();
    EXPECT_TRUE(update_on(Tab::C_CfgTab_Profiles, [&] { return period->text() == "Период захвата: 30 мин."; }))
        << period->text().toStdString();

    EXPECT_TRUE(update_on(Tab::C_CfgTab_Interfaces, [&] { return page().interfaces_page()->has_unit_data(); }));

    const auto* mac = child<QLineEdit>(page().ethernet_page(), "mac_addr_edit");
    EXPECT_TRUE(update_on(Tab::C_CfgTab_Ethernet, [&] { return mac->text() == "0012A4C5F6E7"; }))
        << mac->text().toStdString();
    EXPECT_EQ(buttons(), "update,write");
    EXPECT_TRUE(dialogs.seen.empty());
}

// A read asked by the load page ends while the interfaces tab is shown: it reaches the load page, which shows
// it when its tab is shown again.
TEST_F(ConfigurationWindow, AResultReachesTheLoadPageWhileAnotherTabIsShown)
{
    start();
    tabs()->setCurrentIndex(Tab::C_CfgTab_Load);
    button("update_button")->click();
    tabs()->setCurrentIndex(Tab::C_CfgTab_Interfaces);
    ASSERT_EQ(state(), C_UnitState_Script);
    ASSERT_TRUE(wait_until([&] { return state() == C_UnitState_Idle; }));
    EXPECT_EQ(tabs()->currentIndex(), Tab::C_CfgTab_Interfaces);
    EXPECT_TRUE(page().load_page()->has_unit_data());
    tabs()->setCurrentIndex(Tab::C_CfgTab_Load);
    EXPECT_EQ(child<QLineEdit>(page().load_page(), "relay_state_edit")->text(), "Включено");
}

// While a read runs only "Отменить" is enabled; a cancel ends the read and the buttons follow the unit back to
// idle.
TEST_F(ConfigurationWindow, ButtonsFollowTheRunningScriptAndItsCancel)
{
    start();
    meter.meter.HoldRequests("GET 70 0.0.96.3.10.255 2");
    tabs()->setCurrentIndex(Tab::C_CfgTab_Load);
    button("update_button")->click();
    ASSERT_TRUE(meter.meter.AwaitHeld());
    EXPECT_EQ(buttons(), "cancel");
    button("cancel_button")->click();
    meter.meter.Release();
    ASSERT_TRUE(wait_until([&] { return state() == C_UnitState_Idle; }));
    EXPECT_EQ(buttons(), "update,write");
}

} // namespace
