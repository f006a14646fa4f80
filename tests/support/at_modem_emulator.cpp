/*
 * Emulates a cellular module's AT-command side, one connection at a time. Serve splits incoming
 * bytes into lines at CR or LF. Answer picks ring, canned, escape or login replies, and Execute,
 * only after a login, reads and changes the module state. AT#UPFILE hands the leftover inbox to
 * ReceiveFile, a YMODEM receiver, after which Serve ends. Lines, raw bytes, packets, the file, the
 * state and the count of ended connections sit behind one mutex, so the test thread can read them
 * while a connection runs; WaitEnded waits on the condition NoteEnded signals.
 */
#include "at_modem_emulator.h"

#include <algorithm>
#include <utility>

namespace Korvel::Test {

namespace {

constexpr unsigned char C_SOH = 0x01;
constexpr unsigned char C_STX = 0x02;
constexpr unsigned char C_EOT = 0x04;
constexpr unsigned char C_ACK = 0x06;
constexpr unsigned char C_NAK = 0x15;
constexpr unsigned char C_Start = 'C';
// Lead byte, block number, its complement, the data, then a two-byte CRC: 133 bytes for a header,
// 1029 for a block.
constexpr std::size_t C_HeaderPacket = 3 + 128 + 2;
constexpr std::size_t C_BlockPacket = 3 + 1024 + 2;
// The receiver repeats its 'C' this often until the first packet comes, at most C_StartRepeats times.
constexpr TMs C_StartEvery{50};
constexpr int C_StartRepeats = 200;
// Pause between the two halves of a split answer.
constexpr TMs C_SplitPause{30};

const std::string C_OK = "\r\nOK\r\n";
const std::string C_Error = "\r\nERROR\r\n";

// CRC-16/XMODEM, bit by bit.
uint16_t Crc(const unsigned char* pData, std::size_t pCount)
{
    // Starts at zero and shifts out the high bit first.
    uint16_t crc = 0;
    for (std::size_t i = 0; i < pCount; ++i) {
        crc = static_cast<uint16_t>(crc ^ (pData[i] << 8));
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) != 0 ? static_cast<uint16_t>((crc << 1) ^ 0x1021) : static_cast<uint16_t>(crc << 1);
    }
    return crc;
}

bool IsDigit(unsigned char pChar)
{
    return pChar >= '0' && pChar <= '9';
}

bool StartsWith(const std::string& pText, const std::string& pStart)
{
    return pText.compare(0, pStart.size(), pStart) == 0;
}

// "n" or "n,m": decimal numbers of a few digits each.
bool Numbers(const std::string& pText, std::vector<unsigned>& pResult)
{
    // Each part must be 1 to 9 digits, which keeps stoul within an unsigned: "7" gives {7} and
    // "1,600" gives {1, 600}, while "", "1," or ",5" fail on an empty part. Any number of parts
    // passes here, so callers check the count.
    pResult.clear();
    std::size_t pos = 0;
    for (;;) {
        // find gives npos when no comma is left, and min turns that into the end of the text.
        const std::size_t comma = std::min(pText.find(',', pos), pText.size());
        const std::string part = pText.substr(pos, comma - pos);
        if (part.empty() || part.size() > 9 || !std::all_of(part.begin(), part.end(), IsDigit))
            return false;
        pResult.push_back(static_cast<unsigned>(std::stoul(part)));
        if (comma == pText.size())
            return true;
        pos = comma + 1;
    }
}

// Reads until pInbox holds at least pCount bytes; false when the channel closes, stays silent or
// is stopped.
bool Fill(T_FdChannel& pChannel, TByteVector& pInbox, std::size_t pCount)
{
    while (pInbox.size() < pCount)
        if (!pChannel.ReadSome(pInbox))
            return false;
    return true;
}

bool PacketIsSound(const TByteVector& pPacket)
{
    // A lone EOT carries no number and no CRC.
    if (pPacket.size() == 1)
        return true;
    // All but the three leading and two trailing bytes is data, and the complement byte must equal
    // 0xFF minus the block number.
    const std::size_t data = pPacket.size() - 5;
    const uint16_t crc = Crc(pPacket.data() + 3, data);
    return pPacket[1] == static_cast<unsigned char>(0xFF - pPacket[2]) && pPacket[3 + data] == (crc >> 8) &&
           pPacket[4 + data] == (crc & 0xFF);
}

// The size in a header "update", 0, 0, the size in decimal, 0; false when the header is not of that form.
bool HeaderSize(const TByteVector& pHeader, std::size_t& pSize)
{
    // Example: "update", 0, 0, "2048", 0 in the data gives pSize 2048. No digits, more than 9
    // digits, or digits not followed by 0 fail.
    const std::string name = "update";
    const auto data = pHeader.begin() + 3;
    if (!std::equal(name.begin(), name.end(), data) || data[6] != 0 || data[7] != 0)
        return false;
    std::string digits;
    for (auto it = data + 8; it < data + 128 && IsDigit(*it); ++it)
        digits += static_cast<char>(*it);
    if (digits.empty() || digits.size() > 9 || data[static_cast<std::ptrdiff_t>(8 + digits.size())] != 0)
        return false;
    pSize = std::stoul(digits);
    return true;
}

} // namespace

