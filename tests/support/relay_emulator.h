#pragma once

// A relay server in front of the test meter, for the relay-server client: it takes the signature and
// Hello, asks for logins as often as told, greets (Ready, OK) or refuses (GoodBye with or without a
// text), opens and closes sessions, passes the meter bytes of each send command to the meter and returns
// the meter's answer, in the acknowledgement or in answer messages of their own. Its messages are encoded
// with the test peers' own ZRS codec (test_zrs), never with the code under test.
//
// Serve one client connection per call (T_TcpPeer::Serving); set the behaviour before the client
// connects. What the client sent can be read from any thread.

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "fd_channel.h"
#include "test_meter.h"
#include "test_zrs.h"

namespace Korvel::Test {

class T_RelayEmulator {
public:
    enum class E_Greeting { Ready, OK, GoodBye };

    struct S_Behaviour {
        // LoginRequest rounds before the greeting, each with these modes; a missing mode is left out.
        unsigned LoginRounds = 0;
        std::optional<uint8_t> AuthMode = 0;
        std::optional<uint8_t> CryptMode = 0;
        E_Greeting Greeting = E_Greeting::Ready;
        // The GoodBye's Result: its code and text (no text field when empty); none at all without it.
        bool GoodByeWithResult = true;
        uint16_t GoodByeCode = 11;
        std::wstring GoodByeText;
        // The answer to an open or a close: a meter command with the result, or (without one) Ready.
        std::optional<int32_t> OpenResult = 0;
        std::optional<int32_t> CloseResult = 0;
        // The open is answered with GoodBye instead.
        bool OpenGoodBye = false;
        // The result in the acknowledgement of a send.
        int32_t SendResult = 0;
        // The meter's answer goes in the acknowledgement; else in answer messages of its own, cut into
        // this many pieces.
        bool AnswerInAck = true;
        unsigned AnswerPieces = 1;
        // These bytes go out in place of the acknowledgement of the first send (a message the client must
        // refuse); the session then ends when the client closes.
        std::optional<TByteVector> InsteadOfAck;
    };

    explicit T_RelayEmulator(T_TestMeter& pMeter) : pvMeter(pMeter) {}

    void SetBehaviour(const S_Behaviour& pBehaviour);
    void Serve(T_FdChannel& pClient);

    // Every byte the client sent, over all connections, in order.
    TByteVector ClientBytes() const;
    // The client's messages, the signature left out.
    std::vector<S_TestZrs> Messages() const;
    // How often the signature FF F7 7F FF came, and how often it came first on a connection.
    unsigned Signatures() const;
    unsigned SignaturesFirst() const;
    // Meter answers sent in acknowledgements and answer messages sent on their own.
    unsigned AnswersInAck() const;
    unsigned AnswerMessages() const;
    // Connections that have ended.
    unsigned SessionsEnded() const;

private:
    T_TestMeter& pvMeter;
    mutable std::mutex pvMutex;
    S_Behaviour pvBehaviour;
    TByteVector pvClientBytes;
    std::vector<S_TestZrs> pvMessages;
    unsigned pvSignatures = 0;
    unsigned pvSignaturesFirst = 0;
    unsigned pvAnswersInAck = 0;
    unsigned pvAnswerMessages = 0;
    unsigned pvSessionsEnded = 0;

    class T_Session;
    void NoteBytes(const TByteVector& pBytes);
    void NoteMessage(const S_TestZrs& pMessage);
    void NoteSignature(bool pFirst);
    void NoteAnswer(bool pInAck);
    void NoteSessionEnd();
};

} // namespace Korvel::Test
