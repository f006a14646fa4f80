/*
 * Tests N_WidgetManager's helpers for placing a window, moving a scroll bar and aligning table
 * columns, then the popup and progress windows. PopupTest calls T_IconKeeper::init before building
 * any window, because the popup's close button takes its icon from the keeper. Fade and display
 * timings are measured from show() with QElapsedTimer, polling through gui_test::wait_until.
 */
#include "gui_fixtures.h"
#include "common/t_iconkeeper.h"
#include "common/t_popupwidget.h"
#include "common/t_progresswidget.h"

#include <QElapsedTimer>
#include <QFont>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableWidget>

using Korvel::GUI::E_WidgetPosition;
using Korvel::GUI::T_PopupWidget;
using Korvel::GUI::T_ProgressWidget;
namespace N_WidgetManager = Korvel::GUI::N_WidgetManager;

namespace {

// The position is kept as a plain int so that a value outside the named positions can be passed
// through a cast. The expected point is worked out from the screen's available area, the parent's
// geometry and the window's size.
struct PlacementCase {
    const char* name;
    int position;
    std::function<QPoint(const QRect& area, const QRect& parent, QSize size)> expected;
};

class PlacementTest : public ::testing::TestWithParam<PlacementCase> {};

// The parent at 100,120 with size 400×300 must be shown so that get_screen reports the screen it
// is on.
TEST_P(PlacementTest, CornersAre36PixelsInside)
{
    const PlacementCase& c = GetParam();
    QWidget parent;
    parent.setGeometry(100, 120, 400, 300);
    parent.show();
    QWidget floating;
    floating.resize(250, 150);
    N_WidgetManager::set_geometry(&floating, static_cast<E_WidgetPosition>(c.position), &parent);
    const QRect area = N_WidgetManager::get_screen(&parent)->availableGeometry();
    // Placing the window moves it but never resizes it.
    EXPECT_EQ(floating.pos(), c.expected(area, parent.geometry(), floating.size()));
    EXPECT_EQ(floating.size(), QSize(250, 150));
}

INSTANTIATE_TEST_SUITE_P(
    Positions, PlacementTest,
    ::testing::Values(
        PlacementCase{"Centre", 0,
                      [](const QRect& a, const QRect&, QSize s) {
                          // Integer halves: on an available area of 0,0,1920×1080 a 250×150 window
                          // lands at 960−125, 540−75, which is 835,465.
                          return QPoint(a.left() + a.width() / 2 - s.width() / 2,
                                        a.top() + a.height() / 2 - s.height() / 2);
                      }},
        PlacementCase{"TopRight", 1,
                      [](const QRect& a, const QRect&, QSize s) {
                          // QRect::right() is left+width−1, hence the +1. With an area 1920 wide
                          // at x 0, right is 1919, so x is 1919−36−250+1 = 1634 and the window's
                          // right edge ends 36 pixels inside.
                          return QPoint(a.right() - 36 - s.width() + 1, a.top() + 36);
                      }},
        PlacementCase{"TopLeft", 2, [](const QRect& a, const QRect&, QSize) { return a.topLeft() + QPoint(36, 36); }},
        PlacementCase{"BottomRight", 3,
                      [](const QRect& a, const QRect&, QSize s) {
                          return QPoint(a.right() - 36 - s.width() + 1, a.bottom() - 36 - s.height() + 1);
                      }},
        PlacementCase{"BottomLeft", 4,
                      [](const QRect& a, const QRect&, QSize s) {
                          return QPoint(a.left() + 36, a.bottom() - 36 - s.height() + 1);
                      }},
        PlacementCase{"ParentCentre", 5,
                      [](const QRect&, const QRect& p, QSize s) {
                          // Centred on the parent rather than the screen: 100+200−125, 120+150−75
                          // gives 175,195.
                          return QPoint(p.x() + p.width() / 2 - s.width() / 2, p.y() + p.height() / 2 - s.height() / 2);
                      }},
        PlacementCase{"OtherIsOrigin", 7, [](const QRect&, const QRect&, QSize) { return QPoint(0, 0); }}),
    [](const auto& info) { return std::string(info.param.name); });

// A null parent leaves the window where it was. get_screen falls back to the primary screen both
// for a parent that was never shown and for null.
TEST(Placement, WithoutParentNothingMovesAndAnUnshownParentUsesThePrimaryScreen)
{
    QWidget floating;
    floating.move(10, 20);
    N_WidgetManager::set_geometry(&floating, Korvel::GUI::C_WidgetPos_TopLeft, nullptr);
    EXPECT_EQ(floating.pos(), QPoint(10, 20));
    QWidget hidden_parent;
    EXPECT_EQ(N_WidgetManager::get_screen(&hidden_parent), QGuiApplication::primaryScreen());
    EXPECT_EQ(N_WidgetManager::get_screen(nullptr), QGuiApplication::primaryScreen());
}

// A position that is neither start nor end leaves the value alone. End goes to the maximum (50)
// and Start to the minimum (5), and a null bar is accepted without a crash.
TEST(ScrollBar, EndStartAndOther)
{
    QScrollBar bar;
    bar.setRange(5, 50);
    bar.setValue(20);
    N_WidgetManager::set_bar(&bar, static_cast<Korvel::GUI::E_SliderPosition>(2));
    EXPECT_EQ(bar.value(), 20);
    N_WidgetManager::set_bar(&bar, Korvel::GUI::C_SliderPos_End);
    EXPECT_EQ(bar.value(), 50);
    N_WidgetManager::set_bar(&bar, Korvel::GUI::C_SliderPos_Start);
    EXPECT_EQ(bar.value(), 5);
    N_WidgetManager::set_bar(nullptr, Korvel::GUI::C_SliderPos_End);
}

// Only the listed columns change; column 1 keeps its own alignment.
TEST(Alignment, OnlyTheNamedColumns)
{
    QTableWidget table(2, 3);
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c)
            table.setItem(r, c, new QTableWidgetItem("x"));
    N_WidgetManager::set_alignment(&table, {0, 2}, Qt::AlignCenter);
    EXPECT_EQ(table.item(1, 2)->textAlignment(), Qt::AlignCenter);
    EXPECT_NE(table.item(1, 1)->textAlignment(), Qt::AlignCenter);
}

class PopupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Korvel::GUI::T_IconKeeper::init();
        parent.resize(400, 300);
        parent.show();
    }
    QWidget parent;
};

TEST_F(PopupTest, FadesInStaysForTheDisplayTimeThenFadesOut)
{
    // Fading is on and the display time is 1500 ms. Opacity starts at 0 when shown and the window
    // stays visible throughout the fade-in.
    T_PopupWidget popup(&parent, "Найдено обновление", "Установить?", "Да", true, 1500);
    EXPECT_EQ(popup.size(), QSize(250, 150));
    EXPECT_TRUE(popup.windowFlags() & Qt::FramelessWindowHint);
    QElapsedTimer clock;
    popup.show();
    clock.start();
    EXPECT_TRUE(popup.is_shown);
    EXPECT_EQ(popup.get_opacity(), 0.0F);

    // Qt's default timers may fire up to 5 % early, so the lower bounds leave that much room.
    ASSERT_TRUE(gui_test::wait_until([&] { return popup.get_opacity() == 1.0F; }));
    const qint64 faded_in = clock.elapsed();
    EXPECT_GE(faded_in, 850);
    EXPECT_TRUE(popup.isVisible()) << "the end of the fade-in leaves it shown";

    ASSERT_TRUE(gui_test::wait_until([&] { return popup.get_opacity() < 1.0F; }));
    // The fade-out starts, seen as opacity dropping below 1, no sooner than the display time less
    // the allowed margin.
    EXPECT_GE(clock.elapsed(), 1400) << "it stays until the display time has passed";
    ASSERT_TRUE(gui_test::wait_until([&] { return popup.isHidden(); }));
    EXPECT_GE(clock.elapsed(), 2300);
    EXPECT_FALSE(popup.is_shown);
}

