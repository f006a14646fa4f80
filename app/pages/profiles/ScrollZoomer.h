#pragma once

#include <QPointer>
#include <QRectF>

#include <qwt_plot_zoomer.h>

#include <array>
#include <memory>

class ScrollBar;

// Zooms the time axis of a plot only and, while the window is narrower than the
// zoom base, shows a scroll bar along the canvas that moves the window. The
// canvas keeps its size while zoomed.
class ScrollZoomer : public QwtPlotZoomer {
    Q_OBJECT

public:
    enum ScrollBarPosition { AttachedToScale = 0, OppositeToScale = 1 };

    ScrollZoomer(int xAxis, int yAxis, QWidget* canvas);
    ~ScrollZoomer() override;

    virtual void setCornerWidget(QWidget* widget);
    // The bar of the orientation, created hidden on first use.
    virtual ScrollBar* scrollBar(Qt::Orientation orientation);
    virtual void updateScrollBars();
    virtual void layoutScrollBars(const QRect& rect);

    bool eventFilter(QObject* object, QEvent* event) override;

    using QwtPlotZoomer::zoom;

public slots:
    // Only the time range of rect is taken; the values stay those of the zoom
    // base.
    void zoom(const QRectF& rect) override;

protected:
    QwtText trackerTextF(const QPointF& pos) const override;
    void rescale() override;

private slots:
    void scrollBarMoved(Qt::Orientation o, double min, double max);

private:
    struct S_ScrollData {
        // A child of the canvas as well; forgotten when the canvas lets it go
        // first.
        QPointer<ScrollBar> scroll_bar;
        ScrollBarPosition position = OppositeToScale;
        Qt::ScrollBarPolicy mode = Qt::ScrollBarAsNeeded;
    };

    bool needScrollBar(Qt::Orientation orientation) const;
    int scrollBarAxis(Qt::Orientation orientation) const;
    S_ScrollData* scrollData(Qt::Orientation orientation) const;
    QWidget* cornerWidget();
    // Shows or hides the bar, widening or narrowing its axis's canvas margin by
    // its extent.
    void showScrollBar(Qt::Orientation orientation, bool show);

    QPointer<QWidget> corner_widget;
    std::unique_ptr<S_ScrollData> h_scroll_data;
    std::unique_ptr<S_ScrollData> v_scroll_data;
    bool in_zoom = false;
    std::array<bool, 4> align_canvas_to_scales{};
};
