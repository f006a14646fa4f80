/*
 * Emulates the relay server's side of one client connection per Serve call. Serve copies the
 * behaviour and runs a session. The session strips the signature, decodes the client's ZRS
 * messages, runs the login rounds and the greeting, and then switches between client messages and
 * meter output until either side ends. Send commands have their meter bytes written to a pipe to
 * the test meter and are acknowledged. Bytes the meter sends on its own go back in answer
 * messages. Everything seen is recorded in the emulator's counters and lists under one mutex, so
 * tests can read them while a session runs.
 */
#include "relay_emulator.h"

#include <algorithm>

#include "meter_pipe.h"

namespace Korvel::Test {

namespace {

// The client may send these four bytes before a message; TakeMessage strips them at the head of
// the inbox and counts them apart from messages.
const TByteVector C_Signature{0xFF, 0xF7, 0x7F, 0xFF};
// How long the relay waits for the meter's answer to put it into an acknowledgement.
constexpr TMs C_AnswerFirstByte{2000};

// Meter command fields.
constexpr uint8_t C_Command = 1;
// Field numbers inside a ZRMeterCmd: the result, the bytes a send passes to the meter, and the
// meter's answer.
constexpr uint8_t C_Result = 2;
constexpr uint8_t C_MeterBytes = 4;
constexpr uint8_t C_Answer = 5;

// The signed result goes out as its 32-bit two's-complement pattern under the SInt32 tag, so -1 is
// carried as 0xFFFFFFFF.
S_TestZrs ResultField(int32_t pResult)
{
    return TestZrs_Int(TestZrsTag::SInt32, static_cast<uint32_t>(pResult));
}

// Open and close answers, send acknowledgements and answer messages all share this shape; callers
// add the answer field when there is one.
S_TestZrs MeterCmd(uint8_t pCommand, int32_t pResult)
{
    return TestZrs_Struct(TestZrsTag::ZRMeterCmd,
                          {{C_Command, TestZrs_Int(TestZrsTag::Enum8, pCommand)}, {C_Result, ResultField(pResult)}});
}

} // namespace

// One client connection, with the meter behind it on a pipe of its own.
class T_RelayEmulator::T_Session {
public:
    // The behaviour is held as a const copy, so the whole connection runs on the settings it
    // started with.
    T_Session(T_RelayEmulator& pOwner, T_FdChannel& pClient, S_Behaviour pBehaviour)
        : pvOwner(pOwner), pvClient(pClient), pvB(std::move(pBehaviour)), pvPipe(pOwner.pvMeter)
    {
    }

    // The first message (the Hello) is consumed without being inspected. Then come LoginRounds
    // pairs of LoginRequest and client reply, then the greeting, and only then the loop. Any
    // failed read, write or broken message returns, which ends the connection.
    void Run()
    {
        S_TestZrs message;
        if (!NextMessage(message))
            return;
        for (unsigned round = 0; round < pvB.LoginRounds; ++round)
            if (!Send(LoginRequest()) || !NextMessage(message))
                return;
        if (!Greet())
            return;
        for (;;) {
            // A result of 1 means the meter pipe is readable, any other non-negative value the
            // client, and a negative value ends the session.
            const int which = T_FdChannel::WaitEither(pvClient, pvPipe.Channel());
            if (which < 0)
                return;
            if (which == 1) {
                if (!PassMeterBytes())
                    return;
                continue;
            }
            if (!ReadClient())
                return;
            // One read may bring several messages or only part of one: every complete message is
            // handled before waiting again, and More leaves the partial bytes in pvInbox.
            E_Take take;
            while ((take = TakeMessage(message)) == E_Take::Message)
                if (!OnMessage(message))
                    return;
            if (take == E_Take::Broken)
                return;
        }
    }

private:
    enum class E_Take { Message, More, Broken };

    T_RelayEmulator& pvOwner;
    T_FdChannel& pvClient;
    const S_Behaviour pvB;
    T_MeterPipe pvPipe;
    TByteVector pvInbox;
    // Stays true until the first signature or message is taken, so SignaturesFirst counts only a
    // signature that comes before every message on the connection.
    bool pvFirst = true;
    bool pvFirstSend = true;

    bool ReadClient()
    {
        TByteVector bytes;
        if (!pvClient.ReadSome(bytes))
            return false;
        pvOwner.NoteBytes(bytes);
        pvInbox.insert(pvInbox.end(), bytes.begin(), bytes.end());
        return true;
    }

