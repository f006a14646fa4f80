/*
 * Tests the phasor and power diagram dialog through snapshots of its two plots. draw builds a
 * dialog, finds each plot by its title and probes its curves and markers. bold, thin, vectors and
 * heads then sort the curves by pen width, point count and colour, so each test can compare
 * shafts, arrow heads, circles and grid lines with points computed by polar. Labels are checked as
 * markers in drawing order. Further tests cover angle equality and zero checks on the data, window
 * setup, the resize rule that keeps width twice the height, and a modal run that saves
 * screenshots.
 */
#include "gui_fixtures.h"
#include "pages/readings/t_diagramdialog.h"
#include "plot_probe.h"
#include "test_paths.h"

#include <QDir>
#include <QEvent>
#include <QFont>
#include <QImage>
#include <QObject>

#include <qwt_plot.h>
#include <qwt_plot_canvas.h>
#include <qwt_text_label.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <vector>

using gui_test::near;
using gui_test::S_ProbedCurve;
using gui_test::S_ProbedPlot;
using Korvel::GUI::T_DiagramData;
using Korvel::GUI::T_DiagramDialog;
using Korvel::GUI::T_PowerData;

namespace {

// Both plots are looked up by these exact titles, so they must match the dialog's text character
// for character.
const QString cv_title = QStringLiteral("Диаграмма напряжений и токов");
const QString power_title = QStringLiteral("Диаграмма мощности");
// Used to check that a non-finite angle or power value suppresses drawing instead of producing
// stray geometry.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();
const double pi = std::acos(-1.0);

// Takes degrees, counter-clockwise from the positive x axis: polar(1000, 90) gives (0, 1000) up to
// rounding, which is why results are compared through near.
QPointF polar(double magnitude, double angle)
{
    const double radians = angle * pi / 180;
    return {magnitude * std::cos(radians), magnitude * std::sin(radians)};
}

double length(const QPointF& point)
{
    return std::hypot(point.x(), point.y());
}

struct S_Drawn {
    S_ProbedPlot cv;
    S_ProbedPlot power;
};

// plot_titled is dereferenced unchecked, so both titles must exist; the window test asserts that.
// The probes are returned by value and are still used after the local dialog is destroyed here.
S_Drawn draw(const T_DiagramData& data, const T_PowerData& power)
{
    const T_DiagramDialog dialog(nullptr, data, power);
    return {gui_test::probe_plot(*gui_test::plot_titled(dialog, cv_title)),
            gui_test::probe_plot(*gui_test::plot_titled(dialog, power_title))};
}

// The vectors are the bold two-point lines, their heads the bold four-point ones: tip, wing, tip, wing.
std::vector<S_ProbedCurve> bold(const S_ProbedPlot& plot, int points)
{
    std::vector<S_ProbedCurve> found;
    for (const S_ProbedCurve& curve : plot.curves)
        if (curve.width == 3 && curve.samples.size() == points)
            found.push_back(curve);
    return found;
}

std::vector<S_ProbedCurve> vectors(const S_ProbedPlot& plot)
{
    return bold(plot, 2);
}

std::vector<S_ProbedCurve> heads(const S_ProbedPlot& plot)
{
    return bold(plot, 4);
}

// Width 1 with an exact colour: black picks the circles, gray the grid spokes and axes.
std::vector<S_ProbedCurve> thin(const S_ProbedPlot& plot, const QColor& color)
{
    std::vector<S_ProbedCurve> found;
    for (const S_ProbedCurve& curve : plot.curves)
        if (curve.width == 1 && curve.color == color)
            found.push_back(curve);
    return found;
}

// Each wing is 100 long and 30 degrees off the way back to the tail, one on either side.
void expect_head_towards(const S_ProbedCurve& head, const QPointF& tail)
{
    // Samples run tip, wing, tip, wing, so sample 2 must return to the tip. With tip (1000, 0) and
    // tail at the origin, back is (-1000, 0) and the wings end near (913.4, ±50).
    const QPointF tip = head.samples[0];
    EXPECT_TRUE(near(head.samples[2], tip));
    const QPointF back = tail - tip;
    double sides[2];
    for (int i = 0; i < 2; ++i) {
        const QPointF wing = head.samples[1 + 2 * i] - tip;
        EXPECT_NEAR(length(wing), 100, 1e-6);
        // Normalised dot product gives the cosine of the angle between a wing and the direction
        // back to the tail.
        const double cosine = QPointF::dotProduct(wing, back) / (length(wing) * length(back));
        EXPECT_NEAR(std::acos(cosine) * 180 / pi, 30, 1e-3);
        // z of the 2D cross product; its sign tells which side of the shaft the wing lies on, so a
        // negative product of the two means opposite sides.
        sides[i] = wing.x() * back.y() - wing.y() * back.x();
    }
    EXPECT_LT(sides[0] * sides[1], 0);
}

struct S_Label {
    QString text;
    QPointF at;
};

void expect_labels(const S_ProbedPlot& plot, const std::vector<S_Label>& labels)
{
    // On a count mismatch every marker label is printed, and the per-marker checks are skipped.
    ASSERT_EQ(plot.markers.size(), labels.size()) << plot.labels().join(' ').toStdString();
    for (size_t i = 0; i < labels.size(); ++i) {
        SCOPED_TRACE(labels[i].text.toStdString());
        EXPECT_EQ(plot.markers[i].label, labels[i].text);
        EXPECT_PRED2([](const QPointF& a, const QPointF& b) { return near(a, b); }, plot.markers[i].value,
                     labels[i].at);
    }
}

// Whole turns and sign are ignored: -270 and 90 name the same direction. 359.9999999 matches 0
// across the wrap, while 90 and 90.00001 differ, so the tolerance lies between 1e-7 and 1e-5
// degrees. NaN and infinity never compare equal, even to themselves.
TEST(DiagramData, DirectionsAreEqualWholeTurnsAndSignAside)
{
    struct Case {
        double a;
        double b;
        bool equal;
    };
    const Case cases[] = {
        {90, 90, true},     {-270, 90, true},      {360, 0, true},          {450, 90, true},
        {-360, 0, true},    {720.5, -359.5, true}, {359.9999999, 0, true},  {0, 359.9999999, true},
        {90, 270, false},   {-180, 90, false},     {270, 90, false},        {0, 180, false},
        {90, 90.00001, false}, {nan, nan, false},  {inf, inf, false},       {nan, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.a << " vs " << c.b);
        EXPECT_EQ(T_DiagramData::is_equal(c.a, c.b), c.equal);
    }
}

// Only the five angles the diagram uses count. The test expects 360 to count as set, so is_zero
// does not reduce whole turns.
TEST(DiagramData, ZeroWhenNoAngleTheDiagramUsesIsSet)
{
    T_DiagramData data;
    data.u3u1 = 240;
    data.i1u1 = 330;
    data.u1u3 = 120;
    EXPECT_TRUE(data.is_zero());
    for (double T_DiagramData::*angle :
         {&T_DiagramData::u1u2, &T_DiagramData::u2u3, &T_DiagramData::u1i1, &T_DiagramData::u2i2,
          &T_DiagramData::u3i3}) {
        T_DiagramData set;
        set.*angle = 360;
        EXPECT_FALSE(set.is_zero());
    }
}

TEST(DiagramDialog, OpensModalWithItsTitlesAndTwoSquarePlots)
{
    T_DiagramDialog dialog(nullptr, {}, {});
    EXPECT_EQ(dialog.windowTitle(), "Диаграммы");
    EXPECT_EQ(dialog.objectName(), "T_DiagramDialog");
    EXPECT_TRUE(dialog.isModal());
    // Canvases are only checked for squareness after show, once the layout has given them their
    // final sizes.
    EXPECT_EQ(dialog.minimumSize(), QSize(660, 340));
    for (const QString& title : {cv_title, power_title}) {
        SCOPED_TRACE(title.toStdString());
        QwtPlot* plot = gui_test::plot_titled(dialog, title);
        ASSERT_NE(plot, nullptr);
        EXPECT_EQ(plot->titleLabel()->font().family(), "Times");
        EXPECT_EQ(plot->titleLabel()->font().pointSize(), 12);
        EXPECT_FALSE(plot->axisEnabled(QwtPlot::yLeft));
        EXPECT_FALSE(plot->axisEnabled(QwtPlot::xBottom));
    }
    dialog.show();
    ASSERT_TRUE(gui_test::wait_until([&] { return dialog.isVisible(); }));
    for (const QString& title : {cv_title, power_title}) {
        const QWidget* canvas = gui_test::plot_titled(dialog, title)->canvas();
        EXPECT_EQ(canvas->width(), canvas->height()) << title.toStdString();
    }
}

// Default data draws rings of radius 1000 and 500, which match the voltage and current phasor
// lengths in the next test.
TEST(DiagramDialog, WithoutAnglesThePhasorPlotShowsItsGridOnly)
{
    const S_Drawn drawn = draw({}, {});
    const std::vector<S_ProbedCurve> circles = thin(drawn.cv, Qt::black);
    ASSERT_EQ(circles.size(), 2u);
    for (size_t i = 0; i < circles.size(); ++i)
        for (const QPointF& point : circles[i].samples)
            ASSERT_NEAR(length(point), i == 0 ? 1000 : 500, 1e-6);
    const std::vector<S_ProbedCurve> grid = thin(drawn.cv, Qt::gray);
    ASSERT_EQ(grid.size(), 16u);
    for (size_t i = 0; i < grid.size(); ++i) {
        // The first 12 gray lines are spokes every 30 degrees out to 1000; the last 4 are axes at
        // 0, 90, 180 and 270 degrees, out to 1300.
        const QPointF end = i < 12 ? polar(1000, 30.0 * i) : polar(1300, 90.0 * (i - 12));
        EXPECT_TRUE(near(grid[i].samples.value(0), {0, 0}) && near(grid[i].samples.value(1), end)) << i;
    }
    // 2 circles plus 16 gray lines leaves room for no vector.
    EXPECT_EQ(drawn.cv.curves.size(), 18u);
    EXPECT_TRUE(drawn.cv.markers.empty());
}

struct S_Phasor {
    Qt::GlobalColor color;
    double magnitude;
    double angle;
};

struct PhasorCase {
    const char* name;
    T_DiagramData data;
    std::vector<S_Phasor> drawn;
    // Magnitude and angle of each label, in the order Ua, Ub, Uc, Ia, Ib, Ic.
    std::vector<std::pair<double, double>> labels;
};

// Sets only the five angles that is_zero and the diagram read.
T_DiagramData angles(double u1u2, double u2u3, double u1i1, double u2i2, double u3i3)
{
    T_DiagramData data;
    data.u1u2 = u1u2;
    data.u2u3 = u2u3;
    data.u1i1 = u1i1;
    data.u2i2 = u2i2;
    data.u3i3 = u3i3;
    return data;
}

// A phasor that points where an earlier one does is left out and its label goes 100 farther for each
// label already there.
TEST(DiagramDialog, PhasorsAndTheirLabelsStackWhereDirectionsMeet)
{
    // From the first case: Ua sits at 90, Ub at Ua plus u1u2, Uc at Ub plus u2u3, and each current
    // at its voltage plus its own angle, so Ic is 330 + 30 = 360. Voltages are 1000 long and
    // currents 500, with labels 100 beyond the tip. Stacked labels step out 200 and then 300 more
    // (1100, 1300, 1600), and only phasors of the same kind stack: Ib at 90 is drawn beside Ua.
    const PhasorCase cases[] = {
        {"three phases apart",
         angles(120, 120, 30, 30, 30),
         {{Qt::yellow, 1000, 90}, {Qt::green, 1000, 210}, {Qt::red, 1000, 330}, {Qt::yellow, 500, 120},
          {Qt::green, 500, 240}, {Qt::red, 500, 360}},
         {{1100, 90}, {1100, 210}, {1100, 330}, {600, 120}, {600, 240}, {600, 0}}},
        {"Ub a whole turn from Ua, Uc on Ub",
         angles(360, 0, 30, 0, 0),
         {{Qt::yellow, 1000, 90}, {Qt::yellow, 500, 120}, {Qt::green, 500, 90}},
         {{1100, 90}, {1300, 90}, {1600, 90}, {600, 120}, {600, 90}, {800, 90}}},
        {"Ub a whole turn back from Ua, Ib on Ia",
         angles(-360, 120, 30, 30, 30),
         {{Qt::yellow, 1000, 90}, {Qt::red, 1000, 210}, {Qt::yellow, 500, 120}, {Qt::red, 500, 240}},
         {{1100, 90}, {1300, 90}, {1100, 210}, {600, 120}, {800, 120}, {600, 240}}},
        {"Ub three quarters back points left",
         angles(-270, 0, 30, 0, 0),
         {{Qt::yellow, 1000, 90}, {Qt::green, 1000, 180}, {Qt::yellow, 500, 120}, {Qt::green, 500, 180}},
         {{1100, 90}, {1100, 180}, {1300, 180}, {600, 120}, {600, 180}, {800, 180}}},
        {"Ub opposite Ua stays apart",
         angles(180, 120, 30, 30, 30),
         {{Qt::yellow, 1000, 90}, {Qt::green, 1000, 270}, {Qt::red, 1000, 30}, {Qt::yellow, 500, 120},
          {Qt::green, 500, 300}, {Qt::red, 500, 60}},
         {{1100, 90}, {1100, 270}, {1100, 30}, {600, 120}, {600, 300}, {600, 60}}},
        {"Uc back on Ua, Ic on Ia",
         angles(120, 240, 0, 0, 0),
         {{Qt::yellow, 1000, 90}, {Qt::green, 1000, 210}, {Qt::yellow, 500, 90}, {Qt::green, 500, 210}},
         {{1100, 90}, {1100, 210}, {1300, 90}, {600, 90}, {600, 210}, {800, 90}}},
        {"an angle that is no number", angles(nan, 120, 30, 30, 30), {}, {}},
        {"an endless angle", angles(120, 120, inf, 30, 30), {}, {}},
    };
    // Yellow, green and red mark phases a, b and c in the drawn lists.
    const QStringList names{"Ua", "Ub", "Uc", "Ia", "Ib", "Ic"};
    for (const PhasorCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Empty power data; only the phasor plot is inspected.
        const S_ProbedPlot plot = draw(c.data, {}).cv;
        const std::vector<S_ProbedCurve> shafts = vectors(plot);
        const std::vector<S_ProbedCurve> arrows = heads(plot);
        ASSERT_EQ(shafts.size(), c.drawn.size());
        ASSERT_EQ(arrows.size(), c.drawn.size());
        for (size_t i = 0; i < c.drawn.size(); ++i) {
            const QPointF end = polar(c.drawn[i].magnitude, c.drawn[i].angle);
            EXPECT_EQ(shafts[i].color, QColor(c.drawn[i].color)) << i;
            EXPECT_TRUE(near(shafts[i].samples[0], {0, 0}) && near(shafts[i].samples[1], end)) << i;
            EXPECT_TRUE(near(arrows[i].samples[0], end)) << i;
            // Heads point outward, so their wings open back towards the origin where each shaft
            // starts.
            expect_head_towards(arrows[i], {0, 0});
        }
        std::vector<S_Label> labels;
        for (size_t i = 0; i < c.labels.size(); ++i)
            labels.push_back({names[static_cast<int>(i)], polar(c.labels[i].first, c.labels[i].second)});
        expect_labels(plot, labels);
    }
}

struct S_Vector {
    Qt::GlobalColor color;
    QPointF from;
    QPointF to;
};

struct PowerCase {
    const char* name;
    T_PowerData power;
    // Expected circle radius is 1000 / |cos phi|: 0.5 gives 2000 and 1.2 gives 833.33. A factor
    // near 0 is held at 100000, while NaN and the empty readings give 1000.
    double radius;
    // P, Q and S in this order, each with its label.
    std::vector<S_Vector> vectors;
    std::vector<S_Label> labels;
};

T_PowerData power_of(double cos_phi, double tan_phi, double active, double reactive)
{
    // The trailing QString is left empty; no test here reads it.
    return {cos_phi, tan_phi, active, reactive, QString()};
}

// The circle, its axes and their labels come from the power factor; the triangle only from a factor in
// [-1, 1] other than 0.
TEST(DiagramDialog, PowerTriangleOnItsCircle)
{
    // P always runs 1000 along x with the sign of active power, and Q rises 1000 * tan phi with
    // the sign of reactive power: tan 1.732 gives 1732. The P label sits 100 above the middle of
    // P, the Q label 100 outside Q, and S 100 past its midpoint towards Q. With reactive power 0,
    // S lies on P and its label lands on P's label.
    const PowerCase cases[] = {
        {"no readings", {}, 1000, {}, {}},
        {"both powers positive",
         power_of(0.5, 1.732, 2.5, 4.3),
         2000,
         {{Qt::black, {0, 0}, {1000, 0}}, {Qt::black, {1000, 0}, {1000, 1732}}, {Qt::red, {0, 0}, {1000, 1732}}},
         {{"P", {500, 100}}, {"Q", {1100, 866}}, {"S", {500, 966}}}},
        {"active power negative",
         power_of(0.5, 1.732, -2.5, 4.3),
         2000,
         {{Qt::black, {0, 0}, {-1000, 0}}, {Qt::black, {-1000, 0}, {-1000, 1732}},
          {Qt::red, {0, 0}, {-1000, 1732}}},
         {{"P", {-500, 100}}, {"Q", {-1100, 866}}, {"S", {-500, 966}}}},
        {"reactive power negative",
         power_of(-0.5, 1.732, 2.5, -4.3),
         2000,
         {{Qt::black, {0, 0}, {1000, 0}}, {Qt::black, {1000, 0}, {1000, -1732}},
          {Qt::red, {0, 0}, {1000, -1732}}},
         {{"P", {500, 100}}, {"Q", {1100, -866}}, {"S", {500, -966}}}},
        {"power factor above 1", power_of(1.2, 0.5, 1, 1), 1000 / 1.2, {}, {}},
        {"power factor below -1", power_of(-1.5, 0.5, 1, 1), 1000 / 1.5, {}, {}},
        {"power factor near 0",
         power_of(1e-6, 1e6, 1, 1),
         100000,
         {{Qt::black, {0, 0}, {1000, 0}}, {Qt::black, {1000, 0}, {1000, 1e9}}, {Qt::red, {0, 0}, {1000, 1e9}}},
         {{"P", {500, 100}}, {"Q", {1100, 5e8}}, {"S", {500, 5e8 + 100}}}},
        {"no reactive power",
         power_of(1, 0, 2.5, 0),
         1000,
         {{Qt::black, {0, 0}, {1000, 0}}, {Qt::black, {1000, 0}, {1000, 0}}, {Qt::red, {0, 0}, {1000, 0}}},
         {{"P", {500, 100}}, {"Q", {1100, 0}}, {"S", {500, 100}}}},
        {"power factor no number", power_of(nan, 0.5, 1, 1), 1000, {}, {}},
        {"tangent endless", power_of(0.5, inf, 1, 1), 2000, {}, {}},
    };
    for (const PowerCase& c : cases) {
        SCOPED_TRACE(c.name);
        const S_ProbedPlot plot = draw({}, c.power).power;
        const std::vector<S_ProbedCurve> circle = thin(plot, Qt::black);
        ASSERT_EQ(circle.size(), 1u);
        EXPECT_EQ(circle[0].samples.size(), 361);
        // The circle is checked against the truncated radius, 833 for a factor of 1.2, so its
        // points must lie at a whole-number distance.
        const int radius = static_cast<int>(c.radius);
        for (const QPointF& point : circle[0].samples)
            ASSERT_NEAR(length(point), radius, 1e-6);

        const std::vector<S_ProbedCurve> axes = thin(plot, Qt::gray);
        ASSERT_EQ(axes.size(), 4u);
        for (size_t i = 0; i < axes.size(); ++i)
            EXPECT_TRUE(near(axes[i].samples.value(1), polar(c.radius + 300, 90.0 * i))) << i;

        const std::vector<S_ProbedCurve> lines = vectors(plot);
        ASSERT_EQ(lines.size(), c.vectors.size());
        for (size_t i = 0; i < lines.size(); ++i) {
            EXPECT_EQ(lines[i].color, QColor(c.vectors[i].color)) << i;
            EXPECT_TRUE(near(lines[i].samples[0], c.vectors[i].from) && near(lines[i].samples[1], c.vectors[i].to))
                << i;
        }
        // A vector of no length gets no head.
        std::vector<S_Vector> pointing;
        // The zero-length Q in the no-reactive case drops out, so the i-th head pairs with the
        // i-th vector that has length.
        std::copy_if(c.vectors.begin(), c.vectors.end(), std::back_inserter(pointing),
                     [](const S_Vector& vector) { return vector.from != vector.to; });
        const std::vector<S_ProbedCurve> arrows = heads(plot);
        ASSERT_EQ(arrows.size(), pointing.size());
        for (size_t i = 0; i < arrows.size(); ++i) {
            EXPECT_TRUE(near(arrows[i].samples[0], pointing[i].to)) << i;
            expect_head_towards(arrows[i], pointing[i].from);
        }

        const double r = c.radius;
        std::vector<S_Label> labels{{"I", {0.8 * r, 0.8 * r}},    {"II", {-0.8 * r, 0.8 * r}},
                                    {"III", {-0.8 * r, -0.8 * r}}, {"IV", {0.8 * r, -0.8 * r}},
                                    {"P+", {r + 400, 0}},          {"P-", {-(r + 400), 0}},
                                    {"Q+", {0, r + 400}},          {"Q-", {0, -(r + 400)}}};
        labels.insert(labels.end(), c.labels.begin(), c.labels.end());
        expect_labels(plot, labels);
    }
}

// The head of the active vector opens back towards the origin: to the right when it points left.
TEST(DiagramDialog, ActivePowerHeadOpensAwayFromItsTip)
{
    for (double active : {1.0, -1.0}) {
        const std::vector<S_ProbedCurve> arrows = heads(draw({}, power_of(0.5, 1.732, active, 1)).power);
        ASSERT_EQ(arrows.size(), 3u);
        // P ends at (±1000, 0). Its wings go back 100 * cos 30 = 86.6 towards the origin, so x is
        // ±913.4, and they spread 100 * sin 30 = 50 to either side.
        const double wing_x = active * (1000 - 100 * std::cos(pi / 6));
        const QPointF first = arrows[0].samples[1];
        const QPointF second = arrows[0].samples[3];
        EXPECT_TRUE(near(first, {wing_x, first.y()}) && near(second, {wing_x, second.y()})) << active;
        EXPECT_NEAR(std::fabs(first.y()), 50, 1e-6);
        EXPECT_NEAR(first.y(), -second.y(), 1e-6);
    }
}

class ResizeCounter : public QObject {
public:
    // Counts Resize events reaching the dialog; returning false still lets the dialog handle them.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Resize)
            ++resizes;
        return false;
    }

