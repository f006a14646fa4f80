/*
 * Queues the lines, text blocks and binary dumps of every log in a tree, renders them as UTF-8 or
 * UTF-16LE text, and appends them to files named by the current hour, day or month; it also writes
 * delayed error lines and watchdog lines that fall due. A caller takes MainMutex, first queues its
 * own pending dump, waits for room if needed, appends its text to WorkVector's shared character
 * buffer, and pushes an S_Entry that indexes into it; Bin only gathers bytes in a per-owner
 * capacitor until a dump is due. Pass swaps WorkVector with TempVector under the lock, then
 * renders and writes outside it, with pvPassMutex letting one pass run at a time; Execute
 * alternates Pass and WaitForWork. Entries hold raw prefix pointers, which their logs keep alive,
 * or pvRetired keeps alive until the pass that writes them.
 */
#include "zr_logthread.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iterator>
#include <string>

#include "zr_files.h"
#include "zr_system.h"

namespace Korvel::System {

namespace {

// Null for C_MT_None and any unlisted tag; RenderHead then writes no head at all, which is how
// body parts of a text block stay bare.
const char* TagText(TLog::E_MesTag pTag)
{
    switch (pTag) {
    case TLog::C_MT_BinSend:
        return "[BTx]";
    case TLog::C_MT_BinReceive:
        return "[BRx]";
    case TLog::C_MT_BinDump:
        return "[BDm]";
    case TLog::C_MT_MesNotify:
        return "[MES]";
    case TLog::C_MT_MesWarning:
        return "[WRN]";
    case TLog::C_MT_MesError:
        return "[ERR]";
    case TLog::C_MT_Text:
        return "[TEXT]";
    case TLog::C_MT_ENDBIN:
        return "[BEn]";
    case TLog::C_MT_MesDebug:
        return "[DBG]";
    default:
        return nullptr;
    }
}

// Padded(7, 2) gives "07"; a number longer than pWidth is kept whole, so Padded(12345, 4) stays
// "12345".
UnicodeString Padded(unsigned pValue, std::size_t pWidth)
{
    UnicodeString s = Str_ToString_UInt(pValue);
    if (s.size() < pWidth)
        s.insert(0, pWidth - s.size(), L'0');
    return s;
}

// Calendar fields already in human numbering: the full year and months counted from 1.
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
    // Floor division, so times before the epoch split correctly: -1500 ms gives secs -1 and rest
    // -500, corrected to secs -2 and rest 500.
    const int64_t ms = std::chrono::duration_cast<std::chrono::milliseconds>(pTime.time_since_epoch()).count();
    int64_t secs = ms / 1000;
    int64_t rest = ms % 1000;
    if (rest < 0) {
        rest += 1000;
        --secs;
    }
    return {secs, static_cast<unsigned>(rest)};
}

// The reentrant localtime forms write into a local tm; this matters because console lines are
// rendered on callers' threads while the pass renders the file text on the writer's thread.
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
std::string SecondText(const S_LocalStamp& p)
{
    char text[64];
    const int length = std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u.", p.Year, p.Month, p.Day,
                                     p.Hour, p.Minute, p.Second);
    // A negative snprintf result yields an empty stamp rather than a bad length.
    return std::string(text, length > 0 ? static_cast<std::size_t>(length) : 0);
}

// What the buffer limit counts for the tag and time of a line ("[TEXT] YYYY-MM-DD hh:mm:ss.mmm ") and for
// the fixed texts of a dump's header and end lines.
constexpr std::size_t C_LineHeadChars = 31;
// An allowance for the fixed texts around a dump (": {", " Byte(s)}: ", ": << END BIN DATA (", "
// ms) ", " >>", the line breaks and the numbers), not an exact count.
constexpr std::size_t C_DumpFrameChars = 64;

// Milliseconds from pNow until a tick-count deadline is past (lines fall due when due < now).
uint64_t MsUntilPast(uint64_t pDue, uint64_t pNow)
{
    // Due ticks are past only when due < now: due 100 at now 100 gives 1, and due 99 at now 100
    // gives 0.
    return pDue < pNow ? 0 : pDue - pNow + 1;
}

// A fixed ASCII text into pOut.
template <class TOut, std::size_t N>
void PutAscii(TOut& pOut, const char (&pText)[N])
{
    // N - 1 leaves out the literal's terminating null.
    pOut.Ascii(pText, N - 1);
}

// The decimal digits of pValue into pOut's ASCII.
template <class TOut>
void PutDecimal(TOut& pOut, uint64_t pValue)
{
    // Twenty places hold the largest uint64_t. The do-while makes 0 print as "0", and digits fill
    // from the end: 305 writes '5', '0', '3' backwards.
    char digits[20];
    char* first = std::end(digits);
    do {
        *--first = static_cast<char>('0' + pValue % 10);
        pValue /= 10;
    } while (pValue != 0);
    pOut.Ascii(first, static_cast<std::size_t>(std::end(digits) - first));
}

// Where rendered text goes: the console's wide text.
class T_WideOut {
public:
    // Keeps a reference, so the target string must outlive the renderer; the console needs no
    // UTF-8, so Prefix ignores that form.
    explicit T_WideOut(UnicodeString& pText) : pvText(pText) {}
    void Text(const wchar_t* pText, std::size_t pLength) { pvText.append(pText, pLength); }
    void Text(const UnicodeString& pText) { pvText += pText; }
    // Each char widens one-to-one; only ASCII reaches this method.
    void Ascii(const char* pText, std::size_t pLength) { pvText.append(pText, pText + pLength); }
    void Prefix(const UnicodeString& pLine, const AnsiString&) { pvText += pLine; }
    // The bytes in hexadecimal, a space between two.
    void Hex(const unsigned char* pBytes, std::size_t pCount)
    {
        pvText += Str_BytesToHex(pBytes, static_cast<unsigned>(pCount), L' ');
    }

private:
    UnicodeString& pvText;
};

