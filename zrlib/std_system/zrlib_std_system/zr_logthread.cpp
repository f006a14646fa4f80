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
    unsigned MilliSecond = 0;
};

S_LocalStamp ToLocal(std::chrono::system_clock::time_point pTime)
{
    const int64_t ms = std::chrono::duration_cast<std::chrono::milliseconds>(pTime.time_since_epoch()).count();
    int64_t secs = ms / 1000;
    int64_t rest = ms % 1000;
    if (rest < 0) {
        rest += 1000;
        --secs;
    }
    const std::time_t t = static_cast<std::time_t>(secs);
    std::tm tm{};
#ifdef _WIN32
    localtime_s(&tm, &t);
#else
    localtime_r(&t, &tm);
#endif
    return {static_cast<unsigned>(tm.tm_year + 1900), static_cast<unsigned>(tm.tm_mon + 1),
            static_cast<unsigned>(tm.tm_mday),        static_cast<unsigned>(tm.tm_hour),
            static_cast<unsigned>(tm.tm_min),         static_cast<unsigned>(tm.tm_sec),
            static_cast<unsigned>(rest)};
}

// "YYYY-MM-DD hh:mm:ss.mmm"
UnicodeString StampText(const S_LocalStamp& p)
{
    return Padded(p.Year, 4) + L'-' + Padded(p.Month, 2) + L'-' + Padded(p.Day, 2) + L' ' + Padded(p.Hour, 2) +
           L':' + Padded(p.Minute, 2) + L':' + Padded(p.Second, 2) + L'.' + Padded(p.MilliSecond, 3);
}

UnicodeString Dec(uint64_t pValue) { return Str_ToString_UInt(pValue); }

// Milliseconds from pNow until a tick-count deadline is past (lines fall due when due < now).
uint64_t MsUntilPast(uint64_t pDue, uint64_t pNow)
{
    return pDue < pNow ? 0 : pDue - pNow + 1;
}

} // namespace

