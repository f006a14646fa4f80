#pragma once

// The engine's client of a cellular communication module (GSM or NB-IoT) that takes AT commands over TCP:
// the escape from transparent mode into a command session, the login, the firmware version, the restart
// and network-preference parameters, saving them, a restart, and a firmware upload by YMODEM. It runs on
// the engine's worker thread only, without locks or threads of its own.
//
// Answers: an answer is complete only at the end of a line "OK" or "ERROR" (the escape's also at a
// "session started" line); until then the receive keeps reading, each wait bounded by the read time-out,
// at most C_GSM_AT_MaxAnswerBytes. The input is emptied before every command, so an answer that came late
// never confirms a later command.
//
// The service password comes with the connection parameters, never from this code; it is sent only
// after it passed the checks of OpenConnect, and it reaches the log masked, in the text lines and in the
// wire dump alike.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "values/zr_connectparams.h"
#include "zr_elmeter_limits.h"
#include "zr_error.h"
#include "zr_log.h"
#include "zr_smartbuffer.h"
#include "zr_strings.h"
#include "transport/zr_trprwrapper.h"

namespace Korvel::Elmeter {

class T_MeterExchangeStatistic;
class T_TrPr_IPClient;
class TSupportSys;

class T_GSM_AT_Protocol {
public:
    struct S_InitParams {
        Korvel::System::TLog* ParentLog = nullptr;
        // Counts the traffic and answers the cancel question; may be null.
        T_MeterExchangeStatistic* StatObject = nullptr;
        // The engine's reference data; kept, not used.
        TSupportSys* Informer = nullptr;
        // Pauses after a firmware upload ended, milliseconds: before the close and before the reopen.
        unsigned PauseAfterEOTMs = C_GSM_AT_PauseAfterEOTMs;
        unsigned PauseBeforeReopenMs = C_GSM_AT_PauseBeforeReopenMs;
    };

    struct S_ConnectParams {
        Korvel::System::AnsiString Addr;
        // As wide as the connection record's: the TCP client refuses a number above 65535, which a
        // narrower field would wrap into another port.
        uint32_t Port = 0;
        uint32_t TimeOutRead = C_GSM_AT_DefTimeOutMs;
        uint32_t TimeOutConnect = C_GSM_AT_DefTimeOutMs;
        // The module's service password: printable ASCII without a double quote (see CheckPassword).
        Korvel::System::UnicodeString Password;
    };

    // One answer of the module: whether an "OK" and an "ERROR" line came, and the other lines.
    struct S_Answer {
        bool IsPresent_OK = false;
        bool IsPresent_Err = false;
        std::vector<Korvel::System::AnsiString> Rows;
    };

    // Splits received bytes into lines as they come: a byte above 31 belongs to a line, any other ends it.
    // Text after the last line end belongs to no line.
    class T_LineSplitter {
    public:
        // True when pByte ended a line that was not empty; the line is then in pAnswer and in LastLine().
        bool Put(uint8_t pByte, S_Answer& pAnswer);
        const Korvel::System::AnsiString& LastLine() const { return pvLastLine; }

    private:
        Korvel::System::AnsiString pvLine;
        Korvel::System::AnsiString pvLastLine;
    };

    struct S_RestartParams {
        int RestartMode = -1;
        // Seconds.
        uint32_t RestartDelay = 0;
    };

    struct S_PrefNet {
        int PrefNet = -1;
        int PrefMode = -1;
    };

    // The bytes of YMODEM.
    enum E_ProtoSymbols : uint8_t {
        C_PS_SOH = 1,
        C_PS_STX = 2,
        C_PS_EOT = 4,
        C_PS_ACK = 6,
        C_PS_NAK = 21,
        C_PS_CAN = 24,
        C_PS_Start = 67,
    };

    // One send of a YMODEM packet, and one receive of answer bytes (at least one byte, appended).
    using T_YMSend = std::function<bool(Korvel::System::TError&)>;
    using T_YMReceive = std::function<bool(Korvel::System::TError&, Korvel::System::TSmartBuffer&)>;

    // Learnt when the session opened; read by the command executors.
    Korvel::System::UnicodeString CurrentIMEI;
    uint64_t UpTime = 0;
    Korvel::System::UnicodeString WareVersion;