// Where rendered text goes: a log file's bytes, UTF-8 or UTF-16 little-endian, written as they come.
class T_FileOut {
public:
    // pUtf16 is true for C_FRM_TEXTFILE_UTFWS, as Pass chooses it.
    T_FileOut(TByteVector& pBytes, bool pUtf16) : pvBytes(pBytes), pvUtf16(pUtf16) {}
    void Text(const wchar_t* pText, std::size_t pLength)
    {
        if (!pvUtf16) {
            StrConvert_AppendUtf8(pText, pLength, pvBytes);
            return;
        }
        // Each UTF-16 unit goes out low byte first, giving UTF-16LE to match the FF FE mark that
        // WriteFile puts at the start of a new file.
        U16String units;
        StrConvert_WStrToU16(UnicodeString(pText, pLength), units);
        for (const char16_t unit : units) {
            pvBytes.push_back(static_cast<unsigned char>(unit & 0xFF));
            pvBytes.push_back(static_cast<unsigned char>(unit >> 8));
        }
    }
    void Text(const UnicodeString& pText) { Text(pText.data(), pText.size()); }
    // The fixed parts of a line (tag, time, numbers, the dump's frame), which are ASCII: no conversion.
    void Ascii(const char* pText, std::size_t pLength)
    {
        if (!pvUtf16) {
            pvBytes.insert(pvBytes.end(), pText, pText + pLength);
            return;
        }
        // In UTF-16LE an ASCII character is its byte followed by a zero byte: "A" becomes 41 00.
        for (std::size_t i = 0; i < pLength; ++i) {
            pvBytes.push_back(static_cast<unsigned char>(pText[i]));
            pvBytes.push_back(0);
        }
    }
    // The bytes in hexadecimal, a space between two; in UTF-8 written as they are made, with no text between.
    void Hex(const unsigned char* pBytes, std::size_t pCount)
    {
        if (pvUtf16) {
            Text(Str_BytesToHex(pBytes, static_cast<unsigned>(pCount), L' '));
            return;
        }
        // Without this guard, 3 * 0 - 1 below would wrap around to a huge size.
        if (pCount == 0)
            return;
        static constexpr char C_Digits[] = "0123456789ABCDEF";
        const std::size_t start = pvBytes.size();
        // Two digits per byte and one space between neighbours: 4 bytes take 11 characters, "01 02
        // 03 04".
        pvBytes.resize(start + 3 * pCount - 1);
        unsigned char* out = pvBytes.data() + start;
        for (std::size_t i = 0; i < pCount; ++i) {
            if (i != 0)
                *out++ = ' ';
            *out++ = static_cast<unsigned char>(C_Digits[pBytes[i] >> 4]);
            *out++ = static_cast<unsigned char>(C_Digits[pBytes[i] & 0x0F]);
        }
    }
    // A prefix's UTF-8 form is made once, with the prefix.
    void Prefix(const UnicodeString& pLine, const AnsiString& pLineUtf8)
    {
        // UTF-16 files convert the prefix on every line; UTF-8 files copy the form MakePrefix
        // composed once.
        if (pvUtf16)
            Text(pLine);
        else
            pvBytes.insert(pvBytes.end(), pLineUtf8.begin(), pLineUtf8.end());
    }

private:
    TByteVector& pvBytes;
    bool pvUtf16;
};

} // namespace

// Lives on the hub rather than on the writer because watchdogs keep the hub after the writer is
// gone; an empty TickClock falls back to GetTickCount_Milli.
uint64_t TLog::S_WatchHub::TicksNow() const
{
    return TickClock ? TickClock() : GetTickCount_Milli();
}

// The hub is made with the writer and points back to it until the destructor clears the pointer;
// BufInitialSize characters of queue text are reserved up front.
TLog::TLog_MainThread::TLog_MainThread(const S_InitParams& pInitParams)
    : InitParams(pInitParams), pvWatchHub(std::make_shared<S_WatchHub>())
{
    pvThreadName = L"TLog_MainThread";
    WorkVector.Text.reserve(InitParams.BufInitialSize);
    pvWatchHub->TickClock = InitParams.TickClock;
    pvWatchHub->Writer = this;
}

// Lock order is the hub's mutex before MainMutex. StopAndWait follows, so Execute's final
// Pass(true) runs after the watch list is already empty.
TLog::TLog_MainThread::~TLog_MainThread()
{
    {
        // From here a watchdog wakes nobody and may go without telling: the thread no longer looks at any.
        const std::lock_guard<std::mutex> hub(pvWatchHub->Mutex);
        pvWatchHub->Writer = nullptr;
        const std::lock_guard<std::mutex> lock(MainMutex);
        pvWatches.clear();
    }
    StopAndWait();
}

// All three parts go together, because entries index into Text and Bytes by position.
void TLog::TLog_MainThread::S_Queue::Clear()
{
    Entries.clear();
    Text.clear();
    Bytes.clear();
}

std::chrono::system_clock::time_point TLog::TLog_MainThread::WallNow() const
{
    return InitParams.WallClock ? InitParams.WallClock() : std::chrono::system_clock::now();
}

uint64_t TLog::TLog_MainThread::TicksNow() const
{
    return pvWatchHub->TicksNow();
}

// Only the two text file formats are ever swapped out and written. In any other format entries are
// still pushed until the buffer limit and then refused, and only the console copy remains.
bool TLog::TLog_MainThread::IsFileFormat() const
{
    return InitParams.Format == C_FRM_TEXTFILE_UTFWS || InitParams.Format == C_FRM_TEXTFILE_UTF8B;
}

