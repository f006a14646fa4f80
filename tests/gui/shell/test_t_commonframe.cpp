/*
 * Tests for T_CommonFrame, a frame of five hidden-bar tabs: a single-connection tab holding the
 * unit frame T_FrameWidget, an empty group-poll tab, the MOST and AT-command modem pages, and a
 * start page with the logo. Each test gets a new frame from SetUp, built with a help handler whose
 * viewer starts the fixture's FakeViewer records. The tests drive the frame only through its
 * public calls and signals. They check that set_tab and set_child_tab switch tabs by mode, that
 * fill reaches only the pages of the mode named, that help picks its topic by the current tab, and
 * that the signals of the unit frame and modem pages are passed on.
 */
#include "gui_fixtures.h"
#include "host_fixtures.h"

#include "bridge/t_backfcnmanager.h"
#include "pages/readings/t_clockwidget.h"
#include "pages/modems/t_commmodulewrite.h"
#include "pages/modules/t_commoncmwidget.h"
#include "shell/t_commonframe.h"
#include "shell/t_framewidget.h"
#include "common/t_helphandler.h"
#include "common/t_iconkeeper.h"
#include "pages/modems/t_modemwritewidget.h"
#include "pages/profiles/t_profilewidget.h"
#include "shell/t_unirwwidget.h"
#include "script/zr_scmd_clock.h"

#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>

#include <functional>
#include <memory>

using namespace Korvel::GUI;

namespace {

// Fixture owning the frame under test together with the help handler and window the frame is built
// on; the members are declared so that the handler exists before SetUp makes the frame.
class CommonFrameTest : public gui_test::WorkFolderTest {
protected:
    void SetUp() override
    {
        WorkFolderTest::SetUp();
        // The three leading arguments are left null. Only the help handler is given, so help
        // requests from this frame reach the viewer.
        frame = std::make_unique<T_CommonFrame>(nullptr, nullptr, nullptr, &handler);
    }

    void TearDown() override
    {
        // The frame is destroyed before the base teardown, reversing the order of SetUp.
        frame.reset();
        WorkFolderTest::TearDown();
    }

    // Both lookups go by object name, and findChild returns nullptr when no such child exists.
    QTabWidget* tabs() const { return frame->findChild<QTabWidget*>("common_tab_widget"); }
    QTabWidget* unit_tabs() const { return frame->get_frame()->findChild<QTabWidget*>("mode_tab_widget"); }

    gui_test::FakeViewer viewer;
    QObject window;
    // Every viewer start carries this help file path as its last argument, as the help test
    // checks.
    T_HelpHandler handler{&window, QStringLiteral("/opt/ovra/documentation/Ovra-Setup3.chm")};
    std::unique_ptr<T_CommonFrame> frame;
    // Markers collected by the fill test, one for each fill a page is seen to take.
    QStringList seen;
};

TEST_F(CommonFrameTest, StartsOnTheLogoPageWithoutATabBar)
{
    QTabWidget* tab_widget = tabs();
    ASSERT_NE(tab_widget, nullptr);
    QStringList texts;
    for (int i = 0; i < tab_widget->count(); ++i)
        texts << tab_widget->widget(i)->objectName() + " " + tab_widget->tabText(i);
    // The tab order gives the E_CFrameMode indices: OneCnct 0, GroupCnct 1, Most 2, CM 3, Init 4.
    EXPECT_EQ(texts, (QStringList{"one_cnct_tab Одиночное соединение", "group_cnct_tab Групповой опрос",
                                  "most_tab GSM (MOST)", "cm_tab Модем GSM", "init_tab Начальная страница"}));
    EXPECT_TRUE(tab_widget->tabBar()->isHidden());
    EXPECT_EQ(frame->get_tab(), C_CFrameMode_Init);

    EXPECT_EQ(frame->get_frame()->parentWidget(), tab_widget->widget(C_CFrameMode_OneCnct));
    EXPECT_EQ(frame->get_modem_widget()->parentWidget(), tab_widget->widget(C_CFrameMode_Most));
    EXPECT_EQ(frame->get_cm_modem_widget()->parentWidget(), tab_widget->widget(C_CFrameMode_CM));
    // The group-poll tab holds no widgets at all.
    EXPECT_TRUE(tab_widget->widget(C_CFrameMode_GroupCnct)->findChildren<QWidget*>().isEmpty());
    EXPECT_NE(frame->get_back_fcn_manager(), nullptr);

    auto* view = frame->findChild<QGraphicsView*>("graphics_view");
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->scene(), nullptr);
    // Exactly one scene item is allowed, so the logo is the whole scene.
    ASSERT_EQ(view->scene()->items().size(), 1);
    auto* logo = dynamic_cast<QGraphicsPixmapItem*>(view->scene()->items().first());
    ASSERT_NE(logo, nullptr);
    EXPECT_FALSE(logo->pixmap().isNull());
    // The logo keeps the natural size of the pixmap loaded from logo_path, unscaled.
    EXPECT_EQ(logo->pixmap().size(), QPixmap(T_IconKeeper::logo_path).size());
}

