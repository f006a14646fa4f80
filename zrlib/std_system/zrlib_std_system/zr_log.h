#pragma once

// The hierarchical log. One master log owns the log files and a writer thread; every object
// that logs makes a child log of the log it is given, with a message prefix of its own. A line
// goes to the master's writer with the prefixes of the logs above it: "Master.Child.Grandchild: text"
// (a log composes its chain once, when it is attached).
//
// Secrets never reach a log in the clear: wrap a secret inside a text with SecretText (every
// text entering a log has its wrapped parts replaced by C_SecretMask), and hand the byte ranges
// of a dump that hold a secret to the Bin* overloads with TSecretRanges (those bytes are
// replaced by C_SecretByte before the dump is queued).
//
// Locking: the logs of one tree share one tree lock (shared for writing, exclusive for
// attaching and detaching); each log's MainMutex guards its children list and sign table, taken
// parent before child; the writer has its own mutex for the queued text. A log is attached to
// its parent before it gets children of its own.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <vector>

#include "zr_error.h"
#include "zr_limits.h"

namespace Korvel::System {

// A byte range of a binary dump that holds a secret.
struct S_SecretRange {
    std::size_t Offset = 0;
    std::size_t Length = 0;
};
using TSecretRanges = std::vector<S_SecretRange>;

class TLog {
public:
    class TLog_MainThread;
    class TLog_BINCapacitor;
    class TWatchdog;

    enum E_WorkMode { C_WM_NotInit = 0, C_WM_Master = 1, C_WM_Slave = 2 };
    enum E_Format { C_FRM_TEXTFILE_UTFWS = 1, C_FRM_TEXTFILE_UTF8B = 2, C_FRM_MEMORY = 3, C_FRM_Parent = 4 };
    enum E_FileNameMode { C_FNM_EveryHour = 1, C_FNM_EveryDay = 2, C_FNM_EveryMonth = 3 };
    enum E_HEXLayout { C_HL_NoASCII = 0, C_HL_ASCIINextLine = 1, C_HL_ASCIIRight = 2 };
    enum E_ConsoleMode { C_CM_Disabled = 0, C_CM_Enabled = 1, C_CM_Enabled_W = 2, C_CM_Enabled_E = 3 };
    enum E_WorkState { C_WS_NoInit = 0, C_WS_Enabled = 1, C_WS_Disabled = 2, C_WS_Error = 3 };
    enum E_MesTag {
        C_MT_None = 0,
        C_MT_BinSend = 1,
        C_MT_BinReceive = 2,
        C_MT_BinDump = 3,
        C_MT_MesNotify = 4,
        C_MT_MesWarning = 5,
        C_MT_MesError = 6,
        C_MT_Text = 7,
        C_MT_ENDBIN = 8,
        C_MT_MesDebug = 9
    };
    enum E_Levels : uint32_t {
        C_Lvl_Err = 1,
        C_Lvl_Wrn = 2,
        C_Lvl_Mes = 4,
        C_Lvl_Bin = 8,
        C_Lvl_Text = 16,
        C_Lvl_Dbg = 32,
        C_Lvl_NoLog = 0,
        C_Lvl_OnlyErr = 1,
        C_Lvl_ErrWrn = 3,
        C_Lvl_Std = 7,
        C_Lvl_Details = 31,
        C_Lvl_Debug = 63
    };

    // The writer's clocks: local wall time for line stamps and file names, milliseconds for
    // dump and delayed-line waits. Empty means the system clocks.
    using TWallClock = std::function<std::chrono::system_clock::time_point()>;
    using TTickClock = std::function<uint64_t()>;

    struct S_InitParams {
        E_WorkMode WorkMode = C_WM_Master;
        E_Format Format = C_FRM_TEXTFILE_UTFWS;
        UnicodeString LogPath;
        UnicodeString FilePrefix;
        E_FileNameMode FileNameMode = C_FNM_EveryHour;
        uint32_t MaxFileSizeBytes = C_Log_DefMaxFileSizeBytes;
        UnicodeString MesPrefix;
        TLog* Parent = nullptr;
        E_HEXLayout HEX_ASCII_Mode = C_HL_NoASCII;
        uint32_t HEX_ASCII_Width = C_Log_DefHexWidth;
        uint32_t HEX_MaxSize = C_Log_DefHexMaxSize;
        uint32_t BufInitialSize = C_Log_DefBufInitialSize;
        uint32_t BufMaxSize = C_Log_DefBufMaxSize;
        uint32_t DelayBINFlush = C_Log_DefDelayBinFlushMs;
        E_ConsoleMode ConsoleMode = C_CM_Enabled;
        UnicodeString LevelSign;
        TWallClock WallClock;
        TTickClock TickClock;
        // False leaves the writer without a thread: passes run by WriterPass and at destruction.
        bool StartWriterThread = true;
    };