// ---- formatting ----

template <class TOut>
void TLog::TLog_MainThread::RenderHead(E_MesTag pTag, std::chrono::system_clock::time_point pWall, TOut& pOut,
                                       S_RenderState& pState)
{
    // A body part has no tag and so gets no head.
    const char* tag = TagText(pTag);
    if (tag == nullptr)
        return;
    const auto [second, ms] = SecondsAndMs(pWall);
    // The local-time text is cached per render state and rebuilt only when the second changes; a
    // hundred lines within one second convert it once.
    if (second != pState.Second) {
        pState.Second = second;
        pState.Stamp = SecondText(ToLocal(second));
    }
    // "<tag> <stamp><ms> " handed over in one piece.
    std::string& head = pState.Head;
    head.assign(tag);
    head += ' ';
    head += pState.Stamp;
    // Milliseconds 0..999 as three digits: 47 becomes "047".
    const char millis[] = {static_cast<char>('0' + ms / 100), static_cast<char>('0' + ms / 10 % 10),
                           static_cast<char>('0' + ms % 10), ' '};
    head.append(millis, 4);
    pOut.Ascii(head.data(), head.size());
}

// Text is found through TextAt and TextLength in pQueue, so an entry must be rendered with the
// queue it was appended to. A Line is "head prefix: text", a TextHeader has no colon, a Whole
// entry already carries its prefixes in its text, a Body is raw, and a Dump spans header, hex and
// end lines.
template <class TOut>
void TLog::TLog_MainThread::Render(const S_Entry& pEntry, const S_Queue& pQueue, TOut& pOut,
                                   S_RenderState& pState) const
{
    const wchar_t* text = pQueue.Text.data() + pEntry.TextAt;
    switch (pEntry.Kind) {
    case C_EK_Line:
        RenderHead(pEntry.Tag, pEntry.Wall, pOut, pState);
        pOut.Prefix(pEntry.Prefix->Line, pEntry.Prefix->LineUtf8);
        PutAscii(pOut, ": ");
        pOut.Text(text, pEntry.TextLength);
        break;
    case C_EK_TextHeader:
        RenderHead(pEntry.Tag, pEntry.Wall, pOut, pState);
        pOut.Prefix(pEntry.Prefix->Line, pEntry.Prefix->LineUtf8);
        pOut.Text(text, pEntry.TextLength);
        break;
    case C_EK_Whole:
        RenderHead(pEntry.Tag, pEntry.Wall, pOut, pState);
        pOut.Text(text, pEntry.TextLength);
        break;
    case C_EK_Body:
        pOut.Text(text, pEntry.TextLength);
        // Return skips the closing line break, so a body part is written exactly as given, line
        // breaks included.
        return;
    case C_EK_Dump: {
        // The header carries the time of the first bytes.
        RenderHead(pEntry.Tag, pEntry.Wall - std::chrono::milliseconds(pEntry.AgeMs), pOut, pState);
        pOut.Prefix(pEntry.Prefix->Line, pEntry.Prefix->LineUtf8);
        PutAscii(pOut, ": {");
        PutDecimal(pOut, pEntry.TotalBytes);
        PutAscii(pOut, " Byte(s)}: ");
        pOut.Text(text, pEntry.TextLength);
        PutAscii(pOut, "\r\n");
        // A dump with no kept bytes writes no hex line.
        if (pEntry.DataLength != 0) {
            RenderHex(pQueue.Bytes.data() + pEntry.DataAt, pEntry.DataLength, pOut, pState);
            PutAscii(pOut, "\r\n");
        }
        // The end line carries the flush time, the dump's age and how many times DumpDue_NT looked
        // at the capacitor.
        RenderHead(C_MT_MesNotify, pEntry.Wall, pOut, pState);
        pOut.Prefix(pEntry.Prefix->Line, pEntry.Prefix->LineUtf8);
        PutAscii(pOut, ": << END BIN DATA (");
        PutDecimal(pOut, pEntry.AgeMs);
        PutAscii(pOut, " ms) ");
        PutDecimal(pOut, pEntry.InspectCount);
        PutAscii(pOut, " >>");
        break;
    }
    }
    PutAscii(pOut, "\r\n");
}

template <class TOut>
void TLog::TLog_MainThread::RenderHex(const unsigned char* pBytes, std::size_t pCount, TOut& pOut,
                                      S_RenderState& pState) const
{
    // Without an ASCII layout the hex goes straight out, cut to HEX_MaxSize when that is nonzero:
    // 100 bytes with a maximum of 64 show 64.
    if (InitParams.HEX_ASCII_Mode != C_HL_ASCIINextLine && InitParams.HEX_ASCII_Mode != C_HL_ASCIIRight) {
        const uint32_t shownMax = InitParams.HEX_MaxSize;
        pOut.Hex(pBytes, shownMax != 0 && shownMax < pCount ? shownMax : pCount);
        return;
    }
    // The ASCII layouts take a TByteVector, so the bytes are copied into a buffer the render state
    // reuses; a width of 0 falls back to C_Log_DefHexWidth.
    TByteVector& bytes = pState.DumpBytes;
    bytes.assign(pBytes, pBytes + pCount);
    UnicodeString& hex = pState.HexText;
    hex.clear();
    if (InitParams.HEX_ASCII_Mode == C_HL_ASCIINextLine)
        Str_BytesToHexWithASCII_Down(bytes, hex, InitParams.HEX_MaxSize, L' ');
    else
        Str_BytesToHexWithASCII_Right(bytes, hex, InitParams.HEX_MaxSize,
                                      InitParams.HEX_ASCII_Width ? InitParams.HEX_ASCII_Width : C_Log_DefHexWidth);
    pOut.Text(hex);
}

