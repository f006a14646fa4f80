#pragma once

// The meter emulator of the tests, serving over any byte channel (a pty master, a TCP connection) from
// rules written with its own encoders, never with the code under test. Its link layer here is raw: a
// request is matched byte for byte and answered in timed pieces. The HDLC side (T_HdlcTestMeter) takes
// the link over behind VM_OnInbox.

#include <cstddef>
#include <mutex>
#include <vector>

#include "fd_channel.h"

namespace Korvel::Test {

class T_TestMeter {
public:
    T_TestMeter() = default;
    virtual ~T_TestMeter() = default;
    T_TestMeter(const T_TestMeter&) = delete;
    T_TestMeter& operator=(const T_TestMeter&) = delete;

    // Every time pRequest arrives, the pieces of pAnswer go back.
    void AddExchange(TByteVector pRequest, std::vector<S_Piece> pAnswer);
    // Serves until the other end closes or the peer is stopped; runs on the peer's thread.
    void Serve(T_FdChannel& pChannel);

    // Requests answered so far, in order.
    std::vector<TByteVector> Requests() const;
    // Bytes that matched no request and were dropped.
    std::size_t DroppedBytes() const;

protected:
    // The link layer: answers what complete requests pInbox begins with and returns the bytes it used;
    // 0 waits for more bytes.
    virtual std::size_t VM_OnInbox(const TByteVector& pInbox, T_FdChannel& pChannel);

    void NoteRequest(const TByteVector& pRequest);
    // Ends the serving of this connection after the current bytes: the line drops. Serving thread only.
    void HangUp() { pvHangUp = true; }
    void NoteDropped(std::size_t pBytes);

private:
    struct S_Exchange {
        TByteVector Request;
        std::vector<S_Piece> Answer;
    };

    mutable std::mutex pvMutex;
    std::vector<S_Exchange> pvExchanges;
    std::vector<TByteVector> pvRequests;
    std::size_t pvDropped = 0;
    bool pvHangUp = false;
};

} // namespace Korvel::Test