    int resizes = 0;
};

TEST(DiagramDialog, ResizingKeepsTheWidthTwiceTheHeight)
{
    T_DiagramDialog dialog(nullptr, angles(120, 120, 30, 30, 30), power_of(0.5, 1.732, 1, 1));
    dialog.show();
    ASSERT_TRUE(gui_test::wait_until([&] { return dialog.isVisible(); }));
    ResizeCounter counter;
    dialog.installEventFilter(&counter);
    // Asks for 900 by 300; the dialog should settle at height 900 / 2 = 450 within at most four
    // resizes, which shows that correcting the height does not set off a chain of resizes.
    dialog.resize(900, 300);
    ASSERT_TRUE(gui_test::wait_until([&] { return dialog.size() == QSize(900, 450); }, 2000)) << dialog.height();
    EXPECT_LE(counter.resizes, 4);
    for (const QString& title : {cv_title, power_title}) {
        const QWidget* canvas = gui_test::plot_titled(dialog, title)->canvas();
        EXPECT_EQ(canvas->width(), canvas->height()) << title.toStdString();
        // Above 340 shows that the plots grew with the wider dialog.
        EXPECT_GT(canvas->width(), 340) << title.toStdString();
    }

    // Half of the smallest width is below the smallest height, which wins.
    counter.resizes = 0;
    // 660 / 2 = 330 is under the minimum height of 340, so the dialog ends at 660 by 340, not at
    // 330 or 600.
    dialog.resize(660, 600);
    ASSERT_TRUE(gui_test::wait_until([&] { return dialog.size() == QSize(660, 340); }, 2000)) << dialog.height();
    EXPECT_LE(counter.resizes, 4);
}

