/*
 * Runs a test meter on a thread of its own at the far end of a Unix socket pair and reads its
 * answers at the near end. The constructor hands the far descriptor to a peer thread, which builds
 * its own channel on it and serves the meter. TestPipe_CollectAnswer decides where an answer ends
 * from the HDLC parse of what has come so far.
 */
#include "meter_pipe.h"

#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

#include "test_hdlc.h"

namespace Korvel::Test {

namespace {

// A pause this long ends an answer that is no HDLC frame.
constexpr TMs C_AnswerPause{50};

bool IsWholeFrame(const TByteVector& pBytes)
{
    S_HdlcFrame frame;
    std::size_t used = 0;
    // A frame followed by more bytes is not whole, so collecting goes on until a pause.
    return TestHdlc_Read(pBytes, frame, used) == E_HdlcRead::Frame && used == pBytes.size();
}

bool EndsInsideFrame(const TByteVector& pBytes)
{
    S_HdlcFrame frame;
    std::size_t used = 0;
    return TestHdlc_Read(pBytes, frame, used) == E_HdlcRead::NeedMore;
}

} // namespace

T_MeterPipe::T_MeterPipe(T_TestMeter& pMeter)
{
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
        throw std::runtime_error("socketpair failed");
    pvNear = fds[0];
    pvFar = fds[1];
    pvChannel = std::make_unique<T_FdChannel>(pvNear, pvStop);
    const int far = pvFar;
    T_TestMeter* meter = &pMeter;
    pvMeterThread = std::make_unique<T_PeerThread>([far, meter](const T_StopSignal& pStop) {
        T_FdChannel channel(far, pStop);
        meter->Serve(channel);
    });
}

T_MeterPipe::~T_MeterPipe()
{
    // The meter thread is stopped and joined before the closes, so it never works on a descriptor
    // already closed.
    pvMeterThread.reset();
    ::close(pvNear);
    ::close(pvFar);
}

TByteVector TestPipe_CollectAnswer(T_FdChannel& pMeter, TMs pFirstByte)
{
    TByteVector answer;
    // Nothing within pFirstByte gives the empty answer.
    if (!pMeter.ReadSome(answer, pFirstByte))
        return answer;
    for (;;) {
        if (IsWholeFrame(answer))
            return answer;
        // Inside a frame the rest is on its way; anything else ends with a pause.
        const TMs wait = EndsInsideFrame(answer) ? pFirstByte : C_AnswerPause;
        if (!pMeter.ReadSome(answer, wait))
            return answer;
    }
}

} // namespace Korvel::Test
