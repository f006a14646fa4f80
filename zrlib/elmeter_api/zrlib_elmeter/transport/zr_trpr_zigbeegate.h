#pragma once

// The ZigBee gateway: a logical transport over a TCP client whose open tells the gateway, in plain text,
// the IMEI of the device to reach. No answer is awaited; HDLC starts right after, and every send and
// receive passes unchanged to the TCP client.

#include "transport/zr_transportprotocolbase.h"

namespace Korvel::Elmeter {

class T_TrPr_ZigBeeGate : public T_TransportProtocolBase {
public:
    T_TrPr_ZigBeeGate();

protected:
    bool VM_Init(Korvel::System::TError& pErr) override;
    bool VM_SetConnectParams(Korvel::System::TError& pErr, T_ConnectParams* pParams) override;
    bool VM_OpenConnect(Korvel::System::TError& pErr) override;
    bool VM_SendBytes(Korvel::System::TError& pErr, Korvel::System::TSmartBuffer& pSource,
                      const TSecretRanges& pSecrets) override;
    // The result counter, when given, gets the count asked for after a success.
    bool VM_ReceiveBytes(Korvel::System::TError& pErr, Korvel::System::TSmartBuffer& pTarget, unsigned pCount,
                         unsigned* pResultCount) override;
    bool VM_CloseConnect(Korvel::System::TError& pErr, bool pClosePhisical) override;
    // Passed to the TCP client, so that a late answer is dropped as on a direct TCP connection.
    bool VM_ClearInputBuffer(Korvel::System::TError& pErr) override;

    // The IMEI as text, without length or terminator; an empty IMEI sends nothing.
    bool SendHello(Korvel::System::TError& pErr);
};

} // namespace Korvel::Elmeter
