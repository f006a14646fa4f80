#pragma once

// The enumerations of the update system that its users share, with their display names. The names
// are short English words: they go into log lines, never into the user's dialogues. The numbers are
// what the update server and its clients exchange, so they never change.
//
// Also the register of an update server's accounts, the server side of the system: this program never
// calls it (the test update server does).

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "zr_error.h"
#include "zr_strings.h"
#include "zr_zrs.h"

namespace Korvel::System {

class TLog;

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

// The one plain tagged structure a store file of an update server holds (the user list, the catalogue): a
// missing file is a no-data error that names it, a file that holds anything else, or nothing, a data-format
// error. Null on failure; the structure lives in pFile.
ZRS_TagStruct8* UPD_LoadStoreFile(TError& pErr, const UnicodeString& pFileName, ZRS_Variant& pFile);

// One account of an update server.
class T_UPD_UserItem {
public:
    uint32_t ID = 0;          // given by the list
    std::string Login;        // compared byte for byte
    std::string Password;     // the password's salted hash (Crypto_HashPassword), never the password
    UnicodeString Name;       // the user's display name
    UnicodeString Details;
    bool Enabled = false;
    bool Admin = false;

    // Reads fields 1 to 7 in order; the first missing one stops it, the fields before keep their values.
    bool Parse(TError& pErr, ZRS_TagStruct8& pSrc);
    // Replaces every field of pTrg.
    bool Encode(TError& pErr, ZRS_TagStruct8& pTrg) const;
    // Replaces the stored hash by one of pPassword.
    bool SetPassword(TError& pErr, const std::string& pPassword);
    // True only for an enabled account whose stored hash pPassword gives.
    bool CheckPassword(const std::string& pPassword) const;
};

using T_UPD_UserItemPTR = std::shared_ptr<T_UPD_UserItem>;

// The accounts, kept in one ZRS file. Every public operation holds the list's lock (a login check only
// while it looks the account up); an account a lookup handed out has none and stays valid after the list
// has dropped it.
class T_UPD_UserList {
public:
    UnicodeString FileName; // the file Save writes; only the caller sets it

    T_UPD_UserList() = default;
    ~T_UPD_UserList();
    T_UPD_UserList(const T_UPD_UserList&) = delete;
    T_UPD_UserList& operator=(const T_UPD_UserList&) = delete;

    // Loads the accounts from a file; FileName stays as it was. Notices and errors go to pLog.
    bool Init(TError& pErr, const UnicodeString& pFileName, TLog* pLog);
    bool Save(TError& pErr);
    // Replaces the list; a structure without field 1 leaves it empty, with no error of its own.
    bool Parse(TError& pErr, ZRS_TagStruct8& pStruct);
    // Reads field 2 into the list; no lock and no exception handling of its own.
    bool ParseItems_NT(TError& pErr, ZRS_TagStruct8& pStruct);
    bool Encode(TError& pErr, ZRS_TagStruct8& pStruct);

    // The first account with that login (letter case counts), enabled or not; null for none.
    T_UPD_UserItemPTR GetUserByLogin(const std::string& pLogin);
    T_UPD_UserItemPTR GetUserByID(uint32_t pID);
    UnicodeString GetUserNameByLogin(const std::string& pLogin);
    // Appends a new, disabled account with the next number and pPassword's hash; null on failure. The
    // file is written only by Save.
    T_UPD_UserItemPTR AddNewUser(TError& pErr, const std::string& pLogin, const std::string& pPassword,
                                 bool pIsAdmin);
    // The account that may log in with this login and password: enabled and its hash given by the password.
    T_UPD_UserItemPTR CheckLogin(const std::string& pLogin, const std::string& pPassword);

protected:
    using T_Locker = std::lock_guard<std::recursive_mutex>;

    void LogMes(const UnicodeString& pStr);
    void LogErr(const UnicodeString& pStr);

    uint32_t CurID = 1; // the number of the next account
    std::vector<T_UPD_UserItemPTR> Items;
    TLog* Log = nullptr; // not owned
    std::recursive_mutex pvMutex;
};

} // namespace Korvel::System
