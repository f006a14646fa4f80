#include "zr_logthread.h"

#include <algorithm>
#include <ctime>
#include <fstream>

#include "zr_files.h"
#include "zr_system.h"

namespace Korvel::System {

namespace {

const wchar_t* TagText(TLog::E_MesTag pTag)
{
    switch (pTag) {
    case TLog::C_MT_BinSend:
        return L"[BTx]";
    case TLog::C_MT_BinReceive:
        return L"[BRx]";
    case TLog::C_MT_BinDump:
        return L"[BDm]";
    case TLog::C_MT_MesNotify:
        return L"[MES]";
    case TLog::C_MT_MesWarning:
        return L"[WRN]";
    case TLog::C_MT_MesError:
        return L"[ERR]";
    case TLog::C_MT_Text:
        return L"[TEXT]";
    case TLog::C_MT_ENDBIN:
        return L"[BEn]";
    case TLog::C_MT_MesDebug:
        return L"[DBG]";
    default:
        return nullptr;
    }
}

UnicodeString Padded(unsigned pValue, std::size_t pWidth)
{
    UnicodeString s = Str_ToString_UInt(pValue);
    if (s.size() < pWidth)
        s.insert(0, pWidth - s.size(), L'0');
    return s;
}

struct S_LocalStamp {
    unsigned Year = 0;
    unsigned Month = 0;
    unsigned Day = 0;
    unsigned Hour = 0;
    unsigned Minute = 0;
    unsigned Second = 0;
};

// Whole seconds since the epoch and the milliseconds past them, also before 1970.
std::pair<int64_t, unsigned> SecondsAndMs(std::chrono::system_clock::time_point pTime)
{
    const int64_t ms = std::chrono::duration_cast<std::chrono::milliseconds>(pTime.time_since_epoch()).count();
    int64_t secs = ms / 1000;
    int64_t rest = ms % 1000;
    if (rest < 0) {
        rest += 1000;
        --secs;
    }
    return {secs, static_cast<unsigned>(rest)};
}

S_LocalStamp ToLocal(int64_t pSeconds)
{
    const std::time_t t = static_cast<std::time_t>(pSeconds);
    std::tm tm{};
#ifdef _WIN32
    localtime_s(&tm, &t);
#else
    localtime_r(&t, &tm);
#endif
    return {static_cast<unsigned>(tm.tm_year + 1900), static_cast<unsigned>(tm.tm_mon + 1),
            static_cast<unsigned>(tm.tm_mday),        static_cast<unsigned>(tm.tm_hour),
            static_cast<unsigned>(tm.tm_min),         static_cast<unsigned>(tm.tm_sec)};
}

// "YYYY-MM-DD hh:mm:ss.", the milliseconds to follow
UnicodeString SecondText(const S_LocalStamp& p)
{
    return Padded(p.Year, 4) + L'-' + Padded(p.Month, 2) + L'-' + Padded(p.Day, 2) + L' ' + Padded(p.Hour, 2) +
           L':' + Padded(p.Minute, 2) + L':' + Padded(p.Second, 2) + L'.';
}

UnicodeString Dec(uint64_t pValue) { return Str_ToString_UInt(pValue); }

// What the buffer limit counts for the tag and time of a line ("[TEXT] YYYY-MM-DD hh:mm:ss.mmm ") and for
// the fixed texts of a dump's header and end lines.
constexpr std::size_t C_LineHeadChars = 31;
constexpr std::size_t C_DumpFrameChars = 64;

// Milliseconds from pNow until a tick-count deadline is past (lines fall due when due < now).
uint64_t MsUntilPast(uint64_t pDue, uint64_t pNow)
{
    return pDue < pNow ? 0 : pDue - pNow + 1;
}

} // namespace

TLog::TLog_MainThread::TLog_MainThread(const S_InitParams& pInitParams) : InitParams(pInitParams)
{
    pvThreadName = L"TLog_MainThread";
    TempText.reserve(InitParams.BufInitialSize);
}

TLog::TLog_MainThread::~TLog_MainThread() { StopAndWait(); }

std::chrono::system_clock::time_point TLog::TLog_MainThread::WallNow() const
{
    return InitParams.WallClock ? InitParams.WallClock() : std::chrono::system_clock::now();
}

uint64_t TLog::TLog_MainThread::TicksNow() const
{
    return InitParams.TickClock ? InitParams.TickClock() : GetTickCount_Milli();
}

bool TLog::TLog_MainThread::IsFileFormat() const
{
    return InitParams.Format == C_FRM_TEXTFILE_UTFWS || InitParams.Format == C_FRM_TEXTFILE_UTF8B;
}

// ---- formatting ----

void TLog::TLog_MainThread::RenderHead(E_MesTag pTag, std::chrono::system_clock::time_point pWall,
                                       UnicodeString& pOut, S_StampCache& pStamps) const
{
    const wchar_t* tag = TagText(pTag);
    if (tag == nullptr)
        return;
    const auto [second, ms] = SecondsAndMs(pWall);
    if (second != pStamps.Second) {
        pStamps.Second = second;
        pStamps.Text = SecondText(ToLocal(second));
    }
    pOut += tag;
    pOut += L' ';
    pOut += pStamps.Text;
    pOut += Padded(ms, 3);
    pOut += L' ';
}

void TLog::TLog_MainThread::Render(const S_Entry& pEntry, UnicodeString& pOut, S_StampCache& pStamps) const
{
    switch (pEntry.Kind) {
    case C_EK_Line:
        RenderHead(pEntry.Tag, pEntry.Wall, pOut, pStamps);
        pOut += pEntry.Prefix->Line;
        pOut += L": ";
        pOut += pEntry.Text;
        break;
    case C_EK_TextHeader:
        RenderHead(pEntry.Tag, pEntry.Wall, pOut, pStamps);
        pOut += pEntry.Prefix->Line;
        pOut += pEntry.Text;
        break;
    case C_EK_Whole:
        RenderHead(pEntry.Tag, pEntry.Wall, pOut, pStamps);
        pOut += pEntry.Text;
        break;
    case C_EK_Body:
        pOut += pEntry.Text;
        return;
    case C_EK_Dump: {
        // The header carries the time of the first bytes.
        RenderHead(pEntry.Tag, pEntry.Wall - std::chrono::milliseconds(pEntry.AgeMs), pOut, pStamps);
        pOut += pEntry.Prefix->Line;
        pOut += L": {" + Dec(pEntry.TotalBytes) + L" Byte(s)}: ";
        pOut += pEntry.Text;
        pOut += L"\r\n";
        if (!pEntry.Data.empty()) {
            UnicodeString text;
            switch (InitParams.HEX_ASCII_Mode) {
            case C_HL_ASCIINextLine:
                Str_BytesToHexWithASCII_Down(pEntry.Data, text, InitParams.HEX_MaxSize, L' ');
                break;
            case C_HL_ASCIIRight:
                Str_BytesToHexWithASCII_Right(pEntry.Data, text, InitParams.HEX_MaxSize,
                                              InitParams.HEX_ASCII_Width ? InitParams.HEX_ASCII_Width
                                                                         : C_Log_DefHexWidth);
                break;
            default:
                Str_BytesToHex(pEntry.Data, text, InitParams.HEX_MaxSize, L' ');
                break;
            }
            pOut += text;
            pOut += L"\r\n";
        }
        RenderHead(C_MT_MesNotify, pEntry.Wall, pOut, pStamps);
        pOut += pEntry.Prefix->Line;
        pOut += L": << END BIN DATA (" + Dec(pEntry.AgeMs) + L" ms) " + Dec(pEntry.InspectCount) + L" >>";
        break;
    }
    }
    pOut += L"\r\n";
}

// About the characters an entry takes in the file; what the buffer limit counts.
std::size_t TLog::TLog_MainThread::Chars(const S_Entry& pEntry) const
{
    const std::size_t head = C_LineHeadChars;
    const std::size_t prefix = pEntry.Prefix ? pEntry.Prefix->Line.size() : 0;
    switch (pEntry.Kind) {
    case C_EK_Body:
        return pEntry.Text.size();
    case C_EK_Dump:
        return 2 * (head + prefix) + pEntry.Text.size() + C_DumpFrameChars + 3 * pEntry.Data.size();
    default:
        return head + prefix + 2 + pEntry.Text.size() + 2;
    }
}

// ---- the queue ----

void TLog::TLog_MainThread::NoteDue_NT(uint64_t pDueTicks)
{
    if (pvWakeAt != 0 && pDueTicks < pvWakeAt) {
        pvRecheck = true;
        pvWake.notify_one();
    }
}

bool TLog::TLog_MainThread::IsFull_NT() const { return pvQueuedChars >= InitParams.BufMaxSize; }

bool TLog::TLog_MainThread::Fits_NT(const S_Entry& pEntry) const
{
    if (WorkVector.empty())
        return true;
    // A body must fit whole; a line goes in while the limit is not reached, so the buffer may pass it by one line.
    return pEntry.Kind == C_EK_Body ? pvQueuedChars + pEntry.Text.size() < InitParams.BufMaxSize : !IsFull_NT();
}

bool TLog::TLog_MainThread::Push_NT(S_Entry pEntry, bool pWithConsole)
{
    if (pWithConsole && ConsoleVector.size() < InitParams.BufMaxSize)
        Render(pEntry, ConsoleVector, pvConsoleStamps);
    if (!Fits_NT(pEntry))
        return false;
    const bool wasEmpty = WorkVector.empty();
    pvQueuedChars += Chars(pEntry);
    WorkVector.push_back(std::move(pEntry));
    if (wasEmpty && IsFileFormat())
        NoteDue_NT(0);
    return true;
}

bool TLog::TLog_MainThread::PushWaiting_NT(std::unique_lock<std::mutex>& pLock, S_Entry pEntry, bool pWithConsole)
{
    // Only a running writer takes the queue; a memory log and a writer without its thread drop instead.
    if (!Fits_NT(pEntry) && IsFileFormat() && IsStarted() && !IsTerminated()) {
        pvRecheck = true;
        pvWake.notify_one();
        pvRoom.wait_for(pLock, std::chrono::milliseconds(C_Log_MaxRoomWaitMs),
                        [this, &pEntry] { return Fits_NT(pEntry) || IsTerminated(); });
    }
    return Push_NT(std::move(pEntry), pWithConsole);
}

bool TLog::TLog_MainThread::TakeDump_NT(TLog_BINCapacitor& pCap, bool pAlways, S_Entry& pEntry, bool& pWithConsole)
{
    if (pCap.Direct == C_MT_None)
        return false;
    const uint64_t wait = pCap.DelayFlush >= 1 ? static_cast<uint64_t>(pCap.DelayFlush) : InitParams.DelayBINFlush;
    ++pCap.InspectCount;
    const uint64_t now = TicksNow();
    if (!pAlways && !(pCap.StartTicks + wait < now))
        return false;
    pEntry.Kind = C_EK_Dump;
    pEntry.Tag = pCap.Direct;
    pEntry.Wall = WallNow();
    pEntry.Prefix = std::move(pCap.Prefix);
    pEntry.Text = std::move(pCap.Header);
    pEntry.Data = std::move(pCap.Data);
    pEntry.TotalBytes = pCap.TotalBytes;
    pEntry.AgeMs = now > pCap.StartTicks ? now - pCap.StartTicks : 0;
    pEntry.InspectCount = pCap.InspectCount;
    pWithConsole = pCap.Console;
    pCap.Direct = C_MT_None;
    pCap.Header.clear();
    pCap.Prefix.reset();
    pCap.Data.clear();
    pCap.InspectCount = 0;
    pCap.TotalBytes = 0;
    return true;
}

void TLog::TLog_MainThread::FlushOwner_NT(std::unique_lock<std::mutex>& pLock, const TLog* pSrc)
{
    const auto it = BinStorage.find(pSrc);
    S_Entry dump;
    bool console = false;
    if (it != BinStorage.end() && TakeDump_NT(*it->second, true, dump, console))
        PushWaiting_NT(pLock, std::move(dump), console);
}

TLog::TLog_BINCapacitor& TLog::TLog_MainThread::Capacitor_NT(const TLog* pOwner)
{
    auto& slot = BinStorage[pOwner];
    if (!slot) {
        slot = std::make_unique<TLog_BINCapacitor>();
        slot->Owner = pOwner;
    }
    return *slot;
}

void TLog::TLog_MainThread::Mes(const TLog* pSrc, E_MesTag pTag, const std::shared_ptr<const S_LinePrefix>& pPrefix,
                                UnicodeString pStr, bool pWithConsole)
{
    S_Entry line;
    line.Kind = C_EK_Line;
    line.Tag = pTag;
    line.Prefix = pPrefix;
    line.Text = std::move(pStr);
    std::unique_lock<std::mutex> lock(MainMutex);
    FlushOwner_NT(lock, pSrc);
    line.Wall = WallNow();
    PushWaiting_NT(lock, std::move(line), pWithConsole);
}

TLog::TLog_MainThread::S_Entry TLog::TLog_MainThread::TextHeader(const std::shared_ptr<const S_LinePrefix>& pPrefix,
                                                                  UnicodeString pStr)
{
    S_Entry header;
    header.Kind = C_EK_TextHeader;
    header.Tag = C_MT_Text;
    header.Prefix = pPrefix;
    header.Text = std::move(pStr);
    return header;
}

TLog::TLog_MainThread::S_Entry TLog::TLog_MainThread::Body(UnicodeString pText)
{
    S_Entry body;
    body.Kind = C_EK_Body;
    body.Text = std::move(pText);
    return body;
}

void TLog::TLog_MainThread::Text(const TLog* pSrc, const std::shared_ptr<const S_LinePrefix>& pPrefix,
                                 UnicodeString pStr, UnicodeString pData, bool pWithConsole)
{
    S_Entry header = TextHeader(pPrefix, std::move(pStr));
    std::unique_lock<std::mutex> lock(MainMutex);
    FlushOwner_NT(lock, pSrc);
    header.Wall = WallNow();
    PushWaiting_NT(lock, std::move(header), pWithConsole);
    PushWaiting_NT(lock, Body(std::move(pData)), pWithConsole);
}

void TLog::TLog_MainThread::Text(const TLog* pSrc, const std::shared_ptr<const S_LinePrefix>& pPrefix,
                                 UnicodeString pStr, std::vector<UnicodeString> pData, bool pWithConsole)
{
    S_Entry header = TextHeader(pPrefix, std::move(pStr));
    std::unique_lock<std::mutex> lock(MainMutex);
    FlushOwner_NT(lock, pSrc);
    header.Wall = WallNow();
    PushWaiting_NT(lock, std::move(header), pWithConsole);
    // The first part that does not fit ends the body.
    for (auto& part : pData)
        if (!PushWaiting_NT(lock, Body(std::move(part)), pWithConsole))
            break;
}

void TLog::TLog_MainThread::Bin(const TLog* pOwner, E_MesTag pTag, const std::shared_ptr<const S_LinePrefix>& pPrefix,
                                const UnicodeString& pHeader, const TByteVector& pBytes, bool pWithConsole)
{
    std::unique_lock<std::mutex> lock(MainMutex);
    S_Entry dump;
    bool console = false;
    TLog_BINCapacitor& pending = Capacitor_NT(pOwner);
    if (pending.Direct != C_MT_None && pending.Direct != pTag && TakeDump_NT(pending, true, dump, console))
        PushWaiting_NT(lock, std::move(dump), console);
    // Looked up again: the lock may have been let go while waiting for room.
    TLog_BINCapacitor& cap = Capacitor_NT(pOwner);
    if (cap.Direct == C_MT_None) {
        cap.Direct = pTag;
        cap.Console = pWithConsole;
        cap.Header = MaskSecrets(pHeader);
        cap.Prefix = pPrefix;
        cap.StartTicks = TicksNow();
        const uint64_t wait = cap.DelayFlush >= 1 ? static_cast<uint64_t>(cap.DelayFlush) : InitParams.DelayBINFlush;
        NoteDue_NT(cap.StartTicks + wait + 1);
    }
    // Bytes past what a dump shows are only counted, so a flood cannot grow the buffer.
    const std::size_t keep = InitParams.HEX_MaxSize ? InitParams.HEX_MaxSize : C_Log_MaxBinCollect;
    if (cap.Data.size() < keep) {
        const std::size_t take = std::min(keep - cap.Data.size(), pBytes.size());
        cap.Data.insert(cap.Data.end(), pBytes.begin(), pBytes.begin() + static_cast<std::ptrdiff_t>(take));
    }
    cap.TotalBytes += pBytes.size();
}

void TLog::TLog_MainThread::BinaryFlush(bool pAlways)
{
    std::unique_lock<std::mutex> lock(MainMutex);
    std::vector<std::pair<S_Entry, bool>> dumps;
    for (auto& item : BinStorage) {
        S_Entry dump;
        bool console = false;
        if (TakeDump_NT(*item.second, pAlways, dump, console))
            dumps.emplace_back(std::move(dump), console);
    }
    for (auto& dump : dumps)
        PushWaiting_NT(lock, std::move(dump.first), dump.second);
}

void TLog::TLog_MainThread::SourceClosed(const TLog* pSrc)
{
    std::unique_lock<std::mutex> lock(MainMutex);
    const auto it = BinStorage.find(pSrc);
    if (it == BinStorage.end())
        return;
    S_Entry dump;
    bool console = false;
    const bool pending = TakeDump_NT(*it->second, true, dump, console);
    BinStorage.erase(it);
    if (pending)
        PushWaiting_NT(lock, std::move(dump), console);
}

uint64_t TLog::TLog_MainThread::ErrDelay(std::shared_ptr<const UnicodeString> pStr, unsigned pWaitTimeMS)
{
    const unsigned wait = std::min(pWaitTimeMS, C_Log_MaxDelayMs);
    std::lock_guard<std::mutex> lock(MainMutex);
    if (DelayMesList.size() >= C_Log_MaxDelayedLines)
        return 0;
    S_DelayMes rec;
    rec.Mes = std::move(pStr);
    rec.Ticks = wait;
    rec.TicksWait = TicksNow() + wait;
    rec.ID = pvNextDelayID++;
    const uint64_t id = rec.ID;
    // The writer is woken only when the line falls due before it would wake anyway.
    NoteDue_NT(rec.TicksWait + 1);
    DelayMesList.push_back(std::move(rec));
    return id;
}

bool TLog::TLog_MainThread::ErrDelayDrop(uint64_t pID)
{
    if (pID == 0)
        return false;
    std::lock_guard<std::mutex> lock(MainMutex);
    // The line armed last is dropped first, as a rule.
    const auto it = std::find_if(DelayMesList.rbegin(), DelayMesList.rend(),
                                 [pID](const S_DelayMes& r) { return r.ID == pID; });
    if (it == DelayMesList.rend())
        return false;
    DelayMesList.erase(std::next(it).base());
    return true;
}

bool TLog::TLog_MainThread::GetConsole(UnicodeString& pStrings, bool pClearBefore)
{
    try {
        std::lock_guard<std::mutex> lock(MainMutex);
        if (pClearBefore)
            pStrings.clear();
        pStrings += ConsoleVector;
        ConsoleVector.clear();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void TLog::TLog_MainThread::WriteDueDelayed_NT()
{
    const uint64_t now = TicksNow();
    const auto it = std::find_if(DelayMesList.begin(), DelayMesList.end(),
                                 [now](const S_DelayMes& r) { return r.TicksWait < now; });
    if (it == DelayMesList.end())
        return;
    S_Entry line;
    line.Kind = C_EK_Whole;
    line.Tag = it->Tag;
    line.Wall = WallNow();
    line.Text = *it->Mes;
    const bool console = it->WithConsole;
    DelayMesList.erase(it);
    Push_NT(std::move(line), console);
}

bool TLog::TLog_MainThread::Pass(bool pLast)
{
    std::lock_guard<std::mutex> passLock(pvPassMutex);
    {
        std::lock_guard<std::mutex> lock(MainMutex);
        for (auto& item : BinStorage) {
            try {
                S_Entry dump;
                bool console = false;
                if (TakeDump_NT(*item.second, pLast, dump, console))
                    Push_NT(std::move(dump), console);
            } catch (const std::exception&) {
                // a dump that cannot be queued is lost; the others go on
                item.second->Direct = C_MT_None;
                item.second->Data.clear();
            }
        }
        if (pLast)
            DelayMesList.clear();
        else
            WriteDueDelayed_NT();
        if (IsFileFormat()) {
            std::swap(WorkVector, TempVector);
            pvQueuedChars = 0;
            pvRoom.notify_all();
        }
        pvRecheck = false;
    }
    if (!IsFileFormat())
        return false;
    try {
        for (const S_Entry& entry : TempVector)
            Render(entry, TempText, pvFileStamps);
    } catch (const std::exception&) {
        TempText.clear(); // the pass's text is lost; the next pass starts afresh
    }
    TempVector.clear();
    // Nothing to write in the same period: the file is not touched.
    const bool hasText = !TempText.empty();
    UnicodeString base = CurrentBaseName();
    if (hasText || base != pvLastFileBase) {
        WriteFile();
        pvLastFileBase = std::move(base);
    }
    TempText.clear();
    return hasText;
}

void TLog::TLog_MainThread::VM_WakeUp()
{
    std::lock_guard<std::mutex> lock(MainMutex);
    pvRecheck = true;
    pvWake.notify_one();
    pvRoom.notify_all();
}

std::chrono::milliseconds TLog::TLog_MainThread::TimeToNextPeriod() const
{
    const auto now = WallNow();
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm tm{};
#ifdef _WIN32
    localtime_s(&tm, &t);
#else
    localtime_r(&t, &tm);
#endif
    tm.tm_sec = 0;
    tm.tm_min = 0;
    switch (InitParams.FileNameMode) {
    case C_FNM_EveryHour:
        ++tm.tm_hour;
        break;
    case C_FNM_EveryDay:
        tm.tm_hour = 0;
        ++tm.tm_mday;
        break;
    case C_FNM_EveryMonth:
        tm.tm_hour = 0;
        tm.tm_mday = 1;
        ++tm.tm_mon;
        break;
    default:
        return std::chrono::milliseconds(C_Log_MaxIdleWaitMs);
    }
    tm.tm_isdst = -1;
    const auto next = std::chrono::system_clock::from_time_t(std::mktime(&tm));
    // One millisecond past the boundary, so the pass that wakes sees the new period.
    return std::chrono::duration_cast<std::chrono::milliseconds>(next - now) + std::chrono::milliseconds(1);
}

std::chrono::milliseconds TLog::TLog_MainThread::TimeToNextWork_NT() const
{
    if (IsFileFormat() && !WorkVector.empty())
        return std::chrono::milliseconds(0);
    const uint64_t now = TicksNow();
    uint64_t wait = C_Log_MaxIdleWaitMs;
    for (const auto& rec : DelayMesList)
        wait = std::min(wait, MsUntilPast(rec.TicksWait, now));
    for (const auto& item : BinStorage) {
        const TLog_BINCapacitor& cap = *item.second;
        if (cap.Direct == C_MT_None)
            continue;
        const uint64_t delay = cap.DelayFlush >= 1 ? static_cast<uint64_t>(cap.DelayFlush) : InitParams.DelayBINFlush;
        wait = std::min(wait, MsUntilPast(cap.StartTicks + delay, now));
    }
    auto result = std::chrono::milliseconds(wait);
    if (IsFileFormat())
        result = std::min(result, std::max(TimeToNextPeriod(), std::chrono::milliseconds(0)));
    return result;
}

void TLog::TLog_MainThread::WaitForWork(bool pHadText)
{
    std::unique_lock<std::mutex> lock(MainMutex);
    // Right after a write, lines of the same burst gather for one more write instead of one each; nobody wakes
    // the writer meanwhile, unless the queue is full.
    if (pHadText)
        pvWake.wait_for(lock, std::chrono::milliseconds(C_Log_GatherMs), [this] { return IsTerminated() || IsFull_NT(); });
    if (pvRecheck || IsTerminated())
        return;
    const std::chrono::milliseconds wait = TimeToNextWork_NT();
    if (wait.count() <= 0)
        return;
    pvWakeAt = TicksNow() + static_cast<uint64_t>(wait.count());
    pvWake.wait_for(lock, wait, [this] { return IsTerminated() || pvRecheck; });
    pvWakeAt = 0;
}

UnicodeString TLog::TLog_MainThread::CurrentBaseName() const
{
    UnicodeString prefix = InitParams.FilePrefix.empty() ? UnicodeString() : InitParams.FilePrefix + L'_';
    if (prefix.size() > C_Log_MaxFilePrefixChars)
        prefix.resize(C_Log_MaxFilePrefixChars);
    const S_LocalStamp now = ToLocal(SecondsAndMs(WallNow()).first);
    const UnicodeString day = prefix + Padded(now.Year, 4) + L'-' + Padded(now.Month, 2) + Padded(now.Day, 2);
    switch (InitParams.FileNameMode) {
    case C_FNM_EveryDay:
        return day;
    case C_FNM_EveryMonth:
        return prefix + Padded(now.Year, 4) + L'-' + Padded(now.Month, 2);
    case C_FNM_EveryHour:
        return day + L'-' + Padded(now.Hour, 2);
    }
    return UnicodeString();
}

bool TLog::TLog_MainThread::GetCurrentFileName(UnicodeString& pFileName, uint64_t& pSize) const
{
    const UnicodeString base = CurrentBaseName();
    UnicodeString folder = InitParams.LogPath;
    std::replace(folder.begin(), folder.end(), L'\\', L'/');
    if (!folder.empty() && folder.back() != L'/')
        folder += L'/';
    for (unsigned i = 0; i < C_Log_MaxFilesPerPeriod; ++i) {
        const UnicodeString name = folder + base + (i ? L'(' + Padded(i, 5) + L')' : UnicodeString()) + L".log";
        if (!File_IsExists(name)) {
            pFileName = name;
            pSize = 0;
            return true;
        }
        uint64_t size = 0;
        if (File_GetSize(name, size) && size < InitParams.MaxFileSizeBytes) {
            pFileName = name;
            pSize = size;
            return true;
        }
    }
    return false;
}

void TLog::TLog_MainThread::WriteFile()
{
    try {
        UnicodeString fileName;
        uint64_t size = 0;
        if (GetCurrentFileName(fileName, size)) {
            std::ofstream fout(File_ToPath(fileName), std::ios::binary | std::ios::app);
            if (fout) {
                const bool utf16 = InitParams.Format == C_FRM_TEXTFILE_UTFWS;
                if (size == 0)
                    fout.write(utf16 ? "\xFF\xFE" : "\xEF\xBB\xBF", utf16 ? 2 : 3);
                if (!TempText.empty()) {
                    if (utf16) {
                        U16String units;
                        StrConvert_WStrToU16(TempText, units);
                        pvFileBytes.clear();
                        pvFileBytes.reserve(units.size() * 2);
                        for (const char16_t u : units) {
                            pvFileBytes.push_back(static_cast<unsigned char>(u & 0xFF));
                            pvFileBytes.push_back(static_cast<unsigned char>(u >> 8));
                        }
                    } else {
                        StrConvert_WStrToUtf8(TempText, pvFileBytes, false);
                    }
                    fout.write(reinterpret_cast<const char*>(pvFileBytes.data()),
                               static_cast<std::streamsize>(pvFileBytes.size()));
                }
                fout.flush();
            }
        }
    } catch (const std::exception&) {
        // the pass's text is lost; the next pass starts afresh
    }
}

void TLog::TLog_MainThread::Execute()
{
    while (!IsTerminated()) {
        try {
            WaitForWork(Pass(false));
        } catch (const std::exception&) {
            break;
        }
    }
    Pass(true);
}

} // namespace Korvel::System
