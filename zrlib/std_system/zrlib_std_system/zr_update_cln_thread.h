#pragma once

// The worker of the update client: it carries out exactly one command against the update server and
// ends. It opens a TCP connection to a numeric address, logs in with a Hello, runs the command's dialogue
// (one request, one answer, strictly in turn), closes the connection, keeps the outcome and reports
// progress and the end through the command's call-back.
//
// Threads: the owner (the client facade) constructs the worker and calls one start operation on its own
// thread; everything else runs on the worker thread, which polls its own I/O service and sleeps 1 ms
// between polls, so the completion handlers run on the worker too and need no lock. The owner reads the
// result only once IsFinished is true. Destroying a running worker asks it to stop: the stop request is
// read wherever the call-back would be asked, answers as a cancel would, and no call-back follows it.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/system/error_code.hpp>

#include "zr_error.h"
#include "zr_files.h"
#include "zr_limits.h"
#include "zr_log.h"
#include "zr_smartbuffer.h"
#include "zr_thread.h"
#include "zr_update_cmd.h"
#include "zr_update_params.h"

namespace Korvel::System {

class T_UPD_ClnThread : public TThread {
public:
    enum E_CmdTag : uint32_t {
        C_Cmd_None = 0,
        C_Cmd_TestConnect = 1,
        C_Cmd_CheckUpdate = 2,
        C_Cmd_GetWares = 3,
        C_Cmd_UploadWare = 4,
    };

    // Copies the settings; nothing is opened.
    explicit T_UPD_ClnThread(const T_UPD_InitParams& pInitParams);
    ~T_UPD_ClnThread() override;

    // Start operations: each sets the command and starts the thread; false when it cannot start.
    bool TestConnect(TError& pErr, E_UPD_SoftWareID pWare_ID, E_UPD_OperatingSystem pWare_OS, T_UPD_BackFun pBackFun,
                     void* pBackFunParam);
    bool CheckUpdates(TError& pErr, bool pDownLoadIfPresent, T_UPD_BackFun pBackFun, void* pBackFunParam);
    bool GetWareList(TError& pErr, T_UPD_BackFun pBackFun, void* pBackFunParam);

    // The wares of an upload command; each gets its own outcome in the result.
    struct S_UploadWareParams {
        struct S_WareInfo {
            E_UPD_SoftWareID WareID = C_SoftWare_Unknown;
            E_UPD_OperatingSystem WareOS = C_UPD_OS_Unknown;
            T_UPD_FilesList Files; // each file with its source path and its target path
            bool AddWareIfNotExist = true;
            bool UploadOverwrite = false;
            // A larger file goes in parts of at most this many bytes; at most one part is in memory.
            uint32_t MaxPartSize = C_UPD_DefMaxPartSize;
        };
        std::vector<S_WareInfo> Wares;
    };
    bool UploadWare(TError& pErr, S_UploadWareParams& pParams, T_UPD_BackFun pBackFun, void* pBackFunParam);

    // The outcome; read or take it only once IsFinished is true.
    const T_UPD_Result& GetResult() const { return Result; }
    T_UPD_Result TakeResult() { return std::move(Result); }

    static UnicodeString GetFrStr_Cmd(E_CmdTag pCmd);

protected:
    void Execute() override;
    // Milliseconds of a monotonic clock, for the time-outs; a test may count its own.
    virtual uint64_t VM_TickMs() const;
    // pDone of pTotal in whole percent, never above 100; 0 for an empty total (the totals are the server's).
    static int PercentOf(uint64_t pDone, uint64_t pTotal);
    // The milliseconds pBytes take at pRate bytes a second (a rate of 0 counts as 1), at most the top of the range.
    static uint64_t MsAtRate(uint64_t pBytes, uint32_t pRate);

private:
    T_UPD_InitParams InitParams;
    // A child of the given log; null without one.
    std::unique_ptr<TLog> Log;
    T_UPD_BackFun CurBackFun = nullptr;
    void* CurBackFunParam = nullptr;
    E_CmdTag CurCmd = C_Cmd_None;
    E_UPD_SoftWareID CurCmdWare_ID = C_SoftWare_Unknown;
    E_UPD_OperatingSystem CurCmdWare_OS = C_UPD_OS_Unknown;
    bool CurCmd_UpdRequest_AutoDL = true;
    T_UPD_Result Result;

