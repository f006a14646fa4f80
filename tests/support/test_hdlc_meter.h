#pragma once

// The test meter's HDLC side: the server end of IEC 62056-46 in normal response mode with windows of one,
// on the test meter's own codec (test_hdlc). It answers DISC with UA (DM while disconnected) and SNRM with
// UA and its parameters, takes segmented requests with RR, sends long answers in segments on the client's
// RR, and, when asked, misbehaves in the ways a real line or meter does.
//
// The DLMS side plugs in behind VM_OnApdu: it gets each whole request APDU (the LLC header E6 E6 00
// taken off) and gives back the answer APDU, which goes out behind E6 E7 00, segmented as negotiated.
//
// Set the behaviour before the meter serves; the trace and the APDUs can be read from any thread.

#include <chrono>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "test_hdlc.h"
#include "test_meter.h"

namespace Korvel::Test {

class T_HdlcTestMeter : public T_TestMeter {
public:
    enum class E_DiscAnswer {
        Natural, // UA while connected, DM while disconnected
        FRMR,
        None,
    };

    enum class E_LateFault { None, Broken, Silent, HangUp, CutAnswer };

    struct S_Behaviour {
        // The meter's own address; it also takes frames for the all-station address.
        uint16_t Upper = 1;
        uint16_t Lower = 17;
        unsigned AddressWidth = 2;
        // The largest information fields the meter sends and takes; the SNRM's proposal may lower them.
        uint16_t MaxInfoTransmit = 128;
        uint16_t MaxInfoReceive = 128;
        E_DiscAnswer DiscAnswer = E_DiscAnswer::Natural;
        // The UA's information field instead of the meter's parameters; empty: a UA without one.
        std::optional<TByteVector> UaInfo;

        // Faults, each ending the client's request with its own error.
        // RNR answers to the last frame of each request before the meter takes it.
        unsigned RnrBeforeAck = 0;
        // The RR to a middle segment of a request acknowledges the wrong frame.
        bool WrongNrOnSegmentAck = false;
        // The first frame of each answer goes out with a broken header or frame check sequence.
        bool BadHcs = false;
        bool BadFcs = false;
        // RNR answers to the last frame of each request until this long after its first transmission.
        unsigned RnrForMs = 0;
        // A fault from the LateFaultFrom-th request APDU on (1: the first): every frame the meter sends goes
        // out with a broken frame check sequence, the meter falls silent, it hangs up as the request comes,
        // or it hangs up half-way through the first frame of its answer.
        E_LateFault LateFault = E_LateFault::None;
        unsigned LateFaultFrom = 1;
        // The last frame of each request is answered with FRMR, or not at all.
        bool FrmrToRequest = false;
        bool SilentToRequest = false;
        // The first frame of the answer to the LostAnswerOf-th request APDU (1: the first; 0: none) goes out
        // with a broken frame check sequence, as if the line had spoilt it.
        unsigned LostAnswerOf = 0;
        // A poll for the meter's last frame again (an RR with that frame's N(R)) is answered with RR: a
        // frame lost on the line never comes again.
        bool RrToRepeatPoll = false;

        // Variants a client must live with.
        // The last frame of a request is acknowledged with RR; the answer comes on the next poll.
        bool AnswerOnNextPoll = false;
        // A frame for another client goes out before the answer, or in its place.
        bool ForeignFrameFirst = false;
        bool ForeignFrameOnly = false;
        // Frames go out from the lower address + 1.
        bool AnswerFromOtherAddress = false;
        // Sequence discipline: an I-frame with the N(S) of the frame taken last is a repeat, answered by
        // the meter's last frame again, and never reaches the DLMS side (else it is answered with FRMR).
        bool SequenceDiscipline = false;
    };

    struct S_TraceItem {
        bool FromClient = false;
        S_HdlcFrame Frame;
        TByteVector Bytes;
    };

    void SetBehaviour(const S_Behaviour& pBehaviour);
    // Every time pRequest comes (without LLC header), pAnswer goes back.
    void AddApduExchange(TByteVector pRequest, TByteVector pAnswer);

    // Frames both ways in order, as read and as sent.
    std::vector<S_TraceItem> Trace() const;
    // The trace as text: ">" from the client, "<" from the meter, e.g. ">SNRM:23 <UA:20 >I[0,0]:13 <I[0,1]:8".
    std::string TraceText() const;
    void ClearTrace();
    // Whole request APDUs, in order.
    std::vector<TByteVector> Apdus() const;
    // The exchange as the meter saw it: the client's DISC and SNRM commands and every request APDU as
    // VM_DescribeApdu names it, in order.
    std::vector<std::string> Exchange() const;
    void ClearExchange();

protected:
    std::size_t VM_OnInbox(const TByteVector& pInbox, T_FdChannel& pChannel) override;
    // The DLMS side: false leaves the request without answer (the link only acknowledges it).
    virtual bool VM_OnApdu(const TByteVector& pRequest, TByteVector& pAnswer);
    // A request APDU in the exchange record; the link side writes its bytes in hexadecimal.
    virtual std::string VM_DescribeApdu(const TByteVector& pRequest) const;
    // The link was connected or disconnected (SNRM, DISC): whatever the DLMS side had agreed ends.
    virtual void VM_OnLinkReset() {}
    // The HDLC address of the client of the frame being served; the serving thread only.
    uint32_t ClientAddress() const;

private:
    struct S_ApduExchange {
        TByteVector Request;
        TByteVector Answer;
    };

    mutable std::mutex pvMutex;
    S_Behaviour pvBehaviour;
    std::vector<S_ApduExchange> pvApduExchanges;
    std::vector<S_TraceItem> pvTrace;
    std::vector<TByteVector> pvApdus;
    std::vector<std::string> pvExchange;

    // Link state, touched by the serving thread only.
    S_Behaviour pvNow;
    bool pvConnected = false;
    unsigned pvVS = 0;
    unsigned pvVR = 0;
    uint16_t pvTxSize = 0;
    uint16_t pvRxSize = 0;
    unsigned pvRnrSent = 0;
    std::chrono::steady_clock::time_point pvRnrSince;
    unsigned pvRequestCount = 0;
    TByteVector pvClient;
    TByteVector pvRequest;
    std::deque<TByteVector> pvOutSegments;
    bool pvAnswerStarts = false;
    TByteVector pvLastIFrame;

    bool IsForMe(const TByteVector& pDest) const;
    void NoteLinkCommand(const char* pName);
    void OnFrame(const S_HdlcFrame& pFrame, T_FdChannel& pChannel);
    void OnSnrm(const S_HdlcFrame& pFrame, T_FdChannel& pChannel);
    void OnIFrame(const S_HdlcFrame& pFrame, T_FdChannel& pChannel);
    void OnRR(const S_HdlcFrame& pFrame, T_FdChannel& pChannel);
    void OnRequest(T_FdChannel& pChannel);
    void SendNextSegment(T_FdChannel& pChannel);
    void Send(uint8_t pControl, T_FdChannel& pChannel, TByteVector pInfo = {});
    void SendBytes(const S_HdlcFrame& pFrame, TByteVector pBytes, T_FdChannel& pChannel);
    void SendLastIFrame(T_FdChannel& pChannel);
    bool Busy();
    bool LateFaultIs(E_LateFault pFault) const;
    S_HdlcFrame Frame(uint8_t pControl, TByteVector pInfo, bool pSegmented) const;
    TByteVector UaInfo() const;
};

} // namespace Korvel::Test