// Clicking OK hides the popup at once and emits ok_clicked exactly once. With ok_only_closes set,
// a click only hides it and emits nothing.
TEST_F(PopupTest, OkHidesAtOnceAndReportsOnceUnlessItOnlyCloses)
{
    T_PopupWidget popup(&parent, "Текст", "Вопрос", "OK", true, 10000);
    QSignalSpy ok(&popup, &T_PopupWidget::ok_clicked);
    popup.show();
    EXPECT_EQ(popup.findChild<QLabel*>("txt_label")->text(), "Текст");
    EXPECT_EQ(popup.findChild<QPushButton*>("ok_button")->text(), "OK");
    EXPECT_FALSE(popup.findChild<QPushButton*>("close_button")->icon().isNull());
    popup.findChild<QPushButton*>("ok_button")->click();
    EXPECT_TRUE(popup.isHidden());
    EXPECT_FALSE(popup.is_shown);
    // The predicate never holds, so this is a 1200 ms wait that lets the pending fade timers fire.
    // The checks after it show that they neither emit again nor show the popup again.
    gui_test::wait_until([] { return false; }, 1200); // the fade-out runs out unseen
    EXPECT_EQ(ok.count(), 1);
    EXPECT_TRUE(popup.isHidden());

    popup.ok_only_closes = true;
    popup.show(Korvel::GUI::C_WidgetPos_Center);
    popup.findChild<QPushButton*>("ok_button")->click();
    EXPECT_EQ(ok.count(), 1);
    EXPECT_TRUE(popup.isHidden());
}

TEST_F(PopupTest, WithoutFadingItStaysUntilClosed)
{
    // With fading off, the 10 ms display time passes during the 200 ms wait and the popup still
    // stays up.
    T_PopupWidget popup(&parent, "Текст", "", "OK", false, 10);
    popup.show();
    gui_test::wait_until([] { return false; }, 200);
    EXPECT_TRUE(popup.isVisible());
    popup.hide();
    EXPECT_TRUE(popup.isHidden());
    popup.show();
    // close() clears is_shown just as the fade-out does.
    popup.close();
    EXPECT_TRUE(popup.isHidden());
    EXPECT_FALSE(popup.is_shown);
}

TEST_F(PopupTest, ButtonStyleCarriesTheVariableOrange)
{
    // The style text must carry the orange value with no '@' left anywhere in it.
    const QString style = Korvel::GUI::round_widget_button_style();
    EXPECT_TRUE(style.contains("#F9981C")) << style.toStdString();
    EXPECT_FALSE(style.contains('@'));
    // Even a popup built from empty strings and a zero time gives its close button this same
    // style.
    T_PopupWidget popup(&parent, "", "", "", false, 0);
    EXPECT_EQ(popup.findChild<QPushButton*>("close_button")->styleSheet(), style);
}

// redraw(100) emits finished once and puts the bar back to 0 out of its maximum of 100. The close
// button and the cancel button each emit cancel_clicked and hide the window.
TEST_F(PopupTest, ProgressAtFullReportsAndShowsZero)
{
    T_ProgressWidget progress(&parent, "Загрузка обновлений");
    QSignalSpy finished(&progress, &T_ProgressWidget::finished);
    QSignalSpy cancelled(&progress, &T_ProgressWidget::cancel_clicked);
    progress.show();
    EXPECT_EQ(progress.findChild<QLabel*>("title_label")->text(), "Загрузка обновлений");
    progress.redraw(50);
    EXPECT_EQ(progress.value(), 50);
    EXPECT_EQ(progress.findChild<QProgressBar*>("progress_bar")->maximum(), 100);
    progress.redraw(100);
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(progress.value(), 0);

    progress.findChild<QPushButton*>("close_button")->click();
    EXPECT_EQ(cancelled.count(), 1);
    EXPECT_TRUE(progress.isHidden());
    progress.show();
    progress.findChild<QPushButton*>("cancel_button")->click();
    EXPECT_EQ(cancelled.count(), 2);
    EXPECT_TRUE(progress.isHidden());
}

// In a font larger than the form was drawn for, the cancel button grows to its caption as the window is shown.
TEST_F(PopupTest, ProgressCancelButtonShowsItsWholeCaption)
{
    // The cancel button's font is enlarged to 20 points before show(), and show() must widen the
    // button to at least its size hint.
    T_ProgressWidget progress(&parent, "Загрузка обновлений");
    auto* cancel = progress.findChild<QPushButton*>("cancel_button");
    QFont large = cancel->font();
    large.setPointSize(20);
    cancel->setFont(large);
    progress.show();
    EXPECT_EQ(cancel->text(), "Отменить");
    EXPECT_GE(cancel->width(), cancel->sizeHint().width()) << "the caption is cut";
}

} // namespace
