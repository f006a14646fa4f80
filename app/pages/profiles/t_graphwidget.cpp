/*
 * Plots time series with Qwt. do_plot turns each series into a step curve keyed by its title,
 * gives it the next colour of a fixed cycle, and widens the shared time span and value bounds.
 * clear drops the curves and resets these. The axis labels are drawn through the Russian locale
 * and blanked, with a no-data label shown, while no curve is present. A checkbox switches between
 * zoom mode and pan mode; in pan mode the picker snaps the marker to the nearest sample of the
 * first curve and emits the picked date. show_range and set_current move the zoomer's window from
 * outside. The widget owns its plot items, since the plot's auto delete is off, and releases them
 * in the destructor.
 */
#include "pages/profiles/t_graphwidget.h"

#include "pages/profiles/ScrollZoomer.h"
#include "ui_t_graphwidget.h"

#include <QDebug>
#include <QLocale>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>

#include <qwt_date.h>
#include <qwt_date_scale_draw.h>
#include <qwt_date_scale_engine.h>
#include <qwt_legend.h>
#include <qwt_picker_machine.h>
#include <qwt_plot_canvas.h>
#include <qwt_plot_curve.h>
#include <qwt_plot_grid.h>
#include <qwt_plot_magnifier.h>
#include <qwt_plot_marker.h>
#include <qwt_plot_panner.h>
#include <qwt_plot_textlabel.h>
#include <qwt_scale_draw.h>
#include <qwt_scale_widget.h>
#include <qwt_text.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace Korvel::GUI {

namespace {

// The base colours that generate_color walks in order; after each full pass the next alpha in
// alphas is applied.
constexpr std::array<QRgb, 24> colors{0x3B14AF, 0xFFD200, 0x43FC00, 0xFC0006, 0x530FAD, 0xFFE900, 0x00AD67, 0xFF4500,
                                      0x7109AA, 0xFFF500, 0x01939A, 0xFF6F00, 0xA900A2, 0xF0FC00, 0x0C5CA5, 0xFF9000,
                                      0xCC0074, 0xC9F500, 0x1240AB, 0xFFAA00, 0xE20048, 0x67E300, 0x1B1BB2, 0xFFBF00};
constexpr std::array<int, 7> alphas{255, 100, 177, 216, 138, 50, 75};

const QString x_date_time_format = QStringLiteral("dd.MM.yyyy\nhh:mm:ss");
const QString week_format = QStringLiteral("dd MMM yyyy");
const QString no_data_txt = QStringLiteral("Нет данных");

// A lone instant is shown with a minute around it.
constexpr double lone_instant_margin_ms = 60 * 1000.0;

// Qwt stores times as milliseconds since the epoch, so every x value and margin in this file is in
// milliseconds.
double to_plot(const QDateTime& date_time)
{
    return QwtDate::toDouble(date_time);
}

QDateTime from_plot(double x)
{
    // Local time matches the scale engine and scale draw, which are both built with Qt::LocalTime.
    return QwtDate::toDateTime(x, Qt::LocalTime);
}

// The graph speaks Russian whatever the machine's locale, as the rest of the program does: day and month names,
// number grouping and the decimal sign.
QLocale russian()
{
    return QLocale(QLocale::Russian, QLocale::Russia);
}

// A blank label keeps the room of its text: an empty graph keeps the size it has with curves.
QwtText shown_or_blank(const QString& text, bool blank)
{
    QwtText label(text);
    if (blank)
        label.setColor(Qt::transparent);
    return label;
}

} // namespace

class T_GraphWidget::T_DateScaleDraw : public QwtDateScaleDraw {
public:
    using QwtDateScaleDraw::QwtDateScaleDraw;

    void set_blank(bool on)
    {
        blank = on;
        // Qwt caches the drawn labels, so without this the old colour would stay until the scale
        // changes.
        invalidateCache();
    }

    // Qwt's own label takes the machine's locale.
    QwtText label(double value) const override
    {
        const QDateTime time = toDateTime(value);
        // The interval of the current scale division chooses the format, so zooming in can switch
        // the labels from months to days or hours.
        const QwtDate::IntervalType interval = intervalType(scaleDiv());
        // A month alone is named as it stands ("май 2026"); a date's format gives it as in a date ("мая").
        if (interval == QwtDate::Month)
            return shown_or_blank(russian().standaloneMonthName(time.date().month(), QLocale::ShortFormat) +
                                      QLatin1Char(' ') + QString::number(time.date().year()),
                                  blank);
        // dateFormatOfDate returns the formats set in the constructor for hours and weeks, and
        // Qwt's defaults for the other intervals.
        return shown_or_blank(russian().toString(time, dateFormatOfDate(time, interval)), blank);
    }

private:
    bool blank = false;
};