// About the characters an entry takes in the file; what the buffer limit counts.
std::size_t TLog::TLog_MainThread::Chars(E_EntryKind pKind, std::size_t pPrefix, std::size_t pText,
                                         std::size_t pData)
{
    // Example: a Line with a 10-character prefix and 20 characters of text counts 31 + 10 + 2 + 20
    // + 2 = 65, for ": " and the line break. A Dump counts head and prefix twice (header and end
    // lines) and three characters per byte of hex.
    const std::size_t head = C_LineHeadChars;
    switch (pKind) {
    case C_EK_Body:
        return pText;
    case C_EK_Dump:
        return 2 * (head + pPrefix) + pText + C_DumpFrameChars + 3 * pData;
    default:
        return head + pPrefix + 2 + pText + 2;
    }
}

std::size_t TLog::TLog_MainThread::Chars(const S_Entry& pEntry)
{
    // A body has no prefix and counts 0 for it.
    return Chars(pEntry.Kind, pEntry.Prefix ? pEntry.Prefix->Line.size() : 0, pEntry.TextLength, pEntry.DataLength);
}

// ---- the queue ----

void TLog::TLog_MainThread::NoteDue_NT(uint64_t pDueTicks)
{
    // pvWakeAt is nonzero only while the writer sleeps in WaitForWork, and it is woken only for
    // something due sooner: sleeping until tick 5000, a due of 4200 wakes it and 6000 does not.
    // NoteDue_NT(0) wakes any sleep.
    if (pvWakeAt != 0 && pDueTicks < pvWakeAt) {
        pvRecheck = true;
        pvWake.notify_one();
    }
}

// Counts the estimate from Chars, not exact characters.
bool TLog::TLog_MainThread::IsFull_NT() const { return pvQueuedChars >= InitParams.BufMaxSize; }

// An empty queue takes anything, so an entry larger than the limit still goes in alone.
bool TLog::TLog_MainThread::Fits_NT(E_EntryKind pKind, std::size_t pChars) const
{
    if (WorkVector.Entries.empty())
        return true;
    // A body must fit whole; a line goes in while the limit is not reached, so the buffer may pass it by one line.
    return pKind == C_EK_Body ? pvQueuedChars + pChars < InitParams.BufMaxSize : !IsFull_NT();
}

// Releases MainMutex while waiting, up to C_Log_MaxRoomWaitMs, so anything looked up before the
// call must be looked up again. There is no wait when no writer thread runs or the format is not a
// file; Push_NT then refuses what does not fit.
void TLog::TLog_MainThread::AwaitRoom_NT(std::unique_lock<std::mutex>& pLock, E_EntryKind pKind, std::size_t pChars)
{
    // Only a running writer takes the queue.
    if (Fits_NT(pKind, pChars) || !IsFileFormat() || !IsStarted() || IsTerminated())
        return;
    // pvRecheck makes WaitForWork return to a pass at once instead of sleeping.
    pvRecheck = true;
    pvWake.notify_one();
    pvRoom.wait_for(pLock, std::chrono::milliseconds(C_Log_MaxRoomWaitMs),
                    [this, pKind, pChars] { return Fits_NT(pKind, pChars) || IsTerminated(); });
}

// The text is appended before the fit check, and Push_NT cuts it back on refusal. DataAt is
// recorded so that dump bytes appended after can be cut back too; the caller fills the remaining
// fields.
TLog::TLog_MainThread::S_Entry TLog::TLog_MainThread::Append_NT(E_EntryKind pKind, E_MesTag pTag,
                                                                const S_LinePrefix* pPrefix, const wchar_t* pText,
                                                                std::size_t pLength)
{
    S_Entry entry;
    entry.Kind = pKind;
    entry.Tag = pTag;
    entry.Prefix = pPrefix;
    entry.TextAt = WorkVector.Text.size();
    WorkVector.Text.append(pText, pLength);
    entry.TextLength = pLength;
    entry.DataAt = WorkVector.Bytes.size();
    return entry;
}

bool TLog::TLog_MainThread::Push_NT(const S_Entry& pEntry, bool pWithConsole)
{
    // The console copy is rendered before the fit check, so the console still gets a line the
    // queue refuses. ConsoleVector stops taking lines once it reaches BufMaxSize characters, until
    // GetConsole empties it.
    if (pWithConsole && ConsoleVector.size() < InitParams.BufMaxSize) {
        T_WideOut console(ConsoleVector);
        Render(pEntry, WorkVector, console, pvConsoleRender);
    }
    const std::size_t chars = Chars(pEntry);
    if (!Fits_NT(pEntry.Kind, chars)) {
        // The refused entry's text and bytes are cut back off the end, and the shared buffers
        // return to their earlier sizes.
        WorkVector.Text.resize(pEntry.TextAt);
        WorkVector.Bytes.resize(pEntry.DataAt);
        return false;
    }
    const bool wasEmpty = WorkVector.Entries.empty();
    pvQueuedChars += chars;
    WorkVector.Entries.push_back(pEntry);
    // The first entry of an empty queue wakes a sleeping writer; later ones ride with it.
    if (wasEmpty && IsFileFormat())
        NoteDue_NT(0);
    return true;
}

bool TLog::TLog_MainThread::DumpDue_NT(TLog_BINCapacitor& pCap, bool pAlways)
{
    // A capacitor with no direction holds no dump.
    if (pCap.Direct == C_MT_None)
        return false;
    // A capacitor's own DelayFlush of 1 or more overrides InitParams.DelayBINFlush.
    const uint64_t wait = pCap.DelayFlush >= 1 ? static_cast<uint64_t>(pCap.DelayFlush) : InitParams.DelayBINFlush;
    ++pCap.InspectCount;
    // Due strictly after the wait: started at tick 1000 with a wait of 200, it is due once the
    // tick count passes 1200. Every look counts in InspectCount, forced ones included.
    return pAlways || pCap.StartTicks + wait < TicksNow();
}

