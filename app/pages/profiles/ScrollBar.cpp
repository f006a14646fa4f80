/*
 * Maps a double-valued base range onto a fixed scale of base_ticks integer ticks, so that a
 * QScrollBar can show a window of that range. moveSlider turns a window given in values into a
 * page step, a tick range and a centre tick. sliderRange turns a tick back into a window. The two
 * private slots use sliderRange to re-emit Qt's integer signals as value ranges. Inversion mirrors
 * ticks about base_ticks, so a decreasing scale still scrolls in the direction of its values.
 */
#include "pages/profiles/ScrollBar.h"

#include <QStyle>
#include <QStyleOptionSlider>

#include <algorithm>
#include <cmath>
#include <limits>

ScrollBar::ScrollBar(Qt::Orientation orientation, QWidget* parent)
    : QScrollBar(orientation, parent), inverted(orientation == Qt::Vertical)
{
    // Starts with the whole base shown, so the page spans every tick.
    moveSlider(min_base, max_base);
    connect(this, &QAbstractSlider::sliderMoved, this, &ScrollBar::catchSliderMoved);
    connect(this, &QAbstractSlider::valueChanged, this, &ScrollBar::catchValueChanged);
}

void ScrollBar::setInverted(bool on)
{
    if (inverted == on)
        return;
    // The window is read under the old direction before the flip, then set again, so the same
    // values stay visible.
    const S_Range shown = sliderRange(value());
    inverted = on;
    moveSlider(shown.min, shown.max);
}

void ScrollBar::setBase(double min, double max)
{
    if (min == min_base && max == max_base)
        return;
    min_base = min;
    max_base = max;
    // Keeps the current window in values and recomputes its ticks against the new base.
    moveSlider(minSliderValue(), maxSliderValue());
}

void ScrollBar::moveSlider(double min, double max)
{
    const double span = max_base - min_base;
    // A base of no width has nothing to scroll: the slider covers it all.
    const double share = span != 0 ? (max - min) / span : 1.0;
    // Worked example: a base of 0..10 with a window of 2..4 gives a share of 0.2 and 200000 ticks.
    // The range becomes 100000..900000, so the centred page never leaves the scale, and the centre
    // tick is 300000.
    const double ticks_value = std::floor(share * base_ticks + 0.5);
    const int ticks =
        std::isfinite(ticks_value) ? static_cast<int>(std::clamp(ticks_value, 0.0, double(base_ticks))) : base_ticks;
    // Signals are blocked so that setting the slider from code does not re-emit value ranges
    // through the catch slots.
    const bool was_blocked = blockSignals(true);
    setRange(ticks / 2, base_ticks - ticks / 2);
    setSingleStep(std::max(ticks / 200, 1));
    setPageStep(ticks);
    const int tick = mapToTick(min + (max - min) / 2);
    setSliderPosition(inverted ? base_ticks - tick : tick);
    blockSignals(was_blocked);
}

double ScrollBar::minSliderValue() const
{
    return sliderRange(value()).min;
}

double ScrollBar::maxSliderValue() const
{
    return sliderRange(value()).max;
}

int ScrollBar::extent() const
{
    QStyleOptionSlider option;
    initStyleOption(&option);
    option.upsideDown = inverted;
    return style()->pixelMetric(QStyle::PM_ScrollBarExtent, &option, this);
}

void ScrollBar::catchValueChanged(int tick)
{
    const S_Range shown = sliderRange(tick);
    emit valueChanged(orientation(), shown.min, shown.max);
}

void ScrollBar::catchSliderMoved(int tick)
{
    const S_Range shown = sliderRange(tick);
    emit sliderMoved(orientation(), shown.min, shown.max);
}

int ScrollBar::mapToTick(double value) const
{
    const double span = max_base - min_base;
    if (span == 0)
        return 0;
    const double tick = (value - min_base) / span * base_ticks;
    // Values far off the base must not overflow the cast.
    constexpr double limit = std::numeric_limits<int>::max() / 2;
    return std::isfinite(tick) ? static_cast<int>(std::clamp(tick, -limit, limit)) : 0;
}

double ScrollBar::mapFromTick(int tick) const
{
    return min_base + (max_base - min_base) * tick / base_ticks;
}

ScrollBar::S_Range ScrollBar::sliderRange(int tick) const
{
    const int centre = inverted ? base_ticks - tick : tick;
    // The page is centred on the tick, so the window reaches half a page to either side of it.
    const int half = pageStep() / 2;
    return {mapFromTick(centre - half), mapFromTick(centre + half)};
}
