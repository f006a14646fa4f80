#include "zr_update_cln_thread.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <exception>
#include <filesystem>
#include <system_error>
#include <unordered_map>

#include <boost/asio/ip/address.hpp>
#include <boost/system/system_error.hpp>

#include "zr_files.h"
#include "zr_strings.h"
#include "zr_system.h"

namespace Korvel::System {

namespace {

// Bytes of a read shown in the log at most.
constexpr unsigned C_UpdLogDumpBytes = 512;
// The width of the length before a FileTransfer's body.
constexpr uint64_t C_UpdBodyLengthBytes = 4;

UnicodeString UpdCount(uint64_t pValue) { return Str_ToString_UInt(pValue); }

// The progress counters stop at their top rather than wrap: the sizes are the server's.
uint64_t UpdDlAdd(uint64_t pA, uint64_t pB) { return pA > UINT64_MAX - pB ? UINT64_MAX : pA + pB; }

// Where a file of the server's list goes under pFolder. The names are the server's: the file name must be a
// plain name, and the folder and name together must stay under pFolder.
bool UpdDlTargetPath(TError& pErr, const UnicodeString& pFolder, const T_UPD_FileInfo& pFile, UnicodeString& pPath)
{
    const UnicodeString& name = pFile.TrgName;
    if (name.empty() || name == L"." || name == L".." || name.find_first_of(L"/\\") != UnicodeString::npos) {
        pErr.Set_InvalidData(L"Недопустимое имя файла", Str_ShownName(pFile.GetTargetFullRelName()));
        return false;
    }
    return File_JoinSafe(pErr, pFolder, pFile.GetTargetFullRelName(), pPath);
}

// Two files of the list that would be written under the name pName (relative to the download's folder).
void UpdDlSetNamedTwice(TError& pErr, const UnicodeString& pName, const UnicodeString& pIDs)
{
    pErr.Set_InvalidData(L"Список обновления называет один файл дважды", Str_ShownName(pName) + L", " + pIDs);
}

// The names of the list's files checked, and each name once: the second file that would be written under a name
// already taken is refused with both IDs, since it would overwrite the first. The names are compared as the file
// system is handed them: joined as the download joins them, in the bytes of the system's path. Linux file systems
// tell names apart by every byte, case included; one that folds case, or otherwise takes two of these names for
// one, refuses the second file when the download makes it (see OpenFileBody).
bool UpdDlEachNameOnce(TError& pErr, const std::vector<T_UPD_FileInfo>& pFiles)
{
    std::unordered_map<std::filesystem::path::string_type, uint32_t> taken;
    taken.reserve(pFiles.size());
    for (const T_UPD_FileInfo& file : pFiles) {
        if (file.IsDirectory)
            continue;
        UnicodeString name;
        if (!UpdDlTargetPath(pErr, UnicodeString(), file, name))
            return false;
        const auto [first, added] = taken.emplace(File_ToPath(name).native(), file.ID);
        if (!added) {
            UpdDlSetNamedTwice(pErr, name, L"ID " + UpdCount(first->second) + L" и " + UpdCount(file.ID));
            return false;
        }
    }
    return true;
}

// The server's address and port as a user writes them: 127.0.0.1:81, [::1]:81.
UnicodeString UpdAddressText(const boost::asio::ip::tcp::endpoint& pEndPoint)
{
    const UnicodeString host = StrConvert_Utf8ToWStr(pEndPoint.address().to_string());
    return (pEndPoint.address().is_v6() ? L"[" + host + L"]" : host) + L":" + UpdCount(pEndPoint.port());
}

// Whether pFolder is missing or an empty folder; a folder that cannot be looked into holds something.
bool UpdDlHoldsNothing(const UnicodeString& pFolder)
{
    std::error_code ec;
    const std::filesystem::path path = File_ToPath(pFolder);
    const std::filesystem::file_status status = std::filesystem::status(path, ec);
    if (status.type() == std::filesystem::file_type::not_found)
        return true;
    if (ec || status.type() != std::filesystem::file_type::directory)
        return false;
    const bool empty = std::filesystem::is_empty(path, ec);
    return !ec && empty;
}

// The folder of a path made by UpdDlTargetPath: the file name, its last part, has no separator.
UnicodeString UpdDlFolderOf(const UnicodeString& pPath)
{
    const std::size_t slash = pPath.find_last_of(L"/\\");
    return slash == UnicodeString::npos ? UnicodeString() : pPath.substr(0, slash);
}

// The folder that holds the new-files folder and its staging and former folders beside it.
UnicodeString UpdDlParentOf(const UnicodeString& pFolder)
{
    const UnicodeString parent = UpdDlFolderOf(pFolder);
    return parent.empty() ? UnicodeString(L".") : parent;
}

// What a file's unit showed against the protocol, for the error; nothing when it kept to it.
bool UpdDlInStep(TError& pErr, const UnicodeString& pSeen)
{
    if (pSeen.empty())
        return true;
    pErr.Set_InvalidData(L"Ошибка протокола обмена", pSeen);
    return false;
}

// A body of pBytes where the file has pLeft bytes to go: the fault, or nothing when it fits.
UnicodeString UpdDlPastEnd(uint64_t pBytes, uint64_t pLeft)
{
    return pBytes > pLeft ? L"кусок " + UpdCount(pBytes) + L" байт, до конца файла " + UpdCount(pLeft) : UnicodeString();
}

// A part of the file pFile of pBytes that is to start at pAt: it must name the file and its size as the list does,
// start where the file stands (an Offset of 0 says nothing), stay within the size and, as the last part,
// end exactly there.
bool UpdDlPartInStep(TError& pErr, const T_UPD_FileInfo& pFile, const T_UPD_Cmd_FileTransfer& pPart, uint64_t pBytes,
                     uint64_t pAt, bool pLast)
{
    UnicodeString seen;
    if (pPart.FileID != pFile.ID)
        seen = L"FileID " + UpdCount(pPart.FileID) + L", запрошен " + UpdCount(pFile.ID);
    else if (pPart.FileSize != pFile.Size)
        seen = L"FileSize " + UpdCount(pPart.FileSize) + L", в списке " + UpdCount(pFile.Size);
    else if (pPart.Offset != 0 && pPart.Offset != pAt)
        seen = L"Offset " + UpdCount(pPart.Offset) + L", записано " + UpdCount(pAt);
    else
        seen = UpdDlPastEnd(pBytes, pFile.Size - pAt);
    if (seen.empty() && pLast && pAt + pBytes != pFile.Size)
        seen = L"файл кончился на " + UpdCount(pAt + pBytes) + L" байтах из " + UpdCount(pFile.Size);
    return UpdDlInStep(pErr, seen);
}

// A unit whose body went into the file as it came: its parse must show the sub-command that stood before the
// body, and no second body behind it.
bool UpdDlSameAsItsHead(TError& pErr, const T_UPD_Cmd_FileTransfer& pPart, uint8_t pSubCmd)
{
    UnicodeString seen;
    if (pPart.SubCmd != pSubCmd)
        seen = L"SubCmd " + UpdCount(pPart.SubCmd) + L" после тела файла, " + UpdCount(pSubCmd) + L" перед ним";
    else if (!pPart.Body.empty())
        seen = L"второе тело файла, " + UpdCount(pPart.Body.size()) + L" байт";
    return UpdDlInStep(pErr, seen);
}

} // namespace

// The body of one answer to a file request: started from the unit's fields before it, or from the unit held whole,
// and written into the file as it arrives.
struct T_UPD_ClnThread::S_FileBody {
    S_FileBody(const T_UPD_FileInfo& pFile, const UnicodeString& pPath, unsigned pPartNo, uint64_t pWritten)
        : File(pFile), Path(pPath), PartNo(pPartNo), Written(pWritten)
    {
    }