std::size_t TLog::TLog_MainThread::DumpChars(const TLog_BINCapacitor& pCap)
{
    return Chars(C_EK_Dump, pCap.Prefix ? pCap.Prefix->Line.size() : 0, pCap.Header.size(), pCap.Data.size());
}

void TLog::TLog_MainThread::QueueDump_NT(TLog_BINCapacitor& pCap)
{
    const uint64_t now = TicksNow();
    S_Entry dump = Append_NT(C_EK_Dump, pCap.Direct, pCap.Prefix, pCap.Header.data(), pCap.Header.size());
    dump.Wall = WallNow();
    WorkVector.Bytes.insert(WorkVector.Bytes.end(), pCap.Data.begin(), pCap.Data.end());
    dump.DataLength = pCap.Data.size();
    dump.TotalBytes = pCap.TotalBytes;
    // Zero when the tick count has not advanced since the first bytes.
    dump.AgeMs = now > pCap.StartTicks ? now - pCap.StartTicks : 0;
    dump.InspectCount = pCap.InspectCount;
    const bool console = pCap.Console;
    // The capacitor keeps its buffers for the next dump.
    pCap.Direct = C_MT_None;
    pCap.Header.clear();
    pCap.Prefix = nullptr;
    pCap.Data.clear();
    pCap.InspectCount = 0;
    pCap.TotalBytes = 0;
    // The capacitor is already reset, so a dump that Push_NT refuses is lost.
    Push_NT(dump, console);
}

// Queues pSrc's pending dump before its next line, so one log's output keeps the order of its
// calls. With pAlways, DumpDue_NT is true for any pending dump.
void TLog::TLog_MainThread::FlushOwner_NT(std::unique_lock<std::mutex>& pLock, const TLog* pSrc)
{
    auto it = BinStorage.find(pSrc);
    if (it == BinStorage.end() || !DumpDue_NT(*it->second, true))
        return;
    AwaitRoom_NT(pLock, C_EK_Dump, DumpChars(*it->second));
    // Looked up again: the lock may have been let go while waiting for room.
    it = BinStorage.find(pSrc);
    // Another thread may have queued this dump while the lock was released.
    if (it != BinStorage.end() && it->second->Direct != C_MT_None)
        QueueDump_NT(*it->second);
}

// One capacitor per owner log, made on its first Bin and kept until SourceClosed erases it.
TLog::TLog_BINCapacitor& TLog::TLog_MainThread::Capacitor_NT(const TLog* pOwner)
{
    auto& slot = BinStorage[pOwner];
    if (!slot) {
        slot = std::make_unique<TLog_BINCapacitor>();
        slot->Owner = pOwner;
    }
    return *slot;
}

void TLog::TLog_MainThread::Mes(const TLog* pSrc, E_MesTag pTag, const S_LinePrefix& pPrefix,
                                const UnicodeString& pStr, bool pWithConsole)
{
    // The entry stores a pointer to pPrefix; the log's shared prefix, or pvRetired after
    // SourceClosed, keeps it alive until it is written.
    std::unique_lock<std::mutex> lock(MainMutex);
    FlushOwner_NT(lock, pSrc);
    // Room is estimated from the unmasked text; masking can change the length actually queued.
    AwaitRoom_NT(lock, C_EK_Line, Chars(C_EK_Line, pPrefix.Line.size(), pStr.size(), 0));
    S_Entry line = Append_NT(C_EK_Line, pTag, &pPrefix, nullptr, 0);
    // Masking writes straight into the queue text, so TextLength is measured afterwards.
    AppendMaskedSecrets(WorkVector.Text, pStr);
    line.TextLength = WorkVector.Text.size() - line.TextAt;
    line.Wall = WallNow();
    Push_NT(line, pWithConsole);
}

void TLog::TLog_MainThread::Text(const TLog* pSrc, const S_LinePrefix& pPrefix, const UnicodeString& pStr,
                                 const UnicodeString& pData, bool pWithConsole)
{
    // A single text becomes a one-part body.
    Text(pSrc, pPrefix, pStr, std::vector<UnicodeString>{pData}, pWithConsole);
}

void TLog::TLog_MainThread::Text(const TLog* pSrc, const S_LinePrefix& pPrefix, const UnicodeString& pStr,
                                 const std::vector<UnicodeString>& pData, bool pWithConsole)
{
    std::unique_lock<std::mutex> lock(MainMutex);
    FlushOwner_NT(lock, pSrc);
    AwaitRoom_NT(lock, C_EK_TextHeader, Chars(C_EK_TextHeader, pPrefix.Line.size(), pStr.size(), 0));
    // Each part is checked for room on its own, and the first part refused drops it and every part
    // after it.
    S_Entry header = Append_NT(C_EK_TextHeader, C_MT_Text, &pPrefix, pStr.data(), pStr.size());
    header.Wall = WallNow();
    Push_NT(header, pWithConsole);
    // The first part that does not fit ends the body.
    for (const UnicodeString& part : pData) {
        AwaitRoom_NT(lock, C_EK_Body, part.size());
        if (!Push_NT(Append_NT(C_EK_Body, C_MT_None, nullptr, part.data(), part.size()), pWithConsole))
            break;
    }
}

