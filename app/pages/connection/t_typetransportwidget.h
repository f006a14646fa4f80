#pragma once

#include "pages/connection/t_guiconnectparams.h"

#include <QSize>
#include <QWidget>

#include <cstdint>
#include <memory>

class QResizeEvent;

namespace Ui {
class T_TypeTransportWidget;
}

namespace Korvel::GUI {

class T_SettingsMenu;

// HDLC packet size in bytes and transmission attempts: the defaults, and those of the radio module.
inline constexpr uint16_t default_size_of_package = 2030;
inline constexpr uint8_t default_attempt_cnt = 1;
inline constexpr uint16_t rf_default_size_of_package = 48;
inline constexpr uint8_t rf_default_attempt_cnt = 3;

// The connection page's transport panel: IPW or HDLC, and for HDLC the packet sizes and the attempts, in a
// group that the eye button collapses. While the settings menu's RF flag is set the radio module gets its
// own defaults, and leaving it brings back the values in force before.
class T_TypeTransportWidget : public QWidget {
    Q_OBJECT

public:
    // Starts collapsed, on HDLC with the default sizes and attempts. The menu is not owned and may be null,
    // which turns set_default_params off.
    T_TypeTransportWidget(QWidget* parent, T_SettingsMenu* menu);
    ~T_TypeTransportWidget() override;

    // The transport list and the spin boxes; the eye button stays enabled.
    void set_browsing_mode(bool browsing);
    // Shows a unit's remembered transport, values clamped to the boxes' ranges.
    void fill(const T_GuiConnectParams& params);
    void set_default_params(E_ConnectionMethod method);

    // 0 IPW, 1 HDLC.
    int get_transport() const;
    int get_send_size() const;
    int get_recv_size() const;
    int get_attempt_count() const;

public slots:
    // 0 hides the HDLC fields, 1 shows them.
    void type_active(int index);
    void hide_info_button_clicked();

signals:
    void hide_info_clicked(bool hidden);
    void resized(QSize old_size, QSize size);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // What a method other than RF brings back.
    struct S_SavedSet {
        int transport_index = 1;
        uint8_t attempts = default_attempt_cnt;
        uint16_t send_size = default_size_of_package;
        uint16_t recv_size = default_size_of_package;
    };

    void select_transport(int index);
    void show_values(int attempts, int send_size, int recv_size);

    std::unique_ptr<Ui::T_TypeTransportWidget> form;
    T_SettingsMenu* const menu;
    bool info_hidden = false;
    S_SavedSet saved;
    // The RF defaults are shown: applying them again must not save them as the set to restore.
    bool rf_set_in_force = false;
};

} // namespace Korvel::GUI
