#pragma once

#include <QObject>

namespace Korvel::GUI {

// Gives every button of the program that shows no text (only an icon) its tool tip as its accessible name, so that a
// screen reader or a test robot finds it by what its tool tip says. It watches the whole application: a button
// is named when it is polished (before it is first shown, its icon and tool tip set by then) and again when
// its tool tip changes. A name the button was given otherwise stays.
class T_IconButtonNames : public QObject {
    Q_OBJECT

public:
    // Watches the application for as long as the parent lives.
    explicit T_IconButtonNames(QObject* parent);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace Korvel::GUI
