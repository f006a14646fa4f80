#pragma once

// The update client as its users see it: initialised once with its settings, it runs one command at a
// time, each on a new worker (T_UPD_ClnThread), and hands out the outcome of the last one. Progress and
// the end reach the caller through the command's call-back: the Start call on the caller's thread, all
// later ones on the worker.
//
// Used from one thread; it has no lock of its own. It touches a running worker only to start it and to
// ask whether it has finished, and reads the worker's result only after that. Destroying the client
// stops a running command and waits for its end, which comes within about one poll of the worker.

#include <memory>
#include <vector>

#include "zr_error.h"
#include "zr_log.h"
#include "zr_update_cln_thread.h"
#include "zr_update_params.h"

namespace Korvel::System {

class T_UPD_Client {
public:
    T_UPD_Client() = default;
    T_UPD_Client(const T_UPD_Client&) = delete;
    T_UPD_Client& operator=(const T_UPD_Client&) = delete;
    ~T_UPD_Client();

    // Whether pAddress is a numeric IPv4 or IPv6 address, the only form of the server's address the client takes
    // (it resolves no names).
    static bool IsAddressLiteral(const std::string& pAddress);

    // Keeps a copy of the settings; only once.
    bool Init(TError& pErr, const T_UPD_InitParams& pInitParams);

    // Asks the server about one software on one system (by default about none).
    bool TestConnect(TError& pErr, E_UPD_SoftWareID pWare_ID, E_UPD_OperatingSystem pWare_OS, T_UPD_BackFun pBackFun,
                     void* pBackFunParam);
    bool TestConnect(TError& pErr, T_UPD_BackFun pBackFun, void* pBackFunParam);
    // Checks for updates of the client's own software; the folders of the settings are made first.
    bool CheckUpdates(TError& pErr, bool pAutoDownload, T_UPD_BackFun pBackFun, void* pBackFunParam);
    bool GetWareList(TError& pErr, T_UPD_BackFun pBackFun, void* pBackFunParam);

    // The outcome of the last command; busy while it runs.
    bool GetResult(TError& pErr, T_UPD_Result& pResult);

    // The wares of an upload as the caller names them.
    struct S_UploadWareParams {
        struct S_WareInfo {
            E_UPD_SoftWareID WareID = C_SoftWare_Unknown;
            E_UPD_OperatingSystem WareOS = C_UPD_OS_Unknown;
            UnicodeString SrcFolder; // every file below it is part of the release
            bool AddIfNotExist = true;
            bool OverwriteFiles = false;
        };
        std::vector<S_WareInfo> Wares;
    };
    // Lists each ware's folder on the caller's thread, then uploads the wares one after the other on the
    // worker; nothing starts when a folder cannot be listed. Each ware gets its own outcome
    // (T_UPD_Result::GetUploadResult).
    bool UploadWares(TError& pErr, S_UploadWareParams& pParams, T_UPD_BackFun pBackFun, void* pBackFunParam);
    // The files below pFolder with their paths relative to it.
    bool UploadWare_PrepareFiles(TError& pErr, const UnicodeString& pFolder,
                                 T_UPD_ClnThread::S_UploadWareParams::S_WareInfo& pWare);

private:
    // The texts of one command's start.
    struct S_StartTexts {
        const wchar_t* Start; // null when the command logged its start itself
        const wchar_t* Thread;
        const wchar_t* Success;
        const wchar_t* Error;
        const wchar_t* Method;
    };

    T_UPD_InitParams pvInitParams;
    bool pvFlagInit = false;
    // A child of the given log; made by Init.
    std::unique_ptr<TLog> Log;
    // The worker of the current command, or of the last one whose result was not fetched.
    std::unique_ptr<T_UPD_ClnThread> ClnThread;
    T_UPD_BackFun BackFun = nullptr;
    void* BackFunParam = nullptr;
    T_UPD_Result Result;

    template <typename TStart>
    bool StartCmd(TError& pErr, const S_StartTexts& pTexts, bool pWithFolders, T_UPD_BackFun pBackFun,
                  void* pBackFunParam, TStart pStart);
    bool CheckInit(TError& pErr) const;
    bool CheckBusy(TError& pErr) const;
    bool CheckUpdateFolders(TError& pErr) const;
    bool CreateThread(TError& pErr);
    void DeleteThread();
    void BackFun_Start() const;

    void LogMes_Hi(const UnicodeString& pText) const { LogMes(pText, 4); }
    void LogMes(const UnicodeString& pText, uint32_t pLevel) const;
    void LogErr(const UnicodeString& pText) const;
};

} // namespace Korvel::System
