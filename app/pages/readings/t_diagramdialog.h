#pragma once

#include <QDialog>
#include <QPointF>
#include <QString>

#include <qwt_plot.h>

#include <array>
#include <memory>
#include <vector>

class QHBoxLayout;
class QResizeEvent;
class QwtPlotCurve;
class QwtPlotMarker;
class QwtPlotTextLabel;

namespace Korvel::GUI {

// Phase angles in degrees as the readings page collects them; the diagram uses the angles between the
// voltages and those of each current to its voltage.
struct T_DiagramData {
    double u1u2 = 0;
    double u2u3 = 0;
    double u3u1 = 0;
    double i1u1 = 0;
    double i2u2 = 0;
    double i3u3 = 0;
    double u1u3 = 0;
    double u1i1 = 0;
    double u2i2 = 0;
    double u3i3 = 0;
    // Why the phasors cannot be drawn, said in their place; empty when they can.
    QString no_data;

    // No angle the diagram uses was read.
    bool is_zero() const;
    // The two angles point the same way, whole turns and sign aside.
    static bool is_equal(double a, double b);
};

// The power factor, its tangent, and the powers whose signs pick the quadrant.
struct T_PowerData {
    double cos_phi = 0;
    double tan_phi = 0;
    double active_power = 0;
    double reactive_power = 0;
    // Why the triangle cannot be drawn, said in its place; empty when it can.
    QString no_data;
};

// The phasors of the three phase voltages and currents beside the power triangle on its circle, drawn
// once from the values handed in.
class T_DiagramDialog : public QDialog {
    Q_OBJECT

public:
    // A plot that keeps its canvas and itself square, so that circles stay round.
    class Plot : public QwtPlot {
    public:
        explicit Plot(QWidget* parent);

    protected:
        void resizeEvent(QResizeEvent* event) override;
    };

    T_DiagramDialog(QWidget* parent, T_DiagramData data, const T_PowerData& power);
    ~T_DiagramDialog() override;

protected:
    // Keeps the width twice the height.
    void resizeEvent(QResizeEvent* event) override;

private:
    using T_Curves = std::vector<std::unique_ptr<QwtPlotCurve>>;
    struct S_Polar {
        double magnitude;
        double angle;
    };

    void plot_ui(const T_DiagramData& data);
    // Phases A, B and C of the voltages or of the currents.
    void plot_phases(double magnitude, const std::array<double, 3>& angles, const std::array<QString, 3>& labels);
    void plot_power(const T_PowerData& power);
    QPointF plot_cv_line(double magnitude, double angle, Qt::GlobalColor color, const QString& label, int width,
                         bool arrow);
    QPointF plot_marker(const QPointF& point, Qt::GlobalColor color, const QString& label, int width, int index);
    QwtPlotMarker* add_marker(QwtPlot* plot, const QPointF& at, const QString& label);
    void say_no_data(QwtPlot* plot, const QString& text);
    void plot_arrow(QwtPlot* plot, const QPointF& tail, const QPointF& tip, Qt::GlobalColor color);
    void plot_circle(QwtPlot* plot, int radius);
    void plot_line(T_Curves& list, QwtPlot* plot, const QPointF& from, const QPointF& to, Qt::GlobalColor color,
                   int width);
    QPointF plot_active_power_line(double p);
    QPointF plot_reactive_power_line(double q, const QPointF& start);
    void plot_full_power_line(const QPointF& end);

    static QPointF attach_point(double magnitude, double angle);
    static S_Polar get_mag_angle(const QPointF& point);

    QHBoxLayout* horizontalLayout;
    Plot* cv_plot;
    Plot* power_plot;
    // The items are ours: the plots do not delete them, and these lists go before the plots do.
    T_Curves cv_curves;
    T_Curves power_curves;
    T_Curves circles;
    std::vector<std::unique_ptr<QwtPlotMarker>> markers;
    std::vector<std::unique_ptr<QwtPlotTextLabel>> texts;
    T_Curves arrows;
    bool adjusting = false;
};

} // namespace Korvel::GUI
