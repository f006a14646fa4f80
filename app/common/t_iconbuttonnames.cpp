#include "common/t_iconbuttonnames.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QEvent>
#include <QVariant>

namespace Korvel::GUI {

namespace {

// The name taken from the tool tip, kept on the button: a later tool tip replaces it, and only it.
const char* const tool_tip_name = "tool_tip_name";

// A form sets a button's tool tip before its text; by its polish the text is there and speaks for itself.
void name_by_tool_tip(QAbstractButton* button)
{
    const QString name = button->accessibleName();
    if (!name.isEmpty() && name != button->property(tool_tip_name).toString())
        return;
    const QString taken = button->text().isEmpty() ? button->toolTip() : QString();
    button->setAccessibleName(taken);
    button->setProperty(tool_tip_name, taken);
}

} // namespace

T_IconButtonNames::T_IconButtonNames(QObject* parent) : QObject(parent)
{
    QCoreApplication::instance()->installEventFilter(this);
}

bool T_IconButtonNames::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Polish || event->type() == QEvent::ToolTipChange)
        if (auto* button = qobject_cast<QAbstractButton*>(watched))
            name_by_tool_tip(button);
    return QObject::eventFilter(watched, event);
}

} // namespace Korvel::GUI