    E_Take TakeMessage(S_TestZrs& pMessage)
    {
        // Compares only as many signature bytes as the inbox holds. With two bytes buffered and
        // both matching, the answer is More, since the rest may still complete it. A mismatch in
        // any buffered byte falls through to ZRS decoding.
        const std::size_t common = std::min(pvInbox.size(), C_Signature.size());
        if (common > 0 && std::equal(pvInbox.begin(), pvInbox.begin() + static_cast<std::ptrdiff_t>(common),
                                     C_Signature.begin())) {
            if (common < C_Signature.size())
                return E_Take::More;
            pvOwner.NoteSignature(pvFirst);
            pvFirst = false;
            pvInbox.erase(pvInbox.begin(), pvInbox.begin() + static_cast<std::ptrdiff_t>(C_Signature.size()));
        }
        std::size_t used = 0;
        // used is the number of inbox bytes the decoded element took; only those are erased, and
        // the rest wait for the next call.
        switch (TestZrs_Read(pvInbox, pMessage, used)) {
        case E_TestZrsRead::Element:
            pvFirst = false;
            pvInbox.erase(pvInbox.begin(), pvInbox.begin() + static_cast<std::ptrdiff_t>(used));
            pvOwner.NoteMessage(pMessage);
            return E_Take::Message;
        case E_TestZrsRead::NeedMore:
            return E_Take::More;
        case E_TestZrsRead::Broken:
            break;
        }
        return E_Take::Broken;
    }

    // False when the connection ended first or the client's bytes are no message.
    bool NextMessage(S_TestZrs& pMessage)
    {
        // Buffered bytes are decoded first and the client is read only when they hold no whole
        // message, so bytes that came with an earlier read are not skipped.
        for (;;) {
            const E_Take take = TakeMessage(pMessage);
            if (take == E_Take::Message)
                return true;
            if (take == E_Take::Broken || !ReadClient())
                return false;
        }
    }

    bool Send(const S_TestZrs& pMessage) { return pvClient.WriteAll(TestZrs_Encode(pMessage)); }

    // A mode set to nullopt in the behaviour leaves its field out of the request.
    S_TestZrs LoginRequest() const
    {
        S_TestZrs request = TestZrs_Struct(TestZrsTag::LoginRequest);
        if (pvB.AuthMode)
            request.Fields[1] = TestZrs_Int(TestZrsTag::UInt8, *pvB.AuthMode);
        if (pvB.CryptMode)
            request.Fields[2] = TestZrs_Int(TestZrsTag::UInt8, *pvB.CryptMode);
        return request;
    }

    S_TestZrs GoodBye() const
    {
        S_TestZrs goodBye = TestZrs_Struct(TestZrsTag::GoodBye);
        if (!pvB.GoodByeWithResult)
            return goodBye;
        // The code goes in field 1, and the text goes in field 3 only when it is not empty.
        S_TestZrs result = TestZrs_Struct(TestZrsTag::Result, {{1, TestZrs_Int(TestZrsTag::UInt16, pvB.GoodByeCode)}});
        if (!pvB.GoodByeText.empty())
            result.Fields[3] = TestZrs_Utf16(pvB.GoodByeText);
        goodBye.Fields[1] = std::move(result);
        return goodBye;
    }

    // False after a GoodBye: the client is to close.
    bool Greet()
    {
        switch (pvB.Greeting) {
        case E_Greeting::Ready:
            return Send(TestZrs_Struct(TestZrsTag::Ready));
        case E_Greeting::OK:
            return Send(TestZrs_Struct(TestZrsTag::OK));
        case E_Greeting::GoodBye:
            break;
        }
        // After a refusal the session reads until the client closes, and returns false either way
        // so Run stops.
        if (Send(GoodBye()))
            pvClient.DrainUntilClosed();
        return false;
    }

    bool SessionAnswer(uint8_t pCommand, const std::optional<int32_t>& pResult)
    {
        // The bare GoodBye to an open still returns true when written, so the session keeps
        // serving.
        if (pvB.OpenGoodBye && pCommand == 1)
            return Send(TestZrs_Struct(TestZrsTag::GoodBye));
        return Send(pResult ? MeterCmd(pCommand, *pResult) : TestZrs_Struct(TestZrsTag::Ready));
    }

    bool OnMessage(const S_TestZrs& pMessage)
    {
        if (pMessage.Tag != TestZrsTag::ZRMeterCmd)
            return true;
        // A message without the command field counts as command 0 and is ignored, like every
        // number other than 1, 2 and 3.
        const auto command = static_cast<uint8_t>(pMessage.NumberOf(C_Command, 0));
        switch (command) {
        case 1:
            return SessionAnswer(command, pvB.OpenResult);
        case 2:
            return SessionAnswer(command, pvB.CloseResult);
        case 3:
            return OnSend(pMessage);
        default:
            return true;
        }
    }

