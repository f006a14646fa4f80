/*
 * Exercises the profile graph widget and its scroll zoomer through the Qwt plot they drive. It
 * covers curves, colours, the legend, the no-data text, axis labels, the current-time marker, the
 * picker, zoom windows and scroll bars. The graph tests build a T_GraphWidget and feed it series
 * built around the fixed time t0 through do_plot. They read back what was drawn through
 * probe_plot, the legend and get_zoomer(). Times are compared as Qwt doubles through at(), so an
 * expected point is written as seconds after t0. ZoomerTest and ScrollBarTest drive ScrollZoomer
 * and ScrollBar directly on a bare QwtPlot.
 */
#include "gui_fixtures.h"
#include "pages/profiles/ScrollBar.h"
#include "pages/profiles/ScrollZoomer.h"
#include "pages/profiles/t_graphwidget.h"
#include "plot_probe.h"
#include "test_paths.h"

#include <QCheckBox>
#include <QColor>
#include <QDir>
#include <QImage>
#include <QLocale>
#include <QSignalSpy>
#include <QTest>

#include <qwt_date.h>
#include <qwt_legend.h>
#include <qwt_legend_label.h>
#include <qwt_plot_canvas.h>
#include <qwt_plot_curve.h>
#include <qwt_plot_layout.h>
#include <qwt_plot_marker.h>
#include <qwt_scale_draw.h>
#include <qwt_scale_div.h>
#include <qwt_text.h>

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <ostream>
#include <string>

using gui_test::probe_plot;
using gui_test::S_ProbedCurve;
using gui_test::S_ProbedPlot;
using Korvel::GUI::T_GraphWidget;

