#pragma once

#include <QString>
#include <QVector>

#include <functional>
#include <optional>

namespace Korvel::GUI {

// One serial port as the system lists it.
struct T_SerialPortInfo {
    QString name;
    QString system_location;
    QString description;
    QString serial_number;
};

// The one place the connection page learns which serial ports exist. The system's enumeration is what
// QSerialPortInfo lists plus every character device named in OVRA_EXTRA_SERIAL_PORTS (absolute paths separated by
// ':'), since udev never lists a pseudo-terminal or a port it does not know.
class T_SerialPortEnumeration {
public:
    using T_Enumerator = std::function<QVector<T_SerialPortInfo>()>;

    static QVector<T_SerialPortInfo> available();
    static std::optional<T_SerialPortInfo> find(const QString& name);

    // Puts another enumeration in place of the system's (an empty one brings the system's back); gives the former.
    static T_Enumerator replace(T_Enumerator enumerator);

    static QVector<T_SerialPortInfo> system_ports();
    static bool is_character_device(const QString& path);
};

} // namespace Korvel::GUI
