#pragma once

#include <QScrollBar>

// A scroll bar over a range of plot values: the whole base range is a fixed
// number of ticks, the slider's page is the visible part, and every move
// reports the visible range in values.
class ScrollBar : public QScrollBar {
    Q_OBJECT

public:
    ScrollBar(Qt::Orientation orientation, QWidget* parent);

    // Ticks run against values (a decreasing scale); the slider is set again for
    // the visible range.
    void setInverted(bool inverted);
    bool isInverted() const { return inverted; }

    double minBaseValue() const { return min_base; }
    double maxBaseValue() const { return max_base; }
    double minSliderValue() const;
    double maxSliderValue() const;

    // The thickness the style gives this bar.
    int extent() const;

signals:
    void sliderMoved(Qt::Orientation orientation, double min, double max);
    void valueChanged(Qt::Orientation orientation, double min, double max);

public slots:
    virtual void setBase(double min, double max);
    // Makes [min, max] the visible range without a signal.
    virtual void moveSlider(double min, double max);

private slots:
    void catchValueChanged(int value);
    void catchSliderMoved(int value);

private:
    struct S_Range {
        double min;
        double max;
    };

    int mapToTick(double value) const;
    double mapFromTick(int tick) const;
    S_Range sliderRange(int value) const;

    bool inverted;
    double min_base = 0;
    double max_base = 1;
    static constexpr int base_ticks = 1000000;
};
