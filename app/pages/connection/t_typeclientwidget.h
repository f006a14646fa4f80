#pragma once

#include "common/t_basewidget.h"
#include "pages/connection/t_guiconnectparams.h"

#include <QSize>
#include <QWidget>

#include <memory>
#include <string>

class QResizeEvent;

namespace Ui {
class T_TypeClientWidget;
}

namespace Korvel::GUI {

// The connection page's panel for the DLMS client: its kind, its password and, for the configurator, the
// security algorithm with the cipher key and the system title. It keeps nothing but its input widgets.
class T_TypeClientWidget : public QWidget {
    Q_OBJECT

public:
    // Follows the parent's clear() when the parent offers it.
    explicit T_TypeClientWidget(QWidget* parent);
    ~T_TypeClientWidget() override;

    // Shows the client settings of a remembered connection; the saved password wins over the kind's default.
    void fill(const T_GuiConnectParams& params);

    // The selected kind entry as a client kind; -1 when none is selected.
    int get_current_type() const;
    // Selects the entry of the kind; 4 and 5 leave no entry selected, a value above 5 is ignored.
    void set_client_type(E_Type_of_Clients kind);
    // Also while the field is hidden.
    std::wstring get_dlms_password() const;
    // 0 AES-128, 1 GMAC.
    int get_current_algorithm() const;
    std::wstring get_gmac_key() const;
    bool get_key_hex() const;
    std::wstring get_calling_tittle() const;
    bool get_system_title_hex() const;

    void set_browsing_mode(bool browsing);

public slots:
    // The layout of kinds 0 to 3; a kind with a password gets its default password.
    void type_active(int kind);
    // 0 hides the key and system-title rows, 1 shows them.
    void algorithm_active(int index);
    // Empties the key; everything else stays.
    void clearing();

signals:
    void resized(QSize old_size, QSize size);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void show_public_layout();
    void set_key_rows_visible(bool visible);
    void key_hex_toggled(bool hex);

    std::unique_ptr<Ui::T_TypeClientWidget> form;
};

} // namespace Korvel::GUI