    bool OnSend(const S_TestZrs& pMessage)
    {
        // The flag is cleared before any check, so InsteadOfAck can replace only the first send of
        // a connection.
        const bool first = pvFirstSend;
        pvFirstSend = false;
        if (first && pvB.InsteadOfAck) {
            // The client refuses it and closes; writing stops when it has gone.
            if (pvClient.WriteAll(*pvB.InsteadOfAck))
                pvClient.DrainUntilClosed();
            return false;
        }
        if (!pvPipe.Channel().WriteAll(pMessage.BytesOf(C_MeterBytes)))
            return false;
        S_TestZrs ack = MeterCmd(3, pvB.SendResult);
        if (pvB.AnswerInAck && pvB.SendResult == 0) {
            TByteVector answer = TestPipe_CollectAnswer(pvPipe.Channel(), C_AnswerFirstByte);
            // An empty answer (nothing within C_AnswerFirstByte) leaves the acknowledgement
            // without field 5 and is not counted.
            if (!answer.empty()) {
                ack.Fields[C_Answer] = TestZrs_Bytes(TestZrsTag::OctetString16, std::move(answer));
                pvOwner.NoteAnswer(true);
            }
        }
        return Send(ack);
    }

    // What the meter says outside an acknowledgement goes out in answer messages.
    bool PassMeterBytes()
    {
        TByteVector bytes;
        if (!pvPipe.Channel().ReadSome(bytes))
            return false;
        // Cuts the bytes into equal pieces, the size rounded up. 10 bytes with AnswerPieces 3 give
        // size 4 and pieces of 4, 4 and 2. AnswerPieces 0 is raised to 1, and more pieces than
        // bytes gives one byte each.
        const std::size_t pieces = std::clamp<std::size_t>(pvB.AnswerPieces, 1, bytes.size());
        const std::size_t size = (bytes.size() + pieces - 1) / pieces;
        for (std::size_t at = 0; at < bytes.size(); at += size) {
            S_TestZrs answer = MeterCmd(4, 0);
            const std::size_t end = std::min(bytes.size(), at + size);
            answer.Fields[C_Answer] =
                TestZrs_Bytes(TestZrsTag::OctetString32, TByteVector(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                                                                     bytes.begin() + static_cast<std::ptrdiff_t>(end)));
            if (!Send(answer))
                return false;
            pvOwner.NoteAnswer(false);
        }
        return true;
    }
};

void T_RelayEmulator::SetBehaviour(const S_Behaviour& pBehaviour)
{
    const std::lock_guard<std::mutex> lock(pvMutex);
    pvBehaviour = pBehaviour;
}

void T_RelayEmulator::Serve(T_FdChannel& pClient)
{
    // The copy is taken under the lock, so a SetBehaviour during a session only takes effect for
    // later connections.
    S_Behaviour behaviour;
    {
        const std::lock_guard<std::mutex> lock(pvMutex);
        behaviour = pvBehaviour;
    }
    {
        // The session and its pipe live in their own scope, so they are destroyed before the end
        // is counted.
        T_Session session(*this, pClient, std::move(behaviour));
        session.Run();
    }
    NoteSessionEnd();
}

// Each recorder takes the same mutex as the readers, because sessions run on the peer thread while
// tests query from their own.
void T_RelayEmulator::NoteBytes(const TByteVector& pBytes)
{
    const std::lock_guard<std::mutex> lock(pvMutex);
    pvClientBytes.insert(pvClientBytes.end(), pBytes.begin(), pBytes.end());
}

void T_RelayEmulator::NoteMessage(const S_TestZrs& pMessage)
{
    const std::lock_guard<std::mutex> lock(pvMutex);
    pvMessages.push_back(pMessage);
}

void T_RelayEmulator::NoteSignature(bool pFirst)
{
    const std::lock_guard<std::mutex> lock(pvMutex);
    ++pvSignatures;
    if (pFirst)
        ++pvSignaturesFirst;
}

void T_RelayEmulator::NoteAnswer(bool pInAck)
{
    const std::lock_guard<std::mutex> lock(pvMutex);
    ++(pInAck ? pvAnswersInAck : pvAnswerMessages);
}

void T_RelayEmulator::NoteSessionEnd()
{
    const std::lock_guard<std::mutex> lock(pvMutex);
    ++pvSessionsEnded;
}

TByteVector T_RelayEmulator::ClientBytes() const
{
    const std::lock_guard<std::mutex> lock(pvMutex);
    return pvClientBytes;
}

std::vector<S_TestZrs> T_RelayEmulator::Messages() const
{
    const std::lock_guard<std::mutex> lock(pvMutex);
    return pvMessages;
}

unsigned T_RelayEmulator::Signatures() const
{
    const std::lock_guard<std::mutex> lock(pvMutex);
    return pvSignatures;
}

unsigned T_RelayEmulator::SignaturesFirst() const
{
    const std::lock_guard<std::mutex> lock(pvMutex);
    return pvSignaturesFirst;
}

unsigned T_RelayEmulator::AnswersInAck() const
{
    const std::lock_guard<std::mutex> lock(pvMutex);
    return pvAnswersInAck;
}

unsigned T_RelayEmulator::AnswerMessages() const
{
    const std::lock_guard<std::mutex> lock(pvMutex);
    return pvAnswerMessages;
}

unsigned T_RelayEmulator::SessionsEnded() const
{
    const std::lock_guard<std::mutex> lock(pvMutex);
    return pvSessionsEnded;
}

} // namespace Korvel::Test
