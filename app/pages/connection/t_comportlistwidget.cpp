/*
 * Keeps one list of serial-port records shared by every port list widget and shows it in each of
 * them. The records live in the static com_ports and are read from and written to
 * com_port_list.cfg in the config folder, one INI group per port. update() merges them with the
 * ports the system enumerates, keeping each known port's line settings. Every change goes through
 * records_changed(), which hands the same enumeration to each widget in lists and rebuilds its
 * rows, so all lists show the same records in the same order. A row's index is its record's index
 * in com_ports, and that is how the chosen port is read back.
 */
#include "pages/connection/t_comportlistwidget.h"

#include "common/gui_constants.h"
#include "pages/connection/t_settingsgroup.h"
#include "ui_t_comportlistwidget.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QPointer>
#include <QPushButton>
#include <QSettings>

#include <algorithm>
#include <limits>

namespace Korvel::GUI {

// Shared by all instances: the records, in the order their rows are shown.
QVector<T_COM_Port> T_ComPortListWidget::com_ports;
// Every live list widget; the constructor adds it and the destructor removes it, so broadcasts
// only reach widgets that exist.
QVector<T_ComPortListWidget*> T_ComPortListWidget::lists;

namespace {

const QString com_port_list_file_path = QStringLiteral("com_port_list.cfg");
const QString open_button_text = QStringLiteral("Открыть");
const QString sett_button_text = QStringLiteral("Настройка");
const std::wstring com_log_pref = L"Com-порт";

// The record's port name sits in each row, so a row always knows which port it shows.
constexpr int name_role = Qt::UserRole;

QString com_ports_path()
{
    // Built from the process's current folder, not the executable's, so a different working folder
    // reads a different file.
    return QDir::currentPath() + QDir::separator() + config_name + QDir::separator() + com_port_list_file_path;
}

// Anything but an unsigned decimal number that fits reads as 0.
int read_index(const QSettings& settings, const QString& key)
{
    bool ok = false;
    const uint value = settings.value(key).toString().toUInt(&ok);
    // For "42" this gives 42; "-1" or "abc" fail toUInt and give 0, and 3000000000 fits a uint but
    // not an int, so it also gives 0.
    return ok && value <= static_cast<uint>(std::numeric_limits<int>::max()) ? static_cast<int>(value) : 0;
}

uint32_t read_pause(const QSettings& settings)
{
    bool ok = false;
    // Unlike the indexes, any uint is kept, since the pause is a uint32_t.
    const uint value = settings.value(QStringLiteral("pause")).toString().toUInt(&ok);
    return ok ? value : 0;
}

// Missing keys give empty strings and zero indexes, so a group holding only a name still loads as
// a record with default line settings.
T_COM_Port read_record(const QSettings& settings)
{
    T_COM_Port port;
    port.name = settings.value(QStringLiteral("name")).toString();
    port.local_name = settings.value(QStringLiteral("local_name")).toString();
    port.add_info = settings.value(QStringLiteral("add_info")).toString();
    port.rate = read_index(settings, QStringLiteral("rate"));
    port.bits = read_index(settings, QStringLiteral("bits"));
    port.parity = read_index(settings, QStringLiteral("parity"));
    port.stop_bits = read_index(settings, QStringLiteral("stop_bits"));
    port.spec_sign = read_index(settings, QStringLiteral("spec_sign"));
    port.pause = read_pause(settings);
    return port;
}

void write_record(QSettings& settings, const T_COM_Port& port)
{
    settings.setValue(QStringLiteral("name"), port.name);
    settings.setValue(QStringLiteral("local_name"), port.local_name);
    settings.setValue(QStringLiteral("add_info"), port.add_info);
    settings.setValue(QStringLiteral("rate"), port.rate);
    settings.setValue(QStringLiteral("bits"), port.bits);
    settings.setValue(QStringLiteral("parity"), port.parity);
    settings.setValue(QStringLiteral("stop_bits"), port.stop_bits);
    settings.setValue(QStringLiteral("spec_sign"), port.spec_sign);
    // Stored as text, which read_pause parses back from a string.
    settings.setValue(QStringLiteral("pause"), QString::number(port.pause));
}

// The first record with exactly that name, or null; the pointer is only good until ports changes.
const T_COM_Port* record_named(const QVector<T_COM_Port>& ports, const QString& name)
{
    const auto found =
        std::find_if(ports.cbegin(), ports.cend(), [&](const T_COM_Port& port) { return port.name == name; });
    return found != ports.cend() ? &*found : nullptr;
}

} // namespace

T_ComPortListWidget::T_ComPortListWidget(QWidget* parent, Korvel::System::TLog* parent_log)
    : QWidget(parent)
    , form(std::make_unique<Ui::T_ComPortListWidget>())
    , log(std::make_shared<Korvel::System::TLog>(parent_log, com_log_pref))
{
    form->setupUi(this);
    // Registered before loading, so the records_changed() call inside load() or update() fills
    // this list too.
    lists.push_back(this);
    set_browsing_mode(false);
    // A present file wins over the system: its records and their settings are kept even for ports
    // that are absent now.
    if (QFile::exists(com_ports_path()))
        load();
    else if (lists.size() > 1)
        // The lists already built hold the records and the system's ports; nothing changed since.
        update_list();
    else
        update();
    connect(form->com_port_sett_button, &QPushButton::clicked, this, &T_ComPortListWidget::create_sett_dialog);
    connect(form->com_port_upd_button, &QPushButton::clicked, this, &T_ComPortListWidget::update);
    // The parent's type is not known here, so the link is made by name and only when the parent
    // declares a clear() signal.
    if (parent && parent->metaObject()->indexOfSignal("clear()") >= 0)
        connect(parent, SIGNAL(clear()), this, SLOT(clearing()));
}

T_ComPortListWidget::~T_ComPortListWidget()
{
    // Removed first, so records_changed() and listed_ports() never reach a widget being destroyed.
    lists.removeOne(this);
    // Each list writes the shared records when it goes, so with several lists the file is written
    // once per list.
    write_file(T_SettingsFiles::C_Save_AtEnd);
}

void T_ComPortListWidget::load()
{
    QSettings settings(com_ports_path(), QSettings::IniFormat);
    QVector<T_COM_Port> loaded;
    for (const QString& group : settings.childGroups()) {
        settings.beginGroup(group);
        loaded.push_back(read_record(settings));
        settings.endGroup();
    }
    // Replaced whole: records that are not in the file are dropped.
    com_ports = loaded;
    // listed_ports() reuses an enumeration another list already holds, so a second list does not
    // query the system again.
    records_changed(listed_ports());
}

void T_ComPortListWidget::save() const
{
    write_file(T_SettingsFiles::C_Save_Running);
}

void T_ComPortListWidget::write_file(T_SettingsFiles::E_SaveMoment moment) const
{
    const QString path = com_ports_path();
    // With no records no file is left, so the next start asks the system again.
    if (com_ports.isEmpty()) {
        QFile::remove(path);
        return;
    }
    // QSettings writes a temporary file and renames it over the old one: a failed write keeps the old file.
    QSettings settings(path, QSettings::IniFormat);
    // Cleared first, so groups of ports that are no longer recorded do not linger in the file.
    settings.clear();
    for (const T_COM_Port& port : com_ports) {
        // A record whose group lacked its name would land outside any group, where loading never looks.
        if (port.name.isEmpty())
            continue;
        settings.beginGroup(settings_group_name(port.name));
        write_record(settings, port);
        settings.endGroup();
    }
    if (!T_SettingsFiles::save(settings, moment))
        log->Err(L"Не удалось записать список портов в " + path.toStdWString(), true);
}

void T_ComPortListWidget::update()
{
    const QVector<T_SerialPortInfo> listed = T_SerialPortEnumeration::available();
    QVector<T_COM_Port> merged;
    for (const T_SerialPortInfo& port_info : listed) {
        const T_COM_Port* known = record_named(com_ports, port_info.name);
        // A known port keeps its line settings and pause; only its names and extra info are
        // refreshed from the system.
        T_COM_Port port = known ? *known : T_COM_Port();
        port.name = port_info.name;
        port.local_name = port_info.system_location;
        port.add_info = T_COM_Port::get_add_info(port_info);
        merged.push_back(port);
    }
    // Ports the system no longer lists are dropped here, and the order becomes the enumeration's.
    com_ports = merged;
    // Saved at once, so an empty enumeration removes the file.
    save();
    records_changed(listed);
}

void T_ComPortListWidget::records_changed(const QVector<T_SerialPortInfo>& listed)
{
    for (T_ComPortListWidget* list : lists) {
        // Each list stores the same enumeration, so listed_ports() can later hand it out without
        // asking the system.
        list->listing = listed;
        list->update_list();
    }
}

QVector<T_SerialPortInfo> T_ComPortListWidget::listed_ports()
{
    // The first list with a cached enumeration supplies it; the system is only enumerated when no
    // list has one.
    for (const T_ComPortListWidget* list : lists) {
        if (list->listing)
            return *list->listing;
    }
    return T_SerialPortEnumeration::available();
}

void T_ComPortListWidget::update_list()
{
    if (!listing)
        listing = listed_ports();
    const QListWidgetItem* current = form->com_port_list->currentItem();
    // The name is read from the row's data before clear() deletes the items.
    const QString chosen_name = current ? current->data(name_role).toString() : QString();

    QHash<QString, QString> descriptions;
    for (const T_SerialPortInfo& port_info : *listing)
        descriptions.insert(port_info.name, port_info.description);

    // Rows are rebuilt one per record, in com_ports order, which lets chosen() index com_ports by
    // row.
    form->com_port_list->clear();
    for (const T_COM_Port& port : com_ports) {
        // For name COM3, empty add_info and description "USB Serial" the row reads "COM3 USB
        // Serial"; a port missing from the enumeration gets an empty description.
        auto* item = new QListWidgetItem(port.name + port.add_info + QLatin1Char(' ') + descriptions.value(port.name),
                                         form->com_port_list);
        item->setData(name_role, port.name);
    }
    // The port chosen before stays chosen while it is listed.
    const int row = row_of(chosen_name);
    if (form->com_port_list->count() > 0)
        form->com_port_list->setCurrentRow(row >= 0 ? row : 0);
}

void T_ComPortListWidget::set_browsing_mode(bool browsing)
{
    form->com_port_list->setEnabled(!browsing);
    form->com_port_upd_button->setEnabled(!browsing);
    form->com_port_sett_button->setText(browsing ? open_button_text : sett_button_text);
}

void T_ComPortListWidget::set_port(const QString& text)
{
    // The port of that very name first: ttyUSB1 is no part of ttyUSB10's row then.
    int row = row_of(text);
    // Only when no row has that exact name: the first row whose text contains it wins.
    for (int i = 0; row < 0 && i < form->com_port_list->count(); ++i) {
        if (form->com_port_list->item(i)->text().contains(text))
            row = i;
    }
    // With no match the row is -1, which clears the choice.
    form->com_port_list->setCurrentRow(row);
}

void T_ComPortListWidget::fill(const T_GuiConnectParams& params)
{
    const QString& com_port_name = params.com_port_name;
    // Refreshes from the system first, which also rewrites and saves the shared records, so the
    // lookup runs over the ports present now.
    update();
    const QString device = QString::fromStdString(params.SerialPortName);
    qDebug() << "имя порта локальное " << device << " имя порта " << com_port_name;

    // Three tries in turn: the stored port name, then the device against each record's path or
    // name, then a substring of a row's text.
    int row = row_of(com_port_name);
    for (int i = 0; row < 0 && !device.isEmpty() && i < com_ports.size(); ++i) {
        if (com_ports[i].local_name == device || com_ports[i].name == device)
            row = i;
    }
    for (int i = 0; row < 0 && i < form->com_port_list->count(); ++i) {
        const QString text = form->com_port_list->item(i)->text();
        if (text.contains(com_port_name) || text.contains(device))
            row = i;
    }
    if (row >= 0)
        qDebug() << "Установливаю строку таблицы СОМ-портов: " << row;
    // Stays -1 when nothing matched, which clears the choice.
    form->com_port_list->setCurrentRow(row);
}

int T_ComPortListWidget::row_of(const QString& name) const
{
    for (int i = 0; i < form->com_port_list->count(); ++i) {
        if (form->com_port_list->item(i)->data(name_role).toString() == name)
            return i;
    }
    return -1;
}

const T_COM_Port* T_ComPortListWidget::chosen() const
{
    const int row = form->com_port_list->currentRow();
    // Null when no row is current or the row has no record.
    return row >= 0 && row < com_ports.size() ? &com_ports[row] : nullptr;
}

T_COM_Port T_ComPortListWidget::get_com_port() const
{
    const T_COM_Port* port = chosen();
    // With no choice, a default-constructed record comes back.
    return port ? *port : T_COM_Port();
}

std::string T_ComPortListWidget::get_com_port_name() const
{
    return get_com_port().name.toStdString();
}

std::string T_ComPortListWidget::get_com_port_native_name() const
{
    const T_COM_Port port = get_com_port();
    QString device = port.local_name;
    // A name carried over from another system ("COM3") is no path here: never open it relative to the work folder.
    if (!QDir::isAbsolutePath(device)) {
        // A record's name such as "COM3" is looked up among the present ports; when none has it
        // the device stays empty.
        const auto present = T_SerialPortEnumeration::find(port.name);
        device = present ? present->system_location : QString();
    }
    // Only a path that is a character device is returned; anything else gives an empty string.
    return T_SerialPortEnumeration::is_character_device(device) ? device.toStdString() : std::string();
}

int T_ComPortListWidget::get_rate(const QString&) const
{
    // The name argument is ignored: the chosen row's record answers, as in get_parity().
    return get_com_port().rate;
}

int T_ComPortListWidget::get_parity(const QString&) const
{
    return get_com_port().parity;
}

void T_ComPortListWidget::create_sett_dialog()
{
    const T_COM_Port* port = chosen();
    // Only a click from a push button opens the dialog; a call with any other sender does nothing.
    if (!port || !qobject_cast<QPushButton*>(sender()))
        return;
    // The list may go while the dialog runs; the dialog then goes with it.
    const QPointer<T_ComPortSettingsDialog> dialog = new T_ComPortSettingsDialog(this, *port);
    // The button's text tells whether the page is browsing, as set_browsing_mode() sets it.
    dialog->set_browsing_mode(form->com_port_sett_button->text() == open_button_text);
    const bool accepted = dialog->exec() == QDialog::Accepted;
    if (!dialog)
        return;
    // Copied out before the dialog is deleted.
    const T_COM_Port edited = dialog->get();
    // Deleted here, since as a child of this list it would otherwise live as long as the list.
    delete dialog.data();
    if (!accepted)
        return;
    // The records may have been replaced while the dialog ran: the edit goes to its port by name.
    const auto target = std::find_if(com_ports.begin(), com_ports.end(),
                                     [&](const T_COM_Port& known) { return known.name == edited.name; });
    if (target == com_ports.end())
        return;
    *target = edited;
    save();
    // Saved and broadcast, so every list shows the edited record.
    records_changed(listed_ports());
}

void T_ComPortListWidget::clearing()
{
    // The chosen port outlives a cleared page: the next connection most likely goes through it again.
}

} // namespace Korvel::GUI
