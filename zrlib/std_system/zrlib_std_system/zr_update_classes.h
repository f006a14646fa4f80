#pragma once

// The enumerations of the update system that its users share, with their display names. The names
// are short English words: they go into log lines, never into the user's dialogues. The numbers are
// what the update server and its clients exchange, so they never change.

#include <array>
#include <cstdint>

#include "zr_strings.h"

namespace Korvel::System {

// The software products the update server knows.
enum E_UPD_SoftWareID : uint32_t {
    C_SoftWare_Unknown = 0,
    C_SoftWare_UpdateServer = 1,
    C_SoftWare_Updater = 2,
    C_SoftWare_RelayServer = 3,
    C_SoftWare_Poller = 4,
    C_SoftWare_PollerServer = 5,
    C_SoftWare_DataBaseServer = 6,
    C_SoftWare_MeterFirmware = 7,
    C_SoftWare_CommModuleFirmware = 8,
    C_SoftWare_MOSTModemFirmware = 9,
    C_SoftWare_ATModuleFirmware = 10,
    C_SoftWare_RadioAdapterFirmware = 11,
    C_SoftWare_ZigBeeGatewayFirmware = 12,
    C_SoftWare_ReferenceFiles = 13,
    C_SoftWare_Documentation = 14,
    C_SoftWare_ReportBuilder = 15,
    C_SoftWare_MobileClient = 16,
    C_SoftWare_WebClient = 17,
    C_SoftWare_OvraMeter = 18, // this program
    C_SoftWare_ServiceTools = 19,
    C_SoftWare_Reserved20 = 20,
};

// The system a software variant is built for; 254, not 255, stands for any system.
enum E_UPD_OperatingSystem : uint32_t {
    C_UPD_OS_Unknown = 0,
    C_UPD_OS_Win32 = 1,
    C_UPD_OS_Win64 = 2,
    C_UPD_OS_LinuxAstra = 17,
    C_UPD_OS_Linux2 = 18,
    C_UPD_OS_Linux3 = 19,
    C_UPD_OS_Linux4 = 20,
    C_UPD_OS_Android = 33,
    C_UPD_OS_Any = 254,
};

// The state of the update server as the client learns it.
enum E_UPD_ServerState : uint32_t {
    C_ServSt_Unknown = 0,
    C_ServSt_Running = 1,
    C_ServSt_Busy = 2,
    C_ServSt_NoRunning = 3,
    C_ServSt_GoodBye = 4,
};

// What the server says of one software on one system.
enum E_UPD_WareState : uint32_t {
    C_WareSt_Unknown = 0,     // no state received
    C_WareSt_Supported = 1,   // the server holds this software
    C_WareSt_NoSupported = 2, // the server does not hold it
    C_WareSt_Busy = 3,        // the software is busy on the server
    C_WareSt_NoWareOS = 4,    // the server holds the software, but not for this system
};

// The reason the update client gives to its progress call-back.
enum E_UPD_BackFunReason : uint32_t {
    C_UPD_BFReason_Start = 0,       // a command starts
    C_UPD_BFReason_Complete = 1,    // the command has finished
    C_UPD_BFReason_Progress = 2,    // progress of the command
    C_UPD_BFReason_CheckCancel = 3, // is the command to be cancelled? false cancels it
    C_UPD_BFReason_StartError = 4,  // the command could not start
};

// The command tag of an update protocol unit (16 bits on the wire).
enum E_UPD_PDU_CmdTag : uint16_t {
    C_UPD_PDUCmd_None = 0, // no command: a unit with this tag cannot be parsed
    C_UPD_PDUCmd_Hello = 1,
    C_UPD_PDUCmd_Ready = 2,
    C_UPD_PDUCmd_Busy = 3,
    C_UPD_PDUCmd_GoodBye = 4,
    C_UPD_PDUCmd_TestRequest = 5,
    C_UPD_PDUCmd_TestResponse = 6,
    C_UPD_PDUCmd_UpdInfoRequest = 7,
    C_UPD_PDUCmd_UpdInfoResponse = 8,
    C_UPD_PDUCmd_GetWaresRequest = 9,
    C_UPD_PDUCmd_GetWaresResponse = 10,
    C_UPD_PDUCmd_UploadWareRequest = 11,
    C_UPD_PDUCmd_UploadWareResponse = 12,
    C_UPD_PDUCmd_FileTransfer = 13,
};

// The signature a Hello carries, by which the update server recognises the maker's clients.
using T_UPD_HelloSign = std::array<uint8_t, 8>;

// A value outside a table is named by a fixed prefix and its decimal number.
UnicodeString GetName_E_UPD_BackFunReason(E_UPD_BackFunReason pValue);
UnicodeString GetName_E_UPD_OperatingSystem(E_UPD_OperatingSystem pValue);
UnicodeString Get_Name_E_UPD_SoftWareID(E_UPD_SoftWareID pValue);
UnicodeString GetName_E_UPD_ServerState(E_UPD_ServerState pValue);
UnicodeString GetName_E_UPD_WareState(E_UPD_WareState pValue);
UnicodeString GetName_E_UPD_PDU_CmdTag(E_UPD_PDU_CmdTag pValue);
// The software name, " (", the system name and ")".
UnicodeString GetName_SoftwareAndOS(E_UPD_SoftWareID pWare, E_UPD_OperatingSystem pOS);

} // namespace Korvel::System