class T_GraphWidget::T_ValueScaleDraw : public QwtScaleDraw {
public:
    void set_blank(bool on)
    {
        blank = on;
        invalidateCache();
    }

    // The Russian locale gives the decimal comma and the digit grouping of the value labels.
    QwtText label(double value) const override { return shown_or_blank(russian().toString(value), blank); }

private:
    bool blank = false;
};

namespace {

void scale_font(QwtPlot& plot, int axis)
{
    QFont font = plot.axisWidget(axis)->font();
    font.setPixelSize(10);
    plot.axisWidget(axis)->setFont(font);
}

} // namespace

// ================= plot =================

T_GraphWidget::T_Plot::T_Plot(QWidget* parent) : QwtPlot(parent)
{
    // Items belong to the graph widget, never to the plot.
    setAutoDelete(false);
}

// Fits the number of major x ticks to the canvas: ticks = width / (1.1 × label width). For
// example, an 800 px canvas with 60 px labels gives 800 / 66 = 12 ticks, and never fewer than 1.
void T_GraphWidget::T_Plot::set_preffered_labels()
{
    const QwtScaleDraw* draw = axisScaleDraw(xBottom);
    if (!draw || !canvas())
        return;
    const int width = canvas()->width();
    const int label = draw->maxLabelWidth(axisWidget(xBottom)->font());
    // A label width of zero would divide by zero just below.
    if (label <= 0)
        return;
    const int ticks = static_cast<int>(width / (label + 0.1 * label));
    setAxisMaxMajor(xBottom, std::max(ticks, 1));
    updateAxes();
}

void T_GraphWidget::T_Plot::do_replot()
{
    set_preffered_labels();
    replot();
    // After every replot the legend scrolls back to its start.
    if (auto* shown_legend = qobject_cast<QwtLegend*>(this->legend()))
        N_WidgetManager::set_bar(shown_legend->horizontalScrollBar(), C_SliderPos_Start);
}

void T_GraphWidget::T_Plot::resizeEvent(QResizeEvent* event)
{
    QwtPlot::resizeEvent(event);
    // Only the tick count is recomputed here; the resize itself leads to the redraw.
    set_preffered_labels();
}

QwtText T_GraphWidget::T_PlotPicker::trackerTextF(const QPointF& pos) const
{
    return from_plot(pos.x()).toString(x_date_time_format) + QLatin1Char('\n') + QString::number(pos.y(), 'g', 6);
}

// ================= graph =================