    // The I/O objects of one command; the handlers below set their flags inside the worker's own poll.
    std::unique_ptr<boost::asio::io_context> IOs;
    std::unique_ptr<boost::asio::ip::tcp::socket> Socket;
    boost::asio::ip::tcp::endpoint EndPoint;
    UnicodeString RemoteAddr;
    bool OnConnect_Call = false;
    bool OnWrite_Call = false;
    bool OnRead_Call = false;
    boost::system::error_code OnConnect_ErCode;
    boost::system::error_code OnWrite_ErrorCode;
    boost::system::error_code OnRead_ErrorCode;
    uint32_t OnReadResult = 0;
    uint32_t OnWrite_Sended = 0;
    std::array<uint8_t, C_UPD_ReadChunk> BufferRead{};
    // Progress of the check: the bytes of the whole list, and those of files found up to date or received.
    uint64_t TotalBytesNeeded = 0;
    uint64_t TotalBytesSended = 0;
    // A read started and not yet completed: a unit parsed during a pause of the server leaves one.
    bool ReadPending = false;
    uint64_t ReadStart = 0;
    // The end of the whole check or of its download (0: none), what it was set from, and whether it passed.
    enum class E_Deadline { None, Check, Download };
    E_Deadline DeadlineKind = E_Deadline::None;
    uint64_t Deadline = 0;
    uint64_t DeadlineMs = 0;
    uint64_t DeadlineBytes = 0;
    bool DeadlinePassed = false;

    bool StartCmd(TError& pErr, E_CmdTag pCmd, T_UPD_BackFun pBackFun, void* pBackFunParam, const wchar_t* pMethod);
    bool RunCmd(TError& pErr);

    bool CreateIOObjects(TError& pErr);
    void DeleteIOObjects();
    bool OpenConnect(TError& pErr);
    void CloseConnect();
    bool WaitAsyncOper(TError& pErr, const bool& pFlag, uint32_t pTimeOutMs);
    enum class E_Wait { Done, Pause, Failed };
    // Waits for pFlag; the time-out counts from pStart. With pPauseMs, Pause once that long has passed without
    // the flag: the operation is still pending then.
    E_Wait WaitAsync(TError& pErr, const bool& pFlag, uint64_t pStart, uint32_t pTimeOutMs, uint32_t pPauseMs);
    void SetDeadline(E_Deadline pKind, uint64_t pMs, uint64_t pBytes);
    void SetDeadlineError(TError& pErr);
    // Between the steps of a long wait or piece of work, at pNow: false, with its error, once the deadline has
    // passed or the command is cancelled.
    bool PollCancelAndDeadline(TError& pErr, uint64_t pNow);
    void OnConnect(const boost::system::error_code& pError);
    void OnWrite(const boost::system::error_code& pError, std::size_t pBytes);
    void OnRead(const boost::system::error_code& pError, std::size_t pBytes);

    // The body of an answer to a file request on its way into the file (see ReceivePDU).
    struct S_FileBody;

    bool SendPdu(TError& pErr, T_UPD_Pdu& pPdu);
    bool SendBuf(TError& pErr, const TSmartBuffer& pBytes);
    // One answer; an answer that would hold more than pCap bytes is refused. With pBody, the body of a FileTransfer
    // goes into its file as it arrives, from its length on, and is not held: pPdu then has an empty body.
    bool ReceivePDU(TError& pErr, T_UPD_Pdu& pPdu, uint64_t pCap = C_UPD_MaxAnswerBytes, S_FileBody* pBody = nullptr);
    // One read, into BufferRead; with pPauseMs, pPaused instead when the server has sent nothing that long (the
    // read stays pending).
    bool ReceiveBytes(TError& pErr, uint32_t pPauseMs, bool& pPaused);
    // The bytes of the last read: the body's still to come (pBodyLeft) into pBody, the rest appended to pHeld.
    bool TakeRead(TError& pErr, TSmartBuffer& pHeld, S_FileBody* pBody, uint64_t& pBodyLeft);
    // Once pHeld holds a FileTransfer's fields up to its body's length (within pCap), the body so far goes into
    // pBody and out of pHeld, which keeps the unit with its body's length made 0; pBodyLeft counts the rest.
    bool StartBodySoFar(TError& pErr, TSmartBuffer& pHeld, uint64_t pCap, S_FileBody& pBody, uint64_t& pBodyLeft);
    // Ends a pending read; what it may still bring lies behind the unit and is dropped.
    void CancelRead();
    enum class E_PduRead { Unit, More, Failed };
    // One look at the bytes received so far: a whole unit (in pPdu), more needed (at least pAwaited bytes in
    // all), or a failure, among them an answer past pCap.
    E_PduRead ParseSoFar(TError& pErr, TSmartBuffer& pBytes, T_UPD_Pdu& pPdu, uint64_t pCap, uint64_t& pAwaited);
    bool LoginDialog(TError& pErr);

