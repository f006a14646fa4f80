/*
 * Gathers the serial ports the connection page can offer. A process-wide enumerator set through
 * replace answers in place of the system scan. The system scan takes each port QSerialPortInfo
 * reports, then appends each path from the environment variable that is absolute, is a character
 * device and is not already listed. Such a path serves as both name and location. find searches
 * whatever available returns, so a replaced enumerator changes it too.
 */
#include "pages/connection/t_serialportenumeration.h"

#include <QDir>
#include <QFile>
#include <QSerialPortInfo>
#include <QStringList>

#include <sys/stat.h>

#include <algorithm>
#include <utility>

namespace Korvel::GUI {

namespace {

const char extra_ports_variable[] = "OVRA_EXTRA_SERIAL_PORTS";

T_SerialPortEnumeration::T_Enumerator& current_enumerator()
{
    // A function-local static: available and replace share this one object.
    static T_SerialPortEnumeration::T_Enumerator enumerator;
    return enumerator;
}

bool is_listed(const QVector<T_SerialPortInfo>& ports, const QString& location)
{
    return std::any_of(ports.cbegin(), ports.cend(),
                       [&](const T_SerialPortInfo& port) { return port.system_location == location; });
}

} // namespace

QVector<T_SerialPortInfo> T_SerialPortEnumeration::available()
{
    const T_Enumerator& enumerator = current_enumerator();
    // An empty std::function tests false, which is how an empty replacement brings the system scan
    // back.
    return enumerator ? enumerator() : system_ports();
}

std::optional<T_SerialPortInfo> T_SerialPortEnumeration::find(const QString& name)
{
    for (const T_SerialPortInfo& port : available()) {
        // The first port with that name wins.
        if (port.name == name)
            return port;
    }
    return std::nullopt;
}

T_SerialPortEnumeration::T_Enumerator T_SerialPortEnumeration::replace(T_Enumerator enumerator)
{
    return std::exchange(current_enumerator(), std::move(enumerator));
}

QVector<T_SerialPortInfo> T_SerialPortEnumeration::system_ports()
{
    QVector<T_SerialPortInfo> ports;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
        ports.push_back({info.portName(), info.systemLocation(), info.description(), info.serialNumber()});

    const QString extra = QString::fromLocal8Bit(qgetenv(extra_ports_variable));
    // Empty pieces, as in "a::b", are skipped; a path that is relative, missing or not a character
    // device is dropped silently.
    for (const QString& path : extra.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        if (QDir::isAbsolutePath(path) && is_character_device(path) && !is_listed(ports, path))
            ports.push_back({path, path, QString(), QString()});
    }
    return ports;
}

bool T_SerialPortEnumeration::is_character_device(const QString& path)
{
    struct stat status {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 && S_ISCHR(status.st_mode);
}

} // namespace Korvel::GUI
