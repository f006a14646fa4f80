/*
 * Counts the bytes and packets exchanged for each protocol identifier, plus a common byte count
 * for the physical transports. It also reports a change of the current step through an optional
 * callback. One mutex guards both the per-protocol list and the common item, and the add methods
 * find or create a protocol's entry while holding it, so the first count for a protocol appends
 * its entry. Each counter has a current part, which the clear methods zero, and a total part,
 * which they never touch. The getters return copies taken under the lock.
 */
#include "transport/zr_exchstatistic.h"

#include <exception>

namespace Korvel::Elmeter {

using Korvel::System::TError;
using Korvel::System::UnicodeString;

// Passing a null pBackFun turns reporting off: CallBackFun then returns true without a call.
void T_MeterExchangeStatistic::SetBackFun(T_BackFun pBackFun, void* pMainParam, void* pExtParam)
{
    BackFun = pBackFun;
    BackFunMainParam = pMainParam;
    BackFunExtParam = pExtParam;
}

// Only these five transport identifiers count as physical, and only their bytes are added to the
// common item.
bool T_MeterExchangeStatistic::IsProtocolPhisical(int pProtocolID)
{
    switch (pProtocolID) {
    case C_TrPr_Ident_SerialPort:
    case C_TrPr_Ident_TCPClient:
    case C_TrPr_Ident_TCPServer:
    case C_TrPr_Ident_UDPClient:
    case C_TrPr_Ident_UDPServer:
        return true;
    default:
        return false;
    }
}

// A linear search by protocol identifier. When nothing is found it returns -1 if pCreateIsNotFound
// is false, or otherwise appends a new element and returns its index. Every caller shown holds
// MainMutex before calling it.
int T_MeterExchangeStatistic::GetIndexOnProtocol(int pProtocolID, bool pCreateIsNotFound)
{
    for (std::size_t i = 0; i < TrafficItems.size(); ++i)
        if (TrafficItems[i].ProtocolID == pProtocolID)
            return static_cast<int>(i);
    if (!pCreateIsNotFound)
        return -1;
    T_StatElement item;
    item.ProtocolID = pProtocolID;
    TrafficItems.push_back(item);
    return static_cast<int>(TrafficItems.size() - 1);
}

void T_MeterExchangeStatistic::AddBytes(int pProtocolID, unsigned pBytes, E_Direction pDirection)
{
    // Counting must never break an exchange: a failed allocation only loses this count.
    try {
        const std::lock_guard<std::mutex> lock(MainMutex);
        // With creation allowed the index is never -1, so the cast to size_t is in range. A
        // failing push_back lands in the catch and only this count is lost.
        T_StatElement& item = TrafficItems[static_cast<std::size_t>(GetIndexOnProtocol(pProtocolID, true))];
        const bool physical = IsProtocolPhisical(pProtocolID);
        // Any direction other than C_Dir_Send is counted as received.
        if (pDirection == C_Dir_Send) {
            item.BytesSendCurrent += pBytes;
            item.BytesSendTotal += pBytes;
            // Example: 100 bytes sent over a TCP client add 100 to that protocol's entry and to
            // the common item; over a non-physical protocol only the entry grows.
            if (physical) {
                ComItem.BytesSendCurrent += pBytes;
                ComItem.BytesSendTotal += pBytes;
            }
        } else {
            item.BytesReceiveCurrent += pBytes;
            item.BytesReceiveTotal += pBytes;
            if (physical) {
                ComItem.BytesReceiveCurrent += pBytes;
                ComItem.BytesReceiveTotal += pBytes;
            }
        }
    } catch (...) {
    }
}

void T_MeterExchangeStatistic::AddPackets(int pProtocolID, unsigned pPackets, E_Direction pDirection)
{
    // Packets are counted per protocol only; the common item is never touched here.
    try {
        const std::lock_guard<std::mutex> lock(MainMutex);
        T_StatElement& item = TrafficItems[static_cast<std::size_t>(GetIndexOnProtocol(pProtocolID, true))];
        if (pDirection == C_Dir_Send) {
            item.PacketSendCurrent += pPackets;
            item.PacketSendTotal += pPackets;
        } else {
            item.PacketReceiveCurrent += pPackets;
            item.PacketReceiveTotal += pPackets;
        }
    } catch (...) {
    }
}

void T_MeterExchangeStatistic::AddTraficBytesSend(int pProtocolID, unsigned pBytesSend)
{
    AddBytes(pProtocolID, pBytesSend, C_Dir_Send);
}

void T_MeterExchangeStatistic::AddTraficBytesReceive(int pProtocolID, unsigned pBytesReceived)
{
    AddBytes(pProtocolID, pBytesReceived, C_Dir_Receive);
}

void T_MeterExchangeStatistic::AddTraficPacketsSend(int pProtocolID, unsigned pPacketsSend)
{
    AddPackets(pProtocolID, pPacketsSend, C_Dir_Send);
}

void T_MeterExchangeStatistic::AddTraficPacketsReceive(int pProtocolID, unsigned pPacketsReceived)
{
    AddPackets(pProtocolID, pPacketsReceived, C_Dir_Receive);
}

namespace {

// Only the current counters are zeroed; the totals keep growing across clears.
void ZeroCurrent(T_MeterExchangeStatistic::T_StatElement& pItem)
{
    pItem.BytesSendCurrent = 0;
    pItem.BytesReceiveCurrent = 0;
    pItem.PacketSendCurrent = 0;
    pItem.PacketReceiveCurrent = 0;
}

void ZeroCurrent(T_MeterExchangeStatistic::T_StatElementCommon& pItem)
{
    pItem.BytesSendCurrent = 0;
    pItem.BytesReceiveCurrent = 0;
}

} // namespace

// An unknown protocol zeroes nothing and creates no entry. Clearing a physical protocol also
// zeroes the common current bytes, including those that other physical protocols added.
void T_MeterExchangeStatistic::ClearCurrentTraffic(int pProtocolID)
{
    const std::lock_guard<std::mutex> lock(MainMutex);
    const int index = GetIndexOnProtocol(pProtocolID, false);
    if (index < 0)
        return;
    ZeroCurrent(TrafficItems[static_cast<std::size_t>(index)]);
    if (IsProtocolPhisical(pProtocolID))
        ZeroCurrent(ComItem);
}

void T_MeterExchangeStatistic::ClearCurrentTrafficAll()
{
    const std::lock_guard<std::mutex> lock(MainMutex);
    for (T_StatElement& item : TrafficItems)
        ZeroCurrent(item);
    ZeroCurrent(ComItem);
}

// The copy is made under the lock. If copying throws, the method returns false.
bool T_MeterExchangeStatistic::GetCurStat(std::vector<T_StatElement>& pResult)
{
    try {
        const std::lock_guard<std::mutex> lock(MainMutex);
        pResult = TrafficItems;
        return true;
    } catch (...) {
        return false;
    }
}

bool T_MeterExchangeStatistic::GetCurStatCommon(T_StatElementCommon& pResult)
{
    try {
        const std::lock_guard<std::mutex> lock(MainMutex);
        pResult = ComItem;
        return true;
    } catch (...) {
        return false;
    }
}

// Both copies are taken under one lock, so the list and the common item match each other.
bool T_MeterExchangeStatistic::GetCurStat(std::vector<T_StatElement>& pResult, T_StatElementCommon& pCommon)
{
    try {
        const std::lock_guard<std::mutex> lock(MainMutex);
        pResult = TrafficItems;
        pCommon = ComItem;
        return true;
    } catch (...) {
        return false;
    }
}

// Setting the same step name again changes nothing and reports nothing, and the method returns
// true.
bool T_MeterExchangeStatistic::ChangeStepName(TError& pErr, const UnicodeString& pStr)
{
    bool reportDue = false;
    try {
        const std::lock_guard<std::mutex> lock(MainMutex);
        if (pStr != ComItem.CurOper) {
            ComItem.CurOper = pStr;
            reportDue = true;
        }
    } catch (const std::exception& e) {
        pErr.Set_Exception(e, L"T_MeterExchangeStatistic::ChangeStepName");
        return false;
    }
    // The callback runs after the lock is released. The callback can therefore call the getters
    // without blocking on the non-recursive mutex.
    return reportDue ? CallBackFun(pErr, C_BFReason_ProgressScript) : true;
}

bool T_MeterExchangeStatistic::CallBackFun(TError& pErr, E_BackFunReason pReason)
{
    if (BackFun == nullptr)
        return true;
    try {
        // A false return from the callback is taken as a cancel by the user, and pErr is set to
        // say so.
        if (BackFun(pReason, BackFunMainParam, BackFunExtParam))
            return true;
        pErr.Set_UserCancel(UnicodeString(), UnicodeString());
    } catch (const std::exception& e) {
        pErr.Set_Exception(e, L"Вызов обратной функции");
    } catch (...) {
        // Nothing may escape into the worker thread, whatever the application throws.
        pErr.Set_Exception(L"Неизвестное исключение", L"Вызов обратной функции");
    }
    // Reached on a cancel or on an exception from the callback; callers get false with pErr
    // already set.
    return false;
}

} // namespace Korvel::Elmeter
