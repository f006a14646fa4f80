/*
 * Drives a GSM module over a TCP connection with AT commands. It opens the socket, escapes to
 * command mode, logs in with a password and reads the firmware version; then it gets and sets the
 * restart and network-preference parameters, saves them, restarts the module and uploads firmware
 * over YMODEM. Public methods go through Run, which checks that Init was done, turns exceptions
 * into errors and logs failures; the _NT methods do the work without that guard. Every exchange
 * goes through SendCommand, which first clears stale input, and ReceiveData_NT, which reads one
 * byte at a time through a line splitter under a time and size cap. FlagSocketOpenned and
 * FlagSessionOpened record how far the connection got: a close sends AT#QUIT only to an open
 * session. Init must come before OpenConnect, and OpenConnect before any command.
 */
#include "modem/zr_gsm_at_protocol.h"

#include <algorithm>
#include <array>
#include <exception>
#include <string>

#include "zr_crypto.h"
#include "zr_files.h"
#include "modem/zr_modem_log.h"
#include "zr_system.h"
#include "transport/zr_trpr_ipclient.h"

namespace Korvel::Elmeter {

using Korvel::System::AnsiString;
using Korvel::System::Str_ConvertToString;
using Korvel::System::Str_ToString_UInt;
using Korvel::System::TError;
using Korvel::System::TLog;
using Korvel::System::TSmartBuffer;
using Korvel::System::TTimeMeterMilli;
using Korvel::System::UnicodeString;

namespace {

// An answer must end within this many read time-outs: unsolicited lines ("RING") or a byte now and then
// would hold a read that waits per byte for minutes.
constexpr uint64_t C_AnswerDeadlineReads = 3;

// Sent as a line like any other command. ChangeToATMode falls back to a plain AT when the escape
// gets no answer at all.
constexpr const char* C_Escape = "+++";
// The line the module sends when the escape opens a session. It also ends a read of kind
// C_AE_SessionLine, which would otherwise wait for OK or ERROR.
constexpr const char* C_SessionSign = "session started";
// Both signs are looked for in the session line, and each is followed by digits.
constexpr const char* C_IMEISign = "IMEI: ";
constexpr const char* C_UpTimeSign = "uptime: ";
// Looked for anywhere within a row of the answer; the value is the text after the sign.
constexpr const char* C_VersionSign = "CRSV=";
constexpr const char* C_RestartSign = "+MRP=";
constexpr const char* C_PrefNetSign = "+NTPR=";
// The login line is this prefix, the password and a closing quote. The password's range goes in as
// secret so the log masks it.
constexpr const char* C_LoginStart = "AT+PASS=\"";
// Used both as the command and as the details of its refusal.
constexpr const char* C_UploadCommand = "AT#UPFILE";

// YMODEM as the module takes it.
constexpr std::size_t C_YM_HeaderData = 128;
// Each data packet carries this many bytes, and the last one is padded with C_YM_Fill.
constexpr std::size_t C_YM_BlockData = 1024;
constexpr uint8_t C_YM_Fill = 0x1A;
// After a NAK or silence, the first and second sends are repeated; the third ends the packet's
// exchange with an error.
constexpr unsigned C_YM_MaxSends = 3;
// Reads spent looking for the receiver's 'C' before the header is sent without it.
constexpr unsigned C_YM_StartBursts = 10;
// Goes into the header packet, followed by the file size in decimal.
constexpr const char* C_YM_FileName = "update";

// Characters of a received text shown in the details of an error.
constexpr std::size_t C_DetailsChars = 64;

// The handler's own state errors.
constexpr const wchar_t* C_Text_NotInit = L"Обработчик AT-команд не инициализирован";
constexpr const wchar_t* C_Text_ReInit = L"Повторная инициализация обработчика AT-команд";
constexpr const wchar_t* C_Text_NotOpen = L"Соединение с модемом не открыто";
constexpr const wchar_t* C_Text_OpenException = L"Ошибка открытия соединения с модемом";

// Silent covers a read time-out, an empty read and too many unrelated bytes. Failed is a read
// error other than a time-out.
enum E_YMAnswer { C_YMA_Ack, C_YMA_Nak, C_YMA_Abort, C_YMA_Silent, C_YMA_Failed };

bool IsDigit(char pChar)
{
    return pChar >= '0' && pChar <= '9';
}

// Bytes below 0x20 and DEL become a dot. Bytes from 0x80 up are passed on as their own value.
wchar_t Shown(uint8_t pByte)
{
    return pByte < 0x20 || pByte == 0x7F ? L'.' : static_cast<wchar_t>(pByte);
}

// The bytes as text for one log line; the secret ranges go in marked, so the log masks them.
UnicodeString TextForLog(const TSmartBuffer& pData, const TSecretRanges& pSecrets)
{
    // For each position, the ranges are searched for one that covers it. Example: a 14-byte line
    // with range {9,4}: bytes 0–8 go in plain, bytes 9–12 are collected and wrapped by SecretText,
    // and byte 13 is plain. A range of length 0 never matches.
    const std::size_t shown = std::min<std::size_t>(pData.size(), C_GSM_AT_MaxLogChars);
    UnicodeString text;
    std::size_t i = 0;
    while (i < shown) {
        const auto secret = std::find_if(pSecrets.begin(), pSecrets.end(), [i](const S_SecretRange& pRange) {
            return i >= pRange.Offset && i - pRange.Offset < pRange.Length;
        });
        if (secret == pSecrets.end()) {
            text += Shown(pData[i++]);
            continue;
        }
        // A range cut by the shown limit is masked only up to that limit.
        const std::size_t end = std::min(shown, secret->Offset + secret->Length);
        UnicodeString hidden;
        for (; i < end; ++i)
            hidden += Shown(pData[i]);
        text += TLog::SecretText(hidden);
    }
    if (shown < pData.size())
        text += L"...";
    return text;
}

// A received text for the details of an error: shortened, control bytes shown as dots.
UnicodeString DetailsOf(const AnsiString& pText)
{
    UnicodeString details;
    for (std::size_t i = 0; i < pText.size() && i < C_DetailsChars; ++i)
        details += Shown(static_cast<uint8_t>(pText[i]));
    return pText.size() > C_DetailsChars ? details + L"..." : details;
}

// A wait in seconds with one decimal, as a person reads it: "30,8 с".
UnicodeString SecondsText(uint64_t pMs)
{
    // Tenths are cut, not rounded: 1999 ms gives "1,9 с".
    return Str_ToString_UInt(pMs / 1000) + L"," + Str_ToString_UInt(pMs % 1000 / 100) + L" с";
}

// The text after the first pSign in pRow.
AnsiString After(const AnsiString& pRow, const char* pSign)
{
    // The sign must occur in pRow. Every caller checks that first, either with find or through
    // FindRow.
    return pRow.substr(pRow.find(pSign) + std::char_traits<char>::length(pSign));
}

// A burst that says "start": 'C' and nothing else but the line end of the OK before it.
bool IsStartBurst(const TSmartBuffer& pBytes)
{
    // Example: "\r\nCC" passes; "OK\r\nC" fails on the letters. An empty burst fails through
    // any_of.
    const auto isStart = [](uint8_t pByte) { return pByte == T_GSM_AT_Protocol::C_PS_Start; };
    const auto isStartOrLineEnd = [](uint8_t pByte) {
        return pByte == T_GSM_AT_Protocol::C_PS_Start || pByte == '\r' || pByte == '\n';
    };
    return std::any_of(pBytes.begin(), pBytes.end(), isStart) &&
           std::all_of(pBytes.begin(), pBytes.end(), isStartOrLineEnd);
}

// The receiver's answer to one send. Bytes other than ACK, NAK and 04 are skipped, but not forever.
E_YMAnswer YM_WaitAnswer(TError& pErr, const T_GSM_AT_Protocol::T_YMReceive& pReceive)
{
    // Each burst is scanned in order, and the first ACK, NAK or EOT decides. Other bytes are
    // counted, and after C_GSM_AT_MaxAnswerBytes of them the wait ends as silent. A time-out
    // allows a repeat, while any other read error is Failed.
    std::size_t skipped = 0;
    TSmartBuffer bytes;
    while (skipped < C_GSM_AT_MaxAnswerBytes) {
        bytes.Clear();
        if (!pReceive(pErr, bytes))
            return pErr.IsTimeOut() ? C_YMA_Silent : C_YMA_Failed;
        if (bytes.empty())
            return C_YMA_Silent;
        for (const uint8_t byte : bytes) {
            if (byte == T_GSM_AT_Protocol::C_PS_ACK)
                return C_YMA_Ack;
            if (byte == T_GSM_AT_Protocol::C_PS_NAK)
                return C_YMA_Nak;
            if (byte == T_GSM_AT_Protocol::C_PS_EOT)
                return C_YMA_Abort;
        }
        skipped += bytes.size();
    }
    return C_YMA_Silent;
}

// The CRC covers only the data bytes, not the start byte or the packet number and its complement.
void PutCRC(const uint8_t* pData, std::size_t pCount, TSmartBuffer& pPacket)
{
    pPacket.Put_UInt16(Korvel::System::Crypto_GetCRC16_XMODEM(pData, static_cast<unsigned>(pCount)), true);
}

} // namespace

// ---------------------------------------------------------------------------------------------------------
// Lines and answers

bool T_GSM_AT_Protocol::T_LineSplitter::Put(uint8_t pByte, S_Answer& pAnswer)
{
    // Printable bytes collect into the current line, and any control byte closes it. True is
    // returned only when a non-empty line closes, so CR LF gives one line and blank lines are
    // dropped. OK and ERROR set flags instead of becoming rows.
    if (pByte > 31) {
        pvLine += static_cast<char>(pByte);
        return false;
    }
    if (pvLine.empty())
        return false;
    if (pvLine == "OK")
        pAnswer.IsPresent_OK = true;
    else if (pvLine == "ERROR")
        pAnswer.IsPresent_Err = true;
    else
        pAnswer.Rows.push_back(pvLine);
    // The closed line stays readable as the last line, and the new line starts empty.
    pvLastLine.swap(pvLine);
    pvLine.clear();
    return true;
}

// A final line with no control byte after it is never closed, so it is not added.
void T_GSM_AT_Protocol::SplitAnswer(const uint8_t* pData, std::size_t pCount, S_Answer& pAnswer)
{
    T_LineSplitter splitter;
    for (std::size_t i = 0; i < pCount; ++i)
        splitter.Put(pData[i], pAnswer);
}

// Matches the first row that holds pSign anywhere. The pointer points into pAnswer.Rows and is
// valid only while that vector is unchanged.
const AnsiString* T_GSM_AT_Protocol::FindRow(const S_Answer& pAnswer, const char* pSign)
{
    const auto found = std::find_if(pAnswer.Rows.begin(), pAnswer.Rows.end(),
                                    [pSign](const AnsiString& pRow) { return pRow.find(pSign) != AnsiString::npos; });
    return found == pAnswer.Rows.end() ? nullptr : &*found;
}

void T_GSM_AT_Protocol::ParseAnswer_IMEI_UpTime(const AnsiString& pLine, UnicodeString& pIMEI, uint64_t& pUpTime)
{
    // Both outputs are reset first, so a line without the signs gives an empty IMEI and an uptime
    // of 0.
    pIMEI.clear();
    pUpTime = 0;
    if (pLine.find(C_IMEISign) != AnsiString::npos) {
        const AnsiString rest = After(pLine, C_IMEISign);
        for (std::size_t i = 0; i < rest.size() && IsDigit(rest[i]); ++i)
            pIMEI += static_cast<wchar_t>(rest[i]);
    }
    if (pLine.find(C_UpTimeSign) != AnsiString::npos) {
        const AnsiString rest = After(pLine, C_UpTimeSign);
        const auto end = std::find_if_not(rest.begin(), rest.end(), IsDigit);
        // Without a leading digit, the whole rest goes to the conversion, with 0 as its fallback.
        // Example: "uptime: 3600s" gives "3600", so 3600.
        const AnsiString number = end == rest.begin() ? rest : AnsiString(rest.begin(), end);
        pUpTime = Korvel::System::Str_ConvertToUInt64Def(number, 0);
    }
}

UnicodeString T_GSM_AT_Protocol::ParseAnswer_WareVersion(const S_Answer& pAnswer)
{
    const AnsiString* row = FindRow(pAnswer, C_VersionSign);
    // Empty when no row holds the sign; otherwise the rest of that row, whatever it is.
    return row == nullptr ? UnicodeString() : Str_ConvertToString(After(*row, C_VersionSign));
}

// Expects "mode,delay" after the sign, and parts after the second are ignored. Example:
// "+MRP=1,86400" gives mode 1 and delay 86400. pResult is untouched on any failure.
bool T_GSM_AT_Protocol::ParseAnswer_RestartParams(TError& pErr, const S_Answer& pAnswer, S_RestartParams& pResult)
{
    const AnsiString* row = FindRow(pAnswer, C_RestartSign);
    if (row == nullptr) {
        pErr.Set_DataFormat(L"Не смог найти сигнатуру +MRP", UnicodeString());
        return false;
    }
    const AnsiString text = After(*row, C_RestartSign);
    std::vector<AnsiString> parts;
    Korvel::System::Str_Split(text, AnsiString(","), parts);
    if (parts.size() < 2) {
        pErr.Set_DataFormat(L"Не смог разбить ответ на части", DetailsOf(text));
        return false;
    }
    // A default of -1 makes a mode that is not a number fail the check below.
    const int mode = Korvel::System::Str_ConvertToIntDef(parts[0], -1);
    unsigned delay = 0;
    if ((mode != 0 && mode != 1) || !Korvel::System::Str_ConvertToUInt(parts[1], delay)) {
        pErr.Set_DataFormat(L"Не смог разобрать значения параметров", DetailsOf(text));
        return false;
    }
    pResult.RestartMode = mode;
    pResult.RestartDelay = delay;
    return true;
}

bool T_GSM_AT_Protocol::ParseAnswer_PrefNetParams(TError& pErr, const S_Answer& pAnswer, S_PrefNet& pResult)
{
    const AnsiString* row = FindRow(pAnswer, C_PrefNetSign);
    if (row == nullptr) {
        pErr.Set_DataFormat(L"Не смог найти сигнатуру +NTPR", UnicodeString());
        return false;
    }
    const AnsiString text = After(*row, C_PrefNetSign);
    std::vector<AnsiString> parts;
    Korvel::System::Str_Split(text, AnsiString(","), parts);
    // The split gives one part at least; a second one is the strength, which some firmware leaves out.
    int net = -1;
    unsigned mode = 0;
    // Example: "+NTPR=2" gives PrefNet 2 and PrefMode -1, while "+NTPR=2,1" gives 2 and 1. A net
    // outside 0–3 or a strength above 1 is refused, and pResult stays unchanged.
    const bool netOk = Korvel::System::Str_ConvertToInt(parts[0], net) && net >= 0 && net <= 3;
    const bool modeOk = parts.size() < 2 || (Korvel::System::Str_ConvertToUInt(parts[1], mode) && mode <= 1);
    if (!netOk || !modeOk) {
        pErr.Set_DataFormat(L"Не смог разобрать значения параметров", DetailsOf(text));
        return false;
    }
    pResult.PrefNet = net;
    pResult.PrefMode = parts.size() < 2 ? -1 : static_cast<int>(mode);
    return true;
}

bool T_GSM_AT_Protocol::CheckPassword(TError& pErr, const UnicodeString& pPassword)
{
    // Checked before the socket is opened. The password is sent as ASCII inside quotes, so only
    // printable ASCII without a quote can be sent.
    if (pPassword.empty()) {
        pErr.Set_Password(L"Не задан пароль модема", UnicodeString());
        return false;
    }
    const bool sendable = std::all_of(pPassword.begin(), pPassword.end(),
                                      [](wchar_t pChar) { return pChar >= 0x20 && pChar <= 0x7E && pChar != L'"'; });
    if (!sendable) {
        pErr.Set_Password(L"Недопустимый пароль модема",
                          L"допустимы латинские буквы, цифры и знаки ASCII, кроме кавычки");
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------------------
// YMODEM packets

void T_GSM_AT_Protocol::YM_MakeHeader(uint32_t pFileSize, TSmartBuffer& pPacket)
{
    // Zero-filled, with packet number 0 and its complement 0xFF. Example for a 1000-byte file:
    // "update" fills bytes 0–5, bytes 6 and 7 stay zero, "1000" goes to bytes 8–11 and the rest
    // stays zero.
    std::array<uint8_t, C_YM_HeaderData> data{};
    // The name and its zero byte, one more zero byte, the size and its zero byte: the module relies on
    // the two zero bytes.
    const AnsiString name = C_YM_FileName;
    const AnsiString size = std::to_string(pFileSize);
    std::copy(name.begin(), name.end(), data.begin());
    std::copy(size.begin(), size.end(), data.begin() + static_cast<std::ptrdiff_t>(name.size() + 2));
    pPacket.Clear();
    pPacket.Put_Byte(C_PS_SOH);
    pPacket.Put_Byte(0x00);
    pPacket.Put_Byte(0xFF);
    pPacket.Put_Buffer(data.data(), static_cast<unsigned>(data.size()), false);
    PutCRC(data.data(), data.size(), pPacket);
}

void T_GSM_AT_Protocol::YM_MakeBlock(uint8_t pNumber, const TSmartBuffer& pFile, std::size_t pOffset,
                                     TSmartBuffer& pPacket)
{
    // Example for a 2500-byte file: offsets 0, 1024 and 2048, with the last block taking 452 file
    // bytes and 572 fill bytes. An offset at or past the end copies nothing.
    std::array<uint8_t, C_YM_BlockData> data;
    data.fill(C_YM_Fill);
    const std::size_t count = pOffset < pFile.size() ? std::min(C_YM_BlockData, pFile.size() - pOffset) : 0;
    std::copy_n(pFile.begin() + static_cast<std::ptrdiff_t>(pOffset), count, data.begin());
    pPacket.Clear();
    pPacket.Put_Byte(C_PS_STX);
    pPacket.Put_Byte(pNumber);
    // The complement of the number: block 3 carries 0xFC.
    pPacket.Put_Byte(static_cast<uint8_t>(0xFF - pNumber));
    pPacket.Put_Buffer(data.data(), static_cast<unsigned>(data.size()), false);
    PutCRC(data.data(), data.size(), pPacket);
}

bool T_GSM_AT_Protocol::YM_PacketExchange(TError& pErr, const T_YMSend& pSend, const T_YMReceive& pReceive)
{
    // Sends are counted from 1. Each wait fills its own error, so a NAK or a silence that gets a
    // repeat leaves pErr untouched. A failed send ends the exchange at once, with no repeat.
    for (unsigned sends = 1;; ++sends) {
        if (!pSend(pErr))
            return false;
        TError waitErr;
        const E_YMAnswer answer = YM_WaitAnswer(waitErr, pReceive);
        const bool mayRepeat = sends < C_YM_MaxSends;
        if (answer == C_YMA_Ack)
            return true;
        if ((answer == C_YMA_Nak || answer == C_YMA_Silent) && mayRepeat)
            continue;
        if (answer == C_YMA_Nak) {
            pErr.Set_ExchangeError(L"Ошибка передачи", L"Модем не принимает пакеты (ошибка CRC)");
        } else if (answer == C_YMA_Abort) {
            pErr.Set_ExchangeError(L"Модем прервал приём файла", UnicodeString());
        } else {
            // Silence or a failed read after the last send: the wait's own error is kept, then the
            // no-data error is added.
            pErr.Append(waitErr);
            // A cancel stays the last word: the script must end on it.
            if (!waitErr.IsCancel())
                pErr.Set_NoData(L"Нет ответа от модема", UnicodeString());
        }
        return false;
    }
}

// ---------------------------------------------------------------------------------------------------------
// The handler

T_GSM_AT_Protocol::T_GSM_AT_Protocol() = default;

T_GSM_AT_Protocol::~T_GSM_AT_Protocol() = default;

bool T_GSM_AT_Protocol::CheckInit(TError& pErr, const wchar_t* pMethod) const
{
    if (FlagInit)
        return true;
    pErr.Set(Korvel::System::C_ERC_ObjectState, Korvel::System::C_ERC_NoError, 0, C_Text_NotInit, UnicodeString(),
             pMethod, UnicodeString());
    return false;
}

// Only std::exception is caught. Failures are logged under pMethod, successes are not logged here.
template <class TBody>
bool T_GSM_AT_Protocol::Run(TError& pErr, const wchar_t* pMethod, TBody pBody)
{
    if (!CheckInit(pErr, pMethod))
        return false;
    bool ok = false;
    try {
        ok = pBody();
    } catch (const std::exception& e) {
        pErr.Set_Exception(e, pMethod);
        ok = false;
    }
    if (!ok)
        LogResult(pMethod, false, pErr);
    return ok;
}

// Used by ReceiveData_YModem_NT to ask whether more bytes already wait on the socket.
T_TrPr_IPClient* T_GSM_AT_Protocol::Client() const
{
    return static_cast<T_TrPr_IPClient*>(IPClient.GetCur());
}

bool T_GSM_AT_Protocol::Init(TError& pErr, const S_InitParams& pParams)
{
    // A second Init is refused and leaves the handler's state as it was.
    if (FlagInit) {
        pErr.Set(Korvel::System::C_ERC_ObjectState, Korvel::System::C_ERC_NoError, 0, C_Text_ReInit, UnicodeString(),
                 L"T_GSM_AT_Protocol::Init", UnicodeString());
        return false;
    }
    bool ok = false;
    try {
        InitParams = pParams;
        // Without a parent log no log is made, and LogMes, LogErr and LogResult then write
        // nothing.
        if (pParams.ParentLog != nullptr && !Log)
            Log = std::make_unique<TLog>(pParams.ParentLog, L"GSM_AT");
        T_TrPrWrapper::S_InitParams client;
        client.ParentLog = Log.get();
        client.StatObject = pParams.StatObject;
        ok = IPClient.Init(pErr, client);
    } catch (const std::exception& e) {
        pErr.Set_Exception(e, L"T_GSM_AT_Protocol::Init");
        ok = false;
    }
    if (ok)
        LogMes(L"T_GSM_AT_Protocol: обработчик AT-команд инициализирован");
    else
        LogErr(L"T_GSM_AT_Protocol: ошибка инициализации. " + pErr.GetFrStr());
    // Set only on success, so a failed Init may be tried again.
    FlagInit = ok;
    return ok;
}

bool T_GSM_AT_Protocol::OpenConnect(TError& pErr, const S_ConnectParams& pParams)
{
    if (!CheckInit(pErr, L"T_GSM_AT_Protocol::OpenConnect"))
        return false;
    bool ok = false;
    try {
        // Stored before opening, because OpenConnect_NT reads it and UpdateFirmWare_NT reopens
        // with it.
        ConnectParams = pParams;
        ok = OpenConnect_NT(pErr);
    } catch (const std::exception& e) {
        pErr.Set(Korvel::System::C_ERC_Exception, Korvel::System::C_ERC_NoError, 0, C_Text_OpenException,
                 Str_ConvertToString(e.what()), L"T_GSM_AT_Protocol::OpenConnect", UnicodeString());
        ok = false;
    }
    if (!ok && FlagSocketOpenned) {
        // Into an error of its own: the caller's keeps the first failure.
        TError closeErr;
        try {
            CloseConnect_NT(closeErr);
        } catch (const std::exception& e) {
            LogErr(L"T_GSM_AT_Protocol::OpenConnect: " + Str_ConvertToString(e.what()));
        }
    }
    LogResult(L"OpenConnect", ok, pErr);
    return ok;
}

bool T_GSM_AT_Protocol::OpenConnect_NT(TError& pErr)
{
    // An open socket is closed first, so OpenConnect may be called again on a handler that is
    // already connected.
    if (FlagSocketOpenned) {
        TError closeErr;
        CloseConnect_NT(closeErr);
    }
    // Cleared so a failed open leaves no identity from an earlier session.
    CurrentIMEI.clear();
    UpTime = 0;
    WareVersion.clear();
    if (!CheckPassword(pErr, ConnectParams.Password))
        return false;
    IPClientConnectParams.IPAddr = ConnectParams.Addr;
    IPClientConnectParams.IPPort = ConnectParams.Port;
    IPClientConnectParams.TimeOutConnect = ConnectParams.TimeOutConnect;
    IPClientConnectParams.TimeOutRead = ConnectParams.TimeOutRead;
    IPClientConnectParams.TransportChain = {C_TrPr_Ident_TCPClient};
    // True only when both the parameters and the open succeed. Each later step runs only if the
    // one before succeeded.
    FlagSocketOpenned = IPClient.SetConnectParams(pErr, &IPClientConnectParams) && IPClient.OpenConnect(pErr);
    return FlagSocketOpenned && ChangeToATMode(pErr) && OpenATSession(pErr) && LoadFWVersion(pErr);
}

bool T_GSM_AT_Protocol::ChangeToATMode(TError& pErr)
{
    const TTimeMeterMilli timer;
    bool ok = SendCommand(pErr, C_Escape);
    if (ok) {
        S_Answer answer;
        TError receiveErr;
        // Four outcomes follow. Silence with no byte received leads to the AT check. Another read
        // error is passed on. An answer holding the session line is parsed. Anything else,
        // including bytes cut off by a time-out, is invalid data.
        const bool received = ReceiveData_NT(receiveErr, answer, C_AE_SessionLine);
        if (!received && receiveErr.IsTimeOut() && InputBuffer.empty()) {
            // A module already in command mode keeps silent on the escape.
            LogMes(L"Модем не ответил на переход в командный режим, проверяю командой AT");
            ok = SendAndWaitOK(pErr, "AT");
            // Silent on both: the user waited for the two answers, not for the last read alone.
            if (!ok && pErr.IsTimeOut())
                pErr.Set_TimeOut(L"Модем не отвечает",
                                 L"нет ответа ни на переход в командный режим, ни на команду AT за " +
                                     SecondsText(timer.End()));
        } else if (!received && !receiveErr.IsTimeOut()) {
            pErr.Append(receiveErr);
            ok = false;
        } else if (const AnsiString* line = FindRow(answer, C_SessionSign)) {
            ParseAnswer_IMEI_UpTime(*line, CurrentIMEI, UpTime);
        } else {
            pErr.Set_InvalidData(L"Модем вернул нопонятный ответ на открытие сессии",
                                 DetailsOf(AnsiString(InputBuffer.begin(), InputBuffer.end())));
            ok = false;
        }
    }
    // Decides whether CloseConnect_NT sends AT#QUIT.
    FlagSessionOpened = ok;
    LogResult(L"T_GSM_AT_Protocol::ChangeToATMode", ok, pErr, timer.End());
    return ok;
}

bool T_GSM_AT_Protocol::OpenATSession(TError& pErr)
{
    const AnsiString password = Korvel::System::Str_ConvertToASCIIStr(ConnectParams.Password);
    const AnsiString start = C_LoginStart;
    S_Answer answer;
    // The range starts after the 9 bytes of the prefix. Example: password "abcd" sends
    // AT+PASS="abcd", and bytes 9–12 are masked in the log.
    if (!SendCommand(pErr, start + password + "\"", {{start.size(), password.size()}}) ||
        !ReceiveData_NT(pErr, answer, C_AE_OkOrError))
        return false;
    if (answer.IsPresent_Err) {
        pErr.Set_Password(L"Ошибка авторизации", UnicodeString());
        return false;
    }
    return true;
}

bool T_GSM_AT_Protocol::LoadFWVersion(TError& pErr)
{
    WareVersion.clear();
    S_Answer answer;
    if (!SendCommand(pErr, "AT+CRSV?") || !ReceiveData_NT(pErr, answer, C_AE_OkOrError))
        return false;
    // An ERROR answer or a missing CRSV row leaves the version empty, but the open still succeeds.
    // Only a failed exchange fails it.
    if (answer.IsPresent_OK)
        WareVersion = ParseAnswer_WareVersion(answer);
    return true;
}

bool T_GSM_AT_Protocol::CloseConnect(TError& pErr)
{
    return Run(pErr, L"T_GSM_AT_Protocol::CloseConnect", [&] { return CloseConnect_NT(pErr); });
}

bool T_GSM_AT_Protocol::CloseConnect_NT(TError& pErr)
{
    const TTimeMeterMilli timer;
    if (FlagSessionOpened) {
        TError quitErr;
        // Its result is ignored: the socket is closed in any case.
        SendCommand(quitErr, "AT#QUIT");
    }
    // Both flags are cleared even when the close fails.
    FlagSessionOpened = false;
    const bool ok = IPClient.CloseConnect(pErr, true);
    FlagSocketOpenned = false;
    IPClient.FlushBinLog();
    LogResult(L"T_GSM_AT_Protocol::CloseConnect_NT", ok, pErr, timer.End());
    return ok;
}

bool T_GSM_AT_Protocol::GetRestartParams(TError& pErr, S_RestartParams& pResult)
{
    return Run(pErr, L"T_GSM_AT_Protocol::GetRestartParams", [&] {
        S_Answer answer;
        return Query(pErr, "AT+MRP?", C_RestartSign, answer) && ParseAnswer_RestartParams(pErr, answer, pResult);
    });
}

bool T_GSM_AT_Protocol::SetRestartParams(TError& pErr, unsigned pSeconds, uint8_t pMode)
{
    return Run(pErr, L"T_GSM_AT_Protocol::SetRestartParams", [&] {
        // Example: mode 0 and 3600 s send "AT+MRP=0,3600". A uint8_t is printed as a number by
        // std::to_string.
        return SendAndWaitOK(pErr, "AT+MRP=" + std::to_string(pMode) + "," + std::to_string(pSeconds));
    });
}

bool T_GSM_AT_Protocol::GetPrefNetParams(TError& pErr, S_PrefNet& pResult)
{
    return Run(pErr, L"T_GSM_AT_Protocol::GetPrefNetParams", [&] {
        S_Answer answer;
        return Query(pErr, "AT+NTPR?", C_PrefNetSign, answer) && ParseAnswer_PrefNetParams(pErr, answer, pResult);
    });
}

bool T_GSM_AT_Protocol::SetPrefNet(TError& pErr, uint8_t pNet, uint8_t pStrongMode)
{
    return Run(pErr, L"T_GSM_AT_Protocol::SetPrefNet", [&] {
        AnsiString command = "AT+NTPR=" + std::to_string(pNet);
        // The strength is left out only when the version read at open holds C_FirmwareMark. An
        // empty version always gets it: "AT+NTPR=2,1" against "AT+NTPR=2".
        if (WareVersion.find(Str_ConvertToString(C_FirmwareMark)) == UnicodeString::npos)
            command += "," + std::to_string(pStrongMode);
        return SendAndWaitOK(pErr, command);
    });
}

bool T_GSM_AT_Protocol::FixSavedParams(TError& pErr)
{
    return Run(pErr, L"T_GSM_AT_Protocol::FixSavedParams", [&] { return SendAndWaitOK(pErr, "AT#PSAV"); });
}

bool T_GSM_AT_Protocol::RestartModem(TError& pErr)
{
    return Run(pErr, L"T_GSM_AT_Protocol::RestartModem", [&] {
        if (!SendCommand(pErr, "AT#RESTART"))
            return false;
        // A module that restarts may go before it answers.
        TError answerErr;
        S_Answer answer;
        // The outcome of the wait is ignored; sending the command is enough for success.
        ReceiveData_NT(answerErr, answer, C_AE_OkOrError);
        // The restarting module has no session left, so the close sends no AT#QUIT.
        FlagSessionOpened = false;
        return true;
    });
}

bool T_GSM_AT_Protocol::UpdateFirmWare(TError& pErr, const UnicodeString& pFileName)
{
    return Run(pErr, L"T_GSM_AT_Protocol::UpdateFirmWare", [&] { return UpdateFirmWare_NT(pErr, pFileName); });
}

bool T_GSM_AT_Protocol::UpdateFirmWare_NT(TError& pErr, const UnicodeString& pFileName)
{
    TSmartBuffer file;
    if (!LoadFirmwareFile(pErr, pFileName, file))
        return false;
    if (!SendCommand(pErr, C_UploadCommand) ||
        !WaitOK(pErr, L"Модем не переключился в режим передачи файла", C_UploadCommand))
        return false;
    // The module is the file's receiver now: no AT#QUIT for it.
    FlagSessionOpened = false;
    if (!WaitYModemStart(pErr))
        return false;
    // The receiver repeats its 'C' until the header comes; a silence here is no failure.
    TSmartBuffer drained;
    TError drainErr;
    if (!ReceiveData_YModem_NT(drainErr, drained) && !drainErr.IsTimeOut()) {
        pErr.Append(drainErr);
        return false;
    }
    TSmartBuffer packet;
    // Order: header, numbered blocks, then EOT, each acknowledged before the next is sent.
    YM_MakeHeader(static_cast<uint32_t>(file.size()), packet);
    if (!YM_SendPacket(pErr, packet, L"заголовок") || !YM_SendBuf(pErr, file))
        return false;
    packet.Clear();
    packet.Put_Byte(C_PS_EOT);
    if (!YM_SendPacket(pErr, packet, L"конец передачи"))
        return false;
    LogMes(L"Файл прошивки передан: " + Str_ToString_UInt(file.size()) + L" байт");

    // The pauses come from InitParams. The connection is closed and opened again, and a failed
    // reopen fails the upload even though the file was sent.
    Korvel::System::Sleep(InitParams.PauseAfterEOTMs);
    TError closeErr;
    CloseConnect_NT(closeErr);
    Korvel::System::Sleep(InitParams.PauseBeforeReopenMs);
    // OpenConnect assigns ConnectParams from its argument, so it is given a copy rather than the
    // member itself.
    const S_ConnectParams params = ConnectParams;
    if (!OpenConnect(pErr, params))
        return false;
    TError restartErr;
    // Its result is ignored: the upload counts as done once the session is open again.
    RestartModem(restartErr);
    return true;
}

bool T_GSM_AT_Protocol::LoadFirmwareFile(TError& pErr, const UnicodeString& pFileName, TSmartBuffer& pFile)
{
    const auto tooBig = [&pErr](uint64_t pSize) {
        pErr.Set_InvalidData(L"Файл слишком большой", Str_ToString_UInt(pSize) + L" байт, допустимо не больше " +
                                                           Str_ToString_UInt(C_GSM_AT_MaxFirmwareBytes));
        return false;
    };
    // The size first: a file too large is refused before it is read.
    uint64_t size = 0;
    // If the size cannot be taken, this check is skipped and the load decides.
    if (Korvel::System::File_GetSize(pFileName, size) && size > C_GSM_AT_MaxFirmwareBytes)
        return tooBig(size);
    // Asked for at most one byte past the limit, so a file that grew past it shows up in the check
    // below.
    if (!pFile.LoadFromFile(pErr, pFileName, 0, C_GSM_AT_MaxFirmwareBytes + 1))
        return false;
    if (pFile.empty()) {
        pErr.Set_InvalidData(L"Файл не содержит данных", pFileName);
        return false;
    }
    // The file grew after its size was taken.
    if (pFile.size() > C_GSM_AT_MaxFirmwareBytes)
        return tooBig(pFile.size());
    return true;
}

// ---------------------------------------------------------------------------------------------------------
// Exchange

bool T_GSM_AT_Protocol::SendCommand(TError& pErr, const AnsiString& pLine, const TSecretRanges& pSecret)
{
    if (!FlagSocketOpenned) {
        // The command without its arguments: never the password.
        pErr.Set_BadState(C_Text_NotOpen, Str_ConvertToString(pLine.substr(0, pLine.find('='))));
        return false;
    }
    // Stale bytes would otherwise be read as the start of this command's answer.
    if (!IPClient.ClearInputBuffer(pErr))
        return false;
    TSmartBuffer line;
    line.Put_StrAnsi(pLine);
    // The log text is built before the line end is added. The secret ranges count from the line's
    // first byte, so the added end does not move them.
    const UnicodeString logText = TextForLog(line, pSecret);
    line.Put_StrAnsi("\r\n");
    return SendData_NT(pErr, line, pSecret, logText);
}

bool T_GSM_AT_Protocol::SendData_NT(TError& pErr, TSmartBuffer& pData, const TSecretRanges& pSecret,
                                    const UnicodeString& pLogText)
{
    const TTimeMeterMilli timer;
    LogMes(L"SendData_NT: " + pLogText);
    const bool ok = IPClient.SendBytes(pErr, pData, pSecret);
    // The binary log is flushed after every send, not only at close.
    IPClient.FlushBinLog();
    LogResult(L"SendData_NT", ok, pErr, timer.End());
    return ok;
}

bool T_GSM_AT_Protocol::ReceiveData_NT(TError& pErr, S_Answer& pAnswer, E_AnswerEnd pEnd)
{
    // InputBuffer keeps the raw bytes of this answer for the log and for ChangeToATMode's error
    // details. pAnswer is not cleared, so rows add to what the caller passed in.
    InputBuffer.Clear();
    T_LineSplitter splitter;
    bool ok = true;
    bool complete = false;
    // Example: a read time-out of 10000 ms gives the whole answer 30000 ms. The deadline and the
    // size cap are checked before each one-byte read.
    const uint64_t deadlineMs = C_AnswerDeadlineReads * ConnectParams.TimeOutRead;
    const uint64_t started = Korvel::System::GetTickCount_Milli();
    while (ok && !complete) {
        if (Korvel::System::GetTickCount_Milli() - started > deadlineMs) {
            pErr.Set_TimeOut(L"Время ожидания ответа модема истекло",
                             L"ответ не завершён за " + Str_ToString_UInt(deadlineMs) + L" мс");
            ok = false;
        } else if (InputBuffer.size() >= C_GSM_AT_MaxAnswerBytes) {
            pErr.Set_ExchangeError(L"Слишком длинный ответ модема",
                                   L"нет OK или ERROR в " + Str_ToString_UInt(C_GSM_AT_MaxAnswerBytes) + L" байтах");
            ok = false;
        } else if (!IPClient.ReceiveBytes(pErr, InputBuffer, 1)) {
            ok = false;
        } else if (splitter.Put(InputBuffer.back(), pAnswer)) {
            // Complete on OK or ERROR, or, for C_AE_SessionLine, on a closed line holding the
            // session sign.
            complete = pAnswer.IsPresent_OK || pAnswer.IsPresent_Err ||
                       (pEnd == C_AE_SessionLine && splitter.LastLine().find(C_SessionSign) != AnsiString::npos);
        }
    }
    LogMes(L"ReceiveData_NT: принят пакет " + Str_ToString_UInt(InputBuffer.size()) + L" байт " +
           TextForLog(InputBuffer, {}));
    return ok;
}

bool T_GSM_AT_Protocol::ReceiveData_YModem_NT(TError& pErr, TSmartBuffer& pTarget)
{
    const std::size_t before = pTarget.size();
    // The first read waits up to the read time-out. Further bytes are read only while the socket
    // already holds some, up to the cap. Bytes are added to pTarget.
    bool ok = IPClient.ReceiveBytes(pErr, pTarget, 1);
    while (ok && pTarget.size() - before < C_GSM_AT_MaxAnswerBytes && Client()->IsSocketData())
        ok = IPClient.ReceiveBytes(pErr, pTarget, 1);
    LogMes(L"ReceiveData_YModem_NT: принято " + Str_ToString_UInt(pTarget.size() - before) + L" байт");
    return ok;
}

bool T_GSM_AT_Protocol::WaitOK(TError& pErr, const UnicodeString& pRefusal, const AnsiString& pCommand)
{
    S_Answer answer;
    if (!ReceiveData_NT(pErr, answer, C_AE_OkOrError))
        return false;
    if (answer.IsPresent_OK)
        return true;
    // An answer with ERROR ends here, with pRefusal as the text and the command as details.
    pErr.Set_ExchangeError(pRefusal, Str_ConvertToString(pCommand));
    return false;
}

bool T_GSM_AT_Protocol::SendAndWaitOK(TError& pErr, const AnsiString& pCommand)
{
    return SendCommand(pErr, pCommand) && WaitOK(pErr, L"Модем ответил ERROR на команду", pCommand);
}

bool T_GSM_AT_Protocol::Query(TError& pErr, const AnsiString& pCommand, const char* pSign, S_Answer& pAnswer)
{
    if (!SendCommand(pErr, pCommand))
        return false;
    TError receiveErr;
    if (ReceiveData_NT(receiveErr, pAnswer, C_AE_OkOrError))
        return true;
    // Some firmware leaves out the OK after the value.
    if (receiveErr.IsTimeOut() && FindRow(pAnswer, pSign) != nullptr) {
        LogMes(L"Ответ на " + Str_ConvertToString(pCommand) + L" принят без OK");
        return true;
    }
    pErr.Append(receiveErr);
    return false;
}

bool T_GSM_AT_Protocol::WaitYModemStart(TError& pErr)
{
    for (unsigned burst = 0; burst < C_YM_StartBursts; ++burst) {
        TSmartBuffer bytes;
        // Any failed read ends the upload, a time-out included. Bursts without a 'C' are used up;
        // after ten, the transfer starts anyway.
        if (!ReceiveData_YModem_NT(pErr, bytes))
            return false;
        if (IsStartBurst(bytes))
            return true;
    }
    LogMes(L"Модем не прислал 'C', передача начинается без него");
    return true;
}

bool T_GSM_AT_Protocol::YM_SendPacket(TError& pErr, TSmartBuffer& pPacket, const UnicodeString& pName)
{
    const UnicodeString logText = L"YMODEM, " + pName + L", " + Str_ToString_UInt(pPacket.size()) + L" байт";
    const T_YMSend send = [&](TError& pSendErr) {
        // What came before this send cannot answer it.
        return IPClient.ClearInputBuffer(pSendErr) && SendData_NT(pSendErr, pPacket, {}, logText);
    };
    const T_YMReceive receive = [this](TError& pReceiveErr, TSmartBuffer& pTarget) {
        return ReceiveData_YModem_NT(pReceiveErr, pTarget);
    };
    return YM_PacketExchange(pErr, send, receive);
}

bool T_GSM_AT_Protocol::YM_SendBuf(TError& pErr, const TSmartBuffer& pFile)
{
    TSmartBuffer packet;
    // Blocks are numbered from 1, because 0 is the header. Example: a 2500-byte file goes as
    // blocks 1, 2 and 3.
    uint8_t number = 1;
    for (std::size_t offset = 0; offset < pFile.size(); offset += C_YM_BlockData) {
        YM_MakeBlock(number, pFile, offset, packet);
        if (!YM_SendPacket(pErr, packet, L"блок " + Str_ToString_UInt(number)))
            return false;
        // After 255 comes 0.
        number = static_cast<uint8_t>(number + 1);
    }
    return true;
}

// ---------------------------------------------------------------------------------------------------------
// Log

void T_GSM_AT_Protocol::LogMes(const UnicodeString& pStr)
{
    // Dropped when Init got no parent log.
    if (Log)
        Log->Mes(pStr);
}

void T_GSM_AT_Protocol::LogErr(const UnicodeString& pStr)
{
    if (Log)
        Log->Err(pStr);
}

void T_GSM_AT_Protocol::LogResult(const UnicodeString& pMethod, bool pResult, const TError& pErr)
{
    ModemLog_Result(Log.get(), pMethod, pResult, pErr);
}

void T_GSM_AT_Protocol::LogResult(const UnicodeString& pMethod, bool pResult, const TError& pErr, uint64_t pMs)
{
    ModemLog_Result(Log.get(), pMethod, pResult, pErr, pMs);
}

} // namespace Korvel::Elmeter
