/*
 * Emulates a modem's server mode for tests. Serve takes one connection from the switch out of
 * transparent mode, through the greeting, to a loop that cuts incoming bytes into PDUs by their
 * size byte and answers each one. Answer handles the HoldSession and counts server commands,
 * AnswerServerCmd builds each reply from the object list, the fixed settings and the writable
 * state, and Reply puts it on the wire whole, split or byte by byte. The settings stay as
 * constructed and writes change only pvState. pvMutex guards pvState, the request log and the
 * count of ended connections, because tests read them from their own thread while a peer thread
 * serves.
 */
#include "most_modem_emulator.h"

#include <algorithm>

#include "modem/zr_most_pdu.h"

namespace Korvel::Test {

namespace {

// PDU tags (second byte of a PDU), command types (fifth byte of a server command) and result
// codes, as the emulator reads and writes them.
constexpr uint8_t C_TagHold = 2;
constexpr uint8_t C_TagCmd = 4;
constexpr uint8_t C_TagInit = 0xFF;
constexpr uint8_t C_ReadData = 1;
constexpr uint8_t C_WriteData = 2;
constexpr uint8_t C_ReadModel = 3;
constexpr uint8_t C_RC_Ok = 0;
constexpr uint8_t C_RC_NoObject = 1;
constexpr uint8_t C_RC_BadIndex = 2;
constexpr uint8_t C_RC_BadCmdForObject = 4;
constexpr uint8_t C_RC_BadParam = 5;
// The pause between the two halves of a split answer.
constexpr TMs C_MostSplitPause{40};

// Searched for anywhere in the bytes that came in, not only at their start.
const TByteVector C_SwitchKey = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00};

// pFirst is taken by value, so the append works on its own copy and the caller's vector is
// untouched.
TByteVector Concat(TByteVector pFirst, const TByteVector& pSecond)
{
    pFirst.insert(pFirst.end(), pSecond.begin(), pSecond.end());
    return pFirst;
}

TByteVector Ascii(const std::string& pText)
{
    return TByteVector(pText.begin(), pText.end());
}

// Packed BCD, high nibble first, filled up with F.
TByteVector Bcd(const std::string& pDigits, std::size_t pBytes)
{
    TByteVector bytes(pBytes, 0xFF);
    // Digits past 2 * pBytes are dropped, and bytes no digit reaches stay FF. Example: Bcd("123",
    // 2) starts as FF FF; digit 1 gives 1F, digit 2 gives 12, digit 3 gives 3F, so the result is
    // 12 3F.
    for (std::size_t i = 0; i < pDigits.size() && i < 2 * pBytes; ++i) {
        const auto digit = static_cast<uint8_t>(pDigits[i] - '0');
        uint8_t& byte = bytes[i / 2];
        byte = i % 2 == 0 ? static_cast<uint8_t>((digit << 4) | (byte & 0x0F))
                          : static_cast<uint8_t>((byte & 0xF0) | digit);
    }
    return bytes;
}

// An identifier entry: head byte (kind in the top three bits, length in the low five), then the BCD bytes.
TByteVector Ident(uint8_t pKind, const std::string& pDigits)
{
    // An odd digit count rounds up and leaves a trailing F. Example: kind 1 with 15 digits gives 8
    // BCD bytes and the head (1 << 5) | 8 = 0x28.
    const TByteVector bcd = Bcd(pDigits, (pDigits.size() + 1) / 2);
    return Concat({static_cast<uint8_t>((pKind << 5) | bcd.size())}, bcd);
}

} // namespace

// ---------------------------------------------------------------------------------------------------------
// The encoder

TByteVector T_MostModemEmulator::Pdu(uint8_t pTag, const TByteVector& pBody)
{
    // The size byte counts itself and the tag, so an empty HoldSession is 02 02.
    return Concat({static_cast<uint8_t>(2 + pBody.size()), pTag}, pBody);
}

TByteVector T_MostModemEmulator::InitSession(const S_Settings& pSettings)
{
    // Field order: version, eight signature bytes, a five-byte name, target 7, index 2, protocol,
    // nine BCD bytes of IMEI, the verification index, then the informer when there is one.
    TByteVector body = {pSettings.Version};
    const TByteVector sign = {'K', 'O', 'R', 'V', 'E', 'L', 0x00, 0x01};
    body.insert(body.end(), sign.begin(), sign.end());
    TByteVector name = Ascii(pSettings.FWName);
    // resize cuts a longer name to five bytes and pads a shorter one with zeros.
    name.resize(5, 0);
    body.insert(body.end(), name.begin(), name.end());
    body.push_back(7); // target
    body.push_back(2); // index
    body.push_back(pSettings.Protocol);
    // A 15-digit IMEI fills seven and a half bytes, so the low nibble of the eighth byte and all
    // of the ninth stay F.
    const TByteVector imei = Bcd(pSettings.IMEI, 9);
    body.insert(body.end(), imei.begin(), imei.end());
    body.push_back(pSettings.VerIdx);
    if (pSettings.Informer >= 0)
        body.push_back(static_cast<uint8_t>(pSettings.Informer));
    return Pdu(C_TagInit, body);
}

