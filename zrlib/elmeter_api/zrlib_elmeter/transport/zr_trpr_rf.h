#pragma once

// The radio adapter: a logical transport over a serial port that wakes the radio channel to one meter
// before HDLC starts. The wake-up request names the meter and the adapter by their serial numbers; the
// adapter answers with one line ending in CR LF, whose content belongs to the adapter and is not read.
// After the open every send and receive passes unchanged to the serial port.
//
// A channel that answered a short while ago is still awake: while less than the cooling window of the
// connection settings has passed since the adapter's last answer, a silent adapter does not stop the open.

#include <cstdint>

#include "zr_elmeter_limits.h"
#include "transport/zr_transportprotocolbase.h"

namespace Korvel::Elmeter {

// The 19-byte wake-up request: 2F 3F, the meter's serial number, 00 00 F0 00, the adapter's serial number,
// 00, the sum of the bytes before it modulo 256, 21, CR LF; numbers big-endian.
Korvel::System::TSmartBuffer RF_AD_WakeUpRequest(uint32_t pMeterSerial, uint32_t pAdapterSerial);

// Collects the adapter's answer line byte by byte, up to and including CR LF. A line that has not ended
// within C_TrPr_RF_MaxAnswerLine bytes is refused; the collected bytes never pass that count.
class T_RF_AnswerLine {
public:
    enum E_Step {
        C_RFLine_More,
        C_RFLine_Complete,
        C_RFLine_TooLong,
    };

    E_Step Add(unsigned char pByte);
    const Korvel::System::TByteVector& GetBytes() const { return pvBytes; }
    void Clear() { pvBytes.clear(); }

private:
    Korvel::System::TByteVector pvBytes;
};

class T_TrPr_RF_AD : public T_TransportProtocolBase {
public:
    T_TrPr_RF_AD();

protected:
    bool VM_Init(Korvel::System::TError& pErr) override;
    bool VM_SetConnectParams(Korvel::System::TError& pErr, T_ConnectParams* pParams) override;
    // The wake-up exchange, retried after a silent adapter up to HDLC_AttemptsCount times.
    bool VM_OpenConnect(Korvel::System::TError& pErr) override;
    bool VM_SendBytes(Korvel::System::TError& pErr, Korvel::System::TSmartBuffer& pSource,
                      const TSecretRanges& pSecrets) override;
    // The result counter, when given, gets the count asked for after a success.
    bool VM_ReceiveBytes(Korvel::System::TError& pErr, Korvel::System::TSmartBuffer& pTarget, unsigned pCount,
                         unsigned* pResultCount) override;
    bool VM_CloseConnect(Korvel::System::TError& pErr, bool pClosePhisical) override;
    bool VM_ClearInputBuffer(Korvel::System::TError& pErr) override;

private:
    // Time of the adapter's last answer (GetTickCount_Milli); kept across connections.
    uint64_t Time_LastConnect = 0;
    // Whether the adapter ever answered: before its first answer there is no awake channel to trust.
    bool pvAnswered = false;
    // The cooling window of the current open, ms.
    uint32_t Time_Cooling = C_Default_RF_TimeCooling;

    // One wake-up attempt: the request, then the answer line.
    bool WakeUp(Korvel::System::TError& pErr, Korvel::System::TSmartBuffer& pRequest);
    bool ReadAnswerLine(Korvel::System::TError& pErr);
};

} // namespace Korvel::Elmeter
