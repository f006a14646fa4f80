#pragma once

// The writer of a master log. The lines of the master and all its children are queued here under one
// mutex as records (the prefix of the source log, the time, where the text lies in the queue's text); the
// writer thread formats them, binary dumps included, straight into the file's encoding and appends them to
// the current log file, so a producer only appends its text and a record. The thread sleeps on a condition
// variable until there are lines to write, a binary dump or a delayed error line falls due, the next file
// period begins or it is asked to stop; a producer wakes it only when its work is due before the writer would
// wake by itself. After a write it gathers lines for a moment, so a burst becomes few file writes. An idle log touches no file within a period; the file of a new period
// is created, holding its byte-order mark, as the period begins.
//
// No line is lost to a full queue while the writer thread runs: a producer that finds the queue full waits
// until the writer has taken it (at most C_Log_MaxRoomWaitMs). A memory log, or a writer without its
// thread, drops the lines past the limit instead.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "zr_log.h"
#include "zr_thread.h"

namespace Korvel::System {

// Shared by a writer and the watchdogs reporting to it, so that neither outlives what it uses of the other.
struct TLog::S_WatchHub {
    TTickClock TickClock; // the writer's
    // Guards Writer, which is null once the writer has gone; taken before the writer's mutex.
    std::mutex Mutex;
    TLog_MainThread* Writer = nullptr;
    // The tick count the sleeping writer wakes at; 0 while it works; the largest value while it is about to
    // sleep and still looking at the watchdogs.
    std::atomic<uint64_t> SleepUntil{0};

    uint64_t TicksNow() const;
};

// One binary dump being collected for one source log.
class TLog::TLog_BINCapacitor {
public:
    const TLog* Owner = nullptr;
    UnicodeString Header;
    const S_LinePrefix* Prefix = nullptr;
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

    // pPrefix is the source log's; the line is "<prefix>: <pStr>", pStr's secrets masked.
    void Mes(const TLog* pSrc, E_MesTag pTag, const S_LinePrefix& pPrefix, const UnicodeString& pStr,
             bool pWithConsole);
    // A text block: the line "<prefix><pStr>", then the body unchanged (both masked already).
    void Text(const TLog* pSrc, const S_LinePrefix& pPrefix, const UnicodeString& pStr, const UnicodeString& pData,
              bool pWithConsole);
    void Text(const TLog* pSrc, const S_LinePrefix& pPrefix, const UnicodeString& pStr,
              const std::vector<UnicodeString>& pData, bool pWithConsole);
    // pHeader counts only for the first call of a dump; its secrets are masked then.
    void Bin(const TLog* pOwner, E_MesTag pTag, const S_LinePrefix& pPrefix, const UnicodeString& pHeader,
             const TByteVector& pBytes, bool pWithConsole);
    void BinaryFlush(bool pAlways);
    // A log that goes away, or can no longer reach this writer: its pending dump is written out and its
    // prefix, pPrefix, kept until its last lines are written.
    void SourceClosed(const TLog* pSrc, std::shared_ptr<const S_LinePrefix> pPrefix);
    // pStr is the whole line after the tag and the time.
    uint64_t ErrDelay(std::shared_ptr<const UnicodeString> pStr, unsigned pWaitTimeMS);
    bool ErrDelayDrop(uint64_t pID);
    // A watchdog reports here from now on, until removed or its source log is closed; it keeps the hub.
    std::shared_ptr<S_WatchHub> AddWatch(S_Watch& pWatch);
    void RemoveWatch(const S_Watch& pWatch);
    // An armed watchdog falls due at pDueTicks: the sleeping writer wakes for it if it would wake later.
    void WakeFor(uint64_t pDueTicks);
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

    // One queued line, block body or finished dump, formatted by the writer. Its text (of a dump: the header)
    // and the bytes of a dump lie in the queue's text and bytes, where producers append them: a line costs the
    // producer no allocation of its own.
    struct S_Entry {
        E_EntryKind Kind = C_EK_Line;
        E_MesTag Tag = C_MT_None;
        std::chrono::system_clock::time_point Wall; // the time the line shows; of a dump: when it ended
        const S_LinePrefix* Prefix = nullptr;
        std::size_t TextAt = 0;
        std::size_t TextLength = 0;
        std::size_t DataAt = 0;
        std::size_t DataLength = 0;
        uint64_t TotalBytes = 0;
        uint64_t AgeMs = 0;
        uint64_t InspectCount = 0;
    };

    // The queue: entries with the text and bytes they refer to.
    struct S_Queue {
        std::vector<S_Entry> Entries;
        UnicodeString Text;
        TByteVector Bytes;

        void Clear();
    };

    // What one renderer keeps between entries: the text of the local time of the last stamped second, reused
    // within that second, the head of the line being rendered, and the bytes and hex lines of a dump shown with
    // its ASCII.
    struct S_RenderState {
        int64_t Second = std::numeric_limits<int64_t>::min();
        std::string Stamp; // "YYYY-MM-DD hh:mm:ss."
        std::string Head;  // the tag and the time of the line being rendered
        TByteVector DumpBytes;
        UnicodeString HexText;
    };

