#pragma once

#include <QWidget>

namespace Korvel::GUI {

// A display frame list of the display page, which asks with itself as waiter: a stand-in until its subsystem
// replaces it.
class T_DisplayCadreWidget : public QWidget {
    Q_OBJECT

public:
    explicit T_DisplayCadreWidget(QWidget* parent);
};

} // namespace Korvel::GUI
