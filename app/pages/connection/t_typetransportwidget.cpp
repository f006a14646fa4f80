/*
 * Drives the transport panel. The transport list shows or hides the HDLC rows, the eye button
 * folds the settings group, and set_default_params swaps the radio module's HDLC values in and
 * out. The values to return to are kept in saved, a copy taken only while the RF defaults are not
 * already shown; rf_set_in_force marks when they are. fill shows a unit's stored values and leaves
 * saved alone.
 */
#include "pages/connection/t_typetransportwidget.h"

#include "common/t_settingsmenu.h"
#include "ui_t_typetransportwidget.h"

#include <QIcon>
#include <QResizeEvent>
#include <QStringList>

#include <initializer_list>

namespace Korvel::GUI {

namespace {

// The list index is the transport value, matching the two constants below.
const QStringList transports{"IPW", "HDLC"};
constexpr int ipw_index = 0;
constexpr int hdlc_index = 1;

// The eye shows what a click does: "Invisible" while the group is shown, "Visible" while it is hidden.
const QString show_icon = QStringLiteral(":/styles_resources/styles/Visible-ZR-dark-grey-48.png");
const QString hide_icon = QStringLiteral(":/styles_resources/styles/Invisible-ZR-dark-grey-48.png");

} // namespace

T_TypeTransportWidget::T_TypeTransportWidget(QWidget* parent, T_SettingsMenu* settings_menu)
    : QWidget(parent)
    , form(std::make_unique<Ui::T_TypeTransportWidget>())
    , menu(settings_menu)
{
    form->setupUi(this);
    set_browsing_mode(false);

    connect(form->hide_info_button, &QPushButton::clicked, this, &T_TypeTransportWidget::hide_info_button_clicked);
    form->hide_info_button->setIcon(QIcon(hide_icon));
    // Flips info_hidden from false to true, hides the group and shows the other icon, so the panel
    // starts collapsed.
    hide_info_button_clicked();

    // Only activated is connected, so code that selects an entry must call type_active itself, as
    // select_transport does.
    connect(form->type_combo_box, QOverload<int>::of(&QComboBox::activated), this,
            &T_TypeTransportWidget::type_active);
    form->type_combo_box->addItems(transports);
    // type_active is not called here, so the HDLC rows keep the visibility the form gives them.
    form->type_combo_box->setCurrentIndex(saved.transport_index);
    show_values(saved.attempts, saved.send_size, saved.recv_size);
}

T_TypeTransportWidget::~T_TypeTransportWidget() = default;

void T_TypeTransportWidget::set_browsing_mode(bool browsing)
{
    for (QWidget* widget : std::initializer_list<QWidget*>{form->type_combo_box, form->attempts_spin_box,
                                                           form->size_send_spin_box, form->size_recv_spin_box})
        widget->setEnabled(!browsing);
}

// A unit connected over RF shows the RF set: choosing RF again must not save it as the set to restore.
void T_TypeTransportWidget::fill(const T_GuiConnectParams& params)
{
    select_transport(params.MeterTransport == Korvel::Elmeter::C_TrPr_Ident_HDLC ? hdlc_index : ipw_index);
    show_values(params.HDLC_AttemptsCount, params.HDLC_MaxSendSize, params.HDLC_MaxReceiveSize);
    rf_set_in_force = params.cnct_method == C_CnctMethod_RF;
}

void T_TypeTransportWidget::set_default_params(E_ConnectionMethod method)
{
    if (!menu)
        return;
    // Any method other than RF brings back the saved set and clears the flag, so the next switch
    // to RF saves afresh.
    if (method != C_CnctMethod_RF) {
        select_transport(saved.transport_index);
        show_values(saved.attempts, saved.send_size, saved.recv_size);
        rf_set_in_force = false;
        return;
    }
    // With the menu's RF flag off, choosing RF leaves the shown values and the flag as they are.
    if (!menu->rf_default())
        return;
    // Only the values in force before RF are worth restoring, never the RF set itself.
    if (!rf_set_in_force)
        saved = {get_transport(), static_cast<uint8_t>(get_attempt_count()), static_cast<uint16_t>(get_send_size()),
                 static_cast<uint16_t>(get_recv_size())};
    select_transport(hdlc_index);
    // Both sizes get the same radio value, 48 bytes, and attempts become 3.
    show_values(rf_default_attempt_cnt, rf_default_size_of_package, rf_default_size_of_package);
    rf_set_in_force = true;
}

int T_TypeTransportWidget::get_transport() const
{
    return form->type_combo_box->currentIndex();
}

int T_TypeTransportWidget::get_send_size() const
{
    return form->size_send_spin_box->value();
}

int T_TypeTransportWidget::get_recv_size() const
{
    return form->size_recv_spin_box->value();
}

int T_TypeTransportWidget::get_attempt_count() const
{
    return form->attempts_spin_box->value();
}

void T_TypeTransportWidget::type_active(int index)
{
    // Any other index, such as -1, changes nothing.
    if (index != ipw_index && index != hdlc_index)
        return;
    for (QWidget* widget : std::initializer_list<QWidget*>{form->size_send_label, form->size_send_spin_box,
                                                           form->size_recv_label, form->size_recv_spin_box,
                                                           form->attempts_label, form->attempts_spin_box})
        widget->setVisible(index == hdlc_index);
}

void T_TypeTransportWidget::hide_info_button_clicked()
{
    info_hidden = !info_hidden;
    form->hide_info_button->setIcon(QIcon(info_hidden ? show_icon : hide_icon));
    form->transport_group->setVisible(!info_hidden);
    // Carries the new state: true when the group has just been hidden.
    emit hide_info_clicked(info_hidden);
}

void T_TypeTransportWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Emitted after the base handling, with both sizes from the event.
    emit resized(event->oldSize(), event->size());
}

void T_TypeTransportWidget::select_transport(int index)
{
    form->type_combo_box->setCurrentIndex(index);
    // Called by hand because setCurrentIndex emits no activated.
    type_active(index);
}

void T_TypeTransportWidget::show_values(int attempts, int send_size, int recv_size)
{
    form->attempts_spin_box->setValue(attempts);
    form->size_send_spin_box->setValue(send_size);
    form->size_recv_spin_box->setValue(recv_size);
}

} // namespace Korvel::GUI
