#include "pages/modems/t_fittotexts.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLabel>
#include <QWidget>

namespace Korvel::GUI {

namespace {
bool fit_holds_text(const QWidget* widget)
{
    return qobject_cast<const QLabel*>(widget) || qobject_cast<const QAbstractButton*>(widget) ||
           qobject_cast<const QAbstractSpinBox*>(widget) || qobject_cast<const QComboBox*>(widget);
}
} // namespace

void fit_to_texts(QWidget* root)
{
    for (QWidget* widget : root->findChildren<QWidget*>()) {
        if (!fit_holds_text(widget))
            continue;
        widget->ensurePolished();
        const QSize wanted = widget->sizeHint();
        if (widget->maximumWidth() < wanted.width())
            widget->setMaximumWidth(wanted.width());
        if (widget->minimumWidth() > 0 && widget->minimumWidth() < wanted.width())
            widget->setMinimumWidth(wanted.width());
        if (widget->maximumHeight() < wanted.height())
            widget->setMaximumHeight(wanted.height());
        if (widget->minimumHeight() > 0 && widget->minimumHeight() < wanted.height())
            widget->setMinimumHeight(wanted.height());
    }
}

} // namespace Korvel::GUI