    std::mutex MainMutex;
    S_InitParams InitParams;
    S_Queue WorkVector;            // under MainMutex: what producers append to
    std::size_t pvQueuedChars = 0; // about the characters WorkVector will take in the file
    S_Queue TempVector;            // the writer thread's alone, as the members below: the queue taken
    TByteVector pvFileBytes;       // TempVector rendered as the file stores it
    UnicodeString ConsoleVector;
    S_RenderState pvConsoleRender; // under MainMutex
    S_RenderState pvFileRender;    // the writer thread's
    std::map<const TLog*, std::unique_ptr<TLog_BINCapacitor>> BinStorage;
    // Under MainMutex: the prefixes of logs gone, kept until the pass that takes their last lines.
    std::vector<std::shared_ptr<const S_LinePrefix>> pvRetired;
    std::vector<S_DelayMes> DelayMesList;
    uint64_t pvNextDelayID = 1;
    std::shared_ptr<S_WatchHub> pvWatchHub;
    std::vector<S_Watch*> pvWatches; // under MainMutex
    std::mutex pvPassMutex; // one pass at a time: the thread's or WriterPass's
    std::condition_variable pvWake;
    std::condition_variable pvRoom; // the queue was taken: a producer waiting for room goes on
    bool pvRecheck = false;         // under MainMutex: work due before the writer would wake by itself
    uint64_t pvWakeAt = 0;          // under MainMutex: the tick the sleeping writer wakes at; 0 while it works
    // Under pvPassMutex: the period of the file last written, and that file. The search for the current file
    // runs once a period, and again only when the file is full or does not open (the path is then emptied).
    UnicodeString pvLastFileBase;
    std::filesystem::path pvFilePath;

    std::chrono::system_clock::time_point WallNow() const;
    uint64_t TicksNow() const;
    bool IsFileFormat() const;

    // The file name of the current period, without folder, number and extension.
    UnicodeString CurrentBaseName() const;
    std::chrono::milliseconds TimeToNextPeriod() const;

    // pOut is the console's text or the file's bytes; pQueue holds the entry's text and bytes.
    template <class TOut>
    void Render(const S_Entry& pEntry, const S_Queue& pQueue, TOut& pOut, S_RenderState& pState) const;
    // A dump's bytes as its hex line shows them.
    template <class TOut>
    void RenderHex(const unsigned char* pBytes, std::size_t pCount, TOut& pOut, S_RenderState& pState) const;
    template <class TOut>
    static void RenderHead(E_MesTag pTag, std::chrono::system_clock::time_point pWall, TOut& pOut,
                           S_RenderState& pState);
    static std::size_t Chars(E_EntryKind pKind, std::size_t pPrefix, std::size_t pText, std::size_t pData);
    static std::size_t Chars(const S_Entry& pEntry);

    // Callers hold MainMutex; pLock is that lock where a producer may wait for room, letting it go meanwhile.
    void NoteDue_NT(uint64_t pDueTicks);
    bool IsFull_NT() const;
    bool Fits_NT(E_EntryKind pKind, std::size_t pChars) const;
    // A producer that finds no room for pChars more waits while the writer thread runs; a memory log and a
    // writer without its thread go on and drop instead.
    void AwaitRoom_NT(std::unique_lock<std::mutex>& pLock, E_EntryKind pKind, std::size_t pChars);
    // Queues an entry whose text and bytes were appended last; false (and they are taken back) when there was
    // no room.
    bool Push_NT(const S_Entry& pEntry, bool pWithConsole);
    S_Entry Append_NT(E_EntryKind pKind, E_MesTag pTag, const S_LinePrefix* pPrefix, const wchar_t* pText,
                      std::size_t pLength);
    std::chrono::milliseconds TimeToNextWork_NT() const;
    TLog_BINCapacitor& Capacitor_NT(const TLog* pOwner);
    // Counts a look at the pending dump; true when it is to be written (always with pAlways).
    bool DumpDue_NT(TLog_BINCapacitor& pCap, bool pAlways);
    // The pending dump into the queue; the capacitor is then reset.
    void QueueDump_NT(TLog_BINCapacitor& pCap);
    static std::size_t DumpChars(const TLog_BINCapacitor& pCap);
    void FlushOwner_NT(std::unique_lock<std::mutex>& pLock, const TLog* pSrc);
    void WriteDueDelayed_NT();
    void WriteDueWatches_NT();

    // The file: pvFileBytes appended to the current file of the period pBase.
    bool OpenCurrentFile(std::ofstream& pFile, uint64_t& pSize);
    void WriteFile(const UnicodeString& pBase);
    void WaitForWork(bool pHadText);
};

} // namespace Korvel::System
