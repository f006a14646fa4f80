/*
 * Tests the exchange statistics of the transport layers: per-protocol byte and packet counters
 * with current and total figures, a common count, the current step name, and a call-back. Counting
 * and clearing never call back. Changing the step name calls back once per real change, after the
 * lock is released, and a false answer or an exception from the call-back becomes an error. A
 * recorder fixture serves as the call-back and reads the statistics from inside it. A last test
 * runs counting, naming, reading and clearing on four threads at once.
 */
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <thread>
#include <vector>

#include "transport/zr_exchstatistic.h"

using namespace Korvel::Elmeter;
using namespace Korvel::System;

namespace {

// A call-back whose answer the test decides; it counts its calls and reads the statistics on every call,
// which would deadlock if it were called with the statistics' lock held.
struct S_Recorder {
    T_MeterExchangeStatistic* Stat = nullptr;
    std::function<bool(E_BackFunReason)> Answer = [](E_BackFunReason) { return true; };
    std::vector<E_BackFunReason> Reasons;
    std::vector<UnicodeString> StepsSeen;

    // Trampoline given to SetBackFun: pSelf is the recorder registered there, and the third
    // pointer is the nullptr also given there.
    static bool Call(E_BackFunReason pReason, void* pSelf, void*)
    {
        auto* self = static_cast<S_Recorder*>(pSelf);
        self->Reasons.push_back(pReason);
        T_MeterExchangeStatistic::T_StatElementCommon common;
        self->Stat->GetCurStatCommon(common);
        // Records the step name seen at call time, which shows whether the name was stored before
        // the call.
        self->StepsSeen.push_back(common.CurOper);
        return self->Answer(pReason);
    }
};

class ExchangeStatistic : public ::testing::Test {
protected:
    T_MeterExchangeStatistic Stat;
    S_Recorder Recorder;
    void SetUp() override
    {
        Recorder.Stat = &Stat;
        // Registered in SetUp, so every test of this fixture runs with the recorder as its
        // call-back.
        Stat.SetBackFun(&S_Recorder::Call, &Recorder, nullptr);
    }
};

// Linear search by protocol ID; the tests dereference the result directly, so the element has to
// exist.
const T_MeterExchangeStatistic::T_StatElement* Find(const std::vector<T_MeterExchangeStatistic::T_StatElement>& pItems,
                                                    int pID)
{
    for (const auto& item : pItems)
        if (item.ProtocolID == pID)
            return &item;
    return nullptr;
}

} // namespace

TEST_F(ExchangeStatistic, StackedLayersCountInTheirOwnElementsAndOnceInTheCommonCount)
{
    Stat.AddTraficBytesSend(C_TrPr_Ident_HDLC, 10);
    Stat.AddTraficBytesSend(C_TrPr_Ident_TCPClient, 24);
    Stat.AddTraficBytesReceive(C_TrPr_Ident_TCPClient, 30);
    Stat.AddTraficBytesReceive(C_TrPr_Ident_HDLC, 12);
    Stat.AddTraficPacketsSend(C_TrPr_Ident_HDLC, 1);
    Stat.AddTraficPacketsReceive(C_TrPr_Ident_HDLC, 2);

    std::vector<T_MeterExchangeStatistic::T_StatElement> items;
    T_MeterExchangeStatistic::T_StatElementCommon common;
    ASSERT_TRUE(Stat.GetCurStat(items, common));
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].ProtocolID, C_TrPr_Ident_HDLC); // in the order of first report
    EXPECT_EQ(items[0].BytesSendTotal, 10u);
    EXPECT_EQ(items[0].BytesReceiveCurrent, 12u);
    EXPECT_EQ(items[0].PacketSendTotal, 1u);
    EXPECT_EQ(items[0].PacketReceiveCurrent, 2u);
    EXPECT_EQ(items[1].BytesSendCurrent, 24u);
    EXPECT_EQ(items[1].BytesReceiveTotal, 30u);
    // The common figures equal the TCP client's 24 and 30, not 34 and 42: HDLC bytes are not added
    // to them a second time.
    EXPECT_EQ(common.BytesSendTotal, 24u);
    EXPECT_EQ(common.BytesReceiveCurrent, 30u);
    EXPECT_TRUE(Recorder.Reasons.empty()); // counting never calls back
}

