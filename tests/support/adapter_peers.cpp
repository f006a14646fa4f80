/*
 * Puts a radio adapter or a ZigBee gateway between a test line and a test meter. PassBothWays
 * copies meter bytes to the line unchanged and hands line bytes to a per-peer handler, which takes
 * the opening step out and forwards the rest to the meter. Line bytes gather in one inbox that
 * outlives each read, so a handler can leave an unfinished wake-up request or IMEI there and see
 * it again, longer, after the next read. Queued answers, requests and IMEIs sit behind the peer's
 * mutex, so a test thread can use them while Serve runs.
 */
#include "adapter_peers.h"

#include <algorithm>

#include "meter_pipe.h"

namespace Korvel::Test {

namespace {

constexpr uint8_t C_HdlcFlag = 0x7E;
const TByteVector C_WakeUpStart{'/', '?'};

// Passes bytes both ways until either end closes or stays silent; pOnLine takes what the line sends
// (false ends the service).
template <typename T_OnLine>
void PassBothWays(T_FdChannel& pLine, T_FdChannel& pMeter, T_OnLine pOnLine)
{
    TByteVector inbox;
    for (;;) {
        // WaitEither gives -1 on silence, a stop or a poll error, 1 when the meter side is
        // readable, and otherwise the line side.
        const int which = T_FdChannel::WaitEither(pLine, pMeter);
        if (which < 0)
            return;
        TByteVector bytes;
        if (which == 1) {
            if (!pMeter.ReadSome(bytes) || !pLine.WriteAll(bytes))
                return;
            continue;
        }
        if (!pLine.ReadSome(inbox) || !pOnLine(inbox))
            return;
    }
}

// True when the shorter of the two is a prefix of the other, so a lone '/' already counts as a
// possible wake-up; an empty pBytes never does.
bool StartsLike(const TByteVector& pBytes, const TByteVector& pStart)
{
    const std::size_t common = std::min(pBytes.size(), pStart.size());
    return common > 0 &&
           std::equal(pStart.begin(), pStart.begin() + static_cast<std::ptrdiff_t>(common), pBytes.begin());
}

} // namespace

void T_RadioAdapterPeer::QueueAnswer(std::vector<S_Piece> pAnswer)
{
    const std::lock_guard<std::mutex> lock(pvMutex);
    pvAnswers.push_back(std::move(pAnswer));
}

std::vector<TByteVector> T_RadioAdapterPeer::Requests() const
{
    const std::lock_guard<std::mutex> lock(pvMutex);
    return pvRequests;
}

bool T_RadioAdapterPeer::OnLineBytes(TByteVector& pInbox, T_FdChannel& pLine, T_FdChannel& pMeter)
{
    while (StartsLike(pInbox, C_WakeUpStart)) {
        // A partial request stays in pInbox, and PassBothWays appends the next read to it.
        if (pInbox.size() < C_RequestSize)
            return true;
        std::vector<S_Piece> answer;
        {
            const std::lock_guard<std::mutex> lock(pvMutex);
            pvRequests.emplace_back(pInbox.begin(), pInbox.begin() + C_RequestSize);
            if (!pvAnswers.empty()) {
                answer = std::move(pvAnswers.front());
                pvAnswers.pop_front();
            }
        }
        pInbox.erase(pInbox.begin(), pInbox.begin() + C_RequestSize);
        // The lock is released before sending, so pauses in the answer never hold up QueueAnswer
        // or Requests; an empty answer sends nothing.
        if (!pLine.SendPieces(answer))
            return false;
    }
    const bool passed = pInbox.empty() || pMeter.WriteAll(pInbox);
    pInbox.clear();
    return passed;
}

void T_RadioAdapterPeer::Serve(T_FdChannel& pLine)
{
    T_MeterPipe pipe(pvMeter);
    PassBothWays(pLine, pipe.Channel(),
                 [&](TByteVector& pInbox) { return OnLineBytes(pInbox, pLine, pipe.Channel()); });
}

void T_ZigBeeGatePeer::Serve(T_FdChannel& pLine)
{
    T_MeterPipe pipe(pvMeter);
    bool imeiTaken = false;
    PassBothWays(pLine, pipe.Channel(), [&](TByteVector& pInbox) {
        if (!imeiTaken) {
            // Until the flag arrives every byte stays in pInbox; then the text before it is
            // recorded and removed, and the flag goes to the meter with what follows.
            const auto flag = std::find(pInbox.begin(), pInbox.end(), C_HdlcFlag);
            if (flag == pInbox.end())
                return true;
            const std::lock_guard<std::mutex> lock(pvMutex);
            pvImeis.emplace_back(pInbox.begin(), flag);
            pInbox.erase(pInbox.begin(), flag);
            imeiTaken = true;
        }
        const bool passed = pipe.Channel().WriteAll(pInbox);
        pInbox.clear();
        return passed;
    });
}

std::vector<std::string> T_ZigBeeGatePeer::Imeis() const
{
    const std::lock_guard<std::mutex> lock(pvMutex);
    return pvImeis;
}

} // namespace Korvel::Test