TByteVector T_MostModemEmulator::ServerCmdAnswer(uint8_t pObjNum, uint8_t pIndex, uint8_t pCmdType, uint8_t pResult,
                                                 const TByteVector& pData, const TByteVector& pModel)
{
    // The body runs object number, index, command type, result code, model part, data; the model
    // part is empty except in model answers.
    return Pdu(C_TagCmd, Concat(Concat({pObjNum, pIndex, pCmdType, pResult}, pModel), pData));
}

TByteVector T_MostModemEmulator::Model(uint8_t pHeader, const TByteVector& pInfo)
{
    // Bit 0 of the header is always set, so Model(0x06, ...) begins with 07, then a one-byte
    // length of the model.
    return Concat({static_cast<uint8_t>(pHeader | 0x01), static_cast<uint8_t>(pInfo.size())}, pInfo);
}

// ---------------------------------------------------------------------------------------------------------
// The modem

T_MostModemEmulator::S_Settings T_MostModemEmulator::FullModem()
{
    S_Settings s;
    // Numbers differ from names where they can, so that a mix-up shows.
    s.Objects = {{C_Obj_List, 0},      {C_Obj_Settings, 0}, {C_Obj_Serial, 0}, {C_Obj_UserHost, 3},
                 {C_Obj_BaseHost, 0},  {C_Obj_Constants, 0}, {C_Obj_Status, 0}, {C_Obj_Server, 0},
                 {C_Obj_Idents, 0},    {C_Obj_Prefer, 0}};
    // Edition 3 in the last byte.
    s.Constants = {0x00, 0x9D, 0xF0, 0xF0, 0x10, 0x1E, 0x20, 0x00, 0x03};
    // Period code 79 (480 s), 30 s, 3 tries, 60 s, reserved A5, 8, 24 h, 30 min, code 34 (60 s), 4, 12.
    s.Settings = {79, 30, 3, 60, 0xA5, 8, 24, 30, 34, 4, 12};
    // Default, minimum and maximum go out joined in this order as one 33-byte model.
    s.SettingsDef = {125, 30, 3, 60, 0x00, 8, 24, 30, 34, 4, 12};
    // Period from code 34 (60 s, one minute) to code 157 (14400 s, 240 minutes).
    s.SettingsMin = {34, 5, 1, 10, 0x00, 1, 1, 1, 0, 1, 1};
    s.SettingsMax = {157, 250, 10, 250, 0x00, 200, 240, 255, 120, 200, 250};
    s.BaseHost = {0x1F, 0x90, 0x01, 10, 0, 0, 1, 0x81};
    const TByteVector name = Ascii("most.example.org");
    s.UserHosts[0] = {0x0F, 0xDB, 0x01, 192, 168, 1, 10};
    s.UserHosts[1] = Concat(Concat({0x13, 0x88}, name), {0x00});
    s.UserHosts[2] = {0x0F, 0xDC, 0x02, 0x20, 0x01, 0x0D, 0xB8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x01};
    // The same two bytes AnswerServerCmd gives for a user server index that has no entry.
    s.UserHosts[3] = {0x00, 0x00};
    s.HostModel = {0x03, 28};
    s.Status = {0x00, 18, 0x08};
    // Three identifier entries, of kinds 0, 1 and 2, one after the other.
    s.Idents = Concat(Concat(Ident(0, "89701012345678901234"), Ident(1, "250011234567890")),
                      Ident(2, "861234567890123"));
    return s;
}

T_MostModemEmulator::T_MostModemEmulator(S_Settings pSettings) : pvSettings(std::move(pSettings))
{
    // Only the writable parts are copied, so writes show in State() while pvSettings keeps the
    // starting values; a server read with data 0 still reports DefaultPort.
    pvState.Settings = pvSettings.Settings;
    pvState.UserHosts = pvSettings.UserHosts;
    pvState.Port = pvSettings.Port;
}

std::unique_ptr<T_TcpPeer> T_MostModemEmulator::Listen()
{
    // The body captures this, so every connection the peer accepts is served by this one emulator
    // and shares its state and counters.
    return T_TcpPeer::Serving([this](T_FdChannel& pChannel) { Serve(pChannel); });
}