namespace {

// A fixed reference time for every series, so expected points and axis labels are the same on
// every run.
const QDateTime t0(QDate(2026, 3, 1), QTime(12, 0));

// Converts an offset from t0 into the double that Qwt uses on the time axis, so expectations match
// the curve samples exactly.
double at(int seconds)
{
    return QwtDate::toDouble(t0.addSecs(seconds));
}

// count samples from t0 on, one per step_seconds, valued 1, 2, 3, ...
T_GraphWidget::T_Samples series(int count, int step_seconds = 1800)
{
    T_GraphWidget::T_Samples samples;
    for (int i = 0; i < count; ++i)
        samples.append({t0.addSecs(i * step_seconds), i + 1.0});
    return samples;
}

std::vector<S_ProbedCurve> curves_of(const T_GraphWidget& graph)
{
    return probe_plot(*graph.get_plot()).curves;
}

double marker_x(const T_GraphWidget& graph)
{
    // The x of the first marker on the plot, which these tests treat as the graph's current-time
    // marker.
    return probe_plot(*graph.get_plot()).markers.at(0).value.x();
}

// Finds the curve with this title and maps it through itemToInfo to its legend widget. Returns
// null when no curve has the title, or when the widget is not a QwtLegendLabel.
QwtLegendLabel* legend_label(const T_GraphWidget& graph, const QString& title)
{
    QwtPlot* plot = graph.get_plot();
    for (QwtPlotItem* item : plot->itemList(QwtPlotItem::Rtti_PlotCurve))
        if (item->title().text() == title)
            return qobject_cast<QwtLegendLabel*>(
                static_cast<QwtLegend*>(plot->legend())->legendWidget(plot->itemToInfo(item)));
    return nullptr;
}

// The picker of the graph, its tracker text open to the test.
struct TrackerProbe : T_GraphWidget::T_PlotPicker {
    using T_PlotPicker::T_PlotPicker;
    using T_PlotPicker::trackerTextF;
};

// ================= curves =================

struct PlotCase {
    const char* name;
    int count;
    // The period passed to do_plot, which sets how long each value is held before it steps. The
    // samples themselves stay 1800 s apart.
    uint32_t period_seconds;
    // The points the curve must hold. An empty vector means no curve at all is expected.
    QVector<QPointF> expected;
};

class GraphPlot : public ::testing::TestWithParam<PlotCase> {};

// A value holds for half a period, then steps; the last sample adds one point;
// nothing empty is drawn.
TEST_P(GraphPlot, DrawsTwoPointsPerSampleButTheLast)
{
    const PlotCase& c = GetParam();
    T_GraphWidget graph(nullptr);
    graph.do_plot(series(c.count, 1800), "P+", c.period_seconds);
    const std::vector<S_ProbedCurve> curves = curves_of(graph);
    // An empty series must leave no curve on the plot, not even an empty one.
    if (c.expected.isEmpty()) {
        EXPECT_TRUE(curves.empty());
        return;
    }
    ASSERT_EQ(curves.size(), 1u);
    EXPECT_EQ(curves[0].samples, c.expected);
    EXPECT_EQ(curves[0].width, 2);
    EXPECT_EQ(curves[0].color, QColor(0x3B, 0x14, 0xAF));
}

// Worked example: three samples at 0, 1800 and 3600 s with period 1800 hold each value for 900 s.
// That gives 1 at 0 and 900, 2 at 1800 and 2700, and 3 at 3600 alone. With period 30 the hold is
// 15 s, so the second point sits at 15 and the next value jumps at 1800.
INSTANTIATE_TEST_SUITE_P(
    Series, GraphPlot,
    ::testing::Values(PlotCase{"empty", 0, 1800, {}}, PlotCase{"one", 1, 1800, {{at(0), 1}}},
                      PlotCase{
                          "three", 3, 1800, {{at(0), 1}, {at(900), 1}, {at(1800), 2}, {at(2700), 2}, {at(3600), 3}}},
                      PlotCase{"thirty_seconds", 2, 30, {{at(0), 1}, {at(15), 1}, {at(1800), 2}}}),
    [](const auto& info) { return std::string(info.param.name); });

// An empty series takes no colour; a title plotted again replaces its curve and
// legend entry with the next colour.
TEST(Graph, ReplacingACurveTakesTheNextColourAndItsLegendEntry)
{
    T_GraphWidget graph(nullptr);
    // An empty series must not use up a palette colour.
    graph.do_plot({}, "P+", 30);
    graph.do_plot(series(2), "P+", 30);
    QwtLegendLabel* first_label = legend_label(graph, "P+");
    ASSERT_TRUE(first_label);
    graph.do_plot(series(3), "P+", 30);

    const std::vector<S_ProbedCurve> curves = curves_of(graph);
    ASSERT_EQ(curves.size(), 1u);
    // Three samples give five points, so the new series replaced the old curve rather than adding
    // to it.
    EXPECT_EQ(curves[0].samples.size(), 5);
    // The second palette colour: the empty plot took none, and the first went to the curve that
    // was replaced.
    EXPECT_EQ(curves[0].color, QColor(0xFF, 0xD2, 0x00));
    auto* legend = static_cast<QwtLegend*>(graph.get_plot()->legend());
    // The labels of removed curves are deleted later, so deferred deletes are flushed before
    // counting, which leaves only live labels.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(legend->contentsWidget()->findChildren<QwtLegendLabel*>().size(), 1);
    EXPECT_NE(legend_label(graph, "P+"), nullptr);
}

// The colours run through the 24 opaque ones, then again with the next alpha;
// clear starts over.
TEST(Graph, TheTwentyFifthCurveAfterClearIsTheFirstColourAtAlphaHundred)
{
    T_GraphWidget graph(nullptr);
    // Thirty curves, more than one pass through the 24 opaque colours, so clear must reset the
    // colour index. Zero padding makes title order equal to drawing order.
    for (int i = 0; i < 30; ++i)
        graph.do_plot(series(2), QString("old %1").arg(i, 2, 10, QChar('0')), 1800);
    graph.clear();
    EXPECT_TRUE(curves_of(graph).empty());
    for (int i = 0; i < 25; ++i)
        graph.do_plot(series(2), QString("c%1").arg(i, 2, 10, QChar('0')), 1800);

    const std::vector<S_ProbedCurve> curves = curves_of(graph);
    ASSERT_EQ(curves.size(), 25u);
    EXPECT_EQ(curves[0].color, QColor(0x3B, 0x14, 0xAF, 255));
    EXPECT_EQ(curves[23].color, QColor(0xFF, 0xBF, 0x00, 255));
    EXPECT_EQ(curves[24].color, QColor(0x3B, 0x14, 0xAF, 100));
}

TEST(Graph, CheckingALegendEntryHidesItsCurveAndUncheckingShowsIt)
{
    T_GraphWidget graph(nullptr);
    graph.do_plot(series(3), "P+", 1800);
    QwtLegendLabel* label = legend_label(graph, "P+");
    ASSERT_TRUE(label);
    // Taken before the clicks. Each click on the label toggles the visibility of this curve.
    QwtPlotItem* curve = graph.get_plot()->itemList(QwtPlotItem::Rtti_PlotCurve).at(0);
    QTest::mouseClick(label, Qt::LeftButton);
    EXPECT_FALSE(curve->isVisible());
    QTest::mouseClick(label, Qt::LeftButton);
    EXPECT_TRUE(curve->isVisible());
}

TEST(Graph, TrackerShowsDateTimeAndSixDigitsOnThreeLines)
{
    // The picker is built on a plain plot's canvas, so the tracker text is tested without a graph.
    QwtPlot plot;
    TrackerProbe picker(QwtPlot::xBottom, QwtPlot::yLeft, QwtPicker::CrossRubberBand, QwtPicker::AlwaysOn,
                        plot.canvas());
    const double x = QwtDate::toDouble(QDateTime(QDate(2026, 3, 1), QTime(7, 5, 9)));
    // Worked example: 1234.56789 to six significant digits is 1234.57, and -0.000123456789 is
    // -0.000123457. The date, the time and the value each take a line.
    EXPECT_EQ(picker.trackerTextF({x, 1234.56789}).text(), "01.03.2026\n07:05:09\n1234.57");
    EXPECT_EQ(picker.trackerTextF({x, -0.000123456789}).text(), "01.03.2026\n07:05:09\n-0.000123457");
}

// The texts drawn on the canvas, in the order they were attached.
QStringList canvas_texts(const T_GraphWidget& graph)
{
    return gui_test::probe_plot(*graph.get_plot()).texts;
}

// Whether the time and value scales show their labels; blank ones keep their room.
bool scales_labelled(const T_GraphWidget& graph)
{
    const QwtPlot& plot = *graph.get_plot();
    for (const int axis : {QwtPlot::xBottom, QwtPlot::yLeft})
        if (plot.axisScaleDraw(axis)->label(0).color() == QColor(Qt::transparent))
            return false;
    return true;
}

// An empty graph says so, naming no times and values on its scales, until a curve is drawn, and again once
// its curves are cleared.
TEST(Graph, SaysItHasNoDataWhileNoCurveIsDrawn)
{
    T_GraphWidget graph(nullptr);
    const QStringList no_data{QString::fromUtf8("Нет данных")};
    EXPECT_EQ(canvas_texts(graph), no_data);
    EXPECT_FALSE(scales_labelled(graph));
    // An empty series draws no curve, so the notice stays.
    graph.do_plot({}, "P+", 1800);
    EXPECT_EQ(canvas_texts(graph), no_data);
    graph.do_plot(series(3), "P+", 1800);
    EXPECT_TRUE(canvas_texts(graph).isEmpty());
    EXPECT_TRUE(scales_labelled(graph));
    graph.clear();
    EXPECT_EQ(canvas_texts(graph), no_data);
    EXPECT_FALSE(scales_labelled(graph));
}

// ================= Russian texts =================

// The default locale C while a test runs, as on a machine without a Russian one; the one before put back.
class CLocale {
public:
    CLocale() { QLocale::setDefault(QLocale::c()); }
    ~CLocale() { QLocale::setDefault(before); }
    // Not copyable, so the old default is put back exactly once.
    CLocale(const CLocale&) = delete;
    CLocale& operator=(const CLocale&) = delete;

private:
    // Initialised before the constructor body runs, so it holds the default from before C was set.
    const QLocale before;
};

// The texts of an axis' major ticks as the plot draws them.
QStringList tick_labels(const QwtPlot& plot, int axis)
{
    QStringList labels;
    // Only major ticks carry labels. Each one is formatted through the axis' own scale draw.
    for (double tick : plot.axisScaleDiv(axis).ticks(QwtScaleDiv::MajorTick))
        labels << plot.axisScaleDraw(axis)->label(tick).text();
    return labels;
}

struct AxisTextCase {
    const char* name;
    QDateTime from;
    qint64 step_seconds;
    int count;
    double step_value; // the values are step_value, 2 step_value, ...
    int axis;
    QString label;     // among the axis' labels
};

// Lets gtest print a case by its name when it fails.
void PrintTo(const AxisTextCase& c, std::ostream* out)
{
    *out << c.name;
}

class GraphAxisTexts : public ::testing::TestWithParam<AxisTextCase> {};

// On a machine whose locale is C the axes read as in Russian: day and month names, and numbers grouped by
// no-break spaces with a decimal comma.
TEST_P(GraphAxisTexts, AreRussianWhateverTheLocale)
{
    // Declared first, so the C locale is in force before the graph is built and is put back only
    // after the graph is destroyed.
    const CLocale c_locale;
    const AxisTextCase& c = GetParam();
    T_GraphWidget graph(nullptr);
    // A fixed shown size keeps the layout, and so the ticks checked below, the same on every run.
    graph.resize(900, 360);
    graph.show();
    T_GraphWidget::T_Samples samples;
    for (int i = 0; i < c.count; ++i)
        samples.append({c.from.addSecs(i * c.step_seconds), (i + 1) * c.step_value});
    graph.do_plot(samples, "P+", static_cast<uint32_t>(c.step_seconds));
    // The window spans exactly the samples.
    graph.show_range(samples.constFirst().first, samples.constLast().first);
    const QStringList labels = tick_labels(*graph.get_plot(), c.axis);
    EXPECT_TRUE(labels.contains(c.label)) << labels.join(" | ").toStdString();
}

// For the value axis, 12 steps of 1000 reach 12 000, so a tick at 10 000 needs grouping. Six steps
// of 0.5 reach 3, so a tick at 2.5 needs the decimal comma.
INSTANTIATE_TEST_SUITE_P(
    Graph, GraphAxisTexts,
    ::testing::Values(
        AxisTextCase{"DayNames", QDateTime(QDate(2026, 12, 14), QTime(0, 0)), 86400, 6, 1, QwtPlot::xBottom,
                     QString::fromUtf8("ср 16 дек. 2026")},
        // Weeks are marked by their first days: Qwt's week number is no letter of the locale's format.
        AxisTextCase{"WeekStarts", QDateTime(QDate(2026, 8, 1), QTime(0, 0)), 30 * 86400, 8, 1, QwtPlot::xBottom,
                     QString::fromUtf8("07 сент. 2026")},
        // A month alone is named as it stands, not as in a date ("мая").
        AxisTextCase{"MonthNames", QDateTime(QDate(2026, 1, 1), QTime(0, 0)), 30 * 86400, 20, 1, QwtPlot::xBottom,
                     QString::fromUtf8("май 2026")},
        AxisTextCase{"Grouping", t0, 1800, 12, 1000, QwtPlot::yLeft, QString::fromUtf8("10\u00A0000")},
        AxisTextCase{"DecimalComma", t0, 1800, 6, 0.5, QwtPlot::yLeft, QString::fromUtf8("2,5")}),
    [](const ::testing::TestParamInfo<AxisTextCase>& info) { return std::string(info.param.name); });

// ================= marker =================

TEST(Graph, SetCurrentInsideTheWindowMovesOnlyTheMarkerOutsideItShiftsTheWindow)
{
    T_GraphWidget graph(nullptr);
    graph.do_plot(series(49), "P+", 1800);
    // A window from 1 h to 4 h inside the 24 h series of 49 half-hour samples.
    graph.show_range(t0.addSecs(3600), t0.addSecs(4 * 3600));
    const QRectF window = graph.get_zoomer()->zoomRect();
    ASSERT_DOUBLE_EQ(window.left(), at(3600));

    graph.set_current(t0.addSecs(2 * 3600));
    EXPECT_DOUBLE_EQ(marker_x(graph), at(2 * 3600));
    EXPECT_EQ(graph.get_zoomer()->zoomRect(), window);

    // 6 h lies outside the 1 h to 4 h window. The window keeps its width and is expected to start
    // at 5 h, one hour before the new marker.
    graph.set_current(t0.addSecs(6 * 3600));
    EXPECT_DOUBLE_EQ(marker_x(graph), at(6 * 3600));
    const QRectF moved = graph.get_zoomer()->zoomRect();
    EXPECT_DOUBLE_EQ(moved.left(), at(5 * 3600));
    EXPECT_DOUBLE_EQ(moved.width(), window.width());

    // An invalid time leaves the marker where it was.
    graph.set_current(QDateTime());
    EXPECT_DOUBLE_EQ(marker_x(graph), at(6 * 3600));
}

// A window that never held the marker centres on the time asked for.
TEST(Graph, TheFirstSetCurrentOutsideTheWindowBringsTheTimeIntoView)
{
    T_GraphWidget graph(nullptr);
    graph.do_plot(series(49), "P+", 1800);
    graph.show_range(t0, t0.addSecs(2 * 3600));
    // Only containment and width are checked, not the exact placement.
    graph.set_current(t0.addSecs(20 * 3600));
    const QRectF window = graph.get_zoomer()->zoomRect();
    EXPECT_LE(window.left(), at(20 * 3600));
    EXPECT_GE(window.right(), at(20 * 3600));
    EXPECT_DOUBLE_EQ(window.width(), at(2 * 3600) - at(0));
}

// With zoom off a drag snaps the marker to the nearest point and reports the
// time under the pointer.
TEST(Graph, DraggingTheMarkerSnapsToTheNearestPointTiesToTheEarlier)
{
    T_GraphWidget graph(nullptr);
    graph.findChild<QCheckBox*>("zoomer_button")->setChecked(false);
    // The first QwtPlotPicker among the canvas children is expected to be the graph's own.
    auto* picker =
        dynamic_cast<T_GraphWidget::T_PlotPicker*>(graph.get_plot()->canvas()->findChildren<QwtPlotPicker*>().value(0));
    ASSERT_TRUE(picker);
    QSignalSpy selected(&graph, &T_GraphWidget::date_selected);

    // With no curve there is nothing to snap to, so no signal is sent and the marker stays at 0.
    emit picker->moved(QPointF(at(600), 5));
    EXPECT_EQ(selected.count(), 0);
    EXPECT_DOUBLE_EQ(marker_x(graph), 0);

    graph.do_plot(series(3), "b", 1800); // points 0, 900, 1800, 2700, 3600
    graph.do_plot(series(2, 600), "a",
                  1200); // points 0, 600 (the first by title)
    // 300 s is equally far from curve a's points at 0 and 600, and the tie goes to the earlier
    // one, 0. The signal still carries the pointer's own time, 300 s.
    emit picker->moved(QPointF(at(300), 5));
    EXPECT_DOUBLE_EQ(marker_x(graph), at(0));
    ASSERT_EQ(selected.count(), 1);
    EXPECT_EQ(selected.at(0).at(0).toDateTime(), t0.addSecs(300));
    // Only curve a is searched: 301 s is nearer 600 than 0. Even 5000 s gives 600 rather than
    // curve b's 3600.
    EXPECT_DOUBLE_EQ(graph.get_closest({at(301), 0}), at(600));
    EXPECT_DOUBLE_EQ(graph.get_closest({at(5000), 0}), at(600));
    graph.clear();
    // With no curve the result is -1.
    EXPECT_EQ(graph.get_closest({at(0), 0}), -1);
}

// A lone timestamp, an inverted and an empty range all plot and zoom to
// something finite.
TEST(Graph, ALoneTimestampAndBadRangesFallBackToTheWholeSpan)
{
    T_GraphWidget graph(nullptr);
    graph.show_range(t0, t0.addSecs(60));
    graph.do_plot(series(1), "P+", 30);
    graph.resize(800, 300);
    graph.show();
    // Three bad ranges: equal ends, swapped ends, and an invalid start. Each must still give a
    // window strictly around the single sample.
    for (const auto& [from, to] : {std::pair{t0, t0}, std::pair{t0.addSecs(60), t0}, std::pair{QDateTime(), t0}}) {
        graph.show_range(from, to);
        const QRectF window = graph.get_zoomer()->zoomRect();
        EXPECT_LT(window.left(), at(0));
        EXPECT_GT(window.right(), at(0));
    }
    // Two samples 30 s apart and a 15 s range: the window must still have a positive width.
    graph.do_plot(series(2, 30), "Q+", 30);
    graph.show_range(t0, t0.addSecs(15));
    EXPECT_GT(graph.get_zoomer()->zoomRect().width(), 0);
}

// ================= zoomer =================

class ZoomerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        plot.resize(600, 400);
        plot.setAxisScale(QwtPlot::xBottom, 0, 1000);
        plot.setAxisScale(QwtPlot::yLeft, 0, 10);
        plot.replot();
        // The canvas owns it, so it is freed with the plot and needs no delete.
        zoomer = new ScrollZoomer(QwtPlot::xBottom, QwtPlot::yLeft, plot.canvas());
        // Makes the current 0..1000 by 0..10 scales the zoom base, against which bar positions are
        // measured.
        zoomer->setZoomBase(false);
    }

    // Null until the zoomer first creates a bar.
    ScrollBar* bar() const { return plot.canvas()->findChild<ScrollBar*>(); }
    // The canvas margin on the top side, which grows while the horizontal bar is shown.
    int top_margin() const { return plot.plotLayout()->canvasMargin(QwtPlot::xTop); }

    QwtPlot plot;
    ScrollZoomer* zoomer = nullptr; // child of the canvas
};

