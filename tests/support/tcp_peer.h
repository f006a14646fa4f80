#pragma once

// A TCP peer on 127.0.0.1 with an ephemeral port, in the behaviours the transport tests need. The peer
// serves one connection at a time on a thread of its own until it is destroyed.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "fd_channel.h"

namespace Korvel::Test {

class T_TcpPeer {
public:
    using T_Session = std::function<void(T_FdChannel&)>;

    // Holds the port bound but never listens: every connect is refused.
    static std::unique_ptr<T_TcpPeer> Refusing();
    // Listens with a full queue and never accepts: the handshake of a further connect is never answered.
    static std::unique_ptr<T_TcpPeer> NotAccepting();
    // Runs pSession on each accepted connection and closes it when pSession returns, until the peer is destroyed:
    // however long a loaded machine takes before the first connection or between two, it is still accepted.
    static std::unique_ptr<T_TcpPeer> Serving(T_Session pSession);
    // Accepts and reads, never answers.
    static std::unique_ptr<T_TcpPeer> Silent();
    // Accepts, reads pBytes and closes the connection.
    static std::unique_ptr<T_TcpPeer> ClosingAfter(std::size_t pBytes);
    // Accepts, reads a request of pRequestBytes and answers with the pieces, each after its pause.
    static std::unique_ptr<T_TcpPeer> AnsweringInPieces(std::size_t pRequestBytes, std::vector<S_Piece> pAnswer);

    ~T_TcpPeer();
    T_TcpPeer(const T_TcpPeer&) = delete;
    T_TcpPeer& operator=(const T_TcpPeer&) = delete;

    uint16_t Port() const { return pvPort; }

private:
    int pvListen = -1;
    // The connection that fills the queue of a peer that does not accept.
    int pvFiller = -1;
    uint16_t pvPort = 0;
    std::unique_ptr<T_PeerThread> pvThread;

    explicit T_TcpPeer(bool pListen, int pBacklog = 4);
    void AcceptLoop(const T_StopSignal& pStop, const T_Session& pSession) const;
};

} // namespace Korvel::Test
