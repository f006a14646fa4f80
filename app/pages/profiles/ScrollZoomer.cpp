/*
 * A QwtPlotZoomer that keeps the y range at the zoom base and zooms only along x. It adds
 * ScrollBar widgets on the canvas while the window is narrower than the base. rescale is the hub:
 * when entering or leaving zoom it freezes or restores scale border distances and canvas
 * alignment. updateScrollBars then decides for each orientation whether a bar is needed, shows or
 * hides it while adjusting that axis's canvas margin, and lays the bars and the corner widget out
 * in the canvas contents rect. A bar moved by the user feeds back through scrollBarMoved into
 * moveTo. Canvas resizes lay the bars out again through eventFilter.
 */
#include "pages/profiles/ScrollZoomer.h"

#include "pages/profiles/ScrollBar.h"

#include <QDateTime>
#include <QEvent>
#include <QResizeEvent>

#include <qwt_date.h>
#include <qwt_plot.h>
#include <qwt_plot_layout.h>
#include <qwt_scale_div.h>
#include <qwt_scale_widget.h>

namespace {

const QString format = QStringLiteral("dd.MM.yyyy hh:mm:ss");

int oppositeAxis(int axis)
{
    switch (axis) {
    case QwtPlot::yLeft:
        return QwtPlot::yRight;
    case QwtPlot::yRight:
        return QwtPlot::yLeft;
    case QwtPlot::xBottom:
        return QwtPlot::xTop;
    case QwtPlot::xTop:
        return QwtPlot::xBottom;
    default:
        return axis;
    }
}

} // namespace

ScrollZoomer::ScrollZoomer(int xAxis, int yAxis, QWidget* canvas) : QwtPlotZoomer(xAxis, yAxis, canvas, true)
{
    // Without a canvas no scroll data exist. Every lookup through scrollData then yields null, and
    // the bar methods do nothing for either orientation.
    if (!canvas)
        return;
    h_scroll_data = std::make_unique<S_ScrollData>();
    v_scroll_data = std::make_unique<S_ScrollData>();
}

ScrollZoomer::~ScrollZoomer()
{
    // QPointer gives null once the canvas has destroyed these children, so each delete only
    // reaches widgets that are still alive.
    delete corner_widget.data();
    if (v_scroll_data)
        delete v_scroll_data->scroll_bar.data();
    v_scroll_data.reset();
    if (h_scroll_data)
        delete h_scroll_data->scroll_bar.data();
    h_scroll_data.reset();
}

void ScrollZoomer::setCornerWidget(QWidget* widget)
{
    if (widget == corner_widget)
        return;
    // The new widget is reparented to the canvas, where the bars are laid out, before the old one
    // is deleted.
    if (canvas() && widget)
        widget->setParent(canvas());
    delete corner_widget.data();
    corner_widget = widget;
    updateScrollBars();
}

QWidget* ScrollZoomer::cornerWidget()
{
    // Created on first need, filled with the plot's palette so the square between the bars matches
    // the plot.
    if (!corner_widget && canvas()) {
        corner_widget = new QWidget(canvas());
        corner_widget->setAutoFillBackground(true);
        if (plot())
            corner_widget->setPalette(plot()->palette());
    }
    return corner_widget;
}

ScrollBar* ScrollZoomer::scrollBar(Qt::Orientation orientation)
{
    S_ScrollData* data = scrollData(orientation);
    if (!data || !canvas())
        return nullptr;
    if (!data->scroll_bar) {
        data->scroll_bar = new ScrollBar(orientation, canvas());
        data->scroll_bar->hide();
        // moveSlider blocks signals, so this connection carries only moves made on the bar itself.
        connect(data->scroll_bar, qOverload<Qt::Orientation, double, double>(&ScrollBar::valueChanged), this,
                &ScrollZoomer::scrollBarMoved);
    }
    return data->scroll_bar;
}

ScrollZoomer::S_ScrollData* ScrollZoomer::scrollData(Qt::Orientation orientation) const
{
    return orientation == Qt::Horizontal ? h_scroll_data.get() : v_scroll_data.get();
}

int ScrollZoomer::scrollBarAxis(Qt::Orientation orientation) const
{
    const int axis = orientation == Qt::Horizontal ? xAxis() : yAxis();
    const S_ScrollData* data = scrollData(orientation);
    // OppositeToScale, the default, places the bar along the opposite axis; for example, xBottom
    // gives xTop.
    return data && data->position == OppositeToScale ? oppositeAxis(axis) : axis;
}