TLog::TLog_MainThread::TLog_MainThread(const S_InitParams& pInitParams) : InitParams(pInitParams)
{
    pvThreadName = L"TLog_MainThread";
    WorkVector.reserve(InitParams.BufInitialSize);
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

void TLog::TLog_MainThread::AddLine_NT(E_MesTag pTag, const UnicodeString& pText, bool pWithConsole,
                                       uint64_t pAgeMs)
{
    UnicodeString line;
    if (const wchar_t* tag = TagText(pTag)) {
        const auto when = WallNow() - std::chrono::milliseconds(pAgeMs);
        line = UnicodeString(tag) + L' ' + StampText(ToLocal(when)) + L' ';
    }
    line += pText;
    line += L"\r\n";
    if (WorkVector.empty() && IsFileFormat())
        Recheck_NT();
    // The limit is tested before the append, so a buffer may pass it by one line.
    if (WorkVector.size() < InitParams.BufMaxSize)
        WorkVector += line;
    if (pWithConsole && ConsoleVector.size() < InitParams.BufMaxSize)
        ConsoleVector += line;
}

void TLog::TLog_MainThread::FlushOwner_NT(const TLog* pSrc)
{
    const auto it = BinStorage.find(pSrc);
    if (it != BinStorage.end())
        BinaryFlush_NT(*it->second, true);
}

void TLog::TLog_MainThread::BinaryFlush_NT(TLog_BINCapacitor& pCap, bool pAlways)
{
    if (pCap.Direct == C_MT_None)
        return;
    const uint64_t wait = pCap.DelayFlush >= 1 ? static_cast<uint64_t>(pCap.DelayFlush) : InitParams.DelayBINFlush;
    ++pCap.InspectCount;
    const uint64_t now = TicksNow();
    if (!pAlways && !(pCap.StartTicks + wait < now))
        return;
    const uint64_t age = now > pCap.StartTicks ? now - pCap.StartTicks : 0;
    AddLine_NT(pCap.Direct, pCap.Prefix + L": {" + Dec(pCap.TotalBytes) + L" Byte(s)}: " + pCap.Header, pCap.Console,
               age);
    if (!pCap.Data.empty()) {
        UnicodeString text;
        switch (InitParams.HEX_ASCII_Mode) {
        case C_HL_ASCIINextLine:
            Str_BytesToHexWithASCII_Down(pCap.Data, text, InitParams.HEX_MaxSize, L' ');
            break;
        case C_HL_ASCIIRight:
            Str_BytesToHexWithASCII_Right(pCap.Data, text, InitParams.HEX_MaxSize,
                                          InitParams.HEX_ASCII_Width ? InitParams.HEX_ASCII_Width
                                                                     : C_Log_DefHexWidth);
            break;
        default:
            Str_BytesToHex(pCap.Data, text, InitParams.HEX_MaxSize, L' ');
            break;
        }
        AddLine_NT(C_MT_None, text, pCap.Console, 0);
        pCap.Data.clear();
    }
    AddLine_NT(C_MT_MesNotify,
               pCap.Prefix + L": << END BIN DATA (" + Dec(age) + L" ms) " + Dec(pCap.InspectCount) + L" >>",
               pCap.Console, 0);
    pCap.Direct = C_MT_None;
    pCap.Header.clear();
    pCap.Prefix.clear();
    pCap.InspectCount = 0;
    pCap.TotalBytes = 0;
}

void TLog::TLog_MainThread::Mes(const TLog* pSrc, E_MesTag pTag, const UnicodeString& pStr, bool pWithConsole)
{
    std::lock_guard<std::mutex> lock(MainMutex);
    FlushOwner_NT(pSrc);
    AddLine_NT(pTag, pStr, pWithConsole, 0);
}

void TLog::TLog_MainThread::Text(const TLog* pSrc, const UnicodeString& pStr, const UnicodeString& pData,
                                 bool pWithConsole)
{
    std::lock_guard<std::mutex> lock(MainMutex);
    FlushOwner_NT(pSrc);
    AddLine_NT(C_MT_Text, pStr, pWithConsole, 0);
    if (WorkVector.size() + pData.size() < InitParams.BufMaxSize)
        WorkVector += pData;
    if (pWithConsole && ConsoleVector.size() < InitParams.BufMaxSize)
        ConsoleVector += pData;
}

void TLog::TLog_MainThread::Text(const TLog* pSrc, const UnicodeString& pStr,
                                 const std::vector<UnicodeString>& pData, bool pWithConsole)
{
    std::lock_guard<std::mutex> lock(MainMutex);
    FlushOwner_NT(pSrc);
    AddLine_NT(C_MT_Text, pStr, pWithConsole, 0);
    for (const auto& part : pData) {
        if (pWithConsole && ConsoleVector.size() < InitParams.BufMaxSize)
            ConsoleVector += part;
        if (WorkVector.size() + part.size() >= InitParams.BufMaxSize)
            break;
        WorkVector += part;
    }
}

void TLog::TLog_MainThread::Bin(const TLog* pOwner, E_MesTag pTag, const UnicodeString& pPrefix,
                                const UnicodeString& pHeader, const TByteVector& pBytes, bool pWithConsole)
{
    std::lock_guard<std::mutex> lock(MainMutex);
    auto& slot = BinStorage[pOwner];
    if (!slot) {
        slot = std::make_unique<TLog_BINCapacitor>();
        slot->Owner = pOwner;
    }
    TLog_BINCapacitor& cap = *slot;
    if (cap.Direct != C_MT_None && cap.Direct != pTag)
        BinaryFlush_NT(cap, true);
    if (cap.Direct == C_MT_None) {
        cap.Direct = pTag;
        cap.Console = pWithConsole;
        cap.Header = pHeader;
        cap.Prefix = pPrefix;
        cap.StartTicks = TicksNow();
        Recheck_NT(); // the writer learns when this dump falls due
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
    std::lock_guard<std::mutex> lock(MainMutex);
    for (auto& item : BinStorage)
        BinaryFlush_NT(*item.second, pAlways);
}

void TLog::TLog_MainThread::SourceClosed(const TLog* pSrc)
{
    std::lock_guard<std::mutex> lock(MainMutex);
    const auto it = BinStorage.find(pSrc);
    if (it == BinStorage.end())
        return;
    BinaryFlush_NT(*it->second, true);
    BinStorage.erase(it);
}

uint64_t TLog::TLog_MainThread::ErrDelay(const UnicodeString& pStr, unsigned pWaitTimeMS)
{
    const unsigned wait = std::min(pWaitTimeMS, C_Log_MaxDelayMs);
    std::lock_guard<std::mutex> lock(MainMutex);
    if (DelayMesList.size() >= C_Log_MaxDelayedLines)
        return 0;
    S_DelayMes rec;
    rec.Mes = pStr;
    rec.Ticks = wait;
    rec.TicksWait = TicksNow() + wait;
    rec.ID = pvNextDelayID++;
    DelayMesList.push_back(std::move(rec));
    Recheck_NT();
    return DelayMesList.back().ID;
}

bool TLog::TLog_MainThread::ErrDelayDrop(uint64_t pID)
{
    if (pID == 0)
        return false;
    std::lock_guard<std::mutex> lock(MainMutex);
    const auto it =
        std::find_if(DelayMesList.begin(), DelayMesList.end(), [pID](const S_DelayMes& r) { return r.ID == pID; });
    if (it == DelayMesList.end())
        return false;
    DelayMesList.erase(it);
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
    AddLine_NT(it->Tag, it->Mes, it->WithConsole, 0);
    DelayMesList.erase(it);
}

bool TLog::TLog_MainThread::Pass(bool pLast)
{
    std::lock_guard<std::mutex> passLock(pvPassMutex);
    {
        std::lock_guard<std::mutex> lock(MainMutex);
        for (auto& item : BinStorage) {
            try {
                BinaryFlush_NT(*item.second, pLast);
            } catch (const std::exception&) {
                // a dump that cannot be rendered is lost; the others go on
                item.second->Direct = C_MT_None;
                item.second->Data.clear();
            }
        }
        if (pLast)
            DelayMesList.clear();
        else
            WriteDueDelayed_NT();
        if (IsFileFormat())
            std::swap(WorkVector, TempVector);
        pvRecheck = false;
    }
    if (!IsFileFormat())
        return false;
    // Nothing to write in the same period: the file is not touched.
    const bool hasText = !TempVector.empty();
    UnicodeString base = CurrentBaseName();
    if (hasText || base != pvLastFileBase) {
        WriteFile();
        pvLastFileBase = std::move(base);
    }
    return hasText;
}

void TLog::TLog_MainThread::Recheck_NT()
{
    pvRecheck = true;
    pvWake.notify_one();
}

void TLog::TLog_MainThread::VM_WakeUp()
{
    std::lock_guard<std::mutex> lock(MainMutex);
    Recheck_NT();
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
    // Right after a write, lines of the same burst gather for one more write instead of one each.
    if (pHadText)
        pvWake.wait_for(lock, std::chrono::milliseconds(C_Log_GatherMs), [this] { return IsTerminated(); });
    if (pvRecheck)
        return;
    pvWake.wait_for(lock, TimeToNextWork_NT(), [this] { return IsTerminated() || pvRecheck; });
}

UnicodeString TLog::TLog_MainThread::CurrentBaseName() const
{
    UnicodeString prefix = InitParams.FilePrefix.empty() ? UnicodeString() : InitParams.FilePrefix + L'_';
    if (prefix.size() > C_Log_MaxFilePrefixChars)
        prefix.resize(C_Log_MaxFilePrefixChars);
    const S_LocalStamp now = ToLocal(WallNow());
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
                if (!TempVector.empty()) {
                    AnsiString bytes;
                    if (utf16) {
                        U16String units;
                        StrConvert_WStrToU16(TempVector, units);
                        bytes.reserve(units.size() * 2);
                        for (const char16_t u : units) {
                            bytes += static_cast<char>(u & 0xFF);
                            bytes += static_cast<char>(u >> 8);
                        }
                    } else {
                        bytes = StrConvert_WStrToUtf8(TempVector);
                    }
                    fout.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
                }
                fout.flush();
            }
        }
    } catch (const std::exception&) {
        // the pass's text is lost; the next pass starts afresh
    }
    TempVector.clear();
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
