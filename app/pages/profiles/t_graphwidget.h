#pragma once

#include "common/t_roundwidget.h"

#include <QDateTime>
#include <QMap>
#include <QPair>
#include <QPointF>
#include <QRectF>
#include <QSharedPointer>
#include <QString>
#include <QVariant>
#include <QVector>
#include <QWidget>

#include <qwt_plot.h>
#include <qwt_plot_picker.h>

#include <cstdint>
#include <memory>

class QResizeEvent;
class QwtLegend;
class QwtPickerDragPointMachine;
class QwtPlotCurve;
class QwtPlotGrid;
class QwtPlotMagnifier;
class QwtPlotMarker;
class QwtPlotPanner;
class QwtPlotTextLabel;
class ScrollZoomer;

namespace Ui {
class T_GraphWidget;
}

namespace Korvel::GUI {

// The load profile over time: one stepped curve per column, a marker on the row
// chosen in the table, a checkable legend that hides curves, and a zoomed,
// scrolled, panned and magnified time axis. Its texts are Russian whatever the
// machine's locale; without a curve it says it has no data.
class T_GraphWidget : public QWidget {
    Q_OBJECT

public:
    using T_Samples = QVector<QPair<QDateTime, double>>;

    // Spaces the time labels to the canvas width after each resize.
    class T_Plot : public QwtPlot {
    public:
        explicit T_Plot(QWidget* parent);
        void set_preffered_labels();
        void do_replot();

    protected:
        void resizeEvent(QResizeEvent* event) override;
    };

    // Shows date, time and value at the pointer.
    class T_PlotPicker : public QwtPlotPicker {
    public:
        using QwtPlotPicker::QwtPlotPicker;

    protected:
        QwtText trackerTextF(const QPointF& pos) const override;
    };

    explicit T_GraphWidget(QWidget* parent);
    ~T_GraphWidget() override;

    // Adds the curve title, or replaces the curve of that title. samples in time
    // order; period_seconds the capture period: each value is drawn flat for half
    // of it before the curve steps to the next.
    void do_plot(const T_Samples& samples, const QString& title, uint32_t period_seconds);
    // Removes every curve and says there is no data; the time span plotted so far stays.
    void clear();
    // An empty, inverted or invalid range shows the whole span plotted.
    void show_range(const QDateTime& from, const QDateTime& to);
    int get_canvas_width() const;
    void set_plot_bar(Qt::Orientation orientation, E_SliderPosition position, bool apply);

    // The x of the point of the first curve (smallest title) nearest to point's
    // x; -1 without one.
    double get_closest(const QPointF& point) const;

    QwtPlot* get_plot() const;
    ScrollZoomer* get_zoomer() const { return zoomer; }

signals:
    void date_selected(QDateTime date_time);

public slots:
    // An invalid time is ignored.
    void set_current(QDateTime date_time);
    void zooming(QRectF rect);

private slots:
    void legend_item_checked(const QVariant& info, bool checked, int index);
    void set_marker_position(const QPointF& point);
    void zoomer_toggled(bool on);

private:
    QColor generate_color();
    // Says there is no data, the scales' labels blank, or takes that back.
    void set_empty(bool empty);
    // [min_time, max_time] in plot doubles, widened when both are one instant.
    QRectF time_span() const;

    // The scales' labels in Russian, blank while the graph is empty.
    class T_DateScaleDraw;
    class T_ValueScaleDraw;

    std::unique_ptr<Ui::T_GraphWidget> ui;
    T_Plot* plot;                      // child widget
    std::unique_ptr<QwtPlotGrid> grid; // the plot deletes no items
    std::unique_ptr<QwtPlotMarker> marker;
    std::unique_ptr<QwtPlotTextLabel> no_data; // on the canvas while no curve is drawn
    QwtLegend* legend;                         // owned by the plot
    T_DateScaleDraw* scale_draw;               // owned by the plot
    T_ValueScaleDraw* value_draw;              // owned by the plot
    T_PlotPicker* picker;                      // child of the canvas
    QwtPickerDragPointMachine* picker_machine; // owned by the picker
    QwtPlotMagnifier* magnifier;               // child of the canvas
    QwtPlotPanner* panner;                     // child of the canvas
    ScrollZoomer* zoomer;                      // child of the canvas
    QMap<QString, QSharedPointer<QwtPlotCurve>> curves;
    QDateTime min_time;
    QDateTime max_time;
    double min_value = 0;
    double max_value = 0;
    uint8_t color_counter = 0;
    uint8_t alpha_counter = 0;
};

} // namespace Korvel::GUI
