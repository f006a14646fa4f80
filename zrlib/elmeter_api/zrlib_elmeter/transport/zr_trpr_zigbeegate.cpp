/*
 * A ZigBee gateway transport whose open sends the IMEI from the connection parameters as raw bytes
 * through the next protocol. It counts those bytes as sent traffic and then checks for a user
 * cancel. Every other operation forwards to the next protocol unchanged.
 */
#include "transport/zr_trpr_zigbeegate.h"

#include "transport/zr_trprwrapper.h"

namespace Korvel::Elmeter {

using Korvel::System::TError;
using Korvel::System::TSmartBuffer;

T_TrPr_ZigBeeGate::T_TrPr_ZigBeeGate() : T_TransportProtocolBase(C_TrPr_Type_Logical, C_TrPr_Ident_ZigBeeGate) {}

bool T_TrPr_ZigBeeGate::VM_Init(TError&)
{
    LogMes(L"Транспорт инициализирован");
    return true;
}

bool T_TrPr_ZigBeeGate::VM_SetConnectParams(TError&, T_ConnectParams*)
{
    return true;
}

bool T_TrPr_ZigBeeGate::VM_OpenConnect(TError& pErr)
{
    return SendHello(pErr);
}

bool T_TrPr_ZigBeeGate::SendHello(TError& pErr)
{
    if (pvCurConnectParams == nullptr) {
        pErr.Set_CoderFool(L"Не заданы параметры соединения", L"T_TrPr_ZigBeeGate::SendHello");
        return false;
    }
    // With no IMEI, nothing is sent, and the open's result is just the cancel check.
    if (pvCurConnectParams->IMEI.empty())
        return RefreshStat_CheckCancel(pErr);
    TSmartBuffer imei;
    imei.Put_Buffer(pvCurConnectParams->IMEI.data(), static_cast<unsigned>(pvCurConnectParams->IMEI.size()), false);
    // Each step runs only if the one before succeeded, so a failed send is neither counted nor
    // followed by the cancel check.
    return NextProtoWrapper().SendBytes(pErr, imei) &&
           RefreshStat_TrafficSend(pErr, static_cast<unsigned>(imei.size())) && RefreshStat_CheckCancel(pErr);
}

bool T_TrPr_ZigBeeGate::VM_SendBytes(TError& pErr, TSmartBuffer& pSource, const TSecretRanges& pSecrets)
{
    return NextProtoWrapper().SendBytes(pErr, pSource, pSecrets);
}

bool T_TrPr_ZigBeeGate::VM_ReceiveBytes(TError& pErr, TSmartBuffer& pTarget, unsigned pCount, unsigned* pResultCount)
{
    if (!NextProtoWrapper().ReceiveBytes(pErr, pTarget, pCount))
        return false;
    // The next protocol delivers all pCount bytes or fails, so the count asked for is reported.
    if (pResultCount != nullptr)
        *pResultCount = pCount;
    return true;
}

bool T_TrPr_ZigBeeGate::VM_CloseConnect(TError&, bool)
{
    return true;
}

bool T_TrPr_ZigBeeGate::VM_ClearInputBuffer(TError& pErr)
{
    return NextProtoWrapper().ClearInputBuffer(pErr);
}

} // namespace Korvel::Elmeter