    T_GSM_AT_Protocol();
    ~T_GSM_AT_Protocol();
    T_GSM_AT_Protocol(const T_GSM_AT_Protocol&) = delete;
    T_GSM_AT_Protocol& operator=(const T_GSM_AT_Protocol&) = delete;

    // Once per handler.
    bool Init(Korvel::System::TError& pErr, const S_InitParams& pParams);
    // TCP connect, command session, login, firmware version. A password that cannot be sent fails the
    // open before anything is; a failed open closes the connection.
    bool OpenConnect(Korvel::System::TError& pErr, const S_ConnectParams& pParams);
    // Leaves the command session ("AT#QUIT") when one is open and closes the connection.
    bool CloseConnect(Korvel::System::TError& pErr);
    bool GetRestartParams(Korvel::System::TError& pErr, S_RestartParams& pResult);
    bool SetRestartParams(Korvel::System::TError& pErr, unsigned pSeconds, uint8_t pMode);
    bool GetPrefNetParams(Korvel::System::TError& pErr, S_PrefNet& pResult);
    // Firmware with the mark C_FirmwareMark takes the network alone.
    bool SetPrefNet(Korvel::System::TError& pErr, uint8_t pNet, uint8_t pStrongMode);
    bool FixSavedParams(Korvel::System::TError& pErr);
    // The result is that of the send: a module that restarts may not answer.
    bool RestartModem(Korvel::System::TError& pErr);
    // Uploads the file by YMODEM, then reopens the session and restarts the module; the result is that
    // of the reopening.
    bool UpdateFirmWare(Korvel::System::TError& pErr, const Korvel::System::UnicodeString& pFileName);

    bool IsSocketOpened() const { return FlagSocketOpenned; }
    bool IsSessionOpened() const { return FlagSessionOpened; }

    // ---- what the module says, parsed; each leaves its target as it was on failure ----
    static constexpr const char* C_FirmwareMark = "Q7105";
    static void SplitAnswer(const uint8_t* pData, std::size_t pCount, S_Answer& pAnswer);
    // The session line's IMEI digits and up-time; always succeeds (empty and 0 where nothing is found).
    static void ParseAnswer_IMEI_UpTime(const Korvel::System::AnsiString& pLine, Korvel::System::UnicodeString& pIMEI,
                                        uint64_t& pUpTime);
    // The text after "CRSV=" in the first line holding it; empty without one.
    static Korvel::System::UnicodeString ParseAnswer_WareVersion(const S_Answer& pAnswer);
    static bool ParseAnswer_RestartParams(Korvel::System::TError& pErr, const S_Answer& pAnswer,
                                          S_RestartParams& pResult);
    static bool ParseAnswer_PrefNetParams(Korvel::System::TError& pErr, const S_Answer& pAnswer, S_PrefNet& pResult);
    // The first line holding pSign, or null.
    static const Korvel::System::AnsiString* FindRow(const S_Answer& pAnswer, const char* pSign);
    // False, with the reason, for an empty password, one with a character outside printable ASCII, or one
    // holding a double quote: it could not stand between the quotes of the login line.
    static bool CheckPassword(Korvel::System::TError& pErr, const Korvel::System::UnicodeString& pPassword);

    // ---- YMODEM ----
    // The header packet: "update", two zero bytes, the size in decimal, zero bytes to 128, the CRC.
    static void YM_MakeHeader(uint32_t pFileSize, Korvel::System::TSmartBuffer& pPacket);
    // Data block pNumber from pFile at pOffset, filled up with 0x1A.
    static void YM_MakeBlock(uint8_t pNumber, const Korvel::System::TSmartBuffer& pFile, std::size_t pOffset,
                             Korvel::System::TSmartBuffer& pPacket);
    // One packet to the receiver: sent up to three times, until an ACK; a NAK or a silence sends again,
    // 04 aborts, other bytes are skipped.
    static bool YM_PacketExchange(Korvel::System::TError& pErr, const T_YMSend& pSend, const T_YMReceive& pReceive);

private:
    // What completes an answer.
    enum E_AnswerEnd { C_AE_OkOrError, C_AE_SessionLine };