void TLog::TLog_MainThread::Bin(const TLog* pOwner, E_MesTag pTag, const S_LinePrefix& pPrefix,
                                const UnicodeString& pHeader, const TByteVector& pBytes, bool pWithConsole)
{
    std::unique_lock<std::mutex> lock(MainMutex);
    TLog_BINCapacitor* cap = &Capacitor_NT(pOwner);
    // A change of direction, such as a send after a receive, queues the old dump first; bytes in
    // the same direction join the open dump.
    if (cap->Direct != C_MT_None && cap->Direct != pTag && DumpDue_NT(*cap, true)) {
        AwaitRoom_NT(lock, C_EK_Dump, DumpChars(*cap));
        // Looked up again: the lock may have been let go while waiting for room.
        cap = &Capacitor_NT(pOwner);
        if (cap->Direct != C_MT_None && cap->Direct != pTag)
            QueueDump_NT(*cap);
    }
    // Only the first call of a dump sets its header, prefix, console flag and start tick; headers
    // of later calls in the same direction are not kept.
    if (cap->Direct == C_MT_None) {
        cap->Direct = pTag;
        cap->Console = pWithConsole;
        cap->Header.clear();
        AppendMaskedSecrets(cap->Header, pHeader);
        cap->Prefix = &pPrefix;
        cap->StartTicks = TicksNow();
        const uint64_t wait =
            cap->DelayFlush >= 1 ? static_cast<uint64_t>(cap->DelayFlush) : InitParams.DelayBINFlush;
        // The writer is woken for the due tick plus one, since a dump is due only strictly after
        // its wait.
        NoteDue_NT(cap->StartTicks + wait + 1);
    }
    // Bytes past what a dump shows are only counted, so a flood cannot grow the buffer.
    const std::size_t keep = InitParams.HEX_MaxSize ? InitParams.HEX_MaxSize : C_Log_MaxBinCollect;
    if (cap->Data.size() < keep) {
        const std::size_t take = std::min(keep - cap->Data.size(), pBytes.size());
        cap->Data.insert(cap->Data.end(), pBytes.begin(), pBytes.begin() + static_cast<std::ptrdiff_t>(take));
    }
    cap->TotalBytes += pBytes.size();
}

void TLog::TLog_MainThread::BinaryFlush(bool pAlways)
{
    std::unique_lock<std::mutex> lock(MainMutex);
    // Owners are collected first, because waiting for room releases the lock and BinStorage may
    // change meanwhile.
    std::vector<const TLog*> due;
    for (auto& item : BinStorage)
        if (DumpDue_NT(*item.second, pAlways))
            due.push_back(item.first);
    for (const TLog* owner : due) {
        auto it = BinStorage.find(owner);
        if (it == BinStorage.end())
            continue;
        AwaitRoom_NT(lock, C_EK_Dump, DumpChars(*it->second));
        it = BinStorage.find(owner);
        if (it != BinStorage.end() && it->second->Direct != C_MT_None)
            QueueDump_NT(*it->second);
    }
}

// Queues the log's pending dump, then drops its capacitor and its watches, so the writer no longer
// reads anything that belongs to the closing log.
void TLog::TLog_MainThread::SourceClosed(const TLog* pSrc, std::shared_ptr<const S_LinePrefix> pPrefix)
{
    std::unique_lock<std::mutex> lock(MainMutex);
    FlushOwner_NT(lock, pSrc);
    BinStorage.erase(pSrc);
    pvWatches.erase(std::remove_if(pvWatches.begin(), pvWatches.end(),
                                   [pSrc](const S_Watch* pWatch) { return pWatch->Source == pSrc; }),
                    pvWatches.end());
    // Lines of the log may still wait in the queue: its prefix stays until they are written (a memory log's
    // queue is never written).
    if (IsFileFormat())
        pvRetired.push_back(std::move(pPrefix));
}

uint64_t TLog::TLog_MainThread::ErrDelay(std::shared_ptr<const UnicodeString> pStr, unsigned pWaitTimeMS)
{
    // The wait is capped at C_Log_MaxDelayMs; a full list returns 0, which callers read as not
    // registered.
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
    // ID 0 is the not-registered value and is refused without taking the lock.
    if (pID == 0)
        return false;
    std::lock_guard<std::mutex> lock(MainMutex);
    // The line armed last is dropped first, as a rule.
    const auto it = std::find_if(DelayMesList.rbegin(), DelayMesList.rend(),
                                 [pID](const S_DelayMes& r) { return r.ID == pID; });
    if (it == DelayMesList.rend())
        return false;
    // next(it).base() turns the reverse iterator into the forward iterator of the same element.
    DelayMesList.erase(std::next(it).base());
    return true;
}

// Stores the watch's address only: the watch must leave the list, through RemoveWatch,
// SourceClosed or the destructor, before it is destroyed. The hub returned keeps the watchdog's
// link alive beyond the writer.
std::shared_ptr<TLog::S_WatchHub> TLog::TLog_MainThread::AddWatch(S_Watch& pWatch)
{
    const std::lock_guard<std::mutex> lock(MainMutex);
    pvWatches.push_back(&pWatch);
    return pvWatchHub;
}

void TLog::TLog_MainThread::RemoveWatch(const S_Watch& pWatch)
{
    const std::lock_guard<std::mutex> lock(MainMutex);
    pvWatches.erase(std::remove(pvWatches.begin(), pvWatches.end(), &pWatch), pvWatches.end());
}

// Taking MainMutex orders this with WaitForWork, which holds the lock from setting SleepUntil
// until wait_for releases it.
void TLog::TLog_MainThread::WakeFor(uint64_t pDueTicks)
{
    const std::lock_guard<std::mutex> lock(MainMutex);
    NoteDue_NT(pDueTicks);
}

// Moves the console text out; an allocation failure while appending returns false.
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