    bool SendCmd_TestRequest(TError& pErr);
    bool SendCmd_GetWareList(TError& pErr);
    bool SendCmd_GoodBye(TError& pErr, T_UPD_Cmd_GoodBye::E_GoodByeReason pReason);

    // The call-back; false (with the cancel error) when it answers false or the worker is to stop.
    bool BackFun(TError& pErr, E_UPD_BackFunReason pReason, int pValue);
    // A call-back whose answer does not count; none once the worker is to stop.
    void BackFun_Notify(E_UPD_BackFunReason pReason, int pValue);

    bool DoExec_TestConnect(TError& pErr);
    bool DoExec_CheckUpdate(TError& pErr);
    // The update-information request: the file list by default, or a part of the file pFileID.
    bool SendCmd_GetUpdateInfo(TError& pErr,
                               T_UPD_Cmd_UpdateRequest::E_SubCmd pSubCmd = T_UPD_Cmd_UpdateRequest::C_GetInfo,
                               uint32_t pFileID = 0);
    // The answer to the update-information request: its files checked, and those selected downloaded.
    bool TakeUpdateInfo(TError& pErr, T_UPD_Cmd_UpdateResponse& pInfo);
    bool Do_CheckUpdateProcessFiles(TError& pErr, T_UPD_Cmd_UpdateResponse* pInfo);
    // Whether the installed copy of pFile is missing or older than the server's.
    bool IsDownloadNeeded(TError& pErr, const T_UPD_FileInfo& pFile, bool& pNeeded);
    // The selected files of pBytes in all: into the staging folder, which replaces the new-files folder only
    // once every file is whole; a failure leaves the new-files folder as it was.
    bool DownloadFiles(TError& pErr, const std::vector<const T_UPD_FileInfo*>& pFiles, uint64_t pBytes);
    UnicodeString DownloadLockPath() const { return InitParams.UpdWorkFolder + L"/" + C_UPD_DownloadLockName; }
    UnicodeString SwapMarkPath() const { return InitParams.UpdWorkFolder + L"/" + C_UPD_SwapMarkName; }
    // Removes the swap's mark, the removal on the disk.
    bool DropSwapMark(TError& pErr) const;
    // The lock of the download folders; false, with the error, when another download holds it.
    bool LockDownloadFolders(TError& pErr, TFileLock& pLock) const;
    // Before a check, when no other download holds the lock: the download folders put right.
    bool TidyBeforeCheck(TError& pErr);
    // With the lock held: the last download put back in place if a program that ended between the renames of a
    // commit left it in the former folder, and what an ended program left in the staging and former folders and
    // the swap's mark dropped.
    bool TidyDownloadFolders(TError& pErr);
    // The former download could not be put back: where it lies, for the user and for the next check.
    void SetFormerLeftError(TError& pErr, const UnicodeString& pFormer) const;
    bool CheckFreeSpace(TError& pErr, uint64_t pBytes) const;
    bool CommitDownload(TError& pErr, const UnicodeString& pStaging);
    // One file into pFolder.
    bool DownLoadFile(TError& pErr, const T_UPD_FileInfo& pFile, const UnicodeString& pFolder);
    // Progress before each part; pPrevious is the last percentage reported as progress.
    bool BackFun_Download(TError& pErr, int& pPrevious);
    // The body pBody of pSize bytes of a unit with the sub-command pSubCmd: a whole file is written from its
    // start, a part where the file stands; a body that would run past the file's end is refused, and that of
    // another sub-command is dropped.
    bool OpenFileBody(TError& pErr, S_FileBody& pBody, uint8_t pSubCmd, uint64_t pSize);
    // One FileTransfer, its body written by pBody; pWritten counts the file's bytes so far, pLast tells the file
    // is whole.
    bool TakeFilePart(TError& pErr, const T_UPD_Cmd_FileTransfer& pPart, S_FileBody& pBody, uint64_t& pWritten,
                      bool& pLast);
    bool DoExec_GetWareList(TError& pErr);
    // An answer a command has no case of its own for: Busy ends the session politely; anything else is
    // named in the error pWrongAnswer.
    bool OnOtherAnswer(TError& pErr, const T_UPD_Pdu& pAnswer, const wchar_t* pWrongAnswer);
    // Takes the answer's catalogue over (no copy) and lays its files out flat beside it, polling cancel and the
    // deadline between wares; a take cut short leaves neither, nor their time stamps.
    bool TakeWareList(TError& pErr, T_UPD_SystemList& pWares);
    // A GoodBye instead of an answer: the error its reason gives, or one that says the server ended.
    void SetErrorOnGoodBye(TError& pErr, const T_UPD_Pdu& pAnswer);