TEST_F(ExchangeStatistic, ClearingCurrentCountsKeepsTotalsAndCreatesNothing)
{
    Stat.AddTraficBytesSend(C_TrPr_Ident_HDLC, 10);
    Stat.AddTraficBytesSend(C_TrPr_Ident_SerialPort, 20);
    TError err;
    ASSERT_TRUE(Stat.ChangeStepName(err, L"Чтение"));

    Stat.ClearCurrentTraffic(C_TrPr_Ident_ZRS); // never reported: no element appears
    Stat.ClearCurrentTraffic(C_TrPr_Ident_SerialPort);
    std::vector<T_MeterExchangeStatistic::T_StatElement> items;
    T_MeterExchangeStatistic::T_StatElementCommon common;
    ASSERT_TRUE(Stat.GetCurStat(items, common));
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(Find(items, C_TrPr_Ident_HDLC)->BytesSendCurrent, 10u);
    // Only the serial port's current count is cleared; HDLC keeps its 10, and the common current
    // count, which follows the serial port here, drops to 0.
    EXPECT_EQ(Find(items, C_TrPr_Ident_SerialPort)->BytesSendCurrent, 0u);
    EXPECT_EQ(common.BytesSendCurrent, 0u);

    Stat.ClearCurrentTrafficAll();
    ASSERT_TRUE(Stat.GetCurStat(items, common));
    EXPECT_EQ(Find(items, C_TrPr_Ident_HDLC)->BytesSendCurrent, 0u);
    EXPECT_EQ(Find(items, C_TrPr_Ident_HDLC)->BytesSendTotal, 10u);
    // The common total is the serial port's 20 alone, kept across both clears; the step name
    // survives them too.
    EXPECT_EQ(common.BytesSendTotal, 20u);
    EXPECT_EQ(common.CurOper, L"Чтение");
}

TEST_F(ExchangeStatistic, TheSameStepNameTwiceCallsBackOnceOutsideTheLock)
{
    TError err;
    EXPECT_TRUE(Stat.ChangeStepName(err, L"Чтение часов"));
    EXPECT_TRUE(Stat.ChangeStepName(err, L"Чтение часов"));
    // The empty name differs from the one before it, so it makes the second call-back; the
    // repeated name made none.
    EXPECT_TRUE(Stat.ChangeStepName(err, L""));
    EXPECT_FALSE(err.IsError());
    EXPECT_EQ(Recorder.Reasons, (std::vector<E_BackFunReason>{C_BFReason_ProgressScript, C_BFReason_ProgressScript}));
    // The call-back read the new name: it ran after the name was stored and the lock released.
    EXPECT_EQ(Recorder.StepsSeen, (std::vector<UnicodeString>{L"Чтение часов", L""}));
}

TEST_F(ExchangeStatistic, AFalseAnswerBecomesAUserCancel)
{
    Recorder.Answer = [](E_BackFunReason) { return false; };
    TError err;
    EXPECT_FALSE(Stat.ChangeStepName(err, L"Запись"));
    ASSERT_TRUE(err.IsError());
    EXPECT_EQ(err.GetLastCode(), C_ERC_UserCancel);
    // Pins the numeric value of the code as well as its name.
    EXPECT_EQ(err.GetLastCode(), 14);
    EXPECT_TRUE(err.GetLastItem()->MesMain.empty());
    T_MeterExchangeStatistic::T_StatElementCommon common;
    ASSERT_TRUE(Stat.GetCurStatCommon(common));
    EXPECT_EQ(common.CurOper, L"Запись"); // stored all the same

    TError cancelErr;
    // Calling back directly with the cancel-check reason also turns a false answer into an error
    // that reads as a cancel.
    EXPECT_FALSE(Stat.CallBackFun(cancelErr, C_BFReason_CheckCancel));
    EXPECT_TRUE(cancelErr.IsCancel());
}