    struct S_SignInfo {
        UnicodeString LevelSign;
        uint32_t Level = C_Log_DefLevel;
    };

    static constexpr wchar_t C_SecretOpen = 0xE000;
    static constexpr wchar_t C_SecretClose = 0xE001;
    static constexpr const wchar_t* C_SecretMask = L"********";
    static constexpr unsigned char C_SecretByte = '*';

    // Settings of the application log: hourly UTF-8 files "OvraMeter_..." in the folder "log"
    // under pBaseFolder (empty: the current directory), messages prefixed "Приложение".
    static S_InitParams AppLogParams(const UnicodeString& pBaseFolder);
    // pSecret marked for masking; it can be embedded anywhere in a text handed to a log.
    static UnicodeString SecretText(const UnicodeString& pSecret);
    // pStr with every marked part replaced by C_SecretMask (an unclosed mark masks to the end).
    static UnicodeString MaskSecrets(const UnicodeString& pStr);

    TLog();
    TLog(TLog* pParent, const UnicodeString& pMesPrefix);
    TLog(TLog* pParent, const UnicodeString& pMesPrefix, const UnicodeString& pSignLevel);
    TLog(const UnicodeString& pLogPath, const UnicodeString& pFilePrfix, const UnicodeString& pMesPrefix);
    TLog(unsigned pMaxSizeKb, const UnicodeString& pMesPrefix);
    TLog(const TLog&) = delete;
    TLog& operator=(const TLog&) = delete;
    ~TLog();

    bool Init(TError& pErr, const S_InitParams& pInitParams);

    void Err(const UnicodeString& pStr, bool pCon = false);
    void Wrn(const UnicodeString& pStr, bool pCon = false);
    void Mes(const UnicodeString& pStr, bool pCon = false);
    void Dbg(const UnicodeString& pStr, bool pCon = false);
    void BinSend(const UnicodeString& pStr, const TByteVector& pBinData, bool pCon = false);
    void BinSend(const UnicodeString& pStr, const TByteVector& pBinData, const TSecretRanges& pSecrets,
                 bool pCon = false);
    void BinReceive(const UnicodeString& pStr, const TByteVector& pBinData, bool pCon = false);
    void BinReceive(const UnicodeString& pStr, const TByteVector& pBinData, const TSecretRanges& pSecrets,
                    bool pCon = false);
    void Bin(const UnicodeString& pStr, const TByteVector& pData, bool pCon = false);
    void Bin(const UnicodeString& pStr, const TByteVector& pData, const TSecretRanges& pSecrets, bool pCon = false);
    void Text(const UnicodeString& pStr, const UnicodeString& pData, bool pWithConsole = false);
    void Text(const UnicodeString& pStr, const std::vector<UnicodeString>& pData, bool pWithConsole = false);

    void BinFlush();
    // A delayed error line, written only if not dropped within pWaitTimeMS; 0 = not registered. A line armed
    // again and again (around every call-back of a transfer) is cheaper as a TWatchdog.
    uint64_t ErrDelay(const UnicodeString& pStr, unsigned pWaitTimeMS);
    bool ErrDelayDrop(uint64_t pID);
    bool GetConsole(UnicodeString& pStrings, bool pClearBefore);
    bool SetLogLevel(const UnicodeString& pSign, unsigned pLevel);
    bool AddSignLevel(const UnicodeString& pSignature, unsigned& pCurLevel);
    bool AddSlave(TLog* pSlave, const S_InitParams& pInitParams);
    // Detach a child from its parent: both ends forget each other under the tree lock, and the child's
    // pending dump is written out. The child keeps working but its lines go nowhere.
    void ClearSlave(TLog* pSlave);
    void ClearParent();
    bool GetLogSign(std::vector<UnicodeString>& pResult) const;
    // One writer pass on the calling thread: due dumps, one due delayed line, the file write.
    void WriterPass();

    E_WorkState GetWorkState() const { return pvCurState; }
    E_WorkMode GetWorkMode() const { return pvWorkMode; }
    uint32_t GetLogLevel() const { return CurLogLevel; }

private:
    // One watchdog's line and its deadline, read by the writer under its mutex and armed without it.
    struct S_Watch {
        std::shared_ptr<const UnicodeString> Text; // the whole line after the tag and the time
        const TLog* Source = nullptr;
        std::atomic<uint64_t> Due{0};              // the tick count past which the line is written; 0: not armed
    };
    // What a watchdog needs of the writer it reports to, kept while either of them is there.
    struct S_WatchHub;