// Writes only the first due line in list order per pass. Delayed lines carry no prefix pointer:
// their text already holds the prefixes.
void TLog::TLog_MainThread::WriteDueDelayed_NT()
{
    const uint64_t now = TicksNow();
    const auto it = std::find_if(DelayMesList.begin(), DelayMesList.end(),
                                 [now](const S_DelayMes& r) { return r.TicksWait < now; });
    if (it == DelayMesList.end())
        return;
    S_Entry line = Append_NT(C_EK_Whole, it->Tag, nullptr, it->Mes->data(), it->Mes->size());
    line.Wall = WallNow();
    const bool console = it->WithConsole;
    DelayMesList.erase(it);
    Push_NT(line, console);
}

// Each due watch is written once and disarmed, always with a console copy.
void TLog::TLog_MainThread::WriteDueWatches_NT()
{
    const uint64_t now = TicksNow();
    for (S_Watch* watch : pvWatches) {
        uint64_t due = watch->Due.load();
        // Taken from the watchdog in one step: a drop at the same moment finds it written, or it is not written.
        if (due == 0 || due >= now || !watch->Due.compare_exchange_strong(due, 0))
            continue;
        S_Entry line = Append_NT(C_EK_Whole, C_MT_MesError, nullptr, watch->Text->data(), watch->Text->size());
        line.Wall = WallNow();
        Push_NT(line, true);
    }
}

// pvPassMutex lets one pass run at a time between the writer thread and WriterPass callers. With
// pLast, every pending dump is queued and delayed lines are dropped unwritten.
bool TLog::TLog_MainThread::Pass(bool pLast)
{
    std::lock_guard<std::mutex> passLock(pvPassMutex);
    // The prefixes of logs gone before this pass; their last lines are in the queue taken now.
    std::vector<std::shared_ptr<const S_LinePrefix>> retired;
    {
        std::lock_guard<std::mutex> lock(MainMutex);
        for (auto& item : BinStorage) {
            try {
                // A dump that throws is reset, so it does not fail again in every later pass.
                if (DumpDue_NT(*item.second, pLast))
                    QueueDump_NT(*item.second);
            } catch (const std::exception&) {
                // a dump that cannot be queued is lost; the others go on
                item.second->Direct = C_MT_None;
                item.second->Data.clear();
            }
        }
        if (pLast) {
            DelayMesList.clear();
        } else {
            WriteDueDelayed_NT();
            WriteDueWatches_NT();
        }
        if (IsFileFormat()) {
            // After the swap, callers keep queuing into an empty WorkVector while this pass
            // renders outside the lock.
            std::swap(WorkVector, TempVector);
            pvQueuedChars = 0;
            retired.swap(pvRetired);
            // Wakes callers waiting in AwaitRoom_NT now that the queue is empty.
            pvRoom.notify_all();
        }
        // Any wake request made before this point is covered by this pass.
        pvRecheck = false;
    }
    // False keeps WaitForWork from the gather wait, which only helps file writes.
    if (!IsFileFormat())
        return false;
    pvFileBytes.clear();
    try {
        T_FileOut file(pvFileBytes, InitParams.Format == C_FRM_TEXTFILE_UTFWS);
        for (const S_Entry& entry : TempVector.Entries)
            Render(entry, TempVector, file, pvFileRender);
    } catch (const std::exception&) {
        pvFileBytes.clear(); // the pass's text is lost; the next pass starts afresh
    }
    TempVector.Clear();
    // Nothing to write in the same period: the file is not touched.
    const bool hasText = !pvFileBytes.empty();
    const UnicodeString base = CurrentBaseName();
    // A new period with no text still reaches WriteFile, which creates the new period's file with
    // only its byte-order mark.
    if (hasText || base != pvLastFileBase)
        WriteFile(base);
    return hasText;
}

// Wakes both the sleeping writer and every caller waiting for room, so each checks its state
// again.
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
    // mktime normalises the overflowed fields: an hourly log at 23:40 on the last day of a month
    // moves to 00:00 on the 1st of the next month, and a monthly log in December moves to January
    // of the next year.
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
    // -1 lets mktime decide daylight saving for the boundary.
    tm.tm_isdst = -1;
    const auto next = std::chrono::system_clock::from_time_t(std::mktime(&tm));
    // One millisecond past the boundary, so the pass that wakes sees the new period.
    return std::chrono::duration_cast<std::chrono::milliseconds>(next - now) + std::chrono::milliseconds(1);
}

std::chrono::milliseconds TLog::TLog_MainThread::TimeToNextWork_NT() const
{
    // Queued file text is written at once.
    if (IsFileFormat() && !WorkVector.Entries.empty())
        return std::chrono::milliseconds(0);
    const uint64_t now = TicksNow();
    uint64_t wait = C_Log_MaxIdleWaitMs;
    for (const auto& rec : DelayMesList)
        wait = std::min(wait, MsUntilPast(rec.TicksWait, now));
    for (const S_Watch* watch : pvWatches)
        if (const uint64_t due = watch->Due.load(); due != 0)
            wait = std::min(wait, MsUntilPast(due, now));
    for (const auto& item : BinStorage) {
        const TLog_BINCapacitor& cap = *item.second;
        if (cap.Direct == C_MT_None)
            continue;
        const uint64_t delay = cap.DelayFlush >= 1 ? static_cast<uint64_t>(cap.DelayFlush) : InitParams.DelayBINFlush;
        wait = std::min(wait, MsUntilPast(cap.StartTicks + delay, now));
    }
    // The wait is the soonest of the delayed lines, armed watches and pending dumps, capped at
    // C_Log_MaxIdleWaitMs.
    auto result = std::chrono::milliseconds(wait);
    // File logs also wake at the period boundary; the max with 0 covers a wall clock already past
    // it.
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
    // pvRecheck set since the pass means a wake request came in, so return at once.
    if (pvRecheck || IsTerminated())
        return;
    // Set before the watchdogs are looked at: one armed meanwhile either is seen or sees that the writer is
    // about to sleep, and then wakes it if due sooner (WakeFor, which waits for this lock).
    std::atomic<uint64_t>& sleepUntil = pvWatchHub->SleepUntil;
    // Marks the writer as about to sleep before TimeToNextWork_NT reads the watches.
    sleepUntil = std::numeric_limits<uint64_t>::max();
    const std::chrono::milliseconds wait = TimeToNextWork_NT();
    if (wait.count() > 0) {
        pvWakeAt = TicksNow() + static_cast<uint64_t>(wait.count());
        sleepUntil = pvWakeAt;
        pvWake.wait_for(lock, wait, [this] { return IsTerminated() || pvRecheck; });
        // Reset so NoteDue_NT stops notifying once the writer is awake.
        pvWakeAt = 0;
    }
    // 0 tells watchdogs that the writer is awake.
    sleepUntil = 0;
}