T_GraphWidget::T_GraphWidget(QWidget* parent) : QWidget(parent), ui(std::make_unique<Ui::T_GraphWidget>())
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("T_GraphWidget"));
    ui->setupUi(this);
    setMinimumHeight(180);

    plot = new T_Plot(this);
    plot->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    ui->verticalLayout->addWidget(plot);

    // The picker always shows the tracker text. Its moved signal reaches set_marker_position only
    // while the zoomer is off; see zoomer_toggled.
    picker = new T_PlotPicker(QwtPlot::xBottom, QwtPlot::yLeft, QwtPicker::CrossRubberBand, QwtPicker::AlwaysOn,
                              plot->canvas());
    picker->setRubberBandPen(QPen(Qt::red));
    picker->setTrackerPen(QPen(Qt::black));
    picker_machine = new QwtPickerDragPointMachine;
    picker->setStateMachine(picker_machine);

    zoomer = new ScrollZoomer(QwtPlot::xBottom, QwtPlot::yLeft, plot->canvas());
    // The picker already shows the position, so a second tracker text from the zoomer is kept off.
    zoomer->setTrackerMode(QwtPicker::AlwaysOff);

    plot->setCanvasBackground(Qt::white);
    grid = std::make_unique<QwtPlotGrid>();
    grid->setPen(QPen(Qt::darkGray, 1, Qt::DashLine));
    grid->attach(plot);

    // Legend items are checkable; legend_item_checked hides a curve while its item is checked.
    legend = new QwtLegend;
    legend->setDefaultItemMode(QwtLegendData::Checkable);
    plot->insertLegend(legend, QwtPlot::RightLegend);
    if (auto* area = legend->findChild<QScrollArea*>()) {
        area->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    }

    // The panner uses the right button and the magnifier the middle button; both act on the x axis
    // only, because the y axis is disabled for them.
    panner = new QwtPlotPanner(plot->canvas());
    panner->setMouseButton(Qt::RightButton);
    panner->setAxisEnabled(QwtPlot::yLeft, false);
    magnifier = new QwtPlotMagnifier(plot->canvas());
    magnifier->setMouseButton(Qt::MiddleButton);
    magnifier->setAxisEnabled(QwtPlot::yLeft, false);

    // The plot takes these drawers in setAxisScaleDraw; the raw pointers are kept so set_empty can
    // blank their labels.
    scale_draw = new T_DateScaleDraw(Qt::LocalTime);
    value_draw = new T_ValueScaleDraw;
    scale_draw->setDateFormat(QwtDate::Hour, x_date_time_format);
    // Qwt writes the week's number through a letter the locale's format does not know: the week's first day.
    scale_draw->setDateFormat(QwtDate::Week, week_format);
    plot->setAxisScaleDraw(QwtPlot::xBottom, scale_draw);
    plot->setAxisScaleDraw(QwtPlot::yLeft, value_draw);
    // Ticks on whole hours, minutes or days, so the time labels read as round
    // times.
    plot->setAxisScaleEngine(QwtPlot::xBottom, new QwtDateScaleEngine(Qt::LocalTime));
    plot->setAxisAutoScale(QwtPlot::yLeft);
    plot->setAxisAutoScale(QwtPlot::xBottom);
    scale_font(*plot, QwtPlot::yLeft);
    scale_font(*plot, QwtPlot::xBottom);

    // The box is checked before zoomer_toggled is connected below, so zoomer_toggled does not run
    // for this initial state.
    ui->zoomer_button->setChecked(true);

    marker = std::make_unique<QwtPlotMarker>();
    marker->setLineStyle(QwtPlotMarker::VLine);
    marker->setLinePen(QPen(Qt::black, 1, Qt::SolidLine));
    marker->attach(plot);

    no_data = std::make_unique<QwtPlotTextLabel>();
    no_data->setText(QwtText(no_data_txt));
    // The graph starts empty: the no-data label is attached and the scale labels are blank.
    set_empty(true);

    plot->do_replot();

    connect(legend, &QwtLegend::checked, this, &T_GraphWidget::legend_item_checked);
    connect(ui->zoomer_button, &QCheckBox::toggled, this, &T_GraphWidget::zoomer_toggled);
    connect(zoomer, &QwtPlotZoomer::zoomed, this, &T_GraphWidget::zooming);
}

T_GraphWidget::~T_GraphWidget()
{
    qDebug() << "in graph widget dtror start";
    // The curves leave the plot before the plot goes with the child widgets.
    curves.clear();
    no_data.reset();
    marker.reset();
    grid.reset();
    qDebug() << "in graph widget dtror end";
}

QwtPlot* T_GraphWidget::get_plot() const
{
    return plot;
}

// Cycles the colours, then the alphas. The first 24 calls give colours 0 to 23 at alpha 255. The
// 25th call gives colour 0 at alpha 100, and later calls go on from colour 1. Once all seven
// alphas have been used, alpha_counter returns to 0 with alpha 255.
QColor T_GraphWidget::generate_color()
{
    QColor color;
    if (color_counter < colors.size()) {
        color = QColor(colors.at(color_counter));
        ++color_counter;
    } else {
        ++alpha_counter;
        color = QColor(colors.front());
        color_counter = 1;
    }
    if (alpha_counter < alphas.size()) {
        color.setAlpha(alphas.at(alpha_counter));
    } else {
        alpha_counter = 0;
        color.setAlpha(255);
    }
    return color;
}

QRectF T_GraphWidget::time_span() const
{
    double from = to_plot(min_time);
    double to = to_plot(max_time);
    // A single instant, or a span that does not grow, is widened to one minute on each side of it.
    // For example, only time t gives the span [t − 60000, t + 60000].
    if (to <= from) {
        from -= lone_instant_margin_ms;
        to = from + 2 * lone_instant_margin_ms;
    }
    return QRectF(from, 0, to - from, 0);
}