    // The prefixes a line of this log carries: the whole chain from the master down ("Master.Child"), and
    // the part below the master ("Child"), which a delayed line shows after the master's "!!! WD ...".
    // Fixed when the log is attached. Queued lines point at it; a log that can no longer reach the writer hands
    // it over until they are written.
    struct S_LinePrefix {
        UnicodeString Line;
        UnicodeString BelowRoot;
        // Line as the files of a UTF-8 log store it.
        AnsiString LineUtf8;
    };
    static std::shared_ptr<const S_LinePrefix> MakePrefix(UnicodeString pLine, UnicodeString pBelowRoot);
    // Appends pStr to pOut with every marked part replaced by C_SecretMask.
    static void AppendMaskedSecrets(UnicodeString& pOut, const UnicodeString& pStr);
    // Which logs on the way up must be in order for the writer to be reached.
    enum E_Reach { C_Reach_Working, C_Reach_NotDestroying, C_Reach_Any };

    std::mutex MainMutex;
    S_InitParams InitParams;
    std::atomic<E_WorkMode> pvWorkMode{C_WM_NotInit};
    std::unique_ptr<TLog_MainThread> pvThr;
    std::map<UnicodeString, S_SignInfo> SignInfo;
    std::vector<TLog*> pvSlaveList;
    std::atomic<bool> IsDestroing{false};
    std::atomic<E_WorkState> pvCurState{C_WS_NoInit};
    std::atomic<uint32_t> CurLogLevel{C_Log_DefLevel};
    std::shared_ptr<std::shared_mutex> pvTreeMutex;
    std::shared_ptr<const S_LinePrefix> pvPrefix;
    // The text of the delayed line last asked for, composed once for the many times a watchdog is armed.
    std::mutex pvDelayTextMutex;
    UnicodeString pvDelayAsked;
    unsigned pvDelayWaitMs = 0;
    std::shared_ptr<const UnicodeString> pvDelayText;

    bool IsWorking() const { return !IsDestroing && pvCurState == C_WS_Enabled; }
    void Line(E_MesTag pTag, const UnicodeString& pStr, bool pCon);
    void BinEntry(E_MesTag pTag, const UnicodeString& pStr, const TByteVector& pData, const TSecretRanges& pSecrets,
                  bool pCon);
    std::shared_ptr<const UnicodeString> DelayText(const TLog_MainThread& pWriter, const UnicodeString& pStr,
                                                   unsigned pWaitTimeMS);

    // Callers hold the tree lock shared.
    TLog_MainThread* Writer_NL(E_Reach pReach) const;
    void Line_NL(E_MesTag pTag, const UnicodeString& pStr, bool pCon);
    // Callers hold the tree lock exclusively.
    bool RemoveSlave_NL(TLog* pSlave);
    void Detach_NL();
    // pLog and every log below it no longer reach pWriter: their pending dumps go out, and their prefixes stay
    // with the writer until their queued lines are written.
    static void CloseSources_NL(TLog_MainThread& pWriter, TLog& pLog);
    bool AddSignLevel_NL(const UnicodeString& pSignature, unsigned& pCurLevel);
    bool SetLogLevel_NL(const UnicodeString& pSign, unsigned pLevel);
};

// The delayed error line of ErrDelay for one text armed and dropped over and over, as around every call-back
// of a transfer: arming and dropping take no lock and queue nothing. The line is the one ErrDelay would write.
// It reports to the writer the log reaches when the watchdog is made; made on a log that reaches none (or
// null), it does nothing. One thread at a time arms and drops it; the log may go before it.
class TLog::TWatchdog {
public:
    // pWaitTimeMS as ErrDelay takes it, at least 1.
    TWatchdog(TLog* pLog, const UnicodeString& pStr, unsigned pWaitTimeMS);
    ~TWatchdog();
    TWatchdog(const TWatchdog&) = delete;
    TWatchdog& operator=(const TWatchdog&) = delete;

    // The line falls due pWaitTimeMS from now unless dropped before.
    void Arm();
    // True when the armed line had not been written yet; it will not be.
    bool Drop();

private:
    S_Watch pvWatch;
    unsigned pvWaitMs = 0;
    std::shared_ptr<S_WatchHub> pvHub; // null: reports nowhere
};

} // namespace Korvel::System