T_AtModemEmulator::T_AtModemEmulator(S_Settings pSettings) : pvSettings(std::move(pSettings))
{
    // Commands change pvState, never pvSettings, so the settings keep the values the emulator
    // started with.
    pvState.RestartMode = pvSettings.RestartMode;
    pvState.RestartDelay = pvSettings.RestartDelay;
    pvState.PrefNet = pvSettings.PrefNet;
    pvState.PrefStrength = pvSettings.PrefStrength;
    pvState.Firmware = pvSettings.Firmware;
}

std::unique_ptr<T_TcpPeer> T_AtModemEmulator::Listen()
{
    return T_TcpPeer::Serving([this](T_FdChannel& pChannel) { Serve(pChannel); });
}

void T_AtModemEmulator::Serve(T_FdChannel& pChannel)
{
    // loggedIn lives per connection, so each new connection must send AT+PASS again.
    TByteVector inbox;
    bool loggedIn = false;
    for (;;) {
        const auto end = std::find_if(inbox.begin(), inbox.end(), [](unsigned char c) { return c == '\r' || c == '\n'; });
        // No full line yet: read more and record only the new bytes, so Received holds each byte
        // once.
        if (end == inbox.end()) {
            const std::size_t before = inbox.size();
            if (!pChannel.ReadSome(inbox))
                break;
            NoteReceived(TByteVector(inbox.begin() + static_cast<std::ptrdiff_t>(before), inbox.end()));
            continue;
        }
        const std::string line(inbox.begin(), end);
        // The line end is dropped with the line; a CR LF pair leaves its LF, which becomes an
        // empty line and is skipped below.
        inbox.erase(inbox.begin(), end + 1);
        if (line.empty())
            continue;
        NoteLine(line);
        const E_Next next = Answer(pChannel, line, loggedIn);
        // An upload also ends the loop, since C_Next_Upload is not C_Next_Go.
        if (next == C_Next_Upload)
            ReceiveFile(pChannel, inbox);
        if (next != C_Next_Go)
            break;
    }
    NoteEnded();
}

T_AtModemEmulator::E_Next T_AtModemEmulator::Answer(T_FdChannel& pChannel, const std::string& pLine, bool& pLoggedIn)
{
    // Checked before every other command and before the login check; the 30 RINGs stop early when
    // the channel is stopped or a write fails.
    if (pLine == pvSettings.RingInsteadOf) {
        const std::string ring = "\r\nRING\r\n";
        for (int i = 0; i < 30; ++i) {
            if (!pChannel.Pause(TMs(400)) || !pChannel.WriteAll(TByteVector(ring.begin(), ring.end())))
                break;
        }
        return C_Next_Go;
    }
    // Canned answers also bypass the login and change no state; an empty one is written as zero
    // bytes, which is a silence.
    const auto fixed = pvSettings.Answers.find(pLine);
    if (fixed != pvSettings.Answers.end()) {
        Reply(pChannel, fixed->second);
        return C_Next_Go;
    }
    // The escape only counts when a line end follows it, because lines are split only at CR or LF.
    if (pLine == "+++") {
        if (pvSettings.AnswerEscape)
            Reply(pChannel, "\r\nsession started, IMEI: " + pvSettings.IMEI + ", uptime: " +
                                std::to_string(pvSettings.UpTime) + "\r\n");
        return C_Next_Go;
    }
    if (pLine == "AT") {
        Reply(pChannel, C_OK);
        return C_Next_Go;
    }
    if (StartsWith(pLine, "AT+PASS=")) {
        // A wrong password also undoes an earlier login.
        pLoggedIn = pLine == "AT+PASS=\"" + pvSettings.Password + "\"";
        Reply(pChannel, pLoggedIn ? C_OK : C_Error);
        return C_Next_Go;
    }
    if (!pLoggedIn) {
        Reply(pChannel, C_Error);
        return C_Next_Go;
    }
    E_Next next = C_Next_Go;
    Reply(pChannel, Execute(pLine, next));
    return next;
}