bool T_MostModemEmulator::WaitForSwitch(T_FdChannel& pChannel, TByteVector& pInbox)
{
    for (;;) {
        // The whole inbox is searched again after every read, so a switch split across two reads
        // is still found.
        const auto found = std::search(pInbox.begin(), pInbox.end(), C_SwitchKey.begin(), C_SwitchKey.end());
        if (found != pInbox.end()) {
            // Bytes before the switch and the switch itself are dropped; anything after it stays
            // in pInbox as the start of the first PDU. Only the switch is recorded, not what came
            // before it.
            pInbox.erase(pInbox.begin(), found + static_cast<std::ptrdiff_t>(C_SwitchKey.size()));
            Note(C_SwitchKey);
            return true;
        }
        if (!pChannel.ReadSome(pInbox))
            return false;
    }
}

void T_MostModemEmulator::Serve(T_FdChannel& pChannel)
{
    TByteVector inbox;
    if (WaitForSwitch(pChannel, inbox)) {
        bool holdAnswered = false;
        // Delay also applies before the greeting; a stop during that pause skips the greeting.
        bool going = pChannel.Pause(pvSettings.Delay);
        if (going && pvSettings.SwitchAnswer == C_SA_Busy) {
            Reply(pChannel, Ascii("BUSY"));
            // After BUSY the connection ends whether or not the write succeeded.
            going = false;
        } else if (going && pvSettings.SwitchAnswer == C_SA_Garbage) {
            // Frames as a PDU, but of a kind no modem sends.
            going = Reply(pChannel, {0x04, 0x33, 0x44, 0x55});
        } else if (going) {
            TByteVector greeting = InitSession(pvSettings);
            if (pvSettings.InitWithHoldAnswer) {
                greeting = Concat(greeting, Pdu(C_TagHold, {}));
                // The HoldSession answer has already gone out, so Answer lets the next HoldSession
                // pass without a second one.
                holdAnswered = true;
            }
            going = Reply(pChannel, greeting);
        }
        while (going) {
            if (inbox.empty() && !pChannel.ReadSome(inbox))
                break;
            // A size byte below 2 frames nothing: the modem gives up on the connection.
            const std::size_t size = inbox[0];
            // ReadExactly asks only for the bytes the PDU still lacks. Example: 3 bytes in the
            // inbox and a size byte of 7 read 4 more, while 9 bytes already held read none.
            // Anything the channel got beyond the PDU waits there for the next read.
            if (size < 2 || !pChannel.ReadExactly(inbox, size > inbox.size() ? size - inbox.size() : 0))
                break;
            const TByteVector pdu(inbox.begin(), inbox.begin() + static_cast<std::ptrdiff_t>(size));
            // Bytes past this PDU stay in the inbox, so several PDUs that come in one write are
            // answered one by one.
            inbox.erase(inbox.begin(), inbox.begin() + static_cast<std::ptrdiff_t>(size));
            Note(pdu);
            going = Answer(pChannel, pdu, holdAnswered);
        }
    }
    // The connection ends from the far side even when the modem gave up, and every connection is
    // counted as ended, including one that never sent the switch.
    pChannel.DrainUntilClosed();
    NoteEnded();
}

bool T_MostModemEmulator::Answer(T_FdChannel& pChannel, const TByteVector& pPdu, bool& pHoldAnswered)
{
    if (pPdu[1] == C_TagHold) {
        // Only a five-byte HoldSession carries the index and verification bytes; a shorter one is
        // answered unchecked.
        if (pPdu.size() == 5) {
            uint8_t first = 0;
            uint8_t second = 0;
            Korvel::Elmeter::ZRF_MOST_CalcVerification(pPdu[2], first, second);
            // A session not confirmed with our own index and its bytes is no session.
            if (pPdu[2] != pvSettings.VerIdx || pPdu[3] != first || pPdu[4] != second)
                return false;
        }
        // The flag holds for one HoldSession only.
        if (pHoldAnswered) {
            pHoldAnswered = false;
            return true;
        }
        if (!pChannel.Pause(pvSettings.Delay))
            return false;
        if (pvSettings.HoldAnsweredByServerCmd)
            return Reply(pChannel, ServerCmdAnswer(0, 0, C_ReadData, C_RC_Ok, {}));
        return Reply(pChannel, Pdu(C_TagHold, {}));
    }
    // Other tags and server commands shorter than five bytes get no answer, but the connection
    // goes on.
    if (pPdu[1] != C_TagCmd || pPdu.size() < 5)
        return true;
    // The count spans all connections and includes commands left unanswered. Example: SilentFrom 2
    // answers commands 0 and 1, then none, even on a later connection.
    const int command = pvCommands++;
    if (pvSettings.SilentFrom >= 0 && command >= pvSettings.SilentFrom)
        return true;
    // The data is what follows the first six bytes.
    const TByteVector data = pPdu.size() > 6 ? TByteVector(pPdu.begin() + 6, pPdu.end()) : TByteVector();
    TByteVector answer = AnswerServerCmd(pPdu[2], pPdu[3], pPdu[4], data);
    if (command == pvSettings.ZeroSizeAt)
        answer[0] = 0;
    if (pPdu[4] == C_WriteData && pvSettings.WriteAnsweredWrongTag)
        answer = Pdu(C_TagHold, {});
    return pChannel.Pause(pvSettings.Delay) && Reply(pChannel, answer);
}

