#pragma once

// The physical transport of an optical probe, an RS-232 or RS-485 line, a CSD modem or a radio adapter
// on a serial port, driven through Boost.Asio on an I/O service of its own: synchronous writes, reads
// that the calling thread completes in that I/O service. Always the bottom of its chain.

#include <array>
#include <memory>

#include <boost/asio/io_context.hpp>
#include <boost/asio/serial_port.hpp>

#include "zr_elmeter_limits.h"
#include "transport/zr_transportprotocolbase.h"

namespace Korvel::Elmeter {

class T_SerialPort : public T_TransportProtocolBase {
public:
    T_SerialPort();
    ~T_SerialPort() override;

    bool IsOpen() const;
    Korvel::System::UnicodeString GetFrStr_Peer() const override;

private:
    // Declared before the port, which belongs to it.
    std::unique_ptr<boost::asio::io_context> IOs;
    std::unique_ptr<boost::asio::serial_port> CurPort;
    bool OnReadFinish = false;
    unsigned OnReadResult = 0;
    // Received and not yet handed out; its read index marks the next byte to hand out.
    Korvel::System::TSmartBuffer BuffRead;
    // Target of the one outstanding read.
    std::array<unsigned char, C_TrPr_SerialReadChunk> ReadArea{};

    bool VM_Init(Korvel::System::TError& pErr) override;
    bool VM_SetConnectParams(Korvel::System::TError& pErr, T_ConnectParams* pParams) override;
    bool VM_OpenConnect(Korvel::System::TError& pErr) override;
    bool VM_SendBytes(Korvel::System::TError& pErr, Korvel::System::TSmartBuffer& pSource,
                      const TSecretRanges& pSecrets) override;
    bool VM_ReceiveBytes(Korvel::System::TError& pErr, Korvel::System::TSmartBuffer& pTarget, unsigned pCount,
                         unsigned* pResultCount) override;
    bool VM_CloseConnect(Korvel::System::TError& pErr, bool pClosePhisical) override;
    bool VM_ClearInputBuffer(Korvel::System::TError& pErr) override;

    // Deletes the port and its I/O service and creates both anew, the port closed; drops BuffRead.
    void ClosePort();
    void OnRead(const boost::system::error_code& pEC, std::size_t pBytes);
    // Reads once more into BuffRead; false with the failure in pErr.
    bool ReadMore(Korvel::System::TError& pErr);
    void CancelRead();
    Korvel::System::UnicodeString PortName() const;
};

} // namespace Korvel::Elmeter