std::string T_AtModemEmulator::Execute(const std::string& pLine, E_Next& pNext)
{
    std::vector<unsigned> values;
    // The lock covers the whole command, so State never sees a half-applied AT+MRP= or AT+NTPR=.
    std::lock_guard<std::mutex> lock(pvMutex);
    const bool marked = pvState.Firmware.find("Q7105") != std::string::npos;
    if (pLine == "AT+CRSV?")
        return "\r\n+CRSV=" + pvState.Firmware + "\r\n" + C_OK;
    if (pLine == "AT+MRP?")
        return "\r\n+MRP=" + std::to_string(pvState.RestartMode) + "," + std::to_string(pvState.RestartDelay) + "\r\n" +
               C_OK;
    if (pLine == "AT+NTPR?")
        return "\r\n+NTPR=" + std::to_string(pvState.PrefNet) +
               (marked ? std::string() : "," + std::to_string(pvState.PrefStrength)) + "\r\n" + C_OK;
    if (StartsWith(pLine, "AT+MRP=")) {
        if (!Numbers(pLine.substr(7), values) || values.size() != 2 || values[0] > 1)
            return C_Error;
        pvState.RestartMode = static_cast<int>(values[0]);
        pvState.RestartDelay = values[1];
        return C_OK;
    }
    if (StartsWith(pLine, "AT+NTPR=")) {
        // Unmarked firmware needs network 0 to 3 and strength 0 or 1: "AT+NTPR=2,1" passes there,
        // while marked firmware rejects it for having two values.
        if (!Numbers(pLine.substr(8), values) || values.size() != (marked ? 1u : 2u) || values[0] > 3 ||
            (!marked && values[1] > 1))
            return C_Error;
        pvState.PrefNet = static_cast<int>(values[0]);
        if (!marked)
            pvState.PrefStrength = static_cast<int>(values[1]);
        return C_OK;
    }
    if (pLine == "AT#PSAV") {
        pvState.Saved = true;
        return C_OK;
    }
    if (pLine == "AT#RESTART") {
        ++pvState.Restarts;
        // The OK still goes out; Serve then stops serving this connection.
        pNext = C_Next_Close;
        return C_OK;
    }
    if (pLine == "AT#QUIT") {
        pNext = C_Next_Close;
        return C_OK;
    }
    if (pLine == "AT#UPFILE") {
        pNext = C_Next_Upload;
        return C_OK;
    }
    return C_Error;
}

void T_AtModemEmulator::Reply(T_FdChannel& pChannel, const std::string& pText) const
{
    const TByteVector bytes(pText.begin(), pText.end());
    // Split example: the 6-byte "\r\nOK\r\n" goes as 3 bytes, then 3 more after C_SplitPause;
    // texts of 0 or 1 byte are written whole.
    if (!pvSettings.SplitAnswers || bytes.size() < 2) {
        pChannel.WriteAll(bytes);
        return;
    }
    const auto half = bytes.begin() + static_cast<std::ptrdiff_t>(bytes.size() / 2);
    pChannel.SendPieces({{TMs(0), TByteVector(bytes.begin(), half)}, {C_SplitPause, TByteVector(half, bytes.end())}});
}