TEST_F(ExchangeStatistic, AThrowingCallBackIsAnExceptionError)
{
    Recorder.Answer = [](E_BackFunReason) -> bool { throw std::runtime_error("сбой"); };
    TError err;
    // The exception is caught: the call returns false with an exception error whose details name
    // the call-back call.
    EXPECT_FALSE(Stat.CallBackFun(err, C_BFReason_ProgressTransport));
    EXPECT_EQ(err.GetLastCode(), C_ERC_Exception);
    EXPECT_EQ(err.GetLastItem()->MesDetails, L"Вызов обратной функции");
}

TEST(ExchangeStatisticWithoutCallBack, EveryReasonAnswersTrue)
{
    T_MeterExchangeStatistic stat;
    TError err;
    // Walks every reason value from StartScript to EndScript; with no call-back set, each answers
    // true and leaves no error.
    for (int reason = C_BFReason_StartScript; reason <= C_BFReason_EndScript; ++reason)
        EXPECT_TRUE(stat.CallBackFun(err, static_cast<E_BackFunReason>(reason))) << reason;
    EXPECT_TRUE(stat.ChangeStepName(err, L"Шаг"));
    EXPECT_FALSE(err.IsError());
}

// The worker counts and names steps while the GUI reads and resets; the call-back reads the statistics.
TEST(ExchangeStatisticConcurrency, CountsStayExactAcrossThreads)
{
    T_MeterExchangeStatistic stat;
    S_Recorder recorder; // its vectors are touched by the step-naming thread only
    recorder.Stat = &stat;
    stat.SetBackFun(&S_Recorder::Call, &recorder, nullptr);
    constexpr int C_Rounds = 2000;

    std::thread hdlc([&] {
        for (int i = 0; i < C_Rounds; ++i)
            stat.AddTraficBytesSend(C_TrPr_Ident_HDLC, 1);
    });
    std::thread tcp([&] {
        for (int i = 0; i < C_Rounds; ++i)
            stat.AddTraficBytesReceive(C_TrPr_Ident_TCPClient, 2);
    });
    // The names alternate, so each of the 2000 calls is a change and calls back once, which the
    // count of reasons at the end checks.
    std::thread steps([&] {
        TError err;
        for (int i = 0; i < C_Rounds; ++i)
            stat.ChangeStepName(err, i % 2 == 0 ? L"А" : L"Б");
    });
    std::thread reader([&] {
        T_MeterExchangeStatistic::T_StatElementCommon common;
        for (int i = 0; i < C_Rounds; ++i) {
            stat.GetCurStatCommon(common);
            // Current counts are cleared while the other threads add, so only totals are checked
            // after the join.
            stat.ClearCurrentTrafficAll();
        }
    });
    for (std::thread* t : {&hdlc, &tcp, &steps, &reader})
        t->join();

    std::vector<T_MeterExchangeStatistic::T_StatElement> items;
    T_MeterExchangeStatistic::T_StatElementCommon common;
    ASSERT_TRUE(stat.GetCurStat(items, common));
    EXPECT_EQ(Find(items, C_TrPr_Ident_HDLC)->BytesSendTotal, static_cast<uint64_t>(C_Rounds));
    EXPECT_EQ(Find(items, C_TrPr_Ident_TCPClient)->BytesReceiveTotal, 2u * C_Rounds);
    EXPECT_EQ(common.BytesReceiveTotal, 2u * C_Rounds);
    // Only HDLC sent anything, and HDLC bytes do not enter the common count.
    EXPECT_EQ(common.BytesSendTotal, 0u);
    EXPECT_EQ(recorder.Reasons.size(), static_cast<std::size_t>(C_Rounds));
}