UnicodeString TLog::TLog_MainThread::CurrentBaseName() const
{
    // The prefix is cut to C_Log_MaxFilePrefixChars with its underscore included.
    UnicodeString prefix = InitParams.FilePrefix.empty() ? UnicodeString() : InitParams.FilePrefix + L'_';
    if (prefix.size() > C_Log_MaxFilePrefixChars)
        prefix.resize(C_Log_MaxFilePrefixChars);
    const S_LocalStamp now = ToLocal(SecondsAndMs(WallNow()).first);
    // The month and day have no dash between them: an hourly name reads "Prefix_YYYY-MMDD-hh", a
    // daily one "Prefix_YYYY-MMDD" and a monthly one "Prefix_YYYY-MM".
    const UnicodeString day = prefix + Padded(now.Year, 4) + L'-' + Padded(now.Month, 2) + Padded(now.Day, 2);
    switch (InitParams.FileNameMode) {
    case C_FNM_EveryDay:
        return day;
    case C_FNM_EveryMonth:
        return prefix + Padded(now.Year, 4) + L'-' + Padded(now.Month, 2);
    case C_FNM_EveryHour:
        return day + L'-' + Padded(now.Hour, 2);
    }
    // An unknown mode gives an empty base.
    return UnicodeString();
}

bool TLog::TLog_MainThread::GetCurrentFileName(UnicodeString& pFileName, uint64_t& pSize) const
{
    const UnicodeString base = CurrentBaseName();
    UnicodeString folder = InitParams.LogPath;
    // Backslashes become slashes and a trailing slash is added, so "logs\\sub" becomes
    // "logs/sub/".
    std::replace(folder.begin(), folder.end(), L'\\', L'/');
    if (!folder.empty() && folder.back() != L'/')
        folder += L'/';
    // Tries base.log, then base(00001).log and onward, up to C_Log_MaxFilesPerPeriod names, and
    // takes the first that is missing or below MaxFileSizeBytes. False when every name is full,
    // and nothing is written that pass.
    for (unsigned i = 0; i < C_Log_MaxFilesPerPeriod; ++i) {
        // Example: i = 3 adds "(00003)"; i = 0 adds nothing.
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

bool TLog::TLog_MainThread::OpenCurrentFile(std::ofstream& pFile, uint64_t& pSize)
{
    // The remembered file first; the search when there is none, it is full or it does not open.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (pvFilePath.empty()) {
            UnicodeString name;
            uint64_t size = 0;
            if (!GetCurrentFileName(name, size))
                return false;
            pvFilePath = File_ToPath(name);
        }
        // Opened at its end: the write position is the file's size. A file removed meanwhile is made anew.
        pFile.open(pvFilePath, std::ios::binary | std::ios::app | std::ios::ate);
        if (pFile) {
            const std::streamoff end = pFile.tellp();
            // Opened at its end, so tellp gives the file's size; a full file is closed and
            // forgotten, and the second attempt searches again.
            if (end >= 0 && static_cast<uint64_t>(end) < InitParams.MaxFileSizeBytes) {
                pSize = static_cast<uint64_t>(end);
                return true;
            }
            pFile.close();
        }
        pvFilePath.clear();
    }
    return false;
}

void TLog::TLog_MainThread::WriteFile(const UnicodeString& pBase)
{
    try {
        // A new period forgets the remembered file.
        if (pBase != pvLastFileBase) {
            pvLastFileBase = pBase;
            pvFilePath.clear();
        }
        std::ofstream fout;
        uint64_t size = 0;
        if (!OpenCurrentFile(fout, size))
            return;
        const bool utf16 = InitParams.Format == C_FRM_TEXTFILE_UTFWS;
        if (size == 0) {
            // A new file starts with the byte-order mark of its encoding: FF FE for UTF-16LE, EF
            // BB BF for UTF-8.
            fout.write(utf16 ? "\xFF\xFE" : "\xEF\xBB\xBF", utf16 ? 2 : 3);
            size = utf16 ? 2 : 3;
        }
        fout.write(reinterpret_cast<const char*>(pvFileBytes.data()),
                   static_cast<std::streamsize>(pvFileBytes.size()));
        size += pvFileBytes.size();
        fout.close();
        // A full file, or one that took the text only in part, is looked for again at the next write.
        if (!fout || size >= InitParams.MaxFileSizeBytes)
            pvFilePath.clear();
    } catch (const std::exception&) {
        // the pass's text is lost; the next pass starts afresh
        pvFilePath.clear();
    }
}

void TLog::TLog_MainThread::Execute()
{
    while (!IsTerminated()) {
        try {
            // Whether the pass wrote text decides whether WaitForWork first gathers a burst.
            WaitForWork(Pass(false));
        } catch (const std::exception&) {
            break;
        }
    }
    // Runs even after an exception ends the loop, so pending dumps are queued and the rest of the
    // queue is written.
    Pass(true);
}

} // namespace Korvel::System