// Each call, the top frame's tab after it and the unit frame's tab.
TEST_F(CommonFrameTest, TabsChangeOnlyThroughTheirCallsAndTheUnitFrameFollows)
{
    // One row of the table: a call, then the expected current index of the top tabs and of the
    // unit frame's tabs.
    struct Step {
        const char* name;
        std::function<void()> call;
        int tab;
        int unit_tab;
    };
    // The rows run in order, each from the state the previous row left. Modes 5 and -1 leave the
    // start page (4). A unit or child tab named for a mode other than OneCnct moves neither tab
    // widget. set_tab(OneCnct, Clock) shows 0 and unit tab 3; the reading page gives unit tab 1.
    // set_child_tab for CM shows top tab 3 but leaves the unit tab at 1, and the OneCnct module
    // page returns to 0 without moving it.
    const Step steps[] = {
        {"mode out of range", [&] { frame->set_tab(static_cast<E_CFrameMode>(5)); }, 4, 0},
        {"negative mode", [&] { frame->set_tab(static_cast<E_CFrameMode>(-1)); }, 4, 0},
        {"modem page", [&] { frame->set_tab(C_CFrameMode_Most); }, 2, 0},
        {"unit tab of another mode", [&] { frame->set_tab(C_CFrameMode_Most, C_TabMode_Clock); }, 2, 0},
        {"unit tab", [&] { frame->set_tab(C_CFrameMode_OneCnct, C_TabMode_Clock); }, 0, 3},
        {"page of another mode", [&] { frame->set_child_tab(C_CFrameMode_Most, C_TabMode_Read, 2); }, 0, 3},
        {"reading page", [&] { frame->set_child_tab(C_CFrameMode_OneCnct, C_TabMode_Read, 2); }, 0, 1},
        {"module page of another mode", [&] { frame->set_child_tab(C_CFrameMode_CM, C_TabMode_CM, 2, 5); }, 3, 1},
        {"module page", [&] { frame->set_child_tab(C_CFrameMode_OneCnct, C_TabMode_CM, 2, 5); }, 0, 1},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.call();
        EXPECT_EQ(tabs()->currentIndex(), step.tab);
        EXPECT_EQ(unit_tabs()->currentIndex(), step.unit_tab);
    }
    // The read container's inner tab keeps the index 2 set by the "reading page" row.
    EXPECT_EQ(frame->get_read_widget()->findChild<QTabWidget*>("uni_tab_widget")->currentIndex(), 2);
    EXPECT_EQ(gui_test::cm_shows(*frame->get_common_cm_widget()), "|2||5") << "module slot 1, its push tab";
}

