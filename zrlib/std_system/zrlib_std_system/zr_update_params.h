#pragma once

// What the whole update client shares: its settings, the outcome of one command and the call-back
// through which a command reports progress and asks whether to go on.

#include <string>
#include <vector>

#include "zr_limits.h"
#include "zr_update_classes.h"
#include "zr_update_filelist.h"
#include "zr_update_ware.h"

namespace Korvel::System {

class TLog;

// The client's call-back: reason is an E_UPD_BackFunReason, value a percentage. A false answer to
// C_UPD_BFReason_CheckCancel cancels the command.
using T_UPD_BackFun = bool (*)(void* param, int reason, int value);

// The client's settings. The password and the signature are secrets: they enter a log only wrapped
// with TLog::SecretText.
struct T_UPD_InitParams {
    std::string Address;  // numeric IPv4 or IPv6 address of the server
    uint16_t Port = 0;
    uint32_t TO_Connect = 5000; // ms
    uint32_t TO_Read = 10000;   // ms, of each single read and each single write
    uint32_t TO_Check = C_UPD_DefCheckTimeOutMs;          // ms, of a whole check until its list is in
    uint32_t DownloadMinRate = C_UPD_DefMinDownloadRate; // bytes/s a download keeps at least, on average
    TLog* Log = nullptr;        // parent log, not owned; no logging without it
    uint32_t LogLevel = 2;      // 0 nothing, 1 errors, 2 connection and message lines, 3 sockets, 4 every step
    std::string Login;
    std::string Password;
    T_UPD_HelloSign HelloSign = C_UPD_DefHelloSign; // what every Hello carries
    E_UPD_SoftWareID Ware_ID = C_SoftWare_Unknown;  // the client's own software
    E_UPD_OperatingSystem Ware_OS = C_UPD_OS_Unknown;
    UnicodeString WareFolder;    // the installed software, compared with the server's list
    UnicodeString NewFolder;     // the last whole download; replaced only by the next whole one
    UnicodeString UpdWorkFolder; // the updater's working folder; the client only makes sure it exists
};

// The outcome of one update command.
class T_UPD_Result {
public:
    struct S_WareOS {
        E_UPD_OperatingSystem OperationSystem = C_UPD_OS_Unknown;
        std::vector<T_UPD_FileInfo> Files;
    };
    struct S_Ware {
        E_UPD_SoftWareID WareID = C_SoftWare_Unknown;
        std::vector<S_WareOS> WareOSItems;
    };
    struct S_Result_GetWares {
        TDateTime LastChange; // when the server last saved its ware list
        std::vector<S_Ware> Wares;
    };
    struct S_Result_UploadOneWare {
        E_UPD_SoftWareID Ware_ID = C_SoftWare_Unknown;
        E_UPD_OperatingSystem Ware_OS = C_UPD_OS_Unknown;
        bool UploadResult = true;
        TError UploadError;
    };
    struct S_Result_UploadWares {
        std::vector<S_Result_UploadOneWare> Results;
    };

    bool CmdResult = true;
    TError CmdError;
    int32_t SystemErrorCode = 0; // of a failed connect
    E_UPD_ServerState ServerState = C_ServSt_Unknown;
    E_UPD_WareState WareState = C_WareSt_Unknown;
    uint32_t NewFilesQuantity = 0; // files the check selected
    // The most memory the server's answers took at once: the receive buffer's allocation at its largest.
    uint64_t AnswerBytesHeldPeak = 0;
    S_Result_GetWares GetWaresResult;
    T_UPD_SystemList GetWaresResult_RawSys; // the server's ware list in full
    S_Result_UploadWares UploadWaresResult;

    // Resets the outcome and both states; the counts and lists stay.
    void Clear();
    // "Успешно", or "Ошибка: " and the error.
    UnicodeString GetFrStr_ComResult() const;
    UnicodeString GetFrStr_ServerState() const;
    UnicodeString GetFrStr_WareState() const;
    // The outcome of the upload of one ware on one system; not-found when it was not uploaded.
    bool GetUploadResult(E_UPD_SoftWareID pWare_ID, E_UPD_OperatingSystem pWare_OS, TError& UploadError) const;
};

} // namespace Korvel::System
