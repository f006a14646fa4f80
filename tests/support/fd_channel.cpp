/*
 * Wraps a file descriptor for the test peers. Reads, writes, pauses and waits all poll a stop
 * eventfd beside the descriptor, so T_StopSignal::Set wakes and ends any of them at once.
 * ReadExactly keeps bytes read past its count in pvPending, and ReadSome and WaitEither serve
 * those before touching the descriptor. T_PeerThread runs a body with its own stop signal, and on
 * Stop or destruction sets that signal and joins.
 */
#include "fd_channel.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <stdexcept>

namespace Korvel::Test {

T_StopSignal::T_StopSignal() : pvFd(::eventfd(0, EFD_CLOEXEC))
{
    if (pvFd < 0)
        throw std::runtime_error("eventfd failed");
}

T_StopSignal::~T_StopSignal()
{
    ::close(pvFd);
}

void T_StopSignal::Set()
{
    // The write makes the eventfd readable, waking every poll that watches it.
    pvSet = true;
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(pvFd, &one, sizeof(one));
}

int T_FdChannel::WaitReadable(TMs pTimeout)
{
    pollfd fds[2] = {{pvFd, POLLIN, 0}, {pvStop.Fd(), POLLIN, 0}};
    for (;;) {
        const int ready = ::poll(fds, 2, static_cast<int>(pTimeout.count()));
        // An interrupted poll is retried with the full timeout again.
        if (ready < 0 && errno == EINTR)
            continue;
        // A stop wins over data: -1 even when the descriptor is also readable.
        if (ready < 0 || pvStop.IsSet() || (fds[1].revents & POLLIN) != 0)
            return -1;
        if (ready == 0)
            return 0;
        // A hang-up with bytes still buffered is readable; read() then tells the close.
        return 1;
    }
}

bool T_FdChannel::ReadSome(TByteVector& pTarget, TMs pTimeout)
{
    // Bytes that ReadExactly left over come first, without any wait.
    if (!pvPending.empty()) {
        pTarget.insert(pTarget.end(), pvPending.begin(), pvPending.end());
        pvPending.clear();
        return true;
    }
    if (WaitReadable(pTimeout) != 1)
        return false;
    unsigned char chunk[4096];
    ssize_t got;
    do {
        got = ::read(pvFd, chunk, sizeof(chunk));
    } while (got < 0 && errno == EINTR);
    // A read of 0 means the other end closed.
    if (got <= 0)
        return false;
    pTarget.insert(pTarget.end(), chunk, chunk + got);
    return true;
}

bool T_FdChannel::ReadExactly(TByteVector& pTarget, std::size_t pCount, TMs pTimeout)
{
    const auto deadline = std::chrono::steady_clock::now() + pTimeout;
    TByteVector got;
    while (got.size() < pCount) {
        const auto left = std::chrono::duration_cast<TMs>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || !ReadSome(got, left))
            return false;
    }
    pTarget.insert(pTarget.end(), got.begin(), got.begin() + static_cast<std::ptrdiff_t>(pCount));
    // Bytes past pCount are kept for the next read, so bytes that came in the same read are not
    // lost.
    pvPending.assign(got.begin() + static_cast<std::ptrdiff_t>(pCount), got.end());
    return true;
}

void T_FdChannel::DrainUntilClosed()
{
    TByteVector ignored;
    // Ends on close, on stop, or after C_PeerMaxWait of silence.
    while (ReadSome(ignored, C_PeerMaxWait))
        ignored.clear();
}

bool T_FdChannel::WriteAll(const TByteVector& pBytes)
{
    std::size_t sent = 0;
    while (sent < pBytes.size()) {
        // A socket whose other end has gone must not raise SIGPIPE in the test process.
        ssize_t put = ::send(pvFd, pBytes.data() + sent, pBytes.size() - sent, MSG_NOSIGNAL);
        // Descriptors that are not sockets fall back to write().
        if (put < 0 && errno == ENOTSOCK)
            put = ::write(pvFd, pBytes.data() + sent, pBytes.size() - sent);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        sent += static_cast<std::size_t>(put);
    }
    return true;
}

bool T_FdChannel::Pause(TMs pPause)
{
    pollfd stop{pvStop.Fd(), POLLIN, 0};
    // Sleeps on the stop descriptor alone, so a stop cuts the pause short; a zero pause only
    // checks the stop.
    if (pPause.count() > 0)
        ::poll(&stop, 1, static_cast<int>(pPause.count()));
    return !pvStop.IsSet();
}

int T_FdChannel::WaitEither(T_FdChannel& pFirst, T_FdChannel& pSecond, TMs pTimeout)
{
    // Buffered bytes count as readable without polling, and the first channel wins a tie.
    if (!pFirst.pvPending.empty())
        return 0;
    if (!pSecond.pvPending.empty())
        return 1;
    pollfd fds[4] = {{pFirst.pvFd, POLLIN, 0},
                     {pSecond.pvFd, POLLIN, 0},
                     {pFirst.pvStop.Fd(), POLLIN, 0},
                     {pSecond.pvStop.Fd(), POLLIN, 0}};
    for (;;) {
        const int ready = ::poll(fds, 4, static_cast<int>(pTimeout.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        // A ready count of 0 is a timeout and also gives -1.
        if (ready <= 0 || pFirst.pvStop.IsSet() || pSecond.pvStop.IsSet() || fds[2].revents != 0 ||
            fds[3].revents != 0)
            return -1;
        // A hang-up counts as readable: the read then tells the close.
        return fds[0].revents != 0 ? 0 : 1;
    }
}

bool T_FdChannel::SendPieces(const std::vector<S_Piece>& pPieces)
{
    for (const S_Piece& piece : pPieces)
        if (!Pause(piece.Pause) || !WriteAll(piece.Bytes))
            return false;
    return true;
}

T_PeerThread::T_PeerThread(std::function<void(const T_StopSignal&)> pBody)
    : pvThread([this, body = std::move(pBody)] {
          body(pvStop);
          // Set only after the body has returned.
          pvFinished = true;
      })
{
}

T_PeerThread::~T_PeerThread()
{
    Stop();
}

void T_PeerThread::Stop()
{
    pvStop.Set();
    // joinable guards a second Stop after the first join.
    if (pvThread.joinable())
        pvThread.join();
}

} // namespace Korvel::Test
