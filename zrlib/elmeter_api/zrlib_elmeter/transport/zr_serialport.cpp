/*
 * Drives a serial port as the physical bottom of a transport chain through Boost.Asio, on an I/O
 * service that each T_SerialPort owns. Opening takes the port name and line settings from the
 * connect-params record, and a send loops over blocking write_some until every byte is out. A
 * receive is served first from BuffRead, which keeps bytes that arrived beyond an earlier request.
 * When BuffRead runs short, ReadMore starts one async_read_some into ReadArea, and the calling
 * thread runs the I/O service until OnRead sets OnReadFinish, the read time-out passes or the
 * cancel check says stop. A read that is given up is cancelled and drained, or else ClosePort
 * rebuilds the port and its I/O service.
 */
#include "transport/zr_serialport.h"

#include <termios.h>

#include <algorithm>
#include <exception>

#include "transport/zr_trpr_asio.h"

namespace Korvel::Elmeter {

using Korvel::System::TError;
using Korvel::System::TSmartBuffer;
using Korvel::System::UnicodeString;
using boost::asio::serial_port;

// Registered as a physical layer, so the base class opens it without opening any layer below and
// calls its close hook only when the physical channel is asked to close.
T_SerialPort::T_SerialPort() : T_TransportProtocolBase(C_TrPr_Type_Phisical, C_TrPr_Ident_SerialPort) {}

T_SerialPort::~T_SerialPort() = default;

bool T_SerialPort::IsOpen() const
{
    // False before VM_Init has created the port, and after ClosePort, which leaves a new port that
    // is not open.
    return CurPort && CurPort->is_open();
}

UnicodeString T_SerialPort::PortName() const
{
    // Empty while no connect-params record is set, so log and error lines can still be built
    // before SetConnectParams.
    return pvCurConnectParams != nullptr ? Korvel::System::Str_ConvertToString(pvCurConnectParams->SerialPortName)
                                         : UnicodeString();
}

UnicodeString T_SerialPort::GetFrStr_Peer() const
{
    return PortName();
}

bool T_SerialPort::VM_Init(TError& pErr)
{
    // Each object is created only when absent, so a second Init keeps the existing I/O service and
    // port.
    if (!IOs)
        IOs = std::make_unique<boost::asio::io_context>();
    if (!CurPort)
        CurPort = std::make_unique<serial_port>(*IOs);
    LogRes(L"T_SerialPort::VM_Init", true, pErr);
    return true;
}

bool T_SerialPort::VM_SetConnectParams(TError&, T_ConnectParams*)
{
    // Any port opened under the previous record is closed; the new record is read at the next open
    // through pvCurConnectParams, which the base class sets before calling this hook.
    ClosePort();
    return true;
}

void T_SerialPort::ClosePort()
{
    // The port first: it belongs to the I/O service, and a read still pending dies with both.
    CurPort.reset();
    // A fresh I/O service drops the handlers of any read that was pending, and a new closed port
    // is bound to it, so CurPort is non-null after every ClosePort.
    IOs = std::make_unique<boost::asio::io_context>();
    CurPort = std::make_unique<serial_port>(*IOs);
    // Bytes buffered from the old connection must not be handed out on the next one, and the read
    // flags go back to idle.
    BuffRead.Clear();
    OnReadFinish = false;
    OnReadResult = 0;
}

bool T_SerialPort::VM_OpenConnect(TError& pErr)
{
    // Closing first means a repeated open starts from a fresh port and an empty read buffer.
    ClosePort();
    if (pvCurConnectParams == nullptr) {
        pErr.Set_CoderFool(L"Не заданы параметры соединения", L"T_SerialPort::VM_OpenConnect");
        return false;
    }
    const T_ConnectParams& params = *pvCurConnectParams;
    boost::system::error_code ec;
    // This form of open reports failure through ec instead of throwing; success is judged by
    // is_open, and ec only supplies the system text.
    CurPort->open(params.SerialPortName, ec);
    if (!CurPort->is_open()) {
        pErr.Set_OpenError(L" Не смог открыть " + PortName(), TrPr_ErrorText(ec));
        return false;
    }
    // set_option throws on failure, so all the line settings share one handler that turns the
    // exception into pErr.
    try {
        CurPort->set_option(serial_port::baud_rate(params.SerialPortRate));
        CurPort->set_option(
            serial_port::character_size(params.SerialPortBits == T_ConnectParams::C_BitInByte_7 ? 7 : 8));
        // A parity value outside the three cases sets no parity option, and the tty keeps its
        // current parity.
        switch (params.SerialPortEven) {
        case T_ConnectParams::C_ParOdd:
            CurPort->set_option(serial_port::parity(serial_port::parity::odd));
            break;
        case T_ConnectParams::C_ParEven:
            CurPort->set_option(serial_port::parity(serial_port::parity::even));
            break;
        case T_ConnectParams::C_ParNone:
            CurPort->set_option(serial_port::parity(serial_port::parity::none));
            break;
        }
        // A Linux tty keeps whatever its last user set; meters and probes expect these.
        CurPort->set_option(serial_port::stop_bits(serial_port::stop_bits::one));
        CurPort->set_option(serial_port::flow_control(serial_port::flow_control::none));
    } catch (const std::exception& e) {
        pErr.Set_Exception(e, L"Не смог открыть порт '" + PortName() + L"' (T_SerialPort::VM_OpenConnect)");
        return false;
    }
    return true;
}

bool T_SerialPort::VM_SendBytes(TError& pErr, TSmartBuffer& pSource, const TSecretRanges&)
{
    if (!IsOpen()) {
        pErr.Set_CoderFool(L"Порт не открыт", L"T_SerialPort::VM_SendBytes");
        return false;
    }
    std::size_t sent = 0;
    // write_some may take fewer bytes than offered, so the loop resends from offset sent: 100
    // bytes taken as 64 and then 36 finish in two passes. An empty source skips the loop and
    // succeeds.
    while (sent < pSource.size()) {
        boost::system::error_code ec;
        const std::size_t taken =
            CurPort->write_some(boost::asio::buffer(pSource.data() + sent, pSource.size() - sent), ec);
        if (ec) {
            pErr.Set_ExchangeError(L"Ошибка отправки данных в порт", PortName() + L" " + TrPr_ErrorText(ec));
            return false;
        }
        // A write with no error and no bytes would otherwise loop forever, so it is treated as a
        // failure.
        if (taken == 0) {
            pErr.Set_ExchangeError(L"Ошибка отправки данных в порт", PortName() + L" ");
            return false;
        }
        sent += taken;
    }
    return true;
}

bool T_SerialPort::VM_ReceiveBytes(TError& pErr, TSmartBuffer& pTarget, unsigned pCount, unsigned* pResultCount)
{
    if (!IsOpen()) {
        pErr.Set_CoderFool(L"Порт не открыт", L"T_SerialPort::VM_ReceiveBytes");
        return false;
    }
    unsigned handed = 0;
    bool ok = true;
    for (;;) {
        // Hands out what BuffRead already holds, up to what is still owed. With 10 bytes buffered,
        // a pCount of 4 hands out 4 and keeps 6 for the next call, while a pCount of 16 hands out
        // 10 and reads for the other 6.
        const unsigned take = std::min(BuffRead.GetSizeLeft(), pCount - handed);
        pTarget.AddBuf(&BuffRead, BuffRead.GetIndex(), take);
        BuffRead.IncIndex(take);
        handed += take;
        // Clearing once everything is handed out keeps BuffRead from growing across reads.
        if (BuffRead.GetSizeLeft() == 0)
            BuffRead.Clear();
        // A pCount of 0 ends here on the first pass, without reading.
        if (handed == pCount)
            break;
        // A read may bring more bytes than are owed; the surplus stays in BuffRead for the next
        // receive.
        if (!ReadMore(pErr)) {
            ok = false;
            break;
        }
    }
    // Set on failure too, so a caller can see how many bytes a partial receive delivered.
    if (pResultCount != nullptr)
        *pResultCount = handed;
    return ok;
}

bool T_SerialPort::ReadMore(TError& pErr)
{
    // Cleared before starting, because the wait ends only when OnRead sets this flag.
    OnReadFinish = false;
    OnReadResult = 0;
    // Each read takes at most ReadArea's size. The handler runs only inside this object's I/O
    // service, which TrPr_WaitAsync and CancelRead run on the calling thread.
    CurPort->async_read_some(boost::asio::buffer(ReadArea),
                             [this](const boost::system::error_code& pEC, std::size_t pBytes) { OnRead(pEC, pBytes); });
    // The time-out bounds each read, not the whole receive.
    const unsigned timeOut = pvCurConnectParams->TimeOutRead;
    // The wait's errors go into a separate TError and are copied into pErr only on cancel and
    // failure, so a time-out reports only its own error.
    TError waitErr;
    const E_TrPrWait wait = TrPr_WaitAsync(waitErr, *IOs, OnReadFinish, timeOut,
                                           [this](TError& pCancelErr) { return RefreshStat_CheckCancel(pCancelErr); });
    switch (wait) {
    case C_TrPrWait_Done:
        // OnRead leaves OnReadResult at 0 when the read ended with an error code, so a finished
        // read with no bytes counts as a failure.
        if (OnReadResult != 0)
            return true;
        pErr.Set_ExchangeError(L"Ошибка чтения из последовательного порта", PortName() + L" ");
        return false;
    case C_TrPrWait_TimeOut: {
        const UnicodeString details = Korvel::System::Str_ToString_UInt(timeOut) + L" ms";
        pErr.Set_TimeOut(L"Превышено время ожидания на порту " + PortName() + L" ", details);
        LogMes(L"Timeout detected (" + details + L")");
        break;
    }
    case C_TrPrWait_Cancel:
        pErr.Items.insert(pErr.Items.end(), waitErr.Items.begin(), waitErr.Items.end());
        break;
    case C_TrPrWait_Failed:
        pErr.Items.insert(pErr.Items.end(), waitErr.Items.begin(), waitErr.Items.end());
        pErr.Set_ExchangeError(L"Ошибка чтения из последовательного порта", PortName() + L" ");
        break;
    }
    // Every path that gives up the read ends here, so no handler is left to write into ReadArea
    // later; the Done path returns above because its handler has already run.
    CancelRead();
    return false;
}

void T_SerialPort::CancelRead()
{
    boost::system::error_code ec;
    // Cancels the outstanding read and runs the I/O service until OnRead has set OnReadFinish, or
    // until the drain limit passes.
    const bool drained = TrPr_CancelAndDrain(
        *IOs, OnReadFinish, [this](boost::system::error_code& pEC) { CurPort->cancel(pEC); }, ec);
    LogMes(L"Canceling Async " + Korvel::System::Str_ToString_SInt(ec.value()));
    if (drained) {
        LogMes(L"Асинхронная операция чтения успешно сброшена");
        return;
    }
    // The read may still write into ReadArea: only closing the port and its I/O service stops it.
    LogErr(L"Не удалось сбросить асинхронную операцию чтения, порт закрыт");
    ClosePort();
}

void T_SerialPort::OnRead(const boost::system::error_code& pEC, std::size_t pBytes)
{
    // On error nothing is buffered, and OnReadResult stays at the 0 that ReadMore set.
    if (pEC) {
        LogErr(L"OnRead " + TrPr_ErrorText(pEC));
    } else {
        OnReadResult = static_cast<unsigned>(pBytes);
        BuffRead.Put_Buffer(ReadArea.data(), static_cast<unsigned>(pBytes), false);
    }
    // Set on both paths, because both the wait and the drain end only on this flag.
    OnReadFinish = true;
}

bool T_SerialPort::VM_CloseConnect(TError& pErr, bool pClosePhisical)
{
    // A session-only close has nothing to end on a serial port.
    if (!pClosePhisical)
        return true;
    // CurPort is empty only before VM_Init, since ClosePort always recreates it.
    if (!CurPort) {
        pErr.Set_BadState(L"Объект последовательного порта отсутсвтует", UnicodeString());
        return false;
    }
    ClosePort();
    return true;
}

bool T_SerialPort::VM_ClearInputBuffer(TError&)
{
    // Bytes already read from the port but not yet handed out are dropped first.
    BuffRead.Clear();
    // A late answer may also wait in the system's buffer.
    if (IsOpen())
        ::tcflush(CurPort->native_handle(), TCIFLUSH);
    return true;
}

} // namespace Korvel::Elmeter
