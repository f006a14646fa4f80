#pragma once

#include "zr_log.h"

#include <QWidget>

#include <memory>

namespace Ui {
class T_CSDSettingsWidget;
}

namespace Korvel::GUI {

// The CSD call panel of the connection page: the number to call (picked from the phone book or typed), the
// modem type, the wait for the dial and the 8N <-> 7E switch. Only the wait reaches a connection.
class T_CSDSettingsWidget : public QWidget {
    Q_OBJECT

public:
    // parent is the connection page, whose clear() resets the panel; log is the page's log.
    T_CSDSettingsWidget(QWidget* parent, Korvel::System::TLog* log);
    ~T_CSDSettingsWidget() override;

    // Milliseconds to wait for the dial.
    int get_time_out_wait() const;
    void set_browsing_mode(bool browsing);
    void set_enabling(bool enabled);

public slots:
    void clearing();
    // Runs the phone book; an accepted current row gives the number.
    void create_scd_settings_dialog();

private:
    std::unique_ptr<Ui::T_CSDSettingsWidget> form;
    std::unique_ptr<Korvel::System::TLog> log;
};

} // namespace Korvel::GUI
