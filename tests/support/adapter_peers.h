#pragma once

// Devices that stand in front of the test meter and add one opening step before HDLC passes through:
// - a radio adapter on a serial line, which answers each wake-up request (2F 3F ... 21 0D 0A, 19 bytes)
//   with a line of its own, or stays silent, as queued;
// - a ZigBee gateway on a TCP connection, which takes the IMEI text in front of the first HDLC frame.
// Everything else passes unchanged between the line and the meter, both ways. The meter is any test
// meter, served on a pipe of its own (T_MeterPipe).

#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "fd_channel.h"
#include "test_meter.h"

namespace Korvel::Test {

class T_RadioAdapterPeer {
public:
    static constexpr std::size_t C_RequestSize = 19;

    explicit T_RadioAdapterPeer(T_TestMeter& pMeter) : pvMeter(pMeter) {}

    // The answer to the next wake-up request not yet answered; a request finds an empty queue silent,
    // as does an empty answer.
    void QueueAnswer(std::vector<S_Piece> pAnswer);
    // Serves the line until it stays silent for C_PeerMaxWait or the peer is stopped.
    void Serve(T_FdChannel& pLine);
    // The wake-up requests as they came.
    std::vector<TByteVector> Requests() const;

private:
    T_TestMeter& pvMeter;
    mutable std::mutex pvMutex;
    std::deque<std::vector<S_Piece>> pvAnswers;
    std::vector<TByteVector> pvRequests;

    // Answers the wake-up requests at the front of pInbox and passes the rest to the meter; a request
    // that has not fully come stays.
    bool OnLineBytes(TByteVector& pInbox, T_FdChannel& pLine, T_FdChannel& pMeter);
};

class T_ZigBeeGatePeer {
public:
    explicit T_ZigBeeGatePeer(T_TestMeter& pMeter) : pvMeter(pMeter) {}

    // Serves one connection.
    void Serve(T_FdChannel& pLine);
    // For each connection, the text that came in front of its first HDLC frame.
    std::vector<std::string> Imeis() const;

private:
    T_TestMeter& pvMeter;
    mutable std::mutex pvMutex;
    std::vector<std::string> pvImeis;
};

} // namespace Korvel::Test
