/*
 * Draws two diagrams in a modal dialog: the phase voltages and currents as vectors from the
 * origin, and the power triangle on a circle whose radius comes from the power factor. The
 * constructor builds two square plots side by side, draws each once through plot_ui and
 * plot_power, then replots; nothing is redrawn later. Every curve, marker and text is made with
 * make_unique, attached to its plot and kept in one of the dialog's lists. When a diagram's
 * no_data text is set, that text alone fills its canvas. Angles are degrees, counterclockwise from
 * the positive x axis.
 */
#include "pages/readings/t_diagramdialog.h"

#include <QFont>
#include <QHBoxLayout>
#include <QPen>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QResizeEvent>
#include <QScopedValueRollback>
#include <QStringList>
#include <QVector>

#include <qwt_plot_curve.h>
#include <qwt_plot_layout.h>
#include <qwt_plot_marker.h>
#include <qwt_plot_textlabel.h>
#include <qwt_text.h>
#include <qwt_text_label.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>

namespace Korvel::GUI {

namespace {

const QString diagram_window_title = QStringLiteral("Диаграммы");
const QString cv_diagram_title = QStringLiteral("Диаграмма напряжений и токов");
const QString e_diagram_title = QStringLiteral("Диаграмма мощности");
const QStringList quadrant_names{"I", "II", "III", "IV"};

// The diagrams were drawn with this value from the start; their points are kept as they were.
constexpr double pi = 3.14159265;
constexpr double full_turn = 360;
// Angles that differ by less than this point the same way.
constexpr double same_direction = 1e-6;

// Voltages reach the outer circle and currents the inner one; grid lines end on the outer circle
// and the axes run past it.
constexpr double voltage_magnitude = 1000;
constexpr double current_magnitude = 500;
constexpr double grid_magnitude = 1000;
constexpr double axis_magnitude = 1300;
// How far each stacked label sits beyond the point it is measured from, per step of its index.
constexpr double label_step = 100;
constexpr double power_magnitude = 1000;
// A power factor near 0 gives a huge circle; past this radius it only dwarfs the vectors.
constexpr double max_power_radius = 100000;
// One segment per degree; plot_circle makes 361 points so the last meets the first.
constexpr int circle_points = 360;
constexpr double arrow_wing = 100;
constexpr double arrow_spread = 30;
constexpr int thin = 1;
constexpr int bold = 3;
constexpr int title_points = 12;
constexpr int no_data_margin = 12;

double radians(double degrees)
{
    return degrees * pi / 180;
}

double degrees(double radians)
{
    return radians * 180 / pi;
}

// The angle as a direction in [0, 360).
double direction(double angle)
{
    // fmod keeps the sign of its first operand: -30 gives -30 and becomes 330, while 750 gives 30.
    const double turned = std::fmod(angle, full_turn);
    return turned < 0 ? turned + full_turn : turned;
}

// Rejects NaN as well as both infinities.
bool all_finite(std::initializer_list<double> values)
{
    return std::all_of(values.begin(), values.end(), [](double value) { return std::isfinite(value); });
}

QPen pen(Qt::GlobalColor color, int width)
{
    return QPen(QBrush(color), width, Qt::SolidLine);
}

// The curve is attached to the plot but owned by the returned pointer, as the plots do not delete
// their items.
std::unique_ptr<QwtPlotCurve> new_curve(QwtPlot* plot, const QVector<QPointF>& points, Qt::GlobalColor color,
                                        int width)
{
    auto curve = std::make_unique<QwtPlotCurve>();
    curve->setPen(pen(color, width));
    curve->setSamples(points);
    curve->attach(plot);
    return curve;
}

// A text in the canvas that wraps in the canvas's width instead of running past its edges.
class T_CanvasText : public QwtPlotTextLabel {
public:
    // Handing back the whole canvas lets the label's centring and word wrapping work in the full
    // canvas, not in a box sized to the text.
    QRectF textRect(const QRectF& rect, const QSizeF&) const override { return rect; }
};

// Both axes are hidden because each diagram draws its own axis lines.
void prepare_plot(QwtPlot* plot, const QString& title)
{
    plot->setTitle(title);
    plot->titleLabel()->setFont(QFont(QStringLiteral("Times"), title_points));
    plot->enableAxis(QwtPlot::yLeft, false);
    plot->enableAxis(QwtPlot::xBottom, false);
    plot->setSizeIncrement(10, 10);
}

} // namespace

bool T_DiagramData::is_zero() const
{
    // Only the five angles the drawing uses are checked, each for exactly zero.
    return u1i1 == 0 && u1u2 == 0 && u2i2 == 0 && u2u3 == 0 && u3i3 == 0;
}

bool T_DiagramData::is_equal(double a, double b)
{
    // A NaN or infinite angle never matches, so it is never stacked onto another phasor.
    if (!all_finite({a, b}))
        return false;
    // For example, -0.0000005 and 0 give directions 359.9999995 and 0; apart is 359.9999995, the
    // other way round is 0.0000005, below 1e-6, so they match.
    const double apart = std::fabs(direction(a) - direction(b));
    // 359.9999999 and 0 lie side by side across the start of the circle.
    return std::min(apart, full_turn - apart) < same_direction;
}

T_DiagramDialog::Plot::Plot(QWidget* parent)
    : QwtPlot(parent)
{
    // The dialog owns the items and deletes them before the plot goes.
    setAutoDelete(false);
}

void T_DiagramDialog::Plot::resizeEvent(QResizeEvent* event)
{
    QwtPlot::resizeEvent(event);
    // Squaring the plot comes back here once, with a square that then stays.
    QWidget* area = canvas();
    // A canvas 300 wide and 250 high becomes 250 by 250.
    const int canvas_side = std::min(area->width(), area->height());
    area->resize(canvas_side, canvas_side);
    const int side = std::min(event->size().width(), event->size().height());
    resize(side, side);
}

T_DiagramDialog::T_DiagramDialog(QWidget* parent, T_DiagramData data, const T_PowerData& power)
    : QDialog(parent)
    , horizontalLayout(new QHBoxLayout(this))
    , cv_plot(new Plot(this))
    , power_plot(new Plot(this))
{
    setObjectName(QStringLiteral("T_DiagramDialog"));
    resize(664, 340);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    setMinimumSize(660, 340);
    setSizeIncrement(10, 10);
    setBaseSize(664, 339);
    setAutoFillBackground(false);
    setSizeGripEnabled(true);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    const QMargins margins = horizontalLayout->contentsMargins();
    // Only the left and right margins change; top and bottom keep the layout's own.
    horizontalLayout->setContentsMargins(9, margins.top(), 9, margins.bottom());
    setWindowTitle(diagram_window_title);
    setModal(true);

    prepare_plot(cv_plot, cv_diagram_title);
    cv_plot->plotLayout()->setAlignCanvasToScales(true);
    horizontalLayout->addWidget(cv_plot);

    prepare_plot(power_plot, e_diagram_title);
    horizontalLayout->addWidget(power_plot);

    plot_ui(data);
    plot_power(power);
    cv_plot->replot();
    power_plot->replot();
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
}

T_DiagramDialog::~T_DiagramDialog() = default;

void T_DiagramDialog::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // The minimum height can refuse half the width; the refusal comes back as another resize.
    if (adjusting)
        return;
    // The rollback sets adjusting back to false when this call returns, so only resizes raised
    // from within it are let through unanswered.
    const QScopedValueRollback<bool> guard(adjusting, true);
    const int width = event->size().width();
    // For example, a width of 800 asks for 800 by 400; at the minimum width of 660 the asked 330
    // is below the minimum height of 340.
    resize(width, width / 2);
}

