#pragma once

// A cellular module that takes AT commands, as the AT-command handler meets one over TCP. A connection
// starts in transparent mode: the escape "+++" is answered by a "session started" line with the IMEI and
// the up-time (or, set to be in command mode already, by silence). Then the login, AT+CRSV?, AT+MRP?,
// AT+MRP=, AT+NTPR?, AT+NTPR=, AT#PSAV, AT#RESTART, AT#QUIT and AT#UPFILE, whose YMODEM receiver checks
// every packet's CRC with a small CRC of its own. Every command line and every packet is recorded.
// Everything here is written from the module's side, never with the code under test.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "fd_channel.h"
#include "tcp_peer.h"

namespace Korvel::Test {

class T_AtModemEmulator {
public:
    struct S_Settings {
        std::string Password = "Zq9#Lm";
        std::string IMEI = "861234567890123";
        uint64_t UpTime = 42;
        // False: the module is in command mode already and keeps silent on the escape.
        bool AnswerEscape = true;
        // Firmware holding "Q7105" takes AT+NTPR with the network alone and reports it alone.
        std::string Firmware = "ZR-GSM 2.4.1";
        // The firmware reported once an upload has ended; empty: the firmware stays.
        std::string FirmwareAfterUpload;
        int RestartMode = 1;
        unsigned RestartDelay = 600;
        int PrefNet = 2;
        int PrefStrength = 1;
        // Every answer in two writes with a pause between.
        bool SplitAnswers = false;
        // Answers by command line in place of the module's own (no effect of the command); an empty
        // answer is a silence.
        std::map<std::string, std::string> Answers;
        // This command line is answered only by unsolicited "RING" lines, one every 400 ms, 30 of them.
        std::string RingInsteadOf;
        // The YMODEM receiver refuses every packet (the end of transmission too) this many times before
        // it takes it; 3 or more: never.
        unsigned NakEachPacket = 0;
        // The receiver aborts (04) instead of taking the packet of this index (0 the header); -1 never.
        int AbortAtPacket = -1;
    };

    struct S_Packet {
        TByteVector Bytes;
        // Block number, its complement and the CRC (high byte first) are right.
        bool Sound = false;
    };

    // What the module holds after the commands.
    struct S_State {
        int RestartMode = 0;
        unsigned RestartDelay = 0;
        int PrefNet = 0;
        int PrefStrength = 0;
        bool Saved = false;
        unsigned Restarts = 0;
        std::string Firmware;
    };

    explicit T_AtModemEmulator(S_Settings pSettings);
    T_AtModemEmulator(const T_AtModemEmulator&) = delete;
    T_AtModemEmulator& operator=(const T_AtModemEmulator&) = delete;

    // A loopback peer serving this emulator, one connection after the other; destroy it first.
    std::unique_ptr<T_TcpPeer> Listen();
    // One connection, until the module or the other end closes it.
    void Serve(T_FdChannel& pChannel);

    // Every command line of every connection, in order (the login with its password).
    std::vector<std::string> Lines() const;
    // Every byte of the command dialogue as it came, line ends included, all connections in order.
    std::string Received() const;
    // Every YMODEM packet as it came, the refused and repeated ones too.
    std::vector<S_Packet> Packets() const;
    // The file of the last upload: the data blocks taken, cut to the size of the header.
    TByteVector File() const;
    S_State State() const;
    // Connections served to their end.
    unsigned Ended() const;
    // Waits until pCount connections have ended; false when that takes longer than pTimeout.
    bool WaitEnded(unsigned pCount, TMs pTimeout = C_PeerMaxWait) const;

private:
    enum E_Next { C_Next_Go, C_Next_Close, C_Next_Upload };

    const S_Settings pvSettings;
    mutable std::mutex pvMutex;
    mutable std::condition_variable pvEndedChanged;
    std::vector<std::string> pvLines;
    std::string pvReceived;
    std::vector<S_Packet> pvPackets;
    TByteVector pvFile;
    S_State pvState;
    unsigned pvEnded = 0;

    E_Next Answer(T_FdChannel& pChannel, const std::string& pLine, bool& pLoggedIn);
    std::string Execute(const std::string& pLine, E_Next& pNext);
    void Reply(T_FdChannel& pChannel, const std::string& pText) const;
    void ReceiveFile(T_FdChannel& pChannel, TByteVector& pInbox);
    void NoteLine(const std::string& pLine);
    void NoteReceived(const TByteVector& pBytes);
    void NoteEnded();
};

} // namespace Korvel::Test
