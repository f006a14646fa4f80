/*
 * Holds one saved TCP/IP connection and the dialog that creates, edits or shows it. A record comes
 * from a unit's last connection parameters (constructor) or from the older list file's text values
 * (get_object, get_vector). fill copies a record into the form, and get builds a new record from
 * the widgets alone. The protocol is a number whose first three values index the parallel text and
 * transport tables; ZigBee and relay show the IMEI field, and anything else hides it. The OK
 * button follows acceptable() after edits of name, address or port, and browsing mode disables
 * every input and OK.
 */
#include "pages/connection/t_ipportsettingsdialog.h"

#include "ui_t_ipportsettingsdialog.h"

#include <QDebug>
#include <QPushButton>

#include <algorithm>
#include <iterator>
#include <limits>

namespace Korvel::GUI {

namespace {
// Indexed by protocol number; get_protocol reads it with value(), so protocol_none (3) or any
// out-of-range number gives an empty text.
const QStringList ip_dialog_protocols{"Прозрачный", "ZigBee", "Корвел\nNBIoT"};
// Indexed by the 8N1 flag: 0 for false, 1 for true.
const QStringList ip_dialog_convertations{"Выкл", "Вкл"};
const QString title_name = QStringLiteral("Настройки соединения ");
const QString gateway_msg = QStringLiteral("IMEI  шлюза: ");
const QString modem_msg = QStringLiteral("IMEI  модема: ");

// 0 to 2 index both ip_dialog_protocols and protocol_transports; 3 means none and is past the end
// of both.
constexpr int protocol_transparent = 0;
constexpr int protocol_zigbee = 1;
constexpr int protocol_relay = 2;
constexpr int protocol_none = 3;

// The transport each protocol is spoken over, by protocol number; protocol_none has none of its own.
constexpr Korvel::Elmeter::E_TransportProtocolIdent protocol_transports[] = {
    Korvel::Elmeter::C_TrPr_Ident_Transparent, Korvel::Elmeter::C_TrPr_Ident_ZigBeeGate,
    Korvel::Elmeter::C_TrPr_Ident_ZRS};

// Linear search: C_TrPr_Ident_ZigBeeGate is found at index 1 and gives protocol 1; a transport
// missing from the table, such as automatic, gives protocol_none.
int protocol_of(Korvel::Elmeter::E_TransportProtocolIdent transport)
{
    const auto* found = std::find(std::begin(protocol_transports), std::end(protocol_transports), transport);
    return found == std::end(protocol_transports) ? protocol_none
                                                  : static_cast<int>(found - std::begin(protocol_transports));
}

// The spin boxes hold int; a larger stored value shows as the box's maximum.
int clamped(uint64_t value)
{
    // For example, 5000000000 becomes 2147483647.
    return static_cast<int>(std::min<uint64_t>(value, std::numeric_limits<int>::max()));
}
} // namespace

const QString T_IP_Connection::empty_imei = QStringLiteral("-");

// A port above max_port is cut down, e.g. 70000 becomes 65535; rs_8n1 and pause keep their
// defaults (false, 0).
T_IP_Connection::T_IP_Connection(const T_GuiConnectParams& params)
    : name(params.ip_connection_name)
    , addr(QString::fromStdString(params.IPAddr))
    , port(std::min<uint64_t>(params.IPPort, T_IP_Connection::max_port))
    , protocol(protocol_of(params.ModemTransport))
    , imei(QString::fromStdString(params.IMEI))
    , timeout(params.TimeOutConnect)
{
}

QString T_IP_Connection::get_protocol() const
{
    return ip_dialog_protocols.value(protocol);
}

Korvel::Elmeter::E_TransportProtocolIdent T_IP_Connection::get_transport() const
{
    // protocol can be any int read from a file, e.g. -1 or 7, so it is bounds-checked before
    // indexing; such values give automatic.
    return protocol >= 0 && protocol < protocol_none ? protocol_transports[protocol]
                                                     : Korvel::Elmeter::C_TrPr_Ident_Automatic;
}

QString T_IP_Connection::get_rs_8n1() const
{
    // at() cannot go out of range here, since the index is only 0 or 1.
    return ip_dialog_convertations.at(rs_8n1 ? 1 : 0);
}

T_IP_Connection T_IP_Connection::get_object(const QString& key, const QVector<QString>& values)
{
    T_IP_Connection record;
    record.name = key;
    // toULongLong gives 0 for text that is not a number, so a bad port, time-out or pause reads as
    // 0.
    const auto number = [&values](int index) { return values.at(index).toULongLong(); };
    // A short record fills only the fields it has; the rest keep their defaults, e.g. port 0 and
    // protocol 3.
    if (values.size() > 0)
        record.addr = values.at(0);
    if (values.size() > 1)
        record.port = std::min<uint64_t>(number(1), T_IP_Connection::max_port);
    if (values.size() > 2)
        record.rs_8n1 = values.at(2).toInt() != 0;
    if (values.size() > 3)
        record.protocol = values.at(3).toInt();
    if (values.size() > 4)
        record.imei = values.at(4);
    if (values.size() > 5)
        record.timeout = number(5);
    if (values.size() > 6)
        record.pause = number(6);
    return record;
}

QVector<T_IP_Connection> T_IP_Connection::get_vector(const QMap<QString, QVector<QString>>& records)
{
    QVector<T_IP_Connection> connections;
    connections.reserve(records.size());
    // QMap iterates in key order, so the vector comes out sorted by name.
    for (auto record = records.cbegin(); record != records.cend(); ++record)
        connections.append(get_object(record.key(), record.value()));
    return connections;
}

QString T_PortSpinBox::textFromValue(int value) const
{
    // Blank text and 0 map to each other, so a record without a port shows an empty box.
    return value == 0 ? QString() : QSpinBox::textFromValue(value);
}

int T_PortSpinBox::valueFromText(const QString& text) const
{
    return text.trimmed().isEmpty() ? 0 : QSpinBox::valueFromText(text);
}

QValidator::State T_PortSpinBox::validate(QString& text, int& pos) const
{
    // Blank text is accepted so the user can clear the box; acceptable() then refuses the
    // resulting 0.
    return text.trimmed().isEmpty() ? QValidator::Acceptable : QSpinBox::validate(text, pos);
}

T_IPPortSettingsDialog::T_IPPortSettingsDialog(QWidget* parent, const T_IP_Connection& connection, bool edit,
                                               const QStringList& other_names_)
    : QDialog(parent)
    , form(std::make_unique<Ui::T_IPPortSettingsDialog>())
    , connection_name(connection.name)
    , other_names(other_names_)
{
    form->setupUi(this);
    // Of a new record only its name is used, and only here in the title.
    setWindowTitle(title_name + connection_name);

    if (edit) {
        fill(connection);
    } else {
        // New records start transparent with the IMEI hidden and a 10000 ms connect time-out.
        form->mode_7e1_check_box->setChecked(true);
        form->clear_protocol_button->setChecked(true);
        hide_imei();
        form->setting_cnct_timeout_spin_box->setValue(10000);
    }

    // Connected after filling, so the setValue calls in fill do not reach update_ok; the call
    // below sets OK once for the filled state.
    connect(form->ip_edit, &QLineEdit::textEdited, this, &T_IPPortSettingsDialog::ip_edit_edited);
    connect(form->name_edit, &QLineEdit::textEdited, this, &T_IPPortSettingsDialog::name_edit_edited);
    connect(form->port_spin_box, QOverload<int>::of(&QSpinBox::valueChanged), this,
            &T_IPPortSettingsDialog::update_ok);
    // clicked fires only on a user click, not on setChecked, so fill shows or hides the IMEI
    // itself.
    connect(form->clear_protocol_button, &QRadioButton::clicked, this,
            &T_IPPortSettingsDialog::clear_protocol_checked);
    connect(form->zigbee_protocol_button, &QRadioButton::clicked, this,
            &T_IPPortSettingsDialog::zigbee_protocol_checked);
    connect(form->zr_protocol_button, &QRadioButton::clicked, this, &T_IPPortSettingsDialog::zr_protocol_checked);
    connect(form->imei_edit, &QLineEdit::selectionChanged, this, &T_IPPortSettingsDialog::set_imei_edit_position);

    // The far end's converter setting is kept with the record but not offered for change.
    form->mode_7e1_check_box->hide();
    update_ok();
    qDebug() << "in ip dialog ctror";
}

T_IPPortSettingsDialog::~T_IPPortSettingsDialog()
{
    qDebug() << "in ip dialog dtror";
}

void T_IPPortSettingsDialog::fill(const T_IP_Connection& connection)
{
    form->name_edit->setText(connection.name);
    form->ip_edit->setText(connection.addr);
    form->port_spin_box->setValue(clamped(connection.port));
    form->mode_7e1_check_box->setChecked(connection.rs_8n1);
    // Protocol 3 or an out-of-range number shows as transparent and leaves the IMEI text as it is.
    if (connection.protocol == protocol_zigbee) {
        form->zigbee_protocol_button->setChecked(true);
        form->imei_edit->setText(connection.imei);
        show_imei(gateway_msg);
    } else if (connection.protocol == protocol_relay) {
        form->zr_protocol_button->setChecked(true);
        form->imei_edit->setText(connection.imei);
        show_imei(modem_msg);
    } else {
        form->clear_protocol_button->setChecked(true);
        hide_imei();
    }
    form->setting_cnct_timeout_spin_box->setValue(clamped(connection.timeout));
    form->pause_spin_box->setValue(clamped(connection.pause));
}

T_IP_Connection T_IPPortSettingsDialog::get() const
{
    T_IP_Connection connection;
    connection.name = form->name_edit->text();
    connection.addr = form->ip_edit->text();
    // A blank port box reads as 0.
    connection.port = static_cast<uint64_t>(form->port_spin_box->value());
    connection.rs_8n1 = form->mode_7e1_check_box->isChecked();
    if (form->zigbee_protocol_button->isChecked()) {
        connection.protocol = protocol_zigbee;
        connection.imei = form->imei_edit->text();
    } else if (form->zr_protocol_button->isChecked()) {
        connection.protocol = protocol_relay;
        connection.imei = form->imei_edit->text();
    } else {
        // A transparent record always stores empty_imei, whatever is typed in the hidden field;
        // get never yields protocol 3.
        connection.protocol = protocol_transparent;
        connection.imei = T_IP_Connection::empty_imei;
    }
    connection.timeout = static_cast<uint64_t>(form->setting_cnct_timeout_spin_box->value());
    connection.pause = static_cast<uint64_t>(form->pause_spin_box->value());
    return connection;
}

void T_IPPortSettingsDialog::set_browsing_mode(bool on)
{
    for (QWidget* input : std::initializer_list<QWidget*>{
             form->name_edit, form->ip_edit, form->port_spin_box, form->clear_protocol_button,
             form->zigbee_protocol_button, form->zr_protocol_button, form->imei_edit,
             form->setting_cnct_timeout_spin_box, form->pause_spin_box})
        input->setEnabled(!on);
    // Browsing keeps OK off, so nothing can be accepted; leaving it restores OK from acceptable().
    if (on)
        form->buttonBox->button(QDialogButtonBox::Ok)->setEnabled(false);
    else
        update_ok();
}

void T_IPPortSettingsDialog::clear_protocol_checked()
{
    hide_imei();
}

void T_IPPortSettingsDialog::zigbee_protocol_checked()
{
    show_imei(gateway_msg);
}

void T_IPPortSettingsDialog::zr_protocol_checked()
{
    show_imei(modem_msg);
}

void T_IPPortSettingsDialog::ip_edit_edited(const QString&)
{
    update_ok();
}

void T_IPPortSettingsDialog::name_edit_edited(const QString&)
{
    update_ok();
}

void T_IPPortSettingsDialog::set_imei_edit_position()
{
    if (form->imei_edit->text().isEmpty())
        form->imei_edit->setCursorPosition(0);
}

void T_IPPortSettingsDialog::show_imei(const QString& label)
{
    form->imei_edit->setEnabled(true);
    form->imei_edit->show();
    // The label text tells a gateway IMEI from a modem IMEI; the field itself is shared.
    form->imei_label->setText(label);
    form->imei_label->show();
}

void T_IPPortSettingsDialog::hide_imei()
{
    // The text stays in the hidden field; get ignores it for transparent.
    form->imei_label->hide();
    form->imei_edit->hide();
}

void T_IPPortSettingsDialog::update_ok()
{
    form->buttonBox->button(QDialogButtonBox::Ok)->setEnabled(acceptable());
}

// A connection needs a name of its own, an address and a port; nothing else is checked.
bool T_IPPortSettingsDialog::acceptable() const
{
    const QString name = form->name_edit->text();
    // The name check is case-sensitive: with other name "A", typing "a" is accepted. Port 0
    // (blank) is refused.
    return !name.isEmpty() && !other_names.contains(name) && !form->ip_edit->text().isEmpty()
           && form->port_spin_box->value() >= 1;
}

} // namespace Korvel::GUI