void T_DiagramDialog::plot_ui(const T_DiagramData& data)
{
    // A grid without its phasors would pass for a drawing of nothing measured.
    if (!data.no_data.isEmpty()) {
        say_no_data(cv_plot, data.no_data);
        return;
    }
    plot_circle(cv_plot, static_cast<int>(voltage_magnitude));
    plot_circle(cv_plot, static_cast<int>(current_magnitude));
    // Twelve grey lines every 30 degrees out to the voltage circle, then four axis lines every 90
    // degrees.
    for (int angle = 0; angle < full_turn; angle += 30)
        plot_cv_line(grid_magnitude, angle, Qt::gray, QString(), thin, false);
    for (int angle = 0; angle < full_turn; angle += 90)
        plot_cv_line(axis_magnitude, angle, Qt::gray, QString(), thin, false);

    // A reading that is no number places no phasor.
    if (data.is_zero() || !all_finite({data.u1u2, data.u2u3, data.u1i1, data.u2i2, data.u3i3}))
        return;

    // Phase A points straight up; B and C follow from the angles between voltages, and each
    // current is turned from its own voltage. With u1u2 = u2u3 = 120 and u1i1 = 30, Ua is at 90,
    // Ub at 210, Uc at 330 and Ia at 120.
    const double ua = 90;
    const double ub = ua + data.u1u2;
    const double uc = ub + data.u2u3;
    plot_phases(voltage_magnitude, {ua, ub, uc}, {QStringLiteral("Ua"), QStringLiteral("Ub"), QStringLiteral("Uc")});
    plot_phases(current_magnitude, {ua + data.u1i1, ub + data.u2i2, uc + data.u3i3},
                {QStringLiteral("Ia"), QStringLiteral("Ib"), QStringLiteral("Ic")});
}

