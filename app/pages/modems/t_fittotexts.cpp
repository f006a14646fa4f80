#include "pages/modems/t_fittotexts.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QWidget>

namespace Korvel::GUI {

namespace {
bool fit_holds_text(const QWidget* widget)
{
    return qobject_cast<const QLabel*>(widget) || qobject_cast<const QAbstractButton*>(widget) ||
           qobject_cast<const QAbstractSpinBox*>(widget) || qobject_cast<const QComboBox*>(widget);
}

// The widget grown to hold wanted: a larger maximum, and a larger minimum where it has one.
void fit_grow(QWidget* widget, const QSize& wanted)
{
    if (widget->maximumWidth() < wanted.width())
        widget->setMaximumWidth(wanted.width());
    if (widget->minimumWidth() > 0 && widget->minimumWidth() < wanted.width())
        widget->setMinimumWidth(wanted.width());
    if (widget->maximumHeight() < wanted.height())
        widget->setMaximumHeight(wanted.height());
    if (widget->minimumHeight() > 0 && widget->minimumHeight() < wanted.height())
        widget->setMinimumHeight(wanted.height());
}
} // namespace

void fit_to_texts(QWidget* root)
{
    for (QWidget* widget : root->findChildren<QWidget*>()) {
        if (!fit_holds_text(widget))
            continue;
        widget->ensurePolished();
        fit_grow(widget, widget->sizeHint());
    }
}

// The layouts, and the layout items of the widgets in them, remember the sizes from before until the events
// that tell them of a change have run.
QSize fit_minimum_size(QWidget* widget)
{
    for (QWidget* child : widget->findChildren<QWidget*>())
        child->updateGeometry();
    for (QLayout* layout : widget->findChildren<QLayout*>())
        layout->invalidate();
    return widget->minimumSizeHint();
}

void fit_scroll_areas(QWidget* root)
{
    for (QScrollArea* scroll : root->findChildren<QScrollArea*>()) {
        QWidget* content = scroll->widget();
        if (!content)
            continue;
        const int frame = 2 * scroll->frameWidth();
        // A content of fixed size keeps it, whatever its layout could do with.
        const QSize wanted = fit_minimum_size(content).expandedTo(content->minimumSize()) + QSize(frame, frame);
        fit_grow(scroll, wanted);
        fit_whole_across(scroll, wanted.width());
    }
}

// An area may scroll up and down but never cuts what it holds at a side: it is at least as wide as that, with
// room for its vertical scroll bar.
void fit_whole_across(QScrollArea* scroll, int content_width)
{
    const int bar = scroll->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff
                        ? 0
                        : scroll->verticalScrollBar()->sizeHint().width();
    const int wanted = content_width + bar;
    if (scroll->maximumWidth() < wanted)
        scroll->setMaximumWidth(wanted);
    if (scroll->minimumWidth() < wanted)
        scroll->setMinimumWidth(wanted);
}

} // namespace Korvel::GUI