TByteVector T_MostModemEmulator::AnswerServerCmd(uint8_t pObjNum, uint8_t pIndex, uint8_t pCmdType,
                                                 const TByteVector& pData)
{
    const auto refused = [&](uint8_t pCode) { return ServerCmdAnswer(pObjNum, pIndex, pCmdType, pCode, {}); };
    const auto data = [&](const TByteVector& pBytes) {
        return ServerCmdAnswer(pObjNum, pIndex, pCmdType, C_RC_Ok, pBytes);
    };
    const auto model = [&](const TByteVector& pInfo) {
        return ServerCmdAnswer(pObjNum, pIndex, pCmdType, C_RC_Ok, {}, Model(0x06, pInfo));
    };
    // Checks in order: a forced result code for any command, a forced code for writes, an object
    // number past the list, an index above the object's MaxIndex, then the object itself.
    const auto code = pvSettings.ResultCodes.find({pObjNum, pIndex});
    if (code != pvSettings.ResultCodes.end())
        return refused(code->second);
    const auto writeCode = pvSettings.WriteResultCodes.find({pObjNum, pIndex});
    if (pCmdType == C_WriteData && writeCode != pvSettings.WriteResultCodes.end())
        return refused(writeCode->second);
    if (pObjNum >= pvSettings.Objects.size())
        return refused(C_RC_NoObject);
    const S_Object object = pvSettings.Objects[pObjNum];
    if (pIndex > object.MaxIndex)
        return refused(C_RC_BadIndex);

    // The object list and settings are not changed after construction; the lock covers pvState,
    // which the test thread reads through State().
    std::lock_guard<std::mutex> lock(pvMutex);
    switch (object.Name) {
    case C_Obj_List:
        if (pCmdType == C_ReadData) {
            TByteVector pairs;
            for (const S_Object& entry : pvSettings.Objects)
                pairs.insert(pairs.end(), {entry.Name, entry.MaxIndex});
            return data(pairs);
        }
        break;
    case C_Obj_Constants:
        if (pCmdType == C_ReadModel)
            return model(pvSettings.Constants);
        break;
    case C_Obj_Settings:
        if (pCmdType == C_ReadData)
            return data(pvState.Settings);
        if (pCmdType == C_ReadModel)
            return model(Concat(Concat(pvSettings.SettingsDef, pvSettings.SettingsMin), pvSettings.SettingsMax));
        if (pCmdType == C_WriteData) {
            if (pData.size() != 11)
                return refused(C_RC_BadParam);
            // A later read returns these eleven bytes instead of the starting settings.
            pvState.Settings = pData;
            return data({});
        }
        break;
    case C_Obj_BaseHost:
    case C_Obj_UserHost:
        if (pCmdType == C_ReadModel)
            return model(pvSettings.HostModel);
        if (pCmdType == C_ReadData) {
            if (object.Name == C_Obj_BaseHost)
                return data(pvSettings.BaseHost);
            const auto user = pvState.UserHosts.find(pIndex);
            // A base server is read from the fixed settings and cannot be written: a write to it
            // falls through to BadCmdForObject.
            return data(user == pvState.UserHosts.end() ? TByteVector{0, 0} : user->second);
        }
        if (pCmdType == C_WriteData && object.Name == C_Obj_UserHost) {
            pvState.UserHosts[pIndex] = pData;
            return data({});
        }
        break;
    case C_Obj_Status:
        if (pCmdType == C_ReadData)
            return data(pvSettings.Status);
        break;
    case C_Obj_Server:
        if (pCmdType == C_ReadData && pData.size() == 1) {
            // Any nonzero data byte selects the current port. Example: port 5001 (0x1389) goes out
            // as ServerCfg, 13, 89.
            const uint16_t port = pData[0] == 0 ? pvSettings.DefaultPort : pvState.Port;
            return data({pvSettings.ServerCfg, static_cast<uint8_t>(port >> 8), static_cast<uint8_t>(port & 0xFF)});
        }
        if (pCmdType == C_WriteData) {
            if (pData.size() != 3 || pData[0] != 1)
                return refused(C_RC_BadParam);
            // Example: data 01 13 88 sets port 5000.
            pvState.Port = static_cast<uint16_t>((pData[1] << 8) | pData[2]);
            return data({});
        }
        // Any other command on this object is refused with BadParam rather than BadCmdForObject.
        return refused(C_RC_BadParam);
    case C_Obj_Idents:
        if (pCmdType == C_ReadData)
            return data(pvSettings.Idents);
        break;
    case C_Obj_Prefer:
        if (pCmdType == C_ReadData)
            return data({pvSettings.Prefer});
        if (pCmdType == C_WriteData) {
            // Data of any length is taken, and every write is counted.
            pvState.PreferWritten = pData;
            ++pvState.PreferWrites;
            return data({});
        }
        break;
    case C_Obj_Serial:
        if (pCmdType == C_ReadData) {
            const uint32_t serial = pvSettings.Serial;
            // Big-endian: 123456 (0x0001E240) goes out as 00 01 E2 40.
            return data({static_cast<uint8_t>(serial >> 24), static_cast<uint8_t>(serial >> 16),
                         static_cast<uint8_t>(serial >> 8), static_cast<uint8_t>(serial)});
        }
        break;
    }
    return refused(C_RC_BadCmdForObject);
}