// fill reaches the page of the mode; help goes by the current tab, the start page's being the frame's own.
TEST_F(CommonFrameTest, FillGoesByModeAndHelpByTab)
{
    T_FrameWidget* unit_frame = frame->get_frame();
    // The profile page shows the unit, which has no profiles.
    auto* profile_title = gui_test::with_pages(unit_frame->get_read_widget()).profile_widget->findChild<QLabel*>("title_label");
    // Records the profile page's "no profiles" title once, then clears it, so a later match needs
    // a new fill.
    const auto profile_shown = [&] {
        if (profile_title->text() == "Нет доступных профилей")
            seen << "profile shows U";
        profile_title->clear();
    };
    // The MOST page shows a fill by its time-out box, which a fill sets back to 15 s.
    auto* most_timeout = frame->get_modem_widget()->findChild<QSpinBox*>("read_timeout_spin_box");
    // A time-out of 15 s is taken as a fill. The reset to 99 makes each detection stand for
    // exactly one fill.
    const auto most_filled = [&] {
        if (most_timeout->value() == 15)
            seen << "most fill";
        most_timeout->setValue(99);
    };
    // Starts from 99, so that a 15 can only come from a fill.
    most_timeout->setValue(99);
    // So does the AT-command page.
    auto* at_timeout = frame->get_cm_modem_widget()->findChild<QSpinBox*>("read_timeout_spin_box");
    const auto at_filled = [&] {
        if (at_timeout->value() == 15)
            seen << "at fill";
        at_timeout->setValue(99);
    };
    at_timeout->setValue(99);
    // The clock page holds a read of the unit and shows it once a fill reaches it.
    T_ClockWidget* clock = unit_frame->get_clock_widget();
    Korvel::Elmeter::T_MeterScript clock_read;
    // AddNewItem gives the base item type, so it is cast to the clock command to set the UTC value
    // 180 shown later.
    static_cast<Korvel::Elmeter::T_ScriptCmd_GetClock*>(clock_read.AddNewItem(Korvel::Elmeter::C_SCTag_GetClock))
        ->UTC.SetGood(180);
    clock_read.Result = true;
    clock->script_has_result("U", clock_read, clock, {});

    // Every mode gets the same three fills: clock tab, reading page 3, and module page 2 on its
    // push tab.
    for (const E_CFrameMode mode : {C_CFrameMode_OneCnct, C_CFrameMode_GroupCnct, C_CFrameMode_Most, C_CFrameMode_CM,
                                    C_CFrameMode_Init}) {
        frame->fill("U", mode, C_TabMode_Clock, C_TOC_Reader, C_Prot_DLMS, C_MPh_Phases);
        most_filled();
        at_filled();
        frame->fill("U", mode, C_TabMode_Read, 3, C_TOC_Reader, C_Prot_DLMS, C_MPh_Phases);
        profile_shown();
        most_filled();
        at_filled();
        frame->fill("U", mode, C_TabMode_CM, 2, C_CMTab_Push, C_TOC_Reader);
        most_filled();
        at_filled();
    }
    // Loop order traced: OneCnct's read fill gives the single profile marker, the three Most fills
    // give three MOST markers, and the three CM fills give three AT markers. GroupCnct and Init
    // give nothing.
    EXPECT_EQ(seen, (QStringList{"profile shows U", "most fill", "most fill", "most fill", "at fill", "at fill",
                                 "at fill"}));
    // Only the unit's own mode reached the modules page: module slot 1, its tab unchanged.
    EXPECT_EQ(gui_test::cm_shows(*unit_frame->get_cm_widget()), "U|2|U|10");
    EXPECT_EQ(clock->findChild<QLineEdit*>("time_zone_edit")->text(), "180");

    // Puts the unit frame on its connection tab, so the later OneCnct help opens the
    // single-connection topic.
    frame->set_tab(C_CFrameMode_OneCnct, C_TabMode_Cnct);
    // Of these two modes only Init starts the viewer, with the frame's own main-window topic;
    // GroupCnct starts nothing, so one start is expected.
    for (const E_CFrameMode mode : {C_CFrameMode_Init, C_CFrameMode_GroupCnct}) {
        frame->set_tab(mode);
        frame->help();
    }
    // Each start is waited for: the next request ends a running viewer.
    ASSERT_EQ(viewer.wait_for_starts(1).size(), 1);
    frame->set_tab(C_CFrameMode_Most);
    frame->help();
    ASSERT_EQ(viewer.wait_for_starts(2).size(), 2);
    frame->set_tab(C_CFrameMode_CM);
    frame->help();
    ASSERT_EQ(viewer.wait_for_starts(3).size(), 3);
    frame->set_tab(C_CFrameMode_OneCnct);
    frame->help();
    const QList<QStringList> starts = viewer.wait_for_starts(4);
    ASSERT_EQ(starts.size(), 4);
    // mid(1) skips the first argument; the rest are the show-page switch, the topic and the help
    // file.
    EXPECT_EQ(starts[0].mid(1), (QStringList{"-showPage", "/Main_window.html", "/opt/ovra/documentation/Ovra-Setup3.chm"}));
    // The MOST page opens on its client-mode tab, the AT-command page on its restart tab.
    EXPECT_EQ(starts[1].value(2), "/Client_modem_GSM_MOST.html");
    EXPECT_EQ(starts[2].value(2), "/Restart_GSM.html");
    EXPECT_EQ(starts[3].value(2), "/Single_connection.html");

    // Built without a help handler: help on the modem pages starts no viewer, so the count stays
    // 4.
    T_CommonFrame unhelped(nullptr, nullptr, nullptr, nullptr);
    for (const E_CFrameMode mode : {C_CFrameMode_Most, C_CFrameMode_CM}) {
        unhelped.set_tab(mode);
        unhelped.help();
    }
    EXPECT_EQ(viewer.starts().size(), 4);
}