    const T_UPD_FileInfo& File;
    const UnicodeString& Path;
    const unsigned PartNo;
    const uint64_t Written; // the file's bytes before this unit
    bool Started = false;
    uint8_t SubCmd = 0;
    uint64_t Size = 0;
    // Open for a whole file or a part; the body of another sub-command is dropped.
    TFileWriter Out;

    bool Write(TError& pErr, const uint8_t* pBytes, std::size_t pCount)
    {
        return !Out.IsOpen() || Out.Write(pErr, pBytes, pCount);
    }
};

T_UPD_ClnThread::T_UPD_ClnThread(const T_UPD_InitParams& pInitParams) : InitParams(pInitParams)
{
    pvThreadName = L"T_UPD_ClnThread";
    if (InitParams.Log != nullptr)
        Log = std::make_unique<TLog>(InitParams.Log, L"Команда обновления");
}

T_UPD_ClnThread::~T_UPD_ClnThread()
{
    // The stop request makes the next wait pass give up, so a running command ends within one poll.
    if (IsStarted())
        StopAndWait();
    DeleteIOObjects();
}

UnicodeString T_UPD_ClnThread::GetFrStr_Cmd(E_CmdTag pCmd)
{
    switch (pCmd) {
    case C_Cmd_None: return L"None";
    case C_Cmd_TestConnect: return L"TestConnect";
    case C_Cmd_CheckUpdate: return L"CheckUpdate";
    case C_Cmd_GetWares: return L"GetWares";
    case C_Cmd_UploadWare: return L"UploadWare";
    }
    return L"Cmd # " + UpdCount(pCmd);
}

uint64_t T_UPD_ClnThread::VM_TickMs() const { return GetTickCount_Milli(); }

int T_UPD_ClnThread::PercentOf(uint64_t pDone, uint64_t pTotal)
{
    if (pTotal == 0)
        return 0;
    // Counters beyond a hundredth of the range are divided first; pTotal is then at least as large.
    const uint64_t percent = pDone <= UINT64_MAX / 100 ? pDone * 100 / pTotal : pDone / (pTotal / 100);
    return static_cast<int>(std::min<uint64_t>(percent, 100));
}

uint64_t T_UPD_ClnThread::MsAtRate(uint64_t pBytes, uint32_t pRate)
{
    const uint64_t rate = std::max<uint32_t>(pRate, 1);
    const uint64_t seconds = pBytes / rate;
    if (seconds > UINT64_MAX / 1000 - 1)
        return UINT64_MAX;
    // The rest is below the rate, so its milliseconds fit and add less than a second.
    return seconds * 1000 + pBytes % rate * 1000 / rate;
}

// ---------------- start operations (owner's thread) ----------------

bool T_UPD_ClnThread::StartCmd(TError& pErr, E_CmdTag pCmd, T_UPD_BackFun pBackFun, void* pBackFunParam,
                               const wchar_t* pMethod)
{
    try {
        CurCmd = pCmd;
        CurBackFun = pBackFun;
        CurBackFunParam = pBackFunParam;
        return Start(&pErr);
    } catch (const std::exception& e) {
        pErr.Set_Exception(e, pMethod);
        return false;
    }
}

bool T_UPD_ClnThread::TestConnect(TError& pErr, E_UPD_SoftWareID pWare_ID, E_UPD_OperatingSystem pWare_OS,
                                  T_UPD_BackFun pBackFun, void* pBackFunParam)
{
    CurCmdWare_ID = pWare_ID;
    CurCmdWare_OS = pWare_OS;
    return StartCmd(pErr, C_Cmd_TestConnect, pBackFun, pBackFunParam, L"T_UPD_ClnThread::TestConnect");
}

bool T_UPD_ClnThread::CheckUpdates(TError& pErr, bool pDownLoadIfPresent, T_UPD_BackFun pBackFun,
                                   void* pBackFunParam)
{
    CurCmdWare_ID = InitParams.Ware_ID;
    CurCmdWare_OS = InitParams.Ware_OS;
    CurCmd_UpdRequest_AutoDL = pDownLoadIfPresent;
    return StartCmd(pErr, C_Cmd_CheckUpdate, pBackFun, pBackFunParam, L"T_UPD_ClnThread::CheckUpdates");
}

bool T_UPD_ClnThread::GetWareList(TError& pErr, T_UPD_BackFun pBackFun, void* pBackFunParam)
{
    CurCmdWare_ID = InitParams.Ware_ID;
    CurCmdWare_OS = InitParams.Ware_OS;
    return StartCmd(pErr, C_Cmd_GetWares, pBackFun, pBackFunParam, L"T_UPD_ClnThread::GetWareList");
}

// ---------------- the command (worker thread) ----------------

void T_UPD_ClnThread::Execute()
{
    const UnicodeString cmdText = GetFrStr_Cmd(CurCmd);
    LogMes_Hi(L"Поток запущен. Буду выполнять команду " + cmdText);
    TError err;
    bool ok = false;
    try {
        Result.Clear();
        Result.ServerState = C_ServSt_NoRunning; // until the connection is open
        if (CurCmd == C_Cmd_CheckUpdate)
            SetDeadline(E_Deadline::Check, InitParams.TO_Check, 0);
        ok = (CurCmd != C_Cmd_CheckUpdate || TidyBeforeCheck(err)) && CreateIOObjects(err) && OpenConnect(err);
        if (ok) {
            LogMes_Hi(L"Соединение открыто, перехожу непосредственно к выполнению команды");
            ok = BackFun(err, C_UPD_BFReason_Progress, 1) && RunCmd(err);
        }
        if (ok)
            CloseConnect();
    } catch (const std::exception&) {
        err.Set_Exception(L"Исключение при выполнении команды " + cmdText, L"");
        ok = false;
    }
    Result.CmdResult = ok;
    Result.CmdError = err;
    BackFun_Notify(C_UPD_BFReason_Progress, 100);
    DeleteIOObjects();
    BackFun_Notify(C_UPD_BFReason_Complete, 100);
    if (ok)
        LogMes_Hi(L"Команда успешно выполнена");
    else
        LogErr(L"Ошибка выполнения команды: " + err.GetFrStr());
}

bool T_UPD_ClnThread::RunCmd(TError& pErr)
{
    switch (CurCmd) {
    case C_Cmd_None:
        return true;
    case C_Cmd_TestConnect:
        return DoExec_TestConnect(pErr);
    case C_Cmd_CheckUpdate:
        return DoExec_CheckUpdate(pErr);
    case C_Cmd_GetWares:
        return DoExec_GetWareList(pErr);
    case C_Cmd_UploadWare:
        return DoExec_UploadWare(pErr);
    default:
        pErr.Set_NotSupported(L"Команда не поддерживается клиентом обновлений", GetFrStr_Cmd(CurCmd));
        return false;
    }
}

// ---------------- I/O objects and the connection ----------------

bool T_UPD_ClnThread::CreateIOObjects(TError& pErr)
{
    DeleteIOObjects();
    boost::system::error_code ec;
    const boost::asio::ip::address address = boost::asio::ip::make_address(InitParams.Address, ec);
    bool ok = !ec;
    if (ok) {
        EndPoint = boost::asio::ip::tcp::endpoint(address, InitParams.Port);
        try {
            IOs = std::make_unique<boost::asio::io_context>();
            Socket = std::make_unique<boost::asio::ip::tcp::socket>(*IOs);
        } catch (const std::exception&) {
            pErr.Set_OpenError(L"Исключение при создании объектов IO", L"T_UPD_ClnThread::CreateIOObjects");
            ok = false;
        }
    } else {
        pErr.Set_OpenError(L"Ошибка при разборе адреса '" + StrConvert_Utf8ToWStr(InitParams.Address) + L":" +
                               UpdCount(InitParams.Port) + L"'",
                           L"нужен числовой IPv4- или IPv6-адрес");
    }
    if (ok) {
        LogMes_Hi(L"Объекты IO созданы успешно");
        return true;
    }
    DeleteIOObjects();
    LogErr(L"Ошибка в методе T_UPD_ClnThread::CreateIOObjects: " + pErr.GetFrStr());
    return false;
}

void T_UPD_ClnThread::DeleteIOObjects()
{
    UnicodeString deleted;
    if (Socket) {
        Socket.reset();
        deleted += L"[Socket удалён]";
    }
    if (IOs) {
        // Dropping the service drops the handlers of operations given up on; none of them runs.
        IOs.reset();
        deleted += L"[IO удалён]";
    }
    if (!deleted.empty())
        LogMes_Me(deleted);
}

bool T_UPD_ClnThread::OpenConnect(TError& pErr)
{
    RemoteAddr.clear();
    OnConnect_Call = false;
    OnConnect_ErCode.clear();
    try {
        Socket->async_connect(EndPoint, [this](const boost::system::error_code& pError) { OnConnect(pError); });
        RemoteAddr = UpdAddressText(EndPoint);
    } catch (const std::exception& e) {
        pErr.Set_Exception(L"Исключение в методе T_UPD_ClnThread::OpenConnect", StrConvert_Utf8ToWStr(e.what()));
        return false;
    }
    if (!WaitAsyncOper(pErr, OnConnect_Call, InitParams.TO_Connect)) {
        if (pErr.IsTimeOut() && !DeadlinePassed) {
            pErr.Clear();
            pErr.Set_OpenError(L"Ошибка открытия соединения с " + RemoteAddr + L". Сервер не ответил.", L"");
        }
        return false;
    }
    if (OnConnect_ErCode) {
        // The system's own text is English: the log keeps it, the user gets the cause in Russian.
        LogErr(L"Соединение с " + RemoteAddr + L" не открыто: " + StrConvert_Utf8ToWStr(OnConnect_ErCode.message()) +
               L" (# " + Str_ToString_SInt(OnConnect_ErCode.value()) + L")");
        pErr.Set_OpenError(OnConnect_ErCode.value(), L"Ошибка открытия соединения с " + RemoteAddr, L"");
        Result.SystemErrorCode = OnConnect_ErCode.value();
        return false;
    }
    if (!LoginDialog(pErr)) {
        Result.ServerState = C_ServSt_GoodBye;
        LogErr(L"Не удалось установить соединение " + RemoteAddr);
        LogErr(pErr.GetFrStr());
        return false;
    }
    Result.ServerState = C_ServSt_Running;
    LogMes_Lo(L"Соединение установлено " + RemoteAddr);
    return true;
}

void T_UPD_ClnThread::CloseConnect()
{
    if (Socket) {
        boost::system::error_code ignored;
        if (Socket->is_open()) {
            Socket->close(ignored);
            LogMes_Me(L"Socket closed");
        } else {
            LogMes_Me(L"Socket created, but not opened.");
        }
    }
    RemoteAddr.clear();
    DeleteIOObjects();
}

bool T_UPD_ClnThread::WaitAsyncOper(TError& pErr, const bool& pFlag, uint32_t pTimeOutMs)
{
    return WaitAsync(pErr, pFlag, VM_TickMs(), pTimeOutMs, 0) == E_Wait::Done;
}

T_UPD_ClnThread::E_Wait T_UPD_ClnThread::WaitAsync(TError& pErr, const bool& pFlag, uint64_t pStart,
                                                   uint32_t pTimeOutMs, uint32_t pPauseMs)
{
    const uint64_t pauseStart = pPauseMs != 0 ? VM_TickMs() : 0;
    bool failed = false;
    while (!failed && !pFlag) {
        try {
            IOs->poll();
        } catch (const boost::system::system_error& e) {
            pErr.Set(C_ERC_System, C_ERC_NoError, e.code().value(), L"", L"", L"", L"");
            failed = true;
        }
        // An operation that completed in this poll is done, whatever the clock says.
        if (pFlag)
            break;
        const uint64_t now = VM_TickMs();
        // The limit itself is still in time. A pause that has grown past the time-out ends at it: what came
        // since the last parse may be the whole unit.
        const bool timedOut = now - pStart > pTimeOutMs;
        const bool pauseOver = pPauseMs != 0 && (now - pauseStart >= pPauseMs || timedOut);
        if (timedOut && !pauseOver) {
            pErr.Set_TimeOut(L"", L"");
            failed = true;
        } else if (!failed && !PollCancelAndDeadline(pErr, now)) {
            failed = true;
        }
        if (!failed && pauseOver)
            return E_Wait::Pause;
        if (!failed)
            Sleep(1);
    }
    if (pFlag)
        return E_Wait::Done;
    // The operation stays pending; it is dropped with the I/O objects.
    LogMes_Hi(L"Cancel IO Write");
    IOs->restart();
    return E_Wait::Failed;
}

void T_UPD_ClnThread::SetDeadline(E_Deadline pKind, uint64_t pMs, uint64_t pBytes)
{
    DeadlineKind = pKind;
    DeadlineMs = pMs;
    DeadlineBytes = pBytes;
    const uint64_t now = VM_TickMs();
    Deadline = pMs > UINT64_MAX - now ? UINT64_MAX : now + pMs;
}

void T_UPD_ClnThread::SetDeadlineError(TError& pErr)
{
    DeadlinePassed = true;
    const UnicodeString span = DeadlineMs % 1000 == 0 ? UpdCount(DeadlineMs / 1000) + L" с"
                                                       : UpdCount(DeadlineMs) + L" мс";
    if (DeadlineKind == E_Deadline::Download)
        pErr.Set_TimeOut(L"Загрузка обновления не завершилась за " + span,
                         UpdCount(DeadlineBytes) + L" байт при скорости не ниже " +
                             UpdCount(InitParams.DownloadMinRate) + L" байт/с");
    else
        pErr.Set_TimeOut(L"Проверка обновлений не завершилась за " + span,
                         L"сервер обновлений отвечает слишком медленно");
}

bool T_UPD_ClnThread::PollCancelAndDeadline(TError& pErr, uint64_t pNow)
{
    if (Deadline != 0 && pNow > Deadline) {
        SetDeadlineError(pErr);
        return false;
    }
    return BackFun(pErr, C_UPD_BFReason_CheckCancel, 0);
}

void T_UPD_ClnThread::OnConnect(const boost::system::error_code& pError)
{
    OnConnect_ErCode = pError;
    OnConnect_Call = true;
}

void T_UPD_ClnThread::OnWrite(const boost::system::error_code& pError, std::size_t pBytes)
{
    OnWrite_Sended = static_cast<uint32_t>(pBytes);
    OnWrite_ErrorCode = pError;
    OnWrite_Call = true;
    LogMes_Hi(L"OnWrite: Error=" + Str_ToString_SInt(pError.value()) + L", bytes: " + UpdCount(pBytes));
}

void T_UPD_ClnThread::OnRead(const boost::system::error_code& pError, std::size_t pBytes)
{
    OnRead_ErrorCode = pError;
    LogMes_Hi(L"OnRead. ErrorValue " + Str_ToString_SInt(pError.value()) + L" bytes " + UpdCount(pBytes));
    OnReadResult = pError ? 0 : static_cast<uint32_t>(pBytes);
    OnRead_Call = true;
}

// ---------------- units ----------------

bool T_UPD_ClnThread::SendPdu(TError& pErr, T_UPD_Pdu& pPdu)
{
    TSmartBuffer bytes;
    if (pPdu.Encode(pErr, bytes) && SendBuf(pErr, bytes)) {
        LogMes_Lo(L"Отправил PDU " + pPdu.GetFrStr_TagAndCmd());
        return true;
    }
    LogErr(L"Ошибка отправки PDU " + pPdu.GetFrStr_TagAndCmd());
    return false;
}

bool T_UPD_ClnThread::SendBuf(TError& pErr, const TSmartBuffer& pBytes)
{
    if (!Socket) {
        pErr.Set_BadState(L"Соединение закрыто", L"");
        return false;
    }
    const std::size_t size = pBytes.size();
    LogMes_Hi(L"Требуется отправить: " + UpdCount(size));
    IOs->restart();
    std::size_t sent = 0;
    while (sent < size) {
        OnWrite_Call = false;
        OnWrite_Sended = 0;
        OnWrite_ErrorCode.clear();
        Socket->async_write_some(boost::asio::buffer(pBytes.data() + sent, size - sent),
                                 [this](const boost::system::error_code& pError, std::size_t pCount) {
                                     OnWrite(pError, pCount);
                                 });
        LogMes_Hi(L"Поставлено на отправку в соединение байт: " + UpdCount(size - sent));
        TError waitErr;
        if (WaitAsyncOper(waitErr, OnWrite_Call, InitParams.TO_Read)) {
            if (OnWrite_Sended > 0) {
                sent += OnWrite_Sended;
                continue;
            }
            pErr.Set_Send(L"Ошибка отправки данных", L"");
        } else if (waitErr.IsTimeOut() && !DeadlinePassed) {
            pErr.Set_TimeOut(L"Время ожидания отправки данных истекло (" + UpdCount(InitParams.TO_Read) + L" мс)", L"");
        } else if (waitErr.IsCancel() || DeadlinePassed) {
            // A cancel stays a cancel (the user asked for it), and a deadline its own error: the connection did
            // not fail.
            pErr.Append(waitErr);
        } else {
            pErr.Set_Send(L"Ошибка отправки данных", L"");
        }
        return false;
    }
    return true;
}

bool T_UPD_ClnThread::ReceiveBytes(TError& pErr, uint32_t pPauseMs, bool& pPaused)
{
    pPaused = false;
    if (!Socket) {
        pErr.Set_BadState(L"Соединение закрыто", L"");
        return false;
    }
    if (!ReadPending) {
        OnRead_ErrorCode.clear();
        OnRead_Call = false;
        OnReadResult = 0;
        IOs->restart();
        Socket->async_read_some(boost::asio::buffer(BufferRead),
                                [this](const boost::system::error_code& pError, std::size_t pCount) {
                                    OnRead(pError, pCount);
                                });
        ReadPending = true;
        ReadStart = VM_TickMs();
    }
    const E_Wait wait = WaitAsync(pErr, OnRead_Call, ReadStart, InitParams.TO_Read, pPauseMs);
    if (wait == E_Wait::Pause) {
        pPaused = true;
        return true;
    }
    bool ok = wait == E_Wait::Done;
    // A read that failed (a cancel, a time-out, the deadline) is stopped here, never left to complete later
    // into the next read's buffer.
    if (ok)
        ReadPending = false;
    else
        CancelRead();
    if (!ok && pErr.IsTimeOut() && !DeadlinePassed) {
        pErr.SetLastDetails(L"Время ожидания данных от сервера истекло (" + UpdCount(InitParams.TO_Read) + L" мс)");
    } else if (!ok && !pErr.IsCancel() && !DeadlinePassed) {
        // A cancel stays the current error (the user asked for it), and so does a deadline: the connection did
        // not fail.
        pErr.Set_Receive(L"Ошибка чтения данных от сервера ", L"");
    } else if (ok && OnReadResult == 0) {
        pErr.Set_Receive(L"Ошибка чтения данных от сервера ", L"");
        ok = false;
    }
    if (!ok) {
        LogErr(L"Ошибка приёма данных: " + pErr.GetFrStr());
        return false;
    }
    if (IsLogged(4))
        LogMes_Hi(L"Принято байт " + UpdCount(OnReadResult) + L": " +
                  Str_BytesToHex(BufferRead.data(), std::min<uint32_t>(OnReadResult, C_UpdLogDumpBytes), L' '));
    return true;
}

bool T_UPD_ClnThread::TakeRead(TError& pErr, TSmartBuffer& pHeld, S_FileBody* pBody, uint64_t& pBodyLeft)
{
    const uint8_t* bytes = BufferRead.data();
    uint32_t count = OnReadResult;
    if (pBodyLeft != 0 && pBody != nullptr) {
        const auto body = static_cast<uint32_t>(std::min<uint64_t>(count, pBodyLeft));
        if (!pBody->Write(pErr, bytes, body))
            return false;
        pBodyLeft -= body;
        bytes += body;
        count -= body;
    }
    pHeld.Put_Buffer(bytes, count, false);
    return true;
}

bool T_UPD_ClnThread::StartBodySoFar(TError& pErr, TSmartBuffer& pHeld, uint64_t pCap, S_FileBody& pBody,
                                     uint64_t& pBodyLeft)
{
    pHeld.SetIndex(0);
    S_UPD_FileBodyAt at;
    const bool found = T_UPD_Pdu::FindFileBody(pHeld, at);
    const uint64_t start = at.LengthAt + C_UpdBodyLengthBytes;
    // A head past the cap is refused by the parse.
    if (!found || start > pCap)
        return true;
    if (!OpenFileBody(pErr, pBody, at.SubCmd, at.Size))
        return false;
    const uint64_t here = std::min<uint64_t>(at.Size, pHeld.size() - start);
    if (!pBody.Write(pErr, pHeld.data() + start, here))
        return false;
    const auto first = pHeld.begin() + static_cast<std::ptrdiff_t>(start);
    pHeld.erase(first, first + static_cast<std::ptrdiff_t>(here));
    std::fill_n(pHeld.begin() + static_cast<std::ptrdiff_t>(at.LengthAt), C_UpdBodyLengthBytes, 0);
    pBodyLeft = at.Size - here;
    return true;
}

void T_UPD_ClnThread::CancelRead()
{
    if (!ReadPending || !Socket)
        return;
    boost::system::error_code ignored;
    Socket->cancel(ignored);
    // A cancelled operation completes in the next poll, with the error or with what it had read.
    for (int i = 0; i < 1000 && !OnRead_Call; ++i) {
        try {
            IOs->poll();
        } catch (const boost::system::system_error&) {
            break;
        }
        if (!OnRead_Call)
            Sleep(1);
    }
    ReadPending = false;
}

bool T_UPD_ClnThread::ReceivePDU(TError& pErr, T_UPD_Pdu& pPdu, uint64_t pCap, S_FileBody* pBody)
{
    TSmartBuffer accumulated;
    // The size at the last parse (0: none yet, or none since a body began to go into its file), the size that parse
    // said the unit needs at least, and the pause of the server after which what came is parsed anyway.
    uint64_t parsedAt = 0;
    uint64_t awaited = 0;
    uint32_t pauseMs = C_UPD_ParsePauseMs;
    // The bytes of a body still to come: they go into its file, not into accumulated.
    uint64_t bodyLeft = 0;
    E_PduRead read = E_PduRead::More;
    try {
        while (read == E_PduRead::More) {
            const uint64_t size = accumulated.size();
            const bool worthAParse = bodyLeft == 0 && parsedAt != 0 && size > parsedAt && size >= awaited;
            bool paused = false;
            if (!ReceiveBytes(pErr, worthAParse ? pauseMs : 0, paused) ||
                (!paused && !TakeRead(pErr, accumulated, pBody, bodyLeft))) {
                read = E_PduRead::Failed;
                break;
            }
            Result.AnswerBytesHeldPeak = std::max<uint64_t>(Result.AnswerBytesHeldPeak, accumulated.capacity());
            const uint64_t now = accumulated.size();
            if (paused) {
                LogMes_Hi(L"Сервер молчит, разбираю принятое: " + UpdCount(now));
            } else {
                LogMes_Hi(L"Приняты байты. Итого: " + UpdCount(now));
                const bool due = now >= 2 * parsedAt || now > pCap;
                if (bodyLeft != 0 || now < awaited || !due) {
                    if (!BackFun(pErr, C_UPD_BFReason_CheckCancel, 0))
                        read = E_PduRead::Failed;
                    continue;
                }
            }
            if (pBody != nullptr && !pBody->Started && !StartBodySoFar(pErr, accumulated, pCap, *pBody, bodyLeft)) {
                read = E_PduRead::Failed;
                break;
            }
            if (bodyLeft != 0) {
                LogMes_Hi(L"Пишу тело файла по мере приёма, осталось байт: " + UpdCount(bodyLeft));
                parsedAt = 0;
                awaited = 0;
                continue;
            }
            read = ParseSoFar(pErr, accumulated, pPdu, pCap, awaited);
            parsedAt = accumulated.size();
            if (read != E_PduRead::More)
                break;
            if (paused)
                pauseMs = pauseMs > UINT32_MAX / 2 ? UINT32_MAX : 2 * pauseMs;
            LogMes_Hi(L"Маловато будет. Дочитываю");
            if (!BackFun(pErr, C_UPD_BFReason_CheckCancel, 0))
                read = E_PduRead::Failed;
        }
    } catch (const std::exception& e) {
        pErr.Set_Exception(e, L"T_UPD_ClnThread::ReceivePDU");
        read = E_PduRead::Failed;
    }
    CancelRead();
    if (read == E_PduRead::Unit) {
        LogMes_Hi(L"T_UPD_ClnThread::ReceivePDU. Принял PDU " + pPdu.GetFrStr_TagAndCmd());
        return true;
    }
    LogErr(L"T_UPD_ClnThread::ReceivePDU. Ошибка приёма PDU " + pErr.GetFrStr());
    LogMes_Hi(L"HEX: (" + UpdCount(accumulated.size()) + L") " + accumulated.GetAsHexString(C_UpdLogDumpBytes));
    return false;
}

T_UPD_ClnThread::E_PduRead T_UPD_ClnThread::ParseSoFar(TError& pErr, TSmartBuffer& pBytes, T_UPD_Pdu& pPdu,
                                                       uint64_t pCap, uint64_t& pAwaited)
{
    pBytes.SetIndex(0);
    const std::size_t errorsBefore = pErr.Items.size();
    const bool parsed = pPdu.Parse(pErr, pBytes);
    if (!parsed && !pErr.IsNoData())
        return E_PduRead::Failed;
    // What lies behind a unit is dropped: the server never has two answers outstanding. A unit cut short
    // stopped at the first length that runs past the bytes so far and says how many more it needs at least,
    // so one that would outgrow its cap is refused before more is read.
    const uint64_t needed =
        parsed ? pBytes.GetIndex() : pBytes.size() + static_cast<uint64_t>(std::max(pErr.GetLastCtxCode(), 1));
    if (needed > pCap) {
        pErr.Set(C_ERC_Protocol, L"Ответ сервера длиннее допустимого",
                 L"принято " + UpdCount(pBytes.size()) + L" байт, допустимо не более " + UpdCount(pCap));
        return E_PduRead::Failed;
    }
    if (parsed)
        return E_PduRead::Unit;
    pErr.Items.resize(errorsBefore);
    pAwaited = needed;
    return E_PduRead::More;
}

bool T_UPD_ClnThread::LoginDialog(TError& pErr)
{
    T_UPD_Pdu hello;
    T_UPD_Cmd_Hello* cmd = hello.SetCmd_Hello();
    cmd->Login = InitParams.Login;
    cmd->Password = InitParams.Password;
    cmd->Ware_ID = InitParams.Ware_ID;
    cmd->Ware_OS = InitParams.Ware_OS;
    cmd->HLS = 0;
    cmd->SetSignature(InitParams.HelloSign);
    T_UPD_Pdu answer;
    if (!SendPdu(pErr, hello) || !ReceivePDU(pErr, answer))
        return false;
    switch (answer.GetTag()) {
    case C_UPD_PDUCmd_Ready:
        return true;
    case C_UPD_PDUCmd_Busy:
        pErr.Set_Busy(L"Сервер занят", L"");
        return false;
    case C_UPD_PDUCmd_GoodBye:
        pErr.Set_Password(L"Пара логин/пароль не распознана", L"");
        return false;
    default:
        pErr.Set_InvalidData(L"Неожиданный ответ сервера", L"");
        return false;
    }
}

bool T_UPD_ClnThread::SendCmd_TestRequest(TError& pErr)
{
    T_UPD_Pdu pdu;
    T_UPD_Cmd_TestRequest* cmd = pdu.SetCmd_TestRequest();
    cmd->Ware_ID = CurCmdWare_ID;
    cmd->Ware_OS = CurCmdWare_OS;
    return SendPdu(pErr, pdu);
}

bool T_UPD_ClnThread::SendCmd_GetUpdateInfo(TError& pErr, T_UPD_Cmd_UpdateRequest::E_SubCmd pSubCmd, uint32_t pFileID)
{
    T_UPD_Pdu pdu;
    T_UPD_Cmd_UpdateRequest* cmd = pdu.SetCmd_UpdInfoReq();
    cmd->Ware_ID = CurCmdWare_ID;
    cmd->Ware_OS = CurCmdWare_OS;
    cmd->SubCmd = pSubCmd;
    cmd->FileID = pFileID;
    return SendPdu(pErr, pdu);
}

bool T_UPD_ClnThread::SendCmd_GetWareList(TError& pErr)
{
    T_UPD_Pdu pdu;
    pdu.SetCmd_GetWaresReq();
    return SendPdu(pErr, pdu);
}

bool T_UPD_ClnThread::SendCmd_GoodBye(TError& pErr, T_UPD_Cmd_GoodBye::E_GoodByeReason pReason)
{
    T_UPD_Pdu pdu;
    pdu.SetCmd_GoodBye()->Reason = pReason;
    return SendPdu(pErr, pdu);
}

// ---------------- call-backs ----------------

bool T_UPD_ClnThread::BackFun(TError& pErr, E_UPD_BackFunReason pReason, int pValue)
{
    if (IsTerminated() || (CurBackFun != nullptr && !CurBackFun(CurBackFunParam, pReason, pValue))) {
        pErr.Set_UserCancel(L"", L"");
        return false;
    }
    return true;
}

void T_UPD_ClnThread::BackFun_Notify(E_UPD_BackFunReason pReason, int pValue)
{
    if (!IsTerminated() && CurBackFun != nullptr)
        CurBackFun(CurBackFunParam, pReason, pValue);
}

// ---------------- commands ----------------

bool T_UPD_ClnThread::DoExec_TestConnect(TError& pErr)
{
    LogMes_Hi(L"T_UPD_ClnThread::DoExec_TestConnect");
    T_UPD_Pdu answer;
    bool ok = SendCmd_TestRequest(pErr) && ReceivePDU(pErr, answer);
    if (ok) {
        switch (answer.GetTag()) {
        case C_UPD_PDUCmd_GoodBye:
            Result.ServerState = C_ServSt_GoodBye;
            break;
        case C_UPD_PDUCmd_TestResponse:
            Result.ServerState = answer.Cmd_TestRE()->ServerState;
            Result.WareState = answer.Cmd_TestRE()->WareState;
            ok = SendCmd_GoodBye(pErr, T_UPD_Cmd_GoodBye::C_Reason_Normal);
            break;
        default:
            ok = OnOtherAnswer(pErr, answer, L"Неправильный ответ на запрос TestConnect");
            break;
        }
    }
    CloseConnect();
    return ok;
}

// ---------------- the check for updates and the download ----------------

bool T_UPD_ClnThread::DoExec_CheckUpdate(TError& pErr)
{
    LogMes_Hi(L"T_UPD_ClnThread::DoExec_CheckUpdate");
    T_UPD_Pdu answer;
    bool ok = SendCmd_GetUpdateInfo(pErr) && ReceivePDU(pErr, answer);
    if (ok) {
        switch (answer.GetTag()) {
        case C_UPD_PDUCmd_GoodBye:
            Result.ServerState = C_ServSt_GoodBye;
            break;
        case C_UPD_PDUCmd_UpdInfoResponse:
            ok = TakeUpdateInfo(pErr, *answer.Cmd_UpdateRE());
            break;
        default:
            ok = OnOtherAnswer(pErr, answer, L"Неправильный ответ на запрос CheckUpdate");
            break;
        }
    }
    CloseConnect();
    return ok;
}

bool T_UPD_ClnThread::TakeUpdateInfo(TError& pErr, T_UPD_Cmd_UpdateResponse& pInfo)
{
    Result.NewFilesQuantity = 0;
    Result.WareState = pInfo.State;
    if (IsLogged(4))
        for (const T_UPD_FileInfo& file : pInfo.Files) {
            LogMes_Hi(L"ID: " + UpdCount(file.ID));
            LogMes_Hi(L"Src: " + Str_ShownName(file.FileName_Src));
            LogMes_Hi(L"RelPath: " + Str_ShownName(file.TrgRelPath));
            LogMes_Hi(L"TrgName: " + Str_ShownName(file.TrgName));
            LogMes_Hi(L"Size = " + UpdCount(file.Size));
        }
    bool ok = true;
    if (!pInfo.Files.empty()) {
        LogMes_Hi(L"Файлы есть - Перехожу к их проверке");
        ok = Do_CheckUpdateProcessFiles(pErr, &pInfo);
        if (ok) {
            LogMes_Hi(L"Успешно обновлены файлы. " + UpdCount(Result.NewFilesQuantity));
        } else {
            LogMes_Hi(L"Ошибка Do_CheckUpdateProcessFiles" + pErr.GetFrStr());
            Result.NewFilesQuantity = 0;
        }
    }
    // The farewell does not change the outcome; after a failure its own error would hide the cause.
    TError byeErr;
    SendCmd_GoodBye(ok ? pErr : byeErr, T_UPD_Cmd_GoodBye::C_Reason_Normal);
    return ok;
}

bool T_UPD_ClnThread::Do_CheckUpdateProcessFiles(TError& pErr, T_UPD_Cmd_UpdateResponse* pInfo)
{
    TotalBytesNeeded = 0;
    TotalBytesSended = 0;
    const std::vector<T_UPD_FileInfo>& files = pInfo->Files;
    LogMes_Hi(L"Проверяю список файлов обновления. " + UpdCount(files.size()));
    for (const T_UPD_FileInfo& file : files)
        TotalBytesNeeded = UpdDlAdd(TotalBytesNeeded, file.Size);
    // The whole list is looked at (its names checked first) before anything is downloaded or written.
    if (!UpdDlEachNameOnce(pErr, files)) {
        LogMes_Hi(L"Возникла ошибка " + pErr.GetFrStr());
        return false;
    }
    std::vector<const T_UPD_FileInfo*> selected;
    uint64_t selectedBytes = 0;
    for (const T_UPD_FileInfo& file : files) {
        LogMes_Hi(L"Файл ID = " + UpdCount(file.ID) + L" SrcName =" + Str_ShownName(file.FileName_Src));
        if (file.IsDirectory) {
            LogMes_Hi(L"пропускаю папку: " + Str_ShownName(file.FileName_Src));
            continue;
        }
        bool needed = false;
        if (!IsDownloadNeeded(pErr, file, needed)) {
            LogMes_Hi(L"Возникла ошибка " + pErr.GetFrStr());
            return false;
        }
        LogMes_Hi(UnicodeString(L"Необходимость скачивания: ") + (needed ? L"Да" : L"Нет"));
        if (needed) {
            selected.push_back(&file);
            selectedBytes = UpdDlAdd(selectedBytes, file.Size);
        } else {
            TotalBytesSended = UpdDlAdd(TotalBytesSended, file.Size);
        }
    }
    if (!selected.empty() && !CurCmd_UpdRequest_AutoDL)
        LogMes_Hi(L"Скачивание не провожу - т.к. не указан флаг");
    if (!selected.empty() && CurCmd_UpdRequest_AutoDL && !DownloadFiles(pErr, selected, selectedBytes))
        return false;
    LogMes_Hi(L"Итого новых файлов " + UpdCount(selected.size()));
    Result.NewFilesQuantity = static_cast<uint32_t>(selected.size());
    return true;
}

bool T_UPD_ClnThread::DownloadFiles(TError& pErr, const std::vector<const T_UPD_FileInfo*>& pFiles, uint64_t pBytes)
{
    TFileLock lock;
    if (!LockDownloadFolders(pErr, lock) || !TidyDownloadFolders(pErr) || !CheckFreeSpace(pErr, pBytes))
        return false;
    SetDeadline(E_Deadline::Download,
                UpdDlAdd(InitParams.TO_Check, MsAtRate(pBytes, InitParams.DownloadMinRate)),
                pBytes);
    const UnicodeString staging = InitParams.NewFolder + C_UPD_StagingSuffix;
    bool ok = File_CreateDirectories(pErr, staging);
    for (std::size_t i = 0; ok && i < pFiles.size(); ++i)
        ok = DownLoadFile(pErr, *pFiles[i], staging);
    if (ok && CommitDownload(pErr, staging))
        return true;
    TError dropped;
    File_ClearFolderAll(dropped, staging);
    return false;
}

bool T_UPD_ClnThread::LockDownloadFolders(TError& pErr, TFileLock& pLock) const
{
    bool taken = false;
    if (!pLock.TryLock(pErr, DownloadLockPath(), taken))
        return false;
    if (!taken)
        pErr.Set_Busy(L"Обновление уже загружается другой копией программы",
                      L"дождитесь конца её загрузки и проверьте обновления снова");
    return taken;
}

bool T_UPD_ClnThread::DropSwapMark(TError& pErr) const
{
    return File_Delete(pErr, SwapMarkPath()) && File_Sync(pErr, InitParams.UpdWorkFolder);
}

bool T_UPD_ClnThread::TidyBeforeCheck(TError& pErr)
{
    // Mostly there is nothing to put right, and a check then makes not even the lock file.
    if (!File_IsExists(InitParams.NewFolder + C_UPD_FormerSuffix) &&
        !File_IsExists(InitParams.NewFolder + C_UPD_StagingSuffix) && !File_IsExists(SwapMarkPath()))
        return true;
    TFileLock lock;
    TError lockErr;
    bool taken = false;
    const bool opened = lock.TryLock(lockErr, DownloadLockPath(), taken);
    if (opened && taken)
        return TidyDownloadFolders(pErr);
    // Another download puts the folders right itself; a lock file that cannot be made only leaves them as they are.
    LogMes_Lo(opened ? UnicodeString(L"Папки загрузки не проверены: идёт другая загрузка")
                     : L"Папки загрузки не проверены: " + lockErr.GetFrStr());
    return true;
}

bool T_UPD_ClnThread::TidyDownloadFolders(TError& pErr)
{
    const UnicodeString& folder = InitParams.NewFolder;
    const UnicodeString former = folder + C_UPD_FormerSuffix;
    const bool marked = File_IsExists(SwapMarkPath());
    if (File_IsExists(former)) {
        // The commit ended between its two renames when the swap is marked and the new-files folder is missing or
        // empty (the client makes it again). Otherwise it had ended, and the former folder only waited to go: the
        // user may have emptied the new-files folder since, and it stays as it is.
        if (!marked || !UpdDlHoldsNothing(folder)) {
            if (!File_ClearFolderAll(pErr, former))
                return false;
        } else if (!File_ClearFolderAll(pErr, folder) || !File_Rename(pErr, former, folder)) {
            SetFormerLeftError(pErr, former);
            return false;
        } else if (!File_Sync(pErr, UpdDlParentOf(folder))) {
            // The mark stays until the download put back is on the disk.
            return false;
        } else {
            LogMes_Lo(L"Последняя загрузка обновления возвращена в '" + folder + L"'");
        }
    }
    // What a download cut off by the end of the program left, then the mark, once there is nothing it tells of.
    return File_ClearFolderAll(pErr, folder + C_UPD_StagingSuffix) && (!marked || DropSwapMark(pErr));
}

void T_UPD_ClnThread::SetFormerLeftError(TError& pErr, const UnicodeString& pFormer) const
{
    pErr.Set_Internal(L"Не удалось вернуть последнюю загрузку обновления в '" + Str_ShownName(InitParams.NewFolder) +
                          L"'",
                      L"она лежит в '" + Str_ShownName(pFormer) + L"'");
}

bool T_UPD_ClnThread::CheckFreeSpace(TError& pErr, uint64_t pBytes) const
{
    const UnicodeString folder = UpdDlFolderOf(InitParams.NewFolder);
    uint64_t available = 0;
    if (!File_GetFreeSpace(folder.empty() ? UnicodeString(L".") : folder, available)) {
        LogErr(L"Не удалось узнать свободное место на диске папки '" + Str_ShownName(folder) + L"'");
        return true;
    }
    if (pBytes <= available)
        return true;
    pErr.Set(C_ERC_LimitExceeded, L"Недостаточно места на диске для загрузки обновления",
             L"нужно " + UpdCount(pBytes) + L" байт, свободно " + UpdCount(available) + L" байт");
    return false;
}

bool T_UPD_ClnThread::CommitDownload(TError& pErr, const UnicodeString& pStaging)
{
    // The former download waits beside until the new one is in its place, and comes back if it cannot be. The
    // files are on the disk before they take the download's name, so a power cut never leaves truncated files
    // under it; the mark is on the disk before the first rename.
    const UnicodeString& folder = InitParams.NewFolder;
    const UnicodeString former = folder + C_UPD_FormerSuffix;
    if (!File_SyncTree(pErr, pStaging) || !File_CreateSynced(pErr, SwapMarkPath()))
        return false;
    const bool hadFormer = File_IsExists(folder);
    TError dropped;
    if (hadFormer && !File_Rename(pErr, folder, former)) {
        DropSwapMark(dropped);
        return false;
    }
    if (!File_Rename(pErr, pStaging, folder)) {
        // Left beside with the mark, the former download is put back by the next check.
        if (hadFormer && !File_Rename(pErr, former, folder))
            SetFormerLeftError(pErr, former);
        else if (File_Sync(dropped, UpdDlParentOf(folder)))
            DropSwapMark(dropped);
        return false;
    }
    // Both renames are on the disk before the mark goes, and the mark is gone before the former download is
    // deleted: a crash while it is deleted never brings it back. Unsure of either, the next check decides.
    TError unsure;
    if (File_Sync(unsure, UpdDlParentOf(folder)) && DropSwapMark(unsure))
        File_ClearFolderAll(unsure, former);
    else
        LogErr(L"Прежняя загрузка обновления оставлена в '" + former + L"': " + unsure.GetFrStr());
    LogMes_Lo(L"Обновление загружено в '" + folder + L"'");
    return true;
}

bool T_UPD_ClnThread::IsDownloadNeeded(TError& pErr, const T_UPD_FileInfo& pFile, bool& pNeeded)
{
    // The server's names are checked before anything is looked at.
    UnicodeString path;
    if (!UpdDlTargetPath(pErr, InitParams.WareFolder, pFile, path))
        return false;
    LogMes_Hi(L"Проверяю файл '" + path + L"'");
    if (!File_IsExists(path)) {
        LogMes_Hi(L"Такого файла нет - надо скачать");
        pNeeded = true;
        return true;
    }
    LogMes_Hi(L"Файл есть в каталоге системы");
    long localTime = 0;
    if (!File_GetDateTimeChange(path, localTime)) {
        pErr.Set_Internal(L"Ошибка файловых операций: не смог получить время файла ", Str_ShownName(path));
        return false;
    }
    // The server keeps times in 32 bits; the local one is compared in the same width.
    const int32_t local = static_cast<int32_t>(localTime);
    uint64_t size = 0;
    if (pFile.TimeEdit > local) {
        LogMes_Hi(L"Файл на сервере новее - надо скачать");
        pNeeded = true;
    } else {
        pNeeded = pFile.TimeEdit == local && (!File_GetSize(path, size) || size != pFile.Size);
    }
    return true;
}

bool T_UPD_ClnThread::DownLoadFile(TError& pErr, const T_UPD_FileInfo& pFile, const UnicodeString& pFolder)
{
    LogMes_Hi(L"Буду скачивать файл ID=" + UpdCount(pFile.ID) + L" " + Str_ShownName(pFile.FileName_Src));
    UnicodeString path;
    if (!UpdDlTargetPath(pErr, pFolder, pFile, path) ||
        !SendCmd_GetUpdateInfo(pErr, T_UPD_Cmd_UpdateRequest::C_GetFilePart, pFile.ID))
        return false;
    int previous = 0;
    uint64_t written = 0;
    bool last = false;
    for (unsigned part = 1; !last; ++part) {
        if (!BackFun_Download(pErr, previous))
            return false;
        // A unit's body goes into the file as it comes, so a file sent whole is never held; of a unit only its
        // other fields are.
        S_FileBody body{pFile, path, part, written};
        T_UPD_Pdu answer;
        if (!ReceivePDU(pErr, answer, C_UPD_FileTransferAllowance, &body))
            return false;
        switch (answer.GetTag()) {
        case C_UPD_PDUCmd_GoodBye:
            SetErrorOnGoodBye(pErr, answer);
            return false;
        case C_UPD_PDUCmd_FileTransfer:
            if (!TakeFilePart(pErr, *answer.Cmd_FileTransfer(), body, written, last))
                return false;
            break;
        default:
            pErr.Set_InvalidData(L"Ошибка протокола обмена", GetName_E_UPD_PDU_CmdTag(answer.GetTag()));
            return false;
        }
        if (!last && !SendCmd_GetUpdateInfo(pErr, T_UPD_Cmd_UpdateRequest::C_GetFilePart, pFile.ID))
            return false;
    }
    return true;
}

bool T_UPD_ClnThread::BackFun_Download(TError& pErr, int& pPrevious)
{
    const int percent = PercentOf(TotalBytesSended, TotalBytesNeeded);
    if (percent == pPrevious)
        return BackFun(pErr, C_UPD_BFReason_CheckCancel, percent);
    pPrevious = percent;
    return BackFun(pErr, C_UPD_BFReason_Progress, percent);
}

bool T_UPD_ClnThread::OpenFileBody(TError& pErr, S_FileBody& pBody, uint8_t pSubCmd, uint64_t pSize)
{
    pBody.Started = true;
    pBody.SubCmd = pSubCmd;
    pBody.Size = pSize;
    const bool whole = pSubCmd == T_UPD_Cmd_FileTransfer::C_SCmd_Put;
    // The body of another sub-command is dropped, and read only within what a file's unit may hold besides its
    // body: one declared larger is refused before it is waited for.
    if (!whole && pSubCmd != T_UPD_Cmd_FileTransfer::C_SCmd_PutPart)
        return UpdDlInStep(pErr, pSize > C_UPD_FileTransferAllowance
                                     ? L"SubCmd " + UpdCount(pSubCmd) + L": тело " + UpdCount(pSize) +
                                           L" байт, допустимо не более " + UpdCount(C_UPD_FileTransferAllowance)
                                     : UnicodeString());
    // A whole file replaces whatever came before.
    const uint64_t at = whole ? 0 : pBody.Written;
    if (!UpdDlInStep(pErr, UpdDlPastEnd(pSize, pBody.File.Size - at)))
        return false;
    const bool first = whole || pBody.PartNo == 1;
    if (first)
        LogMes_Hi((whole ? L"Записываю файл целиком " : L"Записываю первый кусок ") + pBody.Path);
    else
        LogMes_Hi(L"Записываю кусок № " + UpdCount(pBody.PartNo));
    if (first && !File_CreateDirectories(pErr, UpdDlFolderOf(pBody.Path)))
        return false;
    // A file's first part makes it new in the staging folder, which starts empty: one found there already is another
    // file of the list that the file system takes for the same name (a name that differs only in case on a file
    // system that folds case), and it is not overwritten.
    const TFileWriter::E_Open how = pBody.PartNo == 1 ? TFileWriter::E_Open::New
                                    : whole          ? TFileWriter::E_Open::Empty
                                                     : TFileWriter::E_Open::Append;
    if (pBody.Out.Open(pErr, pBody.Path, how))
        return true;
    UnicodeString name;
    if (how == TFileWriter::E_Open::New && pErr.GetLastCtxCode() == EEXIST &&
        UpdDlTargetPath(pErr, UnicodeString(), pBody.File, name))
        UpdDlSetNamedTwice(pErr, name,
                           L"ID " + UpdCount(pBody.File.ID) + L": для файловой системы это имя другого файла списка");
    return false;
}

bool T_UPD_ClnThread::TakeFilePart(TError& pErr, const T_UPD_Cmd_FileTransfer& pPart, S_FileBody& pBody,
                                   uint64_t& pWritten, bool& pLast)
{
    switch (pPart.SubCmd) {
    case T_UPD_Cmd_FileTransfer::C_SCmd_Put:
    case T_UPD_Cmd_FileTransfer::C_SCmd_PutPart:
        break;
    case T_UPD_Cmd_FileTransfer::C_SCmd_Cancel:
        pErr.Set_Internal(L"Сервер прекратил передачу файлов по внутренним причинам", L"");
        return false;
    default:
        pErr.Set_Internal(L"T_UPD_ClnThread::DownLoadFile:: subcmd fail", L"");
        return false;
    }
    // A whole file replaces whatever came before and ends the file, whatever its LastPart says.
    const bool whole = pPart.SubCmd == T_UPD_Cmd_FileTransfer::C_SCmd_Put;
    const uint64_t at = whole ? 0 : pWritten;
    pLast = whole || pPart.LastPart;
    const bool streamed = pBody.Started;
    const uint64_t bytes = streamed ? pBody.Size : pPart.Body.size();
    if ((streamed && !UpdDlSameAsItsHead(pErr, pPart, pBody.SubCmd)) ||
        !UpdDlPartInStep(pErr, pBody.File, pPart, bytes, at, pLast))
        return false;
    // A unit held whole (its body came before its tag or sub-command) brings its body here.
    bool ok = (streamed || (OpenFileBody(pErr, pBody, pPart.SubCmd, bytes) &&
                            pBody.Write(pErr, pPart.Body.data(), pPart.Body.size()))) &&
              pBody.Out.Close(pErr);
    if (ok && pLast)
        ok = File_ChangeTimeEdit(pErr, pBody.Path, pBody.File.TimeEdit);
    if (!ok) {
        LogErr(L"Не удалось записать файл. " + pErr.GetFrStr());
        return false;
    }
    if (whole || pBody.PartNo == 1)
        LogMes_Hi(L"Файл успешно записан");
    pWritten = at + bytes;
    TotalBytesSended = UpdDlAdd(TotalBytesSended, bytes);
    return true;
}

bool T_UPD_ClnThread::DoExec_GetWareList(TError& pErr)
{
    LogMes_Hi(L"T_UPD_ClnThread::DoExec_GetWareList");
    T_UPD_Pdu answer;
    bool ok = SendCmd_GetWareList(pErr) && ReceivePDU(pErr, answer);
    if (ok) {
        switch (answer.GetTag()) {
        case C_UPD_PDUCmd_GoodBye:
            Result.ServerState = C_ServSt_GoodBye;
            SetErrorOnGoodBye(pErr, answer);
            ok = false;
            break;
        case C_UPD_PDUCmd_GetWaresResponse:
            ok = TakeWareList(pErr, answer.Cmd_GetWaresRE()->Wares) &&
                 SendCmd_GoodBye(pErr, T_UPD_Cmd_GoodBye::C_Reason_Normal);
            break;
        default:
            ok = OnOtherAnswer(pErr, answer, L"Неправильный ответ на запрос GetWareList");
            break;
        }
    }
    CloseConnect();
    return ok;
}

bool T_UPD_ClnThread::OnOtherAnswer(TError& pErr, const T_UPD_Pdu& pAnswer, const wchar_t* pWrongAnswer)
{
    if (pAnswer.GetTag() == C_UPD_PDUCmd_Busy) {
        Result.ServerState = C_ServSt_Busy;
        return SendCmd_GoodBye(pErr, T_UPD_Cmd_GoodBye::C_Reason_Normal);
    }
    pErr.Set_Internal(pWrongAnswer, GetName_E_UPD_PDU_CmdTag(pAnswer.GetTag()));
    return false;
}

bool T_UPD_ClnThread::TakeWareList(TError& pErr, T_UPD_SystemList& pWares)
{
    // The flat list copies every record once more; the answer's parse has refused a catalogue of more records than
    // one list may hold.
    std::vector<E_UPD_OperatingSystem> systems;
    T_UPD_SystemList& wares = Result.GetWaresResult_RawSys;
    wares.Clear();
    wares.Swap(pWares);
    T_UPD_Result::S_Result_GetWares& flat = Result.GetWaresResult;
    flat.Wares.clear();
    flat.LastChange = wares.Get_LastFileSaved();
    std::vector<T_UPD_SystemItemPTR> items;
    wares.GetItems(items);
    for (const T_UPD_SystemItemPTR& item : items) {
        if (!PollCancelAndDeadline(pErr, VM_TickMs())) {
            flat = T_UPD_Result::S_Result_GetWares();
            wares = T_UPD_SystemList();
            return false;
        }
        T_UPD_Result::S_Ware ware;
        ware.WareID = item->Get_ID();
        item->GetOSList(systems);
        for (const E_UPD_OperatingSystem os : systems) {
            T_UPD_Result::S_WareOS package;
            package.OperationSystem = os;
            item->GetOsFiles(os, package.Files);
            ware.WareOSItems.push_back(std::move(package));
        }
        flat.Wares.push_back(std::move(ware));
    }
    return true;
}

void T_UPD_ClnThread::SetErrorOnGoodBye(TError& pErr, const T_UPD_Pdu& pAnswer)
{
    const std::size_t errorsBefore = pErr.Items.size();
    pAnswer.SetErrorOnGoodbye(pErr);
    // A normal farewell or one without a known reason names no error; the request is still unanswered.
    if (pErr.Items.size() == errorsBefore)
        pErr.Set_Internal(L"Сервер завершил сеанс, не ответив на запрос",
                          L"GoodBye: " + pAnswer.Cmd_Goodbye()->GetFrStr_Reason());
}

// ---------------- log ----------------

void T_UPD_ClnThread::LogMes(const UnicodeString& pText, uint32_t pLevel) const
{
    if (IsLogged(pLevel))
        Log->Mes(pText, true);
}

void T_UPD_ClnThread::LogErr(const UnicodeString& pText) const
{
    if (Log && InitParams.LogLevel != 0)
        Log->Err(pText, true);
}

} // namespace Korvel::System
