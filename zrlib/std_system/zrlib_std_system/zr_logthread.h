#pragma once

// The writer of a master log. The lines of the master and all its children are queued here under one
// mutex as records (the text as given, the prefix of the source log, the time); the writer thread formats
// them, binary dumps included, and appends them to the current log file, so a producer only appends a
// record. The thread sleeps on a condition variable until there are lines to write, a binary dump or a
// delayed error line falls due, the next file period begins or it is asked to stop; a producer wakes it only
// when its work is due before the writer would wake by itself. After a write it gathers lines for a moment,
// so a burst becomes few file writes. An idle log touches no file within a period; the file of a new period
// is created, holding its byte-order mark, as the period begins.
//
// No line is lost to a full queue while the writer thread runs: a producer that finds the queue full waits
// until the writer has taken it (at most C_Log_MaxRoomWaitMs). A memory log, or a writer without its
// thread, drops the lines past the limit instead.

#include <chrono>
#include <condition_variable>
#include <limits>
#include <vector>

#include "zr_log.h"
#include "zr_thread.h"

namespace Korvel::System {

// One binary dump being collected for one source log.
class TLog::TLog_BINCapacitor {
public:
    const TLog* Owner = nullptr;
    UnicodeString Header;
    std::shared_ptr<const S_LinePrefix> Prefix;
    uint64_t StartTicks = 0;
    E_MesTag Direct = C_MT_None;
    bool Console = true;
    TByteVector Data;        // the bytes kept for the rendering (at most the shown size)
    uint64_t TotalBytes = 0; // every byte of the dump, shown in its header
    int32_t DelayFlush = -1; // below 1: the log's DelayBINFlush applies
    uint64_t InspectCount = 0;
};

class TLog::TLog_MainThread : public TThread {
public:
    struct S_DelayMes {
        E_MesTag Tag = C_MT_MesError;
        std::shared_ptr<const UnicodeString> Mes;
        uint64_t TicksWait = 0; // tick count at which the line falls due
        uint64_t Ticks = 0;     // the wait asked for
        uint64_t ID = 0;
        bool WithConsole = true;
    };

    explicit TLog_MainThread(const S_InitParams& pInitParams);
    ~TLog_MainThread() override;

    // pPrefix is the source log's prefix; the line is "<prefix>: <pStr>".
    void Mes(const TLog* pSrc, E_MesTag pTag, const std::shared_ptr<const S_LinePrefix>& pPrefix, UnicodeString pStr,
             bool pWithConsole);
    // A text block: the line "<prefix><pStr>", then the body unchanged.
    void Text(const TLog* pSrc, const std::shared_ptr<const S_LinePrefix>& pPrefix, UnicodeString pStr,
              UnicodeString pData, bool pWithConsole);
    void Text(const TLog* pSrc, const std::shared_ptr<const S_LinePrefix>& pPrefix, UnicodeString pStr,
              std::vector<UnicodeString> pData, bool pWithConsole);
    // pHeader counts only for the first call of a dump; its secrets are masked then.
    void Bin(const TLog* pOwner, E_MesTag pTag, const std::shared_ptr<const S_LinePrefix>& pPrefix,
             const UnicodeString& pHeader, const TByteVector& pBytes, bool pWithConsole);
    void BinaryFlush(bool pAlways);
    // Writes out the pending dump of a log that goes away and forgets it.
    void SourceClosed(const TLog* pSrc);
    // pStr is the whole line after the tag and the time.
    uint64_t ErrDelay(std::shared_ptr<const UnicodeString> pStr, unsigned pWaitTimeMS);
    bool ErrDelayDrop(uint64_t pID);
    bool GetConsole(UnicodeString& pStrings, bool pClearBefore);
    // One pass; the last one writes every pending dump and drops the delayed lines. True when it
    // had text for the file.
    bool Pass(bool pLast);

    // The message prefix of the master log.
    const UnicodeString& MasterPrefix() const { return InitParams.MesPrefix; }
    // The file the next pass writes to, with its size; false when every candidate is full.
    bool GetCurrentFileName(UnicodeString& pFileName, uint64_t& pSize) const;

protected:
    void Execute() override;
    void VM_WakeUp() override;

private:
    enum E_EntryKind {
        C_EK_Line,       // "<tag> <time> <prefix>: <text>"
        C_EK_TextHeader, // "<tag> <time> <prefix><text>"
        C_EK_Whole,      // "<tag> <time> <text>"
        C_EK_Body,       // the text unchanged
        C_EK_Dump,       // header line, hex line, end line
    };

