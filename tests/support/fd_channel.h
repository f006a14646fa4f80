#pragma once

// The far end of a byte stream as the test peers use it: a pty master or an accepted TCP socket,
// driven by a peer thread. Every wait is bounded and ends early when the peer is stopped.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

#include "zr_strings.h"

namespace Korvel::Test {

using Korvel::System::TByteVector;
using TMs = std::chrono::milliseconds;

// A time-out of the code under test (a read, a connect) that a test does not mean to reach: a machine busy
// building beside the tests still keeps it, so that only a hang reaches it.
constexpr uint32_t C_WideTimeOutMs = 60000;

// Longest any peer, or a test, waits for its other end: keeps a broken test from hanging. Longer than a wide
// time-out, so that the code under test tells of a hang first.
constexpr TMs C_PeerMaxWait{2 * C_WideTimeOutMs};

// Set once to stop a peer; wakes every wait of every channel that watches it.
class T_StopSignal {
public:
    T_StopSignal();
    ~T_StopSignal();
    T_StopSignal(const T_StopSignal&) = delete;
    T_StopSignal& operator=(const T_StopSignal&) = delete;

    void Set();
    bool IsSet() const { return pvSet; }
    int Fd() const { return pvFd; }

private:
    int pvFd = -1;
    std::atomic<bool> pvSet{false};
};

// One piece of an answer: sent after its pause.
struct S_Piece {
    TMs Pause{0};
    TByteVector Bytes;
};

class T_FdChannel {
public:
    // pFd is not owned.
    T_FdChannel(int pFd, const T_StopSignal& pStop) : pvFd(pFd), pvStop(pStop) {}

    // Appends what arrives within pTimeout, at least one byte; false on time-out, stop, close or error.
    bool ReadSome(TByteVector& pTarget, TMs pTimeout = C_PeerMaxWait);
    // Appends exactly pCount bytes, keeping any surplus for the next read; false when they have not all
    // come within pTimeout.
    bool ReadExactly(TByteVector& pTarget, std::size_t pCount, TMs pTimeout = C_PeerMaxWait);
    // Reads and forgets until the other end closes or the peer is stopped.
    void DrainUntilClosed();
    bool WriteAll(const TByteVector& pBytes);
    // Each piece after its pause; false when stopped or the other end is gone.
    bool SendPieces(const std::vector<S_Piece>& pPieces);
    // False when stopped first.
    bool Pause(TMs pPause);
    // Waits until one of two channels has bytes to read or has been closed by its other end: 0 for
    // pFirst, 1 for pSecond; -1 on time-out, stop or error. A peer that stands between two ends (a relay,
    // an adapter) passes bytes both ways with it.
    static int WaitEither(T_FdChannel& pFirst, T_FdChannel& pSecond, TMs pTimeout = C_PeerMaxWait);

private:
    int pvFd;
    const T_StopSignal& pvStop;
    // Read ahead of a ReadExactly; served first.
    TByteVector pvPending;

    // 1 readable, 0 time-out, -1 stopped or failed.
    int WaitReadable(TMs pTimeout);
};

// A body run on a thread of its own; the destructor stops it and joins.
class T_PeerThread {
public:
    explicit T_PeerThread(std::function<void(const T_StopSignal&)> pBody);
    ~T_PeerThread();
    T_PeerThread(const T_PeerThread&) = delete;
    T_PeerThread& operator=(const T_PeerThread&) = delete;

    void Stop();
    // True once the body has returned.
    bool Finished() const { return pvFinished; }

private:
    T_StopSignal pvStop;
    std::atomic<bool> pvFinished{false};
    std::thread pvThread;
};

} // namespace Korvel::Test
