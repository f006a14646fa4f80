#pragma once

// A line in memory at the bottom of a transport chain: what the far end says is given in advance and
// handed out in order, what the program sends is kept. When the far end's bytes run out, a read reports a
// time-out at once, as a silent line would after its wait. Header-only, so the fuzz entry points can use it
// without the test support library.

#include <algorithm>
#include <cstddef>
#include <memory>
#include <utility>

#include "transport/zr_transportprotocolbase.h"
#include "transport/zr_trprwrapper.h"

namespace Korvel::Test {

struct S_MemoryLine {
    // The far end's bytes; Read of them have been handed out.
    Korvel::System::TByteVector Input;
    std::size_t Read = 0;
    // Everything the program sent, in order.
    Korvel::System::TByteVector Sent;

    bool Exhausted() const { return Read >= Input.size(); }
};

class T_MemoryTransport : public Korvel::Elmeter::T_TransportProtocolBase {
public:
    // Stands in for the transport pIdent names; pLine is not owned and must outlive the transport.
    T_MemoryTransport(Korvel::Elmeter::E_TransportProtocolIdent pIdent, S_MemoryLine& pLine)
        : T_TransportProtocolBase(C_TrPr_Type_Phisical, pIdent), pvLine(pLine)
    {
    }

    Korvel::System::UnicodeString GetFrStr_Peer() const override { return L"память"; }

private:
    S_MemoryLine& pvLine;

    bool VM_Init(Korvel::System::TError&) override { return true; }
    bool VM_SetConnectParams(Korvel::System::TError&, Korvel::Elmeter::T_ConnectParams*) override { return true; }
    bool VM_OpenConnect(Korvel::System::TError&) override { return true; }
    bool VM_SendBytes(Korvel::System::TError&, Korvel::System::TSmartBuffer& pSource,
                      const Korvel::Elmeter::TSecretRanges&) override
    {
        pvLine.Sent.insert(pvLine.Sent.end(), pSource.begin(), pSource.end());
        return true;
    }
    bool VM_ReceiveBytes(Korvel::System::TError& pErr, Korvel::System::TSmartBuffer& pTarget, unsigned pCount,
                         unsigned* pResultCount) override
    {
        const std::size_t take = std::min<std::size_t>(pCount, pvLine.Input.size() - pvLine.Read);
        pTarget.Put_Buffer(pvLine.Input.data() + pvLine.Read, static_cast<unsigned>(take), false);
        pvLine.Read += take;
        if (pResultCount != nullptr)
            *pResultCount = static_cast<unsigned>(take);
        if (take == pCount)
            return true;
        pErr.Set_TimeOut(L"Время ожидания данных истекло", L"Данные в памяти кончились");
        return false;
    }
    bool VM_CloseConnect(Korvel::System::TError&, bool) override { return true; }
    // The far end's bytes are what it says after each request: nothing is pending before one.
    bool VM_ClearInputBuffer(Korvel::System::TError&) override { return true; }
};

// A factory for a transport chain whose physical place is pLine; the logical layers are the real ones.
inline Korvel::Elmeter::TTransportFactory MemoryLineFactory(S_MemoryLine& pLine)
{
    return [&pLine](Korvel::System::TError& pErr, Korvel::Elmeter::E_TransportProtocolIdent pIdent)
               -> std::unique_ptr<Korvel::Elmeter::T_TransportProtocolBase> {
        if (pIdent == Korvel::Elmeter::C_TrPr_Ident_SerialPort || pIdent == Korvel::Elmeter::C_TrPr_Ident_TCPClient)
            return std::make_unique<T_MemoryTransport>(pIdent, pLine);
        return Korvel::Elmeter::TrPr_Create(pErr, pIdent);
    };
}

} // namespace Korvel::Test
