/*
 * Tests the record that names a waiting widget as it travels inside a QVariant, the static data
 * view shared by all pages, and the redraws that follow changes to it. T_WaiterWidget is checked
 * empty, round-tripped, and nested through its add_info. T_BaseWidget::data_view_stat is one
 * static for every page, so each test that changes it calls reset at its end to leave the kilo
 * view for the next test. The redraw test drives the real settings and design dialogs through
 * ModalAnswerer and counts redraws on a page inside the window and on one outside it.
 */
#include "gui_fixtures.h"
#include "common/t_basewidget.h"
#include "shell/t_mainwindow.h"
#include "common/t_settingsmenu.h"
#include "common/t_visualmanager.h"
#include "shell/t_visualmenu.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QRadioButton>

using Korvel::GUI::T_BaseWidget;
using Korvel::GUI::T_DataViewCustomStruct;
using Korvel::GUI::T_DataViewCustomStructAction;
using Korvel::GUI::T_MainWindow;
using Korvel::GUI::T_RedrawWidget;
using Korvel::GUI::T_WaiterWidget;

namespace {

// Counts its redraws and records the static view at the moment of each redraw; view_seen starts at
// 99 so a missing redraw cannot pass for view 1.
class CountingPage : public T_RedrawWidget {
public:
    using T_RedrawWidget::T_RedrawWidget;
    void redraw() override
    {
        ++redraws;
        view_seen = T_BaseWidget::data_view_stat.val_view.e_val_view;
    }
    int redraws = 0;
    uint32_t view_seen = 99;
};

// An empty QVariant yields the default record: null widget, invalid add_info and index 255; the
// meta type is registered under its full name.
TEST(WaiterWidget, TravelsInAVariantAndNests)
{
    const T_WaiterWidget empty = QVariant().value<T_WaiterWidget>();
    EXPECT_EQ(empty.widget, nullptr);
    EXPECT_FALSE(empty.add_info.isValid());
    EXPECT_EQ(empty.index, 255);
    EXPECT_EQ(QVariant::fromValue(T_WaiterWidget()).value<T_WaiterWidget>().index, 255);
    EXPECT_STREQ(QMetaType::typeName(qMetaTypeId<T_WaiterWidget>()), "Korvel::GUI::T_WaiterWidget");

    QWidget inner_page;
    QWidget relay;
    const T_WaiterWidget own{&inner_page, QVariant(42), T_WaiterWidget::own_record_index};
    // The inner record rides in the outer one's add_info and comes back whole, so a relay can pass
    // on the page that actually asked.
    const T_WaiterWidget relayed{&relay, QVariant::fromValue(own), 3};
    const QVariant carried = QVariant::fromValue(relayed);
    const auto outer = carried.value<T_WaiterWidget>();
    EXPECT_EQ(outer.widget, &relay);
    EXPECT_EQ(outer.index, 3);
    const auto back = outer.add_info.value<T_WaiterWidget>();
    EXPECT_EQ(back.widget, &inner_page);
    EXPECT_EQ(back.add_info.toInt(), 42);
}

// After reset the view is kilo; init given the static itself changes nothing, while a
// default-constructed struct carries NoConvert and overwrites it.
TEST(BaseWidget, StartsWithKiloViewAndInitCopiesExceptItself)
{
    T_BaseWidget::reset();
    EXPECT_EQ(T_BaseWidget::data_view_stat.val_view.e_val_view, T_DataViewCustomStructAction::C_ValView_Kilo);
    T_BaseWidget::init(T_BaseWidget::data_view_stat);
    EXPECT_EQ(T_BaseWidget::data_view_stat.val_view.e_val_view, T_DataViewCustomStructAction::C_ValView_Kilo);
    T_DataViewCustomStruct as_read;
    T_BaseWidget::init(as_read);
    EXPECT_EQ(T_BaseWidget::data_view_stat.val_view.e_val_view, T_DataViewCustomStructAction::C_ValView_NoConvert);
    T_BaseWidget::reset();
}

class RedrawTest : public gui_test::WorkFolderTest {};

TEST_F(RedrawTest, PagesRedrawOnceOnDataViewAndDesignButNotOnRf)
{
    // Building the window already copies the settings menu's view, NoConvert here, into the
    // static.
    T_MainWindow window("Ovra-Setup3", "1.3.1", nullptr);
    EXPECT_EQ(T_BaseWidget::data_view_stat.val_view.e_val_view, T_DataViewCustomStructAction::C_ValView_NoConvert)
        << "the window hands the settings menu's view to the pages";
    auto* page = new CountingPage(window.centralWidget());
    CountingPage orphan(nullptr);
    // The visual manager applies the first style sheet, which redraws the page once, so the count
    // is reset before the menu actions are checked.
    new Korvel::GUI::T_VisualManager(qApp, &window);
    EXPECT_EQ(page->redraws, 1) << "the first style sheet";
    page->redraws = 0;

    window.get_settings_menu()->default_menu.rf_default_act.action->toggle();
    EXPECT_EQ(page->redraws, 0);

    gui_test::ModalAnswerer view_answer([](QDialog* dialog) {
        // Index 1 of the combo is the kilo view, the same order as get_val_view_list.
        dialog->findChild<QComboBox*>("val_view_combo_box")->setCurrentIndex(1);
        dialog->accept();
    });
    window.get_settings_menu()->default_menu.data_view_act.action->trigger();
    EXPECT_EQ(page->redraws, 1);
    EXPECT_EQ(page->view_seen, 1U) << "the new view is in place before the redraw";

    gui_test::ModalAnswerer design_answer([](QDialog* dialog) {
        // A custom light design is a real change of style, so it brings the page's second redraw.
        dialog->findChild<QRadioButton*>("custom_style_button")->click();
        dialog->findChild<QRadioButton*>("light_theme_button")->click();
        dialog->accept();
    });
    window.get_visual_menu()->design_action()->trigger();
    EXPECT_EQ(page->redraws, 2);
    EXPECT_EQ(orphan.redraws, 0) << "a page outside the main window follows nothing";
    T_BaseWidget::reset();
}

} // namespace
