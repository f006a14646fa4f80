/*
 * Serves the meter end of an HDLC link. VM_OnInbox reads one frame, snapshots the behaviour into
 * pvNow and passes frames for the meter to OnFrame, which dispatches SNRM, DISC, I-frames and RR.
 * Request segments collect in pvRequest until the last one arrives; then OnRequest strips the LLC
 * header, asks VM_OnApdu for the answer and splits it into pvOutSegments. SendNextSegment sends
 * one segment per acknowledgement. Every outgoing frame goes through SendBytes, where late faults
 * are applied and the frame is traced. pvMutex guards only what other threads read; the link state
 * belongs to the serving thread.
 */
#include "test_hdlc_meter.h"

#include <algorithm>

namespace Korvel::Test {

namespace {

// LLC headers: the request header is stripped from the front of a request when present, and the
// answer header goes before every answer.
const TByteVector C_LlcRequest{0xE6, 0xE6, 0x00};
const TByteVector C_LlcAnswer{0xE6, 0xE7, 0x00};
// The size assumed for a parameter the SNRM leaves out, and the segment size when none has been
// negotiated.
constexpr uint16_t C_DefaultInfo = 128;

// Writes type, then length, then the low pLength bytes of pValue big-endian: type 5, value 300,
// length 2 gives 05 02 01 2C.
void PutParam(TByteVector& pInfo, uint8_t pType, uint32_t pValue, unsigned pLength)
{
    pInfo.push_back(pType);
    pInfo.push_back(static_cast<uint8_t>(pLength));
    for (unsigned i = pLength; i > 0; --i)
        pInfo.push_back(static_cast<uint8_t>(pValue >> ((i - 1) * 8)));
}

// The client's proposal in an SNRM: parameters 5 (it sends) and 6 (it takes), 128 where left out.
void ReadProposal(const TByteVector& pInfo, uint32_t& pClientTx, uint32_t& pClientRx)
{
    pClientTx = C_DefaultInfo;
    pClientRx = C_DefaultInfo;
    // The group must open with 81 80; byte 2, the group length, is not checked, and parsing runs
    // to the end of the field. Any other field leaves both sizes at 128.
    if (pInfo.size() < 3 || pInfo[0] != 0x81 || pInfo[1] != 0x80)
        return;
    for (std::size_t pos = 3; pos + 2 <= pInfo.size();) {
        const uint8_t type = pInfo[pos];
        const std::size_t length = pInfo[pos + 1];
        // A parameter running past the end stops parsing, keeping the values read before it.
        if (pos + 2 + length > pInfo.size())
            return;
        uint32_t value = 0;
        for (std::size_t i = 0; i < length; ++i)
            value = value << 8 | pInfo[pos + 2 + i];
        if (type == 5)
            pClientTx = value;
        else if (type == 6)
            pClientRx = value;
        pos += 2 + length;
    }
}

} // namespace

void T_HdlcTestMeter::SetBehaviour(const S_Behaviour& pBehaviour)
{
    const std::lock_guard<std::mutex> lock(pvMutex);
    pvBehaviour = pBehaviour;
}

void T_HdlcTestMeter::AddApduExchange(TByteVector pRequest, TByteVector pAnswer)
{
    const std::lock_guard<std::mutex> lock(pvMutex);
    pvApduExchanges.push_back({std::move(pRequest), std::move(pAnswer)});
}

std::vector<T_HdlcTestMeter::S_TraceItem> T_HdlcTestMeter::Trace() const
{
    const std::lock_guard<std::mutex> lock(pvMutex);
    return pvTrace;
}

std::string T_HdlcTestMeter::TraceText() const
{
    std::string text;
    // Works on the copy from Trace, so the lock is not held while frames are described.
    for (const S_TraceItem& item : Trace()) {
        if (!text.empty())
            text += ' ';
        text += (item.FromClient ? ">" : "<") + TestHdlc_Describe(item.Frame);
    }
    return text;
}

void T_HdlcTestMeter::ClearTrace()
{
    const std::lock_guard<std::mutex> lock(pvMutex);
    pvTrace.clear();
}

std::vector<TByteVector> T_HdlcTestMeter::Apdus() const
{
    const std::lock_guard<std::mutex> lock(pvMutex);
    return pvApdus;
}

std::vector<std::string> T_HdlcTestMeter::Exchange() const
{
    const std::lock_guard<std::mutex> lock(pvMutex);
    return pvExchange;
}

void T_HdlcTestMeter::ClearExchange()
{
    const std::lock_guard<std::mutex> lock(pvMutex);
    pvExchange.clear();
}

std::string T_HdlcTestMeter::VM_DescribeApdu(const TByteVector& pRequest) const
{
    // Uppercase hexadecimal with no separators: the request C0 01 reads "APDU C001".
    static const char C_Digits[] = "0123456789ABCDEF";
    std::string text = "APDU ";
    for (const uint8_t byte : pRequest) {
        text += C_Digits[byte >> 4];
        text += C_Digits[byte & 0x0F];
    }
    return text;
}

uint32_t T_HdlcTestMeter::ClientAddress() const
{
    // The low seven address bits of the client's last address byte: a one-byte address 0x21 gives
    // 16, and no address gives 0.
    return pvClient.empty() ? 0 : pvClient.back() >> 1;
}

bool T_HdlcTestMeter::VM_OnApdu(const TByteVector& pRequest, TByteVector& pAnswer)
{
    const std::lock_guard<std::mutex> lock(pvMutex);
    // The first exchange whose request matches exactly wins; a later one with the same request is
    // never used.
    for (const S_ApduExchange& exchange : pvApduExchanges) {
        if (exchange.Request == pRequest) {
            pAnswer = exchange.Answer;
            return true;
        }
    }
    return false;
}

std::size_t T_HdlcTestMeter::VM_OnInbox(const TByteVector& pInbox, T_FdChannel& pChannel)
{
    S_HdlcFrame frame;
    std::size_t used = 0;
    switch (TestHdlc_Read(pInbox, frame, used)) {
    // Nothing is consumed, so the partial frame stays in the inbox until more bytes arrive.
    case E_HdlcRead::NeedMore:
        return 0;
    case E_HdlcRead::Broken:
        NoteDropped(used);
        return used;
    case E_HdlcRead::Frame:
        break;
    }
    {
        const std::lock_guard<std::mutex> lock(pvMutex);
        // pvNow is the snapshot the link code reads without the lock for the rest of this frame,
        // so a SetBehaviour from another thread takes effect only at the next frame.
        pvNow = pvBehaviour;
        // Every frame read is traced, including frames for other addresses, which are then
        // ignored.
        pvTrace.push_back({true, frame, TByteVector(pInbox.begin(), pInbox.begin() + static_cast<std::ptrdiff_t>(used))});
    }
    if (IsForMe(frame.Dest))
        OnFrame(frame, pChannel);
    return used;
}

bool T_HdlcTestMeter::IsForMe(const TByteVector& pDest) const
{
    uint32_t upper = 0;
    uint32_t lower = 0;
    const std::size_t n = pDest.size();
    // One byte carries only the lower address, two carry 7-bit parts, and four carry 14-bit parts
    // built from two 7-bit bytes each. Bytes 02 23 give upper 1 and lower 17.
    if (n == 1) {
        lower = pDest[0] >> 1;
    } else if (n == 2) {
        upper = pDest[0] >> 1;
        lower = pDest[1] >> 1;
    } else if (n == 4) {
        upper = static_cast<uint32_t>(pDest[0] >> 1) << 7 | pDest[1] >> 1;
        lower = static_cast<uint32_t>(pDest[2] >> 1) << 7 | pDest[3] >> 1;
    } else {
        return false;
    }
    // The all-station address is all ones in the part's width; with a one-byte address the upper
    // part is not checked.
    const uint32_t all = n == 4 ? 0x3FFF : 0x7F;
    const bool upperOk = n == 1 || upper == pvNow.Upper || upper == all;
    return upperOk && (lower == pvNow.Lower || lower == all);
}

void T_HdlcTestMeter::OnFrame(const S_HdlcFrame& pFrame, T_FdChannel& pChannel)
{
    // Replies go to the source address of the frame being served, whichever client sent it.
    pvClient = pFrame.Source;
    const uint8_t c = pFrame.Control;
    // The mask clears bit 4, the poll/final bit, so SNRM matches as 0x83 or 0x93 and DISC as 0x43
    // or 0x53.
    if ((c & 0xEF) == 0x83) {
        NoteLinkCommand("SNRM");
        OnSnrm(pFrame, pChannel);
    } else if ((c & 0xEF) == 0x43) {
        NoteLinkCommand("DISC");
        // With E_DiscAnswer::None no frame goes out, but the link is still dropped below.
        if (pvNow.DiscAnswer == E_DiscAnswer::Natural)
            Send(pvConnected ? TestHdlcCtl::UA : TestHdlcCtl::DM, pChannel);
        else if (pvNow.DiscAnswer == E_DiscAnswer::FRMR)
            Send(TestHdlcCtl::FRMR, pChannel);
        pvConnected = false;
    } else if (!pvConnected) {
        // Anything but SNRM or DISC on a disconnected link gets DM.
        Send(TestHdlcCtl::DM, pChannel);
    } else if ((c & 1) == 0) {
        OnIFrame(pFrame, pChannel);
    } else if ((c & 0x0F) == 0x01) {
        OnRR(pFrame, pChannel);
    } else {
        Send(TestHdlcCtl::FRMR, pChannel);
    }
}

void T_HdlcTestMeter::NoteLinkCommand(const char* pName)
{
    {
        const std::lock_guard<std::mutex> lock(pvMutex);
        pvExchange.emplace_back(pName);
    }
    // Called after the lock is released, so an override may call the locking accessors.
    VM_OnLinkReset();
}

TByteVector T_HdlcTestMeter::UaInfo() const
{
    if (pvNow.UaInfo)
        return *pvNow.UaInfo;
    // Sizes under 256 take one byte and larger ones two: with both sizes at 128 the group length
    // is 3 + 3 + 6 + 6 = 18.
    const unsigned txLength = pvTxSize < 256 ? 1 : 2;
    const unsigned rxLength = pvRxSize < 256 ? 1 : 2;
    TByteVector info{0x81, 0x80, static_cast<uint8_t>(2 + txLength + 2 + rxLength + 6 + 6)};
    PutParam(info, 5, pvTxSize, txLength);
    PutParam(info, 6, pvRxSize, rxLength);
    PutParam(info, 7, 1, 4);
    PutParam(info, 8, 1, 4);
    return info;
}

void T_HdlcTestMeter::OnSnrm(const S_HdlcFrame& pFrame, T_FdChannel& pChannel)
{
    uint32_t clientTx = 0;
    uint32_t clientRx = 0;
    ReadProposal(pFrame.Info, clientTx, clientRx);
    // The client's transmit size caps what the meter takes, and its receive size caps what the
    // meter sends: MaxInfoReceive 128 with a proposed 256 gives 128.
    pvRxSize = static_cast<uint16_t>(std::min<uint32_t>(pvNow.MaxInfoReceive, clientTx));
    pvTxSize = static_cast<uint16_t>(std::min<uint32_t>(pvNow.MaxInfoTransmit, clientRx));
    // A repeated SNRM resets the link like the first one: sequence numbers and the RNR count
    // restart, and any half-received request or unsent answer is dropped.
    pvConnected = true;
    pvVS = 0;
    pvVR = 0;
    pvRnrSent = 0;
    pvRequest.clear();
    pvOutSegments.clear();
    pvLastIFrame.clear();
    Send(TestHdlcCtl::UA, pChannel, UaInfo());
}

void T_HdlcTestMeter::OnIFrame(const S_HdlcFrame& pFrame, T_FdChannel& pChannel)
{
    // N(S) sits in bits 1 to 3 and N(R) in bits 5 to 7: control 0x32 gives N(S) 1 and N(R) 1.
    const unsigned ns = pFrame.Control >> 1 & 7;
    const unsigned nr = pFrame.Control >> 5;
    // The request faults apply only to the last frame of a request; middle segments go straight to
    // the sequence checks.
    if (!pFrame.Segmented) {
        if (pvNow.SilentToRequest)
            return;
        if (pvNow.FrmrToRequest) {
            Send(TestHdlcCtl::FRMR, pChannel);
            return;
        }
        if (Busy()) {
            // pvRnrSent counts RNRs for the current request; Busy reads it, and it resets when the
            // request is taken or on SNRM.
            ++pvRnrSent;
            Send(TestHdlcCtl::RNR(pvVR), pChannel);
            return;
        }
        // An N(S) one behind V(R), with N(R) equal to V(S), is the frame taken last sent again;
        // with V(R) 0 that is N(S) 7.
        if (pvNow.SequenceDiscipline && ns == ((pvVR + 7) & 7) && nr == pvVS && !pvLastIFrame.empty()) {
            SendLastIFrame(pChannel);
            return;
        }
    }
    // Out of sequence, acknowledging a frame never sent, or longer than negotiated.
    if (ns != pvVR || nr != pvVS || pFrame.Info.size() > pvRxSize) {
        Send(TestHdlcCtl::FRMR, pChannel);
        return;
    }
    pvVR = (pvVR + 1) & 7;
    pvRequest.insert(pvRequest.end(), pFrame.Info.begin(), pFrame.Info.end());
    if (pFrame.Segmented) {
        Send(TestHdlcCtl::RR(pvNow.WrongNrOnSegmentAck ? pvVR + 1 : pvVR), pChannel);
        return;
    }
    pvRnrSent = 0;
    // The count rises before OnRequest, so the first request is number 1 for LateFaultFrom and
    // LostAnswerOf.
    ++pvRequestCount;
    OnRequest(pChannel);
}

void T_HdlcTestMeter::OnRequest(T_FdChannel& pChannel)
{
    TByteVector apdu;
    apdu.swap(pvRequest);
    // The LLC header is removed only when the request starts with it; otherwise the APDU is kept
    // as it is.
    if (apdu.size() >= C_LlcRequest.size() && std::equal(C_LlcRequest.begin(), C_LlcRequest.end(), apdu.begin()))
        apdu.erase(apdu.begin(), apdu.begin() + static_cast<std::ptrdiff_t>(C_LlcRequest.size()));
    const std::string description = VM_DescribeApdu(apdu);
    {
        const std::lock_guard<std::mutex> lock(pvMutex);
        pvApdus.push_back(apdu);
        pvExchange.push_back(description);
    }
    // Late faults are checked after the APDU is recorded, so the APDU still shows in Apdus and
    // Exchange.
    if (LateFaultIs(E_LateFault::HangUp)) {
        HangUp();
        return;
    }
    if (LateFaultIs(E_LateFault::Silent))
        return;
    TByteVector answer;
    if (!VM_OnApdu(apdu, answer)) {
        Send(TestHdlcCtl::RR(pvVR), pChannel);
        return;
    }
    TByteVector payload = C_LlcAnswer;
    payload.insert(payload.end(), answer.begin(), answer.end());
    // The payload is cut into pieces of the negotiated transmit size, or 128 when none was
    // negotiated. A 300-byte answer gives 303 bytes with the header, sent as 128, 128 and 47. The
    // header alone ensures at least one segment.
    const std::size_t piece = pvTxSize != 0 ? pvTxSize : C_DefaultInfo;
    pvOutSegments.clear();
    for (std::size_t start = 0; start < payload.size(); start += piece)
        pvOutSegments.emplace_back(payload.begin() + static_cast<std::ptrdiff_t>(start),
                                   payload.begin() + static_cast<std::ptrdiff_t>(std::min(payload.size(), start + piece)));
    // Marks the next frame as the first of the answer, for the one-off faults in SendNextSegment.
    pvAnswerStarts = true;
    // The segments wait for the client's next RR with N(R) equal to V(S).
    if (pvNow.AnswerOnNextPoll) {
        Send(TestHdlcCtl::RR(pvVR), pChannel);
        return;
    }
    SendNextSegment(pChannel);
}

void T_HdlcTestMeter::OnRR(const S_HdlcFrame& pFrame, T_FdChannel& pChannel)
{
    const unsigned nr = pFrame.Control >> 5;
    // An N(R) equal to V(S) acknowledges everything sent, so the next segment goes out, or an RR
    // when none remains.
    if (nr == pvVS) {
        if (pvOutSegments.empty())
            Send(TestHdlcCtl::RR(pvVR), pChannel);
        else
            SendNextSegment(pChannel);
    } else if (nr == ((pvVS + 7) & 7) && !pvLastIFrame.empty()) {
        // The client asks for the last frame again.
        if (pvNow.RrToRepeatPoll)
            Send(TestHdlcCtl::RR(pvVR), pChannel);
        else
            SendLastIFrame(pChannel);
    } else {
        Send(TestHdlcCtl::FRMR, pChannel);
    }
}

bool T_HdlcTestMeter::LateFaultIs(E_LateFault pFault) const
{
    // pvRequestCount survives SNRM, so once a late fault is reached it stays across reconnections.
    return pvNow.LateFault == pFault && pvRequestCount >= pvNow.LateFaultFrom;
}

bool T_HdlcTestMeter::Busy()
{
    // The first RnrBeforeAck arrivals of the last frame get RNR: with 2, the third arrival is
    // taken.
    if (pvRnrSent < pvNow.RnrBeforeAck)
        return true;
    if (pvNow.RnrForMs == 0)
        return false;
    const auto now = std::chrono::steady_clock::now();
    // The window opens at the first RNR of a request and lasts RnrForMs from then.
    if (pvRnrSent == 0)
        pvRnrSince = now;
    return now - pvRnrSince < std::chrono::milliseconds(pvNow.RnrForMs);
}

void T_HdlcTestMeter::SendLastIFrame(T_FdChannel& pChannel)
{
    S_HdlcFrame again;
    std::size_t used = 0;
    // The stored bytes are parsed only to get a frame for the trace; the bytes themselves go out
    // as stored.
    TestHdlc_Read(pvLastIFrame, again, used);
    SendBytes(again, pvLastIFrame, pChannel);
}

void T_HdlcTestMeter::SendNextSegment(T_FdChannel& pChannel)
{
    TByteVector segment = std::move(pvOutSegments.front());
    pvOutSegments.pop_front();
    // The segmented bit stays set while segments remain after this one; V(S) goes into the control
    // before it advances.
    const S_HdlcFrame frame = Frame(TestHdlcCtl::I(pvVS, pvVR), std::move(segment), !pvOutSegments.empty());
    pvVS = (pvVS + 1) & 7;
    TByteVector bytes = TestHdlc_Build(frame);
    // Saved before any corruption, so a repeat of this frame goes out intact.
    pvLastIFrame = bytes;
    if (pvAnswerStarts) {
        pvAnswerStarts = false;
        if (pvNow.ForeignFrameFirst || pvNow.ForeignFrameOnly) {
            S_HdlcFrame foreign = frame;
            // The foreign frame goes to client 32, or to 48 when the client itself is 32, reading
            // the first byte of its address.
            const uint8_t client = static_cast<uint8_t>(pvClient.empty() ? 0 : pvClient[0] >> 1);
            foreign.Dest = TestHdlc_ClientAddress(client == 32 ? 48 : 32);
            SendBytes(foreign, TestHdlc_Build(foreign), pChannel);
            // With ForeignFrameOnly the real frame is never sent, but V(S) has advanced and the
            // frame is stored, so a repeat poll gets it.
            if (pvNow.ForeignFrameOnly)
                return;
        }
        // The index of the first HCS byte: the opening flag, two format bytes, the addresses and
        // the control byte come before it. A one-byte destination and a two-byte source give 7.
        const std::size_t hcs = 3 + frame.Dest.size() + frame.Source.size() + 1;
        if (pvNow.BadHcs)
            bytes[hcs] ^= 0xFF;
        // size - 3 is the first FCS byte; the last FCS byte and the closing flag follow it.
        if (pvNow.BadFcs || (pvNow.LostAnswerOf != 0 && pvRequestCount == pvNow.LostAnswerOf))
            bytes[bytes.size() - 3] ^= 0xFF;
    }
    SendBytes(frame, bytes, pChannel);
}

S_HdlcFrame T_HdlcTestMeter::Frame(uint8_t pControl, TByteVector pInfo, bool pSegmented) const
{
    S_HdlcFrame frame;
    frame.Dest = pvClient;
    // The destination echoes the client's source bytes as they came.
    const uint16_t lower = static_cast<uint16_t>(pvNow.Lower + (pvNow.AnswerFromOtherAddress ? 1 : 0));
    frame.Source = TestHdlc_ServerAddress(pvNow.Upper, lower, pvNow.AddressWidth);
    frame.Control = pControl;
    frame.Segmented = pSegmented;
    frame.Info = std::move(pInfo);
    return frame;
}

void T_HdlcTestMeter::Send(uint8_t pControl, T_FdChannel& pChannel, TByteVector pInfo)
{
    const S_HdlcFrame frame = Frame(pControl, std::move(pInfo), false);
    SendBytes(frame, TestHdlc_Build(frame), pChannel);
}

void T_HdlcTestMeter::SendBytes(const S_HdlcFrame& pFrame, TByteVector pBytes, T_FdChannel& pChannel)
{
    // The byte three from the end is the first check-sequence byte: the FCS when there is an
    // information field, the HCS when there is none.
    if (LateFaultIs(E_LateFault::Broken))
        pBytes[pBytes.size() - 3] ^= 0xFF;
    if (LateFaultIs(E_LateFault::CutAnswer)) {
        // Half the frame goes out, then the line is hung up.
        pBytes.resize(pBytes.size() / 2);
        HangUp();
    }
    {
        const std::lock_guard<std::mutex> lock(pvMutex);
        // The trace holds the bytes as sent, with any corruption.
        pvTrace.push_back({false, pFrame, pBytes});
    }
    pChannel.WriteAll(pBytes);
}

} // namespace Korvel::Test