// The signals of the unit frame and the modem pages reach the top frame's own.
TEST_F(CommonFrameTest, PassesOnTheSignalsOfTheUnitFrameAndTheModemPages)
{
    QStringList lines;
    // Each emission becomes one line of its fields joined by '|'. Enums and integers pass through
    // QVariant, so they show as numbers.
    const auto add = [&lines](const QVariantList& fields) {
        QStringList line;
        for (const QVariant& field : fields)
            line << field.toString();
        lines << line.join('|');
    };
    using F = T_CommonFrame;
    QObject::connect(frame.get(), &F::have_cnct_error, [&] { add({"error"}); });
    QObject::connect(frame.get(), &F::have_new_cnct,
                     [&](const QString& device, const QString& old, E_Type_of_Clients kind, E_Protocols protocol,
                         unsigned modules) { add({"new", device, old, kind, protocol, modules}); });
    // unit_in_mode is overloaded with four and six parameters, so qOverload picks each one to
    // connect.
    QObject::connect(frame.get(), qOverload<const QString&, E_TabMode, uint8_t, uint8_t>(&F::unit_in_mode),
                     [&](const QString& unit, E_TabMode mode, uint8_t src, uint8_t dist) {
                         add({"mode", unit, mode, src, dist});
                     });
    QObject::connect(
        frame.get(),
        qOverload<const QString&, E_TabMode, uint8_t, uint8_t, const QString&, T_ConfigurationWidget::E_ConfigTab>(
            &F::unit_in_mode),
        [&](const QString& unit, E_TabMode mode, uint8_t src, uint8_t dist, const QString& profile,
            T_ConfigurationWidget::E_ConfigTab tab) { add({"mode", unit, mode, src, dist, profile, tab}); });
    QObject::connect(frame.get(), &F::script_started, [&](const QString& name, uint8_t mode, uint8_t sub, uint8_t cm) {
        add({"started", name, mode, sub, cm});
    });
    QObject::connect(frame.get(), &F::script_stopped, [&](const QString& name, uint8_t mode, uint8_t sub, uint8_t cm) {
        add({"stopped", name, mode, sub, cm});
    });
    // kind is copied into a QString in each lambda, so the text stays valid after the loop ends.
    for (const auto& [signal, kind] : {std::pair{&F::modem_script_started, "most started"},
                                       std::pair{&F::modem_script_stopped, "most stopped"},
                                       std::pair{&F::cm_modem_script_started, "at started"},
                                       std::pair{&F::cm_modem_script_stopped, "at stopped"}})
        QObject::connect(frame.get(), signal,
                         [&add, kind = QString(kind)](const QString& name, uint8_t mode) { add({kind, name, mode}); });

    T_FrameWidget* unit_frame = frame->get_frame();
    emit unit_frame->have_cnct_error();
    emit unit_frame->have_new_cnct("D", "Новое соединение", C_TOC_Configurator, C_Prot_DLMS, 2);
    emit unit_frame->unit_in_mode("D", C_TabMode_Write, 5, 4);
    emit unit_frame->unit_in_mode("D", C_TabMode_Write, 3, 5, "P", T_ConfigurationWidget::C_CfgTab_Profiles);
    emit unit_frame->script_started("D", 1, 2, 0);
    emit unit_frame->script_stopped("D", 4, 1, 3);
    emit frame->get_modem_widget()->script_started("M", 0);
    emit frame->get_modem_widget()->script_stopped("M", 0);
    emit frame->get_cm_modem_widget()->script_started("A", 0);
    emit frame->get_cm_modem_widget()->script_stopped("A", 0);
    // The enums appear as their numeric values: C_TOC_Configurator and C_TabMode_Write as 2,
    // C_Prot_DLMS as 0, C_CfgTab_Profiles as 2.
    EXPECT_EQ(lines, (QStringList{"error", "new|D|Новое соединение|2|0|2", "mode|D|2|5|4", "mode|D|2|3|5|P|2",
                                  "started|D|1|2|0", "stopped|D|4|1|3", "most started|M|0", "most stopped|M|0",
                                  "at started|A|0", "at stopped|A|0"}));
}

} // namespace
