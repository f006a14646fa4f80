#pragma once

#include <QColor>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <QVector>

#include <ostream>
#include <vector>

class QWidget;
class QwtPlot;

// Readable failure messages for plot points.
inline void PrintTo(const QPointF& point, std::ostream* os)
{
    *os << '(' << point.x() << ", " << point.y() << ')';
}

namespace gui_test {

// What a plot draws, read back from its attached items in the order they were attached.
struct S_ProbedCurve {
    QString title;
    QVector<QPointF> samples;
    QColor color;
    qreal width = 0;
};

struct S_ProbedMarker {
    QPointF value;
    QString label;
    QColor color; // of the line pen
    qreal width = 0;
};

struct S_ProbedPlot {
    QString title;
    std::vector<S_ProbedCurve> curves;
    std::vector<S_ProbedMarker> markers;
    QStringList texts; // of the text labels on the canvas

    // The markers' labels in order.
    QStringList labels() const;
    // The first marker with the label; nullptr when there is none.
    const S_ProbedMarker* marker(const QString& label) const;
};

S_ProbedPlot probe_plot(const QwtPlot& plot);

// The plot under the widget whose title is the text; nullptr when none is.
QwtPlot* plot_titled(const QWidget& root, const QString& title);

// The points lie within the tolerance of each other.
bool near(const QPointF& a, const QPointF& b, double tolerance = 1e-3);

} // namespace gui_test