TEST_F(ZoomerTest, ATenthOfTheBaseShowsACentredBarAndKeepsTheValues)
{
    EXPECT_EQ(bar(), nullptr);
    // Worked example: the bar measures the base width in 1 000 000 units. A width of 100 out of
    // 1000 gives a page step of 100 000, and the window centre at 500 gives a value of 500 000.
    // The y range stays at the full 0..10.
    zoomer->zoom(QRectF(450, 2, 100, 3));
    ScrollBar* shown = bar();
    ASSERT_TRUE(shown);
    EXPECT_TRUE(shown->isVisibleTo(plot.canvas()));
    EXPECT_EQ(shown->orientation(), Qt::Horizontal);
    EXPECT_EQ(shown->pageStep(), 100000);
    EXPECT_EQ(shown->singleStep(), 500);
    EXPECT_EQ(shown->value(), 500000);
    EXPECT_EQ(zoomer->zoomRect(), QRectF(450, 0, 100, 10));
    EXPECT_EQ(shown->y(), plot.canvas()->contentsRect().top());

    QSignalSpy zoomed(zoomer, &QwtPlotZoomer::zoomed);
    // Value 300 000 puts the centre at 300, so the window becomes 250..350 and zoomed is emitted
    // once.
    shown->setValue(300000);
    EXPECT_EQ(zoomer->zoomRect(), QRectF(250, 0, 100, 10));
    ASSERT_EQ(zoomed.count(), 1);
    EXPECT_EQ(zoomed.at(0).at(0).toRectF(), QRectF(250, 0, 100, 10));
}

