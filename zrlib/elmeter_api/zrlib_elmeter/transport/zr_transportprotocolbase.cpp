/*
 * Implements the part that every transport layer shares. Each public operation runs the layer's
 * virtual hook and the holder of the layer below, adding result lines to the layer's own log,
 * traffic counts, the progress call-back and the cancel check. Init creates the log and the
 * call-back watchdog before initialising the holder below with that log as parent, and
 * SetConnectParams removes the first identifier from the chain before handing the record down.
 * OpenConnect works from the bottom up, and CloseConnect works from this layer downward.
 * TrPr_ShiftSecrets moves the secret ranges of a source slice to where they lie in a framed
 * buffer, and exceptions at each public entry become errors in pErr.
 */
#include "transport/zr_transportprotocolbase.h"

#include <algorithm>
#include <cstdint>
#include <exception>

#include "zr_elmeter_limits.h"
#include "transport/zr_exchstatistic.h"
#include "transport/zr_trprwrapper.h"

namespace Korvel::Elmeter {

using Korvel::System::TError;
using Korvel::System::TLog;
using Korvel::System::TSmartBuffer;
using Korvel::System::UnicodeString;

TSecretRanges TrPr_ShiftSecrets(const TSecretRanges& pSecrets, std::size_t pStart, std::size_t pCount,
                                std::size_t pTargetOffset)
{
    TSecretRanges shifted;
    const std::size_t sliceEnd = pStart + pCount;
    for (const S_SecretRange& range : pSecrets) {
        // Saturates at SIZE_MAX, so a huge Length cannot wrap the end around to below Offset.
        const std::size_t rangeEnd =
            range.Length > SIZE_MAX - range.Offset ? SIZE_MAX : range.Offset + range.Length;
        // Clips each range to the slice. The range {Offset 5, Length 10} with slice start 8, count
        // 4 and target offset 3 gives begin 8 and end 12, which yields {3, 4}. A range outside the
        // slice gives begin >= end and is dropped.
        const std::size_t begin = std::max(range.Offset, pStart);
        const std::size_t end = std::min(rangeEnd, sliceEnd);
        if (begin < end)
            shifted.push_back({begin - pStart + pTargetOffset, end - begin});
    }
    return shifted;
}

T_TransportProtocolBase::T_TransportProtocolBase(E_TranspProtType pType, E_TransportProtocolIdent pIdent)
    : pvType(pType),
      pvIdent(pIdent),
      pvShortName(GetName_E_TransportProtocolIdent(pIdent)),
      pvNextProtoWrapper(std::make_unique<T_TrPrWrapper>())
{
}

T_TransportProtocolBase::~T_TransportProtocolBase()
{
    // The lower chain logs into this layer's log while it goes.
    pvNextProtoWrapper.reset();
    // The watchdog was made with pvLog.get(), so it goes before the log.
    pvCallBackWatchdog.reset();
    pvLog.reset();
}

UnicodeString T_TransportProtocolBase::Label(const wchar_t* pOperation) const
{
    return pvShortName + L"." + pOperation;
}

bool T_TransportProtocolBase::Init(TError& pErr, const T_InitParams& pInitParams)
{
    bool ok = false;
    try {
        pvInitParams = pInitParams;
        // The log and watchdog are made only once, so a later Init keeps the first log; without
        // MainLog the layer writes no log at all.
        if (pvInitParams.MainLog != nullptr && !pvLog) {
            pvLog = std::make_unique<TLog>(pvInitParams.MainLog, pvShortName);
            pvCallBackWatchdog =
                std::make_unique<TLog::TWatchdog>(pvLog.get(), L"Зависание обратной функции", C_TrPr_CallBackWatchdogMs);
        }
        // The layer's own Init runs first, and the holder below is initialised only if it
        // succeeded.
        ok = VM_Init(pErr);
        if (ok) {
            T_TrPrWrapper::S_InitParams below;
            below.ParentLog = pvLog.get();
            below.StatObject = pvInitParams.StatObject;
            // StatObject is passed down, so every layer counts traffic and checks for cancel
            // through the same statistic object.
            ok = pvNextProtoWrapper->Init(pErr, below);
        }
    } catch (const std::exception& e) {
        pErr.Set_Exception(e, L"T_TransportProtocolBase::Init");
        ok = false;
    }
    LogRes(Label(L"Init"), ok, pErr);
    return ok;
}

bool T_TransportProtocolBase::SetConnectParams(TError& pErr, T_ConnectParams* pParams)
{
    bool ok = false;
    try {
        if (pParams == nullptr) {
            pErr.Set_CoderFool(L"Не заданы параметры соединения", L"T_TransportProtocolBase::SetConnectParams");
        } else {
            // Stored before the hook, so VM_SetConnectParams and every later open, send and
            // receive can read the record.
            pvCurConnectParams = pParams;
            ok = VM_SetConnectParams(pErr, pParams);
            // The chain is consumed in place: the first identifier is erased from the caller's
            // record, so TransportChain is shorter after the call. With an empty chain, nothing
            // below is configured.
            if (ok && !pParams->TransportChain.empty()) {
                pParams->TransportChain.erase(pParams->TransportChain.begin());
                ok = pvNextProtoWrapper->SetConnectParams(pErr, pParams);
            }
        }
    } catch (const std::exception& e) {
        pErr.Set_Exception(e, L"T_TransportProtocolBase::SetConnectParams");
        ok = false;
    }
    LogRes(Label(L"SetConnectParams"), ok, pErr);
    return ok;
}

bool T_TransportProtocolBase::OpenConnect(TError& pErr)
{
    bool ok = false;
    try {
        // A layer whose channel failed is not connected, whatever an earlier open said.
        Connected = false;
        // A physical layer skips the holder below, while a logical one opens the layer below first
        // and opens itself only if that succeeded.
        ok = pvType != C_TrPr_Type_Logical || pvNextProtoWrapper->OpenConnect(pErr);
        if (ok) {
            Connected = VM_OpenConnect(pErr);
            ok = Connected;
            if (!ok) {
                TError closeErr;
                // When this layer fails to open, the layer below is closed physically. An error
                // from that close is only logged, so pErr keeps the error of the open.
                if (!pvNextProtoWrapper->CloseConnect(closeErr, true))
                    LogErr(closeErr);
            }
        }
    } catch (const std::exception& e) {
        pErr.Set_Exception(e, L"T_TransportProtocolBase::OpenConnect");
        ok = false;
    }
    LogRes(L"T_TransportProtocolBase::OpenConnect", ok, pErr);
    return ok;
}

bool T_TransportProtocolBase::SendBytes(TError& pErr, TSmartBuffer& pSource, const TSecretRanges& pSecrets)
{
    try {
        if (!VM_SendBytes(pErr, pSource, pSecrets))
            return false;
        // Progress is only reported; whether to stop is the cancel check's answer.
        TError progressErr;
        // Counts the size of the source this layer was given.
        RefreshStat_TrafficSend(progressErr, pSource.GetSize());
        return RefreshStat_CheckCancel(pErr);
    } catch (const std::exception& e) {
        pErr.Set_Exception(e, Label(L"SendBytes"));
        return false;
    }
}

bool T_TransportProtocolBase::ReceiveBytes(TError& pErr, TSmartBuffer& pTarget, unsigned pCount,
                                           unsigned* pResultCount)
{
    try {
        const unsigned sizeBefore = pTarget.GetSize();
        if (!VM_ReceiveBytes(pErr, pTarget, pCount, pResultCount))
            return false;
        // Measures what was actually appended instead of trusting pResultCount, and turns any
        // other count from a hook that reported success into an internal error.
        const unsigned appended = pTarget.GetSize() - sizeBefore;
        if (appended != pCount) {
            pErr.Set_Internal(L"Транспорт принял " + Korvel::System::Str_ToString_UInt(appended) +
                                  L" байт вместо " + Korvel::System::Str_ToString_UInt(pCount),
                              Label(L"ReceiveBytes"));
            return false;
        }
        TError progressErr;
        RefreshStat_TrafficReceive(progressErr, appended);
        return RefreshStat_CheckCancel(pErr);
    } catch (const std::exception& e) {
        pErr.Set_Exception(e, Label(L"ReceiveBytes"));
        return false;
    }
}

bool T_TransportProtocolBase::CloseConnect(TError& pErr, bool pClosePhisical)
{
    try {
        bool ok = true;
        // A physical layer runs its hook only on a physical close, and a logical one always runs
        // it with the flag. The holder below is closed even when this layer's close failed, and
        // either failure makes the result false.
        if (pvType == C_TrPr_Type_Logical || pClosePhisical)
            ok = VM_CloseConnect(pErr, pClosePhisical);
        if (!pvNextProtoWrapper->CloseConnect(pErr, pClosePhisical))
            ok = false;
        return ok;
    } catch (const std::exception& e) {
        pErr.Set_Exception(e, Label(L"CloseConnect"));
        return false;
    }
}

void T_TransportProtocolBase::SetTransportFactoryBelow(const TTransportFactory& pFactory)
{
    pvNextProtoWrapper->SetTransportFactory(pFactory);
}

bool T_TransportProtocolBase::ClearInputBuffer(TError& pErr)
{
    // Only this layer's own buffer is cleared, with no log line, counting or call to the layer
    // below.
    return VM_ClearInputBuffer(pErr);
}

UnicodeString T_TransportProtocolBase::GetFrStr_ConnectString() const
{
    try {
        return pvShortName + L"." + pvNextProtoWrapper->GetFrStr_ConnectString();
    } catch (const std::exception& e) {
        // On an exception, the exception's text stands in for the whole connect string.
        return Korvel::System::Str_ConvertToString(e.what());
    }
}

void T_TransportProtocolBase::FlushBinLog()
{
    // The layers below flush before this one.
    pvNextProtoWrapper->FlushBinLog();
    if (pvLog)
        pvLog->BinFlush();
}

void T_TransportProtocolBase::LogMes(const UnicodeString& pStr)
{
    if (pvLog)
        pvLog->Mes(pStr);
}

void T_TransportProtocolBase::LogWrn(const UnicodeString& pStr)
{
    if (pvLog)
        pvLog->Wrn(pStr);
}

void T_TransportProtocolBase::LogErr(const UnicodeString& pStr)
{
    if (pvLog)
        pvLog->Err(pStr);
}

void T_TransportProtocolBase::LogErr(const UnicodeString& pStr, const TError& pErr)
{
    if (pvLog)
        pvLog->Err(pStr + L": " + pErr.GetFrStr());
}

void T_TransportProtocolBase::LogErr(const TError& pErr)
{
    if (pvLog)
        pvLog->Err(pErr.GetFrStr());
}

void T_TransportProtocolBase::LogRes(const UnicodeString& pStr, bool pResult, const TError& pErr)
{
    if (!pvLog)
        return;
    if (pResult)
        pvLog->Mes(pStr + L" - OK");
    else
        LogErr(pStr, pErr);
}

bool T_TransportProtocolBase::RefreshStat_Traffic(TError& pErr, unsigned pBytes, bool pSend)
{
    T_MeterExchangeStatistic* stat = pvInitParams.StatObject;
    // Without a statistic object nothing is counted, and the answer is always to go on.
    if (stat == nullptr)
        return true;
    if (pSend)
        stat->AddTraficBytesSend(pvIdent, pBytes);
    else
        stat->AddTraficBytesReceive(pvIdent, pBytes);
    // Armed only around the user call-back, with the time limit given to it at Init.
    if (pvCallBackWatchdog)
        pvCallBackWatchdog->Arm();
    // Progress goes through the same call-back as the cancel check, so its false return stops the
    // transfer.
    const bool ok = stat->CallBackFun(pErr, C_BFReason_ProgressTransport);
    if (pvCallBackWatchdog)
        pvCallBackWatchdog->Drop();
    return ok;
}

bool T_TransportProtocolBase::RefreshStat_TrafficSend(TError& pErr, unsigned pBytes)
{
    return RefreshStat_Traffic(pErr, pBytes, true);
}

bool T_TransportProtocolBase::RefreshStat_TrafficReceive(TError& pErr, unsigned pBytes)
{
    return RefreshStat_Traffic(pErr, pBytes, false);
}

bool T_TransportProtocolBase::RefreshStat_CheckCancel(TError& pErr)
{
    T_MeterExchangeStatistic* stat = pvInitParams.StatObject;
    // With no statistic object, the transfer is never cancelled.
    return stat == nullptr || stat->CallBackFun(pErr, C_BFReason_CheckCancel);
}

} // namespace Korvel::Elmeter