void T_GraphWidget::do_plot(const T_Samples& samples, const QString& title, uint32_t period_seconds)
{
    // An empty series adds no curve and leaves the span and the bounds as they were.
    if (!plot || samples.isEmpty())
        return;
    auto curve = QSharedPointer<QwtPlotCurve>::create(title);
    curve->setPen(QPen(generate_color(), 2, Qt::SolidLine));
    curve->setStyle(QwtPlotCurve::Steps);

    // The series is taken as already sorted by time: only its first and last samples widen the
    // time span.
    const QDateTime& first = samples.constFirst().first;
    const QDateTime& last = samples.constLast().first;
    if (first.isValid() && (!min_time.isValid() || first < min_time))
        min_time = first;
    if (last.isValid() && (!max_time.isValid() || last > max_time))
        max_time = last;

    // Each value holds flat for half a capture period before the step to the
    // next.
    const double half_period_ms = period_seconds * 500.0;
    QVector<QPointF> points;
    // This cannot go negative, because an empty series has already returned above.
    points.reserve(samples.size() * 2 - 1);
    for (int i = 0; i < samples.size(); ++i) {
        const double x = to_plot(samples.at(i).first);
        const double value = samples.at(i).second;
        points.append({x, value});
        if (i + 1 < samples.size())
            points.append({x + half_period_ms, value});
        // After clear the bounds start from zero, so the value range always includes zero.
        min_value = std::min(min_value, value);
        max_value = std::max(max_value, value);
    }
    curve->setSamples(points);
    curve->attach(plot);
    curves.insert(title, curve);
    set_empty(false);

    plot->setAxisAutoScale(QwtPlot::yLeft);
    if (min_time.isValid() && max_time.isValid()) {
        const QRectF span = time_span();
        // The x axis is fixed to the span of all curves plotted since the last clear, while the y
        // axis autoscales.
        plot->setAxisScale(QwtPlot::xBottom, span.left(), span.right());
    }
    plot->updateAxes();
    plot->do_replot();
}

void T_GraphWidget::clear()
{
    curves.clear();
    color_counter = 0;
    alpha_counter = 0;
    min_value = 0;
    max_value = 0;
    set_empty(true);
    // The canvas keeps its last picture until the plot is drawn again.
    plot->replot();
}

// An empty graph names no times and values on its scales: nobody read them.
void T_GraphWidget::set_empty(bool empty)
{
    if (empty)
        no_data->attach(plot);
    else
        no_data->detach();
    scale_draw->set_blank(empty);
    value_draw->set_blank(empty);
    // The axis widgets are repainted so that the blanked or restored labels show at once.
    plot->axisWidget(QwtPlot::xBottom)->update();
    plot->axisWidget(QwtPlot::yLeft)->update();
}

void T_GraphWidget::show_range(const QDateTime& from, const QDateTime& to)
{
    if (!zoomer)
        return;
    double left = to_plot(from);
    double right = to_plot(to);
    // An invalid or reversed range falls back to the full time span; the call does nothing if no
    // time is known yet.
    if (!from.isValid() || !to.isValid() || right <= left) {
        if (!min_time.isValid() || !max_time.isValid())
            return;
        const QRectF span = time_span();
        left = span.left();
        right = span.right();
    }
    // The values plotted, stretched to the window's bounds only where these lie
    // beyond them; lower bound first, so the value axis never turns upside down.
    const QRectF shown = zoomer->zoomRect().normalized();
    const double high = std::max(max_value, shown.top());
    const double low = std::min(min_value, shown.bottom());
    const QRectF range(left, low, right - left, high - low);

    // The previous enabled state is restored afterwards, so a zoomer switched off by the checkbox
    // stays off.
    const bool enabled = zoomer->isEnabled();
    zoomer->setEnabled(true);
    zoomer->setZoomBase(range);
    zoomer->zoom(range);
    zoomer->setEnabled(enabled);
    plot->set_preffered_labels();
}

