/*
 * Shows one serial port's settings as positions in fixed lists and turns the shown choices back
 * into a port record. It also builds the extra text shown after a port's name from its USB serial
 * number. The constructor fills the lists before fill() selects positions in them. get() looks the
 * port up in the system listing again rather than keeping what it was given.
 */
#include "pages/connection/t_comportsettingsdialog.h"

#include "common/gui_constants.h"
#include "pages/connection/t_serialportenumeration.h"
#include "ui_t_comportsettingsdialog.h"

#include <QPushButton>
#include <QStringList>

#include <algorithm>
#include <initializer_list>

namespace Korvel::GUI {

namespace {

const QString title_pref = QStringLiteral("Настройки порта: ");
const QStringList data_bits{"5", "6", "7", "8"};
const QStringList parity{"Нет (None)", "Нечет (Odd)", "Чет (Even)", "Всегда 1 (Mark)", "Всегда 0 (Space)"};
const QStringList stop_bits{"1", "1,5", "2"};
const QStringList spec_sign{"Выключено", "AS O"};
const QString zr_info = QStringLiteral("meter");
const QString info = QStringLiteral(" [ИКГ № ");
const QString last_info = QStringLiteral("]");

// Sets both the spin box's upper bound and the clamp in fill(), so a stored pause always lands
// inside the box's range.
constexpr int max_pause_ms = 100000;

} // namespace

QString T_COM_Port::get_add_info(const QString& name)
{
    const auto port = T_SerialPortEnumeration::find(name);
    return port ? get_add_info(*port) : QString();
}

// Removes the first "meter" found, in any case, and reads what is left: "METER12" leaves "12",
// giving " [ИКГ № 12]". A serial number without "meter" gives an empty string.
QString T_COM_Port::get_add_info(const T_SerialPortInfo& port)
{
    QString serial = port.serial_number;
    const int at = serial.indexOf(zr_info, 0, Qt::CaseInsensitive);
    if (at < 0)
        return QString();
    // A number that does not read gives 0: the mark of a meter's own port still shows.
    const int number = serial.remove(at, zr_info.size()).toInt();
    return info + QString::number(number) + last_info;
}

T_ComPortSettingsDialog::T_ComPortSettingsDialog(QWidget* parent, const T_COM_Port& port)
    : QDialog(parent)
    , form(std::make_unique<Ui::T_ComPortSettingsDialog>())
    , name(port.name)
{
    form->setupUi(this);
    setWindowTitle(title_pref + name);
    form->baud_combo_box->addItems(baud_rates);
    form->data_bits_combo_box->addItems(data_bits);
    form->parity_combo_box->addItems(parity);
    form->stop_bits_combo_box->addItems(stop_bits);
    form->spec_sign_combo_box->addItems(spec_sign);
    form->pause_spin_box->setRange(0, max_pause_ms);
    // The lists are filled before this, because a position selects nothing in an empty list.
    fill(port);
}

T_ComPortSettingsDialog::~T_ComPortSettingsDialog() = default;

void T_ComPortSettingsDialog::fill(const T_COM_Port& port)
{
    // A position that names no entry (a hand-edited file) leaves its list without a selection.
    form->baud_combo_box->setCurrentIndex(port.rate);
    form->data_bits_combo_box->setCurrentIndex(port.bits);
    form->parity_combo_box->setCurrentIndex(port.parity);
    form->stop_bits_combo_box->setCurrentIndex(port.stop_bits);
    form->spec_sign_combo_box->setCurrentIndex(port.spec_sign);
    // The value is clamped before the cast so a huge stored pause cannot wrap the int. A stored
    // 250000 shows as 100000, and get() then returns 100000.
    form->pause_spin_box->setValue(static_cast<int>(std::min<uint64_t>(port.pause, max_pause_ms)));
}

T_COM_Port T_ComPortSettingsDialog::get() const
{
    T_COM_Port port;
    port.name = name;
    // A port absent from the system listing keeps an empty location and empty extra text.
    if (const auto present = T_SerialPortEnumeration::find(name)) {
        port.local_name = present->system_location;
        port.add_info = T_COM_Port::get_add_info(*present);
    }
    port.rate = form->baud_combo_box->currentIndex();
    port.bits = form->data_bits_combo_box->currentIndex();
    port.parity = form->parity_combo_box->currentIndex();
    port.stop_bits = form->stop_bits_combo_box->currentIndex();
    port.spec_sign = form->spec_sign_combo_box->currentIndex();
    port.pause = static_cast<uint64_t>(form->pause_spin_box->value());
    return port;
}

void T_ComPortSettingsDialog::set_browsing_mode(bool browsing)
{
    const bool editable = !browsing;
    const std::initializer_list<QWidget*> inputs{form->baud_combo_box,      form->data_bits_combo_box,
                                                 form->parity_combo_box,    form->stop_bits_combo_box,
                                                 form->spec_sign_combo_box, form->pause_spin_box};
    for (QWidget* input : inputs)
        input->setEnabled(editable);
    // Only OK is disabled among the buttons, so a browsed dialog's settings cannot be confirmed
    // from the button box.
    form->button_box->button(QDialogButtonBox::Ok)->setEnabled(editable);
}

} // namespace Korvel::GUI
