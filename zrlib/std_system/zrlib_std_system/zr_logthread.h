#pragma once

// The writer of a master log: lines of the master and all its children are formatted and queued
// here under one mutex. The thread sleeps on a condition variable until there is text to write, a
// binary dump or a delayed error line falls due, the next file period begins or it is asked to stop;
// a pass then appends the queued text to the current log file, writes the dumps whose wait is over
// and at most one delayed error line. An idle log touches no file within a period; the file of a new
// period is created, holding its byte-order mark, as the period begins.

#include <chrono>
#include <condition_variable>
#include <list>

#include "zr_log.h"
#include "zr_thread.h"

namespace Korvel::System {

// One binary dump being collected for one source log.
class TLog::TLog_BINCapacitor {
public:
    const TLog* Owner = nullptr;
    UnicodeString Header;
    UnicodeString Prefix;
    uint64_t StartTicks = 0;
    E_MesTag Direct = C_MT_None;
    bool Console = true;
    TByteVector Data;    // the bytes kept for the rendering (at most the shown size)
    uint64_t TotalBytes = 0; // every byte of the dump, shown in its header
    int32_t DelayFlush = -1; // below 1: the log's DelayBINFlush applies
    uint64_t InspectCount = 0;
};

class TLog::TLog_MainThread : public TThread {
public:
    struct S_DelayMes {
        E_MesTag Tag = C_MT_MesError;
        UnicodeString Mes;
        uint64_t TicksWait = 0; // tick count at which the line falls due
        uint64_t Ticks = 0;     // the wait asked for
        uint64_t ID = 0;
        bool WithConsole = true;
    };

    explicit TLog_MainThread(const S_InitParams& pInitParams);
    ~TLog_MainThread() override;

    void Mes(const TLog* pSrc, E_MesTag pTag, const UnicodeString& pStr, bool pWithConsole);
    void Text(const TLog* pSrc, const UnicodeString& pStr, const UnicodeString& pData, bool pWithConsole);
    void Text(const TLog* pSrc, const UnicodeString& pStr, const std::vector<UnicodeString>& pData,
              bool pWithConsole);
    void Bin(const TLog* pOwner, E_MesTag pTag, const UnicodeString& pPrefix, const UnicodeString& pHeader,
             const TByteVector& pBytes, bool pWithConsole);
    void BinaryFlush(bool pAlways);
    // Writes out the pending dump of a log that goes away and forgets it.
    void SourceClosed(const TLog* pSrc);
    uint64_t ErrDelay(const UnicodeString& pStr, unsigned pWaitTimeMS);
    bool ErrDelayDrop(uint64_t pID);
    bool GetConsole(UnicodeString& pStrings, bool pClearBefore);
    // One pass; the last one writes every pending dump and drops the delayed lines. True when it
    // had text for the file.
    bool Pass(bool pLast);

    // The file the next pass writes to, with its size; false when every candidate is full.
    bool GetCurrentFileName(UnicodeString& pFileName, uint64_t& pSize) const;

protected:
    void Execute() override;
    void VM_WakeUp() override;

private:
    std::mutex MainMutex;
    S_InitParams InitParams;
    UnicodeString WorkVector;
    UnicodeString TempVector;
    UnicodeString ConsoleVector;
    std::map<const TLog*, std::unique_ptr<TLog_BINCapacitor>> BinStorage;
    std::list<S_DelayMes> DelayMesList;
    uint64_t pvNextDelayID = 1;
    std::mutex pvPassMutex; // one pass at a time: the thread's or WriterPass's
    std::condition_variable pvWake;
    bool pvRecheck = false;         // under MainMutex: new work or a new deadline since the last pass
    UnicodeString pvLastFileBase;   // under pvPassMutex: the period of the file last written

    std::chrono::system_clock::time_point WallNow() const;
    uint64_t TicksNow() const;
    bool IsFileFormat() const;

    // The file name of the current period, without folder, number and extension.
    UnicodeString CurrentBaseName() const;
    std::chrono::milliseconds TimeToNextPeriod() const;

    // Callers hold MainMutex.
    void Recheck_NT();
    std::chrono::milliseconds TimeToNextWork_NT() const;
    void AddLine_NT(E_MesTag pTag, const UnicodeString& pText, bool pWithConsole, uint64_t pAgeMs);
    void FlushOwner_NT(const TLog* pSrc);
    void BinaryFlush_NT(TLog_BINCapacitor& pCap, bool pAlways);
    void WriteDueDelayed_NT();

    void WriteFile();
    void WaitForWork(bool pHadText);
};

} // namespace Korvel::System
