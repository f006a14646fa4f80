#pragma once

#include "values/zr_connectparams.h"

#include <QString>

#include <cstdint>

namespace Korvel::GUI {

// How the connection page reaches a device.
enum E_ConnectionMethod : int32_t {
    C_CnctMethod_Optical = 0, // optical probe on a serial port
    C_CnctMethod_RS = 1,      // RS-232/485 cable on a serial port
    C_CnctMethod_TCP = 2,
    C_CnctMethod_CSD = 3, // CSD modem on a serial port
    C_CnctMethod_RF = 4,  // radio module on a serial port
    C_CnctMethod_NotRemembered = 5, // a record that no connection has filled yet; matches no method
    C_CnctMethod_None = 100,
};

// A unit's connection as the page remembers it: the parameters that were sent and the choices behind them.
// A plain value.
class T_GuiConnectParams : public Korvel::Elmeter::T_ConnectParams {
public:
    QString ip_connection_name; // the TCP/IP list's selected connection
    QString com_port_name;      // the serial port list's selected port; empty for TCP/IP
    E_ConnectionMethod cnct_method = C_CnctMethod_NotRemembered;
};

} // namespace Korvel::GUI
