#pragma once

// The exchange statistics of one engine: the traffic of every transport layer of its connection, the
// name of the current step, and the one relay through which every part of the engine (worker, meter
// protocol, transports) calls the application call-back.
//
// Counters and the step name are guarded by MainMutex; the call-back is always called with the mutex
// released, so the call-back may read the statistics. The call-back fields are set once, before the
// worker starts, and are read without a lock afterwards.

#include <cstdint>
#include <mutex>
#include <vector>

#include "zr_error.h"
#include "values/zr_meterenums.h"
#include "zr_strings.h"

namespace Korvel::Elmeter {

class T_MeterExchangeStatistic {
public:
    // The application call-back: the reason and the two parameters given with it; false asks to stop.
    using T_BackFun = bool (*)(E_BackFunReason pReason, void* pMainParam, void* pExtParam);

    struct T_StatElement {
        int32_t ProtocolID = C_TrPr_Ident_Unknown;
        uint64_t BytesSendCurrent = 0;
        uint64_t BytesReceiveCurrent = 0;
        uint64_t BytesSendTotal = 0;
        uint64_t BytesReceiveTotal = 0;
        uint32_t PacketSendCurrent = 0;
        uint32_t PacketSendTotal = 0;
        uint32_t PacketReceiveCurrent = 0;
        uint32_t PacketReceiveTotal = 0;
    };

    // The step name and the bytes on the wire: physical layers only, so stacked layers count once.
    struct T_StatElementCommon {
        Korvel::System::UnicodeString CurOper;
        uint64_t BytesSendCurrent = 0;
        uint64_t BytesReceiveCurrent = 0;
        uint64_t BytesSendTotal = 0;
        uint64_t BytesReceiveTotal = 0;
    };

    T_MeterExchangeStatistic() = default;
    T_MeterExchangeStatistic(const T_MeterExchangeStatistic&) = delete;
    T_MeterExchangeStatistic& operator=(const T_MeterExchangeStatistic&) = delete;
    virtual ~T_MeterExchangeStatistic() = default;

    // Call before any other thread uses the object.
    void SetBackFun(T_BackFun pBackFun, void* pMainParam, void* pExtParam);

    static bool IsProtocolPhisical(int pProtocolID);

    void AddTraficBytesSend(int pProtocolID, unsigned pBytesSend);
    void AddTraficBytesReceive(int pProtocolID, unsigned pBytesReceived);
    void AddTraficPacketsSend(int pProtocolID, unsigned pPacketsSend);
    void AddTraficPacketsReceive(int pProtocolID, unsigned pPacketsReceived);
    void ClearCurrentTraffic(int pProtocolID);
    void ClearCurrentTrafficAll();

    bool GetCurStat(std::vector<T_StatElement>& pResult);
    bool GetCurStatCommon(T_StatElementCommon& pResult);
    bool GetCurStat(std::vector<T_StatElement>& pResult, T_StatElementCommon& pCommon);

    // A changed name is reported as script progress; the same name again reports nothing.
    bool ChangeStepName(Korvel::System::TError& pErr, const Korvel::System::UnicodeString& pStr);
    // True without a call-back; a false answer becomes C_ERC_UserCancel in pErr.
    bool CallBackFun(Korvel::System::TError& pErr, E_BackFunReason pReason);

private:
    enum E_Direction { C_Dir_Send, C_Dir_Receive };

    T_BackFun BackFun = nullptr;
    void* BackFunMainParam = nullptr;
    void* BackFunExtParam = nullptr;
    std::mutex MainMutex;
    std::vector<T_StatElement> TrafficItems;
    T_StatElementCommon ComItem;

    // Callers hold MainMutex.
    int GetIndexOnProtocol(int pProtocolID, bool pCreateIsNotFound);
    void AddBytes(int pProtocolID, unsigned pBytes, E_Direction pDirection);
    void AddPackets(int pProtocolID, unsigned pPackets, E_Direction pDirection);
};

} // namespace Korvel::Elmeter
