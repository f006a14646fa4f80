/*
 * A radio adapter transport whose open builds a wake-up request from the meter and adapter serial
 * numbers in the connection parameters. It sends the request through the next protocol and then
 * reads the adapter's answer line one byte at a time. A silent adapter leads to another attempt,
 * up to HDLC_AttemptsCount. Within the cooling window after the last answer, a silent adapter
 * still lets the open succeed. Any other failure ends the open at once. After the open, sends,
 * receives and input clearing go straight to the next protocol.
 */
#include "transport/zr_trpr_rf.h"

#include "zr_system.h"
#include "transport/zr_trprwrapper.h"

namespace Korvel::Elmeter {

using Korvel::System::Str_ToString_UInt;
using Korvel::System::TError;
using Korvel::System::TSmartBuffer;
using Korvel::System::UnicodeString;

TSmartBuffer RF_AD_WakeUpRequest(uint32_t pMeterSerial, uint32_t pAdapterSerial)
{
    TSmartBuffer request;
    request.Put_Byte('/');
    request.Put_Byte('?');
    request.Put_UInt32(pMeterSerial, true);
    request.Put_UInt32(0x0000F000, true);
    request.Put_UInt32(pAdapterSerial, true);
    request.Put_Byte(0x00);
    // The checksum covers only the bytes put so far; the '!' and CR LF that follow are outside it.
    request.AddCRC8_Cumulative(0);
    request.Put_Byte('!');
    request.Put_Byte('\r');
    request.Put_Byte('\n');
    return request;
}

T_RF_AnswerLine::E_Step T_RF_AnswerLine::Add(unsigned char pByte)
{
    // The cap is checked before storing, so once the line holds C_TrPr_RF_MaxAnswerLine bytes, the
    // next byte is refused and not kept.
    if (pvBytes.size() >= C_TrPr_RF_MaxAnswerLine)
        return C_RFLine_TooLong;
    pvBytes.push_back(pByte);
    const std::size_t size = pvBytes.size();
    // The line ends only when the last two bytes are CR followed by LF; a lone CR or LF earlier in
    // the line does not end it.
    return size >= 2 && pvBytes[size - 2] == '\r' && pvBytes[size - 1] == '\n' ? C_RFLine_Complete : C_RFLine_More;
}

T_TrPr_RF_AD::T_TrPr_RF_AD() : T_TransportProtocolBase(C_TrPr_Type_Logical, C_TrPr_Ident_RF_AD) {}

bool T_TrPr_RF_AD::VM_Init(TError&)
{
    LogMes(L"Протокол инициализирован");
    return true;
}

bool T_TrPr_RF_AD::VM_SetConnectParams(TError&, T_ConnectParams*)
{
    return true;
}

bool T_TrPr_RF_AD::ReadAnswerLine(TError& pErr)
{
    T_RF_AnswerLine line;
    for (;;) {
        // A fresh buffer each time, so byte[0] is the byte just received.
        TSmartBuffer byte;
        // One byte at a time: bytes behind the line belong to the meter.
        if (!NextProtoWrapper().ReceiveBytes(pErr, byte, 1))
            return false;
        switch (line.Add(byte[0])) {
        case T_RF_AnswerLine::C_RFLine_More:
            break;
        case T_RF_AnswerLine::C_RFLine_Complete:
            return true;
        case T_RF_AnswerLine::C_RFLine_TooLong:
            pErr.Set_Receive(L"Ответ радиоадаптера длиннее " + Str_ToString_UInt(C_TrPr_RF_MaxAnswerLine) + L" байт",
                             L"Строка ответа не закончилась CR LF, порт закрыт");
            return false;
        }
    }
}

bool T_TrPr_RF_AD::WakeUp(TError& pErr, TSmartBuffer& pRequest)
{
    // The time and the answered flag change only after a complete answer line.
    if (!NextProtoWrapper().SendBytes(pErr, pRequest) || !ReadAnswerLine(pErr))
        return false;
    Time_LastConnect = Korvel::System::GetTickCount_Milli();
    pvAnswered = true;
    return true;
}

bool T_TrPr_RF_AD::VM_OpenConnect(TError& pErr)
{
    if (pvCurConnectParams == nullptr) {
        pErr.Set_CoderFool(L"Не заданы параметры соединения", L"T_TrPr_RF_AD::VM_OpenConnect");
        return false;
    }
    const T_ConnectParams& params = *pvCurConnectParams;
    Time_Cooling = params.RF_TimeCooling;
    TSmartBuffer request = RF_AD_WakeUpRequest(params.RF_SerialNum_Meter, params.RF_SerialNum_Disp);
    TError lastTimeOut;
    for (unsigned attempt = 0; attempt < params.HDLC_AttemptsCount; ++attempt) {
        // Each attempt on its own error: only the failure that ends the open reaches the caller.
        TError attemptErr;
        if (WakeUp(attemptErr, request))
            return true;
        if (!attemptErr.IsTimeOut()) {
            // A broken line, an answer over the cap or a cancel: no point in asking again.
            pErr.Append(attemptErr);
            return false;
        }
        // Elapsed time counts from the last answer, which may come from an earlier connection.
        // With a cooling window of 30000 ms and the last answer 12000 ms ago, a time-out here
        // still ends the open successfully. Before any answer, pvAnswered is false and this never
        // applies.
        const uint64_t elapsed = Korvel::System::GetTickCount_Milli() - Time_LastConnect;
        if (pvAnswered && elapsed < Time_Cooling) {
            LogMes(L"Ошибка таймаута проигнорирована - т.к. не прошло время охлаждения канала " +
                   Korvel::System::Str_ConvertToString(static_cast<unsigned long long>(elapsed)));
            return true;
        }
        // Only the most recent time-out is kept for the final report.
        lastTimeOut = attemptErr;
    }
    pErr.Append(lastTimeOut);
    return !lastTimeOut.IsError();
}

bool T_TrPr_RF_AD::VM_SendBytes(TError& pErr, TSmartBuffer& pSource, const TSecretRanges& pSecrets)
{
    return NextProtoWrapper().SendBytes(pErr, pSource, pSecrets);
}

bool T_TrPr_RF_AD::VM_ReceiveBytes(TError& pErr, TSmartBuffer& pTarget, unsigned pCount, unsigned* pResultCount)
{
    if (!NextProtoWrapper().ReceiveBytes(pErr, pTarget, pCount))
        return false;
    // The next protocol either delivers all pCount bytes or fails, so the count asked for is
    // reported.
    if (pResultCount != nullptr)
        *pResultCount = pCount;
    return true;
}

// Closing sends nothing to the adapter.
bool T_TrPr_RF_AD::VM_CloseConnect(TError&, bool)
{
    return true;
}

bool T_TrPr_RF_AD::VM_ClearInputBuffer(TError& pErr)
{
    return NextProtoWrapper().ClearInputBuffer(pErr);
}

} // namespace Korvel::Elmeter