bool T_MostModemEmulator::Reply(T_FdChannel& pChannel, const TByteVector& pBytes) const
{
    // A byte pause takes precedence over SplitAnswers: each byte is its own piece, sent after the
    // pause.
    if (pvSettings.BytePause.count() > 0) {
        std::vector<S_Piece> pieces;
        for (const uint8_t byte : pBytes)
            pieces.push_back({pvSettings.BytePause, {byte}});
        return pChannel.SendPieces(pieces);
    }
    if (!pvSettings.SplitAnswers || pBytes.size() < 2)
        return pChannel.WriteAll(pBytes);
    // An odd length puts the extra byte in the second half: 5 bytes go as 2, then 3 after the
    // split pause.
    const auto half = pBytes.begin() + static_cast<std::ptrdiff_t>(pBytes.size() / 2);
    return pChannel.SendPieces(
        {{TMs(0), TByteVector(pBytes.begin(), half)}, {C_MostSplitPause, TByteVector(half, pBytes.end())}});
}

// ---------------------------------------------------------------------------------------------------------
// Records

void T_MostModemEmulator::Note(const TByteVector& pRequest)
{
    // The test thread reads the log through Requests() while a peer thread appends to it.
    std::lock_guard<std::mutex> lock(pvMutex);
    pvRequests.push_back(pRequest);
}

void T_MostModemEmulator::NoteEnded()
{
    {
        std::lock_guard<std::mutex> lock(pvMutex);
        ++pvEnded;
    }
    // Waiters are woken after the lock is released, and each one re-checks its count under the
    // lock.
    pvEndedChanged.notify_all();
}

std::vector<TByteVector> T_MostModemEmulator::Requests() const
{
    std::lock_guard<std::mutex> lock(pvMutex);
    return pvRequests;
}

std::vector<TByteVector> T_MostModemEmulator::ServerCmds(uint8_t pObjNum, uint8_t pCmdType) const
{
    std::vector<TByteVector> found;
    // Works on a copy of the log taken under the lock; the index byte is not compared, so commands
    // on every record of the object match.
    for (const TByteVector& request : Requests()) {
        if (request.size() >= 5 && request[1] == C_TagCmd && request[2] == pObjNum && request[4] == pCmdType)
            found.push_back(request);
    }
    return found;
}

T_MostModemEmulator::S_State T_MostModemEmulator::State() const
{
    std::lock_guard<std::mutex> lock(pvMutex);
    return pvState;
}

unsigned T_MostModemEmulator::Ended() const
{
    std::lock_guard<std::mutex> lock(pvMutex);
    return pvEnded;
}

bool T_MostModemEmulator::WaitEnded(unsigned pCount, TMs pTimeout) const
{
    std::unique_lock<std::mutex> lock(pvMutex);
    // A count already reached returns true at once; false means pTimeout passed first.
    return pvEndedChanged.wait_for(lock, pTimeout, [&] { return pvEnded >= pCount; });
}

} // namespace Korvel::Test
