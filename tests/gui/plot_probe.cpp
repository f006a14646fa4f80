/*
 * Reads back what a Qwt plot draws, so tests can compare plain values instead of plot items.
 * probe_plot walks the plot's attached items in list order and sorts them by type: a curve gives
 * its title, samples and pen, a marker gives its position, label and line pen, and a text label
 * gives its text. Any other item is skipped. labels and marker then search the markers already
 * collected.
 */
#include "plot_probe.h"

#include <QStringList>
#include <QWidget>

#include <qwt_plot.h>
#include <qwt_plot_curve.h>
#include <qwt_plot_marker.h>
#include <qwt_plot_textlabel.h>

#include <cmath>

namespace gui_test {

namespace {

S_ProbedCurve probe_curve(const QwtPlotCurve& curve)
{
    S_ProbedCurve probed{curve.title().text(), {}, curve.pen().color(), curve.pen().widthF()};
    // dataSize is a size_t while sample takes an int, hence the cast on each index.
    for (size_t i = 0; i < curve.dataSize(); ++i)
        probed.samples.append(curve.sample(static_cast<int>(i)));
    return probed;
}

S_ProbedMarker probe_marker(const QwtPlotMarker& marker)
{
    return {marker.value(), marker.label().text(), marker.linePen().color(), marker.linePen().widthF()};
}

} // namespace

QStringList S_ProbedPlot::labels() const
{
    QStringList texts;
    for (const S_ProbedMarker& probed : markers)
        texts << probed.label;
    return texts;
}

const S_ProbedMarker* S_ProbedPlot::marker(const QString& label) const
{
    // The first marker with the label wins when several share it.
    for (const S_ProbedMarker& probed : markers)
        if (probed.label == label)
            return &probed;
    return nullptr;
}

S_ProbedPlot probe_plot(const QwtPlot& plot)
{
    S_ProbedPlot probed;
    probed.title = plot.title().text();
    for (const QwtPlotItem* item : plot.itemList()) {
        // Curve, then marker, then text label are tried in turn; an item matching none of them is
        // left out.
        if (const auto* curve = dynamic_cast<const QwtPlotCurve*>(item))
            probed.curves.push_back(probe_curve(*curve));
        else if (const auto* marker = dynamic_cast<const QwtPlotMarker*>(item))
            probed.markers.push_back(probe_marker(*marker));
        else if (const auto* label = dynamic_cast<const QwtPlotTextLabel*>(item))
            probed.texts << label->text().text();
    }
    return probed;
}

QwtPlot* plot_titled(const QWidget& root, const QString& title)
{
    // The first plot found under root with the title is returned.
    for (QwtPlot* plot : root.findChildren<QwtPlot*>())
        if (plot->title().text() == title)
            return plot;
    return nullptr;
}

bool near(const QPointF& a, const QPointF& b, double tolerance)
{
    // Each axis is compared on its own, so the tolerance is a square around the point, not a
    // circle.
    return std::fabs(a.x() - b.x()) <= tolerance && std::fabs(a.y() - b.y()) <= tolerance;
}

} // namespace gui_test
