#pragma once

#include <QWidget>

namespace Korvel::GUI {

// One module's tab set of the communication modules page: a stand-in until its subsystem replaces it.
class T_CommModuleWidget : public QWidget {
    Q_OBJECT

public:
    explicit T_CommModuleWidget(QWidget* parent);
};

} // namespace Korvel::GUI
