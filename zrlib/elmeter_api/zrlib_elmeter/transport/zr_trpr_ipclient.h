#pragma once

// The physical transport of a TCP connection: directly to a meter or a modem, or to the relay server and
// the ZigBee gateway, which run over it. Every socket operation is asynchronous on an I/O service of the
// transport's own, completed by the calling thread. The session engine also drives a bare instance for
// its modem sessions, with a result counter on ReceiveBytes and IsSocketData.

#include <array>
#include <memory>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include "zr_elmeter_limits.h"
#include "transport/zr_trpr_asio.h"
#include "transport/zr_transportprotocolbase.h"

namespace Korvel::Elmeter {

class T_TrPr_IPClient : public T_TransportProtocolBase {
public:
    T_TrPr_IPClient();
    ~T_TrPr_IPClient() override;

    // Bytes wait to be handed out, here or in the socket.
    bool IsSocketData();
    // Closes the connection and drops what was received; a new I/O service leaves old handlers behind.
    void CloseSocket();
    // "<address>: <port>" while connected.
    Korvel::System::UnicodeString GetFrStr_Peer() const override { return RemoteAddr; }

private:
    // Declared before the socket, which belongs to it.
    std::unique_ptr<boost::asio::io_context> IOs;
    std::unique_ptr<boost::asio::ip::tcp::socket> Socket;
    boost::asio::ip::tcp::endpoint EndPoint;
    Korvel::System::UnicodeString RemoteAddr;
    bool OnConnect_Call = false;
    boost::system::error_code OnConnect_ErCode;
    bool OnWrite_Call = false;
    boost::system::error_code OnWrite_ErrorCode;
    unsigned OnWrite_Sended = 0;
    std::array<unsigned char, C_TrPr_TcpReadChunk> BufferRead{};
    // Received and not yet handed out; its read index marks the next byte to hand out.
    Korvel::System::TSmartBuffer ReadBytes;
    bool OnRead_Call = false;
    boost::system::error_code OnRead_ErrorCode;
    unsigned OnReadResult = 0;

    bool VM_Init(Korvel::System::TError& pErr) override;
    bool VM_SetConnectParams(Korvel::System::TError& pErr, T_ConnectParams* pParams) override;
    bool VM_OpenConnect(Korvel::System::TError& pErr) override;
    bool VM_SendBytes(Korvel::System::TError& pErr, Korvel::System::TSmartBuffer& pSource,
                      const TSecretRanges& pSecrets) override;
    bool VM_ReceiveBytes(Korvel::System::TError& pErr, Korvel::System::TSmartBuffer& pTarget, unsigned pCount,
                         unsigned* pResultCount) override;
    bool VM_CloseConnect(Korvel::System::TError& pErr, bool pClosePhisical) override;
    bool VM_ClearInputBuffer(Korvel::System::TError& pErr) override;

    // Waits for the operation whose handler sets pFlag; a time-out or cancel cancels it and waits for
    // its handler. The caller's pErr gets only a user cancel; other failures are the caller's to word.
    E_TrPrWait WaitAsyncOper(Korvel::System::TError& pErr, const bool& pFlag, unsigned pTimeOutMS);
    // Maps a wait that did not complete into pErr: the time-out, poll-failure texts are the operation's.
    void SetWaitError(Korvel::System::TError& pErr, E_TrPrWait pWait, Korvel::System::TError& pWaitErr,
                      const Korvel::System::UnicodeString& pTimeOutText, unsigned pTimeOutMS,
                      const Korvel::System::UnicodeString& pFailureText);
    bool ReadMore(Korvel::System::TError& pErr);
    // "<address>:<port>" of the last open, for error texts.
    Korvel::System::UnicodeString AddrText() const;
    void DropSocket(const wchar_t* pNotice);

    void OnConnect(const boost::system::error_code& pEC);
    void OnWrite(const boost::system::error_code& pEC, std::size_t pBytes);
    void OnRead(const boost::system::error_code& pEC, std::size_t pBytes);
};

} // namespace Korvel::Elmeter