TEST_F(ZoomerTest, UnzoomingRestoresTheCanvasMarginAfterAnyNumberOfBars)
{
    const int margin = top_margin();
    // Each round zooms twice and then unzooms. The margin must grow by the bar's extent once, not
    // once per zoom, and return exactly to its old size on unzoom, even after updateScrollBars.
    for (int i = 0; i < 3; ++i) {
        zoomer->zoom(QRectF(100 * i, 0, 200, 10));
        ASSERT_TRUE(bar());
        EXPECT_EQ(top_margin(), margin + bar()->extent());
        zoomer->zoom(QRectF(100 * i + 50, 0, 100, 10));
        EXPECT_EQ(top_margin(), margin + bar()->extent());
        zoomer->zoom(0);
        EXPECT_FALSE(bar()->isVisibleTo(plot.canvas()));
        EXPECT_EQ(top_margin(), margin);
        zoomer->updateScrollBars();
        EXPECT_EQ(top_margin(), margin);
    }
}

TEST_F(ZoomerTest, ADecreasingAxisGivesAnInvertedBarWithRangesInValueOrder)
{
    plot.setAxisScale(QwtPlot::xBottom, 1000, 0);
    plot.replot();
    zoomer->setZoomBase(false);
    zoomer->zoom(QRectF(100, 0, 100, 10));
    ScrollBar* shown = bar();
    ASSERT_TRUE(shown);
    EXPECT_TRUE(shown->isInverted());
    // The rect 100..200 is centred at 150, and the inverted bar counts from the far end, giving 1
    // 000 000 - 150 000.
    EXPECT_EQ(shown->value(), 1000000 - 150000);

    QSignalSpy moved(shown, qOverload<Qt::Orientation, double, double>(&ScrollBar::valueChanged));
    // A value of 500 000 from the far end is a centre of 500, so the emitted range is 450..550 in
    // increasing order.
    shown->setValue(1000000 - 500000);
    ASSERT_EQ(moved.count(), 1);
    EXPECT_DOUBLE_EQ(moved.at(0).at(1).toDouble(), 450);
    EXPECT_DOUBLE_EQ(moved.at(0).at(2).toDouble(), 550);
}

