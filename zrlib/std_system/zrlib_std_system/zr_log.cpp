/*
 * Builds a tree of logs: a master (no parent) owns a TLog_MainThread writer, and each slave, made
 * with a parent, sends its lines up the Parent chain to the nearest log that has a writer, with a
 * prefix joined from every level. The whole tree shares one shared_mutex, taken from the parent at
 * Init: logging calls hold it shared, while unlinking (destruction, ClearSlave, ClearParent) holds
 * it exclusive, so a line is never routed through a log being unlinked. Methods ending in _NL
 * expect that lock already held, and each log's MainMutex guards its slave list and signature
 * table. Marked secrets in text and given byte ranges in dumps are hidden before anything reaches
 * the writer.
 */
#include "zr_log.h"

#include <algorithm>

#include "zr_files.h"
#include "zr_logthread.h"

namespace Korvel::System {

namespace {

// Only the four message tags have a level bit; any other tag maps to 0, so Line_NL drops it
// whatever the level.
uint32_t LevelBit(TLog::E_MesTag pTag)
{
    switch (pTag) {
    case TLog::C_MT_MesError:
        return TLog::C_Lvl_Err;
    case TLog::C_MT_MesWarning:
        return TLog::C_Lvl_Wrn;
    case TLog::C_MT_MesNotify:
        return TLog::C_Lvl_Mes;
    case TLog::C_MT_MesDebug:
        return TLog::C_Lvl_Dbg;
    default:
        return 0;
    }
}

// "a.b", or the non-empty one of the two, so an empty prefix adds no stray dot.
UnicodeString JoinPrefix(const UnicodeString& pHigh, const UnicodeString& pLow)
{
    if (pHigh.empty())
        return pLow;
    if (pLow.empty())
        return pHigh;
    return pHigh + L'.' + pLow;
}

TByteVector MaskBytes(const TByteVector& pData, const TSecretRanges& pSecrets)
{
    // Works on a copy, leaving the caller's bytes as they are. A range starting past the end is
    // skipped and one running past it is clipped: with 10 bytes, Offset 8 and Length 5 give 2
    // masked bytes; subtracting from the size, rather than adding to Offset, avoids overflow.
    TByteVector masked(pData);
    for (const auto& range : pSecrets) {
        if (range.Offset >= masked.size())
            continue;
        const std::size_t count = std::min(range.Length, masked.size() - range.Offset);
        std::fill_n(masked.begin() + static_cast<std::ptrdiff_t>(range.Offset), count, TLog::C_SecretByte);
    }
    return masked;
}

std::vector<UnicodeString> MaskAll(const std::vector<UnicodeString>& pData)
{
    std::vector<UnicodeString> masked;
    masked.reserve(pData.size());
    for (const auto& part : pData)
        masked.push_back(TLog::MaskSecrets(part));
    return masked;
}

} // namespace

// ---- secrets and settings ----

TLog::S_InitParams TLog::AppLogParams(const UnicodeString& pBaseFolder)
{
    // Example: base "/opt/app" and "/opt/app/" both give "/opt/app/log"; an empty base leaves
    // "log", relative to the current directory.
    S_InitParams params;
    params.Format = C_FRM_TEXTFILE_UTF8B;
    params.FileNameMode = C_FNM_EveryHour;
    params.LogPath = C_AppLog_Folder;
    if (!pBaseFolder.empty()) {
        const bool endsWithSlash = pBaseFolder.back() == L'/' || pBaseFolder.back() == L'\\';
        params.LogPath = pBaseFolder + (endsWithSlash ? L"" : L"/") + C_AppLog_Folder;
    }
    params.FilePrefix = C_AppLog_FilePrefix;
    params.MesPrefix = C_AppLog_MesPrefix;
    params.MaxFileSizeBytes = C_Log_DefMaxFileSizeBytes;
    return params;
}

UnicodeString TLog::SecretText(const UnicodeString& pSecret)
{
    // The secret loses any marker characters of its own, so it can neither close its span early
    // nor leak text after a stray close; MaskSecrets later hides the whole span.
    UnicodeString marked(1, C_SecretOpen);
    for (const wchar_t c : pSecret)
        if (c != C_SecretOpen && c != C_SecretClose)
            marked += c;
    marked += C_SecretClose;
    return marked;
}

UnicodeString TLog::MaskSecrets(const UnicodeString& pStr)
{
    UnicodeString masked;
    AppendMaskedSecrets(masked, pStr);
    return masked;
}

void TLog::AppendMaskedSecrets(UnicodeString& pOut, const UnicodeString& pStr)
{
    // A plain scan: find_first_of looks each character up in the set, several times the cost for every line.
    const auto first =
        std::find_if(pStr.begin(), pStr.end(), [](wchar_t c) { return c == C_SecretOpen || c == C_SecretClose; });
    pOut.append(pStr.data(), static_cast<std::size_t>(first - pStr.begin()));
    bool inSecret = false;
    // Each span from an open marker to its close becomes one C_SecretMask; an open inside a span
    // adds nothing, a close outside one is dropped, and an unclosed open hides the rest. With O
    // and C as the markers, "pwO12C ok" gives "pw", the mask, then " ok".
    for (auto c = first; c != pStr.end(); ++c) {
        if (*c == C_SecretOpen) {
            if (!inSecret)
                pOut += C_SecretMask;
            inSecret = true;
        } else if (*c == C_SecretClose) {
            inSecret = false;
        } else if (!inSecret) {
            pOut += *c;
        }
    }
}

std::shared_ptr<const TLog::S_LinePrefix> TLog::MakePrefix(UnicodeString pLine, UnicodeString pBelowRoot)
{
    // The UTF-8 form is made once per prefix, so writing a line needs no conversion of it.
    AnsiString utf8 = StrConvert_WStrToUtf8(pLine);
    return std::make_shared<const S_LinePrefix>(S_LinePrefix{std::move(pLine), std::move(pBelowRoot), std::move(utf8)});
}

// ---- construction ----

TLog::TLog() : pvTreeMutex(std::make_shared<std::shared_mutex>()), pvPrefix(MakePrefix({}, {})) {}

TLog::TLog(TLog* pParent, const UnicodeString& pMesPrefix) : TLog(pParent, pMesPrefix, UnicodeString()) {}

// Delegates to the default constructor first, so the tree mutex and an empty prefix exist before
// Init replaces them.
TLog::TLog(TLog* pParent, const UnicodeString& pMesPrefix, const UnicodeString& pSignLevel) : TLog()
{
    S_InitParams params;
    params.WorkMode = C_WM_Slave;
    params.Parent = pParent;
    params.MesPrefix = pMesPrefix;
    params.LevelSign = pSignLevel;
    TError err;
    // A child without a parent writes nothing.
    pvCurState = pParent && Init(err, params) ? C_WS_Enabled : C_WS_Error;
}

// An hourly UTF-8 file log; the error of Init is dropped here, and the state Init sets tells the
// outcome.
TLog::TLog(const UnicodeString& pLogPath, const UnicodeString& pFilePrfix, const UnicodeString& pMesPrefix) : TLog()
{
    S_InitParams params;
    params.Format = C_FRM_TEXTFILE_UTF8B;
    params.FileNameMode = C_FNM_EveryHour;
    params.LogPath = pLogPath;
    params.FilePrefix = pFilePrfix;
    params.MesPrefix = pMesPrefix;
    TError err;
    Init(err, params);
}

// A log kept in memory; the unsigned argument is not used.
TLog::TLog(unsigned, const UnicodeString& pMesPrefix) : TLog()
{
    S_InitParams params;
    params.Format = C_FRM_MEMORY;
    params.MesPrefix = pMesPrefix;
    TError err;
    Init(err, params);
}

TLog::~TLog()
{
    // Set first, so that BinFlush, GetConsole and WriterPass no longer reach this log while it is
    // taken down.
    IsDestroing = true;
    {
        std::unique_lock<std::shared_mutex> tree(*pvTreeMutex);
        std::vector<TLog*> slaves;
        {
            std::lock_guard<std::mutex> lock(MainMutex);
            slaves.swap(pvSlaveList);
        }
        TLog_MainThread* writer = Writer_NL(C_Reach_Any);
        // Each slave's pending dumps go out and its Parent is cleared, so the slave, having no
        // writer of its own, writes nothing afterwards instead of reaching a freed log.
        for (TLog* slave : slaves) {
            if (writer)
                CloseSources_NL(*writer, *slave);
            slave->InitParams.Parent = nullptr;
        }
        Detach_NL();
    }
    if (pvThr) {
        // The last pass writes everything still pending.
        pvThr->Terminate();
        pvThr->WaitFor();
        pvThr.reset();
    }
}

bool TLog::Init(TError& pErr, const S_InitParams& pInitParams)
{
    try {
        // A log is initialised once; a second Init fails with a bad-state error.
        if (pvWorkMode != C_WM_NotInit) {
            pErr.Set_BadState(L"Лог уже инициализирован", L"TLog::Init");
            return false;
        }
        InitParams = pInitParams;
        if (TLog* parent = InitParams.Parent) {
            // Line carries every prefix, BelowRoot all but the master's. Example: master "App",
            // child "Net", grandchild "Tcp" give Line "App.Net.Tcp" and BelowRoot "Net.Tcp".
            pvPrefix = MakePrefix(JoinPrefix(parent->pvPrefix->Line, InitParams.MesPrefix),
                                  JoinPrefix(parent->pvPrefix->BelowRoot, InitParams.MesPrefix));
            // The parent's mutex replaces the one made by the constructor before registering, so
            // parent and child lock the same mutex.
            pvTreeMutex = parent->pvTreeMutex;
            {
                std::unique_lock<std::shared_mutex> tree(*pvTreeMutex);
                parent->AddSlave(this, InitParams);
            }
            // Done after the exclusive lock is released: AddSignLevel takes the same mutex shared,
            // and std::shared_mutex is not recursive. A level the master already stores for this
            // signature replaces the child's own.
            if (!InitParams.LevelSign.empty()) {
                unsigned level = CurLogLevel;
                if (parent->AddSignLevel(InitParams.LevelSign, level))
                    CurLogLevel = level;
            }
            pvWorkMode = C_WM_Slave;
            return true;
        }
        const bool toFile =
            InitParams.Format == C_FRM_TEXTFILE_UTFWS || InitParams.Format == C_FRM_TEXTFILE_UTF8B;
        TError folderErr;
        // Only file formats need the folder; when it cannot be made, the log is left in the error
        // state.
        if (toFile && !InitParams.LogPath.empty() && !File_CreateDirectories(folderErr, InitParams.LogPath)) {
            pvCurState = C_WS_Error;
            return false;
        }
        pvWorkMode = C_WM_Master;
        pvPrefix = MakePrefix(InitParams.MesPrefix, UnicodeString());
        if (!InitParams.LevelSign.empty()) {
            unsigned level = CurLogLevel;
            AddSignLevel(InitParams.LevelSign, level);
            CurLogLevel = level;
        }
        // When StartWriterThread is false the writer exists but its thread is not started here.
        pvThr = std::make_unique<TLog_MainThread>(InitParams);
        pvCurState = C_WS_Enabled;
        if (InitParams.StartWriterThread && !pvThr->Start(&pErr)) {
            pvCurState = C_WS_Error;
            return false;
        }
        return true;
    } catch (const std::exception& e) {
        pErr.Set_Exception(e, L"TLog::Init");
        return false;
    }
}

// ---- routing ----

TLog::TLog_MainThread* TLog::Writer_NL(E_Reach pReach) const
{
    // Walks up the Parent chain to the nearest log owning a writer. C_Reach_Working gives up at
    // the first log that is not working, C_Reach_NotDestroying at one being destroyed, and
    // C_Reach_Any only looks for a writer.
    for (const TLog* log = this; log != nullptr; log = log->InitParams.Parent) {
        if ((pReach == C_Reach_Working && !log->IsWorking()) || (pReach == C_Reach_NotDestroying && log->IsDestroing))
            return nullptr;
        if (log->pvThr)
            return log->pvThr.get();
    }
    return nullptr;
}

// Filtered by the level of this log only; the logs further up do not filter again.
void TLog::Line_NL(E_MesTag pTag, const UnicodeString& pStr, bool pCon)
{
    // CurLogLevel is a bit mask: an error line passes only when the C_Lvl_Err bit is set in it.
    if (!IsWorking() || (CurLogLevel & LevelBit(pTag)) == 0)
        return;
    if (TLog_MainThread* writer = Writer_NL(C_Reach_Working))
        writer->Mes(this, pTag, *pvPrefix, pStr, pCon);
}

void TLog::Line(E_MesTag pTag, const UnicodeString& pStr, bool pCon)
{
    std::shared_lock<std::shared_mutex> tree(*pvTreeMutex);
    Line_NL(pTag, pStr, pCon);
}

void TLog::Err(const UnicodeString& pStr, bool pCon) { Line(C_MT_MesError, pStr, pCon); }

void TLog::Wrn(const UnicodeString& pStr, bool pCon) { Line(C_MT_MesWarning, pStr, pCon); }

void TLog::Mes(const UnicodeString& pStr, bool pCon) { Line(C_MT_MesNotify, pStr, pCon); }

void TLog::Dbg(const UnicodeString& pStr, bool pCon) { Line(C_MT_MesDebug, pStr, pCon); }

void TLog::BinEntry(E_MesTag pTag, const UnicodeString& pStr, const TByteVector& pData,
                    const TSecretRanges& pSecrets, bool pCon)
{
    // A quick exit before taking the lock; Writer_NL checks again under it.
    if (!IsWorking())
        return;
    std::shared_lock<std::shared_mutex> tree(*pvTreeMutex);
    TLog_MainThread* writer = Writer_NL(C_Reach_Working);
    if (writer == nullptr)
        return;
    // The header is masked by the writer, and only when it starts a dump.
    if (pSecrets.empty())
        writer->Bin(this, pTag, *pvPrefix, pStr, pData, pCon);
    else
        writer->Bin(this, pTag, *pvPrefix, pStr, MaskBytes(pData, pSecrets), pCon);
}

void TLog::BinSend(const UnicodeString& pStr, const TByteVector& pBinData, bool pCon)
{
    BinEntry(C_MT_BinSend, pStr, pBinData, {}, pCon);
}

void TLog::BinSend(const UnicodeString& pStr, const TByteVector& pBinData, const TSecretRanges& pSecrets, bool pCon)
{
    BinEntry(C_MT_BinSend, pStr, pBinData, pSecrets, pCon);
}

void TLog::BinReceive(const UnicodeString& pStr, const TByteVector& pBinData, bool pCon)
{
    BinEntry(C_MT_BinReceive, pStr, pBinData, {}, pCon);
}

void TLog::BinReceive(const UnicodeString& pStr, const TByteVector& pBinData, const TSecretRanges& pSecrets,
                      bool pCon)
{
    BinEntry(C_MT_BinReceive, pStr, pBinData, pSecrets, pCon);
}

void TLog::Bin(const UnicodeString& pStr, const TByteVector& pData, bool pCon)
{
    BinEntry(C_MT_BinDump, pStr, pData, {}, pCon);
}

void TLog::Bin(const UnicodeString& pStr, const TByteVector& pData, const TSecretRanges& pSecrets, bool pCon)
{
    BinEntry(C_MT_BinDump, pStr, pData, pSecrets, pCon);
}

void TLog::Text(const UnicodeString& pStr, const UnicodeString& pData, bool pWithConsole)
{
    std::shared_lock<std::shared_mutex> tree(*pvTreeMutex);
    // Text is masked here, whereas a binary header is masked by the writer.
    if (TLog_MainThread* writer = Writer_NL(C_Reach_Working))
        writer->Text(this, *pvPrefix, MaskSecrets(pStr), MaskSecrets(pData), pWithConsole);
}

void TLog::Text(const UnicodeString& pStr, const std::vector<UnicodeString>& pData, bool pWithConsole)
{
    std::shared_lock<std::shared_mutex> tree(*pvTreeMutex);
    if (TLog_MainThread* writer = Writer_NL(C_Reach_Working))
        writer->Text(this, *pvPrefix, MaskSecrets(pStr), MaskAll(pData), pWithConsole);
}

// ---- flushes, delayed lines, console ----

void TLog::BinFlush()
{
    std::shared_lock<std::shared_mutex> tree(*pvTreeMutex);
    // Flushing needs only a log not being destroyed, so pending dumps can still go out after a log
    // stops working.
    if (TLog_MainThread* writer = Writer_NL(C_Reach_NotDestroying))
        writer->BinaryFlush(true);
}

// "<master>!!! WD <wait> !!! <prefixes below the master>.<pStr>"; a watchdog armed again and again with the
// same text reuses it.
std::shared_ptr<const UnicodeString> TLog::DelayText(const TLog_MainThread& pWriter, const UnicodeString& pStr,
                                                     unsigned pWaitTimeMS)
{
    // Several threads may arm watchdogs of one log, so the cache is guarded; a text handed out
    // earlier stays valid after the cache is replaced, since it is shared.
    std::lock_guard<std::mutex> lock(pvDelayTextMutex);
    if (!pvDelayText || pvDelayWaitMs != pWaitTimeMS || pvDelayAsked != pStr) {
        pvDelayText = std::make_shared<const UnicodeString>(pWriter.MasterPrefix() + L"!!! WD " +
                                                            Str_ToString_UInt(pWaitTimeMS) + L" !!! " +
                                                            JoinPrefix(pvPrefix->BelowRoot, MaskSecrets(pStr)));
        pvDelayAsked = pStr;
        pvDelayWaitMs = pWaitTimeMS;
    }
    return pvDelayText;
}

uint64_t TLog::ErrDelay(const UnicodeString& pStr, unsigned pWaitTimeMS)
{
    std::shared_lock<std::shared_mutex> tree(*pvTreeMutex);
    if (!IsWorking())
        return 0;
    // A zero wait writes the error at once; 0 is also the id returned when nothing was queued.
    if (pWaitTimeMS == 0) {
        Line_NL(C_MT_MesError, pStr, true);
        return 0;
    }
    TLog_MainThread* writer = Writer_NL(C_Reach_Working);
    return writer ? writer->ErrDelay(DelayText(*writer, pStr, pWaitTimeMS), pWaitTimeMS) : 0;
}

bool TLog::ErrDelayDrop(uint64_t pID)
{
    std::shared_lock<std::shared_mutex> tree(*pvTreeMutex);
    TLog_MainThread* writer = Writer_NL(C_Reach_Working);
    return writer != nullptr && writer->ErrDelayDrop(pID);
}

// ---- watchdogs ----

TLog::TWatchdog::TWatchdog(TLog* pLog, const UnicodeString& pStr, unsigned pWaitTimeMS)
    : pvWaitMs(std::clamp(pWaitTimeMS, 1u, C_Log_MaxDelayMs))
{
    if (pLog == nullptr)
        return;
    std::shared_lock<std::shared_mutex> tree(*pLog->pvTreeMutex);
    TLog_MainThread* writer = pLog->IsWorking() ? pLog->Writer_NL(C_Reach_Working) : nullptr;
    // With no writer there is no hub, and Arm and Drop then do nothing.
    if (writer == nullptr)
        return;
    pvWatch.Text = pLog->DelayText(*writer, pStr, pvWaitMs);
    pvWatch.Source = pLog;
    pvHub = writer->AddWatch(pvWatch);
}

TLog::TWatchdog::~TWatchdog()
{
    if (!pvHub)
        return;
    // Disarmed first, so the writer cannot fire it while it is being removed; the hub's Writer is
    // null once the writer has gone.
    pvWatch.Due = 0;
    const std::lock_guard<std::mutex> lock(pvHub->Mutex);
    if (pvHub->Writer != nullptr)
        pvHub->Writer->RemoveWatch(pvWatch);
}

void TLog::TWatchdog::Arm()
{
    if (!pvHub)
        return;
    // The deadline is in the hub's ticks; the writer is woken one tick after it.
    const uint64_t due = pvHub->TicksNow() + pvWaitMs;
    pvWatch.Due = due;
    // Only a writer asleep past the deadline needs waking; it looks at the watchdogs whenever it wakes.
    if (due + 1 >= pvHub->SleepUntil)
        return;
    const std::lock_guard<std::mutex> lock(pvHub->Mutex);
    if (pvHub->Writer != nullptr)
        pvHub->Writer->WakeFor(due + 1);
}

bool TLog::TWatchdog::Drop()
{
    // exchange disarms and reads in one step: true only when it was armed, so two Drops of one
    // armed watchdog give one true.
    return pvHub && pvWatch.Due.exchange(0) != 0;
}

bool TLog::GetConsole(UnicodeString& pStrings, bool pClearBefore)
{
    // Only the log owning the writer answers; a slave has none and returns false.
    if (IsDestroing || !pvThr)
        return false;
    return pvThr->GetConsole(pStrings, pClearBefore);
}

void TLog::WriterPass()
{
    if (!IsDestroing && pvThr)
        pvThr->Pass(false);
}

// ---- levels and tree ----

bool TLog::SetLogLevel_NL(const UnicodeString& pSign, unsigned pLevel)
{
    std::lock_guard<std::mutex> lock(MainMutex);
    // The master stores the level under its signature so that children made later with that
    // signature take it through AddSignLevel; a slave changes its own level only when its
    // signature matches. Each log holds its own MainMutex while passing the call to its slaves.
    if (!InitParams.Parent && pvWorkMode != C_WM_Slave) {
        auto& info = SignInfo[pSign];
        info.LevelSign = pSign;
        info.Level = pLevel;
    } else if (InitParams.LevelSign == pSign) {
        CurLogLevel = pLevel;
    }
    for (TLog* slave : pvSlaveList)
        slave->SetLogLevel_NL(pSign, pLevel);
    return true;
}

bool TLog::SetLogLevel(const UnicodeString& pSign, unsigned pLevel)
{
    // An empty signature is refused, since it names no group.
    if (IsDestroing || pSign.empty())
        return false;
    try {
        std::shared_lock<std::shared_mutex> tree(*pvTreeMutex);
        return SetLogLevel_NL(pSign, pLevel);
    } catch (const std::exception&) {
        return false;
    }
}

bool TLog::AddSignLevel_NL(const UnicodeString& pSignature, unsigned& pCurLevel)
{
    // Forwarded up to the root; only a master keeps signatures. An empty signature succeeds with
    // the level unchanged; a known one gives the stored level, and an unknown one is stored with
    // the caller's current level.
    if (InitParams.Parent)
        return InitParams.Parent->AddSignLevel_NL(pSignature, pCurLevel);
    if (pvWorkMode != C_WM_Master)
        return false;
    if (pSignature.empty())
        return true;
    std::lock_guard<std::mutex> lock(MainMutex);
    const auto it = SignInfo.find(pSignature);
    if (it != SignInfo.end())
        pCurLevel = it->second.Level;
    else
        SignInfo[pSignature] = S_SignInfo{pSignature, pCurLevel};
    return true;
}

bool TLog::AddSignLevel(const UnicodeString& pSignature, unsigned& pCurLevel)
{
    std::shared_lock<std::shared_mutex> tree(*pvTreeMutex);
    return AddSignLevel_NL(pSignature, pCurLevel);
}

bool TLog::AddSlave(TLog* pSlave, const S_InitParams&)
{
    // A null log or the log itself is refused; adding one already listed succeeds without a second
    // entry.
    if (!pSlave || pSlave == this)
        return false;
    std::lock_guard<std::mutex> lock(MainMutex);
    if (std::find(pvSlaveList.begin(), pvSlaveList.end(), pSlave) == pvSlaveList.end())
        pvSlaveList.push_back(pSlave);
    return true;
}

bool TLog::RemoveSlave_NL(TLog* pSlave)
{
    std::lock_guard<std::mutex> lock(MainMutex);
    const auto it = std::find(pvSlaveList.begin(), pvSlaveList.end(), pSlave);
    // False when the log is not listed.
    if (it == pvSlaveList.end())
        return false;
    pvSlaveList.erase(it);
    return true;
}

void TLog::Detach_NL()
{
    TLog* parent = InitParams.Parent;
    if (parent == nullptr)
        return;
    // The dumps this log and those below it still have pending go out now: they must not wait under a key that
    // a later log may reuse.
    if (TLog_MainThread* writer = parent->Writer_NL(C_Reach_Any))
        CloseSources_NL(*writer, *this);
    // Both links are cleared, on the parent's list and in this log.
    parent->RemoveSlave_NL(this);
    InitParams.Parent = nullptr;
}

void TLog::CloseSources_NL(TLog_MainThread& pWriter, TLog& pLog)
{
    // Goes depth-first over the whole subtree; the slave list is copied under MainMutex, so that
    // lock is not held during the writer calls and the recursion.
    pWriter.SourceClosed(&pLog, pLog.pvPrefix);
    std::vector<TLog*> slaves;
    {
        std::lock_guard<std::mutex> lock(pLog.MainMutex);
        slaves = pLog.pvSlaveList;
    }
    for (TLog* slave : slaves)
        CloseSources_NL(pWriter, *slave);
}

void TLog::ClearSlave(TLog* pSlave)
{
    std::unique_lock<std::shared_mutex> tree(*pvTreeMutex);
    // Both ends forget each other, so neither can reach the other once it is gone.
    if (pSlave != nullptr && pSlave->InitParams.Parent == this)
        pSlave->Detach_NL();
    else
        RemoveSlave_NL(pSlave);
}

void TLog::ClearParent()
{
    // Unlinks from the parent under the exclusive lock, with this log's pending dumps sent out
    // first.
    std::unique_lock<std::shared_mutex> tree(*pvTreeMutex);
    Detach_NL();
}

bool TLog::GetLogSign(std::vector<UnicodeString>&) const { return false; }

} // namespace Korvel::System