    // The bytes of the last receive.
    Korvel::System::TSmartBuffer InputBuffer;
    S_ConnectParams ConnectParams;
    S_InitParams InitParams;
    // Declared before the TCP client, whose log is its child and whose record it is.
    std::unique_ptr<Korvel::System::TLog> Log;
    T_ConnectParams IPClientConnectParams;
    // The TCP client, in a transport holder of its own: the holder writes the wire dump, the password
    // masked.
    T_TrPrWrapper IPClient;
    bool FlagInit = false;
    bool FlagSocketOpenned = false;
    bool FlagSessionOpened = false;

    bool CheckInit(Korvel::System::TError& pErr, const wchar_t* pMethod) const;
    // A public operation: the initialisation checked, an exception made an error naming pMethod.
    template <class TBody>
    bool Run(Korvel::System::TError& pErr, const wchar_t* pMethod, TBody pBody);
    bool OpenConnect_NT(Korvel::System::TError& pErr);
    bool ChangeToATMode(Korvel::System::TError& pErr);
    bool OpenATSession(Korvel::System::TError& pErr);
    bool LoadFWVersion(Korvel::System::TError& pErr);
    bool CloseConnect_NT(Korvel::System::TError& pErr);
    bool UpdateFirmWare_NT(Korvel::System::TError& pErr, const Korvel::System::UnicodeString& pFileName);
    bool LoadFirmwareFile(Korvel::System::TError& pErr, const Korvel::System::UnicodeString& pFileName,
                          Korvel::System::TSmartBuffer& pFile);

    T_TrPr_IPClient* Client() const;
    // Empties the input, then sends pLine and CR LF; pSecret marks the bytes of pLine to mask.
    bool SendCommand(Korvel::System::TError& pErr, const Korvel::System::AnsiString& pLine,
                     const TSecretRanges& pSecret = {});
    bool SendData_NT(Korvel::System::TError& pErr, Korvel::System::TSmartBuffer& pData, const TSecretRanges& pSecret,
                     const Korvel::System::UnicodeString& pLogText);
    // Adds to pAnswer until it is complete; false on a failed wait (pAnswer keeps what came) or an answer
    // longer than C_GSM_AT_MaxAnswerBytes.
    bool ReceiveData_NT(Korvel::System::TError& pErr, S_Answer& pAnswer, E_AnswerEnd pEnd);
    // At least one byte, then every byte already waiting.
    bool ReceiveData_YModem_NT(Korvel::System::TError& pErr, Korvel::System::TSmartBuffer& pTarget);
    // One answer that must hold "OK"; "ERROR" fails with pRefusal.
    bool WaitOK(Korvel::System::TError& pErr, const Korvel::System::UnicodeString& pRefusal,
                const Korvel::System::AnsiString& pCommand);
    bool SendAndWaitOK(Korvel::System::TError& pErr, const Korvel::System::AnsiString& pCommand);
    // A query whose answer line (pSign) counts even when the OK never comes.
    bool Query(Korvel::System::TError& pErr, const Korvel::System::AnsiString& pCommand, const char* pSign,
               S_Answer& pAnswer);
    bool WaitYModemStart(Korvel::System::TError& pErr);
    bool YM_SendPacket(Korvel::System::TError& pErr, Korvel::System::TSmartBuffer& pPacket,
                       const Korvel::System::UnicodeString& pName);
    bool YM_SendBuf(Korvel::System::TError& pErr, const Korvel::System::TSmartBuffer& pFile);

    void LogMes(const Korvel::System::UnicodeString& pStr);
    void LogErr(const Korvel::System::UnicodeString& pStr);
    // "<method>: OK" as a notice, or "<method> ERR <error>" as an error line.
    void LogResult(const Korvel::System::UnicodeString& pMethod, bool pResult, const Korvel::System::TError& pErr);
    // "<method>: OK (<n> мс)" or "<method>: ERR (<n> мс) <error>", both notices.
    void LogResult(const Korvel::System::UnicodeString& pMethod, bool pResult, const Korvel::System::TError& pErr,
                   uint64_t pMs);
};

} // namespace Korvel::Elmeter