    // One queued line, block body or finished dump, formatted by the writer.
    struct S_Entry {
        E_EntryKind Kind = C_EK_Line;
        E_MesTag Tag = C_MT_None;
        std::chrono::system_clock::time_point Wall; // the time the line shows; of a dump: when it ended
        std::shared_ptr<const S_LinePrefix> Prefix;
        UnicodeString Text; // of a dump: its header
        TByteVector Data;
        uint64_t TotalBytes = 0;
        uint64_t AgeMs = 0;
        uint64_t InspectCount = 0;
    };

    // The text of the local time of the last stamped second, reused within that second.
    struct S_StampCache {
        int64_t Second = std::numeric_limits<int64_t>::min();
        UnicodeString Text; // "YYYY-MM-DD hh:mm:ss."
    };

    std::mutex MainMutex;
    S_InitParams InitParams;
    std::vector<S_Entry> WorkVector;
    std::size_t pvQueuedChars = 0; // about the characters WorkVector will take in the file
    std::vector<S_Entry> TempVector; // the writer thread's alone, as the text below
    UnicodeString TempText;
    TByteVector pvFileBytes; // the writer thread's: TempText as the file stores it
    UnicodeString ConsoleVector;
    S_StampCache pvConsoleStamps; // under MainMutex
    S_StampCache pvFileStamps;    // the writer thread's
    std::map<const TLog*, std::unique_ptr<TLog_BINCapacitor>> BinStorage;
    std::vector<S_DelayMes> DelayMesList;
    uint64_t pvNextDelayID = 1;
    std::mutex pvPassMutex; // one pass at a time: the thread's or WriterPass's
    std::condition_variable pvWake;
    std::condition_variable pvRoom; // the queue was taken: a producer waiting for room goes on
    bool pvRecheck = false;         // under MainMutex: work due before the writer would wake by itself
    uint64_t pvWakeAt = 0;          // under MainMutex: the tick the sleeping writer wakes at; 0 while it works
    UnicodeString pvLastFileBase;   // under pvPassMutex: the period of the file last written

    std::chrono::system_clock::time_point WallNow() const;
    uint64_t TicksNow() const;
    bool IsFileFormat() const;

    // The file name of the current period, without folder, number and extension.
    UnicodeString CurrentBaseName() const;
    std::chrono::milliseconds TimeToNextPeriod() const;

    void Render(const S_Entry& pEntry, UnicodeString& pOut, S_StampCache& pStamps) const;
    void RenderHead(E_MesTag pTag, std::chrono::system_clock::time_point pWall, UnicodeString& pOut,
                    S_StampCache& pStamps) const;
    std::size_t Chars(const S_Entry& pEntry) const;

    // Callers hold MainMutex; pLock is that lock where a producer may wait for room, letting it go meanwhile.
    void NoteDue_NT(uint64_t pDueTicks);
    bool IsFull_NT() const;
    bool Fits_NT(const S_Entry& pEntry) const;
    // False when the entry was dropped for want of room.
    bool Push_NT(S_Entry pEntry, bool pWithConsole);
    bool PushWaiting_NT(std::unique_lock<std::mutex>& pLock, S_Entry pEntry, bool pWithConsole);
    std::chrono::milliseconds TimeToNextWork_NT() const;
    TLog_BINCapacitor& Capacitor_NT(const TLog* pOwner);
    // The pending dump as an entry when its time has come (always with pAlways); the capacitor is then reset.
    bool TakeDump_NT(TLog_BINCapacitor& pCap, bool pAlways, S_Entry& pEntry, bool& pWithConsole);
    void FlushOwner_NT(std::unique_lock<std::mutex>& pLock, const TLog* pSrc);
    void WriteDueDelayed_NT();
    static S_Entry TextHeader(const std::shared_ptr<const S_LinePrefix>& pPrefix, UnicodeString pStr);
    static S_Entry Body(UnicodeString pText);

    void WriteFile();
    void WaitForWork(bool pHadText);
};

} // namespace Korvel::System