// Run as the readings page runs it, closed by the user; the picture is left in the build folder.
TEST(DiagramDialog, ShownModallyWithThreePhasesAndTheirPowerTriangle)
{
    // The first screenshot is taken from this dialog as it first appears.
    T_DiagramDialog dialog(nullptr, angles(240, 240, 330, 330, 330), power_of(0.5, 1.732, 2.5, 4.3));
    QImage shot;
    QImage wide;
    // Runs once the dialog is shown modally. It grabs the dialog, widens it and grabs it again,
    // then accepts it, which ends exec.
    gui_test::ModalAnswerer answerer([&](QDialog* shown) {
        shot = shown->grab().toImage();
        shown->resize(1200, 400);
        // 1200 / 2 = 600. The result of the wait is ignored here; the size check on wide below
        // catches a height that never settled.
        gui_test::wait_until([&] { return shown->height() == 600; });
        wide = shown->grab().toImage();
        shown->accept();
    });
    // Accepted only because the callback called accept.
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    ASSERT_TRUE(answerer.answered());
    EXPECT_TRUE(shot.save(QDir(TestPath_ShotDir()).filePath("ovra-diagram-dialog.png")));
    EXPECT_EQ(wide.size(), QSize(1200, 600));
    EXPECT_TRUE(wide.save(QDir(TestPath_ShotDir()).filePath("ovra-diagram-dialog-wide.png")));
}

} // namespace