    bool IsLogged(uint32_t pLevel) const { return Log && InitParams.LogLevel >= pLevel; }
    void LogMes_Hi(const UnicodeString& pText) const { LogMes(pText, 4); }
    void LogMes_Me(const UnicodeString& pText) const { LogMes(pText, 3); }
    void LogMes_Lo(const UnicodeString& pText) const { LogMes(pText, 2); }
    void LogMes(const UnicodeString& pText, uint32_t pLevel) const;
    void LogErr(const UnicodeString& pText) const;

    // ---- the upload (zr_update_cln_upload.cpp) ----
    using S_WareInfo = S_UploadWareParams::S_WareInfo;
    using S_WareResult = T_UPD_Result::S_Result_UploadOneWare;
    // Bytes acknowledged of a ware and the percentage reported.
    struct S_UploadProgress {
        uint64_t Total = 0;
        uint64_t Sent = 0;
        int Percent = 0;
    };
    S_UploadWareParams CurParams_UploadWare;

    // Each of these is false when the command fails; what fails only the ware goes into its record.
    bool DoExec_UploadWare(TError& pErr);
    bool UploadOneSys(TError& pErr, S_WareInfo& pWare, S_WareResult& pResult);
    bool SendCmd_UploadWareRQ(TError& pErr, S_WareInfo& pWare);
    bool OnUploadResponse(TError& pErr, T_UPD_Cmd_UploadWareResponse& pResponse, S_WareInfo& pWare,
                          S_WareResult& pResult);
    // Sends the files the server names, one after the other, until it names none.
    bool UploadWareFiles(TError& pErr, T_UPD_Cmd_UploadWareResponse& pResponse, S_WareInfo& pWare,
                         S_WareResult& pResult);
    // Sends one file, whole or in parts, and learns the next file the server wants (0: none); pGoOn is
    // cleared when the ware has failed.
    bool UploadFile(TError& pErr, const S_WareInfo& pWare, const T_UPD_FileInfo& pFile, S_WareResult& pResult,
                    S_UploadProgress& pProgress, uint32_t& pFileID, bool& pGoOn);
    bool TakeFileAnswer(TError& pErr, const T_UPD_Pdu& pAnswer, bool pInParts, bool pPartsLeft, S_WareResult& pResult,
                        uint32_t& pFileID, bool& pGoOn);
    // The server's FileTransfer; null, with the command failed, for a GoodBye or another unit.
    const T_UPD_Cmd_FileTransfer* TransferAnswer(TError& pErr, const T_UPD_Pdu& pAnswer);
    bool FinishWareUpload(TError& pErr, S_WareResult& pResult);
};

} // namespace Korvel::System