bool ScrollZoomer::needScrollBar(Qt::Orientation orientation) const
{
    const S_ScrollData* data = scrollData(orientation);
    if (!data || data->mode == Qt::ScrollBarAlwaysOff)
        return false;
    if (data->mode == Qt::ScrollBarAlwaysOn)
        return true;
    // ScrollBarAsNeeded: a bar shows only while the zoom rect falls short of the base on at least
    // one side of that orientation.
    const QRectF base = zoomBase();
    const QRectF shown = zoomRect();
    if (orientation == Qt::Horizontal)
        return shown.left() > base.left() || shown.right() < base.right();
    return shown.top() > base.top() || shown.bottom() < base.bottom();
}

void ScrollZoomer::showScrollBar(Qt::Orientation orientation, bool show)
{
    S_ScrollData* data = scrollData(orientation);
    QwtPlot* const owner = plot();
    if (!owner || !data)
        return;
    const int axis = scrollBarAxis(orientation);
    QwtPlotLayout* const layout = owner->plotLayout();
    if (show) {
        ScrollBar* bar = scrollBar(orientation);
        const bool horizontal = orientation == Qt::Horizontal;
        const QwtScaleDiv& division = owner->axisScaleDiv(horizontal ? xAxis() : yAxis());
        const QRectF base = zoomBase();
        const QRectF shown = zoomRect();
        // Palette, direction, base and window are set on every show, because the zoom rect changes
        // with every rescale.
        bar->setPalette(owner->palette());
        bar->setInverted(!division.isIncreasing());
        if (horizontal) {
            bar->setBase(base.left(), base.right());
            bar->moveSlider(shown.left(), shown.right());
        } else {
            bar->setBase(base.top(), base.bottom());
            bar->moveSlider(shown.top(), shown.bottom());
        }
        // The margin grows only on the step from hidden to visible, so repeated calls do not add
        // the extent twice. Hiding subtracts the same extent.
        if (!bar->isVisibleTo(canvas())) {
            bar->show();
            layout->setCanvasMargin(layout->canvasMargin(axis) + bar->extent(), axis);
        }
    } else if (data->scroll_bar && data->scroll_bar->isVisibleTo(canvas())) {
        data->scroll_bar->hide();
        layout->setCanvasMargin(layout->canvasMargin(axis) - data->scroll_bar->extent(), axis);
    }
}

void ScrollZoomer::updateScrollBars()
{
    if (!canvas())
        return;
    const bool horizontal = needScrollBar(Qt::Horizontal);
    const bool vertical = needScrollBar(Qt::Vertical);
    showScrollBar(Qt::Horizontal, horizontal);
    showScrollBar(Qt::Vertical, vertical);
    // The corner widget fills the square where the two bars meet, which exists only when both are
    // shown.
    if (horizontal && vertical)
        cornerWidget()->show();
    else if (corner_widget)
        corner_widget->hide();
    // The bars are placed before updateLayout, which recomputes the plot with the changed canvas
    // margins.
    layoutScrollBars(canvas()->contentsRect());
    if (plot())
        plot()->updateLayout();
}

void ScrollZoomer::layoutScrollBars(const QRect& rect)
{
    const auto visible_bar = [this](Qt::Orientation orientation) -> ScrollBar* {
        const S_ScrollData* data = scrollData(orientation);
        return data && data->scroll_bar && data->scroll_bar->isVisibleTo(canvas()) ? data->scroll_bar.data() : nullptr;
    };
    ScrollBar* const h_bar = visible_bar(Qt::Horizontal);
    ScrollBar* const v_bar = visible_bar(Qt::Vertical);
    const int hdim = h_bar ? h_bar->extent() : 0;
    const int vdim = v_bar ? v_bar->extent() : 0;
    const int h_axis = scrollBarAxis(Qt::Horizontal);
    const int v_axis = scrollBarAxis(Qt::Vertical);

    if (h_bar) {
        int x = rect.x();
        int width = rect.width();
        // With both bars shown, the horizontal bar loses the vertical bar's width and shifts right
        // when the vertical bar sits on the left.
        if (v_bar) {
            width -= vdim;
            if (v_axis == QwtPlot::yLeft)
                x += vdim;
        }
        // rect.bottom() is inclusive, hence the +1. Worked example: bottom 299 and extent 16 give
        // y 284, so the bar covers rows 284..299.
        const int y = h_axis == QwtPlot::xTop ? rect.top() : rect.bottom() - hdim + 1;
        h_bar->setGeometry(x, y, width, hdim);
    }
    if (v_bar) {
        int y = rect.y();
        int height = rect.height();
        if (h_bar) {
            height -= hdim;
            if (h_axis == QwtPlot::xTop)
                y += hdim;
        }
        const int x = v_axis == QwtPlot::yLeft ? rect.left() : rect.right() - vdim + 1;
        v_bar->setGeometry(x, y, vdim, height);
    }
    // The corner sits at the vertical bar's x and the horizontal bar's y, with both bars'
    // thicknesses as its size.
    if (h_bar && v_bar && corner_widget)
        corner_widget->setGeometry(v_bar->geometry().x(), h_bar->geometry().y(), vdim, hdim);
}

