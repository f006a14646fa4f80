#pragma once

// The test meter at the far end of a socket pair, served on a thread of its own. A test peer that stands
// between the code under test and the meter (the relay server, the radio adapter, the ZigBee gateway)
// talks to the meter through the near end, so any test meter (raw, HDLC, DLMS) can sit behind it.

#include <memory>

#include "fd_channel.h"
#include "test_meter.h"

namespace Korvel::Test {

class T_MeterPipe {
public:
    // Throws std::runtime_error when the system gives no socket pair.
    explicit T_MeterPipe(T_TestMeter& pMeter);
    ~T_MeterPipe();
    T_MeterPipe(const T_MeterPipe&) = delete;
    T_MeterPipe& operator=(const T_MeterPipe&) = delete;

    // The near end: what is written reaches the meter, what the meter sends is read here.
    T_FdChannel& Channel() { return *pvChannel; }

private:
    int pvNear = -1;
    int pvFar = -1;
    T_StopSignal pvStop;
    std::unique_ptr<T_FdChannel> pvChannel;
    std::unique_ptr<T_PeerThread> pvMeterThread;
};

// Reads what the meter answers to what was just written to it: an HDLC answer up to the end of its
// frame, other bytes until they pause. Waits up to pFirstByte for the answer to start; empty when the
// meter is silent.
TByteVector TestPipe_CollectAnswer(T_FdChannel& pMeter, TMs pFirstByte);

} // namespace Korvel::Test