void T_DiagramDialog::plot_phases(double magnitude, const std::array<double, 3>& angles,
                                  const std::array<QString, 3>& labels)
{
    // A phasor that points where an earlier one does gets only its label, stacked beyond the other's.
    const QPointF a = plot_cv_line(magnitude, angles[0], Qt::yellow, labels[0], bold, true);
    // Each label's position comes back from the call that placed it and is the base for stacking.
    // With all three voltages at one angle, A's label sits at 1100, B's at 1300 and C's at 1600
    // from the origin.
    const bool b_stacked = T_DiagramData::is_equal(angles[1], angles[0]);
    const QPointF b = b_stacked ? plot_marker(a, Qt::green, labels[1], bold, 2)
                                : plot_cv_line(magnitude, angles[1], Qt::green, labels[1], bold, true);
    if (T_DiagramData::is_equal(angles[2], angles[1]))
        plot_marker(b, Qt::red, labels[2], bold, b_stacked ? 3 : 2);
    else if (T_DiagramData::is_equal(angles[2], angles[0]))
        plot_marker(a, Qt::red, labels[2], bold, 2);
    else
        plot_cv_line(magnitude, angles[2], Qt::red, labels[2], bold, true);
}

void T_DiagramDialog::plot_power(const T_PowerData& power)
{
    if (!power.no_data.isEmpty()) {
        say_no_data(power_plot, power.no_data);
        return;
    }
    // The signs of the powers pick the quadrant; a power of exactly zero counts as positive.
    const double p = power.active_power < 0 ? -power_magnitude : power_magnitude;
    const double q = power.tan_phi * (power.reactive_power < 0 ? -power_magnitude : power_magnitude);
    const bool factor_usable = std::isfinite(power.cos_phi) && power.cos_phi != 0;
    // With cos_phi 0.8, tan_phi 0.75, positive active and negative reactive power: p is 1000, q is
    // -750 and the radius is 1250, which is the length of S from the origin to (1000, -750), so S
    // ends on the circle.
    const double radius = std::min(factor_usable ? std::fabs(p / power.cos_phi) : std::fabs(p), max_power_radius);

    plot_circle(power_plot, static_cast<int>(radius));
    // Axis lines run 300 past the circle, and their P and Q labels 400 past it.
    for (int angle = 0; angle < full_turn; angle += 90)
        plot_line(power_curves, power_plot, {0, 0}, attach_point(radius + 300, angle), Qt::gray, thin);

    // Quadrant names sit on the diagonals, inside the circle.
    const double corner = 0.8 * radius;
    const QPointF quadrants[] = {{corner, corner}, {-corner, corner}, {-corner, -corner}, {corner, -corner}};
    for (int i = 0; i < quadrant_names.size(); ++i)
        add_marker(power_plot, quadrants[i], quadrant_names[i]);
    const double axis_end = radius + 400;
    add_marker(power_plot, {axis_end, 0}, QStringLiteral("P+"));
    add_marker(power_plot, {-axis_end, 0}, QStringLiteral("P-"));
    add_marker(power_plot, {0, axis_end}, QStringLiteral("Q+"));
    add_marker(power_plot, {0, -axis_end}, QStringLiteral("Q-"));

    // A factor outside [-1, 1], or no number at all, makes no triangle.
    if (!factor_usable || power.cos_phi > 1 || power.cos_phi < -1 || !std::isfinite(q))
        return;
    const QPointF p_end = plot_active_power_line(p);
    const QPointF q_end = plot_reactive_power_line(q, p_end);
    plot_full_power_line(q_end);
}

QPointF T_DiagramDialog::plot_cv_line(double magnitude, double angle, Qt::GlobalColor color, const QString& label,
                                      int width, bool arrow)
{
    const QPointF end = attach_point(magnitude, angle);
    plot_line(cv_curves, cv_plot, {0, 0}, end, color, width);
    if (arrow)
        plot_arrow(cv_plot, {0, 0}, end, color);
    // Grid lines carry no label and get the origin back, which no caller uses.
    if (label.isEmpty())
        return {0, 0};
    return plot_marker(end, color, label, bold, 1);
}

QPointF T_DiagramDialog::plot_marker(const QPointF& point, Qt::GlobalColor color, const QString& label, int width,
                                     int index)
{
    // Moves the label outward along the point's own direction, label_step times the index further
    // from the origin.
    const S_Polar polar = get_mag_angle(point);
    const QPointF at = attach_point(polar.magnitude + label_step * index, polar.angle);
    add_marker(cv_plot, at, label)->setLinePen(pen(color, width));
    return at;
}

QwtPlotMarker* T_DiagramDialog::add_marker(QwtPlot* plot, const QPointF& at, const QString& label)
{
    auto marker = std::make_unique<QwtPlotMarker>();
    marker->setValue(at);
    marker->setLabel(QwtText(label));
    marker->attach(plot);
    markers.push_back(std::move(marker));
    // The marker stays owned by the list; the pointer is only for setting its pen.
    return markers.back().get();
}