// Only the window's start is used, because moveTo keeps the zoom rect's size, so the end follows
// from the start.
void ScrollZoomer::scrollBarMoved(Qt::Orientation o, double min, double)
{
    QRectF rect = zoomRect();
    if (o == Qt::Horizontal)
        rect.moveLeft(min);
    else
        rect.moveTop(min);
    moveTo(rect.topLeft());
    emit zoomed(zoomRect());
}

void ScrollZoomer::zoom(const QRectF& rect)
{
    const QRectF base = zoomBase();
    // Worked example: a drag over x 10..20 and y 5..8 on a base with y 0..100 zooms to x 10..20
    // and y 0..100.
    QwtPlotZoomer::zoom(QRectF(rect.left(), base.top(), rect.width(), base.height()));
}

void ScrollZoomer::rescale()
{
    QwtPlot* const owner = plot();
    if (owner) {
        QwtScaleWidget* const x_scale = owner->axisWidget(xAxis());
        QwtScaleWidget* const y_scale = owner->axisWidget(yAxis());
        QwtPlotLayout* const layout = owner->plotLayout();
        // Leaving the base (index 0) turns the border distance hints into minimum distances, and
        // saves and then disables canvas alignment. Returning to index 0 resets the distances and
        // restores the saved alignment. in_zoom makes each transition happen once, however many
        // zoom steps lie between.
        if (zoomRectIndex() != 0 && !in_zoom) {
            // Fixed border distances and no alignment: the canvas keeps its size
            // while the window scrolls.
            int start = 0;
            int end = 0;
            x_scale->getBorderDistHint(start, end);
            x_scale->setMinBorderDist(start, end);
            y_scale->getBorderDistHint(start, end);
            y_scale->setMinBorderDist(start, end);
            for (int axis = 0; axis < QwtPlot::axisCnt; ++axis) {
                align_canvas_to_scales[static_cast<size_t>(axis)] = layout->alignCanvasToScale(axis);
                layout->setAlignCanvasToScale(axis, false);
            }
            in_zoom = true;
        } else if (zoomRectIndex() == 0 && in_zoom) {
            x_scale->setMinBorderDist(0, 0);
            y_scale->setMinBorderDist(0, 0);
            for (int axis = 0; axis < QwtPlot::axisCnt; ++axis)
                layout->setAlignCanvasToScale(axis, align_canvas_to_scales[static_cast<size_t>(axis)]);
            in_zoom = false;
        }
    }
    // The base rescale runs after the layout is frozen or restored, and the bars then follow the
    // new zoom rect.
    QwtPlotZoomer::rescale();
    updateScrollBars();
}

bool ScrollZoomer::eventFilter(QObject* object, QEvent* event)
{
    // The contents rect is built from the event's new size, with inclusive right and bottom edges,
    // hence the -1.
    if (object && object == canvas() && event->type() == QEvent::Resize) {
        const QMargins margins = canvas()->contentsMargins();
        const QSize size = static_cast<QResizeEvent*>(event)->size();
        layoutScrollBars(QRect(QPoint(margins.left(), margins.top()),
                               QPoint(size.width() - margins.right() - 1, size.height() - margins.bottom() - 1)));
    }
    return QwtPlotZoomer::eventFilter(object, event);
}

QwtText ScrollZoomer::trackerTextF(const QPointF& pos) const
{
    // x is read as a QwtDate time value in local time and printed with format; y is printed with
    // six significant digits.
    return QwtDate::toDateTime(pos.x(), Qt::LocalTime).toString(format) + QStringLiteral(", ") +
           QString::number(pos.y(), 'g', 6);
}
