#pragma once

#include "pages/connection/t_serialportenumeration.h"

#include <QVector>

#include <utility>

namespace gui_test {

// Puts the ports a test lists in place of the system's while it lives; the test may change them at any time and
// counts how often they were listed.
class FakeSerialPorts {
public:
    FakeSerialPorts()
        : former(Korvel::GUI::T_SerialPortEnumeration::replace([this] {
            ++listings;
            return ports;
        }))
    {
    }
    ~FakeSerialPorts() { Korvel::GUI::T_SerialPortEnumeration::replace(std::move(former)); }
    FakeSerialPorts(const FakeSerialPorts&) = delete;
    FakeSerialPorts& operator=(const FakeSerialPorts&) = delete;

    QVector<Korvel::GUI::T_SerialPortInfo> ports;
    int listings = 0;

private:
    Korvel::GUI::T_SerialPortEnumeration::T_Enumerator former;
};

} // namespace gui_test