void T_AtModemEmulator::ReceiveFile(T_FdChannel& pChannel, TByteVector& pInbox)
{
    // Drops what is left of the AT#UPFILE line end; a leftover LF would leave pInbox non-empty,
    // and then no 'C' would be sent.
    pInbox.erase(pInbox.begin(), std::find_if(pInbox.begin(), pInbox.end(), [](unsigned char c) {
                     return c != '\r' && c != '\n';
                 }));
    // Sends 'C' every C_StartEvery until a byte arrives, at most C_StartRepeats times; after that,
    // Fill waits without further prompts.
    for (int i = 0; pInbox.empty() && i < C_StartRepeats; ++i) {
        if (!pChannel.WriteAll({C_Start}))
            return;
        pChannel.ReadSome(pInbox, C_StartEvery);
    }
    TByteVector file;
    std::size_t fileSize = 0;
    unsigned index = 0;
    unsigned refusals = 0;
    for (;;) {
        if (!Fill(pChannel, pInbox, 1))
            return;
        const unsigned char kind = pInbox[0];
        // Any other lead byte is dropped one at a time until a known one lines up. Every SOH
        // packet is taken as the header.
        const std::size_t size = kind == C_SOH ? C_HeaderPacket : kind == C_STX ? C_BlockPacket : kind == C_EOT ? 1 : 0;
        if (size == 0) {
            pInbox.erase(pInbox.begin());
            continue;
        }
        if (!Fill(pChannel, pInbox, size))
            return;
        S_Packet packet{TByteVector(pInbox.begin(), pInbox.begin() + static_cast<std::ptrdiff_t>(size)), false};
        pInbox.erase(pInbox.begin(), pInbox.begin() + static_cast<std::ptrdiff_t>(size));
        // Because of the short-circuit, fileSize is set only by a header whose complement and CRC
        // pass; a header not in the update form counts as unsound.
        packet.Sound = PacketIsSound(packet.Bytes) && (kind != C_SOH || HeaderSize(packet.Bytes, fileSize));
        {
            std::lock_guard<std::mutex> lock(pvMutex);
            // Recorded before the decision, so refused copies and the packet aborted at appear in
            // Packets too.
            pvPackets.push_back(packet);
        }
        // index counts accepted packets only, so AbortAtPacket 1 aborts on the first arrival of
        // the packet after the header, and no file is stored.
        if (static_cast<int>(index) == pvSettings.AbortAtPacket) {
            pChannel.WriteAll({C_EOT});
            return;
        }
        // An unsound packet is always refused and not counted; a sound one is refused
        // NakEachPacket times. With NakEachPacket 2, the third sound copy is taken.
        if (!packet.Sound || refusals < pvSettings.NakEachPacket) {
            refusals += packet.Sound ? 1 : 0;
            pChannel.WriteAll({C_NAK});
            continue;
        }
        refusals = 0;
        ++index;
        if (kind == C_STX)
            file.insert(file.end(), packet.Bytes.begin() + 3, packet.Bytes.end() - 2);
        if (kind == C_EOT) {
            // Cuts the last block's padding to the header size; with no accepted header, fileSize
            // stays 0 and the file is empty.
            file.resize(std::min(file.size(), fileSize));
            std::lock_guard<std::mutex> lock(pvMutex);
            pvFile = file;
            if (!pvSettings.FirmwareAfterUpload.empty())
                pvState.Firmware = pvSettings.FirmwareAfterUpload;
        }
        // After the header, a second 'C' asks for the data blocks.
        pChannel.WriteAll(kind == C_SOH ? TByteVector{C_ACK, C_Start} : TByteVector{C_ACK});
        if (kind == C_EOT)
            return;
    }
}

void T_AtModemEmulator::NoteLine(const std::string& pLine)
{
    std::lock_guard<std::mutex> lock(pvMutex);
    pvLines.push_back(pLine);
}

void T_AtModemEmulator::NoteReceived(const TByteVector& pBytes)
{
    std::lock_guard<std::mutex> lock(pvMutex);
    pvReceived.append(pBytes.begin(), pBytes.end());
}

void T_AtModemEmulator::NoteEnded()
{
    {
        std::lock_guard<std::mutex> lock(pvMutex);
        ++pvEnded;
    }
    pvEndedChanged.notify_all();
}

std::vector<std::string> T_AtModemEmulator::Lines() const
{
    std::lock_guard<std::mutex> lock(pvMutex);
    return pvLines;
}

std::vector<T_AtModemEmulator::S_Packet> T_AtModemEmulator::Packets() const
{
    std::lock_guard<std::mutex> lock(pvMutex);
    return pvPackets;
}

std::string T_AtModemEmulator::Received() const
{
    std::lock_guard<std::mutex> lock(pvMutex);
    return pvReceived;
}

TByteVector T_AtModemEmulator::File() const
{
    std::lock_guard<std::mutex> lock(pvMutex);
    return pvFile;
}

T_AtModemEmulator::S_State T_AtModemEmulator::State() const
{
    std::lock_guard<std::mutex> lock(pvMutex);
    return pvState;
}

unsigned T_AtModemEmulator::Ended() const
{
    std::lock_guard<std::mutex> lock(pvMutex);
    return pvEnded;
}

bool T_AtModemEmulator::WaitEnded(unsigned pCount, TMs pTimeout) const
{
    std::unique_lock<std::mutex> lock(pvMutex);
    // A count already reached returns true at once; the predicate also covers spurious wake-ups.
    return pvEndedChanged.wait_for(lock, pTimeout, [this, pCount] { return pvEnded >= pCount; });
}

} // namespace Korvel::Test
