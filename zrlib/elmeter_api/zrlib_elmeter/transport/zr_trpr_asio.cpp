/*
 * Provides the wait helpers for the Boost.Asio transports. TrPr_WaitAsync runs the caller's I/O
 * service in slices of at most C_TrPr_CancelPollMs until a completion flag is set, asks for cancel
 * between slices, and gives up at the deadline. TrPr_CancelAndDrain cancels an operation and runs
 * the service until its handler has set that flag. Both use RunOneFor, which restarts a stopped
 * service and tells a service with no outstanding work from one that only ran out of time.
 */
#include "transport/zr_trpr_asio.h"

#include <algorithm>
#include <chrono>
#include <exception>

#include "zr_elmeter_limits.h"
#include "zr_system.h"

namespace Korvel::Elmeter {

using Korvel::System::TError;
using Korvel::System::UnicodeString;

UnicodeString TrPr_ErrorText(const boost::system::error_code& pEC)
{
    return L"Ошибка # " + Korvel::System::Str_ToString_SInt(pEC.value()) + L" " +
           Korvel::System::StrConvert_Utf8ToWStr(pEC.message());
}

namespace {

// One run of the I/O service for at most pMs; false when it has nothing to wait for.
bool RunOneFor(boost::asio::io_context& pIOs, unsigned pMs)
{
    // run_one_for returns at once on a stopped service, so the service is restarted before each
    // run.
    if (pIOs.stopped())
        pIOs.restart();
    // A nonzero count means a handler ran.
    if (pIOs.run_one_for(std::chrono::milliseconds(pMs)) != 0)
        return true;
    // Stopped again without running a handler: no operation is outstanding.
    return !pIOs.stopped();
}

} // namespace

E_TrPrWait TrPr_WaitAsync(TError& pErr, boost::asio::io_context& pIOs, const bool& pDone, unsigned pTimeOutMS,
                          const T_TrPrCancelCheck& pCheckCancel)
{
    const uint64_t start = Korvel::System::GetTickCount_Milli();
    try {
        while (!pDone) {
            const uint64_t elapsed = Korvel::System::GetTickCount_Milli() - start;
            // Checked before each slice against the start of the wait, and the slice is cut to the
            // time left: with 30 ms left, a run lasts at most 30 ms.
            if (elapsed >= pTimeOutMS)
                return C_TrPrWait_TimeOut;
            const unsigned slice =
                static_cast<unsigned>(std::min<uint64_t>(C_TrPr_CancelPollMs, pTimeOutMS - elapsed));
            if (!RunOneFor(pIOs, slice)) {
                // A service with no work counts as a failure only while the operation has not
                // finished.
                if (pDone)
                    break;
                pErr.Set_Internal(L"Нет ожидаемой асинхронной операции", L"TrPr_WaitAsync");
                return C_TrPrWait_Failed;
            }
            // Cancel is not asked once the operation has finished, so a completed read is Done
            // rather than cancelled.
            if (!pDone && !pCheckCancel(pErr))
                return C_TrPrWait_Cancel;
        }
        return C_TrPrWait_Done;
    } catch (const std::exception& e) {
        // Exceptions from the service or from the cancel check become a system error.
        pErr.Set(Korvel::System::C_ERC_System, Korvel::System::C_ERC_NoError, 0,
                 Korvel::System::Str_ConvertToString(e.what()), UnicodeString(), UnicodeString(), UnicodeString());
        return C_TrPrWait_Failed;
    }
}

bool TrPr_CancelAndDrain(boost::asio::io_context& pIOs, const bool& pDone,
                         const std::function<void(boost::system::error_code&)>& pCancel,
                         boost::system::error_code& pCancelResult)
{
    // The cancel runs first, and its error code goes back to the caller without affecting the
    // result.
    pCancel(pCancelResult);
    const uint64_t start = Korvel::System::GetTickCount_Milli();
    try {
        // Stops when the flag is set, when C_TrPr_CancelDrainMs has passed, or when the service
        // has no work left.
        while (!pDone && Korvel::System::GetTickCount_Milli() - start < C_TrPr_CancelDrainMs)
            if (!RunOneFor(pIOs, C_TrPr_CancelPollMs))
                break;
    } catch (const std::exception&) {
        // An exception counts as not drained.
        return false;
    }
    // The result is the flag itself: true only if the handler has run.
    return pDone;
}

} // namespace Korvel::Elmeter
