/*
 * Makes loopback TCP peers in fixed behaviours through static factories around a private
 * constructor. The constructor binds port 0 and reads back the port the kernel chose. Serving
 * peers start a thread that runs AcceptLoop, serving accepted connections one after another with a
 * session function. The other factories only set up whether and how the socket listens.
 * Destruction ends the thread before closing the sockets.
 */
#include "tcp_peer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace Korvel::Test {

T_TcpPeer::T_TcpPeer(bool pListen, int pBacklog)
{
    pvListen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (pvListen < 0)
        throw std::runtime_error("socket failed");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof(address);
    // Port 0 lets the kernel pick a free port, and getsockname reads it back. A refusing peer is
    // bound but never listens. On any failure the socket is closed before throwing.
    if (::bind(pvListen, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::getsockname(pvListen, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
        (pListen && ::listen(pvListen, pBacklog) != 0)) {
        ::close(pvListen);
        throw std::runtime_error("cannot bind a loopback port");
    }
    pvPort = ntohs(address.sin_port);
}

T_TcpPeer::~T_TcpPeer()
{
    // The thread object goes first because its loop polls pvListen, which has to stay open until
    // then.
    pvThread.reset();
    if (pvFiller >= 0)
        ::close(pvFiller);
    ::close(pvListen);
}

void T_TcpPeer::AcceptLoop(const T_StopSignal& pStop, const T_Session& pSession) const
{
    pollfd fds[2] = {{pvListen, POLLIN, 0}, {pStop.Fd(), POLLIN, 0}};
    while (!pStop.IsSet()) {
        const int ready = ::poll(fds, 2, -1);
        // EINTR only restarts the wait; the stop state is checked after every wake, so no
        // connection is accepted once stop is set.
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0 || pStop.IsSet())
            return;
        const int connection = ::accept4(pvListen, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0)
            continue;
        T_FdChannel channel(connection, pStop);
        // The session runs on this thread, so a further connection waits in the backlog until this
        // session returns.
        pSession(channel);
        ::close(connection);
    }
}

std::unique_ptr<T_TcpPeer> T_TcpPeer::Refusing()
{
    return std::unique_ptr<T_TcpPeer>(new T_TcpPeer(false));
}

std::unique_ptr<T_TcpPeer> T_TcpPeer::NotAccepting()
{
    // A queue of length 0 holds one connection; while it is full the kernel drops every further SYN.
    std::unique_ptr<T_TcpPeer> peer(new T_TcpPeer(true, 0));
    peer->pvFiller = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(peer->pvPort);
    if (peer->pvFiller < 0 || ::connect(peer->pvFiller, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0)
        throw std::runtime_error("cannot fill the queue of a loopback port");
    return peer;
}

std::unique_ptr<T_TcpPeer> T_TcpPeer::Serving(T_Session pSession)
{
    std::unique_ptr<T_TcpPeer> peer(new T_TcpPeer(true));
    // The loop keeps a raw pointer to the peer; the peer owns the thread and destroys it first in
    // its destructor.
    const T_TcpPeer* self = peer.get();
    peer->pvThread = std::make_unique<T_PeerThread>(
        [self, session = std::move(pSession)](const T_StopSignal& pStop) { self->AcceptLoop(pStop, session); });
    return peer;
}

std::unique_ptr<T_TcpPeer> T_TcpPeer::Silent()
{
    return Serving([](T_FdChannel& pChannel) { pChannel.DrainUntilClosed(); });
}

std::unique_ptr<T_TcpPeer> T_TcpPeer::ClosingAfter(std::size_t pBytes)
{
    return Serving([pBytes](T_FdChannel& pChannel) {
        TByteVector request;
        // Whether or not all pBytes arrive, returning lets AcceptLoop close the connection.
        pChannel.ReadExactly(request, pBytes);
    });
}

std::unique_ptr<T_TcpPeer> T_TcpPeer::AnsweringInPieces(std::size_t pRequestBytes, std::vector<S_Piece> pAnswer)
{
    return Serving([pRequestBytes, answer = std::move(pAnswer)](T_FdChannel& pChannel) {
        TByteVector request;
        if (pChannel.ReadExactly(request, pRequestBytes) && pChannel.SendPieces(answer))
            pChannel.DrainUntilClosed();
    });
}

} // namespace Korvel::Test
