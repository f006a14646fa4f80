/*
 * Serves a byte channel from a table of fixed request and answer pairs. Serve reads what arrives
 * into an inbox and passes it to VM_OnInbox, which a derived meter may replace, until the inbox is
 * used up, more bytes are needed or the link hangs up. The base VM_OnInbox answers the first
 * registered request the inbox begins with and drops one byte when no request can still match. The
 * exchange table, the log of answered requests and the dropped count share one mutex, so a test
 * can read them from another thread while the meter serves.
 */
#include "test_meter.h"

#include <algorithm>

namespace Korvel::Test {

void T_TestMeter::AddExchange(TByteVector pRequest, std::vector<S_Piece> pAnswer)
{
    const std::lock_guard<std::mutex> lock(pvMutex);
    pvExchanges.push_back({std::move(pRequest), std::move(pAnswer)});
}

void T_TestMeter::Serve(T_FdChannel& pChannel)
{
    TByteVector inbox;
    // Reset for each connection, so that a hang-up on an earlier line does not end this one at
    // once.
    pvHangUp = false;
    while (pChannel.ReadSome(inbox)) {
        while (!inbox.empty()) {
            // The clamp keeps a link layer that reports more bytes than it was given from erasing
            // past the end of the inbox.
            const std::size_t used = std::min(VM_OnInbox(inbox, pChannel), inbox.size());
            if (pvHangUp)
                return;
            // 0 means a request is still incomplete, so the bytes stay in the inbox until the next
            // read adds to them.
            if (used == 0)
                break;
            inbox.erase(inbox.begin(), inbox.begin() + static_cast<std::ptrdiff_t>(used));
        }
    }
}

std::size_t T_TestMeter::VM_OnInbox(const TByteVector& pInbox, T_FdChannel& pChannel)
{
    std::vector<S_Piece> answer;
    std::size_t used = 0;
    bool partial = false;
    {
        const std::lock_guard<std::mutex> lock(pvMutex);
        // Exchanges are tried in the order they were added, and the first complete match wins.
        // With a request {1,2,3}, an inbox {1,2} is only a partial match and the result is 0. An
        // inbox {1,2,3,9} is answered and 3 is returned, leaving 9 for the next pass. An inbox
        // {7,...} matches nothing, so one byte is dropped.
        for (const S_Exchange& exchange : pvExchanges) {
            const std::size_t common = std::min(pInbox.size(), exchange.Request.size());
            if (!std::equal(exchange.Request.begin(), exchange.Request.begin() + static_cast<std::ptrdiff_t>(common),
                            pInbox.begin()))
                continue;
            // A partial match does not stop the search, because a later, shorter request may
            // already be complete in the inbox.
            if (common < exchange.Request.size()) {
                partial = true;
                continue;
            }
            answer = exchange.Answer;
            used = exchange.Request.size();
            break;
        }
    }
    // The request is logged and answered outside the lock, so that sending the timed pieces never
    // blocks the test thread's readers.
    if (used > 0) {
        NoteRequest(TByteVector(pInbox.begin(), pInbox.begin() + static_cast<std::ptrdiff_t>(used)));
        pChannel.SendPieces(answer);
        return used;
    }
    if (partial)
        return 0;
    // Dropping a single byte lets the meter find the start of a request again after noise or an
    // unknown request.
    NoteDropped(1);
    return 1;
}

void T_TestMeter::NoteRequest(const TByteVector& pRequest)
{
    const std::lock_guard<std::mutex> lock(pvMutex);
    pvRequests.push_back(pRequest);
}

void T_TestMeter::NoteDropped(std::size_t pBytes)
{
    const std::lock_guard<std::mutex> lock(pvMutex);
    pvDropped += pBytes;
}

std::vector<TByteVector> T_TestMeter::Requests() const
{
    const std::lock_guard<std::mutex> lock(pvMutex);
    return pvRequests;
}

std::size_t T_TestMeter::DroppedBytes() const
{
    const std::lock_guard<std::mutex> lock(pvMutex);
    return pvDropped;
}

} // namespace Korvel::Test