TEST(ScrollBarTest, SetBaseWithThePresentBaseAndMoveSliderEmitNothing)
{
    ScrollBar bar(Qt::Horizontal, nullptr);
    // A new bar starts with both bounds at 500 000 and a step of 5 000.
    EXPECT_EQ(bar.minimum(), 500000);
    EXPECT_EQ(bar.maximum(), 500000);
    EXPECT_EQ(bar.singleStep(), 5000);
    QSignalSpy changed(&bar, qOverload<Qt::Orientation, double, double>(&ScrollBar::valueChanged));
    bar.setBase(0, 1);
    bar.setBase(0, 200);
    bar.moveSlider(20, 40);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_DOUBLE_EQ(bar.minSliderValue(), 20);
    EXPECT_DOUBLE_EQ(bar.maxSliderValue(), 40);
    // A zero-width base and slider must emit nothing either.
    bar.setBase(5, 5);
    bar.moveSlider(5, 5);
    EXPECT_EQ(changed.count(), 0);
}

// ================= picture =================

TEST(Graph, ThreeCurvesZoomedWithTheScrollBarInAPicture)
{
    T_GraphWidget graph(nullptr);
    graph.resize(900, 360);
    graph.show();
    T_GraphWidget::T_Samples active;
    T_GraphWidget::T_Samples reactive;
    T_GraphWidget::T_Samples voltage;
    // Values repeat every 12, 7 and 5 samples, so the three curves differ in shape.
    for (int i = 0; i < 96; ++i) {
        const QDateTime time = t0.addSecs(i * 1800);
        active.append({time, 2.0 + (i % 12) * 0.35});
        reactive.append({time, 1.0 + (i % 7) * 0.2});
        voltage.append({time, 3.2 - (i % 5) * 0.3});
    }
    graph.do_plot(active, "A+ кВт", 1800);
    graph.do_plot(reactive, "R+ квар", 1800);
    graph.do_plot(voltage, "P- кВт", 1800);
    graph.show_range(t0, t0.addSecs(95 * 1800));
    // Zooms the time axis to 10 h..16 h of the 47.5 h span, narrow enough for the horizontal bar
    // to appear.
    graph.get_zoomer()->zoom(QRectF(at(10 * 3600), 0, at(16 * 3600) - at(10 * 3600), 1));
    graph.set_current(t0.addSecs(13 * 3600));
    ASSERT_TRUE(gui_test::wait_until([&] { return graph.isVisible(); }));
    ScrollBar* bar = graph.get_zoomer()->scrollBar(Qt::Horizontal);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_FALSE(graph.get_zoomer()->scrollBar(Qt::Vertical)->isVisible());
    EXPECT_TRUE(graph.grab().toImage().save(QDir(TestPath_ShotDir()).filePath("ovra-profile-graph.png")));
}

} // namespace
