/*
 * A TCP client transport whose connect, write and read each start an asynchronous operation on the
 * transport's own io_context. The calling thread then completes that operation through
 * WaitAsyncOper. Before starting, each operation clears its flag and result fields; its handler
 * (OnConnect, OnWrite or OnRead) records the error and byte count and sets the flag. A wait that
 * does not finish is turned into an error by SetWaitError. Bytes read land in BufferRead, OnRead
 * copies them into ReadBytes, and VM_ReceiveBytes hands them out from ReadBytes' read index,
 * reading another chunk only when it runs dry. CloseSocket drops the socket and the buffered bytes
 * and replaces the io_context.
 */
#include "transport/zr_trpr_ipclient.h"

#include <algorithm>

#include <boost/asio/ip/address.hpp>

namespace Korvel::Elmeter {

using Korvel::System::TError;
using Korvel::System::TSmartBuffer;
using Korvel::System::UnicodeString;
using boost::asio::ip::tcp;
using Korvel::System::Str_ConvertToString;
using Korvel::System::Str_ToString_UInt;

// The service exists from construction, so an open before VM_Init still has one to put the socket
// on.
T_TrPr_IPClient::T_TrPr_IPClient()
    : T_TransportProtocolBase(C_TrPr_Type_Phisical, C_TrPr_Ident_TCPClient),
      IOs(std::make_unique<boost::asio::io_context>())
{
}

T_TrPr_IPClient::~T_TrPr_IPClient()
{
    // DropSocket dereferences Socket, so it is only called when one exists.
    if (Socket)
        DropSocket(L"Socket closed by destructor");
}

bool T_TrPr_IPClient::VM_Init(TError& pErr)
{
    // The service is recreated only when missing; VM_Init always reports success.
    if (!IOs)
        IOs = std::make_unique<boost::asio::io_context>();
    LogRes(L"T_TrPr_IPClient::VM_Init", true, pErr);
    return true;
}

bool T_TrPr_IPClient::VM_SetConnectParams(TError&, T_ConnectParams*)
{
    // The parameters are not read here; changing them closes any open connection, so the next open
    // starts fresh.
    CloseSocket();
    return true;
}

void T_TrPr_IPClient::DropSocket(const wchar_t* pNotice)
{
    // The error_code overload keeps a failing close from throwing; its result is not looked at.
    if (Socket->is_open()) {
        boost::system::error_code ec;
        Socket->close(ec);
        LogMes(pNotice);
    } else {
        LogMes(L"Socket created, but not opened.");
    }
    // The socket is destroyed here, before CloseSocket resets the service it was created on.
    Socket.reset();
}

void T_TrPr_IPClient::CloseSocket()
{
    if (Socket)
        DropSocket(L"Socket closed");
    // Empties GetFrStr_Peer while no connection is open.
    RemoteAddr.clear();
    // Handlers of the old connection stay with the old I/O service and are dropped with it.
    IOs.reset();
    // A fresh service for the next open: the socket of the next connection is created on it.
    IOs = std::make_unique<boost::asio::io_context>();
    // Bytes left from the old connection must not be handed out on the next one.
    ReadBytes.Clear();
}

UnicodeString T_TrPr_IPClient::AddrText() const
{
    return Str_ConvertToString(EndPoint.address().to_string()) + L":" + Str_ToString_UInt(EndPoint.port());
}

E_TrPrWait T_TrPr_IPClient::WaitAsyncOper(TError& pErr, const bool& pFlag, unsigned pTimeOutMS)
{
    // The cancel check passed to the wait lets a user cancel end it; this is the only error the
    // wait itself puts into pErr.
    const E_TrPrWait wait = TrPr_WaitAsync(pErr, *IOs, pFlag, pTimeOutMS,
                                           [this](TError& pCancelErr) { return RefreshStat_CheckCancel(pCancelErr); });
    // Any other result leaves the operation pending, so it is cancelled and its handler awaited
    // before the flag and result fields are reused.
    if (wait == C_TrPrWait_Done)
        return wait;
    boost::system::error_code ec;
    if (!TrPr_CancelAndDrain(*IOs, pFlag, [this](boost::system::error_code& pEC) { Socket->cancel(pEC); }, ec)) {
        // The operation may still write into our buffers: only a new I/O service stops it.
        LogErr(L"Не удалось сбросить асинхронную операцию, соединение закрыто");
        // The original wait result is still returned, so the caller reports the time-out or cancel
        // rather than this reset.
        CloseSocket();
    }
    return wait;
}

void T_TrPr_IPClient::SetWaitError(TError& pErr, E_TrPrWait pWait, TError& pWaitErr, const UnicodeString& pTimeOutText,
                                   unsigned pTimeOutMS, const UnicodeString& pFailureText)
{
    // Done adds nothing. A time-out writes the operation's own text with the limit in milliseconds
    // appended. A cancel copies only the wait's errors. A failure copies them and adds an open
    // error with the failure text, also for sends and reads.
    switch (pWait) {
    case C_TrPrWait_Done:
        break;
    case C_TrPrWait_TimeOut:
        pErr.Set_TimeOut(pTimeOutText + L" истекло (" + Str_ToString_UInt(pTimeOutMS) + L" мс)", UnicodeString());
        break;
    case C_TrPrWait_Cancel:
        pErr.Items.insert(pErr.Items.end(), pWaitErr.Items.begin(), pWaitErr.Items.end());
        break;
    case C_TrPrWait_Failed:
        pErr.Items.insert(pErr.Items.end(), pWaitErr.Items.begin(), pWaitErr.Items.end());
        pErr.Set_OpenError(pFailureText, UnicodeString());
        break;
    }
}

bool T_TrPr_IPClient::VM_OpenConnect(TError& pErr)
{
    // Reopening first closes the old socket, which also gives a new service and empties ReadBytes.
    if (Socket)
        CloseSocket();
    if (pvCurConnectParams == nullptr) {
        pErr.Set_CoderFool(L"Не заданы параметры соединения", L"T_TrPr_IPClient::VM_OpenConnect");
        return false;
    }
    const T_ConnectParams& params = *pvCurConnectParams;
    const UnicodeString asGiven = Str_ConvertToString(params.IPAddr) + L":" + Str_ToString_UInt(params.IPPort);
    // The port is checked before the endpoint is built, since the cast below narrows it to
    // unsigned short.
    if (params.IPPort > C_TrPr_MaxIPPort) {
        pErr.Set_OpenError(L"Ошибка при разборе адреса '" + asGiven + L"'",
                           L"Номер порта больше " + Str_ToString_UInt(C_TrPr_MaxIPPort));
        return false;
    }
    // Numeric addresses only: a host name is never resolved.
    boost::system::error_code ec;
    const boost::asio::ip::address address = boost::asio::ip::make_address(params.IPAddr, ec);
    if (ec) {
        pErr.Set_OpenError(L"Ошибка при разборе адреса '" + asGiven + L"'", UnicodeString());
        return false;
    }
    EndPoint = tcp::endpoint(address, static_cast<unsigned short>(params.IPPort));
    // The socket is created on the current service. The flag and code are cleared before
    // async_connect so that values from an earlier open cannot pass for this one.
    Socket = std::make_unique<tcp::socket>(*IOs);
    OnConnect_Call = false;
    OnConnect_ErCode.clear();
    Socket->async_connect(EndPoint, [this](const boost::system::error_code& pEC) { OnConnect(pEC); });
    TError waitErr;
    const E_TrPrWait wait = WaitAsyncOper(waitErr, OnConnect_Call, params.TimeOutConnect);
    // EndPoint is already set, so AddrText names the address that was tried.
    if (wait != C_TrPrWait_Done) {
        SetWaitError(pErr, wait, waitErr, L"Время ожидания подключения к " + AddrText(), params.TimeOutConnect,
                     L"Ошибка подключения к " + AddrText());
        CloseSocket();
        return false;
    }
    // The handler ran but reported a failure; its system code goes into the error.
    if (OnConnect_ErCode) {
        pErr.Set_OpenError(OnConnect_ErCode.value(), L"Не получилось подключиться к " + AddrText(),
                           UnicodeString());
        CloseSocket();
        return false;
    }
    // Set only after a successful connect, with ": " as separator, unlike AddrText.
    RemoteAddr = Str_ConvertToString(EndPoint.address().to_string()) + L": " + Str_ToString_UInt(EndPoint.port());
    return true;
}

bool T_TrPr_IPClient::VM_SendBytes(TError& pErr, TSmartBuffer& pSource, const TSecretRanges&)
{
    if (!Socket) {
        pErr.Set_BadState(L"Соединение закрыто", UnicodeString());
        return false;
    }
    // The read time-out also limits each write, and it applies to each chunk separately, so a send
    // of several chunks can take longer in total.
    const unsigned timeOut = pvCurConnectParams->TimeOutRead;
    std::size_t sent = 0;
    // async_write_some may send only part of the buffer. With 1000 bytes and 600 sent by the first
    // call, the next call starts at offset 600 with the remaining 400.
    while (sent < pSource.size()) {
        OnWrite_ErrorCode.clear();
        OnWrite_Call = false;
        OnWrite_Sended = 0;
        Socket->async_write_some(
            boost::asio::buffer(pSource.data() + sent, pSource.size() - sent),
            [this](const boost::system::error_code& pEC, std::size_t pBytes) { OnWrite(pEC, pBytes); });
        TError waitErr;
        const E_TrPrWait wait = WaitAsyncOper(waitErr, OnWrite_Call, timeOut);
        if (wait != C_TrPrWait_Done) {
            SetWaitError(pErr, wait, waitErr, L"Время ожидания отправки данных в " + AddrText(), timeOut,
                         L"Ошибка отправки данных в " + AddrText());
            return false;
        }
        // A handler error leaves OnWrite_Sended at 0, so a failed write also ends here, and a
        // zero-byte completion cannot make the loop spin.
        if (OnWrite_Sended == 0) {
            pErr.Set(Korvel::System::C_ERC_CommonWrite, Korvel::System::C_ERC_NoError, 0,
                     L"Ошибка отправки данных в соединение", UnicodeString(), UnicodeString(), UnicodeString());
            return false;
        }
        sent += OnWrite_Sended;
    }
    return true;
}

bool T_TrPr_IPClient::VM_ReceiveBytes(TError& pErr, TSmartBuffer& pTarget, unsigned pCount, unsigned* pResultCount)
{
    unsigned handed = 0;
    bool ok = true;
    // Without a socket the loop is skipped, and the result counter gets 0.
    if (!Socket) {
        pErr.Set_BadState(L"Соединение закрыто", UnicodeString());
        ok = false;
    }
    while (ok) {
        // Takes whatever is buffered, up to what is still wanted. With pCount 10 and 4 bytes
        // buffered, 4 are handed out and ReadMore runs; if it brings 20, 6 more are taken and 14
        // stay for the next call. With pCount 0 the loop ends at once without reading.
        const unsigned take = std::min(ReadBytes.GetSizeLeft(), pCount - handed);
        pTarget.AddBuf(&ReadBytes, ReadBytes.GetIndex(), take);
        ReadBytes.IncIndex(take);
        handed += take;
        if (handed == pCount)
            break;
        // On failure, handed keeps the count of bytes already placed in pTarget, and the counter
        // reports that partial count.
        ok = ReadMore(pErr);
    }
    if (pResultCount != nullptr)
        *pResultCount = handed;
    return ok;
}

bool T_TrPr_IPClient::ReadMore(TError& pErr)
{
    // ReadMore is only reached once ReadBytes is drained, so clearing it loses nothing and puts
    // the read index back at the start.
    ReadBytes.Clear();
    OnRead_ErrorCode.clear();
    OnRead_Call = false;
    OnReadResult = 0;
    // Reads at most one BufferRead worth (C_TrPr_TcpReadChunk bytes); OnRead appends what arrived
    // to ReadBytes.
    Socket->async_read_some(boost::asio::buffer(BufferRead),
                            [this](const boost::system::error_code& pEC, std::size_t pBytes) { OnRead(pEC, pBytes); });
    const unsigned timeOut = pvCurConnectParams->TimeOutRead;
    TError waitErr;
    const E_TrPrWait wait = WaitAsyncOper(waitErr, OnRead_Call, timeOut);
    if (wait != C_TrPrWait_Done) {
        SetWaitError(pErr, wait, waitErr, L"Время ожидания данных из " + AddrText(), timeOut,
                     L"Ошибка чтения из " + AddrText());
        return false;
    }
    if (OnReadResult == 0) {
        // The peer closed or reset the connection (the system's cause is in the log): nothing more will come
        // on it, and the user is told what to check before connecting anew.
        pErr.Set(Korvel::System::C_ERC_CommonRead, Korvel::System::C_ERC_NoError, 0,
                 L"Ошибка чтения данных из соединения", L"соединение разорвано", UnicodeString(),
                 L"Проверьте линию связи и питание счётчика, затем подключитесь заново.");
        return false;
    }
    return true;
}

bool T_TrPr_IPClient::IsSocketData()
{
    // Buffered bytes count first. After that, the socket's available count is asked without
    // reading, and an error from it counts as no data.
    if (ReadBytes.GetSizeLeft() > 0)
        return true;
    if (!Socket || !Socket->is_open())
        return false;
    boost::system::error_code ec;
    const std::size_t available = Socket->available(ec);
    return !ec && available > 0;
}

bool T_TrPr_IPClient::VM_CloseConnect(TError&, bool pClosePhisical)
{
    // A logical close leaves the socket open.
    if (pClosePhisical)
        CloseSocket();
    return true;
}

bool T_TrPr_IPClient::VM_ClearInputBuffer(TError&)
{
    // Counts both the buffered bytes and those drained from the socket below.
    std::size_t dropped = ReadBytes.GetSizeLeft();
    ReadBytes.Clear();
    if (Socket && Socket->is_open()) {
        boost::system::error_code ec;
        // Only what has already arrived: available() bytes never make read_some wait.
        for (std::size_t left = Socket->available(ec); !ec && left > 0; left = Socket->available(ec)) {
            const std::size_t got =
                Socket->read_some(boost::asio::buffer(BufferRead.data(), std::min(left, BufferRead.size())), ec);
            // A zero-byte read ends the loop so it cannot spin.
            if (got == 0)
                break;
            dropped += got;
        }
    }
    // Logged only when something was dropped; the method reports success even if a read in the
    // loop failed.
    if (dropped > 0)
        LogMes(L"Отброшено непрочитанных байт: " + Str_ToString_UInt(dropped));
    return true;
}

void T_TrPr_IPClient::OnConnect(const boost::system::error_code& pEC)
{
    // The handlers only record and set the flag; they run from inside the wait on the service.
    OnConnect_ErCode = pEC;
    OnConnect_Call = true;
}

void T_TrPr_IPClient::OnWrite(const boost::system::error_code& pEC, std::size_t pBytes)
{
    OnWrite_ErrorCode = pEC;
    if (!pEC)
        OnWrite_Sended = static_cast<unsigned>(pBytes);
    else if (pEC != boost::asio::error::operation_aborted)
        LogErr(L"OnWrite " + TrPr_ErrorText(pEC));
    OnWrite_Call = true;
}

void T_TrPr_IPClient::OnRead(const boost::system::error_code& pEC, std::size_t pBytes)
{
    OnRead_ErrorCode = pEC;
    if (!pEC) {
        OnReadResult = static_cast<unsigned>(pBytes);
        // The bytes are copied out of BufferRead when the handler runs, so the next read can reuse
        // that array.
        ReadBytes.Put_Buffer(BufferRead.data(), static_cast<unsigned>(pBytes), false);
    } else if (pEC != boost::asio::error::operation_aborted) {
        LogErr(L"OnRead " + TrPr_ErrorText(pEC));
    }
    OnRead_Call = true;
}

} // namespace Korvel::Elmeter