void T_GraphWidget::set_current(QDateTime date_time)
{
    if (!zoomer || !date_time.isValid())
        return;
    const double x = to_plot(date_time);
    const QRectF shown = zoomer->zoomRect();
    // The window is shifted by the marker's move. For example, with the window [100, 200], the
    // marker at 150 and x = 250, the shift is 100 and the new window is [200, 300]. If the marker
    // was outside the window, the window is centred on x instead.
    if (x < shown.left() || x > shown.right()) {
        // The window follows the marker; a marker that was not in the window yet
        // centres the window on x.
        const double from = marker->xValue();
        const double shift = from >= shown.left() && from <= shown.right() ? x - from : x - shown.center().x();
        const bool enabled = zoomer->isEnabled();
        zoomer->setEnabled(true);
        zoomer->setZoomBase(shown.translated(shift, 0));
        zoomer->moveBy(shift, 0);
        zoomer->setEnabled(enabled);
    }
    marker->setXValue(x);
    plot->do_replot();
}

int T_GraphWidget::get_canvas_width() const
{
    const QRect geometry = plot->canvas()->geometry();
    // Both QRect edges are inclusive, hence the +1.
    return geometry.right() - geometry.left() + 1;
}

void T_GraphWidget::set_plot_bar(Qt::Orientation orientation, E_SliderPosition position, bool apply)
{
    auto* shown_legend = qobject_cast<QwtLegend*>(plot->legend());
    // Only the legend's scroll bars are moved, and only when apply is set.
    if (!apply || !shown_legend)
        return;
    QScrollBar* bar = nullptr;
    if (orientation == Qt::Horizontal)
        bar = shown_legend->horizontalScrollBar();
    else if (orientation == Qt::Vertical)
        bar = shown_legend->verticalScrollBar();
    N_WidgetManager::set_bar(bar, position);
}

// Scans every point of the first curve, including the half-period step points, and returns -1 when
// there is nothing to scan. Distances compare through QDateTime, so they are in whole
// milliseconds, and on a tie the earlier point is kept because the comparison is strict.
double T_GraphWidget::get_closest(const QPointF& point) const
{
    if (curves.isEmpty())
        return -1;
    const QwtPlotCurve* curve = curves.first().data();
    if (!curve || !curve->data() || curve->dataSize() == 0)
        return -1;
    const double target = to_plot(from_plot(point.x()));
    double best = curve->sample(0).x();
    double best_distance = std::fabs(to_plot(from_plot(best)) - target);
    for (size_t i = 1; i < curve->dataSize(); ++i) {
        const double x = curve->sample(static_cast<int>(i)).x();
        const double distance = std::fabs(to_plot(from_plot(x)) - target);
        if (distance < best_distance) {
            best = x;
            best_distance = distance;
        }
    }
    return best;
}

void T_GraphWidget::zooming(QRectF)
{
    // Autoscale returns only when the zoom is back at its base.
    if (zoomer->zoomRectIndex() != 0)
        return;
    plot->setAxisAutoScale(QwtPlot::yLeft);
    plot->setAxisAutoScale(QwtPlot::xBottom);
}

void T_GraphWidget::legend_item_checked(const QVariant& info, bool checked, int)
{
    auto* curve = dynamic_cast<QwtPlotCurve*>(plot->infoToItem(info));
    if (!curve)
        return;
    // A checked legend item means the curve is hidden.
    curve->setVisible(!checked);
    plot->setAxisAutoScale(QwtPlot::yLeft);
    plot->updateAxes();
    plot->do_replot();
}

void T_GraphWidget::set_marker_position(const QPointF& point)
{
    if (curves.isEmpty() || !curves.first())
        return;
    const QDateTime picked = from_plot(point.x());
    const double closest = get_closest(point);
    if (closest != -1)
        marker->setXValue(closest);
    plot->do_replot();
    // The emitted date is the picked position itself, not the sample the marker snapped to.
    emit date_selected(picked);
}

void T_GraphWidget::zoomer_toggled(bool on)
{
    if (!zoomer || !panner)
        return;
    // With the zoomer on, the panner's x axis and the picker's link to the marker are both off.
    // With it off, the panner pans in time and the picker drags the marker. UniqueConnection keeps
    // repeated toggles from adding a second link.
    zoomer->setEnabled(on);
    if (on) {
        panner->setAxisEnabled(QwtPlot::xBottom, false);
        disconnect(picker, qOverload<const QPointF&>(&QwtPlotPicker::moved), this, &T_GraphWidget::set_marker_position);
    } else {
        panner->setAxisEnabled(QwtPlot::xBottom, true);
        connect(picker, qOverload<const QPointF&>(&QwtPlotPicker::moved), this, &T_GraphWidget::set_marker_position,
                Qt::UniqueConnection);
    }
}

} // namespace Korvel::GUI