void T_DiagramDialog::say_no_data(QwtPlot* plot, const QString& text)
{
    QwtText said(text);
    said.setRenderFlags(Qt::AlignCenter | Qt::TextWordWrap);
    auto label = std::make_unique<T_CanvasText>();
    label->setText(said);
    label->setMargin(no_data_margin);
    label->attach(plot);
    texts.push_back(std::move(label));
}

void T_DiagramDialog::plot_arrow(QwtPlot* plot, const QPointF& tail, const QPointF& tip, Qt::GlobalColor color)
{
    // back points from the tip toward the tail, so the wings, turned 30 degrees either side of it,
    // trail behind the tip.
    const QPointF back = tail - tip;
    // A vector of no length points nowhere.
    if (back.isNull())
        return;
    // The wings run back from the tip, 30 degrees either side of the shaft, in every quadrant.
    const double shaft = degrees(std::atan2(back.y(), back.x()));
    const auto wing = [&](double turn) {
        const double angle = radians(shaft + turn);
        return tip + QPointF(arrow_wing * std::cos(angle), arrow_wing * std::sin(angle));
    };
    // For a tip at (0, 1000) from the origin, the shaft is at -90 and the wings end near (-50,
    // 913) and (50, 913); one polyline runs tip, wing, tip, wing.
    arrows.push_back(new_curve(plot, {tip, wing(-arrow_spread), tip, wing(arrow_spread)}, color, bold));
}

void T_DiagramDialog::plot_circle(QwtPlot* plot, int radius)
{
    QVector<QPointF> points;
    points.reserve(circle_points + 1);
    for (int step = 0; step <= circle_points; ++step) {
        const double angle = radians(full_turn * step / circle_points);
        points.append({radius * std::cos(angle), radius * std::sin(angle)});
    }
    circles.push_back(new_curve(plot, points, Qt::black, thin));
}

void T_DiagramDialog::plot_line(T_Curves& list, QwtPlot* plot, const QPointF& from, const QPointF& to,
                                Qt::GlobalColor color, int width)
{
    list.push_back(new_curve(plot, {from, to}, color, width));
}

QPointF T_DiagramDialog::plot_active_power_line(double p)
{
    const QPointF end{p, 0};
    plot_line(power_curves, power_plot, {0, 0}, end, Qt::black, bold);
    // The P label sits halfway along the active line, one label_step above the axis.
    add_marker(power_plot, {p * 0.5, label_step}, QStringLiteral("P"));
    plot_arrow(power_plot, {0, 0}, end, Qt::black);
    return end;
}

QPointF T_DiagramDialog::plot_reactive_power_line(double q, const QPointF& start)
{
    // The reactive line stands vertically on the end of the active line.
    const QPointF end(start.x(), q);
    plot_line(power_curves, power_plot, start, end, Qt::black, bold);
    // The Q label goes on the outer side of that line, away from the vertical axis.
    const double x = start.x() < 0 ? start.x() - label_step : start.x() + label_step;
    add_marker(power_plot, {x, (q - start.y()) * 0.5}, QStringLiteral("Q"));
    plot_arrow(power_plot, start, end, Qt::black);
    return end;
}

void T_DiagramDialog::plot_full_power_line(const QPointF& end)
{
    plot_line(power_curves, power_plot, {0, 0}, end, Qt::red, bold);
    // The S label is moved away from the triangle's midpoint toward the side S lies on.
    const double y = end.y() < 0 ? end.y() * 0.5 - label_step : end.y() * 0.5 + label_step;
    add_marker(power_plot, {end.x() * 0.5, y}, QStringLiteral("S"));
    plot_arrow(power_plot, {0, 0}, end, Qt::red);
}

QPointF T_DiagramDialog::attach_point(double magnitude, double angle)
{
    // Polar to Cartesian, the inverse of get_mag_angle.
    return {magnitude * std::cos(radians(angle)), magnitude * std::sin(radians(angle))};
}

T_DiagramDialog::S_Polar T_DiagramDialog::get_mag_angle(const QPointF& point)
{
    const double x = point.x();
    const double y = point.y();
    const double magnitude = std::hypot(x, y);
    if (magnitude == 0)
        return {0, 0};
    // t is the angle from the x axis in the first quadrant, then reflected by the signs: (-1, 1)
    // gives t 45 and a result of 135. With x of zero, y/x is infinite and atan gives 90, so (0,
    // -5) comes out near 270.
    const double t = std::fabs(degrees(std::atan(y / x)));
    if (x >= 0)
        return {magnitude, y >= 0 ? t : full_turn - t};
    return {magnitude, y >= 0 ? 180 - t : 180 + t};
}

} // namespace Korvel::GUI
