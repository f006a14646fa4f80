#pragma once

// What the Boost.Asio transports share: the text of an Asio error for details and log lines, and the
// wait for an asynchronous operation. A wait blocks in the transport's own I/O service with a deadline
// instead of polling, so idle connections cost no processor time, and wakes every few milliseconds to
// ask for cancel. An operation that is given up (time-out, cancel) is cancelled and its handler is run
// before the wait returns, so no late handler writes into a buffer that a later operation uses.

#include <functional>

#include <boost/asio/io_context.hpp>
#include <boost/system/error_code.hpp>

#include "zr_error.h"
#include "zr_strings.h"

namespace Korvel::Elmeter {

// "Ошибка # <number> <system text>", for details and log lines.
Korvel::System::UnicodeString TrPr_ErrorText(const boost::system::error_code& pEC);

enum E_TrPrWait {
    C_TrPrWait_Done,
    C_TrPrWait_TimeOut,
    // The user cancelled: pErr holds the C_ERC_UserCancel of the cancel check.
    C_TrPrWait_Cancel,
    // The I/O service failed: pErr holds why.
    C_TrPrWait_Failed,
};

using T_TrPrCancelCheck = std::function<bool(Korvel::System::TError&)>;

// Runs handlers of pIOs until pDone is set or pTimeOutMS have passed; pCheckCancel is asked after each
// wake-up and answers false to stop. An operation that completes is Done even at the deadline.
E_TrPrWait TrPr_WaitAsync(Korvel::System::TError& pErr, boost::asio::io_context& pIOs, const bool& pDone,
                          unsigned pTimeOutMS, const T_TrPrCancelCheck& pCheckCancel);

// Cancels an outstanding operation with pCancel and runs handlers until its handler has set pDone.
// False: the handler has not run within C_TrPr_CancelDrainMs; the caller must then destroy the channel
// and its I/O service, which drops the handler, before the operation's buffer is used again.
bool TrPr_CancelAndDrain(boost::asio::io_context& pIOs, const bool& pDone,
                         const std::function<void(boost::system::error_code&)>& pCancel,
                         boost::system::error_code& pCancelResult);

} // namespace Korvel::Elmeter
